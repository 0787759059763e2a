// The file window's commands that hand files to the desktop, each test in
// a process of its own with a desktop of its own (a desktop entry and the
// type's association in the test's XDG data folder, its program a script
// that notes each start with its arguments) and, where the file manager is
// asked, a session bus of the test's own:
// - open hands every selected online file to the type's application in
//   display order, each as one argument (names with spaces, quotes and a
//   leading "-" as they are); an offline file is skipped; a file whose type
//   no application opens gives one message that names it, and the others
//   still open;
// - edit starts the same application; the desktop's menu lists the type's
//   applications and the file manager, and starts the one chosen;
// - showing in the file manager asks the FileManager1 service for the
//   focused file, and without one opens its folder;
// - the slide show over one selected file among ten runs over all ten from
//   it in the frame's database view, its hint shown once in the run, and
//   beeps without a selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/catalog/RKFileGroup.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/filewnd/VXFileWndCommandIds.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "src/app/tests/filewnd/FileWndCommandsTestSupport.h"
#include "src/app/tests/tasks/MetabaseEditTestSupport.h"
#include "testsupport/DesktopHandler.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileManagerBus.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/PrivateBus.h"
#include "testsupport/ScopedEnv.h"
#include "src/app/viewer/RKSlideShowWnd.h"
#include "testsupport/OffscreenGui.h"
#include "ui/MessageBox.h"
#include "ui/PopupMenusTesting.h"

namespace {

using namespace fwcmd;

// One start of the desktop's program: its process id, its argument count
// and its first argument.
struct ShellStart {
  long pid = 0;
  int count = 0;
  std::string argument;
};

// The recorder of the test's desktop, replaced by one that appends a line
// per start ("pid count first-argument"), since the files open at once in
// programs of their own.
class ShellDesktop {
 public:
  explicit ShellDesktop(const std::vector<std::string>& types = {"text/plain"}) : handler_(dir_, types) {
    dir_.Write("recorder", "#!/bin/sh\nprintf '%s %s %s\\n' \"$$\" \"$#\" \"$1\" >> '" + dir_.Posix("starts") + "'\n");
    std::filesystem::permissions(dir_.Posix("recorder"), std::filesystem::perms::owner_all);
  }
  // The starts so far in the order the programs were started (process ids
  // rise with each start).
  std::vector<ShellStart> Starts() const {
    std::vector<ShellStart> starts;
    if (!dir_.Exists("starts")) return starts;
    std::istringstream lines(dir_.Read("starts"));
    std::string line;
    while (std::getline(lines, line)) {
      ShellStart start;
      std::istringstream fields(line);
      fields >> start.pid >> start.count;
      std::getline(fields >> std::ws, start.argument);
      starts.push_back(start);
    }
    std::sort(starts.begin(), starts.end(), [](const ShellStart& a, const ShellStart& b) { return a.pid < b.pid; });
    return starts;
  }
  bool WaitForStarts(size_t count) const {
    return testsupport::Eventually([&] { return Starts().size() >= count; });
  }
  const testsupport::TestFolder& Dir() const { return dir_; }

 private:
  testsupport::TestFolder dir_;
  testsupport::DesktopTextHandler handler_;
};

std::string ShellMessages() {
  return mbedittest::Message("VXR_MSG_FILEWND_OPEN_FAILED", "cannot open {0}");
}

std::string ShellStrings() {
  return appevents::String("VXR_SHELLMENU_OPENWITH", "Open with {0}") +
         appevents::String("VXR_SHELLMENU_NOAPPLICATION", "No application") +
         appevents::String("VXR_SHELLMENU_SHOWINFILEMANAGER", "Show in the file manager");
}

// The program with its frame and a catalogue of the named files, written
// by the test into the catalogue's folder.
struct ShellProgram {
  explicit ShellProgram(const std::vector<std::u16string>& names) : framed(ShellStrings(), ShellMessages()) {
    const std::string folder = db.Folder().Posix("files");
    std::filesystem::create_directories(folder);
    for (const std::u16string& name : names) db.Folder().Write("files/" + plat::ToUtf8(name), "text");
    db.Load(names);
    ready = framed.ready && !::testing::Test::HasFatalFailure();
    framed.program.App().LendEngineForTesting(&db.Engine());
  }
  ~ShellProgram() { framed.program.App().LendEngineForTesting(nullptr); }
  std::string Posix(UINT id) const { return db.Posix(id); }
  std::string Said(const std::function<void()>& calls) { return appevents::Said(framed.folder, calls); }

