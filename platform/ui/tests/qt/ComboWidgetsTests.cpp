// Combo boxes on the screen (offscreen platform): Qt's combo box shows the
// box's rows, selection and field, and its pop-up opens and closes with the
// box's dropped state. The keys and clicks on it, in the pop-up too, are the
// box's own input: arrows in the dropped list tell CBN_SELCHANGE at once,
// Enter or a click on a row closes it with CBN_CLOSEUP and then
// CBN_SELENDOK. An owner-drawn box's field is its owner's drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdi/AfxGdi.h"
#include "qt/ControlWidgetsTesting.h"
#include "qt/GuiProcess.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxCtrls.h"
#include "user/GuiHost.h"

using plat::ui::ControlWidgetOfWindowForTesting;
using plat::ui::KeyEventForTesting;
using uiqttest::GuiProcess;

namespace {
// Each fixture test puts a combo box in a parent that stores every WM_COMMAND notification code in
// one global list, drives the box by calls or synthetic input, and compares the list with the
// exact sequence expected. Synthetic input waits in the message queue, so the helpers empty the
// queue before a result is read. The list outlives a test, so it is cleared after set-up and
// before the input under test. The owner-drawn test instead records what its box is asked to draw
// and reads the colour back from grabbed pixels.
std::vector<UINT> g_comboWidgetsCodes;
}  // namespace

class ComboWidgetsParent : public CWnd {
 protected:
  // Records the high word, the notification code, before the base class acts on it. All messages
  // still go on to CWnd, which the owner-drawn box needs for its measure and draw requests to be
  // reflected.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) g_comboWidgetsCodes.push_back(HIWORD(wParam));
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

namespace {

// Repeats until a call reports nothing handled, because handling one message may post another.
void ComboWidgetsPump() {
  while (plat::ui::detail::PumpQueuedMessages(1000) > 0) {
  }
}

// Press and release are both queued before the pump runs. A failed ASSERT leaves only this helper,
// not the calling test.
void ComboWidgetsKey(HWND hwnd, int qtKey, unsigned x11) {
  ASSERT_TRUE(plat::ui::SendKeyEventForTesting(hwnd, KeyEventForTesting{true, qtKey, 0, x11, u"", false}));
  ASSERT_TRUE(plat::ui::SendKeyEventForTesting(hwnd, KeyEventForTesting{false, qtKey, 0, x11, u"", false}));
  ComboWidgetsPump();
}

class ComboWidgets : public GuiProcess {
 protected:
  // On false the test body must return at once. The checks are EXPECT because ASSERT can't be used
  // in a function that returns a value.
  bool Start(DWORD style) {
    if (!StartGuiProcess()) return false;
    EXPECT_TRUE(parent.CreateEx(0, nullptr, u"combos", WS_OVERLAPPED | WS_VISIBLE, CRect(40, 40, 440, 340), nullptr, 0));
    EXPECT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | style, CRect(10, 10, 200, 150), &parent, 90));
    // Unsorted, pear, apple and fig are rows 0, 1 and 2; with CBS_SORT the order is apple, fig,
    // pear.
    for (const char16_t* text : {u"pear", u"apple", u"fig"}) combo.AddString(text);
    g_comboWidgetsCodes.clear();
    return true;
  }
  // Declared before the box, so the box is destroyed first.
  ComboWidgetsParent parent;
  CComboBox combo;
};

}  // namespace

