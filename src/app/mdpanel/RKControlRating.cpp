// The rating and label rows of the rating and label section (see
// RKControlRating.h).
#include "src/app/mdpanel/RKControlRating.h"

#include <algorithm>

#include "engine/core/RKEngine5.h"
#include "gdi/AfxGdi.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlLabelWnd.h"
#include "src/app/mdpanel/RKControlPanel.h"
#include "src/app/mdpanel/RKControlRatingWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/MessageBox.h"

namespace {

// Lets the user pick a rating from a strip of symbols and a label from a grid of swatches. Each
// row is drawn twice from the same code: by the panel through DrawBackground, and in a child
// window of its own, with DrawValue's shift moving panel coordinates to the target's origin. A
// rating is previewed from press to release and takes effect on release, while a label takes
// effect on the press. Both then mark the row as changed before notifying the panel. The label
// grid needs BuildItems to run before it is measured.
constexpr const char16_t* kLabelUnmappedText = u"VXR_MDCONTAINER_PANEL_RLI_UNMAPPED";
constexpr const char16_t* kLabelClearText = u"VXR_MDCONTAINER_PANEL_RLI_CLEAR";

int LabelRowLeastHeight() {
  const TEXTMETRICW* tm = CRKPaintManager::Instance().GetFontMetrics(CRKPaintManager::FontNormal);
  // The text height counts once it exceeds 16: fonts of 12 and 16 both give 22, one of 20 gives
  // 26.
  return std::max<int>(16, tm ? tm->tmHeight : 0) + 6;
}

}  // namespace

CRKControlRating::CRKControlRating(CRKControlPanel* pPanel, int nControlID)
    : CRKMBControl(pPanel, nControlID, nullptr), m_pWnd(std::make_unique<CRKControlRatingWnd>(this)) {
  // Layout repeats this call, so a window that could not be made yet gets another chance there.
  m_pWnd->CreateFor(m_pPanel, static_cast<UINT>(m_nControlID));
}

CRKControlRating::~CRKControlRating() {
  // The window goes while the C++ object behind it is still whole, before the member's own
  // destructor runs.
  if (m_pWnd && m_pWnd->GetSafeHwnd()) m_pWnd->DestroyWindow();
}

// The object exists as long as the row does, but callers get null unless it has a real window.
CRKControlRatingWnd* CRKControlRating::GetWnd() const { return m_pWnd->GetSafeHwnd() ? m_pWnd.get() : nullptr; }

void CRKControlRating::Layout() {
  CRKMBControl::Layout();
  if (m_pWnd->CreateFor(m_pPanel, static_cast<UINT>(m_nControlID))) m_pWnd->Place(ValueArea());
}

void CRKControlRating::SetPos(POINT pt) {
  CRKMBControl::SetPos(pt);
  Layout();
}

void CRKControlRating::SetSize(SIZE size) {
  CRKMBControl::SetSize(size);
  Layout();
}

void CRKControlRating::Repaint() {
  // Panel and child window each draw the value, so both have to be invalidated or one would keep
  // the old state.
  if (m_pPanel && m_pPanel->GetSafeHwnd()) m_pPanel->Invalidate(FALSE);
  if (m_pWnd->GetSafeHwnd()) m_pWnd->Invalidate(FALSE);
}

void CRKControlRating::SetRating(int nRating) {
  // Limits the value but sets no edit state: this is the way for loaded ratings, while clicks go
  // through OnLButtonUp.
  m_nRating = std::clamp(nRating, kRejected, kMaxRating);
  Repaint();
}

VXPIP* CRKControlRating::Strip(int* pItemWidth) {
  VXPIP* strip = nullptr;
  CRKResManager* resources = CRKResManager::Instance();
  const LONG bitmap = GetIconSize() <= 16 ? kStripSmall : kStripLarge;
  if (!resources || !resources->GetBitmap(bitmap, strip) || !strip || !strip->HasImage()) return nullptr;
  // A strip without an item width is taken to hold square symbols, as wide as the strip is high.
  // When null is returned above, *pItemWidth is left untouched.
  if (pItemWidth) *pItemWidth = strip->ItemWidth() > 0 ? strip->ItemWidth() : strip->Height();
  return strip;
}

