// The rename run over real files the test writes and catalogues, in the
// program around its main frame: one table of presets, each in its own
// folder, run in preview (disk and catalogue untouched, no failure lines,
// the same statuses and paths as the real run up to its file operations)
// and for real (statuses, files on disk, paths in the catalogue): a change
// of case, two names made unique or refused, a file already bearing the
// name, a name that ends empty, move folders (the file's own, new folders
// added to the catalogue all or last only, one that cannot be made, empty,
// relative, a ".." from a variable and one written in the template), copies (a destination taken
// before the numbers, one taken just before the copy, version links either
// way). Then a cancel and an exception among the file operations of 50
// files: what was done is committed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/RKException.h"
#include "engine/catalog/RKRelationManager.h"
#include "src/app/dialogs/Renamer.h"
#include "src/app/settings/AppVariables.h"
#include "src/app/tests/tasks/FileTasksTestSupport.h"
#include "testsupport/FileBytes.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/LogFile.h"

namespace {

using FileOpsOp = CRenamer::SOperation;
using FileOpsRec = CRenamer::SFileRec;

FileOpsOp RenamerFileOpsOp(int type, const char16_t* text = u"", int number1 = 0, DWORD flags = 0,
                           DWORD relationDef = 0) {
  FileOpsOp op(type);
  op.strID = u"OP";
  op.strText = text;
  op.nNumber1 = number1;
  op.dwFlags = flags;
  op.dwRelationDef = relationDef;
  return op;
}

CRenamer::SPreset RenamerFileOpsPreset(std::vector<FileOpsOp> operations) {
  CRenamer::SPreset preset;
  preset.strID = u"FILEOPS";
  preset.operations = std::move(operations);
  return preset;
}

// What the callback does: at the end of phase 3 (a file written), or at a
// phase-4 record, a cancel or a throw.
struct RenamerFileOpsHook {
  std::function<void()> afterPhase3;
  UINT stopAtIndex = 0;
  bool stop = false;
  bool throwThere = false;
  const std::vector<FileOpsRec>* files = nullptr;
};

bool RenamerFileOpsCallback(const CRenamer::SCallbackData* data) {
  auto* hook = reinterpret_cast<RenamerFileOpsHook*>(data->dwCallerValue);
  if (data->nPhase == 3 && !data->pRecord && data->nPercent == 100 && hook->afterPhase3) hook->afterPhase3();
  if (data->nPhase == 4 && hook->stop && data->pRecord == &(*hook->files)[hook->stopAtIndex]) {
    if (hook->throwThere) throw CRKException(15001, 0, u"RenamerFileOpsTests.cpp", __LINE__, false);
    return false;
  }
  return true;
}

class RenamerFileOpsTest : public ::testing::Test {
 protected:
  // Every test runs in a fresh process: the catalogue's trash sets its
  // environment before the toolkit starts.
  bool Start() {
    if (!testsupport::InFreshProcess()) return false;
    program_ = std::make_unique<filetaskstest::Program>();
    EXPECT_TRUE(program_->ready);
    COrvidaApp& app = program_->framed.program.App();
    EXPECT_TRUE(app.LoadAppVariablesForTesting());
    auto& list = app.GetAppVariables()->Variables();
    for (const auto& [name, value] : {std::pair{u"city", u".."}, std::pair{u"empty", u""}}) {
      SAppVariable variable;
      variable.nType = SAppVariable::eTypeText;
      variable.strName = name;
      variable.strText = value;
      list.push_back(variable);
    }
    return program_->ready;
  }
  fileoptest::FileOpDatabase& Db() { return program_->db; }
  CRKEngine5& Engine() { return program_->db.Engine(); }

