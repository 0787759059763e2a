// VXThumbWnd (VXThumbWnd.h): the selection, the mouse, the keys, the
// scrolling (scroll bar, wheel, drag with momentum, animation), the
// prefetching, the engine's events and the drop target.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "engine/caches/ThumbCache.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/panes/VXThumbWnd.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace {

// OnAppEvent drops engine events whose Major() differs from this value.
constexpr UINT kThumbInputEngineGroup = 10000;

// Gives null when the running application is not a COrvidaApp; OnPrefetchTimer then behaves as if
// the cache had refused and tries again later.
CRKEngine5* ThumbInputEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(VXThumbWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_GETDLGCODE()
ON_WM_KEYDOWN()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_MOUSEWHEEL()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_TIMER()
END_MESSAGE_MAP()

// ---- selection

void VXThumbWnd::ClearFlags(DWORD dwFlags) {
  // These two flags have a shortcut: items carrying either are listed in m_selected, so clearing
  // them touches only that list. Any other bit in dwFlags forces the walk over all items.
  constexpr DWORD kSelection = eFlagCurrent | eFlagMarked;
  if (dwFlags & ~kSelection) {
    for (auto& item : m_items) item->m_dwFlags &= ~dwFlags;
    return;
  }
  for (SItem* item : m_selected) item->m_dwFlags &= ~dwFlags;
  // An entry stays while either flag is left. Clearing eFlagCurrent on an item that is also marked
  // must keep it listed, or a later clearing of the marks would miss it.
  std::erase_if(m_selected, [](const SItem* item) { return !(item->m_dwFlags & kSelection); });
}

// Must follow every setting of eFlagCurrent or eFlagMarked, since ClearFlags finds such items only
// through this list. Repeated entries and entries whose flags are gone do no harm. The list holds
// plain pointers, so an item has to leave it before it is destroyed.
void VXThumbWnd::NoteSelected(SItem& item) {
  // Noted again and again without a clearing, the list is made short again.
  if (m_selected.size() >= 2 * m_items.size() + 64) {
    // std::unique drops only neighbouring repeats, hence the sort by address. With 100 items this
    // runs at 264 entries and leaves at most 100, so its cost is spread over many calls.
    std::sort(m_selected.begin(), m_selected.end());
    m_selected.erase(std::unique(m_selected.begin(), m_selected.end()), m_selected.end());
    std::erase_if(m_selected, [](const SItem* kept) { return !(kept->m_dwFlags & (eFlagCurrent | eFlagMarked)); });
  }
  m_selected.push_back(&item);
}

// The index of the first item flagged current in strip order, or -1 when there is none.
int VXThumbWnd::GetCurrentIndex() const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i]->m_dwFlags & eFlagCurrent) return static_cast<int>(i);
  return -1;
}

// Appends in strip order without emptying ids first, unlike GetVisibleKeys.
void VXThumbWnd::GetMarkedIds(std::vector<UINT>& ids) const {
  for (const auto& item : m_items)
    if (item->m_dwFlags & eFlagMarked) ids.push_back(item->m_dwFileID);
}

// An id that occurs on several items marks each of them, and ids without an item are ignored.
// Every item searches the whole of ids, so the cost is the product of both sizes.
void VXThumbWnd::SetMarked(const std::vector<UINT>& ids, bool bUnmarkOthers) {
  for (auto& item : m_items) {
    if (std::find(ids.begin(), ids.end(), item->m_dwFileID) != ids.end()) {
      item->m_dwFlags |= eFlagMarked;
      NoteSelected(*item);
    } else if (bUnmarkOthers) {
      // The item may stay in m_selected without a flag; the next ClearFlags for the selection
      // drops it.
      item->m_dwFlags &= ~DWORD{eFlagMarked};
    }
  }
  if (m_hWnd) Invalidate(FALSE);
}

// 0 stands for "no current item".
UINT VXThumbWnd::GetCurrentKey() const {
  const SItem* item = GetItem(GetCurrentIndex());
  return item ? item->m_dwFileID : 0;
}

// A cell cut off by the start of the strip does not count: scrolled to 150 with cells at 0, 100
// and 200, the answer is the one at 200.
UINT VXThumbWnd::GetFirstVisibleKey() const {
  if (m_nScrollPos < 0) return 0;
  for (const auto& item : m_items)
    if (item->m_nPosition >= m_nScrollPos) return item->m_dwFileID;
  return 0;
}

