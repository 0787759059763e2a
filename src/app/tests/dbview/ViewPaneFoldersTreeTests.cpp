// The Media & Folders tree pane over a real engine catalogue on the
// offscreen platform (tests/panes/FolderTreeTestSupport.h): its tree
// window and three sub-panes, a sub-pane made on its first show, a click
// on its tab's close refused and one the manager closed built again from
// scratch (a test sub-pane counts its constructions); the pane layout and
// the tree state across a new pane over the same settings and database,
// nothing stored while a filter is active, a tree state cut short leaving
// the tree as loaded; the selection told to the properties sub-pane first,
// then to the client (one recording sequence); the filter's text saving
// and restoring the view state, and the find stepping on.
#include "src/app/dbview/ViewPaneFoldersTree.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXBlob.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/dbview/DBTreeWnd.h"
#include "src/app/dbview/DBTreeWndTreeCtrl.h"
#include "src/app/dbview/TreeFilter.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/tests/dbview/DbViewTestSupport.h"
#include "src/app/tests/panes/FolderTreeTestSupport.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "testsupport/FreshProcess.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "ui/XTPDockingPane.h"

namespace {

using namespace foldertreetest;

// What the sub-panes and the client heard, in order.
std::vector<std::string> g_foldersPaneHeard;
// Constructions and destructions by pane id. An id never touched reads as 0, and the rig empties
// both maps before it makes its first pane.
std::map<int, int> g_foldersPaneMade, g_foldersPaneGone;

// One class serves as all of the sub-panes by implementing both the node view and the filter view.
// Whatever reaches it is written to the shared list, where the client writes too, so a test can
// compare the order across windows.
class FoldersPaneTestSubPane : public CRKPaneBase,
                               public CViewPaneFoldersTreeNodeView,
                               public CViewPaneFoldersTreeFilterView {
 public:
  explicit FoldersPaneTestSubPane(int id) : id_(id) { ++g_foldersPaneMade[id]; }
  ~FoldersPaneTestSubPane() override { ++g_foldersPaneGone[id_]; }
  // Writes nothing, so what the tests find in the settings comes from the folders pane itself.
  void StoreWorkspaceData() override {}
  void ShowNode(const CDBFolderTree::NodePtr& node) override {
    g_foldersPaneHeard.push_back("props: " + (node ? treemodelstest::Utf8(node->Name) : std::string("none")));
  }
  int OnAppEvent(const SAppEvent& event) override {
    // Noted before the base class handles it, so the list keeps the order of arrival even if
    // handling leads to more calls.
    g_foldersPaneHeard.push_back("event " + std::to_string(event.m_nType) + " at " + std::to_string(id_));
    return CRKPaneBase::OnAppEvent(event);
  }
  void SetFilterActive(bool active) override {
    g_foldersPaneHeard.push_back(std::string("filter: ") + (active ? "active" : "inactive"));
  }

 private:
  int id_;
};

// Replaces only the making of sub-panes; everything else the tests drive is the real pane. What is
// made here is the pane's to delete, which the destruction counts check.
class FoldersPaneTestPane : public CViewPaneFoldersTree {
 public:
  using CViewPaneFoldersTree::CViewPaneFoldersTree;

 protected:
  CRKPaneBase* MakeSubPane(int id) override { return new FoldersPaneTestSubPane(id); }
};

class FoldersPaneTestClient : public dbviewtest::Client {
 protected:
  // The message number is registered at run time, so it is compared by an if and cannot be a case
  // label. Its wParam is noted first, then the message goes on to the base client as usual.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == OrvidaRegisteredMessage(EOrvidaMessage::eCDBTreeWndMsg))
      g_foldersPaneHeard.push_back("client: " + std::to_string(wParam));
    return dbviewtest::Client::WindowProc(message, wParam, lParam);
  }
};

