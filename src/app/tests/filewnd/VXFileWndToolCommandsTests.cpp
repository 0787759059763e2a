// The file window's tools with dialogs of their own, each test in a process
// of its own over a catalogue of JPEG files the test writes, the prompts
// and dialogs answered from the environment in turn:
// - the lossless rotation through the real tool chain turns the selected
//   JPEG's pixels (against the original turned in memory) and keeps its
//   metadata (read back through the real tool), the dialog's choices reaching
//   the rotation in their order (the orientation reset, the file baseline);
//   a cancelled warning shows
//   no dialog and a cancelled dialog changes nothing;
// - the face detection's dialog opens with the stored choices, and with both
//   options ticked keeps the removal and drops the skip; the flags follow
//   the choices as a table (the removal's 2 without the skip's 1, no 4
//   without a tag); the results message shows its counters even when no
//   file could be processed, and a cancelled dialog runs nothing;
// - deleting rejects offers the ones the window shows against all of them;
// - the renamer opens for the selected files, and closing it renames nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dll/plugincore/tests/VXPlugInManagerTests.h"
#include "src/app/dialogs/DlgLosslessRotate.h"
#include "src/app/dialogs/DlgToolsFaceDetect.h"
#include "src/app/filewnd/VXFileWndCommandIds.h"
#include "src/app/filewnd/VXFileWndCommands.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksAnnotations.h"
#include "src/app/tests/filewnd/FileWndCommandsTestSupport.h"
#include "src/app/tests/tasks/MetabaseEditTestSupport.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/ToolOutput.h"

namespace {

using namespace fwcmd;

std::string ToolsMessages() {
  return mbedittest::Message("VXR_MSG_FILEWND_LOSSLESS_ROTATE_WARNING", "rotate warning") +
         mbedittest::Message("VXR_MSG_LOLEROT_NOSUITABLEFILES", "no suitable files") +
         mbedittest::Message("VXR_MSG_FILEWND_FACE_DETECT_RESULTS", "faces {0} {1} {2}");
}

// A 16 x 8 JPEG of noise whose blocks all turn losslessly, with an artist.
void ToolsNoiseJpeg(const std::string& path) {
  const std::string noise = path + ".noise.v", grey = path + ".grey.v";
  testsupport::ToolOutput({"vips", "gaussnoise", noise, "16", "8", "--mean", "128", "--sigma", "60"});
  testsupport::ToolOutput({"vips", "cast", noise, grey, "uchar"});
  testsupport::ToolOutput({"vips", "jpegsave", grey, path, "--Q", "95", "--subsample-mode", "off"});
  std::filesystem::remove(noise);
  std::filesystem::remove(grey);
  testsupport::ToolOutput({"exiftool", "-q", "-overwrite_original", "-IFD0:Artist=Ann Example", path});
}

std::string ToolsSize(const std::string& path) {
  return testsupport::ToolOutput({"vipsheader", "-f", "width", path}) + "x" +
         testsupport::ToolOutput({"vipsheader", "-f", "height", path});
}

// The largest difference between the turned file and the original turned in memory.
double ToolsTurnedDifference(const std::string& original, const std::string& turned) {
  const std::string reference = turned + ".ref.v", difference = turned + ".diff.v", magnitude = turned + ".abs.v";
  testsupport::ToolOutput({"vips", "rot", original, reference, "d90"});
  testsupport::ToolOutput({"vips", "subtract", reference, turned, difference});
  testsupport::ToolOutput({"vips", "abs", difference, magnitude});
  return std::stod(testsupport::ToolOutput({"vips", "max", magnitude}));
}

// The program with its frame over a catalogue of noise JPEGs.
struct ToolsProgram {
  explicit ToolsProgram(size_t files) : framed(taskstest::Strings(), taskstest::Messages() + ToolsMessages()) {
    std::filesystem::create_directories(db.Folder().Posix("files"));
    std::vector<std::u16string> names;
    for (size_t k = 1; k <= files; ++k) {
      names.push_back(plat::FromUtf8("t" + std::to_string(k) + ".jpg"));
      ToolsNoiseJpeg(db.Folder().Posix("files/t" + std::to_string(k) + ".jpg"));
    }
    db.Load(names);
    ready = framed.ready && !::testing::Test::HasFatalFailure();
    framed.program.App().LendEngineForTesting(&db.Engine());
  }
  ~ToolsProgram() { framed.program.App().LendEngineForTesting(nullptr); }
  std::string Said(const std::function<void()>& calls) { return appevents::Said(framed.folder, calls); }

  appevents::Framed framed;
  wbtest::WriteBackDatabase db;
  bool ready = false;
};

void ToolsStore(const char16_t* key, int value) {
  VXSettingsStore* store = VXSettingsStore::Instance();
  ASSERT_TRUE(store->Set(key, value, VXSettingsStore::GetMachineName(), store->GetUserName()));
}

// The lossless rotation's choices are the user's on this machine.
void ToolsStore(const char16_t* key, bool value) {
  VXSettingsStore* store = VXSettingsStore::Instance();
  ASSERT_TRUE(store->Set(key, value, VXSettingsStore::GetMachineName(), store->GetUserName()));
}

// The face detection's choices are the user's on every machine.
void FaceDetectStore(const char16_t* key, bool value) {
  ASSERT_TRUE(VXSettingsStore::Instance()->SetBoolU(key, value));
}

bool FaceDetectStored(const char16_t* key) { return VXSettingsStore::Instance()->GetBoolU(key, false); }

}  // namespace

