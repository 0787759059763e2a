/*
 * Keeps a collection of files as a bit vector of ids and refills it on demand when it is marked
 * stale. Invalidation only sets a flag and posts an event; the next lookup, or an immediate
 * recalculation, goes through InnerCalculate, which picks a calculator by the collection's id. The
 * collection's data is guarded by the manager's critical section, which must be re-entrant, as
 * locked methods call others that lock again. A calculation takes the database transaction first
 * and that lock second. Date sets can share one pass over the history through a batch opened on
 * the same thread.
 */
#include "engine/catalog/RKCollection.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXCriticalSection.h"
#include "base/VXNLS.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFileSetDifference.h"
#include "engine/catalog/RKRelationStatements.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "sq/RKSQLite.h"
#include "win32/Sync.h"
#include "win32/TimeZone.h"

namespace {

// Guards the replaceable clock below, including while it runs.
std::mutex g_collectionClockMutex;
std::function<COleDateTime()> g_collectionClock;

// The date set batch the calling thread opened last.
thread_local CRKCollection::CDateSetBatch* t_collectionDateBatch = nullptr;

// Together these bound how long a calculation waits: one try of 10 ms, then up to ten rounds of 50
// ms sleep and 10 ms try, so about 610 ms for the transaction, and after it at most 500 ms for the
// lock.
constexpr DWORD kCollectionTransTryMs = 10;
constexpr int kCollectionTransRetries = 10;
constexpr DWORD kCollectionTransRetrySleepMs = 50;
constexpr DWORD kCollectionLockWaitMs = 500;

// Members of the none sets, in the order they are subtracted.
struct SCollectionNoneSet {
  int id;
  // Ids of the collections to subtract; a 0 pads a shorter list and is skipped.
  int members[3];
};
const SCollectionNoneSet kCollectionNoneSets[] = {
    {13, {11, 12, 0}},
    {34, {31, 32, 33}},
    {54, {51, 52, 53}},
};

COleDateTime CollectionDayStart(const COleDateTime& day) {
  return COleDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), 0, 0, 0);
}

// The local first and last second of a date range on the day of now (a
// week's last is the next Monday's first second, as it always was).
bool CollectionDateRange(CRKCollection::EDateRange range, const COleDateTime& now, COleDateTime& from,
                         COleDateTime& to) {
  const int dayOfWeek = now.GetDayOfWeek();
  // GetDayOfWeek counts from 1 for Sunday, while weeks here start on Monday. Sunday gives 6,
  // Monday (2) gives 0 and Wednesday (4) gives 2.
  const int daysSinceMonday = dayOfWeek == 1 ? 6 : dayOfWeek - 2;
  const COleDateTime today = CollectionDayStart(now);
  const COleDateTimeSpan lastSecond(0, 23, 59, 59);
  const COleDateTimeSpan oneSecond(0, 0, 0, 1);
  switch (range) {
    case CRKCollection::eRangeToday:
      from = today;
      to = today + lastSecond;
      return true;
    case CRKCollection::eRangeYesterday:
      from = today - COleDateTimeSpan(1, 0, 0, 0);
      to = from + lastSecond;
      return true;
    case CRKCollection::eRangeThisWeek:
      from = today - COleDateTimeSpan(daysSinceMonday, 0, 0, 0);
      // For Wednesday 15 May 2024 this week runs from Monday 13 May 00:00:00 to Monday 20 May
      // 00:00:00. The queries include both ends, so an entry stamped exactly at that midnight
      // counts in both adjoining weeks.
      to = from + COleDateTimeSpan(7, 0, 0, 0);
      return true;
    case CRKCollection::eRangeLastWeek:
      from = today - COleDateTimeSpan(daysSinceMonday + 7, 0, 0, 0);
      to = from + COleDateTimeSpan(7, 0, 0, 0);
      return true;
    case CRKCollection::eRangeThisMonth:
      from = COleDateTime(now.GetYear(), now.GetMonth(), 1, 0, 0, 0);
      // December is written out because month 13 would be no valid date. For the other months the
      // end is one second before the next month's first, which gets the month's length and leap
      // years right: February 2024 ends on the 29th at 23:59:59.
      to = now.GetMonth() == 12 ? COleDateTime(now.GetYear(), 12, 31, 23, 59, 59)
                                : COleDateTime(now.GetYear(), now.GetMonth() + 1, 1, 0, 0, 0) - oneSecond;
      return true;
    case CRKCollection::eRangeLastMonth:
      // January steps back to December of the previous year, as month 0 would be no valid date.
      from = now.GetMonth() == 1 ? COleDateTime(now.GetYear() - 1, 12, 1, 0, 0, 0)
                                 : COleDateTime(now.GetYear(), now.GetMonth() - 1, 1, 0, 0, 0);
      to = COleDateTime(now.GetYear(), now.GetMonth(), 1, 0, 0, 0) - oneSecond;
      return true;
    case CRKCollection::eRangeLastThreeMonths:
      to = today + lastSecond;
      // Counted back from the end of today and not from its start: on 15 May 2024 the range begins
      // on 15 February at 23:59:59. It is a fixed 90 days, whatever the lengths of the months.
      from = to - COleDateTimeSpan(90, 0, 0, 0);
      return true;
  }
  return false;
}