  std::vector<FileOpsRec> Records(const std::vector<UINT>& ids) {
    std::vector<FileOpsRec> files(ids.size());
    for (size_t k = 0; k < ids.size(); ++k) {
      files[k].Reset(ids[k]);
      CRKURI location;
      if (ids[k] != 0 && Engine().GetFileURI(ids[k], location) == 10001u)
        files[k].strPath = CString(location.WindowsPath().c_str());
    }
    return files;
  }
  // Every file under the folder with its content, relative, sorted.
  std::vector<std::string> DiskTree(const std::string& relative) const {
    std::vector<std::string> out;
    const std::filesystem::path base = program_->db.Folder().Posix(relative);
    for (const auto& e : std::filesystem::recursive_directory_iterator(base)) {
      if (!e.is_regular_file()) continue;
      out.push_back(std::filesystem::relative(e.path(), base).string() + "=" + testsupport::FileBytes(e.path()));
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // The records' statuses and new paths below the test's folder.
  std::string Outcome(const std::vector<FileOpsRec>& files) const {
    std::string out;
    const std::string base = plat::ToUtf8(program_->db.Folder().Win()) + "\\";
    for (const FileOpsRec& file : files) {
      std::string path = plat::ToUtf8(file.strNewName.GetString());
      if (path.compare(0, base.size(), base) == 0) path = path.substr(base.size());
      out += std::to_string(file.nStatus) + ":" + path + " ";
    }
    return out;
  }
  UINT FolderId(const std::string& relative) {
    CString path = program_->db.Win(relative);
    VXFileSystem::AppendBackslash(path);
    return Engine().GetFolderOid(path, nullptr, 0);
  }
  std::string Log() {
    return testsupport::LogFileAsUtf8(program_->framed.folder.Posix("log.txt"));
  }

  std::unique_ptr<filetaskstest::Program> program_;
};

}  // namespace

TEST_F(RenamerFileOpsTest, PresetsOverRealFilesInPreviewAndForReal) {
  if (!Start()) return;
  using O = FileOpsOp;
  SRelationDef versions;
  versions.Type = eRelationVersion;
  versions.Name = u"Copies";
  versions.Flags = SRelationDef::eFlagEnabled;
  ASSERT_TRUE(Engine().RelationManager().AddDef(versions));
  const DWORD def = versions.Oid;
  const O old = RenamerFileOpsOp(O::eTypeOriginalName);
  const O unique = RenamerFileOpsOp(O::eTypeUniqueNumber, u"-", 2);
  const O shot = RenamerFileOpsOp(O::eTypeText, u"shot");
  const auto move = [](const char16_t* folder, DWORD flags = 0) { return RenamerFileOpsOp(O::eTypeMove, folder, 0, flags); };
  const auto copy = [def](const char16_t* folder, DWORD flags = 0) {
    return RenamerFileOpsOp(O::eTypeCopy, folder, 0, flags, def);
  };
  struct Case {
    const char* name;
    std::vector<O> ops;
    std::vector<std::string> files;  // catalogued, in list order, each holding its name
    std::vector<std::string> others;  // on disk only
    // Statuses and new paths (below the test's folder, the case's folder as "@").
    std::string outcome;
    std::vector<std::string> disk;       // the case's folder afterwards
    std::vector<std::string> catalogue;  // the files' catalogue paths afterwards, in list order
    bool writeCopyTarget = false;        // the copy's destination appears after phase 3
    std::vector<std::string> folders = {};  // catalogued afterwards (relative to the case's folder)
    std::vector<std::string> notFolders = {};
    std::string diskDir = "@";  // where disk looks (below the test's folder)
  };
  const std::vector<Case> cases = {
      {"a change of case only", {old, RenamerFileOpsOp(O::eTypeUpperName)}, {"ab.jpg"}, {},
       "10:@\\AB.jpg ", {"AB.jpg=ab.jpg"}, {"@\\AB.jpg"}},
      {"two to one name, numbered in list order", {shot, unique}, {"b.jpg", "a.jpg"}, {},
       "20:@\\shot-01.jpg 20:@\\shot-02.jpg ", {"shot-01.jpg=b.jpg", "shot-02.jpg=a.jpg"},
       {"@\\shot-01.jpg", "@\\shot-02.jpg"}},
      {"two to one name without a unique number", {shot}, {"b.jpg", "a.jpg"}, {},
       "150:@\\shot.jpg 150:@\\shot.jpg ", {"a.jpg=a.jpg", "b.jpg=b.jpg"}, {"@\\b.jpg", "@\\a.jpg"}},
      {"the file bearing the name keeps it", {shot, unique}, {"a.jpg", "shot.jpg"}, {},
       "20:@\\shot-01.jpg 10:@\\shot.jpg ", {"shot-01.jpg=a.jpg", "shot.jpg=shot.jpg"},
       {"@\\shot-01.jpg", "@\\shot.jpg"}},
      {"a file on disk only is not overwritten", {shot, unique}, {"a.jpg"}, {"shot.jpg"},
       "20:@\\shot-01.jpg ", {"shot-01.jpg=a.jpg", "shot.jpg=shot.jpg"}, {"@\\shot-01.jpg"}},
      {"a name that ends empty", {old, RenamerFileOpsOp(O::eTypeRemoveDigits)}, {"123.jpg"}, {}, "151:@\\.jpg ",
       {"123.jpg=123.jpg"}, {"@\\123.jpg"}},
      {"a move into the file's own folder renames only",
       {old, RenamerFileOpsOp(O::eTypeText, u"-x"), move(u"{p0}")}, {"a.jpg"}, {}, "10:@\\a-x.jpg ",
       {"a-x.jpg=a.jpg"}, {"@\\a-x.jpg"}},
      {"a move adding every new folder", {old, move(u"{p0}\\sub\\deep", O::eFlagAddFolderPath)}, {"a.jpg"}, {},
       "10:@\\sub\\deep\\a.jpg ", {"sub/deep/a.jpg=a.jpg"}, {"@\\sub\\deep\\a.jpg"}, false, {"sub", "sub\\deep"}},
      {"a move adding the last folder", {old, move(u"{p0}\\sub\\deep", O::eFlagAddTargetFolder)}, {"a.jpg"}, {},
       "10:@\\sub\\deep\\a.jpg ", {"sub/deep/a.jpg=a.jpg"}, {"@\\sub\\deep\\a.jpg"}, false, {"sub\\deep"},
       {"sub"}},
      {"two moves, the second on the first's path and with its flags",
       {old, move(u"{p0}\\one", O::eFlagAddFolderPath), move(u"{p0}\\two", O::eFlagAddTargetFolder)}, {"a.jpg"},
       {}, "10:@\\one\\two\\a.jpg ", {"one/two/a.jpg=a.jpg"}, {"@\\one\\two\\a.jpg"}, false, {"one\\two"},
       {"one"}},
      {"a folder that cannot be made", {old, move(u"{p0}\\block\\sub")}, {"a.jpg"}, {"block"},
       "140:@\\block\\sub\\a.jpg ", {"a.jpg=a.jpg", "block=block"}, {"@\\a.jpg"}},
      {"an empty folder", {old, move(u"{Application.Variables.empty}")}, {"a.jpg"}, {}, "110:@\\a.jpg ",
       {"a.jpg=a.jpg"}, {"@\\a.jpg"}},
      {"a relative folder", {old, move(u"{Application.Variables.empty}photos\\2020")}, {"a.jpg"}, {},
       "110:@\\a.jpg ", {"a.jpg=a.jpg"}, {"@\\a.jpg"}},
      {"a '..' from a variable", {old, move(u"{p0}\\{Application.Variables.city}\\x")}, {"a.jpg"}, {},
       "110:@\\a.jpg ", {"a.jpg=a.jpg"}, {"@\\a.jpg"}},
      {"a '..' of the template is taken as written", {old, move(u"{p0}\\..\\up", O::eFlagAddTargetFolder)},
       {"a.jpg"}, {}, "10:up\\a.jpg ", {"a.jpg=a.jpg"}, {"up\\a.jpg"}, false, {}, {}, "up"},
      {"a copy whose destination is taken gets a number", {old, unique, copy(u"{p0}\\copies")}, {"a.jpg"},
       {"copies/a.jpg"}, "20:@\\a-01.jpg ", {"a-01.jpg=a.jpg", "copies/a-01.jpg=a.jpg", "copies/a.jpg=copies/a.jpg"},
       {"@\\a-01.jpg"}},
      {"a copy taken before the file operations", {old, RenamerFileOpsOp(O::eTypeText, u"-n"), copy(u"{p0}\\copies")},
       {"a.jpg"}, {}, "160:@\\a-n.jpg ", {"a.jpg=a.jpg", "copies/a-n.jpg=later"}, {"@\\a.jpg"}, true},
      {"a copy linked as a version of the file", {old, copy(u"{p0}\\v", O::eFlagRelateFileMaster | O::eFlagAddTargetFolder)}, {"a.jpg"}, {},
       "10:@\\a.jpg ", {"a.jpg=a.jpg", "v/a.jpg=a.jpg"}, {"@\\a.jpg"}},
      {"the file linked as a version of the copy", {old, copy(u"{p0}\\m", O::eFlagRelateCopyMaster | O::eFlagAddTargetFolder)}, {"a.jpg"},
       {}, "10:@\\a.jpg ", {"a.jpg=a.jpg", "m/a.jpg=a.jpg"}, {"@\\a.jpg"}},
  };
  const auto fill = [](std::string text, const std::string& folder) {
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + folder.size()))
      text.replace(at, 1, folder);
    return text;
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = "c" + std::to_string(++n);
    const UINT folder = Db().AddFolder(dir);
    std::vector<UINT> ids;
    for (const std::string& name : c.files) ids.push_back(Db().AddFile(folder, dir + "/" + name, name));
    for (const std::string& name : c.others) {
      std::filesystem::create_directories(std::filesystem::path(Db().Folder().Posix(dir + "/" + name)).parent_path());
      Db().Folder().Write(dir + "/" + name, name);
    }
    const std::vector<std::string> diskBefore = DiskTree(dir);
    const std::vector<std::string> catalogueBefore = Db().Catalogue();
    const size_t failuresBefore = testsupport::LogLinesWith(Log(), "Renamer: File");

