// List boxes on the screen (offscreen platform): the view shows the list's
// own rows and selection as its messages change them; clicks, the caret
// keys and typed characters on the view are the list's own input and give
// LBN_SELCHANGE; an owner-drawn variable-height list of 200 items lays them
// out at the heights its MeasureItem override answers (LB_GETITEMRECT) and
// shows each item's drawing by its DrawItem override at that rectangle,
// reflected from a parent that does not draw them itself; a check list's
// boxes toggle with CLBN_CHKCHANGE; a check list filled row by row (each
// row's check and data) shows its rows, checks, selection and top once
// read, a picture taken first included; the toolkit's edit list edits an
// item in place from F2, typing and Enter on the screen.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "gdi/AfxGdi.h"
#include "qt/ControlWidgetsTesting.h"
#include "qt/GuiProcess.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxCtrls.h"
#include "ui/ToolkitControls.h"
#include "user/GuiHost.h"

using plat::ui::ControlWidgetOfWindowForTesting;
using plat::ui::KeyEventForTesting;
using uiqttest::GuiProcess;

namespace {
std::vector<std::pair<UINT, UINT>> g_listWidgetsNotified;
std::vector<UINT> g_listWidgetsDefaultDraws;
std::vector<UINT> g_listWidgetsOverrideDraws;

COLORREF ListWidgetsColour(UINT item) { return RGB(item % 256, (item * 7) % 256, 200); }
uint32_t ListWidgetsPixel(COLORREF c) {
  return (static_cast<uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}
}  // namespace

// A parent that draws no item itself: what reaches its default is noted.
class ListWidgetsParent : public CWnd {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) g_listWidgetsNotified.push_back({LOWORD(wParam), HIWORD(wParam)});
    return CWnd::WindowProc(message, wParam, lParam);
  }
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_DRAWITEM) g_listWidgetsDefaultDraws.push_back(static_cast<UINT>(wParam));
    return CWnd::DefWindowProc(message, wParam, lParam);
  }
};

// Heights and drawings of its own: each item a colour of its index.
class ListWidgetsHeights : public CListBox {
 public:
  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override {
    lpMeasureItemStruct->itemHeight = 12 + lpMeasureItemStruct->itemID % 9;
  }
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override {
    g_listWidgetsOverrideDraws.push_back(lpDrawItemStruct->itemID);
    CDC dc;
    dc.Attach(lpDrawItemStruct->hDC);
    dc.FillSolidRect(&lpDrawItemStruct->rcItem, ListWidgetsColour(lpDrawItemStruct->itemID));
    dc.Detach();
  }
};

namespace {

void ListWidgetsPump() {
  while (plat::ui::detail::PumpQueuedMessages(1000) > 0) {
  }
}

class ListWidgets : public GuiProcess {
 protected:
  bool Start() {
    if (!StartGuiProcess()) return false;
    EXPECT_TRUE(parent.CreateEx(0, nullptr, u"lists", WS_OVERLAPPED | WS_VISIBLE, CRect(30, 30, 530, 430), nullptr, 0));
    g_listWidgetsNotified.clear();
    return true;
  }
  // A click on an item where LB_GETITEMRECT places it.
  void Click(CListBox& list, int item) {
    CRect rect, onScreen;
    ASSERT_EQ(list.GetItemRect(item, &rect), 1);
    list.GetWindowRect(&onScreen);
    const POINT at{onScreen.left + rect.left + 20, onScreen.top + (rect.top + rect.bottom) / 2};
    ASSERT_TRUE(plat::ui::SendMouseEventToControlForTesting(list.m_hWnd, {2, 1, 1, at, ++m_time}));
    ASSERT_TRUE(plat::ui::SendMouseEventToControlForTesting(list.m_hWnd, {3, 1, 0, at, m_time += 400}));
    ListWidgetsPump();
  }
  ListWidgetsParent parent;
  unsigned long m_time = 1000;
};

}  // namespace

