// The toolkit's docking panes on the offscreen GUI, in a frame of 800 x 600
// with a client view: five panes docked on each side, tabbed, selected,
// auto-hidden and slid out and in, floated and docked again, closed (once
// refused) and shown again, each step's geometry of panes, tabs and client
// and the notifications 10925 it sent, as one table; presses of the pointer
// on tabs, caption buttons and auto-hide tabs acting through the same
// calls; a pane the owner leaves empty shown empty and asked for again at
// its next showing; a pane docked below another getting the height it asks
// unless the other is squeezed to a sliver, when the two share by what
// they asked, and one docked beside a pane next to the client leaving that
// pane's width whole; a client window with a manager of its own inside a
// pane keeping its own arrangement and notifications; and the theme's
// caption drawn in the active pane's colour; panes made inside a show
// batch asked for a window only when shown at its end.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qt/DockingPaneTestFrame.h"
#include "qt/GuiProcess.h"
#include "qt/GuiTesting.h"
#include "testsupport/Eventually.h"
#include "testsupport/TestFolder.h"
#include "user/GuiHost.h"

using dockingtest::DescribeHeard;
using dockingtest::DescribeRect;
using dockingtest::DockingSetup;
using dockingtest::PaneHeard;
using dockingtest::Snapshot;
using uiqttest::GuiProcess;

