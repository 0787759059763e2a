// Marking files through the collections tree over a real catalogue of 500
// files: drops from the file window onto the collections that hold a
// state, with and without Ctrl, as one table (the states read back, the
// counts shown again, each change undone through the task manager); the
// protected files refused while hidden; pastes of cut and copied files,
// of a folder with its sub-folders and of another database's list; the
// copy of two collections read back from the desktop's clipboard; the
// drag of collections; a collection the engine lost while its item is
// shown; a read-only database; pasted categories; the options stored
// after a cancelled dialog; refresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "engine/catalog/RKCollection.h"
#include "engine/catalog/RKGroup5.h"
#include "src/app/preferences/VXPropertyEditorDlg.h"
#include "src/app/tests/preferences/PropertyEditorTestSupport.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/dataexchange/VXDataSource.h"
#include "src/app/dbview/ViewPaneCollectionsTreeCtrlDropTarget.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/dbview/ViewPaneCollectionsTreeCtrlTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "ui/DragDrop.h"
#include "win32/ShellDrop.h"

namespace {

namespace cvs = collectionsviewtest;
using Manager = CRKCollectionManager;

// Gives 100 files to a folder; the paste of the root folder relies on this split, and file ids run
// from 1 to 500.
constexpr UINT kCommandsFiles = 500, kCommandsFolders = 5;

// Twenty files the fixture leaves unmarked.
std::vector<UINT> CollCmdTwenty() {
  // Ids 100 to 119. The marks the fixture sets itself, which the tests below rely on, sit on low
  // ids such as 1, 6, 7 and 11.
  std::vector<UINT> files;
  for (UINT id = 100; id < 120; ++id) files.push_back(id);
  return files;
}

// The drag of files from the file window, as the window layer carries it.
plat::ui::DragFormats CollCmdPayload(CRKEngine5& engine, const std::vector<UINT>& files,
                                     int kind = VXDragDropData::eKindFileWindowFiles) {
  VXDragDropData data;
  data.m_nKind = kind;
  // Names the catalogue the ids belong to, since the same numbers exist in other catalogues too.
  data.m_guidDatabase = engine.GetUniqueID();
  data.SetOids(files);
  CRKMemFile stream(false, 256, 256);
  EXPECT_TRUE(data.Store(stream));
  std::vector<BYTE> bytes(static_cast<size_t>(stream.GetFileSize()));
  // Storing leaves the position at the end of the stream, so it has to go back before the exact
  // read of the whole length.
  stream.Seek(0, CRKFile::eSeekBegin);
  stream.ReadExact(bytes.data(), static_cast<UINT>(bytes.size()));
  // Registering the same name again yields the same format number, so the payload carries the
  // number any other user of that name gets.
  return {{::RegisterClipboardFormatW(VXDragDropData::kFormatName), bytes}};
}

// Adds the drag, paste and counting steps to the shared collections rig. A test checks ready first
// and then calls ShowAll, because the other helpers need the tree, its items and the task manager.
struct CollCmdRig : cvs::Rig {
  CollCmdRig() : cvs::Rig(kCommandsFiles, false, kCommandsFolders) {}

