// VXFileItemPaintManager: metrics, glyphs and the cell element painters
// (see VXFileItemPaintManager.h).
#include "src/app/filewnd/VXFileItemPaintManager.h"

#include <algorithm>
#include <exception>

#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "gdi/XTPMarkup.h"
#include "gui/RKPaintManager.h"
#include "resources/VXResManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/filewnd/VXFileWndInfoTip.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/filewnd/VXFileWndMarkupCache.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/AfxWin.h"
#include "ui/Mouse.h"
#include "win32/MulDiv.h"

namespace {

// RefreshMetrics puts this value on all four sides of each of the three padding rectangles.
constexpr int kItemPaintPadding = 4;
// MeasureCaptions reads the first four cells as header cells and the next eight as footer cells,
// two to a line.
constexpr int kItemPaintCaptionCells = 12;
constexpr int kItemPaintMinSegment = 6;
constexpr LONG kItemPaintSegmentFrame = 64;
constexpr LONG kItemPaintLabelHatch = 64;

typedef VXFileWndItem ItemPaintItem;

// The painters test this flag of the item, not the cursor, to tell a hovered cell. The cursor only
// decides which part inside the cell stands out.
bool ItemPaintHovered(const VXFileWndItem& item) { return (item.m_nStateFlags & VXFileWndItem::eFlagHovered) != 0; }

// Turns a rectangle relative to the cell into DC coordinates, on a copy, so the item's own
// rectangle stays relative. With a cell at (100, 50), the rectangle (4, 2)-(20, 18) becomes (104,
// 52)-(120, 68).
CRect ItemPaintMoved(const CRect& rect, const CRect& cell) {
  CRect moved = rect;
  moved.OffsetRect(cell.left, cell.top);
  return moved;
}

// An empty glyph draws nothing, so callers need no test of their own. The clamp comes before the
// cast to BYTE because the cast alone would wrap: 300 would turn into 44 instead of 255.
void ItemPaintBlend(CDC* dc, const VXPIP& glyph, int x, int y, int alpha) {
  if (glyph.HasImage()) glyph.AlphaBlend(dc, x, y, static_cast<BYTE>(std::clamp(alpha, 0, 255)), true);
}

// A soft shadow of the glyph, black, blended at the point.
void ItemPaintShadow(CDC* dc, const VXPIP& glyph, int radius, int x, int y, int alpha) {
  // An empty glyph has no shape to cast a shadow, and a shadow that cannot be made is skipped
  // without touching the glyph's own drawing.
  if (!glyph.HasImage()) return;
  VXPIP shadow;
  VXPIP source(glyph);
  if (source.CreateAlphaSoftShadow(shadow, RGB(0, 0, 0), radius)) ItemPaintBlend(dc, shadow, x, y, alpha);
}

// Cuts the strip into kStateIconCount icons of itemWidth pixels, in strip order, so that a state
// icon's glyph number is its place in the strip.
void ItemPaintSlices(const VXPIP& strip, std::array<VXPIP, VXFileItemPaintManager::kStateIconCount>& set,
                     int itemWidth) {
  for (int i = 0; i < VXFileItemPaintManager::kStateIconCount; ++i) {
    // Emptied first, so that a slice that cannot be cut leaves an empty glyph and not the one of
    // an earlier load.
    set[i] = VXPIP();
    strip.GetSlice(i, itemWidth, set[i]);
  }
}

// The height the markup context gives its default font (negative: a character height).
int ItemPaintDefaultFontHeight() {
  // The fallback of -11 also covers a font that reports no height, since a height of 0 would make
  // the default line height 0 in RefreshMetrics.
  LOGFONTW font{};
  if (!::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font) || font.lfHeight == 0) return -11;
  return font.lfHeight;
}

}  // namespace

// Makes the markup context, its cache and the info tip, but no metrics or glyphs. Until SetLayout
// or RefreshMetrics has run, the line heights are 0 and the glyphs are empty.
VXFileItemPaintManager::VXFileItemPaintManager(CWnd* owner)
    : m_pOwner(owner),
      m_pMarkup(XTPMarkupCreateContext(nullptr, FALSE)),
      m_pMarkupCache(std::make_unique<VXFileWndMarkupCache>()),
      m_pInfoTip(std::make_unique<VXFileWndInfoTip>()) {}

