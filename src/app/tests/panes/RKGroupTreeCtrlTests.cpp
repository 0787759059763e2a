// The reusable category tree over a real engine catalogue of 2,125
// categories on the offscreen platform: texts with counts as one table (own,
// a formula's calculated count, own / calculated, within a file set, counts
// off); the text filter in its modes and the emptiness filter, which keeps
// system categories; branches loaded on their first opening through the
// 100 ms timer; the check cycles as one table over style bits, kind of
// category and Ctrl; single marking; stored marks of unloaded branches
// shown as "marked below" on the nearest loaded ancestor, and on the root
// also after a reload; the marks found loaded or not; selecting a category
// deep in an unloaded branch; a stored layout giving back expansion,
// selection, focus and marks; the sort-mode choice through the shipped
// resources and the settings event; what the parent is told of marks and
// of the selection (once, at the 500 ms timer); label editing by style and kind.
#include "src/app/panes/RKGroupTreeCtrl.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "GroupTreeTestSupport.h"
#include "base/BitVector.h"
#include "base/RKMemFile.h"
#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/panes/PaneBaseTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/OwnProgram.h"
#include "ui/Keyboard.h"
#include "win32/Paths.h"

namespace {


// Plants the Ctrl state for the calling thread, because the tests call ToggleCheck directly and no
// real key is down. SetKeyboardState replaces the whole 256-key table, so every other key reads as
// up afterwards. Whoever presses Ctrl here has to release it with a second call, since the state
// outlives the tree.
void GroupTreeSetCtrl(bool down) {
  BYTE keys[256] = {};
  // The high bit of a key's byte means "down"; the low bit would only be the toggle state.
  if (down) keys[VK_CONTROL] = 0x80;
  ::SetKeyboardState(keys);
}

// Probes only the ids passed in. A category that the tree shows but the list doesn't name goes
// unnoticed, so a test has to list the ids it expects to be absent as well.
std::set<UINT> GroupTreeShown(CRKGroupTreeCtrl& tree, std::initializer_list<UINT> ids) {
  std::set<UINT> shown;
  for (UINT id : ids)
    if (tree.FindItemById(id)) shown.insert(id);
  return shown;
}

// Gives the direct children in display order, which the sort test compares. Each child must have
// an item record, as it is dereferenced unchecked.
std::vector<UINT> GroupTreeChildIds(CRKGroupTreeCtrl& tree, UINT parentId) {
  std::vector<UINT> ids;
  for (HTREEITEM child = tree.GetChildItem(tree.FindItemById(parentId)); child; child = tree.GetNextSiblingItem(child))
    ids.push_back(tree.FindItemRecord(child)->Node->CategoryId);
  return ids;
}

// Returns a set, so comparisons don't depend on the order in which the tree found the nodes.
std::set<UINT> GroupTreeIds(const std::vector<CDBGroupTree::NodePtr>& nodes) {
  std::set<UINT> ids;
  for (const auto& node : nodes) ids.insert(node->CategoryId);
  return ids;
}

// The tree's parent: notes what the tree tells it.
class GroupTreeParent : public CWnd {
 public:
  // One record for both channels, so a single list keeps notifications and messages in the order
  // they arrived. The defaulted comparison lets whole lists be compared at once.
  struct SHeard {
    int code = 0;  // TVN_ITEMCHANGEDW, else the message's wParam
    int oldState = 0, newState = 0;
    bool operator==(const SHeard&) const = default;
  };
  std::vector<SHeard> heard;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The message is tested first because lParam points to an NMHDR only for WM_NOTIFY; the short
    // circuit keeps other messages from being read as one.
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == TVN_ITEMCHANGEDW) {
      const auto* change = reinterpret_cast<NMTVITEMCHANGE*>(lParam);
      // The state image index sits in bits 12 to 15 of the item state, so 0x2000 becomes 2, the
      // same numbering that ToggleCheck's states use.
      heard.push_back({static_cast<int>(TVN_ITEMCHANGEDW), static_cast<int>((change->uStateOld & TVIS_STATEIMAGEMASK) >> 12),
                       static_cast<int>((change->uStateNew & TVIS_STATEIMAGEMASK) >> 12)});
      return 0;
    }
    if (message == CRKGroupTreeCtrl::NotifyMessage()) {
      const auto* change = reinterpret_cast<const CRKGroupTreeCtrl::SCheckChange*>(lParam);
      // lParam may be null, in which case both states are noted as 0. A selection message
      // therefore arrives as {0, 0, 0}, while a mark going from 2 to 4 arrives as {2, 2, 4}.
      heard.push_back({static_cast<int>(wParam), change ? change->OldState : 0, change ? change->NewState : 0});
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

}  // namespace

TEST(GroupTreeCtrl, TheParentHearsOfEveryClickOfAChangedMarkAndOfTheSelectionAtTheTimer) {
  // Where InFreshProcess returns false the test ends here and does nothing; the rest of the body
  // runs only in the process for which it returns true.
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  // The database is built on the running program's App object, so the program has to have started
  // first. Locals are destroyed in reverse order: the database goes before the program, and the
  // folder goes last.
  grouptreetest::GroupDatabase db(program.App(), folder);
  ASSERT_TRUE(db.ready) << db.failure;
  using namespace grouptreetest;
  GroupTreeParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 500),
                              &program.HostWindow(), 5));
  CRKGroupTreeCtrl tree(u"notify");
  ASSERT_TRUE(CreateTree(tree, parent));
  // The control itself tells of every state image it changes; the tree's
  // own word is the message, and the item-changed record of a click that
  // changed nothing.
  const int itemChanged = static_cast<int>(TVN_ITEMCHANGEDW);
  // Filters by code, leaving just what the tree itself sends. A successful click also makes the
  // control report each image it changes, ancestors included, and those records would clutter an
  // exact comparison.
  const auto messages = [&] {
    std::vector<GroupTreeParent::SHeard> told;
    for (const auto& h : parent.heard)
      if (h.code != itemChanged) told.push_back(h);
    return told;
  };
  // The arguments are whether to keep the view state, the file set that limits the counts, and the
  // category to use as root, with 0 for the whole tree.
  tree.Load(false, nullptr, 0);
  // Messages have to be pumped here, since the selection is reported from a timer and a timer
  // fires only through the message loop.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !messages().empty(); })) << "the load's selection";
  EXPECT_EQ(messages(), (std::vector<GroupTreeParent::SHeard>{{0, 0, 0}}));
  parent.heard.clear();
  tree.ToggleCheck(tree.FindItemById(kCats));  // not loaded: no record, a beep, nothing told
  EXPECT_TRUE(parent.heard.empty());
  tree.ToggleCheck(tree.FindItemById(kEmpty));
  EXPECT_EQ(messages(), (std::vector<GroupTreeParent::SHeard>{{2, 2, 4}}));
  parent.heard.clear();
  tree.ToggleCheck(tree.FindItemById(kSys));  // refused: told, unchanged
  // The complete list is compared here, not the filtered one. It shows that a refused click gives
  // exactly one item-changed record with equal old and new states, and no message of the tree's
  // own.
  EXPECT_EQ(parent.heard, (std::vector<GroupTreeParent::SHeard>{{itemChanged, 2, 2}}));
  parent.heard.clear();
  // Nothing is pumped between the two selections and the check for silence, so the timer can't
  // have fired yet. The pump that follows must then yield one message for both changes, not two.
  tree.SelectItem(tree.FindItemById(kEmpty));
  tree.SelectItem(tree.FindItemById(kSorted));
  EXPECT_TRUE(messages().empty()) << "a burst of changes is told once, at the timer";
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !messages().empty(); }));
  EXPECT_EQ(messages(), (std::vector<GroupTreeParent::SHeard>{{0, 0, 0}}));
  // The child window is destroyed before its parent, and both while their C++ objects still exist.
  tree.DestroyWindow();
  parent.DestroyWindow();
}

