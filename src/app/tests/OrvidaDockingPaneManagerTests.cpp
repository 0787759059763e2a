// The program's docking-pane manager on the offscreen platform, over four
// panes on a host window: the walk to the next pane in both directions with
// its wrap, past closed and disabled panes and for a pane outside the list;
// the last active pane with its 0 and -1 rules; closing all panes and
// opening the same ones again, enabled, a pane that is gone skipped; the
// program's containers and floating frames with the panel caption buttons
// served by the pane's window; the caption band of a floating frame and its
// panel commands by its maximized state; the auto-hide animation's speed
// by the preference; and a site's command bars with the skin's theme, the
// menu-size rule and the tool-bar icon size.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/mainframe/RKCommandBarsSiteBase.h"
#include "src/app/settings/AppSettings.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "ui/Monitors.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPToolBar.h"

namespace {

// A panel that shows the caption buttons it is told to and records clicks.
class DockingTestPanel : public CWnd, public CRKPanelCaptionButtons {
 public:
  BOOL shows = TRUE;
  std::vector<UINT> clicks;
  BOOL IsPanelCaptionButtonVisible(UINT) override { return shows; }
  void OnPanelCaptionButtonClick(UINT nButton) override { clicks.push_back(nButton); }
};

// A host window with the manager on it and panes 1 to 4 tabbed together.
class DockingTestHost {
 public:
  DockingTestHost() {
    plat::ui::SetMonitorsForTesting("1920x1080+0+0");
    started = testsupport::StartOffscreenGui("app_mainframe_tests") &&
              host.CreateEx(0, nullptr, u"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 600), nullptr, 0) &&
              manager.InstallDockingPanes(&host, TRUE);
    if (!started) return;
    CXTPDockingPane* first = manager.CreatePane(1, CRect(0, 0, 200, 200), xtpPaneDockLeft);
    for (int id = 2; id <= 4; ++id) manager.AttachPane(manager.CreatePane(id, CRect(0, 0, 200, 200), xtpPaneDockLeft), first);
  }
  CXTPDockingPane* Pane(int id) { return manager.FindPane(id); }
  int Active() { return manager.GetActivePane() ? manager.GetActivePane()->GetID() : 0; }

  bool started = false;
  CWnd host;
  CRKDPManager manager;
};

}  // namespace

TEST(RKDPManager, TheNextPaneWrapsBothWaysAndSkipsClosedAndDisabledPanes) {
  if (!testsupport::InFreshProcess()) return;
  DockingTestHost t;
  ASSERT_TRUE(t.started);
  t.manager.ClosePane(3);
  struct Case {
    const char* what;
    int from;  // 0: no pane
    bool forward;
    int shown;
  };
  const Case cases[] = {
      {"forward past a closed pane", 2, true, 4},
      {"forward from the last pane wraps to the head", 4, true, 1},
      {"backward from the first pane wraps to the tail", 1, false, 4},
      {"backward past a closed pane", 4, false, 2},
      {"no pane: the first from the start", 0, true, 1},
      {"no pane backward: the first from the tail", 0, false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.manager.ShowPane(c.from ? c.from : 2, FALSE);
    t.manager.ShowNextPane(c.from ? t.Pane(c.from) : nullptr, c.forward);
    EXPECT_EQ(t.Active(), c.shown);
  }
  // A disabled pane is passed over like a closed one.
  t.Pane(4)->SetEnabled(0);
  t.manager.ShowPane(2, FALSE);
  t.manager.ShowNextPane(t.Pane(2), true);
  EXPECT_EQ(t.Active(), 1);
  // A pane of another manager: nothing is shown.
  CRKDPManager other;
  CXTPDockingPane stranger(&other, 9);
  t.manager.ShowPane(2, FALSE);
  t.manager.ShowNextPane(&stranger, true);
  EXPECT_EQ(t.Active(), 2);
  EXPECT_TRUE(t.Pane(3)->IsClosed());
}

TEST(RKDPManager, TheLastActivePaneIsTrackedUnlessSwitchedOff) {
  if (!testsupport::InFreshProcess()) return;
  DockingTestHost t;
  ASSERT_TRUE(t.started);
  EXPECT_EQ(t.manager.m_nLastActivePane, -1);
  t.manager.ShowPane(3, FALSE);
  EXPECT_EQ(t.manager.m_nLastActivePane, 3);
  t.manager.ShowPane(2, FALSE);
  EXPECT_EQ(t.manager.m_nLastActivePane, 2);
  t.manager.m_nLastActivePane = 0;
  t.manager.ShowPane(4, FALSE);
  t.manager.ShowPane(1, FALSE);
  EXPECT_EQ(t.manager.m_nLastActivePane, 0);
}

TEST(RKDPManager, ClosingAllPanesAndReopeningThemShowsTheSamePanesEnabled) {
  if (!testsupport::InFreshProcess()) return;
  DockingTestHost t;
  ASSERT_TRUE(t.started);
  t.manager.ClosePane(2);
  std::vector<int> ids{99};
  t.manager.CloseAllPanes(ids);
  EXPECT_EQ(ids, (std::vector<int>{1, 3, 4}));
  for (int id = 1; id <= 4; ++id) EXPECT_TRUE(t.Pane(id)->IsClosed()) << id;
  for (int id : ids) EXPECT_EQ(t.Pane(id)->GetEnabled(), 0) << id;
  // A pane that is gone by now is skipped.
  t.manager.DestroyPane(4);
  t.manager.ReopenPanes(ids);
  for (int id : {1, 3}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(t.Pane(id)->IsClosed());
    EXPECT_EQ(t.Pane(id)->GetEnabled(), 3);
  }
  EXPECT_TRUE(t.Pane(2)->IsClosed());
  EXPECT_EQ(t.manager.FindPane(4), nullptr);
  EXPECT_NE(t.manager.GetFirstSelectedPane(), nullptr);
}

TEST(RKDPManager, ThePanelCaptionButtonsAreServedByThePanesWindow) {
  if (!testsupport::InFreshProcess()) return;
  DockingTestHost t;
  ASSERT_TRUE(t.started);
  DockingTestPanel panel;
  ASSERT_TRUE(panel.CreateEx(0, nullptr, u"panel", WS_CHILD, CRect(0, 0, 10, 10), &t.host, 0));
  t.Pane(1)->Attach(&panel);
  t.manager.ShowPane(1, FALSE);
  auto* container = dynamic_cast<CDPTabbedContainer*>(t.Pane(1)->GetParentContainer());
  ASSERT_NE(container, nullptr);
  for (UINT id : {45103u, 45104u, 45105u}) {
    SCOPED_TRACE(id);
    CXTPDockingPaneCaptionButton* button = container->FindCaptionButton(id);
    ASSERT_NE(button, nullptr);
    panel.shows = TRUE;
    EXPECT_TRUE(container->IsCaptionButtonVisible(button));
    panel.shows = FALSE;
    EXPECT_FALSE(container->IsCaptionButtonVisible(button));
    container->OnCaptionButtonClick(button);
  }
  EXPECT_EQ(panel.clicks, (std::vector<UINT>{45103, 45104, 45105}));
  // A pane without a panel window shows none of them.
  t.manager.ShowPane(2, FALSE);
  EXPECT_FALSE(container->IsCaptionButtonVisible(container->FindCaptionButton(45104)));

  // Floating: the program's frame, asking the active pane's window.
  ASSERT_TRUE(t.manager.FloatPane(t.Pane(1), CRect(300, 300, 600, 500)));
  t.manager.ShowPane(1, FALSE);
  auto* frame = dynamic_cast<CDPaneMiniWnd*>(t.Pane(1)->GetParentContainer()->GetMiniWnd());
  ASSERT_NE(frame, nullptr);
  panel.shows = TRUE;
  EXPECT_TRUE(frame->IsCaptionButtonVisible(frame->FindCaptionButton(45105)));
  frame->OnCaptionButtonClick(frame->FindCaptionButton(45105));
  EXPECT_EQ(panel.clicks.back(), 45105u);
  CRect window;
  frame->GetWindowRect(&window);
  const int band = ::GetSystemMetrics(SM_CYCAPTION);
  EXPECT_TRUE(frame->IsInCaptionBand(CPoint(window.left + 5, window.top)));
  EXPECT_TRUE(frame->IsInCaptionBand(CPoint(window.left + 5, window.top + band - 1)));
  EXPECT_FALSE(frame->IsInCaptionBand(CPoint(window.left + 5, window.top + band)));
  EXPECT_FALSE(frame->IsInCaptionBand(CPoint(window.left + 5, window.bottom - 2)));
  t.Pane(1)->Detach();
  panel.DestroyWindow();
}

TEST(RKCommandBarsSiteBase, ASiteMakesItsBarsWithTheMenuSizeRuleAndToolBarsTakeTheirOwnSize) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(testsupport::StartOffscreenGui("app_mainframe_tests"));
  COrvidaApp app;
  ASSERT_TRUE(app.CreateAppSettingsForTesting());
  CAppSettings& settings = *app.GetAppSettings();
  struct Case {
    int menu, toolBar;
    CSize large, popup, bar;
    BOOL largeIcons;
  };
  const Case cases[] = {
      {24, 16, CSize(24, 24), CSize(16, 16), CSize(16, 16), TRUE},
      {16, 24, CSize(16, 16), CSize(16, 16), CSize(24, 24), FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu);
    for (const auto& [id, side] : {std::pair{CAppSettings::ePrefMenuSize, c.menu}, std::pair{CAppSettings::ePrefToolBarSize, c.toolBar}}) {
      VXPropertySchema::SStringChoiceItem item;
      item.Data = static_cast<DWORD>(side);
      settings.VXPGetProperty(id)->SetStringChoice(item);
    }
    ASSERT_EQ(settings.GetMenuIconSize().cx, c.menu);
    CRKCommandBarsSiteBase site;
    ASSERT_TRUE(site.CreateEx(0, nullptr, u"site", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, 0));
    ASSERT_NE(site.GetCommandBars(), nullptr);
    const CXTPCommandBarsOptions& options = *site.GetCommandBars()->GetCommandBarsOptions();
    EXPECT_EQ(options.szLargeIcons, c.large);
    EXPECT_EQ(options.szPopupIcons, c.popup);
    EXPECT_EQ(options.bLargeIcons, c.largeIcons);
    CXTPToolBar* bar = site.GetCommandBars()->Add(u"Panel bar", xtpBarTop);
    site.InitToolBar(bar);
    EXPECT_EQ(bar->GetIconSize(), c.bar);
    EXPECT_FALSE(bar->IsCustomizable());
    site.DestroyWindow();
  }
}

TEST(OrvidaDockingPaneManager, TheAutoHideAnimationIsFastOnlyWhenThePreferenceSaysSo) {
  if (!testsupport::InFreshProcess()) return;
  COrvidaApp app;
  ASSERT_TRUE(app.CreateAppSettingsForTesting());
  struct Case {
    bool fast;
    int duration, interval;
  };
  for (const Case& c : {Case{true, 10, 4}, Case{false, 128, 16}}) {
    SCOPED_TRACE(c.fast);
    app.GetAppSettings()->VXPGetProperty(CAppSettings::ePrefAutoHideFast)->SetBool(c.fast);
    COrvidaDockingPaneManager manager;
    EXPECT_EQ(manager.GetAnimationDuration(), c.duration);
    EXPECT_EQ(manager.GetAnimationInterval(), c.interval);
  }
}

TEST(RKCommandBarsSiteBase, TheSkinChoosesTheBarsTheme) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(testsupport::StartOffscreenGui("app_mainframe_tests"));
  COrvidaApp app;
  ASSERT_TRUE(app.CreateAppSettingsForTesting());
  struct Case {
    int skin, theme;
  };
  // 3 is a skin without a theme call: the bars keep the kit's default.
  for (const Case& c : {Case{0, 6}, Case{10, 6}, Case{20, 15}, Case{3, 0}}) {
    SCOPED_TRACE(c.skin);
    VXPropertySchema::SStringChoiceItem item;
    item.Data = static_cast<DWORD>(c.skin);
    app.GetAppSettings()->VXPGetProperty(CAppSettings::ePrefSkin)->SetStringChoice(item);
    ASSERT_EQ(app.GetAppSettings()->GetSkin(), c.skin);
    CXTPCommandBars bars;
    CRKCommandBarsSiteBase::SetupCommandBars(&bars);
    EXPECT_EQ(bars.GetTheme(), c.theme);
  }
}

