#pragma once
// VXFileWndFileIndex: the file window's look-up from a file id to the slots
// of the items that show it, for the engine's per-file events, over the
// window's item list (VXFileWndItemList). One read reaches the slot number
// without touching the slot or the item, and only the items asked for
// (Find) are made. The ids of one catalogue are mostly dense: then the
// table is the slot numbers by id, four bytes an id up to the largest (a
// quarter of the open table's size for a window of every file, small
// enough to stay in the cache through a burst); ids far apart get a flat
// open-addressing table of (id, slot) pairs, at most half full.
//
// The table names the list's slots, which stay while the list lives; it
// answers only for the order it was built for (the list's version), so a
// removal, a reorder or items added since rebuild it on the next look-up.
// The window still drops it where it deletes or moves items.
//
// VXFileWndShownSlots: the slots of the items on the rows a paint would
// draw, a bit each, so that a file event tells an unseen file (the most of
// a burst) without reading its item. The window builds it from its rows for
// one layout, order, top row and content height (SKey) and builds it again
// when any of them changed.
//
// User-interface thread only, as the window.
#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "src/app/filewnd/VXFileWndItemList.h"
#include "win32/WinTypes.h"

class VXFileWndItem;

class VXFileWndFileIndex {
 public:
  // Forgets every item; the next look-up rebuilds from the window's items.
  void Drop() { m_bBuilt = false; }

  // Calls visit(slot) for each slot of the file, in the order of `all` (the
  // window's m_items); no item is made or read.
  template <typename Visit>
  void VisitSlots(const VXFileWndItemList& all, UINT fileId, Visit&& visit) {
    if (!m_bBuilt || m_pList != &all || m_nVersion != all.Version()) [[unlikely]]
      Build(all);
    if (!m_direct.empty()) {
      if (fileId >= m_direct.size()) return;
      const UINT slot = m_direct[fileId];
      if (slot == kEmpty) return;
      visit(slot & ~kMore);
      if (slot & kMore) [[unlikely]]
        VisitMore(fileId, visit);
      return;
    }
    if (m_entries.empty()) return;
    for (size_t at = Home(fileId);; at = (at + 1) & m_nMask) {
      const Entry entry = m_entries[at];
      if (entry.slot == kEmpty) return;
      if (entry.id != fileId) continue;
      visit(entry.slot & ~kMore);
      if (entry.slot & kMore) [[unlikely]]
        VisitMore(fileId, visit);
      return;
    }
  }

  // The items of the file in the order of `all`, into `out` (cleared first);
  // they are made if they were not.
  void Find(const VXFileWndItemList& all, UINT fileId, std::vector<VXFileWndItem*>& out) {
    out.clear();
    VisitSlots(all, fileId, [&](UINT slot) { out.push_back(all.SlotItem(slot)); });
  }

 private:
  // An empty entry, and the bit of a file with further slots in m_more
  // (slot numbers stay far below it).
  static constexpr UINT kEmpty = 0xFFFFFFFFu, kMore = 0x80000000u;
  struct Entry {
    UINT id;
    UINT slot;
  };

  // A file shown more than once: its further slots, out of line so that the
  // common probe stays small enough to inline into each event's handler.
  template <typename Visit>
  [[gnu::noinline]] void VisitMore(UINT fileId, Visit& visit) const {
    if (const auto more = m_more.find(fileId); more != m_more.end())
      for (UINT other : more->second) visit(other);
  }

  size_t Home(UINT id) const { return static_cast<size_t>((static_cast<uint64_t>(id) * 0x9E3779B97F4A7C15ull) >> m_nShift); }

  // Kept out of line, as VisitMore.
  [[gnu::noinline]] void Build(const VXFileWndItemList& all) {
    m_more.clear();
    m_entries.clear();
    m_direct.clear();
    m_pList = &all;
    m_nVersion = all.Version();
    m_bBuilt = true;
    if (all.empty()) return;
    std::vector<UINT> ids;
    all.FileIds(ids);
    UINT maxId = 0;
    for (UINT id : ids) maxId = std::max(maxId, id);
    // Dense: no larger than the open table would be.
    if (maxId < kMore && static_cast<size_t>(maxId) < 4 * ids.size() + 4096) {
      m_direct.assign(static_cast<size_t>(maxId) + 1, kEmpty);
      for (size_t i = 0; i < ids.size(); ++i) {
        UINT& entry = m_direct[ids[i]];
        if (entry == kEmpty) {
          entry = all.SlotAt(i);
        } else {
          entry |= kMore;
          m_more[ids[i]].push_back(all.SlotAt(i));
        }
      }
      return;
    }
    // At most half full, so that a miss ends within a few entries.
    int bits = 4;
    while ((size_t{1} << bits) < all.size() * 2) ++bits;
    m_entries.assign(size_t{1} << bits, Entry{0, kEmpty});
    m_nMask = (size_t{1} << bits) - 1;
    m_nShift = 64 - bits;
    for (size_t i = 0; i < ids.size(); ++i) Add(ids[i], all.SlotAt(i));
  }

  void Add(UINT id, UINT listed) {
    for (size_t at = Home(id);; at = (at + 1) & m_nMask) {
      Entry& entry = m_entries[at];
      if (entry.slot == kEmpty) {
        entry = Entry{id, listed};
        return;
      }
      if (entry.id == id) {
        entry.slot |= kMore;
        m_more[id].push_back(listed);
        return;
      }
    }
  }

  std::vector<UINT> m_direct;  // dense ids: each id's first slot (kMore for more), kEmpty for none
  std::vector<Entry> m_entries;  // ids far apart
  std::unordered_map<UINT, std::vector<UINT>> m_more;  // the files shown more than once
  size_t m_nMask = 0;
  int m_nShift = 64;
  const VXFileWndItemList* m_pList = nullptr;
  uint64_t m_nVersion = 0;
  bool m_bBuilt = false;
};

class VXFileWndShownSlots {
 public:
  // What the set was built for.
  struct SKey {
    UINT nGeneration = 0;   // the window's layout generation
    uint64_t nVersion = 0;  // the list's version
    int nTopRow = 0, nTopY = 0, nHeight = 0;  // the top row, its top and the content's height
    size_t nRows = 0;
    bool operator==(const SKey&) const = default;
  };

  bool IsFor(const SKey& key) const { return m_bBuilt && m_key == key; }
  // Empty, for the key, over a list of `slots` slots.
  void Start(const SKey& key, size_t slots) {
    for (UINT word : m_used) m_bits[word] = 0;
    m_used.clear();
    m_bits.resize((slots + 63) / 64);
    m_key = key;
    m_bBuilt = true;
  }
  void Add(UINT slot) {
    const size_t word = slot / 64;
    if (word >= m_bits.size()) return;
    if (m_bits[word] == 0) m_used.push_back(static_cast<UINT>(word));
    m_bits[word] |= uint64_t{1} << (slot % 64);
  }
  bool Has(UINT slot) const {
    const size_t word = slot / 64;
    return word < m_bits.size() && (m_bits[word] >> (slot % 64) & 1u) != 0;
  }
  void Drop() { m_bBuilt = false; }

 private:
  std::vector<uint64_t> m_bits;
  std::vector<UINT> m_used;  // the words holding a bit
  SKey m_key;
  bool m_bBuilt = false;
};
