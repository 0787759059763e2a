// The diagnosis checks of the tables and stores on a real database: rows of
// files no longer catalogued, duplicate tag definitions, relation stacks,
// write-back marks, the preview cache folder (with a folder link in it), the
// favourite history sets and the program's own tags, repaired by one run and
// clean in the next; aborts and a read-only engine.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/VXEvent.h"
#include "base/VXFileSystem.h"
#include "dll/engine/tests/support/EngineFilesTestSupport.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/diagnosis/RKEngine5Diagnosis.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFavorite.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "sq/RKSQLite.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

// The decimal digits matter as well as the number: previews lie in a subfolder named by the first
// two digits of the id, so the preview planted for 9001 goes to 90/9001.jpg.
constexpr UINT kDiagTablesGhost = 9001;  // no file of the catalogue

// Events as {group, data1}; answers 0 from the given group on.
struct DiagTablesRecorder {
  // Ticks are left out, so the list does not depend on how many of them a run sends.
  std::vector<std::vector<UINT>> events;
  // The default lies above the event groups these runs send, so a recorder left as it is lets the
  // run go to its end.
  UINT stopAt = 1000;
};

// The user value is the address of the recorder, which must outlive the run. Ticks are answered
// with 1 before the comparison with stopAt, so an abort comes from a named event and at a known
// place. The event that is answered with 0 is still recorded.
int DiagTablesCallback(VXEvent* event, DWORD_PTR value) {
  DiagTablesRecorder* recorder = reinterpret_cast<DiagTablesRecorder*>(value);
  const UINT group = event->Major();
  if (group == CRKEngine5Diagnosis::eEventTick) return 1;
  recorder->events.push_back({group, event->Data1()});
  return group >= recorder->stopAt ? 0 : 1;
}

// Makes single checks callable without Run. The caller opens the report first, because the checks
// write their headings and findings to m_logFile, and closes it before reading the file back. The
// counts start with the probe, so they belong to the steps run on it.
class DiagTablesProbe : public CRKEngine5Diagnosis {
 public:
  using CRKEngine5Diagnosis::CRKEngine5Diagnosis;
  using CRKEngine5Diagnosis::CheckFavorites;
  using CRKEngine5Diagnosis::CheckMetabase;
  using CRKEngine5Diagnosis::CheckQuelltarData;
  using CRKEngine5Diagnosis::CheckTimeline;
  int Errors() const { return m_errors; }
  int Warnings() const { return m_warnings; }
  void OpenLog(const std::u16string& path) { m_logFile->Create(path, false, 0, 0); }
  void CloseLog() { m_logFile->Close(); }
  void SetCallback(PFNPROGRESS callback, DWORD_PTR value) {
    m_callback = callback;
    m_userValue = value;
  }
};

