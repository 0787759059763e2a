#pragma once
// The metadata store's keywords category refresher: sleeps on its event
// and, once files were added to the store's keyword-pending set, refreshes
// the catalogue's keywords category for them in one call.
#include "base/VXDelegate.h"
#include "engine/RKEngineExport.h"
#include "win32/WinTypes.h"

class VXMetabase;

class RKENGINE_API CMBLazyKeywordGroupDel : public VXDelegate {
 public:
  explicit CMBLazyKeywordGroupDel(VXMetabase* store);
  ~CMBLazyKeywordGroupDel() override;
  CMBLazyKeywordGroupDel(const CMBLazyKeywordGroupDel&) = delete;
  CMBLazyKeywordGroupDel& operator=(const CMBLazyKeywordGroupDel&) = delete;

  DWORD Invoke() override;
  // Set by whoever added files to the pending set.
  void Signal();
  // Passes that ran a refresh (for tests that wait for one).
  ULONG PassesForTesting() const { return m_passes; }
  // Tries that ended, a pass or not (for tests that wait for the refresher to
  // have taken a signal or a retry, and then find what it left).
  ULONG TriesForTesting() const { return m_tries; }

 private:
  // One pass over the pending files; the wait before the next.
  DWORD RefreshPending();

  VXMetabase* m_store;
  HANDLE m_hEvent;
  std::atomic<ULONG> m_passes{0};
  std::atomic<ULONG> m_tries{0};
};
