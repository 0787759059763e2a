// The filter worker over a real catalogue of 100,000 files with two saved
// filter sets, A (sizes of files 1 to 60,000) and B (names holding a 7),
// and an active query (files 30,001 and up), its outcome read as the
// container reads it, from the end messages a host window receives:
// - the chain's cases: an empty list, the active query alone, A then B then
//   the active query, sets without an enabled filter;
// - the progress: two sets at half of the second give 75, a cancel during
//   the first of three ends after it below 34;
// - the run works on copies: the saved set B deleted and freed while the
//   run is held changes nothing;
// - a cancelled run's late end message is ignored by the next run.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryFile.h"
#include "engine/query/RKQueryManager.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/filterpanel/FilterContainerWndDelegate.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/filterpanel/FilterWorkerTestSupport.h"
#include "testsupport/Eventually.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"
#include "ui/WinUser.h"

namespace {

constexpr UINT kWorkerTestsFiles = 100000;
constexpr ULONG kWorkerTestsCaller = 77;

// One catalogue for every test: writing 100,000 files is the expensive part.
class FilterContainerWndDelegateTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    dir_ = new testsupport::TestFolder;
    log_ = new CTZLLogfile;
    files_ = new VXFileSystem;
    log_->Open(dir_->Win(u"worker.log"), 10);
    engine_ = apptest::OpenFixtureCatalogue(log_, files_, *dir_, u"worker", kWorkerTestsFiles).release();
    if (!engine_) return;
    CRKQuery a(engine_->QueryManager());
    a.Name() = u"A";
    filterworkertest::SetSizes(a, 1001, 61000);
    CRKQuery b(engine_->QueryManager());
    b.Name() = u"B";
    filterworkertest::SetNames(b, u"7");
    engine_->QueryManager()->AddQuery(&a, kWorkerTestsCaller);
    engine_->QueryManager()->AddQuery(&b, kWorkerTestsCaller);
  }
  static void TearDownTestSuite() {
    delete engine_;
    engine_ = nullptr;
    log_->Close();
    delete log_;
    delete files_;
    delete dir_;
  }

  void SetUp() override {
    ASSERT_TRUE(engine_);
    filterworkertest::Ends().clear();
    ASSERT_TRUE(engine_->QueryManager()->GetQueries(saved_));
    for (CRKQuery* set : saved_) {
      if (set->Name() == u"A") a_ = set;
      if (set->Name() == u"B") b_ = set;
    }
    ASSERT_TRUE(a_ && b_);
    active_ = std::make_unique<CRKQuery>(engine_->QueryManager());
    filterworkertest::SetSizes(*active_, 1000 + 30001, 0);
    scope_.Init(kWorkerTestsFiles + 1);
    for (UINT id = 1; id <= kWorkerTestsFiles; ++id) scope_.Set(id);
    window_ = testsupport::MakeTestWindow(0, 0, 100, 100, nullptr, &filterworkertest::EndsProc);
    ASSERT_TRUE(window_);
    worker_ = std::make_unique<CFilterContainerWndDelegate>(engine_);
  }
  void TearDown() override {
    worker_.reset();
    if (window_) DestroyWindow(window_);
  }

  // Handles the window's messages until that many runs have ended.
  void WaitForEnds(size_t count) {
    ASSERT_TRUE(testsupport::PumpUntil([&] { return filterworkertest::Ends().size() >= count; }));
  }

  static testsupport::TestFolder* dir_;
  static CTZLLogfile* log_;
  static VXFileSystem* files_;
  static CRKEngine5* engine_;

  CRKQueryStack saved_;
  CRKQuery* a_ = nullptr;
  CRKQuery* b_ = nullptr;
  std::unique_ptr<CRKQuery> active_;
  CBitVector scope_;
  HWND window_ = nullptr;
  std::unique_ptr<CFilterContainerWndDelegate> worker_;
};

testsupport::TestFolder* FilterContainerWndDelegateTest::dir_ = nullptr;
CTZLLogfile* FilterContainerWndDelegateTest::log_ = nullptr;
VXFileSystem* FilterContainerWndDelegateTest::files_ = nullptr;
CRKEngine5* FilterContainerWndDelegateTest::engine_ = nullptr;

}  // namespace

