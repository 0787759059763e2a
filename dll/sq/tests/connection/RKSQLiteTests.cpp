/*
 * Runs CRKSQLite against SQLite files in a temporary folder: opening and creating, the handles of
 * each thread, statements, temporary tables, static helpers and idle time. A thread gets a handle
 * of its own on its first use of a connection, so tests start a new thread to see how a handle is
 * set up at that moment, and read its results only after the join. Plain numbers such as 0, 14,
 * 100 and 101 are SQLite's result codes. What reached the file is checked through QueryOther,
 * apart from the connection under test. Tests that give up the superuser's rights run in a process
 * of their own, since those rights do not come back.
 */
#include "sq/RKSQLite.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <vector>
#include <memory>
#include <functional>
#include <string>
#include <thread>

#include "base/BitVector.h"
#include "base/VXBlob.h"
#include "connection/SqTestDatabase.h"
#include "testsupport/DriveTable.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ReadOnlyMount.h"
#include "testsupport/TestFolder.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"

using namespace sqtest;

namespace {

TEST(RKSQLiteOpen, OnlyCreateMakesAFileAndCreateReplacesOnlyWhenTold) {
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"a.db");
  CRKSQLite db;
  // 14 is SQLITE_CANTOPEN. Open never makes the missing file, so neither a handle nor an empty
  // file may be left behind.
  EXPECT_EQ(db.Open(path.c_str(), 0, false, true, true, 1), 14);
  EXPECT_FALSE(db.IsOpen());
  EXPECT_FALSE(dir.Exists("a.db"));

  CreateWithTable(db, path);
  ASSERT_EQ(db.Execute(u"INSERT INTO t VALUES (1, 'x')"), 0);
  db.Close();
  // The last argument decides about a file that exists: false refuses with 14 and keeps its row,
  // true below replaces it with an empty database, so that t is gone.
  EXPECT_EQ(db.Create(path.c_str(), 0, true, true, false), 14);
  EXPECT_EQ(QueryOther(path, u"SELECT count(*) FROM t"), 1) << "a refused Create must leave the file alone";

  ASSERT_EQ(db.Create(path.c_str(), 0, true, true, true), 0);
  EXPECT_FALSE(db.TableExists(u"t"));
  EXPECT_EQ(db.GetFileName(), CString(path.c_str()));
}

TEST(RKSQLiteOpen, WriteAheadLogWhileOpenAndNothingBesideTheFileAfterClose) {
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"w.db");
  CRKSQLite db;
  CreateWithTable(db, path);
  EXPECT_EQ(QueryText(db, u"PRAGMA journal_mode"), CString(u"wal"));
  ASSERT_EQ(db.Execute(u"INSERT INTO t VALUES (1, 'a'); INSERT INTO t VALUES (2, 'b')"), 0);
  // A second thread writes through a handle of its own, so the connection holds two handles when
  // it is closed.
  std::thread worker([&] { EXPECT_EQ(db.Execute(u"INSERT INTO t VALUES (3, 'c')"), 0); });
  worker.join();
  EXPECT_TRUE(dir.Exists("w.db-wal"));
  EXPECT_GT(db.GetFileSize(), 0u);
  // SQLite removes the -wal and -shm files when the last handle on the database closes. Their
  // absence shows that Close also ended the handle of the thread that has finished; one left open
  // would keep them.
  db.Close();
  EXPECT_FALSE(db.IsOpen());
  EXPECT_FALSE(dir.Exists("w.db-wal"));
  EXPECT_FALSE(dir.Exists("w.db-shm"));
  // The file alone holds the data: copy it elsewhere and read the copy.
  std::filesystem::copy_file(dir.Posix("w.db"), dir.Posix("copy.db"));
  EXPECT_EQ(QueryOther(dir.Win(u"copy.db"), u"SELECT count(*) FROM t"), 3);
}

// Each thread's handle takes the map size it was opened with; a remote file none.
TEST(RKSQLiteOpen, HandlesOpenedAfterAMapSizeIsSetReadThroughAMapOfThatSize) {
  testsupport::TestFolder dir;
  CRKSQLite db;
  CreateWithTable(db, dir.Win(u"m.db"));
  ASSERT_EQ(db.Execute(u"INSERT INTO t VALUES (1, 'a'); INSERT INTO t VALUES (2, 'b')"), 0);
  // The size is kept for handles opened from now on; CreateWithTable has already opened this
  // thread's handle, which therefore still answers 0.
  db.SetMappedReadBytes(1 << 20);
  EXPECT_EQ(Query(db, u"PRAGMA mmap_size"), 0) << "the handle opened before keeps its reads";
  __int64 mapped = -1, sum = 0;
  // A new thread opens a new handle, which takes the size of 1 << 20 = 1,048,576 bytes. The -1
  // that mapped starts with cannot be mistaken for an answer.
  std::thread([&] {
    mapped = Query(db, u"PRAGMA mmap_size");
    sum = Query(db, u"SELECT sum(id) FROM t");
  }).join();
  EXPECT_EQ(mapped, 1 << 20);
  EXPECT_EQ(sum, 3);
  db.SetMappedReadBytes(0);
  std::thread([&] { mapped = Query(db, u"PRAGMA mmap_size"); }).join();
  EXPECT_EQ(mapped, 0);
}

