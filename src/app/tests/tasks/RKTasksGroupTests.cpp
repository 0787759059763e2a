// The category task's edits of the tree on a catalogue the test writes,
// as one table of operation, code, the tree afterwards and whether the
// task went onto the undo stack, whose Undo brings the tree back: paths
// added (all new, partly existing, all existing, refused names), renames
// (to the same name too), removals of a sub-tree with the aliases of it
// and of several categories one below the other, copies as copy,
// reference and alias (an alias of an alias refused), moves, reorders
// before and after, invalid and duplicate names. Then what the table
// cannot show: a removed category's favourite-set reference coming back,
// the alias question declined, the reset of the order emptying the undo
// stack, and a transaction that cannot begin giving 17201 with nothing on
// the stack, also while a second connection holds the catalogue.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "GroupTasksTestSupport.h"
#include "engine/catalog/RKFavorite.h"
#include "sq/RKSQLite.h"
#include "sq/RKSQLiteTesting.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksGroup.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"

namespace {


// Events[Aa Bb Cc] People[Ann Bob] Places[Europe[Paris] Folks->People Friend->Ann], the
// children of Events made in the order Cc, Aa, Bb.
struct TasksGroupTree {
  // The top-level categories are listed before the test adds its own; Tree receives that list, and
  // the text then shows only the test's categories. Taken later, the list would contain Places,
  // Events and People too.
  explicit TasksGroupTree(CRKEngine5& engine) : engine(engine), special(grouptaskstest::TopLevel(engine)) {
    using grouptaskstest::Add;
    // Parents come before their children, because the map gives 0 for a name not yet stored, and 0
    // as parent means the top level. A line moved up would build a different tree without any
    // error.
    id["Places"] = Add(engine, u"Places", 0);
    id["Europe"] = Add(engine, u"Europe", id["Places"]);
    id["Paris"] = Add(engine, u"Paris", id["Europe"]);
    id["Events"] = Add(engine, u"Events", 0);
    id["Cc"] = Add(engine, u"Cc", id["Events"]);
    id["Aa"] = Add(engine, u"Aa", id["Events"]);
    id["Bb"] = Add(engine, u"Bb", id["Events"]);
    id["People"] = Add(engine, u"People", 0);
    id["Ann"] = Add(engine, u"Ann", id["People"]);
    id["Bob"] = Add(engine, u"Bob", id["People"]);
    // Aliases come last since they need their target's id. One points at People itself and the
    // other at its child Ann, so removing People has to deal with both kinds.
    id["Folks"] = Add(engine, u"Folks", id["Places"], 0, id["People"]);
    id["Friend"] = Add(engine, u"Friend", id["Places"], 0, id["Ann"]);
  }
  // Unlike the map's own brackets, at() throws for a misspelt name instead of returning 0, the top
  // level. The ids are collected once and used by all cases, so an undone removal has to bring a
  // category back under its old id: Bob is copied and moved after the case that removes People.
  UINT operator[](const std::string& name) { return id.at(name); }
  std::string Text() { return grouptaskstest::Tree(engine, special); }
  CRKEngine5& engine;
  const std::vector<UINT> special;
  std::map<std::string, UINT> id;
};

// Brackets hold the children, "->" names an alias's target and "=" after a name marks a reference.
// Siblings without a position of their own appear by name, which is why Cc, made first, stands
// last.
const char* const kTasksGroupInitial =
    "Events[Aa Bb Cc] People[Ann Bob] Places[Europe[Paris] Folks->People Friend->Ann]";

// One row of the table. Code and undoable are separate expectations because neither follows from
// the other: a path that exists already succeeds with 10001 and leaves nothing to undo, while
// "Sports|Sum@mer" fails with 10123 but has made Sports, which Undo must remove.
struct TasksGroupCase {
  const char* what;
  std::function<DWORD(CRKTaskGroup&, TasksGroupTree&)> run;
  DWORD code;
  std::string after;  // the tree afterwards
  bool undoable;
};

CString TasksGroupText(const char16_t* text) { return CString(text); }

}  // namespace

