// The main frame's command routing and its own commands on the offscreen
// platform, with a settings database, a resource file and engine databases
// the test writes: where a command and an update request go (a test view,
// the frame's map, the application); the three update rules over no
// database, a read-only one and a writable one; translator mode and the
// reload command that follows its stored switch; a reload of a broken
// resource file that keeps the old texts and loads once the file is mended;
// the preset window sizes in the monitor's work area; the language
// commands; the daily diagnosis prompt; and the menu bar's run-time
// content: script placeholders, the resource-manager menu by the profile,
// the language list and the metadata templates; and the maintenance
// commands in the program's own Database menus.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "base/VXXML.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMDTemplateManager.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/VXWICDiag.h"
#include "src/app/mainframe/ControlMDTemplates.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/mainframe/RKCommandBarsSiteBase.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/TaskDialogTestSupport.h"
#include "testsupport/DesktopHandler.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ImagingPictures.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "testsupport/Watchdog.h"
#include "ui/Monitors.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPTaskDialog.h"
#include "ui/XTPToolBar.h"
#include "win32/OleDateTime.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

// Doubles as the timer's id, not as a message: the answering window compares it with the wParam of
// WM_TIMER. Any other timer falls through to the base class.
constexpr UINT kCommandsTestStep = WM_APP + 62;
constexpr UINT kCommandsTestAppRestart = COrvidaApp::kAppRestartCommand;
// Must stay an id that neither the view, the frame nor the application handles and that the test's
// id_map leaves out. The routing test expects no target for it, and the message pane test expects
// no help text.
constexpr UINT kCommandsTestUnhandled = 45999;

// The text and the help go into the XML as they are, so a caller passes them already escaped. The
// help text matters where a test reads it back, as a tooltip or in the status bar's message pane;
// it may stay empty elsewhere.
std::string CommandsTestCommand(const char* id, const char* text, const char* help = "") {
  return std::string("<cmd resid=\"") + id + "\" bmidx=\"-1\"><c xml:lang=\"x-default\" helptext=\"" + help + "\">" +
         text + "</c></cmd>";
}

// The inner part is markup, not text: callers pass cap, cont and button elements. The attributes
// land on the msg element itself, which is how the reload error message gets its enablemarkup
// switch.
std::string CommandsTestMessage(const char* id, const std::string& inner, const char* attributes = "") {
  return std::string("<msg resid=\"") + id + "\" " + attributes + "><m xml:lang=\"x-default\">" + inner + "</m></msg>";
}

// Two languages (English the default, German), menus 40000 and 40009 with
// script placeholders, the language and template sub-menus and the
// resource-manager menu, and the frame's messages with their answers.
testsupport::ResourceFile CommandsTestResourceFile() {
  testsupport::ResourceFile file = testsupport::CompleteResourceFile(2, 5);
  // The tests use these numbers directly, so a number changed here has to change in their expected
  // lists too. The five script placeholders run from 45228 to 45232 without a gap, because the
  // menu test walks five ids in a row from the frame's first placeholder. The language ids must
  // follow each other as well: the tests compute 45341 plus the language's index.
  file.Set("id_map", testsupport::ResourceIDSection(
                         "", {{"VXR_MAINFRAME_MENU_WELCOME", 40000}, {"IDM_RESMANAGER_MENU", 40004},
                              {"VXR_MAINFRAME_MENU", 40009}, {"IDM_TEST_FILE", 40100}, {"IDM_TEST_TOOLS", 40101},
                              {"IDM_TEST_LAST", 40102}, {"ID_TEST_A", 45500}, {"ID_TEST_B", 45501},
                              {"ID_DB_MDTEMPLATES", 45012}, {"ID_DB_MDTEMPLATES_MANAGE", 45013},
                              {"ID_DB_MDTEMPLATE_1", 45014}, {"ID_CMD_SCRIPT_PH_DB", 45228},
                              {"ID_CMD_SCRIPT_PH_DBTOOLS", 45229}, {"ID_CMD_SCRIPT_PH_COMMANDS", 45230},
                              {"ID_CMD_SCRIPT_PH_SEARCH", 45231}, {"ID_CMD_SCRIPT_PH_TOOLS", 45232},
                              {"ID_RESMGR_TRANSLATORMODE", 45329}, {"ID_RESMGR_SETLANGUAGE", 45330},
                              {"ID_RESMGR_LANG_1", 45341}, {"ID_RESMGR_LANG_2", 45342}}));
  // The help texts given here are read back by tests: "Help B" in the message pane, the template
  // and language ones as the tooltips of the items the frame generates. The language captions set
  // here do not show in the list, which carries the languages' own names.
  file.Set("command_table",
           "<command_group>" + CommandsTestCommand("ID_TEST_A", "A") + CommandsTestCommand("ID_TEST_B", "B", "Help B") +
               CommandsTestCommand("ID_DB_MDTEMPLATES", "Templates") +
               CommandsTestCommand("ID_DB_MDTEMPLATES_MANAGE", "Manage", "Manages the templates.") +
               CommandsTestCommand("ID_DB_MDTEMPLATE_1", "Template", "Applies the template.") +
               CommandsTestCommand("ID_CMD_SCRIPT_PH_DB", "Scripts") +
               CommandsTestCommand("ID_CMD_SCRIPT_PH_DBTOOLS", "Scripts") +
               CommandsTestCommand("ID_CMD_SCRIPT_PH_COMMANDS", "Scripts") +
               CommandsTestCommand("ID_CMD_SCRIPT_PH_SEARCH", "Scripts") +
               CommandsTestCommand("ID_CMD_SCRIPT_PH_TOOLS", "Scripts") +
               CommandsTestCommand("ID_RESMGR_TRANSLATORMODE", "Translator") +
               CommandsTestCommand("ID_RESMGR_SETLANGUAGE", "Language") +
               CommandsTestCommand("ID_RESMGR_LANG_1", "Language 1", "Switches the language.") +
               CommandsTestCommand("ID_RESMGR_LANG_2", "Language 2", "Switches the language.") + "</command_group>");
  // File: A | placeholder | B, the placeholder alone in its group; Tools:
  // a placeholder first, the two sub-menus and the resource-manager menu;
  // a last menu ending in a placeholder after a separator.
  const std::string menus =
      "<name><n xml:lang=\"x-default\">Main</n></name>"
      "<menu resid=\"IDM_TEST_FILE\"><name><n xml:lang=\"x-default\">File</n></name><item>ID_TEST_A</item>"
      "<separator/><item>ID_CMD_SCRIPT_PH_DB</item><separator/><item>ID_TEST_B</item></menu>"
      "<menu resid=\"IDM_TEST_TOOLS\"><name><n xml:lang=\"x-default\">Tools</n></name>"
      "<item>ID_CMD_SCRIPT_PH_TOOLS</item><item>ID_RESMGR_SETLANGUAGE</item><item>ID_DB_MDTEMPLATES</item>"
      "<menu resid=\"IDM_RESMANAGER_MENU\"><name><n xml:lang=\"x-default\">Resources</n></name>"
      "<item>ID_RESMGR_TRANSLATORMODE</item></menu></menu>"
      "<menu resid=\"IDM_TEST_LAST\"><name><n xml:lang=\"x-default\">Last</n></name><item>ID_TEST_A</item>"
      "<separator/><item>ID_CMD_SCRIPT_PH_SEARCH</item></menu>";
  // Both main menus get the same content, so a test can build 40000 and 40009 in a loop and expect
  // the same result. The order File, Tools, Last fixes the indexes 0, 1 and 2 that the tests pass
  // to CommandsTestMenu.
  file.Set("menu_table", "<menu resid=\"VXR_MAINFRAME_MENU_WELCOME\">" + menus + "</menu><menu resid=\"VXR_MAINFRAME_MENU\">" +
                             menus + "</menu>");
  // These button ids are the ones the answer callbacks return. In the restart question 1001
  // restarts and 1002 does not; in the failed reload 1001 asks for another try.
  const std::string links = "<button btnid=\"1001\">First</button><button btnid=\"1002\">Second</button>";
  // The captions identify the dialogs: a callback picks its button by them and the tests compare
  // the recorded list with them, so they must stay distinct. The questions without buttons of
  // their own are answered with the standard ids, 6 for yes and 7 for no.
  file.Set("message_table",
           "<message_group>" + CommandsTestMessage("VXR_MSG_RESMGR_RELOAD", "<cap>Reload?</cap>") +
               CommandsTestMessage("VXR_MSG_RESMGR_RELOAD_OK", "<cap>Reloaded</cap>" + links) +
               CommandsTestMessage("VXR_MSG_RESMGR_RELOAD_ERROR", "<cap>Reload failed</cap><cont>{0}</cont>" + links,
                                   "enablemarkup=\"true\"") +
               CommandsTestMessage("VXR_MSG_APP_RESTART", "<cap>Restart?</cap>" + links) +
               CommandsTestMessage("VXR_MSG_DB_RUNDIAG", "<cap>Run the diagnosis?</cap><cont>Last run: {0}</cont>") +
               CommandsTestMessage("VXR_MSG_DB_HOTJOURNALS", "<cap>Hot journals</cap>") + "</message_group>");
  // The kept string is the probe of the reload tests: as long as it still reads "Kept text", the
  // resources loaded before the failed reload are in use.
  file.Set("string_table", "<string_group><str resid=\"VXR_MENUNAME_MAIN\"><s xml:lang=\"x-default\">Menu</s></str>"
                           "<str resid=\"VXR_IDS_KEPT\"><s xml:lang=\"x-default\">Kept text</s></str></string_group>");
  return file;
}