TEST_F(FilterContainerWndDelegateTest, TheChainRunsEachSetOnWhatTheSetsBeforeItMatched) {
  CRKQuery nothingEnabled(engine_->QueryManager());
  const auto activeAlone = filterworkertest::Expected(30001, kWorkerTestsFiles, [](UINT) { return true; });
  const auto aThenBThenActive = filterworkertest::Expected(30001, 60000, filterworkertest::HasSeven);
  const auto aAlone = filterworkertest::Expected(1, 60000, [](UINT) { return true; });
  struct Case {
    const char* name;
    std::vector<const CRKQuery*> sets;
    bool success;
    std::vector<unsigned int> result;
    int progress;  // sets passed over after the chain ended count nothing
  };
  const Case cases[] = {
      {"an empty list runs nothing and has no result", {}, false, {}, 0},
      {"the active query alone", {active_.get()}, true, activeAlone, 100},
      {"A, then B on A's files, then the active query on B's", {a_, b_, active_.get()}, true, aThenBThenActive, 100},
      {"a set without enabled filters last: the result is A's", {a_, &nothingEnabled}, true, aAlone, 50},
      {"only a set without enabled filters: no set ran, no result", {&nothingEnabled}, false, {}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    filterworkertest::Ends().clear();
    const ULONG run = worker_->Start(c.sets, nullptr, &scope_, window_);
    ASSERT_NE(run, 0u);
    WaitForEnds(1);
    EXPECT_EQ(filterworkertest::Ends()[0].run, run);
    EXPECT_EQ(filterworkertest::Ends()[0].success, c.success);
    CRKQueryBase::CResultSet result;
    ASSERT_EQ(worker_->TakeResult(run, result), c.success);
    EXPECT_EQ(filterworkertest::Ids(result), c.result);
    EXPECT_EQ(worker_->GetProgress(), c.progress);
    // Moved out once: a second take finds nothing.
    EXPECT_FALSE(worker_->TakeResult(run, result));
  }
}

TEST_F(FilterContainerWndDelegateTest, ProgressAveragesTheSetsDoneAndTheCurrentSetsOwn) {
  worker_->HoldBeforeSetForTesting(1, 50);
  const ULONG run = worker_->Start({a_, active_.get()}, nullptr, &scope_, window_);
  ASSERT_NE(run, 0u);
  ASSERT_TRUE(testsupport::Eventually([&] { return worker_->IsHeldForTesting(); }));
  EXPECT_EQ(worker_->GetProgress(), 75);
  worker_->ReleaseForTesting();
  WaitForEnds(1);
  EXPECT_EQ(worker_->GetProgress(), 100);
}

TEST_F(FilterContainerWndDelegateTest, ACancelDuringTheFirstOfThreeSetsEndsAfterItWithoutAResult) {
  worker_->HoldBeforeSetForTesting(0);
  const ULONG run = worker_->Start({a_, b_, active_.get()}, nullptr, &scope_, window_);
  ASSERT_TRUE(testsupport::Eventually([&] { return worker_->IsHeldForTesting(); }));
  worker_->Cancel();
  worker_->ReleaseForTesting();
  WaitForEnds(1);
  EXPECT_FALSE(filterworkertest::Ends()[0].success);
  EXPECT_LT(worker_->GetProgress(), 34);
  CRKQueryBase::CResultSet result;
  EXPECT_FALSE(worker_->TakeResult(run, result));
}

TEST_F(FilterContainerWndDelegateTest, DeletingASetDuringARunChangesNeitherTheRunNorItsResult) {
  worker_->HoldBeforeSetForTesting(1);
  const ULONG run = worker_->Start({a_, b_, active_.get()}, nullptr, &scope_, window_);
  ASSERT_TRUE(testsupport::Eventually([&] { return worker_->IsHeldForTesting(); }));
  // Another panel's manager deletes B, and the container reloads its sets:
  // the object the run was started with is freed.
  const CString idOfB = b_->ID();
  std::thread other([&] { EXPECT_TRUE(engine_->QueryManager()->DeleteQuery(idOfB, kWorkerTestsCaller + 1)); });
  other.join();
  for (CRKQuery*& set : saved_)
    if (set == b_) {
      delete set;
      set = nullptr;
    }
  std::erase(saved_, nullptr);
  b_ = nullptr;
  active_->EnableQuery(CRKQueryBase::eQueryFileSize, false);
  worker_->ReleaseForTesting();
  WaitForEnds(1);
  CRKQueryBase::CResultSet result;
  ASSERT_TRUE(worker_->TakeResult(run, result));
  EXPECT_EQ(filterworkertest::Ids(result), filterworkertest::Expected(30001, 60000, filterworkertest::HasSeven));
  // B goes back for the other tests.
  CRKQuery b(engine_->QueryManager());
  b.Name() = u"B";
  filterworkertest::SetNames(b, u"7");
  ASSERT_TRUE(engine_->QueryManager()->AddQuery(&b, kWorkerTestsCaller));
}

TEST_F(FilterContainerWndDelegateTest, ACancelledRunsLateEndMessageIsIgnoredByTheNextRun) {
  worker_->HoldBeforeSetForTesting(0);
  const ULONG first = worker_->Start({a_, active_.get()}, nullptr, &scope_, window_);
  ASSERT_TRUE(testsupport::Eventually([&] { return worker_->IsHeldForTesting(); }));
  // The next Start stops the held run; its end message comes after.
  const ULONG second = worker_->Start({active_.get()}, nullptr, &scope_, window_);
  ASSERT_GT(second, first);
  WaitForEnds(2);
  EXPECT_EQ(filterworkertest::Ends()[0].run, first);
  EXPECT_EQ(filterworkertest::Ends()[1].run, second);
  CRKQueryBase::CResultSet result;
  EXPECT_FALSE(worker_->TakeResult(first, result));
  ASSERT_TRUE(worker_->TakeResult(second, result));
  EXPECT_EQ(filterworkertest::Ids(result),
            filterworkertest::Expected(30001, kWorkerTestsFiles, [](UINT) { return true; }));
}