TEST_F(ListWidgets, TheViewShowsTheListsRowsAndSelectionAsItsMessagesChangeThem) {
  if (!Start()) return;
  CListBox list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_SORT | LBS_NOTIFY, CRect(10, 10, 200, 200), &parent, 80));
  EXPECT_EQ(ControlWidgetOfWindowForTesting(list.m_hWnd).className, "QListView");
  for (const char16_t* text : {u"pear", u"Apple", u"banana"}) list.AddString(text);
  plat::ui::ControlWidgetForTesting w = ControlWidgetOfWindowForTesting(list.m_hWnd);
  EXPECT_EQ(w.items, (std::vector<std::u16string>{u"Apple", u"banana", u"pear"}));
  EXPECT_TRUE(w.selected.empty());
  list.SetCurSel(2);
  EXPECT_EQ(ControlWidgetOfWindowForTesting(list.m_hWnd).selected, (std::vector<int>{2}));
  list.InsertString(0, u"first");
  w = ControlWidgetOfWindowForTesting(list.m_hWnd);
  EXPECT_EQ(w.items.front(), u"first");
  EXPECT_EQ(w.selected, (std::vector<int>{3}));
  list.DeleteString(1);
  EXPECT_EQ(ControlWidgetOfWindowForTesting(list.m_hWnd).items,
            (std::vector<std::u16string>{u"first", u"banana", u"pear"}));
  list.ResetContent();
  EXPECT_TRUE(ControlWidgetOfWindowForTesting(list.m_hWnd).items.empty());
  // The program's changes told nothing.
  EXPECT_TRUE(g_listWidgetsNotified.empty());
}

TEST_F(ListWidgets, ClicksKeysAndTypedCharactersOnTheViewAreTheListsInput) {
  if (!Start()) return;
  CListBox list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_EXTENDEDSEL, CRect(10, 10, 200, 200), &parent, 81));
  for (const char16_t* text : {u"apple", u"banana", u"cherry", u"date", u"elder"}) list.AddString(text);
  Click(list, 1);
  EXPECT_EQ(list.GetSel(1), 1);
  EXPECT_EQ(ControlWidgetOfWindowForTesting(list.m_hWnd).selected, (std::vector<int>{1}));
  EXPECT_EQ(::GetFocus(), list.m_hWnd);
  // The down arrow, then 'e' types ahead to the next item starting with it.
  ASSERT_TRUE(plat::ui::SendKeyEventForTesting(list.m_hWnd, KeyEventForTesting{true, 0x01000015, 0, 116, u"", false}));
  ASSERT_TRUE(plat::ui::SendKeyEventForTesting(list.m_hWnd, KeyEventForTesting{false, 0x01000015, 0, 116, u"", false}));
  ASSERT_TRUE(plat::ui::SendKeyEventForTesting(list.m_hWnd, KeyEventForTesting{true, 'E', 0, 26, u"e", false}));
  ASSERT_TRUE(plat::ui::SendKeyEventForTesting(list.m_hWnd, KeyEventForTesting{false, 'E', 0, 26, u"e", false}));
  ListWidgetsPump();
  EXPECT_EQ(ControlWidgetOfWindowForTesting(list.m_hWnd).selected, (std::vector<int>{4}));
  int items[5] = {};
  EXPECT_EQ(list.GetSelItems(5, items), 1);
  EXPECT_EQ(items[0], 4);
  const std::vector<std::pair<UINT, UINT>> expected = {
      {81, LBN_SETFOCUS}, {81, LBN_SELCHANGE}, {81, LBN_SELCHANGE}, {81, LBN_SELCHANGE}};
  EXPECT_EQ(g_listWidgetsNotified, expected);
}

