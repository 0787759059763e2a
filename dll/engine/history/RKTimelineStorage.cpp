// The timeline's table: creating it, loading the tree from its rows (on the
// opening thread or on a loader behind it), rebuilding both from the
// catalogue, and writing single nodes through.
#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXEvent.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKStats.h"
#include "engine/history/RKTimeline.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/metabase/MBNamedStatement.h"
#include "sq/RKSQLite.h"
#include "ui/WinUser.h"
#include "win32/Afx.h"

namespace {

constexpr DWORD kTimelineStorageSuccess = 10001;
constexpr DWORD kTimelineStorageFailed = 10000;
constexpr UINT kTimelineStorageEventGroup = 10000;
constexpr UINT kTimelineStorageNodeAdded = 420;
constexpr UINT kTimelineStorageNodeUpdated = 421;
constexpr UINT kTimelineStorageNodeRemoved = 422;
constexpr UINT kTimelineStorageRebuildBegun = 423;
constexpr UINT kTimelineStorageRebuildEnded = 424;
constexpr int kTimelineStorageEventPriority = 100;  // as the engine raises its own
constexpr UINT kTimelineStorageProgressGroup = 110;
constexpr int kTimelineStorageProgressPriority = 100;
constexpr ULONGLONG kTimelineStorageProgressMs = 2000;
constexpr UINT kTimelineStorageProgressRows = 50;
constexpr UINT kTimelineStorageMemFileSize = 131072;
constexpr UINT kTimelineStorageMemFileGrowth = 4096;
// A rebuild's one buffer for all forms: a day of a million files' ids takes 125 KB.
constexpr UINT kTimelineStorageWholeGrowth = 65536;
constexpr const char16_t* kTimelineStorageTable =
    u"CREATE TABLE timeline (oid INTEGER PRIMARY KEY, tid INTEGER, ts REAL, pid INTEGER, bdata BLOB)";
// In the table's own order: sorted by parent in SQL, every row's bytes would
// pass through the sorter (hundreds of megabytes, spilled to temporary files).
constexpr const char16_t* kTimelineStorageSelect = u"SELECT pid,bdata,oid FROM timeline WHERE tid = ?1 ORDER BY oid";
constexpr const char16_t* kTimelineStorageAnyRow = u"SELECT 1 FROM timeline WHERE tid = ?1 LIMIT 1";
constexpr const char16_t* kTimelineStorageInsert = u"INSERT INTO timeline (tid,ts,pid,bdata) VALUES(?1,?2,?3,?4)";
// A rebuilt node's row, written once with the id its form already holds.
constexpr const char16_t* kTimelineStorageInsertWhole =
    u"INSERT INTO timeline (oid,tid,ts,pid,bdata) VALUES(?1,?2,?3,?4,?5)";
constexpr const char16_t* kTimelineStorageLargestId = u"SELECT max(oid) FROM timeline";
constexpr const char16_t* kTimelineStorageUpdate =
    u"UPDATE timeline SET ts=?2, pid=?3, bdata=?4 WHERE tid= ?5 AND oid = ?1";
constexpr const char16_t* kTimelineStorageDelete = u"DELETE FROM timeline WHERE tid = ?1 AND oid = ?2";
constexpr const char16_t* kTimelineStorageDeleteAll = u"DELETE FROM timeline WHERE tid = ?1";

// A library exception gives its code, an MFC one 10003, anything else
// 10002; each is logged with the operation's line, and threw (when given) is set.
template <typename Body>
DWORD TimelineStorageGuard(CTZLLogfile* log, int line, Body body, bool* threw = nullptr) {
  DWORD result = 10002;
  try {
    return body();
  } catch (const CRKException& e) {
    log->AddError(&e, line, RK_SOURCE_FILE);
    result = e.GetCode();
  } catch (const CException& e) {
    log->AddError(&e, line, RK_SOURCE_FILE);
    result = 10003;
  } catch (...) {
    log->AddError(u"...", line, RK_SOURCE_FILE);
  }
  if (threw) *threw = true;
  return result;
}

VXBlob TimelineStorageForm(const CRKTimelineNode& node) {
  CRKMemFile file(false, kTimelineStorageMemFileSize, kTimelineStorageMemFileGrowth);
  node.Store(&file);
  VXBlob blob;
  file.Detach(blob);
  return blob;
}

// Every two seconds of a long load on the opening thread: its progress
// event, and a look at the thread's queue so that it counts as responsive.
void TimelineStorageProgress(CRKEngine5* engine, ULONGLONG& lastProgress) {
  const ULONGLONG now = engine->GetTickCount64();
  if (now - lastProgress <= kTimelineStorageProgressMs) return;
  VXEvent progress(SEventID{kTimelineStorageProgressGroup, 0}, 0, 0, nullptr, nullptr, nullptr,
                   kTimelineStorageProgressPriority, 0);
  engine->SendEvent(&progress);
  lastProgress = now;
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
}

// The largest row id of the table, 0 when it is empty: the next insert
// without an id takes the one after it.
bool TimelineStorageLargestId(CRKSQLite& db, __int64& largest) {
  CRKSQLite::CStatement select(&db);
  if (select.Prepare(kTimelineStorageLargestId) != 0 || select.Execute() != 100) return false;
  largest = select.GetInt(0);
  return true;
}

int TimelineStorageParentId(const CRKTimelineNode& node) { return node.Parent() ? node.Parent()->ID() : 0; }

// A stored row as read: its node decoded, or what decoding it threw.
struct TimelineStorageRow {
  int parentId = 0;
  __int64 oid = 0;
  std::unique_ptr<CRKTimelineNode> node;
  std::exception_ptr failure;
};

void TimelineStorageAttach(CRKTimeline::SData& tree, std::vector<TimelineStorageRow>& rows) {
  // By parent, then row: parents have the smaller ids and come first; a row
  // whose parent is not among them is an orphan and stays out of the tree.
  std::sort(rows.begin(), rows.end(), [](const TimelineStorageRow& a, const TimelineStorageRow& b) {
    return a.parentId != b.parentId ? a.parentId < b.parentId : a.oid < b.oid;
  });
  std::unordered_map<int, CRKTimelineNode*> read;
  read.reserve(rows.size());
  CRKTimelineNode* lastParent = nullptr;
  for (TimelineStorageRow& row : rows) {
    if (row.failure) std::rethrow_exception(row.failure);
    CRKTimelineNode* parent = nullptr;
    if (row.parentId == 0) {
      parent = tree.root.get();
    } else if (lastParent && lastParent->ID() == row.parentId) {
      parent = lastParent;
    } else if (auto found = read.find(row.parentId); found != read.end()) {
      parent = found->second;
    }
    if (!parent) continue;
    lastParent = parent;
    CRKTimelineNode* added = row.node.release();
    parent->AddChild(added, true);
    read[added->ID()] = added;
    tree.nodesByKey[added->Data().key] = added;
    tree.nodesById[added->ID()] = added;
  }
}

}  // namespace

