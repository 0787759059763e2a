// The script editor host on the offscreen platform, in a test frame of its
// own under the program's main frame, with the real engine and a real
// catalogue shown in the frame's database view:
// - a script run through the host reads Application and prints three
//   lines, which reach channel 1 of the database view's output door, while
//   the frame holds the update queue (SetScriptRunning true, then false);
// - RunPlugIn hands Run an execution context of a folder, of files and of
//   nothing, and reports a module without Run and one that does not load;
// - a run is paused, refuses a second run, and stops after the script
//   dialogs of the thread were closed;
// - recent files, most recent first, at most ten, and the settings survive
//   the host; a sheet without a file enters nothing and sends no event;
// - without the object model (the engine refuses it) the host still runs
//   scripts, and the refusal is logged; without a database view the
//   output is dropped.
#include <gtest/gtest.h>

#include "src/app/tests/scripting/CodeEditorTestSupport.h"

namespace {

namespace req = plat::script::req;
using namespace codeeditortest;

}  // namespace

TEST(CodeEditorHost, AScriptReadsTheApplicationAndPrintsIntoTheOutputWhileTheQueueIsHeld) {
  if (!testsupport::InFreshProcess()) return;
  CodeEditorTestsProgram program;
  ASSERT_TRUE(program.ready);
  ASSERT_TRUE(program.ShowDatabase());
  ASSERT_TRUE(program.MakeHost());
  program.engine->UpdateQueue().Enable(true);
  const CString script = program.Script("three.bas", {"Sub Main", "  Debug.Print \"version \" & Application.Version",
                                                      "  Debug.Print \"user \" & Application.UserName",
                                                      "  Debug.Print \"done\"", "End Sub"});
  ASSERT_TRUE(program.host->RunFile(script)) << program.LogText();

  // What the object model answers the test, called as a script calls it.
  auto* application = static_cast<IApplication*>(program.framed.program.App().GetApplicationObject());
  _variant_t version, user;
  ASSERT_EQ(apptest::Call(application, u"Version", {}, &version), S_OK);
  ASSERT_EQ(apptest::Call(application, u"UserName", {}, &user), S_OK);
  EXPECT_EQ(program.Printed(), "version " + apptest::TextOf(version) + "\r\nuser " + apptest::TextOf(user) +
                                   "\r\ndone\r\n");
  ASSERT_GE(program.written.size(), 4u);
  // The run empties the channel first, then each line comes while the
  // frame holds the queue.
  EXPECT_EQ(program.written.front().channel, 1);
  EXPECT_EQ(program.written.front().text, "");
  EXPECT_FALSE(program.written.front().append);
  for (size_t i = 1; i < program.written.size(); ++i) {
    EXPECT_TRUE(program.written[i].queueHeld) << i;
    EXPECT_FALSE(program.written[i].queueEnabled) << i;
  }
  EXPECT_FALSE(program.framed.frame.IsScriptQueueHeld());
  EXPECT_TRUE(program.engine->UpdateQueue().IsEnableSet());
  EXPECT_FALSE(program.host->IsRunning());
}

