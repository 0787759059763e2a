// Page regions as private anonymous mappings, with a table of the live ones.
#include "win32/VirtualMemory.h"

#include <fcntl.h>
#include <pthread.h>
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

// The calling thread's pipe through which the kernel copies a tested range:
// out of it (a read test) and back into it (a write test). Made on first use,
// closed with the thread.
struct VirtualMemoryProbePipe {
  int fds[2] = {-1, -1};
  VirtualMemoryProbePipe() {
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) fds[0] = fds[1] = -1;
  }
  ~VirtualMemoryProbePipe() {
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
  }
  VirtualMemoryProbePipe(const VirtualMemoryProbePipe&) = delete;
  VirtualMemoryProbePipe& operator=(const VirtualMemoryProbePipe&) = delete;
};

// The calling thread's stack from its deepest mapped byte to its top, once.
struct VirtualMemoryStack {
  uintptr_t low = 0, high = 0;
  VirtualMemoryStack() {
    pthread_attr_t attributes;
    if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) return;
    void* base = nullptr;
    size_t size = 0;
    if (::pthread_attr_getstack(&attributes, &base, &size) == 0) {
      low = reinterpret_cast<uintptr_t>(base);
      high = low + size;
    }
    ::pthread_attr_destroy(&attributes);
  }
};

// A range between the caller's frame and the top of its thread's stack is
// mapped and writable: the frames of the calls that lead here (where out
// arguments of late-bound calls live) need no round through the kernel.
bool VirtualMemoryOnLiveStack(const void* address, size_t bytes) {
  thread_local const VirtualMemoryStack stack;
  const char marker = 0;
  const uintptr_t here = reinterpret_cast<uintptr_t>(&marker);
  const uintptr_t at = reinterpret_cast<uintptr_t>(address);
  return stack.high != 0 && here >= stack.low && at >= here && at < stack.high && bytes <= stack.high - at;
}

// Whether the kernel can read each byte of the range and, with write, put
// the same bytes back. The pipe holds one chunk at a time; what a failed
// write-back left in it is drained.
bool VirtualMemoryProbe(const void* address, size_t bytes, bool write) {
  if (address == nullptr) return false;
  if (VirtualMemoryOnLiveStack(address, bytes)) return true;
  thread_local VirtualMemoryProbePipe probe;
  if (probe.fds[0] < 0) return false;
  constexpr size_t kChunk = 4096;
  auto* at = static_cast<unsigned char*>(const_cast<void*>(address));
  for (size_t done = 0; done < bytes;) {
    const size_t n = bytes - done < kChunk ? bytes - done : kChunk;
    const ssize_t out = ::write(probe.fds[1], at + done, n);
    if (out <= 0) return false;
    const ssize_t back = write ? ::read(probe.fds[0], at + done, static_cast<size_t>(out)) : -1;
    if (back != out) {
      unsigned char drain[kChunk];
      while (::read(probe.fds[0], drain, sizeof drain) > 0) {
      }
      if (write) return false;
    }
    done += static_cast<size_t>(out);
  }
  return true;
}

}  // namespace

BOOL IsBadReadPtr(const void* lp, UINT_PTR ucb) {
  if (ucb == 0) return FALSE;
  return VirtualMemoryProbe(lp, ucb, false) ? FALSE : TRUE;
}

BOOL IsBadWritePtr(LPVOID lp, UINT_PTR ucb) {
  if (ucb == 0) return FALSE;
  return VirtualMemoryProbe(lp, ucb, true) ? FALSE : TRUE;
}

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
