// MFC's lock over several objects, as one WaitForMultipleObjects.
#include "win32/AfxMt.h"

// The objects are borrowed and must outlive this lock. A null array counts as empty, whatever
// dwCount says.
CMultiLock::CMultiLock(CSyncObject* ppObjects[], DWORD dwCount, BOOL bInitialLock)
    : m_objects(ppObjects, ppObjects + (ppObjects ? dwCount : 0)) {
  for (CSyncObject* object : m_objects) {
    // Only events carry a handle that can be waited for among others.
    const CEvent* event = dynamic_cast<const CEvent*>(object);
    if (!event || !event->m_hObject) m_valid = FALSE;
    // A null keeps the place of an object without a usable event, so that index i means the same
    // item in m_objects, m_handles and m_locked.
    m_handles.push_back(event ? event->m_hObject : nullptr);
  }
  // The flags must exist before Lock, which writes to them.
  m_locked.assign(m_handles.size(), FALSE);
  if (bInitialLock) Lock();
}

// m_objects stays empty here, so Unlock only clears flags for plain handles.
CMultiLock::CMultiLock(const HANDLE* phObjects, DWORD dwCount, BOOL bInitialLock)
    : m_handles(phObjects, phObjects + (phObjects ? dwCount : 0)) {
  for (HANDLE handle : m_handles)
    if (!handle) m_valid = FALSE;
  m_locked.assign(m_handles.size(), FALSE);
  if (bInitialLock) Lock();
}

CMultiLock::~CMultiLock() { Unlock(); }

DWORD CMultiLock::Lock(DWORD dwTimeOut, BOOL bWaitForAll, DWORD dwWakeMask) {
  if (!m_valid || dwWakeMask != 0 || m_handles.empty() || m_handles.size() > MAXIMUM_WAIT_OBJECTS)
    return WAIT_FAILED;
  const DWORD count = static_cast<DWORD>(m_handles.size());
  const DWORD result = WaitForMultipleObjects(count, m_handles.data(), bWaitForAll, dwTimeOut);
  // Timeout and failure codes lie above this range and change no flag. In a wait for any of 3
  // items, result 1 marks only item 1.
  if (result < WAIT_OBJECT_0 + count) {
    if (bWaitForAll)
      m_locked.assign(m_handles.size(), TRUE);
    else
      m_locked[result - WAIT_OBJECT_0] = TRUE;
  }
  return result;
}

BOOL CMultiLock::Unlock() {
  for (size_t i = 0; i < m_locked.size(); ++i) {
    // Only items that Lock marked are released, so a second Unlock does nothing.
    if (m_locked[i] && i < m_objects.size()) m_objects[i]->Unlock();
    m_locked[i] = FALSE;
  }
  return TRUE;
}

BOOL CMultiLock::Unlock(LONG lCount, LONG* lPrevCount) {
  for (size_t i = 0; i < m_locked.size(); ++i) {
    if (m_locked[i] && i < m_objects.size()) m_objects[i]->Unlock(lCount, lPrevCount);
    m_locked[i] = FALSE;
  }
  return TRUE;
}

BOOL CMultiLock::IsLocked(DWORD dwItem) const { return dwItem < m_locked.size() ? m_locked[dwItem] : FALSE; }
