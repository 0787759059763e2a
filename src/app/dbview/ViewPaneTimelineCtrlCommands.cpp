// CViewPaneTimelineCtrl: the history's commands and its drop-down, going to
// a file's day, and the relation commands over the chosen nodes' files (see
// ViewPaneTimelineCtrl.h; the rest of the class is in ViewPaneTimelineCtrl.cpp).
//
// Moving through the history goes through CRKViewHistory::Add with the
// entry itself: an entry that is there already becomes current where it
// stands. The node reached is focused and announced as a focus change, so
// that the client shows its files.
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKTimeline.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/TimelineWnd.h"
#include "src/app/dbview/ViewClientParts.h"
#include "src/app/dbview/ViewPaneTimelineCtrl.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksRelations.h"
#include "src/app/workspaces/RKViewHistory.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"

namespace {

constexpr const char16_t* kTimelineCommandsSource = u"ViewPaneTimelineCtrl";
constexpr const char16_t* kTimelineCommandsRelationsRerun = u"VXR_MSG_RELATIONS_RERUN";
constexpr int kTimelineCommandsCancel = 2, kTimelineCommandsKeepManual = 1001;

COrvidaApp* TimelineCommandsApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

CRKTimeline* TimelineCommandsTimeline() {
  COrvidaApp* app = TimelineCommandsApp();
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  return engine && engine->IsOpen() ? engine->Timeline() : nullptr;
}

// A task that did its work goes onto the undo stack; any other is dropped.
void TimelineCommandsKeep(std::unique_ptr<CRKTaskRelations> task, bool bSucceeded) {
  COrvidaApp* app = TimelineCommandsApp();
  CRKTaskManager* tasks = app ? app->GetTaskManager() : nullptr;
  if (bSucceeded && tasks) tasks->Add(task.release());
}

}  // namespace

// ---- the history

void CViewPaneTimelineCtrl::GoToHistoryEntry(int nIndex) {
  const auto& entries = m_pHistory->GetEntries();
  if (nIndex < 0 || nIndex >= static_cast<int>(entries.size())) return;
  const CRKViewHistory::SEntry entry = entries[static_cast<size_t>(nIndex)];
  m_pHistory->Add(entry);
  if (!m_pWindow || !m_pWindow->m_hWnd) return;
  m_pWindow->FocusNode(static_cast<int>(entry.m_nNumber));
  CTimelineWnd::SNotify notice{m_pWindow->GetFocusedNode(), 0};
  if (notice.node) OnTimelineMsg(CTimelineWnd::eNotifyFocus, reinterpret_cast<LPARAM>(&notice));
}

bool CViewPaneTimelineCtrl::HistoryBack() {
  CRKViewHistory::SEntry entry;
  if (!m_pHistory->Back(entry)) {
    ::MessageBeep(MB_OK);
    return false;
  }
  GoToHistoryEntry(m_pHistory->GetCurrentIndex());
  return true;
}

bool CViewPaneTimelineCtrl::HistoryForward() {
  const int current = m_pHistory->GetCurrentIndex();
  if (m_pHistory->GetEntries().empty() || current < 1) return false;
  GoToHistoryEntry(current - 1);
  return true;
}

void CViewPaneTimelineCtrl::ClearHistory() {
  while (!m_pHistory->GetEntries().empty()) m_pHistory->Remove(CRKViewHistory::SEntry(m_pHistory->GetEntries().front()));
  StoreHistory();
}

void CViewPaneTimelineCtrl::OnViewHistPrev() { HistoryBack(); }
void CViewPaneTimelineCtrl::OnViewHistNext() { HistoryForward(); }
void CViewPaneTimelineCtrl::OnViewHistClear() { ClearHistory(); }
void CViewPaneTimelineCtrl::OnViewHistItem(UINT nID) { GoToHistoryEntry(static_cast<int>(nID - eCmdHistoryItemFirst)); }
void CViewPaneTimelineCtrl::OnUpdateViewHistPrev(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

void CViewPaneTimelineCtrl::OnUpdateViewHistNext(CCmdUI* pCmdUI) {
  pCmdUI->Enable(!m_pHistory->GetEntries().empty() && m_pHistory->GetCurrentIndex() >= 1);
}

void CViewPaneTimelineCtrl::OnUpdateViewHistClear(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_pHistory->GetEntries().empty()); }

void CViewPaneTimelineCtrl::OnUpdateViewHistItem(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(static_cast<int>(pCmdUI->m_nID - eCmdHistoryItemFirst) == m_pHistory->GetCurrentIndex());
}

