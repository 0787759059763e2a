// The category tree pane over a real catalogue of some 2,100 categories
// (ViewPaneGroupTreeCtrlTestSupport.h) on the offscreen platform: the four
// sub-panes tabbed with properties active; the history filled from the
// tree's announcements, walked back and forward, the tree's history
// commands through a table of their edge cases (back at the oldest beeps,
// forward disabled and doing nothing at the newest, an item id past the
// entries ignored, clear); an entry of a removed category left out of the
// drop-down and dropped by the engine's event;
// the tree state across a new pane per database and the pane layout under
// the live workspace; the filter tab's form filtering the tree and finding
// through the pane, the find wrapping; the filter tab handing the focus to
// its form with its context and storing its layout version, and doing
// nothing with the focus when its form could not be made; a filter form
// that cannot be made leaving its tab empty and the tree filtered; a
// closed filter tab made afresh; the builder pane taking the focus into
// its window.
#include "src/app/dbview/ViewPaneGroupTree.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXEvent.h"
#include "engine/core/RKEngine5.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/dbview/FVFolderFilter.h"
#include "src/app/dbview/FVGroupFilter.h"
#include "src/app/dbview/ViewPaneGroupTreeBuilder.h"
#include "src/app/grouppanel/GroupBuilderWnd.h"
#include "src/app/dbview/ViewPaneGroupTreeFilter.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/tests/dbview/ViewPaneGroupTreeCtrlTestSupport.h"
#include "src/app/workspaces/RKViewHistory.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "ui/MessageBox.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "ui/XTPDockingPane.h"
#include "ui/XTPToolBar.h"

namespace {

using namespace grouptreeviewtest;

// A category form on a template the program does not have.
class GroupPaneMissingForm : public CFVFolderFilter {
 public:
  // The base constructor is given a template name the resources lack, so the form object can be
  // constructed but its window cannot be made. GetForm() then returns null in the tests that use
  // it, which is the state they need.
  explicit GroupPaneMissingForm(CWnd* parent)
      : CFVFolderFilter(799, CString(u"VXRMDLG_NONE"), parent, std::make_shared<STreeFilter>()) {}
};

// Replaces nothing but the form factory, so window creation, focus handling and storing still run
// through the real filter pane. Being derived from it, the pane also passes the dynamic_cast in
// ShowFilter().
class GroupPaneBrokenFilterPane : public CViewPaneGroupTreeFilter {
 public:
  using CViewPaneGroupTreeFilter::CViewPaneGroupTreeFilter;

 protected:
  std::unique_ptr<CFVFolderFilter> MakeForm() override { return std::make_unique<GroupPaneMissingForm>(this); }
};

// The real pane with one switch for the filter tab. The other sub-panes come from the base class,
// so a test with the broken filter still runs against the normal tree, history and layout.
class GroupPaneTestPane : public CViewPaneGroupTree {
 public:
  using CViewPaneGroupTree::CViewPaneGroupTree;
  // Has to be set before the filter tab is first shown, because MakeSubPane() reads it at the
  // moment the sub-pane is made. MakePane() sets it between construction and CreateEx().
  bool brokenFilter = false;

 protected:
  CRKPaneBase* MakeSubPane(int id) override {
    if (id == kFilterPaneId && brokenFilter) return new GroupPaneBrokenFilterPane(GetClient());
    return CViewPaneGroupTree::MakeSubPane(id);
  }
};

// The category builder's place holder: a window that can take the focus.
class GroupPaneTestBuilder : public CViewPaneGroupTreeBuilder {
 public:
  using CViewPaneGroupTreeBuilder::CViewPaneGroupTreeBuilder;

