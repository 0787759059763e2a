// Rewriting and deleting one stored event, and reading the history of a
// file or of a page of files.
#include <algorithm>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXNLS.h"
#include "engine/catalog/RKRelationStatements.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/history/RKFileHistory.h"
#include "engine/metabase/MBNamedStatement.h"
#include "sq/RKSQLite.h"
#include "win32/OleDateTime.h"

namespace {

// The fields of an event from ?2 on, as the insert binds them.
void HistoryReadBindFields(CRKSQLite::CStatement& statement, const CRKFileHistoryEvent::SData& data,
                           __int64 loggedInUser) {
  statement.BindDouble(2, VXNLS::LocalDateTimeToUTC(data.ts));
  statement.BindInt(3, data.type);
  statement.BindInt(4, data.userid != 0 ? data.userid : loggedInUser);
  statement.BindInt(5, data.oid2);
  statement.BindInt(6, data.flags);
  if (data.title.IsEmpty())
    statement.BindNull(7);
  else
    statement.BindString(7, data.title);
  if (data.tdata.IsEmpty())
    statement.BindNull(8);
  else
    statement.BindString(8, data.tdata);
  if (data.bdata.Size() == 0)
    statement.BindNull(9);
  else
    statement.BindBlob(9, data.bdata);
}

}  // namespace

bool CRKFileHistory::UpdateHistory(const CRKFileHistoryEvent* event) {
  if (!event || !Writable() || event->Data().rowid == 0) return false;
  return rk::GuardedStep(m_engine->LogFile(), __LINE__, [&] {
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(&db, false, u"CRKFileHistory::UpdateHistory", __LINE__);
    if (!transaction.BeginTrans()) return false;
    SWritten written;
    WriteOut(written);
    const CRKFileHistoryEvent::SData& data = event->Data();
    CRKSQLite::CStatement update(&db);
    if (update.Prepare(u"UPDATE filehist SET ts=?2, type=?3 ,userid=?4, oid2=?5, flags=?6, title=?7, tdata=?8, "
                       u"bdata=?9 WHERE rowid=?1") != 0)
      return false;
    update.BindInt(1, data.rowid);
    HistoryReadBindFields(update, data, m_engine->UserInfo().rowid);
    if (update.Execute() != 0 || !transaction.Commit()) return false;
    Announce(m_engine, written);
    m_engine->EQAdd(kEventGroup, kEventUpdated, data.oid, static_cast<ULONG>(data.type), nullptr, nullptr, 0);
    return true;
  });
}

bool CRKFileHistory::DeleteHistory(const CRKFileHistoryEvent* event) {
  if (!event || !Writable()) return false;
  return rk::GuardedStep(m_engine->LogFile(), __LINE__, [&] {
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(&db, false, u"CRKFileHistory::DeleteHistory", __LINE__);
    if (!transaction.BeginTrans()) return false;
    SWritten written;
    WriteOut(written);
    const CRKFileHistoryEvent::SData& data = event->Data();
    CRKSQLite::CStatement remove(&db);
    if (remove.Prepare(u"DELETE FROM filehist WHERE rowid = ?1") != 0) return false;
    remove.BindInt(1, data.rowid);
    if (remove.Execute() != 0 || !transaction.Commit()) return false;
    Announce(m_engine, written);
    m_engine->EQAdd(kEventGroup, kEventDeleted, data.oid, static_cast<ULONG>(data.type), nullptr, nullptr, 0);
    return true;
  });
}