// A range's local bounds and the same in UTC, as the history stores its times.
struct SCollectionDateBounds {
  COleDateTime from, to;
  DATE fromUtc = 0;
  DATE toUtc = 0;
};

// The bounds of every range for one local day under one zone. They depend
// on nothing else, and turning them into UTC was most of a date set's cost
// at each lookup: they are kept until the local day or the zone changes.
struct SCollectionDateTable {
  // False for a table that must not be reused; its bounds may still serve the call that computed
  // it.
  bool filled = false;
  int year = 0, month = 0, day = 0;
  ULONGLONG zone = 0;
  // Indexed by the range's own value, unlike a batch's kept sets, which are indexed by the range
  // minus one.
  SCollectionDateBounds ranges[CRKCollection::eRangeLastThreeMonths + 1];
};

// Held only to compare and copy the kept table, not during the conversions. Two threads may
// therefore fill a table at the same time, and the later one replaces the earlier.
std::mutex g_collectionDateMutex;
SCollectionDateTable g_collectionDates;

SCollectionDateBounds CollectionDateBoundsNow(CRKCollection::EDateRange range, const COleDateTime& now) {
  SCollectionDateBounds bounds;
  if (!CollectionDateRange(range, now, bounds.from, bounds.to)) return bounds;
  bounds.fromUtc = static_cast<DATE>(VXNLS::LocalDateTimeToUTC(bounds.from));
  bounds.toUtc = static_cast<DATE>(VXNLS::LocalDateTimeToUTC(bounds.to));
  return bounds;
}

// The bounds of every range on the local day of now.
SCollectionDateTable CollectionDateBounds(const COleDateTime& now) {
  SCollectionDateTable table;
  auto fill = [&] {
    for (int r = CRKCollection::eRangeToday; r <= CRKCollection::eRangeLastThreeMonths; ++r)
      table.ranges[r] = CollectionDateBoundsNow(static_cast<CRKCollection::EDateRange>(r), now);
  };
  // A clock that is no valid date is converted as it comes.
  SYSTEMTIME day{};
  // Without a calendar day there is no key to keep the table under, so it is neither looked up nor
  // stored, and filled stays false.
  if (!now.GetAsSystemTime(day)) {
    fill();
    return table;
  }
  // Read before the conversions and again after them: a zone change in between would leave bounds
  // from two zones in one table.
  const ULONGLONG zone = GetComputerZoneGeneration();
  {
    std::lock_guard<std::mutex> lock(g_collectionDateMutex);
    const SCollectionDateTable& kept = g_collectionDates;
    if (kept.filled && kept.zone == zone && kept.year == day.wYear && kept.month == day.wMonth &&
        kept.day == day.wDay)
      return kept;
  }
  table.year = day.wYear;
  table.month = day.wMonth;
  table.day = day.wDay;
  table.zone = zone;
  fill();
  // Kept only when the zone the conversions saw is the one it is kept under.
  table.filled = GetComputerZoneGeneration() == zone;
  // When the zone changed meanwhile, this caller still gets the table, but the next call computes
  // a new one.
  if (table.filled) {
    std::lock_guard<std::mutex> lock(g_collectionDateMutex);
    g_collectionDates = table;
  }
  return table;
}

