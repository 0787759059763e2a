// The favourite categories of the category tree pane over the real
// catalogue of ViewPaneGroupTreeCtrlTestSupport.h on the offscreen
// platform, the list read back from the per-database store: categories
// dropped from the program's own drag payload become favourites, sorted by
// full name with icon 12, a second drop of one stores nothing and files,
// folders and collections change nothing; a click goes to the category in
// the tree; the delete command; a removed category leaves the list at its
// engine event and the stored list shrinks while the caret stays on its
// category; an empty list paints its prompt; a stored list with a count
// its bytes do not hold is logged and kept, and a later drop does not
// overwrite it; the layout version per workspace.
#include "src/app/dbview/ViewPaneGroupTreeFavs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXEvent.h"
#include "engine/core/RKEngine5.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/dbview/ViewPaneGroupTree.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/dbview/ViewPaneGroupTreeCtrlTestSupport.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "ui/DragDrop.h"
#include "ui/WidgetTesting.h"
#include "ui/WinUser.h"
#include "ui/XTPDockingPane.h"

namespace {

using namespace grouptreeviewtest;
using Favs = CViewPaneGroupTreeFavs;

// Puts the category pane with its favourites tab over the catalogue, with a per-database settings
// store that tests can write and read directly. The members' order matters: the catalogue needs
// the program, the pane needs the client window, and they are destroyed in reverse.
struct FavsRig {
  FavsRig() : program(folder, CSize(1200, 800), {}, ShippedResources()), db(program.App(), folder) {
    // The per-database store works on the connection of the program's own store. The database id
    // has to be set before the pane loads, as it decides whose list is read.
    VXSettingsStore::DBIDInstance()->Attach(VXSettingsStore::Instance()->GetConnection(), u"settings");
    VXSettingsStore::DBIDInstance()->SetDBID(u"db1");
    // White text on black lets the prompt test find the text by looking for pure white pixels.
    program.Setting(CAppSettings::ePrefPanelTextDark)->SetColor(static_cast<DWORD>(RGB(255, 255, 255)));
    program.Setting(CAppSettings::ePrefPanelBackgroundDark)->SetColor(static_cast<DWORD>(RGB(0, 0, 0)));
    // The windows are made only if the program and the catalogue are ready, and the pane only if
    // its parent exists. The first failure leaves ready false.
    ready = program.Started() && db.ready &&
            client.CreateEx(0, nullptr, u"client", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 760),
                            &program.HostWindow(), 1) != FALSE &&
            pane.CreateEx(0, nullptr, u"groups", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 760), &client,
                          CViewPaneGroupTree::kPaneId) != FALSE;
    if (ready) {
      pane.GetTree()->SetActiveForTesting(1);
      pane.Load();
    }
  }
  // The pane goes before the client window that holds it. The store is closed here in the body,
  // because the program whose connection it uses is a member and outlives the body.
  ~FavsRig() {
    if (pane.GetSafeHwnd()) pane.DestroyWindow();
    if (client.GetSafeHwnd()) client.DestroyWindow();
    VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
    VXSettingsStore::DBIDInstance()->Close();
  }
  // The favourites tab shown (its window made as the docking pane asks,
  // maybe as the pane was made), then its list loaded from what is stored
  // now.
  Favs* Show() {
    pane.GetPaneManager()->ShowPane(Favs::kPaneId, FALSE);
    // The tab's window may be made only while messages are handled. If it does not come, the cast
    // below gives null, which the tests check for.
    testsupport::PumpUntil([&] { return pane.GetSubPane(Favs::kPaneId) != nullptr; });
    auto* favs = dynamic_cast<Favs*>(pane.GetSubPane(Favs::kPaneId));
    if (favs && favs->m_hWnd) favs->LoadFavs();
    return favs;
  }
  // The stored record as written, bytes and all.
  static void Store(const std::vector<UINT>& words) {
    CRKMemFile file(false, 256, 256);
    // The words go in unchecked, so a test can store a count that does not fit the ids behind it.
    for (UINT word : words) file << word;
    file.Rewind();
    // A failed ASSERT leaves only this function. The test itself runs on, with the failure
    // recorded.
    ASSERT_TRUE(VXSettingsStore::DBIDInstance()->SetFile(Favs::kFavsKey, &file));
  }
  // The stored record's words; none when nothing is stored.
  static std::vector<UINT> Stored() {
    CRKMemFile file(false, 256, 256);
    // A missing record and an empty one both give an empty list. Tests that must tell them apart
    // ask the store with Has.
    if (!VXSettingsStore::DBIDInstance()->GetFile(Favs::kFavsKey, &file)) return {};
    file.Rewind();
    // Each word takes 4 bytes, so a record of 16 bytes gives 4 words: the count 3 and three ids.
    std::vector<UINT> words(static_cast<size_t>(file.GetFileSize() / 4));
    for (UINT& word : words) file >> word;
    return words;
  }
  // Builds the data the way a drag from the program does, with the private format and the unique
  // id of the open catalogue. The formats are returned by value, so the local data source may go.
  plat::ui::DragFormats Payload(int kind, const std::vector<UINT>& ids) {
    VXDataSource data;
    data.m_data.m_nKind = kind;
    data.m_data.m_arrIds = ids;
    const GUID database = db.Engine().GetUniqueID();
    EXPECT_TRUE(data.SetGlobalData(VXDataSource::eFormatPrivate, &database));
    return data.CachedFormats();
  }
  // The drag dropped in the middle of the favourites: the effect offered.
  DROPEFFECT Drop(Favs& favs, int kind, const std::vector<UINT>& ids) {
    HWND tree = favs.GetTree().m_hWnd;
    // The target belongs to the tree inside the pane, so the drag is sent to the tree's window and
    // not to the pane's.
    plat::ui::WindowDropTarget* window = plat::ui::WindowDropTargetOf(tree);
    EXPECT_NE(window, nullptr);
    // An ASSERT cannot be used in a function that returns a value, so the null pointer is caught
    // by hand after the EXPECT.
    if (!window) return DROPEFFECT_NONE;
    const plat::ui::DragFormats payload = Payload(kind, ids);
    CRect client;
    favs.GetTree().GetClientRect(&client);
    const POINT at = {client.CenterPoint().x, client.CenterPoint().y};
    window->DragEnter(tree, payload, 0, at, DROPEFFECT_COPY | DROPEFFECT_MOVE);
    // The result is the effect offered while hovering, not what the drop did. A drag that changes
    // nothing can still be offered a copy, so tests must also look at the list or the store.
    const DROPEFFECT offered = window->DragOver(tree, payload, 0, at, DROPEFFECT_COPY | DROPEFFECT_MOVE);
    window->Drop(tree, payload, 0, at, DROPEFFECT_COPY | DROPEFFECT_MOVE);
    return offered;
  }
  // The items' texts and ids in the tree's order, each with its icons.
  std::vector<std::string> Items(Favs& favs) {
    std::vector<std::string> out;
    CTreeCtrl& tree = favs.GetTree();
    // Only the top level is walked, as the favourites form a flat list.
    for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item)) {
      int image = -1, selected = -1;
      tree.GetItemImage(item, image, selected);
      // An icon other than 12 adds its number to the text, so a comparison with Entry checks text,
      // id and icon together.
      out.push_back(Utf8(tree.GetItemText(item)) + "=" + std::to_string(tree.GetItemData(item)) +
                    (image == 12 && selected == 12 ? "" : " (icon " + std::to_string(image) + ")"));
    }
    return out;
  }
  // Builds the expected text for one favourite from the engine's full name, so the category must
  // still exist when this is called.
  std::string Entry(UINT id) {
    CString name;
    db.Engine().GetFullGroupName(id, name);
    return Utf8(name) + "=" + std::to_string(id);
  }
  // Finds an item by the category id in its item data. Null if the category is not among the
  // favourites.
  HTREEITEM ItemOf(Favs& favs, UINT id) {
    CTreeCtrl& tree = favs.GetTree();
    for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
      if (tree.GetItemData(item) == id) return item;
    return nullptr;
  }
  // Reads the log from disk anew at each call, so lines written since the last call are included.
  std::string Log() {
    std::ifstream in(folder.Posix("log.txt"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  testsupport::TestFolder folder;
  dbviewtest::Program program;
  Catalogue db;
  dbviewtest::Client client;
  CViewPaneGroupTree pane{&client};
  bool ready = false;
};

}  // namespace

// Drops real payloads on the list and compares three things: the stored record, the list in memory
// and the items shown. The first two keep the order of the drops, the third is sorted.
TEST(ViewPaneGroupTreeFavs, DroppedCategoriesBecomeStoredFavouritesOnceAndOtherDragsChangeNothing) {
  if (!testsupport::InFreshProcess()) return;
  FavsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const Ids& ids = rig.db.ids;
  Favs* favs = rig.Show();
  ASSERT_TRUE(favs && favs->m_hWnd);
  EXPECT_TRUE(favs->IsLoaded());
  EXPECT_TRUE(favs->GetFavourites().empty());

  EXPECT_EQ(rig.Drop(*favs, VXDragDropData::eKindCategories, {ids.robin, ids.cats, ids.sunset}), DROPEFFECT_COPY);
  EXPECT_EQ(FavsRig::Stored(), (std::vector<UINT>{3, ids.robin, ids.cats, ids.sunset})) << "count, then the ids";
  // Robin stands before Cats, although R comes after C, because its full name includes Birds.
  EXPECT_EQ(rig.Items(*favs), (std::vector<std::string>{rig.Entry(ids.sunset), rig.Entry(ids.robin),
                                                        rig.Entry(ids.cats)}))
      << "by full name";
  ASSERT_NE(rig.Entry(ids.robin).find("Birds"), std::string::npos) << "the full name: " << rig.Entry(ids.robin);

  // From here on any store would bring the record back.
  ASSERT_TRUE(VXSettingsStore::DBIDInstance()->Delete(Favs::kFavsKey));
  // Cats is in the list already. The drag is offered a copy like a new one, but must not lead to a
  // store.
  EXPECT_EQ(rig.Drop(*favs, VXDragDropData::eKindCategories, {ids.cats}), DROPEFFECT_COPY);
  for (int kind : {VXDragDropData::eKindFileList, VXDragDropData::eKindFileWindowFiles, VXDragDropData::eKindFolders,
                   VXDragDropData::eKindCollections})
    EXPECT_EQ(rig.Drop(*favs, kind, {1}), DROPEFFECT_COPY) << kind;
  // The key was deleted above, so its absence proves that none of the five drops wrote anything,
  // not even the same list again.
  EXPECT_FALSE(VXSettingsStore::DBIDInstance()->Has(Favs::kFavsKey)) << "nothing stored";
  // Deleting the record did not touch the list in memory, which still holds the three ids without
  // a second Cats.
  EXPECT_EQ(favs->GetFavourites(), (std::vector<UINT>{ids.robin, ids.cats, ids.sunset}));

  // Another database keeps its own list.
  VXSettingsStore::DBIDInstance()->SetDBID(u"db2");
  // Changing the database id alone does not refresh the list. The load finds nothing stored for
  // db2 and must also clear the ids of db1.
  favs->LoadFavs();
  EXPECT_TRUE(favs->GetFavourites().empty());
}

// Goes through real mouse messages and the command handler, with two favourites so that one is
// left after the deletion.
TEST(ViewPaneGroupTreeFavs, AClickGoesToTheCategoryAndTheDeleteCommandTakesTheCaretsOut) {
  if (!testsupport::InFreshProcess()) return;
  FavsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const Ids& ids = rig.db.ids;
  // Stored before the tab is shown, so the list comes from the record and not from drops.
  FavsRig::Store({2, ids.blackbird, ids.sorted});
  Favs* favs = rig.Show();
  ASSERT_TRUE(favs && favs->m_hWnd);
  const HTREEITEM blackbird = rig.ItemOf(*favs, ids.blackbird);
  ASSERT_TRUE(blackbird);
  CRect rect;
  // The rectangle covers the text only, so the click at its centre hits the item itself.
  ASSERT_TRUE(favs->GetTree().GetItemRect(blackbird, &rect, TRUE));
  favs->GetTree().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rect.CenterPoint().x, rect.CenterPoint().y));
  favs->GetTree().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(rect.CenterPoint().x, rect.CenterPoint().y));
  // The category tree may follow the click only after further messages, and it may have no focused
  // node meanwhile, hence the null check.
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    const auto node = rig.pane.GetTree()->GetFocusedNode();
    return node && node->CategoryId == ids.blackbird;
  }));
  EXPECT_EQ(favs->GetTree().GetSelectedItem(), blackbird);
  EXPECT_TRUE(apptest::UpdateCommand(*favs, Favs::eCmdGoto).enabled);
  EXPECT_TRUE(apptest::UpdateCommand(*favs, Favs::eCmdDelete).enabled);

  // The caret is still on Blackbird from the click, so that is the favourite taken out. The
  // category itself is not removed.
  favs->SendMessage(WM_COMMAND, Favs::eCmdDelete);
  EXPECT_EQ(favs->GetFavourites(), (std::vector<UINT>{ids.sorted}));
  EXPECT_EQ(FavsRig::Stored(), (std::vector<UINT>{1, ids.sorted}));
  EXPECT_EQ(rig.Items(*favs), (std::vector<std::string>{rig.Entry(ids.sorted)}));
  favs->GetTree().SelectItem(nullptr);
  EXPECT_FALSE(apptest::UpdateCommand(*favs, Favs::eCmdGoto).enabled) << "no caret";
  // Sent directly, the command reaches its handler although its update state is disabled, so the
  // handler itself must cope with a missing caret.
  favs->SendMessage(WM_COMMAND, Favs::eCmdDelete);
  EXPECT_EQ(FavsRig::Stored(), (std::vector<UINT>{1, ids.sorted})) << "no caret, nothing taken out";
}

