// Dialog creation, headless: a dialog from its registered template hears
// WM_SETFONT and then WM_INITDIALOG once every control exists, its controls
// come in template order at their rectangles through the dialog's units with
// the dialog's font, the focus goes to the first tab stop; a control of an
// unknown class fails the whole dialog with no window left; a DS_CONTROL
// page drops its caption and joins its parent's tab order, and made while
// the user types in another window leaves the focus there; DialogBox's run
// ends with EndDialog's result or, on WM_QUIT, with -1 and the quit posted
// again, the owner disabled while it runs and enabled after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/DialogTestControls.h"
#include "dialogs/TestDialogIds.h"
#include "testsupport/TestWindow.h"
#include "ui/AfxCtrls.h"
#include "ui/Dialogs.h"

namespace {

std::vector<std::string> g_creationLog;
LPARAM g_creationInitParam = 0;
size_t g_creationControlsAtInit = 0;

size_t CreationChildCount(HWND parent) {
  size_t n = 0;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++n;
  return n;
}

INT_PTR CALLBACK CreationRecordingProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_SETFONT) g_creationLog.push_back("WM_SETFONT");
  if (message == WM_INITDIALOG) {
    g_creationLog.push_back("WM_INITDIALOG");
    g_creationInitParam = lParam;
    g_creationControlsAtInit = CreationChildCount(dialog);
    return TRUE;
  }
  return FALSE;
}

HWND g_creationDialog = nullptr;

// Ends the run with the result a posted WM_APP carries.
INT_PTR CALLBACK CreationEndOnAppProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) g_creationDialog = dialog;
  if (message == WM_APP) {
    EndDialog(dialog, static_cast<INT_PTR>(wParam));
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

}  // namespace

TEST(DialogCreation, ControlsComeInTemplateOrderAtTheirDialogUnitsWithTheDialogsFont) {
  dialogtest::RegisterDialogTestControls();
  g_creationLog.clear();
  HWND dialog =
      CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_TEST_OPTIONS), nullptr, &CreationRecordingProc, 4242);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(g_creationLog, (std::vector<std::string>{"WM_SETFONT", "WM_INITDIALOG"}));
  EXPECT_EQ(g_creationInitParam, 4242);
  EXPECT_EQ(g_creationControlsAtInit, 7u);
  const HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  EXPECT_NE(font, nullptr);
  const struct {
    int id;
    RECT units;
  } expected[] = {{-1, {7, 9, 37, 17}},           {IDC_TEST_NAME, {40, 7, 190, 21}}, {IDC_TEST_KEEP, {7, 28, 107, 38}},
                  {IDC_TEST_SMALL, {7, 44, 67, 54}}, {IDC_TEST_LARGE, {70, 44, 130, 54}}, {IDOK, {86, 78, 136, 92}},
                  {IDCANCEL, {142, 78, 192, 92}}};
  HWND child = GetWindow(dialog, GW_CHILD);
  for (const auto& e : expected) {
    SCOPED_TRACE(e.id);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(static_cast<int>(static_cast<int16_t>(GetWindowLongPtrW(child, GWLP_ID))), e.id);
    RECT pixels = e.units;
    ASSERT_TRUE(MapDialogRect(dialog, &pixels));
    RECT actual{};
    GetWindowRect(child, &actual);
    RECT dialogRect{};
    GetWindowRect(dialog, &dialogRect);
    OffsetRect(&actual, -dialogRect.left, -dialogRect.top);
    EXPECT_EQ(actual.left, pixels.left);
    EXPECT_EQ(actual.top, pixels.top);
    EXPECT_EQ(actual.right, pixels.right);
    EXPECT_EQ(actual.bottom, pixels.bottom);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0)), font);
    EXPECT_TRUE(GetWindowLongPtrW(child, GWL_STYLE) & WS_CHILD);
    child = GetWindow(child, GW_HWNDNEXT);
  }
  EXPECT_EQ(child, nullptr);
  // The dialog's own size is its template's in its units (no frame here).
  RECT size{0, 0, 200, 100};
  MapDialogRect(dialog, &size);
  RECT client{};
  GetClientRect(dialog, &client);
  EXPECT_EQ(client.right, size.right);
  EXPECT_EQ(client.bottom, size.bottom);
  // The focus is on the first tab stop, its text selected.
  HWND name = GetDlgItem(dialog, IDC_TEST_NAME);
  EXPECT_EQ(GetFocus(), name);
  EXPECT_EQ(GetWindowLongPtrW(name, dialogtest::kDialogTestSelStartSlot), 0);
  EXPECT_EQ(GetWindowLongPtrW(name, dialogtest::kDialogTestSelEndSlot), -1);
  // DS_MODALFRAME made a dialog window; it stays hidden (its template is not WS_VISIBLE).
  EXPECT_TRUE(GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
  EXPECT_FALSE(IsWindowVisible(dialog));
  DestroyWindow(dialog);
  EXPECT_EQ(dialogtest::LiveTestControls().load(), 0);
}

