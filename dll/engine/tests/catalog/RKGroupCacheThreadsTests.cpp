// The category cache's own locks: colours asked and stored while another
// thread invalidates, and file sets stored and asked beside full
// invalidations, without the catalogue lock around the calls.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "engine/catalog/RKGroupCache.h"

namespace {

TEST(GroupCacheThreads, ColoursAndFileSetsBesideInvalidations) {
  catalogtest::CatalogDatabase db;
  db.CreateFile();
  CRKGroupCache cache(&db.Engine());
  constexpr int kRounds = 2000;
  std::atomic<int> wrongColours{0};
  std::atomic<int> wrongSets{0};
  std::thread invalidator([&] {
    for (int i = 0; i < kRounds; ++i) cache.Invalidate(i % 2 ? 0 : 5, false);
  });
  std::thread colours([&] {
    CRKGroupCache::SFileColorCacheItem item;
    item.Colors.resize(2);
    item.Colors[0].oid = 4;
    std::vector<CRKEngineColors::SColorData> read;
    for (int i = 0; i < kRounds; ++i) {
      cache.SetFileColorItem(1, item);
      if (cache.GetFileColors(1, read) && read != item.Colors) ++wrongColours;
    }
  });
  std::thread sets([&] {
    CRKGroupCache::SOidCacheItem item;
    item.Files.Set(7, 32);
    CBitVector read;
    for (int i = 0; i < kRounds; ++i) {
      cache.SetOidItem(5, item);
      if (cache.GetOids(5, read) && !(read.Test(7) && read.Count() == 1)) ++wrongSets;
    }
  });
  invalidator.join();
  colours.join();
  sets.join();
  EXPECT_EQ(wrongColours.load(), 0);
  EXPECT_EQ(wrongSets.load(), 0);
  EXPECT_EQ(cache.ColorInvalidates(), UINT(kRounds));
  EXPECT_EQ(cache.OidInvalidates(), UINT(kRounds / 2));
}

}  // namespace
