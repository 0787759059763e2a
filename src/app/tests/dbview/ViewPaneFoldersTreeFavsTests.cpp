// The favourite folders of the Media & Folders tree pane over the real
// catalogue of tests/panes/FolderTreeTestSupport.h on the offscreen
// platform, the list read back from the per-database store: folders
// dropped as the folder tree drags them become favourites sorted by name in
// both of two open panes once the announced event 33 reaches them, and
// stay across a new pane over the database opened again; a second drop of
// one stores and announces nothing; a payload of another database is
// refused; a stored list naming a removed folder and a repeated id loads
// without them, is stored shortened and announced once; a click selects
// the folder in the folder tree and a favourite without a tree item beeps;
// the delete command takes one occurrence out; label editing is refused.
#include "src/app/dbview/ViewPaneFoldersTreeFavs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXEvent.h"
#include "engine/core/RKEngine5.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/dbview/DBTreeWnd.h"
#include "src/app/dbview/DBTreeWndTreeCtrl.h"
#include "src/app/dbview/TreeFilter.h"
#include "src/app/dbview/ViewPaneFoldersTree.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/dbview/DbViewTestSupport.h"
#include "src/app/tests/dbview/ViewPaneGroupTreeCtrlTestSupport.h"
#include "src/app/tests/panes/FolderTreeTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "ui/DragDrop.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "ui/XTPDockingPane.h"

namespace {

using namespace foldertreetest;
using FolderFavsPane = CViewPaneFoldersTreeFavs;

// How often a favourites pane announced its change, in order of the panes.
std::vector<int> g_folderFavsAnnounced;

// Stands in for the favourites pane so that a change is only recorded. Nothing reaches the other
// pane until the test calls DeliverAnnouncement, which lets a test look at the panes between a
// change and its event.
class FolderFavsTestFavs : public FolderFavsPane {
 public:
  using FolderFavsPane::FolderFavsPane;

 protected:
  // The base version is not called. Every entry is the same 1, so the vector tells how many
  // announcements were made, not which pane made them.
  void AnnounceChange() override { g_folderFavsAnnounced.push_back(1); }
};

// Gets the recording favourites pane into a real folders pane by replacing the step that makes its
// sub-panes.
class FolderFavsTestPane : public CViewPaneFoldersTree {
 public:
  using CViewPaneFoldersTree::CViewPaneFoldersTree;

