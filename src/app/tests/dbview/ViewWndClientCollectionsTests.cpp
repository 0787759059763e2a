// The Collections tab on the offscreen platform over a real catalogue of
// 3,000 files (CollectionTreeTestSupport.h: bookmarks, flags, colour dots,
// protection, ratings, labels), with red pins on files 100-199 and green
// pins on 150-249 and a red dot added on the flagged file 4, all set
// through the engine, and the program's own resource file: each collection
// loads exactly the engine's set; one table over the selection and the file
// window's group display checked as the file group the container received;
// a burst of changes gives one load and a hidden tab loads nothing until
// shown; the tree pane turns pending work into a reload 50 ms after the tab
// is shown; the properties sub-pane shows one or two read-only rows, refuses
// to close and is made afresh after the manager closes it; the help height
// and the pane layout survive a restart, the tree's open branches per
// database.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "engine/catalog/RKCollection.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFileGroup.h"
#include "sq/VXSettingsStore.h"
#include "src/app/dbview/ViewPaneCollectionsTree.h"
#include "src/app/dbview/ViewPaneCollectionsTreeCtrl.h"
#include "src/app/dbview/ViewPaneCollectionsTreeProps.h"
#include "src/app/dbview/ViewWndClientCollections.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/dbview/DbViewTestSupport.h"
#include "src/app/tests/dbview/ViewPaneGroupTreeCtrlTestSupport.h"
#include "src/app/tests/panes/CollectionTreeTestSupport.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "src/app/application/OrvidaAppContext.h"
#include "ui/AfxRes.h"
#include "ui/WinUser.h"
#include "ui/XTPDockingPane.h"

namespace {

using CollsClientBase = CViewWndClientCollections;
constexpr UINT kCollsFiles = 3000;
constexpr int kCollsPinRoot = 50, kCollsPinRed = 51, kCollsPinGreen = 52;

std::string CollsUtf8(const CString& text) { return treemodelstest::Utf8(text); }

// The group tree in short: name#id[file count](children...).
std::string CollsShape(const VXGroupBase& group) {
  const auto& files = static_cast<const CRKFileGroup&>(group);
  std::string text = CollsUtf8(group.Name()) + "#" + std::to_string(group.ID()) + "[" +
                     std::to_string(files.Data().size()) + "]";
  if (group.Children().empty()) return text;
  text += "(";
  bool first = true;
  for (const VXGroupBase* child : group.Children()) {
    text += (first ? "" : ",") + CollsShape(*child);
    first = false;
  }
  return text + ")";
}

struct CollsLoad {
  int kind = 0;
  UINT objectId = 0;
  bool flat = false;
  UINT oid = 0;
  std::string name;
  std::string shape;
  std::vector<UINT> files;
  ULONGLONG tick = 0;
};

// A real container that notes every load, with the group display and
// levels the test sets.
class CollsContainer : public VXFileWndContainer {
 public:
  using VXFileWndContainer::VXFileWndContainer;
  int GetGroupLevels() override { return levels; }
  bool GetShowGroups() override { return showGroups; }
  void RefreshItems(bool bSelectedOnly) override {
    ++refreshes;
    VXFileWndContainer::RefreshItems(bSelectedOnly);
  }
  void LoadGroup(std::unique_ptr<CRKFileGroup> group, int kind, bool flat, UINT objectId,
                 CBitVector* handed = nullptr) override {
    CollsLoad load;
    load.kind = kind;
    load.objectId = objectId;
    load.flat = flat;
    load.oid = group->Oid();
    load.name = CollsUtf8(group->Name());
    load.shape = CollsShape(*group);
    for (const CRKFileGroup::SData& entry : group->Data()) load.files.push_back(entry.m_nFileID);
    load.tick = ::GetTickCount64();
    loads.push_back(load);
    VXFileWndContainer::LoadGroup(std::move(group), kind, flat, objectId, handed);
  }

  int levels = 1;
  bool showGroups = false;
  int refreshes = 0;
  std::vector<CollsLoad> loads;
};

class CollsClient : public CollsClientBase {
 public:
  using CollsClientBase::CollsClientBase;
  CollsContainer& Container() { return *static_cast<CollsContainer*>(GetContainer()); }

