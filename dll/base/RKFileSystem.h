#pragma once
// The small set of static path and file helpers the binary stream builds on.
// Every operation reports failure by its result (false, or an empty string)
// and throws nothing.
#include <string>

#include "base/RKBase.h"
#include "base/RKLibExport.h"

class RKLIB_API CRKFileSystem : public CRKBase {
 public:
  // A new empty file in the user's temporary folder whose name starts with the
  // first three characters of the prefix; its full name, or "" on failure.
  static std::u16string GetTempFileNameW(const std::u16string& prefix);
  static bool EraseFile(const std::u16string& path);
  // Overwrites an existing target.
  static bool CopyFileW(const std::u16string& source, const std::u16string& target);
  // Never overwrites; files may move between volumes.
  static bool RenameFile(const std::u16string& source, const std::u16string& target);
  // The absolute path, or "" on failure.
  static std::u16string FullPath(const std::u16string& path);
  // Replaces the extension of the last path component (from its last dot on)
  // by the given one (which brings its own dot); a file name without a dot
  // comes back unchanged, even when a folder name has one.
  static std::u16string ChangeExt(const std::u16string& path, const std::u16string& extension);
  // Drive, folder (ending in a separator when not empty), name and extension
  // of the absolute form of the path; each output may be null. Returns true.
  static bool SplitPath(const std::u16string& path, std::u16string* drive, std::u16string* folder, std::u16string* name,
                        std::u16string* extension);
  // Free bytes available to the user on the volume that holds the path.
  static bool GetFreeDiskSpace(const std::u16string& path, ULONGLONG& freeBytes);
};
