// The combo box without a screen: each case sends a sequence of messages to
// a new combo box of a style (each with the answer Windows gives) and
// compares its items, its selection, its field's text and the notifications
// its parent heard, in order, with what Windows gives: filling sorted with
// item data, selecting by data and by string, the dropped list with the
// keyboard and the mouse (CBN_SELCHANGE as the selection moves, CBN_CLOSEUP
// and then CBN_SELENDOK or CBN_SELENDCANCEL), typing into a drop-down's
// field under its limit, the caret keys moving in that field. Then the
// exact copies of CB_GETLBTEXT.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ControlProbe.h"
#include "ui/AfxCtrls.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"

using controltest::Notifications;
using controltest::Step;

namespace {

// The index is the answer expected, so it says where the item lands: in the sorted case "Apple" is
// added after "pear" and still answers 0.
Step ComboAdd(std::u16string text, LRESULT index) { return {CB_ADDSTRING, 0, 0, std::move(text), index}; }
// An lParam of 1 is a repeat count of one with the Alt bit clear; the Alt+Down step is written out
// by hand because it needs WM_SYSKEYDOWN and that bit.
Step ComboKey(WPARAM vk) { return {WM_KEYDOWN, vk, 1}; }
// No key message goes with the character. 0x08 sent this way is Backspace.
Step ComboChar(char16_t c) { return {WM_CHAR, c, 1}; }
// A click in the field, or on an item of the list dropped below it (the
// field and every item as high as the combo box answers).
Step ComboClickField() { return {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 3)}; }

// The steps and clicks are the input and the members after them the state expected once both are
// done; nothing is compared between the two except the steps' own answers.
struct ComboCase {
  const char* name;
  DWORD style;
  std::vector<Step> steps;
  // Clicks on the dropped list's items, after the steps.
  std::vector<int> itemClicks;
  // In index order, so a sorted combo box lists them by text and the others as they were added.
  std::vector<std::u16string> items;
  // CB_ERR when no item is selected. It is checked apart from the text, as typing into a field can
  // change the text and leave the selection at its item.
  int selected;
  std::u16string text;
  bool dropped;
  // Compared as a whole: an extra code fails like a missing one, and an empty list says that the
  // messages sent tell the parent nothing.
  std::vector<UINT> notified;
};

// The answers 0, 1, 2 hold only without CBS_SORT; sorted, "apple" would answer 0. The order is
// deliberately not alphabetical, so an index shows that nothing was sorted.
const std::vector<Step> kComboFruit = {ComboAdd(u"pear", 0), ComboAdd(u"apple", 1), ComboAdd(u"fig", 2)};

