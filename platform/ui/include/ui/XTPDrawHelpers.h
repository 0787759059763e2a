#pragma once
// Two small drawing helpers of the toolkit, in orvuiwnd over the drawing
// layer: CXTPDrawHelpers::Triangle fills a triangle as GDI's Polygon draws
// it (inside and outline), and CXTPOfficeBorder<Base> is any window class
// of the toolkit drawn with its one-pixel border.
//
// Windows have no frame here (ui/AfxWin.h: the window DC is the client
// area's), so the border is drawn over the outermost pixels of the client
// area once the base class has painted, and the base keeps its whole client
// rectangle: what it draws at the edge is covered by the border.
#include "gdi/AfxGdi.h"
#include "ui/AfxWin.h"

class UIP_API CXTPDrawHelpers {
 public:
  // A filled triangle in the DC's selected pen and brush.
  static void Triangle(CDC* pDC, CPoint pt0, CPoint pt1, CPoint pt2);
  // A filled triangle in one colour (a one-pixel pen and a brush of it);
  // the DC's pen and brush are selected again afterwards.
  static void Triangle(CDC* pDC, CPoint pt0, CPoint pt1, CPoint pt2, COLORREF clr);
  // The toolkit's one-pixel border around the rectangle's inside edge.
  static void DrawOfficeBorder(CDC* pDC, const CRect& rect);
  // The colour of that border (the Office frame's grey).
  static COLORREF OfficeBorderColor() { return RGB(128, 128, 128); }
};

template <class Base>
class CXTPOfficeBorder : public Base {
 public:
  using Base::Base;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    const LRESULT result = Base::WindowProc(message, wParam, lParam);
    if (message == WM_PAINT && this->m_hWnd) {
      CClientDC dc(this);
      DrawBorder(&dc);
    } else if (message == WM_PRINTCLIENT && wParam) {
      CDC dc;
      dc.Attach(reinterpret_cast<HDC>(wParam));
      DrawBorder(&dc);
      dc.Detach();
    }
    return result;
  }

 private:
  void DrawBorder(CDC* pDC) {
    CRect client;
    this->GetClientRect(&client);
    CXTPDrawHelpers::DrawOfficeBorder(pDC, client);
  }
};
