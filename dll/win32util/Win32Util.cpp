/*
 * Splits, joins and compares Windows path strings, and asks the file system about files and
 * folders. SplitPath first makes its path absolute through FullPath, so a relative path gives
 * results that depend on the process's current folder, which SetCurrentFolder changes for every
 * thread. ComposePath and FolderOf build on SplitPath and inherit this. CutFolder and
 * CutCommonFolder work on the text alone and never look at the disk. A failed system call shows as
 * false, an empty string or the unchanged path, depending on the function.
 */
#include "win32util/Win32Util.h"

#include <cstdlib>
#include <vector>

#include "win32/Crt.h"
#include "win32/CrtFile.h"
#include "win32/FileApi.h"
#include "win32/Paths.h"
#include "win32/WinString.h"
#include "win32util/Win32UtilInternal.h"

namespace Win32Util {

namespace internal {

// Moves both ends inward; text of white space only makes them meet and gives an empty string.
std::u16string TrimWhite(const std::u16string& s) {
  size_t b = 0, e = s.size();
  while (b < e && iswspace(s[b])) ++b;
  while (e > b && iswspace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

}  // namespace internal

using internal::GrowingCall;
using internal::TrimWhite;

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Only the last dot counts: "a.tar.gz" gives "a.tar" and ".gz", while ".cfg" gives an empty name
// and the extension ".cfg".
void SplitName(const std::u16string& namePart, std::u16string* name, std::u16string* extension) {
  const size_t dot = namePart.rfind(u'.');
  if (dot == std::u16string::npos) {
    if (name) *name = namePart;
    if (extension) extension->clear();
  } else {
    if (name) *name = namePart.substr(0, dot);
    if (extension) *extension = namePart.substr(dot);
  }
}

}  // namespace

bool IsUNCPath(const std::u16string& path) {
  size_t i = 0;
  while (i < path.size() && iswspace(path[i])) ++i;
  // The size test comes first, so neither index can run past the end.
  return path.size() >= i + 2 && path[i] == u'\\' && path[i + 1] == u'\\';
}

std::u16string FullPath(const std::u16string& path) {
  std::vector<char16_t> buffer(MAX_PATH);
  DWORD n = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  // On success the count leaves out the terminating null and is below the buffer size; when the
  // buffer is too small it is the needed size with the null.
  if (n >= buffer.size()) {
    // Longer than the usual limit: ask again with the size Windows reported.
    buffer.resize(n);
    n = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  }
  // The second call can still fall short if the current folder grew longer in between.
  if (n == 0 || n >= buffer.size()) return path;
  return std::u16string(buffer.data(), n);
}

void AppendSlash(std::u16string& path) {
  if (path.empty() || path.back() == u'\\' || path.back() == u'/') return;
  path += path.find(u'/') != std::u16string::npos ? u'/' : u'\\';
}

bool FileExists(const std::u16string& path) {
  if (path.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool FolderExists(const std::u16string& path) {
  if (path.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(FullPath(path).c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit too, so without the first test a
  // missing path would pass as a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void SplitPath(const std::u16string& path, std::u16string* drive, std::u16string* folder, std::u16string* name,
               std::u16string* extension) {
  const std::u16string full = TrimWhite(FullPath(path));
  if (!IsUNCPath(full)) {
    // Buffers as large as the path, so long parts are never cut or refused.
    const size_t size = full.size() + 1;
    std::vector<char16_t> d(_MAX_DRIVE), f(size), n(size), e(size);
    if (::_wsplitpath_s(full.c_str(), d.data(), d.size(), f.data(), size, n.data(), size, e.data(), size) != 0) {
      // A failed split gives four empty parts, not half-filled ones.
      d[0] = f[0] = n[0] = e[0] = 0;
    }
    if (drive) *drive = d.data();
    if (folder) *folder = f.data();
    if (name) *name = n.data();
    if (extension) *extension = e.data();
    return;
  }

  // \\server\share\ is the drive of a UNC path.
  size_t end = std::u16string::npos;
  int seen = 0;
  // The fourth backslash ends the share: \\server\share\dir\a.txt is cut at 15, leaving dir\a.txt,
  // which becomes folder "dir" and name "a.txt". With fewer than four, the whole path is the
  // drive.
  for (size_t i = 0; i < full.size(); ++i) {
    if (full[i] == u'\\' && ++seen == 4) {
      end = i + 1;
      break;
    }
  }
  const std::u16string d = end == std::u16string::npos ? full : full.substr(0, end);
  const std::u16string rest = end == std::u16string::npos ? std::u16string() : full.substr(end);
  std::u16string f, namePart;
  const size_t last = rest.rfind(u'\\');
  if (last != std::u16string::npos) {
    f = rest.substr(0, last);
    namePart = rest.substr(last + 1);
  } else if (!rest.empty() && FolderExists(d + rest)) {
    // A single component after the share may be a folder or a file; the disk decides, and one that
    // doesn't exist counts as a name.
    f = rest;
  } else {
    namePart = rest;
  }
  if (drive) *drive = d;
  if (folder) *folder = f;
  SplitName(namePart, name, extension);
}

std::u16string ComposePath(const std::u16string& path, const std::u16string& name) {
  std::u16string drive, folder;
  SplitPath(path, &drive, &folder, nullptr, nullptr);
  std::u16string out = drive + folder;
  // A local folder part keeps its trailing separator, but a UNC one has lost it in SplitPath.
  if (out.empty() || !IsSeparator(out.back())) out += u'\\';
  return out + name;
}

bool CreateFolder(const std::u16string& path) { return CreateDirectoryW(FullPath(path).c_str(), nullptr) != FALSE; }

std::u16string FolderOf(const std::u16string& path) {
  std::u16string drive, folder;
  SplitPath(path, &drive, &folder, nullptr, nullptr);
  std::u16string out = drive + folder;
  AppendSlash(out);
  return out;
}

std::u16string FullPathRT(const std::u16string& path) {
  // With a null buffer the run time allocates the result, which must be freed here after the copy.
  char16_t* p = _wfullpath(nullptr, path.c_str(), 0);
  if (!p) return std::u16string();
  std::u16string out(p);
  free(p);
  return out;
}

// The search takes wildcards in the last component, so C:\a\*.txt is true when at least one file
// matches.
bool ExistsBySearch(const std::u16string& path) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(path.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return true;
}

std::u16string GetCurrentFolder() {
  return GrowingCall([](DWORD n, char16_t* b) { return GetCurrentDirectoryW(n, b); });
}

bool SetCurrentFolder(const std::u16string& path) { return SetCurrentDirectoryW(path.c_str()) != FALSE; }

std::u16string GetTempFileName(const std::u16string& folder, const std::u16string& prefix) {
  std::vector<char16_t> name(MAX_PATH + 1);
  // The zero makes Windows choose a unique name and create the empty file, so the caller has a
  // file to delete.
  if (!GetTempFileNameW(folder.c_str(), prefix.c_str(), 0, name.data())) return std::u16string();
  return name.data();
}

std::u16string GetTempPath() {
  return GrowingCall([](DWORD n, char16_t* b) { return GetTempPathW(n, b); });
}

std::u16string SearchPath(const std::u16string& name, const std::u16string& extension) {
  return GrowingCall([&](DWORD n, char16_t* b) {
    // The null path selects the system's search order; the extension is added only to a name
    // without one.
    return SearchPathW(nullptr, name.c_str(), extension.empty() ? nullptr : extension.c_str(), n, b, nullptr);
  });
}

std::u16string CutFolder(const std::u16string& path, const std::u16string& folder) {
  // A path equal to the folder comes back whole. Past this test path[folder.size()] is a valid
  // index.
  if (folder.empty() || path.size() <= folder.size()) return path;
  if (CString(path.substr(0, folder.size()).c_str()).CompareNoCase(folder.c_str()) != 0) return path;
  // Whole components only: C:\Photos is not inside C:\PhotosOld.
  if (!IsSeparator(folder.back()) && !IsSeparator(path[folder.size()])) return path;
  // For C:\Photos\Beach\a.jpg and C:\Photos the cut starts at 9, skips the separator to 10 and
  // leaves Beach\a.jpg.
  size_t cut = folder.size();
  while (cut < path.size() && IsSeparator(path[cut])) ++cut;
  return path.substr(cut);
}

void CutCommonFolder(std::u16string& first, std::u16string& second) {
  size_t common = 0;  // just after the last separator both share
  for (size_t i = 0; i < first.size() && i < second.size(); ++i) {
    const char16_t a = first[i], b = second[i];
    // Slash and backslash match each other here; letters are compared without case below.
    if (IsSeparator(a) && IsSeparator(b)) {
      common = i + 1;
      continue;
    }
    if (CString(std::u16string(1, a).c_str()).CompareNoCase(std::u16string(1, b).c_str()) != 0) break;
  }
  // C:\Photos\a.jpg and C:\PhotosOld\b.jpg share only the first 3 characters, since the cut never
  // falls inside a component. With no shared separator nothing is erased.
  first.erase(0, common);
  second.erase(0, common);
}

}  // namespace Win32Util
