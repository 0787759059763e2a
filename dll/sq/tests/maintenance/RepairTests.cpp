#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/TZLLogfile.h"
#include "connection/SqTestDatabase.h"
#include "maintenance/MaintenanceTestSupport.h"
#include "sq/RKSQLite.h"
#include "testsupport/TestFolder.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

using namespace sqtest;
using namespace sqmaint;

namespace {

constexpr int kRepairRows = 3000;

// A closed file with a big table (id, text) and a small one.
void RepairFile(const std::u16string& path) {
  ClosedFileWith(path, u"CREATE TABLE big (id INTEGER PRIMARY KEY, v TEXT);"
                 u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000) "
                 u"INSERT INTO big SELECT x, printf('row %d ', x) || hex(zeroblob(150)) FROM c;"
                 u"INSERT INTO t VALUES (1, 'one'), (2, 'two');"
                 u"CREATE INDEX t_v ON t (vxsql_StrUpper(v))");
}

// A leaf page of the big table from the middle of it, and how many rows it holds.
std::pair<__int64, __int64> RepairLeafPage(const std::u16string& path) {
  CRKSQLite db;
  if (db.Open(path.c_str(), kSyncFull, true, true, true, 5) != 0) return {-1, -1};
  __int64 page = Query(db, u"SELECT pageno FROM dbstat WHERE name = 'big' AND pagetype = 'leaf' "
                           u"ORDER BY pageno LIMIT 1 OFFSET 40");
  CString sql;
  sql.Format(u"SELECT ncell FROM dbstat WHERE pageno = %I64d", page);
  return {page, Query(db, sql)};
}

// Overwrites the whole page with bytes no page has.
void RepairDamagePage(const std::string& file, __int64 page, int pageSize = 4096) {
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp((page - 1) * pageSize);
  out << std::string(pageSize, '\xA5');
}

// Also with the damaged file's usual new name taken, in a folder whose name
// needs quoting for the command line and for the sqlite3 program (a Windows
// name has neither backslashes nor double quotes).
TEST(SQLiteRepair, RecoversTheReadableRowsOfADamagedFileAndKeepsTheDamagedOne) {
  for (bool nameTaken : {false, true}) {
    SCOPED_TRACE(nameTaken);
    testsupport::TestFolder top;
    const std::string odd = nameTaken ? "it's a  folder" : "";
    if (nameTaken) std::filesystem::create_directory(top.Posix(odd));
    testsupport::TestFolder dir(nameTaken ? std::filesystem::path(top.Posix(odd)) : top.Posix());
    const std::u16string path = dir.Win(u"r.db");
    RepairFile(path);
    auto [page, rowsOnPage] = RepairLeafPage(path);
    ASSERT_GT(page, 1);
    ASSERT_GT(rowsOnPage, 0);
    RepairDamagePage(dir.Posix("r.db"), page);
    const std::string damaged = FileBytes(dir.Posix("r.db"));
    if (nameTaken) dir.Write("r.db.damaged", "an earlier one");

    CTZLLogfile log;
    ASSERT_TRUE(log.Open(dir.Win(u"repair.log"), 9));
    CRKSQLite db;
    db.SetLogFile(&log);
    ASSERT_EQ(db.Open(path.c_str(), 0, false, true, true, 1), 0);
    EXPECT_NE(db.Execute(u"SELECT count(*), sum(length(v)) FROM big", true), 0) << "the damage shows";
    ASSERT_TRUE(db.AttemptRepair());

    // The connection is open on the repaired file, as it was opened.
    ASSERT_TRUE(db.IsOpen());
    EXPECT_EQ(QueryText(db, u"PRAGMA integrity_check"), CString(u"ok"));
    EXPECT_EQ(QueryText(db, u"PRAGMA journal_mode"), CString(u"wal"));
    EXPECT_EQ(Query(db, u"SELECT count(*) FROM big"), kRepairRows - rowsOnPage);
    EXPECT_EQ(Query(db, u"SELECT max(id) FROM big"), kRepairRows) << "rows after the damaged page are there too";
    EXPECT_EQ(Query(db, u"SELECT count(*) FROM t WHERE vxsql_StrUpper(v) = 'TWO'"), 1);
    EXPECT_EQ(db.Execute(u"INSERT INTO big VALUES (5000, 'new')"), 0);
    db.Close();
    EXPECT_EQ(QueryOther(path, u"SELECT count(*) FROM big"), kRepairRows - rowsOnPage + 1);

    const std::string kept = nameTaken ? "r.db.damaged.2" : "r.db.damaged";
    EXPECT_TRUE(FileBytes(dir.Posix(kept)).substr(0, damaged.size()) == damaged) << "the damaged file is kept";
    if (nameTaken) {
      EXPECT_EQ(dir.Read("r.db.damaged"), "an earlier one");
    }
    EXPECT_FALSE(dir.Exists("r.db.repaired"));
    EXPECT_FALSE(dir.Exists("r.db.dump.sql"));
    log.Close();
  }
}

