// VXFileGroupPaintManager: a whole item, a thumbnail panel or a grid row,
// in the colours of its state (see VXFileGroupPaintManager.h).
#include <algorithm>
#include <utility>
#include <vector>

#include "base/VXProperty.h"
#include "base/VXPropertyHandler.h"
#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "src/app/filewnd/VXFileGroupPaintManager.h"
#include "src/app/filewnd/VXFileWndGroup.h"
#include "src/app/filewnd/VXFileWndItem.h"

namespace {

constexpr COLORREF kPaintItemKeyFrame = RGB(0xC0, 0, 0), kPaintItemKeyLight = RGB(0xFF, 0, 0);
constexpr LONG kPaintItemAlternateDarken = 50;
// The value of m_colors.nFill at which a panel gets its gradient even when it is neither selected
// nor focused.
constexpr int kPaintItemFillRaised = 2;
constexpr double kPaintItemSetMarkBlend = 0.75;
constexpr int kPaintItemSetMarkInset = 10;

// Touching edges count as inside, an empty inner rectangle does not. FillContainer and DrawItem
// must judge cells by this same test, since a cell that the band's fill leaves out has to fill
// itself.
bool PaintItemInside(const CRect& outer, const CRect& inner) {
  return !inner.IsRectEmpty() && inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// rect but for hole, in four pieces at most.
void PaintItemFillAround(CDC* dc, const CRect& rect, const CRect& hole, COLORREF color) {
  // The hole may stick out of rect, so only the part they share is spared. If they share nothing,
  // the whole rect is filled.
  CRect inner;
  if (!inner.IntersectRect(&rect, &hole)) {
    dc->FillSolidRect(&rect, color);
    return;
  }
  const auto fill = [&](int left, int top, int right, int bottom) {
    if (left < right && top < bottom) dc->FillSolidRect(left, top, right - left, bottom - top, color);
  };
  // Full-width strips above and below, and short ones at the sides, so no pixel is filled twice.
  // For rect (0,0,100,100) and hole (20,10,80,60) they cover 1000, 1000, 1000 and 4000 pixels,
  // which is 10000 less the hole's 3000. A hole that touches an edge makes that strip empty, and
  // it is skipped.
  fill(rect.left, rect.top, rect.right, inner.top);
  fill(rect.left, inner.top, inner.left, inner.bottom);
  fill(inner.right, inner.top, rect.right, inner.bottom);
  fill(rect.left, inner.bottom, rect.right, rect.bottom);
}

// The four edges of a frame of the given width inside rect.
void PaintItemFrame(CDC* dc, const CRect& rect, int width, COLORREF color) {
  // Capped at half the shorter side so that opposite edges cannot overlap: width 3 in a 5 by 20
  // rect becomes 2. A side of one pixel gives 0 and draws nothing.
  const int w = std::min({width, static_cast<int>(rect.Width()) / 2, static_cast<int>(rect.Height()) / 2});
  if (w <= 0) return;
  dc->FillSolidRect(rect.left, rect.top, rect.Width(), w, color);
  dc->FillSolidRect(rect.left, rect.bottom - w, rect.Width(), w, color);
  // The side edges start below the top edge and stop above the bottom one, so the corners are
  // filled once.
  dc->FillSolidRect(rect.left, rect.top + w, w, rect.Height() - 2 * w, color);
  dc->FillSolidRect(rect.right - w, rect.top + w, w, rect.Height() - 2 * w, color);
}

// The two amounts are separate so that DrawPanel can deepen only the darker end for a dimmed file.
void PaintItemGradient(CDC* dc, const CRect& rect, COLORREF back, int lighten, int darken) {
  CRect fill = rect;
  CRKPaintManager::Instance().GradientFill(dc, &fill, CRKPaintManager::LightenColor(back, lighten),
                                           CRKPaintManager::DarkenColor(back, darken), FALSE);
}

}  // namespace

// No settings, no such property and a null value all read as false, so an option that was never
// set is off.
bool VXFileGroupPaintManager::SettingBool(int id) const {
  const VXProperty* property = m_pSettings ? m_pSettings->VXPGetProperty(id) : nullptr;
  return property && !property->IsNull() && property->GetBool();
}

// Reads colours and options into m_colors once, so that drawing an item needs no lookups for them.
// DrawItem and FillContainer call it themselves when nothing has been read yet; a changed setting
// shows only after the next call.
void VXFileGroupPaintManager::BeginPaint() {
  // Forgets the band and any waiting fill of an earlier pass, which would otherwise refer to a
  // device context that is no longer being painted.
  m_pBandDC = nullptr;
  m_rcContainerBand.SetRectEmpty();
  m_rcPendingFill.SetRectEmpty();
  m_pPendingDC = nullptr;
  SColors& c = m_colors;
  c.bRead = true;
  c.container = SettingColor(eSetContainerBack, RGB(51, 51, 51));
  // s is the state DrawItem computes: bit 0 for selected, bit 1 for focused. The setting ids lie
  // 10 apart per state for back, light and dark but 1 apart for the frame, so state 3 reads back +
  // 30 and frame + 3.
  for (int s = 0; s < 4; ++s) {
    const auto read = [&](SStateColors& out, int back, int light, int dark, int frame) {
      // Must be read before the edges, whose defaults derive from it: a custom background with no
      // edge colours set still gets edges that suit it.
      out.back = SettingColor(back + 10 * s, s == 0 ? RGB(41, 41, 41) : RGB(64, 0, 0));
      out.light = SettingColor(light + 10 * s, CRKPaintManager::LightenColor(out.back, 16));
      out.dark = SettingColor(dark + 10 * s, CRKPaintManager::DarkenColor(out.back, 16));
      // The grid passes 0 because it has no frame setting of its own; its frame colour is then the
      // dark edge.
      out.frame = frame > 0 ? SettingColor(frame + s, out.dark) : out.dark;
    };
    read(c.panel[s], eSetPanelBack, eSetPanelLight, eSetPanelDark, kSetPanelFrame);
    read(c.grid[s], eSetGridBack, eSetGridLight, eSetGridDark, 0);
  }
  c.bPanelThumbBack = SettingBool(eSetPanelThumbBack);
  c.bPanelThumbFrame = SettingBool(eSetPanelThumbFrame);
  c.bGridThumbBack = SettingBool(eSetGridThumbBack);
  c.bGridThumbFrame = SettingBool(eSetGridThumbFrame);
  c.panelThumbBack = SettingColor(eSetPanelThumbBackColor, RGB(0, 0, 0));
  c.panelThumbFrame = SettingColor(eSetPanelThumbFrameColor, RGB(0, 0, 0));
  c.gridThumbBack = SettingColor(eSetGridThumbBackColor, RGB(0, 0, 0));
  c.gridThumbFrame = SettingColor(eSetGridThumbFrameColor, RGB(0, 0, 0));
  c.bAlternate = SettingBool(eSetGridAlternate);
  c.nFill = static_cast<int>(m_layout.nStyle);
  // A style set in the layout wins. Only style 0 consults the fill setting, and it stays 0 when no
  // choice is selected there.
  if (c.nFill == 0) {
    const VXProperty* fill = m_pSettings ? m_pSettings->VXPGetProperty(eSetPanelFill) : nullptr;
    VXPropertySchema::SStringChoiceItem choice;
    if (fill && !fill->IsNull() && fill->GetSelectedStringChoice(choice)) c.nFill = static_cast<int>(choice.Data);
  }
  c.nAmount = ReadFrameContrast();
  c.dBlend = BlendFactor();
  m_bPaintRead = m_pSource != nullptr;
}

// -1.0 stands for no hover rating. Only the item pressed in this group during a rating drag gets
// the dragged value; a null group gives -1.0 too.
double VXFileGroupPaintManager::HoverRatingOf(const VXFileWndGroup* group, const VXFileWndItem& item) const {
  return group && group->IsRatingDrag() && group->GetPressedItem() == &item ? group->GetDraggedRating() : -1.0;
}

void VXFileGroupPaintManager::DrawItem(CDC* dc, const VXFileWndGroup* group, VXFileWndItem& item, int rowIndex,
                                       CPoint offset) {
  if (!m_colors.bRead) BeginPaint();
  if (item.m_bLayoutPending) {
    // Cleared before the call, so that a request for another layout raised while Layout runs is
    // not lost.
    item.m_bLayoutPending = false;
    item.Layout(this, false);
  }
  if (!item.m_bDataLoaded) item.EnsureMarkup();
  if (item.m_bStale) item.UpdateState();
  // Forgets where the last draw put the image. The rectangle is relative to the cell, and
  // DrawPanel later takes an empty one as a sign that neither image nor icon has set it.
  item.m_rcThumb.SetRectEmpty();
  const bool grid = m_layout.IsGrid();
  const int state = (item.IsSelected() ? 1 : 0) | (item.IsFocused() ? 2 : 0);
  // A copy, so the shades applied below for alternate rows and hovering last for this draw only.
  SStateColors c = grid ? m_colors.grid[state] : m_colors.panel[state];
  // Odd rows are darkened before the hover shade is applied, so a hovered odd row still looks
  // different from a hovered even one.
  if (grid && m_colors.bAlternate && (rowIndex & 1)) c.back = CRKPaintManager::DarkenColor(c.back, kPaintItemAlternateDarken);
  if (item.m_nFlags & VXFileWndItem::eFlagHovered) {
    c.back = CRKPaintManager::LightenColor(c.back, m_colors.nAmount);
    // The edges move half as far as the background, and apart from each other: with an amount of
    // 20 the back is lightened by 20, the light edge by 10, and the dark edge is darkened by 10.
    c.light = CRKPaintManager::LightenColor(c.light, m_colors.nAmount / 2);
    c.dark = CRKPaintManager::DarkenColor(c.dark, m_colors.nAmount / 2);
  }
  CRect cell = item.m_rcCell;
  // From the layout's coordinates to those of dc. Only the grid scrolls sideways here; panels take
  // the offset alone.
  cell.OffsetRect(offset.x - (grid && m_pSource ? m_pSource->GetHScroll() : 0), offset.y);
  // The cell fills itself (the band's fill left it out). A plain panel
  // draws its thumbnail first: its fill waits to go around the thumbnail,
  // which would only cover it again. Filled whole, it also clears what the
  // cell drawn before reached into it (a frame, set marks).
  FillPendingCell(dc, nullptr);
  // This must stay the exact opposite of the test at the top of DrawPanel. A cell that paints its
  // gradient there while its fill still waits would have the gradient covered when the fill is
  // made up.
  const bool plain = !grid && state == 0 && m_colors.nFill != kPaintItemFillRaised &&
                     !(m_pSource && m_pSource->IsZooming());
  // The fill may wait only if FillContainer ran for this same dc and its band holds the whole
  // cell; any other cell is filled at once.
  if (plain && dc == m_pBandDC && PaintItemInside(m_rcContainerBand, cell)) {
    m_rcPendingFill = cell;
    m_pPendingDC = dc;
  } else {
    dc->FillSolidRect(&cell, m_colors.container);
  }
  // The element painters note the cell where they drew it; the layout's place stays the item's.
  const CRect laidOut = item.m_rcCell;
  if (grid)
    DrawGridRow(dc, group, item, cell, c, state);
  else
    DrawPanel(dc, group, item, cell, c, state);
  item.m_rcCell = laidOut;
}

// Fills the background around the cells and leaves the cells to DrawItem, so few pixels are
// painted twice. It also records the band and its dc, which lets DrawItem hold back a plain cell's
// fill. Cells only partly in the band are not spared: they are painted over here and filled again
// when drawn.
void VXFileGroupPaintManager::FillContainer(CDC* dc, const CRect& band, const std::vector<CRect>& cells) {
  if (!m_colors.bRead) BeginPaint();
  FillPendingCell(dc, nullptr);
  m_pBandDC = dc;
  m_rcContainerBand = band;
  std::vector<CRect> inside;
  // Starting with the band's own edges makes one full slab when there are no cells, so an empty
  // band is still filled.
  std::vector<int> edges{band.top, band.bottom};
  for (const CRect& c : cells)
    if (PaintItemInside(band, c)) {
      inside.push_back(c);
      edges.insert(edges.end(), {c.top, c.bottom});
    }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  // Slab by slab between the cells' top and bottom edges, the spans between the cells crossing it.
  std::vector<std::pair<int, int>> spans;
  // With a band of 200 by 100 and cells (10,20,90,80) and (110,20,190,80) the edges are 0, 20, 80
  // and 100. The first and last slabs are filled across; the middle one gets x 0 to 10, 90 to 110
  // and 190 to 200.
  for (size_t e = 0; e + 1 < edges.size(); ++e) {
    const int top = edges[e], bottom = edges[e + 1];
    spans.clear();
    for (const CRect& c : inside)
      if (c.top <= top && c.bottom >= bottom) spans.emplace_back(c.left, c.right);
    std::sort(spans.begin(), spans.end());
    int x = band.left;
    for (const auto& [left, right] : spans) {
      if (left > x) dc->FillSolidRect(x, top, left - x, bottom - top, m_colors.container);
      // The maximum keeps x from stepping back when cells overlap: after spans 0 to 50 and 10 to
      // 30 it stays at 50.
      x = std::max(x, right);
    }
    if (x < band.right) dc->FillSolidRect(x, top, band.right - x, bottom - top, m_colors.container);
  }
}

// Does nothing when no fill waits, so it can be called freely, and it empties the rectangle so
// that a fill happens once. The image rectangle passed in is left unpainted: whoever passes one
// must cover all of it.
void VXFileGroupPaintManager::FillPendingCell(CDC* dc, const CRect* image) {
  if (m_rcPendingFill.IsRectEmpty()) return;
  // The dc on which the fill was put off goes before the caller's, because the waiting rectangle
  // is in its coordinates.
  CDC* target = m_pPendingDC ? m_pPendingDC : dc;
  if (image)
    PaintItemFillAround(target, m_rcPendingFill, *image, m_colors.container);
  else
    target->FillSolidRect(&m_rcPendingFill, m_colors.container);
  m_rcPendingFill.SetRectEmpty();
  m_pPendingDC = nullptr;
}

bool VXFileGroupPaintManager::DrawBoxImage(CDC* dc, VXFileWndItem& item, const CRect& cell, const CRect& box,
                                           bool& pending) {
  pending = false;
  if (!m_pSource || m_pSource->IsZooming() || !item.m_bThumbWanted) return false;
  SPanelImage what;
  if (item.m_bProtected && !m_pSource->ShowsProtectedFiles()) {
    what.bProtectedHidden = true;
  } else if (const VXFileWndReadyThumb* ready = item.m_bDimmed ? nullptr : m_pSource->ReadyThumbnail(item)) {
    // A dimmed file's thumbnail is darkened for each draw: it never takes the ready copy.
    what.pReady = ready;
  } else if (m_pSource->UseThumbnail(item, [&](const VXPIP& image, bool opaque) {
               // Drawn where the cache keeps it: a copy of every thumbnail cost a paint as much as its drawing.
               what.pImage = &image;
               what.bOpaque = opaque;
               // Drawn inside the callback, because the pointer to the cached image is not kept
               // after it.
               DrawImageIn(dc, item, cell, box, what);
               what.pImage = nullptr;
               what.bOpaque = false;
             })) {
    // The callback has already drawn the image; going on to the call at the end would draw the
    // item again without one.
    return true;
  } else if (m_pSource->GetThumbnail(item, m_scratch, pending) && m_scratch.HasImage()) {
    // m_scratch is shared by all items and overwritten by the next one that needs it, so the image
    // is drawn before this call returns.
    what.pImage = &m_scratch;
  } else {
    // A thumbnail still to come keeps the item asking; one that none will come for stops it.
    if (!pending) item.m_bThumbWanted = false;
    return false;
  }
  DrawImageIn(dc, item, cell, box, what);
  return true;
}

void VXFileGroupPaintManager::DrawShellIcon(CDC* dc, VXFileWndItem& item, const CRect& cell, const CRect& box) {
  if (!m_pSource || m_pSource->IsZooming()) return;
  SPanelImage what;
  what.hIcon = m_pSource->GetShellIcon(item);
  if (what.hIcon) DrawImageIn(dc, item, cell, box, what);
}

// The order is from back to front: background, image, waiting fill, thumbnail frame, the item's
// elements, the border, and the set marks around the image. Each step may cover the one before it,
// so moving one changes what stays visible.
void VXFileGroupPaintManager::DrawPanel(CDC* dc, const VXFileWndGroup* group, VXFileWndItem& item, const CRect& cell,
                                        SStateColors c, int state) {
  const bool zooming = m_pSource && m_pSource->IsZooming();
  const int amount = m_colors.nAmount;
  if (zooming || state != 0 || m_colors.nFill == kPaintItemFillRaised) {
    PaintItemGradient(dc, cell, c.back, amount / 2, amount / 2);
    dc->Draw3dRect(&cell, c.light, c.dark);
  }
  const CRect box = ThumbBox(cell);
  // Limited to the raised fill, which never holds back its cell's fill, so the call below cannot
  // cover this colour.
  if (m_colors.bPanelThumbBack && m_colors.nFill == kPaintItemFillRaised) dc->FillSolidRect(&box, m_colors.panelThumbBack);
  bool pending = false;
  const bool drewImage = DrawBoxImage(dc, item, cell, box, pending);
  // Has to come before the gradient, frame and elements, which a later fill would cover. It has no
  // effect when the cell was filled earlier.
  FillPendingCell(dc, nullptr);
  if (!drewImage) {
    // No image: the state's gradient (darker for a dimmed file), then the shell icon unless one is to come.
    PaintItemGradient(dc, cell, c.back, amount / 2, item.m_bDimmed ? amount : amount / 2);
    dc->Draw3dRect(&cell, c.light, c.dark);
    if (!pending) DrawShellIcon(dc, item, cell, box);
    // Without an image the box stays the thumbnail's place (a press there is no drag).
    if (item.m_rcThumb.IsRectEmpty()) item.m_rcThumb = box - cell.TopLeft();
  }
  if (m_colors.bPanelThumbFrame && drewImage && !zooming) {
    // With a thumbnail background the frame goes around the whole box, otherwise tightly around
    // the image, whose cell-relative place is moved back to dc coordinates.
    const CRect frame = m_colors.bPanelThumbBack ? box : item.m_rcThumb + cell.TopLeft();
    PaintItemFrame(dc, frame, 1, m_colors.panelThumbFrame);
  }
  if (!zooming) {
    // Fill styles 3 to 5 pass 3 whatever the state. The others pass only the selected bit, so a
    // focused but unselected item (state 2) passes 0.
    const int drawState = m_colors.nFill >= 3 && m_colors.nFill <= 5 ? 3 : (state & 1);
    DrawItemElements(dc, item, cell, c.back, HoverRatingOf(group, item), drawState);
  }
  DrawBorder(dc, item, cell, state);
  if (!zooming && !item.m_rcThumb.IsRectEmpty()) DrawSetMark(dc, item, item.m_rcThumb + cell.TopLeft());
}

void VXFileGroupPaintManager::DrawBorder(CDC* dc, const VXFileWndItem& item, const CRect& cell, int state) {
  const bool focus = m_pSource && m_pSource->HasFocus();
  CRect frame = cell;
  // The frame reaches one pixel outside the cell. A width of 1 lies wholly outside and leaves the
  // cell's content alone; a width of 3 covers one pixel outside and two inside.
  frame.InflateRect(1, 1);
  // The key file's colour replaces the state's, so its selection shows only in the cell's gradient
  // and not in the border.
  if (item.m_nFlags & VXFileWndItem::eFlagKeyFile) {
    PaintItemFrame(dc, frame, focus ? 3 : 2, kPaintItemKeyFrame);
    return;
  }
  const SStateColors& c = m_colors.panel[state];
  PaintItemFrame(dc, frame, state != 0 && focus ? 3 : 1, c.frame);
}

// Two lines beside and two above the image: a collapsed version set or stack.
void VXFileGroupPaintManager::DrawSetMark(CDC* dc, const VXFileWndItem& item, const CRect& image) {
  COLORREF mark{};
  // The version set is tested first, so an item that is a collapsed master and a collapsed stack
  // gets the set's mark only. White stands in while the colour is not known.
  if (item.m_nRelationFlags & VXFileWndItem::eRelFlagCollapsedMaster) {
    const COLORREF base = (item.m_nRelationFlags & VXFileWndItem::eRelFlagRelationColorKnown) ? item.m_clrRelation
                                                                                             : RGB(255, 255, 255);
    mark = CRKPaintManager::BlendColors(base, m_colors.container, kPaintItemSetMarkBlend);
  } else if (item.m_nRelationFlags & VXFileWndItem::eRelFlagStackCollapsed) {
    const COLORREF base =
        (item.m_nRelationFlags & VXFileWndItem::eRelFlagStackColorKnown) ? item.m_clrStack : RGB(255, 255, 255);
    mark = CRKPaintManager::BlendColors(base, m_colors.container, kPaintItemSetMarkBlend);
  } else {
    return;
  }
  // For an image with left 0, top 20 and right 100, step 1 draws x = 100 down from y = 20 and y =
  // 19 from x = 10 to 99. Step 2 draws x = 102 from y = 18 and y = 17 up to x = 101. The corner
  // pixel where the two lines would meet stays open.
  for (int step = 1; step <= 2; ++step) {
    const int d = 2 * step - 1;  // 1 and 3 pixels off the image
    dc->FillSolidRect(image.right + d - 1, image.top - d + 1, 1, image.Height() - step, mark);
    dc->FillSolidRect(image.left + kPaintItemSetMarkInset, image.top - d, image.Width() - kPaintItemSetMarkInset + d - 1,
                      1, mark);
  }
}

// ---- grid rows

VXFileGroupPaintManager::SGridColumns VXFileGroupPaintManager::GridColumns(const VXFileWndItem& item,
                                                                          int rowHeight) const {
  // Positions are relative to the row's left edge, and each column shown is followed by a bar.
  // DrawGridRow takes a left edge of 0 or more as the sign that the icon or rating column is
  // shown.
  SGridColumns columns;
  int x = 0;
  if (m_layout.bThumbColumn) x = rowHeight + kGridBarWidth;
  columns.nThumbRight = m_layout.bThumbColumn ? rowHeight : 0;
  if (m_layout.bStateIcons) {
    columns.nIconLeft = x;
    // Room for one icon more than m_nIconColumnSlots: icons 16 wide and 3 slots give (16 + 2) * 4
    // + 10 = 82. The first icon's width stands for all of them.
    columns.nIconRight = x + (static_cast<int>(m_icons[0].Width()) + 2) * (m_nIconColumnSlots + 1) + 10;
    x = columns.nIconRight + kGridBarWidth;
  }
  if (m_layout.nRatingDisplay != VXFileWndLayout::eRatingNone || m_layout.bColorBar) {
    // The 2 extra pixels leave one free on each side of the rating area, matching the + 1 in
    // DrawGridRow.
    int width = item.m_rcRatingArea.Width() + 2;
    if (m_layout.bColorBar) width = std::max(width, kGridRatingColumnMin);
    columns.nRatingLeft = x;
    columns.nRatingRight = x + width;
    x = columns.nRatingRight + kGridBarWidth;
  }
  const CRect& margins = m_rcPadding3;
  for (const VXFileWndCell& cell : m_layout.cells) {
    // Columns without content take no place, not even a bar. DrawGridRow pairs these cells with
    // the item's column markups by index, so the markups must skip the same columns.
    if (cell.nContent == 0) continue;
    // Margins are added to a set width only: 100 with margins of 4 and 4 gives 108, while a width
    // of 0 or less takes the default as it is.
    const int width = cell.nWidth > 0 ? cell.nWidth + margins.left + margins.right : kGridDefaultColumn;
    columns.cells.emplace_back(x, 0, x + width, rowHeight);
    x += width + kGridBarWidth;
  }
  return columns;
}

void VXFileGroupPaintManager::DrawGridRow(CDC* dc, const VXFileWndGroup* group, VXFileWndItem& item, const CRect& cell,
                                          SStateColors c, int state) {
  const int amount = m_colors.nAmount;
  PaintItemGradient(dc, cell, c.back, amount / 2, amount / 2);
  const SGridColumns columns = GridColumns(item, cell.Height());
  const auto bar = [&](int x) {
    // Dark comes before light, the reverse of the row's own edge, so the bars look sunken where
    // the row looks raised.
    dc->Draw3dRect(cell.left + x, cell.top, kGridBarWidth, cell.Height(), c.dark, c.light);
  };
  if (m_layout.bThumbColumn) {
    const CRect column(cell.left, cell.top, cell.left + columns.nThumbRight, cell.bottom);
    // The thumbnail size is cut to the column and then centred: 40 by 30 in a column of 60 by 60
    // starts 10 from the left and 15 from the top.
    const int w = std::min(m_nThumbWidth, static_cast<int>(column.Width())),
              h = std::min(m_nThumbHeight, static_cast<int>(column.Height()));
    const CRect box(CPoint(column.left + (column.Width() - w) / 2, column.top + (column.Height() - h) / 2), CSize(w, h));
    if (m_colors.bGridThumbBack) dc->FillSolidRect(&box, m_colors.gridThumbBack);
    bool pending = false;
    const bool drewImage = DrawBoxImage(dc, item, cell, box, pending);
    // While a thumbnail is on its way the box shows only the row's background, so no icon flashes
    // up before the image.
    if (!drewImage && !pending) DrawShellIcon(dc, item, cell, box);
    if (m_colors.bGridThumbFrame && drewImage) {
      const CRect frame = m_colors.bGridThumbBack ? box : item.m_rcThumb + cell.TopLeft();
      PaintItemFrame(dc, frame, 1, m_colors.gridThumbFrame);
    }
    bar(columns.nThumbRight);
  }
  if (columns.nIconLeft >= 0) {
    item.m_nIconColumnX = columns.nIconLeft;
    bar(columns.nIconRight);
  }
  if (columns.nRatingLeft >= 0) {
    // The rating area's own left is where the item's layout put it; the column moves it.
    CRect shifted = cell;
    // With the column at 150 and the area's own left at 5 the row is shifted by 146, which puts
    // the area at 151, one pixel inside the column.
    shifted.OffsetRect(columns.nRatingLeft + 1 - item.m_rcRatingArea.left, 0);
    const double hover = HoverRatingOf(group, item);
    const int drawState = state & 1;
    if (m_layout.nRatingDisplay == VXFileWndLayout::eRatingStars)
      DrawRatingStars(dc, item, shifted, c.back, c.back, hover, drawState >= 3, m_colors.dBlend);
    else if (m_layout.nRatingDisplay == VXFileWndLayout::eRatingNumber)
      DrawRatingNumber(dc, item, shifted, c.back, c.back, drawState >= 3, m_colors.dBlend);
    if (m_layout.bColorBar) DrawCategoryColours(dc, item, shifted, c.back, drawState >= 3);
    bar(columns.nRatingRight);
  }
  const CRect& margins = m_rcPadding3;
  for (size_t i = 0; i < columns.cells.size(); ++i) {
    CRect text = columns.cells[i] + cell.TopLeft();
    // There may be fewer markups than columns; a column with none, or an empty one, still gets its
    // bar.
    if (i < item.m_columnMarkups.size() && !item.m_columnMarkups[i].IsEmpty()) {
      CRect inner(text.left + margins.left, text.top + margins.top, text.right - margins.right,
                  text.bottom - margins.bottom);
      RenderMarkup(dc, inner, item.m_columnMarkups[i]);
    }
    bar(columns.cells[i].right);
  }
  if (columns.nIconLeft >= 0) {
    CRect icons = cell;
    // Only the left edge moves; the icons keep the row's top, bottom and right edge.
    icons.left += columns.nIconLeft;
    DrawStateIcons(dc, item, icons);
  }
  // The row's edge comes after the columns so that their bars do not cut through it. For the key
  // file it takes the key colours in place of the state's.
  if (item.m_nFlags & VXFileWndItem::eFlagKeyFile)
    dc->Draw3dRect(&cell, kPaintItemKeyLight, kPaintItemKeyFrame);
  else
    dc->Draw3dRect(&cell, c.light, c.dark);
  if (item.IsFocused() && m_pSource && m_pSource->HasFocus()) {
    CRect focus = cell;
    // Drawn one pixel in so that the row's edge stays visible. DrawFocusRect inverts pixels, so a
    // second call on the same rectangle would erase it; it relies on the row having just been
    // painted.
    focus.DeflateRect(1, 1);
    dc->DrawFocusRect(&focus);
  }
}
