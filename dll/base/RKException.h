#pragma once
// The exception of the base library and, through its exported constructor,
// of the other deliverables. It carries a library error code, the Win32
// error that was current at the failure, and the throw site.
//
// In this system a CRKException is thrown by value and caught by reference
// (`catch (const CRKException& e)`), never by pointer: nothing to delete,
// nothing to leak. Codes and texts are unchanged.
#include <string>

#include "base/RKLibExport.h"
#include "win32/Afx.h"

// Result and error codes of the base library.
enum : DWORD {
  RKERR_SUCCESS = 10001,           // success
  RKERR_USERABORT = 10010,         // the user aborted
  RKERR_NOTFOUND = 10020,          // not found
  RKERR_BITVECTOR_ATTACH = 10091,  // a memory block for a bit vector is not a multiple of 4 bytes
  RKERR_FILE_CREATE = 10200,       // a file could not be created
  RKERR_FILE_OPEN = 10201,         // an existing file could not be opened
  RKERR_FILE_CLOSE = 10202,        // a file could not be closed
  RKERR_FILE_READ = 10203,         // reading failed, or the size could not be determined
  RKERR_FILE_WRITE = 10204,        // writing or flushing failed
  RKERR_FILE_SEEK = 10205,         // positioning or truncating failed
  RKERR_FILE_NOTOPEN = 10206,      // the file is not open
  RKERR_FILE_READONLY = 10208,     // writing to a file opened read-only
  RKERR_FILE_TEMPNAME = 10209,     // no temporary file name could be made
  RKERR_FILE_DISKFULL = 10210,     // fewer bytes were written than asked
  RKERR_FILE_SHARING = 10211,      // the file is in use by another process
};

class RKLIB_API CRKException : public CException {
 public:
  // A system code of 0 is replaced by GetLastError() of this moment.
  CRKException(DWORD code, DWORD systemCode, const char16_t* sourceFile, LONG line, bool flag);
  CRKException(const CRKException&) = default;
  CRKException& operator=(const CRKException&) = default;
  ~CRKException() override;

  DWORD GetCode() const { return m_code; }
  DWORD GetSystemCode() const { return m_systemCode; }
  const CString& GetSourceFile() const { return m_sourceFile; }
  LONG GetLine() const { return m_line; }

  // The string resource whose id is the code, from the current resource
  // module (at most 2047 characters), else "Cannot map error code to message!".
  using CException::GetErrorMessage;
  std::u16string GetErrorMessage() const;

 private:
  DWORD m_code;
  DWORD m_systemCode;
  CString m_sourceFile;
  LONG m_line;
  bool m_flag;
};

namespace rk::detail {
// The file name of a throw site without its folders.
constexpr const char16_t* SourceBaseName(const char16_t* path) {
  const char16_t* name = path;
  for (const char16_t* p = path; *p; ++p)
    if (*p == u'/' || *p == u'\\') name = p + 1;
  return name;
}
}  // namespace rk::detail

#define RK_SOURCE_FILE (::rk::detail::SourceBaseName(u"" __FILE__))
// Throws a CRKException with the code and system code from this line.
#define RKTHROW(code, systemCode) throw CRKException((code), (systemCode), RK_SOURCE_FILE, __LINE__, true)
