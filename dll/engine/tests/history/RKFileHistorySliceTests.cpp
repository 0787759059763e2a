// The events a scan appends on its own thread while a slice of its files is
// open, on a real database read back on a connection of its own: kept by
// the slice and written inside its transaction, none of them left by a
// slice that does not commit, other threads' events buffered as before,
// and a slice's events held behind buffered events of the same file; a
// file the catalogue has just given its id writes its first event without
// a delete, yet its repeats replace it as ever.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dll/engine/tests/support/EngineObjectTestSupport.h"
#include "engine/history/RKFileHistory.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "sq/RKSQLite.h"
#include "testsupport/ScopedEnv.h"
#include "win32/TextConv.h"

namespace {

using HistSliceDatabase = engineobjecttest::EngineDatabase;
using HistSliceRows = std::vector<std::string>;

// A writable engine with its history open and the update queue busy, so
// that the writer leaves the buffer alone.
CRKFileHistory& HistSliceOpen(HistSliceDatabase& db) {
  CRKEngine5& engine = db.Engine();
  engine.SetWritableForTesting(true);
  engine.SetApplicationUIIdleTime(60000);
  EXPECT_EQ(engine.OpenFileHistoryForTesting(), 10001u);
  engine.UpdateQueue().SetEmptyForTesting(false);
  engine.UpdateQueue().Enable(true);
  return *engine.FileHistory();
}

// The announcements of written rows: "file|type".
HistSliceRows HistSliceAnnounced(HistSliceDatabase& db) {
  HistSliceRows announced;
  for (const auto& seen : db.Queue().Seen())
    if (seen.group == CRKFileHistory::kEventGroup && seen.code == CRKFileHistory::kEventWritten)
      announced.push_back(std::to_string(seen.data1));
  return announced;
}

TEST(FileHistorySlice, ItsEventsAreWrittenInItsTransactionAndASliceThatFailsLeavesNone) {
  HistSliceDatabase db;
  CRKFileHistory& history = HistSliceOpen(db);
  CRKEngine5& engine = db.Engine();
  const CRKFileHistoryEvent added(1, CRKFileHistoryEvent::eAdded);
  const CRKFileHistoryEvent updated(2, CRKFileHistoryEvent::eUpdated);
  {
    CSQLiteTransaction transaction(&engine.DB(), false, u"failing slice", __LINE__);
    ASSERT_TRUE(transaction.BeginTrans());
    CRKFileHistorySlice slice(&history);
    ASSERT_TRUE(slice.Active());
    ASSERT_TRUE(history.AppendHistory(&added, false));
    ASSERT_TRUE(history.AppendHistory(&updated, false));
    EXPECT_EQ(slice.KeptForTesting(), 2u);
    EXPECT_EQ(history.Writer().PendingForTesting(), 0u);
    slice.Write();
    EXPECT_EQ(slice.KeptForTesting(), 0u);
    transaction.Rollback();
    slice.Abandon();
  }
  EXPECT_TRUE(db.HistoryRows().empty());
  EXPECT_EQ(history.Writer().PendingForTesting(), 0u);
  EXPECT_TRUE(HistSliceAnnounced(db).empty());

  {
    CSQLiteTransaction transaction(&engine.DB(), false, u"committed slice", __LINE__);
    ASSERT_TRUE(transaction.BeginTrans());
    CRKFileHistorySlice slice(&history);
    ASSERT_TRUE(history.AppendHistory(&added, false));
    ASSERT_TRUE(history.AppendHistory(&updated, false));
    slice.Write();
    // Written, but announced only once they can be read elsewhere.
    EXPECT_TRUE(HistSliceAnnounced(db).empty());
    ASSERT_TRUE(transaction.Commit());
    slice.Committed();
  }
  EXPECT_EQ(db.HistoryRows(), (HistSliceRows{"1|1", "2|2"}));
  EXPECT_EQ(HistSliceAnnounced(db), (HistSliceRows{"1", "2"}));
  // A slice kept nothing for the writer.
  db.Destroy();
  EXPECT_EQ(db.HistoryRows(), (HistSliceRows{"1|1", "2|2"}));
}

TEST(FileHistorySlice, OtherThreadsAndASecondSliceBufferTheirEventsAsBefore) {
  HistSliceDatabase db;
  CRKFileHistory& history = HistSliceOpen(db);
  {
    CRKFileHistorySlice slice(&history);
    ASSERT_TRUE(slice.Active());
    std::thread other([&] {
      CRKFileHistorySlice second(&history);
      EXPECT_FALSE(second.Active());
      const CRKFileHistoryEvent moved(3, CRKFileHistoryEvent::eMoved);
      EXPECT_TRUE(history.AppendHistory(&moved, false));
    });
    other.join();
    EXPECT_EQ(slice.KeptForTesting(), 0u);
    EXPECT_EQ(history.Writer().PendingForTesting(), 1u);
  }
  db.Destroy();
  EXPECT_EQ(db.HistoryRows(), (HistSliceRows{"3|20"}));
}

// A buffered 'updated' of a file and the slice's one 30 s later are two
// rows only in that order: written the other way round, the earlier event
// would replace the later row as a repeat.
TEST(FileHistorySlice, ItsEventsOfAFileWithBufferedEventsFollowThemInTheBuffer) {
  testsupport::ScopedTimeZone zone("Europe/Berlin");
  HistSliceDatabase db;
  CRKFileHistory& history = HistSliceOpen(db);
  CRKEngine5& engine = db.Engine();
  const COleDateTime noon(2026, 3, 14, 12, 0, 0);
  CRKFileHistoryEvent earlier(1, CRKFileHistoryEvent::eUpdated);
  earlier.Data().ts = noon;
  ASSERT_TRUE(history.AppendHistory(&earlier, false));
  CRKFileHistoryEvent later(1, CRKFileHistoryEvent::eUpdated);
  later.Data().ts = noon + COleDateTimeSpan(0, 0, 0, 30);
  {
    CSQLiteTransaction transaction(&engine.DB(), false, u"slice", __LINE__);
    ASSERT_TRUE(transaction.BeginTrans());
    CRKFileHistorySlice slice(&history);
    ASSERT_TRUE(history.AppendHistory(&later, false));
    slice.Write();
    ASSERT_TRUE(transaction.Commit());
    slice.Committed();
  }
  EXPECT_TRUE(db.HistoryRows().empty());
  EXPECT_EQ(history.Writer().PendingForTesting(), 2u);
  db.Destroy();
  EXPECT_EQ(db.HistoryRows(), (HistSliceRows{"1|2", "1|2"}));
}

// Whatever writes the buffer out on the slice's thread (here a purge of
// another file) writes the slice's events after it, inside its own
// transaction, so they are rows the purge sees.
TEST(FileHistorySlice, AWriteOutOnItsThreadWritesItsEventsBehindTheBuffer) {
  HistSliceDatabase db;
  CRKFileHistory& history = HistSliceOpen(db);
  CRKEngine5& engine = db.Engine();
  const CRKFileHistoryEvent buffered(2, CRKFileHistoryEvent::eMoved);
  ASSERT_TRUE(history.AppendHistory(&buffered, false));
  CSQLiteTransaction transaction(&engine.DB(), false, u"slice", __LINE__);
  ASSERT_TRUE(transaction.BeginTrans());
  CRKFileHistorySlice slice(&history);
  const CRKFileHistoryEvent kept(1, CRKFileHistoryEvent::eAdded);
  ASSERT_TRUE(history.AppendHistory(&kept, false));
  ASSERT_TRUE(history.PurgeHistory(3, CRKFileHistory::ePurgeAll, nullptr));
  EXPECT_EQ(slice.KeptForTesting(), 0u);
  EXPECT_EQ(history.Writer().PendingForTesting(), 0u);
  ASSERT_TRUE(transaction.Commit());
  EXPECT_EQ(db.HistoryRows(), (HistSliceRows{"2|20", "1|1"}));
}

TEST(FileHistorySlice, AFileNotedNewKeepsOneAddedRowHoweverItsEventsCome) {
  // Each case ends with the slice writing an 'added' event of file 1 after
  // an earlier 'added' row of it reached the table in some way.
  const CRKFileHistoryEvent added(1, CRKFileHistoryEvent::eAdded);
  struct SCase {
    const char* name;
    // The note is made in a transaction of its own, and the earlier row
    // written after it, before the slice's transaction.
    bool notedBefore;
    std::function<void(HistSliceDatabase&, CRKFileHistorySlice&)> earlier;
  };
  const SCase cases[] = {
      {"written by the slice before, in the same transaction", false,
       [&](HistSliceDatabase& db, CRKFileHistorySlice& slice) {
         ASSERT_TRUE(db.Engine().FileHistory()->AppendHistory(&added, false));
         slice.Write();
       }},
      {"written at once on its thread, in the same transaction", false,
       [&](HistSliceDatabase& db, CRKFileHistorySlice&) {
         ASSERT_TRUE(db.Engine().FileHistory()->InnerAppendHistory(&added));
       }},
      {"noted in an earlier transaction, written by another program since", true,
       [](HistSliceDatabase& db, CRKFileHistorySlice&) {
         CRKSQLite other;
         ASSERT_EQ(other.Open(db.Path().c_str(), 1, false, true, true, 10), 0);
         ASSERT_EQ(other.Execute(u"INSERT INTO filehist (oid,ts,type,userid,oid2,flags) VALUES (1,45000.0,1,0,0,0)"),
                   0);
         other.Close();
       }},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    HistSliceDatabase db;
    CRKFileHistory& history = HistSliceOpen(db);
    CRKEngine5& engine = db.Engine();
    CRKFileHistorySlice slice(&history);
    if (c.notedBefore) {
      {
        CSQLiteTransaction transaction(&engine.DB(), false, u"note", __LINE__);
        ASSERT_TRUE(transaction.BeginTrans());
        history.NoteNewFile(1);
        ASSERT_TRUE(transaction.Commit());
      }
      c.earlier(db, slice);
    }
    {
      CSQLiteTransaction transaction(&engine.DB(), false, u"slice", __LINE__);
      ASSERT_TRUE(transaction.BeginTrans());
      if (!c.notedBefore) {
        history.NoteNewFile(1);
        c.earlier(db, slice);
      }
      ASSERT_TRUE(history.AppendHistory(&added, false));
      slice.Write();
      ASSERT_TRUE(transaction.Commit());
      slice.Committed();
    }
    EXPECT_EQ(db.HistoryRows(), (HistSliceRows{"1|1"}));
  }
}

}  // namespace

