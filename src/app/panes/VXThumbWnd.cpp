// VXThumbWnd (VXThumbWnd.h): the properties, the items, the layout, the
// item pictures and state and the window's life. The painting is
// VXThumbWndPaint.cpp, the input and events VXThumbWndInput.cpp.
#include "src/app/panes/VXThumbWnd.h"

#include <algorithm>
#include <cmath>

#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "engine/caches/ThumbCache.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/metabase/VXMetabase.h"
#include "gdi/CommCtrl.h"
#include "gdi/XTPMarkup.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/Monitors.h"
#include "ui/WinUser.h"
#include "win32/Shell.h"

namespace {

constexpr int kThumbWndContainer = 0;
// GetFileURI's answer is compared with this; other values count as no location.
constexpr UINT kThumbWndEngineOk = 10001;
// The fade at each end of the strip and its softening.
constexpr int kThumbWndFadeLength = 20;
constexpr double kThumbWndFadeBlur = 5.0;
// How far across the strip its fade masks are made: the ramps are read
// along the middle, where the softening of a mask that does not change
// across it reaches from no farther than this.
constexpr int kThumbWndFadeAcross = 64;
// The shell's large icon drawn on a picture without thumbnail.
constexpr int kThumbWndIconSize = 32;
// Tested in a label definition's flags: with this bit set, RefreshItemInfo raises eFlagLabelTint.
constexpr DWORD kThumbWndLabelColoured = 0x1;

// Null when the application is of another type or has no engine, so callers test it before use.
CRKEngine5* ThumbWndEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

bool ThumbWndLargeIcons() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  // Without settings the small icons are used.
  return settings && settings->GetIconSize() > 16;
}

// The strip is borrowed from the resource manager and not deleted here. A strip without picture
// data counts as missing, so a result that is not null can be measured at once.
VXPIP* ThumbWndStrip(LONG id) {
  VXPIP* strip = nullptr;
  CRKResManager* resources = CRKResManager::Instance();
  return resources && resources->GetBitmap(id, strip) && strip && strip->HasImage() ? strip : nullptr;
}

int ThumbWndItemWidth(LONG id, const VXPIP* strip) {
  if (!strip) return 0;
  int width = 0;
  CRKResManager* resources = CRKResManager::Instance();
  // Without a usable width from the resources the icons are taken as square: a strip 16 high has
  // icons 16 wide.
  if (!resources || !resources->GetBitmapItemWidth(id, width) || width <= 0) width = strip->Height();
  return width;
}

// A mask of the strip's size, white, with a black-to-white ramp at the
// ends asked for, softened and made grey.
std::unique_ptr<VXPIP> ThumbWndFadeMask(CSize size, bool vertical, bool start, bool end) {
  auto mask = std::make_unique<VXPIP>();
  // An empty strip or a failed bitmap gives null, which MakeFadeMasks takes as no fade.
  if (size.cx <= 0 || size.cy <= 0 || !mask->Create(size.cx, size.cy, 24, RGB(255, 255, 255))) return nullptr;
  {
    // The inner block ends the drawing context after its flush, before the blur works on the same
    // pixels.
    VXPIPDC dc(mask.get());
    CRKPaintManager& paint = CRKPaintManager::Instance();
    const int n = kThumbWndFadeLength;
    if (start) {
      // The ramp is black at the strip's outer edge and reaches white 20 pixels further in; the
      // one at the other end runs the opposite way.
      CRect ramp = vertical ? CRect(0, 0, size.cx, n) : CRect(0, 0, n, size.cy);
      paint.GradientFill(&dc, &ramp, RGB(0, 0, 0), RGB(255, 255, 255), vertical ? FALSE : TRUE);
    }
    if (end) {
      CRect ramp = vertical ? CRect(0, size.cy - n, size.cx, size.cy) : CRect(size.cx - n, 0, size.cx, size.cy);
      paint.GradientFill(&dc, &ramp, RGB(255, 255, 255), RGB(0, 0, 0), vertical ? FALSE : TRUE);
    }
    dc.Flush(false);
  }
  mask->GaussianBlur(kThumbWndFadeBlur);
  mask->GrayScale();
  return mask;
}

}  // namespace

// ---- items and properties

VXThumbWnd::SItem::SItem() = default;
VXThumbWnd::SItem::~SItem() = default;

// Releases the pictures and what was made from them, but leaves the item's texts, colours and
// flags. It does not touch m_withPictures: RecalcLayout empties that list itself, and
// DropOldPictures has already taken the item off.
void VXThumbWnd::SItem::DropImages() {
  m_pImage.reset();
  m_pReflection.reset();
  m_pOverlay.reset();
  m_pDrawn.reset();
  m_pReflectionDrawn.reset();
  m_bBlank = false;
  m_rcImage.SetRectEmpty();
}