TEST(CodeEditorHost, APlugInScriptRunsOnTheContextItIsGivenAndReportsWhatFails) {
  if (!testsupport::InFreshProcess()) return;
  CodeEditorTestsProgram program;
  ASSERT_TRUE(program.ready);
  ASSERT_TRUE(program.ShowDatabase());
  ASSERT_TRUE(program.MakeHost());
  const CString printer = program.Script(
      "printer.bas", {"Sub Run(ctx)", "  Dim f", "  Debug.Print ctx.Type;", "  For Each f In ctx.Files",
                      "    Debug.Print \" \"; f.OID;", "  Next", "  Debug.Print", "End Sub"});
  const CString noRun = program.Script("norun.bas", {"Sub Main", "End Sub"});
  const CString broken = program.Script("broken.bas", {"Sub Run(ctx)", "  Dim a", "  a = 1", "  a = = 2", "End Sub"});

  SExecutionContext folder;
  folder.type = exctFolder;
  folder.recursive = 2;
  folder.ids = {2};
  SExecutionContext files;
  files.type = exctFile;
  files.ids = {5, 3};
  struct Case {
    const char* what;
    CString path;
    const SExecutionContext* context;
    bool ran;
    std::string printed;      // with ran
    std::string errorBegins;  // without
  };
  const Case cases[] = {
      {"a folder context", printer, &folder, true, "20 2 4 6\r\n", ""},
      {"a file context", printer, &files, true, "50 5 3\r\n", ""},
      {"no context: an empty record", printer, nullptr, true, "0\r\n", ""},
      {"a script without Run", noRun, &files, false, "", "Member not found"},
      {"a script that does not load", broken, nullptr, false, "", "Error: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    program.written.clear();
    CString error(u"before");
    EXPECT_EQ(program.host->RunPlugIn(c.path, c.context, error), c.ran);
    if (c.ran) {
      EXPECT_EQ(program.Printed(), c.printed);
      EXPECT_TRUE(error.IsEmpty()) << CodeEditorTestsUtf8(error);
    } else {
      EXPECT_EQ(CodeEditorTestsUtf8(error).rfind(c.errorBegins, 0), 0u) << CodeEditorTestsUtf8(error);
    }
  }
  CString error;
  ASSERT_FALSE(program.host->RunPlugIn(broken, nullptr, error));
  EXPECT_NE(CodeEditorTestsUtf8(error).find("at line 4"), std::string::npos) << CodeEditorTestsUtf8(error);
}

// The steps run inside the first run, delivered by the host's idle pump.
TEST(CodeEditorHost, ARunIsPausedRefusesASecondRunAndStopsAfterItsDialogsClosed) {
  if (!testsupport::InFreshProcess()) return;
  CodeEditorTestsProgram program;
  ASSERT_TRUE(program.ready);
  ASSERT_TRUE(program.ShowDatabase());
  ASSERT_TRUE(program.MakeHost());
  CodeEditorTestsDialogs dialogs;
  CRKScriptDialogManager* before = CRKScriptDialogManager::GetProgramManager();
  CRKScriptDialogManager::SetProgramManager(&dialogs);
  CRKCodeEditorWW& host = *program.host;
  dialogs.probe = [&host] { return host.IsRunning(); };
  const CString looping =
      program.Script("loop.bas", {"Sub Main", "  Debug.Print \"one\"", "  Debug.Print \"two\"", "  Do: DoEvents: Loop",
                                  "End Sub"});
  const CString second = program.Script("second.bas", {"Sub Main", "  Debug.Print \"intruder\"", "End Sub"});
  const CString plugIn = program.Script("plugin.bas", {"Sub Run(ctx)", "  Debug.Print \"intruder\"", "End Sub"});

  bool secondRan = true, secondPlugInRan = true, wasRunning = false, paused = false;
  CString refusal;
  int polls = 0;
  // First delivery: the run is on; the second runs are refused; pause.
  // Then each delivery looks again until the pause took, and stops.
  program.frame.step = [&] {
    if (polls++ == 0) {
      wasRunning = host.IsRunning();
      secondRan = host.RunFile(second);
      secondPlugInRan = host.RunPlugIn(plugIn, nullptr, refusal);
      EXPECT_TRUE(host.Pause());
    } else if (host.IsPaused() || polls > 100000) {
      paused = host.IsPaused();
      EXPECT_TRUE(host.Stop());
      return;
    }
    program.frame.PostMessage(CodeEditorTestsFrame::kStep);
  };
  program.frame.PostMessage(CodeEditorTestsFrame::kStep);
  EXPECT_TRUE(host.RunFile(looping));
  dialogs.notes.push_back(host.IsRunning() ? "run goes on" : "run ended");
  CRKScriptDialogManager::SetProgramManager(before);

  EXPECT_TRUE(wasRunning);
  EXPECT_FALSE(secondRan);
  EXPECT_FALSE(secondPlugInRan);
  EXPECT_EQ(CodeEditorTestsUtf8(refusal), "A script is already running.");
  EXPECT_TRUE(paused);
  EXPECT_EQ(dialogs.notes, (std::vector<std::string>{"closed while running", "run ended"}));
  EXPECT_EQ(program.Printed(), "one\r\ntwo\r\n");
  EXPECT_FALSE(host.IsPaused());
  EXPECT_FALSE(program.framed.frame.IsScriptQueueHeld());
}

TEST(CodeEditorHost, RecentFilesAndSettingsSurviveTheHost) {
  if (!testsupport::InFreshProcess()) return;
  CodeEditorTestsProgram program;
  ASSERT_TRUE(program.ready);
  std::vector<CString> opened;  // the texts of event 64
  program.framed.frame.SetAppEventListenerForTesting(CMainFrame::EAppEventPlace::eFolderTree, [&](const SAppEvent& e) {
    if (e.m_nType == eAppEventScriptFileOpened) opened.push_back(e.m_strText);
  });
  ASSERT_TRUE(program.MakeHost());
  std::vector<CString> files;
  for (int i = 1; i <= 11; ++i)
    files.push_back(program.Script("s" + std::to_string(i) + ".bas", {"Sub Main", "End Sub"}));

  EXPECT_TRUE(program.host->OpenFile(files[0], true));
  EXPECT_TRUE(program.host->OpenFile(files[1], true));
  EXPECT_TRUE(program.host->OpenFile(files[0], false));
  EXPECT_EQ(program.host->GetRecentFiles(), (std::vector<CString>{files[0], files[1]}));
  for (int i = 2; i < 11; ++i) EXPECT_TRUE(program.host->OpenFile(files[i], i % 2 == 0));
  std::vector<CString> expected;
  for (int i = 10; i >= 2; --i) expected.push_back(files[i]);
  expected.push_back(files[0]);  // the eleventh distinct file dropped the oldest, files[1]
  EXPECT_EQ(program.host->GetRecentFiles(), expected);
  EXPECT_FALSE(program.host->OpenFile(CString(program.framed.folder.Win(u"scripts\\missing.bas").c_str()), true));

  // The window around the host names the active sheet's file.
  CString caption;
  program.frame.GetWindowText(caption);
  EXPECT_EQ(CodeEditorTestsUtf8(caption), "Scripts: s11.bas");

  // A sheet without a file is neither entered nor announced, and named empty.
  CRKCodeEditorWWBE& editor = *program.host->GetEditorControl();
  const size_t events = opened.size();
  editor.Send(req::kEditorCommand, plat::script::cmd::kNew, 1);
  const int untitled = static_cast<int>(editor.Send(req::kSheetCount));
  program.host->OnSheetFile(untitled);
  EXPECT_EQ(opened.size(), events);
  program.frame.GetWindowText(caption);
  EXPECT_EQ(CodeEditorTestsUtf8(caption), "Scripts: ");
  EXPECT_EQ(program.host->GetRecentFiles(), expected);
  EXPECT_EQ(opened.front(), files[0]);
  EXPECT_EQ(opened.size(), 12u);  // each opening, the same file's too

  // The settings as the user left them in the editor.
  editor.Send(req::kSetFontHeight, 0, 200);
  editor.Send(req::kSetTabWidth, 0, 8);
  const CString folder(program.framed.folder.Win(u"scripts\\").c_str());
  editor.Send(req::kSetFolder, 0, reinterpret_cast<LPARAM>(folder.GetString()));
  editor.Send(req::kOptions, plat::script::opt::kUnicodeFiles, 0);
  program.host.reset();

  ASSERT_TRUE(program.MakeHost());
  EXPECT_EQ(program.host->GetRecentFiles(), expected);
  const VXPropertyHandler& settings = program.host->GetProperties();
  EXPECT_EQ(settings.VXPGetProperty(CRKCodeEditorWW::ePropFontHeight)->GetInt(), 200);
  EXPECT_EQ(settings.VXPGetProperty(CRKCodeEditorWW::ePropTabWidth)->GetInt(), 8);
  EXPECT_EQ(settings.VXPGetProperty(CRKCodeEditorWW::ePropFolder)->GetString(), folder);
  EXPECT_FALSE(settings.VXPGetProperty(CRKCodeEditorWW::ePropUnicodeFiles)->GetBool());
  EXPECT_EQ(settings.VXPGetProperty(CRKCodeEditorWW::ePropMarginColour)->GetColor(), 15790320u);
  EXPECT_EQ(settings.VXPGetProperty(CRKCodeEditorWW::ePropTextColour)->GetColor(), 0u);
  CRKCodeEditorWWBE& again = *program.host->GetEditorControl();
  EXPECT_EQ(again.Send(req::kGetFontHeight), 200);
  EXPECT_EQ(again.Send(req::kGetTabWidth), 8);
  EXPECT_EQ(again.QueryText(req::kGetFolder), folder);
  program.framed.frame.SetAppEventListenerForTesting(CMainFrame::EAppEventPlace::eFolderTree, nullptr);
}

TEST(CodeEditorHost, WithoutTheObjectModelOrADatabaseViewScriptsStillRun) {
  if (!testsupport::InFreshProcess()) return;
  CodeEditorTestsProgram program;
  ASSERT_TRUE(program.ready);
  {
    plat::script::AddObjectFaultForTesting refused;
    ASSERT_TRUE(program.MakeHost());
  }
  const std::string log = program.LogText();
  EXPECT_NE(log.find("Scripting: Failed to add application class (LR: 50)"), std::string::npos) << log;
  EXPECT_EQ(log.find("Failed to add application event class"), std::string::npos) << log;
  const CString plain = program.Script("plain.bas", {"Sub Main", "  Dim i", "  For i = 1 To 3", "    Debug.Print i",
                                                     "  Next", "End Sub"});
  // No database view is shown: the lines go nowhere, and that is no error.
  EXPECT_TRUE(program.host->RunFile(plain));
  EXPECT_TRUE(program.written.empty());
  EXPECT_FALSE(program.host->IsRunning());
}

// Each opening of the application script shows the hint while its info
// popup is on (answered OK here, its box left as it was); once the popup is
// off (as ticking the box turns it off) the hint stays away. Other scripts
// never show it.
TEST(CodeEditorHost, TheDesignModeHintShowsForTheApplicationScriptUntilItIsTurnedOff) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1");
  if (!testsupport::InFreshProcess()) return;
  CodeEditorTestsProgram program;
  ASSERT_TRUE(program.ready);
  ASSERT_TRUE(program.MakeHost());
  std::filesystem::create_directories(program.framed.folder.Posix("scripts/user"));
  const CString application = program.Script("user/orvida5.bas", {"Sub Main", "End Sub"});
  ASSERT_EQ(application.CompareNoCase(RKGetAppScriptFileName()), 0) << CodeEditorTestsUtf8(RKGetAppScriptFileName());
  const CString other = program.Script("other.bas", {"Sub Main", "End Sub"});
  CRKCodeEditorWW& host = *program.host;
  const std::string shown = appevents::Said(program.framed.folder, [&] {
    EXPECT_TRUE(host.OpenFile(application, true));
    EXPECT_TRUE(host.OpenFile(other, true));
    EXPECT_TRUE(host.OpenFile(application, true));
  });
  EXPECT_EQ(shown, "MessageBox []: HINT design mode -> 1\nMessageBox []: HINT design mode -> 1\n");
  ASSERT_NE(program.framed.frame.GetInfoPopupManager(), nullptr);
  program.framed.frame.GetInfoPopupManager()->EnablePopup(CRKCodeEditorWW::kDesignModePrompt, false);
  const std::string after = appevents::Said(program.framed.folder, [&] { EXPECT_TRUE(host.OpenFile(application, true)); });
  EXPECT_EQ(after, "");
}

