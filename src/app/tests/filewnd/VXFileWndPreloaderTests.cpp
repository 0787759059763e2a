// The thumbnail worker of the file window: batches of at most ten in the
// window's order, the newest queue replacing the old, a refused batch
// retried without holding up the window and dropped after five passes, and
// the worker's end within one batch. Every wait is on what the worker
// records, with a generous deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <set>
#include <thread>
#include <vector>

#include "src/app/filewnd/VXFileWndPreloader.h"
#include "testsupport/Eventually.h"
#include "win32/Sync.h"

namespace {

using namespace std::chrono_literals;

// What the cache was asked for, with a rule for which batches it refuses.
class RecordingCache {
 public:
  VXFileWndPreloader::PrefetchFn Fn() {
    return [this](const std::vector<UINT>& ids, const CSize& size) {
      std::unique_lock<std::mutex> lock(mutex_);
      batches_.push_back(ids);
      sizes_.push_back(size);
      changed_.notify_all();
      return !refuse_ || !refuse_(ids);
    };
  }
  void Refuse(std::function<bool(const std::vector<UINT>&)> rule) {
    std::lock_guard<std::mutex> lock(mutex_);
    refuse_ = std::move(rule);
  }
  std::vector<std::vector<UINT>> Batches() {
    std::lock_guard<std::mutex> lock(mutex_);
    return batches_;
  }
  std::vector<CSize> Sizes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sizes_;
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return batches_.size();
  }
  bool WaitForCount(size_t count) {
    return testsupport::Eventually([&] { return Count() >= count; }, std::chrono::seconds(60));
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::vector<UINT>> batches_;
  std::vector<CSize> sizes_;
  std::function<bool(const std::vector<UINT>&)> refuse_;
};

std::vector<UINT> Ids(UINT first, UINT count) {
  std::vector<UINT> ids(count);
  std::iota(ids.begin(), ids.end(), first);
  return ids;
}

TEST(FileWndPreloader, FetchesBatchesOfAtMostTenInOrderAtTheQueuedSize) {
  struct Case {
    UINT count;
    std::vector<size_t> batchSizes;
  };
  const Case cases[] = {{25, {10, 10, 5}}, {10, {10}}, {11, {10, 1}}, {3, {3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    RecordingCache cache;
    VXFileWndPreloader preloader(cache.Fn());
    ASSERT_TRUE(preloader.Start());
    preloader.SetSize(CSize(160, 120));
    ASSERT_TRUE(preloader.SetQueue(Ids(1, c.count)));
    ASSERT_TRUE(cache.WaitForCount(c.batchSizes.size()));
    ASSERT_TRUE(testsupport::Eventually([&] { return preloader.QueuedForTesting() == 0; }, 60s));
    preloader.Stop();
    const auto batches = cache.Batches();
    ASSERT_EQ(batches.size(), c.batchSizes.size());
    std::vector<UINT> fetched;
    for (size_t i = 0; i < batches.size(); ++i) {
      EXPECT_EQ(batches[i].size(), c.batchSizes[i]);
      fetched.insert(fetched.end(), batches[i].begin(), batches[i].end());
    }
    EXPECT_EQ(fetched, Ids(1, c.count));
    for (const CSize& size : cache.Sizes()) EXPECT_EQ(size, CSize(160, 120));
  }
}

// Each queue is a run of ascending ids of its own range: a batch of a mix
// of two queues, out of order or over ten shows a race.
TEST(FileWndPreloader, ManyQueuesWhileBatchesRunGiveOnlyWholeOrderedSlicesOfOneQueue) {
  RecordingCache cache;
  VXFileWndPreloader preloader(cache.Fn());
  ASSERT_TRUE(preloader.Start());
  constexpr UINT kQueues = 1000, kRange = 100000;
  for (UINT q = 0; q < kQueues; ++q) {
    preloader.SetSize(CSize(static_cast<int>(q), static_cast<int>(q)));
    ASSERT_TRUE(preloader.SetQueue(Ids(q * kRange + 1, 35)));
  }
  // The last queue is always fetched whole.
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        const auto batches = cache.Batches();
        return !batches.empty() && batches.back().back() == (kQueues - 1) * kRange + 35;
      },
      60s));
  preloader.Stop();
  const auto batches = cache.Batches();
  const auto sizes = cache.Sizes();
  for (size_t i = 0; i < batches.size(); ++i) {
    const auto& batch = batches[i];
    ASSERT_FALSE(batch.empty());
    ASSERT_LE(batch.size(), VXFileWndPreloader::kBatchSize);
    const UINT queue = (batch.front() - 1) / kRange;
    for (size_t k = 1; k < batch.size(); ++k) ASSERT_EQ(batch[k], batch[k - 1] + 1);
    ASSERT_EQ((batch.back() - 1) / kRange, queue);
    // The size travels with its queue.
    EXPECT_EQ(sizes[i], CSize(static_cast<int>(queue), static_cast<int>(queue)));
  }
}

