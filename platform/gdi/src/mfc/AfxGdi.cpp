/*
 * Wraps GDI handles in objects that own them and forwards drawing calls to the plat GDI functions.
 * A created or attached handle goes through CGdiObject::Attach, which also enters it in a
 * process-wide map from handle to wrapper. When a CDC selects an object, WrapSelected uses that
 * map to turn the previous handle back into its wrapper, or makes a temporary one that the CDC
 * keeps until it detaches. Detach gives up ownership, and the destructors delete whatever is still
 * held, so a handle that must outlive its wrapper has to be detached first.
 */
#include "gdi/AfxGdi.h"

#include "draw/Paint.h"
#include "win32/MulDiv.h"

#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace {

// Handles to the wrappers attached to them.
struct AfxGdiPermanentMap {
  // Guards objects; Attach, Detach and FromHandlePermanent take it for their access to the map.
  std::mutex lock;
  // The pointers do not own the wrappers. Detach removes a wrapper's entry, and destruction goes
  // through Detach, so an entry does not outlast its wrapper.
  std::unordered_map<HGDIOBJ, CGdiObject*> objects;
};

AfxGdiPermanentMap& AfxGdiPermanent() {
  // Allocated once and never deleted, so wrappers with static lifetime can still detach while the
  // process exits, whatever the order of destruction.
  static AfxGdiPermanentMap* map = new AfxGdiPermanentMap();
  return *map;
}

}  // namespace

CGdiObject::~CGdiObject() { DeleteObject(); }

// A wrapper holds one handle at a time: attaching to one already in use fails and changes nothing.
// Call DeleteObject or Detach before creating again. The create methods below end here, so a null
// handle from a failed creation becomes FALSE.
BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  if (m_hObject || !hObject) return FALSE;
  m_hObject = hObject;
  auto& map = AfxGdiPermanent();
  std::lock_guard guard(map.lock);
  // If two wrappers attach the same handle, the later one takes over the entry.
  map.objects[hObject] = this;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  if (h) {
    auto& map = AfxGdiPermanent();
    std::lock_guard guard(map.lock);
    auto it = map.objects.find(h);
    // The entry is removed only if it names this wrapper. A temporary from WrapSelected, or a
    // wrapper whose entry was taken over, must not unregister another wrapper's handle.
    if (it != map.objects.end() && it->second == this) map.objects.erase(it);
  }
  m_hObject = nullptr;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  // Detach runs first, so the map entry is gone before the handle is freed. A new object that
  // reuses the handle value then cannot be mistaken for this one.
  return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const { return ::GetObjectW(m_hObject, nCount, lpObject); }

// Finds attached wrappers only; for a handle without one the result is null, and no temporary is
// made here.
CGdiObject* CGdiObject::FromHandlePermanent(HGDIOBJ hObject) {
  auto& map = AfxGdiPermanent();
  std::lock_guard guard(map.lock);
  auto it = map.objects.find(hObject);
  return it == map.objects.end() ? nullptr : it->second;
}

BOOL CGdiObject::CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }

// A constructor cannot return failure; if the creation fails, m_hObject stays null.
CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
  return Attach(::CreatePen(nPenStyle, nWidth, crColor));
}

BOOL CFont::CreateFontIndirect(const LOGFONTW* lpLogFont) { return Attach(::CreateFontIndirectW(lpLogFont)); }

BOOL CFont::CreatePointFontIndirect(const LOGFONTW* lpLogFont, CDC* pDC) {
  if (!lpLogFont) return FALSE;
  // Without a DC the screen's resolution is used. That DC is borrowed, so it is released as soon
  // as the value is read, before the early return below.
  HDC dc = pDC ? pDC->m_hAttribDC : ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
  if (!pDC) ::ReleaseDC(nullptr, dc);
  if (dpi <= 0) return FALSE;
  // Works on a copy, so the caller's structure keeps its height in tenths of a point. A 12-point
  // font is passed as 120: at 96 dpi, 96 * 120 / 720 gives 16, stored as -16. Taking the absolute
  // value first makes the sign of the input irrelevant.
  LOGFONTW logFont = *lpLogFont;
  // Tenths of a point to device pixels; negative: the character height.
  logFont.lfHeight = -std::abs(::MulDiv(dpi, logFont.lfHeight, 720));
  return CreateFontIndirect(&logFont);
}

