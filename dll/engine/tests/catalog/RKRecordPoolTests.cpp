// The record maps' node pool: nodes made in a scope and on the heap live in
// one map side by side, move between maps and threads, and a block goes
// back only when its scope has ended and its last node is freed.
#include "engine/catalog/RKRecordPool.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/catalog/RKCatFile5.h"

namespace {

using RecordPoolMap = RKRecordMap<CRKCatFile5>;

// Records of those ids, named after them with names too long to be held
// inside the string (so each has heap memory of its own to lose).
void RecordPoolFill(RecordPoolMap& map, UINT from, UINT to) {
  for (UINT id = from; id < to; ++id)
    map.try_emplace(map.end(), id, CRKCatFile5(u"a name of record " + std::u16string(1, u'A' + id % 26), id, 7));
}

TEST(RecordPoolThreads, PooledAndHeapNodesShareMapsAcrossThreadsAndBlocksGoBackWithTheirLastNode) {
  const size_t before = CRKRecordPool::BlocksForTesting();
  RecordPoolMap map;
  RecordPoolFill(map, 1, 100);  // outside any scope: the heap's
  EXPECT_EQ(CRKRecordPool::BlocksForTesting(), before);
  // Another thread's scope fills several blocks; its nodes join this map.
  std::thread([&] {
    CRKRecordPool pool;
    RecordPoolMap made;
    RecordPoolFill(made, 100, 20000);
    EXPECT_GT(CRKRecordPool::BlocksForTesting(), before + 2);
    map.merge(made);
    EXPECT_TRUE(made.empty());
  }).join();
  const size_t filled = CRKRecordPool::BlocksForTesting();
  EXPECT_GT(filled, before + 2) << "the scope has ended, but the blocks hold live nodes";
  ASSERT_EQ(map.size(), 19999u);
  for (const UINT id : {1u, 99u, 100u, 12345u, 19999u}) {
    const auto found = map.find(id);
    ASSERT_NE(found, map.end()) << id;
    EXPECT_EQ(found->second.Oid(), id);
    EXPECT_EQ(found->second.Properties().Name, CString(u"a name of record ") + static_cast<char16_t>(u'A' + id % 26));
  }
  // Nodes taken out one by one, of either kind, and a copy made outside any scope.
  RecordPoolMap other;
  other.insert(map.extract(50));
  other.insert(map.extract(5000));
  RecordPoolMap copy = map;
  for (UINT id = 100; id < 20000; ++id)
    if (id % 50 != 0) map.erase(id);
  EXPECT_EQ(CRKRecordPool::BlocksForTesting(), filled) << "every block still holds a live node";
  map.swap(other);
  EXPECT_EQ(map.at(5000).Oid(), 5000u);
  map.clear();
  other.clear();
  EXPECT_EQ(CRKRecordPool::BlocksForTesting(), before);
  EXPECT_EQ(copy.size(), 19997u);
  EXPECT_EQ(copy.at(100).Properties().Name, CString(u"a name of record W"));
  EXPECT_EQ(copy.at(19999).Oid(), 19999u);
}

TEST(RecordPool, ABlockOutlivesItsScopeOnlyWhileItHoldsNodesAndScopesNest) {
  const size_t before = CRKRecordPool::BlocksForTesting();
  RecordPoolMap outer;
  {
    CRKRecordPool pool;
    RecordPoolFill(outer, 1, 10);
    RecordPoolMap inner;
    {
      CRKRecordPool nested;
      RecordPoolFill(inner, 1, 10);
      EXPECT_EQ(CRKRecordPool::BlocksForTesting(), before + 2);
    }
    // The nested scope has ended: its block goes with its last node.
    inner.clear();
    EXPECT_EQ(CRKRecordPool::BlocksForTesting(), before + 1);
    // The outer scope is the thread's again.
    RecordPoolFill(outer, 10, 20);
    EXPECT_EQ(CRKRecordPool::BlocksForTesting(), before + 1);
    outer.clear();
    EXPECT_EQ(CRKRecordPool::BlocksForTesting(), before + 1) << "the scope still fills its block";
  }
  EXPECT_EQ(CRKRecordPool::BlocksForTesting(), before);
  // An empty scope takes nothing.
  { CRKRecordPool unused; }
  EXPECT_EQ(CRKRecordPool::BlocksForTesting(), before);
}

}  // namespace
