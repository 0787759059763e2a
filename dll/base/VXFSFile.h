#pragma once
// A value snapshot of one file (or folder entry) as the directory
// enumeration gives it: its folder and its find data.
#include <string_view>

#include "base/RKLibExport.h"
#include "win32/Afx.h"
#include "win32/FileApi.h"
#include "win32/OleDateTime.h"
#include "win32/SystemTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class RKLIB_API VXFSFile : public CObject {
 public:
  VXFSFile();
  // A backslash is appended to a folder without one (an empty folder becomes "\").
  VXFSFile(const CString& strFolder, const WIN32_FIND_DATAW& data);
  VXFSFile(const VXFSFile& other);
  VXFSFile& operator=(const VXFSFile& other);
  // Moved, a listing's entries and the vectors holding them are not copied.
  VXFSFile(VXFSFile&& other) noexcept;
  VXFSFile& operator=(VXFSFile&& other) noexcept;
  ~VXFSFile() override;
  virtual void AssertValid() const {}

  // The entry of this path; false when there is none (a path ending with a
  // backslash finds nothing, a folder without one its own entry).
  bool Load(const CString& strPath);

  CString Folder() const { return m_strFolder; }
  CString Name() const { return CString(m_FindData.cFileName); }
  // The name without a copy, valid while the snapshot lives.
  std::u16string_view NameView() const { return m_FindData.cFileName; }
  CString FullName() const { return m_strFolder + Name(); }
  CString NameNoExt() const;
  // From the last "." on, with the case kept; empty without a dot.
  CString Extension() const;
  CString ShortName() const { return CString(m_FindData.cAlternateFileName); }
  DWORD Attributes() const { return m_FindData.dwFileAttributes; }
  ULONGLONG Size() const {
    return (static_cast<ULONGLONG>(m_FindData.nFileSizeHigh) << 32) | m_FindData.nFileSizeLow;
  }
  FILETIME FTCreated() const { return m_FindData.ftCreationTime; }
  FILETIME FTLastAccessed() const { return m_FindData.ftLastAccessTime; }
  FILETIME FTLastModified() const { return m_FindData.ftLastWriteTime; }
  // In calendar form, still UTC.
  SYSTEMTIME STCreated() const { return ToSystemTime(m_FindData.ftCreationTime); }
  SYSTEMTIME STLastAccessed() const { return ToSystemTime(m_FindData.ftLastAccessTime); }
  SYSTEMTIME STLastModified() const { return ToSystemTime(m_FindData.ftLastWriteTime); }
  // Local time, whole seconds; invalid when the conversion fails.
  COleDateTime Created() const { return ToLocal(m_FindData.ftCreationTime); }
  COleDateTime LastAccessed() const { return ToLocal(m_FindData.ftLastAccessTime); }
  COleDateTime LastModified() const { return ToLocal(m_FindData.ftLastWriteTime); }
  // UTC, whole seconds; invalid when the conversion fails.
  COleDateTime UTCCreated() const { return ToUTC(m_FindData.ftCreationTime); }
  COleDateTime UTCLastAccessed() const { return ToUTC(m_FindData.ftLastAccessTime); }
  COleDateTime UTCLastModified() const { return ToUTC(m_FindData.ftLastWriteTime); }
  // -1, 0 or 1 by last-write time.
  int CompareFileTime(const VXFSFile& other) const;
  // By full name, code unit by code unit.
  bool operator==(const VXFSFile& other) const;
  bool operator<(const VXFSFile& other) const;

 private:
  static SYSTEMTIME ToSystemTime(const FILETIME& ft);
  static COleDateTime ToLocal(const FILETIME& ft);
  static COleDateTime ToUTC(const FILETIME& ft);

  CString m_strFolder;
  WIN32_FIND_DATAW m_FindData;
};
