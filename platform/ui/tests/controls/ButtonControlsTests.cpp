// The "BUTTON" and "STATIC" window classes without a screen: each case
// makes its controls in a parent that notes notifications, sends a sequence
// of messages (each with the answer Windows gives), and compares every
// control's check state and the notifications with what Windows gives for
// that sequence. Then images, fonts and dialog codes, owner drawing, and the
// CButton and CStatic members over the same messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdi/CommCtrl.h"
#include "win32/Shell.h"
#include "controls/ControlProbe.h"
#include "ui/AfxCtrls.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"

using controltest::Notification;
using controltest::Notifications;

namespace {

// One message sent to one control. The control is an index into the case's styles, not a control
// id. The answer is compared for equality on each step, so a step whose answer looks unimportant
// still demands its exact value, mostly 0.
struct ButtonStep {
  size_t control;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT answer;
};

// One row of the table. The styles decide how many buttons are made; the steps and notifications
// refer to them by index, so an index must stay below the number of styles.
struct ButtonCase {
  const char* name;
  std::vector<DWORD> styles;
  std::vector<ButtonStep> steps;
  // The check state of each control once all steps are done, in the order of the styles. It needs
  // one entry per style, also for a push button or group box, because the loop reads an entry for
  // every button made.
  std::vector<LRESULT> checks;
  // The notifications, each as (control index, code).
  std::vector<std::pair<size_t, UINT>> notified;
};

// A bitmap of the drawing layer, deleted with the object.
struct ButtonTestBitmap {
  // The DC serves only as the pattern for the bitmap's format. The bitmap is never selected into
  // it, so the DC can go at once while the bitmap lives on.
  ButtonTestBitmap() {
    HDC dc = CreateCompatibleDC(nullptr);
    handle = CreateCompatibleBitmap(dc, 8, 8);
    DeleteDC(dc);
  }
  // The object owns its handle. A copy would delete the same bitmap twice, so pass the handle
  // around and not the object.
  ~ButtonTestBitmap() { DeleteObject(handle); }
  HBITMAP handle = nullptr;
};

// Client coordinates with x in the low word and y in the high word. The outside point keeps y at 5
// and leaves to the right alone, which holds only for controls narrower than 500 pixels.
const LPARAM kButtonInside = MAKELPARAM(5, 5);
const LPARAM kButtonOutside = MAKELPARAM(500, 5);

// BM_GETSTATE steps catch states that are gone by the end. A mouse press gives BST_PUSHED with
// BST_FOCUS, since the press also takes the focus; the space bar case gives BST_PUSHED alone,
// since its key message is sent straight to a button that was never focused.
TEST(ButtonControls, MessageSequencesAnswerCheckAndNotifyAsWindowsDoes) {
  // The radio group case, traced: WS_GROUP on controls 0 and 3 makes the groups {0, 1, 2} and {3}.
  // Clicking 3 checks it, clicking 0 checks 0, and clicking 1 moves the check from 0 to 1. Control
  // 3 stays checked because its group is another one, which gives unchecked, checked, unchecked,
  // checked.
  const ButtonCase cases[] = {
      {"an auto check box toggles on each click and tells each",
       {BS_AUTOCHECKBOX},
       {{0, BM_CLICK, 0, 0, 0}, {0, BM_GETCHECK, 0, 0, BST_CHECKED}, {0, BM_CLICK, 0, 0, 0}},
       {BST_UNCHECKED},
       {{0, BN_CLICKED}, {0, BN_CLICKED}}},
      {"a plain check box tells the click and leaves its check to the program",
       {BS_CHECKBOX},
       {{0, BM_CLICK, 0, 0, 0}, {0, BM_GETCHECK, 0, 0, BST_UNCHECKED}, {0, BM_SETCHECK, BST_CHECKED, 0, 0}},
       {BST_CHECKED},
       {{0, BN_CLICKED}}},
      {"an auto three-state box goes checked, indeterminate, unchecked",
       {BS_AUTO3STATE},
       {{0, BM_CLICK, 0, 0, 0},
        {0, BM_GETCHECK, 0, 0, BST_CHECKED},
        {0, BM_CLICK, 0, 0, 0},
        {0, BM_GETCHECK, 0, 0, BST_INDETERMINATE},
        {0, BM_CLICK, 0, 0, 0}},
       {BST_UNCHECKED},
       {{0, BN_CLICKED}, {0, BN_CLICKED}, {0, BN_CLICKED}}},
      {"the indeterminate state is a three-state box's only; BM_SETCHECK tells nothing",
       {BS_3STATE, BS_CHECKBOX},
       {{0, BM_SETCHECK, BST_INDETERMINATE, 0, 0}, {1, BM_SETCHECK, BST_INDETERMINATE, 0, 0}},
       {BST_INDETERMINATE, BST_CHECKED},
       {}},
      {"a push button has no check; BM_SETSTATE shows it pushed",
       {BS_PUSHBUTTON},
       {{0, BM_SETCHECK, BST_CHECKED, 0, 0},
        {0, BM_SETSTATE, TRUE, 0, 0},
        {0, BM_GETSTATE, 0, 0, BST_PUSHED},
        {0, BM_SETSTATE, FALSE, 0, 0},
        {0, BM_GETSTATE, 0, 0, 0}},
       {BST_UNCHECKED},
       {}},
      {"auto radio buttons check one of their group, up to the next WS_GROUP",
       {BS_AUTORADIOBUTTON | WS_GROUP, BS_AUTORADIOBUTTON, BS_AUTORADIOBUTTON, BS_AUTORADIOBUTTON | WS_GROUP},
       {{3, BM_CLICK, 0, 0, 0}, {0, BM_CLICK, 0, 0, 0}, {1, BM_CLICK, 0, 0, 0}},
       {BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED, BST_CHECKED},
       {{3, BN_CLICKED}, {0, BN_CLICKED}, {1, BN_CLICKED}}},
      {"a plain radio button does not check itself",
       {BS_RADIOBUTTON},
       {{0, BM_CLICK, 0, 0, 0}},
       {BST_UNCHECKED},
       {{0, BN_CLICKED}}},
      {"the left button clicks on its release inside; a release outside clicks nothing",
       {BS_AUTOCHECKBOX},
       {{0, WM_LBUTTONDOWN, MK_LBUTTON, kButtonInside, 0},
        {0, BM_GETSTATE, 0, 0, BST_PUSHED | BST_FOCUS},
        {0, WM_LBUTTONUP, 0, kButtonInside, 0},
        {0, WM_LBUTTONDOWN, MK_LBUTTON, kButtonInside, 0},
        {0, WM_LBUTTONUP, 0, kButtonOutside, 0},
        {0, BM_GETSTATE, 0, 0, BST_CHECKED | BST_FOCUS}},
       {BST_CHECKED},
       {{0, BN_CLICKED}}},
      {"the space bar clicks on its release",
       {BS_AUTOCHECKBOX},
       {{0, WM_KEYDOWN, VK_SPACE, 0x00390001, 0},
        {0, BM_GETSTATE, 0, 0, BST_PUSHED},
        {0, WM_KEYUP, VK_SPACE, static_cast<LPARAM>(0xC0390001u), 0}},
       {BST_CHECKED},
       {{0, BN_CLICKED}}},
      {"a double click is a radio button's own notification, another press for a check box",
       {BS_AUTORADIOBUTTON | WS_GROUP, BS_AUTOCHECKBOX | WS_GROUP},
       {{0, WM_LBUTTONDOWN, MK_LBUTTON, kButtonInside, 0},
        {0, WM_LBUTTONUP, 0, kButtonInside, 0},
        {0, WM_LBUTTONDBLCLK, MK_LBUTTON, kButtonInside, 0},
        {0, WM_LBUTTONUP, 0, kButtonInside, 0},
        {1, WM_LBUTTONDOWN, MK_LBUTTON, kButtonInside, 0},
        {1, WM_LBUTTONUP, 0, kButtonInside, 0},
        {1, WM_LBUTTONDBLCLK, MK_LBUTTON, kButtonInside, 0},
        {1, WM_LBUTTONUP, 0, kButtonInside, 0}},
       {BST_CHECKED, BST_UNCHECKED},
       {{0, BN_CLICKED}, {0, BN_DOUBLECLICKED}, {1, BN_CLICKED}, {1, BN_CLICKED}}},
      {"BS_NOTIFY tells the focus and double clicks of a push button",
       {BS_PUSHBUTTON | BS_NOTIFY, BS_PUSHBUTTON | BS_NOTIFY},
       {{0, WM_SETFOCUS, 0, 0, 0}, {0, WM_LBUTTONDBLCLK, MK_LBUTTON, kButtonInside, 0}, {0, WM_KILLFOCUS, 0, 0, 0}},
       {BST_UNCHECKED, BST_UNCHECKED},
       {{0, BN_SETFOCUS}, {0, BN_DOUBLECLICKED}, {0, BN_KILLFOCUS}}},
      {"a disabled button does not click, nor does a group box",
       {BS_PUSHBUTTON | WS_DISABLED, BS_GROUPBOX},
       {{0, BM_CLICK, 0, 0, 0}, {1, BM_CLICK, 0, 0, 0}, {1, WM_LBUTTONDOWN, MK_LBUTTON, kButtonInside, 0}},
       {BST_UNCHECKED, BST_UNCHECKED},
       {}},
      {"BM_SETSTYLE changes the kind: a default push button, then a check box",
       {BS_PUSHBUTTON},
       {{0, WM_GETDLGCODE, 0, 0, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {0, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE, 0},
        {0, WM_GETDLGCODE, 0, 0, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
        {0, BM_SETSTYLE, BS_AUTOCHECKBOX, TRUE, 0},
        {0, BM_CLICK, 0, 0, 0}},
       {BST_CHECKED},
       {{0, BN_CLICKED}}},
  };
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(c.name);
    HWND parent = controltest::MakeProbeParent();
    ASSERT_NE(parent, nullptr);
    std::vector<HWND> buttons;
    // Creation follows the order of the styles, and that order matters: a radio button's group is
    // found by walking its siblings, so WS_GROUP marks the right borders only if they are made in
    // sequence.
    for (size_t i = 0; i < c.styles.size(); ++i) {
      buttons.push_back(controltest::MakeControl(parent, u"BUTTON", c.styles[i], static_cast<UINT>(100 + i), u"&Go"));
      ASSERT_NE(buttons.back(), nullptr);
    }
    for (const ButtonStep& step : c.steps)
      EXPECT_EQ(SendMessageW(buttons[step.control], step.message, step.wParam, step.lParam), step.answer)
          << "message " << std::hex << step.message << " to control " << step.control;
    // Read only after the last step, so a check that a later click in the same group took away
    // shows here.
    for (size_t i = 0; i < buttons.size(); ++i)
      EXPECT_EQ(SendMessageW(buttons[i], BM_GETCHECK, 0, 0), c.checks[i]) << "control " << i;
    std::vector<Notification> expected;
    // An index becomes what the parent notes: index 3 turns into id 103 and the handle of the
    // fourth button.
    for (const auto& [index, code] : c.notified)
      expected.push_back({static_cast<UINT>(100 + index), code, buttons[index]});
    // The whole list is compared, in order. An extra notification fails as surely as a missing
    // one, and a case with an empty list demands silence.
    EXPECT_EQ(Notifications(), expected);
    // Takes the child buttons with it. It comes after the comparison, so nothing told while the
    // windows go can enter the list.
    DestroyWindow(parent);
  }
}

TEST(ButtonControls, ImagesFontsTextsAndDialogCodesAreKeptPerControl) {
  HWND parent = controltest::MakeProbeParent();
  // BS_ICON is set although a bitmap is stored below: the style must not stop the button from
  // keeping an image of the other kind.
  HWND button = controltest::MakeControl(parent, u"BUTTON", BS_PUSHBUTTON | BS_ICON, 1, u"&Open");
  HWND stat = controltest::MakeControl(parent, u"STATIC", SS_LEFT, 2, u"Name:");
  HWND group = controltest::MakeControl(parent, u"BUTTON", BS_GROUPBOX, 3, u"Group");
  HWND radio = controltest::MakeControl(parent, u"BUTTON", BS_AUTORADIOBUTTON, 4, u"One");
  ASSERT_TRUE(button && stat && group && radio);
  // Locals, so they are deleted when the test returns, after the windows that hold their handles
  // were destroyed.
  ButtonTestBitmap first, second;
  const auto firstBitmap = reinterpret_cast<LPARAM>(first.handle);
  const auto secondBitmap = reinterpret_cast<LPARAM>(second.handle);
  // Each image kind keeps its own handle; setting gives the one replaced.
  EXPECT_EQ(SendMessageW(button, BM_SETIMAGE, IMAGE_BITMAP, firstBitmap), 0);
  EXPECT_EQ(SendMessageW(button, BM_SETIMAGE, IMAGE_BITMAP, secondBitmap), firstBitmap);
  EXPECT_EQ(SendMessageW(button, BM_GETIMAGE, IMAGE_BITMAP, 0), secondBitmap);
  EXPECT_EQ(SendMessageW(button, BM_GETIMAGE, IMAGE_ICON, 0), 0);
  EXPECT_EQ(SendMessageW(stat, STM_SETIMAGE, IMAGE_BITMAP, firstBitmap), 0);
  EXPECT_EQ(SendMessageW(stat, STM_GETIMAGE, IMAGE_BITMAP, 0), firstBitmap);
  EXPECT_EQ(SendMessageW(stat, STM_GETICON, 0, 0), 0);

  // A stock object, which needs no deleting.
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  for (HWND control : {button, stat}) {
    // No font set yet reads as 0, the system font.
    EXPECT_EQ(SendMessageW(control, WM_GETFONT, 0, 0), 0);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    EXPECT_EQ(SendMessageW(control, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
  }
  EXPECT_EQ(SendMessageW(stat, WM_GETTEXTLENGTH, 0, 0), 5);
  ASSERT_TRUE(SetWindowTextW(stat, u"Longer name:"));
  // Room for five characters and the terminator. WM_GETTEXT counts the terminator in its size but
  // not in its answer, so size 6 gives "Longe" and 5, while the length asked for afterwards is
  // still the full 12.
  char16_t text[6] = {};
  EXPECT_EQ(SendMessageW(stat, WM_GETTEXT, 6, reinterpret_cast<LPARAM>(text)), 5);
  EXPECT_EQ(std::u16string(text), u"Longe");
  EXPECT_EQ(SendMessageW(stat, WM_GETTEXTLENGTH, 0, 0), 12);

  EXPECT_EQ(SendMessageW(stat, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
  // A group box is of the BUTTON class yet answers like a static, since it takes no input in a
  // dialog.
  EXPECT_EQ(SendMessageW(group, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
  EXPECT_EQ(SendMessageW(radio, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_RADIOBUTTON);
  DestroyWindow(parent);
}

TEST(ButtonControls, StaticsTellClicksOnlyWithSsNotify) {
  HWND parent = controltest::MakeProbeParent();
  HWND quiet = controltest::MakeControl(parent, u"STATIC", SS_LEFT, 7, u"quiet");
  HWND notifying = controltest::MakeControl(parent, u"STATIC", SS_LEFT | SS_NOTIFY, 8, u"link");
  // Both controls get the same messages, the quiet one first, so anything it told would stand
  // ahead of the expected entries and fail the comparison.
  for (HWND control : {quiet, notifying}) {
    SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, kButtonInside);
    SendMessageW(control, WM_LBUTTONUP, 0, kButtonInside);
    SendMessageW(control, WM_LBUTTONDBLCLK, MK_LBUTTON, kButtonInside);
  }
  // Three messages make two notifications: press and release together are one click, and the
  // double click is told by its own code.
  const std::vector<Notification> expected = {{8, STN_CLICKED, notifying}, {8, STN_DBLCLK, notifying}};
  EXPECT_EQ(Notifications(), expected);
  DestroyWindow(parent);
}

TEST(ButtonControls, OwnerDrawnButtonsAndStaticsAskTheirParentToDrawThemWhenPainted) {
  HWND parent = controltest::MakeProbeParent();
  HWND button = controltest::MakeControl(parent, u"BUTTON", BS_OWNERDRAW, 31, u"", RECT{0, 0, 80, 24});
  HWND stat = controltest::MakeControl(parent, u"STATIC", SS_OWNERDRAW, 32, u"", RECT{0, 30, 50, 50});
  ASSERT_TRUE(button && stat);
  // Set before the painting, so that the request for the button carries ODS_SELECTED.
  SendMessageW(button, BM_SETSTATE, TRUE, 0);
  InvalidateRect(button, nullptr, TRUE);
  // Paints at once what was just invalidated; the test runs no message loop that would deliver the
  // paint later.
  UpdateWindow(button);
  InvalidateRect(stat, nullptr, TRUE);
  UpdateWindow(stat);
  auto& requests = controltest::DrawRequests();
  // Exactly one request per control. The assertion stops the test here because the lines below
  // index both entries.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].CtlType, static_cast<UINT>(ODT_BUTTON));
  EXPECT_EQ(requests[0].CtlID, 31u);
  EXPECT_EQ(requests[0].hwndItem, button);
  EXPECT_EQ(requests[0].itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
  EXPECT_EQ(requests[0].itemState, static_cast<UINT>(ODS_SELECTED));
  EXPECT_EQ(requests[0].rcItem.right, 80);
  EXPECT_EQ(requests[0].rcItem.bottom, 24);
  // Only compared with null: the DC belonged to a paint that is already over, so it must not be
  // drawn on here.
  EXPECT_NE(requests[0].hDC, nullptr);
  EXPECT_EQ(requests[1].CtlType, static_cast<UINT>(ODT_STATIC));
  EXPECT_EQ(requests[1].hwndItem, stat);
  // The item's rectangle is in the control's own coordinates: made from 30 to 50 in the parent,
  // its bottom is 20.
  EXPECT_EQ(requests[1].rcItem.bottom, 20);
  DestroyWindow(parent);
}

TEST(ButtonControls, TheClassesMembersAreTheirMessages) {
  // Declared before its children, so it is destructed after them.
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", 0, CRect(0, 0, 300, 200), nullptr, 0));
  CButton check;
  ASSERT_TRUE(check.Create(u"&Check", WS_CHILD | WS_VISIBLE | BS_AUTO3STATE, CRect(5, 5, 100, 25), &parent, 11));
  check.SetCheck(BST_INDETERMINATE);
  EXPECT_EQ(check.GetCheck(), BST_INDETERMINATE);
  check.SetState(TRUE);
  // The check state and the pushed bit come back combined in one value.
  EXPECT_EQ(check.GetState(), static_cast<UINT>(BST_INDETERMINATE | BST_PUSHED));
  // The button's kind alone, without the WS_CHILD and WS_VISIBLE it was created with.
  EXPECT_EQ(check.GetButtonStyle(), static_cast<UINT>(BS_AUTO3STATE));
  check.SetButtonStyle(BS_AUTOCHECKBOX);
  EXPECT_EQ(check.GetButtonStyle(), static_cast<UINT>(BS_AUTOCHECKBOX));
  CString text;
  check.GetWindowText(text);
  EXPECT_EQ(text, u"&Check");

  CStatic label;
  ASSERT_TRUE(label.Create(u"Label", WS_CHILD | WS_VISIBLE | SS_ICON, CRect(5, 30, 40, 60), &parent));
  // No id was passed to Create, so the label has the default one for statics.
  EXPECT_EQ(label.GetDlgCtrlID(), 0xFFFF);
  ICONINFO info{};
  ButtonTestBitmap colour, mask;
  info.fIcon = TRUE;
  info.hbmColor = colour.handle;
  info.hbmMask = mask.handle;
  // The icon gets its own copies of both bitmaps, so the two test bitmaps still delete theirs.
  HICON icon = CreateIconIndirect(&info);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(label.SetIcon(icon), nullptr);
  EXPECT_EQ(label.GetIcon(), icon);
  // The check box was made without BS_ICON and still keeps the icon. Null comes back because it
  // had none before, although the label already holds the same handle.
  EXPECT_EQ(check.SetIcon(icon), nullptr);
  EXPECT_EQ(check.GetIcon(), icon);
  // Destroyed once, by the test: the two controls share the handle without owning it.
  DestroyIcon(icon);
}

}  // namespace
