// VXFileWnd: selection, focus, the mouse and dragging the selection (see
// VXFileWnd.h). Every command that acts on files reads the selection
// through GetSelectedFileIds, so each change here keeps m_nFocus (the
// anchor) an index into m_items or -1.
#include <algorithm>
#include <exception>
#include <utility>

#include "base/RKException.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKFileGroup.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXDataSource.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/filewnd/VXFileWndDropTarget.h"
#include "src/app/filewnd/VXFileWndGroup.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/mainframe/MainFrame.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace {

// Keeps selection and focus as flag bits on the window's items and turns mouse input and commands
// into changes of those bits. A handler hit-tests the point, changes flags through the selection
// and focus methods, tells the panes and asks for a repaint. The focus flag and m_nFocus are
// separate: the flag marks the focused item, m_nFocus is the anchor for ranges and stepping, and a
// Shift-click leaves them on different items. A press on a selected cell keeps the selection so
// that a drag can take it whole; the button's release reduces it to one cell if no drag began.
constexpr const char16_t* kSelectionSource = u"VXFileWnd";
// The test is inclusive: a pointer 1 pixel away on both axes is still a click, 2 pixels on either
// axis may start a drag.
constexpr int kSelectionDragSlack = 1;

// Null when the application object is of another type, so each caller checks the result before
// using it.
CRKEngine5* SelectionEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

bool SelectionInBatch() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app && app->GetRunningBatchType() != 0;
}

// The high bit of the key state means that the key is down.
bool SelectionAltDown() { return (::GetKeyState(VK_MENU) & 0x8000) != 0; }

}  // namespace

// ---- selection and focus

