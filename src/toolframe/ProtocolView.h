#pragma once
// The protocol view of the programs' main dialogs: a markup page whose boxes
// (one per protocol line) stand in a vertical stack on a near-white page,
// inside a vertically scrolling viewer named "scrollv1" that the dialogs
// scroll to the newest box after each redraw.
//
// The window's thread. Error rule: nothing throws; a page without the
// viewer is left where it is.
#include "win32/WinString.h"

class CWnd;
class CXTPMarkupUIElement;

namespace toolframe {

// The page holding the boxes, joined without separators.
CString ProtocolPageMarkup(const CString& boxes);
// Lays the page out at the view's client size and scrolls its viewer past
// its end, so that the last box shows; false when the page has no viewer.
bool ScrollProtocolToEnd(CWnd& view, CXTPMarkupUIElement* root);

}  // namespace toolframe
