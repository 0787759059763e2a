#include "gui/VXGUIScrollTip.h"

#include "gui/RKPaintManager.h"
#include "gui/VXGUIOffScreenDC.h"
#include "ui/Mouse.h"

namespace {
constexpr LPCWSTR kScrollTipClass = u"VXGUIScrollTipWnd";
constexpr UINT kScrollTipId = 1000;
constexpr int kScrollTipTextMargin = 4;
constexpr int kScrollTipWidthMargin = 16;

// The tips' window class, registered on first use for the process.
bool ScrollTipRegisterClass() {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.style = CS_DROPSHADOW;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kScrollTipClass;
    return RegisterClassW(&wc) != 0;
  }();
  return registered;
}

UINT ScrollTipFormat(int kind) {
  return (kind == VXGUIScrollTip::kindVertical ? DT_RIGHT : DT_CENTER) | DT_VCENTER | DT_WORDBREAK | DT_END_ELLIPSIS;
}
}  // namespace

VXGUIScrollTip::VXGUIScrollTip(CWnd* pParent, int nKind)
    : m_pParent(pParent),
      m_nKind(nKind),
      m_nFormat(ScrollTipFormat(nKind)),
      m_Size(100, 32),
      m_Anchor(0, 0),
      m_TextColor(GetSysColor(COLOR_WINDOWTEXT)),
      m_BkColor(GetSysColor(COLOR_WINDOW)) {
  CreateTipWindow();
}

VXGUIScrollTip::VXGUIScrollTip(const VXGUIScrollTip& other)
    : m_pParent(other.m_pParent),
      m_nKind(other.m_nKind),
      m_nFormat(other.m_nFormat),
      m_Size(other.m_Size),
      m_Anchor(other.m_Anchor),
      m_TextColor(other.m_TextColor),
      m_BkColor(other.m_BkColor),
      m_Text(other.m_Text),
      m_bVisible(other.m_bVisible) {
  CreateTipWindow();
}

VXGUIScrollTip& VXGUIScrollTip::operator=(const VXGUIScrollTip& other) {
  if (this == &other) return *this;
  const bool sameParent = m_pParent == other.m_pParent;
  m_pParent = other.m_pParent;
  m_nKind = other.m_nKind;
  m_nFormat = other.m_nFormat;
  m_Size = other.m_Size;
  m_Anchor = other.m_Anchor;
  m_TextColor = other.m_TextColor;
  m_BkColor = other.m_BkColor;
  m_Text = other.m_Text;
  m_bVisible = other.m_bVisible;
  if (!sameParent) {
    DestroyTipWindow();
    CreateTipWindow();
  }
  PlaceWindow();
  return *this;
}

VXGUIScrollTip::~VXGUIScrollTip() { DestroyTipWindow(); }

CWnd* VXGUIScrollTip::GetWnd() const { return m_pTipWnd; }

void VXGUIScrollTip::CreateTipWindow() {
  m_pTipWnd = new VXGUIScrollTipWnd(this);
  if (!m_pParent || !m_pParent->m_hWnd || !ScrollTipRegisterClass()) return;
  m_pTipWnd->Create(kScrollTipClass, u"", WS_CHILD, CRect(0, 0, 100, 32), m_pParent, kScrollTipId);
  PlaceWindow();
}

void VXGUIScrollTip::DestroyTipWindow() {
  if (!m_pTipWnd) return;
  if (m_pTipWnd->m_hWnd) m_pTipWnd->DestroyWindow();
  delete m_pTipWnd;
  m_pTipWnd = nullptr;
}

void VXGUIScrollTip::PlaceWindow() {
  if (!m_pTipWnd || !m_pTipWnd->m_hWnd) return;
  m_pTipWnd->MoveWindow(m_Anchor.x, m_Anchor.y, m_Size.cx, m_Size.cy);
  m_pTipWnd->ShowWindow(m_bVisible ? SW_SHOWNA : SW_HIDE);
  m_pTipWnd->EnableWindow(m_bVisible);
}

void VXGUIScrollTip::SetText(const CString& text, bool bResize) {
  m_Text = text;
  if (bResize) {
    RECT bounds{0, 0, m_Size.cx, m_Size.cy};
    const CSize extent =
        CRKPaintManager::Instance().GetTextWidth(m_Text, CRKPaintManager::FontNormal, m_nFormat, nullptr, &bounds);
    SetSize(CSize(extent.cx + kScrollTipWidthMargin, m_Size.cy));
  }
  if (m_pTipWnd && m_pTipWnd->m_hWnd) m_pTipWnd->Invalidate();
}

bool VXGUIScrollTip::RelayMsg(const MSG* pMsg) {
  const UINT watched = m_nKind == kindVertical ? WM_VSCROLL : WM_HSCROLL;
  if (!pMsg || pMsg->message != watched || !m_pTipWnd || !m_pTipWnd->m_hWnd) return true;
  switch (LOWORD(pMsg->wParam)) {
    case SB_THUMBPOSITION:
      m_pTipWnd->ShowWindow(SW_HIDE);
      m_pTipWnd->EnableWindow(FALSE);
      m_bVisible = false;
      break;
    case SB_THUMBTRACK:
      if (!m_bVisible) {
        m_bVisible = true;
        m_pTipWnd->ShowWindow(SW_SHOWNA);
        m_pTipWnd->EnableWindow(TRUE);
      }
      m_pTipWnd->Invalidate();
      break;
    default: break;
  }
  return true;
}

void VXGUIScrollTip::Render(CDC* pDC, const CRect& rect) {
  pDC->FillSolidRect(&rect, m_BkColor);
  CRect inner = rect;
  inner.DeflateRect(kScrollTipTextMargin, kScrollTipTextMargin);
  CRKPaintManager::Instance().DrawTextW(pDC, CRKPaintManager::FontNormal, inner, m_Text, m_TextColor, m_nFormat);
}

void VXGUIScrollTip::SetAnchor(CPoint anchor) {
  m_Anchor = anchor;
  if (m_pTipWnd && m_pTipWnd->m_hWnd) m_pTipWnd->MoveWindow(m_Anchor.x, m_Anchor.y, m_Size.cx, m_Size.cy);
}

void VXGUIScrollTip::SetColors(COLORREF crText, COLORREF crBack) {
  m_TextColor = crText;
  m_BkColor = crBack;
  if (m_pTipWnd && m_pTipWnd->m_hWnd) m_pTipWnd->Invalidate();
}

void VXGUIScrollTip::SetSize(CSize size) {
  m_Size = size;
  if (m_pTipWnd && m_pTipWnd->m_hWnd) m_pTipWnd->MoveWindow(m_Anchor.x, m_Anchor.y, m_Size.cx, m_Size.cy);
}

BEGIN_MESSAGE_MAP(VXGUIScrollTipWnd, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

VXGUIScrollTipWnd::VXGUIScrollTipWnd(VXGUIScrollTip* pTip) : m_pTip(pTip) {}

BOOL VXGUIScrollTipWnd::PreCreateWindow(CREATESTRUCTW& cs) {
  cs.style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  return CWnd::PreCreateWindow(cs);
}



BOOL VXGUIScrollTipWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void VXGUIScrollTipWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  VXGUIOffScreenDC picture(&dc, client);
  m_pTip->Render(picture.DC(), client);
  picture.BitBlt(&dc, 0, 0, 0, 0, 0, 0);
}