    CRenamer renamer(&Engine(), nullptr);
    std::vector<FileOpsRec> preview = Records(ids);
    ASSERT_TRUE(renamer.RunRename(RenamerFileOpsPreset(c.ops), preview, true, nullptr, 0, nullptr)) << Log();
    EXPECT_EQ(DiskTree(dir), diskBefore);
    EXPECT_EQ(Db().Catalogue(), catalogueBefore);
    EXPECT_EQ(testsupport::LogLinesWith(Log(), "Renamer: File"), failuresBefore) << "a preview logs no failures";

    RenamerFileOpsHook hook;
    if (c.writeCopyTarget)
      hook.afterPhase3 = [&] {
        std::filesystem::create_directories(Db().Folder().Posix(dir + "/copies"));
        Db().Folder().Write(dir + "/copies/a-n.jpg", "later");
      };
    std::vector<FileOpsRec> files = Records(ids);
    EXPECT_TRUE(renamer.RunRename(RenamerFileOpsPreset(c.ops), files, false, &RenamerFileOpsCallback,
                                  reinterpret_cast<DWORD_PTR>(&hook), nullptr));
    EXPECT_EQ(Outcome(files), fill(c.outcome, dir));
    // The preview said the same, but for what only the file operations find.
    for (size_t k = 0; k < files.size(); ++k) {
      EXPECT_EQ(files[k].strNewName, preview[k].strNewName) << k;
      if (files[k].nStatus < 120 || files[k].nStatus == 150 || files[k].nStatus == 151) {
        EXPECT_EQ(files[k].nStatus, preview[k].nStatus) << k;
      }
    }
    EXPECT_EQ(DiskTree(fill(c.diskDir, dir)), c.disk);
    std::vector<std::string> catalogued;
    for (UINT id : ids) {
      CRKURI location;
      EXPECT_EQ(Engine().GetFileURI(id, location), 10001u);
      std::string path = plat::ToUtf8(location.WindowsPath());
      const std::string base = plat::ToUtf8(Db().Folder().Win()) + "\\";
      if (path.compare(0, base.size(), base) == 0) path = path.substr(base.size());
      catalogued.push_back(path);
    }
    std::vector<std::string> expectedCatalogue;
    for (const std::string& path : c.catalogue) expectedCatalogue.push_back(fill(path, dir));
    EXPECT_EQ(catalogued, expectedCatalogue);
    for (const std::string& f : c.folders) EXPECT_NE(FolderId(dir + "\\" + f), 0u) << f;
    for (const std::string& f : c.notFolders) EXPECT_EQ(FolderId(dir + "\\" + f), 0u) << f;
    for (const FileOpsRec& file : files) {
      if (file.copies.empty() || file.nStatus != 10) continue;
      ASSERT_NE(file.nCopyId, 0u) << "the copy is catalogued";
      const bool fileMaster = c.ops.back().dwFlags & O::eFlagRelateFileMaster;
      std::vector<SRelationLink> links;
      ASSERT_TRUE(Engine().RelationManager().GetManualLinks(fileMaster ? file.nFileId : file.nCopyId, links));
      ASSERT_EQ(links.size(), 1u);
      EXPECT_EQ(links[0].Oid, fileMaster ? file.nCopyId : file.nFileId);
      EXPECT_EQ(links[0].Def, def);
    }
  }
}