// The context must outlive the trees it parsed.
VXFileItemPaintManager::~VXFileItemPaintManager() {
  // Reset by hand because members are destroyed after this body has run, which would be after the
  // context is released below.
  m_pMarkupCache.reset();
  XTPMarkupReleaseContext(m_pMarkup);
}

// The line heights and column widths are summed here, whoever made the layout.
void VXFileItemPaintManager::SetLayout(const VXFileWndLayout& layout) {
  // The cells are clamped before the refresh because MeasureCaptions sums their sizes.
  // RefreshMetrics is virtual, so a derived painter's version runs here and finds the new layout
  // already in place.
  m_layout = layout;
  m_layout.ClampCellsToRanges();
  RefreshMetrics();
}

// DrawFrame and DrawLabelBackground ask this method each time they draw, so an override takes
// effect without a refresh.
int VXFileItemPaintManager::GetFrameContrast() { return kDefaultFrameContrast; }

// The order matters: the DPI gives the default line height, which MeasureCaptions falls back on,
// and KeepGlyphs must come after both loaders because it takes in the glyphs they have just made.
void VXFileItemPaintManager::RefreshMetrics() {
  m_rcPadding1 = m_rcPadding2 = m_rcPadding3 =
      CRect(kItemPaintPadding, kItemPaintPadding, kItemPaintPadding, kItemPaintPadding);
  m_nMaxRating = 5;
  // Header and footer heights are set to 0 here because MeasureCaptions returns early for a grid
  // layout and would otherwise leave those of the previous layout.
  m_nHeaderHeight = m_nFooterHeight = m_nDefaultLineHeight = 0;
  // The screen, the icon size or the pictures texts name may have changed.
  m_pMarkupCache->Clear();
  // Without a window the DPI values stay as they are: 96 at first, later those last read.
  if (m_pOwner && m_pOwner->GetSafeHwnd()) {
    CClientDC dc(m_pOwner);
    m_nDpiX = dc.GetDeviceCaps(LOGPIXELSX);
    m_nDpiY = dc.GetDeviceCaps(LOGPIXELSY);
  }
  // Turns the negative font height into a positive line height scaled by DPI over 72. A font
  // height of -11 gives 15 at 96 DPI (14.67 rounded) and 22 at 144 DPI.
  m_nDefaultLineHeight = -MulDiv(ItemPaintDefaultFontHeight(), m_nDpiY, 72);
  MeasureCaptions();
  LoadIconSets();
  LoadBadges();
  KeepGlyphs();
  if (m_pInfoTip) m_pInfoTip->LoadTemplates();
}

// Cells stand in pairs that share a line, and a line is as high as the taller of its two cells.
// Heights of 15, 0, 15 and 20 for the first four cells make a header of 15 + 20 = 35.
void VXFileItemPaintManager::MeasureCaptions() {
  if (m_layout.IsGrid()) return;
  int h[kItemPaintCaptionCells] = {};
  // A layout with fewer than twelve cells is allowed: the missing ones keep the height 0 from the
  // initialiser.
  for (int i = 0; i < kItemPaintCaptionCells && i < static_cast<int>(m_layout.cells.size()); ++i) {
    const VXFileWndCell& cell = m_layout.cells[i];
    // A cell without content takes no height. For the others nWidth is read as a line height, and
    // 0 there means the default line height. A pair of empty cells therefore makes its whole line
    // vanish.
    h[i] = cell.nContent == 0 ? 0 : (cell.nWidth ? cell.nWidth : m_nDefaultLineHeight);
  }
  m_nHeaderHeight = std::max(h[0], h[1]) + std::max(h[2], h[3]);
  m_nFooterHeight = std::max(h[4], h[5]) + std::max(h[6], h[7]) + std::max(h[8], h[9]) + std::max(h[10], h[11]);
}

