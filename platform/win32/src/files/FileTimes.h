#pragma once
// Internal to the platform library: FILETIME <-> timespec, and the Windows
// view (attributes, times, size) of a file's status.
#include <sys/stat.h>
#include <time.h>

#include <string>

#include "win32/FileApi.h"
#include "win32/SystemTime.h"

namespace plat::detail {

// FILE_ATTRIBUTE_READONLY: the owner may not write the file.
inline bool IsReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// Seconds from 1601-01-01 to 1970-01-01.
constexpr long long kEpochDifference = 11644473600LL;

inline FILETIME FileTimeOf(long long sec, long long nsec) {
  unsigned long long t = static_cast<unsigned long long>((sec + kEpochDifference) * 10000000LL + nsec / 100);
  return FILETIME{static_cast<DWORD>(t & 0xFFFFFFFFu), static_cast<DWORD>(t >> 32)};
}

inline unsigned long long FileTimeValue(const FILETIME& ft) {
  return (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

inline struct timespec TimespecOf(const FILETIME& ft) {
  long long t = static_cast<long long>(FileTimeValue(ft));
  struct timespec ts;
  ts.tv_sec = static_cast<time_t>(t / 10000000LL - kEpochDifference);
  ts.tv_nsec = static_cast<long>((t % 10000000LL) * 100);
  return ts;
}

// The Windows view of a status: ok false when the entry cannot be read
// (errno set). The name is the entry's last component, for HIDDEN.
struct FileStatus {
  DWORD attributes = 0;
  FILETIME creation{}, lastAccess{}, lastWrite{};
  unsigned long long size = 0;
  unsigned long long allocated = 0;  // bytes on the disk
  unsigned long long blockSize = 0;
};

// By path: a symbolic link is reported with REPARSE_POINT and, when it
// resolves, with its target's status.
bool StatusOfPath(const std::string& posix, const std::string& name, FileStatus& out);
// The same for an entry of an open folder, by its name there: a listing
// does not walk the folder's whole path again for every entry.
bool StatusOfEntry(int folderFd, const std::string& name, FileStatus& out);
// By descriptor (O_PATH descriptors and folders included).
bool StatusOfFd(int fd, FileStatus& out);
struct MappedEntry;
// StatusOfPath of a mapped path from its mapping's look (seen), when it found
// the path and no symbolic link there (whose target tells); false else.
bool StatusOfMapped(const MappedEntry& seen, const std::string& name, FileStatus& out);

// The look at a path the mapping takes: statx without following a last
// link, asking what StatusOfPath needs; 0, or -1 with errno set.
int StatxNoFollow(const char* path, struct statx& sx);
// The lstat(2) answer a statx answer holds.
struct stat StatOfStatx(const struct statx& sx);

}  // namespace plat::detail
