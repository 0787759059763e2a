#pragma once
// Shell shortcut files (".lnk") through the shell's link object: what a
// shortcut points to, and writing one. The calling thread has COM set up.
#include "base/RKLibExport.h"
#include "win32/ShellLink.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CTZLLogfile;
class CWnd;

class RKLIB_API VXFileSystemLink {
 public:
  // The contents of a shortcut.
  struct RKLIB_API SData {
    SData();
    SData(const SData& other);  // with a duplicate of the item id list
    SData& operator=(const SData& other);
    ~SData();  // frees the item id list

    CString m_strPath;
    LPITEMIDLIST m_pIDL;  // owned, may be null
    CString m_strArguments;
    CString m_strDescription;
    int m_nHotKey;  // virtual key in the low byte, modifiers in the next
    CString m_strIconLocation;
    int m_nIconIndex;
    int m_nShowCmd;  // SW_SHOW in a new record
    CString m_strWorkingDirectory;
  };

  explicit VXFileSystemLink(CTZLLogfile* pLog = nullptr);
  virtual ~VXFileSystemLink();
  VXFileSystemLink(const VXFileSystemLink&) = delete;
  VXFileSystemLink& operator=(const VXFileSystemLink&) = delete;

  SData& Data() { return m_Data; }
  const SData& Data() const { return m_Data; }

  // Prepares the link object and takes a copy of the record.
  bool Create(const SData& data);
  bool Save(const CString& strPath);
  bool Load(const CString& strPath);
  // Load, then the shell's resolution of a target that moved (the window may
  // be null; no window is shown).
  bool LoadAndResolve(const CString& strPath, CWnd* pWnd, DWORD nFlags);
  bool Resolve(CWnd* pWnd, DWORD nFlags);

 protected:
  bool Initialize();
  bool InnerLoad(const CString& strPath, bool bResolve, CWnd* pWnd, DWORD nFlags);

 private:
  CTZLLogfile* m_pLog;
  SData m_Data;
  _com_ptr_t<IShellLinkW> m_pShellLink;
  _com_ptr_t<IPersistFile> m_pPersistFile;
  bool m_bInitialized = false;
};
