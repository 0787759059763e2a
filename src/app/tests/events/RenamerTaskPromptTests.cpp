// The renamer task over real files the test writes, in the program around
// its main frame with its dialog templates: a stored preset run by its id
// renames the files and stores the counter; a preset with two project-code
// operations asks twice through the text-input prompt (the second caption
// numbered), writes the answers into the names, and a cancelled prompt
// renames nothing; an undo gives a preset run's files their old names back,
// on disk and in the catalogue, those it still can when one of them went
// from the disk since.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXFileSystem.h"
#include "sq/VXSettingsStore.h"
#include "src/app/dialogs/DlgRKTextinput.h"
#include "src/app/dialogs/Renamer.h"
#include "src/app/tasks/RKTasksRenamer.h"
#include "src/app/tests/tasks/FileTasksTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/LogFile.h"
#include "testsupport/ModalScript.h"
#include "win32/TextConv.h"

namespace {

// The stored counter and step; (0, 0) when none are stored.
std::pair<__int64, __int64> RenamerPromptGlobals() {
  CRKMemFile stream(false, 64, 64);
  if (!VXSettingsStore::Instance()->GetFileU(CRenamer::kGlobalsKey, &stream)) return {0, 0};
  stream.Rewind();
  WORD version = 0;
  __int64 start = 0, step = 0;
  stream >> version >> start >> step;
  return {start, step};
}

}  // namespace

