#include "engine/history/RKFileHistory.h"

#include <ctime>
#include <iterator>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXNLS.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKRelationStatements.h"
#include "engine/metabase/MBNamedStatement.h"
#include "sq/RKSQLite.h"
#include "win32/CrtStrftime.h"
#include "win32/Handle.h"
#include "win32/Sync.h"

namespace {

constexpr DWORD kFileHistSuccess = 10001;
constexpr const char16_t* kFileHistCreateScript =
    u"CREATE TABLE IF NOT EXISTS filehist (oid INTEGER, ts REAL, type INT, userid TEXT, oid2 INTEGER, flags INTEGER, "
    u"title TEXT, tdata TEXT, bdata BLOB);\r\n"
    u"CREATE INDEX IF NOT EXISTS idx_filehist_oid ON filehist (oid);\r\n"
    u"CREATE INDEX IF NOT EXISTS idx_filehist_oid2 ON filehist (oid2);\r\n"
    u"CREATE INDEX IF NOT EXISTS idx_filehist_type ON filehist (type);\r\n"
    u"CREATE INDEX IF NOT EXISTS idx_filehist_oidtype ON filehist (oid,type);";
// Not part of the table script: a page's histories are read from this index
// alone, each file's events in time order, without a look-up of each row in
// the table (the web service's file list reads a page's with every reply).
// Everything an event holds but its binary data.
constexpr const char16_t* kFileHistPageIndex =
    u"CREATE INDEX IF NOT EXISTS idx_filehist_oidts ON filehist (oid,ts,type,userid,oid2,flags,title,tdata);";
constexpr const char16_t* kFileHistDeleteSql =
    u"DELETE FROM filehist WHERE (type = ?1) AND (oid = ?2) and ts >= ?3";
// The same for many files at once, their ids bound as a JSON array.
constexpr const char16_t* kFileHistDeleteManySql =
    u"DELETE FROM filehist WHERE (type = ?1) AND (oid IN (SELECT value FROM json_each(?2))) and ts >= ?3";
constexpr const char16_t* kFileHistInsertSql =
    u"INSERT INTO filehist (oid,ts,type,userid,oid2,flags,title,tdata,bdata) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)";
// The writer's waits, in milliseconds.
constexpr DWORD kFileHistFirstWait = 60000;
constexpr DWORD kFileHistBatchBox = 2000;
constexpr DWORD kFileHistUserActive = 3000;
constexpr DWORD kFileHistFinalBegin = 30000;
// The writer looks at the time box after every this many events.
constexpr size_t kFileHistBoxCheckEvery = 20;

// The cut-off from which an earlier row of the same file and type is
// replaced: every 'added' row, one 'viewed' row a day, other repeats
// within 10 seconds.
COleDateTime FileHistSupersedeFrom(const CRKFileHistoryEvent::SData& data) {
  switch (data.type) {
    case CRKFileHistoryEvent::eAdded:
      return COleDateTime(0.0);
    case CRKFileHistoryEvent::eViewed:
      return COleDateTime(data.ts.GetYear(), data.ts.GetMonth(), data.ts.GetDay(), 0, 0, 1);
    default:
      return data.ts - COleDateTimeSpan(0, 0, 0, 10);
  }
}

// The writer thread's own handle: the pages its scopes copy aside, and the
// pages a long batch changes, stay in memory instead of being written out
// to a temporary file or the log again and again before the commit.
constexpr const char16_t* kFileHistWriterHandle = u"PRAGMA temp_store=MEMORY; PRAGMA cache_size=-16384";

// The date and time in the locale's own form, as "%c" writes it.
CString FileHistLocaleDateTime(const COleDateTime& date) {
  std::tm t{};
  t.tm_year = date.GetYear() - 1900;
  t.tm_mon = date.GetMonth() - 1;
  t.tm_mday = date.GetDay();
  t.tm_hour = date.GetHour();
  t.tm_min = date.GetMinute();
  t.tm_sec = date.GetSecond();
  t.tm_wday = date.GetDayOfWeek() - 1;
  t.tm_yday = date.GetDayOfYear() - 1;
  char16_t buffer[128] = {};
  if (wcsftime(buffer, 128, u"%c", &t) == 0) return CString();
  return CString(buffer);
}

}  // namespace

