// Message boxes on the offscreen platform, driven by the toolkit's own key
// and mouse events: for every type the buttons shown (their texts, their
// order on one row below the text, the default one with the focus), the
// answer of each button, of Enter, of Escape and of the close box (IDCANCEL
// only where Cancel exists, IDOK for a lone OK, else the box stays open);
// the owner disabled while the box shows; Ctrl+C copying the box in
// Windows' form; AfxMessageBox with a string id showing that string under
// the application's title with the warning icon, its help context current
// only while it shows; the stock icons from the icon theme.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qt/GuiProcess.h"
#include "qt/PromptScript.h"
#include "testsupport/Watchdog.h"
#include "ui/Clipboard.h"
#include "ui/MessageBox.h"
#include "ui/WinCtrls.h"
#include "win32/Afx.h"
#include "win32/GlobalMemory.h"
#include "win32/WinApp.h"

using uiqttest::GuiProcess;
using uiqttest::PromptScript;

namespace {

struct MessageBoxCase {
  const char* name;
  UINT type;
  std::vector<std::u16string> labels;
  std::vector<int> ids;
  size_t defaultIndex;
  // 0: the box stays open.
  int escape;
  int closeBox;
};

const MessageBoxCase kMessageBoxCases[] = {
    {"MB_OK", MB_OK | MB_ICONINFORMATION, {u"OK"}, {IDOK}, 0, IDOK, IDOK},
    {"MB_OKCANCEL, second default", MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONWARNING, {u"OK", u"Cancel"},
     {IDOK, IDCANCEL}, 1, IDCANCEL, IDCANCEL},
    {"MB_ABORTRETRYIGNORE, third default", MB_ABORTRETRYIGNORE | MB_DEFBUTTON3 | MB_ICONERROR,
     {u"&Abort", u"&Retry", u"&Ignore"}, {IDABORT, IDRETRY, IDIGNORE}, 2, 0, 0},
    {"MB_YESNOCANCEL, second default", MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION,
     {u"&Yes", u"&No", u"Cancel"}, {IDYES, IDNO, IDCANCEL}, 1, IDCANCEL, IDCANCEL},
    {"MB_YESNO", MB_YESNO | MB_TOPMOST, {u"&Yes", u"&No"}, {IDYES, IDNO}, 0, 0, 0},
    {"MB_RETRYCANCEL, a third default it lacks", MB_RETRYCANCEL | MB_DEFBUTTON3 | MB_SETFOREGROUND,
     {u"&Retry", u"Cancel"}, {IDRETRY, IDCANCEL}, 0, IDCANCEL, IDCANCEL},
};

struct MessageBoxWindows {
  MessageBoxWindows() {
    owner.CreateEx(0, nullptr, u"Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(100, 100, 800, 600), nullptr,
                   0);
  }
  CWnd owner;
  PromptScript script;