// Answers every task dialog that comes up, through a callback that sees its
// caption and content and names the button to press; records the captions.
// A timer paces its looking (every message loop, a dialog's included,
// delivers it); it is no wait for an event.
class CommandsTestAnswers : public CWnd {
 public:
  // Returns the id of the button to press. It runs while the dialog is still open, so it can also
  // change things the program will look at after the press, as the reload test does when it mends
  // the file.
  std::function<int(const std::string& caption, const std::string& content)> answer;
  std::vector<std::string> captions;

  // The callback is stored before the window and its timer exist, so no tick can find it empty.
  // The window is a bare pop-up that nobody shows; it is there to own the timer, and the tests
  // destroy it before the frame.
  explicit CommandsTestAnswers(std::function<int(const std::string&, const std::string&)> how)
      : answer(std::move(how)) {
    CreateEx(0, nullptr, u"task dialog answers", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
    ::SetTimer(m_hWnd, kCommandsTestStep, 10, nullptr);
  }

 protected:
  // A tick looks at the active window and takes it for a task dialog if it has the main
  // instruction control; with any other window active the tick does nothing. The timer keeps
  // running, so a chain of dialogs raised by one command is answered one after the other.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_TIMER || wParam != kCommandsTestStep) return CWnd::WindowProc(message, wParam, lParam);
    HWND dialog = ::GetActiveWindow();
    if (dialog && ::GetDlgItem(dialog, kTaskDialogMainInstructionId)) {
      // The caption is recorded before the callback runs, so captions.back() is the dialog being
      // answered. A button that left the dialog open would be pressed again at the next tick and
      // recorded again: the list counts presses, and it equals the number of dialogs because the
      // answers used here close them.
      captions.push_back(taskdialogtest::ItemText(dialog, kTaskDialogMainInstructionId));
      const int press = answer(captions.back(), taskdialogtest::ItemText(dialog, kTaskDialogContentId));
      ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(press, BN_CLICKED), 0);
    }
    return 0;
  }
};

// The frame with WM_CLOSE and the commands it posts to itself recorded:
// the close is swallowed so the test's frame stays.
class CommandsTestFrame : public CMainFrame {
 public:
  // Counts the close requests that reached the window; as none is passed on, the frame outlives
  // them and the test has to destroy it.
  int closes = 0;
  std::vector<UINT> commands;

 protected:
  // Both recorded messages end here with 0. The close must not reach CMainFrame, or the frame
  // would go away while the test still reads its counters.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CLOSE) {
      ++closes;
      return 0;
    }
    // The diagnosis command alone is held back, so that it is seen without a diagnosis being run.
    // Other commands, such as the language ones, go on to CMainFrame and do their real work.
    if (message == WM_COMMAND && LOWORD(wParam) == kCmdDbDiag) {
      commands.push_back(LOWORD(wParam));
      return 0;
    }
    return CMainFrame::WindowProc(message, wParam, lParam);
  }
};

// A window in the active view's place that handles one command the frame
// handles too, with its update handler.
class CommandsTestView : public CWnd {
 public:
  int commands = 0, updates = 0;
  void OnResize() { ++commands; }
  // Enables the command explicitly, since MFC asks for the update state of a command before it
  // routes WM_COMMAND and drops one that is disabled.
  void OnUpdateResize(CCmdUI* pCmdUI) {
    ++updates;
    pCmdUI->Enable(TRUE);
  }
  DECLARE_MESSAGE_MAP()
};

// The entries reuse the id of the frame's first preset size. That overlap is the point: with a
// view active both windows could answer, and only the order of routing decides.
BEGIN_MESSAGE_MAP(CommandsTestView, CWnd)
ON_COMMAND(CMainFrame::kCmdResizeFirst, OnResize)
ON_UPDATE_COMMAND_UI(CMainFrame::kCmdResizeFirst, OnUpdateResize)
END_MESSAGE_MAP()

// What an update handler set.
using CommandsTestState = apptest::CommandUpdateState;

CommandsTestState CommandsTestUpdate(CCmdTarget& target, UINT id) { return apptest::UpdateCommand(target, id); }