DWORD CRKTimeline::Create() {
  CTZLLogfile* log = m_data.engine->LogFile();
  DWORD result = TimelineStorageGuard(log, __LINE__, [&]() -> DWORD {
    Close();
    return static_cast<DWORD>(CRKSQLite::MapRKERR(m_data.engine->DB().Execute(kTimelineStorageTable)));
  });
  if (result != kTimelineStorageSuccess) {
    log->AddError(result, u"Creating timeline table", __LINE__, RK_SOURCE_FILE);
    return result;
  }
  return Open(1);
}

// The stored rows read on a thread of its own behind an opening. Waiters
// are let go once the tree is whole (or the load stopped); the thread's
// own handle on the database is closed before it ends.
class CRKTimeline::CLoad {
 public:
  CLoad(CRKTimeline& timeline, int timelineId, std::function<void()> hook)
      : m_worker([this, &timeline, timelineId, hook = std::move(hook)] { Run(timeline, timelineId, hook); }) {}
  ~CLoad() { Stop(); }
  CLoad(const CLoad&) = delete;
  CLoad& operator=(const CLoad&) = delete;

  // Until the load ended; at once on the loader's own thread.
  void Wait(std::atomic<int>& waiters) {
    if (m_thread.load() == GetCurrentThreadId()) return;
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_done) return;
    ++waiters;
    m_ended.wait(lock, [this] { return m_done; });
    --waiters;
  }
  bool Stopping() const { return m_stop.load(); }
  // The walk ends at its next row; its thread is waited for.
  void Stop() {
    m_stop.store(true);
    std::lock_guard<std::mutex> join(m_joinLock);
    if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id()) m_worker.join();
  }

 private:
  void Run(CRKTimeline& timeline, int timelineId, const std::function<void()>& hook) {
    m_thread.store(GetCurrentThreadId());
    CRKEngine5* engine = timeline.m_data.engine;
    TimelineStorageGuard(engine->LogFile(), __LINE__, [&]() -> DWORD {
      if (hook) hook();
      timeline.LoadStored(timelineId, &m_stop);
      return kTimelineStorageSuccess;
    });
    engine->DB().RemoveInstance(GetCurrentThreadId());
    // Released after the tree is whole: a caller that finds no load running
    // sees every node the load made.
    timeline.m_loading.store(false, std::memory_order_release);
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_done = true;
    }
    m_ended.notify_all();
  }

  std::mutex m_lock;  // m_done
  std::condition_variable m_ended;
  bool m_done = false;
  std::atomic<bool> m_stop{false};
  std::atomic<DWORD> m_thread{0};
  std::mutex m_joinLock;
  std::thread m_worker;  // last: it starts once the rest is made
};

