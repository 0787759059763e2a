#pragma once
// VXFileWndItemList: the file window's items in display order, each made
// on first need. A load records a file as a slot of a few numbers (its id,
// place, running number, score, flags and group); the VXFileWndItem with
// its record copy, texts and icons is made only when something asks for it
// (a paint, a hit, a command) and kept while the list lives, so that a load
// costs what is shown rather than what is listed. A load lists a group's
// files as one run (AddRun): the run holds what its slots share or count
// on by one (group, place, running number), the slots only their file ids,
// flags and items, each kept in an array of its own, so that listing a run
// is a copy of its ids and a few fills (none where the ids were written
// into the list's own buffer, IdBuffer). Slots never move while the list
// lives: the display order is a list of slot numbers (a removal takes one
// out of it), kept implicit while it is every slot in turn (a load's order
// until the first removal or reorder), and a group names its items by slot
// (VXFileWndItemRefs), as a range of slots while they follow each other.
//
// Code that needs only ids or flags asks without making (FileIdAt,
// FlagsAt, SetFlagsAt, OrFlagsAll): a made item's own fields answer where it
// exists, the slot's before, so one of the two is the truth at any time.
// Made() visits only the items made so far, for work that a fresh item does
// anyway (a refresh, a stale mark).
//
// An engine event for a file no shown row holds only marks its slot
// (MarkReread: a bit beside the slots), so that a burst reads neither the
// slots nor the items: an item made later reads everything anyway, and a
// made one takes the mark as the list hands it out or when the window
// paints (ApplyRereads, which reaches the items that a group names bare).
//
// The list keeps every flag an unmade slot may hold (a superset, cleared
// with the list): a scan for flags no slot holds looks at the made items
// alone, so that a fresh load of many files finds its selection and focus
// without a pass over them.
//
// Indexing and iterating (operator[], begin, end) make items, as a list of
// pointers would hand them out; they stay valid until the list is cleared
// or the item is erased from it.
//
// User-interface thread only. Error rule: nothing throws but std::bad_alloc;
// a maker that cannot read the file still makes an item of the id.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <vector>

#include "win32/WinTypes.h"

class VXFileWndGroup;
class VXFileWndItem;

// A random-access iterator over a container whose operator[] hands out
// items (making them): what the algorithms over a list of pointers need.
template <typename Container>
class VXFileWndItemIterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = VXFileWndItem*;
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = VXFileWndItem*;

  VXFileWndItemIterator() = default;
  VXFileWndItemIterator(const Container* owner, std::ptrdiff_t at) : m_pOwner(owner), m_nAt(at) {}
  VXFileWndItem* operator*() const { return (*m_pOwner)[static_cast<size_t>(m_nAt)]; }
  VXFileWndItem* operator[](std::ptrdiff_t n) const { return (*m_pOwner)[static_cast<size_t>(m_nAt + n)]; }
  VXFileWndItemIterator& operator++() { ++m_nAt; return *this; }
  VXFileWndItemIterator operator++(int) { auto old = *this; ++m_nAt; return old; }
  VXFileWndItemIterator& operator--() { --m_nAt; return *this; }
  VXFileWndItemIterator operator--(int) { auto old = *this; --m_nAt; return old; }
  VXFileWndItemIterator& operator+=(std::ptrdiff_t n) { m_nAt += n; return *this; }
  VXFileWndItemIterator& operator-=(std::ptrdiff_t n) { m_nAt -= n; return *this; }
  friend VXFileWndItemIterator operator+(VXFileWndItemIterator it, std::ptrdiff_t n) { return it += n; }
  friend VXFileWndItemIterator operator+(std::ptrdiff_t n, VXFileWndItemIterator it) { return it += n; }
  friend VXFileWndItemIterator operator-(VXFileWndItemIterator it, std::ptrdiff_t n) { return it -= n; }
  friend std::ptrdiff_t operator-(const VXFileWndItemIterator& a, const VXFileWndItemIterator& b) { return a.m_nAt - b.m_nAt; }
  friend bool operator==(const VXFileWndItemIterator& a, const VXFileWndItemIterator& b) { return a.m_nAt == b.m_nAt; }
  friend bool operator!=(const VXFileWndItemIterator& a, const VXFileWndItemIterator& b) { return a.m_nAt != b.m_nAt; }
  friend bool operator<(const VXFileWndItemIterator& a, const VXFileWndItemIterator& b) { return a.m_nAt < b.m_nAt; }
  friend bool operator>(const VXFileWndItemIterator& a, const VXFileWndItemIterator& b) { return a.m_nAt > b.m_nAt; }
  friend bool operator<=(const VXFileWndItemIterator& a, const VXFileWndItemIterator& b) { return a.m_nAt <= b.m_nAt; }
  friend bool operator>=(const VXFileWndItemIterator& a, const VXFileWndItemIterator& b) { return a.m_nAt >= b.m_nAt; }
  std::ptrdiff_t Index() const { return m_nAt; }

 private:
  const Container* m_pOwner = nullptr;
  std::ptrdiff_t m_nAt = 0;
};

