#pragma once
// A thin owner of a job object: Create makes a job whose processes are
// killed when its last handle is closed.
#include "base/RKLibExport.h"
#include "win32/FileApi.h"
#include "win32/Process.h"
#include "win32/WinTypes.h"

class RKLIB_API VXJobObject {
 public:
  VXJobObject() = default;
  // Closes the job (killing its processes when it was the last handle).
  virtual ~VXJobObject();
  VXJobObject(const VXJobObject&) = delete;
  VXJobObject& operator=(const VXJobObject&) = delete;

  // True when the job was made; its kill-on-close limit is set. A job held
  // before is closed first.
  bool Create(LPCWSTR lpName, LPSECURITY_ATTRIBUTES lpJobAttributes = nullptr);
  bool Open(LPCWSTR lpName, DWORD dwDesiredAccess = JOB_OBJECT_ALL_ACCESS, BOOL bInheritHandle = FALSE);
  bool AssignProcess(HANDLE hProcess);
  bool QueryInformation(JOBOBJECTINFOCLASS infoClass, LPVOID lpInformation, DWORD cbLength,
                        LPDWORD lpReturnLength = nullptr);
  bool SetInformation(JOBOBJECTINFOCLASS infoClass, LPVOID lpInformation, DWORD cbLength);
  // True without a job.
  bool Terminate(UINT uExitCode);
  // True without a job; else whether closing the handle succeeded.
  bool Close();
  HANDLE Handle() const { return m_hJob; }

 private:
  HANDLE m_hJob = nullptr;
};
