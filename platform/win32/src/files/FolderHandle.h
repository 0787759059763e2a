#pragma once
// Internal to the platform library: state that other parts of the layer
// keep with a folder handle (opened with FILE_FLAG_BACKUP_SEMANTICS) for as
// long as the handle's object lives.
#include <functional>
#include <memory>

#include "win32/WinTypes.h"

namespace plat::detail {

// Makes the state from the folder's descriptor (valid during the call only)
// and whether the handle was opened with FILE_FLAG_OVERLAPPED; null with
// *error set when it cannot.
using FolderAttachmentMaker = std::function<std::shared_ptr<void>(int fd, bool overlapped, DWORD* error)>;

// The handle's state, made on first use. Null with *error set for a handle
// that is not a live folder handle (ERROR_INVALID_HANDLE, or
// ERROR_INVALID_PARAMETER for a file) or when making it failed.
std::shared_ptr<void> FolderHandleAttachment(HANDLE handle, const FolderAttachmentMaker& make, DWORD* error);
// The state already made; null when there is none.
std::shared_ptr<void> ExistingFolderHandleAttachment(HANDLE handle);

}  // namespace plat::detail
