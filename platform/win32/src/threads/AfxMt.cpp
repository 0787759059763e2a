/*
 * Wraps critical sections and events as lockable objects, with a scoped guard over them.
 * CSingleLock holds a borrowed pointer to one object and a flag for whether it took the lock; its
 * destructor unlocks only if that flag is set. The guarded object must therefore outlive the
 * guard.
 */
#include "win32/AfxMt.h"

#include "win32/Handle.h"

CSyncObject::~CSyncObject() = default;

BOOL CSyncObject::Unlock(LONG /*lCount*/, LONG* lpPrevCount) {
  // The count is ignored, and the previous count is reported as 0 before the plain Unlock runs.
  if (lpPrevCount) *lpPrevCount = 0;
  return Unlock();
}

CCriticalSection::CCriticalSection() { InitializeCriticalSection(&m_sect); }

CCriticalSection::~CCriticalSection() { DeleteCriticalSection(&m_sect); }

BOOL CCriticalSection::Lock() {
  EnterCriticalSection(&m_sect);
  return TRUE;
}

BOOL CCriticalSection::Lock(DWORD dwTimeout) {
  return plat::TryEnterCriticalSectionFor(&m_sect, dwTimeout) ? TRUE : FALSE;
}

BOOL CCriticalSection::Unlock() {
  LeaveCriticalSection(&m_sect);
  return TRUE;
}

CEvent::CEvent(BOOL bInitiallyOwn, BOOL bManualReset, LPCWSTR lpszName, LPSECURITY_ATTRIBUTES lpsaAttribute)
    : m_hObject(CreateEventW(lpsaAttribute, bManualReset, bInitiallyOwn, lpszName)) {}

CEvent::~CEvent() {
  if (m_hObject) CloseHandle(m_hObject);
}

BOOL CEvent::SetEvent() { return m_hObject ? ::SetEvent(m_hObject) : FALSE; }

BOOL CEvent::ResetEvent() { return m_hObject ? ::ResetEvent(m_hObject) : FALSE; }

BOOL CEvent::Lock(DWORD dwTimeout) {
  // A timeout, a failed wait and a missing handle all give FALSE.
  return m_hObject && WaitForSingleObject(m_hObject, dwTimeout) == WAIT_OBJECT_0 ? TRUE : FALSE;
}

BOOL CEvent::Unlock() { return TRUE; }

CSingleLock::CSingleLock(CSyncObject* pObject, BOOL bInitialLock) : m_pObject(pObject) {
  if (bInitialLock) Lock();
}

CSingleLock::~CSingleLock() { Unlock(); }

BOOL CSingleLock::Lock(DWORD dwTimeOut) {
  if (!m_pObject) return FALSE;
  // A second Lock on a held guard returns TRUE without locking again, so one Unlock balances it.
  if (!m_bAcquired) m_bAcquired = m_pObject->Lock(dwTimeOut);
  return m_bAcquired;
}

BOOL CSingleLock::Unlock() {
  if (m_pObject && m_bAcquired) m_pObject->Unlock();
  m_bAcquired = FALSE;
  return TRUE;
}

BOOL CSingleLock::Unlock(LONG lCount, LONG* lPrevCount) {
  if (m_pObject && m_bAcquired) m_pObject->Unlock(lCount, lPrevCount);
  m_bAcquired = FALSE;
  return TRUE;
}