// The damaged file's path and the dump's reach the sqlite3 program as they
// are, in folders whose names read as options or hold a line break, blanks,
// double quotes or backslashes: a path split apart or taken as an option
// would dump nothing, or into another file.
TEST(SQLiteRepair, TheDumpReadsAndWritesTheFilesWhateverTheirFolderIsCalled) {
  for (const std::string odd : {"-n", "--help", "line\nbreak", "two  blanks ", "say \"cheese\"", "back\\slash\\\" x"}) {
    SCOPED_TRACE(odd);
    testsupport::TestFolder top;
    ASSERT_TRUE(std::filesystem::create_directory(top.Posix(odd)));
    const std::string posix = top.Posix(odd) + "/r.db";
    const std::u16string path = plat::ToWindowsPath(posix).value_or(u"");
    RepairFile(path);
    auto [page, rowsOnPage] = RepairLeafPage(path);
    ASSERT_GT(page, 1);
    RepairDamagePage(posix, page);
    CRKSQLite db;
    ASSERT_EQ(db.Open(path.c_str(), 0, false, true, true, 1), 0);
    ASSERT_TRUE(db.AttemptRepair());
    EXPECT_EQ(Query(db, u"SELECT count(*) FROM big"), kRepairRows - rowsOnPage);
    db.Close();
    EXPECT_TRUE(std::filesystem::exists(posix + ".damaged"));
    EXPECT_FALSE(std::filesystem::exists(posix + ".dump.sql"));
  }
}

TEST(SQLiteRepair, ASoundFileIsLeftAsItIs) {
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"s.db");
  RepairFile(path);
  const std::string bytes = FileBytes(dir.Posix("s.db"));
  const auto entries = dir.Entries();
  CRKSQLite db;
  ASSERT_EQ(db.Open(path.c_str(), 0, false, true, true, 1), 0);
  EXPECT_TRUE(db.AttemptRepair());
  EXPECT_TRUE(db.IsOpen());
  EXPECT_EQ(Query(db, u"SELECT count(*) FROM big"), kRepairRows);
  db.Close();
  EXPECT_TRUE(FileBytes(dir.Posix("s.db")) == bytes);
  EXPECT_EQ(dir.Entries(), entries);
}

TEST(SQLiteRepair, ADamagedFileOpenedReadOnlyOrClosedIsNotTouched) {
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"o.db");
  RepairFile(path);
  auto [page, rowsOnPage] = RepairLeafPage(path);
  ASSERT_GT(page, 1);
  RepairDamagePage(dir.Posix("o.db"), page);
  const std::string damaged = FileBytes(dir.Posix("o.db"));
  const auto entries = dir.Entries();
  CRKSQLite db;
  EXPECT_FALSE(db.AttemptRepair());
  ASSERT_EQ(db.Open(path.c_str(), 0, true, true, true, 1), 0);
  EXPECT_FALSE(db.AttemptRepair());
  EXPECT_TRUE(db.IsOpen());
  db.Close();
  EXPECT_TRUE(FileBytes(dir.Posix("o.db")) == damaged);
  EXPECT_EQ(dir.Entries(), entries);
}

}  // namespace