// The zone's rules do not change within one batch of rows.
struct CRKFileHistory::SRowTimes {
  struct SLast {
    DATE local = 0;
    COleDateTime::DateTimeStatus status = COleDateTime::invalid;
    double utc = 0;
    bool known = false;
  };
  SLast cutoff, stamp;
  static double Utc(SLast& last, const COleDateTime& local) {
    if (!last.known || last.local != local.m_dt || last.status != local.GetStatus()) {
      last.local = local.m_dt;
      last.status = local.GetStatus();
      last.utc = VXNLS::LocalDateTimeToUTC(local);
      last.known = true;
    }
    return last.utc;
  }
};

namespace {

// Rows an insert statement of a batch stores at most; the rest go one by one.
constexpr size_t kFileHistRowsPerInsert = 64;
constexpr int kFileHistColumns = 9;

CString FileHistManyRowsSql() {
  CString sql(u"INSERT INTO filehist (oid,ts,type,userid,oid2,flags,title,tdata,bdata) VALUES");
  for (size_t row = 0; row < kFileHistRowsPerInsert; ++row)
    sql += row == 0 ? u"(?,?,?,?,?,?,?,?,?)" : u",(?,?,?,?,?,?,?,?,?)";
  return sql;
}

// One row's columns, bound from parameter base + 1 on.
void FileHistBindRow(CRKSQLite::CStatement& insert, int base, const CRKFileHistoryEvent::SData& data, double utc,
                     __int64 user) {
  insert.BindInt(base + 1, data.oid);
  insert.BindDouble(base + 2, utc);
  insert.BindInt(base + 3, data.type);
  insert.BindInt(base + 4, user);
  insert.BindInt(base + 5, data.oid2);
  insert.BindInt(base + 6, data.flags);
  if (data.title.IsEmpty())
    insert.BindNull(base + 7);
  else
    insert.BindString(base + 7, data.title);
  if (data.tdata.IsEmpty())
    insert.BindNull(base + 8);
  else
    insert.BindString(base + 8, data.tdata);
  if (data.bdata.Size() == 0)
    insert.BindNull(base + 9);
  else
    insert.BindBlob(base + 9, data.bdata);
}

}  // namespace

// Inserts waiting to go in together, each with the time and user it was
// given, behind the supersede deletes of one type and cut-off that come
// before them. Every file named here is named once: a delete of a file
// runs before its insert, and touches no other file's row, so together
// they leave what each event's delete and insert in turn left.
struct CRKFileHistory::SRowBatch {
  struct SRow {
    const CRKFileHistoryEvent::SData* data;
    double utc;
    __int64 user;
  };
  std::vector<SRow> rows;
  std::vector<UINT> removals;
  int removalType = 0;
  double removalCutoff = 0;
  std::unordered_set<UINT> files;

  // Whether the delete of the file's repeats can wait with the others.
  bool CanRemoveWith(int type, double cutoff, UINT oid) const {
    if (files.count(oid) != 0) return false;
    return removals.empty() || (type == removalType && cutoff == removalCutoff);
  }
  void Remove(int type, double cutoff, UINT oid) {
    removalType = type;
    removalCutoff = cutoff;
    removals.push_back(oid);
    files.insert(oid);
  }
  void Insert(const SRow& row) {
    rows.push_back(row);
    files.insert(row.data->oid);
  }

