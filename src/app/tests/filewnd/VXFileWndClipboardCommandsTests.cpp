// The file window's clipboard commands sent by their ids through the main
// frame, in a process of their own over a real catalogue whose folders and
// files the test writes on disk, as one table of steps, each showing the
// window what it needs and then sending copy, cut or paste:
// - cut files pasted into a folder are moved on disk and the clipboard is
//   emptied; copied files are copied and stay on the clipboard;
// - cut files pasted into a category only beep; copied ones are assigned;
// - a collection that may be changed takes the files, one that may not
//   beeps, and so does a window that shows a query result;
// - a list another database put on the clipboard, or a block too short to
//   be a list, does nothing;
// - a cut whose first selected file is read-only beeps and leaves the
//   clipboard as it was, with its info popup.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKGroup5.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndCommandIds.h"
#include "src/app/tests/filewnd/FileWndCommandsTestSupport.h"
#include "src/app/tests/tasks/FileTasksTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "ui/Clipboard.h"
#include "ui/MessageBox.h"

namespace {

using namespace fwcmd;

// The clipboard's file list of the database, "-" without a readable one.
std::string ClipboardListOf(CRKEngine5& engine) {
  VXClipboardManager reader;
  CString database = engine.GetUniqueIDString();
  std::vector<UINT> ids;
  DWORD header = 0;
  if (!reader.GetClipboardOidList(VXClipboardManager::eFormatFiles, database, ids, header)) return "-";
  std::string text = header == VXClipboardManager::eHeaderCut ? "cut" : "copy";
  for (UINT id : ids) text += " " + std::to_string(id);
  return text;
}

void ClipboardPut(const std::function<void(VXClipboardManager&)>& write) {
  VXClipboardManager writer;
  ASSERT_TRUE(writer.Open(true));
  write(writer);
  writer.Close();
}

TEST(FileWndClipboardCommands, CopyCutAndPasteAsOneTableOfSteps) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1,1,1,1,1");
  filetaskstest::Program program;
  ASSERT_TRUE(program.ready);
  ASSERT_TRUE(program.framed.program.App().CreateClipboardManagerForTesting());
  CRKEngine5& engine = program.Engine();
  const UINT a = program.db.AddFolder("a"), b = program.db.AddFolder("b");
  const UINT a1 = program.db.AddFile(a, "a/a1.jpg"), a2 = program.db.AddFile(a, "a/a2.jpg");
  const UINT b1 = program.db.AddFile(b, "b/b1.jpg"), locked = program.db.AddFile(a, "a/locked.jpg");
  std::filesystem::permissions(program.db.Folder().Posix("a/locked.jpg"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  CRKGroup5 category;
  category.Name() = u"Trips";
  category.Parent() = 0;
  ASSERT_EQ(engine.AddGroup(&category, false), 10001u);
  const UINT trips = category.Oid();
  const int rating3 = CRKCollectionManager::eTypeRatingRoot + 3, bookmarks = CRKCollectionManager::eTypeBookmarks;
  ASSERT_FALSE(engine.CollectionManager().CollectionMutable(rating3));
  ASSERT_TRUE(engine.CollectionManager().CollectionMutable(bookmarks));
  filewndtest::CommandsWindow w(engine, 0);
  ASSERT_TRUE(w.ready);
  w.frame = &program.framed.frame;
  w.frame->SetActiveViewForTesting(w.window.get());
  const auto disk = [&](const char* relative) { return std::filesystem::exists(program.db.Folder().Posix(relative)); };
  const auto assigned = [&] {
    std::vector<UINT> files;
    engine.GetGroupFiles(trips, files);
    return files;
  };

  struct Step {
    const char* name;
    std::vector<UINT> shown;  // the first is selected and focused
    int kind;
    UINT refId;
    UINT command;
    std::string clipboard;  // the list afterwards
    unsigned beeps;
    std::function<void()> before;  // what the clipboard holds first, when given
    std::function<bool()> holds;   // what the catalogue or the disk shows afterwards
  };
  const std::string cutA1 = "cut " + std::to_string(a1), copyA2 = "copy " + std::to_string(a2);
  const std::string cutB1 = "cut " + std::to_string(b1), copyB1 = "copy " + std::to_string(b1);
  const UINT mutableOne = static_cast<UINT>(bookmarks), fixedOne = static_cast<UINT>(rating3);
  const std::function<bool()> movedA1 = [&] {
    return disk("b/a1.jpg") && !disk("a/a1.jpg") && engine.GetFileFolder(a1) == b;
  };
  const std::function<bool()> copiedA2 = [&] { return disk("b/a2.jpg") && disk("a/a2.jpg"); };
  const std::function<bool()> unassigned = [&] { return assigned().empty(); };
  const std::function<bool()> assignedB1 = [&] { return assigned() == std::vector<UINT>{b1}; };
  const std::function<bool()> bookmarkedB1 = [&] {
    return versionedtest::Members(engine, bookmarks) == std::vector<UINT>{b1};
  };
  const std::function<bool()> a2Stays = [&] { return disk("a/a2.jpg") && engine.GetFileFolder(a2) == a; };
  const std::function<void()> foreignList = [&] {
    ClipboardPut([&](VXClipboardManager& writer) {
      EXPECT_TRUE(writer.SetClipboardOidList(VXClipboardManager::eFormatFiles, CString(u"other"), {a2},
                                             VXClipboardManager::eHeaderCut));
    });
  };
  const std::function<void()> shortBlock = [&] {
    ClipboardPut([&](VXClipboardManager& writer) {
      CRKMemFile stream(false, 64, 64);
      const BYTE bytes[] = {3, 0};
      stream.Write(bytes, sizeof bytes);
      EXPECT_TRUE(writer.SetClipboardData(VXClipboardManager::eFormatFiles, stream, VXClipboardManager::eHeaderCut));
    });
  };
  const Step steps[] = {
      {"cut in folder a", {a1, a2}, 4, a, ID_EDIT_CUT, cutA1, 0, {}, {}},
      {"pasted into folder b: moved, the clipboard empty", {b1}, 4, b, ID_EDIT_PASTE, "-", 0, {}, movedA1},
      {"copied in folder a", {a2}, 4, a, ID_CMD_FILE_COPY, copyA2, 0, {}, {}},
      {"pasted into folder b: copied, the clipboard kept", {b1}, 4, b, ID_CMD_FILE_PASTE, copyA2, 0, {}, copiedA2},
      {"a read-only first file is not cut", {locked, a2}, 4, a, ID_CMD_FILE_CUT, copyA2, 1, {}, {}},
      {"cut in folder b", {b1}, 4, b, ID_CMD_FILE_CUT, cutB1, 0, {}, {}},
      {"cut files into a category only beep", {b1}, 5, trips, ID_EDIT_PASTE, cutB1, 1, {}, unassigned},
      {"copied in folder b", {b1}, 4, b, ID_EDIT_COPY, copyB1, 0, {}, {}},
      {"copied files are assigned to the category", {b1}, 5, trips, ID_EDIT_PASTE, copyB1, 0, {}, assignedB1},
      {"a collection that cannot be changed beeps", {b1}, 6, fixedOne, ID_EDIT_PASTE, copyB1, 1, {}, {}},
      {"a collection that can be changed takes them", {b1}, 6, mutableOne, ID_EDIT_PASTE, copyB1, 0, {}, bookmarkedB1},
      {"a query result beeps", {b1}, 8, 1, ID_EDIT_PASTE, copyB1, 1, {}, {}},
      {"another database's cut list does nothing", {b1}, 4, b, ID_EDIT_PASTE, "-", 0, foreignList, a2Stays},
      {"a block too short to be a list does nothing", {b1}, 4, b, ID_EDIT_PASTE, "-", 0, shortBlock, a2Stays},
  };
  CRKInfoPopupManager* popups = program.framed.frame.GetInfoPopupManager();
  ASSERT_NE(popups, nullptr);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.before) step.before();
    ASSERT_TRUE(w.Show(engine, step.shown, step.kind, step.refId));
    w.window->SelectFileIds({step.shown.front()}, step.shown.front());
    const unsigned beeps = plat::ui::MessageBeepsForTesting();
    w.Send(step.command);
    EXPECT_EQ(ClipboardListOf(engine), step.clipboard);
    EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + step.beeps);
    if (step.holds) EXPECT_TRUE(step.holds());
  }
  EXPECT_TRUE(::IsClipboardFormatAvailable(VXClipboardManager::eFormatFiles)) << "an unread list stays";
  EXPECT_TRUE(popups->WasShown(u"VXR_INFOPOPUP_FILEWND_RO_OF_OFFLINE")) << "the refused cut says why";
  std::filesystem::permissions(program.db.Folder().Posix("a/locked.jpg"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
}

}  // namespace
