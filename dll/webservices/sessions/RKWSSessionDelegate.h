#pragma once
// The session monitor: a worker of the service object that wakes every 60
// seconds and ends the sessions idle for longer than the SessionTimeout
// setting (0 keeps every session). The service makes it, starts it at the
// end of a successful Start and stops it in Stop; Kill ends the wait at once.
//
// The monitor owns nothing of the service; the sessions are ended by the
// service under its session lock. Exceptions end the worker, logged.
#include <atomic>

#include "base/VXCriticalSection.h"
#include "base/VXDelegate.h"
#include "webservices/RKWSExport.h"
#include "win32/AfxMt.h"
#include "win32/OleDateTime.h"
#include "win32/WinTypes.h"

class COrvidaWebServices;

class RKWS_API CRKWSSessionDelegate : public VXDelegate {
 public:
  static constexpr DWORD kSweepInterval = 60000;

  explicit CRKWSSessionDelegate(COrvidaWebServices* service);
  ~CRKWSSessionDelegate() override;
  DWORD Invoke() override;

  // The sweeps measure idle time from this instead of the clock, until
  // cleared by ClearNowForTesting.
  void SetNowForTesting(const COleDateTime& now);
  void ClearNowForTesting();
  // Ends the current wait: the monitor sweeps now, as if 60 seconds had passed.
  void SweepNowForTesting() { m_evWake.SetEvent(); }
  // Sweeps finished since the monitor was made.
  ULONG SweepsForTesting() const { return m_sweeps.load(); }

 private:
  COleDateTime Now();

  COrvidaWebServices* m_service;  // not owned
  CEvent m_evWake{FALSE, FALSE};  // auto reset
  std::atomic<ULONG> m_sweeps{0};
  VXCriticalSection m_csNow;
  bool m_nowFixed = false;
  COleDateTime m_fixedNow;
};
