// The collections tree control over time: the selection rules and the
// announcement once per burst, the protected-files switch, the context
// menu's delays, engine events while the tab is shown or hidden and the
// reloads they merge, the view state by collection id across a stored
// layout, and the control destroyed while its worker is in a long
// recalculation.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "base/RKFile.h"
#include "base/VXEvent.h"
#include "engine/catalog/RKCollection.h"
#include "src/app/application/AppEvent.h"
#include "src/app/tests/dbview/ViewPaneCollectionsTreeCtrlTestSupport.h"
#include "testsupport/FreshProcess.h"

namespace {

namespace cvs = collectionsviewtest;

std::vector<UINT> CollStateSorted(std::vector<UINT> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

int CollStateEngineEvent(CViewPaneCollectionsTreeCtrl& tree, UINT group, UINT code, UINT id) {
  VXEvent event(SEventID{group, code}, id, 0, nullptr, nullptr, nullptr, 0, 0);
  return tree.OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &event));
}

// The stored flags by key, without the items that have none.
std::map<std::string, DWORD> CollStateFlags(const CViewPaneCollectionsTreeCtrl& tree) {
  CTreeItemStateMap states;
  tree.SaveState(states);
  std::map<std::string, DWORD> flags;
  for (const auto& [key, state] : states)
    if (state.m_dwFlags) flags[cvs::Utf8(key)] = state.m_dwFlags;
  return flags;
}

}  // namespace

TEST(ViewPaneCollectionsTreeCtrlState, SelectionRulesAnnouncementProtectedLookAndMenuDelays) {
  if (!testsupport::InFreshProcess()) return;
  cvs::Rig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.Show());
  CViewPaneCollectionsTreeCtrl& tree = *rig.tree;
  for (UINT id : {10u, 30u}) tree.Expand(rig.Item(id), TVE_EXPAND);

  const struct {
    const char* what;
    UINT id;
    UINT keys;
    std::vector<UINT> selected;
  } steps[] = {
      {"a click", 11, 0, {11}},
      {"a sibling joins with Ctrl", 12, MK_CONTROL, {11, 12}},
      {"an item of another group clears them", 31, MK_CONTROL, {31}},
      {"a top-level group stands alone", 10, MK_CONTROL, {10}},
      {"nothing joins a top-level group", 11, MK_CONTROL, {11}},
      {"the bookmarks are a top-level collection too", 2, MK_CONTROL, {2}},
      {"a plain click after them", 33, 0, {33}},
  };
  for (const auto& step : steps) {
    ASSERT_TRUE(rig.Click(rig.Item(step.id), step.keys)) << step.what;
    EXPECT_EQ(CollStateSorted(rig.Selected()), step.selected) << step.what;
  }
  // All of that within a burst: one announcement, 100 ms after the last change.
  UINT elapse = 0;
  ASSERT_TRUE(rig.TimerArmed(CViewPaneCollectionsTreeCtrl::eTimerAnnounce, &elapse));
  EXPECT_EQ(elapse, CViewPaneCollectionsTreeCtrl::kAnnounceDelay);
  ASSERT_TRUE(testsupport::PumpUntil(
      [&] { return !rig.host.announced.empty() && !rig.TimerArmed(CViewPaneCollectionsTreeCtrl::eTimerAnnounce); }));
  EXPECT_EQ(rig.host.announced.size(), 1u);
  // The same item again changes nothing and announces nothing.
  ASSERT_TRUE(rig.Click(rig.Item(33), 0));
  EXPECT_FALSE(rig.TimerArmed(CViewPaneCollectionsTreeCtrl::eTimerAnnounce));

  // The protected files' look follows the switch.
  const struct {
    bool shown;
    int image;
    bool bold;
  } looks[] = {{false, 3, true}, {true, 2, false}, {false, 3, true}};
  const HTREEITEM protectedItem = rig.Item(4);
  ASSERT_TRUE(protectedItem);
  for (const auto& look : looks) {
    rig.program.App().SetProtectedFilesShown(look.shown);
    tree.OnAppEvent(SAppEvent(eAppEventProtectedFiles, 0, 0));
    int image = -1, selected = -1;
    ASSERT_TRUE(tree.GetItemImage(protectedItem, image, selected));
    EXPECT_EQ(image, look.image) << "shown " << look.shown;
    EXPECT_EQ(selected, look.image);
    EXPECT_EQ(tree.IsItemBold(protectedItem) != FALSE, look.bold) << "shown " << look.shown;
  }

  // A right click on the focused item opens the menu soon; on another one
  // only after the selection has been announced.
  const struct {
    UINT id;
    UINT delay;
  } menus[] = {{33, CViewPaneCollectionsTreeCtrl::kMenuOnFocusedDelay}, {31, CViewPaneCollectionsTreeCtrl::kMenuElsewhereDelay}};
  for (const auto& menu : menus) {
    ASSERT_TRUE(rig.Click(rig.Item(menu.id), 0, WM_RBUTTONDOWN));
    ASSERT_TRUE(rig.TimerArmed(CViewPaneCollectionsTreeCtrl::eTimerContextMenu, &elapse)) << menu.id;
    EXPECT_EQ(elapse, menu.delay) << menu.id;
    ::KillTimer(tree.m_hWnd, CViewPaneCollectionsTreeCtrl::eTimerContextMenu);
  }
}

