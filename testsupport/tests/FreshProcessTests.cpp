// The fresh processes of a test program (FreshProcess.h): a process the
// server makes starts with the caller's state as an executed one does (its
// arguments, environment, folder, umask, signals, descriptors), whichever
// way it was made; its ending (pass, failure, signal, exit, leak) comes back
// to the caller alike; a program whose server went executes its fresh
// processes; and the program waits for its server, so that the fresh
// processes' processor time counts as the program's.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/FreshProcess.h"

namespace {

namespace fs = std::filesystem;

// The names of environment variables by which a caller steers its child: the caller sets them with
// FreshTestsVariable before the start and the child reads them with FreshTestsEnv. The way back is
// a file: the child appends lines with FreshTestsAppend, and the caller reads them with
// FreshTestsReadReport once the child has ended.
constexpr char kFreshTestsReport[] = "FRESH_TEST_REPORT";
constexpr char kFreshTestsEnding[] = "FRESH_TEST_ENDING";
constexpr char kFreshTestsInner[] = "FRESH_TEST_INNER";
constexpr char kFreshTestsLeftOut[] = "FRESH_TEST_LEFT_OUT";

// A missing variable becomes the word "unset", since a std::string cannot be built from a null
// pointer. The word can stand in an expected value too: both shard variables missing read as
// "unset unset".
std::string FreshTestsEnv(const char* name) {
  const char* value = ::getenv(name);
  return value ? value : "unset";
}

// A folder of the test's own, removed afterwards.
struct FreshTestsFolder {
  FreshTestsFolder() {
    std::string name = (fs::temp_directory_path() / "orvida-fresh-test-XXXXXX").string();
    // mkdtemp writes the chosen letters over the X's in place, so it needs the string's own
    // buffer. On failure the path stays empty, which the start test checks before it uses the
    // folder.
    path = ::mkdtemp(name.data()) ? name : "";
  }
  ~FreshTestsFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  std::string path;
};

// Sets an environment variable for one scope (these tests link no more than
// the test support's headers need).
class FreshTestsVariable {
 public:
  FreshTestsVariable(const char* name, const char* value) : m_name(name) {
    // The old value is copied, because setenv may replace the storage getenv pointed to. An empty
    // optional means the variable did not exist, so the destructor removes it instead of leaving
    // it set to nothing.
    if (const char* old = ::getenv(name)) m_old = old;
    ::setenv(name, value, 1);
  }
  ~FreshTestsVariable() {
    if (m_old)
      ::setenv(m_name.c_str(), m_old->c_str(), 1);
    else
      ::unsetenv(m_name.c_str());
  }
  FreshTestsVariable(const FreshTestsVariable&) = delete;
  FreshTestsVariable& operator=(const FreshTestsVariable&) = delete;

