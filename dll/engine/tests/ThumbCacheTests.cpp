// The thumbnail cache's map: keys by file, size and flag bit 0, the
// accounted sizes, and removal by size or by file.
#include <gtest/gtest.h>

#include "engine/RKEngine5.h"
#include "engine/ThumbCache.h"

namespace {

// Fills a cache by hand through InsertForTesting and follows the entry count and byte total as
// entries are replaced and removed. Each check rests on the entries left by the steps before it,
// so a changed insert shifts the later sums.
TEST(ThumbCache, KeysSizesAndRemoval) {
  CRKEngine5 engine;
  CThumbCache cache(&engine);
  EXPECT_EQ(cache.GetMaxCacheSize(), 64u * 1024u * 1024u);
  EXPECT_EQ(CThumbCache::Key(12, CSize(160, 120), 0xFF), CString(u"12/160/120/1"));
  EXPECT_EQ(CThumbCache::Key(12, CSize(160, 120), 0xFE), CString(u"12/160/120/0"));

  cache.InsertForTesting(1, CSize(100, 100), 0, 1000);
  cache.InsertForTesting(1, CSize(200, 200), 0, 4000);
  cache.InsertForTesting(1, CSize(100, 100), 1, 1500);
  cache.InsertForTesting(1, CSize(100, 100), 6, 1100);  // bits above 0 make no new key: replaces
  cache.InsertForTesting(2, CSize(100, 100), 0, 700);
  EXPECT_EQ(cache.GetCacheEntries(), 4u);
  // The fourth insert took the place of the first, so its 1000 bytes are gone from the sum.
  EXPECT_EQ(cache.GetCacheSize(), 1100u + 4000u + 1500u + 700u);
  EXPECT_TRUE(cache.IsCached(1, CSize(100, 100), 4));
  EXPECT_FALSE(cache.IsCached(2, CSize(200, 200), 0));
  // File 1 has three entries but two sizes, since 100x100 is held under both flag values.
  EXPECT_EQ(cache.CachedSizes(1), (std::vector<CSize>{CSize(100, 100), CSize(200, 200)}));

  const CSize small(100, 100);
  cache.Remove(1, &small, 1);
  EXPECT_FALSE(cache.IsCached(1, small, 1));
  EXPECT_TRUE(cache.IsCached(1, small, 0));
  EXPECT_EQ(cache.GetCacheSize(), 1100u + 4000u + 700u);
  // A null size takes out every size of the file.
  cache.Remove(1, nullptr, 0);
  EXPECT_EQ(cache.GetCacheEntries(), 1u);
  EXPECT_EQ(cache.GetCacheSize(), 700u);
  cache.Remove(9, nullptr, 0);
  EXPECT_EQ(cache.GetCacheEntries(), 1u);
  cache.Clear();
  EXPECT_EQ(cache.GetCacheEntries(), 0u);
  EXPECT_EQ(cache.GetCacheSize(), 0u);
}

}  // namespace
