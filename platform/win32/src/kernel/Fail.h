#pragma once
// Inside the layer: the one way a Win32 call of ours fails. Helpers below the
// surface return a DWORD; only the call the system makes sets the last error.
#include "win32/WinError.h"
#include "win32/WinTypes.h"

namespace plat::detail {

// Sets the thread's last error and returns FALSE (0), as a failing Win32
// call does.
inline BOOL FailWith(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace plat::detail
