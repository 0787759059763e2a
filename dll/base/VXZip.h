#pragma once
// ZIP archives: one object holds at most one archive, being written or being
// read. Entry names are stored as UTF-8 with the UTF-8 name flag. The result
// code of the last writing call is one value for the whole process.
#include "base/RKLibExport.h"
#include "win32/SystemTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXBlob;
namespace plat::zip {
struct Archive;
}

class RKLIB_API VXZip {
 public:
  struct ZIPENTRY {
    int index;              // position in the directory; for the request -1, the number of entries
    WCHAR name[MAX_PATH];   // the stored name, from UTF-8
    DWORD attr;             // Windows file attributes
    FILETIME atime, ctime, mtime;
    ULONGLONG comp_size;    // bytes inside the archive
    ULONGLONG unc_size;     // bytes unpacked
  };

  VXZip();  // the process-wide result code becomes 0
  virtual ~VXZip();
  VXZip(const VXZip&) = delete;
  VXZip& operator=(const VXZip&) = delete;

  // Writing: a new archive file (an existing one is replaced), complete after CloseZIP.
  bool CreateZIP(const CString& strPath);
  // Backslashes in the name become forward slashes; at most 518 UTF-8 bytes.
  bool AddFile(const CString& strSourcePath, const CString& strNameInZip);
  // Finishes an archive being written, closes one being read; true without one.
  bool CloseZIP();

  // Reading.
  bool OpenZIP(const CString& strPath, const char* pszPassword);
  bool FindZIPEntry(LPCWSTR pszName, bool bIgnoreCase, int& nIndex, ZIPENTRY& entry);
  // Index -1 describes the archive: index = number of entries, all else 0.
  bool GetZIPEntry(int nIndex, ZIPENTRY& entry);
  // An entry that is empty or of 256 MiB or more is not unpacked (true, blob unchanged).
  // Data that does not match the entry's sizes or CRC fails; the blob is then
  // unchanged, and a file already at the target path stays as it was.
  bool UnZIPEntry(int nIndex, VXBlob* pBlob);
  bool UnZIPEntry(int nIndex, LPCWSTR pszTargetPath);

  DWORD GetLastError() const;
  CString GetLastErrorMessage() const;

 private:
  bool Close();

  plat::zip::Archive* m_hZip = nullptr;
};
