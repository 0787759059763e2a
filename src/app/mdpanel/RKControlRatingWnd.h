#pragma once
// CRKControlValueWnd: the child window over the value column of the rating
// and the label row, which shows the row's value and takes the mouse over
// it. The row keeps the value, the geometry and the click rules
// (RKControlRating.h); the window draws the row's value off screen and
// hands the mouse to the row in the panel's coordinates, so that a press
// here, the moves under the panel's capture and the release take one path.
// CRKControlRatingWnd is the rating row's, CRKControlLabelWnd
// (RKControlLabelWnd.h) the label row's.
//
// User-interface thread only. The owner row outlives the window; neither
// window handles the keyboard.
#include "ui/AfxWin.h"
#include "win32/Geometry.h"

class CDC;
class CRKMBControl;
class CRKControlRating;

class CRKControlValueWnd : public CWnd {
 public:
  explicit CRKControlValueWnd(CRKMBControl* pOwner) : m_pOwner(pOwner) {}
  // Made as the row's child of its panel (id the row's) when the panel has
  // a window; true when the window exists.
  bool CreateFor(CWnd* pPanel, UINT nID);
  // Moved over the rectangle of the panel's client and repainted.
  void Place(const CRect& rectInPanel);
  // The point of this window's client in the panel's client.
  CPoint ToPanel(CPoint point) const { return CPoint(point.x + m_origin.x, point.y + m_origin.y); }

 protected:
  // The row's value drawn with the panel's coordinates moved by the shift.
  virtual void DrawValue(CDC* pDC, CPoint shift) = 0;
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnMouseLeave();
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

  CRKMBControl* m_pOwner;

 private:
  bool m_bTrackingLeave = false;
  CPoint m_origin{0, 0};
};

class CRKControlRatingWnd : public CRKControlValueWnd {
 public:
  explicit CRKControlRatingWnd(CRKControlRating* pOwner);

 protected:
  void DrawValue(CDC* pDC, CPoint shift) override;
};
