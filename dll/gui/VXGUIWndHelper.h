#pragma once
// Focus questions about window trees, for hot keys that belong to a window
// and everything inside it, and the sizes the standard controls take at the
// current font and resolution, for windows that lay controls out by hand.
#include "gui/RKGuiExport.h"
#include "ui/WinUser.h"

class CWnd;

class RKGUI_API VXGUIWndHelper {
 public:
  // The heights and widths (pixels) of the standard controls of the
  // measuring dialog, in this order.
  struct SDialogMetrics {
    int nStaticHeight = 0;
    int nButtonHeight = 0;
    int nEditHeight = 0;
    int nComboHeight = 0;
    int nCheckBoxHeight = 0;
    int nCheckBoxWidth = 0;
    int nButton2Height = 0;
    int nVScrollWidth = 0;
    int nHScrollHeight = 0;
    int nTrackBarHeight = 0;
  };

  // True when the focus window is the window itself (false when either is
  // missing).
  static bool HasFocus(CWnd* pWnd);
  // True when the focus window is the window or lies anywhere below it.
  static bool HasFocusRecurse(CWnd* pWnd);
  // True when the focus window is the window itself or lies anywhere below
  // it. A null focus window (no focus on the thread) is never inside.
  static bool HasFocusRecurse(HWND hParent, HWND hFocus);
  // The first call measures the controls of a hidden dialog made from the
  // library's template and destroyed again; later calls answer the same
  // values. Always true. User-interface thread only: the values are kept
  // in process-wide statics without a lock.
  static bool GetDialogMetrics(SDialogMetrics& metrics);
};