DWORD CRKTimeline::Open(int timelineId, bool behind) {
  CTZLLogfile* log = m_data.engine->LogFile();
  CTZLogfileMethodTracker tracker(log, 10, u"CRKTimeline::Open", __LINE__, RK_SOURCE_FILE);
  const ULONGLONG start = m_data.engine->GetTickCount64();
  const DWORD result = TimelineStorageGuard(log, __LINE__, [&]() -> DWORD {
    Close();
    m_data.timelineId = timelineId;
    const bool writable = !m_data.engine->IsReadOnly();
    // A missing timeline is rebuilt here, in the caller's transaction, as
    // the opening always did: only stored rows are left to the loader.
    // With a rollback journal (a file on a remote volume) a writer that
    // spills its cache locks readers out, and a loader that gave up would
    // leave an empty tree for that writer to add to: it loads here then.
    if (behind && (!writable || (HasStoredRows(timelineId) && WritesAheadOfLog()))) {
      VXCriticalSectionLock lock(&m_loadLock);
      m_loading.store(true, std::memory_order_release);
      m_load = std::make_shared<CLoad>(*this, timelineId, m_loadHook);
      return kTimelineStorageSuccess;
    }
    if (LoadRows(timelineId) == 0 && writable) {
      log->AddInformal(u"No stored timeline found, creating timeline from database", 2, __LINE__, RK_SOURCE_FILE);
      RebuildTimeLine(1, 0, 0, 0);
    }
    m_data.root->SortChildren(true);
    CountLoadTime(start);
    return kTimelineStorageSuccess;
  });
  if (result != kTimelineStorageSuccess) log->AddError(result, u"", __LINE__, RK_SOURCE_FILE);
  return result;
}

