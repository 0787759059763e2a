// VXFileWnd: the rows laid out over the client area, scrolled by whole
// rows and painted off-screen with their thumbnails (see VXFileWnd.h).
//
// Coordinates: a row's y (and its items' cell rectangles) count in the
// laid-out area, which starts at the content top; on the window a row lies
// at its y minus the top row's y plus the content top.
//
// Rows keep their group and the index of their first item inside it until
// the next layout. A removal that defers the layout (a file-operation
// batch) leaves them past the group's shortened item list, so every read of
// a row's items goes through RowItemRange, which cuts at the group's end.
#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "base/ShownNames.h"
#include "base/BitVector.h"
#include "base/VXNLSLocale.h"
#include "base/RKException.h"
#include "engine/caches/ThumbCache.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKRelationManager.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "gdi/AfxGdi.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIOffScreenDC.h"
#include "gui/VXGUIScrollTip.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/filewnd/VXFileGroupPaintManager.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndCaption.h"
#include "ui/XTPToolBar.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/filewnd/VXFileWndPreloader.h"
#include "src/app/markup/MarkupHelper.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/WindowPartsTesting.h"
#include "win32/Sync.h"

namespace {

constexpr const char16_t* kRowsSource = u"VXFileWnd";
constexpr int kRowsWheelStep = 120;
constexpr int kRowsFadeSteps = 7, kRowsFadeAlphaStep = 32;
constexpr DWORD kRowsFadePauseMs = 10;
constexpr LONG kRowsPausedLighten = 32, kRowsPausedDarken = 16;
constexpr int kRowsRatingColumnMin = 60, kRowsIconColumnPad = 8;
constexpr DWORD kRowsFileFound = 10001;
constexpr int kRowsFileWindowContext = 0xF200100;

CRKEngine5* RowsEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

void RowsLog(const CString& text, int line) { COrvidaApp::LogToProgram(true, text, line, kRowsSource); }

template <typename Step>
void RowsGuarded(int line, Step&& step) {
  try {
    step();
  } catch (const CRKException& e) {
    RowsLog(CString(e.GetErrorMessage().c_str()), line);
  } catch (const std::exception& e) {
    RowsLog(CString(e.what()), line);
  } catch (...) {
    RowsLog(u"...", line);
  }
}

CString RowsHtmlColor(COLORREF color) {
  const DWORD value = static_cast<DWORD>(color);
  CString text;
  text.Format(u"#%02X%02X%02X", static_cast<unsigned>(value & 0xFF), static_cast<unsigned>((value >> 8) & 0xFF),
              static_cast<unsigned>((value >> 16) & 0xFF));
  return text;
}

}  // namespace

// ---- visibility

bool VXFileWnd::IsGroupVisible(const VXFileWndGroup* group) const {
  if (!group || group->m_nShow == VXFileWndGroup::eHidden) return false;
  for (const VXGroupBase* up = group->Parent(); up; up = up->Parent()) {
    const auto* parent = static_cast<const VXFileWndGroup*>(up);
    if (parent->m_nShow != VXFileWndGroup::eExpanded) return false;
  }
  return true;
}

bool VXFileWnd::IsRowDrawable(int row) const {
  if (row < 0 || row >= static_cast<int>(m_rows.size())) return false;
  return IsGroupRowDrawable(m_rows[row].pGroup);
}

bool VXFileWnd::IsGroupRowDrawable(const VXFileWndGroup* group) const {
  if (!group || group->m_nShow == VXFileWndGroup::eHidden) return false;
  const auto* parent = static_cast<const VXFileWndGroup*>(group->Parent());
  return !parent || (IsGroupVisible(parent) && parent->IsExpanded());
}

bool VXFileWnd::RowItemRange(int row, int& first, int& end) const {
  first = end = 0;
  if (row < 0 || row >= static_cast<int>(m_rows.size())) return false;
  const SRow r = m_rows[row];
  if (!r.bItems || !r.pGroup) return false;
  const int size = static_cast<int>(r.pGroup->m_items.size());
  int next = size;
  if (row + 1 < static_cast<int>(m_rows.size()) && m_rows[row + 1].pGroup == r.pGroup && m_rows[row + 1].bItems)
    next = m_rows[row + 1].nFirstItem;
  first = std::clamp(r.nFirstItem, 0, size);
  end = std::clamp(next, first, size);
  return first < end;
}

std::vector<plat::ui::WindowMapPart> VXFileWnd::MappedTiles() const {
  std::vector<plat::ui::WindowMapPart> tiles;
  // Cells lie in the laid-out area's coordinates, as HitTestElement reads them.
  const CPoint shift(m_rcContent.left - m_ptTopOffset.x - (m_layout.IsGrid() ? m_nHScroll : 0),
                     m_rcContent.top - m_ptTopOffset.y);
  int y = m_rcContent.top;
  for (int row = std::max(0, m_nTopRow); row < static_cast<int>(m_rows.size()) && y < m_rcContent.bottom; ++row) {
    if (!IsRowDrawable(row)) continue;
    y += m_rows[row].nHeight;
    int first = 0, end = 0;
    if (!RowItemRange(row, first, end)) continue;
    for (int i = first; i < end; ++i) {
      const VXFileWndItem* cell = m_rows[row].pGroup->m_items[i];
      CRect shown = cell->m_rcCell;
      shown.OffsetRect(shift);
      if (!shown.IntersectRect(&shown, &m_rcContent)) continue;
      const std::string state = cell->IsSelected() && cell->IsFocused() ? "selected,focused"
                                : cell->IsSelected()                    ? "selected"
                                : cell->IsFocused()                     ? "focused"
                                                                        : "";
      // The name as its caption shows it.
      tiles.push_back({"tile", rklib::ShownNames(cell->m_file.Properties().Name.view()), {}, state, shown});
    }
  }
  return tiles;
}

// ---- layout

int VXFileWnd::RowsFittingFrom(int row, int* bottom) const {
  int y = m_rcContent.top, count = 0;
  for (int r = std::max(0, row); r < static_cast<int>(m_rows.size()); ++r) {
    if (!IsRowDrawable(r)) continue;
    if (y + m_rows[r].nHeight > m_rcContent.bottom) break;
    y += m_rows[r].nHeight;
    ++count;
  }
  if (bottom) *bottom = y;
  return count;
}

int VXFileWnd::CountVisibleRows(int* bottom) const { return RowsFittingFrom(m_nTopRow, bottom); }

