// Run states and debugging: a breakpoint in a three-level script and the
// three steps landing on their lines, the call stack and a watch of a local,
// set next statement skipping a line, run to a line; the idle callback every
// 1,000 statements and at DoEvents; pause, evaluate, continue and stop from
// another thread, which ends an endless loop; and the dialogs shown through
// the host over its owner window.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/ScriptRun.h"
#include "testsupport/Eventually.h"

namespace {

constexpr const char16_t* kDebuggerThreeLevels =
    u"Option Explicit\r\n"             // 1
    u"Sub Main\r\n"                    // 2
    u"    Dim total\r\n"               // 3
    u"    total = Level1(2)\r\n"       // 4
    u"    Debug.Print total\r\n"       // 5
    u"End Sub\r\n"                     // 6
    u"Function Level1(n)\r\n"          // 7
    u"    Dim a\r\n"                   // 8
    u"    a = n + 1\r\n"               // 9
    u"    Level1 = Level2(a) * 2\r\n"  // 10
    u"End Function\r\n"                // 11
    u"Function Level2(m)\r\n"          // 12
    u"    Dim b\r\n"                   // 13
    u"    b = m * 10\r\n"              // 14
    u"    Level2 = b + 1\r\n"          // 15
    u"End Function\r\n";               // 16

std::string DebuggerStack(const plat::script::Engine& engine) {
  std::string text;
  for (const plat::script::ScriptFrame& f : engine.CallStack())
    text += scripttest::Utf8(f.procedure.str()) + ":" + std::to_string(f.line) + " ";
  return text;
}

LONG DebuggerEvaluateLong(plat::script::Engine& engine, const char16_t* expression) {
  VARIANT v;
  if (engine.Evaluate(CString(expression), &v) != S_OK) return -999;
  return v.vt == VT_I4 ? v.lVal : -998;
}

TEST(Debugger, ABreakpointAndTheThreeStepsLandOnTheirLines) {
  scripttest::RecordingHost host;
  plat::script::Engine engine(&host);
  IDispatch* module = nullptr;
  ASSERT_EQ(engine.LoadModuleText(CString(kDebuggerThreeLevels), CString(u"levels.bas"), &module), S_OK);
  engine.SetBreakpoint(CString(u"LEVELS.BAS"), 9, true);
  engine.SetBreakpoint(CString(u"levels.bas"), 15, true);
  std::vector<std::string> pauses;
  std::vector<LONG> watches;
  int step = 0;
  host.whilePaused = [&] {
    pauses.push_back(std::to_string(engine.CurrentLine()) + " " + DebuggerStack(engine));
    switch (step++) {
      case 0:
        watches.push_back(DebuggerEvaluateLong(engine, u"n * 100"));
        // A call made by an evaluation runs past the breakpoint on its way.
        watches.push_back(DebuggerEvaluateLong(engine, u"Level2(1)"));
        engine.StepInto();
        break;
      case 1:
        engine.StepInto();
        break;
      case 2:
        watches.push_back(DebuggerEvaluateLong(engine, u"m"));
        engine.SetBreakpoint(CString(u"levels.bas"), 15, false);
        engine.StepOut();
        break;
      case 3:
        engine.StepOver();
        break;
      default:
        engine.Continue();
        break;
    }
  };
  EXPECT_EQ(scripttest::CallByName(module, u"Main"), S_OK);
  module->Release();
  EXPECT_EQ(pauses, (std::vector<std::string>{"9 Level1:9 Main:4 ", "10 Level1:10 Main:4 ",
                                              "14 Level2:14 Level1:10 Main:4 ", "11 Level1:11 Main:4 ", "5 Main:5 "}));
  EXPECT_EQ(watches, (std::vector<LONG>{200, 11, 3}));
  EXPECT_EQ(scripttest::Utf8(host.output), "62\r\n");
  EXPECT_TRUE(host.errors.empty());
}

TEST(Debugger, SetNextStatementSkipsALineAndRunToLinePausesThere) {
  scripttest::RecordingHost host;
  plat::script::Engine engine(&host);
  IDispatch* module = nullptr;
  ASSERT_EQ(engine.LoadModuleText(CString(u"Sub Main\r\nDebug.Print \"one\"\r\nDebug.Print \"two\"\r\n"
                                          u"Debug.Print \"three\"\r\nDebug.Print \"four\"\r\nEnd Sub\r\n"),
                                  CString(u"lines.bas"), &module),
            S_OK);
  engine.SetBreakpoint(CString(u"lines.bas"), 3, true);
  std::vector<LONG> lines;
  std::vector<bool> moves;
  host.whilePaused = [&] {
    lines.push_back(engine.CurrentLine());
    if (lines.size() == 1) {
      moves.push_back(engine.SetNextStatement(99));
      moves.push_back(engine.SetNextStatement(4));
      engine.SetBreakpoint(CString(u"lines.bas"), 3, false);
      engine.RunToLine(5);
    } else {
      engine.Continue();
    }
  };
  EXPECT_EQ(scripttest::CallByName(module, u"Main"), S_OK);
  module->Release();
  EXPECT_EQ(lines, (std::vector<LONG>{3, 5}));
  EXPECT_EQ(moves, (std::vector<bool>{false, true}));
  EXPECT_EQ(scripttest::Utf8(host.output), "one\r\nthree\r\nfour\r\n");
}

TEST(Debugger, StopPausesAtItsLineAndTheRunGoesOnAfterIt) {
  scripttest::RecordingHost host;
  plat::script::Engine engine(&host);
  IDispatch* module = nullptr;
  ASSERT_EQ(engine.LoadModuleText(CString(u"Sub Main\r\nDebug.Print 1\r\nStop\r\nDebug.Print 2\r\nEnd Sub\r\n"),
                                  CString(u"stop.bas"), &module),
            S_OK);
  std::vector<LONG> lines;
  host.whilePaused = [&] {
    lines.push_back(engine.CurrentLine());
    engine.Continue();
  };
  EXPECT_EQ(scripttest::CallByName(module, u"Main"), S_OK);
  module->Release();
  EXPECT_EQ(lines, (std::vector<LONG>{3}));
  EXPECT_EQ(scripttest::Utf8(host.output), "1\r\n2\r\n");
  EXPECT_EQ(host.events, (std::vector<std::string>{"begin", "running", "paused", "running", "idle", "end"}));
}

TEST(Debugger, IdleComesEveryThousandStatementsAndAtEachDoEvents) {
  scripttest::RecordingHost host;
  plat::script::Engine engine(&host);
  IDispatch* module = nullptr;
  ASSERT_EQ(engine.LoadModuleText(CString(u"Sub Main\r\nDim i, n\r\nFor i = 1 To 1250\r\nn = n + 1\r\nNext\r\n"
                                          u"DoEvents\r\nDoEvents\r\nEnd Sub\r\n"),
                                  CString(u"idle.bas"), &module),
            S_OK);
  EXPECT_EQ(scripttest::CallByName(module, u"Main"), S_OK);
  module->Release();
  // 2,500 and some statements: two by their count, two DoEvents.
  EXPECT_EQ(host.idles.load(), 4);
}

TEST(Debugger, TheHostShowsTheDialogsOverItsOwnerWindow) {
  struct DialogHost : scripttest::RecordingHost {
    HWND OwnerWindow() override { return reinterpret_cast<HWND>(0x4242); }
    plat::script::ScriptDialogAnswer ShowDialog(const plat::script::ScriptDialog& d) override {
      dialogs.push_back(d);
      plat::script::ScriptDialogAnswer a;
      a.button = 6;
      a.text = u"typed";
      return a;
    }
  } host;
  plat::script::Engine engine(&host);
  IDispatch* module = nullptr;
  ASSERT_EQ(engine.LoadModuleText(CString(u"Sub Main\r\nDebug.Print MsgBox(\"Sure?\", vbYesNo, \"Ask\"); "
                                          u"InputBox(\"Name\", \"Who\", \"ann\")\r\nEnd Sub\r\n"),
                                  CString(u"ask.bas"), &module),
            S_OK);
  EXPECT_EQ(scripttest::CallByName(module, u"Main"), S_OK);
  module->Release();
  EXPECT_EQ(scripttest::Utf8(host.output), "6typed\r\n");
  ASSERT_EQ(host.dialogs.size(), 2u);
  EXPECT_EQ(host.dialogs[0].kind, plat::script::ScriptDialog::Kind::kMessage);
  EXPECT_EQ(host.dialogs[0].owner, reinterpret_cast<HWND>(0x4242));
  EXPECT_EQ(host.dialogs[0].buttons, 4);
  EXPECT_EQ(scripttest::Utf8(host.dialogs[0].title.str()), "Ask");
  EXPECT_EQ(host.dialogs[1].kind, plat::script::ScriptDialog::Kind::kInput);
  EXPECT_EQ(scripttest::Utf8(host.dialogs[1].defaultText.str()), "ann");
}

// The run of an endless loop on a thread of its own, its engine made there.
class DebuggerLoopRun {
 public:
  explicit DebuggerLoopRun(const char16_t* source) {
    m_thread = std::thread([this, source] {
      plat::script::Engine engine(&host);
      IDispatch* module = nullptr;
      if (engine.LoadModuleText(CString(source), CString(u"loop.bas"), &module) != S_OK) {
        m_ended = true;
        return;
      }
      m_engine = &engine;
      result = scripttest::CallByName(module, u"Main");
      module->Release();
      std::unique_lock<std::mutex> hold(m_lock);
      m_ended = true;
      m_done.notify_all();
      // The engine stays until the test has asked what it wants.
      m_release.wait(hold, [this] { return m_released; });
      m_engine = nullptr;
    });
  }
  ~DebuggerLoopRun() {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_released = true;
    }
    m_release.notify_all();
    m_thread.join();
  }
  plat::script::Engine* Engine() { return m_engine.load(); }
  bool Ended() { return m_ended.load(); }