VXThumbWnd::CProperties::CProperties() {
  const struct {
    int id;
    VXPropertySchema::EType type;
  } templates[] = {
      {ePropBackground, VXPropertySchema::TypeColor},   {ePropCell, VXPropertySchema::TypeColor},
      {ePropText, VXPropertySchema::TypeColor},         {ePropFrame, VXPropertySchema::TypeColor},
      {ePropMarkedCell, VXPropertySchema::TypeColor},   {ePropMarkedText, VXPropertySchema::TypeColor},
      {ePropMarkedFrame, VXPropertySchema::TypeColor},  {ePropCurrentCell, VXPropertySchema::TypeColor},
      {ePropCurrentText, VXPropertySchema::TypeColor},  {ePropCurrentFrame, VXPropertySchema::TypeColor},
      {ePropIndicator, VXPropertySchema::TypeColor},    {ePropCaptionHeight, VXPropertySchema::TypeInteger},
      {ePropEmptyText, VXPropertySchema::TypeString},   {ePropReflection, VXPropertySchema::TypeBool},
      {ePropLiftHot, VXPropertySchema::TypeBool},       {ePropStatusRow, VXPropertySchema::TypeBool},
      {ePropCaption, VXPropertySchema::TypeBool},       {ePropCacheFlag, VXPropertySchema::TypeBool},
      {ePropSubclass1, VXPropertySchema::TypeBool},     {ePropNumberOverlay, VXPropertySchema::TypeBool},
      {ePropOverlayFileId, VXPropertySchema::TypeBool}, {ePropLabelTint, VXPropertySchema::TypeBool},
      {ePropColorBar, VXPropertySchema::TypeBool},      {ePropFirstCellFrame, VXPropertySchema::TypeBool},
      {ePropPathEllipsis, VXPropertySchema::TypeBool},  {ePropSubclass2, VXPropertySchema::TypeBool},
      {ePropMoveMarks, VXPropertySchema::TypeBool},     {ePropMultiSelect, VXPropertySchema::TypeBool},
      {ePropWrapKeys, VXPropertySchema::TypeBool},      {ePropScrollBar, VXPropertySchema::TypeBool},
      {ePropIndicatorShown, VXPropertySchema::TypeBool}, {ePropFocusFrames, VXPropertySchema::TypeBool},
      {ePropPictureClicks, VXPropertySchema::TypeBool}, {ePropDragOut, VXPropertySchema::TypeBool},
  };
  for (const auto& entry : templates) AddInternalTemplate(entry.type, entry.id, kThumbWndContainer, 0);
  // Has to follow the registration, because SetDefaultProperties looks up each id and skips those
  // it does not find.
  SetDefaultProperties();
}

void VXThumbWnd::CProperties::SetDefaultProperties() {
  // The panel colours are read from the settings at each call, which is how ResetProperties picks
  // up changed ones. The values given here serve when the settings have none.
  const COLORREF back = CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, RGB(40, 40, 40));
  const COLORREF text = CAppSettings::ColorOf(CAppSettings::ePrefPanelTextDark, RGB(220, 220, 220));
  const struct {
    int id;
    COLORREF color;
  } colors[] = {
      {ePropBackground, back},
      {ePropCell, back},
      {ePropText, text},
      {ePropFrame, text},
      {ePropMarkedCell, CRKPaintManager::LightenColor(back, 10)},
      {ePropMarkedText, RGB(200, 200, 200)},
      {ePropMarkedFrame, RGB(255, 255, 255)},
      {ePropCurrentCell, CRKPaintManager::LightenColor(back, 20)},
      {ePropCurrentText, RGB(255, 255, 255)},
      {ePropCurrentFrame, RGB(255, 255, 0)},
      {ePropIndicator, RGB(220, 0, 0)},
  };
  for (const auto& entry : colors)
    if (VXProperty* property = VXPGetProperty(entry.id)) property->SetColor(static_cast<DWORD>(entry.color));
  // One line of the normal font: a height of 15 with a leading of 1 gives 16. If the font cannot
  // be measured, 14 is used.
  const TEXTMETRICW* metrics = CRKPaintManager::Instance().GetFontMetrics(CRKPaintManager::FontNormal);
  if (VXProperty* property = VXPGetProperty(ePropCaptionHeight))
    property->SetInt(metrics ? metrics->tmHeight + metrics->tmExternalLeading : 14);
  if (VXProperty* property = VXPGetProperty(ePropEmptyText)) property->SetString(u"");
  // Each switch in the constructor's table stands in one of these two lists, so a reset leaves no
  // earlier value behind. A new switch belongs in the table and in one of the lists.
  const int on[] = {ePropStatusRow, ePropCacheFlag, ePropSubclass1, ePropMoveMarks, ePropWrapKeys, ePropScrollBar,
                    ePropIndicatorShown};
  const int off[] = {ePropReflection, ePropLiftHot,      ePropCaption,        ePropNumberOverlay, ePropOverlayFileId,
                     ePropLabelTint,  ePropColorBar,     ePropFirstCellFrame, ePropPathEllipsis,  ePropSubclass2,
                     ePropMultiSelect, ePropFocusFrames, ePropPictureClicks,  ePropDragOut};
  for (int id : on)
    if (VXProperty* property = VXPGetProperty(id)) property->SetBool(true);
  for (int id : off)
    if (VXProperty* property = VXPGetProperty(id)) property->SetBool(false);
}

COLORREF VXThumbWnd::CProperties::Color(int nId) const {
  const VXProperty* property = VXPGetProperty(nId);
  return property ? static_cast<COLORREF>(property->GetColor()) : COLORREF(0);
}

// A switch that is not registered reads as off, as the other readers give 0, black or an empty
// text.
bool VXThumbWnd::CProperties::Bool(int nId) const {
  const VXProperty* property = VXPGetProperty(nId);
  return property && property->GetBool();
}

int VXThumbWnd::CProperties::Int(int nId) const {
  const VXProperty* property = VXPGetProperty(nId);
  return property ? static_cast<int>(property->GetInt()) : 0;
}