 protected:
  CRKPaneBase* MakeSubPane(int id) override {
    // Only the favourites id is diverted; other ids must go on to the base class, or the pane
    // would lose its remaining sub-panes.
    if (id == FolderFavsPane::kPaneId) return new FolderFavsTestFavs(GetClient());
    return CViewPaneFoldersTree::MakeSubPane(id);
  }
};

// Two folders panes side by side in one client window, over one catalogue and one per-database
// store. Tests change the list through one pane or through Store, then compare the record, the
// tree items and the number of announcements.
struct FolderFavsRig {
  FolderFavsRig()
      : program(folder, CSize(1200, 800), {}, grouptreeviewtest::ShippedResources()), db(program.App(), folder) {
    // Runs in the body because it needs the settings connection, with program and db already
    // constructed, and before MakePane, so that the panes find the store attached when they load.
    AttachStore();
    g_folderFavsAnnounced.clear();
    // The chain stops at the first step that fails and leaves ready false, so each test must
    // assert ready before it touches the panes.
    ready = program.Started() && db.ready &&
            client.CreateEx(0, nullptr, u"client", WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 760),
                            &program.HostWindow(), 1) != FALSE &&
            MakePane(first, 0) && MakePane(second, 1);
  }
  // The order matters: the panes go while their parent window and the store still exist, then the
  // client window, and the store is closed last.
  ~FolderFavsRig() {
    first.reset();
    second.reset();
    if (client.GetSafeHwnd()) client.DestroyWindow();
    VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
    VXSettingsStore::DBIDInstance()->Close();
  }
  // Also used to open the store again in the middle of a test. The same connection and the same id
  // "db1" are what make the earlier records visible again.
  static void AttachStore() {
    VXSettingsStore::DBIDInstance()->Attach(VXSettingsStore::Instance()->GetConnection(), u"settings");
    VXSettingsStore::DBIDInstance()->SetDBID(u"db1");
  }
  bool MakePane(std::unique_ptr<FolderFavsTestPane>& pane, int slot) {
    // Any earlier pane in the slot is destroyed before the new one is made, so the two never exist
    // together. Pointers to the old pane's sub-panes must be fetched again afterwards.
    pane.reset();
    pane = std::make_unique<FolderFavsTestPane>(&client);
    // Slot 0 covers x from 0 to 440 and slot 1 from 450 to 890, so both fit the client's width of
    // 900. Adding the slot to the id gives the two siblings different ids.
    if (!pane->CreateEx(0, nullptr, u"folders", WS_CHILD | WS_VISIBLE, CRect(slot * 450, 0, slot * 450 + 440, 760),
                        &client, CViewPaneFoldersTree::kPaneId + slot))
      return false;
    pane->Load();
    return true;
  }
  // The favourites tab of the pane shown (its window made as the docking
  // pane asks, maybe as the pane was made), then its list loaded from what
  // is stored now.
  static FolderFavsPane* Show(CViewPaneFoldersTree& pane) {
    pane.GetPaneManager()->ShowPane(FolderFavsPane::kPaneId, FALSE);
    // The result of the wait is not looked at: if the sub-pane never comes, the cast below yields
    // null and Show returns null, so callers check the pointer and its window.
    testsupport::PumpUntil([&] { return pane.GetSubPane(FolderFavsPane::kPaneId) != nullptr; });
    auto* favs = dynamic_cast<FolderFavsPane*>(pane.GetSubPane(FolderFavsPane::kPaneId));
    // The window may have loaded its list before the test wrote a record with Store, hence the
    // explicit second load.
    if (favs && favs->m_hWnd) favs->LoadFavs();
    return favs;
  }
  // Event 33 as the main frame hands the posted copy to each pane.
  void DeliverAnnouncement() {
    // Both panes get the event, the one that announced included. Both must exist, as the pointers
    // are not checked.
    for (CViewPaneFoldersTree* pane : {first.get(), second.get()}) pane->OnAppEvent(SAppEvent(FolderFavsPane::kAppEventFavsChanged, 0, 0));
  }
  // Writes the words as they are, so the caller supplies the count first: {2, 4, 6} is a list of
  // two folders. A failed assertion leaves only this function, not the calling test.
  static void Store(const std::vector<UINT>& words) {
    CRKMemFile file(false, 256, 256);
    for (UINT word : words) file << word;
    file.Rewind();
    ASSERT_TRUE(VXSettingsStore::DBIDInstance()->SetFileU(FolderFavsPane::kFavsKey, &file));
  }
  // Reads the whole record without interpreting it: 12 bytes become three words, such as {2, 6,
  // 4}. No record gives an empty vector, whereas a record holding just a zero count would give
  // {0}.
  static std::vector<UINT> Stored() {
    CRKMemFile file(false, 256, 256);
    if (!VXSettingsStore::DBIDInstance()->GetFileU(FolderFavsPane::kFavsKey, &file)) return {};
    file.Rewind();
    std::vector<UINT> words(static_cast<size_t>(file.GetFileSize() / 4));
    for (UINT& word : words) file >> word;
    return words;
  }
  // The drag entered, moved and dropped in the middle of the favourites:
  // the effects of the enter and the move.
  std::pair<DROPEFFECT, DROPEFFECT> Drop(FolderFavsPane& favs, int kind, const std::vector<UINT>& ids, bool otherDatabase = false) {
    VXDataSource data;
    data.m_data.m_nKind = kind;
    data.m_data.m_arrIds = ids;
    GUID database = db.engine->GetUniqueID();
    // XOR with a non-zero value always changes Data1, so the payload's id is certain to differ
    // from the open catalogue's.
    if (otherDatabase) database.Data1 ^= 0x5A5A5A5Au;
    EXPECT_TRUE(data.SetGlobalData(VXDataSource::eFormatPrivate, &database));
    const plat::ui::DragFormats payload = data.CachedFormats();
    HWND tree = favs.GetTree().m_hWnd;
    plat::ui::WindowDropTarget* window = plat::ui::WindowDropTargetOf(tree);
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value; the next line does the early return instead.
    EXPECT_NE(window, nullptr);
    if (!window) return {DROPEFFECT_NONE, DROPEFFECT_NONE};
    CRect client;
    favs.GetTree().GetClientRect(&client);
    const POINT at = {client.CenterPoint().x, client.CenterPoint().y};
    const DROPEFFECT entered = window->DragEnter(tree, payload, 0, at, DROPEFFECT_COPY | DROPEFFECT_MOVE);
    const DROPEFFECT over = window->DragOver(tree, payload, 0, at, DROPEFFECT_COPY | DROPEFFECT_MOVE);
    // The drop is made whatever the enter and the move answered. A test of a refused payload
    // therefore also covers a drop that arrives in spite of DROPEFFECT_NONE.
    window->Drop(tree, payload, 0, at, DROPEFFECT_COPY | DROPEFFECT_MOVE);
    return {entered, over};
  }
  // The items' texts and folder ids in the tree's order.
  static std::vector<std::string> Items(FolderFavsPane& favs) {
    std::vector<std::string> out;
    CTreeCtrl& tree = favs.GetTree();
    // Walks the top level only, which is where the favourites are expected; a child item would not
    // be listed.
    for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item)) {
      int image = -1, selected = -1;
      tree.GetItemImage(item, image, selected);
      // An item with 22 for both images reads "Misc=6". Any other pair adds a suffix, for instance
      // "Misc=6 (image 5)", so a plain text comparison also checks the images. The suffix names
      // the normal image even when only the selected one differs.
      out.push_back(treemodelstest::Utf8(tree.GetItemText(item)) + "=" + std::to_string(tree.GetItemData(item)) +
                    (image == 22 && selected == 22 ? "" : " (image " + std::to_string(image) + ")"));
    }
    return out;
  }
  // Gives the first item with the id, or null if the folder is not listed.
  static HTREEITEM ItemOf(FolderFavsPane& favs, UINT id) {
    CTreeCtrl& tree = favs.GetTree();
    for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
      if (tree.GetItemData(item) == id) return item;
    return nullptr;
  }
  static void Click(FolderFavsPane& favs, HTREEITEM item) {
    CRect rect;
    // The rectangle is that of the text alone, so the click lands on the label. A null item or one
    // without a rectangle fails here before any message is sent.
    ASSERT_TRUE(favs.GetTree().GetItemRect(item, &rect, TRUE));
    const LPARAM at = MAKELPARAM(rect.CenterPoint().x, rect.CenterPoint().y);
    favs.GetTree().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    favs.GetTree().SendMessage(WM_LBUTTONUP, 0, at);
  }
  // Returns 0 when no folder has the focus.
  UINT FocusedFolder(CViewPaneFoldersTree& pane) {
    const CDBFolderTree::NodePtr node = pane.GetTreeWnd()->GetFocusedNode();
    return node ? node->FolderId : 0;
  }

  // The declaration order is needed: program is built from folder, and db from both. In
  // destruction the panes would likewise go before client.
  testsupport::TestFolder folder;
  dbviewtest::Program program;
  Database db;
  dbviewtest::Client client;
  std::unique_ptr<FolderFavsTestPane> first, second;
  bool ready = false;
};

