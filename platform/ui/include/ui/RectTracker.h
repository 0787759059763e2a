#pragma once
// MFC's rectangle tracker, as far as the system calls it: a rectangle in a
// window's client coordinates that the user moves or resizes with the left
// button from a press point. Track holds the mouse (the window's capture)
// and runs its own loop over the thread's queue until the button is let go
// (the rectangle kept), Escape, the right button or a lost capture (the
// rectangle put back); the other messages are dispatched meanwhile. While
// the rectangle follows the pointer its outline is drawn inverted on the
// window (or on the clip window) and taken away again.
//
// Handles: a square of m_nHandleSize pixels inside the rectangle at each
// corner and in the middle of each side; GetHandleMask says which of them
// exist (bit n for handle n of TrackerHit; the default: all eight). A press
// on no handle but inside the rectangle moves it whole.
//
// On the window's thread. Error rule: Track answers FALSE for a press
// outside the rectangle, while another window holds the capture, and when
// the rectangle ends as it began; nothing else fails.
#include "ui/AfxWin.h"
#include "ui/Export.h"
#include "win32/Geometry.h"

class UIP_API CRectTracker {
 public:
  enum StyleFlags {
    solidLine = 1,
    dottedLine = 2,
    hatchedBorder = 4,
    resizeInside = 8,
    resizeOutside = 16,
    hatchInside = 32,
  };
  enum TrackerHit {
    hitNothing = -1,
    hitTopLeft = 0,
    hitTopRight = 1,
    hitBottomRight = 2,
    hitBottomLeft = 3,
    hitTop = 4,
    hitRight = 5,
    hitBottom = 6,
    hitLeft = 7,
    hitMiddle = 8,
  };

  CRectTracker() = default;
  CRectTracker(LPCRECT lpSrcRect, UINT nStyle);
  virtual ~CRectTracker();

  // The handle or the middle under the point (the window's client
  // coordinates), hitNothing outside the rectangle.
  int HitTest(CPoint point) const;
  // Moves or resizes m_rect from the press point (pWnd's client
  // coordinates) until the drag ends; with pWndClipTo the pointer counts
  // only within that window's client area. TRUE when the rectangle changed.
  BOOL Track(CWnd* pWnd, CPoint point, BOOL bAllowInvert = FALSE, CWnd* pWndClipTo = nullptr);

  // Which handles exist (bit n: handle n).
  virtual UINT GetHandleMask() const;
  // The rectangle as the pointer would make it; a subclass may change it.
  virtual void AdjustRect(int nHandle, LPRECT lpRect);
  // After each change, with the rectangle before it.
  virtual void OnChangedRect(const CRect& rectOld);
  // The outline shown while tracking (inverted: drawing it twice takes it away).
  virtual void DrawTrackerRect(LPCRECT lpRect, CWnd* pWndClipTo, CDC* pDC, CWnd* pWnd);

  CRect m_rect;
  UINT m_nStyle = 0;
  int m_nHandleSize = 4;

 private:
  CRect HandleRect(int nHandle) const;
  void Follow(int nHandle, const CRect& start, CSize delta, bool allowInvert);
};
