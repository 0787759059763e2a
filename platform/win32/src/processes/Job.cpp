// Job objects: the children assigned to a job, killed with their process
// groups by TerminateJobObject and, with the kill-on-close limit, when the
// last handle of the job is closed.
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "win32/HandleObject.h"
#include "win32/Process.h"
#include "processes/ProcessInternal.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"
#include "kernel/Fail.h"

using plat::detail::FailWith;

namespace plat::detail {
namespace {

class JobObject final : public HandleObject {
 public:
  ~JobObject() override {
    UnregisterName();
    if (limitFlags & JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE) KillAll(0);
  }

  void KillAll(DWORD exitCode) {
    std::vector<std::shared_ptr<ChildHold>> members;
    {
      std::lock_guard<std::mutex> lock(mutex);
      members = this->members;
    }
    // Also the group of a child that has ended: the processes it started are in the job too.
    for (const auto& m : members) KillChildGroup(m->Record(), exitCode, false);
  }

  void UnregisterName();

  std::mutex mutex;
  std::vector<std::shared_ptr<ChildHold>> members;  // under mutex
  std::atomic<DWORD> limitFlags{0};
  std::u16string name;
};

struct JobNames {
  std::mutex mutex;
  std::map<std::u16string, std::weak_ptr<JobObject>> jobs;
};

JobNames& Names() {
  static JobNames* names = new JobNames;
  return *names;
}

void JobObject::UnregisterName() {
  if (name.empty()) return;
  JobNames& n = Names();
  std::lock_guard<std::mutex> lock(n.mutex);
  auto it = n.jobs.find(name);
  if (it != n.jobs.end() && it->second.expired()) n.jobs.erase(it);
}


}  // namespace
}  // namespace plat::detail

using plat::detail::JobObject;

HANDLE CreateJobObjectW(LPSECURITY_ATTRIBUTES, LPCWSTR lpName) {
  std::u16string name = lpName ? std::u16string(lpName, plat::StrLen(lpName)) : std::u16string();
  if (name.empty()) {
    HANDLE h = plat::RegisterHandle(std::make_shared<JobObject>());
    SetLastError(ERROR_SUCCESS);
    return h;
  }
  plat::detail::JobNames& n = plat::detail::Names();
  std::shared_ptr<JobObject> job;
  bool existed = false;
  {
    std::lock_guard<std::mutex> lock(n.mutex);
    job = n.jobs[name].lock();
    existed = job != nullptr;
    if (!job) {
      job = std::make_shared<JobObject>();
      job->name = name;
      n.jobs[name] = job;
    }
  }
  HANDLE h = plat::RegisterHandle(std::move(job));
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

HANDLE OpenJobObjectW(DWORD, BOOL, LPCWSTR lpName) {
  if (!lpName || !*lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  plat::detail::JobNames& n = plat::detail::Names();
  std::shared_ptr<JobObject> job;
  {
    std::lock_guard<std::mutex> lock(n.mutex);
    auto it = n.jobs.find(std::u16string(lpName, plat::StrLen(lpName)));
    if (it != n.jobs.end()) job = it->second.lock();
  }
  if (!job) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return plat::RegisterHandle(std::move(job));
}

BOOL AssignProcessToJobObject(HANDLE hJob, HANDLE hProcess) {
  std::shared_ptr<JobObject> job = plat::LookupHandleAs<JobObject>(hJob);
  if (!job) return FALSE;
  if (hProcess == reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))
    return plat::detail::FailWith(ERROR_NOT_SUPPORTED);
  std::shared_ptr<plat::detail::ChildHold> hold = plat::detail::HoldOfProcess(hProcess);
  if (!hold) return FALSE;
  // Children cannot be started suspended here, so one may end before its
  // caller assigns it; it still joins, since the processes it started are in
  // its group, which the job's end kills (its id stays reserved while held).
  std::lock_guard<std::mutex> lock(job->mutex);
  for (const auto& m : job->members)
    if (m == hold) return TRUE;
  job->members.push_back(std::move(hold));
  return TRUE;
}

BOOL TerminateJobObject(HANDLE hJob, UINT uExitCode) {
  std::shared_ptr<JobObject> job = plat::LookupHandleAs<JobObject>(hJob);
  if (!job) return FALSE;
  job->KillAll(uExitCode);
  return TRUE;
}

namespace {

// The limit flags inside a buffer of either information class; null when the
// class or the length does not fit.
DWORD* LimitFlagsIn(JOBOBJECTINFOCLASS infoClass, LPVOID info, DWORD length) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (infoClass == JobObjectBasicLimitInformation) {
    if (length != sizeof(JOBOBJECT_BASIC_LIMIT_INFORMATION)) {
      SetLastError(ERROR_BAD_LENGTH);
      return nullptr;
    }
    return &static_cast<JOBOBJECT_BASIC_LIMIT_INFORMATION*>(info)->LimitFlags;
  }
  if (infoClass == JobObjectExtendedLimitInformation) {
    if (length != sizeof(JOBOBJECT_EXTENDED_LIMIT_INFORMATION)) {
      SetLastError(ERROR_BAD_LENGTH);
      return nullptr;
    }
    return &static_cast<JOBOBJECT_EXTENDED_LIMIT_INFORMATION*>(info)->BasicLimitInformation.LimitFlags;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

}  // namespace

BOOL QueryInformationJobObject(HANDLE hJob, JOBOBJECTINFOCLASS JobObjectInformationClass,
                               LPVOID lpJobObjectInformation, DWORD cbJobObjectInformationLength,
                               LPDWORD lpReturnLength) {
  std::shared_ptr<JobObject> job = plat::LookupHandleAs<JobObject>(hJob);
  if (!job) return FALSE;
  DWORD* flags = LimitFlagsIn(JobObjectInformationClass, lpJobObjectInformation, cbJobObjectInformationLength);
  if (!flags) return FALSE;
  std::memset(lpJobObjectInformation, 0, cbJobObjectInformationLength);
  *flags = job->limitFlags.load();
  if (lpReturnLength) *lpReturnLength = cbJobObjectInformationLength;
  return TRUE;
}

BOOL SetInformationJobObject(HANDLE hJob, JOBOBJECTINFOCLASS JobObjectInformationClass,
                             LPVOID lpJobObjectInformation, DWORD cbJobObjectInformationLength) {
  std::shared_ptr<JobObject> job = plat::LookupHandleAs<JobObject>(hJob);
  if (!job) return FALSE;
  DWORD* flags = LimitFlagsIn(JobObjectInformationClass, lpJobObjectInformation, cbJobObjectInformationLength);
  if (!flags) return FALSE;
  if (*flags & ~DWORD(JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE)) return plat::detail::FailWith(ERROR_NOT_SUPPORTED);
  job->limitFlags = *flags;
  return TRUE;
}