namespace {

constexpr const char16_t* kHistoryReadColumns = u"SELECT rowid,oid,ts,type,userid,oid2,flags,title,tdata,bdata FROM filehist ";

// The event of the current row of a statement that selects kHistoryReadColumns,
// made from a blank event of the read: a new event asks the clock and the
// zone for its time now, which every row replaces. Its time in local time,
// or as stored (UTC) when the caller orders the events first.
CRKFileHistoryEvent HistoryReadRow(CRKSQLite::CStatement& statement, const CRKFileHistoryEvent& blank,
                                   bool local = true) {
  CRKFileHistoryEvent event = blank;
  CRKFileHistoryEvent::SData& data = event.Data();
  data.rowid = statement.GetInt(0);
  data.oid = static_cast<UINT>(statement.GetInt(1));
  const COleDateTime stored(statement.GetDouble(2));
  data.ts = local ? VXNLS::UTCDateTimeToLocal(stored) : stored;
  data.type = static_cast<CRKFileHistoryEvent::EType>(statement.GetInt(3));
  data.userid = statement.GetInt(4);
  data.oid2 = static_cast<UINT>(statement.GetInt(5));
  data.flags = static_cast<DWORD>(statement.GetInt(6));
  data.title = statement.GetString(7);
  data.tdata = statement.GetString(8);
  if (statement.GetColumnCount() > 9) statement.GetBlob(9, data.bdata);  // a page's read has none
  return event;
}

// Orders a page's events, and ids among them, by file.
struct HistoryReadByFile {
  bool operator()(const CRKFileHistoryEvent& event, UINT file) const { return event.Data().oid < file; }
  bool operator()(UINT file, const CRKFileHistoryEvent& event) const { return file < event.Data().oid; }
};

// A page's events: the columns of kHistoryReadColumns but the binary data,
// which a listing does not show and the page index does not hold.
constexpr const char16_t* kHistoryPageSql =
    u"SELECT f.rowid,f.oid,f.ts,f.type,f.userid,f.oid2,f.flags,f.title,f.tdata FROM json_each(?1) AS j "
    u"CROSS JOIN filehist AS f ON f.oid = j.value";

// The rows KeepStored reads: those of a page's read, of every file.
constexpr const char16_t* kHistoryStoredSql =
    u"SELECT rowid,oid,ts,type,userid,oid2,flags,title,tdata FROM filehist";

}  // namespace

// Every file's events in one list, by file in ascending id and each file's
// as a page's read orders them; a file's stretch is found by its id in a
// table, two reads of memory where the file's index took a search.
struct CRKFileHistory::SStoredEvents {
  // A stored row but its file (its place tells) and its binary data; its
  // texts by their place in texts.
  struct SEvent {
    double ts = 0;  // as stored (UTC)
    __int64 rowid = 0;
    __int64 userid = 0;
    UINT oid2 = 0;
    DWORD flags = 0;
    int type = 0;
    UINT title = 0;
    UINT tdata = 0;
  };
  // starts[oid] to starts[oid + 1]: the file's events, for each id up to the highest with any.
  std::vector<UINT> starts;
  std::vector<SEvent> events;
  // Each text once; 0 is the empty one. Where a text lies stays put as
  // more come, so the read's map can view them.
  std::deque<CString> texts;

  std::span<const SEvent> Of(UINT oid) const {
    if (static_cast<size_t>(oid) + 1 >= starts.size()) return {};
    return {events.data() + starts[oid], events.data() + starts[oid + 1]};
  }
};

bool CRKFileHistory::KeepStored() {
  if (Writable()) return false;
  auto stored = std::make_shared<SStoredEvents>();
  const bool read = rk::GuardedStep(m_engine->LogFile(), __LINE__, [&] {
    CRKSQLite::CStatement statement(&m_engine->DB());
    if (statement.Prepare(kHistoryStoredSql) != 0) return false;
    std::vector<std::pair<UINT, SStoredEvents::SEvent>> rows;
    std::unordered_map<std::u16string_view, UINT> textIds;
    stored->texts.emplace_back();
    const auto textOf = [&](int column) -> UINT {
      const std::u16string_view text = statement.GetStringView(column);
      if (text.empty()) return 0;
      if (const auto found = textIds.find(text); found != textIds.end()) return found->second;
      const UINT id = static_cast<UINT>(stored->texts.size());
      textIds.emplace(stored->texts.emplace_back(text.data(), static_cast<int>(text.size())).view(), id);
      return id;
    };
    int step = statement.Execute(true);
    for (; step == 100; step = statement.Step(true)) {
      SStoredEvents::SEvent event;
      event.rowid = statement.GetInt(0);
      const UINT oid = static_cast<UINT>(statement.GetInt(1));
      event.ts = statement.GetDouble(2);
      event.type = static_cast<int>(statement.GetInt(3));
      event.userid = statement.GetInt(4);
      event.oid2 = static_cast<UINT>(statement.GetInt(5));
      event.flags = static_cast<DWORD>(statement.GetInt(6));
      event.title = textOf(7);
      event.tdata = textOf(8);
      rows.emplace_back(oid, event);
    }
    if (step != 0 && step != 101) return false;
    // By file, then as GetHistories orders a file's: the stored time (the
    // number), then as stored.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first < b.first;
      return a.second.ts != b.second.ts ? a.second.ts < b.second.ts : a.second.rowid < b.second.rowid;
    });
    const size_t ids = rows.empty() ? 0 : static_cast<size_t>(rows.back().first) + 2;
    // A table of ids larger than the events themselves is not made: such a
    // catalogue's pages read from the file.
    if (ids * sizeof(UINT) > (rows.size() + 1) * sizeof(SStoredEvents::SEvent)) return false;
    stored->starts.assign(ids, 0);
    stored->events.reserve(rows.size());
    for (const auto& [oid, event] : rows) {
      ++stored->starts[oid + 1];
      stored->events.push_back(event);
    }
    for (size_t i = 1; i < stored->starts.size(); ++i) stored->starts[i] += stored->starts[i - 1];
    return true;
  });
  if (!read) return false;
  m_stored->events.store(std::move(stored));
  return true;
}