namespace {

void DockingPressAt(CWnd* window, CPoint at) {
  window->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  window->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

}  // namespace

TEST_F(GuiProcess, FivePanesThroughEveryPlaceGiveTheirGeometryAndNotificationsStepByStep) {
  if (!StartGuiProcess()) return;
  DockingSetup s;
  auto& owner = s.frame.owner;
  // The caption is 22 high, tabs 22, the splitters 4 wide, the auto-hide
  // strip 24; the client's side takes what the panes leave.
  const std::string autoHidden =
      "1=(0,126,200,454) 2=- 3=(0,22,776,100) 4=(0,502,776,600) 5=- client=(204,104,776,476) [1 5 sel=1 tabs=454..476]";
  const std::string tabbedAndSelected =
      "1=(0,126,200,454) 2=(620,126,800,476) 3=(0,22,800,100) 4=(0,502,800,600) 5=- client=(204,104,616,476) "
      "[1 5 sel=1 tabs=454..476]";
  struct Step {
    const char* what;
    std::function<void()> act;
    std::string shows;
    std::vector<PaneHeard> heard;
  };
  const Step steps[] = {
      {"create on each side", [&] { dockingtest::CreateFivePanes(s); },
       "1=(0,126,200,476) 2=(620,126,800,332) 3=(0,22,800,100) 4=(0,502,800,600) 5=(620,358,800,476) "
       "client=(204,104,616,476)",
       {{1, 0, 1}, {1, 0, 2}, {1, 0, 3}, {1, 0, 4}, {1, 0, 5}}},
      {"attach 5 into 1's container", [&] { s.manager.AttachPane(s.Pane(5), s.Pane(1)); },
       "1=- 2=(620,126,800,476) 3=(0,22,800,100) 4=(0,502,800,600) 5=(0,126,200,454) client=(204,104,616,476) "
       "[1 5 sel=5 tabs=454..476]",
       {}},
      {"select 1", [&] { s.Pane(1)->Select(); }, tabbedAndSelected, {{4, xtpPaneActionActivated, 1}}},
      {"auto-hide 2", [&] { s.manager.HidePane(2); }, autoHidden, {}},
      {"show 2: it slides out", [&] { s.manager.ShowPane(2); },
       "1=(0,126,200,454) 2=(596,22,776,600) 3=(0,22,776,100) 4=(0,502,776,600) 5=- client=(204,104,776,476) "
       "[1 5 sel=1 tabs=454..476]",
       {{4, xtpPaneActionExpanding, 2}, {4, xtpPaneActionExpanded, 2}, {4, xtpPaneActionActivated, 2}}},
      {"activate 3: 2 slides in", [&] { s.manager.ShowPane(3); }, autoHidden,
       {{4, xtpPaneActionCollapsing, 2}, {4, xtpPaneActionCollapsed, 2}, {4, xtpPaneActionActivated, 3}}},
      {"float 3", [&] { s.manager.FloatPane(s.Pane(3), CRect(100, 100, 400, 300)); },
       "1=(0,22,200,454) 2=- 3=(100,122,400,300) 4=(0,502,776,600) 5=- client=(204,0,776,476) "
       "[1 5 sel=1 tabs=454..476]",
       {}},
      {"dock 3 at the top again", [&] { s.manager.DockPane(s.Pane(3), xtpPaneDockTop); }, autoHidden, {}},
      {"close 4, refused", [&] { owner.refuseClose = {4}; s.manager.ClosePane(4); }, autoHidden, {{3, 0, 4}}},
      {"close 4", [&] { owner.refuseClose.clear(); s.manager.ClosePane(4); },
       "1=(0,126,200,578) 2=- 3=(0,22,776,100) 4=- 5=- client=(204,104,776,600) [1 5 sel=1 tabs=578..600]",
       {{3, 0, 4}, {4, xtpPaneActionClosed, 4}}},
      {"show 4 again: a new window", [&] { s.manager.ShowPane(4); }, autoHidden,
       {{1, 0, 4}, {4, xtpPaneActionActivated, 4}}},
      {"toggle 2 back from the strip", [&] { s.manager.ToggleAutoHide(s.Pane(2)); }, tabbedAndSelected, {}},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(Snapshot(s.manager, s.view, dockingtest::kFivePaneIds), step.shows) << step.what;
    EXPECT_EQ(DescribeHeard(owner.Take()), DescribeHeard(step.heard)) << step.what;
  }
  // Every pane is in exactly one container, and no window shows twice.
  for (CXTPDockingPane* pane : s.manager.GetPaneList()) {
    int holders = 0;
    for (CXTPDockingPane* other : s.manager.GetPaneList())
      for (CXTPDockingPane* held : other->GetParentContainer()->GetPanes()) holders += held == pane;
    EXPECT_EQ(holders, static_cast<int>(pane->GetParentContainer()->GetPanes().size())) << pane->GetID();
  }
}

TEST_F(GuiProcess, AutoHideStripHoldsTheHiddenPanesTabsAlongItsSide) {
  if (!StartGuiProcess()) return;
  DockingSetup s;
  dockingtest::CreateFivePanes(s);
  s.manager.AttachPane(s.Pane(5), s.Pane(2));
  s.manager.HidePane(2);
  s.manager.HidePane(3);
  struct Case {
    XTPDockingPaneDirection side;
    CRect strip;
    std::vector<int> tabs;
  } const cases[] = {
      {xtpPaneDockRight, CRect(776, 0, 800, 600), {2, 5}},
      {xtpPaneDockTop, CRect(0, 0, 776, 24), {3}},
      {xtpPaneDockLeft, CRect(), {}},
      {xtpPaneDockBottom, CRect(), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DescribeRect(s.manager.GetAutoHideStripRect(c.side)), DescribeRect(c.strip)) << c.side;
    const auto tabs = s.manager.GetAutoHideTabs(c.side);
    ASSERT_EQ(tabs.size(), c.tabs.size()) << c.side;
    int along = c.side == xtpPaneDockRight ? c.strip.top : c.strip.left;
    for (size_t i = 0; i < tabs.size(); ++i) {
      EXPECT_EQ(tabs[i].first->GetID(), c.tabs[i]) << c.side;
      EXPECT_TRUE(CRect().IntersectRect(&tabs[i].second, &c.strip)) << c.side << ": inside its strip";
      const int start = c.side == xtpPaneDockRight ? tabs[i].second.top : tabs[i].second.left;
      EXPECT_GE(start, along) << c.side << ": after the tab before it";
      along = c.side == xtpPaneDockRight ? tabs[i].second.bottom : tabs[i].second.right;
    }
  }
  // The top pane's strip spans between the side strips; the client keeps
  // what both leave.
  CRect client;
  s.view->GetWindowRect(&client);
  EXPECT_EQ(DescribeRect(client), "(204,24,776,476)");
  // A press on the strip's tab of pane 5 slides it out.
  CXTPDockingPaneManager& m = s.manager;
  const auto tabs = m.GetAutoHideTabs(xtpPaneDockRight);
  CWnd* strip = CWnd::FromHandle(::ChildWindowFromPointEx(s.frame.m_hWnd, tabs[1].second.CenterPoint(), 0));
  ASSERT_NE(strip, nullptr);
  CPoint at = tabs[1].second.CenterPoint() - m.GetAutoHideStripRect(xtpPaneDockRight).TopLeft();
  s.frame.owner.Take();
  DockingPressAt(strip, at);
  EXPECT_EQ(m.GetSlidOutPane(), s.Pane(5));
  EXPECT_EQ(DescribeHeard(s.frame.owner.Take()),
            DescribeHeard({{4, xtpPaneActionExpanding, 5}, {4, xtpPaneActionExpanded, 5}, {4, xtpPaneActionActivated, 5}}));
}

TEST_F(GuiProcess, PressesOnTabsAndCaptionButtonsActThroughTheManager) {
  if (!StartGuiProcess()) return;
  DockingSetup s;
  dockingtest::CreateFivePanes(s);
  s.manager.AttachPane(s.Pane(5), s.Pane(1));
  s.frame.owner.Take();
  CXTPDockingPaneTabbedContainer* tabs = s.Pane(1)->GetParentContainer();
  ASSERT_EQ(tabs->GetTabRects().size(), 2u);
  // The first tab selects and activates pane 1.
  DockingPressAt(tabs, tabs->GetTabRects()[0].CenterPoint());
  EXPECT_TRUE(s.Pane(1)->IsSelected());
  EXPECT_EQ(s.manager.GetActivePane(), s.Pane(1));
  EXPECT_EQ(DescribeHeard(s.frame.owner.Take()), DescribeHeard({{4, xtpPaneActionActivated, 1}}));
  // A pane that may not close shows no close button.
  s.Pane(1)->SetOptions(xtpPaneNoCloseable);
  s.manager.RecalcFrameLayout();
  EXPECT_TRUE(tabs->FindCaptionButton(XTP_IDS_DOCKINGPANE_CLOSE)->GetRect().IsRectEmpty());
  s.Pane(1)->SetOptions(0);
  s.manager.RecalcFrameLayout();
  // Its close button asks the owner and closes pane 1; pane 5 is selected.
  const CRect close = tabs->FindCaptionButton(XTP_IDS_DOCKINGPANE_CLOSE)->GetRect();
  ASSERT_FALSE(close.IsRectEmpty());
  EXPECT_TRUE(tabs->GetCaptionRect().PtInRect(close.CenterPoint()));
  DockingPressAt(tabs, close.CenterPoint());
  EXPECT_TRUE(s.Pane(1)->IsClosed());
  EXPECT_TRUE(s.Pane(5)->IsSelected());
  EXPECT_EQ(DescribeHeard(s.frame.owner.Take()), DescribeHeard({{3, 0, 1}, {4, xtpPaneActionClosed, 1}}));
  // The auto-hide button puts the container in the strip of its side.
  const CRect pin = tabs->FindCaptionButton(XTP_IDS_DOCKINGPANE_AUTOHIDE)->GetRect();
  ASSERT_FALSE(pin.IsRectEmpty());
  DockingPressAt(tabs, pin.CenterPoint());
  EXPECT_TRUE(s.Pane(5)->IsHidden());
  EXPECT_FALSE(s.manager.GetAutoHideStripRect(xtpPaneDockLeft).IsRectEmpty());
  // A floating pane's mini window closes its panes with its own button.
  s.manager.FloatPane(s.Pane(3), CRect(50, 60, 250, 260));
  CXTPDockingPaneMiniWnd* mini = s.Pane(3)->GetParentContainer()->GetMiniWnd();
  ASSERT_NE(mini, nullptr);
  EXPECT_TRUE(mini->GetExStyle() & WS_EX_TOOLWINDOW);
  EXPECT_FALSE(mini->GetStyle() & WS_CHILD) << "a top-level window";
  const CRect miniClose = mini->FindCaptionButton(XTP_IDS_DOCKINGPANE_CLOSE)->GetRect();
  s.frame.owner.Take();
  DockingPressAt(mini, miniClose.CenterPoint());
  EXPECT_TRUE(s.Pane(3)->IsClosed());
  EXPECT_FALSE(mini->IsWindowVisible());
  EXPECT_EQ(DescribeHeard(s.frame.owner.Take()), DescribeHeard({{3, 0, 3}, {4, xtpPaneActionClosed, 3}}));
}

TEST_F(GuiProcess, APaneLeftEmptyShowsEmptyAndIsAskedForAgainAtItsNextShowing) {
  if (!StartGuiProcess()) return;
  DockingSetup s;
  s.frame.owner.leaveEmpty = {7};
  CXTPDockingPane* pane = s.manager.CreatePane(7, CRect(0, 0, 150, 150), xtpPaneDockLeft);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->GetChild(), nullptr);
  EXPECT_TRUE(pane->GetParentContainer()->IsWindowVisible()) << "shown, empty";
  EXPECT_EQ(DescribeHeard(s.frame.owner.Take()), DescribeHeard({{1, 0, 7}}));
  // Laid out again while still shown: not asked again.
  s.frame.RecalcLayout();
  EXPECT_TRUE(s.frame.owner.Take().empty());
  // Closed and shown: asked again; this time the owner attaches.
  s.manager.ClosePane(pane);
  s.frame.owner.leaveEmpty.clear();
  s.manager.ShowPane(pane);
  EXPECT_EQ(DescribeHeard(s.frame.owner.Take()),
            DescribeHeard({{3, 0, 7}, {4, xtpPaneActionClosed, 7}, {1, 0, 7}, {4, xtpPaneActionActivated, 7}}));
  ASSERT_NE(pane->GetChild(), nullptr);
  EXPECT_TRUE(pane->GetChild()->IsWindowVisible());
  // The same id twice makes no second pane.
  EXPECT_EQ(s.manager.CreatePane(7, CRect(0, 0, 10, 10), xtpPaneDockRight), nullptr);
  EXPECT_EQ(s.manager.GetPaneList().size(), 1u);
}

