// Child processes over posix_spawn, one process group each; their consoles'
// Ctrl+C as SIGINT to that group.
//
// Each child has a monitor thread that waits for its end by its process id
// (waitid with WNOWAIT, so the child stays unreaped), marks its handles
// signalled, and reaps it once the last holder has let it go.
#include "win32/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

#include "win32/HandleObject.h"
#include "win32/Paths.h"
#include "posix/Fd.h"
#include "processes/PipeIo.h"
#include "processes/ProcessInternal.h"
#include "win32/TextConv.h"
#include "threads/Waitable.h"
#include "win32/WinError.h"
#include "kernel/Fail.h"

namespace plat::detail {
namespace {

// The children whose holds are alive, by process id (for AttachConsole).
struct ChildTable {
  // May be taken while the console's mutex is held, as AttachConsole does, so code that holds this
  // one must not go on to lock the console's.
  std::mutex mutex;
  // Weak, so the table keeps no child unreaped by itself; ~ChildHold takes the entry out.
  std::unordered_map<pid_t, std::weak_ptr<ChildHold>> holds;
};

ChildTable& Children() {
  // Never destroyed, so a hold let go while the process exits still finds the mutex and the map.
  static ChildTable* table = new ChildTable;
  return *table;
}

// The process handle and the primary-thread handle of a child.
class ProcessObject final : public Waitable {
 public:
  explicit ProcessObject(std::shared_ptr<ChildHold> hold) : hold(std::move(hold)) {}
  bool Signalled() const override { return hold->Record().exited.load(); }
  // Shared with the child's other handles, jobs and console attachment. While one of them lives,
  // the child stays unreaped and its process id cannot pass to another process.
  const std::shared_ptr<ChildHold> hold;
};

// Signalled together with the process, at the child's end. HoldOfProcess looks for a
// ProcessObject, so this type of its own keeps a thread handle from standing in for a process
// handle.
class PrimaryThreadObject final : public Waitable {
 public:
  explicit PrimaryThreadObject(std::shared_ptr<ChildHold> hold) : hold(std::move(hold)) {}
  bool Signalled() const override { return hold->Record().exited.load(); }
  const std::shared_ptr<ChildHold> hold;
};

// The caller holds record.mutex, under which KillChildGroup writes terminateAsked and
// terminateCode. A child that returns 3 gives 3, one ended by SIGSEGV (11) gives 128 + 11 = 139,
// and a SIGKILL nobody asked for here gives 137.
DWORD ExitCodeOf(const siginfo_t& info, const ChildRecord& record) {
  if (info.si_code == CLD_EXITED) return static_cast<DWORD>(info.si_status) & 0xFF;
  const int sig = info.si_status;
  // The asked-for code counts only if SIGKILL really ended the child. One that exited by itself
  // just before the kill has CLD_EXITED and keeps its own code.
  if (sig == SIGKILL && record.terminateAsked) return record.terminateCode;
  if (sig == SIGINT) return STATUS_CONTROL_C_EXIT;
  return 128u + static_cast<DWORD>(sig);
}

// Takes the record and not a ChildHold: a hold kept here would never be let go, released would
// stay false and the thread would wait for itself forever.
void MonitorChild(std::shared_ptr<ChildRecord> record) {
  siginfo_t info = {};
  int r = posix::RetryAfterSignal([&] {
    info = {};
    return ::waitid(P_PID, static_cast<id_t>(record->pid), &info, WEXITED | WNOWAIT);
  });
  // Failing here means another part of the program reaped the child.
  DWORD code = 1;
  // When the wait failed there is no status to read, and the code stays 1.
  if (r == 0) {
    std::lock_guard<std::mutex> lock(record->mutex);
    code = ExitCodeOf(info, *record);
  }
  // The code is stored before the flag, because GetExitCodeProcess reads exited without the
  // record's mutex and takes exitCode as final once it is true.
  ChangeWaitState([&] {
    record->exitCode = code;
    record->exited = true;
  });
  {
    std::unique_lock<std::mutex> lock(record->mutex);
    // The predicate also covers a last hold that went before this thread got here; no notification
    // would follow then.
    record->releasedChanged.wait(lock, [&] { return record->released; });
  }
  // The same wait without WNOWAIT reaps the child and frees its process id. It is left out if the
  // first wait failed, as there is then no child to reap.
  if (r == 0) posix::RetryAfterSignal([&] { return ::waitid(P_PID, static_cast<id_t>(record->pid), &info, WEXITED); });
}

// The console the calling program is attached to (a child's), and the Ctrl+C flag.
struct ConsoleState {
  std::mutex mutex;
  // Keeps the attached child unreaped even after its handles are closed, so its group can still be
  // signalled.
  std::shared_ptr<ChildHold> attached;
  bool ignoreCtrlC = false;
};

ConsoleState& Console() {
  static ConsoleState* state = new ConsoleState;
  return *state;
}


// True for "C:tool", "bin/tool" and ".\tool", false for "tool". The answer decides between mapping
// the name as a Windows path and looking it up in PATH.
bool HasPathSyntax(std::u16string_view program) {
  return program.find_first_of(u"\\/:") != std::u16string_view::npos;
}

DWORD SpawnError(int err, bool byPath, const std::u16string& normalized) {
  switch (err) {
    // For a bare name normalized is empty, so only a path can be examined further.
    case ENOENT: return byPath ? MissingPathError(normalized) : ERROR_FILE_NOT_FOUND;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    default: return Win32ErrorFromErrno(err);
  }
}

}  // namespace

ChildHold::ChildHold(std::shared_ptr<ChildRecord> record) : m_record(std::move(record)) {}

// Runs when the last holder goes. The table entry is removed before released is set: after that
// the monitor may reap the child, and a new child with the same process id may enter itself in the
// table.
ChildHold::~ChildHold() {
  {
    ChildTable& t = Children();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.holds.find(m_record->pid);
    // This hold's own weak pointer has already expired when its destructor runs; an entry that is
    // still alive belongs to another hold and stays.
    if (it != t.holds.end() && it->second.expired()) t.holds.erase(it);
  }
  {
    // Without the mutex the flag could change between the monitor's test and its sleep, and the
    // wake-up would be lost.
    std::lock_guard<std::mutex> lock(m_record->mutex);
    m_record->released = true;
  }
  m_record->releasedChanged.notify_all();
}

// Null for a handle that is not a child's process handle; the callers then return FALSE without
// setting an error of their own.
std::shared_ptr<ChildHold> HoldOfProcess(HANDLE hProcess) {
  std::shared_ptr<ProcessObject> process = LookupHandleAs<ProcessObject>(hProcess);
  return process ? process->hold : nullptr;
}

// The caller must keep a ChildHold for the whole call, or the id could be reaped and reused before
// the signal. TerminateProcess passes onlyRunning as true, while a job passes false to reach what
// an ended child left running in its group.
bool KillChildGroup(ChildRecord& record, DWORD exitCode, bool onlyRunning) {
  if (onlyRunning && record.exited.load()) return false;
  {
    // Noted before the signal, since the monitor may see the end at once and ask for the code. The
    // first request wins: codes 5 and then 9 report 5.
    std::lock_guard<std::mutex> lock(record.mutex);
    if (!record.terminateAsked) {
      record.terminateCode = exitCode;
      record.terminateAsked = true;
    }
  }
  // The group id is the child's process id, which stays its own while it is unreaped.
  if (::kill(-record.pid, SIGKILL) != 0) ::kill(record.pid, SIGKILL);
  return true;
}

}  // namespace plat::detail

