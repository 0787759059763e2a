#pragma once
// MFC's synchronisation classes over the layer's own primitives: a
// re-entrant critical section, an event, and the scoped lock that takes
// either for a block and lets it go when the block is left.
#include <vector>

#include "win32/Export.h"
#include "win32/Sync.h"
#include "win32/WinTypes.h"

class WIN32P_API CSyncObject {
 public:
  CSyncObject() = default;
  virtual ~CSyncObject();
  CSyncObject(const CSyncObject&) = delete;
  CSyncObject& operator=(const CSyncObject&) = delete;

  // TRUE when taken within the time (0: one attempt, INFINITE: as long as it takes).
  virtual BOOL Lock(DWORD dwTimeout = INFINITE) = 0;
  virtual BOOL Unlock() = 0;
  // MFC's form for counted objects; a section or an event ignores the counts.
  virtual BOOL Unlock(LONG lCount, LONG* lpPrevCount = nullptr);
};

// Re-entrant: the owning thread may lock it again, and must unlock it as
// often as it locked it.
class WIN32P_API CCriticalSection : public CSyncObject {
 public:
  CCriticalSection();
  ~CCriticalSection() override;

  BOOL Lock();
  BOOL Lock(DWORD dwTimeout) override;
  BOOL Unlock() override;
  using CSyncObject::Unlock;

  operator CRITICAL_SECTION*() { return &m_sect; }
  CRITICAL_SECTION m_sect;
};

// An event handle of the layer (CreateEventW); Lock waits for it (an
// auto-reset event is taken by the wait), Unlock does nothing.
class WIN32P_API CEvent : public CSyncObject {
 public:
  explicit CEvent(BOOL bInitiallyOwn = FALSE, BOOL bManualReset = FALSE, LPCWSTR lpszName = nullptr,
                  LPSECURITY_ATTRIBUTES lpsaAttribute = nullptr);
  ~CEvent() override;

  BOOL SetEvent();
  BOOL ResetEvent();
  BOOL Lock(DWORD dwTimeout = INFINITE) override;
  BOOL Unlock() override;
  using CSyncObject::Unlock;

  operator HANDLE() const { return m_hObject; }
  HANDLE m_hObject = nullptr;
};

// Takes the object for the lock's life (at construction when asked, or by
// Lock) and lets it go once when it ends, whatever took it: a lock that
// holds never holds it twice.
class WIN32P_API CSingleLock {
 public:
  explicit CSingleLock(CSyncObject* pObject, BOOL bInitialLock = FALSE);
  ~CSingleLock();
  CSingleLock(const CSingleLock&) = delete;
  CSingleLock& operator=(const CSingleLock&) = delete;

  // TRUE when held afterwards; a lock already held answers TRUE at once.
  BOOL Lock(DWORD dwTimeOut = INFINITE);
  BOOL Unlock();
  BOOL Unlock(LONG lCount, LONG* lPrevCount = nullptr);
  BOOL IsLocked() const { return m_bAcquired; }

 protected:
  CSyncObject* m_pObject;
  BOOL m_bAcquired = FALSE;
};

// Waits for several events at once (WaitForMultipleObjects): for all of
// them, or for the first that is signalled. Built over events (CEvent) or
// over the layer's event handles directly; a critical section cannot be
// waited for together with others, so it is refused (Lock fails).
class WIN32P_API CMultiLock {
 public:
  CMultiLock(CSyncObject* ppObjects[], DWORD dwCount, BOOL bInitialLock = FALSE);
  // The handles stay the caller's: the lock neither closes nor resets them.
  CMultiLock(const HANDLE* phObjects, DWORD dwCount, BOOL bInitialLock = FALSE);
  ~CMultiLock();
  CMultiLock(const CMultiLock&) = delete;
  CMultiLock& operator=(const CMultiLock&) = delete;

  // WAIT_OBJECT_0 + i for the object that ended the wait (the first when all
  // were waited for), WAIT_ABANDONED + i, WAIT_TIMEOUT, or WAIT_FAILED for no
  // objects, too many or one that cannot be waited for. dwWakeMask (the
  // message kinds of MsgWaitForMultipleObjects) is not supported and must be 0.
  DWORD Lock(DWORD dwTimeOut = INFINITE, BOOL bWaitForAll = TRUE, DWORD dwWakeMask = 0);
  BOOL Unlock();
  BOOL Unlock(LONG lCount, LONG* lPrevCount = nullptr);
  // Whether the last Lock took the object of that index.
  BOOL IsLocked(DWORD dwItem) const;

 protected:
  std::vector<CSyncObject*> m_objects;  // empty for the handle form
  std::vector<HANDLE> m_handles;
  std::vector<BOOL> m_locked;
  BOOL m_valid = TRUE;
};