// The kinds of history with date sets, as a batch keeps them: -1 for another.
int CollectionDateKind(int historyType) {
  // The result is the first index into a batch's kept sets, so a new kind also needs room there. A
  // kind answered with -1 is calculated without a batch.
  switch (historyType) {
    case 1:
      return 0;
    case 2:
      return 1;
    case 100:
      return 2;
    default:
      return -1;
  }
}

}  // namespace

// The clock is called with the mutex held, so a replacement clock must not call Now or
// SetClockForTesting itself.
COleDateTime CRKCollection::Now() {
  std::lock_guard<std::mutex> lock(g_collectionClockMutex);
  return g_collectionClock ? g_collectionClock() : COleDateTime::GetCurrentTime();
}

// An empty function brings back the system time.
void CRKCollection::SetClockForTesting(std::function<COleDateTime()> clock) {
  std::lock_guard<std::mutex> lock(g_collectionClockMutex);
  g_collectionClock = std::move(clock);
}

CRKCollection::CRKCollection(CRKCollectionManager* manager, int id, DWORD flags, const std::vector<UINT>* oids)
    : m_manager(manager) {
  m_nID = id;
  m_data.TimeStamp = COleDateTime::GetCurrentTime();
  m_data.Flags = flags;
  if (oids) m_data.Oids = *oids;
  // Starts the collection stale, so that the first lookup calculates it, and posts the invalidated
  // event. With the static flag set it clears the stale flag instead, and the ids passed in stand
  // as they are. It needs m_manager already set, for the lock and the engine.
  Invalidate(false, false);
}

// Takes no lock itself: whoever copies a collection that other threads can reach must hold the
// manager's lock, as Clone does.
CRKCollection::CRKCollection(const CRKCollection& other)
    : VXGroupBase(other), m_manager(other.m_manager), m_data(other.m_data) {}

CRKCollection& CRKCollection::operator=(const CRKCollection& other) {
  if (this == &other) return *this;
  VXCriticalSectionLock lock(&other.m_manager->CriticalSection());
  VXGroupBase::operator=(other);
  m_manager = other.m_manager;
  m_data = other.m_data;
  return *this;
}

CRKCollection::~CRKCollection() = default;

// Takes nothing but the manager from this object: the new collection has id 1, no flags and no
// files. The caller owns it.
CRKCollection* CRKCollection::CreateInstance() const {
  VXCriticalSectionLock lock(&m_manager->CriticalSection());
  return new CRKCollection(m_manager, 1, 0);
}

VXGroupBase* CRKCollection::Clone() const {
  VXCriticalSectionLock lock(&m_manager->CriticalSection());
  return new CRKCollection(*this);
}

// May return an old set: Calculate can give up when the update queue is busy or when the
// transaction or the lock is not had in time. The lock is let go around the call because a
// calculation waits for the database transaction before it takes the lock.
void CRKCollection::GetOids(CBitVector& oids) {
  VXCriticalSectionLock lock(&m_manager->CriticalSection());
  if (m_data.Flags & eFlagNeedsRecalc) {
    lock.Leave();
    Calculate(false);
    lock.Enter();
  }
  oids = m_data.Oids;
}

void CRKCollection::GetOids(std::vector<UINT>& oids) {
  CBitVector set;
  GetOids(set);
  oids.clear();
  set.Convert(oids);
}

// Must be the last step of a change: with store set, other threads can alter the collection while
// the lock is released, so nothing read before the call may be relied on after it.
void CRKCollection::MarkChangedAndStore(bool changed, bool store) {
  // The caller holds the lock once; it is let go before the store.
  if (!changed) return;
  m_data.Flags |= eFlagModified;
  if (store) {
    m_manager->CriticalSection().Leave();
    Store();
    m_manager->CriticalSection().Enter();
  }
}

void CRKCollection::AddFile(UINT oid, bool store) {
  VXCriticalSectionLock lock(&m_manager->CriticalSection());
  // Tested before the bit is set; a file already in the set neither marks the collection nor
  // causes a store.
  const bool changed = !m_data.Oids.Test(oid);
  m_data.Oids.Set(oid, 32);
  MarkChangedAndStore(changed, store);
}

