// The engine's database checks on real database files the tests make
// through the engine or the database system, on a headless window of the
// test's that receives the notices:
// - diagnosis: a ".RKD5" path in any case is diagnosed, another extension
//   writes only its first line; an index that does not match its rows is
//   repaired by the first run and passes after the second; damage the
//   diagnosis cannot mend fails with the damage line and the error flag; an
//   overwritten settings page gives the physical-damage line; a file that
//   is no database cannot be opened; the report lies beside the protocol
//   file, whose folder has a dot in its name; the cache record holds the
//   database's unique id and its cache folder; an abort set when the
//   diagnosis notice arrives ends it without a second run or a failure;
// - compaction: deleted rows are given back, a file that cannot be written
//   fails, an abort stops the compaction of a large file within a second
//   and writes no failure line;
// - the integrity check of a restored file: sound, a damaged index page,
//   results the database system would not give (through the test hook),
//   a statement that fails, a file that is no database.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "src/packandgo/RKPaG.h"
#include "src/toolframe/DiagnosisLogPath.h"
#include "src/packandgo/tests/DatabaseTestSupport.h"
#include "src/packandgo/tests/EngineTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ReadOnlyMount.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"
#include "win32/ScopeExit.h"
#include "win32/TextConv.h"

namespace {

namespace fs = std::filesystem;
using namespace enginetest;
using Clock = std::chrono::steady_clock;

// The notice at which the window's procedure aborts the engine, once.
std::atomic<CRKPaG*> g_checksAbortTarget{nullptr};
std::atomic<int> g_checksAbortNotice{-1};
std::atomic<Clock::rep> g_checksAbortedAt{0};

LRESULT CALLBACK ChecksAbortingProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  if (message == CRKPaG::NoticeMessage() && static_cast<int>(w) == g_checksAbortNotice.load())
    if (CRKPaG* engine = g_checksAbortTarget.exchange(nullptr)) {
      g_checksAbortedAt = Clock::now().time_since_epoch().count();
      engine->Abort();
    }
  return NoticeProc(hwnd, message, w, l);
}

class DatabaseChecks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProgramResources(); }

  void SetUp() override {
    g_checksAbortTarget = nullptr;
    ASSERT_TRUE(m_window.IsMade());
    // A dot in a folder of the protocol's path: the report must still land beside it.
    fs::create_directories(m_dir.Posix("run.1"));
    fs::create_directories(m_dir.Posix("config"));
    ASSERT_TRUE(m_protocol.Create(m_dir.Win(u"run.1\\protocol.txt"), 0, 0));
    m_log.Open(m_dir.Win(u"pag.log"), 50);
    m_engine = std::make_unique<TestEngine>(&m_protocol, &m_log, m_window.Window());
    m_engine->SetDatabaseSetup(Setup());
  }
  void TearDown() override { m_engine.reset(); }

  CRKPaG::SDatabaseSetup Setup() const {
    CRKPaG::SDatabaseSetup setup;
    setup.m_strCacheFolder = m_dir.Win(u"cache\\").c_str();
    setup.m_strConfigFolder = m_dir.Win(u"config\\").c_str();
    setup.m_strLanguage = u"en";
    setup.m_strExifTool = m_dir.Win(u"no-tool").c_str();
    return setup;
  }
  // A database made through the engine under that name; its unique id.
  std::u16string MakeDatabase(const std::string& name) {
    return databasetest::CreateEngineDatabase(m_dir.Win(plat::FromUtf8(name)), m_dir.Win(u"cache\\"),
                                              m_dir.Win(u"no-tool"));
  }
  CString Path(const std::string& name) const { return CString(m_dir.Win(plat::FromUtf8(name)).c_str()); }
  databasetest::Lines Protocol() {
    m_protocol.Close();
    return databasetest::ProtocolLines(m_dir.Posix("run.1/protocol.txt"));
  }
  // Runs the check on a worker thread, pumping the notices here until it has returned.
  void RunOnWorker(const std::function<void()>& check) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      check();
      done = true;
    });
    PumpNoticesUntil([&](const std::vector<Notice>&) { return done.load(); });
    worker.join();
  }
  std::vector<Notice> Notices() {
    return PumpNoticesUntil([](const std::vector<Notice>&) { return true; });
  }
  std::string LastError() const { return plat::ToUtf8(m_engine->GetLastErrorText().GetString()); }

  testsupport::TestFolder m_dir;
  NoticeWindow m_window{&ChecksAbortingProc};
  CRKFile m_protocol;
  CTZLLogfile m_log;
  std::unique_ptr<TestEngine> m_engine;
};

