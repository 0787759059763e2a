// The GPS and checksum caches of the query manager on a small catalogue:
// loading, the upkeep of added, changed and removed files and of metadata
// changes, and the duplicate questions.
#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

#include "dll/engine/tests/query/QueryCacheTestSupport.h"

namespace {

using CacheEvents = std::vector<std::pair<UINT, UINT>>;
using GPS = CRKQueryManager::SGPSCoordinates;

class GPSCacheDatabase : public querycachetest::CacheDatabase {
 public:
  // 1 and 2 with positions (2 with an altitude), 3 with a latitude only, 4 and 5 without.
  GPSCacheDatabase() : CacheDatabase(5) {
    PutPosition(1, 48.5, 11.25);
    PutPosition(2, -33.5, 151.0);
    PutNumber(2, sfvtest::kAltitude, 12.5);
    PutNumber(3, sfvtest::kLatitude, 10);
    Queue().Forget();
  }
};

TEST(RKQueryManagerGPSCache, LoadUpkeepAndForms) {
  GPSCacheDatabase db;
  CRKQueryManager& m = db.Manager();
  m.LoadGPSCache();
  EXPECT_FALSE(m.IsGPSCacheStale());
  EXPECT_EQ(m.GPSEntriesForTesting(), 2u);  // the latitude alone is left out
  EXPECT_EQ(db.QueryEvents(), (CacheEvents{{50, 0}}));
  GPS at;
  ASSERT_TRUE(m.GetGPSCoordinates(2, at));
  EXPECT_TRUE(at.Valid);
  EXPECT_DOUBLE_EQ(at.Latitude, -33.5);
  EXPECT_DOUBLE_EQ(at.Longitude, 151.0);
  EXPECT_DOUBLE_EQ(at.Altitude, 12.5);
  EXPECT_FALSE(m.GetGPSCoordinates(3, at));
  EXPECT_FALSE(m.GetGPSCoordinates(4, at));
  EXPECT_FALSE(at.Valid);

  // Added after the load: tracked, coordinates unknown.
  db.Queue().Forget();
  CRKQueryManagerTestAccess::OnFileAdd(m, 4);
  ASSERT_TRUE(m.GetGPSCoordinates(4, at));
  EXPECT_FALSE(at.Valid);
  // A changed file is read again from the store on its next use.
  db.PutNumber(1, sfvtest::kAltitude, 300);
  CRKQueryManagerTestAccess::OnFileUpdate(m, 1);
  ASSERT_TRUE(m.GetGPSCoordinates(1, at));
  EXPECT_TRUE(at.Valid);
  EXPECT_DOUBLE_EQ(at.Altitude, 300);
  // Metadata set keeps the entry, deleted drops it.
  m.OnMetadataUpdate(5, nullptr, false);
  m.OnMetadataUpdate(2, nullptr, true);
  EXPECT_FALSE(m.GetGPSCoordinates(2, at));
  m.OnFileRemove(1);
  EXPECT_FALSE(m.GetGPSCoordinates(1, at));
  EXPECT_EQ(db.QueryEvents(), (CacheEvents{{51, 4}, {51, 1}, {51, 5}, {51, 2}, {51, 1}}));

  // The list and set forms leave untracked files out.
  m.LoadGPSCache();
  std::map<UINT, GPS> found;
  m.GetGPSCoordinates(std::vector<UINT>{3, 2, 9, 1}, found);
  EXPECT_EQ(found.size(), 2u);
  EXPECT_TRUE(found.count(1) && found.count(2));
  m.GetGPSCoordinates(querycachetest::Set({2, 3, 4}), found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_DOUBLE_EQ(found[2].Latitude, -33.5);

  // A stale cache is left alone by the upkeep.
  m.ClearCaches();
  db.Queue().Forget();
  CRKQueryManagerTestAccess::OnFileAdd(m, 4);
  m.OnMetadataUpdate(4, nullptr, false);
  EXPECT_TRUE(db.QueryEvents().empty());
  EXPECT_EQ(m.GPSEntriesForTesting(), 0u);
  EXPECT_TRUE(m.GetGPSCoordinates(1, at));  // loads on first use
}

class CheckSumDatabase : public querycachetest::CacheDatabase {
 public:
  // 1 unique, 2 to 4 identical, 5 its own.
  CheckSumDatabase() : CacheDatabase(5) {
    CheckSum(1, 1, 10);
    for (UINT id : {2u, 3u, 4u}) CheckSum(id, 2, 20);
    CheckSum(5, 3, 30);
  }
};

TEST(RKQueryManagerCheckSumCache, DuplicatesRemovalAndChangedChecksums) {
  CheckSumDatabase db;
  CRKQueryManager& m = db.Manager();
  CBitVector matches;
  EXPECT_FALSE(m.GetCheckSumMatchesForFile(1, matches));
  EXPECT_TRUE(matches.IsEmpty());
  EXPECT_FALSE(m.IsCheckSumCacheStale());
  EXPECT_TRUE(m.GetCheckSumMatchesForFile(3, matches));
  EXPECT_EQ(querycachetest::Ids(matches), (std::vector<UINT>{2, 4}));
  EXPECT_TRUE(m.GetCheckSumMatchesForCRC(0, {2, 20}, matches));
  EXPECT_EQ(querycachetest::Ids(matches), (std::vector<UINT>{2, 3, 4}));
  EXPECT_FALSE(m.GetCheckSumMatchesForCRC(0, {2, 21}, matches));
  EXPECT_FALSE(m.GetCheckSumMatchesForFile(77, matches));  // no record
  EXPECT_EQ(m.CheckSumEntriesForTesting(), 3u);

  // A changed checksum leaves nothing at its old key: a new file with the
  // old checksum and size has no duplicate.
  db.CheckSum(1, 9, 10);
  CRKQueryManagerTestAccess::OnFileUpdate(m, 1);
  EXPECT_FALSE(m.GetCheckSumMatchesForCRC(6, {1, 10}, matches));
  EXPECT_TRUE(matches.IsEmpty());
  EXPECT_EQ(m.CheckSumEntriesForTesting(), 3u);
  CRKQueryManagerTestAccess::RemoveCheckSum(m, 5);
  EXPECT_FALSE(m.GetCheckSumMatchesForCRC(6, {3, 30}, matches));
  EXPECT_EQ(m.CheckSumEntriesForTesting(), 2u);
  // A file added with a known key joins it.
  db.CheckSum(5, 9, 10);
  CRKQueryManagerTestAccess::OnFileAdd(m, 5);
  EXPECT_TRUE(m.GetCheckSumMatchesForFile(1, matches));
  EXPECT_EQ(querycachetest::Ids(matches), (std::vector<UINT>{5}));

  // A removal makes the next question load the whole cache afresh.
  db.CheckSum(3, 4, 40);
  m.OnFileRemove(3);
  EXPECT_TRUE(m.IsCheckSumCacheStale());
  EXPECT_EQ(m.CheckSumEntriesForTesting(), 0u);
  EXPECT_TRUE(m.GetCheckSumMatchesForFile(2, matches));
  EXPECT_EQ(querycachetest::Ids(matches), (std::vector<UINT>{4}));
}

TEST(RKQueryManagerCheckSumCacheThreads, UpdateDuringALoad) {
  CheckSumDatabase db;
  CRKQueryManager& m = db.Manager();
  CBitVector matches;
  m.GetCheckSumMatchesForFile(1, matches);
  db.CheckSum(5, 2, 20);
  db.Manager().ClearCaches();
  // Whichever comes first, the load and the update leave file 5 among the duplicates.
  std::thread loader([&] { CRKQueryManagerTestAccess::LoadChecksums(m); });
  for (int i = 0; i < 50; ++i) CRKQueryManagerTestAccess::OnFileUpdate(m, 5);
  loader.join();
  EXPECT_TRUE(m.GetCheckSumMatchesForFile(2, matches));
  EXPECT_EQ(querycachetest::Ids(matches), (std::vector<UINT>{3, 4, 5}));
}

TEST(RKQueryManagerGPSCacheThreads, ReadersNeverSeeAHalfLoadedCache) {
  GPSCacheDatabase db;
  for (UINT file = 3; file <= 5; ++file) db.PutPosition(file, file, file);
  CRKQueryManager& m = db.Manager();
  std::atomic<bool> stop{false};
  std::atomic<int> misses{0}, reads{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r)
    readers.emplace_back([&] {
      while (!stop.load()) {
        GPS at;
        // Every file with a position is known once the cache counts as loaded.
        if (!m.GetGPSCoordinates(5, at) || !at.Valid || at.Latitude != 5) misses.fetch_add(1);
        std::map<UINT, GPS> all;
        m.GetGPSCoordinates(std::vector<UINT>{1, 2, 3, 4, 5}, all);
        if (all.size() != 5) misses.fetch_add(1);
        reads.fetch_add(1);
      }
      db.Engine().DB().RemoveInstance(::GetCurrentThreadId());
    });
  for (int i = 0; i < 30; ++i) {
    m.ClearCaches();
    m.LoadGPSCache();
  }
  while (reads.load() < 30) std::this_thread::yield();
  stop = true;
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(misses.load(), 0);
}

}  // namespace