// A leaf and a formula show one number, a category with sub-categories shows own / calculated.
// Birds holds no file itself and gets its 5 from Blackbird, hence "Birds (0 / 5)"; with the file
// set Blackbird falls to 2 and Birds follows with "(0 / 2)".
TEST(GroupTreeCtrl, TextsShowOwnAndCalculatedCountsAlsoWithinAFileSet) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  grouptreetest::GroupDatabase db(program.App(), folder);
  ASSERT_TRUE(db.ready) << db.failure;
  using namespace grouptreetest;
  // Declared ahead of the tree that receives its address, so it is still alive when the tree is
  // destroyed.
  CBitVector filter;
  for (UINT file : {1u, 2u, 6u, 8u}) filter.Set(file, 64);
  const struct Case {
    const char* name;
    CBitVector* countFilter;
    bool counts;
    std::vector<std::pair<UINT, std::string>> texts;
  } cases[] = {
      {"no filter",
       nullptr,
       true,
       {{kBlackbird, "Blackbird (5)"},
        {kRobin, "Robin (0)"},
        {db.formulaId, "F (8)"},
        {kBirds, "Birds (0 / 5)"},
        {kAnimals, "Animals (1 / 8)"}}},
      {"within files 1, 2, 6 and 8",
       &filter,
       true,
       {{kBlackbird, "Blackbird (2)"}, {db.formulaId, "F (4)"}, {kBirds, "Birds (0 / 2)"}, {kAnimals, "Animals (1 / 4)"}}},
      {"counts off", nullptr, false, {{kBlackbird, "Blackbird"}, {kAnimals, "Animals"}}},
  };
  CRKGroupTreeCtrl tree(u"texts");
  // With eStyleLoadAll the deep categories exist as soon as Load returns, so the texts can be read
  // without pumping for the branch timer.
  tree.SetStyle(CRKGroupTreeCtrl::kDefaultStyle | CRKGroupTreeCtrl::eStyleLoadAll);
  ASSERT_TRUE(CreateTree(tree, program.HostWindow()));
  for (const Case& c : cases) {
    // The count switch is set before Load, and every case sets it, so nothing carries over from
    // the case before.
    tree.ShowCounts(c.counts);
    tree.Load(false, c.countFilter, 0);
    for (const auto& [id, text] : c.texts) EXPECT_EQ(Text(tree, id), text) << c.name;
  }
  // Icons by kind.
  EXPECT_EQ(tree.GetDisplayIcon(tree.GetRootItem()), CRKGroupTreeCtrl::eIconAll);
  EXPECT_EQ(tree.GetDisplayIcon(tree.FindItemById(kBuilder)), CRKGroupTreeCtrl::eIconBuilder);
  EXPECT_EQ(tree.GetDisplayIcon(tree.FindItemById(kSealed)), CRKGroupTreeCtrl::eIconSealed);
  EXPECT_EQ(tree.GetDisplayIcon(tree.FindItemById(db.formulaId)), CRKGroupTreeCtrl::eIconFormula);
  EXPECT_EQ(tree.GetDisplayIcon(tree.FindItemById(kCats)), CRKGroupTreeCtrl::eIconCategory);
  tree.DestroyWindow();
}

