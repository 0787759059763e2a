// SetThreadExecutionState over the login manager's sleep inhibitor (win32/Power.h).
#include "win32/Power.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "posix/Gio.h"

namespace {

using PowerClock = std::chrono::steady_clock;

// A request that failed is not made again before this has passed: callers
// report progress many times a second, and on a machine without a system
// bus or login manager each request is a connection attempt.
constexpr std::chrono::milliseconds kPowerRetryDefault{30000};
std::atomic<long long> g_powerRetryMs{kPowerRetryDefault.count()};

// The thread's state and its inhibitor, released when the thread ends.
struct PowerThreadState {
  EXECUTION_STATE flags = ES_CONTINUOUS;
  int inhibitor = -1;
  std::optional<PowerClock::time_point> failedAt;  // the last request, when it failed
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

bool PowerMayAsk(const PowerThreadState& state) {
  return !state.failedAt || PowerClock::now() - *state.failedAt >= std::chrono::milliseconds(g_powerRetryMs.load());
}

}  // namespace

EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE esFlags) {
  PowerThreadState& state = t_powerState;
  const EXECUTION_STATE previous = state.flags;
  if ((esFlags & ES_CONTINUOUS) == 0) return previous;
  state.flags = esFlags;
  if ((esFlags & ES_SYSTEM_REQUIRED) == 0) {
    state.Release();
  } else if (state.inhibitor < 0 && PowerMayAsk(state)) {
    std::string error;
    state.inhibitor = posix::TakeSleepInhibitor("Orvida", "A long piece of work is running", error);
    state.failedAt.reset();
    if (state.inhibitor < 0) {
      state.failedAt = PowerClock::now();
      PowerReportOnce(error);
    }
  }
  return previous;
}

SleepInhibitorRetryForTesting::SleepInhibitorRetryForTesting(DWORD milliseconds)
    : m_previous(DWORD(g_powerRetryMs.exchange(milliseconds))) {}
SleepInhibitorRetryForTesting::~SleepInhibitorRetryForTesting() { g_powerRetryMs = m_previous; }

bool ThreadHoldsSleepInhibitorForTesting() { return t_powerState.inhibitor >= 0; }