 private:
  std::string m_name;
  std::optional<std::string> m_old;
};

void FreshTestsAppend(const std::string& line) {
  // The stream lives for this statement alone, so the line is in the file before the caller goes
  // on, however the process ends later. Append mode lets an inner program and its fresh process
  // write to one report.
  std::ofstream(FreshTestsEnv(kFreshTestsReport), std::ios::app) << line << '\n';
}

// The report's lines "what\tvalue" by what.
std::map<std::string, std::string> FreshTestsReadReport(const std::string& file) {
  std::map<std::string, std::string> report;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    // Only the first tab splits the line, and a line without one is skipped. "umask\t27" becomes
    // report["umask"] = "27"; a later line with the same name replaces the earlier one.
    if (tab != std::string::npos) report[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return report;
}

// For an entry of /proc/self/fd the link's text names the open object, such as "pipe:[4711]". That
// text is the same in every process that holds the pipe, whatever descriptor number it has there.
std::string FreshTestsLink(const std::string& path) {
  std::error_code error;
  const fs::path target = fs::read_symlink(path, error);
  return error ? "" : target.string();
}

// The descriptors of this process that lead to a socket or to the pipe.
std::string FreshTestsDescriptors(const std::string& pipe) {
  int sockets = 0;
  bool pipeHeld = false;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    const std::string target = FreshTestsLink(entry.path().string());
    // rfind from position 0 tests for a prefix only, and the resulting bool adds 0 or 1. Any
    // socket counts, so a connection to the server that reached the child would show in the
    // report.
    sockets += target.rfind("socket:", 0) == 0;
    pipeHeld = pipeHeld || target == pipe;
  }
  return std::to_string(sockets) + " sockets, " + (pipeHeld ? "the caller's pipe" : "not the caller's pipe");
}

std::string FreshTestsDisposition(int signal) {
  struct sigaction action {};
  ::sigaction(signal, nullptr, &action);
  // The flag is looked at first: with SA_SIGINFO the handler is in sa_sigaction, which may share
  // its storage with sa_handler, and comparing the latter would mean nothing.
  if (action.sa_flags & SA_SIGINFO) return "handled";
  return action.sa_handler == SIG_IGN ? "ignored" : action.sa_handler == SIG_DFL ? "default" : "handled";
}

std::string FreshTestsParent(pid_t program, pid_t server) {
  const pid_t parent = ::getppid();
  return parent == server ? "the server" : parent == program ? "the test program" : "another process";
}

// An empty handler serves to tell two rules of exec apart: a handled signal goes back to its
// default, while an ignored one stays ignored. The report therefore expects "default" for SIGHUP
// and "ignored" for SIGUSR1.
void FreshTestsHangUp(int) {}

std::string FreshTestsFirstLine(const char* file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// Local time read while the program loads, as a library's static set-up may
// read it: the C library keeps the zone it found then.
const bool kFreshTestsZoneReadAtLoad = [] {
  const time_t epoch = 0;
  tm local{};
  return ::localtime_r(&epoch, &local) != nullptr;
}();

// Whether local time is that of the zone the caller set (the Chatham
// Islands' offset, +12:45 or +13:45, is no other zone's).
std::string FreshTestsTimeZone() {
  const time_t now = ::time(nullptr);
  tm local{};
  (void)kFreshTestsZoneReadAtLoad;
  ::localtime_r(&now, &local);
  // tm_gmtoff counts seconds east of UTC: 45900 / 60 = 765 = 12 * 60 + 45 in winter, and 49500 /
  // 60 = 825 = 13 * 60 + 45 in summer. localtime_r need not look at TZ again once a zone is
  // loaded, so a zone kept from load time shows here as "another".
  const long minutes = local.tm_gmtoff / 60;
  return minutes == 12 * 60 + 45 || minutes == 13 * 60 + 45 ? "the caller's" : "another";
}

// How the caller starts its fresh process.
struct FreshTestsRoute {
  const char* name;
  const char* variable;  // set for the call, or nullptr
  bool leaveOut;         // the call leaves kFreshTestsLeftOut out
  const char* parent;
};

// One row takes the server's way and three make the program execute the child instead. A sanitizer
// reads its options as the process starts, so options differing from the server's need an executed
// process. The expected parent is what proves which way was taken.
const FreshTestsRoute kFreshTestsRoutes[] = {
    {"Server", nullptr, false, "the server"},
    {"ExecutedWhenAsked", testsupport::kFreshProcessExecVariable, false, "the test program"},
    {"ExecutedForAVariableLeftOut", nullptr, true, "the test program"},
    {"ExecutedForOtherSanitizerOptions", "MSAN_OPTIONS", false, "the test program"},
};

// The framework finds this function by the parameter's type and prints the route's name in its
// messages, instead of the bytes of the struct.
void PrintTo(const FreshTestsRoute& route, std::ostream* out) { *out << route.name; }

class FreshProcessStart : public ::testing::TestWithParam<FreshTestsRoute> {};

// Whether the environment a process started with stays readable once
// variables are added (a getenv of another thread may be walking it).
std::string FreshTestsFirstEnvironmentKept() {
  // The array itself is held, not just the variable environ: adding a name can make setenv move
  // environ to a larger array. Reading the first entry through the old pointer afterwards shows
  // whether the old array still holds what it did.
  char** const first = environ;
  const std::string entry = first[0] ? first[0] : "";
  ::setenv("FRESH_TEST_ADDED_1", "1", 1);
  ::setenv("FRESH_TEST_ADDED_2", "2", 1);
  const std::string again = first[0] ? first[0] : "";
  ::unsetenv("FRESH_TEST_ADDED_1");
  ::unsetenv("FRESH_TEST_ADDED_2");
  return again == entry ? "kept" : "changed";
}

// The child's side: what it found, one line each.
void FreshTestsReportStart() {
  std::ostringstream argv;
  for (const std::string& argument : ::testing::internal::GetArgvs()) argv << (argv.tellp() > 0 ? " " : "") << argument;
  // The mask can be read only by setting another, so it is set to 0 and put back at once, before
  // any file is created.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  sigset_t blocked;
  ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
  std::ostringstream umaskText;
  // The mask is written in octal without a leading zero, so the caller's 027 is reported as "27".
  umaskText << std::oct << mask;
  // stol throws on the word "unset", so the caller must set both process ids before it starts the
  // child.
  const pid_t program = pid_t(std::stol(FreshTestsEnv("FRESH_TEST_PROGRAM")));
  const pid_t server = pid_t(std::stol(FreshTestsEnv("FRESH_TEST_SERVER")));
  // The list's entries are evaluated in order and all before the first line is appended, so the
  // report file is not open while descriptors are counted. The environment check comes last, after
  // the other variables have been read.
  const std::vector<std::pair<std::string, std::string>> lines = {
      {"arguments", argv.str()},
      {"program name", program_invocation_name},
      {"process name", FreshTestsFirstLine("/proc/self/comm")},
      {"time zone", FreshTestsTimeZone()},
      {"mark", FreshTestsEnv(testsupport::kFreshProcessMark)},
      {"shards", FreshTestsEnv("GTEST_TOTAL_SHARDS") + " " + FreshTestsEnv("GTEST_SHARD_INDEX")},
      {"caller's variable", FreshTestsEnv("FRESH_TEST_VALUE")},
      {"variable left out", FreshTestsEnv(kFreshTestsLeftOut)},
      {"folder", fs::current_path().string()},
      {"umask", umaskText.str()},
      {"SIGUSR2", sigismember(&blocked, SIGUSR2) == 1 ? "blocked" : "not blocked"},
      {"SIGUSR1", FreshTestsDisposition(SIGUSR1)},
      {"SIGHUP", FreshTestsDisposition(SIGHUP)},
      {"descriptors", FreshTestsDescriptors(FreshTestsEnv("FRESH_TEST_PIPE"))},
      {"parent", FreshTestsParent(program, server)},
      {"first environment after additions", FreshTestsFirstEnvironmentKept()},
  };
  for (const auto& [what, value] : lines) FreshTestsAppend(what + "\t" + value);
}

TEST_P(FreshProcessStart, TakesTheCallersStateAsAnExecutedProcessDoes) {
  const FreshTestsRoute& route = GetParam();
  // The same body runs on both sides. The fresh process reports what it found and returns here;
  // the first process goes on to change its own state, start the child and compare.
  if (testsupport::IsFreshProcess()) {
    ASSERT_TRUE(testsupport::InFreshProcess());
    FreshTestsReportStart();
    return;
  }
  FreshTestsFolder folder;
  ASSERT_FALSE(folder.path.empty());
  const fs::path before = fs::current_path();
  fs::current_path(folder.path);
  const mode_t mask = ::umask(027);
  sigset_t usr2, previousMask;
  sigemptyset(&usr2);
  sigaddset(&usr2, SIGUSR2);
  ::pthread_sigmask(SIG_BLOCK, &usr2, &previousMask);
  const auto previousUsr1 = ::signal(SIGUSR1, SIG_IGN);
  const auto previousHup = ::signal(SIGHUP, FreshTestsHangUp);
  int pipe[2];
  // Close-on-exec keeps the pipe out of an executed child. A child from the server must lack it as
  // well, so the expected text is the same for all routes.
  ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
  const std::string pipeLink = FreshTestsLink("/proc/self/fd/" + std::to_string(pipe[0]));
  const std::string report = folder.path + "/report";
  {
    FreshTestsVariable reportFile(kFreshTestsReport, report.c_str());
    FreshTestsVariable value("FRESH_TEST_VALUE", "from the caller");
    FreshTestsVariable zone("TZ", "Pacific/Chatham");
    FreshTestsVariable leftOut(kFreshTestsLeftOut, "kept");
    // These must not reach the child. Its filter leaves a single test, number 0, and as shard 6 of
    // 7 the framework would leave it out (0 % 7 is not 6), so nothing would be reported.
    FreshTestsVariable shards("GTEST_TOTAL_SHARDS", "7");
    FreshTestsVariable shard("GTEST_SHARD_INDEX", "6");
    FreshTestsVariable pipeName("FRESH_TEST_PIPE", pipeLink.c_str());
    FreshTestsVariable program("FRESH_TEST_PROGRAM", std::to_string(::getpid()).c_str());
    FreshTestsVariable server("FRESH_TEST_SERVER", std::to_string(testsupport::FreshProcessServerPid()).c_str());
    // The object needs some name even when the route sets no variable; the substitute is one that
    // nothing here reads.
    FreshTestsVariable routeVariable(route.variable ? route.variable : "FRESH_TEST_NO_ROUTE", "1");
    if (route.leaveOut)
      EXPECT_FALSE(testsupport::InFreshProcess({kFreshTestsLeftOut}));
    else
      EXPECT_FALSE(testsupport::InFreshProcess());
  }
  ::close(pipe[0]);
  ::close(pipe[1]);
  ::signal(SIGHUP, previousHup);
  ::signal(SIGUSR1, previousUsr1);
  ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
  ::umask(mask);
  // The process leaves the folder before its destructor removes it, or it would be left without a
  // valid working directory.
  fs::current_path(before);

  const std::string name = std::string("FreshProcessStart.TakesTheCallersStateAsAnExecutedProcessDoes/") + route.name;
  // Not const, since operator[] is used below: a line the child never wrote reads as an empty
  // string and fails its own comparison, and the rest are still checked.
  std::map<std::string, std::string> found = FreshTestsReadReport(report);
  const std::map<std::string, std::string> expected = {
      {"arguments", std::string("fresh-test-process --gtest_filter=Routes/") + name},
      {"program name", "fresh-test-process"},
      {"process name", "exe"},
      {"time zone", "the caller's"},
      {"mark", "1"},
      {"shards", "unset unset"},
      {"caller's variable", "from the caller"},
      {"variable left out", route.leaveOut ? "unset" : "kept"},
      {"folder", fs::canonical(folder.path).string()},
      {"umask", "27"},
      {"SIGUSR2", "blocked"},
      {"SIGUSR1", "ignored"},
      {"SIGHUP", "default"},
      {"descriptors", "0 sockets, not the caller's pipe"},
      {"parent", route.parent},
      {"first environment after additions", "kept"},
  };
  for (const auto& [what, value] : expected) EXPECT_EQ(found[what], value) << what;
}

// The generator makes each route's name the end of its test's name, such as "/Server". The
// expected filter argument above is built from the same names and must change along with them.
INSTANTIATE_TEST_SUITE_P(Routes, FreshProcessStart, ::testing::ValuesIn(kFreshTestsRoutes),
                         [](const ::testing::TestParamInfo<FreshTestsRoute>& info) { return info.param.name; });

// Runs as the child of the tests below and ends as kFreshTestsEnding says.
TEST(FreshProcessChild, EndsAsItIsTold) {
  if (!testsupport::IsFreshProcess()) GTEST_SKIP() << "the child of the fresh-process tests";
  ASSERT_TRUE(testsupport::InFreshProcess());
  const std::string ending = FreshTestsEnv(kFreshTestsEnding);
  if (ending == "fail") ADD_FAILURE() << "the child fails as it was told";
  // The signal and exit endings leave the body here, so they write no report line. A failure added
  // above does not stop the test, which still reaches the append at the end.
  if (ending == "signal") ::kill(::getpid(), SIGTERM);
  if (ending == "exit") std::exit(3);
  if (ending == "leak") {
    // The volatile pointer keeps the compiler from dropping the allocation, and overwriting it
    // takes away the last reference, so that the leak check finds the block.
    void* volatile lost = ::malloc(48);
    lost = nullptr;
    (void)lost;
  }
  if (ending == "burn") {
    // Work until this process has used a second of processor time.
    timespec used{};
    // The clock counts processor time, not elapsed time, so a busy machine only makes the loop
    // last longer. Sleeping would use none. A failing clock ends the loop.
    while (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) == 0 && used.tv_sec < 1) {
    }
  }
  FreshTestsAppend("parent\t" + std::to_string(::getppid()));
}

struct FreshTestsEndingCase {
  const char* ending;
  bool exec;
  bool passed;
  int exitCode;  // -1: ended by a signal; -2: any exit but 0
  int signal;
  const char* text;  // in what the failed process wrote
};

TEST(FreshProcessEndings, ComeBackToTheCallerAsTheChildEnded) {
  const std::vector<FreshTestsEndingCase> cases = {
    {"pass", false, true, 0, 0, ""},
    {"pass", true, true, 0, 0, ""},
    {"fail", false, false, 1, 0, "the child fails as it was told"},
    {"fail", true, false, 1, 0, "the child fails as it was told"},
    {"signal", false, false, -1, SIGTERM, ""},
    {"signal", true, false, -1, SIGTERM, ""},
    {"exit", false, false, 3, 0, ""},
    {"exit", true, false, 3, 0, ""},
#if defined(__SANITIZE_ADDRESS__)
    {"leak", false, false, -2, 0, "detected memory leaks"},
    {"leak", true, false, -2, 0, "detected memory leaks"},
#endif
  };
  for (const FreshTestsEndingCase& c : cases) {
    SCOPED_TRACE(std::string(c.ending) + (c.exec ? ", executed" : ", from the server"));
    FreshTestsFolder folder;
    const std::string report = folder.path + "/report";
    FreshTestsVariable reportFile(kFreshTestsReport, report.c_str());
    FreshTestsVariable ending(kFreshTestsEnding, c.ending);
    FreshTestsVariable exec(testsupport::kFreshProcessExecVariable, c.exec ? "1" : "");
    const testsupport::FreshProcessRun run = testsupport::RunTestInFreshProcess("FreshProcessChild.EndsAsItIsTold");
    EXPECT_EQ(run.passed, c.passed) << run.text;
    if (c.exitCode >= 0) {
      EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == c.exitCode) << run.status << run.text;
    } else if (c.exitCode == -2) {
      EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) != 0) << run.status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == c.signal) << run.status;
    }
    EXPECT_NE(run.text.find(c.text), std::string::npos) << run.text;
    if (c.passed) {
      // An executed child is this process's own, while a forked one belongs to the server, so the
      // parent shows that the case took its intended way. Only passing cases are compared, as some
      // others end before they report.
      const pid_t parent = c.exec ? ::getpid() : testsupport::FreshProcessServerPid();
      EXPECT_EQ(FreshTestsReadReport(report)["parent"], std::to_string(parent));
    }
  }
}