// Supplies the texts behind the tab titles, which the first test compares, and the name of the
// tree's root.
dbviewtest::MoreResources FoldersPaneTestResources() {
  dbviewtest::MoreResources more;
  more.strings = dbviewtest::Str("VXR_VIEW_DBVIEW_FM_ROOT", "Database") +
                 dbviewtest::Str("VXR_PANEL_DBCLIENT_FOLDERS_TREE_PROPS", "Properties") +
                 dbviewtest::Str("VXR_PANEL_DBCLIENT_FOLDERS_TREE_FAVS", "Favorites") +
                 dbviewtest::Str("VXR_PANEL_DBCLIENT_FOLDERS_TREE_FILTER", "Filter");
  return more;
}

// Unlike a plain setup, this rig can replace its pane during a test: MakePane() puts a new one
// over the same settings and database, which shows what was really stored. The helpers read the
// stored state and layout as bytes, so comparisons need no knowledge of their format.
struct FoldersPaneTestRig {
  FoldersPaneTestRig() : program(folder, CSize(1200, 800), FoldersPaneTestResources()), db(program.App(), folder) {
    VXSettingsStore::DBIDInstance()->Attach(VXSettingsStore::Instance()->GetConnection(), u"settings");
    VXSettingsStore::DBIDInstance()->SetDBID(u"db1");
    // Cleared before MakePane(), because creating and loading the pane already builds sub-panes
    // that have to be counted.
    g_foldersPaneHeard.clear();
    g_foldersPaneMade.clear();
    g_foldersPaneGone.clear();
    ready = program.Started() && db.ready &&
            client.CreateEx(0, nullptr, u"client", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 760),
                            &program.HostWindow(), 1) != FALSE &&
            MakePane();
  }
  // The pane is deleted while its parent window and the per-database settings still exist; only
  // then are these taken down.
  ~FoldersPaneTestRig() {
    pane.reset();
    if (client.GetSafeHwnd()) client.DestroyWindow();
    VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
    VXSettingsStore::DBIDInstance()->Close();
  }
  // A new pane over the same settings and database, loaded as the client does.
  bool MakePane() {
    // The old pane is gone before the new one is built, so the new one can take its state only
    // from what was stored. If creation fails, the pointer stays set but nothing is loaded.
    pane.reset();
    pane = std::make_unique<FoldersPaneTestPane>(&client);
    if (!pane->CreateEx(0, nullptr, u"folders", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 760), &client,
                        CViewPaneFoldersTree::kPaneId))
      return false;
    pane->Load();
    return true;
  }
  CDBTreeWndTreeCtrl& Tree() { return *pane->GetTreeWnd()->GetTree(); }
  CRKDPManager& Manager() { return *pane->GetPaneManager(); }
  std::vector<UINT> SelectedIds() {
    std::vector<UINT> ids;
    Tree().GetSelectedFolderIds(ids);
    return ids;
  }
  bool IsOpen(UINT id) {
    // A folder missing from the tree also reads as not open, so a false result does not by itself
    // prove that it is there and collapsed.
    const HTREEITEM item = Tree().FindItemById(id);
    return item && (Tree().GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
  }
  // Opens from the top down, as Misc lies below Photos. A failed ASSERT ends only this helper, and
  // the calling test carries on.
  void OpenMiscAndSelect(UINT id) {
    Tree().Expand(Tree().FindItemById(kPhotos), TVE_EXPAND);
    Tree().Expand(Tree().FindItemById(kMisc), TVE_EXPAND);
    ASSERT_TRUE(Tree().SelectFolder(id));
  }
  // Reads the per-database store and returns an empty vector when nothing is stored under the key.
  std::vector<BYTE> StoredTreeState() {
    CRKMemFile file(false, 4096, 4096);
    if (!VXSettingsStore::DBIDInstance()->GetFileU(
            CRKWorkspaceManager::MakeSettingsKey(-1, CViewPaneFoldersTree::kTreeStateKey), &file))
      return {};
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetFileSize()));
    // The read has to start at the beginning, as the vector was sized for the whole file.
    file.Rewind();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
  }
  // Serialises the present arrangement without storing it, so two arrangements are equal when
  // their bytes are.
  std::vector<BYTE> DockingLayout() {
    VXBlob blob;
    CRKWorkspaceManager::StoreLayout(&Manager(), blob);
    return std::vector<BYTE>(blob.Buffer(), blob.Buffer() + blob.Size());
  }
  // Sends the notification that the docking manager would send. The action lives on the stack,
  // which is enough because SendMessage returns only after it has been handled.
  void SendAction(XTPDockingPaneAction what, CXTPDockingPane* docking) {
    XTP_DOCKINGPANE_ACTION action{what, docking, FALSE};
    pane->SendMessage(XTPWM_DOCKINGPANE_NOTIFY, XTP_DPN_ACTION, reinterpret_cast<LPARAM>(&action));
  }

  testsupport::TestFolder folder;
  dbviewtest::Program program;
  Database db;
  FoldersPaneTestClient client;
  std::unique_ptr<FoldersPaneTestPane> pane;
  bool ready = false;
};

}  // namespace

