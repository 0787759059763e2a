// VXFileWndItemList: the window's items made on first need (see VXFileWndItemList.h).
#include "src/app/filewnd/VXFileWndItemList.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "src/app/filewnd/VXFileWndItem.h"

namespace {

// Whether a bit per id up to the largest costs little beside the count.
bool IdsAreDense(UINT maxId, size_t count) { return maxId <= 64 * count + (1u << 20); }

}  // namespace

// TakeAll hands over each item once even if its slot was made twice, so nothing is deleted twice.
// An item that was erased before is no longer held here and is not deleted.
VXFileWndItemList::~VXFileWndItemList() {
  std::vector<VXFileWndItem*> made;
  TakeAll(made);
  for (VXFileWndItem* item : made) delete item;
}

void VXFileWndItemList::reserve(size_t count) {
  m_fileIds.reserve(count);
  // While the order is simply the slots in turn, no order is stored and none needs room.
  if (!m_bIdentity) m_order.reserve(count);
  m_rereadBits.reserve(count / 64 + 1);
}

// Writes the implied order out as 0, 1, 2 and so on, so that it can be edited. Has to run before
// any change to m_order, which is empty while m_bIdentity is set.
void VXFileWndItemList::OwnOrder() {
  if (!m_bIdentity) return;
  m_order.resize(m_fileIds.size());
  for (size_t i = 0; i < m_order.size(); ++i) m_order[i] = static_cast<UINT>(i);
  m_bIdentity = false;
}

// Takes an item that already exists: its values go into a slot like a lazy one's, then the item is
// attached. From then on the item's own id and flags are what the list reads, and the list deletes
// it at the end.
void VXFileWndItemList::push_back(VXFileWndItem* item) {
  SSlot slot;
  slot.nFileID = item->m_nFileID;
  slot.nPosition = item->m_nPosition;
  slot.nItemId = item->m_nItemId;
  slot.nGroupNo = item->m_nGroupNo;
  slot.nFlags = item->m_nFlags;
  slot.dScore = item->m_dScore;
  const UINT at = AddLazy(slot);
  SetItemOf(at, item);
  item->m_nListSlot = at;
  m_made.push_back(at);
}

// Registers the last count ids of m_fileIds as one run; the caller must have appended them
// already, because the first slot is worked out back from the end.
UINT VXFileWndItemList::GrowForRun(const SRunShape& shape, size_t count) {
  const size_t end = m_fileIds.size();
  const UINT first = static_cast<UINT>(end - count);
  if (shape.flags != 0) {
    // The flags array is grown only for runs that have flags. Slots before the run are filled with
    // 0 first, so the run's flags land on its own slots alone.
    m_slotFlags.resize(first, 0);
    m_slotFlags.resize(end, shape.flags);
  }
  // One 64-bit word serves 64 slots: 64 slots need one word, 65 need two.
  m_rereadBits.resize((end + 63) / 64, 0);
  // Every slot in turn stays so (the run's slots follow the last).
  if (!m_bIdentity) {
    const UINT orderAt = static_cast<UINT>(m_order.size());
    // A slot listed where its number stands in the order needs no hint kept.
    if (orderAt != first) {
      HintsUpTo(end);
      for (size_t k = 0; k < count; ++k) m_orderHints[first + k] = orderAt + static_cast<UINT>(k);
    }
    m_order.resize(orderAt + count);
    for (size_t k = 0; k < count; ++k) m_order[orderAt + k] = first + static_cast<UINT>(k);
  }
  m_runs.push_back(SRun{first, static_cast<UINT>(count), shape, 0.0, kNoSlot});
  // The union of flags that slots may hold. It may name a bit no slot has any more, which merely
  // costs a longer search, but it must not miss one, because shortcuts rely on its absence.
  m_nSlotFlags |= shape.flags;
  ++m_nVersion;
  return first;
}

