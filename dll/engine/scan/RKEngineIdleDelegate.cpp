// The idle delegate: housekeeping while the user, the database and the
// update queue are all quiet.
#include <algorithm>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/scan/RKEngineIdleDelegate.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/history/RKFileHistory.h"
#include "engine/core/RKStats.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "sq/RKSQLite.h"
#include "win32/Sync.h"

namespace {

// Runs housekeeping on a thread of its own: the loop sleeps on the kill event, and each timeout
// starts one pass that returns the length of the next sleep. A pass first checks that everything
// is quiet and otherwise leaves at once with its wait unchanged. Once let through, it refreshes at
// most one pending group, or flushes the file history when no refresh did any work. It ends by
// recording its duration and turning the connection's error state into an engine panic.
constexpr const char16_t* kIdleDelegateSource = u"RKEngine5";
constexpr DWORD kIdleDelegateUserIdleMs = 5000;
// Lower than the 5000 ms that start a pass, and asked again while one runs: input during a refresh
// drops the idle time to near 0, so the next callback answers false.
constexpr DWORD kIdleDelegateUserStillIdleMs = 3000;
constexpr DWORD kIdleDelegateDBIdleMs = 1000;
constexpr DWORD kIdleDelegateTransactionMs = 500;
constexpr int kIdleDelegateOptRefresh = 80;
constexpr UINT kIdleDelegateHeartbeat = 110;

// The refresh goes on while the user stays away.
bool IdleDelegateRefreshGoesOn(VXDataGrouper::ECallbackMsg, ULONG_PTR userValue, UINT, LONG) {
  const auto* engine = reinterpret_cast<const CRKEngine5*>(userValue);
  return engine->GetApplicationUIIdleTime() >= kIdleDelegateUserStillIdleMs;
}

// The database is free for a moment: a transaction begins within 500 ms.
bool IdleDelegateDatabaseFree(CRKSQLite& db) {
  // The empty transaction is only a probe. It holds nothing after the commit, so the answer
  // describes that moment and a later writer may still have to wait.
  CSQLiteTransaction transaction(&db, false, u"CRKEngineIdleDelegate::Invoke", __LINE__);
  if (!transaction.TryBeginTrans(kIdleDelegateTransactionMs)) return false;
  transaction.Commit();
  return true;
}

}  // namespace

CRKEngineIdleDelegate::CRKEngineIdleDelegate(CRKEngine5* engine)
    : VXDelegate(CString(u"Engine.IdleDelegate")), m_engine(engine) {}

CRKEngineIdleDelegate::~CRKEngineIdleDelegate() = default;

DWORD CRKEngineIdleDelegate::Invoke() {
  CTZLLogfile* log = m_engine->LogFile();
  CTZLogfileMethodTracker tracker(log, 10, u"CRKEngineIdleDelegate::Invoke", __LINE__, kIdleDelegateSource);
  CRKSQLite& db = m_engine->DB();
  try {
    db.GetInstance();
    DWORD wait = kRestWait;
    for (;;) {
      const DWORD cap = m_maxWaitForTesting.load();
      // The cap is read afresh for each wait: with 50 a rest of 10000 ms becomes 50, with 0 it
      // stays 10000.
      if (::WaitForSingleObject(KillEvent(), cap ? std::min(wait, cap) : wait) == WAIT_OBJECT_0) break;
      try {
        // An exception skips the assignment, so the loop goes on with the wait it had before.
        wait = Pass(wait);
      } catch (...) {
        log->AddCurrentException(__LINE__, kIdleDelegateSource);
      }
      // Counted after the pass, so whoever sees the new number knows that the pass has ended.
      ++m_wakeups;
    }
  } catch (...) {
    log->AddCurrentException(__LINE__, kIdleDelegateSource);
  }
  db.RemoveInstance(::GetCurrentThreadId());
  return 0;
}

DWORD CRKEngineIdleDelegate::Pass(DWORD wait) {
  CRKSQLite& db = m_engine->DB();
  CRKEngineUpdateQueue& queue = m_engine->UpdateQueue();
  // The limits themselves still count as busy: exactly 5000 ms without input is not enough.
  // Returning the old wait means that after a pass that worked, the gate is tried every 100 ms
  // until a pass gets through.
  if (m_engine->GetApplicationUIIdleTime() <= kIdleDelegateUserIdleMs || db.IdleTime() <= kIdleDelegateDBIdleMs ||
      m_engine->ShuttingDown() || queue.HasEntries() || m_engine->UpdateQueueBusy() || queue.Paused())
    return wait;
  ++m_passes;
  const ULONGLONG start = ::GetTickCount64();
  const bool readOnly = m_engine->IsReadOnly();
  bool worked = false;
  bool postponed = false;
  VXDataGrouperManager* groups = m_engine->DataGrouperManager();
  const VXProperty* refresh = m_engine->VXPGetProperty(kIdleDelegateOptRefresh);
  if (!readOnly && groups && (!refresh || refresh->GetBool())) {
    std::vector<UINT> pending;
    groups->GetGroups(pending, true, true);
    if (!pending.empty()) {
      VXEvent heartbeat(SEventID{kIdleDelegateHeartbeat, 0}, 0, 0, nullptr, nullptr, nullptr, 100, 0);
      m_engine->EQAdd(&heartbeat);
      // A database that stays busy postpones the refresh to a later pass;
      // the thread goes on (its other duties with it).
      if (!IdleDelegateDatabaseFree(db)) {
        // Also keeps the flush below from probing the same busy database for another 500 ms.
        postponed = true;
      } else {
        m_engine->LogFile()->AddInformal(u"EngineIdleDelegate: DD", 10, __LINE__, kIdleDelegateSource);
        // One group a pass. When it reports work, the next pass follows after 100 ms and takes the
        // next pending group; otherwise the long rest applies.
        worked = groups->RefreshGroup(pending.front(), &IdleDelegateRefreshGoesOn,
                                      reinterpret_cast<ULONG_PTR>(m_engine), nullptr);
      }
    }
  }
  DWORD next = kRestWait;
  if (worked) {
    next = kWorkWait;
  } else if (!readOnly && !postponed && m_engine->GetApplicationUIIdleTime() > kIdleDelegateUserStillIdleMs &&
             IdleDelegateDatabaseFree(db)) {
    if (CRKFileHistory* history = m_engine->FileHistory()) history->Flush(true);
  }
  const DWORD took = static_cast<DWORD>(::GetTickCount64() - start);
  m_engine->Stats().UpdateAvg(u"engine.idledelegate.avg", took);
  m_engine->Stats().UpdateMax(u"engine.idledelegate.max", took);
  // The general indicator is set by a full disk as well: only an error that
  // is not a full disk is damage.
  const bool damaged = db.HasError() && !db.IsDiskFull();
  // An engine already in panic gets no second one. Code 1 stands for damage, code 3 for a full
  // disk.
  if (!m_engine->IsEngineInPanic()) {
    if (damaged)
      m_engine->EnginePanic(VXEvent(SEventID{CRKEngine5::kEventPanic, 1}, 0, 0, nullptr, nullptr, nullptr, 100, 0));
    else if (db.IsDiskFull())
      m_engine->EnginePanic(VXEvent(SEventID{CRKEngine5::kEventPanic, 3}, 0, 0, nullptr, nullptr, nullptr, 100, 0));
  }
  return next;
}
