// The Database object's runs of stored presets and its version members:
// - the image batch processor over a catalogue of JPEG files the test
//   writes and scans, with two presets stored through the application's
//   import/export manager: a run with an output folder writes one JPEG per
//   input there (read back with vipsheader) and leaves the stored preset as
//   it was, an existing output is kept or replaced as asked, a name the
//   manager does not know is refused with [45001], and files the engine
//   cannot locate, or a run that could not write one of them, give the
//   array type without array;
// - the renamer presets of the settings store by name, sorted; the first of
//   two of one name renames the files on disk and in the catalogue, and one
//   undo step gives them their names back; a run
//   that could rename none of them is the task's failure; a name no preset
//   has opens the renamer dialog for the files;
// - manual versions over a real catalogue, read back from its SQLite file;
//   a closed-to-changes catalogue is refused before anything changes, and a
//   relation the catalogue cannot store is reported as the task's failure;
// - the relation definitions' names by type, in the manager's order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/catalog/RKRelationManager.h"
#include "src/app/atlclasses/Database.h"
#include "src/app/atlclasses/FileScript.h"
#include "src/app/atlclasses/FilesScript.h"
#include "src/app/dialogs/DlgRenamer.h"
#include "src/app/dialogs/Renamer.h"
#include "src/app/importexport/RKIEImageExport.h"
#include "src/app/tests/atlclasses/ApplicationTestSupport.h"
#include "src/app/tests/atlclasses/RegisteredLibrary.h"
#include "src/app/tests/importexport/JpegCatalogueTest.h"
#include "src/app/tests/tasks/FileTasksTestSupport.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/ToolOutput.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

namespace fs = std::filesystem;
using DatabaseRunsStrings = std::vector<std::string>;

_com_ptr_t<IFiles> DatabaseRunsFiles(const std::vector<UINT>& ids) {
  _com_ptr_t<IFiles> files;
  files.Attach(RKNewScriptObject<CFilesScript>(ids));
  return files;
}

_com_ptr_t<IFile> DatabaseRunsFile(UINT id) {
  _com_ptr_t<IFile> file;
  file.Attach(RKNewScriptObject<CFileScript>(id));
  return file;
}

_com_ptr_t<IDatabase> DatabaseRunsObject() {
  _com_ptr_t<IDatabase> database;
  database.Attach(RKNewScriptObject<CDatabase>());
  return database;
}

// The thread's error description after a failed member.
std::string DatabaseRunsError() {
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || info == nullptr) return {};
  BSTR text = nullptr;
  info->GetDescription(&text);
  std::string out = text ? plat::ToUtf8(std::u16string(text, SysStringLen(text))) : std::string();
  SysFreeString(text);
  info->Release();
  return out;
}

// ---- the batch processor

class DatabaseBatchRuns : public imageexporttest::JpegCatalogueTest {
 public:
  void SetUp() override {
    SetUpCatalogue({"a", "b", "c", "gone"}, 400, 300, u"Batch runs");
    ASSERT_TRUE(app_.CreateIEManagerForTesting());
    // Copies at half size into the preset's own folder "own", and a second preset.
    ASSERT_TRUE(Store(u"Half size", Win("own")));
    ASSERT_TRUE(Store(u"Another", Win("another")));
  }
  bool Store(const char16_t* name, const CString& folder) {
    CRKIEManager* manager = app_.GetIEManager();
    auto* module = manager ? manager->FindModule(CRKIEImageExport::kModuleId) : nullptr;
    if (module == nullptr) return false;
    std::unique_ptr<CRKImportExport::SPreset> preset(module->CreatePreset());
    auto& own = dynamic_cast<CRKIEImageExport::SMyPreset&>(*preset);
    own.strName = name;
    own.options.Format = VXPIP::eFormatJPG;
    own.options.Flags = CRKBatchProcessor::SData::KeepName | CRKBatchProcessor::SData::AddFolder;
    own.options.FolderTemplate = folder;
    own.options.ResizeMode = 10;
    own.options.Width = own.options.Height = 50;
    own.options.ResizeFlags = 0;
    return manager->SavePreset(own);
  }
  CRKBatchProcessor::SData Stored(const char16_t* name) {
    std::unique_ptr<CRKImportExport::SPreset> preset(app_.GetIEManager()->GetPreset(CRKIEImageExport::kModuleId, name));
    auto* own = dynamic_cast<CRKIEImageExport::SMyPreset*>(preset.get());
    return own ? own->options : CRKBatchProcessor::SData();
  }
  int Side(const std::string& file, const char* field) const {
    return std::atoi(testsupport::ToolOutput({"vipsheader", "-f", field, file}).c_str());
  }

