// The category task's file assignment on a catalogue the test writes, with
// version relations (masters 1..500, each with the version 5000 + its id):
// 5,000 files assigned at once to a keyword category and a plain one and
// undone, the category files and the keyword rows of the metadata store
// back exactly; the single-category forms with and without version
// propagation, through an alias and for Empty, as a table undone row by
// row; the multi-category UnAssign with no category answering false and
// changing nothing; a category whose store fails in the middle of a
// multi-category Assign rolling everything back. Then the data-driven
// categories: a definition stored and undone, two refreshed with Cancel
// after the first, which stays refreshed, a refresh refused while the
// catalogue is held (the busy message for an interactive task, none for a
// script's), a definition removed and undone; and the category of a
// keyword found, or a beep.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GroupTasksTestSupport.h"
#include "base/BitVector.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "sq/RKSQLite.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksGroup.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"

namespace {

// Each test builds its own catalogue in a fresh process, runs CRKTaskGroup calls on it and then
// reads the outcome back through the engine, so a task's answer is checked against what was
// stored. Setup goes straight to the engine and so leaves nothing on the undo stack. Tasks whose
// undo runs through the manager are made with new and handed over with Add; the others are locals,
// never added, and are undone by their own Undo if at all. Files, keyword rows and sub-trees are
// compared whole, as ascending lists or as text, which also catches entries that should not be
// there.
constexpr UINT kAssignFiles = 5500;
constexpr UINT kAssignMasters = 500;
// The version of master m is file 5000 + m, so the pairs run from 1 and 5001 up to 500 and 5500.
// The last one is exactly kAssignFiles; raising kAssignMasters without raising that count too
// would relate files the catalogue does not have.
constexpr UINT kAssignVersionOffset = 5000;
constexpr DWORD kAssignKeywordCategory = 0x20000 | 0x8000 | 0x20;

// Both ends are included: AssignRange(1, 10) gives ten ids, and a last below first gives none. The
// ids ascend, as the lists they are compared with do. The largest UINT as last would never end the
// loop, since id wraps to 0.
std::vector<UINT> AssignRange(UINT first, UINT last) {
  std::vector<UINT> ids;
  for (UINT id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

// 10001 is the engine's code for success. The check is an EXPECT because the ASSERT forms can only
// be used in functions returning void; after a failure the caller still gets whatever the list
// holds, with the category's id in the message.
std::vector<UINT> AssignFilesOf(CRKEngine5& engine, UINT group) {
  std::vector<UINT> files;
  EXPECT_EQ(engine.GetGroupFiles(group, files), 10001u) << group;
  return files;
}

// The files whose hierarchical keywords hold the text, as the store's table has them.
std::vector<UINT> AssignKeywordFiles(CRKEngine5& engine, const char16_t* keyword) {
  std::vector<UINT> ids;
  CRKSQLite::CStatement statement(&engine.DB());
  // This reads the metadata store's own rows, not the category's file list, so a task that updated
  // only one of the two is noticed. ORDER BY is what makes the result comparable with AssignRange.
  EXPECT_EQ(statement.Prepare(u"SELECT oid FROM md_tag_data WHERE tag_oid = ?1 AND tdata = ?2 ORDER BY oid"), 0);
  statement.BindInt(1, engine.Metabase().GetTagOid(mbslot::kHierarchicalKeywords));
  statement.BindString(2, keyword);
  statement.ExecuteAndFetch(ids);
  return ids;
}

// A version definition that propagates every category; masters 1..500.
UINT AssignVersions(CRKEngine5& engine) {
  SRelationDef def;
  def.Name = u"Versions";
  def.Type = eRelationVersion;
  def.Attributes = CRKTaskGroup::kVersionMask;
  def.Categories = {{1, CRKRelationManager::eCategoryInclude}};
  EXPECT_TRUE(engine.RelationManager().AddDef(def));
  for (UINT master = 1; master <= kAssignMasters; ++master)
    EXPECT_TRUE(engine.RelationManager().CreateManualRelation(master, kAssignVersionOffset + master, def.Oid));
  // Nothing here sets Oid, so the value comes from AddDef, which therefore has to run before the
  // relations that name the definition.
  return def.Oid;
}

// The catalogue shared by the assignment tests. A constructor cannot use ASSERT, so when the
// program is not ready it returns early with all three category ids still 0; each test must assert
// program.ready before it uses them.
struct AssignCatalogue {
  AssignCatalogue() : program(kAssignFiles) {
    if (!program.ready) return;
    CRKEngine5& engine = program.Engine();
    AssignVersions(engine);
    grouptaskstest::DefineKeywordsRoot(engine);
    animals = grouptaskstest::Add(engine, u"Animals", 3, kAssignKeywordCategory);
    plain = grouptaskstest::Add(engine, u"Plain", 0);
    // The last argument is the target: PlainToo is an alias of Plain, so Plain has to exist first.
    alias = grouptaskstest::Add(engine, u"PlainToo", 0, 0, plain);
    EXPECT_EQ(engine.AddGroupFiles(animals, AssignRange(1, 10), true, 0), 10001u);
    // 5001 is the version of master 1, but 5002 and 5003, the versions of 2 and 3, are absent. An
    // undo that worked the list out again from the relations instead of restoring it would add
    // them and fail the comparison.
    EXPECT_EQ(engine.AddGroupFiles(plain, std::vector<UINT>{1, 2, 3, 5001}, true, 0), 10001u);
  }
  CRKEngine5& Engine() { return program.Engine(); }
  grouptaskstest::Program program;
  UINT animals = 0, plain = 0, alias = 0;
};

}  // namespace

// The propagation option is not set here, so the test relies on it being on in a new catalogue.
// Masters 1 to 500 are among the 5,000 assigned files and bring 5001 to 5500 into Plain, 5,500
// files in all, while Animals stops at 5000.
TEST(TaskGroupAssign, FiveThousandFilesWithTheirVersionsAndTheUndo) {
  if (!testsupport::InFreshProcess()) return;
  AssignCatalogue catalogue;
  ASSERT_TRUE(catalogue.program.ready);
  CRKEngine5& engine = catalogue.Engine();
  // Confirms that the setup reached the keyword rows; without it, the same comparison after Undo
  // would say little.
  ASSERT_EQ(AssignKeywordFiles(engine, u"Animals"), AssignRange(1, 10));
  const std::vector<UINT> plainBefore = AssignFilesOf(engine, catalogue.plain);

  auto* task = new CRKTaskGroup(false);
  ASSERT_TRUE(task->Assign({catalogue.animals, catalogue.plain}, AssignRange(1, 5000), nullptr, 0));
  // A keyword category is generated, which relations never propagate.
  EXPECT_EQ(AssignFilesOf(engine, catalogue.animals), AssignRange(1, 5000));
  EXPECT_EQ(AssignKeywordFiles(engine, u"Animals"), AssignRange(1, 5000));
  EXPECT_EQ(AssignFilesOf(engine, catalogue.plain), AssignRange(1, 5500)) << "the versions follow their masters";
  // One backup for each category, however many files it receives.
  EXPECT_EQ(task->GetBackupCount(), 2u);
  catalogue.program.Manager().Add(task);
  ASSERT_TRUE(catalogue.program.Manager().Undo());
  EXPECT_EQ(AssignFilesOf(engine, catalogue.animals), AssignRange(1, 10));
  EXPECT_EQ(AssignKeywordFiles(engine, u"Animals"), AssignRange(1, 10));
  EXPECT_EQ(AssignFilesOf(engine, catalogue.plain), plainBefore);
}

TEST(TaskGroupAssign, TheSingleCategoryFormsFollowVersionsAndAreUndone) {
  if (!testsupport::InFreshProcess()) return;
  AssignCatalogue catalogue;
  ASSERT_TRUE(catalogue.program.ready);
  CRKEngine5& engine = catalogue.Engine();
  // Has to match what AssignCatalogue puts into Plain, since every case starts from it and must
  // return to it.
  const std::vector<UINT> before{1, 2, 3, 5001};
  struct Case {
    const char* what;
    int option71;
    std::function<bool(CRKTaskGroup&)> run;
    std::vector<UINT> after;  // the files of Plain
  };
  const UINT plain = catalogue.plain, alias = catalogue.alias;
  // Expected lists ascend, so 5004, the version of 4, comes last. File 600 lies above the 500
  // masters and has no version to bring. Taking out master 1 takes 5001 along, leaving {2, 3},
  // unless propagation is off.
  const std::vector<Case> cases = {
      {"a master brings its version", 1, [&](CRKTaskGroup& t) { return t.Assign(plain, {4}); }, {1, 2, 3, 4, 5001, 5004}},
      {"a file of no relation comes alone", 1, [&](CRKTaskGroup& t) { return t.Assign(plain, {600}); },
       {1, 2, 3, 600, 5001}},
      {"without propagation the master comes alone", 0, [&](CRKTaskGroup& t) { return t.Assign(plain, {4}); },
       {1, 2, 3, 4, 5001}},
      {"through an alias into its target", 1, [&](CRKTaskGroup& t) { return t.Assign(alias, {4}); },
       {1, 2, 3, 4, 5001, 5004}},
      {"a master leaves with its version", 1, [&](CRKTaskGroup& t) { return t.UnAssign(plain, {1}); }, {2, 3}},
      {"without propagation the version stays", 0, [&](CRKTaskGroup& t) { return t.UnAssign(plain, {1}); },
       {2, 3, 5001}},
      {"emptied", 1, [&](CRKTaskGroup& t) { return t.Empty(plain); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The option is stored in the catalogue and outlasts the case, so each case sets it, before
    // its task is made.
    engine.VXPGetProperty(CRKTaskGroup::kOptionVersionPropagation)->SetInt(c.option71);
    // All cases share one catalogue. If an undo left something behind, the ASSERT ends the test
    // here rather than letting the later cases fail for a reason that is not theirs.
    ASSERT_EQ(AssignFilesOf(engine, plain), before);
    auto* task = new CRKTaskGroup(false);
    EXPECT_TRUE(c.run(*task));
    EXPECT_EQ(AssignFilesOf(engine, plain), c.after);
    catalogue.program.Manager().Add(task);
    ASSERT_EQ(catalogue.program.Manager().UndoQueueLength(), 1u);
    EXPECT_TRUE(catalogue.program.Manager().Undo());
    EXPECT_EQ(AssignFilesOf(engine, plain), before) << "after Undo";
  }
}

TEST(TaskGroupAssign, AMultiCategoryCallThatCannotFinishChangesNothing) {
  if (!testsupport::InFreshProcess()) return;
  AssignCatalogue catalogue;
  ASSERT_TRUE(catalogue.program.ready);
  CRKEngine5& engine = catalogue.Engine();
  const std::vector<UINT> animals = AssignFilesOf(engine, catalogue.animals);
  const std::vector<UINT> plain = AssignFilesOf(engine, catalogue.plain);
  {
    SCOPED_TRACE("UnAssign from no category");
    CRKTaskGroup task(false);
    // The two empty calls differ: UnAssign without a category answers false and cannot be undone,
    // whereas Assign without one answers true and can.
    EXPECT_FALSE(task.UnAssign({}, {1, 2}, 0));
    EXPECT_FALSE(task.CanUndo());
    EXPECT_EQ(task.GetBackupCount(), 0u);
  }
  {
    SCOPED_TRACE("Assign to no category");
    CRKTaskGroup task(false);
    EXPECT_TRUE(task.Assign({}, {1, 2}, nullptr, 0));
    EXPECT_TRUE(task.CanUndo()) << "undoable, with nothing to take back";
    EXPECT_TRUE(task.Undo());
  }
  {
    SCOPED_TRACE("a category whose store fails after two were assigned");
    const UINT refusing = grouptaskstest::Add(engine, u"Refusing", 0);
    CString trigger;
    // The category's id is written into the text because SQLite allows no bound parameters in a
    // trigger. ABORT takes back only the failing statement and leaves the transaction open, so the
    // rows already written for Animals and Plain disappear only if the task rolls back.
    trigger.Format(u"CREATE TRIGGER refuse_group BEFORE UPDATE ON b4trkc4 WHEN NEW.oid = %u "
                   u"BEGIN SELECT RAISE(ABORT, 'refused'); END",
                   refusing);
    ASSERT_EQ(engine.DB().Execute(trigger.GetString()), 0);
    CRKTaskGroup task(false);
    // Files 20 to 30 are in neither Animals nor Plain beforehand, so any that stayed would show.
    // The refusing category comes last, after the other two have been assigned.
    EXPECT_FALSE(task.Assign({catalogue.animals, catalogue.plain, refusing}, AssignRange(20, 30), nullptr, 0));
    EXPECT_FALSE(task.CanUndo());
    ASSERT_EQ(engine.DB().Execute(u"DROP TRIGGER refuse_group"), 0);
    EXPECT_TRUE(AssignFilesOf(engine, refusing).empty());
  }
  // These checks stand after all three blocks because none of them may change either category.
  EXPECT_EQ(AssignFilesOf(engine, catalogue.animals), animals);
  EXPECT_EQ(AssignKeywordFiles(engine, u"Animals"), animals);
  EXPECT_EQ(AssignFilesOf(engine, catalogue.plain), plain);
}

namespace {

// A definition of one level over the hierarchical keywords.
VXDataGrouper::SData AssignKeywordDefinition(CRKEngine5& engine) {
  VXDataGrouper::SData data;
  VXDataGrouper::SLevel level;
  level.tag = engine.Metabase().GetTagOid(mbslot::kHierarchicalKeywords);
  level.flags = VXDataGrouper::SLevel::eEnabled | VXDataGrouper::SLevel::eTrimBlanks;
  data.levels.push_back(level);
  return data;
}

// Reads the record anew on every call, so the text shows the present state: "First[Cats Dogs]"
// with children, a bare "Second" without.
std::string AssignChildren(CRKEngine5& engine, UINT id) {
  return grouptaskstest::Subtree(engine, grouptaskstest::Record(engine, id), false);
}

}  // namespace

TEST(TaskGroupAssign, DataDrivenCategoriesAreDefinedRefreshedCancelledAndRemoved) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1");
  grouptaskstest::Program program(6);
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = program.Engine();
  VXDataGrouperManager& grouper = *engine.DataGrouperManager();
  grouptaskstest::DefineKeywordsRoot(engine);
  const UINT cats = grouptaskstest::Add(engine, u"Cats", 3, kAssignKeywordCategory);
  const UINT dogs = grouptaskstest::Add(engine, u"Dogs", 3, kAssignKeywordCategory);
  // Files 1 to 3 carry the two keywords from which a refresh makes the sub-categories Cats and
  // Dogs.
  ASSERT_EQ(engine.AddGroupFiles(cats, std::vector<UINT>{1, 2}, true, 0), 10001u);
  ASSERT_EQ(engine.AddGroupFiles(dogs, std::vector<UINT>{3}, true, 0), 10001u);
  const UINT first = grouptaskstest::Add(engine, u"First", 0);
  const UINT second = grouptaskstest::Add(engine, u"Second", 0);

  {
    SCOPED_TRACE("a definition stored and undone");
    CRKTaskGroup task(false);
    EXPECT_TRUE(task.UpdateDDDef(first, AssignKeywordDefinition(engine)));
    VXDataGrouper::SData stored;
    EXPECT_TRUE(grouper.GetGroupData(first, stored));
    EXPECT_TRUE(task.CanUndo());
    EXPECT_TRUE(task.Undo());
    EXPECT_FALSE(grouper.GetGroupData(first, stored));
  }
  // These tasks end with the loop body and are never undone, so both definitions stay for the
  // blocks below.
  for (UINT id : {first, second}) {
    CRKTaskGroup task(false);
    ASSERT_TRUE(task.UpdateDDDef(id, AssignKeywordDefinition(engine)));
  }
  {
    SCOPED_TRACE("Cancel after the first of two");
    CRKTaskGroup task(true);
    std::vector<UINT> refreshed;
    std::vector<int> positions;
    // The hook runs after each refreshed category. SendMessageW returns only once the dialog has
    // handled Cancel, so the cancellation is in place before the task turns to the second
    // category.
    task.SetAfterRefreshForTesting([&](UINT id) {
      refreshed.push_back(id);
      CRKProgressDialog* dialog = task.GetProgressDialog();
      // Inside the lambda a failed ASSERT leaves only the lambda, not the test.
      ASSERT_NE(dialog, nullptr);
      positions.push_back(dialog->GetPos());
      ::SendMessageW(dialog->GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
    });
    std::string said;
    bool result = false;
    said = appevents::Said(program.framed.folder, [&] { result = task.RefreshDD({first, second}, nullptr); });
    EXPECT_TRUE(result) << "the last refresh that ran succeeded";
    EXPECT_EQ(said, "");
    EXPECT_EQ(refreshed, std::vector<UINT>{first});
    EXPECT_EQ(positions, std::vector<int>{0});
    EXPECT_EQ(task.GetProgressDialog(), nullptr) << "the dialog lives while the refresh runs";
    EXPECT_FALSE(task.CanUndo());
    EXPECT_EQ(AssignChildren(engine, first), "First[Cats Dogs]");
    EXPECT_EQ(AssignChildren(engine, second), "Second");
  }
  {
    SCOPED_TRACE("nothing to refresh");
    CRKTaskGroup task(true);
    // The type is spelled out because RefreshDD also takes a single category id, which a bare {}
    // would fit as well.
    EXPECT_TRUE(task.RefreshDD(std::vector<UINT>{}, nullptr));
  }
  {
    SCOPED_TRACE("a refresh refused while the catalogue is held");
    CSQLiteTransaction reading(&engine.DB(), false, u"a reader of the test", __LINE__);
    ASSERT_TRUE(reading.BeginTrans(false, true));
    CRKTaskGroup interactive(true), script(false);
    // Both start as true, so the two checks for false prove that the calls answered.
    bool shown = true, silent = true;
    const std::string saidShown =
        appevents::Said(program.framed.folder, [&] { shown = interactive.RefreshDD(second, nullptr); });
    const std::string saidSilent =
        appevents::Said(program.framed.folder, [&] { silent = script.RefreshDD(second, nullptr); });
    reading.Rollback();
    EXPECT_FALSE(shown);
    EXPECT_FALSE(silent);
    EXPECT_EQ(saidShown, "MessageBox []: Busy in the background -> 1\n");
    EXPECT_EQ(saidSilent, "");
    // Second has a definition and no children yet; a refresh that had got through would have given
    // it Cats and Dogs.
    EXPECT_EQ(AssignChildren(engine, second), "Second");
  }
  {
    SCOPED_TRACE("a definition removed, its categories kept, and undone");
    CRKTaskGroup task(false);
    ASSERT_TRUE(task.RemoveDDDef(first, true));
    VXDataGrouper::SData stored;
    EXPECT_FALSE(grouper.GetGroupData(first, stored));
    EXPECT_FALSE(grouptaskstest::Record(engine, first).IsDDRoot());
    EXPECT_EQ(AssignChildren(engine, first), "First[Cats Dogs]");
    // Undo has to restore two things: the stored definition and the record's mark as a data-driven
    // root.
    EXPECT_TRUE(task.Undo());
    EXPECT_TRUE(grouper.GetGroupData(first, stored));
    EXPECT_TRUE(grouptaskstest::Record(engine, first).IsDDRoot());
    CRKTaskGroup none(false);
    EXPECT_FALSE(none.RemoveDDDef(dogs, true)) << "no definition to remove";
    EXPECT_FALSE(none.CanUndo());
  }
}

TEST(TaskGroupAssign, AKeywordsCategoryIsFoundOrABeepSaysThereIsNone) {
  if (!testsupport::InFreshProcess()) return;
  AssignCatalogue catalogue;
  ASSERT_TRUE(catalogue.program.ready);
  // The counter runs on for the whole process, so the test compares with its value at the start.
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  CRKTaskGroup task(false);
  EXPECT_TRUE(task.GotoGroup(u"Animals"));
  EXPECT_EQ(task.GetFoundGroup(), catalogue.animals);
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps);
  // GotoGroup answers true even when no category has the keyword; only GetFoundGroup, then 0,
  // tells the two outcomes apart.
  EXPECT_TRUE(task.GotoGroup(u"Unicorns"));
  EXPECT_EQ(task.GetFoundGroup(), 0u);
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
  EXPECT_FALSE(task.CanUndo());
}
