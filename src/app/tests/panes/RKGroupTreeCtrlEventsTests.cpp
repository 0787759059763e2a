// The category tree following the engine, in a process of its own on the
// offscreen platform over the real catalogue of GroupTreeTestSupport.h: a
// category added, renamed, moved and removed through the engine reaches
// the model through the main frame's dispatch and shows in the tree at
// once, in its sibling order, without a reload and with the expansion and
// marks of the rest kept; a rebuilt model reloads the tree at its timer
// with its view state.
#include <gtest/gtest.h>

#include "GroupTreeTestSupport.h"
#include "engine/catalog/RKGroup5.h"
#include "src/app/panes/RKGroupTreeCtrl.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "src/app/tests/panes/PaneBaseTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"

namespace {

std::vector<UINT> GroupEventsChildIds(CRKGroupTreeCtrl& tree, UINT parentId) {
  std::vector<UINT> ids;
  for (HTREEITEM child = tree.GetChildItem(tree.FindItemById(parentId)); child; child = tree.GetNextSiblingItem(child))
    ids.push_back(tree.FindItemRecord(child)->Node->CategoryId);
  return ids;
}

}  // namespace

TEST(GroupTreeCtrlEvents, CategoriesAddedRenamedMovedAndRemovedByTheEngineShowAtOnceKeepingTheViewState) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  grouptreetest::GroupDatabase db(framed.program.App(), framed.folder);
  ASSERT_TRUE(db.ready) << db.failure;
  using namespace grouptreetest;
  CRKGroupTreeCtrl tree(u"events");
  ASSERT_TRUE(CreateTree(tree, framed.frame, 1000));
  framed.frame.SetAppEventListenerForTesting(appevents::Place::eIDPlate,
                                             [&](const SAppEvent& e) { tree.OnAppEvent(e); });
  tree.Load(false, nullptr, 0);
  tree.SelectGroups({kRobin}, false);
  tree.ToggleCheck(tree.FindItemById(kSorted));
  ASSERT_EQ(GroupEventsChildIds(tree, kBirds), (std::vector<UINT>{kBlackbird, kRobin}));
  const int loads = tree.GetLoadCountForTesting();

  treemodelstest::EngineEvents events(*db.engine);
  events.Take();
  const auto relay = [&] {
    for (VXEvent& e : events.Take())
      framed.program.App().DispatchAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &e), false);
  };
  CRKGroup5 added(0);
  added.Name() = u"Zebra";
  added.Parent() = kAnimals;
  ASSERT_EQ(db.engine->AddGroup(&added, false), 10001u);
  relay();
  ASSERT_TRUE(tree.FindItemById(added.Oid()));
  EXPECT_EQ(GroupEventsChildIds(tree, kAnimals), (std::vector<UINT>{kBirds, kCats, added.Oid()}));

  ASSERT_EQ(db.engine->RenameGroup(kCats, u"Aardvarks"), 10001u);
  relay();
  EXPECT_EQ(GroupEventsChildIds(tree, kAnimals), (std::vector<UINT>{kCats, kBirds, added.Oid()}));
  EXPECT_EQ(Text(tree, kCats), "Aardvarks (2)");

  ASSERT_EQ(db.engine->MoveGroup(kBlackbird, kAnimals, nullptr), 10001u);
  relay();
  EXPECT_EQ(GroupEventsChildIds(tree, kAnimals), (std::vector<UINT>{kCats, kBirds, kBlackbird, added.Oid()}));
  EXPECT_EQ(GroupEventsChildIds(tree, kBirds), (std::vector<UINT>{kRobin}));

  ASSERT_EQ(db.engine->RemoveGroup(kRobin), 10001u);
  relay();
  EXPECT_FALSE(tree.FindItemById(kRobin));
  EXPECT_TRUE(GroupEventsChildIds(tree, kBirds).empty());

  // No reload: the rest is as it was.
  EXPECT_EQ(tree.GetLoadCountForTesting(), loads);
  EXPECT_TRUE(tree.GetItemState(tree.FindItemById(kAnimals), TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_EQ(State(tree, kSorted), 4);
  EXPECT_EQ(tree.GetCheckState(tree.GetRootItem()), 3);

  // A rebuilt model reloads the tree at its timer, keeping the view state.
  tree.OnAppEvent(SAppEvent(eGroupTreeRebuild, 0, 0));
  EXPECT_EQ(tree.GetLoadCountForTesting(), loads);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return tree.GetLoadCountForTesting() > loads; }));
  EXPECT_TRUE(tree.GetItemState(tree.FindItemById(kAnimals), TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_EQ(GroupEventsChildIds(tree, kAnimals), (std::vector<UINT>{kCats, kBirds, kBlackbird, added.Oid()}));
  EXPECT_EQ(State(tree, kSorted), 4);
  EXPECT_EQ(tree.GetCheckState(tree.GetRootItem()), 3);
  framed.frame.SetAppEventListenerForTesting(appevents::Place::eIDPlate, nullptr);
  tree.DestroyWindow();
  framed.frame.DestroyWindow();
}