class VXFileWndItemList {
 public:
  static constexpr UINT kNoSlot = 0xFFFFFFFFu;
  // One listed file. The fields past pItem are the item's own until it is made.
  struct SSlot {
    VXFileWndItem* pItem = nullptr;  // owned; null until made (and after its erase)
    UINT nFileID = 0, nPosition = 0, nItemId = 0, nGroupNo = 0;
    DWORD nFlags = 0;       // VXFileWndItemBase::EFlags
    UINT nInGroup = 0;      // where it stood in its group's items when added: a hint
    UINT nOrderHint = 0;    // where it stood in the order when added: a hint
    double dScore = 0.0;
    VXFileWndGroup* pGroup = nullptr;  // the group holding it, not owned
  };
  // Finishes an item the list made of a slot (the record read, the cell placed).
  using FFinish = std::function<void(VXFileWndItem& item, const SSlot& slot)>;

  using iterator = VXFileWndItemIterator<VXFileWndItemList>;
  using const_iterator = iterator;

  VXFileWndItemList() = default;
  ~VXFileWndItemList();
  VXFileWndItemList(const VXFileWndItemList&) = delete;
  VXFileWndItemList& operator=(const VXFileWndItemList&) = delete;

  void SetFinish(FFinish finish) { m_finish = std::move(finish); }

