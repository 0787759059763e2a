#pragma once
// The form folder paths are kept in by the file system caches and monitors:
// with one trailing backslash. Not exported.
#include "base/VXFileSystem.h"

namespace rklib::detail {

inline CString FolderForm(const CString& path) {
  CString out = path;
  VXFileSystem::AppendBackslash(out);
  return out;
}

}  // namespace rklib::detail
