// VXFileGroupPaintManager: cell metrics, frame contrast and the element
// order of a cell (see VXFileGroupPaintManager.h).
#include "src/app/filewnd/VXFileGroupPaintManager.h"

#include <algorithm>

#include "base/VXProperty.h"
#include "base/VXPropertyHandler.h"
#include "imaging/VXPIP.h"
#include "src/app/filewnd/VXFileWndConfig.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/filewnd/VXFileWndItem.h"

namespace {

constexpr int kGroupPaintMinThumb = 32, kGroupPaintMinColorBarThumb = 60;
// A client wider than this many of the largest cells is taken as that wide.
constexpr int kGroupPaintMaxPerRowFactor = 64;
constexpr double kGroupPaintDefaultBlend = 0.5;

}  // namespace

VXFileGroupPaintManager::VXFileGroupPaintManager(CWnd* owner, const VXPropertyHandler* settings)
    : VXFileItemPaintManager(owner), m_pSettings(settings) {}

// The base's metrics first: the cell stands on its line heights and paddings.
void VXFileGroupPaintManager::RefreshMetrics() {
  VXFileItemPaintManager::RefreshMetrics();
  RecalcHeaderMetrics();
  RecalcGeometry();
}

void VXFileGroupPaintManager::SetLayout(const VXFileWndLayout& layout) {
  m_nLayoutSize = layout.nSize;
  VXFileItemPaintManager::SetLayout(layout);
}

// The fitting starts again from the layout's own size, so a narrow window
// never lowers what a wide one shows.
void VXFileGroupPaintManager::RecalcGeometry() {
  m_layout.nSize = m_nLayoutSize;
  const int iconColumns = IconColumnsWidth();
  FitThumbBox(MinThumbSide(), iconColumns);
  m_dScale = 1.0;
  m_nImageWidth = m_nThumbWidth;
  m_nImageHeight = m_nThumbHeight;
  RecalcCellSize(iconColumns);
}

void VXFileGroupPaintManager::SetClientWidth(int width) {
  m_nClientWidth = std::clamp(width, 0, kMaxCellSide * kGroupPaintMaxPerRowFactor);
  RecalcGeometry();
}

void VXFileGroupPaintManager::RecalcHeaderMetrics() {
  m_rcHeaderMargins = CRect(2, 2, 6, 2);
  m_nButtonGap = 2;
  m_nHeaderPadding = 0;
  m_nButtonScale = 75;
  m_nIndentStep = 0;
  m_nIconColumnSlots = 12;
  VXPIP* buttons = nullptr;
  CRKResManager* resources = CRKResManager::Instance();
  const int bitmap = resources && resources->GetBitmap(kBitmapHeaderButtons, buttons) && buttons
                         ? static_cast<int>(buttons->Height()) * m_nButtonScale / 100
                         : 0;
  m_nButtonWidth = m_nButtonHeight = std::max(m_nDefaultLineHeight, bitmap);
}

int VXFileGroupPaintManager::MinThumbSide() const {
  const int starWidth = static_cast<int>(m_star.Width());
  int side = 0;
  if (m_layout.nRatingDisplay == VXFileWndLayout::eRatingStars)
    side = std::max(kGroupPaintMinThumb, m_nMaxRating * starWidth + 68);
  else if (m_layout.nRatingDisplay == VXFileWndLayout::eRatingNumber)
    side = std::max(kGroupPaintMinThumb, starWidth + 8);
  if (m_layout.bColorBar) side = std::max(side, kGroupPaintMinColorBarThumb);
  const bool bars = m_layout.nRatingDisplay != VXFileWndLayout::eRatingNone || m_layout.bColorBar;
  const int icons = IconColumnsWidth();
  return std::max(kGroupPaintMinThumb, bars ? std::max(side, icons) : icons);
}

int VXFileGroupPaintManager::IconColumnsWidth() const {
  if (!m_layout.bStateIcons) return 0;
  return (static_cast<int>(m_star.Width()) + m_rcPadding1.left + m_rcPadding1.right) * 2;
}

// Thumbnails: the side of N cells across the width, N lowered while the
// cells come out smaller than the bars need. Grid: the row height.
void VXFileGroupPaintManager::FitThumbBox(int minSide, int iconColumns) {
  const int h = m_rcPadding1.left + m_rcPadding1.right, v = m_rcPadding1.top + m_rcPadding1.bottom;
  if (m_layout.IsGrid()) {
    m_layout.nSize = std::clamp(m_layout.nSize, 1, kMaxCellSide);
    m_nThumbWidth = std::max(1, m_layout.nSize - h);
    m_nThumbHeight = std::max(1, m_layout.nSize - v);
    return;
  }
  m_layout.nSize = std::clamp(m_layout.nSize, 1, kMaxPerRow);
  m_nThumbWidth = m_nThumbHeight = kGroupPaintMinThumb;
  if (m_nClientWidth <= 0) return;
  int perRow = m_layout.nSize;
  // Every count is measured with its margins: cells of the bare width / N
  // would not fit N to a row, and the rows would hold one less.
  const auto sideOf = [&](int n) { return std::max(1, (m_nClientWidth - (n + 1) * h) / n); };
  int side = sideOf(perRow);
  while (side < minSide && perRow > 1) side = sideOf(--perRow);
  m_layout.nSize = perRow;
  side = std::min(side, kMaxCellSide);
  m_nThumbWidth = std::max(1, side - h - (m_layout.bStrongIcons ? 0 : iconColumns));
  m_nThumbHeight = std::max(1, side - v);
}

void VXFileGroupPaintManager::RecalcCellSize(int iconColumns) {
  const bool grid = m_layout.IsGrid();
  const int h = m_rcPadding1.left + m_rcPadding1.right, v = m_rcPadding1.top + m_rcPadding1.bottom;
  const int iconHeight = static_cast<int>(m_icons[0].Height()), starHeight = static_cast<int>(m_star.Height());
  const bool rating = m_layout.nRatingDisplay != VXFileWndLayout::eRatingNone;
  int content = m_nThumbHeight;
  if (m_layout.bStateIcons) content = std::max(content, grid ? iconHeight + 2 : 4 * iconHeight + 8);
  if (rating) content = grid ? std::max(content, starHeight + 2) : content + starHeight + 8;
  if (m_layout.bColorBar) content += rating ? 8 : 12;
  int height = v + content;
  if (m_nHeaderHeight > 0) height += m_nHeaderHeight + m_rcPadding1.top;
  if (m_nFooterHeight > 0) height += m_nFooterHeight + m_rcPadding1.top;
  m_nCellMetrics[1] = std::min(height, kMaxCellSide);
  m_nGridRowHeight = m_nCellMetrics[1];
  m_nCellMetrics[0] = std::min(m_nThumbWidth + h + (m_layout.bStrongIcons ? 0 : iconColumns), kMaxCellSide);
  m_nMinCellWidth = h + MinThumbSide();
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