// A cell that begins inside the strip is included even if its end is cut off; one that begins
// before the strip is not.
void VXThumbWnd::GetVisibleKeys(std::vector<UINT>& ids) const {
  ids.clear();
  const int end = m_nScrollPos + StripLength();
  for (const auto& item : m_items) {
    // Ending the walk here relies on m_items being ordered by m_nPosition, which MoveItem and the
    // removal of a file both preserve.
    if (item->m_nPosition >= end) break;
    if (item->m_nPosition >= m_nScrollPos) ids.push_back(item->m_dwFileID);
  }
}

// An unknown key still clears the old selection, leaving no item current. With ePropMoveMarks the
// existing marks survive and only the current item changes.
void VXThumbWnd::SelectKey(UINT key, bool bScroll, bool bAnimate) {
  ClearFlags(m_properties.Bool(ePropMoveMarks) ? eFlagCurrent : eFlagCurrent | eFlagMarked);
  const int index = FindItem(key);
  if (SItem* item = GetItem(index)) {
    item->m_dwFlags |= eFlagCurrent;
    NoteSelected(*item);
    if (bScroll) EnsureVisible(index, bAnimate);
  }
  if (m_hWnd) Invalidate(FALSE);
}

// A flag present in both dwSet and dwClear ends up cleared. Nothing is repainted here, so the
// caller has to invalidate the window if the change should show.
bool VXThumbWnd::SetItemFlags(UINT key, DWORD dwSet, DWORD dwClear) {
  SItem* item = GetItem(FindItem(key));
  if (!item) return false;
  item->m_dwFlags = (item->m_dwFlags | dwSet) & ~dwClear;
  if (item->m_dwFlags & (eFlagCurrent | eFlagMarked)) NoteSelected(*item);
  return true;
}

// Moves the item by one place, trading with its neighbour; at either end of the strip nothing
// happens.
void VXThumbWnd::MoveItem(UINT key, bool bBackward) {
  const int index = FindItem(key);
  if (m_items.size() < 2 || index < 0) return;
  const int other = bBackward ? index - 1 : index + 1;
  if (other < 0 || other >= static_cast<int>(m_items.size())) return;
  SItem& a = *m_items[static_cast<size_t>(index)];
  SItem& b = *m_items[static_cast<size_t>(other)];
  // Places belong to the slot, not to the item, so they are traded along with the pointers. With
  // items at 200 and 300, the first takes 300 and the later slot, and positions still rise with
  // the index. The references a and b name the items themselves, so the later swap of slots does
  // not affect them.
  std::swap(a.m_nPosition, b.m_nPosition);
  std::swap(a.m_rcImage, b.m_rcImage);
  std::swap(m_items[static_cast<size_t>(index)], m_items[static_cast<size_t>(other)]);
  // A key shown twice keeps its first index only while neither moves past the other.
  m_bItemIndexValid = false;
  if (m_hWnd) Invalidate(FALSE);
}

// Cells lie at index x (cell + margin) until a removed file leaves a gap,
// which only moves later cells back: the walk may start there.
size_t VXThumbWnd::FirstVisibleIndex() const {
  // The division gives a first guess that is exact while there are no gaps. With a cell of 100 and
  // a pitch of 110, scroll position 1000 gives index 9, at 990. If an earlier file was removed,
  // index 9 lies at 1100, and the walk steps back to index 8, at 990, which still reaches into the
  // strip.
  const int pitch = m_nCell + kMargin;
  if (pitch <= 0 || m_nScrollPos <= 0) return 0;
  size_t first = std::min(m_items.size(), static_cast<size_t>(m_nScrollPos / pitch));
  while (first > 0 && m_items[first - 1]->m_nPosition + m_nCell >= m_nScrollPos) --first;
  return first;
}

// Takes client coordinates and answers -1 outside the strip or between cells. The index holds only
// until m_items changes.
int VXThumbWnd::HitTest(CPoint point) const {
  if (!m_rcStrip.PtInRect(point)) return -1;
  const int end = m_nScrollPos + StripLength();
  for (size_t i = FirstVisibleIndex(); i < m_items.size(); ++i) {
    if (m_items[i]->m_nPosition > end) break;
    if (GetCellRect(*m_items[i]).PtInRect(point)) return static_cast<int>(i);
  }
  return -1;
}

// ---- scrolling

