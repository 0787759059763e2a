// The request table of the editor window (EditorRequestTable.h) on the
// child of a window on the screen. The editor window created visible as the child of a window on the screen
// (the toolkit's offscreen platform) shows its sheet in the code-edit view:
// the language's words in their colour, a breakpoint's disc in the margin,
// and the paused statement's bar beside it, which a step over moves down by
// one line (read from PNG screenshots of the window); and saving a new
// sheet, saving as and opening through the toolkit's file dialogs, in the
// folder and with the description and extension the host gave; typing
// into the view and clicking its margin reaching the sheet, and undo
// showing in the view; find, repeat and replace through the find dialog;
// the margin and the text in the host's colours and the error's line
// marked in the margin; the
// view's keys giving the editor's commands, the host seeing each first, and
// a key whose run ends the window.
#include <gtest/gtest.h>

#include <functional>

#include "edit/EditorRequestTable.h"
#include "script/BasicEdit.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"
#include "ui/Keyboard.h"
#include "ui/WidgetTesting.h"
#include "win32/TextConv.h"

namespace {

using namespace plat::script;

// An editor whose idle and command callbacks can be steered and read by a test. Returning false
// from the command callback leaves the command to the editor, so it is both recorded and carried
// out. The idle function may be empty, in which case idling does nothing.
class EditorViewProbe : public CWW_BasicEdit {
 public:
  void OnIdle() override {
    if (whileIdle) whileIdle();
  }
  bool OnEditorCommand(int command) override {
    commands.push_back(command);
    return false;
  }
  std::function<void()> whileIdle;
  std::vector<int> commands;
};

// A screenshot as rows of pixels from the top down. Colours are compared as 0xRRGGBB.
struct EditorViewShot {
  std::vector<uint32_t> pixels;
  int width = 0;
  int height = 0;
  // The mask drops the alpha byte so that pixels compare with plain colours. Nothing checks the
  // range: x must be below the width and y below the height.
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }
  // The rows of the margin's left strip where the colour is.
  std::vector<int> RowsOf(uint32_t rgb, int x) const {
    // Filled from the top down, so front() is the highest matching row and back() the lowest.
    std::vector<int> rows;
    for (int y = 0; y < height; ++y)
      if (At(x, y) == rgb) rows.push_back(y);
    return rows;
  }
  // Takes a condition instead of one colour because the edges of drawn letters are blended with
  // the background, and stops at the first pixel that meets it.
  bool Has(const std::function<bool(int r, int g, int b)>& test) const {
    for (uint32_t p : pixels)
      if (test((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF)) return true;
    return false;
  }
};

std::string EditorViewSheetText(const CWW_BasicEdit& editor) { return plat::ToUtf8(editor.QueryText(req::kSheetText).str()); }

// Written red first, as the screenshots hold them. The colours a host sends with kColour have blue
// in the high byte instead.
constexpr uint32_t kEditorViewYellow = 0xFFFF00;
constexpr uint32_t kEditorViewRed = 0xC80000;

TEST(EditorView, TheCurrentLineBarSitsAtTheBreakpointAndAStepOverMovesItOneLineDown) {
  // The body goes on only where this answers true; the toolkit is started after it, in that
  // process.
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(testsupport::StartOffscreenGui("scriptgui_tests"));
  testsupport::TestFolder folder;
  const HWND parent = testsupport::MakeTestWindow(0, 0, 500, 360, nullptr, DefWindowProcW, WS_VISIBLE);
  ASSERT_NE(parent, nullptr);
  EditorViewProbe editor;
  ASSERT_TRUE(editor.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 500, 360}, parent, 100));
  editor.Send(req::kEditorCommand, cmd::kNew, 1);
  const std::u16string script =
      u"Sub Main\r\n    Dim total\r\n    total = 20\r\n    total = total * 2\r\n    Debug.Print total\r\nEnd Sub\r\n";
  editor.Send(req::kTypeText, 0, reinterpret_cast<LPARAM>(script.c_str()));
  const size_t third = script.find(u"    total = 20");
  editor.Send(req::kSetSelection, third, static_cast<LPARAM>(third));
  editor.Send(req::kEditorCommand, cmd::kToggleBreakpoint, 1);

  // Pumps messages and takes a new screenshot each time until the picture shows what is waited
  // for, since painting happens only as messages are handled. When the wait runs out it records a
  // failure and still returns the last picture, so callers check for empty row lists before using
  // them.
  const auto grab = [&](const char* name, const std::function<bool(const EditorViewShot&)>& done) {
    EditorViewShot shot;
    const bool ok = testsupport::PumpUntil([&] {
      shot.pixels = plat::ui::GrabWidgetForTesting(editor.GetSafeHwnd(), folder.Posix(name), &shot.width, &shot.height);
      // More than 20 pixels of width keeps the sampled columns 8 and 15 inside the picture, so
      // this stands before the caller's condition.
      return !shot.pixels.empty() && shot.width > 20 && done(shot);
    });
    EXPECT_TRUE(ok) << name;
    return shot;
  };
  // The disc is looked for in column 8 and the bar in column 15, so each can be found while the
  // other is shown.
  const EditorViewShot idle = grab("idle.png", [](const EditorViewShot& s) { return !s.RowsOf(kEditorViewRed, 8).empty(); });
  EXPECT_TRUE(idle.RowsOf(kEditorViewYellow, 15).empty()) << "no bar without a run";
  EXPECT_TRUE(idle.Has([](int r, int g, int b) { return b > 140 && r < 60 && g < 60; })) << "the words in blue";

  std::vector<EditorViewShot> paused;
  // Runs inside the run command below. The number of pictures taken is the state: none means
  // paused at the breakpoint, one means paused after the step, and with two there is nothing left
  // to do.
  editor.whileIdle = [&] {
    if (editor.Send(req::kPaused) != 1) return;
    if (paused.empty()) {
      paused.push_back(grab("at-breakpoint.png", [](const EditorViewShot& s) { return !s.RowsOf(kEditorViewYellow, 15).empty(); }));
      editor.Send(req::kEditorCommand, cmd::kStepOver, 1);
    } else if (paused.size() == 1) {
      // Row 0 stands in when the first picture has no bar, so that front() isn't called on an
      // empty list.
      const int first = paused[0].RowsOf(kEditorViewYellow, 15).empty() ? 0 : paused[0].RowsOf(kEditorViewYellow, 15).front();
      paused.push_back(grab("stepped.png", [&](const EditorViewShot& s) {
        const std::vector<int> rows = s.RowsOf(kEditorViewYellow, 15);
        // A picture taken before the repaint still has the bar in its old place, so only a bar
        // that begins lower down is accepted.
        return !rows.empty() && rows.front() > first;
      }));
      // Lets the paused script go on to its end; the run command further down returns only then.
      editor.Send(req::kEditorCommand, cmd::kRun, 1);
    }
  };
  editor.Send(req::kEditorCommand, cmd::kRun, 1);
  // Exactly two pictures are needed before the list is indexed below.
  ASSERT_EQ(paused.size(), 2u);
  const std::vector<int> disc = paused[0].RowsOf(kEditorViewRed, 8);
  const std::vector<int> bar = paused[0].RowsOf(kEditorViewYellow, 15);
  const std::vector<int> moved = paused[1].RowsOf(kEditorViewYellow, 15);
  ASSERT_FALSE(disc.empty());
  ASSERT_FALSE(bar.empty());
  ASSERT_FALSE(moved.empty());
  EXPECT_LE(bar.front(), disc.front()) << "the bar holds the breakpoint's line";
  EXPECT_GE(bar.back(), disc.back());
  // The two lines touch without a gap: if the first bar filled rows 40 to 55, the second must
  // begin at 56 and, by the next check, be 16 rows high.
  EXPECT_EQ(moved.front(), bar.back() + 1) << "one line further down";
  EXPECT_EQ(moved.size(), bar.size());
  DestroyWindow(parent);
}

