// Run states and the debugger: every statement checks, when something asks
// for attention, for a stop, a pause, a step's end, the line to run to and the
// breakpoints; a paused run waits on its own thread and does there what the
// host asks of its frames.
#include <chrono>
#include <future>

#include "lex/Lexer.h"
#include "run/Runtime.h"

namespace plat::script {

void Runtime::SetAttention() {
  std::lock_guard<std::mutex> hold(lock);
  attention = stopRequested || pauseRequested || stepMode != StepMode::kNone || runToLine != 0 || !breakpoints.empty();
}

void Runtime::SetState(RunState s) {
  if (m_state.exchange(s) != s && host) host->OnStateChanged(s);
}

bool Runtime::OnRunThread() const { return runs.load() > 0 && std::this_thread::get_id() == runThread.load(); }

void Runtime::Checkpoint(Frame& f) {
  if (ticks >= 1000) {
    ticks = 0;
    if (host) host->OnIdle();
  }
  if (stopRequested) throw RunEnded{true};
  if (!attention.load(std::memory_order_relaxed) || evaluating) return;
  bool pause = false;
  {
    std::lock_guard<std::mutex> hold(lock);
    const size_t level = frames.size();
    if (pauseRequested)
      pause = true;
    else if (stepMode == StepMode::kInto)
      pause = true;
    else if (stepMode == StepMode::kOver && level <= stepDepth)
      pause = true;
    else if (stepMode == StepMode::kOut && level < stepDepth)
      pause = true;
    else if (runToLine != 0 && f.line == runToLine && FoldName(f.module->file) == runToFile)
      pause = true;
    else if (!breakpoints.empty() && breakpoints.count({FoldName(f.module->file), f.line}))
      pause = true;
  }
  if (pause) PauseHere(f);
}

void Runtime::PauseHere(Frame& f) {
  {
    std::lock_guard<std::mutex> hold(lock);
    pauseRequested = false;
    stepMode = StepMode::kNone;
    runToLine = 0;
    resumeRequested = false;
    paused = true;
    pausedDepth = frames.size();
    pausedLine = f.line;
    pausedFile = f.module->file;
  }
  SetAttention();
  SetState(RunState::kPaused);
  while (true) {
    std::function<void()> work;
    bool timedOut = false;
    {
      std::unique_lock<std::mutex> hold(lock);
      if (!resumeRequested && !stopRequested && pausedWork.empty())
        timedOut = wake.wait_for(hold, std::chrono::milliseconds(50)) == std::cv_status::timeout;
      if (!pausedWork.empty()) {
        work = std::move(pausedWork.front());
        pausedWork.pop_front();
      } else if (stopRequested || resumeRequested) {
        resumeRequested = false;
        paused = false;
        break;
      }
    }
    if (work)
      work();
    else if (timedOut && host)
      host->OnIdle();
  }
  SetAttention();
  if (stopRequested) throw RunEnded{true};
  SetState(RunState::kRunning);
}

bool Runtime::OnRunThreadDo(const std::function<void()>& work) {
  if (runs == 0 || OnRunThread()) {
    work();
    return true;
  }
  std::promise<void> done;
  {
    std::lock_guard<std::mutex> hold(lock);
    if (!paused) return false;
    pausedWork.emplace_back([&] {
      work();
      done.set_value();
    });
  }
  wake.notify_all();
  done.get_future().wait();
  return true;
}

void Runtime::ReportError(const RunError& e, const std::u16string& file) {
  lastError.number = e.number;
  lastError.text = CString(e.text);
  lastError.line = e.line;
  lastError.file = CString(file);
  if (host) host->OnError(lastError);
}

void Runtime::SetSyntaxError(const RunError& e, const CString& file) { ReportError(e, file.str()); }

}  // namespace plat::script
