// CFCPanelBaseCaptionWnd and its check box: the caption bar of a filter
// panel, its layout, drawing, hit areas and blinking (see
// FilterContainerPanel.h; the panel itself is in FilterContainerPanel.cpp).
#include <algorithm>

#include "gui/RKPaintManager.h"
#include "gui/VXGUIKeyboard.h"
#include "gui/VXGUIOffScreenDC.h"
#include "gui/VXGUIWndHelper.h"
#include "src/app/filterpanel/FilterContainerPanel.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/XTPDrawHelpers.h"
#include "ui/XTPToolTip.h"

namespace {

// DT_VCENTER works only together with DT_SINGLELINE, and DT_NOPREFIX keeps an ampersand in a title
// from turning into an underline.
constexpr UINT kCaptionTextFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;

// Side of the square the arrow is drawn in, about two thirds of the bold font's height. The
// division comes first, so a height of 16 gives 16 / 3 * 2 = 10; without metrics it is 8.
int CaptionArrowSide() {
  const TEXTMETRICW* metrics = CRKPaintManager::Instance().GetFontMetrics(CRKPaintManager::FontBold);
  return metrics ? metrics->tmHeight / 3 * 2 : 8;
}

}  // namespace

BEGIN_MESSAGE_MAP(CFCPanelBaseCaptionWnd::CCheck, CXTPButton)
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

void CFCPanelBaseCaptionWnd::CCheck::OnMouseMove(UINT nFlags, CPoint point) {
  CXTPButton::OnMouseMove(nFlags, point);
  // A leave request is used up once WM_MOUSELEAVE has been delivered, so each move over the box
  // asks for it again.
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
  ::TrackMouseEvent(&track);
}

void CFCPanelBaseCaptionWnd::CCheck::OnMouseLeave() {
  // The box covers part of the bar, so leaving it repaints the caption beneath as well.
  if (CWnd* caption = GetParent()) caption->Invalidate(FALSE);
}

BEGIN_MESSAGE_MAP(CFCPanelBaseCaptionWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_TIMER()
ON_WM_CTLCOLOR()
ON_BN_CLICKED(CFCPanelBaseCaptionWnd::kCheckId, OnCheckClicked)
END_MESSAGE_MAP()

CFCPanelBaseCaptionWnd::CFCPanelBaseCaptionWnd(CFilterContainerPanel* panel)
    : m_panel(panel) {}

// The window has to go while the object is still complete: OnDestroy is then still reached through
// this class's message map, and m_check still exists.
CFCPanelBaseCaptionWnd::~CFCPanelBaseCaptionWnd() {
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL CFCPanelBaseCaptionWnd::Create(CWnd* parent, UINT id) {
  // Created with an empty rectangle; the arrow and check box get their places in OnSize once the
  // bar is given a size.
  return CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(), parent, id);
}

int CFCPanelBaseCaptionWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  VXGUIWndHelper::SDialogMetrics metrics;
  // The member defaults of 13 by 13 stay in force when the system metrics cannot be read or give
  // no width.
  if (VXGUIWndHelper::GetDialogMetrics(metrics) && metrics.nCheckBoxWidth > 0) {
    m_checkWidth = metrics.nCheckBoxWidth;
    m_checkHeight = metrics.nCheckBoxHeight;
  }
  // BS_AUTOCHECKBOX flips the box before the click is reported, so OnCheckClicked already reads
  // the new state.
  if (!m_check.Create(u"", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(), this, kCheckId)) return -1;
  // SetCheckable may have been called before the box existed; it then only stored the flag, which
  // is applied here.
  if (!m_checkable) m_check.ShowWindow(SW_HIDE);
  EnableToolTips(TRUE);
  return 0;
}

// The whole client area counts as one tool with id 1, so moving along the bar stays on the same
// tool; -1 means there is no tool at the point.
INT_PTR CFCPanelBaseCaptionWnd::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  const CString tip = m_panel ? m_panel->GetCaptionTip() : CString();
  CRect client;
  GetClientRect(&client);
  if (tip.IsEmpty() || !client.PtInRect(point)) return -1;
  CXTPToolTipContext::FillInToolInfo(pTI, m_hWnd, client, 1, tip);
  return 1;
}

