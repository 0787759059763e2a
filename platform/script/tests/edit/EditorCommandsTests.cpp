// The editor commands through request 1344: typing, cut, copy, paste, select
// all, undo and redo; a breakpoint toggled at the caret's line that a run
// pauses at, with the current-line mark there, step over moving one line,
// quick and added watches, set next and step out; stepping into a sheet that
// is not running; completing a word and a member's parameters from the
// type library; the commands the engine does not offer, disabled and
// without effect; and a command the user gives that the host takes first.
#include <gtest/gtest.h>

#include "edit/EditorProbe.h"
#include "support/ScriptRun.h"
#include "win32/TextConv.h"
#include "testsupport/TestFolder.h"

namespace {

using namespace plat::script;

TEST(EditorCommands, TypingCutPasteAndSelectAllUndoAndRedoStepByStep) {
  edittest::EditorProbe editor;
  ASSERT_TRUE(editor.Create(0, RECT{0, 0, 0, 0}, nullptr, 0));
  EXPECT_EQ(editor.Command(cmd::kUndo, false), 0) << "no sheet";
  editor.Command(cmd::kNew, true);
  EXPECT_EQ(editor.Command(cmd::kUndo, false), 0) << "nothing typed";
  editor.Send(req::kTypeText, 0, edittest::Text(u"Sub Main\r\n"));
  editor.Send(req::kTypeText, 0, edittest::Text(u"End Sub\r\n"));
  EXPECT_EQ(editor.Command(cmd::kUndo, false), 1);
  editor.Command(cmd::kUndo, true);
  EXPECT_EQ(editor.SheetText(), "Sub Main\r\n");
  EXPECT_EQ(editor.Command(cmd::kRedo, false), 1);
  editor.Command(cmd::kRedo, true);
  EXPECT_EQ(editor.SheetText(), "Sub Main\r\nEnd Sub\r\n");
  EXPECT_EQ(editor.Command(cmd::kRedo, false), 0);

  EXPECT_EQ(editor.Command(cmd::kCut, false), 0) << "nothing selected";
  editor.Send(req::kSetSelection, 0, 3);
  EXPECT_EQ(editor.Command(cmd::kCut, false), 1);
  editor.Command(cmd::kCut, true);
  EXPECT_EQ(editor.SheetText(), " Main\r\nEnd Sub\r\n");
  editor.Send(req::kSetSelection, 0, 0);
  editor.Command(cmd::kPaste, true);
  editor.Command(cmd::kPaste, true);
  EXPECT_EQ(editor.SheetText(), "SubSub Main\r\nEnd Sub\r\n");
  editor.Command(cmd::kUndo, true);
  editor.Command(cmd::kUndo, true);
  editor.Command(cmd::kUndo, true);
  EXPECT_EQ(editor.SheetText(), "Sub Main\r\nEnd Sub\r\n");
  editor.Command(cmd::kSelectAll, true);
  editor.Command(cmd::kCopy, true);
  editor.Send(req::kSetSelection, 0, 0);
  editor.Command(cmd::kPaste, true);
  EXPECT_EQ(editor.SheetText(), "Sub Main\r\nEnd Sub\r\nSub Main\r\nEnd Sub\r\n");
}

constexpr const char16_t* kEditorCommandsScript =
    u"Sub Main\r\n"               // 1
    u"    Dim total\r\n"          // 2
    u"    total = 20\r\n"         // 3
    u"    total = Twice(total)\r\n"  // 4
    u"    Debug.Print total\r\n"  // 5
    u"    Debug.Print \"end\"\r\n"  // 6
    u"End Sub\r\n"                // 7
    u"Function Twice(n)\r\n"      // 8
    u"    Twice = n * 2\r\n"      // 9
    u"End Function\r\n";          // 10

// Puts the caret at the start of the line.
void EditorCommandsCaretTo(edittest::EditorProbe& editor, LONG line) {
  const std::u16string text = editor.QueryText(req::kSheetText).str();
  size_t at = 0;
  for (LONG l = 1; l < line; ++l) at = text.find(u'\n', at) + 1;
  editor.Send(req::kSetSelection, at, static_cast<LPARAM>(at));
}

TEST(EditorCommands, ABreakpointPausesTheRunWhereTheCurrentLineIsMarkedAndTheStepsMoveIt) {
  edittest::EditorProbe editor;
  ASSERT_TRUE(editor.Create(0, RECT{0, 0, 0, 0}, nullptr, 0));
  editor.Command(cmd::kNew, true);
  editor.Send(req::kTypeText, 0, edittest::Text(kEditorCommandsScript));
  EditorCommandsCaretTo(editor, 3);
  EXPECT_EQ(editor.Command(cmd::kToggleBreakpoint, false), 1);
  editor.Command(cmd::kToggleBreakpoint, true);
  EXPECT_EQ(editor.Send(req::kSheetMarks, 3), mark::kBreakpoint);
  EXPECT_EQ(editor.Command(cmd::kStepOut, false), 0) << "not paused";

  std::vector<std::string> pauses;
  editor.whileIdle = [&] {
    if (editor.Send(req::kPaused) != 1) return;
    std::string marks;
    for (LONG l = 1; l <= 10; ++l)
      if (const LRESULT m = editor.Send(req::kSheetMarks, l)) marks += std::to_string(l) + ":" + std::to_string(m) + " ";
    pauses.push_back(marks);
    switch (pauses.size()) {
      case 1:
        editor.Command(cmd::kStepOver, true);
        break;
      case 2:
        editor.Command(cmd::kStepInto, true);
        break;
      case 3: {
        // In Twice: a watch of n, then out to the caller's next statement.
        const std::u16string text = editor.QueryText(req::kSheetText).str();
        const size_t at = text.find(u"n * 2");
        editor.Send(req::kSetSelection, at, static_cast<LPARAM>(at + 1));
        editor.Command(cmd::kAddWatch, true);
        editor.Command(cmd::kStepOut, true);
        break;
      }
      default:
        editor.Command(cmd::kRun, true);
        break;
    }
  };
  EXPECT_EQ(editor.Command(cmd::kRun, false), 1);
  editor.Command(cmd::kRun, true);
  EXPECT_EQ(pauses, (std::vector<std::string>{"3:3 ", "3:1 4:2 ", "3:1 9:2 ", "3:1 5:2 "}));
  const std::vector<std::string> tail(editor.events.end() - 4, editor.events.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"text n = 20\r\n", "text 40\r\n", "text end\r\n", "end"}));
  editor.Command(cmd::kClearBreakpoints, true);
  EXPECT_EQ(editor.Send(req::kSheetMarks, 3), 0);
  EXPECT_EQ(editor.Command(cmd::kClearBreakpoints, false), 0);
}