TEST(TaskGroup, EditsOfTheTreeAndTheirUndo) {
  if (!testsupport::InFreshProcess()) return;
  grouptaskstest::Program program(4);
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = program.Engine();
  TasksGroupTree tree(engine);
  ASSERT_EQ(tree.Text(), kTasksGroupInitial);
  // The space at the start here and the one at the end of rest let either piece be joined to the
  // changed part with single spaces between the top-level categories.
  const std::string places = " Places[Europe[Paris] Folks->People Friend->Ann]";
  const std::string rest = "Events[Aa Bb Cc] People[Ann Bob] ";
  // Receives the new category's id from AddGroup and CopyGroup. The cases share it and no check
  // reads it; the tree text shows the result instead.
  UINT made = 0;
  const std::vector<TasksGroupCase> cases = {
      {"a path of three new categories",
       [](CRKTaskGroup& t, TasksGroupTree&) { return t.AddGroups(0, {u"Sports|Winter|Ski"}, nullptr, false); }, 10001,
       std::string(kTasksGroupInitial) + " Sports[Winter[Ski]]", true},
      {"a path below existing categories",
       [](CRKTaskGroup& t, TasksGroupTree&) { return t.AddGroups(0, {u"Places|Europe|Rome"}, nullptr, false); }, 10001,
       rest + "Places[Europe[Paris Rome] Folks->People Friend->Ann]", true},
      {"a path whose parts all exist",
       [](CRKTaskGroup& t, TasksGroupTree&) { return t.AddGroups(0, {u"Places|Europe"}, nullptr, false); }, 10001,
       kTasksGroupInitial, false},
      {"a quoted bar stays in the name, which is refused",
       [](CRKTaskGroup& t, TasksGroupTree&) { return t.AddGroups(0, {u"\"Rock|Pop\""}, nullptr, false); }, 10123,
       kTasksGroupInitial, false},
      {"an at sign stops the path after what was made",
       [](CRKTaskGroup& t, TasksGroupTree&) { return t.AddGroups(0, {u"Sports|Sum@mer"}, nullptr, false); }, 10123,
       std::string(kTasksGroupInitial) + " Sports", true},
      {"an empty name",
       [&](CRKTaskGroup& t, TasksGroupTree&) { return t.AddGroup(0, TasksGroupText(u""), made, nullptr, false); },
       10123, kTasksGroupInitial, false},
      {"a name with a quotation mark",
       [&](CRKTaskGroup& t, TasksGroupTree&) { return t.AddGroup(0, TasksGroupText(u"a\"b"), made, nullptr, false); },
       10123, kTasksGroupInitial, false},
      {"a sibling's name",
       [&](CRKTaskGroup& t, TasksGroupTree& g) {
         // Europe is already a child of Places. A name taken by a sibling gives 10124, whereas a
         // name that is not allowed, such as an empty one or one with a quotation mark, gives
         // 10123.
         return t.AddGroup(g["Places"], TasksGroupText(u"Europe"), made, nullptr, false);
       },
       10124, kTasksGroupInitial, false},
      {"one new category",
       [&](CRKTaskGroup& t, TasksGroupTree& g) {
         return t.AddGroup(g["Events"], TasksGroupText(u"Dd"), made, nullptr, false);
       },
       10001, "Events[Aa Bb Cc Dd] People[Ann Bob]" + places, true},
      {"rename to the same name",
       [](CRKTaskGroup& t, TasksGroupTree& g) { return t.RenameGroup(g["Europe"], TasksGroupText(u"Europe")); },
       10001, kTasksGroupInitial, true},
      {"rename",
       [](CRKTaskGroup& t, TasksGroupTree& g) { return t.RenameGroup(g["Europe"], TasksGroupText(u"Continent")); },
       10001, rest + "Places[Continent[Paris] Folks->People Friend->Ann]", true},
      {"remove a sub-tree with an alias of it and of its child",
       [](CRKTaskGroup& t, TasksGroupTree& g) { return t.RemoveGroup(g["People"]); }, 10001,
       "Events[Aa Bb Cc] Places[Europe[Paris]]", true},
      {"remove a category and one below it",
       [](CRKTaskGroup& t, TasksGroupTree& g) { return t.RemoveGroups({g["Paris"], g["Europe"]}); }, 10001,
       rest + "Places[Folks->People Friend->Ann]", true},
      {"copy with the sub-categories",
       [&](CRKTaskGroup& t, TasksGroupTree& g) { return t.CopyGroup(g["Europe"], g["Events"], made, 1, nullptr); },
       10001, "Events[Aa Bb Cc Europe[Paris]] People[Ann Bob]" + places, true},
      {"copy as a reference, named",
       [&](CRKTaskGroup& t, TasksGroupTree& g) {
         // The fourth argument chooses the kind of copy: 1 brings the sub-categories, 2 makes a
         // reference and 4 an alias. The reference appears as "Europe2=" without Paris. The name
         // is passed by pointer, so it needs a variable that lives through the call; nullptr keeps
         // the source's name.
         const CString name(u"Europe2");
         return t.CopyGroup(g["Europe"], 1, made, 2, &name);
       },
       10001, "Europe2= " + std::string(kTasksGroupInitial), true},
      {"copy as an alias",
       [&](CRKTaskGroup& t, TasksGroupTree& g) { return t.CopyGroup(g["Bob"], g["Events"], made, 4, nullptr); },
       10001, "Events[Aa Bb Bob->Bob Cc] People[Ann Bob]" + places, true},
      {"an alias of an alias",
       [&](CRKTaskGroup& t, TasksGroupTree& g) { return t.CopyGroup(g["Friend"], g["Events"], made, 4, nullptr); },
       10160, kTasksGroupInitial, false},
      {"a copy under a sibling's name",
       [&](CRKTaskGroup& t, TasksGroupTree& g) {
         // Events already has a Bb, so the copy of Aa is refused before anything is made.
         const CString name(u"Bb");
         return t.CopyGroup(g["Aa"], g["Events"], made, 0, &name);
       },
       10124, kTasksGroupInitial, false},
      {"move to the top with a new name",
       [](CRKTaskGroup& t, TasksGroupTree& g) {
         // Parent and name change in one call, and one Undo has to put both back. Lutetia sorts
         // between Events and People, and Europe, now without children, loses its brackets.
         const CString name(u"Lutetia");
         return t.MoveGroup(g["Paris"], 0, &name);
       },
       10001, "Events[Aa Bb Cc] Lutetia People[Ann Bob] Places[Europe Folks->People Friend->Ann]", true},
      {"move below another category",
       [](CRKTaskGroup& t, TasksGroupTree& g) { return t.MoveGroup(g["Bob"], g["Events"], nullptr); }, 10001,
       "Events[Aa Bb Bob Cc] People[Ann]" + places, true},
      {"reorder the last before the first",
       [](CRKTaskGroup& t, TasksGroupTree& g) { return t.ReorderGroup(g["Cc"], g["Aa"], true); }, 10001,
       "Events[Cc Aa Bb] People[Ann Bob]" + places, true},
      {"reorder the first after the last",
       [](CRKTaskGroup& t, TasksGroupTree& g) { return t.ReorderGroup(g["Aa"], g["Cc"], false); }, 10001,
       "Events[Bb Cc Aa] People[Ann Bob]" + places, true},
      {"reorder a middle one before the first",
       [](CRKTaskGroup& t, TasksGroupTree& g) { return t.ReorderGroup(g["Bb"], g["Aa"], true); }, 10001,
       "Events[Bb Aa Cc] People[Ann Bob]" + places, true},
      {"record the properties before a change",
       [](CRKTaskGroup& t, TasksGroupTree& g) { return t.UpdateProperties(g["Aa"]); }, 10001, kTasksGroupInitial,
       true},
  };
  CRKTaskManager& manager = program.Manager();
  for (const TasksGroupCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case depends on the one before having been undone, so a tree that differs here ends
    // the test.
    ASSERT_EQ(tree.Text(), kTasksGroupInitial);
    auto* task = new CRKTaskGroup(false);
    // EXPECT, not ASSERT, so that a wrong code does not leave the function before the task has
    // been handed to the manager.
    EXPECT_EQ(c.run(*task, tree), c.code);
    EXPECT_EQ(tree.Text(), c.after);
    EXPECT_EQ(task->CanUndo(), c.undoable);
    manager.Add(task);
    // A task that cannot be undone is still passed to Add, which must leave it off the stack. The
    // length is never above 1, because each undoable case is undone before the next begins.
    ASSERT_EQ(manager.UndoQueueLength(), c.undoable ? 1u : 0u);
    // Nothing needs restoring here: every case that cannot be undone expects the initial tree.
    if (!c.undoable) continue;
    EXPECT_TRUE(manager.Undo());
    EXPECT_EQ(tree.Text(), kTasksGroupInitial) << "after Undo";
  }
}