// Expected entries in the form Items produces, name and folder id without an image suffix. The
// numbers have to agree with the fixture's folder ids.
const std::string kFolderFavsMisc = "Misc=6", kFolderFavsBeach = "Beach=4", kFolderFavsHolidays = "2019 Holidays=2";

}  // namespace

TEST(ViewPaneFoldersTreeFavs, DroppedFoldersAppearSortedInBothPanesAndStayAcrossAReopenedDatabase) {
  if (!testsupport::InFreshProcess()) return;
  FolderFavsRig rig;
  ASSERT_TRUE(rig.ready);
  FolderFavsPane* favs = FolderFavsRig::Show(*rig.first);
  FolderFavsPane* other = FolderFavsRig::Show(*rig.second);
  ASSERT_TRUE(favs && favs->m_hWnd && other && other->m_hWnd);
  ASSERT_TRUE(favs->IsLoaded());

  // Misc is dropped before Beach, the reverse of their order by name, so the checks below can tell
  // the stored order from the shown one.
  const auto effects = rig.Drop(*favs, VXDragDropData::eKindFolders, {kMisc, kBeach});
  EXPECT_EQ(effects.first, DROPEFFECT_COPY);
  EXPECT_EQ(effects.second, DROPEFFECT_COPY);
  EXPECT_EQ(FolderFavsRig::Stored(), (std::vector<UINT>{2, kMisc, kBeach})) << "count, then the ids as dropped";
  EXPECT_EQ(FolderFavsRig::Items(*favs), (std::vector<std::string>{kFolderFavsBeach, kFolderFavsMisc})) << "by name";
  EXPECT_EQ(g_folderFavsAnnounced.size(), 1u);
  EXPECT_TRUE(FolderFavsRig::Items(*other).empty()) << "the other pane waits for the event";
  rig.DeliverAnnouncement();
  EXPECT_EQ(FolderFavsRig::Items(*other), (std::vector<std::string>{kFolderFavsBeach, kFolderFavsMisc}));

  // One new folder among known ones is appended; known ones alone change nothing.
  rig.Drop(*other, VXDragDropData::eKindFolders, {kBeach, kHolidays, kMisc});
  EXPECT_EQ(FolderFavsRig::Stored(), (std::vector<UINT>{3, kMisc, kBeach, kHolidays}));
  // Removes the announcement of the drop just made, so that the empty check further down covers
  // only the drops that follow.
  g_folderFavsAnnounced.clear();
  // The first pane has had no event since Holidays was added through the other one. The record
  // must still hold three ids afterwards, not be cut back to two.
  rig.Drop(*favs, VXDragDropData::eKindFolders, {kMisc});
  // kSub is not a favourite yet, so if one of these kinds were taken as folders the record would
  // grow and an announcement would be counted.
  for (int kind : {VXDragDropData::eKindFileList, VXDragDropData::eKindFileWindowFiles,
                   VXDragDropData::eKindCategories, VXDragDropData::eKindCollections})
    EXPECT_EQ(rig.Drop(*favs, kind, {kSub}).second, DROPEFFECT_COPY) << "copy shown for kind " << kind;
  EXPECT_TRUE(g_folderFavsAnnounced.empty()) << "nothing new, nothing stored or announced";
  EXPECT_EQ(FolderFavsRig::Stored(), (std::vector<UINT>{3, kMisc, kBeach, kHolidays}));

  // The database closed and opened again, a new pane reads the same list.
  VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
  VXSettingsStore::DBIDInstance()->Close();
  FolderFavsRig::AttachStore();
  ASSERT_TRUE(rig.MakePane(rig.first, 0));
  // The earlier pointer belonged to the replaced pane and must not be used again.
  favs = FolderFavsRig::Show(*rig.first);
  ASSERT_TRUE(favs && favs->m_hWnd);
  EXPECT_EQ(FolderFavsRig::Items(*favs), (std::vector<std::string>{kFolderFavsHolidays, kFolderFavsBeach, kFolderFavsMisc}));
}