// Panes made, tabbed and closed inside a show batch: only the panes shown
// at its end are asked for a window, once; a nested batch defers to the
// outer one; a pane only passed on the way is asked when first selected.
TEST_F(GuiProcess, AShowBatchAsksOnlyThePanesShownAtItsEndForAWindow) {
  if (!StartGuiProcess()) return;
  DockingSetup s;
  {
    CXTPDockingPaneShowBatch batch(s.manager);
    CXTPDockingPane* first = s.manager.CreatePane(1, CRect(0, 0, 200, 150), xtpPaneDockRight);
    {
      CXTPDockingPaneShowBatch inner(s.manager);
      s.manager.CreatePane(2, CRect(0, 0, 200, 150), xtpPaneDockRight);
      s.manager.CreatePane(3, CRect(0, 0, 200, 150), xtpPaneDockBottom);
    }
    EXPECT_TRUE(s.frame.owner.Take().empty()) << "the inner batch's end is not the outer one's";
    s.manager.AttachPane(s.Pane(2), first);
    s.manager.ClosePane(3);
    s.manager.ShowPane(first);
    for (const PaneHeard& heard : s.frame.owner.Take()) EXPECT_NE(heard.code, UINT{XTP_DPN_SHOWWINDOW}) << heard.pane;
  }
  EXPECT_EQ(DescribeHeard(s.frame.owner.Take()), DescribeHeard({{1, 0, 1}}));
  EXPECT_NE(s.Pane(1)->GetChild(), nullptr);
  EXPECT_EQ(s.Pane(2)->GetChild(), nullptr);
  EXPECT_EQ(s.Pane(3)->GetChild(), nullptr);
  // The tab passed on the way gets its window when the user selects it.
  s.manager.ShowPane(s.Pane(2));
  std::vector<PaneHeard> shown;
  for (const PaneHeard& heard : s.frame.owner.Take())
    if (heard.code == XTP_DPN_SHOWWINDOW) shown.push_back(heard);
  EXPECT_EQ(DescribeHeard(shown), DescribeHeard({{1, 0, 2}}));
  EXPECT_NE(s.Pane(2)->GetChild(), nullptr);
}

