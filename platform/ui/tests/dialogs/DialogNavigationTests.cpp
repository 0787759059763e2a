// Keyboard navigation, headless: key messages handed to IsDialogMessageW as
// a pump would, one table of steps through the options dialog of the tests
// (TestDialogs.dlg): Tab and Shift+Tab through the tab stops in template
// order, wrapping; the arrows within the radio group, choosing as they go;
// Enter to the default button (or the focused push button), Escape to
// IDCANCEL; mnemonics with Alt and, where the control takes no characters,
// without; a label's mnemonic to the control after it; characters to a
// control that wants them. Then DM_SETDEFID, DM_GETDEFID, WM_NEXTDLGCTL and
// a disabled default button; and messages of other windows are not the
// dialog's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/DialogTestControls.h"
#include "dialogs/TestDialogIds.h"
#include "testsupport/TestWindow.h"
#include "ui/Dialogs.h"
#include "ui/Keyboard.h"

namespace {

std::vector<int> g_navCommands;

INT_PTR CALLBACK NavRecordingProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND) {
    g_navCommands.push_back(static_cast<int>(wParam & 0xFFFF));
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

void NavSetShift(bool down) {
  BYTE keys[256] = {};
  keys[VK_SHIFT] = down ? 0x80 : 0;
  keys[VK_LSHIFT] = keys[VK_SHIFT];
  SetKeyboardState(keys);
}

// The message a pump hands over: to the focus window.
void NavPress(HWND dialog, UINT message, WPARAM key, bool shift = false) {
  NavSetShift(shift);
  MSG msg{};
  msg.hwnd = GetFocus();
  msg.message = message;
  msg.wParam = key;
  EXPECT_TRUE(IsDialogMessageW(dialog, &msg));
  NavSetShift(false);
}

int NavFocusId(HWND dialog) {
  HWND focus = GetFocus();
  return focus && IsChild(dialog, focus) ? static_cast<int>(GetWindowLongPtrW(focus, GWLP_ID)) : 0;
}

struct NavDialog {
  NavDialog() {
    dialogtest::RegisterDialogTestControls();
    g_navCommands.clear();
    hwnd = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_TEST_OPTIONS), nullptr, &NavRecordingProc, 0);
  }
  ~NavDialog() {
    if (hwnd) DestroyWindow(hwnd);
  }
  HWND hwnd;
};

}  // namespace

