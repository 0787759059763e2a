#include "engine/metabase/MBLazyKeywordGroupDel.h"

#include <chrono>
#include <mutex>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "win32/Handle.h"
#include "win32/Sync.h"

namespace {

// Waits of the refresher between tries (ms).
constexpr DWORD kKeywordRefresherQueueOff = 5000;
constexpr DWORD kKeywordRefresherLockBusy = 1000;

}  // namespace

CMBLazyKeywordGroupDel::CMBLazyKeywordGroupDel(VXMetabase* store)
    : VXDelegate(u"CMBLazyKeywordGroupDel"), m_store(store), m_hEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CMBLazyKeywordGroupDel::~CMBLazyKeywordGroupDel() {
  if (m_hEvent) CloseHandle(m_hEvent);
}

void CMBLazyKeywordGroupDel::Signal() {
  if (m_hEvent) SetEvent(m_hEvent);
}

DWORD CMBLazyKeywordGroupDel::Invoke() {
  CRKEngine5* engine = m_store ? m_store->Engine() : nullptr;
  if (!engine) return 0;
  CTZLLogfile* log = engine->Log();
  DWORD wait = INFINITE;
  try {
    for (;;) {
      const HANDLE handles[2] = {KillEvent(), m_hEvent};
      const DWORD woken = WaitForMultipleObjects(2, handles, FALSE, wait);
      if (woken == WAIT_OBJECT_0) break;
      if (woken == WAIT_OBJECT_0 + 1) ResetEvent(m_hEvent);
      try {
        wait = RefreshPending();
      } catch (...) {
        log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
      }
      ++m_tries;
    }
  } catch (...) {
    log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  // The pass worked in the engine's connection on this thread.
  engine->DB().RemoveInstance(GetCurrentThreadId());
  return 0;
}

namespace {
// A wait on the pending set's lock ends at a wall-clock deadline: that wait is
// pthread_mutex_timedlock, which the thread checker sees; a steady-clock wait
// is a call it does not follow, so it would take the guarded reads for races.
std::chrono::system_clock::time_point KeywordRefresherDeadline(int milliseconds) {
  return std::chrono::system_clock::now() + std::chrono::milliseconds(milliseconds);
}
}  // namespace

DWORD CMBLazyKeywordGroupDel::RefreshPending() {
  CRKEngine5* engine = m_store->Engine();
  if (!engine->UpdateQueue().Enabled()) return kKeywordRefresherQueueOff;
  std::vector<UINT> files;
  {
    std::unique_lock<std::timed_mutex> lock(m_store->m_pendingLock, KeywordRefresherDeadline(100));
    if (!lock.owns_lock()) return kKeywordRefresherLockBusy;
    m_store->m_keywordPendingFiles.Convert(files);
  }
  if (files.empty() || engine->ShuttingDown()) return INFINITE;
  {
    // Another connection writing holds the pass back; the files stay pending.
    CSQLiteTransaction transaction(&engine->DB(), u"CMBLazyKeywordGroupDel::Invoke", __LINE__);
    if (!transaction.TryBeginTrans(500)) return m_store->KeywordRetryMs();
    transaction.Commit();
  }
  if (VXDataGrouperManager* grouper = engine->DataGrouperManager()) {
    const UINT keywords = engine->Catalog().GetTagGroup();
    if (!grouper->RefreshGroup(keywords, nullptr, 0, &files)) grouper->SetGroupPending(keywords, true);
  }
  {
    // Files added during the pass stay for the next one.
    std::unique_lock<std::timed_mutex> lock(m_store->m_pendingLock, KeywordRefresherDeadline(1000));
    if (lock.owns_lock())
      for (UINT file : files) m_store->m_keywordPendingFiles.Clear(file);
  }
  ++m_passes;
  return INFINITE;
}
