#pragma once
// The thread that loads the visual caches of the query manager while the
// user, the database and the update queue are idle.
#include <atomic>

#include "base/VXDelegate.h"
#include "engine/RKEngineExport.h"
#include "win32/WinTypes.h"

class CRKQueryManager;

class RKENGINE_API CUQVisualQueryDataLoaderDel : public VXDelegate {
 public:
  // Polls every kWait ms; once nothing is left to load, every kRestWait ms.
  static constexpr DWORD kWait = 5000;
  static constexpr DWORD kRestWait = 10000;
  // The connection and the user interface must have been idle longer.
  static constexpr DWORD kIdleNeeded = 10000;

  explicit CUQVisualQueryDataLoaderDel(CRKQueryManager* manager);
  ~CUQVisualQueryDataLoaderDel() override;
  DWORD Invoke() override;

  // Caps the waits between passes (0: the real ones).
  void SetMaxWaitForTesting(DWORD milliseconds) { m_maxWaitCap.store(milliseconds); }
  // Stands in for the connection's idle time (0: the connection's own).
  void SetDBIdleTimeForTesting(DWORD milliseconds) { m_dbIdleOverride.store(milliseconds); }
  ULONG PassesForTesting() const { return m_passes.load(); }
  ULONG LoadsForTesting() const { return m_loads.load(); }

 private:
  // Whether everything is idle enough to load now.
  bool MayLoad() const;

  CRKQueryManager* m_manager;
  std::atomic<DWORD> m_maxWaitCap{0};
  std::atomic<DWORD> m_dbIdleOverride{0};
  std::atomic<ULONG> m_passes{0};
  std::atomic<ULONG> m_loads{0};
};
