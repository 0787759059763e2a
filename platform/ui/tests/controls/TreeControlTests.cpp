// The tree view without a screen: insertion at every place (first, last,
// sorted, after a sibling) with the callbacks of text, image and children,
// every TVGN_ walk, expansion on demand with I_CHILDRENCALLBACK (the
// children asked for once, again after TVE_COLLAPSERESET) and the
// parent's veto, selection by program, mouse and keys with TVN_SELCHANGING's
// veto, sorting with a callback keeping each item's data, the label edit
// started and ended by keys with the end notification's veto, check boxes by
// click and space, hit tests, and stale handles and deletion during an
// item's own notification, and the line scrolls of WM_VSCROLL.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "controls/TreeProbe.h"
#include "gdi/CommCtrl.h"
#include "testsupport/Eventually.h"
#include "ui/AfxCtrls.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"

using treetest::TreeFixture;
using treetest::TreeName;

namespace {

// Names the suite and adds nothing of its own. The tests use the fixture's helpers to make a tree,
// send it messages and read its outline; the probe behind them writes the notifications as text
// lines into heard and runs a hook by notification code, whose result is the parent's answer.
class TreeControl : public TreeFixture {};

TEST_F(TreeControl, InsertingAtEveryPlaceGivesWindowsOrder) {
  struct Insertion {
    const char16_t* text;
    const char16_t* under;  // null: the root
    int place;              // 0 last, 1 first, 2 sorted, 3 after the sibling named
    // Read just for place 3, where it names a sibling inserted by an earlier step.
    const char16_t* after = nullptr;
  };
  struct Case {
    const char* name;
    std::vector<Insertion> steps;
    std::string outline;
  };
  const Case cases[] = {
      {"TVI_LAST appends and TVI_FIRST puts in front", {{u"b", nullptr, 0}, {u"c", nullptr, 0}, {u"a", nullptr, 1}},
       "a,b,c"},
      {"TVI_SORT places without regard to case among sorted siblings",
       {{u"pear", nullptr, 2}, {u"Apple", nullptr, 2}, {u"fig", nullptr, 2}, {u"banana", nullptr, 2}},
       "Apple,banana,fig,pear"},
      {"after a sibling's handle, and children under their parent",
       {{u"a", nullptr, 0}, {u"c", nullptr, 0}, {u"b", nullptr, 3, u"a"}, {u"a2", u"a", 0}, {u"a1", u"a", 1}},
       "a(a1,a2),b,c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(Make(TVS_HASBUTTONS), nullptr);
    // Handles are found again by text, so the texts within a case must differ, and a parent or
    // sibling must be inserted before a step refers to it; an unknown name would yield a null
    // handle.
    std::map<std::u16string, HTREEITEM> named;
    for (const Insertion& step : c.steps) {
      HTREEITEM under = step.under ? named[step.under] : TVI_ROOT;
      HTREEITEM after = step.place == 0 ? TVI_LAST : step.place == 1 ? TVI_FIRST : step.place == 2 ? TVI_SORT
                                                                                                  : named[step.after];
      named[step.text] = Insert(step.text, under, after);
      EXPECT_NE(named[step.text], nullptr);
    }
    EXPECT_EQ(Outline(), c.outline);
    // The count covers the whole tree and not just the root level: the third case has three root
    // items and two children, which makes 5.
    EXPECT_EQ(Send(TVM_GETCOUNT, 0, nullptr), static_cast<LRESULT>(c.steps.size()));
    DestroyWindow(parent);
    // The tree goes with its parent window. The handle is cleared so that it does not go on naming
    // a destroyed window when the next case makes a new one.
    parent = nullptr;
  }
}

TEST_F(TreeControl, EveryWalkFindsItsItem) {
  ASSERT_NE(Make(TVS_HASBUTTONS | TVS_LINESATROOT), nullptr);
  HTREEITEM a = Insert(u"a"), b = Insert(u"b"), c = Insert(u"c");
  HTREEITEM a1 = Insert(u"a1", a), a2 = Insert(u"a2", a), a21 = Insert(u"a21", a2);
  // Opens a and leaves a2 closed, so the rows shown are a, a1, a2, b, c and a21 has none. The
  // visible walks below depend on this.
  Send(TVM_EXPAND, TVE_EXPAND, a);
  Send(TVM_SELECTITEM, TVGN_CARET, b);
  Send(TVM_SELECTITEM, TVGN_DROPHILITE, c);
  struct Case {
    UINT code;
    HTREEITEM from;
    HTREEITEM found;
  };
  // The plain walks follow the structure, the visible ones the rows: after a2 comes b, because a21
  // is hidden, and from a21 itself there is no next row. TVGN_CHILD from TVI_ROOT gives the first
  // root item. The caret on b and the drop highlight on c are kept apart.
  const Case cases[] = {
      {TVGN_ROOT, nullptr, a},      {TVGN_NEXT, a, b},         {TVGN_NEXT, c, nullptr},  {TVGN_PREVIOUS, b, a},
      {TVGN_PARENT, a21, a2},       {TVGN_PARENT, a, nullptr}, {TVGN_CHILD, a, a1},      {TVGN_CHILD, TVI_ROOT, a},
      {TVGN_CHILD, b, nullptr},     {TVGN_NEXTVISIBLE, a2, b}, {TVGN_NEXTVISIBLE, a, a1}, {TVGN_PREVIOUSVISIBLE, b, a2},
      {TVGN_NEXTVISIBLE, a21, nullptr}, {TVGN_FIRSTVISIBLE, nullptr, a}, {TVGN_LASTVISIBLE, nullptr, c},
      {TVGN_CARET, nullptr, b},     {TVGN_DROPHILITE, nullptr, c},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.code) + " from " + TreeName(probe.tree, k.from));
    EXPECT_EQ(Next(k.from, k.code), k.found);
  }
  EXPECT_EQ(SendMessageW(probe.tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(c), TVIS_DROPHILITED),
            TVIS_DROPHILITED);
  // The drop highlight cleared by its state goes from the walk too.
  TVITEMW tv{};
  tv.mask = TVIF_STATE | TVIF_HANDLE;
  tv.hItem = c;
  // The state is left at zero, so naming this bit in the mask clears it and leaves the item's
  // other states alone.
  tv.stateMask = TVIS_DROPHILITED;
  SendMessageW(probe.tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
  EXPECT_EQ(Next(nullptr, TVGN_DROPHILITE), nullptr);
}

TEST_F(TreeControl, CallbacksAreAskedAsNeededAndKeptWhenTheParentSaysSo) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "TVIF_DI_SETITEM" : "asked every time");
    ASSERT_NE(Make(TVS_HASBUTTONS | TVS_LINESATROOT), nullptr);
    // With this set the probe's answer asks the tree to store it, so a later read needs no second
    // question.
    probe.keepAnswers = keep;
    probe.texts[5] = u"asked";
    probe.children[5] = 1;
    TVINSERTSTRUCTW ins{};
    ins.hParent = TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN | TVIF_IMAGE;
    ins.item.pszText = LPSTR_TEXTCALLBACKW;
    ins.item.cChildren = I_CHILDRENCALLBACK;
    ins.item.iImage = I_IMAGECALLBACK;
    // The probe looks up its answers by this value, which is why texts and children were filled at
    // 5.
    ins.item.lParam = 5;
    auto item = reinterpret_cast<HTREEITEM>(SendMessageW(probe.tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
    // Drops what the insertion itself caused, so the comparison below covers the reads alone.
    probe.heard.clear();
    EXPECT_EQ(TreeName(probe.tree, item), "asked");
    // The second read tells the two modes apart: it asks the parent again, unless the first answer
    // was stored.
    EXPECT_EQ(TreeName(probe.tree, item), "asked");
    TVITEMW tv{};
    tv.mask = TVIF_CHILDREN | TVIF_HANDLE;
    tv.hItem = item;
    SendMessageW(probe.tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    EXPECT_EQ(tv.cChildren, 1);
    const std::string text = "DISPINFO 5 " + std::to_string(TVIF_TEXT);
    const std::string children = "DISPINFO 5 " + std::to_string(TVIF_CHILDREN);
    // The image callback does not appear, since neither read names TVIF_IMAGE. The lines read
    // "DISPINFO 5 1" for the text and "DISPINFO 5 64" for the children.
    EXPECT_EQ(probe.heard, keep ? treetest::Heard({text, children}) : treetest::Heard({text, text, children}));
    DestroyWindow(parent);
    parent = nullptr;
  }
}

TEST_F(TreeControl, ChildrenOnDemandAreAskedForOnceAndAgainAfterAReset) {
  ASSERT_NE(Make(TVS_HASBUTTONS | TVS_LINESATROOT), nullptr);
  probe.children[1] = 1;
  HTREEITEM folder = Insert(u"folder", TVI_ROOT, TVI_LAST, 1, I_CHILDRENCALLBACK);
  int asked = 0;
  // Fills the folder while the tree is still asking whether it may open, so the children are there
  // when it does. Returning 0 lets the expansion go on.
  probe.hooks[TVN_ITEMEXPANDINGW] = [&](NMHDR* hdr) -> LRESULT {
    auto* nm = reinterpret_cast<NMTREEVIEWW*>(hdr);
    // TVIS_EXPANDEDONCE stays set over a plain collapse, so reopening adds nothing. Without this
    // test x and y would be inserted a second time.
    if (nm->action == TVE_EXPAND && !(nm->itemNew.state & TVIS_EXPANDEDONCE)) {
      ++asked;
      Insert(u"x", nm->itemNew.hItem);
      Insert(u"y", nm->itemNew.hItem);
    }
    return 0;
  };
  struct Step {
    UINT code;
    LRESULT answer;
    int asked;
    std::string outline;
    bool expanded;
  };
  // The steps build on one another. The toggle finds the folder closed and opens it with its old
  // children. TVE_COLLAPSERESET then removes them and clears TVIS_EXPANDEDONCE, so the last
  // expansion asks again and the count goes from 1 to 2.
  const Step steps[] = {
      {TVE_EXPAND, TRUE, 1, "folder(x,y)", true},  {TVE_COLLAPSE, TRUE, 1, "folder(x,y)", false},
      {TVE_TOGGLE, TRUE, 1, "folder(x,y)", true},  {TVE_COLLAPSE | TVE_COLLAPSERESET, TRUE, 1, "folder", false},
      {TVE_EXPAND, TRUE, 2, "folder(x,y)", true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE("code " + std::to_string(step.code));
    EXPECT_EQ(Send(TVM_EXPAND, step.code, folder), step.answer);
    EXPECT_EQ(asked, step.asked);
    EXPECT_EQ(Outline(), step.outline);
    EXPECT_EQ(SendMessageW(probe.tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(folder), TVIS_EXPANDED) != 0,
              step.expanded);
  }
  // The parent's veto keeps the item closed, and it hears no EXPANDED.
  Send(TVM_EXPAND, TVE_COLLAPSE, folder);
  probe.hooks[TVN_ITEMEXPANDINGW] = [](NMHDR*) -> LRESULT { return TRUE; };
  probe.heard.clear();
  EXPECT_EQ(Send(TVM_EXPAND, TVE_EXPAND, folder), FALSE);
  // The 2 is the action TVE_EXPAND. The missing EXPANDED line shows that the refusal came before
  // the item changed.
  EXPECT_EQ(probe.heard, treetest::Heard({"EXPANDING folder 2"}));
  EXPECT_EQ(SendMessageW(probe.tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(folder), TVIS_EXPANDED), 0);
}

TEST_F(TreeControl, SelectionAsksTheParentAndItsVetoHolds) {
  ASSERT_NE(Make(TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS), nullptr);
  HTREEITEM a = Insert(u"a"), b = Insert(u"b");
  HTREEITEM b1 = Insert(u"b1", b);
  bool veto = false;
  // The flag is captured by reference, so one hook serves the whole table and the loop switches it
  // for each case.
  probe.hooks[TVN_SELCHANGINGW] = [&](NMHDR*) -> LRESULT { return veto; };
  struct Case {
    const char* name;
    bool veto;
    std::function<void()> act;
    std::string caret;
    treetest::Heard heard;
  };
  // The cases run in order on one tree, each starting from the caret the one before left behind.
  // The number after a selection line is its cause: 0 the program, 1 the mouse, 2 the keyboard;
  // after an EXPANDING or EXPANDED line it is the action, 1 to close and 2 to open. In the case
  // with two left keys, the first moves the caret from b1 up to b and the second closes b.
  const Case cases[] = {
      {"the program's choice", false, [&] { Send(TVM_SELECTITEM, TVGN_CARET, a); }, "a",
       {"SELCHANGING ->a 0", "SELCHANGED ->a 0"}},
      {"a vetoed choice keeps the caret", true, [&] { Send(TVM_SELECTITEM, TVGN_CARET, b); }, "a",
       {"SELCHANGING a>b 0"}},
      {"the down key", false, [&] { Key(VK_DOWN); }, "b",
       {"KEYDOWN 40", "SELCHANGING a>b 2", "SELCHANGED a>b 2"}},
      {"a hidden child opens its parent", false, [&] { Send(TVM_SELECTITEM, TVGN_CARET, b1); }, "b1",
       {"SELCHANGING b>b1 0", "EXPANDING b 2", "EXPANDED b 2", "SELCHANGED b>b1 0"}},
      {"closing the parent moves the caret up to it", false, [&] { Key(VK_LEFT); Key(VK_LEFT); }, "b",
       {"KEYDOWN 37", "SELCHANGING b1>b 2", "SELCHANGED b1>b 2", "KEYDOWN 37", "EXPANDING b 1", "EXPANDED b 1"}},
      {"a click on a label", false, [&] { Click(LabelPoint(a)); }, "a",
       {"SELCHANGING b>a 1", "SELCHANGED b>a 1", "CLICK"}},
      {"a vetoed click", true, [&] { Click(LabelPoint(b)); }, "a", {"SELCHANGING a>b 1", "CLICK"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    veto = c.veto;
    probe.heard.clear();
    c.act();
    EXPECT_EQ(TreeName(probe.tree, Next(nullptr, TVGN_CARET)), c.caret);
    // The order counts as well: a hidden child's parent opens between SELCHANGING and SELCHANGED,
    // and a vetoed click still ends with CLICK.
    EXPECT_EQ(probe.heard, c.heard);
  }
}

// Orders by the items' data, largest first: a positive result puts a after b, so 1 goes behind 4.
// The tree hands the sort parameter through to each comparison unchanged.
int CALLBACK TreeControlByDataDown(LPARAM a, LPARAM b, LPARAM sortParam) {
  EXPECT_EQ(sortParam, 99);
  return a < b ? 1 : a > b ? -1 : 0;
}

TEST_F(TreeControl, SortingKeepsEveryItemsData) {
  ASSERT_NE(Make(TVS_HASBUTTONS), nullptr);
  HTREEITEM root = Insert(u"root", TVI_ROOT, TVI_LAST, 100);
  // The numbers are the alphabetical ranks without regard to case, and the items go in unsorted,
  // so both sorts have to move something and a text parted from its data would show.
  const std::vector<std::pair<const char16_t*, LPARAM>> items = {{u"delta", 4}, {u"alpha", 1}, {u"Charlie", 3},
                                                                 {u"bravo", 2}};
  for (const auto& [text, data] : items) Insert(text, root, TVI_LAST, data);
  // Reads the order afresh from the tree by walking the siblings, and takes text and data from the
  // same handle.
  auto pairs = [&] {
    std::vector<std::pair<std::string, LPARAM>> out;
    for (HTREEITEM at = Next(root, TVGN_CHILD); at; at = Next(at, TVGN_NEXT)) {
      TVITEMW tv{};
      tv.mask = TVIF_PARAM | TVIF_HANDLE;
      tv.hItem = at;
      SendMessageW(probe.tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
      out.emplace_back(TreeName(probe.tree, at), tv.lParam);
    }
    return out;
  };
  TVSORTCB sort{root, &TreeControlByDataDown, 99};
  EXPECT_TRUE(SendMessageW(probe.tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort)));
  using Pairs = std::vector<std::pair<std::string, LPARAM>>;
  EXPECT_EQ(pairs(), (Pairs{{"delta", 4}, {"Charlie", 3}, {"bravo", 2}, {"alpha", 1}}));
  EXPECT_TRUE(Send(TVM_SORTCHILDREN, 0, root));
  // Case is ignored: comparing by character code would put "Charlie" first, since capitals come
  // before small letters there.
  EXPECT_EQ(pairs(), (Pairs{{"alpha", 1}, {"bravo", 2}, {"Charlie", 3}, {"delta", 4}}));
  // Without a comparison function the sort is refused.
  TVSORTCB none{root, nullptr, 0};
  EXPECT_FALSE(SendMessageW(probe.tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&none)));
}

TEST_F(TreeControl, LabelEditsStartAndEndByKeysAndTheParentDecides) {
  ASSERT_NE(Make(TVS_HASBUTTONS | TVS_EDITLABELS), nullptr);
  HTREEITEM item = Insert(u"old");
  Send(TVM_SELECTITEM, TVGN_CARET, item);
  // F2 starts the edit, as the program's trees do on TVN_KEYDOWN.
  probe.hooks[TVN_KEYDOWN] = [&](NMHDR* hdr) -> LRESULT {
    // The edit is started from inside the key's own notification, so it already exists when Key
    // returns below.
    if (reinterpret_cast<NMTVKEYDOWN*>(hdr)->wVKey == VK_F2) Send(TVM_EDITLABELW, 0, Next(nullptr, TVGN_CARET));
    return 0;
  };
  struct Case {
    const char* name;
    WPARAM endKey;
    LRESULT answer;
    std::string label;
    std::string ended;
  };
  // The label carries over from case to case: the first stores "new", and the other two must leave
  // it so. The refused case shows the difference between what the parent is told, "again", and
  // what the label keeps.
  const Case cases[] = {
      {"Enter with the parent's consent keeps the text", VK_RETURN, TRUE, "new", "ENDEDIT new"},
      {"Enter refused by the parent keeps the label", VK_RETURN, FALSE, "new", "ENDEDIT again"},
      {"Escape cancels with no text", VK_ESCAPE, TRUE, "new", "ENDEDIT (null)"},
  };
  const char16_t* typed[] = {u"new", u"again", u"third"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // For the end of an edit TRUE accepts the text, the reverse of the begin notification, where
    // TRUE refuses the edit. This hook stays in place after the loop and refers to the table,
    // which lives until the test ends.
    probe.hooks[TVN_ENDLABELEDITW] = [&](NMHDR*) -> LRESULT { return c.answer; };
    probe.heard.clear();
    Key(VK_F2);
    auto edit = reinterpret_cast<HWND>(Send(TVM_GETEDITCONTROL, 0, nullptr));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetFocus(), edit);
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed[i]));
    // The closing key goes to the edit, which has the focus, and not to the tree.
    Key(c.endKey, edit);
    EXPECT_EQ(Send(TVM_GETEDITCONTROL, 0, nullptr), 0);
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(TreeName(probe.tree, item), c.label);
    // The three lines are F2's KEYDOWN, BEGINEDIT and ENDEDIT. The closing key adds no KEYDOWN, as
    // the tree does not receive it.
    ASSERT_EQ(probe.heard.size(), 3u);
    EXPECT_EQ(probe.heard[1], "BEGINEDIT " + std::string(i == 0 ? "old" : "new"));
    // After Escape the notification carries a null text, so the typed "third" does not reach the
    // parent.
    EXPECT_EQ(probe.heard[2], c.ended);
  }
  // The edit exists while the parent is asked, which may give it a text.
  probe.hooks[TVN_BEGINLABELEDITW] = [&](NMHDR*) -> LRESULT {
    auto asked = reinterpret_cast<HWND>(Send(TVM_GETEDITCONTROL, 0, nullptr));
    EXPECT_NE(asked, nullptr);
    SendMessageW(asked, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"given"));
    // FALSE lets the edit go on with the text just set, which the check below finds in place of
    // the label.
    return FALSE;
  };
  auto edit = reinterpret_cast<HWND>(Send(TVM_EDITLABELW, 0, item));
  ASSERT_NE(edit, nullptr);
  // A window counts as visible only while its ancestors are, so a hidden tree excuses a hidden
  // edit.
  EXPECT_TRUE(IsWindowVisible(edit) || !IsWindowVisible(probe.tree));
  WCHAR given[16] = {};
  SendMessageW(edit, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(given));
  EXPECT_EQ(std::u16string(given), u"given");
  // TRUE cancels the edit, so none is open when the refused start is tried next.
  Send(TVM_ENDEDITLABELNOW, TRUE, nullptr);
  // A refused start makes no edit.
  probe.hooks[TVN_BEGINLABELEDITW] = [](NMHDR*) -> LRESULT { return TRUE; };
  EXPECT_EQ(Send(TVM_EDITLABELW, 0, item), 0);
  EXPECT_EQ(Send(TVM_GETEDITCONTROL, 0, nullptr), 0);
}

