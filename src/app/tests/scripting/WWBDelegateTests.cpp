// The HTML template's script runner with the real engine on its worker
// thread, over a real catalogue and script files the tests write, its
// completion messages heard by a window of the GUI thread on the offscreen
// platform:
// - one table of scripts and the calls made on them: the focused file's
//   name in bold, a missing file and one that does not compile, a script
//   without the method, a method that leaves its result alone, and a
//   run-time error on the second of three files (wParam 1 with the logged
//   line, the third call succeeding again);
// - two call requests before the worker wakes make one call;
// - the ids changed from the GUI thread while calls run: each call sees a
//   focused file and a selection set together;
// - destroying the runner while its method runs Do: Loop ends the run, and
//   the runner's thread is gone.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "src/app/atlclasses/Application.h"
#include "src/app/scripting/WWBDelegate.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/atlclasses/ApplicationTestSupport.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/ThreadNames.h"
#include "ui/AfxWin.h"
#include "win32/TextConv.h"

namespace {

constexpr const char* kRunnerHeader =
    "Sub HTMLRender(FocusedFile As File, SelectedFiles As Files, ByRef Result As String)";

std::string RunnerUtf8(const CString& text) { return plat::ToUtf8(text.GetString()); }

std::string RunnerPrototype() { return RunnerUtf8(CString(CWWBDelegate::kTemplatePrototype)); }

// What the owner read at each completion message.
struct RunnerHeard {
  WPARAM wParam;
  std::string text;
  bool operator==(const RunnerHeard&) const = default;
};

std::ostream& operator<<(std::ostream& out, const RunnerHeard& heard) {
  return out << "{" << heard.wParam << ", \"" << heard.text << "\"}";
}

// The owner's window: the result on wParam 0, the error text on 1, read
// as the template panel reads them.
class RunnerOwner : public CWnd {
 public:
  bool Create() { return CreateEx(0, nullptr, u"owner", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0) != FALSE; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == CWWBDelegate::CompletionMessage() && runner != nullptr) {
      heard.push_back({wParam, RunnerUtf8(wParam == CWWBDelegate::kCallDone ? runner->GetResult()
                                                                             : runner->GetErrorText())});
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  CWWBDelegate* runner = nullptr;
  std::vector<RunnerHeard> heard;
};

// The program with its application object over a catalogue of six files
// (IMG_1.jpg ... IMG_6.jpg), and the owner's window.
struct RunnerProgram {
  RunnerProgram() : program(folder), library(folder) {
    engine = apptest::OpenFixtureCatalogue(&log, &fs, folder, u"runner", 6);
    if (!engine || !program.Started() || !library.Registered()) return;
    program.App().LendEngineForTesting(engine.get());
    program.App().CreateApplicationObjectForTesting();
    ready = owner.Create();
  }
  ~RunnerProgram() {
    runner.reset();
    if (owner.m_hWnd) owner.DestroyWindow();
    program.App().LendEngineForTesting(nullptr);
    if (engine) engine->Close(nullptr, 0);
  }
  // A script file of the test, its lines joined with CR LF; its Windows path.
  CString Script(const std::string& name, const std::vector<std::string>& lines) const {
    std::ofstream out(folder.Posix(name), std::ios::binary);
    for (const std::string& line : lines) out << line << "\r\n";
    return CString(folder.Win(plat::FromUtf8(name)).c_str());
  }
  CWWBDelegate& Start(const CString& script, UINT focused, const std::vector<UINT>& selected) {
    runner = std::make_unique<CWWBDelegate>(CString(CWWBDelegate::kTemplatePrototype), owner.GetSafeHwnd());
    owner.runner = runner.get();
    runner->SetScriptFile(script);
    runner->SetFiles(focused, selected);
    runner->BeginInvoke();
    return *runner;
  }
  bool HeardAtLeast(size_t count) {
    return testsupport::PumpUntil([&] { return owner.heard.size() >= count; });
  }
  std::string LogText() {
    program.App().GetLog()->Flush();
    return program.LogText();
  }

