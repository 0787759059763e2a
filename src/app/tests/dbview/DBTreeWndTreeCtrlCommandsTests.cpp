// The folder tree's commands over a real catalogue of folders the test
// makes on disk, on the offscreen platform, the questions answered from
// ORVIDA_MESSAGEBOX_ANSWERS and read back from what the answered boxes say:
// a new folder takes the first free default name on disk and in the
// catalogue and gets its editor, and with every name taken nothing is made
// and a message says so; names with a path in them, "..", and an empty
// name are refused and the disk stays as it was, while a plain name
// renames, keeps the label following the folder, and undoes; delete and
// remove as one table of answers (what is left on disk, in the catalogue,
// and whether undo still works); copy, cut and paste of folders and files
// between two folders, and another database's list that does nothing;
// drops as a table of payload kinds and targets (the effect shown and what
// moved or was copied, a collection's files among them), a read-only
// database that takes nothing; a drop of outside files and a folder read
// in after Yes, nothing after No, and a second drag refused while the scan
// is pending; a rescan with Ctrl that queues the folders' files; the
// friendly-name question and several folders inside or beside the focused
// one; the menus by node kind with their delays and the drag of folders;
// the options' rule for sizes and counts and a cancelled dialog's values;
// the dialog of several folders from its template, its lines trimmed;
// Open shows a folder in the desktop's application for folders whatever
// its name suggests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/VXEventQueue.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/dataexchange/VXDataSource.h"
#include "src/app/dbview/DBTreeDropTarget.h"
#include "src/app/dbview/DBTreeWnd.h"
#include "src/app/dbview/DBTreeWndTreeCtrl.h"
#include "src/app/dbview/DBTreeWndTreeCtrlVal.h"
#include "src/app/dialogs/DlgFolderAddMulti.h"
#include "src/app/preferences/VXPropertyEditorDlg.h"
#include "src/app/tests/preferences/PropertyEditorTestSupport.h"
#include "src/app/preferences/VXPropertyXTPGrid.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "base/VXPropertyContainer.h"
#include "ui/PopupMenusTesting.h"
#include "src/app/tasks/RKTasksCollection.h"
#include "src/app/tasks/RKTasksFolder.h"
#include "engine/catalog/RKCollectionManager.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/dbview/DragDropTestSupport.h"
#include "src/app/tests/panes/TreeModelsTestSupport.h"
#include "src/app/tests/tasks/FileTasksTestSupport.h"
#include "testsupport/DesktopHandler.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "ui/AfxCtrls.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"

namespace {

using Tree = CDBTreeWndTreeCtrl;

// Each message's caption is its id, so the answered boxes name themselves.
std::string TreeCmdTestMessages() {
  std::string messages;
  for (const char* id :
       {"VXR_MSG_ERR_RUNTIME", "VXR_MSG_FOLDER_FRIENDLYFOLDERNAME_CREATEFOLDER", "VXR_MSG_FOLDER_CREATE_NOFREENAME",
        "VXR_MSG_FOLDER_DELETE", "VXR_MSG_FOLDER_DELETE_MULTI", "VXR_MSG_FOLDER_REMOVE", "VXR_MSG_FOLDER_REMOVE_MULTI",
        "VXR_MSG_FOLDER_REMOVE_SUBFOLDERS", "VXR_MSG_RESCAN_OPTIONS", "VXR_MSG_FILEOPUI_COPYFOLDER"})
    messages += std::string("<msg resid=\"") + id + "\"><m xml:lang=\"x-default\"><cap>" + id + "</cap></m></msg>";
  messages +=
      "<msg resid=\"VXR_MSG_DROPFILES\"><m xml:lang=\"x-default\"><cap>VXR_MSG_DROPFILES</cap>"
      "<ver checked=\"true\">With sub-folders</ver></m></msg>";
  return messages + filetaskstest::Messages();
}

std::string TreeCmdTestStrings() {
  return filetaskstest::Strings() + appevents::String("VXR_DBCLIENT_FOLDERS_DEFAULTNEWFOLDERNAME", "New folder") +
         appevents::String("VXR_VIEW_DBVIEW_FM_ROOT", "Database");
}

// The catalogue first (its trash is set before the toolkit's threads
// start), then the program with its frame, the task manager, the folder
// model, and the tree in its window; the model's events reach the tree.
struct TreeCmdRig {
  TreeCmdRig() : framed(TreeCmdTestStrings(), TreeCmdTestMessages()) {
    COrvidaApp& app = framed.program.App();
    ready = framed.ready && app.StartTaskManagerForTesting();
    app.LendEngineForTesting(&db.Engine());
    db.Engine().UpdateQueue().Enable(false);
    // A queue that delivers, in place of the catalogue's recording one.
    queue.BeginInvoke(THREAD_PRIORITY_BELOW_NORMAL, false);
    db.Engine().SetEventQueue(&queue);
    ready = ready && app.CreateTreeModelsForTesting() && app.GetFolderTree();
    events = std::make_unique<treemodelstest::EngineEvents>(db.Engine());
    framed.frame.SetAppEventListenerForTesting(appevents::Place::eIDPlate,
                                               [this](const SAppEvent& e) { tree.OnAppEvent(e); });
    tree.Options().SetBool(CRKFolderTreeCtrl::CProperties::ePropShowCounts, false);
    ready = ready &&
            host.CreateEx(0, nullptr, u"tree host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 500, 700), nullptr, 0) &&
            window.Create(nullptr, u"folders", WS_CHILD | WS_VISIBLE, CRect(0, 0, 500, 700), &host, 1) &&
            tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_EDITLABELS,
                        CRect(0, 0, 500, 700), &window, 100);
    window.AttachTree(&tree);
    window.SetActive(true);
  }
  ~TreeCmdRig() {
    if (tree.GetSafeHwnd()) tree.DestroyWindow();
    if (window.GetSafeHwnd()) window.DestroyWindow();
    if (host.GetSafeHwnd()) host.DestroyWindow();
    framed.program.App().LendEngineForTesting(nullptr);
    events.reset();
    db.Engine().SetEventQueue(nullptr);
    queue.Kill();
    queue.WaitForThreadEnd(120000);
  }
  COrvidaApp& App() { return framed.program.App(); }
  CRKEngine5& Engine() { return db.Engine(); }
  CRKTaskManager& Tasks() { return *App().GetTaskManager(); }
  // The model read again from the catalogue and the tree loaded from it.
  void Reload() {
    App().GetFolderTree()->InnerLoadFromDB();
    tree.Load(false);
  }
  // The engine's events so far handed to the program, as the database view does.
  void Deliver() {
    for (VXEvent& e : events->Take())
      App().DispatchAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &e), false);
  }
  bool Focus(UINT folder) {
    if (!tree.SelectFolder(folder)) return false;
    const auto node = tree.GetFocusedNode();
    return node && node->FolderId == folder;
  }
  // "photos\a\" relative to the test's folder, "-" for a folder the catalogue lacks.
  std::string Where(UINT folder) {
    CRKFolder5 record;
    if (Engine().GetFolder(folder, &record) != 10001u) return "-";
    const std::string base = plat::ToUtf8(db.Folder().Win()) + "\\";
    const std::string path = plat::ToUtf8(record.URI().WindowsPath());
    return path.compare(0, base.size(), base) == 0 ? path.substr(base.size()) : path;
  }
  UINT FolderAt(const std::string& relative) {
    CString path = db.Win(relative);
    VXFileSystem::AppendBackslash(path);
    return Engine().GetFolderOid(path, nullptr, 0);
  }
  bool Dir(const std::string& relative) const { return std::filesystem::is_directory(db.Folder().Posix(relative)); }
  bool File(const std::string& relative) const { return std::filesystem::is_regular_file(db.Folder().Posix(relative)); }
  std::string Said(const std::function<void()>& calls) { return appevents::Said(framed.folder, calls); }
  void Command(UINT id) { tree.SendMessage(WM_COMMAND, id); }
  int Enabled(UINT id) { return apptest::UpdateCommand(tree, id).enabled; }
  POINT LabelCentre(HTREEITEM item) {
    tree.EnsureVisible(item);
    CRect rect;
    EXPECT_TRUE(item && tree.GetItemRect(item, &rect, TRUE));
    return {rect.CenterPoint().x, rect.CenterPoint().y};
  }

  fileoptest::FileOpDatabase db;
  VXEventQueue queue;
  appevents::Framed framed;
  std::unique_ptr<treemodelstest::EngineEvents> events;
  CWnd host;
  CDBTreeWnd window;
  Tree tree{u"TagDefault"};
  bool ready = false;
};

