// The hang watch with tools of the tests' own (the real tool cannot be made
// to hang), and the removal of tools left behind.
#include "engine/metabase/VXETWrapper.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>

#include "engine/metabase/VXETWriteJournal.h"
#include "engine/tests/support/ETToolFixture.h"
#include "testsupport/ChildScript.h"
#include "testsupport/Eventually.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "win32/FileApi.h"
#include "win32/Paths.h"
#include "win32/Process.h"
#include "win32/TextConv.h"

extern char** environ;

namespace {

// A tool folder with a script as the tool: it answers each command with
// "answer" and the command's marker on both outputs; after "-hang" it stops
// for good without any I/O (the tool becomes "sleep"), after "-slow" it prints
// a tick every 100 ms for four seconds before answering.
std::u16string EtHangToolFolder(const testsupport::TestFolder& folder) {
  std::filesystem::create_directories(folder.Posix("tool"));
  folder.Write("tool/orvida_et.config", "1;\n");
  folder.Write("tool/exiftool",
               "#!/bin/sh\n"
               "cr=$(printf '\\r')\n"
               "mode=\n"
               "while IFS= read -r line; do\n"
               "  line=${line%\"$cr\"}\n"
               "  case \"$line\" in\n"
               "    -hang) mode=hang ;;\n"
               "    -slow) mode=slow ;;\n"
               "    '{ready'*) marker=$line ;;\n"
               "    -execute*)\n"
               "      if [ \"$mode\" = hang ]; then exec sleep 600; fi\n"
               // -slow: a tool that prints every 100 ms for 4 s; the sleep paces it, nothing waits on it.
               "      if [ \"$mode\" = slow ]; then i=0; while [ $i -lt 40 ]; do echo tick; sleep 0.1; i=$((i+1)); done; fi\n"
               "      echo answer; echo \"$marker\"; echo \"$marker\" >&2; mode= ;;\n"
               "  esac\n"
               "done\n");
  ::chmod(folder.Posix("tool/exiftool").c_str(), 0755);
  return folder.Win(u"tool\\exiftool");
}

DWORD EtHangToolId(const VXETWrapper& driver) { return GetProcessId(driver.GetProcessHandle()); }

// The process's command line, its arguments joined by spaces; empty once it is gone.
std::string EtHangCommandLine(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
  std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::replace(line.begin(), line.end(), '\0', ' ');
  return line;
}

TEST(VXETWrapperHangTest, ASilentToolIsDeclaredHungAndReplacedAtTheNextRequest) {
  testsupport::TestFolder folder;
  VXETWrapper driver(nullptr, EtHangToolFolder(folder).c_str());
  driver.SetHangWatchForTesting(20, 1000, 200, 400);
  std::u16string reply, errors;
  ASSERT_TRUE(driver.ProcessRun(u"-execute9999\r\n", reply, errors, true));
  EXPECT_EQ(plat::ToUtf8(reply), "answer\n");
  const DWORD first = EtHangToolId(driver);
  EXPECT_FALSE(driver.ProcessRun(u"-hang\r\n-execute9999\r\n", reply, errors, true));
  EXPECT_FALSE(driver.WriteProcessRunning());
  EXPECT_TRUE(testsupport::ProcessGone(static_cast<int>(first)));
  ASSERT_TRUE(driver.ProcessRun(u"-execute9999\r\n", reply, errors, true));
  EXPECT_EQ(plat::ToUtf8(reply), "answer\n");
  EXPECT_NE(EtHangToolId(driver), first);
}

TEST(VXETWrapperHangTest, AToolThatPrintsNowAndThenIsNotHung) {
  testsupport::TestFolder folder;
  VXETWrapper driver(nullptr, EtHangToolFolder(folder).c_str());
  // Silence of 1 s would count as a hang; the ticks come every 100 ms for 4 s.
  driver.SetHangWatchForTesting(20, 1000, 200, 400);
  std::u16string reply, errors;
  ASSERT_TRUE(driver.ProcessRun(u"-slow\r\n-execute9999\r\n", reply, errors, true));
  std::string expected;
  for (int i = 0; i < 40; ++i) expected += "tick\n";
  EXPECT_EQ(plat::ToUtf8(reply), expected + "answer\n");
}

TEST(VXETWrapperHangTest, AToolKilledMidRunFailsThatRunOnly) {
  testsupport::TestFolder folder;
  VXETWrapper driver(nullptr, EtHangToolFolder(folder).c_str());
  // A long limit: the run ends because the tool died, not as hung.
  driver.SetHangWatchForTesting(20, 60000, 200, 400);
  ASSERT_TRUE(driver.ProcessOpen());
  const DWORD tool = EtHangToolId(driver);
  // Killed once the run is under way: the tool has taken the command and hangs.
  std::thread killer([tool] {
    testsupport::Eventually([tool] { return EtHangCommandLine(static_cast<int>(tool)).starts_with("sleep "); });
    ::kill(static_cast<pid_t>(tool), SIGKILL);
  });
  const auto start = std::chrono::steady_clock::now();
  std::u16string reply, errors;
  EXPECT_FALSE(driver.ProcessRun(u"-hang\r\n-execute9999\r\n", reply, errors, true));
  killer.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  ASSERT_TRUE(driver.ProcessRun(u"-execute9999\r\n", reply, errors, true));
  EXPECT_EQ(plat::ToUtf8(reply), "answer\n");
}

// Run by the test below in a process of its own: starts the real tool,
// writes its id and waits to be killed.
TEST(VXETWrapperKillTest, DISABLED_HelperLeavesATool) {
  const char* idFile = std::getenv("ORVIDA_ET_HELPER_ID_FILE");
  if (!idFile) GTEST_SKIP();
  VXETWrapper* driver = new VXETWrapper(nullptr, ettest::ToolPath().c_str());  // never freed: the process is killed
  std::u16string version;
  ASSERT_TRUE(driver->Version(version));
  {
    std::ofstream out(std::string(idFile) + ".part");
    out << GetProcessId(driver->GetProcessHandle()) << "\n";
  }
  std::rename((std::string(idFile) + ".part").c_str(), idFile);
  std::this_thread::sleep_for(std::chrono::seconds(120));
}

pid_t EtKillSpawn(std::vector<std::string> args, const std::vector<std::string>& extraEnv, int stdinFd) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore;
  // Not the shard settings of a sharded run: the helper runs its one test whatever its shard.
  for (char** e = environ; *e; ++e)
    if (!std::string(*e).starts_with("GTEST_")) envStore.emplace_back(*e);
  for (const std::string& e : extraEnv) envStore.push_back(e);
  std::vector<char*> envp;
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int r = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return r == 0 ? pid : 0;
}

