// The image cache: its accounting against the maximum, the size purge's
// order, requests and hits, the timer purge on shortened waits, and callers
// on several threads while the purge thread runs. The images are made in
// memory with plain fills.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/caches/RKImageCache.h"
#include "imaging/VXPIP.h"
#include "testsupport/Eventually.h"
#include "win32/WinString.h"

namespace {

// Two images of a million pixels, 8,002,048 bytes, fit under this and under its four fifths,
// 8,388,608; a third brings 12,003,072 and crosses it.
constexpr ULONGLONG kImageCacheBudget = 10485760;
// The cache charges four bytes a pixel although the test images are made at 24 bits, so a size
// worked out from the bit depth would come 1,000,000 short.
constexpr ULONGLONG kImageCacheMegapixel = 4001024;  // 1000 x 1000 x 4 + 1024

// The check is an EXPECT because an ASSERT returns without a value, which does not compile in a
// function that returns an image.
VXPIP ImageCacheFilled(int width, int height, COLORREF color) {
  VXPIP image;
  EXPECT_TRUE(image.Create(width, height, 24, color));
  return image;
}

// Shortened purge waits for the caches a test constructs, restored after it.
class ImageCachePurgeWaits {
 public:
  ImageCachePurgeWaits(DWORD first, DWORD next) { CRKImageCache::SetPurgeWaitsForTesting(first, next); }
  // Zeros are passed rather than waits saved by the constructor, so guards must not be nested: the
  // inner one would take the outer one's waits away.
  ~ImageCachePurgeWaits() { CRKImageCache::SetPurgeWaitsForTesting(0, 0); }
  ImageCachePurgeWaits(const ImageCachePurgeWaits&) = delete;
  ImageCachePurgeWaits& operator=(const ImageCachePurgeWaits&) = delete;
};

// The count changes on the purge thread, so it is polled; false means it did not reach the value
// before the polling gave up.
bool ImageCacheWaitForCount(CRKImageCache& cache, DWORD count) {
  return testsupport::Eventually([&] { return cache.GetCount() == count; });
}

}  // namespace

