#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TextTestSupport.h"
#include "base/VXDbgDumper.h"
#include "base/VXGUIResourceTracker.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"

extern char** environ;

namespace {

struct ChildResult {
  int status = -1;
  std::string output;  // the child's standard output, read to its end
};

// Runs the failing program and reads its standard output until every
// holder of the pipe has closed it: the program and the helper it started,
// which inherits that output. So when this returns, the helper has ended.
ChildResult RunChild(const std::vector<std::string>& args) {
  const std::string program = testsupport::OwnProgramFolder() + "/base_crash_child";
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  pid_t pid = -1;
  ChildResult result;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    ADD_FAILURE() << "cannot start " << program;
    return result;
  }
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof(buffer))) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    result.output.append(buffer, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  ::waitpid(pid, &result.status, 0);
  return result;
}

int DeathSignal(int status) { return WIFSIGNALED(status) ? WTERMSIG(status) : 0; }

class DumperTest : public ::testing::Test {
 protected:
  testsupport::TestFolder folder;
  std::string dumpPosix = folder.Posix("Orvida.dmp");
  std::string dumpWin = texttest::Narrow(folder.Win(u"Orvida.dmp"));
  std::string marker = folder.Posix("helper-ran");

  // A stand-in crash-report helper that leaves a marker file behind.
  std::string WriteHelper() {
    const std::string path = folder.Posix("helper.sh");
    folder.Write("helper.sh", "#!/bin/sh\necho helper >> '" + marker + "'\n");
    ::chmod(path.c_str(), 0700);
    return texttest::Narrow(*plat::ToWindowsPath(path));
  }
};

struct FailureCase {
  const char* how;
  int signal;
  const char* lines[2];
};

