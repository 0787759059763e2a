#pragma once
// The web view's test hooks (tests only).
#include <string>

#include "ui/AfxHtml.h"

namespace plat::ui::web {

// A key pressed and released on the page's own widget of the browser's
// window, as the platform delivers it there: the toolkit's key code
// (Qt::Key) as a number and the text the key types. The key then takes the
// window's road (its messages, pre-translation) before it reaches the page.
// False without a page on the screen.
UIWEB_API bool SendKeyToPageForTesting(HWND hwnd, int key, const std::u16string& text);

}  // namespace plat::ui::web