  bool ShowAll() {
    // The task manager is started once only; the read-only test calls ShowAll a second time after
    // it has destroyed the tree. Drops and pastes are undone through this manager.
    if (!program.App().GetTaskManager() && !program.App().StartTaskManagerForTesting()) return false;
    if (!Show()) return false;
    for (UINT group : {2u, 4u, 10u, 30u, 50u, 10000u, 11000u})
      if (HTREEITEM item = Item(group)) tree->Expand(item, TVE_EXPAND);
    return true;
  }
  POINT LabelCentre(UINT id) {
    const HTREEITEM item = Item(id);
    // A tree view gives no rectangle for an item that is scrolled out or under a closed parent, so
    // the item is brought into view first. TRUE below asks for the text's rectangle instead of the
    // whole row.
    tree->EnsureVisible(item);
    CRect rect;
    EXPECT_TRUE(item && tree->GetItemRect(item, &rect, TRUE)) << id;
    return {rect.CenterPoint().x, rect.CenterPoint().y};
  }
  // A drag of the files over the collection and its drop: the effect the
  // tree offered.
  DROPEFFECT Drop(UINT id, const std::vector<UINT>& files, DWORD keys, int kind = VXDragDropData::eKindFileWindowFiles) {
    // Runs the sequence a real drag has: enter, over, then either drop or leave. The return value
    // is only what DragOver offered and does not prove that files were marked; a drag of folders
    // is offered a copy and marks nothing.
    plat::ui::WindowDropTarget* window = plat::ui::WindowDropTargetOf(tree->m_hWnd);
    EXPECT_NE(window, nullptr);
    if (!window) return DROPEFFECT_NONE;
    const plat::ui::DragFormats payload = CollCmdPayload(*db.engine, files, kind);
    // Taken before the drag enters, because finding the point may scroll the tree.
    const POINT at = LabelCentre(id);
    const DROPEFFECT allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    window->DragEnter(tree->m_hWnd, payload, keys, at, allowed);
    const DROPEFFECT offered = window->DragOver(tree->m_hWnd, payload, keys, at, allowed);
    if (offered == DROPEFFECT_NONE)
      window->DragLeave(tree->m_hWnd);
    else
      window->Drop(tree->m_hWnd, payload, keys, at, allowed);
    return offered;
  }
  // How many of the files the collection holds, as the engine has it now.
  size_t Members(UINT id, const std::vector<UINT>& files) {
    CBitVector held;
    // A collection the engine cannot give counts as 0, the same as one that holds none of the
    // files.
    if (!Manager().GetCollectionOids(static_cast<int>(id), held, false)) return 0;
    return static_cast<size_t>(std::count_if(files.begin(), files.end(), [&](UINT file) { return held.Test(file); }));
  }
  // Membership of the given files per collection, in a form two moments can be compared with ==.
  // An id given twice takes one entry.
  std::map<UINT, size_t> Snapshot(const std::vector<UINT>& ids, const std::vector<UINT>& files) {
    std::map<UINT, size_t> members;
    for (UINT id : ids) members[id] = Members(id, files);
    return members;
  }
  // The item shows the engine's count again.
  bool ShowsFreshCount(UINT id) {
    // Each round paints before it compares, so the item's text is read after a paint, and the wait
    // ends as soon as it agrees with the engine's count.
    return testsupport::PumpUntil([&] {
      Paint();
      return Text(id) == Counted(id);
    });
  }
  CRKTaskManager& Tasks() { return *program.App().GetTaskManager(); }
  // ASSERT_TRUE returns from the function it stands in, so a failed click is recorded but the
  // calling test goes on.
  void Focus(UINT id) { ASSERT_TRUE(Click(Item(id), 0)) << id; }
  int Enabled(UINT command) { return apptest::UpdateCommand(*tree, command).enabled; }
};

// Puts one id list on the clipboard with the mark for cut or copied. The writer closes before the
// tree pastes, because the clipboard can be open for only one user at a time.
void CollCmdPutList(UINT format, const CString& database, const std::vector<UINT>& ids, DWORD header) {
  VXClipboardManager writer;
  ASSERT_TRUE(writer.Open(true));
  EXPECT_TRUE(writer.SetClipboardOidList(format, database, ids, header));
  writer.Close();
}

}  // namespace

