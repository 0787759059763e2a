// File types and the programs that open them, through GIO (posix/Gio.h).
#include <sys/stat.h>

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "posix/Gio.h"
#include "shell/ShellFileManager.h"
#include "win32/Crt.h"
#include "win32/Paths.h"
#include "win32/Shell.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

HINSTANCE Code(INT_PTR code) { return reinterpret_cast<HINSTANCE>(code); }

}  // namespace

namespace {

// The POSIX path of an existing file named as FindExecutableW and
// ShellExecuteW take it (relative to the folder when one is given, else to
// the current folder); 0, else SE_ERR_FNF or SE_ERR_PNF.
INT_PTR ShellAssocExistingFile(LPCWSTR lpFile, LPCWSTR lpDirectory, std::string& posixPath) {
  if (!lpFile || !*lpFile) return SE_ERR_FNF;
  const std::u16string file(lpFile, plat::StrLen(lpFile));
  std::u16string folder;
  if (lpDirectory && *lpDirectory) {
    folder = plat::NormalizeWindowsPath(std::u16string_view(lpDirectory, plat::StrLen(lpDirectory)));
    const auto posixFolder = folder.empty() ? std::nullopt : plat::ToPosixPath(folder);
    struct stat st {};
    if (!posixFolder || ::stat(posixFolder->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return SE_ERR_PNF;
  }
  const std::u16string full = plat::NormalizeWindowsPathFrom(file, folder);
  const auto posix = full.empty() ? std::nullopt : plat::ToPosixPath(full);
  struct stat st {};
  if (!posix || ::stat(posix->c_str(), &st) != 0) return SE_ERR_FNF;
  posixPath = *posix;
  return 0;
}

// Whether the text starts with the prefix (lower case), in any case.
bool ShellAssocStartsWith(LPCWSTR text, const char* prefix) {
  for (; *prefix; ++prefix, ++text) {
    const char16_t c = *text >= u'A' && *text <= u'Z' ? static_cast<char16_t>(*text - u'A' + u'a') : *text;
    if (c != static_cast<char16_t>(*prefix)) return false;
  }
  return true;
}

INT_PTR ShellAssocOpenWebPage(LPCWSTR lpFile) {
  int error = 0;
  if (posix::OpenWebPageWithDefaultApplication(plat::ToUtf8(lpFile), error)) return 0;
  return error == ENOENT ? SE_ERR_FNF : SE_ERR_NOASSOC;
}

bool ShellAssocIsMailAddress(LPCWSTR lpFile) { return lpFile && ShellAssocStartsWith(lpFile, "mailto:"); }

INT_PTR ShellAssocOpenMailAddress(LPCWSTR lpFile) {
  int error = 0;
  if (posix::OpenMailAddressWithDefaultApplication(plat::ToUtf8(lpFile), error)) return 0;
  return error == ENOENT ? SE_ERR_FNF : SE_ERR_NOASSOC;
}

// Content types whose default application runs what the file holds rather
// than showing it: programs, scripts, desktop entries and installers.
constexpr const char* kShellAssocRunnableTypes[] = {
    "application/x-desktop",       "application/x-executable",         "application/x-sharedlib",
    "application/x-shellscript",   "application/x-ms-dos-executable",  "application/x-msdownload",
    "application/x-msi",           "application/x-ms-shortcut",        "application/x-java-archive",
    "application/x-perl",          "text/x-python",                    "text/x-python3",
    "application/x-ruby",          "application/javascript",           "application/x-deb",
    "application/vnd.debian.binary-package", "application/x-rpm",      "application/x-appimage",
    "application/x-flatpak",       "application/vnd.flatpak.ref",      "application/x-bat",
    "text/x-msdos-batch",          "application/x-csh",                "text/x-tcl",
};

bool ShellAssocIsRunnableType(const std::string& type) {
  for (const char* runnable : kShellAssocRunnableTypes)
    if (posix::ContentTypeIsA(type, runnable)) return true;
  return false;
}

// The type by name alone and by name and first bytes: a desktop entry or a
// script keeps its nature under any name.
bool ShellAssocHoldsRunnableType(const std::string& posixPath) {
  unsigned char head[4096];
  size_t size = 0;
  if (FILE* file = std::fopen(posixPath.c_str(), "rb")) {
    size = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
  }
  return ShellAssocIsRunnableType(posix::ContentTypeOfFile(posixPath, nullptr, 0)) ||
         ShellAssocIsRunnableType(posix::ContentTypeOfFile(posixPath, head, size));
}

// A folder opens in the desktop's application for folders whatever it is
// called, as the shell opens one in its file manager; a file in its type's
// default application.
bool ShellAssocOpenExisting(const std::string& posixPath, int& error) {
  struct stat st {};
  if (::stat(posixPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return posix::OpenFolderWithDefaultApplication(posixPath, error);
  return posix::OpenWithDefaultApplication(posixPath, error);
}

DWORD ShellAssocLastErrorOf(INT_PTR code) {
  switch (code) {
    case SE_ERR_FNF: return ERROR_FILE_NOT_FOUND;
    case SE_ERR_PNF: return ERROR_PATH_NOT_FOUND;
    default: return ERROR_NO_ASSOCIATION;
  }
}

// "open", "edit" and "play" all reach the type's default application;
// any other verb has none.
bool ShellAssocIsOpeningVerb(LPCWSTR lpOperation) {
  if (!lpOperation) return true;
  for (const char16_t* verb : {u"open", u"edit", u"play"})
    if (::_wcsicmp(lpOperation, verb) == 0) return true;
  return false;
}

}  // namespace

HINSTANCE FindExecutableW(LPCWSTR lpFile, LPCWSTR lpDirectory, LPWSTR lpResult) {
  if (!lpResult) return Code(SE_ERR_OOM);
  lpResult[0] = 0;
  std::string posix;
  if (const INT_PTR failed = ShellAssocExistingFile(lpFile, lpDirectory, posix)) return Code(failed);
  const std::string program = posix::DefaultProgramFor(posix);
  if (program.empty()) return Code(SE_ERR_NOASSOC);
  const auto windows = plat::ToWindowsPath(program);
  if (!windows) return Code(SE_ERR_NOASSOC);
  if (windows->size() >= MAX_PATH) return Code(SE_ERR_OOM);
  std::memcpy(lpResult, windows->c_str(), (windows->size() + 1) * sizeof(char16_t));
  return Code(42);
}

HINSTANCE ShellExecuteW(HWND, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters, LPCWSTR lpDirectory, INT) {
  INT_PTR code = 0;
  std::string posix;
  if (!ShellAssocIsOpeningVerb(lpOperation))
    code = SE_ERR_NOASSOC;
  else if (shellfm::NamesFileManager(lpFile))
    code = shellfm::RunFileManager(lpParameters);
  else if (plat::IsWebAddress(lpFile))
    code = ShellAssocOpenWebPage(lpFile);
  else if (ShellAssocIsMailAddress(lpFile))
    code = ShellAssocOpenMailAddress(lpFile);
  else
    code = ShellAssocExistingFile(lpFile, lpDirectory, posix);
  int error = 0;
  if (code == 0 && posix.empty()) return Code(42);  // the file manager or the browser has it
  if (code == 0 && !ShellAssocOpenExisting(posix, error)) code = error == ENOEXEC ? SE_ERR_NOASSOC : SE_ERR_FNF;
  if (code != 0) {
    ::SetLastError(ShellAssocLastErrorOf(code));
    return Code(code);
  }
  return Code(42);
}

namespace plat {

bool IsWebAddress(LPCWSTR text) {
  return text && (ShellAssocStartsWith(text, "http://") || ShellAssocStartsWith(text, "https://"));
}

bool FileMayRunCode(LPCWSTR lpFile) {
  std::string posix;
  if (ShellAssocExistingFile(lpFile, nullptr, posix) != 0) return false;
  struct stat st {};
  if (::stat(posix.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) return false;
  if ((st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) return true;
  const std::string name = posix.substr(posix.rfind('/') + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && ::strcasecmp(name.c_str() + dot, ".desktop") == 0) return true;
  return ShellAssocHoldsRunnableType(posix);
}

std::vector<ShellApplication> ApplicationsForFile(LPCWSTR lpFile) {
  std::vector<ShellApplication> out;
  if (!lpFile || !*lpFile) return out;
  const std::optional<std::string> posix = plat::ToPosixPath(plat::NormalizeWindowsPath(lpFile));
  if (!posix) return out;
  for (const posix::DesktopApplication& app : posix::ApplicationsFor(*posix))
    out.push_back({plat::FromUtf8(app.id), plat::FromUtf8(app.name), app.isDefault});
  return out;
}

bool OpenFileWithApplication(LPCWSTR lpFile, std::u16string_view id) {
  std::string posix;
  INT_PTR code = ShellAssocExistingFile(lpFile, nullptr, posix);
  int error = 0;
  if (code == 0 && !posix::OpenWithApplication(plat::ToUtf8(id), posix, error))
    code = error == ENOEXEC ? SE_ERR_NOASSOC : SE_ERR_FNF;
  if (code == 0) return true;
  ::SetLastError(ShellAssocLastErrorOf(code));
  return false;
}

bool OpenAddressWithHandlerOf(const char* contentType, LPCWSTR lpAddress) {
  int error = 0;
  if (!contentType || !lpAddress || !*lpAddress) return false;
  return posix::OpenUriWithDefaultApplicationForType(contentType, plat::ToUtf8(lpAddress), error);
}

}  // namespace plat
