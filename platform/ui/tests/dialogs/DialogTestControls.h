#pragma once
// Control classes of the dialog tests: they answer the dialog manager as the
// standard controls do (WM_GETDLGCODE, BM_CLICK, BM_SETCHECK, EM_SETSEL),
// keep their text in the window's title, and count how many of them live,
// so a test can tell that a failed dialog left none behind.
//   "DialogTestEdit"   wants characters and arrows; a character is added to its text
//   "DialogTestButton" a push button (BS_PUSHBUTTON, BS_DEFPUSHBUTTON), check box
//                      (BS_AUTOCHECKBOX) or radio button (BS_AUTORADIOBUTTON)
//   "DialogTestLabel"  a static text
#include <atomic>
#include <string>

#include "ui/Dialogs.h"
#include "ui/Keyboard.h"

namespace dialogtest {

#define DIALOGTEST_BM_GETCHECK 0x00F0
#define DIALOGTEST_BM_SETCHECK 0x00F1
#define DIALOGTEST_EM_GETSEL 0x00B0

// Window data of the test controls: the font WM_SETFONT gave, the check
// state, and the selection EM_SETSEL made (start, end).
constexpr int kDialogTestFontSlot = 0;
constexpr int kDialogTestCheckSlot = 8;
constexpr int kDialogTestSelStartSlot = 16;
constexpr int kDialogTestSelEndSlot = 24;

inline std::atomic<int>& LiveTestControls() {
  static std::atomic<int> live{0};
  return live;
}

inline LRESULT DialogTestCommon(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      ++LiveTestControls();
      return 0;
    case WM_NCDESTROY:
      --LiveTestControls();
      return 0;
    case WM_SETFONT:
      SetWindowLongPtrW(hwnd, kDialogTestFontSlot, static_cast<LONG_PTR>(wParam));
      return 0;
    case WM_GETFONT:
      return GetWindowLongPtrW(hwnd, kDialogTestFontSlot);
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

inline std::u16string DialogTestText(HWND hwnd) {
  char16_t text[256] = {};
  const LRESULT n = SendMessageW(hwnd, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
  return std::u16string(text, static_cast<size_t>(n > 0 ? n : 0));
}

inline LRESULT CALLBACK DialogTestEditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
    case WM_CHAR: {
      const std::u16string text = DialogTestText(hwnd) + static_cast<char16_t>(wParam);
      SetWindowTextW(hwnd, text.c_str());
      return 0;
    }
    case EM_SETSEL:
      SetWindowLongPtrW(hwnd, kDialogTestSelStartSlot, static_cast<LONG_PTR>(static_cast<int>(wParam)));
      SetWindowLongPtrW(hwnd, kDialogTestSelEndSlot, static_cast<LONG_PTR>(static_cast<int>(lParam)));
      return 0;
    default:
      return DialogTestCommon(hwnd, message, wParam, lParam);
  }
}

inline LONG_PTR DialogTestButtonKind(HWND hwnd) { return GetWindowLongPtrW(hwnd, GWL_STYLE) & 0x0F; }

// A radio button checked: the others of its group are cleared.
inline void DialogTestCheckRadio(HWND hwnd) {
  HWND dialog = GetParent(hwnd);
  HWND other = hwnd;
  do {
    SetWindowLongPtrW(other, kDialogTestCheckSlot, other == hwnd ? 1 : 0);
    other = GetNextDlgGroupItem(dialog, other, FALSE);
  } while (other && other != hwnd);
}

inline LRESULT CALLBACK DialogTestButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const LONG_PTR kind = DialogTestButtonKind(hwnd);
  switch (message) {
    case WM_GETDLGCODE:
      if (kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (kind == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      return kind == 9 ? (DLGC_BUTTON | DLGC_RADIOBUTTON) : DLGC_BUTTON;
    case BM_CLICK:
      if (kind == 3) SetWindowLongPtrW(hwnd, kDialogTestCheckSlot, GetWindowLongPtrW(hwnd, kDialogTestCheckSlot) ? 0 : 1);
      if (kind == 9) DialogTestCheckRadio(hwnd);
      SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetWindowLongPtrW(hwnd, GWLP_ID), BN_CLICKED),
                   reinterpret_cast<LPARAM>(hwnd));
      return 0;
    case DIALOGTEST_BM_GETCHECK:
      return GetWindowLongPtrW(hwnd, kDialogTestCheckSlot);
    case DIALOGTEST_BM_SETCHECK:
      SetWindowLongPtrW(hwnd, kDialogTestCheckSlot, static_cast<LONG_PTR>(wParam));
      return 0;
    case BM_SETSTYLE:
      SetWindowLongPtrW(hwnd, GWL_STYLE, (GetWindowLongPtrW(hwnd, GWL_STYLE) & ~LONG_PTR(0x0F)) | LONG_PTR(wParam & 0x0F));
      return 0;
    default:
      return DialogTestCommon(hwnd, message, wParam, lParam);
  }
}

inline LRESULT CALLBACK DialogTestLabelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETDLGCODE) return DLGC_STATIC;
  return DialogTestCommon(hwnd, message, wParam, lParam);
}

// Registers the classes once for the process.
inline void RegisterDialogTestControls() {
  static const bool registered = [] {
    const struct {
      const char16_t* name;
      WNDPROC proc;
    } classes[] = {{u"DialogTestEdit", &DialogTestEditProc},
                   {u"DialogTestButton", &DialogTestButtonProc},
                   {u"DialogTestLabel", &DialogTestLabelProc}};
    for (const auto& c : classes) {
      WNDCLASSW wc{};
      wc.lpfnWndProc = c.proc;
      wc.cbWndExtra = 32;
      wc.lpszClassName = c.name;
      RegisterClassW(&wc);
    }
    return true;
  }();
  (void)registered;
}

inline bool IsChecked(HWND dialog, int id) {
  return SendMessageW(GetDlgItem(dialog, id), DIALOGTEST_BM_GETCHECK, 0, 0) != 0;
}

}  // namespace dialogtest