TEST(GroupTreeCtrl, FiltersShowMatchesWithTheirAncestorsAndKeepSystemCategories) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  grouptreetest::GroupDatabase db(program.App(), folder);
  ASSERT_TRUE(db.ready) << db.failure;
  using namespace grouptreetest;
  // The auto deduces an initializer_list, which needs all elements to have one type; its backing
  // array lives as long as this variable. It includes ids that no case shows, such as kEmpty and
  // kSealed, to prove their absence.
  const auto named = {kBuilder, kKeywords, kAnimals, kBirds, kBlackbird, kRobin, kCats, kSys, kEmpty, kSealed, kBulk,
                      L1(7), L2(7, 3), kHummingbird, L3(7, 3, 4)};
  // Mode 1 finds "bird" anywhere in a name and mode 2 gives the same set for "BIRD". Mode 0 takes
  // it only at the start, so Birds matches and Blackbird doesn't. Mode 3 reads a regular
  // expression. Ancestors come along: kHummingbird brings L2(7, 3), L1(7) and kBulk, but not its
  // sibling L3(7, 3, 4). Flag 0x01 drops the empty Robin and kEmpty.
  const struct Case {
    const char16_t* text;
    DWORD mode, flags;
    std::set<UINT> shown;
  } cases[] = {
      {u"bird", 1, 0, {kAnimals, kBirds, kBlackbird, kBulk, L1(7), L2(7, 3), kHummingbird}},
      {u"BIRD", 2, 0, {kAnimals, kBirds, kBlackbird, kBulk, L1(7), L2(7, 3), kHummingbird}},
      {u"bird", 0, 0, {kAnimals, kBirds}},
      {u"^(robin|cats)$", 3, 0, {kAnimals, kBirds, kRobin, kCats}},
      {u"", 1, 0x01, {kBuilder, kKeywords, kAnimals, kBirds, kBlackbird, kCats, kSys}},
  };
  CRKGroupTreeCtrl tree(u"filters");
  ASSERT_TRUE(CreateTree(tree, program.HostWindow()));
  for (const Case& c : cases) {
    const std::string name = treemodelstest::Utf8(c.text) + " mode " + std::to_string(c.mode);
    // All three filter fields are set for each case and take effect with the Load that follows.
    tree.FilterText = c.text;
    tree.FilterMode = c.mode;
    tree.FilterFlags = c.flags;
    tree.Load(false, nullptr, 0);
    // Read straight after Load with nothing pumped: under a filter, matches deep in a branch are
    // present at once, although this tree doesn't ask for eStyleLoadAll.
    EXPECT_EQ(GroupTreeShown(tree, named), c.shown) << name;
    // A text filter opens everything it shows.
    if (c.text[0])
      for (UINT id : c.shown)
        if (tree.GetChildItem(tree.FindItemById(id)))
          EXPECT_TRUE(tree.GetItemState(tree.FindItemById(id), TVIS_EXPANDED) & TVIS_EXPANDED) << name << " " << id;
  }
  // Style 0x200 leaves system categories out, the special ones among them.
  tree.FilterText.Empty();
  // Both filters are switched off first, so that what is missing below can only be due to the
  // style.
  tree.FilterFlags = 0;
  tree.SetStyle(CRKGroupTreeCtrl::kDefaultStyle | CRKGroupTreeCtrl::eStyleHideSystem);
  tree.Load(false, nullptr, 0);
  EXPECT_EQ(GroupTreeShown(tree, {kBuilder, kKeywords, kSys, kAnimals, kEmpty}), (std::set<UINT>{kAnimals, kEmpty}));
  tree.DestroyWindow();
}