#if defined(__SANITIZE_ADDRESS__)
// The server reads the debug information for its children before the
// first of them: a leak found there still names its frames, whether the
// child came from the server or was executed.
TEST(FreshProcessEndings, ALeakNamesTheFunctionAndFileThatLostTheBlock) {
  for (const bool executed : {false, true}) {
    SCOPED_TRACE(executed ? "executed" : "from the server");
    FreshTestsFolder folder;
    const std::string report = folder.path + "/report";
    FreshTestsVariable reportFile(kFreshTestsReport, report.c_str());
    FreshTestsVariable ending(kFreshTestsEnding, "leak");
    FreshTestsVariable exec(testsupport::kFreshProcessExecVariable, executed ? "1" : "");
    const testsupport::FreshProcessRun run = testsupport::RunTestInFreshProcess("FreshProcessChild.EndsAsItIsTold");
    EXPECT_FALSE(run.passed);
    EXPECT_NE(run.text.find(" in TestBody "), std::string::npos) << run.text;
    // The colon asks for a line number after the file's name, so a frame given only as an address
    // or a module does not pass.
    EXPECT_NE(run.text.find("FreshProcessTests.cpp:"), std::string::npos) << run.text;
  }
}
#endif

// A run of this program as a program of its own, with one of the inner
// tests below.
struct FreshTestsProgramRun {
  int status = -1;
  rusage usage{};
  std::string output;
};

