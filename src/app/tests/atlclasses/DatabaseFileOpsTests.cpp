// The Database object's file operations in the program around its main
// frame, over a real catalogue of files the test writes (with a trash of
// the test's own): each member as one row of a table (arguments, the disk
// afterwards, the trash, the catalogue in memory and its rows as the
// database shell reads them, the result and the error text); no question is
// asked (a scripted answer would say so); a task of the user's stays on top
// of the undo list after every member. A folder deleted with its
// sub-folders, on disk and in the catalogue, as quietly.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "src/app/atlclasses/Database.h"
#include "src/app/atlclasses/FileScript.h"
#include "src/app/atlclasses/FilesScript.h"
#include "src/app/atlclasses/Folder.h"
#include "src/app/tasks/RKTasksFile.h"
#include "src/app/tests/atlclasses/FileScriptCatalogue.h"
#include "src/app/tests/tasks/FileTasksTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/ToolOutput.h"
#include "win32/TextConv.h"

namespace {

using Strings = std::vector<std::string>;

// The ids of the stored file rows, as the database shell reads them.
std::string DatabaseFileOpsStoredIds(const filetaskstest::Program& program) {
  std::string out = testsupport::ToolOutputOnce(
      {"sqlite3", program.db.Folder().Posix("db.rkd5"),
       "SELECT COALESCE(group_concat(oid, ' '), '') FROM (SELECT DISTINCT oid FROM b4trkc3 ORDER BY oid)"});
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::string DatabaseFileOpsIds(const std::vector<UINT>& ids) {
  std::string out;
  for (UINT id : ids) out += (out.empty() ? "" : " ") + std::to_string(id);
  return out;
}

// A text a script hands in, freed with the scope.
class DatabaseFileOpsText {
 public:
  explicit DatabaseFileOpsText(const std::u16string& text) : m_text(SysAllocStringLen(text.data(), UINT(text.size()))) {}
  ~DatabaseFileOpsText() { SysFreeString(m_text); }
  DatabaseFileOpsText(const DatabaseFileOpsText&) = delete;
  DatabaseFileOpsText& operator=(const DatabaseFileOpsText&) = delete;
  operator BSTR() const { return m_text; }

 private:
  BSTR m_text;
};

_com_ptr_t<IFile> DatabaseFileOpsFile(UINT id) {
  _com_ptr_t<IFile> file;
  file.Attach(RKNewScriptObject<CFileScript>(id));
  return file;
}

_com_ptr_t<IFiles> DatabaseFileOpsFiles(const std::vector<UINT>& ids) {
  _com_ptr_t<IFiles> files;
  files.Attach(RKNewScriptObject<CFilesScript>(ids));
  return files;
}

_com_ptr_t<IRKFolder> DatabaseFileOpsFolder(UINT id) {
  _com_ptr_t<IRKFolder> folder;
  folder.Attach(RKNewScriptObject<CFolder>(id));
  return folder;
}

// One case's own folders: "src" with a.jpg and b.jpg catalogued, "dst" empty.
struct DatabaseFileOpsPlace {
  std::string dir;
  UINT src = 0, dst = 0;
  UINT a = 0, b = 0;
  BSTR DstPath() const { return path; }
  BSTR path = nullptr;
  // The same folder as a script on this system writes it: "/tmp/.../dst".
  BSTR posixPath = nullptr;
};

struct DatabaseFileOpsCase {
  const char* member;
  std::function<HRESULT(IDatabase&, const DatabaseFileOpsPlace&)> call;
  Strings src, dst;   // the folders' names afterwards
  Strings trashed;    // relative to the case's folder
  Strings catalogue;  // "a=src\a.jpg" ...: each file by its name, where the catalogue has it
};

}  // namespace

TEST(DatabaseFileOps, EachMemberDoesWhatTheProgramsCommandDoesWithoutAQuestionAndOffTheUndoList) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1,1,1,1,1");
  filetaskstest::Program program;
  ASSERT_TRUE(program.ready);
  CRegisteredLibraryForTesting library(program.db.Folder().Posix("classes.reg"));
  _com_ptr_t<IDatabase> database;
  database.Attach(RKNewScriptObject<CDatabase>());

  // A task of the user's: a rename the Undo command offers.
  const UINT keepFolder = program.db.AddFolder("keep");
  const UINT kept = program.db.AddFile(keepFolder, "keep/user.jpg");
  auto* user = new CRKTaskFile(false);
  ASSERT_EQ(user->RenameFile(kept, u"users.jpg", nullptr), 10001u);
  program.Manager().Add(user);
  ASSERT_EQ(program.Manager().GetTopUndo(), user);