CSize CRKControlRating::SymbolSize() {
  int width = 0;
  if (VXPIP* strip = Strip(&width)) return CSize(width, strip->Height());
  // Without its pictures the row keeps their places.
  const int side = GetIconSize() <= 16 ? 16 : 24;
  return CSize(side, side);
}

CSize CRKControlRating::GetLineSize() {
  const CSize symbol = SymbolSize();
  const TEXTMETRICW* tm = CRKPaintManager::Instance().GetFontMetrics(CRKPaintManager::FontNormal);
  // Room for six symbols, the stars and the reject symbol, with gaps and margins. Symbols of 16 x
  // 16 and a font 16 high give 124 x 24.
  return CSize(6 * symbol.cx + 28, std::max<int>(symbol.cy + 8, (tm ? tm->tmHeight : 0) + 4));
}

CRect CRKControlRating::ValueArea() {
  CRect rect = GetRect();
  rect.DeflateRect(2, 2);
  // For a row from 0 to 400 with a label column of 100, left becomes 2 + 100 + 2 = 104. With 16
  // pixel symbols the right edge is then 104 + 124 = 228 rather than 398.
  rect.left += (GetContainer() ? GetContainer()->GetLabelWidth() : 0) + 2;
  // As wide as the symbols need, so that a release right of the reject
  // symbol leaves the rating alone.
  rect.right = std::max(rect.left, std::min<LONG>(rect.right, rect.left + GetLineSize().cx));
  return rect;
}

CRect CRKControlRating::SensitiveArea() {
  CRect rect = ValueArea();
  // Leaves a margin where a release counts by its side: left of this area it clears the rating,
  // elsewhere outside it changes nothing.
  rect.DeflateRect(4, 4);
  return rect;
}

CRect CRKControlRating::SymbolRect(int nPlace) {
  CRect area = ValueArea();
  area.DeflateRect(2, 2);
  const CSize symbol = SymbolSize();
  // Places count from 1, so the first symbol sits at the area's left edge. Drawing uses this for
  // the stars and the reject symbol alike.
  const int left = area.left + (nPlace - 1) * (symbol.cx + kSymbolGap);
  const int top = area.top + (area.Height() - symbol.cy) / 2;
  return CRect(left, top, left + symbol.cx, top + symbol.cy);
}

int CRKControlRating::RatingAt(CPoint point) {
  const int x = point.x - ValueArea().left;
  // If a symbol and its gap take 20 pixels, x = 45 gives 41 / 20 + 1 = place 3. The division cuts
  // towards zero, so the narrow left margin still counts as place 1.
  const int place = (x - 4) / (SymbolSize().cx + kSymbolGap) + 1;
  if (place == kRejectPlace) return kRejected;
  // A point beyond the known places answers 0, which means no rating.
  return place >= 1 && place <= kMaxRating ? place : 0;
}

bool CRKControlRating::OnLButtonDown(UINT /*nFlags*/, CPoint point) {
  if (IsReadOnly() || !ValueArea().PtInRect(point)) return false;
  // The press just sets the preview; m_nRating stays as it was until the release.
  m_nTracked = RatingAt(point);
  // A second press on the rating shown takes it back.
  if (m_nTracked == m_nRating) m_nTracked = 0;
  m_bPressed = true;
  if (m_pPanel && m_pPanel->GetSafeHwnd()) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    // Leaving the panel is reported once per request, so tracking is asked for on each press.
    // Together with the capture set below, it lets the panel follow the drag beyond the row.
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = m_pPanel->GetSafeHwnd();
    ::TrackMouseEvent(&track);
    ::SetCapture(m_pPanel->GetSafeHwnd());
  }
  Repaint();
  return true;
}

