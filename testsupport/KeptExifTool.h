#pragma once
// One ExifTool kept running for a test (ToolOutput.h's exiftool requests):
// started at the test's first request with `-stay_open True -@ -`, each
// request written to it as an argument file ended by `-executeN`, its
// answer read up to "{readyN}". A perl start costs some 0.3 s of processor
// time; the test's later requests cost none.
//
// Rules:
//  - A request gives what a run of its own would give: the standard output
//    when the run's status would be 0, an empty answer otherwise. The status
//    comes back through `-echo3 ...${status}`, the request's last argument,
//    which the tool prints after the request's output (and its own echoes)
//    and before its ready mark.
//  - Only requests that the kept tool runs exactly as a new one would are
//    sent (KeptExifToolTakes); every other request, and every request where
//    the tool cannot be started or the caller is not the process's main
//    thread, is answered false so that the caller runs the tool once.
//  - The tool is ended at each test's end (the test programs' main calls
//    StopKeptExifTool), so that no test meets another's tool among its
//    children, and at the process's exit. It is started through setpriv
//    with a death signal, so that it ends with the thread that started it
//    (the main thread) when the process dies without its exit.
//  - It was started under one environment, working folder and umask; a
//    request under others starts a new tool. A forked copy of the process
//    never uses or ends its parent's tool.
//  - One request at a time (a lock); any thread may ask.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace testsupport {

namespace keptexiftool {

// Options with global effects that outlive one request (a module loaded, a
// configuration read, the previous request's status read), options whose
// value is the next argument, and options that answer without a file (the
// kept tool never prints the help a run of its own prints when it was given
// nothing to do), lower case and without the leading dash.
inline bool KeptExifToolRefusedOption(std::string_view name) {
  static constexpr std::string_view kRefused[] = {
      "use",       "config",   "stay_open", "common_args", "@",          "k",        "pause",      "api",
      "userparam", "lang",     "d",         "dateformat",  "c",          "coordformat", "charset", "csvdelim",
      "ext",       "extension", "ext+",     "extension+",  "i",          "ignore",   "x",          "exclude",
      "p",         "printformat", "w",      "textout",     "w+",         "w!",       "srcfile",    "tagsfromfile",
      "addtagsfromfile", "alltagsfromfile", "geotag", "geosync", "globaltimeshift", "sep", "separator",
      "password",  "progress", "fileorder", "listitem",    "htmlformat", "h",        "php",        "csv",
      "delete_original", "restore_original", "o",        "out"};
  for (std::string_view refused : kRefused)
    if (name == refused) return true;
  const auto starts = [&](std::string_view head) { return name.substr(0, head.size()) == head; };
  return starts("execute") || starts("efile") || starts("if") || starts("list") ||
         starts("fileorder") || starts("csv") || starts("ver");
}

// Whether the tool reads the argument from its argument file as it stands:
// the file's reader drops empty lines and comment lines, strips leading
// white space and line ends, and removes white space around the "=" of a
// tag assignment.
inline bool KeptExifToolPlainLine(std::string_view argument) {
  if (argument.empty() || argument.front() == '#' || std::isspace(static_cast<unsigned char>(argument.front())))
    return false;
  if (argument.find_first_of("\r\n") != std::string_view::npos) return false;
  if (argument.front() != '-') return true;
  // "-TAG", "-GROUP:TAG" or "-TAG#", then white space, "=", "+=", "-=" or "<=", then one space: altered.
  size_t at = 1;
  while (at < argument.size() &&
         (std::isalnum(static_cast<unsigned char>(argument[at])) || argument[at] == '_' || argument[at] == '-' ||
          argument[at] == ':'))
    ++at;
  if (at == 1) return true;
  if (at < argument.size() && argument[at] == '#') ++at;
  const size_t spaces = at;
  while (at < argument.size() && std::isspace(static_cast<unsigned char>(argument[at]))) ++at;
  const bool spaced = at != spaces;
  if (at < argument.size() && (argument[at] == '+' || argument[at] == '-' || argument[at] == '<')) ++at;
  if (at >= argument.size() || argument[at] != '=') return true;
  return !spaced && (at + 1 >= argument.size() || argument[at + 1] != ' ');
}

inline std::string KeptExifToolLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace keptexiftool

// Whether the kept tool runs the request (the program and its arguments)
// exactly as a run of its own would: plain argument lines, no option of
// lasting or value-taking effect, no MWG tag (its module changes the tag
// tables for good), no "$OK" (the previous request's status), no standard
// input, and at least one file.
inline bool KeptExifToolTakes(const std::vector<std::string>& arguments) {
  using namespace keptexiftool;
  if (arguments.size() < 2 || arguments.front() != "exiftool") return false;
  bool file = false;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!KeptExifToolPlainLine(argument)) return false;
    const std::string lower = KeptExifToolLower(argument);
    if (lower.find("mwg:") != std::string::npos || lower.find("$ok") != std::string::npos ||
        lower.find("${ok") != std::string::npos || lower.find("execute") != std::string::npos)
      return false;
    if (argument == "-" || argument == "--") return false;
    if (argument.front() != '-') {
      file = true;
      continue;
    }
    const std::string_view name = std::string_view(lower).substr(lower.size() > 1 && lower[1] == '-' ? 2 : 1);
    if (KeptExifToolRefusedOption(name)) return false;
    // An echo's text is its option's own (the request's status mark follows it).
    if (name == "echo" || (name.size() == 5 && name.substr(0, 4) == "echo" && name[4] >= '1' && name[4] <= '4')) {
      if (i + 1 >= arguments.size() || !KeptExifToolPlainLine(arguments[i + 1])) return false;
      ++i;
    }
  }
  return file;
}

