// HtmlHelpW over the desktop's opener.
#include "win32/HtmlHelp.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "processes/ProcessInternal.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

constexpr char kHtmlHelpOpener[] = "xdg-open";

// Starts the opener on the file; its end is awaited on a thread of its own,
// since an opener may stay as long as the viewer it started. 0 or the error.
DWORD HtmlHelpStartOpener(const std::string& posixFile) {
  std::string program = kHtmlHelpOpener, file = posixFile;
  char* argv[] = {program.data(), file.data(), nullptr};
  std::vector<std::string> environment = plat::detail::ChildEnvironment();
  const std::vector<char*> envp = plat::detail::EnvironmentPointers(environment);
  pid_t pid = 0;
  if (const int rc = ::posix_spawnp(&pid, kHtmlHelpOpener, nullptr, nullptr, argv, envp.data()); rc != 0)
    return plat::Win32ErrorFromErrno(rc);
  std::thread([pid] {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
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