// A slot that continues the last run as its next slot joins it: a list
// filled one slot at a time keeps few runs.
UINT VXFileWndItemList::AddLazy(const SSlot& slot) {
  if (!m_runs.empty()) {
    SRun& last = m_runs.back();
    const UINT k = last.count;
    // The run grows if the new slot is exactly what it predicts: with k slots so far, position,
    // item id and place in the group must each be the run's first value plus k, and group, flags
    // and score the same. A run with a score per slot is not extended, as m_scores would have no
    // entry for the new one.
    if (last.firstSlot + k == m_fileIds.size() && last.scoreAt == kNoSlot && last.score == slot.dScore &&
        last.shape.group == slot.pGroup && last.shape.groupNo == slot.nGroupNo && last.shape.flags == slot.nFlags &&
        last.shape.firstPosition + k == slot.nPosition && last.shape.firstItemId + k == slot.nItemId &&
        last.shape.firstInGroup + k == slot.nInGroup) {
      const UINT at = static_cast<UINT>(m_fileIds.size());
      if (!m_bIdentity) {
        SetHint(at, static_cast<UINT>(m_order.size()));
        m_order.push_back(at);
      }
      m_fileIds.push_back(slot.nFileID);
      SetSlotFlagsOf(at, slot.nFlags);
      // Slot 64, 128 and so on is the first of a new word.
      if (at % 64 == 0) m_rereadBits.push_back(0);
      ++last.count;
      ++m_nVersion;
      return at;
    }
  }
  const SRunShape shape{slot.nPosition, slot.nItemId, slot.nGroupNo, slot.nInGroup, slot.nFlags, slot.pGroup};
  // The id goes in before GrowForRun, which counts from the end of m_fileIds.
  m_fileIds.push_back(slot.nFileID);
  const UINT at = GrowForRun(shape, 1);
  m_runs.back().score = slot.dScore;
  return at;
}

// The runs are sorted by first slot and follow each other without a gap, so the run wanted is the
// one before the first that starts later. With runs at 0, 10 and 25, slot 12 finds the one at 25
// and steps back to 10. The slot must exist: with no runs there is nothing to step back to.
const VXFileWndItemList::SRun& VXFileWndItemList::RunOf(UINT slot) const {
  const auto after = std::upper_bound(m_runs.begin(), m_runs.end(), slot,
                                      [](UINT at, const SRun& run) { return at < run.firstSlot; });
  return *(after - 1);
}

// Rebuilds a slot's record from its run and its distance k into it: slot 12 of a run that starts
// at slot 10 with position 5 has position 7.
VXFileWndItemList::SSlot VXFileWndItemList::Slot(UINT slot) const {
  const SRun& run = RunOf(slot);
  const UINT k = slot - run.firstSlot;
  SSlot out;
  out.pItem = ItemOf(slot);
  out.nFileID = m_fileIds[slot];
  out.nPosition = run.shape.firstPosition + k;
  out.nItemId = run.shape.firstItemId + k;
  out.nGroupNo = run.shape.groupNo;
  // Read per slot and not from the run's shape, which keeps the flags the run began with and not
  // later changes.
  out.nFlags = SlotFlagsOf(slot);
  out.nInGroup = run.shape.firstInGroup + k;
  out.nOrderHint = HintOf(slot);
  // A run has either one score for its slots or a stretch of m_scores that starts at scoreAt.
  out.dScore = run.scoreAt == kNoSlot ? run.score : m_scores[run.scoreAt + k];
  out.pGroup = run.shape.group;
  return out;
}

// Removes the entry from the order but keeps its slot, so the numbers of the other slots, and the
// runs and references built on them, stay valid. The returned iterator has the same index and so
// stands on the entry that followed.
VXFileWndItemList::iterator VXFileWndItemList::erase(iterator at) {
  const size_t index = static_cast<size_t>(at.Index());
  OwnOrder();
  const UINT slot = m_order[index];
  if (VXFileWndItem* item = Make(slot)) {
    Handed(slot);
    // The item must not point at a slot it no longer fills: IndexOf and TakeAll go by this number.
    item->m_nListSlot = kNoSlot;
  }
  SetItemOf(slot, nullptr);
  m_order.erase(m_order.begin() + static_cast<std::ptrdiff_t>(index));
  ++m_nVersion;
  return at;
}

// Asks for an item at each index and so makes those not made yet; for a large list FileIds or the
// index searches are much cheaper.
VXFileWndItemList::operator std::vector<VXFileWndItem*>() const {
  std::vector<VXFileWndItem*> items;
  items.reserve(OrderCount());
  for (size_t i = 0; i < OrderCount(); ++i) items.push_back(SlotItem(OrderAt(i)));
  return items;
}

