#pragma once
// What the tests that look into the program's task dialogs share: the text
// of one of a dialog's items.
#include <string>

#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace taskdialogtest {

// The item's window text (up to 1023 units); "(none)" when the dialog has
// no such item.
inline std::string ItemText(HWND dialog, int id) {
  char16_t text[1024] = {};
  HWND item = ::GetDlgItem(dialog, id);
  if (!item) return "(none)";
  const LRESULT n = ::SendMessageW(item, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
  return plat::ToUtf8(std::u16string(text, static_cast<size_t>(n > 0 ? n : 0)));
}

}  // namespace taskdialogtest
