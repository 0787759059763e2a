// The file commands the cells run on the selection, each test in a process
// of its own over a catalogue the test writes:
// - the double-click actions 0 to 3 (a beep and a hint for none, the
//   viewer, the slide show and the open command, each after its hint),
//   a double click on the focused cell runs the chosen one (none on its
//   icons), and the viewer's list: the selection, all the window's files with
//   setting 10040, the collapsed stack's note with setting 10045 every
//   time until it is switched off, and the sort context of the kind;
// - delete with setting 4110 rejects the selection and, again, clears the
//   rating, one undoable task each;
// - rename of several files asks, Cancel stops; an offline file beeps.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/catalog/RKRelationManager.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/filewnd/VXFileWndCommandIds.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tests/filewnd/FileWndCellsTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/XTPToolBar.h"

namespace {

// The value is written straight into the app's property and not put back here, so a later step
// that needs the old value has to set it again.
void FileCommandsSetting(COrvidaApp& app, int id, bool on) { app.GetAppSettings()->VXPGetProperty(id)->SetBool(on); }

// The ratings come back in the order of kAll, with -9 for a file that has no stored rating. That
// keeps "no row" apart from a stored 0, which the delete test relies on.
std::vector<double> FileCommandsRatings(CRKEngine5& engine) {
  std::map<UINT, double> stored;
  EXPECT_TRUE(engine.Metabase().GetFileRatings(versionedtest::kAll, stored));
  std::vector<double> ratings;
  for (UINT id : versionedtest::kAll) ratings.push_back(stored.count(id) ? stored[id] : -9);
  return ratings;
}

TEST(FileWndFileCommands, DoubleClickActionsAndWhatReachesTheViewer) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1");
  cellstest::Catalogue db;
  ASSERT_TRUE(db.ready);
  CRKEngine5& engine = db.Engine();
  COrvidaApp& app = db.App();
  cellstest::Window w(engine);
  ASSERT_TRUE(w.ready);
  CRKInfoPopupManager& popups = *db.Frame().GetInfoPopupManager();
  // The list only grows during the test and each block checks the next index, so the blocks depend
  // on their order: 1 entry after action 1, then 2, 3, 6 and 7.
  auto& viewed = w.host.viewed;
  // Both settings start off so that a single selected file is sent as it stands; later blocks
  // switch on one at a time.
  FileCommandsSetting(app, CAppSettings::ePrefViewerSingleSel, false);
  FileCommandsSetting(app, CAppSettings::ePrefViewerSingleSelOpenStack, false);
  w.Select({3});

