// CSplitterTrackerWnd and its tracker CTRSplitter (SplitterTrackerWnd.h).
#include "src/app/panes/SplitterTrackerWnd.h"

#include <algorithm>

#include "gui/RKPaintManager.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace {
// The bottom handle (bit 6 of the tracker's handle mask).
constexpr UINT kSplitterBottomHandle = 1u << CRectTracker::hitBottom;
}  // namespace

CTRSplitter::CTRSplitter(LPCRECT lpSrcRect, UINT nStyle) : CRectTracker(lpSrcRect, nStyle), m_rcStart(*lpSrcRect) {}

UINT CTRSplitter::GetHandleMask() const { return kSplitterBottomHandle; }

// The grip only moves up and down.
void CTRSplitter::AdjustRect(int nHandle, LPRECT lpRect) {
  CRectTracker::AdjustRect(nHandle, lpRect);
  lpRect->left = m_rcStart.left;
  lpRect->right = m_rcStart.right;
}

BEGIN_MESSAGE_MAP(CSplitterTrackerWnd, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_SETCURSOR()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

UINT CSplitterTrackerWnd::GetRegisteredMessage() {
  static const UINT message = ::RegisterWindowMessageW(u"CSplitterTrackerWnd_Msg");
  return message;
}

CSplitterTrackerWnd::CSplitterTrackerWnd()
    : m_clrBase(::GetSysColor(COLOR_BTNFACE)), m_clrHot(CRKPaintManager::LightenColor(m_clrBase, 32)) {}

CSplitterTrackerWnd::~CSplitterTrackerWnd() = default;

void CSplitterTrackerWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  const COLORREF colour = m_bHot ? m_clrHot : m_clrBase;
  CRKPaintManager& paint = CRKPaintManager::Instance();
  paint.GradientFill(&dc, &client, CRKPaintManager::LightenColor(colour, 16), CRKPaintManager::DarkenColor(colour, 16),
                     FALSE);
  dc.Draw3dRect(&client, CRKPaintManager::LightenColor(colour, 32), CRKPaintManager::DarkenColor(colour, 32));
  if (::GetFocus() == m_hWnd) dc.DrawFocusRect(&client);
}

BOOL CSplitterTrackerWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CSplitterTrackerWnd::OnMouseMove(UINT nFlags, CPoint point) {
  CWnd::OnMouseMove(nFlags, point);
  if (m_bHot) return;
  m_bHot = true;
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
  ::TrackMouseEvent(&track);
  Invalidate(FALSE);
}

void CSplitterTrackerWnd::OnMouseLeave() {
  m_bHot = false;
  Invalidate(FALSE);
}

// A grip at least as wide as high resizes up and down.
BOOL CSplitterTrackerWnd::OnSetCursor(CWnd*, UINT, UINT) {
  CRect client;
  GetClientRect(&client);
  ::SetCursor(::LoadCursorW(nullptr, client.Width() >= client.Height() ? IDC_SIZENS : IDC_SIZEWE));
  return TRUE;
}

void CSplitterTrackerWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  CWnd::OnLButtonDown(nFlags, point);
  if (m_pTracked && m_pTracked->GetSafeHwnd()) Drag(point);
}

// The tracked window grows or shrinks by as much as the grip was dragged.
void CSplitterTrackerWnd::Drag(CPoint point) {
  CRect client;
  GetClientRect(&client);
  CTRSplitter tracker(&client, CRectTracker::hatchedBorder);
  // Inverting lets a press on the bottom handle drag the grip above its own top.
  if (!tracker.Track(this, point, TRUE, m_pTracked->GetParent())) return;
  SSplitterMsg notice{this, CRect()};
  m_pTracked->GetClientRect(&notice.rcClient);
  notice.rcClient.bottom = std::max<LONG>(notice.rcClient.bottom + tracker.m_rect.bottom - client.bottom,
                                          notice.rcClient.top + kMinTrackedHeight);
  if (CWnd* parent = GetParent())
    parent->SendMessage(GetRegisteredMessage(), 0, reinterpret_cast<LPARAM>(&notice));
}
