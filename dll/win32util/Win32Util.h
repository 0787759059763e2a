#pragma once
// Internal Win32 helpers with wide strings and bool results, compiled into
// each library that uses them and exported by none. Paths are Windows paths.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "win32/SystemTime.h"
#include "win32/WinTypes.h"

namespace Win32Util {

// ---- Paths and folders (Win32Util.cpp) ----

// True when the path, after leading white space, begins with two backslashes.
bool IsUNCPath(const std::u16string& path);
// The absolute form (GetFullPathNameW), or the path unchanged when that fails.
// Paths of any length are handled.
std::u16string FullPath(const std::u16string& path);
// The absolute form through the run time's full-path function ("" when it fails).
std::u16string FullPathRT(const std::u16string& path);
// Appends "/" when the path contains one, else "\"; nothing for an empty path
// or one that already ends in a separator.
void AppendSlash(std::u16string& path);
bool FileExists(const std::u16string& path);
bool FolderExists(const std::u16string& path);
// True when a search for the path finds a file or folder.
bool ExistsBySearch(const std::u16string& path);
// Splits the absolute, trimmed form into drive ("C:" or "\\server\share\"),
// folder, name and extension (from the last dot, with the dot). Each output may
// be null. Parts of any length are handled.
void SplitPath(const std::u16string& path, std::u16string* drive, std::u16string* folder, std::u16string* name,
               std::u16string* extension);
// Drive and folder of the path, a backslash, the name.
std::u16string ComposePath(const std::u16string& path, const std::u16string& name);
// Drive and folder of the path, ending in a separator.
std::u16string FolderOf(const std::u16string& path);
// The path without the folder, when it lies inside it (whole components
// only); otherwise the path unchanged.
std::u16string CutFolder(const std::u16string& path, const std::u16string& folder);
// Cuts the longest common leading folder off both paths.
void CutCommonFolder(std::u16string& first, std::u16string& second);
bool CreateFolder(const std::u16string& path);
std::u16string GetCurrentFolder();
bool SetCurrentFolder(const std::u16string& path);
std::u16string GetTempFileName(const std::u16string& folder, const std::u16string& prefix);
std::u16string GetTempPath();
std::u16string SearchPath(const std::u16string& name, const std::u16string& extension);

// ---- Files: copies, sizes, times, identities (Win32UtilFiles.cpp) ----

// What a copy-progress routine answers after each block.
enum : DWORD { kProgressContinue = 0, kProgressCancel = 1, kProgressStop = 2, kProgressQuiet = 3 };
// Called after each block with the total size and the bytes copied so far.
typedef DWORD (*CopyProgress)(ULONGLONG totalBytes, ULONGLONG bytesCopied, void* data);

// Copies through a 64 KiB buffer, reporting after each block; a cancel or
// stop deletes the partial target and fails with ERROR_REQUEST_ABORTED.
// kProgressQuiet stops the reports and goes on.
bool CopyFileWithProgress(const std::u16string& source, const std::u16string& target, CopyProgress progress, void* data,
                          bool failIfExists);
// Truncates or extends the file to the size. Compression is asked for where
// the volume offers it; no volume here does, which does not stop the resize.
bool SetFileSize(const std::u16string& path, ULONGLONG size, bool compress);
// -1, 0 or 1 as the first file's last-write time is earlier, equal or later.
bool CompareModificationTimes(const std::u16string& first, const std::u16string& second, int& result);
bool GetCompressedSize(const std::u16string& path, ULONGLONG& size);
bool GetFileSizeAndTimes(const std::u16string& path, ULONGLONG& size, FILETIME& creation, FILETIME& lastAccess,
                         FILETIME& lastWrite);
// Clears the read-only attribute and opens the file for writing.
bool IsWritable(const std::u16string& path);
// File name to identity (volume serial, then the 64-bit file index) of each file of a folder.
bool GetFolderIdentities(const std::u16string& folder, std::map<std::u16string, std::pair<DWORD, ULONGLONG>>& ids);

// ---- Drives and volumes (Win32UtilVolumes.cpp) ----

// Free bytes available to the caller on the volume that holds the path.
bool GetFreeDiskSpace(const std::u16string& path, ULONGLONG& freeBytes);
// Total bytes of the volume that holds the path.
bool GetVolumeSize(const std::u16string& path, ULONGLONG& totalBytes);
std::vector<std::u16string> GetDriveList();
UINT GetDriveType(const std::u16string& path);
// The mount point of the volume of the path, and its volume name where the
// system keeps one (an empty name otherwise).
bool GetVolumeOfPath(const std::u16string& path, std::u16string& mountPoint, std::u16string& volumeName);
// The geometry of a drive's device (DISK_GEOMETRY_EX); devices are not
// opened here, so this fails as it does on Windows without access to them.
bool GetDriveGeometry(char16_t driveLetter, std::vector<BYTE>& geometry);

// ---- Shell: folder dialog, special folders, properties (Win32UtilShell.cpp) ----

// The folder dialog with the folder preselected; false when cancelled or
// when no dialog is available.
bool BrowseForFolder(HWND owner, const std::u16string& title, std::u16string& folder);
std::u16string GetSpecialFolder(int csidl);
// The shell's properties dialog: there is none, so this fails with ERROR_NO_ASSOCIATION.
bool ShowFileProperties(HWND owner, const std::u16string& path);

// ---- Modules and version resources (Win32UtilVersion.cpp) ----

std::u16string GetModuleFileName(HMODULE module);
// CompanyName, FileDescription, ... of the first language of the version resource.
bool GetFileVersionTexts(const std::u16string& path, std::map<std::u16string, std::u16string>& texts);

}  // namespace Win32Util
