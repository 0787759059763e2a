// The file history's table on a real database: which earlier rows a new
// event replaces, purging by kind of event, copying, reading back, the purge
// of old 'viewed' rows at open, copies of the store sharing one writer, a
// page's read of an empty table and of one written since, the events kept
// in memory for an engine that cannot write, and the writer's time box with every announced row readable elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/VXEvent.h"
#include "base/VXEventQueue.h"
#include "base/VXNLS.h"
#include "dll/engine/tests/support/EngineObjectTestSupport.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "testsupport/Eventually.h"
#include "testsupport/ScopedEnv.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"

namespace {

using HistStoreDatabase = engineobjecttest::EngineDatabase;
using HistStoreRows = std::vector<std::string>;
using HistStoreSeen = std::vector<engineobjecttest::PriorityQueue::SSeen>;

// A writable engine with its history open and the update queue busy, so
// that the writer leaves the buffer alone unless a test lets it.
CRKFileHistory& HistStoreOpen(HistStoreDatabase& db) {
  CRKEngine5& engine = db.Engine();
  engine.SetWritableForTesting(true);
  EXPECT_EQ(engine.OpenFileHistoryForTesting(), 10001u);
  engine.UpdateQueue().SetEmptyForTesting(false);
  engine.UpdateQueue().Enable(true);
  return *engine.FileHistory();
}

CRKFileHistoryEvent HistStoreEvent(UINT file, CRKFileHistoryEvent::EType type, const COleDateTime& ts, UINT oid2 = 0) {
  CRKFileHistoryEvent event(file, type, 0, oid2);
  event.Data().ts = ts;
  return event;
}

// "oid|type|oid2" of every row in row order, read on a connection of its own.
HistStoreRows HistStoreTable(HistStoreDatabase& db) {
  CRKSQLite other;
  EXPECT_EQ(other.Open(db.Path().c_str(), 1, true, true, true, 10), 0);
  HistStoreRows rows = engineobjecttest::ColumnTexts(
      other, u"SELECT oid || '|' || type || '|' || oid2 FROM filehist ORDER BY rowid");
  other.Close();
  return rows;
}

// Every field of each event but its binary data, "rowid|oid|type|ts|...".
HistStoreRows HistStoreFields(std::span<const CRKFileHistoryEvent> events) {
  HistStoreRows rows;
  for (const CRKFileHistoryEvent& event : events) {
    const CRKFileHistoryEvent::SData& d = event.Data();
    rows.push_back(std::to_string(d.rowid) + "|" + std::to_string(d.oid) + "|" + std::to_string(d.type) + "|" +
                   std::to_string(static_cast<DATE>(d.ts)) + "|" + std::to_string(d.userid) + "|" +
                   std::to_string(d.oid2) + "|" + std::to_string(d.flags) + "|" + plat::ToUtf8(d.title.view()) + "|" +
                   plat::ToUtf8(d.tdata.view()));
  }
  return rows;
}

// Each file's events of a page as its own read gives them.
void HistStoreExpectAsAlone(const CRKFileHistory& history, const CRKFileHistoryPage& page) {
  for (const UINT file : page.Files()) {
    SCOPED_TRACE(file);
    std::vector<CRKFileHistoryEvent> alone;
    ASSERT_TRUE(history.GetHistory(file, alone, false, nullptr));
    EXPECT_EQ(HistStoreFields(page.Of(file)), HistStoreFields(alone));
  }
}

TEST(FileHistoryStore, EventsReplaceTheirRepeats) {
  // Days are local days: 23:59:30 and 00:00:30 in Berlin are two days.
  testsupport::ScopedTimeZone zone("Europe/Berlin");
  const COleDateTime noon(2026, 3, 14, 12, 0, 0);
  const auto at = [&](int days, int seconds) { return noon + COleDateTimeSpan(days, 0, 0, seconds); };
  struct Case {
    const char* name;
    std::vector<CRKFileHistoryEvent> events;
    HistStoreRows rows;
  };
  using E = CRKFileHistoryEvent;
  const std::vector<Case> cases = {
      {"added twice", {HistStoreEvent(1, E::eAdded, at(0, 0)), HistStoreEvent(1, E::eAdded, at(3, 0))}, {"1|1|0"}},
      {"viewed twice a day", {HistStoreEvent(1, E::eViewed, at(0, -11 * 3600)), HistStoreEvent(1, E::eViewed, at(0, 11 * 3600))},
       {"1|100|0"}},
      {"viewed on two days", {HistStoreEvent(1, E::eViewed, at(0, 0)), HistStoreEvent(1, E::eViewed, at(1, 0))},
       {"1|100|0", "1|100|0"}},
      {"viewed across midnight",
       {HistStoreEvent(1, E::eViewed, at(0, 12 * 3600 - 30)), HistStoreEvent(1, E::eViewed, at(0, 12 * 3600 + 30))},
       {"1|100|0", "1|100|0"}},
      {"updated 10 s apart", {HistStoreEvent(1, E::eUpdated, at(0, 0)), HistStoreEvent(1, E::eUpdated, at(0, 10))},
       {"1|2|0"}},
      {"updated 11 s apart", {HistStoreEvent(1, E::eUpdated, at(0, 0)), HistStoreEvent(1, E::eUpdated, at(0, 11))},
       {"1|2|0", "1|2|0"}},
      {"other files and types stay",
       {HistStoreEvent(1, E::eMoved, at(0, 0)), HistStoreEvent(2, E::eMoved, at(0, 1)), HistStoreEvent(1, E::eCopied, at(0, 2))},
       {"1|20|0", "2|20|0", "1|21|0"}},
      {"user events never", {HistStoreEvent(1, E::eUserDefined, at(0, 0)), HistStoreEvent(1, E::eUserDefined, at(0, 0))},
       {"1|1000|0", "1|1000|0"}},
      {"file id 0", {HistStoreEvent(0, E::eUpdated, at(0, 0))}, {}},
  };
  HistStoreDatabase db;
  CRKFileHistory& history = HistStoreOpen(db);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(db.Engine().DB().Execute(u"DELETE FROM filehist"), 0);
    for (const CRKFileHistoryEvent& event : c.events) EXPECT_TRUE(history.InnerAppendHistory(&event));
    EXPECT_EQ(HistStoreTable(db), c.rows);
  }
  // The later 'added' is the one kept.
  ASSERT_EQ(db.Engine().DB().Execute(u"DELETE FROM filehist"), 0);
  for (int days : {0, 3}) {
    const CRKFileHistoryEvent added = HistStoreEvent(1, E::eAdded, at(days, 0));
    ASSERT_TRUE(history.InnerAppendHistory(&added));
  }
  COleDateTime date;
  ASSERT_TRUE(history.GetFileAdded(1, date));
  EXPECT_EQ(date, at(3, 0));
}

