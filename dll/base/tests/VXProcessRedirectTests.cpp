#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "base/VXJobObject.h"
#include "base/VXProcessRedirect.h"
#include "base/VXProcessRunner.h"
#include "testsupport/ChildScript.h"
#include "testsupport/Eventually.h"
#include "testsupport/TestFolder.h"
#include "testsupport/WaitLimit.h"
#include "win32/Handle.h"
#include "win32/HandleObject.h"
#include "win32/Memory.h"
#include "win32/Process.h"
#include "win32/Sync.h"
#include "win32/WinError.h"

namespace {

using testsupport::Script;

// Records everything the handlers see.
class RecordingRedirect : public VXProcessRedirect {
 public:
  RecordingRedirect() : VXProcessRedirect(true) {}
  ~RecordingRedirect() override { TerminateChildProcess(false); }

  void OnChildStarted(LPCWSTR lpszCmdLine) override { m_started = lpszCmdLine; }
  void OnChildTerminate() override { ++m_terminated; }
  void OnChildStdOutWriteStr(LPCSTR lpsz) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_outStr += lpsz;
  }
  void OnChildStdErrWriteStr(LPCSTR lpsz) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_errStr += lpsz;
  }
  // Ends the child's standard input (the child sees its end).
  void CloseStdIn() {
    CloseHandle(m_hStdinWrite);
    m_hStdinWrite = nullptr;
  }
  DWORD ProcessId() const { return m_dwProcessId; }
  // Waits until the standard output holds the text; what it holds then.
  std::string WaitForOutput(const std::string& text) {
    std::string out;
    testsupport::Eventually([&] {
      std::lock_guard<std::mutex> lock(m_mutex);
      out = m_outStr;
      return out.find(text) != std::string::npos;
    });
    return out;
  }

  std::u16string m_started;
  std::atomic<int> m_terminated{0};
  std::mutex m_mutex;
  std::string m_outStr, m_errStr;
};

// Keeps every byte through the length handlers.
class ByteRedirect : public RecordingRedirect {
 public:
  void OnChildStdOutWrite(const char* p, DWORD n) override {
    m_out.append(p, n);
    RecordingRedirect::OnChildStdOutWrite(p, n);
  }
  void OnChildStdErrWrite(const char* p, DWORD n) override { m_err.append(p, n); }
  std::string m_out, m_err;
};

// Keeps the order of the handlers' calls; the start's handler returns only once
// the child has ended, so anything not held back until after it would come first.
class OrderRedirect : public VXProcessRedirect {
 public:
  OrderRedirect() : VXProcessRedirect(true) {}
  ~OrderRedirect() override { TerminateChildProcess(false); }

  void OnChildStarted(LPCWSTR) override {
    WaitForSingleObject(ProcessHandle(), testsupport::kHangMilliseconds);
    Add("started");
  }
  void OnChildTerminate() override { Add("ended"); }
  void OnChildStdOutWriteStr(LPCSTR) override { Add("output"); }
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
  }

 private:
  void Add(const char* call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(call);
  }
  std::mutex m_mutex;
  std::vector<std::string> m_calls;
};

TEST(VXProcessRedirect, TheStartIsToldBeforeTheOutputAndTheEndOfAChildThatEndsAtOnce) {
  testsupport::TestFolder folder;
  const std::u16string cmd = Script(folder, "brief.sh", "echo done\n");
  OrderRedirect r;
  ASSERT_EQ(0u, r.StartChildProcess(cmd.c_str(), 0));
  ASSERT_TRUE(r.WaitForProcess(testsupport::kHangMilliseconds));
  const std::vector<std::string> calls = r.Calls();
  ASSERT_GE(calls.size(), 3u) << ::testing::PrintToString(calls);
  EXPECT_EQ(calls.front(), "started") << ::testing::PrintToString(calls);
  EXPECT_EQ(calls.back(), "ended") << ::testing::PrintToString(calls);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "started"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "ended"), 1);
}

TEST(VXProcessRedirect, IdleObjectWaitsForNothing) {
  RecordingRedirect r;
  EXPECT_TRUE(r.WaitForProcess(0));
  EXPECT_FALSE(r.IsChildRunning());
  r.TerminateChildProcess(true);
  EXPECT_EQ(nullptr, r.ProcessHandle());
  EXPECT_EQ(0u, r.ExitCode());
}

