#pragma once
// A lock shared by processes, here or on other machines reaching the same
// folder, on who may write a file. The guarded file itself is not locked: a
// companion file beside it (the file name plus the semaphore extension) is
// held open, and the sharing rules of that open are the lock. One exclusive
// holder (a writer), or any number of shared holders (readers). The
// companion file's presence means nothing by itself: a file left behind by a
// process that died holds no lock and is removed by the next locker.
#include "base/RKLibExport.h"
#include "win32/WinTypes.h"
#include "win32/WinString.h"

class CTZLLogfile;

class RKLIB_API VXFileSemaphore {
 public:
  // Any value but Exclusive locks as Shared (the fixed type lets callers pass any).
  enum ELockMode : int { Exclusive = 1, Shared = 2 };
  enum EResult { Locked = 1, CannotCreate = 3, CannotOpen = 4, AlreadyLocked = 5, FileNotFound = 6 };

  explicit VXFileSemaphore(CTZLLogfile* pLog = nullptr);
  virtual ~VXFileSemaphore();
  VXFileSemaphore(const VXFileSemaphore&) = delete;
  VXFileSemaphore& operator=(const VXFileSemaphore&) = delete;

  void SetLogFile(CTZLLogfile* pLog) { m_pLog = pLog; }

  // Locks strFileName, whose semaphore file is strFileName plus the
  // extension (".sema" when empty; a dot is put in front of one without any).
  // Call UnlockFile before locking the same object again.
  EResult LockFile(const CString& strFileName, ELockMode eMode, const CString& strExtension = CString());
  // Releases the lock and removes the semaphore file unless others still
  // hold it. Always Locked.
  EResult UnlockFile();

  bool IsLocked() const { return m_hFile != INVALID_HANDLE_VALUE; }
  ELockMode Mode() const { return m_eMode; }
  const CString& FileName() const { return m_strFileName; }
  const CString& SemaphoreFileName() const { return m_strSemaphoreFileName; }

 private:
  CTZLLogfile* m_pLog = nullptr;
  ELockMode m_eMode = ELockMode(0);
  CString m_strFileName;
  CString m_strSemaphoreFileName;
  HANDLE m_hFile = INVALID_HANDLE_VALUE;
};