// Makes three sets from one strip: coloured, grey, and grey with lower contrast. DrawStateIcons
// picks between ready pictures and never recolours while painting.
void VXFileItemPaintManager::LoadIconSets() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  // Without an application object or settings the small strip is used. An icon size of exactly 16
  // also counts as small.
  const bool large = settings && settings->GetIconSize() > 16;
  VXPIP* strip = nullptr;
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources || !resources->GetBitmap(large ? kBitmapIcons : kBitmapIcons16, strip) || !strip) {
    // All three sets are emptied together, so that no icons of the previous size stay in use after
    // a failed load.
    for (int i = 0; i < kStateIconCount; ++i) m_icons[i] = m_iconsGrey[i] = m_iconsDim[i] = VXPIP();
    return;
  }
  // The width comes from the strip itself: 480 pixels for 30 icons make 16 each.
  const int itemWidth = strip->Width() / kStateIconCount;
  ItemPaintSlices(*strip, m_icons, itemWidth);
  // The coloured set is cut before any adjustment, and the colour is taken out through a local
  // object rather than through the pointer the resource manager handed out.
  VXPIP grey(*strip);
  grey.AdjustHSV(0, -100, 0);
  ItemPaintSlices(grey, m_iconsGrey, itemWidth);
  VXPIP dim(*strip);
  dim.AdjustHSV(0, -100, 0);
  dim.AdjustContrast(-50);
  ItemPaintSlices(dim, m_iconsDim, itemWidth);
}

// Applies the same size test as LoadIconSets, so that badges and state icons change between small
// and large together.
void VXFileItemPaintManager::LoadBadges() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const bool large = settings && settings->GetIconSize() > 16;
  VXPIP* strip = nullptr;
  CRKResManager* resources = CRKResManager::Instance();
  const LONG id = large ? kBitmapBadges : kBitmapBadges16;
  int itemWidth = 0;
  // The order of the tests keeps a missing resource manager from being called. The pointer to the
  // strip is used below only when this is true.
  const bool have = resources && resources->GetBitmap(id, strip) && strip;
  const struct {
    VXPIP* glyph;
    int slice;
  } slices[] = {{&m_star, eSliceStar},           {&m_reject, eSliceReject},         {&m_button, eSliceButton},
                {&m_stackTop, eSliceStackTop},   {&m_stackMember, eSliceStackMember}, {&m_master, eSliceMaster},
                {&m_version, eSliceVersion},     {&m_masterVersion, eSliceMasterVersion},
                {&m_collapsedMaster, eSliceCollapsedMaster}};
  // When the resources tell no usable item width, the items are taken as square: a strip 16 pixels
  // high is cut into slices 16 pixels wide.
  if (have && (!resources->GetBitmapItemWidth(id, itemWidth) || itemWidth <= 0)) itemWidth = strip->Height();
  for (const auto& entry : slices) {
    *entry.glyph = VXPIP();
    if (have) strip->GetSlice(entry.slice, itemWidth, *entry.glyph);
  }
}

// The index is keyed by the address of the glyph member, not by its picture. It stays valid
// because the class cannot be copied and the glyphs are plain members or std::array elements,
// which do not move.
void VXFileItemPaintManager::KeepGlyphs() {
  // Set and index are cleared together: an old index used with a new set would draw another glyph.
  m_glyphs.Clear();
  m_glyphIndex.clear();
  const auto keep = [&](const VXPIP& glyph) {
    // Empty glyphs and those the set refuses get no entry, and BlendGlyph then takes its other
    // path for them.
    if (const int index = glyph.HasImage() ? m_glyphs.Add(glyph) : -1; index >= 0) m_glyphIndex[&glyph] = index;
  };
  for (const VXPIP* glyph : {&m_reject, &m_star, &m_button, &m_stackTop, &m_stackMember, &m_master, &m_version,
                             &m_masterVersion, &m_collapsedMaster})
    keep(*glyph);
  for (int i = 0; i < kStateIconCount; ++i) {
    keep(m_icons[i]);
    keep(m_iconsGrey[i]);
  }
}

// The lookup is by address, so callers must pass the member itself, as a reference or through a
// pointer. A copy of a glyph is not found and goes through the picture's own blend, as does a kept
// glyph whose ready blend reports failure.
void VXFileItemPaintManager::BlendGlyph(CDC* dc, const VXPIP& glyph, int x, int y, int alpha) const {
  const BYTE clamped = static_cast<BYTE>(std::clamp(alpha, 0, 255));
  if (const auto kept = m_glyphIndex.find(&glyph);
      kept != m_glyphIndex.end() && m_glyphs.Blend(dc, kept->second, x, y, clamped))
    return;
  ItemPaintBlend(dc, glyph, x, y, alpha);
}

// The point is copied, so the caller's may go away at once. A null ends the hold, and Cursor reads
// the real pointer again.
void VXFileItemPaintManager::SetCursorForTesting(const CPoint* point) {
  m_bCursorHeld = point != nullptr;
  if (point) m_ptCursorHeld = *point;
}