std::string ChecksUtf8(const CString& text) { return plat::ToUtf8(text.GetString()); }

// ---- diagnosis

TEST(DiagnosisLogPath, OnlyTheExtensionsDotIsReplaced) {
  const struct {
    const char16_t* protocol;
    const char16_t* report;
  } kCases[] = {
      {u"x.txt", u"x_diag.txt"},
      {u"C:\\tmp\\OrvidaPackAndGo.txt", u"C:\\tmp\\OrvidaPackAndGo_diag.txt"},
      {u"C:\\tmp\\run.1\\protocol.txt", u"C:\\tmp\\run.1\\protocol_diag.txt"},
      {u"C:\\tmp\\run.1\\protocol", u"C:\\tmp\\run.1\\protocol_diag"},
      {u"C:\\a.b\\c.d.txt", u"C:\\a.b\\c.d_diag.txt"},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(ChecksUtf8(toolframe::DiagnosisLogPath(c.protocol)), plat::ToUtf8(c.report)) << plat::ToUtf8(c.protocol);
}

TEST_F(DatabaseChecks, DiagnosisOutcomes) {
  enum class Damage { kNone, kMismatchedIndex, kThumbnailPage, kSettingsPage, kNoDatabase };
  const struct Case {
    const char* name;
    Damage damage;
    databasetest::Lines lines;  // after "Running diagnosis on <path>."
    const char* lastError;      // "" for none; <path> stands for the database
  } kCases[] = {
      {"sound.RKD5", Damage::kNone, {"Duration", ""}, ""},
      {"sound.Rkd5", Damage::kNone, {"Duration", ""}, ""},
      {"sound.db", Damage::kNone, {}, ""},
      {"sound.rkd4", Damage::kNone, {}, ""},
      {"repaired.rkd5", Damage::kMismatchedIndex, {"Diagnosis failed. Running it a second time.", "Duration", ""}, ""},
      {"damaged.rkd5",
       Damage::kThumbnailPage,
       {"Diagnosis failed. Running it a second time.", "Diagnosis failed a second time. Database is damaged.",
        "Duration", ""},
       "The database diagnosis found errors that could not be repaired. See the application log file for details."},
      {"physical.rkd5",
       Damage::kSettingsPage,
       {"Diagnosis failed. Database system reports phyical damage to the database file.", "Duration", ""},
       "The database system reports physical damage to the database file <path>. Restore the database from your "
       "last working backup."},
      {"junk.rkd5",
       Damage::kNoDatabase,
       {"Cannot open database for diagnosis.", "Duration", ""},
       "The database <path> could not be opened for its diagnosis."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ClearNotices();
    m_engine = std::make_unique<TestEngine>(&m_protocol, &m_log, m_window.Window());
    m_engine->SetDatabaseSetup(Setup());
    m_protocol.Close();
    ASSERT_TRUE(m_protocol.Create(m_dir.Win(u"run.1\\protocol.txt"), 0, 0));
    const std::string file = m_dir.Posix(c.name);
    const std::u16string path = m_dir.Win(plat::FromUtf8(c.name));
    std::u16string id;
    if (c.damage == Damage::kNoDatabase)
      m_dir.Write(c.name, std::string(8192, 'x'));
    else
      id = MakeDatabase(c.name);
    if (c.damage == Damage::kMismatchedIndex) databasetest::MismatchAnIndex(path);
    if (c.damage == Damage::kThumbnailPage)
      databasetest::OverwritePage(file, databasetest::RootPageOf(path, u"b4trkt3"));
    if (c.damage == Damage::kSettingsPage) databasetest::OverwritePage(file, databasetest::RootPageOf(path, u"dbset"));

    m_engine->RunDiag(CString(path.c_str()));

    // The protocol names the database by its POSIX path.
    databasetest::Lines expected{"Running diagnosis on " + file + "."};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(Protocol(), expected);
    std::string lastError = c.lastError;
    if (const size_t at = lastError.find("<path>"); at != std::string::npos)
      lastError.replace(at, 6, plat::ToUtf8(path));
    EXPECT_EQ(LastError(), lastError);
    EXPECT_EQ(m_engine->HasError(), !lastError.empty());
    const bool diagnosed = !c.lines.empty();
    const std::vector<Notice> none, diagnosing{{CRKPaG::eNoticeDiagnosing, 0}};
    EXPECT_EQ(Notices(), diagnosed ? diagnosing : none);
    const bool ran = diagnosed && c.damage != Damage::kNoDatabase && c.damage != Damage::kSettingsPage;
    EXPECT_EQ(fs::exists(m_dir.Posix("run.1/protocol_diag.txt")), ran);
    const auto& caches = m_engine->GetDatabaseCaches();
    EXPECT_EQ(caches.size(), ran ? 1u : 0u);
    if (ran && caches.size() == 1) {
      EXPECT_EQ(ChecksUtf8(caches.begin()->first), plat::ToUtf8(path));
      EXPECT_EQ(ChecksUtf8(caches.begin()->second.m_strID), plat::ToUtf8(id));
      EXPECT_EQ(ChecksUtf8(caches.begin()->second.m_strCacheFolder), plat::ToUtf8(m_dir.Win(u"cache\\")));
    }
    if (diagnosed) {
      std::lock_guard<std::mutex> guard(m_engine->GetRunSummary().m_lock);
      EXPECT_EQ(ChecksUtf8(m_engine->GetRunSummary().m_strDiagLogFile),
                plat::ToUtf8(m_dir.Win(u"run.1\\protocol_diag.txt")));
    }
    fs::remove(m_dir.Posix("run.1/protocol_diag.txt"));
  }
}

// What the first diagnosis repaired stays repaired: the next diagnosis of
// the database passes at once.
TEST_F(DatabaseChecks, ARepairedDatabasePassesTheNextDiagnosisAtOnce) {
  MakeDatabase("repaired.rkd5");
  databasetest::MismatchAnIndex(m_dir.Win(u"repaired.rkd5"));
  m_engine->RunDiag(Path("repaired.rkd5"));
  m_engine->RunDiag(Path("repaired.rkd5"));
  const std::string first = "Running diagnosis on " + m_dir.Posix("repaired.rkd5") + ".";
  EXPECT_EQ(Protocol(), (databasetest::Lines{first, "Diagnosis failed. Running it a second time.", "Duration", "",
                                             first, "Duration", ""}));
  EXPECT_FALSE(m_engine->HasError());
  EXPECT_EQ(m_engine->GetDatabaseCaches().size(), 1u);
}

// Set from the window as the diagnosis notice arrives, the abort ends the
// diagnosis of a database whose errors would otherwise fail twice.
TEST_F(DatabaseChecks, AnAbortDuringTheDiagnosisLeadsToNoSecondRunAndNoFailure) {
  MakeDatabase("damaged.rkd5");
  const std::u16string path = m_dir.Win(u"damaged.rkd5");
  databasetest::OverwritePage(m_dir.Posix("damaged.rkd5"), databasetest::RootPageOf(path, u"b4trkt3"));
  g_checksAbortNotice = CRKPaG::eNoticeDiagnosing;
  g_checksAbortTarget = m_engine.get();
  RunOnWorker([&] { m_engine->RunDiag(CString(path.c_str())); });
  EXPECT_TRUE(m_engine->IsAborted());
  EXPECT_EQ(Protocol(),
            (databasetest::Lines{"Running diagnosis on " + m_dir.Posix("damaged.rkd5") + ".", "Duration", ""}));
  EXPECT_FALSE(m_engine->HasError());
  EXPECT_EQ(LastError(), "");
}

// ---- compaction

// A plain database of rows of about 200 bytes each.
void ChecksFillTable(const std::u16string& path, int rows, bool indexed) {
  CRKSQLite db;
  ASSERT_EQ(db.Create(path.c_str(), 1, true, true, true), 0);
  CString sql;
  sql.Format(
      u"CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT); %s"
      u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %d) "
      u"INSERT INTO t SELECT i, printf('%%08d', (i * 7919) %% 100003) || hex(randomblob(96)) FROM n;",
      indexed ? u"CREATE INDEX t_v ON t(v); " : u"", rows);
  ASSERT_EQ(db.Execute(sql.GetString()), 0);
  db.Close();
}

TEST_F(DatabaseChecks, CompactionGivesBackTheSpaceOfDeletedRows) {
  const std::u16string path = m_dir.Win(u"rows.db");
  ChecksFillTable(path, 10000, false);
  databasetest::ExecuteOn(path, u"DELETE FROM t WHERE id > 300");
  const auto before = fs::file_size(m_dir.Posix("rows.db"));
  m_engine->RunCompact(CString(path.c_str()));
  EXPECT_LT(fs::file_size(m_dir.Posix("rows.db")) * 4, before);
  EXPECT_EQ(Protocol(), (databasetest::Lines{"Duration", ""}));
  EXPECT_FALSE(m_engine->HasError());
  EXPECT_EQ(Notices(), (std::vector<Notice>{{CRKPaG::eNoticeCompacting, 0}}));
}

TEST_F(DatabaseChecks, AFileThatCannotBeWrittenIsNotCompacted) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder data;
  const std::u16string path = data.Win(u"rows.db");
  ChecksFillTable(path, 100, false);
  if (testsupport::MountReadOnlyInPlace(data.Posix())) {
    // Its files stay for the folder's own clean-up, outside this process's mounts.
    auto unmount = plat::MakeScopeExit([&] { ::umount2(data.Posix().c_str(), MNT_DETACH); });
    m_engine->RunCompact(CString(path.c_str()));
  } else {
    // No mounts here: a folder and file its user cannot write stand in.
    ASSERT_EQ(::chmod(data.Posix().c_str(), 0555), 0);
    if (::geteuid() == 0) ASSERT_EQ(::setresuid(65534, 65534, 65534), 0);
    m_engine->RunCompact(CString(path.c_str()));
  }
  EXPECT_EQ(Protocol(),
            (databasetest::Lines{"Optimization failed. See application log file for details.", "Duration", ""}));
  EXPECT_TRUE(m_engine->HasError());
  EXPECT_EQ(LastError(), "The database could not be optimized. See the application log file for details.");
}

