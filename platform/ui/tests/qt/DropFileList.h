#pragma once
// The paths of a CF_HDROP block as DragQueryFileW gives them.
#include <string>
#include <vector>

#include "ui/DropFiles.h"

namespace uiqttest {

inline std::vector<std::u16string> DropFileList(HANDLE files) {
  std::vector<std::u16string> paths;
  const UINT count = DragQueryFileW(files, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    std::u16string path(DragQueryFileW(files, i, nullptr, 0), u'\0');
    DragQueryFileW(files, i, path.data(), static_cast<UINT>(path.size() + 1));
    paths.push_back(path);
  }
  return paths;
}

}  // namespace uiqttest
