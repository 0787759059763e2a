// The rating and label rows of the rating and label section (see
// RKControlRating.h).
#include "src/app/mdpanel/RKControlRating.h"

#include <algorithm>

#include "gdi/AfxGdi.h"
#include "gui/RKPaintManager.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlPanel.h"

namespace {

int RatingRowHeight() {
  const TEXTMETRICW* tm = CRKPaintManager::Instance().GetFontMetrics(CRKPaintManager::FontNormal);
  return std::max<int>(CRKControlRating::kStarWidth, tm ? tm->tmHeight : 0) + 6;
}

}  // namespace

void CRKControlRating::SetRating(int nRating) {
  m_nRating = std::clamp(nRating, 0, kMaxRating);
  if (m_pPanel && m_pPanel->GetSafeHwnd()) m_pPanel->Invalidate(FALSE);
}

CSize CRKControlRating::GetLineSize() { return CSize(kMaxRating * kStarWidth + 8, RatingRowHeight()); }

CRect CRKControlRating::StarsRect() {
  CRect rect = GetRect();
  rect.left += (GetContainer() ? GetContainer()->GetLabelWidth() : 0) + 4;
  rect.right = rect.left + kMaxRating * kStarWidth;
  return rect;
}

int CRKControlRating::StarAt(CPoint point) {
  const CRect stars = StarsRect();
  if (!stars.PtInRect(point)) return 0;
  return (point.x - stars.left) / kStarWidth + 1;
}

bool CRKControlRating::OnLButtonDown(UINT /*nFlags*/, CPoint point) {
  const int star = StarAt(point);
  if (star == 0 || IsReadOnly()) return false;
  SetRating(star == m_nRating ? 0 : star);
  SetEditState(eEditChanged);
  NotifyPanel(eMsgChanged);
  return true;
}

void CRKControlRating::DrawBackground(CDC* pDC) {
  CRKMBControl::DrawBackground(pDC);
  DrawDecorations(pDC);
  const CRect stars = StarsRect();
  const COLORREF on = GetTextColor();
  const COLORREF off = CRKPaintManager::DarkenColor(GetBackColor(), 48);
  for (int k = 0; k < kMaxRating; ++k) {
    CRect star(stars.left + k * kStarWidth + 3, stars.CenterPoint().y - 5, stars.left + (k + 1) * kStarWidth - 3,
               stars.CenterPoint().y + 5);
    pDC->FillSolidRect(&star, k < m_nRating ? on : off);
  }
}

// ---- the label row

void CRKControlLabel::SetLabelText(const CString& strText) {
  m_strLabelText = strText;
  if (m_pPanel && m_pPanel->GetSafeHwnd()) m_pPanel->Invalidate(FALSE);
}

void CRKControlLabel::PickLabel(const CString& strText) {
  if (IsReadOnly()) return;
  SetLabelText(strText);
  SetEditState(eEditChanged);
  NotifyPanel(eMsgChanged);
}

CSize CRKControlLabel::GetLineSize() { return CSize(100, RatingRowHeight()); }

void CRKControlLabel::DrawBackground(CDC* pDC) {
  CRKMBControl::DrawBackground(pDC);
  DrawDecorations(pDC);
  CRect rect = GetRect();
  rect.left += (GetContainer() ? GetContainer()->GetLabelWidth() : 0) + 4;
  CRKPaintManager::Instance().DrawTextW(pDC, CRKPaintManager::FontNormal, rect, m_strLabelText, GetTextColor(),
                                        DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}
