#include "base/VXProcessRunner.h"

#include <cstring>
#include <string>

#include "base/RKException.h"
#include "win32/Afx.h"
#include "win32/Sync.h"
#include "win32/WinError.h"

VXProcessRunnerRD::VXProcessRunnerRD(VXProcessRunner::VXD* pWorker) : VXProcessRedirect(true), m_pWorker(pWorker) {}

VXProcessRunnerRD::~VXProcessRunnerRD() { TerminateChildProcess(false); }

void VXProcessRunnerRD::OnChildStdOutWriteStr(LPCSTR lpszOutput) {
  m_pWorker->m_strOutput.Append(lpszOutput, static_cast<int>(std::strlen(lpszOutput)));
}

void VXProcessRunnerRD::OnChildStdErrWriteStr(LPCSTR lpszOutput) {
  m_pWorker->m_strError.Append(lpszOutput, static_cast<int>(std::strlen(lpszOutput)));
}

// CStringA::Append stops at a zero byte; a string of the chunk keeps them.
void VXProcessRunnerRD::OnChildStdOutWrite(const char* pData, DWORD dwLength) {
  m_pWorker->m_strOutput += CStringA(std::string(pData, dwLength));
}

void VXProcessRunnerRD::OnChildStdErrWrite(const char* pData, DWORD dwLength) {
  m_pWorker->m_strError += CStringA(std::string(pData, dwLength));
}

VXProcessRunner::VXD::VXD(VXProcessRunner* pRunner) : VXDelegate(u"VXProcessRunnerDel"), m_pRunner(pRunner) {}

VXProcessRunner::VXD::~VXD() { delete m_pRedirect; }

DWORD VXProcessRunner::VXD::Invoke() {
  m_strOutput.Empty();
  m_strError.Empty();
  try {
    DWORD dwError;
    {
      VXCriticalSectionLock lock(&m_redirectLock);
      m_pRedirect = new VXProcessRunnerRD(this);
      dwError = m_pRedirect->StartChildProcess(m_pRunner->m_strCmdLine, 0);
      // A stop asked for before the child was there reaches it now.
      if (dwError == 0 && (IsKilled() || m_bTerminate)) m_pRedirect->TerminateChildProcess(false);
    }
    // A child that could not be started is a failed run, not one that ended with 0.
    m_pRunner->m_dwStartError = dwError;
    if (dwError == 0) {
      m_pRedirect->WaitForProcess(INFINITE);
      m_pRunner->m_dwExitCode = m_pRedirect->ExitCode();
    }
  } catch (const CRKException&) {
  } catch (const CException&) {
  } catch (...) {
  }
  m_pRunner->m_ullRuntime = GetTickCount64() - m_pRunner->m_ullStartTick;
  return 0;
}

void VXProcessRunner::VXD::EndInvoke() {
  try {
    if (m_pRunner->m_callback) m_pRunner->m_callback(m_pRunner->m_dwUserValue);
    VXCriticalSectionLock lock(&m_redirectLock);
    delete m_pRedirect;
    m_pRedirect = nullptr;
  } catch (...) {
  }
  VXDelegate::EndInvoke();
}

void VXProcessRunner::VXD::TerminateChild() {
  VXCriticalSectionLock lock(&m_redirectLock);
  m_bTerminate = true;
  if (m_pRedirect) m_pRedirect->TerminateChildProcess(false);
}

VXProcessRunner::VXProcessRunner() : m_worker(this) {}

VXProcessRunner::~VXProcessRunner() {
  Terminate();
  m_worker.KillAndWait(INFINITE);
  m_worker.WaitForThreadEnd(INFINITE);
}

bool VXProcessRunner::IsRunning() { return !m_worker.AsynchResult().IsComplete(); }

bool VXProcessRunner::Begin(const CString& strCmdLine, Callback callback, DWORD_PTR dwUserValue) {
  m_dwUserValue = dwUserValue;
  m_strCmdLine = strCmdLine;
  m_callback = std::move(callback);
  m_dwExitCode = 0;
  m_dwStartError = 0;
  m_ullStartTick = GetTickCount64();
  m_worker.m_bTerminate = false;
  return m_worker.BeginInvoke(THREAD_PRIORITY_BELOW_NORMAL, false) != nullptr;
}

bool VXProcessRunner::Run(const CString& strCmdLine, Callback callback, DWORD_PTR dwUserValue) {
  if (IsRunning() || !callback) return false;
  return Begin(strCmdLine, std::move(callback), dwUserValue);
}

bool VXProcessRunner::Run(const CString& strCmdLine, Callback callback, DWORD_PTR dwUserValue, DWORD dwTimeout) {
  if (IsRunning()) return false;
  if (!Begin(strCmdLine, std::move(callback), dwUserValue)) return false;
  bool bGood = true;
  const DWORD dwStart = GetTickCount();
  while (!m_worker.AsynchResult().IsComplete() && bGood) {
    Sleep(250);
    if (GetTickCount() - dwStart > dwTimeout || (m_callback && !m_callback(m_dwUserValue))) {
      m_worker.Kill();
      m_worker.TerminateChild();
      bGood = false;
    }
  }
  m_worker.KillAndWait(INFINITE);
  if (bGood && m_dwStartError != 0) {
    SetLastError(m_dwStartError);
    return false;
  }
  return bGood;
}

bool VXProcessRunner::Terminate() {
  if (!IsRunning()) return false;
  m_worker.TerminateChild();
  return true;
}
