// VXImageSelectorWnd (VXImageSelectorWnd.h): the items, the layout, the
// selection and the painting; the input is VXImageSelectorWndInput.cpp.
#include "src/app/panes/VXImageSelectorWnd.h"

#include <algorithm>

#include "base/VXProperty.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIOffScreenDC.h"
#include "ui/WinUser.h"
#include "ui/XTPToolTip.h"
#include "win32/Sync.h"

namespace {

// The property set's container.
constexpr int kImageSelectorContainer = 0;
// Other cells than the hot one are a little transparent, never invisible.
constexpr int kImageSelectorColdFade = 32;
// A plain cell with its flag set.
constexpr COLORREF kImageSelectorFlagFill = static_cast<COLORREF>(255);

}  // namespace

// SImage owns its picture through a unique_ptr, so the struct cannot be copied as a whole and the
// fields are taken over one by one. The copy's m_pImage stays null. A field added to SImage has to
// be added here too, or the copy carries its default value.
VXImageSelectorWnd::SImage VXImageSelectorWnd::SImage::CopyWithoutImage() const {
  SImage copy;
  copy.m_nID = m_nID;
  copy.m_bFlag = m_bFlag;
  copy.m_strName = m_strName;
  copy.m_dwFileID = m_dwFileID;
  copy.m_strText = m_strText;
  copy.m_strToolTip = m_strToolTip;
  copy.m_dwState = m_dwState;
  return copy;
}

UINT VXImageSelectorWnd::GetRegisteredMessage() {
  // Windows gives the same number for the same string throughout a session, so an owner that
  // registers the string itself gets a matching message. The static keeps it to one registration.
  static const UINT message = ::RegisterWindowMessageW(u"VXImageSelectorWndMsg");
  return message;
}

VXImageSelectorWnd::VXImageSelectorWnd(CSize szCell) : m_szCell(szCell) { RegisterProperties(); }

VXImageSelectorWnd::~VXImageSelectorWnd() {
  m_items.clear();
  m_pToolTipContext.reset();
  m_trail.clear();
  VXPClear();
}

// Each value becomes its template's default.
void VXImageSelectorWnd::RegisterProperties() {
  const COLORREF back = RGB(32, 32, 32), marked = RGB(80, 80, 80), selected = RGB(255, 192, 64);
  const COLORREF hot = CRKPaintManager::LightenColor(back, 16);
  const struct {
    int id;
    VXPropertySchema::EType type;
    // One wide field carries the colours, the switch and the integer; the type beside it decides
    // below which setter narrows it.
    __int64 value;
  } defaults[] = {
      {ePropBackground, VXPropertySchema::TypeColor, back},
      {ePropMarked, VXPropertySchema::TypeColor, marked},
      {ePropSelected, VXPropertySchema::TypeColor, selected},
      {ePropHot, VXPropertySchema::TypeColor, hot},
      {ePropFrame, VXPropertySchema::TypeColor, hot},
      {ePropFrameMarked, VXPropertySchema::TypeColor, CRKPaintManager::LightenColor(marked, 16)},
      {ePropFrameSelected, VXPropertySchema::TypeColor, CRKPaintManager::DarkenColor(selected, 32)},
      {ePropFrameHot, VXPropertySchema::TypeColor, RGB(255, 192, 64)},
      {ePropToolTipBack, VXPropertySchema::TypeColor, ::GetSysColor(COLOR_INFOBK)},
      {ePropToolTipText, VXPropertySchema::TypeColor, ::GetSysColor(COLOR_INFOTEXT)},
      {ePropHoverTrail, VXPropertySchema::TypeBool, 1},
      {ePropOpacity, VXPropertySchema::TypeInteger, 255},
  };
  for (const auto& entry : defaults) {
    // The template comes first, because the property is then looked up by the id just registered.
    AddInternalTemplate(entry.type, entry.id, kImageSelectorContainer, 0);
    VXProperty* property = VXPGetProperty(entry.id);
    if (!property) continue;
    if (entry.type == VXPropertySchema::TypeColor) property->SetColor(static_cast<DWORD>(entry.value));
    else if (entry.type == VXPropertySchema::TypeBool) property->SetBool(entry.value != 0);
    else property->SetInt(entry.value);
    // The default is read from the property's own data, so this has to follow the setter above.
    property->Template()->SetDefault(property->Data());
  }
}

// A property that is not registered reads as 0, which is black.
COLORREF VXImageSelectorWnd::Color(int nProperty) const {
  const VXProperty* property = VXPGetProperty(nProperty);
  return property ? static_cast<COLORREF>(property->GetColor()) : COLORREF{};
}