size_t TreeCmdCount(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace

TEST(DBTreeWndTreeCtrlCommands, ANewFolderTakesTheFirstFreeNameAndWithEveryNameTakenNothingIsMade) {
  if (!testsupport::InFreshProcess()) return;
  // OK for the message that no name is free.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1");
  TreeCmdRig rig;
  ASSERT_TRUE(rig.ready);
  const UINT photos = rig.db.AddFolder("photos");
  std::filesystem::create_directories(rig.db.Folder().Posix("photos/New folder"));
  std::filesystem::create_directories(rig.db.Folder().Posix("photos/New folder-1"));
  const UINT full = rig.db.AddFolder("full");
  std::filesystem::create_directories(rig.db.Folder().Posix("full/New folder"));
  for (int i = 1; i <= Tree::kMaxNameCandidates; ++i)
    std::filesystem::create_directories(rig.db.Folder().Posix("full/New folder-" + std::to_string(i)));
  rig.Reload();
  rig.events->Take();

  ASSERT_TRUE(rig.Focus(photos));
  EXPECT_EQ(rig.Enabled(Tree::eCmdFolderCreate), 1);
  rig.Command(Tree::eCmdFolderCreate);
  EXPECT_TRUE(rig.Dir("photos/New folder-2"));
  const UINT made = rig.FolderAt("photos\\New folder-2");
  ASSERT_NE(made, 0u) << "the new folder is in the catalogue";
  EXPECT_EQ(rig.Tasks().UndoQueueLength(), 1u);
  rig.Deliver();
  const HTREEITEM item = rig.tree.FindItemById(made);
  ASSERT_TRUE(item) << "the model reported the new folder";
  std::vector<UINT> selected;
  rig.tree.GetSelectedFolderIds(selected);
  EXPECT_EQ(selected, std::vector<UINT>{made});
  ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.tree.GetEditControl() != nullptr; })) << "the editor opens";
  EXPECT_EQ(rig.tree.GetEditItem(), item);
  CString typed;
  rig.tree.GetEditControl()->GetWindowText(typed);
  EXPECT_EQ(plat::ToUtf8(typed.GetString()), "New folder-2");
  rig.tree.EndEditLabelNow(TRUE);

  // Every candidate taken: a message, and nothing new on disk or in the catalogue.
  ASSERT_TRUE(rig.Focus(full));
  const size_t before = rig.db.Disk("full").size();
  const std::string said = rig.Said([&] { rig.Command(Tree::eCmdFolderCreate); });
  EXPECT_EQ(TreeCmdCount(said, "VXR_MSG_FOLDER_CREATE_NOFREENAME"), 1u) << said;
  EXPECT_EQ(rig.db.Disk("full").size(), before);
  CRKFolder5 record;
  ASSERT_EQ(rig.Engine().GetFolder(full, &record), 10001u);
  EXPECT_TRUE(record.Children().empty());
  EXPECT_EQ(rig.Tasks().UndoQueueLength(), 1u);
  EXPECT_EQ(rig.tree.GetSelectFolderId(), 0u) << "no editor waits for a folder";
}

TEST(DBTreeWndTreeCtrlCommands, NamesWithAPathDotDotAndEmptyAreRefusedAndAPlainNameRenamesAndUndoes) {
  if (!testsupport::InFreshProcess()) return;
  // OK for each of the two refusals that show the invalid-name message.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1");
  TreeCmdRig rig;
  ASSERT_TRUE(rig.ready);
  const UINT photos = rig.db.AddFolder("photos");
  const UINT trip = rig.db.AddFolder("photos/trip", photos);
  rig.db.AddFile(trip, "photos/trip/a.jpg");
  rig.Reload();
  const HTREEITEM item = rig.tree.FindItemById(trip);
  ASSERT_TRUE(item);
  ASSERT_TRUE(rig.Focus(trip));
  EXPECT_EQ(rig.Enabled(Tree::eCmdFolderRename), 1);
  const auto rename = [&](const char16_t* text) {
    rig.Command(Tree::eCmdFolderRename);
    CEdit* edit = rig.tree.GetEditControl();
    EXPECT_TRUE(edit) << "the editor opened";
    if (!edit) return;
    edit->SetWindowText(text);
    rig.tree.EndEditLabelNow(FALSE);
  };
  const std::vector<std::string> disk = rig.db.Disk("photos");

  struct Case {
    const char16_t* text;
    bool message;  // the invalid-name message, else a beep
  };
  const Case refused[] = {{u"a/b", true}, {u"..", true}, {u"", false}};
  for (const Case& c : refused) {
    SCOPED_TRACE(plat::ToUtf8(c.text));
    const unsigned beeps = plat::ui::MessageBeepsForTesting();
    const std::string said = rig.Said([&] { rename(c.text); });
    EXPECT_EQ(TreeCmdCount(said, "VXR_MSG_ERR_RUNTIME"), c.message ? 1u : 0u) << said;
    EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + (c.message ? 0 : 1));
    EXPECT_EQ(rig.db.Disk("photos"), disk);
    EXPECT_FALSE(rig.Dir("a")) << "nothing was made beside the folders";
    EXPECT_EQ(rig.Where(trip), "photos\\trip\\");
    EXPECT_EQ(rig.Tasks().UndoQueueLength(), 0u);
  }

  // A colon and a backslash are a Linux name's own characters: the folder
  // takes the name as typed, and the undo gives the old one back.
  for (const char16_t* text : {u"x:y", u"a\\b"}) {
    SCOPED_TRACE(plat::ToUtf8(text));
    rename(text);
    EXPECT_EQ(rig.db.Disk("photos"), std::vector<std::string>{plat::ToUtf8(text)});
    ASSERT_EQ(rig.Tasks().UndoQueueLength(), 1u);
    ASSERT_TRUE(rig.Tasks().Undo());
    EXPECT_EQ(rig.db.Disk("photos"), disk);
    rig.Deliver();
  }

  // Its own name is accepted without a task.
  rename(u"trip");
  EXPECT_EQ(rig.Tasks().UndoQueueLength(), 0u);
  rename(u" Trip 2024 ");
  EXPECT_TRUE(rig.File("photos/Trip 2024/a.jpg"));
  EXPECT_FALSE(rig.Dir("photos/trip"));
  EXPECT_EQ(rig.Where(trip), "photos\\Trip 2024\\");
  const auto label = [&] { return plat::ToUtf8(rig.tree.CTreeCtrl::GetItemText(item).GetString()); };
  EXPECT_EQ(label(), "Trip 2024");
  ASSERT_EQ(rig.Tasks().UndoQueueLength(), 1u);
  ASSERT_TRUE(rig.Tasks().Undo());
  EXPECT_TRUE(rig.File("photos/trip/a.jpg"));
  EXPECT_EQ(rig.Where(trip), "photos\\trip\\");
  rig.Deliver();
  EXPECT_EQ(label(), "trip") << "the label still follows the folder";
}