TEST(ViewPaneFoldersTreeFavs, APayloadOfAnotherDatabaseIsRefused) {
  if (!testsupport::InFreshProcess()) return;
  FolderFavsRig rig;
  ASSERT_TRUE(rig.ready);
  FolderFavsPane* favs = FolderFavsRig::Show(*rig.first);
  ASSERT_TRUE(favs && favs->m_hWnd);
  // The folder id itself is a valid one; only the database id differs, so nothing else can account
  // for the refusal.
  const auto effects = rig.Drop(*favs, VXDragDropData::eKindFolders, {kMisc}, true);
  EXPECT_EQ(effects.first, DROPEFFECT_NONE);
  EXPECT_EQ(effects.second, DROPEFFECT_NONE);
  EXPECT_TRUE(favs->GetFavourites().empty());
  EXPECT_TRUE(FolderFavsRig::Stored().empty()) << "nothing stored";
  EXPECT_TRUE(g_folderFavsAnnounced.empty());
}

TEST(ViewPaneFoldersTreeFavs, ARemovedFolderAndRepeatedIdsLeaveTheListAndTheRecordAtTheNextLoadAnnouncedOnce) {
  if (!testsupport::InFreshProcess()) return;
  FolderFavsRig rig;
  ASSERT_TRUE(rig.ready);
  // Five ids, with Misc and Beach each there twice. The record is written before Show, so loading
  // the list has to clean it: the first occurrences stay, in their order, and the count falls to
  // 3.
  FolderFavsRig::Store({5, kMisc, kPhotos2019, kBeach, kMisc, kBeach});
  FolderFavsPane* favs = FolderFavsRig::Show(*rig.first);
  ASSERT_TRUE(favs && favs->m_hWnd);
  EXPECT_EQ(FolderFavsRig::Stored(), (std::vector<UINT>{3, kMisc, kPhotos2019, kBeach})) << "repeats dropped";
  EXPECT_EQ(FolderFavsRig::Items(*favs), (std::vector<std::string>{kFolderFavsBeach, kFolderFavsMisc, "Photos 2019=3"}));
  favs->GetTree().SelectItem(FolderFavsRig::ItemOf(*favs, kBeach));

  // The clean-up above may have announced as well; from here on only the removal counts.
  g_folderFavsAnnounced.clear();
  // The folder has to be gone from the catalogue before the event is delivered, as the reload it
  // causes drops only folders that no longer exist.
  ASSERT_EQ(rig.db.engine->RemoveFolder(kPhotos2019, false), 10001u);
  VXEvent removed(SEventID{CRKEngine5::kEventGroup, CRKEngine5::eEventFolderRemoved}, kPhotos2019, 0, nullptr,
                  nullptr, nullptr, 0, 0);
  rig.first->OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &removed));
  EXPECT_EQ(favs->GetFavourites(), (std::vector<UINT>{kMisc, kBeach}));
  EXPECT_EQ(FolderFavsRig::Stored(), (std::vector<UINT>{2, kMisc, kBeach}));
  EXPECT_EQ(g_folderFavsAnnounced.size(), 1u) << "the shortened list announced";
  // A reload that finds nothing to drop must not announce, or each announcement would lead to a
  // reload and that to the next announcement.
  rig.DeliverAnnouncement();
  EXPECT_EQ(g_folderFavsAnnounced.size(), 1u) << "the reload on the event finds the clean list";
  const HTREEITEM caret = favs->GetTree().GetSelectedItem();
  ASSERT_TRUE(caret);
  EXPECT_EQ(favs->GetTree().GetItemData(caret), kBeach) << "the caret kept across the reload";
}