TEST(RKSQLiteOpen, AFileOnARemoteShareKeepsARollbackJournal) {
  testsupport::TestFolder dir;
  std::u16string table = u"\\\\nas\\photos=" + std::u16string(dir.Win().begin(), dir.Win().end());
  // The share's POSIX folder is the test folder.
  table = u"\\\\nas\\photos=";
  for (char c : dir.Posix().string()) table += static_cast<char16_t>(c);
  // While drives lives, the share \\nas\photos leads to the test folder: the connection sees a
  // remote path, and the file still lands where the test can look at it.
  testsupport::ScopedDriveTable drives(table);
  ASSERT_TRUE(drives.ok());
  CRKSQLite db;
  CreateWithTable(db, u"\\\\nas\\photos\\remote.db");
  // A write-ahead log needs memory shared by all who use the file, which does not work between
  // machines. In mode delete SQLite keeps a rollback journal and deletes it at the end of each
  // transaction.
  EXPECT_EQ(QueryText(db, u"PRAGMA journal_mode"), CString(u"delete"));
  ASSERT_EQ(db.Execute(u"INSERT INTO t VALUES (1, 'a')"), 0);
  EXPECT_FALSE(dir.Exists("remote.db-wal"));
  // Nor is it read through a memory map, which cannot follow another machine's writes.
  db.SetMappedReadBytes(1 << 20);
  __int64 mapped = -1;
  // Asked on a new thread, because this thread's handle was opened before the size was set and
  // would answer 0 in any case.
  std::thread([&] { mapped = Query(db, u"PRAGMA mmap_size"); }).join();
  EXPECT_EQ(mapped, 0);
  db.Close();
  EXPECT_EQ(QueryOther(dir.Win(u"remote.db"), u"SELECT count(*) FROM t"), 1);
}

TEST(RKSQLiteOpen, AFileThatCanOnlyBeReadGives8UnlessOpenedToRead) {
  // The user id given up below cannot be taken back, so the body runs in a process of its own and
  // the other tests keep their rights.
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"r.db");
  {
    CRKSQLite db;
    CreateWithTable(db, path);
  }
  // The folder is open to everybody, so that the file's own mode is the only thing in the way of
  // writing, also for the user id taken below.
  ASSERT_EQ(::chmod(dir.Posix().c_str(), 0777), 0);
  ASSERT_EQ(::chmod(dir.Posix("r.db").c_str(), 0444), 0);
  // Permissions do not bind the superuser: give them up for this process.
  if (::geteuid() == 0) {
    ASSERT_EQ(::setresuid(65534, 65534, 65534), 0);
  }
  CRKSQLite db;
  // Asked to write, SQLite by itself opens a write-protected file for reading without an error.
  // Here the caller gets 8, SQLITE_READONLY, and no open connection.
  EXPECT_EQ(db.Open(path.c_str(), 0, false, true, true, 1), 8);
  EXPECT_FALSE(db.IsOpen());
  EXPECT_EQ(CRKSQLite::MapRKERR(8), 10501);
  // The third argument asks for reading only; with it the same file opens, and a write then fails
  // at its statement.
  ASSERT_EQ(db.Open(path.c_str(), 0, true, true, true, 1), 0);
  EXPECT_TRUE(db.IsReadOnly());
  EXPECT_EQ(Query(db, u"SELECT count(*) FROM t"), 0);
  EXPECT_NE(db.Execute(u"INSERT INTO t VALUES (1, 1)", true), 0);
}

TEST(RKSQLiteOpen, OnReadOnlyMediaAFileWithoutItsLogIsReadAndOneWithItsLogIsNeverReadStale) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder dir;
  const std::u16string clean = dir.Win(u"clean.db");
  {
    CRKSQLite db;
    CreateWithTable(db, clean);
    ASSERT_EQ(db.Execute(u"INSERT INTO t VALUES (1, 'a'); INSERT INTO t VALUES (2, 'b')"), 0);
    // A copy taken while rows are still in the log: without the log the
    // file holds rows 1 and 2, with it rows 1, 3 and 4.
    ASSERT_EQ(db.Execute(u"PRAGMA wal_checkpoint(TRUNCATE)"), 0);
    // These changes are far below the 1,000 pages at which SQLite copies its log into the file by
    // itself, so they stay in the log while db is open.
    ASSERT_EQ(db.Execute(u"DELETE FROM t WHERE id = 2; INSERT INTO t VALUES (3, 'c'); INSERT INTO t VALUES (4, 'd')"),
              0);
    // The copies have to be taken while db is open: closing it brings the log into clean.db and
    // removes it, which is why clean.db ends up with rows 1, 3 and 4.
    for (const char* suffix : {"", "-wal"})
      std::filesystem::copy_file(dir.Posix(std::string("clean.db") + suffix), dir.Posix(std::string("logged.db") + suffix));
  }
  ASSERT_FALSE(dir.Exists("clean.db-wal"));
  ASSERT_FALSE(dir.Exists("clean.db-shm"));
  if (!testsupport::MountReadOnlyInPlace(dir.Posix())) {
    // No mounts here: a folder its user cannot write into stands in.
    ASSERT_EQ(::chmod(dir.Posix().c_str(), 0555), 0);
    if (::geteuid() == 0) {
      ASSERT_EQ(::setresuid(65534, 65534, 65534), 0);
    }
  }
  CRKSQLite db;
  // The file is still marked for write-ahead logging, for which SQLite wants to create a -shm file
  // beside it. The folder forbids that now, and the open has to succeed all the same.
  ASSERT_EQ(db.Open(clean.c_str(), 0, true, true, true, 1), 0);
  EXPECT_EQ(Query(db, u"SELECT count(*) FROM t"), 3);
  // Every thread's handle reads the same way.
  __int64 other = -1;
  std::thread([&] { other = Query(db, u"SELECT sum(id) FROM t"); }).join();
  // 1 + 3 + 4 = 8: a handle opened later, on another thread, finds the rows that came from the log
  // too.
  EXPECT_EQ(other, 8);
  db.Close();
  // The log cannot be read without its shared memory, and the file alone
  // is stale: failing is right, its two rows are not.
  CRKSQLite logged;
  // Two outcomes are accepted: the open is refused, or it succeeds and the count is not 2. A count
  // of 2 would be rows 1 and 2, the state before the logged changes.
  if (logged.Open(dir.Win(u"logged.db").c_str(), 0, true, true, true, 1) == 0) {
    EXPECT_NE(Query(logged, u"SELECT count(*) FROM t"), 2);
  }
}