void VXThumbWnd::ScrollTo(int nPosition) {
  // std::clamp needs its upper bound to be no lower than its lower one, which the inner std::max
  // ensures when the scroll range is empty.
  const int position = std::clamp(nPosition, m_nScrollMin, std::max(m_nScrollMin, m_nScrollMax));
  // Judged from the requested position and before m_nScrollPos is overwritten: a request for 520
  // while standing at a maximum of 500 is still reported as forward. m_bForward and the prefetch
  // timer are left to the callers.
  const bool forward = nPosition > m_nScrollPos;
  m_nScrollPos = position;
  if (m_hWnd && m_properties.Bool(ePropScrollBar)) ::SetScrollPos(m_hWnd, m_bVertical ? SB_VERT : SB_HORZ, position, TRUE);
  if (m_hWnd) Invalidate(FALSE);
  Notify(eNotifyScrolled, forward ? 1 : 0);
}

// Brings the item to the middle of the strip, even if it is already in view. With a strip of 1000,
// a cell of 100 and an item at 2000, the target is 2000 - 900 / 2 = 1550. If the cells together
// are shorter than the strip, the target is 0.
void VXThumbWnd::EnsureVisible(int nIndex, bool bAnimate) {
  const SItem* item = GetItem(nIndex);
  if (!item) return;
  const int length = StripLength();
  int target = 0;
  if (static_cast<int>(m_items.size()) * m_nCell >= length)
    target = std::max(0, item->m_nPosition - std::max(0, length - m_nCell) / 2);
  m_bForward = target >= m_nScrollPos;
  if (target != m_nScrollPos) {
    if (bAnimate) {
      SmoothScrollTo(target);
    } else {
      m_nScrollPos = target;
      ScrollTo(target);
      ArmPrefetch();
    }
  }
  if (m_hWnd) Invalidate(FALSE);
}

// The animation covers at most one step (a cell, or a quarter of the strip)
// before the target, however far the target is.
void VXThumbWnd::SmoothScrollTo(int nTarget) {
  // With a cell of 100 and a strip of 1000 the step is 100. Going from 0 to 3000, the origin
  // becomes 2900: the first tick jumps there and only the last 100 are animated.
  const int step = std::min(m_nCell, StripLength() / 4);
  const int distance = std::min(std::abs(nTarget - m_nScrollPos), step);
  m_bForward = m_nScrollPos < nTarget;
  m_nSmoothOrigin = m_bForward ? nTarget - distance : nTarget + distance;
  m_nSmoothDistance = distance;
  m_nSmoothTarget = nTarget;
  m_nSmoothStart = ::GetTickCount64();
  if (!m_hWnd) return;
  ::KillTimer(m_hWnd, eTimerPrefetch);
  // No thumbnails are requested while the strip is moving; OnAnimateTimer arms the prefetch again
  // at the end.
  m_bPrefetchArmed = false;
  ::SetTimer(m_hWnd, eTimerAnimate, kTimerInterval, nullptr);
  m_bAnimating = true;
}

void VXThumbWnd::OnAnimateTimer() {
  const ULONGLONG elapsed = ::GetTickCount64() - m_nSmoothStart;
  if (elapsed < kSmoothDuration) {
    // A quarter of a sine wave starts fast and slows towards the target: at half the duration the
    // factor is about 0.707, so 70 of 100 are covered. Working from elapsed time, not from a count
    // of ticks, keeps the duration fixed when timer messages come late.
    const double factor = std::max(0.0, std::sin(static_cast<double>(elapsed) / kSmoothDuration * std::numbers::pi / 2));
    const int moved = static_cast<int>(m_nSmoothDistance * factor);
    ScrollTo(m_nScrollPos < m_nSmoothTarget ? m_nSmoothOrigin + moved : m_nSmoothOrigin - moved);
  } else {
    ::KillTimer(m_hWnd, eTimerAnimate);
    m_bAnimating = false;
    // An animation that ended short still shows the current item.
    if (m_nScrollPos != m_nSmoothTarget) {
      ScrollTo(m_nScrollPos);
      EnsureVisible(GetCurrentIndex(), false);
    }
    ArmPrefetch();
  }
  Invalidate(FALSE);
}

