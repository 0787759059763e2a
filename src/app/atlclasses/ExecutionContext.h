#pragma once
// SExecutionContext: what a script run acts on. The callers that start a
// script fill it (drop targets, the import/export and print modules,
// favourites); each holder keeps its own copy.
#include <vector>

#include "Orvida.h"
#include "win32/WinString.h"

struct SExecutionContext {
  // An ExecutionContextDropType value: exctNone for nothing.
  LONG type = exctNone;
  // 1 asks for the sub-items too, 2 for none; 0 in a new record.
  LONG recursive = 0;
  // By type: folder, category, collection or file ids, in drop order.
  std::vector<DWORD> ids;
  // The full paths of files dropped from outside (exctHDROP), in drop order.
  std::vector<CString> strings;
};