// "oid|type|title|ts" of every history row in the table's order, read on a connection of its own.
HistSliceRows HistSliceFullRows(HistSliceDatabase& db) {
  CRKSQLite other;
  HistSliceRows rows;
  EXPECT_EQ(other.Open(db.Path().c_str(), 1, true, true, true, 10), 0);
  CRKSQLite::CStatement statement(&other);
  EXPECT_EQ(statement.Prepare(u"SELECT oid, type, ifnull(title, ''), ts FROM filehist ORDER BY rowid"), 0);
  while (statement.Step() == 100) {
    CString row;
    row.Format(u"%d|%d|%s|%.9f", static_cast<int>(statement.GetInt(0)), static_cast<int>(statement.GetInt(1)),
               statement.GetString(2).GetString(), statement.GetDouble(3));
    rows.push_back(plat::ToUtf8(row.view()));
  }
  statement.Finalize();
  other.Close();
  return rows;
}

// A slice of many events stores, in their order, the rows its events give
// written one by one, however the steps that supersede earlier rows fall
// among them; with one insert refused, it stores what the events written
// one by one store with that insert refused.
TEST(FileHistorySlice, ManyEventsStoreTheRowsOfTheirEventsWrittenOneByOne) {
  std::vector<CRKFileHistoryEvent> events;
  for (int i = 0; i < 150; ++i) {
    CString title;
    title.Format(u"t%d", i);
    if (i % 50 == 25)
      events.emplace_back(2, CRKFileHistoryEvent::eUpdated);
    else if (i == 10 || i == 90)
      events.emplace_back(3, CRKFileHistoryEvent::eAdded);
    else
      events.emplace_back(1, CRKFileHistoryEvent::eUserDefined, 0, 0, nullptr, title.GetString());
  }
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "one insert refused" : "all stored");
    auto refuse = [&](HistSliceDatabase& db) {
      if (!refused) return;
      CRKSQLite other;
      ASSERT_EQ(other.Open(db.Path().c_str(), 1, false, true, true, 10), 0);
      ASSERT_EQ(other.Execute(u"CREATE TRIGGER fh_refuse BEFORE INSERT ON filehist WHEN NEW.title = 't100' "
                              u"BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                0);
      other.Close();
    };
    HistSliceDatabase alone;
    CRKFileHistory& single = HistSliceOpen(alone);
    refuse(alone);
    for (const CRKFileHistoryEvent& event : events)
      EXPECT_EQ(single.InnerAppendHistory(&event), !refused || event.Data().title != u"t100");

    HistSliceDatabase db;
    CRKFileHistory& history = HistSliceOpen(db);
    refuse(db);
    {
      CSQLiteTransaction transaction(&db.Engine().DB(), false, u"slice", __LINE__);
      ASSERT_TRUE(transaction.BeginTrans());
      CRKFileHistorySlice slice(&history);
      for (const CRKFileHistoryEvent& event : events) ASSERT_TRUE(history.AppendHistory(&event, false));
      slice.Write();
      ASSERT_TRUE(transaction.Commit());
      slice.Committed();
    }
    const HistSliceRows rows = HistSliceFullRows(db);
    EXPECT_EQ(rows, HistSliceFullRows(alone));
    const auto userDefined = std::count_if(rows.begin(), rows.end(), [](const std::string& row) {
      return row.rfind("1|1000|", 0) == 0;
    });
    EXPECT_EQ(userDefined, refused ? 144 : 145);
  }
}

