#pragma once
// VXPrintEngineGroup: one group of the print set, as the print engine lays
// it out: a folder, a category, a collection or a plain list of files, with
// its nesting level and its files in print order. Held by shared pointer.
#include <vector>

#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXPrintEngineGroup {
 public:
  VXPrintEngineGroup() = default;
  VXPrintEngineGroup(int level, const CString& name) : Level(level), Name(name) {}
  virtual ~VXPrintEngineGroup();

  int Level = 0;  // 0 top level, one more per level of nesting
  CString Name;   // empty for a plain file list
  std::vector<UINT> Files;
};