// Answers the next file dialog with the typed name (or cancels it) and keeps what it showed.
struct EditorViewDialogAnswer {
  testsupport::ModalScript script;
  plat::ui::FileDialogStateForTesting shown;
  bool answered = false;
  // Must be called before the command that opens the dialog, because that command doesn't return
  // until the dialog has closed.
  void Next(const std::u16string& typed, bool accept) {
    answered = false;
    // The step is called again until it returns true. The name and the choice are copied since
    // they are needed after Next has returned; this object is captured by pointer and has to
    // outlive the dialog.
    script.step = [this, typed, accept] {
      // What the dialog shows is read before it is answered, as the answer closes it. Once
      // answered, later calls leave everything alone.
      if (!answered && plat::ui::FileDialogShownForTesting(&shown))
        answered = plat::ui::AnswerFileDialogForTesting(typed, accept);
      return answered;
    };
    script.Start();
  }
};

TEST(EditorView, SavingANewSheetSavingAsAndOpeningGoThroughTheFileDialogs) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(testsupport::StartOffscreenGui("scriptgui_tests"));
  testsupport::TestFolder folder;
  folder.Write("other.bas", "' other\r\n");
  const HWND parent = testsupport::MakeTestWindow(0, 0, 500, 360, nullptr, DefWindowProcW, WS_VISIBLE);
  ASSERT_NE(parent, nullptr);
  EditorViewProbe editor;
  ASSERT_TRUE(editor.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 500, 360}, parent, 100));
  const std::u16string start = folder.Win() + u"\\";
  editor.Send(req::kSetFolder, 0, reinterpret_cast<LPARAM>(start.c_str()));
  editor.Send(req::kDialogDescription, 0, reinterpret_cast<LPARAM>(u"Script files"));
  editor.Send(req::kDialogExtension, 0, reinterpret_cast<LPARAM>(u"bas"));
  // A last argument of 0 only asks whether the command is available, so no dialog comes up here
  // and none has been prepared; 1 carries the command out.
  EXPECT_EQ(editor.Send(req::kEditorCommand, cmd::kOpen, 0), 1);
  editor.Send(req::kEditorCommand, cmd::kNew, 1);
  const std::u16string text = u"' new\r\n";
  editor.Send(req::kTypeText, 0, reinterpret_cast<LPARAM>(text.c_str()));

  EditorViewDialogAnswer dialog;
  // Typed without an extension: the one given above makes the file saved.bas.
  dialog.Next(u"saved", true);
  editor.Send(req::kEditorCommand, cmd::kSave, 1);
  EXPECT_TRUE(dialog.answered);
  EXPECT_TRUE(dialog.shown.save);
  // The folder was set in its Windows form with a backslash at the end; the dialog shows it as the
  // host system's path without one.
  EXPECT_EQ(dialog.shown.folder, folder.Posix().string());
  ASSERT_FALSE(dialog.shown.filters.empty());
  EXPECT_NE(dialog.shown.filters[0].find(u"Script files"), std::u16string::npos);
  EXPECT_EQ(folder.Read("saved.bas"), "' new\r\n");
  editor.Send(req::kSelectSheet, 1);
  EXPECT_EQ(editor.QueryText(req::kSheetFile).str(), folder.Win(u"saved.bas"));
  EXPECT_EQ(editor.Send(req::kSheetModified), 0);

  // Here the whole host path is typed, so the name isn't completed from the folder.
  dialog.Next(plat::FromUtf8(folder.Posix("copy.bas")), true);
  editor.Send(req::kEditorCommand, cmd::kSaveAs, 1);
  EXPECT_TRUE(dialog.answered);
  EXPECT_EQ(folder.Read("copy.bas"), "' new\r\n");
  // The sheet is found as number 1 under its new name, so saving as renames the open sheet and
  // opens no second one.
  EXPECT_EQ(editor.Send(req::kFindSheet, 0, reinterpret_cast<LPARAM>(folder.Win(u"copy.bas").c_str())), 1);

  dialog.Next(u"other.bas", true);
  editor.Send(req::kEditorCommand, cmd::kOpen, 1);
  EXPECT_FALSE(dialog.shown.save);
  // The opened file gets a sheet of its own beside the saved one and becomes the active sheet.
  EXPECT_EQ(editor.Send(req::kSheetCount), 2);
  EXPECT_EQ(editor.Send(req::kActiveSheet), 2);
  EXPECT_EQ(EditorViewSheetText(editor), "' other\r\n");

  // The empty name is not used, as the dialog is cancelled; answered still becomes true, which
  // shows that a dialog did come up.
  dialog.Next(u"", false);
  editor.Send(req::kEditorCommand, cmd::kOpen, 1);
  EXPECT_TRUE(dialog.answered);
  EXPECT_EQ(editor.Send(req::kSheetCount), 2) << "a cancelled dialog opens nothing";
  DestroyWindow(parent);
}