void VXFileWnd::InvalidateShownStates(const std::function<bool(const VXFileWndItem&)>& changed) {
  if (!m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  // Cells lie in the laid-out area's coordinates, as MappedTiles places them.
  const CPoint shift(m_rcContent.left - m_ptTopOffset.x - (m_layout.IsGrid() ? m_nHScroll : 0),
                     m_rcContent.top - m_ptTopOffset.y);
  // Walks the rows from the top one, adding up heights to know where each lies in the client area.
  // Rows that are not drawable add nothing, and the walk ends at the content's bottom, so the cost
  // follows what is on screen and not the number of items.
  int y = m_rcContent.top;
  for (int row = std::max(0, m_nTopRow); row < static_cast<int>(m_rows.size()) && y < m_rcContent.bottom; ++row) {
    if (!IsRowDrawable(row)) continue;
    const SRow& r = m_rows[row];
    const int top = y;
    y += r.nHeight;
    if (!r.pGroup || r.nHeight <= 0) continue;
    // Header rows are repainted whatever the predicate says, since it judges items only.
    if (!r.bItems) {
      const CRect header(client.left, top, client.right, y);
      InvalidateRect(&header, FALSE);
      continue;
    }
    int first = 0, end = 0;
    if (!RowItemRange(row, first, end)) continue;
    for (int i = first; i < end; ++i) {
      const VXFileWndItem* cell = r.pGroup->m_items[i];
      if (!changed(*cell)) continue;
      // With the content at x 10, no top offset and a grid scrolled by 50, the shift is -40, so a
      // cell at x 120 is shown at 80. The margin covers what a cell paints outside its rectangle,
      // and the cut with m_rcContent keeps the repaint inside the content.
      CRect shown = cell->m_rcCell;
      shown.OffsetRect(shift);
      shown.InflateRect(VXFileWndGroup::kCellOverdraw, VXFileWndGroup::kCellOverdraw);
      if (shown.IntersectRect(&shown, &m_rcContent)) InvalidateRect(&shown, FALSE);
    }
  }
}

void VXFileWnd::ClearSelection() {
  // The repaint is asked for first because the predicate reads the flag that the next line
  // removes; the other way round no cell would match.
  InvalidateShownStates([](const VXFileWndItem& item) { return item.IsSelected(); });
  // The first argument masks the flags to keep, the second gives those to add. The panes are not
  // told here; that is left to the callers.
  m_items.ChangeFlagsAll(~DWORD(VXFileWndItem::eFlagSelected), 0);
}

void VXFileWnd::ClearFocus(bool notify) {
  // As in ClearSelection, the cells must be found while they still carry the flag.
  InvalidateShownStates([](const VXFileWndItem& item) { return item.IsFocused(); });
  bool had = false;
  // Clears the flag wherever it is set, each search starting one past the last hit. m_nFocus stays
  // as it is, which lets a caller drop the focus and still use the anchor for a range.
  for (int i = m_items.FindFlag(VXFileWndItem::eFlagFocused); i >= 0;
       i = m_items.FindFlag(VXFileWndItem::eFlagFocused, static_cast<size_t>(i) + 1)) {
    m_nLastFocusFile = m_items.FileIdAt(static_cast<size_t>(i));
    m_items.SetFlagsAt(static_cast<size_t>(i), m_items.FlagsAt(static_cast<size_t>(i)) & ~DWORD(VXFileWndItem::eFlagFocused));
    had = true;
  }
  if (had && notify) NotifyPanes(nullptr, ePanesAll, 0, 0, true);
}

void VXFileWnd::SetItemSelected(VXFileWndItem* item, bool select, bool clearOthers) {
  if (!item) return;
  // The others are cleared before the item's own flag is set, otherwise the item would lose it
  // again. The focus is not touched.
  if (clearOthers) ClearSelection();
  item->m_nFlags = select ? (item->m_nFlags | VXFileWndItem::eFlagSelected) : (item->m_nFlags & ~VXFileWndItem::eFlagSelected);
  NotifyPanes(&item->m_file, ePanesSelection, 0, 0, true);
  InvalidateShownStates([item](const VXFileWndItem& shown) { return &shown == item; });
}

void VXFileWnd::SetFocusItem(int index, bool focus, bool extra) {
  VXFileWndItem* item = GetItem(index);
  // An item that already has the focus ends the call here: no notice to the panes and no change of
  // m_nFocus. Callers that need the full effect clear the focus first.
  if (!item || (focus && item->IsFocused())) return;
  ClearFocus(false);
  item->m_nFlags = focus ? (item->m_nFlags | VXFileWndItem::eFlagFocused) : (item->m_nFlags & ~VXFileWndItem::eFlagFocused);
  // The anchor moves to the index even when the focus is being taken away.
  m_nFocus = index;
  if (focus) NotifyPanes(&item->m_file, ePanesAll, 0, extra ? 1 : 0, true);
  // The frame's status bar names the focused file with its date, after
  // the window shows the focus (laying out its markup takes longer than
  // the window's repaint).
  if (focus && dynamic_cast<CMainFrame*>(AfxGetMainWnd())) {
    m_nFocusedFileShown = item->m_nFileID;
    StartTimer(kTimerFocusedFile, kFocusedFileDelay);
  }
  InvalidateShownStates([item](const VXFileWndItem& shown) { return &shown == item; });
}

size_t VXFileWnd::SelectFileIds(const std::vector<UINT>& ids, UINT focusFile) {
  // Step 1.
  ClearSelection();
  ClearFocus(true);
  // Step 2: the filter answers later; the timer selects then.
  if (m_bFilterPending) {
    // A later request overwrites an earlier one that still waits. The caller gets 0, as nothing is
    // selected yet.
    m_pendingSelection = ids;
    m_nPendingSelectionFocus = focusFile;
    m_nPendingSelectionRef = m_nRefId;
    StartTimer(kTimerPendingSelection, kPendingSelectionDelay);
    return 0;
  }
  // Step 3.
  if (IsDisplayPaused() && focusFile != 0)
    VXSettingsStore::DBIDInstance()->SetInt64U(ViewStateKey(u"f"), focusFile);
  // Step 4.
  size_t selected = 0;
  // The first item of the focus file wins when the file is shown more than once; the others are
  // still selected.
  VXFileWndItem* remembered = nullptr;
  // Nothing wanted touches no item (a reload of a large set asks often).
  std::vector<size_t> wanted;
  m_items.IndexesOfFiles(ids, wanted);
  for (const size_t i : wanted) {
    VXFileWndItem* item = m_items[i];
    item->m_nFlags |= VXFileWndItem::eFlagSelected;
    ++selected;
    NotifyPanes(&item->m_file, ePanesSelection, 0, 0, true);
    if (focusFile != 0 && item->m_nFileID == focusFile && !remembered) remembered = item;
  }
  // Step 5: a file hidden in the window stands in by its master or its stack's top.
  if (focusFile != 0 && !remembered)
    if (CRKEngine5* engine = SelectionEngine()) {
      // Version masters are asked first, and the first one found is used. The stack's top is
      // looked up only when there is no master, and standIn stays 0 when neither exists.
      CRKRelationManager& relations = engine->RelationManager();
      UINT standIn = 0;
      std::vector<SRelationLink> masters;
      if (relations.GetLinkMasters(focusFile, masters, 0, eRelationVersion) && !masters.empty()) {
        standIn = masters.front().Oid;
      } else {
        UINT stack = 0, top = 0;
        if (relations.StackGetStack(focusFile, eRelationStack, stack) && relations.StackGetTop(stack, top)) standIn = top;
      }
      if (standIn != 0)
        for (int i = m_items.FindFileId(standIn); i >= 0; i = m_items.FindFileId(standIn, static_cast<size_t>(i) + 1)) {
          VXFileWndItem* item = m_items[static_cast<size_t>(i)];
          // Counts only items that were not selected above. If ids holds file 7 and the focus file
          // 9 has 7 as its master, one shown item of file 7 gives a result of 1, not 2, and that
          // item gets the focus.
          if (!item->IsSelected()) ++selected;
          item->m_nFlags |= VXFileWndItem::eFlagSelected;
          NotifyPanes(&item->m_file, ePanesSelection, 0, 0, true);
          if (!remembered) remembered = item;
        }
    }
  // Step 6.
  if (remembered) FocusRemembered(remembered);
  if (m_hWnd) Invalidate(FALSE);
  return selected;
}

void VXFileWnd::FocusRemembered(VXFileWndItem* item) {
  // Written under the same key that SelectFileIds uses for a paused display, and written even when
  // the item already has the focus.
  VXSettingsStore::DBIDInstance()->SetInt64U(ViewStateKey(u"f"), item->m_nFileID);
  if (!item->IsFocused()) {
    ClearFocus(false);
    item->m_nFlags |= VXFileWndItem::eFlagFocused;
    // This path sets the flag and the anchor itself instead of calling SetFocusItem, so the timer
    // for the focused file is not started.
    m_nFocus = GetItemIndex(item);
    NotifyPanes(&item->m_file, ePanesAll, 0, 0, true);
  }
  EnsureRowVisible(item->m_nRow);
}

void VXFileWnd::MoveFocus(bool forward, bool select, bool keepSelection, bool ensureVisible) {
  const int count = static_cast<int>(m_items.size());
  if (count == 0) return;
  int target = 0;
  // With a single item the target can be the item that already has the focus; clearing the flag
  // first makes SetFocusItem run in full and tell the panes again.
  if (count == 1) {
    ClearSelection();
    ClearFocus(false);
  } else {
    // Steps wrap at both ends. With 5 items, forward from 4 goes to 0 and backward from 0 goes to
    // 4; with no anchor (-1), forward starts at 0 and backward at 4.
    if (forward)
      target = m_nFocus + 1 >= count || m_nFocus < 0 ? (m_nFocus < 0 ? 0 : 0) : m_nFocus + 1;
    else
      target = m_nFocus <= 0 ? count - 1 : m_nFocus - 1;
    if (!keepSelection) ClearSelection();
    ClearFocus(false);
  }
  VXFileWndItem* item = m_items[target];
  if (select) SetItemSelected(item, true, true);
  SetFocusItem(target, true, false);
  if (ensureVisible) EnsureRowVisible(item->m_nRow);
}

void VXFileWnd::GetSelectedItems(std::vector<VXFileWndItem*>& items, bool addFocused) const {
  items.clear();
  VXFileWndItem* focused = nullptr;
  std::vector<size_t> flagged;
  // One search finds both flags, so an item with only the focus comes back too and must be sorted
  // out below. The pointers handed out still belong to the window and end with RemoveFileItems.
  m_items.IndexesWithFlag(VXFileWndItem::eFlagSelected | VXFileWndItem::eFlagFocused, flagged);
  for (const size_t i : flagged) {
    VXFileWndItem* item = m_items[i];
    if (item->IsSelected()) items.push_back(item);
    if (item->IsFocused() && !focused) focused = item;
  }
  // A focused item that is not selected goes last, whatever its place in the window; a selected
  // one is already in the list.
  if (addFocused && focused && !focused->IsSelected()) items.push_back(focused);
}

void VXFileWnd::GetSelectedFileIds(std::vector<UINT>& ids, bool addFocused) const {
  ids.clear();
  // A paused display reports no selection at all, not even the focused file.
  if (IsDisplayPaused()) return;
  m_items.UniqueFileIds(ids, true);
  // The id is compared, not the item: the focused item may be unselected while another item of the
  // same file is selected, and the file must not be listed twice.
  if (addFocused)
    if (const int focused = m_items.FindFlag(VXFileWndItem::eFlagFocused); focused >= 0)
      if (const UINT id = m_items.FileIdAt(static_cast<size_t>(focused)); std::find(ids.begin(), ids.end(), id) == ids.end())
        ids.push_back(id);
}

// One file can have several items, so the search goes on from one past each hit.
void VXFileWnd::FindItemsOfFile(UINT fileId, std::vector<VXFileWndItem*>& items) const {
  items.clear();
  for (int i = m_items.FindFileId(fileId); i >= 0; i = m_items.FindFileId(fileId, static_cast<size_t>(i) + 1))
    items.push_back(m_items[static_cast<size_t>(i)]);
}

void VXFileWnd::GetAllFileIds(CBitVector& ids, bool excludeHidden) const {
  // The files come from m_pGroup and not from the items; without a group the result is empty.
  ids.Reset();
  if (m_pGroup) m_pGroup->GetFiles(ids, true);
  // The hidden set can reach beyond the result: with a size of 100, a hidden id of 250 is passed
  // over instead of being cleared out of range.
  if (excludeHidden)
    for (UINT i = m_hidden.NextSet(0); i != CBitVector::npos; i = m_hidden.NextSet(i + 1))
      if (i < ids.Size()) ids.Clear(i);
}

void VXFileWnd::GetShownFileIds(CBitVector& ids, bool excludeHidden) const {
  // While the display is paused the items are not consulted, and the group's files stand in for
  // them.
  if (IsDisplayPaused()) {
    GetAllFileIds(ids, excludeHidden);
    return;
  }
  ids.Reset();
  for (size_t i = 0; i < m_items.size(); ++i) ids.Set(m_items.FileIdAt(i));
  if (excludeHidden)
    for (UINT i = m_hidden.NextSet(0); i != CBitVector::npos; i = m_hidden.NextSet(i + 1))
      if (i < ids.Size()) ids.Clear(i);
}

UINT VXFileWnd::GetFocusedFileId() const {
  const VXFileWndItem* item = GetFocusedItem();
  // 0 stands for no focus, which is why callers test the id against 0 before using it.
  return item ? item->m_nFileID : 0;
}

VXFileWndItem* VXFileWnd::GetFocusedItem() const {
  // Found by the flag and not by m_nFocus, since after a Shift-click the anchor lies on another
  // item.
  const int focused = m_items.FindFlag(VXFileWndItem::eFlagFocused);
  return focused >= 0 ? m_items[static_cast<size_t>(focused)] : nullptr;
}

VXFileWndItem* VXFileWnd::GetItem(int index) const {
  // The bounds check lets callers pass -1 or an old index and simply get null.
  return index >= 0 && index < static_cast<int>(m_items.size()) ? m_items[index] : nullptr;
}

int VXFileWnd::GetItemIndex(const VXFileWndItem* item) const {
  return m_items.IndexOf(item);
}

int VXFileWnd::GetFirstSelectedIndex() const {
  return m_items.FindFlag(VXFileWndItem::eFlagSelected);
}

int VXFileWnd::GetLastSelectedIndex() const {
  for (int i = static_cast<int>(m_items.size()) - 1; i >= 0; --i)
    if (m_items.IsSelectedAt(static_cast<size_t>(i))) return i;
  return -1;
}

bool VXFileWnd::IsFirstSelectedChangeable() const {
  const VXFileWndItem* first = GetItem(GetFirstSelectedIndex());
  CRKEngine5* engine = SelectionEngine();
  // False as well when nothing is selected or there is no engine.
  return first && engine && engine->IsFileMutable(first->m_nFileID);
}

VXFileWndItem* VXFileWnd::GetCurrentItem() const {
  // The order of preference is the focused item, the first selected one, then the first item in a
  // drawable row from the top row on. Null only when all three fail.
  if (VXFileWndItem* focused = GetFocusedItem()) return focused;
  if (VXFileWndItem* selected = GetItem(GetFirstSelectedIndex())) return selected;
  for (int r = std::max(0, m_nTopRow); r < static_cast<int>(m_rows.size()); ++r) {
    int first = 0, end = 0;
    if (IsRowDrawable(r) && RowItemRange(r, first, end)) return m_rows[r].pGroup->m_items[first];
  }
  return nullptr;
}

int VXFileWnd::GetFocusedRelationState() const {
  const VXFileWndItem* item = GetFocusedItem();
  if (!item) return 0;
  // The stack is tested first, so an item that is both in a stack and has versions counts as 1.
  if (item->m_nRelationState & VXFileWndItem::eRelStackMember) return 1;
  if (item->m_nRelationState & VXFileWndItem::eRelHasVersions) return 2;
  return 0;
}

bool VXFileWnd::GetFocusedSetFiles(std::vector<UINT>& ids) {
  ids.clear();
  const VXFileWndItem* item = GetFocusedItem();
  CRKEngine5* engine = SelectionEngine();
  if (!item || !engine) return false;
  CRKRelationManager& relations = engine->RelationManager();
  const int state = GetFocusedRelationState();
  if (state == 1) {
    relations.StackGetElements(item->m_nStackID, ids);
  } else if (state == 2) {
    std::vector<SRelationLink> links;
    relations.GetRelationInfo(item->m_nFileID, links, false, eRelationVersion);
    // The focused file goes in first, so a file with no usable links still gives a set of one.
    // Links with id 0 and repeated ids are left out.
    ids.push_back(item->m_nFileID);
    for (const SRelationLink& link : links)
      if (link.Oid != 0 && std::find(ids.begin(), ids.end(), link.Oid) == ids.end()) ids.push_back(link.Oid);
  }
  if (ids.empty()) return false;
  // The sort sets the final order, so callers cannot count on the focused file being first.
  SortFileIds(ids, m_pGroup ? m_pGroup->Oid() : 0);
  return true;
}

// The hover names an index of m_items and the rows name item positions in
// their groups: both go stale with any removal, so the hover goes at once
// and a deferred layout leaves the rows to RowItemRange's bounds.
void VXFileWnd::RemoveFileItems(const std::vector<VXFileWndItem*>& items) {
  if (items.empty()) return;
  // Noted before the loop, as the focused item may be among those deleted there.
  const UINT focusedFile = GetFocusedFileId();
  if (VXFileWndItem* anchor = GetItem(m_nFocus))
    anchor->m_nFlags &= ~(VXFileWndItem::eFlagSelected | VXFileWndItem::eFlagFocused);
  ClearHover();
  // A drag in progress may aim at one of them; its drop hit-tests again.
  if (m_dropTarget) m_dropTarget->ForgetTarget();
  m_fileIndex.Drop();  // it names the items about to be freed
  for (VXFileWndItem* item : items) {
    const int index = GetItemIndex(item);
    // An item that is not in m_items is neither removed nor freed.
    if (index < 0) continue;
    // The groups, the item list and the waiting notice all point at the item or into it, so each
    // must let go before the delete below.
    for (VXFileWndGroup* group : m_groups) group->RemoveItem(item, true);
    m_items.erase(m_items.begin() + index);
    if (m_pendingNotify.pFile == &item->m_file) m_pendingNotify.pFile = nullptr;
    if (m_pGroup) m_pGroup->RemoveFile(item->m_nFileID);
    delete item;
  }
  // During a batch the layout is only marked as due, so that it is not redone for each removal.
  // The maximum keeps a stronger request: a pending 2 stays 2.
  if (SelectionInBatch())
    m_nPendingLayout = std::max(m_nPendingLayout, 1);
  else
    RecalcLayout(false);
  if (m_items.empty()) {
    m_nFocus = -1;
  } else if (const int kept = FindFirstItemOf(focusedFile); focusedFile != 0 && kept >= 0) {
    // Another item of the focused file is still there, so focus and selection go to it and the
    // panes stay with the same file.
    VXFileWndItem* item = m_items[kept];
    item->m_nFlags |= VXFileWndItem::eFlagSelected;
    SetFocusItem(kept, true, false);
    EnsureRowVisible(item->m_nRow);
  } else {
    // The focus goes to whatever now stands at the old place. With an anchor of 9 and 7 items left
    // it is index 6; an anchor of -1 becomes 0.
    const int index = std::clamp(m_nFocus, 0, static_cast<int>(m_items.size()) - 1);
    VXFileWndItem* item = m_items[index];
    item->m_nFlags |= VXFileWndItem::eFlagSelected | VXFileWndItem::eFlagFocused;
    m_nFocus = index;
    EnsureRowVisible(item->m_nRow);
    NotifyPanes(&item->m_file, ePanesAll, 0, 0, true);
  }
  // Remembers the file that lost the focus, but only if the focus did end on another file or on
  // none.
  if (focusedFile != 0 && focusedFile != GetFocusedFileId()) m_nLastFocusFile = focusedFile;
  if (m_hWnd) Invalidate(FALSE);
}

// ---- the mouse

// Only items the user sees: a range across a collapsed group leaves its
// files out, so that no command acts on files nobody saw selected.
void VXFileWnd::SelectRange(int from, int to, bool select) {
  // Both ends are included and may come in either order: 5 to 2 covers 2, 3, 4 and 5. Indexes
  // outside the list are cut off. The panes are not told, so the caller does that once for the
  // whole range.
  if (from > to) std::swap(from, to);
  for (int i = std::max(0, from); i <= to && i < static_cast<int>(m_items.size()); ++i)
    if (HasRowAt(static_cast<size_t>(i))) {
      const DWORD flags = m_items.FlagsAt(static_cast<size_t>(i));
      m_items.SetFlagsAt(static_cast<size_t>(i), select ? (flags | VXFileWndItem::eFlagSelected)
                                                       : (flags & ~DWORD(VXFileWndItem::eFlagSelected)));
    }
  if (m_hWnd) Invalidate(FALSE);
}

void VXFileWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  // Must be read before SetFocus below, after which the window has the focus and a click that only
  // activated it could not be told from others.
  m_bClickFocus = ::GetFocus() != m_hWnd;
  CWnd::OnLButtonDown(nFlags, point);
  SetFocus();
  m_ptMouseDown = point;
  m_nMouseDownGroup = -1;
  const bool ctrl = (nFlags & MK_CONTROL) != 0, shift = (nFlags & MK_SHIFT) != 0;
  int row = -1, q = -1;
  const int element = HitTestRow(point, row) ? HitTestElement(point, row, q) : eElemNone;
  m_pGroupPress = nullptr;
  if (row >= 0) {
    VXFileWndGroup* group = m_rows[row].pGroup;
    m_nMouseDownGroup = group->ID();
    // The group's own elements (its button, an icon, the stars, a badge) take the press whole.
    if (group->OnLButtonDown(nFlags, GroupPoint(point))) {
      m_pGroupPress = group;
      m_bClickFocus = false;
      return;
    }
  }
  VXFileWndItem* item = element == eElemCell ? GetItem(q) : nullptr;
  if (!item) {
    // A click on empty space clears the selection only if the window already had the focus and no
    // modifier is held, so that activating the window or missing a cell with Ctrl held loses
    // nothing.
    if (!m_bClickFocus && !ctrl && !shift && !SelectionAltDown()) {
      ClearSelection();
      ClearFocus(true);
    }
    return;
  }
  const int anchor = m_nFocus < 0 ? 0 : m_nFocus;
  if (ctrl && shift) {
    ClearFocus(false);
    // The whole range takes the state opposite to the clicked item's; items outside it keep
    // theirs. SetFocusItem at the end then moves the anchor to the clicked item.
    const bool select = !item->IsSelected();
    SelectRange(anchor, q, select);
    NotifyPanes(&item->m_file, ePanesSelection, 0, 0, true);
  } else if (ctrl) {
    ClearFocus(false);
    SetItemSelected(item, !item->IsSelected(), false);
  } else if (shift) {
    ClearFocus(false);
    // The old range goes first, so a second Shift-click can shrink or turn it. With the anchor at
    // 3, a click on 7 selects 3 to 7, and a next one on 1 selects 1 to 3.
    ClearSelection();
    SelectRange(anchor, q, true);
    NotifyPanes(&item->m_file, ePanesSelection, 0, 0, true);
    // SetFocusItem moves m_nFocus to the clicked item, hence the next line puts it back.
    SetFocusItem(q, true, true);
    m_nFocus = anchor;  // the anchor stays for the next Shift-click
    return;
  } else {
    if (!m_bClickFocus && !item->IsFocused()) ClearFocus(false);
    // An item that is already selected leaves a multiple selection alone, because this press may
    // begin a drag of all of it. OnLButtonUp does the reducing.
    if (!item->IsSelected()) SetItemSelected(item, true, true);
    if (item->IsFocused()) return;
  }
  SetFocusItem(q, true, true);
}

void VXFileWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  CWnd::OnLButtonUp(nFlags, point);
  // Takes the press and clears it in one step, so the group that got the button's press gets its
  // release exactly once.
  if (VXFileWndGroup* group = std::exchange(m_pGroupPress, nullptr)) {
    group->OnLButtonUp(nFlags, GroupPoint(point));
    m_nMouseDownGroup = -1;
    if (m_hWnd) Invalidate(FALSE);
    return;
  }
  // The click that gave the window its focus ends here and does not reduce the selection. The
  // release after a double-click takes this way too.
  if (m_bClickFocus) {
    m_bClickFocus = false;
    return;
  }
  m_tZoomChanged = 0;
  int row = -1, p = -1;
  const int element = HitTestRow(point, row) ? HitTestElement(point, row, p) : eElemNone;
  VXFileWndItem* item = element == eElemCell ? GetItem(p) : nullptr;
  const bool modifiers = (nFlags & (MK_CONTROL | MK_SHIFT)) != 0;
  // m_nMouseDownGroup is -1 when the press hit no row or when StartDrag has taken it over; in both
  // cases the selection must stay.
  if (item && !modifiers && item->IsSelected() && m_nMouseDownGroup != -1) {
    const int selected = static_cast<int>(m_items.CountFlag(VXFileWndItem::eFlagSelected));
    // One item is selected but the anchor is elsewhere, for instance after a Shift-click; the
    // focus and the anchor are brought to the clicked cell.
    if (selected == 1 && m_nFocus != p) {
      ClearFocus(true);
      SetFocusItem(p, true, true);
    } else if (selected > 1) {
      // A plain click on one of several selected cells keeps it alone.
      ClearSelection();
      ClearFocus(true);
      SetItemSelected(item, true, false);
      SetFocusItem(p, true, true);
    }
  }
  m_ptMouseDown = CPoint(-1, -1);
  m_nMouseDownGroup = -1;
}