// The handlers are called directly with a hand-made notification, so no edit box opens. In the
// tree view's protocol a nonzero result for the begin notification cancels the edit: 1 means
// refused, 0 means allowed.
TEST(GroupTreeCtrl, LabelsAreEditableOnlyWithTheStyleAndNeverForSystemCategories) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  grouptreetest::GroupDatabase db(program.App(), folder);
  ASSERT_TRUE(db.ready) << db.failure;
  using namespace grouptreetest;
  CRKGroupTreeCtrl tree(u"edit");
  ASSERT_TRUE(CreateTree(tree, program.HostWindow()));
  const auto begin = [&](UINT id) {
    NMTVDISPINFOW info{};
    info.hdr.hwndFrom = tree.GetSafeHwnd();
    info.hdr.code = TVN_BEGINLABELEDITW;
    info.item.hItem = tree.FindItemById(id);
    // Starts at -1, a value that neither expectation accepts, so a handler that doesn't write its
    // result makes the test fail.
    LRESULT result = -1;
    tree.OnBeginLabelEdit(&info.hdr, &result);
    LRESULT ended = -1;
    // The zeroed record carries a null text, which is how the control reports a cancelled edit.
    // The handler is expected to answer 1 in every case, also when the edit was refused at the
    // start.
    tree.OnEndLabelEdit(&info.hdr, &ended);
    EXPECT_EQ(ended, 1);
    return result;
  };
  tree.Load(false, nullptr, 0);
  EXPECT_EQ(begin(kEmpty), 1);
  // The new style counts at once: the same category changes from refused to editable without a
  // reload.
  tree.SetStyle(CRKGroupTreeCtrl::kDefaultStyle | CRKGroupTreeCtrl::eStyleEditLabels);
  EXPECT_EQ(begin(kEmpty), 0);
  EXPECT_EQ(begin(kSys), 1);
  EXPECT_EQ(begin(kBuilder), 1);
  tree.DestroyWindow();
}

