// The script editor host's commands on the offscreen platform, with the
// real engine editor (CodeEditorTestSupport.h):
// - the forwarded commands are enabled as the engine answers over a fresh
//   sheet, a sheet with a selection and an undoable change, and all
//   disabled without the engine's window; performed, they change the sheet
//   as the engine's commands do; close posts WM_CLOSE to the IDE window;
// - run, pause, continue and end as one sequence on a real run: run
//   starts, pause shows its check mark and the engine pauses, run goes on
//   rather than starting again, end closes the script dialogs of the
//   thread first and ends the run;
// - next sheet; the open sheets' list keeps each entry on its own sheet
//   when sheets without a file lie between, lists ten sheets at most and
//   checks the active one; the recent files' list shows ten at most in the
//   host's order and choosing an open file activates its sheet;
// - design mode on unloads the database script and off loads it again;
//   the command is disabled while the application's scripts are off;
// - the program's own menus hold the commands, and the context menu sends
//   the chosen one to the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/scripting/CodeEditorTestSupport.h"
#include "ui/AfxRes.h"
#include "ui/Clipboard.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "testsupport/Eventually.h"
#include "testsupport/OwnProgram.h"
#include "ui/PopupMenusTesting.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPToolBar.h"
#include "win32/Paths.h"

namespace {

namespace req = plat::script::req;
using namespace codeeditortest;
using CommandsTestsHost = CRKCodeEditorWW;

int CommandsTestsEnabled(CommandsTestsHost& host, UINT id) { return apptest::UpdateCommand(host, id).enabled; }
int CommandsTestsChecked(CommandsTestsHost& host, UINT id) { return apptest::UpdateCommand(host, id).checked; }
void CommandsTestsGive(CommandsTestsHost& host, UINT id) { host.SendMessage(WM_COMMAND, id, 0); }

std::u16string CommandsTestsSheetText(CommandsTestsHost& host) {
  return std::u16string(host.GetEditorControl()->QueryText(req::kSheetText).GetString());
}

// Every forwarded command id of the host's menus.
const UINT kCommandsTestsForwarded[] = {57643, 57644, 57635, 57634, 57637, 57642, 57636, 57641, 57640, 46085,
                                        46086, 46087, 46117, 46088, 46089, 46090, 46091, 46092, 46093, 46095,
                                        46096, 46097, 46098, 46099, 46103, 46104, 46105, 46106, 46107, 46108,
                                        46109, 46110, 46111, 46113, 46114, 46116, 46118, 46119, 46120, 46121};

// A pop-up of a menu holding the command, as the command bars open it.
struct CommandsTestsPopup {
  explicit CommandsTestsPopup(UINT marker) { Controls().Add(xtpControlButton, static_cast<int>(marker)); }
  CXTPControls& Controls() { return *popup.GetCommandBar()->GetControls(); }
  void Open(CommandsTestsHost& host) {
    host.SendMessage(CommandsTestsHost::kMsgInitPopup, reinterpret_cast<WPARAM>(popup.GetCommandBar()), 0);
  }
  struct Entry {
    UINT id;
    std::string caption;
    std::string tooltip;
    bool group;
    bool checked;
    bool operator==(const Entry&) const = default;
  };
  // The entries of the ids in [first, last], in order.
  std::vector<Entry> Entries(UINT first, UINT last) {
    std::vector<Entry> entries;
    for (int i = 0; i < Controls().GetCount(); ++i) {
      CXTPControl* c = Controls().GetAt(i);
      const auto id = static_cast<UINT>(c->GetID());
      if (id < first || id > last) continue;
      entries.push_back({id, CodeEditorTestsUtf8(c->GetCaption()), CodeEditorTestsUtf8(c->GetTooltip()),
                         c->GetBeginGroup() != FALSE, c->GetChecked() != FALSE});
      EXPECT_EQ(c->GetStyle(), xtpButtonIconAndCaption);
    }
    return entries;
  }
  CXTPControlPopup popup;
};

std::string CommandsTestsShown(const CString& path) { return plat::ToUtf8(plat::DisplayPath(path.GetString())); }

}  // namespace