TEST_F(RenamerFileOpsTest, ACancelOrAnExceptionAmongTheFileOperationsCommitsWhatWasDone) {
  if (!Start()) return;
  const auto preset = RenamerFileOpsPreset({RenamerFileOpsOp(FileOpsOp::eTypeText, u"new-"),
                                            RenamerFileOpsOp(FileOpsOp::eTypeOriginalName)});
  for (const bool throwing : {false, true}) {
    SCOPED_TRACE(throwing ? "an exception" : "a cancel");
    const std::string dir = throwing ? "thrown" : "cancelled";
    const UINT folder = Db().AddFolder(dir);
    std::vector<UINT> ids;
    for (int k = 0; k < 50; ++k) {
      char name[16];
      std::snprintf(name, sizeof name, "f%02d.jpg", k);
      ids.push_back(Db().AddFile(folder, dir + "/" + name, name));
    }
    ids.push_back(0);  // no catalogued file: a failure line
    CRenamer renamer(&Engine(), nullptr);
    renamer.SetSequence(3, 1);
    std::vector<FileOpsRec> files = Records(ids);
    RenamerFileOpsHook hook;
    hook.stop = true;
    hook.stopAtIndex = 30;  // the report after the 31st file
    hook.throwThere = throwing;
    hook.files = &files;
    const size_t failures = testsupport::LogLinesWith(Log(), "failed with code 100");
    EXPECT_FALSE(renamer.RunRename(preset, files, false, &RenamerFileOpsCallback,
                                   reinterpret_cast<DWORD_PTR>(&hook), nullptr));
    std::vector<std::string> disk = Db().Disk(dir);
    size_t renamed = 0;
    for (const std::string& name : disk) renamed += name.rfind("new-", 0) == 0;
    EXPECT_EQ(renamed, 31u);
    EXPECT_EQ(disk.size(), 50u);
    // The catalogue as a fresh opening of the file reads it: committed.
    size_t catalogued = 0;
    for (const std::string& line : Db().CatalogueAsStored())
      catalogued += line.find(dir + "\\new-f") != std::string::npos;
    // The fresh opening is a new engine: the tasks work through it from now on.
    program_->framed.program.App().LendEngineForTesting(&Engine());
    Engine().UpdateQueue().Enable(false);
    EXPECT_EQ(catalogued, 31u);
    EXPECT_EQ(testsupport::LogLinesWith(Log(), "failed with code 100"), failures + 1) << "the failure lines";
    EXPECT_EQ(renamer.SequenceStart(), 3);
  }
  EXPECT_EQ(testsupport::LogLinesWith(Log(), "RenamerRun.cpp", true), 1u) << Log();
}