  appevents::Framed framed;
  wbtest::WriteBackDatabase db;
  bool ready = false;
};

// The selected files in the window's display order.
std::vector<UINT> ShellDisplayOrder(const VXFileWnd& window, const std::vector<UINT>& selected) {
  std::vector<UINT> order;
  for (const VXFileWndItem* item : window.GetItems())
    if (std::find(selected.begin(), selected.end(), item->m_nFileID) != selected.end())
      order.push_back(item->m_nFileID);
  return order;
}

const std::vector<std::u16string> kShellNames = {u"b two words.txt", u"-a leading dash.txt", u"it's \u00e9t\u00e9.txt",
                                                 u"d offline.txt", u"e picture.png"};

}  // namespace

TEST(FileWndShellCommands, OpenHandsTheSelectedOnlineFilesToTheApplicationInDisplayOrder) {
  if (!testsupport::InFreshProcess()) return;
  ShellDesktop desktop;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1");
  ShellProgram program(kShellNames);
  ASSERT_TRUE(program.ready);
  filewndtest::CommandsWindow w(program.db.Engine(), static_cast<UINT>(kShellNames.size()));
  ASSERT_TRUE(w.ready);
  std::filesystem::remove(program.Posix(4));
  ASSERT_FALSE(program.db.Engine().IsFileOnline(4));

  // Selected against the display order, the offline file among them.
  w.Select({3, 4, 1, 2});
  ASSERT_TRUE(w.Enabled(ID_CMD_FILE_OPEN));
  EXPECT_EQ(program.Said([&] { w.window->SendMessage(WM_COMMAND, ID_CMD_FILE_OPEN, 0); }), "");
  std::vector<std::string> expected;
  for (UINT id : ShellDisplayOrder(*w.window, {3, 1, 2})) expected.push_back(program.Posix(id));
  ASSERT_TRUE(desktop.WaitForStarts(expected.size()));
  std::vector<std::string> opened;
  for (const ShellStart& start : desktop.Starts()) {
    EXPECT_EQ(start.count, 1) << start.argument;
    opened.push_back(start.argument);
  }
  EXPECT_EQ(opened, expected);

  // A type no application opens: one message names the file, the text file beside it still opens.
  w.Select({5, 1});
  const std::string said = program.Said([&] { w.window->SendMessage(WM_COMMAND, ID_CMD_FILE_OPEN, 0); });
  EXPECT_EQ(said, "MessageBox []: cannot open " + program.db.Folder().Posix("files/e picture.png") + " -> 1\n");
  ASSERT_TRUE(desktop.WaitForStarts(expected.size() + 1));
  EXPECT_EQ(desktop.Starts().back().argument, program.Posix(1));

  // Alone, it opens nothing at all.
  w.Select({5});
  EXPECT_EQ(program.Said([&] { w.window->SendMessage(WM_COMMAND, ID_CMD_FILE_OPEN, 0); }), said);
  w.Select({1});
  w.window->SendMessage(WM_COMMAND, ID_CMD_FILE_EDIT, 0);
  ASSERT_TRUE(desktop.WaitForStarts(expected.size() + 2));
  const std::vector<ShellStart> starts = desktop.Starts();
  EXPECT_EQ(starts.size(), expected.size() + 2);
  EXPECT_EQ(starts.back().argument, program.Posix(1)) << "edit starts the type's application";
}