TEST(ViewPaneCollectionsTreeCtrlCommands, DropsOnEachKindOfCollectionMarkTheFilesRecountAndUndo) {
  if (!testsupport::InFreshProcess()) return;
  CollCmdRig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.ShowAll());
  // Without this the last case of the table would be refused, as the check after the loop shows.
  rig.program.App().SetProtectedFilesShown(true);
  const std::vector<UINT> files = CollCmdTwenty();
  const std::vector<CRKEngine5::SLabelDef>& labels = rig.db.engine->XMPGetLabelDefs();
  ASSERT_FALSE(labels.empty());
  // Label collections have no fixed number here, so the id is looked up by the name of the
  // engine's first label definition; 0 means there is no such collection.
  const UINT label = static_cast<UINT>(rig.db.Label(labels.front().Name));
  ASSERT_NE(label, 0u);

  // One drop and its outcome. The lists name only the collections worth checking, and an empty
  // list checks nothing on that side.
  struct Case {
    const char* what;
    UINT prepare;  // a drop kept before the case (0: none)
    UINT target;
    DWORD keys;
    DROPEFFECT offered;
    std::vector<UINT> holding;  // collections that then hold all twenty
    std::vector<UINT> without;  // and collections that hold none of them
  };
  // Ctrl turns the offered effect into a move, but what it does to the files depends on the
  // target. The flag and the bookmark are taken off, a red pin replaces the green one instead of
  // joining it, and rejected is set just as without Ctrl.
  const Case cases[] = {
      {"flag on", 0, Manager::eTypeFlagOn, 0, DROPEFFECT_COPY, {11}, {12, 13}},
      {"flag on with Ctrl: no flag", Manager::eTypeFlagOn, Manager::eTypeFlagOn, MK_CONTROL, DROPEFFECT_MOVE, {13}, {11}},
      {"a red dot", 0, Manager::eTypeDotRed, 0, DROPEFFECT_COPY, {31}, {34}},
      {"a red pin beside the green", Manager::eTypePinGreen, Manager::eTypePinRed, 0, DROPEFFECT_COPY, {51, 52}, {}},
      {"a red pin alone with Ctrl", Manager::eTypePinGreen, Manager::eTypePinRed, MK_CONTROL, DROPEFFECT_MOVE, {51}, {52}},
      {"no pin takes every pin off", Manager::eTypePinGreen, Manager::eTypePinNone, 0, DROPEFFECT_COPY, {}, {51, 52, 53}},
      {"rating 4", 0, 10004, 0, DROPEFFECT_COPY, {10004}, {10006}},
      {"no rating", 10003, Manager::eTypeRatingNone, 0, DROPEFFECT_COPY, {10006}, {10003}},
      {"rejected, also with Ctrl", 10003, Manager::eTypeRatingReject, MK_CONTROL, DROPEFFECT_MOVE, {10007}, {10003}},
      {"the first label", 0, label, 0, DROPEFFECT_COPY, {label}, {Manager::eTypeLabelNone}},
      {"bookmarks", 0, Manager::eTypeBookmarks, 0, DROPEFFECT_COPY, {2}, {}},
      {"bookmarks taken off with Ctrl", Manager::eTypeBookmarks, Manager::eTypeBookmarks, MK_CONTROL, DROPEFFECT_MOVE,
       {}, {2}},
      {"protected while shown", 0, Manager::eTypeProtected, 0, DROPEFFECT_COPY, {4}, {}},
  };
  for (const Case& c : cases) {
    // Read before the preparing drop, so a case with one must end two entries further and a case
    // without one a single entry further.
    const size_t undoable = rig.Tasks().UndoQueueLength();
    if (c.prepare) ASSERT_EQ(rig.Drop(c.prepare, files, 0), DROPEFFECT_COPY) << c.what;
    std::vector<UINT> involved = c.holding;
    involved.insert(involved.end(), c.without.begin(), c.without.end());
    // Taken after the preparing drop: undoing the drop under test must bring back the prepared
    // state, for instance the green pin, and not the unmarked files.
    const std::map<UINT, size_t> before = rig.Snapshot(involved, files);
    // The preparing drop notifies the pane as well, so the count is read after it.
    const int marked = rig.host.marked;

    EXPECT_EQ(rig.Drop(c.target, files, c.keys), c.offered) << c.what;
    // One notification for the whole drop, not one for each of the twenty files.
    EXPECT_EQ(rig.host.marked, marked + 1) << c.what << ": the pane is told";
    for (UINT id : c.holding) EXPECT_EQ(rig.Members(id, files), files.size()) << c.what << ": in " << id;
    for (UINT id : c.without) EXPECT_EQ(rig.Members(id, files), 0u) << c.what << ": not in " << id;
    EXPECT_TRUE(rig.ShowsFreshCount(c.target)) << c.what << ": " << rig.Text(c.target);
    // A new rating takes files away from other ratings, so a sibling that was not the target has
    // to show its right count too. Of the cases, the range takes in rating 4, no rating and
    // rejected.
    if (c.target > Manager::eTypeRatingRoot && c.target <= Manager::eTypeRatingReject) {
      EXPECT_TRUE(rig.ShowsFreshCount(10003)) << c.what << ": the whole rating group counts again";
    }

    // All twenty files of a drop go into a single undo entry.
    ASSERT_EQ(rig.Tasks().UndoQueueLength(), undoable + (c.prepare ? 2 : 1)) << c.what;
    ASSERT_TRUE(rig.Tasks().Undo()) << c.what;
    EXPECT_EQ(rig.Snapshot(involved, files), before) << c.what << ": undone";
    // The second undo takes back the preparing drop, so the next case starts from unmarked files
    // again.
    if (c.prepare) ASSERT_TRUE(rig.Tasks().Undo()) << c.what;
  }

  // Hidden protected files take no drop, and nothing changes.
  rig.program.App().SetProtectedFilesShown(false);
  const size_t undoable = rig.Tasks().UndoQueueLength();
  EXPECT_EQ(rig.Drop(Manager::eTypeProtected, files, 0), DROPEFFECT_NONE);
  // The tree's own test has to refuse as well, not just the offer made during the drag.
  EXPECT_FALSE(rig.tree->CanDropOn(rig.Item(Manager::eTypeProtected)));
  EXPECT_EQ(rig.Members(Manager::eTypeProtected, files), 0u);
  EXPECT_EQ(rig.Tasks().UndoQueueLength(), undoable);

  // Groups, the root and collections that hold no state refuse.
  for (UINT id : {1u, 10u, 30u, 50u, 10000u, 11000u, 70u})
    if (HTREEITEM item = rig.Item(id)) EXPECT_FALSE(rig.tree->CanDropOn(item)) << id;
  // Files dragged from another window of the program mark as well; a drag
  // of folders is offered the drop but marks nothing and tells nobody.
  EXPECT_EQ(rig.Drop(Manager::eTypeFlagOff, files, 0, VXDragDropData::eKindFileList), DROPEFFECT_COPY);
  EXPECT_EQ(rig.Members(Manager::eTypeFlagOff, files), files.size());
  // Undone before the drag of folders, so that the zero members and the unchanged queue length
  // checked next speak for that drag and not for this one.
  ASSERT_TRUE(rig.Tasks().Undo());
  const int marked = rig.host.marked;
  EXPECT_EQ(rig.Drop(Manager::eTypeFlagOff, {1}, 0, VXDragDropData::eKindFolders), DROPEFFECT_COPY);
  EXPECT_EQ(rig.Members(Manager::eTypeFlagOff, files), 0u);
  EXPECT_EQ(rig.Tasks().UndoQueueLength(), undoable);
  EXPECT_EQ(rig.host.marked, marked);
  // Collections that are dragged are no files to mark either.
  CViewPaneCollectionsTreeCtrlDropTarget& target = *rig.tree->GetDropTarget();
  // The payload is put into the drop target by hand and OnDrop is called directly, so the refusal
  // is tested in the drop itself and not in the offer that comes before it.
  target.m_data.m_nKind = VXDragDropData::eKindCollections;
  target.m_data.SetOids({11});
  EXPECT_FALSE(rig.tree->OnDrop(rig.Item(Manager::eTypeBookmarks), &target, DROPEFFECT_COPY));
  EXPECT_EQ(rig.host.marked, marked) << "no notification for a payload of collections";
}