TEST(EditorView, AChildEditorWindowOnTheScreenAnswersEachRequestAsItsTable) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(testsupport::StartOffscreenGui("scriptgui_tests"));
  testsupport::TestFolder folder;
  const HWND parent = testsupport::MakeTestWindow(0, 0, 400, 300, nullptr, DefWindowProcW, WS_VISIBLE);
  ASSERT_NE(parent, nullptr);
  // The table is the one run on the hidden window, here against an editor whose parent is shown.
  edittest::RunRequestTable(parent, folder);
}

TEST(EditorView, TypingIntoTheViewAndClickingItsMarginReachTheSheetAndUndoShowsThere) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(testsupport::StartOffscreenGui("scriptgui_tests"));
  const HWND parent = testsupport::MakeTestWindow(0, 0, 400, 300, nullptr, DefWindowProcW, WS_VISIBLE);
  ASSERT_NE(parent, nullptr);
  EditorViewProbe editor;
  ASSERT_TRUE(editor.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, parent, 100));
  editor.Send(req::kEditorCommand, cmd::kNew, 1);
  ASSERT_TRUE(plat::ui::TypeIntoCodeEditForTesting(editor.GetSafeHwnd(), u"Sub Main\nEnd Sub"));
  EXPECT_EQ(EditorViewSheetText(editor), "Sub Main\r\nEnd Sub") << "the sheet counts a line break as two";
  EXPECT_EQ(editor.Send(req::kSheetModified), 1);
  EXPECT_EQ(editor.Send(req::kCaretLine), 2);
  ASSERT_TRUE(plat::ui::TypeIntoCodeEditForTesting(editor.GetSafeHwnd(), u"\n"));
  EXPECT_EQ(EditorViewSheetText(editor), "Sub Main\r\nEnd Sub\r\n");
  ASSERT_TRUE(plat::ui::ClickCodeEditMarginForTesting(editor.GetSafeHwnd(), 2));
  EXPECT_EQ(editor.Send(req::kSheetMarks, 2), mark::kBreakpoint);
  // Takes back only the line break typed last. The margin click in between is no step of its own
  // for undo.
  editor.Send(req::kEditorCommand, cmd::kUndo, 1);
  EXPECT_EQ(EditorViewSheetText(editor), "Sub Main\r\nEnd Sub");
  // The view separates lines with a single "\n" where the sheet has "\r\n", so the same text has
  // two spellings here.
  EXPECT_EQ(plat::ToUtf8(plat::ui::CodeEditTextForTesting(editor.GetSafeHwnd())), "Sub Main\nEnd Sub");
  editor.Send(req::kEditorCommand, cmd::kUndo, 1);
  // Each call that types is one step for undo, so this second undo removes the whole first text at
  // once.
  EXPECT_EQ(plat::ui::CodeEditTextForTesting(editor.GetSafeHwnd()), u"");
  DestroyWindow(parent);
}

