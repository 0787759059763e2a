#pragma once
// The thread that keeps the catalogue and its caches in step with what the
// folder monitor, the folder sweeper and the engine's own parts report on
// the engine's event queue. It only marks, adds, moves and renames records
// and invalidates caches; the scanner and the update queue do the work.
#include <atomic>

#include "base/VXDelegate.h"
#include "base/VXEventQueue.h"
#include "engine/RKEngineExport.h"
#include "sq/RKSQLite.h"
#include "win32/WinTypes.h"

class CRKEngine5;

class RKENGINE_API CRKEngineQueueMonitor : public VXDelegate {
 public:
  // The monitor's listener: groups 300 (folder monitor), 10000 (engine
  // changes), 400 (folder sweeper) and 5700 (attribute database).
  class RKENGINE_API CRKEQML : public VXEventQueueListener {
   public:
    static constexpr UINT kListenerID = 1000;
    static constexpr int kPriority = 100000;
    CRKEQML();
    ~CRKEQML() override;
  };

  explicit CRKEngineQueueMonitor(CRKEngine5* engine);
  ~CRKEngineQueueMonitor() override;
  DWORD Invoke() override;

  CRKEQML& Listener() { return m_listener; }
  // Times the waiting events were held back so far: a test that expects
  // nothing to be handled waits for a hold-back instead of a time.
  ULONG HoldBacksForTesting() const { return m_holdBacks.load(); }

 private:
  // Events wait while the engine is closing, in the first 16 seconds after
  // an opening and until the connection has been quiet for 5 seconds.
  bool HoldBack(const CRKSQLite::SInstanceData* instance) const;
  void HandleEvent(const VXEvent& event);
  void HandleEngineEvent(const VXEvent& event);
  // Sets the folder's pending mark when it is catalogued and not pending
  // (and, with checkModified, modified on disk).
  void MarkFolderPending(UINT folderId, bool checkModified);

  CRKEngine5* m_engine;
  CRKEQML m_listener;
  std::atomic<ULONG> m_holdBacks{0};
};