void CRKCollection::AddFiles(const std::vector<UINT>& oids, bool store) {
  VXCriticalSectionLock lock(&m_manager->CriticalSection());
  // Grown once to the size the sets of one file each would end at, instead
  // of again at every word that ascending ids reach.
  UINT end = 0;
  // Finds the size that holds the highest id: ids 3, 70 and 12 give 71. npos is left out, as it is
  // no file's id and adding one to it gives no usable size.
  for (UINT oid : oids)
    if (oid != CBitVector::npos && oid >= end) end = oid + 1;
  // Only ever grows the vector; shrinking it would drop files with higher ids.
  if (end > m_data.Oids.Size()) m_data.Oids.Resize(end);
  bool changed = false;
  for (UINT oid : oids) {
    if (m_data.Oids.Test(oid)) continue;
    m_data.Oids.Set(oid);
    changed = true;
  }
  MarkChangedAndStore(changed, store);
}

void CRKCollection::RemoveFile(UINT oid, bool store) {
  VXCriticalSectionLock lock(&m_manager->CriticalSection());
  const bool changed = m_data.Oids.Test(oid);
  m_data.Oids.Clear(oid);
  MarkChangedAndStore(changed, store);
}

void CRKCollection::RemoveFiles(const std::vector<UINT>& oids, bool store) {
  if (oids.empty()) return;
  VXCriticalSectionLock lock(&m_manager->CriticalSection());
  bool changed = false;
  for (UINT oid : oids) {
    // An absent file, or one listed twice, is passed over, so the collection is marked only if
    // some file really left it.
    if (!m_data.Oids.Test(oid)) continue;
    m_data.Oids.Clear(oid);
    changed = true;
  }
  MarkChangedAndStore(changed, store);
}

void CRKCollection::ToggleFile(UINT oid, bool store) {
  VXCriticalSectionLock lock(&m_manager->CriticalSection());
  m_data.Oids.Toggle(oid);
  MarkChangedAndStore(true, store);
}

// An id listed twice is flipped twice and ends as it began. The collection is marked modified
// without comparing the sets.
void CRKCollection::ToggleFiles(const std::vector<UINT>& oids, bool store) {
  VXCriticalSectionLock lock(&m_manager->CriticalSection());
  for (UINT oid : oids) m_data.Oids.Toggle(oid);
  MarkChangedAndStore(true, store);
}

bool CRKCollection::Store() {
  VXCriticalSectionLock lock(&m_manager->CriticalSection());
  // Cleared before the row is built, so that a change made meanwhile marks
  // it again; put back when the row could not be written.
  const bool wasModified = (m_data.Flags & eFlagModified) != 0;
  m_data.Flags &= ~eFlagModified;
  // Copied under the lock, since the write below runs without it and finds the collection by its
  // id.
  const int id = m_nID;
  lock.Leave();
  const bool stored = m_manager->StoreCollection(id);
  if (!stored && wasModified) {
    lock.Enter();
    m_data.Flags |= eFlagModified;
  }
  return stored;
}

void CRKCollection::Invalidate(bool recalculateNow, bool recurse) {
  VXCriticalSectionLock lock(&m_manager->CriticalSection());
  // A static collection can't become stale. It returns before the recursion, so its children are
  // not reached through it.
  if (m_data.Flags & eFlagStatic) {
    m_data.Flags &= ~eFlagNeedsRecalc;
    return;
  }
  const bool wasStale = (m_data.Flags & eFlagNeedsRecalc) != 0;
  m_data.Flags |= eFlagNeedsRecalc;
  // A collection already stale posts no second event, which keeps repeated invalidations from
  // flooding the queue; a dynamic one posts at each call.
  if (!wasStale || (m_data.Flags & eFlagDynamic))
    m_manager->Engine()->EQAdd(eEventGroupCollection, eEventInvalidated, static_cast<UINT>(m_nID), 0, nullptr,
                               nullptr, 0);
  if (recurse) {
    for (VXGroupBase* child : m_Children) static_cast<CRKCollection*>(child)->Invalidate(recalculateNow, recurse);
  }
  if (recalculateNow) {
    lock.Leave();
    Calculate(true);
  }
}

// The value of force makes no difference: InnerCalculate ignores it, so a forced call can also
// give up and leave the collection stale.
void CRKCollection::Calculate(bool force) { InnerCalculate(force); }