// One process's program: the GUI, the settings database (with the
// per-database store beside it), the resource file and the profile in the
// test's folder, and engine databases made on demand.
class CommandsTestProgram {
 public:
  // The folder is kept by reference, so the test must declare it before the program. The steps
  // build on each other: the monitors are set before the GUI starts, the settings database opens
  // only if the GUI did, and the resource file loads only if both worked. A failure ends up in
  // Started(), which the tests assert before they go on.
  explicit CommandsTestProgram(const testsupport::TestFolder& folder, const char* monitors = "1920x1080+0+0",
                               const std::function<void(testsupport::ResourceFile&)>& edit = {})
      : folder_(folder), config_("XDG_CONFIG_HOME", folder.Posix("config").c_str()) {
    plat::ui::SetMonitorsForTesting(monitors);
    std::filesystem::create_directories(folder.Posix("config"));
    VXSettingsStore& store = *VXSettingsStore::Instance();
    started_ = testsupport::StartOffscreenGui("app_mainframe_tests") &&
               store.Open(folder.Win(u"settings.vxs").c_str(), true, u"settings", true);
    // The per-database store has no database file of its own: it works on the settings store's
    // connection and table, under the same user. It therefore needs the settings store opened
    // before it and closed after it.
    VXSettingsStore::DBIDInstance()->Attach(store.GetConnection(), u"settings");
    VXSettingsStore::DBIDInstance()->SetUserName(store.GetUserName());
    app_.GetLog()->Open(folder.Win(u"log.txt").c_str(), 10);
    CString error;
    testsupport::ResourceFile file = CommandsTestResourceFile();
    // Runs when all the sections are filled in and nothing is written yet, so a test can replace a
    // whole section, for example to leave a message out.
    if (edit) edit(file);
    // Tests that break and mend the file open it by this same name in the folder, so the name here
    // and theirs have to change together.
    resources_ = file.WriteTo(folder, "orvida5 & test.xml");
    CRKResManager::Instance()->SetLanguage(u"en-us");
    started_ = started_ && CRKResManager::Instance()->Load(resources_.c_str(), error, false);
    app_.SetFirstRunForTesting(false);
  }
  // The order undoes the set-up. The engine goes first, as it was opened with the application's
  // log and may still use it; then the log is closed; then the per-database store, which borrows
  // its connection from the settings store closed last.
  ~CommandsTestProgram() {
    app_.SetEngineForTesting(nullptr);
    app_.GetLog()->Close();
    VXSettingsStore::DBIDInstance()->Close();
    VXSettingsStore::Instance()->Close();
  }
  bool Started() const { return started_; }
  COrvidaApp& App() { return app_; }
  const std::u16string& Resources() const { return resources_; }

  // An engine database of the name made once, then opened read-only or
  // writable as the application's engine; the per-database store takes
  // the database's name as its id.
  CRKEngine5* OpenDatabase(const std::u16string& name, bool readOnly) {
    // The current engine is let go before the next one opens, so a test can open a database again
    // read-only without the writable engine still holding it. A pointer from an earlier call
    // should not be used after this. If the opening fails, null comes back and the application is
    // left without an engine.
    app_.SetEngineForTesting(nullptr);
    auto engine = apptest::OpenTestCatalogue(app_.GetLog(), &files_, folder_, name, readOnly);
    if (!engine) return nullptr;
    // The id changes before the new engine is handed to the application, so that per-database
    // settings read from then on belong to the new database and not to the previous one.
    VXSettingsStore::DBIDInstance()->SetDBID(name.c_str());
    app_.SetEngineForTesting(std::move(engine));
    return app_.GetEngine();
  }

 private:
  const testsupport::TestFolder& folder_;
  // Declared before the application, so the variable is already set when the application is
  // constructed and is restored only after it is gone. The file system below likewise outlives the
  // application, whose engine was given a pointer to it.
  testsupport::ScopedEnv config_;
  VXFileSystem files_;
  COrvidaApp app_;
  std::u16string resources_;
  bool started_ = false;
};

// Makes a window of 800 by 600 at (10, 10), a size and place that none of the preset size cases
// expects, so a preset that did nothing would show.
bool CommandsTestCreate(CMainFrame& frame) {
  return frame.Create(nullptr, u"", WS_OVERLAPPEDWINDOW, CRect(10, 10, 810, 610)) != FALSE;
}

}  // namespace

TEST(MainFrameCommands, ACommandGoesToTheViewFirstThenTheFrameThenTheApplication) {
  // The body runs only in a process of its own. The settings stores and the resource manager are
  // single instances for the whole process, and CommandsTestProgram opens, fills and closes them,
  // so two tests in one process would meet each other's state.
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  CommandsTestProgram program(folder);
  ASSERT_TRUE(program.Started());
  CMainFrame frame;
  ASSERT_TRUE(CommandsTestCreate(frame));
  CommandsTestView view;
  ASSERT_TRUE(view.CreateEx(0, nullptr, u"view", WS_CHILD, CRect(0, 0, 10, 10), &frame, 500));
  struct Case {
    const char* what;
    bool withView;
    UINT id;
    int code;
    CCmdTarget* expected;  // null: nobody
  };
  // Covers each stage of the route, for commands and for update requests. The third row is the
  // first one without the view: the same id then ends at the frame, which shows that the view took
  // it before and did not merely share it. For an id nobody handles, the call returns false and
  // the target stays null.
  const Case cases[] = {
      {"a command of view and frame", true, CMainFrame::kCmdResizeFirst, CN_COMMAND, &view},
      {"its update request", true, CMainFrame::kCmdResizeFirst, CN_UPDATE_COMMAND_UI_CODE, &view},
      {"the same command without a view", false, CMainFrame::kCmdResizeFirst, CN_COMMAND, &frame},
      {"a command of the frame only", true, CMainFrame::kCmdInfoPopupToggle, CN_COMMAND, &frame},
      {"its update request", true, CMainFrame::kCmdInfoPopupToggle, CN_UPDATE_COMMAND_UI_CODE, &frame},
      {"a command of the application", true, kCommandsTestAppRestart, CN_COMMAND, &program.App()},
      {"a command nobody handles", true, kCommandsTestUnhandled, CN_COMMAND, nullptr},
      {"its update request", true, kCommandsTestUnhandled, CN_UPDATE_COMMAND_UI_CODE, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame.SetActiveViewForTesting(c.withView ? &view : nullptr);
    // With a handler info passed in, MFC's OnCmdMsg fills in who would handle the command and does
    // not call the handler. That is why the loop can ask about resizing and restarting without
    // either happening. The struct is cleared for each case, so an old target cannot pass for a
    // new one.
    AFX_CMDHANDLERINFO info{};
    EXPECT_EQ(frame.OnCmdMsg(c.id, c.code, nullptr, &info) != FALSE, c.expected != nullptr);
    EXPECT_EQ(info.pTarget, c.expected);
  }
  // Sent as a menu would send it: only the view's handlers run, the frame
  // keeps its size.
  frame.SetActiveViewForTesting(&view);
  CRect before;
  frame.GetWindowRect(&before);
  frame.SendMessage(WM_COMMAND, CMainFrame::kCmdResizeFirst);
  EXPECT_EQ(view.commands, 1);
  // At least one, not exactly one: the update request made before the command is routed counts
  // here, and other parts of the interface may ask as well.
  EXPECT_GE(view.updates, 1);
  CRect after;
  frame.GetWindowRect(&after);
  EXPECT_EQ(after, before);
  const CommandsTestState state = CommandsTestUpdate(frame, CMainFrame::kCmdResizeFirst);
  EXPECT_EQ(state.enabled, 1);
  // The frame holds a pointer to its active view, so it is cleared before the view's window is
  // destroyed.
  frame.SetActiveViewForTesting(nullptr);
  view.DestroyWindow();
  frame.DestroyWindow();
}

TEST(MainFrameCommands, TheUpdateRulesFollowTheOpenDatabase) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  CommandsTestProgram program(folder);
  ASSERT_TRUE(program.Started());
  CMainFrame frame;
  ASSERT_TRUE(CommandsTestCreate(frame));
  struct Case {
    const char* what;
    std::optional<bool> readOnly;  // none: no database
    int enable, writable, notReadOnly;
  };
  // The last two rules differ in the first row. Without a database the writable rule disables,
  // because it wants an open database that can be written; the other rule enables, because it
  // objects only to a read-only one. The first rule enables in all three rows.
  const Case cases[] = {
      {"no database", std::nullopt, 1, 0, 1},
      {"a read-only database", true, 1, 0, 0},
      {"a writable database", false, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Tests whether a value is present, not what it is: false means a writable database and still
    // goes this way; only the row without a value removes the engine.
    if (c.readOnly)
      ASSERT_NE(program.OpenDatabase(u"rules", *c.readOnly), nullptr);
    else
      program.App().SetEngineForTesting(nullptr);
    CommandsTestState enable, writable, notReadOnly;
    frame.OnUpdateEnable(&enable);
    frame.OnUpdateWritable(&writable);
    frame.OnUpdateNotReadOnly(&notReadOnly);
    EXPECT_EQ(enable.enabled, c.enable);
    EXPECT_EQ(writable.enabled, c.writable);
    EXPECT_EQ(notReadOnly.enabled, c.notReadOnly);
  }
  frame.DestroyWindow();
}

TEST(MainFrameCommands, TranslatorModeIsStoredAndTheReloadCommandFollowsTheStoredSwitch) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  CommandsTestProgram program(folder);
  ASSERT_TRUE(program.Started());
  CMainFrame frame;
  ASSERT_TRUE(CommandsTestCreate(frame));
  VXSettingsStore& store = *VXSettingsStore::Instance();
  CRKResManager& resources = *CRKResManager::Instance();
  ASSERT_FALSE(resources.GetTranslatorMode());
  EXPECT_EQ(CommandsTestUpdate(frame, CMainFrame::kCmdResMgrReload).enabled, 0);
  // The command is a toggle, so sending the same id twice switches the mode on and then off again.
  // After each step the manager's mode, the stored value, the check mark and the reload command
  // have to agree.
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on);
    frame.SendMessage(WM_COMMAND, CMainFrame::kCmdTranslatorMode);
    EXPECT_EQ(resources.GetTranslatorMode(), on);
    // The default passed is the opposite of the expected value, so a setting that was not stored
    // at all fails the check instead of matching by chance.
    EXPECT_EQ(store.GetBoolUM(u"app.rm.translatormode", !on), on);
    EXPECT_EQ(CommandsTestUpdate(frame, CMainFrame::kCmdTranslatorMode).checked, on ? 1 : 0);
    EXPECT_EQ(CommandsTestUpdate(frame, CMainFrame::kCmdResMgrReload).enabled, on ? 1 : 0);
  }
  // The stored switch decides, not the manager's mode.
  ASSERT_TRUE(store.SetBoolUM(u"app.rm.translatormode", true));
  // The loop left the manager's mode off and only the store was written since, so an enabled
  // reload command can come only from the stored value.
  EXPECT_EQ(CommandsTestUpdate(frame, CMainFrame::kCmdResMgrReload).enabled, 1);
  frame.DestroyWindow();
}