 protected:
  std::unique_ptr<VXFileWndContainer> MakeContainer(int number) override {
    return std::make_unique<CollsContainer>(number);
  }
};

bool CollsTimerArmed(HWND window, UINT_PTR id, UINT* elapse = nullptr) {
  plat::ui::WindowTimerStateForTesting state;
  const bool armed = window && plat::ui::WindowTimerForTesting(window, id, &state);
  if (elapse) *elapse = state.elapse;
  return armed;
}

// The program, the catalogue with the marks, the database's settings, and
// either a client of its own or a database client whose Collections tab
// holds one.
struct CollsRig {
  CollsRig()
      : program(folder, CSize(1200, 800), {}, grouptreeviewtest::ShippedResources()),
        db(program.App(), folder, kCollsFiles) {
    VXSettingsStore::DBIDInstance()->Attach(VXSettingsStore::Instance()->GetConnection(), u"settings");
    VXSettingsStore::DBIDInstance()->SetDBID(u"db1");
    ready = program.Started() && db.ready && Mark();
  }
  ~CollsRig() {
    area.reset();
    own.reset();
    VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
    VXSettingsStore::DBIDInstance()->Close();
  }
  bool Mark() {
    std::vector<UINT> red, green;
    for (UINT file = 100; file < 200; ++file) red.push_back(file);
    for (UINT file = 150; file < 250; ++file) green.push_back(file);
    CRKCollectionManager& m = Manager();
    const bool ok = m.SetPin(red, CRKCollectionManager::ePinsRed, false, false) &&
                    m.SetPin(green, CRKCollectionManager::ePinsGreen, false, false) &&
                    m.SetDot({4}, CRKCollectionManager::eTypeDotRed, false);
    m.InvalidateCollections(false);
    return ok;
  }

  CollsClient& Own() {
    own.reset();
    own = std::make_unique<CollsClient>(nullptr);
    EXPECT_TRUE(own->CreateEx(0, nullptr, u"collections", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1100, 760),
                              &program.HostWindow(), 1));
    Prepare(*own);
    return *own;
  }
  CollsClient& InArea() {
    area = std::make_unique<CViewWndDatabaseClient>();
    CRect client;
    program.HostWindow().GetClientRect(&client);
    EXPECT_TRUE(area->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, client, &program.HostWindow(), 1, nullptr));
    auto* made = dynamic_cast<CollsClient*>(area->GetClient(CViewWndDatabaseClient::eTabCollections));
    EXPECT_NE(made, nullptr);
    if (made) Prepare(*made);
    return *made;
  }
  void Prepare(CollsClient& client) {
    EXPECT_TRUE(testsupport::PumpUntil([&] { return client.Tree() && client.Tree()->GetCount() > 0u; }));
    if (!client.Tree()) return;
    for (int id : {int(CRKCollectionManager::eTypeFlagRoot), int(CRKCollectionManager::eTypeDotRoot), kCollsPinRoot})
      client.Tree()->Expand(client.Tree()->FindItemByCollectionId(static_cast<UINT>(id)), TVE_EXPAND);
  }
  // Neither the tree's announcement nor the client's reload is pending.
  static bool Settled(CollsClient& client) {
    return testsupport::PumpUntil([&] {
      return !CollsTimerArmed(client.Tree()->m_hWnd, CViewPaneCollectionsTreeCtrl::eTimerAnnounce) &&
             !CollsTimerArmed(client.m_hWnd, CollsClientBase::kTimerReload);
    });
  }
  // A click on the item's label with the keys of the flags, as the user makes it.
  static bool Click(CollsClient& client, UINT id, UINT flags = 0) {
    CViewPaneCollectionsTreeCtrl& tree = *client.Tree();
    const HTREEITEM item = tree.FindItemByCollectionId(id);
    CRect label;
    if (!item) return false;
    tree.EnsureVisible(item);
    if (!tree.GetItemRect(item, &label, TRUE)) return false;
    const LPARAM at = MAKELPARAM(label.left + 3, (label.top + label.bottom) / 2);
    tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | flags, at);
    tree.SendMessage(WM_LBUTTONUP, flags, at);
    return true;
  }
  static bool Pick(CollsClient& client, const std::vector<UINT>& ids) {
    bool ok = !ids.empty();
    for (size_t i = 0; ok && i < ids.size(); ++i) ok = Click(client, ids[i], i == 0 ? 0 : MK_CONTROL);
    return ok;
  }

  CRKCollectionManager& Manager() { return db.Manager(); }
  std::vector<UINT> EngineFiles(const std::vector<int>& ids) {
    CBitVector all;
    for (int id : ids) {
      CBitVector files;
      EXPECT_TRUE(Manager().GetCollectionOids(id, files, false)) << id;
      all |= files;
    }
    std::vector<UINT> list;
    all.Convert(list);
    return list;
  }
  std::string Name(int id) { return CollsUtf8(Manager().GetCollection(id, true)->Name()); }
  std::string Group(int id, std::vector<int> children = {}) {
    std::string text = Name(id) + "#" + std::to_string(id) + "[" + std::to_string(EngineFiles({id}).size()) + "]";
    if (children.empty()) return text;
    text += "(";
    for (size_t i = 0; i < children.size(); ++i) text += (i ? "," : "") + Group(children[i]);
    return text + ")";
  }

  testsupport::TestFolder folder;
  dbviewtest::Program program;
  collectiontreetest::Database db;
  std::unique_ptr<CollsClient> own;
  std::unique_ptr<CViewWndDatabaseClient> area;
  CViewWndDatabaseClient::FixedClientsForTesting fixed{
      [](CViewWndDatabaseClient* owner, int index) -> std::unique_ptr<CViewWndClientBase> {
        if (index != CViewWndDatabaseClient::eTabCollections) return nullptr;
        return std::make_unique<CollsClient>(owner);
      }};
  bool ready = false;
};

}  // namespace