namespace plat {

// Splits into the program name and its arguments, each with its own quoting rules. The line "C:\my
// dir\t.exe" -v "a b", quotes included, gives C:\my dir\t.exe, -v and a b. An empty or blank line
// gives no entries.
std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
  std::vector<std::u16string> args;
  size_t i = 0;
  const size_t n = line.size();
  auto blank = [&](size_t k) { return line[k] == u' ' || line[k] == u'\t'; };
  // The program name: quotes switch quoting on and off, nothing is escaped.
  while (i < n && blank(i)) ++i;
  if (i >= n) return args;
  {
    std::u16string program;
    bool quoted = false;
    // A backslash is an ordinary character here, so a quoted folder name ending in one still
    // closes at its quote.
    for (; i < n && (quoted || !blank(i)); ++i) {
      if (line[i] == u'"')
        quoted = !quoted;
      else
        program += line[i];
    }
    args.push_back(std::move(program));
  }
  for (;;) {
    while (i < n && blank(i)) ++i;
    if (i >= n) break;
    std::u16string arg;
    bool quoted = false;
    while (i < n && (quoted || !blank(i))) {
      if (line[i] == u'\\') {
        // Backslashes matter only in front of a quote, so the whole run is counted before
        // deciding. Two and a quote give one backslash and a quote that groups; three and a quote
        // give one backslash and a literal quote; a run before anything else is kept as it is.
        size_t slashes = 0;
        while (i < n && line[i] == u'\\') {
          ++slashes;
          ++i;
        }
        if (i < n && line[i] == u'"') {
          arg.append(slashes / 2, u'\\');
          if (slashes % 2) {
            arg += u'"';
            ++i;
          }
          // An even count leaves the quote to group.
        } else {
          arg.append(slashes, u'\\');
        }
        continue;
      }
      if (line[i] == u'"') {
        // Inside quotes a doubled quote is one literal quote and quoting goes on: "a""b" gives
        // a"b.
        if (quoted && i + 1 < n && line[i + 1] == u'"') {
          arg += u'"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
        continue;
      }
      arg += line[i++];
    }
    // Added even when empty, so that "" passes an empty argument.
    args.push_back(std::move(arg));
  }
  return args;
}

// The inverse of SplitCommandLine, which gives the same arguments back from the line. False, with
// line left empty, for what cannot be written: a program name that is empty or contains a quote,
// for which there is no escape, or a null character, which would end the line early.
bool JoinCommandLine(const std::vector<std::u16string>& arguments, std::u16string& line) {
  line.clear();
  if (arguments.empty() || arguments[0].empty() || arguments[0].find(u'"') != std::u16string::npos) return false;
  for (const std::u16string& argument : arguments)
    if (argument.find(u'\0') != std::u16string::npos) return false;
  line = u"\"" + arguments[0] + u"\"";
  for (size_t k = 1; k < arguments.size(); ++k) {
    // Quoted without exception, so that empty arguments and those with blanks survive the split.
    line += u" \"";
    size_t slashes = 0;
    for (char16_t c : arguments[k]) {
      if (c == u'\\') {
        ++slashes;
      } else {
        // Backslashes before a quote are doubled and the quote escaped.
        if (c == u'"') line.append(slashes + 1, u'\\');
        slashes = 0;
      }
      line += c;
    }
    // Before the closing quote, every backslash is doubled.
    line.append(slashes, u'\\');
    line += u'"';
  }
  return true;
}

}  // namespace plat

