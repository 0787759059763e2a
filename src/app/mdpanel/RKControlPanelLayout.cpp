// The window, caption bar, layout, painting and collapsing of
// CRKControlPanel (see RKControlPanel.h).
#include <algorithm>
#include <string>
#include <vector>

#include "gui/RKPaintManager.h"
#include "gui/VXGUIOffScreenDC.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlPanel.h"
#include "src/app/mdpanel/RKControlPanelCaptionWnd.h"
#include "src/app/mdpanel/RKMBControl.h"
#include "src/app/mdpanel/RKPanelLayout.h"
#include "ui/WindowPartsTesting.h"

namespace {

// Stacks a section's rows below its caption, measures and paints them, and folds the section away.
// RecalcLayout is the centre: creation, resizing and Expand all end in it, and it sets the caption
// height that measuring, hit testing and painting start from. Hidden rows are passed over
// throughout, so they take no space and get no paint. Painting goes through PaintBuffered, which
// hands Draw a band by way of m_rcDrawBand and copies that band to the screen.
bool PanelLayoutVisible(const CRKMBControl* control) { return (control->GetFlags() & CRKMBControl::kFlagHidden) == 0; }

}  // namespace

BOOL CRKControlPanel::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  // WS_EX_CONTROLPARENT lets keyboard navigation enter the rows' child windows, and
  // WS_CLIPCHILDREN keeps the section's painting off them. Visibility is left to the caller's
  // dwStyle.
  return CreateEx(WS_EX_CONTROLPARENT, nullptr, m_strCaption,
                  dwStyle | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP, rect, pParentWnd, nID);
}

int CRKControlPanel::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // Created with an empty rectangle; RecalcLayout below gives it its size, so it has to exist
  // before that call.
  if (!m_pCaptionWnd->CreateEx(0, nullptr, m_strCaption, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this,
                               CRKControlPanelCaptionWnd::kControlID))
    return -1;
  UpdateToolTips();
  RecalcLayout();
  // Each tag row that shows as "mdrow" with its label and value, for the
  // map of shown windows.
  plat::ui::SetWindowMapParts(m_hWnd, [this] {
    std::vector<plat::ui::WindowMapPart> rows;
    if (m_bCollapsed) return rows;
    for (const auto& control : m_controls) {
      if (!PanelLayoutVisible(control.get())) continue;
      CString value;
      // A row that has no value text is still listed, with an empty value.
      if (!control->GetValueText(value)) value.Empty();
      rows.push_back({"mdrow", std::u16string(control->GetLabel().view()), std::u16string(value.view()),
                      control->IsReadOnly() ? "disabled" : "", control->GetRect()});
    }
    return rows;
  });
  return 0;
}

COLORREF CRKControlPanel::GetPanelColor() const {
  // Without a container a fixed dark grey is used, matched by the light text colour below.
  return m_pContainer ? m_pContainer->GetPalette().crPanelBack[2] : RGB(0x50, 0x50, 0x50);
}

COLORREF CRKControlPanel::GetPanelTextColor() const {
  return m_pContainer ? m_pContainer->GetPalette().crPanelText[2] : RGB(0xF0, 0xF0, 0xF0);
}

void CRKControlPanel::RecalcLayout() {
  const TEXTMETRICW* tm = CRKPaintManager::Instance().GetFontMetrics(CRKPaintManager::FontBold);
  // A bold font 16 pixels high gives a caption of 24; without font metrics 8 pixels remain.
  m_nCaptionHeight = (tm ? tm->tmHeight : 0) + 8;
  CRect client;
  if (GetSafeHwnd()) GetClientRect(&client);
  if (m_pCaptionWnd->GetSafeHwnd()) m_pCaptionWnd->MoveWindow(0, 0, client.Width(), m_nCaptionHeight, TRUE);
  const int labelWidth = m_pContainer ? m_pContainer->GetLabelWidth() : 0;
  // A full pass is needed when the width or the label column changed, because rows place their
  // values by both. Otherwise just the rows that are out of place are laid out again, which keeps
  // repeated calls cheap.
  const bool all = m_bLayoutStale || client.Width() != m_nLaidOutWidth || labelWidth != m_nLaidOutLabelWidth;
  int y = m_nCaptionHeight;
  for (const auto& control : m_controls) {
    if (!PanelLayoutVisible(control.get())) continue;
    const CRect rect = control->GetRect();
    if (all || rect.left != 0 || rect.top != y || rect.Width() != client.Width()) {
      control->SetPos(CPoint(0, y));
      // The width follows the section, but the height is the row's own and is kept.
      control->SetSize(CSize(client.Width(), rect.Height()));
      control->Layout();
    }
    // Read again after Layout, since laying out may have changed the height. With a caption of 24
    // and rows of 30 and 20, the tops are 24 and 54.
    y += control->GetRect().Height();
  }
  m_bLayoutStale = false;
  m_nLaidOutWidth = client.Width();
  m_nLaidOutLabelWidth = labelWidth;
}

