// The category builder's mouse, scrolling, formula display and drops (the
// rest of the class is in GroupBuilderWnd.cpp and GroupBuilderWndPaint.cpp;
// see GroupBuilderWnd.h).
#include <algorithm>

#include "engine/core/RKEngine5.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/grouppanel/GroupBuilderWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/AfxRes.h"
#include "ui/Mouse.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

namespace {

// Turns mouse, scroll bar and drag input into changes of the row list or of the scroll position.
// Hit-testing uses the rectangles left by the last layout, so the rows must be placed before a
// point is looked up. A button press is only remembered; the release decides whether it was a
// click, and ClickEntry then edits the row and rebuilds the formula if needed. During a drag the
// drop target remembers the marked row and side, and the drop hands them to InsertGroups.
constexpr int kGroupBuilderLineStep = 8;
constexpr int kGroupBuilderDragScrollBand = 10;

}  // namespace

// ---- hit-testing

CGroupBuilderWnd::SGroup* CGroupBuilderWnd::RowAt(CPoint point) const {
  // The list is tested first, so a part of a row that lies outside the list area cannot be hit.
  if (!m_rcList.PtInRect(point)) return nullptr;
  for (const auto& row : m_rows)
    if (row->Rect.PtInRect(point)) return row.get();
  return nullptr;
}

CGroupBuilderWnd::SEntry* CGroupBuilderWnd::EntryAt(const SGroup& row, CPoint point) const {
  // Hidden buttons are skipped, which keeps the first row's operators and the tools of rows not
  // hovered from being clicked.
  for (const auto& entry : row.Entries)
    if (entry->Visible && entry->Rect.PtInRect(point)) return entry.get();
  return nullptr;
}

// ---- the mouse

void CGroupBuilderWnd::ClearHover() {
  for (const auto& row : m_rows) {
    row->Hovered = false;
    for (const auto& entry : row->Entries) entry->Hovered = false;
  }
}

void CGroupBuilderWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  SetFocus();
  CRKCommandBarsSiteBase::OnLButtonDown(nFlags, point);
  SGroup* row = RowAt(point);
  SEntry* entry = row ? EntryAt(*row, point) : nullptr;
  if (!entry) return;
  // With the capture set below, the release arrives here even when the mouse has left the window
  // by then.
  m_pPressed = entry;
  m_ptPressed = point;
  ::SetCapture(m_hWnd);
}

void CGroupBuilderWnd::OnMouseMove(UINT nFlags, CPoint point) {
  CRKCommandBarsSiteBase::OnMouseMove(nFlags, point);
  ClearHover();
  SGroup* row = RowAt(point);
  if (!row) {
    if (m_pHovered || m_pHoveredRow) Invalidate();
    m_pHovered = nullptr;
    m_pHoveredRow = nullptr;
    return;
  }
  row->Hovered = true;
  // The tools show on the hovered row only: place them before looking for one.
  PlaceRows();
  SEntry* entry = EntryAt(*row, point);
  if (entry) entry->Hovered = true;
  // Moving within the same button or the same free part of a row needs no repaint.
  if (entry == m_pHovered && row == m_pHoveredRow) return;
  m_pHovered = entry;
  m_pHoveredRow = row;
  Invalidate();
  // Windows ends leave tracking once it has sent the leave message, so OnMouseLeave clears the
  // flag and the next hover asks for it again.
  if (m_bTrackingLeave) return;
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
  m_bTrackingLeave = ::TrackMouseEvent(&track) != FALSE;
}

void CGroupBuilderWnd::OnMouseLeave() {
  m_bTrackingLeave = false;
  ClearHover();
  m_pHovered = nullptr;
  m_pHoveredRow = nullptr;
  // The hover flags are already off, so this placement hides the tools of the row the mouse has
  // left.
  PlaceRows();
  Invalidate();
}

void CGroupBuilderWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  CRKCommandBarsSiteBase::OnLButtonUp(nFlags, point);
  if (!m_pPressed) return;
  SEntry* pressed = m_pPressed;
  // Cleared before the click is carried out, because the click may remove the row and free the
  // button this points to.
  m_pPressed = nullptr;
  ClearHover();
  m_pHovered = nullptr;
  m_pHoveredRow = nullptr;
  ::ReleaseCapture();
  // The row's tools stay where they were pressed for the test of the point.
  pressed->Owner->Hovered = pressed->Kind >= eKindUp;
  SGroup* row = RowAt(point);
  // Only a release on the button that was pressed counts as a click; dragging off it before
  // letting go cancels.
  if (row == pressed->Owner && EntryAt(*row, point) == pressed) ClickEntry(*pressed, point);
  // After a click on remove, the pressed button and its row no longer exist, so the flags are
  // reset through the list and not through the pressed button.
  for (const auto& each : m_rows) each->Hovered = false;
  PlaceRows();
  Invalidate();
}

