// The timeline window's filter over a real catalogue: one table over the
// four modes, the comment flag and hiding empty periods, an invalid regular
// expression, and the node states kept while a filter is in force.
#include <gtest/gtest.h>

#include "src/app/tests/dbview/TimelineWndTestSupport.h"
#include "testsupport/FreshProcess.h"

namespace {


// The kept years with their months, and the number of kept days.
struct FilterTestsShape {
  std::string years;
  int days = 0;
  bool allVisible = true;
};

FilterTestsShape FilterTestsShapeOf(const CTimelineWnd& window) {
  FilterTestsShape shape;
  const CTimelineWndNode* root = window.Root();
  for (size_t y = 0; y < root->ChildCount(); ++y) {
    const CTimelineWndNode* year = root->ChildAt(y);
    shape.years += (y ? " " : "") + timelinetest::Utf8(year->Name()) + "[";
    for (size_t m = 0; m < year->ChildCount(); ++m) {
      const CTimelineWndNode* month = year->ChildAt(m);
      shape.years += (m ? "," : "") + timelinetest::Utf8(month->Name());
      shape.days += static_cast<int>(month->ChildCount());
      for (size_t d = 0; d < month->ChildCount(); ++d) shape.allVisible = shape.allVisible && month->ChildAt(d)->IsVisible();
    }
    shape.years += "]";
  }
  return shape;
}

constexpr const char* kFilterTestsEverything =
    "1850[June] 2005[May,June,December] 2006[July] 2007[March] 2008[February,September] 2009[January] "
    "2010[August,November] 2011[April,June,October] 2021[July,December]";

}  // namespace

TEST(TimelineWndFilter, EachModeAndFlagKeepsTheMatchingPeriodsWithTheirAncestors) {
  if (!testsupport::InFreshProcess()) return;
  timelinetest::Rig rig;
  ASSERT_TRUE(rig.ready);
  rig.window.SetActive(true);
  const FilterTestsShape all = FilterTestsShapeOf(rig.window);
  ASSERT_EQ(all.years, kFilterTestsEverything);
  ASSERT_EQ(all.days, 19);
  constexpr DWORD hide = CTimelineWnd::eFilterHideEmpty, comment = CTimelineWnd::eFilterComment;
  struct Case {
    const char16_t* text;
    int mode;
    DWORD flags;
    const char* years;
    int days;
  } const cases[] = {
      // A year that matches stays, its months that do not are dropped.
      {u"2011", 1, 0, "2011[]", 0},
      {u"ju", 0, 0, "1850[June] 2005[June] 2006[July] 2011[June] 2021[July]", 0},
      {u"ber", 2, 0, "2005[December] 2008[September] 2010[November] 2011[October] 2021[December]", 0},
      {u"DAY", 2, 0, kFilterTestsEverything, 19},
      {u"day", 2, hide, kFilterTestsEverything, 18},
      {u"", 1, hide, kFilterTestsEverything, 18},
      // Case does not matter to a regular expression.
      {u"^(may|june)$", 3, 0, "1850[June] 2005[May,June] 2011[June]", 0},
      {u"^MAY$", 3, 0, "2005[May]", 0},
      // An invalid expression matches nothing: only the root is left.
      {u"(", 3, 0, "", 0},
      // The comment of May 2005 is "05/2005": it ends with "05" although
      // its first "05" does not end it (the end of the label is tested).
      {u"05", 2, comment, "2005[May]", 0},
      {u"05", 0, comment, "2005[May]", 0},
      {u"/20", 1, comment, "2005[May]", 0},
      {u"20", 2, comment, "", 0},
      {u"20", 0, comment, "", 0},
      {u"05", 2, 0, "2005[]", 0},
  };
  for (const Case& c : cases) {
    CTimelineWnd::SFilter filter;
    filter.text = c.text;
    filter.mode = c.mode;
    filter.flags = c.flags;
    rig.window.SetFilter(&filter);
    const FilterTestsShape shape = FilterTestsShapeOf(rig.window);
    const std::string what = timelinetest::Utf8(CString(c.text)) + " mode " + std::to_string(c.mode) + " flags " + std::to_string(c.flags);
    EXPECT_EQ(shape.years, c.years) << what;
    EXPECT_EQ(shape.days, c.days) << what;
    EXPECT_TRUE(shape.allVisible) << what << ": a filter in force expands every kept node";
  }
  rig.window.SetFilter(nullptr);
  EXPECT_EQ(FilterTestsShapeOf(rig.window).years, kFilterTestsEverything);
}

TEST(TimelineWndFilter, TheStatesBeforeAFilterComeBackWhenItEnds) {
  if (!testsupport::InFreshProcess()) return;
  timelinetest::Rig rig;
  ASSERT_TRUE(rig.ready);
  rig.window.SetActive(true);
  rig.Node({"2005"})->SetExpanded(true, false);
  rig.window.FocusNode(rig.Node({"2008"})->ID());
  rig.window.Relayout();
  CTimelineWnd::SFilter filter;
  filter.text = u"e";
  rig.window.SetFilter(&filter);
  ASSERT_TRUE(rig.Node({"2006"})->IsExpanded()) << "the filter expands what it keeps";
  filter.text = u"u";
  rig.window.SetFilter(&filter);
  rig.window.SetFilter(nullptr);
  EXPECT_TRUE(rig.Node({"2005"})->IsExpanded());
  EXPECT_FALSE(rig.Node({"2006"})->IsExpanded());
  EXPECT_FALSE(rig.Node({"2005", "May"})->IsExpanded());
  EXPECT_EQ(rig.Focused(), "2008");
}