TEST(ViewWndClientCollections, EachCollectionLoadsExactlyTheEnginesFiles) {
  if (!testsupport::InFreshProcess()) return;
  CollsRig rig;
  ASSERT_TRUE(rig.ready);
  CollsClient& client = rig.Own();
  CollsContainer& container = client.Container();
  const int ids[] = {CRKCollectionManager::eTypeBookmarks, CRKCollectionManager::eTypeProtected,
                     CRKCollectionManager::eTypeFlagRoot,  CRKCollectionManager::eTypeFlagOn,
                     CRKCollectionManager::eTypeFlagNone,  CRKCollectionManager::eTypeDotRed,
                     kCollsPinRed,                         kCollsPinGreen,
                     CRKCollectionManager::eTypeRatingRoot};
  for (bool groups : {false, true}) {
    container.showGroups = groups;
    container.levels = 0;
    for (int id : ids) {
      SCOPED_TRACE("collection " + std::to_string(id) + (groups ? " in groups" : " flat"));
      CViewPaneCollectionsTreeCtrl& tree = *client.Tree();
      tree.SelectAll(FALSE);
      const HTREEITEM item = tree.FindItemByCollectionId(static_cast<UINT>(id));
      ASSERT_TRUE(item);
      tree.SelectItem(item);
      container.loads.clear();
      client.ReloadFileWnd(false);
      ASSERT_EQ(container.loads.size(), 1u);
      const CollsLoad& load = container.loads.front();
      EXPECT_EQ(load.kind, 6);
      EXPECT_EQ(load.objectId, static_cast<UINT>(id));
      EXPECT_EQ(load.oid, static_cast<UINT>(id));
      EXPECT_EQ(load.flat, !groups);
      EXPECT_EQ(load.files, rig.EngineFiles({id}));
    }
  }
  EXPECT_EQ(rig.EngineFiles({kCollsPinRed}).size(), 100u) << "the fixture's pins are in the engine";
}

