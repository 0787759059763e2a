#pragma once
// The engine's housekeeping thread: while neither the user nor the database
// nor the update queue is busy it refreshes pending data-driven categories,
// flushes the file history and reports the connection's error indicators
// through the engine's panic.
#include <atomic>

#include "base/VXDelegate.h"
#include "engine/RKEngineExport.h"
#include "win32/WinTypes.h"

class CRKEngine5;

class RKENGINE_API CRKEngineIdleDelegate : public VXDelegate {
 public:
  static constexpr DWORD kRestWait = 10000;
  static constexpr DWORD kWorkWait = 100;

  explicit CRKEngineIdleDelegate(CRKEngine5* engine);
  ~CRKEngineIdleDelegate() override;
  DWORD Invoke() override;

  // Caps the waits between passes (0: the real ones), so that a test sees
  // several passes quickly.
  void SetMaxWaitForTesting(DWORD milliseconds) { m_maxWaitForTesting.store(milliseconds); }
  // Passes run so far, postponed ones included.
  ULONG PassesForTesting() const { return m_passes.load(); }
  // Wake-ups so far, each of which looked whether a pass may run: a test
  // that expects no pass waits for wake-ups instead of a time.
  ULONG WakeupsForTesting() const { return m_wakeups.load(); }

 private:
  // One pass; gives the next wait.
  DWORD Pass(DWORD wait);

  CRKEngine5* m_engine;
  std::atomic<DWORD> m_maxWaitForTesting{0};
  std::atomic<ULONG> m_passes{0};
  std::atomic<ULONG> m_wakeups{0};
};