TEST(VXETWrapperKillTest, ToolsLeftByAKilledRunAreEndedAndOtherToolsSpared) {
  testsupport::TestFolder folder;
  const std::string idFile = folder.Posix("tool.id");
  const pid_t helper = EtKillSpawn({testsupport::OwnProgramPath(), "--gtest_filter=VXETWrapperKillTest.DISABLED_HelperLeavesATool",
                                    "--gtest_also_run_disabled_tests"},
                                   {"ORVIDA_ET_HELPER_ID_FILE=" + idFile}, -1);
  ASSERT_GT(helper, 0);
  int left = 0;
  testsupport::Eventually([&] {
    std::ifstream in(idFile);
    return static_cast<bool>(in >> left);
  });
  ASSERT_GT(left, 0);
  ::kill(helper, SIGKILL);
  int status = 0;
  ::waitpid(helper, &status, 0);
  // Nothing ended the helper's tool: no parent-death signal, and it outlives its input.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(::kill(left, 0), 0);

  // A tool of the test's own, even with this installation's configuration.
  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  const pid_t own = EtKillSpawn({"/usr/bin/exiftool", "-config", ettest::ToolPosix().substr(0, ettest::ToolPosix().rfind('/')) + "/orvida_et.config",
                                 "-stay_open", "True", "-@", "-"},
                                {}, pipeFds[0]);
  ::close(pipeFds[0]);
  ASSERT_GT(own, 0);
  // Spared for its parent, not because it was not yet the tool with that configuration.
  ASSERT_TRUE(testsupport::Eventually([own] { return EtHangCommandLine(own).find(" -config ") != std::string::npos; }));

  VXETWrapper::KillExifToolProcessess(ettest::ToolPath());
  EXPECT_TRUE(testsupport::ProcessGone(left));
  EXPECT_EQ(::kill(own, 0), 0);
  ::close(pipeFds[1]);
  ::kill(own, SIGKILL);
  ::waitpid(own, &status, 0);
}