using plat::detail::ChildHold;
using plat::detail::ChildRecord;

// Everything that can be refused is checked before the start, so those failures leave no child
// behind. After the start come the monitor, the hold, the table entry and last the two handles.
// The security attributes and the inherit flag have no effect.
BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL, DWORD dwCreationFlags, LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory,
                    LPSTARTUPINFOW lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation) {
  using plat::detail::FailWith;
  if (!lpStartupInfo || !lpProcessInformation || (!lpApplicationName && !lpCommandLine))
    return FailWith(ERROR_INVALID_PARAMETER);
  // The child runs as soon as it is spawned, so a suspended start is refused rather than ignored.
  if (dwCreationFlags & CREATE_SUSPENDED) return FailWith(ERROR_NOT_SUPPORTED);
  if (lpEnvironment) return FailWith(ERROR_NOT_SUPPORTED);

  std::vector<std::u16string> args;
  if (lpCommandLine) args = plat::SplitCommandLine(std::u16string_view(lpCommandLine, plat::StrLen(lpCommandLine)));
  // The application name wins if both are given, and the command line then supplies only the
  // arguments.
  const std::u16string program =
      lpApplicationName ? std::u16string(lpApplicationName, plat::StrLen(lpApplicationName))
                        : (args.empty() ? std::u16string() : args[0]);
  if (program.empty()) return FailWith(ERROR_FILE_NOT_FOUND);

  // The program: a Windows path, mapped, or a bare name looked up in PATH.
  const bool byPath = plat::detail::HasPathSyntax(program);
  std::string target;
  std::u16string normalized;
  if (byPath) {
    // The normalized path is kept for SpawnError, should the program turn out to be missing.
    if (DWORD e = plat::MapWindowsPath(program, &normalized, &target)) return FailWith(e);
  } else {
    target = plat::ToUtf8(program);
  }

  // The folder the child starts in.
  const std::u16string folder = lpCurrentDirectory
                                    ? std::u16string(lpCurrentDirectory, plat::StrLen(lpCurrentDirectory))
                                    : plat::CurrentFolder();
  std::string posixFolder;
  {
    struct stat st;
    // Checked ahead of the start, so that a bad folder gets its own error and is not mistaken for
    // a missing program.
    if (plat::MapWindowsPath(folder, nullptr, &posixFolder) != ERROR_SUCCESS ||
        ::stat(posixFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return FailWith(lpCurrentDirectory ? ERROR_DIRECTORY : ERROR_CURRENT_DIRECTORY);
  }

  std::vector<std::string> argStorage;
  // With an application name the child sees the command line's first word as its own name: the
  // line "t -v" gives t and -v, whichever program runs. Otherwise it sees the target.
  argStorage.push_back(lpApplicationName && !args.empty() ? plat::ToUtf8(args[0]) : target);
  for (size_t k = 1; k < args.size(); ++k) argStorage.push_back(plat::ToUtf8(args[k]));

  // A group of its own, no signal blocked, only these descriptors, the
  // environment without our secrets.
  posix::ProgramStart start;
  // Copies above 2 of the standard handles' descriptors, kept until the start.
  posix::UniqueFd stdFds[3];
  if (lpStartupInfo->dwFlags & STARTF_USESTDHANDLES) {
    // In descriptor order, so that index k is also the child's descriptor number.
    const HANDLE handles[3] = {lpStartupInfo->hStdInput, lpStartupInfo->hStdOutput, lpStartupInfo->hStdError};
    for (int k = 0; k < 3; ++k) {
      const int fd =
          handles[k] && handles[k] != INVALID_HANDLE_VALUE ? plat::detail::DescriptorOfHandle(handles[k]) : -1;
      if (fd >= 0) {
        // A copy above 2, so that placing one descriptor cannot overwrite another still to be placed.
        stdFds[k].Reset(::fcntl(fd, F_DUPFD_CLOEXEC, 3));
        if (!stdFds[k]) return FailWith(plat::Win32ErrorFromErrno(errno));
        start.Place(stdFds[k].Get(), k);
      } else {
        // A null or invalid handle, or one with no descriptor behind it, becomes /dev/null: input
        // reads as ended and output is dropped.
        start.Open(k, "/dev/null", k == 0 ? O_RDONLY : O_WRONLY);
      }
    }
  }
  start.ChangeFolder(posixFolder.c_str());

  pid_t pid = 0;
  const int err = start.Start(target, !byPath, argStorage, pid);
  if (err != 0) return FailWith(plat::detail::SpawnError(err, byPath, normalized));

  auto record = std::make_shared<ChildRecord>();
  record->pid = pid;
  try {
    // The monitor may run before the hold exists, but it does not reap until a hold's destructor
    // sets released. The id is therefore still this child's below, even if the child has already
    // ended.
    std::thread(plat::detail::MonitorChild, record).detach();
  } catch (const std::system_error&) {
    // Without its monitor the child could be neither waited for nor reaped.
    ::kill(-pid, SIGKILL);
    int status;
    ::waitpid(pid, &status, 0);
    return FailWith(ERROR_NOT_ENOUGH_MEMORY);
  }
  auto hold = std::make_shared<ChildHold>(record);
  {
    plat::detail::ChildTable& t = plat::detail::Children();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.holds[pid] = hold;
  }
  // Each handle's object shares the hold, so closing one of the two does not let the child be
  // reaped.
  lpProcessInformation->hProcess = plat::RegisterHandle(std::make_shared<plat::detail::ProcessObject>(hold));
  lpProcessInformation->hThread = plat::RegisterHandle(std::make_shared<plat::detail::PrimaryThreadObject>(hold));
  lpProcessInformation->dwProcessId = static_cast<DWORD>(pid);
  // On Linux a process's first thread has the process's id.
  lpProcessInformation->dwThreadId = static_cast<DWORD>(pid);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
  std::shared_ptr<ChildHold> hold = plat::detail::HoldOfProcess(hProcess);
  if (!hold) return FALSE;
  if (!lpExitCode) return plat::detail::FailWith(ERROR_INVALID_PARAMETER);
  const ChildRecord& r = hold->Record();
  *lpExitCode = r.exited.load() ? r.exitCode.load() : static_cast<DWORD>(STILL_ACTIVE);
  return TRUE;
}

BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode) {
  // Tried first, because HoldOfProcess knows only the children started here.
  if (auto other = plat::LookupHandleAs<plat::detail::OtherProcessObject>(hProcess))
    return plat::detail::KillOtherProcess(*other) ? TRUE : plat::detail::FailWith(ERROR_ACCESS_DENIED);
  std::shared_ptr<ChildHold> hold = plat::detail::HoldOfProcess(hProcess);
  if (!hold) return FALSE;
  // A child that has already ended is refused, even if processes it started still run in its
  // group.
  if (!plat::detail::KillChildGroup(hold->Record(), uExitCode, true))
    return plat::detail::FailWith(ERROR_ACCESS_DENIED);
  return TRUE;
}

DWORD GetProcessId(HANDLE Process) {
  if (Process == reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1))) return GetCurrentProcessId();
  return static_cast<DWORD>(plat::detail::ProcessIdOfHandle(Process));
}

