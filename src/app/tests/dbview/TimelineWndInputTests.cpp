// The timeline window's input: one table of messages sent to the window in
// order (clicks with and without Shift and Ctrl, on nodes, on expanders and
// on empty space, the key table, a double click, the scroll bar and wheel
// deltas that add up), each row checked as the selection (top nodes), the
// focused node, the expanded nodes, the notifications the owner heard in
// their order and, where it matters, the scroll position in line steps.
#include <gtest/gtest.h>

#include <functional>

#include "src/app/tests/dbview/TimelineWndTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"

namespace {

std::string InputTestsSelected(const CTimelineWnd& window) {
  std::vector<CTimelineWndNode*> nodes;
  window.CollectSelection(nodes, false, true);
  std::string text;
  for (CTimelineWndNode* node : nodes) text += (text.empty() ? "" : " ") + timelinetest::Utf8(node->Name());
  return text;
}

std::string InputTestsExpanded(const CTimelineWnd& window) {
  std::string text;
  for (VXGroupBase* base = VXGroupBase::NextGroup(window.Root()); base; base = VXGroupBase::NextGroup(base)) {
    auto* node = static_cast<CTimelineWndNode*>(base);
    if (node->IsExpanded()) text += (text.empty() ? "" : " ") + timelinetest::Utf8(node->Name());
  }
  return text;
}

void InputTestsCtrl(bool down) {
  BYTE keys[256] = {};
  if (down) keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
  ::SetKeyboardState(keys);
}

}  // namespace

TEST(TimelineWndInput, MessagesMoveSelectionFocusExpansionAndTheViewAsTheTableSays) {
  if (!testsupport::InFreshProcess()) return;
  timelinetest::Rig rig(CSize(600, 150));
  ASSERT_TRUE(rig.ready);
  CTimelineWnd& w = rig.window;
  w.VXPGetProperty(CTimelineWnd::ePropShowCounts)->SetBool(false);
  w.SetActive(true);
  const auto point = [&](const std::vector<std::string>& path, bool expander) {
    CTimelineWndNode* node = rig.Node(path);
    EXPECT_NE(node, nullptr) << path.back();
    if (!node) return CPoint(-1, -1);
    const CPoint scroll = w.ScrollPos();
    const CRect rect = node->GetRect(scroll.x, scroll.y);
    const CTimelineWnd::SMetrics& m = w.Metrics();
    return expander ? CPoint(rect.left + m.padLeft + 2, rect.top + m.padTop + m.expanderHeight / 2)
                    : CPoint(rect.right - 6, rect.bottom - 4);
  };
  const auto click = [&](std::vector<std::string> path, UINT flags, bool expander = false) {
    return [=, &w] {
      const CPoint p = point(path, expander);
      w.SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(p.x, p.y));
    };
  };
  const auto key = [&](UINT vk, bool ctrl = false) {
    return [=, &w] {
      InputTestsCtrl(ctrl);
      w.SendMessage(WM_KEYDOWN, vk, 0);
      InputTestsCtrl(false);
    };
  };
  const auto wheel = [&](short delta) {
    return [=, &w] { w.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), MAKELPARAM(5, 5)); };
  };
  const std::string years = "1850 2005 2006 2007 2008 2009 2010 2011 2021";
  const std::string opened = "1850 2005 June December 2006 2007 2008 2009 2010 2011 2021";
  struct Row {
    const char* what;
    std::function<void()> send;
    std::string selected, focused, expanded, heard;
    int steps = -1;  // the main-axis position in line steps; -1 not checked
  };
  const Row rows[] = {
      {"click on a year", click({"2005"}, 0), "2005", "2005", "", "1:- 0:- 1:- "},
      {"Ctrl-click on another year", click({"2007"}, MK_CONTROL), "2005 2007", "2007", "", "0:- 1:- "},
      {"Ctrl-click on a selected year takes it and all below it out", click({"2005"}, MK_CONTROL), "2007", "2005", "",
       "0:- 1:- "},
      {"click on the focused year's expander", click({"2005"}, 0, true), "2007", "2005", "2005", "3:2005 "},
      {"Shift-click on another level only moves the focus", click({"2005", "May"}, MK_SHIFT), "2007", "May", "2005",
       "1:- "},
      {"Shift-click on the same level selects the span", click({"2005", "December"}, MK_SHIFT),
       "May June December 2007", "December", "2005", "0:- 1:- "},
      {"click on empty space", [&] { w.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(590, 10)); }, "", "-", "2005",
       "1:- 0:- "},
      {"Shift and Ctrl on an expander: the whole level", click({"2006"}, MK_SHIFT | MK_CONTROL, true), "2006", "2006",
       years,
       "3:1850 3:2005 3:2006 3:2007 3:2008 3:2009 3:2010 3:2011 3:2021 1:- 0:- 1:- "},
      {"Shift on an expander: the siblings", click({"2005", "May"}, MK_SHIFT, true), "May", "May",
       "1850 2005 May June December 2006 2007 2008 2009 2010 2011 2021", "3:May 3:June 3:December 1:- 0:- 1:- "},
      {"space", key(VK_SPACE), "May", "May", opened, "3:May "},
      {"down", key(VK_DOWN), "May", "June", opened, "1:- "},
      {"up", key(VK_UP), "May", "May", opened, "1:- "},
      {"left", key(VK_LEFT), "May", "2005", opened, "1:- "},
      {"left on a year gives the focus to the root", key(VK_LEFT), "May", "root", opened, "1:- "},
      {"space on the root does nothing", key(VK_SPACE), "May", "root", opened, ""},
      {"up on the root does nothing", key(VK_UP), "May", "root", opened, ""},
      {"home", key(VK_HOME), "May", "1850", opened, "1:- "},
      {"end", key(VK_END), "May", "2021", opened, "1:- "},
      {"right", key(VK_RIGHT), "May", "July", opened, "1:- "},
      {"multiply", key(VK_MULTIPLY), "May", "July", opened + " July 20 Tuesday", "3:July "},
      {"Ctrl and subtract", key(VK_SUBTRACT, true), "May", "July", opened, "3:July "},
      {"add", key(VK_ADD), "May", "July", opened + " July", "3:July "},
      {"double click", [&] {
         const CPoint p = point({"2006"}, false);
         w.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(p.x, p.y));
       },
       "May", "2006", "1850 2005 June December 2007 2008 2009 2010 2011 2021 July", "1:July 1:2006 3:2006 "},
      {"three line steps", [&] { for (int i = 0; i < 3; ++i) w.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0); }, "May", "2006",
       "1850 2005 June December 2007 2008 2009 2010 2011 2021 July", "", 3},
      {"half a notch", wheel(60), "May", "2006", "1850 2005 June December 2007 2008 2009 2010 2011 2021 July", "", 3},
      {"another half: one step up", wheel(60), "May", "2006",
       "1850 2005 June December 2007 2008 2009 2010 2011 2021 July", "", 2},
      {"two notches down", wheel(-240), "May", "2006", "1850 2005 June December 2007 2008 2009 2010 2011 2021 July", "",
       4},
  };
  for (const Row& row : rows) {
    rig.owner.heard.clear();
    row.send();
    EXPECT_EQ(InputTestsSelected(w), row.selected) << row.what;
    EXPECT_EQ(rig.Focused(), row.focused) << row.what;
    EXPECT_EQ(InputTestsExpanded(w), row.expanded) << row.what;
    EXPECT_EQ(timelinetest::Text(rig.owner.heard), row.heard) << row.what;
    if (row.steps >= 0) EXPECT_EQ(w.ScrollPos().y, row.steps * w.LineStep()) << row.what;
  }
}
