// The database view's category tree following real engine changes through
// the main frame and the application's category model (events 28 to 32 as
// one table: after each the tree equals a tree built afresh from the
// changed model with the same branches open; a change to a category
// without an item leaves the tree as it was), a model reload by timer 4,
// and model events while the client is not shown only marking a reload.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/VXEvent.h"
#include "src/app/dbview/ViewPaneGroupTreeCtrl.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/tests/dbview/ViewPaneGroupTreeCtrlTestSupport.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "ui/WinUser.h"

namespace {


// The loaded items as text: category, label, children mark, open state
// and own colours, with the children in order.
std::string GroupEventsSnapshot(CViewPaneGroupTreeCtrl& tree, HTREEITEM item) {
  // Siblings follow one another and children are nested by recursion, so an open category 12 with
  // one leaf reads "12 Birds + open {13 Blackbird; }; ". Equal texts therefore mean equal ids,
  // labels, order, nesting, marks and colours. A null item gives an empty text.
  std::string text;
  for (; item; item = tree.GetNextSiblingItem(item)) {
    // An item without a node is written as category 0 instead of being followed through a null
    // pointer.
    const auto node = tree.GetNode(item);
    text += std::to_string(node ? node->CategoryId : 0) + " " + grouptreeviewtest::Utf8(tree.GetDisplayText(item));
    if (tree.ItemHasChildren(item)) text += " +";
    if (tree.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) text += " open";
    if (tree.GetItemColor(item) != CLR_DEFAULT) text += " fg" + std::to_string(tree.GetItemColor(item));
    // CLR_DEFAULT stands for no colour of its own and is left out; others are printed in decimal,
    // so 0x203040 reads " bg2109504".
    if (tree.GetItemBackColor(item) != CLR_DEFAULT) text += " bg" + std::to_string(tree.GetItemBackColor(item));
    // Children are written whenever they are loaded, even below a closed branch, so a difference
    // hidden from the user still shows up in the text.
    if (HTREEITEM child = tree.GetChildItem(item)) text += " {" + GroupEventsSnapshot(tree, child) + "}";
    text += "; ";
  }
  return text;
}

// Holds a running frame, a catalogue and one live tree. A test changes the engine, calls Deliver
// to pass the raised events on, then compares Snapshot with Rebuilt.
struct GroupEventsRig {
  GroupEventsRig() : db(framed.program.App(), framed.folder) {
    // The chain stops at the first failure, so the windows are created only over a working frame
    // and catalogue, and ready stays false otherwise.
    ready = framed.ready && db.ready &&
            host.CreateEx(0, nullptr, u"pane", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 700), nullptr, 0) &&
            tree.Create(kStyle, CRect(0, 0, 400, 700), &host, 1000);
    // The lambda keeps the address of this rig, so the rig must stay where it was built until the
    // destructor takes the listener out.
    framed.frame.SetAppEventListenerForTesting(appevents::Place::eIDPlate, [this](const SAppEvent& e) { tree.OnAppEvent(e); });
  }
  ~GroupEventsRig() {
    // The listener goes first, so no event can reach the tree while its window is being destroyed;
    // the child window then goes before its host.
    framed.frame.SetAppEventListenerForTesting(appevents::Place::eIDPlate, nullptr);
    if (tree.GetSafeHwnd()) tree.DestroyWindow();
    if (host.GetSafeHwnd()) host.DestroyWindow();
  }
  static constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS;

