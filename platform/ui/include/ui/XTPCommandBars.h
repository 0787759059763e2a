#pragma once
// The toolkit's command bars, first slice: the pop-up menu the program and
// the resource manager show through them. The menu is our menu shown as a
// pop-up (ui/Menus.h) for the owner window, so the owner's update handlers
// set its items at WM_INITMENUPOPUP and its command reaches the owner; the
// command bars' images of the commands join once the command bars have an
// image manager (the rest of the command bars comes later).
#include "ui/AfxWin.h"
#include "ui/Export.h"

class UIP_API CXTPCommandBars : public CCmdTarget {
 public:
  // Shows the pop-up at the point (the screen's) for pWndOwner (else
  // pWnd), off rcExclude when given. With TPM_RETURNCMD the chosen command
  // is the result (0: none); without it the command is posted to the owner
  // as WM_COMMAND and the result is TRUE, also when nothing was chosen.
  // FALSE when the menu cannot be shown.
  static BOOL TrackPopupMenu(CMenu* pMenu, UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT rcExclude = nullptr,
                             CWnd* pWndOwner = nullptr, CXTPCommandBars* pCommandBars = nullptr);
};
