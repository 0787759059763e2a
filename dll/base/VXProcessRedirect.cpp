#include "base/VXProcessRedirect.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "base/VXGUID.h"
#include "base/VXJobObject.h"
#include "win32/Handle.h"
#include "win32/Memory.h"
#include "win32/Pipe.h"
#include "win32/Process.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

constexpr DWORD kReadChunk = 65536;
// The last part of the stop's wait, after the child has been ended for a
// watcher that is still there (5 s of the 65).
constexpr DWORD kProcessRedirectLastWait = 5000;

void ProcessRedirectCancelIo(BOOL(WINAPI* pfnCancel)(HANDLE), HANDLE hThread) {
  if (!hThread || !pfnCancel) return;
  try {
    pfnCancel(hThread);
  } catch (...) {
  }
}

}  // namespace

// What the three threads of one child share with the object. Each thread
// holds it, and so does the object until the stop is over; the threads
// reach the object only through the owner here, which the stop clears, so
// a thread given up never touches an object that may be gone. (Handle
// values are never reused: a handle closed under a thread only fails.)
struct VXProcessRedirect::SChildThreads {
  std::atomic<VXProcessRedirect*> pOwner{nullptr};
  // Set while the child is considered running; polled by the threads.
  std::atomic<bool> bRunning{true};
  // Set by the watcher once the child has ended: the readers then take what
  // is left in the pipes without waiting for more.
  std::atomic<bool> bChildEnded{false};
  CancelSynchronousIoProc pfnCancel = nullptr;
  HANDLE hStopEvent = nullptr, hExitEvent = nullptr, hChildProcess = nullptr;
  HANDLE hStdoutRead = nullptr, hStderrRead = nullptr;
  // Set before the watcher starts.
  HANDLE hStdOutThread = nullptr, hStdErrThread = nullptr;

  // Runs f on the owner; false when the threads have been given up, before
  // f or while it ran.
  template <typename F>
  bool WithOwner(F&& f) {
    VXProcessRedirect* owner = pOwner.load();
    if (!owner) return false;
    f(*owner);
    return pOwner.load() != nullptr;
  }
  void CancelIo(HANDLE hThread) const { ProcessRedirectCancelIo(pfnCancel, hThread); }
};

VXProcessRedirect::VXProcessRedirect(bool bUseJobObject) : m_bUseJobObject(bUseJobObject) {
  // The platform always offers the call; a system without it would leave the
  // routine null and blocked reads would end only with their pipes.
  m_pfnCancelSynchronousIo = &::CancelSynchronousIo;
}

VXProcessRedirect::~VXProcessRedirect() {
  // Threads the owner did not stop never reach this object again.
  if (m_pThreads) {
    m_pThreads->pOwner = nullptr;
    m_pThreads->bRunning = false;
  }
  if (m_hStopEvent) SetEvent(m_hStopEvent);
  CloseAndClear(m_hExitEvent);
  if (m_pJobObject) {
    m_pJobObject->Close();
    delete m_pJobObject;
    m_pJobObject = nullptr;
  }
  // Whatever TerminateChildProcess has not released yet.
  CloseAndClear(m_hStopEvent);
  CloseAndClear(m_hChildProcess);
}

void VXProcessRedirect::OnChildStarted(LPCWSTR) {}
void VXProcessRedirect::OnChildTerminate() {}
void VXProcessRedirect::OnChildStdOutWriteStr(LPCSTR) {}
void VXProcessRedirect::OnChildStdErrWriteStr(LPCSTR) {}
void VXProcessRedirect::OnChildStdOutWrite(const char* pData, DWORD) { OnChildStdOutWriteStr(pData); }
void VXProcessRedirect::OnChildStdErrWrite(const char* pData, DWORD) { OnChildStdErrWriteStr(pData); }

void VXProcessRedirect::CloseAndClear(HANDLE& h) {
  if (h) CloseHandle(h);
  h = nullptr;
}