  // ---- as a list of pointers (indexing makes the item)
  size_t size() const { return OrderCount(); }
  bool empty() const { return OrderCount() == 0; }
  VXFileWndItem* operator[](size_t index) const { return SlotItem(OrderAt(index)); }
  VXFileWndItem* front() const { return (*this)[0]; }
  VXFileWndItem* back() const { return (*this)[OrderCount() - 1]; }
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, static_cast<std::ptrdiff_t>(OrderCount())); }
  void reserve(size_t count);
  // Takes a made item, at the end.
  void push_back(VXFileWndItem* item);
  // Out of the order; the caller owns the item now (made by the look, if it was not).
  iterator erase(iterator at);
  // Every item, made now (a copy of the pointers, for the few that need them all).
  operator std::vector<VXFileWndItem*>() const;
  friend bool operator==(const VXFileWndItemList& list, const std::vector<VXFileWndItem*>& items) {
    return static_cast<std::vector<VXFileWndItem*>>(list) == items;
  }

  // ---- without making
  // A file listed at the end, its item made on first need; the slot's number.
  UINT AddLazy(const SSlot& slot);
  // What the slots of a run share: slot k of it holds position
  // firstPosition + k, item id firstItemId + k and stands at firstInGroup + k
  // in the group's items.
  struct SRunShape {
    UINT firstPosition = 0, firstItemId = 0, groupNo = 0, firstInGroup = 0;
    DWORD flags = 0;
    VXFileWndGroup* group = nullptr;
  };
  // A buffer for a caller to write a run's ids into before it hands them
  // to AddRun: a run of the whole buffer into a list without slots takes
  // the buffer itself (the two swap, the list's cleared buffer is the next
  // one), so that a load's ids are written once. It holds a former
  // load's ids until the caller writes its own (a caller that writes a few
  // ids elsewhere keeps it large); the memory a run took stays where it was.
  std::vector<UINT>& IdBuffer() { return m_idBuffer; }
  // Files of one score listed at the end as one run, their ids copied (or
  // taken, see IdBuffer).
  UINT AddRun(const SRunShape& shape, const UINT* ids, size_t count, double score) {
    if (count != 0 && ids == m_idBuffer.data() && count == m_idBuffer.size() && m_fileIds.empty())
      m_fileIds.swap(m_idBuffer);
    else
      m_fileIds.insert(m_fileIds.end(), ids, ids + count);
    const UINT first = GrowForRun(shape, count);
    m_runs.back().score = score;
    return first;
  }
  // The same with the ids read as idOf(k) for slot k of the run, written once.
  template <typename IdOf>
  UINT AddRunOf(const SRunShape& shape, size_t count, double score, const IdOf& idOf) {
    const size_t at = m_fileIds.size();
    m_fileIds.resize(at + count);
    UINT* ids = m_fileIds.data() + at;
    for (size_t k = 0; k < count; ++k) ids[k] = idOf(k);
    const UINT first = GrowForRun(shape, count);
    m_runs.back().score = score;
    return first;
  }
  // Files listed at the end as one run, from entries carrying FileId and
  // Score (the sort's results), each score at most maxScore; the number of
  // the run's first slot.
  template <typename Entry>
  UINT AddRun(const SRunShape& shape, const Entry* entries, size_t count, double maxScore) {
    const size_t at = m_fileIds.size();
    m_fileIds.resize(at + count);
    UINT* ids = m_fileIds.data() + at;
    for (size_t k = 0; k < count; ++k) ids[k] = entries[k].FileId;
    const UINT first = GrowForRun(shape, count);
    size_t same = 0;
    while (same < count && entries[same].Score == entries[0].Score) ++same;
    const bool alike = same == count;
    SRun& run = m_runs.back();
    run.score = count ? std::min(entries[0].Score, maxScore) : 0.0;
    if (!alike) {
      run.scoreAt = static_cast<UINT>(m_scores.size());
      for (size_t k = 0; k < count; ++k) m_scores.push_back(std::min(entries[k].Score, maxScore));
    }
    return first;
  }
  UINT FileIdAt(size_t index) const;
  // Every item's file id in display order.
  void FileIds(std::vector<UINT>& ids) const;
  DWORD FlagsAt(size_t index) const;
  void SetFlagsAt(size_t index, DWORD flags);
  bool IsSelectedAt(size_t index) const;
  bool IsFocusedAt(size_t index) const;
  // The item if it was made, else null.
  VXFileWndItem* PeekAt(size_t index) const { return Handed(OrderAt(index)); }
  // Every item's flags and-ed with keep and or-ed with add (made or not).
  void ChangeFlagsAll(DWORD keep, DWORD add);
  // Every item's flags xor-ed with bits.
  void ToggleFlagsAll(DWORD bits);
  // The place of the item in the order; -1 when it is not listed here.
  int IndexOf(const VXFileWndItem* item) const;
  // How many items hold a flag of bits.
  size_t CountFlag(DWORD bits) const;
  // The first index at or after from holding a flag of bits; -1 for none.
  int FindFlag(DWORD bits, size_t from = 0) const;
  // The places, in display order, of the items holding a flag of bits.
  void IndexesWithFlag(DWORD bits, std::vector<size_t>& at) const;
  // The file ids in display order, each once (its first place); only the
  // selected items' with selectedOnly.
  void UniqueFileIds(std::vector<UINT>& ids, bool selectedOnly) const;
  // The places, in display order, of the items whose file is one of the ids.
  void IndexesOfFiles(const std::vector<UINT>& ids, std::vector<size_t>& at) const;
  // The first place from on of an item of the file; -1 for none.
  int FindFileId(UINT fileId, size_t from = 0) const;
  // The items made so far that are still listed, in the order they were made.
  std::vector<VXFileWndItem*> Made() const;
  size_t MadeCount() const;
  // A new order of the same items (a custom order's drag): each must be listed here.
  void SetOrder(const std::vector<VXFileWndItem*>& items);
  // Every item deleted, the slots forgotten; the made items handed to the caller to free.
  void TakeAll(std::vector<VXFileWndItem*>& made);
  // The slots from first on lose their group (one freed while it loaded).
  void ForgetGroups(size_t first);
  // Changes with every change of the order (a look-up built on it is stale).
  uint64_t Version() const { return m_nVersion; }
  // The slot's item is to read its data again: at once if it is made later,
  // else when it is next handed out or ApplyRereads runs.
  void MarkReread(UINT slot) {
    uint64_t& word = m_rereadBits[slot / 64];
    const uint64_t bit = uint64_t{1} << (slot % 64);
    if (word & bit) return;
    word |= bit;
    m_rereads.push_back(slot);
  }
  // Every made item still marked takes its mark (before a paint).
  void ApplyRereads();
  // The slots of the items made, in the order they were made (a slot made
  // again after its item's erase stands twice; its slot's item is null
  // while it is not made).
  const std::vector<UINT>& MadeSlots() const { return m_made; }

  // ---- by slot
  size_t SlotCount() const { return m_fileIds.size(); }
  // The slot's fields as they stand (pItem null while it is not made).
  SSlot Slot(UINT slot) const;
  UINT SlotAt(size_t index) const { return OrderAt(index); }
  VXFileWndItem* SlotItem(UINT slot) const;
  VXFileWndItem* SlotPeek(UINT slot) const { return slot < m_fileIds.size() ? Handed(slot) : nullptr; }
  UINT SlotFileId(UINT slot) const;
  DWORD SlotFlags(UINT slot) const;
  VXFileWndGroup* SlotGroup(UINT slot) const { return RunOf(slot).shape.group; }
  int IndexOfSlot(UINT slot) const;

 private:
  // Slots firstSlot to firstSlot + count - 1, listed together.
  struct SRun {
    UINT firstSlot = 0, count = 0;
    SRunShape shape;
    double score = 0.0;
    UINT scoreAt = kNoSlot;  // the first slot's score in m_scores; kNoSlot where all have score
  };
  // The slots' arrays grown by a run of the shape (its count ids appended
  // to m_fileIds already), the run recorded; its first slot.
  UINT GrowForRun(const SRunShape& shape, size_t count);
  // The order: every slot in turn while m_bIdentity, else m_order.
  size_t OrderCount() const { return m_bIdentity ? m_fileIds.size() : m_order.size(); }
  UINT OrderAt(size_t index) const { return m_bIdentity ? static_cast<UINT>(index) : m_order[index]; }
  // The order written out, before a change that leaves it no longer every slot in turn.
  void OwnOrder();
  const SRun& RunOf(UINT slot) const;
  VXFileWndItem* Make(UINT slot) const;
  // The slot's item (a listed slot), having taken the slot's mark if it had one.
  VXFileWndItem* Handed(UINT slot) const {
    if ((m_rereadBits[slot / 64] >> (slot % 64) & 1u) != 0) [[unlikely]]
      TakeMark(slot);
    return ItemOf(slot);
  }
  // The slot's item once made. The array reaches only as far as the last
  // item made: a load's many slots cost it nothing.
  VXFileWndItem* ItemOf(UINT slot) const { return slot < m_itemOf.size() ? m_itemOf[slot] : nullptr; }
  // An unmade slot's flags: the array reaches only as far as a slot's
  // flags were set (or a run of flags was listed); past it they are 0.
  DWORD SlotFlagsOf(UINT slot) const { return slot < m_slotFlags.size() ? m_slotFlags[slot] : 0; }
  void SetSlotFlagsOf(UINT slot, DWORD flags) {
    if (slot >= m_slotFlags.size()) {
      if (flags == 0) return;
      m_slotFlags.resize(static_cast<size_t>(slot) + 1, 0);
    }
    m_slotFlags[slot] = flags;
  }
  // Where a slot stood in the order: kept only as far as a slot stood
  // elsewhere than at its own number (past it, the number is the hint).
  UINT HintOf(UINT slot) const { return slot < m_orderHints.size() ? m_orderHints[slot] : slot; }
  void HintsUpTo(size_t end) const {
    for (size_t at = m_orderHints.size(); at < end; ++at) m_orderHints.push_back(static_cast<UINT>(at));
  }
  void SetHint(UINT slot, UINT hint) const {
    if (slot >= m_orderHints.size()) {
      if (hint == slot) return;
      HintsUpTo(static_cast<size_t>(slot) + 1);
    }
    m_orderHints[slot] = hint;
  }
  void SetItemOf(UINT slot, VXFileWndItem* item) const {
    if (slot >= m_itemOf.size()) {
      if (!item) return;
      m_itemOf.resize(static_cast<size_t>(slot) + 1, nullptr);
    }
    m_itemOf[slot] = item;
  }
  [[gnu::noinline]] void TakeMark(UINT slot) const;
  void ClearMark(UINT slot) const { m_rereadBits[slot / 64] &= ~(uint64_t{1} << (slot % 64)); }
  // Whether only made items can hold a flag of bits, and they are few
  // enough beside the order from a place on to be looked at alone.
  bool OnlyMadeHold(DWORD bits, size_t from = 0) const {
    return (m_nSlotFlags & bits) == 0 && m_made.size() < (OrderCount() - std::min(from, OrderCount())) / 2;
  }
  // The made, listed items holding a flag of bits, at from or after, in display order.
  void MadeWithFlag(DWORD bits, size_t from, std::vector<size_t>& at) const;

  // By slot: the file, the item once made (written in by the looks, up to
  // the last slot made), the
  // flags while it is not made, the order hint; by run the rest.
  std::vector<UINT> m_fileIds;
  mutable std::vector<VXFileWndItem*> m_itemOf;
  std::vector<DWORD> m_slotFlags;
  mutable std::vector<UINT> m_orderHints;
  std::vector<SRun> m_runs;
  std::vector<double> m_scores;  // of the runs whose slots' scores differ
  std::vector<UINT> m_order;  // empty while m_bIdentity
  bool m_bIdentity = true;
  std::vector<UINT> m_idBuffer;
  mutable std::vector<UINT> m_made;    // the slots of the items made, in that order
  mutable std::vector<uint64_t> m_rereadBits;  // a bit a slot: MarkReread's mark, not taken yet
  std::vector<UINT> m_rereads;                 // the slots marked since the last ApplyRereads
  FFinish m_finish;
  uint64_t m_nVersion = 0;
  DWORD m_nSlotFlags = 0;  // every flag an unmade slot may hold
};

