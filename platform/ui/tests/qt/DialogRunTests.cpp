// Dialogs on the offscreen platform, driven by Qt's own key and mouse events
// as the desktop delivers them. The options dialog of TestDialogs.dlg (an
// edit, a check box, two radio buttons in a group, OK and Cancel) opens
// modally from a timer of the test's outer loop: it is a dialog window of
// Qt's over its owner; typed keys reach the edit; Tab, Shift+Tab and the
// arrows follow the template; Enter gives IDOK through OnOK, Escape and the
// close box IDCANCEL through OnCancel; while it runs the owner is disabled
// and a click on it reaches it only after the run, when the owner is enabled
// and active again. A WM_QUIT posted during the run ends the dialog and then
// the outer loop with its code. A modeless dialog and its owner both take
// input during the outer loop, and Tab moves inside the dialog through
// CDialog's pre-translation; disabling the owner leaves its dialog enabled.
//
// Each step of a script runs as a posted message once the input of the step
// before has been handled (the input's messages are queued ahead of it).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialogs/DialogTestControls.h"
#include "dialogs/TestDialogIds.h"
#include "qt/GuiProcess.h"
#include "qt/GuiTesting.h"
#include "testsupport/Watchdog.h"
#include "ui/AfxDialog.h"

using uiqttest::GuiProcess;

namespace {

// Qt's key codes and modifiers (Qt::Key, Qt::KeyboardModifier) and X11 key codes.
constexpr int kRunQtEscape = 0x01000000, kRunQtTab = 0x01000001, kRunQtBacktab = 0x01000002,
              kRunQtReturn = 0x01000004, kRunQtRight = 0x01000014, kRunQtShift = 0x01000020;
constexpr unsigned kRunQtShiftModifier = 0x02000000;
constexpr unsigned kRunX11Escape = 9, kRunX11Tab = 23, kRunX11Return = 36, kRunX11ShiftL = 50, kRunX11Right = 114;
constexpr UINT kRunStep = WM_APP + 20;

void RunKey(HWND target, int key, unsigned native, std::u16string text, unsigned modifiers = 0) {
  plat::ui::KeyEventForTesting press{true, key, modifiers, native, text, false};
  ASSERT_TRUE(plat::ui::SendKeyEventForTesting(target, press));
  press.press = false;
  plat::ui::SendKeyEventForTesting(target, press);
}

void RunType(HWND target, const std::u16string& letters) {
  for (char16_t c : letters) RunKey(target, c - u'a' + 'A', 0, std::u16string(1, c));
}

void RunShiftTab(HWND target) {
  plat::ui::SendKeyEventForTesting(target, {true, kRunQtShift, kRunQtShiftModifier, kRunX11ShiftL, {}, false});
  RunKey(target, kRunQtBacktab, kRunX11Tab, u"\t", kRunQtShiftModifier);
  plat::ui::SendKeyEventForTesting(target, {false, kRunQtShift, 0, kRunX11ShiftL, {}, false});
}

// A click of the left button near the bottom right corner of the window's
// widget (where the dialog over the owner leaves it uncovered).
void RunClick(HWND target) {
  RECT r{};
  GetWindowRect(target, &r);
  const POINT middle{r.right - 10, r.bottom - 10};
  plat::ui::SendMouseEventForTesting(target, {2, 0x01, 0x01, middle, 1000});
  plat::ui::SendMouseEventForTesting(target, {3, 0x01, 0x00, middle, 1010});
}

int RunFocusId() { return static_cast<int>(GetWindowLongPtrW(GetFocus(), GWLP_ID)); }

// Runs its steps one by one through the thread's queue.
class DialogRunScript : public CWnd {
 public:
  std::vector<std::function<void()>> steps;
  bool done = false;

  void Start() {
    if (!m_hWnd) CreateEx(0, nullptr, u"script", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
    PostMessage(kRunStep);
  }

 protected:
  LRESULT OnStep(WPARAM, LPARAM) {
    if (next < steps.size()) {
      const std::function<void()> step = steps[next++];
      step();
      PostMessage(kRunStep);
    } else {
      done = true;
    }
    return 0;
  }
  size_t next = 0;
  DECLARE_MESSAGE_MAP()
};

// The owner: counts the clicks and characters that reach it.
class DialogRunOwner : public CWnd {
 public:
  int clicks = 0;
  std::u16string typed;