BOOL CFont::CreatePointFont(int nPointSize, LPCWSTR lpszFaceName, CDC* pDC) {
  LOGFONTW logFont{};
  logFont.lfHeight = nPointSize;
  // Copies at most LF_FACESIZE - 1 characters; the structure was zeroed, so the name stays
  // terminated even when cut. A null name leaves the face empty.
  for (int i = 0; lpszFaceName && lpszFaceName[i] && i < LF_FACESIZE - 1; ++i) logFont.lfFaceName[i] = lpszFaceName[i];
  return CreatePointFontIndirect(&logFont, pDC);
}

int CFont::GetLogFont(LOGFONTW* pLogFont) const { return GetObject(sizeof(LOGFONTW), pLogFont); }

CBrush::CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }

BOOL CBrush::CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }

BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateRectRgn(x1, y1, x2, y2)); }

BOOL CRgn::CreateRectRgnIndirect(LPCRECT lpRect) { return Attach(::CreateRectRgnIndirect(lpRect)); }

BOOL CRgn::CreatePolygonRgn(const POINT* lpPoints, int nCount, int nMode) {
  return Attach(::CreatePolygonRgn(lpPoints, nCount, nMode));
}

BOOL CRgn::CreateFromData(const XFORM* lpXForm, int nCount, const RGNDATA* pRgnData) {
  // Refused before the cast, which would turn -1 into 4294967295 bytes.
  if (nCount < 0) return FALSE;
  return Attach(::ExtCreateRegion(lpXForm, static_cast<DWORD>(nCount), pRgnData));
}

int CRgn::CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode) {
  // The result goes into the region this wrapper already holds; no handle is created, so the
  // region must exist beforehand.
  return ::CombineRgn(*this, pRgn1 ? static_cast<HRGN>(*pRgn1) : nullptr, pRgn2 ? static_cast<HRGN>(*pRgn2) : nullptr,
                      nCombineMode);
}

// RGN_COPY reads only the first source, hence the null second one.
int CRgn::CopyRgn(const CRgn* pRgnSrc) { return CombineRgn(pRgnSrc, nullptr, RGN_COPY); }

int CRgn::GetRgnBox(LPRECT lpRect) const { return ::GetRgnBox(*this, lpRect); }

int CRgn::GetRegionData(LPRGNDATA lpRgnData, int nCount) const {
  if (nCount < 0) return 0;
  return static_cast<int>(::GetRegionData(*this, static_cast<DWORD>(nCount), lpRgnData));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
  return Attach(::CreateCompatibleBitmap(pDC ? pDC->m_hDC : nullptr, nWidth, nHeight));
}

int CBitmap::GetBitmap(BITMAP* pBitMap) { return GetObject(sizeof(BITMAP), pBitMap); }

CDC::CDC() = default;

CDC::~CDC() {
  // The handle is detached first, which also empties the temporaries while their objects are still
  // untouched.
  if (m_hDC) ::DeleteDC(Detach());
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) { return Attach(::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr)); }

BOOL CDC::Attach(HDC hDC) {
  if (m_hDC || !hDC) return FALSE;
  // Both handles start out the same. Drawing goes to m_hDC, while text metrics, text and
  // background colours and device capabilities are read from m_hAttribDC.
  m_hDC = m_hAttribDC = hDC;
  return TRUE;
}

HDC CDC::Detach() {
  HDC h = m_hDC;
  m_hDC = m_hAttribDC = nullptr;
  // Temporary wrappers never own their handles.
  for (auto& temporary : m_temporaries) temporary->Detach();
  m_temporaries.clear();
  return h;
}

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  return ::DeleteDC(Detach());
}

// Turns the handle that a selection replaced into a wrapper, so the caller can select it back
// later. A temporary stays valid until this CDC is detached or destroyed; the caller must not
// delete it.
template <typename Wrapper>
Wrapper* CDC::WrapSelected(HGDIOBJ previous) {
  if (!previous) return nullptr;
  // The cast also checks the type: a permanent wrapper of another class is not returned, and a
  // temporary of the requested class is made instead.
  if (auto* permanent = dynamic_cast<Wrapper*>(CGdiObject::FromHandlePermanent(previous))) return permanent;
  auto temporary = std::make_unique<Wrapper>();
  // Not through Attach: a temporary must not stand for the handle in the permanent map.
  temporary->m_hObject = previous;
  Wrapper* wrapper = temporary.get();
  m_temporaries.push_back(std::move(temporary));
  return wrapper;
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
  return WrapSelected<CBitmap>(::SelectObject(m_hDC, pBitmap ? pBitmap->m_hObject : nullptr));
}

CPen* CDC::SelectObject(CPen* pPen) {
  return WrapSelected<CPen>(::SelectObject(m_hDC, pPen ? pPen->m_hObject : nullptr));
}

CBrush* CDC::SelectObject(CBrush* pBrush) {
  return WrapSelected<CBrush>(::SelectObject(m_hDC, pBrush ? pBrush->m_hObject : nullptr));
}

