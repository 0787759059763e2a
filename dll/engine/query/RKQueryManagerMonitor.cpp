// The query manager's engine event monitor.
#include "engine/query/RKQueryManagerMonitor.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "engine/core/RKEngine5.h"
#include "sq/RKSQLite.h"
#include "win32/AfxMt.h"
#include "win32/Sync.h"

namespace {

constexpr DWORD kQueryMonitorPollMs = 1000;

}  // namespace

CRKQueryManager::CQMEQM::CEQL::CEQL() : VXEventQueueListener(kListenerID, kKind) { RegisterEvent(kGroup); }

CRKQueryManager::CQMEQM::CEQL::~CEQL() = default;

CRKQueryManager::CQMEQM::CQMEQM(CRKQueryManager* manager)
    : VXDelegate(CString(u"QueryManager.QueueMonitor")), m_manager(manager) {}

CRKQueryManager::CQMEQM::~CQMEQM() = default;

void CRKQueryManager::CQMEQM::Dispatch(const VXEvent& event) {
  if (event.Major() != CEQL::kGroup) return;
  if (m_hookForTesting) m_hookForTesting(event);
  const UINT file = event.Data1();
  switch (event.Minor()) {
    case eFileAdded:
      m_manager->OnFileAdd(file);
      break;
    case eFileUpdated:
    case eFileTransformed:
      m_manager->OnFileUpdate(file);
      break;
    case eMetadataSet:
      m_manager->OnMetadataUpdate(file, nullptr, false);
      break;
    case eMetadataDeleted:
      m_manager->OnMetadataUpdate(file, nullptr, true);
      break;
    default:
      break;
  }
}

DWORD CRKQueryManager::CQMEQM::Invoke() {
  CRKEngine5* engine = m_manager->Engine();
  if (!engine) return 0;
  CTZLLogfile* log = engine->LogFile();
  CTZLogfileMethodTracker tracker(log, 10, u"CQMEQM::Invoke", __LINE__, RK_SOURCE_FILE);
  bool instance = false;
  try {
    // The handlers read the database: wait until this thread has its connection.
    for (;;) {
      if (::WaitForSingleObject(KillEvent(), kQueryMonitorPollMs) == WAIT_OBJECT_0) return 0;
      if (engine->DB().GetInstance()) break;
    }
    instance = true;
    // Joined through the engine: the listener moves with the engine's queue,
    // so it never stays on one its owner has let go.
    m_listening = engine->JoinEventQueue(&m_listener);
    const HANDLE handles[] = {engine->EvShuttingDown().m_hObject, KillEvent(), m_listener.EvHasEvents()};
    CMultiLock wait(handles, 3);
    while (wait.Lock(INFINITE, FALSE) == WAIT_OBJECT_0 + 2) {
      VXEventArray events;
      if (!m_listener.GetEvents(events)) continue;
      for (const VXEvent& event : events) {
        try {
          Dispatch(event);
        } catch (...) {
          // One failing handler costs its own event only.
          log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
        }
      }
    }
  } catch (...) {
    log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  m_listening = false;
  if (instance) engine->LeaveEventQueue(&m_listener);
  VXEventArray dropped;
  m_listener.GetEvents(dropped);
  // The thread's connection goes with the thread.
  if (instance) engine->DB().RemoveInstance(::GetCurrentThreadId());
  return 0;
}