int VXImageSelectorWnd::Opacity() const {
  const VXProperty* property = VXPGetProperty(ePropOpacity);
  // The limits let DrawPicture cast the result to BYTE without wrapping: a stored 300 becomes 255
  // and -5 becomes 0. A missing property means fully opaque.
  return property ? static_cast<int>(std::clamp<__int64>(property->GetInt(), 0, 255)) : 255;
}

// ---- items

void VXImageSelectorWnd::AddImage(SImage* pItem, bool bRecalcLayout) {
  if (!pItem) return;
  // From here the grid owns the item and deletes it.
  m_items.emplace_back(pItem);
  // Without a window the layout waits for OnCreate. A caller adding many items can pass false and
  // call RecalcLayout once at the end; until then m_nRows is the old count and OnPaint draws no
  // rows beyond it.
  if (bRecalcLayout && m_hWnd) RecalcLayout(true);
}

void VXImageSelectorWnd::RemoveAllImages() {
  m_items.clear();
  // The hot and selected indexes and the keys of the trail are positions in m_items, so they have
  // to go together with the items.
  m_nHot = m_nSelected = -1;
  m_trail.clear();
  if (m_hWnd) RecalcLayout(false);
}

// The range check that other methods lean on: -1, the value for no selection and no hit, simply
// gives null.
VXImageSelectorWnd::SImage* VXImageSelectorWnd::GetItem(int nIndex) const {
  return nIndex >= 0 && nIndex < GetItemCount() ? m_items[static_cast<size_t>(nIndex)].get() : nullptr;
}

// ---- layout

int VXImageSelectorWnd::GetVisibleRows() const {
  CRect client;
  if (m_hWnd) GetClientRect(&client);
  // Whole rows count, not a row cut off at the bottom: a client area 100 high with cells 48 high
  // gives 2. The answer is at least 1, also without a window, so that a page step moves by
  // something.
  return std::max(1, client.Height() / CellHeight());
}

// The position is a row number, not pixels, and lives in the window's scroll bar alone; the grid
// keeps no copy of it.
int VXImageSelectorWnd::GetScrollPosition() const { return m_hWnd ? ::GetScrollPos(m_hWnd, SB_VERT) : 0; }

void VXImageSelectorWnd::SetScrollPosition(int nPos) {
  // Moves the bar but repaints no cell; the callers invalidate the window themselves.
  if (m_hWnd) ::SetScrollPos(m_hWnd, SB_VERT, std::max(nPos, 0), TRUE);
}

void VXImageSelectorWnd::RecalcLayout(bool bKeepScrollPos) {
  if (!m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  // At least one column, even in a window narrower than a cell, because the column count is a
  // divisor here and in GetCellRect.
  m_nColumns = std::max(1, client.Width() / CellWidth());
  const int count = GetItemCount();
  // Rounds up so that a last, partly filled row counts: 10 items in 4 columns give (10 + 3) / 4 =
  // 3 rows.
  m_nRows = (count + m_nColumns - 1) / m_nColumns;
  // SIF_DISABLENOSCROLL greys the bar instead of hiding it when all rows fit. The client width,
  // and with it the column count, therefore does not depend on the number of items.
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, 0, 0, 0, 0};
  info.nMax = std::max(m_nRows - 1, 0);
  info.nPage = static_cast<UINT>(GetVisibleRows());
  // The kept position is limited to the last row here; SetScrollInfo then lowers it further so
  // that the last page stays full. With 10 rows and a page of 4 the highest position is 6.
  info.nPos = bKeepScrollPos ? std::min(GetScrollPosition(), info.nMax) : 0;
  ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
  Invalidate(FALSE);
}

// Gives the picture's area without the cell's margins, in client coordinates, so rows scrolled off
// the top have a negative y. With 4 columns, 40 pixel pictures and position 1, index 9 is column
// 1, row 2 - 1 = 1, which starts at (52, 52).
CRect VXImageSelectorWnd::GetCellRect(int nIndex) const {
  if (nIndex < 0 || m_nColumns < 1) return CRect();
  const int column = nIndex % m_nColumns, row = nIndex / m_nColumns - GetScrollPosition();
  const CPoint at(column * CellWidth() + m_nMarginX, row * CellHeight() + m_nMarginY);
  return CRect(at, m_szCell);
}

