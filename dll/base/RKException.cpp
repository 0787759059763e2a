#include "base/RKException.h"

#include "win32/WinError.h"

CRKException::CRKException(DWORD code, DWORD systemCode, const char16_t* sourceFile, LONG line, bool flag)
    : m_code(code),
      m_systemCode(systemCode != 0 ? systemCode : ::GetLastError()),
      m_sourceFile(sourceFile),
      m_line(line),
      m_flag(flag) {}

CRKException::~CRKException() = default;

std::u16string CRKException::GetErrorMessage() const {
  char16_t buffer[2048];
  const int n = ::LoadStringW(::AfxGetResourceHandle(), m_code, buffer, 2048);
  if (n <= 0) return u"Cannot map error code to message!";
  return std::u16string(buffer, static_cast<size_t>(n));
}