TEST(ViewWndClientCollections, TheGroupDisplaySaysWhetherTheChoiceBecomesGroupsOrOneFlatSet) {
  if (!testsupport::InFreshProcess()) return;
  CollsRig rig;
  ASSERT_TRUE(rig.ready);
  CollsClient& client = rig.Own();
  CollsContainer& container = client.Container();
  const std::string multi = CollsUtf8(CRKResManager::Instance()->GetString(u"VXR_PANEL_FILEWNDCONTAINER_MULTISEL_NAME"));
  ASSERT_FALSE(multi.empty());
  const int flags = CRKCollectionManager::eTypeFlagRoot, dots = CRKCollectionManager::eTypeDotRoot;
  const int on = CRKCollectionManager::eTypeFlagOn, off = CRKCollectionManager::eTypeFlagOff,
            none = CRKCollectionManager::eTypeFlagNone;
  std::vector<int> dotChildren;
  for (const VXGroupBase* child : rig.Manager().GetCollection(dots, true)->Children()) dotChildren.push_back(child->ID());
  ASSERT_GE(dotChildren.size(), 2u);
  // The flat group's name is the collection's path from the root collection.
  auto qualified = [&](int id) { return CollsUtf8(rig.Manager().GetCollection(id, true)->GetQualifiedName(u"\\")); };
  struct Case {
    const char* what;
    std::vector<UINT> picked;
    bool groups;
    int levels;
    UINT objectId;
    std::string shape;
    std::vector<UINT> files;
    std::string name;
  };
  const Case cases[] = {
      {"one collection with sub-collections: it is the top group, one child each", {UINT(flags)}, true, 1, UINT(flags),
       rig.Group(flags, {on, off, none}), rig.EngineFiles({flags}), rig.Name(flags)},
      {"the dots likewise", {UINT(dots)}, true, 1, UINT(dots), rig.Group(dots, dotChildren), rig.EngineFiles({dots}),
       rig.Name(dots)},
      {"two collections: both below the multi-selection group, the first one's id", {kCollsPinRed, kCollsPinGreen},
       true, 1, kCollsPinRed, multi + "#0[0](" + rig.Group(kCollsPinRed) + "," + rig.Group(kCollsPinGreen) + ")", {},
       multi},
      {"flat: one group with the union, a shared file once, the last one's name", {kCollsPinRed, kCollsPinGreen}, false,
       1, kCollsPinRed, "", rig.EngineFiles({kCollsPinRed, kCollsPinGreen}), qualified(kCollsPinGreen)},
      {"flat over a collection with sub-collections: its own set", {UINT(flags)}, false, 1, UINT(flags), "",
       rig.EngineFiles({flags}), qualified(flags)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(CollsRig::Pick(client, c.picked));
    std::vector<UINT> selected;
    client.GetSelectedCollections(selected);
    ASSERT_EQ(selected, c.picked);
    container.showGroups = c.groups;
    container.levels = c.levels;
    container.loads.clear();
    client.ReloadFileWnd(false);
    ASSERT_EQ(container.loads.size(), 1u);
    const CollsLoad& load = container.loads.front();
    EXPECT_EQ(load.objectId, c.objectId);
    EXPECT_EQ(load.oid, c.objectId);
    EXPECT_EQ(load.flat, !c.groups);
    EXPECT_EQ(load.name, c.name);
    if (!c.shape.empty()) {
      EXPECT_EQ(load.shape, c.shape);
    }
    if (!c.groups) {
      EXPECT_EQ(load.files, c.files);
    }
  }
  // The pins overlap on 150-199: the union holds each of them once.
  EXPECT_EQ(rig.EngineFiles({kCollsPinRed, kCollsPinGreen}).size(), 150u);
}

TEST(ViewWndClientCollections, ABurstOfChangesGivesOneLoadAndAHiddenTabLoadsNothingUntilShown) {
  if (!testsupport::InFreshProcess()) return;
  CollsRig rig;
  ASSERT_TRUE(rig.ready);
  CollsClient& client = rig.InArea();
  CollsContainer& container = client.Container();
  ASSERT_FALSE(client.IsActiveClient());
  // The hidden tab's tree has no room for a click: the selection is set as the tree's own.
  client.Tree()->SelectAll(FALSE);
  client.Tree()->SelectItem(client.Tree()->FindItemByCollectionId(CRKCollectionManager::eTypeBookmarks));
  ASSERT_TRUE(CollsRig::Settled(client));
  EXPECT_TRUE(container.loads.empty()) << "nothing loads while another tab is shown";

  rig.area->SelectTab(CViewWndDatabaseClient::eTabCollections);
  ASSERT_TRUE(client.IsActiveClient());
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !container.loads.empty(); })) << "the activation loads";
  ASSERT_TRUE(CollsRig::Settled(client));
  EXPECT_EQ(container.loads.back().files, rig.EngineFiles({CRKCollectionManager::eTypeBookmarks}));

  container.loads.clear();
  ASSERT_TRUE(CollsRig::Click(client, CRKCollectionManager::eTypeFlagOn));
  ASSERT_TRUE(CollsRig::Click(client, CRKCollectionManager::eTypeProtected));
  const ULONGLONG last = ::GetTickCount64();
  ASSERT_TRUE(CollsRig::Click(client, kCollsPinRed));
  ASSERT_TRUE(CollsRig::Settled(client));
  ASSERT_EQ(container.loads.size(), 1u);
  EXPECT_GE(container.loads.front().tick, last + CollsClientBase::kReloadDelay);
  EXPECT_EQ(container.loads.front().files, rig.EngineFiles({kCollsPinRed}));

  // Files pasted onto a collection redraw the items without a new load.
  container.loads.clear();
  const int before = container.refreshes;
  ::SendMessageW(client.m_hWnd, CViewPaneCollectionsTreeCtrl::NotifyMessage(), CollsClientBase::kTreeMsgRedraw, 0);
  EXPECT_EQ(container.refreshes, before + 1);
  EXPECT_FALSE(CollsTimerArmed(client.m_hWnd, CollsClientBase::kTimerReload));
  EXPECT_TRUE(container.loads.empty());

  // Going to a collection selects it; the database client's go-to loads through the activation.
  rig.area->SelectTab(CViewWndDatabaseClient::eTabFolders);
  rig.area->GotoCollection(static_cast<UINT>(CRKCollectionManager::eTypeDotRed), 0);
  EXPECT_EQ(client.GetSelectedCollection(), static_cast<UINT>(CRKCollectionManager::eTypeDotRed));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !container.loads.empty(); }));
  EXPECT_EQ(container.loads.back().files, rig.EngineFiles({CRKCollectionManager::eTypeDotRed}));
}

