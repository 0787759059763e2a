// The category import over real catalogues:
// - the category export's tree exported and imported into an empty
//   database of the same folders gives the same categories, properties,
//   formulas, data-driven definitions and assignments (through the engine
//   and with sqlite3 on both files); a second import creates nothing and
//   only grows the assignments by the files mapped now;
// - the schema file's edge cases, one small committed file each, as a table;
// - the default categories' import: categories only, no message, no cancel;
// - category set files and tab-indented lists the tests write, as tables;
// - a cancel half-way and a reader stopped at its last record leave the
//   category tables byte for byte as before (sqlite3 .dump), for each reader;
// - the preset's stored form.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/VXDataGrouper.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/importexport/RKCategoryLists.h"
#include "src/app/importexport/RKCategorySchema.h"
#include "src/app/importexport/RKIEGroupsImport.h"
#include "src/app/tests/importexport/GroupsCatalogueTest.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/importexport/DlgImpExpGroupsImport.h"
#include "src/app/tests/importexport/DialogScript.h"
#include "sq/RKSQLite.h"
#include "testsupport/LogFile.h"
#include "testsupport/ModalScript.h"
#include "testsupport/ToolOutput.h"
#include "testsupport/Watchdog.h"
#include "win32/TextConv.h"

namespace {

using ImportPreset = CRKIEGroupsImport::SMyPreset;
using groupscataloguetest::CancellingManager;
using groupscataloguetest::GroupsPreset;

std::string Utf8(const CString& text) { return plat::ToUtf8(text.view()); }

// The id of the category with the full name ("|" between levels); 0 when none.
UINT FindPath(CRKEngine5& engine, const std::string& path) {
  std::vector<UINT> all;
  engine.GetGroups(all);
  for (const UINT id : all) {
    CString name;
    if (id != 1 && engine.GetFullGroupName(id, name, u"|") == 10001u && Utf8(name) == path) return id;
  }
  return 0;
}

// Ids differ between two databases, so files are compared by name. An id of 0, or one the engine
// does not find, comes back as its number: a category without a thumbnail reads "thumb=0" in both
// databases.
std::string FileName(CRKEngine5& engine, UINT id) {
  CRKCatFile5 file;
  if (!id || engine.GetFile(id, &file) != 10001u) return std::to_string(id);
  return Utf8(file.Properties().Name);
}

// The brackets keep lists apart that would otherwise read the same: an empty list gives "", a list
// with one empty text gives "[]".
std::string Join(const std::vector<CString>& texts) {
  std::string out;
  for (const CString& text : texts) out += "[" + Utf8(RKCategorySchema::EscapeSeparator(text)) + "]";
  return out;
}

// Everything the schema file carries of a category, in one line: files and
// thumbnail by file name, the data-driven levels that are written.
std::string Describe(CRKEngine5& engine, UINT id) {
  CRKGroup5 g;
  // A missing category reads "(none)". Two missing ones would therefore compare equal, which is
  // why the round trip test asserts that the path exists before it compares the descriptions.
  if (!id || engine.GetGroup(id, &g) != 10001u) return "(none)";
  std::string text = Utf8(g.Name()) + " desc=" + Utf8(g.Description()) + " expr=" + Utf8(g.Expression(engine.Catalog())) +
                     " icon=" + std::to_string(g.IconIndex()) + " thumb=" + FileName(engine, g.Thumbnail()) +
                     " seq=" + std::to_string(g.SortSequence()) + " coding=" + std::to_string(g.ColorCodeSettings());
  // Only these bits take part in the comparison; a difference in another flag goes unnoticed. Bits
  // 0x1000 and 0x2000 also decide whether a colour is printed. Example: 8194 is 0x2000 + 0x2, so
  // the line gets "back=" but no "text=".
  DWORD flags = g.Flags() & (0x2 | 0x4 | 0x8 | 0x10 | 0x40 | 0x1000 | 0x2000 | 0x4000);
  // The file says "all" alone when both ways of unassigning are set.
  if (flags & 0x4) flags &= ~0x8u;
  text += " flags=" + std::to_string(flags);
  if (flags & 0x1000) text += " text=" + Utf8(RKCategorySchema::FormatColor(g.TextColor()));
  if (flags & 0x2000) text += " back=" + Utf8(RKCategorySchema::FormatColor(g.BackColor()));
  std::vector<unsigned int> files;
  g.Files().Convert(files);
  text += " files=";
  // The files of a data-driven root are left out, so its line ends in an empty "files=" even when
  // files are assigned to it.
  if (!g.IsDDRoot())
    for (const UINT file : files) text += FileName(engine, file) + ",";
  VXDataGrouper::SData data;
  if (engine.DataGrouperManager() && engine.DataGrouperManager()->GetGroupData(id, data))
    for (const VXDataGrouper::SLevel& l : data.levels) {
      // A disabled level is not described, so two definitions that differ only in such a level
      // give the same line. The byte comparison in the round trip test has to remove these levels
      // itself for the same reason.
      if (!l.IsEnabled()) continue;
      std::string ranges;
      // The bounds are doubles in memory and pass through WholeBound here, so a bound with a
      // fraction and its whole form read the same.
      for (const auto& [lower, upper] : l.range)
        ranges += std::to_string(RKCategorySchema::WholeBound(lower)) + ".." +
                  std::to_string(RKCategorySchema::WholeBound(upper)) + ";";
      std::string replaces;
      for (const auto& [pattern, format] : l.replace) replaces += Utf8(pattern) + "->" + Utf8(format) + ";";
      text += " level(tag=" + std::to_string(l.tag) + " lang=" + Utf8(l.langid) + " flags=" + std::to_string(l.flags) +
              " type=" + std::to_string(l.datatype) + " norm=" + std::to_string(l.normalize) +
              " other=" + Utf8(l.othername) + " hier=" + Join(l.hiersep) + " normsep=" + Join(l.normsep) +
              " sub=" + std::to_string(l.substrstart) + "/" + std::to_string(l.substrlen) + " tok=" + Join(l.tokensep) +
              " repl=" + replaces + " filter=" + Join(l.filter) + " ranges=" + ranges +
              " auto=" + std::to_string(l.autogroupstart) + "/" + std::to_string(l.autogrouplen) +
              " ext=" + Join(l.fileext) + ")";
    }
  return text;
}

// Adds the import side to the catalogue fixture: one module object, reused for several runs, and
// an optional second database. Tests that never call OpenTarget import into the first database,
// engine_, and see what their earlier imports left there.
class GroupsImportTest : public groupscataloguetest::GroupsCatalogueTest {
 public:
  // The order matters. The application holds a plain pointer to the target's engine, so it gets
  // the first engine back before the target is closed and freed; the base class then takes down
  // the first. Without a call of OpenTarget the pointer target_ is null and only the lending is
  // repeated.
  void TearDown() override {
    app_.LendEngineForTesting(engine_.get());
    if (target_) target_->Close(nullptr, 0);
    target_.reset();
    GroupsCatalogueTest::TearDown();
  }