// The highest top row whose page is still full: every drawable row from it
// to the end fits the content area.
int VXFileWnd::ScrollLimit() const {
  const int count = static_cast<int>(m_rows.size());
  int height = 0, top = count;
  for (int r = count - 1; r >= 0; --r) {
    if (IsRowDrawable(r)) {
      if (height + m_rows[r].nHeight > m_rcContent.Height()) break;
      height += m_rows[r].nHeight;
    }
    top = r;
  }
  return std::clamp(top, 0, std::max(0, count - 1));
}

CPoint VXFileWnd::RowOrigin(int row) const {
  const SRow r = m_rows[row];
  return CPoint(m_rcContent.left + r.x - m_ptTopOffset.x, m_rcContent.top + r.y - m_ptTopOffset.y);
}

void VXFileWnd::ClearHover() {
  if (m_nHoverRow >= 0 && m_nHoverRow < static_cast<int>(m_rows.size()))
    if (VXFileWndGroup* group = m_rows[m_nHoverRow].pGroup) {
      group->m_nFlags &= ~VXFileWndGroup::eFlagHovered;
      if (VXFileWndItem* key = group->GetKeyItem()) key->m_nFlags &= ~VXFileWndItem::eFlagHovered;
    }
  if (VXFileWndItem* item = GetItem(m_nHoverItem)) {
    // Its cell shows the look no longer.
    InvalidateShownStates([item](const VXFileWndItem& shown) { return &shown == item; });
    item->m_nFlags &= ~VXFileWndItem::eFlagHovered;
  }
  m_nHoverRow = m_nHoverItem = -1;
  m_nHoverElement = 0;
}

void VXFileWnd::RecalcLayout(bool prepareItems) {
  CRKBusyScope busy(true, true, false);
  // Step 2.
  ClearHover();
  m_nPendingLayout = 0;
  CRect client;
  if (m_hWnd) GetClientRect(&client);
  // Steps 3 and 5 (the tool bar and the grid header placed) are not done
  // here yet; the caption bar goes below a shown tool bar, the content
  // below the caption bar.
  const int contentTop = PlaceCaption(client);
  // Step 6.
  m_rcContent = CRect(0, contentTop, client.Width(), client.bottom);
  m_ptTopOffset = CPoint(0, contentTop);
  if (m_pGroupPaintManager && m_pGroupPaintManager->GetClientWidth() != client.Width()) ApplyLayout(m_layout);
  VXFileWndGroup::SMetrics metrics = RowMetrics();
  metrics.nGeneration = ++m_nLayoutGeneration;
  // Step 7. An item of a collapsed group has no row. Only the items made so
  // far are placed here; one made later is placed by this layout as it is
  // made (FinishListedItem), stale as every new item.
  m_rows.clear();
  const std::vector<VXFileWndItem*> made = m_items.Made();
  for (VXFileWndItem* item : made) item->m_nRow = -1;
  int y = contentTop, rowCount = 0;
  for (VXFileWndGroup* group : m_groups)
    if (m_groups.size() == 1 || !group->Parent()) group->LayoutRows(m_rows, y, rowCount, metrics);
  for (VXFileWndItem* item : made) {
    // The thumbnail's box by its cell, until the painter places the image.
    if (item->m_nRow >= 0) item->m_rcThumb = ThumbRect(item->m_rcCell) - item->m_rcCell.TopLeft();
    if (prepareItems) item->Refresh();
  }
  // Step 8.
  m_nTopRow = std::clamp(m_nTopRow, 0, std::max(0, static_cast<int>(m_rows.size()) - 1));
  m_nTopRow = std::min(m_nTopRow, ScrollLimit());
  // Step 9.
  if (!m_rows.empty()) m_ptTopOffset = CPoint(m_rows[m_nTopRow].x, m_rows[m_nTopRow].y);
  if (m_layout.IsGrid()) BuildHeaderColumns();
  if (m_bHoldScrollBars)
    m_bScrollBarsStale = true;
  else
    UpdateScrollBars();
  if (m_hWnd) {
    ::SetScrollPos(m_hWnd, SB_VERT, m_nTopRow, TRUE);
    ::SetScrollPos(m_hWnd, SB_HORZ, m_nHScroll, TRUE);
  }
  // Step 10; step 11 (the find box) repaints with the tool bar.
  UpdateZoomSlider();
  // Step 12.
  if (const int focused = m_items.FindFlag(VXFileWndItem::eFlagFocused); focused >= 0)
    EnsureRowVisible(m_items[static_cast<size_t>(focused)]->m_nRow);
}

void VXFileWnd::UpdateScrollBars() {
  m_bScrollBarsStale = false;
  if (!m_hWnd) return;
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_PAGE | SIF_RANGE;
  const int count = static_cast<int>(m_rows.size());
  if (count == 0) {
    info.nMin = info.nMax = 0;
    info.nPage = 1;
  } else {
    info.nMin = 0;
    info.nMax = count - 1;
    // The page holds the rows from the last full page's top row on, so the
    // bar's limit (max - page + 1) is that row: the bar stops where the wheel does.
    info.nPage = static_cast<UINT>(std::max(1, count - ScrollLimit()));
  }
  ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
  SCROLLINFO horz{};
  horz.cbSize = sizeof(horz);
  horz.fMask = SIF_PAGE | SIF_RANGE;
  horz.nMin = 0;
  horz.nMax = m_layout.IsGrid() ? std::max(0, static_cast<int>(m_ptRatingRange.y)) : 0;
  horz.nPage = m_layout.IsGrid() ? static_cast<UINT>(std::max(1, m_rcContent.Width())) : 1;
  ::SetScrollInfo(m_hWnd, SB_HORZ, &horz, TRUE);
  StartTimer(kTimerStatusFile, kStatusFileDelay);
}

void VXFileWnd::SetTopRow(int row) {
  m_nTopRow = std::clamp(row, 0, std::max(0, static_cast<int>(m_rows.size()) - 1));
  if (!m_rows.empty()) m_ptTopOffset = CPoint(m_rows[m_nTopRow].x, m_rows[m_nTopRow].y);
  if (m_hWnd) ::SetScrollPos(m_hWnd, SB_VERT, m_nTopRow, TRUE);
}

