// The list box without a screen: each case sends a sequence of messages to
// a new list of a style (each with the answer Windows gives) and compares
// its items, their data, the selection and the notifications the parent
// heard with what Windows gives for that sequence: filling, sorting with
// item data, selecting by data and by string, multiple and extended
// selection, resetting, the user's clicks, keys and typed characters. Then
// the exact copies of LB_GETTEXT, owner-drawn variable heights laid out and
// drawn, and the owner's order of items without strings.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "controls/ControlProbe.h"
#include "ui/AfxCtrls.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "win32/TextConv.h"

using controltest::Notifications;

namespace {

using ListStep = controltest::Step;

// The index is the answer expected from LB_ADDSTRING. In a sorted list it is the place where the
// text lands, so "Apple" added after "pear" is expected at 0.
ListStep ListAdd(std::u16string text, LRESULT index) { return {LB_ADDSTRING, 0, 0, std::move(text), index}; }
// The index is the item's place at that moment, so in a sorted list this step must directly follow
// the one that placed the item.
ListStep ListData(int index, LPARAM data) { return {LB_SETITEMDATA, static_cast<WPARAM>(index), data, {}, TRUE}; }
// For steps that need no lParam number. What wParam means depends on the message: an item for
// LB_GETSEL, but for the LB_FINDSTRING family the item after which the search starts, with -1 for
// the beginning.
ListStep ListAsk(UINT message, WPARAM wParam, LRESULT answer, std::optional<std::u16string> text = {}) {
  return {message, wParam, 0, std::move(text), answer};
}
// One sequence and the state expected once all its steps are sent. The cases are filled in by
// position, so the order of the fields matters. Items that were given no data are expected to hold
// 0.
struct ListCase {
  const char* name;
  DWORD style;
  std::vector<ListStep> steps;
  std::vector<std::u16string> items;
  std::vector<ULONG_PTR> data;
  std::vector<int> selected;
  // The answer to LB_GETCURSEL, kept apart from selected because the two can differ. In the
  // multiple-selection case item 1 is deselected last, so it is the current item, 1, while {0, 2}
  // are selected.
  int curSel;
  std::vector<UINT> notified;
};

// LB_GETTEXTLEN does not count the terminator that LB_GETTEXT writes, so the buffer is one longer
// and its last character is dropped afterwards.
std::vector<std::u16string> ListTexts(HWND list) {
  std::vector<std::u16string> texts;
  const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    std::u16string text(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, u'\0');
    SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
    text.pop_back();
    texts.push_back(text);
  }
  return texts;
}

