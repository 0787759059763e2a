#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXTask.h"
#include "testsupport/LogFile.h"
#include "testsupport/TestFolder.h"

namespace {

// Records what happened to every task, in order, as "<event>:<name>".
std::vector<std::string>* g_journal = nullptr;

void Note(const char* what, const CString& name) {
  std::string n;
  for (int i = 0; i < name.GetLength(); ++i) n += static_cast<char>(name.GetString()[i]);
  g_journal->push_back(std::string(what) + ":" + n);
}

enum class Outcome { Ok, Fail, Throw, ThrowRK };

class TestTask : public VXTask {
 public:
  TestTask(VXTaskManager* m, const char16_t* name, bool canUndo = true, bool canRedo = true)
      : VXTask(m, u"TestTask", name) {
    m_bCanUndo = canUndo;
    m_bCanRedo = canRedo;
  }
  ~TestTask() override { Note("delete", m_strName); }
  bool Undo() override { return Act("undo", undo); }
  bool Redo() override { return Act("redo", redo); }
  bool Finalize() override {
    Note("finalize", m_strName);
    return VXTask::Finalize();
  }
  void SetCanUndo(bool b) { m_bCanUndo = b; }
  Outcome undo = Outcome::Ok, redo = Outcome::Ok;

 private:
  bool Act(const char* what, Outcome o) {
    Note(what, m_strName);
    if (o == Outcome::Throw) throw std::runtime_error("task failure");
    if (o == Outcome::ThrowRK) throw CRKException(RKERR_FILE_SEEK, 1, u"TaskTests.cpp", 1, true);
    return o == Outcome::Ok;
  }
};

class HookManager : public VXTaskManager {
 public:
  using VXTaskManager::VXTaskManager;
  void BeforeUndo(VXTask* t) override { Note("before", t->Name()); }
  void AfterUndo(VXTask* t, bool ok) override { Note(ok ? "after-ok" : "after-fail", t->Name()); }
};

class TaskTest : public ::testing::Test {
 protected:
  void SetUp() override { g_journal = &journal; }
  void TearDown() override { g_journal = nullptr; }
  std::vector<std::string> journal;

  static std::vector<CString> Names(const std::vector<VXTask*>& stack) {
    std::vector<CString> out;
    for (VXTask* t : stack) out.push_back(t->Name());
    return out;
  }
};

}  // namespace

TEST_F(TaskTest, MaximumDropsTheOldest) {
  VXTaskManager m(nullptr, true);
  m.SetMaxTasks(3);
  const char16_t* names[] = {u"a", u"b", u"c", u"d", u"e"};
  for (const char16_t* n : names) {
    m.Add(new TestTask(&m, n));
    EXPECT_LE(m.UndoQueueLength(), 3u);
  }
  EXPECT_EQ(Names(m.UndoQueue()), (std::vector<CString>{u"c", u"d", u"e"}));
  EXPECT_EQ(journal, (std::vector<std::string>{"finalize:a", "delete:a", "finalize:b", "delete:b"}));
}

TEST_F(TaskTest, TaskThatCannotBeUndoneIsDroppedOnAdd) {
  VXTaskManager m;
  m.Add(new TestTask(&m, u"x", false));
  EXPECT_EQ(m.UndoQueueLength(), 0u);
  EXPECT_EQ(m.RedoQueueLength(), 0u);
  EXPECT_EQ(journal, (std::vector<std::string>{"finalize:x", "delete:x"}));
}

TEST_F(TaskTest, UndoMovesToRedoAndRedoMovesBack) {
  HookManager m(nullptr, true);
  EXPECT_TRUE(m.Undo());  // empty
  m.Add(new TestTask(&m, u"a"));
  m.Add(new TestTask(&m, u"b"));
  EXPECT_TRUE(m.Undo());
  EXPECT_EQ(Names(m.UndoQueue()), (std::vector<CString>{u"a"}));
  EXPECT_EQ(Names(m.RedoQueue()), (std::vector<CString>{u"b"}));
  EXPECT_TRUE(m.Redo());
  EXPECT_EQ(Names(m.UndoQueue()), (std::vector<CString>{u"a", u"b"}));
  EXPECT_EQ(m.RedoQueueLength(), 0u);
  EXPECT_TRUE(m.Redo());  // nothing to redo
  EXPECT_EQ(journal, (std::vector<std::string>{"before:b", "undo:b", "after-ok:b", "redo:b"}));
}

TEST_F(TaskTest, RedoDisabledDeletesTheUndoneTask) {
  VXTaskManager m(nullptr, false);
  m.Add(new TestTask(&m, u"a"));
  EXPECT_TRUE(m.Undo());
  EXPECT_EQ(m.UndoQueueLength(), 0u);
  EXPECT_EQ(m.RedoQueueLength(), 0u);
  EXPECT_FALSE(m.Redo());
  EXPECT_EQ(journal, (std::vector<std::string>{"undo:a", "finalize:a", "delete:a"}));
}