// Opening to write sets the journal mode, which reads the file: a lock that
// another connection holds for a moment is waited for, as in every statement,
// and does not make the file look taken by another writer.
TEST(RKSQLiteOpen, OpeningToWriteWaitsForALockHeldForAMoment) {
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"held.db");
  CRKSQLite holder;
  ASSERT_EQ(holder.Create(path.c_str(), kSyncFull, false, true, false), 0);
  ASSERT_EQ(holder.Execute(u"CREATE TABLE t (id INTEGER PRIMARY KEY, v)"), 0);
  // Held until the COMMIT below; the Open on the other thread has to wait for it.
  ASSERT_EQ(holder.Execute(u"BEGIN EXCLUSIVE"), 0);
  // The counter is static and may have risen in earlier tests, so only a rise above this value
  // counts.
  const LONG blocksBefore = CRKSQLite::m_BlockCounter.load();
  std::atomic<bool> done{false};
  int opened = -1;
  CRKSQLite db;
  // opened is a plain int and is read only after the join; done is atomic because the waiting loop
  // reads it while the thread runs.
  std::thread opener([&] {
    opened = db.Open(path.c_str(), kSyncFull, false, true, true, 120);
    done = true;
  });
  // The lock is released only once the opener has met it, so the Open is really held up. An Open
  // that returns early sets done and ends the wait at once.
  EXPECT_TRUE(testsupport::Eventually([&] { return done || CRKSQLite::m_BlockCounter.load() > blocksBefore; }));
  EXPECT_EQ(holder.Execute(u"COMMIT"), 0);
  opener.join();
  EXPECT_EQ(opened, 0) << plat::ToUtf8(db.GetLastErrorMsg().view());
  EXPECT_EQ(QueryText(db, u"PRAGMA journal_mode"), CString(u"wal"));
}

TEST(RKSQLiteOpen, AFileThatIsNoDatabaseFailsAndSetsTheErrorIndicator) {
  testsupport::TestFolder dir;
  dir.Write("junk.db", std::string(8192, 'x'));
  CRKSQLite db;
  // 8,192 bytes of x are enough for a header but not the one SQLite looks for: 26 is
  // SQLITE_NOTADB. This counts as damage to the file and sets the indicator, but not the one for a
  // full disk.
  EXPECT_EQ(db.Open(dir.Win(u"junk.db").c_str(), 0, false, true, true, 1), 26);
  EXPECT_TRUE(db.HasError());
  EXPECT_FALSE(db.IsDiskFull());
  EXPECT_FALSE(db.GetLastErrorMsg().IsEmpty());
  // Cleared, the indicator tells later damage from what was known.
  db.ResetErrorIndicators();
  EXPECT_FALSE(db.HasError());
  EXPECT_EQ(db.Open(dir.Win(u"junk.db").c_str(), 0, false, true, true, 1), 26);
  EXPECT_TRUE(db.HasError());
}

TEST(RKSQLiteHandles, EveryThreadsHandleHasForeignKeysAndTheFunctions) {
  testsupport::TestFolder dir;
  CRKSQLite db;
  CreateWithTable(db, dir.Win(u"f.db"));
  ASSERT_EQ(db.Execute(u"CREATE TABLE child (id INTEGER PRIMARY KEY, parent INTEGER NOT NULL REFERENCES t(id))"), 0);
  // Foreign key checks and SQL functions belong to a single SQLite handle and have to be set up
  // again for each. The same checks therefore run on this thread and on a new one.
  auto checks = [&] {
    EXPECT_EQ(Query(db, u"PRAGMA foreign_keys"), 1);
    EXPECT_NE(db.Execute(u"INSERT INTO child VALUES (1, 42)", true), 0) << "no parent 42";
    EXPECT_EQ(QueryText(db, u"SELECT vxsql_StrUpper('stra\u00dfe \u00e9t\u00e9')"), CString(u"STRASSE \u00c9T\u00c9"));
    // The pattern comes first, then the text. It may match anywhere and ignores case: b.D finds
    // bcd inside xabcdy, while ^b below finds nothing because ab starts with a.
    EXPECT_EQ(Query(db, u"SELECT vxregexp('b.D', 'xabcdy')"), 1);
    EXPECT_EQ(Query(db, u"SELECT vxregexp('^b', 'ab')"), 0);
  };
  checks();
  std::thread worker([&] {
    checks();
    EXPECT_TRUE(db.RemoveInstance(GetCurrentThreadId()));
  });
  worker.join();
}

TEST(RKSQLiteHandles, ShownNamesGivesTheRealCharactersOfEscapedNamesAndNullForAnyOtherText) {
  testsupport::TestFolder dir;
  CRKSQLite db;
  CreateWithTable(db, dir.Win(u"names.db"));
  struct Case {
    const char16_t* stored;
    const char16_t* shown;  // null: NULL
  };
  // An escaped character is U+F000 plus its code: U+F03A gives the colon (3A), U+F03F the question
  // mark, U+F02E the dot. U+F7FF has no such character and gives U+FFFD. A text with a real colon
  // and no escape has nothing to change and gives NULL.
  const Case cases[] = {
      {u"plain.jpg", nullptr},
      {u"C:\\tmp\\12:30", nullptr},
      {u"colon 12\uF03A30.jpg", u"colon 12:30.jpg"},
      {u"C:\\tmp\\a\uF03Fb\\", u"C:\\tmp\\a?b\\"},
      {u"trailing dot\uF02E", u"trailing dot."},
      {u"byte \uF7FF", u"byte \uFFFD"},
  };
  CRKSQLite::CStatement statement(&db);
  // GetString gives an empty string for NULL as well, so IFNULL turns NULL into a word the test
  // can compare.
  ASSERT_EQ(statement.Prepare(u"SELECT IFNULL(vxsql_ShownNames(?1), 'NULL')"), 0);
  for (const Case& c : cases) {
    statement.BindString(1, c.stored);
    ASSERT_EQ(statement.Execute(true), 100) << plat::ToUtf8(c.stored);
    EXPECT_EQ(statement.GetString(0), CString(c.shown ? c.shown : u"NULL")) << plat::ToUtf8(c.stored);
    statement.Reset();
  }
  statement.Finalize();
  // A number is not text, so the function gives NULL for it rather than converting it.
  EXPECT_EQ(QueryText(db, u"SELECT IFNULL(vxsql_ShownNames(12), 'NULL')"), CString(u"NULL"));
}