// A row below the page becomes its last whole row, one above it the top
// row: the view moves no further than needed.
void VXFileWnd::EnsureRowVisible(int row) {
  if (m_rows.empty() || row < 0) return;
  row = std::clamp(row, 0, static_cast<int>(m_rows.size()) - 1);
  const int before = m_nTopRow;
  int top = m_nTopRow;
  if (row < top) {
    top = row;
  } else {
    int height = 0, r = row;
    for (; r >= top; --r) {
      if (!IsRowDrawable(r)) continue;
      if (height + m_rows[r].nHeight > m_rcContent.Height()) break;
      height += m_rows[r].nHeight;
    }
    // r is the nearest row above that no longer fits; a row taller than
    // the page is its own top.
    if (r >= top) top = std::min(row, r + 1);
  }
  top = std::min(top, ScrollLimit());
  if (top == before) return;
  SetTopRow(top);
  if (!m_hWnd) return;
  Invalidate(FALSE);
  StartTimer(kTimerStatusFile, kStatusFileDelay);
  UpdateWindow();
}

void VXFileWnd::ScrollToGroup(const VXFileWndGroup* group) {
  for (int r = 0; r < static_cast<int>(m_rows.size()); ++r) {
    if (m_rows[r].pGroup != group) continue;
    SetTopRow(std::min(r, ScrollLimit()));
    if (m_hWnd) Invalidate(FALSE);
    return;
  }
}

// One pass: the rows laid out with the items marked for preparing again.
void VXFileWnd::ReapplyLayout() {
  ApplyLayout(m_layout);
  RecalcLayout(true);
  if (VXFileWndItem* anchor = GetItem(m_nFocus)) EnsureRowVisible(anchor->m_nRow);
  if (m_hWnd) Invalidate(FALSE);
}

// The grid's frozen leading columns; the header window that shows them
// comes with the column header's own steps.
void VXFileWnd::BuildHeaderColumns() {
  m_ptLeadingRange = m_ptRatingRange = CPoint(0, 0);
  int right = 0;
  if (m_layout.bThumbColumn) {
    // A group's rows at a time: a run's rows have at most three heights.
    const int width = m_rows.MaxHeight([this](const VXFileWndGroup* group) { return IsGroupRowDrawable(group); });
    m_ptLeadingRange = CPoint(0, width);
    right = width;
  }
  if (m_layout.bStateIcons && m_pGroupPaintManager) {
    const int width = (VXFileItemPaintManager::kStateIconCount / 10 + 1) *
                          (m_pGroupPaintManager->GetDefaultLineHeight() + 2) +
                      kRowsIconColumnPad;
    m_ptLeadingRange = CPoint(right, right + width);
    right += width;
  }
  if (m_layout.nRatingDisplay != VXFileWndLayout::eRatingNone || m_layout.bColorBar) {
    int width = !m_items.empty() ? m_items.front()->m_rcRatingArea.Width() + 2 : 0;
    if (width <= 0 && m_pGroupPaintManager) width = m_pGroupPaintManager->GetMaxRating() * 16 + 2;
    if (m_layout.bColorBar && width <= kRowsRatingColumnMin) width = kRowsRatingColumnMin;
    m_ptRatingRange = CPoint(right, right + width);
  }
}

// ---- hit tests

bool VXFileWnd::HitTestRow(const CPoint& point, int& row) const {
  row = -1;
  if (point.x < m_rcContent.left || point.x >= m_rcContent.right) return false;
  for (int r = std::max(0, m_nTopRow); r < static_cast<int>(m_rows.size()); ++r) {
    if (!IsRowDrawable(r)) continue;
    const int top = m_rcContent.top + m_rows[r].y - m_ptTopOffset.y;
    if (top >= m_rcContent.bottom) break;
    if (point.y >= top && point.y < top + m_rows[r].nHeight) {
      row = r;
      return true;
    }
  }
  return false;
}

int VXFileWnd::HitTestElement(const CPoint& point, int row, int& item) const {
  item = -1;
  if (row < 0 || row >= static_cast<int>(m_rows.size())) return eElemNone;
  const SRow r = m_rows[row];
  if (!r.bItems) {
    const CPoint origin = RowOrigin(row);
    if (r.pGroup && r.pGroup->GetKeyItem() && point.x < origin.x + r.nHeight) return eElemKeyItem;
    return point.x < m_rcContent.left + m_rcContent.Width() / 2 ? eElemHeaderText : eElemHeader;
  }
  // The point in the laid-out area's coordinates, where cells lie.
  const CPoint at(point.x - m_rcContent.left + m_ptTopOffset.x + (m_layout.IsGrid() ? m_nHScroll : 0),
                  point.y - m_rcContent.top + m_ptTopOffset.y);
  int first = 0, end = 0;
  if (!RowItemRange(row, first, end)) return eElemNone;
  for (int i = first; i < end; ++i) {
    const VXFileWndItem* cell = r.pGroup->m_items[i];
    if (!cell->m_rcCell.PtInRect(at)) continue;
    item = GetItemIndex(cell);
    return item >= 0 ? eElemCell : eElemNone;
  }
  return eElemNone;
}

// ---- painting

BOOL VXFileWnd::OnEraseBkgnd(CDC* pDC) {
  (void)pDC;
  return TRUE;
}

void VXFileWnd::OnPaint() {
  CPaintDC paint(this);
  if (m_bFastScroll && ::GetTickCount64() - m_tThumbTrack <= kFastScrollPaintMs) return;
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  // The page is drawn straight into the window's surface: that surface is
  // itself off the screen, shown by the toolkit only once the paint is over,
  // so a buffer of our own between them would only add a copy of every pixel.
  const CRect asked(paint.m_ps.rcPaint);
  SizeReadyThumbnails();
  m_bInPaint = true;
  RowsGuarded(__LINE__, [&] { DrawContent(&paint, asked.IsRectEmpty() ? nullptr : &asked); });
  m_bInPaint = false;
  m_bPaintedSinceFadeAsked = true;
  m_nPaintedLayout = m_nLayoutGeneration;
  // The pages on either side are made ready once the frame is out and the thread idle.
  if (m_bReadyThumbs) {
    m_bReadyWorkPending = true;
    StartTimer(kTimerReadyThumbs, kReadyThumbsDelay);
  }
}

