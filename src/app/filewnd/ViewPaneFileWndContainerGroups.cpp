// CViewPaneFileWndContainerGroups: the category panes' passing of files.
#include "src/app/filewnd/ViewPaneFileWndContainerGroups.h"

#include "src/app/filewnd/ViewPaneFileWndHosted.h"
#include "ui/XTPDockingPane.h"

CViewPaneFileWndContainerGroups::CViewPaneFileWndContainerGroups(int nScope)
    : CViewPaneFileWndContainerBase(kPaneID), m_nScope(nScope) {}

// The assignments go first: they were made for the files shown until now.
void CViewPaneFileWndContainerGroups::PassFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) {
  if (HoldIfHidden()) return;
  SetPending(false);
  CViewPaneFileWndHosted* panel = GetHosted();
  if (!panel) return;
  panel->CommitAssignments();
  const UINT previous = panel->GetFocusFileId();
  panel->SetFiles(fileIds, nFocusFileId);
  if (previous) panel->SetLastFocusFileId(previous);
  panel->ReloadAfter(kPanelReloadDelay);
}

void CViewPaneFileWndContainerGroups::OnPaneShown() {
  if (HostedHasFiles() || !GetFileWndContainer()) return;
  PassCurrentFiles();
}

void CViewPaneFileWndContainerGroups::SetState(int nState) {
  CViewPaneFileWndContainerBase::SetState(nState);
  if (nState) PassCurrentFiles();
}

void CViewPaneFileWndContainerGroups::OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) {
  if (pAction && pAction->action == xtpPaneActionActivated) OnActivated();
}

void CViewPaneFileWndContainerGroups::StoreLayout() {
  if (CViewPaneFileWndHosted* panel = GetHosted()) panel->StoreLayout();
}

int CViewPaneFileWndContainerGroups::OnAppEvent(const SAppEvent& event) {
  CViewPaneFileWndContainerBase::OnAppEvent(event);
  if (CViewPaneFileWndHosted* panel = GetHosted()) panel->OnAppEvent(event);
  return 0;
}

void CViewPaneFileWndContainerGroups::OnFocusPending() { PassCurrentFiles(); }