  const auto one = [](UINT id) { return DatabaseFileOpsFile(id); };
  const auto both = [](const DatabaseFileOpsPlace& p) { return DatabaseFileOpsFiles({p.a, p.b}); };
  const DatabaseFileOpsCase cases[] = {
      {"DeleteFile", [&](IDatabase& d, const DatabaseFileOpsPlace& p) { return d.DeleteFile(one(p.a)); },
       {"b.jpg"}, {}, {"src/a.jpg"}, {"b=src\\b.jpg"}},
      {"DeleteFiles", [&](IDatabase& d, const DatabaseFileOpsPlace& p) { return d.DeleteFiles(both(p)); },
       {}, {}, {"src/a.jpg", "src/b.jpg"}, {}},
      {"RemoveFile", [&](IDatabase& d, const DatabaseFileOpsPlace& p) { return d.RemoveFile(one(p.a)); },
       {"a.jpg", "b.jpg"}, {}, {}, {"b=src\\b.jpg"}},
      {"RemoveFiles", [&](IDatabase& d, const DatabaseFileOpsPlace& p) { return d.RemoveFiles(both(p)); },
       {"a.jpg", "b.jpg"}, {}, {}, {}},
      {"CopyFile",
       [&](IDatabase& d, const DatabaseFileOpsPlace& p) { return d.CopyFile(one(p.a), DatabaseFileOpsFolder(p.dst)); },
       {"a.jpg", "b.jpg"}, {"a.jpg"}, {}, {"a=src\\a.jpg", "b=src\\b.jpg", "a=dst\\a.jpg"}},
      {"CopyFileToNamedFolder",
       [&](IDatabase& d, const DatabaseFileOpsPlace& p) { return d.CopyFileToNamedFolder(one(p.a), p.DstPath()); },
       {"a.jpg", "b.jpg"}, {"a.jpg"}, {}, {"a=src\\a.jpg", "b=src\\b.jpg", "a=dst\\a.jpg"}},
      {"CopyFiles",
       [&](IDatabase& d, const DatabaseFileOpsPlace& p) { return d.CopyFiles(both(p), DatabaseFileOpsFolder(p.dst)); },
       {"a.jpg", "b.jpg"}, {"a.jpg", "b.jpg"}, {}, {"a=src\\a.jpg", "b=src\\b.jpg", "a=dst\\a.jpg", "b=dst\\b.jpg"}},
      {"CopyFilesToNamedFolder",
       [&](IDatabase& d, const DatabaseFileOpsPlace& p) { return d.CopyFilesToNamedFolder(both(p), p.DstPath()); },
       {"a.jpg", "b.jpg"}, {"a.jpg", "b.jpg"}, {}, {"a=src\\a.jpg", "b=src\\b.jpg", "a=dst\\a.jpg", "b=dst\\b.jpg"}},
      {"MoveFile",
       [&](IDatabase& d, const DatabaseFileOpsPlace& p) { return d.MoveFile(one(p.a), DatabaseFileOpsFolder(p.dst)); },
       {"b.jpg"}, {"a.jpg"}, {}, {"a=dst\\a.jpg", "b=src\\b.jpg"}},
      {"MoveFileToNamedFolder",
       [&](IDatabase& d, const DatabaseFileOpsPlace& p) { return d.MoveFileToNamedFolder(one(p.a), p.DstPath()); },
       {"b.jpg"}, {"a.jpg"}, {}, {"a=dst\\a.jpg", "b=src\\b.jpg"}},
      {"MoveFiles",
       [&](IDatabase& d, const DatabaseFileOpsPlace& p) { return d.MoveFiles(both(p), DatabaseFileOpsFolder(p.dst)); },
       {}, {"a.jpg", "b.jpg"}, {}, {"a=dst\\a.jpg", "b=dst\\b.jpg"}},
      {"MoveFilesToNamedFolder",
       [&](IDatabase& d, const DatabaseFileOpsPlace& p) { return d.MoveFilesToNamedFolder(both(p), p.DstPath()); },
       {}, {"a.jpg", "b.jpg"}, {}, {"a=dst\\a.jpg", "b=dst\\b.jpg"}},
      {"MoveFilesToNamedFolder, its POSIX path",
       [&](IDatabase& d, const DatabaseFileOpsPlace& p) { return d.MoveFilesToNamedFolder(both(p), p.posixPath); },
       {}, {"a.jpg", "b.jpg"}, {}, {"a=dst\\a.jpg", "b=dst\\b.jpg"}},
      {"RenameFile",
       [&](IDatabase& d, const DatabaseFileOpsPlace& p) {
         return d.RenameFile(one(p.a), DatabaseFileOpsText(u"c.jpg"));
       },
       {"b.jpg", "c.jpg"}, {}, {}, {"a=src\\c.jpg", "b=src\\b.jpg"}},
  };
  int n = 0;
  for (const DatabaseFileOpsCase& c : cases) {
    SCOPED_TRACE(c.member);
    DatabaseFileOpsPlace place;
    place.dir = "case" + std::to_string(++n);
    place.src = program.db.AddFolder(place.dir + "/src");
    place.dst = program.db.AddFolder(place.dir + "/dst");
    place.a = program.db.AddFile(place.src, place.dir + "/src/a.jpg", "first");
    place.b = program.db.AddFile(place.src, place.dir + "/src/b.jpg", "second");
    const DatabaseFileOpsText target(program.db.Win(place.dir + "\\dst").str());
    place.path = target;
    const DatabaseFileOpsText posixTarget(plat::FromUtf8(program.db.Folder().Posix(place.dir + "/dst")));
    place.posixPath = posixTarget;
    const std::string before = DatabaseFileOpsStoredIds(program);

    HRESULT hr = E_UNEXPECTED;
    SetErrorInfo(0, nullptr);
    const std::string said = program.Said([&] { hr = c.call(*database, place); });
    EXPECT_EQ(hr, S_OK) << plat::ToUtf8(filescripttest::TakeThreadError().description);
    EXPECT_EQ(said, "") << "no question";
    EXPECT_EQ(program.Disk(place.dir + "/src"), c.src);
    EXPECT_EQ(program.Disk(place.dir + "/dst"), c.dst);
    Strings trashed;
    for (const std::string& path : program.db.Trashed())
      if (path.rfind(place.dir + "/", 0) == 0) trashed.push_back(path.substr(place.dir.size() + 1));
    EXPECT_EQ(trashed, c.trashed);

    // The catalogue: each file of the case's folders by the name it had.
    Strings catalogue;
    std::vector<UINT> ids;
    for (const std::string& line : program.Catalogue()) {
      const size_t eq = line.find('=');
      const UINT id = static_cast<UINT>(std::stoul(line.substr(0, eq)));
      std::string path = line.substr(eq + 1);
      const std::string prefix = place.dir + "\\";
      if (path.rfind(prefix, 0) != 0) continue;
      path = path.substr(prefix.size());
      const std::string who = id == place.a ? "a" : id == place.b ? "b" : path.substr(path.size() - 5, 1);
      catalogue.push_back(who + "=" + path);
      ids.push_back(id);
    }
    std::sort(catalogue.begin(), catalogue.end());
    Strings expected = c.catalogue;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(catalogue, expected);
    // What the file holds: the rows of the files gone are gone, the copies' rows are there.
    std::vector<UINT> all;
    program.Engine().GetFiles(all);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(DatabaseFileOpsStoredIds(program), DatabaseFileOpsIds(all)) << "before: " << before;

    EXPECT_EQ(program.Manager().UndoQueueLength(), 1u);
    EXPECT_EQ(program.Manager().GetTopUndo(), user);
  }
}

