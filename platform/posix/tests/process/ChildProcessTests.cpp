// Helper children over two pipes: what is written comes back through a
// real program; ending closes the input and reaps the child, killing one that
// does not end by itself within the grace; the child's environment lacks
// the caller's secrets; a missing program gives errno; a
// write to a child that has gone fails without a SIGPIPE; the child sees
// none of the caller's other descriptors, blocks no signal the caller
// blocks and leads a group of its own.
#include "posix/ChildProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;

bool ChildProcessTestGone(pid_t pid) {
  int status = 0;
  return ::kill(pid, 0) == -1 && errno == ESRCH && ::waitpid(pid, &status, WNOHANG) == -1;
}

TEST(ChildProcessTest, EchoesThroughItsPipesAndEndsReapedWhenItsInputCloses) {
  std::optional<posix::ChildProcess> child = posix::ChildProcess::Start("/bin/cat", {});
  ASSERT_TRUE(child);
  const pid_t pid = child->Pid();
  const std::string sent = "a line\nand another";
  ASSERT_TRUE(child->WriteInput(sent.data(), sent.size()));
  std::string got(sent.size(), '\0');
  ASSERT_TRUE(child->ReadExactly(got.data(), got.size(), std::chrono::steady_clock::now() + 60s));
  EXPECT_EQ(got, sent);
  child->End(60s);
  EXPECT_EQ(child->Pid(), 0);
  EXPECT_TRUE(ChildProcessTestGone(pid));
}

TEST(ChildProcessTest, AChildThatOutlivesTheGraceIsKilledAndReaped) {
  // sleep does not read its input, so closing it does not end it.
  std::optional<posix::ChildProcess> child = posix::ChildProcess::Start("/bin/sleep", {"600"});
  ASSERT_TRUE(child);
  const pid_t pid = child->Pid();
  char byte = 0;
  EXPECT_FALSE(child->ReadExactly(&byte, 1, std::chrono::steady_clock::now() + 20ms));
  child->End(50ms);
  EXPECT_TRUE(ChildProcessTestGone(pid));
}

TEST(ChildProcessTest, TheChildGetsTheEnvironmentWithoutTheCallersSecrets) {
  ::setenv("ORVIDA_TEXTCODER_KEY", "not-for-children", 1);
  ::setenv("ORVIDA_CHILD_TEST_VALUE", "passed-on", 1);
  std::optional<posix::ChildProcess> child = posix::ChildProcess::Start("/usr/bin/env", {});
  ::unsetenv("ORVIDA_TEXTCODER_KEY");
  ::unsetenv("ORVIDA_CHILD_TEST_VALUE");
  ASSERT_TRUE(child);
  std::string seen;
  char byte = 0;
  while (child->ReadExactly(&byte, 1, std::chrono::steady_clock::now() + 60s)) seen += byte;
  EXPECT_NE(seen.find("ORVIDA_CHILD_TEST_VALUE=passed-on\n"), std::string::npos);
  EXPECT_EQ(seen.find("ORVIDA_TEXTCODER_KEY"), std::string::npos);
}

// Whatever the starting thread blocks, the child blocks nothing (it ends on
// SIGTERM as any program does) and leads a process group of its own.
TEST(ChildProcessTest, TheChildBlocksNoSignalAndLeadsAGroupOfItsOwn) {
  sigset_t blocked, before;
  sigemptyset(&blocked);
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) sigaddset(&blocked, signal);
  ::pthread_sigmask(SIG_BLOCK, &blocked, &before);
  // The shell reads its own mask before it forks anything: it empties the
  // mask of the commands it forks.
  std::optional<posix::ChildProcess> child = posix::ChildProcess::Start(
      "/bin/sh", {"-c",
                  "while IFS= read -r line; do case $line in SigBlk:*) echo \"$line\";; esac; done < /proc/$$/status; "
                  "cut -d' ' -f5 /proc/$$/stat; echo $$"});
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ASSERT_TRUE(child);
  std::string seen;
  char byte = 0;
  while (child->ReadExactly(&byte, 1, std::chrono::steady_clock::now() + 60s)) seen += byte;
  const std::string pid = std::to_string(child->Pid());
  EXPECT_EQ(seen, "SigBlk:\t0000000000000000\n" + pid + "\n" + pid + "\n");
}

TEST(ChildProcessTest, AMissingProgramIsNotStarted) {
  EXPECT_FALSE(posix::ChildProcess::Start("/nonexistent/program", {}));
  EXPECT_EQ(errno, ENOENT);
}

TEST(ChildProcessTest, WritingToAChildThatHasGoneFailsWithoutSigpipe) {
  std::optional<posix::ChildProcess> child = posix::ChildProcess::Start("/bin/true", {});
  ASSERT_TRUE(child);
  // Its end of the output closes when it exits.
  char byte = 0;
  EXPECT_FALSE(child->ReadExactly(&byte, 1, std::chrono::steady_clock::now() + 60s));
  const std::string big(1 << 20, 'x');
  EXPECT_FALSE(child->WriteInput(big.data(), big.size()));
  EXPECT_EQ(errno, EPIPE);
  sigset_t pending;
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST(ChildProcessTest, TheChildHasOnlyItsStandardDescriptors) {
  const int kept = ::open("/dev/null", O_RDONLY);  // without O_CLOEXEC
  ASSERT_GE(kept, 0);
  std::optional<posix::ChildProcess> child =
      posix::ChildProcess::Start("/bin/ls", {"/proc/self/fd/" + std::to_string(kept)});
  ::close(kept);
  ASSERT_TRUE(child);
  char byte = 0;
  // ls finds no such descriptor and prints nothing on its standard output.
  EXPECT_FALSE(child->ReadExactly(&byte, 1, std::chrono::steady_clock::now() + 60s));
}

}  // namespace