  // Runs the box with the steps, each given the box; after the box ends the
  // steps left run too, so none reaches the next box.
  int Run(UINT type, std::vector<std::function<void(HWND)>> steps, const char16_t* text = u"Delete the file?") {
    script.steps.clear();
    for (auto& step : steps)
      script.steps.push_back([this, step] {
        if (HWND box = uiqttest::PromptOwnedWindow(owner.m_hWnd)) step(box);
      });
    script.Start();
    testsupport::Watchdog watchdog("the message box", 120);
    const int result = MessageBoxW(owner.m_hWnd, text, u"Orvida", type);
    MSG msg{};
    while (!script.done && GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return result;
  }
};

RECT MessageBoxRectIn(HWND box, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  RECT boxRect{};
  GetWindowRect(box, &boxRect);
  OffsetRect(&r, -boxRect.left, -boxRect.top);
  return r;
}

// What every box of the case shows: the buttons in order on one row below
// the text, inside the box, the default one marked and focused.
void ExpectMessageBoxShows(HWND box, HWND owner, const MessageBoxCase& c) {
  EXPECT_EQ(uiqttest::PromptText(box), u"Orvida");
  EXPECT_FALSE(IsWindowEnabled(owner));
  HWND text = GetDlgItem(box, IDC_MESSAGEBOX_TEXT);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(uiqttest::PromptText(text), u"Delete the file?");
  const RECT textRect = MessageBoxRectIn(box, text);
  RECT client{};
  GetClientRect(box, &client);
  HWND icon = GetDlgItem(box, IDC_MESSAGEBOX_ICON);
  if (c.type & MB_ICONMASK) {
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(SendMessageW(icon, STM_GETICON, 0, 0), 0);
    EXPECT_LE(MessageBoxRectIn(box, icon).right, textRect.left);
  } else {
    EXPECT_EQ(icon, nullptr);
  }
  LONG previousRight = 0;
  for (size_t k = 0; k < c.ids.size(); ++k) {
    HWND button = GetDlgItem(box, c.ids[k]);
    ASSERT_NE(button, nullptr) << k;
    EXPECT_EQ(uiqttest::PromptText(button), c.labels[k]);
    const RECT r = MessageBoxRectIn(box, button);
    EXPECT_GE(r.top, textRect.bottom);
    EXPECT_GT(r.left, previousRight);
    EXPECT_LE(r.right, client.right);
    EXPECT_LE(r.bottom, client.bottom);
    previousRight = r.right;
    const bool isDefault = k == c.defaultIndex;
    EXPECT_EQ((GetWindowLongPtrW(button, GWL_STYLE) & BS_DEFPUSHBUTTON) != 0, isDefault) << k;
    EXPECT_EQ(plat::ui::ControlWidgetOfWindowForTesting(button).isDefault, isDefault) << k;
    if (isDefault) EXPECT_EQ(GetFocus(), button);
  }
  // Only the boxes that can answer their close box have one.
  EXPECT_EQ((GetWindowLongPtrW(box, GWL_STYLE) & WS_SYSMENU) != 0, c.closeBox != 0);
  EXPECT_EQ((GetWindowLongPtrW(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, (c.type & MB_TOPMOST) != 0);
}

std::u16string MessageBoxClipboardText() {
  std::u16string text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    text = static_cast<const char16_t*>(GlobalLock(data));
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

}  // namespace

TEST_F(GuiProcess, MessageBoxesShowTheirTypesButtonsAndAnswerEachWayOfClosingThem) {
  if (!StartGuiProcess()) return;
  MessageBoxWindows w;
  for (const auto& c : kMessageBoxCases) {
    SCOPED_TRACE(c.name);
    // Enter: the default button.
    EXPECT_EQ(w.Run(c.type,
                    {[&](HWND box) {
                      ExpectMessageBoxShows(box, w.owner.m_hWnd, c);
                      uiqttest::PromptEnter(GetFocus());
                    }}),
              c.ids[c.defaultIndex]);
    EXPECT_TRUE(IsWindowEnabled(w.owner.m_hWnd));
    // Each button clicked.
    for (size_t k = 0; k < c.ids.size(); ++k) {
      EXPECT_EQ(w.Run(c.type, {[&](HWND box) { uiqttest::PromptClick(GetDlgItem(box, c.ids[k])); }}), c.ids[k])
          << "button " << k;
    }
    // Escape and the close box; where they answer nothing the box is still
    // there for the step after, which clicks its first button.
    const struct {
      const char* how;
      void (*act)(HWND box);
      int expected;
    } closings[] = {{"Escape", [](HWND) { uiqttest::PromptEscape(GetFocus()); }, c.escape},
                    {"the close box", [](HWND box) { plat::ui::CloseWidgetForTesting(box); }, c.closeBox}};
    for (const auto& closing : closings) {
      SCOPED_TRACE(closing.how);
      bool stayedOpen = false;
      const int result = w.Run(c.type, {closing.act, [&](HWND box) {
                                          stayedOpen = true;
                                          uiqttest::PromptClick(GetDlgItem(box, c.ids[0]));
                                        }});
      EXPECT_EQ(stayedOpen, closing.expected == 0);
      EXPECT_EQ(result, closing.expected ? closing.expected : c.ids[0]);
    }
  }
}

TEST_F(GuiProcess, CtrlCCopiesTheMessageBoxInWindowsForm) {
  if (!StartGuiProcess()) return;
  MessageBoxWindows w;
  const int result = w.Run(MB_YESNOCANCEL | MB_ICONQUESTION,
                           {[](HWND) { uiqttest::PromptCtrlC(GetFocus()); },
                            [](HWND box) { uiqttest::PromptClick(GetDlgItem(box, IDNO)); }},
                           u"Keep the changes?");
  EXPECT_EQ(result, IDNO);
  EXPECT_EQ(MessageBoxClipboardText(),
            u"---------------------------\r\nOrvida\r\n---------------------------\r\nKeep the changes?\r\n"
            u"---------------------------\r\nYes   No   Cancel   \r\n---------------------------\r\n");
}

TEST_F(GuiProcess, AfxMessageBoxShowsItsStringUnderTheApplicationsTitleWithItsHelpContext) {
  if (!StartGuiProcess()) return;
  CWinApp app;
  app.m_pszAppName = u"Orvida Assets";
  constexpr UINT kPromptId = 4711;
  plat::RegisterStringResource(AfxGetResourceHandle(), kPromptId, u"The catalogue is read-only.");
  MessageBoxWindows w;
  AfxSetMainWnd(&w.owner);
  std::u16string caption, text;
  DWORD contextWhileShown = 0;
  LRESULT icon = 0;
  w.script.steps = {[&] {
    HWND box = uiqttest::PromptOwnedWindow(w.owner.m_hWnd);
    ASSERT_NE(box, nullptr);
    caption = uiqttest::PromptText(box);
    text = uiqttest::PromptText(GetDlgItem(box, IDC_MESSAGEBOX_TEXT));
    icon = SendDlgItemMessageW(box, IDC_MESSAGEBOX_ICON, STM_GETICON, 0, 0);
    contextWhileShown = app.m_dwPromptContext;
    uiqttest::PromptEnter(GetFocus());
  }};
  w.script.Start();
  EXPECT_EQ(AfxMessageBox(kPromptId), IDOK);
  EXPECT_EQ(caption, u"Orvida Assets");
  EXPECT_EQ(text, u"The catalogue is read-only.");
  // MB_OK without an icon of its own shows the warning.
  EXPECT_EQ(icon, reinterpret_cast<LRESULT>(LoadIconW(nullptr, IDI_WARNING)));
  EXPECT_EQ(contextWhileShown, HID_BASE_PROMPT + kPromptId);
  EXPECT_EQ(app.m_dwPromptContext, 0u);
  AfxSetMainWnd(nullptr);
}

TEST_F(GuiProcess, StockIconsComeFromTheIconThemeAndAreShared) {
  if (!StartGuiProcess()) return;
  for (LPCWSTR id : {IDI_APPLICATION, IDI_ERROR, IDI_QUESTION, IDI_WARNING, IDI_INFORMATION, IDI_SHIELD}) {
    SCOPED_TRACE(reinterpret_cast<uintptr_t>(id));
    HICON icon = LoadIconW(nullptr, id);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadIconW(nullptr, id), icon);
  }
  EXPECT_NE(LoadIconW(nullptr, IDI_ERROR), LoadIconW(nullptr, IDI_WARNING));
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  // The bell rings nowhere offscreen, and says so by nothing but its answer.
  EXPECT_TRUE(MessageBeep(MB_ICONWARNING));
}