void CGroupBuilderWnd::ClickEntry(SEntry& entry, CPoint point) {
  SGroup& row = *entry.Owner;
  switch (entry.Kind) {
    case eKindOr:
    case eKindAnd:
    case eKindNot:
      // Exactly one operator stays active: clicking AND on an OR row sets the three flags to off,
      // on, off. Clicking the active one again changes nothing.
      for (int kind : {eKindOr, eKindAnd, eKindNot}) row.Entry(kind).Active = kind == entry.Kind;
      BuildFormula();
      return;
    case eKindOpen:
    case eKindClose:
      // Set before the menu opens, since the menu's command arrives in OnCommandRange, which
      // carries only a count; SetParens finds the row through this pointer.
      m_pContextRow = &row;
      ClientToScreen(&point);
      TrackParensMenu(entry.Kind == eKindOpen ? kMenuParensLeft : kMenuParensRight, point);
      return;
    case eKindUp: MoveRow(row, -1); return;
    case eKindDown: MoveRow(row, +1); return;
    default: RemoveRow(row); return;
  }
}

void CGroupBuilderWnd::TrackParensMenu(LONG nMenu, CPoint point) {
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->TrackPopupMenu(nMenu, GetCommandBars(), nullptr, TPM_LEFTALIGN | TPM_TOPALIGN, this, 0, point.x,
                              point.y);
}

void CGroupBuilderWnd::MoveRow(SGroup& row, int delta) {
  auto at = std::find_if(m_rows.begin(), m_rows.end(), [&](const auto& each) { return each.get() == &row; });
  if (at == m_rows.end()) return;
  // A move past either end is ignored: in a list of three, index 2 moved down gives 3 and index 0
  // moved up gives -1.
  const auto index = at - m_rows.begin() + delta;
  if (index < 0 || index >= static_cast<std::ptrdiff_t>(m_rows.size())) return;
  // Each row takes its own operator along. With A set to OR and B to AND, "A AND B" becomes "B OR
  // A" when B moves up.
  std::swap(*at, m_rows[static_cast<size_t>(index)]);
  PlaceRows();
  BuildFormula();
}

void CGroupBuilderWnd::RemoveRow(SGroup& row) {
  // The menu target can outlive the click that set it, so it is cleared before its row is freed.
  // The pressed and hovered pointers were already reset by OnLButtonUp.
  if (m_pContextRow == &row) m_pContextRow = nullptr;
  std::erase_if(m_rows, [&](const auto& each) { return each.get() == &row; });
  RecalcLayout();
  BuildFormula();
}

// ---- scrolling

void CGroupBuilderWnd::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  (void)pScrollBar;
  const int page = m_rcList.Height();
  switch (nSBCode) {
    case SB_LINEUP: ScrollTo(m_nScrollPos - kGroupBuilderLineStep); break;
    case SB_LINEDOWN: ScrollTo(m_nScrollPos + kGroupBuilderLineStep); break;
    case SB_PAGEUP: ScrollTo(m_nScrollPos - page); break;
    case SB_PAGEDOWN: ScrollTo(m_nScrollPos + page); break;
    case SB_TOP: ScrollTo(0); break;
    case SB_BOTTOM: ScrollTo(ScrollMax()); break;
    default: ScrollTo(static_cast<int>(nPos)); break;
  }
}

BOOL CGroupBuilderWnd::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
  (void)nFlags, (void)pt;
  if (ScrollMax() <= 0) return TRUE;
  const int page = m_rcList.Height();
  // A quarter of the list per notch, but at least one line step, as 32 / 4 is 8. With a height of
  // 200, one notch forward (120) scrolls up by 50 and two notches back (-240) scroll down by 100.
  const int step = page < 32 ? kGroupBuilderLineStep : page / 4;
  ScrollTo(m_nScrollPos + (zDelta / -120) * step);
  return TRUE;
}

// ---- drops

void CGroupBuilderWnd::ClearMarks() {
  for (const auto& row : m_rows) row->InsertMark = 0;
}

bool CGroupBuilderWnd::CDropTarget::Acceptable() const {
  CRKEngine5* engine = m_pBuilder->Engine();
  if (m_data.m_nKind != VXDragDropData::eKindCategories || !engine) return false;
  const UINT builder = engine->GetBuilderGroupOid();
  // One builder category among the dragged ones refuses the whole drag, not just that entry.
  return std::find(m_data.m_arrIds.begin(), m_data.m_arrIds.end(), builder) == m_data.m_arrIds.end();
}

void CGroupBuilderWnd::CDropTarget::Mark(CPoint point) {
  m_pBuilder->ClearMarks();
  m_pRow = m_pBuilder->RowAt(point);
  // A row from 40 to 60 has its middle at 50, so 49 marks above and 50 marks below. With no row
  // under the point m_pRow is null and the drop appends at the end.
  m_nPosition = m_pRow && point.y < m_pRow->Rect.CenterPoint().y ? -1 : 1;
  if (m_pRow) m_pRow->InsertMark = m_nPosition;
  m_pBuilder->Invalidate();
}

