#pragma once
// VXFileWndFileIndex: the file window's look-up from a file id to the items
// that show it, for the engine's per-file events. An open-addressing table
// of (id, item) pairs: one probe reaches the item itself, so an event costs
// the table's line and the item's, where a table of places in m_items cost
// a third read of the place to check it.
//
// The table holds bare item pointers, so it must never outlive the items:
// the window drops it in every path that deletes or moves items (Clear,
// RemoveFileItems, the reorder of a group), and Find answers only for the
// vector it was built for (the same size and buffer), so items added since
// are found after a rebuild. A dropped index rebuilds on the next look-up.
//
// User-interface thread only, as the window.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "win32/WinTypes.h"

class VXFileWndItem;

class VXFileWndFileIndex {
 public:
  // Forgets every item; the next Find rebuilds from the window's items.
  void Drop() { m_bBuilt = false; }

  // The items of the file in the order of `all` (the window's m_items), into
  // `out` (cleared first).
  template <typename Item>
  void Find(const std::vector<Item*>& all, UINT fileId, std::vector<VXFileWndItem*>& out) {
    out.clear();
    if (!m_bBuilt || m_nSize != all.size() || m_pData != static_cast<const void*>(all.data())) [[unlikely]]
      Build(all);
    if (m_slots.empty()) return;
    for (size_t at = Home(fileId);; at = (at + 1) & m_nMask) {
      const Slot& slot = m_slots[at];
      if (!slot.item) return;
      if (slot.id != fileId) continue;
      out.push_back(slot.item);
      if (slot.more) [[unlikely]]
        AddMore(fileId, out);
      return;
    }
  }

 private:
  struct Slot {
    UINT id = 0;
    bool more = false;  // the file has further items in m_more
    VXFileWndItem* item = nullptr;
  };

  // A file shown more than once: its further items, out of line so that the
  // common probe stays small enough to inline into each event's handler.
  [[gnu::noinline]] void AddMore(UINT fileId, std::vector<VXFileWndItem*>& out) const {
    if (const auto more = m_more.find(fileId); more != m_more.end())
      out.insert(out.end(), more->second.begin(), more->second.end());
  }

  size_t Home(UINT id) const { return static_cast<size_t>((static_cast<uint64_t>(id) * 0x9E3779B97F4A7C15ull) >> m_nShift); }

  // Kept out of line, as AddMore.
  template <typename Item>
  [[gnu::noinline]] void Build(const std::vector<Item*>& all) {
    m_more.clear();
    m_slots.clear();
    m_nSize = all.size();
    m_pData = all.data();
    m_bBuilt = true;
    if (all.empty()) return;
    // At most half full, so that a miss ends within a few slots.
    int bits = 4;
    while ((size_t{1} << bits) < all.size() * 2) ++bits;
    m_slots.assign(size_t{1} << bits, Slot{});
    m_nMask = (size_t{1} << bits) - 1;
    m_nShift = 64 - bits;
    for (Item* item : all) Add(item->m_nFileID, item);
  }

  void Add(UINT id, VXFileWndItem* item) {
    for (size_t at = Home(id);; at = (at + 1) & m_nMask) {
      Slot& slot = m_slots[at];
      if (!slot.item) {
        slot.id = id;
        slot.item = item;
        return;
      }
      if (slot.id == id) {
        slot.more = true;
        m_more[id].push_back(item);
        return;
      }
    }
  }

  std::vector<Slot> m_slots;
  std::unordered_map<UINT, std::vector<VXFileWndItem*>> m_more;  // the files shown more than once
  size_t m_nMask = 0;
  int m_nShift = 64;
  size_t m_nSize = 0;
  const void* m_pData = nullptr;
  bool m_bBuilt = false;
};