void CViewPaneTimelineCtrl::OnUpdateRefresh(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

// An entry whose node is gone keeps its place with an empty caption.
void CViewPaneTimelineCtrl::FillHistoryPopup(CXTPPopupBar* pPopup) {
  try {
    viewparts::FillHistoryPopup(pPopup, *m_pHistory, eCmdHistoryBack, eCmdHistoryForward, eCmdHistoryClear,
                                eCmdHistoryItemFirst, eCmdHistoryItemLast, false, [this](DWORD nNodeId) {
                                  return m_pWindow ? m_pWindow->GetNodeName(static_cast<int>(nNodeId)) : CString();
                                });
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, kTimelineCommandsSource, u"...");
  }
}

// ---- a file's day

bool CViewPaneTimelineCtrl::ShowFileNode(UINT nFileId) {
  if (!m_pWindow || !m_pWindow->m_hWnd) return false;
  CTimelineWndNode* node = m_pWindow->FindFileNode(nFileId);
  if (!node) return false;
  node->ExpandPath(true);
  if (CTimelineWndNode* root = m_pWindow->Root()) root->InvalidateSize(true);
  m_pWindow->Relayout();
  m_pWindow->FocusNode(node->ID());
  m_pWindow->Invalidate(FALSE);
  return true;
}

// ---- the chosen nodes' files and the relation commands

bool CViewPaneTimelineCtrl::IsWritable() const {
  COrvidaApp* app = TimelineCommandsApp();
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  return engine && engine->IsOpen() && !engine->IsReadOnly();
}

void CViewPaneTimelineCtrl::CollectEngineNodes(std::vector<CRKTimelineNode*>& nodes) const {
  CRKTimeline* timeline = TimelineCommandsTimeline();
  if (!m_pWindow || !timeline) return;
  std::vector<CTimelineWndNode*> chosen;
  m_pWindow->CollectSelection(chosen, true, true);
  for (const CTimelineWndNode* node : chosen)
    if (CRKTimelineNode* engineNode = timeline->GetNode(node->ID())) nodes.push_back(engineNode);
}

std::vector<UINT> CViewPaneTimelineCtrl::ChosenFiles() const {
  std::vector<CRKTimelineNode*> nodes;
  CollectEngineNodes(nodes);
  CBitVector all;
  for (const CRKTimelineNode* node : nodes) {
    CBitVector files;
    node->Calculate(files);
    all |= files;
  }
  std::vector<UINT> ids;
  all.Convert(ids);
  return ids;
}

void CViewPaneTimelineCtrl::OnUpdateAutoStack(CCmdUI* pCmdUI) {
  const CTimelineWndNode* focused = m_pWindow ? m_pWindow->GetFocusedNode() : nullptr;
  CRKTimeline* timeline = TimelineCommandsTimeline();
  pCmdUI->Enable(IsWritable() && focused && timeline && timeline->GetNode(focused->ID()));
}

void CViewPaneTimelineCtrl::OnAutoStack() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CViewPaneTimelineCtrl::OnAutoStack", __LINE__,
                                  kTimelineCommandsSource);
  CWaitCursor wait;
  const std::vector<UINT> files = ChosenFiles();
  if (files.size() < 2 || !IsWritable()) return;
  auto task = std::make_unique<CRKTaskRelations>(true, nullptr);
  const bool stacked = task->StackAutoStack(files, this);
  TimelineCommandsKeep(std::move(task), stacked);
}

void CViewPaneTimelineCtrl::OnUpdateRelationRun(CCmdUI* pCmdUI) { pCmdUI->Enable(IsWritable()); }

// Replacing the manual relations (the second choice) loses what the user
// made by hand: the task keeps them for its undo, so a run that did its
// work goes onto the undo stack with either choice.
void CViewPaneTimelineCtrl::OnRelationRun() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CViewPaneTimelineCtrl::OnRelationRun", __LINE__,
                                  kTimelineCommandsSource);
  CWaitCursor wait;
  const std::vector<UINT> files = ChosenFiles();
  CRKResManager* resources = CRKResManager::Instance();
  if (files.size() < 2 || !resources || !IsWritable()) return;
  const int choice = resources->ShowTaskDialog(CString(kTimelineCommandsRelationsRerun), this, CRKResManager::kButtonCancel);
  if (choice == kTimelineCommandsCancel) return;
  auto task = std::make_unique<CRKTaskRelations>(true, nullptr);
  const bool updated = task->UpdateFiles(files, choice == kTimelineCommandsKeepManual, this);
  TimelineCommandsKeep(std::move(task), updated);
}
