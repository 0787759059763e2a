#pragma once
// A child process with redirected standard input, output and error: its
// output reaches virtual handlers on two reader threads, a third thread
// watches for its end, and TerminateChildProcess ends it step by step
// (optionally with Ctrl+C first). Optionally the child is placed in a job
// object, so that it dies with this object or with the calling program.
//
// The stop waits for the three threads at most 65 s in all. A thread still
// there by then (a handler that does not return) is given up: it never calls
// a handler again nor touches this object once its current handler returns,
// so the object may be destroyed right after the stop. Such a handler must
// not count on its object when it does return.
#include <memory>

#include "base/RKLibExport.h"
#include "base/VXCriticalSection.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXJobObject;

class RKLIB_API VXProcessRedirect {
 public:
  explicit VXProcessRedirect(bool bUseJobObject = true);
  // Does not end the threads: the owner calls TerminateChildProcess first.
  virtual ~VXProcessRedirect();
  VXProcessRedirect(const VXProcessRedirect&) = delete;
  VXProcessRedirect& operator=(const VXProcessRedirect&) = delete;

  // On the starting thread, before the readers and the watcher exist: it comes
  // before every other handler call of that child, however fast the child ends.
  virtual void OnChildStarted(LPCWSTR lpszCmdLine);
  virtual void OnChildTerminate();
  // A chunk of output as a zero-terminated byte string: a handler sees it up
  // to its first zero byte.
  virtual void OnChildStdOutWriteStr(LPCSTR lpszOutput);
  virtual void OnChildStdErrWriteStr(LPCSTR lpszOutput);
  // Every chunk with its length, zero bytes included; by default handed to
  // the string handlers above. Overridden where no byte may be lost.
  virtual void OnChildStdOutWrite(const char* pData, DWORD dwLength);
  virtual void OnChildStdErrWrite(const char* pData, DWORD dwLength);

  // 0 on success, else the system error of the failed process creation.
  DWORD StartChildProcess(LPCWSTR lpszCmdLine, int bShowChildWindow);
  void TerminateChildProcess(bool bSendCtrlC);
  // The longest the stop waits for the threads, in all (65 s).
  void SetStopTimeoutForTesting(DWORD dwMilliseconds) { m_dwStopTimeout = dwMilliseconds; }
  // How long a stop with Ctrl+C waits for the child to end by itself (half a second).
  void SetCtrlCGraceForTesting(DWORD dwMilliseconds) { m_dwCtrlCGrace = dwMilliseconds; }
  // How long a stop gives a child still running to end by itself before it
  // is ended by force (half a second); the stop goes on as soon as it has.
  void SetStopGraceForTesting(DWORD dwMilliseconds) { m_dwStopGrace = dwMilliseconds; }
  // True when the child has ended (and its output has been read) within the
  // time, or when no child was ever started.
  bool WaitForProcess(DWORD dwMilliseconds);
  bool IsChildRunning() const;
  DWORD ExitCode() const { return m_dwExitCode; }
  HANDLE ProcessHandle() { return m_hChildProcess; }

  // The bytes up to the terminating zero, unconverted.
  void WriteChildStdIn(LPCSTR lpszInput);
  // The UTF-16 code units as raw bytes (two per character).
  void WriteChildStdIn(LPCWSTR lpszInput);

 protected:
  // What the threads of one child use; see the source.
  struct SChildThreads;

  HANDLE PrepAndLaunchRedirectedChild(LPCWSTR lpszCmdLine, HANDLE hStdOut, HANDLE hStdIn, HANDLE hStdErr,
                                      int bShowWindow);
  // The thread bodies reach the object only through what they share with it.
  static int ProcessThread(SChildThreads& threads);
  static int StdOutThread(SChildThreads& threads);
  static int StdErrThread(SChildThreads& threads);
  // Each is given its own hold of the shared part (a heap copy it deletes).
  static DWORD WINAPI staticProcessThread(LPVOID lpParameter);
  static DWORD WINAPI staticStdOutThread(LPVOID lpParameter);
  static DWORD WINAPI staticStdErrThread(LPVOID lpParameter);
  void SafeCancelIo(HANDLE hThread);

  HANDLE m_hStopEvent = nullptr;
  HANDLE m_hExitEvent = nullptr;  // the finished event
  DWORD m_dwExitCode = 0;
  typedef BOOL(WINAPI* CancelSynchronousIoProc)(HANDLE);
  CancelSynchronousIoProc m_pfnCancelSynchronousIo = nullptr;
  bool m_bUseJobObject;
  VXJobObject* m_pJobObject = nullptr;
  VXCriticalSection m_lock;

  HANDLE m_hChildStdinRd = nullptr;
  HANDLE m_hChildStdoutWr = nullptr;
  HANDLE m_hChildStderrWr = nullptr;
  HANDLE m_hStdinWrite = nullptr;
  HANDLE m_hStdoutRead = nullptr;
  HANDLE m_hStderrRead = nullptr;

  HANDLE m_hStdOutThread = nullptr;
  HANDLE m_hStdErrThread = nullptr;
  HANDLE m_hProcessThread = nullptr;
  HANDLE m_hChildProcess = nullptr;
  DWORD m_dwProcessId = 0;
  // Shared with the threads of the current child (with its running flag);
  // null while none runs.
  std::shared_ptr<SChildThreads> m_pThreads;
  DWORD m_dwStopTimeout = 65000;
  DWORD m_dwCtrlCGrace = 500;
  DWORD m_dwStopGrace = 500;

 private:
  // Reads one pipe to its end; see the source.
  static int ReadPipe(SChildThreads& threads, HANDLE hRead, bool bStdErr);
  static bool Deliver(SChildThreads& threads, char* pData, DWORD dwLength, bool bStdErr);
  void WriteBytes(const void* pData, DWORD dwLength);
  // Waits for a thread to end until the tick, cancelling its blocked I/O
  // again and again; false when it is still there.
  bool WaitForThread(HANDLE hThread, ULONGLONG ullDeadline);
  static void CloseAndClear(HANDLE& h);
  // Takes over the hold of the shared part that a thread was started with.
  static std::shared_ptr<SChildThreads> TakeThreadHold(LPVOID lpParameter);
};
