#pragma once
// The owner of one Win32 file handle below CRKFile. Internal to the library
// (not exported): only CRKFile and its static helpers use it. The file
// mapping, range locks, NTFS compression and delete-by-handle that such a
// class might offer are left out, since nothing here calls them.
#include <string>

#include "win32/WinString.h"
#include "win32/WinTypes.h"

struct _SECURITY_ATTRIBUTES;

class CWFile {
 public:
  CWFile() = default;
  virtual ~CWFile();
  CWFile(const CWFile&) = delete;
  CWFile& operator=(const CWFile&) = delete;

  // CreateFileW; a null path fails at once (ERROR_INVALID_PARAMETER). On
  // success the path and whether the access includes GENERIC_WRITE are kept.
  bool Create(const char16_t* path, DWORD access, DWORD shareMode, DWORD disposition, DWORD flagsAndAttributes,
              _SECURITY_ATTRIBUTES* security = nullptr, HANDLE templateFile = nullptr);
  // Takes over a handle opened for reading and writing elsewhere (closing
  // whatever was open), kept with the path that names it.
  void Attach(HANDLE handle, const char16_t* path);
  // True when nothing was open or the handle closed cleanly.
  bool Close();
  bool IsValid() const { return m_hFile != INVALID_HANDLE_VALUE; }
  HANDLE Handle() const { return m_hFile; }
  const CString& Path() const { return m_path; }
  bool CanWrite() const { return m_writeAccess; }

  // Each clears the last error first; a failure leaves it set (and answers -1).
  LONGLONG GetPosition();
  LONGLONG GetLength();

 private:
  HANDLE m_hFile = INVALID_HANDLE_VALUE;
  CString m_path;
  bool m_writeAccess = false;
};
