// CRKGroupTreeCtrl: the marks (the click rules by style and kind of
// category, the stored marks of branches not loaded, the "marked below"
// state of ancestors, reset and the notifications to the parent); see
// RKGroupTreeCtrl.h.
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "gui/VXGUIKeyboard.h"
#include "src/app/panes/RKGroupTreeCtrl.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace {

using GroupChecksNode = CDBGroupTree::SNode;

// The test is a range, so it rests on the numeric order of the states: a state placed between
// these two counts as a mark, one placed outside does not.
bool GroupChecksIsMark(int state) {
  return state >= CRKObjectTreeBase::eStateIncluded && state <= CRKObjectTreeBase::eStateSecondMarkOther;
}

// Anything but "not checkable" and "unchecked": what makes an ancestor show 3.
bool GroupChecksCountsBelow(int state) {
  // eStateMarkedBelow passes here, so a child that merely shows marks further down already answers
  // the question for its parent.
  return state != CRKObjectTreeBase::eStateNotCheckable && state != CRKObjectTreeBase::eStateUnchecked;
}

}  // namespace

int CRKGroupTreeCtrl::GetCheckState(HTREEITEM hItem) const {
  const SItemRecord* record = FindItemRecord(hItem);
  // The 0 for an item without record is a value of its own, apart from eStateUnchecked;
  // ToggleCheck leaves such a state alone on a plain click in the first mode.
  return record ? record->CheckState : 0;
}

// Asks by category and not by item, so it also answers for a category whose branch has no items
// yet; 0 means that nothing was stored.
int CRKGroupTreeCtrl::GetStoredCheckState(UINT categoryId) const {
  auto found = m_idToState.find(categoryId);
  return found == m_idToState.end() ? 0 : found->second;
}

// Record, map and image in one.
void CRKGroupTreeCtrl::ShowCheck(HTREEITEM hItem, int nState) {
  SItemRecord* record = RecordOf(hItem);
  if (record) record->CheckState = nState;
  // While the checks are hidden the change ends at the record: neither the map nor the image
  // follows.
  if (!ChecksShown()) return;
  if (record && record->Node) m_idToState[record->Node->CategoryId] = nState;
  SetItemState(hItem, INDEXTOSTATEIMAGEMASK(nState), TVIS_STATEIMAGEMASK);
}

// The order of the tests is the rule: the first kind that fits decides and later ones are not
// asked. A keyword child that is also a system category answers to eStyleCheckKeywords and not to
// eStyleCheckSystem. A category of no special kind falls through to true.
bool CRKGroupTreeCtrl::Permitted(const GroupChecksNode& node) const {
  if (node.Type == GroupChecksNode::eAllFiles) return (Style & eStyleCheckAll) != 0;
  if (node.Type == GroupChecksNode::eBuilder) return (Style & eStyleCheckSystem) != 0;
  const DWORD flags = node.CategoryFlags;
  if (flags & GroupChecksNode::eCategoryKeywordRoot) return (Style & eStyleCheckKeywordRoots) != 0;
  // A keyword child with eCategoryDataDrivenAuto is refused even when the style allows keywords.
  if (flags & GroupChecksNode::eCategoryKeywordChild)
    return (Style & eStyleCheckKeywords) && !(flags & GroupChecksNode::eCategoryDataDrivenAuto);
  if (flags & GroupChecksNode::eCategorySystem) return (Style & eStyleCheckSystem) != 0;
  if (node.Flags & GroupChecksNode::eFlagAlias) return (Style & eStyleCheckAliases) != 0;
  if (flags & (GroupChecksNode::eCategoryDataDrivenRoot | GroupChecksNode::eCategoryDataDrivenChild))
    return (Style & eStyleCheckDataDriven) != 0;
  if (flags & GroupChecksNode::eCategorySealed) return (Style & eStyleCheckSealed) != 0;
  return true;
}

