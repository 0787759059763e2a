// The database view's folder tree over a real engine catalogue on the
// offscreen platform (a root, drives C: and D:, two media on D:, 300
// folders; tests/panes/FolderTreeTestSupport.h): the items are exactly the
// model's nodes, found by node, number and folder id, sorted and reversed;
// a read-only database's root; the filter as one table over the text modes
// and flags (paths kept to visible folders, drives and media left empty
// going only under a filter, a pattern that does not compile hiding
// nothing and logged once); the selection rules and the announcement once
// per burst; the view state through the stored block across a rebuilt
// model, and a damaged block refused; and the model's events from real
// engine changes, with a rebuild while inactive reloaded on activation;
// the options stored for every tree and applied by the reload timer, the
// focus as the application's context; own colours on their items, the
// panel colours on the tree; the hot keys of the tree's menu and of refresh.
#include "src/app/dbview/DBTreeWndTreeCtrl.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/dbview/DBTreeWnd.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/tests/dbview/DbViewTestSupport.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "src/app/tests/panes/FolderTreeTestSupport.h"
#include "testsupport/FileBytes.h"
#include "testsupport/FreshProcess.h"
#include "ui/WinUser.h"

namespace {

using foldertreetest::Database;
using DBTreeTestNode = CDBFolderTree::NodePtr;

// The owner of the tree's window: when the window announced the tree's selection.
class DBTreeTestHost : public CWnd {
 public:
  std::vector<ULONGLONG> announced;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == OrvidaRegisteredMessage(EOrvidaMessage::eCDBTreeWndMsg) && wParam == CDBTreeWnd::kMsgSelectionChanged)
      announced.push_back(::GetTickCount64());
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// The tree in its window below the host, as the folders pane holds it.
struct DBTreeTestWindows {
  bool Create() {
    // The folders' texts are their names here: counts and sizes have their own tests.
    tree.Options().SetBool(CRKFolderTreeCtrl::CProperties::ePropShowCounts, false);
    const bool made =
        host.CreateEx(0, nullptr, u"tree host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 500, 760), nullptr, 0) &&
        window.Create(nullptr, u"folders", WS_CHILD | WS_VISIBLE, CRect(0, 0, 500, 760), &host, 1) &&
        tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                    CRect(0, 0, 500, 760), &window, 100);
    window.AttachTree(&tree);
    window.SetActive(true);
    return made;
  }
  ~DBTreeTestWindows() {
    if (tree.GetSafeHwnd()) tree.DestroyWindow();
    if (window.GetSafeHwnd()) window.DestroyWindow();
    if (host.GetSafeHwnd()) host.DestroyWindow();
  }

  DBTreeTestHost host;
  CDBTreeWnd window;
  CDBTreeWndTreeCtrl tree{u"TagDefault"};
};

dbviewtest::MoreResources DBTreeTestResources() {
  dbviewtest::MoreResources more;
  more.strings = dbviewtest::Str("VXR_VIEW_DBVIEW_FM_ROOT", "Database") +
                 dbviewtest::Str("VXR_VIEW_DBVIEW_FM_ROOT_RO", "Database (read-only)");
  return more;
}

// The database view's program with the catalogue and the tree.
struct DBTreeTestRig {
  DBTreeTestRig() : program(folder, CSize(1200, 800), DBTreeTestResources()), db(program.App(), folder) {
    ready = program.Started() && db.ready && windows.Create();
  }
  CDBTreeWndTreeCtrl& Tree() { return windows.tree; }
  HTREEITEM Item(UINT folderId) { return windows.tree.FindItemById(folderId); }
  HTREEITEM DriveItem(const char16_t* name) { return windows.tree.FindItemByNode(db.Model().FindDrive(name)); }

  testsupport::TestFolder folder;
  dbviewtest::Program program;
  Database db;
  DBTreeTestWindows windows;
  bool ready = false;
};

std::string DBTreeTestText(CDBTreeWndTreeCtrl& tree, HTREEITEM item) {
  return item ? treemodelstest::Utf8(tree.CTreeCtrl::GetItemText(item)) : std::string("(none)");
}

std::vector<std::string> DBTreeTestChildTexts(CDBTreeWndTreeCtrl& tree, HTREEITEM item) {
  std::vector<std::string> texts;
  for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child))
    texts.push_back(DBTreeTestText(tree, child));
  return texts;
}

