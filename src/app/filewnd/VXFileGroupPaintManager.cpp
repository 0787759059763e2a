// VXFileGroupPaintManager: cell metrics, frame contrast and the element
// order of a cell (see VXFileGroupPaintManager.h).
#include "src/app/filewnd/VXFileGroupPaintManager.h"

#include <algorithm>

#include "base/VXProperty.h"
#include "base/VXPropertyHandler.h"
#include "src/app/filewnd/VXFileWndItem.h"

namespace {

constexpr int kGroupPaintDefaultThumb = 160;
constexpr double kGroupPaintDefaultBlend = 0.5;

}  // namespace

VXFileGroupPaintManager::VXFileGroupPaintManager(CWnd* owner, const VXPropertyHandler* settings)
    : VXFileItemPaintManager(owner), m_pSettings(settings) {}

// The base's metrics first: the cell stands on its line heights and paddings.
void VXFileGroupPaintManager::RefreshMetrics() {
  VXFileItemPaintManager::RefreshMetrics();
  const int image = static_cast<int>(std::max(m_nImageWidth, m_nImageHeight) * m_dScale);
  const int thumb = image > 0 ? image : kGroupPaintDefaultThumb;
  m_nCellMetrics[0] = m_rcPadding1.left + thumb + m_rcPadding1.right;
  m_nCellMetrics[1] = m_rcPadding1.top + m_nHeaderHeight + thumb + m_nFooterHeight + m_rcPadding1.bottom;
}

int VXFileGroupPaintManager::GetFrameContrast() {
  const VXProperty* property = m_pSettings ? m_pSettings->VXPGetProperty(kHighlightAdjustId) : nullptr;
  VXPropertySchema::SStringChoiceItem choice;
  if (!property || property->IsNull() || !property->GetSelectedStringChoice(choice)) return kDefaultFrameContrast;
  return std::clamp(static_cast<int>(choice.Data), kMinFrameContrast, kMaxFrameContrast);
}

double VXFileGroupPaintManager::BlendFactor() const {
  const VXProperty* property = m_pSettings ? m_pSettings->VXPGetProperty(kLabelBlendId) : nullptr;
  return property && !property->IsNull() ? static_cast<double>(property->GetInt()) / 100.0 : kGroupPaintDefaultBlend;
}

void VXFileGroupPaintManager::DrawItemElements(CDC* dc, VXFileWndItem& item, const CRect& cell, COLORREF back,
                                               double hoverRating, int drawState) {
  const bool noFrame = drawState >= 3 && drawState <= 5;
  const double blend = BlendFactor();
  if (m_layout.nRatingDisplay == VXFileWndLayout::eRatingStars)
    DrawRatingStars(dc, item, cell, back, back, hoverRating, noFrame, blend);
  else if (m_layout.nRatingDisplay == VXFileWndLayout::eRatingNumber)
    DrawRatingNumber(dc, item, cell, back, back, noFrame, blend);
  if (m_layout.bColorBar) DrawCategoryColours(dc, item, cell, back, noFrame);
  if (!m_layout.IsGrid()) {
    CRect header(cell.left + 2, cell.top + m_rcPadding1.top, cell.right - 2, cell.top + m_rcPadding1.top + m_nHeaderHeight);
    RenderMarkup(dc, header, item.m_strHeaderMarkup);
    CRect footer(cell.left + 2, cell.bottom - m_rcPadding1.bottom - m_nFooterHeight, cell.right - 2,
                 cell.bottom - m_rcPadding1.bottom);
    RenderMarkup(dc, footer, item.m_strFooterMarkup);
  }
  if (m_layout.bStateIcons) DrawStateIcons(dc, item, cell);
}
