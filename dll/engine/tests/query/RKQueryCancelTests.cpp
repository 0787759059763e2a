// Cancelling a running query from another thread: over a million files the
// run stops in its second filter; on a smaller catalogue the flags that
// Cancel sets while the run reads them are checked for races.
#include <gtest/gtest.h>

#include <thread>

#include "base/BitVector.h"
#include "dll/engine/tests/query/QueryTestSupport.h"
#include "engine/query/RKQueryFile.h"

namespace {

// The format filter runs first and quickly; the name filter last and long.
void QueryCancelPrepare(CRKQuery& query) {
  static_cast<CRKQueryFileFormat*>(query.GetQuery(CRKQueryBase::eQueryFileFormat))->SetParams({1, true, {}});
  static_cast<CRKQueryFileName*>(query.GetQuery(CRKQueryBase::eQueryFileName))
      ->SetParams({20, false, u"beach", true, false});
  query.EnableQuery(CRKQueryBase::eQueryFileFormat, true);
  query.EnableQuery(CRKQueryBase::eQueryFileName, true);
}

UINT QueryCancelExpected(const querytest::QueryDatabase& db) {
  UINT expected = 0;
  for (const auto& f : db.Files()) {
    CString name(f.name.c_str());
    name.MakeUpper();
    if (name.Find(u"BEACH") >= 0) ++expected;
  }
  return expected;
}

// Runs the query while another thread cancels it once the first filter is
// done; answers what Run answered.
bool QueryCancelRunAndCancel(CRKQuery& query) {
  std::thread canceller([&] {
    while (query.RunProgress() == 0) std::this_thread::yield();
    query.Cancel();
  });
  const bool completed = query.Run(nullptr, nullptr);
  canceller.join();
  return completed;
}

testsupport::QueryFixtureShape QueryCancelShape(UINT files) {
  testsupport::QueryFixtureShape shape;
  shape.files = files;
  shape.folders = 100;
  shape.metadataEvery = 0;
  return shape;
}

TEST(RKQueryCancel, CancelFromAnotherThreadStopsTheRunAndTheNextRunIsComplete) {
  querytest::QueryDatabase db(QueryCancelShape(1000000));
  CRKQuery query(db.Manager());
  QueryCancelPrepare(query);
  EXPECT_FALSE(QueryCancelRunAndCancel(query));
  EXPECT_TRUE(query.Canceled());
  EXPECT_TRUE(query.IResults().at(CRKQueryBase::eQueryFileFormat).Valid);
  EXPECT_FALSE(query.IResults().at(CRKQueryBase::eQueryFileName).Valid);
  EXPECT_TRUE(query.IResults().at(CRKQueryBase::eQueryFileName).Result.Entries().empty());
  EXPECT_TRUE(query.Result().Entries().empty());

  const UINT expected = QueryCancelExpected(db);
  ASSERT_GT(expected, 0u);
  EXPECT_TRUE(query.Run(nullptr, nullptr));
  EXPECT_FALSE(query.Canceled());
  EXPECT_TRUE(query.IResults().at(CRKQueryBase::eQueryFileName).Valid);
  EXPECT_EQ(query.Result().CountMatches(), expected);
}

TEST(RKQueryCancelThreads, CancelWhileRunningLeavesAConsistentQuery) {
  querytest::QueryDatabase db(QueryCancelShape(3000));
  const UINT expected = QueryCancelExpected(db);
  for (int round = 0; round < 3; ++round) {
    CRKQuery query(db.Manager());
    QueryCancelPrepare(query);
    const bool completed = QueryCancelRunAndCancel(query);
    // The cancel may come after the last filter has finished: then its
    // result stays valid, but a result left invalid means a stopped run.
    EXPECT_TRUE(query.IResults().at(CRKQueryBase::eQueryFileName).Valid || !completed);
    EXPECT_TRUE(query.Run(nullptr, nullptr));
    EXPECT_EQ(query.Result().CountMatches(), expected);
  }
}

}  // namespace