void CRKControlRating::TrackHot(const CPoint* pPoint) {
  // Without a press there is no preview to follow, so plain hovering changes nothing.
  if (!m_bPressed) return;
  CPoint point;
  if (pPoint) {
    point = *pPoint;
  } else {
    // Off the row: where the pointer is, or gone when it left the panel.
    ::GetCursorPos(&point);
    CRect client;
    if (!m_pPanel || !m_pPanel->GetSafeHwnd()) return;
    // The cursor position comes in screen coordinates and has to be converted before it is
    // compared with the panel.
    m_pPanel->ScreenToClient(&point);
    m_pPanel->GetClientRect(&client);
    if (!client.PtInRect(point)) {
      m_nTracked = 0;
      Repaint();
      return;
    }
  }
  // Inside this area the preview follows the pointer. Left of it the preview is none, and
  // elsewhere outside it falls back to the current rating.
  const CRect sensitive = SensitiveArea();
  if (sensitive.PtInRect(point))
    m_nTracked = RatingAt(point);
  else
    m_nTracked = point.x < sensitive.left ? 0 : m_nRating;
  Repaint();
}

void CRKControlRating::OnLButtonUp(UINT /*nFlags*/, CPoint point) {
  if (!m_bPressed) return;
  const CRect sensitive = SensitiveArea();
  const bool inside = sensitive.PtInRect(point) != FALSE;
  if (inside || point.x < sensitive.left) {
    // The tracked value is taken, not the one under the pointer. With a rating of 3, pressing and
    // releasing on the third star without moving gives 0, because the press had set the preview to
    // 0.
    m_nRating = inside ? m_nTracked : 0;
    // Marked before the notification, so the panel already finds the row modified when it reacts.
    SetEditState(eEditChanged);
    NotifyPanel(eMsgChanged);
  }
  m_bPressed = false;
  m_nTracked = 0;
  // Released just when the panel still holds the capture; another window may have taken it since
  // the press.
  if (m_pPanel && ::GetCapture() == m_pPanel->GetSafeHwnd()) ::ReleaseCapture();
  Repaint();
}

void CRKControlRating::DrawBackground(CDC* pDC) {
  CRKMBControl::DrawBackground(pDC);
  DrawDecorations(pDC);
  DrawValue(pDC, CPoint(0, 0));
  // The child window covers the same value, so it has to follow whenever the panel redraws the
  // row.
  if (m_pWnd->GetSafeHwnd()) m_pWnd->Invalidate(FALSE);
}

void CRKControlRating::DrawValue(CDC* pDC, CPoint shift) {
  if (const CRKControlContainerWnd* container = GetContainer()) {
    CRect area = ValueArea();
    area.OffsetRect(shift.x, shift.y);
    pDC->FillSolidRect(&area, container->GetPalette().crBackground);
  }
  int width = 0;
  VXPIP* strip = Strip(&width);
  // Without the strip the cleared background remains, and the row keeps its size through
  // SymbolSize.
  if (!strip) return;
  const int shown = GetShownRating();
  for (int place = 1; place <= kRejectPlace; ++place) {
    const CRect at = SymbolRect(place);
    // A rating of 3 sets places 1 to 3 and leaves the rest faint. A rejected one is below every
    // star's place, so just the reject symbol is set.
    const bool set = place == kRejectPlace ? shown < 0 : shown >= place;
    strip->AlphaBlendSlice(pDC, place == kRejectPlace ? kRejectSlice : kStarSlice, width, at.left + shift.x,
                           at.top + shift.y, set ? kAlphaSet : kAlphaUnset, true);
  }
}

// ---- the label row

CRKControlLabel::CRKControlLabel(CRKControlPanel* pPanel, int nControlID)
    : CRKMBControl(pPanel, nControlID, nullptr), m_pWnd(std::make_unique<CRKControlLabelWnd>(this)) {
  m_pWnd->CreateFor(m_pPanel, static_cast<UINT>(m_nControlID));
}

CRKControlLabel::~CRKControlLabel() {
  if (m_pWnd && m_pWnd->GetSafeHwnd()) m_pWnd->DestroyWindow();
}

CRKControlLabelWnd* CRKControlLabel::GetWnd() const { return m_pWnd->GetSafeHwnd() ? m_pWnd.get() : nullptr; }

