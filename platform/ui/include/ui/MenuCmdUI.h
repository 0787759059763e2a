#pragma once
// The update of a pop-up menu's items through a command target, as a frame
// does at WM_INITMENUPOPUP: each item that has a command of its own (not a
// separator or a pop-up) is set by the target's update handler (CCmdUI on
// the menu item); with bDisableIfNoHndler an item no handler took is
// disabled. A handler may take items out of the menu; the walk goes on
// with the items that remain. Windows other than frames that own their
// pop-ups call it from their own WM_INITMENUPOPUP.
#include "ui/AfxWin.h"

UIP_API void AfxUpdateMenuItems(HMENU hMenu, CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