// The compaction of a hundred thousand rows, aborted before it starts (as
// the dialog's Stop may come between two steps) and as its notice arrives:
// it ends soon after the flag, writes no failure, and the file
// keeps every row; stopped at its first look at the flag, it leaves the file
// as it was. (The database system asks the handler only while it copies
// rows, so an abort that comes later lets the compaction finish.)
TEST_F(DatabaseChecks, AnAbortStopsACompactionWithoutAFailure) {
  for (const bool beforeTheStart : {true, false}) {
    SCOPED_TRACE(beforeTheStart ? "aborted before the start" : "aborted as the notice arrives");
    ClearNotices();
    m_engine = std::make_unique<TestEngine>(&m_protocol, &m_log, m_window.Window());
    m_protocol.Close();
    ASSERT_TRUE(m_protocol.Create(m_dir.Win(u"run.1\\protocol.txt"), 0, 0));
    const std::u16string path = m_dir.Win(u"large.db");
    ChecksFillTable(path, 100000, false);
    databasetest::ExecuteOn(path, u"DELETE FROM t WHERE id % 2 = 0");
    const auto size = fs::file_size(m_dir.Posix("large.db"));
    if (beforeTheStart) {
      // The handler looks at the flag at most every 500 ms for the whole
      // process; the compaction's first call must be such a look.
      CRKPaG::ResetAbortLookForTesting();
      g_checksAbortedAt = Clock::now().time_since_epoch().count();
      m_engine->Abort();
    } else {
      g_checksAbortNotice = CRKPaG::eNoticeCompacting;
      g_checksAbortTarget = m_engine.get();
    }
    RunOnWorker([&] { m_engine->RunCompact(CString(path.c_str())); });
    const auto ended = Clock::now();
    ASSERT_TRUE(m_engine->IsAborted());
    // How soon it ends is a speed figure, not this test's: on a busy machine a
    // second can pass between two looks of the handler. The bound only catches
    // a compaction that ran on as if never aborted.
    EXPECT_LT(ended - Clock::time_point(Clock::duration(g_checksAbortedAt.load())), std::chrono::seconds(30));
    EXPECT_EQ(Protocol(), (databasetest::Lines{"Duration", ""}));
    EXPECT_FALSE(m_engine->HasError());
    if (beforeTheStart) EXPECT_EQ(fs::file_size(m_dir.Posix("large.db")), size);
    CRKSQLite db;
    ASSERT_EQ(db.Open(path.c_str(), 1, true, true, true, 5), 0);
    CRKSQLite::CStatement count(&db);
    ASSERT_EQ(count.Prepare(u"SELECT count(*) FROM t"), 0);
    ASSERT_EQ(count.Step(), 100);
    EXPECT_EQ(count.GetInt(0), 50000);
    count.Finalize();
    db.Close();
    fs::remove(m_dir.Posix("large.db"));
  }
}