  // A second, empty database of the same folders, lent to the application
  // in place of the first. src\ is on the first database's volume; other\
  // only once MapOther gives it its volume, so that c.jpg is found.
  void OpenTarget() {
    target_ = apptest::OpenTestCatalogue(&log_, &fs_, dir_, u"target", false);
    ASSERT_NE(target_, nullptr);
    ASSERT_EQ(target_->ScanFolders(std::vector<CString>{Win("src/"), Win("other/")}, true, nullptr, nullptr, nullptr, 0),
              10001u);
    target_->ScanFiles(std::vector<CString>{Win("src/a.jpg"), Win("src/b.jpg"), Win("other/c.jpg")}, false);
    // The volume is set on a folder record, so the folders must have been scanned before. The same
    // media id and serial as in the first database let a.jpg and b.jpg be recognised here.
    SetTargetVolume(Win("src/"), u"VOL-ONE", u"2712847316");
    grouptaskstest::PutKeywordTags(*target_);
    // Lent last, when the target is filled: from here until TearDown the application works on it,
    // while engine_ stays open as the source to compare with.
    app_.LendEngineForTesting(target_.get());
  }
  void MapOther() { SetTargetVolume(Win("other/"), u"VOL-TWO", u"10554156"); }
  void SetTargetVolume(const CString& path, const char16_t* mediaId, const char16_t* serial) {
    // Reads the whole record, changes the two volume fields and writes it back, so the folder's
    // other fields stay as the scan made them.
    CRKFolder5 folder;
    ASSERT_EQ(target_->GetFolder(target_->GetFolderOid(path, nullptr, 0), &folder), 10001u);
    folder.MediaID() = mediaId;
    folder.MediaSerial() = serial;
    ASSERT_EQ(target_->SetFolder(&folder, 0), 10001u);
  }

  // Passing a preset skips the option dialog, and a null parent keeps the run free of messages. A
  // null manager means the fixture's own. The target is not set here, so it stays at the preset's
  // default, the root category 1; a test that wants another target has to build its preset itself.
  bool Import(const CString& path, DWORD options, CRKIEManager* manager = nullptr, CWnd* parent = nullptr) {
    std::unique_ptr<CRKImportExport::SPreset> made(module_.CreatePreset());
    auto& preset = dynamic_cast<ImportPreset&>(*made);
    preset.File = path;
    preset.Options = options;
    return module_.Run(manager ? manager : manager_.get(), parent, nullptr, &preset, nullptr, u"");
  }
  bool ImportTestFile(const std::string& name, DWORD options, CRKIEManager* manager = nullptr) {
    return Import(CString(dir_.Win(plat::FromUtf8(name)).c_str()), options, manager);
  }

  // Flushed first, since lines still held in memory would be missing from the file. The text
  // covers the whole test so far, not just the last import, so a line that a table case counts
  // must not be written by another case of that table.
  std::string Log() {
    app_.GetLog()->Flush();
    return testsupport::LogFileAsUtf8(dir_.Posix("log.txt"));
  }

  // The category tables of a database file as sqlite3 dumps them.
  static std::string CategoryTables(const std::string& database) {
    // sqlite3 runs as a process of its own, so the dump shows what is committed to the file and
    // not what the engine holds in memory.
    return testsupport::ToolOutputOnce({"sqlite3", database, ".dump b4trkc1 b4trkc4 groupdd"});
  }