FreshTestsProgramRun FreshTestsRunProgram(const std::string& test, const std::string& report) {
  std::vector<std::string> kept{std::string(kFreshTestsInner) + "=1", std::string(kFreshTestsReport) + "=" + report};
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    // Without the mark the program takes itself for a first process, and without the exec variable
    // it uses its server. The caller's GTEST_ settings, such as shards, would interfere with the
    // inner filter, and the old report path would compete with the new one.
    if (name != testsupport::kFreshProcessMark && name != testsupport::kFreshProcessExecVariable &&
        name.rfind("GTEST_", 0) != 0 && name != kFreshTestsReport)
      kept.push_back(entry);
  }
  std::vector<char*> envp;
  // The pointers are taken only once the list of strings is complete: a later push_back could move
  // the strings and leave the pointers dangling.
  for (std::string& entry : kept) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = "fresh-tests-program", filter = "--gtest_filter=" + test;
  char* argv[] = {program.data(), filter.data(), nullptr};
  const std::string outputFile = report + ".out";
  // The output goes to a file, so the program cannot block on a full pipe while this process waits
  // for it. The descriptor closes on exec, but its dup2 copies stay open.
  const int output = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  FreshTestsProgramRun run;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(output, STDOUT_FILENO);
    ::dup2(output, STDERR_FILENO);
    ::execve("/proc/self/exe", argv, envp.data());
    ::_exit(127);
  }
  ::close(output);
  // wait4 gives the figures of this one program and the processes waited for below it; getrusage
  // would mix in every child this process had before. A wait broken by a signal is repeated.
  while (::wait4(pid, &run.status, 0, &run.usage) < 0 && errno == EINTR) {
  }
  std::ifstream in(outputFile);
  run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return run;
}

