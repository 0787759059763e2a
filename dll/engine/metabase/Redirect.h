#pragma once
// One console program run as a hidden child whose standard input, output
// and error are pipes of ours: two threads read the outputs, a third watches
// for the child's end, and the four notifications report what happens. The
// tool process of the metadata driver derives from it and keeps the tool
// running in stay-open mode.
//
// The work is the base library's redirected child (VXProcessRedirect), run
// without a job object: the parent closes the child's pipe ends once it has
// started, the readers deliver what the child left in its pipes before
// NotifyEnded, the stop never kills a thread (blocked reads are cancelled
// and waited for) and always returns.
//
// Notifications run on the reader and watcher threads, concurrently with
// each other and with the owner; a subclass guards its own data. The owner
// calls EndProcess before destroying the object (a subclass in its own
// destructor); should a child still run at destruction, it is ended then,
// with no notification reaching the half-destroyed object.
#include <memory>

#include "engine/RKEngineExport.h"
#include "win32/WinTypes.h"

class RKENGINE_API CRedirect {
 public:
  CRedirect();
  virtual ~CRedirect();
  CRedirect(const CRedirect&) = delete;
  CRedirect& operator=(const CRedirect&) = delete;

  // Called on the starting thread once the child and the three threads exist.
  virtual void NotifyStarted(LPCWSTR lpszCmdLine);
  // Called once on the watcher thread when the child has ended and its
  // output has been delivered.
  virtual void NotifyEnded();
  // A chunk of standard output or standard error (at most 65536 bytes),
  // followed by a zero byte.
  virtual void NotifyOutput(LPCSTR lpszOutput);
  virtual void NotifyError(LPCSTR lpszOutput);

  // 0 when the child runs, else the system error of the failed start (no
  // notification then). A child still running from before is ended first.
  DWORD RunProcess(LPCWSTR lpszCmdLine);
  // Stops the child (first with Ctrl+C to its process group when asked),
  // ending it when it does not end by itself, and cleans up. Returns at once
  // when there is no child.
  void EndProcess(bool bSendBreak);
  // A process handle exists and the process has not ended.
  bool IsProcessAlive() const;
  // The bytes before the terminating zero, flushed until the child has read
  // them; nothing when the text is empty or the child has ended.
  void WriteInput(LPCSTR lpszInput);

 protected:
  // For the tool process: the child's handle and id (null and 0 when there
  // is none), the event that is set when the child has ended and been
  // cleaned up after (null before the first start) and its exit code.
  HANDLE ProcessHandle() const;
  DWORD ProcessId() const;
  HANDLE EndedEvent() const;
  DWORD ExitCode() const;

 private:
  class Forwarder;
  std::unique_ptr<Forwarder> m_pRedirect;
};
