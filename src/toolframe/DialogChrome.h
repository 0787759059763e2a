#pragma once
// What the small programs' main dialogs share of their window's chrome: the
// about item at the end of the system menu, and the program's icon drawn in
// the middle of the client area while the window is minimised. Header-only,
// so that a program that needs nothing else of the tool frame links nothing
// of it. On the dialog's thread.
#include "gdi/CommCtrl.h"
#include "ui/AfxWin.h"
#include "ui/Menus.h"
#include "win32/Afx.h"

namespace toolframe {

// A separator and the item of the command, its text the string resource;
// nothing when the window has no system menu or the text is empty.
inline void AddAboutItem(CWnd& window, UINT command, UINT textId) {
  CMenu* menu = window.GetSystemMenu(FALSE);
  LPCWSTR text = nullptr;
  const int length = ::LoadStringW(nullptr, textId, reinterpret_cast<LPWSTR>(&text), 0);
  if (menu == nullptr || length <= 0) return;
  menu->AppendMenu(MF_SEPARATOR);
  menu->AppendMenu(MF_STRING, command, CString(text, length));
}

// Minimised, the window shows the icon in the middle of its client area:
// true once drawn; false when the window is not minimised and paints as usual.
inline bool PaintIconWhileMinimised(CWnd& window, HICON icon) {
  if (!window.IsIconic()) return false;
  CPaintDC dc(&window);
  CRect client;
  window.GetClientRect(&client);
  const int x = (client.Width() - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.Height() - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
  ::DrawIcon(dc.GetSafeHdc(), x, y, icon);
  return true;
}

}  // namespace toolframe