namespace {

// A client window with its own manager, as a pane's window: it is the
// inner manager's site and owner and notes what that manager tells it.
class DockingNestedClient : public CWnd {
 public:
  dockingtest::PaneOwner owner{this};
  CXTPDockingPaneManager manager;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == XTPWM_DOCKINGPANE_NOTIFY) return owner.OnNotify(wParam, lParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

}  // namespace

TEST_F(GuiProcess, AClientWithItsOwnManagerInsideAPaneKeepsItsArrangementAndNotifications) {
  if (!StartGuiProcess()) return;
  DockingSetup s;
  s.frame.owner.leaveEmpty = {1};
  CXTPDockingPane* outer = s.manager.CreatePane(1, CRect(0, 0, 300, 200), xtpPaneDockLeft);
  DockingNestedClient client;
  ASSERT_TRUE(client.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &s.frame, 1));
  ASSERT_TRUE(client.manager.InstallDockingPanes(&client));
  outer->Attach(&client);
  s.frame.owner.Take();
  client.manager.CreatePane(11, CRect(0, 0, 80, 60), xtpPaneDockTop);
  client.manager.CreatePane(12, CRect(0, 0, 100, 60), xtpPaneDockRight, client.manager.FindPane(11));
  EXPECT_EQ(DescribeHeard(client.owner.Take()), DescribeHeard({{1, 0, 11}, {1, 0, 12}}));
  EXPECT_TRUE(s.frame.owner.Take().empty()) << "the outer owner hears nothing of the inner panes";
  auto inner = [&] { return Snapshot(client.manager, nullptr, {11, 12}); };
  // The client has 300 x 578 (below the outer caption): pane 11 left of
  // pane 12 along its top, 60 high.
  EXPECT_EQ(inner(), "11=(0,44,196,82) 12=(200,44,300,82) ");
  // The outer arrangement changes: the inner one keeps its own and is laid
  // out in the client's new size; the inner panes hear nothing.
  s.manager.CreatePane(2, CRect(0, 0, 100, 100), xtpPaneDockLeft);
  s.manager.ShowPane(2);
  EXPECT_EQ(DescribeHeard(s.frame.owner.Take()), DescribeHeard({{1, 0, 2}, {4, xtpPaneActionActivated, 2}}));
  EXPECT_TRUE(client.owner.Take().empty());
  EXPECT_EQ(inner(), "11=(104,44,300,82) 12=(304,44,404,82) ");
  // The inner activation reaches the inner owner only.
  client.manager.ShowPane(12);
  EXPECT_EQ(DescribeHeard(client.owner.Take()), DescribeHeard({{4, xtpPaneActionActivated, 12}}));
  EXPECT_TRUE(s.frame.owner.Take().empty());
  EXPECT_EQ(s.manager.GetActivePane(), s.Pane(2));
  for (CXTPDockingPane* pane : client.manager.GetPaneList()) pane->Detach();
  client.owner.windows.clear();
  outer->Detach();
}