// The caret is put on a category that stays, so that the reload after the removal has something to
// keep.
TEST(ViewPaneGroupTreeFavs, ARemovedCategoryLeavesTheListAtOnceAndTheCaretStaysOnItsCategory) {
  if (!testsupport::InFreshProcess()) return;
  FavsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const Ids& ids = rig.db.ids;
  FavsRig::Store({3, ids.cats, ids.sorted, ids.robin});
  Favs* favs = rig.Show();
  ASSERT_TRUE(favs && favs->m_hWnd);
  ASSERT_EQ(favs->GetFavourites().size(), 3u);
  favs->GetTree().SelectItem(rig.ItemOf(*favs, ids.sorted));

  // The category is removed in the engine first, so that it is really gone when the event arrives.
  ASSERT_EQ(rig.db.Engine().RemoveGroup(ids.cats), 10001u);
  VXEvent removed(SEventID{CRKEngine5::kEventGroup, CRKEngine5::eEventGroupRemoved}, ids.cats, 0, nullptr, nullptr,
                  nullptr, 0, 0);
  // The event is given to the category pane, not to the favourites, so the pane has to pass it on
  // to its tab.
  rig.pane.OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &removed));
  EXPECT_EQ(favs->GetFavourites(), (std::vector<UINT>{ids.sorted, ids.robin}));
  EXPECT_EQ(FavsRig::Stored(), (std::vector<UINT>{2, ids.sorted, ids.robin})) << "stored at once";
  // The record keeps the stored order, Sorted before Robin, while the tree shows Robin first by
  // its full name.
  EXPECT_EQ(rig.Items(*favs), (std::vector<std::string>{rig.Entry(ids.robin), rig.Entry(ids.sorted)}));
  const HTREEITEM caret = favs->GetTree().GetSelectedItem();
  ASSERT_TRUE(caret);
  // Compared by category id, because the reload may have made new items with other handles.
  EXPECT_EQ(favs->GetTree().GetItemData(caret), ids.sorted) << "the caret kept across the reload";
}