TEST_F(TreeControl, CheckBoxesToggleByClickAndSpace) {
  ASSERT_NE(Make(TVS_HASBUTTONS | TVS_CHECKBOXES), nullptr);
  HTREEITEM a = Insert(u"a"), b = Insert(u"b");
  // State image 1 is the empty box and 2 the checked one; the macro shifts the index by 12 bits,
  // which gives 0x1000 and 0x2000.
  EXPECT_EQ(SendMessageW(probe.tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_STATEIMAGEMASK),
            INDEXTOSTATEIMAGEMASK(1));
  UINT flags = 0;
  TVHITTESTINFO hit{LabelPoint(a, -8), 0, nullptr};
  Send(TVM_HITTEST, 0, reinterpret_cast<HTREEITEM>(&hit));
  flags = hit.flags;
  // Confirms that the offset of -8 from the label point lands on the check box, which the clicks
  // below rely on.
  EXPECT_EQ(flags, static_cast<UINT>(TVHT_ONITEMSTATEICON));
  probe.heard.clear();
  Click(LabelPoint(a, -8));
  Send(TVM_SELECTITEM, TVGN_CARET, b);
  Key(VK_SPACE);
  Key(VK_SPACE);
  // The click on a's box does not select a, so the later choice of b has no old item before the
  // arrow. CLICK comes before ITEMCHANGED, which gives the parent the chance to stop the toggle.
  // The two spaces take b from 1 to 2 and back.
  EXPECT_EQ(probe.heard, treetest::Heard({"CLICK", "ITEMCHANGED a 1>2", "SELCHANGING ->b 0", "SELCHANGED ->b 0", "KEYDOWN 32",
                                "ITEMCHANGED b 1>2", "KEYDOWN 32", "ITEMCHANGED b 2>1"}));
  EXPECT_EQ(SendMessageW(probe.tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_STATEIMAGEMASK),
            INDEXTOSTATEIMAGEMASK(2));
  // A parent that answers NM_CLICK keeps the box as it is.
  probe.hooks[NM_CLICK] = [](NMHDR*) -> LRESULT { return TRUE; };
  // The box was already checked, so a toggle here would return it to 1; staying at 2 shows that
  // the parent's answer held.
  Click(LabelPoint(a, -8));
  EXPECT_EQ(SendMessageW(probe.tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_STATEIMAGEMASK),
            INDEXTOSTATEIMAGEMASK(2));
}