TEST(MainFrameCommands, AReloadOfABrokenFileKeepsTheOldTextsAndTheRetryLoadsTheMendedFile) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  CommandsTestProgram program(folder);
  ASSERT_TRUE(program.Started());
  CMainFrame frame;
  ASSERT_TRUE(CommandsTestCreate(frame));
  const std::string posix = folder.Posix("orvida5 & test.xml");
  const std::string good = folder.Read("orvida5 & test.xml");
  // The same file cut short, and the parser's words for it.
  {
    // Writes the first half of the bytes, which leaves the XML without its closing tags. The
    // stream is a temporary that is closed at the end of the statement, so the cut file is
    // complete on disk before anything parses it.
    std::ofstream(posix, std::ios::binary | std::ios::trunc) << good.substr(0, good.size() / 2);
  }
  CString parserText;
  {
    // A manager of its own fails on the broken file to get the parser's text. The shared instance
    // is not touched, so it still holds the good texts when the command runs.
    VXResManager scratch;
    ASSERT_FALSE(scratch.Load(program.Resources().c_str(), parserText, false));
  }
  std::string shownError;
  CRKResManager& resources = *CRKResManager::Instance();
  // Reloading is a translator's command.
  ASSERT_TRUE(VXSettingsStore::Instance()->SetBoolUM(u"app.rm.translatormode", true));
  bool keptWhileBroken = false;
  // Plays the translator through three dialogs. It says yes to the reload; at the failure it notes
  // the message, checks that the old text is still served, mends the file and only then presses
  // 1001 for another try, as the next load starts right after the press; it closes the success
  // message with OK.
  CommandsTestAnswers answers([&](const std::string& caption, const std::string& content) {
    if (caption == "Reload?") return 6;
    if (caption == "Reload failed") {
      shownError = content;
      keptWhileBroken = resources.GetString(u"VXR_IDS_KEPT") == u"Kept text";
      std::ofstream(posix, std::ios::binary | std::ios::trunc) << good;
      return 1001;
    }
    return IDOK;
  });
  {
    // The send returns only when the last dialog is closed. If one came up that the answers do not
    // get rid of, it would block here, and the watchdog puts an end to that.
    testsupport::Watchdog watchdog("the reload", 120);
    frame.SendMessage(WM_COMMAND, CMainFrame::kCmdResMgrReload);
  }
  // The first question stands in the list once: another try goes straight to loading and does not
  // ask again.
  EXPECT_EQ(answers.captions, (std::vector<std::string>{"Reload?", "Reload failed", "Reloaded"}));
  // The message has markup enabled, so the parser's text is expected in escaped form; a "<" quoted
  // by the parser would otherwise be read as a tag. The next check makes sure that the comparison
  // was not between two empty strings.
  EXPECT_EQ(shownError, plat::ToUtf8(VXXML::EscapeString(parserText).view()));
  EXPECT_FALSE(parserText.IsEmpty());
  EXPECT_TRUE(keptWhileBroken);
  EXPECT_EQ(plat::ToUtf8(resources.GetString(u"VXR_IDS_KEPT").view()), "Kept text");
  answers.DestroyWindow();
  frame.DestroyWindow();
}

TEST(MainFrameCommands, PresetSizesAreCentredInTheWorkAreaAndClampedToItsOrigin) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  // The string gives the size and then the origin, so the work area is 1920 by 1040 and starts at
  // y 40. An origin other than zero is needed to tell clamping to the work area from clamping to
  // the screen's corner.
  CommandsTestProgram program(folder, "1920x1040+0+40");
  ASSERT_TRUE(program.Started());
  CMainFrame frame;
  ASSERT_TRUE(CommandsTestCreate(frame));
  struct Case {
    UINT id;
    CRect expected;
  };
  // A corner is the origin plus half the free space. For 1280 by 1024, x is (1920 - 1280) / 2 =
  // 320 and y is 40 + (1040 - 1024) / 2 = 48. For 1920 by 1080, y would be 40 - 20 = 20, above the
  // work area, and becomes 40. For 2560 by 1600 both -320 and -240 are clamped, to 0 and 40. The
  // size itself is kept even where it does not fit.
  const Case cases[] = {
      {45334, CRect(320, 48, 320 + 1280, 48 + 1024)},  // 1280 by 1024
      {45335, CRect(280, 176, 280 + 1360, 176 + 768)},  // 1360 by 768
      {45337, CRect(0, 40, 1920, 40 + 1080)},            // 1920 by 1080: taller than the work area
      {45340, CRect(0, 40, 2560, 40 + 1600)},            // 2560 by 1600
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    frame.SendMessage(WM_COMMAND, c.id);
    CRect rect;
    frame.GetWindowRect(&rect);
    EXPECT_EQ(rect, c.expected) << rect.left << "," << rect.top << " " << rect.Width() << "x" << rect.Height();
  }
  frame.DestroyWindow();
}