TEST(FileWndPreloader, ARefusedBatchIsOfferedAgainFirstAndAQueueDuringThePauseReturnsAtOnce) {
  RecordingCache cache;
  bool refuseOnce = true;
  cache.Refuse([&](const std::vector<UINT>&) {
    const bool refuse = refuseOnce;
    refuseOnce = false;
    return refuse;
  });
  VXFileWndPreloader preloader(cache.Fn());
  preloader.SetRetryPauseForTesting(200);
  ASSERT_TRUE(preloader.Start());
  ASSERT_TRUE(preloader.SetQueue(Ids(1, 15)));
  ASSERT_TRUE(cache.WaitForCount(3));
  ASSERT_TRUE(testsupport::Eventually([&] { return preloader.QueuedForTesting() == 0; }, 60s));
  const auto batches = cache.Batches();
  EXPECT_EQ(batches[0], Ids(1, 10));
  EXPECT_EQ(batches[1], Ids(1, 10));
  EXPECT_EQ(batches[2], Ids(11, 5));
  preloader.Stop();

  // A pause far longer than any scheduling delay: the window's queue must not wait for it.
  RecordingCache refusing;
  refusing.Refuse([](const std::vector<UINT>& ids) { return ids.front() == 1; });
  VXFileWndPreloader slow(refusing.Fn());
  slow.SetRetryPauseForTesting(30000);
  ASSERT_TRUE(slow.Start());
  ASSERT_TRUE(slow.SetQueue(Ids(1, 5)));
  ASSERT_TRUE(refusing.WaitForCount(1));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(slow.SetQueue(Ids(100, 5)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  // And the end of the window does not wait for the pause either.
  const auto stopStart = std::chrono::steady_clock::now();
  slow.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - stopStart, 10s);
}

TEST(FileWndPreloader, ABatchRefusedFiveTimesIsDroppedAndTheFilesBehindItAreFetched) {
  RecordingCache cache;
  cache.Refuse([](const std::vector<UINT>& ids) { return ids.front() == 1; });
  VXFileWndPreloader preloader(cache.Fn());
  preloader.SetRetryPauseForTesting(1);
  ASSERT_TRUE(preloader.Start());
  ASSERT_TRUE(preloader.SetQueue(Ids(1, 20)));
  ASSERT_TRUE(cache.WaitForCount(VXFileWndPreloader::kMaxFailedPasses + 1));
  ASSERT_TRUE(testsupport::Eventually([&] { return preloader.QueuedForTesting() == 0; }, 60s));
  preloader.Stop();
  const auto batches = cache.Batches();
  ASSERT_EQ(batches.size(), static_cast<size_t>(VXFileWndPreloader::kMaxFailedPasses + 1));
  for (int i = 0; i < VXFileWndPreloader::kMaxFailedPasses; ++i) EXPECT_EQ(batches[i], Ids(1, 10));
  EXPECT_EQ(batches.back(), Ids(11, 10));
}

TEST(FileWndPreloader, TheWorkerEndsWithinOneBatchOfItsDestruction) {
  std::mutex mutex;
  std::condition_variable cv;
  bool entered = false, release = false;
  size_t calls = 0;
  {
    VXFileWndPreloader preloader([&](const std::vector<UINT>&, const CSize&) {
      std::unique_lock<std::mutex> lock(mutex);
      ++calls;
      entered = true;
      cv.notify_all();
      cv.wait(lock, [&] { return release; });
      return true;
    });
    ASSERT_TRUE(preloader.Start());
    ASSERT_TRUE(preloader.SetQueue(Ids(1, 1000)));
    {
      std::unique_lock<std::mutex> lock(mutex);
      ASSERT_TRUE(cv.wait_for(lock, 60s, [&] { return entered; }));
    }
    // Asked to stop in the middle of a batch of a long queue: that batch ends, none follows it.
    preloader.Kill();
    {
      std::lock_guard<std::mutex> lock(mutex);
      release = true;
      cv.notify_all();
    }
  }
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(calls, 1u);
}

}  // namespace
