/*
 * Owns one Win32 file handle from Create or Attach until Close or the destructor, along with its
 * path and write access. INVALID_HANDLE_VALUE marks the empty state.
 */
#include "base/WFile.h"

#include "win32/FileApi.h"
#include "win32/WinError.h"

CWFile::~CWFile() { Close(); }

bool CWFile::Create(const char16_t* path, DWORD access, DWORD shareMode, DWORD disposition, DWORD flagsAndAttributes,
                    _SECURITY_ATTRIBUTES* security, HANDLE templateFile) {
  if (path == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // A null path has returned by now and leaves the open file alone; when CreateFileW fails, the
  // old file is already closed.
  Close();
  HANDLE h = ::CreateFileW(path, access, shareMode, security, disposition, flagsAndAttributes, templateFile);
  if (h == INVALID_HANDLE_VALUE) return false;
  m_hFile = h;
  m_path = path;
  m_writeAccess = (access & GENERIC_WRITE) != 0;
  return true;
}

void CWFile::Attach(HANDLE handle, const char16_t* path) {
  Close();
  m_hFile = handle;
  m_path = path;
  m_writeAccess = true;
}

bool CWFile::Close() {
  if (m_hFile == INVALID_HANDLE_VALUE) return true;
  HANDLE h = m_hFile;
  // Cleared before CloseHandle, so a failed close is not tried again by the destructor.
  m_hFile = INVALID_HANDLE_VALUE;
  m_writeAccess = false;
  return ::CloseHandle(h) != FALSE;
}

LONGLONG CWFile::GetPosition() {
  ::SetLastError(0);
  LARGE_INTEGER zero{}, pos{};
  // Moving by zero from the current place reports the position without changing it.
  if (!::SetFilePointerEx(m_hFile, zero, &pos, FILE_CURRENT)) return -1;
  return pos.QuadPart;
}

LONGLONG CWFile::GetLength() {
  ::SetLastError(0);
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(m_hFile, &size)) return -1;
  return size.QuadPart;
}
