// The handle table: live handle values and their objects.
#include <mutex>
#include <unordered_map>
#include <utility>

#include "win32/Handle.h"
#include "win32/HandleObject.h"

namespace plat {
namespace {

struct HandleTable {
  std::mutex mutex;
  std::unordered_map<uintptr_t, std::shared_ptr<HandleObject>> objects;
  // The next value handed out. Counting up in steps of 4 from well above 0
  // keeps clear of NULL, of the pseudo-handles near -1 and of reuse.
  uintptr_t next = 0x1000;
};

HandleTable& Handles() {
  // Never destroyed: handles may be closed by destructors that run at exit.
  static HandleTable* table = new HandleTable;
  return *table;
}

}  // namespace

HandleObject::~HandleObject() = default;

HANDLE RegisterHandle(std::shared_ptr<HandleObject> object) {
  HandleTable& t = Handles();
  std::lock_guard<std::mutex> lock(t.mutex);
  uintptr_t value = t.next;
  t.next += 4;
  t.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<HandleObject> LookupHandle(HANDLE handle) {
  HandleTable& t = Handles();
  {
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it != t.objects.end()) return it->second;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

size_t OpenHandleCountForTesting() {
  HandleTable& t = Handles();
  std::lock_guard<std::mutex> lock(t.mutex);
  return t.objects.size();
}

}  // namespace plat

BOOL CloseHandle(HANDLE hObject) {
  std::shared_ptr<plat::HandleObject> object;
  {
    plat::HandleTable& t = plat::Handles();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(hObject));
    if (it != t.objects.end()) {
      object = std::move(it->second);
      t.objects.erase(it);
    }
  }
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Nothing can look the object up any more, so a count of one means no
  // call on another thread holds it.
  if (object.use_count() != 1) return TRUE;
  return object->Close() ? TRUE : FALSE;
}

BOOL DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                     LPHANDLE lpTargetHandle, DWORD, BOOL, DWORD dwOptions) {
  const HANDLE self = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));  // GetCurrentProcess()
  if (hSourceProcessHandle != self || hTargetProcessHandle != self) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  std::shared_ptr<plat::HandleObject> object = plat::LookupHandle(hSourceHandle);
  DWORD error = ERROR_SUCCESS;
  if (!object)
    error = ERROR_INVALID_HANDLE;
  else if (!lpTargetHandle)
    error = ERROR_INVALID_PARAMETER;
  else
    *lpTargetHandle = plat::RegisterHandle(std::move(object));
  object.reset();
  if (dwOptions & DUPLICATE_CLOSE_SOURCE) CloseHandle(hSourceHandle);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}