// Refills the set inside a transaction and with the lock held. When either can't be had in time,
// the set and its stale flag stay untouched and the next lookup tries again.
void CRKCollection::InnerCalculate(bool /*force*/) {
  CRKEngine5* engine = m_manager->Engine();
  VXCriticalSectionLock lock(&m_manager->CriticalSection());
  if (m_data.Flags & eFlagStatic) {
    m_data.Flags &= ~eFlagNeedsRecalc;
    return;
  }
  // Background work goes first: the collection stays stale, unless it was
  // never calculated or it is the pending write-back set.
  CRKEngineUpdateQueue& queue = engine->UpdateQueue();
  if ((queue.Busy() || queue.Paused()) && !m_data.NeverCalculated && m_nID != 5) return;
  // Kept to tell afterwards whether the calculation changed anything.
  const CBitVector oldSet = m_data.Oids;
  lock.Leave();

  CTZLogfileMethodTracker tracker(engine->Log(), 10, u"CRKCollection::InnerCalculate", __LINE__, RK_SOURCE_FILE);
  if (engine->Log()->GetLogLevel() >= 10)
    engine->Log()->AddFormat(u"\t [%lu] '%s'", 10, __LINE__, RK_SOURCE_FILE, static_cast<ULONG>(m_nID),
                             m_strName);

  CSQLiteTransaction transaction(&engine->DB(), true, u"CRKCollection::InnerCalculate", __LINE__);
  bool began = transaction.TryBeginTrans(kCollectionTransTryMs);
  for (int retry = 0; !began && retry < kCollectionTransRetries; ++retry) {
    Sleep(kCollectionTransRetrySleepMs);
    began = transaction.TryBeginTrans(kCollectionTransTryMs);
  }
  bool locked = false;
  if (began) {
    // The wait is limited because the thread holding the lock may itself be waiting for the
    // database; waiting without end while holding the transaction could block both.
    locked = lock.TryEnter(kCollectionLockWaitMs);
    // Nothing was written yet; this only ends the transaction so that others can have the
    // database.
    if (!locked) transaction.Commit();
  }
  if (!began || !locked) {
    if (engine->Log()->GetLogLevel() >= 50)
      engine->Log()->AddFormat(u"CRKCollection::InnerCalculate: Failed to get transaction or CS lock for '%s'", 2,
                               __LINE__, RK_SOURCE_FILE, m_strName);
  } else {
    engine->EQAdd(eEventGroupCollection, eEventCalcStart, 0, 0, nullptr, nullptr, 0);
    // Cleared before the calculator runs, so that a lookup of this same collection from inside it
    // reads the set and does not start a second calculation.
    m_data.Flags &= ~eFlagNeedsRecalc;
    const ULONGLONG start = GetTickCount64();
    const int id = m_nID;
    // The id ranges do not overlap, so the order of the tests does not matter. For the date sets
    // the offset is the range: 73 is history type 1 with range 3, and 117 is type 100 with range
    // 7. An id outside all of them keeps its files and just stops being stale.
    if (id >= 11000 && id <= 19998) {
      CalcLabel();
    } else if (id >= 100010 && id <= 104999) {
      CalcRelations();
    } else if (id >= 200000 && id <= 5200000) {
      CalcAnno();
    } else if (id >= 10000 && id <= 10007) {
      CalcRating();
    } else if (id >= 100000 && id <= 100002) {
      CalcRelations();
    } else if (id == 5) {
      CalcPendingWB();
    } else if (id == 13 || id == 34 || id == 54) {
      CalcNoneSet();
    } else if (id >= 71 && id <= 77) {
      CalcFileHist(1, static_cast<EDateRange>(id - 70));
    } else if (id >= 91 && id <= 97) {
      CalcFileHist(2, static_cast<EDateRange>(id - 90));
    } else if (id >= 111 && id <= 117) {
      CalcFileHist(100, static_cast<EDateRange>(id - 110));
    }
    const bool changed = oldSet != m_data.Oids;
    transaction.Commit();
    // Events and timing are for real changes only. A first calculation that ends with the same
    // files leaves NeverCalculated as it was, so a busy queue does not hold back the next one
    // either.
    if (changed) {
      m_data.NeverCalculated = false;
      engine->EQAdd(eEventGroupEngine, eEventChanged, static_cast<UINT>(id), 0, nullptr, nullptr, 0);
      const DWORD elapsed = static_cast<DWORD>(GetTickCount64() - start);
      engine->Stats().UpdateAvg(u"collections.calc.avg", elapsed);
      engine->Stats().UpdateMax(u"collections.calc.max", elapsed);
    }
  }
  engine->EQAdd(eEventGroupCollection, eEventCalcEnd, 0, 0, nullptr, nullptr, 0);
}