TEST(MainFrameCommands, ALanguageIsStoredAndTheMainWindowClosesWhateverTheRestartAnswer) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  CommandsTestProgram program(folder);
  ASSERT_TRUE(program.Started());
  VXSettingsStore& store = *VXSettingsStore::Instance();
  struct Case {
    const char* what;
    UINT id;
    int answer;
    const char* stored;  // "" nothing
    bool restart;
    int closes;
  };
  // The commands count the file's languages in its order.
  const std::vector<SLangDef>& languages = CRKResManager::Instance()->SupportedLanguages();
  ASSERT_EQ(languages.size(), 2u);
  // The cases below keep plain pointers into these two strings, so the strings have to live as
  // long as the table.
  const std::string first = plat::ToUtf8(languages[0].strCode.view()), second = plat::ToUtf8(languages[1].strCode.view());
  // The commands start at 45341 for the first language. With two languages 45343 stands for none:
  // nothing is stored, nothing is asked and the window stays open. The last two rows differ in the
  // answer, which decides the restart flag but neither the stored language nor the close.
  const Case cases[] = {
      {"a command past the languages", 45343, 1001, "", false, 0},
      {"the second language, restarting", 45342, 1001, second.c_str(), true, 1},
      {"the first language, not restarting", 45341, 1002, first.c_str(), false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The stored language and the restart flag belong to the process, not to the frame. Both are
    // reset for each case, or a case that stores nothing would see what the one before it left.
    store.DeleteUM(u"app.rm.language");
    program.App().SetRestartAfterExit(false);
    CommandsTestFrame frame;
    ASSERT_TRUE(CommandsTestCreate(frame));
    CommandsTestAnswers answers([&](const std::string&, const std::string&) { return c.answer; });
    frame.SendMessage(WM_COMMAND, c.id);
    EXPECT_EQ(plat::ToUtf8(store.GetStringUM(u"app.rm.language", u"").view()), c.stored);
    EXPECT_EQ(program.App().GetRestartAfterExit(), c.restart);
    // The close need not have reached the window when the send returns, so messages are pumped
    // until it is counted. The check after it also covers the case that expects none.
    if (c.closes) EXPECT_TRUE(testsupport::PumpUntil([&] { return frame.closes == c.closes; }));
    EXPECT_EQ(frame.closes, c.closes);
    EXPECT_EQ(answers.captions.size(), c.closes ? 1u : 0u);
    answers.DestroyWindow();
    frame.DestroyWindow();
  }
}

TEST(MainFrameCommands, TheDiagnosisReminderComesOnceADayPerDatabaseAndNeverReadOnly) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  CommandsTestProgram program(folder);
  ASSERT_TRUE(program.Started());
  CommandsTestFrame frame;
  ASSERT_TRUE(CommandsTestCreate(frame));
  VXSettingsStore& perDatabase = *VXSettingsStore::DBIDInstance();
  // The callback holds this variable by reference, so an assignment further down changes the
  // button for the dialogs that follow: 7 is no and 6 is yes.
  int answer = 7;
  CommandsTestAnswers answers([&](const std::string&, const std::string&) { return answer; });
  // Returns how many dialogs one prompt brought up. The difference is complete on return, because
  // the frame handles the message within the send and any dialog is closed by then. Kind 0 is the
  // daily reminder, kind 1 the one for hot journals.
  const auto remind = [&](WPARAM kind) {
    const size_t before = answers.captions.size();
    frame.SendMessage(CMainFrame::kMsgDiagnosisPrompt, kind);
    return answers.captions.size() - before;
  };

  ASSERT_NE(program.OpenDatabase(u"first", false), nullptr);
  EXPECT_EQ(remind(0), 1u);
  EXPECT_EQ(answers.captions.back(), "Run the diagnosis?");
  // The date is stored although the answer was no: being asked uses up the day, whatever the
  // answer.
  const COleDateTime stored = perDatabase.GetDateTime(u"app.diagprompt");
  EXPECT_EQ(stored.GetStatus(), COleDateTime::valid);
  EXPECT_EQ(remind(0), 0u) << "again within the day";
  // A day later it asks again; yes posts the diagnosis command.
  ASSERT_TRUE(perDatabase.SetDateTime(u"app.diagprompt", stored - COleDateTimeSpan(1, 1, 0, 0)));
  // The stored date was just moved back by one day and one hour, so the full day has passed with
  // an hour to spare and the test does not depend on the exact moment. Yes is the answer that must
  // lead to a command.
  answer = 6;
  EXPECT_EQ(remind(0), 1u);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return frame.commands.size() == 1; }));
  // Hot journals ask whenever they are found.
  answer = 7;
  // The daily reminder was answered a moment ago, so a question here shows that the stored date
  // does not hold this kind back.
  EXPECT_EQ(remind(1), 1u);
  EXPECT_EQ(answers.captions.back(), "Hot journals");
  // Another database has its own day.
  ASSERT_NE(program.OpenDatabase(u"second", false), nullptr);
  EXPECT_EQ(remind(0), 1u);
  // Read-only: never, and nothing stored.
  ASSERT_NE(program.OpenDatabase(u"third", false), nullptr);
  // The writable opening just before makes the database; no prompt is sent in between, so no date
  // exists for its id yet. That lets the check below tell that the read-only prompts stored
  // nothing.
  ASSERT_NE(program.OpenDatabase(u"third", true), nullptr);
  EXPECT_EQ(remind(0), 0u);
  EXPECT_EQ(remind(1), 0u);
  EXPECT_NE(perDatabase.GetDateTime(u"app.diagprompt").GetStatus(), COleDateTime::valid);
  // No database: never.
  program.App().SetEngineForTesting(nullptr);
  EXPECT_EQ(remind(0), 0u);
  // The one entry comes from the single yes; the reminders answered with no posted nothing.
  EXPECT_EQ(frame.commands, std::vector<UINT>{CMainFrame::kCmdDbDiag});
  answers.DestroyWindow();
  frame.DestroyWindow();
}

namespace {

// The pop-up of the menu bar's control at the index.
CXTPControls* CommandsTestMenu(CMainFrame& frame, int index) {
  // Null comes back if there is no menu bar or if the control is not a pop-up. Ask again after
  // each BuildMainMenu, as the controls belong to the menu that was built.
  CXTPMenuBar* bar = frame.GetCommandBars()->GetMenuBar();
  auto* popup = bar ? dynamic_cast<CXTPControlPopup*>(bar->GetControls()->GetAt(index)) : nullptr;
  return popup ? popup->GetCommandBar()->GetControls() : nullptr;
}

// A separator is not an item of its own here but a flag on the item after it, so "A, separator, B"
// reads {45500, false}, {45501, true}. The defaulted comparison lets a test compare whole menus as
// vectors.
struct CommandsTestItem {
  int id;
  bool beginGroup;
  bool operator==(const CommandsTestItem&) const = default;
};

// Null controls give an empty list, so a missing menu shows up as a difference rather than a
// crash. Hidden controls are listed too unless the caller asks for the visible ones.
std::vector<CommandsTestItem> CommandsTestItems(const CXTPControls* controls, bool visibleOnly = false) {
  std::vector<CommandsTestItem> items;
  for (int i = 0; controls && i < controls->GetCount(); ++i)
    if (!visibleOnly || controls->GetAt(i)->IsVisible())
      items.push_back({controls->GetAt(i)->GetID(), controls->GetAt(i)->GetBeginGroup() != FALSE});
  return items;
}

// GoogleTest finds this by argument lookup and uses it in failure messages. An item that begins a
// group prints as "45501|", with the bar after the id although the separator stands before the
// item.
void PrintTo(const CommandsTestItem& item, std::ostream* os) { *os << item.id << (item.beginGroup ? "|" : ""); }

}  // namespace