TEST(FileHistoryStore, AFileOutsideTheCatalogueLosesItsRepeatsAndGainsNoRow) {
  HistStoreDatabase db;
  CRKFileHistory& history = HistStoreOpen(db);
  const COleDateTime now = COleDateTime::GetCurrentTime();
  CRKSQLite::CStatement old(&db.Engine().DB());
  ASSERT_EQ(old.Prepare(u"INSERT INTO filehist (oid, ts, type, oid2) VALUES (77, ?1, 2, 0)"), 0);
  old.BindDouble(1, VXNLS::LocalDateTimeToUTC(now - COleDateTimeSpan(0, 0, 0, 5)));
  ASSERT_EQ(old.Execute(), 0);
  old.Finalize();
  db.Queue().Forget();
  const CRKFileHistoryEvent updated = HistStoreEvent(77, CRKFileHistoryEvent::eUpdated, now);
  EXPECT_TRUE(history.InnerAppendHistory(&updated));
  EXPECT_TRUE(HistStoreTable(db).empty());
  EXPECT_EQ(db.Queue().Seen(), (HistStoreSeen{{10000, 900, 77, 100}}));
}

TEST(FileHistoryStore, PurgeByFlags) {
  const COleDateTime now = COleDateTime::GetCurrentTime();
  const COleDateTime cut = now - COleDateTimeSpan(4, 0, 0, 0);
  using E = CRKFileHistoryEvent;
  struct Case {
    const char* name;
    ULONG flags;
    const COleDateTime* date;
    bool result;
    HistStoreRows rows;  // file 2's move, pointing at file 1, comes last
  };
  const std::vector<Case> cases = {
      {"0", 0, nullptr, false, {"1|1|0", "1|2|0", "1|1000|0", "1|100|0", "2|20|1"}},
      {"4 from a date", 4 | 8, &cut, true, {"1|1|0", "1|2|0", "2|20|0"}},
      {"4 before a date", 4, &cut, true, {"1|1000|0", "1|100|0", "2|20|0"}},
      {"1", 1, nullptr, true, {"1|1|0", "1|1000|0", "2|20|0"}},
      {"1 and 2", 1 | 2, nullptr, true, {"1|1|0", "2|20|0"}},
      {"2", 2, nullptr, true, {"1|1|0", "1|2|0", "1|100|0", "2|20|0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HistStoreDatabase db;
    CRKFileHistory& history = HistStoreOpen(db);
    for (const CRKFileHistoryEvent& event :
         {HistStoreEvent(1, E::eAdded, now - COleDateTimeSpan(10, 0, 0, 0)),
          HistStoreEvent(1, E::eUpdated, now - COleDateTimeSpan(5, 0, 0, 0)),
          HistStoreEvent(1, E::eUserDefined, now - COleDateTimeSpan(3, 0, 0, 0)),
          HistStoreEvent(1, E::eViewed, now - COleDateTimeSpan(1, 0, 0, 0)),
          HistStoreEvent(2, E::eMoved, now, 1)})
      ASSERT_TRUE(history.InnerAppendHistory(&event));
    db.Queue().Forget();
    EXPECT_EQ(history.PurgeHistory(1, c.flags, c.date), c.result);
    EXPECT_EQ(HistStoreTable(db), c.rows);
    const HistStoreSeen announced = c.result ? HistStoreSeen{{10000, 903, 1, 100}} : HistStoreSeen{};
    EXPECT_EQ(db.Queue().Seen(), announced);
  }
}

TEST(FileHistoryStore, WritesWhoseTransactionCannotBeginReportFailure) {
  HistStoreDatabase db;
  CRKFileHistory& history = HistStoreOpen(db);
  const CRKFileHistoryEvent event(1, CRKFileHistoryEvent::eUpdated);
  ASSERT_TRUE(history.AppendHistory(&event, true));
  {
    // A write cannot begin inside this thread's read transaction.
    CSQLiteTransaction reading(&db.Engine().DB(), false, u"reading", __LINE__);
    ASSERT_TRUE(reading.BeginTrans(false, true));
    const CRKFileHistoryEvent moved(2, CRKFileHistoryEvent::eMoved);
    EXPECT_FALSE(history.AppendHistory(&moved, true));
    EXPECT_EQ(history.Writer().PendingForTesting(), 0u);
    EXPECT_FALSE(history.PurgeHistory(std::vector<UINT>{1, 2}, CRKFileHistory::ePurgeAll, nullptr));
  }
  EXPECT_EQ(HistStoreTable(db), HistStoreRows{"1|2|0"});
  // A batch is purged whole or not at all.
  EXPECT_TRUE(history.PurgeHistory(std::vector<UINT>{2, 1}, CRKFileHistory::ePurgeAll, nullptr));
  EXPECT_TRUE(HistStoreTable(db).empty());
}

// Files 1 to 3's events for the page reads, written by the engine and as
// rows; file 4 has none.
void HistStoreWritePageEvents(HistStoreDatabase& db, CRKFileHistory& history) {
  const COleDateTime t0(2026, 6, 1, 10, 0, 0);
  using E = CRKFileHistoryEvent;
  // File 1's events out of time order, two of them at one time.
  for (const CRKFileHistoryEvent& event :
       {HistStoreEvent(1, E::eUpdated, t0 + COleDateTimeSpan(1, 0, 0, 0)), HistStoreEvent(2, E::eMoved, t0),
        HistStoreEvent(1, E::eAdded, t0), HistStoreEvent(3, E::eAdded, t0), HistStoreEvent(1, E::eViewed, t0)})
    ASSERT_TRUE(history.InnerAppendHistory(&event));
  CRKFileHistoryEvent note(3, E::eUserDefined, 5, 2, u"text", u"title", 42);
  note.Data().ts = t0 - COleDateTimeSpan(1, 0, 0, 0);
  ASSERT_TRUE(history.InnerAppendHistory(&note));
  // File 2 in the hour the clocks go back (UTC 00:00 to 02:00 on 2026-10-25
  // is 02:00 to 03:00 twice in Berlin): an event at 01:10 UTC stored before
  // one at 00:50 UTC comes after it, although its local time is earlier.
  const DATE night = static_cast<DATE>(COleDateTime(2026, 10, 25, 0, 0, 0));
  for (const double minutes : {70.0, 50.0}) {
    CString insert;
    insert.Format(u"INSERT INTO filehist (oid,ts,type,userid,oid2,flags) VALUES (2,%.12f,%d,0,0,0)",
                  night + minutes / 1440.0, static_cast<int>(E::eViewed));
    ASSERT_EQ(db.Engine().DB().Execute(insert.GetString()), 0);
  }
}

TEST(FileHistoryStore, APageOfHistoriesReadsAsEachFileAlone) {
  testsupport::ScopedTimeZone zone("Europe/Berlin");
  HistStoreDatabase db;
  CRKFileHistory& history = HistStoreOpen(db);
  ASSERT_NO_FATAL_FAILURE(HistStoreWritePageEvents(db, history));

  CRKFileHistoryPage page;
  ASSERT_TRUE(history.GetHistories({4, 3, 1, 2, 1}, page));
  EXPECT_EQ(page.Files(), (std::vector<UINT>{1, 2, 3}));
  EXPECT_TRUE(page.Of(4).empty());
  HistStoreExpectAsAlone(history, page);
  EXPECT_EQ(page.Of(1).size(), 3u);
  ASSERT_EQ(page.Of(2).size(), 3u);
  EXPECT_GT(static_cast<DATE>(page.Of(2)[1].Data().ts), static_cast<DATE>(page.Of(2)[2].Data().ts))
      << "the later event in UTC shows the earlier local time";
  ASSERT_TRUE(history.GetHistories({}, page));
  EXPECT_TRUE(page.Empty());
}

// A table made before the page index (as the fixture's script makes it)
// gains it at an open for writing, not at a read-only one; a page reads as
// each file alone both from that index and from the older ones: events of
// one time in the order they were stored, although the index orders them by
// type (a 'viewed' stored before an 'added' of the same second), each file's
// events in time order whatever order they were stored in, a file listed
// twice once, a file without events without an entry.
TEST(FileHistoryStore, APageReadsAsEachFileAloneWithTheIndexAWriterAddsAndWithoutIt) {
  testsupport::ScopedTimeZone zone("Europe/Berlin");
  const auto hasPageIndex = [](CRKSQLite& sql) {
    return engineobjecttest::ColumnTexts(
               sql, u"SELECT name FROM sqlite_master WHERE type = 'index' AND name = 'idx_filehist_oidts'")
               .size() == 1;
  };
  {
    HistStoreDatabase readOnly(true);
    HistStoreOpen(readOnly);
    EXPECT_FALSE(hasPageIndex(readOnly.Engine().DB())) << "a read-only open writes nothing";
  }
  HistStoreDatabase db;
  EXPECT_FALSE(hasPageIndex(db.Engine().DB()));
  CRKFileHistory& history = HistStoreOpen(db);
  EXPECT_TRUE(hasPageIndex(db.Engine().DB()));

  using E = CRKFileHistoryEvent;
  const COleDateTime t0(2026, 6, 1, 10, 0, 0);
  CRKFileHistoryEvent note(3, E::eUserDefined, 5, 2, u"text", u"title", 42);
  note.Data().ts = t0 - COleDateTimeSpan(1, 0, 0, 0);
  for (const CRKFileHistoryEvent& event :
       {HistStoreEvent(1, E::eViewed, t0), HistStoreEvent(1, E::eAdded, t0),
        HistStoreEvent(1, E::eMoved, t0 - COleDateTimeSpan(0, 1, 0, 0), 4), HistStoreEvent(3, E::eEdited, t0), note,
        HistStoreEvent(2, E::eCopied, t0 + COleDateTimeSpan(0, 0, 0, 1))})
    ASSERT_TRUE(history.InnerAppendHistory(&event));

  const std::vector<UINT> listed = {3, 5, 1, 2, 3};
  for (const bool pageIndex : {true, false}) {
    SCOPED_TRACE(pageIndex ? "the page index" : "the older indexes");
    if (!pageIndex) ASSERT_EQ(db.Engine().DB().Execute(u"DROP INDEX idx_filehist_oidts"), 0);
    CRKFileHistoryPage page;
    ASSERT_TRUE(history.GetHistories(listed, page));
    EXPECT_EQ(page.Files(), (std::vector<UINT>{1, 2, 3}));
    EXPECT_TRUE(page.Of(5).empty());
    HistStoreExpectAsAlone(history, page);
    const std::span<const CRKFileHistoryEvent> first = page.Of(1), third = page.Of(3);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].Data().type, E::eMoved);
    EXPECT_EQ(first[1].Data().type, E::eViewed) << "stored first at the same time";
    EXPECT_EQ(first[2].Data().type, E::eAdded);
    ASSERT_EQ(third.size(), 2u);
    EXPECT_EQ(plat::ToUtf8(third[0].Data().title.view()), "title");
  }
}