TEST(RKSQLiteHandles, ABadPatternFailsTheStatementAndAConstantPatternServesEveryRow) {
  testsupport::TestFolder dir;
  CRKSQLite db;
  CreateWithTable(db, dir.Win(u"re.db"));
  ASSERT_EQ(db.Execute(u"INSERT INTO t VALUES (1, 'Holiday 2019'); INSERT INTO t VALUES (2, 'work');"
                       u"INSERT INTO t VALUES (3, 'HOLIDAY 2020')"),
            0);
  // Rows 1 and 3 match whatever their case; each of the two dots takes one digit of the year.
  EXPECT_EQ(Query(db, u"SELECT count(*) FROM t WHERE vxregexp('holiday 20..', v)"), 2);
  CRKSQLite::CStatement bad(&db);
  ASSERT_EQ(bad.Prepare(u"SELECT count(*) FROM t WHERE vxregexp('(unclosed', v)"), 0);
  // Preparing compiles the SQL only. The pattern is first looked at when a row is tested, so the
  // failure, 1 or SQLITE_ERROR, comes from Execute.
  EXPECT_EQ(bad.Execute(true), 1);
}

TEST(RKSQLiteHandles, AFailedPatternOrMatchGivesTheExpressionLibrarysText) {
  testsupport::TestFolder dir;
  CRKSQLite db;
  CreateWithTable(db, dir.Win(u"re2.db"));
  ASSERT_EQ(db.Execute(u"INSERT INTO t VALUES (1, 'abc'); INSERT INTO t VALUES (2, 'xyz')"), 0);
  // A bound pattern, as the searches pass it, once valid, once not.
  CRKSQLite::CStatement bound(&db);
  ASSERT_EQ(bound.Prepare(u"SELECT count(*) FROM t WHERE vxregexp(?1, v)"), 0);
  // B|Y finds the b of abc and the y of xyz, so both rows count.
  ASSERT_EQ(bound.BindString(1, u"B|Y"), 0);
  ASSERT_EQ(bound.Execute(true), 100);
  EXPECT_EQ(bound.GetInt(0), 2);
  // The same statement gets another pattern. If the compiled form from the run before were still
  // used, this run would count rows instead of failing.
  ASSERT_EQ(bound.BindString(1, u"(unclosed"), 0);
  EXPECT_EQ(bound.Execute(true), 1);
  const std::string badPattern = plat::ToUtf8(db.GetLastErrorMsg().GetString());
  EXPECT_NE(badPattern.find("vxregexp: the pattern does not compile: "), std::string::npos) << badPattern;
  // Longer than the fixed opening words, so some text of the library's own follows them.
  EXPECT_GT(badPattern.size(), std::string("vxregexp: the pattern does not compile: ").size());

  // A pattern that backtracks without end over a long text: the library gives up.
  std::u16string longText(40, u'a');
  // Either branch of the group can take each a, so the ways to split the forty letters multiply
  // with every letter. None can succeed, since no b can follow the end of the text.
  ASSERT_EQ(bound.BindString(1, u"^(a|a?)+$b"), 0);
  CRKSQLite::CStatement insert(&db);
  ASSERT_EQ(insert.Prepare(u"INSERT INTO t VALUES (3, ?1)"), 0);
  ASSERT_EQ(insert.BindString(1, longText.c_str()), 0);
  ASSERT_EQ(insert.Execute(true), 0);
  // The rows abc and xyz fail to match quickly; the new row of forty letters is the one that makes
  // the library give up, and that has to end the statement with an error, not count as no match.
  EXPECT_EQ(bound.Execute(true), 1);
  const std::string runaway = plat::ToUtf8(db.GetLastErrorMsg().GetString());
  EXPECT_NE(runaway.find("vxregexp: the match failed: "), std::string::npos) << runaway;
}