CSize CRKControlPanel::GetIdealSize() {
  if (m_bCollapsed) return CSize(0, m_nCaptionHeight);
  // The widest row and the sum of the heights: a caption of 24 with rows of 300 x 30 and 280 x 20
  // gives 300 x 74.
  CSize size(0, m_nCaptionHeight);
  for (const auto& control : m_controls) {
    if (!PanelLayoutVisible(control.get())) continue;
    const CRect rect = control->GetRect();
    size.cx = std::max<int>(size.cx, rect.Width());
    size.cy += rect.Height();
  }
  return size;
}

CSize CRKControlPanel::GetMinSize() {
  CSize size(0, 0);
  if (m_bCollapsed) return size;
  for (const auto& control : m_controls) {
    if (!PanelLayoutVisible(control.get())) continue;
    // The minimum comes from the labels alone: the widest and the tallest one, with neither the
    // heights added up nor the caption counted.
    const CSize extent = control->GetLabelExtent();
    size.cx = std::max<int>(size.cx, extent.cx);
    size.cy = std::max<int>(size.cy, extent.cy);
  }
  return size;
}

int CRKControlPanel::GetLabelColumnNeed() {
  if (m_bCollapsed) return 0;
  constexpr DWORD kSpanning = CRKControlBase::eFlagLabelAbove | CRKControlBase::eFlagLabelLeft;
  int need = 0;
  for (const auto& control : m_controls) {
    // A row leaves the label column when both flags are set; one flag alone still counts. Labels
    // of 60 and 90 beside such a row of 200 need 90.
    if (!PanelLayoutVisible(control.get()) || (control->GetFlags() & kSpanning) == kSpanning) continue;
    if (!control->GetLabel().IsEmpty()) need = std::max<int>(need, control->GetLabelExtent().cx);
  }
  return need;
}

CRKMBControl* CRKControlPanel::HitTest(CPoint point) const {
  CRect client;
  if (GetSafeHwnd()) GetClientRect(&client);
  if (point.x < client.left || point.x >= client.right) return nullptr;
  int top = client.top + m_nCaptionHeight;
  for (const auto& control : m_controls) {
    if (!PanelLayoutVisible(control.get())) continue;
    // Each row owns its top pixel but not its bottom one, so neighbours never both match. With a
    // caption of 24 and rows of 30 and 20, y = 53 is the first row, 54 the second and 74 none.
    const int bottom = top + control->GetRect().Height();
    if (point.y >= top && point.y < bottom) return control.get();
    top = bottom;
  }
  return nullptr;
}

void CRKControlPanel::Draw(CDC* pDC) {
  using PM = CRKPaintManager;
  CRect body;
  GetClientRect(&body);
  body.top = m_nCaptionHeight;
  // Only the band being painted is drawn: a tall section inside the
  // container's viewport shows a page of its rows at a time.
  CRect band = m_rcDrawBand.IsRectEmpty() ? body : (body & m_rcDrawBand);
  const COLORREF colour = GetPanelColor();
  if (!band.IsRectEmpty()) {
    const COLORREF top = PM::DarkenColor(colour, 32), bottom = PM::LightenColor(colour, 32);
    // The band's share of the gradient over the whole body.
    const auto at = [&](int y) {
      // Measured from the whole body, not the band, so that bands painted separately join without
      // a seam. A body one pixel high would divide by zero and takes the top colour.
      const double f = body.Height() > 1 ? static_cast<double>(y - body.top) / (body.Height() - 1) : 0.0;
      // The added half rounds, as the cast cuts off: from 40 to 104 at f = 0.3 the sum is 59.7 and
      // gives 59.
      const auto mix = [&](int a, int b) { return static_cast<BYTE>(a + (b - a) * f + 0.5); };
      return RGB(mix(GetRValue(top), GetRValue(bottom)), mix(GetGValue(top), GetGValue(bottom)),
                 mix(GetBValue(top), GetBValue(bottom)));
    };
    PM::Instance().GradientFill(pDC, &band, at(band.top), at(band.bottom - 1), FALSE);
  }
  if (m_bCollapsed) return;
  for (const auto& control : m_controls) {
    if (!PanelLayoutVisible(control.get())) continue;
    const CRect rect = control->GetRect();
    // An empty m_rcDrawBand means no limit. Rows that merely touch the band's edge are left out,
    // as bottom is exclusive.
    if (!m_rcDrawBand.IsRectEmpty() && (rect.bottom <= m_rcDrawBand.top || rect.top >= m_rcDrawBand.bottom)) continue;
    control->DrawBackground(pDC);
  }
}