CPoint VXFileItemPaintManager::Cursor() const {
  if (m_bCursorHeld) return m_ptCursorHeld;
  CPoint point;
  ::GetCursorPos(&point);
  // The system gives screen coordinates, and the painters compare with rectangles in client
  // coordinates. Without a window there is nothing to convert by, and the point stays as read.
  if (m_pOwner && m_pOwner->GetSafeHwnd()) m_pOwner->ScreenToClient(&point);
  return point;
}

void VXFileItemPaintManager::DrawFrame(CDC* dc, const CRect& rect, COLORREF back, bool hovered) {
  // Asked through the virtual method, so that a derived painter can change the contrast of these
  // frames in one place.
  const LONG c = GetFrameContrast();
  const COLORREF light = CRKPaintManager::LightenColor(back, c), dark = CRKPaintManager::DarkenColor(back, c);
  dc->Draw3dRect(&rect, hovered ? light : dark, hovered ? dark : light);
}

// ---- state icons

// Hidden icons take no place: every other keeps its own offset.
void VXFileItemPaintManager::DrawStateIcons(CDC* dc, VXFileWndItem& item, const CRect& cell) {
  // A stale item is brought up to date before its icons and rectangles are read below.
  if (item.m_bStale) item.Refresh();
  const bool hovered = ItemPaintHovered(item);
  // This one test covers the whole icon area and sets the strength of the icons together. The icon
  // under the cursor stands out through its own highlighted flag.
  const bool inArea = ItemPaintMoved(item.m_rcIconHover, cell).PtInRect(Cursor());
  const bool thumbnail = item.m_nLayoutMode == VXFileWndItem::eModeThumbnail;
  for (const VXFileWndItem::SStateIcon& icon : item.m_stateIcons) {
    typedef VXFileWndItem::SStateIcon I;
    if (icon.dwFlags & I::eHidden) continue;
    const bool on = (icon.dwFlags & I::eOn) != 0, highlighted = (icon.dwFlags & I::eHighlighted) != 0,
               raised = (icon.dwFlags & I::eRaised) != 0;
    // The sign of x chooses the edge it is measured from. In a cell from 100 to 300, an x of 3
    // gives 104 and an x of -17 gives 282.
    const int x = (icon.x >= 0 ? cell.left + 1 : cell.right - 1) + icon.x;
    // In a thumbnail the sign of y chooses the top or bottom edge in the same way. In other
    // layouts the icon is centred in the row, and y moves it by half its value: a 16 pixel icon
    // with y 0 in a 20 pixel row starts 2 pixels down.
    const int y = thumbnail ? (icon.y >= 0 ? cell.top + 1 + icon.y : cell.bottom - 1 + icon.y)
                            : cell.top + (icon.y + cell.Height() - icon.nHeight) / 2;
    // This is the strength of an icon that is off. The tests below replace it, and highlighted
    // goes before on.
    int alpha = !hovered ? 20 : m_layout.bStrongIcons ? (inArea ? 220 : 96) : (inArea ? 192 : 64);
    if (highlighted)
      alpha = 255;
    else if (on)
      alpha = m_layout.bStrongIcons ? 255 : icon.nAlpha;
    // Keeps an out of range glyph number inside the arrays, at the price of showing the first or
    // last icon for it.
    const int index = std::clamp(icon.nGlyph, 0, kStateIconCount - 1);
    // Grey is used only when the cell is not hovered and the icon is off, so an icon that is on
    // keeps its colour in every cell.
    const VXPIP& glyph = !hovered && !on ? m_iconsGrey[index] : m_icons[index];
    int gx = x, gy = y;
    // The shadow stays at the icon's place while the glyph moves one pixel up and left, which
    // makes it look lifted. An icon both highlighted and raised meets neither condition and lies
    // flat.
    if ((icon.nKind != 0 && highlighted && !raised) || (!highlighted && raised)) {
      ItemPaintShadow(dc, glyph, -1, x, y, 128);
      --gx, --gy;
    }
    // A solid grey box of the glyph's size goes behind the glyph, so it must be blended first. It
    // is a local picture that the ready set does not know, hence the direct blend.
    if (hovered && on && icon.nKind == 2 && glyph.HasImage()) {
      VXPIP box(glyph);
      box.FillAlphaMask(255);
      box.Fill(RGB(0x80, 0x80, 0x80));
      ItemPaintBlend(dc, box, gx, gy, 192);
    }
    BlendGlyph(dc, glyph, gx, gy, alpha);
  }
}