  CRegisteredLibraryForTesting library_{dir_.Posix("classes.reg")};
};

TEST_F(DatabaseBatchRuns, APresetRunsIntoTheScriptsFolderAndTheStoredPresetStaysAsItWas) {
  const CRKBatchProcessor::SData before = Stored(u"Half size");
  _com_ptr_t<IDatabase> database = DatabaseRunsObject();
  const std::string out = dir_.Posix("script/out");
  apptest::Bstr name(u"Half size");
  VARIANT folder(CString(plat::FromUtf8(out).c_str()));
  VARIANT names;
  ASSERT_EQ(database->RunBatchProcessor(DatabaseRunsFiles({ids_[0], ids_[1], ids_[2]}), name, folder, VARIANT(),
                                        &names),
            S_OK);
  EXPECT_EQ(apptest::TextsOf(names), (DatabaseRunsStrings{out + "/a.jpg", out + "/b.jpg", out + "/c.jpg"}));
  for (const char* file : {"a.jpg", "b.jpg", "c.jpg"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(Side(out + "/" + file, "width"), 200);
    EXPECT_EQ(Side(out + "/" + file, "height"), 150);
  }
  EXPECT_FALSE(fs::exists(dir_.Posix("own")));
  EXPECT_TRUE(Stored(u"Half size") == before);

  // An existing output: kept when the script says so, else replaced.
  struct Case {
    const char* name;
    VARIANT skip;
    bool kept;
  };
  const Case cases[] = {{"skipped", VARIANT(true), true}, {"not given: overwritten", VARIANT(), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    { std::ofstream(out + "/a.jpg", std::ios::trunc) << "mine"; }
    VARIANT again;
    EXPECT_EQ(database->RunBatchProcessor(DatabaseRunsFiles({ids_[0]}), name, folder, c.skip, &again), S_OK);
    EXPECT_EQ(fs::file_size(out + "/a.jpg") == 4, c.kept);
    if (!c.kept) {
      EXPECT_EQ(Side(out + "/a.jpg", "width"), 200);
    }
  }
}

TEST_F(DatabaseBatchRuns, NamesAreListedSortedAndAnUnknownNameOrUnplacedFilesRunNothing) {
  _com_ptr_t<IDatabase> database = DatabaseRunsObject();
  VARIANT presets;
  ASSERT_EQ(database->GetBatchProcessorPresets(&presets), S_OK);
  // The module's unnamed default comes with the stored ones.
  EXPECT_EQ(apptest::TextsOf(presets), (DatabaseRunsStrings{"", "Another", "Half size"}));

  const std::string refused = "[45001] ";
  for (const char16_t* unknown : {u"", u"half size", u"Nothing"}) {
    SCOPED_TRACE(plat::ToUtf8(unknown));
    apptest::Bstr name(unknown);
    VARIANT names;
    EXPECT_EQ(database->RunBatchProcessor(DatabaseRunsFiles({ids_[0]}), name, VARIANT(), VARIANT(), &names), E_FAIL);
    EXPECT_EQ(DatabaseRunsError().rfind(refused, 0), 0u);
    EXPECT_EQ(names.vt, VT_EMPTY);
  }
  EXPECT_FALSE(fs::exists(dir_.Posix("own")));

  // A file the catalogue does not have and one gone from the disk.
  apptest::Bstr name(u"Half size");
  struct Case {
    const char* name;
    std::vector<UINT> ids;
  };
  const Case cases[] = {{"not catalogued", {999999}},
                        {"gone from the disk", {ids_[3]}},
                        {"one written, one gone", {ids_[0], ids_[3]}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VARIANT names;
    EXPECT_EQ(database->RunBatchProcessor(DatabaseRunsFiles(c.ids), name, VARIANT(), VARIANT(), &names), S_OK);
    EXPECT_EQ(apptest::TextsOf(names), DatabaseRunsStrings{"<no array>"});
  }
}

// ---- versions and relation definitions

class DatabaseVersionRuns : public ::testing::Test {
 protected:
  // The program, its catalogue and the definitions; in the test's own process.
  void Start() {
    program_ = std::make_unique<filetaskstest::Program>();
    ASSERT_TRUE(program_->ready);
    library_ = std::make_unique<CRegisteredLibraryForTesting>(program_->db.Folder().Posix("classes.reg"));
    const UINT folder = program_->db.AddFolder("shoot");
    for (const char* name : {"master.jpg", "v1.jpg", "v2.jpg", "other.jpg"})
      ids_.push_back(program_->db.AddFile(folder, std::string("shoot/") + name));
    // Only the test's definitions, added out of the manager's order (its
    // sequence numbers) and of the names' order.
    CRKRelationManager& relations = program_->Engine().RelationManager();
    const std::shared_ptr<const SRelationDefList> defaults = relations.Defs();
    for (const SRelationDef& def : *defaults) ASSERT_TRUE(relations.DeleteDef(def.Oid));
    struct Def {
      const char16_t* name;
      ERelationType type;
      int seq;
    };
    for (const Def& d : {Def{u"Crops", eRelationVersion, 3}, Def{u"Pairs", eRelationBuddy, 2},
                         Def{u"Edits", eRelationVersion, 1}}) {
      SRelationDef def;
      def.Name = d.name;
      def.Type = d.type;
      def.MapType = int(d.type);
      def.Seq = d.seq;
      ASSERT_TRUE(relations.AddDef(def));
    }
  }
  void TearDown() override {
    library_.reset();
    program_.reset();
  }
  // The stored manual links as "master>linked", as the database shell reads them.
  std::string Links() const {
    std::string out = testsupport::ToolOutputOnce(
        {"sqlite3", program_->db.Folder().Posix("db.rkd5"),
         "SELECT COALESCE(group_concat(moid || '>' || loid, ' '), '') FROM "
         "(SELECT moid, loid FROM rel_rel WHERE man = 1 ORDER BY moid, loid)"});
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }
  std::string Expected(const std::vector<UINT>& linked) const {
    std::string out;
    for (UINT id : linked) out += (out.empty() ? "" : " ") + std::to_string(ids_[0]) + ">" + std::to_string(id);
    return out;
  }
  void Reopen(bool readOnly) {
    program_->Engine().Close(nullptr, 0);
    ASSERT_EQ(program_->Engine().Open(program_->db.Path(), nullptr, 0, readOnly, true, false), 10001u);
  }

  std::unique_ptr<filetaskstest::Program> program_;
  std::unique_ptr<CRegisteredLibraryForTesting> library_;
  std::vector<UINT> ids_;   // master, v1, v2, other
};

TEST_F(DatabaseVersionRuns, VersionsAreMadeAndDissolvedByDefinitionNameAndRefusedAsTheRulesSay) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_NO_FATAL_FAILURE(Start());
  _com_ptr_t<IDatabase> database = DatabaseRunsObject();
  const UINT master = ids_[0];
  const std::vector<UINT> both = {master, ids_[1], ids_[2]};
  using Call = std::function<HRESULT(IDatabase&, BSTR)>;
  const Call create = [&](IDatabase& d, BSTR def) {
    return d.CreateManualVersion(DatabaseRunsFile(master), DatabaseRunsFiles(both), def);
  };
  const Call remove = [&](IDatabase& d, BSTR def) {
    return d.DeleteManualVersion(DatabaseRunsFile(master), DatabaseRunsFiles(both), def);
  };
  struct Case {
    const char* name;
    Call call;
    const char16_t* def;
    HRESULT result;
    std::vector<UINT> linked;  // afterwards
  };
  const Case cases[] = {
      {"only the master: nothing to do",
       [&](IDatabase& d, BSTR def) {
         return d.CreateManualVersion(DatabaseRunsFile(master), DatabaseRunsFiles({master}), def);
       },
       u"Edits", S_OK, {}},
      {"no versions at all",
       [&](IDatabase& d, BSTR def) {
         return d.CreateManualVersion(DatabaseRunsFile(master), DatabaseRunsFiles({}), def);
       },
       u"Edits", E_INVALIDARG, {}},
      {"a buddy definition", create, u"Pairs", E_INVALIDARG, {}},
      {"a name of another case", create, u"edits", E_INVALIDARG, {}},
      {"no master of manual versions yet", remove, u"Edits", E_INVALIDARG, {}},
      {"made", create, u"Edits", S_OK, {ids_[1], ids_[2]}},
      {"dissolved: a buddy definition", remove, u"Pairs", E_INVALIDARG, {ids_[1], ids_[2]}},
      {"dissolved", remove, u"Edits", S_OK, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    apptest::Bstr def(c.def);
    EXPECT_EQ(c.call(*database, def), c.result);
    if (c.result == E_INVALIDARG) {
      EXPECT_EQ(DatabaseRunsError(), "");
    }
    EXPECT_EQ(Links(), Expected(c.linked));
  }
  apptest::Bstr edits(u"Edits");
  ASSERT_EQ(create(*database, edits), S_OK);
  ASSERT_EQ(Links(), Expected({ids_[1], ids_[2]}));

  // Read-only: both refused before anything changes.
  Reopen(true);
  for (const auto& [name, call] : std::vector<std::pair<const char*, Call>>{{"create", create}, {"delete", remove}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(call(*database, edits), E_FAIL);
    EXPECT_EQ(DatabaseRunsError().rfind("[45010] ", 0), 0u) << DatabaseRunsError();
  }
  Reopen(false);
  EXPECT_EQ(Links(), Expected({ids_[1], ids_[2]}));

  // A catalogue that refuses the rows: the task's failure, not a success.
  testsupport::ToolOutputOnce({"sqlite3", program_->db.Folder().Posix("db.rkd5"),
                               "CREATE TRIGGER refuse_links BEFORE INSERT ON rel_rel BEGIN "
                               "SELECT RAISE(ABORT, 'refused'); END"});
  Reopen(false);
  EXPECT_EQ(database->CreateManualVersion(DatabaseRunsFile(ids_[3]), DatabaseRunsFiles({ids_[1]}), edits), E_FAIL);
  EXPECT_EQ(DatabaseRunsError().rfind("[", 0), 0u) << DatabaseRunsError();
  EXPECT_EQ(Links(), Expected({ids_[1], ids_[2]}));
}

TEST_F(DatabaseVersionRuns, DefinitionNamesComeByTypeInTheManagersOrder) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_NO_FATAL_FAILURE(Start());
  _com_ptr_t<IDatabase> database = DatabaseRunsObject();
  struct Case {
    RKRelationDefinitionTypes type;
    DatabaseRunsStrings names;
  };
  const Case cases[] = {{erdBuddy, {"Pairs"}}, {erdVersion, {"Edits", "Crops"}}, {RKRelationDefinitionTypes(2), {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    VARIANT names;
    ASSERT_EQ(database->GetRelationDefinitionNames(c.type, &names), S_OK);
    ASSERT_EQ(names.vt, VT_ARRAY | VT_VARIANT);
    ASSERT_NE(names.parray, nullptr);
    LONG upper = -2;
    ASSERT_EQ(SafeArrayGetUBound(names.parray, 1, &upper), S_OK);
    DatabaseRunsStrings got;
    for (LONG k = 0; k <= upper; ++k) {
      VARIANT item;
      ASSERT_EQ(SafeArrayGetElement(names.parray, &k, &item), S_OK);
      EXPECT_EQ(item.vt, VT_BSTR);
      got.push_back(plat::ToUtf8(item.Text().view()));
    }
    EXPECT_EQ(got, c.names);
  }
}

// ---- the renamer

class DatabaseRenamerRuns : public DatabaseVersionRuns {
 protected:
  // Two presets named "House", the first putting "first_" before the name,
  // the second "second_", "Archive", and "Same" giving every file one name
  // (without a unique number); stored in that order.
  void StorePresets() {
    CRenamer renamer;
    const auto preset = [](const char16_t* id, const char16_t* name, const char16_t* prefix, bool original = true) {
      CRenamer::SPreset made;
      made.strID = id;
      made.strName = name;
      CRenamer::SOperation text(CRenamer::SOperation::eTypeText);
      text.strText = prefix;
      made.operations = {text};
      if (original) made.operations.push_back(CRenamer::SOperation(CRenamer::SOperation::eTypeOriginalName));
      return made;
    };
    renamer.Presets() = {preset(u"H1", u"House", u"first_"), preset(u"H2", u"House", u"second_"),
                         preset(u"A1", u"Archive", u"old_"), preset(u"S1", u"Same", u"same", false)};
    ASSERT_TRUE(renamer.StorePresets());
  }
};

TEST_F(DatabaseRenamerRuns, TheFirstPresetOfTheNameRenamesOnDiskAndInTheCatalogue) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_NO_FATAL_FAILURE(Start());
  StorePresets();
  _com_ptr_t<IDatabase> database = DatabaseRunsObject();
  VARIANT presets;
  ASSERT_EQ(database->GetRenamerPresets(&presets), S_OK);
  EXPECT_EQ(apptest::TextsOf(presets), (DatabaseRunsStrings{"Archive", "House", "House", "Same"}));

  apptest::Bstr house(u"House");
  ASSERT_EQ(database->RunRenamer(DatabaseRunsFiles({ids_[1], ids_[2]}), house), S_OK);
  EXPECT_EQ(program_->Disk("shoot"), (DatabaseRunsStrings{"first_v1.jpg", "first_v2.jpg", "master.jpg", "other.jpg"}));
  CRKURI location;
  ASSERT_EQ(program_->Engine().GetFileURI(ids_[1], location), 10001u);
  EXPECT_EQ(plat::DisplayPath(location.WindowsPath()), plat::FromUtf8(program_->db.Folder().Posix("shoot/first_v1.jpg")));

  // One undo step gives both files their old names back, on disk and in the catalogue.
  ASSERT_TRUE(program_->Manager().Undo());
  EXPECT_EQ(program_->Disk("shoot"), (DatabaseRunsStrings{"master.jpg", "other.jpg", "v1.jpg", "v2.jpg"}));
  ASSERT_EQ(program_->Engine().GetFileURI(ids_[1], location), 10001u);
  EXPECT_EQ(plat::DisplayPath(location.WindowsPath()), plat::FromUtf8(program_->db.Folder().Posix("shoot/v1.jpg")));
  ASSERT_EQ(database->RunRenamer(DatabaseRunsFiles({ids_[1], ids_[2]}), house), S_OK);

  // A run that could give no file its name went to its end, renaming nothing: the task's failure.
  apptest::Bstr same(u"Same");
  EXPECT_EQ(database->RunRenamer(DatabaseRunsFiles({ids_[0], ids_[3]}), same), E_FAIL);
  EXPECT_EQ(DatabaseRunsError().rfind("[", 0), 0u) << DatabaseRunsError();
  EXPECT_EQ(program_->Disk("shoot"), (DatabaseRunsStrings{"first_v1.jpg", "first_v2.jpg", "master.jpg", "other.jpg"}));

  // Read-only: refused before anything is renamed.
  Reopen(true);
  EXPECT_EQ(database->RunRenamer(DatabaseRunsFiles({ids_[3]}), house), E_FAIL);
  EXPECT_EQ(DatabaseRunsError().rfind("[45010] ", 0), 0u) << DatabaseRunsError();
  EXPECT_EQ(program_->Disk("shoot"), (DatabaseRunsStrings{"first_v1.jpg", "first_v2.jpg", "master.jpg", "other.jpg"}));
}

TEST_F(DatabaseRenamerRuns, ANameNoPresetHasOpensTheRenamerDialogForTheFiles) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_NO_FATAL_FAILURE(Start());
  StorePresets();
  _com_ptr_t<IDatabase> database = DatabaseRunsObject();
  std::vector<UINT> shown;
  testsupport::ModalScript script;
  script.step = [&] {
    CDlgRenamer* dialog = CDlgRenamer::OpenForTesting();
    if (dialog == nullptr) return false;
    for (const CRenamer::SFileRec& file : dialog->GetFiles()) shown.push_back(file.nFileId);
    ::SendMessageW(dialog->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return true;
  };
  script.Start();
  apptest::Bstr unknown(u"house");
  EXPECT_EQ(database->RunRenamer(DatabaseRunsFiles({ids_[3], ids_[0]}), unknown), S_OK);
  script.DestroyWindow();
  EXPECT_EQ(shown, (std::vector<UINT>{ids_[3], ids_[0]}));
  EXPECT_EQ(program_->Disk("shoot"), (DatabaseRunsStrings{"master.jpg", "other.jpg", "v1.jpg", "v2.jpg"}));
}

}  // namespace
