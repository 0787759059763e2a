#pragma once
// Grants an account (or everyone) an access mask on a file or folder by
// editing the object's access-control list.
#include "base/RKLibExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class RKLIB_API VXWinSecurity {
 public:
  VXWinSecurity() = default;
  virtual ~VXWinSecurity() = default;

  // Replaces the account's explicit entries by one entry allowing dwAccessMask,
  // placed before the inherited entries; other accounts' entries keep their
  // order. A null account means everyone. 0 on success, else the system error
  // of the step that failed (the list is then unchanged).
  DWORD AddAccessRights(const CString& strPath, LPCWSTR pszAccount, DWORD dwAccessMask);
};