// A click on the item's label with the keys of the flags, as the user makes it.
void DBTreeTestClick(CDBTreeWndTreeCtrl& tree, HTREEITEM item, UINT flags) {
  CRect label;
  ASSERT_TRUE(tree.GetItemRect(item, &label, TRUE));
  const LPARAM at = MAKELPARAM(label.left + 3, (label.top + label.bottom) / 2);
  tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | flags, at);
  tree.SendMessage(WM_LBUTTONUP, flags, at);
}

bool DBTreeTestAnnounceArmed(CDBTreeWndTreeCtrl& tree, UINT* elapse = nullptr) {
  plat::ui::WindowTimerStateForTesting state;
  const bool armed = plat::ui::WindowTimerForTesting(tree.m_hWnd, CDBTreeWndTreeCtrl::eTimerAnnounce, &state);
  if (elapse) *elapse = state.elapse;
  return armed;
}

std::vector<UINT> DBTreeTestSelectedIds(const CDBTreeWndTreeCtrl& tree) {
  std::vector<UINT> ids;
  tree.GetSelectedFolderIds(ids);
  return ids;
}

size_t DBTreeTestCount(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace

TEST(DBTreeWndTreeCtrl, LoadShowsExactlyTheModelsNodesSortedAndTheReadOnlyRoot) {
  if (!testsupport::InFreshProcess()) return;
  DBTreeTestRig rig;
  ASSERT_TRUE(rig.ready);
  CDBTreeWndTreeCtrl& tree = rig.Tree();
  CDBFolderTree& model = rig.db.Model();
  tree.Load(false);

  size_t nodes = 0;
  std::function<void(const DBTreeTestNode&)> walk = [&](const DBTreeTestNode& node) {
    ++nodes;
    const HTREEITEM item = tree.FindItemByNode(node);
    ASSERT_TRUE(item) << treemodelstest::Utf8(node->GetKey());
    EXPECT_EQ(tree.FindItemByNodeNumber(node->Id), item);
    EXPECT_EQ(tree.GetItemData(item), node->Id);
    EXPECT_EQ(tree.GetNode(item), node);
    if (node->Type == CDBFolderTree::SNode::eFolder) {
      EXPECT_EQ(tree.FindItemById(node->FolderId), item);
    }
    if (const DBTreeTestNode parent = node->Parent.lock()) {
      EXPECT_EQ(tree.GetParentItem(item), tree.FindItemByNode(parent));
      // A drive by its mount point: C: is the root, a drive no table maps stays as it is.
      const CString shown = node->Type == CDBFolderTree::SNode::eMedium
                                ? node->MediumLabel + u" [" + VXFileSystem::FormatVolumeSerialNumber(node->MediumSerial) + u"]"
                                : node->Name;
      const bool root = node->Type == CDBFolderTree::SNode::eDrive && node->Name == u"C:";
      EXPECT_EQ(DBTreeTestText(tree, item), root ? dbviewtest::RootDriveText() : treemodelstest::Utf8(shown));
    }
    for (const DBTreeTestNode& child : node->Children) walk(child);
  };
  walk(model.GetRoot());
  EXPECT_EQ(nodes, 1u + 2 + 2 + 300) << "the root, two drives, D:'s two media and the folders";
  EXPECT_EQ(tree.GetNodeItemCount(), nodes);
  EXPECT_EQ(tree.GetCount(), nodes) << "no item without its node";
  EXPECT_GT(nodes, 300u);

  const HTREEITEM root = tree.GetRootItem();
  EXPECT_EQ(DBTreeTestText(tree, root), "Database");
  int image = -1, selectedImage = -1;
  ASSERT_TRUE(tree.GetItemImage(root, image, selectedImage));
  EXPECT_EQ(image, 0);
  EXPECT_TRUE(tree.GetItemState(root, TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_EQ(tree.GetSelectedCount(), 0u) << "a load without the view state selects nothing";
  EXPECT_FALSE(tree.FindItemById(9999));
  EXPECT_FALSE(tree.FindItemByNodeNumber(999999));

  using namespace foldertreetest;
  const std::vector<std::string> sorted{"2019 Holidays", "Bulk", "Empty", "Misc", "Photos 2019"};
  EXPECT_EQ(DBTreeTestChildTexts(tree, rig.Item(kPhotos)), sorted);
  // The reverse order stored as the options every tree shares, and the tree
  // reloaded by its timer 100 ms later.
  const int loads = tree.GetLoadCountForTesting();
  tree.Options().SetBool(CRKFolderTreeCtrl::CProperties::ePropReverseSortOrder, true);
  tree.StoreAndApplyOptions();
  plat::ui::WindowTimerStateForTesting reload;
  ASSERT_TRUE(plat::ui::WindowTimerForTesting(tree.m_hWnd, CDBTreeWndTreeCtrl::eTimerReload, &reload));
  EXPECT_EQ(reload.elapse, 100u);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return tree.GetLoadCountForTesting() > loads; }));
  EXPECT_EQ(DBTreeTestChildTexts(tree, rig.Item(kPhotos)),
            std::vector<std::string>(sorted.rbegin(), sorted.rend()));
  CDBTreeWndTreeCtrl other(u"another");
  EXPECT_TRUE(other.Options().GetBool(CRKFolderTreeCtrl::CProperties::ePropReverseSortOrder));
  tree.Options().SetBool(CRKFolderTreeCtrl::CProperties::ePropReverseSortOrder, false);

  // The focus makes the folder tree the application's context.
  rig.program.App().AppContext().SetContext(0);
  tree.SetFocus();
  EXPECT_EQ(rig.program.App().AppContext().GetContext(), CDBTreeWndTreeCtrl::kAppContext);

  // The same catalogue opened read-only.
  const CString path(rig.folder.Win(u"folders.rkd5").c_str());
  rig.db.engine->Close(nullptr, 0);
  ASSERT_EQ(rig.db.engine->Open(path, nullptr, 0, true, true, false), 10001u);
  ASSERT_TRUE(rig.db.engine->IsReadOnly());
  model.InnerLoadFromDB();
  tree.Load(false);
  EXPECT_EQ(DBTreeTestText(tree, tree.GetRootItem()), "Database (read-only)");
  ASSERT_TRUE(tree.GetItemImage(tree.GetRootItem(), image, selectedImage));
  EXPECT_EQ(image, 1);
  EXPECT_EQ(selectedImage, 1);
  EXPECT_EQ(tree.GetNodeItemCount(), nodes);
}

