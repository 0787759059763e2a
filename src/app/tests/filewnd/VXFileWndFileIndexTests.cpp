// The file window's index of files and the item list's event marks, on
// lists the tests fill (no window): the index answers each listed file's
// slots in display order, and nothing for a file not listed, over ids
// dense and far apart, with a file listed twice and after a removal, and
// makes no item unless asked for items; a mark reaches a made item once,
// as the list hands it out or when the marks are applied, and a mark on a
// slot whose item is made later, or on a list emptied since, marks nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "src/app/filewnd/VXFileWndFileIndex.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/filewnd/VXFileWndItemList.h"

namespace {

// A list of the ids in order, each a slot whose item is not made.
void FileIndexFill(VXFileWndItemList& list, const std::vector<UINT>& ids) {
  for (UINT id : ids) {
    VXFileWndItemList::SSlot slot;
    slot.nFileID = id;
    list.AddLazy(slot);
  }
}

std::vector<UINT> FileIndexSlots(VXFileWndFileIndex& index, const VXFileWndItemList& list, UINT id) {
  std::vector<UINT> slots;
  index.VisitSlots(list, id, [&](UINT slot) { slots.push_back(slot); });
  return slots;
}

TEST(FileWndFileIndex, AnswersEachListedFilesSlotsInOrderAndNothingElseOverDenseAndSparseIds) {
  const struct {
    const char* name;
    std::vector<UINT> ids;  // in display order
    std::vector<UINT> absent;
  } cases[] = {
      {"dense", {3, 1, 2, 5, 4, 6}, {0, 7, 100, 0x7FFFFFFFu, 0xFFFFFFFEu}},
      {"dense, a file listed twice", {1, 2, 3, 2, 4}, {0, 5, 9}},
      {"far apart", {7, 5000000, 123456789, 42, 0x7FFFFFF0u}, {0, 8, 41, 5000001, 0x7FFFFFFFu}},
      {"far apart, a file listed three times", {900000000, 12, 900000000, 77777777, 900000000}, {13, 900000001}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VXFileWndItemList list;
    FileIndexFill(list, c.ids);
    VXFileWndFileIndex index;
    for (UINT id : c.ids) {
      std::vector<UINT> expected;
      for (UINT at = 0; at < c.ids.size(); ++at)
        if (c.ids[at] == id) expected.push_back(at);
      EXPECT_EQ(FileIndexSlots(index, list, id), expected) << "file " << id;
    }
    for (UINT id : c.absent) EXPECT_TRUE(FileIndexSlots(index, list, id).empty()) << "file " << id;
    EXPECT_EQ(list.MadeCount(), 0u) << "the slots are answered without making the items";

    // Asked for items, it makes the file's own and only those.
    std::vector<VXFileWndItem*> items;
    index.Find(list, c.ids[1], items);
    ASSERT_FALSE(items.empty());
    for (const VXFileWndItem* item : items) EXPECT_EQ(item->m_nFileID, c.ids[1]);
    EXPECT_EQ(list.MadeCount(), items.size());

    // A removal changes the order: the next look-up answers the new one.
    std::unique_ptr<VXFileWndItem> taken(list.front());
    list.erase(list.begin());
    const UINT gone = c.ids.front();
    const size_t left = static_cast<size_t>(std::count(c.ids.begin() + 1, c.ids.end(), gone));
    EXPECT_EQ(FileIndexSlots(index, list, gone).size(), left);
    EXPECT_EQ(FileIndexSlots(index, list, c.ids.back()).back(), static_cast<UINT>(c.ids.size() - 1))
        << "slots keep their numbers";
  }
}

TEST(FileWndFileIndex, AMarkReachesAMadeItemOnceAndNeverOneMadeAfterIt) {
  VXFileWndItemList list;
  FileIndexFill(list, {1, 2, 3, 4});
  VXFileWndItem* handed = list[0];  // made before the marks
  VXFileWndItem* applied = list[1];
  handed->m_bStale = applied->m_bStale = false;  // as a paint leaves them

  const struct {
    const char* name;
    std::function<VXFileWndItem*()> look;
  } looks[] = {
      {"peeked", [&] { return list.PeekAt(0); }},
      {"indexed", [&] { return list[0]; }},
      {"by its slot", [&] { return list.SlotPeek(0); }},
      {"among the made", [&] { return list.Made().front(); }},
  };
  for (const auto& look : looks) {
    SCOPED_TRACE(look.name);
    list.MarkReread(0);
    list.MarkReread(0);
    EXPECT_TRUE(look.look()->m_bStale) << "the mark is taken as the item is handed out";
    handed->m_bStale = false;
    EXPECT_FALSE(look.look()->m_bStale) << "once";
    EXPECT_FALSE(applied->m_bStale) << "only the marked item";
  }

  // An item nothing hands out (a group names it bare) takes it before a paint.
  list.MarkReread(1);
  list.ApplyRereads();
  EXPECT_TRUE(applied->m_bStale);
  applied->m_bStale = false;
  list.ApplyRereads();
  EXPECT_FALSE(applied->m_bStale);

  // An item made after its mark reads everything anyway; the mark is spent.
  list.MarkReread(2);
  VXFileWndItem* late = list[2];
  EXPECT_TRUE(late->m_bStale);
  late->m_bStale = false;
  list.ApplyRereads();
  EXPECT_FALSE(list[2]->m_bStale);

  // Marks of an emptied list reach nothing of the next one, whose items
  // come made.
  list.MarkReread(3);
  std::vector<VXFileWndItem*> made;
  list.TakeAll(made);
  for (VXFileWndItem* item : made) delete item;
  for (UINT id = 5; id <= 8; ++id) {
    auto* item = new VXFileWndItem();
    item->m_nFileID = id;
    item->m_bStale = false;
    list.push_back(item);
  }
  EXPECT_FALSE(list.PeekAt(3)->m_bStale);
  list.ApplyRereads();
  EXPECT_FALSE(list.PeekAt(3)->m_bStale);
}

}  // namespace