TEST_F(TreeControl, HitTestsNameThePartsOfARow) {
  ASSERT_NE(Make(TVS_HASBUTTONS | TVS_LINESATROOT), nullptr);
  HTREEITEM a = Insert(u"parent");
  Insert(u"child", a);
  RECT label{};
  // TVM_GETITEMRECT reads the item's handle from the first bytes of the rectangle and then writes
  // the result over it. The handle is copied in bytewise because a RECT is made of LONGs.
  std::memcpy(&label, &a, sizeof a);
  // TRUE asks for the label alone; FALSE, as used further down, asks for the whole row.
  ASSERT_TRUE(SendMessageW(probe.tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label)));
  const LONG y = (label.top + label.bottom) / 2;
  struct Case {
    POINT at;
    UINT flags;
    HTREEITEM item;
  };
  // The points are taken from the measured label, so they hold for another font too. With neither
  // images nor check boxes in this tree, the button lies directly left of the label.
  const Case cases[] = {
      {{label.left - 5, y}, TVHT_ONITEMBUTTON, a},  {{label.left + 4, y}, TVHT_ONITEMLABEL, a},
      {{label.right + 5, y}, TVHT_ONITEMRIGHT, a},  {{10, 250}, TVHT_NOWHERE, nullptr},
      {{10, -4}, TVHT_ABOVE, nullptr},              {{250, y}, TVHT_TORIGHT, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
    TVHITTESTINFO hit{c.at, 0, nullptr};
    // The tree writes flags and item into the structure and also returns the item. The casts are
    // there because the helper takes its last argument as an item handle.
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(Send(TVM_HITTEST, 0, reinterpret_cast<HTREEITEM>(&hit))), c.item);
    EXPECT_EQ(hit.flags, c.flags);
  }
  // A click on the button opens the item by mouse.
  probe.heard.clear();
  Click(POINT{label.left - 5, y});
  // A press on the button opens the item without selecting it and without a CLICK line.
  EXPECT_EQ(probe.heard, treetest::Heard({"EXPANDING parent 2", "EXPANDED parent 2"}));
  // A closed item's children have no rectangle.
  Send(TVM_EXPAND, TVE_COLLAPSE, a);
  RECT hidden{};
  // The walk still finds the child of a closed item; just its rectangle is missing.
  HTREEITEM child = Next(a, TVGN_CHILD);
  std::memcpy(&hidden, &child, sizeof child);
  EXPECT_FALSE(SendMessageW(probe.tree, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&hidden)));
}