HANDLE OpenProcess(DWORD, BOOL, DWORD dwProcessId) {
  const pid_t pid = static_cast<pid_t>(dwProcessId);
  // Also catches ids above 2147483647, which turn negative in the cast.
  if (pid <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  {
    // A child of ours gets a handle that shares its record, as its start gave.
    plat::detail::ChildTable& t = plat::detail::Children();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.holds.find(pid);
    // The entry can outlive its hold for a moment, until ~ChildHold gets the mutex; the id is then
    // opened like any other process's.
    if (it != t.holds.end())
      if (std::shared_ptr<ChildHold> hold = it->second.lock())
        return plat::RegisterHandle(std::make_shared<plat::detail::ProcessObject>(std::move(hold)));
  }
  // The descriptor stands for the process itself and not its number, so later reuse of the id does
  // not redirect it.
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) {
    SetLastError(errno == ESRCH || errno == EINVAL ? ERROR_INVALID_PARAMETER : plat::Win32ErrorFromErrno(errno));
    return nullptr;
  }
  struct stat st;
  const std::string procFolder = "/proc/" + std::to_string(pid);
  // The folder's owner is the process's effective user; another user's process is refused, and so
  // is one whose folder is gone by now.
  if (::stat(procFolder.c_str(), &st) != 0 || st.st_uid != ::geteuid()) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return plat::RegisterHandle(std::make_shared<plat::detail::OtherProcessObject>(fd, pid));
}

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE HandlerRoutine, BOOL Add) {
  if (HandlerRoutine) return plat::detail::FailWith(ERROR_NOT_SUPPORTED);
  plat::detail::ConsoleState& c = plat::detail::Console();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.ignoreCtrlC = Add != FALSE;
  return TRUE;
}