void VXFileWnd::OnLButtonDblClk(UINT nFlags, CPoint point) {
  CWnd::OnLButtonDblClk(nFlags, point);
  const bool hadFocus = ::GetFocus() == m_hWnd;
  // Set whatever the focus was, so that the button's release that follows returns early and leaves
  // selection and focus to the double-click's action.
  m_bClickFocus = true;
  SetFocus();
  m_ptMouseDown = point;
  int row = -1, q = -1;
  const int element = HitTestRow(point, row) ? HitTestElement(point, row, q) : eElemNone;
  if (row >= 0) m_nMouseDownGroup = m_rows[row].pGroup->ID();
  if (element != eElemCell) {
    if (hadFocus) {
      ClearSelection();
      ClearFocus(true);
    }
    return;
  }
  // A double-click on the focused cell's own elements is theirs.
  const VXFileWndItem* focused = GetFocusedItem();
  // The action concerns the focused item, which the first click of the pair normally set.
  if (!focused) return;
  CRect cell;
  // An icon's area is a square of its height, placed from the cell's corner. With the cell at
  // (100, 50), an icon at (4, 6) of height 16 takes x 104 to 120 and y 56 to 72.
  if (GetCellClientRect(*focused, cell))
    for (const VXFileWndItem::SStateIcon& icon : focused->m_stateIcons)
      if (CRect(cell.left + icon.x, cell.top + icon.y, cell.left + icon.x + icon.nHeight, cell.top + icon.y + icon.nHeight)
              .PtInRect(point))
        return;
  RunDoubleClickAction(DoubleClickChoice((nFlags & MK_CONTROL) != 0, (nFlags & MK_SHIFT) != 0));
}

