// Attributes, times, folders, listings, module names and the search path.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "win32/Crt.h"
#include "win32/FileApi.h"
#include "win32/FolderFiles.h"
#include "files/FileTimes.h"
#include "win32/HandleObject.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"
#include "kernel/Fail.h"
#include "kernel/MainModule.h"
#include "files/MappedPath.h"
#include "files/NameForms.h"
#include "files/PathError.h"

namespace plat::detail {
namespace {

// The attributes a file's mode gives.
DWORD ModeAttributes(mode_t mode) {
  if (S_ISDIR(mode)) return FILE_ATTRIBUTE_DIRECTORY;
  // A pipe, a socket or a device file is no document: reading one may wait
  // for ever, so callers that read files can tell it apart.
  if (S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISCHR(mode) || S_ISBLK(mode)) return FILE_ATTRIBUTE_DEVICE;
  if (!S_ISLNK(mode) && (mode & S_IWUSR) == 0) return FILE_ATTRIBUTE_READONLY;
  return 0;
}

// The attributes of a status taken by a name: HIDDEN for a dot name, NORMAL for none at all.
DWORD NamedAttributes(DWORD attributes, const std::string& name) {
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
  return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

void FillStatus(const struct statx& sx, FileStatus& out) {
  out.attributes |= ModeAttributes(sx.stx_mode);
  out.lastAccess = FileTimeOf(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
  out.lastWrite = FileTimeOf(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  if (sx.stx_mask & STATX_BTIME) {
    out.creation = FileTimeOf(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
  } else {
    const auto& m = sx.stx_mtime;
    const auto& c = sx.stx_ctime;
    bool mFirst = m.tv_sec < c.tv_sec || (m.tv_sec == c.tv_sec && m.tv_nsec <= c.tv_nsec);
    out.creation = mFirst ? FileTimeOf(m.tv_sec, m.tv_nsec) : FileTimeOf(c.tv_sec, c.tv_nsec);
  }
  out.size = S_ISDIR(sx.stx_mode) ? 0 : sx.stx_size;
  out.allocated = sx.stx_blocks * 512ull;
  out.blockSize = sx.stx_blksize;
}

constexpr unsigned kStatxMask = STATX_BASIC_STATS | STATX_BTIME;

}  // namespace

namespace {

bool FileInfoStatusAt(int at, const char* path, const std::string& name, FileStatus& out) {
  out = FileStatus{};
  struct statx sx;
  if (::statx(at, path, AT_SYMLINK_NOFOLLOW, kStatxMask, &sx) != 0) return false;
  if (S_ISLNK(sx.stx_mode)) {
    out.attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    struct statx target;
    if (::statx(at, path, 0, kStatxMask, &target) == 0) sx = target;  // a dangling link keeps its own
  }
  FillStatus(sx, out);
  out.attributes = NamedAttributes(out.attributes, name);
  return true;
}

}  // namespace

bool StatusOfMapped(const MappedEntry& seen, const std::string& name, FileStatus& out) {
  if (seen.state != MappedEntry::kPresent || S_ISLNK(seen.full.stx_mode)) return false;
  out = FileStatus{};
  FillStatus(seen.full, out);
  out.attributes = NamedAttributes(out.attributes, name);
  return true;
}

int StatxNoFollow(const char* path, struct statx& sx) {
  return ::statx(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, kStatxMask, &sx);
}

struct stat StatOfStatx(const struct statx& sx) {
  struct stat st {};
  st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  st.st_ino = sx.stx_ino;
  st.st_mode = sx.stx_mode;
  st.st_nlink = sx.stx_nlink;
  st.st_uid = sx.stx_uid;
  st.st_gid = sx.stx_gid;
  st.st_rdev = makedev(sx.stx_rdev_major, sx.stx_rdev_minor);
  st.st_size = static_cast<off_t>(sx.stx_size);
  st.st_blksize = static_cast<blksize_t>(sx.stx_blksize);
  st.st_blocks = static_cast<blkcnt_t>(sx.stx_blocks);
  st.st_atim = {sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec};
  st.st_mtim = {sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec};
  st.st_ctim = {sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec};
  return st;
}

bool StatusOfPath(const std::string& posix, const std::string& name, FileStatus& out) {
  return FileInfoStatusAt(AT_FDCWD, posix.c_str(), name, out);
}

bool StatusOfEntry(int folderFd, const std::string& name, FileStatus& out) {
  return FileInfoStatusAt(folderFd, name.c_str(), name, out);
}

bool StatusOfFd(int fd, FileStatus& out) {
  out = FileStatus{};
  struct statx sx;
  if (::statx(fd, "", AT_EMPTY_PATH, kStatxMask, &sx) != 0) return false;
  FillStatus(sx, out);
  if (out.attributes == 0) out.attributes = FILE_ATTRIBUTE_NORMAL;
  return true;
}

}  // namespace plat::detail

namespace {

using namespace plat;
using namespace plat::detail;

// Copies a result as the Win32 length convention wants: the length without
// terminator, or the size needed with it when the buffer is too small.
DWORD CopyOutLength(const std::u16string& text, LPWSTR buffer, DWORD size) {
  DWORD len = static_cast<DWORD>(text.size());
  if (!buffer || size <= len) return len + 1;
  text.copy(buffer, text.size());
  buffer[len] = 0;
  return len;
}

// ---- Listings ----

struct FindEntry {
  std::u16string name;
  std::u16string key;  // upper-cased, for the order
  FileStatus status;
};

// A listing's order: by the upper-cased name, then by the name.
bool FindEntryLess(const FindEntry& a, const FindEntry& b) { return a.key != b.key ? a.key < b.key : a.name < b.name; }

class FindObject final : public HandleObject {
 public:
  std::vector<FindEntry> entries;
  size_t next = 0;
};

void ToFindData(const FindEntry& e, WIN32_FIND_DATAW& d) {
  std::memset(&d, 0, sizeof d);
  d.dwFileAttributes = e.status.attributes;
  d.ftCreationTime = e.status.creation;
  d.ftLastAccessTime = e.status.lastAccess;
  d.ftLastWriteTime = e.status.lastWrite;
  d.nFileSizeHigh = static_cast<DWORD>(e.status.size >> 32);
  d.nFileSizeLow = static_cast<DWORD>(e.status.size & 0xFFFFFFFFu);
  size_t n = std::min<size_t>(e.name.size(), MAX_PATH - 1);
  e.name.copy(d.cFileName, n);
}

std::u16string Upper(std::u16string_view s) {
  std::u16string u(s);
  for (auto& c : u) c = towupper(c);
  return u;
}

// Windows wildcard matching on upper-cased texts: * any run, ? one character.
bool WildMatch(std::u16string_view p, std::u16string_view n) {
  size_t pi = 0, ni = 0, star = std::u16string_view::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == u'?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == u'*') {
      star = pi++;
      mark = ni;
    } else if (star != std::u16string_view::npos) {
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == u'*') ++pi;
  return pi == p.size();
}

bool MatchesPattern(const std::u16string& upperPattern, const std::u16string& upperName) {
  if (upperPattern == u"*" || upperPattern == u"*.*") return true;
  if (WildMatch(upperPattern, upperName)) return true;
  // "name." also matches a name without any dot, as on Windows ("*." lists
  // the names without extension).
  if (!upperPattern.empty() && upperPattern.back() == u'.' && upperName.find(u'.') == std::u16string::npos)
    return WildMatch(upperPattern, upperName + u'.');
  return false;
}

constexpr const char* kTooLongName = "its name is longer than a Windows name may be";

}  // namespace

BOOL GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation) {
  if (fInfoLevelId != GetFileExInfoStandard || !lpFileInformation) return FailWith(ERROR_INVALID_PARAMETER);
  std::u16string norm;
  std::string posix;
  detail::MappedEntry seen;
  if (!MapArg(lpFileName, norm, posix, &seen)) return FALSE;
  if (const DWORD missing = MappedMissingError(&seen)) return FailWith(missing);
  // The mapping's look at a path it found tells its status.
  FileStatus st;
  if (!StatusOfMapped(seen, BaseName(posix), st) && !StatusOfPath(posix, BaseName(posix), st))
    return FailWith(PathError(errno, norm));
  auto* d = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(lpFileInformation);
  d->dwFileAttributes = st.attributes;
  d->ftCreationTime = st.creation;
  d->ftLastAccessTime = st.lastAccess;
  d->ftLastWriteTime = st.lastWrite;
  d->nFileSizeHigh = static_cast<DWORD>(st.size >> 32);
  d->nFileSizeLow = static_cast<DWORD>(st.size & 0xFFFFFFFFu);
  return TRUE;
}

BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
  std::u16string norm;
  std::string posix;
  MappedEntry seen;
  if (!MapArg(lpFileName, norm, posix, &seen)) return FALSE;
  if (const DWORD missing = MappedMissingError(&seen)) return FailWith(missing);
  // The mapping's look at a path it found that is no link is the stat of it.
  struct stat st;
  if (seen.state == MappedEntry::kPresent && !S_ISLNK(seen.status.st_mode))
    st = seen.status;
  else if (::stat(posix.c_str(), &st) != 0)
    return FailWith(PathError(errno, norm));
  if (S_ISDIR(st.st_mode)) return TRUE;
  mode_t mode = st.st_mode & 07777;
  mode_t wanted = (dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
  if (wanted != mode && ::chmod(posix.c_str(), wanted) != 0)
    return FailWith(errno == EPERM ? ERROR_ACCESS_DENIED : Win32ErrorFromErrno(errno));
  return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES) {
  std::u16string norm;
  std::string posix;
  if (!MapArg(lpPathName, norm, posix)) return FALSE;
  if (::mkdir(posix.c_str(), 0777) == 0) return TRUE;
  int err = errno;
  if (err == EEXIST) return FailWith(ERROR_ALREADY_EXISTS);
  if (err == ENOENT || err == ENOTDIR) return FailWith(ERROR_PATH_NOT_FOUND);
  return FailWith(Win32ErrorFromErrno(err));
}

BOOL RemoveDirectoryW(LPCWSTR lpPathName) {
  std::u16string norm;
  std::string posix;
  if (!MapArg(lpPathName, norm, posix)) return FALSE;
  struct stat ls, st;
  if (::lstat(posix.c_str(), &ls) != 0) return FailWith(PathError(errno, norm));
  if (S_ISLNK(ls.st_mode)) {
    // A link to a folder is removed as the link, as Windows removes a
    // folder link; a link to anything else is not a folder.
    if (::stat(posix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return FailWith(ERROR_DIRECTORY);
    if (::unlink(posix.c_str()) != 0) return FailWith(Win32ErrorFromErrno(errno));
    return TRUE;
  }
  if (!S_ISDIR(ls.st_mode)) return FailWith(ERROR_DIRECTORY);
  if (::rmdir(posix.c_str()) == 0) return TRUE;
  int err = errno;
  if (err == ENOTEMPTY || err == EEXIST) return FailWith(ERROR_DIR_NOT_EMPTY);
  if (err == EBUSY) return FailWith(ERROR_ACCESS_DENIED);
  return FailWith(Win32ErrorFromErrno(err));
}

HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
  if (!lpFileName || !lpFindFileData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string text(View(lpFileName));
  for (auto& c : text)
    if (c == u'/') c = u'\\';
  size_t sep = text.rfind(u'\\');
  std::u16string folder, pattern;
  if (sep != std::u16string::npos) {
    folder = text.substr(0, sep + 1);
    pattern = text.substr(sep + 1);
  } else if (text.size() >= 2 && text[1] == u':') {
    folder = text.substr(0, 2);
    pattern = text.substr(2);
  } else {
    folder = u".";
    pattern = text;
  }
  if (pattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string folderNorm;
  std::string folderPosix;
  if (DWORD e = MapWindowsPath(folder, &folderNorm, &folderPosix)) {
    SetLastError(e == ERROR_INVALID_NAME ? e : ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const bool wild = pattern.find_first_of(u"*?") != std::u16string::npos;
  const std::u16string upperPattern = Upper(pattern);
  auto find = std::make_shared<FindObject>();
  // A name that exists as written is the entry a listing would choose, so it
  // is asked of the folder directly: a file looked up in a folder of many
  // thousands must not read them all.
  if (!wild && pattern != u"." && pattern != u"..") {
    const std::string exact = PosixNameOf(pattern);
    FindEntry entry;
    const int folderFd = ::open(folderPosix.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // (Only the form the listing would give the name finds it here.)
    const bool found = folderFd >= 0 && IsWindowsName(exact) && WindowsNameOf(exact) == pattern &&
                       StatusOfEntry(folderFd, exact, entry.status);
    if (folderFd >= 0) ::close(folderFd);
    if (found) {
      entry.name = pattern;
      entry.key = upperPattern;
      find->entries.push_back(std::move(entry));
      ToFindData(find->entries[0], *lpFindFileData);
      find->next = 1;
      HANDLE h = RegisterHandle(std::move(find));
      SetLastError(ERROR_SUCCESS);
      return h;
    }
  }
  DIR* d = ::opendir(folderPosix.c_str());
  if (!d) {
    int err = errno;
    SetLastError(err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(err));
    return INVALID_HANDLE_VALUE;
  }
  const int folderFd = ::dirfd(d);
  std::vector<FindEntry> dots;
  const bool root = folderNorm.size() <= 3 || [&] {
    // \\server\share\ is a root too.
    if (folderNorm.size() < 2 || folderNorm[0] != u'\\') return false;
    size_t count = std::count(folderNorm.begin(), folderNorm.end(), u'\\');
    return count <= 3 || (count == 4 && folderNorm.back() == u'\\');
  }();
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    const bool dot = n == "." || n == "..";
    if (dot && (root || !wild)) continue;
    if (!dot && !IsWindowsName(n)) {
      detail::ReportSkippedName(folderPosix, n, kTooLongName);
      continue;
    }
    FindEntry entry;
    entry.name = WindowsNameOf(n);
    entry.key = Upper(entry.name);
    if (wild ? !MatchesPattern(upperPattern, entry.key) : entry.key != upperPattern) continue;
    if (!StatusOfEntry(folderFd, n, entry.status)) {
      // A folder that may be read but not searched has entries whose
      // status no one may see: the listing is refused, as Windows refuses a
      // folder without the right to list it, rather than seem empty.
      if (errno == EACCES) {
        ::closedir(d);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
      }
      continue;  // gone meanwhile
    }
    (dot ? dots : find->entries).push_back(std::move(entry));
  }
  ::closedir(d);
  std::sort(dots.begin(), dots.end(), [](const FindEntry& a, const FindEntry& b) { return a.name < b.name; });
  std::sort(find->entries.begin(), find->entries.end(), FindEntryLess);
  // A name without wildcards finds one entry: the exact one when Linux
  // holds several that differ in case.
  if (!wild && find->entries.size() > 1) {
    std::u16string exact = pattern;
    auto it =
        std::find_if(find->entries.begin(), find->entries.end(), [&](const FindEntry& f) { return f.name == exact; });
    FindEntry keep = std::move(it != find->entries.end() ? *it : find->entries.front());
    find->entries.clear();
    find->entries.push_back(std::move(keep));
  }
  find->entries.insert(find->entries.begin(), std::make_move_iterator(dots.begin()),
                       std::make_move_iterator(dots.end()));
  if (find->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  ToFindData(find->entries[0], *lpFindFileData);
  find->next = 1;
  HANDLE h = RegisterHandle(std::move(find));
  SetLastError(ERROR_SUCCESS);
  return h;
}

HANDLE FindFirstFileExW(LPCWSTR lpFileName, FINDEX_INFO_LEVELS fInfoLevelId, LPVOID lpFindFileData,
                        FINDEX_SEARCH_OPS fSearchOp, LPVOID lpSearchFilter, DWORD) {
  if ((fInfoLevelId != FindExInfoStandard && fInfoLevelId != FindExInfoBasic) || lpSearchFilter ||
      (fSearchOp != FindExSearchNameMatch && fSearchOp != FindExSearchLimitToDirectories)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return FindFirstFileW(lpFileName, static_cast<LPWIN32_FIND_DATAW>(lpFindFileData));
}

BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
  auto find = LookupHandleAs<FindObject>(hFindFile);
  if (!find) return FALSE;
  if (!lpFindFileData) return FailWith(ERROR_INVALID_PARAMETER);
  if (find->next >= find->entries.size()) return FailWith(ERROR_NO_MORE_FILES);
  ToFindData(find->entries[find->next++], *lpFindFileData);
  return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
  if (!LookupHandleAs<FindObject>(hFindFile)) return FALSE;
  return CloseHandle(hFindFile);
}

bool plat::ListFolderFileNames(std::u16string_view windowsFolder, FolderFileNames& out) {
  out.text.clear();
  out.names.clear();
  std::string folderPosix;
  if (windowsFolder.empty() || MapWindowsPath(windowsFolder, nullptr, &folderPosix) != ERROR_SUCCESS) return false;
  DIR* d = ::opendir(folderPosix.c_str());
  if (!d) return false;
  const int folderFd = ::dirfd(d);
  // Each name's upper-cased form (as FindEntry's key) at the name's place in
  // a text of their own, one code unit for one.
  std::u16string keys;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view n = e->d_name;
    if (n == "." || n == ".." || e->d_type == DT_DIR) continue;
    if (!IsWindowsName(n)) {
      detail::ReportSkippedName(folderPosix, n, kTooLongName);
      continue;
    }
    if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
      FileStatus status;
      if (!StatusOfEntry(folderFd, std::string(n), status) || (status.attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    }
    const size_t start = out.text.size();
    detail::AppendWindowsName(n, out.text);
    out.names.emplace_back(static_cast<uint32_t>(start), static_cast<uint32_t>(out.text.size() - start));
    keys += Upper(std::u16string_view(out.text).substr(start));
  }
  ::closedir(d);
  // A listing's order, as FindEntryLess gives it.
  const std::u16string_view text(out.text), upper(keys);
  std::sort(out.names.begin(), out.names.end(), [&](const auto& a, const auto& b) {
    const std::u16string_view keyA = upper.substr(a.first, a.second), keyB = upper.substr(b.first, b.second);
    return keyA != keyB ? keyA < keyB : text.substr(a.first, a.second) < text.substr(b.first, b.second);
  });
  return true;
}

LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2) {
  unsigned long long a = FileTimeValue(*lpFileTime1), b = FileTimeValue(*lpFileTime2);
  return a < b ? -1 : a > b ? 1 : 0;
}

DWORD GetCompressedFileSizeW(LPCWSTR lpFileName, LPDWORD lpFileSizeHigh) {
  std::u16string norm;
  std::string posix;
  if (!MapArg(lpFileName, norm, posix)) return INVALID_FILE_SIZE;
  FileStatus st;
  if (!StatusOfPath(posix, BaseName(posix), st)) {
    SetLastError(PathError(errno, norm));
    return INVALID_FILE_SIZE;
  }
  unsigned long long block = st.blockSize ? st.blockSize : 4096;
  unsigned long long size = st.size;
  // Small files kept inside their folder entry take no blocks; they are not compressed.
  if (st.allocated + block <= st.size) size = st.allocated;
  if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

namespace {

DWORD ExistingPathAsIs(LPCWSTR in, LPWSTR out, DWORD size) {
  std::u16string norm;
  std::string posix;
  if (!MapArg(in, norm, posix)) return 0;
  struct stat st;
  if (::stat(posix.c_str(), &st) != 0) {
    SetLastError(PathError(errno, norm));
    return 0;
  }
  return CopyOutLength(std::u16string(View(in)), out, size);
}

std::u16string ProgramFolder() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  buf[n] = 0;
  std::optional<std::u16string> w = ToWindowsPath(buf);
  if (!w) return {};
  size_t sep = w->rfind(u'\\');
  return sep == std::u16string::npos ? std::u16string() : w->substr(0, sep);
}

std::vector<std::u16string> DefaultSearchFolders() {
  std::vector<std::u16string> out;
  if (std::u16string p = ProgramFolder(); !p.empty()) out.push_back(p);
  out.push_back(CurrentFolder());
  if (const char* path = std::getenv("PATH")) {
    std::string_view rest = path;
    while (!rest.empty()) {
      size_t colon = rest.find(':');
      std::string_view dir = rest.substr(0, colon);
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
      if (dir.empty() || dir[0] != '/') continue;
      if (auto w = ToWindowsPath(std::string(dir))) out.push_back(*w);
    }
  }
  return out;
}

bool ExistsAsFile(const std::u16string& windowsPath) {
  std::string posix;
  if (MapWindowsPath(windowsPath, nullptr, &posix) != ERROR_SUCCESS) return false;
  struct stat st;
  return ::stat(posix.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

DWORD GetLongPathNameW(LPCWSTR lpszShortPath, LPWSTR lpszLongPath, DWORD cchBuffer) {
  return ExistingPathAsIs(lpszShortPath, lpszLongPath, cchBuffer);
}

DWORD GetShortPathNameW(LPCWSTR lpszLongPath, LPWSTR lpszShortPath, DWORD cchBuffer) {
  return ExistingPathAsIs(lpszLongPath, lpszShortPath, cchBuffer);
}

DWORD SearchPathW(LPCWSTR lpPath, LPCWSTR lpFileName, LPCWSTR lpExtension, DWORD nBufferLength, LPWSTR lpBuffer,
                  LPWSTR* lpFilePart) {
  if (!lpFileName || !*lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string name(View(lpFileName));
  size_t lastSep = name.find_last_of(u"\\/:");
  if (lpExtension && *lpExtension) {
    size_t dot = name.rfind(u'.');
    if (dot == std::u16string::npos || (lastSep != std::u16string::npos && dot < lastSep)) name += View(lpExtension);
  }
  std::vector<std::u16string> candidates;
  if (lastSep != std::u16string::npos) {
    candidates.push_back(NormalizeWindowsPath(name));
  } else {
    std::vector<std::u16string> folders;
    if (lpPath) {
      std::u16string_view rest = View(lpPath);
      while (!rest.empty()) {
        size_t semi = rest.find(u';');
        std::u16string_view f = rest.substr(0, semi);
        rest = semi == std::u16string_view::npos ? std::u16string_view() : rest.substr(semi + 1);
        if (!f.empty()) folders.emplace_back(f);
      }
    } else {
      folders = DefaultSearchFolders();
    }
    for (std::u16string f : folders) {
      if (f.back() != u'\\' && f.back() != u'/') f += u'\\';
      candidates.push_back(NormalizeWindowsPath(f + name));
    }
  }
  for (const std::u16string& c : candidates) {
    if (c.empty() || !ExistsAsFile(c)) continue;
    DWORD n = CopyOutLength(c, lpBuffer, nBufferLength);
    if (lpFilePart && lpBuffer && n < nBufferLength) *lpFilePart = lpBuffer + c.rfind(u'\\') + 1;
    return n;
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return 0;
}

DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  std::string posix;
  // The main module's resource handle stands for the program as well.
  if (!hModule || hModule == MainModule()) {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    posix.assign(buf, size_t(n));
  } else {
    Dl_info info;
    if (::dladdr(hModule, &info) == 0 || info.dli_fbase != static_cast<void*>(hModule) || !info.dli_fname) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    posix = info.dli_fname;
    if (posix.empty() || posix[0] != '/') {
      // The program itself is named as it was started: take the real path.
      char buf[4096];
      ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
      if (n > 0) posix.assign(buf, size_t(n));
    }
  }
  std::optional<std::u16string> w = ToWindowsPath(posix);
  if (!w) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (!lpFilename || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (w->size() + 1 > nSize) {
    w->copy(lpFilename, nSize - 1);
    lpFilename[nSize - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  w->copy(lpFilename, w->size());
  lpFilename[w->size()] = 0;
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(w->size());
}

namespace plat {

bool ExactFileLastWriteTime(const std::string& posixPath, FILETIME* lastWrite) {
  struct stat st;
  if (posixPath.empty() || ::stat(posixPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (lastWrite) *lastWrite = detail::FileTimeOf(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  return true;
}

}  // namespace plat