TEST_F(ComboWidgets, TheWidgetShowsTheBoxsRowsFieldAndDroppedState) {
  if (!Start(CBS_DROPDOWN | CBS_SORT)) return;
  plat::ui::ControlWidgetForTesting w = ControlWidgetOfWindowForTesting(combo.m_hWnd);
  EXPECT_EQ(w.className, "QComboBox");
  EXPECT_EQ(w.items, (std::vector<std::u16string>{u"apple", u"fig", u"pear"}));
  EXPECT_EQ(w.current, -1);
  combo.SetCurSel(1);
  // The description is a snapshot and has to be taken again after each change.
  w = ControlWidgetOfWindowForTesting(combo.m_hWnd);
  EXPECT_EQ(w.current, 1);
  EXPECT_EQ(w.text, u"fig");
  combo.SetWindowText(u"typed");
  EXPECT_TRUE(combo.SetCueBanner(u"Choose"));
  w = ControlWidgetOfWindowForTesting(combo.m_hWnd);
  EXPECT_EQ(w.text, u"typed");
  EXPECT_EQ(w.placeholder, u"Choose");
  combo.ShowDropDown(TRUE);
  EXPECT_TRUE(ControlWidgetOfWindowForTesting(combo.m_hWnd).dropped);
  combo.ShowDropDown(FALSE);
  EXPECT_FALSE(ControlWidgetOfWindowForTesting(combo.m_hWnd).dropped);
  // Only the two ShowDropDown calls are heard: selecting a row or setting the text from code tells
  // the parent nothing.
  EXPECT_EQ(g_comboWidgetsCodes, (std::vector<UINT>{CBN_DROPDOWN, CBN_CLOSEUP}));
  combo.ResetContent();
  EXPECT_TRUE(ControlWidgetOfWindowForTesting(combo.m_hWnd).items.empty());
}

TEST_F(ComboWidgets, ArrowsInTheDroppedListAndEnterGiveTheNotificationsInOrder) {
  if (!Start(CBS_DROPDOWNLIST)) return;
  combo.SetCurSel(0);
  combo.SetFocus();
  // Drops the CBN_SETFOCUS that SetFocus has just caused.
  g_comboWidgetsCodes.clear();
  ComboWidgetsKey(combo.m_hWnd, 0x01000033, 70);  // F4
  EXPECT_TRUE(combo.GetDroppedState());
  EXPECT_TRUE(ControlWidgetOfWindowForTesting(combo.m_hWnd).dropped);
  ComboWidgetsKey(combo.m_hWnd, 0x01000015, 116);  // Down
  ComboWidgetsKey(combo.m_hWnd, 0x01000015, 116);
  // Two presses from row 0 pass row 1 and stop at row 2, hence two CBN_SELCHANGE codes below.
  EXPECT_EQ(ControlWidgetOfWindowForTesting(combo.m_hWnd).current, 2);
  ComboWidgetsKey(combo.m_hWnd, 0x01000004, 36);  // Return
  EXPECT_FALSE(ControlWidgetOfWindowForTesting(combo.m_hWnd).dropped);
  EXPECT_EQ(combo.GetCurSel(), 2);
  const std::vector<UINT> expected = {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELCHANGE, CBN_CLOSEUP, CBN_SELENDOK};
  EXPECT_EQ(g_comboWidgetsCodes, expected);
}

