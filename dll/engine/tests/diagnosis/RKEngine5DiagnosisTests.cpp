// The diagnosis on real database files: a catalogue with planted faults
// repaired by one run and clean in the next, the report compared as text,
// the events, aborts, read-only and damaged files, the write test, tag-data
// trimming, compaction, exceptions and two runs at once.
#include "engine/diagnosis/RKEngine5Diagnosis.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/VXEvent.h"
#include "base/VXFileSystem.h"
#include "dll/engine/tests/support/EngineFilesTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/history/RKFileHistory.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCollection.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagManager.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

using EventList = std::vector<std::vector<UINT>>;

// What a callback was given: every event as {group, data1, data2}, ticks
// counted apart; it answers 0 (stop) from the given tick on, and can throw
// or report damage at a chosen group.
struct DiagRecorder {
  // An event at which the callback throws is missing here, because the exception leaves before the
  // entry is made.
  EventList events;
  int ticks = 0;
  int stopAtTick = 0;  // 0: never
  UINT throwAt = 1000;
  UINT damageAt = 1000;
  // Must be set before damageAt is reached, as the callback uses it without a check. The fixture's
  // Run sets it.
  CRKEngine5* engine = nullptr;
  // 0 leaves the user value uncompared.
  DWORD_PTR expectedValue = 0;
  // Also cleared by an event whose minor number is not 0 or whose priority is not 100.
  bool valueMatched = true;
};

// The order of the steps matters to the tests. The value is checked first, then comes the
// exception, then the damage, and last the recording. An event that reports damage is therefore
// still recorded and the run goes on, while one that throws leaves no trace.
int DiagCallback(VXEvent* event, DWORD_PTR value) {
  DiagRecorder* recorder = reinterpret_cast<DiagRecorder*>(value);
  if (recorder->expectedValue && recorder->expectedValue != value) recorder->valueMatched = false;
  const UINT group = event->Major();
  if (event->Minor() != 0 || event->Priority() != 100) recorder->valueMatched = false;
  if (group == recorder->throwAt) throw CRKException(10000, 4711, u"DiagnosisTests", __LINE__, false);
  if (group == recorder->damageAt) recorder->engine->EnginePanic(VXEvent(SEventID{80, 1}, 0u, 0u, nullptr, nullptr,
                                                                         nullptr, 100, 0));
  if (group == CRKEngine5Diagnosis::eEventTick) {
    ++recorder->ticks;
    // The answer is 0 from the chosen tick on, not just at it. Named events are answered with 1
    // throughout, so aborts in these tests come from ticks.
    return recorder->stopAtTick && recorder->ticks >= recorder->stopAtTick ? 0 : 1;
  }
  recorder->events.push_back({group, event->Data1(), event->Data2()});
  return 1;
}

// The protected steps and counts, for the tests.
class DiagProbe : public CRKEngine5Diagnosis {
 public:
  using CRKEngine5Diagnosis::CRKEngine5Diagnosis;
  using CRKEngine5Diagnosis::AnalyzeProgress;
  int Errors() const { return m_errors; }
  int Warnings() const { return m_warnings; }
  // The report file open for one step run alone.
  void OpenLog(const std::u16string& path) { m_logFile->Create(path, false, 0, 0); }
  void CloseLog() { m_logFile->Close(); }
  void Analyze(PFNPROGRESS callback, DWORD_PTR value) {
    m_callback = callback;
    m_userValue = value;
    // The base class has to be named, since this function hides the step of the same name that
    // takes no arguments.
    CRKEngine5Diagnosis::Analyze();
  }
  void WriteTest(PFNPROGRESS callback, DWORD_PTR value) {
    m_callback = callback;
    m_userValue = value;
    CRKEngine5Diagnosis::WriteTest();
  }
  // For tests that call the progress handler themselves: it gets the probe's address as its value
  // and finds the callback there.
  void SetCallback(PFNPROGRESS callback, DWORD_PTR value) {
    m_callback = callback;
    m_userValue = value;
  }
};

// The report as UTF-8, without its byte order mark (which must be there).
std::string DiagReport(const std::string& posixPath) {
  std::ifstream in(posixPath, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string raw = bytes.str();
  // The error text is returned in place of the report, so a missing mark shows up in the failed
  // comparison. An absent or empty file ends here too.
  if (raw.size() < 2 || raw[0] != '\xFF' || raw[1] != '\xFE') return "no BOM: " + raw.substr(0, 16);
  std::u16string text((raw.size() - 2) / 2, u'\0');
  std::memcpy(text.data(), raw.data() + 2, text.size() * 2);
  return plat::ToUtf8(text);
}

// The report with what changes from run to run masked: times, the program,
// the file size, the test's folder, the tick count in new names, volume serials.
std::string DiagMasked(std::string text, const std::u16string& folder) {
  const std::string dir = plat::ToUtf8(folder);
  // A plain search rather than a pattern, because the backslashes of a Windows path would be
  // escapes in a regular expression.
  for (size_t at = text.find(dir); at != std::string::npos; at = text.find(dir, at)) text.replace(at, dir.size(), "<dir>");
  // The patterns stop at the carriage return, so line ends survive the masking and can still be
  // compared. The time of the closing line also stops at a parenthesis, which leaves the duration
  // behind it to the second mask. A name such as ERR_Lost_1A2B keeps its first two parts and has
  // just the hexadecimal tail replaced.
  const struct {
    const char* pattern;
    const char* replacement;
  } masks[] = {
      {"(logfile (created|closed): )[^\r(]*", "$1<time>"},
      {"\\(\\d\\d:\\d\\d\\.\\d\\d\\)", "(<duration>)"},
      {"(Version: +)[0-9.]+", "$1<version>"},
      {"(Filename: +)[^\r]*", "$1<program>"},
      {"(size on disk: +)[^\r]*", "$1<size>"},
      {"(ERR_[A-Za-z]+_)[0-9A-F]+", "$1<tick>"},
      {"\\([0-9A-F]+-[0-9A-F]+ '", "(<serial> '"},
  };
  for (const auto& m : masks) text = std::regex_replace(text, std::regex(m.pattern), m.replacement);
  return text;
}

// Line ends as LF (none may be left a lone CR), the collection section cut
// to its heading: its built-in collections are another component's.
std::string DiagLines(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    // A carriage return without a line feed becomes '#', a sign the expected report does not
    // contain, so it makes the comparison fail.
    out += text[i] == '\r' ? '#' : text[i];
  }
  const std::string heading = "\nChecking collections:\n";
  const size_t from = out.find(heading);
  // Without the section, as after an abort, the text is returned whole.
  if (from == std::string::npos) return out;
  // The search starts at the heading, so it finds the closing line of this section and not that of
  // an earlier check.
  const size_t to = out.find("Completed.\n", from);
  return out.substr(0, from + heading.size()) + "<collections>\n" + out.substr(to);
}

// Reduces the events to their order, for tests that leave the outcomes open.
std::vector<UINT> DiagGroups(const EventList& events) {
  std::vector<UINT> groups;
  for (const auto& e : events) groups.push_back(e[0]);
  return groups;
}

