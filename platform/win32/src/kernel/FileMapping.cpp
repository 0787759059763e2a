// File mappings over POSIX shared memory: a named one is a NamedSegment, an
// unnamed one a memfd of this process. Views are mmap'ed MAP_SHARED and kept
// in a table by their base, each holding its mapping's object.
#include "win32/FileMapping.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "kernel/NamedSegment.h"
#include "posix/Fd.h"
#include "win32/HandleObject.h"
#include "win32/WinError.h"

namespace plat {
namespace {

// A view may start only at a multiple of 64 KB, as on Windows. mmap by itself would take any page
// boundary.
constexpr uint64_t kMappingGranularity = 65536;

// What a mapping's handles and views share through shared_ptr. It lives until the last of them
// lets go, so closing the handle leaves existing views usable.
struct MappingShared {
  NamedSegment named;
  posix::UniqueFd unnamed;
  size_t size = 0;
  bool writable = true;  // made with PAGE_READWRITE
  // CreateFileMappingW fills either the memfd or the named segment, so an open memfd decides which
  // descriptor is used.
  int Fd() const { return unnamed ? unnamed.Get() : named.Fd(); }
};

// One handle's view of a mapping: the shared part plus the write access this handle was opened
// with. Writing needs both the handle's right and a mapping made writable.
class MappingObject final : public HandleObject {
 public:
  MappingObject(std::shared_ptr<MappingShared> shared, bool mayWrite)
      : shared_(std::move(shared)), mayWrite_(mayWrite) {}
  const std::shared_ptr<MappingShared>& Shared() const { return shared_; }
  bool MayWrite() const { return mayWrite_ && shared_->writable; }

 private:
  std::shared_ptr<MappingShared> shared_;
  bool mayWrite_;
};

// munmap needs the length back, and the reference keeps the mapping's object alive while the view
// exists.
struct MappingView {
  size_t length;
  std::shared_ptr<MappingShared> mapping;
};

// The mutex guards the map. Its ordering by base matters: FlushViewOfFile searches it for the view
// around an address.
struct MappingViews {
  std::mutex mutex;
  std::map<uintptr_t, MappingView> views;
};

MappingViews& Views() {
  // Never destroyed: views may be unmapped by destructors that run at exit.
  static MappingViews* views = new MappingViews;
  return *views;
}

// The bytes the object holds now. A mapping's size never changes on
// Windows, but another process of the user can cut a shared-memory object:
// a view past its end would fault on the first read instead of failing.
size_t MappingObjectSize(const MappingShared& shared) {
  struct stat st {};
  // A failed fstat counts as 0 bytes, which makes MapViewOfFile refuse every offset.
  if (::fstat(shared.Fd(), &st) != 0 || st.st_size < 0) return 0;
  // An object made with 65536 bytes and since cut to 4096 gives 4096; one that has grown still
  // gives 65536.
  return std::min(shared.size, static_cast<size_t>(st.st_size));
}

HANDLE RegisterMapping(std::shared_ptr<MappingShared> shared, bool mayWrite, DWORD lastError) {
  HANDLE h = RegisterHandle(std::make_shared<MappingObject>(std::move(shared), mayWrite));
  // Set after registering, because callers read the last error even on success: it tells a new
  // mapping from an existing one.
  SetLastError(lastError);
  return h;
}

}  // namespace
}  // namespace plat

