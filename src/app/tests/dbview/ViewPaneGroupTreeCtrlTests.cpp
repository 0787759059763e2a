// The database view's category tree over a real catalogue on the offscreen
// platform (ViewPaneGroupTreeCtrlTestSupport.h): a reload makes the root
// alone and each opening exactly the branch's children, 100 ms later, with
// every item's node and parent right; SelectGroups loads only the branches
// on the path to a deep category; siblings ordered by the shipped sort
// modes; the labels with their counts, each node counted once; icons by
// kind.
#include "src/app/dbview/ViewPaneGroupTreeCtrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/VXProperty.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/tests/dbview/ViewPaneGroupTreeCtrlTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "ui/WinUser.h"

namespace {

using GroupViewTestNode = CDBGroupTree::NodePtr;

// Every item stands for its node, below its parent's item; the count of items.
size_t GroupViewTestCheckItems(grouptreeviewtest::Rig& rig) {
  // The walk counts on its own, so the control's two counters can be held against a number that
  // neither of them produced.
  size_t items = 0;
  // A std::function rather than auto, because the lambda calls itself for the children.
  std::function<void(HTREEITEM)> walk = [&](HTREEITEM item) {
    // Siblings are taken in the loop and children by recursion, so the depth of the calls follows
    // the depth of the tree, not the number of items.
    for (; item; item = rig.tree.GetNextSiblingItem(item)) {
      ++items;
      const GroupViewTestNode node = rig.tree.GetNode(item);
      EXPECT_TRUE(node);
      if (!node) continue;
      // Both lookups must lead back to this very item. Had a category been inserted twice, the
      // lookups could name only one of its items and the check would fail at the other.
      EXPECT_EQ(rig.tree.FindItemByNode(node), item);
      EXPECT_EQ(rig.tree.FindItemById(node->CategoryId), item);
      // Parent is a weak link. A node whose parent cannot be locked, as at the root, has no parent
      // item to compare.
      if (const GroupViewTestNode parent = node->Parent.lock()) {
        EXPECT_EQ(rig.tree.GetParentItem(item), rig.Item(parent->CategoryId));
      }
      walk(rig.tree.GetChildItem(item));
    }
  };
  walk(rig.tree.GetRootItem());
  // The control's record of nodes must match the items really in the tree: an entry left behind by
  // a removed item makes the first count too high, an item without an entry makes it too low.
  EXPECT_EQ(rig.tree.GetNodeItemCount(), items);
  EXPECT_EQ(rig.tree.GetCount(), items);
  return items;
}

}  // namespace