// Paints the empty tree into an image and measures where the white text lies.
TEST(ViewPaneGroupTreeFavs, AnEmptyListPaintsItsPromptInTheMiddle) {
  if (!testsupport::InFreshProcess()) return;
  FavsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  Favs* favs = rig.Show();
  ASSERT_TRUE(favs && favs->m_hWnd);
  favs->MoveWindow(0, 0, 300, 200, TRUE);
  ASSERT_EQ(favs->GetTree().GetCount(), 0u);
  int width = 0, height = 0;
  // Invalidate with UpdateWindow paints at once, so the image taken next shows the tree at its new
  // size.
  favs->GetTree().Invalidate();
  favs->GetTree().UpdateWindow();
  const std::vector<uint32_t> argb =
      plat::ui::GrabWidgetForTesting(favs->GetTree().GetSafeHwnd(), rig.folder.Posix("favs.png"), &width, &height);
  ASSERT_GT(width * height, 0);
  // The start values lie outside the image, so the first white pixel replaces each of them, and
  // last stays -1 if there is none.
  int first = height, last = -1, left = width;
  // The pixels lie row by row. The mask leaves out the alpha byte, and only full white counts, so
  // the grey edges of smoothed letters are ignored.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if ((argb[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF) == 0xFFFFFF) {
        first = std::min(first, y), last = std::max(last, y), left = std::min(left, x);
      }
  ASSERT_GE(last, 0) << "no prompt; see " << rig.folder.Posix("favs.png");
  // For a height of 200, white rows from 90 to 107 have their middle at 98.5, well within 14 of
  // 100. The tolerance leaves room for fonts whose letters do not fill their line evenly.
  EXPECT_NEAR((first + last) / 2.0, height / 2.0, 14.0) << "centred vertically";
  EXPECT_GE(left, 8) << "8 pixels in from the left";
}