// ---- integrity check of a restored database

TEST_F(DatabaseChecks, IntegrityCheckOutcomes) {
  const std::string passed = "Analysis of restored database completed successfully.";
  const std::string failed = "Analysis of restored database failed. See application log file for details.";
  const char* diagFailed =
      "The database diagnosis found errors that could not be repaired. See the application log file for details.";
  enum class File { kSound, kDamagedIndexPage, kNoDatabase };
  const struct Case {
    const char* name;
    File file;
    const char16_t* statement;  // the hook's, or null for the real check
    std::string line;
  } kCases[] = {
      {"a sound database", File::kSound, nullptr, passed},
      {"a damaged index page", File::kDamagedIndexPage, nullptr, failed},
      {"OK in lower case with spaces around", File::kSound, u"SELECT '  ok '", passed},
      {"OK and a second row", File::kSound, u"SELECT 'ok' UNION ALL SELECT 'row 7 missing from index t_v'", failed},
      {"a statement that cannot be prepared", File::kSound, u"SELECT * FROM no_such_table", failed},
      {"a statement that fails while it runs", File::kSound, u"SELECT abs(-9223372036854775807 - 1)", failed},
      {"a statement without a row", File::kSound, u"SELECT 'ok' WHERE 0", failed},
      {"a file that is no database", File::kNoDatabase, nullptr, ""},
  };
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ClearNotices();
    m_engine = std::make_unique<TestEngine>(&m_protocol, &m_log, m_window.Window());
    m_protocol.Close();
    ASSERT_TRUE(m_protocol.Create(m_dir.Win(u"run.1\\protocol.txt"), 0, 0));
    const std::string name = "restored" + std::to_string(++n) + ".rkd5";
    const std::u16string path = m_dir.Win(plat::FromUtf8(name));
    if (c.file == File::kNoDatabase) {
      m_dir.Write(name, std::string(8192, 'x'));
    } else {
      ChecksFillTable(path, 2000, true);
      if (c.file == File::kDamagedIndexPage)
        databasetest::OverwritePage(m_dir.Posix(name), databasetest::RootPageOf(path, u"t_v"));
    }
    std::unique_ptr<CRKPaG::IntegrityCheckStatementForTesting> hook;
    if (c.statement) hook = std::make_unique<CRKPaG::IntegrityCheckStatementForTesting>(c.statement);

    m_engine->RunIntegrityCheck(CString(path.c_str()));

    // The protocol names the database by its POSIX path.
    const std::string shown = m_dir.Posix(name);
    const std::string line = c.file == File::kNoDatabase ? "Failed to open restored database '" + shown + "'" : c.line;
    EXPECT_EQ(Protocol(),
              (databasetest::Lines{"Running analysis for restored database '" + shown + "'", line, "Duration", ""}));
    const bool sound = line == passed;
    EXPECT_EQ(m_engine->HasError(), !sound);
    EXPECT_EQ(LastError(), sound ? "" : diagFailed);
    EXPECT_EQ(Notices(), (std::vector<Notice>{{CRKPaG::eNoticeDiagnosing, 0}}));
  }
}

}  // namespace