// The FilesDatabase with its report path and the diagnosis of its engine.
class DiagnosisFixture : public ::testing::Test {
 protected:
  std::u16string ReportPath() const { return db_.Folder().Win(u"diag.log"); }
  std::string Report() const { return DiagReport(db_.Folder().Posix("diag.log")); }
  std::string Masked() const { return DiagMasked(Report(), db_.Folder().Win()); }
  // Uses a new diagnosis for each call, so no count is carried from one run to the next. The
  // recorder gets the current engine here because a test may have reopened the database since it
  // was made.
  CRKEngine5Diagnosis::EResult Run(DiagRecorder& recorder, bool analyze = true) {
    recorder.engine = &db_.Engine();
    CRKEngine5Diagnosis diagnosis(&db_.Engine());
    return diagnosis.Run(CString(ReportPath().c_str()), &DiagCallback, analyze,
                         reinterpret_cast<DWORD_PTR>(&recorder));
  }
  __int64 Count(const char16_t* sql) {
    CRKSQLite::CStatement statement(&db_.Engine().DB());
    EXPECT_EQ(statement.Prepare(sql), 0) << plat::ToUtf8(sql);
    // -1 stands for a missing row, so that a failed query is not taken for an empty table.
    return statement.Step() == 100 ? statement.GetInt(0) : -1;
  }
  // Rows of the history stored on a connection of its own.
  __int64 StoredHistory(UINT file) {
    CRKSQLite other;
    // A connection of its own sees what is committed to the file and not what the engine still
    // holds in memory. It is opened read-only, so looking cannot change the history.
    EXPECT_EQ(other.Open(db_.Path().GetString(), 1, true, true, true, 5), 0);
    CRKSQLite::CStatement statement(&other);
    EXPECT_EQ(statement.Prepare(u"SELECT COUNT(*) FROM filehist WHERE oid = ?1"), 0);
    statement.BindInt(1, file);
    const __int64 rows = statement.Step() == 100 ? statement.GetInt(0) : -1;
    // SQLite does not fully close a connection while one of its statements is still open, so the
    // statement goes first.
    statement.Finalize();
    other.Close();
    return rows;
  }

  filestest::FilesDatabase db_;
};

// ---- the planted faults

constexpr UINT kDiagGhostFile = 501;      // its folder is missing
constexpr UINT kDiagSameName = 502;       // a second "a.jpg" in files\ .
constexpr UINT kDiagOtherCase = 503;      // "A.jpg" in files\ .
constexpr UINT kDiagUnknownFile = 999;    // listed by other\, catalogued nowhere
constexpr UINT kDiagSubFolder = 601;      // files\sub\, parent missing, parent path catalogued
constexpr UINT kDiagNowhereFolder = 602;  // parent missing, parent path not catalogued
constexpr UINT kDiagDriveFolder = 603;    // Q:\, parent missing, no parent path
constexpr UINT kDiagWrongParent = 604;    // listed by other\, parent 0
constexpr UINT kDiagUnlisted = 605;       // parent other\, not in its list
constexpr UINT kDiagMissingChild = 698;   // listed by other\, catalogued nowhere

// The report of the repairing run, masked, line ends as LF, the collections cut.
constexpr const char* kDiagRepairReport = R"(Orvida database diagnosis logfile created: <time>

Application Info:
    Version:                      <version>
    Filename:                     <program>

General Database Info:
    Database file name:           <dir>\files.rkd5
    Database file size on disk:   <size>
    Number of folders:            7
    Number of files:              8
    Number of categories:         11
    Clearing oid cache.

Checking files:
    Warning: Folder [1] has no link for file 3. Correcting.
    Warning: Failed to load folder [777] with error 10020

    Warning: Removing problem files from database
    Performing sort array maintenance:
Completed.

Checking folders:
    [000001] <dir>\files\ (<serial> '')
      Files:          5
      Child Folders:  0
    Error: File [502] is a duplicate. There is more than one file link for the physical file a.jpg. Removing duplicates.
    [000002] <dir>\other\ (<serial> '')
      Files:          3
      Child Folders:  2
    Warning: Failed to load file [999] with error 10020
    Warning: Folder [604] has a wrong parent folder link. Correcting.
    Warning: Failed to load child folder [698] with error 10020

    Warning: Removing problem child folders from folder
    [000601] <dir>\files\sub\ (<serial> '')
      Files:          0
      Child Folders:  0
    Warning: Failed to load parent folder [88] with error 10020. Looking up parent or promoting folder to root.
    [000602] C:\nowhere-at-all\deep\ (<serial> '')
      Files:          0
      Child Folders:  0
    Warning: Failed to load parent folder [89] with error 10020. Looking up parent or promoting folder to root.
    [000603] Q:\ (<serial> '')
      Files:          0
      Child Folders:  0
    Warning: Failed to load parent folder [90] with error 10020. Looking up parent or promoting folder to root.
    [000604] R:\Two\ (<serial> '')
      Files:          0
      Child Folders:  0
    [000605] R:\Three\ (<serial> '')
      Files:          0
      Child Folders:  0
    Warning: Parent folder [2] contains no link for folder [605]. Correcting.

    Warning: Removing problem files from database
Completed.

Checking categories:
    [000001] @All
      Children:          0
      Assigned files:    0
      Calculated files:  6
    [000002] @Builder
      Children:          0
      Assigned files:    0
      Calculated files:  0
    [000003] @Keywords
      Children:          0
      Assigned files:    0
      Calculated files:  0
    [000004] Unassigned Files
      Children:          0
      Assigned files:    0
      Calculated files:  5
    [000005] Uncategorized Files
      Children:          0
      Assigned files:    0
      Calculated files:  Failed to calculate with error 15013. Most likely this is caused by an invalid category expression or setup.
    Warning: Parent category [999] for category [701] not found with error 10020. Moving category to top-level as ERR_Lost_<tick>.
    [000701] ERR_Lost_<tick>
      Children:          0
      Assigned files:    0
      Calculated files:  0
    Error: Data-driven child category on top-level [702]. Converting to normal category
    [000702] DDChild
      Children:          0
      Assigned files:    0
      Calculated files:  0
    Error: @Keyword child category on top-level [703]. Converting to normal category
    [000703] KWChild
      Children:          0
      Assigned files:    0
      Calculated files:  0
    [000704] Aliased
      Children:          0
      Assigned files:    0
      Calculated files:  Failed to calculate with error 10020. Most likely this is caused by an invalid category expression or setup.
      Error: Alias does not exist. Resetting alias to 0
    [000705] 
      Children:          1
      Assigned files:    0
      Calculated files:  Failed to calculate with error 15014. Most likely this is caused by an invalid category expression or setup.
      Warning: Category has a circular reference.
    [000706] 
      Children:          1
      Assigned files:    0
      Calculated files:  Failed to calculate with error 15014. Most likely this is caused by an invalid category expression or setup.
      Warning: Category has a circular reference.
    [000707] Stale
      Children:          0
      Assigned files:    2
      Calculated files:  2
      Warning: Category references non existing files. Correcting.
    [000708] Parent
      Children:          2
      Assigned files:    0
      Calculated files:  Failed to calculate with error 10020. Most likely this is caused by an invalid category expression or setup.
      Error: Retrieving category children recursively: 10020.
    Warning: Category [709] has a wrong parent category link. Correcting.
    Error: Failed to load child category [797] with error 10020

    Error: Removing problem child categories from category
    [000709] Parent|Child
      Children:          0
      Assigned files:    0
      Calculated files:  0
    Warning: Parent category [708] has no child entry for category [710]. Adding entry.
    [000710] Parent|Orphan
      Children:          0
      Assigned files:    0
      Calculated files:  0
    Warning: Invalid sort sequence for group [711]
    [000711] NegSort
      Children:          0
      Assigned files:    0
      Calculated files:  0
Completed.

Checking collections:
<collections>
Completed.

Checking file history:
      Entries:  5
Completed.

Checking time line:
      Entries:  6
Completed.

Checking Metabase:
Completed.

Checking Cache:
    0 files in cache folder.
Completed.

Checking Annotation Objects:
      Containers:  0
Completed.

Checking Visual Query Data:
      Data items:  0
Completed.

Checking Favorites:
Completed.

Checking quelltar metadata:
    Result: 0 files with missing data updated.
Completed.

Trimming Tag Data:
Completed. Nothing to do.
    Clearing oid cache.

Analyzing database:

Optimizing Database, rebuilding optimial index structures and query plans:
Completed.

WriteTest:
Completed.

Results:
    Errors:    3
    Warnings:  15

  + + IMPORTANT NOTICE TO USER + +

  If the above error count is greater than 0 you should run the diagnosis again to ensure that all errors have been repaired.
  If errors remain in the database you should definitely restore your last known backup of the database file!


Orvida database diagnosis logfile closed: <time>(<duration>)
)";