// Searches the items depth first and stops at the first hit. The item's own state is not looked
// at, and branches without items are not seen; HasStoredMarkBelow covers those.
bool CRKGroupTreeCtrl::HasMarkedDescendantItem(HTREEITEM hItem) const {
  for (HTREEITEM child = GetChildItem(hItem); child; child = GetNextSiblingItem(child))
    if (GroupChecksCountsBelow(GetCheckState(child)) || HasMarkedDescendantItem(child)) return true;
  return false;
}

// Below in the model, loaded or not: the marks of unloaded branches live in the map.
bool CRKGroupTreeCtrl::HasStoredMarkBelow(const GroupChecksNode& node, const std::unordered_map<UINT, int>& states) {
  for (const NodePtr& child : node.Children) {
    auto found = states.find(child->CategoryId);
    // The node passed in is not tested itself, just what lies under it. An id missing from the map
    // counts as unmarked, but its children are still searched.
    if (found != states.end() && GroupChecksIsMark(found->second)) return true;
    if (HasStoredMarkBelow(*child, states)) return true;
  }
  return false;
}

// Whether a category without item holds a mark. Without one, the items
// alone tell what lies marked below: no walk through the model's branches.
bool CRKGroupTreeCtrl::HasUnloadedMarks() const {
  // This runs through the whole map, so the callers ask once and use the answer for their entire
  // climb or walk.
  for (const auto& [id, state] : m_idToState)
    if (GroupChecksIsMark(state) && !FindItemById(id)) return true;
  return false;
}

bool CRKGroupTreeCtrl::HasMarkedItemBelow(HTREEITEM hItem) const {
  // Counts by GroupChecksIsMark, where HasMarkedDescendantItem takes any state but unchecked and
  // not checkable.
  for (HTREEITEM child = GetChildItem(hItem); child; child = GetNextSiblingItem(child))
    if (GroupChecksIsMark(GetCheckState(child)) || HasMarkedItemBelow(child)) return true;
  return false;
}

// Climbs from the item itself up to the root and swaps eStateUnchecked and eStateMarkedBelow as
// needed; an ancestor with a mark of its own keeps it. With A above B, marking B turns an
// unchecked A into eStateMarkedBelow, and clearing B turns it back if nothing else below A is
// marked. Nothing happens while m_bBulk is set, so after such a phase the ancestors need
// RefreshPartialStates, which does not test that flag.
void CRKGroupTreeCtrl::UpdatePartialStates(HTREEITEM hItem) {
  if (m_bBulk || !ChecksShown()) return;
  const bool unloaded = HasUnloadedMarks();
  for (HTREEITEM at = hItem; at; at = GetParentItem(at)) {
    const SItemRecord* record = FindItemRecord(at);
    if (!record || !record->Node) continue;
    const int state = record->CheckState;
    // Without children in the model nothing can be marked below, so a leftover eStateMarkedBelow
    // is taken back.
    if (record->Node->Children.empty()) {
      if (state == eStateMarkedBelow) ShowCheck(at, eStateUnchecked);
      continue;
    }
    // As soon as one mark has no item, the items cannot give the full answer and the model is
    // searched against the map instead.
    const bool below = unloaded ? HasStoredMarkBelow(*record->Node, m_idToState) : HasMarkedItemBelow(at);
    if (state == eStateUnchecked && below) ShowCheck(at, eStateMarkedBelow);
    if (state == eStateMarkedBelow && !below) ShowCheck(at, eStateUnchecked);
  }
}