TEST(ViewPaneFoldersTree, HoldsTheTreeWindowAndThreeTabbedSubPanesMadeOnFirstShow) {
  if (!testsupport::InFreshProcess()) return;
  FoldersPaneTestRig rig;
  ASSERT_TRUE(rig.ready);
  CDBTreeWnd* window = rig.pane->GetTreeWnd();
  ASSERT_TRUE(window && window->GetSafeHwnd());
  EXPECT_EQ(window->GetDlgCtrlID(), static_cast<int>(CViewPaneFoldersTree::kTreeWndId));
  EXPECT_GT(rig.Tree().GetCount(), 300u) << "loaded";
  CXTPDockingPane* props = rig.Manager().FindPane(CViewPaneFoldersTree::kPropsPaneId);
  CXTPDockingPane* favs = rig.Manager().FindPane(CViewPaneFoldersTree::kFavsPaneId);
  CXTPDockingPane* filter = rig.Manager().FindPane(CViewPaneFoldersTree::kFilterPaneId);
  ASSERT_TRUE(props && favs && filter);
  EXPECT_EQ(treemodelstest::Utf8(props->GetTitle()), "Properties");
  EXPECT_EQ(treemodelstest::Utf8(favs->GetTitle()), "Favorites");
  EXPECT_EQ(treemodelstest::Utf8(filter->GetTitle()), "Filter");
  // Exactly the tabs shown so far have their windows, made once.
  int made = 0;
  // Which tabs are shown at the start is left open; the rule checked is that a tab has a window
  // exactly if its sub-pane was made once, and that both pointers name the same window.
  for (CXTPDockingPane* docking : {props, favs, filter}) {
    const int id = docking->GetID();
    EXPECT_EQ(g_foldersPaneMade[id], docking->GetChild() ? 1 : 0) << id;
    EXPECT_EQ(docking->GetChild(), rig.pane->GetSubPane(id)) << id;
    made += g_foldersPaneMade[id];
  }
  EXPECT_GE(made, 1) << "the selected tab's window";

  // Another tab is brought to the front first, so that showing the filter tab later is a real
  // change of tab.
  rig.Manager().ShowPane(props);
  ASSERT_TRUE(props->GetChild());
  // If the filter's window was already made, it is taken away here, so the next show has to build
  // one in either case.
  if (filter->GetChild()) rig.SendAction(xtpPaneActionClosed, filter);
  // Counted after the possible close: whether it was 0 or 1 so far, the next show has to add
  // exactly one.
  const int filters = g_foldersPaneMade[CViewPaneFoldersTree::kFilterPaneId];
  g_foldersPaneHeard.clear();
  rig.Manager().ShowPane(filter);
  EXPECT_EQ(g_foldersPaneMade[CViewPaneFoldersTree::kFilterPaneId], filters + 1);
  EXPECT_EQ(filter->GetChild(), rig.pane->GetSubPane(CViewPaneFoldersTree::kFilterPaneId));
  EXPECT_EQ(g_foldersPaneHeard, std::vector<std::string>{"filter: inactive"}) << "told no filter is active";
  EXPECT_TRUE(props->GetChild()) << "a tab that is not shown keeps its window";
}

