// The thumbnail cache's lock across threads: copies read their source under
// its lock and keep their own, and readers, preloaders and writers leave the
// size equal to the sum of the entries. The records here never reach the
// image layer (no plug-in manager for their format), so the threads stay
// visible to ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "dll/engine/tests/support/EngineFilesTestSupport.h"
#include "engine/caches/ThumbCache.h"
#include "imaging/VXPIP.h"

namespace {

TEST(ThumbCacheThreads, ACopyWaitsForTheSourcesLockAndKeepsALockOfItsOwn) {
  CRKEngine5 engine;
  CThumbCache source(&engine);
  source.SetSharpen(40);
  source.SetMaxCacheSize(123456);
  source.InsertForTesting(1, CSize(10, 10), 0, 100);
  source.InsertForTesting(2, CSize(10, 10), 1, 50);

  std::promise<void> held;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::thread holder([&] {
    VXCriticalSectionLock lock(&source.LockForTesting());
    held.set_value();
    released.wait();
  });
  held.get_future().wait();
  std::atomic<bool> copied{false};
  std::unique_ptr<CThumbCache> copy;
  std::thread copier([&] {
    copy = std::make_unique<CThumbCache>(source);
    copied = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(copied);
  release.set_value();
  holder.join();
  copier.join();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Engine(), &engine);
  EXPECT_EQ(copy->GetSharpen(), 40);
  EXPECT_EQ(copy->GetMaxCacheSize(), 123456u);
  EXPECT_EQ(copy->GetCacheEntries(), 2u);
  EXPECT_EQ(copy->GetCacheSize(), 150u);
  EXPECT_TRUE(copy->IsCached(2, CSize(10, 10), 1));

  // The copy's lock is its own: held on another thread, the source answers at once.
  std::promise<void> copyHeld;
  std::promise<void> copyRelease;
  std::shared_future<void> copyReleased = copyRelease.get_future().share();
  std::thread copyHolder([&] {
    VXCriticalSectionLock lock(&copy->LockForTesting());
    copyHeld.set_value();
    copyReleased.wait();
  });
  copyHeld.get_future().wait();
  EXPECT_TRUE(source.IsCached(1, CSize(10, 10), 0));
  source.Remove(1, nullptr, 0);
  EXPECT_EQ(source.GetCacheEntries(), 1u);
  copyRelease.set_value();
  copyHolder.join();
  EXPECT_EQ(copy->GetCacheEntries(), 2u);  // the entries are copies

  // Assignment: the map is copied, the lock stays; assigning to itself changes nothing.
  CThumbCache other(nullptr);
  other = *copy;
  EXPECT_EQ(other.GetCacheEntries(), 2u);
  EXPECT_EQ(other.GetCacheSize(), 150u);
  EXPECT_NE(&other.LockForTesting(), &copy->LockForTesting());
  CThumbCache& same = other;
  other = same;
  EXPECT_EQ(other.GetCacheEntries(), 2u);
  EXPECT_EQ(other.GetCacheSize(), other.SumOfEntriesForTesting());
}

TEST(ThumbCacheThreads, ReadersPreloadersAndWritersKeepTheSizeTheSumOfTheEntries) {
  filestest::FilesDatabase db;
  CRKEngine5& engine = db.Engine();
  CThumbCache& cache = *engine.ThumbCache();
  std::vector<UINT> files;
  for (UINT i = 0; i < 12; ++i) {
    const UINT fileId = 500 + i;
    files.push_back(fileId);
    CRKThumb thumb;
    const BYTE block[] = {1, 2, 3, 4};
    thumb.Create(4, 4, 7, sizeof(block), block);  // a compressed block without a manager to read it
    ASSERT_EQ(engine.AddThumb(fileId, thumb), 10001u);
  }
  const CSize size(64, 48);
  // Each thread has a fixed number of rounds; they all begin together.
  constexpr int kThumbThreadsReads = 3000, kThumbThreadsPrefetches = 300, kThumbThreadsWrites = 3000;
  std::promise<void> begin;
  std::shared_future<void> begun = begin.get_future().share();
  std::atomic<int> shown{0};
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    begun.wait();
    VXPIP image;
    for (int round = 0; round < kThumbThreadsReads; ++round) {
      if (cache.Get(files[round % files.size()], size, image, round % 2, nullptr)) ++shown;
      if (image.HasImage()) ++shown;
    }
  });
  for (int p = 0; p < 4; ++p)
    threads.emplace_back([&, p] {
      begun.wait();
      for (int round = 0; round < kThumbThreadsPrefetches; ++round) cache.Prefetch(files, size, (round + p) % 2);
    });
  threads.emplace_back([&] {
    begun.wait();
    for (int round = 0; round < kThumbThreadsWrites; ++round) {
      cache.Update(files[round % files.size()], 0);
      cache.Remove(files[(round + 5) % files.size()], nullptr, 0);
      cache.InsertForTesting(900 + round % 7, size, 0, 1000 + round);
    }
  });
  begin.set_value();
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(shown, 0);  // no record here decodes
  EXPECT_EQ(cache.GetCacheSize(), cache.SumOfEntriesForTesting());
  // Every record was tried once at least: its negative entry or a removal.
  for (UINT fileId : files) {
    VXPIP image;
    EXPECT_FALSE(cache.Get(fileId, size, image, 0, nullptr));
    EXPECT_TRUE(cache.IsCached(fileId, size, 0));
  }

  // Held by another thread: the reader is told it is busy, and nothing is copied.
  std::promise<void> held;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::thread holder([&] {
    VXCriticalSectionLock lock(&cache.LockForTesting());
    held.set_value();
    released.wait();
  });
  held.get_future().wait();
  VXPIP image;
  bool busy = false;
  EXPECT_FALSE(cache.Get(files[0], size, image, 0, &busy));
  EXPECT_TRUE(busy);
  EXPECT_FALSE(cache.Prefetch(files, size, 0));
  release.set_value();
  holder.join();
}

}  // namespace