DWORD VXProcessRedirect::StartChildProcess(LPCWSTR lpszCmdLine, int bShowChildWindow) {
  // Closing the previous job kills a previous child still in it.
  if (m_pJobObject) {
    delete m_pJobObject;
    m_pJobObject = nullptr;
  }
  TerminateChildProcess(false);

  VXCriticalSectionLock lock(&m_lock);
  m_dwExitCode = 0;

  SECURITY_ATTRIBUTES sa = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE hStdinWriteTmp = nullptr, hStdoutReadTmp = nullptr, hStderrReadTmp = nullptr;
  CreatePipe(&m_hChildStdinRd, &hStdinWriteTmp, &sa, 0);
  CreatePipe(&hStdoutReadTmp, &m_hChildStdoutWr, &sa, 0);
  CreatePipe(&hStderrReadTmp, &m_hChildStderrWr, &sa, 0);

  // The calling program's ends, not inheritable.
  const HANDLE self = GetCurrentProcess();
  DuplicateHandle(self, hStdinWriteTmp, self, &m_hStdinWrite, 0, FALSE, DUPLICATE_SAME_ACCESS);
  DuplicateHandle(self, hStdoutReadTmp, self, &m_hStdoutRead, 0, FALSE, DUPLICATE_SAME_ACCESS);
  DuplicateHandle(self, hStderrReadTmp, self, &m_hStderrRead, 0, FALSE, DUPLICATE_SAME_ACCESS);
  CloseAndClear(hStdinWriteTmp);
  CloseAndClear(hStdoutReadTmp);
  CloseAndClear(hStderrReadTmp);

  m_hChildProcess =
      PrepAndLaunchRedirectedChild(lpszCmdLine, m_hChildStdoutWr, m_hChildStdinRd, m_hChildStderrWr, bShowChildWindow);
  DWORD dwError = m_hChildProcess ? ERROR_SUCCESS : GetLastError();

  // The child has its own copies of its ends. Ours are closed at once: with
  // them open the readers would never see the end of the child's output,
  // nor the child the end of its input.
  CloseAndClear(m_hChildStdinRd);
  CloseAndClear(m_hChildStdoutWr);
  CloseAndClear(m_hChildStderrWr);

  if (!m_hChildProcess) {
    CloseAndClear(m_hStdinWrite);
    CloseAndClear(m_hStdoutRead);
    CloseAndClear(m_hStderrRead);
    return dwError != ERROR_SUCCESS ? dwError : static_cast<DWORD>(ERROR_INVALID_FUNCTION);
  }

  if (m_bUseJobObject) {
    m_pJobObject = new VXJobObject;
    CString strName;
    VXGUID::GenerateGUID(strName, false, false);
    m_pJobObject->Create(strName, nullptr);
    m_pJobObject->AssignProcess(m_hChildProcess);
  }

  CloseAndClear(m_hStopEvent);
  CloseAndClear(m_hExitEvent);
  m_hStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_hExitEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);

  m_pThreads = std::make_shared<SChildThreads>();
  m_pThreads->pOwner = this;
  m_pThreads->pfnCancel = m_pfnCancelSynchronousIo;
  m_pThreads->hStopEvent = m_hStopEvent;
  m_pThreads->hExitEvent = m_hExitEvent;
  m_pThreads->hChildProcess = m_hChildProcess;
  m_pThreads->hStdoutRead = m_hStdoutRead;
  m_pThreads->hStderrRead = m_hStderrRead;
  // The start is announced before the readers and the watcher exist: a child
  // that ends at once would otherwise have its output and its end reported
  // before its start, and a handler that clears or registers on the start
  // would undo what came first.
  OnChildStarted(lpszCmdLine ? lpszCmdLine : u"");
  auto start = [this](LPTHREAD_START_ROUTINE body) -> HANDLE {
    auto hold = std::make_unique<std::shared_ptr<SChildThreads>>(m_pThreads);
    const HANDLE hThread = CreateThread(nullptr, 0, body, hold.get(), 0, nullptr);
    if (hThread) hold.release();  // the thread's own now
    return hThread;
  };
  m_hStdOutThread = m_pThreads->hStdOutThread = start(&VXProcessRedirect::staticStdOutThread);
  m_hStdErrThread = m_pThreads->hStdErrThread = start(&VXProcessRedirect::staticStdErrThread);
  m_hProcessThread = start(&VXProcessRedirect::staticProcessThread);
  return 0;
}

