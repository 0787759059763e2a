// SetThreadExecutionState over the login manager's sleep inhibitor and the
// desktop's screen-saver inhibition (win32/Power.h).
#include "win32/Power.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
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

// The display's inhibition is one for the process: held while any thread's
// state asks for the display, given back when the last stops asking.
struct PowerDisplay {
  std::mutex lock;
  int askers = 0;
  bool held = false;
  uint32_t cookie = 0;
  std::optional<PowerClock::time_point> failedAt;
};

PowerDisplay& PowerDisplayState() {
  static PowerDisplay display;
  return display;
}

void PowerDisplayReportOnce(const std::string& reason) {
  static std::once_flag once;
  std::call_once(once, [&] {
    std::fprintf(stderr, "SetThreadExecutionState: the screen saver may start: %s\n", reason.c_str());
  });
}

// Whether the display is kept on afterwards.
bool PowerDisplayAsk(bool ask, bool asked) {
  PowerDisplay& display = PowerDisplayState();
  std::lock_guard<std::mutex> guard(display.lock);
  if (ask != asked) display.askers += ask ? 1 : -1;
  std::string error;
  if (display.askers > 0 && !display.held &&
      (!display.failedAt || PowerClock::now() - *display.failedAt >= std::chrono::milliseconds(g_powerRetryMs.load()))) {
    display.held = posix::InhibitScreenSaver("Orvida", "A slide show is running", display.cookie, error);
    display.failedAt.reset();
    if (!display.held) {
      display.failedAt = PowerClock::now();
      PowerDisplayReportOnce(error);
    }
  } else if (display.askers == 0 && display.held) {
    posix::UnInhibitScreenSaver(display.cookie, error);
    display.held = false;
  }
  return display.held || display.askers == 0;
}

// The thread's state and its inhibitor, released when the thread ends.
struct PowerThreadState {
  EXECUTION_STATE flags = ES_CONTINUOUS;
  int inhibitor = -1;
  bool display = false;  // the thread is one of the display's askers
  std::optional<PowerClock::time_point> failedAt;  // the last request, when it failed
  ~PowerThreadState() {
    Release();
    if (display) PowerDisplayAsk(false, true);
  }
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
  const bool display = (esFlags & ES_DISPLAY_REQUIRED) != 0;
  const bool displayKept = PowerDisplayAsk(display, state.display);
  state.display = display;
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
  // As Windows answers a request it could not meet.
  return displayKept ? previous : 0;
}

SleepInhibitorRetryForTesting::SleepInhibitorRetryForTesting(DWORD milliseconds)
    : m_previous(DWORD(g_powerRetryMs.exchange(milliseconds))) {}
SleepInhibitorRetryForTesting::~SleepInhibitorRetryForTesting() { g_powerRetryMs = m_previous; }

bool ThreadHoldsSleepInhibitorForTesting() { return t_powerState.inhibitor >= 0; }

bool ProcessHoldsDisplayInhibitionForTesting() {
  PowerDisplay& display = PowerDisplayState();
  std::lock_guard<std::mutex> guard(display.lock);
  return display.held;
}
