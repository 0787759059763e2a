#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/metabase/Redirect.h"
#include "testsupport/ChildScript.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcessServer.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "testsupport/WaitLimit.h"
#include "win32/Paths.h"
#include "win32/Sync.h"
#include "win32/WinError.h"

namespace {

// The command line that runs the test child with the arguments.
std::u16string RedirectTestsCommand(const std::u16string& arguments) {
  const auto program = plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/engine_redirect_child");
  return u"\"" + program.value_or(u"") + u"\" " + arguments;
}

// Records every notification, in the order they came.
class RecordingRedirect : public CRedirect {
 public:
  ~RecordingRedirect() override { EndProcess(false); }

  void NotifyStarted(LPCWSTR lpszCmdLine) override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_events.push_back("started");
    m_started = lpszCmdLine;
  }
  void NotifyEnded() override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_events.push_back("ended");
    // Ended comes after every chunk: what arrived by now is all.
    m_outputAtEnd = m_output.size();
  }
  void NotifyOutput(LPCSTR lpszOutput) override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_chunks.push_back(std::strlen(lpszOutput));
    m_output += lpszOutput;
  }
  void NotifyError(LPCSTR lpszOutput) override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_error += lpszOutput;
  }

  bool WaitForOutput(const std::string& text) {
    return testsupport::Eventually([&] {
      std::lock_guard<std::mutex> guard(m_lock);
      return m_output.find(text) != std::string::npos;
    });
  }
  bool Ended(DWORD ms) { return EndedEvent() && WaitForSingleObject(EndedEvent(), ms) == WAIT_OBJECT_0; }
  using CRedirect::ExitCode;
  using CRedirect::ProcessHandle;
  using CRedirect::ProcessId;

  std::mutex m_lock;
  std::vector<std::string> m_events;
  std::vector<size_t> m_chunks;
  std::string m_output, m_error;
  size_t m_outputAtEnd = 0;
  std::u16string m_started;
};

// The process's open descriptors.
// The process's open descriptors, each with what it refers to.
std::set<std::string> RedirectTestsOpenFds() {
  std::set<std::string> fds;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    // The listing's own descriptor is left out: its number moves down when
    // a descriptor open before closes, which is no leak.
    const std::string self = std::to_string(::dirfd(dir));
    while (const dirent* e = ::readdir(dir)) {
      if (e->d_name[0] == '.' || e->d_name == self) continue;
      char target[512] = {};
      const std::string link = std::string("/proc/self/fd/") + e->d_name;
      const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
      fds.insert(std::string(e->d_name) + "->" + (n > 0 ? std::string(target, size_t(n)) : std::string("?")));
    }
    ::closedir(dir);
  }
  return fds;
}

// The process's living children, over all its threads, but the test
// program's fresh-process server.
std::string RedirectTestsChildren() {
  std::string all;
  const std::string server = std::to_string(testsupport::FreshProcessServerPid());
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (dirent* e = ::readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream in(std::string("/proc/self/task/") + e->d_name + "/children");
      for (std::string child; in >> child;)
        if (child != server) all += child + " ";
    }
    ::closedir(dir);
  }
  return all;
}

}  // namespace

