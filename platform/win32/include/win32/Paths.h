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
// - Every POSIX name has a Windows form that maps back to it exactly
//   (WindowsNameOf): what Windows forbids in a name is written with
//   private-use characters, so no file is left out for its name.
// - What a person or a client sees is the POSIX form (DisplayPath), and what
//   they type may be either form (PathFromUser): those two are the edge, and
//   nothing else converts for it.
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
// a root in folder form "D:\"), each name in its Windows form
// (WindowsNameOf). Empty when no drive covers the path, or a name's Windows
// form is longer than the kMaxWindowsName units Windows allows.
WIN32P_API std::optional<std::u16string> ToWindowsPath(std::string_view posixPath);

// ---- Names without a Windows form of their own
// The Windows form of one POSIX name (neither "." nor ".."), which maps back
// to exactly that name (PosixNameOf), so two names never share one form:
// - a character Windows forbids in a name (<>:"\|?* and controls 1-31), and a
//   trailing dot or space, becomes U+F000 plus its code ("a:b" is "a\uF03Ab");
// - a byte that is not part of UTF-8 becomes U+F700 plus its value;
// - a real character U+F000-U+F7FF, which would read as one of those, is
//   written as its UTF-8 bytes, each as U+F700 plus its value.
// Every other character stands as it is, so a name Windows allows keeps its form.
WIN32P_API std::u16string WindowsNameOf(std::string_view posixName);
// The POSIX name (bytes) of a Windows name: WindowsNameOf undone. A unit
// WindowsNameOf never writes stands for itself, in UTF-8.
WIN32P_API std::string PosixNameOf(std::u16string_view windowsName);
// Whether a Windows name or path holds a unit of the private-use range
// WindowsNameOf writes (U+F000-U+F7FF).
WIN32P_API bool HasNameEscapes(std::u16string_view windowsText);
// The longest Windows form of a name, in UTF-16 units.
inline constexpr size_t kMaxWindowsName = 255;

// Whether a POSIX file name (one component) has a Windows form (every name
// but an empty one, "." and "..", and one whose form is too long).
WIN32P_API bool IsWindowsName(std::string_view posixName);

// ---- The edge: what a person or a client sees and types
// The form of a Windows path a person or a client sees: the POSIX path
// ("C:\tmp\pics\a:b.jpg" written "C:\tmp\pics\a\uF03Ab.jpg" is shown
// "/tmp/pics/a:b.jpg"; a folder keeps its trailing separator: "/tmp/pics/"),
// each name with its real characters, a byte that is not UTF-8 shown as
// U+FFFD. Lexical: the disk is not looked at. A relative path or a bare name
// is shown the same way; a path of a drive or share that is not mapped is
// shown as it is.
WIN32P_API std::u16string DisplayPath(std::u16string_view windowsPath);
// The Windows path of what a person or a client typed, in either form:
// - "/..." and "~/..." are POSIX paths ("~" is $HOME);
// - "X:\...", "X:/...", "\\server\share..." and "\..." are Windows paths;
// - any other is relative to the current folder: POSIX, unless it holds a
//   backslash and no slash.
// Normalised ("." and ".." resolved); nothing when it is empty, malformed, or
// no drive covers it.
WIN32P_API std::optional<std::u16string> PathFromUser(std::u16string_view typed);

// ---- Names the listings leave out
// A listing leaves out only a name whose Windows form is too long. Each one is reported to the
// function set here (with the POSIX path and why), once per listing; by
// default to stderr. The function may be called from any thread at once.
using SkippedNameReporter = void (*)(const std::string& posixPath, const char* why);
WIN32P_API void SetSkippedNameReporter(SkippedNameReporter reporter);
// How many names the listings of this process have left out so far.
WIN32P_API unsigned long long SkippedNameCount();

// The current folder in Windows form, without trailing backslash (unless a root).
WIN32P_API std::u16string CurrentFolder();
WIN32P_API bool SetCurrentFolder(std::u16string_view path);

// The Win32 error Windows gives for a path that does not exist:
// ERROR_FILE_NOT_FOUND when its folder exists, else ERROR_PATH_NOT_FOUND.
WIN32P_API DWORD MissingPathError(std::u16string_view windowsPath);

}  // namespace plat

WIN32P_API DWORD GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer);
WIN32P_API BOOL SetCurrentDirectoryW(LPCWSTR lpPathName);