TEST(DatabaseFileOps, AFolderIsDeletedWithItsSubFoldersOnDiskAndInTheCatalogueWithoutAQuestion) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1");
  filetaskstest::Program program;
  ASSERT_TRUE(program.ready);
  CRegisteredLibraryForTesting library(program.db.Folder().Posix("classes.reg"));
  _com_ptr_t<IDatabase> database;
  database.Attach(RKNewScriptObject<CDatabase>());
  const UINT top = program.db.AddFolder("gone");
  const UINT sub = program.db.AddFolder("gone/sub", top);
  const std::vector<UINT> files = {program.db.AddFile(top, "gone/a.jpg"), program.db.AddFile(sub, "gone/sub/b.jpg")};
  const UINT other = program.db.AddFolder("stays");
  const UINT kept = program.db.AddFile(other, "stays/c.jpg");

  HRESULT hr = E_UNEXPECTED;
  const std::string said = program.Said([&] { hr = database->DeleteFolder(DatabaseFileOpsFolder(top)); });
  EXPECT_EQ(hr, S_OK) << plat::ToUtf8(filescripttest::TakeThreadError().description);
  EXPECT_EQ(said, "") << "no question";
  EXPECT_FALSE(std::filesystem::exists(program.db.Folder().Posix("gone")));
  EXPECT_EQ(program.Disk("stays"), Strings{"c.jpg"});
  for (UINT id : files) EXPECT_FALSE(program.Engine().FileExists(id)) << id;
  EXPECT_FALSE(program.Engine().FolderExists(top));
  EXPECT_FALSE(program.Engine().FolderExists(sub));
  EXPECT_TRUE(program.Engine().FileExists(kept));
  std::vector<UINT> all;
  program.Engine().GetFiles(all);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(DatabaseFileOpsStoredIds(program), DatabaseFileOpsIds(all));
  EXPECT_EQ(program.Manager().UndoQueueLength(), 0u);
}
