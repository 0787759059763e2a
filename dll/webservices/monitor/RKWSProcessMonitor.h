#pragma once
// The process monitor: a worker of the service object that samples the
// service process every 5 seconds (the first time after 10 ms): the system
// time, the processor times of the process, the machine's memory status and
// the process's working set. It keeps the last 24 snapshots with the
// processor use of each (per processor, against the snapshot before it) and
// the extremes of all of them, for the statistics endpoint; and it starts
// the update check at its first pass and again whenever 7 days have passed
// since the checker's last attempt. The service makes it, starts it after
// its caches in Start and stops it in Stop; the snapshots and extremes last
// as long as the object.
//
// Threads and locks: Invoke runs on the worker's thread and takes only the
// monitor lock, under which GetSnapshots copies what it keeps. Figures the
// system cannot give stay 0; an exception ends the worker, logged.
#include <atomic>
#include <deque>
#include <functional>
#include <vector>

#include "base/VXCriticalSection.h"
#include "base/VXDelegate.h"
#include "webservices/RKWSExport.h"
#include "win32/AfxMt.h"
#include "win32/OleDateTime.h"
#include "win32/SystemTime.h"
#include "win32/WinTypes.h"

class COrvidaWebServices;

class RKWS_API CRKWSProcessMonitor : public VXDelegate {
 public:
  struct RKWS_API SSnapshot {
    FILETIME SampleTime{};  // system time
    FILETIME UserTime{};    // of the process, 100-nanosecond units
    FILETIME KernelTime{};
    double ProcessorUse = 0;  // percent of all processors
    DWORD MemoryLoad = 0;     // percent
    ULONGLONG TotalPhysical = 0;
    ULONGLONG AvailablePhysical = 0;
    DWORD PeakWorkingSet = 0;  // bytes
    DWORD WorkingSet = 0;
  };
  struct RKWS_API SExtremes {
    double HighestProcessorUse = 0;
    DWORD HighestMemoryLoad = 0;
    ULONGLONG LowestAvailablePhysical = ~0ULL;
    DWORD HighestPeakWorkingSet = 0;
  };

  static constexpr DWORD kFirstWait = 10;
  static constexpr DWORD kInterval = 5000;
  static constexpr size_t kMaxSnapshots = 24;
  static constexpr LONG kUpdateCheckDays = 7;

  explicit CRKWSProcessMonitor(COrvidaWebServices* service);
  ~CRKWSProcessMonitor() override;
  DWORD Invoke() override;

  // Copies of the snapshots (oldest first) and the extremes.
  void GetSnapshots(std::vector<SSnapshot>& snapshots, SExtremes& extremes);
  DWORD ProcessorCount() const { return m_processorCount; }
  // The system's figures now; the processor use is left 0.
  static SSnapshot Sample();

  // The passes take their figures from the sampler, their processor count
  // from the value and their update-check clock from the time instead of
  // the system's, until the object is destroyed.
  void SetSamplerForTesting(std::function<SSnapshot()> sampler);
  void SetProcessorCountForTesting(DWORD count) { m_processorCount = count; }
  void SetNowForTesting(const COleDateTime& now);
  // Ends the current wait: the monitor passes now, as if 5 seconds had gone.
  void PassNowForTesting() { m_evWake.SetEvent(); }
  // Passes finished since the monitor was made.
  ULONG PassesForTesting() const { return m_passes.load(); }

 private:
  void Pass(bool first);
  void AddSnapshot(SSnapshot snapshot);
  void StartUpdateCheck(bool first);
  SSnapshot TakeSample();
  COleDateTime Now();

  COrvidaWebServices* m_service;  // not owned
  DWORD m_interval = kInterval;
  std::atomic<DWORD> m_processorCount;
  VXCriticalSection m_csMonitor;
  std::deque<SSnapshot> m_snapshots;
  SExtremes m_extremes;
  CEvent m_evWake{FALSE, FALSE};  // auto reset
  std::atomic<ULONG> m_passes{0};
  VXCriticalSection m_csHooks;
  std::function<SSnapshot()> m_sampler;
  bool m_nowFixed = false;
  COleDateTime m_fixedNow;
};