TEST(ViewPaneCollectionsTreeCtrlState, EngineEventsAnnounceResetOrReloadWhileShownAndOnlyMarkWhileHidden) {
  if (!testsupport::InFreshProcess()) return;
  cvs::Rig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.Show());
  CViewPaneCollectionsTreeCtrl& tree = *rig.tree;
  tree.SetActiveForTesting(1);
  tree.Expand(rig.Item(30), TVE_EXPAND);
  ASSERT_TRUE(rig.Click(rig.Item(31), 0));
  ASSERT_TRUE(testsupport::PumpUntil(
      [&] { return rig.host.announced.size() == 1 && !rig.TimerArmed(CViewPaneCollectionsTreeCtrl::eTimerAnnounce); }));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.Text(31) == rig.Counted(31); }));

  // The selected collection's files changed: its count is asked for again
  // and the selection announced 500 ms later.
  const ULONGLONG sent = ::GetTickCount64();
  CollStateEngineEvent(tree, 10000, 400, 31);
  EXPECT_EQ(tree.GetNode(rig.Item(31))->countState, CViewPaneCollectionsTreeCtrl::SCollectionNode::eNotCounted);
  UINT elapse = 0;
  ASSERT_TRUE(rig.TimerArmed(CViewPaneCollectionsTreeCtrl::eTimerAnnounce, &elapse));
  EXPECT_EQ(elapse, CViewPaneCollectionsTreeCtrl::kSelectionReloadDelay);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.host.announced.size() == 2; }));
  EXPECT_GE(rig.host.announced.back() - sent, 450u);
  // Another collection's change only resets that count.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.Text(32) == rig.Counted(32); }));
  CollStateEngineEvent(tree, 10000, 400, 32);
  EXPECT_EQ(tree.GetNode(rig.Item(32))->countState, CViewPaneCollectionsTreeCtrl::SCollectionNode::eNotCounted);
  EXPECT_FALSE(rig.TimerArmed(CViewPaneCollectionsTreeCtrl::eTimerAnnounce));
  // An invalidation resets the count and clears what was pending.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.Text(31) == rig.Counted(31); }));
  tree.SetRefreshPending(true);
  CollStateEngineEvent(tree, CRKCollection::eEventGroupCollection, CRKCollection::eEventInvalidated, 31);
  EXPECT_EQ(tree.GetNode(rig.Item(31))->countState, CViewPaneCollectionsTreeCtrl::SCollectionNode::eNotCounted);
  EXPECT_FALSE(tree.IsRefreshPending());

  // A collection's count with those of its whole branch.
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    for (UINT id : {30u, 31u, 32u, 12u})
      if (tree.GetNode(rig.Item(id))->countState == CViewPaneCollectionsTreeCtrl::SCollectionNode::eNotCounted) (void)rig.Text(id);
    return rig.Text(31) == rig.Counted(31) && rig.Text(32) == rig.Counted(32) && rig.Text(12) == rig.Counted(12);
  }));
  tree.ResetCountsTree(30);
  for (UINT id : {30u, 31u, 32u, 33u, 34u})
    EXPECT_EQ(tree.GetNode(rig.Item(id))->countState, CViewPaneCollectionsTreeCtrl::SCollectionNode::eNotCounted) << id;
  EXPECT_EQ(tree.GetNode(rig.Item(12))->countState, CViewPaneCollectionsTreeCtrl::SCollectionNode::eCounted);

  // While the tab is hidden the same events only mark the tree.
  tree.SetActiveForTesting(0);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.Text(31) == rig.Counted(31); }));
  const struct {
    UINT group, code, id;
  } hidden[] = {{10000, 400, 31}, {600, 3, 31}, {10000, 110, 0}, {10000, 401, 0}, {10000, 800, 0}, {10000, 801, 0}};
  for (const auto& event : hidden) {
    tree.SetRefreshPending(false);
    CollStateEngineEvent(tree, event.group, event.code, event.id);
    EXPECT_TRUE(tree.IsRefreshPending()) << event.group << "/" << event.code;
    EXPECT_FALSE(rig.TimerArmed(CViewPaneCollectionsTreeCtrl::eTimerAnnounce)) << event.code;
    EXPECT_FALSE(rig.TimerArmed(CViewPaneCollectionsTreeCtrl::eTimerReload)) << event.code;
  }
  EXPECT_EQ(tree.GetNode(rig.Item(31))->countState, CViewPaneCollectionsTreeCtrl::SCollectionNode::eCounted);

  // Shown again: changes below the open label group merge into one reload
  // 5000 ms after the last; a label definition event reloads after 500 ms.
  tree.SetActiveForTesting(1);
  CollStateEngineEvent(tree, 10000, 110, 0);
  ASSERT_TRUE(rig.TimerArmed(CViewPaneCollectionsTreeCtrl::eTimerReload, &elapse));
  EXPECT_EQ(elapse, CViewPaneCollectionsTreeCtrl::kReloadDelay);
  ::KillTimer(tree.m_hWnd, CViewPaneCollectionsTreeCtrl::eTimerReload);
  tree.Expand(rig.Item(11000), TVE_EXPAND);
  const int loads = tree.GetLoadCountForTesting();
  for (int i = 0; i < 3; ++i) CollStateEngineEvent(tree, 10000, 400, 11000);
  ASSERT_TRUE(rig.TimerArmed(CViewPaneCollectionsTreeCtrl::eTimerReload, &elapse));
  EXPECT_EQ(elapse, CViewPaneCollectionsTreeCtrl::kGroupReloadDelay);
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    return tree.GetLoadCountForTesting() > loads && !rig.TimerArmed(CViewPaneCollectionsTreeCtrl::eTimerReload);
  }));
  EXPECT_EQ(tree.GetLoadCountForTesting(), loads + 1);
  EXPECT_TRUE(tree.GetItemState(rig.Item(11000), TVIS_EXPANDED) & TVIS_EXPANDED) << "the reload kept the view state";
}

