// The timeline window's face and tips: a few pixels of its picture (a
// selected month in the selection colour, the expanders of a collapsed and
// an expanded year, an icon index past the strip showing the strip's last
// icon, nothing but the background while the tree is not loaded), the
// thumbnail tool tip with "app.ui.thumbtips" off and on (its markup kept
// while the pointer stays on one node), and the context menu that waits
// for a right click to move the focus first.
#include <gtest/gtest.h>

#include <cstdlib>

#include "src/app/settings/AppSettings.h"
#include "src/app/feedback/RKThumbTip.h"
#include "src/app/tests/dbview/TimelineWndTestSupport.h"
#include "src/app/tests/panes/SmallControlsTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "ui/PopupMenusTesting.h"

namespace {

// The background of a node and that of the panel differ on purpose: the panel's colour alone tells
// a window without nodes from one that has painted them.
constexpr COLORREF kPaintTestsBack = RGB(30, 30, 90), kPaintTestsSelected = RGB(200, 20, 20);
constexpr COLORREF kPaintTestsFocused = RGB(20, 160, 20), kPaintTestsPanel = RGB(70, 70, 70);

// Gives each plain colour and its highlighted partner the same value, so the pixel checks hold
// whether or not the pointer is over a node. InitMetrics comes last because the values derived
// from the colours have to be worked out from the new ones.
void PaintTestsColours(CTimelineWnd& w) {
  const struct {
    int id;
    COLORREF colour;
  } colours[] = {
      {CTimelineWnd::ePropBkColor, kPaintTestsBack},      {CTimelineWnd::ePropBkColorHl, kPaintTestsBack},
      {CTimelineWnd::ePropBkColorSel, kPaintTestsSelected}, {CTimelineWnd::ePropBkColorSelHl, kPaintTestsSelected},
      {CTimelineWnd::ePropBkColorFocus, kPaintTestsFocused}, {CTimelineWnd::ePropBkColorFocusHl, kPaintTestsFocused},
  };
  for (const auto& c : colours) w.VXPGetProperty(c.id)->SetColor(static_cast<DWORD>(c.colour));
  w.VXPGetProperty(CTimelineWnd::ePropShowCounts)->SetBool(false);
  w.InitMetrics();
}

// The rectangle's pixels in rows near its bottom, clear of the frame and the text.
CRect PaintTestsFillArea(const CRect& rect) { return CRect(rect.right - 12, rect.bottom - 5, rect.right - 4, rect.bottom - 3); }

// Returns the tool's id, which is the address of the node under the point, or -1 for none. The hit
// test leaves its text in memory that the caller must free; the structure starts zeroed, so
// without a text this frees a null pointer, which does nothing.
INT_PTR PaintTestsTool(CTimelineWnd& w, CPoint point) {
  TOOLINFO info{};
  info.cbSize = sizeof(TOOLINFO);
  const INT_PTR tool = w.OnToolHitTest(point, &info);
  std::free(info.lpszText);
  return tool;
}

// The point is in client coordinates, as mouse messages and the hit test take them. The context
// menu wants screen coordinates, so its test converts the point first.
CPoint PaintTestsCentre(const CTimelineWnd& w, const CTimelineWndNode* node) {
  const CPoint scroll = w.ScrollPos();
  return node->GetRect(scroll.x, scroll.y).CenterPoint();
}

}  // namespace