 protected:
  void OnLButtonDown(UINT, CPoint) { ++clicks; }
  void OnChar(UINT nChar, UINT, UINT) { typed.push_back(static_cast<char16_t>(nChar)); }
  DECLARE_MESSAGE_MAP()
};

class DialogRunOptions : public CDialog {
 public:
  DialogRunOptions(CWnd* owner, DialogRunScript* script) : CDialog(IDD_TEST_OPTIONS, owner), m_script(script) {}
  std::vector<std::string> log;

  BOOL OnInitDialog() override {
    const BOOL focus = CDialog::OnInitDialog();
    m_script->Start();
    return focus;
  }
  void OnOK() override {
    log.push_back("OnOK");
    CDialog::OnOK();
  }
  void OnCancel() override {
    log.push_back("OnCancel");
    CDialog::OnCancel();
  }

 private:
  DialogRunScript* m_script;
};

}  // namespace

BEGIN_MESSAGE_MAP(DialogRunScript, CWnd)
ON_MESSAGE(kRunStep, OnStep)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(DialogRunOwner, CWnd)
ON_WM_LBUTTONDOWN()
ON_WM_CHAR()
END_MESSAGE_MAP()

namespace {

// The test's outer loop: a timer opens the dialog modally, and the loop
// runs until WM_QUIT, whose code it gives.
struct DialogRunModal {
  static inline DialogRunOptions* s_dialog = nullptr;
  static inline INT_PTR s_result = 0;
  static inline std::function<void()> s_afterRun;

  static WPARAM Run(DialogRunOptions& dialog, std::function<void()> afterRun) {
    s_dialog = &dialog;
    s_afterRun = std::move(afterRun);
    SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
      KillTimer(nullptr, id);
      s_result = s_dialog->DoModal();
      if (s_afterRun) s_afterRun();
    });
    testsupport::Watchdog watchdog("the dialog's run", 120);
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    return msg.wParam;
  }
};

struct DialogRunWindows {
  DialogRunWindows() {
    dialogtest::RegisterDialogTestControls();
    owner.CreateEx(0, nullptr, u"Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(100, 100, 700, 500), nullptr,
                   0);
  }
  DialogRunOwner owner;
  DialogRunScript script;
};

}  // namespace

TEST_F(GuiProcess, ModalDialogFromATimerTakesKeysFollowsItsTemplateAndEndsWithOk) {
  if (!StartGuiProcess()) return;
  DialogRunWindows w;
  DialogRunOptions dialog(&w.owner, &w.script);
  HWND name = nullptr;
  w.script.steps = {
      [&] {
        const auto widget = plat::ui::WidgetOfWindowForTesting(dialog.m_hWnd);
        EXPECT_TRUE(widget.isWindow && widget.dialog && widget.visible);
        EXPECT_EQ(widget.parent, w.owner.m_hWnd);
        EXPECT_FALSE(w.owner.IsWindowEnabled());
        EXPECT_FALSE(plat::ui::WidgetOfWindowForTesting(w.owner.m_hWnd).enabled);
        name = ::GetDlgItem(dialog.m_hWnd, IDC_TEST_NAME);
        EXPECT_EQ(GetFocus(), name);
        RunClick(w.owner.m_hWnd);
        RunType(GetFocus(), u"ab");
      },
      [&] {
        EXPECT_EQ(dialogtest::DialogTestText(name), u"ab");
        EXPECT_EQ(w.owner.clicks, 0);
        RunKey(GetFocus(), kRunQtTab, kRunX11Tab, u"\t");
      },
      [&] {
        EXPECT_EQ(RunFocusId(), IDC_TEST_KEEP);
        RunKey(GetFocus(), kRunQtTab, kRunX11Tab, u"\t");
      },
      [&] {
        EXPECT_EQ(RunFocusId(), IDC_TEST_SMALL);
        RunKey(GetFocus(), kRunQtRight, kRunX11Right, {});
      },
      [&] {
        EXPECT_EQ(RunFocusId(), IDC_TEST_LARGE);
        EXPECT_TRUE(dialogtest::IsChecked(dialog.m_hWnd, IDC_TEST_LARGE));
        RunShiftTab(GetFocus());
      },
      [&] {
        EXPECT_EQ(RunFocusId(), IDC_TEST_SMALL);
        RunKey(GetFocus(), kRunQtReturn, kRunX11Return, u"\r");
      },
  };
  int clicksAfterRun = -1;
  const WPARAM code = DialogRunModal::Run(dialog, [&] {
    // The owner is back: enabled, active, and a click reaches it.
    EXPECT_TRUE(w.owner.IsWindowEnabled());
    EXPECT_EQ(GetActiveWindow(), w.owner.m_hWnd);
    RunClick(w.owner.m_hWnd);
    PostQuitMessage(0);
  });
  clicksAfterRun = w.owner.clicks;
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(DialogRunModal::s_result, IDOK);
  EXPECT_EQ(dialog.log, std::vector<std::string>{"OnOK"});
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  EXPECT_EQ(clicksAfterRun, 1);
  EXPECT_EQ(dialogtest::LiveTestControls().load(), 0);
}