HANDLE VXProcessRedirect::PrepAndLaunchRedirectedChild(LPCWSTR lpszCmdLine, HANDLE hStdOut, HANDLE hStdIn,
                                                       HANDLE hStdErr, int bShowWindow) {
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  si.wShowWindow = bShowWindow ? SW_SHOW : SW_HIDE;
  si.hStdOutput = hStdOut;
  si.hStdInput = hStdIn;
  si.hStdError = hStdErr;

  // CreateProcessW may write into the command line.
  std::u16string strCmdLine = lpszCmdLine ? std::u16string(lpszCmdLine) : std::u16string();
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, strCmdLine.data(), nullptr, nullptr, TRUE,
                      CREATE_NEW_CONSOLE | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT |
                          CREATE_BREAKAWAY_FROM_JOB,
                      nullptr, nullptr, &si, &pi))
    return nullptr;
  CloseHandle(pi.hThread);
  m_dwProcessId = pi.dwProcessId;
  return pi.hProcess;
}

void VXProcessRedirect::TerminateChildProcess(bool bSendCtrlC) {
  if (m_dwProcessId && bSendCtrlC) {
    try {
      SetConsoleCtrlHandler(nullptr, TRUE);
      AttachConsole(m_dwProcessId);
      GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
      FreeConsole();
    } catch (...) {
    }
    // A child that handles the break ends by itself within the half second
    // it is given; what it writes on its way out is read before the threads
    // are stopped, so the watcher is left to drain the pipes and finish.
    if (m_pThreads && m_hChildProcess && WaitForSingleObject(m_hChildProcess, m_dwCtrlCGrace) == WAIT_OBJECT_0 &&
        m_hProcessThread)
      WaitForThread(m_hProcessThread, GetTickCount64() + m_dwStopTimeout / 2);
  }

  if (m_pThreads && m_pThreads->bRunning) {
    // A child told to end (its stop text, or the break) is given half a
    // second to do so, and the watcher the rest of it to take its last
    // output; the stop is given as soon as both are done, not after a fixed wait.
    const ULONGLONG graceEnd = GetTickCount64() + m_dwStopGrace;
    if (m_hChildProcess && WaitForSingleObject(m_hChildProcess, m_dwStopGrace) == WAIT_OBJECT_0 &&
        m_hProcessThread) {
      const ULONGLONG now = GetTickCount64();
      WaitForSingleObject(m_hProcessThread, now < graceEnd ? static_cast<DWORD>(graceEnd - now) : 0);
    }
    m_pThreads->bRunning = false;
    if (m_hStopEvent) SetEvent(m_hStopEvent);
  }

  // The threads get the stop time-out in all; whichever is still there then is given up.
  const ULONGLONG ullDeadline = GetTickCount64() + m_dwStopTimeout;
  if (m_hProcessThread) {
    const DWORD dwLastWait = std::min(kProcessRedirectLastWait, m_dwStopTimeout / 2);
    if (!WaitForThread(m_hProcessThread, ullDeadline - dwLastWait) && m_hChildProcess) {
      // The child may be what it waits for.
      TerminateProcess(m_hChildProcess, 1);
      if (WaitForSingleObject(m_hChildProcess, 5000) == WAIT_OBJECT_0)
        GetExitCodeProcess(m_hChildProcess, &m_dwExitCode);
    }
    WaitForThread(m_hProcessThread, ullDeadline);
    CloseAndClear(m_hProcessThread);
  }

  SafeCancelIo(m_hStdOutThread);
  SafeCancelIo(m_hStdErrThread);

  if (IsChildRunning()) {
    TerminateProcess(m_hChildProcess, 1);
    WaitForSingleObject(m_hChildProcess, 5000);
  }
  // The exit code of a child that ended here (by Ctrl+C or by force), which the watcher did not see.
  if (m_hChildProcess && WaitForSingleObject(m_hChildProcess, 0) == WAIT_OBJECT_0)
    GetExitCodeProcess(m_hChildProcess, &m_dwExitCode);
  CloseAndClear(m_hChildProcess);

  if (m_hChildStdinRd || m_hChildStdoutWr || m_hChildStderrWr) {
    CloseAndClear(m_hChildStdinRd);
    CloseAndClear(m_hChildStdoutWr);
    CloseAndClear(m_hChildStderrWr);
  }
  if (m_hStdinWrite || m_hStdoutRead || m_hStderrRead) {
    CloseAndClear(m_hStdinWrite);
    CloseAndClear(m_hStdoutRead);
    CloseAndClear(m_hStderrRead);
  }

  if (m_hStdOutThread || m_hStdErrThread) {
    for (HANDLE* h : {&m_hStdOutThread, &m_hStdErrThread}) {
      if (!*h) continue;
      WaitForThread(*h, ullDeadline);
      CloseAndClear(*h);
    }
  }

  // From here on no thread of this child reaches the object, ended or not.
  if (m_pThreads) {
    m_pThreads->pOwner = nullptr;
    m_pThreads.reset();
  }
  CloseAndClear(m_hStopEvent);
  if (m_hExitEvent) SetEvent(m_hExitEvent);
}