TEST(RKSQLiteStatement, BindsReadBackAsTheyWereAndNullIsNotAnEmptyBlob) {
  testsupport::TestFolder dir;
  CRKSQLite db;
  ASSERT_EQ(db.Create(dir.Win(u"s.db").c_str(), 0, true, true, true), 0);
  // Columns without a type keep each value in the form it was bound in, on which the type checks
  // below rely: the double 0 in the last row stays a real and does not become an integer.
  ASSERT_EQ(db.Execute(u"CREATE TABLE v (i, d, s, b)"), 0);
  CRKSQLite::CStatement ins(&db);
  ASSERT_EQ(ins.Prepare(u"INSERT INTO v VALUES (?1, ?2, ?3, ?4)"), 0);
  VXBlob empty, bytes;
  const BYTE raw[] = {0, 1, 2, 255};
  // A zero in the middle matters little at the end of a text but not here: bytes 0, 1, 2, 255 come
  // back whole only if the length is kept and nothing stops at the first 0.
  bytes.Create(4, raw);
  struct Row {
    __int64 i;
    double d;
    const char16_t* s;
    const VXBlob* b;
  } rows[] = {{INT64_MAX, 0.5, u"\U0001F600 \u00e4", &bytes}, {-1, -2.25, u"", &empty}, {0, 0, nullptr, nullptr}};
  for (const Row& r : rows) {
    ins.BindInt(1, r.i);
    ins.BindDouble(2, r.d);
    ins.BindString(3, r.s);
    ins.BindBlob(4, r.b);
    // The statement has four parameters. SQLite itself answers an index beyond them with an error;
    // BindInt gives 0, and the row is written as if the call had not been made.
    EXPECT_EQ(ins.BindInt(9, 1), 0) << "an unused index is harmless";
    // A statement that ends on its first step gives 0 from Execute, not SQLite's 101. Step at the
    // end of the rows does give 101, as the loop below shows.
    EXPECT_EQ(ins.Execute(), 0);
  }
  CRKSQLite::CStatement sel(&db);
  ASSERT_EQ(sel.Prepare(u"SELECT i, d, s, b FROM v ORDER BY rowid"), 0);
  int rc = sel.Execute();
  for (const Row& r : rows) {
    ASSERT_EQ(rc, 100);
    EXPECT_EQ(sel.GetInt(0), r.i);
    EXPECT_EQ(sel.GetDouble(1), r.d);
    // A NULL and an empty text both read as an empty string; only IsNull and the column type tell
    // them apart.
    EXPECT_EQ(sel.GetString(2), CString(r.s ? r.s : u""));
    EXPECT_EQ(sel.GetStringView(2), std::u16string_view(r.s ? r.s : u""));
    EXPECT_EQ(sel.IsNull(2), r.s == nullptr);
    // SQLite's type codes: 1 integer, 2 real, 3 text, 4 blob, 5 NULL.
    EXPECT_EQ(sel.GetColumnType(0), 1);
    EXPECT_EQ(sel.GetColumnType(1), 2);
    EXPECT_EQ(sel.GetColumnType(2), r.s ? 3 : 5);
    EXPECT_EQ(sel.GetColumnType(3), r.b ? 4 : 5);
    const char* utf8 = nullptr;
    // Starts at a length that no row has. For the NULL row GetTextBytes must set it to 0 even
    // though it returns false, or the string built below would take 99 bytes.
    UINT length = 99;
    EXPECT_EQ(sel.GetTextBytes(2, utf8, length), r.s != nullptr);
    EXPECT_EQ(std::string(utf8 ? utf8 : "", length), r.s ? plat::ToUtf8(r.s) : std::string());
    EXPECT_FALSE(sel.GetTextBytes(0, utf8, length)) << "a number is no text";
    VXBlob out;
    // SQLite gives a null pointer for an empty blob as well as for NULL, so the pointer alone
    // cannot decide: the empty blob has to answer true and the NULL false.
    EXPECT_EQ(sel.GetBlob(3, out), r.b != nullptr);
    if (r.b) {
      EXPECT_TRUE(out == *r.b);
    }
    rc = sel.Step();
  }
  EXPECT_EQ(rc, 101);
  EXPECT_EQ(sel.GetLastResult(), 101);
}

// A stored value's text is the one SQLite gives in UTF-16, whatever it is:
// ASCII (read without SQLite's conversion), other characters, bytes that
// are no UTF-8, a NUL inside, numbers, a blob and NULL. The same value in a
// second column read through the view is SQLite's own conversion.
TEST(RKSQLiteStatement, AStoredValuesTextIsTheOneSQLiteGivesInUTF16) {
  testsupport::TestFolder dir;
  CRKSQLite db;
  ASSERT_EQ(db.Create(dir.Win(u"t.db").c_str(), 0, true, true, true), 0);
  // These are SQL expressions, not finished texts. Among them are ill-formed bytes around an A (ff
  // 41 c3), the last ASCII character, 127, a text of 500 letters, and a blob of five bytes, an odd
  // number for UTF-16.
  const char16_t* const values[] = {
      u"'plain name.jpg'", u"''", u"'caf\u00e9 \U0001F600'", u"'a' || char(0) || 'b'", u"CAST(x'ff41c3' AS TEXT)",
      u"CAST(x'41' AS TEXT) || char(127)", u"printf('%.500c', 'x')", u"42", u"-2.5", u"x'6100620063'", u"x''",
      u"NULL"};
  for (const char16_t* value : values) {
    SCOPED_TRACE(plat::ToUtf8(value));
    CRKSQLite::CStatement select(&db);
    // The value is selected twice because SQLite may convert a column in place when it is read.
    // Column 0 is read by GetString only and column 1 by the view only, so neither read helps the
    // other.
    ASSERT_EQ(select.Prepare((CString(u"SELECT v, v FROM (SELECT ") + value + u" AS v)").GetString()), 0);
    ASSERT_EQ(select.Execute(), 100);
    const CString text = select.GetString(0);
    EXPECT_EQ(text.view(), select.GetStringView(1));
    EXPECT_EQ(select.GetString(0).view(), text.view()) << "read twice";
  }
}