// Plants a fault for each kind of repair before the test starts. The records are written straight
// into the tables, past the engine, which would otherwise keep the links consistent; the engine
// sees them after the reopening. The comments on the single faults below name the repair expected
// for them.
class DiagnosisRepair : public DiagnosisFixture {
 protected:
  void SetUp() override {
    CRKEngine5& engine = db_.Engine();
    files_ = db_.Files();
    other_ = db_.Other();
    a_ = db_.Id(u"a.jpg", files_);
    b_ = db_.Id(u"b.jpg", files_);
    c_ = db_.Id(u"c.jpg", files_);
    {
      // Works on the engine's connection, so its block ends before the database is reopened.
      testsupport::CatalogTables tables(engine.DB());
      CRKFolder5 files, other;
      ASSERT_EQ(engine.GetFolder(files_, &files), 10001u);
      ASSERT_EQ(engine.GetFolder(other_, &other), 10001u);
      // c is left out although its record names this folder, which gives the warning about the
      // missing link. The repair appends c at the end and takes out the duplicate 502, so the list
      // ends as a, b, 503, c.
      files.SetFiles({a_, b_, kDiagSameName, kDiagOtherCase});
      other.InsertFileAt(other.Files().size(), kDiagUnknownFile);
      // One listed child exists but names no parent, the other does not exist, and folder 605
      // names this parent without being listed. After the repair the list holds 604 and 605.
      other.Children() = {kDiagWrongParent, kDiagMissingChild};
      ASSERT_EQ(tables.Put(files), 0);
      ASSERT_EQ(tables.Put(other), 0);
      // The record is sound but its folder 777 is not catalogued, so the file itself is removed.
      ASSERT_EQ(tables.Put(CRKCatFile5(u"ghost.jpg", kDiagGhostFile, 777)), 0);
      ASSERT_EQ(tables.Put(CRKCatFile5(u"a.jpg", kDiagSameName, files_)), 0);
      // Differs from a.jpg in case alone and must survive: the duplicate check compares names
      // exactly.
      ASSERT_EQ(tables.Put(CRKCatFile5(u"A.jpg", kDiagOtherCase, files_)), 0);
      const struct {
        UINT id;
        std::u16string location;
        UINT parent;
      } folders[] = {
          {kDiagSubFolder, db_.Folder().Win(u"files\\sub\\"), 88},
          {kDiagNowhereFolder, u"C:\\nowhere-at-all\\deep\\", 89},
          {kDiagDriveFolder, u"Q:\\", 90},
          {kDiagWrongParent, u"R:\\Two\\", 0},
          {kDiagUnlisted, u"R:\\Three\\", other_},
      };
      for (const auto& f : folders) ASSERT_EQ(tables.Put(CRKFolder5(CRKURI(f.location, true), f.id, f.parent)), 0);

      using testsupport::CatalogFixtureGroup;
      // The arguments after the name are the flags, the sort sequence and the parent. Category 999
      // does not exist, so this one is renamed, moved to the top level and loses its flags.
      CRKGroup5 lost = CatalogFixtureGroup(701, u"Lost", 0x10, 0, 999);
      // The two categories are parent and child of each other. Calculating them must end with an
      // error instead of running forever, and the report warns of the circular reference for both.
      CRKGroup5 cycleA = CatalogFixtureGroup(705, u"CycA", 0, 0, 706);
      cycleA.Children() = {706};
      CRKGroup5 cycleB = CatalogFixtureGroup(706, u"CycB", 0, 0, 705);
      cycleB.Children() = {705};
      CRKGroup5 aliased = CatalogFixtureGroup(704, u"Aliased", 0, 0);
      aliased.Alias() = 998;
      CRKGroup5 stale = CatalogFixtureGroup(707, u"Stale", 0, 0);
      stale.Files().Set(a_);
      // No file has the id 4444. The report still counts 2 assigned files, as it does so before
      // the correction, which leaves a alone.
      stale.Files().Set(4444);
      CRKGroup5 parent = CatalogFixtureGroup(708, u"Parent", 0, 0);
      // Category 709 is listed here but names no parent, 797 does not exist, and 710 names this
      // parent without being listed. The repaired list is 709 and 710.
      parent.Children() = {709, 797};
      // The flags of 702 and 703 belong to child categories, so on the top level they are cleared
      // to 0. The sort sequence -5 of category 711 is set to 0.
      for (const CRKGroup5& g :
           {lost, CatalogFixtureGroup(702, u"DDChild", 0x8000, 0), CatalogFixtureGroup(703, u"KWChild", 0x20000, 0),
            aliased, cycleA, cycleB, stale, parent, CatalogFixtureGroup(709, u"Child", 0, 0),
            CatalogFixtureGroup(710, u"Orphan", 0, 0, 708), CatalogFixtureGroup(711, u"NegSort", 0, -5)})
        ASSERT_EQ(tables.Put(g), 0);
    }
    // The row belongs to no category. The report has no line for its removal, so the test looks
    // into the table itself. The table may not exist yet, hence the condition in the statement.
    ASSERT_EQ(engine.DB().Execute(u"CREATE TABLE IF NOT EXISTS groupdd (oid INTEGER PRIMARY KEY, flags INTEGER, ts "
                                  u"REAL, bdata BLOB); INSERT INTO groupdd (oid, flags, ts) VALUES (7777, 0, 0)"),
              0);
    // Loads the planted records. The collections are changed after this, on the new engine.
    db_.Reopen();
    // A removed file id in the bookmarks (a set of the user's) and in a computed set.
    CRKCollectionManager& manager = db_.Engine().CollectionManager();
    ASSERT_TRUE(manager.SetBookmark({a_}, true, false));
    for (const int id : {int(CRKCollectionManager::eTypeBookmarks), int(CRKCollectionManager::eTypeRatingNone)}) {
      CRKCollection* collection = manager.GetCollection(id, true);
      ASSERT_NE(collection, nullptr);
      // Changes the collection the manager holds; the call below stores it under the same id.
      collection->Data().Oids.Set(4444);
      ASSERT_TRUE(manager.StoreCollection(id));
    }
  }

  UINT files_ = 0, other_ = 0, a_ = 0, b_ = 0, c_ = 0;
};