TEST(DialogNavigation, KeysFollowTheTemplatesTabOrderGroupsDefaultButtonAndMnemonics) {
  NavDialog dialog;
  ASSERT_NE(dialog.hwnd, nullptr);
  ASSERT_EQ(NavFocusId(dialog.hwnd), IDC_TEST_NAME);
  struct Step {
    const char* what;
    UINT message;
    WPARAM key;
    bool shift;
    int focusAfter;
    std::vector<int> commands;
  };
  const Step steps[] = {
      {"Tab past the label's tab stop-less text", WM_KEYDOWN, VK_TAB, false, IDC_TEST_KEEP, {}},
      {"Tab", WM_KEYDOWN, VK_TAB, false, IDC_TEST_SMALL, {}},
      {"Tab past the second radio button (no tab stop)", WM_KEYDOWN, VK_TAB, false, IDOK, {}},
      {"Tab", WM_KEYDOWN, VK_TAB, false, IDCANCEL, {}},
      {"Tab wraps round", WM_KEYDOWN, VK_TAB, false, IDC_TEST_NAME, {}},
      {"Shift+Tab wraps back", WM_KEYDOWN, VK_TAB, true, IDCANCEL, {}},
      {"Shift+Tab", WM_KEYDOWN, VK_TAB, true, IDOK, {}},
      {"Shift+Tab", WM_KEYDOWN, VK_TAB, true, IDC_TEST_SMALL, {}},
      {"Right within the group chooses", WM_KEYDOWN, VK_RIGHT, false, IDC_TEST_LARGE, {IDC_TEST_LARGE}},
      {"Down wraps within the group", WM_KEYDOWN, VK_DOWN, false, IDC_TEST_SMALL, {IDC_TEST_SMALL}},
      {"Left wraps back", WM_KEYDOWN, VK_LEFT, false, IDC_TEST_LARGE, {IDC_TEST_LARGE}},
      {"Enter on a radio button: the default button", WM_KEYDOWN, VK_RETURN, false, IDC_TEST_LARGE, {IDOK}},
      {"Escape", WM_KEYDOWN, VK_ESCAPE, false, IDC_TEST_LARGE, {IDCANCEL}},
      {"Alt+N: the label hands it to the edit", WM_SYSCHAR, u'n', false, IDC_TEST_NAME, {}},
      {"a character the edit takes", WM_CHAR, u'k', false, IDC_TEST_NAME, {}},
      {"Alt+K: the check box gets the focus and is clicked", WM_SYSCHAR, u'K', false, IDC_TEST_KEEP,
       {IDC_TEST_KEEP}},
      {"S without Alt on a button", WM_CHAR, u's', false, IDC_TEST_SMALL, {IDC_TEST_SMALL}},
      {"Tab", WM_KEYDOWN, VK_TAB, false, IDOK, {}},
      {"Enter on the focused OK", WM_KEYDOWN, VK_RETURN, false, IDOK, {IDOK}},
      {"Tab", WM_KEYDOWN, VK_TAB, false, IDCANCEL, {}},
      {"Enter on the focused Cancel", WM_KEYDOWN, VK_RETURN, false, IDCANCEL, {IDCANCEL}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    g_navCommands.clear();
    NavPress(dialog.hwnd, s.message, s.key, s.shift);
    EXPECT_EQ(NavFocusId(dialog.hwnd), s.focusAfter);
    EXPECT_EQ(g_navCommands, s.commands);
  }
  // What the keys did to the controls.
  EXPECT_EQ(dialogtest::DialogTestText(GetDlgItem(dialog.hwnd, IDC_TEST_NAME)), u"k");
  EXPECT_TRUE(dialogtest::IsChecked(dialog.hwnd, IDC_TEST_KEEP));
  EXPECT_TRUE(dialogtest::IsChecked(dialog.hwnd, IDC_TEST_SMALL));
  EXPECT_FALSE(dialogtest::IsChecked(dialog.hwnd, IDC_TEST_LARGE));
}

TEST(DialogNavigation, DefaultIdNextControlAndDisabledDefault) {
  NavDialog dialog;
  ASSERT_NE(dialog.hwnd, nullptr);
  // The default is the button that says so, until DM_SETDEFID names another.
  EXPECT_EQ(SendMessageW(dialog.hwnd, DM_GETDEFID, 0, 0), LRESULT(IDOK | (DC_HASDEFID << 16)));
  EXPECT_TRUE(SendMessageW(dialog.hwnd, DM_SETDEFID, IDCANCEL, 0));
  EXPECT_EQ(SendMessageW(dialog.hwnd, DM_GETDEFID, 0, 0), LRESULT(IDCANCEL | (DC_HASDEFID << 16)));
  EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(dialog.hwnd, IDOK), GWL_STYLE) & 0x0F, BS_PUSHBUTTON);
  EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(dialog.hwnd, IDCANCEL), GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON);
  NavPress(dialog.hwnd, WM_KEYDOWN, VK_RETURN);
  EXPECT_EQ(g_navCommands, std::vector<int>{IDCANCEL});
  // WM_NEXTDLGCTL: to a control, to the next, to the previous.
  SendMessageW(dialog.hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog.hwnd, IDC_TEST_SMALL)), TRUE);
  EXPECT_EQ(NavFocusId(dialog.hwnd), IDC_TEST_SMALL);
  SendMessageW(dialog.hwnd, WM_NEXTDLGCTL, 0, FALSE);
  EXPECT_EQ(NavFocusId(dialog.hwnd), IDOK);
  SendMessageW(dialog.hwnd, WM_NEXTDLGCTL, 1, FALSE);
  SendMessageW(dialog.hwnd, WM_NEXTDLGCTL, 1, FALSE);
  EXPECT_EQ(NavFocusId(dialog.hwnd), IDC_TEST_KEEP);
  // A disabled default button takes no Enter, a disabled Cancel no Escape;
  // a disabled control is passed over by Tab.
  g_navCommands.clear();
  EnableWindow(GetDlgItem(dialog.hwnd, IDCANCEL), FALSE);
  NavPress(dialog.hwnd, WM_KEYDOWN, VK_RETURN);
  NavPress(dialog.hwnd, WM_KEYDOWN, VK_ESCAPE);
  EXPECT_TRUE(g_navCommands.empty());
  EnableWindow(GetDlgItem(dialog.hwnd, IDC_TEST_SMALL), FALSE);
  NavPress(dialog.hwnd, WM_KEYDOWN, VK_TAB);
  EXPECT_EQ(NavFocusId(dialog.hwnd), IDOK);
  // A message of another window is not the dialog's.
  HWND other = testsupport::MakeTestWindow(0, 0, 10, 10);
  MSG msg{other, WM_KEYDOWN, VK_TAB, 0, 0, {}};
  EXPECT_FALSE(IsDialogMessageW(dialog.hwnd, &msg));
  DestroyWindow(other);
}
