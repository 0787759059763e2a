// VXFileGroupPaintManager: cell metrics, frame contrast and the element
// order of a cell (see VXFileGroupPaintManager.h).
#include "src/app/filewnd/VXFileGroupPaintManager.h"

#include <algorithm>

#include "base/VXProperty.h"
#include "gdi/AfxGdi.h"
#include "gdi/CommCtrl.h"
#include "gdi/WinGdi.h"
#include "gui/RKPaintManager.h"
#include "ui/WinUser.h"
#include "base/VXPropertyHandler.h"
#include "imaging/VXPIP.h"
#include "src/app/filewnd/VXFileWndConfig.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/filewnd/VXFileWndReadyThumbs.h"

namespace {

constexpr COLORREF kGroupPaintCross = RGB(0x80, 0, 0), kGroupPaintBadgeBack = RGB(0x60, 0x60, 0x60);
constexpr int kGroupPaintRejectSlice = 2;
constexpr BYTE kGroupPaintRejectAlpha = 128;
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
  // The header's button is drawn, as high as the font's line: the slices of
  // bitmap 82 are not among the shipped bitmaps, and asking the resource
  // manager for a missing one logs an error at every window's creation.
  m_nButtonWidth = m_nButtonHeight = m_nDefaultLineHeight;
  m_nGroupHeaderHeight = m_rcHeaderMargins.top + m_rcHeaderMargins.bottom + 2 * m_nHeaderPadding +
                         std::max(m_nButtonHeight, m_nDefaultLineHeight);
  m_nCountWidth = CRKPaintManager::Instance()
                      .GetTextWidth(u"00000000 / 00000000", CRKPaintManager::FontNormal, DT_SINGLELINE)
                      .cx +
                  m_rcHeaderMargins.left + m_rcHeaderMargins.right;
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

// The count FitThumbBox keeps: n cells with their margins, each at least
// the least side.
int VXFileGroupPaintManager::GetMostPerRow() const {
  const int h = m_rcPadding1.left + m_rcPadding1.right;
  if (m_nClientWidth <= 0) return 1;
  return std::clamp((m_nClientWidth - h) / std::max(1, MinThumbSide() + h), 1, static_cast<int>(kMaxPerRow));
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

int VXFileGroupPaintManager::GetFrameContrast() { return m_bPaintRead ? m_colors.nAmount : ReadFrameContrast(); }

int VXFileGroupPaintManager::ReadFrameContrast() const {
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
  const double blend = m_bPaintRead ? m_colors.dBlend : BlendFactor();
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

// ---- drawing

COLORREF VXFileGroupPaintManager::SettingColor(int id, COLORREF fallback) const {
  const VXProperty* property = m_pSettings ? m_pSettings->VXPGetProperty(id) : nullptr;
  return property && !property->IsNull() ? static_cast<COLORREF>(property->GetColor()) : fallback;
}

// Centred across the cell, below the header lines.
CRect VXFileGroupPaintManager::ThumbBox(const CRect& cell) const {
  const int left = cell.left + (cell.Width() - m_nThumbWidth) / 2;
  const int top = cell.top + m_nHeaderHeight + m_rcPadding1.top;
  return CRect(left, top, left + m_nThumbWidth, top + m_nThumbHeight);
}

void VXFileGroupPaintManager::DrawPanelImage(CDC* dc, VXFileWndItem& item, const CRect& cell, const SPanelImage& what) {
  DrawImageIn(dc, item, cell, ThumbBox(cell), what);
}

void VXFileGroupPaintManager::DrawImageIn(CDC* dc, VXFileWndItem& item, const CRect& cell, const CRect& box,
                                          const SPanelImage& what) {
  item.m_rcThumb.SetRectEmpty();
  const bool ready = what.pReady && !what.bProtectedHidden && !item.m_bDimmed;
  const bool opaque =
      ready || (what.pImage && what.bOpaque && !what.bProtectedHidden && !item.m_bDimmed && what.pImage->HasImage());
  if (!opaque) FillPendingCell(dc, nullptr);
  CRect image;
  VXPIP* placeholder = nullptr;
  CRKResManager* resources = CRKResManager::Instance();
  if (what.bProtectedHidden && resources && resources->GetBitmap(CString(kProtectedBitmap), placeholder) && placeholder) {
    VXPIP slice;
    if (!placeholder->GetSlice(0, placeholder->Height(), slice)) return;
    image = CRect(CPoint(box.left + (box.Width() - slice.Width()) / 2, box.top + (box.Height() - slice.Height()) / 2),
                  CSize(slice.Width(), slice.Height()));
    slice.AlphaBlend(dc, image.left, image.top, 255, true);
    item.m_rcThumb = image - cell.TopLeft();
    return;  // no badges over the placeholder
  }
  if (ready || (what.pImage && what.pImage->HasImage())) {
    const int fullWidth = ready ? what.pReady->nWidth : what.pImage->Width();
    const int fullHeight = ready ? what.pReady->nHeight : what.pImage->Height();
    const int w = std::min(fullWidth, static_cast<int>(box.Width())), h = std::min(fullHeight, static_cast<int>(box.Height()));
    image = CRect(CPoint(box.left + (box.Width() - w) / 2, box.top + (box.Height() - h) / 2), CSize(w, h));
    if (ready) {
      FillPendingCell(dc, &image);
      if (!what.pReady->Draw(dc, image.left, image.top, w, h)) dc->FillSolidRect(&image, m_colors.container);
    } else if (opaque) {
      // The cell's fill goes around the image, which covers the rest.
      FillPendingCell(dc, &image);
      if (!what.pImage->BitBltOpaque(dc, image.left, image.top, w, h, 0, 0))
        dc->FillSolidRect(&image, m_colors.container);
    } else if (item.m_bDimmed) {
      VXPIP dimmed(*what.pImage);
      dimmed.AdjustHSV(0, 0, -50);
      dimmed.BitBlt(dc, image.left, image.top, w, h, 0, 0);
    } else {
      what.pImage->BitBlt(dc, image.left, image.top, w, h, 0, 0);
    }
    VXPIP* marks = nullptr;
    if (item.m_dRating < 0 && resources && resources->GetBitmap(kBitmapRejectMark, marks) && marks) {
      VXPIP mark;
      if (marks->GetSlice(kGroupPaintRejectSlice, marks->Height(), mark)) {
        const int mw = std::min(mark.Width(), w), mh = std::min(mark.Height(), h);
        mark.AlphaBlend(dc, image.left + (w - mw) / 2, image.top + (h - mh) / 2, mw, mh, 0, 0, kGroupPaintRejectAlpha,
                        false);
      }
    }
  } else if (what.hIcon) {
    // A grid row lower than the system's icon takes it at the row's size.
    const int side = std::max(1, std::min({static_cast<int>(::GetSystemMetrics(SM_CXICON)), static_cast<int>(box.Width()),
                                           static_cast<int>(box.Height())}));
    image = CRect(CPoint(box.left + (box.Width() - side) / 2, box.top + (box.Height() - side) / 2), CSize(side, side));
    ::DrawIconEx(dc->GetSafeHdc(), image.left, image.top, what.hIcon, side, side, 0, nullptr, DI_NORMAL);
    if (item.m_bDimmed) {
      // Two pixels wide, from the bottom-left corner to the top-right one.
      for (int i = 0; i < side; ++i)
        dc->FillSolidRect(image.left + i, image.bottom - 2 - i, 2, 2, kGroupPaintCross);
    }
  } else {
    return;
  }
  item.m_rcThumb = image - cell.TopLeft();
  DrawCountBadges(dc, item, cell, image);
}

// The version box first, the stack box after it; each as wide as its
// number and at least two average characters.
void VXFileGroupPaintManager::DrawCountBadges(CDC* dc, VXFileWndItem& item, const CRect& cell, const CRect& image) {
  const struct {
    DWORD flag;
    int count;
    CRect VXFileWndItem::*hit;
    bool hot;
  } badges[] = {
      {VXFileWndItem::eRelFlagMaster, item.m_nVersionCount, &VXFileWndItem::m_rcVersionBadgeHit, item.m_bVersionBadgeHot},
      {VXFileWndItem::eRelFlagStackTop, item.m_nStackSize, &VXFileWndItem::m_rcStackBadgeHit, item.m_bStackBadgeHot},
  };
  CRKPaintManager& paint = CRKPaintManager::Instance();
  int x = image.left;
  for (const auto& badge : badges) {
    if (!(item.m_nRelationFlags & badge.flag)) continue;
    CString text;
    text.Format(u"%d", badge.count);
    const CSize extent = paint.GetTextWidth(text.GetString(), CRKPaintManager::FontNormal, DT_SINGLELINE | DT_NOPREFIX, dc);
    const int lineHeight = std::max(static_cast<int>(extent.cy), m_nDefaultLineHeight);
    const int width = std::max(static_cast<int>(extent.cx), lineHeight);
    CRect box(x, image.top, x + width, image.top + lineHeight + 4);
    box.InflateRect(0, 0, 4, 0);
    dc->FillSolidRect(&box, kGroupPaintBadgeBack);
    if (badge.hot) dc->Draw3dRect(&box, RGB(255, 255, 255), RGB(255, 255, 255));
    paint.DrawTextW(dc, CRKPaintManager::FontNormal, box, text.GetString(), RGB(255, 255, 255),
                    DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    item.*badge.hit = box - cell.TopLeft();
    x = box.right + 1;
  }
}

void VXFileGroupPaintManager::DrawGroupHeader(CDC* dc, const CRect& bar, const CString& name, const CString& count,
                                              int countWidth, bool expandable, bool expanded, bool highlighted,
                                              int buttonIndent) {
  const int amount = GetFrameContrast();
  COLORREF back = SettingColor(eSetBarNormal, RGB(64, 64, 64));
  COLORREF text = SettingColor(eSetBarNormalText, RGB(220, 220, 220));
  if (highlighted) {
    back = CRKPaintManager::LightenColor(back, amount);
    text = CRKPaintManager::LightenColor(text, amount);
  }
  CRKPaintManager& paint = CRKPaintManager::Instance();
  CRect fill = bar;
  paint.GradientFill(dc, &fill, CRKPaintManager::LightenColor(back, amount), CRKPaintManager::DarkenColor(back, amount),
                     FALSE);
  const int buttonLeft = bar.left + m_rcHeaderMargins.left + buttonIndent;
  const CRect button(buttonLeft, bar.top + m_rcHeaderMargins.top, buttonLeft + m_nButtonWidth,
                     bar.top + m_rcHeaderMargins.top + m_nButtonHeight);
  if (expandable) {
    // The button's glyph: a bar, crossed while collapsed.
    const CPoint mid = button.CenterPoint();
    const int arm = std::max(2, m_nButtonWidth / 4);
    dc->FillSolidRect(mid.x - arm, mid.y, 2 * arm + 1, 1, text);
    if (!expanded) dc->FillSolidRect(mid.x, mid.y - arm, 1, 2 * arm + 1, text);
  }
  const CRect nameRect(button.right + m_nButtonGap, bar.top + m_rcHeaderMargins.top,
                       bar.right - m_rcHeaderMargins.right - countWidth, bar.bottom - m_rcHeaderMargins.bottom);
  const UINT line = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
  paint.DrawTextW(dc, CRKPaintManager::FontNormal, nameRect, name.GetString(), text, line);
  const CRect countRect(bar.right - m_rcHeaderMargins.right - countWidth, bar.top + m_rcHeaderMargins.top,
                        bar.right - m_rcHeaderMargins.right, bar.bottom - m_rcHeaderMargins.bottom);
  paint.DrawTextW(dc, CRKPaintManager::FontNormal, countRect, count.GetString(), text, line | DT_RIGHT);
  dc->Draw3dRect(&bar, CRKPaintManager::LightenColor(back, amount), CRKPaintManager::DarkenColor(back, amount));
}