// ---- fonts and text colours
CFont* CDC::SelectObject(CFont* pFont) {
  return WrapSelected<CFont>(::SelectObject(m_hDC, pFont ? pFont->m_hObject : nullptr));
}
BOOL CDC::GetTextMetrics(LPTEXTMETRICW lpMetrics) const { return ::GetTextMetricsW(m_hAttribDC, lpMetrics); }
COLORREF CDC::SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hAttribDC); }
COLORREF CDC::SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
COLORREF CDC::GetBkColor() const { return ::GetBkColor(m_hAttribDC); }
// ----

CGdiObject* CDC::SelectStockObject(int nIndex) {
  HGDIOBJ stock = ::GetStockObject(nIndex);
  // The base class is requested because a stock index may name a pen, a brush or a font; any
  // permanent wrapper then matches.
  return stock ? WrapSelected<CGdiObject>(::SelectObject(m_hDC, stock)) : nullptr;
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
  if (lpRect) plat::gdi::PaintSolidRect(m_hDC, *lpRect, clr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
  // The right and bottom edges are exclusive: x 10 with cx 5 covers pixels 10 to 14.
  const RECT rect{x, y, x + cx, y + cy};
  FillSolidRect(&rect, clr);
}

void CDC::DrawFocusRect(LPCRECT lpRect) { ::DrawFocusRect(m_hDC, lpRect); }

void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush) {
  ::FillRect(m_hDC, lpRect, pBrush ? static_cast<HBRUSH>(*pBrush) : nullptr);
}

void CDC::FrameRect(LPCRECT lpRect, CBrush* pBrush) {
  ::FrameRect(m_hDC, lpRect, pBrush ? static_cast<HBRUSH>(*pBrush) : nullptr);
}

void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight) {
  if (lpRect)
    Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, clrTopLeft,
               clrBottomRight);
}

// The four sides in one call: top, left, right, bottom, as four fills would paint them.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight) {
  // For a 10 by 5 box at the origin, the top covers x 0 to 8 and the left y 0 to 3. The right and
  // bottom sides run the full length, so the top-right and bottom-left corner pixels take
  // clrBottomRight. Overlaps occur only between sides of the same colour.
  const RECT sides[] = {{x, y, x + cx - 1, y + 1},
                        {x, y, x + 1, y + cy - 1},
                        {x + cx - 1, y, x + cx, y + cy},
                        {x, y + cy - 1, x + cx, y + cy}};
  const COLORREF colors[] = {clrTopLeft, clrTopLeft, clrBottomRight, clrBottomRight};
  plat::gdi::PaintSolidRects(m_hDC, sides, colors, 4);
}

BOOL CDC::FillRgn(CRgn* pRgn, CBrush* pBrush) {
  return ::FillRgn(m_hDC, pRgn ? static_cast<HRGN>(*pRgn) : nullptr, pBrush ? static_cast<HBRUSH>(*pBrush) : nullptr);
}

BOOL CDC::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
  return ::RoundRect(m_hDC, x1, y1, x2, y2, x3, y3);
}

BOOL CDC::RoundRect(LPCRECT lpRect, POINT point) {
  return lpRect && ::RoundRect(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom, point.x, point.y);
}

BOOL CDC::Polygon(const POINT* lpPoints, int nCount) { return ::Polygon(m_hDC, lpPoints, nCount); }
BOOL CDC::Polyline(const POINT* lpPoints, int nCount) { return ::Polyline(m_hDC, lpPoints, nCount); }
int CDC::SetROP2(int nDrawMode) { return ::SetROP2(m_hDC, nDrawMode); }
int CDC::GetROP2() const { return ::GetROP2(m_hDC); }

// Works on plain handles: the previous object comes back unwrapped and no temporary is kept. Null
// is not passed on.
HGDIOBJ CDC::SelectObject(HGDIOBJ hObject) { return hObject ? ::SelectObject(m_hDC, hObject) : nullptr; }

int CDC::GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hAttribDC, nIndex); }

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
  // A missing source becomes a null handle, which suits raster operations that read no source,
  // such as PATBLT.
  return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, dwRop);
}

BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                     int nSrcHeight, DWORD dwRop) {
  return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, nSrcWidth,
                      nSrcHeight, dwRop);
}

BOOL CDC::AlphaBlend(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                     int nSrcWidth, int nSrcHeight, BLENDFUNCTION blend) {
  return ::AlphaBlend(m_hDC, xDest, yDest, nDestWidth, nDestHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc,
                      nSrcWidth, nSrcHeight, blend);
}