TEST(DBTreeWndTreeCtrlCommands, DeleteAndRemoveByTheirAnswers) {
  if (!testsupport::InFreshProcess()) return;
  struct Case {
    const char* what;
    UINT command;
    bool ctrl;
    int answers;                  // how many of the script's answers the case takes
    bool onDisk, victimCatalogued, subCatalogued, undoKept, reloads;
  };
  const Case cases[] = {
      {"delete, Yes", Tree::eCmdFolderDelete, false, 1, false, false, false, true, false},
      {"delete, No", Tree::eCmdFolderDelete, false, 1, true, true, true, true, false},
      {"delete with Ctrl asks nothing", Tree::eCmdFolderDelete, true, 0, false, false, false, true, false},
      {"remove, Yes, sub-folders Yes", Tree::eCmdFolderRemove, false, 2, true, false, false, false, true},
      {"remove, Yes, sub-folders No", Tree::eCmdFolderRemove, false, 2, true, false, true, false, true},
      {"remove, Yes, sub-folders Cancel", Tree::eCmdFolderRemove, false, 2, true, true, true, true, false},
      {"remove, No", Tree::eCmdFolderRemove, false, 1, true, true, true, true, true},
  };
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "6,7,6,6,6,7,6,2,7");
  TreeCmdRig rig;
  ASSERT_TRUE(rig.ready);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string top = "case" + std::to_string(n++);
    const UINT parent = rig.db.AddFolder(top);
    const UINT victim = rig.db.AddFolder(top + "/victim", parent);
    const UINT sub = rig.db.AddFolder(top + "/victim/sub", victim);
    rig.db.AddFile(victim, top + "/victim/a.jpg");
    rig.Reload();
    // An earlier task the user could take back.
    auto* earlier = new CRKTaskFolder(false);
    std::vector<UINT> made;
    ASSERT_EQ(earlier->CreateFolders(parent, {u"kept"}, &made), 10001u);
    rig.Tasks().Add(earlier);
    const size_t undoable = rig.Tasks().UndoQueueLength();
    rig.Reload();
    ::KillTimer(rig.tree.m_hWnd, Tree::eTimerReload);
    ASSERT_TRUE(rig.Focus(victim));
    EXPECT_EQ(rig.Enabled(c.command), 1);

    const std::string said = rig.Said([&] {
      if (c.ctrl) {
        const dragdroptest::CtrlHeld ctrl;
        rig.Command(c.command);
      } else {
        rig.Command(c.command);
      }
    });
    EXPECT_EQ(TreeCmdCount(said, "MessageBox "), static_cast<size_t>(c.answers)) << said;
    EXPECT_EQ(rig.Dir(top + "/victim/sub"), c.onDisk);
    EXPECT_EQ(rig.File(top + "/victim/a.jpg"), c.onDisk);
    EXPECT_EQ(rig.Where(victim) != "-", c.victimCatalogued);
    EXPECT_EQ(rig.Where(sub) != "-", c.subCatalogued);
    plat::ui::WindowTimerStateForTesting reload;
    const bool armed = plat::ui::WindowTimerForTesting(rig.tree.m_hWnd, Tree::eTimerReload, &reload);
    EXPECT_EQ(armed, c.reloads);
    if (armed) {
      EXPECT_EQ(reload.elapse, Tree::kRemoveReloadDelay);
    }
    if (c.undoKept) {
      EXPECT_EQ(rig.Tasks().UndoQueueLength(), undoable);
      ASSERT_TRUE(rig.Tasks().Undo()) << "the earlier task is undone";
      EXPECT_FALSE(rig.Dir(top + "/kept"));
    } else {
      EXPECT_EQ(rig.Tasks().UndoQueueLength(), 0u) << "a removal empties the history";
      EXPECT_TRUE(rig.Dir(top + "/kept"));
    }
    rig.Tasks().Clear();
  }
}

