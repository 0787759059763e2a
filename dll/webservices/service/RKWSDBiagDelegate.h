#pragma once
// The database-diagnosis worker: runs the engine's diagnosis of the
// service's database, with its repairs, writing the report to
// "ORVIDA_WEBSERVICE_DBDIAG_LOG.TXT" in the temporary folder, and after a
// run without errors, when asked, compacts the database. The diagnosis
// endpoint sets the compact option and starts it; the service's Stop and
// the end of maintenance mode cancel it through the diagnosis status.
//
// The worker writes the diagnosis status of the service under its
// diagnosis lock, briefly, at its start, at every progress event and at its
// end (running false, the end time, the counts the diagnosis gave); the
// diagnosis itself runs outside every lock of the service. A read-only
// database is examined by nobody and never compacted: the run counts it as
// a warning. Exceptions end the run, logged, with running false; the
// thread's connection instance of the engine's database is released at the
// end either way.
#include <atomic>

#include "base/VXDelegate.h"
#include "webservices/RKWSExport.h"
#include "win32/AfxMt.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class COrvidaWebServices;
class VXEvent;

class RKWS_API CRKWSDBiagDelegate : public VXDelegate {
 public:
  static constexpr const char16_t* kLogFileName = u"ORVIDA_WEBSERVICE_DBDIAG_LOG.TXT";

  explicit CRKWSDBiagDelegate(COrvidaWebServices* service);
  ~CRKWSDBiagDelegate() override;
  DWORD Invoke() override;

  // Set by the endpoint before it starts a run.
  void SetCompact(bool compact) { m_compact.store(compact, std::memory_order_relaxed); }
  bool Compact() const { return m_compact.load(std::memory_order_relaxed); }
  // The report: the temporary folder and kLogFileName.
  static CString LogPath();

  // Runs stop at their first progress event, before they touch the status
  // again, until released or stopped; HeldForTesting tells that a run waits there.
  void HoldForTesting() { m_evRelease.ResetEvent(); }
  void ReleaseForTesting() { m_evRelease.SetEvent(); }
  bool HeldForTesting() const { return m_held.load(); }

 private:
  // The diagnosis's progress: the state becomes the event's group; a
  // canceled or stopped run answers 0 (stop).
  static int OnProgress(VXEvent* event, DWORD_PTR worker);
  // The compaction's cancel test: non-zero (stop) once canceled or stopped.
  static int CancelTest(DWORD_PTR worker);
  bool Canceled();
  void Diagnose();
  void Finish(int errors, int warnings, bool counted);

  COrvidaWebServices* m_service;  // not owned
  std::atomic<bool> m_compact{false};
  CEvent m_evRelease{TRUE, TRUE};  // manual reset, set: no hold
  std::atomic<bool> m_held{false};
};