CString VXThumbWnd::CProperties::Text(int nId) const {
  const VXProperty* property = VXPGetProperty(nId);
  return property ? property->GetString() : CString();
}

UINT VXThumbWnd::GetRegisteredMessage() {
  static const UINT message = ::RegisterWindowMessageW(u"VXThumbWndMsg");
  return message;
}

VXThumbWnd::VXThumbWnd() : m_pMarkupContext(XTPMarkupCreateContext(nullptr)), m_dropTarget(this) {}

VXThumbWnd::~VXThumbWnd() {
  // An exception leaving a destructor would end the program, so it goes to the log instead, if
  // there is one.
  try {
    ClearItems();
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(450, u"VXThumbWnd");
  }
  // Pairs with the creation in the constructor, and comes after the items are gone.
  XTPMarkupReleaseContext(m_pMarkupContext);
}

// SetItems makes its items through this method and then adds number and flags, so the key is the
// one thing that has to be set here.
std::unique_ptr<VXThumbWnd::SItem> VXThumbWnd::CreateItem(UINT key) {
  auto item = std::make_unique<SItem>();
  item->m_dwFileID = key;
  return item;
}

void VXThumbWnd::SetItems(const std::vector<UINT>& ids, bool bKeepSelection) {
  m_ids = ids;
  m_prefetched.Reset();
  m_bForward = true;
  std::vector<UINT> marked, owned;
  // The current key, the marks and the owner flags are stored in the items themselves, so they are
  // gathered before ClearItems destroys them. Key 0 stands for no current item.
  const UINT current = bKeepSelection ? GetCurrentKey() : 0;
  if (bKeepSelection) GetMarkedIds(marked);
  // The owner flags are carried over even when the selection is not kept.
  for (const auto& item : m_items)
    if (item->m_dwFlags & eFlagOwner) owned.push_back(item->m_dwFileID);
  ClearItems();
  const auto has = [](const std::vector<UINT>& list, UINT id) { return std::find(list.begin(), list.end(), id) != list.end(); };
  int number = 1;
  bool foundCurrent = false;
  for (UINT id : ids) {
    std::unique_ptr<SItem> item = CreateItem(id);
    item->m_nNumber = number++;
    // Marks the item's information as still to be read; RefreshItemInfo takes the flag away.
    item->m_dwFlags = eFlagReread;
    if (bKeepSelection && has(marked, id)) item->m_dwFlags |= eFlagMarked;
    // A file may be listed twice, but one item at most can be current: for 7, 9, 7 with 7 current
    // it is the first. The marks have no such limit, and both would be marked.
    if (bKeepSelection && current && id == current && !foundCurrent) {
      item->m_dwFlags |= eFlagCurrent;
      foundCurrent = true;
    }
    // NoteSelected gets the item before it moves into m_items. That move passes on the ownership,
    // and the item keeps its address.
    if (item->m_dwFlags & (eFlagCurrent | eFlagMarked)) NoteSelected(*item);
    if (has(owned, id)) item->m_dwFlags |= eFlagOwner;
    m_items.push_back(std::move(item));
  }
  m_bItemIndexValid = false;
  // Gives the new items their positions, which EnsureVisible below needs.
  RecalcLayout(false);
  if (foundCurrent) EnsureVisible(GetCurrentIndex(), true);
  if (m_items.size() >= kPrefetchMinItems) ArmPrefetch();
}

// m_withPictures holds plain pointers into m_items, so it is emptied before the items are
// destroyed. The hot index and the key map would point at wrong items afterwards and are reset as
// well.
void VXThumbWnd::ClearItems() {
  m_drawnCells.valid = false;
  m_withPictures.clear();
  m_selected.clear();
  m_items.clear();
  m_bItemIndexValid = false;
  m_nHot = -1;
}

// The oldest pictures of items out of view go; the cache still holds the
// thumbnails, so coming back to them is quick.
void VXThumbWnd::DropOldPictures() {
  // Starts one cell before the view, so that an item partly scrolled off still counts as visible.
  // With cells of 100, a strip of 300 and a scroll position of 500, items at 400 to 800 keep their
  // pictures.
  const int start = m_nScrollPos - m_nCell, end = m_nScrollPos + StripLength();
  // The counter ends the loop when visible items alone exceed the limit; they go round to the back
  // of the list and its size would not shrink.
  for (size_t checked = 0; m_withPictures.size() > kKeptPictures && checked < m_withPictures.size(); ++checked) {
    SItem* item = m_withPictures.front();
    m_withPictures.pop_front();
    if (item->m_nPosition >= start && item->m_nPosition <= end)
      m_withPictures.push_back(item);
    else
      item->DropImages();
  }
}

void VXThumbWnd::Refresh() {
  const UINT current = GetCurrentKey();
  RecalcLayout(true);
  // A copy, because SetItems writes m_ids while it reads its argument.
  const std::vector<UINT> ids = m_ids;
  SetItems(ids, true);
  if (m_hWnd) Invalidate(FALSE);
  if (current) SelectKey(current, true, false);
}

VXThumbWnd::SItem* VXThumbWnd::GetItem(int nIndex) const {
  return nIndex >= 0 && nIndex < static_cast<int>(m_items.size()) ? m_items[static_cast<size_t>(nIndex)].get() : nullptr;
}

