// The toolkit's tree without a screen: with multi-selection, clicks alone,
// with Ctrl and with Shift (and both), Shift and Ctrl with the caret keys
// and Ctrl with the space bar give the selected set in the tree's order,
// the focused item and the notifications the program's tree base reads
// (TVN_SELCHANGED with the item and whether it is selected now), and the
// parent's TVN_SELCHANGING veto keeps the selection; SelectAll,
// SelectAllIgnore and the toolkit's SelectItem clear what they should; the
// depth-first walk, find, the one-pass reads of the selection and of an
// item's children, and each item's colours, bold and font.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "controls/TreeProbe.h"
#include "gdi/WinGdi.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPCommandBarsFrame.h"
#include "ui/XTPTreeCtrl.h"

using treetest::TreeName;

namespace {

// The parent hears the selection notifications as "SELCHANGED b+" (+: the
// item is selected now, -: not) and may veto.
class XTPTreeParent : public CWnd {
 public:
  // Set by the fixture once the tree exists; TreeName needs it to turn an item handle into its
  // text.
  HWND tree = nullptr;
  treetest::Heard heard;
  bool veto = false;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Every WM_NOTIFY points at a structure that begins with NMHDR, so the code can be read
    // through this cast for any notification. The item fields are read only after the code has
    // matched.
    if (message == WM_NOTIFY) {
      auto* nm = reinterpret_cast<NMTREEVIEWW*>(lParam);
      if (nm->hdr.code == TVN_SELCHANGINGW || nm->hdr.code == TVN_SELCHANGEDW) {
        // The sign is the item's state as the notification carries it, not the state being asked
        // for: SELCHANGING d- is d before it is added, and SELCHANGING d+ is d before it is taken
        // out.
        heard.push_back(std::string(nm->hdr.code == TVN_SELCHANGINGW ? "SELCHANGING " : "SELCHANGED ") +
                        TreeName(tree, nm->itemNew.hItem) + ((nm->itemNew.state & TVIS_SELECTED) ? "+" : "-"));
        // The tree's own object hears it first, as MFC reflects it.
        const LRESULT answer = CWnd::WindowProc(message, wParam, lParam);
        // A nonzero answer to SELCHANGING refuses the change, so veto replaces whatever the base
        // class answered. For SELCHANGED the base's answer goes through.
        return nm->hdr.code == TVN_SELCHANGINGW ? veto : answer;
      }
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class XTPTreeCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_OVERLAPPED, CRect(0, 0, 400, 400), nullptr, 0));
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(0, 0, 200, 300), &parent, 5));
    parent.tree = tree.m_hWnd;
    tree.EnableMultiSelect(TRUE);
    // The indices 0 to 4 stand for a to e in the tests, so Click(3, 0) is a click on d.
    for (const char16_t* text : {u"a", u"b", u"c", u"d", u"e"}) items.push_back(tree.InsertItem(text));
    // b1 is not in items, and b is never expanded, so b1 has no visible row. Ranges made by clicks
    // and keys pass over it, while SelectAll and the depth-first walk reach it.
    tree.InsertItem(u"b1", items[1]);
  }
  // The keyboard state belongs to the thread and outlives the fixture, so no key may stay down for
  // the next test.
  void TearDown() override { Keys(false, false); }
  // SetKeyboardState replaces the whole table, so a key not named here counts as up. 0x80 is the
  // bit for a key held down, set for the general and the left key so that a query for either
  // agrees.
  static void Keys(bool ctrl, bool shift) {
    BYTE state[256] = {};
    if (ctrl) state[VK_CONTROL] = state[VK_LCONTROL] = 0x80;
    if (shift) state[VK_SHIFT] = state[VK_LSHIFT] = 0x80;
    SetKeyboardState(state);
  }
  // Clicks inside the item's text, clear of the expand button: 3 pixels from the label's left edge
  // and halfway down, so a label from y 20 to 40 is hit at 30. Ctrl and Shift travel in the
  // message's flags, not in the keyboard state. The item must be visible, or it has no rectangle.
  void Click(int item, UINT flags) {
    CRect label;
    ASSERT_TRUE(tree.GetItemRect(items[static_cast<size_t>(item)], &label, TRUE));
    const LPARAM at = MAKELPARAM(label.left + 3, (label.top + label.bottom) / 2);
    tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | flags, at);
    tree.SendMessage(WM_LBUTTONUP, flags, at);
  }
  // WM_KEYDOWN has no room for Ctrl and Shift, so they are put in the keyboard state around the
  // message and cleared after it.
  void Key(WPARAM key, bool ctrl, bool shift) {
    Keys(ctrl, shift);
    tree.SendMessage(WM_KEYDOWN, key, 1);
    Keys(false, false);
  }
  // Joins the names in the tree's order without a separator: "abb1cde" is a, b, b1, c, d, e.
  std::string Selected() {
    std::string out;
    for (HTREEITEM at = tree.GetFirstSelectedItem(); at; at = tree.GetNextSelectedItem(at)) out += TreeName(tree.m_hWnd, at);
    return out;
  }
  XTPTreeParent parent;
  // Declared after parent and so destroyed before it: the window that hears the tree's
  // notifications outlives the tree object.
  CXTPTreeCtrl tree;
  std::vector<HTREEITEM> items;
};

