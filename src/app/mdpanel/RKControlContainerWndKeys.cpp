// The keyboard focus, find and scrolling of CRKControlContainerWnd (see
// RKControlContainerWnd.h): Tab, Home and End through the tag controls of
// the expanded panels, the search bar's find over the panels, the scroll
// bar and the mouse wheel. The panels do the in-panel work (editing in
// place, searching their own controls); this part chooses the panel and
// keeps the place shown. A collapsed panel takes no part in any of it.
#include <algorithm>

#include "gui/RKPaintManager.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlPanel.h"
#include "src/app/mdpanel/RKMBControl.h"
#include "ui/Mouse.h"
#include "ui/MouseWheel.h"
#include "ui/WinUser.h"

namespace {

// Windows' own number of lines a wheel notch scrolls.
int ContainerKeysWheelLines() {
  // WHEEL_PAGESCROLL, the whole-page setting, is UINT_MAX and turns into -1 as an int, so it
  // counts as one line, like a failed call. A setting of 0 is passed on, and the wheel then moves
  // nothing.
  UINT lines = 0;
  if (!::SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0) || static_cast<int>(lines) < 0) return 1;
  return static_cast<int>(lines);
}

}  // namespace

// ---- the panels

int CRKControlContainerWnd::PanelIndex(const CRKControlPanel* pPanel) const {
  for (size_t i = 0; i < m_panels.size(); ++i)
    if (m_panels[i].get() == pPanel) return static_cast<int>(i);
  return -1;
}

// Adds up the ideal heights of the panels before the given one, the same heights PositionPanels
// stacks by, so controls and hits can be placed without asking the windows. With heights 100 and
// 40 the third panel starts at 140; a panel not in the list gives the total.
int CRKControlContainerWnd::PanelContentTop(const CRKControlPanel* pPanel) const {
  int top = 0;
  for (const auto& panel : m_panels) {
    if (panel.get() == pPanel) break;
    top += panel->GetIdealSize().cy;
  }
  return top;
}

// bMustFocus is set by ActivateFirstControl alone; the Tab, Home and End moves also accept a panel
// whose CanFocus is false.
CRKMBControl* CRKControlContainerWnd::PanelEdge(CRKControlPanel& panel, bool bFirst, bool bMustFocus) const {
  if (panel.IsCollapsed() || (bMustFocus && !panel.CanFocus())) return nullptr;
  return panel.FindFocusable(bFirst ? 0 : 1, nullptr);
}

CRKMBControl* CRKControlContainerWnd::EdgeControl(bool bFirst, bool bMustFocus) const {
  const int count = GetPanelCount();
  for (int n = 0; n < count; ++n)
    if (CRKMBControl* control = PanelEdge(*GetPanel(bFirst ? n : count - 1 - n), bFirst, bMustFocus)) return control;
  return nullptr;
}

CRKMBControl* CRKControlContainerWnd::StepControl(CRKMBControl* pActive, bool bNext) const {
  CRKControlPanel* home = pActive->GetPanel();
  const int from = PanelIndex(home);
  if (from < 0) return EdgeControl(bNext, false);
  // The panel's own search wraps round inside it and can answer the
  // active control itself: a lone editable control keeps the focus.
  if (home->GetControlCount() >= 2)
    if (CRKMBControl* inside = home->FindFocusable(bNext ? 3 : 2, pActive)) return inside;
  const int count = GetPanelCount();
  for (int n = 1; n <= count; ++n) {
    // The second remainder lifts negative indices: with three panels, going back from panel 0
    // gives (-1 % 3 + 3) % 3 = 2. At n == count the search is back at the starting panel, the last
    // one tried.
    const int i = ((from + (bNext ? n : -n)) % count + count) % count;
    if (CRKMBControl* control = PanelEdge(*GetPanel(i), bNext, false)) return control;
  }
  return nullptr;
}

// ---- focus

CRKMBControl* CRKControlContainerWnd::GetActiveControl() const {
  for (const auto& panel : m_panels)
    if (CRKMBControl* control = panel->GetFocusedControl()) return control;
  return nullptr;
}

bool CRKControlContainerWnd::MoveFocus(int nHow) {
  // Fetched before any edit ends, because EndEditing asks every panel to clear its focus and
  // StepControl needs the place the focus left. With a code outside 0 to 3 the edits still end,
  // but no target is chosen.
  CRKMBControl* active = GetActiveControl();
  if (active) active->GetPanel()->EndEdit(false);
  EndEditing(false);
  CRKMBControl* target = nullptr;
  if (nHow == 0 || nHow == 1)
    target = EdgeControl(nHow == 0, false);
  else if (nHow == 2 || nHow == 3)
    target = active ? StepControl(active, nHow == 2) : EdgeControl(nHow == 2, false);
  if (target) {
    EnsureVisible(target);
    target->GetPanel()->BeginEdit(target, 0);
  }
  if (GetSafeHwnd()) Invalidate(FALSE);
  return target != nullptr;
}

