// The cache task on a catalogue the test writes, in a frame on the
// offscreen platform: each operation removes the cached images of its
// files (folders with or without their sub-folders, the files directly in
// a drive's top folders) and, unless it only purges, queues them as work
// type 3 with flag 16, or 48 for the full rebuild, and marks them pending;
// it answers true. A drive the catalogue lists no top folder for purges
// nothing and answers false. An interactive task shows its progress dialog
// and the busy state; a script's task shows neither, in its operations and
// its undo.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "TasksTestSupport.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/tasks/RKTasksCache.h"
#include "testsupport/FreshProcess.h"

namespace {

constexpr UINT kTasksCacheFiles = 6;

// Every file of the catalogue gets a cached image.
void TasksCacheFill(taskstest::Catalogued& program) {
  const std::string source = program.framed.folder.Posix("preview.jpg");
  std::ofstream(source, std::ios::binary) << "not really a picture";
  for (UINT id = 1; id <= kTasksCacheFiles; ++id)
    ASSERT_TRUE(program.engine->CacheManager()->ImportCacheImage(CString(program.framed.folder.Win(u"preview.jpg").c_str()),
                                                                 id, 0));
}

std::vector<UINT> TasksCacheCached(taskstest::Catalogued& program) {
  std::vector<UINT> cached;
  for (UINT id = 1; id <= kTasksCacheFiles; ++id)
    if (program.engine->CacheManager()->HasCacheImage(id)) cached.push_back(id);
  return cached;
}

std::vector<UINT> TasksCachePending(taskstest::Catalogued& program) {
  std::vector<UINT> pending;
  for (UINT id = 1; id <= kTasksCacheFiles; ++id)
    if (taskstest::PendingBits(*program.engine, id) & 1024u) pending.push_back(id);
  return pending;
}

enum class TasksCacheOperation { eFiles, eFolders, eDrive };

struct TasksCacheCase {
  const char* name;
  TasksCacheOperation operation;
  std::vector<UINT> ids;      // files or folders
  const char16_t* drive;      // the drive's server part (null: any)
  DWORD flags;
  bool result;
  std::vector<UINT> purged;   // also the files queued, unless purge only
  UINT queueFlags;            // 0: nothing queued
};

}  // namespace

TEST(TaskCache, PurgesQueuesAndMarksTheFilesOfEachOperation) {
  if (!testsupport::InFreshProcess()) return;
  using O = TasksCacheOperation;
  const std::vector<TasksCacheCase> cases = {
      {"files, purge only", O::eFiles, {2, 5}, nullptr, CRKTaskCache::eFlagPurgeOnly, true, {2, 5}, 0},
      {"files, purge and rebuild", O::eFiles, {1, 3}, nullptr, 0, true, {1, 3}, 16},
      {"files, purge and full rebuild", O::eFiles, {4}, nullptr, CRKTaskCache::eFlagFullRebuild, true, {4}, 48},
      {"a folder without its sub-folders", O::eFolders, {1}, nullptr, 0, true, {1, 4}, 16},
      {"a folder with its sub-folders", O::eFolders, {1}, nullptr, CRKTaskCache::eFlagRecursive, true,
       {1, 2, 3, 4, 5, 6}, 16},
      {"two folders share no file twice", O::eFolders, {2, 3}, nullptr, CRKTaskCache::eFlagFullRebuild, true,
       {2, 3, 5, 6}, 48},
      {"a drive: the files directly in its top folders, sub-folders asked for or not", O::eDrive, {}, nullptr,
       CRKTaskCache::eFlagRecursive, true, {1, 4}, 16},
      {"a drive without top folders purges nothing", O::eDrive, {}, u"NoSuchDrive", 0, false, {}, 0},
  };
  taskstest::Catalogued program(kTasksCacheFiles);
  ASSERT_TRUE(program.ready);
  const std::vector<UINT> all = {1, 2, 3, 4, 5, 6};
  for (const TasksCacheCase& c : cases) {
    SCOPED_TRACE(c.name);
    TasksCacheFill(program);
    program.engine->UpdateQueue().RemoveEntry(0, CRKEngineUpdateQueue::eAll);
    program.engine->ResetFilePending(all, false);
    ASSERT_EQ(TasksCacheCached(program), all);
    {
      CRKTaskCache task(false);
      bool result = false;
      switch (c.operation) {
        case O::eFiles: result = task.PurgeRebuildFiles(c.ids, c.flags, nullptr); break;
        case O::eFolders: result = task.PurgeRebuildFolders(c.ids, c.flags, nullptr); break;
        case O::eDrive: result = task.PurgeRebuildDriveOrMedia(c.drive, c.flags, 0, nullptr); break;
      }
      EXPECT_EQ(result, c.result);
      EXPECT_FALSE(task.CanUndo());
    }
    std::vector<UINT> kept;
    for (UINT id = 1; id <= kTasksCacheFiles; ++id)
      if (std::find(c.purged.begin(), c.purged.end(), id) == c.purged.end()) kept.push_back(id);
    EXPECT_EQ(TasksCacheCached(program), kept);
    std::vector<taskstest::QueueRow> queued;
    if (c.queueFlags)
      for (UINT id : c.purged) queued.emplace_back(id, 3u, c.queueFlags);
    std::sort(queued.begin(), queued.end());
    EXPECT_EQ(taskstest::QueueRows(*program.engine), queued);
    EXPECT_EQ(TasksCachePending(program), c.queueFlags ? c.purged : std::vector<UINT>{});
  }
}

TEST(TaskCache, OnlyAnInteractiveTaskShowsItsProgressAndTheBusyState) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(kTasksCacheFiles);
  ASSERT_TRUE(program.ready);
  CMainFrame& frame = program.Frame();
  for (bool interactive : {false, true}) {
    SCOPED_TRACE(interactive ? "interactive" : "a script's");
    taskstest::HideBusyPane(frame);
    CRKTaskCache task(interactive);
    EXPECT_TRUE(task.PurgeRebuildFiles({1, 2}, 0, nullptr));
    EXPECT_EQ(task.GetProgressDialog() != nullptr, interactive);
    EXPECT_EQ(CRKProgressDialog::CurrentProgressWindow() != nullptr, interactive) << "the dialog lives with the task";
    EXPECT_EQ(taskstest::BusyPaneShown(frame), interactive);
    taskstest::HideBusyPane(frame);
    EXPECT_TRUE(task.Undo());
    EXPECT_EQ(taskstest::BusyPaneShown(frame), interactive);
    EXPECT_EQ(frame.GetBusyCount(), 0);
  }
  EXPECT_EQ(CRKProgressDialog::CurrentProgressWindow(), nullptr) << "the task's end takes its dialog";
}
