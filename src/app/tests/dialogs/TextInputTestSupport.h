#pragma once
// The text-input dialog answered as a user answers it, from inside its
// modal loop: its text replaced by typing (the selection all of it, then
// the characters, so the dialog hears each change as it hears the
// keyboard), its OK state read, OK pressed where it can be, else Cancel.
#include <string>

#include "src/app/dialogs/DlgRKTextinput.h"
#include "testsupport/ModalScript.h"
#include "ui/AfxCtrls.h"
#include "ui/Keyboard.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

namespace textinputtest {

inline HWND InputOf(CWnd& dialog) {
  const HWND edit = ::GetDlgItem(dialog.m_hWnd, CDlgRKTextinput::kIDEdit);
  const HWND dropDown = ::GetDlgItem(dialog.m_hWnd, CDlgRKTextinput::kIDDropDown);
  // The control's own state: the dialog's owner in a test may be hidden.
  return dropDown && (::GetWindowLongPtrW(dropDown, GWL_STYLE) & WS_VISIBLE) ? dropDown : edit;
}

inline bool IsDropDown(CWnd& dialog) {
  return InputOf(dialog) == ::GetDlgItem(dialog.m_hWnd, CDlgRKTextinput::kIDDropDown);
}

inline std::u16string InputText(CWnd& dialog) {
  CString text;
  CWnd::FromHandle(InputOf(dialog))->GetWindowText(text);
  return std::u16string(text.view());
}

// The input's selection as (start, end).
inline std::pair<int, int> InputSelection(CWnd& dialog) {
  DWORD start = 0, end = 0;
  const HWND input = InputOf(dialog);
  ::SendMessageW(input, IsDropDown(dialog) ? CB_GETEDITSEL : EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
  return {static_cast<int>(start), static_cast<int>(end)};
}

// Typing over the whole text: what was there goes with one backspace.
inline void Type(CWnd& dialog, const std::u16string& text) {
  const HWND input = InputOf(dialog);
  if (IsDropDown(dialog))
    ::SendMessageW(input, CB_SETEDITSEL, 0, MAKELPARAM(0, 0xFFFF));
  else
    ::SendMessageW(input, EM_SETSEL, 0, -1);
  ::SendMessageW(input, WM_CHAR, 0x08, 0);
  for (const char16_t c : text) ::SendMessageW(input, WM_CHAR, c, 0);
}

inline bool OKEnabled(CWnd& dialog) {
  const HWND ok = ::GetDlgItem(dialog.m_hWnd, IDOK);
  return ok && ::IsWindowEnabled(ok);
}

// A button pressed as a click presses it; the dialog's loop handles it.
inline void Press(CWnd& dialog, int id) {
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog.m_hWnd, id)));
}

// What a run of the dialog saw: the input's text as it opened, and whether
// OK could be pressed once the text was typed.
struct Seen {
  std::u16string opened;
  bool okEnabled = false;
};

// Types the text into the dialog while it is up and presses OK, or Cancel
// when OK cannot be pressed.
inline void Answer(CWnd& dialog, const std::u16string& text, Seen* seen = nullptr) {
  if (seen) seen->opened = InputText(dialog);
  Type(dialog, text);
  const bool ok = OKEnabled(dialog);
  if (seen) seen->okEnabled = ok;
  Press(dialog, ok ? IDOK : IDCANCEL);
}

// Shown, and past its initialisation. (Not the focus: on the offscreen
// platform a dialog that follows another prompt in one run does not always
// get the focus its input asks for.)
// The dialog's own state, not its owners': an owner in a test may be hidden.
inline bool IsUp(CWnd& dialog) { return dialog.GetSafeHwnd() && (dialog.GetStyle() & WS_VISIBLE) != 0; }

// Runs the dialog modally and answers it with the text (see Answer).
inline INT_PTR RunAndAnswer(CDlgRKTextinput& dialog, const std::u16string& text, Seen* seen = nullptr) {
  testsupport::ModalScript script;
  script.step = [&] {
    if (!IsUp(dialog)) return false;
    Answer(dialog, text, seen);
    return true;
  };
  script.Start();
  const INT_PTR result = dialog.DoModal();
  script.DestroyWindow();
  return result;
}

}  // namespace textinputtest