  // The waiting deletes, then the waiting rows in their order: false when
  // a statement failed (nothing then waits any more). As for a single
  // row, one whose statement cannot be had is passed over.
  bool Write(CRKSQLite& db) {
    files.clear();
    if (!removals.empty()) {
      const std::vector<UINT> remove = std::exchange(removals, {});
      std::shared_ptr<CRKSQLite::CStatement> statement =
          remove.size() == 1 ? mbstatement::Named(&db, u"fh_iahdel", kFileHistDeleteSql)
                             : mbstatement::Named(&db, u"fh_iahdelmany", kFileHistDeleteManySql);
      if (!statement) {
        rows.clear();
        return false;
      }
      CRKSQLite::CPreparedStatementHolder holder(statement);
      statement->BindInt(1, removalType);
      if (remove.size() == 1)
        statement->BindInt(2, remove.front());
      else
        statement->BindString(2, rkrelation::RelationQueriesJsonIds(remove).GetString());
      statement->BindDouble(3, removalCutoff);
      if (statement->Execute() != 0) {
        rows.clear();
        return false;
      }
    }
    const std::vector<SRow> waiting = std::exchange(rows, {});
    size_t at = 0;
    static const CString sql = FileHistManyRowsSql();
    if (std::shared_ptr<CRKSQLite::CStatement> many =
            waiting.size() >= kFileHistRowsPerInsert ? mbstatement::Named(&db, u"fh_iahinsmany", sql.GetString())
                                                     : nullptr) {
      CRKSQLite::CPreparedStatementHolder holder(many);
      for (; at + kFileHistRowsPerInsert <= waiting.size(); at += kFileHistRowsPerInsert) {
        for (size_t row = 0; row < kFileHistRowsPerInsert; ++row) {
          const SRow& one = waiting[at + row];
          FileHistBindRow(*many, static_cast<int>(row) * kFileHistColumns, *one.data, one.utc, one.user);
        }
        if (many->Execute() != 0) return false;
      }
    }
    for (; at < waiting.size(); ++at) {
      std::shared_ptr<CRKSQLite::CStatement> insert = mbstatement::Named(&db, u"fh_iahins", kFileHistInsertSql);
      if (!insert) continue;
      CRKSQLite::CPreparedStatementHolder holder(insert);
      FileHistBindRow(*insert, 0, *waiting[at].data, waiting[at].utc, waiting[at].user);
      if (insert->Execute() != 0) return false;
    }
    return true;
  }
};

// ---- the event

CRKFileHistoryEvent::CRKFileHistoryEvent() : CRKFileHistoryEvent(0, eAdded) {}

CRKFileHistoryEvent::CRKFileHistoryEvent(UINT oid, EType type, DWORD flags, UINT oid2, LPCWSTR tdata, LPCWSTR title,
                                         __int64 userid, const VXBlob* bdata) {
  m_data.oid = oid;
  m_data.type = type;
  m_data.flags = flags;
  m_data.oid2 = oid2;
  if (tdata) m_data.tdata = tdata;
  if (title) m_data.title = title;
  m_data.userid = userid;
  if (bdata) m_data.bdata = *bdata;
}

bool CRKFileHistoryEvent::operator<(const CRKFileHistoryEvent& other) const {
  if (m_data.ts.GetStatus() != COleDateTime::valid || other.m_data.ts.GetStatus() != COleDateTime::valid) return false;
  return static_cast<DATE>(m_data.ts) < static_cast<DATE>(other.m_data.ts);
}

// ---- the store

CRKFileHistory::CRKFileHistory(CRKEngine5* engine)
    : m_engine(engine),
      m_writer(std::make_shared<CRKFileHistLazyWriterDelegate>(this)),
      m_stored(std::make_shared<SStored>()) {}

CRKFileHistory::CRKFileHistory(const CRKFileHistory& other) = default;

CRKFileHistory& CRKFileHistory::operator=(const CRKFileHistory& other) {
  if (m_writer != other.m_writer) {
    // The writer this object held alone ends with it, as at destruction.
    if (m_writer && m_writer.use_count() == 1) Close();
    m_writer = other.m_writer;
  }
  m_engine = other.m_engine;
  m_stored = other.m_stored;
  return *this;
}

