#pragma once
// A value snapshot of a folder: its volume data, the files its patterns keep
// and, on request, its subfolders to a chosen depth. A callback sees every
// folder and file and may stop the walk. Folder links are followed, but
// never into a folder that is already on the path being walked, so a link
// that points back up the tree ends there. A recursive load reads the
// folders below the top on a few threads ahead of its walk (see
// SetReadAheadThreads); the walk, and every callback, stay on the loading
// thread in the order a single-threaded read gives.
#include <vector>

#include "base/RKLibExport.h"
#include "base/VXFSFile.h"
#include "win32/Afx.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXFileSystem;

class RKLIB_API VXFSFolder : public CObject {
 public:
  enum ECallbackMsg { FolderLoaded = 0, FileIncluded = 1, FileExcluded = 2, LoadStart = 3, LoadEnd = 4 };
  // The object is a VXFSFolder or a VXFSFile (or null); true goes on, false aborts.
  typedef bool (*Callback)(ECallbackMsg nMsg, const CObject* pObject, LPCWSTR pszText, void* pUserData);

  // Load flags. SkipFolderLinks keeps a walk inside the tree it was given:
  // a link to a folder is neither entered nor listed as a subfolder.
  enum : DWORD { LoadRecursive = 1, SkipHidden = 2, SkipSystem = 4, SkipReadOnly = 8, SkipFolderLinks = 16 };

  VXFSFolder();
  VXFSFolder(const VXFSFolder& other);
  VXFSFolder& operator=(const VXFSFolder& other);
  // Moved, a tree read grows its vectors of folders without copying the
  // subtrees already read.
  VXFSFolder(VXFSFolder&& other) noexcept;
  VXFSFolder& operator=(VXFSFolder&& other) noexcept;
  ~VXFSFolder() override;

  // The folder's own values only; always true.
  bool Load(VXFileSystem* pFileSystem, const CString& strPath);
  // The folder, the files the patterns keep (wildcards, or regular
  // expressions matched without case) and with LoadRecursive its
  // subfolders; a maximum depth of 0 or less is unlimited. True when the top
  // level was neither aborted nor failed.
  bool Load(VXFileSystem* pFileSystem, const CString& strPath, DWORD dwFlags, const std::vector<CString>& patterns,
            bool bRegExp, int nMaxDepth, Callback pfnCallback, void* pUserData);

  // How many threads of the process read folders ahead of a recursive
  // load's walk, the walk's own thread not counted; 0 leaves each load to
  // its own thread. By default none on one processor the process may run
  // on, else as many as there are, at most 3. For the program's settings
  // and for tests.
  static void SetReadAheadThreads(int nThreads);
  static int ReadAheadThreads();

  // Recursive: this folder's files, then those of every subfolder (pre-order).
  bool Files(std::vector<VXFSFile>& files, bool bRecursive, bool bSorted) const;
  const std::vector<VXFSFile>& Files() const { return m_Files; }
  // Appends every subfolder at every depth, in pre-order.
  bool Subfolders(std::vector<VXFSFolder>& folders) const;
  const std::vector<VXFSFolder>& Subfolders() const { return m_Subfolders; }
  // The names of the entries the read did not keep as files: files that no
  // pattern kept and folders, hidden and system ones too. With Files(), every
  // entry the folder held when it was read, but only when EntriesRead() (the
  // files were listed and the listing ran to its end).
  const std::vector<CString>& OtherEntries() const { return m_OtherEntries; }
  bool EntriesRead() const { return m_bEntriesRead; }
  // Why the folder's entries could not be listed (ERROR_ACCESS_DENIED, ...):
  // its files are unknown, not gone. 0 when they were listed, and for a
  // folder that holds nothing or is gone.
  DWORD ListError() const { return m_dwListError; }
  void GetFileCount(UINT& nCount, bool bRecursive) const;
  void GetTotalSize(ULONGLONG& nSize, bool bRecursive) const;

  // The last component of the URI; empty for a drive root.
  CString Name() const;
  // The parent folder's URI; empty for a drive root.
  CString ParentURI() const;
  CString URI() const { return m_strURI; }
  CString MediaID() const { return m_strMediaID; }
  CString MediaSerial() const { return m_strMediaSerial; }
  DWORD MediaSerialDW() const { return m_dwMediaSerial; }
  UINT DriveType() const { return m_nDriveType; }
  DWORD Attributes() const { return m_dwAttributes; }
  COleDateTime LastUpdate() const { return m_dtLastUpdate; }
  bool Aborted() const { return m_bAborted; }

 protected:
  struct FolderChain;  // the identities of the folders above the one loading
  struct Listing;      // what the disk gave for one folder
  class ReadAhead;     // the threads reading listings ahead of the walk

  bool LoadInternal(VXFileSystem* pFileSystem, const CString& strPath, DWORD dwFlags,
                    const std::vector<CString>& patterns, bool bRegExp, int nMaxDepth, int nDepth,
                    Callback pfnCallback, void* pUserData, const FolderChain* pChain, ReadAhead* pReadAhead);
  bool LoadFiles(DWORD dwFlags, const std::vector<CString>& patterns, bool bRegExp, int nMaxDepth, int nDepth,
                 const FolderChain* pChain, Listing& listing, ReadAhead* pReadAhead);
  // Wildcards over texts the caller has upper-cased: "?" one character,
  // "*" any run.
  static bool MatchPattern(const char16_t* pszText, const char16_t* pszPattern);
  void RecurseAddFiles(std::vector<VXFSFile>& files) const;

 private:
  void ReadOwnValues();
  bool Send(ECallbackMsg nMsg, const CObject* pObject, LPCWSTR pszText);

  VXFileSystem* m_pFileSystem = nullptr;
  COleDateTime m_dtLastUpdate;
  CString m_strURI;
  CString m_strMediaID;
  CString m_strMediaSerial;
  DWORD m_dwMediaSerial = 0;
  UINT m_nDriveType = 0;
  DWORD m_dwAttributes = 0;
  std::vector<VXFSFile> m_Files;
  std::vector<VXFSFolder> m_Subfolders;
  std::vector<CString> m_OtherEntries;
  bool m_bEntriesRead = false;
  DWORD m_dwListError = 0;
  Callback m_pfnCallback = nullptr;
  void* m_pUserData = nullptr;
  bool m_bAborted = false;
};