TEST_F(GuiProcess, TheActivePanesCaptionIsDrawnInTheActiveColour) {
  if (!StartGuiProcess()) return;
  DockingSetup s;
  dockingtest::CreateFivePanes(s);
  s.manager.ShowPane(1);
  testsupport::TestFolder folder;
  auto captionPixel = [&](int id, const char* png) {
    CXTPDockingPaneTabbedContainer* tabs = s.Pane(id)->GetParentContainer();
    tabs->UpdateWindow();
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = plat::ui::GrabWidgetForTesting(tabs->m_hWnd, folder.Posix(png), &width, &height);
    const CPoint at(2, tabs->GetCaptionRect().CenterPoint().y);
    EXPECT_GT(width, at.x);
    return at.x < width && at.y < height ? pixels[static_cast<size_t>(at.y * width + at.x)] & 0xFFFFFF : 0u;
  };
  const uint32_t active = captionPixel(1, "active.png");
  const uint32_t inactive = captionPixel(2, "inactive.png");
  EXPECT_EQ(active, 0xFFD68Cu);
  EXPECT_EQ(inactive, 0xCDD6E6u);
}

TEST_F(GuiProcess, TwoManagersInOneWindowLayOutOneAfterTheOther) {
  if (!StartGuiProcess()) return;
  DockingSetup s;
  CXTPDockingPaneManager second;
  ASSERT_TRUE(second.InstallDockingPanes(&s.frame));
  EXPECT_FALSE(second.InstallDockingPanes(&s.frame)) << "installed already";
  s.manager.CreatePane(1, CRect(0, 0, 200, 100), xtpPaneDockLeft);
  second.CreatePane(21, CRect(0, 0, 150, 100), xtpPaneDockRight);
  EXPECT_EQ(DescribeHeard(s.frame.owner.Take()), DescribeHeard({{1, 0, 1}, {1, 0, 21}}));
  // The second manager lays out in what the first left; the client view
  // gets the rest of both, at each layout of the frame and at its resize.
  const std::string both = "1=(0,22,200,600) client=(204,0,646,600)";
  EXPECT_EQ(Snapshot(s.manager, s.view, {1}), both);
  EXPECT_EQ(Snapshot(second, nullptr, {21}), "21=(650,22,800,600) ");
  s.frame.MoveWindow(0, 0, 700, 500);
  EXPECT_EQ(Snapshot(s.manager, s.view, {1}), "1=(0,22,200,500) client=(204,0,546,500)");
  EXPECT_EQ(Snapshot(second, nullptr, {21}), "21=(550,22,700,500) ");
  for (CXTPDockingPane* pane : second.GetPaneList()) pane->Detach();
}