// Runs in steps that build on each other: the reload, the timer it leaves, the root's children,
// then one branch after another. The running total of items shows that no step loads more than its
// own level.
TEST(ViewPaneGroupTreeCtrl, AReloadMakesTheRootAloneAndEachOpeningExactlyItsBranchsChildren) {
  if (!testsupport::InFreshProcess()) return;
  grouptreeviewtest::Rig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  CViewPaneGroupTreeCtrl& tree = rig.tree;
  const auto& ids = rig.db.ids;
  const GroupViewTestNode root = rig.db.Model().GetRoot();
  ASSERT_TRUE(root);
  ASSERT_GT(rig.db.Model().NodeCount(), 2000u);

  // No messages are pumped between this call and the timer check below, so the expansion is still
  // pending when it is looked at.
  tree.Reload(false);
  const HTREEITEM rootItem = tree.GetRootItem();
  ASSERT_TRUE(rootItem);
  EXPECT_EQ(tree.GetCount(), 1u) << "the root alone, its children still to come";
  EXPECT_TRUE(tree.ItemHasChildren(rootItem));
  EXPECT_TRUE(tree.IsSelected(rootItem));
  plat::ui::WindowTimerStateForTesting expand;
  // The timer must exist on the tree's own window, and the item it will expand must be the root.
  ASSERT_TRUE(plat::ui::WindowTimerForTesting(tree.m_hWnd, CViewPaneGroupTreeCtrl::eTimerExpand, &expand));
  EXPECT_EQ(expand.elapse, 100u);
  EXPECT_EQ(tree.GetExpandItemForTesting(), rootItem);

  // The children arrive only when the timer message is handled, so the messages have to be pumped
  // here.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return tree.GetChildItem(rootItem) != nullptr; }));
  EXPECT_TRUE(tree.GetItemState(rootItem, TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_EQ(GroupViewTestCheckItems(rig), 1 + root->Children.size());
  for (HTREEITEM child = tree.GetChildItem(rootItem); child; child = tree.GetNextSiblingItem(child)) {
    // A top-level item has no child items yet, but must already show a button if its node has
    // children in the model. Without the button the user could not open it.
    EXPECT_FALSE(tree.GetChildItem(child));
    EXPECT_EQ(tree.ItemHasChildren(child) != FALSE, !tree.GetNode(child)->Children.empty())
        << grouptreeviewtest::Utf8(tree.GetNode(child)->Name);
  }

  // Each opening adds its children and nothing below them.
  size_t expected = 1 + root->Children.size();
  // The empty path stands for Big itself, the others for B-1, B-1-3 and B-1-3-7. The order
  // matters: an item can be found only after the branch above it was opened. The four openings add
  // 4, 5, 8 and 12 items, 29 in all.
  for (const std::vector<UINT>& path : {std::vector<UINT>{}, {1}, {1, 3}, {1, 3, 7}}) {
    const UINT id = path.empty() ? ids.big : ids.bigAt(path);
    ASSERT_TRUE(rig.Open(rig.Item(id))) << id;
    const GroupViewTestNode node = rig.db.Node(id);
    // The growth is taken from the model, so the tree is measured against the node it shows and
    // not against the fan-out constants.
    expected += node->Children.size();
    EXPECT_EQ(GroupViewTestCheckItems(rig), expected) << id;
    EXPECT_EQ(rig.ChildIds(rig.Item(id)).size(), node->Children.size());
  }
  // Opened again after a collapse, a branch keeps its items.
  tree.Expand(rig.Item(ids.big), TVE_COLLAPSE);
  // The children are still there after the collapse, so a second load would show up as a higher
  // count or as duplicate items.
  ASSERT_TRUE(rig.Open(rig.Item(ids.big)));
  EXPECT_EQ(GroupViewTestCheckItems(rig), expected);
}

// Compares the item count before and after a selection far down in Big, where loading whole levels
// instead of the path would add hundreds of items.
TEST(ViewPaneGroupTreeCtrl, SelectingADeepCategoryLoadsOnlyTheBranchesOnItsPath) {
  if (!testsupport::InFreshProcess()) return;
  grouptreeviewtest::Rig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  CViewPaneGroupTreeCtrl& tree = rig.tree;
  const auto& ids = rig.db.ids;
  // No reload is asked for here: the tree has its root from its creation on.
  const HTREEITEM rootItem = tree.GetRootItem();
  // With the top level in place first, whatever SelectGroups adds comes from the paths to the
  // chosen categories.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return tree.GetChildItem(rootItem) != nullptr; }));
  const size_t topLevel = rig.db.Model().GetRoot()->Children.size();

  // B-2-3-4 lies at depth 4: Big, B-2, B-2-3 and the category itself.
  const UINT deep = ids.bigAt({2, 3, 4});
  // The category must not have an item yet, or the selection below would prove nothing about
  // loading.
  ASSERT_FALSE(rig.Item(deep));
  // The deep category stands first because the first id of the list gets the focus. Cats adds a
  // second, short path through Animals.
  tree.SelectGroups({deep, ids.cats});
  const HTREEITEM item = rig.Item(deep);
  ASSERT_TRUE(item);
  std::vector<UINT> selected;
  tree.GetSelectedIds(selected, false, 0);
  // Both lists are sorted before they are compared, so the order in which the tree reports its
  // selection does not matter here.
  std::sort(selected.begin(), selected.end());
  std::vector<UINT> wanted{deep, ids.cats};
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(selected, wanted);
  EXPECT_EQ(tree.GetFocusedItem(), item) << "the first of the list";
  // Big's 4 children, B-2's 5, B-2-3's 8 and Animals' 2 make 19 items on top of the root and its
  // children. Birds stays closed, so Blackbird and Robin are not among them.
  EXPECT_EQ(GroupViewTestCheckItems(rig), 1 + topLevel + 4 + 5 + 8 + 2) << "the root level, the path's branches, Animals'";
  for (HTREEITEM up = tree.GetParentItem(item); up; up = tree.GetParentItem(up))
    EXPECT_TRUE(tree.GetItemState(up, TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_FALSE(tree.GetChildItem(item)) << "its own leaves stay unloaded";
  EXPECT_TRUE(tree.ItemHasChildren(item));
  CRect shown, client;
  // The rectangle is that of the text alone. A partial overlap with the client area is enough for
  // the check below.
  ASSERT_TRUE(tree.GetItemRect(item, &shown, TRUE));
  tree.GetClientRect(&client);
  EXPECT_TRUE(CRect().IntersectRect(shown, client)) << "revealed";

  // A category already loaded is selected without anything new.
  const size_t before = tree.GetCount();
  // B-2-3 got its item as the parent of the deep category, so the count has to stay as it is.
  tree.SelectGroups({ids.bigAt({2, 3})});
  EXPECT_EQ(tree.GetCount(), before);
  tree.GetSelectedIds(selected, false, 0);
  EXPECT_EQ(selected, std::vector<UINT>{ids.bigAt({2, 3})});
  // An id the catalogue does not know selects nothing and loads nothing.
  tree.SelectGroups({999999});
  EXPECT_EQ(tree.GetCount(), before);
  // B-2-3 was selected until now: an unknown id still replaces the old selection, here with an
  // empty one.
  EXPECT_EQ(tree.GetSelectedCount(), 0u);
}

// Checks each mode twice, once by sorting the items that are there and once by building the branch
// anew, since the two could order siblings differently.
TEST(ViewPaneGroupTreeCtrl, SiblingsFollowEachShippedSortModeWithNegativeSequencesFirstAndTiesByName) {
  if (!testsupport::InFreshProcess()) return;
  grouptreeviewtest::Rig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  CViewPaneGroupTreeCtrl& tree = rig.tree;
  const auto& ids = rig.db.ids;
  // Selecting one child of Sorted loads the whole branch, all five children.
  tree.SelectGroups({ids.sortedChildren.front()});
  ASSERT_TRUE(rig.Item(ids.sorted));
  // b (sequence 2), A (1), c (1), B2 (0), n (-1).
  const UINT b = ids.sortedChildren[0], a = ids.sortedChildren[1], c = ids.sortedChildren[2];
  const UINT b2 = ids.sortedChildren[3], n = ids.sortedChildren[4];
  // In this table the modes with bit 0x8000 are the manual ones, where the sequence orders the
  // siblings. In the others only the negative sequence of n counts.
  struct Case {
    DWORD mode;
    bool manual;
    std::vector<UINT> order;
    const char* names;
  };
  // In the modes by name, b with sequence 2 still stands before B2 with 0. In the modes by
  // sequence the order runs -1, 0, 1, 1, 2, so B2 moves ahead of A and c, and b goes last.
  const Case cases[] = {
      {1, false, {n, a, b, b2, c}, "n first, then names without case"},
      {0, false, {n, a, b, b2, c}, "n first, then names by collation, where case weighs last"},
      {0x8001, true, {n, b2, a, c, b}, "by sequence, A and c tied at 1 by name"},
      {0x8000, true, {n, b2, a, c, b}, "by sequence, ties by collation"},
  };
  VXProperty* option = tree.Options().VXPGetProperty(CRKGroupTreeCtrl::CProperties::ePropSortMode);
  ASSERT_TRUE(option);
  for (const Case& test : cases) {
    ASSERT_TRUE(option->SetStringChoiceFromData(test.mode)) << test.mode;
    // Asked before ReadSortMode, so the answer must already fit the choice just made in the
    // options.
    EXPECT_EQ(tree.IsManualSortOrder(), test.manual) << test.mode;
    // The tree sorts by the mode it has read, so a new choice has to be read before SortChildren.
    tree.ReadSortMode();
    EXPECT_EQ(tree.GetSortMode(), test.mode);
    const HTREEITEM sorted = rig.Item(ids.sorted);
    tree.SortChildren(sorted);
    EXPECT_EQ(rig.ChildIds(sorted), test.order) << test.names;
    // A reload builds the branch in the same order.
    tree.Reload(true);
    // The item is looked up anew, since the handle taken before the reload may no longer be valid.
    // No messages are pumped, so this reload must bring the open branch back at once.
    ASSERT_TRUE(rig.Item(ids.sorted));
    EXPECT_EQ(rig.ChildIds(rig.Item(ids.sorted)), test.order) << test.names << " after a reload";
  }
}

TEST(ViewPaneGroupTreeCtrl, LabelsCarryTheCountsOfTheirKindComputedOncePerNodeAndIconsTheKind) {
  if (!testsupport::InFreshProcess()) return;
  grouptreeviewtest::Rig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  CViewPaneGroupTreeCtrl& tree = rig.tree;
  const auto& ids = rig.db.ids;
  struct Case {
    UINT id;
    const char* label;
    int icon;
    const char* kind;
  };
  // Animals holds file 8 itself, and Blackbird's files 1-5 and Cats' 6 and 7 make 8 in all, which
  // is also the result of the formula. The alias counts the 5 files of Birds. Sunset's file 9 lies
  // outside Animals and changes none of these.
  const Case cases[] = {
      {ids.alias, "Bird alias (5)", CRKGroupTreeCtrl::eIconAlias, "an alias: the calculated count"},
      {ids.blackbird, "Blackbird (5)", CRKGroupTreeCtrl::eIconCategory, "a leaf without formula: the assigned count"},
      {ids.robin, "Robin (0)", CRKGroupTreeCtrl::eIconCategory, "an empty leaf"},
      {ids.formula, "F (8)", CRKGroupTreeCtrl::eIconFormula, "a leaf with a formula: the calculated count"},
      {ids.animals, "Animals (1 / 8)", CRKGroupTreeCtrl::eIconCategory, "a parent: assigned / calculated"},
      {ids.birds, "Birds (0 / 5)", CRKGroupTreeCtrl::eIconCategory, "a parent without files of its own"},
      {ids.sunset, "Sunset (1)", CRKGroupTreeCtrl::eIconKeyword, "a keyword category"},
      {ids.camera, "By camera (0)", CRKGroupTreeCtrl::eIconDataDriven, "a data-driven root"},
  };
  std::vector<UINT> all;
  for (const Case& test : cases) all.push_back(test.id);
  // Labels are asked for by item, so each category needs its item loaded first.
  tree.SelectGroups(all);
  CDBGroupTree& model = rig.db.Model();
  // Painting or loading may have counted some nodes already. With the counts dropped, the first
  // round has to compute each one again.
  model.InvalidateCounts(model.GetRoot(), true);
  const int before = tree.GetCountCallsForTesting();
  for (int round = 0; round < 2; ++round) {
    for (const Case& test : cases) {
      const HTREEITEM item = rig.Item(test.id);
      ASSERT_TRUE(item) << test.kind;
      EXPECT_EQ(grouptreeviewtest::Utf8(tree.GetDisplayText(item)), test.label) << test.kind;
      EXPECT_EQ(tree.GetDisplayIcon(item), test.icon) << test.kind;
    }
    // Eight calls after the first round and still eight after the second: the second round must be
    // answered from the counts kept.
    EXPECT_EQ(tree.GetCountCallsForTesting() - before, static_cast<int>(std::size(cases))) << "round " << round;
  }
  // The control's callbacks answer the same.
  const HTREEITEM animals = rig.Item(ids.animals);
  // The qualified call goes to the base class, so the text comes by way of the control's callback.
  // The next call takes the tree's own GetItemText.
  EXPECT_EQ(grouptreeviewtest::Utf8(tree.CTreeCtrl::GetItemText(animals)), "Animals (1 / 8)");
  EXPECT_EQ(grouptreeviewtest::Utf8(tree.GetItemText(animals)), "Animals (1 / 8)") << "what the search compares";
  EXPECT_EQ(tree.GetDisplayIcon(tree.GetRootItem()), CRKGroupTreeCtrl::eIconAll);
  // The keyword category made through the engine left the keywords root
  // waiting for its recalculation.
  ASSERT_TRUE(rig.db.Node(ids.keywords)->DataDrivenFlags & CDBGroupTree::SNode::eDataDrivenPending);
  EXPECT_EQ(tree.GetDisplayIcon(rig.Item(ids.keywords)), CRKGroupTreeCtrl::eIconKeywordsPending);
  // Without counts the label is the name, and nothing is counted.
  tree.Options().SetBool(CRKGroupTreeCtrl::CProperties::ePropShowCounts, false);
  // The counts are dropped again, so a label that still asked for one would raise the number of
  // calls.
  model.InvalidateCounts(model.GetRoot(), true);
  const int without = tree.GetCountCallsForTesting();
  EXPECT_EQ(grouptreeviewtest::Utf8(tree.GetDisplayText(animals)), "Animals");
  EXPECT_EQ(tree.GetCountCallsForTesting(), without);
}

// Uses one selection with a category of each special kind, and works out each expected list by
// taking ids away from it.
TEST(ViewPaneGroupTreeCtrl, SelectedNodesLeaveOutTheKindsAskedForAndCategoriesBelowOtherSelectedOnes) {
  if (!testsupport::InFreshProcess()) return;
  grouptreeviewtest::Rig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  CViewPaneGroupTreeCtrl& tree = rig.tree;
  const auto& ids = rig.db.ids;
  const std::vector<UINT> chosen{ids.all, ids.keywords, ids.sunset, ids.camera, ids.formula, ids.animals, ids.cats};
  tree.SelectGroups(chosen);
  ASSERT_TRUE(rig.db.Node(ids.keywords)->DataDrivenFlags & CDBGroupTree::SNode::eDataDrivenRoot);
  // Returns the chosen ids without those dropped, sorted like the results they are compared with.
  const auto without = [&](std::vector<UINT> drop) {
    std::vector<UINT> kept;
    for (UINT id : chosen)
      if (std::find(drop.begin(), drop.end(), id) == drop.end()) kept.push_back(id);
    std::sort(kept.begin(), kept.end());
    return kept;
  };
  using Kind = CViewPaneGroupTreeCtrl::ESelectKind;
  struct Case {
    UINT filter;
    std::vector<UINT> expected;
    const char* what;
  };
  // The filters are bits and can be combined. The system bit alone drops nothing here, and
  // together with the keywords root's bit it drops only that root.
  const Case cases[] = {
      {0, without({}), "every kind"},
      {Kind::eSelectNoRoot, without({ids.all}), "the root"},
      // The keywords root is the data-driven root of the keyword categories.
      {Kind::eSelectNoDataDrivenRoot, without({ids.camera, ids.keywords}), "data-driven roots"},
      {Kind::eSelectNoKeywordRoot, without({ids.keywords}), "the keywords root"},
      {Kind::eSelectNoKeyword, without({ids.sunset}), "a keyword category"},
      {Kind::eSelectNoSystem, without({}), "system categories: none of these but the special ones, kept without their bits"},
      {Kind::eSelectNoSystem | Kind::eSelectNoKeywordRoot, without({ids.keywords}), "the keywords root among the system ones"},
  };
  for (const Case& test : cases) {
    // This list hides the outer ids inside the loop. The expected values were built from the outer
    // one before.
    std::vector<UINT> ids;
    tree.GetSelectedIds(ids, false, test.filter);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, test.expected) << test.what;
  }
  // Blackbird is two levels below Animals and its parent Birds is not selected, so looking at the
  // direct parent alone would keep it. F names Animals in its expression but does not lie below
  // it, and stays.
  tree.SelectGroups({ids.cats, ids.animals, ids.blackbird, ids.formula});
  std::vector<CDBGroupTree::NodePtr> nodes;
  tree.GetSelectedNodes(nodes, true, 0);
  std::vector<UINT> top;
  for (const auto& node : nodes) top.push_back(node->CategoryId);
  std::sort(top.begin(), top.end());
  std::vector<UINT> wanted{ids.animals, ids.formula};
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(top, wanted) << "Cats and Blackbird lie below Animals";
}

// Removes items one by one, so that each removal leaves a different neighbour to take the focus.
TEST(ViewPaneGroupTreeCtrl, RemovingTheFocusedItemMovesTheFocusToTheNextItemOrThePreviousSibling) {
  if (!testsupport::InFreshProcess()) return;
  grouptreeviewtest::Rig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  CViewPaneGroupTreeCtrl& tree = rig.tree;
  const auto& ids = rig.db.ids;
  tree.SelectGroups({ids.blackbird});
  const size_t items = tree.GetNodeItemCount();
  tree.RemoveNodeItem(rig.Item(ids.blackbird));
  EXPECT_FALSE(rig.Item(ids.blackbird));
  EXPECT_EQ(tree.GetNodeItemCount(), items - 1);
  EXPECT_EQ(tree.GetFocusedItem(), rig.Item(ids.robin)) << "the next sibling";
  EXPECT_TRUE(tree.IsSelected(rig.Item(ids.robin)));
  // Robin is now the only child of Birds. With no sibling on either side, the focus has to leave
  // the branch for the item after Birds.
  tree.RemoveNodeItem(rig.Item(ids.robin));
  EXPECT_EQ(tree.GetFocusedItem(), rig.Item(ids.cats)) << "the next item after the branch";
  EXPECT_FALSE(tree.ItemHasChildren(rig.Item(ids.birds))) << "Birds keeps no button";
  // The last of its siblings: the previous one.
  const HTREEITEM root = tree.GetRootItem();
  // Finds the last item of the top level, which has no item after it at its own level.
  HTREEITEM last = tree.GetChildItem(root);
  while (tree.GetNextSiblingItem(last)) last = tree.GetNextSiblingItem(last);
  // Taken before the removal, while the last item's handle is still valid.
  const HTREEITEM previous = tree.GetPrevSiblingItem(last);
  tree.SelectItem(last);
  tree.RemoveNodeItem(last);
  EXPECT_EQ(tree.GetFocusedItem(), previous);
  // The keyboard focus makes the tree the application's context.
  tree.SetFocus();
  EXPECT_EQ(rig.program.App().AppContext().GetContext(), CViewPaneGroupTreeCtrl::kAppContext);
}