TEST_F(ComboWidgets, AClickDropsTheListAndAClickOnARowChoosesIt) {
  if (!Start(CBS_DROPDOWNLIST)) return;
  CRect onScreen;
  combo.GetWindowRect(&onScreen);
  const POINT field{onScreen.left + 10, onScreen.top + 5};
  // Types 2 and 3 are Qt's mouse press and release; the held buttons go from 1 to 0.
  ASSERT_TRUE(plat::ui::SendMouseEventToControlForTesting(combo.m_hWnd, {2, 1, 1, field, 1000}));
  ASSERT_TRUE(plat::ui::SendMouseEventToControlForTesting(combo.m_hWnd, {3, 1, 0, field, 1050}));
  ComboWidgetsPump();
  ASSERT_TRUE(ControlWidgetOfWindowForTesting(combo.m_hWnd).dropped);
  // The third row of the pop-up: its top is where the box's items start.
  const int row = combo.GetItemHeight(0);
  plat::ui::ControlWidgetForTesting w = ControlWidgetOfWindowForTesting(combo.m_hWnd);
  ASSERT_GE(w.popupTop, 0);
  // The middle of row 2: with rows 18 high, 36 + 9 = 45 below the top of the pop-up.
  const POINT third{w.popupLeft + 10, w.popupTop + row * 2 + row / 2};
  ASSERT_TRUE(plat::ui::SendMouseEventToControlForTesting(combo.m_hWnd, {2, 1, 1, third, 2000}));
  ASSERT_TRUE(plat::ui::SendMouseEventToControlForTesting(combo.m_hWnd, {3, 1, 0, third, 2050}));
  ComboWidgetsPump();
  EXPECT_EQ(combo.GetCurSel(), 2);
  EXPECT_FALSE(ControlWidgetOfWindowForTesting(combo.m_hWnd).dropped);
  // CBN_SETFOCUS comes first because here the click itself brings the focus.
  const std::vector<UINT> expected = {CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_CLOSEUP, CBN_SELENDOK};
  EXPECT_EQ(g_comboWidgetsCodes, expected);
}

namespace {
// Item number, then ODS_COMBOBOXEDIT if the field was drawn or 0 for a row of the list.
std::vector<std::pair<UINT, UINT>> g_comboWidgetsDraws;
// Items 0, 1 and 2 get green 0, 40 and 80, so a wrong item shows as a wrong colour.
COLORREF ComboWidgetsColour(UINT item) { return RGB(200, item * 40 % 256, 30); }
}  // namespace

// Draws each item in a colour of its own, reflected from its parent.
class ComboWidgetsOwnerDrawn : public CComboBox {
 public:
  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override { lpMeasureItemStruct->itemHeight = 18; }
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override {
    g_comboWidgetsDraws.push_back({lpDrawItemStruct->itemID, lpDrawItemStruct->itemState & ODS_COMBOBOXEDIT});
    CDC dc;
    dc.Attach(lpDrawItemStruct->hDC);
    dc.FillSolidRect(&lpDrawItemStruct->rcItem, ComboWidgetsColour(lpDrawItemStruct->itemID));
    // The DC belongs to the sender of the message; still attached, it would be deleted by the
    // destructor of dc.
    dc.Detach();
  }
};

TEST_F(GuiProcess, AnOwnerDrawnComboBoxsFieldIsItsOwnersDrawingOfTheSelection) {
  if (!StartGuiProcess()) return;
  ComboWidgetsParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"combos", WS_OVERLAPPED | WS_VISIBLE, CRect(40, 40, 440, 340), nullptr, 0));
  ComboWidgetsOwnerDrawn combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                           CRect(10, 10, 200, 150), &parent, 91));
  EXPECT_EQ(combo.GetItemHeight(0), 18);
  for (const char16_t* text : {u"one", u"two", u"three"}) combo.AddString(text);
  combo.SetCurSel(2);
  testsupport::TestFolder folder;
  int width = 0, height = 0;
  // Leaves only the draws made by the grab, so the first one can be checked below.
  g_comboWidgetsDraws.clear();
  const std::vector<uint32_t> pixels =
      plat::ui::GrabWidgetForTesting(combo.m_hWnd, folder.Posix("combo.png"), &width, &height);
  ASSERT_GT(height, 0);
  const COLORREF c = ComboWidgetsColour(2);
  // COLORREF keeps red in the low byte, the grabbed pixel in the high one: RGB(200, 80, 30)
  // becomes 0xC8501E.
  const uint32_t expected = (static_cast<uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  EXPECT_EQ(pixels[static_cast<size_t>(height / 2) * static_cast<size_t>(width) + 20] & 0xFFFFFF, expected);
  ASSERT_FALSE(g_comboWidgetsDraws.empty());
  EXPECT_EQ(g_comboWidgetsDraws.front(), (std::pair<UINT, UINT>{2, ODS_COMBOBOXEDIT}));
}