TEST(ViewPaneCollectionsTreeCtrlCommands, DroppedMarksAreInTheDatabaseFile) {
  if (!testsupport::InFreshProcess()) return;
  CollCmdRig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.ShowAll());
  const std::vector<UINT> files = CollCmdTwenty();
  // Three kinds of mark in turn, a flag, a bookmark and a rating; each is looked for again once
  // the catalogue has been reopened.
  ASSERT_EQ(rig.Drop(Manager::eTypeFlagOn, files, 0), DROPEFFECT_COPY);
  ASSERT_EQ(rig.Drop(Manager::eTypeBookmarks, files, 0), DROPEFFECT_COPY);
  ASSERT_EQ(rig.Drop(10005, files, 0), DROPEFFECT_COPY);
  // The tree and the queued undo entries go first, before the engine they belong to is closed.
  rig.tree->DestroyWindow();
  rig.program.App().GetTaskManager()->Clear();
  const CString path(rig.folder.Win(u"collections.rkd5").c_str());
  // The fixture's catalogue names its rating tag only for the engine that made it.
  const auto ratingSlot = static_cast<VXMetabase::ETagCacheID>(44);
  // Has to be read while the first opening still knows the tag; it is handed back after the
  // reopening, or the rating collection could not be checked.
  const UINT ratingTag = rig.db.engine->Metabase().GetTagOid(ratingSlot);
  rig.db.engine->Close(nullptr, 0);
  // The read-only test opens with the same arguments and finds the database read-only, so the
  // members counted below were written before the close.
  ASSERT_EQ(rig.db.engine->Open(path, nullptr, 0, true, true, false), 10001u);
  rig.db.engine->Metabase().SetTagOidForTesting(ratingSlot, ratingTag);
  // Collections counted before the close are dropped, so the members below are worked out from the
  // reopened database.
  rig.Manager().InvalidateCollections(false);
  for (UINT id : {11u, 2u, 10005u}) EXPECT_EQ(rig.Members(id, files), files.size()) << id;
}