// Reads the report as UTF-16 in the byte order of the host. Reports of a whole run start with a
// two-byte mark, which is dropped unchecked; those opened through the probe have none, so bom must
// match the way the report was made. A missing file gives an empty string, and the text comparison
// then fails.
std::string DiagTablesReport(const std::string& posixPath, bool bom) {
  std::ifstream in(posixPath, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string raw = bytes.str();
  if (bom) raw = raw.size() >= 2 ? raw.substr(2) : std::string();
  std::u16string text(raw.size() / 2, u'\0');
  std::memcpy(text.data(), raw.data(), text.size() * 2);
  return plat::ToUtf8(text);
}

// Each test gets a database of its own with the ids of three files in one folder and one in
// another. Problems are planted by SQL or through the engine, and the results are read back by
// SQL, so a check is not judged by its report alone.
class DiagnosisTables : public ::testing::Test {
 protected:
  void SetUp() override {
    a_ = db_.Id(u"a.jpg", db_.Files());
    b_ = db_.Id(u"b.jpg", db_.Files());
    c_ = db_.Id(u"c.jpg", db_.Files());
    d_ = db_.Id(u"d.jpg", db_.Other());
    // One product stands in for four checks, since a zero among the ids makes it zero. A fatal
    // failure here keeps the test body from running, so no rows are planted for a file 0.
    ASSERT_NE(a_ * b_ * c_ * d_, 0u);
  }
  CRKEngine5& Engine() { return db_.Engine(); }
  // A path below the test's folder in its POSIX form.
  std::string Posix(const CString& windowsPath) const {
    std::string path = plat::ToUtf8(std::u16string(windowsPath.GetString()));
    const std::string prefix = plat::ToUtf8(db_.Folder().Win());
    // A path outside the test's folder keeps its beginning and has just its separators turned.
    if (path.rfind(prefix, 0) == 0) path = db_.Folder().Posix().string() + "/" + path.substr(prefix.size());
    for (char& c : path)
      if (c == '\\') c = '/';
    return path;
  }
  // The own name tag: a definition of the test's, in the store's slot.
  UINT OwnNameTag() {
    // OR IGNORE makes a second call harmless, as the row 90007 is then already there. MIN(oid)
    // takes an existing group, so that the definition does not refer to a missing one.
    Exec(u"INSERT OR IGNORE INTO md_tag (oid, class, group_oid, id, tag, idx) SELECT 90007, 0, MIN(oid), 'Own', "
         u"'FileName', 0 FROM md_tag_group");
    Engine().Metabase().SetTagOidForTesting(mbslot::Of(233), 90007);
    return 90007;
  }
  // A failed ASSERT leaves this helper alone: the test is marked as failed, but its next statement
  // still runs.
  void Exec(const std::u16string& sql) { ASSERT_EQ(Engine().DB().Execute(sql.c_str()), 0) << plat::ToUtf8(sql); }
  __int64 Count(const std::u16string& sql) {
    CRKSQLite::CStatement statement(&Engine().DB());
    EXPECT_EQ(statement.Prepare(sql.c_str()), 0) << plat::ToUtf8(sql);
    // 100 is SQLite's code for a row. Without one the answer is -1, so a query that did not work
    // cannot pass for a count of 0.
    return statement.Execute() == 100 ? statement.GetInt(0) : -1;
  }
  static std::u16string N(UINT value) { return plat::FromUtf8(std::to_string(value)); }
  // A complete run without the analysis, on a fresh diagnosis object, with the report read after
  // Run has returned. Both runs of a test use the same diag.log, so a report to be compared later
  // must be kept as the returned string.
  std::string Run(DiagTablesRecorder& recorder, CRKEngine5Diagnosis::EResult* result = nullptr) {
    CRKEngine5Diagnosis diagnosis(&Engine());
    const CRKEngine5Diagnosis::EResult r = diagnosis.Run(CString(db_.Folder().Win(u"diag.log").c_str()),
                                                         &DiagTablesCallback, false,
                                                         reinterpret_cast<DWORD_PTR>(&recorder));
    if (result) *result = r;
    return DiagTablesReport(db_.Folder().Posix("diag.log"), true);
  }
  std::vector<UINT> SetsWith(UINT flag) {
    std::vector<UINT> ids, found;
    EXPECT_EQ(Engine().GetFavoriteSets(ids), 10001u);
    for (const UINT id : ids) {
      CRKFavoriteSet set;
      // Sets that fail to load are passed over, and a set counts as soon as it shares a bit with
      // the flag, whatever other flags it carries.
      if (Engine().GetFavoriteSet(id, &set) == 10001u && (set.Flags() & flag)) found.push_back(id);
    }
    return found;
  }

  filestest::FilesDatabase db_;
  UINT a_ = 0, b_ = 0, c_ = 0, d_ = 0;
};

// The problems are planted table by table with the same uncatalogued id, and the expected report
// gives exact counts for them. One more planted row therefore changes a count in the report, and
// often one of the row counts checked afterwards.
TEST_F(DiagnosisTables, OneRunRepairsThePlantedProblemsAndTheNextFindsNone) {
  CRKEngine5& engine = Engine();
  // The preview cache below the test's folder.
  engine.SetUniqueIDStringForTesting(u"{0A1B2C3D-0000-1111-2222-333344445555}");
  // The path must be set before InitCacheManager, because the root and temporary folders read
  // below are those the manager has after that call, and the planted previews go into them.
  engine.VXPGetProperty(1100)->SetString(db_.Folder().Win(u"cache").c_str());
  ASSERT_TRUE(engine.InitCacheManager());
  const std::string root = Posix(engine.CacheManager()->RootFolder());
  const std::string temp = Posix(engine.CacheManager()->TempFolder());
  ASSERT_TRUE(std::filesystem::is_directory(temp)) << temp;
  const std::string ghostPreview = root + "/90/" + std::to_string(kDiagTablesGhost) + ".jpg";
  // The name holds no file id, so the report lists this preview under OID 0.
  const std::string junkPreview = root + "/junk.jpg";
  const std::string tempPreview = temp + "/" + std::to_string(a_) + ".jpg";
  // The subfolder is the first two digits of the id: 12345 would give 12/12345.jpg, and a
  // one-digit id such as 2 gives 2/2.jpg.
  const std::string keptPreview = root + "/" + std::to_string(b_).substr(0, 2) + "/" + std::to_string(b_) + ".jpg";
  const std::string outside = db_.Folder().Posix("photos");
  std::filesystem::create_directories(root + "/90");
  std::filesystem::create_directories(std::filesystem::path(keptPreview).parent_path());
  std::filesystem::create_directories(outside);
  for (const std::string& path : {ghostPreview, junkPreview, tempPreview, keptPreview, outside + "/photo.jpg",
                                  outside + "/" + std::to_string(kDiagTablesGhost) + ".jpg"})
    std::ofstream(path, std::ios::binary) << "jpeg";
  // The linked folder holds a 9001.jpg of its own. A walk that followed the link would count six
  // files instead of four, report 9001 twice and delete something outside the cache.
  std::filesystem::create_directory_symlink(outside, root + "/linked");

  // Rows of a file that is not catalogued.
  const std::u16string ghost = N(kDiagTablesGhost);
  Exec(u"INSERT INTO filehist (oid, ts, type) VALUES (" + ghost + u", 0, 1)");
  Exec(u"INSERT INTO annoc (oid, ts) VALUES (" + ghost + u", 0)");
  Exec(u"INSERT INTO vxv_core (oid, type) VALUES (" + ghost + u", 1)");
  // Tag definitions: a case-differing pair in each of two groups (same key),
  // and one key in two groups alone.
  Exec(u"INSERT INTO md_tag_group (oid, src, id) VALUES (80001, 0, 'TestOne'), (80002, 0, 'TestTwo')");
  std::vector<UINT> groups;
  {
    CRKSQLite::CStatement statement(&engine.DB());
    ASSERT_EQ(statement.Prepare(u"SELECT oid FROM md_tag_group WHERE oid IN (80001, 80002) ORDER BY oid"), 0);
    statement.ExecuteAndFetch(groups);
  }
  ASSERT_EQ(groups.size(), 2u);
  // The ORDER BY ties g1 to group 80001 and g2 to 80002, which the oids expected to survive below
  // depend on.
  const std::u16string g1 = N(groups[0]), g2 = N(groups[1]);
  // Keys compare without regard to case, but within one group. So 90001 folds into 90002 and 90003
  // into 90004, which makes the 2 duplicates of the report, while the Solo pair 90005 and 90006
  // stays because its groups differ.
  Exec(u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx) VALUES (90001, 0, " + g1 +
       u", 'Dupe', 'Dupe', 0), (90002, 0, " + g1 + u", 'DUPE', 'dupe', 0), (90003, 0, " + g2 +
       u", 'dupe', 'Dupe', 0), (90004, 0, " + g2 + u", 'Dupe', 'DUPE', 0), (90005, 0, " + g1 +
       u", 'Solo', 'Solo', 0), (90006, 0, " + g2 + u", 'Solo', 'Solo', 0)");
  Exec(u"INSERT INTO md_tag_name (tag_oid, lang, value) VALUES (90001, '', 'old'), (90002, '', 'new')");
  // Of these five rows the one of the uncatalogued file is removed, 'one' moves from tag 90001 to
  // 90002, 'three' from 90003 to 90004, and the two Solo values stay where they are.
  Exec(u"INSERT INTO md_tag_data (oid, tag_oid, tdata, flags) VALUES (" + N(a_) + u", 90001, 'one', 0), (" + N(a_) +
       u", 90003, 'three', 0), (" + N(b_) + u", 90005, 'solo1', 0), (" + N(b_) + u", 90006, 'solo2', 0), (" + ghost +
       u", 90002, 'gone', 0)");
  Exec(u"INSERT INTO md_tag_data_wb (oid, tag_oid, lang, flags) VALUES (" + N(a_) + u", 90001, '', 1), (" + ghost +
       u", 90002, '', 1)");
  // Relations: orphaned master and version rows, a version master without
  // its stack, a superfluous version stack, orphaned stacks and elements.
  Exec(u"INSERT INTO rel_rel (moid, loid, def, rtype) VALUES (" + ghost + u", " + N(a_) + u", 0, 20), (" + N(d_) +
       u", " + ghost + u", 0, 20), (" + N(b_) + u", " + N(c_) + u", 0, 20)");
  // Stack 70 names c, which is a version of b and no master, so it is superfluous; stack 71 names
  // the uncatalogued file. Stack 72 has no top file and stays. The master b has no stack, and the
  // run has to add one.
  Exec(u"INSERT INTO rel_stack (oid, rtype, toid, state) VALUES (70, 20, " + N(c_) + u", 0), (71, 30, " + ghost +
       u", 0), (72, 30, 0, 0)");
  // Enforcement is off for this one insert, since stack 999 does not exist. The first row goes for
  // its missing file and the third for its missing stack, which leaves the element (72, a).
  Exec(u"PRAGMA foreign_keys=OFF; INSERT INTO rel_stack_elem (soid, oid) VALUES (72, " + ghost + u"), (72, " + N(a_) +
       u"), (999, " + N(a_) + u"); PRAGMA foreign_keys=ON");
  // Write-back marks wrong both ways: a has write-back rows, c a mark without any.
  CRKCatFile5 record;
  ASSERT_EQ(engine.Catalog().LookupFile(c_, record), 10001u);
  // The one line of the report counts both directions: c loses its mark and a gains one, which
  // makes 2 files.
  record.SetPendingMetadata(true);
  ASSERT_EQ(engine.SetFile(&record, false, 0), 10001u);
  // Favourites: the folder history gone, the category history twice.
  const std::vector<UINT> folderSets = SetsWith(CRKFavoriteSet::eFlagFolderLRU);
  // The size is checked first because the next line takes the first element.
  ASSERT_EQ(folderSets.size(), 1u);
  ASSERT_EQ(engine.DeleteFavoriteSet(folderSets[0], CRKEngine5::kFavoriteEngineSender), 10001u);
  CRKFavoriteSet extra;
  extra.Name() = u"Second";
  extra.Flags() = CRKFavoriteSet::eFlagSystem | CRKFavoriteSet::eFlagGroupLRU;
  ASSERT_EQ(engine.AddFavoriteSet(&extra, CRKEngine5::kFavoriteEngineSender), 10001u);
  ASSERT_EQ(SetsWith(CRKFavoriteSet::eFlagGroupLRU).size(), 2u);

  DiagTablesRecorder first;
  const std::string report = Run(first);
  // The pieces are searched one by one, so numbers that belong to the test database, such as the
  // history's entry count, stay open. The long metabase piece also fixes the order of its
  // messages. The last piece stops at the bracket: which of the two category sets is deleted is
  // not laid down.
  for (const char* line : {
           "\r\nChecking file history:\r\n      Entries:  ",
           "      Warning: 1 orphaned entries found. Correcting.\r\nCompleted.\r\n",
           "\r\nChecking Metabase:\r\n      Warning: Found 1 rows in md_tag_data for non-existing files. Removed.\r\n"
           "      Warning: Found 1 rows in md_tag_data_wb for non-existing files. Removed.\r\n"
           "Warning: Found 2 duplicate entries in md_tag. Folding the entries into the newest one."
           "      Warning: Found 1 rows in rel_rel for non-existing master files. Removed.\r\n"
           "      Warning: Found 1 rows in rel_rel for non-existing versions. Removed.\r\n"
           "      Warning: Found 1 rows in rel_stack for non-existing files. Removed.\r\n"
           "      Warning: Found 1 rows in rel_stack_elem for non-existing files. Removed.\r\n"
           "      Warning: Found 1 rows in rel_stack_elem for non-existing stacks. Removed.\r\n"
           "      Warning: Missing 1 entries for version masters in rel_stack. Added.\r\n"
           "      Warning: 1 superfluous entries in rel_stack for non-masters. Removed.\r\n"
           "      Warning: 2 files marked as pending for write-back which have no data to write-back. Fixed.\r\n"
           "Completed.\r\n",
           "\r\nChecking Cache:\r\n    4 files in cache folder.\r\n",
           "\r\nChecking Annotation Objects:\r\n      Containers:  1\r\n      Warning: Found 1 containers for "
           "non-existing files. Removing containers.\r\nCompleted.\r\n",
           "\r\nChecking Visual Query Data:\r\n      Data items:  1\r\n      Warning: Found 1 data items for "
           "non-existing files. Removing data items.\r\nCompleted.\r\n",
           "\r\nChecking Favorites:\r\n    Folder LRU missing. Creating\r\n    Too many category LRU sets. Cleaning "
           "up\r\n    Deleting set [",
       })
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n---\n" << report;
  EXPECT_NE(report.find("    Error: Orphaned cache file for OID [9001] found. Deleted.\r\n"), std::string::npos);
  EXPECT_NE(report.find("    Error: Orphaned cache file for OID [0] found. Deleted.\r\n"), std::string::npos);
  // Equal first and last positions mean a single mention, the search above having shown that there
  // is one.
  EXPECT_EQ(report.find("Orphaned cache file for OID [9001]"), report.rfind("Orphaned cache file for OID [9001]"));
  // The end events carry 1, the metadata's 0 after problems.
  for (const auto& e : first.events)
    if (e[0] >= 13 && e[0] <= 23 && e[0] % 2 == 1) EXPECT_EQ(e[1], e[0] == 17 ? 0u : 1u) << e[0];

  // Orphans gone.
  for (const char16_t* table : {u"filehist", u"annoc", u"vxv_core", u"md_tag_data", u"md_tag_data_wb"})
    EXPECT_EQ(Count(std::u16string(u"SELECT COUNT(*) FROM ") + table + u" WHERE oid = " + ghost), 0) << plat::ToUtf8(table);
  // Folded into the newest of each group; the values moved first; nothing across groups.
  EXPECT_EQ(Count(u"SELECT COUNT(*) FROM md_tag WHERE oid IN (90001, 90003)"), 0);
  // The newest of each folded pair survives, and so do both Solo definitions, which share a key
  // across groups.
  EXPECT_EQ(Count(u"SELECT COUNT(*) FROM md_tag WHERE oid IN (90002, 90004, 90005, 90006)"), 4);
  EXPECT_EQ(Count(u"SELECT COUNT(*) FROM md_tag_name WHERE tag_oid = 90001"), 0);
  // The value must have been moved before its old definition was deleted; in the other order it
  // could have been lost with tag 90001.
  EXPECT_EQ(Count(u"SELECT COUNT(*) FROM md_tag_data WHERE tag_oid = 90002 AND tdata = 'one' AND oid = " + N(a_)), 1);
  EXPECT_EQ(Count(u"SELECT COUNT(*) FROM md_tag_data WHERE tag_oid = 90004 AND tdata = 'three' AND oid = " + N(a_)),
            1);
  EXPECT_EQ(Count(u"SELECT COUNT(*) FROM md_tag_data_wb WHERE tag_oid = 90002 AND oid = " + N(a_)), 1);
  EXPECT_EQ(Count(u"SELECT COUNT(*) FROM md_tag_data WHERE tag_oid IN (90005, 90006)"), 2);
  // Relations.
  EXPECT_EQ(Count(u"SELECT COUNT(*) FROM rel_rel"), 1);
  // The stack added for the master b.
  EXPECT_EQ(Count(u"SELECT COUNT(*) FROM rel_stack WHERE rtype = 20 AND toid = " + N(b_)), 1);
  EXPECT_EQ(Count(u"SELECT COUNT(*) FROM rel_stack WHERE oid IN (70, 71)"), 0);
  EXPECT_EQ(Count(u"SELECT COUNT(*) FROM rel_stack_elem"), 1);
  // Write-back marks.
  ASSERT_EQ(engine.Catalog().LookupFile(a_, record), 10001u);
  EXPECT_TRUE(record.GetPendingMetadata());
  ASSERT_EQ(engine.Catalog().LookupFile(c_, record), 10001u);
  EXPECT_FALSE(record.GetPendingMetadata());
  // Cache: orphans gone, the temporary preview, a current one and what lies behind the link kept.
  EXPECT_FALSE(std::filesystem::exists(ghostPreview));
  EXPECT_FALSE(std::filesystem::exists(junkPreview));
  EXPECT_TRUE(std::filesystem::exists(tempPreview));
  EXPECT_TRUE(std::filesystem::exists(keptPreview));
  EXPECT_TRUE(std::filesystem::exists(outside + "/photo.jpg"));
  EXPECT_TRUE(std::filesystem::exists(outside + "/" + std::to_string(kDiagTablesGhost) + ".jpg"));
  // Favourites.
  EXPECT_EQ(SetsWith(CRKFavoriteSet::eFlagFolderLRU).size(), 1u);
  EXPECT_EQ(SetsWith(CRKFavoriteSet::eFlagGroupLRU).size(), 1u);

  DiagTablesRecorder second;
  // Starts as the failing value, so a result that was not written cannot pass.
  CRKEngine5Diagnosis::EResult result = CRKEngine5Diagnosis::eResultErrors;
  const std::string again = Run(second, &result);
  EXPECT_EQ(result, CRKEngine5Diagnosis::eResultOK) << again;
  EXPECT_NE(again.find("    Warnings:  0\r\n"), std::string::npos) << again;
  EXPECT_EQ(again.find("Orphaned"), std::string::npos) << again;
  // The heading is followed directly by the closing line, which shows that no metabase repair of
  // the first run had to be repeated.
  EXPECT_NE(again.find("\r\nChecking Metabase:\r\nCompleted.\r\n"), std::string::npos) << again;
  EXPECT_NE(again.find("\r\nChecking Favorites:\r\nCompleted.\r\n"), std::string::npos) << again;
}

// An abort answered at the metadata check's start event ends that check at
// its first abort point: no "Completed." and no end event.
TEST_F(DiagnosisTables, AnAbortEndsTheMetadataCheckWithoutItsEnd) {
  // The planted row is an orphan the check would normally remove. That it is still there at the
  // end shows that the abort took effect before the first deletion.
  const UINT nameTag = OwnNameTag();
  Exec(u"INSERT INTO md_tag_data (oid, tag_oid, tdata, flags) VALUES (" + N(kDiagTablesGhost) + u", " + N(nameTag) +
       u", 'gone', 0)");
  DiagTablesProbe probe(&Engine());
  probe.OpenLog(db_.Folder().Win(u"step.log"));
  DiagTablesRecorder recorder;
  recorder.stopAt = CRKEngine5Diagnosis::eEventMetabaseBegin;
  probe.SetCallback(&DiagTablesCallback, reinterpret_cast<DWORD_PTR>(&recorder));
  probe.CheckMetabase();
  probe.CloseLog();
  EXPECT_EQ(DiagTablesReport(db_.Folder().Posix("step.log"), false), "\r\nChecking Metabase:\r\n");
  EXPECT_EQ(recorder.events, (std::vector<std::vector<UINT>>{{CRKEngine5Diagnosis::eEventMetabaseBegin, 0}}));
  EXPECT_EQ(Count(u"SELECT COUNT(*) FROM md_tag_data WHERE oid = " + N(kDiagTablesGhost)), 1);
}

// A file gone from the catalogue behind the timeline's back: its day node
// is repaired, and the repair counts as an error.
TEST_F(DiagnosisTables, TheTimelineRepairsCountAsErrors) {
  Exec(u"DELETE FROM b4trkc3 WHERE oid = " + N(d_));
  // The row was deleted by SQL alone, so the engine must load the catalogue anew to miss the file,
  // while the time line still lists it.
  db_.Reopen();
  DiagTablesProbe probe(&Engine());
  probe.OpenLog(db_.Folder().Win(u"step.log"));
  probe.CheckTimeline();
  probe.CloseLog();
  const std::string report = DiagTablesReport(db_.Folder().Posix("step.log"), false);
  EXPECT_NE(report.find("\r\nChecking time line:\r\n      Entries:  "), std::string::npos) << report;
  EXPECT_NE(report.find("      1 errors found and corrected.\r\nCompleted.\r\n"), std::string::npos) << report;
  EXPECT_EQ(probe.Errors(), 1);
}

// Creating a missing history set is written to the report but counted neither as an error nor as a
// warning, unlike the repairs of the other checks. The exact comparison also fixes the order,
// folders before categories.
TEST_F(DiagnosisTables, AnEmptyFavouriteTableGetsBothHistorySets) {
  Exec(u"DELETE FROM favorites");
  DiagTablesProbe probe(&Engine());
  probe.OpenLog(db_.Folder().Win(u"step.log"));
  probe.CheckFavorites();
  probe.CloseLog();
  EXPECT_EQ(DiagTablesReport(db_.Folder().Posix("step.log"), false),
            "\r\nChecking Favorites:\r\n    Folder LRU missing. Creating\r\n    Category LRU missing. "
            "Creating\r\nCompleted.\r\n");
  EXPECT_EQ(SetsWith(CRKFavoriteSet::eFlagFolderLRU).size(), 1u);
  EXPECT_EQ(SetsWith(CRKFavoriteSet::eFlagGroupLRU).size(), 1u);
  EXPECT_EQ(probe.Errors() + probe.Warnings(), 0);
}

// With a read-only engine the check writes its heading and its closing line but no result line
// with a number of files, and it counts no warning.
TEST_F(DiagnosisTables, AReadOnlyEngineWritesOnlyTheOwnTagHeading) {
  const std::u16string path(db_.Path().GetString());
  db_.Reopen();
  CTZLLogfile log;
  VXFileSystem fs;
  // Declared after the log and the file system it points to, so that it is destroyed before them.
  CRKEngine5 engine(&log, nullptr, &fs);
  // The third argument opens the file read-only, which the next line confirms.
  ASSERT_EQ(engine.DB().Open(path.c_str(), 1, true, true, true, 5), 0);
  ASSERT_TRUE(engine.IsReadOnly());
  DiagTablesProbe probe(&engine);
  probe.OpenLog(db_.Folder().Win(u"step.log"));
  probe.CheckQuelltarData();
  probe.CloseLog();
  EXPECT_EQ(DiagTablesReport(db_.Folder().Posix("step.log"), false),
            "\r\nChecking quelltar metadata:\r\nCompleted.\r\n");
  EXPECT_EQ(probe.Warnings(), 0);
}

}  // namespace
