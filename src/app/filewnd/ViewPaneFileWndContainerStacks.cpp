// CViewPaneFileWndContainerStacks: the stacks pane's asks, timers and the
// loading of a stack (see its header).
#include "src/app/filewnd/ViewPaneFileWndContainerStacks.h"

#include <vector>

#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/filewnd/RelationsThumbWnd.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "ui/XTPDockingPane.h"

namespace {

// Loads the stack of the focused file into the strip in two steps: an ask stores the file id and
// starts timer 1, and the load runs when that timer fires. SetFile, pane actions, a state change
// and an owed focus end in Request, so the load reads the one stored id and the last ask before
// the timer wins. While the pane is hidden no id is kept; the pane is marked pending and asks
// again with the file focused by then.
CRKEngine5* StacksEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CViewPaneFileWndContainerStacks, CViewPaneFileWndContainerRelations)
ON_WM_TIMER()
END_MESSAGE_MAP()

// The overlay off, the first item's frame on, and several files marked at
// once for the strip's unstack.
CViewPaneFileWndContainerStacks::CViewPaneFileWndContainerStacks()
    : CViewPaneFileWndContainerRelations(kPaneID, CRelationsThumbWnd::eModeStacks, kTitleID, kNoStackTextID,
                                         {{VXThumbWnd::ePropNumberOverlay, false},
                                          {VXThumbWnd::ePropFirstCellFrame, true},
                                          {VXThumbWnd::ePropMultiSelect, true}}) {}

// The strip is emptied at once, before the wait, so the stack of the file before does not stay up
// under a new focus. File 0 starts no timer, as there is nothing to load.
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
  SetEmptyText(kNoStackTextID);
  CRKEngine5* engine = StacksEngine();
  ULONG flags = 0, color = 0;
  UINT stack = 0;
  // A call that succeeds but leaves stack at 0 counts as no stack too. The stored id goes back to
  // 0, so a later show asks again.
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
  // The top goes in first and is skipped in the loop, so it stands once: sorted elements 7, 5, 9
  // with top 5 give 5, 7, 9 and a count of 3.
  std::vector<UINT> list;
  if (top) list.push_back(top);
  for (UINT id : elements)
    if (id != top) list.push_back(id);
  SetTitle(TitleFor(PlainTitle(), list.size()));
  if (GetStrip()->GetSafeHwnd()) ShowSet(list, top);
}

// A positive value is the delay in milliseconds; 0 or less falls back to kAskDelay, so 350 waits
// 350 ms and -1 waits 200 ms.
void CViewPaneFileWndContainerStacks::SetFile(const CRKCatFile5* file, int value) {
  Request(file ? file->Oid() : 0, value > 0 ? static_cast<UINT>(value) : kAskDelay);
}

// A stored id means an ask was made already. Timer 2 leads to Request, which starts timer 1, so
// the load comes 2000 + 500 ms after the show.
void CViewPaneFileWndContainerStacks::OnPaneShown() {
  if (m_nFileId || !GetFileWndContainer()) return;
  m_nFileId = FocusedFileId();
  StartTimer(kTimer2, kShownDelay);
}

void CViewPaneFileWndContainerStacks::SetState(int nState) {
  CViewPaneFileWndContainerRelations::SetState(nState);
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

void CViewPaneFileWndContainerStacks::OnFocusPending() { Request(FocusedFileId(), kAskDelay); }

void CViewPaneFileWndContainerStacks::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kTimer1) {
    StopTimer(kTimer1);
    LoadStack();
  } else if (nIDEvent == kTimer2) {
    StopTimer(kTimer2);
    Request(m_nFileId, kAgainDelay);
  } else {
    CViewPaneFileWndContainerRelations::OnTimer(nIDEvent);
  }
}