TEST(ViewPaneCollectionsTreeCtrlCommands, PastesOfCutAndCopiedFilesFoldersAndAnotherDatabasesList) {
  if (!testsupport::InFreshProcess()) return;
  CollCmdRig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.ShowAll());
  const CString database = rig.db.engine->GetUniqueIDString();
  const std::vector<UINT> files = CollCmdTwenty();
  // A paste marks the files with the state of the focused collection, so the focus decides what
  // the lists below do.
  rig.Focus(Manager::eTypeBookmarks);
  EXPECT_EQ(rig.Enabled(CViewPaneCollectionsTreeCtrl::eCmdPaste), 1);

  CollCmdPutList(VXClipboardManager::eFormatFiles, database, files, VXClipboardManager::eHeaderCopy);
  int marked = rig.host.marked;
  rig.tree->OnPaste();
  EXPECT_EQ(rig.Members(Manager::eTypeBookmarks, files), files.size()) << "copied files are bookmarked";
  EXPECT_EQ(rig.host.marked, marked + 1);

  // The mark for cut turns the paste into a removal: of the twenty bookmarked files 18 remain.
  CollCmdPutList(VXClipboardManager::eFormatFiles, database, {100, 101}, VXClipboardManager::eHeaderCut);
  rig.tree->OnPaste();
  EXPECT_EQ(rig.Members(Manager::eTypeBookmarks, files), files.size() - 2) << "cut files lose their bookmark";
  EXPECT_EQ(rig.Members(Manager::eTypeBookmarks, {100, 101}), 0u);

  // Another catalogue's list changes nothing and tells nobody.
  marked = rig.host.marked;
  const size_t undoable = rig.Tasks().UndoQueueLength();
  // Files 100 and 101 exist in this catalogue too and have just lost their bookmark, so only the
  // foreign database id can keep them from being marked.
  CollCmdPutList(VXClipboardManager::eFormatFiles, CString(u"{another}"), {100, 101}, VXClipboardManager::eHeaderCopy);
  rig.tree->OnPaste();
  EXPECT_EQ(rig.Members(Manager::eTypeBookmarks, {100, 101}), 0u);
  EXPECT_EQ(rig.Tasks().UndoQueueLength(), undoable);
  EXPECT_EQ(rig.host.marked, marked);

  // The root folder holds a fifth of the files itself, the rest are in its sub-folders.
  std::vector<UINT> all;
  for (UINT id = 1; id <= kCommandsFiles; ++id) all.push_back(id);
  std::vector<UINT> direct;
  // With false only the folder's own files come back, 500 / 5 = 100. This makes sure that the 500
  // marked below can be reached only through the sub-folders.
  ASSERT_EQ(rig.db.engine->GetFolderFiles(1, direct, false), 10001u);
  ASSERT_EQ(direct.size(), kCommandsFiles / kCommandsFolders);
  rig.Focus(Manager::eTypeDotBlue);
  CollCmdPutList(VXClipboardManager::eFormatFolders, database, {1}, VXClipboardManager::eHeaderCut);
  rig.tree->OnPaste();
  EXPECT_EQ(rig.Members(Manager::eTypeDotBlue, all), all.size()) << "a pasted folder adds, even when cut";
  // A single undo takes the mark off all 500 files, those of the sub-folders included.
  ASSERT_TRUE(rig.Tasks().Undo());
  EXPECT_EQ(rig.Members(Manager::eTypeDotBlue, all), 0u);
}

