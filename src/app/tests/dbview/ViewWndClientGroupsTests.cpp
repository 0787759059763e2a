// The Categories client on the offscreen platform over a real catalogue
// (ViewPaneGroupTreeCtrlTestSupport.h: Animals with file 8, below it Birds
// with Blackbird (files 1-5) and Robin, and Cats (files 6, 7)) and the
// program's own resource file: one table over the tree's selection and the
// file window's group display checked as the file group the container
// received; three selection changes within 250 ms give one load; a change
// while the tab is hidden loads nothing until the tab is activated; while
// the load runs the engine's update queue hands out no entry and folder
// monitoring is paused; unassigning takes the chosen files out of the
// chosen category through an undoable task; the client's pane arrangement
// comes back in a new client.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKFileGroup.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "src/app/dbview/ViewPaneGroupTree.h"
#include "src/app/dbview/ViewPaneGroupTreeCtrl.h"
#include "src/app/dbview/ViewWndClientGroups.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tests/dbview/ViewPaneGroupTreeCtrlTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "ui/WinUser.h"
#include "ui/XTPDockingPane.h"

namespace {

using GroupsClientBase = CViewWndClientGroups;

// The group tree in short: name#id[file count](children...).
std::string GroupsShape(const VXGroupBase& group) {
  // The cast is unchecked, so every group in the tree, children included, must be a CRKFileGroup.
  const auto& files = static_cast<const CRKFileGroup&>(group);
  std::string text = grouptreeviewtest::Utf8(group.Name()) + "#" + std::to_string(group.ID()) + "[" +
                     std::to_string(files.Data().size()) + "]";
  // A group without children ends at its bracket, as in "Cats#7[2]" for id 7 with two files.
  if (group.Children().empty()) return text;
  text += "(";
  bool first = true;
  for (const VXGroupBase* child : group.Children()) {
    // The recursion writes children in stored order, so two shapes compare equal only if nesting
    // and sibling order match too.
    text += (first ? "" : ",") + GroupsShape(*child);
    first = false;
  }
  return text + ")";
}

// What one load looked like, copied into plain values, because the group itself is moved on to the
// real container and can't be inspected afterwards.
struct GroupsLoad {
  int kind = 0;
  UINT firstId = 0;
  bool flat = false;
  int type = -1;
  UINT oid = 0;
  std::string shape;
  // Milliseconds from GetTickCount64, comparable with a tick the test takes before it announces a
  // change.
  ULONGLONG tick = 0;
  // What the engine's update queue and folder monitoring were while it ran.
  bool queueEnabled = true;
  // These defaults are the opposite of what a held queue gives, so a load recorded without an
  // engine fails the test's checks instead of passing unnoticed.
  bool queueHandedOut = true;
  bool monitoringPaused = false;
};

// A real container that notes every load, with the group display and
// levels the test sets and the file selection the test gives.
class GroupsContainer : public VXFileWndContainer {
 public:
  using VXFileWndContainer::VXFileWndContainer;
  int GetGroupLevels() override { return levels; }
  bool GetShowGroups() override { return showGroups; }
  // Hands out the test's list whatever is selected in the window; the focused file is not added,
  // even when the caller asks for it.
  void GetSelectedFileIds(std::vector<UINT>& fileIds, bool bAddFocused) override {
    (void)bAddFocused;
    fileIds = picked;
  }
  // Records first and forwards second: the group is readable only until the std::move in the last
  // line, and the queue is probed before the real load starts.
  void LoadGroup(std::unique_ptr<CRKFileGroup> group, int kind, bool flat, UINT firstId,
                 CBitVector* handed = nullptr) override {
    GroupsLoad load;
    load.kind = kind;
    load.firstId = firstId;
    load.flat = flat;
    load.type = group->Type();
    load.oid = group->Oid();
    load.shape = GroupsShape(*group);
    load.tick = ::GetTickCount64();
    // The pointer is null until Prepare sets it, so loads made while the client is being created
    // skip the probe.
    if (engine) {
      CRKEngineUpdateQueue& queue = engine->UpdateQueue();
      load.queueEnabled = queue.Enabled();
      std::vector<CRKEngineUpdateQueue::SEntry> batch;
      bool empty = false;
      // Either a true result or a non-empty batch counts as handed out, so an entry that slips
      // through in either form is noticed.
      load.queueHandedOut = queue.FetchNextBatch(batch, CRKEngineUpdateQueue::eCore, empty, 10) || !batch.empty();
      // Entries that did come out are given back, so the probe itself does not keep them.
      if (!batch.empty()) queue.UnlockBatch(batch, CRKEngineUpdateQueue::eCore);
      load.monitoringPaused = engine->FileSystem() && engine->FileSystem()->FolderMonitoringPaused();
    }
    loads.push_back(load);
    VXFileWndContainer::LoadGroup(std::move(group), kind, flat, firstId, handed);
  }

