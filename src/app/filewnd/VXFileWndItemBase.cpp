// VXFileWndItemBase: the icon table, the layout of icons and rating area,
// and the hit tests (see VXFileWndItemBase.h).
#include "src/app/filewnd/VXFileWndItemBase.h"

#include <algorithm>
#include <cmath>

#include "src/app/filewnd/VXFileItemPaintManager.h"
#include "src/app/filewnd/VXFileWndCommandIds.h"
#include "src/app/resmanager/RKResManager.h"

namespace {

// Gives a file window cell its geometry: a fixed table of state icons is turned into positioned
// icons, the rating area and colour bar are placed from the paint manager's metrics, and mouse
// points are tested against the result. Layout drives the building half and replaces the item's
// icons with fresh ones from a cache shared between items, so it ends by marking their states
// stale. HitTest then sets mouse-over bits on those icons, FindHotIcon reads them back and
// ClearHot removes them. Rectangles may carry a negative left or top, so the hit tests convert
// them to real cell positions first.
constexpr int kItemBaseDefaultIcon = 16;
constexpr int kItemBaseColorBarHeight = 8, kItemBaseMinRowColorBar = 48;

// One row of the icon table; the slot tells which icons share a position.
struct SItemBaseIconDef {
  int id;
  int kind;
  UINT command;
  const char16_t* tip;
  bool hidden;
  BYTE opacity;
  // Entries of one slot must stand next to each other in the table: BuildIcons moves to the next
  // position as soon as the following entry's slot differs.
  int slot;
  // The id that follows in the toggle cycle, -1 for none. The flag icons run 6, 7, 8 and back to
  // 6, so a new member of a cycle has to be linked in on both sides.
  int next;
  bool last;
  bool rightSide;
};

using ItemBaseSelf = VXFileWndItemBase;
using namespace fwcmd;
// These values are copied into SStateIcon::nKind and must stay equal to its EKindValue.
constexpr int kItemBaseIconKindStatus = 0, kItemBaseIconKindCommand = 1, kItemBaseIconKindToggle = 2;

// In drawing order of a panel: the info icon follows the protection icon
// there and the blue pin in a row.
constexpr SItemBaseIconDef kItemBaseIcons[] = {
    {ItemBaseSelf::eIconReadOnly, kItemBaseIconKindToggle, ID_CMD_FILE_READONLY_TOGGLE, u"VXR_FILEWNDICONS_RO", false, 220, 1, -1, false, false},
    {ItemBaseSelf::eIconOffline, kItemBaseIconKindStatus, 0, u"VXR_FILEWNDICONS_OFFLINE", true, 220, 1, -1, false, false},
    {ItemBaseSelf::eIconPending, kItemBaseIconKindStatus, 0, u"VXR_FILEWNDICONS_REFRESH", true, 220, 1, -1, false, false},
    {ItemBaseSelf::eIconPendingSecond, kItemBaseIconKindStatus, 0, u"VXR_FILEWNDICONS_REFRESH", true, 220, 1, -1, false, false},
    {ItemBaseSelf::eIconFlagOn, kItemBaseIconKindToggle, ID_CMD_COLLECTION_FLAG_ON, nullptr, true, 220, 2, ItemBaseSelf::eIconFlagOff, false, false},
    {ItemBaseSelf::eIconFlagOff, kItemBaseIconKindToggle, ID_CMD_COLLECTION_FLAG_OFF, nullptr, true, 220, 2, ItemBaseSelf::eIconNoFlag, false, false},
    {ItemBaseSelf::eIconNoFlag, kItemBaseIconKindToggle, ID_CMD_COLLECTION_FLAG_NONE, nullptr, false, 220, 2, ItemBaseSelf::eIconFlagOn, true, false},
    {ItemBaseSelf::eIconDotRed, kItemBaseIconKindToggle, ID_CMD_COLLECTION_DOT_RED, nullptr, true, 220, 3, ItemBaseSelf::eIconDotGreen, false, false},
    {ItemBaseSelf::eIconDotGreen, kItemBaseIconKindToggle, ID_CMD_COLLECTION_DOT_GREEN, nullptr, true, 220, 3, ItemBaseSelf::eIconDotBlue, false, false},
    {ItemBaseSelf::eIconDotBlue, kItemBaseIconKindToggle, ID_CMD_COLLECTION_DOT_BLUE, nullptr, true, 220, 3, ItemBaseSelf::eIconNoDot, false, false},
    {ItemBaseSelf::eIconNoDot, kItemBaseIconKindToggle, ID_CMD_COLLECTION_DOT_NONE, nullptr, false, 220, 3, ItemBaseSelf::eIconDotRed, true, false},
    {ItemBaseSelf::eIconBookmark, kItemBaseIconKindToggle, ID_CMD_COLLECTION_BOOKMARK_TOGGLE, nullptr, false, 220, 4, -1, false, false},
    {ItemBaseSelf::eIconPendingMetadata, kItemBaseIconKindCommand, ID_CMD_FILE_METADATA, nullptr, true, 192, 5, -1, false, false},
    {ItemBaseSelf::eIconGPS, kItemBaseIconKindCommand, 0, u"VXR_FILEWNDICONS_GPS", false, 192, 6, -1, false, false},
    {ItemBaseSelf::eIconProtection, kItemBaseIconKindToggle, ID_CMD_COLLECTION_PROTECTION_TOGGLE, u"VXR_FILEWNDICONS_PROTECTION", false, 192, 7, -1, false, false},
    {ItemBaseSelf::eIconInfo, kItemBaseIconKindCommand, ID_CMD_FILE_INFO, nullptr, false, 192, 8, -1, false, false},
    {ItemBaseSelf::eIconPinRed, kItemBaseIconKindToggle, ID_CMD_COLLECTION_PIN_RED, nullptr, false, 192, 9, -1, false, false},
    {ItemBaseSelf::eIconPinGreen, kItemBaseIconKindToggle, ID_CMD_COLLECTION_PIN_GREEN, nullptr, false, 192, 10, -1, false, false},
    {ItemBaseSelf::eIconPinBlue, kItemBaseIconKindToggle, ID_CMD_COLLECTION_PIN_BLUE, nullptr, false, 192, 11, -1, false, false},
    {ItemBaseSelf::eIconMetadataError, kItemBaseIconKindStatus, 0, nullptr, false, 192, 12, -1, false, true},
    {ItemBaseSelf::eIconTransform, kItemBaseIconKindCommand, ID_CMD_FILE_TRANSFORM, u"VXR_FILEWNDICONS_TRANSFORM", false, 192, 13, -1, false, true},
    {ItemBaseSelf::eIconAnnotations, kItemBaseIconKindStatus, 0, u"VXR_FILEWNDICONS_ANNO", false, 192, 14, -1, false, true},
};

// The drawing order of a row: the info icon after the blue pin.
std::vector<const SItemBaseIconDef*> ItemBaseIconOrder(bool panel) {
  std::vector<const SItemBaseIconDef*> order;
  // Held back until the blue pin has been added, which works because the table lists the info icon
  // before that pin. Moved behind it, the icon would be missing from rows.
  const SItemBaseIconDef* info = nullptr;
  for (const SItemBaseIconDef& def : kItemBaseIcons) {
    if (def.id == ItemBaseSelf::eIconInfo && !panel) {
      info = &def;
      continue;
    }
    order.push_back(&def);
    if (def.id == ItemBaseSelf::eIconPinBlue && info) order.push_back(info);
  }
  return order;
}

// Without a resource manager the resource name itself becomes the tip; a null id gives an empty
// one.
CString ItemBaseTip(const char16_t* id) {
  if (!id) return CString();
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString(id);
}

// The first image of the strip sets the size for all icons; without a paint manager or a loaded
// image it is 16 by 16.
CSize ItemBaseIconSize(VXFileItemPaintManager* paint) {
  const VXPIP* first = paint ? &paint->GetStateIcon(0) : nullptr;
  if (!first || !first->HasImage()) return CSize(kItemBaseDefaultIcon, kItemBaseDefaultIcon);
  return CSize(first->Width(), first->Height());
}

// A rectangle of the cell: a negative left or top counts from the right or
// bottom edge; a positive one moves 1 pixel in, past the frame.
CRect ItemBaseInCell(CRect rect, const CRect& cell) {
  // Left and top are judged separately. In a cell 200 wide, a 16-pixel icon at left -20 moves by
  // 199 and covers 179 to 195, while one at left 4 moves to 5.
  rect.OffsetRect(rect.left < 0 ? cell.Width() - 1 : 1, rect.top < 0 ? cell.Height() - 1 : 1);
  return rect;
}

}  // namespace