UINT VXFileWndItemList::FileIdAt(size_t index) const { return SlotFileId(OrderAt(index)); }

void VXFileWndItemList::FileIds(std::vector<UINT>& ids) const {
  ids.resize(OrderCount());
  for (size_t i = 0; i < OrderCount(); ++i) ids[i] = FileIdAt(i);
}

DWORD VXFileWndItemList::FlagsAt(size_t index) const { return SlotFlags(OrderAt(index)); }

void VXFileWndItemList::SetFlagsAt(size_t index, DWORD flags) {
  const UINT slot = OrderAt(index);
  // Once an item is made it holds the flags itself, and the slot's copy is no longer read.
  if (VXFileWndItem* item = ItemOf(slot)) {
    item->m_nFlags = flags;
    return;
  }
  m_nSlotFlags |= flags;
  SetSlotFlagsOf(slot, flags);
}

bool VXFileWndItemList::IsSelectedAt(size_t index) const {
  return (FlagsAt(index) & VXFileWndItemBase::eFlagSelected) != 0;
}

bool VXFileWndItemList::IsFocusedAt(size_t index) const {
  return (FlagsAt(index) & VXFileWndItemBase::eFlagFocused) != 0;
}

// Leaves each entry with (flags & keep) | add: flags 0x3 with keep ~0x1 and add 0x4 become 0x6.
void VXFileWndItemList::ChangeFlagsAll(DWORD keep, DWORD add) {
  // Clearing flags no slot holds changes the made items only.
  if (add == 0 && (m_nSlotFlags & ~keep) == 0 && m_made.size() < OrderCount() / 2) {
    for (UINT at : m_made)
      if (VXFileWndItem* item = ItemOf(at); item && IndexOfSlot(at) >= 0) item->m_nFlags &= keep;
    return;
  }
  m_nSlotFlags = (m_nSlotFlags & keep) | add;
  // The array may be shorter than the list while the later slots have no flags; it is filled up
  // here because the loop indexes it directly.
  m_slotFlags.resize(m_fileIds.size(), 0);
  for (size_t i = 0; i < OrderCount(); ++i) {
    const UINT at = OrderAt(i);
    DWORD& flags = ItemOf(at) ? ItemOf(at)->m_nFlags : m_slotFlags[at];
    flags = (flags & keep) | add;
  }
}

void VXFileWndItemList::ToggleFlagsAll(DWORD bits) {
  // A toggle sets the bits wherever they were clear, so they have to join the union before the
  // loop.
  m_nSlotFlags |= bits;
  m_slotFlags.resize(m_fileIds.size(), 0);
  for (size_t i = 0; i < OrderCount(); ++i) {
    const UINT at = OrderAt(i);
    (ItemOf(at) ? ItemOf(at)->m_nFlags : m_slotFlags[at]) ^= bits;
  }
}

// The slot number is believed only if that slot holds this very item, so null, an erased item or
// one of another list gives -1.
int VXFileWndItemList::IndexOf(const VXFileWndItem* item) const {
  if (!item || ItemOf(item->m_nListSlot) != item) return -1;
  return IndexOfSlot(item->m_nListSlot);
}

void VXFileWndItemList::MadeWithFlag(DWORD bits, size_t from, std::vector<size_t>& at) const {
  at.clear();
  for (UINT slot : m_made)
    if (const VXFileWndItem* item = ItemOf(slot); item && (item->m_nFlags & bits) != 0)
      if (const int index = IndexOfSlot(slot); index >= 0 && static_cast<size_t>(index) >= from)
        at.push_back(static_cast<size_t>(index));
  // m_made is in the order of making, while callers expect indexes in display order; unique also
  // needs equal ones side by side.
  std::sort(at.begin(), at.end());
  // A slot made twice (its first item erased) stands once in the order.
  at.erase(std::unique(at.begin(), at.end()), at.end());
}

void VXFileWndItemList::IndexesWithFlag(DWORD bits, std::vector<size_t>& at) const {
  // When only made items can hold the bits, the made ones are looked through instead of the whole
  // order. After scrolling through a few screens of a large set, that is a small part of it.
  if (OnlyMadeHold(bits)) {
    MadeWithFlag(bits, 0, at);
    return;
  }
  at.clear();
  for (size_t i = 0; i < OrderCount(); ++i)
    if ((FlagsAt(i) & bits) != 0) at.push_back(i);
}