// Works on a copy, so each case starts from the same three items whatever it adds.
std::vector<Step> ComboWith(std::vector<Step> more) {
  std::vector<Step> steps = kComboFruit;
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

TEST(ComboBoxControl, MessageSequencesAnswerAndNotifyInWindowsOrder) {
  // The caret case, traced: End and s give "pears", Home and x "xpears", Right steps over the p
  // and y gives "xpyears", Left goes back before the y and z gives "xpzyears"; item 0 stays
  // selected throughout. Under the limit of 2, a and b go in, c is refused without a notification
  // and Backspace leaves "a", hence three pairs of codes and not four. In the closed list Down
  // selects item 0, End item 2, and the last Down has nowhere to go, so two CBN_SELCHANGE.
  const ComboCase cases[] = {
      {"a sorted list keeps each item's data; selecting by data selects its item",
       CBS_DROPDOWNLIST | CBS_SORT,
       {ComboAdd(u"pear", 0), {CB_SETITEMDATA, 0, 3}, ComboAdd(u"Apple", 0), {CB_SETITEMDATA, 0, 1},
        ComboAdd(u"fig", 1), {CB_SETITEMDATA, 1, 2}, {CB_GETITEMDATA, 2, 0, {}, 3}, {CB_SETCURSEL, 2, 0, {}, 2},
        {CB_GETITEMDATA, 9, 0, {}, CB_ERR}},
       {}, {u"Apple", u"fig", u"pear"}, 2, u"pear", false, {}},
      {"selecting by the start of a string; a string in no item changes nothing",
       CBS_DROPDOWNLIST,
       ComboWith({{CB_SELECTSTRING, static_cast<WPARAM>(-1), 0, u"AP", 1},
                  {CB_SELECTSTRING, static_cast<WPARAM>(-1), 0, u"kiwi", CB_ERR},
                  {CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), 0, u"FIG", 2}}),
       {}, {u"pear", u"apple", u"fig"}, 1, u"apple", false, {}},
      {"CB_SETCURSEL -1 empties a drop-down's field and answers CB_ERR",
       CBS_DROPDOWN,
       ComboWith({{CB_SETCURSEL, 0, 0, {}, 0}, {CB_SETCURSEL, static_cast<WPARAM>(-1), 0, {}, CB_ERR},
                  {CB_GETCURSEL, 0, 0, {}, CB_ERR}}),
       {}, {u"pear", u"apple", u"fig"}, CB_ERR, u"", false, {}},
      {"arrows in the dropped list tell each move, Enter closes it and tells the end",
       CBS_DROPDOWNLIST,
       ComboWith({{CB_SETCURSEL, 0, 0, {}, 0}, ComboKey(VK_F4), {CB_GETDROPPEDSTATE, 0, 0, {}, TRUE}, ComboKey(VK_DOWN),
                  ComboKey(VK_DOWN), ComboKey(VK_RETURN)}),
       {}, {u"pear", u"apple", u"fig"}, 2, u"fig", false,
       {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELCHANGE, CBN_CLOSEUP, CBN_SELENDOK}},
      {"Escape closes the dropped list and gives the choice up",
       CBS_DROPDOWNLIST,
       ComboWith({{WM_SYSKEYDOWN, VK_DOWN, 0x20000001}, ComboKey(VK_DOWN), ComboKey(VK_ESCAPE)}),
       {}, {u"pear", u"apple", u"fig"}, 0, u"pear", false, {CBN_DROPDOWN, CBN_SELCHANGE, CBN_CLOSEUP, CBN_SELENDCANCEL}},
      {"arrows in a closed drop-down list select at once",
       CBS_DROPDOWNLIST,
       ComboWith({ComboKey(VK_DOWN), ComboKey(VK_END), ComboKey(VK_DOWN)}),
       {}, {u"pear", u"apple", u"fig"}, 2, u"fig", false, {CBN_SELCHANGE, CBN_SELCHANGE}},
      {"typed characters select the next item beginning with them",
       CBS_DROPDOWNLIST,
       ComboWith({ComboChar(u'f'), ComboChar(u'z')}),
       {}, {u"pear", u"apple", u"fig"}, 2, u"fig", false, {CBN_SELCHANGE}},
      {"typing into a drop-down's field tells CBN_EDITUPDATE and CBN_EDITCHANGE, under its limit",
       CBS_DROPDOWN,
       ComboWith({{CB_LIMITTEXT, 2, 0, {}, TRUE}, ComboChar(u'a'), ComboChar(u'b'), ComboChar(u'c'), ComboChar(0x08)}),
       {}, {u"pear", u"apple", u"fig"}, CB_ERR, u"a", false,
       {CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_EDITCHANGE}},
      {"in a drop-down's field Home, End and the arrows across move the caret and choose no item",
       CBS_DROPDOWN,
       ComboWith({{CB_SETCURSEL, 0, 0, {}, 0}, ComboKey(VK_END), ComboChar(u's'), ComboKey(VK_HOME), ComboChar(u'x'),
                  ComboKey(VK_RIGHT), ComboChar(u'y'), ComboKey(VK_LEFT), ComboChar(u'z')}),
       {}, {u"pear", u"apple", u"fig"}, 0, u"xpzyears", false,
       {CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE,
        CBN_EDITCHANGE}},
      {"WM_SETTEXT on a drop-down list selects the item of that text",
       CBS_DROPDOWNLIST,
       ComboWith({{WM_SETTEXT, 0, 0, u"FIG", TRUE}, {WM_SETTEXT, 0, 0, u"kiwi", CB_ERR}}),
       {}, {u"pear", u"apple", u"fig"}, 2, u"fig", false, {}},
      {"CB_SHOWDROPDOWN drops the list and closes it, telling no end of a choice",
       CBS_DROPDOWNLIST,
       ComboWith({{CB_SHOWDROPDOWN, TRUE, 0, {}, TRUE}, {CB_SHOWDROPDOWN, FALSE, 0, {}, TRUE}}),
       {}, {u"pear", u"apple", u"fig"}, CB_ERR, u"", false, {CBN_DROPDOWN, CBN_CLOSEUP}},
      {"a click drops the list, a click on an item chooses it",
       CBS_DROPDOWNLIST,
       ComboWith({ComboClickField()}),
       {1}, {u"pear", u"apple", u"fig"}, 1, u"apple", false,
       {CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_CLOSEUP, CBN_SELENDOK}},
      {"the focus leaving closes the dropped list as given up",
       CBS_DROPDOWNLIST,
       ComboWith({ComboKey(VK_F4), {WM_KILLFOCUS, 0, 0}}),
       {}, {u"pear", u"apple", u"fig"}, CB_ERR, u"", false,
       {CBN_DROPDOWN, CBN_CLOSEUP, CBN_SELENDCANCEL, CBN_KILLFOCUS}},
  };
  for (const ComboCase& c : cases) {
    SCOPED_TRACE(c.name);
    HWND parent = controltest::MakeProbeParent();
    HWND combo = controltest::MakeControl(parent, u"COMBOBOX", c.style, 500, u"", RECT{10, 10, 160, 200});
    // Leaves the whole test, not just this case, as nothing below means anything without a window.
    ASSERT_NE(combo, nullptr);
    controltest::SendSteps(combo, c.steps);
    // An index of -1 asks for the field's height, 0 for an item's.
    const LRESULT field = SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    const LRESULT item = SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0);
    for (int clicked : c.itemClicks) {
      // The middle of the item, in the combo box's own coordinates: with a field of 20 and items
      // of 16, item 1 is hit at 20 + 16 + 8 = 44. The steps must have left the list dropped.
      const LPARAM at = MAKELPARAM(5, field + item * clicked + item / 2);
      SendMessageW(combo, WM_LBUTTONDOWN, MK_LBUTTON, at);
      SendMessageW(combo, WM_LBUTTONUP, 0, at);
    }
    std::vector<std::u16string> items;
    for (int i = 0; i < SendMessageW(combo, CB_GETCOUNT, 0, 0); ++i) {
      // CB_GETLBTEXT takes no buffer size, so the room is made from the length plus one for the
      // terminator, which is taken off again before comparing.
      std::u16string text(static_cast<size_t>(SendMessageW(combo, CB_GETLBTEXTLEN, i, 0)) + 1, u'\0');
      SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
      text.pop_back();
      items.push_back(text);
    }
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), c.selected);
    char16_t text[32] = {};
    SendMessageW(combo, WM_GETTEXT, 32, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::u16string(text), c.text);
    EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0, c.dropped);
    // Read after the queries above, so a query that notified the parent would fail the case too.
    const std::vector<UINT> codes = controltest::NotifiedCodes();
    EXPECT_EQ(codes, c.notified);
    DestroyWindow(parent);
  }
}

