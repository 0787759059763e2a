// SetThreadExecutionState over the login manager's sleep inhibitor (win32/Power.h).
#include "win32/Power.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "posix/Gio.h"

namespace {

// The thread's state and its inhibitor, released when the thread ends.
struct PowerThreadState {
  EXECUTION_STATE flags = ES_CONTINUOUS;
  int inhibitor = -1;
  ~PowerThreadState() { Release(); }
  void Release() {
    if (inhibitor >= 0) ::close(inhibitor);
    inhibitor = -1;
  }
};

thread_local PowerThreadState t_powerState;

void PowerReportOnce(const std::string& reason) {
  static std::once_flag once;
  std::call_once(once,
                 [&] { std::fprintf(stderr, "SetThreadExecutionState: the system may sleep: %s\n", reason.c_str()); });
}

}  // namespace

EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE esFlags) {
  PowerThreadState& state = t_powerState;
  const EXECUTION_STATE previous = state.flags;
  if ((esFlags & ES_CONTINUOUS) == 0) return previous;
  state.flags = esFlags;
  if ((esFlags & ES_SYSTEM_REQUIRED) == 0) {
    state.Release();
  } else if (state.inhibitor < 0) {
    std::string error;
    state.inhibitor = posix::TakeSleepInhibitor("Orvida", "A long piece of work is running", error);
    if (state.inhibitor < 0) PowerReportOnce(error);
  }
  return previous;
}

bool ThreadHoldsSleepInhibitorForTesting() { return t_powerState.inhibitor >= 0; }
