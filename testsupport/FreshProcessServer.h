#pragma once
// The fresh-process server of a test program (FreshProcess.h explains why it
// exists and what it keeps). The program's main (launcher/TestMain.cpp) calls
// StartFreshProcessServer first; InFreshProcess then asks the server for its
// fresh processes through AskFreshProcessServer.
//
// Rules: only the process that started the server asks it, one request at a
// time (the test's own thread); a request the server cannot take answers
// false and the caller starts the process as it would without a server; the
// server and the processes it makes never return into the caller's code.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

extern char** environ;

namespace testsupport {

// Set in a fresh process's environment.
inline constexpr char kFreshProcessMark[] = "ORVIDA_FRESH_PROCESS";
// The program name a fresh process sees as its argv[0].
inline constexpr char kFreshProcessProgram[] = "fresh-test-process";
// Set (non-empty) when InFreshProcess is called: that fresh process is
// executed anew even though a server runs.
inline constexpr char kFreshProcessExecVariable[] = "ORVIDA_FRESH_PROCESS_EXEC";

namespace freshserver {

// What the test program knows of its server.
struct FreshServerState {
  int socket = -1;
  pid_t server = -1;
  pid_t owner = -1;
  // The variables read while the program loads (the dynamic loader's, the
  // sanitizers' options), as the server's copy of the program saw them.
  std::vector<std::string> loadTimeEntries;
};

inline FreshServerState& FreshServer() {
  static FreshServerState state;
  return state;
}

// The fixed part of a request; the strings follow: the test filter
// argument, the working folder, the output file, the environment entries.
struct FreshRequestHead {
  uint32_t bytes = 0;
  uint32_t umask = 0;
  uint64_t blocked = 0;  // signal n is bit n - 1
  uint64_t ignored = 0;
};

struct FreshRequest {
  FreshRequestHead head;
  std::string strings;
  std::vector<char*> argv;
};

inline bool FreshServerWriteAll(int fd, const void* data, size_t length) {
  const char* at = static_cast<const char*>(data);
  while (length > 0) {
    const ssize_t n = ::send(fd, at, length, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    length -= size_t(n);
  }
  return true;
}

inline bool FreshServerReadAll(int fd, void* data, size_t length) {
  char* at = static_cast<char*>(data);
  while (length > 0) {
    const ssize_t n = ::recv(fd, at, length, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    length -= size_t(n);
  }
  return true;
}

inline bool IsLoadTimeVariable(std::string_view name) {
  const auto endsWith = [&](std::string_view tail) {
    return name.size() >= tail.size() && name.substr(name.size() - tail.size()) == tail;
  };
  return name.substr(0, 3) == "LD_" || name.substr(0, 7) == "MALLOC_" || name == "GLIBC_TUNABLES" ||
         endsWith("SAN_OPTIONS");
}

// The load-time entries of an environment block, sorted.
inline std::vector<std::string> LoadTimeEntries(char* const* entries) {
  std::vector<std::string> found;
  for (char* const* e = entries; e && *e; ++e) {
    const std::string_view entry(*e);
    if (IsLoadTimeVariable(entry.substr(0, entry.find('=')))) found.emplace_back(entry);
  }
  std::sort(found.begin(), found.end());
  return found;
}

inline int FreshServerThreadCount() {
  DIR* tasks = ::opendir("/proc/self/task");
  if (!tasks) return -1;
  int count = 0;
  while (const dirent* entry = ::readdir(tasks))
    if (entry->d_name[0] != '.') ++count;
  ::closedir(tasks);
  return count;
}

inline uint64_t FreshServerSignalBits(const sigset_t& set) {
  uint64_t bits = 0;
  for (int signal = 1; signal <= 64 && signal < NSIG; ++signal)
    if (sigismember(&set, signal) == 1) bits |= uint64_t(1) << (signal - 1);
  return bits;
}

inline uint64_t FreshServerIgnoredSignals() {
  uint64_t bits = 0;
  for (int signal = 1; signal <= 64 && signal < NSIG; ++signal) {
    struct sigaction action {};
    if (::sigaction(signal, nullptr, &action) == 0 && !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN)
      bits |= uint64_t(1) << (signal - 1);
  }
  return bits;
}

// The process's umask, read without setting it (which another thread's
// new file would meet); 022 where the kernel does not tell.
inline uint32_t FreshServerUmask() {
  FILE* status = ::fopen("/proc/self/status", "re");
  if (!status) return 022;
  unsigned mask = 022;
  char line[256];
  while (::fgets(line, sizeof line, status))
    if (::sscanf(line, "Umask: %o", &mask) == 1) break;
  ::fclose(status);
  return mask;
}

// An exec keeps the ignored signals and the mask of the thread that
// executes, and sets every handled signal back to its default; the
// handlers the program's start installs are the server's already.
inline void FreshChildTakeSignals(const FreshRequestHead& head) {
  for (int signal = 1; signal <= 64 && signal < NSIG; ++signal) {
    if (signal == SIGKILL || signal == SIGSTOP) continue;
    const bool ignore = head.ignored & (uint64_t(1) << (signal - 1));
    struct sigaction now {};
    if (::sigaction(signal, nullptr, &now) != 0) continue;
    const bool ignored = !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN;
    if (ignore == ignored) continue;
    struct sigaction next {};
    sigemptyset(&next.sa_mask);
    next.sa_handler = ignore ? SIG_IGN : SIG_DFL;
    ::sigaction(signal, &next, nullptr);
  }
  sigset_t mask;
  sigemptyset(&mask);
  for (int signal = 1; signal <= 64 && signal < NSIG; ++signal)
    if (head.blocked & (uint64_t(1) << (signal - 1))) sigaddset(&mask, signal);
  ::sigprocmask(SIG_SETMASK, &mask, nullptr);
}

// The request's strings, each ended by its NUL.
inline std::vector<char*> FreshRequestStrings(std::string& strings) {
  std::vector<char*> all;
  for (size_t at = 0; at < strings.size();) {
    const size_t end = strings.find('\0', at);
    if (end == std::string::npos) break;
    all.push_back(&strings[at]);
    at = end + 1;
  }
  return all;
}

[[noreturn]] inline void FreshChildFail(const char* step) {
  const int err = errno;
  ::dprintf(STDERR_FILENO, "fresh-test-process: %s failed: %s\n", step, ::strerror(err));
  ::_exit(127);
}

// In the server's new child: it becomes what an exec of the program with
// the request's environment, folder and output would have made, and goes on
// into main with argv "fresh-test-process --gtest_filter=Suite.Name".
inline void BecomeFreshProcess(int serverSocket, FreshRequest& request, int& argc, char**& argv) {
  ::close(serverSocket);
  const std::vector<char*> strings = FreshRequestStrings(request.strings);
  if (strings.size() < 3) FreshChildFail("reading the request");
  // The environment is an array of our own, as an exec's is the kernel's:
  // were it the C library's (clearenv and putenv), the next new variable
  // would move and free it while another thread's getenv walks it.
  ::clearenv();
  static std::vector<char*>* environment = new std::vector<char*>(strings.begin() + 3, strings.end());
  environment->push_back(nullptr);
  environ = environment->data();
  // The C library keeps the time zone it read: it reads the new TZ now.
  ::tzset();
  if (::chdir(strings[1]) != 0) FreshChildFail("changing to the working folder");
  if (*strings[2]) {
    const int output = ::open(strings[2], O_WRONLY | O_CLOEXEC);
    if (output < 0) FreshChildFail("opening the output file");
    ::dup2(output, STDOUT_FILENO);
    ::dup2(output, STDERR_FILENO);
    ::close(output);
  }
  ::umask(mode_t(request.head.umask));
  FreshChildTakeSignals(request.head);
  request.argv = {const_cast<char*>(kFreshProcessProgram), strings[0], nullptr};
  // An exec of /proc/self/exe names the process "exe".
  ::prctl(PR_SET_NAME, "exe", 0, 0, 0);
  program_invocation_name = const_cast<char*>(kFreshProcessProgram);
  program_invocation_short_name = const_cast<char*>(kFreshProcessProgram);
  argc = 2;
  argv = request.argv.data();
}

inline bool ReadFreshRequest(int fd, FreshRequest& request) {
  if (!FreshServerReadAll(fd, &request.head, sizeof request.head)) return false;
  request.strings.assign(request.head.bytes, '\0');
  return FreshServerReadAll(fd, request.strings.data(), request.strings.size());
}

// Whether the program's leak check is on: the sanitizer's options, the last
// "detect_leaks" of them counting.
inline bool FreshServerChecksLeaks() {
#if defined(__SANITIZE_ADDRESS__)
  const char* options = ::getenv("ASAN_OPTIONS");
  const std::string_view all = options ? options : "";
  const size_t last = all.rfind("detect_leaks=");
  return last == std::string_view::npos || all.substr(last + 13, 1) != "0";
#else
  return false;
#endif
}

// A fresh process's leak check names the frames of each leak it finds, to
// match them against the suppressions, and the symbolizer's first use reads
// the debug information of every library loaded (some 0.1 s of processor
// time). Read once in the server, before its first child, it is every
// child's already. Libraries a process opens later are read by no one: a
// frame of theirs is matched by its library's name alone, as the
// suppressions name them.
inline void FreshServerWarmSymbolizer() {
#if defined(__SANITIZE_ADDRESS__)
  static bool warmed = false;
  if (warmed || !FreshServerChecksLeaks()) return;
  warmed = true;
  char name[256];
  __sanitizer_symbolize_pc(reinterpret_cast<void*>(&FreshServerWarmSymbolizer), "%f", name, sizeof name);
#endif
}

// The server's loop: a child per request, waited for, its status sent
// back. Returns only in a child; the server ends when the socket closes.
inline void ServeFreshProcesses(int fd, FreshRequest& request) {
  for (;;) {
    if (!ReadFreshRequest(fd, request)) ::_exit(0);
    FreshServerWarmSymbolizer();
    const pid_t child = ::fork();
    if (child == 0) return;
    const int32_t started = child > 0 ? int32_t(child) : -1;
    const bool told = FreshServerWriteAll(fd, &started, sizeof started);
    if (child < 0) continue;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const int32_t ended = status;
    if (!told || !FreshServerWriteAll(fd, &ended, sizeof ended)) ::_exit(0);
  }
}

// At the test program's exit: the server's socket shut (which ends it even
// where a forked child of the program still holds a copy), the server
// waited for, so that its children's processor time counts as the
// program's.
inline void StopFreshProcessServer() {
  FreshServerState& state = FreshServer();
  if (state.server <= 0 || state.owner != ::getpid()) return;
  ::shutdown(state.socket, SHUT_RDWR);
  ::close(state.socket);
  while (::waitpid(state.server, nullptr, 0) < 0 && errno == EINTR) {
  }
  state = FreshServerState{};
}

// The server is gone: it is waited for and no longer asked.
inline void ForgetFreshProcessServer() {
  FreshServerState& state = FreshServer();
  ::close(state.socket);
  ::waitpid(state.server, nullptr, WNOHANG);
  state = FreshServerState{};
}

inline bool FreshServerWanted(int argc, char** argv) {
  const char* mark = ::getenv(kFreshProcessMark);
  const char* exec = ::getenv(kFreshProcessExecVariable);
  if ((mark && *mark) || (exec && *exec)) return false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (argument.substr(0, 31) == "--gtest_internal_run_death_test" || argument == "--gtest_list_tests") return false;
  }
  // A fork copies only the thread that forks: a lock another thread held
  // would stay taken in every child.
  return FreshServerThreadCount() == 1;
}

// Waits until a process that is not this one's child has ended.
inline void FreshServerWaitForEnd(pid_t pid) {
  const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return;
  pollfd ended{fd, POLLIN, 0};
  while (::poll(&ended, 1, -1) < 0 && errno == EINTR) {
  }
  ::close(fd);
}

}  // namespace freshserver

// The server's process id in the program that started it; -1 without one.
inline pid_t FreshProcessServerPid() {
  const freshserver::FreshServerState& state = freshserver::FreshServer();
  return state.owner == ::getpid() ? state.server : -1;
}

// Forks the server when this program may have one. Returns in the test
// program (argc and argv as they were) and in every fresh process the server
// makes (argc and argv those of the fresh process).
inline void StartFreshProcessServer(int& argc, char**& argv) {
  using namespace freshserver;
  if (!FreshServerWanted(argc, argv)) return;
  int sockets[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return;
  ::fflush(nullptr);
  const pid_t server = ::fork();
  if (server < 0) {
    ::close(sockets[0]);
    ::close(sockets[1]);
    return;
  }
  if (server > 0) {
    ::close(sockets[1]);
    FreshServerState& state = FreshServer();
    state.socket = sockets[0];
    state.server = server;
    state.owner = ::getpid();
    state.loadTimeEntries = LoadTimeEntries(environ);
    ::atexit(StopFreshProcessServer);
    return;
  }
  ::close(sockets[0]);
  // Lives as long as the fresh process: its environment points into it.
  static FreshRequest* request = new FreshRequest;
  ServeFreshProcesses(sockets[1], *request);
  BecomeFreshProcess(sockets[1], *request, argc, argv);
}

// Runs one fresh process through the server: true with its wait status, or
// false when the server cannot make it as an exec would (then nothing ran,
// or what ran has ended), and the caller executes the program itself.
inline bool AskFreshProcessServer(const std::string& filterArgument, char* const* environment,
                                  const std::string& outputPath, int& status) {
  using namespace freshserver;
  FreshServerState& state = FreshServer();
  const char* exec = ::getenv(kFreshProcessExecVariable);
  if (state.server <= 0 || state.owner != ::getpid() || (exec && *exec)) return false;
  // The server's copy of the program has loaded already, under the
  // program's first environment.
  if (LoadTimeEntries(environment) != state.loadTimeEntries) return false;
  std::string folder(4096, '\0');
  if (!::getcwd(folder.data(), folder.size())) return false;
  folder.resize(::strlen(folder.c_str()));
  std::string strings = filterArgument + '\0' + folder + '\0' + outputPath + '\0';
  for (char* const* e = environment; *e; ++e) strings += std::string(*e) + '\0';
  FreshRequestHead head;
  head.bytes = uint32_t(strings.size());
  head.umask = FreshServerUmask();
  sigset_t blocked;
  ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
  head.blocked = FreshServerSignalBits(blocked);
  head.ignored = FreshServerIgnoredSignals();
  int32_t child = -1;
  if (!FreshServerWriteAll(state.socket, &head, sizeof head) ||
      !FreshServerWriteAll(state.socket, strings.data(), strings.size()) ||
      !FreshServerReadAll(state.socket, &child, sizeof child)) {
    ForgetFreshProcessServer();
    return false;
  }
  if (child <= 0) return false;
  int32_t ended = 0;
  if (!FreshServerReadAll(state.socket, &ended, sizeof ended)) {
    // The server went while its child ran: once that child is gone too,
    // the caller runs the test again by itself.
    FreshServerWaitForEnd(pid_t(child));
    ForgetFreshProcessServer();
    return false;
  }
  status = int(ended);
  return true;
}

}  // namespace testsupport