  {
    SCOPED_TRACE("0: a beep and the hint, nothing else");
    // The beep count runs on through the whole process, so each check compares it with a value
    // taken just before the step.
    const unsigned beeps = plat::ui::MessageBeepsForTesting();
    w.window->RunDoubleClickAction(0);
    EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
    EXPECT_TRUE(popups.WasShown(u"VXR_INFOPOPUP_FILEWND_DBLCLICK_NONE"));
    // This can be checked only here, because action 2 shows that very hint further down.
    EXPECT_FALSE(popups.WasShown(u"VXR_INFOPOPUP_FILEWND_DBLCLICK"));
    EXPECT_TRUE(viewed.empty());
  }
  {
    SCOPED_TRACE("a double click on the focused cell runs setting 1800's action; on one of its icons it does not");
    // The layout is brought up to date first, since the click points below are worked out from the
    // cell's rectangle.
    w.window->RecalcLayout(true);
    if (CXTPToolBar* bar = w.window->GetToolBar()) bar->ShowWindow(SW_HIDE);  // it lies over the first row
    CRect cell;
    ASSERT_TRUE(w.window->GetCellClientRect(*w.Item(3), cell));
    VXFileWndItem::SStateIcon icon;
    // The icon spans 2 to 18 from the cell's top, so the click 8 below the top hits it while the
    // one at the cell's centre is meant to miss it.
    icon.x = 2, icon.y = 2, icon.nHeight = 16;
    w.Item(3)->m_stateIcons = {icon};
    const unsigned before = plat::ui::MessageBeepsForTesting();
    w.window->SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(cell.left + 8, cell.top + 8));
    EXPECT_EQ(plat::ui::MessageBeepsForTesting(), before) << "the icon's own";
    w.window->SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(cell.CenterPoint().x, cell.CenterPoint().y));
    EXPECT_EQ(plat::ui::MessageBeepsForTesting(), before + 1) << "no action chosen: a beep";
    w.Item(3)->m_stateIcons.clear();
    EXPECT_TRUE(viewed.empty());
  }
  {
    SCOPED_TRACE("2 and 3 show the hint and send their commands, which reach no viewer");
    w.window->RunDoubleClickAction(2);
    EXPECT_TRUE(popups.WasShown(u"VXR_INFOPOPUP_FILEWND_DBLCLICK"));
    // This stands before action 3 so that any file handed to the desktop would be recorded in it.
    COrvidaApp::OpenWithDesktopForTesting opened;
    w.window->RunDoubleClickAction(3);
    EXPECT_TRUE(opened.Opened().empty()) << "the catalogue's files are not on disk";
    EXPECT_TRUE(viewed.empty());
  }
  {
    SCOPED_TRACE("1: the selection to the viewer at the focused file, with the folder's sort context");
    w.window->RunDoubleClickAction(1);
    ASSERT_EQ(viewed.size(), 1u);
    EXPECT_EQ(viewed[0].ids, (std::vector<UINT>{3}));
    EXPECT_EQ(viewed[0].focus, 3u);
    // A double click arrives as activation 1, while the same viewer opened by the command below
    // arrives as 0.
    EXPECT_EQ(viewed[0].activation, 1);
    // A negative context means the kind has no sort order of its own, so the store is compared
    // only when there is one.
    const bool sorted = VXFileWnd::CustomOrderContext(VXFileWnd::eKindFolder) >= 0;
    EXPECT_EQ(viewed[0].sorted, sorted);
    if (sorted) EXPECT_EQ(viewed[0].store, VXFileWnd::SortStoreId(VXFileWnd::eKindFolder));
  }
  {
    SCOPED_TRACE("10040 on: one selected file opens the viewer over all the window's files");
    FileCommandsSetting(app, CAppSettings::ePrefViewerSingleSel, true);
    w.window->SendMessage(WM_COMMAND, fwcmd::ID_VIEWER_SEND, 0);
    ASSERT_EQ(viewed.size(), 2u);
    EXPECT_EQ(viewed[1].ids, versionedtest::kAll);
    EXPECT_EQ(viewed[1].focus, 3u);
    EXPECT_EQ(viewed[1].activation, 0);
    EXPECT_TRUE(popups.WasShown(u"VXR_INFOPOPUP_VIEWER_SINGLESEL"));
    SCOPED_TRACE("two selected files stay the list");
    w.Select({2, 5}, 5);
    w.window->SendMessage(WM_COMMAND, fwcmd::ID_VIEWER_SEND, 0);
    ASSERT_EQ(viewed.size(), 3u);
    EXPECT_EQ(viewed[2].ids, (std::vector<UINT>{2, 5}));
    EXPECT_EQ(viewed[2].focus, 5u);
    // Switched off again so that the stack block sees the effect of its own setting alone.
    FileCommandsSetting(app, CAppSettings::ePrefViewerSingleSel, false);
  }
  {
    SCOPED_TRACE("10045 on: a collapsed stack's member opens the stack after its note, every time until switched off");
    CRKRelationManager& relations = engine.RelationManager();
    UINT stack = 0;
    ASSERT_TRUE(relations.StackStackFiles({6, 7}, 6, &stack));
    // The stack is collapsed explicitly and its id read back through file 7, the member that is
    // not on top, before the window is involved.
    ASSERT_TRUE(relations.StackExpand(std::vector<UINT>{6, 7}, eRelationStack, false));
    ASSERT_TRUE(relations.StackGetStack(7, eRelationStack, stack));
    ASSERT_FALSE(relations.StackIsExpanded(stack, eRelationStack));
    // The stack was made through the engine, so the test itself gives the window's item its
    // membership and stack id.
    w.Item(7)->m_nRelationState |= VXFileWndItem::eRelStackMember;
    w.Item(7)->m_nStackID = stack;
    FileCommandsSetting(app, CAppSettings::ePrefViewerSingleSelOpenStack, true);
    w.Select({7});
    const std::string said = appevents::Said(db.program.framed.folder, [&] {
      w.window->OpenInViewer(false);
      w.window->OpenInViewer(false);
      // Disabling the note takes away the question, not the action: three opens give two message
      // boxes but three viewer entries.
      db.Frame().DisableInfoPopup(VXFileWnd::kKeyOpenStackInViewer);
      w.window->OpenInViewer(false);
    });
    EXPECT_EQ(said, "MessageBox []: VXR_MSG_FILEWND_OPEN_STACK_IN_VIEWER -> 1\n"
                    "MessageBox []: VXR_MSG_FILEWND_OPEN_STACK_IN_VIEWER -> 1\n");
    // The stack opens through its own command, its top first, not the plain list.
    ASSERT_EQ(viewed.size(), 6u);
    for (size_t k = 3; k < 6; ++k) {
      // File 6 leads the list as the stack's top, yet the focus stays on 7, the file that was
      // selected.
      EXPECT_EQ(viewed[k].ids, (std::vector<UINT>{6, 7})) << k;
      EXPECT_EQ(viewed[k].focus, 7u) << k;
    }
    SCOPED_TRACE("10045 off: the file alone");
    FileCommandsSetting(app, CAppSettings::ePrefViewerSingleSelOpenStack, false);
    w.window->OpenInViewer(false);
    ASSERT_EQ(viewed.size(), 7u);
    EXPECT_EQ(viewed[6].ids, (std::vector<UINT>{7}));
  }
}

