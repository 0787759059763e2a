// The test launcher of a measuring configuration (ORVIDA_TEST_RUSAGE_DIR,
// cmake/Orvida.cmake): runs one CTest entry's command, waits for it, and
// appends "<entry>\t<wall s>\t<user s>\t<system s>" to test-rusage.tsv in
// the folder, for scripts/build-times.
//
//   orvida_test_rusage <folder> <entry> <command> [<argument>...]
//
// The processor times are those of the command and of every process below it
// that was waited for (wait4's figures: a child that outlives its parent, or
// one never waited for, is not counted). An entry named "-" is named by the
// command's --gtest_filter argument (the entries gtest_discover_tests makes,
// which all share one launcher), else by the program's name and arguments.
//
// Rules: the command's exit status is the launcher's, and a command ended by
// a signal ends the launcher by the same signal, so CTest sees what it would
// see without it; the line is one write(2) on a descriptor opened with
// O_APPEND, so entries running side by side never interleave; a line that
// cannot be written is reported on standard error and changes no verdict.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>

namespace {

double RusageLauncherSeconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

double RusageLauncherNow() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

std::string RusageLauncherEntryName(const char* given, char** command) {
  if (::strcmp(given, "-") != 0) return given;
  static constexpr char kFilter[] = "--gtest_filter=";
  std::string words;
  for (char** argument = command; *argument; ++argument) {
    if (::strncmp(*argument, kFilter, sizeof kFilter - 1) == 0) return *argument + sizeof kFilter - 1;
    const char* slash = ::strrchr(*argument, '/');
    words += (words.empty() ? "" : " ") + std::string(argument == command && slash ? slash + 1 : *argument);
  }
  return words;
}

void RusageLauncherAppend(const std::string& folder, const std::string& entry, double wall, const rusage& usage) {
  char figures[96];
  ::snprintf(figures, sizeof figures, "\t%.3f\t%.3f\t%.3f\n", wall, RusageLauncherSeconds(usage.ru_utime),
             RusageLauncherSeconds(usage.ru_stime));
  const std::string line = entry + figures;
  const std::string file = folder + "/test-rusage.tsv";
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, line.data(), line.size()) != ssize_t(line.size()))
    ::fprintf(stderr, "orvida_test_rusage: cannot append to %s: %s\n", file.c_str(), ::strerror(errno));
  if (fd >= 0) ::close(fd);
}

// Ends this process as the command ended.
[[noreturn]] void RusageLauncherExitAs(int status) {
  if (WIFSIGNALED(status)) {
    ::signal(WTERMSIG(status), SIG_DFL);
    ::raise(WTERMSIG(status));
  }
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    ::fprintf(stderr, "usage: %s <folder> <entry> <command> [<argument>...]\n", argv[0]);
    return 2;
  }
  const double start = RusageLauncherNow();
  const pid_t child = ::fork();
  if (child < 0) {
    ::perror("orvida_test_rusage: fork");
    return 1;
  }
  if (child == 0) {
    ::execvp(argv[3], argv + 3);
    ::fprintf(stderr, "orvida_test_rusage: cannot run %s: %s\n", argv[3], ::strerror(errno));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      ::perror("orvida_test_rusage: wait4");
      return 1;
    }
  }
  RusageLauncherAppend(argv[1], RusageLauncherEntryName(argv[2], argv + 3), RusageLauncherNow() - start, usage);
  RusageLauncherExitAs(status);
}