// Among the older entries the one used last goes first, the reverse of the usual order. With a
// used at 1000 and b at 2000, adding c drops b; when a is asked for at 2500 it is the later one
// and is dropped instead. The new entry c is no candidate although it is the newest.
TEST(ImageCache, ReachingTheMaximumDropsTheMoreRecentlyUsedOlderEntriesUntilBelowFourFifths) {
  const VXPIP image = ImageCacheFilled(1000, 1000, RGB(10, 20, 30));
  struct Case {
    const char* what;
    bool touchFirst;  // the first entry is asked for after the second was added
    const char16_t* dropped;
    const char16_t* kept;
  };
  const Case cases[] = {
      {"in the order added", false, u"b", u"a"},
      {"the first one used last", true, u"a", u"b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRKImageCache cache(nullptr, CString(), kImageCacheBudget);
    // Setting the clock by hand gives the uses distinct times without sleeping; real ticks could
    // be equal for both additions and leave the order open.
    cache.SetTickCountForTesting(1000);
    ASSERT_TRUE(cache.AddImage(u"a", &image));
    cache.SetTickCountForTesting(2000);
    ASSERT_TRUE(cache.AddImage(u"b", &image));
    EXPECT_EQ(cache.GetCacheSize(), 2 * kImageCacheMegapixel);
    cache.SetTickCountForTesting(2500);
    // A null output copies nothing, but the request still counts as a use: it alone turns the
    // outcome from dropping b to dropping a.
    if (c.touchFirst) ASSERT_TRUE(cache.GetImage(u"a", nullptr));
    cache.SetTickCountForTesting(3000);
    ASSERT_TRUE(cache.AddImage(u"c", &image));

    // 12,003,072 reached the maximum; one drop gives 8,002,048, below 8,388,608.
    EXPECT_EQ(cache.GetCount(), 2u);
    EXPECT_EQ(cache.GetCacheSize(), 2 * kImageCacheMegapixel);
    VXPIP out;
    EXPECT_FALSE(cache.GetImage(c.dropped, &out));
    EXPECT_TRUE(cache.GetImage(c.kept, &out));
    EXPECT_TRUE(cache.GetImage(u"c", &out));
    EXPECT_EQ(out.Width(), 1000);
    EXPECT_EQ(out.Height(), 1000);
  }
}

TEST(ImageCache, TheSizeIsTheSumOfTheEntriesAcrossReplacementsAndRemovals) {
  CRKImageCache cache(nullptr, u"C:\\cache", kImageCacheBudget);
  const VXPIP small = ImageCacheFilled(10, 10, RGB(1, 2, 3));
  const VXPIP wide = ImageCacheFilled(30, 20, RGB(4, 5, 6));
  // 1,424 and 3,424 bytes, so the total goes from 2,848 to 4,848 when the wide image replaces the
  // first small one.
  const ULONGLONG smallSize = 10 * 10 * 4 + 1024, wideSize = 30 * 20 * 4 + 1024;
  ASSERT_TRUE(cache.AddImage(u"a", &small));
  ASSERT_TRUE(cache.AddImage(u"b", &small));
  ASSERT_TRUE(cache.AddImage(u"a", &wide));
  EXPECT_EQ(cache.GetCount(), 2u);
  EXPECT_EQ(cache.GetCacheSize(), smallSize + wideSize);
  VXPIP out;
  ASSERT_TRUE(cache.GetImage(u"a", &out));
  EXPECT_EQ(out.Width(), 30) << "the replacement is what comes back";
  // Keys compare as texts do, with case.
  ASSERT_TRUE(cache.AddImage(u"A", nullptr));
  // An entry without an image is charged 24 bytes and is a key of its own, so a and b keep their
  // sizes.
  EXPECT_EQ(cache.GetCacheSize(), smallSize + wideSize + 24);
  EXPECT_FALSE(cache.GetImage(u"A", &out)) << "an entry without an image";

  EXPECT_TRUE(cache.RemoveImage(u"a"));
  // The second removal finds nothing and must not subtract again: 4,872 less 3,424 leaves 1,448.
  EXPECT_FALSE(cache.RemoveImage(u"a"));
  EXPECT_EQ(cache.GetCacheSize(), smallSize + 24);
  cache.ClearCache();
  EXPECT_EQ(cache.GetCount(), 0u);
  EXPECT_EQ(cache.GetCacheSize(), 0u);
  EXPECT_EQ(cache.GetMaxCacheSize(), kImageCacheBudget);
}

TEST(ImageCache, OneEntryOverTheMaximumIsKept) {
  CRKImageCache cache(nullptr, CString(), 1000);
  const VXPIP image = ImageCacheFilled(100, 100, RGB(9, 9, 9));
  ASSERT_TRUE(cache.AddImage(u"big", &image));
  EXPECT_EQ(cache.GetCount(), 1u);
  // The second addition finds a single older entry: no purge.
  ASSERT_TRUE(cache.AddImage(u"bigger", &image));
  EXPECT_EQ(cache.GetCount(), 2u);
  // Each image is charged 41,024 bytes against a maximum of 1000, so the total may stay far above
  // the maximum while there are fewer than two older entries.
  EXPECT_EQ(cache.GetCacheSize(), 2 * (100 * 100 * 4 + 1024u));
  // A lower maximum purges nothing at once; the next addition purges both older ones.
  cache.SetMaxCacheSize(100);
  EXPECT_EQ(cache.GetCount(), 2u);
  ASSERT_TRUE(cache.AddImage(u"third", &image));
  // Both older entries go because dropping one still leaves 82,048 bytes; the new one stays
  // although its 41,024 exceed the maximum of 100.
  EXPECT_EQ(cache.GetCount(), 1u);
  VXPIP out;
  EXPECT_TRUE(cache.GetImage(u"third", &out));
}

TEST(ImageCache, RequestsAndHitsAreCountedAndClearedWithTheCache) {
  CRKImageCache cache(nullptr, CString(), kImageCacheBudget);
  const VXPIP image = ImageCacheFilled(8, 4, RGB(200, 100, 50));
  ASSERT_TRUE(cache.AddImage(u"k", &image));
  VXPIP out;
  // A miss counts as a request but not as a hit, which is why the later totals are two requests
  // and one hit.
  EXPECT_FALSE(cache.GetImage(u"unknown", &out));
  CRKImageCache::SStats stats;
  cache.GetStats(stats);
  EXPECT_EQ(stats.requests, 1u);
  EXPECT_EQ(stats.memoryHits, 0u);

  ASSERT_TRUE(cache.GetImage(u"k", &out));
  COLORREF color;
  // The last pixel of the 8 x 4 image, so a copy cut short would show here.
  ASSERT_TRUE(out.GetPixelColor(CPoint(7, 3), color));
  EXPECT_EQ(color, RGB(200, 100, 50));
  cache.GetStats(stats);
  EXPECT_EQ(stats.entries, 1u);
  EXPECT_EQ(stats.onDisk, 0u);
  EXPECT_EQ(stats.requests, 2u);
  EXPECT_EQ(stats.memoryHits, 1u);
  EXPECT_EQ(stats.diskLoads, 0u);
  EXPECT_EQ(stats.size, 8 * 4 * 4 + 1024u);
  EXPECT_EQ(stats.maxSize, kImageCacheBudget);

  // Clearing resets the counters together with the entries, so a ratio taken afterwards starts
  // afresh.
  cache.ClearCache();
  cache.GetStats(stats);
  EXPECT_EQ(stats.requests, 0u);
  EXPECT_EQ(stats.memoryHits, 0u);
  EXPECT_EQ(stats.entries, 0u);
  EXPECT_EQ(stats.size, 0u);
}

TEST(ImageCache, ATimerPurgeDropsEveryImageButLeavesBareEntries) {
  CRKImageCache cache(nullptr, CString(), kImageCacheBudget);
  const VXPIP image = ImageCacheFilled(4, 4, RGB(0, 0, 0));
  ASSERT_TRUE(cache.AddImage(u"only", &image));
  cache.PurgeCacheForTesting(true);
  EXPECT_EQ(cache.GetCount(), 1u) << "fewer than two entries are left alone";
  ASSERT_TRUE(cache.AddImage(u"second", &image));
  ASSERT_TRUE(cache.AddImage(u"bare", nullptr));
  // The timer purge pays no heed to the budget: the three entries come to 2,200 bytes, far below
  // it, yet both images go and the 24 bytes of the bare entry remain.
  cache.PurgeCacheForTesting(true);
  EXPECT_EQ(cache.GetCount(), 1u);
  EXPECT_EQ(cache.GetCacheSize(), 24u);
}

TEST(ImageCache, ThePurgeThreadEmptiesACacheOfTwoImagesOnItsTimer) {
  // Declared before the cache, so the short waits are in place when the cache is constructed and
  // are reset after it is gone.
  ImageCachePurgeWaits waits(20, 20);
  CRKImageCache cache(nullptr, CString(), kImageCacheBudget);
  const VXPIP image = ImageCacheFilled(4, 4, RGB(1, 1, 1));
  ASSERT_TRUE(cache.AddImage(u"one", &image));
  const ULONG purges = cache.TimerPurgesForTesting();
  // Waiting for three more purges than the count just read proves that the thread ran while one
  // image was held; a plain sleep would not.
  ASSERT_TRUE(testsupport::Eventually([&] { return cache.TimerPurgesForTesting() >= purges + 3; }));
  EXPECT_EQ(cache.GetCount(), 1u) << "a single image stays through several purges";
  ASSERT_TRUE(cache.AddImage(u"two", &image));
  EXPECT_TRUE(ImageCacheWaitForCount(cache, 0));
  EXPECT_EQ(cache.GetCacheSize(), 0u);
}

// The keys carry the thread's number, so no two threads write the same key, and a key's colour is
// fixed by its two numbers. A pixel of another colour therefore means that entries were mixed up.
// The 20 keys exceed the room for 12.
TEST(ImageCacheThreads, CallersAddAndGetWhileThePurgeThreadRuns) {
  ImageCachePurgeWaits waits(1, 1);
  constexpr int kThreads = 4, kRounds = 150, kKeys = 5;
  const ULONGLONG entrySize = 6 * 6 * 4 + 1024;
  // Room for about a dozen entries, so size purges run beside the timer's.
  CRKImageCache cache(nullptr, CString(), entrySize * 12);
  // One counter a thread, so the counts need no lock; they are read after the joins.
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&cache, &wrong, t] {
      for (int i = 0; i < kRounds; ++i) {
        const COLORREF color = RGB(BYTE(t), BYTE(i % kKeys), 0);
        CString key;
        key.Format(u"%d-%d", t, i % kKeys);
        VXPIP image;
        if (!image.Create(6, 6, 24, color) || !cache.AddImage(key, &image)) ++wrong[t];
        VXPIP out;
        COLORREF got;
        // A purge may have taken it; what comes back is whole and the key's own.
        if (cache.GetImage(key, &out) && (!out.GetPixelColor(CPoint(5, 5), got) || got != color)) ++wrong[t];
        // Seven and the five keys share no factor, so the removals reach each key in turn: rounds
        // 0, 7, 14, 21 and 28 take keys 0, 2, 4, 1 and 3.
        if (i % 7 == 0) cache.RemoveImage(key);
        CRKImageCache::SStats stats;
        cache.GetStats(stats);
        // Holds only if the two counters are read as one consistent pair while other threads are
        // counting.
        if (stats.memoryHits > stats.requests) ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << t;
  // Every key removed: the accounting comes back to nothing.
  for (int t = 0; t < kThreads; ++t)
    for (int k = 0; k < kKeys; ++k) {
      CString key;
      key.Format(u"%d-%d", t, k);
      // The result is ignored, since a purge may have dropped the key already.
      cache.RemoveImage(key);
    }
  EXPECT_EQ(cache.GetCount(), 0u);
  EXPECT_EQ(cache.GetCacheSize(), 0u);
}