TEST(FileWndFileCommands, DeleteRejectsByTheSettingAndRejectingAgainClearsTheRating) {
  if (!testsupport::InFreshProcess()) return;
  // The answers are used up in order: 1 (OK) for each of the two reject prompts, then 2 (Cancel)
  // for the rename at the end. Another prompt in between would shift them.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,2");
  cellstest::Catalogue db;
  ASSERT_TRUE(db.ready);
  CRKEngine5& engine = db.Engine();
  COrvidaApp& app = db.App();
  CRKTaskManager& manager = *app.GetTaskManager();
  cellstest::Window w(engine);
  ASSERT_TRUE(w.ready);
  FileCommandsSetting(app, CAppSettings::ePrefRejectsUseDel, true);
  ASSERT_TRUE(w.window->IsCommandEnabled(fwcmd::ID_CMD_FILE_DELETE)) << "rejecting needs no file on disk";
  w.Select({2, 6});
  const std::string said = appevents::Said(db.program.framed.folder, [&] {
    w.window->SendMessage(WM_COMMAND, fwcmd::ID_CMD_FILE_DELETE, 0);
    // Files 2 and 6 hold the second and sixth places; -1 is the rejected rating.
    EXPECT_EQ(FileCommandsRatings(engine), (std::vector<double>{-9, -1, -9, -9, -9, -1, -9}));
    w.window->SendMessage(WM_COMMAND, fwcmd::ID_CMD_FILE_DELETE, 0);
    // Clearing stores a 0 and does not remove the row, so the two files do not return to -9.
    EXPECT_EQ(FileCommandsRatings(engine), (std::vector<double>{-9, 0, -9, -9, -9, 0, -9}));
  });
  EXPECT_EQ(said, "MessageBox []: VXR_MSG_FILEWND_FILEDEL_PROMPT_REJECT -> 1\n"
                  "MessageBox []: VXR_MSG_FILEWND_FILEDEL_PROMPT_REJECT -> 1\n");
  ASSERT_EQ(manager.UndoQueueLength(), 2u);
  // One undo takes back the second delete only, for both files at once: 0 becomes -1 again and one
  // task stays in the queue.
  db.Frame().SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
  EXPECT_EQ(FileCommandsRatings(engine), (std::vector<double>{-9, -1, -9, -9, -9, -1, -9}));
  // Rejecting changes ratings only, so the catalogue must still hold every file.
  for (UINT id : versionedtest::kAll) EXPECT_TRUE(engine.FileExists(id)) << id;

  SCOPED_TRACE("rename of two files asks; Cancel stops; an offline file alone beeps");
  w.Select({2, 3});
  const std::string renamed = appevents::Said(db.program.framed.folder, [&] { w.window->RenameSelection(); });
  EXPECT_EQ(renamed, "MessageBox []: VXR_MSG_FILEWND_FILERENAME -> 2\n");
  w.Select({3});
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  w.window->SendMessage(WM_COMMAND, fwcmd::ID_CMD_FILE_RENAME, 0);
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
  // This is the one task left after the undo, 2 - 1 = 1: neither the cancelled rename nor the
  // refused one added any.
  EXPECT_EQ(manager.UndoQueueLength(), 1u);
}

}  // namespace