bool CRKCollection::NeedsRecalc() const {
  VXCriticalSectionLock lock(&m_manager->CriticalSection());
  return (m_data.Flags & eFlagNeedsRecalc) != 0;
}

bool CRKCollection::IsDynamic() const {
  VXCriticalSectionLock lock(&m_manager->CriticalSection());
  return (m_data.Flags & eFlagDynamic) != 0;
}

bool CRKCollection::IsMutable() const {
  VXCriticalSectionLock lock(&m_manager->CriticalSection());
  return (m_data.Flags & eFlagMutable) != 0;
}

// As with GetOids, the answer may come from the old set when the calculation could not run.
bool CRKCollection::ContainsFile(UINT oid) {
  VXCriticalSectionLock lock(&m_manager->CriticalSection());
  if (m_data.Flags & eFlagNeedsRecalc) {
    lock.Leave();
    Calculate(false);
    lock.Enter();
  }
  return m_data.Oids.Test(oid);
}

// ---- calculators (run inside InnerCalculate, the lock held)

void CRKCollection::CalcNoneSet() {
  CRKEngine5* engine = m_manager->Engine();
  engine->EQAdd(eEventGroupActivity, 0, 0, 0, nullptr, nullptr, 0);
  CBitVector all;
  engine->GetFiles(all);
  // Starts from all files and takes away those of each member. With files 1 to 4, file 1 in
  // collection 11 and file 3 in collection 12, collection 13 ends up with 2 and 4.
  for (const SCollectionNoneSet& entry : kCollectionNoneSets) {
    if (entry.id != m_nID) continue;
    for (int member : entry.members) {
      if (member == 0) continue;
      CRKCollection* collection = m_manager->GetCollection(member, true);
      // A member that does not exist counts as empty.
      if (!collection) continue;
      CBitVector set;
      // Calculates a stale member first, nested in this calculation; the lock taken by
      // InnerCalculate stays held throughout.
      collection->GetOids(set);
      if (!set.IsEmpty()) rk::SubtractFiles(all, set);
    }
  }
  m_data.Oids = std::move(all);
}

