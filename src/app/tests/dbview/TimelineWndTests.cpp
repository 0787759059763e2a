// The timeline window's tree over a real catalogue: which levels hang below
// a year for each switch of the optional levels (and that a switch takes
// effect at the next load), every node's count against the engine's own
// count, the labels with and without short names, and finding the day of a
// file.
#include <gtest/gtest.h>

#include "src/app/tests/dbview/TimelineWndTestSupport.h"
#include "testsupport/FreshProcess.h"

namespace {


// Only direct children are listed, joined by commas without a space, as in "May,June,December". A
// null node gives the same empty text as a node without children, so callers that need the node
// assert it first.
std::string TimelineTestsChildren(const CTimelineWndNode* node) {
  std::string text;
  for (size_t i = 0; node && i < node->ChildCount(); ++i) text += (i ? "," : "") + timelinetest::Utf8(node->ChildAt(i)->Name());
  return text;
}

// Every level becomes its type number, an L if it is the leaf level, and a space, so year, month
// and day under the calendar read "0 2 5 7L " with the space at the end.
std::string TimelineTestsLevels(const CTimelineWnd& window) {
  std::string text;
  for (const auto& level : window.Levels()) text += std::to_string(level->m_nType) + (level->IsLeaf() ? "L " : " ");
  return text;
}

}  // namespace

TEST(TimelineWnd, TheOptionalLevelsDecideWhatHangsBelowAYearFromTheNextLoadOn) {
  if (!testsupport::InFreshProcess()) return;
  timelinetest::Rig rig;
  ASSERT_TRUE(rig.ready);
  // The rig leaves the window inactive; activating it runs the first load, after which nothing may
  // be pending.
  rig.window.SetActive(true);
  ASSERT_FALSE(rig.window.IsDirty());
  struct Case {
    bool halfYears, quarters, weeks;
    const char* levels;
    const char* below2005;
    const char* belowFirst;  // below the first child of 2005
  } const cases[] = {
      {false, false, false, "0 2 5 7L ", "May,June,December", "05 Thursday,20 Friday"},
      {true, false, false, "0 2 3 5 7L ", "H1,H2", "May,June"},
      {false, true, false, "0 2 4 5 7L ", "Q2,Q4", "May,June"},
      {true, true, false, "0 2 3 4 5 7L ", "H1,H2", "Q2"},
      {false, false, true, "0 2 5 6 7L ", "May,June,December", "W18,W20"},
      {false, false, false, "0 2 5 7L ", "May,June,December", "05 Thursday,20 Friday"},
  };
  // What the tree shows before a case's switches are touched. The loop renews it after each load,
  // so every case is compared with the tree the case before it left. The last case repeats the
  // first to show that the week level goes away again.
  std::string shown = TimelineTestsChildren(rig.Node({"2005"}));
  for (const Case& c : cases) {
    rig.window.VXPGetProperty(CTimelineWnd::ePropShowHalfYears)->SetBool(c.halfYears);
    rig.window.VXPGetProperty(CTimelineWnd::ePropShowQuarters)->SetBool(c.quarters);
    rig.window.VXPGetProperty(CTimelineWnd::ePropShowWeeks)->SetBool(c.weeks);
    EXPECT_EQ(TimelineTestsChildren(rig.Node({"2005"})), shown) << c.levels << ": a switch waits for the next load";
    rig.window.Load(false);
    EXPECT_EQ(TimelineTestsLevels(rig.window), c.levels);
    const CTimelineWndNode* year = rig.Node({"2005"});
    ASSERT_NE(year, nullptr) << c.levels;
    EXPECT_EQ(TimelineTestsChildren(year), c.below2005) << c.levels;
    EXPECT_EQ(TimelineTestsChildren(year->ChildCount() ? year->ChildAt(0) : nullptr), c.belowFirst) << c.levels;
    shown = TimelineTestsChildren(year);
  }
  EXPECT_EQ(TimelineTestsChildren(rig.window.Root()), "1850,2005,2006,2007,2008,2009,2010,2011,2021");
}