TEST_F(DiagnosisRepair, OneRunRepairsEachFaultAndTheNextFindsNoErrors) {
  CRKEngine5& before = db_.Engine();
  // Kept for a comparison at the end: the run must leave the update queue as switched on or off as
  // it was.
  const bool queueEnabled = before.UpdateQueue().Enabled();
  DiagRecorder first;
  // One second early, so that a stored date without fractions of a second does not seem to lie
  // before the start.
  const COleDateTime started = COleDateTime::GetCurrentTime() - COleDateTimeSpan(0, 0, 0, 1);
  // Errors that were found and repaired still give this result; success is left to the next run.
  EXPECT_EQ(Run(first), CRKEngine5Diagnosis::eResultErrors);
  const std::string report = Masked();
  // Compares the masked report as a whole, so a new, changed or moved message has to be entered in
  // the constant above.
  EXPECT_EQ(DiagLines(report), kDiagRepairReport);
  // The section is cut from the comparison above, so the bookmarks are checked here. The 2 files
  // are a and the removed id, counted before the correction.
  EXPECT_NE(report.find("    [000002] Bookmarks\r\n      Children: 0\r\n      Files:    2\r\n      Error: Collection "
                        "contains references non existing files. Correcting.\r\n    [000004]"),
            std::string::npos)
      << report;
  // The message appears once although two collections held the id. The computed set is corrected
  // without a line, as the check of its ids further down shows.
  EXPECT_EQ(report.find("Collection contains references"), report.rfind("Collection contains references"));
  CRKEngine5& engine = db_.Engine();

  // Files: the missing link added, the file of a missing folder and the
  // duplicate name removed, the name differing in case kept.
  CRKFolder5 files, other, folder;
  ASSERT_EQ(engine.GetFolder(files_, &files), 10001u);
  ASSERT_EQ(engine.GetFolder(other_, &other), 10001u);
  EXPECT_EQ(files.Files(), (std::vector<UINT>{a_, b_, kDiagOtherCase, c_}));
  EXPECT_FALSE(engine.FileExists(kDiagGhostFile));
  EXPECT_FALSE(engine.FileExists(kDiagSameName));
  EXPECT_TRUE(engine.FileExists(kDiagOtherCase));
  // Folders: linked to the parent path, left alone, made a root; links both ways.
  EXPECT_EQ(std::count(other.Files().begin(), other.Files().end(), kDiagUnknownFile), 0);
  ASSERT_EQ(engine.GetFolder(kDiagSubFolder, &folder), 10001u);
  EXPECT_EQ(folder.ParentFolder(), files_);
  // Exactly one entry: the repair links the folder from both sides and does not enter it twice.
  EXPECT_EQ(std::count(files.Children().begin(), files.Children().end(), kDiagSubFolder), 1);
  ASSERT_EQ(engine.GetFolder(kDiagNowhereFolder, &folder), 10001u);
  // The parent path is not catalogued, so the missing parent is reported but stays in the record.
  EXPECT_EQ(folder.ParentFolder(), 89u);
  ASSERT_EQ(engine.GetFolder(kDiagDriveFolder, &folder), 10001u);
  EXPECT_EQ(folder.ParentFolder(), 0u);
  ASSERT_EQ(engine.GetFolder(kDiagWrongParent, &folder), 10001u);
  EXPECT_EQ(folder.ParentFolder(), other_);
  EXPECT_EQ(other.Children(), (std::vector<UINT>{kDiagWrongParent, kDiagUnlisted}));
  // Categories.
  CRKGroup5 group;
  ASSERT_EQ(engine.GetGroup(701, &group), 10001u);
  EXPECT_EQ(group.Parent(), 0u);
  EXPECT_EQ(group.Flags(), 0u);
  // The end of the name changes from run to run, so its form is checked and not its value.
  EXPECT_TRUE(std::regex_match(plat::ToUtf8(group.Name().GetString()), std::regex("ERR_Lost_[0-9A-F]+")));
  for (const UINT id : {702u, 703u}) {
    ASSERT_EQ(engine.GetGroup(id, &group), 10001u);
    EXPECT_EQ(group.Flags(), 0u) << id;
  }
  ASSERT_EQ(engine.GetGroup(704, &group), 10001u);
  EXPECT_EQ(group.Alias(), 0u);
  ASSERT_EQ(engine.GetGroup(707, &group), 10001u);
  std::vector<UINT> assigned;
  group.Files().Convert(assigned);
  EXPECT_EQ(assigned, std::vector<UINT>{a_});
  ASSERT_EQ(engine.GetGroup(708, &group), 10001u);
  EXPECT_EQ(group.Children(), (std::vector<UINT>{709, 710}));
  ASSERT_EQ(engine.GetGroup(709, &group), 10001u);
  EXPECT_EQ(group.Parent(), 708u);
  ASSERT_EQ(engine.GetGroup(711, &group), 10001u);
  EXPECT_EQ(group.SortSequence(), 0);
  EXPECT_EQ(Count(u"SELECT COUNT(*) FROM groupdd WHERE oid = 7777"), 0);
  // Collections.
  std::vector<UINT> marked;
  ASSERT_TRUE(engine.CollectionManager().GetCollectionOids(CRKCollectionManager::eTypeBookmarks, marked));
  EXPECT_EQ(marked, std::vector<UINT>{a_});
  ASSERT_TRUE(engine.CollectionManager().GetCollectionOids(CRKCollectionManager::eTypeRatingNone, marked));
  EXPECT_EQ(std::count(marked.begin(), marked.end(), 4444u), 0);

  // The engine works on: the queue as it was, the history takes appends.
  EXPECT_EQ(engine.UpdateQueue().Enabled(), queueEnabled);
  COleDateTime lastRun;
  // A diagnosis that has not run itself: the date it gives must come from the database.
  CRKEngine5Diagnosis reader(&engine);
  ASSERT_TRUE(reader.GetLastRunDate(lastRun));
  EXPECT_GE(lastRun, started);
  EXPECT_LE(lastRun, COleDateTime::GetCurrentTime());
  // Counted before the append. The next count comes after a further run and a reopening, so it
  // covers an append the engine was still holding, and shows that the second run did not lose it.
  const __int64 history = StoredHistory(b_);
  const CRKFileHistoryEvent appended(b_, static_cast<CRKFileHistoryEvent::EType>(2));
  ASSERT_TRUE(engine.FileHistory()->AppendHistory(&appended, false));

  DiagRecorder second;
  EXPECT_EQ(Run(second), CRKEngine5Diagnosis::eResultOK);
  // Warnings are left open here, because folder 602 still names a parent that does not exist.
  EXPECT_NE(Masked().find("    Errors:    0\r\n"), std::string::npos) << Masked();
  db_.Reopen();
  EXPECT_EQ(StoredHistory(b_), history + 1);
}

}  // namespace

namespace {

using DiagnosisRun = DiagnosisFixture;

// The reference sequence of a run on a sound database, with the analysis and no trimming due. A
// successful run leaves neither the notice to the user nor the table of the write test behind.
TEST_F(DiagnosisRun, SendsItsEventsInOrderWithTheirOutcomes) {
  DiagRecorder recorder;
  EXPECT_EQ(Run(recorder), CRKEngine5Diagnosis::eResultOK);
  // From 2 to 23 an even number opens a check and the next odd one closes it, with 1 for a good
  // outcome. The 29 stands without its 28 because there was nothing to trim, and before 24 because
  // trimming comes ahead of the analysis. 0 and 30 frame the run.
  const EventList expected = {{0, 0, 0},  {2, 0, 0},  {3, 1, 0},  {4, 0, 0},  {5, 1, 0},  {6, 0, 0},
                              {7, 1, 0},  {8, 0, 0},  {9, 1, 0},  {10, 0, 0}, {11, 1, 0}, {12, 0, 0},
                              {13, 1, 0}, {14, 0, 0}, {15, 1, 0}, {16, 0, 0}, {17, 1, 0}, {18, 0, 0},
                              {19, 1, 0}, {20, 0, 0}, {21, 1, 0}, {22, 0, 0}, {23, 1, 0}, {29, 1, 0},
                              {24, 0, 0}, {25, 1, 0}, {26, 0, 0}, {27, 1, 0}, {30, 1, 0}};
  EXPECT_EQ(recorder.events, expected);
  EXPECT_GT(recorder.ticks, 0);
  // Covers the minor number and the priority of the events, ticks included.
  EXPECT_TRUE(recorder.valueMatched);
  const std::string report = Report();
  for (const char* section : {"\r\nApplication Info:\r\n", "\r\nGeneral Database Info:\r\n", "\r\nChecking files:\r\n",
                              "\r\nChecking folders:\r\n", "\r\nChecking categories:\r\n",
                              "\r\nChecking collections:\r\n", "\r\nTrimming Tag Data:\r\nCompleted. Nothing to do.\r\n",
                              "\r\nAnalyzing database:\r\n", "\r\nWriteTest:\r\nCompleted.\r\n",
                              "\r\nResults:\r\n    Errors:    0\r\n    Warnings:  0\r\n"})
    EXPECT_NE(report.find(section), std::string::npos) << section;
  EXPECT_EQ(report.find("IMPORTANT NOTICE"), std::string::npos);
  EXPECT_EQ(Count(u"SELECT COUNT(*) FROM sqlite_master WHERE name = 'diag_wt'"), 0);
}

// The callback declines at its first tick, which the file check sends
// before its first file; or the analysis is not asked for.
TEST_F(DiagnosisRun, AnAbortOrNoAnalysisSkipsTheRestButEndsTheRun) {
  {
    DiagRecorder recorder;
    recorder.stopAtTick = 1;
    // A stop by the user is no error, so the result is the same as for a finished run.
    EXPECT_EQ(Run(recorder), CRKEngine5Diagnosis::eResultOK);
    // The remaining checks send nothing, yet 25 and 30 still arrive, so a listener waiting for
    // them is not left hanging. The 5 carries 1 because no problem had been found by then.
    const EventList expected = {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}, {5, 1, 0}, {25, 1, 0}, {30, 1, 0}};
    EXPECT_EQ(recorder.events, expected);
    // Once declined, the run asks no further time.
    EXPECT_EQ(recorder.ticks, 1);
    const std::string report = Report();
    // The maintenance of the sort array and the clearing of the cache still take place after the
    // stop.
    EXPECT_NE(report.find("\r\nChecking files:\r\n    Performing sort array maintenance:\r\nCompleted.\r\n    "
                          "Clearing oid cache.\r\n\r\nResults:\r\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("    Warnings:  0\r\nDatabase diagnosis aborted by user!\r\nOrvida database diagnosis "
                          "logfile closed: "),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("WriteTest"), std::string::npos);
  }
  {
    DiagRecorder recorder;
    EXPECT_EQ(Run(recorder, false), CRKEngine5Diagnosis::eResultOK);
    const std::vector<UINT> groups = DiagGroups(recorder.events);
    EXPECT_EQ(std::count(groups.begin(), groups.end(), 24u), 0);
    // Without the analysis its end event 25 is sent all the same, but no 24, and the write test
    // still follows.
    EXPECT_EQ(std::vector<UINT>(groups.end() - 4, groups.end()), (std::vector<UINT>{25, 26, 27, 30}));
    EXPECT_EQ(Report().find("Analyzing database"), std::string::npos);
  }
}

