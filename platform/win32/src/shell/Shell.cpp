// Shell file operations, item lists, special folders and file information.
#include "win32/Shell.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "win32/Crt.h"
#include "win32/FileApi.h"
#include "files/FileSharing.h"
#include "files/MappedPath.h"
#include "shell/XdgBase.h"
#include "posix/Gio.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

using plat::detail::BaseName;
using plat::detail::DirName;
using plat::detail::View;
using plat::detail::XdgBase;

namespace {

using namespace plat;

// The items of a NUL-separated list ended by a second NUL.
std::vector<std::u16string> ItemsOf(LPCWSTR list) {
  // A null list gives no items. For "ab\0c\0\0", p steps 3 units past "ab" and 2 past "c", then
  // meets the closing NUL. An empty item can't be carried, as it would read as the end.
  std::vector<std::u16string> items;
  if (!list) return items;
  for (const char16_t* p = list; *p; p += StrLen(p) + 1) items.emplace_back(p);
  return items;
}

// Expects a normalised path. "C:" and "C:\" pass by their length. For shares the backslashes are
// counted: "\\s\d" has three and "\\s\d\" has four with one at the end, so both are roots, while
// "\\s\d\x" also has four but ends in a name and is not.
bool IsDriveRoot(const std::u16string& norm) {
  if (norm.size() <= 3 && norm.size() >= 2 && norm[1] == u':') return true;
  if (norm.size() < 2 || norm[0] != u'\\' || norm[1] != u'\\') return false;
  size_t n = 0;
  for (char16_t c : norm) n += c == u'\\';
  return n <= 3 || (n == 4 && norm.back() == u'\\');
}

// The check itself denies nothing to others, so a conflict comes from what the existing openers
// refuse to share.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool InUse(const std::string& posix) {
  detail::PathShareCheck share(posix);
  return share.Conflicts(detail::kShareDeleteAccess, kShareAll);
}

// Whether a file below a folder is open by someone who denies deleting it.
bool TreeInUse(const std::string& posix) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(posix, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // is_regular_file follows links, so links are ruled out separately: deleting the tree takes
    // away the link, not the file it points to, and that file's openers don't matter.
    if (it->is_regular_file(ec) && !it->is_symlink(ec) && InUse(it->path().string())) return true;
  }
  return false;
}

// Removes an entry of a folder and, for a folder, everything in it; links
// are removed, never followed.
DWORD RemoveTree(int parentFd, const std::string& name) {
  struct stat st;
  // Each step works on a name relative to an open folder descriptor, so renaming a folder higher
  // up during the removal can't steer it into another tree.
  if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Win32ErrorFromErrno(errno);
  if (!S_ISDIR(st.st_mode))
    return ::unlinkat(parentFd, name.c_str(), 0) == 0 ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
  // The entry may have changed since fstatat. With O_NOFOLLOW a link put in the folder's place
  // makes the open fail instead of leading out of the tree.
  int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Win32ErrorFromErrno(errno);
  // On success the stream owns fd and closedir closes it, so fd is closed by hand only when
  // fdopendir fails.
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return Win32ErrorFromErrno(errno);
  }
  // Names are gathered before anything is removed, because what readdir returns is unspecified for
  // entries removed while the folder is being read.
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(std::move(n));
  }
  DWORD result = ERROR_SUCCESS;
  // The first failure ends the loop. Entries removed before it stay removed, and the folder itself
  // is kept.
  for (const std::string& n : names)
    if ((result = RemoveTree(::dirfd(d), n)) != ERROR_SUCCESS) break;
  ::closedir(d);
  if (result != ERROR_SUCCESS) return result;
  // The folder can be non-empty here when something was added after its names were read.
  if (::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0)
    return errno == ENOTEMPTY ? ERROR_DIR_NOT_EMPTY : Win32ErrorFromErrno(errno);
  return ERROR_SUCCESS;
}