TEST(ListBoxControl, MessageSequencesAnswerAsWindowsDoes) {
  // The typing case shows how to trace a sequence: Down goes from 0 to 1, 'b' on to the next match
  // at 2, 'c' to 3, 'z' finds nothing, Home goes to 0, the second Home changes nothing and End
  // goes to 3. That makes five changes and five notifications. Searches wrap as well: in the case
  // with "one", "two" and "three", looking for "t" after item 2 passes the end and finds item 1.
  const ListCase cases[] = {
      {"an unsorted list keeps the order it is given; LB_INSERTSTRING puts an item before another",
       LBS_NOTIFY,
       {ListAdd(u"pear", 0), ListAdd(u"apple", 1), {LB_INSERTSTRING, 1, 0, u"fig", 1}, {LB_INSERTSTRING, 9, 0, u"x", LB_ERR},
        {LB_INSERTSTRING, static_cast<WPARAM>(-1), 0, u"kiwi", 3}, ListAsk(LB_GETCOUNT, 0, 4)},
       {u"pear", u"fig", u"apple", u"kiwi"}, {0, 0, 0, 0}, {}, LB_ERR, {}},
      {"a sorted list places items without regard to case and their data stays with them",
       LBS_SORT,
       {ListAdd(u"pear", 0), ListData(0, 30), ListAdd(u"Apple", 0), ListData(0, 10), ListAdd(u"banana", 1),
        ListData(1, 20), ListAdd(u"avocado", 1), ListAsk(LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), 2, u"BANANA"),
        ListAsk(LB_GETITEMDATA, 2, 20), ListAsk(LB_GETITEMDATA, 7, LB_ERR)},
       {u"Apple", u"avocado", u"banana", u"pear"}, {10, 0, 20, 30}, {}, LB_ERR, {}},
      {"selecting by data and by the start of a string, searching on after an item and around",
       0,
       {ListAdd(u"one", 0), ListData(0, 101), ListAdd(u"two", 1), ListData(1, 102), ListAdd(u"three", 2),
        ListData(2, 103), {LB_SETCURSEL, 2, 0, {}, 2}, ListAsk(LB_SELECTSTRING, static_cast<WPARAM>(-1), 1, u"TW"),
        ListAsk(LB_FINDSTRING, 1, 2, u"t"), ListAsk(LB_FINDSTRING, 2, 1, u"t"), ListAsk(LB_FINDSTRING, 0, LB_ERR, u"z"),
        ListAsk(LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), LB_ERR, u"tw")},
       {u"one", u"two", u"three"}, {101, 102, 103}, {1}, 1, {}},
      {"LB_SETCURSEL -1 clears the selection and answers LB_ERR; past the end changes nothing",
       0,
       {ListAdd(u"a", 0), ListAdd(u"b", 1), {LB_SETCURSEL, 1, 0, {}, 1}, {LB_SETCURSEL, 5, 0, {}, LB_ERR},
        ListAsk(LB_GETCURSEL, 0, 1), {LB_SETCURSEL, static_cast<WPARAM>(-1), 0, {}, LB_ERR},
        ListAsk(LB_GETSELCOUNT, 0, LB_ERR), {LB_SETSEL, TRUE, 0, {}, LB_ERR}},
       {u"a", u"b"}, {0, 0}, {}, LB_ERR, {}},
      {"a multiple-selection list selects each item apart, or all with -1",
       LBS_MULTIPLESEL,
       {ListAdd(u"a", 0), ListAdd(u"b", 1), ListAdd(u"c", 2), {LB_SETSEL, TRUE, 0, {}, 0}, {LB_SETSEL, TRUE, 2, {}, 0},
        ListAsk(LB_GETSELCOUNT, 0, 2), {LB_SETCURSEL, 1, 0, {}, LB_ERR}, ListAsk(LB_GETSEL, 1, 0),
        ListAsk(LB_GETSEL, 2, 1), ListAsk(LB_GETSEL, 3, LB_ERR), {LB_SETSEL, TRUE, static_cast<LPARAM>(-1), {}, 0},
        {LB_SETSEL, FALSE, 1, {}, 0}, ListAsk(LB_GETCURSEL, 0, 1)},
       {u"a", u"b", u"c"}, {0, 0, 0}, {0, 2}, 1, {}},
      {"deleting and resetting tell the owner of each item with data",
       0,
       {ListAdd(u"a", 0), ListData(0, 7), ListAdd(u"b", 1), ListAdd(u"c", 2), ListData(2, 9),
        {LB_DELETESTRING, 1, 0, {}, 2}, {LB_DELETESTRING, 5, 0, {}, LB_ERR}, {LB_RESETCONTENT, 0, 0, {}, 0},
        ListAdd(u"d", 0)},
       {u"d"}, {0}, {}, LB_ERR, {}},
      {"the user's keys and typed characters select and tell LBN_SELCHANGE; the program's calls tell nothing",
       LBS_NOTIFY,
       {ListAdd(u"apple", 0), ListAdd(u"banana", 1), ListAdd(u"blueberry", 2), ListAdd(u"cherry", 3),
        {LB_SETCURSEL, 0, 0, {}, 0}, {WM_KEYDOWN, VK_DOWN, 1}, {WM_CHAR, u'b', 1}, {WM_CHAR, u'c', 1},
        {WM_CHAR, u'z', 1}, {WM_KEYDOWN, VK_HOME, 1}, {WM_KEYDOWN, VK_HOME, 1}, {WM_KEYDOWN, VK_END, 1}},
       {u"apple", u"banana", u"blueberry", u"cherry"}, {0, 0, 0, 0}, {3}, 3,
       {LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE}},
      {"without LBS_NOTIFY the user's selection tells nothing",
       0,
       {ListAdd(u"a", 0), ListAdd(u"b", 1), {WM_KEYDOWN, VK_DOWN, 1}, {WM_KEYDOWN, VK_DOWN, 1}},
       {u"a", u"b"}, {0, 0}, {1}, 1, {}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own parent and list, so neither items nor selection carry over from the
    // case before.
    HWND parent = controltest::MakeProbeParent();
    HWND list = controltest::MakeControl(parent, u"LISTBOX", c.style, 400, u"", RECT{0, 0, 150, 200});
    ASSERT_NE(list, nullptr);
    controltest::SendSteps(list, c.steps);
    EXPECT_EQ(ListTexts(list), c.items);
    std::vector<ULONG_PTR> data;
    std::vector<int> selected;
    // The loop runs over the expected items, not the list's own count; a difference in count has
    // already shown up in the comparison of the texts.
    for (int i = 0; i < static_cast<int>(c.items.size()); ++i) {
      data.push_back(static_cast<ULONG_PTR>(SendMessageW(list, LB_GETITEMDATA, i, 0)));
      // LB_GETSEL answers LB_ERR, a negative number, for a bad index, so only answers above 0
      // count as selected.
      if (SendMessageW(list, LB_GETSEL, i, 0) > 0) selected.push_back(i);
    }
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(selected, c.selected);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), c.curSel);
    // The codes are read before the parent is destroyed, so nothing sent while the windows close
    // can get into the comparison.
    const std::vector<UINT> codes = controltest::NotifiedCodes();
    EXPECT_EQ(codes, c.notified);
    DestroyWindow(parent);
  }
}

