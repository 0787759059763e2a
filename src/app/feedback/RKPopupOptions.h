#pragma once
// The notification popups' parts that do not need the popup window: the
// options a caller fills (CRKPopupOptions, its defaults set by Reset), the
// rule that popups show only while the program is in front, and where a
// new popup goes among those open: it ends at the anchor (the remembered
// position, else the default corner) and moves up over every open popup
// it would overlap, so popups stack upwards without overlapping.
//
// The popup window is the toolkit's popup control (ui/XTPPopupControl.h);
// CRKPopupManager (RKPopupManager.h) shows it.
//
// The user-interface thread only; nothing throws.
#include <vector>

#include "win32/Geometry.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

struct CRKPopupOptions {
  enum EFlags : DWORD {
    eFlagEscapeText = 1,
    eFlagBackgroundColor = 2,
    eFlagTextColor = 4,
    eFlagBorder = 8,
    eFlagMovable = 16,
  };
  static constexpr int kDefaultImage = 183;

  CRKPopupOptions() { Reset(); }
  void Reset();

  DWORD dwFlags;
  UINT nDisplayTime;    // ms
  UINT nAnimationTime;  // ms
  BYTE nTransparency;   // 255 opaque
  CString strHeadline;
  CString strText;
  int nImage;
  COLORREF crBackground;
  COLORREF crText;
  COLORREF crBorder;
  int nBorderThickness;
  int nWidth;   // logical pixels at 96 dpi
  int nHeight;  // logical pixels at 96 dpi
};

// The main window of the calling thread is the foreground window: popups
// never appear over other programs.
bool RKIsMainWindowForeground();

// The anchor (bottom-right corner) of a new popup of the size among the
// open popups' rectangles, starting at the anchor given.
CPoint RKStackPopupAnchor(CPoint anchor, CSize size, const std::vector<CRect>& open);
