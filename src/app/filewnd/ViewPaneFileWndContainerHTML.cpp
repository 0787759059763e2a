// CViewPaneFileWndContainerHTML: the HTML panes' timer and passing of files.
#include "src/app/filewnd/ViewPaneFileWndContainerHTML.h"

#include "src/app/filewnd/ViewPaneFileWndHosted.h"
#include "ui/XTPDockingPane.h"

BEGIN_MESSAGE_MAP(CViewPaneFileWndContainerHTML, CViewPaneFileWndContainerBase)
ON_WM_TIMER()
END_MESSAGE_MAP()

CViewPaneFileWndContainerHTML::CViewPaneFileWndContainerHTML(int nInstance)
    : CViewPaneFileWndContainerBase(VXFileWndPane::ePaneHTML1, nInstance) {}

void CViewPaneFileWndContainerHTML::CreateHosted() {
  CViewPaneFileWndContainerBase::CreateHosted();
  if (CViewPaneFileWndHosted* panel = GetHosted()) {
    panel->SetFileWndContainer(GetFileWndContainer());
    panel->SetOwnerPane(this);
  }
}

void CViewPaneFileWndContainerHTML::PassFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) {
  if (HoldIfHidden()) return;
  StopTimer(kTimer1);
  SetPending(false);
  if (CViewPaneFileWndHosted* panel = GetHosted()) panel->SetFiles(fileIds, nFocusFileId);
}

void CViewPaneFileWndContainerHTML::OnPaneShown() {
  SetPending(true);
  StartTimer(kTimer1, kShownDelay);
}

void CViewPaneFileWndContainerHTML::SetState(int nState) {
  CViewPaneFileWndContainerBase::SetState(nState);
  if (nState) StartTimer(kTimer1, kShownDelay);
}

void CViewPaneFileWndContainerHTML::OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) {
  if (!pAction || pAction->action != xtpPaneActionActivated) return;
  OnActivated();
  std::vector<UINT> ids;
  UINT focus = 0;
  if (FetchFiles(ids, focus) && DiffersFromHosted(ids, focus)) PassFiles(ids, focus);
}

void CViewPaneFileWndContainerHTML::Reload() { StartTimer(kTimer1, kReloadDelay); }

void CViewPaneFileWndContainerHTML::StoreLayout() {
  if (CViewPaneFileWndHosted* panel = GetHosted()) panel->StoreLayout();
}

void CViewPaneFileWndContainerHTML::SetFileWndContainer(VXFileWndContainerBase* pContainer) {
  CViewPaneFileWndContainerBase::SetFileWndContainer(pContainer);
  if (CViewPaneFileWndHosted* panel = GetHosted()) panel->SetFileWndContainer(pContainer);
}

int CViewPaneFileWndContainerHTML::OnAppEvent(const SAppEvent& event) {
  CViewPaneFileWndHosted* panel = GetHosted();
  return panel ? panel->OnAppEvent(event) : 0;
}

void CViewPaneFileWndContainerHTML::OnFocusPending() {
  SetPending(false);
  StartTimer(kTimer1, kReloadDelay);
}

void CViewPaneFileWndContainerHTML::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kTimer1) return CViewPaneFileWndContainerBase::OnTimer(nIDEvent);
  StopTimer(kTimer1);
  CViewPaneFileWndHosted* panel = GetHosted();
  if (!IsPending() && panel && HostedHasFiles()) {
    // A reload or an expansion: the same files drawn again.
    const std::vector<UINT> ids = panel->GetFileIds();
    PassFiles(ids, panel->GetFocusFileId());
    return;
  }
  PassCurrentFiles();
}