// An abort on the first tick of the file check still removes the problem
// files found before it: those are found before any tick only when the
// walk is longer, so the abort comes at the second tick here, after 50 files.
TEST_F(DiagnosisRun, AnAbortDuringTheFileWalkStillRemovesWhatItFound) {
  CRKEngine5& engine = db_.Engine();
  const UINT lost = db_.Id(u"b.jpg", db_.Files());
  CRKFolder5 folder;
  ASSERT_EQ(engine.GetFolder(db_.Files(), &folder), 10001u);
  // Sixty more files take the walk past its 50th file, where the second tick is due, and leave
  // some for the abort to skip.
  for (int i = 0; i < 60; ++i) {
    CString name;
    name.Format(u"n%d.jpg", i);
    CRKCatFile5 file(name, 0, db_.Files());
    ASSERT_EQ(engine.AddFile(&file), 10001u);
  }
  {
    testsupport::CatalogTables tables(engine.DB());
    // Rewrites the record of b with a folder that does not exist. It was catalogued before the
    // files added above, and the walk has to reach it before the abort.
    ASSERT_EQ(tables.Put(CRKCatFile5(u"b.jpg", lost, 777)), 0);
  }
  db_.Reopen();
  DiagRecorder recorder;
  recorder.stopAtTick = 2;
  EXPECT_EQ(Run(recorder), CRKEngine5Diagnosis::eResultOK);
  EXPECT_FALSE(db_.Engine().FileExists(lost));
  const std::string report = Report();
  EXPECT_NE(report.find("    Warning: Failed to load folder [777] with error 10020\r\n\r\n    Warning: Removing problem "
                        "files from database\r\n    Performing sort array maintenance:\r\nCompleted.\r\n"),
            std::string::npos)
      << report;
  // The fifth event is the end of the file check, after 0, 2, 3 and 4. It carries 0 here since a
  // problem was found, where the abort in the test above gives 1.
  EXPECT_EQ(recorder.events[4], (std::vector<UINT>{5, 0, 0}));
  EXPECT_NE(report.find("Database diagnosis aborted by user!"), std::string::npos);
}

// The refusal is tested on a sound and on a damaged database. It comes before the first event,
// leaves the date of the last run alone and still writes a report, so a caller learns the reason
// from the result and from the text.
TEST_F(DiagnosisRun, AReadOnlyDatabaseIsRefusedWithoutEventsAndCountedAsAWarning) {
  const std::u16string path(db_.Path().GetString());
  db_.Reopen();
  for (const bool damaged : {false, true}) {
    CTZLLogfile log;
    VXFileSystem fs;
    CRKEngine5 engine(&log, nullptr, &fs);
    ASSERT_EQ(engine.DB().Open(path.c_str(), 1, true, true, true, 5), 0);
    // The database was opened without the engine's own opening, so the settings are attached by
    // hand for the date of the last run.
    ASSERT_TRUE(engine.Settings()->Attach(&engine.DB(), u"dbset"));
    if (damaged) engine.EnginePanic(VXEvent(SEventID{80, 1}, 0u, 0u, nullptr, nullptr, nullptr, 100, 0));
    DiagRecorder recorder;
    CRKEngine5Diagnosis diagnosis(&engine);
    COleDateTime created, last;
    // A database that was not diagnosed yet already gives a date; the refused run must not move
    // it.
    ASSERT_TRUE(diagnosis.GetLastRunDate(created));
    EXPECT_EQ(diagnosis.Run(CString(ReportPath().c_str()), &DiagCallback, true, reinterpret_cast<DWORD_PTR>(&recorder)),
              CRKEngine5Diagnosis::eResultReadOnly);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(recorder.ticks, 0);
    const std::string refusal = "Database is read-only. Diagnosis cannot run.";
    // The note on the damage comes first and the refusal follows as the last text, without a line
    // end.
    EXPECT_EQ(Report(), damaged ? std::string("    CRITICAL ERROR: The database system reports physical damage in the "
                                              "database file. Such errors are caused by disk/network problems, "
                                              "power-failures, blue screens and similar problems outside the control "
                                              "of Orvida. Please restore the database from the last working "
                                              "backup.\r\n") +
                                      refusal
                                : refusal);
    ASSERT_TRUE(diagnosis.GetLastRunDate(last));
    EXPECT_EQ(last, created);
    // The counts say that nothing was examined: one warning, and an error only for the damage.
    EXPECT_EQ(diagnosis.Warnings(), 1);
    EXPECT_EQ(diagnosis.Errors(), damaged ? 1 : 0);
    engine.DB().Close();
  }
}

// Damage known at the start is written first; damage reported during the
// run once, after the closing line. Either makes the result 1.
TEST_F(DiagnosisRun, DamageIsReportedOnceBeforeOrAfterTheRun) {
  const std::string damage = "    CRITICAL ERROR: The database system reports physical damage";
  {
    db_.Engine().EnginePanic(VXEvent(SEventID{80, 1}, 0u, 0u, nullptr, nullptr, nullptr, 100, 0));
    ASSERT_TRUE(db_.Engine().IsDBDamaged());
    DiagRecorder recorder;
    EXPECT_EQ(Run(recorder), CRKEngine5Diagnosis::eResultErrors);
    const std::string report = Report();
    // Position 0: the note stands even before the heading of the report. The search from 1 then
    // rules out a second one.
    EXPECT_EQ(report.find(damage), 0u) << report;
    EXPECT_EQ(report.find(damage, 1), std::string::npos);
    // Damage known at the start is in the printed count, while damage reported during the run is
    // not: there the count stays 0 and the result alone tells of the error.
    EXPECT_NE(report.find("    Errors:    1\r\n"), std::string::npos);
    // The connection reported nothing: the engine leaves its panic.
    EXPECT_FALSE(db_.Engine().IsDBDamaged());
  }
  {
    DiagRecorder recorder;
    // The write test is the last check, so the damage arrives shortly before the results are
    // written.
    recorder.damageAt = CRKEngine5Diagnosis::eEventWriteTestBegin;
    EXPECT_EQ(Run(recorder), CRKEngine5Diagnosis::eResultErrors);
    const std::string report = Report();
    const size_t closed = report.find("Orvida database diagnosis logfile closed: ");
    ASSERT_NE(closed, std::string::npos);
    // The 2 steps over the line end, so the note must begin directly after the closing line.
    EXPECT_EQ(report.find(damage), report.find("\r\n", closed) + 2) << report;
    EXPECT_EQ(report.find(damage), report.rfind(damage));
    EXPECT_NE(report.find("    Errors:    0\r\n"), std::string::npos) << report;
  }
}