// Two favourites share Ann, who goes when her parent People is removed. The first also refers to
// Places and survives with that reference alone; the second has nothing left and disappears from
// the set.
TEST(TaskGroup, ARemovedCategoryTakesItsFavouriteReferenceAndGivesItBackOnUndo) {
  if (!testsupport::InFreshProcess()) return;
  grouptaskstest::Program program(4);
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = program.Engine();
  TasksGroupTree tree(engine);
  CRKFavoriteSet set;
  set.Name() = u"Mine";
  CRKFavorite people, ann;
  people.Data().Type = CRKFavorite::eTypeGroup;
  people.Data().IDs = {tree["Ann"], tree["Places"]};
  ann.Data().Type = CRKFavorite::eTypeGroup;
  ann.Data().IDs = {tree["Ann"]};
  set.Favorites() = {people, ann};
  ASSERT_EQ(engine.AddFavoriteSet(&set, 0), 10001u);
  // Loads the set from the engine on each call; the local set is never updated by the task and
  // would show the old references.
  const auto references = [&] {
    CRKFavoriteSet stored;
    EXPECT_EQ(engine.GetFavoriteSet(set.Oid(), &stored), 10001u);
    std::vector<std::vector<UINT>> ids;
    for (const CRKFavorite& favorite : stored.Favorites()) ids.push_back(favorite.Data().IDs);
    return ids;
  };
  const std::vector<std::vector<UINT>> before = references();

  auto* task = new CRKTaskGroup(false);
  // A task made with false puts no question about the aliases and removes them with the category.
  ASSERT_EQ(task->RemoveGroup(tree["People"]), 10001u);
  EXPECT_EQ(references(), (std::vector<std::vector<UINT>>{{tree["Places"]}})) << "a favourite left without references goes";
  EXPECT_EQ(task->GetBackupCount(), 5u) << "People, Ann, Bob and the two aliases";
  // Counted apart from the five category backups. A single Undo of the outer task has to bring
  // back the tree and the references alike.
  EXPECT_EQ(task->SubTasks().size(), 1u);
  program.Manager().Add(task);
  ASSERT_TRUE(program.Manager().Undo());
  EXPECT_EQ(references(), before);
  EXPECT_EQ(tree.Text(), kTasksGroupInitial);
}

