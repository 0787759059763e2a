#pragma once
// The parent's side of a control's notification that no map entry of the
// parent took (WndReflect.cpp): owner-draw requests and colour questions go
// to the control's own CWnd.
#include "ui/AfxWin.h"

BOOL WndReflectUnhandled(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
