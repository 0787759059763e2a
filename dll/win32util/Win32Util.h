#pragma once
// Internal path and volume helpers, compiled into each library that uses
// them and exported by none. Paths are Windows paths.
#include <string>

#include "win32/WinTypes.h"

namespace Win32Util {

// True when the path, after leading white space, begins with two backslashes.
bool IsUNCPath(const std::u16string& path);
// The absolute form (GetFullPathNameW), or the path unchanged when that fails.
// Paths of any length are handled.
std::u16string FullPath(const std::u16string& path);
// Appends "/" when the path contains one, else "\"; nothing for an empty path
// or one that already ends in a separator.
void AppendSlash(std::u16string& path);
bool FileExists(const std::u16string& path);
bool FolderExists(const std::u16string& path);
// Splits the absolute, trimmed form into drive ("C:" or "\\server\share\"),
// folder, name and extension (from the last dot, with the dot). Each output may
// be null. Parts of any length are handled.
void SplitPath(const std::u16string& path, std::u16string* drive, std::u16string* folder, std::u16string* name,
               std::u16string* extension);
// Free bytes available to the caller on the volume that holds the path.
bool GetFreeDiskSpace(const std::u16string& path, ULONGLONG& freeBytes);

}  // namespace Win32Util