TEST(FileWndToolCommands, LosslessRotationTurnsTheSelectedJpegsPixelsAndKeepsItsMetadata) {
  if (!testsupport::InFreshProcess()) return;
  // The warning: cancelled, then taken twice; the dialog: cancelled, then taken.
  testsupport::ScopedEnv boxes("ORVIDA_MESSAGEBOX_ANSWERS", "2,1,1,1,1");
  testsupport::ScopedEnv dialogs("ORVIDA_DIALOG_ANSWERS", "2,1");
  vxpimgrtest::PlugInFolder plugIns;
  plugIns.Configure(vxpimgrtest::Format("JPEG", 1, "", ".JPG .JPEG"));
  vxpimgrtest::TestManager manager;
  ASSERT_TRUE(manager.Startup(&plugIns.log, plugIns.Win(), nullptr));
  ToolsProgram program(2);
  ASSERT_TRUE(program.ready);
  program.db.Engine().SetPlugInManager(&manager);
  COrvidaApp& app = program.framed.program.App();
  ASSERT_TRUE(app.StartTaskManagerForTesting());
  const std::string t1 = program.db.Posix(1), t2 = program.db.Posix(2);
  const std::string original = program.db.Folder().Posix("original.jpg");
  testsupport::ToolOutput({"exiftool", "-q", "-overwrite_original", "-IFD0:Orientation#=6", t1});
  std::filesystem::copy_file(t1, original);
  // The choices reach the rotation as mode, use EXIF, reset EXIF: the use
  // (which the image layer writes as a progressive file) off, the reset on.
  ToolsStore(CDlgLosslessRotate::kKeyMode, 1);
  ToolsStore(CDlgLosslessRotate::kKeyUseExif, false);
  ToolsStore(CDlgLosslessRotate::kKeyReset, true);
  {
    filewndtest::CommandsWindow w(program.db.Engine(), 2);
    ASSERT_TRUE(w.ready);
    w.Select({1});
    ASSERT_TRUE(w.Enabled(ID_CMD_TOOL_LOSSLESSROTATE));
    struct Cancelled {
      const char* what;
      const char* warningAnswer;
    };
    for (const Cancelled& c : {Cancelled{"the warning", "2"}, Cancelled{"the dialog", "1"}}) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(program.Said([&] { w.window->SendMessage(WM_COMMAND, ID_CMD_TOOL_LOSSLESSROTATE, 0); }),
                "MessageBox []: rotate warning -> " + std::string(c.warningAnswer) + "\n");
      EXPECT_EQ(ToolsSize(t1), "16\nx8\n");
    }
    EXPECT_EQ(app.GetTaskManager()->UndoQueueLength(), 0u);
    EXPECT_EQ(program.Said([&] { w.window->SendMessage(WM_COMMAND, ID_CMD_TOOL_LOSSLESSROTATE, 0); }),
              "MessageBox []: rotate warning -> 1\n");
  }
  EXPECT_EQ(ToolsSize(t1), "8\nx16\n");
  EXPECT_LE(ToolsTurnedDifference(original, t1), 1.0) << "the blocks move as they are";
  EXPECT_EQ(testsupport::ToolOutput({"exiftool", "-s3", "-IFD0:Artist", t1}), "Ann Example\n");
  EXPECT_EQ(testsupport::ToolOutput({"exiftool", "-s3", "-n", "-IFD0:Orientation", t1}), "1\n") << "reset";
  EXPECT_EQ(testsupport::ToolOutput({"exiftool", "-s3", "-n", "-EncodingProcess", t1}), "0\n") << "baseline";
  EXPECT_EQ(ToolsSize(t2), "16\nx8\n") << "a file not selected stays";
  program.db.Engine().SetPlugInManager(nullptr);
}