void CRKCollection::CalcFileHist(int historyType, EDateRange range) {
  CRKEngine5* engine = m_manager->Engine();
  const COleDateTime now = Now();
  engine->EQAdd(eEventGroupActivity, 0, 0, 0, nullptr, nullptr, 0);
  // Emptied before anything can fail, so the early returns below leave an empty set and not the
  // files of an earlier day.
  m_data.Oids.Reset();
  // Run for every stale date set at each lookup: prepared once.
  static constexpr char16_t kSql[] =
      u"SELECT DISTINCT oid FROM filehist WHERE (type = ?1) AND (ts BETWEEN ?2 AND ?3) ORDER BY ts DESC";
  const CRKSQLite::CPreparedStatementHolder reused(
      rkrelation::RelationQueriesNamed(engine->DB(), u"col_filehist", kSql));
  if (!reused) return;
  CRKSQLite::CStatement& statement = *reused.Get();
  if (range < eRangeToday || range > eRangeLastThreeMonths) return;
  // One reading of the clock gives the bounds of every range, so sets filled together agree on the
  // day. The table is a local copy, and bounds refers into it.
  const SCollectionDateTable dates = CollectionDateBounds(now);
  const SCollectionDateBounds& bounds = dates.ranges[range];
  const int kind = CollectionDateKind(historyType);
  CDateSetBatch* batch = kind >= 0 ? ActiveDateSetBatch(*m_manager) : nullptr;
  // Most ranges hold no history of their kind. Whether one does is told by a
  // probe without the temporary tables that the sorting query opens at each
  // run; an empty range leaves the set as the query would, empty.
  static constexpr char16_t kProbeSql[] =
      u"SELECT 1 FROM filehist WHERE (type = ?1) AND (ts BETWEEN ?2 AND ?3) LIMIT 1";
  auto holdsNone = [&](DATE fromUtc, DATE toUtc) {
    const CRKSQLite::CPreparedStatementHolder probe(
        rkrelation::RelationQueriesNamed(engine->DB(), u"col_filehist_probe", kProbeSql));
    // Without a probe the answer is false, which sends the caller on to the real query; true would
    // leave out files that may exist.
    if (!probe) return false;
    probe->BindInt(1, historyType);
    probe->BindDouble(2, fromUtc);
    probe->BindDouble(3, toUtc);
    return probe->Execute(true) == 0;
  };
  // The sets of the ranges from the rows of the widest span they make up,
  // each kept in the batch; false, keeping nothing, when the rows could not
  // all be read.
  auto fillTogether = [&](const std::vector<std::pair<int, SCollectionDateBounds>>& ranges, CDateSetBatch& into) {
    // The span also covers any gap between the ranges. With yesterday and last month asked for on
    // the 20th, the rows in between are read too and land in neither set.
    DATE lowest = ranges.front().second.fromUtc, highest = ranges.front().second.toUtc;
    for (const auto& [r, b] : ranges) {
      lowest = std::min(lowest, b.fromUtc);
      highest = std::max(highest, b.toUtc);
    }
    std::vector<CBitVector> sets(ranges.size());
    // With no row in the whole span, the sets are kept empty, which is a valid result and saves
    // the siblings their own probes.
    if (!holdsNone(lowest, highest)) {
      static constexpr char16_t kRowsSql[] =
          u"SELECT oid, ts FROM filehist WHERE (type = ?1) AND (ts BETWEEN ?2 AND ?3)";
      const CRKSQLite::CPreparedStatementHolder rows(
          rkrelation::RelationQueriesNamed(engine->DB(), u"col_filehist_span", kRowsSql));
      if (!rows) return false;
      rows->BindInt(1, historyType);
      rows->BindDouble(2, lowest);
      rows->BindDouble(3, highest);
      int step = rows->Step();
      // 100 is SQLite's code for a row and 101 for the end of the rows; any other code is an
      // error.
      for (; step == 100; step = rows->Step()) {
        const UINT oid = static_cast<UINT>(rows->GetInt(0));
        const double ts = rows->GetDouble(1);
        // Ranges overlap, so one row can go into several sets: an entry of today belongs to this
        // week and this month as well.
        for (size_t k = 0; k < ranges.size(); ++k)
          if (ts >= ranges[k].second.fromUtc && ts <= ranges[k].second.toUtc) sets[k].Set(oid, 32);
      }
      if (step != 101) return false;
    }
    // Reached only once every row was read, so the batch never keeps a partly filled set.
    for (size_t k = 0; k < ranges.size(); ++k) {
      CDateSetBatch::SKept& kept = into.m_kept[kind][ranges[k].first - 1];
      kept.held = true;
      kept.fromUtc = ranges[k].second.fromUtc;
      kept.toUtc = ranges[k].second.toUtc;
      kept.oids = std::move(sets[k]);
    }
    return true;
  };
  bool filled = false;
  if (batch) {
    CDateSetBatch::SKept& mine = batch->m_kept[kind][range - 1];
    // The bounds must match exactly: a set kept before midnight is not used for the day after.
    if (mine.held && mine.fromUtc == bounds.fromUtc && mine.toUtc == bounds.toUtc) {
      m_data.Oids = std::move(mine.oids);
      // A kept set serves once. If the collection is invalidated and calculated again within the
      // batch, it reads the history anew.
      mine = CDateSetBatch::SKept();
      filled = true;
    }
  }
  if (!filled && batch) {
    // The ranges of the kind still stale besides this one: one pass over
    // the rows of all of them fills each.
    const int base = m_nID - static_cast<int>(range);
    // With id 73 and range 3 the base is 70, so the siblings are 71 to 77 without 73 itself.
    std::vector<std::pair<int, SCollectionDateBounds>> together{{static_cast<int>(range), bounds}};
    for (int other = eRangeToday; other <= eRangeLastThreeMonths; ++other) {
      if (other == static_cast<int>(range)) continue;
      const CRKCollection* sibling = m_manager->GetCollection(base + other, true);
      // A sibling that is not stale already has its files and would never collect a kept set.
      if (!sibling || !(sibling->Data().Flags & eFlagNeedsRecalc)) continue;
      together.emplace_back(other, dates.ranges[other]);
    }
    // Alone, this range gains nothing from the shared pass and takes the single query below, as it
    // does when the pass fails.
    if (together.size() > 1) filled = fillTogether(together, *batch);
    if (filled) {
      CDateSetBatch::SKept& mine = batch->m_kept[kind][range - 1];
      m_data.Oids = std::move(mine.oids);
      mine = CDateSetBatch::SKept();
    }
  }
  if (!filled && !holdsNone(bounds.fromUtc, bounds.toUtc)) {
    statement.BindInt(1, historyType);
    statement.BindDouble(2, bounds.fromUtc);
    statement.BindDouble(3, bounds.toUtc);
    statement.ExecuteAndFetch(m_data.Oids);
  }
  // Both ends in ISO form: the log is read across locales.
  if (engine->Log()->GetLogLevel() >= 50)
    engine->Log()->AddFormat(u"CalcFileHist: from %s to %s - %lu results.", 50, __LINE__, RK_SOURCE_FILE,
                             VXNLS::FormatDateTimeISO8601(bounds.from), VXNLS::FormatDateTimeISO8601(bounds.to),
                             static_cast<ULONG>(m_data.Oids.Count()));
}

