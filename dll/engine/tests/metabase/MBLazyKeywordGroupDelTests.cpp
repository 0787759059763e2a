// The keywords category refresher: a pass for the pending files once the
// update queue runs, postponed while another connection writes, and ended
// at once by Close.
#include <gtest/gtest.h>

#include <vector>

#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/metabase/VXMetabase.h"
#include "testsupport/Eventually.h"

namespace {

using namespace metabasetest;

std::vector<UINT> PendingFiles(VXMetabase& store) {
  std::vector<UINT> files;
  store.KeywordGroupPendingFilesForTesting().Convert(files);
  return files;
}

class MBLazyKeywordGroupDelThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = &db_.Create();
    store_->SetKeywordRetryForTesting(20);
    ASSERT_TRUE(store_->Open(&db_.Engine().DB(), u"en", u"en", false));
    db_.Engine().UpdateQueue().Enable(true);
  }
  void TearDown() override { store_->Close(); }
  StoreDatabase db_;
  VXMetabase* store_ = nullptr;
};

TEST_F(MBLazyKeywordGroupDelThreads, EachSignalledPassTakesThePendingFiles) {
  store_->AddKeywordGroupPendingFilesForTesting(4);
  store_->AddKeywordGroupPendingFilesForTesting(9);
  store_->SignalKeywordRefresher();
  EXPECT_TRUE(testsupport::Eventually([&] { return PendingFiles(*store_).empty(); }));
  // A file added after that pass waits for the next signal.
  store_->AddKeywordGroupPendingFilesForTesting(12);
  store_->SignalKeywordRefresher();
  EXPECT_TRUE(testsupport::Eventually([&] { return PendingFiles(*store_).empty(); }));
}

TEST_F(MBLazyKeywordGroupDelThreads, AnotherConnectionsWriteLockPostponesThePass) {
  CRKSQLite other;
  ASSERT_EQ(other.Open(db_.Path().c_str(), 1, false, true, true, 1), 0);
  ASSERT_EQ(other.Execute(u"BEGIN IMMEDIATE"), 0);
  const ULONG tries = store_->KeywordRefresherTriesForTesting();
  store_->AddKeywordGroupPendingFilesForTesting(7);
  store_->SignalKeywordRefresher();
  // Several tries come and go (each waits 500 ms for the lock); the file stays.
  ASSERT_TRUE(testsupport::Eventually([&] { return store_->KeywordRefresherTriesForTesting() >= tries + 3; }));
  EXPECT_EQ(PendingFiles(*store_), (std::vector<UINT>{7}));
  ASSERT_EQ(other.Execute(u"COMMIT"), 0);
  // The retry after the lock went takes it without another signal.
  EXPECT_TRUE(testsupport::Eventually([&] { return PendingFiles(*store_).empty(); }));
  other.Close();
}

TEST_F(MBLazyKeywordGroupDelThreads, NothingIsTakenWhileTheQueueIsOff) {
  db_.Engine().UpdateQueue().Enable(false);
  const ULONG tries = store_->KeywordRefresherTriesForTesting();
  store_->AddKeywordGroupPendingFilesForTesting(3);
  store_->SignalKeywordRefresher();
  // The refresher took the signal and found the queue off.
  ASSERT_TRUE(testsupport::Eventually([&] { return store_->KeywordRefresherTriesForTesting() > tries; }));
  EXPECT_EQ(PendingFiles(*store_), (std::vector<UINT>{3}));
  ASSERT_TRUE(store_->Close());
  EXPECT_TRUE(PendingFiles(*store_).empty());
}

TEST_F(MBLazyKeywordGroupDelThreads, CloseEndsAWaitWithoutTimeLimit) {
  // Nothing pending: the refresher sleeps on its events with no time limit,
  // so only the kill event can end it and Close would otherwise never return.
  const ULONG tries = store_->KeywordRefresherTriesForTesting();
  store_->SignalKeywordRefresher();
  ASSERT_TRUE(testsupport::Eventually([&] { return store_->KeywordRefresherTriesForTesting() > tries; }));
  ASSERT_TRUE(store_->Close());
  ASSERT_TRUE(store_->Open(&db_.Engine().DB(), u"en", u"en", false));
  ASSERT_TRUE(store_->Open(&db_.Engine().DB(), u"en", u"en", false));
}

}  // namespace