 protected:
  // A plain CWnd is enough, because the test looks at the window's id, size and focus and at
  // nothing a real builder does. It is returned without a window; the pane gives it one while
  // being created itself.
  std::unique_ptr<CWnd> MakeBuilder() override { return std::make_unique<CWnd>(); }
};

// The enabled and checked state a command's button would show.
struct GroupPaneUpdated {
  bool enabled, checked;
};

// A throwaway button carries the command id and asks the target for its state through
// OnUpdateCmdUI, so the answer comes from the target's own update handler. The target's window
// must exist.
GroupPaneUpdated GroupPaneUpdate(CWnd& target, UINT command) {
  CXTPControlButton button;
  button.SetID(static_cast<int>(command));
  button.OnUpdateCmdUI(&target);
  return GroupPaneUpdated{button.GetEnabled() != FALSE, button.GetChecked() != FALSE};
}

// Brings up the program, a catalogue, a client window and one loaded pane. A test must assert
// ready before touching anything else, since the helpers dereference the pane without a check.
struct GroupPaneRig {
  GroupPaneRig() : program(folder, CSize(1200, 800), {}, ShippedResources()), db(program.App(), folder) {
    // The per-database store shares the connection of the main settings store and must know its
    // database id before MakePane(), because loading the pane reads the tree state and history
    // kept under that id.
    VXSettingsStore::DBIDInstance()->Attach(VXSettingsStore::Instance()->GetConnection(), u"settings");
    VXSettingsStore::DBIDInstance()->SetDBID(u"db1");
    // The order carries the dependencies: the client window needs the started program as its host,
    // and the pane needs the client window. The && stops at the first failure, so nothing is built
    // on a part that did not come up.
    ready = program.Started() && db.ready &&
            client.CreateEx(0, nullptr, u"client", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 760),
                            &program.HostWindow(), 1) != FALSE &&
            MakePane();
  }
  // Takes things down in the reverse order of use. The pane goes first, while its parent window
  // and the database id are still there for whatever it does on its way out; after that the client
  // window goes, and the store is closed last.
  ~GroupPaneRig() {
    pane.reset();
    if (client.GetSafeHwnd()) client.DestroyWindow();
    VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
    VXSettingsStore::DBIDInstance()->Close();
  }
  // A new pane over the same settings and database, loaded as the client does.
  bool MakePane(bool brokenFilter = false) {
    // The old pane is destroyed before the new one is constructed. Assigning make_unique straight
    // over it would build the new pane while the old one was alive, and the two would overlap on
    // the same settings and the same control id.
    pane.reset();
    pane = std::make_unique<GroupPaneTestPane>(&client);
    pane->brokenFilter = brokenFilter;
    if (!pane->CreateEx(0, nullptr, u"groups", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 760), &client,
                        CViewPaneGroupTree::kPaneId))
      return false;
    // Tree() dereferences what GetTree() returns, so it is used here after CreateEx() has
    // succeeded and before Load() starts to fill the tree.
    Tree().SetActiveForTesting(1);
    pane->Load();
    return true;
  }
  // Valid while a pane exists. Between pane.reset() and the next MakePane() neither this nor the
  // helpers built on it may be called.
  CViewPaneGroupTreeCtrl& Tree() { return *pane->GetTree(); }
  CRKDPManager& Manager() { return *pane->GetPaneManager(); }
  // Gives 0 when no node has the focus. The waits below compare the result with a category id, so
  // a missing focus simply keeps them waiting.
  UINT Focused() {
    const auto node = Tree().GetFocusedNode();
    return node ? node->CategoryId : 0;
  }
  // The order is that of the history, newest first, so a position in this vector is also a history
  // index. After visits to Robin, Cats and Sorted it holds Sorted at 0, Cats at 1 and Robin at 2.
  std::vector<UINT> HistoryIds() {
    std::vector<UINT> ids;
    for (const auto& entry : pane->History().GetEntries()) ids.push_back(entry.m_nNumber);
    return ids;
  }
  // The branches down to the categories loaded, as a user's earlier visits
  // leave them: a visit then selects and focuses in one step.
  bool LoadPaths(const std::vector<UINT>& ids) {
    // Selecting a category makes the tree open the branches above it, which takes several rounds
    // of messages. These selections can reach the history too, so the callers clear it before
    // their own visits.
    Tree().SelectGroups(ids);
    return testsupport::PumpUntil([&] {
      for (UINT id : ids)
        if (!Tree().FindItemById(id)) return false;
      // Finding the items is not enough: the tree must also have no expansion left to do, or a
      // later visit could meet one still under way.
      return !Tree().GetExpandItemForTesting();
    });
  }
  // The pane went to the category and the tree's announcement put it in
  // front of the history.
  bool Visit(UINT id) {
    // The focus may arrive some messages later, so it is waited for before the announcement is
    // sent. Sent earlier, the announcement would make the pane note whichever category had the
    // focus until then.
    pane->GotoCategory(id);
    if (!testsupport::PumpUntil([&] { return Focused() == id; })) return false;
    // The tree announces a selection made by code only when its selected
    // items changed; the pane hears the announcement as the tree sends it.
    ::SendMessageW(pane->m_hWnd, CViewPaneGroupTreeCtrl::NotifyMessage(), 0, 0);
    // SendMessageW returns after the pane has handled the message, so the history can be read at
    // once. The empty check guards the index.
    return !HistoryIds().empty() && HistoryIds()[0] == id;
  }
  // Waits for the tree and the history to agree: the category has the focus and the current entry
  // names it. The test for >= 0 must come before the cast, since -1 as a size_t would index far
  // outside the vector.
  bool WaitFocused(UINT id) {
    return testsupport::PumpUntil([&] { return Focused() == id && pane->History().GetCurrentIndex() >= 0 &&
                                               HistoryIds()[size_t(pane->History().GetCurrentIndex())] == id; });
  }
  // Turns the drop-down into comparable text: history items appear as their captions, the fixed
  // commands as their decimal ids. With two entries the result is back, forward, newest name,
  // older name, clear.
  std::vector<std::string> PopupCaptions() {
    CXTPPopupBar popup(nullptr);
    pane->FillHistoryPopup(&popup);
    std::vector<std::string> out;
    for (int i = 0; i < popup.GetControls()->GetCount(); ++i) {
      CXTPControl* control = popup.GetControls()->GetAt(i);
      // Relies on the ids of back, forward and clear lying below eCmdHistoryItemFirst. A command
      // numbered above it would show up here as a caption.
      out.push_back(control->GetID() >= int(CViewPaneGroupTree::eCmdHistoryItemFirst) ? Utf8(control->GetCaption())
                                                                                      : std::to_string(control->GetID()));
    }
    return out;
  }
  // The sub-pane is made when its tab is shown, not with the pane, hence the wait. A second call
  // returns the pane already there; null means that none appeared or that it has another type.
  CViewPaneGroupTreeFilter* ShowFilter() {
    Manager().ShowPane(CViewPaneGroupTree::kFilterPaneId, FALSE);
    testsupport::PumpUntil([&] { return pane->GetSubPane(CViewPaneGroupTree::kFilterPaneId) != nullptr; });
    return dynamic_cast<CViewPaneGroupTreeFilter*>(pane->GetSubPane(CViewPaneGroupTree::kFilterPaneId));
  }
  // False covers two cases: the branch is closed, or the category has no item in the tree at all.
  // A test that expects false accepts either.
  bool IsOpen(UINT id) {
    const HTREEITEM item = Tree().FindItemById(id);
    return item && (Tree().GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
  }

  // Members are constructed in this order and destroyed in reverse. The program and the catalogue
  // use the folder, and the catalogue uses the program's App(), so the folder must stay first and
  // the catalogue after the program.
  testsupport::TestFolder folder;
  dbviewtest::Program program;
  Catalogue db;
  dbviewtest::Client client;
  std::unique_ptr<GroupPaneTestPane> pane;
  bool ready = false;
};

}  // namespace