TEST(CodeEditorCommands, ForwardedCommandsFollowTheEngineAndDoWhatItDoes) {
  if (!testsupport::InFreshProcess()) return;
  CodeEditorTestsProgram program;
  ASSERT_TRUE(program.ready);
  ASSERT_TRUE(program.MakeHost());
  CommandsTestsHost& host = *program.host;
  CRKCodeEditorWWBE& editor = *host.GetEditorControl();
  // Nothing to paste at first.
  ::OpenClipboard(host.m_hWnd);
  ::EmptyClipboard();
  ::CloseClipboard();

  // The new sheet comes through the forwarded command itself.
  CommandsTestsGive(host, 46085);
  ASSERT_EQ(editor.Send(req::kSheetCount), 1);
  const std::u16string text = u"Sub Main\r\nEnd Sub\r\n";
  enum : UINT { kUndo = 57643, kRedo = 57644, kCut = 57635, kCopy = 57634, kPaste = 57637, kAll = 57642,
                kCloseAll = 46118, kStepOut = 46105, kBreak = 46107, kNew = 46085 };
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::map<UINT, int> enabled;
  };
  const Case cases[] = {
      {"a fresh sheet", [] {},
       {{kUndo, 0}, {kRedo, 0}, {kCut, 0}, {kCopy, 0}, {kPaste, 0}, {kAll, 0}, {kCloseAll, 1}, {kStepOut, 0},
        {kBreak, 1}, {kNew, 1}}},
      {"a change and a selection",
       [&] {
         editor.Send(req::kTypeText, 0, reinterpret_cast<LPARAM>(text.c_str()));
         editor.Send(req::kSetSelection, 0, 3);
       },
       {{kUndo, 1}, {kRedo, 0}, {kCut, 1}, {kCopy, 1}, {kPaste, 0}, {kAll, 1}, {kCloseAll, 1}, {kStepOut, 0},
        {kBreak, 1}, {kNew, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    for (const auto& [id, enabled] : c.enabled) EXPECT_EQ(CommandsTestsEnabled(host, id), enabled) << id;
    // Every forwarded command answers as the engine does for its number.
    for (UINT id : kCommandsTestsForwarded) {
      const int command = CommandsTestsHost::ForwardedCommand(id);
      ASSERT_GE(command, 0) << id;
      EXPECT_EQ(CommandsTestsEnabled(host, id), editor.Send(req::kEditorCommand, command, 0) != 0 ? 1 : 0) << id;
    }
  }

  // Performed, each does what the engine's command does to the sheet.
  CommandsTestsGive(host, kAll);
  CommandsTestsGive(host, kCut);
  EXPECT_EQ(CommandsTestsSheetText(host), u"");
  EXPECT_EQ(CommandsTestsEnabled(host, kPaste), 1);
  CommandsTestsGive(host, kPaste);
  EXPECT_EQ(CommandsTestsSheetText(host), text);
  CommandsTestsGive(host, kUndo);
  EXPECT_EQ(CommandsTestsSheetText(host), u"");
  EXPECT_EQ(CommandsTestsEnabled(host, kRedo), 1);
  CommandsTestsGive(host, kRedo);
  EXPECT_EQ(CommandsTestsSheetText(host), text);

  // Close asks the IDE window to close, later.
  CommandsTestsGive(host, CommandsTestsHost::eCmdClose);
  MSG msg;
  EXPECT_TRUE(::PeekMessageW(&msg, program.frame.m_hWnd, WM_CLOSE, WM_CLOSE, PM_REMOVE));

  // Without the engine's window nothing is enabled, and nothing happens.
  editor.DestroyEditor();
  for (UINT id : kCommandsTestsForwarded) EXPECT_EQ(CommandsTestsEnabled(host, id), 0) << id;
  for (UINT id : {CommandsTestsHost::eCmdRun, CommandsTestsHost::eCmdPause, CommandsTestsHost::eCmdEnd, CommandsTestsHost::eCmdDesignMode, CommandsTestsHost::eCmdSheetNext})
    EXPECT_EQ(CommandsTestsEnabled(host, id), 0) << id;
  for (UINT id : std::vector<UINT>{kNew, CommandsTestsHost::eCmdRun, CommandsTestsHost::eCmdSheetNext, CommandsTestsHost::eCmdFileList1})
    CommandsTestsGive(host, id);
}

// The steps run inside the run, delivered by the host's idle pump.
TEST(CodeEditorCommands, RunPauseContinueAndEndFollowTheEnginesState) {
  if (!testsupport::InFreshProcess()) return;
  CodeEditorTestsProgram program;
  ASSERT_TRUE(program.ready);
  ASSERT_TRUE(program.ShowDatabase());
  ASSERT_TRUE(program.MakeHost());
  CommandsTestsHost& host = *program.host;
  CodeEditorTestsDialogs dialogs;
  CRKScriptDialogManager* before = CRKScriptDialogManager::GetProgramManager();
  CRKScriptDialogManager::SetProgramManager(&dialogs);
  dialogs.probe = [&host] { return host.IsRunning(); };
  const CString looping =
      program.Script("loop.bas", {"Sub Main", "  Debug.Print \"one\"", "  Do: DoEvents: Loop", "End Sub"});
  ASSERT_TRUE(host.OpenFile(looping, true));

  // What run, pause and end show: enabled, and pause's check mark.
  auto states = [&host] {
    return std::vector<int>{CommandsTestsEnabled(host, CommandsTestsHost::eCmdRun), CommandsTestsEnabled(host, CommandsTestsHost::eCmdPause),
                            CommandsTestsChecked(host, CommandsTestsHost::eCmdPause), CommandsTestsEnabled(host, CommandsTestsHost::eCmdEnd)};
  };
  const std::vector<int> idle = states();
  std::vector<std::vector<int>> seen;
  std::vector<std::string> steps;
  int phase = 0, polls = 0;
  program.frame.step = [&] {
    ++polls;
    if (phase == 0) {
      seen.push_back(states());
      CommandsTestsGive(host, CommandsTestsHost::eCmdPause);
      phase = 1;
    } else if (phase == 1 && host.IsPaused()) {
      seen.push_back(states());
      CommandsTestsGive(host, CommandsTestsHost::eCmdRun);
      phase = 2;
    } else if (phase == 2 && !host.IsPaused()) {
      // The paused run takes the continuation when its wait comes round.
      seen.push_back(states());
      steps.push_back(host.IsRunning() ? "continued" : "ended");
      CommandsTestsGive(host, CommandsTestsHost::eCmdEnd);
      return;
    }
    if (polls > 100000) {
      host.Stop();
      return;
    }
    program.frame.PostMessage(CodeEditorTestsFrame::kStep);
  };
  program.frame.PostMessage(CodeEditorTestsFrame::kStep);
  CommandsTestsGive(host, CommandsTestsHost::eCmdRun);
  dialogs.notes.push_back(host.IsRunning() ? "run goes on" : "run ended");
  CRKScriptDialogManager::SetProgramManager(before);

  //                run enabled, pause enabled, pause checked, end enabled
  EXPECT_EQ(idle, (std::vector<int>{1, 0, 0, 0}));
  EXPECT_EQ(seen, (std::vector<std::vector<int>>{{0, 1, 0, 1}, {1, 1, 1, 1}, {0, 1, 0, 1}}));
  EXPECT_EQ(steps, (std::vector<std::string>{"continued"}));
  EXPECT_EQ(dialogs.notes, (std::vector<std::string>{"closed while running", "run ended"}));
  EXPECT_EQ(program.Printed(), "one\r\n");
  EXPECT_EQ(states(), idle);
}

TEST(CodeEditorCommands, NextSheetAndTheSheetListKeepEachEntryOnItsOwnSheet) {
  if (!testsupport::InFreshProcess()) return;
  CodeEditorTestsProgram program;
  ASSERT_TRUE(program.ready);
  ASSERT_TRUE(program.MakeHost());
  CommandsTestsHost& host = *program.host;
  CRKCodeEditorWWBE& editor = *host.GetEditorControl();
  const CString a = program.Script("a.bas", {"Sub Main", "End Sub"});
  const CString b = program.Script("b.bas", {"Sub Main", "End Sub"});
  const CString c = program.Script("c.txt.bas", {"Sub Main", "End Sub"});

  ASSERT_TRUE(host.OpenFile(a, true));
  EXPECT_EQ(CommandsTestsEnabled(host, CommandsTestsHost::eCmdSheetNext), 0);
  ASSERT_TRUE(host.OpenFile(b, true));
  EXPECT_EQ(CommandsTestsEnabled(host, CommandsTestsHost::eCmdSheetNext), 1);
  EXPECT_EQ(editor.Send(req::kActiveSheet), 2);
  CommandsTestsGive(host, CommandsTestsHost::eCmdSheetNext);
  EXPECT_EQ(editor.Send(req::kActiveSheet), 1);
  CommandsTestsGive(host, CommandsTestsHost::eCmdSheetNext);
  EXPECT_EQ(editor.Send(req::kActiveSheet), 2);

  // Sheet 3 has no file; c.txt.bas is sheet 4 and active. A stale entry
  // of an earlier opening goes.
  editor.Send(req::kEditorCommand, plat::script::cmd::kNew, 1);
  ASSERT_TRUE(host.OpenFile(c, true));
  CommandsTestsPopup popup(CommandsTestsHost::eCmdSheetCloseAll);
  popup.Controls().Add(xtpControlButton, CommandsTestsHost::eCmdSheetList1 + 2);
  popup.Open(host);
  using Entry = CommandsTestsPopup::Entry;
  EXPECT_EQ(popup.Entries(CommandsTestsHost::eCmdSheetList1, CommandsTestsHost::eCmdSheetList10),
            (std::vector<Entry>{{46122, "a", CommandsTestsShown(a), true, false},
                                {46123, "b", CommandsTestsShown(b), false, false},
                                {46125, "c.txt", CommandsTestsShown(c), false, true}}));
  EXPECT_EQ(CommandsTestsChecked(host, 46125), 1);
  EXPECT_EQ(CommandsTestsChecked(host, 46122), 0);
  CommandsTestsGive(host, 46122);
  EXPECT_EQ(editor.Send(req::kActiveSheet), 1);
  CommandsTestsGive(host, 46125);
  EXPECT_EQ(editor.Send(req::kActiveSheet), 4);
  CommandsTestsGive(host, CommandsTestsHost::eCmdSheetNext);
  EXPECT_EQ(editor.Send(req::kActiveSheet), 1) << "after the last sheet comes the first";
  // A recent-file entry past the three files is nobody's.
  CommandsTestsGive(host, CommandsTestsHost::eCmdFileList1 + 3);
  EXPECT_EQ(editor.Send(req::kActiveSheet), 1);
  EXPECT_EQ(editor.Send(req::kSheetCount), 4);

  // A pop-up of the kit's own (no menu control) gets no list.
  CXTPPopupBar bare(nullptr);
  bare.GetControls()->Add(xtpControlButton, CommandsTestsHost::eCmdSheetCloseAll);
  host.SendMessage(CommandsTestsHost::kMsgInitPopup, reinterpret_cast<WPARAM>(&bare), 0);
  EXPECT_EQ(bare.GetControls()->GetCount(), 1);
}

TEST(CodeEditorCommands, TheListsShowTenEntriesAndARecentFileThatIsOpenIsActivated) {
  if (!testsupport::InFreshProcess()) return;
  CodeEditorTestsProgram program;
  ASSERT_TRUE(program.ready);
  ASSERT_TRUE(program.MakeHost());
  CommandsTestsHost& host = *program.host;
  CRKCodeEditorWWBE& editor = *host.GetEditorControl();
  std::vector<CString> files;
  for (int i = 1; i <= 11; ++i) {
    files.push_back(program.Script("s" + std::to_string(i) + ".bas", {"Sub Main", "End Sub"}));
    ASSERT_TRUE(host.OpenFile(files.back(), true));
  }

  CommandsTestsPopup recent(CommandsTestsHost::eCmdClose);
  recent.Open(host);
  std::vector<std::string> captions, expected;
  for (const auto& e : recent.Entries(CommandsTestsHost::eCmdFileList1, CommandsTestsHost::eCmdFileList10)) captions.push_back(e.caption);
  for (int i = 11; i >= 2; --i) expected.push_back("s" + std::to_string(i));
  EXPECT_EQ(captions, expected);

  CommandsTestsPopup sheets(CommandsTestsHost::eCmdSheetCloseAll);
  sheets.Open(host);
  const auto listed = sheets.Entries(CommandsTestsHost::eCmdSheetList1, CommandsTestsHost::eCmdSheetList10);
  ASSERT_EQ(listed.size(), 10u) << "sheet 11 is not listed";
  EXPECT_EQ(listed.back().caption, "s10");

  // s5 is the seventh recent file and open in sheet 5.
  EXPECT_EQ(editor.Send(req::kActiveSheet), 11);
  CommandsTestsGive(host, CommandsTestsHost::eCmdFileList1 + 6);
  EXPECT_EQ(editor.Send(req::kActiveSheet), 5);
  EXPECT_EQ(editor.Send(req::kSheetCount), 11);
  EXPECT_EQ(host.GetRecentFiles().front(), files[4]);
}

TEST(CodeEditorCommands, DesignModeUnloadsTheDatabaseScriptAndIsGatedByTheScriptsSwitch) {
  if (!testsupport::InFreshProcess()) return;
  CodeEditorTestsProgram program;
  ASSERT_TRUE(program.ready);
  ASSERT_TRUE(program.MakeHost());
  CommandsTestsHost& host = *program.host;
  COrvidaApp& app = program.framed.program.App();
  VXProperty* scripts = app.GetAppSettings()->VXPGetProperty(CAppSettings::ePrefAppScript);
  scripts->SetBool(true);
  _com_ptr_t<apptest::EventSink> standIn{new apptest::EventSink};
  app.SetDBScriptForTesting(standIn);
  ASSERT_TRUE(app.IsDBScriptLoaded());

  struct Step {
    bool designMode;
    bool loaded;
  };
  for (const Step& step : {Step{true, false}, Step{false, true}, Step{true, false}, Step{false, true}}) {
    SCOPED_TRACE(step.designMode);
    EXPECT_EQ(CommandsTestsEnabled(host, CommandsTestsHost::eCmdDesignMode), 1);
    CommandsTestsGive(host, CommandsTestsHost::eCmdDesignMode);
    EXPECT_EQ(host.GetEditorControl()->Send(plat::script::req::kDesignMode) != 0, step.designMode);
    EXPECT_EQ(CommandsTestsChecked(host, CommandsTestsHost::eCmdDesignMode), step.designMode ? 1 : 0);
    EXPECT_EQ(app.IsDBScriptLoaded(), step.loaded);
  }
  scripts->SetBool(false);
  EXPECT_EQ(CommandsTestsEnabled(host, CommandsTestsHost::eCmdDesignMode), 0);
  app.SetDBScriptForTesting(nullptr);
}

// With the program's own resource file the host's menu bar holds the
// commands and the host their hot keys, its File pop-up lists the recent files as
// it opens, and the main menu shown as the context menu sends the chosen
// command to the host.
TEST(CodeEditorCommands, TheProgramsMenusReachTheCommands) {
  if (!testsupport::InFreshProcess()) return;
  CodeEditorTestsProgram program;
  ASSERT_TRUE(program.ready);
  const std::optional<std::u16string> own =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  ASSERT_TRUE(own);
  CString error;
  ASSERT_TRUE(CRKResManager::Instance()->Load(own->c_str(), error, false)) << CodeEditorTestsUtf8(error);
  ASSERT_TRUE(program.MakeHost());
  CommandsTestsHost& host = *program.host;
  CXTPCommandBars& bars = *host.GetCommandBars();
  // Each command is in the menus; those with a hot key have it among the host's.
  const std::pair<UINT, bool> commands[] = {{CommandsTestsHost::eCmdRun, true},  {46103, true},
                                            {57643, true},                       {CommandsTestsHost::eCmdPause, false},
                                            {CommandsTestsHost::eCmdSheetNext, true}, {45292, false}};
  for (const auto& [id, hotKey] : commands) {
    CXTPControl* control = bars.FindControl(xtpControlButton, static_cast<int>(id), FALSE, TRUE);
    ASSERT_NE(control, nullptr) << id;
    EXPECT_FALSE(control->GetCaption().IsEmpty()) << id;
    const auto& keys = host.GetHotKeys()->KeyData();
    const bool found = std::any_of(keys.begin(), keys.end(), [id = id](const auto& k) {
      return k.Command == static_cast<LONG>(id) && !k.HotKeys.empty();
    });
    EXPECT_EQ(found, hotKey) << id;
  }

  const CString script = program.Script("menu.bas", {"Sub Main", "End Sub"});
  ASSERT_TRUE(host.OpenFile(script, true));
  // The File pop-up: the one whose controls hold the editor's close.
  CXTPControl* close = bars.FindControl(xtpControlButton, CommandsTestsHost::eCmdClose, FALSE, TRUE);
  ASSERT_NE(close, nullptr);
  CXTPControls* file = close->GetControls();
  ASSERT_NE(file, nullptr);
  ASSERT_NE(file->GetPopupBar(), nullptr);
  host.SendMessage(CommandsTestsHost::kMsgInitPopup, reinterpret_cast<WPARAM>(file->GetPopupBar()), 0);
  CXTPControl* recent = file->FindControl(static_cast<int>(CommandsTestsHost::eCmdFileList1));
  ASSERT_NE(recent, nullptr);
  EXPECT_EQ(CodeEditorTestsUtf8(recent->GetCaption()), "menu");

  const LRESULT sheets = host.GetEditorControl()->Send(req::kSheetCount);
  {
    plat::ui::PopupMenuAnswerForTesting answer(46085);
    host.ShowContextMenu(CPoint(20, 20));
    ASSERT_EQ(answer.Shown().size(), 1u);
  }
  EXPECT_TRUE(testsupport::Eventually([&] {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    return host.GetEditorControl()->Send(req::kSheetCount) == sheets + 1;
  }));
}