void CRKControlLabel::Layout() {
  CRKMBControl::Layout();
  // The window gets the wider WindowArea; the swatches start two pixels further in, at GridArea.
  if (m_pWnd->CreateFor(m_pPanel, static_cast<UINT>(m_nControlID))) m_pWnd->Place(WindowArea());
}

void CRKControlLabel::SetPos(POINT pt) {
  CRKMBControl::SetPos(pt);
  Layout();
}

void CRKControlLabel::SetSize(SIZE size) {
  CRKMBControl::SetSize(size);
  Layout();
}

void CRKControlLabel::Repaint() {
  if (m_pPanel && m_pPanel->GetSafeHwnd()) m_pPanel->Invalidate(FALSE);
  if (m_pWnd->GetSafeHwnd()) m_pWnd->Invalidate(FALSE);
}

void CRKControlLabel::SetLabelText(const CString& strText) {
  // Loading comes this way and leaves the edit state alone; PickLabel is the way for the user's
  // choice.
  m_strLabelText = strText;
  Repaint();
}

void CRKControlLabel::PickLabel(const CString& strText) {
  if (IsReadOnly()) return;
  SetLabelText(strText);
  SetEditState(eEditChanged);
  NotifyPanel(eMsgChanged);
}

void CRKControlLabel::BuildItems() {
  m_items.clear();
  // The hot index points into the old list and would mark a wrong swatch after the rebuild.
  m_nHot = -1;
  const CRKControlContainerWnd* container = GetContainer();
  const CRKEngine5* engine = container ? container->GetEngine() : nullptr;
  // Without an engine the list still gets its two fixed items, but no labels.
  if (engine)
    for (const CRKEngine5::SLabelDef& def : engine->XMPGetLabelDefs()) {
      SLabelItem item;
      item.strText = def.Name;
      item.crColor = def.Color;
      // Bit 0 of the flags chooses a solid swatch; without it the swatch is hatched.
      item.bFilled = (def.Flags & 1) != 0;
      m_items.push_back(item);
    }
  CRKResManager* resources = CRKResManager::Instance();
  // These two come last, after the labels. GetGridRows subtracts exactly two items, so their
  // number must match its formula.
  for (const auto& [kind, id] : {std::pair{int(SLabelItem::eKindUnmapped), kLabelUnmappedText},
                                 std::pair{int(SLabelItem::eKindClear), kLabelClearText}}) {
    SLabelItem item;
    item.nKind = kind;
    item.strText = resources ? resources->GetString(id) : CString();
    m_items.push_back(item);
  }
  m_nItemSize = GetIconSize() <= 16 ? 12 : 24;
  Repaint();
}

int CRKControlLabel::GetGridRows() const {
  // The label count divided by the row length, rounded up, with the two fixed items left out. At 8
  // per row, 10 items give 15 / 8 = 1 row, 11 give 16 / 8 = 2, and the two fixed ones alone give
  // 0. m_nPerRow must be above zero.
  return (static_cast<int>(m_items.size()) + m_nPerRow - 3) / m_nPerRow;
}

CSize CRKControlLabel::GetLineSize() {
  const int rows = GetGridRows();
  return CSize((m_nItemSize + kCellGap) * m_nPerRow + 4,
               std::max((m_nItemSize + kCellGap) * rows + 4, LabelRowLeastHeight()));
}

CRect CRKControlLabel::GridArea() {
  CRect rect = GetRect();
  // A row starting at 0 with a label column of 100 has its grid at 106 and its window at 104.
  // Those two pixels hold the left side of the frame around a selected swatch.
  rect.left += (GetContainer() ? GetContainer()->GetLabelWidth() : 0) + 4;
  rect.DeflateRect(2, 2);
  return rect;
}

CRect CRKControlLabel::WindowArea() {
  CRect rect = GetRect();
  rect.DeflateRect(2, 2);
  rect.left += (GetContainer() ? GetContainer()->GetLabelWidth() : 0) + 2;
  return rect;
}