// Item 1 is never given data, and the owner is expected to hear nothing about it.
TEST(ListBoxControl, DeletedItemsWithDataAreToldToTheOwnerAlsoWhenTheListGoes) {
  HWND parent = controltest::MakeProbeParent();
  HWND list = controltest::MakeControl(parent, u"LISTBOX", 0, 401);
  for (const char16_t* text : {u"a", u"b", u"c", u"d"}) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  SendMessageW(list, LB_SETITEMDATA, 0, 7);
  SendMessageW(list, LB_SETITEMDATA, 2, 9);
  SendMessageW(list, LB_SETITEMDATA, 3, 11);
  // Removes "c" and its 9 from the middle, so "d" with 11 moves down to index 2.
  SendMessageW(list, LB_DELETESTRING, 2, 0);
  EXPECT_EQ(controltest::DeletedItems(), (std::vector<ULONG_PTR>{9}));
  DestroyWindow(list);
  // What is left goes from the last item to the first: 11 for "d", nothing for "b", then 7 for
  // "a". The probe keeps adding to one list, so the earlier 9 still stands in front.
  EXPECT_EQ(controltest::DeletedItems(), (std::vector<ULONG_PTR>{9, 11, 7}));
  DestroyWindow(parent);
}

TEST(ListBoxControl, TextsAreCopiedExactlyAndAnIndexOutOfRangeWritesNothing) {
  HWND parent = controltest::MakeProbeParent();
  HWND list = controltest::MakeControl(parent, u"LISTBOX", 0, 402);
  // The empty text checks that a length of 0 is a proper answer and not an error. The last text
  // ends in a character of two UTF-16 units; lengths count units, as size() does.
  const std::u16string texts[] = {u"", u"x", u"a longer text with \u00e9 and \U0001F600"};
  for (const std::u16string& text : texts) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(plat::ToUtf8(texts[i]));
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, i, 0);
    ASSERT_EQ(length, static_cast<LRESULT>(texts[i].size()));
    // The buffer the caller sizes by the length, and guards after it.
    std::u16string buffer(static_cast<size_t>(length) + 3, u'#');
    EXPECT_EQ(SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buffer.data())), length);
    // For "x" the length is 1 and the buffer starts as "####". The copy must leave 'x', the
    // terminator and two untouched guards, so one unit too many would show.
    EXPECT_EQ(buffer, texts[i] + u'\0' + u"##");
  }
  // The first index past the end, the largest WPARAM and one far outside. Each must answer LB_ERR
  // and leave the whole buffer as it was.
  for (const WPARAM bad : {WPARAM(3), WPARAM(-1), WPARAM(100000)}) {
    std::u16string buffer(8, u'#');
    EXPECT_EQ(SendMessageW(list, LB_GETTEXT, bad, reinterpret_cast<LPARAM>(buffer.data())), LB_ERR);
    EXPECT_EQ(buffer, u"########");
    EXPECT_EQ(SendMessageW(list, LB_GETTEXTLEN, bad, 0), LB_ERR);
  }
  DestroyWindow(parent);
}