TEST(TimelineWndPaint, SelectionExpandersAndIconsShowInTheirColours) {
  if (!testsupport::InFreshProcess()) return;
  timelinetest::Rig rig;
  ASSERT_TRUE(rig.ready);
  rig.Program().Setting(CAppSettings::ePrefPanelBackgroundDark)->SetColor(static_cast<DWORD>(kPaintTestsPanel));
  CTimelineWnd& w = rig.window;
  PaintTestsColours(w);
  // Grabbed before SetActive, while the window has not loaded its tree yet.
  const smallcontrolstest::Picture unloaded = smallcontrolstest::Grab(w, rig.Folder(), "timeline-unloaded.png");
  // Leaves out two pixels on each side; inside, the colour must match exactly, without the
  // tolerance used for the nodes.
  const CRect inside(2, 2, unloaded.width - 2, unloaded.height - 2);
  EXPECT_EQ(unloaded.Count(inside, kPaintTestsPanel), inside.Width() * inside.Height())
      << "a window not loaded yet shows only the background";
  w.SetActive(true);
  rig.Node({"2005"})->SetExpanded(true, false);
  w.Relayout();
  CTimelineWndNode* may = rig.Node({"2005", "May"});
  ASSERT_NE(may, nullptr);
  const CPoint at = PaintTestsCentre(w, may);
  w.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(at.x, at.y));
  // The click selects May and focuses it; the key then moves only the focus on to June. One
  // picture can thus show a selected node without the focus next to a focused one.
  w.SendMessage(WM_KEYDOWN, VK_DOWN, 0);
  ASSERT_EQ(rig.Focused(), "June");
  const smallcontrolstest::Picture picture = smallcontrolstest::Grab(w, rig.Folder(), "timeline.png");
  const auto rectOf = [&](const std::vector<std::string>& path) {
    const CPoint scroll = w.ScrollPos();
    return rig.Node(path)->GetRect(scroll.x, scroll.y);
  };
  // Turns a wanted colour into a test for one pixel, in the form that Count takes.
  const auto near = [](COLORREF want) { return [want](COLORREF c) { return smallcontrolstest::Near(c, want, 6); }; };
  struct Case {
    const char* what;
    std::vector<std::string> path;
    COLORREF colour;
  } const cases[] = {
      {"the selected month", {"2005", "May"}, kPaintTestsSelected},
      {"the focused month", {"2005", "June"}, kPaintTestsFocused},
      {"a month neither selected nor focused", {"2005", "December"}, kPaintTestsBack},
      {"a year", {"2006"}, kPaintTestsBack},
  };
  for (const Case& c : cases) {
    const CRect area = PaintTestsFillArea(rectOf(c.path));
    EXPECT_EQ(picture.Count(area, near(c.colour)), area.Width() * area.Height()) << c.what;
  }
  // The expander's triangle: pointing right while collapsed, down while expanded.
  const CTimelineWnd::SMetrics& m = w.Metrics();
  // The upper left corner of the expander's box: the node's corner moved in by the padding. The
  // pixel offsets below count from here.
  const auto expander = [&](const std::vector<std::string>& path) {
    const CRect rect = rectOf(path);
    return CPoint(rect.left + m.padLeft, rect.top + m.padTop);
  };
  const COLORREF fill = w.ExpanderFill();
  const CPoint collapsed = expander({"2006"}), expanded = expander({"2005"});
  // Each state is probed at one pixel inside its triangle and one outside. Pointing right, it
  // covers (1,6) and leaves (7,1) free; pointing down, it covers (6,1) and leaves (1,6) free.
  // Neither a filled box nor an empty one passes both.
  EXPECT_TRUE(smallcontrolstest::Near(picture.At(collapsed.x + 1, collapsed.y + 6), fill, 2)) << "collapsed: lower left";
  EXPECT_FALSE(smallcontrolstest::Near(picture.At(collapsed.x + 7, collapsed.y + 1), fill, 2)) << "collapsed: upper right";
  EXPECT_FALSE(smallcontrolstest::Near(picture.At(expanded.x + 1, expanded.y + 6), fill, 2)) << "expanded: lower left";
  EXPECT_TRUE(smallcontrolstest::Near(picture.At(expanded.x + 6, expanded.y + 1), fill, 2)) << "expanded: upper right";
  // 2007's icon index lies past the strip of three: the third icon shows.
  const CPoint icon = expander({"2007"}) + CPoint(m.gap + m.expanderWidth, 0);
  // A square of 6 by 6 pixels inside the icon, hence the 36 below. Icons count from 0, so the last
  // of three has index 2.
  const CRect centre(icon.x + 5, icon.y + 5, icon.x + 11, icon.y + 11);
  EXPECT_EQ(picture.Count(centre, near(timelinetest::StripColour(timelinetest::kStripIcons - 1))), 36)
      << "the icon at " << icon.x << "," << icon.y;
}

