// The worker on a headless window of the test's, with an engine whose
// operations are the test's: a job runs on a thread of the worker's name;
// an abort requested while it runs arrives as notice 1 before its notice 0;
// whatever the operation throws is logged by the worker and the job still
// ends with exactly one notice 0 of value 0; two jobs in a row run on two
// threads, the second started only once the first one's notices are in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "src/packandgo/PaGDelegate.h"
#include "src/packandgo/tests/EngineTestSupport.h"
#include "testsupport/Eventually.h"
#include "testsupport/LogFile.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"
#include "ui/AfxWin.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"

namespace {

using namespace enginetest;

bool EndsTheJob(const std::vector<Notice>& seen) {
  return std::count_if(seen.begin(), seen.end(), [](const Notice& n) { return n.first == 0; }) > 0;
}

class PackAndGoWorker : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearNotices();
    ASSERT_TRUE(m_log.Open(m_dir.Win(u"worker.log"), 50));
    m_hwnd = testsupport::MakeTestWindow(0, 0, 10, 10, nullptr, &NoticeProc);
    ASSERT_NE(m_hwnd, nullptr);
    m_window.Attach(m_hwnd);
    m_engine = std::make_unique<TestEngine>(nullptr, &m_log, &m_window);
    m_worker = std::make_unique<CPaGDelegate>(CPaGDelegate::kThreadName, m_engine.get(), &m_log);
  }
  void TearDown() override {
    EXPECT_TRUE(m_worker->WaitForThreadEnd(30000));
    m_worker.reset();
    m_engine.reset();
    m_window.Detach();
    DestroyWindow(m_hwnd);
  }

  // Starts the operation below normal priority, as the dialog does, and
  // pumps until its notice 0 is in.
  std::vector<Notice> RunJob(int operation) {
    ClearNotices();
    m_worker->SetOperation(operation);
    m_worker->BeginInvoke(-1, false);
    return PumpNoticesUntil(EndsTheJob);
  }

  std::string Log() {
    m_log.Close();
    const std::string bytes = m_dir.Read("worker.log");
    m_log.Open(m_dir.Win(u"worker.log"), 50);
    return testsupport::LogTextOf(bytes);
  }

  testsupport::TestFolder m_dir;
  CTZLLogfile m_log;
  HWND m_hwnd = nullptr;
  CWnd m_window;
  std::unique_ptr<TestEngine> m_engine;
  std::unique_ptr<CPaGDelegate> m_worker;
};

TEST_F(PackAndGoWorker, AnAbortDuringAJobArrivesBeforeItsEnd) {
  CString threadName;
  m_engine->m_pack = [&](TestEngine& engine) {
    threadName = VXDelegate::GetThreadName(::GetCurrentThreadId());
    engine.Notify(CRKPaG::eNoticeItemProgress, 10);
    testsupport::Eventually([&] { return engine.IsAborted(); });
    return !engine.IsAborted();
  };
  ClearNotices();
  m_worker->SetOperation(CPaGDelegate::eOperationPack);
  m_worker->BeginInvoke(-1, false);
  PumpNotices(1);
  m_engine->Abort();
  const std::vector<Notice> seen = PumpNoticesUntil(EndsTheJob);
  EXPECT_EQ(seen, (std::vector<Notice>{{7, 10}, {1, 0}, {0, 0}}));
  EXPECT_TRUE(m_worker->WaitForThreadEnd(30000));
  EXPECT_EQ(threadName, CString(CPaGDelegate::kThreadName));

  // The next operation starts with the flag cleared.
  bool abortedAtStart = true;
  m_engine->m_verify = [&](TestEngine& engine) {
    abortedAtStart = engine.IsAborted();
    return true;
  };
  EXPECT_EQ(RunJob(CPaGDelegate::eOperationVerify), (std::vector<Notice>{{0, 1}}));
  EXPECT_FALSE(abortedAtStart);
}

TEST_F(PackAndGoWorker, WhatAnOperationThrowsIsLoggedAndTheJobStillEnds) {
  const struct {
    const char* name;
    std::function<void()> raise;
    const char* logged;
  } kCases[] = {
      {"the base library's exception", [] { RKTHROW(RKERR_FILE_WRITE, 112); }, "10204"},
      {"a framework exception", [] { throw CFileException(CFileException::fileNotFound, 2); }, "PaGDelegate"},
      {"a standard exception", [] { throw std::runtime_error("broken"); }, "..."},
      {"anything else", [] { throw 42; }, "..."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const size_t logBefore = Log().size();
    m_engine->m_restore = [&](TestEngine&) {
      c.raise();
      return true;
    };
    const std::vector<Notice> seen = RunJob(CPaGDelegate::eOperationRestore);
    EXPECT_EQ(seen, (std::vector<Notice>{{0, 0}}));
    ASSERT_TRUE(m_worker->WaitForThreadEnd(30000));
    const std::string added = Log().substr(logBefore);
    EXPECT_NE(added.find(c.logged), std::string::npos) << added;
    EXPECT_NE(added.find("PaGDelegate"), std::string::npos) << added;
  }
  // Nothing more arrives after the last job's end.
  EXPECT_EQ(PumpNotices(0), (std::vector<Notice>{{0, 0}}));
}

TEST_F(PackAndGoWorker, TwoJobsInARowRunOnTwoThreadsInTurn) {
  m_engine->m_pack = [](TestEngine& engine) {
    for (int percent : {0, 50, 100}) engine.Notify(CRKPaG::eNoticeItemProgress, percent);
    return true;
  };
  m_engine->m_verify = [](TestEngine& engine) {
    engine.Notify(CRKPaG::eNoticeVerifying, 0);
    return false;
  };
  EXPECT_EQ(RunJob(CPaGDelegate::eOperationPack), (std::vector<Notice>{{7, 0}, {7, 50}, {7, 100}, {0, 1}}));
  ASSERT_TRUE(m_worker->WaitForThreadEnd(30000));
  EXPECT_EQ(RunJob(CPaGDelegate::eOperationVerify), (std::vector<Notice>{{16, 0}, {0, 0}}));
  ASSERT_TRUE(m_worker->WaitForThreadEnd(30000));
  ASSERT_EQ(m_engine->m_threads.size(), 2u);
  EXPECT_EQ(m_engine->m_runsOnThread, (std::vector<int>{1, 1}));
  EXPECT_NE(m_engine->m_threads[0], std::this_thread::get_id());
  EXPECT_NE(m_engine->m_threads[1], std::this_thread::get_id());
}

TEST_F(PackAndGoWorker, AnUnknownOperationRunsNothing) {
  m_worker->SetOperation(7);
  m_worker->BeginInvoke(-1, false);
  ASSERT_TRUE(m_worker->WaitForThreadEnd(30000));
  EXPECT_TRUE(m_engine->m_threads.empty());
  EXPECT_TRUE(PumpNotices(0).empty());
}

}  // namespace