TEST(ViewPaneGroupTreeTest, TheFourSubPanesAreTabsBelowTheTreeWithPropertiesActive) {
  // The body runs just where InFreshProcess() says yes. The rig sets up process-wide singletons
  // such as the settings stores, and state left in them by another test would change what a pane
  // loads.
  if (!testsupport::InFreshProcess()) return;
  GroupPaneRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  EXPECT_EQ(rig.Tree().GetDlgCtrlID(), int(CViewPaneGroupTree::kTreeId));
  CXTPDockingPane* props = rig.Manager().FindPane(CViewPaneGroupTree::kPropsPaneId);
  ASSERT_TRUE(props);
  // Panes tabbed together share one parent container, so comparing each container with that of the
  // properties pane shows that the four form a single group.
  for (int id : {CViewPaneGroupTree::kBuilderPaneId, CViewPaneGroupTree::kFavsPaneId, CViewPaneGroupTree::kFilterPaneId}) {
    CXTPDockingPane* pane = rig.Manager().FindPane(id);
    ASSERT_TRUE(pane) << std::hex << id;
    EXPECT_EQ(pane->GetParentContainer(), props->GetParentContainer()) << std::hex << id;
  }
  // Sharing a container does not tell which tab is in front; the container's selected pane does.
  EXPECT_EQ(props->GetParentContainer()->GetSelected(), props);
  EXPECT_EQ(Utf8(rig.Manager().FindPane(CViewPaneGroupTree::kFilterPaneId)->GetTitle()), "Filter");
}

TEST(ViewPaneGroupTreeTest, TheHistoryWalksBackAndForwardOverTheVisitedCategories) {
  if (!testsupport::InFreshProcess()) return;
  GroupPaneRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const Ids& ids = rig.db.ids;
  const UINT deep = ids.bigAt({3, 4, 7, 11});
  ASSERT_TRUE(rig.LoadPaths({ids.robin, ids.cats, deep}));
  // Drops what loading the branches may have noted, so the exact comparison below sees the three
  // visits and nothing else.
  rig.pane->ClearHistory();
  // Visited oldest first, so the history lists them the other way round: deep at 0, Cats at 1,
  // Robin at 2. Going back raises the index, going forward lowers it.
  for (UINT id : {ids.robin, ids.cats, deep}) ASSERT_TRUE(rig.Visit(id)) << id;
  EXPECT_EQ(rig.HistoryIds(), (std::vector<UINT>{deep, ids.cats, ids.robin}));
  ASSERT_TRUE(rig.pane->HistoryBack());
  EXPECT_TRUE(rig.WaitFocused(ids.cats));
  ASSERT_TRUE(rig.pane->HistoryBack());
  EXPECT_TRUE(rig.WaitFocused(ids.robin));
  // The counter runs on through the whole process, so the test compares differences, not totals.
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  // The index is 2 with three entries, so there is nothing older. The call reports false and beeps
  // once, and the step forward that follows must still lead to Cats, which shows that the failed
  // step moved nothing.
  EXPECT_FALSE(rig.pane->HistoryBack()) << "the oldest";
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
  ASSERT_TRUE(rig.pane->HistoryForward());
  EXPECT_TRUE(rig.WaitFocused(ids.cats));
  ASSERT_TRUE(rig.pane->HistoryForward());
  EXPECT_TRUE(rig.WaitFocused(deep));
  EXPECT_FALSE(rig.pane->HistoryForward()) << "the newest";
  EXPECT_EQ(rig.HistoryIds(), (std::vector<UINT>{deep, ids.cats, ids.robin})) << "walking adds nothing";
}

