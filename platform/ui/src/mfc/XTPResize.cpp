// The toolkit's resize layer: the anchors of the children and the size grip.
#include "ui/XTPResize.h"

#include <cmath>

#include "gdi/AfxGdi.h"
#include "ui/Mouse.h"

// ---- the size grip

// Draws the grip's dots and, dragged with the left button, resizes the
// window it sits in by the pointer's way since the press.
class CXTPResizeGrip : public CWnd {
 public:
  static int Extent() { return ::GetSystemMetrics(SM_CXVSCROLL); }

 protected:
  // The whole client area is filled first, then two-pixel dots go over it: row 0 draws one dot, at
  // the right, row 1 two and row 2 three, with positions counted back from the bottom right
  // corner.
  void OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
    // Six dots in a triangle towards the corner, as Windows draws its grip.
    const int step = 4;
    for (int row = 0; row < 3; ++row)
      for (int column = 2 - row; column < 3; ++column)
        dc.FillSolidRect(client.right - 3 - (2 - column) * step - 2, client.bottom - 3 - (2 - row) * step - 2, 2, 2,
                         ::GetSysColor(COLOR_GRAYTEXT));
  }
  BOOL OnSetCursor(CWnd*, UINT, UINT) {
    ::SetCursor(::LoadCursorW(nullptr, IDC_SIZENWSE));
    return TRUE;
  }
  // Both the pointer and the window's rectangle are kept in screen coordinates, so later moves can
  // be compared with them even though the grip itself travels with the corner.
  void OnLButtonDown(UINT, CPoint) {
    CWnd* target = GetParent();
    if (!target) return;
    ::GetCursorPos(&m_pressedAt);
    target->GetWindowRect(&m_startRect);
    ::SetCapture(m_hWnd);
  }
  void OnMouseMove(UINT, CPoint) {
    CWnd* target = GetParent();
    // Holding the capture is what marks a drag: plain hovering, or a capture taken over by another
    // window, resizes nothing.
    if (::GetCapture() != m_hWnd || !target) return;
    POINT now{};
    ::GetCursorPos(&now);
    // A child grows within its parent's coordinates, a top-level window on the screen.
    CRect place = m_startRect;
    if (CWnd* outer = target->GetParent(); outer && (target->GetStyle() & WS_CHILD)) outer->ScreenToClient(&place);
    // The size is worked out from the press, not from the previous move, so errors cannot add up:
    // a window 300 wide, pressed at x 500 and dragged to 540, becomes 340 wide.
    target->MoveWindow(place.left, place.top, m_startRect.Width() + now.x - m_pressedAt.x,
                       m_startRect.Height() + now.y - m_pressedAt.y);
  }
  void OnLButtonUp(UINT, CPoint) {
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  }
  DECLARE_MESSAGE_MAP()

 private:
  POINT m_pressedAt{};
  CRect m_startRect;
};

BEGIN_MESSAGE_MAP(CXTPResizeGrip, CWnd)
  ON_WM_PAINT()
  ON_WM_SETCURSOR()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

// ---- CXTPResize

CXTPResize::CXTPResize(CWnd* pWnd, UINT nFlags) : m_pwnd(pWnd), m_nFlags(nFlags) {}

CXTPResize::~CXTPResize() = default;

BOOL CXTPResize::SetResize(int nID, XTP_RESIZEPOINT ptTopLeft, XTP_RESIZEPOINT ptBottomRight) {
  return m_pwnd ? AddItem(::GetDlgItem(m_pwnd->m_hWnd, nID), ptTopLeft, ptBottomRight) : FALSE;
}

BOOL CXTPResize::SetResize(int nID, float left, float top, float right, float bottom) {
  return SetResize(nID, XTP_RESIZEPOINT(left, top), XTP_RESIZEPOINT(right, bottom));
}

BOOL CXTPResize::SetResize(CWnd* pWnd, XTP_RESIZEPOINT ptTopLeft, XTP_RESIZEPOINT ptBottomRight) {
  return pWnd ? AddItem(pWnd->m_hWnd, ptTopLeft, ptBottomRight) : FALSE;
}