// A page's read that finds the table empty reads nothing more; each step
// after a write, by this engine or another connection, shows the table as
// it now is.
TEST(FileHistoryStore, APageOfHistoriesFollowsTheTableFromEmptyToWrittenAndBack) {
  testsupport::ScopedTimeZone zone("Europe/Berlin");
  HistStoreDatabase db;
  CRKFileHistory& history = HistStoreOpen(db);
  using E = CRKFileHistoryEvent;
  const auto page = [&] {
    CRKFileHistoryPage events;
    EXPECT_TRUE(history.GetHistories({1, 2, 3}, events));
    std::string text;
    for (const UINT file : events.Files())
      for (const CRKFileHistoryEvent& event : events.Of(file))
        text += std::to_string(file) + ":" + std::to_string(event.Data().type) + " ";
    return text;
  };
  const auto otherWrites = [&](const char16_t* sql) {
    CRKSQLite other;
    ASSERT_EQ(other.Open(db.Path().c_str(), 1, false, true, true, 10), 0);
    ASSERT_EQ(other.Execute(sql), 0);
    other.Close();
  };
  EXPECT_EQ(page(), "");
  otherWrites(u"INSERT INTO filehist (oid,ts,type,userid,oid2,flags) VALUES (2,45000.0,3,0,0,0)");
  EXPECT_EQ(page(), "2:3 ");
  otherWrites(u"DELETE FROM filehist");
  EXPECT_EQ(page(), "");
  const CRKFileHistoryEvent added = HistStoreEvent(1, E::eAdded, COleDateTime(2026, 6, 1, 10, 0, 0));
  ASSERT_TRUE(history.InnerAppendHistory(&added));
  EXPECT_EQ(page(), "1:" + std::to_string(E::eAdded) + " ");
  ASSERT_TRUE(history.PurgeHistory(std::vector<UINT>{1}, CRKFileHistory::ePurgeAll, nullptr));
  EXPECT_EQ(page(), "");
}