namespace keptexiftool {

// The tool of this process, while one runs.
struct KeptExifToolState {
  std::mutex lock;
  pid_t pid = -1;
  pid_t owner = -1;
  int socket = -1;
  unsigned long requests = 0;
  // The number the running tool's first request has.
  unsigned long firstRequest = 0;
  std::vector<std::string> environment;
  std::string folder;
  unsigned umask = 0;
  bool exitHook = false;
};

inline KeptExifToolState& KeptExifTool() {
  // Never destroyed: the exit hook and late requests may come after static destruction.
  static KeptExifToolState* state = new KeptExifToolState;
  return *state;
}

inline std::vector<std::string> KeptExifToolEnvironment() {
  std::vector<std::string> entries;
  for (char** e = environ; e && *e; ++e) entries.emplace_back(*e);
  return entries;
}

inline std::string KeptExifToolFolder() {
  char folder[4096];
  return ::getcwd(folder, sizeof folder) ? std::string(folder) : std::string();
}

// The process's umask, read without setting it (which another thread's new
// file would meet).
inline unsigned KeptExifToolUmask() {
  FILE* status = ::fopen("/proc/self/status", "re");
  if (!status) return ~0u;
  unsigned mask = ~0u;
  char line[256];
  while (::fgets(line, sizeof line, status))
    if (::sscanf(line, "Umask: %o", &mask) == 1) break;
  ::fclose(status);
  return mask;
}

inline void KeptExifToolEnd(KeptExifToolState& state) {
  if (state.pid > 0 && state.owner == ::getpid()) {
    // Between requests the tool only waits for the next one: nothing of a
    // request is left to finish.
    ::kill(state.pid, SIGKILL);
    while (::waitpid(state.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (state.socket >= 0 && state.owner == ::getpid()) ::close(state.socket);
  state.pid = -1;
  state.socket = -1;
  state.owner = -1;
}

inline bool KeptExifToolStart(KeptExifToolState& state) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The test's own descriptors stay its own: a pipe end held by the tool
  // would keep the pipe open for as long as the tool runs.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  const char* argv[] = {"setpriv", "--pdeathsig", "KILL", "exiftool", "-stay_open", "True", "-@", "-", nullptr};
  pid_t pid = -1;
  const int spawned =
      ::posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  if (spawned != 0) {
    ::close(ends[0]);
    return false;
  }
  state.pid = pid;
  state.owner = ::getpid();
  state.socket = ends[0];
  state.environment = KeptExifToolEnvironment();
  state.folder = KeptExifToolFolder();
  state.umask = KeptExifToolUmask();
  state.firstRequest = state.requests;
  if (!state.exitHook) {
    state.exitHook = true;
    ::atexit([] {
      KeptExifToolState& kept = KeptExifTool();
      std::lock_guard<std::mutex> guard(kept.lock);
      KeptExifToolEnd(kept);
    });
  }
  return true;
}

inline bool KeptExifToolSend(int socket, const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    const ssize_t n = ::send(socket, text.data() + at, text.size() - at, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += size_t(n);
  }
  return true;
}

// The request's output and status from what the tool wrote so far: whole
// once it ends with the ready mark, preceded by the status mark, digits and
// a line end.
inline bool KeptExifToolAnswer(const std::string& written, const std::string& statusMark, const std::string& ready,
                               std::string& output, int& status) {
  if (written.size() < statusMark.size() + ready.size() + 2) return false;
  if (written.compare(written.size() - ready.size(), ready.size(), ready) != 0) return false;
  const size_t end = written.size() - ready.size();
  if (written[end - 1] != '\n') return false;
  const size_t mark = written.rfind(statusMark, end);
  if (mark == std::string::npos) return false;
  const size_t digits = mark + statusMark.size();
  if (digits >= end - 1) return false;
  int value = 0;
  for (size_t at = digits; at < end - 1; ++at) {
    if (!std::isdigit(static_cast<unsigned char>(written[at]))) return false;
    value = value * 10 + (written[at] - '0');
  }
  output = written.substr(0, mark);
  status = value;
  return true;
}

// One request to a running tool; false when the tool went away.
inline bool KeptExifToolRequest(KeptExifToolState& state, const std::vector<std::string>& arguments,
                                std::string& answer, bool& delivered) {
  const std::string number = std::to_string(++state.requests);
  const std::string statusMark = "=exit" + number + "=";
  const std::string ready = "{ready" + number + "}\n";
  // The mark is the last text echoed after the request: the request's own
  // echoes come before it, as a run of its own prints them.
  std::string request;
  for (size_t i = 1; i < arguments.size(); ++i) request += arguments[i] + "\n";
  request += "-echo3\n" + statusMark + "${status}\n-execute" + number + "\n";
  delivered = false;
  if (!KeptExifToolSend(state.socket, request)) return false;
  delivered = true;
  std::string written;
  char buffer[65536];
  std::string output;
  int status = -1;
  while (!KeptExifToolAnswer(written, statusMark, ready, output, status)) {
    const ssize_t n = ::recv(state.socket, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written.append(buffer, size_t(n));
  }
  answer = status == 0 ? std::move(output) : std::string();
  return true;
}

}  // namespace keptexiftool

// Runs the request on the kept tool: true with its answer in `answer`, or
// false when the caller is to run the tool once itself. `first`, when given,
// tells whether the request was the first of its tool.
inline bool KeptExifToolOutput(const std::vector<std::string>& arguments, std::string& answer,
                               bool* first = nullptr) {
  using namespace keptexiftool;
  if (!KeptExifToolTakes(arguments)) return false;
  KeptExifToolState& state = KeptExifTool();
  std::lock_guard<std::mutex> guard(state.lock);
  // A forked copy holds its parent's tool: it forgets it, leaving it running.
  if (state.owner != -1 && state.owner != ::getpid()) {
    state.pid = -1;
    state.socket = -1;
    state.owner = -1;
  }
  if (state.pid > 0 && (state.environment != KeptExifToolEnvironment() || state.folder != KeptExifToolFolder() ||
                        state.umask != KeptExifToolUmask()))
    KeptExifToolEnd(state);
  const bool mainThread = ::syscall(SYS_gettid) == ::getpid();
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (state.pid <= 0 && (!mainThread || !KeptExifToolStart(state))) return false;
    if (first) *first = state.requests == state.firstRequest;
    bool delivered = false;
    if (KeptExifToolRequest(state, arguments, answer, delivered)) return true;
    KeptExifToolEnd(state);
    // The tool went before it had the request: a new one may take it. Gone
    // with the request, it may have run part of it; that run failed.
    if (delivered) {
      answer.clear();
      return true;
    }
  }
  return false;
}

// The kept tool's process id; -1 while none runs.
inline pid_t KeptExifToolPidForTesting() {
  keptexiftool::KeptExifToolState& state = keptexiftool::KeptExifTool();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.owner == ::getpid() ? state.pid : -1;
}

// Ends the kept tool, if one runs (at a test's end).
inline void StopKeptExifTool() {
  keptexiftool::KeptExifToolState& state = keptexiftool::KeptExifTool();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.owner == ::getpid()) keptexiftool::KeptExifToolEnd(state);
}

}  // namespace testsupport
