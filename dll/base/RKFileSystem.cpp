/*
 * Static helpers over Win32, the C runtime and Win32Util, with no state shared between calls.
 * ChangeExt only edits text, while SplitPath makes the path absolute before cutting it.
 */
#include "base/RKFileSystem.h"

#include <cstdlib>
#include <vector>

#include "win32/CrtFile.h"
#include "win32/FileApi.h"
#include "win32util/Win32Util.h"

std::u16string CRKFileSystem::GetTempFileNameW(const std::u16string& prefix) {
  char16_t folder[1024];
  const DWORD n = ::GetTempPathW(1024, folder);
  // When the buffer is too small the call returns the length it needs, so 1024 or more means
  // folder holds no usable path.
  if (n == 0 || n >= 1024) return std::u16string();
  char16_t name[MAX_PATH + 1];
  // The 0 makes the system pick a unique name and create the file, which stays on disk until
  // someone erases it.
  if (::GetTempFileNameW(folder, prefix.c_str(), 0, name) == 0) return std::u16string();
  return std::u16string(name);
}

bool CRKFileSystem::EraseFile(const std::u16string& path) { return ::DeleteFileW(path.c_str()) != FALSE; }

bool CRKFileSystem::CopyFileW(const std::u16string& source, const std::u16string& target) {
  return ::CopyFileW(source.c_str(), target.c_str(), FALSE) != FALSE;
}

bool CRKFileSystem::RenameFile(const std::u16string& source, const std::u16string& target) {
  return ::MoveFileW(source.c_str(), target.c_str()) != FALSE;
}

std::u16string CRKFileSystem::FullPath(const std::u16string& path) {
  char16_t buffer[1024];
  if (::_wfullpath(buffer, path.c_str(), 1024) == nullptr) return std::u16string();
  return std::u16string(buffer);
}

std::u16string CRKFileSystem::ChangeExt(const std::u16string& path, const std::u16string& extension) {
  // Only the last component can hold the extension: a dot in a folder name
  // must not cut the path there.
  const size_t sep = path.find_last_of(u"\\/");
  const size_t nameStart = sep == std::u16string::npos ? 0 : sep + 1;
  const size_t dot = path.rfind(u'.');
  // For a.b\c the dot is at 1 and nameStart at 4, so the path is returned whole; a leading dot
  // counts, so .cfg becomes just the new extension.
  if (dot == std::u16string::npos || dot < nameStart) return path;
  return path.substr(0, dot) + extension;
}

bool CRKFileSystem::SplitPath(const std::u16string& path, std::u16string* drive, std::u16string* folder,
                              std::u16string* name, std::u16string* extension) {
  std::u16string full = Win32Util::FullPath(path);
  std::u16string d, f, n, e;
  Win32Util::SplitPath(full, &d, &f, &n, &e);
  // The added separator follows the folder's own style: a forward slash if it contains one, else a
  // backslash.
  if (!f.empty() && f.back() != u'\\' && f.back() != u'/')
    f += f.find(u'/') != std::u16string::npos ? u'/' : u'\\';
  if (drive) *drive = d;
  if (folder) *folder = f;
  if (name) *name = n;
  if (extension) *extension = e;
  return true;
}

bool CRKFileSystem::GetFreeDiskSpace(const std::u16string& path, ULONGLONG& freeBytes) {
  return Win32Util::GetFreeDiskSpace(path, freeBytes);
}
