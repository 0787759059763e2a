// Memory figures from the kernel's accounting.
#include "win32/Memory.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "win32/WinError.h"

namespace {

// The "Name: value kB" lines of a /proc file, in bytes; only the names asked for.
std::unordered_map<std::string, ULONGLONG> ReadKbFields(const char* path) {
  // Returns an empty map if the file cannot be opened, so callers either fall back or fail on
  // that. The whole file is read in one pass, and lines without a colon or a leading number after
  // it are skipped.
  std::unordered_map<std::string, ULONGLONG> fields;
  FILE* file = std::fopen(path, "re");
  if (!file) return fields;
  char line[256];
  while (std::fgets(line, sizeof line, file)) {
    const char* colon = std::strchr(line, ':');
    if (!colon) continue;
    unsigned long long value = 0;
    char unit[8] = {};
    int n = std::sscanf(colon + 1, "%llu %7s", &value, unit);
    if (n < 1) continue;
    // "MemTotal: 2048 kB" is stored as 2097152. A value without a unit, such as a plain count, is
    // kept as it is.
    if (n == 2 && std::strcmp(unit, "kB") == 0) value *= 1024u;
    fields.emplace(std::string(line, static_cast<size_t>(colon - line)), value);
  }
  std::fclose(file);
  return fields;
}

// The fallback covers a field the kernel does not report, or a file that could not be read at all.
ULONGLONG Field(const std::unordered_map<std::string, ULONGLONG>& fields, const char* name, ULONGLONG fallback = 0) {
  auto it = fields.find(name);
  return it == fields.end() ? fallback : it->second;
}

// x86-64 and AArch64 give user space 47 (or 48) address bits; 47 is what
// every process can count on.
constexpr ULONGLONG kUserAddressSpace = 1ULL << 47;

}  // namespace

namespace {

// Figures set for tests. The initial values are markers meaning "report what the machine says",
// and the readers compare against them.
std::atomic<DWORD> g_memorySetLoad{kMachineMemoryLoad};
std::atomic<SIZE_T> g_memorySetWorkingSet{kMachineWorkingSet};

}  // namespace

// Passing kMachineMemoryLoad or kMachineWorkingSet brings the measured figure back. The two stores
// are separate, so a concurrent reader may see one new and one old.
void SetMemoryStatusForTesting(DWORD memoryLoad, SIZE_T workingSet) {
  g_memorySetLoad.store(memoryLoad);
  g_memorySetWorkingSet.store(workingSet);
}

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer) {
  // The caller must fill in dwLength before the call, as on Windows.
  if (lpBuffer == nullptr || lpBuffer->dwLength != sizeof(MEMORYSTATUSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct sysinfo si {};
  if (::sysinfo(&si) != 0) {
    plat::SetLastErrorFromErrno();
    return FALSE;
  }
  // sysinfo counts in units of mem_unit bytes, so its figures are multiplied before they stand in
  // for missing fields.
  const ULONGLONG unit = si.mem_unit ? si.mem_unit : 1;
  auto meminfo = ReadKbFields("/proc/meminfo");
  ULONGLONG total = Field(meminfo, "MemTotal", si.totalram * unit);
  // Kernels without MemAvailable: free plus buffers is the nearest figure.
  ULONGLONG avail = Field(meminfo, "MemAvailable", (si.freeram + si.bufferram) * unit);
  // The figures are unsigned: without this limit, total - avail below could wrap to a huge load.
  if (avail > total) avail = total;
  ULONGLONG swapTotal = Field(meminfo, "SwapTotal", si.totalswap * unit);
  ULONGLONG swapFree = Field(meminfo, "SwapFree", si.freeswap * unit);
  if (swapFree > swapTotal) swapFree = swapTotal;

  auto status = ReadKbFields("/proc/self/status");
  ULONGLONG mapped = Field(status, "VmSize");
  // Keeps the subtraction for ullAvailVirtual from wrapping.
  if (mapped > kUserAddressSpace) mapped = kUserAddressSpace;

  // Percent in use, rounded down: a total of 8000 with 2500 available gives 68. A total of 0 gives
  // 0 instead of dividing by it.
  lpBuffer->dwMemoryLoad = total ? static_cast<DWORD>((total - avail) * 100 / total) : 0;
  if (const DWORD load = g_memorySetLoad.load(); load != kMachineMemoryLoad) lpBuffer->dwMemoryLoad = load;
  lpBuffer->ullTotalPhys = total;
  lpBuffer->ullAvailPhys = avail;
  // The page file figures are physical memory plus swap, as Windows counts its commit limit, not
  // swap alone.
  lpBuffer->ullTotalPageFile = total + swapTotal;
  lpBuffer->ullAvailPageFile = avail + swapFree;
  lpBuffer->ullTotalVirtual = kUserAddressSpace;
  lpBuffer->ullAvailVirtual = kUserAddressSpace - mapped;
  lpBuffer->ullAvailExtendedVirtual = 0;
  return TRUE;
}

// A pseudo-handle that is not in the handle table; GetProcessMemoryInfo accepts this value alone.
HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }

BOOL GetProcessMemoryInfo(HANDLE Process, PPROCESS_MEMORY_COUNTERS ppsmemCounters, DWORD cb) {
  if (Process != GetCurrentProcess()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A larger cb is accepted, but only the basic structure is filled.
  if (ppsmemCounters == nullptr || cb < sizeof(PROCESS_MEMORY_COUNTERS)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto status = ReadKbFields("/proc/self/status");
  if (status.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(PROCESS_MEMORY_COUNTERS);
  // Minor and major faults together, cut to 32 bits.
  counters.PageFaultCount = static_cast<DWORD>(usage.ru_minflt + usage.ru_majflt);
  counters.WorkingSetSize = static_cast<SIZE_T>(Field(status, "VmRSS"));
  counters.PeakWorkingSetSize = static_cast<SIZE_T>(Field(status, "VmHWM"));
  counters.PagefileUsage = static_cast<SIZE_T>(Field(status, "VmSize"));
  counters.PeakPagefileUsage = static_cast<SIZE_T>(Field(status, "VmPeak"));
  if (const SIZE_T workingSet = g_memorySetWorkingSet.load(); workingSet != kMachineWorkingSet) {
    counters.WorkingSetSize = workingSet;
    // The peak is raised if needed, so it never falls below the working set that was set.
    counters.PeakWorkingSetSize = std::max(counters.PeakWorkingSetSize, workingSet);
  }
  *ppsmemCounters = counters;
  return TRUE;
}

int _heapmin() {
  ::malloc_trim(0);
  // malloc_trim's result only tells whether memory went back to the system; having nothing to
  // release is not a failure, so success is returned either way.
  return 0;
}