// What the painter asks the window while it draws; one for each paint.
class VXFileWnd::RowsPaintSource : public VXFileGroupPaintManager::Source {
 public:
  explicit RowsPaintSource(VXFileWnd& window) : m_window(window) {
    const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
    m_bProtectedShown = app && app->AreProtectedFilesShown();
    m_bFocus = window.m_hWnd && ::GetFocus() == window.m_hWnd;
    if (window.m_pGroupPaintManager) {
      window.m_pGroupPaintManager->SetSource(this);
      window.m_pGroupPaintManager->BeginPaint();
    }
  }
  ~RowsPaintSource() override {
    if (m_window.m_pGroupPaintManager) m_window.m_pGroupPaintManager->SetSource(nullptr);
  }
  bool GetThumbnail(VXFileWndItem& item, VXPIP& image, bool& pending) override {
    return m_window.GetItemThumbnail(&item, image, nullptr, &pending);
  }
  bool UseThumbnail(VXFileWndItem& item, const std::function<void(const VXPIP& image, bool opaque)>& use) override {
    return m_window.UseItemThumbnail(&item, use);
  }
  const VXFileWndReadyThumb* ReadyThumbnail(VXFileWndItem& item) override { return m_window.ReadyItemThumbnail(&item); }
  HICON GetShellIcon(VXFileWndItem& item) override { return m_window.GetItemIcon(&item); }
  bool IsZooming() const override { return m_window.IsZooming(); }
  int GetHScroll() const override { return m_window.m_nHScroll; }
  bool HasFocus() const override { return m_bFocus; }
  bool ShowsProtectedFiles() const override { return m_bProtectedShown; }

 private:
  VXFileWnd& m_window;
  bool m_bProtectedShown = false, m_bFocus = false;
};

// The items of the rows the paint is to draw whose state is to be read with
// their relations (a newly shown cell's, or one an event made stale) are
// looked up together: a file in no link and no stack, the most of them,
// takes the empty relation state without the few statements of its own
// that its first paint would ask, which cost a scrolled page most of its
// time. The others read theirs as before.
void VXFileWnd::LoadPageRelations() {
  CRKEngine5* engine = RowsEngine();
  if (!engine) return;
  std::vector<VXFileWndItem*> items;
  std::vector<UINT> ids;
  int y = m_rcContent.top;
  for (int r = std::max(0, m_nTopRow); r < static_cast<int>(m_rows.size()) && y < m_rcContent.bottom; ++r) {
    if (!IsRowDrawable(r)) continue;
    y += m_rows[r].nHeight;
    int first = 0, end = 0;
    if (!RowItemRange(r, first, end)) continue;
    for (int i = first; i < end; ++i) {
      VXFileWndItem* item = m_rows[r].pGroup->m_items[i];
      if (!item->m_bStale || !item->m_bRelationsDirty) continue;
      items.push_back(item);
      ids.push_back(item->m_nFileID);
    }
  }
  if (items.empty()) return;
  CBitVector related;
  if (!engine->RelationManager().GetRelatedFiles(ids, related)) return;
  for (VXFileWndItem* item : items)
    if (!related.Test(item->m_nFileID)) item->ClearRelationState();
}

// The background of the client where no row of the paint fills a band of
// its own: under a band it would only be painted over. The rows are those
// DrawContent draws, from the top row down to the content's bottom, each
// band where its group's PaintRow fills it; all of it before any row, as a
// whole fill was, so what a row draws beyond its band stays.
void VXFileWnd::FillAroundBands(CDC* dc, const CRect& client, COLORREF back) {
  int y = m_rcContent.top, top = client.top;
  const auto fill = [&](int left, int upper, int right, int lower) {
    if (left < right && upper < lower) dc->FillSolidRect(left, upper, right - left, lower - upper, back);
  };
  for (int r = std::max(0, m_nTopRow); r < static_cast<int>(m_rows.size()) && y < m_rcContent.bottom; ++r) {
    if (!IsRowDrawable(r)) continue;
    const SRow row = m_rows[r];
    CRect band;
    const bool painted = row.bItems && row.pGroup &&
                         row.pGroup->RowBand(CPoint(m_rcContent.left - m_ptTopOffset.x, y - row.y), row.nOwnRow, band);
    y += row.nHeight;
    if (!painted) continue;
    band.IntersectRect(&band, &client);
    if (band.IsRectEmpty() || band.bottom <= top) continue;
    const int upper = std::max(top, static_cast<int>(band.top));
    fill(client.left, top, client.right, upper);
    fill(client.left, upper, band.left, band.bottom);
    fill(band.right, upper, client.right, band.bottom);
    top = band.bottom;
  }
  fill(client.left, top, client.right, client.bottom);
}

void VXFileWnd::DrawContent(CDC* dc, const CRect* only) {
  TakeEventMarks();  // before anything reads the items' states
  CRect client;
  if (m_hWnd) GetClientRect(&client);
  const COLORREF back = m_settings.GetColor(CProperties::ePropBackColor, RGB(0, 0, 0));
  m_clrPaintBack = back;
  m_clrPaintText = m_settings.GetColor(CProperties::ePropTextColor, RGB(192, 192, 192));
  if (!IsDisplayPaused()) {
    // With only, that area's background, and the rows and cells whose
    // drawing reaches into it (a cell beside it gives back only what it
    // draws beyond its rectangle there); what lies outside stays as drawn.
    const int margin = VXFileWndGroup::kCellOverdraw;
    CRect reach = client;
    if (only) reach.IntersectRect(only, &client);
    FillAroundBands(dc, reach, back);
    LoadPageRelations();
    RowsPaintSource source(*this);
    int y = m_rcContent.top;
    for (int r = std::max(0, m_nTopRow); r < static_cast<int>(m_rows.size()) && y < m_rcContent.bottom; ++r) {
      if (!IsRowDrawable(r)) continue;
      const int height = m_rows[r].nHeight;
      if (!only || (y - margin < reach.bottom && y + height + margin > reach.top))
        DrawRow(dc, r, y, nullptr, only ? &reach : nullptr);
      y += height;
    }
    return;
  }
  dc->FillSolidRect(&client, CRKPaintManager::LightenColor(back, kRowsPausedLighten));
  const COLORREF text = m_settings.GetColor(CProperties::ePropTextColor, RGB(192, 192, 192));
  CString markup = CRKResManager::Instance()->GetString(m_bPaused ? u"FILEWND_PAUSED_AUTO" : u"FILEWND_PAUSED");
  markup.Replace(u"{foreground}", RowsHtmlColor(text));
  const CString darker = RowsHtmlColor(CRKPaintManager::DarkenColor(text, kRowsPausedDarken));
  markup.Replace(u"{foreground2}", darker);
  markup.Replace(u"{foreground3}", darker);
  markup.Replace(u"{fs10}", CMarkupHelper::FormatFontSize(10, this));
  markup.Replace(u"{fs12}", CMarkupHelper::FormatFontSize(12, this));
  markup.Replace(u"{fs16}", CMarkupHelper::FormatFontSize(16, this));
  if (markup.IsEmpty()) return;
  CMarkupHelper helper;
  helper.Render(dc, client, markup);
}