// A catalogue whose program ended without closing it (its log and the
// log's index left as they were while it ran, as a killed process leaves
// them) is sound: the opening warns of the unclean end, and the diagnosis
// finds no damage and no error in it.
TEST_F(DiagnosisRun, AnUncleanEndAloneIsNoDamage) {
  namespace fs = std::filesystem;
  const std::string db = fs::path(db_.Folder().Posix("files.rkd5")).string();
  const std::string kept = db_.Folder().Posix("kept");
  fs::create_directories(kept);
  // The log must exist, or the copies below would be those of a cleanly closed database.
  ASSERT_TRUE(fs::exists(db + "-wal"));
  // Copied while the engine has the database open. The log's index may be absent, hence the test
  // for each file.
  for (const char* suffix : {"", "-wal", "-shm"})
    if (fs::exists(db + suffix)) fs::copy_file(db + suffix, kept + "/files.rkd5" + suffix);
  // A clean close writes SQLite's log back and removes it. Putting the copies back before the next
  // opening undoes that and leaves the state of a process that was killed.
  db_.Reopen([&](CRKEngine5&) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
      // Removed first because copy_file fails on an existing target, and because a log must not
      // stay beside a database it does not belong to.
      fs::remove(db + suffix);
      if (fs::exists(kept + "/files.rkd5" + suffix)) fs::copy_file(kept + "/files.rkd5" + suffix, db + suffix);
    }
  });
  // The unclean end puts the engine into its panic state without marking the database as damaged;
  // the two are separate, and a diagnosis without errors clears the panic.
  ASSERT_TRUE(db_.Engine().IsEngineInPanic()) << db_.LogText();
  EXPECT_FALSE(db_.Engine().IsDBDamaged());
  DiagRecorder recorder;
  EXPECT_EQ(Run(recorder), CRKEngine5Diagnosis::eResultOK) << Report();
  const std::string report = Report();
  EXPECT_EQ(report.find("CRITICAL ERROR"), std::string::npos) << report;
  EXPECT_EQ(report.find("ERRORS were found"), std::string::npos) << report;
  EXPECT_NE(report.find("    Errors:    0\r\n"), std::string::npos) << report;
  EXPECT_FALSE(db_.Engine().IsEngineInPanic());
}

// One file, one folder and one category record of a catalogued database
// damaged in the file (two bytes in place of each blob): the database
// still opens with every other record, and one run reports exactly those
// three (the category through its parent's child list) and removes them;
// the next run finds nothing.
TEST_F(DiagnosisRun, RecordsThatDoNotLoadAreReportedAndRemovedAndTheRestStays) {
  CRKEngine5& engine = db_.Engine();
  std::filesystem::create_directories(db_.Folder().Posix("empty"));
  UINT empty = 0;
  // A folder without files, so that its loss does not take further records along and the findings
  // stay at the three planted ones.
  ASSERT_EQ(engine.AddFolder(CString(db_.Folder().Win(u"empty\\").c_str()), empty), 10001u);
  CRKCatalog& catalog = engine.Catalog();
  CRKGroup5 trips(catalog.GenerateGroupOID());
  trips.Name() = u"Trips";
  ASSERT_EQ(catalog.AddGroup(trips), 10001u);
  CRKGroup5 beach(catalog.GenerateGroupOID());
  beach.Name() = u"Beach";
  // The parent's child list is how the broken category comes to light, so it needs a parent that
  // still loads.
  beach.Parent() = trips.Oid();
  ASSERT_EQ(catalog.AddGroup(beach), 10001u);
  const UINT b = db_.Id(u"b.jpg", db_.Files());
  ASSERT_NE(b, 0u);
  std::vector<UINT> files, folders, groups;
  // Taken before the damage; without the two broken ids these lists are what the engine must hold
  // after opening and after the repair.
  catalog.GetFiles(files);
  catalog.GetFolders(folders);
  const UINT groupCount = catalog.NumberOfGroups();
  const struct {
    const char16_t* table;
    UINT id;
  } damaged[] = {{u"b4trkc3", b}, {u"b4trkc2", empty}, {u"b4trkc4", beach.Oid()}};
  for (const auto& d : damaged) {
    CString sql;
    // Replaces the blob and leaves the row with its id in place, so the table still lists a record
    // that cannot be read.
    sql.Format(u"UPDATE %s SET bdata=x'0102' WHERE oid=%lu", d.table, static_cast<DWORD>(d.id));
    ASSERT_EQ(engine.DB().Execute(sql.GetString()), 0) << plat::ToUtf8(sql.GetString());
  }

  db_.Reopen();
  CRKCatalog& opened = db_.Engine().Catalog();
  std::vector<UINT> filesNow, foldersNow;
  opened.GetFiles(filesNow);
  opened.GetFolders(foldersNow);
  // The comparisons below include the order, so the broken ids are taken out in place.
  files.erase(std::find(files.begin(), files.end(), b));
  folders.erase(std::find(folders.begin(), folders.end(), empty));
  EXPECT_EQ(filesNow, files);
  EXPECT_EQ(foldersNow, folders);
  EXPECT_EQ(opened.NumberOfGroups(), groupCount - 1);

  DiagRecorder first;
  Run(first);
  std::vector<std::string> findings;
  const std::string report = Report();
  std::istringstream lines(report);
  // The lines are split at the line feed and keep their carriage return, which is why the expected
  // texts end in one.
  for (std::string line; std::getline(lines, line);)
    if (line.find("Warning:") != std::string::npos || line.find("Error:") != std::string::npos) findings.push_back(line);
  const auto id = [](UINT n) { return std::to_string(n); };
  const std::vector<std::string> expected = {
      "    Warning: Failed to load file [" + id(b) + "] with error 10020\r",
      "    Warning: Removing problem files from database\r",
      "    Warning: Failed to load folder [" + id(empty) + "] with error 10020\r",
      "    Warning: Removing problem folders from database\r",
      // The parent's walk below it meets the missing child first.
      "      Error: Retrieving category children recursively: 10020.\r",
      "    Error: Failed to load child category [" + id(beach.Oid()) + "] with error 10020\r",
      "    Error: Removing problem child categories from category\r",
  };
  EXPECT_EQ(findings, expected) << report;
  // The counts are not the number of lines: the three lines with "Error:" make 1 error and the
  // four with "Warning:" make 3 warnings.
  EXPECT_NE(report.find("    Errors:    1\r\n    Warnings:  3\r\n"), std::string::npos) << report;

  // The rows are looked up in the tables, since the engine had not loaded these records and could
  // not tell a deleted row from a broken one.
  EXPECT_EQ(Count((u"SELECT COUNT(*) FROM b4trkc3 WHERE oid = " + plat::FromUtf8(id(b))).c_str()), 0);
  EXPECT_EQ(Count((u"SELECT COUNT(*) FROM b4trkc2 WHERE oid = " + plat::FromUtf8(id(empty))).c_str()), 0);
  EXPECT_EQ(Count((u"SELECT COUNT(*) FROM b4trkc4 WHERE oid = " + plat::FromUtf8(id(beach.Oid()))).c_str()), 0);
  CRKFolder5 holder;
  ASSERT_EQ(db_.Engine().GetFolder(db_.Files(), &holder), 10001u);
  EXPECT_EQ(std::count(holder.Files().begin(), holder.Files().end(), b), 0);
  CRKGroup5 parent;
  ASSERT_EQ(db_.Engine().GetGroup(trips.Oid(), &parent), 10001u);
  EXPECT_TRUE(parent.Children().empty());
  // Still the same engine as after the reopening, so this shows that the repair took nothing else
  // out of the loaded catalogue.
  opened.GetFiles(filesNow);
  opened.GetFolders(foldersNow);
  EXPECT_EQ(filesNow, files);
  EXPECT_EQ(foldersNow, folders);

  DiagRecorder second;
  EXPECT_EQ(Run(second), CRKEngine5Diagnosis::eResultOK);
  EXPECT_NE(Report().find("    Errors:    0\r\n    Warnings:  0\r\n"), std::string::npos) << Report();
}