TEST(ViewPaneGroupTreeTest, TheTreesHistoryCommandsStepThroughTheHistoryAsTheirEdgeCasesSay) {
  if (!testsupport::InFreshProcess()) return;
  GroupPaneRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const Ids& ids = rig.db.ids;
  // Robin focused first: the pane notes the category it leaves.
  ASSERT_TRUE(rig.Visit(ids.robin));
  // Empties the history but leaves the focus on Robin. With no entries, forward and clear must
  // both be disabled.
  rig.pane->ClearHistory();
  EXPECT_FALSE(GroupPaneUpdate(*rig.pane, CViewPaneGroupTreeCtrl::eCmdHistoryForward).enabled) << "empty";
  EXPECT_FALSE(GroupPaneUpdate(*rig.pane, CViewPaneGroupTreeCtrl::eCmdHistoryClear).enabled) << "empty";
  for (UINT id : {ids.robin, ids.cats, ids.sorted}) ASSERT_TRUE(rig.Visit(id)) << id;
  // Entries, newest first: Sorted 0, Cats 1, Robin 2.
  struct Step {
    // What one command should leave behind. The field beeps counts the beeps of this step alone,
    // and current is the history index, 0 being the newest entry.
    UINT command;
    UINT focused;
    int current;
    unsigned beeps;
    bool forwardEnabled;
    const char* what;
  };
  // History item commands are numbered from here: item + n stands for entry n.
  const UINT item = CViewPaneGroupTreeCtrl::eCmdHistoryItemFirst;
  // The steps build on each other and cannot be reordered. The index starts at 0 after the last
  // visit and runs 1, 2, 2 (with a beep), 1, 0, 0, 0, 2. Item 5 is ignored because the three
  // entries have the indices 0 to 2.
  const Step steps[] = {
      {CViewPaneGroupTreeCtrl::eCmdHistoryBack, ids.cats, 1, 0, true, "back one"},
      {CViewPaneGroupTreeCtrl::eCmdHistoryBack, ids.robin, 2, 0, true, "back to the oldest"},
      {CViewPaneGroupTreeCtrl::eCmdHistoryBack, ids.robin, 2, 1, true, "back at the oldest beeps"},
      {CViewPaneGroupTreeCtrl::eCmdHistoryForward, ids.cats, 1, 0, true, "forward one"},
      {item + 0, ids.sorted, 0, 0, false, "the newest item"},
      {CViewPaneGroupTreeCtrl::eCmdHistoryForward, ids.sorted, 0, 0, false, "forward at the newest does nothing"},
      {item + 5, ids.sorted, 0, 0, false, "an item past the entries is ignored"},
      {item + 2, ids.robin, 2, 0, true, "an item chosen"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const unsigned beeps = plat::ui::MessageBeepsForTesting();
    // The command goes to the tree while the states below are asked of the pane, so every step
    // also covers the way from the tree's command to the pane's history.
    rig.Tree().SendMessage(WM_COMMAND, step.command);
    // For a step that should change nothing this condition holds from the start; the index and
    // beep checks are what test such a step.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return rig.Focused() == step.focused; }));
    EXPECT_EQ(rig.pane->History().GetCurrentIndex(), step.current);
    EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + step.beeps);
    EXPECT_EQ(GroupPaneUpdate(*rig.pane, CViewPaneGroupTreeCtrl::eCmdHistoryForward).enabled, step.forwardEnabled);
    // Back stays enabled even at the oldest entry, where the command answers with a beep. Forward
    // differs: it is disabled at the newest.
    EXPECT_TRUE(GroupPaneUpdate(*rig.pane, CViewPaneGroupTreeCtrl::eCmdHistoryBack).enabled);
    EXPECT_TRUE(GroupPaneUpdate(*rig.pane, item + static_cast<UINT>(step.current)).checked);
    // The check mark must sit on the current entry and not on its older neighbour. With the index
    // at 2 the neighbour is item 3, which has no entry and must be unchecked as well.
    EXPECT_FALSE(GroupPaneUpdate(*rig.pane, item + static_cast<UINT>(step.current) + 1).checked);
    EXPECT_EQ(rig.HistoryIds().size(), 3u) << "walking adds nothing";
  }
  rig.Tree().SendMessage(WM_COMMAND, CViewPaneGroupTreeCtrl::eCmdHistoryClear);
  EXPECT_TRUE(rig.HistoryIds().empty());
  EXPECT_FALSE(GroupPaneUpdate(*rig.pane, CViewPaneGroupTreeCtrl::eCmdHistoryClear).enabled);
}