CRKFileHistory::~CRKFileHistory() {
  // Copies share the writer: only its last holder stops it. Were two
  // holders to end at once, the writer's own destructor still stops it and
  // writes the buffer when the second lets go.
  if (!m_writer || m_writer.use_count() > 1) return;
  try {
    Close();
  } catch (...) {
    if (m_engine) m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
}

bool CRKFileHistory::Writable(CRKEngine5* engine) { return !engine->DB().IsReadOnly() && engine->IsWritable(); }

DWORD CRKFileHistory::Create() {
  CTZLLogfile* log = m_engine->LogFile();
  try {
    Close();
    const DWORD result = static_cast<DWORD>(CRKSQLite::MapRKERR(m_engine->DB().Execute(kFileHistCreateScript)));
    if (result == kFileHistSuccess) return Open();
    log->AddError(result, u"Creating history table", __LINE__, RK_SOURCE_FILE);
    return result;
  } catch (const CRKException& e) {
    log->AddError(&e, __LINE__, RK_SOURCE_FILE);
    return e.GetCode();
  } catch (const CException& e) {
    log->AddError(&e, __LINE__, RK_SOURCE_FILE);
    return 10003;
  } catch (...) {
    log->AddError(u"...", __LINE__, RK_SOURCE_FILE);
    return 10002;
  }
}

DWORD CRKFileHistory::Open() {
  try {
    // Tables made before the page index gain it where the file can be
    // written; a read-only open finds it once a writer has opened the file.
    CRKSQLite& db = m_engine->DB();
    if (db.IsOpen() && !db.IsReadOnly()) db.Execute(kFileHistPageIndex, true);
    Purge();
    m_writer->KillAndWait(INFINITE);
    m_writer->BeginInvoke(THREAD_PRIORITY_BELOW_NORMAL, false);
    return kFileHistSuccess;
  } catch (const CRKException& e) {
    m_engine->LogFile()->AddError(&e, __LINE__, RK_SOURCE_FILE);
    return e.GetCode();
  } catch (const CException& e) {
    m_engine->LogFile()->AddError(&e, __LINE__, RK_SOURCE_FILE);
    return 10003;
  } catch (...) {
    m_engine->LogFile()->AddError(u"...", __LINE__, RK_SOURCE_FILE);
    return 10002;
  }
}

void CRKFileHistory::Close() { m_writer->KillAndWait(INFINITE); }

void CRKFileHistory::Purge() {
  CRKSQLite& db = m_engine->DB();
  if (!db.IsOpen() || m_engine->IsReadOnly()) return;
  CTZLLogfile* log = m_engine->LogFile();
  try {
    CSQLiteTransaction transaction(&db, false, u"CRKFileHistory::Purge", __LINE__);
    if (!transaction.BeginTrans()) return;
    SWritten written;
    WriteOut(written);
    const COleDateTime cutoff = COleDateTime::GetCurrentTime() - COleDateTimeSpan(30, 0, 0, 0);
    CRKSQLite::CStatement statement(&db);
    if (statement.Prepare(u"DELETE FROM filehist WHERE type = 100 AND ts < ?1") != 0) return;
    statement.BindDouble(1, VXNLS::LocalDateTimeToUTC(cutoff));
    if (statement.Execute() != 0) return;
    log->AddFormat(u"FileHistory: Purging selected entries before %s from database. %ld entries removed.", 2, __LINE__,
                   RK_SOURCE_FILE, FileHistLocaleDateTime(cutoff).GetString(),
                   static_cast<LONG>(db.GetNumberOfRowsModified()));
    if (!transaction.Commit()) return;
    Announce(m_engine, written);
    m_engine->EQAdd(kEventGroup, kEventPurged, 0, 0, nullptr, nullptr, 0);
  } catch (...) {
    log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
}

bool CRKFileHistory::AppendHistory(const CRKFileHistoryEvent* event, bool immediate) {
  if (!event || !Writable()) return false;
  if (!immediate) {
    if (!KeepForSlice(*event)) m_writer->Append(*event);
    return true;
  }
  CSQLiteTransaction transaction(&m_engine->DB(), false, u"CRKFileHistory::AppendHistory", __LINE__);
  // An event whose transaction cannot begin is not kept: say so.
  if (!transaction.BeginTrans()) return false;
  SWritten written;
  {
    VXCriticalSectionLock lock(&m_writer->BufferLock());
    // Written at once: the writer need not hear of it.
    if (!KeepForSlice(*event)) m_writer->m_buffer.push_back(*event);
    WriteOut(written);
  }
  if (!transaction.Commit()) return false;
  Announce(m_engine, written);
  return true;
}

bool CRKFileHistory::AppendHistory(const std::vector<UINT>& fileIds, CRKFileHistoryEvent::EType type) {
  if (!Writable()) return false;
  if (fileIds.empty()) return true;
  std::list<CRKFileHistoryEvent> events;
  for (UINT fileId : fileIds) events.emplace_back(fileId, type);
  if (CRKFileHistorySlice* slice = SliceOfThisThread()) {
    for (const CRKFileHistoryEvent& event : events) slice->Keep(event);
    return true;
  }
  m_writer->Append(events);
  return true;
}

CRKFileHistorySlice* CRKFileHistory::SliceOfThisThread() {
  const DWORD thread = ::GetCurrentThreadId();
  if (m_writer->m_sliceThread.load(std::memory_order_relaxed) != thread) return nullptr;
  VXCriticalSectionLock lock(&m_writer->BufferLock());
  CRKFileHistorySlice* slice = m_writer->m_slice;
  return slice && slice->m_thread == thread ? slice : nullptr;
}

bool CRKFileHistory::KeepForSlice(const CRKFileHistoryEvent& event) {
  CRKFileHistorySlice* slice = SliceOfThisThread();
  if (!slice) return false;
  // The slice's thread alone keeps and writes its events.
  slice->Keep(event);
  return true;
}

bool CRKFileHistory::InnerAppendHistory(const CRKFileHistoryEvent* event) {
  if (!event || !Writable()) return false;
  if (event->Data().oid == 0) return true;
  try {
    CSQLiteTransaction transaction(&m_engine->DB(), false, u"CRKFileHistory::InnerAppendHistory", __LINE__);
    if (!transaction.BeginTrans()) return false;
    SWritten written;
    if (!InnerAppend(m_engine, *event, written) || !transaction.Commit()) return false;
    Announce(m_engine, written);
    return true;
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

bool CRKFileHistory::InnerAppend(CRKEngine5* engine, const CRKFileHistoryEvent& event, SWritten& written) {
  if (!Writable(engine)) return false;
  const CRKFileHistoryEvent::SData& data = event.Data();
  if (data.oid == 0) return true;
  try {
    CSQLiteTransaction transaction(&engine->DB(), false, u"CRKFileHistory::InnerAppendHistory", __LINE__);
    if (!transaction.BeginTrans()) return false;
    SRowTimes times;
    if (!WriteRow(engine, data, times) || !transaction.Commit()) return false;
    written.emplace_back(data.oid, static_cast<int>(data.type));
    return true;
  } catch (...) {
    engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

bool CRKFileHistory::WriteRow(CRKEngine5* engine, const CRKFileHistoryEvent::SData& data, SRowTimes& times,
                              SRowBatch* batch) {
  CRKSQLite& db = engine->DB();
  bool result = true;
  const bool supersedes = !TakeNewFile(engine, data.oid) && data.type != CRKFileHistoryEvent::eUserDefined;
  if (supersedes && batch) {
    const double cutoff = SRowTimes::Utc(times.cutoff, FileHistSupersedeFrom(data));
    // What waits goes in before a step that may take some of it away.
    if (!batch->CanRemoveWith(data.type, cutoff, data.oid) && !batch->Write(db)) return false;
    batch->Remove(data.type, cutoff, data.oid);
  } else if (supersedes) {
    std::shared_ptr<CRKSQLite::CStatement> remove = mbstatement::Named(&db, u"fh_iahdel", kFileHistDeleteSql);
    if (!remove) return false;
    CRKSQLite::CPreparedStatementHolder holder(remove);
    remove->BindInt(1, data.type);
    remove->BindInt(2, data.oid);
    remove->BindDouble(3, SRowTimes::Utc(times.cutoff, FileHistSupersedeFrom(data)));
    result = remove->Execute() == 0;
    if (!result) return false;
  }
  // Only whether the file is catalogued counts: a copy of its record would
  // cost more than the row.
  if (!engine->Catalog().FileExists(data.oid)) return result;
  const double utc = SRowTimes::Utc(times.stamp, data.ts);
  const __int64 user = data.userid != 0 ? data.userid : engine->UserInfo().rowid;
  if (batch) {
    batch->Insert({&data, utc, user});
    return batch->rows.size() < kFileHistRowsPerInsert || batch->Write(db);
  }
  std::shared_ptr<CRKSQLite::CStatement> insert = mbstatement::Named(&db, u"fh_iahins", kFileHistInsertSql);
  if (!insert) return result;
  CRKSQLite::CPreparedStatementHolder holder(insert);
  FileHistBindRow(*insert, 0, data, utc, user);
  return insert->Execute() == 0;
}

void CRKFileHistory::WriteRows(CRKEngine5* engine, SEventIt first, SEventIt last, SWritten& written) {
  if (first == last || !Writable(engine)) return;
  const size_t mark = written.size();
  try {
    CSQLiteTransaction transaction(&engine->DB(), false, u"CRKFileHistory::InnerAppendHistory", __LINE__);
    if (transaction.BeginTrans()) {
      bool all = true;
      SRowTimes times;
      // The inserts go in many to a statement; a failure of one undoes them all, as of any step.
      SRowBatch batch;
      for (SEventIt event = first; event != last; ++event) {
        const CRKFileHistoryEvent::SData& data = event->Data();
        if (data.oid == 0) continue;
        if (!WriteRow(engine, data, times, &batch)) {
          all = false;
          break;
        }
        written.emplace_back(data.oid, static_cast<int>(data.type));
      }
      if (all && batch.Write(engine->DB()) && transaction.Commit()) return;
      transaction.Rollback();
    }
  } catch (...) {
    engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  written.resize(mark);
  for (SEventIt event = first; event != last; ++event) InnerAppend(engine, *event, written);
}

void CRKFileHistory::Announce(CRKEngine5* engine, const SWritten& written) {
  for (const auto& [oid, type] : written)
    engine->EQAdd(kEventGroup, kEventWritten, oid, static_cast<ULONG>(type), nullptr, nullptr, 0);
}

void CRKFileHistory::Flush(bool tryOnly) {
  if (m_writer->Empty() && !SliceOfThisThread()) {
    // The writer may hold rows it took from the buffer, not yet committed.
    m_writer->WaitForWriteInFlight();
    return;
  }
  CSQLiteTransaction transaction(&m_engine->DB(), false, u"CRKFileHistory::Flush", __LINE__);
  const bool begun = tryOnly ? transaction.TryBeginTrans(500) : transaction.BeginTrans();
  if (!begun) return;
  SWritten written;
  WriteOut(written);
  if (transaction.Commit()) Announce(m_engine, written);
}

void CRKFileHistory::WriteOut(SWritten& written) {
  VXCriticalSectionLock lock(&m_writer->BufferLock());
  m_writer->WritePending(true, written);
  // The buffer held what came before the slice's own events.
  if (CRKFileHistorySlice* slice = SliceOfThisThread()) {
    slice->m_waiting.splice(slice->m_waiting.end(), slice->m_events);
    WriteRows(m_engine, slice->m_waiting.begin(), slice->m_waiting.end(), written);
    slice->m_waiting.clear();
  }
}

void CRKFileHistory::FlushDelegate() {
  SWritten written;
  WriteOut(written);
  Announce(m_engine, written);
}

// ---- the lazy writer

CRKFileHistLazyWriterDelegate::CRKFileHistLazyWriterDelegate(CRKFileHistory* history)
    : VXDelegate(u"CRKFileHistLazyWriterDelegate"),
      m_engine(history->Engine()),
      m_wake(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CRKFileHistLazyWriterDelegate::~CRKFileHistLazyWriterDelegate() {
  KillAndWait(INFINITE);
  if (m_wake) ::CloseHandle(m_wake);
}

namespace {

// The wake-ups this thread holds back (CRKFileHistoryWakeHold).
struct FileHistWakeHeld {
  CRKFileHistLazyWriterDelegate* writer = nullptr;
  int depth = 0;
  bool wake = false;  // an append held back its wake-up
};
thread_local FileHistWakeHeld tFileHistWakeHeld;

}  // namespace

CRKFileHistoryWakeHold::CRKFileHistoryWakeHold(CRKFileHistory* history) {
  if (!history || !history->m_writer) return;
  FileHistWakeHeld& held = tFileHistWakeHeld;
  if (held.writer && held.writer != history->m_writer.get()) return;
  m_writer = history->m_writer;
  held.writer = m_writer.get();
  ++held.depth;
}

CRKFileHistoryWakeHold::~CRKFileHistoryWakeHold() {
  if (!m_writer) return;
  FileHistWakeHeld& held = tFileHistWakeHeld;
  if (--held.depth > 0) return;
  const bool wake = held.wake;
  held = FileHistWakeHeld{};
  if (wake) m_writer->Wake();
}

void CRKFileHistLazyWriterDelegate::Append(const CRKFileHistoryEvent& event) {
  // Copied once into its node: a braced list would copy it twice.
  std::list<CRKFileHistoryEvent> one;
  one.push_back(event);
  Append(one);
}

void CRKFileHistLazyWriterDelegate::Append(std::list<CRKFileHistoryEvent>& events) {
  bool wake;
  {
    VXCriticalSectionLock lock(&m_bufferLock);
    wake = AppendLocked(events);
  }
  if (!wake) return;
  FileHistWakeHeld& held = tFileHistWakeHeld;
  if (held.writer == this)
    held.wake = true;
  else
    Wake();
}

bool CRKFileHistLazyWriterDelegate::AppendLocked(std::list<CRKFileHistoryEvent>& events) {
  if (events.empty()) return false;
  m_buffer.splice(m_buffer.end(), events);
  // A writer woken already looks at the whole buffer before it waits again.
  return !m_wakePending.exchange(true);
}

void CRKFileHistLazyWriterDelegate::Wake() { ::SetEvent(m_wake); }

void CRKFileHistLazyWriterDelegate::WaitForWriteInFlight() {
  if (ThreadId() == ::GetCurrentThreadId()) return;
  std::unique_lock<std::mutex> wait(m_inFlight, std::try_to_lock);
  if (wait.owns_lock()) return;
  ++m_inFlightWaits;
  wait.lock();
}

bool CRKFileHistLazyWriterDelegate::Empty() {
  VXCriticalSectionLock lock(&m_bufferLock);
  return m_buffer.empty();
}

size_t CRKFileHistLazyWriterDelegate::PendingForTesting() {
  VXCriticalSectionLock lock(&m_bufferLock);
  return m_buffer.size();
}

bool CRKFileHistLazyWriterDelegate::WritePending(bool all, std::vector<std::pair<UINT, int>>& written) {
  VXCriticalSectionLock lock(&m_bufferLock);
  if (m_buffer.empty()) return true;
  const ULONGLONG start = m_engine->GetTickCount64();
  const size_t total = m_buffer.size();
  // Waits for a lock anywhere so far: a batch that is not to write all
  // gives the database up once another connection waits for it.
  const LONG blocked = CRKSQLite::m_BlockCounter.load(std::memory_order_relaxed);
  size_t walked = 0;
  bool stopped = false;
  for (auto it = m_buffer.cbegin(); it != m_buffer.cend();) {
    // The events up to the next place the time box is looked at go in
    // together, in one scope: a scope (and its copy of the pages it
    // touches) for each event cost more than the rows. A failed event goes
    // like a written one: a row the table refuses now would be refused again.
    auto last = it;
    size_t position = walked;
    while (++last != m_buffer.cend() && position % kFileHistBoxCheckEvery != 0) ++position;
    CRKFileHistory::WriteRows(m_engine, it, last, written);
    for (; walked <= position; ++walked)
      if (m_writtenHook) m_writtenHook(walked);
    it = last;
    if (!all && position % kFileHistBoxCheckEvery == 0 &&
        ((m_engine->GetTickCount64() - start > kFileHistBatchBox &&
          m_engine->GetApplicationUIIdleTime() < kFileHistUserActive) ||
         CRKSQLite::m_BlockCounter.load(std::memory_order_relaxed) != blocked)) {
      stopped = walked < total;
      break;
    }
  }
  CTZLLogfile* log = m_engine->LogFile();
  if (log->GetLogLevel() >= 10)
    log->AddFormat(u"FileHist Delegate: %lu of %lu events written in %lums", 10, __LINE__, RK_SOURCE_FILE,
                   static_cast<ULONG>(walked), static_cast<ULONG>(total),
                   static_cast<ULONG>(m_engine->GetTickCount64() - start));
  if (!stopped) {
    m_buffer.clear();
    return true;
  }
  m_buffer.erase(m_buffer.begin(), std::next(m_buffer.begin(), static_cast<std::ptrdiff_t>(walked)));
  return false;
}

DWORD CRKFileHistLazyWriterDelegate::Invoke() {
  CRKEngine5* engine = m_engine;
  CRKSQLite& db = engine->DB();
  CTZLLogfile* log = engine->LogFile();
  try {
    DWORD wait = kFileHistFirstWait;
    const HANDLE handles[2] = {KillEvent(), m_wake};
    for (;;) {
      const DWORD signalled = ::WaitForMultipleObjects(2, handles, FALSE, wait);
      if (signalled == WAIT_OBJECT_0) break;
      if (signalled == WAIT_OBJECT_0 + 1) ::ResetEvent(m_wake);
      // What is appended from here on wakes the writer for its next look.
      m_wakePending = false;
      if (engine->IsReadOnly() || Empty()) {
        wait = INFINITE;
        continue;
      }
      if (engine->UpdateQueueBusy()) {
        wait = engine->GetApplicationUIIdleTime() > 2000 ? 5000 : 10000;
        ++m_queueYields;
        continue;
      }
      // Outside a transaction, where the handle's settings can change; a
      // handle that fails to take them writes as any other.
      db.Execute(kFileHistWriterHandle, true);
      // Taken before the transaction, left after its end and the announcement.
      std::unique_lock<std::mutex> inFlight(m_inFlight);
      CSQLiteTransaction transaction(&db, false, u"CRKFileHistLazyWriterDelegate::Invoke", __LINE__);
      if (!transaction.TryBeginTrans(250)) {
        wait = engine->UpdateQueueBusy() ? 5000 : 2000;
        ++m_databaseWaits;
        continue;
      }
      std::vector<std::pair<UINT, int>> written;
      VXCriticalSectionLock lock(&m_bufferLock, 0);
      if (!lock.TryEnter(100)) {
        wait = 2000;
      } else {
        try {
          wait = WritePending(false, written) ? INFINITE : 2000;
        } catch (...) {
          log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
        }
        lock.Leave();
      }
      if (m_beforeCommitHook) m_beforeCommitHook();
      // Rows are announced once they can be read elsewhere.
      if (transaction.Commit()) CRKFileHistory::Announce(engine, written);
    }
  } catch (...) {
    log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  try {
    if (!Empty()) {
      db.Execute(kFileHistWriterHandle, true);
      std::unique_lock<std::mutex> inFlight(m_inFlight);
      CSQLiteTransaction transaction(&db, false, u"CRKFileHistLazyWriterDelegate::Invoke", __LINE__);
      if (transaction.TryBeginTrans(kFileHistFinalBegin)) {
        std::vector<std::pair<UINT, int>> written;
        VXCriticalSectionLock lock(&m_bufferLock);
        WritePending(true, written);
        lock.Leave();
        if (transaction.Commit()) CRKFileHistory::Announce(engine, written);
      }
      if (!Empty()) log->AddError(u"FileHistLazyWriterDelegate failed to flush out pending events.", __LINE__,
                                  RK_SOURCE_FILE);
    }
  } catch (...) {
    log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  db.RemoveInstance(::GetCurrentThreadId());
  return 0;
}