TEST(EditorCommands, StepIntoFromNoRunPausesAtTheFirstStatementAndSetNextSkipsALine) {
  edittest::EditorProbe editor;
  ASSERT_TRUE(editor.Create(0, RECT{0, 0, 0, 0}, nullptr, 0));
  editor.Command(cmd::kNew, true);
  editor.Send(req::kTypeText, 0, edittest::Text(kEditorCommandsScript));
  std::vector<LONG> current;
  editor.whileIdle = [&] {
    if (editor.Send(req::kPaused) != 1) return;
    for (LONG l = 1; l <= 10; ++l)
      if (editor.Send(req::kSheetMarks, l) & mark::kCurrent) current.push_back(l);
    if (current.size() == 1) {
      EditorCommandsCaretTo(editor, 6);
      editor.Command(cmd::kSetNext, true);
      editor.Command(cmd::kShowNext, true);
      current.push_back(static_cast<LONG>(editor.Send(req::kCaretLine)));
      editor.Command(cmd::kStepInto, true);
    } else {
      editor.Command(cmd::kEnd, true);
    }
  };
  editor.Command(cmd::kStepInto, true);
  // Paused at the first statement that runs (line 3), moved to 6 and shown
  // there, one step on at the procedure's end (7), and ended.
  EXPECT_EQ(current, (std::vector<LONG>{3, 6, 7}));
  EXPECT_EQ(editor.events.back(), "end");
  for (const std::string& e : editor.events) EXPECT_NE(e, "text 40\r\n") << "lines 3 to 5 never ran";
}

TEST(EditorCommands, TheCommandsTheEngineDoesNotOfferAreDisabledAndChangeNothing) {
  edittest::EditorProbe editor;
  ASSERT_TRUE(editor.Create(0, RECT{0, 0, 0, 0}, nullptr, 0));
  editor.Command(cmd::kNew, true);
  editor.Send(req::kTypeText, 0, edittest::Text(u"Sub Main\r\nEnd Sub\r\n"));
  editor.Send(req::kSetSelection, 0, 3);
  for (int command : {cmd::kNewObjectModule, cmd::kNewClassModule, cmd::kUserDialog, cmd::kReferences, cmd::kBrowse,
                      cmd::kProperties}) {
    EXPECT_EQ(editor.Command(command, false), 0) << command;
    editor.Command(command, true);
    EXPECT_EQ(editor.SheetText(), "Sub Main\r\nEnd Sub\r\n") << command;
    EXPECT_EQ(editor.Send(req::kSheetCount), 1) << command;
    EXPECT_EQ(editor.Send(req::kActiveSheet), 1) << command;
  }
}

TEST(EditorCommands, TheHostSeesTheUsersCommandFirstAndMayTakeIt) {
  edittest::EditorProbe editor;
  ASSERT_TRUE(editor.Create(0, RECT{0, 0, 0, 0}, nullptr, 0));
  editor.handledCommand = cmd::kNew;
  editor.UserCommand(cmd::kNew);
  EXPECT_EQ(editor.Send(req::kSheetCount), 0);
  editor.UserCommand(cmd::kNewCodeModule);
  EXPECT_EQ(editor.Send(req::kSheetCount), 1);
  EXPECT_EQ(editor.commands, (std::vector<int>{cmd::kNew, cmd::kNewCodeModule}));
}