TEST(EditorView, FindRepeatAndReplaceGoThroughTheFindDialog) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(testsupport::StartOffscreenGui("scriptgui_tests"));
  const HWND parent = testsupport::MakeTestWindow(0, 0, 400, 300, nullptr, DefWindowProcW, WS_VISIBLE);
  ASSERT_NE(parent, nullptr);
  EditorViewProbe editor;
  ASSERT_TRUE(editor.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, parent, 100));
  editor.Send(req::kEditorCommand, cmd::kNew, 1);
  const std::u16string text = u"Total = 1\r\ntotal = Total + 1\r\n";
  editor.Send(req::kTypeText, 0, reinterpret_cast<LPARAM>(text.c_str()));
  // Puts the caret at the start, from where the first search goes.
  editor.Send(req::kSetSelection, 0, 0);
  EXPECT_EQ(editor.Send(req::kEditorCommand, cmd::kRepeat, 0), 0) << "nothing to repeat yet";

  testsupport::ModalScript script;
  // Starts as true so that the false expected after the first find must have been written by the
  // dialog's state.
  bool replacing = true;
  std::u16string shownFind;
  const auto answer = [&](const std::u16string& find, const std::u16string& with, bool matchCase) {
    bool done = false;
    script.step = [&, find, with, matchCase] {
      if (!done && plat::ui::CodeEditFindShownForTesting(&replacing, &shownFind))
        done = plat::ui::AnswerCodeEditFindForTesting(find, with, matchCase, true);
      return done;
    };
    script.Start();
  };
  // What the selection holds, shown by typing over it and taking it back.
  const auto typedOver = [&] {
    editor.Send(req::kTypeText, 0, reinterpret_cast<LPARAM>(u"#"));
    // Read between the typing and the undo, which puts the sheet back as it was for the next
    // search.
    const std::string now = EditorViewSheetText(editor);
    editor.Send(req::kEditorCommand, cmd::kUndo, 1);
    return now;
  };

  answer(u"total", u"", true);
  editor.Send(req::kEditorCommand, cmd::kFind, 1);
  EXPECT_FALSE(replacing);
  EXPECT_EQ(typedOver(), "Total = 1\r\n# = Total + 1\r\n") << "case counts";
  editor.Send(req::kEditorCommand, cmd::kRepeat, 1);
  EXPECT_EQ(typedOver(), "Total = 1\r\n# = Total + 1\r\n") << "the only one, found again from the start";

  answer(u"total", u"sum", false);
  editor.Send(req::kEditorCommand, cmd::kReplace, 1);
  EXPECT_TRUE(replacing);
  EXPECT_EQ(shownFind, u"total") << "the dialog starts with the last find text";
  // Without case all three words match, and one answer to the dialog replaces each of them.
  EXPECT_EQ(EditorViewSheetText(editor), "sum = 1\r\nsum = sum + 1\r\n");
  editor.Send(req::kEditorCommand, cmd::kUndo, 1);
  // The three replacements are undone together in one step, with the capitals each word had.
  EXPECT_EQ(EditorViewSheetText(editor), "Total = 1\r\ntotal = Total + 1\r\n");
  DestroyWindow(parent);
}