int VXImageSelectorWnd::HitTest(int x, int y) const {
  // Negative points come in while the mouse is captured, and dividing them would round toward 0
  // and hit the first column or row. A point right of the last column would otherwise count as a
  // cell of the next row.
  if (x < 0 || y < 0 || m_nColumns < 1 || x >= m_nColumns * CellWidth()) return -1;
  // The margins belong to the cell here. With cells of 48, 4 columns and position 1, the point
  // (100, 60) gives 2 + (1 + 1) * 4 = 10.
  const int index = x / CellWidth() + (y / CellHeight() + GetScrollPosition()) * m_nColumns;
  return index < GetItemCount() ? index : -1;
}

void VXImageSelectorWnd::EnsureVisible(int nIndex) {
  if (nIndex < 0 || m_nColumns < 1) return;
  const int visible = GetVisibleRows();
  const int first = GetScrollPosition() * m_nColumns;
  const int last = GetItemCount() - 1;
  // One past the items on the full visible rows, or the last index if that is smaller. An item
  // above goes to the top row and one below to the bottom row: with 4 columns, 3 visible rows,
  // position 0 and 40 items, index 13 is past the end of 12 and leads to (13 - 8) / 4 = row 1.
  // Near the start the result can be negative, which SetScrollPosition raises to 0.
  const int end = last < first + visible * m_nColumns ? last : first + visible * m_nColumns;
  if (nIndex < first) SetScrollPosition(nIndex / m_nColumns);
  else if (nIndex >= end) SetScrollPosition((nIndex - m_nColumns * (visible - 1)) / m_nColumns);
  if (m_hWnd) Invalidate(FALSE);
}

// ---- selection

void VXImageSelectorWnd::ClearSelection() {
  // The selection is held twice, as a state bit that the painting reads and as m_nSelected, and
  // both have to change together.
  for (auto& item : m_items) item->m_dwState &= ~DWORD{SImage::eStateSelected};
  m_nSelected = -1;
}

// An index outside the items leaves nothing selected; SelectAtCursor counts on this for a click
// beside the cells.
void VXImageSelectorWnd::Select(int nIndex) {
  ClearSelection();
  if (SImage* item = GetItem(nIndex)) {
    m_nSelected = nIndex;
    item->m_dwState |= SImage::eStateSelected;
  }
  if (m_hWnd) Invalidate(FALSE);
}

void VXImageSelectorWnd::SelectById(int nID) {
  ClearSelection();
  // The first item with the id wins. If none has it, the selection stays empty.
  for (int i = 0; i < GetItemCount(); ++i)
    if (m_items[static_cast<size_t>(i)]->m_nID == nID) {
      Select(i);
      EnsureVisible(i);
      return;
    }
}

VXImageSelectorWnd::SImage* VXImageSelectorWnd::GetSelectedItem() const { return GetItem(m_nSelected); }

// ---- painting

void VXImageSelectorWnd::OnPaint() {
  // Constructed before the early return, because it is what marks the window as painted; without
  // it Windows would keep sending WM_PAINT.
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  VXGUIOffScreenDC offscreen(&dc, client);
  CDC* pDC = offscreen.DC();
  pDC->FillSolidRect(&client, Color(ePropBackground));
  // Drawing starts with the first item of the top visible row and ends at the bottom edge,
  // including a row that is cut off. Pictures are therefore loaded for cells that come into view
  // and no others.
  int index = m_nColumns * GetScrollPosition();
  for (int row = GetScrollPosition(), y = 0; row < m_nRows && index < GetItemCount() && y < client.bottom;
       ++row, y += CellHeight())
    for (int column = 0, x = 0; column < m_nColumns && index < GetItemCount(); ++column, ++index, x += CellWidth())
      DrawCell(pDC, index, CRect(x, y, x + CellWidth(), y + CellHeight()));
  offscreen.BitBlt(&dc, 0, 0, 0, 0, 0, 0);
}

// Claims the background as erased. OnPaint covers the whole client area in one copy, so erasing
// first would only flicker.
BOOL VXImageSelectorWnd::OnEraseBkgnd(CDC*) { return TRUE; }

