// HtmlHelpW over the desktop's opener.
#include "win32/HtmlHelp.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "posix/ChildProcess.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

constexpr char kHtmlHelpOpener[] = "xdg-open";

// Starts the opener on the file, not waited for, since an opener may stay
// as long as the viewer it started. 0 or the error.
DWORD HtmlHelpStartOpener(const std::string& posixFile) {
  if (const int failed = posix::StartUnattended(kHtmlHelpOpener, true, {kHtmlHelpOpener, posixFile}); failed != 0)
    return plat::Win32ErrorFromErrno(failed);
  return ERROR_SUCCESS;
}

}  // namespace

HWND HtmlHelpW(HWND, LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData) {
  if (uCommand != HH_DISPLAY_TOPIC && uCommand != HH_HELP_CONTEXT) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  const std::u16string windowsFile = pszFile ? pszFile : u"";
  const std::optional<std::string> posixFile = plat::ToPosixPath(windowsFile);
  struct stat st {};
  if (!posixFile || ::stat(posixFile->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  std::fprintf(stderr, "HtmlHelp: %s context %lu\n", plat::ToUtf8(windowsFile).c_str(),
               uCommand == HH_HELP_CONTEXT ? static_cast<unsigned long>(dwData) : 0ul);
  std::fflush(stderr);
  SetLastError(HtmlHelpStartOpener(*posixFile));
  return nullptr;
}