TEST(EditorView, TheMarginTakesTheHostsColourAndMarksTheLineOfAnError) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(testsupport::StartOffscreenGui("scriptgui_tests"));
  testsupport::TestFolder folder;
  const HWND parent = testsupport::MakeTestWindow(0, 0, 400, 300, nullptr, DefWindowProcW, WS_VISIBLE);
  ASSERT_NE(parent, nullptr);
  EditorViewProbe editor;
  ASSERT_TRUE(editor.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, parent, 100));
  editor.Send(req::kColour, 8, 0x204060);  // blue 0x20, green 0x40, red 0x60
  editor.Send(req::kColour, 7, 0x0000D0);  // the text red
  editor.Send(req::kEditorCommand, cmd::kNew, 1);
  const std::u16string text = u"Sub Main\r\n    Dim a\r\n    a = 1 / 0\r\nEnd Sub\r\n";
  editor.Send(req::kTypeText, 0, reinterpret_cast<LPARAM>(text.c_str()));
  editor.Send(req::kEditorCommand, cmd::kRun, 1);
  EXPECT_EQ(editor.Send(req::kErrorLine), 3);
  EditorViewShot shot;
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    shot.pixels = plat::ui::GrabWidgetForTesting(editor.GetSafeHwnd(), folder.Posix("error.png"), &shot.width, &shot.height);
    // Waits for the error's colour in the margin, as the mark appears only with a repaint.
    return !shot.pixels.empty() && shot.width > 20 && !shot.RowsOf(0xFFC8C8, 15).empty();
  }));
  const std::vector<int> error = shot.RowsOf(0xFFC8C8, 15);
  // The host sent 0x204060 with blue in the high byte; in the picture, red first, the same colour
  // reads 0x604020.
  const std::vector<int> margin = shot.RowsOf(0x604020, 15);
  ASSERT_FALSE(margin.empty()) << "the host's margin colour";
  EXPECT_GT(error.front(), margin.front()) << "lines 1 and 2 above the error's line keep the margin's colour";
  // The margin goes on in its own colour below the error, so the mark covers the line and not the
  // rest of the margin.
  EXPECT_LT(error.back(), margin.back());
  // A range and not the exact 0xD0, since the letters are blended with the background.
  EXPECT_TRUE(shot.Has([](int r, int g, int b) { return r > 150 && g < 60 && b < 60; })) << "the plain text in red";
  DestroyWindow(parent);
}