void CRKControlPanel::PaintBuffered(CDC* pDC, const CRect& rcPaint) {
  CRect client;
  GetClientRect(&client);
  CRect band = client;
  // An empty rcPaint stands for the whole client area, which is how OnPrintClient asks for
  // everything.
  if (!rcPaint.IsRectEmpty()) band &= rcPaint;
  // A section taller than its container's viewport shows only a part.
  if (CWnd* parent = GetParent()) {
    CRect shown;
    parent->GetClientRect(&shown);
    parent->ClientToScreen(&shown);
    // The parent's client area is brought into the section's own coordinates by way of the screen,
    // so that it can be intersected with the band.
    ScreenToClient(&shown);
    band &= shown;
  }
  if (band.IsRectEmpty()) return;
  // The bitmap is kept while the section keeps its size: a scroll step
  // repaints a band of it and clears nothing else.
  if (!m_pBuffer || m_pBuffer->Rect() != client) m_pBuffer = std::make_unique<VXGUIOffScreenDC>(pDC, client);
  m_rcDrawBand = band;
  Draw(m_pBuffer->DC());
  // Reset so that a later direct call of Draw is not held to this band.
  m_rcDrawBand.SetRectEmpty();
  m_pBuffer->BitBlt(pDC, band.left, band.top, band.Width(), band.Height(), band.left, band.top);
}

// TRUE tells Windows that the background is done; erasing it before the buffered copy would
// flicker.
BOOL CRKControlPanel::OnEraseBkgnd(CDC*) { return TRUE; }

void CRKControlPanel::OnPaint() {
  CPaintDC dc(this);
  PaintBuffered(&dc, CRect(dc.m_ps.rcPaint));
}

void CRKControlPanel::OnPrintClient(CDC* pDC, UINT) {
  if (pDC) PaintBuffered(pDC, CRect());
}

void CRKControlPanel::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  RecalcLayout();
}

HBRUSH CRKControlPanel::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  if (!m_pContainer) return CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
  pDC->SetBkColor(m_pContainer->GetPalette().crControlBackground);
  pDC->SetTextColor(m_pContainer->GetPalette().crControlText);
  // The brush stays the container's: Windows does not delete what this message returns, so it must
  // outlive the painting.
  return static_cast<HBRUSH>(m_pContainer->GetControlBrush()->GetSafeHandle());
}

void CRKControlPanel::Expand(bool bExpand) {
  const bool collapsed = !bExpand;
  // Compared before the member is overwritten, as just a real change is written to the stored
  // layout.
  const bool changed = collapsed != m_bCollapsed;
  m_bCollapsed = collapsed;
  InvalidateLayout();
  CRKPanelLayout* layout = m_pContainer ? m_pContainer->GetWorkingLayout() : nullptr;
  SPanelRecord* record = nullptr;
  if (changed && layout && layout->FindPanel(m_strName, record)) {
    // Just the collapsed bit is touched, so the record's other flags survive.
    record->nFlags = collapsed ? (record->nFlags | SPanelRecord::eFlagCollapsed)
                               : (record->nFlags & ~DWORD(SPanelRecord::eFlagCollapsed));
    m_pContainer->StoreCurrentLayout(CString());
  }
  RecalcLayout();
  // Sent after the layout, and also when the state did not change: 1 for collapsed, 0 for
  // expanded.
  NotifyContainer(m_bCollapsed ? 1 : 0, 0);
  if (GetSafeHwnd()) {
    Invalidate(FALSE);
    if (m_pCaptionWnd->GetSafeHwnd()) m_pCaptionWnd->Invalidate(FALSE);
  }
}

void CRKControlPanel::NotifyContainer(int nCode, int nValue) {
  if (!m_pContainer || !m_pContainer->GetSafeHwnd()) return;
  CRKControlContainerWnd::SPanelNotify notify{static_cast<DWORD>(GetSafeHwnd() ? GetDlgCtrlID() : 0), this, nCode,
                                              nValue};
  // SendMessage returns after the container has handled it, which is what allows notify to live on
  // the stack. A posted message would find it gone.
  m_pContainer->SendMessage(CRKControlContainerWnd::PanelMessage(), 0, reinterpret_cast<LPARAM>(&notify));
}
