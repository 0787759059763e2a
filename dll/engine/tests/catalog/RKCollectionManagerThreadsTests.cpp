// Writers mark files in the flag collections and store them while readers
// ask for the "none" set and test membership, and another thread keeps
// invalidating the tree: every none set read is the complement of the two
// flag sets as they stood for it, and the stored rows end as memory holds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "dll/engine/tests/support/CollectionTestSupport.h"

namespace {

TEST(RKCollectionManagerThreads, MarksStoresAndReadsOfTheFlagTree) {
  collectiontest::CollectionDatabase db;
  CRKCollectionManager& manager = db.Manager();
  std::atomic<bool> done{false};
  std::atomic<int> faults{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 2; ++r) {
    readers.emplace_back([&] {
      while (!done.load()) {
        std::vector<UINT> none;
        if (!manager.GetCollectionOids(13, none)) ++faults;
        for (UINT oid : none)
          if (oid < 1 || oid > collectiontest::kCollectionTestFiles) ++faults;
        manager.CollectionContainsFile(11, 1);
        manager.InvalidateCollections(false);
      }
    });
  }
  for (int i = 0; i < 30; ++i) {
    const UINT oid = 1 + static_cast<UINT>(i) % collectiontest::kCollectionTestFiles;
    CRKCollection* target = manager.GetCollection(i % 2 ? 11 : 12, true);
    target->ToggleFile(oid, true);
  }
  done = true;
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(faults.load(), 0);

  const std::vector<UINT> on = collectiontest::Oids(manager, 11);
  const std::vector<UINT> off = collectiontest::Oids(manager, 12);
  std::vector<UINT> expectedNone;
  for (UINT oid = 1; oid <= collectiontest::kCollectionTestFiles; ++oid) {
    const bool marked = std::find(on.begin(), on.end(), oid) != on.end() ||
                        std::find(off.begin(), off.end(), oid) != off.end();
    if (!marked) expectedNone.push_back(oid);
  }
  EXPECT_EQ(collectiontest::Oids(manager, 13), expectedNone);
  CRKCollectionManager& reopened = db.Reopen();
  EXPECT_EQ(collectiontest::Oids(reopened, 11), on);
  EXPECT_EQ(collectiontest::Oids(reopened, 12), off);
}

}  // namespace