// An exception out of a check: result 1, event 30 with 0, and the file
// history open again, so that what is appended later is stored.
TEST_F(DiagnosisRun, AnExceptionEndsTheRunAndTheHistoryIsOpenAgain) {
  const UINT file = db_.Id(u"a.jpg", db_.Files());
  CRKEngine5Diagnosis reader(&db_.Engine());
  COleDateTime created, last;
  ASSERT_TRUE(reader.GetLastRunDate(created));
  DiagRecorder recorder;
  // The exception comes at the start of the second check, after the file check has ended normally.
  recorder.throwAt = CRKEngine5Diagnosis::eEventFoldersBegin;
  EXPECT_EQ(Run(recorder), CRKEngine5Diagnosis::eResultErrors);
  ASSERT_FALSE(recorder.events.empty());
  EXPECT_EQ(recorder.events.back(), (std::vector<UINT>{30, 0, 0}));
  // The end of the file check is the last event before 30. The start of the folder check is
  // missing, because the callback threw before recording it.
  EXPECT_EQ(recorder.events[recorder.events.size() - 2], (std::vector<UINT>{5, 1, 0}));
  ASSERT_TRUE(reader.GetLastRunDate(last));
  // A run that ended with an exception does not count as the last run.
  EXPECT_EQ(last, created);
  const __int64 before = StoredHistory(file);
  const CRKFileHistoryEvent appended(file, static_cast<CRKFileHistoryEvent::EType>(2));
  ASSERT_TRUE(db_.Engine().FileHistory()->AppendHistory(&appended, false));
  db_.Reopen();
  EXPECT_EQ(StoredHistory(file), before + 1);
}

// Covers trimming that is due but not asked for, asked for but not due, and both. The order of the
// cases matters, since the last one deletes the two rows the others expect to find.
TEST_F(DiagnosisRun, TrimsTheValuesOfExcludedTagsWhenDueAndAsked) {
  const UINT a = db_.Id(u"a.jpg", db_.Files());
  const UINT b = db_.Id(u"b.jpg", db_.Files());
  db_.GiveMetadata(a, u"one");
  db_.GiveMetadata(b, u"two");
  VXMetabaseTagManager& tags = *db_.Engine().Metabase().TagManager();
  using SData = VXMetabaseTagManager::SData;
  // In the third case event 29 carries the 2 removed rows as its second value. In the second case
  // it comes alone with 0, and in the first neither event is sent and the report has no such
  // section.
  const struct {
    bool due, asked;
    std::vector<std::vector<UINT>> events;  // 28 and 29
    const char* text;
    __int64 rowsAfter;
  } cases[] = {
      {true, false, {}, nullptr, 2},
      {false, true, {{29, 1, 0}}, "\r\nTrimming Tag Data:\r\nCompleted. Nothing to do.\r\n", 2},
      {true, true, {{28, 0, 0}, {29, 1, 2}}, " 2 rows removed.\r\n", 0},
  };
  for (const auto& c : cases) {
    if (c.due) {
      // The empty update takes back the exclusion left by an earlier case, so that excluding tag 1
      // in the next line is a change again and makes trimming due.
      tags.Update({}, {});
      tags.Update({}, {{1, {SData::eExclude, {}}}});
    }
    ASSERT_EQ(tags.NeedsTrim(), c.due);
    DiagRecorder recorder;
    recorder.engine = &db_.Engine();
    CRKEngine5Diagnosis diagnosis(&db_.Engine());
    diagnosis.TrimTagData() = c.asked;
    EXPECT_EQ(diagnosis.Run(CString(ReportPath().c_str()), &DiagCallback, false, reinterpret_cast<DWORD_PTR>(&recorder)),
              CRKEngine5Diagnosis::eResultOK);
    std::vector<std::vector<UINT>> trim;
    for (const auto& e : recorder.events)
      if (e[0] == 28 || e[0] == 29) trim.push_back(e);
    EXPECT_EQ(trim, c.events) << c.due << c.asked;
    if (c.text) {
      EXPECT_NE(Report().find(c.text), std::string::npos) << Report();
    } else {
      EXPECT_EQ(Report().find("Trimming"), std::string::npos);
    }
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM md_tag_data WHERE tag_oid = 1"), c.rowsAfter);
    // A run that was not asked to trim leaves the need standing for a later one; a run that
    // trimmed clears it.
    EXPECT_EQ(tags.NeedsTrim(), c.due && !c.asked);
    // The next case needs a start at which nothing is due.
    if (c.due && !c.asked) tags.ResetTrim();
  }
  bool stored = true;
  // The default is true and so is the variable, so a false can only come from the stored setting.
  db_.Engine().Settings()->Get(u"db.compact.trim_tag_data", stored, true);
  EXPECT_FALSE(stored);
}