DROPEFFECT CGroupBuilderWnd::CDropTarget::OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState,
                                                       CPoint point) {
  VXDropTarget::OnDragEnter(pWnd, pDataObject, dwKeyState, point);
  if (!Acceptable()) return DROPEFFECT_NONE;
  Mark(point);
  return DROPEFFECT_COPY;
}

DROPEFFECT CGroupBuilderWnd::CDropTarget::OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState,
                                                      CPoint point) {
  (void)pWnd, (void)pDataObject, (void)dwKeyState;
  if (!Acceptable() || !m_pBuilder->m_rcList.PtInRect(point)) {
    m_pBuilder->ClearMarks();
    m_pRow = nullptr;
    m_pBuilder->Invalidate();
    return DROPEFFECT_NONE;
  }
  // Scrolling comes before marking, so that the row is looked up at the new scroll position.
  OnDragScroll(point);
  Mark(point);
  return DROPEFFECT_COPY;
}

void CGroupBuilderWnd::CDropTarget::OnDragLeave(CWnd* pWnd) {
  VXDropTarget::OnDragLeave(pWnd);
  m_pBuilder->ClearMarks();
  m_pRow = nullptr;
  m_pBuilder->Invalidate();
}

void CGroupBuilderWnd::CDropTarget::OnDragScroll(CPoint point) {
  const CRect& list = m_pBuilder->m_rcList;
  // For a list from 30 to 300, a point at 290 or lower on the screen scrolls down by 8 and one
  // above 40 scrolls up by 8. OnDragOver calls this each time, so the list keeps moving as those
  // calls repeat.
  if (point.y >= list.bottom - kGroupBuilderDragScrollBand)
    m_pBuilder->ScrollTo(m_pBuilder->m_nScrollPos + kGroupBuilderLineStep);
  else if (point.y < list.top + kGroupBuilderDragScrollBand && m_pBuilder->m_nScrollPos > 0)
    m_pBuilder->ScrollTo(m_pBuilder->m_nScrollPos - kGroupBuilderLineStep);
}

BOOL CGroupBuilderWnd::CDropTarget::OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect,
                                            CPoint point) {
  (void)pWnd, (void)pDataObject, (void)dropEffect, (void)point;
  m_pBuilder->ClearMarks();
  // The drop goes where the last mark was shown, not where its own point lies. The row is copied
  // and the member cleared first, so no pointer to it is kept for the next drag.
  SGroup* row = m_pRow;
  m_pRow = nullptr;
  if (!Acceptable()) return FALSE;
  m_pBuilder->SetFocus();
  // The result is not needed: a refusal leaves the rows unchanged, and the steps below then
  // rebuild the same list.
  m_pBuilder->InsertGroups(m_data.m_arrIds, row, m_nPosition);
  m_pBuilder->RecalcLayout();
  m_pBuilder->BuildFormula();
  m_pBuilder->Invalidate();
  // The source keeps its categories: the builder only refers to them.
  return FALSE;
}

// ---- the formula display

BEGIN_MESSAGE_MAP(CGroupBuilderWnd::CInnerEdit, CEdit)
ON_WM_RBUTTONDOWN()
ON_WM_CONTEXTMENU()
ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
ON_COMMAND(ID_EDIT_SELECT_ALL, OnEditSelectAll)
END_MESSAGE_MAP()

CGroupBuilderWnd::CInnerEdit::CInnerEdit()
    : m_pHotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())) {
  m_pHotKeys->AddAccel(ID_EDIT_COPY);
  m_pHotKeys->AddAccel(ID_EDIT_SELECT_ALL);
}

CGroupBuilderWnd::CInnerEdit::~CInnerEdit() = default;

BOOL CGroupBuilderWnd::CInnerEdit::PreTranslateMessage(MSG* pMsg) {
  if (VXRMHotKeyManager::IsMessageOfInterest(pMsg->message) &&
      m_pHotKeys->TranslateAcceleratorW(m_hWnd, pMsg, true, false, m_hWnd))
    return TRUE;
  return CEdit::PreTranslateMessage(pMsg);
}

void CGroupBuilderWnd::CInnerEdit::OnRButtonDown(UINT nFlags, CPoint point) {
  SetFocus();
  CEdit::OnRButtonDown(nFlags, point);
}

void CGroupBuilderWnd::CInnerEdit::OnContextMenu(CWnd* pWnd, CPoint point) {
  (void)pWnd;
  // If the parent is not the builder, the menu is still shown, but without command bars.
  auto* builder = dynamic_cast<CGroupBuilderWnd*>(GetParent());
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->TrackPopupMenu(kMenuEdit, builder ? builder->GetCommandBars() : nullptr, nullptr,
                              TPM_LEFTALIGN | TPM_TOPALIGN, AfxGetMainWnd(), 0, point.x, point.y);
}

void CGroupBuilderWnd::CInnerEdit::OnEditCopy() { SendMessage(WM_COPY); }

void CGroupBuilderWnd::CInnerEdit::OnEditSelectAll() {
  // In an edit control, 0 to -1 selects the whole text.
  SetSel(0, -1);
}