TEST(ViewWndClientCollections, ShowingTheTabTurnsPendingTreeWorkIntoAReload50MillisecondsLater) {
  if (!testsupport::InFreshProcess()) return;
  CollsRig rig;
  ASSERT_TRUE(rig.ready);
  CollsClient& client = rig.Own();
  CViewPaneCollectionsTree& pane = *client.GetTreePane();
  CViewPaneCollectionsTreeCtrl& tree = *client.Tree();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !CollsTimerArmed(tree.m_hWnd, CViewPaneCollectionsTreeCtrl::eTimerReload); }));
  tree.SetRefreshPending(true);
  pane.SetClientActive(true);
  UINT elapse = 0;
  EXPECT_TRUE(CollsTimerArmed(tree.m_hWnd, CViewPaneCollectionsTreeCtrl::eTimerReload, &elapse));
  EXPECT_EQ(elapse, CViewPaneCollectionsTree::kActivateReloadDelay);
  EXPECT_FALSE(tree.IsRefreshPending());
  const int loads = tree.GetLoadCountForTesting();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return tree.GetLoadCountForTesting() > loads; }));

  // Nothing pending: the counts are asked for afresh, nothing reloads.
  ::KillTimer(tree.m_hWnd, CViewPaneCollectionsTreeCtrl::eTimerReload);
  CViewPaneCollectionsTreeCtrl::SCollectionNode* bookmarks =
      tree.FindNodeByCollectionId(static_cast<UINT>(CRKCollectionManager::eTypeBookmarks));
  ASSERT_TRUE(bookmarks);
  bookmarks->countState = CViewPaneCollectionsTreeCtrl::SCollectionNode::eCounted;
  pane.SetClientActive(true);
  EXPECT_EQ(bookmarks->countState, CViewPaneCollectionsTreeCtrl::SCollectionNode::eNotCounted);
  EXPECT_FALSE(CollsTimerArmed(tree.m_hWnd, CViewPaneCollectionsTreeCtrl::eTimerReload));

  // An id without an item leaves nothing selected.
  pane.SelectCollection(static_cast<UINT>(CRKCollectionManager::eTypeBookmarks));
  EXPECT_EQ(client.GetSelectedCollection(), static_cast<UINT>(CRKCollectionManager::eTypeBookmarks));
  pane.SelectCollection(987654u);
  std::vector<UINT> selected;
  tree.GetSelectedCollectionIds(selected);
  std::vector<HTREEITEM> marked;
  for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextItem(item))
    if (tree.GetItemState(item, TVIS_SELECTED) & TVIS_SELECTED) marked.push_back(item);
  EXPECT_TRUE(marked.empty());
}

