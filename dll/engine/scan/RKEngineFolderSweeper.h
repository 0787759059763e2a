#pragma once
// The two background threads that keep the catalogue in step with the disk
// unasked: the sweeper walks every catalogued folder, slowly and over and
// over, and reports the ones modified on disk (event 400/1); the scanner
// rescans pending folders one at a time while the machine is quiet.
#include <atomic>

#include "base/VXDelegate.h"
#include "engine/RKEngineExport.h"
#include "win32/AfxMt.h"
#include "win32/WinTypes.h"

class CRKEngine5;

namespace rk {
// The background threads' waits and quiet times (the event-queue monitor's,
// the scanner's, the sweeper's first and round waits) divided by the tests'
// divisor, at least 1 ms. Tests set it for the process before they open a
// database and set it back to 1 when they end.
RKENGINE_API DWORD BackgroundWait(DWORD milliseconds);
RKENGINE_API void SetBackgroundWaitDivisorForTesting(DWORD divisor);
}  // namespace rk

class RKENGINE_API CRKEngineFolderScanner : public VXDelegate {
 public:
  explicit CRKEngineFolderScanner(CRKEngine5* engine);
  ~CRKEngineFolderScanner() override;
  // Waits for the engine's wake-up event (manual reset: it stays signalled
  // while pending folders may remain) and scans one folder per round.
  DWORD Invoke() override;
  // Also cancels a running scan: the scan polls an event of its own kind.
  void Kill() override;

 private:
  CRKEngine5* m_engine;
  // Set with the kill event, reset when the work starts (manual reset).
  CEvent m_evCancel{FALSE, TRUE};
};

class RKENGINE_API CRKEngineFolderSweeper : public VXDelegate {
 public:
  // Event 400/1: a folder modified on disk (first number its id).
  static constexpr UINT kEventGroup = 400;
  static constexpr UINT kEventFolderModified = 1;

  explicit CRKEngineFolderSweeper(CRKEngine5* engine);
  ~CRKEngineFolderSweeper() override;
  DWORD Invoke() override;

  // Wake-ups so far, and the folders looked at in them (each one's report
  // raised before it counts): a test that expects no report waits for these
  // instead of a time.
  ULONG WakeupsForTesting() const { return m_wakeups.load(); }
  ULONG FoldersLookedAtForTesting() const { return m_foldersLookedAt.load(); }
  // Wake-ups spent waiting for a running scan that reads the next folder.
  ULONG YieldsForTesting() const { return m_yields.load(); }

 private:
  // Raises 400/1 for the folder when it is modified on disk and not pending.
  void ReportWhenModified(UINT folderId);

  CRKEngine5* m_engine;
  std::atomic<ULONG> m_wakeups{0};
  std::atomic<ULONG> m_foldersLookedAt{0};
  std::atomic<ULONG> m_yields{0};
};