TEST(DBTreeWndTreeCtrlCommands, CopyCutAndPasteFoldersAndFilesAndAnotherDatabasesListDoesNothing) {
  if (!testsupport::InFreshProcess()) return;
  TreeCmdRig rig;
  ASSERT_TRUE(rig.ready);
  const UINT photos = rig.db.AddFolder("photos");
  const UINT a = rig.db.AddFolder("photos/a", photos);
  const UINT b = rig.db.AddFolder("photos/b", photos);
  const UINT c = rig.db.AddFolder("photos/c", photos);
  const UINT a1 = rig.db.AddFile(a, "photos/a/a1.jpg", "one");
  const UINT c1 = rig.db.AddFile(c, "photos/c/c1.jpg", "three");
  const UINT loose1 = rig.db.AddFile(photos, "photos/l1.jpg", "l1");
  const UINT loose2 = rig.db.AddFile(photos, "photos/l2.jpg", "l2");
  rig.Reload();
  const CString database = rig.Engine().GetUniqueIDString();

  // Copy a: the clipboard holds its path as text and its id for this database, copy mode.
  ASSERT_TRUE(rig.Focus(a));
  EXPECT_EQ(rig.Enabled(Tree::eCmdCopy), 1);
  rig.Command(Tree::eCmdCopy);
  {
    VXClipboardManager reader;
    CString text, identity;
    std::vector<UINT> ids;
    DWORD mode = 0;
    ASSERT_TRUE(reader.PasteText(text));
    // The folder's POSIX path is the text other programs paste.
    EXPECT_EQ(plat::ToUtf8(text.GetString()), rig.db.Folder().Posix("photos/a/"));
    EXPECT_TRUE(reader.GetClipboardOidList(VXClipboardManager::eFormatFolders, identity = database, ids, mode));
    EXPECT_EQ(ids, std::vector<UINT>{a});
    EXPECT_EQ(mode, static_cast<DWORD>(VXClipboardManager::eHeaderCopy));
  }
  ASSERT_TRUE(rig.Focus(b));
  EXPECT_EQ(rig.Enabled(Tree::eCmdPaste), 1);
  rig.Command(Tree::eCmdPaste);
  EXPECT_TRUE(rig.File("photos/b/a/a1.jpg"));
  EXPECT_TRUE(rig.File("photos/a/a1.jpg")) << "a copy leaves its source";
  EXPECT_NE(rig.FolderAt("photos\\b\\a"), 0u);
  EXPECT_EQ(rig.Where(a), "photos\\a\\");

  // Cut c and paste into b: it moves, on disk and in the catalogue.
  ASSERT_TRUE(rig.Focus(c));
  rig.Command(Tree::eCmdCut);
  ASSERT_TRUE(rig.Focus(b));
  rig.Command(Tree::eCmdPaste);
  EXPECT_TRUE(rig.File("photos/b/c/c1.jpg"));
  EXPECT_FALSE(rig.Dir("photos/c"));
  EXPECT_EQ(rig.Where(c), "photos\\b\\c\\");
  const size_t undoable = rig.Tasks().UndoQueueLength();
  EXPECT_EQ(undoable, 2u);

  // Files as the file window puts them: copied, then cut (which empties our formats).
  const auto put = [](UINT format, const CString& id, const std::vector<UINT>& ids, DWORD mode) {
    VXClipboardManager writer;
    ASSERT_TRUE(writer.Open(true));
    EXPECT_TRUE(writer.SetClipboardOidList(format, id, ids, mode));
    writer.Close();
  };
  put(VXClipboardManager::eFormatFiles, database, {loose1}, VXClipboardManager::eHeaderCopy);
  rig.Command(Tree::eCmdPaste);
  EXPECT_TRUE(rig.File("photos/b/l1.jpg"));
  EXPECT_TRUE(rig.File("photos/l1.jpg"));
  put(VXClipboardManager::eFormatFiles, database, {loose2}, VXClipboardManager::eHeaderCut);
  rig.Command(Tree::eCmdPaste);
  EXPECT_TRUE(rig.File("photos/b/l2.jpg"));
  EXPECT_FALSE(rig.File("photos/l2.jpg"));
  CRKURI moved;
  ASSERT_EQ(rig.Engine().Catalog().GetFileURI(loose2, moved), 10001u);
  EXPECT_EQ(plat::ToUtf8(moved.WindowsPath()), plat::ToUtf8(rig.db.Win("photos\\b\\l2.jpg").GetString()));
  EXPECT_FALSE(VXClipboardManager().IsFormatAvailable(VXClipboardManager::eFormatFiles)) << "cut files are pasted once";
  const std::vector<std::string> catalogue = rig.db.Catalogue();

  // Another database's lists of folders and of files change nothing.
  for (UINT format : {VXClipboardManager::eFormatFolders, VXClipboardManager::eFormatFiles}) {
    SCOPED_TRACE(format);
    put(format, CString(u"{another}"), {format == VXClipboardManager::eFormatFiles ? a1 : a},
        VXClipboardManager::eHeaderCut);
    ASSERT_TRUE(rig.Focus(photos));
    rig.Command(Tree::eCmdPaste);
    EXPECT_TRUE(rig.File("photos/a/a1.jpg"));
    EXPECT_EQ(rig.Where(a), "photos\\a\\");
    EXPECT_EQ(rig.db.Catalogue(), catalogue);
  }
  (void)c1;
}

namespace {

plat::ui::DragFormats TreeCmdPayload(CRKEngine5& engine, int kind, const std::vector<UINT>& ids) {
  VXDragDropData data;
  data.m_nKind = kind;
  data.m_guidDatabase = engine.GetUniqueID();
  data.m_arrIds = ids;
  data.SetOids(ids);
  return dragdroptest::Payload(data);
}

plat::ui::DragFormats TreeCmdShellPayload(const std::vector<CString>& paths) {
  std::vector<std::u16string> list;
  for (const CString& path : paths) list.emplace_back(path.GetString());
  return dragdroptest::ShellFiles(list);
}

// The drag over the point and, when it offers an effect, its drop.
// had: the effect the drop had (none when it started nothing).
DROPEFFECT TreeCmdDrop(Tree& tree, const plat::ui::DragFormats& payload, POINT at, DWORD keys, bool drop = true,
                       DROPEFFECT* had = nullptr) {
  plat::ui::WindowDropTarget* window = plat::ui::WindowDropTargetOf(tree.m_hWnd);
  EXPECT_NE(window, nullptr);
  if (!window) return DROPEFFECT_NONE;
  const DROPEFFECT allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  window->DragEnter(tree.m_hWnd, payload, keys, at, allowed);
  const DROPEFFECT offered = window->DragOver(tree.m_hWnd, payload, keys, at, allowed);
  DROPEFFECT result = DROPEFFECT_NONE;
  if (offered == DROPEFFECT_NONE || !drop)
    window->DragLeave(tree.m_hWnd);
  else
    result = window->Drop(tree.m_hWnd, payload, keys, at, allowed);
  if (had) *had = result;
  return offered;
}

}  // namespace