// Escape, and the close box of the dialog's window.
TEST_F(GuiProcess, EscapeAndTheCloseBoxEndTheModalDialogWithCancel) {
  if (!StartGuiProcess()) return;
  const struct {
    const char* name;
    bool closeBox;
  } cases[] = {{"Escape", false}, {"the close box", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DialogRunWindows w;
    DialogRunOptions dialog(&w.owner, &w.script);
    w.script.steps = {[&] {
      if (c.closeBox)
        plat::ui::CloseWidgetForTesting(dialog.m_hWnd);
      else
        RunKey(GetFocus(), kRunQtEscape, kRunX11Escape, u"\x1b");
    }};
    DialogRunModal::Run(dialog, [] { PostQuitMessage(0); });
    EXPECT_EQ(DialogRunModal::s_result, IDCANCEL);
    EXPECT_EQ(dialog.log, std::vector<std::string>{"OnCancel"});
    EXPECT_TRUE(w.owner.IsWindowEnabled());
  }
}

TEST_F(GuiProcess, AQuitPostedDuringTheModalRunEndsTheOuterLoopAfterwards) {
  if (!StartGuiProcess()) return;
  DialogRunWindows w;
  DialogRunOptions dialog(&w.owner, &w.script);
  bool dialogWasUp = false;
  w.script.steps = {[&] {
    dialogWasUp = IsWindowVisible(dialog.m_hWnd) != FALSE;
    PostQuitMessage(5);
  }};
  bool outerLoopRanAfterTheRun = false;
  const WPARAM code = DialogRunModal::Run(dialog, [&] {
    outerLoopRanAfterTheRun = true;
    EXPECT_TRUE(w.owner.IsWindowEnabled());
  });
  EXPECT_TRUE(dialogWasUp);
  EXPECT_TRUE(outerLoopRanAfterTheRun);
  EXPECT_EQ(DialogRunModal::s_result, -1);
  EXPECT_EQ(code, 5u);
  EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST_F(GuiProcess, AModelessDialogAndItsOwnerBothTakeInputDuringTheOuterLoop) {
  if (!StartGuiProcess()) return;
  // The program's application object: its pump pre-translates through the window tree.
  CWinApp app;
  DialogRunWindows w;
  CDialog dialog;
  ASSERT_TRUE(dialog.Create(IDD_TEST_OPTIONS, &w.owner));
  dialog.ShowWindow(SW_SHOW);
  HWND name = ::GetDlgItem(dialog.m_hWnd, IDC_TEST_NAME);
  // Disabling an owner leaves the windows it owns as they are, as on Windows.
  w.owner.EnableWindow(FALSE);
  EXPECT_FALSE(plat::ui::WidgetOfWindowForTesting(w.owner.m_hWnd).enabled);
  EXPECT_TRUE(plat::ui::WidgetOfWindowForTesting(dialog.m_hWnd).enabled);
  w.owner.EnableWindow(TRUE);
  w.script.steps = {
      [&] {
        EXPECT_TRUE(w.owner.IsWindowEnabled());
        EXPECT_EQ(GetFocus(), name);
        RunType(name, u"hi");
        // The owner takes the keyboard as a user gives it: a click first
        // (keys come where the program put the focus, the dialog's field).
        RunClick(w.owner.m_hWnd);
        RunType(w.owner.m_hWnd, u"xy");
      },
      [&] {
        EXPECT_EQ(dialogtest::DialogTestText(name), u"hi");
        EXPECT_EQ(w.owner.typed, u"xy");
        EXPECT_EQ(w.owner.clicks, 1);
        ::SetFocus(name);
        RunKey(name, kRunQtTab, kRunX11Tab, u"\t");
      },
      [&] {
        EXPECT_EQ(RunFocusId(), IDC_TEST_KEEP);
        RunShiftTab(GetFocus());
      },
      [&] {
        EXPECT_EQ(GetFocus(), name);
        PostQuitMessage(0);
      },
  };
  w.script.Start();
  testsupport::Watchdog watchdog("the modeless dialog's outer loop", 120);
  while (AfxPumpMessage()) {
  }
  EXPECT_TRUE(w.script.done);
  EXPECT_EQ(dialogtest::DialogTestText(name), u"hi");
  dialog.DestroyWindow();
}