TEST(ViewPaneFoldersTree, ClosingASubPaneTabIsRefusedAndOneClosedByTheManagerIsBuiltAgain) {
  if (!testsupport::InFreshProcess()) return;
  FoldersPaneTestRig rig;
  ASSERT_TRUE(rig.ready);
  CXTPDockingPane* favs = rig.Manager().FindPane(CViewPaneFoldersTree::kFavsPaneId);
  rig.Manager().ShowPane(favs);
  ASSERT_EQ(g_foldersPaneMade[CViewPaneFoldersTree::kFavsPaneId], 1);
  // This request can be refused, unlike the closed action sent further down, which reports a close
  // that has already taken place.
  rig.Manager().ClosePane(favs);
  EXPECT_FALSE(favs->IsClosed()) << "the tab stays";
  EXPECT_TRUE(rig.pane->GetSubPane(CViewPaneFoldersTree::kFavsPaneId));

  CWnd* first = favs->GetChild();
  ASSERT_TRUE(first);
  // The handle is copied now because the window object is deleted by the next step and the pointer
  // must not be used after it.
  const HWND firstWindow = first->m_hWnd;
  rig.SendAction(xtpPaneActionClosed, favs);
  EXPECT_EQ(g_foldersPaneGone[CViewPaneFoldersTree::kFavsPaneId], 1) << "deleted";
  EXPECT_FALSE(::IsWindow(firstWindow));
  EXPECT_FALSE(favs->GetChild());
  EXPECT_FALSE(rig.pane->GetSubPane(CViewPaneFoldersTree::kFavsPaneId));
  EXPECT_TRUE(rig.pane->GetSubPane(CViewPaneFoldersTree::kPropsPaneId)) << "the others stay";

  // Showing the properties first makes the favourites tab hidden, so showing it again triggers the
  // building.
  rig.Manager().ShowPane(rig.Manager().FindPane(CViewPaneFoldersTree::kPropsPaneId));
  rig.Manager().ShowPane(favs);
  EXPECT_EQ(g_foldersPaneMade[CViewPaneFoldersTree::kFavsPaneId], 2) << "built from scratch";
  EXPECT_EQ(favs->GetChild(), rig.pane->GetSubPane(CViewPaneFoldersTree::kFavsPaneId));
  rig.SendAction(xtpPaneActionActivated, favs);
  EXPECT_TRUE(rig.pane->GetSubPane(CViewPaneFoldersTree::kFavsPaneId)) << "other actions keep it";
}

TEST(ViewPaneFoldersTree, SelectionReachesThePropertiesSubPaneThenTheClient) {
  if (!testsupport::InFreshProcess()) return;
  FoldersPaneTestRig rig;
  ASSERT_TRUE(rig.ready);
  // Drops what was heard while the pane loaded, so the list holds only the results of this
  // selection.
  g_foldersPaneHeard.clear();
  ASSERT_TRUE(rig.Tree().SelectFolder(kHolidays));
  ASSERT_TRUE(testsupport::PumpUntil([] { return g_foldersPaneHeard.size() >= 2; }));
  // The whole list is compared, so a reversed order, a repeated message or a further one heard by
  // then would fail.
  EXPECT_EQ(g_foldersPaneHeard, (std::vector<std::string>{"props: 2019 Holidays", "client: 5"}));
}