void VXThumbWnd::OnScroll(int nBar, UINT nSBCode) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  ::GetScrollInfo(m_hWnd, nBar, &info);
  int position = m_nScrollPos;
  switch (nSBCode) {
    // The line commands move by a single unit of position, not by a cell.
    case SB_LINEUP: if (position > m_nScrollMin) --position; break;
    case SB_LINEDOWN: if (position < m_nScrollMax) ++position; break;
    case SB_PAGEUP: position = std::max(m_nScrollMin, position - m_nScrollPage); break;
    case SB_PAGEDOWN: position = std::min(m_nScrollMax, position + m_nScrollPage); break;
    case SB_TOP: position = m_nScrollMin; break;
    case SB_BOTTOM: position = m_nScrollMax; break;
    case SB_THUMBPOSITION:
    // Read from SCROLLINFO because the scroll message itself carries only 16 bits of the position,
    // too few for a long strip.
    case SB_THUMBTRACK: position = info.nTrackPos; break;
    default: break;
  }
  m_bForward = position >= m_nScrollPos;
  ScrollTo(position);
  ArmPrefetch();
  Invalidate(FALSE);
}

void VXThumbWnd::OnHScroll(UINT nSBCode, UINT, CScrollBar*) { OnScroll(SB_HORZ, nSBCode); }
void VXThumbWnd::OnVScroll(UINT nSBCode, UINT, CScrollBar*) { OnScroll(SB_VERT, nSBCode); }

// Touchpads and fine wheels report parts of a notch: they add up, and each
// 120 summed scrolls one step as a notch does.
BOOL VXThumbWnd::OnMouseWheel(UINT, short zDelta, CPoint) {
  // A strip that cannot scroll also collects no wheel remainder.
  if (m_nScrollMax <= 0) return TRUE;
  m_nWheelRest += zDelta;
  // Division truncates towards zero, so the remainder keeps its sign: a sum of -150 gives -1 notch
  // and leaves -30 for the next message.
  const int notches = m_nWheelRest / WHEEL_DELTA;
  m_nWheelRest -= notches * WHEEL_DELTA;
  if (notches == 0) return TRUE;
  // A positive notch moves towards the start. With a page of 900 it covers 450; the floor of 8
  // keeps the wheel working when the page is tiny.
  const int position = m_nScrollPos - notches * std::max(8, m_nScrollPage / 2);
  m_bForward = notches < 0;
  m_nScrollPos = std::clamp(position, 0, m_nScrollMax);
  ArmPrefetch();
  Invalidate(FALSE);
  return TRUE;
}

// ---- mouse

void VXThumbWnd::ApplyClick(int nHit, UINT nFlags) {
  // nHit must be a valid index; OnLButtonDown checks that before calling.
  SItem& hit = *m_items[static_cast<size_t>(nHit)];
  const bool moveMarks = m_properties.Bool(ePropMoveMarks), multi = m_properties.Bool(ePropMultiSelect);
  if (!moveMarks) {
    ClearFlags(eFlagCurrent);
    hit.m_dwFlags = (hit.m_dwFlags & ~DWORD{eFlagMarked}) | eFlagCurrent;
  } else if (multi && (nFlags & MK_CONTROL)) {
    ClearFlags(eFlagCurrent);
    // The exclusive or toggles the mark of the clicked item, while the other marks stay.
    hit.m_dwFlags = (hit.m_dwFlags ^ eFlagMarked) | eFlagCurrent;
  } else if (multi && (nFlags & MK_SHIFT)) {
    // Marks the range from the old current item to the hit, both included, in either direction.
    // Earlier marks stay and the hit becomes current: with 2 current, Shift on 5 marks 2 to 5, and
    // a further Shift on 8 adds 5 to 8.
    const int current = GetCurrentIndex();
    if (current >= 0) {
      m_items[static_cast<size_t>(current)]->m_dwFlags &= ~DWORD{eFlagCurrent};
      for (int i = std::min(current, nHit); i <= std::max(current, nHit); ++i) {
        m_items[static_cast<size_t>(i)]->m_dwFlags |= eFlagMarked;
        NoteSelected(*m_items[static_cast<size_t>(i)]);
      }
    }
    hit.m_dwFlags |= eFlagCurrent;
  } else {
    ClearFlags(eFlagCurrent | eFlagMarked);
    hit.m_dwFlags |= eFlagCurrent | eFlagMarked;
  }
  // Each branch has set eFlagCurrent on the hit, so one call here serves them all; the range above
  // may have noted it already, which is allowed.
  NoteSelected(hit);
}

void VXThumbWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  ::KillTimer(m_hWnd, eTimerAnimate);
  ::KillTimer(m_hWnd, eTimerDrag);
  m_bAnimating = false;
  SetFocus();
  int hit = HitTest(point);
  // With ePropPictureClicks, a press in the cell but beside its picture selects nothing, yet it
  // can still drag the strip.
  if (SItem* item = GetItem(hit); item && m_properties.Bool(ePropPictureClicks) && !item->m_rcImage.PtInRect(point))
    hit = -1;
  const int before = GetCurrentIndex();
  if (hit >= 0) ApplyClick(hit, nFlags);
  m_ptPress = point;
  // OnMouseMove reckons the scroll position from this pair of press point and scroll position, not
  // from the previous move.
  m_nPressPos = m_nScrollPos;
  m_bDragging = true;
  ::SetCapture(m_hWnd);
  m_ptLast = point;
  m_nVelocityX = m_nVelocityY = 0;
  ::KillTimer(m_hWnd, eTimerPrefetch);
  m_bPrefetchArmed = false;
  ::SetTimer(m_hWnd, eTimerDrag, kTimerInterval, nullptr);
  // Sent once the press state is complete, the change of the current item before the click.
  // Pressing the item that was already current sends only the click.
  if (GetCurrentIndex() != before) Notify(eNotifyCurrent);
  if (hit >= 0) Notify(eNotifyClicked);
  Invalidate(FALSE);
}

void VXThumbWnd::OnLButtonUp(UINT, CPoint) {
  if (!m_bDragging) return;
  ::ReleaseCapture();
  // The drag timer is left running on purpose: with m_bDragging false, OnDragTimer turns to
  // momentum and stops itself once the velocity is 0.
  m_bDragging = false;
  ArmPrefetch();
  Invalidate(FALSE);
}

void VXThumbWnd::OnRButtonDown(UINT nFlags, CPoint point) {
  ::KillTimer(m_hWnd, eTimerAnimate);
  m_bAnimating = false;
  SetFocus();
  CWnd::OnRButtonDown(nFlags, point);
}

void VXThumbWnd::OnMouseMove(UINT nFlags, CPoint point) {
  CRect client;
  GetClientRect(&client);
  if (m_bDragging && client.PtInRect(point)) {
    // Last point minus new point, so a pointer moving left or up gives a positive velocity, which
    // is forward along the strip.
    m_nVelocityX = m_ptLast.x - point.x;
    m_nVelocityY = m_ptLast.y - point.y;
    m_ptLast = point;
    const int along = m_bVertical ? point.y : point.x, pressed = m_bVertical ? m_ptPress.y : m_ptPress.x;
    if (along != pressed) {
      m_bForward = along < pressed;
      // Pressed at 300 with the strip at 500, a pointer at 260 gives 540. Counting from the press
      // keeps strip and pointer aligned after the pointer has gone past an end of the range and
      // come back.
      ScrollTo(m_nPressPos + pressed - along);
    }
  } else if (m_bDragging && m_properties.Bool(ePropDragOut) && GetCurrentIndex() >= 0 && StartDrag(nFlags, point)) {
    ::KillTimer(m_hWnd, eTimerAnimate);
    ::KillTimer(m_hWnd, eTimerDrag);
    ::ReleaseCapture();
    // StartDrag has taken over the gesture, so the press ends here. Unlike in OnLButtonUp the drag
    // timer is stopped as well, and no momentum follows.
    m_nHot = -1;
    m_bDragging = false;
    ArmPrefetch();
    Invalidate(FALSE);
  }
  if (m_properties.Bool(ePropLiftHot)) {
    const int hot = HitTest(point);
    if (hot != m_nHot) {
      m_nHot = hot;
      // Windows cancels the leave request once it has sent WM_MOUSELEAVE, so it has to be made
      // again after the pointer returns.
      TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
      ::TrackMouseEvent(&track);
      Invalidate(FALSE);
    }
  }
}

void VXThumbWnd::OnMouseLeave() {
  m_nHot = -1;
  Invalidate(FALSE);
}