  testsupport::TestFolder folder;
  appevents::Program program;
  apptest::RegisteredLibrary library;
  CTZLLogfile log;
  VXFileSystem fs;
  std::unique_ptr<CRKEngine5> engine;
  RunnerOwner owner;
  std::unique_ptr<CWWBDelegate> runner;
  bool ready = false;
};

}  // namespace

TEST(TemplateScriptRunner, AnswersEachScriptAndCallWithItsMessageAndText) {
  if (!testsupport::InFreshProcess()) return;
  RunnerProgram program;
  ASSERT_TRUE(program.ready);
  const std::string syntax = "Syntax error in method '" + RunnerPrototype() + "'.";
  const std::string missing = "Method '" + RunnerPrototype() + "' not found in script.";
  struct Case {
    const char* what;
    std::vector<std::string> lines;  // empty: no file
    std::vector<UINT> focused;       // one call per file; none: the runner is not ready
    std::vector<RunnerHeard> expected;
  };
  const Case cases[] = {
      {"the focused file's name in bold",
       {kRunnerHeader, "  Result = \"<b>\" & FocusedFile.NameExt & \"</b> of \" & SelectedFiles.Count", "End Sub"},
       {2},
       {{0, "<b>IMG_2.jpg</b> of 2"}}},
      {"a missing file", {}, {}, {{1, syntax}}},
      {"a file that does not compile", {kRunnerHeader, "  Result = (\"<b>\"", "End Sub"}, {}, {{1, syntax}}},
      {"a script without the method", {"Sub Other()", "End Sub"}, {}, {{1, missing}}},
      {"a method that leaves its result alone", {kRunnerHeader, "End Sub"}, {3}, {{0, ""}}},
      {"a run-time error on the second file only",
       {kRunnerHeader, "  If FocusedFile.NameExt = \"IMG_2.jpg\" Then FocusedFile.NoSuchMember",
        "  Result = \"ok \" & FocusedFile.NameExt", "End Sub"},
       {1, 2, 3},
       {{0, "ok IMG_1.jpg"}, {1, "?"}, {0, "ok IMG_3.jpg"}}},
  };
  int scriptNumber = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "template" + std::to_string(++scriptNumber) + ".bas";
    const CString script =
        c.lines.empty() ? CString(program.folder.Win(u"absent.bas").c_str()) : program.Script(name, c.lines);
    program.owner.heard.clear();
    CWWBDelegate& runner = program.Start(script, c.focused.empty() ? 1 : c.focused.front(), {1, 2});
    if (c.focused.empty()) {
      ASSERT_TRUE(program.HeardAtLeast(1));
    }
    for (size_t i = 0; i < c.focused.size(); ++i) {
      runner.SetFiles(c.focused[i], {1, 2});
      runner.RequestCall();
      ASSERT_TRUE(program.HeardAtLeast(i + 1)) << program.LogText();
    }
    ASSERT_EQ(program.owner.heard.size(), c.expected.size()) << program.LogText();
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(program.owner.heard[i].wParam, c.expected[i].wParam) << program.owner.heard[i];
      if (c.expected[i].text == "?") {
        // The logged line of the error, with the script, the number and the line.
        const std::string& text = program.owner.heard[i].text;
        EXPECT_EQ(text.rfind("Error in HTML Template script '", 0), 0u) << text;
        EXPECT_NE(text.find("' at line 2"), std::string::npos) << text;
        EXPECT_NE(text.find("'" + program.folder.Posix(name) + "'"), std::string::npos) << text;
        EXPECT_NE(program.LogText().find(text), std::string::npos) << program.LogText();
      } else {
        EXPECT_EQ(program.owner.heard[i].text, c.expected[i].text);
      }
    }
    program.runner.reset();
    program.owner.runner = nullptr;
  }
}

TEST(TemplateScriptRunner, TwoRequestsBeforeTheWorkerWakesMakeOneCall) {
  if (!testsupport::InFreshProcess()) return;
  RunnerProgram program;
  ASSERT_TRUE(program.ready);
  const CString script = program.Script("once.bas", {kRunnerHeader, "  Result = FocusedFile.NameExt", "End Sub"});
  program.runner = std::make_unique<CWWBDelegate>(CString(CWWBDelegate::kTemplatePrototype),
                                                  program.owner.GetSafeHwnd());
  CWWBDelegate& runner = *program.runner;
  program.owner.runner = &runner;
  runner.SetScriptFile(script);
  runner.SetFiles(4, {4});
  runner.RequestCall();
  runner.RequestCall();
  runner.BeginInvoke();
  ASSERT_TRUE(program.HeardAtLeast(1)) << program.LogText();
  // A later request is the second call: the first two made one.
  runner.SetFiles(5, {5});
  runner.RequestCall();
  ASSERT_TRUE(program.HeardAtLeast(2)) << program.LogText();
  EXPECT_EQ(program.owner.heard, (std::vector<RunnerHeard>{{0, "IMG_4.jpg"}, {0, "IMG_5.jpg"}}));
  EXPECT_EQ(runner.GetCallCountForTesting(), 2);
}

// The focused file and the selection always change together here: a call
// that read one before the change and the other after would name two files.
TEST(TemplateScriptRunner, EachCallSeesTheFocusedFileAndTheSelectionSetTogether) {
  if (!testsupport::InFreshProcess()) return;
  RunnerProgram program;
  ASSERT_TRUE(program.ready);
  const CString script = program.Script(
      "pair.bas", {kRunnerHeader, "  Result = FocusedFile.NameExt & \"|\" & SelectedFiles.Item(1).NameExt", "End Sub"});
  CWWBDelegate& runner = program.Start(script, 1, {1});
  constexpr size_t kCalls = 24;
  UINT next = 1;
  for (size_t call = 0; call < kCalls; ++call) {
    runner.RequestCall();
    // Changed again and again while the call is prepared and made.
    ASSERT_TRUE(testsupport::PumpUntil([&] {
      next = next % 6 + 1;
      runner.SetFiles(next, {next});
      return program.owner.heard.size() > call;
    })) << program.LogText();
  }
  for (const RunnerHeard& heard : program.owner.heard) {
    ASSERT_EQ(heard.wParam, CWWBDelegate::kCallDone) << heard;
    const size_t bar = heard.text.find('|');
    ASSERT_NE(bar, std::string::npos) << heard;
    EXPECT_EQ(heard.text.substr(0, bar), heard.text.substr(bar + 1)) << heard;
  }
}

TEST(TemplateScriptRunner, DestroyingItWhileTheMethodLoopsEndsTheRunAndTheThread) {
  if (!testsupport::InFreshProcess()) return;
  RunnerProgram program;
  ASSERT_TRUE(program.ready);
  const CString script = program.Script("loop.bas", {kRunnerHeader, "  Do: Loop", "End Sub"});
  const std::string worker = RunnerUtf8(CString(CWWBDelegate::kThreadName));
  ASSERT_EQ(testsupport::ThreadsNamed(worker), 0u);
  CWWBDelegate& runner = program.Start(script, 1, {1});
  runner.RequestCall();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return runner.GetCallCountForTesting() == 1; }));
  EXPECT_EQ(testsupport::ThreadsNamed(worker), 1u);
  program.runner.reset();
  program.owner.runner = nullptr;
  // The destructor returned only once the worker had ended.
  EXPECT_TRUE(testsupport::PumpUntil([&] { return testsupport::ThreadsNamed(worker) == 0; }));
}
