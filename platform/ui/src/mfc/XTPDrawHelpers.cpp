// The toolkit's drawing helpers over the drawing layer (ui/XTPDrawHelpers.h).
#include "ui/XTPDrawHelpers.h"

void CXTPDrawHelpers::Triangle(CDC* pDC, CPoint pt0, CPoint pt1, CPoint pt2) {
  if (!pDC) return;
  const POINT points[3] = {pt0, pt1, pt2};
  pDC->Polygon(points, 3);
}

void CXTPDrawHelpers::Triangle(CDC* pDC, CPoint pt0, CPoint pt1, CPoint pt2, COLORREF clr) {
  if (!pDC) return;
  CPen pen(PS_SOLID, 1, clr);
  CBrush brush(clr);
  CPen* oldPen = pDC->SelectObject(&pen);
  CBrush* oldBrush = pDC->SelectObject(&brush);
  Triangle(pDC, pt0, pt1, pt2);
  pDC->SelectObject(oldBrush);
  pDC->SelectObject(oldPen);
}

void CXTPDrawHelpers::DrawOfficeBorder(CDC* pDC, const CRect& rect) {
  if (!pDC || rect.IsRectEmpty()) return;
  const COLORREF border = OfficeBorderColor();
  pDC->FillSolidRect(rect.left, rect.top, rect.Width(), 1, border);
  pDC->FillSolidRect(rect.left, rect.bottom - 1, rect.Width(), 1, border);
  pDC->FillSolidRect(rect.left, rect.top, 1, rect.Height(), border);
  pDC->FillSolidRect(rect.right - 1, rect.top, 1, rect.Height(), border);
}