void CRKTimeline::LoadStored(int timelineId, const std::atomic<bool>* stop) {
  CTZLLogfile* log = m_data.engine->LogFile();
  CTZLogfileMethodTracker tracker(log, 10, u"CRKTimeline::Open", __LINE__, RK_SOURCE_FILE);
  const ULONGLONG start = m_data.engine->GetTickCount64();
  const DWORD result = TimelineStorageGuard(log, __LINE__, [&]() -> DWORD {
    // Whole or not at all to a reader that takes the lock.
    VXCriticalSectionLock lock(&m_data.lock);
    LoadRows(timelineId, stop);
    m_data.root->SortChildren(true);
    CountLoadTime(start);
    return kTimelineStorageSuccess;
  });
  if (result != kTimelineStorageSuccess) log->AddError(result, u"", __LINE__, RK_SOURCE_FILE);
}

void CRKTimeline::CountLoadTime(ULONGLONG start) {
  CRKStats& stats = m_data.engine->Stats();
  CRKStats::SData loadTime = stats.Snapshot(u"timeline.loadtime");
  CString unit;
  unit.Format(u"%lums", static_cast<DWORD>(m_data.engine->GetTickCount64() - start));
  loadTime.Unit = unit.GetString();
  stats.Add(u"timeline.loadtime", &loadTime);
  stats.Dump(m_data.engine->LogFile(), u"timeline.loadtime", u"#STS#: ");
}

bool CRKTimeline::HasStoredRows(int timelineId) {
  CRKSQLite::CStatement select(&m_data.engine->DB());
  if (select.Prepare(kTimelineStorageAnyRow) != 0) return false;
  select.BindInt(1, timelineId);
  return select.Execute() == 100;
}

bool CRKTimeline::WritesAheadOfLog() {
  if (m_assumedRollbackJournal) return false;
  CRKSQLite::CStatement pragma(&m_data.engine->DB());
  if (pragma.Prepare(u"PRAGMA journal_mode") != 0 || pragma.Execute() != 100) return false;
  return pragma.GetString(0).CompareNoCase(u"wal") == 0;
}

void CRKTimeline::WaitForLoad() {
  if (!m_loading.load(std::memory_order_acquire)) return;
  std::shared_ptr<CLoad> load;
  {
    VXCriticalSectionLock lock(&m_loadLock);
    load = m_load;
  }
  if (load) load->Wait(m_loadWaiters);
}

void CRKTimeline::StopLoad() {
  std::shared_ptr<CLoad> load;
  {
    VXCriticalSectionLock lock(&m_loadLock);
    load = m_load;
  }
  if (load) load->Stop();
}

bool CRKTimeline::LoadStoppingForTesting() {
  VXCriticalSectionLock lock(&m_loadLock);
  return m_load && m_load->Stopping();
}

void CRKTimeline::SetLoadHookForTesting(std::function<void()> hook) {
  VXCriticalSectionLock lock(&m_loadLock);
  m_loadHook = std::move(hook);
}

UINT CRKTimeline::LoadRows(int timelineId, const std::atomic<bool>* stop) {
  CRKEngine5* engine = m_data.engine;
  VXCriticalSectionLock lock(&m_data.lock);
  CRKSQLite::CStatement select(&engine->DB());
  if (select.Prepare(kTimelineStorageSelect) != 0) return 0;
  select.BindInt(1, timelineId);
  std::vector<TimelineStorageRow> rows;
  ULONGLONG lastProgress = engine->GetTickCount64();
  // One file for every row, the row's bytes copied straight into its buffer:
  // a day's row holds its files' bits from the first file on, and a million
  // files make hundreds of megabytes, which are not to be copied twice more.
  CRKMemFile file(false, kTimelineStorageMemFileSize, kTimelineStorageMemFileGrowth);
  int step = select.Execute(true);
  for (; step == 100; step = select.Step(true)) {
    if (stop && stop->load()) return static_cast<UINT>(rows.size());
    TimelineStorageRow& row = rows.emplace_back();
    row.parentId = static_cast<int>(select.GetInt(0));
    row.oid = select.GetInt(2);
    row.node = std::make_unique<CRKTimelineNode>(this);
    const BYTE* data = nullptr;
    UINT bytes = 0;
    select.GetBlobBytes(1, data, bytes);
    try {
      file.Attach(data, bytes);
      row.node->Load(&file);
    } catch (...) {
      // Thrown when the tree reaches this row: the rows before it in the
      // tree's order are in the tree then, as when the table handed them sorted.
      row.failure = std::current_exception();
    }
    if (!stop && rows.size() % kTimelineStorageProgressRows == 0) TimelineStorageProgress(engine, lastProgress);
  }
  // The table sorted its rows before handing out the first: a read that
  // fails on the way gives none.
  if (step != 101) return 0;
  TimelineStorageAttach(m_data, rows);
  return static_cast<UINT>(rows.size());
}

