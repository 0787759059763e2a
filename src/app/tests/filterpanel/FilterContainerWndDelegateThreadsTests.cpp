// The filter worker's one thread and its kept connection, over a real
// catalogue of 20,000 files (file i sizes 1000 + i bytes) with an attribute
// "client" on files:
// - a run after a run goes to the same thread and connection and gives what
//   a fresh worker gives;
// - a run stopped by a cancel or by the next Start, then a new run;
// - the worker destroyed while a run waits, while one works, between runs:
//   its thread and its connection go;
// - values committed between runs are what the next run reads;
// - the database closed while the worker lives takes the worker's
//   connection and leaves the file open nowhere; reopened, the next run reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryAttributes.h"
#include "engine/query/RKQueryFile.h"
#include "engine/tests/support/SimpleDBDataTestSupport.h"
#include "sq/RKSQLite.h"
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

constexpr UINT kThreadsTestsFiles = 20000;

std::unique_ptr<CRKQuery> ThreadsTestsSizes(CRKEngine5& engine, ULONGLONG minSize, ULONGLONG maxSize) {
  auto query = std::make_unique<CRKQuery>(engine.QueryManager());
  filterworkertest::SetSizes(*query, minSize, maxSize);
  return query;
}

std::unique_ptr<CRKQuery> ThreadsTestsNames(CRKEngine5& engine, const char16_t* pattern) {
  auto query = std::make_unique<CRKQuery>(engine.QueryManager());
  filterworkertest::SetNames(*query, pattern);
  return query;
}

// The descriptors of this process open on the database file or its companions.
size_t ThreadsTestsDescriptorsOn(const std::string& path) {
  const std::string file = std::filesystem::canonical(path).string();
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (error) continue;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
      if (target == file + suffix) ++count;
  }
  return count;
}

class FilterContainerWndDelegateThreads : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    threadsDir_ = new testsupport::TestFolder;
    threadsLog_ = new CTZLLogfile;
    threadsFiles_ = new VXFileSystem;
    threadsLog_->Open(threadsDir_->Win(u"threads.log"), 10);
    threadsEngine_ =
        apptest::OpenFixtureCatalogue(threadsLog_, threadsFiles_, *threadsDir_, u"threads", kThreadsTestsFiles)
            .release();
    if (!threadsEngine_) return;
    VXSimpleDB& sdb = threadsEngine_->SimpleDB();
    if (!sdb.Open() || !sdb.DomainCreate(u"Jobs", 10, u"", 0)) return;
    client_ = simpledbdatatest::AddAttribute(sdb, sdb.GetDomainOid(u"Jobs"), u"client", VXSimpleDB::DataTypeString);
  }
  static void TearDownTestSuite() {
    delete threadsEngine_;
    threadsEngine_ = nullptr;
    threadsLog_->Close();
    delete threadsLog_;
    delete threadsFiles_;
    delete threadsDir_;
  }

  void SetUp() override {
    ASSERT_TRUE(threadsEngine_);
    ASSERT_NE(client_, 0u);
    filterworkertest::Ends().clear();
    scope_.Init(kThreadsTestsFiles + 1);
    for (UINT id = 1; id <= kThreadsTestsFiles; ++id) scope_.Set(id);
    // Files 1 to 12,000, then those of them with a 7 in the name, then 6,001 and up.
    first_ = ThreadsTestsSizes(*threadsEngine_, 1001, 13000);
    second_ = ThreadsTestsNames(*threadsEngine_, u"7");
    third_ = ThreadsTestsSizes(*threadsEngine_, 1000 + 6001, 0);
    window_ = testsupport::MakeTestWindow(0, 0, 100, 100, nullptr, &filterworkertest::EndsProc);
    ASSERT_TRUE(window_);
  }
  void TearDown() override {
    if (window_) DestroyWindow(window_);
  }

  std::vector<const CRKQuery*> Chain() const { return {first_.get(), second_.get(), third_.get()}; }
  static std::vector<unsigned int> ChainResult() {
    return filterworkertest::Expected(6001, 12000, filterworkertest::HasSeven);
  }

  // Handles the window's messages until that many runs have ended.
  void WaitForEnds(size_t count) {
    ASSERT_TRUE(testsupport::PumpUntil([&] { return filterworkertest::Ends().size() >= count; }));
  }
  // Runs the sets to their end message; the result's ids, or none with success false.
  bool RunToEnd(CFilterContainerWndDelegate& worker, const std::vector<const CRKQuery*>& sets,
                std::vector<unsigned int>& ids) {
    filterworkertest::Ends().clear();
    const ULONG run = worker.Start(sets, nullptr, &scope_, window_);
    EXPECT_NE(run, 0u);
    WaitForEnds(1);
    CRKQueryBase::CResultSet result;
    const bool success = worker.TakeResult(run, result);
    EXPECT_EQ(filterworkertest::Ends()[0].run, run);
    EXPECT_EQ(filterworkertest::Ends()[0].success, success);
    ids = filterworkertest::Ids(result);
    return success;
  }
  static bool Write(const char16_t* sql) { return threadsEngine_->DB().Execute(sql) == 0; }

  static testsupport::TestFolder* threadsDir_;
  static CTZLLogfile* threadsLog_;
  static VXFileSystem* threadsFiles_;
  static CRKEngine5* threadsEngine_;
  static UINT client_;

  CBitVector scope_;
  std::unique_ptr<CRKQuery> first_, second_, third_;
  HWND window_ = nullptr;
};