TEST_F(TaskTest, NewTaskAfterUndoLeavesRedoToTheCaller) {
  // Adding does not touch the redo stack; a caller that wants "new work
  // clears redo" drops it with a functor.
  VXTaskManager m(nullptr, true);
  m.Add(new TestTask(&m, u"a"));
  ASSERT_TRUE(m.Undo());
  m.Add(new TestTask(&m, u"b"));
  EXPECT_EQ(Names(m.RedoQueue()), (std::vector<CString>{u"a"}));
  struct DropAll : VXTaskManager::CClearFunctor {
    bool operator()(VXTaskManager*, VXTask*) override { return false; }
  } dropAll;
  m.ClearRedoTasks(dropAll);
  EXPECT_EQ(m.RedoQueueLength(), 0u);
  EXPECT_EQ(Names(m.UndoQueue()), (std::vector<CString>{u"b"}));
  EXPECT_TRUE(m.Redo());  // empty redo stack
  EXPECT_EQ(Names(m.UndoQueue()), (std::vector<CString>{u"b"}));
}

TEST_F(TaskTest, FailingOrThrowingUndoClearsTheHistory) {
  for (Outcome o : {Outcome::Fail, Outcome::Throw}) {
    journal.clear();
    HookManager m(nullptr, true);
    m.Add(new TestTask(&m, u"a"));
    auto* b = new TestTask(&m, u"b");
    b->undo = o;
    m.Add(b);
    // Something already on the redo stack goes too.
    m.RedoQueue().push_back(new TestTask(&m, u"r"));
    EXPECT_FALSE(m.Undo());
    EXPECT_EQ(m.UndoQueueLength(), 0u);
    EXPECT_EQ(m.RedoQueueLength(), 0u);
    EXPECT_EQ(journal, (std::vector<std::string>{"before:b", "undo:b", "after-fail:b", "finalize:b", "delete:b",
                                                 "finalize:a", "delete:a", "finalize:r", "delete:r"}));
    // The manager stays usable.
    m.Add(new TestTask(&m, u"c"));
    EXPECT_TRUE(m.Undo());
  }
}

TEST_F(TaskTest, FailingOrThrowingRedoClearsTheHistory) {
  for (Outcome o : {Outcome::Fail, Outcome::Throw}) {
    journal.clear();
    VXTaskManager m(nullptr, true);
    m.Add(new TestTask(&m, u"a"));
    auto* b = new TestTask(&m, u"b");
    b->redo = o;
    m.Add(b);
    ASSERT_TRUE(m.Undo());
    EXPECT_FALSE(m.Redo());
    EXPECT_EQ(m.UndoQueueLength(), 0u);
    EXPECT_EQ(m.RedoQueueLength(), 0u);
    EXPECT_EQ(journal, (std::vector<std::string>{"undo:b", "redo:b", "finalize:b", "delete:b", "finalize:a",
                                                 "delete:a"}));
  }
}

TEST_F(TaskTest, TopThatCannotBeUndoneIsRemovedWithoutUndo) {
  VXTaskManager m(nullptr, true);
  auto* t = new TestTask(&m, u"a");
  m.Add(t);
  // A task may lose its undo ability after being added (subclass state).
  t->SetCanUndo(false);
  EXPECT_TRUE(m.Undo());
  EXPECT_EQ(m.UndoQueueLength(), 0u);
  // Never undone, so not offered for redo either (it would run twice).
  EXPECT_EQ(m.RedoQueueLength(), 0u);
  EXPECT_EQ(journal, (std::vector<std::string>{"finalize:a", "delete:a"}));
}

TEST_F(TaskTest, IsUndoTopAndClearFunctors) {
  VXTaskManager m;
  EXPECT_FALSE(m.IsUndoTop(u"TestTask"));
  m.Add(new TestTask(&m, u"a"));
  m.Add(new TestTask(&m, u"b"));
  m.Add(new TestTask(&m, u"c"));
  EXPECT_TRUE(m.IsUndoTop(u"TestTask"));
  EXPECT_FALSE(m.IsUndoTop(u"testtask"));
  EXPECT_EQ(m.GetTopUndo()->Name(), CString(u"c"));

  struct KeepAll : VXTaskManager::CClearFunctor {
    bool operator()(VXTaskManager*, VXTask*) override { return true; }
  } keepAll;
  m.ClearUndoTasks(keepAll);
  EXPECT_EQ(Names(m.UndoQueue()), (std::vector<CString>{u"a", u"b", u"c"}));
  EXPECT_TRUE(journal.empty());

  struct DropB : VXTaskManager::CClearFunctor {
    bool operator()(VXTaskManager*, VXTask* t) override { return t->Name() != CString(u"b"); }
  } dropB;
  m.ClearUndoTasks(dropB);
  EXPECT_EQ(Names(m.UndoQueue()), (std::vector<CString>{u"a", u"c"}));
  EXPECT_EQ(journal, (std::vector<std::string>{"finalize:b", "delete:b"}));
}