// One row at y on the DC, painted by its group; its height. With only,
// that cell alone.
int VXFileWnd::DrawRow(CDC* dc, int row, int y, const VXFileWndItem* only, const CRect* area) {
  const SRow r = m_rows[row];
  if (!r.pGroup) return r.nHeight;
  // The groups paint in the rows' coordinates; this moves them onto the DC.
  const CPoint offset(m_rcContent.left - m_ptTopOffset.x, y - r.y);
  if (!r.bItems) {
    if (r.nHeight > 0) r.pGroup->PaintHeader(dc, offset);
    return r.nHeight;
  }
  if (!only) {
    r.pGroup->PaintRow(dc, offset, r.nOwnRow, area);
    return r.nHeight;
  }
  int first = 0, end = 0;
  if (!m_pGroupPaintManager || !RowItemRange(row, first, end)) return r.nHeight;
  for (int i = first; i < end; ++i)
    if (r.pGroup->m_items[i] == only) m_pGroupPaintManager->DrawItem(dc, r.pGroup, *r.pGroup->m_items[i], r.nOwnRow, offset);
  return r.nHeight;
}

void VXFileWnd::RedrawRow(bool animate, int row, VXFileWndItem* item) {
  if (!m_hWnd || IsDisplayPaused() || row < 0 || row >= static_cast<int>(m_rows.size())) return;
  if (row < m_nTopRow || !IsRowDrawable(row)) return;
  CClientDC client(this);
  CRect rect;
  GetClientRect(&rect);
  if (rect.IsRectEmpty()) return;
  const SRow r = m_rows[row];
  const CPoint origin = RowOrigin(row);
  if (origin.y >= m_rcContent.bottom) return;
  if (r.bItems) {
    VXGUIOffScreenDC offscreen(&client, rect);
    m_clrPaintBack = m_settings.GetColor(CProperties::ePropBackColor, RGB(0, 0, 0));
    m_clrPaintText = m_settings.GetColor(CProperties::ePropTextColor, RGB(192, 192, 192));
    offscreen.DC()->FillSolidRect(&rect, m_clrPaintBack);
    RowsPaintSource source(*this);
    DrawRow(offscreen.DC(), row, std::max(0, static_cast<int>(origin.y)), item);
    if (item) {
      CRect cell = item->m_rcCell;
      cell.OffsetRect(m_rcContent.left - m_ptTopOffset.x - (m_layout.IsGrid() ? m_nHScroll : 0),
                      std::max(0, static_cast<int>(origin.y)) - r.y);
      cell.IntersectRect(&cell, &rect);
      offscreen.BitBlt(&client, cell.left, cell.top, cell.Width(), cell.Height(), cell.left, cell.top);
    } else {
      const int top = std::max(0, static_cast<int>(origin.y));
      offscreen.BitBlt(&client, 0, top, rect.Width(), std::min(r.nHeight, static_cast<int>(rect.bottom) - top), 0, top);
    }
    return;
  }
  VXGUIOffScreenDC offscreen(&client, rect);
  DrawContent(offscreen.DC());
  const int top = std::max(0, static_cast<int>(origin.y));
  const int height = std::min(r.nHeight, static_cast<int>(rect.bottom) - top);
  if (height <= 0) return;
  if (animate)
    offscreen.BitBlt(&client, 0, top, rect.Width(), height, 0, top);
  else
    offscreen.FadeIn(&client, 0, top, rect.Width(), height, 0, top, 100, 255, true);
}