TEST(GroupTreeCtrl, ABranchLoadsOnItsFirstOpeningThroughTheTimer) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  grouptreetest::GroupDatabase db(program.App(), folder);
  ASSERT_TRUE(db.ready) << db.failure;
  using namespace grouptreetest;
  CRKGroupTreeCtrl tree(u"lazy");
  ASSERT_TRUE(CreateTree(tree, program.HostWindow()));
  tree.Load(false, nullptr, 0);
  // The root and the top level only, the root selected.
  EXPECT_EQ(tree.GetSelectedItem(), tree.GetRootItem());
  EXPECT_TRUE(tree.FindItemById(kBulk));
  EXPECT_FALSE(tree.FindItemById(L1(0)));
  // The item claims children that aren't inserted yet. Without that claim the control would draw
  // no expand button, and a user could not open the branch.
  EXPECT_TRUE(tree.ItemHasChildren(tree.FindItemById(kBulk)));
  tree.Expand(tree.FindItemById(kBulk), TVE_EXPAND);
  EXPECT_FALSE(tree.FindItemById(L1(0))) << "the branch loads at the timer";
  // Expand only asks for the branch. The items arrive when the timer message is dispatched, so the
  // test waits for one of them to appear.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return tree.FindItemById(L1(0)) != nullptr; }));
  // The whole branch at once, and the item open.
  EXPECT_TRUE(tree.FindItemById(L3(9, 9, 19)));
  EXPECT_TRUE(tree.GetItemState(tree.FindItemById(kBulk), TVIS_EXPANDED) & TVIS_EXPANDED);
  // No item may stay noted as waiting once its branch has been loaded.
  EXPECT_FALSE(tree.GetPendingExpandForTesting());
  // Another root: the category and what lies below it.
  tree.Load(false, nullptr, kAnimals);
  EXPECT_EQ(tree.FindItemRecord(tree.GetRootItem())->Node->CategoryId, kAnimals);
  EXPECT_FALSE(tree.GetNextSiblingItem(tree.GetRootItem()));
  EXPECT_TRUE(tree.FindItemById(kBirds));
  EXPECT_FALSE(tree.FindItemById(kBulk));
  tree.DestroyWindow();
}

// Every click is a direct ToggleCheck, and the expected list holds the state shown after each one.
// An unmarked category starts at 2, or at 3 when something below it is marked.
TEST(GroupTreeCtrl, CheckCyclesFollowStyleKindAndCtrl) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  grouptreetest::GroupDatabase db(program.App(), folder);
  ASSERT_TRUE(db.ready) << db.failure;
  using namespace grouptreetest;
  // Each style bit adds steps to the cycle. With 0x19 Animals runs 4, 5, 6, 7 and back to 2;
  // without 0x10 the steps 6 and 7 drop out, without 0x08 the steps 5 and 7 do. A leaf skips 5 and
  // 7 even with both bits. A refused click leaves 2: it beeps for system and sealed categories,
  // but not for "@All", the builder or Ctrl.
  const struct Case {
    const char* name;
    DWORD style;
    UINT category;
    UINT markedBelow;  // marked first (0: none)
    bool ctrl;
    std::vector<int> states;  // after each click
    // Total for the case, not per click: two refused clicks on kSys give 2.
    int beeps;
  } cases[] = {
      {"with sub-categories, default", 0x19, kAnimals, 0, false, {4, 5, 6, 7, 2, 4}, 0},
      {"leaf, default", 0x19, kCats, 0, false, {4, 6, 2}, 0},
      {"without exclusion", 0x09, kAnimals, 0, false, {4, 5, 2}, 0},
      {"without sub-category states", 0x11, kAnimals, 0, false, {4, 6, 2}, 0},
      {"\"@All\", default", 0x19, kAll, 0, false, {2, 2}, 0},
      {"\"@All\" markable", 0x2019, kAll, 0, false, {4, 2}, 0},
      {"system, default", 0x19, kSys, 0, false, {2, 2}, 2},
      {"system markable", 0x4019, kSys, 0, false, {4, 6}, 0},
      {"builder, default", 0x19, kBuilder, 0, false, {2}, 0},
      {"sealed, default", 0x19, kSealed, 0, false, {2}, 1},
      {"sealed markable", 0x10019, kSealed, 0, false, {4}, 0},
      {"second mode, both bits", 0x6, kCats, 0, false, {8, 9, 2, 8}, 0},
      {"second mode, short", 0x26, kCats, 0, false, {8, 2, 8}, 0},
      {"second mode, first bit", 0x2, kCats, 0, false, {8, 2}, 0},
      {"Ctrl", 0x19, kAnimals, 0, true, {2, 2}, 0},
      {"Ctrl with a mark below", 0x19, kBirds, kBlackbird, true, {3, 3}, 0},
      {"a mark below, then marked", 0x19, kBirds, kBlackbird, false, {4, 5, 6, 7, 3}, 0},
  };
  for (const Case& c : cases) {
    // A new tree for each case starts with no marks and a beep count of zero.
    CRKGroupTreeCtrl tree(u"checks");
    // eStyleLoadAll is added because the clicks need items: kBirds, kCats and kBlackbird lie below
    // the top level and would not be found otherwise.
    tree.SetStyle(c.style | CRKGroupTreeCtrl::eStyleLoadAll);
    ASSERT_TRUE(CreateTree(tree, program.HostWindow())) << c.name;
    tree.Load(false, nullptr, 0);
    // Marked before Ctrl goes down, since a click with Ctrl would not set the mark. Birds then
    // shows 3 and returns to 3, not 2, at the end of its cycle, because Blackbird stays marked.
    if (c.markedBelow) tree.ToggleCheck(tree.FindItemById(c.markedBelow));
    GroupTreeSetCtrl(c.ctrl);
    std::vector<int> states;
    for (size_t i = 0; i < c.states.size(); ++i) {
      tree.ToggleCheck(tree.FindItemById(c.category));
      states.push_back(State(tree, c.category));
    }
    GroupTreeSetCtrl(false);
    EXPECT_EQ(states, c.states) << c.name;
    EXPECT_EQ(tree.GetBeepCountForTesting(), c.beeps) << c.name;
    // The stored state, looked up by id, has to agree with the state the item shows, the derived 3
    // included.
    EXPECT_EQ(tree.GetStoredCheckState(c.category), c.states.back()) << c.name;
    tree.DestroyWindow();
  }
}