TEST(DBTreeWndTreeCtrlCommands, DropsByPayloadKindAndTargetShowTheirEffectAndMoveOrCopy) {
  if (!testsupport::InFreshProcess()) return;
  TreeCmdRig rig;
  ASSERT_TRUE(rig.ready);
  const UINT photos = rig.db.AddFolder("photos");
  const UINT a = rig.db.AddFolder("photos/a", photos);
  const UINT child = rig.db.AddFolder("photos/a/child", a);
  const UINT b = rig.db.AddFolder("photos/b", photos);
  const UINT d = rig.db.AddFolder("photos/d", photos);
  const UINT f1 = rig.db.AddFile(photos, "photos/f1.jpg", "1");
  const UINT f2 = rig.db.AddFile(photos, "photos/f2.jpg", "2");
  rig.Reload();
  for (UINT id : {photos, a}) rig.tree.Expand(rig.tree.FindItemById(id), TVE_EXPAND);
  CRKEngine5& engine = rig.Engine();
  const HTREEITEM root = rig.tree.GetRootItem();
  ASSERT_TRUE(root);
  const HTREEITEM drive = rig.tree.GetChildItem(root);
  ASSERT_TRUE(drive && rig.tree.GetNode(drive)->Type == CDBFolderTree::SNode::eDrive);
  CRect last;
  ASSERT_TRUE(rig.tree.GetItemRect(rig.tree.FindItemById(d), &last, FALSE));
  const POINT empty{20, last.bottom + 40};

  struct Case {
    const char* what;
    int kind;
    std::vector<UINT> ids;
    HTREEITEM target;
    DWORD keys;
    DROPEFFECT offered;
  };
  const auto item = [&](UINT id) { return rig.tree.FindItemById(id); };
  const Case refused[] = {
      {"a folder onto itself", VXDragDropData::eKindFolders, {a}, item(a), 0, DROPEFFECT_NONE},
      {"a folder onto its parent", VXDragDropData::eKindFolders, {a}, item(photos), 0, DROPEFFECT_NONE},
      {"a folder onto its own child", VXDragDropData::eKindFolders, {a}, item(child), MK_CONTROL, DROPEFFECT_NONE},
      {"folders onto a drive whose root folder is not catalogued", VXDragDropData::eKindFolders, {a}, drive, 0,
       DROPEFFECT_NONE},
      {"folders onto the root", VXDragDropData::eKindFolders, {a}, root, 0, DROPEFFECT_NONE},
      {"categories onto a folder", VXDragDropData::eKindCategories, {1}, item(b), 0, DROPEFFECT_NONE},
      {"categories with Ctrl", VXDragDropData::eKindCategories, {1}, item(b), MK_CONTROL, DROPEFFECT_NONE},
      {"scripts onto a folder", VXDragDropData::eKindScripts, {1}, item(b), 0, DROPEFFECT_NONE},
      {"files onto a drive", VXDragDropData::eKindFileWindowFiles, {f1}, drive, 0, DROPEFFECT_NONE},
      {"files onto the root", VXDragDropData::eKindFileList, {f1}, root, 0, DROPEFFECT_NONE},
      {"collections onto the root", VXDragDropData::eKindCollections, {2}, root, 0, DROPEFFECT_NONE},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TreeCmdDrop(rig.tree, TreeCmdPayload(engine, c.kind, c.ids), rig.LabelCentre(c.target), c.keys),
              c.offered);
    EXPECT_EQ(rig.Where(a), "photos\\a\\");
    EXPECT_EQ(rig.Tasks().UndoQueueLength(), 0u);
  }
  // Outside files show the copy effect also over empty space and the root.
  for (POINT at : {empty, rig.LabelCentre(root)})
    EXPECT_EQ(TreeCmdDrop(rig.tree, TreeCmdShellPayload({rig.db.Win("photos\\f1.jpg")}), at, 0, false),
              DROPEFFECT_COPY);

  // Files from the file window: with Ctrl copied, without moved.
  EXPECT_EQ(TreeCmdDrop(rig.tree, TreeCmdPayload(engine, VXDragDropData::eKindFileWindowFiles, {f1}),
                        rig.LabelCentre(item(b)), MK_CONTROL),
            DROPEFFECT_COPY);
  EXPECT_TRUE(rig.File("photos/b/f1.jpg"));
  EXPECT_TRUE(rig.File("photos/f1.jpg"));
  EXPECT_EQ(TreeCmdDrop(rig.tree, TreeCmdPayload(engine, VXDragDropData::eKindFileList, {f2}),
                        rig.LabelCentre(item(b)), 0),
            DROPEFFECT_MOVE);
  EXPECT_TRUE(rig.File("photos/b/f2.jpg"));
  EXPECT_FALSE(rig.File("photos/f2.jpg"));
  CRKURI location;
  ASSERT_EQ(engine.Catalog().GetFileURI(f2, location), 10001u);
  EXPECT_EQ(plat::ToUtf8(location.WindowsPath()), plat::ToUtf8(rig.db.Win("photos\\b\\f2.jpg").GetString()));
  // Moving files into the folder that holds them starts no task; copying them there does.
  DROPEFFECT had = DROPEFFECT_COPY;
  EXPECT_EQ(TreeCmdDrop(rig.tree, TreeCmdPayload(engine, VXDragDropData::eKindFileList, {f2}),
                        rig.LabelCentre(item(b)), 0, true, &had),
            DROPEFFECT_MOVE);
  EXPECT_EQ(had, DROPEFFECT_NONE);
  EXPECT_EQ(rig.db.Disk("photos/b"), (std::vector<std::string>{"f1.jpg", "f2.jpg"}));
  // A collection's files are copied with Ctrl into a folder that holds none of them.
  {
    CRKTaskCollection marks(false);
    ASSERT_TRUE(marks.SetBookmark({f1, f2}, true));
  }
  EXPECT_EQ(TreeCmdDrop(rig.tree, TreeCmdPayload(engine, VXDragDropData::eKindCollections,
                                                 {CRKCollectionManager::eTypeBookmarks}),
                        rig.LabelCentre(item(d)), MK_CONTROL, true, &had),
            DROPEFFECT_COPY);
  EXPECT_EQ(had, DROPEFFECT_COPY);
  EXPECT_EQ(rig.db.Disk("photos/d"), (std::vector<std::string>{"f1.jpg", "f2.jpg"}));
  std::vector<UINT> inD;
  ASSERT_EQ(engine.GetFolderFiles(d, inD, false), 10001u);
  EXPECT_EQ(inD.size(), 2u);

  // A folder onto a sibling moves it there.
  EXPECT_EQ(TreeCmdDrop(rig.tree, TreeCmdPayload(engine, VXDragDropData::eKindFolders, {a}), rig.LabelCentre(item(d)),
                        0),
            DROPEFFECT_MOVE);
  EXPECT_TRUE(rig.Dir("photos/d/a/child"));
  EXPECT_TRUE(rig.File("photos/d/f1.jpg"));
  EXPECT_FALSE(rig.Dir("photos/a"));
  EXPECT_EQ(rig.Where(a), "photos\\d\\a\\");
  EXPECT_EQ(rig.Where(child), "photos\\d\\a\\child\\");
  rig.Deliver();

  // A read-only database takes nothing, not even outside files.
  rig.tree.DestroyWindow();
  rig.db.Close();
  ASSERT_EQ(engine.Open(rig.db.Path(), nullptr, 0, true, true, false), 10001u);
  ASSERT_TRUE(engine.IsReadOnly());
  Tree readOnly{u"TagDefault"};
  ASSERT_TRUE(readOnly.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 500, 700), &rig.window, 101));
  rig.App().GetFolderTree()->InnerLoadFromDB();
  readOnly.Load(false);
  readOnly.SelectFolder(b);
  CRect bRect;
  readOnly.EnsureVisible(readOnly.FindItemById(b));
  ASSERT_TRUE(readOnly.GetItemRect(readOnly.FindItemById(b), &bRect, TRUE));
  const POINT onB{bRect.CenterPoint().x, bRect.CenterPoint().y};
  EXPECT_EQ(TreeCmdDrop(readOnly, TreeCmdShellPayload({rig.db.Win("photos\\f1.jpg")}), onB, 0), DROPEFFECT_NONE);
  EXPECT_EQ(TreeCmdDrop(readOnly, TreeCmdPayload(engine, VXDragDropData::eKindFileList, {f1}), onB, 0),
            DROPEFFECT_NONE);
  EXPECT_EQ(apptest::UpdateCommand(readOnly, Tree::eCmdFolderCreate).enabled, 0);
  EXPECT_EQ(apptest::UpdateCommand(readOnly, Tree::eCmdCopy).enabled, 1);
  readOnly.DestroyWindow();
}

