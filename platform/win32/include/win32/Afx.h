#pragma once
// The MFC base classes the system derives from (CObject, CException), MFC's
// CFile, and string resources. Exceptions are thrown by value and caught by
// reference in this system, so there is no Delete().
#include "win32/Export.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

typedef UINT* PUINT;

class WIN32P_API CObject {
 public:
  virtual ~CObject();
  virtual void AssertValid() const;

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

class WIN32P_API CException : public CObject {
 public:
  explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}
  ~CException() override;
  // The base form: no text, FALSE.
  virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const;

 protected:
  BOOL m_bAutoDelete;
};

class WIN32P_API CFileException : public CException {
 public:
  enum {
    none,
    genericException,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile
  };
  explicit CFileException(int cause = none, LONG lOsError = -1, LPCTSTR lpszArchiveName = nullptr);
  ~CFileException() override;
  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
  // MFC's mapping of a Win32 error to a cause.
  static int OsErrorToException(LONG lOsError);

  int m_cause;
  LONG m_lOsError;
  CString m_strFileName;
};

// MFC's binary file over a Win32 file handle (CreateFileW); failures throw
// CFileException by value (m_lOsError the Win32 error). The share* flags are
// enforced as Windows does (shareCompat is exclusive, as in MFC); a conflict
// is a sharingViolation. The constructor with a name throws when the file
// cannot be opened; Open returns FALSE and fills *pError instead.
class WIN32P_API CFile : public CObject {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

  CFile();
  CFile(LPCTSTR lpszFileName, UINT nOpenFlags);
  ~CFile() override;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
  virtual UINT Read(void* lpBuf, UINT nCount);
  virtual void Write(const void* lpBuf, UINT nCount);
  virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  void SeekToBegin() { Seek(0, begin); }
  virtual ULONGLONG GetPosition() const;
  virtual ULONGLONG GetLength() const;
  virtual void SetLength(ULONGLONG dwNewLen);
  virtual void Flush();
  virtual void Close();
  virtual void Abort();  // closes without throwing
  bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }
  const CString& GetFilePath() const { return m_strFileName; }
  operator HANDLE() const { return m_hFile; }

 protected:
  // Throws for the thread's last error.
  [[noreturn]] void ThrowLastError() const;
  HANDLE m_hFile = INVALID_HANDLE_VALUE;
  CString m_strFileName;
};

// String resources: each module registers its table under its handle.
WIN32P_API HINSTANCE AfxGetResourceHandle();
WIN32P_API void AfxSetResourceHandle(HINSTANCE hInstResource);
// Copies at most cchBufferMax - 1 characters and a terminator; returns the
// number copied, 0 when the module has no string with that id
// (ERROR_RESOURCE_NAME_NOT_FOUND). cchBufferMax 0: lpBuffer is the address of
// an LPCWSTR, which receives a read-only pointer to the text; returns its length.
// A null hInstance is the main module, which AfxGetResourceHandle returns until
// AfxSetResourceHandle changes it.
WIN32P_API int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);
namespace plat {
// Adds or replaces a string of a module's table (an empty text removes it).
WIN32P_API void RegisterStringResource(HINSTANCE module, UINT id, std::u16string text);
}