int VXThumbWnd::FindItem(UINT key) const {
  // The map is built at the first search after a change, so anything that alters m_items has to
  // clear m_bItemIndexValid. With a key listed twice, emplace keeps the first index: 7, 9, 7
  // answers 0 for 7.
  if (!m_bItemIndexValid) {
    m_itemIndex.clear();
    m_itemIndex.reserve(m_items.size());
    for (size_t i = 0; i < m_items.size(); ++i) m_itemIndex.emplace(m_items[i]->m_dwFileID, static_cast<int>(i));
    m_bItemIndexValid = true;
  }
  const auto found = m_itemIndex.find(key);
  return found != m_itemIndex.end() ? found->second : -1;
}

void VXThumbWnd::ResetProperties() {
  m_properties.SetDefaultProperties();
  // The icon strips may be new ones: they are made ready again.
  m_drawnStrips.clear();
  m_drawnCells.valid = false;
  if (m_hWnd) Invalidate(FALSE);
}

// ---- layout

int VXThumbWnd::StatusIconHeight() const {
  // Without a strip the layout reckons with icons of 16 pixels.
  const VXPIP* strip = StatusIcons();
  return strip ? strip->Height() : 16;
}

int VXThumbWnd::StatusIconWidth() const {
  const VXPIP* strip = StatusIcons();
  // The width is asked for the same id that StatusIcons chose, so both follow ThumbWndLargeIcons.
  return strip ? ThumbWndItemWidth(ThumbWndLargeIcons() ? kStatusIcons : kStatusIcons16, strip) : 16;
}

int VXThumbWnd::RatingIconWidth() const {
  const VXPIP* strip = RatingIcons();
  return strip ? ThumbWndItemWidth(ThumbWndLargeIcons() ? kRatingIcons : kRatingIcons16, strip) : 16;
}

VXPIP* VXThumbWnd::StatusIcons() const { return ThumbWndStrip(ThumbWndLargeIcons() ? kStatusIcons : kStatusIcons16); }
VXPIP* VXThumbWnd::RatingIcons() const { return ThumbWndStrip(ThumbWndLargeIcons() ? kRatingIcons : kRatingIcons16); }

// The rows add up: status icons 16 high take 24, the colour bar 12 and a caption of 14 takes 22,
// together 58. A reflection shares that room and just asks for a quarter of the cell, so with a
// cell of 200 (50) nothing is added. It reads m_nCell, which RecalcLayout therefore sets first.
int VXThumbWnd::SpaceBelowPicture() const {
  int space = 0;
  if (m_properties.Bool(ePropStatusRow)) space += StatusIconHeight() + 8;
  if (m_properties.Bool(ePropColorBar)) space += 12;
  if (m_properties.Bool(ePropCaption)) space += m_properties.Int(ePropCaptionHeight) + 8;
  if (m_properties.Bool(ePropReflection)) space = std::max(space, m_nCell / 4);
  return space;
}

void VXThumbWnd::RecalcLayout(bool bKeep) {
  // Changing the scroll bar can send WM_SIZE, and OnSize calls this method again. The flag turns
  // that inner call away, and the second pass below takes in the new size.
  if (!m_hWnd || m_bInLayout) return;
  m_bInLayout = true;
  m_drawnCells.valid = false;
  // Saved before the first pass changes it, so the second pass also starts from the position the
  // user had.
  const int oldPosition = m_nScrollPos;
  // Showing or hiding the scroll bar changes the client area once.
  for (int pass = 0; pass < 2; ++pass) {
    CRect client;
    GetClientRect(&client);
    // A square window counts as vertical.
    m_bVertical = client.Height() >= client.Width();
    m_rcStrip = client;
    m_rcStrip.DeflateRect(kMargin, kMargin);
    const int side = std::max(0, static_cast<int>(std::min(m_rcStrip.Width(), m_rcStrip.Height()) * m_dScale));
    m_nCell = side;
    // A cell of 200 with 58 below leaves 200 - 58 - 8 = 134. A cell too small for its rows gives
    // 0, and LoadItemImage then makes no picture.
    m_nPicture = std::max(0, std::min(m_nCell, m_nCell - SpaceBelowPicture()) - 8);
    MakeFadeMasks();
    // All items drop their pictures in the loop below, since the picture size may have changed, so
    // none belongs in this list any more.
    m_withPictures.clear();
    for (size_t i = 0; i < m_items.size(); ++i) {
      SItem& item = *m_items[i];
      // Positions are pixels along the whole row of items, independent of scrolling; GetCellRect
      // takes off the scroll position.
      item.m_nPosition = static_cast<int>(i) * (m_nCell + kMargin);
      item.m_dwFlags |= eFlagReread;
      item.DropImages();
    }
    const int total = (m_nCell + kMargin) * static_cast<int>(m_items.size());
    const int last = std::max(total - 1, 0);
    m_nScrollPos = bKeep ? std::min(last, oldPosition) : 0;
    m_nScrollPage = StripLength();
    m_nScrollMin = 0;
    // The last position at which the strip is still filled: 10 items at a pitch of 104 end at
    // 1039, and a strip of 400 gives 639. If everything fits it is 0.
    m_nScrollMax = std::max(0, last - StripLength());
    m_nScrollPos = std::clamp(m_nScrollPos, 0, m_nScrollMax);
    UpdateScrollBar();
    CRect now;
    GetClientRect(&now);
    // An unchanged client area means that the figures above hold. Otherwise a second pass works
    // with the new area, and there is no third.
    if (now == client) break;
  }
  m_bInLayout = false;
  if (bKeep && GetCurrentIndex() >= 0) EnsureVisible(GetCurrentIndex(), true);
  Invalidate(FALSE);
}