TEST_F(TreeControl, StaleHandlesAreRefusedEverywhere) {
  ASSERT_NE(Make(TVS_HASBUTTONS | TVS_LINESATROOT), nullptr);
  HTREEITEM keep = Insert(u"keep", TVI_ROOT, TVI_LAST, 1);
  HTREEITEM gone = Insert(u"gone", TVI_ROOT, TVI_LAST, 2);
  Insert(u"under", gone, TVI_LAST, 3);
  probe.heard.clear();
  EXPECT_TRUE(Send(TVM_DELETEITEM, 0, gone));
  // Children are reported before their parent, so data 3 comes ahead of data 2.
  EXPECT_EQ(probe.heard, treetest::Heard({"DELETE 3", "DELETE 2"}));
  // A value that no insertion returned. The tree has to check a handle against its own items
  // before it reads through it.
  const HTREEITEM madeUp = reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(0x7777));
  // The two handles stand for different dangers, one that was valid once and one that never was,
  // and both have to get the same refusals.
  for (HTREEITEM stale : {gone, madeUp}) {
    SCOPED_TRACE(stale == gone ? "a deleted item" : "a made-up handle");
    TVITEMW tv{};
    tv.mask = TVIF_PARAM | TVIF_HANDLE;
    tv.hItem = stale;
    tv.lParam = 55;
    EXPECT_FALSE(SendMessageW(probe.tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv)));
    EXPECT_FALSE(SendMessageW(probe.tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv)));
    EXPECT_FALSE(Send(TVM_DELETEITEM, 0, stale));
    EXPECT_FALSE(Send(TVM_EXPAND, TVE_EXPAND, stale));
    EXPECT_FALSE(Send(TVM_SELECTITEM, TVGN_CARET, stale));
    EXPECT_FALSE(Send(TVM_ENSUREVISIBLE, 0, stale));
    EXPECT_EQ(Send(TVM_EDITLABELW, 0, stale), 0);
    EXPECT_EQ(Next(stale, TVGN_NEXT), nullptr);
    EXPECT_EQ(Next(stale, TVGN_CHILD), nullptr);
    // A stale handle is refused as parent and, on the next line, as the sibling to insert after;
    // in neither case is the item put somewhere else instead.
    EXPECT_EQ(Insert(u"x", stale), nullptr);
    EXPECT_EQ(Insert(u"x", TVI_ROOT, stale), nullptr);
    RECT rect{};
    std::memcpy(&rect, &stale, sizeof stale);
    EXPECT_FALSE(SendMessageW(probe.tree, TVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&rect)));
  }
  // The refused calls have left the tree as it was, with nothing added by the two insertions.
  EXPECT_EQ(Outline(), "keep");
  EXPECT_EQ(Send(TVM_GETCOUNT, 0, nullptr), 1);
  (void)keep;
}