TEST(VXProcessRedirect, ChildThatWritesNothingEndsWithItsExitCode) {
  testsupport::TestFolder folder;
  const std::u16string cmd = Script(folder, "quiet.sh", "exit 3\n");
  RecordingRedirect r;
  ASSERT_EQ(0u, r.StartChildProcess(cmd.c_str(), 0));
  EXPECT_EQ(cmd, r.m_started);
  ASSERT_TRUE(r.WaitForProcess(testsupport::kHangMilliseconds));
  EXPECT_EQ(3u, r.ExitCode());
  EXPECT_EQ(1, r.m_terminated.load());
  EXPECT_FALSE(r.IsChildRunning());
  r.WriteChildStdIn("ignored");  // the child has ended: nothing is sent
  r.TerminateChildProcess(false);
  EXPECT_EQ(3u, r.ExitCode());
  EXPECT_TRUE(r.WaitForProcess(0));
  EXPECT_EQ(nullptr, r.ProcessHandle());
}

// The times the threads of this process other than the calling one were
// switched out to wait.
long ProcessRedirectOthersWaits() {
  long total = 0;
  const std::string self = std::to_string(gettid());
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == self) continue;
    std::ifstream status(task.path() / "status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::stol(line.substr(line.find(':') + 1));
  }
  return total;
}

// While a child runs without a word, its watcher waits for its end and no
// more: a watcher that looked every millisecond woke some 300 times over
// the child's 0.3 s of sleep, beside whatever the program runs on the same
// processors. (Counted while the watcher is there: an ended thread's count
// goes with it.)
TEST(VXProcessRedirect, AQuietChildKeepsItsWatcherAsleep) {
  testsupport::TestFolder folder;
  // The child's sleep is the quiet span the watcher must sleep through, not
  // a wait of the test's: the test waits for the child's word after it.
  const std::u16string cmd = Script(folder, "still.sh", "sleep 0.3\necho slept\nread line\n");
  RecordingRedirect r;
  const long before = ProcessRedirectOthersWaits();
  ASSERT_EQ(0u, r.StartChildProcess(cmd.c_str(), 0));
  r.WaitForOutput("slept");
  EXPECT_LT(ProcessRedirectOthersWaits() - before, 60);
  r.CloseStdIn();
  ASSERT_TRUE(r.WaitForProcess(testsupport::kHangMilliseconds));
  EXPECT_EQ(1, r.m_terminated.load());
}

TEST(VXProcessRedirect, LastOutputAndZeroBytesAreNotLost) {
  testsupport::TestFolder folder;
  // Output right before the end, with zero bytes, on both streams.
  const std::u16string cmd = Script(folder, "tail.sh", "printf 'a\\000b' \nprintf 'e\\000f' >&2\nprintf 'end'\n");
  for (int round = 0; round < 3; ++round) {
    ByteRedirect r;
    ASSERT_EQ(0u, r.StartChildProcess(cmd.c_str(), 0));
    ASSERT_TRUE(r.WaitForProcess(testsupport::kHangMilliseconds));
    // The run is complete only with all output read.
    EXPECT_EQ(std::string("a\0bend", 6), r.m_out);
    EXPECT_EQ(std::string("e\0f", 3), r.m_err);
    // The string handler sees each chunk up to its first zero byte.
    EXPECT_EQ(0u, r.m_outStr.find('a'));
    EXPECT_EQ(std::string::npos, r.m_outStr.find('b'));
    r.TerminateChildProcess(false);
  }
}

TEST(VXProcessRedirect, StandardInputIsFedAndItsEndReachesTheChild) {
  testsupport::TestFolder folder;
  const std::u16string cmd = Script(folder, "cat.sh", "exec cat\n");
  RecordingRedirect r;
  ASSERT_EQ(0u, r.StartChildProcess(cmd.c_str(), 0));
  r.WriteChildStdIn("");  // nothing
  r.WriteChildStdIn("bytes ");
  r.WriteChildStdIn(u"\u00e9");  // UTF-16LE code units as they are
  r.CloseStdIn();
  // cat ends only when it sees the end of its input.
  ASSERT_TRUE(r.WaitForProcess(testsupport::kHangMilliseconds));
  EXPECT_EQ(0u, r.ExitCode());
  EXPECT_EQ(std::string("bytes \xe9", 7), r.m_outStr);  // the zero after 0xE9 ends the string
}