// The desktop's menu: the type's applications, the default first, and the
// file manager; the chosen application starts with the focused file.
TEST(FileWndShellCommands, TheDesktopsMenuStartsTheChosenApplicationWithTheFocusedFile) {
  if (!testsupport::InFreshProcess()) return;
  ShellDesktop desktop;
  testsupport::TestFolder otherDir;
  testsupport::WriteArgumentRecorder(otherDir);
  desktop.Dir().Write("desktop/data/applications/orvida-other.desktop",
                      "[Desktop Entry]\nType=Application\nName=Other\nExec=" + otherDir.Posix("recorder") +
                          " %f\nMimeType=text/plain;\n");
  desktop.Dir().Write("desktop/data/applications/mimeinfo.cache",
                      "[MIME Cache]\ntext/plain=orvida-recorder.desktop;orvida-other.desktop;\n");
  ShellProgram program(kShellNames);
  ASSERT_TRUE(program.ready);
  filewndtest::CommandsWindow w(program.db.Engine(), static_cast<UINT>(kShellNames.size()));
  ASSERT_TRUE(w.ready);
  w.Select({2});
  for (UINT command : {ID_CMD_FILE_SHELL_MENU, ID_CMD_FILE_OPEN_WITH}) {
    SCOPED_TRACE(command);
    std::filesystem::remove(otherDir.Posix("args"));
    plat::ui::PopupMenuAnswerForTesting answer(2);
    w.window->SendMessage(WM_COMMAND, command, 0);
    ASSERT_EQ(answer.Shown().size(), 1u);
    std::vector<std::u16string> texts;
    for (const plat::ui::MenuEntryForTesting& entry : answer.Shown().front())
      texts.push_back(entry.separator ? u"-" : entry.text);
    std::vector<std::u16string> expected = {u"Open with Recorder", u"Open with Other"};
    if (command == ID_CMD_FILE_SHELL_MENU) expected.insert(expected.end(), {u"-", u"Show in the file manager"});
    EXPECT_EQ(texts, expected);
    ASSERT_TRUE(testsupport::Eventually([&] { return otherDir.Exists("args"); }));
    EXPECT_EQ(testsupport::RecordedArguments(otherDir), std::vector<std::string>{program.Posix(2)});
  }
  EXPECT_TRUE(desktop.Starts().empty());
}

TEST(FileWndShellCommands, ShowingInTheFileManagerAsksItsServiceForTheFocusedFile) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder busDir;
  testsupport::FileManagerBus fileManager(busDir);
  ASSERT_TRUE(fileManager.Start()) << fileManager.Errors();
  ShellProgram program(kShellNames);
  ASSERT_TRUE(program.ready);
  filewndtest::CommandsWindow w(program.db.Engine(), static_cast<UINT>(kShellNames.size()));
  ASSERT_TRUE(w.ready);
  w.Select({3, 1});
  w.window->SendMessage(WM_COMMAND, ID_CMD_FILE_SHELLOPEN, 0);
  EXPECT_EQ(fileManager.ShownItems(), std::vector<std::string>{program.Posix(3)});
}

TEST(FileWndShellCommands, ShowingInTheFileManagerWithoutItsServiceOpensTheFilesFolder) {
  if (!testsupport::InFreshProcess()) return;
  ShellDesktop desktop({"inode/directory"});
  testsupport::TestFolder busDir;
  testsupport::PrivateBus bus(busDir, testsupport::PrivateBus::Kind::kSession);
  ASSERT_TRUE(bus.Start()) << bus.Errors();
  ShellProgram program(kShellNames);
  ASSERT_TRUE(program.ready);
  filewndtest::CommandsWindow w(program.db.Engine(), static_cast<UINT>(kShellNames.size()));
  ASSERT_TRUE(w.ready);
  w.Select({2});
  w.window->SendMessage(WM_COMMAND, ID_CMD_FILE_SHELLOPEN, 0);
  ASSERT_TRUE(desktop.WaitForStarts(1));
  EXPECT_EQ(desktop.Starts().front().argument, program.db.Folder().Posix("files"));
}