// A group's items: the slots of a window's list, or bare items (a group
// filled by hand). Indexing makes a slot's item, as the list does. Slots
// that follow each other from the first on (a load's runs) are kept as
// their range alone, written out at the first change of another kind.
class VXFileWndItemRefs {
 public:
  using iterator = VXFileWndItemIterator<VXFileWndItemRefs>;
  using const_iterator = iterator;

  VXFileWndItemRefs() = default;
  VXFileWndItemRefs(const std::vector<VXFileWndItem*>& items) { assign(items.begin(), items.end()); }  // NOLINT
  VXFileWndItemRefs& operator=(const std::vector<VXFileWndItem*>& items) {
    assign(items.begin(), items.end());
    return *this;
  }

  size_t size() const { return m_refs.size() + m_nRangeCount; }
  bool empty() const { return size() == 0; }
  VXFileWndItem* operator[](size_t index) const;
  VXFileWndItem* front() const { return (*this)[0]; }
  VXFileWndItem* back() const { return (*this)[size() - 1]; }
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, static_cast<std::ptrdiff_t>(size())); }
  void clear() {
    m_refs.clear();
    m_nRangeFirst = 0;
    m_nRangeCount = 0;
    m_bHasBare = false;
  }
  void reserve(size_t count) {
    if (m_nRangeCount == 0) m_refs.reserve(count);
  }
  void push_back(VXFileWndItem* item) {
    WriteOut();
    m_refs.push_back(reinterpret_cast<uintptr_t>(item));
    m_bHasBare = true;
  }
  template <typename It>
  void assign(It first, It last) {
    clear();
    for (; first != last; ++first) push_back(*first);
  }
  iterator erase(iterator at) {
    WriteOut();
    m_refs.erase(m_refs.begin() + at.Index());
    return at;
  }
  operator std::vector<VXFileWndItem*>() const;
  bool operator==(const VXFileWndItemRefs& other) const;

  // A slot of the list, its item made on first need (every slot of one list).
  void PushSlot(const VXFileWndItemList& list, UINT slot) { PushSlots(list, slot, 1); }
  // The slots first to first + count - 1 (a run), in one fill.
  void PushSlots(const VXFileWndItemList& list, UINT first, size_t count) {
    m_pList = &list;
    if (count == 0) return;
    if (m_refs.empty() && (m_nRangeCount == 0 || m_nRangeFirst + m_nRangeCount == first)) {
      if (m_nRangeCount == 0) m_nRangeFirst = first;
      m_nRangeCount += count;
      return;
    }
    WriteOut();
    const size_t at = m_refs.size();
    m_refs.resize(at + count);
    uintptr_t* refs = m_refs.data() + at;
    for (size_t k = 0; k < count; ++k) refs[k] = SlotRef(first + static_cast<UINT>(k));
  }
  // The item if it exists, else null; no item is made.
  VXFileWndItem* PeekAt(size_t index) const {
    const uintptr_t ref = RefAt(index);
    if ((ref & 1u) == 0) return reinterpret_cast<VXFileWndItem*>(ref);
    return m_pList ? m_pList->SlotPeek(static_cast<UINT>(ref >> 1)) : nullptr;
  }
  UINT SlotAt(size_t index) const {
    const uintptr_t ref = RefAt(index);
    return (ref & 1u) != 0 ? static_cast<UINT>(ref >> 1) : VXFileWndItemList::kNoSlot;
  }
  DWORD FlagsAt(size_t index) const;
  UINT FileIdAt(size_t index) const;
  // The item's place here, or -1; no item is made.
  int IndexOf(const VXFileWndItem* item, size_t hint = 0) const;
  // Where the slot stands here, or -1 (tried at hint first).
  int IndexOfSlot(UINT slot, size_t hint) const;
  // The list whose slots these are (null before the first), and whether any bare item was added.
  const VXFileWndItemList* List() const { return m_pList; }
  bool HasBare() const { return m_bHasBare; }

 private:
  static uintptr_t SlotRef(UINT slot) { return (static_cast<uintptr_t>(slot) << 1) | 1u; }
  uintptr_t RefAt(size_t index) const {
    return m_nRangeCount != 0 ? SlotRef(m_nRangeFirst + static_cast<UINT>(index)) : m_refs[index];
  }
  // The range written out as refs.
  void WriteOut();

  const VXFileWndItemList* m_pList = nullptr;
  bool m_bHasBare = false;  // since the last clear
  // An item's address (even), or a slot number shifted left over a 1;
  // empty while the refs are the range of m_nRangeCount slots from m_nRangeFirst.
  std::vector<uintptr_t> m_refs;
  UINT m_nRangeFirst = 0;
  size_t m_nRangeCount = 0;
};