TEST(RKSQLiteStatement, ExecuteAndFetchCollectsAColumnOfEveryRow) {
  testsupport::TestFolder dir;
  CRKSQLite db;
  CreateWithTable(db, dir.Win(u"e.db"));
  // Inserted out of order, so that the sorted result below comes from the statement's ORDER BY.
  ASSERT_EQ(db.Execute(u"INSERT INTO t (id) VALUES (3); INSERT INTO t (id) VALUES (40); INSERT INTO t (id) VALUES (7)"),
            0);
  CRKSQLite::CStatement st(&db);
  ASSERT_EQ(st.Prepare(u"SELECT id FROM t ORDER BY id"), 0);
  std::vector<unsigned int> ids;
  EXPECT_EQ(st.ExecuteAndFetch(ids), 101);
  EXPECT_EQ(ids, (std::vector<unsigned int>{3, 7, 40}));
  CBitVector bits;
  // The statement ran to its end just before and is run again without a Reset: the second call
  // starts from the first row.
  EXPECT_EQ(st.ExecuteAndFetch(bits), 101);
  EXPECT_EQ(bits.Count(), 3u);
  EXPECT_TRUE(bits.Test(40));
  CRKSQLite::CStatement none(&db);
  ASSERT_EQ(none.Prepare(u"SELECT id FROM t WHERE id > 100"), 0);
  EXPECT_EQ(none.Execute(), 0) << "a first step that ends the statement";
  EXPECT_EQ(none.ExecuteAndFetch(ids), 101);
}

TEST(RKSQLiteStatement, NamedStatementsAreLentToOneCallerAtATime) {
  testsupport::TestFolder dir;
  CRKSQLite db;
  CreateWithTable(db, dir.Win(u"n.db"));
  CRKSQLite::SInstanceData* inst = db.GetInstance();
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(inst->GetPreparedStatement(u"ins"), nullptr);
  ASSERT_TRUE(inst->CreatePreparedStatement(&db, u"ins", u"INSERT INTO t (id, v) VALUES (?1, ?2)"));
  // The second text would not compile, so true shows that a known name returns before its SQL is
  // looked at.
  EXPECT_TRUE(inst->CreatePreparedStatement(&db, u"ins", u"not even SQL")) << "a known name is kept";
  {
    // The holder has the statement on loan until the closing brace, and gives it back there.
    CRKSQLite::CPreparedStatementHolder outer(inst->GetPreparedStatement(u"ins"));
    ASSERT_TRUE(outer);
    outer->BindInt(1, 1);
    outer->BindString(2, u"outer");
    EXPECT_EQ(inst->GetPreparedStatement(u"ins"), nullptr) << "held: a nested caller gets none";
    // With false as the second argument the statement is given out even though it is held.
    EXPECT_NE(inst->GetPreparedStatement(u"ins", false), nullptr);
    EXPECT_EQ(outer->Execute(), 0);
  }
  // Released with its bindings cleared: v is NULL unless bound again.
  CRKSQLite::CPreparedStatementHolder again(inst->GetPreparedStatement(u"ins"));
  ASSERT_TRUE(again);
  again->BindInt(1, 2);
  EXPECT_EQ(again->Execute(), 0);
  // Only row 2 counts: its second parameter was not bound, and the text outer from the run before
  // did not stay in the statement.
  EXPECT_EQ(Query(db, u"SELECT count(*) FROM t WHERE v IS NULL"), 1);
}

TEST(RKSQLiteHandles, RemoveInstanceSparesAHandleInUseAndCloseEndsHeldStatements) {
  testsupport::TestFolder dir;
  CRKSQLite db;
  CreateWithTable(db, dir.Win(u"h.db"));
  const DWORD me = GetCurrentThreadId();
  {
    // A prepared statement of the caller's own is a use of the handle, even before it is run; the
    // next block shows the same for an open transaction.
    CRKSQLite::CStatement held(&db);
    ASSERT_EQ(held.Prepare(u"SELECT 1"), 0);
    EXPECT_FALSE(db.RemoveInstance(me));
  }
  {
    CSQLiteTransaction tx(&db, false, u"test", __LINE__);
    ASSERT_TRUE(tx.BeginTrans());
    EXPECT_FALSE(db.RemoveInstance(me));
  }
  // Statements registered by name belong to the handle and do not count as a use of it, unlike the
  // caller's own statement above.
  ASSERT_TRUE(db.GetInstance()->CreatePreparedStatement(&db, u"q", u"SELECT 2"));
  EXPECT_TRUE(db.RemoveInstance(me)) << "registered statements go with the handle";
  EXPECT_EQ(Query(db, u"SELECT count(*) FROM t"), 0) << "a new handle opens on use";

  // This object outlives the Close below. Close has to end its SQLite statement, and the object
  // must then know that it is no longer prepared instead of reaching into a handle that is gone.
  CRKSQLite::CStatement survivor(&db);
  ASSERT_EQ(survivor.Prepare(u"SELECT count(*) FROM t"), 0);
  db.Close();
  EXPECT_FALSE(survivor.IsPrepared());
  EXPECT_NE(survivor.Execute(), 100);
  // After Close no new handle is opened on use, unlike after RemoveInstance.
  EXPECT_EQ(db.GetInstance(), nullptr);
}