TEST(ComboBoxControl, ItsWindowKeepsTheFieldsHeightAndTextsAreCopiedExactly) {
  HWND parent = controltest::MakeProbeParent();
  HWND combo = controltest::MakeControl(parent, u"COMBOBOX", CBS_DROPDOWN, 501, u"", RECT{0, 0, 150, 200});
  RECT rect{};
  GetClientRect(combo, &rect);
  // The 200 asked for at creation doesn't become the window's height; the client area is as high
  // as the field alone.
  EXPECT_EQ(rect.bottom, SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
  EXPECT_LT(rect.bottom, 200);
  for (const char16_t* text : {u"", u"one", u"a longer one"}) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  for (int i = 0; i < 3; ++i) {
    const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, i, 0);
    // Room for the terminator and two more marks: "one" must leave "one", a null and "##", which
    // shows a copy that writes too far.
    std::u16string buffer(static_cast<size_t>(length) + 3, u'#');
    EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buffer.data())), length);
    // The null is built by count because a literal beginning with one would convert to an empty
    // string.
    EXPECT_EQ(buffer.substr(static_cast<size_t>(length)), std::u16string(1, u'\0') + u"##");
  }
  std::u16string untouched(6, u'#');
  // Index 3 is one past the last item: the answer is an error and the buffer keeps its marks.
  EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(untouched.data())), CB_ERR);
  EXPECT_EQ(untouched, u"######");
  // Here -1 is no item, and does not mean the field as it does for CB_GETITEMHEIGHT.
  EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(-1), 0), CB_ERR);
  // The field's selection, the dropped width and the cue banner.
  SetWindowTextW(combo, u"typed");
  // Start in the low word, end in the high word: 1 to 3 selects the "yp" of "typed".
  EXPECT_EQ(SendMessageW(combo, CB_SETEDITSEL, 0, MAKELPARAM(1, 3)), TRUE);
  DWORD start = 0, end = 0;
  SendMessageW(combo, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 1u);
  EXPECT_EQ(end, 3u);
  // Wider than the window's 150, so the answer can't be the window's own width.
  EXPECT_EQ(SendMessageW(combo, CB_SETDROPPEDWIDTH, 220, 0), 220);
  EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0), 220);
  EXPECT_TRUE(SendMessageW(combo, CB_SETCUEBANNER, 0, reinterpret_cast<LPARAM>(u"Choose")));
  DestroyWindow(parent);
}

}  // namespace
