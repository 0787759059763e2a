// The hang watch with tools of the tests' own (the real tool cannot be made
// to hang), and the removal of tools left behind.
#include "engine/metabase/VXETWrapper.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "ETToolFixture.h"
#include "testsupport/ChildScript.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "win32/Process.h"
#include "win32/TextConv.h"

extern char** environ;

namespace {

// A tool folder with a script as the tool: it answers each command with
// "answer" and the command's marker on both outputs; after "-hang" it stops
// for good without any I/O, after "-slow" it prints a tick every 250 ms for
// three seconds before answering.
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
               "      if [ \"$mode\" = slow ]; then i=0; while [ $i -lt 12 ]; do echo tick; sleep 0.25; i=$((i+1)); done; fi\n"
               "      echo answer; echo \"$marker\"; echo \"$marker\" >&2; mode= ;;\n"
               "  esac\n"
               "done\n");
  ::chmod(folder.Posix("tool/exiftool").c_str(), 0755);
  return folder.Win(u"tool\\exiftool");
}

DWORD EtHangToolId(const VXETWrapper& driver) { return GetProcessId(driver.GetProcessHandle()); }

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
  // Silence of 1 s would count as a hang; the ticks come every 250 ms for 3 s.
  driver.SetHangWatchForTesting(20, 1000, 200, 400);
  std::u16string reply, errors;
  ASSERT_TRUE(driver.ProcessRun(u"-slow\r\n-execute9999\r\n", reply, errors, true));
  std::string expected;
  for (int i = 0; i < 12; ++i) expected += "tick\n";
  EXPECT_EQ(plat::ToUtf8(reply), expected + "answer\n");
}

TEST(VXETWrapperHangTest, AToolKilledMidRunFailsThatRunOnly) {
  testsupport::TestFolder folder;
  VXETWrapper driver(nullptr, EtHangToolFolder(folder).c_str());
  // A long limit: the run ends because the tool died, not as hung.
  driver.SetHangWatchForTesting(20, 60000, 200, 400);
  ASSERT_TRUE(driver.ProcessOpen());
  const DWORD tool = EtHangToolId(driver);
  std::thread killer([tool] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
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
  for (int i = 0; i < 600 && !left; ++i) {
    std::ifstream in(idFile);
    if (!(in >> left)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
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
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  VXETWrapper::KillExifToolProcessess(ettest::ToolPath());
  EXPECT_TRUE(testsupport::ProcessGone(left));
  EXPECT_EQ(::kill(own, 0), 0);
  ::close(pipeFds[1]);
  ::kill(own, SIGKILL);
  ::waitpid(own, &status, 0);
}

TEST(VXETWrapperKillTest, ToolsOfThisProgramAreEnded) {
  VXETWrapper driver(nullptr, ettest::ToolPath().c_str());
  ASSERT_TRUE(driver.ProcessOpen());
  const DWORD tool = GetProcessId(driver.GetProcessHandle());
  VXETWrapper::KillExifToolProcessess(ettest::ToolPath());
  EXPECT_TRUE(testsupport::ProcessGone(static_cast<int>(tool)));
  // The driver notices at its next request and starts a new tool.
  std::u16string version;
  EXPECT_TRUE(driver.Version(version));
  std::u16string reply, errors;
  EXPECT_TRUE(driver.ProcessRun(u"-ver\r\n-execute9999\r\n", reply, errors, true));
  EXPECT_NE(GetProcessId(driver.GetProcessHandle()), tool);
}

}  // namespace
