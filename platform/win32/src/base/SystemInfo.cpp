// Machine and user names from the kernel and the account database.
#include "win32/SystemInfo.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "base/Fail.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

// Copies the name with its terminator when it fits; *size follows the rule
// of the caller: what is needed on failure, the copied length on success.
BOOL SystemInfoCopyName(const std::u16string& name, LPWSTR buffer, LPDWORD size, DWORD tooSmall,
                        bool countTerminator) {
  const DWORD needed = static_cast<DWORD>(name.size()) + 1;
  if (*size < needed) {
    *size = needed;
    return plat::detail::FailWith(tooSmall);
  }
  std::copy(name.begin(), name.end(), buffer);
  buffer[name.size()] = u'\0';
  *size = countTerminator ? needed : needed - 1;
  return TRUE;
}

}  // namespace

BOOL GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize) {
  if (nSize == nullptr || (lpBuffer == nullptr && *nSize != 0))
    return plat::detail::FailWith(ERROR_INVALID_PARAMETER);
  struct utsname host {};
  if (::uname(&host) != 0) {
    plat::SetLastErrorFromErrno();
    return FALSE;
  }
  return SystemInfoCopyName(plat::FromUtf8(host.nodename), lpBuffer, nSize, ERROR_BUFFER_OVERFLOW, false);
}

BOOL GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer) {
  if (pcbBuffer == nullptr || (lpBuffer == nullptr && *pcbBuffer != 0))
    return plat::detail::FailWith(ERROR_INVALID_PARAMETER);
  long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> scratch(hint > 0 ? static_cast<size_t>(hint) : 4096);
  struct passwd entry {};
  struct passwd* found = nullptr;
  int err;
  while ((err = ::getpwuid_r(::geteuid(), &entry, scratch.data(), scratch.size(), &found)) == ERANGE &&
         scratch.size() < (1u << 20))
    scratch.resize(scratch.size() * 2);
  if (err != 0) {
    plat::SetLastErrorFromErrno(err);
    return FALSE;
  }
  if (found == nullptr || found->pw_name == nullptr || found->pw_name[0] == '\0')
    return plat::detail::FailWith(ERROR_NONE_MAPPED);
  return SystemInfoCopyName(plat::FromUtf8(found->pw_name), lpBuffer, pcbBuffer, ERROR_INSUFFICIENT_BUFFER, true);
}