// While the button is held the cursor's motion is sampled; after the
// release the last velocity carries the strip on, slowing each tick.
void VXThumbWnd::OnDragTimer() {
  // A resting pointer sends no move messages, so sampling at each tick is what brings the velocity
  // down to 0. Without it, holding still before the release would still fling the strip.
  if (m_bDragging) {
    CPoint cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    m_nVelocityX = m_ptLast.x - cursor.x;
    m_nVelocityY = m_ptLast.y - cursor.y;
    m_ptLast = cursor;
    return;
  }
  // A reference, so that the slowing below is written back to the member for the axis in use.
  int& velocity = m_bVertical ? m_nVelocityY : m_nVelocityX;
  if (velocity == 0) {
    ::KillTimer(m_hWnd, eTimerDrag);
    ArmPrefetch();
    return;
  }
  m_bForward = velocity > 0;
  const int position = m_nScrollPos + velocity;
  // The cut to a whole number is what ends the movement: with a factor of 0.9, say, 10 becomes 9,
  // then 8, and finally 1 becomes 0.
  velocity = static_cast<int>(velocity * kMomentum);
  ScrollTo(position);
}

// With false, OnMouseMove keeps the press going and the strip stays under the pointer's control.
bool VXThumbWnd::StartDrag(DWORD, CPoint) { return false; }

// ---- keys

UINT VXThumbWnd::OnGetDlgCode() { return DLGC_WANTALLKEYS; }

// Expects a non-empty list and a valid nIndex, which OnKeyDown provides; the result is then a
// valid index too. Left and Right alone obey ePropWrapKeys, while Up, Down and the page keys stop
// at the ends.
int VXThumbWnd::KeyTarget(UINT nChar, int nIndex) const {
  const int last = static_cast<int>(m_items.size()) - 1;
  const int page = m_nCell > 0 ? StripLength() / m_nCell : 1;
  const bool wrap = m_properties.Bool(ePropWrapKeys);
  switch (nChar) {
    case VK_PRIOR: return std::max(0, nIndex - page);
    case VK_NEXT: return std::min(last, nIndex + page);
    case VK_HOME: return 0;
    case VK_END: return last;
    case VK_LEFT: return nIndex <= 0 ? (wrap ? last : 0) : nIndex - 1;
    case VK_UP: return std::max(0, nIndex - 1);
    case VK_RIGHT: return nIndex >= last ? (wrap ? 0 : last) : nIndex + 1;
    case VK_DOWN: return std::min(last, nIndex + 1);
    default: return nIndex;
  }
}

// Any key clears the marks; the current item moves (and is marked with
// property 600) as the key says.
void VXThumbWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
  if (m_items.empty()) return;
  const int before = GetCurrentIndex();
  // With no current item the keys start from the first one. As before is then -1, any key makes
  // target differ from it and so reports a new current item.
  const int index = std::max(before, 0);
  ClearFlags(eFlagCurrent | eFlagMarked);
  switch (nChar) {
    case VK_RETURN:
      Notify(eNotifyClicked);
      Notify(eNotifyTab);
      break;
    case VK_TAB: Notify(eNotifyTab); break;
    case VK_ESCAPE: Notify(eNotifyEscape); break;
    case VK_SPACE: Notify(eNotifyClicked); break;
    default: break;
  }
  const int target = KeyTarget(nChar, index);
  SItem& item = *m_items[static_cast<size_t>(target)];
  item.m_dwFlags |= eFlagCurrent;
  if (m_properties.Bool(ePropMoveMarks)) item.m_dwFlags |= eFlagMarked;
  NoteSelected(item);
  if (target != before) {
    Notify(eNotifyCurrent);
    EnsureVisible(target, false);
  }
  Invalidate(FALSE);
}

// ---- timers and prefetching

void VXThumbWnd::OnTimer(UINT_PTR nIDEvent) {
  switch (nIDEvent) {
    case eTimerAnimate: OnAnimateTimer(); break;
    case eTimerDrag: OnDragTimer(); break;
    case eTimerPrefetch: OnPrefetchTimer(); break;
    default: CWnd::OnTimer(nIDEvent); break;
  }
}

// Setting a timer that is already running restarts its countdown, so repeated calls while
// scrolling put the prefetch off until the strip has been quiet for nDelay.
void VXThumbWnd::ArmPrefetch(UINT nDelay) {
  if (!m_hWnd || m_items.size() < kPrefetchMinItems) return;
  ::SetTimer(m_hWnd, eTimerPrefetch, nDelay, nullptr);
  m_bPrefetchArmed = true;
}

