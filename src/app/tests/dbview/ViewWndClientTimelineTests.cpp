// The Timeline client on the offscreen platform over a real catalogue
// (ViewWndClientTimelineTestSupport.h): the tab as it first shows, every
// year in view below the pane's tool bar and the whole catalogue in the
// file window under the calendar's name; one table over the dates clicked
// and the file window's group display, checked as the file group the
// container received; three clicks within 250 ms give one load 250 ms
// after the last, with the engine's update queue held; a click while
// another tab is current loads nothing until the tab is activated; an
// expansion reloads only while groups are shown; going to a file focuses
// its day and selects it, and a file no day holds selects nothing; the
// client's pane arrangement comes back in a new client; a year's groups
// (with empty days, files at midnight and at its edges, one without a date,
// one removed) are the nodes' own sets, flat, by month and by day.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "engine/catalog/RKFileGroup.h"
#include "engine/history/RKTimeline.h"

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

// The group a node gives as every node's set computed whole by the engine
// and read bit by bit (Described's form): down to the group depth, each
// group above it with the node's own files.
std::string ClientTimelinePlain(CRKTimeline& timeline, const CTimelineWndNode& node, int depth, int groupDepth) {
  const bool whole = node.ChildCount() == 0 || (groupDepth > 0 && depth >= groupDepth);
  CBitVector files;
  if (whole) {
    timeline.GetNodeFiles(node.ID(), files);
  } else if (const CRKTimelineNode* own = timeline.GetNode(node.ID())) {
    files = own->Data().files;
  }
  std::vector<UINT> ids;
  files.Convert(ids);
  const std::string id = std::to_string(node.ID());
  std::string text = tltabtest::Utf8(node.GetQualifiedName(u"\\")) + "|" + tltabtest::Utf8(node.Desc()) + "|" + id +
                     "|" + id + ":" + (ids.empty() ? "" : " ") + ClientTimelineIds(ids);
  if (!ids.empty()) text.pop_back();
  if (whole) return text;
  text += " (";
  for (size_t i = 0; i < node.ChildCount(); ++i) text += ClientTimelinePlain(timeline, *node.ChildAt(i), depth + 1, groupDepth) + "; ";
  return text + ")";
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
  // As the tab first shows: every year in view below the pane's tool bar,
  // and the root the one node chosen, the whole catalogue under the
  // calendar's name.
  ASSERT_TRUE(ClientTimelineRig::Settled(client));
  CViewPaneTimelineCtrl& pane = *client.GetTimelinePane();
  CXTPToolBar* bar = pane.GetCommandBars() ? pane.GetCommandBars()->GetToolBar(AFX_IDW_TOOLBAR) : nullptr;
  ASSERT_TRUE(bar && bar->m_hWnd);
  CRect barRect, windowRect;
  bar->GetWindowRect(&barRect);
  window.GetWindowRect(&windowRect);
  ASSERT_FALSE(barRect.IsRectEmpty());
  EXPECT_GE(windowRect.top, barRect.bottom) << "the tool bar covers none of the timeline";
  CRect area;
  window.GetClientRect(&area);
  std::string years;
  for (size_t i = 0; i < window.Root()->ChildCount(); ++i) {
    const CTimelineWndNode* year = window.Root()->ChildAt(i);
    const CRect rect = year->GetRect(window.ScrollPos().x, window.ScrollPos().y);
    if (rect.top >= area.top && rect.bottom <= area.bottom) years += tltabtest::Utf8(year->Name()) + " ";
  }
  EXPECT_EQ(years, "1850 2005 2006 2007 2008 2009 2010 2011 2021 ") << "every year in view";

  ASSERT_FALSE(container.loads.empty());
  const tltabtest::Load& opening = container.loads.back();
  const std::string calendar =
      tltabtest::Utf8(CRKResManager::Instance()->GetString(u"VXR_DBCLIENT_TIMELINE_LEVEL_CALENDAR"));
  EXPECT_EQ(opening.shape, calendar + "[" + std::to_string(timelinetest::Dates().size()) + "]");
  CBitVector all;
  rig.engine->GetFiles(all);
  std::vector<UINT> ids;
  all.Convert(ids);
  EXPECT_EQ(ClientTimelineIds(opening.files), ClientTimelineIds(ids)) << "the whole catalogue";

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

// A year of files on some of its days (the rest empty), at midnight, at its
// first and last second, a leap day's edges, one file without a date and
// one removed after the opening: flat, by month, by day and down to the
// leaves, one year and two, the groups are the ones each node's set
// computed whole gives, in the same order with the same names.
TEST(ViewWndClientTimeline, AYearsGroupsAreTheNodesOwnSetsInOrder) {
  if (!testsupport::InFreshProcess()) return;
  constexpr UINT kFiles = 700, kUndated = 5, kRemoved = 41;
  const auto dated = [](UINT id) {
    switch (id) {
      case 1: return COleDateTime(2020, 1, 1, 0, 0, 0);
      case 2: return COleDateTime(2020, 12, 31, 23, 59, 59);
      case 3: return COleDateTime(2020, 2, 29, 23, 59, 59);
      case 4: return COleDateTime(2020, 3, 1, 0, 0, 0);
      case 6: return COleDateTime(2019, 12, 31, 23, 59, 59);
      case 7: return COleDateTime(2021, 1, 1, 0, 0, 0);
      default:
        // A hundred on the 1st of June: a day of many files, whose set the
        // client gathers from its list.
        if (id >= 100 && id < 300 && id % 2 == 0) return COleDateTime(2020, 6, 1, 0, 0, 0);
        // Days 1..300 of the year, the last weeks empty; even ids at midnight.
        return COleDateTime(static_cast<DATE>(COleDateTime(2020, 1, 1, id % 2 ? 12 : 0, 0, 0)) + (id * 7) % 300);
    }
  };
  ClientTimelineRig rig(false, kFiles, [&](CRKCatFile5& file) {
    if (file.Oid() == kUndated) return;
    file.Properties().DateTime = static_cast<DATE>(dated(file.Oid()));
    file.Properties().StateFlags |= CRKCatFile5::eStateDateTime;
  });
  ASSERT_TRUE(rig.ready);
  ASSERT_EQ(rig.engine->RemoveFile(kRemoved, true, true), 10001u);
  tltabtest::Client& client = rig.InArea();
  rig.area->SelectTab(CViewWndDatabaseClient::eTabTimeline);
  tltabtest::Container& container = client.Records();
  CTimelineWnd& window = *client.Timeline();
  CRKTimeline& timeline = *rig.engine->Timeline();
  std::vector<UINT> year;  // the dated files of 2020 the catalogue still has
  for (UINT id = 1; id <= kFiles; ++id)
    if (id != kUndated && id != kRemoved && dated(id).GetYear() == 2020) year.push_back(id);
  const std::string multi = ClientTimelineMulti();
  const std::string multiDesc =
      tltabtest::Utf8(CRKResManager::Instance()->GetString(u"VXR_PANEL_FILEWNDCONTAINER_MULTISEL_DESC"));
  struct Case {
    const char* what;
    bool showGroups;
    int levels;
    std::vector<std::string> years;
  } const cases[] = {
      {"flat", false, 1, {"2020"}},
      {"by month", true, 1, {"2020"}},
      {"by day", true, 2, {"2020"}},
      {"down to the leaves", true, 0, {"2020"}},
      {"two years flat", false, 1, {"2019", "2020"}},
      {"two years by day", true, 2, {"2020", "2021"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    container.showGroups = c.showGroups;
    container.levels = c.levels;
    // Another year chosen first, so that the case's clicks change the choice.
    const std::string other = std::count(c.years.begin(), c.years.end(), "2019") ? "2021" : "2019";
    ASSERT_TRUE(ClientTimelineRig::Click(window, {other}));
    ASSERT_TRUE(ClientTimelineRig::Settled(client));
    container.loads.clear();
    for (size_t i = 0; i < c.years.size(); ++i)
      ASSERT_TRUE(ClientTimelineRig::Click(window, {c.years[i]}, i ? MK_CONTROL : 0));
    ASSERT_TRUE(ClientTimelineRig::Settled(client));
    ASSERT_FALSE(container.loads.empty());
    const tltabtest::Load& load = container.loads.back();
    std::vector<const CTimelineWndNode*> nodes;
    for (const std::string& label : c.years) nodes.push_back(ClientTimelineRig::Node(window, {label}));
    ASSERT_NE(nodes.front(), nullptr);
    ASSERT_NE(nodes.back(), nullptr);
    const std::string first = std::to_string(nodes.front()->ID());
    std::string expected;
    if (!c.showGroups) {
      CBitVector all;
      for (const CTimelineWndNode* node : nodes) {
        CBitVector files;
        timeline.GetNodeFiles(node->ID(), files);
        all |= files;
      }
      std::vector<UINT> ids;
      all.Convert(ids);
      const bool one = nodes.size() == 1;
      expected = (one ? tltabtest::Utf8(nodes.front()->GetQualifiedName(u"\\")) : multi) + "|" +
                 (one ? tltabtest::Utf8(nodes.front()->Desc()) : multiDesc) + "|" +
                 std::to_string(CRKFileGroup().ID()) + "|" + first + ": " + ClientTimelineIds(ids);
      expected.pop_back();
    } else if (nodes.size() == 1) {
      expected = ClientTimelinePlain(timeline, *nodes.front(), 0, c.levels);
    } else {
      expected = multi + "|" + multiDesc + "|" + std::to_string(CRKFileGroup().ID()) + "|" + first + ": (";
      for (const CTimelineWndNode* node : nodes) expected += ClientTimelinePlain(timeline, *node, 0, c.levels) + "; ";
      expected += ")";
    }
    EXPECT_EQ(load.described, expected);
    // Every shape's files came as one set too, which is exactly the tree's.
    EXPECT_TRUE(load.handed);
    EXPECT_TRUE(load.handedIsTheTrees);
    if (c.years == std::vector<std::string>{"2020"}) {
      std::vector<UINT> shown;
      CBitVector all;
      client.GetContainer()->GetAllFiles(all, false);
      all.Convert(shown);
      shown.erase(std::remove(shown.begin(), shown.end(), kUndated), shown.end());
      EXPECT_EQ(ClientTimelineIds(shown), ClientTimelineIds(year));
    }
  }
}
