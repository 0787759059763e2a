#include "base/VXDelegate.h"

#include "base/VXEventQueue.h"

#include <algorithm>
#include <limits>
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
      m_hFinished(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_hNext(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_hQuit(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_hIdle(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

VXDelegate::~VXDelegate() {
  if (m_hThread) CloseHandle(m_hThread);
  CloseHandle(m_hStarted);
  CloseHandle(m_hKill);
  CloseHandle(m_hFinished);
  CloseHandle(m_hNext);
  CloseHandle(m_hQuit);
  CloseHandle(m_hIdle);
}

namespace {
// No floor until a program sets one: every priority is taken as asked.
std::atomic<int> g_delegateLowestPriority{std::numeric_limits<int>::min()};
}  // namespace

void VXDelegate::SetLowestPriority(int nPriority) { g_delegateLowestPriority.store(nPriority); }

int VXDelegate::LowestPriority() { return g_delegateLowestPriority.load(); }

VXAsyncResult* VXDelegate::BeginInvoke(int nPriority, bool bStaySuspended) {
  nPriority = std::max(nPriority, LowestPriority());
  VXCriticalSectionLock lock(&m_lock);
  if (m_keepThread && m_hThread) {
    bool bStarted = false;
    if (HandOverToKeptThread(nPriority, bStaySuspended, bStarted)) return bStarted ? &m_asyncResult : nullptr;
  }
  ResetEvent(m_hStarted);
  ResetEvent(m_hKill);
  ResetEvent(m_hFinished);
  ResetEvent(m_hQuit);
  ResetEvent(m_hIdle);
  m_bHeldRun = false;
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
  return AwaitStart(h, nPriority) ? &m_asyncResult : nullptr;
}

bool VXDelegate::HandOverToKeptThread(int nPriority, bool bStaySuspended, bool& bStarted) {
  // One run at a time: a run still going ends first.
  const HANDLE idle[2] = {m_hIdle, m_hThread};
  const DWORD r = WaitForMultipleObjects(2, idle, FALSE, m_dwStartTimeout);
  if (r != WAIT_OBJECT_0 && r != WAIT_OBJECT_0 + 1) {
    bStarted = false;
    return true;
  }
  // A thread told to end may still be on its way out: the run goes to a new one.
  if (WaitForSingleObject(m_hQuit, 0) == WAIT_OBJECT_0) WaitForSingleObject(m_hThread, INFINITE);
  if (WaitForSingleObject(m_hThread, 0) == WAIT_OBJECT_0) return false;
  ResetEvent(m_hStarted);
  ResetEvent(m_hKill);
  ResetEvent(m_hFinished);
  ResetEvent(m_hIdle);
  m_nStartPriority = nPriority;
  m_hWorker = m_hThread;
  m_asyncResult.SetComplete(false);
  if (bStaySuspended) {
    m_bHeldRun = true;
    bStarted = AwaitStart(m_hThread, nPriority);
    return true;
  }
  // The thread is alive and waits for this run, so it starts for certain
  // and takes its priority as it wakes: the starter does not wait for it.
  SetEvent(m_hNext);
  bStarted = true;
  return true;
}

bool VXDelegate::AwaitStart(HANDLE h, int nPriority) {
  const HANDLE waits[2] = {m_hStarted, m_hFinished};
  const DWORD r = WaitForMultipleObjects(2, waits, FALSE, m_dwStartTimeout);
  // A worker that already finished has run: its result object is valid (and
  // complete once EndInvoke ran), so it is returned like any other start.
  if (r == WAIT_OBJECT_0 + 1 || WaitForSingleObject(m_hFinished, 0) == WAIT_OBJECT_0) return true;
  if (r != WAIT_OBJECT_0) {
    m_asyncResult.SetComplete(true);
    return false;
  }
  SetThreadPriority(h, nPriority);
  return true;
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
  VXCriticalSectionLock lock(&m_lock);
  if (m_bHeldRun) {
    m_bHeldRun = false;
    SetEvent(m_hNext);
    return;
  }
  if (HANDLE h = m_hWorker) ResumeThread(h);
}

void VXDelegate::Kill() {
  VXCriticalSectionLock lock(&m_lock);
  SetEvent(m_hKill);
  if (m_bHeldRun) {
    // The held run starts so that it sees the request and ends.
    m_bHeldRun = false;
    SetEvent(m_hNext);
  } else if (HANDLE h = m_hWorker) {
    ResumeThread(h);
  }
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

bool VXDelegate::WaitForRunEnd(DWORD dwMilliseconds) const {
  if (!m_hThread) return true;
  if (!m_keepThread) return WaitForThreadEnd(dwMilliseconds);
  const HANDLE waits[2] = {m_hIdle, m_hThread};
  const DWORD r = WaitForMultipleObjects(2, waits, FALSE, dwMilliseconds);
  return r == WAIT_OBJECT_0 || r == WAIT_OBJECT_0 + 1;
}

bool VXDelegate::EndThread(DWORD dwMilliseconds) {
  {
    VXCriticalSectionLock lock(&m_lock);
    if (m_bHeldRun) {
      // A run handed over but never let go is dropped: nothing of it ran.
      m_bHeldRun = false;
      m_hWorker = nullptr;
      m_asyncResult.SetComplete(true);
    }
    SetEvent(m_hQuit);
  }
  return WaitForThreadEnd(dwMilliseconds);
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
  DWORD result = 0;
  for (;;) {
    SetEvent(self->m_hStarted);
    // Its priority only now: at the idle priority of many workers, the start
    // its starter waits for would wait for every busier thread of the machine.
    SetThreadPriority(GetCurrentThread(), self->m_nStartPriority);
    ResetEvent(self->m_hFinished);
    try {
      result = self->Invoke();
    } catch (...) {
      result = 0;  // nothing leaves the worker
    }
    const bool keep = self->m_keepThread.load();
    if (!keep) RemoveThreadName(id);
    ResetEvent(self->m_hStarted);
    SetEvent(self->m_hFinished);
    try {
      self->EndInvoke();
    } catch (...) {
      self->m_asyncResult.SetComplete(true);
    }
    // Without a kept thread the owner may destroy the delegate once
    // EndInvoke ran: nothing here touches it any more.
    if (!keep) return result;
    SetEvent(self->m_hIdle);
    const HANDLE waits[2] = {self->m_hNext, self->m_hQuit};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) break;
  }
  RemoveThreadName(id);
  try {
    self->OnThreadEnd();
  } catch (...) {
  }
  return result;
}