TEST(EditorView, TheViewsKeysGiveTheCommandsThroughTheHostAndARunThatEndsTheWindowEndsSafely) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(testsupport::StartOffscreenGui("scriptgui_tests"));
  const HWND parent = testsupport::MakeTestWindow(0, 0, 400, 300, nullptr, DefWindowProcW, WS_VISIBLE);
  ASSERT_NE(parent, nullptr);
  EditorViewProbe editor;
  ASSERT_TRUE(editor.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, parent, 100));
  // Kept for the end, when the editor object no longer gives a handle but the window's end still
  // has to be checked.
  const HWND hwnd = editor.GetSafeHwnd();
  editor.Send(req::kEditorCommand, cmd::kNew, 1);
  ASSERT_TRUE(plat::ui::TypeIntoCodeEditForTesting(hwnd, u"Sub Main\nDo: DoEvents: Loop\nEnd Sub"));
  // Read back from the sheet because the typed "\n" became two characters there: "Do:" is at 10 in
  // the sheet and would be at 9 in the typed text.
  const std::u16string text = editor.QueryText(req::kSheetText).str();
  const size_t second = text.find(u"Do:");
  editor.Send(req::kSetSelection, second, static_cast<LPARAM>(second));

  ASSERT_TRUE(plat::ui::PressKeyInCodeEditForTesting(hwnd, VK_F9, false, false));
  // The key's command may arrive only as messages are handled, so its effect is waited for before
  // the next key is pressed.
  EXPECT_TRUE(testsupport::PumpUntil([&] { return editor.Send(req::kSheetMarks, 2) == mark::kBreakpoint; }));
  ASSERT_TRUE(plat::ui::PressKeyInCodeEditForTesting(hwnd, VK_F9, false, false));
  EXPECT_TRUE(testsupport::PumpUntil([&] { return editor.Send(req::kSheetMarks, 2) == 0; }));
  ASSERT_TRUE(plat::ui::PressKeyInCodeEditForTesting(hwnd, 'Z', true, false));
  // One undo empties the sheet: the text went in as one step, and the two breakpoint toggles since
  // then added none.
  EXPECT_TRUE(testsupport::PumpUntil([&] { return editor.QueryText(req::kSheetText).IsEmpty(); }));
  // The new-sheet command sent above as a request is not in the list; the host is asked about the
  // commands that come from keys.
  EXPECT_EQ(editor.commands, (std::vector<int>{cmd::kToggleBreakpoint, cmd::kToggleBreakpoint, cmd::kUndo}));

  // Brings back the endless loop that the undo took out, as the run below needs a script that
  // doesn't end by itself.
  editor.Send(req::kEditorCommand, cmd::kRedo, 1);
  // Set only now, after the other keys. It destroys the parent, and with it the editor window,
  // while the run started by the key is still under way.
  editor.whileIdle = [&] { DestroyWindow(parent); };
  ASSERT_TRUE(plat::ui::PressKeyInCodeEditForTesting(hwnd, VK_F5, false, false));
  // Asks the system about the old handle, since a request to the editor would have no window to go
  // to.
  EXPECT_TRUE(testsupport::PumpUntil([&] { return !IsWindow(hwnd); }));
  EXPECT_EQ(editor.GetSafeHwnd(), nullptr);
  // The list belongs to the editor object, which outlives its window, so the last command can
  // still be read.
  EXPECT_EQ(editor.commands.back(), cmd::kRun);
}

}  // namespace