void VXFileWnd::OnRButtonDown(UINT nFlags, CPoint point) {
  CWnd::OnRButtonDown(nFlags, point);
  SetFocus();
  m_ptMouseDown = CPoint(-1, -1);
  // Reset at each right press, so that a group command falls back to the focused item's group
  // unless this press hits a header or a key item.
  m_pContextGroup = nullptr;
  int row = -1, q = -1;
  const int element = HitTestRow(point, row) ? HitTestElement(point, row, q) : eElemNone;
  if (element == eElemHeader || element == eElemHeaderText || element == eElemKeyItem) {
    // The group menu and the key item's menu come with WM_CONTEXTMENU.
    m_pContextGroup = m_rows[row].pGroup;
    return;
  }
  VXFileWndItem* item = element == eElemCell ? GetItem(q) : nullptr;
  if (!item) return;
  // A right-click on a selected cell keeps the whole selection, so the menu applies to all of it;
  // on any other cell that cell becomes the only one.
  if (!item->IsSelected()) ClearSelection();
  SetItemSelected(item, true, false);
  SetFocusItem(q, true, false);
}

void VXFileWnd::HoverOff() {
  // Row and item are copied first, because ClearHover forgets them and the redraw still needs to
  // know where the hover was.
  const int row = m_nHoverRow;
  VXFileWndItem* item = GetItem(m_nHoverItem);
  ClearHover();
  if (row >= 0) RedrawRow(true, row, item);
}