// ---- rating

void VXFileItemPaintManager::DrawLabelBackground(CDC* dc, const VXFileWndItem& item, const CRect& area,
                                                 COLORREF back, COLORREF blend, bool hovered, bool noFrame,
                                                 double blendFactor) {
  CRKPaintManager& paint = CRKPaintManager::Instance();
  if (item.m_nStateFlags & VXFileWndItem::eFlagLabelFillsRating) {
    // The label's colour is mixed with the blend colour first, and both gradients start from that
    // mixture.
    const COLORREF base = CRKPaintManager::BlendColors(item.m_clrLabel, blend, blendFactor);
    CRect all = area;
    paint.GradientFill(dc, &all, base, CRKPaintManager::DarkenColor(base, 16), FALSE);
    CRect top = area;
    // The lighter gradient covers the upper half of the one just painted, which gives a glossy
    // look. The height is at least 2: a bar 18 pixels high gets 9 rows, one of 3 gets 2.
    top.bottom = top.top + std::max(area.Height() / 2, 2);
    paint.GradientFill(dc, &top, CRKPaintManager::LightenColor(base, 128), base, FALSE);
    // A bar filled by its label gets no frame, whatever noFrame says.
    return;
  }
  // The forward-diagonal hatch of a label that does not fill the bar.
  const COLORREF hatch =
      CRKPaintManager::LightenColor(back, hovered ? GetFrameContrast() + kItemPaintLabelHatch : kItemPaintLabelHatch);
  dc->FillSolidRect(&area, back);
  // Each k is one diagonal rising to the right, 6 pixels from the next. Starting at minus the
  // height brings in the lines that begin left of the area and enter through its left edge: with a
  // height of 12, the line at k = -6 enters at step 6. The test on x cuts off what lies outside.
  for (int k = -area.Height(); k < area.Width(); k += 6)
    for (int step = 0; step < area.Height(); ++step) {
      const int x = area.left + k + step, y = area.bottom - 1 - step;
      if (x >= area.left && x < area.right) dc->FillSolidRect(x, y, 1, 1, hatch);
    }
  if (!noFrame) DrawFrame(dc, area, back, hovered);
}

void VXFileItemPaintManager::DrawRatingStars(CDC* dc, VXFileWndItem& item, const CRect& cell, COLORREF back,
                                             COLORREF blend, double hoverRating, bool noFrame, double blendFactor) {
  if (item.m_bStale) item.Refresh();
  // The item remembers where it was last drawn, in DC coordinates, unlike its element rectangles.
  item.m_rcCell = cell;
  const bool hovered = ItemPaintHovered(item);
  const CRect area = ItemPaintMoved(item.m_rcRatingArea, cell), hit = ItemPaintMoved(item.m_rcRatingHit, cell);
  const CPoint cursor = Cursor();
  const bool inHit = hit.PtInRect(cursor);
  if (item.m_strLabel.IsEmpty()) {
    if (!noFrame) DrawFrame(dc, area, back, hovered);
  } else {
    DrawLabelBackground(dc, item, area, back, blend, hovered, noFrame, blendFactor);
  }
  const bool hoverGiven = hoverRating >= 0;
  // A hover rating replaces the stored one for this drawing only. Since it is used only from 0 up,
  // a negative v always comes from the item and means rejected.
  const double v = hoverGiven ? hoverRating : item.m_dRating;
  const int y = hit.top + (hit.Height() - m_star.Height()) / 2;
  int x = hit.left;
  if (v < 0) {
    x = hit.left + (hit.Width() - m_reject.Width()) / 2;
    if (inHit) ItemPaintShadow(dc, m_reject, 2, x + 1, y + 1, 96);
    BlendGlyph(dc, m_reject, x, y, hovered ? 220 : 128);
    x += m_reject.Width();
  } else {
    for (int i = 1; i <= m_nMaxRating; ++i) {
      // Only whole stars light up: 3.5 lights three of five, and 0 leaves all of them faint.
      if (v >= i) {
        if (inHit) ItemPaintShadow(dc, m_star, 2, x + 1, y + 1, 128);
        BlendGlyph(dc, m_star, x, y, hovered ? 255 : 196);
      } else {
        if (inHit && !hoverGiven) ItemPaintShadow(dc, m_star, 2, x + 1, y + 1, 32);
        BlendGlyph(dc, m_star, x, y, hovered ? (hoverGiven ? 16 : 64) : 32);
      }
      x += m_star.Width();
    }
  }
  // x now stands behind the last star or the reject glyph, so the badges follow 4 pixels after
  // whichever was drawn.
  DrawBadges(dc, item, cell, x + 4, y, y, true);
  const CRect button = ItemPaintMoved(item.m_rcButtons, cell);
  if (button.PtInRect(cursor)) ItemPaintShadow(dc, m_button, 1, button.left + 1, y + 1, 128);
  BlendGlyph(dc, m_button, button.left, y, hovered ? (hoverGiven ? 16 : 64) : 32);
}