void CRKControlContainerWnd::ActivateFirstControl() {
  if (CRKMBControl* active = GetActiveControl()) {
    active->GetPanel()->EndEdit(false);
    EndEditing(false);
  }
  if (CRKMBControl* first = EdgeControl(true, true)) {
    EnsureVisible(first);
    first->GetPanel()->BeginEdit(first, 0);
  }
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void CRKControlContainerWnd::EnsureVisible(CRKMBControl* pControl) {
  if (!pControl) return;
  pControl->SetFocusMark(true);
  const CRect rect = pControl->GetRect();
  // The control's rectangle counts from its panel's top; adding the panel's content top turns it
  // into the unscrolled rows that ScrollIntoView compares.
  const int top = PanelContentTop(pControl->GetPanel());
  ScrollIntoView(top + rect.top, top + rect.bottom);
}

// ---- scrolling

void CRKControlContainerWnd::ScrollIntoView(int nTop, int nBottom) {
  if (!GetSafeHwnd()) return;
  CRect client;
  GetClientRect(&client);
  const int position = ::GetScrollPos(m_hWnd, SB_VERT);
  // Example: at position 100 with 300 rows of client, rows 350 to 420 end past 400, so the view
  // moves to 342. A range taller than the client is lined up by its top.
  if (nTop >= position && nBottom <= position + client.Height()) return;
  ScrollTo(nTop - kScrollMargin);
}

void CRKControlContainerWnd::ScrollTo(int nPos) {
  if (!GetSafeHwnd()) return;
  CRect client;
  GetClientRect(&client);
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_POS;
  // Keeps the last page filled: a total of 1000 in a 300-high client allows 0 to 700, and content
  // shorter than the client stays at 0. The position is stored before PositionPanels, which reads
  // it back from the scroll bar.
  info.nPos = std::clamp(nPos, 0, std::max(0, m_nTotalHeight - client.Height()));
  ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
  PositionPanels();
  for (auto& panel : m_panels) panel->Invalidate(FALSE);
  Invalidate(FALSE);
}

void CRKControlContainerWnd::OnVScrollKeys(UINT nCode) {
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  if (!::GetScrollInfo(m_hWnd, SB_VERT, &info)) return;
  int position = info.nPos;
  switch (nCode) {
    case SB_LINEUP: position -= kScrollLine; break;
    case SB_LINEDOWN: position += kScrollLine; break;
    case SB_PAGEUP: position -= static_cast<int>(info.nPage); break;
    case SB_PAGEDOWN: position += static_cast<int>(info.nPage); break;
    case SB_TOP: position = info.nMin; break;
    // nMax is one less than the total height, beyond the last valid position; ScrollTo brings it
    // back into range.
    case SB_BOTTOM: position = info.nMax; break;
    // nTrackPos holds the full 32-bit drag position, where the message itself carries only 16
    // bits.
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: position = info.nTrackPos; break;
    default: return;
  }
  ScrollTo(position);
}

void CRKControlContainerWnd::OnMouseWheelKeys(short zDelta) {
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  if (!::GetScrollInfo(m_hWnd, SB_VERT, &info) || static_cast<int>(info.nPage) <= 0) return;
  const TEXTMETRICW* tm = CRKPaintManager::Instance().GetFontMetrics(CRKPaintManager::FontBold);
  const int step = (tm ? tm->tmHeight : 0) + kScrollLine;
  // Wheel-up deltas are positive and must lower the position, hence the negative divisor. With a
  // 16-pixel font and 3 lines per notch, a delta of 240 moves by -2 * 24 * 3 = -144.
  ScrollTo(info.nPos + (zDelta / -WHEEL_DELTA) * step * ContainerKeysWheelLines());
}

// ---- the keyboard

void CRKControlContainerWnd::OnKeyDownKeys(UINT nChar) {
  const bool shift = ::GetKeyState(VK_SHIFT) < 0;
  switch (nChar) {
    case VK_TAB:
      if (GetActiveControl())
        MoveFocus(shift ? 3 : 2);
      else
        MoveFocus(shift ? 1 : 0);
      break;
    case VK_HOME: MoveFocus(0); break;
    case VK_END: MoveFocus(1); break;
    default: break;
  }
}

// ---- find

void CRKControlContainerWnd::ResetFind() {
  // m_pFindPanel points into m_panels without owning it, so BuildPanels and DestroyPanels call
  // this before any panel goes away.
  m_nFindPos = -1;
  m_pFindPanel = nullptr;
}

bool CRKControlContainerWnd::FindFirst(bool bForward, const CString& strText) {
  m_pFindPanel = nullptr;
  return RunFind(bForward, strText, true);
}

bool CRKControlContainerWnd::FindNext(bool bForward, const CString& strText) {
  return RunFind(bForward, strText, false);
}

bool CRKControlContainerWnd::RunFind(bool bForward, const CString& strText, bool bFirst) {
  if (m_panels.empty()) return false;
  for (auto& panel : m_panels) panel->ClearFindMarks();
  const int count = GetPanelCount();
  // Without a panel of an earlier hit, or with one that is not in the list, the walk starts at the
  // end the direction calls for.
  int index = m_pFindPanel ? PanelIndex(m_pFindPanel) : -1;
  if (index < 0) index = bForward ? 0 : count - 1;
  for (; index >= 0 && index < count; index += bForward ? 1 : -1) {
    CRKControlPanel* panel = GetPanel(index);
    if (panel->IsCollapsed() || !panel->IsSearchable()) continue;
    CRect hit;
    const bool found = bFirst ? panel->FindFirst(bForward, strText, m_nFindPos, hit)
                              : panel->FindNext(bForward, strText, m_nFindPos, hit);
    if (!found) continue;
    m_pFindPanel = panel;
    const int top = PanelContentTop(panel);
    if (GetSafeHwnd()) {
      CRect client;
      GetClientRect(&client);
      const int position = ::GetScrollPos(m_hWnd, SB_VERT);
      const int bottom = top + hit.bottom;
      if (bottom < position || bottom > position + client.Height()) ScrollTo(top + hit.top - kScrollMargin);
    }
    return true;
  }
  ResetFind();
  return false;
}

void CRKControlContainerWnd::EndFind() {
  m_nFindPos = 0;
  for (auto& panel : m_panels) panel->ClearFind();
  if (GetSafeHwnd()) UpdateWindow();
}