void VXFileWnd::OnMouseMove(UINT nFlags, CPoint point) {
  CWnd::OnMouseMove(nFlags, point);
  // While a group's own element holds the press, all moves go to that group: no hover changes and
  // no drag can start.
  if (VXFileWndGroup* group = m_pGroupPress) {
    group->OnMouseMove(nFlags, GroupPoint(point));
    return;
  }
  const bool left = (nFlags & MK_LBUTTON) != 0;
  if (!left) m_tZoomChanged = 0;
  // Windows also sends move messages when the pointer has not moved; those are dropped here.
  if (point == m_ptLastMove) return;
  m_ptLastMove = point;
  int row = -1, index = -1;
  const int element = HitTestRow(point, row) ? HitTestElement(point, row, index) : eElemNone;
  // A cell's frame does not count as its item, so the index is -1 there although the item itself
  // is still marked as hovered below.
  const int hoverItem = element == eElemCell ? index : -1;
  if (row != m_nHoverRow || hoverItem != m_nHoverItem) HoverOff();
  if (element == eElemHeader || element == eElemHeaderText) {
    VXFileWndGroup* group = m_rows[row].pGroup;
    m_nHoverRow = row;
    group->m_nFlags |= VXFileWndGroup::eFlagHovered;
    if (VXFileWndItem* key = group->GetKeyItem()) key->m_nFlags &= ~VXFileWndItem::eFlagHovered;
    RedrawRow(true, row, nullptr);
  } else if (element == eElemCell || element == eElemCellFrame) {
    VXFileWndItem* item = GetItem(index);
    if (item) {
      // With the space bar held, moving over the cells previews each file as it is reached. The
      // remembered id stops repeated notices while the pointer stays on the same file.
      if ((::GetKeyState(VK_SPACE) & 0x8000) && item->m_nFileID != m_nLastSpaceFile) {
        m_nLastSpaceFile = item->m_nFileID;
        NotifyPanes(&item->m_file, ePanePreview, 0, 0, true);
      }
      const bool was = (item->m_nFlags & VXFileWndItem::eFlagHovered) != 0;
      item->m_nFlags |= VXFileWndItem::eFlagHovered;
      m_nHoverRow = row;
      m_nHoverItem = hoverItem;
      // Redrawn only when the flag is new, so that moving inside one cell does not repaint it each
      // time.
      if (!was) RedrawRow(true, row, item);
    }
  }
  if (element != eElemNone && m_hWnd) {
    // Leave tracking ends once it has reported, so it is asked for again on each move over an
    // element; without it OnMouseLeave would not come and the hover would stay.
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = m_hWnd;
    ::TrackMouseEvent(&track);
  }
  m_nHoverElement = element;
  if (element == eElemNone && (m_nHoverRow >= 0 || m_nHoverItem >= 0)) HoverOff();
  // A drag starts once the pointer left the press by more than a pixel and
  // is off the thumbnail of the cell under it.
  if (!left || m_nMouseDownGroup == -1 || element == eElemNone || m_bElementCapture || m_bDragging) return;
  if (std::abs(point.x - m_ptMouseDown.x) <= kSelectionDragSlack && std::abs(point.y - m_ptMouseDown.y) <= kSelectionDragSlack)
    return;
  // On a header or a cell's frame the index is -1 and there is no item, so no thumbnail can hold
  // the drag back.
  if (const VXFileWndItem* under = GetItem(hoverItem)) {
    // The thumbnail's rectangle is relative to its cell, so the cell's corner is added first, then
    // the same shift to client coordinates as in InvalidateShownStates.
    CRect thumb = under->m_rcThumb + under->m_rcCell.TopLeft();
    thumb.OffsetRect(m_rcContent.left - m_ptTopOffset.x - (m_layout.IsGrid() ? m_nHScroll : 0),
                     m_rcContent.top - m_ptTopOffset.y);
    if (thumb.PtInRect(point)) return;
  }
  StartDrag();
}