TEST(ViewWndClientCollections, ThePropertiesPaneShowsReadOnlyRowsRefusesToCloseAndComesBackAfterTheManagerClosesIt) {
  if (!testsupport::InFreshProcess()) return;
  CollsRig rig;
  ASSERT_TRUE(rig.ready);
  CollsClient& client = rig.Own();
  CViewPaneCollectionsTree& pane = *client.GetTreePane();
  CXTPDockingPane* tab = pane.GetPaneManager()->FindPane(CViewPaneCollectionsTree::kPropsPaneId);
  ASSERT_TRUE(tab);
  if (!pane.GetPropsPane()) pane.GetPaneManager()->ShowPane(tab, FALSE);
  ASSERT_TRUE(pane.GetPropsPane());
  CRKCollection* bookmarks = rig.Manager().GetCollection(CRKCollectionManager::eTypeBookmarks, true);
  CRKCollection* flagged = rig.Manager().GetCollection(CRKCollectionManager::eTypeFlagOn, true);
  ASSERT_TRUE(bookmarks && flagged);
  bookmarks->SetDesc(u"");
  flagged->SetDesc(u"Files to look at again");
  auto rows = [&] {
    VXPropertyXTPGrid& grid = pane.GetPropsPane()->Grid();
    std::vector<std::string> shown;
    if (!grid.IsWindowVisible()) return shown;
    for (int i = 0; i < grid.GetGridView().GetCount(); ++i) {
      // The property rows: the schemas' group headings left out.
      auto* row = dynamic_cast<VXPropertyXTPGridItem*>(grid.GetGridView().GetItem(i));
      if (!row || !row->GetProperty()) continue;
      shown.push_back(CollsUtf8(row->GetCaption()) + "=" + CollsUtf8(row->GetValue()) +
                      (row->GetReadOnly() && !row->OnRequestEdit() ? " (read-only)" : " (editable)"));
    }
    return shown;
  };
  const std::string nameCaption = CollsUtf8(pane.GetPropsPane()->VXPGetProperty(1)->Template()->Properties().Name);
  const std::string descCaption = CollsUtf8(pane.GetPropsPane()->VXPGetProperty(2)->Template()->Properties().Name);
  EXPECT_EQ(nameCaption, "Name") << "labelled from the resource file";

  ASSERT_TRUE(CollsRig::Click(client, CRKCollectionManager::eTypeBookmarks));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return rows().size() == 1; }));
  EXPECT_EQ(rows(), std::vector<std::string>({nameCaption + "=" + CollsUtf8(bookmarks->Name()) + " (read-only)"}));
  ASSERT_TRUE(CollsRig::Click(client, CRKCollectionManager::eTypeFlagOn));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return rows().size() == 2; }));
  EXPECT_EQ(rows(), std::vector<std::string>({nameCaption + "=" + CollsUtf8(flagged->Name()) + " (read-only)",
                                              descCaption + "=Files to look at again (read-only)"}));

  // The focus in the grid makes its pane the context, and the copy command there copies the value alone.
  ASSERT_TRUE(rig.program.App().CreateClipboardManagerForTesting());
  VXPropertyXTPGrid& grid = pane.GetPropsPane()->Grid();
  grid.FindItemByID(1)->Select();
  grid.GetGridView().SetFocus();
  EXPECT_EQ(rig.program.App().AppContext().GetContext(), CViewPaneCollectionsTreeProps::kPaneId);
  EXPECT_TRUE(pane.GetPropsPane()->OnCmdMsg(ID_EDIT_COPY, CN_COMMAND, nullptr, nullptr));
  CString copied;
  ASSERT_TRUE(rig.program.App().GetClipboardManager()->PasteText(copied));
  EXPECT_EQ(CollsUtf8(copied), CollsUtf8(flagged->Name()));

  // The user cannot close it; the tree pane cannot close either.
  EXPECT_EQ(::SendMessageW(pane.m_hWnd, XTPWM_DOCKINGPANE_NOTIFY, XTP_DPN_CLOSEPANE, reinterpret_cast<LPARAM>(tab)),
            XTP_ACTION_NOCLOSE);
  EXPECT_EQ(::SendMessageW(client.m_hWnd, XTPWM_DOCKINGPANE_NOTIFY, XTP_DPN_CLOSEPANE,
                           reinterpret_cast<LPARAM>(client.GetPaneManager()->FindPane(CViewPaneCollectionsTree::kPaneId))),
            XTP_ACTION_NOCLOSE);
  EXPECT_EQ(tab->GetOptions(), 5u);
  EXPECT_TRUE(pane.GetPropsPane());

  // Closed by the manager: gone, and the next show makes one that shows the focused collection.
  XTP_DOCKINGPANE_ACTION action{xtpPaneActionClosed, tab, FALSE};
  EXPECT_EQ(::SendMessageW(pane.m_hWnd, XTPWM_DOCKINGPANE_NOTIFY, XTP_DPN_ACTION, reinterpret_cast<LPARAM>(&action)), 1);
  EXPECT_FALSE(pane.GetPropsPane());
  EXPECT_FALSE(tab->GetChild());
  EXPECT_EQ(::SendMessageW(pane.m_hWnd, XTPWM_DOCKINGPANE_NOTIFY, XTP_DPN_SHOWWINDOW, reinterpret_cast<LPARAM>(tab)), 1);
  ASSERT_TRUE(pane.GetPropsPane());
  EXPECT_EQ(tab->GetChild(), pane.GetPropsPane());
  EXPECT_EQ(rows().size(), 2u);

  // No focused node hides the grid.
  pane.GetPropsPane()->ShowNode(nullptr);
  EXPECT_FALSE(pane.GetPropsPane()->Grid().IsWindowVisible());
  EXPECT_FALSE(pane.GetPropsPane()->Grid().IsWindowEnabled());
}