TEST(TaskGroup, TheAliasQuestionDeclinedRemovesNothing) {
  if (!testsupport::InFreshProcess()) return;
  // 7 is the Windows value for the No button; the recorded message box below ends with it.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "7");
  grouptaskstest::Program program(4);
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = program.Engine();
  TasksGroupTree tree(engine);
  // Made with true, the task is interactive, which is what brings up the question.
  CRKTaskGroup task(true);
  DWORD code = 0;
  const std::string said =
      appevents::Said(program.framed.folder, [&] { code = task.RemoveGroup(tree["People"]); });
  // Declining has a code of its own, 10010, which is neither the 10001 of success nor one of the
  // codes for a refused name.
  EXPECT_EQ(code, 10010u);
  EXPECT_EQ(said, "MessageBox []: Delete the aliases too? -> 7\n");
  EXPECT_FALSE(task.CanUndo());
  EXPECT_EQ(tree.Text(), kTasksGroupInitial);
}

// A reset sorts by name (or drops the sequence numbers) and is never
// undone; the tasks before it go first, even when the reset then fails:
// their undo would put back positions the reset made wrong.
TEST(TaskGroup, ResettingTheOrderSortsByNameEmptiesTheUndoStackAndIsNeverUndoable) {
  if (!testsupport::InFreshProcess()) return;
  grouptaskstest::Program program(4);
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = program.Engine();
  TasksGroupTree tree(engine);
  CRKTaskManager& manager = program.Manager();
  auto* earlier = new CRKTaskGroup(false);
  // Gives the stack an entry, so that its emptying by the reset can be seen. The rename therefore
  // stays, and Bob appears as Robert from here on.
  ASSERT_EQ(earlier->RenameGroup(tree["Bob"], CString(u"Robert")), 10001u);
  manager.Add(earlier);
  ASSERT_EQ(manager.UndoQueueLength(), 1u);

  // Out of name order first: Cc, Aa, Bb numbered 1, 2, 3.
  ASSERT_EQ(engine.ReorderGroup(tree["Cc"], tree["Aa"], true), 10001u);
  const std::string manual = "Events[Cc#1 Aa#2 Bb#3] People[Ann Robert] Places[Europe[Paris] Folks->People Friend->Ann]";
  ASSERT_EQ(grouptaskstest::Tree(engine, tree.special, true), manual);

  auto* task = new CRKTaskGroup(false);
  // The reset numbers from zero, and the first child is shown without a number: Cc#1 Aa#2 Bb#3
  // becomes Aa Bb#1 Cc#2. People had no numbers before and gets them as well, hence Robert#1.
  EXPECT_EQ(task->ResetGroupOrder({tree["Events"], tree["People"]}, VXStringHelper::eCompareOrdinal), 10001u);
  EXPECT_FALSE(task->CanUndo());
  // Checked before Add, which shows that the reset itself empties the stack, not the adding of its
  // task.
  EXPECT_EQ(manager.UndoQueueLength(), 0u) << "the earlier rename can no longer be undone";
  manager.Add(task);
  EXPECT_EQ(manager.UndoQueueLength(), 0u);
  EXPECT_EQ(grouptaskstest::Tree(engine, tree.special, true),
            "Events[Aa Bb#1 Cc#2] People[Ann Robert#1] Places[Europe[Paris] Folks->People Friend->Ann]");

  // Numbers the children of Events by hand again, so that there is an order for the next reset to
  // drop.
  ASSERT_EQ(engine.ReorderGroup(tree["Cc"], tree["Aa"], true), 10001u);
  CRKTaskGroup sequences(false);
  // With this mode the sequence numbers are removed instead of being assigned by name. Only Events
  // is passed, so Robert keeps his #1.
  EXPECT_EQ(sequences.ResetGroupOrder({tree["Events"]}, static_cast<VXStringHelper::ECompareMode>(32768)), 10001u);
  EXPECT_EQ(grouptaskstest::Tree(engine, tree.special, true),
            "Events[Aa Bb Cc] People[Ann Robert#1] Places[Europe[Paris] Folks->People Friend->Ann]");
  EXPECT_FALSE(sequences.CanUndo());

  // A reset that fails (a category that does not exist) empties the stack too.
  auto* later = new CRKTaskGroup(false);
  ASSERT_EQ(later->RenameGroup(tree["Ann"], CString(u"Anna")), 10001u);
  manager.Add(later);
  ASSERT_EQ(manager.UndoQueueLength(), 1u);
  CRKTaskGroup failing(false);
  // Any code but success will do here; what matters is that the rename of Ann has left the stack
  // although nothing was reset.
  EXPECT_NE(failing.ResetGroupOrder({999999u}, VXStringHelper::eCompareOrdinal), 10001u);
  EXPECT_EQ(manager.UndoQueueLength(), 0u);
  EXPECT_FALSE(failing.CanUndo());
}

