// CRKFCButton (RKFCButton.h).
#include "src/app/panes/RKFCButton.h"

#include "gui/RKPaintManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace {
// The image is a little transparent unless the mouse is over the button.
constexpr BYTE kFCButtonAlphaHot = 255, kFCButtonAlphaCold = 192;
}  // namespace

BEGIN_MESSAGE_MAP(CRKFCButton, CButton)
ON_WM_ERASEBKGND()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
END_MESSAGE_MAP()

CRKFCButton::CRKFCButton() { ResetColors(); }

CRKFCButton::~CRKFCButton() = default;

void CRKFCButton::ResetColors() {
  DeriveColors(CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, ::GetSysColor(COLOR_BTNFACE)), 16, 32);
}

void CRKFCButton::SetColors(const SStyle* pStyle) {
  if (!pStyle) {
    ResetColors();
    return;
  }
  DeriveColors(pStyle->clrBackground, 32, 16);
}

// The hot face and the inner frame derive from the base lightened by 16.
void CRKFCButton::DeriveColors(COLORREF base, LONG outerLight, LONG inner) {
  const COLORREF lit = CRKPaintManager::LightenColor(base, 16);
  m_clrFace = base;
  m_clrFaceHot = lit;
  m_clrOuterLight = CRKPaintManager::LightenColor(base, outerLight);
  m_clrOuterDark = CRKPaintManager::DarkenColor(base, 32);
  m_clrInnerLight = CRKPaintManager::LightenColor(lit, inner);
  m_clrInnerDark = CRKPaintManager::DarkenColor(lit, inner);
  if (m_hWnd) Invalidate(FALSE);
}

void CRKFCButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  if (!lpDrawItemStruct) return;
  CDC dc;
  dc.Attach(lpDrawItemStruct->hDC);
  CRect client;
  GetClientRect(&client);
  const bool focused = ::GetFocus() == m_hWnd;
  CRect r = client;
  dc.Draw3dRect(&r, m_clrOuterLight, m_clrOuterDark);
  r.DeflateRect(1, 1);
  if (m_bHover || focused) {
    CPoint cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    const bool sunken = m_bPressed && r.PtInRect(cursor);
    dc.FillSolidRect(&r, m_clrFaceHot);
    dc.Draw3dRect(&r, sunken ? m_clrInnerDark : m_clrInnerLight, sunken ? m_clrInnerLight : m_clrInnerDark);
  } else {
    dc.FillSolidRect(&r, m_clrFace);
    dc.Draw3dRect(&r, m_clrOuterLight, m_clrOuterDark);
  }
  DrawImage(dc, r, focused);
  if (focused) dc.DrawFocusRect(&client);
  dc.Detach();
}

// Centred; it rises towards the mouse and sinks under the keys' press.
void CRKFCButton::DrawImage(CDC& dc, const CRect& face, bool focused) {
  if (!m_Image.HasImage()) return;
  int x = face.left + (face.Width() - m_Image.Width()) / 2;
  int y = face.top + (face.Height() - m_Image.Height()) / 2;
  const bool lifted = m_bHover && !m_bPressed;
  if (lifted) --x, --y;
  else if (focused && m_bPressed) ++x, ++y;
  m_Image.AlphaBlend(&dc, x, y, lifted ? kFCButtonAlphaHot : kFCButtonAlphaCold, true);
}

BOOL CRKFCButton::OnEraseBkgnd(CDC*) { return TRUE; }

void CRKFCButton::OnMouseMove(UINT nFlags, CPoint point) {
  CButton::OnMouseMove(nFlags, point);
  m_bHover = true;
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
  ::TrackMouseEvent(&track);
  Invalidate(FALSE);
}

void CRKFCButton::OnMouseLeave() {
  m_bHover = false;
  Invalidate(FALSE);
}

void CRKFCButton::OnLButtonDown(UINT nFlags, CPoint point) {
  CButton::OnLButtonDown(nFlags, point);
  m_bPressed = true;
  Invalidate(FALSE);
}

void CRKFCButton::OnLButtonUp(UINT nFlags, CPoint point) {
  m_bPressed = false;
  Invalidate(FALSE);
  CButton::OnLButtonUp(nFlags, point);
}

void CRKFCButton::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  CButton::OnKeyDown(nChar, nRepCnt, nFlags);
  if (nChar != VK_SPACE) return;
  m_bPressed = true;
  ::SetCapture(m_hWnd);
  Invalidate(FALSE);
}

void CRKFCButton::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  CButton::OnKeyUp(nChar, nRepCnt, nFlags);
  if (!m_bPressed) return;
  m_bPressed = false;
  ::ReleaseCapture();
  Invalidate(FALSE);
}