TEST(FileWndShellCommands, TheSlideShowOfOneSelectedFileRunsOverAllShownFilesFromIt) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed(appevents::String("VXR_INFOPOPUP_SLIDESHOW_SINGLESEL", "one selected"));
  ASSERT_TRUE(framed.ready);
  CMainFrame& frame = framed.frame;
  CTZLLogfile log;
  VXFileSystem files;
  std::unique_ptr<CRKEngine5> engine = appevents::ProgramEngine(&log, &files, framed.folder);
  COrvidaApp& app = framed.program.App();
  app.LendEngineForTesting(engine.get());
  ASSERT_TRUE(app.CreateTreeModelsForTesting());
  const CString path(framed.folder.Win(u"slides.rkd5").c_str());
  ASSERT_EQ(engine->Create(path, nullptr, 0, CRKEngine5::SCreateInfo()), 10001u);
  ASSERT_TRUE(frame.LoadDatabase(path, false, false, false));
  CViewWndDatabase* view = frame.GetDatabaseView();
  ASSERT_NE(view, nullptr);
  {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_CHILD | WS_VISIBLE, CRect(0, 0, 500, 400), view, 301));
    VXFileWndContainer container(4);
    ASSERT_TRUE(container.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 500, 400), &parent,
                                 VXFileWndContainer::kIDFileWnd));
    VXFileWnd& window = *container.GetFileWnd();
    std::vector<CRKCatFile5> records;
    std::vector<UINT> ids;
    for (UINT id = 1; id <= 10; ++id) {
      records.emplace_back(plat::FromUtf8("slide" + std::to_string(id) + ".jpg"), id, 1);
      ids.push_back(id);
    }
    auto* group = new CRKFileGroup();
    group->SetFiles(ids, 100.0);
    window.LoadForTesting(group, records, VXFileWnd::eKindFolder, 1, CBitVector());
    std::vector<UINT> shown;
    for (const VXFileWndItem* item : window.GetItems()) shown.push_back(item->m_nFileID);
    ASSERT_EQ(shown.size(), 10u);

    for (int run = 1; run <= 2; ++run) {
      SCOPED_TRACE(run);
      window.ClearSelection();
      window.SelectFileIds({7}, 7);
      window.SendMessage(WM_COMMAND, ID_CMD_TOOL_SLIDESHOW, 0);
      ASSERT_NE(view->GetSlideShow(), nullptr);
      EXPECT_EQ(view->GetSlideShow()->GetFiles(), shown);
      EXPECT_EQ(view->GetSlideShow()->GetStart(), 7u);
      EXPECT_EQ(view->GetSlideShow()->GetOptions(), 0);
      // The hint's window opens in the first run only; the second closes it.
      CRKInfoPopupManager* popups = frame.GetInfoPopupManager();
      ASSERT_NE(popups, nullptr);
      EXPECT_TRUE(popups->WasShown(u"VXR_INFOPOPUP_SLIDESHOW_SINGLESEL"));
      EXPECT_EQ(popups->GetOpenPopup() != nullptr, run == 1);
      EXPECT_EQ(popups->GetOpenKey(), CString(run == 1 ? u"VXR_INFOPOPUP_SLIDESHOW_SINGLESEL" : u""));
    }
    // Several selected: the show runs over them from the focused one.
    window.ClearSelection();
    window.SelectFileIds({3, 5}, 5);
    window.SendMessage(WM_COMMAND, ID_CMD_TOOL_SLIDESHOW, 0);
    EXPECT_EQ(view->GetSlideShow()->GetFiles(), ShellDisplayOrder(window, {3, 5}));
    EXPECT_EQ(view->GetSlideShow()->GetStart(), 5u);

    window.ClearSelection();
    window.ClearFocus(false);
    const unsigned beeps = plat::ui::MessageBeepsForTesting();
    window.SendMessage(WM_COMMAND, ID_CMD_TOOL_SLIDESHOW, 0);
    EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
    EXPECT_EQ(view->GetSlideShow()->GetFiles(), ShellDisplayOrder(window, {3, 5})) << "no show started";
    container.DestroyWindow();
    parent.DestroyWindow();
  }
  frame.CloseDatabase(false);
  frame.DestroyWindow();
  app.LendEngineForTesting(nullptr);
}