// Answers whether the item or something below it is marked.
bool CRKGroupTreeCtrl::RefreshWalk(HTREEITEM hItem, bool bUnloaded) {
  bool markedBelow = false;
  // The children come first because the parent's state follows from theirs. The loop does not stop
  // at the first hit: each child's own call also corrects and paints its branch.
  for (HTREEITEM child = GetChildItem(hItem); child; child = GetNextSiblingItem(child))
    if (RefreshWalk(child, bUnloaded)) markedBelow = true;
  SItemRecord* record = RecordOf(hItem);
  // An item without record has no state to correct, but still passes on what was found below it.
  if (!record) return markedBelow;
  int state = record->CheckState;
  // A mark kept for a branch not loaded still counts.
  if (bUnloaded && !markedBelow && record->Node && !GetChildItem(hItem))
    markedBelow = HasStoredMarkBelow(*record->Node, m_idToState);
  if (state == eStateUnchecked && markedBelow) state = eStateMarkedBelow;
  // The second test keeps the state while a child still shows anything that GroupChecksCountsBelow
  // accepts, even if no mark was reported from below.
  if (state == eStateMarkedBelow && !markedBelow && !HasMarkedDescendantItem(hItem)) state = eStateUnchecked;
  // Called for unchanged states too, which brings the map and the image in line with the record.
  ShowCheck(hItem, state);
  return markedBelow || GroupChecksIsMark(state);
}

// Rebuilds the "marked below" states of the whole tree from the bottom up, where
// UpdatePartialStates follows a single path. The root is handled apart, after its children.
void CRKGroupTreeCtrl::RefreshPartialStates() {
  if (!ChecksShown()) return;
  const HTREEITEM root = GetRootItem();
  if (!root) return;
  const bool unloaded = HasUnloadedMarks();
  bool marked = false;
  for (HTREEITEM child = GetChildItem(root); child; child = GetNextSiblingItem(child))
    if (RefreshWalk(child, unloaded)) marked = true;
  const SItemRecord* record = FindItemRecord(root);
  if (!record) return;
  if (unloaded && !marked && record->Node && !GetChildItem(root)) marked = HasStoredMarkBelow(*record->Node, m_idToState);
  // Included is the one root state that survives; any other is replaced by what the walk found.
  if (record->CheckState != eStateIncluded) ShowCheck(root, marked ? eStateMarkedBelow : eStateUnchecked);
}

// Merges the list into what is there: categories it does not name keep their state, and for an id
// given twice the last entry stands. The map is written even without an item, so marks of unloaded
// branches are kept for HasStoredMarkBelow and GetGroupsInState.
void CRKGroupTreeCtrl::SetCheckStates(const std::vector<std::pair<UINT, int>>& states) {
  for (const auto& [categoryId, state] : states) {
    m_idToState[categoryId] = state;
    const HTREEITEM item = FindItemById(categoryId);
    if (!item) continue;
    if (SItemRecord* record = RecordOf(item)) record->CheckState = state;
    if (ChecksShown()) SetItemState(item, INDEXTOSTATEIMAGEMASK(state), TVIS_STATEIMAGEMASK);
  }
  // One refresh for the whole list, instead of a climb to the root after each entry.
  RefreshPartialStates();
  Invalidate();
}

void CRKGroupTreeCtrl::ResetCheckStates() {
  if (ChecksShown())
    for (auto& [item, record] : m_items)
      if (GroupChecksIsMark(record.CheckState)) ShowCheck(item, eStateUnchecked);
  RefreshPartialStates();
  Invalidate();
}

// Stores the state first, then updates the ancestors from the item, or, if the category has none,
// from its nearest ancestor that has one.
void CRKGroupTreeCtrl::SetCheckState(UINT categoryId, int nState) {
  m_idToState[categoryId] = nState;
  if (HTREEITEM item = FindItemById(categoryId)) {
    if (SItemRecord* record = RecordOf(item)) record->CheckState = nState;
    if (ChecksShown()) SetItemState(item, INDEXTOSTATEIMAGEMASK(nState), TVIS_STATEIMAGEMASK);
    UpdatePartialStates(item);
    Invalidate();
    return;
  }
  CRKEngine5* engine = Engine();
  if (!engine) return;
  CRKGroup5 record;
  UINT at = categoryId;
  // Climbs by the engine's parent ids, as there is no item to start from. If 7 lies under 5 and 5
  // under 2, and just 2 has an item, "at" goes 7, 5, 2 and the update starts at 2. A parent of 0
  // leads to the root item; a failed lookup ends the search.
  while (at && engine->GetGroup(at, &record) == 10001u) {
    at = record.Parent();
    HTREEITEM ancestor = at ? FindItemById(at) : GetRootItem();
    if (ancestor) {
      UpdatePartialStates(ancestor);
      Invalidate();
      return;
    }
  }
}

