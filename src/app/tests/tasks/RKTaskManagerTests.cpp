// The application's task manager over test tasks that count their
// finalizing and deletion, in a frame on the offscreen platform: the
// eleventh undoable task pushes out the oldest; a task that cannot be
// undone is deleted by Add and leaves the Undo text alone; the Undo text
// with an empty stack and with a rename on top; Undo on an empty stack
// answers false without the busy state; an undo runs under the busy state
// and raises event 43 with the family id before Undo returns; a failing
// undo leaves both stacks empty; clearing shows the busy state only when
// there are tasks to drop. The frame's Undo command shows the newest
// task's title, enabled only while there is one, and takes it back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TasksTestSupport.h"
#include "src/app/application/AppEvent.h"
#include "src/app/tasks/RKTaskBase.h"
#include "src/app/tasks/RKTaskIds.h"
#include "src/app/tasks/RKTaskManager.h"
#include "testsupport/FreshProcess.h"
#include "ui/AfxRes.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

// What the test tasks tell: their titles as they are finalized, deleted and
// undone, and the frame's busy count inside each undo.
struct TaskManagerProbe {
  std::vector<std::string> finalized, deleted, undone;
  std::vector<int> busyInUndo;
};

class TaskManagerTestTask : public CRKTaskBase {
 public:
  TaskManagerTestTask(TaskManagerProbe& probe, CMainFrame& frame, const char16_t* titleID, bool canUndo,
                      bool undoSucceeds)
      : CRKTaskBase(rktask::kIdFile, titleID, true), m_probe(probe), m_frame(frame), m_undoSucceeds(undoSucceeds) {
    m_bCanUndo = canUndo;
  }
  ~TaskManagerTestTask() override { m_probe.deleted.push_back(Title()); }
  bool Undo() override {
    m_probe.undone.push_back(Title());
    m_probe.busyInUndo.push_back(m_frame.GetBusyCount());
    return m_undoSucceeds;
  }
  bool Finalize() override {
    m_probe.finalized.push_back(Title());
    return CRKTaskBase::Finalize();
  }

 private:
  std::string Title() const { return plat::ToUtf8(std::u16string(Name().GetString())); }
  TaskManagerProbe& m_probe;
  CMainFrame& m_frame;
  bool m_undoSucceeds;
};

// What the Undo command's update handler set, asked as the framework asks it.
struct TaskManagerCommandState : CCmdUI {
  int enabled = -1;
  std::string text;
  void Enable(BOOL bOn) override {
    m_bEnableChanged = TRUE;
    enabled = bOn ? 1 : 0;
  }
  void SetCheck(int) override {}
  void SetText(LPCWSTR lpszText) override { text = plat::ToUtf8(std::u16string(lpszText)); }
};

TaskManagerCommandState TaskManagerUpdateUndo(CMainFrame& frame) {
  TaskManagerCommandState state;
  state.m_nID = ID_EDIT_UNDO;
  state.DoUpdate(&frame, FALSE);
  return state;
}

enum class TaskManagerStep { eAddUndoable, eAddNotUndoable, eAddFailingUndo, eAddRename, eUndo, eClear };

struct TaskManagerCase {
  const char* name;
  std::vector<TaskManagerStep> steps;
  size_t undoable;  // how many eAddUndoable steps the first one stands for
  DWORD stackLength;
  std::vector<std::string> deleted;
  std::vector<std::string> undone;
  std::vector<bool> undoResults;
  std::string undoText;
  bool busyShown;
  std::vector<std::string> heard;  // event 43 texts, each heard inside Undo
};

}  // namespace

