// The viewer pane in the main frame's database view over a real catalogue
// on the offscreen platform: panel mode hands the viewer to the pane, which
// sizes it to its client area, also after the pane changes size; a command
// the pane is asked for reaches the viewer while the focus lies inside it,
// and not otherwise; a pane without a window only forgets the viewer it
// is released from; the viewer's settings are stored when the panes store
// their layout.
#include <gtest/gtest.h>

#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/panes/RKPaneViewer.h"
#include "src/app/tests/dbview/DbViewFramedTestSupport.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "testsupport/FreshProcess.h"
#include "ui/WinUser.h"
#include "win32/CmdTarget.h"

namespace {

using PaneViewerView = CViewWndDatabase;
using PaneViewerProps = CRKViewerWnd::CProperties;

// The viewer's place in screen coordinates and the pane's client area there.
void PaneViewerExpectFills(CRKPaneViewer& pane, CRKViewerWnd& viewer) {
  CRect client, placed;
  pane.GetClientRect(&client);
  pane.ClientToScreen(&client);
  viewer.GetWindowRect(&placed);
  EXPECT_EQ(placed, client);
  EXPECT_EQ(::GetParent(viewer.m_hWnd), pane.m_hWnd);
}

// The view with the viewer in panel mode, and its pane.
struct PaneViewerRig {
  PaneViewerRig() {
    if (!shown.ready) return;
    shown.Command(PaneViewerView::kCmdViewerPanel);
    viewer = shown.view->GetViewer();
    pane = dynamic_cast<CRKPaneViewer*>(shown.view->FindPaneWnd(PaneViewerView::ePaneViewer));
    ready = viewer && pane;
  }
  dbviewframed::Shown shown;
  CRKViewerWnd* viewer = nullptr;
  CRKPaneViewer* pane = nullptr;
  bool ready = false;
};

TEST(RKPaneViewer, PanelModeHandsTheViewerToThePaneWhichFillsItsClientArea) {
  if (!testsupport::InFreshProcess()) return;
  PaneViewerRig rig;
  ASSERT_TRUE(rig.ready);
  CRKViewerWnd* viewer = rig.viewer;
  CRKPaneViewer* pane = rig.pane;
  EXPECT_EQ(pane->GetViewerWnd(), viewer);
  PaneViewerExpectFills(*pane, *viewer);
  CRect before;
  pane->GetWindowRect(&before);
  ::SetWindowPos(pane->m_hWnd, nullptr, 0, 0, before.Width() - 40, before.Height() + 30,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  PaneViewerExpectFills(*pane, *viewer);

  // Its settings go with the panes' layout.
  VXSettingsStore& store = *VXSettingsStore::Instance();
  store.DeleteU(CRKViewerWnd::kGlobalPropertiesKey);
  ASSERT_FALSE(store.HasU(CRKViewerWnd::kGlobalPropertiesKey));
  pane->OnAppEvent(SAppEvent(eAppEventStoreWorkspace, 0, 0));
  EXPECT_TRUE(store.HasU(CRKViewerWnd::kGlobalPropertiesKey));
}

TEST(RKPaneViewer, ACommandReachesTheViewerOnlyWhileTheFocusIsInsideIt) {
  if (!testsupport::InFreshProcess()) return;
  PaneViewerRig rig;
  ASSERT_TRUE(rig.ready);
  CRKViewerWnd* viewer = rig.viewer;
  CRKPaneViewer* pane = rig.pane;
  const bool bar = viewer->GetProperties().Bool(PaneViewerProps::eStatusBar);

  rig.shown.view->SetFocus();
  EXPECT_FALSE(pane->OnCmdMsg(CRKViewerWnd::eCmdShowStatusBar, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(viewer->GetProperties().Bool(PaneViewerProps::eStatusBar), bar);

  // The pane takes the focus and hands it on to the viewer.
  pane->SetFocus();
  ASSERT_TRUE(::GetFocus() == viewer->m_hWnd || ::IsChild(viewer->m_hWnd, ::GetFocus()));
  EXPECT_TRUE(pane->OnCmdMsg(CRKViewerWnd::eCmdShowStatusBar, CN_COMMAND, nullptr, nullptr));
  EXPECT_NE(viewer->GetProperties().Bool(PaneViewerProps::eStatusBar), bar);
}

TEST(RKPaneViewer, APaneWithoutAWindowOnlyForgetsTheViewer) {
  if (!testsupport::InFreshProcess()) return;
  PaneViewerRig rig;
  ASSERT_TRUE(rig.ready);
  CRKViewerWnd* viewer = rig.viewer;
  CRect before;
  viewer->GetWindowRect(&before);
  const HWND parent = ::GetParent(viewer->m_hWnd);

  CRKPaneViewer lone;
  lone.SetViewerWnd(viewer);
  EXPECT_EQ(lone.GetViewerWnd(), viewer);
  lone.ReleaseViewerWnd();
  EXPECT_EQ(lone.GetViewerWnd(), nullptr);
  CRect after;
  viewer->GetWindowRect(&after);
  EXPECT_EQ(after, before);
  EXPECT_EQ(::GetParent(viewer->m_hWnd), parent);
  // Nothing hosted, nothing to store.
  lone.StoreWorkspaceData();
}

}  // namespace