  // 0 means all levels and 1 the direct children only; it matters when showGroups is true.
  int levels = 0;
  bool showGroups = false;
  std::vector<UINT> picked;
  // Borrowed from the rig's catalogue, which outlives the client and its container.
  CRKEngine5* engine = nullptr;
  std::vector<GroupsLoad> loads;
};

// The client under test with one change: its file window container is the recording one.
class GroupsClient : public GroupsClientBase {
 public:
  using GroupsClientBase::GroupsClientBase;
  // The unchecked cast relies on MakeContainer below, which makes nothing but GroupsContainer.
  GroupsContainer& Container() { return *static_cast<GroupsContainer*>(GetContainer()); }

 protected:
  std::unique_ptr<VXFileWndContainer> MakeContainer(int number) override {
    return std::make_unique<GroupsContainer>(number);
  }
};

// A null window counts as not armed; the timer's state is fetched only because the call needs
// somewhere to put it.
bool GroupsTimerArmed(HWND window, UINT_PTR id) {
  plat::ui::WindowTimerStateForTesting state;
  return window && plat::ui::WindowTimerForTesting(window, id, &state);
}

// The program, the catalogue with the category model loaded, and either a
// client of its own or a database client whose Categories tab holds one.
struct GroupsRig {
  // The catalogue is built from the running program, which works because program is declared
  // before db; members are built in declaration order, whatever the initializer list says.
  GroupsRig()
      : program(folder, CSize(1200, 800), {}, grouptreeviewtest::ShippedResources()), db(program.App(), folder) {
    ready = program.Started() && db.ready;
  }
  ~GroupsRig() {
    // The clients must go while the catalogue, the host window and the client factory still exist.
    // Left to member destruction, the factory would go first, as it is declared after them.
    area.reset();
    own.reset();
  }

  // Makes a client with no database client around it, directly on the host window. A second call
  // replaces the first client, and references to that one dangle.
  GroupsClient& Own() {
    own = std::make_unique<GroupsClient>(nullptr);
    EXPECT_TRUE(own->CreateEx(0, nullptr, u"categories", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1100, 760),
                              &program.HostWindow(), 1));
    Prepare(*own);
    return *own;
  }
  // Makes the whole tab area; its Categories client comes from the factory in the member fixed,
  // which is why the cast to GroupsClient succeeds.
  GroupsClient& InArea() {
    area = std::make_unique<CViewWndDatabaseClient>();
    CRect client;
    program.HostWindow().GetClientRect(&client);
    EXPECT_TRUE(area->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, client, &program.HostWindow(), 1, nullptr));
    auto* made = dynamic_cast<GroupsClient*>(area->GetClient(CViewWndDatabaseClient::eTabCategories));
    EXPECT_NE(made, nullptr);
    if (made) Prepare(*made);
    return *made;
  }
  // Gives the recording container its engine, then pumps messages until the tree has items;
  // selecting by category id needs them.
  void Prepare(GroupsClient& client) {
    client.Container().engine = &db.Engine();
    EXPECT_TRUE(testsupport::PumpUntil([&] { return client.Tree() && client.Tree()->GetCount() > 0u; }));
  }
  // Neither the tree's announcement nor the client's reload is pending.
  static bool Settled(GroupsClient& client) {
    // Both timers are tested in one condition because the tree's announcement can arm the client's
    // reload timer. Waiting for one after the other could miss a reload that has just been armed.
    return testsupport::PumpUntil([&] {
      return !GroupsTimerArmed(client.Tree()->m_hWnd, CViewPaneGroupTreeCtrl::eTimerAnnounce) &&
             !GroupsTimerArmed(client.m_hWnd, GroupsClientBase::kTimerReload);
    });
  }
  // Sends the message the tree sends for a changed selection. SendMessage returns after the client
  // has handled it, so the test can check the effect on the next line.
  static void Announce(GroupsClient& client) {
    ::SendMessageW(client.m_hWnd, CViewPaneGroupTreeCtrl::NotifyMessage(), GroupsClientBase::kTreeMsgSelection, 0);
  }

  testsupport::TestFolder folder;
  dbviewtest::Program program;
  grouptreeviewtest::Catalogue db;
  std::unique_ptr<GroupsClient> own;
  std::unique_ptr<CViewWndDatabaseClient> area;
  CViewWndDatabaseClient::FixedClientsForTesting fixed{
      [](CViewWndDatabaseClient* owner, int index) -> std::unique_ptr<CViewWndClientBase> {
        // Only the Categories tab gets a client here; every other index yields null.
        if (index != CViewWndDatabaseClient::eTabCategories) return nullptr;
        return std::make_unique<GroupsClient>(owner);
      }};
  bool ready = false;
};

}  // namespace