// Seven blends of the new content over what the window shows.
void VXFileWnd::FadeInContent() {
  if (!m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  ++m_nFades;
  VXPIP image(nullptr, false);
  if (!image.Create(client.Width(), client.Height(), 24, COLORREF(0))) return;
  {
    VXPIPDC dc(&image, nullptr, true);
    DrawContent(&dc);
    dc.Flush(0);
  }
  CClientDC window(this);
  for (int step = 1; step <= kRowsFadeSteps; ++step) {
    image.AlphaBlend(&window, 0, 0, static_cast<BYTE>(step * kRowsFadeAlphaStep), false);
    ::Sleep(kRowsFadePauseMs);
  }
  Invalidate(FALSE);
}

// A load expands its root and lays it out itself: the window has painted
// the result before the fade is due, and blending that picture over itself
// would only draw the content once more and hold the thread for the fade.
void VXFileWnd::FadeInChangedContent() {
  // Painted after the notice and after the latest layout: the window shows the rows as they stand.
  const bool painted = m_bPaintedSinceFadeAsked && m_nPaintedLayout == m_nLayoutGeneration;
  const VXFileWndRowTable shown = m_rows;
  const CRect content = m_rcContent;
  const int top = m_nTopRow;
  RecalcLayout(false);
  const bool unchanged = content == m_rcContent && top == m_nTopRow && shown == m_rows;
  if (painted && unchanged) return;
  FadeInContent();
}

// ---- thumbnails

CThumbCache* VXFileWnd::ThumbCache() const {
  CRKEngine5* engine = RowsEngine();
  return engine ? engine->ThumbCache() : nullptr;
}

// The painter's thumbnail box: a panel's below its header lines, a grid
// row's in its thumbnail column.
CRect VXFileWnd::ThumbRect(const CRect& cell) const {
  const VXFileGroupPaintManager* paint = m_pGroupPaintManager.get();
  if (!paint) return CRect();
  if (!m_layout.IsGrid()) return paint->GetThumbBox(cell);
  if (!m_layout.bThumbColumn) return CRect();
  const int side = cell.Height();
  const int w = std::min(paint->GetThumbWidth(), side), h = std::min(paint->GetThumbHeight(), side);
  const CPoint at(cell.left + (side - w) / 2, cell.top + (side - h) / 2);
  return CRect(at, CSize(w, h));
}

// The box a thumbnail is asked for at, at the painter's scale.
CSize VXFileWnd::ThumbnailSize() const {
  const VXFileWndGroup::SMetrics metrics = RowMetrics();
  const CRect cell = metrics.bGrid ? CRect(0, 0, metrics.nWidth, metrics.nGridRowHeight)
                                   : CRect(0, 0, metrics.nCellWidth, metrics.nCellHeight);
  const CRect thumb = ThumbRect(cell);
  const double scale = m_pGroupPaintManager ? m_pGroupPaintManager->m_dScale : 1.0;
  return CSize(static_cast<int>(std::lround(thumb.Width() * scale)), static_cast<int>(std::lround(thumb.Height() * scale)));
}

// The relation's thumbnail unless the file waits for its update.
bool VXFileWnd::IsItemWaitingForUpdate(const VXFileWndItem& item) const {
  CRKEngine5* engine = RowsEngine();
  return engine && engine->IsFilePending(item.m_nFileID, false);
}

// What the cache holds, as GetItemThumbnail would copy it out, lent to use.
bool VXFileWnd::UseItemThumbnail(VXFileWndItem* item, const std::function<void(const VXPIP& image, bool opaque)>& use) {
  if (!item || m_tZoomChanged != 0) return false;
  CThumbCache* cache = ThumbCache();
  if (!cache || !cache->UseCached(item->m_nFileID, ThumbnailSize(), IsItemWaitingForUpdate(*item) ? 0 : 1, use))
    return false;
  if (m_bFastScroll && ::GetTickCount64() - m_tThumbTrack <= kFastScrollPaintMs) StartTimer(kTimerThumbRetry, kThumbQuickDelay);
  return true;
}

const VXFileWndReadyThumb* VXFileWnd::ReadyItemThumbnail(VXFileWndItem* item) {
  if (!item || m_tZoomChanged != 0 || !m_bReadyThumbs) return nullptr;
  CThumbCache* cache = ThumbCache();
  if (!cache) return nullptr;
  bool made = false;
  const VXFileWndReadyThumb* ready =
      ReadyThumbnailOf(*cache, item->m_nFileID, ThumbnailSize(), IsItemWaitingForUpdate(*item) ? 0 : 1, &made);
  if (!ready) return nullptr;
  if (m_bInPaint) (made ? m_nReadyMadeInPaint : m_nReadyFound) += 1;
  if (m_bFastScroll && ::GetTickCount64() - m_tThumbTrack <= kFastScrollPaintMs) StartTimer(kTimerThumbRetry, kThumbQuickDelay);
  return ready;
}

// One look under the cache's lock: the stamp of the entry the key holds
// now and, unless the ready thumbnail was made from that entry, a new one
// made from its image.
const VXFileWndReadyThumb* VXFileWnd::ReadyThumbnailOf(CThumbCache& cache, UINT fileId, const CSize& size,
                                                       DWORD flags, bool* made) {
  if (made) *made = false;
  const VXFileWndReadyThumb* ready = nullptr;
  ULONGLONG stamp = 0;
  cache.UseCached(
      fileId, size, flags,
      [&](const VXPIP& image, bool opaque) {
        if (!opaque) return;  // blended over the cell each time: drawn from the cache's image
        ready = m_readyThumbs.Find(fileId, size, flags, stamp);
        if (ready) return;
        ready = m_readyThumbs.Make(fileId, size, flags, stamp, image);
        if (made) *made = ready != nullptr;
      },
      &stamp);
  return ready;
}

void VXFileWnd::SizeReadyThumbnails() {
  int perRow = 1;
  for (int r = std::max(0, m_nTopRow); r < static_cast<int>(m_rows.size()); ++r) {
    int first = 0, end = 0;
    if (!RowItemRange(r, first, end)) continue;
    perRow = std::max(perRow, end - first);
    break;
  }
  // A part row shows at the page's foot: a page is the rows that fit and one more.
  const size_t page = static_cast<size_t>(perRow) * static_cast<size_t>(std::max(1, CountVisibleRows()) + 1);
  m_readyThumbs.SetCapacity(3 * page);
}

namespace {

// A key or a button waits for the thread (the toolkit's pending input let
// in first): the work after a frame lets it go first.
bool RowsInputWaiting() {
  MSG msg{};
  return ::PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE | PM_QS_INPUT) ||
         ::PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE | PM_QS_INPUT);
}

}  // namespace

bool VXFileWnd::PrepareReadyThumbnails() {
  if (!m_bReadyThumbs || m_bFastScroll || IsZooming() || m_rows.empty() || !m_hWnd) return false;
  CThumbCache* cache = ThumbCache();
  const CSize size = ThumbnailSize();
  if (!cache || size.cx <= 0 || size.cy <= 0) return false;
  SizeReadyThumbnails();
  const int top = std::max(0, m_nTopRow), page = std::max(1, CountVisibleRows()) + 1;
  if (top != m_nReadyAskedTop || size != m_readyAskedSize) {
    m_readyAsked.clear();
    m_nReadyAskedTop = top;
    m_readyAskedSize = size;
  }
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const bool protectedShown = app && app->AreProtectedFilesShown();
  const ULONGLONG start = ::GetTickCount64();
  // The page shown first (a cell the paint drew before its file's thumbnail
  // came), then the next page, then the previous one.
  const std::pair<int, int> spans[] = {{top, top + page}, {top + page, top + 2 * page}, {top - page, top}};
  int looked = 0;
  for (const auto& [from, to] : spans) {
    for (int r = std::max(0, from); r < std::min(to, static_cast<int>(m_rows.size())); ++r) {
      int first = 0, end = 0;
      if (!RowItemRange(r, first, end)) continue;
      for (int i = first; i < end; ++i) {
        VXFileWndItem* item = m_rows[r].pGroup->m_items[i];
        // The cells a paint draws from a ready thumbnail only.
        if (!item || !item->m_bThumbWanted || item->m_bDimmed || (item->m_bProtected && !protectedShown)) continue;
        if (++looked % 8 == 0 && RowsInputWaiting()) return true;
        const UINT id = item->m_nFileID;
        const bool waiting = IsItemWaitingForUpdate(*item);
        const DWORD flags = waiting ? 0 : 1;
        if (ReadyThumbnailOf(*cache, id, size, flags)) continue;
        // Once per file and page: a file without stored record stays without.
        if (waiting || cache->IsCached(id, size, flags) ||
            std::find(m_readyAsked.begin(), m_readyAsked.end(), id) != m_readyAsked.end())
          continue;
        if (::GetTickCount64() - start >= kReadyStepMs || RowsInputWaiting()) return true;
        m_readyAsked.push_back(id);
        VXPIP scratch;
        bool busy = false;
        if (cache->Get(id, size, scratch, flags, &busy)) ReadyThumbnailOf(*cache, id, size, flags);
      }
    }
  }
  return false;
}