TEST(DBTreeWndTreeCtrlCommands, OutsideFilesAndAFolderAreReadInAfterYesNothingAfterNoAndASecondDragWaits) {
  if (!testsupport::InFreshProcess()) return;
  // Yes for the first drop, No for the second.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "6,7");
  TreeCmdRig rig;
  ASSERT_TRUE(rig.ready);
  const UINT photos = rig.db.AddFolder("photos");
  rig.Reload();
  // Without sub-folders in the scan options the question's box starts cleared.
  CRKEngine5::SScanFolderOptions options = rig.Engine().GetScanFolderOptions();
  options.flags &= ~CRKEngine5::SScanFolderOptions::eSubFolders;
  rig.Engine().SetScanFolderOptions(options);
  for (const char* folder : {"outside", "album/deeper", "later"})
    std::filesystem::create_directories(rig.db.Folder().Posix(folder));
  std::vector<CString> dropped;
  for (const char* name : {"outside/x1.jpg", "outside/x2.jpg", "outside/x3.jpg"}) {
    rig.db.Folder().Write(name, "x");
    dropped.push_back(rig.db.Win(name));
  }
  rig.db.Folder().Write("album/p1.jpg", "p");
  rig.db.Folder().Write("album/deeper/p2.jpg", "p");
  dropped.push_back(rig.db.Win("album"));
  dropped.push_back(rig.db.Win("no such thing"));

  const POINT at = rig.LabelCentre(rig.tree.FindItemById(photos));
  std::string said;
  said = rig.Said([&] { EXPECT_EQ(TreeCmdDrop(rig.tree, TreeCmdShellPayload(dropped), at, 0), DROPEFFECT_COPY); });
  EXPECT_EQ(TreeCmdCount(said, "VXR_MSG_DROPFILES"), 1u) << said;
  CDBTreeDropTarget& target = *rig.tree.GetDropTarget();
  EXPECT_EQ(target.GetFilePaths().size(), 3u);
  EXPECT_EQ(target.GetFolderPaths().size(), 4u) << "the album, and the files' folder once for each file";
  EXPECT_FALSE(target.GetIncludeSubFolders());
  ASSERT_TRUE(testsupport::PumpUntil([&] { return target.IsScanPending(); }));
  // While the scan waits, another drag shows nothing, to its end.
  EXPECT_EQ(TreeCmdDrop(rig.tree, TreeCmdShellPayload({rig.db.Win("outside\\x1.jpg")}), at, 0, false),
            DROPEFFECT_NONE);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !target.IsScanPending(); }));
  // A scan without recursion looks for the sub-folders it leaves out.
  ASSERT_FALSE(rig.framed.frame.ScanCheckedFoldersForTesting().empty());
  EXPECT_EQ(plat::ToUtf8(rig.framed.frame.ScanCheckedFoldersForTesting().front().GetString()),
            plat::ToUtf8(rig.db.Win("album").GetString()));
  EXPECT_NE(rig.FolderAt("album"), 0u) << "the dropped folder is scanned";
  EXPECT_EQ(rig.FolderAt("album\\deeper"), 0u) << "without its sub-folders";
  const UINT outside = rig.FolderAt("outside");
  ASSERT_NE(outside, 0u) << "the files' folder was not in the database";
  std::vector<UINT> files;
  ASSERT_EQ(rig.Engine().GetFolderFiles(outside, files, false), 10001u);
  EXPECT_EQ(files.size(), 3u);

  // No adds nothing.
  rig.db.Folder().Write("later/y1.jpg", "y");
  said = rig.Said([&] {
    EXPECT_EQ(TreeCmdDrop(rig.tree, TreeCmdShellPayload({rig.db.Win("later\\y1.jpg")}), at, 0), DROPEFFECT_COPY);
  });
  EXPECT_EQ(TreeCmdCount(said, "VXR_MSG_DROPFILES"), 1u) << said;
  EXPECT_FALSE(target.IsScanPending());
  EXPECT_EQ(rig.FolderAt("later"), 0u);
  EXPECT_EQ(rig.Engine().GetFile(rig.db.Win("later\\y1.jpg"), 0), 0u);
}

TEST(DBTreeWndTreeCtrlCommands, ARescanWithCtrlAnswered1003QueuesTheFoldersFiles) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1003");
  TreeCmdRig rig;
  ASSERT_TRUE(rig.ready);
  const UINT photos = rig.db.AddFolder("photos");
  const UINT sub = rig.db.AddFolder("photos/sub", photos);
  std::vector<UINT> expected{rig.db.AddFile(photos, "photos/a.jpg"), rig.db.AddFile(photos, "photos/b.jpg"),
                             rig.db.AddFile(sub, "photos/sub/c.jpg")};
  rig.Reload();
  ASSERT_TRUE(rig.Focus(photos));
  EXPECT_EQ(rig.Enabled(Tree::eCmdScanFolder), 1);
  const std::string said = rig.Said([&] {
    const dragdroptest::CtrlHeld ctrl;
    rig.Command(Tree::eCmdScanFolder);
  });
  EXPECT_EQ(TreeCmdCount(said, "VXR_MSG_RESCAN_OPTIONS"), 1u) << said;
  // The default scan options include sub-folders: their files are queued too.
  std::vector<taskstest::QueueRow> want;
  for (UINT id : expected) want.emplace_back(id, CRKEngineUpdateQueue::eCore, 8u);
  EXPECT_EQ(taskstest::QueueRows(rig.Engine()), want);
}

// The desktop's opener guesses a document's type from its name: a folder
// called "x.pdf" is no document for the PDF viewer, and a plain one no
// document at all. Open hands the focused folder to the desktop's
// application for folders.
TEST(DBTreeWndTreeCtrlCommands, OpenShowsTheFolderInTheDesktopsApplicationForFoldersWhateverItsName) {
  if (!testsupport::InFreshProcess()) return;
  // The catalogue's trash sets the process's data folder first; the
  // desktop's, made before anything asks it, takes its place from then on.
  fileoptest::FileOpDatabase::TrashHome();
  testsupport::TestFolder folderApp, pdfApp;
  testsupport::DesktopTextHandler desktop(folderApp, {"inode/directory"});
  desktop.AddHandler(pdfApp, "orvida-pdf", {"application/pdf"}, "%f");
  TreeCmdRig rig;
  ASSERT_TRUE(rig.ready);
  const UINT named = rig.db.AddFolder("x.pdf");
  const UINT plain = rig.db.AddFolder("plain");
  rig.Reload();
  for (const auto& [folder, relative] : {std::pair{named, "x.pdf"}, std::pair{plain, "plain"}}) {
    SCOPED_TRACE(relative);
    desktop.Forget();
    ASSERT_TRUE(rig.Focus(folder));
    EXPECT_EQ(rig.Enabled(Tree::eCmdShellOpen), 1);
    rig.Command(Tree::eCmdShellOpen);
    ASSERT_TRUE(testsupport::Eventually([&] { return desktop.Opened(); }));
    EXPECT_EQ(testsupport::RecordedArguments(folderApp), std::vector<std::string>{rig.db.Folder().Posix(relative)});
  }
  EXPECT_EQ(folderApp.Read("runs"), "run\nrun\n");
  EXPECT_FALSE(pdfApp.Exists("runs")) << "the PDF viewer was started";
}

