#pragma once
// The HTML view's test hooks for the context menu (tests only): a right
// click on a page as the platform delivers it, and what came of it.
#include <string>
#include <vector>

#include "ui/AfxHtml.h"
#include "win32/Geometry.h"

namespace plat::ui::web {

// A right button pressed and released at the point (client coordinates of
// the browser's window) on the page's own widget. The page answers later:
// wait for ContextMenuRequestsForTesting to count it. False without a page
// on the screen.
UIWEB_API bool SendRightClickToPageForTesting(HWND hwnd, POINT at);
// How many context menus the page of the browser's window asked for, each
// decided by its view's OnShowContextMenu.
UIWEB_API int ContextMenuRequestsForTesting(HWND hwnd);
// Closes the browser's context menu that is open now; the texts of its
// items, none when no menu was open.
UIWEB_API std::vector<std::u16string> CloseContextMenuForTesting();

}  // namespace plat::ui::web