void VXFileWnd::UseReadyThumbnailsForTesting(bool use) {
  m_bReadyThumbs = use;
  if (!use) m_readyThumbs.Clear();
}

bool VXFileWnd::GetItemThumbnail(VXFileWndItem* item, VXPIP& image, bool* quick, bool* pending) {
  if (quick) *quick = false;
  if (pending) *pending = false;
  if (!item || m_tZoomChanged != 0) return false;
  CThumbCache* cache = ThumbCache();
  if (!cache) return false;
  const bool waiting = IsItemWaitingForUpdate(*item);
  const CSize size = ThumbnailSize();
  const DWORD flags = waiting ? 0 : 1;
  if (m_bFastScroll && ::GetTickCount64() - m_tThumbTrack <= kFastScrollPaintMs) {
    // Never decoded while the thumb is dragged: only what the cache holds.
    if (!cache->IsCached(item->m_nFileID, size, flags) || !cache->Get(item->m_nFileID, size, image, flags, nullptr)) {
      if (pending) *pending = true;  // asked for again once the thumb is let go
      return false;
    }
    if (quick) *quick = true;
    StartTimer(kTimerThumbRetry, kThumbQuickDelay);
    return true;
  }
  bool busy = false;
  if (cache->Get(item->m_nFileID, size, image, flags, &busy)) return true;
  // Not ready yet (the cache busy, or the file's update still to come): asked again soon.
  if (busy || waiting) StartTimer(kTimerThumbRetry, kThumbRetryDelay);
  if (pending) *pending = busy || waiting;
  return false;
}

// The file system keeps each name's icon once fetched, so a second ask costs a lookup.
HICON VXFileWnd::GetItemIcon(VXFileWndItem* item) {
  CRKEngine5* engine = RowsEngine();
  if (!item || !engine || !engine->FileSystem()) return nullptr;
  CRKURI location;
  if (engine->GetFileURI(item->m_nFileID, location) != kRowsFileFound) return nullptr;
  return engine->FileSystem()->GetAssociatedIcon(CString(location.WindowsPath().c_str()), true);
}

void VXFileWnd::PreloadThumbnails(int direction) {
  if (m_bFastScroll || m_rows.empty() || !m_pPreloader) return;
  const CSize size = ThumbnailSize();
  m_pPreloader->SetSize(size);
  const int visible = CountVisibleRows();
  if (visible == 0) return;
  // The first item of the top row or below it: the items of a row's group by
  // the row (no item is made for the look).
  int at = -1;
  for (int r = std::max(0, m_nTopRow); r < static_cast<int>(m_rows.size()) && at < 0; ++r) {
    int first = 0, end = 0;
    if (RowItemRange(r, first, end)) at = GetItemIndex(m_rows[r].pGroup->m_items[first]);
  }
  if (at < 0) return;
  int perRow = 1;
  if (!m_layout.IsGrid()) {
    int first = 0, end = 0;
    if (RowItemRange(m_items[at]->m_nRow, first, end)) perRow = std::max(1, end - first);
  }
  const int screen = perRow * visible;
  const int count = static_cast<int>(m_items.size());
  const int from = std::max(0, at - (direction == ePreloadUp ? 2 * screen : direction == ePreloadDown ? 0 : screen));
  const int to = std::min(count - 1, at + (direction == ePreloadDown ? 3 * screen : direction == ePreloadUp ? 0 : 2 * screen));
  CThumbCache* cache = ThumbCache();
  std::vector<UINT> ids;
  for (int i = from; i <= to; ++i) {
    const UINT id = m_items.FileIdAt(static_cast<size_t>(i));
    if (!cache || !cache->IsCached(id, size, 1)) ids.push_back(id);
  }
  m_pPreloader->SetQueue(ids);
}

// ---- scrolling

void VXFileWnd::ScrolledBy(bool down) {
  ClearHover();
  if (!m_hWnd) return;
  Invalidate(FALSE);
  StartTimer(kTimerStatusFile, kStatusFileDelay);
  StartTimer(down ? kTimerPreloadDown : kTimerPreloadUp, kPreloadDelay);
}

BOOL VXFileWnd::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
  (void)pt;
  if (nFlags & MK_CONTROL) {
    ZoomByWheel(zDelta);
    return TRUE;
  }
  const int limit = ScrollLimit();
  if (m_rows.empty() || limit == 0) return TRUE;
  const int top = m_nTopRow - zDelta / kRowsWheelStep;
  if (top < 0 || top > limit || top == m_nTopRow) return TRUE;
  SetTopRow(top);
  ClearHover();
  if (m_hWnd) Invalidate(FALSE);
  StartTimer(kTimerStatusFile, kStatusFileDelay);
  StartTimer(top == 0 ? kTimerPreloadUp : kTimerPreloadDown, kPreloadDelay);
  return TRUE;
}

void VXFileWnd::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  (void)pScrollBar;
  if (m_rows.empty()) return;
  const int limit = ScrollLimit();
  const int before = m_nTopRow;
  int top = m_nTopRow;
  const int page = std::max(1, CountVisibleRows());
  switch (nSBCode) {
    case SB_LINEUP: top = std::max(0, top - 1); break;
    case SB_LINEDOWN: top = std::min(limit, top + 1); break;
    case SB_PAGEUP: top = std::max(0, top - page); break;
    case SB_PAGEDOWN: top = std::min(limit, top + page); break;
    case SB_THUMBPOSITION:
      m_bFastScroll = false;
      if (m_hWnd) ::KillTimer(m_hWnd, kTimerFastScroll);
      top = std::min(limit, static_cast<int>(nPos));
      break;
    case SB_THUMBTRACK:
      top = std::min(limit, static_cast<int>(nPos));
      if (top != m_nTopRow) m_tThumbTrack = ::GetTickCount64();
      m_bFastScroll = true;
      StartTimer(kTimerFastScroll, kFastScrollTick);
      break;
    case SB_TOP: top = 0; break;
    case SB_BOTTOM: top = limit; break;
    default: return;
  }
  SetTopRow(top);
  ScrolledBy(m_nTopRow > before);
  if (nSBCode == SB_THUMBTRACK && m_pScrollTip && m_rows[m_nTopRow].bItems && IsGroupVisible(m_rows[m_nTopRow].pGroup)) {
    int first = 0, end = 0;
    if (RowItemRange(m_nTopRow, first, end)) {
      const VXFileWndItem* cell = m_rows[m_nTopRow].pGroup->m_items[first];
      CString text = m_rows[m_nTopRow].pGroup->Name() + u"\n" + cell->m_file.Properties().Name;
      m_pScrollTip->SetText(text, true);
    }
  }
}