// The thumbnails of the cells around the visible ones, more of them ahead
// in the direction of the last scroll, each handed to the cache once.
void VXThumbWnd::OnPrefetchTimer() {
  // Windows timers repeat until they are killed; this makes the prefetch run once per arming.
  if (m_hWnd) ::KillTimer(m_hWnd, eTimerPrefetch);
  m_bPrefetchArmed = false;
  if (m_nCell <= 0) return;
  const int count = static_cast<int>(m_items.size());
  const int first = m_nScrollPos / m_nCell;
  if (first < 0 || first >= count) return;
  // Scrolling back shifts the whole window towards the start. With 10 before, 30 after and a back
  // offset of 20, for example, first index 50 covers 40 to 79 forward and 20 to 59 backward.
  const int offset = m_bForward ? 0 : -kPrefetchBackOffset;
  const int from = std::max(0, first + offset - kPrefetchBefore), to = std::min(count, first + offset + kPrefetchAfter);
  std::vector<UINT> ids;
  for (int i = from; i < to; ++i) {
    const UINT id = m_items[static_cast<size_t>(i)]->m_dwFileID;
    // m_prefetched is indexed by file id, and ids beyond its size count as not yet requested.
    if (!(id < m_prefetched.Size() && m_prefetched.Test(id))) ids.push_back(id);
  }
  if (ids.empty()) return;
  CRKEngine5* engine = ThumbInputEngine();
  CThumbCache* cache = engine ? engine->ThumbCache() : nullptr;
  const DWORD flags = m_properties.Bool(ePropCacheFlag) ? 1 : 0;
  // Ids are recorded only after the cache has taken the list. On a refusal, or without an engine,
  // none is recorded and the retry works out the window afresh from the scroll position of that
  // time.
  if (cache && cache->Prefetch(ids, CSize(m_nPicture, m_nPicture), flags)) {
    for (UINT id : ids) m_prefetched.Set(id);
  } else {
    ArmPrefetch(kPrefetchRetry);
  }
}

// ---- application events

void VXThumbWnd::OnAppEvent(const SAppEvent& event) {
  if (event.m_nType == eAppEventSettingsChanged) {
    ResetProperties();
    Refresh();
    return;
  }
  if (event.m_nType != eAppEventEngine || !event.m_pEvent || event.m_pEvent->Major() != kThumbInputEngineGroup) return;
  const UINT code = event.m_pEvent->Minor();
  // These codes are applied to all items, so the event's file id is not looked at. Setting
  // eFlagReread only marks the items; no image is dropped here.
  if (code == 400 || code == 501 || code == 503) {
    for (auto& item : m_items) item->m_dwFlags |= eFlagReread;
    if (m_hWnd) Invalidate(FALSE);
    return;
  }
  const UINT fileId = event.m_pEvent->Data1();
  const int index = FindItem(fileId);
  if (index < 0) return;
  SItem& item = *m_items[static_cast<size_t>(index)];
  switch (code) {
    case 201:
    case 235:
    case 600:
    case 601:
    case 602:
    case 603: item.m_dwFlags |= eFlagReread; break;
    case 205:
      // The others keep their places: the gap closes at the next layout.
      std::erase(m_withPictures, &item);
      // m_selected, like m_withPictures, refers to the item by address, so both must let go of it
      // before the erase from m_items.
      std::erase(m_selected, &item);
      m_items.erase(m_items.begin() + index);
      // The items behind the removed one have moved down an index, so the lookup from key to index
      // has to be rebuilt.
      m_bItemIndexValid = false;
      std::erase(m_ids, fileId);
      if (m_nHot >= static_cast<int>(m_items.size())) m_nHot = -1;
      break;
    case 240:
    case 301: item.DropImages(); break;
    default: return;
  }
  if (m_hWnd) Invalidate(FALSE);
}

// ---- drops

bool VXThumbWnd::CanDrop(COleDataObject*, DWORD, CPoint) { return false; }
// Does nothing, in keeping with CanDrop, whose false makes the drop target refuse the drag from
// the start.
void VXThumbWnd::Drop(COleDataObject*, DROPEFFECT, CPoint) {}

// Moves the highlight to one item; an index without an item, such as -1, just removes it.
void VXThumbWnd::SetDropHighlight(int nIndex) {
  ClearFlags(eFlagDropHighlight);
  if (SItem* item = GetItem(nIndex)) item->m_dwFlags |= eFlagDropHighlight;
  if (m_hWnd) Invalidate(FALSE);
}