TEST(DBTreeWndTreeCtrl, FilterByTextModesAndFlagsKeepsPathsAndDropsEmptyVolumesOnlyUnderAFilter) {
  if (!testsupport::InFreshProcess()) return;
  DBTreeTestRig rig;
  ASSERT_TRUE(rig.ready);
  CDBTreeWndTreeCtrl& tree = rig.Tree();
  using namespace foldertreetest;
  // Names to tell the modes apart: Misc "ABCD" with its empty child Sub
  // "abcabc", the empty folder "xabc".
  rig.db.Model().SearchFolder(kMisc)->Name = u"ABCD";
  rig.db.Model().SearchFolder(kSub)->Name = u"abcabc";
  rig.db.Model().SearchFolder(kEmpty)->Name = u"xabc";
  const std::set<UINT> all{kPhotos, kHolidays, kBeach, kPhotos2019, kEmpty, kMisc, kSub, kBulk, kTrip, kArchive};
  const struct Case {
    const char* what;
    const char16_t* text;
    int mode;
    DWORD flags;
    std::set<UINT> shown;  // among the named folders; photos stays as the path where its children show
    bool driveD;
    int media;  // of D:'s two
  } cases[] = {
      {"no filter: everything, empty or not", u"", 1, 0, all, true, 2},
      {"starts with", u"abc", 0, 0, {kPhotos, kMisc, kSub}, false, 0},
      {"ends with: the first occurrence decides", u"abc", 2, 0, {kPhotos, kEmpty}, false, 0},
      {"contains", u"abc", 1, 0, {kPhotos, kEmpty, kMisc, kSub}, false, 0},
      {"a pattern, without case", u"^ab.d$", 3, 0, {kPhotos, kMisc}, false, 0},
      {"a folder matches, its sub-folder not", u"ABCD", 1, 0, {kPhotos, kMisc}, false, 0},
      {"0x40: the sub-folders of a match untested", u"ABCD", 1, 0x40, {kPhotos, kMisc, kSub}, false, 0},
      {"0x40 still applies the flag tests", u"ABCD", 1, 0x40 | 0x08, {kPhotos, kMisc}, false, 0},
      {"0x20: the hidden parents stay as paths", u"", 1, 0x20, {kPhotos, kEmpty, kMisc, kSub, kBulk, kArchive}, true, 1},
      {"0x08: empty folders hidden", u"", 1, 0x08, {kPhotos, kHolidays, kBeach, kPhotos2019, kMisc, kBulk, kTrip}, true, 1},
      {"nothing matches: the drives go", u"zzz", 1, 0, {}, false, 0},
      {"a pattern that does not compile hides nothing", u"([", 3, 0, all, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tree.Filter().m_strText = c.text;
    tree.Filter().m_nMode = c.mode;
    tree.Filter().m_dwFlags = c.flags;
    tree.Load(false);
    std::set<UINT> shown;
    for (UINT id : all)
      if (tree.FindItemById(id)) shown.insert(id);
    EXPECT_EQ(shown, c.shown);
    const HTREEITEM driveD = rig.DriveItem(u"D:");
    EXPECT_EQ(driveD != nullptr, c.driveD);
    int media = 0;
    for (const DBTreeTestNode& medium : rig.db.Model().FindDrive(u"D:")->Children)
      if (tree.FindItemByNode(medium)) ++media;
    EXPECT_EQ(media, c.media);
    EXPECT_EQ(tree.GetNodeItemCount(), tree.GetCount()) << "the indexes hold exactly the items";
    if (tree.Filter().IsActive() && tree.FindItemById(kMisc) && tree.FindItemById(kSub)) {
      EXPECT_TRUE(tree.GetItemState(tree.FindItemById(kMisc), TVIS_EXPANDED) & TVIS_EXPANDED) << "open under a filter";
    }
  }
  EXPECT_EQ(DBTreeTestCount(rig.program.Log(), "is not a valid regular expression"), 1u);
}

TEST(DBTreeWndTreeCtrl, SelectionKeepsSiblingsTogetherAndIsAnnouncedAtOnceThenOnceAtABurstsEnd) {
  if (!testsupport::InFreshProcess()) return;
  DBTreeTestRig rig;
  ASSERT_TRUE(rig.ready);
  CDBTreeWndTreeCtrl& tree = rig.Tree();
  std::vector<ULONGLONG>& announced = rig.windows.host.announced;
  using namespace foldertreetest;
  tree.Load(false);
  const HTREEITEM driveD = rig.DriveItem(u"D:");
  const DBTreeTestNode medium111 = rig.db.Model().SearchFolder(kTrip)->Parent.lock();
  ASSERT_TRUE(medium111);
  for (HTREEITEM open : {rig.DriveItem(u"C:"), rig.Item(kPhotos), rig.Item(kHolidays), driveD,
                         tree.FindItemByNode(medium111)})
    tree.Expand(open, TVE_EXPAND);
  // Until the burst's time has run out: nothing more is on its way then.
  const auto waitFor = [&](size_t count) {
    EXPECT_TRUE(testsupport::PumpUntil([&] { return announced.size() >= count && !DBTreeTestAnnounceArmed(tree); }));
    EXPECT_EQ(announced.size(), count);
  };

  // The first change is announced at once, before any timer; the timer
  // then gathers the rest of a burst.
  DBTreeTestClick(tree, rig.Item(kHolidays), 0);
  EXPECT_EQ(announced.size(), 1u) << "at once";
  UINT elapse = 0;
  ASSERT_TRUE(DBTreeTestAnnounceArmed(tree, &elapse));
  EXPECT_EQ(elapse, CDBTreeWndTreeCtrl::kAnnounceDelay);
  waitFor(1);
  EXPECT_EQ(tree.GetFocusedNode(), rig.db.Model().SearchFolder(kHolidays));

  // The same item clicked again changes nothing and announces nothing.
  DBTreeTestClick(tree, rig.Item(kHolidays), 0);
  EXPECT_FALSE(DBTreeTestAnnounceArmed(tree));

  const struct Step {
    const char* what;
    std::vector<std::pair<HTREEITEM, UINT>> clicks;  // made one after the other, within one burst
    std::vector<UINT> selected;                      // folder ids in tree order, 0 for a drive or medium
    size_t announces;                                // the first click's at once, the rest's at the end
  } steps[] = {
      {"a sibling joins", {{rig.Item(kPhotos2019), MK_CONTROL}}, {kHolidays, kPhotos2019}, 1},
      {"another branch clears them", {{rig.Item(kBeach), MK_CONTROL}}, {kBeach}, 1},
      {"a drive and a medium join, twice within the burst",
       {{driveD, MK_CONTROL}, {tree.FindItemByNode(medium111), MK_CONTROL}},
       {kBeach, 0, 0},
       2},
      {"a folder of another branch clears drives and media too", {{rig.Item(kTrip), MK_CONTROL}}, {kTrip}, 1},
  };
  size_t expected = 1;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    for (const auto& [item, flags] : step.clicks) DBTreeTestClick(tree, item, flags);
    EXPECT_EQ(DBTreeTestSelectedIds(tree), step.selected);
    EXPECT_EQ(announced.size(), expected + 1) << "the burst's first change at once";
    waitFor(expected += step.announces);
    std::vector<HTREEITEM> selected;
    tree.GetSelectedItems(selected, true);
    EXPECT_EQ(tree.GetNotifiedItems(), selected);
  }
  std::vector<CDBFolderTree::NodePtr> nodes;
  tree.GetSelectedNodes(nodes);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0], rig.db.Model().SearchFolder(kTrip));

  // SelectFolder and SelectByKey by the indexes and keys.
  EXPECT_TRUE(tree.SelectFolder(kMisc));
  EXPECT_EQ(DBTreeTestSelectedIds(tree), std::vector<UINT>{kMisc});
  EXPECT_FALSE(tree.SelectFolder(9999));
  EXPECT_TRUE(tree.SelectByKey(u"drvD:"));
  EXPECT_EQ(tree.GetFocusedNode(), rig.db.Model().FindDrive(u"D:"));
  EXPECT_FALSE(tree.SelectByKey(u"drvQ:"));
}