TEST(ViewWndClientGroups, TheSelectionBecomesOneFileGroupAsTheGroupDisplaySays) {
  if (!testsupport::InFreshProcess()) return;
  GroupsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  GroupsClient& client = rig.Own();
  GroupsContainer& container = client.Container();
  const grouptreeviewtest::Ids& ids = rig.db.ids;
  const std::string multi =
      grouptreeviewtest::Utf8(CRKResManager::Instance()->GetString(u"VXR_PANEL_FILEWNDCONTAINER_MULTISEL_NAME"));
  // An empty name would also break the oid check below: rfind of an empty string at 0 matches
  // every shape, so each case would expect oid 0.
  ASSERT_FALSE(multi.empty());
  auto id = [](UINT n) { return "#" + std::to_string(n); };
  struct Case {
    const char* what;
    std::vector<UINT> selected;
    bool showGroups;
    int levels;
    UINT firstId;
    std::string shape;
  };
  // The counts follow from the files: Animals has 1 of its own, Blackbird 5 and Cats 2, so the
  // flat load shows 1 + 5 + 2 = 8. With groups shown each group counts only its own files, hence
  // Animals[1] and Birds[0].
  const Case cases[] = {
      {"none: the empty multi-selection root", {}, false, 0, 0, multi + "#0[0]"},
      {"one: the root is the category, its full set", {ids.animals}, false, 0, ids.animals, "Animals" + id(ids.animals) + "[8]"},
      {"a category and a descendant: the ancestor only", {ids.animals, ids.blackbird}, false, 0, ids.animals,
       "Animals" + id(ids.animals) + "[8]"},
      {"two: one child group each, in the tree's order", {ids.cats, ids.blackbird}, false, 0, ids.blackbird,
       multi + "#0[0](Blackbird" + id(ids.blackbird) + "[5],Cats" + id(ids.cats) + "[2])"},
      {"groups shown, one level: the direct children only", {ids.animals}, true, 1, ids.animals,
       "Animals" + id(ids.animals) + "[1](Birds" + id(ids.birds) + "[0],Cats" + id(ids.cats) + "[2])"},
      {"groups shown, all levels", {ids.animals}, true, 0, ids.animals,
       "Animals" + id(ids.animals) + "[1](Birds" + id(ids.birds) + "[0](Blackbird" + id(ids.blackbird) + "[5],Robin" +
           id(ids.robin) + "[0]),Cats" + id(ids.cats) + "[2])"},
      {"groups shown below a multi-selection", {ids.birds, ids.cats}, true, 0, ids.birds,
       multi + "#0[0](Birds" + id(ids.birds) + "[0](Blackbird" + id(ids.blackbird) + "[5],Robin" + id(ids.robin) +
           "[0]),Cats" + id(ids.cats) + "[2])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CViewPaneGroupTreeCtrl& tree = *client.Tree();
    if (c.selected.empty()) {
      tree.SelectAll(FALSE);
    } else {
      tree.SelectGroups(c.selected);
    }
    container.showGroups = c.showGroups;
    container.levels = c.levels;
    // Cleared after the selection and settings are in place, so the single load counted below is
    // the one ReloadFileWnd makes before it returns.
    container.loads.clear();
    client.ReloadFileWnd(false);
    ASSERT_EQ(container.loads.size(), 1u);
    const GroupsLoad& load = container.loads.front();
    EXPECT_EQ(load.kind, 5);
    EXPECT_EQ(load.firstId, c.firstId);
    EXPECT_EQ(load.flat, !c.showGroups);
    EXPECT_EQ(load.type, 0);
    // A multi-selection root has oid 0 although firstId names a category: for Cats and Blackbird
    // firstId is Blackbird's id, the first in tree order, not in the order selected.
    EXPECT_EQ(load.oid, c.selected.empty() || load.shape.rfind(multi, 0) == 0 ? 0u : c.firstId);
    EXPECT_EQ(load.shape, c.shape);
    // The selection's own delayed announcement must run out here, or its load could land in the
    // next case's count.
    ASSERT_TRUE(GroupsRig::Settled(client));
  }
}

TEST(ViewWndClientGroups, ThreeChangesWithin250MillisecondsGiveOneLoadAndTheQueueIsHeldWhileItRuns) {
  if (!testsupport::InFreshProcess()) return;
  GroupsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  GroupsClient& client = rig.InArea();
  rig.area->SelectTab(CViewWndDatabaseClient::eTabCategories);
  ASSERT_TRUE(client.IsActiveClient());
  GroupsContainer& container = client.Container();
  ASSERT_TRUE(GroupsRig::Settled(client));
  // The load caused by activating the tab has to arrive before the list is cleared, or it would be
  // counted with the three changes.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !container.loads.empty(); })) << "the activation's load";
  CRKEngineUpdateQueue& queue = rig.db.Engine().UpdateQueue();
  ASSERT_EQ(queue.Start(), 10001u);
  // With waiting entries and the queue enabled, an empty fetch during the load shows that the
  // queue is held, not that it has nothing to give.
  ASSERT_EQ(queue.AddEntries({1, 2}, CRKEngineUpdateQueue::eCore, 8, 0), 10001u);
  queue.Enable(true);
  ASSERT_TRUE(queue.Enabled());
  container.loads.clear();
  client.Tree()->SelectGroups({rig.db.ids.cats});
  GroupsRig::Announce(client);
  GroupsRig::Announce(client);
  // Taken just before the third announcement, so the 250 ms are measured from the last change.
  // With last at 1000 the load may not come before 1250; a delay counted from the first change
  // could end sooner.
  const ULONGLONG last = ::GetTickCount64();
  GroupsRig::Announce(client);
  ASSERT_TRUE(GroupsRig::Settled(client));
  ASSERT_EQ(container.loads.size(), 1u);
  const GroupsLoad& load = container.loads.front();
  EXPECT_GE(load.tick, last + 250);
  EXPECT_EQ(load.shape, "Cats#" + std::to_string(rig.db.ids.cats) + "[2]");
  // These three values were sampled inside LoadGroup; the two checks after them read the live
  // state once the load is over.
  EXPECT_FALSE(load.queueEnabled);
  EXPECT_FALSE(load.queueHandedOut);
  EXPECT_TRUE(load.monitoringPaused);
  EXPECT_TRUE(queue.Enabled()) << "the queue runs again after the load";
  EXPECT_FALSE(rig.db.Engine().FileSystem()->FolderMonitoringPaused());
  queue.Enable(false);
}

TEST(ViewWndClientGroups, AChangeWhileTheTabIsHiddenLoadsNothingUntilTheTabIsActivated) {
  if (!testsupport::InFreshProcess()) return;
  GroupsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  GroupsClient& client = rig.InArea();
  ASSERT_FALSE(client.IsActiveClient());
  GroupsContainer& container = client.Container();
  ASSERT_TRUE(GroupsRig::Settled(client));
  container.loads.clear();
  client.Tree()->SelectGroups({rig.db.ids.blackbird});
  GroupsRig::Announce(client);
  EXPECT_TRUE(client.NeedsReload());
  EXPECT_FALSE(GroupsTimerArmed(client.m_hWnd, GroupsClientBase::kTimerReload));
  // The tree's own delayed announcement also gets its chance to run before the list is checked for
  // being empty.
  ASSERT_TRUE(GroupsRig::Settled(client));
  EXPECT_TRUE(container.loads.empty());
  rig.area->SelectTab(CViewWndDatabaseClient::eTabCategories);
  EXPECT_FALSE(client.NeedsReload());
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !container.loads.empty(); }));
  ASSERT_TRUE(GroupsRig::Settled(client));
  // The activation asks for a reload and the pane announces its selection
  // again 50 ms later: on a machine too busy to run the announcement
  // within the 250 ms, that gives a second load of the same choice.
  ASSERT_FALSE(container.loads.empty());
  for (const GroupsLoad& load : container.loads)
    EXPECT_EQ(load.shape, "Blackbird#" + std::to_string(rig.db.ids.blackbird) + "[5]");
  // A changed file filter while hidden marks it again.
  rig.area->SelectTab(CViewWndDatabaseClient::eTabFolders);
  SAppEvent filter(GroupsClientBase::kAppEventFileFilterChanged, 0, 0);
  client.OnAppEvent(filter);
  EXPECT_TRUE(client.NeedsReload());
}

