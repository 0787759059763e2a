// The folder task on real folders and a real catalogue the test writes:
// create a three-level name below a folder (three entries), a name that
// exists (nothing, 10001, an empty protocol), a network path (never made);
// copy, move, rename and properties with their undo; delete asks with the
// first six unknown files and No keeps everything. An undo never destroys
// what the user put on disk since: a file copied into a created or copied
// folder survives, and the undo fails and empties the stacks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FileTasksTestSupport.h"
#include "engine/catalog/RKFolder5.h"
#include "src/app/tasks/RKTasksFolder.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "win32/TextConv.h"

namespace {


// The folder's location relative to the test's folder ("pics\a\"), "-" when
// the catalogue has no such folder.
std::string FolderTasksWhere(filetaskstest::Program& program, UINT id) {
  CRKFolder5 record;
  if (program.Engine().GetFolder(id, &record) != 10001u) return "-";
  const std::string base = plat::ToUtf8(program.db.Folder().Win()) + "\\";
  std::string path = plat::ToUtf8(record.URI().WindowsPath());
  return path.compare(0, base.size(), base) == 0 ? path.substr(base.size()) : path;
}

bool FolderTasksDir(const filetaskstest::Program& program, const std::string& relative) {
  return std::filesystem::is_directory(program.db.Folder().Posix(relative));
}

}  // namespace

TEST(FolderTask, CreateFoldersMakesEachMissingLevelAndItsUndoRemovesThem) {
  if (!testsupport::InFreshProcess()) return;
  filetaskstest::Program program;
  ASSERT_TRUE(program.ready);
  const UINT pics = program.db.AddFolder("pics");
  const UINT known = program.db.AddFolder("pics/known", pics);
  {
    SCOPED_TRACE("three levels below the folder");
    auto* task = new CRKTaskFolder(false);
    std::vector<UINT> made;
    ASSERT_EQ(task->CreateFolders(pics, {u" a\\b\\c "}, &made), 10001u);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(task->ProtocolSize(), 3u);
    EXPECT_TRUE(task->CanUndo());
    EXPECT_EQ(FolderTasksWhere(program, made[0]), "pics\\a\\");
    EXPECT_EQ(FolderTasksWhere(program, made[2]), "pics\\a\\b\\c\\");
    EXPECT_TRUE(FolderTasksDir(program, "pics/a/b/c"));
    program.Manager().Add(task);
    ASSERT_TRUE(program.Manager().Undo());
    EXPECT_FALSE(FolderTasksDir(program, "pics/a"));
    for (UINT id : made) EXPECT_EQ(FolderTasksWhere(program, id), "-") << id;
    EXPECT_EQ(FolderTasksWhere(program, pics), "pics\\");
  }
  struct Case {
    const char* name;
    CString folder;
  };
  const Case nothing[] = {{"a name the catalogue knows", u"known"},
                          {"a network path", u"\\\\nosuchserver\\share\\new"},
                          {"a known absolute name", CString(program.db.Win("pics\\known"))}};
  for (const Case& c : nothing) {
    SCOPED_TRACE(c.name);
    CRKTaskFolder task(false);
    std::vector<UINT> made;
    EXPECT_EQ(task.CreateFolders(pics, {c.folder}, &made), 10001u);
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(task.ProtocolSize(), 0u);
    EXPECT_TRUE(task.CanUndo());
    EXPECT_TRUE(task.Undo()) << "nothing to take back";
    EXPECT_EQ(FolderTasksWhere(program, known), "pics\\known\\");
  }
  EXPECT_EQ(program.Disk("pics"), std::vector<std::string>{"known"});
}

TEST(FolderTask, CreateUndoKeepsAFolderTheUserPutFilesIntoAndFails) {
  if (!testsupport::InFreshProcess()) return;
  filetaskstest::Program program;
  ASSERT_TRUE(program.ready);
  const UINT pics = program.db.AddFolder("pics");
  auto* task = new CRKTaskFolder(false);
  std::vector<UINT> made;
  ASSERT_EQ(task->CreateFolders(pics, {u"a\\b"}, &made), 10001u);
  ASSERT_EQ(made.size(), 2u);
  // A file copied into the upper folder after its creation.
  program.db.Folder().Write("pics/a/photo.jpg", "the user's photo");
  program.Manager().Add(task);
  EXPECT_FALSE(program.Manager().Undo());
  EXPECT_TRUE(program.db.Folder().Exists("pics/a/photo.jpg"));
  EXPECT_EQ(FolderTasksWhere(program, made[0]), "pics\\a\\") << "the folder stays in the catalogue";
  EXPECT_FALSE(FolderTasksDir(program, "pics/a/b")) << "the empty folder below it went";
  EXPECT_EQ(FolderTasksWhere(program, made[1]), "-");
  EXPECT_EQ(program.Manager().UndoQueueLength(), 0u);
  EXPECT_EQ(program.Manager().RedoQueueLength(), 0u);
}