void VXFileWndItemBase::Layout(VXFileItemPaintManager* paint, bool resetData) {
  // The painter places the badges again; until then an empty rectangle contains no point, so
  // HitTest cannot make a badge hot.
  m_rcVersionBadgeHit.SetRectEmpty();
  m_rcSecondBadge.SetRectEmpty();
  m_rcStackBadgeHit.SetRectEmpty();
  m_rcFourthBadge.SetRectEmpty();
  m_bHasMarkupCells = false;
  BuildIcons(paint);
  LayoutRating(paint);
  if (resetData) m_bDataLoaded = false;
  // Has to follow BuildIcons, which has just reset the icons to the table's flags: what was on,
  // hidden or hot before is gone until the states are read again. The call is virtual, so a
  // derived item's own invalidation runs too.
  InvalidateState();
}

// Assigns a whole new icon vector, so pointers got earlier from FindIcon or FindHotIcon must not
// be kept across a call.
void VXFileWndItemBase::BuildIcons(VXFileItemPaintManager* paint) {
  const bool panel = IsPanel();
  const CSize size = ItemBaseIconSize(paint);
  const CRect margins = paint ? (panel ? paint->m_rcPadding1 : paint->m_rcPadding2) : CRect();
  const int header = paint && panel ? paint->GetHeaderHeight() : 0;
  // Every item of one icon size, margins and header gets the same icons:
  // they are made (and their tips read from the resources) once for that
  // set, and each item laid out after takes a copy.
  struct SIconSet {
    bool built = false;
    CSize size;
    CRect margins;
    int header = 0;
    const CRKResManager* resources = nullptr;
    std::vector<SStateIcon> icons;
  };
  static SIconSet sets[2];  // rows, panels; user-interface thread only
  SIconSet& set = sets[panel ? 1 : 0];
  const CRKResManager* resources = CRKResManager::Instance();
  // The resource manager is part of the key because the tips come from it: icons first built
  // without one hold bare resource names and are built again once it exists. One set is kept per
  // mode, so items that alternate between two sizes rebuild it at each change.
  if (set.built && set.size == size && set.margins == margins && set.header == header && set.resources == resources) {
    m_stateIcons = set.icons;
    return;
  }
  set.built = true;
  set.size = size;
  set.margins = margins;
  set.header = header;
  set.resources = resources;
  std::vector<SStateIcon>& icons = set.icons;
  icons.clear();
  // Panels start below the header and grow downwards; rows start at the margins and grow to the
  // right.
  CPoint at = panel ? CPoint(margins.left, header + margins.top) : CPoint(margins.left, margins.top);
  static const std::vector<const SItemBaseIconDef*> kPanelOrder = ItemBaseIconOrder(true),
                                                     kRowOrder = ItemBaseIconOrder(false);
  const std::vector<const SItemBaseIconDef*>& order = panel ? kPanelOrder : kRowOrder;
  icons.reserve(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    const SItemBaseIconDef& def = *order[i];
    // In a panel the info icon opens a second column at the right edge. The negative x counts from
    // that edge, so the column needs no cell width here and the cached icons fit panels of
    // different widths. The pins and the icons after them continue below it.
    if (panel && def.id == eIconInfo) at = CPoint(-margins.left - size.cx, header + margins.top);
    SStateIcon icon;
    icon.nKind = def.kind;
    icon.nCommand = def.command;
    icon.x = at.x, icon.y = at.y, icon.nWidth = size.cx, icon.nHeight = size.cy;
    icon.dwFlags = def.hidden ? DWORD(SStateIcon::eHidden) : DWORD(0);
    icon.nGlyph = def.id;
    icon.nAlpha = def.opacity;
    icon.nNext = def.next;
    icon.bLast = def.last;
    icon.strTip = ItemBaseTip(def.tip);
    icon.bRightSide = def.rightSide;
    icons.push_back(icon);
    // The position advances only after the last icon of a slot, so the members of a cycle lie on
    // top of each other and the hidden flag decides which one shows. With 16-pixel icons,
    // successive slots are 18 pixels apart.
    const bool slotEnds = i + 1 == order.size() || order[i + 1]->slot != def.slot;
    if (slotEnds) at += panel ? CPoint(0, size.cy + 2) : CPoint(size.cx + 2, 0);
  }
  m_stateIcons = icons;
}