TEST_F(GuiProcess, APaneWhoseWindowWentWithoutDetachingIsArrangedWithoutIt) {
  if (!StartGuiProcess()) return;
  DockingSetup s;
  s.frame.owner.leaveEmpty = {1, 2};
  CXTPDockingPane* pane = s.manager.CreatePane(1, CRect(0, 0, 200, 100), xtpPaneDockLeft);
  s.manager.CreatePane(2, CRect(0, 0, 200, 100), xtpPaneDockRight);
  auto window = std::make_unique<dockingtest::PaneWindow>();
  ASSERT_TRUE(window->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &s.frame, 1));
  pane->Attach(window.get());
  // The owner deletes the window and its object but never detaches: every
  // move of the pane, and the manager's end, pass over it.
  window.reset();
  s.manager.FloatPane(pane, CRect(10, 10, 210, 210));
  s.manager.AttachPane(pane, s.Pane(2));
  s.manager.DockPane(pane, xtpPaneDockBottom);
  s.manager.ShowPane(pane);
  s.manager.HidePane(pane);
  s.manager.ShowPane(pane);
  s.manager.DestroyPane(pane);
  EXPECT_EQ(s.manager.FindPane(1), nullptr);
  EXPECT_EQ(s.manager.GetPaneList().size(), 1u);
}