// Inner: kills its own server, then runs a fresh process.
TEST(FreshProcessServerEnd, Inner) {
  // Without the skip, an ordinary run of the whole program would kill the server that its other
  // tests use.
  if (FreshTestsEnv(kFreshTestsInner) != "1") GTEST_SKIP() << "runs in a program of its own";
  const pid_t server = testsupport::FreshProcessServerPid();
  ASSERT_GT(server, 0);
  ASSERT_EQ(::kill(server, SIGKILL), 0);
  int status = 0;
  // Waiting makes certain that the server is gone before the next fresh process is asked for, and
  // leaves no zombie behind.
  ASSERT_EQ(::waitpid(server, &status, 0), server);
  const testsupport::FreshProcessRun run = testsupport::RunTestInFreshProcess("FreshProcessChild.EndsAsItIsTold");
  EXPECT_TRUE(run.passed) << run.text;
  EXPECT_EQ(testsupport::FreshProcessServerPid(), -1);
  FreshTestsAppend("program\t" + std::to_string(::getpid()));
}

TEST(FreshProcessServerEnd, AProgramWhoseServerWentExecutesItsFreshProcesses) {
  FreshTestsFolder folder;
  const std::string report = folder.path + "/report";
  const FreshTestsProgramRun run = FreshTestsRunProgram("FreshProcessServerEnd.Inner", report);
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.output;
  std::map<std::string, std::string> found = FreshTestsReadReport(report);
  // Checked first, because two missing lines would both read as empty and pass the comparison
  // below as equal.
  EXPECT_FALSE(found["program"].empty()) << run.output;
  EXPECT_EQ(found["parent"], found["program"]) << run.output;
}

