#pragma once
// The query manager's engine event monitor: a worker thread that listens to
// the engine's event queue for file and metadata changes (group 10000) and
// hands each to the manager's cache upkeep.
#include <atomic>
#include <functional>
#include <utility>

#include "base/VXDelegate.h"
#include "base/VXEventQueue.h"
#include "engine/RKEngineExport.h"
#include "engine/query/RKQueryManager.h"
#include "win32/WinTypes.h"

class VXEvent;

class RKENGINE_API CRKQueryManager::CQMEQM : public VXDelegate {
 public:
  class RKENGINE_API CEQL : public VXEventQueueListener {
   public:
    static constexpr UINT kListenerID = 1005;
    static constexpr int kKind = 10;
    static constexpr UINT kGroup = 10000;
    CEQL();
    ~CEQL() override;
  };
  // Codes of group 10000 the monitor handles.
  enum : UINT {
    eFileAdded = 200,
    eFileUpdated = 201,
    eFileTransformed = 240,
    eMetadataSet = 600,
    eMetadataDeleted = 601,
  };

  explicit CQMEQM(CRKQueryManager* manager);
  ~CQMEQM() override;
  DWORD Invoke() override;

  CEQL& Listener() { return m_listener; }
  // One event to its handler; other groups and codes are ignored.
  void Dispatch(const VXEvent& event);
  // Runs before each event's handler, on the monitor's thread.
  void SetDispatchHookForTesting(std::function<void(const VXEvent&)> hook) { m_hookForTesting = std::move(hook); }
  // Whether the listener is on the engine's event queue: from then until the
  // monitor stops, an event raised there reaches the handlers.
  bool ListeningForTesting() const { return m_listening.load(); }

 private:
  std::function<void(const VXEvent&)> m_hookForTesting;
  std::atomic<bool> m_listening{false};
  CRKQueryManager* m_manager;
  CEQL m_listener;
};