  // Its counts and outcome describe the last run only; the tables rely on this when they compare
  // CreatedCount after each case.
  CRKIEGroupsImport module_;
  // Null until OpenTarget runs. The fixture owns it and TearDown closes it.
  std::unique_ptr<CRKEngine5> target_;
};

// Works in three steps: import with one volume unknown, import again with it known, then compare
// the two databases through the engine and in their files. The engine's view comes first because
// the last step rewrites the source's definition.
TEST_F(GroupsImportTest, AnExportedTreeImportsAsItWasAndASecondImportOnlyGrowsTheAssignments) {
  ASSERT_TRUE(Export({1, keywords_, system_}, GroupsPreset::ExportFiles | GroupsPreset::ExportSubCategories, "all.rkcsx"));
  // c.jpg's folder is not yet on its volume here: its assignment waits.
  OpenTarget();
  std::vector<UINT> all;
  target_->GetGroups(all);
  // The new database brings categories of its own, so the later totals are counted from this
  // number and not from zero.
  const size_t standard = all.size();
  const CString file(dir_.Win(u"all.rkcsx").c_str());
  ASSERT_TRUE(Import(file, ImportPreset::ImportFiles)) << Log();
  // Nine categories are in the file: the seven paths listed further down plus "Holiday" and "To
  // do". Two of them, "Unassigned Files" and "Uncategorized Files", are in the new database from
  // the start, which leaves 7 to create.
  EXPECT_EQ(module_.CreatedCount(), 7u) << "the two standard categories exist already";
  EXPECT_EQ(module_.MappedCount(), 2u);
  EXPECT_TRUE(module_.HadWarnings()) << "c.jpg could not be mapped";
  const std::string rome = "Places|Europe|Rome <old>";
  EXPECT_NE(Describe(*target_, FindPath(*target_, rome)).find("files=a.jpg,b.jpg,"), std::string::npos);
  EXPECT_EQ(Describe(*target_, FindPath(*target_, rome)).find("c.jpg"), std::string::npos);

  MapOther();
  ASSERT_TRUE(Import(file, ImportPreset::ImportFiles)) << Log();
  EXPECT_EQ(module_.CreatedCount(), 0u) << "every category is found under its parent";
  // The count covers the files mapped in this run, not the assignments that are new: a.jpg and
  // b.jpg are mapped again and c.jpg joins them, 2 + 1 = 3.
  EXPECT_EQ(module_.MappedCount(), 3u);
  EXPECT_FALSE(module_.HadWarnings());
  for (const std::string path : {"Unassigned Files", "Uncategorized Files", "Places", "Places|Europe", rome.c_str(),
                                 "Recent", "By keyword"}) {
    SCOPED_TRACE(path);
    ASSERT_NE(FindPath(*target_, path), 0u);
    EXPECT_EQ(Describe(*target_, FindPath(*target_, path)), Describe(*engine_, FindPath(*engine_, path)));
  }
  // Their parents were not written: both stand at the top now.
  EXPECT_EQ(Describe(*target_, FindPath(*target_, "Holiday")), Describe(*engine_, keywordChild_));
  EXPECT_EQ(Describe(*target_, FindPath(*target_, "To do")), Describe(*engine_, systemChild_));
  target_->GetGroups(all);
  EXPECT_EQ(all.size(), standard + 7) << "the new database's own and the seven made";

  // As the files hold them: one data-driven definition, whose stored form
  // is what the exporting database's would be without its disabled level.
  VXDataGrouper::SData data;
  ASSERT_TRUE(engine_->DataGrouperManager()->GetGroupData(camera_, data));
  // Describe hides disabled levels and fractions of bounds, but the stored bytes do not. Both are
  // taken out of the source's definition so that the two blobs can be equal.
  std::erase_if(data.levels, [](const VXDataGrouper::SLevel& l) { return !l.IsEnabled(); });
  for (auto& level : data.levels)
    for (auto& [lower, upper] : level.range) {
      lower = static_cast<double>(RKCategorySchema::WholeBound(lower));
      upper = static_cast<double>(RKCategorySchema::WholeBound(upper));
    }
  // Stored again by the engine, so that the same code writes the source's bytes and the target's.
  // This changes the source database, so a check of its original definition has to come before.
  ASSERT_TRUE(engine_->DataGrouperManager()->SetGroupData(camera_, data));
  // The row is found by category id, which differs between the databases: camera_ in the source,
  // the id of the path "By keyword" in the target.
  const auto definition = [](const std::string& database, UINT id) {
    return testsupport::ToolOutputOnce(
        {"sqlite3", database, "SELECT hex(bdata) FROM groupdd WHERE oid = " + std::to_string(id)});
  };
  const std::string source = definition(dir_.Posix("categories.rkd5"), camera_);
  // Guards the comparison below: without it, two empty answers, from a missing row for instance,
  // would count as equal.
  EXPECT_GT(source.size(), 100u);
  EXPECT_EQ(definition(dir_.Posix("target.rkd5"), FindPath(*target_, "By keyword")), source);
  EXPECT_EQ(testsupport::ToolOutputOnce({"sqlite3", dir_.Posix("target.rkd5"), "SELECT count(*) FROM b4trkc4"}),
            std::to_string(standard + 7) + "\n");
}

// The cases run in order on one database, and none is undone. The created counts hold only while a
// case uses names that no earlier case has made, so a new case needs names of its own.
TEST_F(GroupsImportTest, TheSchemaFilesEdgeCases) {
  ASSERT_EQ(engine_->GetFolder(engine_->GetFileFolder(ids_[1]), nullptr), 10001u);
  // Two files of one checksum: a and b.
  CRKCatFile5 b;
  ASSERT_EQ(engine_->GetFile(ids_[1], &b), 10001u);
  b.Properties().CRC = 0x0BADF00D;
  ASSERT_EQ(engine_->SetFile(&b, false, 0), 10001u);
  // Gives the category a thumbnail to lose: the unmapped-thumbnail case expects 0 after the
  // import, which would prove nothing if it had been 0 before.
  Change(recent_, [&](CRKGroup5& g) { g.Thumbnail() = ids_[0]; });
  struct Case {
    const char* file;
    DWORD options;
    UINT created;
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {"case-sibling", 0, 1,
       [&] {
         // Names are told apart by case: "places" is created next to "Places", and the old
         // category keeps its id.
         EXPECT_NE(FindPath(*engine_, "places"), 0u);
         EXPECT_EQ(FindPath(*engine_, "Places"), places_);
       }},
      {"keep-description", 0, 0,
       [&] {
         // The import creates nothing because the category exists, and the description already in
         // the database is still there afterwards.
         EXPECT_EQ(Describe(*engine_, places_),
                   "Places desc=Where the pictures were taken & why expr= icon=-1 thumb=0 seq=0 coding=0 flags=0 files=");
       }},
      {"root-parent", 0, 1, [&] { EXPECT_NE(FindPath(*engine_, "From the root"), 0u); }},
      {"top-inherit", 0, 2,
       [&] {
         // Colour coding 2 is "inherit", and the mask 0xC covers both ways of unassigning, 0x4 and
         // 0x8. At the top level both settings fall back to 0; the child one level down keeps 2
         // and 0x8.
         const CRKGroup5 top = grouptaskstest::Record(*engine_, FindPath(*engine_, "Top"));
         EXPECT_EQ(top.ColorCodeSettings(), 0u) << "inherit needs a parent";
         EXPECT_EQ(top.Flags() & 0xC, 0u) << "so does unassigning from the parent";
         const CRKGroup5 child = grouptaskstest::Record(*engine_, FindPath(*engine_, "Top|Child"));
         EXPECT_EQ(child.ColorCodeSettings(), 2u);
         EXPECT_EQ(child.Flags() & 0xC, 0x8u);
       }},
      {"checksum-first", ImportPreset::ImportFiles | ImportPreset::MatchByChecksum, 1,
       [&] {
         EXPECT_NE(Describe(*engine_, FindPath(*engine_, "By checksum")).find("files=a.jpg,"), std::string::npos)
             << Describe(*engine_, FindPath(*engine_, "By checksum"));
         // Two files carry the checksum, yet one is mapped: the first match is taken and b.jpg is
         // not assigned as well.
         EXPECT_EQ(module_.MappedCount(), 1u);
       }},
      {"unmapped-files", ImportPreset::ImportFiles, 1,
       [&] {
         EXPECT_TRUE(module_.HadWarnings());
         const std::string log = Log();
         EXPECT_EQ(testsupport::LogLinesWith(log, "Listing first 200 files"), 1u);
         std::string listed;
         // Builds "1000,1001,...,1199", which is 200 ids. A line with a longer list would contain
         // this text too, so the limit is shown only by the second search, which adds ",1200" and
         // must find nothing.
         for (int i = 0; i < 200; ++i) listed += (i ? "," : "") + std::to_string(1000 + i);
         EXPECT_EQ(testsupport::LogLinesWith(log, listed), 1u);
         EXPECT_EQ(testsupport::LogLinesWith(log, listed + ",1200"), 0u) << "200 ids at most";
       }},
      {"later-formula", 0, 2,
       [&] {
         // Both categories come from the same file, and "Before" has a formula that names "After".
         // It can be kept only if the formula is resolved when "After" exists.
         EXPECT_EQ(Utf8(grouptaskstest::Record(*engine_, FindPath(*engine_, "Before")).Expression(engine_->Catalog())),
                   "\"After\"");
       }},
      {"unmapped-thumbnail", ImportPreset::ImportFiles, 0,
       [&] { EXPECT_EQ(grouptaskstest::Record(*engine_, recent_).Thumbnail(), 0u); }},
      {"invalid-formula", 0, 1,
       [&] {
         // An invalid formula costs only the formula. The category is created with its
         // description, the import still returns true, and the log names the category.
         const CRKGroup5 bad = grouptaskstest::Record(*engine_, FindPath(*engine_, "Bad formula"));
         EXPECT_EQ(Utf8(bad.Expression(engine_->Catalog())), "") << "imported without it";
         EXPECT_EQ(Utf8(bad.Description()), "kept");
         EXPECT_EQ(testsupport::LogLinesWith(Log(), "Invalid expression for category 'Bad formula'"), 1u);
       }},
      {"parent-loop", 0, 3,
       [&] {
         // Only an earlier category of the file is a parent: B's is A, A's and the third's none.
         for (const char* path : {"Loop A", "Loop A|Loop B", "Own parent"}) EXPECT_NE(FindPath(*engine_, path), 0u) << path;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A reader that followed a loop of parents without end would hang the test run; the watchdog
    // puts a limit on each case.
    testsupport::Watchdog watchdog(c.file, 60);
    const std::string path = std::string(IMPORTEXPORT_TEST_DATA) + "/import/" + c.file + ".rkcsx";
    EXPECT_TRUE(Import(CString(plat::FromUtf8(path).c_str()), c.options)) << Log();
    EXPECT_EQ(module_.CreatedCount(), c.created);
    c.check();
  }
}

TEST_F(GroupsImportTest, TheDefaultCategoriesComeWithoutFilesMessageOrCancel) {
  // The assignments are exported on purpose. Together with MapOther, which makes c.jpg known as
  // well, this means that a missing ".jpg" later comes from the import leaving files out and not
  // from files it could not map.
  ASSERT_TRUE(Export({1}, GroupsPreset::ExportFiles | GroupsPreset::ExportSubCategories, "system-en.rkcsx"));
  OpenTarget();
  MapOther();
  // ImportCategories is static and takes only a path, so the manager has to come from the
  // application.
  ASSERT_TRUE(app_.CreateIEManagerForTesting());
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(40, 40, 680, 520),
                             nullptr, 0));
  // A message would wait for an answer that never comes.
  testsupport::Watchdog watchdog("the default categories' import", 120);
  ASSERT_TRUE(CRKIEGroupsImport::ImportCategories(CString(dir_.Win(u"system-en.rkcsx").c_str()))) << Log();
  EXPECT_NE(FindPath(*target_, "Places|Europe|Rome <old>"), 0u);
  EXPECT_EQ(Describe(*target_, FindPath(*target_, "Places|Europe|Rome <old>")).find(".jpg"), std::string::npos)
      << "no file assignments";
  // Quiet: a manager that reports a cancel at every ask does not stop it.
  CancellingManager cancelling;
  // With 0 the manager reports a cancel from the first ask on. The owner window is passed as well,
  // so both reasons for a run to stop or to speak are present and the quiet option has to override
  // them.
  cancelling.cancelAfter = 0;
  EXPECT_TRUE(Import(CString(dir_.Win(u"system-en.rkcsx").c_str()), ImportPreset::ImportQuiet, &cancelling, &owner));
  EXPECT_EQ(module_.LastOutcome(), CRKIEGroupsImport::EOutcome::eDone);
  owner.DestroyWindow();
}

// Each case writes its own file, and the categories it made are found by comparing the id lists
// before and after. The cases share one database and build up on each other.
TEST_F(GroupsImportTest, CategorySetFilesAsTheRecordsAndPacksSay) {
  struct Case {
    const char* what;
    std::string text;
    bool result;
    std::vector<std::string> made;  // full names, in the order of their ids
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {"an empty line in part 1 fails the import, the other records are made",
       "One;;first\n\nTwo;;second\n", false, {"One", "Two"}, [] {}},
      {"sort sequence, then path; A.B makes A first with name and parent only",
       "Zeta;;;;;1\nAlpha.Beta;;the beta;ff0000;2;3\nGamma;;;;;1\n", true,
       {"Gamma", "Zeta", "Alpha", "Alpha|Beta"},
       [&] {
         EXPECT_EQ(Describe(*engine_, FindPath(*engine_, "Alpha")),
                   "Alpha desc= expr= icon=-1 thumb=0 seq=0 coding=0 flags=0 files=");
         // The record's fields are path, formula, description, colour, flags and sequence. Flags 2
         // become 8194 because the colour adds 0x2000, the background bit. The colour ff0000 is
         // hexadecimal with blue in the high byte, so it prints as #0000ff. The sequence is 3.
         EXPECT_EQ(Describe(*engine_, FindPath(*engine_, "Alpha|Beta")),
                   "Beta desc=the beta expr= icon=-1 thumb=0 seq=3 coding=1 flags=8194 back=#0000ff files=");
       }},
      {"a data-driven child is not made, its parents are",
       "Made.Generated;;;;8000;0\n", true, {"Made"}, [&] { EXPECT_EQ(FindPath(*engine_, "Made|Generated"), 0u); }},
      {"a formula with dots between the levels; quoted ';' and line breaks are text",
       "Linked;\"Places.Europe\";|a;b\nc|\n", true, {"Linked"},
       [&] {
         const CRKGroup5 linked = grouptaskstest::Record(*engine_, FindPath(*engine_, "Linked"));
         // The file writes the levels with a dot, the stored formula has "|" between them.
         EXPECT_EQ(Utf8(linked.Expression(engine_->Catalog())), "\"Places|Europe\"");
         EXPECT_EQ(Utf8(linked.Description()), "a;b\nc");
       }},
      {"a pack's files by folder and name; a line with two '|' is wrong",
       "Packed;;\n[Packed]\n" + plat::ToUtf8(dir_.Win(u"src\\a.jpg")) + "|1|VOL-ONE|2712847316\nbroken|1|x\n",
       true, {"Packed"},
       [&] {
         EXPECT_NE(Describe(*engine_, FindPath(*engine_, "Packed")).find("files=a.jpg,"), std::string::npos);
         // A pack line needs four parts. The one with three is logged and passed over; the import
         // still succeeds and the good line before it is mapped.
         EXPECT_EQ(testsupport::LogLinesWith(Log(), "Wrong format in line 'broken|1|x'"), 1u);
         EXPECT_EQ(module_.MappedCount(), 1u);
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The number in the name is the case's position, and the repeat at the end imports set3.rkcs,
    // the fourth case. A case inserted before that one shifts the numbers and changes which file
    // is repeated.
    const std::string name = "set" + std::to_string(n++) + ".rkcs";
    dir_.Write(name, c.text);
    std::vector<UINT> before;
    engine_->GetGroups(before);
    // A false result does not mean that nothing was kept: the first case returns false and still
    // leaves "One" and "Two" in the database. This differs from a cancelled or stopped run, which
    // is rolled back.
    EXPECT_EQ(ImportTestFile(name, ImportPreset::ImportFiles), c.result) << Log();
    std::vector<UINT> after;
    engine_->GetGroups(after);
    std::vector<std::string> made;
    // The ids are visited in the order GetGroups gives, so the comparison covers the order of
    // creation too: "Gamma" and "Zeta" with sequence 1 come before "Alpha" and "Beta", whose
    // record has 3.
    for (const UINT id : after)
      if (std::find(before.begin(), before.end(), id) == before.end()) {
        CString full;
        engine_->GetFullGroupName(id, full, u"|");
        made.push_back(Utf8(full));
      }
    EXPECT_EQ(made, c.made);
    EXPECT_EQ(module_.CreatedCount(), c.made.size());
    c.check();
  }
  // A preset's target takes the records below it.
  dir_.Write("under.rkcs", "Under.Deeper;;\n");
  {
    std::unique_ptr<CRKImportExport::SPreset> made(module_.CreatePreset());
    auto& preset = dynamic_cast<ImportPreset&>(*made);
    preset.File = CString(dir_.Win(u"under.rkcs").c_str());
    preset.Options = 0;
    preset.Target = places_;
    EXPECT_TRUE(module_.Run(manager_.get(), nullptr, nullptr, &preset, nullptr, u"")) << Log();
    EXPECT_NE(FindPath(*engine_, "Places|Under|Deeper"), 0u);
  }
  // Again: everything is found; the formula is set again.
  Change(FindPath(*engine_, "Linked"), [&](CRKGroup5& g) { g.SetExpression(engine_->Catalog(), u""); });
  EXPECT_TRUE(ImportTestFile("set3.rkcs", 0)) << Log();
  EXPECT_EQ(module_.CreatedCount(), 0u);
  EXPECT_EQ(Utf8(grouptaskstest::Record(*engine_, FindPath(*engine_, "Linked")).Expression(engine_->Catalog())),
            "\"Places|Europe\"");
}

// The third case needs the first: "North" and "Lakes" exist by then, so only "Hills" is new. The
// second case also mixes line ends and has an empty line, a line of spaces and a last line without
// a line break; none of these makes a category.
TEST_F(GroupsImportTest, TabIndentedListsPlaceEachLineByItsTabs) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> made;
  };
  const std::vector<Case> cases = {
      {"two levels up: a line without TAB after one with two is at the top",
       "North\n\tLakes\n\t\tDeep\nSouth\n", {"North", "North|Lakes", "North|Lakes|Deep", "South"}},
      {"three TABs below a line without TAB: its child", "East\n\t\t\tCoast\r\n\r\n  \nWest", {"East", "East|Coast", "West"}},
      {"a line of an existing category adds nothing below it", "North\n\tLakes\n\tHills\n", {"North|Hills"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "list" + std::to_string(n++) + ".txt";
    dir_.Write(name, c.text);
    std::vector<UINT> before;
    engine_->GetGroups(before);
    EXPECT_TRUE(ImportTestFile(name, 0)) << Log();
    std::vector<UINT> after;
    engine_->GetGroups(after);
    std::vector<std::string> made;
    for (const UINT id : after)
      if (std::find(before.begin(), before.end(), id) == before.end()) {
        CString full;
        engine_->GetFullGroupName(id, full, u"|");
        made.push_back(Utf8(full));
      }
    EXPECT_EQ(made, c.made);
  }
  // The list itself carries no colour coding, so the 2 is set by the import for a category below
  // another one.
  EXPECT_EQ(grouptaskstest::Record(*engine_, FindPath(*engine_, "North|Lakes")).ColorCodeSettings(), 2u)
      << "a sub-category inherits the colour coding";
}

// 2,000 categories in each format: a cancel half-way and a reader stopped at
// its last record leave the category tables as they were.
TEST_F(GroupsImportTest, ACancelledOrStoppedImportLeavesTheCategoryTablesAsTheyWere) {
  // First an existing category made data-driven: a rollback takes the definition back too.
  std::string schema =
      "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<category_schema><categories>\n"
      "<cat oid='9999'><parent>0</parent><name>Recent</name><data><level>"
      "<tag>XMP::Lightroom\\hierarchicalSubject\\HierarchicalSubject\\0</tag><flag>Enabled</flag>"
      "<datatype>text</datatype></level></data></cat>\n";
  std::string set, list;
  for (int i = 0; i < 2000; ++i) {
    const std::string name = "Bulk " + std::to_string(i);
    // Groups of ten: the first of each stands at the top, the other nine are its children. The oid
    // is i + 1, so for i = 23 the parent is 2 * 10 + 1 = 21, the oid of "Bulk 20". A parent of 0
    // means the top.
    const int parent = i % 10 ? (i / 10) * 10 + 1 : 0;
    schema += "<cat oid='" + std::to_string(i + 1) + "'><parent>" + std::to_string(parent) + "</parent><name>" + name +
              "</name><desc>d</desc><expression>&quot;Places&quot;</expression></cat>\n";
    // The same tree in the other notations. For i = 23 the parent's number is 21 - 1 = 20, giving
    // "Bulk 20.Bulk 23" here and "Bulk 23" behind one TAB in the list.
    set += (parent ? "Bulk " + std::to_string(parent - 1) + "." : std::string()) + name + ";\"Places\";d\n";
    list += (i % 10 ? "\t" : "") + name + "\n";
  }
  schema += "</categories></category_schema>\n";
  dir_.Write("bulk.rkcsx", schema);
  dir_.Write("bulk.rkcs", set);
  dir_.Write("bulk.txt", list);
  struct Case {
    const char* file;
    int cancelAfter;  // asks of the manager before it reports the cancel; -1: never
    bool stopAtLast;
    CRKIEGroupsImport::EOutcome outcome;
    size_t last;  // the index of the last record
  };
  using O = CRKIEGroupsImport::EOutcome;
  // The schema file has one record more, the existing "Recent" in front, so its last index is 2000
  // and that of the others 1999. The number of asks let through differs by format, 28 or 0, and
  // has to be chosen so that the cancel still comes after index 900.
  const Case cases[] = {{"bulk.rkcsx", 28, false, O::eCancelled, 2000}, {"bulk.rkcsx", -1, true, O::eFailed, 2000},
                        {"bulk.rkcs", 0, false, O::eCancelled, 1999},   {"bulk.rkcs", -1, true, O::eFailed, 1999},
                        {"bulk.txt", 0, false, O::eCancelled, 1999},    {"bulk.txt", -1, true, O::eFailed, 1999}};
  const std::string database = dir_.Posix("categories.rkd5");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.stopAtLast ? " stopped at the last record" : " cancelled"));
    const std::string before = CategoryTables(database);
    // An empty dump would equal another empty dump; this makes sure that the table is really in
    // the text.
    ASSERT_NE(before.find("b4trkc4"), std::string::npos);
    CancellingManager manager;
    manager.cancelAfter = c.cancelAfter;
    size_t reached = 0;
    // The hook is called with the index of a record. It notes how far the import got and, at the
    // last record, throws as a failing engine would; the module has to turn that into a false
    // result and eFailed.
    module_.SetRowHookForTesting([&](size_t index) {
      reached = std::max(reached, index);
      if (c.stopAtLast && index == c.last) throw std::runtime_error("the engine gave up");
    });
    EXPECT_FALSE(ImportTestFile(c.file, 0, &manager));
    // The hook refers to variables of this loop pass, so it must be gone before they are.
    module_.SetRowHookForTesting(nullptr);
    EXPECT_EQ(module_.LastOutcome(), c.outcome);
    EXPECT_EQ(module_.CreatedCount(), 0u);
    // Shows that there was work to roll back. If the import had stopped at the first record, the
    // unchanged tables would prove little.
    EXPECT_GT(reached, 900u) << "the reader got half-way at least";
    EXPECT_EQ(CategoryTables(database), before);
    EXPECT_EQ(FindPath(*engine_, "Bulk 0"), 0u) << "the catalogue's memory follows the rollback";
    VXDataGrouper::SData definition;
    EXPECT_FALSE(engine_->DataGrouperManager()->GetGroupData(recent_, definition)) << "and so does the definitions' cache";
    EXPECT_FALSE(grouptaskstest::Record(*engine_, recent_).IsDDRoot());
  }
  // Nothing in the way: all of it comes.
  EXPECT_TRUE(ImportTestFile("bulk.rkcsx", 0)) << Log();
  // The same schema file that was cancelled and stopped before is now imported whole, so those
  // failures did not come from its content. "Recent" existed already, which makes it 2,000 and not
  // 2,001.
  EXPECT_EQ(module_.CreatedCount(), 2000u);
  VXDataGrouper::SData definition;
  EXPECT_TRUE(engine_->DataGrouperManager()->GetGroupData(recent_, definition));
  EXPECT_EQ(Utf8(grouptaskstest::Record(*engine_, FindPath(*engine_, "Bulk 0|Bulk 1")).Expression(engine_->Catalog())),
            "\"Places\"");
}

