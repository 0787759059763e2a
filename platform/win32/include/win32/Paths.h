#pragma once
// The one mapping between the Windows paths the system works in and the
// POSIX paths of the file system:
// - C: is the POSIX root: C:\home\ann\a.jpg is /home/ann/a.jpg.
// - Further drives and UNC shares map to POSIX folders through a table, read
//   from ORVIDA_DRIVES ("D:=/mnt/data;\\nas\photos=/mnt/nas"); an unmapped
//   drive or share does not exist.
// - A mapped path that does not exist with its exact case is resolved one
//   component at a time without regard to case, as a Windows volume would.
// - A POSIX path becomes a Windows path by the longest matching prefix in the
//   table, else C: plus the path.
// The process's own current directory is never changed: the current folder
// is a Windows path kept here, which relative paths are resolved against.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "win32/Export.h"
#include "win32/WinTypes.h"

namespace plat {

struct DriveMapping {
  std::u16string windows;  // "D:" or "\\server\share" (no trailing backslash)
  std::string posix;       // absolute POSIX folder, no trailing slash ("" for /)
};

// The table in force: C: first, then ORVIDA_DRIVES as read at first use.
WIN32P_API std::vector<DriveMapping> DriveTable();
// Replaces the table (C: stays the root unless the text maps C: itself).
// Same syntax as ORVIDA_DRIVES; false, and no change, when the text is malformed.
WIN32P_API bool SetDriveTableForTesting(std::u16string_view tableText);

// The absolute, normalised Windows form of a path (as GetFullPathNameW):
// forward slashes become backslashes, repeated separators collapse, "." and
// ".." are resolved (never above the drive root or \\server\share), a
// relative path is taken against the current folder, "\foo" against the
// current drive, "D:foo" against D:\ unless D: is the current drive;
// "\\?\" and "\\?\UNC\" prefixes are removed; trailing dots and spaces of
// the last name are dropped unless a backslash follows it; a trailing
// backslash is kept; the drive letter keeps its case. Empty for an empty or
// malformed path (a NUL, "\\server" without share).
WIN32P_API std::u16string NormalizeWindowsPath(std::u16string_view path);
// The same with relative paths taken against the given absolute folder in
// place of the current folder (which neither call changes); a given folder
// that is empty or not absolute means the current folder.
WIN32P_API std::u16string NormalizeWindowsPathFrom(std::u16string_view path, std::u16string_view currentFolder);

// The POSIX path of a Windows path, with case-insensitive resolution of
// components that do not exist with their exact case. Empty when the drive
// or share is not mapped or the path is malformed.
WIN32P_API std::optional<std::string> ToPosixPath(std::u16string_view windowsPath);

// ToPosixPath that tells why a path has no POSIX form: ERROR_SUCCESS,
// ERROR_PATH_NOT_FOUND (empty path, unmapped drive), ERROR_BAD_NETPATH
// (unmapped share) or ERROR_INVALID_NAME (malformed, or a name Windows forbids).
// Either output may be null.
WIN32P_API DWORD MapWindowsPath(std::u16string_view windowsPath, std::u16string* normalized, std::string* posix);

// The Windows path of an absolute POSIX path ("." and ".." resolved by name;
// a root in folder form "D:\"). Empty when a name cannot be a Windows name:
// a backslash or a character Windows forbids in it (<>:"|?* and control
// characters), a trailing dot or space (Windows would drop it and name another
// file), bytes that are not UTF-8; or when no drive covers the path.
WIN32P_API std::optional<std::u16string> ToWindowsPath(std::string_view posixPath);

// Whether a POSIX file name (one component) has a Windows form naming the
// same file: UTF-8, none of the characters Windows forbids or a backslash, no
// trailing dot or space.
WIN32P_API bool IsWindowsName(std::string_view posixName);

// The current folder in Windows form, without trailing backslash (unless a root).
WIN32P_API std::u16string CurrentFolder();
WIN32P_API bool SetCurrentFolder(std::u16string_view path);

// The Win32 error Windows gives for a path that does not exist:
// ERROR_FILE_NOT_FOUND when its folder exists, else ERROR_PATH_NOT_FOUND.
WIN32P_API DWORD MissingPathError(std::u16string_view windowsPath);

}  // namespace plat

WIN32P_API DWORD GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer);
WIN32P_API BOOL SetCurrentDirectoryW(LPCWSTR lpPathName);