TEST(VXProcessRedirect, AStopGoesOnAsSoonAsTheChildToldToEndHasEndedWithItsLastOutputRead) {
  testsupport::TestFolder folder;
  const std::u16string cmd = Script(folder, "told.sh", "read line\necho \"bye $line\"\n");
  RecordingRedirect r;
  // A grace no stop could wait out within the test's wait.
  r.SetStopGraceForTesting(testsupport::kHangMilliseconds);
  ASSERT_EQ(0u, r.StartChildProcess(cmd.c_str(), 0));
  r.WriteChildStdIn("now\n");
  auto stop = std::async(std::launch::async, [&r] { r.TerminateChildProcess(false); });
  EXPECT_EQ(std::future_status::ready, stop.wait_for(testsupport::kHangLimit / 2));
  stop.wait();
  EXPECT_EQ(0u, r.ExitCode());
  std::lock_guard<std::mutex> lock(r.m_mutex);
  EXPECT_EQ("bye now\n", r.m_outStr);
}

TEST(VXProcessRedirect, MissingProgramFailsWithoutStarting) {
  testsupport::TestFolder folder;
  const std::u16string cmd = u"\"" + folder.Win(u"missing") + u"\"";
  RecordingRedirect r;
  const size_t handles = plat::OpenHandleCountForTesting();
  EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), r.StartChildProcess(cmd.c_str(), 1));
  EXPECT_FALSE(r.IsChildRunning());
  EXPECT_TRUE(r.m_started.empty());
  EXPECT_EQ(0, r.m_terminated.load());
  EXPECT_EQ(handles, plat::OpenHandleCountForTesting());
}

TEST(VXProcessRedirect, CtrlCFirstThenKill) {
  testsupport::TestFolder folder;
  struct Case {
    std::string body;
    DWORD code;
    bool handlesIt;
  } cases[] = {
      // The children's short sleeps only idle them until the break comes.
      {"trap 'echo bye; exit 5' INT\necho ready\nwhile :; do sleep 0.05; done\n", 5, true},
      {"trap '' INT\necho ready\nwhile :; do sleep 0.05; done\n", 1, false},  // deaf to Ctrl+C: killed
  };
  for (const Case& c : cases) {
    const std::u16string cmd = Script(folder, "ctrlc.sh", c.body);
    RecordingRedirect r;
    // A child that handles the break is given the time it takes, however busy the machine.
    if (c.handlesIt) r.SetCtrlCGraceForTesting(testsupport::kHangMilliseconds);
    ASSERT_EQ(0u, r.StartChildProcess(cmd.c_str(), 0));
    EXPECT_NE(r.WaitForOutput("ready").find("ready"), std::string::npos);
    EXPECT_TRUE(r.IsChildRunning());
    r.TerminateChildProcess(true);
    EXPECT_FALSE(r.IsChildRunning());
    EXPECT_EQ(c.code, r.ExitCode()) << c.body;
    EXPECT_TRUE(r.WaitForProcess(0));
  }
}

TEST(VXProcessRedirect, RunEndsWhileAGrandchildHoldsThePipesAndTheJobTakesItDown) {
  testsupport::TestFolder folder;
  const std::u16string cmd = Script(folder, "daemon.sh", "sleep 30 &\necho $!\n");
  int grandchild = 0;
  {
    RecordingRedirect r;
    ASSERT_EQ(0u, r.StartChildProcess(cmd.c_str(), 0));
    ASSERT_TRUE(r.WaitForProcess(testsupport::kHangMilliseconds));
    // The child's end can come before its last line reaches the reader.
    const std::string line = r.WaitForOutput("\n");
    ASSERT_NE(line.find('\n'), std::string::npos);
    grandchild = std::stoi(line);
    r.TerminateChildProcess(false);
    EXPECT_EQ(0, ::kill(grandchild, 0));  // still alive: its job is still open
  }
  EXPECT_TRUE(testsupport::ProcessGone(grandchild));
}

// A redirect whose output handler or end handler blocks until the test lets
// it go. It waits on the test's events, never on its own members: it is let
// go only after the object is gone.
class BlockingRedirect : public VXProcessRedirect {
 public:
  enum EWhere { eOutput, eEnd };
  BlockingRedirect(EWhere where, HANDLE hEntered, HANDLE hRelease)
      : VXProcessRedirect(true), m_where(where), m_hEntered(hEntered), m_hRelease(hRelease) {}
  ~BlockingRedirect() override { TerminateChildProcess(false); }
  void OnChildStdOutWriteStr(LPCSTR) override {
    if (m_where == eOutput) Block(m_hEntered, m_hRelease);
  }
  void OnChildTerminate() override {
    if (m_where == eEnd) Block(m_hEntered, m_hRelease);
  }
  // A handle of the test's own to the thread that blocks, to see it end.
  HANDLE BlockedThread() const {
    HANDLE h = nullptr;
    DuplicateHandle(GetCurrentProcess(), m_where == eOutput ? m_hStdOutThread : m_hProcessThread, GetCurrentProcess(),
                    &h, 0, FALSE, DUPLICATE_SAME_ACCESS);
    return h;
  }

