// The process monitor: a sample every 5 seconds and the update check's start.
#include "webservices/monitor/RKWSProcessMonitor.h"

#include <algorithm>
#include <utility>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/service/RKWSUpdateCheck.h"
#include "win32/Memory.h"
#include "win32/Sync.h"
#include "win32/SystemInfo.h"
#include "win32/TimeZone.h"

namespace {

ULONGLONG ProcessMonitorUnits(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

DWORD ProcessMonitorProcessors() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return std::max<DWORD>(info.dwNumberOfProcessors, 1);
}

// The working sets as 32-bit counters: a larger set reads as the largest.
DWORD ProcessMonitorBytes(SIZE_T bytes) { return static_cast<DWORD>(std::min<SIZE_T>(bytes, 0xFFFFFFFFu)); }

}  // namespace

CRKWSProcessMonitor::CRKWSProcessMonitor(COrvidaWebServices* service)
    : VXDelegate(CString(u"OrvidaWebServices.ProcessMonitor")),
      m_service(service),
      m_processorCount(ProcessMonitorProcessors()) {}

CRKWSProcessMonitor::~CRKWSProcessMonitor() = default;

DWORD CRKWSProcessMonitor::Invoke() {
  try {
    const HANDLE waits[2] = {KillEvent(), m_evWake};
    for (bool first = true;; first = false) {
      if (::WaitForMultipleObjects(2, waits, FALSE, first ? kFirstWait : m_interval) == WAIT_OBJECT_0) break;
      Pass(first);
      ++m_passes;
    }
  } catch (...) {
    if (CTZLLogfile* log = m_service->LogFile()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return 0;
}

CRKWSProcessMonitor::SSnapshot CRKWSProcessMonitor::Sample() {
  SSnapshot snapshot;
  GetSystemTimeAsFileTime(&snapshot.SampleTime);
  MEMORYSTATUSEX memory{};
  memory.dwLength = sizeof memory;
  if (GlobalMemoryStatusEx(&memory)) {
    snapshot.MemoryLoad = memory.dwMemoryLoad;
    snapshot.TotalPhysical = memory.ullTotalPhys;
    snapshot.AvailablePhysical = memory.ullAvailPhys;
  }
  PROCESS_MEMORY_COUNTERS counters{};
  if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
    snapshot.PeakWorkingSet = ProcessMonitorBytes(counters.PeakWorkingSetSize);
    snapshot.WorkingSet = ProcessMonitorBytes(counters.WorkingSetSize);
  }
  FILETIME creation{}, exit{}, kernel{}, user{};
  if (GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user)) {
    snapshot.KernelTime = kernel;
    snapshot.UserTime = user;
  }
  return snapshot;
}

void CRKWSProcessMonitor::Pass(bool first) {
  AddSnapshot(TakeSample());
  StartUpdateCheck(first);
}

void CRKWSProcessMonitor::AddSnapshot(SSnapshot snapshot) {
  VXCriticalSectionLock lock(&m_csMonitor);
  if (m_snapshots.size() >= kMaxSnapshots) m_snapshots.pop_front();
  if (!m_snapshots.empty()) {
    const SSnapshot& last = m_snapshots.back();
    const ULONGLONG used = ProcessMonitorUnits(snapshot.UserTime) + ProcessMonitorUnits(snapshot.KernelTime) -
                           ProcessMonitorUnits(last.UserTime) - ProcessMonitorUnits(last.KernelTime);
    ULONGLONG elapsed = ProcessMonitorUnits(snapshot.SampleTime) - ProcessMonitorUnits(last.SampleTime);
    if (elapsed == 0) elapsed = 1;
    snapshot.ProcessorUse = static_cast<double>(used) * 100.0 / static_cast<double>(elapsed) / m_processorCount;
  }
  m_extremes.HighestProcessorUse = std::max(m_extremes.HighestProcessorUse, snapshot.ProcessorUse);
  m_extremes.HighestMemoryLoad = std::max(m_extremes.HighestMemoryLoad, snapshot.MemoryLoad);
  m_extremes.LowestAvailablePhysical = std::min(m_extremes.LowestAvailablePhysical, snapshot.AvailablePhysical);
  m_extremes.HighestPeakWorkingSet = std::max(m_extremes.HighestPeakWorkingSet, snapshot.PeakWorkingSet);
  m_snapshots.push_back(snapshot);
}

void CRKWSProcessMonitor::StartUpdateCheck(bool first) {
  CRKWSUpdateCheck* checker = m_service->UpdateChecker();
  // Without an address nobody is asked, so no run is started.
  const CString& address = m_service->Settings().UpdateCheckUrl;
  if (!checker || address.IsEmpty() || checker->IsRunning()) return;
  if (!first && (Now() - checker->LastAttempt()).GetDays() < kUpdateCheckDays) return;
  checker->StartRun(address);
}

void CRKWSProcessMonitor::GetSnapshots(std::vector<SSnapshot>& snapshots, SExtremes& extremes) {
  VXCriticalSectionLock lock(&m_csMonitor);
  snapshots.assign(m_snapshots.begin(), m_snapshots.end());
  extremes = m_extremes;
}

CRKWSProcessMonitor::SSnapshot CRKWSProcessMonitor::TakeSample() {
  std::function<SSnapshot()> sampler;
  {
    VXCriticalSectionLock lock(&m_csHooks);
    sampler = m_sampler;
  }
  return sampler ? sampler() : Sample();
}

COleDateTime CRKWSProcessMonitor::Now() {
  VXCriticalSectionLock lock(&m_csHooks);
  return m_nowFixed ? m_fixedNow : COleDateTime::GetCurrentTime();
}

void CRKWSProcessMonitor::SetSamplerForTesting(std::function<SSnapshot()> sampler) {
  VXCriticalSectionLock lock(&m_csHooks);
  m_sampler = std::move(sampler);
}

void CRKWSProcessMonitor::SetNowForTesting(const COleDateTime& now) {
  VXCriticalSectionLock lock(&m_csHooks);
  m_fixedNow = now;
  m_nowFixed = true;
}
