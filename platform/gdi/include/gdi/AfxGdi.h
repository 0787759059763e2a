#pragma once
// The MFC drawing classes over the GDI calls: CGdiObject owns its handle
// (the destructor deletes it unless detached), CDC owns its DC the same way.
// SelectObject(CBitmap*), (CPen*) and (CBrush*) hand back the wrapper of the
// previous object: the attached one when one wraps that handle, else a
// wrapper kept by the CDC until it is deleted (MFC's temporary objects).
#include <memory>
#include <vector>

#include "gdi/GdiExport.h"
#include "gdi/WinGdi.h"

class CDC;

class GDIP_API CGdiObject {
 public:
  CGdiObject() = default;
  virtual ~CGdiObject();
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  HGDIOBJ m_hObject = nullptr;

  operator HGDIOBJ() const { return m_hObject; }
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  // FALSE when a handle is already attached or hObject is NULL.
  BOOL Attach(HGDIOBJ hObject);
  HGDIOBJ Detach();
  BOOL DeleteObject();
  int GetObject(int nCount, LPVOID lpObject) const;
  BOOL CreateStockObject(int nIndex);
  // The attached wrapper of a handle, or nullptr.
  static CGdiObject* FromHandlePermanent(HGDIOBJ hObject);
};

class GDIP_API CBitmap : public CGdiObject {
 public:
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
  BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
  int GetBitmap(BITMAP* pBitMap);
};

// ---- Pens, brushes and regions ----

// A logical font. CreatePointFontIndirect takes lfHeight in tenths of a
// point and makes the font for the DC's LOGPIXELSY (the screen's when pDC
// is null): lfHeight = -MulDiv(tenths, dpi, 720).
class GDIP_API CFont : public CGdiObject {
 public:
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }
  BOOL CreateFontIndirect(const LOGFONTW* lpLogFont);
  BOOL CreatePointFontIndirect(const LOGFONTW* lpLogFont, CDC* pDC = nullptr);
  BOOL CreatePointFont(int nPointSize, LPCWSTR lpszFaceName, CDC* pDC = nullptr);
  int GetLogFont(LOGFONTW* pLogFont) const;
};

class GDIP_API CPen : public CGdiObject {
 public:
  CPen() = default;
  // Without a pen when GDI refuses the style.
  CPen(int nPenStyle, int nWidth, COLORREF crColor);
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }
  BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);
};

class GDIP_API CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF crColor);
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
  BOOL CreateSolidBrush(COLORREF crColor);
};

class GDIP_API CRgn : public CGdiObject {
 public:
  operator HRGN() const { return static_cast<HRGN>(m_hObject); }
  BOOL CreateRectRgn(int x1, int y1, int x2, int y2);
  BOOL CreateRectRgnIndirect(LPCRECT lpRect);
  BOOL CreatePolygonRgn(const POINT* lpPoints, int nCount, int nMode);
  // A region from RGNDATA bytes (checked as ExtCreateRegion checks them).
  BOOL CreateFromData(const XFORM* lpXForm, int nCount, const RGNDATA* pRgnData);
  // This region becomes the combination (it may be one of the sources); the
  // region type or ERROR.
  int CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode);
  int CopyRgn(const CRgn* pRgnSrc);
  int GetRgnBox(LPRECT lpRect) const;
  // GetRegionData's answer: the bytes needed with a null buffer.
  int GetRegionData(LPRGNDATA lpRgnData, int nCount) const;
};

class GDIP_API CDC {
 public:
  CDC();
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC m_hDC = nullptr;
  HDC m_hAttribDC = nullptr;

  operator HDC() const { return m_hDC; }
  HDC GetSafeHdc() const { return m_hDC; }
  BOOL CreateCompatibleDC(CDC* pDC);
  BOOL Attach(HDC hDC);
  HDC Detach();
  BOOL DeleteDC();

  CBitmap* SelectObject(CBitmap* pBitmap);
  HGDIOBJ SelectObject(HGDIOBJ hObject);
  CPen* SelectObject(CPen* pPen);
  CBrush* SelectObject(CBrush* pBrush);
  // Selects a stock object (GetStockObject); the wrapper of the one before.
  CGdiObject* SelectStockObject(int nIndex);
  // ---- fonts and text colours
  CFont* SelectObject(CFont* pFont);
  BOOL GetTextMetrics(LPTEXTMETRICW lpMetrics) const;
  COLORREF SetTextColor(COLORREF crColor);
  COLORREF GetTextColor() const;
  COLORREF SetBkColor(COLORREF crColor);
  COLORREF GetBkColor() const;
  // ----

  // Fills with a colour (MFC draws this through the background colour; here
  // the DC's state is left alone).
  void FillSolidRect(LPCRECT lpRect, COLORREF clr);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
  void FillRect(LPCRECT lpRect, CBrush* pBrush);
  // A border one pixel wide just inside the rectangle, in the brush.
  void FrameRect(LPCRECT lpRect, CBrush* pBrush);
  // A frame one pixel wide: the top and left edges in the first colour, the
  // right and bottom edges (with both of their corners) in the second.
  void Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight);
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight);
  void DrawFocusRect(LPCRECT lpRect);
  BOOL FillRgn(CRgn* pRgn, CBrush* pBrush);
  BOOL RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
  BOOL RoundRect(LPCRECT lpRect, POINT point);
  BOOL Polygon(const POINT* lpPoints, int nCount);
  BOOL Polyline(const POINT* lpPoints, int nCount);
  int SetROP2(int nDrawMode);
  int GetROP2() const;

  int GetDeviceCaps(int nIndex) const;
  BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);
  BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                  int nSrcHeight, DWORD dwRop);
  // ---- virtual, so that a DC can watch the blends drawn on it (fades)
  virtual BOOL AlphaBlend(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                          int nSrcWidth, int nSrcHeight, BLENDFUNCTION blend);
  // ----

 private:
  // The wrapper of a handle SelectObject handed back: the attached one, or a
  // temporary of the given class kept until the DC is detached.
  template <typename Wrapper>
  Wrapper* WrapSelected(HGDIOBJ previous);
  std::vector<std::unique_ptr<CGdiObject>> m_temporaries;
};