void VXThumbWnd::UpdateScrollBar() {
  const int along = m_bVertical ? SB_VERT : SB_HORZ, across = m_bVertical ? SB_HORZ : SB_VERT;
  ::ShowScrollBar(m_hWnd, across, FALSE);
  if (!m_properties.Bool(ePropScrollBar)) {
    ::ShowScrollBar(m_hWnd, along, FALSE);
    return;
  }
  const int total = (m_nCell + kMargin) * static_cast<int>(m_items.size());
  // The bar works in pixels, not items. SIF_DISABLENOSCROLL leaves it in place, greyed, when all
  // items fit, so the client area does not change with their number.
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, 0, 0, 0, 0};
  info.nMax = std::max(total - 1, 0);
  info.nPage = static_cast<UINT>(std::max(m_nScrollPage, 0));
  info.nPos = m_nScrollPos;
  ::SetScrollInfo(m_hWnd, along, &info, TRUE);
}

// The ramps depend on the strip's length and direction only: a layout that
// keeps both (a new set of files, the strip made taller) keeps them, and
// each softening of a mask over the whole strip cost a frame.
void VXThumbWnd::MakeFadeMasks() {
  const int along = m_bVertical ? m_rcStrip.Height() : m_rcStrip.Width();
  const int across = std::min(m_bVertical ? m_rcStrip.Width() : m_rcStrip.Height(), kThumbWndFadeAcross);
  const CSize size = m_bVertical ? CSize(across, along) : CSize(along, across);
  // Compared before anything is made; size and direction are all the three masks depend on.
  if (size == m_fadeSize && m_bVertical == m_bFadeVertical) return;
  m_fadeSize = size;
  m_bFadeVertical = m_bVertical;
  m_pFadeBoth = ThumbWndFadeMask(size, m_bVertical, true, true);
  m_pFadeStart = ThumbWndFadeMask(size, m_bVertical, true, false);
  m_pFadeEnd = ThumbWndFadeMask(size, m_bVertical, false, true);
  const std::pair<const VXPIP*, std::vector<BYTE>*> masks[] = {
      {m_pFadeBoth.get(), &m_fadeBoth}, {m_pFadeStart.get(), &m_fadeStart}, {m_pFadeEnd.get(), &m_fadeEnd}};
  const int length = m_bVertical ? size.cy : size.cx;
  for (const auto& [mask, ramp] : masks) {
    // White all along to begin with, so a mask that could not be made means no fade instead of
    // stale values.
    ramp->assign(static_cast<size_t>(std::max(length, 0)), 255);
    if (!mask || !mask->HasImage()) continue;
    for (int i = 0; i < length; ++i) {
      COLORREF value{};
      const CPoint at = m_bVertical ? CPoint(size.cx / 2, i) : CPoint(i, size.cy / 2);
      // The mask is grey, so its red part alone is the full value. The point lies on the middle
      // line, away from the blurred sides.
      if (mask->GetPixelColor(at, value)) (*ramp)[static_cast<size_t>(i)] = GetRValue(value);
    }
  }
}

CSize VXThumbWnd::CalcMinSize() const {
  int width = 0, height = 40;
  const bool status = m_properties.Bool(ePropStatusRow);
  if (m_properties.Bool(ePropCaption)) {
    height += m_properties.Int(ePropCaptionHeight) + 8;
    if (!status) width = std::max(width, 40);
  }
  if (status) {
    height += StatusIconHeight() + 4;
    // With the status row alone and icons of 16, the width is 8 * 16 + 32 = 160 and the height 40
    // + 20 = 60. The closing border makes that 168 by 68, before the scroll bar is added to one of
    // them.
    width += 8 * StatusIconWidth() + 32;
  }
  if (m_properties.Bool(ePropColorBar)) {
    height += 12;
    width = std::max(width, 80);
  }
  height += 8;
  // With no row asking for width the result is 48, equal to the height of 40 + 8.
  width = width < 40 ? 48 : width + 8;
  if (m_bVertical)
    width += ::GetSystemMetrics(SM_CXVSCROLL) + 4;
  else
    height += ::GetSystemMetrics(SM_CYHSCROLL) + 4;
  // A square of the longer side, which holds the contents whichever way the strip runs.
  const int side = std::max(width, height);
  return CSize(side, side);
}

CRect VXThumbWnd::GetCellRect(const SItem& item) const {
  // The distance from the strip's start, negative once the item is scrolled past it: position 208
  // at scroll position 100 lies 108 in.
  const int at = item.m_nPosition - m_nScrollPos;
  if (m_bVertical) return CRect(m_rcStrip.left, m_rcStrip.top + at, m_rcStrip.left + m_nCell, m_rcStrip.top + at + m_nCell);
  return CRect(m_rcStrip.left + at, m_rcStrip.top, m_rcStrip.left + at + m_nCell, m_rcStrip.top + m_nCell);
}

