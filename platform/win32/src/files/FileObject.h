#pragma once
// Inside the layer: the object behind a file handle, shared by the file
// calls and the pipe calls, whose ends are file handles too.
#include <atomic>
#include <memory>

#include "win32/HandleObject.h"

namespace plat::detail {

class FileObject final : public HandleObject {
 public:
  ~FileObject() override { Close(); }

  bool Close() override;

  int fd = -1;      // the data; its offset is the file pointer
  int lockFd = -1;  // holds the share bytes: fd itself, a read-only twin, or none
  bool canRead = false;
  bool canWrite = false;
  bool pipe = false;  // an end of an anonymous pipe (see Pipe.h)
  bool canWriteAttributes = false;  // SetFileTime
  bool folder = false;      // opened with FILE_FLAG_BACKUP_SEMANTICS
  bool overlapped = false;  // a folder opened with FILE_FLAG_OVERLAPPED
  // The Win32 error of a failed flush, kept for every later flush and the
  // close: Linux reports data lost on its way to the disk to one fsync only.
  std::atomic<DWORD> flushError{ERROR_SUCCESS};
  // Kept for the handle's life by other parts of the layer (a change watch).
  std::shared_ptr<void> attachment;
};

}  // namespace plat::detail