// Attaches to a child started here, one at a time: FreeConsole must come before the next.
// ATTACH_PARENT_PROCESS finds no hold and fails like an unknown id.
BOOL AttachConsole(DWORD dwProcessId) {
  plat::detail::ConsoleState& c = plat::detail::Console();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (c.attached) return plat::detail::FailWith(ERROR_ACCESS_DENIED);
  // Declared outside the table lock's block: if this became the last hold, its destructor would
  // lock the same mutex.
  std::shared_ptr<ChildHold> hold;
  if (dwProcessId != ATTACH_PARENT_PROCESS) {
    plat::detail::ChildTable& t = plat::detail::Children();
    std::lock_guard<std::mutex> tableLock(t.mutex);
    auto it = t.holds.find(static_cast<pid_t>(dwProcessId));
    if (it != t.holds.end()) hold = it->second.lock();
  }
  if (!hold) return plat::detail::FailWith(ERROR_INVALID_PARAMETER);
  c.attached = std::move(hold);
  return TRUE;
}

BOOL FreeConsole() {
  std::shared_ptr<ChildHold> old;
  plat::detail::ConsoleState& c = plat::detail::Console();
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    old = std::move(c.attached);
    c.attached.reset();
  }
  return TRUE;  // old is let go outside the lock
}

// Needs an earlier AttachConsole, and reaches the attached child's whole group.
BOOL GenerateConsoleCtrlEvent(DWORD dwCtrlEvent, DWORD dwProcessGroupId) {
  if (dwCtrlEvent == CTRL_BREAK_EVENT) return plat::detail::FailWith(ERROR_NOT_SUPPORTED);
  if (dwCtrlEvent != CTRL_C_EVENT) return plat::detail::FailWith(ERROR_INVALID_PARAMETER);
  plat::detail::ConsoleState& c = plat::detail::Console();
  // Held until the signal is sent, so that FreeConsole on another thread cannot give up the group
  // between reading its id and using it.
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!c.attached) return plat::detail::FailWith(ERROR_INVALID_HANDLE);
  const pid_t group = c.attached->Record().pid;
  // With a child of id 4321 attached, 0 and 4321 are accepted and anything else is refused.
  if (dwProcessGroupId != 0 && dwProcessGroupId != static_cast<DWORD>(group))
    return plat::detail::FailWith(ERROR_INVALID_PARAMETER);
  // The group stays reserved while the attachment holds its leader unreaped.
  if (::kill(-group, SIGINT) != 0) return plat::detail::FailWith(plat::Win32ErrorFromErrno(errno));
  return TRUE;
}