TEST_F(XTPTreeCtrlTest, ClicksAndKeysWithCtrlAndShiftGiveTheSelectedSet) {
  // The parent hears the others still selected when it is asked, and the
  // item alone selected once it is told.
  struct Step {
    const char* name;
    std::function<void()> act;
    std::string selected;
    std::string focused;
    treetest::Heard heard;
  };
  // Each step starts from the selection, focus and anchor the one before left, so the order
  // matters. Ctrl-clicking d twice leaves it unselected but makes it the anchor; Shift on e then
  // gives "de", not "bcde", and drops b. Later Ctrl and Shift on c, with the anchor at a, add a to
  // c to d and e. The Ctrl and up step expects no notification, as only the focus moves.
  const Step steps[] = {
      {"a click alone", [&] { Click(1, 0); }, "b", "b", {"SELCHANGING b-", "SELCHANGED b+"}},
      {"Ctrl adds", [&] { Click(3, MK_CONTROL); }, "bd", "d", {"SELCHANGING d-", "SELCHANGED d+"}},
      {"Ctrl again takes it out", [&] { Click(3, MK_CONTROL); }, "b", "d", {"SELCHANGING d+", "SELCHANGED d-"}},
      {"Shift from the anchor, the item clicked last", [&] { Click(4, MK_SHIFT); }, "de", "e", {"SELCHANGING e-", "SELCHANGED e+"}},
      {"Ctrl then Shift and Ctrl adds a range", [&] { Click(0, MK_CONTROL); Click(0, MK_CONTROL); Click(2, MK_CONTROL | MK_SHIFT); },
       "abcde", "c",
       {"SELCHANGING a-", "SELCHANGED a+", "SELCHANGING a+", "SELCHANGED a-", "SELCHANGING c-", "SELCHANGED c+"}},
      {"a click alone on the focused item clears the rest", [&] { Click(2, 0); }, "c", "c",
       {"SELCHANGING c+", "SELCHANGED c+"}},
      {"Shift with the down key extends", [&] { Key(VK_DOWN, false, true); Key(VK_DOWN, false, true); }, "cde", "e",
       {"SELCHANGING d-", "SELCHANGED d+", "SELCHANGING e-", "SELCHANGED e+"}},
      {"Ctrl with the up key moves the focus alone", [&] { Key(VK_UP, true, false); Key(VK_UP, true, false); }, "cde",
       "c", {}},
      {"Ctrl with the space bar toggles the focused item", [&] { Key(VK_SPACE, true, false); }, "de", "c",
       {"SELCHANGING c+", "SELCHANGED c-"}},
      {"the down key alone selects the next item alone", [&] { Key(VK_DOWN, false, false); }, "d", "d",
       {"SELCHANGING d+", "SELCHANGED d+"}},
      {"a click alone on another item", [&] { Click(0, MK_CONTROL); Click(4, 0); }, "e", "e",
       {"SELCHANGING a-", "SELCHANGED a+", "SELCHANGING e-", "SELCHANGED e+"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Cleared before the act, so that a step is compared with its own notifications alone.
    parent.heard.clear();
    step.act();
    EXPECT_EQ(Selected(), step.selected);
    EXPECT_EQ(TreeName(tree.m_hWnd, tree.GetFocusedItem()), step.focused);
    EXPECT_EQ(parent.heard, step.heard);
  }
  EXPECT_EQ(tree.GetSelectedCount(), 1u);
}

TEST_F(XTPTreeCtrlTest, TheParentsVetoKeepsTheSelection) {
  Click(1, 0);
  parent.veto = true;
  // One starting point serves all three rounds because a refused click changes nothing, the focus
  // included. Unrefused, they would give "d", "bd" and a range from b to d.
  for (UINT flags : {0u, static_cast<UINT>(MK_CONTROL), static_cast<UINT>(MK_SHIFT)}) {
    SCOPED_TRACE(flags);
    Click(3, flags);
    EXPECT_EQ(Selected(), "b");
    EXPECT_EQ(tree.GetFocusedItem(), items[1]);
  }
}

TEST_F(XTPTreeCtrlTest, SelectAllAndTheToolkitsSelectItemClearWhatTheyShould) {
  // Unlike a Shift range, this takes in b1 under the collapsed b.
  tree.SelectAll(TRUE);
  EXPECT_EQ(Selected(), "abb1cde");
  // The ignored item keeps the state it had: c stays selected only because SelectAll selected it
  // just before.
  tree.SelectAllIgnore(FALSE, items[2]);
  EXPECT_EQ(Selected(), "c");
  tree.SelectAll(TRUE);
  tree.SelectItem(items[4]);
  EXPECT_EQ(Selected(), "e");
  EXPECT_EQ(tree.GetFocusedItem(), items[4]);
  // The focus moves without selecting.
  EXPECT_TRUE(tree.FocusItem(items[0]));
  EXPECT_EQ(Selected(), "e");
  EXPECT_EQ(tree.GetFocusedItem(), items[0]);
  EXPECT_FALSE(tree.IsSelected(items[0]));
  // A deleted item is no longer selected and refuses the calls.
  HTREEITEM gone = items[4];
  // e was the only selected item and the focus is on a, so the selection becomes empty and does
  // not pass to a neighbour.
  tree.DeleteItem(gone);
  EXPECT_EQ(Selected(), "");
  EXPECT_FALSE(tree.FocusItem(gone));
  EXPECT_FALSE(tree.SetItemColor(gone, RGB(1, 2, 3)));
  EXPECT_FALSE(tree.IsSelected(gone));
}

TEST_F(XTPTreeCtrlTest, TheWalkAndFindGoDepthFirstWithWrapAround) {
  std::string walk;
  for (HTREEITEM at = tree.GetNextItem(nullptr); at; at = tree.GetNextItem(at)) walk += TreeName(tree.m_hWnd, at) + " ";
  EXPECT_EQ(walk, "a b b1 c d e ");
  // The item before c is b1, the last one below b, and not its sibling b.
  EXPECT_EQ(tree.GetPrevItem(items[2]), tree.GetChildItem(items[1]));
  EXPECT_EQ(tree.GetLastItem(nullptr), items[4]);
  struct Case {
    const char16_t* text;
    BOOL caseSensitive, down, wholeWord;
    HTREEITEM start;
    std::string found;
  };
  // Now d holds b1 inside a longer word, which tells a whole-word search from a partial one.
  tree.SetItemText(items[3], u"x_b1y");
  // Down from e wraps past the end to a, b and then b1; up from e meets d first. The whole-word
  // search from d goes over e and wraps to b1. An empty text finds nothing, which TreeName shows
  // as "-".
  const Case cases[] = {
      {u"B1", FALSE, TRUE, FALSE, items[0], "b1"},      {u"B1", TRUE, TRUE, FALSE, items[0], "-"},
      {u"b1", FALSE, TRUE, FALSE, items[4], "b1"},      {u"b1", FALSE, FALSE, FALSE, items[4], "x_b1y"},
      {u"b1", FALSE, TRUE, TRUE, items[3], "b1"},       {u"", FALSE, TRUE, FALSE, items[0], "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.text));
    EXPECT_EQ(TreeName(tree.m_hWnd, tree.FindItem(c.text, c.caseSensitive, c.down, c.wholeWord, c.start)), c.found);
  }
}

// The one-pass reads answer what the walks through messages answer, for
// every selection, every item's children (the top level, a stale handle).
TEST_F(XTPTreeCtrlTest, TheOnePassReadsAnswerAsTheMessagesDo) {
  const HTREEITEM b2 = tree.InsertItem(u"b2", items[1]);
  const HTREEITEM b21 = tree.InsertItem(u"b21", b2);
  for (size_t i = 0; i < items.size(); ++i) tree.SetItemData(items[i], 100 + i);
  tree.SetItemData(b21, 7);
  const auto names = [&](const std::vector<HTREEITEM>& list) {
    std::string out;
    for (HTREEITEM at : list) out += TreeName(tree.m_hWnd, at) + " ";
    return out;
  };
  struct Case {
    const char* name;
    BOOL all;
    std::vector<HTREEITEM> selected;
    std::string expected;
  };
  const Case cases[] = {
      {"none", FALSE, {}, ""},
      {"one deep item", FALSE, {b21}, "b21 "},
      {"parents before children, in the tree's order", FALSE, {items[4], b21, items[1], items[0]}, "a b b21 e "},
      {"all", TRUE, {}, "a b b1 b2 b21 c d e "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sets every item one way first, so nothing selected by the case before is left over.
    tree.SelectAll(c.all);
    // SetItemState adds to the selection without clearing the others. The third case selects e,
    // b21, b, a in that order and must still read back as a, b, b21, e.
    for (HTREEITEM at : c.selected) tree.SetItemState(at, TVIS_SELECTED, TVIS_SELECTED);
    std::vector<HTREEITEM> read;
    tree.GetSelectedItems(read);
    EXPECT_EQ(names(read), c.expected);
    std::vector<HTREEITEM> walked;
    for (HTREEITEM at = tree.GetFirstSelectedItem(); at; at = tree.GetNextSelectedItem(at)) walked.push_back(at);
    EXPECT_EQ(read, walked);
  }
  // Leaves a handle to an item that no longer exists, for the loop below; c is childless again.
  HTREEITEM gone = tree.InsertItem(u"gone", items[2]);
  tree.DeleteItem(gone);
  for (HTREEITEM parent : {TVI_ROOT, items[0], items[1], b2, b21, gone, static_cast<HTREEITEM>(nullptr)}) {
    SCOPED_TRACE(TreeName(tree.m_hWnd, parent));
    std::vector<std::pair<HTREEITEM, DWORD_PTR>> read, walked;
    tree.GetChildItemsData(parent, read);
    // TVI_ROOT is a special value and not an item, so the walk over the top level starts from
    // GetRootItem.
    const HTREEITEM first = parent == TVI_ROOT ? tree.GetRootItem() : tree.GetChildItem(parent);
    for (HTREEITEM child = first; child; child = tree.GetNextSiblingItem(child))
      walked.emplace_back(child, tree.GetItemData(child));
    EXPECT_EQ(read, walked);
  }
  std::vector<std::pair<HTREEITEM, DWORD_PTR>> top;
  tree.GetChildItemsData(TVI_ROOT, top);
  // Only direct children count: b1, b2 and b21 are left out. The size must hold before top[3] is
  // read, which is d with its data 100 + 3.
  ASSERT_EQ(top.size(), 5u);
  EXPECT_EQ(top[3], std::make_pair(items[3], DWORD_PTR{103}));
}

TEST_F(XTPTreeCtrlTest, AnItemsColoursBoldAndFontAreItsOwn) {
  EXPECT_EQ(tree.GetItemColor(items[0]), CLR_DEFAULT);
  EXPECT_TRUE(tree.SetItemColor(items[0], RGB(200, 0, 0)));
  EXPECT_TRUE(tree.SetItemBackColor(items[0], RGB(0, 0, 200)));
  EXPECT_EQ(tree.GetItemColor(items[0]), RGB(200, 0, 0));
  EXPECT_EQ(tree.GetItemBackColor(items[0]), RGB(0, 0, 200));
  EXPECT_TRUE(tree.SetItemBold(items[1]));
  EXPECT_TRUE(tree.IsItemBold(items[1]));
  // Bold is also visible as the ordinary TVIS_BOLD state bit.
  EXPECT_EQ(tree.GetItemState(items[1], TVIS_BOLD), static_cast<UINT>(TVIS_BOLD));
  LOGFONTW lf{};
  // A negative height asks for the character height, here 17, without the internal leading.
  lf.lfHeight = -17;
  lf.lfItalic = TRUE;
  // The size includes the closing null: 13 units of two bytes, within the 32 units of lfFaceName.
  std::memcpy(lf.lfFaceName, u"DejaVu Serif", sizeof(u"DejaVu Serif"));
  EXPECT_TRUE(tree.SetItemFont(items[2], &lf));
  LOGFONTW back{};
  ASSERT_TRUE(tree.GetItemFont(items[2], &back));
  EXPECT_EQ(back.lfHeight, -17);
  EXPECT_TRUE(back.lfItalic);
  // An item given no font reports failure and not the tree's own font.
  EXPECT_FALSE(tree.GetItemFont(items[3], &back));
}

TEST_F(XTPTreeCtrlTest, TheToolkitsTreeIsACommandBarSiteAsTheProgramsTreeBaseMakesIt) {
  CXTPCommandBarsSiteBase<CXTPTreeCtrl> site;
  ASSERT_TRUE(site.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 0, 200, 200), &parent, 6));
  EXPECT_TRUE(site.InitCommandBars());
  ASSERT_NE(site.GetCommandBars(), nullptr);
  site.EnableMultiSelect(TRUE);
  HTREEITEM one = site.InsertItem(u"one"), two = site.InsertItem(u"two");
  site.SelectItem(one);
  // The range includes both ends, and the focus stays on the item SelectItem chose.
  site.SelectItems(one, two, TRUE);
  EXPECT_EQ(site.GetSelectedCount(), 2u);
  EXPECT_EQ(site.GetFocusedItem(), one);
}

}  // namespace