 private:
  static void Block(HANDLE hEntered, HANDLE hRelease) {
    SetEvent(hEntered);
    WaitForSingleObject(hRelease, INFINITE);
  }
  EWhere m_where;
  HANDLE m_hEntered, m_hRelease;
};

TEST(VXProcessRedirect, StopGivesUpAHandlerThatDoesNotReturn) {
  testsupport::TestFolder folder;
  struct Case {
    BlockingRedirect::EWhere where;
    std::string body;
    DWORD exitCode;
  } cases[] = {
      {BlockingRedirect::eOutput, "echo line\nexec sleep 30\n", 1},  // the child is ended by force
      {BlockingRedirect::eEnd, "exit 7\n", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const std::u16string cmd = Script(folder, "blocked.sh", c.body);
    HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto* r = new BlockingRedirect(c.where, entered, release);
    r->SetStopTimeoutForTesting(300);
    ASSERT_EQ(0u, r->StartChildProcess(cmd.c_str(), 0));
    ASSERT_EQ(DWORD(WAIT_OBJECT_0), WaitForSingleObject(entered, testsupport::kHangMilliseconds));
    HANDLE blocked = r->BlockedThread();
    ASSERT_NE(nullptr, blocked);

    auto stop = std::async(std::launch::async, [r] { r->TerminateChildProcess(false); });
    const bool stopped = stop.wait_for(testsupport::kHangLimit) == std::future_status::ready;
    if (!stopped) SetEvent(release);  // a stop that hangs ends only this way
    stop.wait();
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(r->IsChildRunning());
    EXPECT_EQ(c.exitCode, r->ExitCode());
    EXPECT_TRUE(r->WaitForProcess(0));
    delete r;

    // Let go after its object is gone, the thread ends without touching it.
    SetEvent(release);
    EXPECT_EQ(DWORD(WAIT_OBJECT_0), WaitForSingleObject(blocked, testsupport::kHangMilliseconds));
    for (HANDLE h : {blocked, entered, release}) CloseHandle(h);
  }
}

TEST(VXJobObject, WithoutAJob) {
  VXJobObject job;
  EXPECT_TRUE(job.Terminate(1));
  EXPECT_FALSE(job.AssignProcess(nullptr));
  EXPECT_TRUE(job.Close());
  EXPECT_FALSE(job.Open(u"orvida-no-such-job"));
  JOBOBJECT_BASIC_LIMIT_INFORMATION info = {};
  EXPECT_FALSE(job.QueryInformation(JobObjectBasicLimitInformation, &info, sizeof info));
  EXPECT_FALSE(job.SetInformation(JobObjectBasicLimitInformation, &info, sizeof info));
  EXPECT_EQ(nullptr, job.Handle());
}

TEST(VXJobObject, ClosingTheJobKillsItsChildrenAndTheirs) {
  testsupport::TestFolder folder;
  const std::u16string cmd = Script(folder, "job.sh", "sleep 30 &\necho $!\nwait\n");
  RecordingRedirect r;  // a redirect without job of its own would do as well
  VXJobObject job;
  ASSERT_TRUE(job.Create(u"orvida-test-vxjob"));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION info = {};
  ASSERT_TRUE(job.QueryInformation(JobObjectExtendedLimitInformation, &info, sizeof info));
  EXPECT_EQ(DWORD(JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE), info.BasicLimitInformation.LimitFlags);
  VXJobObject opened;
  ASSERT_TRUE(opened.Open(u"orvida-test-vxjob"));

  ASSERT_EQ(0u, r.StartChildProcess(cmd.c_str(), 0));
  const int grandchild = std::stoi(r.WaitForOutput("\n"));
  EXPECT_TRUE(opened.AssignProcess(r.ProcessHandle()));
  EXPECT_TRUE(job.Close());
  EXPECT_TRUE(r.IsChildRunning());  // another handle is open
  EXPECT_TRUE(opened.Close());
  ASSERT_TRUE(r.WaitForProcess(testsupport::kHangMilliseconds));
  EXPECT_TRUE(testsupport::ProcessGone(grandchild));
}

TEST(VXProcessRunner, SynchronousRunCollectsEverything) {
  testsupport::TestFolder folder;
  // Several MiB with zero bytes, and error output written at the very end.
  const std::u16string cmd =
      Script(folder, "run.sh", "head -c 3000000 /dev/zero\nprintf 'x'\nprintf 'warn\\000ing' >&2\nexit 4\n");
  VXProcessRunner runner;
  std::atomic<int> calls{0};
  ASSERT_TRUE(runner.Run(cmd.c_str(), [&](DWORD v) { EXPECT_EQ(77u, v); ++calls; return true; }, 77, INFINITE));
  ASSERT_EQ(3000001, runner.Output().GetLength());
  EXPECT_EQ(std::string(3000000, '\0') + "x", std::string(runner.Output().GetString(), 3000001));
  EXPECT_EQ(std::string("warn\0ing", 8), std::string(runner.ErrorOutput().GetString(), 8));
  EXPECT_EQ(4u, runner.GetExitCode());
  EXPECT_EQ(0u, runner.GetStartError());
  EXPECT_GE(calls.load(), 1);  // polled while waiting, and once at the end
}

TEST(VXProcessRunner, TimeOutAndCallbackEndTheRun) {
  testsupport::TestFolder folder;
  const std::u16string cmd = Script(folder, "slow.sh", "echo started\nexec sleep 30\n");
  VXProcessRunner runner;
  EXPECT_FALSE(runner.Run(cmd.c_str(), nullptr, 0, 0));
  EXPECT_EQ(1u, runner.GetExitCode());  // ended by force
  EXPECT_LT(runner.GetRuntime(), 20000u);
  int asked = 0;
  EXPECT_FALSE(runner.Run(cmd.c_str(), [&](DWORD) { return ++asked < 2; }, 0, INFINITE));
  EXPECT_GE(asked, 2);
  EXPECT_EQ(1u, runner.GetExitCode());
}

TEST(VXProcessRunner, AsynchronousRunCallsBackOnceOnTheWorker) {
  testsupport::TestFolder folder;
  const std::u16string cmd = Script(folder, "async.sh", "read x\necho \"got $x\"\n");
  VXProcessRunner runner;
  EXPECT_FALSE(runner.Run(cmd.c_str(), VXProcessRunner::Callback(), 1));  // no callback
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> calls{0};
  std::atomic<DWORD> thread{0};
  auto callback = [&](DWORD v) {
    EXPECT_EQ(5u, v);
    thread = GetCurrentThreadId();
    ++calls;
    SetEvent(done);
    return true;
  };
  ASSERT_TRUE(runner.Run(cmd.c_str(), callback, 5));
  EXPECT_FALSE(runner.Run(cmd.c_str(), callback, 5));          // one run at a time
  EXPECT_FALSE(runner.Run(cmd.c_str(), callback, 5, INFINITE));
  // The child waits for input that never comes: Terminate ends it.
  EXPECT_TRUE(runner.Terminate());
  ASSERT_EQ(DWORD(WAIT_OBJECT_0), WaitForSingleObject(done, testsupport::kHangMilliseconds));
  EXPECT_NE(GetCurrentThreadId(), thread.load());
  CloseHandle(done);
  EXPECT_EQ(1, calls.load());
}

TEST(VXProcessRunner, UserValueBeyond32BitsComesBackWhole) {
  testsupport::TestFolder folder;
  const std::u16string cmd = Script(folder, "value.sh", "exit 0\n");
  const DWORD_PTR value = (DWORD_PTR{0x1234} << 32) | 0x89ABCDEF;
  std::mutex lock;
  std::vector<DWORD_PTR> seen;
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  VXProcessRunner runner;
  auto callback = [&](DWORD_PTR v) {
    {
      std::lock_guard<std::mutex> guard(lock);
      seen.push_back(v);
    }
    SetEvent(done);
    return true;
  };
  ASSERT_TRUE(runner.Run(cmd.c_str(), callback, value, INFINITE));
  ResetEvent(done);
  ASSERT_TRUE(runner.Run(cmd.c_str(), callback, value));
  ASSERT_EQ(DWORD(WAIT_OBJECT_0), WaitForSingleObject(done, testsupport::kHangMilliseconds));
  CloseHandle(done);
  std::lock_guard<std::mutex> guard(lock);
  ASSERT_FALSE(seen.empty());
  for (DWORD_PTR v : seen) EXPECT_EQ(value, v);
}

TEST(VXProcessRunner, ChildThatCannotStartIsAFailedRun) {
  testsupport::TestFolder folder;
  const CString cmd = (u"\"" + folder.Win(u"missing") + u"\"").c_str();
  VXProcessRunner runner;
  EXPECT_FALSE(runner.Run(cmd, nullptr, 0, INFINITE));
  EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), runner.GetStartError());
  EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
  EXPECT_TRUE(runner.Output().IsEmpty());
  EXPECT_FALSE(runner.Terminate());  // nothing under way
}

}  // namespace