TEST(DialogCreation, AControlOfAnUnknownClassFailsTheDialogAndLeavesNoWindow) {
  dialogtest::RegisterDialogTestControls();
  HWND owner = testsupport::MakeTestWindow(0, 0, 300, 200);
  SetLastError(0);
  EXPECT_EQ(CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_TEST_MISSING_CLASS), owner, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  EXPECT_EQ(dialogtest::LiveTestControls().load(), 0);
  EXPECT_EQ(GetWindow(owner, GW_HWNDFIRST), owner);
  EXPECT_EQ(GetWindow(owner, GW_HWNDNEXT), nullptr);
  // The modal form: -1, and the owner was never disabled.
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_TEST_MISSING_CLASS), owner, nullptr, 0), -1);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(dialogtest::LiveTestControls().load(), 0);
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(999), owner, nullptr, 0), -1);
  DestroyWindow(owner);
}

TEST(DialogCreation, AControlPageDropsItsCaptionAndJoinsItsParentsTabOrder) {
  dialogtest::RegisterDialogTestControls();
  HWND host = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_TEST_HOST), nullptr, nullptr, 0);
  ASSERT_NE(host, nullptr);
  HWND page = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_TEST_PAGE), host, nullptr, 0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(GetParent(page), host);
  EXPECT_TRUE(GetWindowLongPtrW(page, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
  EXPECT_FALSE(GetWindowLongPtrW(page, GWL_STYLE) & WS_CAPTION);
  const std::vector<HWND> order = {GetDlgItem(host, IDC_TEST_FIRST), GetDlgItem(host, IDC_TEST_SECOND),
                                   GetDlgItem(page, IDC_TEST_PAGE_FIRST), GetDlgItem(page, IDC_TEST_PAGE_SECOND)};
  // Forward and backward, from either dialog, wrapping round.
  for (size_t i = 0; i < order.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(GetNextDlgTabItem(host, order[i], FALSE), order[(i + 1) % order.size()]);
    EXPECT_EQ(GetNextDlgTabItem(page, order[i], TRUE), order[(i + order.size() - 1) % order.size()]);
  }
  DestroyWindow(host);
  EXPECT_FALSE(IsWindow(page));
}

// A page made while the user types elsewhere in the program (a pane's form
// built when its data comes) leaves the keyboard where it is.
TEST(DialogCreation, AChildPageMadeWhileTheUserTypesElsewhereLeavesTheFocusThere) {
  dialogtest::RegisterDialogTestControls();
  HWND host = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_TEST_HOST), nullptr, nullptr, 0);
  ASSERT_NE(host, nullptr);
  HWND typing = GetDlgItem(host, IDC_TEST_SECOND);
  SetFocus(typing);
  ASSERT_EQ(GetFocus(), typing);
  HWND page = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_TEST_PAGE), host, CreationRecordingProc, 0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(GetFocus(), typing);
  DestroyWindow(host);
}

// The run's two ends: EndDialog's result, or a WM_QUIT, which ends it with
// -1 and is posted again with its code; the owner is disabled meanwhile.
TEST(DialogCreation, DialogBoxEndsWithEndDialogsResultOrPostsAQuitAgain) {
  dialogtest::RegisterDialogTestControls();
  struct Case {
    const char* name;
    bool quit;
    INT_PTR result;
  };
  const Case cases[] = {{"EndDialog", false, 7}, {"WM_QUIT", true, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND owner = testsupport::MakeTestWindow(0, 0, 300, 200);
    static bool s_ownerDisabledDuringRun;
    static HWND s_owner;
    s_owner = owner;
    s_ownerDisabledDuringRun = false;
    // A timer of the thread looks at the owner while the run pumps, then ends it.
    static bool s_quit;
    s_quit = c.quit;
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
      KillTimer(nullptr, id);
      s_ownerDisabledDuringRun = !IsWindowEnabled(s_owner);
      if (s_quit)
        PostQuitMessage(3);
      else
        PostMessageW(g_creationDialog, WM_APP, 7, 0);
    });
    ASSERT_NE(timer, 0u);
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_TEST_OPTIONS), owner, &CreationEndOnAppProc, 0),
              c.result);
    EXPECT_TRUE(s_ownerDisabledDuringRun);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(dialogtest::LiveTestControls().load(), 0);
    MSG msg{};
    const bool quitWaits = PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && msg.message == WM_QUIT;
    EXPECT_EQ(quitWaits, c.quit);
    if (quitWaits) {
      EXPECT_EQ(msg.wParam, 3u);
    }
    DestroyWindow(owner);
  }
}
