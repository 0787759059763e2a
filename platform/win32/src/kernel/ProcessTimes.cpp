// The current process's times from the kernel's accounting.
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/Fail.h"
#include "files/FileTimes.h"
#include "win32/Memory.h"
#include "win32/ProcessAge.h"
#include "win32/Sync.h"

namespace {

// The whole text of a small /proc file; empty when it cannot be read.
std::string ProcessTimesRead(const char* path) {
  std::string text;
  FILE* file = std::fopen(path, "re");
  if (!file) return text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  std::fclose(file);
  return text;
}

// The boot time in seconds since 1970 ("btime" of /proc/stat); 0 when unknown.
long long ProcessTimesBootTime() {
  const std::string stat = ProcessTimesRead("/proc/stat");
  const size_t at = stat.find("\nbtime ");
  return at == std::string::npos ? 0 : std::atoll(stat.c_str() + at + 7);
}

// The start of this process in clock ticks since boot (field 22 of its stat
// line; the name in parentheses may hold blanks: the fields after the last
// closing one begin with the state, field 3); false when unreadable.
bool ProcessTimesStartTicks(unsigned long long& start) {
  const std::string stat = ProcessTimesRead("/proc/self/stat");
  const size_t close = stat.rfind(')');
  return close != std::string::npos &&
         std::sscanf(stat.c_str() + close + 1,
                     " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu", &start) == 1;
}

FILETIME ProcessTimesDuration(unsigned long long ticks, long perSecond) {
  const unsigned long long units = ticks * 10000000ULL / static_cast<unsigned long long>(perSecond);
  return FILETIME{static_cast<DWORD>(units & 0xFFFFFFFFu), static_cast<DWORD>(units >> 32)};
}

}  // namespace

BOOL GetProcessTimes(HANDLE hProcess, LPFILETIME lpCreationTime, LPFILETIME lpExitTime, LPFILETIME lpKernelTime,
                     LPFILETIME lpUserTime) {
  if (hProcess != GetCurrentProcess()) return plat::detail::FailWith(ERROR_INVALID_HANDLE);
  if (!lpCreationTime || !lpExitTime || !lpKernelTime || !lpUserTime)
    return plat::detail::FailWith(ERROR_INVALID_PARAMETER);
  // The name in parentheses may hold blanks and parentheses: the fields
  // begin after the last closing one, with the state (field 3).
  const std::string stat = ProcessTimesRead("/proc/self/stat");
  const size_t close = stat.rfind(')');
  const long perSecond = ::sysconf(_SC_CLK_TCK);
  const long long boot = ProcessTimesBootTime();
  unsigned long long user = 0, kernel = 0, start = 0;
  if (close == std::string::npos || perSecond <= 0 || boot == 0 ||
      std::sscanf(stat.c_str() + close + 1,
                  " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu %*d %*d %*d %*d %*d %*d %llu", &user,
                  &kernel, &start) != 3)
    return plat::detail::FailWith(ERROR_ACCESS_DENIED);
  *lpCreationTime = plat::detail::FileTimeOf(boot + static_cast<long long>(start / perSecond),
                                             static_cast<long long>(start % perSecond) * 1000000000LL / perSecond);
  *lpExitTime = FILETIME{0, 0};
  *lpKernelTime = ProcessTimesDuration(kernel, perSecond);
  *lpUserTime = ProcessTimesDuration(user, perSecond);
  return TRUE;
}

namespace plat {

ULONGLONG ProcessAgeMilliseconds() {
  unsigned long long start = 0;
  const long perSecond = ::sysconf(_SC_CLK_TCK);
  if (perSecond <= 0 || !ProcessTimesStartTicks(start)) return 0;
  const ULONGLONG started = start * 1000ULL / static_cast<unsigned long long>(perSecond);
  const ULONGLONG now = ::GetTickCount64();
  return now > started ? now - started : 0;
}

}  // namespace plat