TEST(ListBoxControl, ClicksSelectByTheListsKindAndADoubleClickIsTold) {
  struct Case {
    const char* name;
    DWORD style;
    // Each click: the item and the keys held.
    std::vector<std::pair<int, WPARAM>> clicks;
    std::vector<int> selected;
    std::vector<UINT> notified;
  };
  // The first click also brings the focus, hence a single LBN_SETFOCUS in front. In the single
  // list the second click on item 3 changes nothing and is not told. In the multiple list item 1
  // goes on and off again, leaving 3. In the extended list the anchor is 1, so Shift on 3 selects
  // 1 to 3 and Ctrl adds 0.
  const Case cases[] = {
      {"single: each click selects one", LBS_NOTIFY, {{1, 0}, {3, 0}, {3, 0}}, {3},
       {LBN_SETFOCUS, LBN_SELCHANGE, LBN_SELCHANGE}},
      {"multiple: each click toggles", LBS_NOTIFY | LBS_MULTIPLESEL, {{1, 0}, {3, 0}, {1, 0}}, {3},
       {LBN_SETFOCUS, LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE}},
      {"extended: Shift a range from the anchor, Ctrl one more", LBS_NOTIFY | LBS_EXTENDEDSEL,
       {{1, 0}, {3, MK_SHIFT}, {0, MK_CONTROL}}, {0, 1, 2, 3},
       {LBN_SETFOCUS, LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND parent = controltest::MakeProbeParent();
    HWND list = controltest::MakeControl(parent, u"LISTBOX", c.style, 403, u"", RECT{0, 0, 150, 200});
    for (const char16_t* text : {u"a", u"b", u"c", u"d", u"e"})
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    for (const auto& [item, keys] : c.clicks) {
      RECT rect{};
      ASSERT_EQ(SendMessageW(list, LB_GETITEMRECT, item, reinterpret_cast<LPARAM>(&rect)), 1);
      // Aims at the middle of the item's height, taken from the list's own rectangle, so the
      // clicks don't depend on the font.
      const LPARAM at = MAKELPARAM(rect.left + 3, (rect.top + rect.bottom) / 2);
      // Inside the items the high word of the answer is 0, so it equals the bare index; a point
      // outside would set that word to 1 and fail here.
      ASSERT_EQ(SendMessageW(list, LB_ITEMFROMPOINT, 0, at), item);
      // The held keys travel in wParam beside MK_LBUTTON, and the release leaves MK_LBUTTON out
      // because the button is then up.
      SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
      SendMessageW(list, WM_LBUTTONUP, keys, at);
    }
    std::vector<int> selected;
    for (int i = 0; i < 5; ++i)
      if (SendMessageW(list, LB_GETSEL, i, 0) > 0) selected.push_back(i);
    EXPECT_EQ(selected, c.selected);
    const std::vector<UINT> codes = controltest::NotifiedCodes();
    EXPECT_EQ(codes, c.notified);
    DestroyWindow(parent);
  }
  // A double click on an item is told after its selection (the click's
  // focus first).
  HWND parent = controltest::MakeProbeParent();
  HWND list = controltest::MakeControl(parent, u"LISTBOX", LBS_NOTIFY, 404, u"", RECT{0, 0, 150, 200});
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"only"));
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  // The second press of a double click arrives as this message instead of WM_LBUTTONDOWN. The item
  // is already selected, so LBN_DBLCLK follows without another LBN_SELCHANGE.
  SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3));
  const std::vector<UINT> codes = controltest::NotifiedCodes();
  EXPECT_EQ(codes, (std::vector<UINT>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_DBLCLK}));
  // Below the last item the point is outside; the nearest item is the last.
  EXPECT_EQ(SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(3, 150)), MAKELPARAM(0, 1));
  DestroyWindow(parent);
}

