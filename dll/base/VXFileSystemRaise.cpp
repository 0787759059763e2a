// Hands the folder monitor's events to the file system's event queue.
#include "base/VXEvent.h"
#include "base/VXEventQueue.h"
#include "base/VXFileSystem.h"

void VXFileSystem::RaiseEvent(const VXEvent* pEvent) {
  if (!pEvent || !m_pEventQueue) return;
  VXEvent copy = *pEvent;
  m_pEventQueue->RaiseEvent(&copy);
}
