#pragma once
// A window's children read at one look of the window registry, for a caller
// that visits every child of a window (the dialog translation): one call in
// place of GetWindow's GW_CHILD and then GW_HWNDNEXT for each child, and of
// GetWindowLongPtrW's GWLP_ID for each. Any thread may call it; the registry
// lock is held only while the children are copied out, never while a window
// procedure runs. The same caller reads each child's text: a window of the
// standard procedure lets its own thread read it in place.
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

// The text of a window of the calling thread whose procedure is the standard
// one, read in place: what WM_GETTEXT would copy out. The view holds until
// the window's text changes or the window goes. False for any other window,
// whose procedure answers WM_GETTEXT for itself.
UIP_API bool PeekOwnWindowText(HWND hWnd, std::u16string_view* text);
}  // namespace plat::ui