// The events kept in memory for an engine that cannot write: refused while
// it can; then each page, ids unsorted, repeated, unknown or past the
// highest, reads as from the file (events out of time order and of one
// time, texts shared and absent, the night the clocks go back), a copy of
// the history reads them too, and a row another connection writes shows
// only once they are dropped. A catalogue whose ids would need a table
// larger than its events keeps none and reads from the file.
TEST(FileHistoryStore, EventsKeptInMemoryReadAsFromTheFileUntilDropped) {
  testsupport::ScopedTimeZone zone("Europe/Berlin");
  HistStoreDatabase db;
  CRKFileHistory& history = HistStoreOpen(db);
  ASSERT_NO_FATAL_FAILURE(HistStoreWritePageEvents(db, history));
  CRKFileHistoryEvent again(3, CRKFileHistoryEvent::eRenamed, 1, 0, u"text", u"", 7);
  again.Data().ts = COleDateTime(2026, 6, 1, 10, 0, 0);
  ASSERT_TRUE(history.InnerAppendHistory(&again));
  const std::vector<std::vector<UINT>> pages = {{4, 3, 1, 2, 1}, {2}, {9, 0, 5}, {3, 4, 2, 1}};
  const auto read = [&](const CRKFileHistory& from) {
    std::vector<HistStoreRows> fields;
    for (const std::vector<UINT>& ids : pages) {
      CRKFileHistoryPage page;
      EXPECT_TRUE(from.GetHistories(ids, page));
      HistStoreRows rows;
      for (const UINT file : page.Files()) {
        const HistStoreRows own = HistStoreFields(page.Of(file));
        rows.insert(rows.end(), own.begin(), own.end());
      }
      fields.push_back(rows);
    }
    return fields;
  };
  const std::vector<HistStoreRows> fromFile = read(history);
  ASSERT_EQ(fromFile[0].size(), 9u);
  EXPECT_FALSE(history.KeepStored()) << "an engine that can write keeps nothing";
  EXPECT_FALSE(history.StoredKept());

  db.Engine().SetWritableForTesting(false);
  ASSERT_TRUE(history.KeepStored());
  EXPECT_TRUE(history.StoredKept());
  EXPECT_EQ(read(history), fromFile);
  const CRKFileHistory copy(history);
  EXPECT_EQ(read(copy), fromFile);
  {
    CRKSQLite other;
    ASSERT_EQ(other.Open(db.Path().c_str(), 1, false, true, true, 10), 0);
    ASSERT_EQ(other.Execute(u"INSERT INTO filehist (oid,ts,type,userid,oid2,flags) VALUES (2,45000.0,3,0,0,0)"), 0);
    other.Close();
  }
  EXPECT_EQ(read(history), fromFile) << "kept as read";
  history.DropStored();
  EXPECT_FALSE(copy.StoredKept());
  const std::vector<HistStoreRows> written = read(history);
  EXPECT_EQ(written[1].size(), fromFile[1].size() + 1);

  ASSERT_EQ(db.Engine().DB().Execute(u"INSERT INTO filehist (oid,ts,type,userid,oid2,flags) VALUES (50000,45000.0,3,0,0,0)"), 0);
  EXPECT_FALSE(history.KeepStored()) << "a table of 50,000 ids for ten events";
  EXPECT_EQ(read(history), written);
  db.Engine().SetWritableForTesting(true);
}

