#pragma once
// What the tests of the file and folder tasks share: the program around its
// main frame with the task manager, over a real catalogue whose folders and
// files the test writes on disk (with a trash of the test's own), lent to
// the application so that tasks made now work through it; the texts and
// messages the tasks show, each message saying its own id.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TasksTestSupport.h"
#include "dll/engine/tests/support/FileOpTestSupport.h"
#include "src/app/tasks/RKTaskManager.h"

namespace filetaskstest {

inline std::string Strings() {
  std::string strings;
  for (const char* id : {"VXR_TASKMAN_FILE_GENERIC", "VXR_TASKMAN_FILE_DELETE", "VXR_TASKMAN_FILE_COPY",
                         "VXR_TASKMAN_FILE_MOVE", "VXR_TASKMAN_FILE_RENAME", "VXR_TASKMAN_FILE_SETREADONLY",
                         "VXR_TASKMAN_FILE_RELOCATE", "VXR_TASKMAN_FOLDER_GENERIC", "VXR_TASKMAN_FOLDER_CREATE",
                         "VXR_TASKMAN_FOLDER_DELETE", "VXR_TASKMAN_FOLDER_REMOVE", "VXR_TASKMAN_FOLDER_COPY",
                         "VXR_TASKMAN_FOLDER_MOVE", "VXR_TASKMAN_FOLDER_RENAME", "VXR_TASKMAN_FOLDER_UPDATE"})
    strings += appevents::String(id, id);
  return strings;
}

// Each message's caption is its id; the external-files question shows its names.
inline std::string Messages() {
  std::string messages;
  for (const char* id :
       {"VXR_MSG_FILEOP_CANT_DELETE_OFFLINE", "VXR_MSG_FILEOP_DELETE_REJECTS_NOFILES",
        "VXR_MSG_FILEOP_DELETE_REJECTS_ALL", "VXR_MSG_RELATIONS_STACK_COPY_AUTOSTACK", "VXR_MSG_RENAME_BUDDY_FILE",
        "VXR_MSG_FILEOP_REMOVEFILE", "VXR_MSG_FILEOP_DELETEFILE", "VXR_MSG_FILEOP_DELETEFILES"})
    messages += std::string("<msg resid=\"") + id + "\"><m xml:lang=\"x-default\"><cap>" + id + "</cap></m></msg>";
  messages +=
      "<msg resid=\"VXR_MSG_FILEOP_DELETE_REJECTS_SCOPE\"><m xml:lang=\"x-default\"><cap>Scope {0} of {1}</cap>"
      "<button btnid=\"1001\">inside</button><button btnid=\"1002\">all</button></m></msg>"
      "<msg resid=\"VXR_MSG_FILEOP_DELETE_FOLDER_EXTTFILES\"><m xml:lang=\"x-default\"><cap>Unknown: {0}</cap>"
      "</m></msg>";
  return messages;
}

// The catalogue comes first: its trash's environment is set before the
// program's toolkit starts its threads.
struct Program {
  // moreStrings: texts of the family's own (inner XML of the string group).
  explicit Program(const std::string& moreStrings = {})
      : framed(taskstest::Strings() + Strings() + moreStrings, taskstest::Messages() + Messages()) {
    ready = framed.ready && framed.program.App().StartTaskManagerForTesting();
    framed.program.App().LendEngineForTesting(&db.Engine());
    // The workers stay idle: no background pass changes what a test looks at.
    db.Engine().UpdateQueue().Enable(false);
  }
  ~Program() { framed.program.App().LendEngineForTesting(nullptr); }
  CRKEngine5& Engine() { return db.Engine(); }
  CRKTaskManager& Manager() { return *framed.program.App().GetTaskManager(); }
  std::string Said(const std::function<void()>& calls) { return appevents::Said(framed.folder, calls); }
  // The catalogue's files as "id=folder\name", ascending.
  std::vector<std::string> Catalogue() { return db.Catalogue(); }
  std::vector<std::string> Disk(const std::string& relative) const { return db.Disk(relative); }

  fileoptest::FileOpDatabase db;
  appevents::Framed framed;
  bool ready = false;
};

}  // namespace filetaskstest
