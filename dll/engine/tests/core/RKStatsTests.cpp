// The statistics counters: averages as whole-number quotients, maxima, and
// one table filled from several threads at once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/TZLLogfile.h"
#include "dll/engine/tests/support/DataGrouperTestSupport.h"
#include "engine/core/RKStats.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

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

TEST(RKStats, GetMakesACounterOnlyWhenAskedAndDumpWritesStatisticsLinesInNameOrder) {
  testsupport::TestFolder folder;
  CRKStats stats;
  EXPECT_TRUE(stats.Get(u"missing", false) == stats.End());
  EXPECT_TRUE(stats.Data().empty());
  stats.Get(u"metabase.loadtime", true)->second.Unit = u"12ms";
  EXPECT_EQ(stats.Get(u"metabase.loadtime", false)->second.Unit, u"12ms");

  CTZLLogfile log;
  ASSERT_TRUE(log.Open(folder.Win(u"stats.log"), 0));
  // An empty table, a null log and a missing name write nothing.
  CRKStats().Dump(&log, u"#STS#: ");
  stats.Dump(nullptr, u"#STS#: ");
  stats.Dump(&log, u"nothing", u"#STS#: ");
  stats.UpdateAvg(u"b.avg", 1);
  stats.UpdateAvg(u"b.avg", 2);
  stats.UpdateMax(u"B.max", 7);
  stats.Dump(&log, u"#STS#: ");
  stats.Dump(&log, u"metabase.loadtime", u"#STS#: ");
  log.Close();
  const std::string text = groupertest::GrouperLogText(folder, "stats.log");
  std::vector<std::string> lines;
  for (size_t at = text.find("#STS#: "); at != std::string::npos; at = text.find("#STS#: ", at + 1))
    lines.push_back(text.substr(at, text.find_first_of("\r\n", at) - at));
  // Upper case sorts before lower case.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "#STS#: \"B.max\"\t7\t0\t0.00\t\"\"",
                       "#STS#: \"b.avg\"\t2\t3\t1.00\t\"\"",
                       "#STS#: \"metabase.loadtime\"\t0\t0\t0.00\t\"12ms\"",
                       "#STS#: \"metabase.loadtime\"\t\t\t0\t\t0\t\t0.00\t\t\"12ms\"",
                   }))
      << text;
  EXPECT_NE(text.find(" S> "), std::string::npos) << text;
}

TEST(RKStats, MinimumAddRemoveAndSelfAssignment) {
  CRKStats stats;
  // The first sample of a new counter is its minimum; later ones only lower it.
  for (DWORD sample : {7u, 9u, 4u, 6u}) stats.UpdateMin(u"engine.upq.meta.min", sample);
  EXPECT_EQ(stats.Snapshot(u"engine.upq.meta.min").Value1, 4u);
  stats.UpdateMin(u"zero.min", 0);
  stats.UpdateMin(u"zero.min", 3);
  EXPECT_EQ(stats.Snapshot(u"zero.min").Value1, 0u);

  stats.Add(u"engine.loadtime", nullptr);
  EXPECT_NE(stats.Get(u"engine.loadtime", false), stats.End());
  const CRKStats::SData data{3, 4, 1.5, u"20ms"};
  stats.Add(u"engine.loadtime", &data);
  const CRKStats::SData back = stats.Snapshot(u"engine.loadtime");
  EXPECT_EQ(back.Value1, 3u);
  EXPECT_EQ(back.Value2, 4u);
  EXPECT_EQ(back.Average, 1.5);
  EXPECT_EQ(back.Unit, u"20ms");
  stats.Add(u"engine.loadtime", nullptr);  // an existing counter stays as it is
  EXPECT_EQ(stats.Snapshot(u"engine.loadtime").Unit, u"20ms");

  // Assigned to itself, the table keeps every counter.
  CRKStats& same = stats;
  stats = same;
  EXPECT_EQ(stats.Data().size(), 3u);
  EXPECT_EQ(stats.Snapshot(u"engine.loadtime").Unit, u"20ms");
  EXPECT_EQ(stats.Snapshot(u"engine.upq.meta.min").Value1, 4u);
  // Assigned from another, it holds exactly the other's counters.
  CRKStats other;
  other.UpdateMax(u"meta.etx.max", 8);
  stats = other;
  EXPECT_EQ(stats.Data().size(), 1u);
  EXPECT_EQ(stats.Snapshot(u"meta.etx.max").Value1, 8u);

  stats.Remove(u"meta.etx.max");
  stats.Remove(u"missing");
  EXPECT_TRUE(stats.Data().empty());
}

TEST(RKStatsThreads, SamplesFromManyThreadsAreAllCounted) {
  CRKStats stats;
  constexpr int kThreads = 8;
  constexpr int kSamples = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&stats, t] {
      for (int i = 0; i < kSamples; ++i) {
        stats.UpdateAvg(u"engine.upq.core.avg", 2);
        stats.UpdateMax(u"engine.upq.core.max", static_cast<DWORD>(t * kSamples + i));
        stats.UpdateMin(u"engine.upq.core.min", static_cast<DWORD>(t * kSamples + i + 1));
        // Counters come and go beside the ones being updated.
        stats.Add(u"thread.scratch", nullptr);
        stats.Remove(u"thread.scratch");
      }
    });
  for (std::thread& thread : threads) thread.join();
  const CRKStats::SData avg = stats.Snapshot(u"engine.upq.core.avg");
  EXPECT_EQ(avg.Value1, static_cast<DWORD>(kThreads * kSamples));
  EXPECT_EQ(avg.Value2, static_cast<DWORD>(2 * kThreads * kSamples));
  EXPECT_EQ(avg.Average, 2.0);
  EXPECT_EQ(stats.Snapshot(u"engine.upq.core.max").Value1, static_cast<DWORD>(kThreads * kSamples - 1));
  EXPECT_EQ(stats.Snapshot(u"engine.upq.core.min").Value1, 1u);
}

}  // namespace
