#pragma once
// A window's children read at one look of the window registry, for a caller
// that visits every child of a window: one call in place of GetWindow's
// GW_CHILD and then GW_HWNDNEXT for each child (and, in GetChildWindowIds,
// of GetWindowLongPtrW's GWLP_ID for each). Any thread may call them; the
// registry lock is held only while the children are copied out, never while
// a window procedure runs. The dialog translation then reads each child's id
// and text at its turn: a window of the standard procedure lets its own
// thread read both in place (PeekOwnWindowText).
#include <string_view>
#include <vector>

#include "ui/Export.h"
#include "win32/WinTypes.h"

namespace plat::ui {
// A child window with its control id (GWLP_ID) as the look found it.
struct ChildWindowId {
  HWND hwnd;
  LONG_PTR id;
};

// The window's children in z-order, top first, with their ids; false with
// ERROR_INVALID_WINDOW_HANDLE (and no children) for a dead window. A child
// that goes after the look answers later calls as any dead window does.
UIP_API bool GetChildWindowIds(HWND hWnd, std::vector<ChildWindowId>* children);

// The window's children in z-order, top first, as handles only, for a
// caller that reads each child's id at its turn; false as above.
UIP_API bool GetChildWindows(HWND hWnd, std::vector<HWND>* children);

// The text of a window of the calling thread whose procedure is the standard
// one, read in place: what WM_GETTEXT would copy out; with its control id
// (GWLP_ID) when id is given. The view holds until the window's text changes
// or the window goes. False for any other window, whose procedure answers
// WM_GETTEXT for itself.
UIP_API bool PeekOwnWindowText(HWND hWnd, std::u16string_view* text, LONG_PTR* id = nullptr);
}  // namespace plat::ui