TEST(FileHistoryStore, CopyReadUpdateAndDelete) {
  testsupport::ScopedTimeZone zone("Europe/Berlin");
  HistStoreDatabase db;
  CRKFileHistory& history = HistStoreOpen(db);
  const COleDateTime t0(2026, 6, 1, 10, 0, 0);
  using E = CRKFileHistoryEvent;
  for (const CRKFileHistoryEvent& event :
       {HistStoreEvent(1, E::eAdded, t0), HistStoreEvent(1, E::eUpdated, t0 + COleDateTimeSpan(1, 0, 0, 0)),
        HistStoreEvent(1, E::eUpdated, t0 + COleDateTimeSpan(2, 0, 0, 0)), HistStoreEvent(2, E::eMoved, t0)})
    ASSERT_TRUE(history.InnerAppendHistory(&event));
  CRKFileHistoryEvent note(1, E::eUserDefined, 5, 3, u"text", u"title", 42);
  note.Data().ts = t0 + COleDateTimeSpan(0, 12, 0, 0);
  const BYTE bytes[] = {1, 2};
  note.Data().bdata.Create(2, bytes);
  ASSERT_TRUE(history.InnerAppendHistory(&note));

  std::vector<CRKFileHistoryEvent> events;
  ASSERT_TRUE(history.GetHistory(1, events, false, nullptr));
  std::vector<int> types;
  for (const CRKFileHistoryEvent& event : events) types.push_back(event.Data().type);
  EXPECT_EQ(types, (std::vector<int>{1, 1000, 2, 2}));
  const CRKFileHistoryEvent::SData& read = events[1].Data();
  EXPECT_EQ(read.ts, note.Data().ts);
  EXPECT_EQ(read.userid, 42);
  EXPECT_EQ(read.oid2, 3u);
  EXPECT_EQ(read.flags, 5u);
  EXPECT_EQ(read.title, CString(u"title"));
  EXPECT_EQ(read.tdata, CString(u"text"));
  EXPECT_EQ(read.bdata.Size(), 2u);
  EXPECT_NE(read.rowid, 0);
  // Newest first, from a date on.
  const COleDateTime since = t0 + COleDateTimeSpan(1, 0, 0, 0);
  ASSERT_TRUE(history.GetHistory(1, events, true, &since));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].Data().ts, t0 + COleDateTimeSpan(2, 0, 0, 0));
  COleDateTime date;
  ASSERT_TRUE(history.GetFileUpdated(1, date));
  EXPECT_EQ(date, t0 + COleDateTimeSpan(2, 0, 0, 0));
  EXPECT_FALSE(history.GetFileAdded(2, date));
  EXPECT_NE(date.GetStatus(), COleDateTime::valid);
  // The mark is the latest row's time as stored, in UTC; 0 for a file without rows.
  COleDateTime mark;
  ASSERT_TRUE(history.GetHistoryMark(1, mark));
  EXPECT_EQ(mark, VXNLS::LocalDateTimeToUTC(t0 + COleDateTimeSpan(2, 0, 0, 0)));
  ASSERT_TRUE(history.GetHistoryMark(3, mark));
  EXPECT_EQ(static_cast<DATE>(mark), 0.0);

  // File 2's history becomes file 1's; file 1 keeps its own.
  db.Queue().Forget();
  ASSERT_TRUE(history.CopyHistory(1, 2));
  EXPECT_EQ(db.Queue().Seen(), (HistStoreSeen{{10000, 901, 2, 100}}));
  EXPECT_EQ(HistStoreTable(db), (HistStoreRows{"1|1|0", "1|2|0", "1|2|0", "1|1000|3", "2|1|0", "2|2|0", "2|2|0",
                                                "2|1000|3"}));

  // Rewritten and deleted by row id.
  CRKFileHistoryEvent changed = events[0];
  changed.Data().type = E::eEdited;
  changed.Data().oid = 4;  // the file is not changed
  db.Queue().Forget();
  ASSERT_TRUE(history.UpdateHistory(&changed));
  ASSERT_TRUE(history.DeleteHistory(&events[1]));
  EXPECT_EQ(db.Queue().Seen(), (HistStoreSeen{{10000, 901, 4, 100}, {10000, 902, 1, 100}}));
  ASSERT_TRUE(history.GetHistory(1, events, false, nullptr));
  types.clear();
  for (const CRKFileHistoryEvent& event : events) types.push_back(event.Data().type);
  EXPECT_EQ(types, (std::vector<int>{1, 1000, 103}));
  CRKFileHistoryEvent unstored(1, E::eEdited);
  EXPECT_FALSE(history.UpdateHistory(&unstored));

  // A table that cannot be read is no empty history.
  ASSERT_EQ(db.Engine().DB().Execute(u"DROP TABLE filehist"), 0);
  EXPECT_FALSE(history.GetHistory(1, events, false, nullptr));
  EXPECT_FALSE(history.GetFileAdded(1, date));
}