int VXThumbWnd::GetDropItemIndex() const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i]->m_dwFlags & eFlagDropHighlight) return static_cast<int>(i);
  return -1;
}

VXThumbWndDropTarget::~VXThumbWndDropTarget() = default;

// Called from catch handlers only, while the exception is still current. bOther tells that it was
// not a CException and adds a line of text before the exception's own entry. Without a log nothing
// is recorded.
void VXThumbWndDropTarget::LogException(int nLine, bool bOther) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) {
    if (bOther) log->AddFormat(u"The drag into the strip failed (%lu).", 1, nLine, u"VXThumbWnd", 10002ul);
    log->AddCurrentException(nLine, u"VXThumbWnd");
  }
}

// The window layer shows the drag's picture itself (the desktop's drag
// image helper is always there), so an accepted drag shows copy.
DROPEFFECT VXThumbWndDropTarget::OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  VXDropTarget::OnDragEnter(pWnd, pDataObject, dwKeyState, point);
  // Decided after the base handler has run, since m_pWnd and m_data are not set in this class. The
  // answer holds for the whole drag: OnDragOver, OnDragScroll and OnDrop do nothing for the
  // window's content without it.
  m_bAccepted = m_pWnd && m_data.m_nKind != VXDragDropData::eKindNone && m_pWnd->CanDrop(pDataObject, dwKeyState, point);
  return m_bAccepted ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

DROPEFFECT VXThumbWndDropTarget::OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  try {
    VXDropTarget::OnDragOver(pWnd, pDataObject, dwKeyState, point);
    // CanDrop is asked again on each move, so one spot can be refused without ending the
    // acceptance of the drag.
    if (!m_bAccepted || !m_pWnd || !m_pWnd->CanDrop(pDataObject, dwKeyState, point)) return DROPEFFECT_NONE;
    OnDragScroll(pWnd, dwKeyState, point);
    // Comes after the scrolling, so that the cell under the pointer is found at the new scroll
    // position.
    m_pWnd->SetDropHighlight(m_pWnd->HitTest(point));
    return DROPEFFECT_COPY;
  } catch (const CException&) {
    LogException(127, false);
  } catch (...) {
    LogException(135, true);
  }
  // Reached only after an exception: the drag stays refused until it enters the window again.
  m_bAccepted = false;
  return DROPEFFECT_NONE;
}

BOOL VXThumbWndDropTarget::OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) {
  try {
    VXDropTarget::OnDrop(pWnd, pDataObject, dropEffect, point);
    if (m_bAccepted && m_pWnd) {
      m_pWnd->Drop(pDataObject, dropEffect, point);
      m_pWnd->SetDropHighlight(-1);
    }
  } catch (const CException&) {
    LogException(178, false);
  } catch (...) {
    LogException(183, true);
  }
  // Runs after a failed drop too, so an exception in Drop leaves no highlight behind.
  if (m_pWnd) {
    m_pWnd->SetDropHighlight(-1);
    m_pWnd->Invalidate(FALSE);
  }
  m_bAccepted = false;
  return FALSE;
}

void VXThumbWndDropTarget::OnDragLeave(CWnd* pWnd) {
  VXDropTarget::OnDragLeave(pWnd);
  if (m_pWnd) m_pWnd->SetDropHighlight(-1);
  m_bAccepted = false;
}

BOOL VXThumbWndDropTarget::OnDragScroll(CWnd*, DWORD, CPoint point) {
  // The result is TRUE on every path, and OnDragOver ignores it.
  if (!m_bAccepted || !m_pWnd || !m_pWnd->GetSafeHwnd()) return TRUE;
  CRect client;
  m_pWnd->GetClientRect(&client);
  const bool vertical = m_pWnd->IsVertical();
  const int along = vertical ? point.y : point.x;
  const int start = vertical ? client.top : client.left, end = vertical ? client.bottom : client.right;
  // The closer to the edge, the bigger the step. With a zone of 30 and a client area from 0 to
  // 500, a pointer at 10 scrolls back by 20 and one at 490 forward by 20; ScrollTo keeps the
  // result in range.
  if (along < start + kScrollZone)
    m_pWnd->ScrollTo(m_pWnd->GetScrollPos() - (start + kScrollZone - along));
  else if (along >= end - kScrollZone)
    m_pWnd->ScrollTo(m_pWnd->GetScrollPos() + (along - (end - kScrollZone)));
  return TRUE;
}