TEST(Redirect, ChildrenThatEndByThemselves) {
  struct Case {
    std::u16string arguments;
    size_t outputBytes;
    std::string error;
    DWORD exitCode;
  } const cases[] = {
      {u"write 0 0", 0, "", 0},
      {u"write 200000 7", 200000, "", 7},  // more than three pipe reads' worth at once
      {u"error \"on the error pipe\"", 0, "on the error pipe", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.arguments.begin(), c.arguments.end()));
    RecordingRedirect r;
    const std::u16string command = RedirectTestsCommand(c.arguments);
    ASSERT_EQ(r.RunProcess(command.c_str()), 0u);
    ASSERT_TRUE(r.Ended(testsupport::kHangMilliseconds));
    EXPECT_FALSE(r.IsProcessAlive());
    EXPECT_EQ(r.ExitCode(), c.exitCode);
    std::lock_guard<std::mutex> guard(r.m_lock);
    EXPECT_EQ(r.m_started, command);
    ASSERT_FALSE(r.m_events.empty());
    EXPECT_EQ(r.m_events.front(), "started");
    EXPECT_EQ(std::count(r.m_events.begin(), r.m_events.end(), "ended"), 1);
    // Whole and in order before the end, in chunks of at most 65536 bytes.
    EXPECT_EQ(r.m_outputAtEnd, c.outputBytes);
    ASSERT_EQ(r.m_output.size(), c.outputBytes);
    for (size_t i = 0; i < r.m_output.size(); ++i) {
      if (r.m_output[i] != char('a' + i % 26)) {
        ADD_FAILURE() << "byte " << i;
        break;
      }
    }
    for (size_t chunk : r.m_chunks) EXPECT_LE(chunk, 65536u);
    if (c.outputBytes > 65536) {
      EXPECT_GE(r.m_chunks.size(), 4u);
    }
    EXPECT_EQ(r.m_error, c.error);
  }
}

TEST(Redirect, InputIsEchoedAndNothingIsWrittenWhenThereIsNothingToWrite) {
  RecordingRedirect r;
  r.WriteInput("before any child\n");  // no child yet: nothing
  ASSERT_EQ(r.RunProcess(RedirectTestsCommand(u"echo").c_str()), 0u);
  EXPECT_TRUE(r.IsProcessAlive());
  EXPECT_NE(r.ProcessHandle(), nullptr);
  EXPECT_NE(r.ProcessId(), 0u);
  r.WriteInput("");
  r.WriteInput(nullptr);
  r.WriteInput("one\n");
  r.WriteInput("two\n");
  ASSERT_TRUE(r.WaitForOutput("two\n"));
  {
    std::lock_guard<std::mutex> guard(r.m_lock);
    EXPECT_EQ(r.m_output, "one\ntwo\n");
  }
  r.EndProcess(false);
  EXPECT_FALSE(r.IsProcessAlive());
  EXPECT_EQ(r.ProcessHandle(), nullptr);
  r.WriteInput("after the end\n");  // nothing, and no failure
  std::lock_guard<std::mutex> guard(r.m_lock);
  EXPECT_EQ(r.m_output, "one\ntwo\n");
  EXPECT_EQ(std::count(r.m_events.begin(), r.m_events.end(), "ended"), 1);
}

TEST(Redirect, MissingProgramAndIdleObject) {
  testsupport::TestFolder folder;
  RecordingRedirect r;
  // Idle: at once, without the half second a child is given after the break.
  // The fastest of a few tries, so that one stall of a busy machine does not count.
  auto fastest = std::chrono::steady_clock::duration::max();
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    r.EndProcess(true);
    fastest = std::min(fastest, std::chrono::steady_clock::now() - start);
  }
  EXPECT_LT(fastest, std::chrono::milliseconds(400));
  EXPECT_FALSE(r.IsProcessAlive());
  const std::u16string missing = u"\"" + folder.Win(u"missing") + u"\"";
  EXPECT_EQ(r.RunProcess(missing.c_str()), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(r.IsProcessAlive());
  std::lock_guard<std::mutex> guard(r.m_lock);
  EXPECT_TRUE(r.m_events.empty());
}

TEST(Redirect, BreakReachesTheChildAndADeafOneIsEnded) {
  struct Case {
    const char16_t* mode;
    DWORD exitCode;
    const char* said;
  } const cases[] = {{u"trap", 130, "break\n"}, {u"stubborn", 1, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode, c.mode + std::char_traits<char16_t>::length(c.mode)));
    RecordingRedirect r;
    ASSERT_EQ(r.RunProcess(RedirectTestsCommand(c.mode).c_str()), 0u);
    ASSERT_TRUE(r.WaitForOutput("ready\n"));
    r.EndProcess(true);
    EXPECT_FALSE(r.IsProcessAlive());
    EXPECT_EQ(r.ExitCode(), c.exitCode);
    EXPECT_TRUE(r.Ended(0));
    std::lock_guard<std::mutex> guard(r.m_lock);
    EXPECT_EQ(r.m_output, std::string("ready\n") + c.said);
  }
}

