// The stack commands of the relations task on a catalogue the test writes,
// read back from the stack tables after every step: stacking under a top
// (collapsed), adding files, a new top, toggling, unstacking a member (no
// question) and a top (the question: Cancel changes nothing, 1001 takes only
// the file out, the other answer dissolves the stack), deleting stacks (false
// when no file belongs to one), the version stacks expanded, collapsed and
// toggled once each; a relation-manager failure inside a loop commits
// nothing. No command makes the task undoable.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RelationsTestSupport.h"
#include "TasksTestSupport.h"
#include "engine/catalog/RKRelationManager.h"
#include "src/app/tasks/RKTasksRelations.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/Watchdog.h"

namespace {

constexpr UINT kTasksStacksFiles = 8;

std::string TasksStacksMessages() {
  return "<msg resid=\"VXR_MSG_RELATIONS_STACK_UNSTACK_TOP\"><m xml:lang=\"x-default\"><cap>Unstack the top?</cap>"
         "<button btnid=\"1001\">Only the files</button><button btnid=\"1002\">The whole stack</button></m></msg>";
}

// Each regular stack as "top:elements:state" (state c collapsed, e expanded), by stack id.
std::vector<std::string> TasksStacksRows(CRKEngine5& engine, int type = 30) {
  std::vector<std::string> rows;
  CRKSQLite::CStatement statement(&engine.DB());
  CString sql;
  sql.Format(
      u"SELECT s.toid, s.state, (SELECT group_concat(oid) FROM (SELECT oid FROM rel_stack_elem WHERE soid = s.oid "
      u"ORDER BY oid)) FROM rel_stack s WHERE s.rtype = %d ORDER BY s.oid",
      type);
  if (statement.Prepare(sql) != 0) return {"(unreadable)"};
  for (int step = statement.Execute(); step == 100; step = statement.Step()) {
    const CString elements = statement.GetString(2);
    rows.push_back(std::to_string(statement.GetInt(0)) + ":" + plat::ToUtf8(std::u16string(elements.GetString())) +
                   ":" + (statement.GetInt(1) == 1 ? "c" : "e"));
  }
  return rows;
}

UINT TasksStacksOf(CRKEngine5& engine, UINT file) {
  UINT stack = 0;
  engine.RelationManager().StackGetStack(file, eRelationStack, stack);
  return stack;
}

TEST(TaskStacks, EachCommandChangesTheStackTablesAsItSays) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(kTasksStacksFiles, {}, {}, TasksStacksMessages());
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = *program.engine;
  testsupport::Watchdog watchdog("the stack commands", 120);
  struct Step {
    const char* what;
    std::function<bool()> run;
    bool result;
    std::vector<std::string> rows;
    int answer = 0;  // the unstack question's button; 0: no question expected
  };
  const auto task = [](bool interactive) { return std::make_unique<CRKTaskRelations>(interactive, nullptr); };
  const Step steps[] = {
      {"three files under the second", [&] { return task(false)->StackFiles({1, 2, 3}, 2); }, true, {"2:1,2,3:c"}},
      {"a fourth joins", [&] { return task(false)->StackAddFiles(TasksStacksOf(engine, 1), {4}); }, true,
       {"2:1,2,3,4:c"}},
      {"the third becomes the top", [&] { return task(false)->StackSetTop(3); }, true, {"3:1,2,3,4:c"}},
      {"a file in no stack gets no top", [&] { return task(false)->StackSetTop(8); }, false, {"3:1,2,3,4:c"}},
      {"toggled open", [&] { return task(false)->StackToggleState(TasksStacksOf(engine, 1), 30); }, true,
       {"3:1,2,3,4:e"}},
      {"a member leaves without a question", [&] { return task(true)->UnstackFiles({4}, nullptr); }, true,
       {"3:1,2,3:e"}},
      {"the top asked about and Cancel", [&] { return task(true)->UnstackFiles({3}, nullptr); }, false,
       {"3:1,2,3:e"}, IDCANCEL},
      {"the top asked about and only the file out", [&] { return task(true)->UnstackFiles({3}, nullptr); }, true,
       {"1:1,2:e"}, CRKTaskRelations::kUnstackFilesOnly},
      {"a script unstacks a top without a question", [&] { return task(false)->StackFiles({5, 6, 7}, 5); }, true,
       {"1:1,2:e", "5:5,6,7:c"}},
      {"", [&] { return task(false)->UnstackFiles({5}, nullptr); }, true, {"1:1,2:e", "6:6,7:c"}},
      {"the top asked about and the stack dissolved", [&] { return task(true)->UnstackFiles({1}, nullptr); }, true,
       {"6:6,7:c"}, 1002},
      {"files in no stack delete nothing", [&] { return task(false)->StackDelete({1, 8}, false); }, false,
       {"6:6,7:c"}},
      {"a new stack beside it", [&] { return task(false)->StackFiles({1, 2}, 1); }, true, {"6:6,7:c", "1:1,2:c"}},
      {"two stacks deleted through their files", [&] { return task(false)->StackDelete({7, 8, 2}, false); }, true,
       {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    std::unique_ptr<relationstest::DialogAnswer> answer;
    if (step.answer) answer = std::make_unique<relationstest::DialogAnswer>(step.answer);
    EXPECT_EQ(step.run(), step.result);
    EXPECT_EQ(TasksStacksRows(engine), step.rows);
    if (answer) EXPECT_TRUE(answer->asked);
  }
}

TEST(TaskStacks, AFailureInsideALoopCommitsNothing) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(kTasksStacksFiles);
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = *program.engine;
  CRKTaskRelations task(false, nullptr);
  ASSERT_TRUE(task.StackFiles({1, 2}, 1));
  ASSERT_TRUE(task.StackFiles({3, 4}, 3));
  const std::vector<std::string> before = TasksStacksRows(engine);
  // The database refuses to delete the second stack, as a locked or broken one would.
  CString trigger;
  trigger.Format(
      u"CREATE TEMP TRIGGER tasks_stacks_refuse BEFORE DELETE ON rel_stack WHEN old.oid = %u "
      u"BEGIN SELECT RAISE(ABORT, 'refused'); END",
      TasksStacksOf(engine, 3));
  ASSERT_EQ(engine.DB().Execute(trigger), 0);
  EXPECT_FALSE(task.StackDelete({1, 3}, false));
  EXPECT_EQ(TasksStacksRows(engine), before);
  // The same refusal inside the unstack of a top: the other top's stack stays too.
  CRKTaskRelations asked(true, nullptr);
  {
    relationstest::DialogAnswer answer(1002);
    EXPECT_FALSE(asked.UnstackFiles({1, 3}, nullptr));
  }
  EXPECT_EQ(TasksStacksRows(engine), before);
  ASSERT_EQ(engine.DB().Execute(u"DROP TRIGGER tasks_stacks_refuse"), 0);
  EXPECT_TRUE(task.StackDelete({1, 3}, false));
  EXPECT_EQ(TasksStacksRows(engine), std::vector<std::string>{});
  EXPECT_FALSE(task.CanUndo());
}

TEST(TaskStacks, VersionStacksAreExpandedCollapsedAndToggledOnceEach) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(kTasksStacksFiles);
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = *program.engine;
  CRKTaskRelations task(false, nullptr);
  using S = CRKTaskRelations;
  struct Step {
    const char* what;
    std::vector<UINT> files;
    S::EStackState state;
    bool result;
    std::vector<std::string> rows;
  };
  const Step steps[] = {
      {"collapsed: made where missing", {1, 4}, S::eStackCollapsed, true, {"1::c", "4::c"}},
      {"expanded", {1}, S::eStackExpanded, true, {"1::e", "4::c"}},
      {"a stack named twice toggles once", {1, 1, 4}, S::eStackToggle, true, {"1::c", "4::e"}},
      {"an unknown state does nothing", {1, 4}, static_cast<S::EStackState>(7), false, {"1::c", "4::e"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(task.SetStackState(step.files, 0, step.state), step.result);
    EXPECT_EQ(TasksStacksRows(engine, 20), step.rows);
  }
}

// Without a shown database view nothing opens; an interactive task still
// expands the stack for the result, a task of a script does nothing.
TEST(TaskStacks, OpeningAStackNeedsAnInteractiveTaskAndAutomaticStackingItsDialog) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(kTasksStacksFiles);
  ASSERT_TRUE(program.ready);
  CRKTaskRelations task(true, nullptr);
  ASSERT_TRUE(task.StackFiles({1, 2, 3, 4}, 3));
  const UINT stack = TasksStacksOf(*program.engine, 1);
  // The order a result tab or the viewer gets: the top first.
  EXPECT_EQ(task.StackFilesTopFirst(stack), (std::vector<UINT>{3, 1, 2, 4}));
  CRKTaskRelations script(false, nullptr);
  EXPECT_FALSE(script.OpenStackInResultWindow(stack, 0));
  EXPECT_FALSE(script.OpenStackInViewer(stack, 0));
  EXPECT_EQ(TasksStacksRows(*program.engine), std::vector<std::string>{"3:1,2,3,4:c"});
  EXPECT_TRUE(task.OpenStackInViewer(stack, 0));
  EXPECT_EQ(TasksStacksRows(*program.engine), std::vector<std::string>{"3:1,2,3,4:c"}) << "the viewer expands nothing";
  EXPECT_TRUE(task.OpenStackInResultWindow(stack, 0));
  EXPECT_EQ(TasksStacksRows(*program.engine), std::vector<std::string>{"3:1,2,3,4:e"});
  // This program has no dialog templates: the automatic stacking dialog
  // cannot open, and nothing is stacked.
  EXPECT_FALSE(task.StackAutoStack({5, 6}, nullptr));
  EXPECT_FALSE(task.StackAutoStackFolders({1}, nullptr));
}

}  // namespace