TEST(FileHistoryStore, OpenPurgesViewedRowsOlderThanThirtyDays) {
  HistStoreDatabase db;
  CRKSQLite& sql = db.Engine().DB();
  const COleDateTime now = COleDateTime::GetCurrentTime();
  CRKSQLite::CStatement insert(&sql);
  ASSERT_EQ(insert.Prepare(u"INSERT INTO filehist (oid, ts, type, oid2) VALUES (1, ?1, ?2, 0)"), 0);
  for (const auto& [days, type] : std::vector<std::pair<int, int>>{{40, 100}, {31, 100}, {29, 100}, {40, 2}}) {
    insert.BindDouble(1, VXNLS::LocalDateTimeToUTC(now - COleDateTimeSpan(days, 0, 0, 0)));
    insert.BindInt(2, type);
    ASSERT_EQ(insert.Execute(), 0);
  }
  insert.Finalize();
  db.Queue().Forget();
  HistStoreOpen(db);
  EXPECT_EQ(HistStoreTable(db), (HistStoreRows{"1|100|0", "1|2|0"}));
  EXPECT_NE(db.LogText().find(" 2 entries removed."), std::string::npos);
  HistStoreSeen history;
  for (const auto& seen : db.Queue().Seen())
    if (seen.group == 10000) history.push_back(seen);
  EXPECT_EQ(history, (HistStoreSeen{{10000, 903, 0, 100}}));
}