struct CompleteCase {
  const char16_t* typed;
  const char* completed;  // the line after the completion
};

TEST(EditorCommands, CompleteWordTakesTheTypeLibrarysAndTheSheetsNamesAndParameterInfoItsMembers) {
  scripttest::ScriptTestClasses classes;
  _com_ptr_t<scripttest::CTestApplication> application(new scripttest::CTestApplication);
  edittest::EditorProbe editor;
  ASSERT_TRUE(editor.Create(0, RECT{0, 0, 0, 0}, nullptr, 0));
  ASSERT_TRUE(editor.AddExtension(CString(u"{}"), application.GetInterfacePtr(), false));
  const CompleteCase cases[] = {
      {u"makec", "MakeCategory"},             // a member, whatever the case typed
      {u"x = Vers", "x = Version"},
      {u"Dim Totalize, TotalCount: Tot", "Dim Totalize, TotalCount: Total"},  // as far as both agree
      {u"Nowhere", "Nowhere"},
  };
  for (const CompleteCase& c : cases) {
    editor.Command(cmd::kNew, true);
    editor.Send(req::kTypeText, 0, edittest::Text(c.typed));
    EXPECT_EQ(editor.Command(cmd::kCompleteWord, false), 1) << plat::ToUtf8(c.typed);
    editor.Command(cmd::kCompleteWord, true);
    EXPECT_EQ(editor.SheetText(), c.completed) << plat::ToUtf8(c.typed);
  }
  editor.Send(req::kTypeText, 0, edittest::Text(u" "));
  EXPECT_EQ(editor.Command(cmd::kCompleteWord, false), 0) << "no name before the caret";

  editor.Command(cmd::kNew, true);
  editor.Send(req::kTypeText, 0, edittest::Text(u"Set c = MakeCategory("));
  EXPECT_EQ(editor.Command(cmd::kParameterInfo, false), 1);
  editor.Command(cmd::kNew, true);
  editor.Send(req::kTypeText, 0, edittest::Text(u"Set c = Nowhere("));
  EXPECT_EQ(editor.Command(cmd::kParameterInfo, false), 0);
}

struct BreakpointMoveCase {
  const char* what;
  LONG selStart, selEnd;  // what the typing replaces
  const char16_t* typed;
  std::vector<LONG> after;
};

TEST(EditorCommands, ABreakpointMovesWithItsLineGoesWithItAndComesBackOnUndo) {
  // Lines: 1 "Sub Main", 2 "    Debug.Print 1", 3 "    Debug.Print 2", 4 "End Sub"; the breakpoint on 3.
  const std::u16string source = u"Sub Main\r\n    Debug.Print 1\r\n    Debug.Print 2\r\nEnd Sub\r\n";
  const LONG line3 = static_cast<LONG>(source.find(u"    Debug.Print 2"));
  const BreakpointMoveCase cases[] = {
      {"a line typed above", 0, 0, u"' new\r\n", {4}},
      {"a line break at the start of its own line", line3, line3, u"\r\n", {4}},
      {"a change inside its line", line3 + 4, line3 + 9, u"Debug", {3}},
      {"text typed after it", static_cast<LONG>(source.size()), static_cast<LONG>(source.size()), u"' end\r\n", {3}},
      {"the line above removed", static_cast<LONG>(source.find(u"    Debug.Print 1")), line3, u"", {2}},
      {"its own line removed", line3, line3 + 19, u"", {}},
  };
  for (const BreakpointMoveCase& c : cases) {
    edittest::EditorProbe editor;
    ASSERT_TRUE(editor.Create(0, RECT{0, 0, 0, 0}, nullptr, 0));
    editor.Command(cmd::kNew, true);
    editor.Send(req::kTypeText, 0, edittest::Text(source));
    editor.Send(req::kSetSelection, line3, line3);
    editor.Command(cmd::kToggleBreakpoint, true);
    editor.Send(req::kSetSelection, c.selStart, c.selEnd);
    editor.Send(req::kTypeText, 0, edittest::Text(c.typed));
    std::vector<LONG> marked;
    for (LONG l = 1; l <= 6; ++l)
      if (editor.Send(req::kSheetMarks, l) & mark::kBreakpoint) marked.push_back(l);
    EXPECT_EQ(marked, c.after) << c.what;
    // The run pauses where the mark is.
    std::vector<LONG> pausedAt;
    editor.whileIdle = [&] {
      if (editor.Send(req::kPaused) != 1) return;
      for (LONG l = 1; l <= 6; ++l)
        if (editor.Send(req::kSheetMarks, l) & mark::kCurrent) pausedAt.push_back(l);
      editor.Command(cmd::kRun, true);
    };
    editor.Command(cmd::kRun, true);
    EXPECT_EQ(pausedAt, c.after) << c.what;
    editor.Command(cmd::kUndo, true);
    EXPECT_EQ(editor.Send(req::kSheetMarks, 3), mark::kBreakpoint) << c.what << ": undone";
  }
}

}  // namespace
