// SetThreadExecutionState: the thread's state by its calls, and no
// inhibitor where there is no system bus to ask.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "win32/Power.h"

namespace {
struct PowerCall {
  EXECUTION_STATE flags;
  EXECUTION_STATE previous;  // the answer
};
}  // namespace

// Each call answers the state the one before left; calls without
// ES_CONTINUOUS leave it as it was.
TEST(ThreadExecutionState, EachCallAnswersTheStateTheContinuousCallsBeforeLeft) {
  testsupport::TestFolder dir;
  const std::string nowhere = "unix:path=" + dir.Posix("no-bus");
  testsupport::ScopedEnv bus("DBUS_SYSTEM_BUS_ADDRESS", nowhere.c_str());
  std::thread worker([] {
    const std::vector<PowerCall> calls = {
        {ES_SYSTEM_REQUIRED, ES_CONTINUOUS},
        {ES_CONTINUOUS | ES_SYSTEM_REQUIRED, ES_CONTINUOUS},
        {ES_CONTINUOUS | ES_SYSTEM_REQUIRED, ES_CONTINUOUS | ES_SYSTEM_REQUIRED},
        {ES_DISPLAY_REQUIRED, ES_CONTINUOUS | ES_SYSTEM_REQUIRED},
        {ES_CONTINUOUS, ES_CONTINUOUS | ES_SYSTEM_REQUIRED},
        {ES_CONTINUOUS, ES_CONTINUOUS},
    };
    for (size_t i = 0; i < calls.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(SetThreadExecutionState(calls[i].flags), calls[i].previous);
      // Without a system bus nothing is inhibited.
      EXPECT_FALSE(ThreadHoldsSleepInhibitorForTesting());
    }
  });
  worker.join();
  // Another thread starts from its own state.
  EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS), ES_CONTINUOUS);
}
