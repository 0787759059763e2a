// CWinThread: starting threads with their queues, the message loop over the
// window layer's installed queue calls, and the calling thread's object.
#include "win32/WinThread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "win32/Handle.h"

namespace {

std::atomic<const plat::ThreadMessageLoop*> g_winThreadLoop{nullptr};
thread_local CWinThread* t_winThreadCurrent = nullptr;

// The messages that leave a thread idle: repaints, the system's caret timer
// and a mouse move to where the mouse already was.
constexpr UINT kWinThreadPaint = 0x000F;
constexpr UINT kWinThreadSysTimer = 0x0118;
constexpr UINT kWinThreadMouseMove = 0x0200;

}  // namespace

struct CWinThread::StartSignal {
  std::mutex lock;
  std::condition_variable changed;
  bool started = false;

  void Signal() {
    std::lock_guard<std::mutex> guard(lock);
    started = true;
    changed.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lk(lock);
    changed.wait(lk, [&] { return started; });
  }
};

void plat::InstallThreadMessageLoop(const ThreadMessageLoop* loop) { g_winThreadLoop.store(loop); }

// ---- the idle clean-up
namespace {
std::atomic<void (*)()> g_winThreadIdleCleanup{nullptr};
}  // namespace

void plat::InstallIdleCleanup(void (*cleanup)()) { g_winThreadIdleCleanup.store(cleanup); }

void plat::RunIdleCleanup() {
  if (void (*cleanup)() = g_winThreadIdleCleanup.load()) cleanup();
}

// ---- the idle update
namespace {
std::atomic<void (*)()> g_winThreadIdleUpdate{nullptr};
}  // namespace

void plat::InstallIdleUpdate(void (*update)()) { g_winThreadIdleUpdate.store(update); }

void plat::RunIdleUpdate() {
  if (void (*update)() = g_winThreadIdleUpdate.load()) update();
}
// ----

CWinThread* AfxGetThread() { return t_winThreadCurrent; }

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam) {}

CWinThread::~CWinThread() {
  if (t_winThreadCurrent == this) t_winThreadCurrent = nullptr;
  if (m_hThread) ::CloseHandle(m_hThread);
}

void CWinThread::AttachToCurrentThread() {
  if (t_winThreadCurrent) return;
  t_winThreadCurrent = this;
  m_nThreadID = ::GetCurrentThreadId();
}

const CRuntimeClass* CWinThread::GetThisClass() {
  static const CRuntimeClass rc{"CWinThread", static_cast<int>(sizeof(CWinThread)), CCmdTarget::GetThisClass()};
  return &rc;
}
const CRuntimeClass* CWinThread::GetRuntimeClass() const { return GetThisClass(); }

DWORD WINAPI CWinThread::ThreadEntry(LPVOID param) {
  auto* self = static_cast<CWinThread*>(param);
  t_winThreadCurrent = self;
  if (const plat::ThreadMessageLoop* loop = g_winThreadLoop.load()) loop->makeQueue();
  std::shared_ptr<StartSignal> start = self->m_start;
  if (start) start->Signal();
  UINT code = 0;
  if (self->m_pfnThreadProc)
    code = self->m_pfnThreadProc(self->m_pThreadParams);
  else
    code = static_cast<UINT>(self->InitInstance() ? self->Run() : self->ExitInstance());
  t_winThreadCurrent = nullptr;
  if (self->m_bAutoDelete) delete self;
  return code;
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  if (m_hThread) return FALSE;
  m_start = std::make_shared<StartSignal>();
  DWORD id = 0;
  // Always made suspended, so that the handle and id are set before it runs.
  HANDLE thread = ::CreateThread(lpSecurityAttrs, nStackSize, &CWinThread::ThreadEntry, this,
                                 dwCreateFlags | CREATE_SUSPENDED, &id);
  if (!thread) {
    m_start.reset();
    return FALSE;
  }
  m_hThread = thread;
  m_nThreadID = id;
  if (!(dwCreateFlags & CREATE_SUSPENDED)) ResumeThread();
  return TRUE;
}

