/*
 * Checks which of SQLite's own messages reach a log file and whether they arrive as errors or
 * warnings. Each test opens a log, installs the error callback with it, provokes messages on a
 * database, switches the callback off, closes the log and only then reads the file back as text.
 * The callback holds for the whole process, so it goes in before the first connection and comes
 * out before the log object ends.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/TZLLogfile.h"
#include "connection/SqTestDatabase.h"
#include "maintenance/MaintenanceTestSupport.h"
#include "sq/RKSQLite.h"
#include "testsupport/LogFile.h"
#include "testsupport/TestFolder.h"
#include "win32/ScopeExit.h"
#include "win32/TextConv.h"

using namespace sqtest;

namespace {

// The log's lines as UTF-8.
std::string ErrorLogLines(const std::string& path) { return testsupport::LogTextOf(sqmaint::FileBytes(path)); }

// The whole line around the first match, without its newline, or empty text when nothing matches.
// For "c" in "a\nbc\nd" the match is at 3 and the newlines at 1 and 4, so substr(2, 2) gives "bc".
// On a last line without a newline, end is npos and the huge length is cut to the rest of the
// text.
std::string LineWith(const std::string& lines, const std::string& part) {
  size_t at = lines.find(part);
  if (at == std::string::npos) return {};
  size_t begin = lines.rfind('\n', at);
  size_t end = lines.find('\n', at);
  return lines.substr(begin == std::string::npos ? 0 : begin + 1, end - (begin == std::string::npos ? 0 : begin + 1));
}

// Switches SQLite's log for the whole process: it is switched off again at the end.
TEST(SQLiteErrorLog, SqlitesMessagesGoToTheLogWhileSwitchedOn) {
  testsupport::TestFolder dir;
  CTZLLogfile log;
  ASSERT_TRUE(log.Open(dir.Win(u"sq.log"), 9));
  // Declared after the log, so it runs before the log is destroyed, also when a failed ASSERT
  // leaves the test early.
  auto off = plat::MakeScopeExit([] { CRKSQLite::EnableErrorCallback(false, nullptr); });
  ASSERT_TRUE(CRKSQLite::EnableErrorCallback(true, &log)) << "the callback must be in place before SQLite starts";

  CRKSQLite db;
  CreateWithTable(db, dir.Win(u"l.db"));
  EXPECT_NE(db.Execute(u"SELEC 1", true), 0);
  // An automatic index is a warning of SQLite's.
  ASSERT_EQ(db.Execute(u"CREATE TABLE a (x); CREATE TABLE b (y);"
                       u"INSERT INTO a VALUES (1), (2), (3); INSERT INTO b VALUES (1), (2), (3)"),
            0);
  EXPECT_EQ(Query(db, u"SELECT count(*) FROM a, b WHERE a.x = b.y"), 3);
  CRKSQLite::EnableErrorCallback(false, &log);
  // This must still fail: its absence from the log then shows silence, not a statement that went
  // well.
  EXPECT_NE(db.Execute(u"SELEKT 2", true), 0);
  db.Close();
  log.Close();

  const std::string lines = ErrorLogLines(dir.Posix("sq.log"));
  std::string error = LineWith(lines, "SELEC 1");
  EXPECT_NE(error.find(" E>"), std::string::npos) << error;
  EXPECT_NE(error.find("SQLite 1: near \"SELEC\": syntax error"), std::string::npos) << error;
  std::string warning = LineWith(lines, "automatic index");
  EXPECT_NE(warning.find(" W>"), std::string::npos) << lines;
  // 284 is SQLITE_WARNING_AUTOINDEX: 28 for a warning plus 1 << 8.
  EXPECT_NE(warning.find("SQLite 284: "), std::string::npos) << warning;
  EXPECT_EQ(lines.find("SELEKT"), std::string::npos) << "switched off: nothing more reaches the log";
}

// A statement that finds the schema changed by another connection is
// prepared again and runs: SQLite's word of it is a warning, not an error.
TEST(SQLiteErrorLog, AStatementPreparedAgainAfterAnotherConnectionsSchemaChangeIsAWarning) {
  testsupport::TestFolder dir;
  CTZLLogfile log;
  ASSERT_TRUE(log.Open(dir.Win(u"sq.log"), 9));
  auto off = plat::MakeScopeExit([] { CRKSQLite::EnableErrorCallback(false, nullptr); });
  ASSERT_TRUE(CRKSQLite::EnableErrorCallback(true, &log));

  CRKSQLite db, other;
  CreateWithTable(db, dir.Win(u"s.db"));
  ASSERT_EQ(other.Open(dir.Win(u"s.db").c_str(), kSyncFull, false, true, true, 5), 0);
  {
    // The block ends the statement before its connection is closed.
    CRKSQLite::CStatement statement(&db);
    ASSERT_EQ(statement.Prepare(u"SELECT count(*) FROM t"), 0);
    // The change falls between Prepare and Execute, so the statement still carries the old schema
    // when it first runs.
    ASSERT_EQ(other.Execute(u"CREATE TABLE later (z)"), 0);
    EXPECT_EQ(statement.Execute(), 100);
    EXPECT_EQ(statement.GetInt(0), 0);
  }
  other.Close();
  db.Close();
  CRKSQLite::EnableErrorCallback(false, &log);
  log.Close();

  const std::string lines = ErrorLogLines(dir.Posix("sq.log"));
  const std::string warning = LineWith(lines, "schema has changed");
  EXPECT_NE(warning.find(" W>"), std::string::npos) << lines;
  // 17 is SQLITE_SCHEMA. The caller never sees it, as Execute above gave a row.
  EXPECT_NE(warning.find("SQLite 17: "), std::string::npos) << lines;
  EXPECT_EQ(lines.find(" E>"), std::string::npos) << lines;
}

}  // namespace
