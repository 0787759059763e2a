#pragma once
// The script dialogs driven from inside their modal loops, as a user
// drives them: a list of steps, each run again until it is done, on a
// timer of the driving window's own. A step posted again at once would
// keep the thread's queue from ever being empty, and a window's timers
// (the dialog's name check among them) come only when it is.
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/Watchdog.h"
#include "ui/AfxDialog.h"
#include "ui/AfxWin.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/WinString.h"

namespace scriptsdlgtest {

class Steps : public CWnd {
 public:
  static constexpr UINT_PTR kTimer = 41;
  // Each step answers true when it is done, false to be asked again.
  std::vector<std::function<bool()>> steps;

  // Call it right before the modal run.
  void Start() {
    if (!m_hWnd) CreateEx(0, nullptr, u"scripts dialog steps", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
    ::SetTimer(m_hWnd, kTimer, 5, nullptr);
  }
  bool Done() const { return next_ >= steps.size(); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_TIMER || wParam != kTimer) return CWnd::WindowProc(message, wParam, lParam);
    // A step that opens a modal loop returns only when the loop ends; the
    // timer comes again inside that loop, and must not run it twice.
    if (running_) return 0;
    running_ = true;
    while (next_ < steps.size() && steps[next_]()) ++next_;
    running_ = false;
    if (Done()) ::KillTimer(m_hWnd, kTimer);
    return 0;
  }

 private:
  size_t next_ = 0;
  bool running_ = false;
};

// Shown and past its initialisation; the dialog's own state, since its
// owner in a test may be hidden.
inline bool IsUp(CWnd* dialog) {
  return dialog && dialog->GetSafeHwnd() && (::GetWindowLongPtrW(dialog->m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

inline bool IsShown(CWnd& dialog, int id) {
  const HWND control = ::GetDlgItem(dialog.m_hWnd, id);
  return control && (::GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

inline bool IsEnabled(CWnd& dialog, int id) {
  const HWND control = ::GetDlgItem(dialog.m_hWnd, id);
  return control && ::IsWindowEnabled(control);
}

inline bool IsChecked(CWnd& dialog, int id) { return dialog.IsDlgButtonChecked(id) == BST_CHECKED; }

inline CString TextOf(CWnd& dialog, int id) {
  CString text;
  dialog.GetDlgItemTextW(id, text);
  return text;
}

// Typing over the whole text: what was there goes with one backspace, and
// the dialog hears each change as it hears the keyboard.
inline void Type(CWnd& dialog, int id, const std::u16string& text) {
  const HWND edit = ::GetDlgItem(dialog.m_hWnd, id);
  ::SendMessageW(edit, EM_SETSEL, 0, -1);
  ::SendMessageW(edit, WM_CHAR, 0x08, 0);
  for (const char16_t c : text) ::SendMessageW(edit, WM_CHAR, c, 0);
}

// A check box's state set without its click (which may open a dialog).
inline void SetCheck(CWnd& dialog, int id, bool on) { dialog.CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED); }

// A click, posted: the step ends before what the click opens begins.
inline void PostClick(CWnd& dialog, int id) { ::PostMessageW(::GetDlgItem(dialog.m_hWnd, id), BM_CLICK, 0, 0); }

// A button pressed as its click notifies the dialog; the step goes on
// once the dialog has handled it.
inline void Press(CWnd& dialog, int id) {
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog.m_hWnd, id)));
}

// Runs the dialog modally with the steps, the first waiting until it is
// up; the dialog's answer. what names the dialog if it never returns.
inline INT_PTR RunWithSteps(CDialog& dialog, std::vector<std::function<bool()>> steps, const char* what) {
  Steps script;
  script.steps = std::move(steps);
  script.steps.insert(script.steps.begin(), [&dialog] { return IsUp(&dialog); });
  script.Start();
  testsupport::Watchdog watchdog(what, 120);
  const INT_PTR result = dialog.DoModal();
  script.DestroyWindow();
  return result;
}

}  // namespace scriptsdlgtest