void CFCPanelBaseCaptionWnd::OnDestroy() {
  ::KillTimer(m_hWnd, kBlinkTimer);
  CWnd::OnDestroy();
}

void CFCPanelBaseCaptionWnd::SetCheckable(bool checkable) {
  m_checkable = checkable;
  if (!m_check.GetSafeHwnd()) return;
  m_check.ShowWindow(checkable ? SW_SHOW : SW_HIDE);
  m_check.EnableWindow(checkable);
}

void CFCPanelBaseCaptionWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // With a side of 10, a bar height of 20 and a 13 by 13 box, the arrow takes x 4 to 14 and y 5 to
  // 15. The check rectangle starts at x 20 and y 5, and the button itself is 3 pixels smaller each
  // way, 10 by 10, which centres it vertically.
  const int side = CaptionArrowSide();
  m_arrowRect = CRect(CPoint(4, (cy - side) / 2), CSize(side, side));
  m_checkRect = CRect(CPoint(m_arrowRect.right + 6, (cy - m_checkHeight + 3) / 2), CSize(m_checkWidth, m_checkHeight));
  if (m_check.GetSafeHwnd())
    m_check.MoveWindow(m_checkRect.left, m_checkRect.top, m_checkWidth - 3, m_checkHeight - 3);
}

void CFCPanelBaseCaptionWnd::DrawCaption(CDC* pDC, int phase) {
  const SFilterContainerPalette palette =
      m_panel->GetContainer() ? m_panel->GetContainer()->GetPalette() : SFilterContainerPalette();
  const bool checked = m_checkable && m_check.GetSafeHwnd() && m_check.GetCheck() == BST_CHECKED;
  COLORREF back = palette.CaptionBack;
  // Phase 0 is the normal state that OnPaint draws. While blinking, phases 2, 4 and so on take the
  // checked colour and odd ones the plain colour; a bar that is checked keeps its colour in all
  // phases.
  if (checked || (phase != 0 && phase % 2 == 0)) back = palette.CaptionCheckedBack;
  if (m_hot) back = CRKPaintManager::LightenColor(back, 16);
  CRect client;
  GetClientRect(&client);
  CRKPaintManager& paint = CRKPaintManager::Instance();
  paint.GradientFill(pDC, &client, CRKPaintManager::LightenColor(back, 16), CRKPaintManager::DarkenColor(back, 16),
                     FALSE);
  pDC->Draw3dRect(&client, CRKPaintManager::LightenColor(back, 64), CRKPaintManager::DarkenColor(back, 64));
  CPen pen(PS_SOLID, 1, CRKPaintManager::LightenColor(back, 64));
  CPen* previousPen = pDC->SelectObject(&pen);
  // With a side of 10, u is 3. A collapsed panel gets an arrow pointing right, 6 wide and 12 high,
  // starting at y 4 in a bar of height 20; an expanded one gets an arrow pointing down, 10 wide
  // and 6 high, starting at y 7.
  const int a = m_arrowRect.Height();
  const int u = a / 3;
  const int left = m_arrowRect.left;
  const int height = client.Height();
  if (m_panel->IsCollapsed()) {
    const int y0 = client.top + (height - 4 * u) / 2;
    CXTPDrawHelpers::Triangle(pDC, CPoint(left, y0), CPoint(left + 2 * u, y0 + 2 * u), CPoint(left, y0 + 4 * u),
                              palette.CaptionText);
  } else {
    const int y0 = client.top + (height - 2 * u) / 2;
    CXTPDrawHelpers::Triangle(pDC, CPoint(left, y0), CPoint(left + a, y0), CPoint(left + a / 2, y0 + 2 * u),
                              palette.CaptionText);
  }
  CRect text = client;
  // With a check box ending at x 33 the title starts at 41; without one and with u at 3 it moves
  // left to 26.
  text.left = m_checkable ? m_checkRect.right + 8 : client.left + 2 * u + 20;
  CString caption;
  GetWindowText(caption);
  paint.DrawTextW(pDC, CRKPaintManager::FontBold, text, caption,
                  checked ? palette.CaptionCheckedText : palette.CaptionText, kCaptionTextFormat);
  // The pen is a local object, so the old one must be back in the device context before the pen is
  // destroyed.
  pDC->SelectObject(previousPen);
}

void CFCPanelBaseCaptionWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  // Tested after CPaintDC was constructed, because that validates the update region; leaving
  // without it would make WM_PAINT come again and again.
  if (client.IsRectEmpty()) return;
  VXGUIOffScreenDC offscreen(&dc, client);
  DrawCaption(offscreen.DC(), 0);
  offscreen.BitBlt(&dc, 0, 0, 0, 0, 0, 0);
}

// DrawCaption fills the whole client area, so erasing first would only add flicker.
BOOL CFCPanelBaseCaptionWnd::OnEraseBkgnd(CDC*) { return TRUE; }

// Left of the check box (arrow and margin) toggles; the text does not.
void CFCPanelBaseCaptionWnd::ToggleAt(CPoint point) {
  CRect toggles;
  GetClientRect(&toggles);
  // PtInRect leaves out the right edge: with the check box at x 20, the points 0 to 17 toggle.
  toggles.right = m_checkRect.left - 2;
  if (toggles.PtInRect(point)) m_panel->SetExpanded(m_panel->IsCollapsed());
}

void CFCPanelBaseCaptionWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  CWnd::OnLButtonDown(nFlags, point);
  ToggleAt(point);
}

void CFCPanelBaseCaptionWnd::OnLButtonDblClk(UINT nFlags, CPoint point) {
  // Windows reports the second of two quick presses as a double click in place of a button-down,
  // so it must toggle too.
  CWnd::OnLButtonDblClk(nFlags, point);
  ToggleAt(point);
}

void CFCPanelBaseCaptionWnd::OnMouseMove(UINT nFlags, CPoint point) {
  CWnd::OnMouseMove(nFlags, point);
  if (!m_hot) {
    m_hot = true;
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&track);
  }
  Invalidate(FALSE);
}

void CFCPanelBaseCaptionWnd::OnMouseLeave() {
  m_hot = false;
  Invalidate(FALSE);
}

// A second request while blinking only starts the count again.
void CFCPanelBaseCaptionWnd::StartBlink() {
  m_blinkCount = 0;
  if (m_blinking) return;
  m_blinking = true;
  ::SetTimer(m_hWnd, kBlinkTimer, kBlinkIntervalMs, nullptr);
}

void CFCPanelBaseCaptionWnd::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kBlinkTimer) {
    CWnd::OnTimer(nIDEvent);
    return;
  }
  // Drawn straight to the client area, since OnPaint knows no phase and would draw the bar as at
  // rest.
  CClientDC dc(this);
  DrawCaption(&dc, m_blinkCount++);
  if (m_blinkCount <= kBlinkTicks) return;
  ::KillTimer(m_hWnd, kBlinkTimer);
  m_blinkCount = 0;
  // Ended, so that a later request blinks again.
  m_blinking = false;
  DrawCaption(&dc, 0);
}

HBRUSH CFCPanelBaseCaptionWnd::OnCtlColor(CDC* pDC, CWnd*, UINT nCtlColor) {
  CFilterContainerBase* container = m_panel->GetContainer();
  if (!container) return nullptr;
  const SFilterContainerPalette& palette = container->GetPalette();
  pDC->SetBkColor(palette.CaptionBack);
  pDC->SetTextColor(m_panel->IsEnabled() ? palette.Text : palette.DisabledText);
  if (nCtlColor == CTLCOLOR_STATIC) ::SetBkMode(pDC->GetSafeHdc(), TRANSPARENT);
  return palette.PanelBrush;
}

void CFCPanelBaseCaptionWnd::OnCheckClicked() {
  const bool checked = m_check.GetCheck() == BST_CHECKED;
  // Switching on opens a collapsed panel, while switching off leaves it open unless Ctrl is held.
  // The panel is opened or closed before SetEnabled is called.
  if (checked && m_panel->IsCollapsed()) m_panel->SetExpanded(true);
  if (!checked && VXGUIKeyboard::CTRLPressed() && !m_panel->IsCollapsed()) m_panel->SetExpanded(false);
  m_panel->SetEnabled(checked);
  Invalidate();
}