DWORD DeleteForGood(const std::string& posix) {
  // RemoveTree needs the containing folder's descriptor and a bare name, so the path is split in
  // two: "/a/b" opens "/a" and removes "b".
  int parent = ::open(DirName(posix).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return Win32ErrorFromErrno(errno);
  DWORD e = RemoveTree(parent, BaseName(posix));
  ::close(parent);
  return e;
}

// Nothing is changed until all checks have passed: wildcards, mapping, drive root, existence and
// sharing. Wildcards are refused here, not expanded as they are for copies.
DWORD DeleteItem(const std::u16string& item, bool toTrash) {
  if (item.find_first_of(u"*?") != std::u16string::npos) return ERROR_INVALID_NAME;
  std::u16string norm;
  std::string posix;
  if (DWORD e = MapWindowsPath(item, &norm, &posix)) return e;
  if (IsDriveRoot(norm)) return ERROR_ACCESS_DENIED;
  struct stat st;
  // lstat looks at the entry itself, so a link whose target is gone can still be deleted.
  if (::lstat(posix.c_str(), &st) != 0) return errno == ENOENT ? MissingPathError(norm) : Win32ErrorFromErrno(errno);
  // A file is checked by itself and a folder through the files below it. Links and other kinds of
  // entry skip the sharing check.
  if (S_ISREG(st.st_mode) ? InUse(posix) : (S_ISDIR(st.st_mode) && TreeInUse(posix))) return ERROR_SHARING_VIOLATION;
  if (toTrash) {
    int error = 0;
    switch (posix::MoveToTrash(posix, error)) {
      case posix::TrashOutcome::kDone: return ERROR_SUCCESS;
      case posix::TrashOutcome::kFailed: return Win32ErrorFromErrno(error);
      case posix::TrashOutcome::kNoTrash: break;  // deleted for good, as Windows does without a bin
    }
  }
  return DeleteForGood(posix);
}

// With intoFolder set (FO_MOVE), an existing target folder receives the item under its own name.
// Without it (FO_RENAME), the target is taken as the full new path.
DWORD MoveItem(const std::u16string& from, std::u16string to, bool intoFolder) {
  if ((from + to).find_first_of(u"*?") != std::u16string::npos) return ERROR_INVALID_NAME;
  if (intoFolder) {
    std::u16string fromNorm, toNorm;
    std::string fromPosix, toPosix;
    if (DWORD e = MapWindowsPath(from, &fromNorm, &fromPosix)) return e;
    if (DWORD e = MapWindowsPath(to, &toNorm, &toPosix)) return e;
    struct stat fs, ts;
    // stat follows links, so a link to a folder counts as a folder to move into. The comparison
    // below uses lstat, as it asks whether both names reach the very same entry.
    bool toFolder = ::stat(toPosix.c_str(), &ts) == 0 && S_ISDIR(ts.st_mode);
    bool same = ::lstat(fromPosix.c_str(), &fs) == 0 && ::lstat(toPosix.c_str(), &ts) == 0 && fs.st_dev == ts.st_dev &&
                fs.st_ino == ts.st_ino;
    // Equal device and inode numbers mean that source and target are one entry, for instance under
    // two spellings. Adding the name would then ask for a folder to be moved into itself.
    if (toFolder && !same) {
      if (!to.empty() && to.back() != u'\\' && to.back() != u'/') to += u'\\';
      // Moving "C:\a\b.txt" to "D:\x" gives "D:\x\b.txt". A trailing backslash is dropped first,
      // as the name after it would be empty; the size test leaves "C:\" whole.
      std::u16string f = fromNorm;
      if (f.size() > 3 && f.back() == u'\\') f.pop_back();
      to += f.substr(f.rfind(u'\\') + 1);
    }
  }
  // No replace flag is passed, so an existing target makes the call fail. A move may fall back to
  // copy and delete across volumes; a rename may not.
  if (MoveFileExW(from.c_str(), to.c_str(), intoFolder ? MOVEFILE_COPY_ALLOWED : 0)) return ERROR_SUCCESS;
  return GetLastError();
}

// ---- Copies ----

bool HasWildcards(std::u16string_view name) { return name.find_first_of(u"*?") != std::u16string_view::npos; }

// Whether the posix path lies inside the folder (or is it).
bool InsideTree(const std::filesystem::path& folder, const std::filesystem::path& path) {
  std::error_code ec;
  // weakly_canonical resolves links and dots and accepts a tail that doesn't exist yet, which the
  // target of a copy often is.
  const std::filesystem::path a = std::filesystem::weakly_canonical(folder, ec);
  const std::filesystem::path b = std::filesystem::weakly_canonical(path, ec);
  auto ai = a.begin(), bi = b.begin();
  // Comparing whole components keeps "/a/bc" from counting as inside "/a/b". The empty component
  // left by a trailing slash ends the folder's part. A folder that can't be resolved gives an
  // empty path, so the answer is then true.
  for (; ai != a.end() && !ai->empty(); ++ai, ++bi)
    if (bi == b.end() || *ai != *bi) return false;
  return true;
}

// One file onto the target with the source's write time; an existing target
// is replaced only when asked, and only by a complete copy (written beside
// it, then renamed over it).
DWORD CopyOneFile(const std::string& from, const std::string& to, bool replace) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // symlink_status sees the link itself, so a dangling link at the target also counts as existing.
  if (fs::exists(fs::symlink_status(to, ec))) {
    if (!replace) return ERROR_ALREADY_EXISTS;
    if (fs::is_directory(fs::symlink_status(to, ec))) return ERROR_ALREADY_EXISTS;
  }
  // The copy is written in the target's own folder so that rename stays on one file system and
  // swaps it in at a single step. A leftover of the same name is overwritten.
  const std::string aside = to + ".orvida-copy";
  fs::copy_file(from, aside, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::last_write_time(aside, fs::last_write_time(from, ec), ec);
  if (ec || ::rename(aside.c_str(), to.c_str()) != 0) {
    // The error is saved before the cleanup, because remove reuses ec and may change errno.
    const int error = ec ? ec.value() : errno;
    fs::remove(aside, ec);
    return Win32ErrorFromErrno(error);
  }
  return ERROR_SUCCESS;
}

// A file or a folder with everything in it onto the target path; links are
// copied as links, never followed.
DWORD CopyTree(const std::string& from, const std::string& to, bool replace) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(from, ec);
  if (ec || !fs::exists(status)) return ERROR_FILE_NOT_FOUND;
  // This test comes before the folder test, so a link to a folder is recreated as a link and its
  // contents are not walked.
  if (fs::is_symlink(status)) {
    if (fs::exists(fs::symlink_status(to, ec))) {
      if (!replace) return ERROR_ALREADY_EXISTS;
      fs::remove(to, ec);
    }
    fs::copy_symlink(from, to, ec);
    return ec ? Win32ErrorFromErrno(ec.value()) : ERROR_SUCCESS;
  }
  if (!fs::is_directory(status)) return CopyOneFile(from, to, replace);
  // An existing folder is merged into, even without replace; replace decides only about the files
  // and links met inside it.
  if (!fs::is_directory(to, ec) && !fs::create_directory(to, ec))
    return ec ? Win32ErrorFromErrno(ec.value()) : ERROR_ALREADY_EXISTS;
  // The listing is finished before the first copy. The first entry that fails ends the whole copy,
  // and what was already copied stays.
  std::vector<std::string> names;
  for (auto it = fs::directory_iterator(from, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    names.push_back(it->path().filename().string());
  if (ec) return Win32ErrorFromErrno(ec.value());
  for (const std::string& name : names)
    if (DWORD e = CopyTree(from + "/" + name, to + "/" + name, replace)) return e;
  return ERROR_SUCCESS;
}

// The entries an item names: the one entry, or those its wildcards match
// in its folder (files and folders, only files when asked), as Windows
// paths; the folder's own "." and ".." never.
DWORD CopySources(const std::u16string& item, bool filesOnly, std::vector<std::u16string>& sources) {
  const size_t slash = item.find_last_of(u"\\/");
  const std::u16string_view name = slash == std::u16string::npos ? std::u16string_view(item)
                                                                  : std::u16string_view(item).substr(slash + 1);
  // Without wildcards in the last part the item is passed on unchecked; whether it exists is found
  // out by CopyItems.
  if (!HasWildcards(name)) {
    if (item.substr(0, slash == std::u16string::npos ? 0 : slash).find_first_of(u"*?") != std::u16string::npos)
      return ERROR_INVALID_NAME;
    sources.push_back(item);
    return ERROR_SUCCESS;
  }
  // A mask needs a folder in front of it and may stand only in the last part: "C:\a\*.txt" is
  // taken, "*.txt" and "C:\*\b" are refused.
  if (slash == std::u16string::npos || HasWildcards(std::u16string_view(item).substr(0, slash)))
    return ERROR_INVALID_NAME;
  const std::u16string folder = item.substr(0, slash + 1);
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(item.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : e;  // a mask that matches nothing copies nothing
  }
  do {
    // The continue statements below jump to the loop's condition, so a skipped entry still moves
    // the search on.
    const std::u16string entry(found.cFileName);
    if (entry == u"." || entry == u"..") continue;
    // The files-only choice applies to what a mask finds. A folder named outright has already been
    // added above.
    if (filesOnly && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    sources.push_back(folder + entry);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return ERROR_SUCCESS;
}

DWORD CopyItems(const std::vector<std::u16string>& from, const std::u16string& to, FILEOP_FLAGS flags) {
  namespace fs = std::filesystem;
  if (HasWildcards(to)) return ERROR_INVALID_NAME;
  std::u16string toNorm;
  std::string toPosix;
  if (DWORD e = MapWindowsPath(to, &toNorm, &toPosix)) return e;
  // There is nobody to ask here, so the no-confirmation flag is what permits replacing; without it
  // an existing file is an error.
  const bool replace = (flags & FOF_NOCONFIRMATION) != 0;
  std::vector<std::u16string> sources;
  bool masked = false;
  // All items are expanded before the target is touched, so a malformed item fails with nothing
  // copied. masked is set by the mask itself, not by its matches: a mask that finds nothing still
  // makes the target folder.
  for (const std::u16string& item : from) {
    const size_t slash = item.find_last_of(u"\\/");
    masked = masked || HasWildcards(slash == std::u16string::npos ? item : item.substr(slash + 1));
    if (DWORD e = CopySources(item, (flags & FOF_FILESONLY) != 0, sources)) return e;
  }
  std::error_code ec;
  // A mask or several items copy into the target folder, made when missing;
  // one item copies into an existing folder, else onto the target path.
  const bool intoFolder = masked || from.size() > 1 || fs::is_directory(toPosix, ec);
  if (intoFolder && !fs::is_directory(toPosix, ec)) {
    fs::create_directories(toPosix, ec);
    if (ec) return Win32ErrorFromErrno(ec.value());
  }
  for (const std::u16string& source : sources) {
    std::u16string norm;
    std::string posix;
    if (DWORD e = MapWindowsPath(source, &norm, &posix)) return e;
    struct stat st;
    if (::lstat(posix.c_str(), &st) != 0) return errno == ENOENT ? MissingPathError(norm) : Win32ErrorFromErrno(errno);
    // Into "/x", the source "/a/f.txt" becomes "/x/f.txt"; otherwise the target path is used as it
    // stands.
    const std::string target = intoFolder ? toPosix + "/" + BaseName(posix) : toPosix;
    // A folder copied into itself would never end.
    if (S_ISDIR(st.st_mode) && InsideTree(posix, target)) return ERROR_INVALID_PARAMETER;
    // Catches a file copied onto itself, also through another name or a link. For a target that
    // doesn't exist yet the result is false and the copy goes on.
    if (fs::equivalent(posix, target, ec)) return ERROR_ALREADY_EXISTS;
    if (DWORD e = CopyTree(posix, target, replace)) return e;
  }
  return ERROR_SUCCESS;
}

// ---- Item lists ----

constexpr BYTE kMarker[4] = {'O', 'R', 'V', 'P'};

// ---- Special folders ----

std::string HomeFolder() {
  // A relative HOME is ignored in favour of the user database, and "/" is the last resort, so
  // callers have a folder to build on.
  if (const char* h = std::getenv("HOME"); h && h[0] == '/') return h;
  if (struct passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

}  // namespace

std::string plat::detail::XdgBase(const char* variable, const char* fallbackBelowHome) {
  // Only absolute values count; an empty or relative one is treated as unset.
  if (const char* v = std::getenv(variable); v && v[0] == '/') return v;
  return HomeFolder() + "/" + fallbackBelowHome;
}

std::string plat::XdgBaseFolder(const char* variable, const char* fallbackBelowHome) {
  return detail::XdgBase(variable, fallbackBelowHome);
}

namespace {

using namespace plat;

// A user folder from user-dirs.dirs (XDG_PICTURES_DIR="$HOME/Pictures").
std::string UserFolder(const std::string& key, const char* fallbackName) {
  std::ifstream in(XdgBase("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    // Comparing with the "=" included keeps a longer key that starts the same from matching.
    if (line.compare(start, key.size() + 1, key + "=") != 0) continue;
    std::string value = line.substr(start + key.size() + 1);
    if (value.size() >= 2 && value.front() == '"') {
      // In "$HOME/Pictures" with its quotes the closing quote is at index 15, so 14 characters are
      // taken from index 1. Without a closing quote the rest of the line is used.
      size_t close = value.find('"', 1);
      value = value.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    if (value.starts_with("$HOME")) value = HomeFolder() + value.substr(5);
    // A value that isn't absolute is passed over, and a later line with the same key can still
    // supply one.
    if (!value.empty() && value[0] == '/') return value;
  }
  return HomeFolder() + "/" + fallbackName;
}

// Gives the place a folder should have, without checking that it exists. The caller strips flag
// bits first, as they would match no case.
std::optional<std::string> SpecialFolderPosix(int csidl) {
  switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: return UserFolder("XDG_DESKTOP_DIR", "Desktop");
    case CSIDL_PERSONAL: return UserFolder("XDG_DOCUMENTS_DIR", "Documents");
    case CSIDL_MYMUSIC: return UserFolder("XDG_MUSIC_DIR", "Music");
    case CSIDL_MYVIDEO: return UserFolder("XDG_VIDEOS_DIR", "Videos");
    case CSIDL_MYPICTURES: return UserFolder("XDG_PICTURES_DIR", "Pictures");
    case CSIDL_TEMPLATES: return UserFolder("XDG_TEMPLATES_DIR", "Templates");
    case CSIDL_APPDATA: return XdgBase("XDG_CONFIG_HOME", ".config");
    case CSIDL_LOCAL_APPDATA: return XdgBase("XDG_DATA_HOME", ".local/share");
    case CSIDL_INTERNET_CACHE: return XdgBase("XDG_CACHE_HOME", ".cache");
    case CSIDL_FONTS: return XdgBase("XDG_DATA_HOME", ".local/share") + "/fonts";
    case CSIDL_PROFILE: return HomeFolder();
    case CSIDL_COMMON_APPDATA: {
      std::string dirs = std::getenv("XDG_DATA_DIRS") ? std::getenv("XDG_DATA_DIRS") : "";
      // The first entry stands for the whole list: "/a:/b" gives "/a". An empty or relative first
      // entry falls back to the default.
      std::string first = dirs.substr(0, dirs.find(':'));
      return (!first.empty() && first[0] == '/') ? first : std::string("/usr/local/share");
    }
    default: return std::nullopt;
  }
}

// ---- Providers ----

std::mutex g_providersMutex;
ShellUiProviders g_providers;

// Hands out a copy so that the callbacks run without the lock. A callback that sets the providers
// would otherwise deadlock, as the mutex is not recursive.
ShellUiProviders Providers() {
  std::lock_guard<std::mutex> lock(g_providersMutex);
  return g_providers;
}

}  // namespace

int SHFileOperationW(LPSHFILEOPSTRUCTW op) {
  if (!op) return ERROR_INVALID_PARAMETER;
  // This stays FALSE on errors too; failures are reported through the return value alone.
  op->fAnyOperationsAborted = FALSE;
  std::vector<std::u16string> from = ItemsOf(op->pFrom);
  if (from.empty()) return ERROR_INVALID_PARAMETER;
  switch (op->wFunc) {
    case FO_DELETE:
      // Items are handled in order and the first error is returned at once; items deleted before
      // it are not brought back.
      for (const std::u16string& item : from)
        if (DWORD e = DeleteItem(item, (op->fFlags & FOF_ALLOWUNDO) != 0)) return static_cast<int>(e);
      return 0;
    case FO_RENAME:
    case FO_MOVE: {
      std::vector<std::u16string> to = ItemsOf(op->pTo);
      // One target serves all sources of a move, while a rename pairs exactly one source with one
      // target.
      if (to.size() != 1 || (op->wFunc == FO_RENAME && from.size() != 1)) return ERROR_INVALID_PARAMETER;
      for (const std::u16string& item : from)
        if (DWORD e = MoveItem(item, to[0], op->wFunc == FO_MOVE)) return static_cast<int>(e);
      return 0;
    }
    case FO_COPY: {
      std::vector<std::u16string> to = ItemsOf(op->pTo);
      if (to.size() != 1) return ERROR_INVALID_PARAMETER;
      return static_cast<int>(CopyItems(from, to[0], op->fFlags));
    }
    default: return ERROR_NOT_SUPPORTED;
  }
}

// malloc may answer a request for 0 bytes with null, so one byte is asked for and null keeps
// meaning out of memory.
LPVOID CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb ? cb : 1); }
void CoTaskMemFree(LPVOID pv) { std::free(pv); }
// Matches ItemIdListFromPath, whose lists come from CoTaskMemAlloc and so from malloc.
void ILFree(LPITEMIDLIST pidl) { std::free(pidl); }

LPITEMIDLIST plat::ItemIdListFromPath(std::u16string_view windowsPath) {
  if (windowsPath.empty()) return nullptr;
  size_t bytes = windowsPath.size() * sizeof(char16_t);
  // The length field has 16 bits and counts itself, the marker and the path, 6 bytes more than the
  // text.
  if (bytes + 6 > 0xFFFF) return nullptr;
  // For "C:\a" the text is 8 bytes, so cb is 14 and 16 bytes are allocated: length at 0, marker at
  // 2, text at 6 without a NUL, and the zero length that ends the list at 14.
  USHORT cb = static_cast<USHORT>(2 + sizeof kMarker + bytes);
  auto* p = static_cast<BYTE*>(CoTaskMemAlloc(cb + 2u));
  if (!p) return nullptr;
  std::memcpy(p, &cb, 2);
  std::memcpy(p + 2, kMarker, sizeof kMarker);
  std::memcpy(p + 6, windowsPath.data(), bytes);
  std::memset(p + cb, 0, 2);
  return reinterpret_cast<LPITEMIDLIST>(p);
}

BOOL SHGetPathFromIDListW(LPCITEMIDLIST pidl, LPWSTR pszPath) {
  if (!pszPath) return FALSE;
  // Cleared first, so a failure below leaves the caller an empty string.
  pszPath[0] = 0;
  if (!pidl) return FALSE;
  const BYTE* p = reinterpret_cast<const BYTE*>(pidl);
  USHORT cb;
  std::memcpy(&cb, p, 2);
  // The length is tested before the marker is compared, so an empty list, which may be just two
  // bytes, is not read past its end. Lists without the marker are refused.
  if (cb < 6 || std::memcmp(p + 2, kMarker, sizeof kMarker) != 0 || (cb - 6) % 2 != 0) return FALSE;
  size_t chars = (cb - 6u) / 2;
  // The caller's buffer is taken to hold MAX_PATH units, of which one is for the NUL.
  if (chars + 1 > MAX_PATH) return FALSE;
  std::memcpy(pszPath, p + 6, chars * 2);
  pszPath[chars] = 0;
  return TRUE;
}

HRESULT SHGetSpecialFolderLocation(HWND, int csidl, PIDLIST_ABSOLUTE* ppidl) {
  if (!ppidl) return E_INVALIDARG;
  *ppidl = nullptr;
  std::optional<std::string> posix = SpecialFolderPosix(csidl & ~CSIDL_FLAG_CREATE);
  if (!posix) return E_INVALIDARG;
  struct stat st;
  if (::stat(posix->c_str(), &st) != 0) {
    std::error_code ec;
    // A missing folder is created only when the caller's flag asks for it; otherwise it is
    // reported as not found.
    if (!(csidl & CSIDL_FLAG_CREATE) || !std::filesystem::create_directories(*posix, ec))
      return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  } else if (!S_ISDIR(st.st_mode)) {
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  std::optional<std::u16string> windows = ToWindowsPath(*posix);
  if (!windows) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
  // The trailing backslash goes, except in a drive root such as "C:\", which is three characters
  // long.
  if (windows->size() > 3 && windows->back() == u'\\') windows->pop_back();
  *ppidl = ItemIdListFromPath(*windows);
  return *ppidl ? S_OK : E_OUTOFMEMORY;
}

DWORD_PTR SHGetFileInfoW(LPCWSTR pszPath, DWORD dwFileAttributes, SHFILEINFOW* psfi, UINT cbFileInfo, UINT uFlags) {
  if (!pszPath || !psfi || cbFileInfo < sizeof(SHFILEINFOW)) return 0;
  // The zeroes also end the strings below, since basic_string::copy writes no NUL.
  std::memset(psfi, 0, sizeof(SHFILEINFOW));
  std::u16string path(View(pszPath));
  bool folder = (dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  std::string posix;
  std::u16string norm;
  // With SHGFI_USEFILEATTRIBUTES the disk is not consulted: the path may name nothing, and the
  // caller's attributes decide whether it is a folder.
  if (!(uFlags & SHGFI_USEFILEATTRIBUTES)) {
    if (MapWindowsPath(path, &norm, &posix) != ERROR_SUCCESS) return 0;
    struct stat st;
    if (::stat(posix.c_str(), &st) != 0) return 0;
    folder = S_ISDIR(st.st_mode);
  } else {
    norm = path;
    for (auto& c : norm)
      if (c == u'/') c = u'\\';
  }
  std::u16string trimmed = norm;
  if (trimmed.size() > 3 && trimmed.back() == u'\\') trimmed.pop_back();
  // "C:\a\b.txt" gives "b.txt". A drive root gives an empty name, as nothing follows its
  // backslash.
  std::u16string name = trimmed.substr(trimmed.rfind(u'\\') + 1);
  if (uFlags & SHGFI_DISPLAYNAME) name.copy(psfi->szDisplayName, std::min<size_t>(name.size(), MAX_PATH - 1));
  if (uFlags & SHGFI_TYPENAME) {
    // Folders keep the name Windows gives them.
    std::u16string type =
        folder ? std::u16string(u"File folder") : FromUtf8(posix::ContentTypeDescription(ToUtf8(name), false));
    // With no description the extension serves: "x.abc" becomes "ABC File", and a name without a
    // dot becomes "File".
    if (type.empty()) {
      size_t dot = name.rfind(u'.');
      std::u16string ext = dot == std::u16string::npos ? std::u16string() : name.substr(dot + 1);
      for (auto& c : ext) c = towupper(c);
      type = ext.empty() ? std::u16string(u"File") : ext + u" File";
    }
    type.copy(psfi->szTypeName, std::min<size_t>(type.size(), 79));
  }
  if (uFlags & SHGFI_ICON) {
    ShellUiProviders providers = Providers();
    psfi->hIcon =
        providers.fileIcon ? providers.fileIcon(norm, uFlags & (SHGFI_SMALLICON | SHGFI_ADDOVERLAYS)) : nullptr;
    // A missing icon fails the whole call, even when the names above were filled in.
    if (!psfi->hIcon) return 0;
  }
  return 1;
}

// Icons come from the fileIcon provider, so they are handed back to its counterpart; without one
// nothing is destroyed and the result is FALSE.
BOOL DestroyIcon(HICON hIcon) {
  if (!hIcon) return FALSE;
  ShellUiProviders providers = Providers();
  return providers.destroyIcon ? providers.destroyIcon(hIcon) : FALSE;
}

PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW lpbi) {
  if (!lpbi) return nullptr;
  ShellUiProviders providers = Providers();
  return providers.browseForFolder ? providers.browseForFolder(lpbi) : nullptr;
}

void plat::SetShellUiProviders(const ShellUiProviders& providers) {
  std::lock_guard<std::mutex> lock(g_providersMutex);
  g_providers = providers;
}

// Changes some providers in place without losing the others, as a read followed by
// SetShellUiProviders could when two threads do it. The callback runs under the lock, so it must
// not call anything here that takes it again.
void plat::UpdateShellUiProviders(void (*change)(ShellUiProviders& providers)) {
  std::lock_guard<std::mutex> lock(g_providersMutex);
  if (change) change(g_providers);
}