  scripttest::RecordingHost host;
  HRESULT result = E_UNEXPECTED;

 private:
  std::thread m_thread;
  std::atomic<plat::script::Engine*> m_engine{nullptr};
  std::atomic<bool> m_ended{false};
  std::mutex m_lock;
  std::condition_variable m_done;
  std::condition_variable m_release;
  bool m_released = false;
};

TEST(DebuggerThreads, StopEndsAnEndlessLoopWhileIdleCallbacksKeepComing) {
  DebuggerLoopRun run(u"Sub Main\r\nDim n\r\nDo\r\nn = n + 1\r\nLoop\r\nEnd Sub\r\n");
  ASSERT_TRUE(testsupport::Eventually([&] { return run.Engine() != nullptr && run.host.idles.load() >= 3; }));
  run.Engine()->Stop();
  ASSERT_TRUE(testsupport::Eventually([&] { return run.Ended(); }));
  EXPECT_EQ(run.result, E_ABORT);  // stopped, and no error
  EXPECT_TRUE(run.host.errors.empty());
}

TEST(DebuggerThreads, PauseEvaluateAndContinueFromAnotherThread) {
  DebuggerLoopRun run(u"Sub Main\r\nDim n\r\nDo\r\nn = n + 1\r\nDoEvents\r\nLoop\r\nEnd Sub\r\n");
  ASSERT_TRUE(testsupport::Eventually([&] { return run.Engine() != nullptr && run.host.idles.load() >= 1; }));
  plat::script::Engine& engine = *run.Engine();
  engine.Pause();
  ASSERT_TRUE(testsupport::Eventually([&] { return engine.State() == plat::script::RunState::kPaused; }));
  VARIANT first, second;
  ASSERT_EQ(engine.Evaluate(CString(u"n"), &first), S_OK);
  ASSERT_EQ(engine.Evaluate(CString(u"n"), &second), S_OK);
  EXPECT_EQ(first.vt, VT_I4);
  EXPECT_GE(first.lVal, 1);
  EXPECT_EQ(first.lVal, second.lVal);  // paused: nothing moves
  const std::vector<plat::script::ScriptFrame> stack = engine.CallStack();
  ASSERT_EQ(stack.size(), 1u);
  EXPECT_EQ(scripttest::Utf8(stack[0].procedure.str()), "Main");
  VARIANT bad;
  EXPECT_EQ(engine.Evaluate(CString(u"nothere + 1"), &bad), E_FAIL);
  engine.Continue();
  ASSERT_TRUE(testsupport::Eventually([&] { return engine.State() == plat::script::RunState::kRunning; }));
  engine.Stop();
  ASSERT_TRUE(testsupport::Eventually([&] { return run.Ended(); }));
  EXPECT_EQ(run.result, E_ABORT);
}

}  // namespace