// Collects in two passes: the shown items by their records, then the stored states of categories
// without item. The second pass skips ids that have an item, so it does not repeat what the first
// one covered. Its order is that of an unordered map and must not be relied on.
void CRKGroupTreeCtrl::GetGroupsInState(std::vector<NodePtr>& nodes, int nState, bool bWithoutSpecial) {
  nodes.clear();
  for (const auto& [item, record] : m_items)
    if (record.CheckState == nState && record.Node && !(bWithoutSpecial && IsSpecial(*record.Node)))
      nodes.push_back(record.Node);
  // Marks of branches not loaded count as well: a filter built from the
  // shown items alone would silently miss them.
  CDBGroupTree* model = Model();
  if (!model) return;
  for (const auto& [id, state] : m_idToState) {
    if (state != nState || FindItemById(id)) continue;
    // An id that the model no longer finds is left out, though its state stays stored.
    NodePtr node = model->FindCategory(id);
    if (node && !(bWithoutSpecial && IsSpecial(*node))) nodes.push_back(node);
  }
}

// Works out the next state from the old one, the style and the kind of category, then writes it to
// map, image and record, corrects the ancestors and tells the parent.
void CRKGroupTreeCtrl::ToggleCheck(HTREEITEM hItem) {
  SItemRecord* record = RecordOf(hItem);
  if (!record || record->CheckState == eStateNotCheckable) {
    Beep();
    return;
  }
  const NodePtr node = record->Node;
  // Taken before a reset can change the item, because NotifyCheck reports these bits and the old
  // state as they were at the click.
  const UINT oldBits = GetItemState(hItem, TVIS_STATEIMAGEMASK);
  const int old = record->CheckState;
  const bool single = (Style & eStyleSingleCheck) != 0;
  const bool sub = (Style & eStyleWithSubCategories) != 0, exclude = (Style & eStyleExclude) != 0;
  const bool children = node && !node->Children.empty();
  const bool isAll = node && node->Type == GroupChecksNode::eAllFiles;
  const bool special = node && (node->Type == GroupChecksNode::eAllFiles || node->Type == GroupChecksNode::eBuilder);
  // A refused click keeps the state; only categories of their own beep.
  bool refused = false;
  // In the first mode just the step from unmarked to included asks for permission, so an existing
  // mark can be taken off whatever the style allows. An item without node is refused as well.
  const auto permit = [&](int next) {
    if (node && Permitted(*node)) return next;
    refused = true;
    return old;
  };
  const auto reset = [&] {
    if (single) ResetCheckStates();
  };
  int next = old;
  if (!(Style & (eStyleSecondMode | eStyleSecondModeOther))) {
    switch (old) {
      case eStateUnchecked:
      case eStateMarkedBelow:
        reset();
        next = permit(eStateIncluded);
        break;
      case eStateIncluded:
        reset();
        // With eStyleWithSubCategories and eStyleExclude, a category with children runs through
        // included, included below, excluded, excluded below, unchecked. One without children
        // skips both "below" states. The "all files" node goes from included straight back to
        // unchecked.
        if (sub)
          next = isAll ? eStateUnchecked : (children ? eStateIncludedBelow : (exclude ? eStateExcluded : eStateUnchecked));
        else
          next = exclude && !isAll ? eStateExcluded : eStateUnchecked;
        break;
      case eStateIncludedBelow:
        reset();
        next = exclude ? eStateExcluded : eStateUnchecked;
        break;
      case eStateExcluded:
        reset();
        next = sub && children ? eStateExcludedBelow : eStateUnchecked;
        break;
      case eStateExcludedBelow:
        reset();
        next = eStateUnchecked;
        break;
      case 0:
      case eStateNotCheckable:
      case eStateSecondMark:
      case eStateSecondMarkOther: break;
      default: next = eStateUnchecked; break;
    }
    // Ctrl clears the mark at once instead of stepping through the rest of the cycle; a refused
    // click stays refused.
    if (!refused && VXGUIKeyboard::CTRLPressed()) next = eStateUnchecked;
    // An unchecked item with marks under it has to show them, so the cycle ends in
    // eStateMarkedBelow there.
    if (next == eStateUnchecked && HasMarkedDescendantItem(hItem)) next = eStateMarkedBelow;
  } else {
    // The full cycle with eStyleSecondModeOther is unchecked, second mark, other second mark,
    // unchecked. The short one goes from second mark back to unchecked, and an item found in the
    // other second mark returns to the second mark.
    const bool shortCycle = (Style & eStyleSecondModeShort) != 0;
    switch (old) {
      case eStateUnchecked:
      case eStateMarkedBelow: next = permit(eStateSecondMark); break;
      case eStateSecondMark:
        reset();
        next = permit((Style & eStyleSecondModeOther) && !shortCycle ? eStateSecondMarkOther : eStateUnchecked);
        break;
      case eStateSecondMarkOther:
        reset();
        next = permit(shortCycle ? eStateSecondMark : eStateUnchecked);
        break;
      default: break;
    }
  }
  if (refused && !special) Beep();
  // A reset ran first and may have cleared the clicked item's own mark.
  if (ChecksShown()) {
    if (node) m_idToState[node->CategoryId] = next;
    SetItemState(hItem, INDEXTOSTATEIMAGEMASK(next), TVIS_STATEIMAGEMASK);
  }
  record->CheckState = next;
  UpdatePartialStates(hItem);
  Invalidate();
  // Comes last, so that a parent that queries the tree from its handler finds the ancestors
  // already updated.
  NotifyCheck(hItem, old, next, oldBits);
}