// With a window the run tells how it ended, once: the completion message
// only for an import that was kept.
TEST_F(GroupsImportTest, WithAWindowTheRunSaysHowItEnded) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(40, 40, 680, 520),
                             nullptr, 0));
  dir_.Write("shown.txt", "Shown\n\tBelow\n");
  const CString file(dir_.Win(u"shown.txt").c_str());
  const std::string shownFile = Utf8(ShownPath(file));
  const std::string shownDatabase = Utf8(ShownPath(engine_->DB().GetFileName()));
  struct Case {
    const char* what;
    CString file;
    int cancelAfter;
    bool readTransaction;
    bool result;
    std::vector<std::string> said;  // caption, then content, of each message
    size_t made;
  };
  // An empty text in the second place means a message with a caption only. The third case reads
  // the same good file as the others, so its failure comes from the open read transaction alone.
  const std::vector<Case> cases = {
      {"the file is missing", CString(dir_.Win(u"gone.txt").c_str()), -1, false, false,
       {"The file " + Utf8(ShownPath(CString(dir_.Win(u"gone.txt").c_str()))) + " does not exist or cannot be read.", ""},
       0},
      {"cancelled", file, 0, false, false,
       {"The categories of " + shownFile + " were not imported.",
        "The import was cancelled. The database was left as it was."},
       0},
      {"the database cannot be written now", file, -1, true, false,
       {"The database " + shownDatabase + " could not be written.",
        "The categories were not imported: another task holds the database. Try again once it has ended."},
       0},
      {"imported", file, -1, false, true, {"The categories were imported.", "2 categories were created and 0 files were mapped."}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> said;
    testsupport::ModalScript script;
    // Returns false every time, so the script goes on watching after the first answer. A second
    // message would be answered too and then show up as two more texts in "said".
    script.step = [&] {
      if (dialogscript::MessageUp()) {
        std::string caption, content;
        dialogscript::AnswerMessage(&caption, &content)();
        said.push_back(caption);
        said.push_back(content);
      }
      return false;
    };
    script.Start();
    testsupport::Watchdog watchdog(c.what, 120);
    CancellingManager manager;
    manager.cancelAfter = c.cancelAfter;
    std::vector<UINT> before;
    engine_->GetGroups(before);
    {
      // A write scope inside a read one of the same thread is refused at once.
      CSQLiteTransaction reading(&engine_->DB(), false, u"test", __LINE__);
      if (c.readTransaction) ASSERT_TRUE(reading.BeginTrans(false, true));
      EXPECT_EQ(Import(c.file, 0, &manager, &owner), c.result);
    }
    // The script is stopped before its results are read; its step refers to "said", which lives
    // only for this pass.
    script.DestroyWindow();
    EXPECT_EQ(said, c.said);
    std::vector<UINT> after;
    engine_->GetGroups(after);
    EXPECT_EQ(after.size(), before.size() + c.made);
  }
  owner.DestroyWindow();
}