TEST(ViewPaneCollectionsTreeCtrlCommands, CopyingTwoCollectionsGivesTheirNamesIdsAndTheUnionOfTheirFiles) {
  if (!testsupport::InFreshProcess()) return;
  CollCmdRig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.ShowAll());
  // Made before the copy, so that the program has a clipboard manager when the command runs.
  ASSERT_TRUE(rig.program.App().CreateClipboardManagerForTesting());
  ASSERT_TRUE(rig.Click(rig.Item(Manager::eTypeDotRed), 0));
  // Ctrl adds the second collection to the selection instead of replacing the first.
  ASSERT_TRUE(rig.Click(rig.Item(Manager::eTypeDotGreen), MK_CONTROL));
  ASSERT_EQ(rig.Selected().size(), 2u);
  EXPECT_EQ(rig.Enabled(CViewPaneCollectionsTreeCtrl::eCmdCopy), 1);
  rig.tree->OnCopy();

  VXClipboardManager reader;
  CString text;
  ASSERT_TRUE(reader.PasteText(text));
  // Each line of the text is the path from the root with | between the names; the lines are parted
  // by a line break and none follows the last.
  const std::string path = rig.Name(Manager::eTypeRoot) + "|" + rig.Name(Manager::eTypeDotRoot) + "|";
  EXPECT_EQ(cvs::Utf8(text), path + rig.Name(Manager::eTypeDotRed) + "\r\n" + path + rig.Name(Manager::eTypeDotGreen));
  CString database = rig.db.engine->GetUniqueIDString();
  std::vector<UINT> ids;
  DWORD header = 0;
  ASSERT_TRUE(reader.GetClipboardOidList(VXClipboardManager::eFormatCollections, database, ids, header));
  // The order of the ids is not part of what is tested, so they are sorted before each comparison.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<UINT>{Manager::eTypeDotRed, Manager::eTypeDotGreen}));
  EXPECT_EQ(header, VXClipboardManager::eHeaderCopy);
  // The same copy also leaves a list of files, each file once, for places that take files and not
  // collections.
  ASSERT_TRUE(reader.GetClipboardOidList(VXClipboardManager::eFormatFiles, database, ids, header));
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<UINT>{1, 6, 7})) << "red on 1 and 6, green on 7";

  // Dragging them offers a copy of the private payload alone.
  DWORD offered = 0;
  std::vector<UINT> dragged;
  size_t formats = 0;
  int kind = 0;
  // Stands in for the real drag, which would wait for the mouse. What the checks need is copied
  // out here, while the data source is at hand.
  rig.tree->SetDragRunnerForTesting([&](VXDataSource& source) {
    formats = source.CachedFormats().size();
    kind = source.m_data.m_nKind;
    dragged = source.m_data.m_arrIds;
    offered = DROPEFFECT_COPY;
  });
  // The notice a tree view sends its parent when a drag begins. It names the red dot alone, yet
  // both selected collections must be dragged.
  NMTREEVIEWW begin{};
  begin.hdr.hwndFrom = rig.tree->m_hWnd;
  begin.hdr.code = TVN_BEGINDRAGW;
  begin.itemNew.hItem = rig.Item(Manager::eTypeDotRed);
  rig.host.SendMessage(WM_NOTIFY, 1000, reinterpret_cast<LPARAM>(&begin));
  // The value is set inside the runner only, so this shows that the notice really started a drag.
  EXPECT_EQ(offered, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(formats, 1u);
  EXPECT_EQ(kind, VXDragDropData::eKindCollections);
  std::sort(dragged.begin(), dragged.end());
  EXPECT_EQ(dragged, (std::vector<UINT>{Manager::eTypeDotRed, Manager::eTypeDotGreen}));
}

TEST(ViewPaneCollectionsTreeCtrlCommands, ACollectionTheEngineLostRefusesDropAndPaste) {
  if (!testsupport::InFreshProcess()) return;
  CollCmdRig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.ShowAll());
  const UINT custom = static_cast<UINT>(rig.db.Label(CString(u"Custom")));
  ASSERT_NE(custom, 0u);
  const HTREEITEM item = rig.Item(custom);
  ASSERT_TRUE(item);
  // The drop is allowed while the label exists; without this the refusals below could have another
  // cause.
  ASSERT_TRUE(rig.tree->CanDropOn(item));
  // The only file with the label loses it: the label's collection goes.
  ASSERT_EQ(rig.db.engine->DB().Execute(CString(u"DELETE FROM md_tag_data WHERE oid=11 AND tdata='Custom'")), 0);
  // The label group is marked stale and then fetched, which builds it again without the label that
  // no file has any more.
  rig.Manager().InvalidateCollection(Manager::eTypeLabelRoot, false, true);
  ASSERT_TRUE(rig.Manager().GetCollection(Manager::eTypeLabelRoot, false));
  ASSERT_EQ(rig.Manager().GetCollection(static_cast<int>(custom), true), nullptr);
  // The rest of the test depends on the tree still showing the old item; a missing node counts as
  // 0 and fails here.
  ASSERT_EQ(rig.tree->GetNode(item) ? rig.tree->GetNode(item)->collectionId : 0u, custom) << "the item is still shown";

  const std::vector<UINT> files = CollCmdTwenty();
  const size_t undoable = rig.Tasks().UndoQueueLength();
  EXPECT_FALSE(rig.tree->CanDropOn(item));
  EXPECT_EQ(rig.Drop(custom, files, 0), DROPEFFECT_NONE);
  // Called directly, so the paste itself has to refuse and not just the command's state.
  EXPECT_FALSE(rig.tree->DoPaste(item, files, true));
  rig.Focus(custom);
  EXPECT_EQ(rig.Enabled(CViewPaneCollectionsTreeCtrl::eCmdPaste), 0);
  CollCmdPutList(VXClipboardManager::eFormatFiles, rig.db.engine->GetUniqueIDString(), files,
                 VXClipboardManager::eHeaderCopy);
  // The handler runs although its command is disabled, and must leave both the files and the undo
  // queue alone.
  rig.tree->OnPaste();
  EXPECT_EQ(rig.Tasks().UndoQueueLength(), undoable);
  EXPECT_EQ(rig.Members(Manager::eTypeLabelNone, files), files.size()) << "the files keep having no label";
}

