#pragma once
// Which program the system opens a file type with, and desktop-style
// shortcuts to such a program. No state: the operations are constant.
#include "base/RKLibExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class RKLIB_API VXFileAssociation {
 public:
  struct RKLIB_API SInfo {
    CString m_strExtension;    // with its dot, lower case (".jpg")
    CString m_strProgramName;  // the program's FileDescription, else its file name with extension
    CString m_strProgramPath;  // full path of the associated program
    CString m_strDisplayName;  // the shell's display name for the type
    CString m_strTypeName;     // the shell's type name for the type
    int m_nValid = 0;          // 1 when the shell gave display and type name
  };

  VXFileAssociation() {}
  ~VXFileAssociation() {}
  VXFileAssociation& operator=(const VXFileAssociation&) { return *this; }

  // The file type: an extension with or without dot, a file name, or a
  // path. True when an associated program was found.
  bool GetFileAssoc(const CString& strFileType, SInfo& info) const;
  // A shortcut "<program name>.lnk" to the program in the folder; an
  // existing one is left as it is. True when the shortcut exists afterwards.
  bool CreateShortcut(const CString& strFolder, const SInfo& info, CString& strOutPath) const;
};