void VXFileWnd::OnMouseLeave() {
  HoverOff();
  // Forgets the last point, so that a pointer coming back at exactly the same place is not taken
  // for a move without movement.
  m_ptLastMove = CPoint(-1, -1);
  if (m_hWnd) Invalidate(FALSE);
}

// ---- dragging the selection

void VXFileWnd::FillDragSource(VXDataSource& source, const std::vector<VXFileWndItem*>& items) const {
  source.m_data.m_nKind = VXDragDropData::eKindFileWindowFiles;
  source.m_data.m_nSource = m_nKind;
  for (const VXFileWndItem* item : items) {
    const VXFileWndGroup* group = GetItemGroup(item);
    // The pairs keep each item with its group's key, the ids name each file once. File 7 shown in
    // groups with keys 3 and 5 gives the pairs (3, 7) and (5, 7) but a single id 7.
    source.m_data.m_arrPairs.emplace_back(group ? group->m_nKeyOid : 0, item->m_nFileID);
    if (std::find(source.m_data.m_arrIds.begin(), source.m_data.m_arrIds.end(), item->m_nFileID) ==
        source.m_data.m_arrIds.end())
      source.m_data.m_arrIds.push_back(item->m_nFileID);
  }
}

void VXFileWnd::StartDrag() {
  std::vector<VXFileWndItem*> items;
  // Only selected items travel; an item that merely has the focus is not dragged.
  GetSelectedItems(items, false);
  // The press is used up before the drag runs, so further moves cannot start a second one and a
  // later release does not reduce the selection.
  m_ptMouseDown = CPoint(-1, -1);
  m_nMouseDownGroup = -1;
  if (items.empty()) return;
  // The drag runs its own message loop inside this call, and OnMouseMove checks this flag so as
  // not to enter StartDrag again.
  m_bDragging = true;
  try {
    VXDataSource source;
    FillDragSource(source, items);
    GUID database{};
    const bool open = RKOpenDatabaseId(database);
    // The desktop offers no drag image; the payload travels without one.
    // Files whose paths cannot be read (offline, no engine) still drag inside the program.
    const GUID* id = open ? &database : nullptr;
    // Tries the private format together with file paths, then the private format alone. If both
    // fail no drag happens, but the layout below is still redone.
    if (source.SetGlobalData(VXDataSource::eFormatPrivate | VXDataSource::eFormatFileDrop, id) ||
        source.SetGlobalData(VXDataSource::eFormatPrivate, id)) {
      if (m_dragRunner)
        m_dragRunner(source);
      else
        source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE);
    }
  } catch (...) {
    // The flag must be reset on this way out too, or the window could never start a drag again.
    // The exception goes on to the caller.
    m_bDragging = false;
    if (m_hWnd) Invalidate(FALSE);
    throw;
  }
  m_bDragging = false;
  RecalcLayout(false);
  if (m_hWnd) Invalidate(FALSE);
}