TEST(FolderTask, CopyMoveRenameAndPropertiesAreUndone) {
  if (!testsupport::InFreshProcess()) return;
  filetaskstest::Program program;
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = program.Engine();
  const UINT src = program.db.AddFolder("src");
  const UINT x = program.db.AddFile(src, "src/x.jpg");
  const UINT y = program.db.AddFile(src, "src/y.jpg");
  const UINT dst = program.db.AddFolder("dst");
  const std::vector<std::string> before = program.Catalogue();
  {
    SCOPED_TRACE("copy");
    auto* task = new CRKTaskFolder(false);
    ASSERT_EQ(task->CopyFolders({src}, dst, nullptr), 10001u);
    EXPECT_EQ(program.Disk("dst/src"), (std::vector<std::string>{"x.jpg", "y.jpg"}));
    EXPECT_EQ(program.Catalogue().size(), 4u);
    program.Manager().Add(task);
    ASSERT_TRUE(program.Manager().Undo());
    EXPECT_EQ(program.Disk("dst"), std::vector<std::string>{});
    EXPECT_EQ(program.Catalogue(), before);
    EXPECT_EQ(program.Disk("src"), (std::vector<std::string>{"x.jpg", "y.jpg"}));
  }
  {
    SCOPED_TRACE("move");
    auto* task = new CRKTaskFolder(false);
    ASSERT_EQ(task->MoveFolders({src}, dst, nullptr), 10001u);
    EXPECT_EQ(program.Disk("dst/src"), (std::vector<std::string>{"x.jpg", "y.jpg"}));
    EXPECT_EQ(FolderTasksWhere(program, src), "dst\\src\\");
    program.Manager().Add(task);
    ASSERT_TRUE(program.Manager().Undo());
    EXPECT_EQ(FolderTasksWhere(program, src), "src\\");
    EXPECT_EQ(program.Disk("src"), (std::vector<std::string>{"x.jpg", "y.jpg"}));
    EXPECT_EQ(program.Catalogue(), before);
  }
  {
    SCOPED_TRACE("rename");
    auto* task = new CRKTaskFolder(false);
    ASSERT_EQ(task->RenameFolder(src, u"renamed"), 10001u);
    EXPECT_EQ(FolderTasksWhere(program, src), "renamed\\");
    program.Manager().Add(task);
    ASSERT_TRUE(program.Manager().Undo());
    EXPECT_EQ(FolderTasksWhere(program, src), "src\\");
    EXPECT_EQ(program.Disk("src"), (std::vector<std::string>{"x.jpg", "y.jpg"}));
    EXPECT_FALSE(FolderTasksDir(program, "renamed"));
  }
  {
    SCOPED_TRACE("properties");
    CRKFolder5 record;
    ASSERT_EQ(engine.GetFolder(src, &record), 10001u);
    record.Comment() = u"before";
    record.Thumbnail() = x;
    ASSERT_EQ(engine.SetFolder(&record, 0), 10001u);
    auto* task = new CRKTaskFolder(false);
    ASSERT_EQ(task->UpdateProperties(src), 10001u);
    ASSERT_TRUE(task->CanUndo());
    program.Manager().Add(task);
    record.Comment() = u"after";
    record.Thumbnail() = y;
    record.ColorCodeSettings() = 1;
    record.TextColor() = RGB(1, 2, 3);
    record.Flags() |= 0x4 | 0x8;
    ASSERT_EQ(engine.SetFolder(&record, 0), 10001u);
    ASSERT_TRUE(program.Manager().Undo());
    CRKFolder5 back;
    ASSERT_EQ(engine.GetFolder(src, &back), 10001u);
    EXPECT_EQ(plat::ToUtf8(back.Comment().GetString()), "before");
    EXPECT_EQ(back.Thumbnail(), x);
    EXPECT_EQ(back.ColorCodeSettings(), 0u) << "the colour coding undone too";
    EXPECT_EQ(back.Flags() & (0x4 | 0x8), 0u);
    EXPECT_EQ(back.TextColor(), COLORREF(0));
  }
  EXPECT_EQ(program.db.CatalogueAsStored(), before);
}

TEST(FolderTask, CopyUndoKeepsWhatTheUserPutIntoTheCopyAndFails) {
  if (!testsupport::InFreshProcess()) return;
  filetaskstest::Program program;
  ASSERT_TRUE(program.ready);
  const UINT src = program.db.AddFolder("src");
  program.db.AddFile(src, "src/x.jpg");
  const UINT dst = program.db.AddFolder("dst");
  auto* task = new CRKTaskFolder(false);
  ASSERT_EQ(task->CopyFolders({src}, dst, nullptr), 10001u);
  program.db.Folder().Write("dst/src/mine.jpg", "the user's");
  program.Manager().Add(task);
  EXPECT_FALSE(program.Manager().Undo());
  EXPECT_EQ(program.Disk("dst/src"), std::vector<std::string>{"mine.jpg"}) << "the copy went, the user's file stays";
  EXPECT_EQ(program.Manager().UndoQueueLength(), 0u);
}