TEST(TaskManager, TheStackKeepsItsEdgeCases) {
  if (!testsupport::InFreshProcess()) return;
  using S = TaskManagerStep;
  const std::string file = plat::ToUtf8(std::u16string(rktask::kIdFile));
  const std::vector<TaskManagerCase> cases = {
      {"the eleventh undoable task pushes out the oldest", {S::eAddUndoable}, 11, 10, {"T1"}, {}, {}, "Undo T11",
       false, {}},
      {"a task that cannot be undone is deleted by Add and the text stays",
       {S::eAddUndoable, S::eAddNotUndoable}, 1, 1, {"N"}, {}, {}, "Undo T1", false, {}},
      {"an empty stack offers nothing", {}, 0, 0, {}, {}, {}, "Nothing to undo", false, {}},
      {"a rename on top names itself", {S::eAddUndoable, S::eAddRename}, 1, 2, {}, {}, {},
       "Undo Rename of IMG_1.jpg", false, {}},
      {"undo on an empty stack answers false without the busy state", {S::eUndo}, 0, 0, {}, {}, {false},
       "Nothing to undo", false, {}},
      {"an undo takes the newest back under the busy state and tells the windows",
       {S::eAddUndoable, S::eUndo}, 2, 1, {"T2"}, {"T2"}, {true}, "Undo T1", true, {file}},
      {"a failing undo leaves both stacks empty", {S::eAddUndoable, S::eAddFailingUndo, S::eUndo}, 2, 0,
       {"F", "T1", "T2"}, {"F"}, {false}, "Nothing to undo", true, {file}},
      {"clearing an empty stack shows no busy state", {S::eClear}, 0, 0, {}, {}, {}, "Nothing to undo", false, {}},
      {"clearing drops every task, oldest first, under the busy state", {S::eAddUndoable, S::eClear}, 2, 0,
       {"T1", "T2"}, {}, {}, "Nothing to undo", true, {}},
  };
  taskstest::Catalogued program;
  ASSERT_TRUE(program.ready);
  CMainFrame& frame = program.Frame();
  bool inUndo = false;
  std::vector<std::string> heard;
  frame.SetAppEventListenerForTesting(CMainFrame::EAppEventPlace::eFolderTree, [&](const SAppEvent& e) {
    if (e.m_nType != rktask::kAppEventTaskUndone) return;
    EXPECT_TRUE(inUndo) << "event 43 came after Undo returned";
    EXPECT_NE(e.m_pData, nullptr);
    heard.push_back(plat::ToUtf8(std::u16string(e.m_strText.GetString())));
  });
  for (const TaskManagerCase& c : cases) {
    SCOPED_TRACE(c.name);
    heard.clear();
    TaskManagerProbe probe;
    std::vector<bool> results;
    {
      CRKTaskManager manager(nullptr);
      manager.SetMaxTasks(CRKTaskManager::kMaxTasks);
      taskstest::HideBusyPane(frame);
      int numbered = 0;
      for (S step : c.steps) {
        switch (step) {
          case S::eAddUndoable:
            for (size_t i = 0; i < (step == c.steps.front() ? c.undoable : 1); ++i) {
              const std::string id = "VXR_TEST_T" + std::to_string(++numbered);
              manager.Add(new TaskManagerTestTask(probe, frame, plat::FromUtf8(id).c_str(), true, true));
            }
            break;
          case S::eAddNotUndoable:
            manager.Add(new TaskManagerTestTask(probe, frame, u"VXR_TEST_N", false, true));
            break;
          case S::eAddFailingUndo:
            manager.Add(new TaskManagerTestTask(probe, frame, u"VXR_TEST_F", true, false));
            break;
          case S::eAddRename:
            manager.Add(new TaskManagerTestTask(probe, frame, u"VXR_TEST_RENAME", true, true));
            break;
          case S::eClear:
            manager.Clear();
            break;
          case S::eUndo:
            inUndo = true;
            results.push_back(manager.Undo());
            inUndo = false;
            break;
        }
      }
      EXPECT_EQ(manager.UndoQueueLength(), c.stackLength);
      EXPECT_EQ(manager.RedoQueueLength(), 0u);
      EXPECT_EQ(plat::ToUtf8(std::u16string(manager.GetUndoText().GetString())), c.undoText);
      EXPECT_EQ(probe.deleted, c.deleted);
      EXPECT_EQ(probe.finalized, probe.deleted) << "every task leaves finalized";
      EXPECT_EQ(probe.undone, c.undone);
      EXPECT_EQ(results, c.undoResults);
      EXPECT_EQ(taskstest::BusyPaneShown(frame), c.busyShown);
      for (int busy : probe.busyInUndo) EXPECT_EQ(busy, 1);
      EXPECT_EQ(heard, c.heard);
    }
    EXPECT_EQ(frame.GetBusyCount(), 0);
    EXPECT_EQ(probe.deleted.size(), probe.finalized.size()) << "the manager's end finalizes what it held";
  }
}

TEST(TaskManager, TheFramesUndoCommandTakesTheNewestTaskBack) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program;
  ASSERT_TRUE(program.ready);
  ASSERT_TRUE(program.framed.program.App().StartTaskManagerForTesting());
  CRKTaskManager* manager = program.framed.program.App().GetTaskManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->MaxTasks(), CRKTaskManager::kMaxTasks);
  CMainFrame& frame = program.Frame();
  TaskManagerCommandState state = TaskManagerUpdateUndo(frame);
  EXPECT_EQ(state.enabled, 0);
  EXPECT_EQ(state.text, "Nothing to undo");

  TaskManagerProbe probe;
  auto* task = new TaskManagerTestTask(probe, frame, u"VXR_TEST_RENAME", true, true);
  EXPECT_EQ(task->GetTaskManager(), manager) << "a task belongs to the application's manager";
  manager->Add(task);
  state = TaskManagerUpdateUndo(frame);
  EXPECT_EQ(state.enabled, 1);
  EXPECT_EQ(state.text, "Undo Rename of IMG_1.jpg");

  ::SendMessageW(frame.GetSafeHwnd(), WM_COMMAND, ID_EDIT_UNDO, 0);
  EXPECT_EQ(probe.undone, std::vector<std::string>{"Rename of IMG_1.jpg"});
  EXPECT_EQ(probe.deleted, std::vector<std::string>{"Rename of IMG_1.jpg"});
  EXPECT_EQ(manager->UndoQueueLength(), 0u);
  state = TaskManagerUpdateUndo(frame);
  EXPECT_EQ(state.enabled, 0);
  EXPECT_EQ(state.text, "Nothing to undo");
}