bool VXProcessRedirect::WaitForThread(HANDLE hThread, ULONGLONG ullDeadline) {
  // A thread between two reads is not in a read that could be cancelled, so
  // the cancel is repeated until it has seen that it is to stop.
  for (;;) {
    if (WaitForSingleObject(hThread, 20) != WAIT_TIMEOUT) return true;
    if (GetTickCount64() >= ullDeadline) return false;
    SafeCancelIo(hThread);
  }
}

bool VXProcessRedirect::WaitForProcess(DWORD dwMilliseconds) {
  if (!m_hExitEvent) return true;
  return WaitForSingleObject(m_hExitEvent, dwMilliseconds) != WAIT_TIMEOUT;
}

bool VXProcessRedirect::IsChildRunning() const {
  return m_hChildProcess && WaitForSingleObject(m_hChildProcess, 0) == WAIT_TIMEOUT;
}

void VXProcessRedirect::WriteChildStdIn(LPCSTR lpszInput) {
  if (!IsChildRunning() || !m_hStdinWrite || !lpszInput || !*lpszInput) return;
  WriteBytes(lpszInput, static_cast<DWORD>(std::strlen(lpszInput)));
}

void VXProcessRedirect::WriteChildStdIn(LPCWSTR lpszInput) {
  if (!IsChildRunning() || !m_hStdinWrite || !lpszInput || !*lpszInput) return;
  WriteBytes(lpszInput, static_cast<DWORD>(plat::StrLen(lpszInput) * sizeof(char16_t)));
}

void VXProcessRedirect::WriteBytes(const void* pData, DWORD dwLength) {
  DWORD dwWritten = 0;
  // A failed write is dropped; a good one is waited for until the child has read it.
  if (WriteFile(m_hStdinWrite, pData, dwLength, &dwWritten, nullptr)) FlushFileBuffers(m_hStdinWrite);
}

int VXProcessRedirect::ProcessThread(SChildThreads& t) {
  const HANDLE waits[2] = {t.hStopEvent, t.hChildProcess};
  ResetEvent(t.hExitEvent);
  bool bChildEnded = false;
  // Both ends of the watch are waited for, the child's end and the stop
  // (set wherever the run is ended, after bRunning is cleared): a time-out
  // would only wake the thread a thousand times a second for each child,
  // beside the program's own work on the same processors.
  while (t.bRunning) {
    const DWORD r = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (r == WAIT_OBJECT_0 + 1) {
      DWORD dwExitCode = 0;
      GetExitCodeProcess(t.hChildProcess, &dwExitCode);
      t.WithOwner([&](VXProcessRedirect& owner) { owner.m_dwExitCode = dwExitCode; });
      // The child's last output may still be in the pipes: the run is over
      // once the readers have taken it. A reader left waiting because a
      // process the child started still holds the pipe is woken to take
      // what is there and end.
      t.bChildEnded = true;
      HANDLE readers[2];
      DWORD nReaders = 0;
      if (t.hStdOutThread) readers[nReaders++] = t.hStdOutThread;
      if (t.hStdErrThread) readers[nReaders++] = t.hStdErrThread;
      while (nReaders && WaitForMultipleObjects(nReaders, readers, TRUE, 10) == WAIT_TIMEOUT &&
             WaitForSingleObject(t.hStopEvent, 0) == WAIT_TIMEOUT) {
        for (DWORD i = 0; i < nReaders; ++i) t.CancelIo(readers[i]);
      }
      t.bRunning = false;
      bChildEnded = true;
    } else if (r == WAIT_FAILED) {
      Sleep(1);
    }
  }
  try {
    t.WithOwner([](VXProcessRedirect& owner) { owner.OnChildTerminate(); });
  } catch (...) {
  }
  // A child still there when TerminateChildProcess stopped this thread is
  // not finished yet: that call signals the event once it has ended it and
  // taken its exit code.
  if (bChildEnded) SetEvent(t.hExitEvent);
  return 0;
}