BOOL CXTPResize::AddItem(HWND hwnd, XTP_RESIZEPOINT topLeft, XTP_RESIZEPOINT bottomRight) {
  // Only direct children are accepted, because the stored rectangle is in the coordinates of
  // m_pwnd, which MoveWindow in Size also expects.
  if (!m_pwnd || !hwnd || ::GetParent(hwnd) != m_pwnd->m_hWnd) return FALSE;
  const CRect area = LayoutArea();
  CRect rect;
  ::GetWindowRect(hwnd, &rect);
  m_pwnd->ScreenToClient(&rect);
  // The rectangle is kept relative to the layout area's corner; Size adds the corner back.
  rect.OffsetRect(-area.left, -area.top);
  for (Item& item : m_items)
    if (item.hwnd == hwnd) {
      // New anchors count from where the child has been put.
      item = Item{hwnd, topLeft, bottomRight, rect, area.Size()};
      return TRUE;
    }
  m_items.push_back(Item{hwnd, topLeft, bottomRight, rect, area.Size()});
  return TRUE;
}

CRect CXTPResize::LayoutArea() const {
  CRect client;
  if (m_pwnd) m_pwnd->GetClientRect(&client);
  return client;
}

// Any call counts as a set minimum, even a zero size, and stops Init from taking the window's
// current size.
void CXTPResize::SetMinSize(CSize size) {
  m_szMin = size;
  m_minSizeSet = true;
}

void CXTPResize::SetMaxSize(CSize size) { m_szMax = size; }

void CXTPResize::SetFlag(XTPResizeFlags nFlag) { m_nFlags |= nFlag; }

// Calling this again makes no second grip, but without SetMinSize it takes the minimum anew from
// the window's size at that moment.
void CXTPResize::Init() {
  if (!m_pwnd || !m_pwnd->m_hWnd) return;
  if (!m_minSizeSet) {
    CRect window;
    m_pwnd->GetWindowRect(&window);
    m_szMin = window.Size();
  }
  // The flag is read only here, so setting it once the grip exists does not remove it.
  if (!(m_nFlags & xtpResizeNoSizeIcon) && !m_grip) {
    auto grip = std::make_unique<CXTPResizeGrip>();
    const int extent = CXTPResizeGrip::Extent();
    CRect client;
    m_pwnd->GetClientRect(&client);
    const CRect at(client.right - extent, client.bottom - extent, client.right, client.bottom);
    if (grip->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, at, m_pwnd, 0)) m_grip = std::move(grip);
  }
}

// Each edge moves by its anchor times the growth since the child was added, so repeated resizing
// gathers no rounding error. With a base width of 200, a child from 10 to 90 and anchors 0 and
// 0.5, an area 260 wide gives 10 to 120.
void CXTPResize::Size() {
  if (!m_pwnd || !m_pwnd->m_hWnd) return;
  const CRect area = LayoutArea();
  for (const Item& item : m_items) {
    // A destroyed child keeps its entry and is passed over.
    if (!::IsWindow(item.hwnd)) continue;
    const float dx = static_cast<float>(area.Width() - item.base.cx);
    const float dy = static_cast<float>(area.Height() - item.base.cy);
    const LONG left = area.left + item.rect.left + std::lround(item.topLeft.x * dx);
    const LONG top = area.top + item.rect.top + std::lround(item.topLeft.y * dy);
    const LONG right = area.left + item.rect.right + std::lround(item.bottomRight.x * dx);
    const LONG bottom = area.top + item.rect.bottom + std::lround(item.bottomRight.y * dy);
    ::MoveWindow(item.hwnd, left, top, right - left, bottom - top, TRUE);
  }
  PlaceGrip();
}

void CXTPResize::PlaceGrip() {
  if (!m_grip || !m_grip->m_hWnd) return;
  // A maximised window cannot be resized by its grip.
  m_grip->ShowWindow(::IsZoomed(m_pwnd->m_hWnd) ? SW_HIDE : SW_SHOWNA);
  CRect client;
  m_pwnd->GetClientRect(&client);
  const int extent = CXTPResizeGrip::Extent();
  m_grip->MoveWindow(client.right - extent, client.bottom - extent, extent, extent);
}

// A zero or negative limit leaves that dimension as the caller filled it in.
void CXTPResize::GetMinMaxInfo(MINMAXINFO* pMMI) const {
  if (!pMMI) return;
  if (m_szMin.cx > 0) pMMI->ptMinTrackSize.x = m_szMin.cx;
  if (m_szMin.cy > 0) pMMI->ptMinTrackSize.y = m_szMin.cy;
  if (m_szMax.cx > 0) pMMI->ptMaxTrackSize.x = m_szMax.cx;
  if (m_szMax.cy > 0) pMMI->ptMaxTrackSize.y = m_szMax.cy;
}

// Size limits and flags stay; a new grip needs another Init.
void CXTPResize::Reset() {
  m_items.clear();
  m_grip.reset();
}