void VXFileItemPaintManager::DrawRatingNumber(CDC* dc, VXFileWndItem& item, const CRect& cell, COLORREF back,
                                              COLORREF blend, bool noFrame, double blendFactor) {
  if (item.m_bStale) item.Refresh();
  item.m_rcCell = cell;
  const bool hovered = ItemPaintHovered(item);
  if (!item.m_strLabel.IsEmpty())
    DrawLabelBackground(dc, item, ItemPaintMoved(item.m_rcRatingArea, cell), back, blend, hovered, noFrame,
                        blendFactor);
  CRect number = ItemPaintMoved(item.m_rcRatingHit, cell);
  // Outside thumbnails the number is centred over the full height of the row instead of the item's
  // own hit rectangle.
  if (item.m_nLayoutMode != VXFileWndItem::eModeThumbnail) number.top = cell.top, number.bottom = cell.bottom;
  // A rating of 0 draws neither number nor reject glyph, but the badges below still come.
  if (item.m_dRating > 0) {
    CString text;
    // The number is rounded, so 3.6 reads 4 here while the row of stars would light three.
    text.Format(u"%0.0f", item.m_dRating);
    const int unmovedLeft = number.left;
    number.left += 1;
    // Centres the star in the width before the shift by one pixel: from 100 to 140 with a 16 pixel
    // star, x is 101 + 23 / 2 = 112.
    const int x = number.left + (number.right - unmovedLeft - m_star.Width() - 1) / 2;
    const int y = number.top + (number.Height() - m_star.Height()) / 2;
    BlendGlyph(dc, m_star, x, y, hovered ? 220 : 96);
    CRKPaintManager& paint = CRKPaintManager::Instance();
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    // The black text is the shadow of the white one drawn a pixel up and left of it, so it has to
    // be drawn first.
    paint.DrawTextW(dc, CRKPaintManager::FontBold, number, text, RGB(0, 0, 0), format);
    number.OffsetRect(-1, -1);
    paint.DrawTextW(dc, CRKPaintManager::FontBold, number, text, RGB(255, 255, 255), format);
    // Undoes the shift, since the badges are placed from number.right below.
    number.OffsetRect(1, 1);
  } else if (item.m_dRating < 0) {
    BlendGlyph(dc, m_reject, number.left + (number.Width() - m_reject.Width()) / 2,
               number.top + (number.Height() - m_reject.Height()) / 2, hovered ? 220 : 128);
  }
  const int y = number.top + (number.Height() - m_master.Height()) / 2;
  DrawBadges(dc, item, cell, number.right + 4, y, y, false);
}