TEST(FileHistorySlice, AnEventOfAFileNotCataloguedWritesNoRowAndIsStillAnnounced) {
  HistSliceDatabase db;
  CRKFileHistory& history = HistSliceOpen(db);
  CRKEngine5& engine = db.Engine();
  ASSERT_FALSE(engine.Catalog().FileExists(9));
  const CRKFileHistoryEvent before(1, CRKFileHistoryEvent::eAdded);
  const CRKFileHistoryEvent unknown(9, CRKFileHistoryEvent::eAdded);
  const CRKFileHistoryEvent after(3, CRKFileHistoryEvent::eUpdated);
  {
    CSQLiteTransaction transaction(&engine.DB(), false, u"slice with an unknown file", __LINE__);
    ASSERT_TRUE(transaction.BeginTrans());
    CRKFileHistorySlice slice(&history);
    ASSERT_TRUE(history.AppendHistory(&before, false));
    ASSERT_TRUE(history.AppendHistory(&unknown, false));
    ASSERT_TRUE(history.AppendHistory(&after, false));
    slice.Write();
    ASSERT_TRUE(transaction.Commit());
    slice.Committed();
  }
  // The rows of the catalogued files on either side are written all the same.
  EXPECT_EQ(db.HistoryRows(), (HistSliceRows{"1|1", "3|2"}));
  EXPECT_EQ(HistSliceAnnounced(db), (HistSliceRows{"1", "9", "3"}));
}