DWORD CWinThread::ResumeThread() {
  // The thread may end and delete this object as soon as it runs.
  std::shared_ptr<StartSignal> start = m_start;
  const DWORD previous = ::ResumeThread(m_hThread);
  if (previous == 1 && start) start->Wait();
  return previous;
}

BOOL CWinThread::SetThreadPriority(int nPriority) { return ::SetThreadPriority(m_hThread, nPriority); }
int CWinThread::GetThreadPriority() { return ::GetThreadPriority(m_hThread); }

BOOL CWinThread::InitInstance() { return TRUE; }

int CWinThread::Run() {
  const plat::ThreadMessageLoop* loop = g_winThreadLoop.load();
  if (!loop) return 0;
  BOOL idle = TRUE;
  LONG idleCount = 0;
  MSG waiting{};
  for (;;) {
    while (idle && !loop->peekMessage(&waiting))
      if (!OnIdle(idleCount++)) idle = FALSE;
    do {
      if (!PumpMessage()) return ExitInstance();
      if (IsIdleMessage(&m_msgCur)) {
        idle = TRUE;
        idleCount = 0;
      }
    } while (loop->peekMessage(&waiting));
  }
}

BOOL CWinThread::PumpMessage() {
  const plat::ThreadMessageLoop* loop = g_winThreadLoop.load();
  if (!loop || !loop->getMessage(&m_msgCur)) return FALSE;
  if (loop->preTranslateWindows && loop->preTranslateWindows(&m_msgCur)) return TRUE;
  if (!PreTranslateMessage(&m_msgCur)) loop->dispatchMessage(&m_msgCur);
  return TRUE;
}

BOOL CWinThread::OnIdle(LONG lCount) {
  // The bars show their commands' states as each idle time begins.
  if (lCount <= 0) plat::RunIdleUpdate();
  plat::RunIdleCleanup();
  return FALSE;
}
BOOL CWinThread::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWinThread::IsIdleMessage(MSG* pMsg) {
  if (pMsg->message == kWinThreadMouseMove) {
    const bool same = pMsg->pt.x == m_ptLastMouse.x && pMsg->pt.y == m_ptLastMouse.y &&
                      m_nLastMessage == kWinThreadMouseMove;
    m_ptLastMouse = pMsg->pt;
    m_nLastMessage = pMsg->message;
    return same ? FALSE : TRUE;
  }
  m_nLastMessage = pMsg->message;
  return pMsg->message != kWinThreadPaint && pMsg->message != kWinThreadSysTimer;
}

int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

BOOL AfxPumpMessage() {
  if (CWinThread* thread = AfxGetThread()) return thread->PumpMessage();
  const plat::ThreadMessageLoop* loop = g_winThreadLoop.load();
  MSG msg{};
  if (!loop || !loop->getMessage(&msg)) return FALSE;
  loop->dispatchMessage(&msg);
  return TRUE;
}

namespace {
CWinThread* WinThreadBegin(CWinThread* thread, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  if (!thread) return nullptr;
  if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
    delete thread;
    return nullptr;
  }
  // Raising a priority needs privilege; the thread runs at its own then.
  thread->SetThreadPriority(nPriority);
  if (!(dwCreateFlags & CREATE_SUSPENDED)) thread->ResumeThread();
  return thread;
}
}  // namespace

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  if (!pfnThreadProc) return nullptr;
  return WinThreadBegin(new CWinThread(pfnThreadProc, pParam), nPriority, nStackSize, dwCreateFlags, lpSecurityAttrs);
}

CWinThread* AfxBeginThread(const CRuntimeClass* pThreadClass, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  if (!pThreadClass || !pThreadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread))) return nullptr;
  auto* thread = static_cast<CWinThread*>(pThreadClass->CreateObject());
  return WinThreadBegin(thread, nPriority, nStackSize, dwCreateFlags, lpSecurityAttrs);
}