void VXFileWnd::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  (void)pScrollBar;
  if (m_rows.empty() || m_nTopRow >= static_cast<int>(m_rows.size())) return;
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_RANGE | SIF_PAGE;
  if (m_hWnd) ::GetScrollInfo(m_hWnd, SB_HORZ, &info);
  const int limit = std::max(0, info.nMax - static_cast<int>(info.nPage) + 1);
  int pos = m_nHScroll;
  switch (nSBCode) {
    case SB_LINELEFT: pos -= 1; break;
    case SB_LINERIGHT: pos += 1; break;
    case SB_PAGELEFT: pos -= static_cast<int>(info.nPage); break;
    case SB_PAGERIGHT: pos += static_cast<int>(info.nPage); break;
    case SB_THUMBPOSITION: pos = static_cast<int>(nPos); break;
    case SB_THUMBTRACK:
      pos = static_cast<int>(nPos);
      m_bFastScroll = true;
      StartTimer(kTimerFastScroll, kFastScrollTick);
      break;
    case SB_LEFT: pos = 0; break;
    case SB_RIGHT: pos = limit; break;
    default: return;
  }
  m_nHScroll = std::clamp(pos, 0, limit);
  if (m_hWnd) ::SetScrollPos(m_hWnd, SB_HORZ, m_nHScroll, TRUE);
  ClearHover();
  if (m_hWnd) Invalidate(FALSE);
  StartTimer(kTimerStatusFile, kStatusFileDelay);
  StartTimer(kTimerPreloadDown, kPreloadDelay);
}

void VXFileWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  StartTimer(kTimerResize, kResizeDelay);
}

void VXFileWnd::OnSetFocus(CWnd* pOldWnd) {
  CWnd::OnSetFocus(pOldWnd);
  if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) app->AppContext().SetContext(kRowsFileWindowContext);
  InvalidateCaption();
  Invalidate(FALSE);
}

void VXFileWnd::OnKillFocus(CWnd* pNewWnd) {
  CWnd::OnKillFocus(pNewWnd);
  InvalidateCaption();
  Invalidate(FALSE);
}

bool VXFileWnd::OnRowsTimer(UINT_PTR nIDEvent) {
  switch (nIDEvent) {
    case kTimerThumbRetry:
      ::KillTimer(m_hWnd, kTimerThumbRetry);
      Invalidate(FALSE);
      return true;
    case kTimerFastScroll:
      if (!m_bFastScroll) ::KillTimer(m_hWnd, kTimerFastScroll);
      Invalidate(FALSE);
      return true;
    case kTimerResize:
      if (m_bCreating) return true;
      ::KillTimer(m_hWnd, kTimerResize);
      RowsGuarded(__LINE__, [&] { ReapplyLayout(); });
      return true;
    case kTimerPreloadDown:
    case kTimerPreloadUp:
      ::KillTimer(m_hWnd, nIDEvent);
      RowsGuarded(__LINE__, [&] { PreloadThumbnails(nIDEvent == kTimerPreloadUp ? ePreloadUp : ePreloadDown); });
      return true;
    case kTimerReadyThumbs: {
      bool more = false;
      RowsGuarded(__LINE__, [&] { more = PrepareReadyThumbnails(); });
      if (more) {
        StartTimer(kTimerReadyThumbs, kReadyStepDelay);
      } else {
        ::KillTimer(m_hWnd, kTimerReadyThumbs);
        m_bReadyWorkPending = false;
      }
      return true;
    }
    case kTimerFadeIn:
      ::KillTimer(m_hWnd, kTimerFadeIn);
      RowsGuarded(__LINE__, [&] { FadeInChangedContent(); });
      return true;
    case kTimerPendingSelection:
      if (m_bFilterPending) return true;
      ::KillTimer(m_hWnd, kTimerPendingSelection);
      if (m_nPendingSelectionRef == m_nRefId) {
        const std::vector<UINT> ids = m_pendingSelection;
        m_pendingSelection.clear();
        SelectFileIds(ids, m_nPendingSelectionFocus);
      }
      return true;
    default: return false;
  }
}

// ---- small getters

int VXFileWnd::PlaceCaption(const CRect& client) {
  if (!m_pCaption || !m_pCaption->GetSafeHwnd() || !m_pCaption->IsWindowVisible()) return client.top;
  int top = client.top;
  if (CXTPToolBar* bar = GetToolBar(); bar && bar->GetSafeHwnd() && bar->IsWindowVisible()) {
    CRect rect;
    bar->GetWindowRect(&rect);
    ScreenToClient(&rect);
    top = std::max(top, static_cast<int>(rect.bottom));
  }
  const int height = VXFileWndCaption::GetHeight();
  m_pCaption->MoveWindow(client.left, top, client.Width(), height, TRUE);
  return top + height;
}

VXFileWndGroup* VXFileWnd::GetTopRowGroup() const {
  return m_nTopRow >= 0 && m_nTopRow < static_cast<int>(m_rows.size()) ? m_rows[m_nTopRow].pGroup : nullptr;
}

VXFileWndGroup* VXFileWnd::GetItemGroup(const VXFileWndItem* item) const {
  if (!item || item->m_nRow < 0 || item->m_nRow >= static_cast<int>(m_rows.size())) return nullptr;
  VXFileWndGroup* group = m_rows[item->m_nRow].pGroup;
  return group && std::find(group->m_items.begin(), group->m_items.end(), item) != group->m_items.end() ? group
                                                                                                          : nullptr;
}

VXFileWndGroup* VXFileWnd::GetFocusedGroup() const { return GetItemGroup(GetFocusedItem()); }