int CRKControlLabel::RowOffset() {
  // A single row is centred vertically; several rows start at the top. CellRect and ItemAt both
  // add this offset and have to agree on it.
  return GetGridRows() == 1 ? std::max(0, (GridArea().Height() - m_nItemSize) / 2) : 0;
}

CRect CRKControlLabel::CellRect(int nItem) {
  const CRect area = GridArea();
  // The first row takes two cells more than the others. At 8 per row, items 0 to 9 are in row 0,
  // item 10 opens row 1 and item 18 opens row 2.
  const int firstRow = m_nPerRow + 2;
  const int row = nItem < firstRow ? 0 : (nItem - firstRow) / m_nPerRow + 1;
  const int column = nItem < firstRow ? nItem : (nItem - firstRow) % m_nPerRow;
  const int step = m_nItemSize + kCellGap;
  const int left = area.left + column * step, top = area.top + RowOffset() + row * step;
  return CRect(left, top, left + m_nItemSize, top + m_nItemSize);
}

int CRKControlLabel::ItemAt(CPoint point) {
  const CRect area = GridArea();
  const int step = m_nItemSize + kCellGap;
  const int x = point.x - area.left, y = point.y - area.top - RowOffset();
  // Negative offsets are refused first, since the divisions below cut towards zero and would turn
  // them into the first cell.
  if (x < 0 || y < 0) return -1;
  // The shift of 2 gives the last pixels of a gap to the following swatch.
  const int column = (x + 2) / step, row = (y + 2) / step;
  // The first row reaches further right, as it holds the two additional cells.
  const int width = step * m_nPerRow - kCellGap + (row == 0 ? 2 * m_nItemSize + 8 : 0);
  if (x >= width || point.y >= area.bottom) return -1;
  const int index = row == 0 ? column : m_nPerRow + 2 + (row - 1) * m_nPerRow + column;
  // Without this test a column past the end of a lower row would yield the index of an item in the
  // next row.
  if (row > 0 && column >= m_nPerRow) return -1;
  return index < static_cast<int>(m_items.size()) ? index : -1;
}

void CRKControlLabel::TrackHot(const CPoint* pPoint) {
  const int hot = pPoint ? ItemAt(*pPoint) : -1;
  // Mouse moves within one swatch stop here, which spares a repaint for each of them.
  if (hot == m_nHot) return;
  m_nHot = hot;
  Repaint();
}

bool CRKControlLabel::OnLButtonDown(UINT /*nFlags*/, CPoint point) {
  const int index = ItemAt(point);
  if (index < 0 || IsReadOnly()) return false;
  const SLabelItem& item = m_items[static_cast<size_t>(index)];
  // Pressing the label that is already set takes it off, just as the clear item does.
  if (item.nKind == SLabelItem::eKindClear || item.strText == m_strLabelText) {
    PickLabel(CString());
  } else if (item.nKind == SLabelItem::eKindUnmapped) {
    ::MessageBeep(MB_OK);
    // The unmapped item stands for a label text without a definition and cannot be chosen, so the
    // label stays as it is. The press still counts as handled.
    Repaint();
  } else {
    PickLabel(item.strText);
  }
  return true;
}