TEST(DBTreeWndTreeCtrlCommands, FriendlyNamesAskFirstAndSeveralFoldersGoInsideOrBesideTheFocusedOne) {
  if (!testsupport::InFreshProcess()) return;
  // No, then Yes to showing the names on disk; OK for the invalid name.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "7,6,1");
  TreeCmdRig rig;
  ASSERT_TRUE(rig.ready);
  const UINT photos = rig.db.AddFolder("photos");
  const UINT trip = rig.db.AddFolder("photos/trip", photos);
  rig.Reload();
  using Options = CRKFolderTreeCtrl::CProperties;
  rig.tree.Options().SetBool(Options::ePropFriendlyNames, true);
  ASSERT_TRUE(rig.Focus(trip));

  std::string said = rig.Said([&] { rig.Command(Tree::eCmdFolderCreate); });
  EXPECT_EQ(TreeCmdCount(said, "VXR_MSG_FOLDER_FRIENDLYFOLDERNAME_CREATEFOLDER"), 1u) << said;
  EXPECT_FALSE(rig.Dir("photos/trip/New folder")) << "No creates nothing";
  EXPECT_TRUE(rig.tree.Options().GetBool(Options::ePropFriendlyNames));

  struct Answer {
    const char16_t* text;
    bool inside;
  } answer{u"one\r\n\r\n  two  \r\n", true};
  int shown = 0;
  rig.tree.SetAddMultiRunnerForTesting([&](CDlgFolderAddMulti& dialog) -> INT_PTR {
    ++shown;
    EXPECT_EQ(dialog.GetParentFolder(), trip);
    EXPECT_TRUE(rig.tree.IsReloadPending()) << "no reload while the dialog is open";
    dialog.SetAnswerForTesting(answer.text, answer.inside);
    return IDOK;
  });
  said = rig.Said([&] { rig.Command(Tree::eCmdFolderCreateMulti); });
  EXPECT_EQ(TreeCmdCount(said, "VXR_MSG_FOLDER_FRIENDLYFOLDERNAME_CREATEFOLDER"), 1u) << said;
  EXPECT_FALSE(rig.tree.Options().GetBool(Options::ePropFriendlyNames)) << "Yes shows the names on disk";
  EXPECT_FALSE(rig.tree.IsReloadPending());
  EXPECT_TRUE(rig.Dir("photos/trip/one"));
  EXPECT_TRUE(rig.Dir("photos/trip/two"));
  EXPECT_NE(rig.FolderAt("photos\\trip\\two"), 0u);

  // Beside the focused folder: into its parent.
  answer = {u"three", false};
  rig.Command(Tree::eCmdFolderCreateMulti);
  EXPECT_TRUE(rig.Dir("photos/three"));
  EXPECT_NE(rig.FolderAt("photos\\three"), 0u);
  // A name with a path in it refuses the whole list.
  answer = {u"four\r\nfive/six", true};
  said = rig.Said([&] { rig.Command(Tree::eCmdFolderCreateMulti); });
  EXPECT_EQ(TreeCmdCount(said, "VXR_MSG_ERR_RUNTIME"), 1u) << said;
  EXPECT_FALSE(rig.Dir("photos/trip/four"));
  EXPECT_FALSE(rig.Dir("photos/trip/five"));
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(rig.Tasks().UndoQueueLength(), 2u);
}

TEST(DBTreeWndTreeCtrlCommands, MenusByNodeKindTheirDelaysAndTheDragOfTheSelectedFolders) {
  if (!testsupport::InFreshProcess()) return;
  TreeCmdRig rig;
  ASSERT_TRUE(rig.ready);
  const UINT photos = rig.db.AddFolder("photos");
  const UINT a = rig.db.AddFolder("photos/a", photos);
  const UINT b = rig.db.AddFolder("photos/b", photos);
  rig.Reload();
  rig.tree.Expand(rig.tree.FindItemById(photos), TVE_EXPAND);
  plat::ui::PopupMenuAnswerForTesting dismissed(0);
  const HTREEITEM root = rig.tree.GetRootItem();
  const HTREEITEM drive = rig.tree.GetChildItem(root);
  const auto menuAt = [&](HTREEITEM item) {
    const POINT at = rig.LabelCentre(item);
    rig.tree.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
    plat::ui::WindowTimerStateForTesting timer;
    EXPECT_TRUE(plat::ui::WindowTimerForTesting(rig.tree.m_hWnd, Tree::eTimerContextMenu, &timer));
    EXPECT_TRUE(testsupport::PumpUntil([&] {
      plat::ui::WindowTimerStateForTesting still;
      return !plat::ui::WindowTimerForTesting(rig.tree.m_hWnd, Tree::eTimerContextMenu, &still);
    }));
    return std::make_pair(timer.elapse, rig.tree.GetLastMenuForTesting());
  };
  ASSERT_TRUE(rig.Focus(a));
  EXPECT_EQ(menuAt(rig.tree.FindItemById(a)), std::make_pair(Tree::kMenuOnFocusedDelay, LONG{Tree::eMenuFolder}));
  EXPECT_EQ(menuAt(rig.tree.FindItemById(b)), std::make_pair(Tree::kMenuElsewhereDelay, LONG{Tree::eMenuFolder}));
  EXPECT_EQ(rig.tree.GetFocusedNode()->FolderId, b) << "the menu selects its item";
  EXPECT_EQ(menuAt(drive), std::make_pair(Tree::kMenuElsewhereDelay, LONG{Tree::eMenuDrive}));
  EXPECT_EQ(menuAt(root), std::make_pair(Tree::kMenuElsewhereDelay, LONG{Tree::eMenuDatabase}));

  // A drag carries the selected folders of this database as folders.
  ASSERT_TRUE(rig.Focus(a));
  rig.tree.SelectItem(rig.tree.FindItemById(b));
  std::vector<UINT> selected;
  rig.tree.GetSelectedFolderIds(selected);
  VXDragDropData carried;
  int drags = 0;
  rig.tree.SetDragRunnerForTesting([&](VXDataSource& source) {
    ++drags;
    carried = source.m_data;
  });
  NMTREEVIEWW begin{};
  begin.hdr.hwndFrom = rig.tree.m_hWnd;
  begin.hdr.idFrom = 100;
  begin.hdr.code = TVN_BEGINDRAGW;
  begin.itemNew.hItem = rig.tree.FindItemById(b);
  rig.window.SendMessage(WM_NOTIFY, 100, reinterpret_cast<LPARAM>(&begin));
  ASSERT_EQ(drags, 1);
  EXPECT_EQ(carried.m_nKind, VXDragDropData::eKindFolders);
  EXPECT_EQ(carried.m_arrIds, selected);
  const GUID database = rig.Engine().GetUniqueID();
  EXPECT_EQ(std::memcmp(&carried.m_guidDatabase, &database, sizeof(database)), 0);
}