TEST(MainFrameMenu, AScriptGroupWithoutCommandsLeavesNeitherPlaceholderNorSeparator) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  CommandsTestProgram program(folder);
  ASSERT_TRUE(program.Started());
  CMainFrame frame;
  ASSERT_TRUE(CommandsTestCreate(frame));
  for (const LONG menu : {40000, 40009}) {
    SCOPED_TRACE(menu);
    frame.BuildMainMenu(menu);
    // The search goes into the sub-menus and takes any control type, hidden ones included, so a
    // placeholder that was merely hidden would still be found.
    for (UINT id = CMainFrame::kScriptPlaceholderFirst; id < CMainFrame::kScriptPlaceholderFirst + 5; ++id)
      EXPECT_EQ(frame.GetCommandBars()->FindControl(xtpControlError, id, FALSE, TRUE), nullptr) << id;
    // The file has a separator on each side of the placeholder. With the placeholder gone just one
    // is left, as the group start of B, and not two in a row.
    EXPECT_EQ(CommandsTestItems(CommandsTestMenu(frame, 0)),
              (std::vector<CommandsTestItem>{{45500, false}, {45501, true}}));
    // The separator before the placeholder has nothing after it any more and goes as well, so the
    // menu does not end in a line.
    EXPECT_EQ(CommandsTestItems(CommandsTestMenu(frame, 2)), (std::vector<CommandsTestItem>{{45500, false}}));
    const std::vector<CommandsTestItem> tools = CommandsTestItems(CommandsTestMenu(frame, 1));
    ASSERT_FALSE(tools.empty());
    // Here the placeholder came first. The language item moves up to its place and must not begin
    // a group, which would draw a separator at the top of the menu.
    EXPECT_EQ(tools.front(), (CommandsTestItem{45330, false}));
  }
  frame.DestroyWindow();
}

TEST(MainFrameMenu, TheResourceManagerMenuStaysOnlyForTheProfileValueOne) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  CommandsTestProgram program(folder);
  ASSERT_TRUE(program.Started());
  CMainFrame frame;
  ASSERT_TRUE(CommandsTestCreate(frame));
  struct Case {
    const char16_t* value;  // null: no entry
    bool kept;
  };
  // A null value removes the profile entry, so the first case is the state of a new profile. The
  // value 2 shows that not every number other than zero counts.
  for (const Case& c : {Case{nullptr, false}, Case{u"0", false}, Case{u"1", true}, Case{u"2", false}}) {
    SCOPED_TRACE(c.value ? plat::ToUtf8(c.value) : "none");
    // The value has to be written before the menu is built, since the build is what decides
    // whether the sub-menu stays.
    program.App().WriteProfileString(u"Settings", u"ResManager", c.value);
    frame.BuildMainMenu(40009);
    const CXTPControls* tools = CommandsTestMenu(frame, 1);
    ASSERT_NE(tools, nullptr);
    bool found = false;
    for (int i = 0; i < tools->GetCount(); ++i)
      found = found || plat::ToUtf8(tools->GetAt(i)->GetCaption().view()) == "Resources";
    EXPECT_EQ(found, c.kept);
    // The command occurs in this sub-menu alone, so searching the whole menu bar also shows that
    // it was not moved elsewhere when its menu was dropped.
    EXPECT_EQ(frame.GetCommandBars()->FindControl(xtpControlError, CMainFrame::kCmdTranslatorMode, FALSE, TRUE) != nullptr,
              c.kept);
  }
  frame.DestroyWindow();
}

TEST(MainFrameMenu, TheLanguageListChecksTheCurrentLanguage) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  CommandsTestProgram program(folder);
  ASSERT_TRUE(program.Started());
  for (const char16_t* language : {u"de", u"en-us"}) {
    SCOPED_TRACE(plat::ToUtf8(language));
    // Set before the frame exists, so the frame builds its menus under this language. Going
    // through both languages checks each position in the list once.
    CRKResManager::Instance()->SetLanguage(language);
    CMainFrame frame;
    ASSERT_TRUE(CommandsTestCreate(frame));
    const std::vector<SLangDef>& languages = CRKResManager::Instance()->SupportedLanguages();
    ASSERT_EQ(languages.size(), 2u);
    // The command follows the language's place in the file, not its code: the first one listed has
    // 45341 and the second 45342.
    const int current = 45341 + (languages[0].strCode == language ? 0 : 1);
    EXPECT_EQ(frame.GetCurrentLanguageCommand(), current);
    // The resource file lists this id as a plain item; the frame turns it into a pop-up with one
    // entry for each language. The cast fails if that replacement did not happen.
    auto* control =
        dynamic_cast<CXTPControlPopup*>(frame.GetCommandBars()->FindControl(xtpControlError, 45330, FALSE, TRUE));
    ASSERT_NE(control, nullptr);
    const CXTPControls* items = control->GetCommandBar()->GetControls();
    ASSERT_EQ(items->GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(items->GetAt(i)->GetID(), 45341 + i);
      EXPECT_EQ(items->GetAt(i)->GetCaption(), languages[i].strName);
      EXPECT_EQ(plat::ToUtf8(items->GetAt(i)->GetTooltip().view()), "Switches the language.");
      EXPECT_EQ(CommandsTestUpdate(frame, static_cast<UINT>(45341 + i)).checked, 45341 + i == current ? 1 : 0);
    }
    frame.DestroyWindow();
  }
}

