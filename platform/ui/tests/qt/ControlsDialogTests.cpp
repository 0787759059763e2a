// A dialog made from a template with each standard control, on the
// offscreen platform: typing into its edit, clicking its push button, the
// space bar on its check box, the arrows in its drop-down list and a typed
// character in its list box reach the controls through the dialog's own
// pre-translation and give the dialog their notifications in Windows'
// order; its statics paint in the dialog's WM_CTLCOLORSTATIC answer, a
// colour or the null brush (the dialog's own pixels show), in the grab.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "gdi/AfxGdi.h"
#include "qt/ControlWidgetsTesting.h"
#include "qt/GuiProcess.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxCtrls.h"
#include "ui/AfxDialog.h"
#include "ui/DialogTemplate.h"
#include "ui/Mouse.h"
#include "user/GuiHost.h"
#include "win32/GlobalMemory.h"

using plat::ui::DialogName;
using plat::ui::KeyEventForTesting;
using uiqttest::GuiProcess;

namespace {

// A dialog template is built in memory, copied into a global block and turned into a modeless
// dialog whose controls are reached by id. The dialog notes the id and code of each control
// notification in a global list and picks the background of its statics by id. One test gives
// input to the controls in turn and compares the whole list, so focus changes between them count
// too; the other reads pixels from a grab of the dialog. The fixture fills the combo and list
// boxes, clears the list before a test begins, and releases dialog and block afterwards.
enum ControlsDialogIds : UINT {
  kControlsDialogCheck = 10,
  kControlsDialogPush = 11,
  kControlsDialogEdit = 12,
  kControlsDialogCombo = 13,
  kControlsDialogList = 14,
  kControlsDialogColoured = 9001,
  kControlsDialogPlain = 9002,
  kControlsDialogClear = 9998,
};

// Control id first, notification code second.
std::vector<std::pair<UINT, UINT>> g_controlsDialogNotified;

}  // namespace

class ControlsDialog : public CDialog {
 public:
  // A member because the static is painted with the brush after the handler has returned; a local
  // one would be gone by then.
  CBrush red{RGB(255, 0, 0)};

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // A notification from a control carries its window in lParam; commands from menus and
    // accelerators have 0 there and are left out.
    if (message == WM_COMMAND && lParam) g_controlsDialogNotified.push_back({LOWORD(wParam), HIWORD(wParam)});
    // The template's statics have no CWnd: they are told apart by their ids.
    if (message == WM_CTLCOLORSTATIC) {
      const auto id = static_cast<UINT>(::GetWindowLongPtrW(reinterpret_cast<HWND>(lParam), GWLP_ID));
      // With the null brush nothing is filled, so the blue from OnPaint stays visible. A stock
      // object needs no deleting.
      if (id == kControlsDialogClear) return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
      if (id == kControlsDialogColoured) {
        ::SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 255, 0));
        // Returned directly, since the base class would answer with a brush of its own.
        return reinterpret_cast<LRESULT>(static_cast<HBRUSH>(red.m_hObject));
      }
    }
    // The plain static takes this path and gets the default brush, and WM_PAINT reaches OnPaint
    // through the message map.
    return CDialog::WindowProc(message, wParam, lParam);
  }
  void OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // Blue differs from both the red brush and the system face colour, so the three statics can be
    // told apart in the grab.
    dc.FillSolidRect(&client, RGB(0, 0, 255));
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ControlsDialog, CDialog)
  ON_WM_PAINT()
END_MESSAGE_MAP()