// Without a preset the option dialog asks, the dropped file filled in; its
// choice is stored and run. The manager offers the module.
TEST_F(GroupsImportTest, WithoutAPresetTheDialogAsksForTheDroppedFile) {
  ASSERT_NE(manager_->FindModule(CRKIEGroupsImport::kModuleId), nullptr);
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(40, 40, 680, 520),
                             nullptr, 0));
  dir_.Write("dropped.txt", "Dropped\n");
  const CString dropped(dir_.Win(u"dropped.txt").c_str());
  std::string shown, caption, content;
  size_t next = 0;
  // Two steps, each tried again until it returns true: wait for the option dialog and press OK,
  // then answer the completion message.
  std::vector<dialogscript::Action> steps{
      [&] {
        CWnd* dialog = CWnd::FromHandlePermanent(::GetActiveWindow());
        if (!dialog || !::GetDlgItem(dialog->m_hWnd, CDlgImpExpGroupsImport::kIDFile)) return false;
        CString text;
        dialog->GetDlgItemTextW(CDlgImpExpGroupsImport::kIDFile, text);
        shown = Utf8(text);
        // Posted and not sent, so the step returns before the dialog handles OK. The import and
        // its message then run outside this step, and the next one can answer.
        dialog->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return true;
      },
      [&] { return dialogscript::MessageUp() && dialogscript::AnswerMessage(&caption, &content)(); }};
  testsupport::ModalScript script;
  script.step = [&] {
    // One step at most per call, in order. The script reports that it is done when the last one
    // has succeeded.
    if (next < steps.size() && steps[next]()) ++next;
    return next == steps.size();
  };
  script.Start();
  testsupport::Watchdog watchdog("a category import through its option dialog", 120);
  SExecutionContext context;
  context.type = exctHDROP;
  context.strings = {dropped};
  // The preset is null and the context holds the dropped file: this is what makes the module open
  // the dialog instead of starting at once.
  EXPECT_TRUE(module_.Run(manager_.get(), &owner, nullptr, nullptr, &context, u"")) << Log();
  script.DestroyWindow();
  EXPECT_EQ(shown, Utf8(ShownPath(dropped)));
  EXPECT_EQ(caption, "The categories were imported.");
  EXPECT_NE(FindPath(*engine_, "Dropped"), 0u);
  // The empty name asks for the preset that a choice in the dialog is stored under. The caller
  // owns the copy it gets.
  std::unique_ptr<CRKImportExport::SPreset> stored(manager_->GetPreset(CRKIEGroupsImport::kModuleId, u""));
  auto* own = dynamic_cast<ImportPreset*>(stored.get());
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->File, dropped) << "the dialog's choice is stored";
  owner.DestroyWindow();
}