// Runs the step alone. The whole report is compared, so a good write test must add nothing between
// its heading and its closing line.
TEST_F(DiagnosisRun, TheWriteTestWritesAndReadsBackTenThousandRows) {
  DiagProbe probe(&db_.Engine());
  probe.OpenLog(ReportPath());
  DiagRecorder recorder;
  probe.WriteTest(&DiagCallback, reinterpret_cast<DWORD_PTR>(&recorder));
  probe.CloseLog();
  EXPECT_EQ(probe.Errors(), 0);
  EXPECT_EQ(recorder.events, (EventList{{26, 0, 0}, {27, 1, 0}}));
  // Read by hand because DiagReport insists on a byte order mark, which a report opened through
  // the probe does not have.
  std::ifstream in(db_.Folder().Posix("diag.log"), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::u16string text(bytes.str().size() / 2, u'\0');
  std::memcpy(text.data(), bytes.str().data(), text.size() * 2);
  EXPECT_EQ(plat::ToUtf8(text), "\r\nWriteTest:\r\nCompleted.\r\n");
  // The pattern also finds objects whose names merely begin this way, such as an index left over
  // from the table.
  EXPECT_EQ(Count(u"SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'diag_wt%'"), 0);
}

// Free space of exactly the file's size and 16 MiB is enough; one byte less
// is not, and the report names twice the size in MiB and 16. A compaction
// refused while another connection holds a transaction gives its code.
TEST_F(DiagnosisRun, CompactsWithEnoughSpaceAndReportsWhatRefusesIt) {
  CRKEngine5& engine = db_.Engine();
  VXFileSystem& fs = *engine.FileSystem();
  ULONGLONG size = 0;
  ASSERT_TRUE(VXFileSystem::GetFileSize(engine.DB().GetFileName(), size));
  // 16777216 bytes are 16 times 1048576, which is 16 MiB.
  const ULONGLONG needed = size + 16777216;
  {
    // Sets the free space the engine's file system reports, so the limit can be tested to the byte
    // whatever the disk holds.
    fs.SetDiskFreeBytesForTesting(true, needed);
    DiagProbe probe(&engine);
    EXPECT_EQ(probe.Compact(nullptr), CRKEngine5Diagnosis::eResultOK);
  }
  // Read again because the compaction may have changed the size of the file, and the next limit is
  // one byte below the new need.
  ASSERT_TRUE(VXFileSystem::GetFileSize(engine.DB().GetFileName(), size));
  {
    fs.SetDiskFreeBytesForTesting(true, size + 16777216 - 1);
    DiagProbe probe(&engine);
    probe.OpenLog(ReportPath());
    EXPECT_EQ(probe.Compact(nullptr), CRKEngine5Diagnosis::eResultNoSpace);
    probe.CloseLog();
    std::ifstream in(db_.Folder().Posix("diag.log"), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::u16string text(bytes.str().size() / 2, u'\0');
    std::memcpy(text.data(), bytes.str().data(), text.size() * 2);
    const std::string expected = "      Warning: INSUFFICIENT free disk space for compacting the database. At least " +
                                 std::to_string(2 * size / 1048576 + 16) + " MB are needed on drive C:.\r\n";
    EXPECT_EQ(plat::ToUtf8(text), expected);
  }
  {
    // One TiB, so that the refusal below cannot come from the space. The shift needs the 64-bit
    // type, as 40 exceeds the width of an int.
    fs.SetDiskFreeBytesForTesting(true, ULONGLONG(1) << 40);
    // An engine that waits a second for locks, so the refusal comes soon.
    db_.ReconnectWaiting(1);
    CRKSQLite holder;
    ASSERT_EQ(holder.Open(db_.Path().GetString(), 1, false, true, true, 0), 0);
    // Takes the write lock at once, without writing anything, and holds it until the rollback.
    ASSERT_EQ(holder.Execute(u"BEGIN IMMEDIATE"), 0);
    DiagProbe probe(&db_.Engine());
    // The code comes back through the result type but is none of its values used here, so it is
    // compared as a number.
    EXPECT_EQ(static_cast<int>(probe.Compact(nullptr)), 10505);
    holder.Execute(u"ROLLBACK");
    holder.Close();
  }
  // Taken from the current engine, since the reconnection above came after the first one was
  // fetched.
  db_.Engine().FileSystem()->SetDiskFreeBytesForTesting(false, 0);
}

}  // namespace

namespace {

// A copy of a database whose index lacks the rows of its table: the
// integrity check names each missing row and the count, the run counts
// those rows and 1, and REINDEX leaves the file sound.
TEST(DiagnosisAnalyze, ADamagedIndexIsCountedAndRebuilt) {
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"damaged.db");
  {
    CRKSQLite db;
    ASSERT_EQ(db.Create(path.c_str(), 1, true, true, true), 0);
    // The condition matches neither 1 nor 2, so the index is built without entries.
    ASSERT_EQ(db.Execute(u"CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1), (2); CREATE INDEX ti ON t(a) WHERE "
                         u"a < 0;"),
              0);
    // The index's definition is changed behind SQLite's back: it now
    // claims every row, its pages still hold none.
    ASSERT_EQ(db.Execute(u"PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = 'CREATE INDEX ti ON t(a)' WHERE "
                         u"name = 'ti'; PRAGMA writable_schema = OFF;"),
              0);
    // Closed so that the next connection reads the changed definition from the file; this one
    // still knows the old one.
    db.Close();
  }
  CTZLLogfile log;
  CRKEngine5 engine(&log, nullptr, nullptr);
  // Opened for writing, because the index is to be rebuilt in this file.
  ASSERT_EQ(engine.DB().Open(path.c_str(), 1, false, true, true, 5), 0);
  DiagProbe probe(&engine);
  probe.OpenLog(dir.Win(u"diag.log"));
  DiagRecorder recorder;
  probe.Analyze(&DiagCallback, reinterpret_cast<DWORD_PTR>(&recorder));
  probe.CloseLog();
  EXPECT_EQ(probe.Errors(), 4);  // two missing rows, the wrong count, and 1
  EXPECT_EQ(recorder.events, (EventList{{24, 0, 0}, {25, 1, 0}}));
  std::ifstream in(dir.Posix("diag.log"), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::u16string text(bytes.str().size() / 2, u'\0');
  std::memcpy(text.data(), bytes.str().data(), text.size() * 2);
  const std::string report = plat::ToUtf8(text);
  EXPECT_NE(report.find("    ERRORS were found in database file structure!\r\nThis usually indicates"), std::string::npos)
      << report;
  // The messages must stand before the optimizing section: the check describes the file as it was
  // found, and the rebuilding comes afterwards.
  EXPECT_NE(report.find("    'row 1 missing from index ti'\r\n    'row 2 missing from index ti'\r\n    'wrong # of "
                        "entries in index ti'\r\n\r\nOptimizing Database"),
            std::string::npos)
      << report;
  CRKSQLite::CStatement check(&engine.DB());
  // A second check on the same connection shows that the index was really rebuilt and not just
  // reported. A sound file gives the single row "ok".
  ASSERT_EQ(check.Prepare(u"PRAGMA integrity_check"), 0);
  ASSERT_EQ(check.Step(), 100);
  EXPECT_EQ(plat::ToUtf8(check.GetString(0).GetString()), "ok");
  check.Finalize();
  engine.DB().Close();
}

// The analysis handler works on every 2002nd call only and ticks at most
// every 2 seconds; each diagnosis keeps its own count, so two at once
// neither share nor steal each other's ticks.
TEST(DiagnosisAnalyze, EachDiagnosisKeepsItsOwnProgressCount) {
  // No database is opened, as the handler needs just the probe whose address it is given.
  CRKEngine5 engine;
  DiagProbe first(&engine), second(&engine);
  DiagRecorder a, b;
  first.SetCallback(&DiagCallback, reinterpret_cast<DWORD_PTR>(&a));
  second.SetCallback(&DiagCallback, reinterpret_cast<DWORD_PTR>(&b));
  // Both counts stand at 2001 after the loop, one call short of the first that works, and no tick
  // may have been sent.
  for (int call = 0; call < 2001; ++call) {
    EXPECT_EQ(DiagProbe::AnalyzeProgress(reinterpret_cast<DWORD_PTR>(&first)), 0);
    EXPECT_EQ(DiagProbe::AnalyzeProgress(reinterpret_cast<DWORD_PTR>(&second)), 0);
  }
  EXPECT_EQ(a.ticks + b.ticks, 0);
  // Call 2002 of the first probe sends its tick. The second has had as many calls before it but
  // must not tick along.
  EXPECT_EQ(DiagProbe::AnalyzeProgress(reinterpret_cast<DWORD_PTR>(&first)), 0);
  EXPECT_EQ(a.ticks, 1);
  EXPECT_EQ(b.ticks, 0);
  // Within 2 seconds of the tick, the next round sends none.
  for (int call = 0; call < 2002; ++call) DiagProbe::AnalyzeProgress(reinterpret_cast<DWORD_PTR>(&first));
  // The 2002 further calls reach the next working one, number 4004, but it falls within the 2
  // seconds and stays silent.
  EXPECT_EQ(a.ticks, 1);
  // The second's count is where the first's was: its next call works, and
  // a declined tick interrupts the statement.
  b.stopAtTick = 1;
  // A return value other than 0 makes SQLite interrupt the running statement.
  EXPECT_EQ(DiagProbe::AnalyzeProgress(reinterpret_cast<DWORD_PTR>(&second)), 1);
  EXPECT_EQ(b.ticks, 1);
  // The declined tick is remembered by the probe it was sent to, and the other goes on.
  EXPECT_TRUE(second.UserAbort());
  EXPECT_FALSE(first.UserAbort());
}

// Two engines diagnosed at the same time, each on its own thread: each
// callback gets its own user value and a whole sequence of its own.
TEST(DiagnosisTwoEngines, EachRunGetsItsOwnEvents) {
  filestest::FilesDatabase one, two;
  DiagRecorder a, b;
  // Both start as failures, so a thread that did not deliver a result cannot pass.
  CRKEngine5Diagnosis::EResult ra = CRKEngine5Diagnosis::eResultErrors, rb = CRKEngine5Diagnosis::eResultErrors;
  auto run = [](filestest::FilesDatabase& db, DiagRecorder& recorder, CRKEngine5Diagnosis::EResult& result) {
    // Set before the run starts, since the callback compares it from the first event on.
    recorder.expectedValue = reinterpret_cast<DWORD_PTR>(&recorder);
    CRKEngine5Diagnosis diagnosis(&db.Engine());
    result = diagnosis.Run(CString(db.Folder().Win(u"diag.log").c_str()), &DiagCallback, true,
                           reinterpret_cast<DWORD_PTR>(&recorder));
  };
  // The lambda takes the databases, recorders and results by reference. They are declared before
  // the threads and live until both are joined.
  std::thread first([&] { run(one, a, ra); });
  std::thread second([&] { run(two, b, rb); });
  // Both joins come before the first look at a recorder, as the recorders have no lock of their
  // own.
  first.join();
  second.join();
  for (const DiagRecorder* r : {&a, &b}) {
    EXPECT_TRUE(r->valueMatched);
    const std::vector<UINT> groups = DiagGroups(r->events);
    // The same order of groups as in a single run, so no event of the other engine slipped in and
    // none was lost.
    EXPECT_EQ(groups, (std::vector<UINT>{0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 29, 24,
                                           25, 26, 27, 30}));
    EXPECT_GT(r->ticks, 0);
  }
  EXPECT_EQ(ra, CRKEngine5Diagnosis::eResultOK);
  EXPECT_EQ(rb, CRKEngine5Diagnosis::eResultOK);
}

}  // namespace
