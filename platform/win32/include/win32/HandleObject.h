#pragma once
// The objects behind kernel handles. Each kind of handle derives from
// HandleObject; a table maps live handle values to their objects, so that a
// closed, stale or made-up handle is recognised instead of followed.
// Handle values are opaque numbers (multiples of 4, never NULL or
// INVALID_HANDLE_VALUE) that are never reused within a process, so a stale
// handle cannot reach the object of a newer one.
#include <memory>

#include "win32/Export.h"
#include "win32/WinError.h"
#include "win32/WinTypes.h"

namespace plat {

class WIN32P_API HandleObject {
 public:
  virtual ~HandleObject();
  HandleObject(const HandleObject&) = delete;
  HandleObject& operator=(const HandleObject&) = delete;

  // Called by CloseHandle once the handle has left the table, when no other
  // call still uses the object; returns false with the last error set when
  // releasing its resources failed. When a call on another thread still uses
  // it, Close is skipped and the destructor (which must release whatever
  // Close has not) runs when that call ends: a descriptor is never closed
  // under a running call.
  virtual bool Close() { return true; }

 protected:
  HandleObject() = default;
};

// Enters an object into the table and returns its new handle.
WIN32P_API HANDLE RegisterHandle(std::shared_ptr<HandleObject> object);

// The object of a live handle; null with ERROR_INVALID_HANDLE otherwise.
WIN32P_API std::shared_ptr<HandleObject> LookupHandle(HANDLE handle);

// The object of a live handle of the kind T; null with ERROR_INVALID_HANDLE
// for anything else (a handle of another kind included).
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  std::shared_ptr<T> object = std::dynamic_pointer_cast<T>(LookupHandle(handle));
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

// How many handles are open now (for tests that look for leaks).
WIN32P_API size_t OpenHandleCountForTesting();

// How many waits (WaitForSingleObject and its kin) sleep now, having found
// nothing they wait for signalled: for tests that act once a thread is in its
// wait, instead of hoping it got there in some time.
WIN32P_API size_t SleepingWaitCountForTesting();

}  // namespace plat
