// The C run time's file and path functions over the Win32 file functions
// and the path mapping, answering in errno as MSVC's run time does.
#include "win32/CrtFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/FileTimes.h"
#include "files/PathError.h"
#include "win32/FileApi.h"
#include "win32/Paths.h"
#include "win32/WinError.h"

using plat::detail::ErrnoForWin32;
using plat::detail::IsReadOnly;
using namespace plat;

// Gives the C run time's wide-character file functions to callers that use Windows paths.
// _wfullpath and _wsplitpath_s work on the path's text and fill the caller's buffers. _wfopen,
// _waccess and _wchmod have the path mapped to a POSIX one and then act through descriptors, stat,
// access and chmod. _wremove and _wrename pass the work to the Win32 functions and translate the
// last error into errno. Bad arguments give EINVAL throughout.
char16_t* _wfullpath(char16_t* absPath, const char16_t* relPath, size_t maxLength) {
  std::u16string full = (relPath && *relPath) ? NormalizeWindowsPath(std::u16string_view(relPath)) : CurrentFolder();
  if (full.empty()) {
    errno = EINVAL;
    return nullptr;
  }
  // Without a buffer the result comes from malloc and belongs to the caller, who releases it with
  // free; maxLength plays no part then.
  if (!absPath) {
    auto* p = static_cast<char16_t*>(std::malloc((full.size() + 1) * sizeof(char16_t)));
    if (!p) {
      errno = ENOMEM;
      return nullptr;
    }
    full.copy(p, full.size());
    p[full.size()] = 0;
    return p;
  }
  // maxLength counts characters including the terminator: a full path of 10 characters needs 11.
  if (full.size() + 1 > maxLength) {
    errno = ERANGE;
    return nullptr;
  }
  full.copy(absPath, full.size());
  absPath[full.size()] = 0;
  return absPath;
}

// The parts are views into the caller's text, which must outlive them. "C:\a.b\c.tar.gz" gives
// drive "C:", dir "\a.b\", name "c.tar" and ext ".gz"; joined again they make up the path.
SplitPathParts plat::SplitPathView(std::u16string_view path) {
  std::u16string_view p = path.substr(0, path.find(u'\0'));
  SplitPathParts cut;
  if (p.size() >= 2 && p[1] == u':' && ((p[0] >= u'A' && p[0] <= u'Z') || (p[0] >= u'a' && p[0] <= u'z'))) {
    cut.drive = p.substr(0, 2);
    p.remove_prefix(2);
  }
  const size_t lastSep = p.find_last_of(u"\\/");
  if (lastSep != std::u16string_view::npos) {
    cut.dir = p.substr(0, lastSep + 1);
    p.remove_prefix(lastSep + 1);
  }
  // The folder is already cut off, so a dot in a folder's name is not taken for an extension.
  // Without a dot the whole rest is the name; ".profile" has an empty name and is all extension.
  const size_t dot = p.rfind(u'.');
  cut.name = p.substr(0, dot);
  if (dot != std::u16string_view::npos) cut.ext = p.substr(dot);
  return cut;
}

errno_t _wsplitpath_s(const char16_t* path, char16_t* drive, size_t driveSize, char16_t* dir, size_t dirSize,
                      char16_t* fname, size_t nameSize, char16_t* ext, size_t extSize) {
  auto clearAll = [&] {
    if (drive && driveSize) drive[0] = 0;
    if (dir && dirSize) dir[0] = 0;
    if (fname && nameSize) fname[0] = 0;
    if (ext && extSize) ext[0] = 0;
  };
  // A part the caller does not want is passed as null with size 0; one without the other is an
  // error.
  if (!path || (!drive) != (driveSize == 0) || (!dir) != (dirSize == 0) || (!fname) != (nameSize == 0) ||
      (!ext) != (extSize == 0)) {
    clearAll();
    errno = EINVAL;
    return EINVAL;
  }
  const SplitPathParts cut = SplitPathView(std::u16string_view(path));
  struct Part {
    std::u16string_view text;
    char16_t* buf;
    size_t size;
  } parts[] = {{cut.drive, drive, driveSize}, {cut.dir, dir, dirSize}, {cut.name, fname, nameSize}, {cut.ext, ext, extSize}};
  // Every size is checked before anything is copied, so a buffer that is too small leaves all
  // outputs empty instead of some filled. The drive "C:" needs room for 3 characters.
  for (const Part& part : parts)
    if (part.buf && part.text.size() + 1 > part.size) {
      clearAll();
      errno = ERANGE;
      return ERANGE;
    }
  for (const Part& part : parts)
    if (part.buf) {
      part.text.copy(part.buf, part.text.size());
      part.buf[part.text.size()] = 0;
    }
  return 0;
}

