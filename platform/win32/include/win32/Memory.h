#pragma once
// Memory figures of the machine and of the process, and the process's
// processor times, from the kernel's accounting (/proc/meminfo,
// /proc/self/status, /proc/self/stat, getrusage).
#include "win32/Export.h"
#include "win32/SystemTime.h"
#include "win32/WinTypes.h"

struct MEMORYSTATUSEX {
  DWORD dwLength;  // set to sizeof(MEMORYSTATUSEX) by the caller
  DWORD dwMemoryLoad;
  ULONGLONG ullTotalPhys;
  ULONGLONG ullAvailPhys;
  ULONGLONG ullTotalPageFile;
  ULONGLONG ullAvailPageFile;
  ULONGLONG ullTotalVirtual;
  ULONGLONG ullAvailVirtual;
  ULONGLONG ullAvailExtendedVirtual;
};
typedef MEMORYSTATUSEX* LPMEMORYSTATUSEX;

// Physical memory is MemTotal and MemAvailable (what can be had without
// swapping), the load the used share of it in percent; the page file is RAM
// plus swap (total, and available plus free swap); virtual memory is the
// 47-bit user address space and the part of it this process has not mapped
// (VmSize). The figures are the machine's: a container's memory limit is not
// reflected. FALSE with ERROR_INVALID_PARAMETER when dwLength is wrong.
WIN32P_API BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer);

struct PROCESS_MEMORY_COUNTERS {
  DWORD cb;
  DWORD PageFaultCount;
  SIZE_T PeakWorkingSetSize;
  SIZE_T WorkingSetSize;
  SIZE_T QuotaPeakPagedPoolUsage;
  SIZE_T QuotaPagedPoolUsage;
  SIZE_T QuotaPeakNonPagedPoolUsage;
  SIZE_T QuotaNonPagedPoolUsage;
  SIZE_T PagefileUsage;
  SIZE_T PeakPagefileUsage;
};
typedef PROCESS_MEMORY_COUNTERS* PPROCESS_MEMORY_COUNTERS;

// Gives the heap's unused pages back to the system: the allocator keeps
// what was freed in its arenas (one per thread that allocated), and a
// long-running server whose peak has passed would keep that peak resident.
// Always 0, as the run time's succeeds.
WIN32P_API int _heapmin();

// The pseudo-handle of the current process (-1, as on Windows; it equals
// INVALID_HANDLE_VALUE there too). Closing it does nothing.
WIN32P_API HANDLE GetCurrentProcess();

// Counters of the current process (its pseudo-handle; any other handle fails
// with ERROR_INVALID_HANDLE): WorkingSetSize = VmRSS, PeakWorkingSetSize =
// VmHWM, PagefileUsage = VmSize, PeakPagefileUsage = VmPeak, PageFaultCount =
// minor plus major faults (Windows counts both), the pool quotas 0. cb must
// be at least sizeof(PROCESS_MEMORY_COUNTERS), else ERROR_INSUFFICIENT_BUFFER.
WIN32P_API BOOL GetProcessMemoryInfo(HANDLE Process, PPROCESS_MEMORY_COUNTERS ppsmemCounters, DWORD cb);

// ---- Memory pressure for tests of callers that purge under it
// The figures the two calls above answer in place of the machine's: the
// memory load (GlobalMemoryStatusEx) and the working set
// (GetProcessMemoryInfo; the peak is at least it). kMachineMemoryLoad and
// kMachineWorkingSet give the machine's own figure back; the other fields
// are always the machine's. Process-wide, read by every thread.
inline constexpr DWORD kMachineMemoryLoad = 0xFFFFFFFF;
inline constexpr SIZE_T kMachineWorkingSet = SIZE_T(-1);
WIN32P_API void SetMemoryStatusForTesting(DWORD memoryLoad, SIZE_T workingSet);
// Sets the figures while it lives and gives the machine's back at its end.
class WIN32P_API MemoryStatusScopeForTesting {
 public:
  MemoryStatusScopeForTesting(DWORD memoryLoad, SIZE_T workingSet) { SetMemoryStatusForTesting(memoryLoad, workingSet); }
  ~MemoryStatusScopeForTesting() { SetMemoryStatusForTesting(kMachineMemoryLoad, kMachineWorkingSet); }
  MemoryStatusScopeForTesting(const MemoryStatusScopeForTesting&) = delete;
  MemoryStatusScopeForTesting& operator=(const MemoryStatusScopeForTesting&) = delete;
};

// The times of the current process (its pseudo-handle; any other handle fails
// with ERROR_INVALID_HANDLE): its start as a system time, an exit time of 0
// (it runs), and the processor time all its threads spent in the kernel and
// in user mode, in 100-nanosecond units, as the kernel counts them in clock
// ticks (/proc/self/stat). A null argument fails with ERROR_INVALID_PARAMETER.
WIN32P_API BOOL GetProcessTimes(HANDLE hProcess, LPFILETIME lpCreationTime, LPFILETIME lpExitTime,
                                LPFILETIME lpKernelTime, LPFILETIME lpUserTime);