TEST(ViewWndClientCollections, TheHelpHeightAndTheLayoutSurviveARestartAndTheOpenBranchesStayWithTheirDatabase) {
  if (!testsupport::InFreshProcess()) return;
  CollsRig rig;
  ASSERT_TRUE(rig.ready);
  const UINT ratings = CRKCollectionManager::eTypeRatingRoot;
  auto arrangement = [](CXTPDockingPaneManager* manager) {
    std::unique_ptr<CXTPDockingPaneLayout> layout(manager->CreateLayout());
    manager->GetLayout(layout.get());
    return layout->SaveToBlob();
  };
  auto open = [](CollsClient& client, UINT id) {
    const HTREEITEM item = client.Tree()->FindItemByCollectionId(id);
    return item && (client.Tree()->GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
  };
  std::vector<BYTE> clientMoved, paneMoved;
  {
    CollsClient& client = rig.Own();
    CViewPaneCollectionsTree& pane = *client.GetTreePane();
    ASSERT_TRUE(pane.GetPropsPane());
    pane.GetPropsPane()->Grid().SetHelpHeight(137);
    client.GetPaneManager()->DockPane(client.GetPaneManager()->FindPane(CViewPaneCollectionsTree::kPaneId),
                                      xtpPaneDockRight);
    pane.GetPaneManager()->DockPane(pane.GetPaneManager()->FindPane(CViewPaneCollectionsTree::kPropsPaneId),
                                    xtpPaneDockTop);
    clientMoved = arrangement(client.GetPaneManager());
    paneMoved = arrangement(pane.GetPaneManager());
    client.Tree()->Expand(client.Tree()->FindItemByCollectionId(ratings), TVE_EXPAND);
    ASSERT_TRUE(open(client, ratings));
    client.OnStoreWorkspaceData();
    rig.own.reset();  // the panes store theirs as their windows go
  }
  // A restart: the store read back from its file.
  VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
  VXSettingsStore::DBIDInstance()->Close();
  VXSettingsStore::Instance()->Close();
  ASSERT_TRUE(VXSettingsStore::Instance()->Open(rig.folder.Win(u"settings.vxs").c_str(), true, u"settings", true));
  VXSettingsStore::DBIDInstance()->Attach(VXSettingsStore::Instance()->GetConnection(), u"settings");
  VXSettingsStore::DBIDInstance()->SetDBID(u"db1");
  EXPECT_TRUE(VXSettingsStore::Instance()->HasU(
      CRKWorkspaceManager::MakeSettingsKey(-1, CViewPaneCollectionsTreeProps::kLayoutKey)));
  {
    CollsClient& client = rig.Own();
    EXPECT_EQ(client.GetTreePane()->GetPropsPane()->Grid().GetHelpHeight(), 137);
    EXPECT_EQ(arrangement(client.GetPaneManager()), clientMoved);
    EXPECT_EQ(arrangement(client.GetTreePane()->GetPaneManager()), paneMoved);
    EXPECT_TRUE(open(client, ratings));
    rig.own.reset();
  }
  VXSettingsStore::DBIDInstance()->SetDBID(u"db2");
  CollsClient& other = rig.Own();
  EXPECT_FALSE(open(other, ratings)) << "another database keeps its own branches";
  EXPECT_EQ(other.GetTreePane()->GetPropsPane()->Grid().GetHelpHeight(), 137) << "the help height is the user's";
}
