#pragma once
// New GUIDs and their text form.
#include "base/RKLibExport.h"
#include "win32/Guid.h"
#include "win32/WinString.h"

class RKLIB_API VXGUID {
 public:
  // True when a new GUID was made.
  static bool GenerateGUID(GUID& guid);
  // A new GUID as GUIDToString gives it; false (text unchanged) when none could be made.
  static bool GenerateGUID(CString& text, bool bLowerCase = false, bool bKeepBraces = false);
  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", lower case when asked, without
  // the braces unless bKeepBraces.
  static CString GUIDToString(const GUID& guid, bool bLowerCase = false, bool bKeepBraces = false);
};