TEST_F(TaskTest, SubTasksUndoInOrderAndAreFinalizedWithTheirParent) {
  VXTaskManager m;
  auto* parent = new TestTask(&m, u"p");
  auto* s1 = new TestTask(&m, u"s1");
  auto* s2 = new TestTask(&m, u"s2");
  auto* s3 = new TestTask(&m, u"s3");
  s2->undo = Outcome::Fail;
  parent->AddSubTask(s1);
  parent->AddSubTask(s2);
  parent->AddSubTask(s3);
  // 36 a task without sub-tasks, its sub-tasks' sizes added; the manager
  // counts 40 and what its stacks hold.
  EXPECT_EQ(s1->GetMemorySize(), 36u);
  EXPECT_EQ(parent->GetMemorySize(), 4u * 36u);
  EXPECT_EQ(m.MemorySize(), 40u);

  EXPECT_FALSE(parent->UndoSubTasks(false));
  EXPECT_EQ(journal, (std::vector<std::string>{"undo:s1", "undo:s2"}));
  journal.clear();
  EXPECT_TRUE(parent->UndoSubTasks(true));  // the last one called succeeded
  EXPECT_EQ(journal, (std::vector<std::string>{"undo:s1", "undo:s2", "undo:s3"}));
  journal.clear();
  s3->undo = Outcome::Throw;
  EXPECT_FALSE(parent->UndoSubTasks(true));
  journal.clear();

  m.Add(parent);
  m.Clear();
  EXPECT_EQ(journal, (std::vector<std::string>{"finalize:p", "finalize:s1", "delete:s1", "finalize:s2", "delete:s2",
                                               "finalize:s3", "delete:s3", "delete:p"}));
}

namespace {

class ThrowingFinalizeTask : public VXTask {
 public:
  explicit ThrowingFinalizeTask(VXTaskManager* m) : VXTask(m, u"Thrower", u"t") { m_bCanUndo = false; }
  bool Finalize() override { throw std::runtime_error("finalize failure"); }
};

std::string TaskLogText(const testsupport::TestFolder& folder) {
  return testsupport::LogTextOf(folder.Read("tasks.log"));
}

}  // namespace

TEST_F(TaskTest, OperationsAreTracedAndDropFailuresLogged) {
  testsupport::TestFolder folder;
  CTZLLogfile log;
  ASSERT_TRUE(log.Open(folder.Win(u"tasks.log"), 10));
  {
    VXTaskManager m(&log, true);
    m.Add(new TestTask(&m, u"a"));
    m.Add(new ThrowingFinalizeTask(&m));  // cannot be undone: dropped at once
    EXPECT_EQ(m.UndoQueueLength(), 1u);
    EXPECT_TRUE(m.Undo());
    EXPECT_TRUE(m.Redo());
  }
  log.Flush();
  const std::string text = TaskLogText(folder);
  for (const char* name : {"VXTaskManager::Add", "VXTaskManager::Undo", "VXTaskManager::Redo", "VXTaskManager::Clear"})
    EXPECT_NE(text.find(name), std::string::npos) << name;
  EXPECT_NE(text.find(" E> "), std::string::npos) << text;
}

TEST_F(TaskTest, ThrowingUndoOrRedoIsLoggedAsAnError) {
  const struct {
    bool redo;  // which operation of the task throws
    Outcome outcome;
    const char* entry;  // what its error entry says
  } cases[] = {
      {false, Outcome::ThrowRK, "RKException: 10205"},
      {false, Outcome::Throw, "..."},
      {true, Outcome::ThrowRK, "RKException: 10205"},
      {true, Outcome::Throw, "..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.redo ? "redo " : "undo ") + c.entry);
    testsupport::TestFolder folder;
    CTZLLogfile log;
    ASSERT_TRUE(log.Open(folder.Win(u"tasks.log"), 10));
    {
      VXTaskManager m(&log, true);
      auto* t = new TestTask(&m, u"a");
      (c.redo ? t->redo : t->undo) = c.outcome;
      m.Add(t);
      if (c.redo) {
        ASSERT_TRUE(m.Undo());
        EXPECT_FALSE(log.HadErrors());
        EXPECT_FALSE(m.Redo());
      } else {
        EXPECT_FALSE(m.Undo());
      }
      EXPECT_EQ(m.UndoQueueLength() + m.RedoQueueLength(), 0u);
    }
    log.Flush();
    EXPECT_TRUE(log.HadErrors());
    // One error entry, with the task manager's source position.
    std::vector<std::string> errors;
    const std::string text = TaskLogText(folder);
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      if (line.find(" E> ") != std::string::npos) errors.push_back(line);
      start = end + 1;
    }
    ASSERT_EQ(errors.size(), 1u) << text;
    EXPECT_NE(errors[0].find(c.entry), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("'VXTask.cpp("), std::string::npos) << errors[0];
  }
}