// A cell the mouse left keeps the hot look, darkening with its age, for a
// while; the hot cell itself enters the trail as it is drawn.
VXImageSelectorWnd::SCellLook VXImageSelectorWnd::LookOf(int nIndex, bool bHot) {
  const SImage& item = *m_items[static_cast<size_t>(nIndex)];
  const VXProperty* trailProperty = VXPGetProperty(ePropHoverTrail);
  const bool trail = trailProperty && trailProperty->GetBool() && !m_bAutoScrolling;
  const ULONGLONG now = ::GetTickCount64();
  // The trail is asked before the selection, so a selected cell the mouse has just left also
  // fades.
  if (auto entry = m_trail.find(nIndex); trail && !bHot && entry != m_trail.end()) {
    // The age in milliseconds is the amount of darkening: 50 ms after its entry a cell is darkened
    // by 50. It stops at kTrailFade (128), and the cell keeps that look until AgeTrail removes the
    // entry.
    const LONG age = static_cast<LONG>(std::min(now - entry->second, kTrailFade));
    return {CRKPaintManager::DarkenColor(Color(ePropHot), age), CRKPaintManager::DarkenColor(Color(ePropFrameHot), age)};
  }
  // Selected goes before hot: a selected cell under the mouse keeps its selection colours and does
  // not enter the trail.
  if (item.m_dwState & SImage::eStateSelected) return {Color(ePropSelected), Color(ePropFrameSelected)};
  if (bHot) {
    // An existing entry keeps its time, since emplace does not overwrite. AgeTrail removes the hot
    // cell's entry so that this line can renew it.
    if (trail) m_trail.emplace(nIndex, now);
    return {Color(ePropHot), Color(ePropFrameHot)};
  }
  if (item.m_dwState & SImage::eStateMarked) return {Color(ePropMarked), Color(ePropFrame)};
  return {item.m_bFlag ? kImageSelectorFlagFill : Color(ePropBackground), Color(ePropFrame)};
}

void VXImageSelectorWnd::DrawCell(CDC* pDC, int nIndex, const CRect& rcCell) {
  SImage& item = *m_items[static_cast<size_t>(nIndex)];
  // If LoadImage leaves the picture null, the next paint of the cell asks again.
  if (!item.m_pImage) LoadImage(&item);
  // While the button is held the selection follows the mouse, so no cell is shown as hot.
  const bool hot = !m_bTracking && nIndex == m_nHot;
  const SCellLook look = LookOf(nIndex, hot);
  pDC->FillSolidRect(&rcCell, look.fill);
  CBrush frame(look.frame);
  pDC->FrameRect(&rcCell, &frame);
  if (item.m_pImage && item.m_pImage->HasImage()) DrawPicture(pDC, *item.m_pImage, rcCell, hot, look.fill);
}

// The hot picture rises a pixel and glows in its cell's lightened colour.
void VXImageSelectorWnd::DrawPicture(CDC* pDC, VXPIP& image, const CRect& rcCell, bool bHot, COLORREF clrFill) const {
  // Centred in the cell; a picture larger than the cell gets a negative offset and sticks out
  // evenly on both sides.
  int x = rcCell.left + (rcCell.Width() - image.Width()) / 2;
  int y = rcCell.top + (rcCell.Height() - image.Height()) / 2;
  if (!bHot) {
    // Full opacity of 255 gives 223 for a cold cell, and settings below 64 all end at the floor of
    // 32.
    image.AlphaBlend(pDC, x, y, static_cast<BYTE>(std::max(Opacity() - kImageSelectorColdFade, kImageSelectorColdFade)),
                     true);
    return;
  }
  --x, --y;
  // A picture 64 wide gets a radius of 16. The halo is placed that much further up and left, and
  // is drawn first so that the picture lies on top of it.
  const int radius = image.Width() / 4;
  VXPIP halo;
  if (image.CreateHalo(halo, radius, CRKPaintManager::LightenColor(clrFill, 128)))
    halo.AlphaBlend(pDC, x - radius, y - radius, 255, true);
  image.AlphaBlend(pDC, x, y, static_cast<BYTE>(Opacity()), true);
}

// ---- the window

int VXImageSelectorWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // Lays out the items added before the window existed, for which RecalcLayout did nothing.
  RecalcLayout(false);
  InitToolTips();
  ::SetTimer(m_hWnd, eTimerTrail, kTrailInterval, nullptr);
  return 0;
}

void VXImageSelectorWnd::OnDestroy() {
  for (UINT_PTR timer : {eTimerScrollUp, eTimerScrollDown, eTimerTrail}) ::KillTimer(m_hWnd, timer);
  CWnd::OnDestroy();
}

void VXImageSelectorWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // The kept position is a row number, so a new column count shows other items at the top: row 2
  // starts at item 8 with 4 columns and at item 10 with 5.
  RecalcLayout(true);
}

// Posts instead of sending, so the owner hears of it after the current input handler has finished.
// The handler can still change the selection after this call, and the owner sees the result.
void VXImageSelectorWnd::Notify(ENotify code) {
  CWnd* owner = GetOwner();
  if (!owner) owner = GetParent();
  if (owner && owner->GetSafeHwnd()) ::PostMessageW(owner->GetSafeHwnd(), GetRegisteredMessage(), code, 0);
}
