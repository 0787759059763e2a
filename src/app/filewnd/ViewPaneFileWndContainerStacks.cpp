// CViewPaneFileWndContainerStacks: the stacks pane's asks, timers and the
// loading of a stack.
#include "src/app/filewnd/ViewPaneFileWndContainerStacks.h"

#include <algorithm>

#include "base/VXNLSLocale.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/filewnd/ViewPaneFileWndContainerPreviewDX.h"
#include "src/app/filewnd/ViewPaneFileWndHosted.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/XTPDockingPane.h"

namespace {

const UINT kStacksThumbWndMessage = OrvidaRegisteredMessage(EOrvidaMessage::eVXThumbWndMsg);

CString StacksString(LPCWSTR id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString(id);
}

CRKEngine5* StacksEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CViewPaneFileWndContainerStacks, CViewPaneFileWndContainerBase)
ON_WM_TIMER()
ON_REGISTERED_MESSAGE(kStacksThumbWndMessage, OnThumbWndMessage)
END_MESSAGE_MAP()

CViewPaneFileWndContainerStacks::CViewPaneFileWndContainerStacks() : CViewPaneFileWndContainerBase(kPaneID) {}

void CViewPaneFileWndContainerStacks::CreateHosted() {
  CViewPaneFileWndContainerBase::CreateHosted();
  CViewPaneFileWndHosted* strip = GetHosted();
  if (!strip) return;
  strip->SetBoolProperty(kProperty530, false);
  strip->SetBoolProperty(kProperty570, true);
  strip->SetBoolProperty(kProperty610, true);
  strip->SetEmptyText(StacksString(kNoStackTextID));
}

void CViewPaneFileWndContainerStacks::Request(UINT nFileId, UINT nDelay) {
  m_nTopFileId = 0;
  if (!IsPaneVisible()) {
    m_nFileId = 0;
    SetPending(true);
    SetTitle(PlainTitle());
    return;
  }
  m_nFileId = nFileId;
  SetPending(false);
  if (nFileId) StartTimer(kTimer1, nDelay);
  EmptyStrip();
  SetTitle(PlainTitle());
}

void CViewPaneFileWndContainerStacks::LoadStack() {
  CRKBusyScope busy(true, true, false);
  CViewPaneFileWndHosted* strip = GetHosted();
  if (strip) strip->SetEmptyText(StacksString(kNoStackTextID));
  CRKEngine5* engine = StacksEngine();
  ULONG flags = 0, color = 0;
  UINT stack = 0;
  if (!m_nFileId || !engine || !engine->RelationManager().StackGetFileStatus(m_nFileId, flags, stack, color) ||
      !stack) {
    m_nFileId = 0;
    EmptyStrip();
    SetTitle(PlainTitle());
    return;
  }
  CRKRelationManager& relations = engine->RelationManager();
  UINT top = 0;
  std::vector<UINT> elements;
  relations.StackGetTop(stack, top);
  relations.StackGetElements(stack, elements);
  if (auto* container = dynamic_cast<VXFileWndContainer*>(GetFileWndContainer()))
    if (VXFileWnd* window = container->GetFileWnd()) window->SortFileIds(elements, 0);
  m_nTopFileId = top;
  std::vector<UINT> list;
  if (top) list.push_back(top);
  for (UINT id : elements)
    if (id != top) list.push_back(id);
  SetTitle(TitleFor(PlainTitle(), list.size()));
  if (strip) strip->SetItems(list, false);
}

CString CViewPaneFileWndContainerStacks::TitleFor(const CString& strTitle, size_t nFiles) {
  if (nFiles < 2) return strTitle;
  CString title;
  title.Format(u"%s (%s)", strTitle.GetString(), VXNLSLocale().Number(static_cast<unsigned int>(nFiles)).GetString());
  return title;
}

void CViewPaneFileWndContainerStacks::SetFile(const CRKCatFile5* file, int value) {
  Request(file ? file->Oid() : 0, value > 0 ? static_cast<UINT>(value) : kAskDelay);
}

void CViewPaneFileWndContainerStacks::OnPaneShown() {
  if (m_nFileId || !GetFileWndContainer()) return;
  m_nFileId = FocusedFileId();
  StartTimer(kTimer2, kShownDelay);
}

void CViewPaneFileWndContainerStacks::SetState(int nState) {
  CViewPaneFileWndContainerBase::SetState(nState);
  if (nState) Request(FocusedFileId(), kAskDelay);
}

void CViewPaneFileWndContainerStacks::OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) {
  if (!pAction) return;
  if (pAction->action == xtpPaneActionActivated) {
    OnActivated();
    if (const UINT focused = FocusedFileId(); focused != m_nFileId) Request(focused, kAskDelay);
  } else if (pAction->action == xtpPaneActionExpanding) {
    Request(FocusedFileId(), kExpandingDelay);
  }
}

void CViewPaneFileWndContainerStacks::StoreLayout() {
  if (CViewPaneFileWndHosted* strip = GetHosted()) strip->StoreLayout();
}

int CViewPaneFileWndContainerStacks::OnAppEvent(const SAppEvent& event) {
  CViewPaneFileWndContainerBase::OnAppEvent(event);
  if (CViewPaneFileWndHosted* strip = GetHosted()) strip->OnAppEvent(event);
  return 0;
}

void CViewPaneFileWndContainerStacks::OnFocusPending() { Request(FocusedFileId(), kAskDelay); }

void CViewPaneFileWndContainerStacks::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kTimer1) {
    StopTimer(kTimer1);
    LoadStack();
  } else if (nIDEvent == kTimer2) {
    StopTimer(kTimer2);
    Request(m_nFileId, kAgainDelay);
  } else {
    CViewPaneFileWndContainerBase::OnTimer(nIDEvent);
  }
}

// The strip's current file changed: the preview shows it as chosen, even
// while the file window's focus is elsewhere.
LRESULT CViewPaneFileWndContainerStacks::OnThumbWndMessage(WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  CViewPaneFileWndHosted* strip = GetHosted();
  VXFileWndContainerBase* container = GetFileWndContainer();
  VXFileWndDatabaseView* view = container ? container->GetDatabaseView() : nullptr;
  if (wParam != 0 || !strip || !view) return 0;
  if (auto* preview = dynamic_cast<CViewPaneFileWndContainerPreviewDX*>(view->GetPane(VXFileWndPane::ePanePreview)))
    preview->ShowFile(strip->GetCurrentFileId(), true);
  return 0;
}

UINT CViewPaneFileWndContainerStacks::FocusedFileId() const {
  VXFileWndContainerBase* container = GetFileWndContainer();
  return container ? container->GetFocusedFileId() : 0;
}

void CViewPaneFileWndContainerStacks::EmptyStrip() {
  CViewPaneFileWndHosted* strip = GetHosted();
  if (!strip) return;
  strip->SetItems({}, false);
  strip->Relayout();
}

void CViewPaneFileWndContainerStacks::SetTitle(const CString& strTitle) {
  if (CXTPDockingPane* pane = GetPane()) pane->SetTitle(strTitle);
}

CString CViewPaneFileWndContainerStacks::PlainTitle() const { return StacksString(kTitleID); }
