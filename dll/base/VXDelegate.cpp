#include "base/VXDelegate.h"

#include "base/VXEventQueue.h"

#include <map>

#include "ui/WinUser.h"
#include "win32/Crt.h"
#include "win32/CrtThreadLocale.h"
#include "win32/Handle.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"

namespace {

// The process-wide thread-name table and its lock. Built on first use and
// never destroyed, so that workers still ending while the library unloads
// find it intact.
struct ThreadNameTable {
  VXCriticalSection lock;
  std::map<DWORD, CString> names;
};

ThreadNameTable& Names() {
  static ThreadNameTable* table = new ThreadNameTable;
  return *table;
}

void RemoveThreadName(DWORD id) {
  ThreadNameTable& t = Names();
  VXCriticalSectionLock lock(&t.lock);
  t.names.erase(id);
}

}  // namespace

VXAsyncResult::VXAsyncResult(VXDelegate* pDelegate)
    : m_hEvent(CreateEventW(nullptr, TRUE, TRUE, nullptr)), m_pDelegate(pDelegate) {}

VXAsyncResult::~VXAsyncResult() { CloseHandle(m_hEvent); }

bool VXAsyncResult::IsComplete() const { return Wait(0); }

bool VXAsyncResult::Wait(DWORD dwMilliseconds) const {
  try {
    const DWORD r = WaitForSingleObject(m_hEvent, dwMilliseconds);
    if (r == WAIT_TIMEOUT) return false;
    return true;  // signalled, or a failed wait: treated as completion
  } catch (...) {
    return true;
  }
}

void VXAsyncResult::SetComplete(bool bComplete) {
  if (bComplete)
    SetEvent(m_hEvent);
  else
    ResetEvent(m_hEvent);
}