// ---- commands

VXFileWndGroup* VXFileWnd::CommandTargetGroup() const { return m_pContextGroup ? m_pContextGroup : GetFocusedGroup(); }

void VXFileWnd::OnSelectAll() {
  // The full mask keeps all other flags, the focus among them, and only adds the selection.
  m_items.ChangeFlagsAll(~DWORD(0), VXFileWndItem::eFlagSelected);
  const VXFileWndItem* focused = GetFocusedItem();
  NotifyPanes(focused ? &focused->m_file : nullptr, ePanesEmptied, 0, 0, true);
  if (m_hWnd) Invalidate(FALSE);
}

void VXFileWnd::OnSelectInvert() {
  // Flips the selection bit and nothing else, so the focus stays where it was even if its item is
  // no longer selected.
  m_items.ToggleFlagsAll(VXFileWndItem::eFlagSelected);
  const VXFileWndItem* focused = GetFocusedItem();
  NotifyPanes(focused ? &focused->m_file : nullptr, ePanesEmptied, 0, 0, true);
  if (m_hWnd) Invalidate(FALSE);
}

void VXFileWnd::OnSelectGroup() {
  if (VXFileWndGroup* group = CommandTargetGroup())
    for (VXFileWndItem* item : group->m_items) item->m_nFlags |= VXFileWndItem::eFlagSelected;
  const VXFileWndItem* focused = GetFocusedItem();
  NotifyPanes(focused ? &focused->m_file : nullptr, ePanesEmptied, 0, 0, true);
  if (m_hWnd) Invalidate(FALSE);
}

void VXFileWnd::RunGroupCommand(VXFileWndGroup* target) {
  // The layout comes first, because opening and closing groups has moved the rows that the scroll
  // aims at.
  RecalcLayout(false);
  if (target) ScrollToGroup(target);
  FadeInContent();
}

// The groups the user sees at the top: a root without a header stands for
// its children (collapsing it would leave nothing to open again).
std::vector<VXFileWndGroup*> VXFileWnd::ShownRootGroups() const {
  std::vector<VXFileWndGroup*> roots;
  for (VXFileWndGroup* group : m_groups) {
    if ((group->m_nFlags & VXFileWndGroup::eFlagNoHeader) == 0) {
      roots.push_back(group);
      continue;
    }
    // One level is replaced: a root without a header and with three children gives those three,
    // and a child is not checked for a header of its own.
    for (size_t i = 0; i < group->Children().size(); ++i) roots.push_back(group->ChildAt(i));
  }
  return roots;
}

void VXFileWnd::OnGroupCollapseAll() {
  VXFileWndGroup* target = CommandTargetGroup();
  for (VXFileWndGroup* group : ShownRootGroups()) group->SetExpanded(false, false, false);
  RunGroupCommand(target);
}

void VXFileWnd::OnGroupCollapseAllButThis() {
  VXFileWndGroup* target = CommandTargetGroup();
  for (VXFileWndGroup* group : ShownRootGroups()) group->SetExpanded(false, false, false);
  // Runs after the collapse, from the target up to its root, since a closed ancestor would keep
  // the target out of sight. The cast relies on each parent being a VXFileWndGroup.
  for (VXGroupBase* up = target; up; up = up->Parent()) static_cast<VXFileWndGroup*>(up)->SetExpanded(true, false, false);
  RunGroupCommand(target);
}

void VXFileWnd::OnGroupExpandAll() {
  VXFileWndGroup* target = CommandTargetGroup();
  for (VXFileWndGroup* group : ShownRootGroups()) group->SetExpanded(true, true, false);
  RunGroupCommand(target);
}

void VXFileWnd::OnShowGroupsFlatten() {
  m_bFlatten = !m_bFlatten;
  if (VXProperty* flatten = m_settings.VXPGetProperty(CProperties::ePropFlatten)) flatten->SetBool(m_bFlatten);
  // The new state is kept and stored in any case, but the reload happens only with a container
  // that is not locked and while the window is not paused.
  if (!m_bPaused && !(m_pContainer && m_pContainer->IsLocked()) && m_pContainer) m_pContainer->ReloadFileWnd(true);
}

void VXFileWnd::OnUpdateShowGroupsFlatten(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(m_bFlatten ? 1 : 0);
}

// The point in the rows' coordinates, where headers and cells lie.
CPoint VXFileWnd::GroupPoint(CPoint point) const {
  // The reverse of the shift in InvalidateShownStates: with the content at x 10, no top offset and
  // a grid scrolled by 50, client x 80 becomes 120.
  return CPoint(point.x - m_rcContent.left + m_ptTopOffset.x + (m_layout.IsGrid() ? m_nHScroll : 0),
                point.y - m_rcContent.top + m_ptTopOffset.y);
}