TEST(RKDPManager, AFloatingFramesPanelCommandsFollowItsMaximizedState) {
  if (!testsupport::InFreshProcess()) return;
  DockingTestHost t;
  ASSERT_TRUE(t.started);
  ASSERT_TRUE(t.manager.FloatPane(t.Pane(1), CRect(300, 300, 600, 500)));
  auto* frame = dynamic_cast<CDPaneMiniWnd*>(t.Pane(1)->GetParentContainer()->GetMiniWnd());
  ASSERT_NE(frame, nullptr);
  const auto enabled = [&](UINT id) {
    struct State : CCmdUI {
      int enabled = -1;
      void Enable(BOOL bOn) override {
        m_bEnableChanged = TRUE;
        enabled = bOn ? 1 : 0;
      }
    } state;
    state.m_nID = id;
    state.DoUpdate(frame, FALSE);
    return state.enabled;
  };
  EXPECT_EQ(enabled(CRKPanelCaptionButtons::kButtonMaximize), 1);
  EXPECT_EQ(enabled(CRKPanelCaptionButtons::kButtonRestore), 0);
  EXPECT_EQ(enabled(CDPaneMiniWnd::kCmdDock), 1);
  EXPECT_EQ(enabled(CDPaneMiniWnd::kCmdClose), 1);
  frame->SendMessage(WM_COMMAND, CRKPanelCaptionButtons::kButtonMaximize);
  EXPECT_TRUE(::IsZoomed(frame->m_hWnd));
  EXPECT_EQ(enabled(CRKPanelCaptionButtons::kButtonMaximize), 0);
  EXPECT_EQ(enabled(CRKPanelCaptionButtons::kButtonRestore), 1);
  frame->SendMessage(WM_COMMAND, CRKPanelCaptionButtons::kButtonRestore);
  EXPECT_FALSE(::IsZoomed(frame->m_hWnd));
}
