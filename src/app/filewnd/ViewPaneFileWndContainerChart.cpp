// CViewPaneFileWndContainerChart: the chart pane's passing of files and
// its worker's stops.
#include "src/app/filewnd/ViewPaneFileWndContainerChart.h"

#include "src/app/filewnd/ViewPaneFileWndHosted.h"
#include "ui/XTPDockingPane.h"

// Feeds the chart window with files and makes its worker stop before the data under it changes.
// Files arrive through PassFiles, from a notice or from the pane's own fetches, and go to the
// chart only while the pane is visible. The container binding is handed down as well, both when it
// changes and once the chart has been made.
CViewPaneFileWndContainerChart::CViewPaneFileWndContainerChart() : CViewPaneFileWndContainerBase(kPaneID) {}

void CViewPaneFileWndContainerChart::PassFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) {
  if (HoldIfHidden()) return;
  SetPending(false);
  if (CViewPaneFileWndHosted* chart = GetHosted()) chart->SetFiles(fileIds, nFocusFileId);
}

void CViewPaneFileWndContainerChart::OnPaneShown() {
  SetPending(true);
  if (CViewPaneFileWndHosted* chart = GetHosted()) chart->SetActive(true);
}

void CViewPaneFileWndContainerChart::OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) {
  if (!pAction) return;
  const int action = pAction->action;
  if (action == xtpPaneActionActivated) {
    OnActivated();
    if (CViewPaneFileWndHosted* chart = GetHosted()) chart->SetActive(true);
    std::vector<UINT> ids;
    UINT focus = 0;
    // Activation compares the files instead of asking the pending flag: an unchanged list and
    // focus are not passed again, so the chart need not recompute.
    if (FetchFiles(ids, focus) && DiffersFromHosted(ids, focus)) PassFiles(ids, focus);
  } else if (action == xtpPaneActionClosed || action == xtpPaneActionDeactivated) {
    Quiet();
  } else if (action == xtpPaneActionExpanded) {
    // The worker must have ended before PassCurrentFiles, which can replace the lists it reads.
    Quiet();
    PassCurrentFiles();
  }
}

void CViewPaneFileWndContainerChart::StoreLayout() {
  if (CViewPaneFileWndHosted* chart = GetHosted()) chart->StoreLayout();
}

void CViewPaneFileWndContainerChart::SetFileWndContainer(VXFileWndContainerBase* pContainer) {
  CViewPaneFileWndContainerBase::SetFileWndContainer(pContainer);
  if (CViewPaneFileWndHosted* chart = GetHosted()) chart->SetFileWndContainer(pContainer);
}

void CViewPaneFileWndContainerChart::CreateHosted() {
  CViewPaneFileWndContainerBase::CreateHosted();
  // A container bound before WM_CREATE was stored by the base only, as there was no chart yet to
  // receive it.
  if (CViewPaneFileWndHosted* chart = GetHosted()) chart->SetFileWndContainer(GetFileWndContainer());
}

void CViewPaneFileWndContainerChart::OnFocusPending() {
  SetPending(false);
  Quiet();
}

// No time limit: the worker reads the chart's lists, which are about to
// change.
void CViewPaneFileWndContainerChart::Quiet() {
  CViewPaneFileWndHosted* chart = GetHosted();
  if (!chart) return;
  chart->KillAndWait();
  chart->SetActive(false);
}
