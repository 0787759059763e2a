// The query manager's caches: their state after construction, their keys'
// order, and ClearCaches emptying every cache and marking the loaded ones
// stale, also through the engine's memory release.
#include <gtest/gtest.h>

#include "base/BitVector.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQueryManager.h"

namespace {

// Puts one grouping, one position and two checksum entries into the caches. The tests below count
// on exactly 1, 1 and 2.
void FillQueryManagerCaches(CRKQueryManager& manager) {
  CRKQueryManager::SGrouping grouping;
  grouping.Tag = 7;
  grouping.Groups.push_back({CString(u"Berlin"), CBitVector(std::vector<UINT>{1, 4})});
  manager.SetGroupingForTesting(u"70", grouping);
  manager.SetGPSForTesting(4, {52.5, 13.4, 34.0, true});
  const CBitVector twins(std::vector<UINT>{2, 3});
  // The two keys share the checksum and differ in size, so they must stay separate entries. One is
  // filled with a set of files and the other with the single file 5.
  manager.SetCheckSumForTesting({0xABCD, 1000}, 0, &twins);
  manager.SetCheckSumForTesting({0xABCD, 2000}, 5, nullptr);
  // The caches begin stale, so they have to be marked fresh here; otherwise a later check for
  // staleness would pass without any clearing.
  manager.SetCachesFreshForTesting();
}

// Stale and empty belong together at the start: an empty cache marked fresh would read as a
// catalogue without any entries.
TEST(RKQueryManager, ConstructedWithoutEngineAndWithEmptyStaleCaches) {
  CRKQueryManager manager;
  EXPECT_EQ(manager.Engine(), nullptr);
  EXPECT_TRUE(manager.IsGPSCacheStale());
  EXPECT_TRUE(manager.IsCheckSumCacheStale());
  EXPECT_EQ(manager.GroupingEntriesForTesting(), 0u);
  EXPECT_EQ(manager.GPSEntriesForTesting(), 0u);
  EXPECT_EQ(manager.CheckSumEntriesForTesting(), 0u);

  const CRKQueryManager::SGrouping grouping;
  EXPECT_EQ(grouping.Tag, 0u);
  EXPECT_TRUE(grouping.Groups.empty());
  EXPECT_EQ(grouping.Computed.GetStatus(), COleDateTime::invalid);
  EXPECT_EQ(grouping.LastUsed.GetStatus(), COleDateTime::invalid);
  EXPECT_FALSE(CRKQueryManager::SGPSCoordinates().Valid);
}

// The checksum decides first and the size only breaks ties, so {1, 900} sorts before {2, 100}.
// Equal keys are not less than each other, as an ordered container requires.
TEST(RKQueryManager, CheckSumKeysOrderByCheckSumThenSizeUnsigned) {
  using Key = CRKQueryManager::SCheckSumData;
  struct Case {
    Key a, b;
    bool less;
  };
  // The last two rows cross the sign bit: read as signed numbers, 0x80000000 would be negative and
  // sort before 0x7FFFFFFF.
  const Case cases[] = {
      {{1, 900}, {2, 100}, true},
      {{2, 100}, {1, 900}, false},
      {{1, 100}, {1, 900}, true},
      {{1, 900}, {1, 900}, false},
      {{0x7FFFFFFF, 0}, {0x80000000, 0}, true},
      {{1, 0x7FFFFFFFFFFFFFFFull}, {1, 0x8000000000000000ull}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.a < c.b, c.less) << c.a.CheckSum << "/" << c.a.Size;
}

TEST(RKQueryManager, ClearCachesEmptiesEveryCacheAndMarksThemStale) {
  CRKQueryManager manager;
  FillQueryManagerCaches(manager);
  // Makes sure that the caches are filled and fresh first, so the checks after ClearCaches show a
  // real change.
  ASSERT_FALSE(manager.IsGPSCacheStale());
  ASSERT_FALSE(manager.IsCheckSumCacheStale());
  ASSERT_EQ(manager.GroupingEntriesForTesting(), 1u);
  ASSERT_EQ(manager.GPSEntriesForTesting(), 1u);
  ASSERT_EQ(manager.CheckSumEntriesForTesting(), 2u);

  manager.ClearCaches();
  EXPECT_TRUE(manager.IsGPSCacheStale());
  EXPECT_TRUE(manager.IsCheckSumCacheStale());
  EXPECT_EQ(manager.GroupingEntriesForTesting(), 0u);
  EXPECT_EQ(manager.GPSEntriesForTesting(), 0u);
  EXPECT_EQ(manager.CheckSumEntriesForTesting(), 0u);
  // Filled again after clearing: destruction frees the entries' bit vectors.
  FillQueryManagerCaches(manager);
}

TEST(RKQueryManager, TheEngineOwnsOneAndReleasingMemoryClearsItsCaches) {
  CRKEngine5 engine;
  CRKQueryManager* manager = engine.QueryManager();
  ASSERT_NE(manager, nullptr);
  FillQueryManagerCaches(*manager);
  // With -1 the caches are kept, as the position still present shows; with 0 they are cleared.
  engine.ReleaseMemory(-1);
  EXPECT_EQ(manager->GPSEntriesForTesting(), 1u);
  engine.ReleaseMemory(0);
  EXPECT_EQ(manager->GroupingEntriesForTesting(), 0u);
  EXPECT_EQ(manager->GPSEntriesForTesting(), 0u);
  EXPECT_EQ(manager->CheckSumEntriesForTesting(), 0u);
  EXPECT_TRUE(manager->IsGPSCacheStale());
  // Only the contents are dropped. The manager stays the same object, so a pointer to it taken
  // earlier remains valid.
  EXPECT_EQ(engine.QueryManager(), manager);
}

}  // namespace