testsupport::TestFolder* FilterContainerWndDelegateThreads::threadsDir_ = nullptr;
CTZLLogfile* FilterContainerWndDelegateThreads::threadsLog_ = nullptr;
VXFileSystem* FilterContainerWndDelegateThreads::threadsFiles_ = nullptr;
CRKEngine5* FilterContainerWndDelegateThreads::threadsEngine_ = nullptr;
UINT FilterContainerWndDelegateThreads::client_ = 0;

}  // namespace

TEST_F(FilterContainerWndDelegateThreads, ARunAfterARunTakesTheSameThreadAndConnectionAndGivesAFreshRunsResult) {
  CFilterContainerWndDelegate worker(threadsEngine_);
  std::vector<unsigned int> ids;
  ASSERT_TRUE(RunToEnd(worker, Chain(), ids));
  EXPECT_EQ(ids, ChainResult());
  const DWORD thread = worker.ThreadId();
  ASSERT_NE(thread, 0u);
  for (int run = 2; run <= 4; ++run) {
    SCOPED_TRACE(run);
    // Between runs the thread waits with its connection open.
    EXPECT_FALSE(worker.WaitForThreadEnd(0));
    EXPECT_TRUE(threadsEngine_->DB().HasInstanceForTesting(thread));
    ASSERT_TRUE(RunToEnd(worker, Chain(), ids));
    EXPECT_EQ(ids, ChainResult());
    EXPECT_EQ(worker.ThreadId(), thread);
  }
  // A fresh worker, on a thread of its own, finds the same.
  CFilterContainerWndDelegate fresh(threadsEngine_);
  ASSERT_TRUE(RunToEnd(fresh, Chain(), ids));
  EXPECT_EQ(ids, ChainResult());
  EXPECT_NE(fresh.ThreadId(), thread);
}

TEST_F(FilterContainerWndDelegateThreads, ARunStoppedDuringItsChainLeavesTheThreadToTheNextRun) {
  struct Case {
    const char* name;
    bool cancelFirst;  // else the next Start stops it
  };
  const Case cases[] = {{"cancelled, its end awaited, then started anew", true}, {"stopped by the next Start", false}};
  CFilterContainerWndDelegate worker(threadsEngine_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    filterworkertest::Ends().clear();
    worker.HoldBeforeSetForTesting(1);
    const ULONG stopped = worker.Start(Chain(), nullptr, &scope_, window_);
    ASSERT_NE(stopped, 0u);
    ASSERT_TRUE(testsupport::Eventually([&] { return worker.IsHeldForTesting(); }));
    const DWORD thread = worker.ThreadId();
    if (c.cancelFirst) {
      worker.Cancel();
      worker.ReleaseForTesting();
      WaitForEnds(1);
    }
    const ULONG next = worker.Start({third_.get()}, nullptr, &scope_, window_);
    ASSERT_GT(next, stopped);
    WaitForEnds(2);
    EXPECT_EQ(filterworkertest::Ends()[0].run, stopped);
    EXPECT_FALSE(filterworkertest::Ends()[0].success);
    EXPECT_EQ(filterworkertest::Ends()[1].run, next);
    EXPECT_TRUE(filterworkertest::Ends()[1].success);
    CRKQueryBase::CResultSet result;
    EXPECT_FALSE(worker.TakeResult(stopped, result));
    ASSERT_TRUE(worker.TakeResult(next, result));
    EXPECT_EQ(filterworkertest::Ids(result), filterworkertest::Expected(6001, kThreadsTestsFiles));
    EXPECT_EQ(worker.ThreadId(), thread);
  }
}

TEST_F(FilterContainerWndDelegateThreads, AWorkerDestroyedTakesItsThreadAndConnectionWhateverItsRunDoes) {
  enum class When { kRunWaits, kRunWorks, kBetweenRuns };
  struct Case {
    const char* name;
    When when;
  };
  const Case cases[] = {{"while a run waits before its second set", When::kRunWaits},
                        {"while a run works", When::kRunWorks},
                        {"between runs", When::kBetweenRuns}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    filterworkertest::Ends().clear();
    auto worker = std::make_unique<CFilterContainerWndDelegate>(threadsEngine_);
    if (c.when != When::kBetweenRuns) worker->HoldBeforeSetForTesting(1);
    const ULONG run = worker->Start(Chain(), nullptr, &scope_, window_);
    ASSERT_NE(run, 0u);
    if (c.when == When::kBetweenRuns) {
      WaitForEnds(1);
    } else {
      ASSERT_TRUE(testsupport::Eventually([&] { return worker->IsHeldForTesting(); }));
    }
    const DWORD thread = worker->ThreadId();
    ASSERT_TRUE(threadsEngine_->DB().HasInstanceForTesting(thread));
    if (c.when == When::kRunWorks) worker->ReleaseForTesting();
    worker.reset();
    EXPECT_FALSE(threadsEngine_->DB().HasInstanceForTesting(thread));
    EXPECT_TRUE(VXDelegate::GetThreadName(thread).IsEmpty());
    // The run's one end message came before the worker went.
    WaitForEnds(1);
    EXPECT_EQ(filterworkertest::Ends().size(), 1u);
    EXPECT_EQ(filterworkertest::Ends()[0].run, run);
    if (c.when == When::kRunWaits) EXPECT_FALSE(filterworkertest::Ends()[0].success);
    if (c.when == When::kBetweenRuns) EXPECT_TRUE(filterworkertest::Ends()[0].success);
  }
}

