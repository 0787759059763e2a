#include "base/VXJobObject.h"

#include "win32/Handle.h"

VXJobObject::~VXJobObject() { Close(); }

bool VXJobObject::Create(LPCWSTR lpName, LPSECURITY_ATTRIBUTES lpJobAttributes) {
  Close();
  m_hJob = CreateJobObjectW(lpJobAttributes, lpName);
  if (!m_hJob) return false;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION info = {};
  info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(m_hJob, JobObjectExtendedLimitInformation, &info, sizeof(info));
  return true;
}

bool VXJobObject::Open(LPCWSTR lpName, DWORD dwDesiredAccess, BOOL bInheritHandle) {
  Close();
  m_hJob = OpenJobObjectW(dwDesiredAccess, bInheritHandle, lpName);
  return m_hJob != nullptr;
}

bool VXJobObject::AssignProcess(HANDLE hProcess) {
  if (!m_hJob) return false;
  return AssignProcessToJobObject(m_hJob, hProcess) != FALSE;
}

bool VXJobObject::QueryInformation(JOBOBJECTINFOCLASS infoClass, LPVOID lpInformation, DWORD cbLength,
                                   LPDWORD lpReturnLength) {
  if (!m_hJob) return false;
  return QueryInformationJobObject(m_hJob, infoClass, lpInformation, cbLength, lpReturnLength) != FALSE;
}

bool VXJobObject::SetInformation(JOBOBJECTINFOCLASS infoClass, LPVOID lpInformation, DWORD cbLength) {
  if (!m_hJob) return false;
  return SetInformationJobObject(m_hJob, infoClass, lpInformation, cbLength) != FALSE;
}

bool VXJobObject::Terminate(UINT uExitCode) {
  if (!m_hJob) return true;
  return TerminateJobObject(m_hJob, uExitCode) != FALSE;
}

bool VXJobObject::Close() {
  if (!m_hJob) return true;
  const BOOL bClosed = CloseHandle(m_hJob);
  m_hJob = nullptr;
  return bClosed != FALSE;
}