bool CRKTimeline::RebuildTimeLine(int timelineId, UINT /*tagId*/, UINT /*start*/, UINT /*length*/) {
  CRKEngine5* engine = m_data.engine;
  CTZLLogfile* log = engine->LogFile();
  CTZLogfileMethodTracker tracker(log, 10, u"CRKTimeline::RebuildTimeLine", __LINE__, RK_SOURCE_FILE);
  if (timelineId != 1) {
    log->AddError(u"Only the calendar timeline (1) can be rebuilt", __LINE__, RK_SOURCE_FILE);
    return false;
  }
  bool success = false;
  // A failed rebuild reads the rows again: what the caller's transaction
  // holds back must be in them.
  WriteHeldDays();
  const DWORD guarded = TimelineStorageGuard(log, __LINE__, [&]() -> DWORD {
    Close();
    CRKSQLite& db = engine->DB();
    // A day's row holds a bit for every file id up to its last file's: the
    // rows of a large catalogue pass hundreds of megabytes, and their copy
    // from the log into the file need not hold up the caller.
    CRKSQLite::CDeferredCheckpoints deferred(&db);
    CSQLiteTransaction transaction(&db, false, u"CRKTimeline::RebuildTimeLine", __LINE__);
    if (!transaction.BeginTrans()) return kTimelineStorageFailed;
    engine->EQAdd(kTimelineStorageEventGroup, kTimelineStorageRebuildBegun, 0, 0, nullptr, nullptr, 0);
    {
      CRKSQLite::CStatement remove(&db);
      bool removed = remove.Prepare(kTimelineStorageDeleteAll) == 0;
      if (removed) {
        remove.BindInt(1, timelineId);
        removed = remove.Execute() == 0;
      }
      remove.Finalize();
      if (!removed) return kTimelineStorageFailed;
    }
    engine->RemoveSortArray(CRKEngine5::eBlobSortArray5);
    success = SortInAllFiles();
    if (success) success = transaction.Commit();
    if (success) m_data.root->SortChildren(true);
    // A rebuild replaces the tree as a whole; a later rollback of an outer
    // transaction leaves it as built.
    DropHeld();
    engine->EQAdd(kTimelineStorageEventGroup, kTimelineStorageRebuildEnded, success ? 1 : 0, 0, nullptr, nullptr, 0);
    return success ? kTimelineStorageSuccess : kTimelineStorageFailed;
  });
  if (guarded == kTimelineStorageSuccess) return true;
  // The rows are those from before the rebuild (rolled back, or never
  // deleted): the tree is read from them again, so that no node the
  // rollback took out of the table stays in memory.
  TimelineStorageGuard(log, __LINE__, [&]() -> DWORD {
    VXCriticalSectionLock lock(&m_data.lock);
    Close();
    LoadRows(timelineId);
    m_data.root->SortChildren(true);
    return kTimelineStorageSuccess;
  });
  return false;
}