void VXThumbWnd::GetImageRect(const SItem& item, CRect& rect, bool bAtStart) const {
  CRect cell = GetCellRect(item);
  // Puts the cell at the strip's start, so the result does not depend on scrolling.
  // CreateNumberOverlay needs this because its picture moves with the cell.
  if (bAtStart) cell.MoveToXY(m_rcStrip.left, m_rcStrip.top);
  // Until the picture is loaded, a square of the full picture size stands in for it.
  const int w = item.m_pImage && item.m_pImage->HasImage() ? item.m_pImage->Width() : m_nPicture;
  const int h = item.m_pImage && item.m_pImage->HasImage() ? item.m_pImage->Height() : m_nPicture;
  const bool below = m_properties.Bool(ePropCaption) || m_properties.Bool(ePropStatusRow) ||
                     m_properties.Bool(ePropReflection) || m_properties.Bool(ePropColorBar);
  const int left = cell.left + (cell.Width() - w) / 2;
  // With rows below, pictures of different heights share a bottom line: one of 120 by 80 starts
  // 120 - 80 = 40 below the margin. Without them it is centred and starts 20 below.
  const int top = cell.top + kMargin + (below ? std::max(w, h) - h : (std::max(w, h) - h) / 2);
  rect.SetRect(left, top, left + w, top + h);
}

// ---- item pictures and state

void VXThumbWnd::LoadItemImage(SItem& item) {
  auto image = std::make_unique<VXPIP>();
  CRKEngine5* engine = ThumbWndEngine();
  CThumbCache* cache = engine ? engine->ThumbCache() : nullptr;
  const CSize size(m_nPicture, m_nPicture);
  const DWORD flags = m_properties.Bool(ePropCacheFlag) ? 1 : 0;
  // Leaves the item as it is when the cell has no room for a picture.
  if (m_nPicture <= 0) return;
  // The cache's entry gives its opaque mark with the copy: a paint then
  // copies the picture's rows without reading its mask again.
  bool opaque = false;
  const auto take = [&](const VXPIP& entry, bool cachedOpaque) {
    *image = entry;
    opaque = cachedOpaque;
  };
  // First the entry the cache already holds, copied by take inside the call; Get is asked just
  // when there is none.
  bool cached = cache && cache->UseCached(item.m_dwFileID, size, flags, take);
  if (cache && !cached && cache->Get(item.m_dwFileID, size, *image, flags, nullptr)) {
    cached = true;
    // Only the mark: the entry Get just made may be gone already.
    cache->UseCached(item.m_dwFileID, size, flags, [&](const VXPIP&, bool cachedOpaque) { opaque = cachedOpaque; });
  }
  bool blank = false;
  // A cached entry without picture data is treated like a missing one and replaced by a black
  // square, with the shell's icon if one can be had.
  if (!cached || !image->HasImage()) {
    opaque = false;
    if (!image->Create(m_nPicture, m_nPicture, 24, RGB(0, 0, 0))) return;
    blank = true;
    CRKURI location;
    if (engine && engine->GetFileURI(item.m_dwFileID, location) == kThumbWndEngineOk) {
      SHFILEINFOW info{};
      const CString path(location.WindowsPath().c_str());
      // The icon handed out here belongs to the caller, hence the DestroyIcon after drawing.
      if (::SHGetFileInfoW(path, 0, &info, sizeof info, SHGFI_ICON | SHGFI_LARGEICON) && info.hIcon) {
        VXPIPDC dc(image.get());
        // Centred: a picture of 134 puts the 32 pixel icon at 51.
        const int at = (m_nPicture - kThumbWndIconSize) / 2;
        ::DrawIconEx(dc.m_hDC, at, at, info.hIcon, kThumbWndIconSize, kThumbWndIconSize, 0, nullptr, DI_NORMAL);
        dc.Flush(false);
        ::DestroyIcon(info.hIcon);
        blank = false;
      }
    }
    // Black squares of one size are all alike, so the first is kept with its mask and copied for
    // later items. One with an icon is different for each file and is not kept.
    if (blank && m_blank.image && m_blank.size == m_nPicture) {
      *image = *m_blank.image;
    } else {
      VXPIP mask;
      if (image->MakeAlphaMask(mask)) image->SetAlphaMask(mask);
      image->SetPreMultiplyAlpha(true);
      // Replacing the whole record also drops the kept reflection, so that one can never be of
      // another size than the picture beside it.
      if (blank) m_blank = {m_nPicture, std::make_unique<VXPIP>(*image), nullptr, nullptr, nullptr};
    }
  }
  item.m_pImage = std::move(image);
  item.m_bOpaque = opaque;
  // These were made from the picture just replaced.
  item.m_pDrawn.reset();
  item.m_pReflectionDrawn.reset();
  item.m_bBlank = blank;
  // The reflection and the overlay come after m_pImage is set: one is made from that picture, the
  // other placed by its size.
  if (m_properties.Bool(ePropReflection)) {
    if (blank && m_blank.reflection) {
      item.m_pReflection = std::make_unique<VXPIP>(*m_blank.reflection);
    } else {
      CreateReflection(item);
      if (blank && item.m_pReflection) m_blank.reflection = std::make_unique<VXPIP>(*item.m_pReflection);
    }
  }
  if (m_properties.Bool(ePropNumberOverlay)) CreateNumberOverlay(item);
}