  // What the engine raised since the last look, through the application as
  // the database view's listener hands it on; only the events whose
  // category passes, when a test is given.
  void Deliver(const std::function<bool(const VXEvent&)>& only = {}) {
    // The events handed out live until the loop ends, which matters because each dispatch passes a
    // pointer to one. Events the test turns down are dropped, not kept for the next call.
    for (VXEvent& e : events.Take())
      if (!only || only(e))
        framed.program.App().DispatchAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &e), false);
  }
  std::string Snapshot() { return GroupEventsSnapshot(tree, tree.GetRootItem()); }
  // A second tree built from the model as it is now, opened where this one is.
  std::string Rebuilt() {
    // Only the view state is carried over. The second tree is not connected to the listener, so
    // its labels, order and colours can come only from the model.
    CTreeItemStateMap states;
    tree.SaveViewState(states);
    CViewPaneGroupTreeCtrl fresh(u"shared");
    // The text returned here can't equal a real snapshot, so a window that failed to open fails
    // the comparison.
    if (!fresh.Create(kStyle, CRect(0, 0, 400, 700), &host, 1001)) return "(no tree)";
    fresh.RestoreViewState(states);
    const std::string text = GroupEventsSnapshot(fresh, fresh.GetRootItem());
    fresh.DestroyWindow();
    return text;
  }
  CRKGroup5 Record(UINT id) {
    CRKGroup5 record;
    // A fatal assertion can't be used in a function that returns a value, so a failed read is
    // reported and the record is still returned.
    EXPECT_EQ(db.Engine().GetGroup(id, &record), 10001u) << id;
    return record;
  }

  // The order of these members matters: the catalogue is built from the frame's program, and the
  // event recorder from the catalogue's engine. Destruction runs the other way.
  appevents::Framed framed;
  grouptreeviewtest::Catalogue db;
  treemodelstest::EngineEvents events{db.Engine()};
  grouptreeviewtest::Host host;
  CViewPaneGroupTreeCtrl tree{u"shared"};
  bool ready = false;
};

}  // namespace