bool CRKTimeline::SortInAllFiles() {
  CRKEngine5* engine = m_data.engine;
  CRKSQLite& db = engine->DB();
  // The dates first, in one walk of the catalogue under its own lock; the
  // timeline's lock is taken only afterwards, never the other way round.
  std::vector<std::pair<UINT, COleDateTime>> dated;
  engine->Catalog().GetFileDates(dated);
  VXCriticalSectionLock lock(&m_data.lock);
  CChangeFrame frame(*this);
  // The rows as adding each file in turn would leave them, but the tree is
  // made in memory first and each node's row written once, whole: the nodes
  // come in the order adding would make them and take the ids its inserts
  // would get (the table's largest id on), and each day's files are sized
  // once to where its last file would have grown them. A day's row holds a
  // bit for every id below its last file's, which makes it as long as the
  // catalogue is wide: each is built and written once.
  __int64 nextId = 0;
  if (!TimelineStorageLargestId(db, nextId)) return false;
  ++nextId;
  std::vector<std::pair<CRKTimelineNode*, __int64>> made;  // with the row's id
  const auto level = [&](const CRKTimelineNode::SKey& key, CRKTimelineNode* parent) {
    if (auto found = m_data.nodesByKey.find(key); found != m_data.nodesByKey.end()) return found->second;
    auto node = std::make_unique<CRKTimelineNode>(this);
    node->Set(key);
    // As AddNode takes the low 32 bits of the row's id.
    const __int64 rowId = nextId++;
    node->ID() = static_cast<int>(static_cast<UINT>(rowId & 0xFFFFFFFF));
    CRKTimelineNode* added = node.release();
    parent->AddChild(added, true);
    m_data.nodesByKey[key] = added;
    m_data.nodesById[added->ID()] = added;
    made.emplace_back(added, rowId);
    return added;
  };
  // A day and the largest file that goes into it.
  struct SDay {
    CRKTimelineNode* node = nullptr;
    UINT last = 0;
    bool any = false;
  };
  std::vector<SDay> days;
  std::vector<UINT> dayOfFile;  // into days, for each dated file
  dayOfFile.reserve(dated.size());
  // Every file of a calendar day goes into the same day node: its parts and
  // its node are worked out for the first of them only.
  std::unordered_map<int, UINT> dayOfCalendarDay;
  std::unordered_map<const CRKTimelineNode*, UINT> dayOfNode;
  constexpr int kNotValid = -1;
  CRKTimelineNode::SDTParts parts;
  for (const auto& [id, date] : dated) {
    int calendarDay = 0;  // 0: worked out on its own
    if (SYSTEMTIME split{}; date.GetAsSystemTime(split))
      calendarDay = (split.wYear << 9) | (split.wMonth << 5) | split.wDay;
    else if (date.GetStatus() != COleDateTime::valid)
      calendarDay = kNotValid;  // every such date has the same parts
    UINT slot = 0;
    if (auto known = calendarDay != 0 ? dayOfCalendarDay.find(calendarDay) : dayOfCalendarDay.end();
        known != dayOfCalendarDay.end()) {
      slot = known->second;
    } else {
      CRKTimelineNode::PartDT(date, m_data.sundayFirst, parts);
      CRKTimelineNode* node = m_data.root.get();
      for (const CRKTimelineNode::SKey& key : DayPath(parts)) node = level(key, node);
      auto [entry, fresh] = dayOfNode.emplace(node, static_cast<UINT>(days.size()));
      if (fresh) days.push_back({node});
      slot = entry->second;
      if (calendarDay != 0) dayOfCalendarDay.emplace(calendarDay, slot);
    }
    // The largest index a vector holds; a larger id is never set.
    if (id != CBitVector::npos) {
      SDay& day = days[slot];
      day.last = day.any ? std::max(day.last, id) : id;
      day.any = true;
    }
    dayOfFile.push_back(slot);
  }
  for (SDay& day : days)
    if (day.any) day.node->Data().files.Init(day.last + 1);
  std::vector<int> updated;  // the day each file went into, for its event
  updated.reserve(dated.size());
  for (size_t k = 0; k < dated.size(); ++k) {
    const UINT id = dated[k].first;
    CRKTimelineNode* day = days[dayOfFile[k]].node;
    CBitVector& held = day->Data().files;
    if (held.Test(id)) continue;
    held.Set(id);
    updated.push_back(day->ID());
  }
  // In key order before the lock goes, as adding each node kept its parent's children.
  m_data.root->SortChildren(true);
  std::shared_ptr<CRKSQLite::CStatement> insert = mbstatement::Named(&db, u"tl_addw", kTimelineStorageInsertWhole);
  if (!insert) return false;
  // One buffer for every row's form, grown to the largest.
  CRKMemFile form(false, kTimelineStorageMemFileSize, kTimelineStorageWholeGrowth);
  for (const auto& [node, rowId] : made) {
    form.SetSize(0);
    node->Store(&form);
    CRKSQLite::CPreparedStatementHolder holder(insert);
    insert->BindInt(1, rowId);
    insert->BindInt(2, m_data.timelineId);
    insert->BindDouble(3, COleDateTime::GetCurrentTime());
    insert->BindInt(4, TimelineStorageParentId(*node));
    insert->BindData(5, form.GetBuffer(), static_cast<int>(form.GetFileSize()));
    if (static_cast<DWORD>(CRKSQLite::MapRKERR(insert->Execute())) != kTimelineStorageSuccess) return false;
  }
  // One event made once and raised for each file with its day; it is
  // stamped again when the clock's second moves on, as a new one would be.
  VXEvent event(SEventID{kTimelineStorageEventGroup, kTimelineStorageNodeUpdated}, 0, 0, nullptr, nullptr, nullptr,
                kTimelineStorageEventPriority, 0);
  std::time_t stamped = std::time(nullptr);
  for (const int updatedDay : updated) {
    if (const std::time_t now = std::time(nullptr); now != stamped) {
      stamped = now;
      event.Timestamp() = DATE(COleDateTime::GetCurrentTime());
    }
    event.Data1() = static_cast<UINT>(updatedDay);
    engine->EQAdd(&event);
  }
  return true;
}