void VXThumbWnd::CreateReflection(SItem& item) {
  if (!item.m_pImage || !item.m_pImage->HasImage()) return;
  auto reflection = std::make_unique<VXPIP>(*item.m_pImage);
  reflection->Mirror();
  reflection->Flip();
  // Lowers saturation and brightness, so the reflection stands back behind the picture.
  reflection->AdjustHSV(0, -30, -50);
  reflection->GaussianBlur(2);
  const int w = reflection->Width(), h = reflection->Height();
  // Without a mask the reflection is still made, just without its fade.
  if (VXPIP* mask = ReflectionMask(w, h)) reflection->SetAlphaMask(*mask);
  reflection->SetPreMultiplyAlpha(true);
  // Enlarged after the mask is set, because the mask has the size w by h. A reflection of 120 by
  // 80 becomes 122 by 82, with one black pixel all round.
  reflection->CanvasSize(w + 2, h + 2, VXPIP::eCanvasCenter, RGB(0, 0, 0));
  item.m_pReflection = std::move(reflection);
}

// The map keeps the mask, and a later call may empty the map, so the pointer is for use at once,
// as CreateReflection does. Null means the bitmap could not be made.
VXPIP* VXThumbWnd::ReflectionMask(int cx, int cy) {
  const std::pair<int, int> size(cx, cy);
  if (const auto kept = m_reflectionMasks.find(size); kept != m_reflectionMasks.end()) return kept->second.get();
  auto mask = std::make_unique<VXPIP>();
  if (!mask->Create(cx, cy, 24, RGB(0, 0, 0))) return nullptr;
  {
    VXPIPDC dc(mask.get());
    // The white at the top runs to black within a third of the height, at 90 pixels within 30, and
    // the rest stays black. A very low picture still gets one row.
    CRect top(0, 0, cx, std::max(1, cy / 3));
    CRKPaintManager::Instance().GradientFill(&dc, &top, RGB(255, 255, 255), RGB(0, 0, 0), FALSE);
    dc.Flush(false);
  }
  mask->GaussianBlur(10);
  mask->GrayScale();
  // Pictures of a few shapes come through a strip; a bound keeps odd sizes from piling up.
  if (m_reflectionMasks.size() >= kKeptReflectionMasks) m_reflectionMasks.clear();
  // The new mask goes in after any emptying of the map, so the pointer returned is good.
  return m_reflectionMasks.emplace(size, std::move(mask)).first->second.get();
}

// The overlay is as large as the cell, not the picture, because the text goes into the free space
// beside or above the picture.
void VXThumbWnd::CreateNumberOverlay(SItem& item) {
  auto overlay = std::make_unique<VXPIP>();
  if (m_nCell <= 0 || !overlay->Create(m_nCell, m_nCell, 24, RGB(0, 0, 0))) return;
  CString text;
  text.Format(u"%lu", m_properties.Bool(ePropOverlayFileId) ? static_cast<ULONG>(item.m_dwFileID)
                                                             : static_cast<ULONG>(item.m_nNumber));
  CRKPaintManager& paint = CRKPaintManager::Instance();
  const TEXTMETRICW* metrics = paint.GetFontMetrics(CRKPaintManager::Font12);
  const int textHeight = metrics ? metrics->tmHeight : 12;
  CRect picture;
  GetImageRect(item, picture, true);
  // The text goes across the top if the space above the picture holds it, with 4 pixels to spare;
  // a font 15 high needs 19. Otherwise it runs up the left side.
  const bool across = picture.top - m_rcStrip.top >= textHeight + 4;
  {
    VXPIPDC dc(overlay.get());
    const UINT format = DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX;
    if (across) {
      CRect band(4, 0, m_nCell - 4, textHeight + 4);
      // A dark copy one pixel down and right comes first, then the light text over it, so the
      // number reads on light and dark ground. The dark copy is 4, 4, 4 and so still differs from
      // the black of the empty overlay.
      paint.DrawTextW(&dc, CRKPaintManager::Font12, band + CPoint(1, 1), text, RGB(4, 4, 4), format);
      paint.DrawTextW(&dc, CRKPaintManager::Font12, band, text, RGB(240, 240, 240), format);
    } else {
      // Made at the first sideways number and then shared by the items.
      if (!m_pRotatedFont) {
        LOGFONTW font{};
        if (CFont* base = paint.GetFont(CRKPaintManager::Font12)) base->GetLogFont(&font);
        // Tenths of a degree: 900 turns the text a quarter counter-clockwise, so it reads from
        // bottom to top.
        font.lfEscapement = font.lfOrientation = 900;
        m_pRotatedFont = std::make_unique<CFont>();
        m_pRotatedFont->CreateFontIndirect(&font);
      }
      CFont* old = dc.SelectObject(m_pRotatedFont.get());
      ::SetBkMode(dc.m_hDC, TRANSPARENT);
      CRect band(0, 4, textHeight + 4, m_nCell - 4);
      for (int pass = 0; pass < 2; ++pass) {
        dc.SetTextColor(pass == 0 ? RGB(4, 4, 4) : RGB(240, 240, 240));
        CRect at = pass == 0 ? band + CPoint(1, 1) : band;
        ::DrawTextW(dc.m_hDC, text, text.GetLength(), &at, format | DT_RIGHT);
      }
      // The context has to let go of the font, which outlives it in m_pRotatedFont.
      dc.SelectObject(old);
    }
    dc.Flush(false);
  }
  VXPIP mask;
  if (overlay->MakeAlphaMask(mask)) overlay->SetAlphaMask(mask);
  item.m_pOverlay = std::move(overlay);
}