// Notes a killed program left in the record of started tools, written as
// the drivers write it: other test programs running now change that record
// too, and a line appended beside their rewrite would be lost.
void EtKillNoteLeftBehind(DWORD tool, ULONGLONG toolStart, DWORD program) {
  const std::u16string config = ettest::ToolPath().substr(0, ettest::ToolPath().rfind(u'\\')) + u"\\orvida_et.config";
  const std::string line =
      std::to_string(tool) + " " + std::to_string(toolStart) + " " + std::to_string(program) + " 1 " + plat::ToUtf8(config);
  bool written = false;
  etrecords::ChangeRecord(u"orvida-exiftool-tools.txt", [&](std::vector<std::string>& lines) {
    lines.push_back(line);
    return written = true;
  });
  ASSERT_TRUE(written);
}

TEST(VXETWrapperKillTest, AToolIsEndedByItsNoteOnlyWhileItsIdNamesTheProcessThatStartedThen) {
  // The program that started it has ended.
  const pid_t program = EtKillSpawn({"/bin/true"}, {}, -1);
  ASSERT_GT(program, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(program, &status, 0), program);
  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  const std::string config = ettest::ToolPosix().substr(0, ettest::ToolPosix().rfind('/')) + "/orvida_et.config";
  const pid_t tool =
      EtKillSpawn({"/usr/bin/exiftool", "-config", config, "-stay_open", "True", "-@", "-"}, {}, pipeFds[0]);
  ::close(pipeFds[0]);
  ASSERT_GT(tool, 0);
  ASSERT_TRUE(
      testsupport::Eventually([tool] { return EtHangCommandLine(tool).find(" -config ") != std::string::npos; }));
  const ULONGLONG started = plat::ProcessStartTime(static_cast<DWORD>(tool));
  ASSERT_NE(started, 0u);

  // A note of a tool that had this id ten seconds before: the process now
  // under it is another one.
  EtKillNoteLeftBehind(static_cast<DWORD>(tool), started - 1000, static_cast<DWORD>(program));
  VXETWrapper::KillExifToolProcessess(ettest::ToolPath());
  EXPECT_NE(EtHangCommandLine(tool).find(" -config "), std::string::npos);

  EtKillNoteLeftBehind(static_cast<DWORD>(tool), started, static_cast<DWORD>(program));
  VXETWrapper::KillExifToolProcessess(ettest::ToolPath());
  EXPECT_TRUE(testsupport::ProcessGone(tool));
  ::close(pipeFds[1]);
  ::kill(tool, SIGKILL);
  ::waitpid(tool, &status, 0);
}

TEST(VXETWrapperKillTest, ToolsOfThisProgramAreEnded) {
  VXETWrapper driver(nullptr, ettest::ToolPath().c_str());
  ASSERT_TRUE(driver.ProcessOpen());
  const DWORD tool = GetProcessId(driver.GetProcessHandle());
  VXETWrapper::KillExifToolProcessess(ettest::ToolPath());
  EXPECT_TRUE(testsupport::ProcessGone(static_cast<int>(tool)));
  // The driver sees the tool ended once its end has been collected, which
  // can come a moment after its process entry went.
  ASSERT_TRUE(testsupport::Eventually([&] { return driver.GetProcessHandle() == nullptr; }));
  // The driver notices at its next request and starts a new tool.
  std::u16string version;
  EXPECT_TRUE(driver.Version(version));
  std::u16string reply, errors;
  EXPECT_TRUE(driver.ProcessRun(u"-ver\r\n-execute9999\r\n", reply, errors, true));
  EXPECT_NE(GetProcessId(driver.GetProcessHandle()), tool);
}

}  // namespace
