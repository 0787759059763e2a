#pragma once
// The engine-event worker: hands the engine's events to the web caches that
// ask for them (bit 0 of a cache's flags, read once when the service is
// made) and turns the engine's reports of database trouble into system
// messages. The service starts it only when a cache asks; no cache does so
// far, so it runs in no service yet.
//
// Its listener on the engine's event queue registers the groups 10000 and
// 520; the groups of the messages (80 and 10) are not among them, so the
// messages come only once the listener asks for those groups too. While
// the engine is busy, or its database was used within the last second, the
// worker lets the events wait, so that the caches never compete with the
// engine's own work. Each batch is handed out on the worker's thread, in
// order, to every cache in table order; an exception is logged and the
// worker goes on. Stop ends it at once.
#include "base/VXDelegate.h"
#include "base/VXEventQueue.h"
#include "webservices/RKWSExport.h"
#include "win32/WinTypes.h"

class COrvidaWebServices;

class RKWS_API CRKWSEventDelegate : public VXDelegate {
 public:
  class RKWS_API CListener : public VXEventQueueListener {
   public:
    CListener();
    ~CListener() override;
  };

  // How long the database must have been idle before events are handed
  // out, and how long the worker lets them wait otherwise.
  static constexpr DWORD kIdleBefore = 1000;
  static constexpr DWORD kBusyPause = 500;

  explicit CRKWSEventDelegate(COrvidaWebServices* service);
  ~CRKWSEventDelegate() override;
  DWORD Invoke() override;

  CListener& Listener() { return m_listener; }
  // The system messages of the events: the engine's reports of damage, a
  // full disk, a needed compaction, portability problems and a newer
  // ExifTool. Any other event adds none.
  void AddMessages(const VXEventArray& events);

 private:
  bool EngineBusy() const;
  void HandOut();

  COrvidaWebServices* m_service;  // not owned
  CListener m_listener;
};
