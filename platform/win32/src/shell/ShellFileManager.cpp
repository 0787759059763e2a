// The shell's "explorer.exe" on the desktop's file manager (ShellFileManager.h).
// "/select,<item>" asks the file manager over D-Bus to show the item
// selected; a desktop without one gets the item's folder opened by its
// default application for folders. Nothing goes through a shell.
#include "shell/ShellFileManager.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "posix/Gio.h"
#include "win32/Crt.h"
#include "win32/Paths.h"
#include "win32/Shell.h"
#include "win32/TextConv.h"

namespace shellfm {

namespace {

// A file manager that is started by the bus on first use may take a while.
constexpr int kShellFileManagerAnswerMs = 10000;

std::u16string ShellFileManagerTrimmed(std::u16string s) {
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  while (!s.empty() && blank(s.back())) s.pop_back();
  size_t start = 0;
  while (start < s.size() && blank(s[start])) ++start;
  return s.substr(start);
}

// The comma-separated switches of the command line, trimmed and without the
// double quotes that may hold commas of a path.
std::vector<std::u16string> ShellFileManagerSwitches(std::u16string_view line) {
  std::vector<std::u16string> parts(1);
  bool quoted = false;
  for (const char16_t c : line) {
    if (c == u'"')
      quoted = !quoted;
    else if (c == u',' && !quoted)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  for (std::u16string& p : parts) p = ShellFileManagerTrimmed(p);
  return parts;
}

// The item named after "/select," (selected) or as a bare folder.
std::u16string ShellFileManagerTarget(const std::vector<std::u16string>& parts, bool& select) {
  select = false;
  std::u16string target;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (::_wcsicmp(parts[i].c_str(), u"/select") == 0) {
      select = true;
      if (i + 1 < parts.size()) target = parts[++i];
    } else if (::_wcsicmp(parts[i].c_str(), u"/root") == 0) {
      ++i;  // the window's root: nothing to stand for here
    } else if (!parts[i].empty() && parts[i][0] != u'/') {
      target = parts[i];
    }
  }
  return target;
}

std::string ShellFileManagerParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

}  // namespace

bool NamesFileManager(LPCWSTR lpFile) {
  if (!lpFile) return false;
  std::u16string_view name(lpFile, plat::StrLen(lpFile));
  const size_t cut = name.find_last_of(u"\\/");
  if (cut != std::u16string_view::npos) name.remove_prefix(cut + 1);
  const std::u16string bare(name);
  return ::_wcsicmp(bare.c_str(), u"explorer.exe") == 0 || ::_wcsicmp(bare.c_str(), u"explorer") == 0;
}

INT_PTR RunFileManager(LPCWSTR lpParameters) {
  const std::u16string_view line(lpParameters ? lpParameters : u"", lpParameters ? plat::StrLen(lpParameters) : 0);
  bool select = false;
  const std::u16string target = ShellFileManagerTarget(ShellFileManagerSwitches(line), select);
  const std::u16string full = target.empty() ? std::u16string() : plat::NormalizeWindowsPath(target);
  const auto posix = full.empty() ? std::nullopt : plat::ToPosixPath(full);
  struct stat st {};
  if (!posix || ::stat(posix->c_str(), &st) != 0) return SE_ERR_FNF;
  std::string why;
  if (select && posix::ShowItemInFileManager(*posix, kShellFileManagerAnswerMs, why)) return 0;
  int error = 0;
  const std::string folder = select || !S_ISDIR(st.st_mode) ? ShellFileManagerParentOf(*posix) : *posix;
  return posix::OpenFolderWithDefaultApplication(folder, error) ? 0 : SE_ERR_FNF;
}

}  // namespace shellfm