int VXProcessRedirect::StdOutThread(SChildThreads& t) { return ReadPipe(t, t.hStdoutRead, false); }

int VXProcessRedirect::StdErrThread(SChildThreads& t) { return ReadPipe(t, t.hStderrRead, true); }

int VXProcessRedirect::ReadPipe(SChildThreads& t, HANDLE hRead, bool bStdErr) {
  // Two bytes more than a read takes, for the terminating zero.
  char buffer[kReadChunk + 2];
  // Once the child is gone only what it left in the pipe is taken: the
  // bytes waiting when that was first seen (a process it started may go on
  // writing into the pipe; that is not waited for).
  bool bDraining = false;
  DWORD dwDrainLeft = 0;
  for (;;) {
    if (!t.pOwner) return 0;  // given up by the stop
    if (t.bChildEnded && !bDraining) {
      bDraining = true;
      if (!PeekNamedPipe(hRead, nullptr, 0, nullptr, &dwDrainLeft, nullptr)) return 0;
    }
    if (bDraining) {
      if (dwDrainLeft == 0) return 0;
    } else if (!t.bRunning) {
      return 0;  // ended by TerminateChildProcess
    }
    const DWORD dwWant = bDraining ? std::min(dwDrainLeft, kReadChunk) : kReadChunk;
    DWORD dwRead = 0;
    const BOOL bOk = ReadFile(hRead, buffer, dwWant, &dwRead, nullptr);
    if (bDraining) dwDrainLeft -= std::min(dwDrainLeft, dwRead);
    if (bOk) {
      if (dwRead && !Deliver(t, buffer, dwRead, bStdErr)) return 0;
      continue;
    }
    const DWORD dwError = GetLastError();
    if (dwError == ERROR_PIPE_NOT_CONNECTED || dwError == ERROR_BROKEN_PIPE || dwError == ERROR_INVALID_HANDLE)
      return 0;
    if (dwRead && !Deliver(t, buffer, dwRead, bStdErr)) return 0;
    // A cancelled read comes back here: the tests above tell whether to go on.
  }
}

bool VXProcessRedirect::Deliver(SChildThreads& t, char* pData, DWORD dwLength, bool bStdErr) {
  pData[dwLength] = '\0';
  return t.WithOwner([&](VXProcessRedirect& owner) {
    if (bStdErr)
      owner.OnChildStdErrWrite(pData, dwLength);
    else
      owner.OnChildStdOutWrite(pData, dwLength);
  });
}

std::shared_ptr<VXProcessRedirect::SChildThreads> VXProcessRedirect::TakeThreadHold(LPVOID lpParameter) {
  std::unique_ptr<std::shared_ptr<SChildThreads>> hold(static_cast<std::shared_ptr<SChildThreads>*>(lpParameter));
  return std::move(*hold);
}

DWORD WINAPI VXProcessRedirect::staticProcessThread(LPVOID lpParameter) {
  const std::shared_ptr<SChildThreads> threads = TakeThreadHold(lpParameter);
  return static_cast<DWORD>(ProcessThread(*threads));
}

DWORD WINAPI VXProcessRedirect::staticStdOutThread(LPVOID lpParameter) {
  const std::shared_ptr<SChildThreads> threads = TakeThreadHold(lpParameter);
  try {
    return static_cast<DWORD>(StdOutThread(*threads));
  } catch (...) {
    return 0;  // a handler's exception ends the reader, not the program
  }
}

DWORD WINAPI VXProcessRedirect::staticStdErrThread(LPVOID lpParameter) {
  const std::shared_ptr<SChildThreads> threads = TakeThreadHold(lpParameter);
  try {
    return static_cast<DWORD>(StdErrThread(*threads));
  } catch (...) {
    return 0;
  }
}

void VXProcessRedirect::SafeCancelIo(HANDLE hThread) { ProcessRedirectCancelIo(m_pfnCancelSynchronousIo, hThread); }
