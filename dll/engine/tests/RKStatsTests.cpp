// The statistics counters: averages as whole-number quotients, maxima, and
// one table filled from several threads at once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/RKStats.h"

namespace {

TEST(RKStats, AverageIsTheWholeQuotientAndMaximumTheLargestSample) {
  CRKStats stats;
  stats.UpdateAvg(u"grouper.refreshgroup.avg", 1);
  stats.UpdateAvg(u"grouper.refreshgroup.avg", 2);
  const CRKStats::SData avg = stats.Snapshot(u"grouper.refreshgroup.avg");
  EXPECT_EQ(avg.Value1, 2u);
  EXPECT_EQ(avg.Value2, 3u);
  EXPECT_EQ(avg.Average, 1.0);
  EXPECT_TRUE(avg.Unit.empty());

  for (DWORD sample : {5u, 3u, 9u}) stats.UpdateMax(u"grouper.refreshgroup.max", sample);
  EXPECT_EQ(stats.Snapshot(u"grouper.refreshgroup.max").Value1, 9u);
  // Names are exact: another case is another counter.
  EXPECT_EQ(stats.Snapshot(u"Grouper.refreshgroup.max").Value1, 0u);

  // The sum wraps modulo 2^32 as a 32-bit counter does.
  stats.UpdateAvg(u"wrap.avg", 0xFFFFFFFFu);
  stats.UpdateAvg(u"wrap.avg", 3u);
  EXPECT_EQ(stats.Snapshot(u"wrap.avg").Value2, 2u);
  EXPECT_EQ(stats.Snapshot(u"wrap.avg").Average, 1.0);

  // A copy holds every counter and is independent.
  CRKStats copy(stats);
  copy.UpdateMax(u"grouper.refreshgroup.max", 20);
  EXPECT_EQ(copy.Snapshot(u"grouper.refreshgroup.max").Value1, 20u);
  EXPECT_EQ(stats.Snapshot(u"grouper.refreshgroup.max").Value1, 9u);
  EXPECT_EQ(copy.Data().size(), 3u);
  stats = copy;
  EXPECT_EQ(stats.Snapshot(u"grouper.refreshgroup.max").Value1, 20u);
}

TEST(RKStatsThreads, SamplesFromManyThreadsAreAllCounted) {
  CRKStats stats;
  constexpr int kThreads = 4;
  constexpr int kSamples = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&stats, t] {
      for (int i = 0; i < kSamples; ++i) {
        stats.UpdateAvg(u"engine.upq.core.avg", 2);
        stats.UpdateMax(u"engine.upq.core.max", static_cast<DWORD>(t * kSamples + i));
      }
    });
  for (std::thread& thread : threads) thread.join();
  const CRKStats::SData avg = stats.Snapshot(u"engine.upq.core.avg");
  EXPECT_EQ(avg.Value1, static_cast<DWORD>(kThreads * kSamples));
  EXPECT_EQ(avg.Value2, static_cast<DWORD>(2 * kThreads * kSamples));
  EXPECT_EQ(avg.Average, 2.0);
  EXPECT_EQ(stats.Snapshot(u"engine.upq.core.max").Value1, static_cast<DWORD>(kThreads * kSamples - 1));
}

}  // namespace