class FailureTest : public DumperTest {
 protected:
  // Every fatal way out reaches the dumper, and the process still dies of its own signal.
  void Check(const std::vector<FailureCase>& cases) {
    const std::string helper = WriteHelper();
    for (const FailureCase& c : cases) {
      SCOPED_TRACE(c.how);
      std::filesystem::remove(dumpPosix);
      std::filesystem::remove(marker);
      const ChildResult child = RunChild({c.how, dumpWin, helper});
      EXPECT_EQ(DeathSignal(child.status), c.signal) << "status " << child.status;
      const std::string dump = folder.Read("Orvida.dmp");
      ASSERT_NE(dump.find("Orvida crash dump\n"), std::string::npos);
      for (const char* line : c.lines) EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
      // A back trace line names the failing program.
      const size_t trace = dump.find("back trace:\n");
      ASSERT_NE(trace, std::string::npos);
      EXPECT_NE(dump.find("base_crash_child", trace), std::string::npos) << dump;
      EXPECT_NE(dump.find("end of dump\n"), std::string::npos);
      EXPECT_EQ(folder.Read("helper-ran"), "helper\n");
      struct stat st;
      ASSERT_EQ(::lstat(dumpPosix.c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
  }
};

TEST_F(FailureTest, FatalSignals) {
  Check({
      {"segv", SIGSEGV, {"signal: 11 SIGSEGV\n", "exception code: 0xc0000005\n"}},
      {"bus", SIGBUS, {"signal: 7 SIGBUS\n", "exception code: 0xc0000006\n"}},
      {"ill", SIGILL, {"signal: 4 SIGILL\n", "exception code: 0xc000001d\n"}},
      {"fpe", SIGFPE, {"signal: 8 SIGFPE\n", "signal code: 1 FPE_INTDIV\n"}},
      {"overflow", SIGSEGV, {"signal: 11 SIGSEGV\n", "signal code: 1 SEGV_MAPERR\n"}},
      {"kill", SIGSEGV, {"signal code: -6 SI_TKILL\nsent by process: ", "exception code: 0xc0000005\n"}},
      // A raised access violation is a real write fault, as the kernel reports one.
      {"raise", SIGSEGV, {"signal: 11 SIGSEGV\nsignal code: 2 SEGV_ACCERR\n", "exception code: 0xc0000005\n"}},
  });
}

TEST_F(FailureTest, AbortAndTerminate) {
  Check({
      {"abort", SIGABRT, {"signal: 6 SIGABRT\n", "exception code: 0xc0000409\n"}},
      {"throw",
       SIGABRT,
       {"terminate: std::terminate\nexception type: std::runtime_error\n", "exception message: disk on fire\n"}},
      {"terminate", SIGABRT, {"terminate: std::terminate\nprocess: ", "exception code: 0xc0000409\n"}},
  });
}

TEST_F(DumperTest, TheDumpTellsWhereAndOnWhichThreadTheFaultWas) {
  for (const char* how : {"segv", "thread"}) {
    SCOPED_TRACE(how);
    const ChildResult child = RunChild({how, dumpWin, "-"});
    EXPECT_EQ(DeathSignal(child.status), SIGSEGV);
    const size_t at = child.output.find("page 0x");
    ASSERT_NE(at, std::string::npos) << child.output;
    const std::string page = child.output.substr(at + 5, child.output.find('\n', at) - at - 5);
    const std::string dump = folder.Read("Orvida.dmp");
    // %p does not pad; the dump writes every address in full width.
    const std::string digits = page.substr(2);
    EXPECT_NE(dump.find("fault address: 0x" + std::string(16 - digits.size(), '0') + digits + "\n"), std::string::npos)
        << page << "\n" << dump;
    EXPECT_NE(dump.find("signal code: 2 SEGV_ACCERR\n"), std::string::npos);
#if defined(__x86_64__)
    EXPECT_NE(dump.find("access: write\n"), std::string::npos);
    EXPECT_NE(dump.find("  rip 0x"), std::string::npos);
#endif
    const size_t p = dump.find("process: "), t = dump.find("thread: ");
    ASSERT_NE(p, std::string::npos);
    ASSERT_NE(t, std::string::npos);
    const std::string pid = dump.substr(p + 9, dump.find('\n', p) - p - 9);
    const std::string tid = dump.substr(t + 8, dump.find('\n', t) - t - 8);
    if (std::string(how) == "thread")
      EXPECT_NE(pid, tid);
    else
      EXPECT_EQ(pid, tid);
  }
}

TEST_F(DumperTest, WithoutAHelperTheDumpIsWrittenAndNothingStarted) {
  WriteHelper();  // present, but not configured
  const ChildResult child = RunChild({"segv", dumpWin, "-"});
  EXPECT_EQ(DeathSignal(child.status), SIGSEGV);
  EXPECT_NE(folder.Read("Orvida.dmp").find("signal: 11 SIGSEGV\n"), std::string::npos);
  EXPECT_FALSE(folder.Exists("helper-ran"));
}

TEST_F(DumperTest, AnOldDumpIsReplaced) {
  folder.Write("Orvida.dmp", "an old dump that is much longer than any header line of a new one\n");
  RunChild({"abort", dumpWin, "-"});
  const std::string dump = folder.Read("Orvida.dmp");
  EXPECT_EQ(dump.rfind("Orvida crash dump\n", 0), 0u);
  EXPECT_EQ(dump.find("an old dump"), std::string::npos);
}

// A link planted at the dump's path is removed, not written through.
TEST_F(DumperTest, ThePlantedLinkIsNotFollowed) {
  folder.Write("victim", "keep me");
  ASSERT_EQ(::symlink(folder.Posix("victim").c_str(), dumpPosix.c_str()), 0);
  ASSERT_EQ(::symlink(folder.Posix("absent").c_str(), folder.Posix("dangling.dmp").c_str()), 0);
  const std::string helper = WriteHelper();
  for (const std::string& name : {std::string("Orvida.dmp"), std::string("dangling.dmp")}) {
    SCOPED_TRACE(name);
    const ChildResult child =
        RunChild({"segv", texttest::Narrow(folder.Win(std::u16string(name.begin(), name.end()))), helper});
    EXPECT_EQ(DeathSignal(child.status), SIGSEGV);
    struct stat st;
    ASSERT_EQ(::lstat(folder.Posix(name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_NE(folder.Read(name).find("signal: 11 SIGSEGV\n"), std::string::npos);
  }
  EXPECT_EQ(folder.Read("victim"), "keep me");
  EXPECT_FALSE(folder.Exists("absent"));
}

// No dump file, no helper: the failure takes its normal course.
TEST_F(DumperTest, WhenTheDumpFileCannotBeMadeTheHelperIsNotStarted) {
  const std::string helper = WriteHelper();
  const std::string missing = texttest::Narrow(folder.Win(u"no such folder\\Orvida.dmp"));
  const ChildResult child = RunChild({"segv", missing, helper});
  EXPECT_EQ(DeathSignal(child.status), SIGSEGV);
  EXPECT_FALSE(folder.Exists("helper-ran"));
  EXPECT_FALSE(folder.Exists("no such folder"));
}

TEST_F(DumperTest, AHelperThatCannotBeRunLeavesTheDumpInPlace) {
  const ChildResult child = RunChild({"segv", dumpWin, texttest::Narrow(folder.Win(u"missing-helper"))});
  EXPECT_EQ(DeathSignal(child.status), SIGSEGV);
  EXPECT_NE(folder.Read("Orvida.dmp").find("signal: 11 SIGSEGV\n"), std::string::npos);
}

// A full-memory dump leaves the rest to the system's core file. The child
// lowers its hard limit to 1 byte, which lets no core file be written at all.
TEST_F(DumperTest, TheDumpTypeDecidesOnTheCoreFile) {
  for (const auto& [type, line] :
       {std::pair{"0", "core file: off\n"}, std::pair{"2", "core file: on, up to 1 bytes\n"}}) {
    SCOPED_TRACE(type);
    const ChildResult child = RunChild({"abort", dumpWin, "-", type});
    EXPECT_EQ(DeathSignal(child.status), SIGABRT);
    const std::string dump = folder.Read("Orvida.dmp");
    EXPECT_NE(dump.find(std::string("dump type: 0x0000000") + type + "\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find(line), std::string::npos) << dump;
  }
}

// The settings are one set per process: a second dumper replaces them.
TEST(DbgDumper, SettingsAreProcessWideAndReplacedByTheNextDumper) {
  testsupport::TestFolder folder;
  const std::u16string firstDump = folder.Win(u"first.dmp"), secondDump = folder.Win(u"second.dmp");
  VXDbgDumper first(firstDump.c_str(), MiniDumpWithFullMemory, nullptr);
  EXPECT_EQ(std::u16string(first.DumpFileName()), firstDump);
  EXPECT_EQ(first.DumpType(), MiniDumpWithFullMemory);
  first.DumpType() = MiniDumpNormal;
  {
    VXDbgDumper second(secondDump.c_str(), MiniDumpWithDataSegs, folder.Win(u"helper").c_str());
    EXPECT_EQ(std::u16string(first.DumpFileName()), secondDump);
    EXPECT_EQ(first.DumpType(), MiniDumpWithDataSegs);
    second.DumpType() = MiniDumpNormal;
  }
  // Deleting a dumper changes nothing.
  EXPECT_EQ(std::u16string(first.DumpFileName()), secondDump);
  EXPECT_EQ(first.DumpType(), MiniDumpNormal);
}

TEST(GUIResourceTracker, SnapshotsAndDifferences) {
  VXGUIResourceTracker disabled(false, u"idle");
  EXPECT_FALSE(disabled.m_bEnabled);
  EXPECT_EQ(disabled.m_strName, CString(u"idle"));
  const VXGUIResourceTracker::SData& s = disabled.m_Start;
  EXPECT_EQ(s.GDIObjects | s.GDIObjectsPeak | s.USERObjects | s.USERObjectsPeak, 0u);

  VXGUIResourceTracker enabled;
  EXPECT_TRUE(enabled.m_bEnabled);
  EXPECT_TRUE(enabled.m_strName.IsEmpty());
  VXGUIResourceTracker::SData now{9, 9, 9, 9};
  EXPECT_TRUE(VXGUIResourceTracker::SnapShot(now));
  EXPECT_EQ(now.GDIObjects | now.GDIObjectsPeak | now.USERObjects | now.USERObjectsPeak, 0u);

  // Later minus earlier, count by count, wrapping as unsigned 32-bit values.
  VXGUIResourceTracker::SDiff d{};
  VXGUIResourceTracker::Diff({10, 20, 30, 40}, {15, 20, 29, 44}, d);
  EXPECT_EQ(d.GDIObjects, 5u);
  EXPECT_EQ(d.GDIObjectsPeak, 0u);
  EXPECT_EQ(d.USERObjects, 0xFFFFFFFFu);
  EXPECT_EQ(d.USERObjectsPeak, 4u);
}

}  // namespace