TEST_F(ListWidgets, AVariableOwnerDrawnListLaysItsItemsOutAtTheirHeightsAndShowsTheirDrawings) {
  if (!Start()) return;
  ListWidgetsHeights list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS |
                              LBS_NOINTEGRALHEIGHT,
                          CRect(10, 10, 210, 310), &parent, 82));
  // A plain owner-drawn list beside it: its drawing requests reach the parent's default.
  HWND plain = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 250,
                               10, 400, 100, parent.m_hWnd, reinterpret_cast<HMENU>(83), nullptr, nullptr);
  SendMessageW(plain, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"plain"));
  for (int i = 0; i < 200; ++i) ASSERT_EQ(list.AddString(u"item"), i);
  LONG y = 0;
  for (int i = 0; i < 200; ++i) {
    CRect rect;
    ASSERT_EQ(list.GetItemRect(i, &rect), 1);
    ASSERT_EQ(rect.top, y) << i;
    ASSERT_EQ(rect.Height(), 12 + i % 9) << i;
    y = rect.bottom;
  }
  testsupport::TestFolder folder;
  const auto checkShown = [&](int top) {
    g_listWidgetsOverrideDraws.clear();
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels =
        plat::ui::GrabWidgetForTesting(list.m_hWnd, folder.Posix("list.png"), &width, &height);
    ASSERT_EQ(width, 200);
    ASSERT_EQ(height, 300);
    int shown = 0;
    for (int i = top; i < 200; ++i) {
      CRect rect;
      list.GetItemRect(i, &rect);
      if (rect.top >= height) break;
      const int middle = (rect.top + rect.bottom) / 2;
      if (middle >= height) break;
      EXPECT_EQ(pixels[static_cast<size_t>(middle) * static_cast<size_t>(width) + 5] & 0xFFFFFF,
                ListWidgetsPixel(ListWidgetsColour(static_cast<UINT>(i))))
          << "item " << i << " at " << middle;
      ++shown;
    }
    EXPECT_GT(shown, 15);
    EXPECT_FALSE(g_listWidgetsOverrideDraws.empty());
    EXPECT_EQ(g_listWidgetsOverrideDraws.front(), static_cast<UINT>(top));
  };
  checkShown(0);
  ASSERT_EQ(list.SetTopIndex(120), 0);
  CRect moved;
  list.GetItemRect(120, &moved);
  EXPECT_EQ(moved.top, 0);
  checkShown(120);
  // The reflected list never reached the parent's default; the plain one did.
  int plainWidth = 0, plainHeight = 0;
  plat::ui::GrabWidgetForTesting(plain, folder.Posix("plain.png"), &plainWidth, &plainHeight);
  EXPECT_FALSE(g_listWidgetsDefaultDraws.empty());
  for (UINT id : g_listWidgetsDefaultDraws) EXPECT_EQ(id, 83u);
}

TEST_F(ListWidgets, ACheckListTogglesItsBoxesAndTellsTheParent) {
  if (!Start()) return;
  CCheckListBox checks;
  ASSERT_TRUE(checks.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY, CRect(10, 10, 200, 200), &parent, 84));
  for (const char16_t* text : {u"one", u"two", u"three"}) checks.AddString(text);
  checks.SetCheck(2, BST_CHECKED);
  checks.Enable(0, FALSE);
  EXPECT_FALSE(checks.IsEnabled(0));
  EXPECT_EQ(checks.GetCheck(2), BST_CHECKED);
  EXPECT_EQ(checks.GetCheck(7), LB_ERR);
  // A click on the second item's box checks it; a disabled item takes none.
  CRect rect, onScreen;
  checks.GetItemRect(1, &rect);
  checks.GetWindowRect(&onScreen);
  const POINT box{onScreen.left + rect.left + 3, onScreen.top + (rect.top + rect.bottom) / 2};
  ASSERT_TRUE(plat::ui::SendMouseEventToControlForTesting(checks.m_hWnd, {2, 1, 1, box, 5000}));
  ASSERT_TRUE(plat::ui::SendMouseEventToControlForTesting(checks.m_hWnd, {3, 1, 0, box, 5100}));
  checks.GetItemRect(0, &rect);
  const POINT disabled{onScreen.left + rect.left + 3, onScreen.top + (rect.top + rect.bottom) / 2};
  ASSERT_TRUE(plat::ui::SendMouseEventToControlForTesting(checks.m_hWnd, {2, 1, 1, disabled, 6000}));
  ASSERT_TRUE(plat::ui::SendMouseEventToControlForTesting(checks.m_hWnd, {3, 1, 0, disabled, 6100}));
  ListWidgetsPump();
  EXPECT_EQ(checks.GetCheck(1), BST_CHECKED);
  EXPECT_EQ(checks.GetCheck(0), BST_UNCHECKED);
  EXPECT_EQ(checks.GetCurSel(), 1);
  const std::vector<std::pair<UINT, UINT>> expected = {{84, LBN_SETFOCUS}, {84, CLBN_CHKCHANGE}, {84, LBN_SELCHANGE}};
  EXPECT_EQ(g_listWidgetsNotified, expected);
}