TEST(DBTreeWndTreeCtrl, ViewStateComesBackByKeyAfterTheModelIsRebuiltAndADamagedBlockIsRefused) {
  if (!testsupport::InFreshProcess()) return;
  DBTreeTestRig rig;
  ASSERT_TRUE(rig.ready);
  CDBTreeWndTreeCtrl& tree = rig.Tree();
  CDBFolderTree& model = rig.db.Model();
  using namespace foldertreetest;
  tree.Load(false);
  for (UINT open : {kPhotos, kHolidays}) tree.Expand(rig.Item(open), TVE_EXPAND);
  tree.Expand(rig.DriveItem(u"C:"), TVE_EXPAND);
  DBTreeTestClick(tree, rig.Item(kHolidays), 0);
  DBTreeTestClick(tree, rig.Item(kPhotos2019), MK_CONTROL);
  ASSERT_EQ(DBTreeTestSelectedIds(tree), (std::vector<UINT>{kHolidays, kPhotos2019}));

  CTreeItemStateMap saved;
  tree.SaveViewState(saved);
  EXPECT_EQ(saved.size(), tree.GetNodeItemCount());
  EXPECT_EQ(saved.at(u"fld2").m_dwFlags, STreeItemState::eExpanded | STreeItemState::eSelected);
  EXPECT_EQ(saved.at(u"fld3").m_dwFlags, STreeItemState::eSelected | STreeItemState::eFocused);
  EXPECT_EQ(saved.at(u"fld1").m_dwFlags, STreeItemState::eExpanded);
  EXPECT_EQ(saved.at(u"fld4").m_dwFlags, 0u);
  CRKMemFile stored(false, 4096, 4096);
  RKStoreTreeState(stored, saved);

  const DBTreeTestNode oldNode = model.SearchFolder(kPhotos2019);
  model.InnerLoadFromDB();
  tree.Load(false);
  EXPECT_EQ(tree.GetSelectedCount(), 0u);
  EXPECT_FALSE(tree.GetItemState(rig.Item(kHolidays), TVIS_EXPANDED) & TVIS_EXPANDED);
  CTreeItemStateMap read;
  stored.Rewind();
  ASSERT_TRUE(RKLoadTreeState(stored, read));
  tree.RestoreViewState(read);
  const auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(DBTreeTestSelectedIds(tree), (std::vector<UINT>{kHolidays, kPhotos2019}));
    EXPECT_EQ(tree.GetFocusedNode(), model.SearchFolder(kPhotos2019));
    EXPECT_TRUE(tree.GetItemState(rig.Item(kHolidays), TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_TRUE(tree.GetItemState(rig.Item(kPhotos), TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_FALSE(tree.GetItemState(rig.Item(kMisc), TVIS_EXPANDED) & TVIS_EXPANDED);
  };
  check("restored into the rebuilt model");
  EXPECT_NE(model.SearchFolder(kPhotos2019), oldNode) << "new nodes: the keys carried the state";
  tree.Load(true);
  check("a load keeping the view state");
  const DBTreeTestNode beforeRefresh = model.SearchFolder(kPhotos2019);
  tree.Refresh();
  check("a refresh from the database");
  EXPECT_NE(model.SearchFolder(kPhotos2019), beforeRefresh) << "the model was read again";

  // A block whose count is 2^31 with 10 bytes behind it: no states, the tree as it was.
  CRKMemFile damaged(false, 64, 64);
  damaged << static_cast<unsigned short>(1) << static_cast<unsigned int>(0x80000000u);
  const BYTE tail[10] = {1, 0, 0, 0, 'a', 0, 2, 0, 7, 0};
  damaged.Write(tail, sizeof tail);
  damaged.Rewind();
  CTreeItemStateMap refused;
  EXPECT_FALSE(RKLoadTreeState(damaged, refused));
  EXPECT_TRUE(refused.empty());
  tree.RestoreViewState(refused);
  check("a damaged block leaves the tree as loaded");
}

TEST(DBTreeWndTreeCtrl, TheModelsEventsFromEngineChangesReachTheItemsAndARebuildWaitsForActivation) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  Database db(framed.program.App(), framed.folder);
  ASSERT_TRUE(db.ready);
  DBTreeTestWindows windows;
  ASSERT_TRUE(windows.Create());
  CDBTreeWndTreeCtrl& tree = windows.tree;
  framed.frame.SetAppEventListenerForTesting(appevents::Place::eIDPlate, [&](const SAppEvent& e) { tree.OnAppEvent(e); });
  using namespace foldertreetest;
  tree.Load(false);
  const int loads = tree.GetLoadCountForTesting();
  treemodelstest::EngineEvents events(*db.engine);
  events.Take();
  const auto deliver = [&] {
    for (VXEvent& e : events.Take())
      framed.program.App().DispatchAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &e), false);
  };

  // 24: a folder added below Misc gets its item there at once; the tree
  // made it itself, so it is selected and its label edited 500 ms later.
  tree.SetSelectFolderId(kBulkFirst + kBulkCount + 1);  // the header holds the highest id so far
  CRKFolder5 added = treemodelstest::Folder(0, foldertreetest::Location(framed.folder, u"Misc\\Added").c_str(), kMisc,
                                            u"", u"SYSTEM");
  ASSERT_EQ(db.engine->AddFolder(&added), 10001u);
  deliver();
  const DBTreeTestNode addedNode = db.Model().SearchFolder(added.Oid());
  ASSERT_TRUE(addedNode);
  const HTREEITEM addedItem = tree.FindItemById(added.Oid());
  ASSERT_TRUE(addedItem);
  EXPECT_EQ(tree.GetParentItem(addedItem), tree.FindItemById(kMisc));
  EXPECT_EQ(tree.FindItemByNodeNumber(addedNode->Id), addedItem);
  EXPECT_EQ(DBTreeTestText(tree, addedItem), "Added");
  EXPECT_EQ(DBTreeTestChildTexts(tree, tree.FindItemById(kMisc)), (std::vector<std::string>{"Added", "Sub"}));
  ASSERT_EQ(added.Oid(), kBulkFirst + kBulkCount + 1) << "the id the tree waited for";
  EXPECT_EQ(DBTreeTestSelectedIds(tree), std::vector<UINT>{added.Oid()});
  plat::ui::WindowTimerStateForTesting edit;
  ASSERT_TRUE(plat::ui::WindowTimerForTesting(tree.m_hWnd, CDBTreeWndTreeCtrl::eTimerEditNew, &edit));
  EXPECT_EQ(edit.elapse, 500u);
  ::KillTimer(tree.m_hWnd, CDBTreeWndTreeCtrl::eTimerEditNew);

  // 22: the changed node's icons are asked for again.
  tree.SetItemImage(addedItem, 5, 5);
  DBTreeTestNode changed = addedNode;
  tree.OnAppEvent(SAppEvent(eFolderTreeNodeChanged, &changed, 0, 0, nullptr, nullptr, nullptr));
  TVITEMW asked{};
  asked.mask = TVIF_HANDLE | TVIF_IMAGE;
  asked.hItem = addedItem;
  ASSERT_TRUE(::SendMessageW(tree.m_hWnd, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&asked)));
  EXPECT_EQ(asked.iImage, I_IMAGECALLBACK);

  // 26: a rename sorts the siblings again.
  ASSERT_EQ(db.engine->MoveFolder(kPhotos2019, CRKURI(foldertreetest::Location(framed.folder, u"0 First").c_str(), true),
                                  u"0 First", 0),
            10001u);
  deliver();
  EXPECT_EQ(tree.GetChildItem(tree.FindItemById(kPhotos)), tree.FindItemById(kPhotos2019));

  // 25: a removed folder's item goes at once, out of both indexes, and the window hears of it.
  const size_t heard = windows.host.announced.size();
  const UINT emptyNumber = db.Model().SearchFolder(kEmpty)->Id;
  ASSERT_EQ(db.engine->RemoveFolder(kEmpty, false), 10001u);
  deliver();
  EXPECT_FALSE(tree.FindItemById(kEmpty));
  EXPECT_FALSE(tree.FindItemByNodeNumber(emptyNumber));
  EXPECT_EQ(windows.host.announced.size(), heard + 1);
  EXPECT_EQ(tree.GetNodeItemCount(), tree.GetCount());
  EXPECT_EQ(tree.GetLoadCountForTesting(), loads) << "none of these reloads the tree";

  // 21 while the window is inactive: the reload waits for the activation, then comes 100 ms later, once.
  windows.window.SetActive(false);
  db.Model().InnerLoadFromDB();
  framed.program.App().DispatchAppEvent(SAppEvent(eFolderTreeRebuild, 0, 0), false);
  EXPECT_TRUE(tree.IsReloadPending());
  EXPECT_FALSE(plat::ui::WindowTimerForTesting(tree.m_hWnd, CDBTreeWndTreeCtrl::eTimerReload, nullptr));
  windows.window.SetActive(true);
  plat::ui::WindowTimerStateForTesting reload;
  ASSERT_TRUE(plat::ui::WindowTimerForTesting(tree.m_hWnd, CDBTreeWndTreeCtrl::eTimerReload, &reload));
  EXPECT_EQ(reload.elapse, CDBTreeWndTreeCtrl::kActivateReloadDelay);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return tree.GetLoadCountForTesting() > loads; }));
  EXPECT_FALSE(tree.IsReloadPending());
  EXPECT_TRUE(tree.FindItemById(added.Oid()));
  EXPECT_EQ(tree.GetNodeItemCount(), tree.GetCount());
  windows.window.SetActive(false);
  windows.window.SetActive(true);
  EXPECT_FALSE(plat::ui::WindowTimerForTesting(tree.m_hWnd, CDBTreeWndTreeCtrl::eTimerReload, nullptr))
      << "a later activation does not load again";

  framed.frame.SetAppEventListenerForTesting(appevents::Place::eIDPlate, nullptr);
  windows.tree.DestroyWindow();
  framed.frame.DestroyWindow();
}