void VXThumbWnd::RefreshItemInfo(SItem& item) {
  // Lowered before the engine is asked. If the engine is closed, the item keeps its old values
  // until a layout or a new list raises the flag again.
  item.m_dwFlags &= ~DWORD{eFlagReread};
  CRKEngine5* engine = ThumbWndEngine();
  if (!engine || !engine->IsOpen()) return;
  const UINT id = item.m_dwFileID;
  CRKURI location;
  if (engine->GetFileURI(id, location) == kThumbWndEngineOk) item.m_strText = location.WindowsPath().c_str();
  item.m_colors.clear();
  // The group colours are fetched just when the bar that shows them is on; otherwise the list
  // stays empty.
  if (m_properties.Bool(ePropColorBar)) engine->GetGroupColors(id, item.m_colors, true, false);
  CRKRelationManager& relations = engine->RelationManager();
  UINT status = 0;
  relations.GetFileStatus(id, status);
  // Keeps the master and version bits and drops the rest, so a value other than 0 means that the
  // file has a relation to show.
  item.m_dwRelationStatus = status & (CRKRelationManager::eStatusMaster | CRKRelationManager::eStatusVersion);
  UINT relationColor = 0;
  // Taken away first and raised again when a colour is found, so m_clrRelation counts only while
  // the flag is set.
  item.m_dwFlags &= ~DWORD{eFlagRelationColor};
  if (item.m_dwRelationStatus && relations.GetDominantColor(id, relationColor)) {
    item.m_dwFlags |= eFlagRelationColor;
    item.m_clrRelation = static_cast<COLORREF>(relationColor);
  }
  item.m_nNotChangeable = engine->IsFileMutable(id) ? 0 : 1;
  ULONG stackFlags = 0, stackColor = 0;
  UINT stack = 0;
  relations.StackGetFileStatus(id, stackFlags, stack, stackColor);
  item.m_dwStackStatus = stackFlags;
  item.m_clrStack = static_cast<COLORREF>(stackColor);
  CRKCollectionManager::SFileData data;
  // If the collection manager has no data, flag, dot, bookmark, pins and protection keep their
  // earlier values.
  if (engine->CollectionManager().GetFileData(id, data, true)) {
    item.m_nFlag = static_cast<int>(data.Flag);
    item.m_nDot = static_cast<int>(data.Dot);
    item.m_nBookmark = data.Bookmark ? 1 : 0;
    // One bit for each pin: red and blue together give 0x5.
    item.m_dwPins = (data.RedPin ? 0x1 : 0) | (data.GreenPin ? 0x2 : 0) | (data.BluePin ? 0x4 : 0);
    item.m_bProtected = data.Protected;
  }
  VXMetabase& metabase = engine->Metabase();
  double rating = 0;
  // A file without a rating counts as 0, so the previous value does not linger.
  item.m_dRating = metabase.GetRating(id, rating) ? rating : 0;
  CString label;
  item.m_strLabel = metabase.GetLabel(id, label) ? label : CString();
  item.m_dwFlags &= ~DWORD{eFlagLabelTint};
  // The label's name is compared without regard to case, and the first definition that matches
  // decides. Without a match the tint flag stays off and the old m_clrLabel is left unused by it.
  for (const CRKEngine5::SLabelDef& def : engine->XMPGetLabelDefs())
    if (!item.m_strLabel.IsEmpty() && def.Name.CompareNoCase(item.m_strLabel) == 0) {
      item.m_clrLabel = def.Color;
      if (def.Flags & kThumbWndLabelColoured) item.m_dwFlags |= eFlagLabelTint;
      break;
    }
}

// ---- the window

int VXThumbWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // Needs the window's handle, so it happens here; OnDestroy revokes it while the handle is still
  // valid.
  m_dropTarget.Register(this);
  RecalcLayout(false);
  // Remembers the starting monitor, so OnMove tells the cache of a change and not of the first
  // move.
  m_hMonitor = ::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST);
  return 0;
}

void VXThumbWnd::OnDestroy() {
  m_dropTarget.Revoke();
  for (UINT_PTR timer : {eTimerPrefetch, eTimerDrag, eTimerAnimate}) ::KillTimer(m_hWnd, timer);
  // The flags say that a timer is running, so they are lowered together with the timers.
  m_bPrefetchArmed = m_bAnimating = false;
  CWnd::OnDestroy();
}

void VXThumbWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // A new size puts the strip back to its start. A call that comes from RecalcLayout's own change
  // to the scroll bar ends at once.
  RecalcLayout(false);
}

// The cache prepares its thumbnails for the monitor the strip shows on.
void VXThumbWnd::OnMove(int x, int y) {
  CWnd::OnMove(x, y);
  const HMONITOR monitor = ::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST);
  // Moves come in quick succession; the cache is told just when another monitor is nearest.
  if (monitor == m_hMonitor) return;
  m_hMonitor = monitor;
  CRKEngine5* engine = ThumbWndEngine();
  if (CThumbCache* cache = engine ? engine->ThumbCache() : nullptr) cache->SetMonitor(monitor);
}

// The message is posted and read after the caller has returned, so lParam must not point to
// anything that could be gone by then. With no owner or parent window nothing is posted.
void VXThumbWnd::Notify(ENotify code, LPARAM lParam) {
  CWnd* owner = GetOwner();
  if (!owner) owner = GetParent();
  if (owner && owner->GetSafeHwnd()) ::PostMessageW(owner->GetSafeHwnd(), GetRegisteredMessage(), code, lParam);
}
