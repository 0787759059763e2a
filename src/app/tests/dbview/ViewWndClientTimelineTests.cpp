// The Timeline client on the offscreen platform over a real catalogue
// (ViewWndClientTimelineTestSupport.h): one table over the dates clicked
// and the file window's group display, checked as the file group the
// container received; three clicks within 250 ms give one load 250 ms
// after the last, with the engine's update queue held; a click while
// another tab is current loads nothing until the tab is activated; an
// expansion reloads only while groups are shown; going to a file focuses
// its day and selects it, and a file no day holds selects nothing; the
// client's pane arrangement comes back in a new client.
#include <gtest/gtest.h>

#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/dbview/ViewWndClientTimelineTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "ui/XTPDockingPane.h"

namespace {

using ClientTimelineRig = tltabtest::Rig;

std::string ClientTimelineMulti() {
  return tltabtest::Utf8(CRKResManager::Instance()->GetString(u"VXR_PANEL_FILEWNDCONTAINER_MULTISEL_NAME"));
}

std::string ClientTimelineIds(const std::vector<UINT>& ids) {
  std::string text;
  for (UINT id : ids) text += std::to_string(id) + " ";
  return text;
}

}  // namespace

TEST(ViewWndClientTimeline, TheChosenDatesBecomeOneFileGroupAsTheGroupDisplaySays) {
  if (!testsupport::InFreshProcess()) return;
  ClientTimelineRig rig;
  ASSERT_TRUE(rig.ready);
  tltabtest::Client& client = rig.InArea();
  rig.area->SelectTab(CViewWndDatabaseClient::eTabTimeline);
  tltabtest::Container& container = client.Records();
  CTimelineWnd& window = *client.Timeline();
  const std::string multi = ClientTimelineMulti();
  ASSERT_FALSE(multi.empty());
  using Path = std::vector<std::string>;
  struct Click {
    Path path;
    UINT flags;
  };
  struct Case {
    const char* what;
    std::vector<Click> clicks;  // none: a click on empty space
    bool showGroups;
    Path first;  // the node whose id is the origin; empty: 0
    std::string shape;
    std::vector<Path> union_;  // the files of the top group, flat
  } const cases[] = {
      {"one month, flat: named by its qualified name", {{{"2005", "May"}, 0}}, false, {"2005", "May"},
       "2005\\May[2]", {{"2005", "May"}}},
      {"two months, flat: the multi-selection name and the union",
       {{{"2005", "May"}, 0}, {{"2005", "June"}, MK_CONTROL}}, false, {"2005", "May"}, multi + "[3]",
       {{"2005", "May"}, {"2005", "June"}}},
      {"nothing chosen: the empty group", {}, false, {}, multi + "[0]", {}},
      {"one year, groups one level deep: its months below the year's own group", {{{"2005"}, 0}}, true, {"2005"},
       "2005[0](2005\\May[2],2005\\June[1],2005\\December[1])", {}},
      {"two years, groups one level deep: one group each with its months",
       {{{"2005"}, 0}, {{"2006"}, MK_CONTROL}}, true, {"2005"},
       multi + "[0](2005[0](2005\\May[2],2005\\June[1],2005\\December[1]),2006[0](2006\\July[2]))", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    container.showGroups = c.showGroups;
    container.levels = 1;
    ASSERT_TRUE(ClientTimelineRig::Settled(client));
    container.loads.clear();
    if (c.clicks.empty()) {
      CRect area;
      window.GetClientRect(&area);
      window.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(area.right - 3, area.bottom - 3));
    }
    for (const Click& click : c.clicks) ASSERT_TRUE(ClientTimelineRig::Click(window, click.path, click.flags));
    ASSERT_TRUE(ClientTimelineRig::Settled(client));
    ASSERT_EQ(container.loads.size(), 1u);
    const tltabtest::Load& load = container.loads.front();
    EXPECT_EQ(load.kind, 7);
    EXPECT_EQ(load.flat, !c.showGroups);
    const CTimelineWndNode* first = c.first.empty() ? nullptr : ClientTimelineRig::Node(window, c.first);
    EXPECT_EQ(load.firstId, first ? static_cast<UINT>(first->ID()) : 0u);
    EXPECT_EQ(load.shape, c.shape);
    if (c.showGroups) continue;
    CBitVector expected;
    for (const Path& path : c.union_)
      for (UINT id : rig.FilesUnder(window, path)) expected.Set(id);
    std::vector<UINT> ids;
    expected.Convert(ids);
    EXPECT_EQ(ClientTimelineIds(load.files), ClientTimelineIds(ids));
  }
}

TEST(ViewWndClientTimeline, ThreeClicksWithin250MillisecondsGiveOneLoadWithTheQueueHeld) {
  if (!testsupport::InFreshProcess()) return;
  ClientTimelineRig rig;
  ASSERT_TRUE(rig.ready);
  tltabtest::Client& client = rig.InArea();
  rig.area->SelectTab(CViewWndDatabaseClient::eTabTimeline);
  tltabtest::Container& container = client.Records();
  CTimelineWnd& window = *client.Timeline();
  ASSERT_TRUE(ClientTimelineRig::Settled(client));
  CRKEngineUpdateQueue& queue = rig.engine->UpdateQueue();
  ASSERT_EQ(queue.Start(), 10001u);
  queue.Enable(true);
  container.loads.clear();
  ASSERT_TRUE(ClientTimelineRig::Click(window, {"2005", "May"}));
  ASSERT_TRUE(ClientTimelineRig::Click(window, {"2005", "June"}));
  ASSERT_TRUE(ClientTimelineRig::Click(window, {"2005", "December"}));
  const ULONGLONG last = ::GetTickCount64();
  ASSERT_TRUE(ClientTimelineRig::Settled(client));
  ASSERT_EQ(container.loads.size(), 1u);
  EXPECT_GE(container.loads.front().tick, last + 250);
  EXPECT_EQ(container.loads.front().shape, "2005\\December[1]");
  EXPECT_FALSE(container.loads.front().queueEnabled) << "held while the group is built and loaded";
  EXPECT_TRUE(queue.Enabled());
  queue.Enable(false);
}

