#pragma once
// Inside the layer: the record of a child process, shared by its handles,
// the jobs that hold it and the console attachment; and the environment
// that every program the layer starts is given.
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "posix/ChildProcess.h"
#include "win32/HandleObject.h"
#include "win32/WinTypes.h"

namespace plat::detail {

// The handle OpenProcess gives for a process that is no child of this
// program: a process descriptor, so the id cannot come to mean another.
class OtherProcessObject final : public HandleObject {
 public:
  OtherProcessObject(int pidfd, pid_t pid) : pidfd(pidfd), pid(pid) {}
  ~OtherProcessObject() override;
  const int pidfd;
  const pid_t pid;
};
// The process id behind a process handle of either kind; 0 (last error set) for anything else.
pid_t ProcessIdOfHandle(HANDLE hProcess);
// SIGKILL to another process (and to the group it leads); false when it has ended.
bool KillOtherProcess(const OtherProcessObject& process);

struct ChildRecord {
  pid_t pid = 0;  // also the id of its process group
  // Set together under the wait lock once the child has ended (not reaped).
  std::atomic<bool> exited{false};
  std::atomic<DWORD> exitCode{0x103};  // STILL_ACTIVE
  std::mutex mutex;
  // The exit code asked for by the first TerminateProcess or job kill (under mutex).
  bool terminateAsked = false;
  DWORD terminateCode = 0;
  // The child is reaped once no holder is left (under mutex).
  std::condition_variable releasedChanged;
  bool released = false;
};

// Keeps a child unreaped, so that its process and group id stay its own.
class ChildHold {
 public:
  explicit ChildHold(std::shared_ptr<ChildRecord> record);
  ~ChildHold();
  ChildHold(const ChildHold&) = delete;
  ChildHold& operator=(const ChildHold&) = delete;
  ChildRecord& Record() const { return *m_record; }

 private:
  std::shared_ptr<ChildRecord> m_record;
};

// The hold of a process handle; null with ERROR_INVALID_HANDLE for anything else.
std::shared_ptr<ChildHold> HoldOfProcess(HANDLE hProcess);
// Records the exit code (the first one asked for wins) and sends SIGKILL to
// the child's group. With onlyRunning, a child that has ended is left alone
// (false); otherwise the rest of its group is killed all the same.
bool KillChildGroup(ChildRecord& record, DWORD exitCode, bool onlyRunning);

// The environment every program the layer starts gets (posix/ChildProcess.h).
using posix::ChildEnvironment;
using posix::EnvironmentPointers;

}  // namespace plat::detail