size_t VXFileWndItemList::CountFlag(DWORD bits) const {
  if (OnlyMadeHold(bits)) {
    std::vector<size_t> at;
    MadeWithFlag(bits, 0, at);
    return at.size();
  }
  size_t count = 0;
  for (size_t i = 0; i < OrderCount(); ++i) count += (FlagsAt(i) & bits) != 0;
  return count;
}

int VXFileWndItemList::FindFlag(DWORD bits, size_t from) const {
  if (OnlyMadeHold(bits, from)) {
    std::vector<size_t> at;
    MadeWithFlag(bits, from, at);
    // MadeWithFlag sorts its result, so the front is the lowest index at or after from.
    return at.empty() ? -1 : static_cast<int>(at.front());
  }
  for (size_t i = from; i < OrderCount(); ++i)
    if ((FlagsAt(i) & bits) != 0) return static_cast<int>(i);
  return -1;
}

// Gives each file id once, where it first stands in display order. No item is made: ids and flags
// are read from the slots where there is none.
void VXFileWndItemList::UniqueFileIds(std::vector<UINT>& ids, bool selectedOnly) const {
  ids.clear();
  if (selectedOnly && OnlyMadeHold(VXFileWndItemBase::eFlagSelected)) {
    std::vector<size_t> at;
    MadeWithFlag(VXFileWndItemBase::eFlagSelected, 0, at);
    std::unordered_set<UINT> seen;
    for (size_t i : at)
      if (seen.insert(FileIdAt(i)).second) ids.push_back(FileIdAt(i));
    return;
  }
  UINT maxId = 0;
  for (size_t i = 0; i < OrderCount(); ++i) maxId = std::max(maxId, FileIdAt(i));
  // A bit per id up to the largest (the ids of one catalogue are dense), a
  // set for ids far apart.
  if (!IdsAreDense(maxId, OrderCount())) {
    std::unordered_set<UINT> seen;
    for (size_t i = 0; i < OrderCount(); ++i)
      if ((!selectedOnly || IsSelectedAt(i)) && seen.insert(FileIdAt(i)).second) ids.push_back(FileIdAt(i));
    return;
  }
  // The size is widened before the 1 is added, so the largest possible id cannot wrap it to 0. For
  // 1000 entries, ids up to 64 * 1000 + 1048576 = 1112576 count as dense, which is about 139 KB of
  // bits.
  std::vector<bool> seen(static_cast<size_t>(maxId) + 1);
  for (size_t i = 0; i < OrderCount(); ++i) {
    if (selectedOnly && !IsSelectedAt(i)) continue;
    const UINT id = FileIdAt(i);
    if (seen[id]) continue;
    seen[id] = true;
    ids.push_back(id);
  }
}

void VXFileWndItemList::IndexesOfFiles(const std::vector<UINT>& ids, std::vector<size_t>& at) const {
  at.clear();
  if (ids.empty()) return;
  const UINT maxId = *std::max_element(ids.begin(), ids.end());
  if (!IdsAreDense(maxId, ids.size() + OrderCount())) {
    const std::unordered_set<UINT> wanted(ids.begin(), ids.end());
    for (size_t i = 0; i < OrderCount(); ++i)
      if (wanted.count(FileIdAt(i))) at.push_back(i);
    return;
  }
  std::vector<uint64_t> wanted(static_cast<size_t>(maxId) / 64 + 1, 0);
  // Id 130 sets bit 2 of word 2, and a largest id of 130 gives 130 / 64 + 1 = 3 words.
  for (UINT id : ids) wanted[id / 64] |= uint64_t{1} << (id % 64);
  // The list may hold ids above the largest one wanted; the comparison comes first so that they do
  // not read past the words.
  const auto isWanted = [&wanted, maxId](UINT id) { return id <= maxId && ((wanted[id / 64] >> (id % 64)) & 1u) != 0; };
  // While the order is every slot in turn, the slots past the last item
  // made are read as their ids alone (a reload of a large set asks often).
  const size_t count = OrderCount();
  // An item carries its own file id, which is read in place of the slot's, so slots that may have
  // an item go through FileIdAt. m_itemOf reaches no further than the last item made, and with the
  // identity order an index past it is a slot with just its stored id.
  const size_t looked = m_bIdentity ? std::min(m_itemOf.size(), count) : count;
  for (size_t i = 0; i < looked; ++i)
    if (isWanted(FileIdAt(i))) at.push_back(i);
  const UINT* fileIds = m_fileIds.data();
  for (size_t i = looked; i < count; ++i)
    if (isWanted(fileIds[i])) [[unlikely]]
      at.push_back(i);
}

