#pragma once
// Inside the layer, all in Pipe.cpp: pipe ends as file handles, the
// descriptors behind file handles for the standard handles of child
// processes, and the pipe I/O of the file calls.
#include "win32/WinTypes.h"

namespace plat::detail {

// A handle for one end of a pipe; the handle owns the descriptor.
HANDLE RegisterPipeEnd(int fd, bool readEnd);
// The descriptor of a file or pipe handle (still owned by the handle); -1
// with ERROR_INVALID_HANDLE for anything else.
int DescriptorOfHandle(HANDLE handle);

// Pipe I/O for the file calls; each returns ERROR_SUCCESS or the Win32 error.
DWORD PipeRead(int fd, void* buffer, DWORD count, DWORD* got);
DWORD PipeWrite(int fd, const void* buffer, DWORD count, DWORD* done);
DWORD PipeFlush(int fd);

}  // namespace plat::detail