TEST(ViewPaneFoldersTreeFavs, AClickSelectsTheFolderInTheTreeAndOneWithoutATreeItemBeeps) {
  if (!testsupport::InFreshProcess()) return;
  FolderFavsRig rig;
  ASSERT_TRUE(rig.ready);
  FolderFavsRig::Store({2, kBeach, kMisc});
  FolderFavsPane* favs = FolderFavsRig::Show(*rig.first);
  ASSERT_TRUE(favs && favs->m_hWnd);
  const HTREEITEM beach = FolderFavsRig::ItemOf(*favs, kBeach);
  ASSERT_TRUE(beach);
  FolderFavsRig::Click(*favs, beach);
  // The selection in the folder tree may follow the click with a delay, so messages are pumped
  // until it shows.
  EXPECT_TRUE(testsupport::PumpUntil([&] { return rig.FocusedFolder(*rig.first) == kBeach; }));
  EXPECT_EQ(favs->GetTree().GetSelectedItem(), beach);

  // The filter leaves Misc without an item in the folder tree.
  STreeFilter filter;
  filter.m_strText = u"Beach";
  rig.first->ApplyFilter(&filter);
  const HTREEITEM misc = FolderFavsRig::ItemOf(*favs, kMisc);
  ASSERT_TRUE(misc);
  // The beep counter is only compared with its earlier value, so beeps from the setup do no harm.
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  favs->GetTree().SelectItem(misc);
  // The command needs just a caret to be enabled. That Misc has no item in the folder tree shows
  // only when the command runs, as a beep.
  EXPECT_TRUE(apptest::UpdateCommand(*favs, FolderFavsPane::eCmdGoto).enabled);
  favs->SendMessage(WM_COMMAND, FolderFavsPane::eCmdGoto);
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
  EXPECT_EQ(rig.FocusedFolder(*rig.first), kBeach) << "nothing changed";
}

TEST(ViewPaneFoldersTreeFavs, TheDeleteCommandTakesOneOccurrenceOutAndLabelsAreNeverEdited) {
  if (!testsupport::InFreshProcess()) return;
  FolderFavsRig rig;
  ASSERT_TRUE(rig.ready);
  FolderFavsRig::Store({2, kBeach, kMisc});
  FolderFavsPane* favs = FolderFavsRig::Show(*rig.first);
  ASSERT_TRUE(favs && favs->m_hWnd);
  favs->GetTree().SelectItem(FolderFavsRig::ItemOf(*favs, kBeach));
  EXPECT_EQ(favs->GetTree().EditLabel(favs->GetTree().GetSelectedItem()), nullptr) << "label editing refused";
  g_folderFavsAnnounced.clear();
  favs->SendMessage(WM_COMMAND, FolderFavsPane::eCmdDelete);
  EXPECT_EQ(FolderFavsRig::Stored(), (std::vector<UINT>{1, kMisc}));
  EXPECT_EQ(FolderFavsRig::Items(*favs), (std::vector<std::string>{kFolderFavsMisc}));
  EXPECT_EQ(g_folderFavsAnnounced.size(), 1u);
  // Misc is still in the list while the caret is cleared, so a delete that fell back on some item
  // would show in the record.
  favs->GetTree().SelectItem(nullptr);
  EXPECT_FALSE(apptest::UpdateCommand(*favs, FolderFavsPane::eCmdGoto).enabled) << "no caret";
  favs->SendMessage(WM_COMMAND, FolderFavsPane::eCmdDelete);
  EXPECT_EQ(FolderFavsRig::Stored(), (std::vector<UINT>{1, kMisc})) << "no caret, nothing taken out";
}