int VXFileWndItemList::FindFileId(UINT fileId, size_t from) const {
  for (size_t i = from; i < OrderCount(); ++i)
    if (FileIdAt(i) == fileId) return static_cast<int>(i);
  return -1;
}

// Items come in the order they were made, not in display order. None is made, and slots whose item
// was erased are skipped.
std::vector<VXFileWndItem*> VXFileWndItemList::Made() const {
  std::vector<VXFileWndItem*> made;
  made.reserve(m_made.size());
  for (UINT slot : m_made)
    if (VXFileWndItem* item = Handed(slot)) made.push_back(item);
  return made;
}

size_t VXFileWndItemList::MadeCount() const {
  return static_cast<size_t>(
      std::count_if(m_made.begin(), m_made.end(), [this](UINT slot) { return ItemOf(slot) != nullptr; }));
}

// The new order holds just the items given that belong to this list; null and foreign ones are
// dropped. A slot left out keeps its item, which the list still owns and hands over in TakeAll.
void VXFileWndItemList::SetOrder(const std::vector<VXFileWndItem*>& items) {
  std::vector<UINT> order;
  order.reserve(items.size());
  for (const VXFileWndItem* item : items)
    if (item && ItemOf(item->m_nListSlot) == item) {
      // The hint is the index the slot is about to get, so it is taken before the push.
      SetHint(item->m_nListSlot, static_cast<UINT>(order.size()));
      order.push_back(item->m_nListSlot);
    }
  m_order.swap(order);
  m_bIdentity = false;
  ++m_nVersion;
}

// Clears the group pointer of the slots from first on, so that none leads to a group that is going
// away, while earlier slots keep theirs.
void VXFileWndItemList::ForgetGroups(size_t first) {
  for (size_t r = 0; r < m_runs.size(); ++r) {
    SRun& run = m_runs[r];
    if (run.firstSlot + run.count <= first) continue;
    if (run.firstSlot < first) {
      // The run's slots from first on stand apart, as a run of their own.
      const UINT kept = static_cast<UINT>(first) - run.firstSlot;
      SRun rest = run;
      rest.firstSlot += kept;
      rest.count -= kept;
      rest.shape.firstPosition += kept;
      rest.shape.firstItemId += kept;
      rest.shape.firstInGroup += kept;
      if (rest.scoreAt != kNoSlot) rest.scoreAt += kept;
      // Set before the insert, which may move the runs in memory and leave the reference run
      // invalid.
      run.count = kept;
      m_runs.insert(m_runs.begin() + static_cast<std::ptrdiff_t>(r) + 1, rest);
      // The rest is now the next run; the loop reaches it with its first slot equal to first and
      // clears its group there.
      continue;
    }
    run.shape.group = nullptr;
  }
}

// Empties the list and passes ownership of the made items to the caller, who must delete them.
// Rereads still marked are dropped with the rest.
void VXFileWndItemList::TakeAll(std::vector<VXFileWndItem*>& made) {
  made.clear();
  // A slot made again after an erase stands twice in m_made: its item is handed once.
  for (UINT slot : m_made)
    if (VXFileWndItem* item = ItemOf(slot); item && item->m_nListSlot != kNoSlot) {
      // Doubles as the mark that this item has been handed over: if its slot comes up again in
      // m_made, the test above skips it.
      item->m_nListSlot = kNoSlot;
      made.push_back(item);
    }
  // The next load fills as many again: the buffers stay. The spare buffer
  // keeps the more ids of the two as they are, so that a load writing as
  // many into it writes over them instead of zeros first.
  if (m_fileIds.size() > m_idBuffer.size()) m_fileIds.swap(m_idBuffer);
  m_fileIds.clear();
  m_itemOf.clear();
  m_slotFlags.clear();
  m_orderHints.clear();
  m_runs.clear();
  m_scores.clear();
  m_order.clear();
  // An empty list starts again with the implied order, so the next load stores none unless
  // something is moved or removed.
  m_bIdentity = true;
  m_made.clear();
  m_rereadBits.clear();
  m_rereads.clear();
  m_nSlotFlags = 0;
  ++m_nVersion;
}