TEST(ViewPaneCollectionsTreeCtrlState, TheViewStateComesBackByCollectionIdInANewControl) {
  if (!testsupport::InFreshProcess()) return;
  cvs::Rig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.Show());
  CViewPaneCollectionsTreeCtrl* tree = rig.tree.get();
  for (UINT id : {10u, 30u, 11000u}) tree->Expand(rig.Item(id), TVE_EXPAND);
  ASSERT_TRUE(rig.Click(rig.Item(31), 0));
  ASSERT_TRUE(rig.Click(rig.Item(33), MK_CONTROL));
  const auto stored = CollStateFlags(*tree);
  ASSERT_EQ(stored.at("1"), STreeItemState::eExpanded);
  ASSERT_EQ(stored.at("30"), STreeItemState::eExpanded);
  ASSERT_EQ(stored.at("31"), STreeItemState::eSelected);
  ASSERT_EQ(stored.at("33"), STreeItemState::eSelected | STreeItemState::eFocused);
  CRKMemFile layout(false, 1024, 1024);
  tree->StoreLayout(layout);

  // The next run: a new control; a stored collection that is gone is simply missing.
  ASSERT_TRUE(rig.Show());
  tree = rig.tree.get();
  EXPECT_FALSE(tree->GetItemState(rig.Item(30), TVIS_EXPANDED) & TVIS_EXPANDED);
  layout.Rewind();
  tree->LoadLayout(layout);
  EXPECT_EQ(CollStateFlags(*tree), stored);
  EXPECT_EQ(CollStateSorted(rig.Selected()), (std::vector<UINT>{31, 33}));
  EXPECT_EQ(tree->GetFocusedNode()->collectionId, 33u);

  CTreeItemStateMap gone;
  STreeItemState open;
  open.m_dwFlags = STreeItemState::eExpanded;
  gone[u"999999"] = open;
  gone[u"50"] = open;
  CRKMemFile more(false, 256, 256);
  more << CViewPaneCollectionsTreeCtrl::kLayoutVersion;
  RKStoreTreeState(more, gone);
  more.Rewind();
  tree->LoadLayout(more);
  EXPECT_TRUE(tree->GetItemState(rig.Item(50), TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_FALSE(tree->FindItemByCollectionId(999999));
}

TEST(ViewPaneCollectionsTreeCtrlState, DestroyedDuringALongRecalculationTheWorkerEndsAndLetsItsConnectionGo) {
  if (!testsupport::InFreshProcess()) return;
  cvs::Rig rig;
  ASSERT_TRUE(rig.ready);
  CRKSQLite& db = rig.db.engine->DB();
  ASSERT_TRUE(rig.Show());
  CViewPaneCollectionsTreeCtrl& tree = *rig.tree;
  for (UINT id : {70u, 90u}) tree.Expand(rig.Item(id), TVE_EXPAND);
  rig.Manager().InvalidateCollections(false);
  tree.ResetCounts(-1, -1);
  rig.Paint();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.Text(71) == rig.Counted(71); }));

  // The engine's own threads open handles of their own at any time, so the
  // worker's handle is asked for by its thread.
  std::atomic<bool> entered{false}, left{false};
  std::atomic<DWORD> worker{0};
  tree.GetCountWorker()->SetTakeHookForTesting([&](const CVPCTCtrlDelegate::SRequest&) {
    worker = ::GetCurrentThreadId();
    entered = true;
    // A long recalculation: the sleep only paces the worker, during which the control goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    left = true;
  });
  rig.Manager().InvalidateCollections(false);
  tree.ResetCounts(-1, -1);
  rig.Paint();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return entered.load(); }));
  EXPECT_TRUE(db.HasInstanceForTesting(worker)) << "the worker counted with a connection of its own";
  const ULONGLONG start = ::GetTickCount64();
  tree.DestroyWindow();
  EXPECT_TRUE(left) << "the window went only once the worker had ended";
  EXPECT_LT(::GetTickCount64() - start, 20000u);
  EXPECT_FALSE(tree.GetCountWorker());
  EXPECT_FALSE(db.HasInstanceForTesting(worker));
}