TEST(ViewPaneFoldersTree, LayoutAndTreeStateSurviveANewPaneAndACutStateLeavesTheTreeAsLoaded) {
  if (!testsupport::InFreshProcess()) return;
  FoldersPaneTestRig rig;
  ASSERT_TRUE(rig.ready);
  rig.OpenMiscAndSelect(kSub);
  CRKDPManager& first = rig.Manager();
  // Moves one sub-pane out of the shared tabs, so the arrangement differs from that of a new pane
  // and a match later proves that it was loaded.
  first.DockPane(first.FindPane(CViewPaneFoldersTree::kFavsPaneId), xtpPaneDockRight);
  // Taken before the pane is replaced, as the docking manager goes with it.
  const std::vector<BYTE> arranged = rig.DockingLayout();
  rig.pane->OnStoreWorkspaceData();
  const std::vector<BYTE> state = rig.StoredTreeState();
  ASSERT_FALSE(state.empty());

  ASSERT_TRUE(rig.MakePane());
  EXPECT_EQ(rig.DockingLayout(), arranged) << "the sub-panes where they were left";
  EXPECT_TRUE(rig.IsOpen(kMisc));
  EXPECT_EQ(rig.SelectedIds(), std::vector<UINT>{kSub});

  // The state cut in the middle: the new pane's tree stays as it loaded.
  CRKMemFile cut(false, 4096, 4096);
  // Keeps the first half of the bytes, rounded down: 101 stored bytes would leave 50. The
  // beginning is genuine, so the fault shows only while reading on.
  cut.Write(state.data(), static_cast<UINT>(state.size() / 2));
  cut.Rewind();
  ASSERT_TRUE(VXSettingsStore::DBIDInstance()->SetFileU(
      CRKWorkspaceManager::MakeSettingsKey(-1, CViewPaneFoldersTree::kTreeStateKey), &cut));
  // Brings the tree back to its plain loaded look; the ASSERT after it makes sure that an open
  // Misc further down could only come from the cut state.
  rig.pane->GetTreeWnd()->Load(false);
  ASSERT_FALSE(rig.IsOpen(kMisc));
  rig.pane->LoadTreeState();
  EXPECT_FALSE(rig.IsOpen(kMisc));
  // Not even the part that was read before the cut may leave a selection behind.
  EXPECT_TRUE(rig.SelectedIds().empty());
}

// A filter by text keeps the view state aside and brings it back with the
// folder selected then; while any filter is active nothing is stored.
TEST(ViewPaneFoldersTree, FilterSavesAndRestoresTheViewStateAndStoresNothingWhileActive) {
  if (!testsupport::InFreshProcess()) return;
  FoldersPaneTestRig rig;
  ASSERT_TRUE(rig.ready);
  rig.OpenMiscAndSelect(kSub);
  rig.pane->StoreTreeState();
  // The reference for both cases: as long as a filter is active, storing must leave exactly these
  // bytes.
  const std::vector<BYTE> unfiltered = rig.StoredTreeState();
  ASSERT_FALSE(unfiltered.empty());

  // Only a filter with text sets the view state aside; one by flags alone does not, yet it too
  // must keep the state from being stored.
  struct Case {
    const char* what;
    const char16_t* text;
    DWORD flags;
    bool saves;
  } const cases[] = {
      {"a text", u"Holi", 0, true},
      {"flags only", u"", CDBTreeWndTreeCtrl::eFilterNotEmpty, false},
  };
  for (const Case& c : cases) {
    STreeFilter filter;
    filter.m_strText = c.text;
    filter.m_dwFlags = c.flags;
    rig.pane->ApplyFilter(&filter);
    EXPECT_EQ(rig.pane->IsFilterViewStateSaved(), c.saves) << c.what;
    // The tree's look changes under the filter; the stored state does not.
    rig.Tree().Expand(rig.Tree().FindItemById(kHolidays), TVE_COLLAPSE);
    // Asks for a store just after the tree was changed, so a pane that ignored the filter would
    // write different bytes.
    rig.pane->OnStoreWorkspaceData();
    EXPECT_EQ(rig.StoredTreeState(), unfiltered) << c.what;
    if (c.saves) {
      EXPECT_EQ(rig.SelectedIds(), std::vector<UINT>{kHolidays}) << c.what << ": the find selected the match";
    }
    // A null filter means none at all, and takes the saved view state with it.
    rig.pane->ApplyFilter(nullptr);
    EXPECT_FALSE(rig.pane->IsFilterViewStateSaved()) << c.what;
    if (c.saves) {
      EXPECT_TRUE(rig.IsOpen(kMisc)) << c.what << ": the view state is back";
      EXPECT_EQ(rig.SelectedIds(), std::vector<UINT>{kSub}) << c.what << ": the folder selected before";
    }
    // The flags case does not bring the view back by itself, so each round ends by opening and
    // selecting the same folders again.
    rig.OpenMiscAndSelect(kSub);
  }
}