TEST(TimelineWnd, EveryNodeCountsTheFilesTheEngineHoldsUnderIt) {
  if (!testsupport::InFreshProcess()) return;
  timelinetest::Rig rig;
  ASSERT_TRUE(rig.ready);
  rig.window.SetActive(true);
  int nodes = 0;
  // The walk starts behind the root, so the root's own count is not compared here.
  for (VXGroupBase* base = VXGroupBase::NextGroup(rig.window.Root()); base; base = VXGroupBase::NextGroup(base)) {
    auto* node = static_cast<CTimelineWndNode*>(base);
    CBitVector files;
    ASSERT_TRUE(rig.Timeline().GetNodeFiles(node->ID(), files)) << timelinetest::Utf8(node->Name());
    EXPECT_EQ(node->GetCount(), static_cast<int>(files.Count())) << timelinetest::Utf8(node->Name());
    ++nodes;
  }
  // Keeps the loop from passing on a nearly empty tree: the fixture gives 9 years, 16 months and
  // 19 days with the empty one, 44 nodes.
  EXPECT_GT(nodes, 40);
  struct Case {
    std::vector<std::string> path;
    int count;
  } const cases[] = {
      {{"1850"}, 1},
      {{"2005"}, 4},
      {{"2005", "May"}, 2},
      {{"2021"}, 3},
      {{"2021", "July", "20 Tuesday"}, 2},
      {{"2009", "January", "02 Friday"}, 0},
  };
  // Fixed numbers beside the comparison above, which would also hold if window and engine were
  // wrong together. 2021 has files 17 and 18 on one day and 19 on another, hence 3.
  for (const Case& c : cases) {
    CTimelineWndNode* node = rig.Node(c.path);
    ASSERT_NE(node, nullptr) << c.path.back();
    EXPECT_EQ(node->GetCount(), c.count) << c.path.back();
  }
}

TEST(TimelineWnd, LabelsFollowTheKeyAndShortNamesKeepFourDigitsBefore1900) {
  if (!testsupport::InFreshProcess()) return;
  timelinetest::Rig rig;
  ASSERT_TRUE(rig.ready);
  struct Case {
    bool shortNames;
    CTimelineWndNode::SKey key;
    const char* label;
  } const cases[] = {
      {false, {2, 1850, 1850}, "1850"},
      {true, {2, 1850, 1850}, "1850"},
      {true, {2, 1899, 1899}, "1899"},
      {true, {2, 1900, 1900}, "00"},
      {true, {2, 2011, 2011}, "11"},
      {false, {2, 2011, 2011}, "2011"},
      {false, {3, 2005, 2}, "H2"},
      {false, {4, 2005, 3}, "Q3"},
      {false, {5, 2005, 9}, "September"},
      {true, {5, 2005, 9}, "Sep"},
      {false, {6, 2005, 18}, "W18"},
      {false, {7, 2005, 125}, "05 Thursday"},
      {true, {7, 2005, 125}, "05 Thu"},
      {false, {7, 2008, 60}, "29 Friday"},
      {false, {0, 0, 0}, ""},
  };
  // The window has not been activated yet, so these labels come from the key alone. A day's value
  // is its number within the year: 125 in 2005 is 31+28+31+30+5, the 5th of May, and 60 in the
  // leap year 2008 is the 29th of February.
  for (const Case& c : cases) {
    rig.window.VXPGetProperty(CTimelineWnd::ePropShortNames)->SetBool(c.shortNames);
    EXPECT_EQ(timelinetest::Utf8(rig.window.LabelOf(c.key)), c.label)
        << c.key.type << "/" << c.key.year << "/" << c.key.value << (c.shortNames ? " short" : "");
  }
  // Set before the first load, so the nodes are built with short names and the paths below must
  // use them: "11", "Apr", "01 Fri".
  rig.window.VXPGetProperty(CTimelineWnd::ePropShortNames)->SetBool(true);
  rig.window.SetActive(true);
  EXPECT_EQ(timelinetest::Utf8(rig.window.GetNodeName(rig.Node({"11"})->ID())), "11");
  EXPECT_EQ(timelinetest::Utf8(rig.window.GetNodeName(rig.Node({"1850"})->ID())), "1850");
  EXPECT_EQ(rig.Node({"11", "Apr", "01 Fri"})->GetCount(), 1);
  EXPECT_EQ(timelinetest::Utf8(rig.window.GetNodeName(-5)), "");
}

TEST(TimelineWnd, FindFileNodeGivesTheDayHoldingTheFileAndNullForAFileNoDayHolds) {
  if (!testsupport::InFreshProcess()) return;
  timelinetest::Rig rig;
  ASSERT_TRUE(rig.ready);
  EXPECT_EQ(rig.window.FindFileNode(18), nullptr) << "no day is listed before the first load";
  rig.window.SetActive(true);
  // File 18 is the second of the two files on that day, so the search has to look past a day's
  // first file.
  EXPECT_EQ(rig.window.FindFileNode(18), rig.Node({"2021", "July", "20 Tuesday"}));
  // A date before 30 December 1899 is a negative OLE date; the file must still be found under its
  // day.
  EXPECT_EQ(rig.window.FindFileNode(1), rig.Node({"1850", "June", "15 Saturday"}));
  EXPECT_EQ(rig.window.FindFileNode(999), nullptr);
  EXPECT_EQ(rig.window.FindFileNode(0), nullptr);
}