TEST(DBTreeWndTreeCtrl, FoldersShowTheirOwnColoursAndTheRestThePanelColoursAlsoAfterAColourEvent) {
  if (!testsupport::InFreshProcess()) return;
  DBTreeTestRig rig;
  ASSERT_TRUE(rig.ready);
  CDBTreeWndTreeCtrl& tree = rig.Tree();
  using namespace foldertreetest;
  rig.program.Setting(CAppSettings::ePrefPanelTextDark)->SetColor(RGB(220, 221, 222));
  rig.program.Setting(CAppSettings::ePrefPanelBackgroundDark)->SetColor(RGB(30, 31, 32));
  const DBTreeTestNode misc = rig.db.Model().SearchFolder(kMisc), sub = rig.db.Model().SearchFolder(kSub);
  misc->Flags |= CDBFolderTree::SNode::eFlagTextColor;
  misc->TextColor = RGB(200, 10, 10);
  tree.Load(false);
  EXPECT_EQ(tree.GetTextColor(), RGB(220, 221, 222));
  EXPECT_EQ(tree.GetBkColor(), RGB(30, 31, 32));
  EXPECT_EQ(tree.GetItemColor(rig.Item(kMisc)), RGB(200, 10, 10));
  EXPECT_EQ(tree.GetItemBackColor(rig.Item(kMisc)), CLR_DEFAULT) << "the tree's background";
  EXPECT_EQ(tree.GetItemColor(rig.Item(kEmpty)), CLR_DEFAULT) << "the tree's text colour";

  // Event 23: the node and the folders below it take their colours again.
  misc->Flags = (misc->Flags & ~CDBFolderTree::SNode::eFlagTextColor) | CDBFolderTree::SNode::eFlagBackColor;
  misc->BackColor = RGB(10, 10, 200);
  sub->Flags |= CDBFolderTree::SNode::eFlagTextColor;
  sub->TextColor = RGB(10, 200, 10);
  DBTreeTestNode event = misc;
  tree.OnAppEvent(SAppEvent(eFolderTreeNodeColors, &event, 0, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(tree.GetItemColor(rig.Item(kMisc)), CLR_DEFAULT);
  EXPECT_EQ(tree.GetItemBackColor(rig.Item(kMisc)), RGB(10, 10, 200));
  EXPECT_EQ(tree.GetItemColor(rig.Item(kSub)), RGB(10, 200, 10));

  // Event 3: new panel colours reach the tree.
  rig.program.Setting(CAppSettings::ePrefPanelTextDark)->SetColor(RGB(1, 2, 3));
  tree.OnAppEvent(SAppEvent(eAppEventSettingsChanged, 0, 0));
  EXPECT_EQ(tree.GetTextColor(), RGB(1, 2, 3));
  EXPECT_EQ(tree.GetItemColor(rig.Item(kSub)), RGB(10, 200, 10));
}

TEST(DBTreeWndTreeCtrl, HotKeysOfTheTreesMenuAndRefreshReachTheMainWindowWhileTheTreeHasTheFocus) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  dbviewtest::MoreResources more = DBTreeTestResources();
  more.ids = "<rid resid=\"ID_APP_REFRESH\">45000</rid><rid resid=\"ID_CMD_FOLDER_NEWFOLDER\">45951</rid>"
             "<rid resid=\"VXR_MENU_DBCLIENT_FOLDERS_TREE\">40069</rid>";
  more.menus = "<menu resid=\"VXR_MENU_DBCLIENT_FOLDERS_TREE\"><name><n xml:lang=\"x-default\">Folders</n></name>"
               "<item>ID_CMD_FOLDER_NEWFOLDER</item></menu>";
  const std::u16string written = dbviewtest::Resources(folder, more);
  std::string xml = testsupport::FileBytes(folder.Posix("orvida5res.xml"));
  const std::string commands = "<cmd resid=\"ID_APP_REFRESH\"><c xml:lang=\"x-default\" hotkey=\"F5\">Refresh</c></cmd>"
                               "<cmd resid=\"ID_CMD_FOLDER_NEWFOLDER\"><c xml:lang=\"x-default\" hotkey=\"Ctrl+N\">New folder</c></cmd>";
  const size_t end = xml.find("</command_group>");
  ASSERT_NE(end, std::string::npos);
  xml.insert(end, commands);
  std::ofstream(folder.Posix("orvida5res.xml"), std::ios::binary | std::ios::trunc) << xml;
  dbviewtest::Program program(folder, CSize(1200, 800), {}, written);
  ASSERT_TRUE(program.Started());
  DBTreeTestWindows windows;
  ASSERT_TRUE(windows.Create());
  CDBTreeWndTreeCtrl& tree = windows.tree;
  tree.SetFocus();
  const auto press = [&](WPARAM key, bool ctrl) {
    BYTE keys[256] = {};
    if (ctrl) keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
    ::SetKeyboardState(keys);
    MSG msg{tree.m_hWnd, WM_KEYDOWN, key, 1, 0, {}};
    const BOOL taken = tree.PreTranslateMessage(&msg);
    BYTE none[256] = {};
    ::SetKeyboardState(none);
    return taken;
  };
  std::vector<WPARAM>& commands_ = program.HostWindow().commands;
  EXPECT_TRUE(press(VK_F5, false));
  EXPECT_TRUE(press('N', true));
  EXPECT_FALSE(press('Q', true)) << "a key of no command goes on";
  EXPECT_TRUE(testsupport::PumpUntil([&] { return commands_.size() >= 2; }));
  EXPECT_EQ(commands_, (std::vector<WPARAM>{45000, 45951}));
}