TEST(TaskGroup, ATransactionThatCannotBeginGives17201AndNothingOnTheStack) {
  if (!testsupport::InFreshProcess()) return;
  grouptaskstest::Program program(4);
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = program.Engine();
  TasksGroupTree tree(engine);
  CRKTaskManager& manager = program.Manager();
  UINT made = 0;
  const CString name(u"New");
  struct Case {
    const char* what;
    std::function<DWORD(CRKTaskGroup&)> run;
  };
  // The arguments name existing categories and allowed new names, so a call that got past the
  // start of its transaction would answer with some code other than 17201.
  const std::vector<Case> cases = {
      {"AddGroup", [&](CRKTaskGroup& t) { return t.AddGroup(0, name, made, nullptr, false); }},
      {"AddGroups", [&](CRKTaskGroup& t) { return t.AddGroups(0, {u"A|B"}, nullptr, false); }},
      {"RenameGroup", [&](CRKTaskGroup& t) { return t.RenameGroup(tree["Aa"], name); }},
      {"RemoveGroup", [&](CRKTaskGroup& t) { return t.RemoveGroup(tree["People"]); }},
      {"RemoveGroups", [&](CRKTaskGroup& t) { return t.RemoveGroups({tree["Aa"], tree["Bb"]}); }},
      {"UpdateProperties", [&](CRKTaskGroup& t) { return t.UpdateProperties(tree["Aa"]); }},
      {"CopyGroup", [&](CRKTaskGroup& t) { return t.CopyGroup(tree["Aa"], 1, made, 0, nullptr); }},
      {"MoveGroup", [&](CRKTaskGroup& t) { return t.MoveGroup(tree["Aa"], 0, nullptr); }},
      {"ReorderGroup", [&](CRKTaskGroup& t) { return t.ReorderGroup(tree["Aa"], tree["Cc"], true); }},
      {"ResetGroupOrder",
       [&](CRKTaskGroup& t) { return t.ResetGroupOrder({tree["Events"]}, VXStringHelper::eCompareOrdinal); }},
  };
  {
    // A reading scope of the engine's own thread refuses every write scope at once.
    CSQLiteTransaction reading(&engine.DB(), false, u"a reader of the test", __LINE__);
    ASSERT_TRUE(reading.BeginTrans(false, true));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // A new task for each call, so that no backup from an earlier one can influence CanUndo.
      auto* task = new CRKTaskGroup(false);
      EXPECT_EQ(c.run(*task), 17201u);
      EXPECT_FALSE(task->CanUndo());
      manager.Add(task);
      EXPECT_EQ(manager.UndoQueueLength(), 0u);
    }
    reading.Rollback();
  }
  // One comparison covers all ten calls, since none of them may have written anything.
  EXPECT_EQ(tree.Text(), kTasksGroupInitial);

  // An undo that cannot begin says so: the stacks are emptied, nothing undone half.
  auto* added = new CRKTaskGroup(false);
  // Has to succeed before the reader begins, as there must be something on the stack whose undo
  // can then be refused.
  ASSERT_EQ(added->AddGroups(0, {u"Sports|Winter"}, nullptr, false), 10001u);
  manager.Add(added);
  {
    CSQLiteTransaction reading(&engine.DB(), false, u"a reader of the test", __LINE__);
    ASSERT_TRUE(reading.BeginTrans(false, true));
    // A failed Undo does not keep the task for another try: the stack is empty afterwards and
    // Sports[Winter] stays in the tree, also for the last check of the test.
    EXPECT_FALSE(manager.Undo());
    reading.Rollback();
  }
  EXPECT_EQ(manager.UndoQueueLength(), 0u);
  EXPECT_EQ(tree.Text(), std::string(kTasksGroupInitial) + " Sports[Winter]");

  // A second connection that holds the catalogue's write lock beyond the busy time.
  CRKSQLite other;
  ASSERT_EQ(other.Open(engine.DB().GetFileName().GetString(), 1, false, true, true, 1), 0);
  // Declared after the connection it uses, so it is destroyed first, while that connection is
  // still open.
  CSQLiteTransaction holding(&other, false, u"the test's second connection", __LINE__);
  ASSERT_TRUE(holding.BeginTrans());
  // The engine waits a fifth of a second for the lock, not the program's fifteen.
  const DWORD busy = plat::sq::SetBusyTimeForTesting(engine.DB(), 200);
  auto* task = new CRKTaskGroup(false);
  // The same code as for the reader on the engine's own connection; callers cannot tell from it
  // which of the two stood in the way.
  EXPECT_EQ(task->AddGroups(0, {u"Held|Out"}, nullptr, false), 17201u);
  plat::sq::SetBusyTimeForTesting(engine.DB(), busy);
  manager.Add(task);
  EXPECT_EQ(manager.UndoQueueLength(), 0u);
  holding.Rollback();
  EXPECT_EQ(tree.Text(), std::string(kTasksGroupInitial) + " Sports[Winter]");
}