// A thread finds its handle of each connection without the connection's
// lock; a temporary table lives in one handle only, so it tells which handle
// a statement ran on.
TEST(RKSQLiteHandles, AThreadsStatementsRunOnTheHandleTheConnectionHoldsNow) {
  testsupport::TestFolder dir;
  // More connections than a thread keeps look-ups for, used in turn.
  constexpr int kConnections = 6;
  std::vector<std::unique_ptr<CRKSQLite>> dbs;
  for (int i = 0; i < kConnections; ++i) {
    dbs.push_back(std::make_unique<CRKSQLite>());
    // Connection i uses file k0.db to k5.db and stores its own number in v, so a statement that
    // ran on the wrong file is noticed by its result.
    const std::u16string digit(1, static_cast<char16_t>(u'0' + i));
    CreateWithTable(*dbs.back(), dir.Win(u"k" + digit + u".db"));
    ASSERT_EQ(dbs.back()->Execute((u"INSERT INTO t (v) VALUES (" + digit + u")").c_str()), 0);
    ASSERT_EQ(dbs.back()->Execute(u"CREATE TEMP TABLE mark (x)"), 0);
  }
  // temp.sqlite_master lists the temporary tables of the handle that runs the query: 1 means the
  // handle that created mark, 0 a different one.
  const auto marked = [](CRKSQLite& db) { return Query(db, u"SELECT count(*) FROM temp.sqlite_master WHERE name='mark'"); };
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < kConnections; ++i) {
      EXPECT_EQ(Query(*dbs[i], u"SELECT v FROM t"), i) << "each connection reads its own file";
      EXPECT_EQ(marked(*dbs[i]), 1) << "the same handle as before";
    }

  const DWORD me = GetCurrentThreadId();
  struct Case {
    const char* what;
    std::function<void(CRKSQLite&, const CString&)> change;
  } cases[] = {
      {"the handle removed", [me](CRKSQLite& db, const CString&) { ASSERT_TRUE(db.RemoveInstance(me)); }},
      {"the connection closed and opened again",
       [](CRKSQLite& db, const CString& file) {
         db.Close();
         ASSERT_EQ(db.Open(file.GetString(), kSyncFull, false, true, true, 1), 0);
       }},
      {"another thread's handle removed", [](CRKSQLite& db, const CString&) {
         std::thread other([&db] {
           EXPECT_EQ(Query(db, u"SELECT count(*) FROM t"), 1);
           EXPECT_TRUE(db.RemoveInstance(GetCurrentThreadId()));
         });
         other.join();
       }}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(cases[i].what);
    CRKSQLite& db = *dbs[i];
    // The file name is taken before the change runs, since one of the changes closes the
    // connection and needs the name to open it again.
    cases[i].change(db, db.GetFileName());
    // The first two changes end this thread's handle and mark goes with it, so 0 is expected. The
    // third removes only the other thread's handle, so mark is still there.
    const int expected = i == 2 ? 1 : 0;
    EXPECT_EQ(marked(db), expected) << "a removed handle is never used again; the thread's own stays";
    EXPECT_EQ(Query(db, u"SELECT v FROM t"), i);
  }
  // A new connection never finds the handle of one that is gone.
  dbs[3].reset();
  // The new connection may be placed at the very address of the one just destroyed. A look-up that
  // went by the address alone would then lead to a handle that no longer exists.
  auto fresh = std::make_unique<CRKSQLite>();
  CreateWithTable(*fresh, dir.Win(u"fresh.db"));
  EXPECT_EQ(marked(*fresh), 0);
  EXPECT_EQ(Query(*fresh, u"SELECT count(*) FROM t"), 0);
}

TEST(RKSQLiteTables, TemporaryTablesAndNamesThatCannotEscapeTheirQuotes) {
  testsupport::TestFolder dir;
  CRKSQLite db;
  CreateWithTable(db, dir.Win(u"tt.db"));
  CString a = CRKSQLite::CreateTemporaryTableName(nullptr), b = CRKSQLite::CreateTemporaryTableName(u"ids");
  EXPECT_NE(a, b);
  // Found at position 0: the generated name begins with the given prefix.
  EXPECT_EQ(b.Find(u"ids"), 0);
  CBitVector bits;
  bits.Set(5, 32);
  bits.Set(70, 32);
  ASSERT_TRUE(db.CreateTemporaryTableOid(a, bits));
  // 5 + 70 = 75, so each set bit became one row with its index as oid.
  EXPECT_EQ(Query(db, CString(u"SELECT sum(oid) FROM ") + a), 75);
  // The list has 1 twice and an oid can occur only once in a table. With true as the last argument
  // the repeated id is passed over, which leaves two rows.
  ASSERT_TRUE(db.CreateTemporaryTableOid(b, std::vector<unsigned int>{1, 1, 2}, true));
  EXPECT_EQ(Query(db, CString(u"SELECT count(*) FROM ") + b), 2);
  // The quote after x would end the quoted name, and the rest would run as SQL, unless it is
  // doubled wherever the name is used. The create, look-up and drop below all take this name, and
  // t has to be there afterwards.
  const char16_t* evil = u"x\"; DROP TABLE t; --";
  ASSERT_TRUE(db.CreateTemporaryTableOid(evil, std::vector<unsigned int>{9}));
  EXPECT_TRUE(db.TableExists(evil));
  EXPECT_TRUE(db.DropTable(evil));
  EXPECT_FALSE(db.TableExists(evil));
  EXPECT_TRUE(db.TableExists(u"t"));
  EXPECT_TRUE(db.DropTable(a));
  EXPECT_FALSE(db.TableExists(a));
}

TEST(RKSQLiteStatics, ResultsTextsAndIdLists) {
  // An extended code holds its basic code in the low byte: 517 = 2 * 256 + 5 is treated as 5, and
  // 264 = 256 + 8 as 8. 266 = 256 + 10 is an I/O error and falls under the general 10000.
  struct Case {
    int sqlite, engine;
  } cases[] = {{0, 10001},   {100, 10001},  {101, 10001},     {12, 10020},  {8, 10501},  {5, 10505},
               {6, 10505},   {14, 10505},   {1, 10000},       {11, 10000},  {19, 10000}, {13, 10000},
               {266, 10000}, {517, 10505} /* BUSY_SNAPSHOT */, {264, 10501} /* READONLY_... */};
  for (const Case& c : cases) EXPECT_EQ(CRKSQLite::MapRKERR(c.sqlite), c.engine) << c.sqlite;
  EXPECT_EQ(CRKSQLite::EscapeStr(u"it's 'x'"), CString(u"it''s ''x''"));
  EXPECT_EQ(CRKSQLite::EscapeStr(nullptr), CString());
  // The largest 32-bit id has to be written unsigned; as a signed number it would read -1.
  EXPECT_EQ(CRKSQLite::OidListToCSVString(std::vector<unsigned int>{1, 0, 4294967295u}), CString(u"1,0,4294967295"));
  EXPECT_EQ(CRKSQLite::OidListToCSVString(std::vector<unsigned int>{}), CString());
  CBitVector bits;
  bits.Set(2, 32);
  bits.Set(33, 32);
  // Bits are listed in ascending order; 33 lies beyond the first 32.
  EXPECT_EQ(CRKSQLite::OidListToCSVString(bits), CString(u"2,33"));
}