HANDLE CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect, DWORD dwMaximumSizeHigh,
                          DWORD dwMaximumSizeLow, LPCWSTR lpName) {
  if (hFile != INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  // The size comes in two halves: high 1 and low 0 make 4294967296 bytes.
  const uint64_t size = (static_cast<uint64_t>(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
  // There is no file to take a size from, so 0 is refused.
  if (size == 0 || (flProtect != PAGE_READWRITE && flProtect != PAGE_READONLY)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto shared = std::make_shared<plat::MappingShared>();
  shared->writable = flProtect == PAGE_READWRITE;
  if (!lpName || !*lpName) {
    shared->unnamed = posix::UniqueFd(::memfd_create("orvida-mapping", MFD_CLOEXEC));
    // A new memfd is empty; ftruncate gives it its size, filled with zeros.
    if (!shared->unnamed || ::ftruncate(shared->unnamed.Get(), static_cast<off_t>(size)) != 0) {
      plat::SetLastErrorFromErrno();
      return nullptr;
    }
    shared->size = static_cast<size_t>(size);
    return plat::RegisterMapping(std::move(shared), true, ERROR_SUCCESS);
  }
  bool created = false;
  if (DWORD e = shared->named.Open("map", lpName, static_cast<size_t>(size),
                                   plat::NamedSegment::Mode::CreateOrOpen, created)) {
    SetLastError(e);
    return nullptr;
  }
  // An existing segment may differ in size from the request, so the size is read from the segment.
  shared->size = shared->named.Size();
  return plat::RegisterMapping(std::move(shared), true, created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
}

HANDLE OpenFileMappingW(DWORD dwDesiredAccess, BOOL, LPCWSTR lpName) {
  if (!lpName || !*lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto shared = std::make_shared<plat::MappingShared>();
  bool created = false;
  if (DWORD e = shared->named.Open("map", lpName, 0, plat::NamedSegment::Mode::OpenOnly, created)) {
    SetLastError(e);
    return nullptr;
  }
  shared->size = shared->named.Size();
  // Without FILE_MAP_WRITE in the request, this handle can only make read-only views.
  return plat::RegisterMapping(std::move(shared), (dwDesiredAccess & FILE_MAP_WRITE) != 0, ERROR_SUCCESS);
}

LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                     SIZE_T dwNumberOfBytesToMap) {
  std::shared_ptr<plat::MappingObject> object = plat::LookupHandleAs<plat::MappingObject>(hFileMappingObject);
  if (!object) return nullptr;
  const std::shared_ptr<plat::MappingShared>& shared = object->Shared();
  const uint64_t offset = (static_cast<uint64_t>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
  if (offset % plat::kMappingGranularity != 0) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  const bool write = (dwDesiredAccess & FILE_MAP_WRITE) != 0;
  const size_t size = plat::MappingObjectSize(*shared);
  // Order matters: offset >= size is tested first, so size - offset cannot wrap. With 100000 bytes
  // and offset 65536, at most 34464 bytes can be asked for.
  if ((write && !object->MayWrite()) || offset >= size || dwNumberOfBytesToMap > size - offset) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // 0 bytes means everything from the offset to the end.
  const size_t length = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : size - static_cast<size_t>(offset);
  void* base = ::mmap(nullptr, length, write ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, shared->Fd(),
                      static_cast<off_t>(offset));
  if (base == MAP_FAILED) {
    SetLastError(errno == ENOMEM ? static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY) : plat::Win32ErrorFromErrno(errno));
    return nullptr;
  }
  plat::MappingViews& views = plat::Views();
  std::lock_guard<std::mutex> lock(views.mutex);
  views.views[reinterpret_cast<uintptr_t>(base)] = plat::MappingView{length, shared};
  return base;
}

BOOL UnmapViewOfFile(LPCVOID lpBaseAddress) {
  // Declared outside the locked block, so the reference is dropped only after munmap and with the
  // table unlocked.
  plat::MappingView view{};
  {
    plat::MappingViews& views = plat::Views();
    std::lock_guard<std::mutex> lock(views.mutex);
    // Only the exact base matches; an address inside a view is refused.
    auto it = views.views.find(reinterpret_cast<uintptr_t>(lpBaseAddress));
    if (it == views.views.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    view = std::move(it->second);
    // The entry goes before the memory does. Once unmapped, the address could be given to another
    // thread's new view, whose entry would then be the one erased.
    views.views.erase(it);
  }
  // The mapping's object (and with the last one its name) goes after the unmap.
  ::munmap(const_cast<void*>(lpBaseAddress), view.length);
  return TRUE;
}

BOOL FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush) {
  const auto address = reinterpret_cast<uintptr_t>(lpBaseAddress);
  uintptr_t start = 0;
  size_t length = 0;
  {
    plat::MappingViews& views = plat::Views();
    std::lock_guard<std::mutex> lock(views.mutex);
    // Any address inside a view will do. upper_bound finds the first base above it, so the entry
    // before that is the only view that can contain it.
    auto it = views.views.upper_bound(address);
    if (it == views.views.begin()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    --it;
    if (address >= it->first + it->second.length) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    const size_t left = it->first + it->second.length - address;
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // msync wants a page-aligned start, so it moves back to the page holding the address and the
    // length grows to match. With 4096-byte pages, flushing 100 bytes at base + 5000 starts at
    // base + 4096 and covers 904 + 100 = 1004 bytes.
    start = address - (address - it->first) % page;
    length = address - start + (dwNumberOfBytesToFlush && dwNumberOfBytesToFlush < left ? dwNumberOfBytesToFlush : left);
  }
  if (::msync(reinterpret_cast<void*>(start), length, MS_SYNC) != 0) {
    plat::SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}
