// The processes of the system as /proc shows them: snapshots with parent
// ids, handles of processes that are no children of ours, their I/O counters
// and program paths.
#include <dirent.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/Fail.h"
#include "processes/ProcessInternal.h"
#include "win32/HandleObject.h"
#include "win32/Paths.h"
#include "win32/Process.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace plat::detail {
namespace {

struct SnapshotEntry {
  DWORD pid = 0;
  DWORD parent = 0;
  DWORD threads = 0;
  ULONGLONG startTicks = 0;  // clock ticks after the boot
  std::u16string exeName;
};

class SnapshotObject final : public HandleObject {
 public:
  std::mutex mutex;
  std::vector<SnapshotEntry> entries;
  size_t next = 0;
};

std::string SnapshotProcFile(pid_t pid, const char* name) {
  return "/proc/" + std::to_string(pid) + "/" + name;
}

std::string SnapshotReadLink(const std::string& path) {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// The short name, the parent and the thread count from /proc/PID/stat; the
// name stands between the first "(" and the last ")".
bool SnapshotReadStat(pid_t pid, SnapshotEntry& entry, std::string& comm) {
  std::ifstream in(SnapshotProcFile(pid, "stat"));
  std::string line;
  if (!std::getline(in, line)) return false;
  const size_t open = line.find('('), close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  comm = line.substr(open + 1, close - open - 1);
  std::istringstream rest(line.substr(close + 1));
  std::string state;
  // From the parent (field 4) to the start time (field 22).
  long long fields[19] = {};
  rest >> state;
  for (long long& f : fields) rest >> f;
  if (rest.fail()) return false;
  entry.parent = static_cast<DWORD>(fields[0]);
  entry.threads = static_cast<DWORD>(fields[16]);
  entry.startTicks = static_cast<ULONGLONG>(fields[18]);
  return true;
}

// Seconds since 1970 at the boot ("btime" of /proc/stat); 0 when unknown.
ULONGLONG SnapshotBootTime() {
  static const ULONGLONG boot = [] {
    std::ifstream in("/proc/stat");
    std::string key;
    unsigned long long value = 0;
    while (in >> key) {
      if (key == "btime" && in >> value) return static_cast<ULONGLONG>(value);
      in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return ULONGLONG{0};
  }();
  return boot;
}

bool SnapshotFill(SnapshotObject& snapshot) {
  DIR* dir = ::opendir("/proc");
  if (!dir) return false;
  while (dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    SnapshotEntry entry;
    entry.pid = static_cast<DWORD>(pid);
    std::string comm;
    if (!SnapshotReadStat(pid, entry, comm)) continue;  // gone meanwhile
    const std::string exe = SnapshotReadLink(SnapshotProcFile(pid, "exe"));
    const std::string shown = exe.empty() ? comm : exe.substr(exe.rfind('/') + 1);
    entry.exeName = FromUtf8(shown);
    snapshot.entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  return true;
}

BOOL SnapshotHandOut(HANDLE hSnapshot, LPPROCESSENTRY32W lppe, bool first) {
  std::shared_ptr<SnapshotObject> snapshot = LookupHandleAs<SnapshotObject>(hSnapshot);
  if (!snapshot) return FALSE;
  if (!lppe) return FailWith(ERROR_INVALID_PARAMETER);
  if (lppe->dwSize != sizeof(PROCESSENTRY32W)) return FailWith(ERROR_BAD_LENGTH);
  std::lock_guard<std::mutex> lock(snapshot->mutex);
  if (first) snapshot->next = 0;
  if (snapshot->next >= snapshot->entries.size()) return FailWith(ERROR_NO_MORE_FILES);
  const SnapshotEntry& e = snapshot->entries[snapshot->next++];
  *lppe = PROCESSENTRY32W{};
  lppe->dwSize = sizeof(PROCESSENTRY32W);
  lppe->cntUsage = 1;
  lppe->th32ProcessID = e.pid;
  lppe->cntThreads = e.threads;
  lppe->th32ParentProcessID = e.parent;
  const size_t n = std::min<size_t>(e.exeName.size(), MAX_PATH - 1);
  std::copy_n(e.exeName.begin(), n, lppe->szExeFile);
  lppe->szExeFile[n] = 0;
  return TRUE;
}

// The file of this platform library, as the maps of a process name it.
std::string SnapshotOwnLibraryPath() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void*>(&SnapshotOwnLibraryPath), &info) || !info.dli_fname) return {};
  char resolved[PATH_MAX];
  return ::realpath(info.dli_fname, resolved) ? std::string(resolved) : std::string(info.dli_fname);
}

}  // namespace

OtherProcessObject::~OtherProcessObject() { ::close(pidfd); }

pid_t ProcessIdOfHandle(HANDLE hProcess) {
  if (auto other = std::dynamic_pointer_cast<OtherProcessObject>(LookupHandle(hProcess))) return other->pid;
  std::shared_ptr<ChildHold> hold = HoldOfProcess(hProcess);
  return hold ? hold->Record().pid : 0;
}

bool KillOtherProcess(const OtherProcessObject& process) {
  if (::syscall(SYS_pidfd_send_signal, process.pidfd, SIGKILL, nullptr, 0) != 0) return false;
  // The process is ours to signal and not yet reaped: its group is still the one it leads.
  if (::getpgid(process.pid) == process.pid) ::kill(-process.pid, SIGKILL);
  return true;
}

}  // namespace plat::detail

