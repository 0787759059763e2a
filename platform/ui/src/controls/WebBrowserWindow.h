#pragma once
// The browser's window class and its messages, shared by the headless
// wrapper (CWebBrowser2, orvuiwnd) and the browser on the screen (orvuiweb),
// which registers the class as it loads: a wrapper made while the class
// exists gets a browser's window and talks to it through these messages.
#include "ui/WinUser.h"
#include "win32/WinString.h"

namespace plat::ui::controls {

inline constexpr char16_t kWebBrowserWindowClass[] = u"OrvidaWebBrowser";

// Registered messages (RegisterWindowMessageW) of the browser's window.
// Navigate: lParam a const CString* address. Location: lParam a CString*
// that takes the document's location. Both answer TRUE when handled.
inline UINT WebBrowserNavigateMessage() { return RegisterWindowMessageW(u"OrvidaWebBrowser.Navigate"); }
inline UINT WebBrowserLocationMessage() { return RegisterWindowMessageW(u"OrvidaWebBrowser.Location"); }

}  // namespace plat::ui::controls
