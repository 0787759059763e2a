#pragma once
// Data protection for the current user, in place of the system's
// CryptProtectData and CryptUnprotectData: bytes enciphered and
// authenticated (AES-256-GCM) under a random key that only this user can
// read, kept in the user's configuration folder
// ($XDG_CONFIG_HOME/orvida/dataprotection.key, mode 0600, made at the first
// protection). Without that key file (another user, a copy of the protected
// bytes on another machine) the bytes cannot be read back, and changed
// bytes are refused.
//
// Error rule: 0, or the Win32 error of the failure: ERROR_INVALID_DATA for
// bytes this layer did not protect or that were changed, the mapping of
// errno when the key cannot be read or made, ERROR_GEN_FAILURE when the
// cryptographic library refuses. The output is untouched on failure.
#include <cstddef>
#include <vector>

#include "win32/Export.h"
#include "win32/WinTypes.h"

namespace plat {

WIN32P_API DWORD ProtectUserData(const void* data, size_t length, std::vector<BYTE>& protectedBytes);
WIN32P_API DWORD UnprotectUserData(const void* protectedBytes, size_t length, std::vector<BYTE>& data);

}  // namespace plat