TEST(ViewWndClientTimeline, AClickWhileAnotherTabIsCurrentWaitsForTheTabAndAnExpansionNeedsGroups) {
  if (!testsupport::InFreshProcess()) return;
  ClientTimelineRig rig;
  ASSERT_TRUE(rig.ready);
  tltabtest::Client& client = rig.InArea();
  // Shown once, so that the window has its nodes and its size, then hidden.
  rig.area->SelectTab(CViewWndDatabaseClient::eTabTimeline);
  rig.area->SelectTab(CViewWndDatabaseClient::eTabFolders);
  ASSERT_FALSE(client.IsActiveClient());
  tltabtest::Container& container = client.Records();
  CTimelineWnd& window = *client.Timeline();
  ASSERT_TRUE(ClientTimelineRig::Settled(client));
  container.loads.clear();
  ASSERT_TRUE(ClientTimelineRig::Click(window, {"2006", "July"}));
  EXPECT_TRUE(client.NeedsReload());
  EXPECT_FALSE(tltabtest::TimerArmed(client.m_hWnd, CViewWndClientBase::kTimerReload));
  EXPECT_TRUE(container.loads.empty());
  rig.area->SelectTab(CViewWndDatabaseClient::eTabTimeline);
  EXPECT_FALSE(client.NeedsReload());
  ASSERT_TRUE(ClientTimelineRig::Settled(client));
  ASSERT_EQ(container.loads.size(), 1u);
  EXPECT_EQ(container.loads.front().shape, "2006\\July[2]");

  const UINT message = CViewPaneTimelineCtrl::NotifyMessage();
  ::SendMessageW(client.m_hWnd, message, CTimelineWnd::eNotifyExpansion, 0);
  EXPECT_FALSE(tltabtest::TimerArmed(client.m_hWnd, CViewWndClientBase::kTimerReload)) << "flat: nothing";
  container.showGroups = true;
  ::SendMessageW(client.m_hWnd, message, CTimelineWnd::eNotifyExpansion, 0);
  EXPECT_TRUE(tltabtest::TimerArmed(client.m_hWnd, CViewWndClientBase::kTimerReload)) << "groups shown";
  ASSERT_TRUE(ClientTimelineRig::Settled(client));
}

TEST(ViewWndClientTimeline, GoingToAFileFocusesItsDayAndSelectsItAndAFileNoDayHoldsSelectsNothing) {
  if (!testsupport::InFreshProcess()) return;
  ClientTimelineRig rig;
  ASSERT_TRUE(rig.ready);
  tltabtest::Client& client = rig.Own();
  tltabtest::Container& container = client.Records();
  CTimelineWnd& window = *client.Timeline();
  ASSERT_TRUE(ClientTimelineRig::Settled(client));
  container.loads.clear();
  EXPECT_FALSE(client.GotoFile(999));
  EXPECT_TRUE(container.selections.empty());
  EXPECT_TRUE(container.loads.empty());

  ASSERT_TRUE(client.GotoFile(3));  // 20 May 2005
  const CTimelineWndNode* focused = window.GetFocusedNode();
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(tltabtest::Utf8(focused->GetQualifiedName(u"\\")), "2005\\May\\20 Friday");
  ASSERT_EQ(container.selections.size(), 1u);
  EXPECT_EQ(container.selections.front(), std::vector<UINT>{3});
  ASSERT_FALSE(container.loads.empty());
  EXPECT_NE(ClientTimelineIds(container.loads.back().files).find("3 "), std::string::npos)
      << "the file window holds the file it selects";
  EXPECT_FALSE(tltabtest::TimerArmed(client.m_hWnd, CViewWndClientBase::kTimerReload));
}

TEST(ViewWndClientTimeline, ThePaneArrangementLeftComesBackInANewClient) {
  if (!testsupport::InFreshProcess()) return;
  ClientTimelineRig rig;
  ASSERT_TRUE(rig.ready);
  auto arrangement = [](tltabtest::Client& client) {
    std::unique_ptr<CXTPDockingPaneLayout> layout(client.GetPaneManager()->CreateLayout());
    client.GetPaneManager()->GetLayout(layout.get());
    return layout->SaveToBlob();
  };
  std::vector<BYTE> defaults, moved;
  {
    tltabtest::Client& client = rig.Own();
    defaults = arrangement(client);
    CXTPDockingPane* pane = client.GetPaneManager()->FindPane(CViewPaneTimelineCtrl::kPaneId);
    ASSERT_NE(pane, nullptr);
    client.GetPaneManager()->DockPane(pane, xtpPaneDockRight);
    moved = arrangement(client);
    ASSERT_NE(moved, defaults);
    client.OnStoreWorkspaceData();
    rig.own.reset();
  }
  tltabtest::Client& again = rig.Own();
  EXPECT_EQ(arrangement(again), moved);
}