// The rating area, its star strip and box, and the colour bar (cell coordinates).
void VXFileWndItemBase::LayoutRating(VXFileItemPaintManager* paint) {
  // Emptied before the early return, so that without a paint manager no rectangle of an earlier
  // layout can still be hit.
  m_rcRatingArea.SetRectEmpty();
  m_rcRatingHit.SetRectEmpty();
  m_rcButtons.SetRectEmpty();
  m_rcColorBar.SetRectEmpty();
  if (!paint) return;
  const VXFileWndLayout& layout = paint->GetLayout();
  const int type = static_cast<int>(layout.nRatingDisplay), stars = paint->GetMaxRating();
  const VXPIP& star = paint->GetStarGlyph();
  const int starW = star.HasImage() ? star.Width() : kItemBaseDefaultIcon;
  const int starH = star.HasImage() ? star.Height() : kItemBaseDefaultIcon;
  const CSize icon = ItemBaseIconSize(paint);
  if (IsPanel()) {
    // The thumbnail box is a square of the larger image side after scaling.
    const int box = static_cast<int>(std::lround(std::max(paint->m_nImageWidth, paint->m_nImageHeight) * paint->m_dScale));
    // A cell that has no width yet takes it from the paint manager's metrics.
    const int cellWidth = m_rcCell.Width() > 0 ? m_rcCell.Width() : paint->m_nCellMetrics[0];
    // With state icons on, the box counts as at least four icons high with 2 pixels for each, 72
    // for 16-pixel icons, so a small thumbnail does not pull the rating up beside them.
    const int boxHeight = layout.bStateIcons ? std::max(box, 4 * icon.cy + 8) : box;
    const int top = boxHeight + paint->GetHeaderHeight() + paint->m_rcPadding1.top + 4;
    const int left = (cellWidth - box) / 2;
    // Without a rating the colour bar takes its place, and the area, strip and box stay empty and
    // cannot be hit.
    if (type == VXFileWndLayout::eRatingNone) {
      m_rcColorBar = CRect(left, top + 4, left + box, top + 4 + kItemBaseColorBarHeight);
      return;
    }
    m_rcRatingArea = CRect(left, top, left + box, top + starH);
    m_rcColorBar = CRect(left, m_rcRatingArea.bottom + 4, left + box, m_rcRatingArea.bottom + 4 + kItemBaseColorBarHeight);
  } else {
    const CRect& margins = paint->m_rcPadding2;
    // For five stars of 16 pixels the width is 16 * 7 + 8 = 120 plus the margins; the other
    // displays take 16 + 44 = 60 plus the margins.
    const int width = margins.left + margins.right + (type == VXFileWndLayout::eRatingStars ? starW * (stars + 2) + starW / 2
                                                                                          : starW + 44);
    m_rcRatingArea = CRect(0, 0, width, starH);
    m_rcColorBar = CRect(0, starH, std::max(width, kItemBaseMinRowColorBar), starH + kItemBaseColorBarHeight);
  }
  // The count text beside the strip is about as wide as a star.
  const int strip = type == VXFileWndLayout::eRatingStars ? starW * stars : starW + 4;
  // Kept free beside the strip for the count text and the rating box. In an area from 20 to 180
  // with five 16-pixel stars, the strip is 80 and the reserve 36, so the strip starts at 20 + (160
  // - 116) / 2 = 42 and the box lies at 160 to 176.
  const int reserve = 2 * starW + 4;
  const int stripLeft = m_rcRatingArea.left + (m_rcRatingArea.Width() - strip - reserve) / 2;
  m_rcButtons = CRect(m_rcRatingArea.right - 4 - starW, m_rcRatingArea.top, m_rcRatingArea.right - 4, m_rcRatingArea.bottom);
  m_rcRatingHit = CRect(stripLeft, m_rcRatingArea.top, stripLeft + strip, m_rcRatingArea.bottom);
  // This happens when the strip is wider than the area less 4 pixels. Centring would then start it
  // left of the area, so it is anchored 4 pixels inside the left edge instead: for an area from 60
  // to 140 the start moves from 42 to 64.
  if (m_rcRatingHit.right > m_rcButtons.left) m_rcRatingHit.OffsetRect(m_rcRatingArea.left + 4 - m_rcRatingHit.left, 0);
}