TEST(DBTreeWndTreeCtrlCommands, OptionsShowSizesOrCountsAndACancelledDialogStoresTheRestoredValues) {
  if (!testsupport::InFreshProcess()) return;
  TreeCmdRig rig;
  ASSERT_TRUE(rig.ready);
  using Options = CRKFolderTreeCtrl::CProperties;
  Tree& tree = rig.tree;
  tree.Options().SetBool(Options::ePropFriendlyNames, false);

  // The rule of the dialog's grid: sizes and counts are never on together.
  VXPropertyXTPGrid grid;
  ASSERT_TRUE(grid.Create(CRect(0, 0, 300, 400), &rig.host, 5000));
  std::vector<VXPropertyContainer*> containers = tree.Options().VXPGetPropertyContainers();
  grid.LoadContainers({containers.front()});
  auto* rule = new CDBTreeWndTreeCtrlVal(&grid, containers.front(), &tree);
  grid.AddValidator(rule);
  const auto flag = [&](int id) { return tree.Options().GetBool(id); };
  struct Case {
    int switchedOn;
    int other;
  };
  for (const Case& c : {Case{Options::ePropShowSize, Options::ePropShowCounts},
                        Case{Options::ePropShowCounts, Options::ePropShowSize}}) {
    SCOPED_TRACE(c.switchedOn);
    tree.Options().SetBool(c.other, true);
    tree.Options().SetBool(c.switchedOn, true);
    VXPropertyXTPGridItem* row = grid.FindItemByID(c.switchedOn);
    ASSERT_TRUE(row);
    rule->OnValueChanged(row);
    EXPECT_TRUE(flag(c.switchedOn));
    EXPECT_FALSE(flag(c.other));
  }
  // Switching one off leaves the other alone, and other rows are no business of the rule.
  tree.Options().SetBool(Options::ePropShowSize, false);
  tree.Options().SetBool(Options::ePropShowCounts, true);
  rule->OnValueChanged(grid.FindItemByID(Options::ePropShowSize));
  EXPECT_TRUE(flag(Options::ePropShowCounts));
  tree.Options().SetBool(Options::ePropShowSize, true);
  rule->OnValueChanged(grid.FindItemByID(Options::ePropFriendlyNames));
  EXPECT_TRUE(flag(Options::ePropShowCounts));
  grid.DestroyWindow();

  // Apply in the dialog shows its change in the tree; Cancel restores it,
  // and the restored values are stored for every tree.
  tree.Options().SetBool(Options::ePropShowSize, false);
  tree.SetConfigureRunnerForTesting([&](VXPropertyEditorDlg& dialog) -> INT_PTR {
    return editortest::RunEditor(
        dialog,
        [&](VXPropertyEditorDlg& d) {
          VXProperty* friendly = d.GetEditedContainers().front()->GetProperty(Options::ePropFriendlyNames);
          if (!friendly) return false;
          friendly->SetBool(true);
          editortest::PressEditorButton(d, VXPropertyEditorDlg::kIDApply);
          EXPECT_TRUE(flag(Options::ePropFriendlyNames)) << "shown at once";
          return true;
        },
        {IDCANCEL});
  });
  EXPECT_EQ(rig.Enabled(Tree::eCmdConfigure), 1);
  rig.Command(Tree::eCmdConfigure);
  EXPECT_FALSE(flag(Options::ePropFriendlyNames)) << "restored";
  plat::ui::WindowTimerStateForTesting reload;
  ASSERT_TRUE(plat::ui::WindowTimerForTesting(tree.m_hWnd, Tree::eTimerReload, &reload));
  EXPECT_EQ(reload.elapse, Tree::kShortReloadDelay);
  EXPECT_FALSE(Tree(u"Other").Options().GetBool(Options::ePropFriendlyNames));
  tree.SetConfigureRunnerForTesting([&](VXPropertyEditorDlg&) -> INT_PTR {
    tree.Options().SetBool(Options::ePropFriendlyNames, true);
    return IDOK;
  });
  rig.Command(Tree::eCmdConfigure);
  EXPECT_TRUE(Tree(u"Other").Options().GetBool(Options::ePropFriendlyNames)) << "kept and stored after OK";
}

namespace {

// Fills the open dialog's box, clears its check box and presses OK once its window exists.
class TreeCmdDialogFiller : public CWnd {
 public:
  CDlgFolderAddMulti* dialog = nullptr;
  bool checkedAtStart = false;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_TIMER && dialog && dialog->GetSafeHwnd()) {
      ::KillTimer(m_hWnd, 1);
      checkedAtStart = dialog->IsDlgButtonChecked(CDlgFolderAddMulti::kIDSubFolders) == BST_CHECKED;
      dialog->SetDlgItemTextW(CDlgFolderAddMulti::kIDNames, u" Spring \r\n\r\nSummer");
      dialog->CheckDlgButton(CDlgFolderAddMulti::kIDSubFolders, BST_UNCHECKED);
      dialog->SendMessage(WM_COMMAND, IDOK, 0);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

}  // namespace

TEST(DBTreeWndTreeCtrlCommands, TheDialogOfSeveralFoldersGivesItsLinesTrimmedAndItsChoice) {
  if (!testsupport::InFreshProcess()) return;
  TreeCmdRig rig;
  ASSERT_TRUE(rig.ready);
  CDlgFolderAddMulti dialog(7, &rig.host);
  TreeCmdDialogFiller filler;
  filler.dialog = &dialog;
  ASSERT_TRUE(filler.CreateEx(0, nullptr, u"filler", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  // Only paces the look for the dialog's window.
  ::SetTimer(filler.m_hWnd, 1, 20, nullptr);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(filler.checkedAtStart) << "inside the folder unless the user says otherwise";
  ASSERT_EQ(dialog.GetNames().size(), 2u);
  EXPECT_EQ(plat::ToUtf8(dialog.GetNames()[0].GetString()), "Spring");
  EXPECT_EQ(plat::ToUtf8(dialog.GetNames()[1].GetString()), "Summer");
  EXPECT_FALSE(dialog.GetSubFolders());
  EXPECT_EQ(dialog.GetParentFolder(), 7u);
  filler.DestroyWindow();
}