TEST_F(ListWidgets, ACheckListFilledRowByRowShowsItsLastSelectionAndTop) {
  if (!Start()) return;
  CCheckListBox checks;
  ASSERT_TRUE(checks.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                            CRect(10, 10, 210, 210), &parent, 85));
  constexpr int kRows = 3000;
  for (int i = 0; i < kRows; ++i) {
    const int at = checks.AddString(u"row");
    ASSERT_EQ(at, i);
    checks.SetItemData(at, static_cast<DWORD_PTR>(i));
    checks.SetCheck(at, i % 3 == 0 ? BST_CHECKED : BST_UNCHECKED);
  }
  checks.SetCurSel(2500);
  checks.SetTopIndex(2495);
  // A picture taken before any message is handled: the view brings itself
  // up to date as it paints.
  testsupport::TestFolder folder;
  int width = 0, height = 0;
  plat::ui::GrabWidgetForTesting(checks.m_hWnd, folder.Posix("checks.png"), &width, &height);
  EXPECT_EQ(width, 200);
  const plat::ui::ControlWidgetForTesting w = ControlWidgetOfWindowForTesting(checks.m_hWnd);
  EXPECT_EQ(w.items.size(), static_cast<size_t>(kRows));
  EXPECT_EQ(w.selected, (std::vector<int>{2500}));
  EXPECT_EQ(w.current, 2500);
  EXPECT_EQ(w.top, 2495);
  EXPECT_EQ(checks.GetCheck(2499), BST_CHECKED);
  EXPECT_EQ(checks.GetItemData(2998), 2998u);
  // Later changes are shown as they come.
  checks.SetCurSel(10);
  checks.SetTopIndex(8);
  ListWidgetsPump();
  const plat::ui::ControlWidgetForTesting again = ControlWidgetOfWindowForTesting(checks.m_hWnd);
  EXPECT_EQ(again.selected, (std::vector<int>{10}));
  EXPECT_EQ(again.top, 8);
}

TEST_F(ListWidgets, TheToolkitsEditListTakesF2TypingAndEnterOnTheScreen) {
  if (!Start()) return;
  CXTPEditListBox list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY, CRect(10, 10, 250, 250), &parent, 85));
  for (const char16_t* text : {u"first", u"second"}) list.AddString(text);
  ASSERT_TRUE(list.CreateEditButtons());
  list.SetCurSel(1);
  list.SetFocus();
  ASSERT_TRUE(plat::ui::SendKeyEventForTesting(list.m_hWnd, KeyEventForTesting{true, 0x01000031, 0, 68, u"", false}));
  ASSERT_TRUE(plat::ui::SendKeyEventForTesting(list.m_hWnd, KeyEventForTesting{false, 0x01000031, 0, 68, u"", false}));
  ListWidgetsPump();
  CEdit* edit = list.GetEditControl();
  ASSERT_NE(edit, nullptr);
  // The in-place edit shows over the list's rows, with the focus.
  EXPECT_EQ(::GetFocus(), edit->m_hWnd);
  EXPECT_EQ(ControlWidgetOfWindowForTesting(edit->m_hWnd).text, u"second");
  EXPECT_EQ(plat::ui::WidgetOfWindowForTesting(list.m_hWnd).children.front(), edit->m_hWnd);
  for (const auto& [key, x11, text] : std::vector<std::tuple<int, unsigned, std::u16string>>{
           {'N', 57, u"n"}, {'E', 26, u"e"}, {'W', 25, u"w"}, {0x01000004, 36, u"\r"}}) {
    ASSERT_TRUE(plat::ui::SendKeyEventForTesting(edit->m_hWnd, KeyEventForTesting{true, key, 0, x11, text, false}));
    ASSERT_TRUE(plat::ui::SendKeyEventForTesting(edit->m_hWnd, KeyEventForTesting{false, key, 0, x11, text, false}));
    ListWidgetsPump();
  }
  EXPECT_EQ(list.GetEditControl(), nullptr);
  EXPECT_EQ(ControlWidgetOfWindowForTesting(list.m_hWnd).items, (std::vector<std::u16string>{u"first", u"new"}));
}