TEST(MainFrameMenu, TheTemplateMenuListsThirtyTemplatesAndOnlyTheDisabledManageItemWhenReadOnly) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  CommandsTestProgram program(folder);
  ASSERT_TRUE(program.Started());
  CRKEngine5* engine = program.OpenDatabase(u"templates", false);
  ASSERT_NE(engine, nullptr);
  // Makes 31, one more than the menu takes, named T00 to T30. The two digits make the order by
  // name the same as the order of creation, so T30 is the one left out in either order.
  for (int i = 0; i < 31; ++i) {
    VXMDTemplate made;
    made.Name().Format(u"T%02d", i);
    ASSERT_TRUE(engine->MDTemplateManager().SetTemplate(made, true));
  }
  CMainFrame frame;
  ASSERT_TRUE(CommandsTestCreate(frame));
  frame.BuildMainMenu(40009);
  auto* control = dynamic_cast<CXTPControlPopup*>(
      frame.GetCommandBars()->FindControl(xtpControlError, CMainFrame::kCmdMDTemplates, FALSE, TRUE));
  ASSERT_NE(control, nullptr);
  CXTPPopupBar* popup = control->GetCommandBar();
  // The manage item comes first, then 30 ids from 45014 to 45043. Only the first template begins a
  // group, which puts one separator between managing and the list.
  std::vector<CommandsTestItem> expected{{45013, false}};
  for (int id = 45014; id <= 45043; ++id) expected.push_back({id, id == 45014});
  // Shown twice: the second showing replaces the first one's items.
  for (int showing = 0; showing < 2; ++showing) {
    SCOPED_TRACE(showing);
    // Stands in for opening the menu: the pop-up refreshes its list when its size is worked out,
    // without another BuildMainMenu.
    popup->CalcDynamicSize();
    EXPECT_EQ(CommandsTestItems(popup->GetControls(), true), expected);
  }
  const CXTPControls* items = popup->GetControls();
  EXPECT_EQ(plat::ToUtf8(items->FindControl(45014)->GetCaption().view()), "T00");
  EXPECT_EQ(plat::ToUtf8(items->FindControl(45043)->GetCaption().view()), "T29");
  EXPECT_EQ(plat::ToUtf8(items->FindControl(45043)->GetTooltip().view()), "Applies the template.");
  EXPECT_EQ(plat::ToUtf8(items->FindControl(45013)->GetTooltip().view()), "Manages the templates.");
  EXPECT_TRUE(items->FindControl(45013)->GetEnabled());

  // The same database, so the 31 templates are still in it; the shorter menu comes from the
  // read-only state and not from an empty list. The engine pointer taken above is no longer used
  // from here on.
  ASSERT_NE(program.OpenDatabase(u"templates", true), nullptr);
  popup->CalcDynamicSize();
  EXPECT_EQ(CommandsTestItems(popup->GetControls(), true), (std::vector<CommandsTestItem>{{45013, false}}));
  EXPECT_FALSE(items->FindControl(45013)->GetEnabled());
  frame.DestroyWindow();
}

// The program's own resource file: the Database menu of an open database
// (and the File menu of the welcome view, where the command needs no open
// database) carries every maintenance command the frame handles, each
// enabled as its rule says for a writable and for a read-only database.
TEST(MainFrameMenu, TheDatabaseMenusCarryTheMaintenanceCommandsEnabledByTheirRules) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  CommandsTestProgram program(folder);
  ASSERT_TRUE(program.Started());
  // Found from the folder of the running test program, so the test needs the resources laid out
  // beside it as for the program itself. The load replaces the small test file in the shared
  // manager, and the ids and menus below come from the real one.
  const std::optional<std::u16string> own =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  ASSERT_TRUE(own);
  CString error;
  ASSERT_TRUE(CRKResManager::Instance()->Load(own->c_str(), error, false)) << plat::ToUtf8(error.view());
  struct Case {
    const char* name;
    UINT id;
    bool welcome;            // also in the welcome view's File menu
    bool enabledReadOnly;    // enabled with a read-only database (all are with a writable one)
  };
  // Compacting and the two rebuilds are the rows that a read-only database disables, and they are
  // missing from the welcome menu too. The other four are in both menus and stay enabled either
  // way.
  const Case cases[] = {
      {"delete", CMainFrame::kCmdDatabaseDelete, true, true},
      {"repair", CMainFrame::kCmdDbRepair, true, true},
      {"compact", CMainFrame::kCmdDbCompact, false, false},
      {"rebuild the visual query data", CMainFrame::kCmdDbRebuildVisualQuery, false, false},
      {"rebuild the timeline", CMainFrame::kCmdDbRebuildTimeline, false, false},
      {"converter", CMainFrame::kCmdDbConverter, true, true},
      {"pack and go", CMainFrame::kCmdDbPackAndGo, true, true},
  };
  CMainFrame frame;
  ASSERT_TRUE(CommandsTestCreate(frame));
  // Looks the first menu up anew at each call, because the menu bar is built again between the
  // checks. An empty bar or a first control that is no pop-up gives null, which the tests assert
  // against.
  const auto firstMenu = [&]() -> const CXTPControls* {
    const CXTPControls* top = frame.GetCommandBars()->GetMenuBar()->GetControls();
    const auto* popup = top->GetCount() > 0 ? dynamic_cast<const CXTPControlPopup*>(top->GetAt(0)) : nullptr;
    return popup && popup->GetCommandBar() ? popup->GetCommandBar()->GetControls() : nullptr;
  };
  frame.BuildMainMenu(40000);
  const CXTPControls* file = firstMenu();
  ASSERT_NE(file, nullptr);
  // Compares in both directions: a command marked for the welcome menu must be there, and one that
  // is not marked must be absent.
  for (const Case& c : cases) EXPECT_EQ(file->FindControl(c.id) != nullptr, c.welcome) << c.name;
  for (bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "writable");
    ASSERT_NE(program.OpenDatabase(u"maintained", readOnly), nullptr);
    frame.BuildMainMenu(40009);
    const CXTPControls* database = firstMenu();
    ASSERT_NE(database, nullptr);
    for (const Case& c : cases) {
      EXPECT_NE(database->FindControl(c.id), nullptr) << c.name;
      EXPECT_EQ(CommandsTestUpdate(frame, c.id).enabled, readOnly ? c.enabledReadOnly : true) << c.name;
    }
  }
  frame.DestroyWindow();
}

TEST(RKCommandBarsSiteBase, ACommandsHelpTextShowsInTheMainWindowsMessagePaneUntilItPops) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  CommandsTestProgram program(folder);
  ASSERT_TRUE(program.Started());
  CMainFrame frame;
  ASSERT_TRUE(CommandsTestCreate(frame));
  // The site passes its message texts to the application's main window, so the frame has to be
  // registered as that window or the texts would not reach its status bar. It is unregistered
  // before it is destroyed.
  AfxSetMainWnd(&frame);
  CRKCommandBarsSiteBase site;
  ASSERT_TRUE(site.CreateEx(0, nullptr, u"site", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), &frame, 0));
  EXPECT_NE(site.GetCommandBars(), nullptr);
  const auto pane = [&] { return plat::ToUtf8(frame.GetStatusBar()->GetPaneText(0).view()); };
  struct Case {
    const char* what;
    UINT message;
    WPARAM id;
    const char16_t* text;
    const char* shown;
  };
  // The rows run in order on one pane and start from what the row before left. The pop has "Help
  // B" to clear, and the unknown command follows "Given", so its empty result shows that the old
  // text was replaced and not just left alone. A text passed along wins over the command's help
  // text.
  const Case cases[] = {
      {"a command's help text", WM_SETMESSAGESTRING, 45501, nullptr, "Help B"},
      {"the pop empties the pane", WM_POPMESSAGESTRING, 0, nullptr, ""},
      {"a text given", WM_SETMESSAGESTRING, 45501, u"Given", "Given"},
      {"a command the resources lack", WM_SETMESSAGESTRING, kCommandsTestUnhandled, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    site.SendMessage(c.message, c.id, reinterpret_cast<LPARAM>(c.text));
    EXPECT_EQ(pane(), c.shown);
  }
  // The text is set through the site and popped through the frame itself, which shows that both
  // work on the same pane.
  site.SendMessage(WM_SETMESSAGESTRING, 45501);
  frame.SendMessage(WM_POPMESSAGESTRING);
  EXPECT_EQ(pane(), "");
  AfxSetMainWnd(nullptr);
  site.DestroyWindow();
  frame.DestroyWindow();
}

