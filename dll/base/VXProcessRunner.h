#pragma once
// Runs one command line on a named worker thread, collects its whole
// standard output and standard error as bytes, and records exit code and
// run time; either returns at once (the callback is called when the run has
// ended) or waits with a time-out, asking the callback whether to go on.
#include <atomic>
#include <functional>

#include "base/RKLibExport.h"
#include "base/VXCriticalSection.h"
#include "base/VXDelegate.h"
#include "base/VXProcessRedirect.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXProcessRunnerRD;

class RKLIB_API VXProcessRunner {
 public:
  // Given the run's user value; in the waiting form, false ends the run.
  typedef std::function<bool(DWORD_PTR)> Callback;

  // The worker of a run, on the thread "VXProcessRunnerDel".
  class RKLIB_API VXD : public VXDelegate {
   public:
    explicit VXD(VXProcessRunner* pRunner);
    ~VXD() override;
    DWORD Invoke() override;
    void EndInvoke() override;

    // Ends the child of the run under way, if any.
    void TerminateChild();

    VXProcessRunner* m_pRunner;
    VXProcessRunnerRD* m_pRedirect = nullptr;
    CStringA m_strOutput;
    CStringA m_strError;
    // Guards m_pRedirect between the worker and the threads that end its child.
    VXCriticalSection m_redirectLock;
    // Set when the run's child is to be ended, also before it has started.
    std::atomic<bool> m_bTerminate{false};
  };

  VXProcessRunner();
  virtual ~VXProcessRunner();
  VXProcessRunner(const VXProcessRunner&) = delete;
  VXProcessRunner& operator=(const VXProcessRunner&) = delete;

  // Starts the run and returns at once; false while a run is under way or
  // without a callback.
  virtual bool Run(const CString& strCmdLine, Callback callback, DWORD_PTR dwUserValue);
  // Runs and waits: true when the child ended by itself; false when the run
  // was ended for time-out or by the callback, when a run was under way, or
  // when the child could not be started (GetStartError, also the last error).
  virtual bool Run(const CString& strCmdLine, Callback callback, DWORD_PTR dwUserValue, DWORD dwTimeout);
  // Ends the child of a run under way (true); false when none is.
  virtual bool Terminate();

  const CStringA& Output() const { return m_worker.m_strOutput; }
  const CStringA& ErrorOutput() const { return m_worker.m_strError; }
  DWORD GetExitCode() const { return m_dwExitCode; }
  ULONGLONG GetRuntime() const { return m_ullRuntime; }
  // The system error that kept the last run's child from starting; 0 when it started.
  DWORD GetStartError() const { return m_dwStartError; }

 private:
  friend class VXD;
  bool IsRunning();
  bool Begin(const CString& strCmdLine, Callback callback, DWORD_PTR dwUserValue);

  VXD m_worker;
  Callback m_callback;
  DWORD_PTR m_dwUserValue = 0;
  CString m_strCmdLine;
  DWORD m_dwExitCode = 0;
  ULONGLONG m_ullRuntime = 0;
  ULONGLONG m_ullStartTick = 0;
  DWORD m_dwStartError = 0;
};

// The redirect object of one run: appends the child's output to the worker's strings.
class RKLIB_API VXProcessRunnerRD : public VXProcessRedirect {
 public:
  explicit VXProcessRunnerRD(VXProcessRunner::VXD* pWorker);
  // Ends the child and its threads first.
  ~VXProcessRunnerRD() override;

  void OnChildStdOutWriteStr(LPCSTR lpszOutput) override;
  void OnChildStdErrWriteStr(LPCSTR lpszOutput) override;
  // Every byte is kept, zero bytes included.
  void OnChildStdOutWrite(const char* pData, DWORD dwLength) override;
  void OnChildStdErrWrite(const char* pData, DWORD dwLength) override;

 private:
  VXProcessRunner::VXD* m_pWorker;
};