TEST(ViewPaneGroupTreeCtrlEvents, AfterEachChangeTheTreeEqualsOneBuiltAfreshFromTheChangedModel) {
  if (!testsupport::InFreshProcess()) return;
  GroupEventsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  CViewPaneGroupTreeCtrl& tree = rig.tree;
  CRKEngine5& engine = rig.db.Engine();
  const auto& ids = rig.db.ids;
  // Empties the recorder, so that the first Deliver hands on only what the first case causes.
  rig.events.Take();
  // Birds, Sorted and B-1-2 open; Cats and A loaded, never opened.
  tree.SelectGroups({ids.blackbird, ids.cats, ids.sortedChildren[1], ids.bigAt({1, 2, 3})});
  // Robin was not asked for; it is loaded because opening Birds to reach Blackbird loads all its
  // children.
  ASSERT_TRUE(tree.FindItemById(ids.robin));
  ASSERT_EQ(rig.Snapshot(), rig.Rebuilt()) << "the same tree before any change";

  // A fatal assertion inside one of these functions leaves only that function; the loop still goes
  // on to the comparison and the next case.
  struct Case {
    const char* change;
    std::function<void()> make;
    std::function<bool(const VXEvent&)> only;
    std::function<void()> check;
  };
  // Set by a case's make and read by its check through reference captures, so both must be
  // declared before the table.
  UINT added = 0, kitten = 0;
  // The cases share one catalogue and run in this order, each starting from what the last one
  // left. Cats, for example, gains a child, is renamed and is then moved away, so reordering rows
  // changes what they test.
  const Case cases[] = {
      {"added to an open branch (30)",
       [&] { added = rig.db.Add(u"Added", ids.birds); },
       {},
       [&] {
         ASSERT_TRUE(tree.FindItemById(added));
         EXPECT_EQ(tree.GetParentItem(tree.FindItemById(added)), tree.FindItemById(ids.birds));
       }},
      {"added below a branch never opened (30)",
       [&] { kitten = rig.db.Add(u"Kitten", ids.cats); },
       {},
       [&] {
         // Cats has an item but its children were never loaded, so the new child may show only
         // through the parent's children mark.
         EXPECT_FALSE(tree.FindItemById(kitten));
         EXPECT_TRUE(tree.ItemHasChildren(tree.FindItemById(ids.cats)));
       }},
      {"removed (31)", [&] { ASSERT_EQ(engine.RemoveGroup(ids.robin), 10001u); }, {},
       [&] { EXPECT_FALSE(tree.FindItemById(ids.robin)); }},
      {"renamed, its siblings sorted again (28)",
       [&] {
         CRKGroup5 cats = rig.Record(ids.cats);
         cats.Name() = u"Aardvarks";
         ASSERT_EQ(engine.SetGroup(&cats, 1, 0), 10001u);
       },
       {},
       [&] {
         const HTREEITEM animals = tree.FindItemById(ids.animals);
         EXPECT_EQ(tree.GetChildItem(animals), tree.FindItemById(ids.cats)) << "Aardvarks before Birds";
       }},
      {"moved to an open branch (32)",
       [&] { ASSERT_EQ(engine.MoveGroup(ids.blackbird, ids.animals, nullptr), 10001u); },
       {},
       [&] {
         EXPECT_EQ(tree.GetParentItem(tree.FindItemById(ids.blackbird)), tree.FindItemById(ids.animals));
         EXPECT_EQ(tree.GetSelectedCount(), 0u) << "a move clears the selection";
       }},
      {"moved from a branch never opened into an open one (32)",
       [&] { ASSERT_EQ(engine.MoveGroup(ids.bigAt({3, 4}), ids.animals, nullptr), 10001u); },
       {},
       [&] {
         ASSERT_TRUE(tree.FindItemById(ids.bigAt({3, 4})));
         EXPECT_EQ(tree.GetParentItem(tree.FindItemById(ids.bigAt({3, 4}))), tree.FindItemById(ids.animals));
         EXPECT_FALSE(tree.GetChildItem(tree.FindItemById(ids.bigAt({3, 4})))) << "its branch loads when it opens";
       }},
      {"moved below a branch never opened (32)",
       [&] { ASSERT_EQ(engine.MoveGroup(ids.cats, ids.sortedChildren[1], nullptr), 10001u); },
       {},
       [&] {
         // The item existed before the move. Its new parent's children are not loaded, so it has
         // to go, leaving just the mark on the parent.
         EXPECT_FALSE(tree.FindItemById(ids.cats));
         EXPECT_TRUE(tree.ItemHasChildren(tree.FindItemById(ids.sortedChildren[1])));
       }},
      {"a colour of its own (28 kind 512, 29)",
       [&] {
         CRKGroup5 birds = rig.Record(ids.birds);
         birds.ColorCodeSettings() = 1;
         birds.Flags() |= 0x2000;
         birds.BackColor() = COLORREF(0x203040);
         // 0x200 is the kind 512 in the case's name.
         ASSERT_EQ(engine.SetGroup(&birds, 0x200, 0), 10001u);
       },
       {},
       [&] { EXPECT_EQ(tree.GetItemBackColor(tree.FindItemById(ids.birds)), COLORREF(0x203040)); }},
      {"the children's order changed (28 kind 4)",
       [&] {
         CRKGroup5 c = rig.Record(ids.sortedChildren[2]);
         // The negative value puts the third child ahead of its siblings, which the check sees as
         // the first child.
         c.SortSequence() = -7;
         ASSERT_EQ(engine.SetGroup(&c, 0, 0), 10001u);
         CRKGroup5 sorted = rig.Record(ids.sorted);
         ASSERT_EQ(engine.SetGroup(&sorted, 4, 0), 10001u);
       },
       [&](const VXEvent& e) { return e.Data1() == ids.sorted; },
       [&] { EXPECT_EQ(tree.GetChildItem(tree.FindItemById(ids.sorted)), tree.FindItemById(ids.sortedChildren[2])); }},
      {"kinds 2 and 8 of a change", [&] {
         // Nothing visible should change here, so the check is empty and the comparison in the
         // loop is the whole test.
         CRKGroup5 b = rig.Record(ids.sortedChildren[0]);
         ASSERT_EQ(engine.SetGroup(&b, 2, 0), 10001u);
         ASSERT_EQ(engine.SetGroup(&b, 8, 0), 10001u);
       },
       {}, [] {}},
  };
  for (const Case& test : cases) {
    test.make();
    // The tree hears of the change only here, so this has to stand between make and check.
    rig.Deliver(test.only);
    test.check();
    EXPECT_EQ(rig.Snapshot(), rig.Rebuilt()) << test.change;
  }

  // A category without an item: only the repaint; its label changes nothing here.
  const std::string before = rig.Snapshot();
  const size_t items = tree.GetCount();
  const UINT unloaded = ids.bigAt({3, 4, 5, 6});
  // B-3-4 got an item when it was moved but was never opened, so this category two levels below it
  // is still not loaded.
  ASSERT_FALSE(tree.FindItemById(unloaded));
  CRKGroup5 leaf = rig.Record(unloaded);
  leaf.Name() = u"Renamed leaf";
  ASSERT_EQ(engine.SetGroup(&leaf, 1, 0), 10001u);
  rig.Deliver();
  EXPECT_EQ(tree.GetCount(), items);
  EXPECT_EQ(rig.Snapshot(), before);
}