TEST_F(FilterContainerWndDelegateThreads, ValuesCommittedBetweenRunsAreWhatTheNextRunReads) {
  CRKQuery clients(threadsEngine_->QueryManager());
  CRKQueryAttributes::SParams params;
  params.Conditions.push_back({CRKQueryBase::eOpEquals, CRKQueryAttributes::eLinkOr, 0, client_, u"Ann", u""});
  static_cast<CRKQueryAttributes*>(clients.GetQuery(CRKQueryBase::eQueryAttributes))->SetParams(params);
  clients.EnableQuery(CRKQueryBase::eQueryAttributes, true);
  CString insert1, insert3, update1, delete3;
  insert1.Format(u"INSERT INTO vxsdb_data (obj_oid,attribute_oid,inst_oid,val) VALUES (1,%u,1,'Ann')", client_);
  insert3.Format(u"INSERT INTO vxsdb_data (obj_oid,attribute_oid,inst_oid,val) VALUES (3,%u,1,'Ann')", client_);
  update1.Format(u"UPDATE vxsdb_data SET val='Bob' WHERE obj_oid=1 AND attribute_oid=%u", client_);
  delete3.Format(u"DELETE FROM vxsdb_data WHERE obj_oid=3 AND attribute_oid=%u", client_);
  struct Step {
    const char* name;
    const CString& sql;
    std::vector<unsigned int> result;
  };
  const Step steps[] = {{"the first value", insert1, {1}},
                        {"a value added", insert3, {1, 3}},
                        {"a value changed", update1, {3}},
                        {"a value removed", delete3, {}}};
  CFilterContainerWndDelegate worker(threadsEngine_);
  DWORD thread = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Written and committed on this thread while the worker's thread waits with its connection.
    ASSERT_TRUE(Write(step.sql.GetString()));
    std::vector<unsigned int> ids;
    ASSERT_TRUE(RunToEnd(worker, {&clients}, ids));
    EXPECT_EQ(ids, step.result);
    if (!thread) thread = worker.ThreadId();
    EXPECT_EQ(worker.ThreadId(), thread);
    EXPECT_TRUE(threadsEngine_->DB().HasInstanceForTesting(thread));
  }
}

TEST_F(FilterContainerWndDelegateThreads, ADatabaseClosedWhileTheWorkerLivesTakesItsConnection) {
  testsupport::TestFolder folder;
  CTZLLogfile log;
  VXFileSystem files;
  std::unique_ptr<CRKEngine5> engine = apptest::OpenFixtureCatalogue(&log, &files, folder, u"closing", 200);
  ASSERT_TRUE(engine);
  const std::string path = folder.Posix("closing.rkd5");
  CFilterContainerWndDelegate worker(engine.get());
  std::vector<unsigned int> ids;
  {
    auto sizes = ThreadsTestsSizes(*engine, 1000 + 101, 0);
    ASSERT_TRUE(RunToEnd(worker, {sizes.get()}, ids));
    EXPECT_EQ(ids, filterworkertest::Expected(101, 200));
  }
  const DWORD thread = worker.ThreadId();
  ASSERT_TRUE(engine->DB().HasInstanceForTesting(thread));
  EXPECT_GT(ThreadsTestsDescriptorsOn(path), 0u);

  engine->Close(nullptr, 0);
  EXPECT_FALSE(engine->DB().HasInstanceForTesting(thread));
  EXPECT_EQ(ThreadsTestsDescriptorsOn(path), 0u);
  EXPECT_FALSE(worker.WaitForThreadEnd(0));

  // Reopened, the same thread reads it through a new connection.
  ASSERT_EQ(engine->Open(CString(folder.Win(u"closing.rkd5").c_str()), nullptr, 0, false, true, false), 10001u);
  {
    auto sizes = ThreadsTestsSizes(*engine, 1000 + 151, 0);
    ASSERT_TRUE(RunToEnd(worker, {sizes.get()}, ids));
    EXPECT_EQ(ids, filterworkertest::Expected(151, 200));
  }
  EXPECT_EQ(worker.ThreadId(), thread);
  EXPECT_TRUE(engine->DB().HasInstanceForTesting(thread));
}