// Follows a bad record through load, drop and explicit store, then shows that a good record ends
// the block.
TEST(ViewPaneGroupTreeFavs, AListThatCannotBeReadIsLoggedAndKeptAndALaterDropDoesNotOverwriteIt) {
  if (!testsupport::InFreshProcess()) return;
  FavsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const Ids& ids = rig.db.ids;
  // The count claims 1,073,741,824 ids while two follow. Times 4 bytes that is 2 to the power of
  // 32, which wraps to 0 in 32 bits, so a size check in 32-bit arithmetic would let it pass.
  const std::vector<UINT> damaged = {0x40000000u, ids.cats, ids.robin};
  FavsRig::Store(damaged);
  Favs* favs = rig.Show();
  ASSERT_TRUE(favs && favs->m_hWnd);
  // An unreadable record and an empty list both show no favourites. IsLoaded is what tells them
  // apart, and storing depends on it.
  EXPECT_FALSE(favs->IsLoaded());
  EXPECT_TRUE(favs->GetFavourites().empty());
  EXPECT_NE(rig.Log().find("could not be read"), std::string::npos);
  rig.Drop(*favs, VXDragDropData::eKindCategories, {ids.sorted});
  // Storing must refuse when asked directly too, not only by way of a drop.
  EXPECT_FALSE(favs->StoreFavs());
  EXPECT_EQ(FavsRig::Stored(), damaged) << "left as stored";

  // A good record read later is a load that succeeded: drops store again.
  FavsRig::Store({1, ids.cats});
  favs->LoadFavs();
  ASSERT_TRUE(favs->IsLoaded());
  rig.Drop(*favs, VXDragDropData::eKindCategories, {ids.sorted});
  // The dropped id is added behind the one just loaded, and the count goes up to 2.
  EXPECT_EQ(FavsRig::Stored(), (std::vector<UINT>{2, ids.cats, ids.sorted}));
}

// Checks two small duties of the pane: passing the focus on to its tree, and writing its layout
// record.
TEST(ViewPaneGroupTreeFavs, TheFocusGoesToTheTreeWithThePanesContextAndTheLayoutKeepsItsVersion) {
  if (!testsupport::InFreshProcess()) return;
  FavsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  Favs* favs = rig.Show();
  ASSERT_TRUE(favs && favs->m_hWnd);
  favs->SetFocus();
  EXPECT_EQ(rig.program.App().AppContext().GetContext(), Favs::kPaneId);
  EXPECT_EQ(::GetFocus(), favs->GetTree().m_hWnd);
  favs->OnStoreWorkspaceData();
  CRKMemFile file(false, 64, 64);
  // The layout is read from the program's own store and not the per-database one, under the key
  // made for workspace -1.
  ASSERT_TRUE(VXSettingsStore::Instance()->GetFileU(CRKWorkspaceManager::MakeSettingsKey(-1, Favs::kLayoutKey), &file));
  file.Rewind();
  WORD version = 0;
  file >> version;
  EXPECT_EQ(version, 320);
  // The version is a WORD of 2 bytes and fills the whole record, so nothing else may be written
  // behind it.
  EXPECT_EQ(file.GetFileSize(), 2);
}
