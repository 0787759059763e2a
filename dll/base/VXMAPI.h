#pragma once
// Hands a complete mail (recipients, subject, body, attachments) to the
// user's mail program.
#include <vector>

#include "base/RKLibExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CTZLLogfile;

class RKLIB_API VXMAPI {
 public:
  VXMAPI() = default;
  VXMAPI(const VXMAPI&) = default;
  VXMAPI& operator=(const VXMAPI&) = default;
  virtual ~VXMAPI();

  // The Simple MAPI result: 0 sent (handed over), 1 cancelled by the user,
  // another MAPI code on failure, 2 when the mail program cannot be reached
  // or something was thrown.
  static ULONG SendEmail(const std::vector<CString>& recipients, const CString& sSubject, const CString& sBody,
                         const std::vector<CString>* pAttachments, HWND hWnd, bool bShowDialog, CTZLLogfile* pLog);
};