namespace {

std::vector<BYTE> ControlsDialogTemplate() {
  // DS_SETFONT announces the font given next; the positions and sizes are in dialog units, which
  // scale with that font.
  plat::ui::DialogTemplate t(WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT, 10, 10, 220, 160, u"Controls");
  t.Font(8, u"DejaVu Sans");
  const DWORD child = WS_CHILD | WS_VISIBLE;
  // Controls are created in this order, which is also the tab order, so the edit comes first and
  // gets the focus.
  t.Control(DialogName::Ordinal(plat::ui::kDialogEditAtom), DialogName::Text(u""), kControlsDialogEdit, 5, 5, 100, 12,
            child | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL);
  t.Control(DialogName::Ordinal(plat::ui::kDialogButtonAtom), DialogName::Text(u"&Check"), kControlsDialogCheck, 5, 20,
            80, 10, child | WS_TABSTOP | BS_AUTOCHECKBOX);
  t.Control(DialogName::Ordinal(plat::ui::kDialogButtonAtom), DialogName::Text(u"&Push"), kControlsDialogPush, 110, 5,
            50, 14, child | WS_TABSTOP | BS_PUSHBUTTON);
  t.Control(DialogName::Ordinal(plat::ui::kDialogComboBoxAtom), DialogName::Text(u""), kControlsDialogCombo, 5, 35,
            100, 60, child | WS_TABSTOP | CBS_DROPDOWNLIST);
  // Without LBS_NOTIFY the list box wouldn't tell the dialog of its selection.
  t.Control(DialogName::Ordinal(plat::ui::kDialogListBoxAtom), DialogName::Text(u""), kControlsDialogList, 110, 35,
            100, 50, child | WS_TABSTOP | LBS_NOTIFY | WS_BORDER);
  t.Control(DialogName::Ordinal(plat::ui::kDialogStaticAtom), DialogName::Text(u"MMMMMMMM"), kControlsDialogColoured, 5,
            95, 100, 14, child | SS_LEFT);
  t.Control(DialogName::Ordinal(plat::ui::kDialogStaticAtom), DialogName::Text(u""), kControlsDialogClear, 5, 115, 100,
            14, child | SS_LEFT);
  t.Control(DialogName::Ordinal(plat::ui::kDialogStaticAtom), DialogName::Text(u""), kControlsDialogPlain, 5, 135, 100,
            14, child | SS_LEFT);
  return t.Bytes();
}

void ControlsDialogPump() {
  while (plat::ui::detail::PumpQueuedMessages(1000) > 0) {
  }
}

// Each key is pumped to its end before the next, so notifications can't mix between keys.
void ControlsDialogKey(HWND hwnd, int qtKey, unsigned x11, const std::u16string& text) {
  ASSERT_TRUE(plat::ui::SendKeyEventForTesting(hwnd, KeyEventForTesting{true, qtKey, 0, x11, text, false}));
  ASSERT_TRUE(plat::ui::SendKeyEventForTesting(hwnd, KeyEventForTesting{false, qtKey, 0, x11, text, false}));
  ControlsDialogPump();
}

class ControlsDialogRun : public GuiProcess {
 protected:
  bool Start() {
    if (!StartGuiProcess()) return false;
    const std::vector<BYTE> bytes = ControlsDialogTemplate();
    // A movable block has to be locked to get an address. The dialog is given the handle, so the
    // lock is released first.
    block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    EXPECT_TRUE(dialog.CreateIndirect(block, nullptr));
    // The failure is already reported by the EXPECT above; false keeps the test from using
    // controls that don't exist.
    if (!dialog.m_hWnd) return false;
    for (const char16_t* text : {u"pear", u"apple", u"fig"})
      ::SendMessageW(Item(kControlsDialogCombo), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    for (const char16_t* text : {u"banana", u"cherry", u"date"})
      ::SendMessageW(Item(kControlsDialogList), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // Drops what creation and filling caused, such as the edit's first focus notification.
    g_controlsDialogNotified.clear();
    return true;
  }
  // Also runs when Start stopped early, hence the two checks. The dialog goes before the block it
  // was made from, and the base class comes last.
  void TearDown() override {
    if (dialog.m_hWnd) dialog.DestroyWindow();
    if (block) GlobalFree(block);
    GuiProcess::TearDown();
  }
  HWND Item(UINT id) { return ::GetDlgItem(dialog.m_hWnd, static_cast<int>(id)); }
  ControlsDialog dialog;
  HGLOBAL block = nullptr;
};

}  // namespace

TEST_F(ControlsDialogRun, TypingClicksAndKeysGiveEachControlsNotificationsInOrder) {
  if (!Start()) return;
  // Typing into the edit, which has the focus as the first tab stop.
  ASSERT_EQ(::GetFocus(), Item(kControlsDialogEdit));
  // Each character gives an EN_UPDATE and EN_CHANGE pair, so "ab" accounts for the first four
  // entries expected.
  ControlsDialogKey(Item(kControlsDialogEdit), 'A', 38, u"a");
  ControlsDialogKey(Item(kControlsDialogEdit), 'B', 56, u"b");
  char16_t typed[8] = {};
  ::SendMessageW(Item(kControlsDialogEdit), WM_GETTEXT, 8, reinterpret_cast<LPARAM>(typed));
  EXPECT_EQ(std::u16string(typed), u"ab");
  // A click on the push button.
  RECT push{};
  ::GetWindowRect(Item(kControlsDialogPush), &push);
  const POINT at{(push.left + push.right) / 2, (push.top + push.bottom) / 2};
  // The click also takes the focus from the edit, which is where EN_KILLFOCUS before BN_CLICKED
  // comes from.
  ASSERT_TRUE(plat::ui::SendMouseEventToControlForTesting(Item(kControlsDialogPush), {2, 1, 1, at, 1000}));
  ASSERT_TRUE(plat::ui::SendMouseEventToControlForTesting(Item(kControlsDialogPush), {3, 1, 0, at, 1050}));
  ControlsDialogPump();
  // The space bar on the check box.
  ::SetFocus(Item(kControlsDialogCheck));
  ControlsDialogKey(Item(kControlsDialogCheck), 0x20, 65, u" ");
  EXPECT_EQ(::SendMessageW(Item(kControlsDialogCheck), BM_GETCHECK, 0, 0), BST_CHECKED);
  // The arrows in the drop-down list.
  ::SetFocus(Item(kControlsDialogCombo));
  ControlsDialogKey(Item(kControlsDialogCombo), 0x01000015, 116, u"");
  // With nothing selected at first, one Down chooses row 0 and the next row 1, each with its own
  // CBN_SELCHANGE.
  ControlsDialogKey(Item(kControlsDialogCombo), 0x01000015, 116, u"");
  EXPECT_EQ(::SendMessageW(Item(kControlsDialogCombo), CB_GETCURSEL, 0, 0), 1);
  // A typed character in the list box.
  ::SetFocus(Item(kControlsDialogList));
  // The character selects the row that begins with it: date, row 2 after banana and cherry.
  ControlsDialogKey(Item(kControlsDialogList), 'D', 40, u"d");
  EXPECT_EQ(::SendMessageW(Item(kControlsDialogList), LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(plat::ui::ControlWidgetOfWindowForTesting(Item(kControlsDialogList)).selected, (std::vector<int>{2}));
  // The button and check box lack BS_NOTIFY, so they report clicks but no focus changes.
  const std::vector<std::pair<UINT, UINT>> expected = {
      {kControlsDialogEdit, EN_UPDATE},       {kControlsDialogEdit, EN_CHANGE},
      {kControlsDialogEdit, EN_UPDATE},     {kControlsDialogEdit, EN_CHANGE},       {kControlsDialogEdit, EN_KILLFOCUS},
      {kControlsDialogPush, BN_CLICKED},    {kControlsDialogCheck, BN_CLICKED},     {kControlsDialogCombo, CBN_SETFOCUS},
      {kControlsDialogCombo, CBN_SELCHANGE}, {kControlsDialogCombo, CBN_SELCHANGE}, {kControlsDialogCombo, CBN_KILLFOCUS},
      {kControlsDialogList, LBN_SETFOCUS},  {kControlsDialogList, LBN_SELCHANGE},
  };
  EXPECT_EQ(g_controlsDialogNotified, expected);
}

TEST_F(ControlsDialogRun, TheStaticsColoursShowInTheGrab) {
  if (!Start()) return;
  testsupport::TestFolder folder;
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels =
      plat::ui::GrabWidgetForTesting(dialog.m_hWnd, folder.Posix("dialog.png"), &width, &height);
  ASSERT_GT(width, 0);
  // Takes a point in client coordinates and drops the top byte, leaving red, green and blue from
  // high to low.
  const auto at = [&](POINT p) { return pixels[static_cast<size_t>(p.y) * static_cast<size_t>(width) + p.x] & 0xFFFFFF; };
  const auto rightEdge = [&](UINT id) {
    RECT r{};
    ::GetWindowRect(Item(id), &r);
    // Three pixels inside the right edge at half height: the text is left-aligned, so this spot
    // shows the background.
    POINT p{r.right - 3, (r.top + r.bottom) / 2};
    ::ScreenToClient(dialog.m_hWnd, &p);
    return p;
  };
  EXPECT_EQ(at(rightEdge(kControlsDialogColoured)), 0xFF0000u);
  EXPECT_EQ(at(rightEdge(kControlsDialogClear)), 0x0000FFu);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // GetSysColor answers with red in the low byte, so the bytes are swapped round before they are
  // compared with the pixel.
  EXPECT_EQ(at(rightEdge(kControlsDialogPlain)),
            (static_cast<uint32_t>(GetRValue(face)) << 16) | (GetGValue(face) << 8) | GetBValue(face));
}