void CRKControlLabel::DrawItem(CDC* pDC, const SLabelItem& item, CRect cell, bool bSelected, bool bHot) {
  const CRKControlContainerWnd* container = GetContainer();
  const COLORREF text = container ? container->GetPalette().crText : RGB(0, 0, 0);
  const COLORREF back = container ? container->GetPalette().crBackground : RGB(255, 255, 255);
  // A hot swatch lifts by a pixel; a selected one stays where its frame is.
  if (bHot && !bSelected) cell.OffsetRect(-1, -1);
  if (item.nKind == SLabelItem::eKindClear) {
    const COLORREF ink = bHot ? CRKPaintManager::LightenColor(text, 16) : text;
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, ink);
    CPen* old = pDC->SelectObject(&pen);
    // Polyline leaves out its last point, so both strokes end one pixel beyond the cell to fill
    // its corners.
    const POINT down[] = {{cell.left, cell.top}, {cell.right, cell.bottom}};
    const POINT up[] = {{cell.right - 1, cell.top}, {cell.left - 1, cell.bottom}};
    pDC->Polyline(down, 2);
    pDC->Polyline(up, 2);
    // The old pen goes back before the new one is destroyed at the end of the block, as a selected
    // pen cannot be deleted.
    pDC->SelectObject(old);
    pDC->Draw3dRect(&cell, ink, ink);
    return;
  }
  if (bSelected) {
    CRect frame = cell;
    // A one pixel ring in the text colour, then one of background around a smaller swatch. A cell
    // of 12 becomes a frame of 16, a background of 14 and a swatch of 10.
    frame.InflateRect(2, 2);
    pDC->FillSolidRect(&frame, text);
    frame.DeflateRect(1, 1);
    pDC->FillSolidRect(&frame, back);
    cell = frame;
    cell.DeflateRect(2, 2);
  }
  if (item.bFilled) {
    pDC->FillSolidRect(&cell, bHot ? CRKPaintManager::LightenColor(item.crColor, 32) : item.crColor);
  } else {
    // The backward-diagonal hatch brush over the lightened background.
    pDC->FillSolidRect(&cell, CRKPaintManager::LightenColor(back, 32));
    CBrush hatch;
    if (hatch.Attach(::CreateHatchBrush(HS_BDIAGONAL, bHot ? CRKPaintManager::LightenColor(text, 32) : text))) {
      // Transparent mode lets the lightened fill show between the hatch lines; the old mode is put
      // back afterwards.
      const int mode = ::SetBkMode(pDC->GetSafeHdc(), TRANSPARENT);
      pDC->FillRect(&cell, &hatch);
      ::SetBkMode(pDC->GetSafeHdc(), mode);
    }
  }
  // Dark above and light below makes the selected swatch look pressed in; the reverse order makes
  // the others look raised.
  if (bSelected)
    pDC->Draw3dRect(&cell, CRKPaintManager::DarkenColor(item.crColor, 64), CRKPaintManager::LightenColor(item.crColor, 50));
  else
    pDC->Draw3dRect(&cell, CRKPaintManager::LightenColor(item.crColor, 64), CRKPaintManager::DarkenColor(item.crColor, 32));
}

void CRKControlLabel::DrawBackground(CDC* pDC) {
  CRKMBControl::DrawBackground(pDC);
  DrawDecorations(pDC);
  DrawValue(pDC, CPoint(0, 0));
  if (m_pWnd->GetSafeHwnd()) m_pWnd->Invalidate(FALSE);
}

void CRKControlLabel::DrawValue(CDC* pDC, CPoint shift) {
  if (const CRKControlContainerWnd* container = GetContainer()) {
    CRect area = WindowArea();
    area.OffsetRect(shift.x, shift.y);
    pDC->FillSolidRect(&area, container->GetPalette().crBackground);
  }
  // No row (no label defined) draws nothing.
  if (GetGridRows() == 0) return;
  // A text that matches no definition exactly selects the unmapped item, so the user sees that
  // some label is set. An empty text selects nothing.
  const bool unmatched =
      !m_strLabelText.IsEmpty() && std::none_of(m_items.begin(), m_items.end(), [&](const SLabelItem& item) {
        return item.nKind == SLabelItem::eKindLabel && item.strText == m_strLabelText;
      });
  for (size_t k = 0; k < m_items.size(); ++k) {
    SLabelItem& item = m_items[k];
    // Kept in panel coordinates; the shift goes into the local copy used for drawing.
    item.rcCell = CellRect(static_cast<int>(k));
    CRect cell = item.rcCell;
    cell.OffsetRect(shift.x, shift.y);
    const bool selected = (item.nKind == SLabelItem::eKindLabel && item.strText == m_strLabelText) ||
                          (item.nKind == SLabelItem::eKindUnmapped && unmatched);
    DrawItem(pDC, item, cell, selected, static_cast<int>(k) == m_nHot);
  }
}
