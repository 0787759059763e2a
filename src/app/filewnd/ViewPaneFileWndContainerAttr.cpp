// CViewPaneFileWndContainerAttr: the attributes pane's timer, passing of
// files and stores of the grid's edits.
#include "src/app/filewnd/ViewPaneFileWndContainerAttr.h"

#include "src/app/filewnd/ViewPaneFileWndHosted.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/XTPDockingPane.h"

// Keeps the attributes grid on the current files without reloading it at each change of focus. A
// pending change first stores the grid's edits and then starts the timer, whose tick passes the
// files; showing or activating the pane compares the files and passes them at once when they
// differ. Edits must be stored before new files are set, as they belong to the old ones.
BEGIN_MESSAGE_MAP(CViewPaneFileWndContainerAttr, CViewPaneFileWndContainerBase)
ON_WM_CREATE()
ON_WM_TIMER()
END_MESSAGE_MAP()

CViewPaneFileWndContainerAttr::CViewPaneFileWndContainerAttr() : CViewPaneFileWndContainerBase(kPaneID) {}

CString CViewPaneFileWndContainerAttr::LayoutKey() { return CRKWorkspaceManager::MakeSettingsKey(0, kLayoutKey); }

int CViewPaneFileWndContainerAttr::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CViewPaneFileWndContainerBase::OnCreate(lpCreateStruct) == -1) return -1;
  StartTimer(kTimer1, kCreatedDelay);
  return 0;
}

void CViewPaneFileWndContainerAttr::PassFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) {
  // When the files are held back, the pending flag and the timer stay as they are.
  if (HoldIfHidden()) return;
  SetPending(false);
  // The files are being passed now, so a tick still due would only do it again.
  StopTimer(kTimer1);
  if (CViewPaneFileWndHosted* grid = GetHosted()) {
    grid->SetFiles(fileIds, nFocusFileId);
    grid->Load();
  }
}

void CViewPaneFileWndContainerAttr::OnPaneShown() {
  if (CViewPaneFileWndHosted* grid = GetHosted()) {
    std::vector<UINT> ids;
    UINT focus = 0;
    // The comparison avoids a reload when the grid already has these files and this focus.
    if (FetchFiles(ids, focus) && DiffersFromHosted(ids, focus)) {
      grid->SetFiles(ids, focus);
      grid->Load();
    }
    grid->SetActive(true);
  }
  StartTimer(kTimer1, kShownDelay);
}

void CViewPaneFileWndContainerAttr::SetState(int nState) {
  CViewPaneFileWndContainerBase::SetState(nState);
  if (nState) StartTimer(kTimer1, kShownDelay);
}

void CViewPaneFileWndContainerAttr::OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) {
  if (!pAction) return;
  const int action = pAction->action;
  if (action == xtpPaneActionActivated) {
    OnActivated();
    if (CViewPaneFileWndHosted* grid = GetHosted()) grid->SetActive(true);
    // Runs after the grid was made active, and loads only if the files changed meanwhile.
    PassIfChanged();
  } else if (action == xtpPaneActionClosed || action == xtpPaneActionDeactivated) {
    StoreEdits();
  } else if (action == xtpPaneActionExpanding) {
    // Stored first, because passing the files replaces those the edits were made for.
    StoreEdits();
    PassCurrentFiles();
  }
}

void CViewPaneFileWndContainerAttr::StoreLayout() {
  if (CViewPaneFileWndHosted* grid = GetHosted()) grid->StoreLayout();
}

int CViewPaneFileWndContainerAttr::OnAppEvent(const SAppEvent& event) {
  CViewPaneFileWndContainerBase::OnAppEvent(event);
  if (CViewPaneFileWndHosted* grid = GetHosted()) grid->OnAppEvent(event);
  return 0;
}

// The edits belong to the files shown before; they are stored before the
// timer brings the new ones. The flag stays until then: it is what tells
// the timer that the grid's files are old.
void CViewPaneFileWndContainerAttr::OnFocusPending() {
  StoreEdits();
  StartTimer(kTimer1, kShownDelay);
}

void CViewPaneFileWndContainerAttr::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kTimer1) return CViewPaneFileWndContainerBase::OnTimer(nIDEvent);
  StopTimer(kTimer1);
  // A tick with nothing pending and a filled grid has no work; an empty grid gets its files even
  // without the flag.
  if (!IsPending() && HostedHasFiles()) return;
  PassCurrentFiles();
}

void CViewPaneFileWndContainerAttr::StoreEdits() {
  CViewPaneFileWndHosted* grid = GetHosted();
  if (!grid) return;
  // The grid stays inactive after a store until the pane is shown or activated again.
  grid->SetActive(false);
  grid->StoreEdits();
}

void CViewPaneFileWndContainerAttr::PassIfChanged() {
  std::vector<UINT> ids;
  UINT focus = 0;
  if (FetchFiles(ids, focus) && DiffersFromHosted(ids, focus)) PassFiles(ids, focus);
}