void VXFileWndItemBase::HitTest(CPoint point) {
  const CRect cell(0, 0, m_rcCell.Width(), m_rcCell.Height());
  for (SStateIcon& icon : m_stateIcons) {
    // Icons of one slot share a rectangle; skipping the hidden ones keeps the mouse-over bit on
    // the one that is drawn.
    if (icon.IsHidden()) continue;
    CRect rect = ItemBaseInCell(icon.Rect(), cell);
    if (!IsPanel()) {
      // In a row the icons move to the icon column and are centred in height whatever their own y:
      // a 16-pixel icon in a row 40 high has its top at 12.
      rect.OffsetRect(m_nIconColumnX - 4, (cell.Height() - rect.Height()) / 2 - rect.top);
    }
    if (rect.PtInRect(point))
      icon.dwFlags |= SStateIcon::eHighlighted;
    else
      icon.dwFlags &= ~SStateIcon::eHighlighted;
  }
  if (m_nRelationFlags & eRelFlagStackTop) m_bStackBadgeHot = ItemBaseInCell(m_rcStackBadgeHit, cell).PtInRect(point);
  if (m_nRelationFlags & eRelFlagMaster) m_bVersionBadgeHot = ItemBaseInCell(m_rcVersionBadgeHit, cell).PtInRect(point);
}

void VXFileWndItemBase::ClearHot() {
  for (SStateIcon& icon : m_stateIcons) icon.dwFlags &= ~SStateIcon::eHighlighted;
  m_bVersionBadgeHot = m_bStackBadgeHot = false;
}

// The pointer leads into the item's own icon vector, so changes made through it show at the next
// paint; it is valid until the next Layout.
bool VXFileWndItemBase::FindIcon(int iconId, SIcon*& icon) {
  for (SIcon& candidate : m_stateIcons)
    if (candidate.nGlyph == iconId) {
      icon = &candidate;
      return true;
    }
  icon = nullptr;
  return false;
}

bool VXFileWndItemBase::FindHotIcon(SIcon*& icon) {
  for (SIcon& candidate : m_stateIcons)
    if (candidate.dwFlags & SIcon::eHighlighted) {
      icon = &candidate;
      return true;
    }
  icon = nullptr;
  return false;
}