// The panel's way: the manager runs the module with a stored preset.
TEST_F(GroupsImportTest, TheManagerRunsTheModuleWithAStoredPreset) {
  dir_.Write("weekly.txt", "Weekly\n\tMonday\n");
  std::unique_ptr<CRKImportExport::SPreset> made(module_.CreatePreset());
  auto& preset = dynamic_cast<ImportPreset&>(*made);
  preset.strName = u"Weekly";
  preset.File = CString(dir_.Win(u"weekly.txt").c_str());
  ASSERT_TRUE(manager_->SavePreset(preset));
  // The name links the two calls: SavePreset stores under strName and Execute looks for the same
  // text. The run goes through the manager by module id, so the result is checked in the database
  // and not by the counts of module_.
  EXPECT_TRUE(manager_->Execute(CRKIEGroupsImport::kModuleId, nullptr, nullptr, u"Weekly", false)) << Log();
  EXPECT_NE(FindPath(*engine_, "Weekly|Monday"), 0u);
}

TEST_F(GroupsImportTest, ThePresetReadsBackAsStored) {
  std::unique_ptr<CRKImportExport::SPreset> made(module_.CreatePreset());
  auto& preset = dynamic_cast<ImportPreset&>(*made);
  EXPECT_EQ(preset.Options, 0x1u) << "a new preset imports the assignments";
  EXPECT_EQ(preset.Target, 1u);
  EXPECT_EQ(Utf8(preset.strModule), "A4D37A1C-D4DD-4BF9-B3E5-C00F77E6592E");
  preset.strName = u"Weekly";
  preset.File = u"C:\\in\\cats.rkcs";
  // These values differ from the defaults of a new preset, 0x1 and 1, so a Load that read nothing
  // would be noticed.
  preset.Options = 0x6;
  preset.Target = 42;
  CRKMemFile file(true, 1024, 1024);
  ASSERT_TRUE(preset.Store(&file));
  // Storing leaves the position at the end of the data; loading has to begin at the start.
  file.Rewind();
  std::unique_ptr<CRKImportExport::SPreset> back(module_.CreatePreset());
  ASSERT_TRUE(back->Load(&file));
  auto& read = dynamic_cast<ImportPreset&>(*back);
  EXPECT_EQ(read.strName, preset.strName);
  EXPECT_EQ(read.File, preset.File);
  EXPECT_EQ(read.Options, 0x6u);
  EXPECT_EQ(read.Target, 42u);
  LONGLONG position = 0;
  file.GetFilePosition(position);
  // Equal only if Load reads as much as Store wrote. A field written but not read, or the reverse,
  // shows here even when the compared fields agree.
  EXPECT_EQ(position, file.GetFileSize()) << "every byte read";
  read.Reset();
  EXPECT_EQ(read.Options, 0x1u);
  EXPECT_EQ(read.Target, 42u) << "a reset keeps the target";
}

