// The renamer task over a real catalogue and settings database: the file
// records it makes (a file without a location kept with status 100, a
// record's reset values), a preset that does not exist answering false with
// the global options still stored, the dialog form answering false, and an
// undo that does nothing. The run over real files with its project-code
// prompts is in events/RenamerTaskPromptTests.cpp, beside the program's
// dialog templates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TasksTestSupport.h"
#include "base/RKMemFile.h"
#include "sq/VXSettingsStore.h"
#include "src/app/dialogs/Renamer.h"
#include "src/app/tasks/RKTasksRenamer.h"
#include "testsupport/FreshProcess.h"
#include "win32/TextConv.h"

namespace {

// The stored global options as (start, step); (0, 0) when none are stored.
std::pair<__int64, __int64> RenamerTaskGlobals() {
  CRKMemFile stream(false, 64, 64);
  if (!VXSettingsStore::Instance()->GetFileU(CRenamer::kGlobalsKey, &stream)) return {0, 0};
  stream.Rewind();
  WORD version = 0;
  __int64 start = 0, step = 0;
  stream >> version >> start >> step;
  return {start, step};
}

void RenamerTaskStorePreset(const CString& name) {
  CRenamer renamer;
  CRenamer::SPreset preset;
  preset.strID = u"P1";
  preset.strName = name;
  CRenamer::SOperation code(CRenamer::SOperation::eTypeProjectCode);
  code.strText = u"ALPHA";
  preset.operations.push_back(code);
  renamer.Presets().push_back(preset);
  ASSERT_TRUE(renamer.StorePresets());
}

}  // namespace

TEST(RenamerTask, RecordsKeepTheCallersOrderAndAFileWithoutLocationGetsStatus100) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(2);
  ASSERT_TRUE(program.ready);
  CRenamer::SFileRec fresh;
  EXPECT_EQ(fresh.nFileId, 0u);
  EXPECT_EQ(fresh.nInsertPos, -1);
  EXPECT_EQ(fresh.nUniqueWidth, 1);
  EXPECT_TRUE(fresh.strUniquePrefix.IsEmpty());
  std::vector<CRenamer::SFileRec> files(3);
  files[0].Reset(2);
  files[1].Reset(999);
  files[2].Reset(1);
  files[2].strNewName = u"left over";
  files[2].nStatus = 7;
  files[2].copies.push_back(u"C:\\x");
  CRKTaskRenamer task(false);
  task.FillFilePaths(files);
  CRKURI first, second;
  ASSERT_EQ(program.engine->GetFileURI(2, first), 10001u);
  ASSERT_EQ(program.engine->GetFileURI(1, second), 10001u);
  EXPECT_EQ(files[0].strPath, CString(first.WindowsPath().c_str()));
  EXPECT_EQ(files[0].nStatus, 0);
  EXPECT_EQ(files[1].nStatus, CRenamer::SFileRec::kStatusNoLocation);
  EXPECT_TRUE(files[1].strPath.IsEmpty());
  EXPECT_EQ(files[2].strPath, CString(second.WindowsPath().c_str()));
  EXPECT_EQ(files[2].nStatus, 0);
  EXPECT_TRUE(files[2].strNewName.IsEmpty());
  EXPECT_TRUE(files[2].copies.empty());
  EXPECT_TRUE(task.Undo());
  EXPECT_FALSE(task.CanUndo());
}

TEST(RenamerTask, APresetRunStoresTheGlobalOptionsWhateverBecomesOfIt) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(2);
  ASSERT_TRUE(program.ready);
  ASSERT_EQ(RenamerTaskGlobals(), (std::pair<__int64, __int64>{0, 0}));
  CRKTaskRenamer missing(false);
  EXPECT_FALSE(missing.RunPreset({1, 2}, u"No such preset", nullptr));
  EXPECT_EQ(RenamerTaskGlobals(), (std::pair<__int64, __int64>{1, 1}));

  // Stored options are read and written back as they were.
  CRenamer renamer;
  renamer.SetSequence(40, 5);
  ASSERT_TRUE(renamer.StoreGlobals());
  RenamerTaskStorePreset(u"Project");
  // A script's task takes the stored code; both files aim at one name
  // without a unique number, so nothing is renamed, and the run ends.
  CRKTaskRenamer task(false);
  EXPECT_TRUE(task.RunPreset({1, 2}, u"P1", nullptr));
  EXPECT_EQ(RenamerTaskGlobals(), (std::pair<__int64, __int64>{40, 5}));
  EXPECT_FALSE(task.CanUndo());
}