// Marking Cats clears Blackbird. Birds then has no mark below and falls back from 3 to 2, while
// Animals and the root stay at 3 because Cats lies below them.
TEST(GroupTreeCtrl, SingleMarkResetsTheOthersAndTheirAncestorsPartialState) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  grouptreetest::GroupDatabase db(program.App(), folder);
  ASSERT_TRUE(db.ready) << db.failure;
  using namespace grouptreetest;
  CRKGroupTreeCtrl tree(u"single");
  tree.SetStyle(0x19 | CRKGroupTreeCtrl::eStyleSingleCheck | CRKGroupTreeCtrl::eStyleLoadAll);
  ASSERT_TRUE(CreateTree(tree, program.HostWindow()));
  tree.Load(false, nullptr, 0);
  tree.ToggleCheck(tree.FindItemById(kBlackbird));
  EXPECT_EQ(State(tree, kBirds), 3);
  tree.ToggleCheck(tree.FindItemById(kCats));
  EXPECT_EQ(State(tree, kBlackbird), 2);
  EXPECT_EQ(State(tree, kCats), 4);
  EXPECT_EQ(State(tree, kBirds), 2);
  EXPECT_EQ(State(tree, kAnimals), 3);
  EXPECT_EQ(tree.GetCheckState(tree.GetRootItem()), 3);
  // Clearing the marks has to clear the derived 3 on the ancestors too, up to the root.
  tree.ResetCheckStates();
  EXPECT_EQ(State(tree, kCats), 2);
  EXPECT_EQ(State(tree, kAnimals), 2);
  EXPECT_EQ(tree.GetCheckState(tree.GetRootItem()), 2);
  tree.DestroyWindow();
}