// The desktop's program for the report's type, else the system's text
// editor: both are the recorder here, so whichever the desktop picks, the
// report arrives as the one argument of a program.
TEST(MainFrameCommands, TheMissingLanguageReportOpensWithItsPathAsTheOneArgument) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder, desktopFolder;
  CommandsTestProgram program(folder);
  ASSERT_TRUE(program.Started());
  testsupport::DesktopTextHandler desktop(desktopFolder);
  // Puts a folder with a program called editor, a link to the recorder, at the front of the search
  // path. It is found before an editor installed on the machine, while the rest of the path stays
  // usable.
  std::filesystem::create_directories(desktopFolder.Posix("bin"));
  std::filesystem::create_symlink(desktopFolder.Posix("recorder"), desktopFolder.Posix("bin/editor"));
  const std::string path = desktopFolder.Posix("bin") + ":" + (::getenv("PATH") ? ::getenv("PATH") : "");
  testsupport::ScopedEnv searchPath("PATH", path.c_str());
  const std::optional<std::string> report =
      plat::ToPosixPath((VXFileSystem::GetTempPathW() + u"OrvidaMissingResources_en-us").view());
  ASSERT_TRUE(report);
  // The report goes to the temp folder, not to the test's own, so one from an earlier run may be
  // there. It is removed so that the check for its existence at the end can only be met by a
  // report written now.
  std::filesystem::remove(*report);
  CMainFrame frame;
  ASSERT_TRUE(CommandsTestCreate(frame));
  frame.SendMessage(WM_COMMAND, CMainFrame::kCmdCheckMissingLanguage);
  // The program is started as a process of its own and records its arguments after the command has
  // returned, so the test waits for it.
  ASSERT_TRUE(testsupport::Eventually([&] { return desktop.Opened(); }));
  const std::vector<std::string> args = testsupport::RecordedArguments(desktopFolder);
  ASSERT_EQ(args.size(), 1u);
  EXPECT_EQ(args.front(), *report);
  EXPECT_TRUE(std::filesystem::exists(*report));
  frame.DestroyWindow();
}

// Without the error message there is nobody to ask for another try: the
// command ends and the old texts stay.
TEST(MainFrameCommands, AFailedReloadWithoutItsErrorMessageEnds) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  // Replaces the whole message table with the one question, so the failure message is missing
  // while the command can still ask whether to reload.
  CommandsTestProgram program(folder, "1920x1080+0+0", [](testsupport::ResourceFile& file) {
    file.Set("message_table", "<message_group>" + CommandsTestMessage("VXR_MSG_RESMGR_RELOAD", "<cap>Reload?</cap>") +
                                  "</message_group>");
  });
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(VXSettingsStore::Instance()->SetBoolUM(u"app.rm.translatormode", true));
  CMainFrame frame;
  ASSERT_TRUE(CommandsTestCreate(frame));
  const std::string good = folder.Read("orvida5 & test.xml");
  {
    std::ofstream(folder.Posix("orvida5 & test.xml"), std::ios::binary | std::ios::trunc) << good.substr(0, good.size() / 2);
  }
  // Yes to whatever comes up: an unexpected second dialog would not block the command but would be
  // added to the captions and fail the check below.
  CommandsTestAnswers answers([](const std::string&, const std::string&) { return 6; });
  {
    testsupport::Watchdog watchdog("the reload", 120);
    frame.SendMessage(WM_COMMAND, CMainFrame::kCmdResMgrReload);
  }
  EXPECT_EQ(answers.captions, std::vector<std::string>{"Reload?"});
  EXPECT_EQ(plat::ToUtf8(CRKResManager::Instance()->GetString(u"VXR_IDS_KEPT").view()), "Kept text");
  answers.DestroyWindow();
  frame.DestroyWindow();
}

// The codec report: the command writes it without a file (no file window
// has a focused file yet) and opens it with its path as the one argument; a
// catalogued file on disk is tested, an unknown one or one gone from disk
// leaves the report without a file.
TEST(MainFrameCommands, TheCodecReportOpensWithItsPathAndTestsAFocusedFileOnDisk) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder, desktopFolder;
  CommandsTestProgram program(folder);
  ASSERT_TRUE(program.Started());
  testsupport::DesktopTextHandler desktop(desktopFolder);
  CRKEngine5* engine = program.OpenDatabase(u"diag", false);
  ASSERT_TRUE(engine);
  std::filesystem::create_directories(folder.Posix("pictures"));
  ASSERT_TRUE(testsupport::SavePicture(CString(folder.Win(u"pictures\\shot.png").c_str()), plat::img::kFormatPNG, 40,
                                       30));
  ASSERT_TRUE(testsupport::SavePicture(CString(folder.Win(u"pictures\\gone.png").c_str()), plat::img::kFormatPNG, 4,
                                       3));
  UINT folderId = 0;
  ASSERT_EQ(engine->AddFolder(CString(folder.Win(u"pictures\\").c_str()), folderId), 10001u);
  CRKCatFile5 shot(u"shot.png", 0, folderId), gone(u"gone.png", 0, folderId);
  ASSERT_EQ(engine->AddFile(&shot), 10001u);
  ASSERT_EQ(engine->AddFile(&gone), 10001u);
  // Deleted only after it was added to the catalogue, so the database still knows the file while
  // the disk no longer has it. That is the second of the two ways in which a file cannot be
  // tested.
  std::filesystem::remove(folder.Posix("pictures/gone.png"));
  const std::optional<std::string> report =
      plat::ToPosixPath((VXFileSystem::GetTempPathW() + VXWICDiag::kReportName).view());
  ASSERT_TRUE(report);
  std::filesystem::remove(*report);
  CMainFrame frame;
  ASSERT_TRUE(CommandsTestCreate(frame));
  // Reads the file again at each call, since the report is written anew for each case. In binary
  // mode the byte order mark and the line ends reach the checks unchanged.
  const auto reportText = [&] {
    std::ifstream in(*report, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  };
  frame.SendMessage(WM_COMMAND, CMainFrame::kCmdWICDiagnosis);
  ASSERT_TRUE(testsupport::Eventually([&] { return desktop.Opened(); }));
  EXPECT_EQ(testsupport::RecordedArguments(desktopFolder), std::vector<std::string>{*report});
  EXPECT_EQ(reportText().find("Testing file"), std::string::npos);
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // report begins with the UTF-8 byte order mark followed by its title line.
  EXPECT_EQ(reportText().rfind("\xEF\xBB\xBFWIC Codec Report - for diagnostic purposes.\r\n", 0), 0u);

  struct Case {
    const char* name;
    UINT fileId;
    bool tested;
  };
  const Case cases[] = {{"on disk", shot.Oid(), true}, {"gone from disk", gone.Oid(), false}, {"unknown", 99999, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the recording of the previous opening. Without this the wait below would be satisfied
    // at once by the old one, and the report might be read before it was written.
    desktop.Forget();
    frame.WriteWICDiagnosis(c.fileId);
    ASSERT_TRUE(testsupport::Eventually([&] { return desktop.Opened(); }));
    const std::string tested = "Testing file '" + plat::ToUtf8(folder.Win(u"pictures\\shot.png")) + "'";
    // The first check looks for the line with the exact Windows path, the second for any such line
    // at all. A report that tested the wrong file would pass the first one in the rows that expect
    // no test.
    EXPECT_EQ(reportText().find(tested) != std::string::npos, c.tested);
    EXPECT_EQ(reportText().find("Testing file") != std::string::npos, c.tested);
  }
  frame.DestroyWindow();
}
