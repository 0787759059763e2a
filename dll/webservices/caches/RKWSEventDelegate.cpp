// The engine-event worker: the engine's events to the caches and to system messages.
#include "webservices/caches/RKWSEventDelegate.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "webservices/service/OrvidaWebServices.h"
#include "win32/ScopeExit.h"
#include "win32/Sync.h"

namespace {

using EventMessage = COrvidaWebServices::SSystemMessage;

// The messages of the database group (80) by event code.
struct EventDelegateMessage {
  // Compared with the Minor part of an event's id once its Major part is 80; an event matches no
  // row or one, because each code stands in the table once.
  UINT code;
  const char16_t* id;
  DWORD flags;
  const char16_t* text;
};

constexpr EventDelegateMessage kEventDelegateDatabaseMessages[] = {
    {1, u"db.damage", EventMessage::eAdminOnly | EventMessage::eCritical,
     u"Database system reports physial database file damage. Restore from backup."},
    {3, u"db.disk-full", EventMessage::eAdminOnly | EventMessage::eCritical,
     u"The disk containing the database is nearly full."},
    {100, u"db.compact-needed", EventMessage::eAdminOnly, u"The database should be compacted."},
    {200, u"db.portability-errors", EventMessage::eAdminOnly | EventMessage::eWarning,
     u"There were problems while applying one or more portability options. Check your setup."},
    {201, u"db.portability-warnings", EventMessage::eAdminOnly | EventMessage::eWarning,
     u"Could not apply portability options because the database is read-only. No relocatiosn can be performed on "
     u"read-only databases."},
};

constexpr UINT kEventDelegateDatabaseGroup = 80;
constexpr UINT kEventDelegateToolGroup = 10;

}  // namespace

CRKWSEventDelegate::CListener::CListener() : VXEventQueueListener(100, 1) {
  RegisterEvent(10000);
  RegisterEvent(520);
}

CRKWSEventDelegate::CListener::~CListener() = default;

CRKWSEventDelegate::CRKWSEventDelegate(COrvidaWebServices* service)
    : VXDelegate(CString(u"OrvidaWebServices.QueueMonitor")), m_service(service) {}

CRKWSEventDelegate::~CRKWSEventDelegate() = default;

DWORD CRKWSEventDelegate::Invoke() {
  CRKEngine5* engine = m_service->Engine();
  // Without an engine or its queue the worker ends at once with 0 and does not try again.
  // EngineBusy relies on this check, as it uses the engine pointer untested.
  if (!engine || !engine->EventQueue()) return 0;
  // Through the engine, so that the listener follows the engine's queue.
  engine->JoinEventQueue(&m_listener);
  // Set up right after the join, so each later way out of Invoke, an exception included, takes the
  // listener off the queue.
  auto leave = plat::MakeScopeExit([&] { engine->LeaveEventQueue(&m_listener); });
  // The kill event comes first because the wait reports the lowest signalled index: with both
  // signalled, the stop wins over waiting events.
  const HANDLE waits[2] = {KillEvent(), m_listener.EvHasEvents()};
  while (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
    if (EngineBusy()) {
      // The events wait; a stop does not.
      if (::WaitForSingleObject(KillEvent(), kBusyPause) == WAIT_OBJECT_0) break;
      continue;
    }
    // The try covers one batch inside the loop, so a throw from a cache or a message ends that
    // batch and not the worker.
    try {
      HandOut();
    } catch (...) {
      if (CTZLLogfile* log = m_service->LogFile()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    }
  }
  return 0;
}

// An idle time equal to the limit still counts as busy: 1000 makes the events wait, 1001 lets them
// through if the update queue is free too.
bool CRKWSEventDelegate::EngineBusy() const {
  CRKEngine5* engine = m_service->Engine();
  return engine->UpdateQueueBusy() || engine->DB().IdleTime() <= kIdleBefore;
}

void CRKWSEventDelegate::HandOut() {
  VXEventArray events;
  m_listener.GetEvents(events);
  // Events form the outer loop: with events 1, 2 and caches A, B the calls are A1, B1, A2, B2.
  // Empty places in the cache table are skipped.
  for (const VXEvent& event : events)
    for (const auto& cache : m_service->m_caches)
      if (cache) cache->OnEngineEvent(event);
  AddMessages(events);
}

void CRKWSEventDelegate::AddMessages(const VXEventArray& events) {
  for (const VXEvent& event : events) {
    const SEventID& id = event.ID();
    // Any Minor code of this group gives the same message, so no table is searched.
    if (id.Major == kEventDelegateToolGroup) {
      m_service->AddSystemMessage(
          EventMessage(u"db.update-needed",
                       u"A newer ExifTool version was found. The database must be opened in writable mode to update "
                       u"it with the new ExifTool data.",
                       EventMessage::eAdminOnly | EventMessage::eWarning, &event),
          false);
      continue;
    }
    // Major 80 with Minor 3 adds "db.disk-full"; Major 80 with Minor 2 finds no row and adds
    // nothing.
    if (id.Major != kEventDelegateDatabaseGroup) continue;
    for (const EventDelegateMessage& message : kEventDelegateDatabaseMessages)
      if (message.code == id.Minor) m_service->AddSystemMessage(EventMessage(message.id, message.text, message.flags, &event), false);
  }
}
