#pragma once
// VXFileWndFileIndex: the file window's look-up from a file id to the items
// that show it, for the engine's per-file events. An open-addressing table
// of (id, slot) pairs over the window's item list (VXFileWndItemList): one
// probe reaches the slot, and only the items found are made.
//
// The table names the list's slots, which stay while the list lives; it
// answers only for the order it was built for (the list's version), so a
// removal, a reorder or items added since rebuild it on the next look-up.
// The window still drops it where it deletes or moves items.
//
// User-interface thread only, as the window.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "src/app/filewnd/VXFileWndItemList.h"
#include "win32/WinTypes.h"

class VXFileWndItem;

class VXFileWndFileIndex {
 public:
  // Forgets every item; the next Find rebuilds from the window's items.
  void Drop() { m_bBuilt = false; }

  // The items of the file in the order of `all` (the window's m_items), into
  // `out` (cleared first); they are made if they were not.
  void Find(const VXFileWndItemList& all, UINT fileId, std::vector<VXFileWndItem*>& out) {
    out.clear();
    if (!m_bBuilt || m_pList != &all || m_nVersion != all.Version()) [[unlikely]]
      Build(all);
    if (m_slots.empty()) return;
    for (size_t at = Home(fileId);; at = (at + 1) & m_nMask) {
      const Slot& slot = m_slots[at];
      if (slot.slot == VXFileWndItemList::kNoSlot) return;
      if (slot.id != fileId) continue;
      // An item made before the build is named by the table itself (the
      // list's version changes with every removal).
      out.push_back(slot.item ? slot.item : all.SlotItem(slot.slot));
      if (slot.more) [[unlikely]]
        AddMore(all, fileId, out);
      return;
    }
  }

 private:
  struct Slot {
    UINT id = 0;
    bool more = false;  // the file has further items in m_more
    UINT slot = VXFileWndItemList::kNoSlot;
    VXFileWndItem* item = nullptr;  // the slot's item if it was made by the build
  };

  // A file shown more than once: its further items, out of line so that the
  // common probe stays small enough to inline into each event's handler.
  [[gnu::noinline]] void AddMore(const VXFileWndItemList& all, UINT fileId, std::vector<VXFileWndItem*>& out) const {
    if (const auto more = m_more.find(fileId); more != m_more.end())
      for (UINT other : more->second) out.push_back(all.SlotItem(other));
  }

  size_t Home(UINT id) const { return static_cast<size_t>((static_cast<uint64_t>(id) * 0x9E3779B97F4A7C15ull) >> m_nShift); }

  // Kept out of line, as AddMore.
  [[gnu::noinline]] void Build(const VXFileWndItemList& all) {
    m_more.clear();
    m_slots.clear();
    m_pList = &all;
    m_nVersion = all.Version();
    m_bBuilt = true;
    if (all.empty()) return;
    // At most half full, so that a miss ends within a few slots.
    int bits = 4;
    while ((size_t{1} << bits) < all.size() * 2) ++bits;
    m_slots.assign(size_t{1} << bits, Slot{});
    m_nMask = (size_t{1} << bits) - 1;
    m_nShift = 64 - bits;
    std::vector<UINT> ids;
    all.FileIds(ids);
    for (size_t i = 0; i < ids.size(); ++i) Add(ids[i], all.SlotAt(i), all.PeekAt(i));
  }

  void Add(UINT id, UINT listed, VXFileWndItem* item) {
    for (size_t at = Home(id);; at = (at + 1) & m_nMask) {
      Slot& slot = m_slots[at];
      if (slot.slot == VXFileWndItemList::kNoSlot) {
        slot.id = id;
        slot.slot = listed;
        slot.item = item;
        return;
      }
      if (slot.id == id) {
        slot.more = true;
        m_more[id].push_back(listed);
        return;
      }
    }
  }

  std::vector<Slot> m_slots;
  std::unordered_map<UINT, std::vector<UINT>> m_more;  // the files shown more than once
  size_t m_nMask = 0;
  int m_nShift = 64;
  const VXFileWndItemList* m_pList = nullptr;
  uint64_t m_nVersion = 0;
  bool m_bBuilt = false;
};