void CRKFileHistory::DropStored() { m_stored->events.store(nullptr); }

bool CRKFileHistory::StoredKept() const { return m_stored->events.load() != nullptr; }

bool CRKFileHistory::GetHistory(UINT fileId, std::vector<CRKFileHistoryEvent>& events, bool newestFirst,
                                const COleDateTime* since) const {
  events.clear();
  return rk::GuardedStep(m_engine->LogFile(), __LINE__, [&] {
    const bool useSince = since && since->GetStatus() == COleDateTime::valid;
    // One kept statement for each form: a files reply reads many histories
    // on each of its threads. Events of one time stamp come in the order
    // they were stored, as GetHistories gives them.
    struct SForm {
      const char16_t* name;
      const char16_t* condition;
    };
    static constexpr SForm kForms[] = {
        {u"fh_get_a", u"WHERE oid = ?1 ORDER BY ts ASC, rowid ASC"},
        {u"fh_get_d", u"WHERE oid = ?1 ORDER BY ts DESC, rowid DESC"},
        {u"fh_get_as", u"WHERE oid = ?1 AND ts >= ?2 ORDER BY ts ASC, rowid ASC"},
        {u"fh_get_ds", u"WHERE oid = ?1 AND ts >= ?2 ORDER BY ts DESC, rowid DESC"},
    };
    const SForm& form = kForms[(useSince ? 2 : 0) + (newestFirst ? 1 : 0)];
    const CString sql = CString(kHistoryReadColumns) + form.condition;
    CRKSQLite::CPreparedStatementHolder statement(mbstatement::Named(&m_engine->DB(), form.name, sql.GetString()));
    // A table that cannot be read is no file without history.
    if (!statement) return false;
    statement->BindInt(1, fileId);
    if (useSince) statement->BindDouble(2, VXNLS::LocalDateTimeToUTC(*since));
    const CRKFileHistoryEvent blank;
    int step = statement->Execute(true);
    for (; step == 100; step = statement->Step(true)) events.push_back(HistoryReadRow(*statement.Get(), blank));
    // A read that ends in an error is no complete history either.
    return step == 0 || step == 101;
  });
}

std::span<const CRKFileHistoryEvent> CRKFileHistoryPage::Of(UINT fileId) const {
  const auto [first, last] = std::equal_range(m_events.begin(), m_events.end(), fileId, HistoryReadByFile{});
  return {first, last};
}

std::vector<UINT> CRKFileHistoryPage::Files() const {
  std::vector<UINT> files;
  for (const CRKFileHistoryEvent& event : m_events)
    if (files.empty() || files.back() != event.Data().oid) files.push_back(event.Data().oid);
  return files;
}

