#include "posix/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;

namespace posix {

namespace {

// A pipe whose ends close on exec; the child's ends are duplicated onto its
// standard descriptors by the spawn, which clears that flag on the copies.
bool ChildProcessPipe(UniqueFd& readEnd, UniqueFd& writeEnd) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  readEnd.Reset(ends[0]);
  writeEnd.Reset(ends[1]);
  return true;
}

// Whether the child has ended, reaping it then.
bool ChildProcessReaped(pid_t pid, int options) {
  int status = 0;
  const pid_t r = RetryAfterSignal([&] { return ::waitpid(pid, &status, options); });
  return r == pid || (r < 0 && errno == ECHILD);
}

}  // namespace

const std::vector<std::string>& WithheldVariables() {
  static const std::vector<std::string> names = {"ORVIDA_TEXTCODER_KEY"};
  return names;
}

std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> entries;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    bool withheld = false;
    for (const std::string& secret : WithheldVariables()) withheld = withheld || name == secret;
    if (!withheld) entries.emplace_back(entry);
  }
  return entries;
}

std::vector<char*> EnvironmentPointers(std::vector<std::string>& entries) {
  std::vector<char*> pointers;
  pointers.reserve(entries.size() + 1);
  for (std::string& e : entries) pointers.push_back(e.data());
  pointers.push_back(nullptr);
  return pointers;
}

ProgramStart::ProgramStart() {
  if ((m_failed = posix_spawn_file_actions_init(&m_actions)) != 0) return;
  m_haveActions = true;
  if ((m_failed = posix_spawnattr_init(&m_attributes)) != 0) return;
  m_haveAttributes = true;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&m_attributes, 0);
  posix_spawnattr_setsigmask(&m_attributes, &none);
  posix_spawnattr_setsigdefault(&m_attributes, &all);
}

ProgramStart::~ProgramStart() {
  if (m_haveActions) posix_spawn_file_actions_destroy(&m_actions);
  if (m_haveAttributes) posix_spawnattr_destroy(&m_attributes);
}

void ProgramStart::Place(int fd, int target) {
  if (m_failed == 0) m_failed = posix_spawn_file_actions_adddup2(&m_actions, fd, target);
}

void ProgramStart::Open(int target, const char* path, int flags) {
  if (m_failed == 0) m_failed = posix_spawn_file_actions_addopen(&m_actions, target, path, flags, 0);
}

void ProgramStart::ChangeFolder(const char* folder) {
  if (m_failed == 0) m_failed = posix_spawn_file_actions_addchdir_np(&m_actions, folder);
}

int ProgramStart::Start(const std::string& program, bool searchPath, const std::vector<std::string>& argv, pid_t& pid) {
  if (m_failed != 0) return m_failed;
  // Last, so that the descriptors placed above were copied from first.
  if (const int failed = posix_spawn_file_actions_addclosefrom_np(&m_actions, 3); failed != 0) return failed;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> environment = ChildEnvironment();
  const std::vector<char*> envp = EnvironmentPointers(environment);
  return searchPath ? posix_spawnp(&pid, program.c_str(), &m_actions, &m_attributes, args.data(), envp.data())
                    : posix_spawn(&pid, program.c_str(), &m_actions, &m_attributes, args.data(), envp.data());
}

int StartUnattended(const std::string& program, bool searchPath, const std::vector<std::string>& argv) {
  pid_t pid = 0;
  if (const int failed = ProgramStart().Start(program, searchPath, argv, pid); failed != 0) return failed;
  try {
    std::thread([pid] { ChildProcessReaped(pid, 0); }).detach();
  } catch (const std::system_error&) {
    // The program runs all the same; it stays unreaped until this program ends.
  }
  return 0;
}

std::optional<ChildProcess> ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments) {
  UniqueFd childIn, input, output, childOut;
  if (!ChildProcessPipe(childIn, input) || !ChildProcessPipe(output, childOut)) return std::nullopt;
  ProgramStart start;
  start.Place(childIn.Get(), 0);
  start.Place(childOut.Get(), 1);
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  pid_t pid = 0;
  if (const int failed = start.Start(program, false, argv, pid); failed != 0) {
    errno = failed;
    return std::nullopt;
  }
  return ChildProcess(pid, std::move(input), std::move(output));
}

ChildProcess::ChildProcess(pid_t pid, UniqueFd input, UniqueFd output)
    : m_pid(pid), m_input(std::move(input)), m_output(std::move(output)) {}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_pid(std::exchange(other.m_pid, 0)), m_input(std::move(other.m_input)), m_output(std::move(other.m_output)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    End(std::chrono::seconds(5));
    m_pid = std::exchange(other.m_pid, 0);
    m_input = std::move(other.m_input);
    m_output = std::move(other.m_output);
  }
  return *this;
}

ChildProcess::~ChildProcess() { End(std::chrono::seconds(5)); }

bool ChildProcess::WaitForOutput(std::chrono::milliseconds limit) const {
  pollfd p{m_output.Get(), POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const int r = ::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    if (r > 0) return true;
    if (r == 0 || errno != EINTR) return false;
  }
}

bool ChildProcess::ReadExactly(void* buffer, size_t length, std::chrono::steady_clock::time_point deadline) const {
  size_t got = 0;
  while (got < length) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() < 0 || !WaitForOutput(left)) return false;
    const ssize_t n =
        RetryAfterSignal([&] { return ::read(m_output.Get(), static_cast<char*>(buffer) + got, length - got); });
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

bool ChildProcess::WriteInput(const void* buffer, size_t length) const {
  // A child that has ended must not end the caller with SIGPIPE.
  size_t done = 0;
  while (done < length) {
    const ssize_t n = WriteWithoutSigpipe(m_input.Get(), static_cast<const char*>(buffer) + done, length - done);
    if (n < 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void ChildProcess::Kill() {
  if (m_pid > 0) ::kill(-m_pid, SIGKILL);
}

void ChildProcess::End(std::chrono::milliseconds grace) {
  if (m_pid <= 0) return;
  m_input.Reset();
  // The helper ends when its input does; its output is drained meanwhile so
  // a reply it was writing cannot hold it.
  const auto deadline = std::chrono::steady_clock::now() + grace;
  char sink[4096];
  while (!ChildProcessReaped(m_pid, WNOHANG)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      Kill();
      ChildProcessReaped(m_pid, 0);
      break;
    }
    // Readable output or its end; the child's exit is seen on the next round.
    if (m_output && WaitForOutput(std::min(left, std::chrono::milliseconds(50))) &&
        RetryAfterSignal([&] { return ::read(m_output.Get(), sink, sizeof sink); }) <= 0)
      m_output.Reset();
    else if (!m_output)
      ::usleep(1000);
  }
  m_output.Reset();
  m_pid = 0;
}

}  // namespace posix
