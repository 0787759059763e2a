// CDBTreeWnd: the folder history, its commands, the back button's
// drop-down and the stored history (see DBTreeWnd.h).
//
// Moving the current entry goes through CRKViewHistory::Add with the
// entry itself: an entry that is there already becomes current where it
// stands, which is exactly a step of back, forward or a chosen entry.
#include "base/RKException.h"
#include "base/VXEvent.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/DBTreeWnd.h"
#include "src/app/dbview/DBTreeWndTreeCtrl.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/workspaces/RKViewHistory.h"
#include "ui/MessageBox.h"
#include "ui/XTPToolBar.h"

namespace {

CString DBTreeWndHistoryText(UINT nCommand) {
  CString text;
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->GetCommandDisplayText(static_cast<LONG>(nCommand), text, false);
  return text;
}

CString DBTreeWndHistoryTip(UINT nCommand) {
  CString text;
  if (CRKResManager* resources = CRKResManager::Instance()) resources->GetMenuHelp(static_cast<LONG>(nCommand), text);
  return text;
}

CXTPControl* DBTreeWndHistoryButton(CXTPControls* controls, UINT nId, const CString& caption, UINT nTipCommand) {
  CXTPControl* button = controls->Add(xtpControlButton, static_cast<int>(nId));
  button->SetCaption(caption);
  button->SetTooltip(DBTreeWndHistoryTip(nTipCommand));
  return button;
}

}  // namespace

void CDBTreeWnd::AddFocusedNodeToHistory() {
  const CDBFolderTree::NodePtr node = GetFocusedNode();
  if (!node) return;
  const bool folder = node->Type == CDBFolderTree::SNode::eFolder;
  const CString key = node->GetKey();
  m_pHistory->Add(CRKViewHistory::SEntry(key.GetString(), folder ? node->FolderId : 0,
                                         folder ? u"" : node->Name.GetString()));
}

void CDBTreeWnd::GoToHistoryEntry(int nIndex) {
  const auto& entries = m_pHistory->GetEntries();
  if (nIndex < 0 || nIndex >= static_cast<int>(entries.size())) return;
  const CRKViewHistory::SEntry entry = entries[static_cast<size_t>(nIndex)];
  m_pHistory->Add(entry);
  if (!m_pTree || !m_pTree->GetSafeHwnd()) return;
  if (entry.m_nNumber)
    m_pTree->SelectFolder(entry.m_nNumber);
  else
    m_pTree->SelectByKey(entry.m_strKey);
}

void CDBTreeWnd::OnHistoryBack() {
  CRKViewHistory::SEntry entry;
  if (!m_pHistory->Back(entry)) {
    ::MessageBeep(MB_OK);
    return;
  }
  GoToHistoryEntry(m_pHistory->GetCurrentIndex());
}

void CDBTreeWnd::OnUpdateHistoryBack(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

void CDBTreeWnd::OnHistoryForward() {
  const int current = m_pHistory->GetCurrentIndex();
  if (m_pHistory->GetEntries().empty() || current < 1) return;
  GoToHistoryEntry(current - 1);
}

void CDBTreeWnd::OnUpdateHistoryForward(CCmdUI* pCmdUI) {
  pCmdUI->Enable(!m_pHistory->GetEntries().empty() && m_pHistory->GetCurrentIndex() >= 1);
}

void CDBTreeWnd::OnHistoryClear() {
  while (!m_pHistory->GetEntries().empty()) m_pHistory->Remove(m_pHistory->GetEntries().front());
  StoreHistory();
}

void CDBTreeWnd::OnUpdateHistoryClear(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_pHistory->GetEntries().empty()); }

void CDBTreeWnd::OnHistoryItem(UINT nID) { GoToHistoryEntry(static_cast<int>(nID - eCmdHistoryItemFirst)); }

void CDBTreeWnd::OnUpdateHistoryItem(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(static_cast<int>(pCmdUI->m_nID) == static_cast<int>(eCmdHistoryItemFirst) + m_pHistory->GetCurrentIndex());
}

LRESULT CDBTreeWnd::OnInitHistoryPopup(WPARAM wParam, LPARAM) {
  FillHistoryPopup(reinterpret_cast<CXTPPopupBar*>(wParam));
  return 0;
}

// An entry whose folder cannot be read is left out, and the ones after it
// keep the id of their own position, so each button goes to its own entry.
void CDBTreeWnd::FillHistoryPopup(CXTPPopupBar* pPopup) {
  if (!pPopup) return;
  try {
    auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
    if (const CAppSettings* settings = app ? app->GetAppSettings() : nullptr)
      pPopup->SetIconSize(settings->GetMenuIconSize());
    CXTPControls* controls = pPopup->GetControls();
    controls->RemoveAll();
    for (UINT command : {UINT(eCmdHistoryBack), UINT(eCmdHistoryForward)})
      DBTreeWndHistoryButton(controls, command, DBTreeWndHistoryText(command), command);
    CRKEngine5* engine = app ? app->GetEngine() : nullptr;
    const auto& entries = m_pHistory->GetEntries();
    for (size_t i = 0; i < entries.size() && i <= eCmdHistoryItemLast - eCmdHistoryItemFirst; ++i) {
      CString caption = entries[i].m_strCaption;
      if (entries[i].m_nNumber) {
        CRKFolder5 record;
        if (!engine || engine->GetFolder(entries[i].m_nNumber, &record) != CRKResManager::kErrorSuccess) continue;
        caption = ShownPath(record.URI().WindowsPath());
      }
      CXTPControl* button =
          DBTreeWndHistoryButton(controls, eCmdHistoryItemFirst + static_cast<UINT>(i), caption, eCmdHistoryItemFirst);
      if (i == 0) button->SetBeginGroup(TRUE);
    }
    DBTreeWndHistoryButton(controls, eCmdHistoryClear, DBTreeWndHistoryText(eCmdHistoryClear), eCmdHistoryClear)
        ->SetBeginGroup(TRUE);
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
}

void CDBTreeWnd::OnAppEvent(const SAppEvent& event) {
  if (m_pTree) m_pTree->OnAppEvent(event);
  if (event.m_nType != eAppEventEngine || !event.m_pEvent) return;
  const VXEvent& engineEvent = *event.m_pEvent;
  if (engineEvent.Major() != CRKEngine5::kEventGroup || engineEvent.Minor() != CRKEngine5::eEventFolderRemoved) return;
  for (const CRKViewHistory::SEntry& entry : m_pHistory->GetEntries()) {
    if (entry.m_nNumber != engineEvent.Data1()) continue;
    m_pHistory->Remove(CRKViewHistory::SEntry(entry));
    StoreHistory();
    return;
  }
}

// ---- the stored history

void CDBTreeWnd::StoreHistory() {
  if (!m_pHistory->Store(kHistoryKey)) LogHistoryFailure(u"CDBTreeWnd: the folder history was not stored.", __LINE__);
}

// A history that is not stored yet, or does not read (the history logs
// that itself), starts empty.
void CDBTreeWnd::LoadHistory() { m_pHistory->Load(kHistoryKey); }

void CDBTreeWnd::LogHistoryFailure(const CString& strText, int line) {
  if (m_bHistoryFailureLogged) return;
  m_bHistoryFailureLogged = true;
  COrvidaApp::LogToProgram(true, strText, line, RK_SOURCE_FILE);
}
