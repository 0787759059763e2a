#pragma once
// The small lock classes used across the libraries: a re-entrant critical
// section with a timed try, a scoped lock that counts its entries, and a
// helper that steps a thread's priority and restores it.
#include "base/RKLibExport.h"
#include "win32/Afx.h"
#include "win32/Sync.h"
#include "win32/WinTypes.h"

class RKLIB_API VXCriticalSection {
 public:
  VXCriticalSection();
  virtual ~VXCriticalSection();
  VXCriticalSection(const VXCriticalSection&) = delete;
  VXCriticalSection& operator=(const VXCriticalSection&) = delete;

  void Enter();
  void Leave();
  // 0: one attempt; otherwise retries every 10 ms until entered or the time has passed.
  bool TryEnter(DWORD dwMilliseconds);
  // The owner's thread id in the section's handle field; null when free.
  HANDLE OwningThread() const;

 private:
  CRITICAL_SECTION m_cs;
};

class RKLIB_API VXCriticalSectionLock {
 public:
  explicit VXCriticalSectionLock(VXCriticalSection* pSection, int bLockNow = 1);
  virtual ~VXCriticalSectionLock();
  VXCriticalSectionLock(const VXCriticalSectionLock&) = delete;
  VXCriticalSectionLock& operator=(const VXCriticalSectionLock&) = delete;

  void Enter();
  bool TryEnter(DWORD dwMilliseconds);
  void Leave();
  int LockCount() const { return m_nLockCount; }

 private:
  VXCriticalSection* m_pSection;
  int m_nLockCount = 0;
};

class RKLIB_API VXThreadPriority : public CObject {
 public:
  // Null manages the calling thread.
  explicit VXThreadPriority(HANDLE hThread = nullptr);
  ~VXThreadPriority() override;

  bool LowerPrio();
  bool RaisePrio();
  bool RestoreInitialPrio();
  bool SetPrio(int nPriority);
  int GetPriority() const { return m_nCurrentPriority; }
  int GetInitialPriority() const { return m_nInitialPriority; }
  bool& KeepPriority() { return m_bKeep; }

 private:
  HANDLE m_hThread;
  int m_nInitialPriority;
  int m_nCurrentPriority;
  bool m_bKeep = false;
};
