#include "base/VXFileSemaphore.h"

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "win32/FileApi.h"
#include "win32/Handle.h"

VXFileSemaphore::VXFileSemaphore(CTZLLogfile* pLog) : m_pLog(pLog) {}

VXFileSemaphore::~VXFileSemaphore() { UnlockFile(); }

VXFileSemaphore::EResult VXFileSemaphore::LockFile(const CString& strFileName, ELockMode eMode,
                                                   const CString& strExtension) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXFileSemaphore::LockFile", __LINE__, u"" __FILE__);
  if (!VXFileSystem::FileExistsStatic(strFileName)) return FileNotFound;
  m_strFileName = strFileName;
  m_eMode = eMode;

  CString extension = strExtension.IsEmpty() ? CString(u".sema") : strExtension;
  if (extension.Find(u'.') < 0) extension = CString(u".") + extension;
  m_strSemaphoreFileName = strFileName + extension;

  const char16_t* name = m_strSemaphoreFileName.GetString();
  const bool existed = VXFileSystem::FileExistsStatic(m_strSemaphoreFileName);
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS;
  if (eMode == Exclusive) {
    // The file cannot be removed while anyone holds it open, whatever the mode.
    if (existed && !::DeleteFileW(name)) return AlreadyLocked;
    m_hFile = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, flags, nullptr);
  } else {
    // Removes a file that nobody holds; fails harmlessly beside other holders.
    if (existed) ::DeleteFileW(name);
    m_hFile = ::CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, flags, nullptr);
  }
  if (m_hFile != INVALID_HANDLE_VALUE) return Locked;
  if (eMode == Exclusive) return AlreadyLocked;
  return existed ? CannotOpen : CannotCreate;
}

VXFileSemaphore::EResult VXFileSemaphore::UnlockFile() {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXFileSemaphore::UnlockFile", __LINE__, u"" __FILE__);
  if (m_hFile != INVALID_HANDLE_VALUE) {
    HANDLE hFile = m_hFile;
    m_hFile = INVALID_HANDLE_VALUE;
    ::CloseHandle(hFile);
    // Refused while other shared holders keep it open: the last one removes it.
    ::DeleteFileW(m_strSemaphoreFileName.GetString());
  }
  return Locked;
}