bool CRKFileHistory::GetHistories(const std::vector<UINT>& fileIds, CRKFileHistoryPage& page) const {
  std::vector<CRKFileHistoryEvent>& events = page.m_events;
  events.clear();
  if (fileIds.empty()) return true;
  // Each id once and in ascending order, as the rows come by file.
  std::vector<UINT> ids(fileIds);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  if (const std::shared_ptr<const SStoredEvents> stored = m_stored->events.load()) {
    const CRKFileHistoryEvent blank;
    events.reserve(ids.size() * 2);
    for (const UINT id : ids) {
      for (const SStoredEvents::SEvent& kept : stored->Of(id)) {
        CRKFileHistoryEvent& event = events.emplace_back(blank);
        CRKFileHistoryEvent::SData& data = event.Data();
        data.rowid = kept.rowid;
        data.oid = id;
        data.ts = VXNLS::UTCDateTimeToLocal(COleDateTime(kept.ts));
        data.type = static_cast<CRKFileHistoryEvent::EType>(kept.type);
        data.userid = kept.userid;
        data.oid2 = kept.oid2;
        data.flags = kept.flags;
        data.title = stored->texts[kept.title];
        data.tdata = stored->texts[kept.tdata];
      }
    }
    return true;
  }
  return rk::GuardedStep(m_engine->LogFile(), __LINE__, [&] {
    // Most catalogues keep no history: one step of a kept statement tells,
    // and spares the page's look-up of every id. Asked each time rather than
    // remembered, since another program may write the table meanwhile.
    {
      CRKSQLite::CPreparedStatementHolder any(
          mbstatement::Named(&m_engine->DB(), u"fh_any", u"SELECT 1 FROM filehist LIMIT 1"));
      if (!any) return false;
      const int step = any->Execute(true);
      if (step == 0 || step == 101) return true;
      if (step != 100) return false;
    }
    // The ids bound as one JSON array: one kept statement serves pages of
    // every length, and the rows come by file in the ids' order. Each id
    // looked up in turn, the page index gives a file's events in time order
    // from the index alone (no table row is read, nor a list of the ids
    // made and sorted first); a catalogue not yet opened by a writer since
    // the index came has another index on oid, whose rows are put in order
    // here.
    CRKSQLite::CPreparedStatementHolder statement(mbstatement::Named(&m_engine->DB(), u"fh_get_page", kHistoryPageSql));
    if (!statement) return false;
    statement->BindString(1, rkrelation::RelationQueriesJsonIds(ids).GetString());
    const CRKFileHistoryEvent blank;
    // Most files of a catalogue that keeps history have an event or two.
    events.reserve(ids.size() * 2);
    int step = statement->Execute(true);
    for (; step == 100; step = statement->Step(true)) events.push_back(HistoryReadRow(*statement.Get(), blank, false));
    if (step != 0 && step != 101) {
      events.clear();
      return false;
    }
    // Each file's by the stored time (the number as the table compares it),
    // then as stored, as GetHistory orders them; then in local time.
    const auto earlier = [](const CRKFileHistoryEvent& a, const CRKFileHistoryEvent& b) {
      const DATE at = a.Data().ts, bt = b.Data().ts;
      return at != bt ? at < bt : a.Data().rowid < b.Data().rowid;
    };
    for (auto first = events.begin(); first != events.end();) {
      const auto last = std::upper_bound(first, events.end(), first->Data().oid, HistoryReadByFile{});
      if (!std::is_sorted(first, last, earlier)) std::sort(first, last, earlier);
      first = last;
    }
    for (CRKFileHistoryEvent& event : events) event.Data().ts = VXNLS::UTCDateTimeToLocal(event.Data().ts);
    return true;
  });
}

namespace {

// The first event of the type in the history read in that order.
bool HistoryReadFirstOfType(const CRKFileHistory& history, UINT fileId, bool newestFirst,
                            CRKFileHistoryEvent::EType type, COleDateTime& date) {
  date.SetStatus(COleDateTime::invalid);
  std::vector<CRKFileHistoryEvent> events;
  if (!history.GetHistory(fileId, events, newestFirst, nullptr)) return false;
  for (const CRKFileHistoryEvent& event : events)
    if (event.Data().type == type) {
      date = event.Data().ts;
      return true;
    }
  return false;
}

}  // namespace

bool CRKFileHistory::GetFileAdded(UINT fileId, COleDateTime& date) const {
  return HistoryReadFirstOfType(*this, fileId, false, CRKFileHistoryEvent::eAdded, date);
}

bool CRKFileHistory::GetFileUpdated(UINT fileId, COleDateTime& date) const {
  return HistoryReadFirstOfType(*this, fileId, true, CRKFileHistoryEvent::eUpdated, date);
}

bool CRKFileHistory::GetHistoryMark(UINT fileId, COleDateTime& mark) {
  return rk::GuardedStep(m_engine->LogFile(), __LINE__, [&] {
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(&db, true, u"CRKFileHistory::GetHistoryMark", __LINE__);
    if (!transaction.BeginTrans()) return false;
    CRKSQLite::CStatement statement(&db);
    if (statement.Prepare(u"SELECT MAX(ts) FROM filehist WHERE oid = ?1") != 0) return false;
    statement.BindInt(1, fileId);
    if (statement.Execute(true) != 100) return false;
    // As stored: UTC, not converted.
    mark = COleDateTime(statement.GetDouble(0));
    mark.SetStatus(COleDateTime::valid);
    return true;
  });
}
