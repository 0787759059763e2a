#pragma once
// MFC's thread object: CWinThread, the base of the application object
// (CWinApp), with its message loop. The loop itself (waiting for messages,
// translating and dispatching them) is the window layer's, which sits above
// this one: the window layer installs it when its library loads
// (plat::InstallThreadMessageLoop). Without it there is no queue to run:
// Run returns 0 at once and PumpMessage gives FALSE.
//
// A thread has at most one thread object: the application object is the
// thread object of the thread that made it; AfxBeginThread makes one for the
// thread it starts. A thread object started by AfxBeginThread deletes itself
// when its thread ends (m_bAutoDelete, TRUE by default; set it to FALSE on a
// suspended thread before resuming it to keep the object and its handle).
#include <memory>

#include "win32/CmdTarget.h"
#include "win32/Export.h"
#include "win32/Message.h"
#include "win32/Sync.h"
#include "win32/WinTypes.h"

class CWnd;

typedef UINT (*AFX_THREADPROC)(LPVOID);

class WIN32P_API CWinThread : public CCmdTarget {
 public:
  CWinThread();
  // A worker thread running the function (AfxBeginThread's first form).
  CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
  ~CWinThread() override;
  CWinThread(const CWinThread&) = delete;
  CWinThread& operator=(const CWinThread&) = delete;

  static const CRuntimeClass* GetThisClass();
  const CRuntimeClass* GetRuntimeClass() const override;

  // Starts the thread (CREATE_SUSPENDED: it waits for ResumeThread). Unless
  // suspended, the thread's message queue exists when this returns, so
  // messages may be posted to it at once. The stack size is the system's.
  BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
  DWORD ResumeThread();
  BOOL SetThreadPriority(int nPriority);
  int GetThreadPriority();
  operator HANDLE() const { return m_hThread; }

  // ---- what the thread runs (a thread without a function)
  // FALSE ends the thread through ExitInstance without running the loop.
  virtual BOOL InitInstance();
  // The message loop until WM_QUIT: between bursts of messages OnIdle is
  // called with counts 0, 1, 2, ... until it gives FALSE; a message other
  // than a repaint or a timer of the system starts the count afresh. Ends
  // with ExitInstance's result.
  virtual int Run();
  // Takes the next message (waiting for it) into m_msgCur and, unless the
  // pre-translation of its window and the window's parents or then
  // PreTranslateMessage takes it, translates and dispatches it; FALSE at
  // WM_QUIT.
  virtual BOOL PumpMessage();
  // Idle work between bursts; TRUE asks for another call. Here: at count 0
  // the idle update of the bars (RunIdleUpdate), then frees what the
  // thread's windows handed out for the time of a message (the window
  // layer's idle clean-up), and gives FALSE. An override calls it.
  virtual BOOL OnIdle(LONG lCount);
  // TRUE when the message was handled and must not be dispatched. Here: FALSE.
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // Whether a message ends the idle state (repaints and the system's timer do not).
  virtual BOOL IsIdleMessage(MSG* pMsg);
  // The thread's exit code: the code of the WM_QUIT that ended Run.
  virtual int ExitInstance();
  // ----

  // The thread's main window (AfxGetMainWnd on this thread).
  CWnd* m_pMainWnd = nullptr;
  BOOL m_bAutoDelete = TRUE;
  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  // The message PumpMessage took last.
  MSG m_msgCur{};

 protected:
  // Makes this the calling thread's object, unless it has one (the
  // application object does so for the thread that makes it).
  void AttachToCurrentThread();

 private:
  static DWORD WINAPI ThreadEntry(LPVOID self);
  AFX_THREADPROC m_pfnThreadProc = nullptr;
  LPVOID m_pThreadParams = nullptr;
  // Signalled by the thread once its queue exists; shared, since the thread
  // may end and delete this object while its starter still waits.
  struct StartSignal;
  std::shared_ptr<StartSignal> m_start;
  // Where the last mouse move was, to tell a repeated one (not an idle end).
  POINT m_ptLastMouse{-1, -1};
  UINT m_nLastMessage = 0;
};

// The thread object of the calling thread, or null.
WIN32P_API CWinThread* AfxGetThread();
// One turn of the calling thread's loop: its thread object's PumpMessage,
// or for a thread without one the same steps without pre-translation.
WIN32P_API BOOL AfxPumpMessage();
// Starts a worker thread that runs the function, or a thread of the class
// (made by name, DECLARE_DYNCREATE, a CWinThread) that runs InitInstance and
// Run. Null when the class cannot be made or the thread cannot start.
WIN32P_API CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam,
                                      int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                                      DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
WIN32P_API CWinThread* AfxBeginThread(const CRuntimeClass* pThreadClass, int nPriority = THREAD_PRIORITY_NORMAL,
                                      UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                                      LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);

namespace plat {

// The calling thread's message queue as the window layer runs it.
struct ThreadMessageLoop {
  // Waits for the next message; FALSE for WM_QUIT, -1 on failure (GetMessageW).
  BOOL (*getMessage)(MSG* msg);
  // Whether a message waits, leaving it there (PeekMessageW, PM_NOREMOVE).
  BOOL (*peekMessage)(MSG* msg);
  // TranslateMessage and DispatchMessageW.
  void (*dispatchMessage)(const MSG* msg);
  // Makes the calling thread's queue, so messages can be posted to it.
  void (*makeQueue)();
  // The pre-translation of the message's window and its parents (the
  // window classes'), asked before the thread object's; TRUE eats it.
  BOOL (*preTranslateWindows)(MSG* msg);
};

// Set once, by the window layer as its library loads; the loop must stay
// valid for the process's life.
WIN32P_API void InstallThreadMessageLoop(const ThreadMessageLoop* loop);

// ---- the idle clean-up
// Set once, by the window classes' library as it loads: frees the calling
// thread's temporary window objects (CWnd::FromHandle's). CWinThread::OnIdle
// runs it; a loop of its own (a modal one) runs it through RunIdleCleanup.
WIN32P_API void InstallIdleCleanup(void (*cleanup)());
WIN32P_API void RunIdleCleanup();
// ---- the idle update of update handlers
// Set once, by the window classes' library as it loads: runs the update
// handlers of the calling thread's bars (WM_IDLEUPDATECMDUI to its main
// window and the windows in it). CWinThread::OnIdle runs it at the start
// of each idle time (count 0).
WIN32P_API void InstallIdleUpdate(void (*update)());
WIN32P_API void RunIdleUpdate();
// ----
// ----

}  // namespace plat
