// Machine and user names from the kernel and the account database; the
// processors of the process's affinity mask.
#include "win32/SystemInfo.h"

#include <pwd.h>
#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "kernel/Fail.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

// Copies the name with its terminator when it fits; *size follows the rule
// of the caller: what is needed on failure, the copied length on success.
BOOL SystemInfoCopyName(const std::u16string& name, LPWSTR buffer, LPDWORD size, DWORD tooSmall,
                        bool countTerminator) {
  const DWORD needed = static_cast<DWORD>(name.size()) + 1;
  if (*size < needed) {
    *size = needed;
    return plat::detail::FailWith(tooSmall);
  }
  std::copy(name.begin(), name.end(), buffer);
  buffer[name.size()] = u'\0';
  *size = countTerminator ? needed : needed - 1;
  return TRUE;
}

}  // namespace

BOOL GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize) {
  if (nSize == nullptr || (lpBuffer == nullptr && *nSize != 0))
    return plat::detail::FailWith(ERROR_INVALID_PARAMETER);
  struct utsname host {};
  if (::uname(&host) != 0) {
    plat::SetLastErrorFromErrno();
    return FALSE;
  }
  return SystemInfoCopyName(plat::FromUtf8(host.nodename), lpBuffer, nSize, ERROR_BUFFER_OVERFLOW, false);
}

BOOL GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer) {
  if (pcbBuffer == nullptr || (lpBuffer == nullptr && *pcbBuffer != 0))
    return plat::detail::FailWith(ERROR_INVALID_PARAMETER);
  long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> scratch(hint > 0 ? static_cast<size_t>(hint) : 4096);
  struct passwd entry {};
  struct passwd* found = nullptr;
  int err;
  while ((err = ::getpwuid_r(::geteuid(), &entry, scratch.data(), scratch.size(), &found)) == ERANGE &&
         scratch.size() < (1u << 20))
    scratch.resize(scratch.size() * 2);
  if (err != 0) {
    plat::SetLastErrorFromErrno(err);
    return FALSE;
  }
  if (found == nullptr || found->pw_name == nullptr || found->pw_name[0] == '\0')
    return plat::detail::FailWith(ERROR_NONE_MAPPED);
  return SystemInfoCopyName(plat::FromUtf8(found->pw_name), lpBuffer, pcbBuffer, ERROR_INSUFFICIENT_BUFFER, true);
}

void GetSystemInfo(LPSYSTEM_INFO lpSystemInfo) {
  if (lpSystemInfo == nullptr) return;
  *lpSystemInfo = SYSTEM_INFO{};
  const long page = ::sysconf(_SC_PAGESIZE);
  lpSystemInfo->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
  lpSystemInfo->dwAllocationGranularity = lpSystemInfo->dwPageSize;
  lpSystemInfo->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(lpSystemInfo->dwPageSize));
  lpSystemInfo->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(
      sizeof(void*) == 8 ? static_cast<uintptr_t>(0x00007FFFFFFEFFFFull) : static_cast<uintptr_t>(0x7FFEFFFFu));
#if defined(__x86_64__)
  lpSystemInfo->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
  lpSystemInfo->dwProcessorType = PROCESSOR_AMD_X8664;
#elif defined(__aarch64__)
  lpSystemInfo->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
#elif defined(__i386__)
  lpSystemInfo->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
  lpSystemInfo->dwProcessorType = PROCESSOR_INTEL_386;
#else
  lpSystemInfo->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
#endif
  // The mask may be wider than cpu_set_t on machines with very many
  // processors: grow the set until the kernel takes it.
  DWORD count = 0;
  DWORD_PTR mask = 0;
  for (size_t cpus = CPU_SETSIZE; cpus <= (size_t(1) << 16); cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (set == nullptr) break;
    const size_t bytes = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(bytes, set);
    const int got = ::sched_getaffinity(::getpid(), bytes, set);
    const int err = got == 0 ? 0 : errno;
    if (got == 0) {
      count = static_cast<DWORD>(CPU_COUNT_S(bytes, set));
      for (size_t cpu = 0; cpu < sizeof(DWORD_PTR) * 8 && cpu < cpus; ++cpu)
        if (CPU_ISSET_S(cpu, bytes, set)) mask |= DWORD_PTR(1) << cpu;
    }
    CPU_FREE(set);
    if (got == 0 || err != EINVAL) break;
  }
  if (count == 0) {
    // No mask to read: every processor that is online.
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    count = online > 0 ? static_cast<DWORD>(online) : 1;
    for (DWORD cpu = 0; cpu < count && cpu < sizeof(DWORD_PTR) * 8; ++cpu) mask |= DWORD_PTR(1) << cpu;
  }
  lpSystemInfo->dwNumberOfProcessors = count;
  lpSystemInfo->dwActiveProcessorMask = mask;
}