// Separates two moments: the category is gone from the engine but the pane has not been told, and
// then the event arrives. The drop-down must be right in both, while the history shrinks in the
// second.
TEST(ViewPaneGroupTreeTest, AnEntryOfARemovedCategoryIsLeftOutAndTheEngineEventDropsIt) {
  if (!testsupport::InFreshProcess()) return;
  GroupPaneRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const Ids& ids = rig.db.ids;
  ASSERT_TRUE(rig.LoadPaths({ids.robin, ids.cats, ids.sorted}));
  rig.pane->ClearHistory();
  for (UINT id : {ids.robin, ids.cats, ids.sorted}) ASSERT_TRUE(rig.Visit(id));
  // Written in decimal because PopupCaptions() gives the fixed commands that way.
  const std::string back = std::to_string(CViewPaneGroupTree::eCmdHistoryBack);
  const std::string forward = std::to_string(CViewPaneGroupTree::eCmdHistoryForward);
  const std::string clear = std::to_string(CViewPaneGroupTree::eCmdHistoryClear);
  CString robinName, sortedName;
  rig.db.Engine().GetFullGroupName(ids.robin, robinName);
  rig.db.Engine().GetFullGroupName(ids.sorted, sortedName);
  // Removing the category does not by itself reach the pane in this test, which leaves time to
  // look at a history that still holds the dead entry.
  ASSERT_EQ(rig.db.Engine().RemoveGroup(ids.cats), 10001u);
  EXPECT_EQ(rig.PopupCaptions(), (std::vector<std::string>{back, forward, Utf8(sortedName), Utf8(robinName), clear}));
  EXPECT_EQ(rig.HistoryIds().size(), 3u) << "left out of the drop-down only";

  // The event is built by hand and carries the removed category's id as its first data value. It
  // lives on the stack, which is enough because OnAppEvent() is called directly.
  VXEvent removed(SEventID{CRKEngine5::kEventGroup, CRKEngine5::eEventGroupRemoved}, ids.cats, 0, nullptr, nullptr,
                  nullptr, 0, 0);
  rig.pane->OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &removed));
  EXPECT_EQ(rig.HistoryIds(), (std::vector<UINT>{ids.sorted, ids.robin}));
  // A second history object reads the entries from the store. The test has asked for no storing
  // and the pane is still alive, so the two entries can only have been written while the event was
  // handled.
  CRKViewHistory stored;
  ASSERT_TRUE(stored.Load(CViewPaneGroupTree::kHistoryKey));
  EXPECT_EQ(stored.GetEntries().size(), 2u) << "stored at once";
}

TEST(ViewPaneGroupTreeTest, TheTreeStateComesBackPerDatabaseAndTheLayoutPerWorkspace) {
  if (!testsupport::InFreshProcess()) return;
  GroupPaneRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const Ids& ids = rig.db.ids;
  // The numbers are a path: leaving out the last one names the parent, so {2, 1, 5} is the branch
  // that must be open for {2, 1, 5, 3} to be visible.
  const UINT deep = ids.bigAt({2, 1, 5, 3});
  ASSERT_TRUE(rig.Visit(deep));
  ASSERT_TRUE(rig.IsOpen(ids.bigAt({2, 1, 5})));
  rig.pane->OnStoreWorkspaceData();
  EXPECT_TRUE(VXSettingsStore::Instance()->HasU(
      CRKWorkspaceManager::MakeSettingsKey(-1, CViewPaneGroupTree::kLayoutKey)));

  // Replaces the pane with a new object over the same database id. What it shows must come from
  // the store, since nothing of the old pane is left in memory.
  ASSERT_TRUE(rig.MakePane());
  EXPECT_TRUE(rig.IsOpen(ids.bigAt({2, 1, 5})));
  EXPECT_EQ(rig.Focused(), deep);
  EXPECT_EQ(rig.HistoryIds().front(), deep) << "the history of this database";

  // The old pane has to be gone before the id changes. Otherwise anything it stores while closing
  // would land under db2 and the checks below would see it.
  rig.pane.reset();
  VXSettingsStore::DBIDInstance()->SetDBID(u"db2");
  ASSERT_TRUE(rig.MakePane());
  // The catalogue is the same, so the category still exists. What differs is the id the state is
  // stored under, and db2 has none yet.
  EXPECT_FALSE(rig.IsOpen(ids.bigAt({2, 1, 5}))) << "another database keeps its own state";
  EXPECT_TRUE(rig.HistoryIds().empty());
}