TEST(ViewPaneCollectionsTreeCtrlCommands, ReadOnlyDatabaseAndOneFileCollectionsRunNothing) {
  if (!testsupport::InFreshProcess()) return;
  // The one question asked (for the bookmarks' three files) is cancelled.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "2");
  CollCmdRig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.ShowAll());
  // Collection 32 (the green dot) holds file 7 alone.
  ASSERT_EQ(rig.EngineCount(Manager::eTypeDotGreen), 1u);
  rig.Focus(Manager::eTypeDotGreen);
  // Both commands are enabled for a single file; that they then do nothing is decided when they
  // run.
  EXPECT_EQ(rig.Enabled(CViewPaneCollectionsTreeCtrl::eCmdAutoStack), 1);
  EXPECT_EQ(rig.Enabled(CViewPaneCollectionsTreeCtrl::eCmdRelationRun), 1);
  const size_t undoable = rig.Tasks().UndoQueueLength();
  // The questions are counted from the lines they write to the error output, so capturing has to
  // begin before the first command.
  testing::internal::CaptureStderr();
  rig.tree->OnAutoStack();
  rig.tree->OnRelationRun();
  // Three files are enough to be asked about; the cancelled answer then keeps the task from being
  // queued.
  rig.Focus(Manager::eTypeBookmarks);
  rig.tree->OnRelationRun();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(rig.Tasks().UndoQueueLength(), undoable);
  size_t questions = 0;
  for (size_t at = said.find("MessageBox ["); at != std::string::npos; at = said.find("MessageBox [", at + 1)) ++questions;
  EXPECT_EQ(questions, 1u) << "asked for the three bookmarked files only:\n" << said;

  // The second half works on the same file opened read-only, with a new tree built by ShowAll.
  rig.tree->DestroyWindow();
  const CString path(rig.folder.Win(u"collections.rkd5").c_str());
  rig.db.engine->Close(nullptr, 0);
  ASSERT_EQ(rig.db.engine->Open(path, nullptr, 0, true, true, false), 10001u);
  ASSERT_TRUE(rig.db.engine->IsReadOnly());
  // With protected files shown, the refusal of their collection below comes from the read-only
  // database and not from hiding.
  rig.program.App().SetProtectedFilesShown(true);
  ASSERT_TRUE(rig.ShowAll());
  for (HTREEITEM item : rig.Items()) EXPECT_FALSE(rig.tree->CanDropOn(item)) << cvs::Utf8(rig.tree->GetItemText(item));
  EXPECT_EQ(rig.Drop(Manager::eTypeFlagOn, CollCmdTwenty(), 0), DROPEFFECT_NONE);
  rig.Focus(Manager::eTypeBookmarks);
  EXPECT_EQ(rig.Enabled(CViewPaneCollectionsTreeCtrl::eCmdPaste), 0);
  EXPECT_EQ(rig.Enabled(CViewPaneCollectionsTreeCtrl::eCmdAutoStack), 0);
  EXPECT_EQ(rig.Enabled(CViewPaneCollectionsTreeCtrl::eCmdRelationRun), 0);
  // Copying and configuring do not change the database, so they stay enabled.
  EXPECT_EQ(rig.Enabled(CViewPaneCollectionsTreeCtrl::eCmdCopy), 1);
  EXPECT_EQ(rig.Enabled(CViewPaneCollectionsTreeCtrl::eCmdConfigure), 1);
}