TEST(RenamerTaskPrompt, APresetRunsByItsIdOverRealFilesAndAsksForItsProjectCodes) {
  if (!testsupport::InFreshProcess()) return;
  filetaskstest::Program program(appevents::String("VXR_TASK_RENAMER_PROJECTCODECAPTION", "Code") +
                                 appevents::String("VXR_TASK_RENAMER_PROJECTCODEPROMPT", "Which code?"));
  ASSERT_TRUE(program.ready);
  const UINT folder = program.db.AddFolder("shoot");
  const std::vector<UINT> ids = {program.db.AddFile(folder, "shoot/a.jpg"), program.db.AddFile(folder, "shoot/b.jpg")};
  using Op = CRenamer::SOperation;
  const auto op = [](int type, const char16_t* text = u"", int number = 0, const char16_t* hint = u"") {
    Op made(type);
    made.strText = text;
    made.strText2 = hint;
    made.nNumber1 = number;
    return made;
  };
  {
    CRenamer renamer;
    renamer.SetSequence(40, 5);
    ASSERT_TRUE(renamer.StoreGlobals());
    CRenamer::SPreset plain;
    plain.strID = u"PLAIN";
    plain.operations = {op(Op::eTypeOriginalName), op(Op::eTypeText, u"_"), op(Op::eTypeSequence, u"", 2)};
    CRenamer::SPreset coded;
    coded.strID = u"CODED";
    coded.operations = {op(Op::eTypeProjectCode, u"ALPHA", 0, u"<b>the client</b>"), op(Op::eTypeText, u"_"),
                        op(Op::eTypeProjectCode, u"BETA", 0, u"the job"), op(Op::eTypeText, u"_"),
                        op(Op::eTypeOriginalName)};
    renamer.Presets() = {plain, coded};
    ASSERT_TRUE(renamer.StorePresets());
  }
  CRKTaskRenamer script(false);
  ASSERT_TRUE(script.RunPreset(ids, u"PLAIN", nullptr));
  EXPECT_EQ(program.Disk("shoot"), (std::vector<std::string>{"a_40.jpg", "b_45.jpg"}));
  EXPECT_EQ(RenamerPromptGlobals(), (std::pair<__int64, __int64>{50, 5}));

  // Each prompt: its caption, then the answer (empty: Cancel).
  struct Case {
    const char* name;
    std::vector<std::u16string> answers;
    bool result;
    std::vector<std::string> captions;
    std::vector<std::string> disk;
  };
  const Case cases[] = {
      {"both answered", {u"ACME", u"X7"}, true, {"Code", "Code (2)"}, {"ACME_X7_a_40.jpg", "ACME_X7_b_45.jpg"}},
      {"the second cancelled", {u"ACME", u""}, false, {"Code", "Code (2)"}, {"ACME_X7_a_40.jpg", "ACME_X7_b_45.jpg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> captions;
    std::vector<HWND> answered;
    testsupport::ModalScript prompts;
    prompts.step = [&] {
      HWND active = ::GetActiveWindow();
      if (!active || !::GetDlgItem(active, CDlgRKTextinput::kIDEdit) ||
          std::find(answered.begin(), answered.end(), active) != answered.end())
        return false;
      answered.push_back(active);
      char16_t caption[256] = {};
      ::SendMessageW(active, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(caption));
      captions.push_back(plat::ToUtf8(std::u16string(caption)));
      const std::u16string& answer = c.answers[captions.size() - 1];
      if (answer.empty()) {
        ::SendMessageW(active, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      } else {
        ::SetDlgItemTextW(active, CDlgRKTextinput::kIDEdit, answer.c_str());
        ::SendMessageW(active, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      }
      return captions.size() == c.answers.size();
    };
    prompts.Start();
    CRKTaskRenamer task(true);
    EXPECT_EQ(task.RunPreset(ids, u"CODED", nullptr), c.result)
        << testsupport::LogFileAsUtf8(program.framed.folder.Posix("log.txt"));
    EXPECT_EQ(captions, c.captions);
    EXPECT_EQ(program.Disk("shoot"), c.disk);
  }
}

TEST(RenamerTaskPrompt, AnUndoGivesThePresetsFilesTheirOldNamesBack) {
  if (!testsupport::InFreshProcess()) return;
  filetaskstest::Program program;
  ASSERT_TRUE(program.ready);
  const UINT folder = program.db.AddFolder("shoot");
  const std::vector<UINT> ids = {program.db.AddFile(folder, "shoot/a.jpg"), program.db.AddFile(folder, "shoot/b.jpg")};
  {
    CRenamer renamer;
    CRenamer::SPreset preset;
    preset.strID = u"DONE";
    CRenamer::SOperation text(CRenamer::SOperation::eTypeText);
    text.strText = u"done_";
    preset.operations = {text, CRenamer::SOperation(CRenamer::SOperation::eTypeOriginalName)};
    renamer.Presets() = {preset};
    ASSERT_TRUE(renamer.StorePresets());
  }
  struct Case {
    const char* name;
    const char* goneMeanwhile;  // a renamed file taken off the disk before the undo, or null
    bool undone;
    std::vector<std::string> disk;
    std::vector<std::string> catalogue;
  };
  const Case cases[] = {
      {"both back", nullptr, true, {"a.jpg", "b.jpg"}, {"a.jpg", "b.jpg"}},
      {"a gone from the disk", "shoot/done_a.jpg", false, {"b.jpg"}, {"done_a.jpg", "b.jpg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRKTaskRenamer task(false);
    ASSERT_TRUE(task.RunPreset(ids, u"DONE", nullptr));
    ASSERT_EQ(program.Disk("shoot"), (std::vector<std::string>{"done_a.jpg", "done_b.jpg"}));
    EXPECT_TRUE(task.CanUndo());
    if (c.goneMeanwhile) std::filesystem::remove(program.db.Folder().Posix(c.goneMeanwhile));
    EXPECT_EQ(task.Undo(), c.undone);
    EXPECT_FALSE(task.CanUndo());
    EXPECT_EQ(program.Disk("shoot"), c.disk);
    std::vector<std::string> catalogued;
    for (UINT id : ids) {
      CRKURI location;
      ASSERT_EQ(program.Engine().GetFileURI(id, location), 10001u);
      catalogued.push_back(plat::ToUtf8(VXFileSystem::GetNameExtFromFileName(location.WindowsPath().c_str()).GetString()));
    }
    EXPECT_EQ(catalogued, c.catalogue);
  }
}