TEST(FileHistoryStore, DefaultEventIsAnAddedEventOfNoFile) {
  const COleDateTime before = COleDateTime::GetCurrentTime();
  const CRKFileHistoryEvent event;
  EXPECT_EQ(event.Data().type, CRKFileHistoryEvent::eAdded);
  EXPECT_EQ(event.Data().oid, 0u);
  EXPECT_EQ(event.Data().rowid, 0);
  EXPECT_EQ(event.Data().userid, 0);
  EXPECT_GE(event.Data().ts, before);
  EXPECT_EQ(CRKFileHistoryEvent::SData().type, CRKFileHistoryEvent::eUnknown);
  // Ordered by time; an invalid time orders nothing.
  CRKFileHistoryEvent later = event;
  later.Data().ts += COleDateTimeSpan(0, 0, 0, 1);
  EXPECT_TRUE(event < later);
  EXPECT_FALSE(later < event);
  later.Data().ts.SetStatus(COleDateTime::invalid);
  EXPECT_FALSE(event < later);
}

// Copies share one writer; whichever order they end in, the buffer is written
// once, when the last one goes.
TEST(FileHistoryStore, CopiesShareTheWriterAndTheLastClosesIt) {
  for (const std::array<int, 3>& order : std::vector<std::array<int, 3>>{{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {1, 2, 0}}) {
    SCOPED_TRACE(std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]));
    HistStoreDatabase db;
    HistStoreOpen(db);
    CRKEngine5& engine = db.Engine();
    std::array<std::unique_ptr<CRKFileHistory>, 3> holders;
    holders[0] = std::make_unique<CRKFileHistory>(&engine);
    ASSERT_EQ(holders[0]->Open(), 10001u);
    holders[1] = std::make_unique<CRKFileHistory>(*holders[0]);
    // Assigned over, its own writer ends with what it had buffered.
    holders[2] = std::make_unique<CRKFileHistory>(&engine);
    ASSERT_EQ(holders[2]->Open(), 10001u);
    const CRKFileHistoryEvent own(3, CRKFileHistoryEvent::eRenamed);
    ASSERT_TRUE(holders[2]->AppendHistory(&own, false));
    *holders[2] = *holders[1];
    EXPECT_EQ(HistStoreTable(db), HistStoreRows{"3|22|0"});
    EXPECT_EQ(&holders[2]->Writer(), &holders[0]->Writer());

    const CRKFileHistoryEvent event(1, CRKFileHistoryEvent::eMoved);
    ASSERT_TRUE(holders[1]->AppendHistory(&event, false));
    holders[order[0]].reset();
    holders[order[1]].reset();
    EXPECT_EQ(holders[order[2]]->Writer().PendingForTesting(), 1u);
    EXPECT_EQ(HistStoreTable(db).size(), 1u);
    holders[order[2]].reset();
    EXPECT_EQ(HistStoreTable(db), (HistStoreRows{"3|22|0", "1|20|0"}));
  }
}

TEST(FileHistoryStore, CloseWritesTheBufferAndAReadOnlyDatabaseRefusesAppends) {
  HistStoreDatabase db;
  CRKFileHistory& history = HistStoreOpen(db);
  for (UINT file : {1u, 2u}) {
    const CRKFileHistoryEvent event(file, CRKFileHistoryEvent::eCopied);
    ASSERT_TRUE(history.AppendHistory(&event, false));
  }
  EXPECT_TRUE(HistStoreTable(db).empty());
  history.Close();
  EXPECT_EQ(HistStoreTable(db), (HistStoreRows{"1|21|0", "2|21|0"}));
  // Closed, an event waits in the buffer; written at once it is stored.
  const CRKFileHistoryEvent waiting(3, CRKFileHistoryEvent::eCopied);
  ASSERT_TRUE(history.AppendHistory(&waiting, false));
  const CRKFileHistoryEvent now(4, CRKFileHistoryEvent::eCopied);
  ASSERT_TRUE(history.AppendHistory(&now, true));
  EXPECT_EQ(HistStoreTable(db), (HistStoreRows{"1|21|0", "2|21|0", "3|21|0", "4|21|0"}));

  HistStoreDatabase readOnly(true);
  CRKFileHistory& refusing = HistStoreOpen(readOnly);
  readOnly.Engine().UpdateQueue().SetEmptyForTesting(true);
  readOnly.Engine().UpdateQueue().Enable(false);
  const CRKFileHistoryEvent event(1, CRKFileHistoryEvent::eCopied);
  EXPECT_FALSE(refusing.AppendHistory(&event, false));
  EXPECT_FALSE(refusing.AppendHistory(&event, true));
  EXPECT_FALSE(refusing.InnerAppendHistory(&event));
  EXPECT_EQ(refusing.Writer().PendingForTesting(), 0u);
  // Reads work.
  std::vector<CRKFileHistoryEvent> events;
  EXPECT_TRUE(refusing.GetHistory(1, events, false, nullptr));
}

