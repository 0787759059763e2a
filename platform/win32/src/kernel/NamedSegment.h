#pragma once
// The shared-memory object behind one named kernel object (a file mapping,
// a mutex, an event): a POSIX shared-memory object of the user, mode 0600,
// found by the kind and the name within the user's session (the runtime
// folder XDG_RUNTIME_DIR names it, as Windows keeps a session's names). Every process that has the name open holds
// a shared byte lock on it; the last one to let go (the one that can then
// take the lock exclusively) removes the name, so that it lives, as on
// Windows, until its last handle is closed. A name whose object nobody holds
// any more (left by a process that died) counts as new.
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

#include "win32/Export.h"
#include "win32/WinTypes.h"

namespace plat {

class NamedSegment {
 public:
  NamedSegment() = default;
  ~NamedSegment();
  NamedSegment(const NamedSegment&) = delete;
  NamedSegment& operator=(const NamedSegment&) = delete;

  enum class Mode { CreateOrOpen, OpenOnly };

  // Opens the object of kind ("map", "mtx", "evt") and name, or makes it
  // with size bytes of zeros (CreateOrOpen only). created tells which. 0 or a
  // Win32 error: ERROR_FILE_NOT_FOUND (OpenOnly, no such object),
  // ERROR_INVALID_NAME (empty or with a backslash), ERROR_FILENAME_EXCED_RANGE,
  // ERROR_ACCESS_DENIED (another user's object, or one not private).
  // prepare, when given, fills a new object (through its descriptor) before
  // any other process can open it; false (errno set) undoes the making.
  DWORD Open(const char* kind, const std::u16string& name, size_t size, Mode mode, bool& created,
             const std::function<bool(int fd)>& prepare = {});

  int Fd() const { return fd_; }
  // The object's size in bytes, as its maker gave it.
  size_t Size() const { return size_; }
  // The POSIX name (for tests that look at the object itself).
  const std::string& PosixName() const { return posixName_; }

 private:
  void Release();

  int fd_ = -1;  // owned
  std::string posixName_;
  size_t size_ = 0;
};

// The POSIX shared-memory name of kind and name for this user and session:
// "/orvida-<uid>-", with a runtime folder 16 hexadecimal digits of its path
// and "-", then "<kind>-" plus the UTF-8 name with bytes other than letters, digits and
// ".-_" as "%XX"; empty when the name cannot be one.
WIN32P_API std::string NamedSegmentPosixName(const char* kind, const std::u16string& name);

// A kernel object's name as one file-name component: letters, digits and
// ".-_" as they are, every other byte of the UTF-8 name as "%XX".
std::string EscapeObjectName(const std::string& utf8);

}  // namespace plat