DWORD CRKTimeline::AddNode(CRKTimelineNode* node, CRKTimelineNode* parent, bool raiseEvent) {
  if (!node) return kTimelineStorageFailed;
  CRKEngine5* engine = m_data.engine;
  bool attached = false;
  bool threw = false;
  const DWORD result = TimelineStorageGuard(engine->LogFile(), __LINE__, [&]() -> DWORD {
    CRKSQLite& db = engine->DB();
    // Rolled back unless committed: a node that fails leaves no row behind.
    CSQLiteTransaction transaction(&db, false, u"CRKTimeline::AddNode", __LINE__);
    if (!transaction.BeginTrans()) return kTimelineStorageFailed;
    VXCriticalSectionLock lock(&m_data.lock);
    std::shared_ptr<CRKSQLite::CStatement> insert = mbstatement::Named(&db, u"tl_addn", kTimelineStorageInsert);
    if (!insert) return kTimelineStorageFailed;
    DWORD inserted = kTimelineStorageFailed;
    {
      CRKSQLite::CPreparedStatementHolder holder(insert);
      const VXBlob form = TimelineStorageForm(*node);
      insert->BindInt(1, m_data.timelineId);
      insert->BindDouble(2, COleDateTime::GetCurrentTime());
      insert->BindInt(3, parent ? parent->ID() : 0);
      insert->BindBlob(4, form);
      inserted = static_cast<DWORD>(CRKSQLite::MapRKERR(insert->Execute()));
    }
    if (inserted != kTimelineStorageSuccess) return inserted;
    node->ID() = static_cast<int>(static_cast<UINT>(db.GetLastInsertedRowID() & 0xFFFFFFFF));
    if (parent) {
      parent->AddChild(node, true);
      attached = true;
      parent->SortChildren(false);
    }
    // The stored form holds the id, known only now.
    const DWORD updated = UpdateNode(node, false);
    if (updated != kTimelineStorageSuccess) return updated;
    if (raiseEvent)
      engine->EQAdd(kTimelineStorageEventGroup, kTimelineStorageNodeAdded, static_cast<UINT>(node->ID()), 0, nullptr,
                    nullptr, 0);
    return transaction.Commit() ? kTimelineStorageSuccess : kTimelineStorageFailed;
  }, &threw);
  if (result != kTimelineStorageSuccess && attached) {
    VXCriticalSectionLock lock(&m_data.lock);
    parent->DetachChild(node);
  }
  return threw ? 0 : result;
}