void VXFileWndItemList::ApplyRereads() {
  for (UINT slot : m_rereads)
    if (slot < m_fileIds.size()) Handed(slot);
  m_rereads.clear();
}

// Passes a pending reread on to the item. For a slot without an item, clearing the mark is enough,
// because an item made later starts with nothing loaded.
void VXFileWndItemList::TakeMark(UINT slot) const {
  ClearMark(slot);
  if (VXFileWndItem* item = ItemOf(slot)) item->Reread();
}

// Gives the slot's item and makes it if there is none, so a non-null answer can be counted on for
// a slot in range; a number past the end gives null.
VXFileWndItem* VXFileWndItemList::SlotItem(UINT slot) const {
  if (slot >= m_fileIds.size()) return nullptr;
  if (VXFileWndItem* item = Handed(slot)) return item;
  return Make(slot);
}

// The slot must be in range when it has no item, because the stored id is then read unchecked;
// VXFileWndItemRefs tests against SlotCount first.
UINT VXFileWndItemList::SlotFileId(UINT slot) const {
  const VXFileWndItem* item = ItemOf(slot);
  return item ? item->m_nFileID : m_fileIds[slot];
}

DWORD VXFileWndItemList::SlotFlags(UINT slot) const {
  const VXFileWndItem* item = ItemOf(slot);
  return item ? item->m_nFlags : SlotFlagsOf(slot);
}

// The index where a slot stands, or -1 if it is not in the order. A hint is never trusted alone:
// it counts only if the order really has the slot there, so removals need not correct the hints
// behind them.
int VXFileWndItemList::IndexOfSlot(UINT slot) const {
  if (slot >= m_fileIds.size()) return -1;
  if (m_bIdentity) return static_cast<int>(slot);
  const UINT hint = HintOf(slot);
  if (hint < OrderCount() && OrderAt(hint) == slot) return static_cast<int>(hint);
  // A removal before it moved it down: search back from the hint first.
  const size_t from = std::min<size_t>(hint, OrderCount());
  for (size_t i = from; i-- > 0;)
    if (OrderAt(i) == slot) {
      // Stored so that the next question for this slot is answered at once.
      SetHint(slot, static_cast<UINT>(i));
      return static_cast<int>(i);
    }
  // A slot that has moved up instead is found in the remaining part.
  for (size_t i = from; i < OrderCount(); ++i)
    if (OrderAt(i) == slot) {
      SetHint(slot, static_cast<UINT>(i));
      return static_cast<int>(i);
    }
  return -1;
}

// Makes the item of a slot from its run's values, or returns the one it has. It is const because
// reading the list triggers it: to callers the item was there all along.
VXFileWndItem* VXFileWndItemList::Make(UINT slot) const {
  if (ItemOf(slot)) return ItemOf(slot);
  ClearMark(slot);  // a new item reads everything
  SSlot s = Slot(slot);
  auto* item = new VXFileWndItem();
  item->m_nFileID = s.nFileID;
  item->m_nPosition = s.nPosition;
  item->m_nItemId = s.nItemId;
  item->m_nGroupNo = s.nGroupNo;
  item->m_nFlags = s.nFlags;
  item->m_dScore = s.dScore;
  item->m_nListSlot = slot;
  s.pItem = item;
  // Attached before m_finish runs, so that if the callback asks the list for this slot, it gets
  // this item and not a second one.
  SetItemOf(slot, item);
  m_made.push_back(slot);
  if (m_finish) m_finish(*item, s);
  return item;
}

// ---- a group's items

void VXFileWndItemRefs::WriteOut() {
  // Turns a compact range of consecutive slots into one reference per slot, so that single entries
  // can be changed. A list without a range is already in that form.
  if (m_nRangeCount == 0) return;
  m_refs.resize(m_nRangeCount);
  for (size_t k = 0; k < m_nRangeCount; ++k) m_refs[k] = SlotRef(m_nRangeFirst + static_cast<UINT>(k));
  m_nRangeFirst = 0;
  m_nRangeCount = 0;
}