// ---- date sets filled together

CRKCollection::CDateSetBatch::CDateSetBatch(CRKCollectionManager& manager)
    : m_manager(manager), m_outer(t_collectionDateBatch) {
  // A batch nested in one for the same manager stays inactive, and the outer one goes on
  // collecting the sets.
  for (const CDateSetBatch* outer = m_outer; outer; outer = outer->m_outer)
    if (&outer->m_manager == &manager) return;
  CRKSQLite::SInstanceData* instance = manager.Engine()->DB().GetInstance();
  m_transaction = instance ? instance->TransactionId() : 0;
  // Without an open transaction the history could change between two lookups, so no batch is kept
  // and each date set reads for itself.
  if (m_transaction == 0) return;
  m_active = true;
  t_collectionDateBatch = this;
}

// Puts back the batch that was current before, so batches must end in the reverse order of their
// opening and on the same thread, as local objects do.
CRKCollection::CDateSetBatch::~CDateSetBatch() {
  if (m_active) t_collectionDateBatch = m_outer;
}

// Looks only at the innermost active batch. Once the database is in another transaction than the
// one the batch began in, its kept sets are no longer offered, as the history may have changed
// since.
CRKCollection::CDateSetBatch* CRKCollection::ActiveDateSetBatch(CRKCollectionManager& manager) {
  CDateSetBatch* batch = t_collectionDateBatch;
  if (!batch || !batch->m_active || &batch->m_manager != &manager) return nullptr;
  CRKSQLite::SInstanceData* instance = manager.Engine()->DB().GetInstance();
  if (!instance || instance->TransactionId() != batch->m_transaction) return nullptr;
  return batch;
}

void CRKCollection::CalcPendingWB() {
  // The files with values waiting for write-back in the store's language:
  // marked values, and the rows of removed values still to be written.
  CRKEngine5* engine = m_manager->Engine();
  const CString lang = engine->Metabase().LangID();
  m_data.Oids.Reset();
  const char16_t* const queries[] = {
      u"SELECT DISTINCT oid FROM md_tag_data WHERE ((flags & (1|2|4)) <> 0) AND IFNULL(lang,'') = ?1",
      u"SELECT DISTINCT oid FROM md_tag_data_wb WHERE IFNULL(lang,'') = ?1",
  };
  for (const char16_t* sql : queries) {
    CRKSQLite::CStatement statement(&engine->DB());
    // A query that can't be prepared is skipped, and the files of the other one still count.
    if (statement.Prepare(sql) != 0) continue;
    statement.BindString(1, lang);
    // Fetched apart and then merged, so that the second query adds to the first one's files; a
    // file found by both is in the set once.
    CBitVector found;
    statement.ExecuteAndFetch(found);
    m_data.Oids |= found;
  }
}