DWORD CRKTimeline::UpdateNode(const CRKTimelineNode* node, bool raiseEvent) {
  if (!node) return kTimelineStorageFailed;
  CRKEngine5* engine = m_data.engine;
  return TimelineStorageGuard(engine->LogFile(), __LINE__, [&]() -> DWORD {
    CRKSQLite& db = engine->DB();
    std::shared_ptr<CRKSQLite::CStatement> update = mbstatement::Named(&db, u"tl_und", kTimelineStorageUpdate);
    if (!update) return kTimelineStorageFailed;
    CRKSQLite::CPreparedStatementHolder holder(update);
    const VXBlob form = TimelineStorageForm(*node);
    update->BindInt(1, node->ID());
    update->BindDouble(2, COleDateTime::GetCurrentTime());
    update->BindInt(3, TimelineStorageParentId(*node));
    update->BindBlob(4, form);
    update->BindInt(5, m_data.timelineId);
    const DWORD result = static_cast<DWORD>(CRKSQLite::MapRKERR(update->Execute()));
    if (result == kTimelineStorageSuccess && raiseEvent)
      engine->EQAdd(kTimelineStorageEventGroup, kTimelineStorageNodeUpdated, static_cast<UINT>(node->ID()), 0,
                    nullptr, nullptr, 0);
    return result;
  });
}

DWORD CRKTimeline::RemoveNode(int nodeId) {
  CRKEngine5* engine = m_data.engine;
  return TimelineStorageGuard(engine->LogFile(), __LINE__, [&]() -> DWORD {
    CRKSQLite& db = engine->DB();
    CSQLiteTransaction transaction(&db, false, u"CRKTimeline::RemoveNode", __LINE__);
    if (!transaction.BeginTrans()) return kTimelineStorageFailed;
    VXCriticalSectionLock lock(&m_data.lock);
    std::shared_ptr<CRKSQLite::CStatement> remove = mbstatement::Named(&db, u"tl_rnd", kTimelineStorageDelete);
    if (!remove) return kTimelineStorageFailed;
    DWORD result = kTimelineStorageFailed;
    {
      CRKSQLite::CPreparedStatementHolder holder(remove);
      remove->BindInt(1, m_data.timelineId);
      remove->BindInt(2, nodeId);
      result = static_cast<DWORD>(CRKSQLite::MapRKERR(remove->Execute()));
    }
    if (result != kTimelineStorageSuccess) {
      transaction.Rollback();
      return result;
    }
    if (auto found = m_data.nodesById.find(nodeId); found != m_data.nodesById.end()) {
      CRKTimelineNode* node = found->second;
      engine->EQAdd(kTimelineStorageEventGroup, kTimelineStorageNodeRemoved, static_cast<UINT>(nodeId), 0, nullptr,
                    nullptr, 0);
      if (auto keyed = m_data.nodesByKey.find(node->Data().key);
          keyed != m_data.nodesByKey.end() && keyed->second == node)
        m_data.nodesByKey.erase(keyed);
      m_data.nodesById.erase(found);
      if (auto* parent = static_cast<CRKTimelineNode*>(node->Parent())) {
        // Kept with the transaction's changes, so a rollback can put it back.
        parent->DetachChild(node);
        NoteChange({SUndo::eNodeRemoved, nodeId, 0, parent->ID(), std::unique_ptr<CRKTimelineNode>(node)});
      } else {
        delete node;
      }
    }
    transaction.Commit();
    return kTimelineStorageSuccess;
  });
}
