// Page regions as private anonymous mappings, with a table of the live ones.
#include "win32/VirtualMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <mutex>

#include "kernel/Fail.h"
#include "win32/WinError.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

std::mutex& VirtualMemoryLock() {
  static std::mutex lock;
  return lock;
}

// The live regions by base: their mapped lengths. Never destroyed, so that
// a region released while the process ends still finds its entry.
std::map<uintptr_t, size_t>& VirtualMemoryRegions() {
  static auto* regions = new std::map<uintptr_t, size_t>();
  return *regions;
}

}  // namespace

LPVOID VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect) {
  if (lpAddress || dwSize == 0 || flAllocationType != (MEM_RESERVE | MEM_COMMIT) || flProtect != PAGE_READWRITE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  if (dwSize > SIZE_MAX - page) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const size_t bytes = (dwSize + page - 1) / page * page;
  void* region = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
#if defined(__SANITIZE_ADDRESS__)
  __lsan_register_root_region(region, bytes);
#endif
  std::lock_guard<std::mutex> lock(VirtualMemoryLock());
  VirtualMemoryRegions()[reinterpret_cast<uintptr_t>(region)] = bytes;
  return region;
}

BOOL VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType) {
  if (!lpAddress || dwSize != 0 || dwFreeType != MEM_RELEASE) return plat::detail::FailWith(ERROR_INVALID_PARAMETER);
  size_t bytes = 0;
  {
    std::lock_guard<std::mutex> lock(VirtualMemoryLock());
    auto found = VirtualMemoryRegions().find(reinterpret_cast<uintptr_t>(lpAddress));
    if (found == VirtualMemoryRegions().end()) return plat::detail::FailWith(ERROR_INVALID_ADDRESS);
    bytes = found->second;
    VirtualMemoryRegions().erase(found);
  }
#if defined(__SANITIZE_ADDRESS__)
  __lsan_unregister_root_region(lpAddress, bytes);
#endif
  ::munmap(lpAddress, bytes);
  return TRUE;
}