VXDelegate::VXDelegate(const CString& strName)
    : m_strName(strName),
      m_asyncResult(this),
      m_hStarted(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_hKill(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_hFinished(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

VXDelegate::~VXDelegate() {
  if (m_hThread) CloseHandle(m_hThread);
  CloseHandle(m_hStarted);
  CloseHandle(m_hKill);
  CloseHandle(m_hFinished);
}

VXAsyncResult* VXDelegate::BeginInvoke(int nPriority, bool bStaySuspended) {
  VXCriticalSectionLock lock(&m_lock);
  ResetEvent(m_hStarted);
  ResetEvent(m_hKill);
  ResetEvent(m_hFinished);
  m_dwThreadId = 0;
  if (m_hThread) {
    CloseHandle(m_hThread);
    m_hThread = nullptr;
  }

  m_strNarrowName =
      CStringA(plat::ToCodePage(std::u16string_view(m_strName.GetString(), m_strName.GetLength())).c_str());
  m_nStartPriority = nPriority;
  // Without its id: a worker that runs names itself as it starts and takes
  // its priority once started, so the starter waits for it once, below, not
  // also for its id.
  HANDLE h = CreateThread(nullptr, 0, &VXDelegate::ThreadProc, this, CREATE_SUSPENDED, nullptr);
  if (!h) {
    m_asyncResult.SetComplete(true);
    return nullptr;
  }
  m_hThread = h;
  m_hWorker = h;
  if (bStaySuspended) {
    const DWORD id = GetThreadId(h);
    SetThreadPriority(h, nPriority);  // raising may be refused without privilege
    m_dwThreadId = id;
    SetThreadNameInt(id, m_strName);
    SetThreadName(id, m_strName);
  }

  m_asyncResult.SetComplete(false);
  if (!bStaySuspended) ResumeThread(h);

  const HANDLE waits[2] = {m_hStarted, m_hFinished};
  const DWORD r = WaitForMultipleObjects(2, waits, FALSE, m_dwStartTimeout);
  // A worker that already finished has run: its result object is valid (and
  // complete once EndInvoke ran), so it is returned like any other start.
  if (r == WAIT_OBJECT_0 + 1 || WaitForSingleObject(m_hFinished, 0) == WAIT_OBJECT_0) return &m_asyncResult;
  if (r != WAIT_OBJECT_0) {
    m_asyncResult.SetComplete(true);
    return nullptr;
  }
  SetThreadPriority(h, nPriority);
  return &m_asyncResult;
}

void VXDelegate::EndInvoke() {
  m_hWorker = nullptr;
  m_asyncResult.SetComplete(true);
}

void VXDelegate::Suspend() {
  // Our platform threads cannot be suspended once running; only a thread
  // created suspended stays so until Resume.
}

void VXDelegate::Resume() {
  if (HANDLE h = m_hWorker) ResumeThread(h);
}

void VXDelegate::Kill() {
  VXCriticalSectionLock lock(&m_lock);
  if (HANDLE h = m_hWorker) ResumeThread(h);
  SetEvent(m_hKill);
}

bool VXDelegate::KillAndWait(DWORD dwMilliseconds) {
  try {
    VXCriticalSectionLock lock(&m_lock);
    HANDLE h = m_hWorker;
    if (h && !m_asyncResult.IsComplete()) {
      SetThreadPriority(h, THREAD_PRIORITY_NORMAL);
      Kill();
      return m_asyncResult.Wait(dwMilliseconds);
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool VXDelegate::MsgKillAndWait(DWORD dwMilliseconds, HWND hWnd) {
  try {
    if (!m_hWorker) return true;
    const ULONGLONG start = GetTickCount64();
    for (int pass = 1;; ++pass) {
      if (KillAndWait(100)) return true;
      if (pass <= 9) {
        MSG msg;
        while (GetTickCount64() - start <= 1000 && PeekMessageW(&msg, hWnd, 0, 0, PM_REMOVE)) {
          TranslateMessage(&msg);
          DispatchMessageW(&msg);
        }
      }
      if (dwMilliseconds != INFINITE && GetTickCount64() - start > dwMilliseconds) return false;
    }
  } catch (...) {
    return false;
  }
}

bool VXDelegate::RaiseEvent(VXEvent* pEvent) { return m_pEventQueue ? m_pEventQueue->RaiseEvent(pEvent) : false; }

bool VXDelegate::FlushEvents() { return m_pEventQueue ? m_pEventQueue->Flush() : false; }

bool VXDelegate::IsKilled() const { return WaitForSingleObject(m_hKill, 0) == WAIT_OBJECT_0; }

bool VXDelegate::WaitForThreadEnd(DWORD dwMilliseconds) const {
  if (!m_hThread) return true;
  return WaitForSingleObject(m_hThread, dwMilliseconds) == WAIT_OBJECT_0;
}

void VXDelegate::SetThreadName(DWORD dwThreadId, const CString& strName) {
  ThreadNameTable& t = Names();
  VXCriticalSectionLock lock(&t.lock);
  t.names.emplace(dwThreadId, strName);  // keeps the first name
}

CString VXDelegate::GetThreadName(DWORD dwThreadId) {
  ThreadNameTable& t = Names();
  VXCriticalSectionLock lock(&t.lock);
  auto it = t.names.find(dwThreadId);
  return it == t.names.end() ? CString() : it->second;
}

void VXDelegate::SetThreadNameInt(DWORD dwThreadId, const CString& strName) {
  // The kernel's thread name is what debuggers and tools show here.
  plat::SetThreadName(dwThreadId, std::u16string_view(strName.GetString(), strName.GetLength()));
}

DWORD WINAPI VXDelegate::ThreadProc(LPVOID pParam) {
  VXDelegate* self = static_cast<VXDelegate*>(pParam);
  // Named before its starter goes on (see BeginInvoke).
  const DWORD id = GetCurrentThreadId();
  self->m_dwThreadId = id;
  SetThreadNameInt(id, self->m_strName);
  SetThreadName(id, self->m_strName);
  // Locale-dependent formatting on the worker follows the user's settings,
  // without touching the locale of other threads. Read before the starter
  // goes on, so that the environment is never read beside its changes.
  _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
  _wsetlocale(LC_ALL, u"");
  SetEvent(self->m_hStarted);
  // Its priority only now: at the idle priority of many workers, the start
  // its starter waits for would wait for every busier thread of the machine.
  SetThreadPriority(GetCurrentThread(), self->m_nStartPriority);
  ResetEvent(self->m_hFinished);
  DWORD result = 0;
  try {
    result = self->Invoke();
  } catch (...) {
    result = 0;  // nothing leaves the worker
  }
  RemoveThreadName(id);
  ResetEvent(self->m_hStarted);
  SetEvent(self->m_hFinished);
  try {
    self->EndInvoke();
  } catch (...) {
    self->m_asyncResult.SetComplete(true);
  }
  return result;
}
