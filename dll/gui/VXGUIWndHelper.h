#pragma once
// Focus questions about window trees, for hot keys that belong to a window
// and everything inside it.
#include "gui/RKGuiExport.h"
#include "ui/WinUser.h"

class RKGUI_API VXGUIWndHelper {
 public:
  // True when the focus window is the window itself or lies anywhere below
  // it. A null focus window (no focus on the thread) is never inside.
  static bool HasFocusRecurse(HWND hParent, HWND hFocus);
};