TEST(GroupTreeCtrl, MarksOfUnloadedBranchesShowOnTheLoadedAncestorAndAreFound) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  grouptreetest::GroupDatabase db(program.App(), folder);
  ASSERT_TRUE(db.ready) << db.failure;
  using namespace grouptreetest;
  CRKGroupTreeCtrl tree(u"stored");
  ASSERT_TRUE(CreateTree(tree, program.HostWindow()));
  tree.Load(false, nullptr, 0);
  // Precondition of the whole test: if the category were already loaded, the checks below would
  // say nothing about unloaded branches.
  ASSERT_FALSE(tree.FindItemById(kHummingbird));
  // Sets the mark by category id, so no tree item is needed. The nearest loaded ancestor and the
  // root take state 3 for it; Animals, in another branch, stays at 2.
  tree.SetCheckState(kHummingbird, 4);
  EXPECT_EQ(State(tree, kBulk), 3);
  EXPECT_EQ(tree.GetCheckState(tree.GetRootItem()), 3);
  EXPECT_EQ(State(tree, kAnimals), 2);
  tree.Expand(tree.FindItemById(kBulk), TVE_EXPAND);
  // Once the branch is in, the partial state reaches down the path to the mark: L2(7, 3) shows 3,
  // its neighbour L2(7, 2) stays at 2, and kBulk keeps its 3.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return tree.FindItemById(kHummingbird) != nullptr; }));
  EXPECT_EQ(State(tree, kHummingbird), 4);
  EXPECT_EQ(State(tree, L2(7, 3)), 3);
  EXPECT_EQ(State(tree, L2(7, 2)), 2);
  EXPECT_EQ(State(tree, kBulk), 3);

  // A marked top-level category: the root shows 3, also after a reload keeping the view state.
  tree.ToggleCheck(tree.FindItemById(kEmpty));
  tree.ToggleCheck(tree.FindItemById(kSorted));
  std::vector<CDBGroupTree::NodePtr> marked;
  // Asked for once while the marked category has an item and once after the reload, when it has
  // none; both calls must give the same three ids.
  tree.GetGroupsInState(marked, 4, false);
  EXPECT_EQ(GroupTreeIds(marked), (std::set<UINT>{kHummingbird, kEmpty, kSorted}));
  tree.Load(true, nullptr, 0);
  EXPECT_EQ(tree.GetCheckState(tree.GetRootItem()), 3);
  EXPECT_EQ(State(tree, kSorted), 4);
  // Its branch came back unloaded; the mark stays, and so does the partial state above it.
  EXPECT_EQ(tree.GetStoredCheckState(kHummingbird), 4);
  EXPECT_EQ(State(tree, kBulk), 3);
  tree.GetGroupsInState(marked, 4, false);
  EXPECT_EQ(GroupTreeIds(marked), (std::set<UINT>{kHummingbird, kEmpty, kSorted}));
  tree.DestroyWindow();
}

TEST(GroupTreeCtrl, SelectingADeepCategoryLoadsItsBranchAndALayoutComesBackWhole) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  grouptreetest::GroupDatabase db(program.App(), folder);
  ASSERT_TRUE(db.ready) << db.failure;
  using namespace grouptreetest;
  CRKGroupTreeCtrl tree(u"layout");
  ASSERT_TRUE(CreateTree(tree, program.HostWindow()));
  tree.Load(false, nullptr, 0);
  ASSERT_FALSE(tree.FindItemById(kHummingbird));
  // Selecting by id loads the branch before returning, unlike an expansion, which waits for the
  // timer, so the item is asserted without pumping.
  tree.SelectGroups({kHummingbird, kCats}, true);
  ASSERT_TRUE(tree.FindItemById(kHummingbird));
  std::vector<UINT> ids;
  tree.GetSelectedIds(ids, false, false);
  EXPECT_EQ(std::set<UINT>(ids.begin(), ids.end()), (std::set<UINT>{kHummingbird, kCats}));
  // Either of the two selected categories may hold the focus. The one that does is remembered, as
  // the second tree has to restore the same one.
  const HTREEITEM focused = tree.GetFocusedItem();
  ASSERT_TRUE(focused == tree.FindItemById(kHummingbird) || focused == tree.FindItemById(kCats));
  EXPECT_TRUE(tree.GetItemState(tree.FindItemById(L2(7, 3)), TVIS_EXPANDED) & TVIS_EXPANDED);
  // The answer is kCats although kHummingbird is named first, so the order of the list passed in
  // doesn't decide.
  EXPECT_EQ(tree.FindFirstItemOf({kHummingbird, kCats}), tree.FindItemById(kCats));
  // Adds a mark deep in the branch, so the layout has one to give back besides expansion and
  // selection.
  tree.ToggleCheck(tree.FindItemById(L3(7, 3, 4)));

  CRKMemFile stored(false, 4096, 4096);
  tree.StoreLayout(&stored);
  CRKGroupTreeCtrl other(u"layout");
  ASSERT_TRUE(CreateTree(other, program.HostWindow(), 1001));
  // A plain load leaves the deep branch out, so LoadLayout has to bring it in by itself to restore
  // what was stored there.
  other.Load(false, nullptr, 0);
  // Storing left the position at the end of the data; reading has to begin at the start.
  stored.Rewind();
  other.LoadLayout(&stored);
  for (UINT id : {kBulk, L1(7), L2(7, 3), kHummingbird, kCats, L3(7, 3, 4), kAnimals}) {
    HTREEITEM a = tree.FindItemById(id), b = other.FindItemById(id);
    ASSERT_TRUE(b) << id;
    EXPECT_EQ(tree.GetItemState(a, TVIS_EXPANDED | TVIS_SELECTED), other.GetItemState(b, TVIS_EXPANDED | TVIS_SELECTED))
        << id;
    EXPECT_EQ(tree.GetCheckState(a), other.GetCheckState(b)) << id;
  }
  // Item handles mean something only within their own tree, so the focused items are compared by
  // category id.
  ASSERT_TRUE(other.FindItemRecord(other.GetFocusedItem()));
  EXPECT_EQ(other.FindItemRecord(other.GetFocusedItem())->Node->CategoryId,
            tree.FindItemRecord(focused)->Node->CategoryId);
  // Fixed values in addition to the comparison of both trees, which would also hold if neither had
  // the mark.
  EXPECT_EQ(State(other, L3(7, 3, 4)), 4);
  EXPECT_EQ(State(other, L2(7, 3)), 3);
  other.DestroyWindow();
  tree.DestroyWindow();
}