HANDLE CreateToolhelp32Snapshot(DWORD dwFlags, DWORD) {
  if (!(dwFlags & TH32CS_SNAPPROCESS) || (dwFlags & ~TH32CS_SNAPPROCESS)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return INVALID_HANDLE_VALUE;
  }
  auto snapshot = std::make_shared<plat::detail::SnapshotObject>();
  if (!plat::detail::SnapshotFill(*snapshot)) {
    SetLastError(plat::Win32ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  return plat::RegisterHandle(std::move(snapshot));
}

BOOL Process32FirstW(HANDLE hSnapshot, LPPROCESSENTRY32W lppe) {
  return plat::detail::SnapshotHandOut(hSnapshot, lppe, true);
}

BOOL Process32NextW(HANDLE hSnapshot, LPPROCESSENTRY32W lppe) {
  return plat::detail::SnapshotHandOut(hSnapshot, lppe, false);
}

BOOL GetProcessIoCounters(HANDLE hProcess, IO_COUNTERS* lpIoCounters) {
  const bool self = hProcess == reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));  // GetCurrentProcess()
  const pid_t pid = self ? ::getpid() : plat::detail::ProcessIdOfHandle(hProcess);
  if (pid <= 0) return FALSE;
  if (!lpIoCounters) return plat::detail::FailWith(ERROR_INVALID_PARAMETER);
  std::ifstream in(plat::detail::SnapshotProcFile(pid, "io"));
  if (!in) return plat::detail::FailWith(ERROR_ACCESS_DENIED);
  IO_COUNTERS counters{};
  bool any = false;
  std::string key;
  unsigned long long value = 0;
  while (in >> key >> value) {
    any = true;
    if (key == "syscr:") counters.ReadOperationCount = value;
    else if (key == "syscw:") counters.WriteOperationCount = value;
    else if (key == "rchar:") counters.ReadTransferCount = value;
    else if (key == "wchar:") counters.WriteTransferCount = value;
  }
  // The file opens for another user's process but reads as nothing.
  if (!any) return plat::detail::FailWith(ERROR_ACCESS_DENIED);
  *lpIoCounters = counters;
  return TRUE;
}

BOOL QueryFullProcessImageNameW(HANDLE hProcess, DWORD dwFlags, LPWSTR lpExeName, LPDWORD lpdwSize) {
  const pid_t pid = plat::detail::ProcessIdOfHandle(hProcess);
  if (pid <= 0) return FALSE;
  if (dwFlags != 0 || !lpExeName || !lpdwSize) return plat::detail::FailWith(ERROR_INVALID_PARAMETER);
  const std::string exe = plat::detail::SnapshotReadLink(plat::detail::SnapshotProcFile(pid, "exe"));
  if (exe.empty()) return plat::detail::FailWith(ERROR_ACCESS_DENIED);
  const std::optional<std::u16string> windows = plat::ToWindowsPath(exe);
  if (!windows) return plat::detail::FailWith(ERROR_INVALID_NAME);
  if (windows->size() + 1 > *lpdwSize) return plat::detail::FailWith(ERROR_INSUFFICIENT_BUFFER);
  std::copy(windows->begin(), windows->end(), lpExeName);
  lpExeName[windows->size()] = 0;
  *lpdwSize = static_cast<DWORD>(windows->size());
  return TRUE;
}

namespace plat {

ULONGLONG ProcessStartTime(DWORD dwProcessId) {
  const pid_t pid = static_cast<pid_t>(dwProcessId);
  if (pid <= 0) return 0;
  struct stat st;
  if (::stat(("/proc/" + std::to_string(pid)).c_str(), &st) != 0 || st.st_uid != ::geteuid()) return 0;
  plat::detail::SnapshotEntry entry;
  std::string comm;
  const ULONGLONG boot = plat::detail::SnapshotBootTime();
  const long perSecond = ::sysconf(_SC_CLK_TCK);
  if (boot == 0 || perSecond <= 0 || !plat::detail::SnapshotReadStat(pid, entry, comm)) return 0;
  return boot * 100 + entry.startTicks * 100 / static_cast<ULONGLONG>(perSecond);
}

bool QueryOwnUserProcess(DWORD dwProcessId, ProcessDetails* details, bool withLibraries) {
  const pid_t pid = static_cast<pid_t>(dwProcessId);
  if (pid <= 0 || !details) return false;
  struct stat st;
  if (::stat(("/proc/" + std::to_string(pid)).c_str(), &st) != 0 || st.st_uid != ::geteuid()) return false;
  std::ifstream cmdline(plat::detail::SnapshotProcFile(pid, "cmdline"), std::ios::binary);
  if (!cmdline) return false;
  ProcessDetails found;
  std::string arg;
  while (std::getline(cmdline, arg, '\0')) found.arguments.push_back(FromUtf8(arg));
  static const std::string own = plat::detail::SnapshotOwnLibraryPath();
  std::ifstream maps;
  if (withLibraries) maps.open(plat::detail::SnapshotProcFile(pid, "maps"));
  std::string line;
  while (withLibraries && !own.empty() && std::getline(maps, line)) {
    if (line.size() >= own.size() && line.compare(line.size() - own.size(), own.size(), own) == 0) {
      found.loadsThisPlatform = true;
      break;
    }
  }
  *details = std::move(found);
  return true;
}

}  // namespace plat
