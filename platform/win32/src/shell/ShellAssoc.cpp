// File types and the programs that open them, through GIO (posix/Gio.h).
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "posix/Gio.h"
#include "win32/Paths.h"
#include "win32/Shell.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

HINSTANCE Code(INT_PTR code) { return reinterpret_cast<HINSTANCE>(code); }

}  // namespace

HINSTANCE FindExecutableW(LPCWSTR lpFile, LPCWSTR lpDirectory, LPWSTR lpResult) {
  if (!lpResult) return Code(SE_ERR_OOM);
  lpResult[0] = 0;
  if (!lpFile || !*lpFile) return Code(SE_ERR_FNF);
  const std::u16string file(lpFile, plat::StrLen(lpFile));
  std::u16string folder;
  if (lpDirectory && *lpDirectory) {
    folder = plat::NormalizeWindowsPath(std::u16string_view(lpDirectory, plat::StrLen(lpDirectory)));
    const auto posixFolder = folder.empty() ? std::nullopt : plat::ToPosixPath(folder);
    struct stat st {};
    if (!posixFolder || ::stat(posixFolder->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Code(SE_ERR_PNF);
  }
  const std::u16string full = plat::NormalizeWindowsPathFrom(file, folder);
  const auto posix = full.empty() ? std::nullopt : plat::ToPosixPath(full);
  struct stat st {};
  if (!posix || ::stat(posix->c_str(), &st) != 0) return Code(SE_ERR_FNF);
  const std::string program = posix::DefaultProgramFor(*posix);
  if (program.empty()) return Code(SE_ERR_NOASSOC);
  const auto windows = plat::ToWindowsPath(program);
  if (!windows) return Code(SE_ERR_NOASSOC);
  if (windows->size() >= MAX_PATH) return Code(SE_ERR_OOM);
  std::memcpy(lpResult, windows->c_str(), (windows->size() + 1) * sizeof(char16_t));
  return Code(42);
}