TEST(ListBoxControl, VariableOwnerDrawnItemsTakeTheOwnersHeightsAndAreDrawnAtTheirRectangles) {
  HWND parent = controltest::MakeProbeParent();
  // LBS_HASSTRINGS makes the list keep the texts although the owner draws them.
  // LBS_NOINTEGRALHEIGHT keeps the window 300 high instead of shortening it to whole items, and
  // the last check of the test relies on that height.
  HWND list = controltest::MakeControl(parent, u"LISTBOX", LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT,
                                       405, u"", RECT{0, 0, 120, 300});
  for (int i = 0; i < 200; ++i) {
    const std::u16string text = u"item " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
    ASSERT_EQ(SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())), i);
  }
  LONG y = 0;
  for (int i = 0; i < 200; ++i) {
    // Must match the heights the probe parent gives when it is asked to measure. They repeat as
    // 16, 17, 18, 19 and 20, which is 90 for five items, so item 7 starts at 90 + 16 + 17 = 123.
    const LONG height = 16 + i % 5;
    ASSERT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, i, 0), height);
    RECT rect{};
    ASSERT_EQ(SendMessageW(list, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&rect)), 1);
    EXPECT_EQ(rect.top, y) << i;
    EXPECT_EQ(rect.bottom, y + height) << i;
    // Items span the full width of the list, which was created without a vertical scroll bar to
    // take any of it.
    EXPECT_EQ(rect.right, 120);
    y += height;
  }
  // From another top the rectangles move up by the heights above it.
  ASSERT_EQ(SendMessageW(list, LB_SETTOPINDEX, 10, 0), 0);
  RECT rect{};
  SendMessageW(list, LB_GETITEMRECT, 12, reinterpret_cast<LPARAM>(&rect));
  EXPECT_EQ(rect.top, 16 + 17);  // items 10 and 11
  // One pixel below the top of item 12. The hit test has to count from the top index, not from
  // item 0.
  EXPECT_EQ(SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 16 + 17 + 1)), 12);
  // Painting asks the owner to draw each visible item at its rectangle.
  InvalidateRect(list, nullptr, TRUE);
  // Makes the list paint at once, so the draw requests are there before the next line reads them.
  UpdateWindow(list);
  const auto& requests = controltest::DrawRequests();
  ASSERT_FALSE(requests.empty());
  LONG top = 0;
  // Requests must come in item order from the top index, each rectangle starting where the one
  // before ended, with no gap or overlap.
  for (size_t n = 0; n < requests.size(); ++n) {
    EXPECT_EQ(requests[n].itemID, 10 + n);
    EXPECT_EQ(requests[n].rcItem.top, top);
    EXPECT_EQ(requests[n].CtlType, static_cast<UINT>(ODT_LISTBOX));
    top = requests[n].rcItem.bottom;
  }
  // The items must cover the window to its bottom edge, including one that is cut off. Items 10 to
  // 24 take 270, item 25 ends at 286 and item 26 at 303.
  EXPECT_GE(top, 300);
  DestroyWindow(parent);
}

TEST(ListBoxControl, AnOwnerDrawnListWithoutStringsSortsItsDataInTheOwnersOrder) {
  HWND parent = controltest::MakeProbeParent();
  HWND list = controltest::MakeControl(parent, u"LISTBOX", LBS_OWNERDRAWFIXED | LBS_SORT, 406);
  // Without LBS_HASSTRINGS the lParam is the item's data itself, not a pointer to text. The list
  // cannot compare such items on its own, so the parent decides the order as each one is added.
  for (const LPARAM data : {50, 20, 40, 10, 30}) SendMessageW(list, LB_ADDSTRING, 0, data);
  std::vector<ULONG_PTR> order;
  // Reads the data back by position: 50 was added first but must come last.
  for (int i = 0; i < 5; ++i) order.push_back(static_cast<ULONG_PTR>(SendMessageW(list, LB_GETITEMDATA, i, 0)));
  EXPECT_EQ(order, (std::vector<ULONG_PTR>{10, 20, 30, 40, 50}));
  // It finds items by their data; a fixed list asked its height once.
  EXPECT_EQ(SendMessageW(list, LB_FINDSTRING, static_cast<WPARAM>(-1), 40), 3);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), 16);
  DestroyWindow(parent);
}

}  // namespace