bool VXFileWndItemRefs::operator==(const VXFileWndItemRefs& other) const {
  if (m_pList != other.m_pList || size() != other.size()) return false;
  // The sizes are equal by now, so two ranges match if they start at the same slot.
  if (m_nRangeCount != 0 && other.m_nRangeCount != 0) return m_nRangeFirst == other.m_nRangeFirst;
  for (size_t i = 0; i < size(); ++i)
    if (RefAt(i) != other.RefAt(i)) return false;
  return true;
}

VXFileWndItem* VXFileWndItemRefs::operator[](size_t index) const {
  const uintptr_t ref = RefAt(index);
  // The lowest bit tells the two kinds apart. An even value is the item's address, which alignment
  // keeps even; an odd one is a slot number shifted up by one, so 11 means slot 5.
  if ((ref & 1u) == 0) return reinterpret_cast<VXFileWndItem*>(ref);
  // Asking by index makes the item if its slot has none yet; FlagsAt and FileIdAt answer without
  // making it.
  return m_pList ? m_pList->SlotItem(static_cast<UINT>(ref >> 1)) : nullptr;
}

VXFileWndItemRefs::operator std::vector<VXFileWndItem*>() const {
  std::vector<VXFileWndItem*> items;
  items.reserve(size());
  for (size_t i = 0; i < size(); ++i) items.push_back((*this)[i]);
  return items;
}

DWORD VXFileWndItemRefs::FlagsAt(size_t index) const {
  const uintptr_t ref = RefAt(index);
  if ((ref & 1u) == 0) return reinterpret_cast<const VXFileWndItem*>(ref)->m_nFlags;
  const UINT slot = static_cast<UINT>(ref >> 1);
  // A slot the list no longer has, for instance after it was emptied, reads as no flags.
  return m_pList && slot < m_pList->SlotCount() ? m_pList->SlotFlags(slot) : 0;
}

UINT VXFileWndItemRefs::FileIdAt(size_t index) const {
  const uintptr_t ref = RefAt(index);
  if ((ref & 1u) == 0) return reinterpret_cast<const VXFileWndItem*>(ref)->m_nFileID;
  const UINT slot = static_cast<UINT>(ref >> 1);
  return m_pList && slot < m_pList->SlotCount() ? m_pList->SlotFileId(slot) : 0;
}

int VXFileWndItemRefs::IndexOf(const VXFileWndItem* item, size_t hint) const {
  if (!item) return -1;
  const size_t count = size();
  // The caller's guess is tried first, and by peeking, so that the search makes no items.
  if (hint < count && PeekAt(hint) == item) return static_cast<int>(hint);
  const bool listed = item->m_nListSlot != VXFileWndItemList::kNoSlot && m_pList &&
                      m_pList->SlotPeek(item->m_nListSlot) == item;
  // A range holds slots alone: the item stands where its slot does.
  if (m_nRangeCount != 0) return listed ? IndexOfSlot(item->m_nListSlot, hint) : -1;
  const uintptr_t bare = reinterpret_cast<uintptr_t>(item);
  // The item may stand here by address or by slot, so the loop looks for both; for an item not in
  // the list the two values are the same.
  const uintptr_t ref = listed ? SlotRef(item->m_nListSlot) : bare;
  for (size_t i = 0; i < count; ++i)
    if (m_refs[i] == bare || m_refs[i] == ref) return static_cast<int>(i);
  return -1;
}

int VXFileWndItemRefs::IndexOfSlot(UINT slot, size_t hint) const {
  if (m_nRangeCount != 0)
    return slot >= m_nRangeFirst && slot - m_nRangeFirst < m_nRangeCount ? static_cast<int>(slot - m_nRangeFirst) : -1;
  const uintptr_t ref = SlotRef(slot);
  if (hint < m_refs.size() && m_refs[hint] == ref) return static_cast<int>(hint);
  // A slot stands once; a removal before it moved it down: back from the hint first.
  const size_t from = std::min(hint, m_refs.size());
  for (size_t i = from; i-- > 0;)
    if (m_refs[i] == ref) return static_cast<int>(i);
  for (size_t i = from; i < m_refs.size(); ++i)
    if (m_refs[i] == ref) return static_cast<int>(i);
  return -1;
}