TEST_F(GuiProcess, APaneBesideTheClientKeepsWithinItsTrackSizes) {
  if (!StartGuiProcess()) return;
  DockingSetup s;
  CXTPDockingPane* pane = s.manager.CreatePane(1, CRect(0, 0, 200, 100), xtpPaneDockLeft);
  struct Case {
    CSize min, max;
    int width;
  } const cases[] = {
      {{300, 0}, {32000, 32000}, 300},
      {{0, 0}, {120, 32000}, 120},
      {{0, 0}, {32000, 32000}, 200},
      {{0, 900}, {32000, 32000}, 200},
  };
  for (const Case& c : cases) {
    pane->SetMinTrackSize(c.min);
    pane->SetMaxTrackSize(c.max);
    s.manager.RecalcFrameLayout();
    CRect rc, client;
    pane->GetParentContainer()->GetWindowRect(&rc);
    s.view->GetWindowRect(&client);
    EXPECT_EQ(rc.Width(), c.width) << c.min.cx << " " << c.max.cx;
    EXPECT_EQ(client.left, c.width + 4) << c.min.cx << " " << c.max.cx;
  }
}

// A pane docked below another gets the height it asks while the other
// keeps at least as much; beside a pane squeezed to a sliver (panes below
// the client that want more than the frame has) the two share by what they
// asked, and keep that share once the squeeze is gone.
TEST_F(GuiProcess, APaneDockedBelowAnotherGetsItsHeightUnlessTheOtherIsSqueezed) {
  if (!StartGuiProcess()) return;
  struct Case {
    const char* what;
    int squeezing;  // the height of a pane along the bottom, 0 for none
    int below;      // the height pane 2 asks
    int aboveHeight, belowHeight;
  } const cases[] = {
      {"room for both", 0, 140, 456, 140},
      {"the pane above squeezed", 3000, 150, 298, 298},
      {"the pane above squeezed, asking more than it", 3000, 450, 149, 447},
  };
  for (const Case& c : cases) {
    DockingSetup s;
    s.manager.CreatePane(1, CRect(0, 0, 180, 150), xtpPaneDockRight);
    if (c.squeezing) s.manager.CreatePane(3, CRect(0, 0, 300, c.squeezing), xtpPaneDockBottom);
    s.manager.CreatePane(2, CRect(0, 0, 180, c.below), xtpPaneDockBottom, s.Pane(1));
    if (c.squeezing) s.manager.ClosePane(3);
    CRect above, below;
    s.Pane(1)->GetParentContainer()->GetWindowRect(&above);
    s.Pane(2)->GetParentContainer()->GetWindowRect(&below);
    EXPECT_EQ(above.top, 0) << c.what;
    EXPECT_EQ(above.Height(), c.aboveHeight) << c.what;
    EXPECT_EQ(below.Height(), c.belowHeight) << c.what;
    EXPECT_EQ(below.bottom, 600) << c.what;
  }
}

// Beside the client the client's side gives the room: a pane docked right
// of another keeps the other's width whole.
TEST_F(GuiProcess, APaneDockedBesideAnotherNextToTheClientLeavesTheOthersWidth) {
  if (!StartGuiProcess()) return;
  DockingSetup s;
  s.manager.CreatePane(1, CRect(0, 0, 180, 150), xtpPaneDockRight);
  s.manager.CreatePane(2, CRect(0, 0, 160, 150), xtpPaneDockRight, s.Pane(1));
  EXPECT_EQ(Snapshot(s.manager, s.view, {1, 2}), "1=(456,22,636,600) 2=(640,22,800,600) client=(0,0,452,600)");
}

TEST_F(GuiProcess, ASlidOutPaneSlidesInOnceTheFocusHasLeftIt) {
  if (!StartGuiProcess()) return;
  DockingSetup s;
  dockingtest::CreateFivePanes(s);
  s.manager.HidePane(2);
  s.manager.ShowPane(2);
  ASSERT_EQ(s.manager.GetSlidOutPane(), s.Pane(2));
  ASSERT_EQ(::GetFocus(), s.Pane(2)->GetChild()->m_hWnd) << "showing it gave its window the focus";
  s.frame.owner.Take();
  ::SetCursorPos(400, 300);  // over the client, away from the slid-out pane
  s.view->SetFocus();
  EXPECT_TRUE(testsupport::Eventually([&] {
    plat::ui::detail::PumpQueuedMessages(100);
    return s.manager.GetSlidOutPane() == nullptr;
  }));
  EXPECT_EQ(DescribeHeard(s.frame.owner.Take()),
            DescribeHeard({{4, xtpPaneActionCollapsing, 2}, {4, xtpPaneActionCollapsed, 2}}));
  EXPECT_FALSE(s.Pane(2)->GetParentContainer()->IsWindowVisible());
}

