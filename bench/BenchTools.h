#pragma once
// What the benchmarks that measure against outside programs share: running a
// program quietly or with its standard output kept, by argument vector (no
// shell), and the CPU time used, of this process alone, of its reaped
// children, or with the helper processes it keeps alive (read from /proc:
// their time reaches RUSAGE_CHILDREN only once they are reaped).
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace bench_tools {

// Whether the program ran and exited with 0; its output goes to /dev/null.
inline bool RunQuietly(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The program started with one of its outputs (1 or 2) into a pipe whose
// reading end is given back in readFd, the other to /dev/null; false when
// it could not start.
inline bool SpawnWithOutputPipe(std::vector<std::string> arguments, int piped, pid_t& pid, int& readFd) {
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], piped);
  posix_spawn_file_actions_addopen(&actions, piped == 1 ? 2 : 1, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return false;
  }
  readFd = fds[0];
  return true;
}

// Whether the program ran and exited with 0; its standard output is kept in
// output, its standard error goes to /dev/null.
inline bool RunCaptured(std::vector<std::string> arguments, std::string& output) {
  output.clear();
  pid_t pid = 0;
  int fd = -1;
  if (!SpawnWithOutputPipe(std::move(arguments), 1, pid, fd)) return false;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
    if (n > 0) output.append(buffer, static_cast<size_t>(n));
    else if (errno != EINTR) break;
  }
  close(fd);
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The children of a process, those of every thread of it (each thread
// lists the children it started); empty when it is gone.
inline std::vector<pid_t> ChildPids(pid_t pid) {
  std::vector<pid_t> children;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(tasks.c_str());
  if (!dir) return children;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream in(tasks + "/" + entry->d_name + "/children");
    for (pid_t child = 0; in >> child;) children.push_back(child);
  }
  ::closedir(dir);
  return children;
}

// The living descendants of a process (children, theirs, ...), not itself.
inline std::vector<pid_t> DescendantPids(pid_t pid) {
  std::vector<pid_t> all = ChildPids(pid);
  for (size_t i = 0; i < all.size(); ++i)
    for (pid_t grandchild : ChildPids(all[i])) all.push_back(grandchild);
  return all;
}

// User and system seconds of a living process (every thread) and of the
// children it reaped (utime, stime, cutime and cstime of /proc/PID/stat,
// in clock ticks); 0 when it is gone.
inline double StatCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The program's name, in parentheses, may hold spaces: the fields count from its end.
  const size_t named = stat.rfind(')');
  if (named == std::string::npos) return 0;
  std::istringstream fields(stat.substr(named + 1));
  std::string field;
  // The state is the third field; utime the 14th.
  for (int i = 3; i < 14 && fields >> field; ++i) {
  }
  unsigned long long ticks[4] = {};
  for (unsigned long long& t : ticks) fields >> t;
  static const double perSecond = double(::sysconf(_SC_CLK_TCK));
  return double(ticks[0] + ticks[1] + ticks[2] + ticks[3]) / perSecond;
}

// StatCpuSeconds of a process and of its living descendants: the whole
// processor time of a process tree while it runs.
inline double TreeCpuSeconds(pid_t root) {
  double seconds = StatCpuSeconds(root);
  for (pid_t pid : DescendantPids(root)) seconds += StatCpuSeconds(pid);
  return seconds;
}

// A field of /proc/PID/status in kB (VmRSS: resident now, VmHWM: the peak
// resident); 0 when the process is gone.
inline long StatusKb(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, field.size() + 1, field + ":") == 0) return std::atol(line.c_str() + field.size() + 1);
  return 0;
}

// The resident memory of a process tree now, in kB: its descendants', and
// the root's own when withRoot.
inline long TreeResidentKb(pid_t root, bool withRoot) {
  long kb = withRoot ? StatusKb(root, "VmRSS") : 0;
  for (pid_t pid : DescendantPids(root)) kb += StatusKb(pid, "VmRSS");
  return kb;
}

// CpuSeconds' count of this process, its reaped children and the living
// ones: what a side costs whose work runs partly in helper processes that
// outlive the measurement (picture loads, metadata tools).
inline constexpr int kRusageWithLiveChildren = 100;

// User and system seconds of RUSAGE_SELF, RUSAGE_CHILDREN or
// kRusageWithLiveChildren.
inline double CpuSeconds(int who) {
  if (who == kRusageWithLiveChildren) {
    double seconds = CpuSeconds(RUSAGE_SELF) + CpuSeconds(RUSAGE_CHILDREN);
    for (pid_t pid : DescendantPids(::getpid())) seconds += StatCpuSeconds(pid);
    return seconds;
  }
  rusage usage{};
  getrusage(who, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The positive count the environment variable gives, else the fallback.
inline int CountFromEnv(const char* name, int fallback) {
  const char* text = std::getenv(name);
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : fallback;
}

// Wall-clock seconds of the work.
inline double WallSeconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The processor time of the whole process (every thread) in seconds: on a
// loaded machine it moves less than the wall time between runs.
inline double ProcessSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

}  // namespace bench_tools