TEST(ViewPaneFoldersTree, FindStepsPastTheLastMatchAndBeepsWithoutOne) {
  if (!testsupport::InFreshProcess()) return;
  FoldersPaneTestRig rig;
  ASSERT_TRUE(rig.ready);
  // Fixes where the search begins, so the steps do not depend on an earlier selection.
  ASSERT_TRUE(rig.Tree().SelectFolder(kPhotos));
  rig.pane->FindAndSelect(u"2019", true);
  const std::vector<UINT> first = rig.SelectedIds();
  ASSERT_EQ(first.size(), 1u);
  rig.pane->FindAndSelect(u"2019", true);
  const std::vector<UINT> second = rig.SelectedIds();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(first, second) << "the same text again steps on";
  // Two folders contain "2019"; their order in the tree is left open, so either may come first as
  // long as the second step reaches the other.
  EXPECT_TRUE((first[0] == kHolidays && second[0] == kPhotos2019) || (first[0] == kPhotos2019 && second[0] == kHolidays));
  rig.pane->FindAndSelect(u"2019", false);
  EXPECT_EQ(rig.SelectedIds(), first) << "and back";
  // The counter is not reset by the test, so only the difference is checked.
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  rig.pane->FindAndSelect(u"no such folder", true);
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
  EXPECT_EQ(rig.SelectedIds(), first) << "the selection stays";
}

TEST(ViewPaneFoldersTree, ActivationEventsRefreshAndFocusReachTheTreeAndTheSubPanes) {
  if (!testsupport::InFreshProcess()) return;
  FoldersPaneTestRig rig;
  ASSERT_TRUE(rig.ready);
  rig.pane->SetClientActive(true);
  EXPECT_TRUE(rig.pane->IsClientActive());
  EXPECT_TRUE(rig.pane->GetTreeWnd()->IsActive());
  rig.pane->SetClientActive(false);
  EXPECT_FALSE(rig.pane->GetTreeWnd()->IsActive());

  // A sub-pane that was never shown does not exist and could not hear the event, so all of them
  // are shown first.
  for (int id : {CViewPaneFoldersTree::kPropsPaneId, CViewPaneFoldersTree::kFavsPaneId,
                 CViewPaneFoldersTree::kFilterPaneId})
    rig.Manager().ShowPane(rig.Manager().FindPane(id));
  g_foldersPaneHeard.clear();
  rig.pane->OnAppEvent(SAppEvent(eAppEventDatabaseOpened, 0, 0));
  // The event's number is written in decimal, and so are the pane ids: 0xF100101 appears as
  // 252707073. The order of the list is also the order in which the sub-panes have to be told.
  EXPECT_EQ(g_foldersPaneHeard, (std::vector<std::string>{"event 10 at " + std::to_string(0xF100101),
                                                           "event 10 at " + std::to_string(0xF100102),
                                                           "event 10 at " + std::to_string(0xF100103)}));

  // Refresh stores the tree's state, then loads the tree again with it.
  rig.OpenMiscAndSelect(kSub);
  // Nothing has been stored for this database so far, so whatever is found after the command was
  // written by the refresh.
  ASSERT_TRUE(rig.StoredTreeState().empty());
  rig.pane->SendMessage(WM_COMMAND, 45000);
  EXPECT_FALSE(rig.StoredTreeState().empty());
  EXPECT_TRUE(rig.IsOpen(kMisc));
  EXPECT_EQ(rig.SelectedIds(), std::vector<UINT>{kSub});

  // Set to 0 first, so that the pane's id found afterwards can only come from the focus change.
  rig.program.App().AppContext().SetContext(0);
  rig.pane->SetFocus();
  EXPECT_EQ(rig.program.App().AppContext().GetContext(), CViewPaneFoldersTree::kPaneId);
  const HWND focus = ::GetFocus();
  // Either window is accepted, the tree control or the window around it.
  EXPECT_TRUE(focus == rig.Tree().m_hWnd || focus == rig.pane->GetTreeWnd()->m_hWnd)
      << "the focus goes on to the tree";
}