// Calls the two parsing functions directly, without a database. One text holds the odd records and
// packs together, so the checks depend on the sorted order and not on the order of the lines.
TEST(CategoryLists, TheParserReadsFieldsQuotesAndPacks) {
  std::vector<SCategoryRecord3x> records;
  std::vector<SFilePack3x> packs;
  ParseCategoryText3x(u"B;f;d;zz;1G;-4\r\nA; f2 ;|x;y|;0x10;ff;;t7;t8;q;q;q;Again\nC;;;;;\n"
                      u"D\n[Cat.Sub]\nC:\\x.jpg|ab|M|12\n[Empty]\n[Last]\nC:\\y.jpg|cd|M|3",
                      records, packs);
  ASSERT_EQ(records.size(), 4u);
  // By sequence (D has fewer than 6 fields), then path.
  std::vector<std::string> paths;
  for (const auto& r : records) paths.push_back(Utf8(r.path) + "#" + std::to_string(r.sortSequence));
  // D has one field and gets sequence -1, which puts it first. The other three have 0, from "-4"
  // or an empty field, and follow by path. The line starting with A sorts as "Again", so it stands
  // at index 1 and B at index 2.
  EXPECT_EQ(paths, (std::vector<std::string>{"D#-1", "Again#0", "B#0", "C#0"})) << "a twelfth field replaces the path";
  const SCategoryRecord3x& b = records[2];
  EXPECT_FALSE(b.colorValid) << "zz is no number";
  EXPECT_EQ(b.flags, 1u) << "read up to the G";
  EXPECT_EQ(b.sortSequence, 0) << "a negative sequence reads 0";
  const SCategoryRecord3x& again = records[1];
  EXPECT_EQ(again.flags, 0xFFu);
  EXPECT_EQ(Utf8(again.text7), "t7");
  EXPECT_EQ(Utf8(again.formula), "f2");
  EXPECT_EQ(Utf8(again.description), "x;y");
  EXPECT_TRUE(again.colorValid);
  EXPECT_EQ(again.color, 0x10u);
  // Fields 9 and 10 both hold "q", which is no number, but fall back to different values: 0 and
  // -1.
  EXPECT_EQ(again.number9, 0u);
  EXPECT_EQ(again.number10, 0xFFFFFFFFu) << "field 10 reads -1 when not readable";
  ASSERT_EQ(packs.size(), 2u) << "a pack without files is dropped";
  EXPECT_EQ(Utf8(packs[0].path), "Cat|Sub");
  EXPECT_EQ(Utf8(packs[1].path), "Last");
  EXPECT_EQ(packs[1].lines.size(), 1u) << "the last line without a line break is read";

  struct Split {
    const char16_t* path;
    std::vector<std::string> levels;
  };
  // Only an empty level at the end is dropped: "A." has one level, while "A..B" keeps the empty
  // one in the middle. "." still gives one empty level and returns true; the empty path gives none
  // and returns false.
  for (const Split& c : {Split{u"A.B", {"A", "B"}}, Split{u"A..B", {"A", "", "B"}}, Split{u"A.", {"A"}},
                         Split{u"", {}}, Split{u".", {""}}}) {
    std::vector<CString> levels;
    EXPECT_EQ(SplitCategoryPath(c.path, levels), !c.levels.empty());
    std::vector<std::string> got;
    for (const CString& level : levels) got.push_back(Utf8(level));
    EXPECT_EQ(got, c.levels) << Utf8(CString(c.path));
  }
}

}  // namespace