// Inner: one fresh process that works a second.
TEST(FreshProcessRusage, Inner) {
  if (FreshTestsEnv(kFreshTestsInner) != "1") GTEST_SKIP() << "runs in a program of its own";
  ASSERT_GT(testsupport::FreshProcessServerPid(), 0);
  FreshTestsVariable ending(kFreshTestsEnding, "burn");
  const testsupport::FreshProcessRun run = testsupport::RunTestInFreshProcess("FreshProcessChild.EndsAsItIsTold");
  EXPECT_TRUE(run.passed) << run.text;
  // The child has already written its parent to the same report, so the outer test can compare the
  // two ids after this program has ended.
  FreshTestsAppend("server\t" + std::to_string(testsupport::FreshProcessServerPid()));
}

TEST(FreshProcessRusage, TheProgramsProcessorTimeHoldsItsFreshProcesses) {
  FreshTestsFolder folder;
  const std::string report = folder.path + "/report";
  const FreshTestsProgramRun run = FreshTestsRunProgram("FreshProcessRusage.Inner", report);
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.output;
  std::map<std::string, std::string> found = FreshTestsReadReport(report);
  // The child worked under the server, which the program waited for.
  EXPECT_EQ(found["parent"], found["server"]) << run.output;
  // User and system time are added because the child's loop spends both: 0.7 s and 0.4 s, for
  // example, make 1.1 s. The child alone used at least a second, so a smaller sum would mean its
  // time was not counted.
  const double seconds = double(run.usage.ru_utime.tv_sec + run.usage.ru_stime.tv_sec) +
                         double(run.usage.ru_utime.tv_usec + run.usage.ru_stime.tv_usec) / 1e6;
  EXPECT_GE(seconds, 1.0) << run.output;
}

}  // namespace