// A flush that finds the buffer empty because the writer has just taken
// its rows returns only once they are committed: another connection reads
// them all after it.
TEST(FileHistoryStore, AFlushWaitsForTheRowsTheWriterHasTakenAndNotYetCommitted) {
  HistStoreDatabase db;
  CRKEngine5& engine = db.Engine();
  CRKFileHistory& history = HistStoreOpen(db);
  std::atomic<bool> held{false}, release{false};
  history.Writer().SetBeforeCommitHookForTesting([&] {
    held = true;
    testsupport::Eventually([&] { return release.load(); });
  });
  for (UINT file : {1u, 2u, 3u}) {
    const CRKFileHistoryEvent event(file, CRKFileHistoryEvent::eCopied);
    ASSERT_TRUE(history.AppendHistory(&event, false));
  }
  engine.UpdateQueue().SetEmptyForTesting(true);
  engine.UpdateQueue().Enable(false);
  ASSERT_TRUE(testsupport::Eventually([&] {
    ::SetEvent(history.Writer().WakeEvent());
    return held.load();
  }));
  ASSERT_EQ(history.Writer().PendingForTesting(), 0u);
  // Let the writer go on once the flush waits for it (or, failing that, in the end).
  std::thread releaser([&] {
    testsupport::Eventually([&] { return history.Writer().InFlightWaitsForTesting() > 0; });
    release = true;
  });
  history.Flush(false);
  const HistStoreRows rows = HistStoreTable(db);
  release = true;
  releaser.join();
  history.Writer().SetBeforeCommitHookForTesting(nullptr);
  EXPECT_EQ(rows, (HistStoreRows{"1|21|0", "2|21|0", "3|21|0"}));
  EXPECT_EQ(history.Writer().InFlightWaitsForTesting(), 1u);
}

// Hears every written row and looks for it on a connection of its own.
class HistStoreReadingQueue : public VXEventQueue {
 public:
  explicit HistStoreReadingQueue(const std::u16string& path) {
    EXPECT_EQ(m_db.Open(path.c_str(), 1, true, true, true, 10), 0);
  }
  ~HistStoreReadingQueue() override { m_db.Close(); }
  bool RaiseEvent(VXEvent* event) override {
    if (event->Major() != 10000 || event->Minor() != 900) return true;
    ++m_heard;
    // Every row is a new user event, so the rows stored are at least those heard.
    CRKSQLite::CStatement statement(&m_db);
    if (statement.Prepare(u"SELECT MAX(rowid) FROM filehist") != 0 || statement.Execute(true) != 100 ||
        statement.GetInt(0) < m_heard)
      ++m_missing;
    return true;
  }
  int Heard() const { return m_heard; }
  int Missing() const { return m_missing; }

 private:
  CRKSQLite m_db;
  std::atomic<int> m_heard{0};
  std::atomic<int> m_missing{0};
};

// With the user active, the writer stops a batch at the first check (every
// 20 events) once 2000 ms have passed, commits it and goes on later.
TEST(FileHistoryStore, TimeBoxCutsTheBacklogIntoCommittedBatches) {
  HistStoreDatabase db;
  CRKEngine5& engine = db.Engine();
  CRKFileHistory& history = HistStoreOpen(db);
  HistStoreReadingQueue listener(db.Path());
  engine.SetEventQueue(&listener);
  engine.SetApplicationUIIdleTime(0);
  constexpr int kEvents = 20000;
  for (int i = 0; i < kEvents; ++i) {
    const CRKFileHistoryEvent event(1 + i % 4, CRKFileHistoryEvent::eUserDefined);
    ASSERT_TRUE(history.AppendHistory(&event, false));
  }
  // 7 ms per event: the check after the 301st event is the first past 2000 ms.
  std::atomic<ULONGLONG> tick{1000};
  std::vector<size_t> batches;
  engine.SetTickCountForTesting(tick);
  history.Writer().SetWrittenHookForTesting([&](size_t position) {
    if (position == 0) batches.push_back(0);
    ++batches.back();
    engine.SetTickCountForTesting(tick += 7);
  });
  engine.UpdateQueue().SetEmptyForTesting(true);
  engine.UpdateQueue().Enable(false);
  // The writer waits 2 s between batches; waking it saves the test the waits.
  EXPECT_TRUE(testsupport::Eventually([&] {
    ::SetEvent(history.Writer().WakeEvent());
    return history.Writer().PendingForTesting() == 0;
  }));
  history.Close();
  history.Writer().SetWrittenHookForTesting(nullptr);
  engine.SetTickCountForTesting(0);
  engine.SetEventQueue(&db.Queue());
  std::vector<size_t> expected(kEvents / 301, 301);
  expected.push_back(kEvents % 301);
  EXPECT_EQ(batches, expected);
  EXPECT_EQ(listener.Heard(), kEvents);
  EXPECT_EQ(listener.Missing(), 0);
}

}  // namespace