TEST(GroupTreeCtrl, TheShippedSortChoiceBySequenceOrdersBySequenceThenNamesWithoutCase) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  const auto shipped =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  ASSERT_TRUE(shipped);
  CString error;
  // The shipped resources are loaded before the tree is made, so that the sort-mode property has
  // its choices when one is picked further down.
  ASSERT_TRUE(CRKResManager::Instance()->Load(CString(shipped->c_str()), error, false)) << treemodelstest::Utf8(error);
  grouptreetest::GroupDatabase db(program.App(), folder);
  ASSERT_TRUE(db.ready) << db.failure;
  using namespace grouptreetest;
  CRKGroupTreeCtrl tree(u"sorted");
  tree.SetStyle(CRKGroupTreeCtrl::kDefaultStyle | CRKGroupTreeCtrl::eStyleLoadAll);
  ASSERT_TRUE(CreateTree(tree, program.HostWindow()));
  EXPECT_TRUE(tree.Properties().GetBool(CRKGroupTreeCtrl::CProperties::ePropShowCounts));
  EXPECT_FALSE(tree.IsSortBySequence());
  tree.Load(false, nullptr, 0);
  // By name without case, b comes before B2. An order by character code would put the capital
  // first and give A, B2, b, c.
  EXPECT_EQ(GroupTreeChildIds(tree, kSorted), (std::vector<UINT>{13, 12, 15, 14})) << "A b B2 c";
  // The special categories keep their negative sequences first.
  EXPECT_EQ(GroupTreeChildIds(tree, kAll).front(), kKeywords);
  // Picks the choice by its data value, not by its displayed text.
  ASSERT_TRUE(tree.Properties().VXPGetProperty(CRKGroupTreeCtrl::CProperties::ePropSortMode)->SetStringChoiceFromData(0x8001));
  CRKGroupTreeCtrl::StoreSettings(tree.Properties(), u"sorted");
  // The settings are stored under the tree's name first, then the event is handed straight to the
  // handler. The tree must reorder itself on that event, since no Load follows. The new order
  // differs from the name order at all four places, so an unchanged tree can't pass.
  tree.OnAppEvent(SAppEvent(CRKGroupTreeCtrl::kSettingsChangedEvent, &tree.Properties(), 0, 0, nullptr, nullptr, nullptr));
  EXPECT_TRUE(tree.IsSortBySequence());
  EXPECT_EQ(GroupTreeChildIds(tree, kSorted), (std::vector<UINT>{15, 13, 14, 12})) << "B2 A c b";
  for (int iconSize : {16, 24}) {
    VXPropertySchema::SStringChoiceItem choice;
    choice.Data = static_cast<DWORD>(iconSize);
    program.Setting(CAppSettings::ePrefTreeIconSize)->SetStringChoice(choice);
    // The changed icon size takes effect through ApplyColors, after which the tree must have a
    // complete image list at either size.
    tree.ApplyColors();
    CImageList* icons = tree.GetImageList(TVSIL_NORMAL);
    ASSERT_TRUE(icons) << iconSize;
    // The count is taken from the last icon's index, so an icon added after eIconAliasSealed needs
    // this line changed.
    EXPECT_EQ(icons->GetImageCount(), CRKGroupTreeCtrl::eIconAliasSealed + 1) << iconSize;
  }
  tree.DestroyWindow();
}