// The version badge, then the stack badge, from x on; their hit rectangles go back to the item.
void VXFileItemPaintManager::DrawBadges(CDC* dc, VXFileWndItem& item, const CRect& cell, int x, int top,
                                        int bottom, bool stars) {
  (void)bottom;
  typedef VXFileWndItem F;
  const DWORD flags = item.m_nRelationFlags;
  if (!flags) return;
  const bool hovered = ItemPaintHovered(item);
  const VXPIP* version = nullptr;
  // The master flag decides first: a collapsed master goes before a master that is itself a
  // version, and the plain version badge is for items that are no master.
  if (flags & F::eRelFlagMaster)
    version = (flags & F::eRelFlagCollapsedMaster) ? &m_collapsedMaster
              : (flags & F::eRelFlagVersion)       ? &m_masterVersion
                                                   : &m_master;
  else if (flags & F::eRelFlagVersion)
    version = &m_version;
  if (version) {
    // A master with more than one version is drawn stronger in the stars style.
    const bool rich = (flags & F::eRelFlagMaster) && item.m_nVersionCount > 1;
    const int alpha = stars ? (hovered ? (rich ? 255 : 220) : (rich ? 192 : 128)) : (hovered ? 255 : 192);
    BlendGlyph(dc, *version, x, top, alpha);
    CRect badge(x, top, x + version->Width(), top + version->Height());
    if (flags & F::eRelFlagRelationColorKnown) {
      CRect frame = badge;
      frame.InflateRect(1, 1);
      dc->Draw3dRect(&frame, item.m_clrRelation, item.m_clrRelation);
    }
    // The hit rectangle is stored relative to the cell, as the item's other rectangles are, and
    // without the coloured frame around it.
    badge.OffsetRect(-cell.left, -cell.top);
    item.m_rcVersionBadgeHit = badge;
    // The stack badge stands directly after the version badge, or takes its place when there is
    // none.
    x += version->Width();
  }
  const VXPIP* stack = (flags & F::eRelFlagStackTop) ? &m_stackTop : (flags & F::eRelFlagStackMember) ? &m_stackMember : nullptr;
  if (!stack) return;
  BlendGlyph(dc, *stack, x, top, hovered ? 255 : 192);
  CRect badge(x, top, x + stack->Width(), top + stack->Height());
  if (flags & F::eRelFlagStackColorKnown) {
    CRect frame = badge;
    frame.InflateRect(1, 1);
    dc->Draw3dRect(&frame, item.m_clrStack, item.m_clrStack);
  }
  badge.OffsetRect(-cell.left, -cell.top);
  item.m_rcStackBadgeHit = badge;
}

// ---- category colours

// Segments narrower than 6 pixels would not be read: fewer colours are drawn.
void VXFileItemPaintManager::DrawCategoryColours(CDC* dc, VXFileWndItem& item, const CRect& cell, COLORREF back,
                                                 bool noFrame) {
  const CRect bar = ItemPaintMoved(item.m_rcColorBar, cell);
  if (!noFrame) {
    dc->FillSolidRect(&bar, back);
    DrawFrame(dc, bar, back, ItemPaintHovered(item));
  }
  int n = static_cast<int>(item.m_colors.size());
  if (n == 0) return;
  // The check for an empty list above keeps this from dividing by zero. Eight colours in a 40
  // pixel bar get 5 pixels each, seven still 5, and six get 6, so the first six are drawn.
  int w = bar.Width() / n;
  while (w < kItemPaintMinSegment && n > 1) {
    --n;
    w = bar.Width() / n;
  }
  for (int i = 0; i < n; ++i) {
    const CRKEngineColors::SColorData& entry = item.m_colors[i];
    // An entry without a valid colour still holds its place in the bar, where the background
    // shows.
    if (!entry.backcolorvalid && !entry.textcolorvalid) continue;
    const COLORREF colour = entry.backcolorvalid ? entry.backcolor : entry.textcolor;
    CRect segment(bar.left + i * w, bar.top, bar.left + (i + 1) * w, bar.bottom);
    // The last segment takes what the division left over: six segments of 6 pixels in a bar of 40
    // leave 4, so it is 10 wide.
    if (i == n - 1) segment.right += bar.Width() - n * w;
    dc->FillSolidRect(&segment, colour);
    dc->Draw3dRect(&segment, CRKPaintManager::LightenColor(colour, kItemPaintSegmentFrame),
                   CRKPaintManager::DarkenColor(colour, kItemPaintSegmentFrame));
  }
}

// ---- markup

// The tree is kept for the next drawing of the same text: every drawing
// measures and arranges it into its own rectangle again. The text is drawn
// in the markup's default font, which the caption lines' heights are
// measured from (GetDefaultLineHeight), not in whatever font the DC holds:
// a larger one has its descenders and underscores cut off by the line.
void VXFileItemPaintManager::RenderMarkup(CDC* dc, const CRect& rect, const CString& markup) {
  if (markup.IsEmpty()) return;  // a cell without that caption line
  const HDC hdc = dc->GetSafeHdc();
  const HGDIOBJ before = ::SelectObject(hdc, ::GetStockObject(DEFAULT_GUI_FONT));
  try {
    if (CXTPMarkupUIElement* element = m_pMarkupCache->Find(m_pMarkup, markup)) XTPMarkupRenderElement(element, hdc, &rect);
  } catch (...) {
    // A text that cannot be drawn draws nothing.
  }
  // Placed after the catch, so the DC gets its font back even when the rendering throws.
  if (before) ::SelectObject(hdc, before);
}
