// The thumbnail cache's map: keys by file, size and flag bit 0, the
// accounted sizes, and removal by size or by file.
#include <gtest/gtest.h>

#include "engine/core/RKEngine5.h"
#include "engine/caches/ThumbCache.h"
#include "imaging/VXPIP.h"

namespace {

TEST(ThumbCache, KeysSizesAndRemoval) {
  CRKEngine5 engine;
  CThumbCache cache(&engine);
  EXPECT_EQ(cache.GetMaxCacheSize(), 64u * 1024u * 1024u);
  // Only bit 0 of the flags enters the key, so 0xFF ends in 1 and 0xFE in 0.
  EXPECT_EQ(CThumbCache::Key(12, CSize(160, 120), 0xFF), CString(u"12/160/120/1"));
  EXPECT_EQ(CThumbCache::Key(12, CSize(160, 120), 0xFE), CString(u"12/160/120/0"));

  cache.InsertForTesting(1, CSize(100, 100), 0, 1000);
  cache.InsertForTesting(1, CSize(200, 200), 0, 4000);
  cache.InsertForTesting(1, CSize(100, 100), 1, 1500);
  cache.InsertForTesting(1, CSize(100, 100), 6, 1100);  // bits above 0 make no new key: replaces
  cache.InsertForTesting(2, CSize(100, 100), 0, 700);
  EXPECT_EQ(cache.GetCacheEntries(), 4u);
  // The replaced entry's 1000 must leave the total as its 1100 comes in; adding without
  // subtracting would give 8300 instead of 7300.
  EXPECT_EQ(cache.GetCacheSize(), 1100u + 4000u + 1500u + 700u);
  EXPECT_TRUE(cache.IsCached(1, CSize(100, 100), 4));
  EXPECT_FALSE(cache.IsCached(2, CSize(200, 200), 0));
  // File 1 has two entries at 100x100, one for each value of bit 0, yet that size is listed once.
  EXPECT_EQ(cache.CachedSizes(1), (std::vector<CSize>{CSize(100, 100), CSize(200, 200)}));

  const CSize small(100, 100);
  // With a size given, only the entry matching size and bit 0 goes: 1500 is subtracted and the
  // same size under flag 0 stays.
  cache.Remove(1, &small, 1);
  EXPECT_FALSE(cache.IsCached(1, small, 1));
  EXPECT_TRUE(cache.IsCached(1, small, 0));
  EXPECT_EQ(cache.GetCacheSize(), 1100u + 4000u + 700u);
  // A null size drops whatever is left of file 1, here 1100 + 4000, and leaves file 2's 700.
  cache.Remove(1, nullptr, 0);
  EXPECT_EQ(cache.GetCacheEntries(), 1u);
  EXPECT_EQ(cache.GetCacheSize(), 700u);
  cache.Remove(9, nullptr, 0);
  EXPECT_EQ(cache.GetCacheEntries(), 1u);
  cache.Clear();
  EXPECT_EQ(cache.GetCacheEntries(), 0u);
  EXPECT_EQ(cache.GetCacheSize(), 0u);
}

TEST(ThumbCache, SettingsAreClampedAndEmptyTheCacheOnlyWhenTheyChange) {
  CRKEngine5 engine;
  CThumbCache cache(&engine);
  EXPECT_EQ(cache.GetSharpen(), 100);
  EXPECT_EQ(cache.GetVibrance(), 25);
  EXPECT_TRUE(cache.ThumbnailSettingsEnabled());
  EXPECT_FALSE(cache.ICCProfileEnabled());
  const CSize size(100, 100);
  struct Step {
    void (*change)(CThumbCache&);
    bool clears;
  };
  // The order matters, since each step starts from the values left by the one before. Values are
  // clamped before they are compared: 250 becomes 200 and clears, then 300 also becomes 200 and
  // counts as no change.
  const Step steps[] = {
      {[](CThumbCache& c) { c.SetSharpen(100); }, false},
      {[](CThumbCache& c) { c.SetSharpen(250); }, true},
      {[](CThumbCache& c) { c.SetSharpen(300); }, false},  // still 200
      {[](CThumbCache& c) { c.SetVibrance(-5); }, true},
      {[](CThumbCache& c) { c.SetVibrance(0); }, false},
      {[](CThumbCache& c) { c.EnableThumbnailSettings(true); }, false},
      {[](CThumbCache& c) { c.EnableThumbnailSettings(false); }, true},
      {[](CThumbCache& c) { c.EnableICCProfile(true); }, true},
      {[](CThumbCache& c) { c.EnableICCProfile(true); }, false},
  };
  int index = 0;
  for (const Step& step : steps) {
    // Refills the cache after a step that cleared it; otherwise the same key is replaced and the
    // count stays 1.
    cache.InsertForTesting(1, size, 0, 500);
    step.change(cache);
    EXPECT_EQ(cache.GetCacheEntries(), step.clears ? 0u : 1u) << index++;
  }
  EXPECT_EQ(cache.GetSharpen(), 200);
  EXPECT_EQ(cache.GetVibrance(), 0);
}

TEST(ThumbCache, AnInsertionBeyondTheLimitsEvictsTheLeastRecentlyUsedFifth) {
  CRKEngine5 engine;
  CThumbCache cache(&engine);
  const CSize size(160, 120);
  for (UINT file = 1; file <= 501; ++file) cache.InsertForTesting(file, size, 0, 10);
  // Explicit stamps fix the eviction order without relying on the clock.
  for (UINT file = 1; file <= 501; ++file) cache.TouchForTesting(file, size, 0, file);
  // File 1 was drawn last: it survives.
  cache.TouchForTesting(1, size, 0, 1000000);
  // With 501 entries present, this insertion first evicts 501 / 5 = 100, the lowest stamps being
  // files 2 to 101. That leaves 401, and the new entry makes 402.
  cache.InsertForTesting(600, size, 0, 10);
  EXPECT_EQ(cache.GetCacheEntries(), 402u);
  EXPECT_EQ(cache.GetCacheSize(), 4020u);
  EXPECT_TRUE(cache.IsCached(1, size, 0));
  EXPECT_FALSE(cache.IsCached(2, size, 0));
  EXPECT_FALSE(cache.IsCached(101, size, 0));
  EXPECT_TRUE(cache.IsCached(102, size, 0));
  EXPECT_TRUE(cache.IsCached(600, size, 0));

  // Over the byte budget: a fifth of the entries before the insertion go.
  CThumbCache small(&engine);
  // Nine entries of 1000 fit in 9500. The tenth would make 10000, so 9 / 5 = 1 entry goes first,
  // file 1 with the lowest stamp.
  small.SetMaxCacheSize(9500);
  for (UINT file = 1; file <= 10; ++file) {
    small.InsertForTesting(file, size, 0, 1000);
    small.TouchForTesting(file, size, 0, file);
  }
  EXPECT_EQ(small.GetCacheEntries(), 9u);
  EXPECT_EQ(small.GetCacheSize(), 9000u);
  EXPECT_FALSE(small.IsCached(1, size, 0));

  // A draw stamps the entry: the oldest one, drawn now, outlives the next eviction.
  VXPIP image;
  // Although it returns false, the call renews file 2's stamp, so file 3 is now the oldest and
  // goes at the next insertion.
  EXPECT_FALSE(small.Get(2, size, image, 0, nullptr));  // an entry without image copies nothing
  small.InsertForTesting(20, size, 0, 1000);
  EXPECT_TRUE(small.IsCached(2, size, 0));
  EXPECT_FALSE(small.IsCached(3, size, 0));
  EXPECT_EQ(small.GetCacheSize(), small.SumOfEntriesForTesting());
}

}  // namespace