TEST(FolderTask, DeleteAsksWithTheFirstSixUnknownFilesAndNoKeepsEverything) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "7,6");
  filetaskstest::Program program;
  ASSERT_TRUE(program.ready);
  const UINT full = program.db.AddFolder("full");
  program.db.AddFile(full, "full/known.jpg");
  for (int i = 1; i <= 7; ++i) program.db.Folder().Write("full/u" + std::to_string(i) + "&.jpg", "x");
  const UINT clean = program.db.AddFolder("clean");
  program.db.AddFile(clean, "clean/only.jpg");
  {
    SCOPED_TRACE("unknown files, answered no");
    CRKTaskFolder task(true);
    DWORD code = 0;
    const std::string said = program.Said([&] { code = task.DeleteFolder(full, nullptr, true); });
    EXPECT_EQ(code, 10010u);
    EXPECT_EQ(program.Disk("full").size(), 8u);
    EXPECT_EQ(FolderTasksWhere(program, full), "full\\");
    // Six names, each shown as it is named on disk.
    size_t names = 0;
    for (size_t at = said.find("&.jpg"); at != std::string::npos; at = said.find("&.jpg", at + 1)) ++names;
    EXPECT_EQ(names, 6u) << said;
    EXPECT_EQ(said.find("known.jpg"), std::string::npos) << said;
    EXPECT_FALSE(task.CanUndo());
  }
  {
    SCOPED_TRACE("unknown files, answered yes");
    CRKTaskFolder task(true);
    EXPECT_EQ(task.DeleteFolder(full, nullptr, true), 10001u);
    EXPECT_FALSE(FolderTasksDir(program, "full"));
    EXPECT_EQ(FolderTasksWhere(program, full), "-");
  }
  {
    SCOPED_TRACE("only catalogued files: nothing asked");
    CRKTaskFolder task(true);
    DWORD code = 0;
    const std::string said = program.Said([&] { code = task.DeleteFolders({clean}, nullptr); });
    EXPECT_EQ(code, 10001u);
    EXPECT_EQ(said, "");
    EXPECT_FALSE(FolderTasksDir(program, "clean"));
  }
  {
    SCOPED_TRACE("an empty list");
    CRKTaskFolder task(true);
    EXPECT_EQ(task.DeleteFolders({}, nullptr), 10001u);
  }
}

TEST(FolderTask, RemoveAndRelocateChangeOnlyTheCatalogue) {
  if (!testsupport::InFreshProcess()) return;
  filetaskstest::Program program;
  ASSERT_TRUE(program.ready);
  const UINT top = program.db.AddFolder("top");
  const UINT below = program.db.AddFolder("top/below", top);
  program.db.AddFile(top, "top/a.jpg");
  {
    SCOPED_TRACE("relocation without a location, by a script");
    CRKTaskFolder task(false);
    CString none;
    EXPECT_EQ(task.RelocateFolder(top, none, nullptr), 10002u);
  }
  {
    SCOPED_TRACE("relocation to the folder's new place");
    std::filesystem::rename(program.db.Folder().Posix("top"), program.db.Folder().Posix("moved"));
    CRKTaskFolder task(false);
    CString location(program.db.Win("moved\\"));
    EXPECT_EQ(task.RelocateFolder(top, location, nullptr), 10001u);
    EXPECT_EQ(FolderTasksWhere(program, top), "moved\\");
    EXPECT_FALSE(task.CanUndo());
  }
  {
    SCOPED_TRACE("removal keeping the sub-folders");
    CRKTaskFolder task(false);
    EXPECT_EQ(task.RemoveFolder(top, true, nullptr), 10001u);
    EXPECT_EQ(FolderTasksWhere(program, top), "-");
    EXPECT_NE(FolderTasksWhere(program, below), "-");
    EXPECT_EQ(program.Disk("moved"), (std::vector<std::string>{"a.jpg", "below"})) << "the disk is not touched";
  }
}

TEST(FolderTask, MoveUndoKeepsAFolderTheUserMadeAtTheFormerPlaceAndFails) {
  if (!testsupport::InFreshProcess()) return;
  filetaskstest::Program program;
  ASSERT_TRUE(program.ready);
  const UINT src = program.db.AddFolder("src");
  program.db.AddFile(src, "src/x.jpg", "moved");
  const UINT dst = program.db.AddFolder("dst");
  auto* task = new CRKTaskFolder(false);
  ASSERT_EQ(task->MoveFolders({src}, dst, nullptr), 10001u);
  std::filesystem::create_directories(program.db.Folder().Posix("src"));
  program.db.Folder().Write("src/x.jpg", "the user's new file");
  program.Manager().Add(task);
  EXPECT_FALSE(program.Manager().Undo());
  EXPECT_EQ(program.Disk("src"), std::vector<std::string>{"x.jpg"});
  ASSERT_TRUE(FolderTasksDir(program, "dst/src"));
  EXPECT_EQ(program.Disk("dst/src"), std::vector<std::string>{"x.jpg"});
  std::ifstream in(program.db.Folder().Posix("src/x.jpg"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's new file");
  EXPECT_EQ(FolderTasksWhere(program, src), "dst\\src\\") << "the catalogue follows the disk";
  EXPECT_EQ(program.Manager().UndoQueueLength(), 0u);
}