TEST(RKSQLiteOpen, CountersOfTheCallingThreadsHandle) {
  testsupport::TestFolder dir;
  CRKSQLite db;
  CreateWithTable(db, dir.Win(u"c.db"));
  ASSERT_EQ(db.Execute(u"INSERT INTO t (v) VALUES ('a'); INSERT INTO t (v) VALUES ('b')"), 0);
  EXPECT_EQ(db.GetLastInsertedRowID(), 2);
  ASSERT_EQ(db.Execute(u"UPDATE t SET v = 'c'"), 0);
  EXPECT_EQ(db.GetNumberOfRowsModified(), 2);
  // The update ran just before, so the idle time in milliseconds has to be far below a minute.
  EXPECT_LT(db.IdleTime(), 60000u);
  EXPECT_NE(db.Execute(u"SELECT nonsense FROM nowhere", true), 0);
  // Find gives -1 for text it does not find; the message has to name the missing table.
  EXPECT_NE(db.GetLastErrorMsg().Find(u"nowhere"), -1);
  EXPECT_FALSE(db.HasError()) << "an SQL error is no damage";
}

TEST(RKSQLiteOpen, CacheBytesCountTheCallingThreadsPagesUntilTheyAreGivenBack) {
  testsupport::TestFolder dir;
  CRKSQLite db;
  CreateWithTable(db, dir.Win(u"k.db"));
  // 20,000 rows of 100 digits each, some 2 MB, so that the pages read are much more than a handle
  // keeps for its own needs.
  ASSERT_EQ(db.Execute(u"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 20000) "
                       u"INSERT INTO t SELECT x, printf('%0100d', x) FROM n"),
            0);
  ASSERT_EQ(Query(db, u"SELECT count(v) FROM t"), 20000);
  const size_t read = db.CacheBytes();
  EXPECT_GT(read, size_t{256 * 1024}) << "a read of some 2 MB keeps pages";
  size_t other = 0;
  std::thread([&] { other = db.CacheBytes(); }).join();
  EXPECT_LT(other, read) << "another thread's handle has read nothing yet";
  ASSERT_EQ(db.Execute(u"PRAGMA shrink_memory"), 0);
  EXPECT_LT(db.CacheBytes(), read / 4);
  db.Close();
  EXPECT_EQ(db.CacheBytes(), 0u);
}

// The connection's last use, as its idle time tells it, is at or after the
// tick `since`: idle time no longer than the ticks gone by since then (the
// clock read after the idle time, so that a tick between them does no harm).
bool UsedSince(CRKSQLite& db, ULONGLONG since) {
  const DWORD idle = db.IdleTime();
  // With since 1000 and the clock at 1005, an idle time of 3 puts the last use at 1002 and gives
  // true; an idle time of 7 puts it at 998 and gives false.
  return idle <= GetTickCount64() - since;
}

// The idle time has grown past the tick count of this moment: the last use
// lies before every tick read from now on.
ULONGLONG IdleFromNow(CRKSQLite& db) {
  // A use in the same tick as the value returned could not be told from a later one, so this waits
  // until the clock has moved on. IdleTime must not count as a use itself, or the wait would never
  // end.
  EXPECT_TRUE(testsupport::Eventually([&] { return db.IdleTime() > 0; }));
  return GetTickCount64();
}

TEST(RKSQLiteIdle, TheFirstStepOfEveryRunIsAUse) {
  testsupport::TestFolder dir;
  CRKSQLite db;
  CreateWithTable(db, dir.Win(u"i.db"));
  ASSERT_EQ(db.Execute(u"INSERT INTO t (v) VALUES ('a'), ('b')"), 0);
  CRKSQLite::CStatement st(&db);
  ASSERT_EQ(st.Prepare(u"SELECT v FROM t ORDER BY id"), 0);
  // Execute, a step after a reset, Execute again: each starts a run.
  for (int run = 0; run < 3; ++run) {
    // Run 0 leaves the statement on the first of two rows, so the reset is what makes the Step of
    // run 1 a first step. It comes before the idle wait, so that it cannot pass for the use
    // tested. Run 2 executes again without a reset.
    if (run == 1) st.Reset();
    const ULONGLONG before = IdleFromNow(db);
    ASSERT_EQ(run == 1 ? st.Step() : st.Execute(), 100) << run;
    EXPECT_TRUE(UsedSince(db, before)) << run;
  }
}

TEST(RKSQLiteIdle, ALongWalkStaysInUseToItsLastRows) {
  testsupport::TestFolder dir;
  CRKSQLite db;
  CreateWithTable(db, dir.Win(u"w.db"));
  ASSERT_EQ(db.Execute(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                       u"INSERT INTO t (v) SELECT i FROM n"),
            0);
  CRKSQLite::CStatement st(&db);
  ASSERT_EQ(st.Prepare(u"SELECT v FROM t ORDER BY id"), 0);
  ASSERT_EQ(st.Step(), 100);
  // Idle in the middle of the walk; the rows stepped after that are uses.
  const ULONGLONG before = IdleFromNow(db);
  // Starts at 1 for the row already stepped to; the loop adds the other 1,999.
  int rows = 1;
  int result = 100;
  while ((result = st.Step()) == 100) ++rows;
  EXPECT_EQ(result, 101);
  EXPECT_EQ(rows, 2000);
  // Between the idle wait and this line only the steps touch the connection, so one of them has to
  // have noted the use, although the run began before the wait.
  EXPECT_TRUE(UsedSince(db, before));
}

}  // namespace