TEST(Redirect, ASubclassEndingItsChildInItsDestructorGoesCleanly) {
  struct Ending : RecordingRedirect {
    std::atomic<bool>* gone;
    ~Ending() override {
      EndProcess(false);
      *gone = true;
    }
  };
  std::atomic<bool> gone{false};
  DWORD pid = 0;
  {
    Ending e;
    e.gone = &gone;
    ASSERT_EQ(e.RunProcess(RedirectTestsCommand(u"stubborn").c_str()), 0u);
    ASSERT_TRUE(e.WaitForOutput("ready\n"));
    pid = e.ProcessId();
  }
  EXPECT_TRUE(gone);
  EXPECT_TRUE(testsupport::ProcessGone(int(pid)));

  // One that forgets: the base ends the child, and no notification reaches
  // the object that is going.
  struct Forgetful : CRedirect {
    void NotifyOutput(LPCSTR) override {}
  };
  {
    Forgetful f;
    ASSERT_EQ(f.RunProcess(RedirectTestsCommand(u"write 1000000 0").c_str()), 0u);
  }
  // The ended child is reaped behind the object's end, by the process layer's watch.
  std::string left;
  EXPECT_TRUE(testsupport::Eventually([&] { return (left = RedirectTestsChildren()).empty(); })) << left;
}

TEST(Redirect, ManyStartsAndEndsLeaveNoDescriptorsOrChildren) {
  // One cycle first, so that what the process layers open once, on first
  // use, is counted among what was there before.
  {
    RecordingRedirect r;
    ASSERT_EQ(r.RunProcess(RedirectTestsCommand(u"write 10 0").c_str()), 0u);
    ASSERT_TRUE(r.Ended(testsupport::kHangMilliseconds));
  }
  const std::set<std::string> fds = RedirectTestsOpenFds();
  const std::string children = RedirectTestsChildren();
  // 200 cycles on four objects at once; each child ends by itself, half of
  // them are ended by EndProcess and half by the next start.
  const std::u16string command = RedirectTestsCommand(u"write 10 0");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      RecordingRedirect r;
      for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(r.RunProcess(command.c_str()), 0u) << i;
        ASSERT_TRUE(r.Ended(testsupport::kHangMilliseconds));
        if (i % 2) r.EndProcess(false);
      }
      r.EndProcess(false);
    });
  }
  for (auto& t : threads) t.join();
  // The descriptor table is the process's: a descriptor another thread
  // holds for a moment is waited out; one these cycles leaked never goes.
  std::string leaked;
  EXPECT_TRUE(testsupport::Eventually([&] {
    leaked.clear();
    for (const std::string& fd : RedirectTestsOpenFds())
      if (!fds.count(fd)) leaked += fd + " ";
    return leaked.empty();
  })) << "descriptors left open: " << leaked;
  // A child an earlier test left ending may be gone by now; none of these
  // cycles' children may remain once the process layer's watch has reaped them.
  std::istringstream before(children);
  const std::set<std::string> started{std::istream_iterator<std::string>(before), {}};
  std::string remaining;
  EXPECT_TRUE(testsupport::Eventually([&] {
    remaining.clear();
    std::istringstream after(RedirectTestsChildren());
    for (auto it = std::istream_iterator<std::string>(after); it != std::istream_iterator<std::string>(); ++it)
      if (!started.count(*it)) remaining += *it + " ";
    return remaining.empty();
  })) << "children remain: " << remaining;
}