TEST(ViewPaneGroupTreeTest, TheFilterTabFiltersTheTreeAndItsFindGoesThroughThePane) {
  if (!testsupport::InFreshProcess()) return;
  GroupPaneRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  CViewPaneGroupTreeFilter* filterPane = rig.ShowFilter();
  ASSERT_TRUE(filterPane);
  ASSERT_TRUE(filterPane->GetForm());
  EXPECT_EQ(rig.Manager().FindPane(CViewPaneGroupTree::kFilterPaneId)->GetIconId(), UINT(0xF100306));
  CFVFolderFilter* form = filterPane->GetForm();
  // Setting the text from code does not tell the form that a user typed, so the edit notice is
  // sent by hand afterwards.
  form->GetDlgItem(CFVGroupFilter::kFilterTextId)->SetWindowText(u"Robin");
  ::SendMessageW(form->m_hWnd, WM_COMMAND, MAKEWPARAM(CFVGroupFilter::kFilterTextId, CBN_EDITCHANGE),
                 reinterpret_cast<LPARAM>(form->GetDlgItem(CFVGroupFilter::kFilterTextId)->m_hWnd));
  // The form need not apply the text at once, so the test waits until the tree's own filter
  // carries it.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return Utf8(rig.Tree().Filter().m_strText) == "Robin"; }));
  EXPECT_TRUE(rig.Tree().FindItemById(rig.db.ids.robin));
  EXPECT_FALSE(rig.Tree().FindItemById(rig.db.ids.cats)) << "filtered out";

  // A pattern that does not compile shows the tree unfiltered and keeps the text.
  ::SendMessageW(form->m_hWnd, WM_COMMAND, MAKEWPARAM(CFVFolderFilter::eCmdRegExp, 0), 0);
  // The bracket is never closed, so this text is not a valid regular expression.
  form->GetDlgItem(CFVGroupFilter::kFilterTextId)->SetWindowText(u"(Rob");
  ::SendMessageW(form->m_hWnd, WM_COMMAND, MAKEWPARAM(CFVFolderFilter::eCmdRegExp, 0), 0);
  // The tree's filter text becomes empty while the edit box keeps what was typed. The two are
  // checked apart, because a user must still be able to correct the pattern.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.Tree().Filter().m_strText.IsEmpty(); }));
  // Cats gets an item once its parent Animals is opened, so the branch is expanded first. Without
  // that, a missing item would not tell a filtered tree from a closed branch.
  rig.Tree().Expand(rig.Tree().FindItemById(rig.db.ids.animals), TVE_EXPAND);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.Tree().FindItemById(rig.db.ids.cats) != nullptr; }))
      << "nothing filtered by a broken pattern";
  CString kept;
  form->GetDlgItem(CFVGroupFilter::kFilterTextId)->GetWindowText(kept);
  EXPECT_EQ(Utf8(kept), "(Rob");

  // No find text has been entered yet, so the first press has nothing to look for and must beep
  // exactly once.
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  ::SendMessageW(form->m_hWnd, WM_COMMAND, MAKEWPARAM(CFVFolderFilter::eFindForward, BN_CLICKED),
                 reinterpret_cast<LPARAM>(form->GetDlgItem(CFVFolderFilter::eFindForward)->m_hWnd));
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1) << "an empty find text";
  form->GetDlgItem(CFVFolderFilter::eFindText)->SetWindowText(u"Blackbird");
  ::SendMessageW(form->m_hWnd, WM_COMMAND, MAKEWPARAM(CFVFolderFilter::eFindForward, BN_CLICKED),
                 reinterpret_cast<LPARAM>(form->GetDlgItem(CFVFolderFilter::eFindForward)->m_hWnd));
  // Checked without pumping messages: the find must have moved the focus by the time the button's
  // command returns.
  EXPECT_EQ(rig.Focused(), rig.db.ids.blackbird);
}