// Sends two messages: the tree control's usual change notification, which goes out even after a
// refused click, and the control's own one, just for a real change of state. Both are sent and not
// posted, so the structures may live on the stack.
void CRKGroupTreeCtrl::NotifyCheck(HTREEITEM hItem, int nOld, int nNew, UINT oldBits) {
  CWnd* parent = GetParent();
  if (!parent || !m_hWnd) return;
  NMTVITEMCHANGE change{};
  change.hdr.hwndFrom = m_hWnd;
  change.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
  change.hdr.code = TVN_ITEMCHANGEDW;
  change.uChanged = TVIF_STATE;
  change.hItem = hItem;
  change.uStateNew = GetItemState(hItem, TVIS_STATEIMAGEMASK);
  change.uStateOld = oldBits;
  change.lParam = static_cast<LPARAM>(GetItemData(hItem));
  parent->SendMessage(WM_NOTIFY, change.hdr.idFrom, reinterpret_cast<LPARAM>(&change));
  if (nOld == nNew) return;
  SCheckChange record{hItem, nOld, nNew};
  parent->SendMessage(NotifyMessage(), eNotifyCheck, reinterpret_cast<LPARAM>(&record));
}

// ---- the clicks and keys that mark

void CRKGroupTreeCtrl::OnClick(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  if (!ChecksShown()) return;
  // The notification carries no position, so the cursor is asked and converted to the client
  // coordinates that HitTest expects.
  CPoint point;
  ::GetCursorPos(&point);
  ScreenToClient(&point);
  UINT flags = 0;
  const HTREEITEM item = HitTest(point, &flags);
  // Just the state image toggles; a click on the label or the icon leaves the mark alone.
  if (item && (flags & TVHT_ONITEMSTATEICON)) ToggleCheck(item);
}

void CRKGroupTreeCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // The base class handles the key first, so the focused item read below is the one after its
  // handling.
  CRKObjectTreeBase::OnKeyDown(nChar, nRepCnt, nFlags);
  if (nChar == VK_SPACE && ChecksShown())
    if (HTREEITEM focused = GetFocusedItem()) ToggleCheck(focused);
}