// The frame runs a plug-in script in its own host and shows a failure with
// the error text and the script's name, "?" for a script the library does
// not know.
TEST(CodeEditorHost, TheFrameRunsPlugInScriptsAndShowsWhatFailed) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1");
  if (!testsupport::InFreshProcess()) return;
  CodeEditorTestsProgram program;
  ASSERT_TRUE(program.ready);
  const CString runs = program.Script("runs.bas", {"Sub Run(ctx)", "End Sub"});
  const CString noRun = program.Script("norun.bas", {"Sub Main", "End Sub"});
  CMainFrame& frame = program.framed.frame;
  const std::string said = appevents::Said(program.framed.folder, [&] {
    EXPECT_TRUE(frame.RunPlugInScript(runs, nullptr));
    EXPECT_TRUE(frame.RunPlugInScript(noRun, nullptr));
  });
  EXPECT_EQ(said, "MessageBox []: PLUGIN ?: Member not found. -> 1\n");
  EXPECT_NE(frame.GetScriptHost(), nullptr);
  EXPECT_FALSE(frame.IsScriptIDEVisible());
  EXPECT_FALSE(frame.IsScriptRunning());
}

// A script that asks for the reload of the database while it runs: its own
// idle pump delivers the frame's reload message, which closes the script
// editor. The host that runs the script stays (hidden) until the run ended,
// and the run ends well.
TEST(CodeEditorHost, AReloadAskedByTheRunningScriptLeavesItsHostInPlace) {
  if (!testsupport::InFreshProcess()) return;
  CodeEditorTestsProgram program;
  ASSERT_TRUE(program.ready);
  const CString reload = program.Script(
      "reload.bas", {"Sub Main", "  Dim i", "  Application.ReloadDatabase", "  For i = 1 To 200", "    DoEvents",
                     "  Next", "End Sub"});
  CMainFrame& frame = program.framed.frame;
  EXPECT_TRUE(frame.RunScript(reload)) << program.LogText();
  EXPECT_NE(frame.GetScriptHost(), nullptr);
  EXPECT_NE(program.LogText().find("The script editor runs a script and stays open."), std::string::npos);
  EXPECT_FALSE(frame.IsScriptRunning());
  frame.CloseScriptIDE();
  EXPECT_EQ(frame.GetScriptHost(), nullptr);
}