TEST(ViewPaneGroupTreeCtrlEvents, AModelReloadRebuildsASecondLaterAndAHiddenClientOnlyMarksIt) {
  if (!testsupport::InFreshProcess()) return;
  GroupEventsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  CViewPaneGroupTreeCtrl& tree = rig.tree;
  const auto& ids = rig.db.ids;
  rig.events.Take();
  tree.SelectGroups({ids.blackbird});

  tree.OnAppEvent(SAppEvent(eGroupTreeRebuild, 0, 0));
  plat::ui::WindowTimerStateForTesting reload;
  ASSERT_TRUE(plat::ui::WindowTimerForTesting(tree.m_hWnd, CViewPaneGroupTreeCtrl::eTimerReload, &reload));
  EXPECT_EQ(reload.elapse, 1000u);
  // Taken before the timer can fire; a different root handle later is the sign that the tree was
  // rebuilt.
  const HTREEITEM oldRoot = tree.GetRootItem();
  // Waiting for Blackbird as well makes sure that the restored branch is loaded before the
  // selection is read.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return tree.GetRootItem() != oldRoot && tree.FindItemById(ids.blackbird); }));
  std::vector<UINT> selected;
  tree.GetSelectedIds(selected, false, 0);
  EXPECT_EQ(selected, std::vector<UINT>{ids.blackbird}) << "the view state kept";

  // The client is not the shown tab: the tree stays, a reload is due.
  tree.SetActiveForTesting(0);
  const std::string before = GroupEventsSnapshot(tree, tree.GetRootItem());
  // Birds is open, so a shown client would add the item at once, as in the table's first case;
  // here its absence is due to the client not being shown.
  const UINT added = rig.db.Add(u"Unseen", ids.birds);
  rig.Deliver();
  EXPECT_TRUE(tree.IsReloadPending());
  EXPECT_FALSE(tree.FindItemById(added));
  EXPECT_EQ(GroupEventsSnapshot(tree, tree.GetRootItem()), before);
}

TEST(ViewPaneGroupTreeCtrlEvents, ACategoryMadeHereBelowABranchNeverOpenedIsSelectedAndEditedOnceItOpens) {
  if (!testsupport::InFreshProcess()) return;
  GroupEventsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  CViewPaneGroupTreeCtrl& tree = rig.tree;
  const auto& ids = rig.db.ids;
  rig.events.Take();
  tree.SelectGroups({ids.robin});
  ASSERT_FALSE(tree.GetChildItem(tree.FindItemById(ids.robin)));
  // Must be set before the category is made and delivered. It serves one new category only, as the
  // second addition below shows.
  tree.SetSelectNewItem(true, true);
  const UINT made = rig.db.Add(u"Fledgling", ids.robin);
  rig.Deliver();
  const HTREEITEM item = tree.FindItemById(made);
  // Unlike Kitten in the table, this one gets an item below an unopened branch, because selecting
  // it requires the parent to be opened.
  ASSERT_TRUE(item);
  EXPECT_EQ(tree.GetParentItem(item), tree.FindItemById(ids.robin));
  EXPECT_TRUE(tree.GetItemState(tree.FindItemById(ids.robin), TVIS_EXPANDED) & TVIS_EXPANDED);
  std::vector<UINT> selected;
  tree.GetSelectedIds(selected, false, 0);
  EXPECT_EQ(selected, std::vector<UINT>{made});
  EXPECT_EQ(tree.GetFocusedItem(), item);
  plat::ui::WindowTimerStateForTesting edit;
  // Editing is put off to a timer; the test checks that it is armed and then stops it, so no label
  // edit begins.
  ASSERT_TRUE(plat::ui::WindowTimerForTesting(tree.m_hWnd, CViewPaneGroupTreeCtrl::eTimerEditNew, &edit));
  EXPECT_EQ(edit.elapse, 500u);
  ::KillTimer(tree.m_hWnd, CViewPaneGroupTreeCtrl::eTimerEditNew);
  // The next category made elsewhere is not selected.
  const UINT other = rig.db.Add(u"Nestling", ids.robin);
  rig.Deliver();
  // Robin is open by now, so the item must exist; the selection check below would prove nothing
  // without it.
  ASSERT_TRUE(tree.FindItemById(other));
  // The vector still holds the earlier id, so the comparison also relies on the call replacing its
  // contents.
  tree.GetSelectedIds(selected, false, 0);
  EXPECT_EQ(selected, std::vector<UINT>{made});
}