TEST_F(GuiProcess, DraggingTheGapsBetweenDockedPanesResizesThem) {
  if (!StartGuiProcess()) return;
  DockingSetup s;
  dockingtest::CreateFivePanes(s);
  s.frame.owner.Take();
  auto drag = [&](CPoint from, CPoint to) {
    s.frame.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    s.frame.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((from.x + to.x) / 2, (from.y + to.y) / 2));
    s.frame.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    std::string shows;
  } const steps[] = {
      {"the gap right of pane 1, 50 to the right", [&] { drag(CPoint(202, 300), CPoint(252, 300)); },
       "1=(0,126,250,476) 2=(620,126,800,332) 3=(0,22,800,100) 4=(0,502,800,600) 5=(620,358,800,476) "
       "client=(254,104,616,476)"},
      {"the gap between panes 2 and 5, 50 down", [&] { drag(CPoint(700, 334), CPoint(700, 384)); },
       "1=(0,126,250,476) 2=(620,126,800,382) 3=(0,22,800,100) 4=(0,502,800,600) 5=(620,408,800,476) "
       "client=(254,104,616,476)"},
      {"the gap above pane 4, 40 up", [&] { drag(CPoint(400, 478), CPoint(400, 438)); },
       "1=(0,126,250,436) 2=(620,126,800,351) 3=(0,22,800,100) 4=(0,462,800,600) 5=(620,377,800,436) "
       "client=(254,104,616,436)"},
      {"pane 1 kept at its minimum", [&] {
         s.Pane(1)->SetMinTrackSize(CSize(230, 0));
         drag(CPoint(252, 300), CPoint(100, 300));
       },
       "1=(0,126,230,436) 2=(620,126,800,351) 3=(0,22,800,100) 4=(0,462,800,600) 5=(620,377,800,436) "
       "client=(234,104,616,436)"},
      {"a press on the client drags nothing", [&] { drag(CPoint(400, 300), CPoint(450, 350)); },
       "1=(0,126,230,436) 2=(620,126,800,351) 3=(0,22,800,100) 4=(0,462,800,600) 5=(620,377,800,436) "
       "client=(234,104,616,436)"},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(Snapshot(s.manager, s.view, dockingtest::kFivePaneIds), step.shows) << step.what;
  }
  EXPECT_EQ(::GetCapture(), nullptr);
  EXPECT_TRUE(s.frame.owner.Take().empty()) << "resizing tells the owner nothing";
}

TEST_F(GuiProcess, HidingTheClientGivesItsRoomToThePanesAndShowingItGivesItBack) {
  if (!StartGuiProcess()) return;
  DockingSetup s;
  dockingtest::CreateFivePanes(s);
  const std::string shown = Snapshot(s.manager, s.view, dockingtest::kFivePaneIds);
  s.manager.HideClient(TRUE);
  CRect client;
  s.view->GetWindowRect(&client);
  EXPECT_TRUE(client.IsRectEmpty()) << DescribeRect(client);
  auto rectOf = [&](int id) {
    CRect rc;
    s.Pane(id)->GetParentContainer()->GetWindowRect(&rc);
    return rc;
  };
  // The panes beside the client share its row; top and bottom keep the edges.
  EXPECT_EQ(rectOf(1).left, 0);
  EXPECT_EQ(rectOf(2).right, 800);
  EXPECT_EQ(rectOf(1).right + 4, rectOf(2).left) << "no room left between them";
  EXPECT_EQ(rectOf(3).top, 0);
  EXPECT_EQ(rectOf(4).bottom, 600);
  s.manager.HideClient(FALSE);
  EXPECT_EQ(Snapshot(s.manager, s.view, dockingtest::kFivePaneIds), shown);
}