TEST(FileWndToolCommands, FaceDetectionTakesTheDialogsChoicesAndCountsWhatItDid) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv boxes("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1");
  testsupport::ScopedEnv dialogs("ORVIDA_DIALOG_ANSWERS", "1,2");
  ToolsProgram program(1);
  ASSERT_TRUE(program.ready);
  FaceDetectStore(CDlgToolsFaceDetect::kKeyIgnore, true);
  FaceDetectStore(CDlgToolsFaceDetect::kKeyRemove, true);
  filewndtest::CommandsWindow w(program.db.Engine(), 1);
  ASSERT_TRUE(w.ready);
  w.Select({1});
  const std::string said = program.Said([&] { w.window->SendMessage(WM_COMMAND, ID_CMD_TOOL_FACE_DETECT, 0); });
  // Noise holds no face: the file is processed when the program finds its
  // cascades, and not at all without them; the results come either way.
  EXPECT_TRUE(said.find("MessageBox []: faces 1 0 0 -> 1\n") != std::string::npos ||
              said.find("MessageBox []: faces 0 0 0 -> 1\n") != std::string::npos)
      << said;
  EXPECT_TRUE(FaceDetectStored(CDlgToolsFaceDetect::kKeyRemove));
  EXPECT_FALSE(FaceDetectStored(CDlgToolsFaceDetect::kKeyIgnore)) << "the removal turns the skip off";
  EXPECT_EQ(program.Said([&] { w.window->SendMessage(WM_COMMAND, ID_CMD_TOOL_FACE_DETECT, 0); }), "")
      << "a cancelled dialog runs nothing";

  using Task = CRKTaskAnnotations;
  struct Case {
    const char* name;
    bool ignore, remove;
    const char16_t* tag;
    bool thumbnail;
    DWORD flags;
  };
  const Case cases[] = {
      {"both ticked: the removal, not the skip", true, true, u"", false, Task::eFaceReplace | Task::eFaceFollowVerb},
      {"the skip alone", true, false, u"", false, Task::eFaceSkipWithFaces | Task::eFaceFollowVerb},
      {"a tag", false, false, u"Family", false, Task::eFaceTag | Task::eFaceFollowVerb},
      {"on the thumbnail", false, false, u"", true, Task::eFaceFromThumbnail | Task::eFaceFollowVerb},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VXFileWndCommands::FaceDetectFlags(c.ignore, c.remove, c.tag, c.thumbnail), c.flags) << c.name;
}

// The rejects' scope is what the window shows: the files of another window
// stay, and a window that shows no reject still says how many there are.
TEST(FileWndToolCommands, DeletingRejectsOffersTheShownOnesAgainstAllOfThem) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "2,2,2,2");
  filewndtest::CommandsCatalogue db(
      mbedittest::Message("VXR_MSG_FILEOP_DELETE_REJECTS_SCOPE", "{0} of {1} rejects shown"));
  ASSERT_TRUE(db.ready);
  CRKEngine5& engine = db.Engine();
  versionedtest::SetPropagate(engine, false);  // the rating stays with the files chosen
  COrvidaApp& app = db.program.framed.program.App();
  ASSERT_TRUE(app.StartTaskManagerForTesting());
  {
    filewndtest::CommandsWindow all(engine, versionedtest::kFiles);
    ASSERT_TRUE(all.ready);
    all.Select({2, 5});
    all.window->SendMessage(WM_COMMAND, ID_CMD_RATING_REJECT, 0);
  }
  struct Case {
    UINT shownFiles;  // the window shows files 1 up to this one
    const char* said;
  };
  const Case cases[] = {
      {3, "MessageBox []: 1 of 2 rejects shown -> 2\n"},
      {1, "MessageBox []: 0 of 2 rejects shown -> 2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shownFiles);
    filewndtest::CommandsWindow w(engine, c.shownFiles);
    ASSERT_TRUE(w.ready);
    w.Select({1});
    EXPECT_EQ(appevents::Said(db.program.framed.folder,
                              [&] { w.window->SendMessage(WM_COMMAND, ID_CMD_FILE_DELETE_REJECTS, 0); }),
              c.said);
  }
  for (UINT id : versionedtest::kAll) EXPECT_TRUE(engine.FileExists(id)) << id;
}

// The renamer's command opens the renamer dialog for the selection, its
// caption counting the files; closing it renames nothing.
TEST(FileWndToolCommands, TheRenamerOpensForTheSelectedFilesAndCloseRenamesNothing) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv dialogs("ORVIDA_DIALOG_ANSWERS", "2");
  taskstest::Catalogued program(5, {}, {}, {}, [](testsupport::ResourceFile& file) {
    file.Set("dialog_table",
             file.Section("dialog_table") +
                 "<dialog resid=\"VXRMDLG_TOOLS_RENAMER\"><caption xml:lang=\"x-default\">Renaming {0} files</caption>"
                 "</dialog>");
  });
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = *program.engine;
  const auto paths = [&engine] {
    std::vector<std::string> out;
    for (UINT id = 1; id <= 5; ++id) {
      CRKURI location;
      EXPECT_EQ(engine.GetFileURI(id, location), 10001u);
      out.push_back(plat::ToUtf8(location.WindowsPath()));
    }
    return out;
  };
  const std::vector<std::string> before = paths();
  filewndtest::CommandsWindow w(engine, 5);
  ASSERT_TRUE(w.ready);
  w.Select({1, 3, 4});
  ASSERT_TRUE(w.Enabled(ID_CMD_TOOL_RENAMER));
  // The scripted answer says the dialog's caption on standard error.
  ::testing::internal::CaptureStderr();
  w.window->SendMessage(WM_COMMAND, ID_CMD_TOOL_RENAMER, 0);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Dialog [Renaming 3 files] -> 2"), std::string::npos) << said;
  EXPECT_EQ(paths(), before);
}