FILE* _wfopen(const char16_t* path, const char16_t* mode) {
  if (!path || !mode || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    errno = EINVAL;
    return nullptr;
  }
  int flags;
  bool plus = false;
  switch (mode[0]) {
    // The access mode is added after the loop, since a '+' further on decides between one-way and
    // O_RDWR.
    case u'r': flags = 0; break;
    case u'w': flags = O_CREAT | O_TRUNC; break;
    case u'a': flags = O_CREAT | O_APPEND; break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      errno = EINVAL;
      return nullptr;
  }
  for (const char16_t* m = mode + 1; *m && *m != u','; ++m) {
    switch (*m) {
      case u'+': plus = true; break;
      case u'b':
      case u't':
      case u'N':  // not inherited: descriptors are always close-on-exec
      case u' ': break;
      case u'x':
        if (mode[0] != u'w') {
          SetLastError(ERROR_INVALID_PARAMETER);
          errno = EINVAL;
          return nullptr;
        }
        flags |= O_EXCL;
        break;
      default:
        SetLastError(ERROR_INVALID_PARAMETER);
        errno = EINVAL;
        return nullptr;
    }
  }
  // ", ccs=UTF-8" and the like are accepted; the stream stays in bytes.
  flags |= plus ? O_RDWR : (mode[0] == u'r' ? O_RDONLY : O_WRONLY);
  int fd = OpenPosixFile(std::u16string_view(path), flags, 0666);
  if (fd < 0) return nullptr;
  // The stream's mode has to fit the access the descriptor was opened with, or fdopen refuses it.
  const char* fmode = mode[0] == u'r'   ? (plus ? "r+" : "r")
                      : mode[0] == u'w' ? (plus ? "w+" : "w")
                                        : (plus ? "a+" : "a");
  FILE* f = ::fdopen(fd, fmode);
  if (!f) {
    // The error is saved first because close may overwrite errno. The descriptor is still ours
    // when fdopen fails, so it is closed here.
    int err = errno;
    ::close(fd);
    SetLastErrorFromErrno(err);
    errno = err;
  }
  return f;
}

// ---- C run-time file functions ----

namespace {

int FailCrt(int err) {
  errno = err;
  return -1;
}

}  // namespace

int _waccess(const char16_t* path, int mode) {
  // Only the bits 2 (write) and 4 (read) are accepted; mode 0 asks just whether the path exists.
  if (!path || (mode & ~6) != 0) return FailCrt(EINVAL);
  std::u16string norm;
  std::string posix;
  if (MapWindowsPath(std::u16string_view(path), &norm, &posix) != ERROR_SUCCESS) return FailCrt(ENOENT);
  struct stat st;
  if (::stat(posix.c_str(), &st) != 0) return FailCrt(errno == EACCES ? EACCES : ENOENT);
  // Write access to a file needs it without the read-only attribute, also
  // for root, whom Linux would let write it.
  if ((mode & 2) && !S_ISDIR(st.st_mode) && IsReadOnly(st)) return FailCrt(EACCES);
  int want = ((mode & 2) ? W_OK : 0) | ((mode & 4) ? R_OK : 0);
  if (want && ::access(posix.c_str(), want) != 0) return FailCrt(EACCES);
  return 0;
}

int _wchmod(const char16_t* path, int pmode) {
  if (!path) return FailCrt(EINVAL);
  std::u16string norm;
  std::string posix;
  if (MapWindowsPath(std::u16string_view(path), &norm, &posix) != ERROR_SUCCESS) return FailCrt(ENOENT);
  struct stat st;
  if (::stat(posix.c_str(), &st) != 0) return FailCrt(errno == EACCES ? EACCES : ENOENT);
  // A folder's permissions are left alone and the call still succeeds.
  if (S_ISDIR(st.st_mode)) return 0;
  mode_t mode = st.st_mode & 07777;
  // Only the owner's write bit changes: 0444 becomes 0644 with _S_IWRITE, and 0664 becomes 0464
  // without it.
  mode = (pmode & _S_IWRITE) ? (mode | S_IWUSR) : (mode & ~mode_t(S_IWUSR));
  // chmod is skipped when the mode already fits, so a user who does not own the file gets success
  // rather than EPERM.
  if (mode != (st.st_mode & 07777) && ::chmod(posix.c_str(), mode) != 0)
    return FailCrt(errno == EPERM ? EACCES : errno);
  return 0;
}

int _wremove(const char16_t* path) {
  if (!path) return FailCrt(EINVAL);
  if (DeleteFileW(path)) return 0;
  return FailCrt(ErrnoForWin32(GetLastError()));
}

int _wrename(const char16_t* oldName, const char16_t* newName) {
  if (!oldName || !newName) return FailCrt(EINVAL);
  // The flag lets a file move to another volume by copying. Replacing is not asked for, so an
  // existing target makes the call fail.
  if (MoveFileExW(oldName, newName, MOVEFILE_COPY_ALLOWED)) return 0;
  DWORD e = GetLastError();
  // MSVC reports an existing target as EACCES.
  return FailCrt((e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS) ? EACCES : ErrnoForWin32(e));
}