TEST(TimelineWndPaint, TheThumbnailTipFollowsTheSettingAndKeepsItsMarkupOnOneNode) {
  if (!testsupport::InFreshProcess()) return;
  timelinetest::Rig rig;
  ASSERT_TRUE(rig.ready);
  CTimelineWnd& w = rig.window;
  w.SetActive(true);
  CTimelineWndNode* year = rig.Node({"2021"});
  // Only the setting changes between the two hit tests, so the window has to read it anew for each
  // of them.
  rig.Program().Setting(CAppSettings::ePrefThumbTips)->SetBool(false);
  EXPECT_EQ(PaintTestsTool(w, PaintTestsCentre(w, year)), -1) << "no tip with the setting off";
  rig.Program().Setting(CAppSettings::ePrefThumbTips)->SetBool(true);
  EXPECT_EQ(PaintTestsTool(w, PaintTestsCentre(w, year)), reinterpret_cast<INT_PTR>(year));
  EXPECT_EQ(w.ThumbTip()->GetFileIds(), (std::vector<UINT>{17, 18, 19}));
  // The same node again takes the markup it has: the ids are not asked for again.
  w.ThumbTip()->SetFileIds({5});
  EXPECT_EQ(PaintTestsTool(w, PaintTestsCentre(w, year)), reinterpret_cast<INT_PTR>(year));
  EXPECT_EQ(w.ThumbTip()->GetFileIds(), (std::vector<UINT>{5}));
  w.Load(true);
  // The node is looked up again because a pointer from before the load may no longer be valid. The
  // marker must be gone even if the new node should lie at the old address.
  year = rig.Node({"2021"});
  EXPECT_EQ(PaintTestsTool(w, PaintTestsCentre(w, year)), reinterpret_cast<INT_PTR>(year));
  EXPECT_EQ(w.ThumbTip()->GetFileIds(), (std::vector<UINT>{17, 18, 19})) << "a load asks for the files again";
  CTimelineWndNode* other = rig.Node({"1850"});
  EXPECT_EQ(PaintTestsTool(w, PaintTestsCentre(w, other)), reinterpret_cast<INT_PTR>(other));
  EXPECT_EQ(w.ThumbTip()->GetFileIds(), (std::vector<UINT>{1}));
  EXPECT_EQ(PaintTestsTool(w, CPoint(590, 390)), -1) << "no node, no tip";
}

TEST(TimelineWndPaint, ARightClickThatMovesTheFocusShowsTheMenuAMomentLater) {
  if (!testsupport::InFreshProcess()) return;
  timelinetest::Rig rig;
  ASSERT_TRUE(rig.ready);
  CTimelineWnd& w = rig.window;
  w.SetActive(true);
  // Has to exist before the first ShowContextMenu, as the checks below count the menus through it.
  plat::ui::PopupMenuAnswerForTesting answer(0);
  CPoint at = PaintTestsCentre(w, rig.Node({"2008"}));
  w.ClientToScreen(&at);
  w.ShowContextMenu(at.x, at.y);
  EXPECT_EQ(rig.Focused(), "2008");
  // Checked before any message is pumped: the focus has moved already, while the menu still has to
  // come through the message loop.
  EXPECT_TRUE(answer.Shown().empty()) << "the menu waits for the panes to follow the focus";
  ASSERT_TRUE(testsupport::PumpUntil([&] { return answer.Shown().size() == 1; }));
  // The same point again, but now 2008 has the focus, so the second menu must be there on return,
  // without pumping.
  w.ShowContextMenu(at.x, at.y);
  EXPECT_EQ(answer.Shown().size(), 2u) << "on the focused node the menu shows at once";
  CPoint empty(590, 390);
  w.ClientToScreen(&empty);
  w.ShowContextMenu(empty.x, empty.y);
  EXPECT_EQ(answer.Shown().size(), 2u) << "no node, no menu";
}