TEST(ViewPaneGroupTreeTest, FindMovesOnFromTheCaretAndWraps) {
  if (!testsupport::InFreshProcess()) return;
  GroupPaneRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  ASSERT_TRUE(rig.Visit(rig.db.ids.animals));
  std::vector<UINT> found;
  // Three categories match, so four calls are needed to see the wrap: the first three visit the
  // matches and the fourth must land on the first again.
  for (int i = 0; i < 4; ++i) {
    rig.pane->FindAndSelect(u"bird", true);
    found.push_back(rig.Focused());
  }
  const std::set<UINT> birds = {rig.db.ids.birds, rig.db.ids.blackbird, rig.db.ids.alias};
  // Comparing sets leaves the order of the matches open, yet still proves that no match came
  // twice, since a repeat would leave fewer than three members. Finding Birds with the text "bird"
  // also shows that case is ignored.
  EXPECT_EQ(std::set<UINT>(found.begin(), found.begin() + 3), birds);
  EXPECT_EQ(found[3], found[0]) << "wrapped to the first";
  // A text without a match beeps once and leaves the focus on the category found last.
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  rig.pane->FindAndSelect(u"no such category", true);
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
  EXPECT_EQ(rig.Focused(), found[3]);
}

TEST(ViewPaneGroupTreeTest, AFilterFormThatCannotBeMadeLeavesItsTabEmptyAndTheTreeFiltered) {
  if (!testsupport::InFreshProcess()) return;
  GroupPaneRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  ASSERT_TRUE(rig.MakePane(true));
  // The filter goes straight to the tree before the tab is shown. A form that failed must not
  // replace it with an empty one when the tab comes up.
  CViewPaneGroupTreeCtrl::SFilter filter;
  filter.m_strText = u"Robin";
  rig.Tree().ApplyFilter(&filter);
  CViewPaneGroupTreeFilter* filterPane = rig.ShowFilter();
  ASSERT_TRUE(filterPane);
  // The tab's own window exists although its form does not; the failure stays inside the tab.
  EXPECT_TRUE(filterPane->m_hWnd);
  EXPECT_FALSE(filterPane->GetForm());
  EXPECT_EQ(Utf8(rig.Tree().Filter().m_strText), "Robin");
  EXPECT_FALSE(rig.Tree().FindItemById(rig.db.ids.cats));
}

TEST(ViewPaneGroupTreeTest, TheFilterTabHandsTheFocusToItsFormAndKeepsItsLayoutVersion) {
  if (!testsupport::InFreshProcess()) return;
  GroupPaneRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  // Runs the same checks with a working form and with none, since context and stored layout must
  // be the same in both cases and the place of the focus must differ.
  for (bool broken : {false, true}) {
    ASSERT_TRUE(rig.MakePane(broken));
    CViewPaneGroupTreeFilter* filterPane = rig.ShowFilter();
    ASSERT_TRUE(filterPane && filterPane->m_hWnd) << broken;
    CFVFolderFilter* form = filterPane->GetForm();
    EXPECT_EQ(form == nullptr, broken);
    // Showing the tab again must hand back the same form. In the broken case both sides are null.
    EXPECT_EQ(rig.ShowFilter()->GetForm(), form) << "made once";
    filterPane->SetFocus();
    EXPECT_EQ(rig.program.App().AppContext().GetContext(), CViewPaneGroupTree::kFilterPaneId) << broken;
    if (form)
      EXPECT_TRUE(::GetFocus() == form->m_hWnd || ::IsChild(form->m_hWnd, ::GetFocus()));
    else
      EXPECT_EQ(::GetFocus(), filterPane->m_hWnd) << "the focus stays where it was given";
    const CString key = CRKWorkspaceManager::MakeSettingsKey(-1, CViewPaneGroupTreeFilter::kLayoutKey);
    // Removes any value left by the earlier round or by the tab's own activity, so what is read
    // below was written by this one call.
    VXSettingsStore::Instance()->DeleteU(key);
    filterPane->StoreWorkspaceData();
    CRKMemFile file(false, 64, 64);
    ASSERT_TRUE(VXSettingsStore::Instance()->GetFileU(key, &file)) << broken;
    // Reading goes on from the current position, so the file is set back to its start before the
    // version, its first 16 bits, is taken out.
    file.Rewind();
    WORD version = 0;
    file >> version;
    EXPECT_EQ(version, 320);
  }
}