TEST(ViewWndClientGroups, UnassignTakesTheChosenFilesOutOfTheChosenCategoryAsOneUndoableTask) {
  if (!testsupport::InFreshProcess()) return;
  GroupsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  GroupsClient& client = rig.Own();
  ASSERT_TRUE(rig.program.App().StartTaskManagerForTesting());
  ASSERT_TRUE(rig.program.App().GetTaskManager());
  const size_t before = rig.program.App().GetTaskManager()->UndoQueueLength();
  client.Tree()->SelectGroups({rig.db.ids.blackbird});
  // Blackbird holds files 1 to 5, so taking out 2 and 4 leaves 1, 3 and 5: the count of 3 below.
  client.Container().picked = {2, 4};
  client.SendMessage(WM_COMMAND, GroupsClientBase::kCmdFileUnassign, 0);
  // The record is read back from the engine, so the check covers what was stored and not what the
  // tree or file window shows.
  CRKGroup5 blackbird;
  ASSERT_EQ(rig.db.Engine().GetGroup(rig.db.ids.blackbird, &blackbird), 10001u);
  CBitVector files;
  blackbird.GetFiles(rig.db.Engine().Catalog(), files);
  EXPECT_EQ(files.Count(), 3u);
  EXPECT_FALSE(files.Test(2));
  EXPECT_FALSE(files.Test(4));
  EXPECT_TRUE(files.Test(1));
  // Two files removed give one more undo entry, not two.
  EXPECT_EQ(rig.program.App().GetTaskManager()->UndoQueueLength(), before + 1);
  // Nothing chosen: nothing happens.
  client.Container().picked.clear();
  client.SendMessage(WM_COMMAND, GroupsClientBase::kCmdFileUnassign, 0);
  EXPECT_EQ(rig.program.App().GetTaskManager()->UndoQueueLength(), before + 1);
}