TEST_F(TreeControl, AnItemDeletedDuringItsOwnNotificationGoesWhenItReturns) {
  struct Case {
    const char* name;
    UINT code;
    std::function<void(HTREEITEM)> act;
    // The caret after: a selected item deleted hands it on.
    std::string caret = "-";
  };
  // Each action sends the message that leads to the notification in the same row, and the hook
  // then deletes the item from inside it. In the first case the item already has the caret, which
  // passes to "first"; in the second it is deleted before it can get it.
  const Case cases[] = {
      {"selected", TVN_SELCHANGEDW, [&](HTREEITEM item) { Send(TVM_SELECTITEM, TVGN_CARET, item); }, "first"},
      {"asked to select", TVN_SELCHANGINGW, [&](HTREEITEM item) { Send(TVM_SELECTITEM, TVGN_CARET, item); }},
      {"opening", TVN_ITEMEXPANDINGW, [&](HTREEITEM item) { Send(TVM_EXPAND, TVE_EXPAND, item); }},
      {"opened", TVN_ITEMEXPANDEDW, [&](HTREEITEM item) { Send(TVM_EXPAND, TVE_EXPAND, item); }},
      {"being deleted", TVN_DELETEITEMW, [&](HTREEITEM item) { Send(TVM_DELETEITEM, 0, item); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(Make(TVS_HASBUTTONS | TVS_LINESATROOT), nullptr);
    Insert(u"first");
    // The 8 is the mark by which the hook recognises this item's record after the item itself is
    // gone.
    HTREEITEM item = Insert(u"doomed", TVI_ROOT, TVI_LAST, 8);
    Insert(u"inside", item);
    bool refused = false;
    probe.hooks[c.code] = [&](NMHDR* hdr) -> LRESULT {
      auto* nm = reinterpret_cast<NMTREEVIEWW*>(hdr);
      // A deletion describes its item in itemOld and an expansion in itemNew; a selection change
      // may fill both, and there the new one counts.
      HTREEITEM subject = nm->itemNew.hItem ? nm->itemNew.hItem : nm->itemOld.hItem;
      // The hook also hears of other items, such as the child that goes first or the sibling that
      // receives the caret, and must leave those alone.
      if (subject != item) return 0;
      // During TVN_DELETEITEM the item is already on its way out, so a second delete may be
      // refused there; in the other cases it has to succeed.
      EXPECT_TRUE(Send(TVM_DELETEITEM, 0, item) || c.code == TVN_DELETEITEMW);
      // Gone for every call at once; the record the parent holds still reads.
      refused = !Send(TVM_ENSUREVISIBLE, 0, item) && nm->itemNew.lParam + nm->itemOld.lParam == 8;
      return 0;
    };
    c.act(item);
    // The flag starts as false, so this also shows that the hook ran for the item.
    EXPECT_TRUE(refused);
    EXPECT_EQ(Outline(), "first");
    EXPECT_EQ(TreeName(probe.tree, Next(nullptr, TVGN_CARET)), c.caret);
    // The hook holds a reference to a local of this turn of the loop and must go before the next
    // turn. It goes before DestroyWindow, too, so that notifications sent while the tree is torn
    // down do not reach it.
    probe.hooks.clear();
    DestroyWindow(parent);
    parent = nullptr;
  }
}

TEST_F(TreeControl, DragsDoubleAndRightClicksTellTheParent) {
  struct Case {
    const char* name;
    DWORD style;
    std::function<void(HTREEITEM)> act;
    treetest::Heard heard;
    bool expanded;
  };
  // Presses on the label, moves by dx and lets go there. With a dx of 0 no move is sent, which
  // makes it a click; 10 pixels are enough for the tree to see a drag.
  const auto press = [this](HTREEITEM item, UINT down, UINT up, int dx) {
    const POINT at = LabelPoint(item);
    SendMessageW(probe.tree, down, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    if (dx) SendMessageW(probe.tree, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x + dx, at.y));
    SendMessageW(probe.tree, up, 0, MAKELPARAM(at.x + dx, at.y));
  };
  // The left press selects before the drag begins, and with dragging switched off the selection is
  // what remains. The right button neither selects nor opens. A double click opens the item
  // without changing the selection.
  const Case cases[] = {
      {"a drag of a label", 0, [&](HTREEITEM item) { press(item, WM_LBUTTONDOWN, WM_LBUTTONUP, 10); },
       {"SELCHANGING ->top 1", "SELCHANGED ->top 1", "BEGINDRAG top 0"}, false},
      {"no drag with TVS_DISABLEDRAGDROP", TVS_DISABLEDRAGDROP,
       [&](HTREEITEM item) { press(item, WM_LBUTTONDOWN, WM_LBUTTONUP, 10); },
       {"SELCHANGING ->top 1", "SELCHANGED ->top 1"}, false},
      {"a right drag", 0, [&](HTREEITEM item) { press(item, WM_RBUTTONDOWN, WM_RBUTTONUP, 10); },
       {"BEGINRDRAG"}, false},
      {"a right click", 0, [&](HTREEITEM item) { press(item, WM_RBUTTONDOWN, WM_RBUTTONUP, 0); },
       {"RCLICK"}, false},
      {"a double click opens the item", 0,
       [&](HTREEITEM item) { press(item, WM_LBUTTONDBLCLK, WM_LBUTTONUP, 0); },
       {"DBLCLK", "EXPANDING top 2", "EXPANDED top 2"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(Make(TVS_HASBUTTONS | TVS_LINESATROOT | c.style), nullptr);
    HTREEITEM top = Insert(u"top");
    Insert(u"inside", top);
    probe.heard.clear();
    c.act(top);
    EXPECT_EQ(probe.heard, c.heard);
    EXPECT_EQ(SendMessageW(probe.tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(top), TVIS_EXPANDED) != 0,
              c.expanded);
    DestroyWindow(parent);
    parent = nullptr;
  }
}

TEST_F(TreeControl, TheLookMessagesAnswerWhatWasSetBefore) {
  ASSERT_NE(Make(TVS_HASBUTTONS), nullptr);
  HTREEITEM item = Insert(u"label");
  struct Case {
    UINT set, get;
    LPARAM value;
    WPARAM wValue;
  };
  // Colours travel in lParam and sizes in wParam, and the unused one is 0. The check after the
  // setting picks whichever is not 0, so each row needs exactly one value other than 0.
  const Case cases[] = {
      {TVM_SETBKCOLOR, TVM_GETBKCOLOR, static_cast<LPARAM>(RGB(1, 2, 3)), 0},
      {TVM_SETTEXTCOLOR, TVM_GETTEXTCOLOR, static_cast<LPARAM>(RGB(4, 5, 6)), 0},
      {TVM_SETINSERTMARKCOLOR, TVM_GETINSERTMARKCOLOR, static_cast<LPARAM>(RGB(7, 8, 9)), 0},
      {TVM_SETINDENT, TVM_GETINDENT, 0, 25},
      {TVM_SETITEMHEIGHT, TVM_GETITEMHEIGHT, 0, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    const LRESULT before = SendMessageW(probe.tree, c.get, 0, 0);
    const LRESULT answer = SendMessageW(probe.tree, c.set, c.wValue, c.value);
    // TVM_SETINDENT has no return value to compare, so just its effect is checked.
    if (c.set != TVM_SETINDENT) {
      EXPECT_EQ(answer, before);
    }
    EXPECT_EQ(SendMessageW(probe.tree, c.get, 0, 0), c.wValue ? static_cast<LRESULT>(c.wValue) : c.value);
  }
  // The rows follow the height given; the drag image is the label's size.
  RECT row{};
  std::memcpy(&row, &item, sizeof item);
  ASSERT_TRUE(SendMessageW(probe.tree, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&row)));
  // The 30 comes from the last row of the table, whose setting is still in force here.
  EXPECT_EQ(row.bottom - row.top, 30);
  auto image = reinterpret_cast<HIMAGELIST>(Send(TVM_CREATEDRAGIMAGE, 0, item));
  ASSERT_NE(image, nullptr);
  int cx = 0, cy = 0;
  EXPECT_TRUE(ImageList_GetIconSize(image, &cx, &cy));
  EXPECT_EQ(cy, 30);
  EXPECT_GT(cx, 10);
  EXPECT_EQ(ImageList_GetImageCount(image), 1);
  // The caller owns the image list made for the drag and has to destroy it.
  ImageList_Destroy(image);
  EXPECT_EQ(Send(TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(0x4444))), 0);
  EXPECT_TRUE(Send(TVM_SETINSERTMARK, TRUE, item));
  EXPECT_FALSE(Send(TVM_SETINSERTMARK, TRUE, reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(0x4444))));
}

TEST_F(TreeControl, ADeletedCaretMovesToTheNextSiblingThePreviousOrTheParent) {
  ASSERT_NE(Make(TVS_HASBUTTONS | TVS_LINESATROOT), nullptr);
  HTREEITEM parentItem = Insert(u"parent");
  HTREEITEM a = Insert(u"a", parentItem), b = Insert(u"b", parentItem), c = Insert(u"c", parentItem);
  struct Step {
    HTREEITEM select, remove;
    std::string caret;
    treetest::Heard heard;
  };
  // The tree starts as parent(a,b,c). Without b the caret goes to the next sibling c; c has no
  // next one, so it goes back to a; a is the last child, so it goes to the parent; the parent is
  // alone, so nothing is left to select. The lines show no old item before the arrow, because it
  // is already gone when the parent is asked.
  const Step steps[] = {
      {b, b, "c", {"DELETE 0", "SELCHANGING ->c 0", "SELCHANGED ->c 0"}},
      {c, c, "a", {"DELETE 0", "SELCHANGING ->a 0", "SELCHANGED ->a 0"}},
      {a, a, "parent", {"DELETE 0", "SELCHANGING ->parent 0", "SELCHANGED ->parent 0"}},
      {parentItem, parentItem, "-", {"DELETE 0"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(TreeName(probe.tree, step.remove));
    Send(TVM_SELECTITEM, TVGN_CARET, step.select);
    // Emptied after the selection, so the lines compared are those of the deletion alone.
    probe.heard.clear();
    EXPECT_TRUE(Send(TVM_DELETEITEM, 0, step.remove));
    EXPECT_EQ(TreeName(probe.tree, Next(nullptr, TVGN_CARET)), step.caret);
    EXPECT_EQ(probe.heard, step.heard);
  }
  // Deleting everything selects nothing on the way.
  for (const char16_t* text : {u"x", u"y"}) Insert(text);
  Send(TVM_SELECTITEM, TVGN_CARET, Next(nullptr, TVGN_ROOT));
  probe.heard.clear();
  // Deleting TVI_ROOT empties the tree. Handing the caret on from x to y would add selection lines
  // here, and there are none.
  EXPECT_TRUE(Send(TVM_DELETEITEM, 0, TVI_ROOT));
  EXPECT_EQ(probe.heard, (treetest::Heard{"DELETE 0", "DELETE 0"}));
  EXPECT_EQ(Next(nullptr, TVGN_CARET), nullptr);
}

TEST_F(TreeControl, InfoTipsShowTheParentsTextForTheItemUnderThePointer) {
  ASSERT_NE(Make(TVS_HASBUTTONS | TVS_INFOTIP), nullptr);
  // A tip shows over a window that shows.
  ShowWindow(parent, SW_SHOW);
  HTREEITEM a = Insert(u"alpha", TVI_ROOT, TVI_LAST, 1);
  HTREEITEM b = Insert(u"beta", TVI_ROOT, TVI_LAST, 2);
  // The text goes into the buffer the tree provides, with its closing zero written by hand,
  // because copy takes just the characters. The item is recognised by its data, 1 or 2.
  probe.hooks[TVN_GETINFOTIPW] = [&](NMHDR* hdr) -> LRESULT {
    auto* tip = reinterpret_cast<NMTVGETINFOTIPW*>(hdr);
    const std::u16string text = u"tip of " + std::u16string(tip->lParam == 1 ? u"alpha" : u"beta");
    std::copy(text.begin(), text.end(), tip->pszText);
    tip->pszText[text.size()] = u'\0';
    return 0;
  };
  auto tips = reinterpret_cast<HWND>(Send(TVM_GETTOOLTIPS, 0, nullptr));
  ASSERT_NE(tips, nullptr);
  // The tip appears after a delay, so the messages waiting in the queue have to be dispatched
  // between the looks; without that its timer would not run. Text and visibility are checked
  // together.
  const auto shows = [&](const std::u16string& text) {
    return testsupport::Eventually([&] {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      WCHAR shown[64] = {};
      SendMessageW(tips, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(shown));
      return IsWindowVisible(tips) && std::u16string(shown) == text;
    });
  };
  // The second item is reached while the first one's tip may still show, so the text has to change
  // and not merely be there.
  for (HTREEITEM item : {a, b}) {
    const POINT at = LabelPoint(item);
    SendMessageW(probe.tree, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    EXPECT_TRUE(shows(item == a ? u"tip of alpha" : u"tip of beta"));
  }
  // Without TVS_INFOTIP there is no tip control.
  DestroyWindow(parent);
  parent = nullptr;
  ASSERT_NE(Make(TVS_HASBUTTONS), nullptr);
  EXPECT_EQ(Send(TVM_GETTOOLTIPS, 0, nullptr), 0);
}

TEST_F(TreeControl, LineScrollsMoveTheTopRowOneShownItemAndStopAtBothEnds) {
  ASSERT_NE(Make(TVS_HASBUTTONS), nullptr);
  std::vector<HTREEITEM> items;
  // The names repeat after 26 rows, so the checks compare handles and not texts. Sixty rows have
  // to be more than the window can show, or the scrolls would move nothing.
  for (int i = 0; i < 60; ++i) items.push_back(Insert((u"row" + std::u16string(1, char16_t(u'A' + i % 26))).c_str()));
  Insert(u"hidden child", items[0]);  // closed: no row of its own
  const int full = static_cast<int>(Send(TVM_GETVISIBLECOUNT, 0, nullptr));
  ASSERT_GT(full, 2);
  // Asks the tree anew at each use, so it gives the top row after the scroll just sent.
  auto top = [&] { return Next(nullptr, TVGN_FIRSTVISIBLE); };
  SendMessageW(probe.tree, WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_EQ(top(), items[0]) << "nothing above the first row";
  SendMessageW(probe.tree, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(top(), items[1]) << "the closed item's child is passed over";
  SendMessageW(probe.tree, WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_EQ(top(), items[0]);
  // More steps than there are rows, so the scroll is sure to meet its end.
  for (int i = 0; i < 100; ++i) SendMessageW(probe.tree, WM_VSCROLL, SB_LINEDOWN, 0);
  // With 12 full rows the top stops at item 60 - 12 = 48, and rows 48 to 59 fill the window. The
  // hidden child has no row and is not counted.
  EXPECT_EQ(top(), items[items.size() - static_cast<size_t>(full)]) << "the last page stays full";
}

}  // namespace