TEST(ViewPaneGroupTreeTest, AClosedFilterTabGoesAndIsMadeAfreshOnTheNextShow) {
  if (!testsupport::InFreshProcess()) return;
  GroupPaneRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  CViewPaneGroupTreeFilter* first = rig.ShowFilter();
  ASSERT_TRUE(first && first->GetForm());
  CXTPDockingPane* tab = rig.Manager().FindPane(CViewPaneGroupTree::kFilterPaneId);
  // Imitates the notice the docking manager sends when a user closes the tab. The answer 1 is how
  // the pane says that it dealt with it.
  XTP_DOCKINGPANE_ACTION action{xtpPaneActionClosed, tab, FALSE};
  EXPECT_EQ(::SendMessageW(rig.pane->m_hWnd, XTPWM_DOCKINGPANE_NOTIFY, XTP_DPN_ACTION, reinterpret_cast<LPARAM>(&action)),
            1);
  // Both the pane's record and the tab's child must be cleared. From here on the pointer first
  // must not be used.
  EXPECT_FALSE(rig.pane->GetSubPane(CViewPaneGroupTree::kFilterPaneId));
  EXPECT_FALSE(tab->GetChild());
  EXPECT_EQ(::SendMessageW(rig.pane->m_hWnd, XTPWM_DOCKINGPANE_NOTIFY, XTP_DPN_SHOWWINDOW, reinterpret_cast<LPARAM>(tab)),
            1);
  // The sub-pane is made while the notice is handled, so no wait is needed. It is not compared
  // with the closed one by address, because a new object may be given the same memory.
  CRKPaneBase* again = rig.pane->GetSubPane(CViewPaneGroupTree::kFilterPaneId);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->m_hWnd);
  EXPECT_EQ(tab->GetChild(), again);
}

TEST(ViewPaneGroupTreeBuilderTest, TheFocusGoesIntoTheBuilderWithItsContext) {
  if (!testsupport::InFreshProcess()) return;
  GroupPaneRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  // Declared after the rig, so it is destroyed before the client window it sits in.
  GroupPaneTestBuilder builder(&rig.client);
  ASSERT_TRUE(builder.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &rig.client,
                               CViewPaneGroupTreeBuilder::kPaneId));
  ASSERT_TRUE(builder.GetBuilder() && builder.GetBuilder()->m_hWnd);
  EXPECT_EQ(builder.GetBuilder()->GetDlgCtrlID(), int(CViewPaneGroupTreeBuilder::kBuilderId));
  CRect r;
  // The inner window must fill the pane's client area, here the full 300 by 200 the pane was
  // created with.
  builder.GetBuilder()->GetClientRect(&r);
  EXPECT_EQ(r.Width(), 300);
  EXPECT_EQ(r.Height(), 200);
  builder.SetFocus();
  EXPECT_EQ(rig.program.App().AppContext().GetContext(), CViewPaneGroupTreeBuilder::kPaneId);
  EXPECT_EQ(::GetFocus(), builder.GetBuilder()->m_hWnd);
  // The window is destroyed while the object is still whole, before its destructor starts.
  builder.DestroyWindow();
}

TEST(ViewPaneGroupTreeBuilderTest, TheBuilderTabHoldsTheCategoryBuilderWhoseApplyShowsTheBuilderCategory) {
  if (!testsupport::InFreshProcess()) return;
  GroupPaneRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  rig.Manager().ShowPane(CViewPaneGroupTree::kBuilderPaneId, FALSE);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.pane->GetSubPane(CViewPaneGroupTree::kBuilderPaneId) != nullptr; }));
  auto* tab = dynamic_cast<CViewPaneGroupTreeBuilder*>(rig.pane->GetSubPane(CViewPaneGroupTree::kBuilderPaneId));
  ASSERT_TRUE(tab);
  auto* builder = dynamic_cast<CGroupBuilderWnd*>(tab->GetBuilder());
  ASSERT_TRUE(builder && builder->m_hWnd);
  // Its tool bar comes from the program's menu of the builder's commands.
  ASSERT_TRUE(builder->GetCommandBars() && builder->GetCommandBars()->GetCount() == 1);
  EXPECT_EQ(builder->GetCommandBars()->GetAt(0)->GetControls()->GetCount(), 4);
  const Ids& ids = rig.db.ids;
  // Blackbird is the sole category put in, so the formula is one quoted full path, its levels
  // separated by bars.
  ASSERT_TRUE(builder->InsertGroups({ids.blackbird}, nullptr, 1));
  builder->BuildFormula();
  EXPECT_EQ(Utf8(builder->GetFormulaText()), "\"Animals|Birds|Blackbird\"");
  builder->SendMessage(WM_COMMAND, CGroupBuilderWnd::eCmdApply);
  // Apply stores the result in a category of the engine's own, and its id has to be asked for. The
  // tree then moves to that category, which may take some messages.
  const UINT builderId = rig.db.Engine().GetBuilderGroupOid();
  EXPECT_TRUE(testsupport::PumpUntil([&] { return rig.Focused() == builderId; }));
  std::vector<UINT> files;
  ASSERT_EQ(rig.db.Engine().GetGroupFiles(builderId, files), 10001u);
  // With one category in the formula the result is that category's files. Vectors are compared, so
  // the order of the ids counts too.
  EXPECT_EQ(files, (std::vector<UINT>{1, 2, 3, 4, 5}));
}