TEST(ViewWndClientGroups, ThePaneArrangementLeftComesBackInANewClient) {
  if (!testsupport::InFreshProcess()) return;
  GroupsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  // Turns the current layout into bytes, so two arrangements can be compared with ==, even after
  // the client they came from is gone.
  auto arrangement = [](GroupsClient& client) {
    std::unique_ptr<CXTPDockingPaneLayout> layout(client.GetPaneManager()->CreateLayout());
    client.GetPaneManager()->GetLayout(layout.get());
    return layout->SaveToBlob();
  };
  std::vector<BYTE> defaults, moved;
  {
    GroupsClient& client = rig.Own();
    defaults = arrangement(client);
    CXTPDockingPane* pane = client.GetPaneManager()->FindPane(CViewPaneGroupTree::kPaneId);
    ASSERT_NE(pane, nullptr);
    client.GetPaneManager()->DockPane(pane, xtpPaneDockRight);
    moved = arrangement(client);
    // If docking changed nothing, the comparison at the end would hold even with nothing stored.
    ASSERT_NE(moved, defaults);
    // The arrangement is stored while the client still exists; the reset that follows leaves the
    // new client only the stored data to start from.
    client.OnStoreWorkspaceData();
    rig.own.reset();
  }
  GroupsClient& again = rig.Own();
  EXPECT_EQ(arrangement(again), moved);
}

TEST(ViewWndClientGroups, GoingToACategoryLoadsItAtOnceAndOnlyOnce) {
  if (!testsupport::InFreshProcess()) return;
  GroupsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  GroupsClient& client = rig.InArea();
  rig.area->SelectTab(CViewWndDatabaseClient::eTabCategories);
  GroupsContainer& container = client.Container();
  ASSERT_TRUE(GroupsRig::Settled(client));
  container.loads.clear();
  rig.area->GotoCategory(rig.db.ids.cats, 0);
  // No messages are pumped between the call and this check, so the load must have happened inside
  // GotoCategory and not through the reload timer.
  ASSERT_EQ(container.loads.size(), 1u) << "loaded at once";
  EXPECT_EQ(container.loads.front().shape, "Cats#" + std::to_string(rig.db.ids.cats) + "[2]");
  EXPECT_EQ(client.GetFocusedCategoryId(), rig.db.ids.cats);
  ASSERT_TRUE(GroupsRig::Settled(client));
  EXPECT_EQ(container.loads.size(), 1u) << "the tree's announcement of that selection loads nothing more";
}