TEST(ViewPaneCollectionsTreeCtrlCommands, PastedCategoriesMarkTheUnionOfTheirFiles) {
  if (!testsupport::InFreshProcess()) return;
  CollCmdRig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.ShowAll());
  CRKEngine5& engine = *rig.db.engine;
  std::vector<UINT> categories;
  for (const auto& [name, first] : {std::pair{u"A", 100u}, std::pair{u"B", 103u}}) {
    CRKGroup5 category;
    category.Name() = name;
    // A takes files 100 to 104 and B 103 to 107. They share 103 and 104, so the union is 100 to
    // 107, eight files.
    for (UINT file = first; file < first + 5; ++file) category.Files().Set(file, kCommandsFiles + 1);
    ASSERT_EQ(engine.AddGroup(&category, false), 10001u);
    // The id is read after AddGroup has stored the category.
    categories.push_back(category.Oid());
  }
  rig.Focus(Manager::eTypePinRed);
  CollCmdPutList(VXClipboardManager::eFormatCategories, engine.GetUniqueIDString(), categories,
                 VXClipboardManager::eHeaderCut);
  // The list is marked as cut, yet the pin is set: categories add like a folder does, whereas cut
  // files lose the mark.
  rig.tree->OnPaste();
  EXPECT_EQ(rig.Members(Manager::eTypePinRed, {100, 101, 102, 103, 104, 105, 106, 107}), 8u);
  // The neighbours on both sides of the union stay without the pin.
  EXPECT_EQ(rig.Members(Manager::eTypePinRed, {99, 108}), 0u);
  // Both categories together make one undo entry.
  EXPECT_EQ(rig.Tasks().UndoQueueLength(), 1u);
}

TEST(ViewPaneCollectionsTreeCtrlCommands, ACancelledConfigurationStoresTheRestoredValuesAndRefreshReloads) {
  if (!testsupport::InFreshProcess()) return;
  CollCmdRig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.ShowAll());
  CViewPaneCollectionsTreeCtrl& tree = *rig.tree;
  // The test turns the counts off and expects them back, so they have to be on at the start.
  ASSERT_TRUE(tree.ShowCounts());
  int loads = tree.GetLoadCountForTesting();
  size_t edited = 0;
  // Starts as true, so the check after the dialog also fails if the editing step never ran; the 0
  // in edited works the same way.
  bool countsApplied = true;
  int appliedLoads = 0;
  // Apply shows the edited options in the tree before the user cancels.
  tree.SetConfigureRunnerForTesting([&](VXPropertyEditorDlg& dialog) -> INT_PTR {
    return editortest::RunEditor(
        dialog,
        [&](VXPropertyEditorDlg& d) {
          edited = d.GetEditedContainers().size();
          VXProperty* counts = nullptr;
          // The option sits in one of several containers; the first that knows it is used.
          for (VXPropertyContainer* copy : d.GetEditedContainers())
            if (!counts) counts = copy->GetProperty(CViewPaneCollectionsTreeCtrl::ePropShowCounts);
          if (!counts) return false;
          // Changes the dialog's copy only; the tree sees the value once Apply is pressed, which
          // is why the tree is read after that.
          counts->SetBool(false);
          editortest::PressEditorButton(d, VXPropertyEditorDlg::kIDApply);
          countsApplied = tree.ShowCounts();
          appliedLoads = tree.GetLoadCountForTesting();
          return true;
        },
        {IDCANCEL});
  });
  EXPECT_EQ(rig.Enabled(CViewPaneCollectionsTreeCtrl::eCmdConfigure), 1);
  tree.SendMessage(WM_COMMAND, CViewPaneCollectionsTreeCtrl::eCmdConfigure);
  EXPECT_EQ(edited, tree.VXPGetPropertyContainers().size());
  EXPECT_FALSE(countsApplied) << "Apply shows the edited options";
  EXPECT_EQ(appliedLoads, loads + 1) << "and loads the tree with them";
  EXPECT_TRUE(tree.ShowCounts()) << "restored";
  // Two loads in all: one when Apply showed the edited options and one when Cancel brought the old
  // ones back.
  EXPECT_EQ(tree.GetLoadCountForTesting(), loads + 2);
  // A tree of the same name reads what was stored.
  CViewPaneCollectionsTreeCtrl other(u"TagDefault");
  // Apply had put false into the tree, so this also shows that the edited value did not stay in
  // the settings after the cancel.
  EXPECT_TRUE(other.ShowCounts());
  // No dialog is run this time: the option is changed in the tree itself and OK is reported, which
  // must keep the value and store it.
  tree.SetConfigureRunnerForTesting([&](VXPropertyEditorDlg&) -> INT_PTR {
    tree.SetShowCounts(false);
    return IDOK;
  });
  tree.SendMessage(WM_COMMAND, CViewPaneCollectionsTreeCtrl::eCmdConfigure);
  CViewPaneCollectionsTreeCtrl third(u"TagDefault");
  EXPECT_FALSE(third.ShowCounts()) << "kept and stored after OK";

  // Refresh counts everything again from a fresh load.
  loads = tree.GetLoadCountForTesting();
  tree.SendMessage(WM_COMMAND, CViewPaneCollectionsTreeCtrl::eCmdRefresh);
  EXPECT_EQ(tree.GetLoadCountForTesting(), loads + 1);
}
