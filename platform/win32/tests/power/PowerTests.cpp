// SetThreadExecutionState: the thread's state by its calls, no inhibitor
// where there is no system bus to ask, and a stand-in login manager on a
// bus of the test's own that sees each inhibitor taken and released.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "posix/LoginManagerForTesting.h"
#include "testsupport/Eventually.h"
#include "testsupport/ProgramChild.h"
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

// A bus of the test's own as the system bus, with the stand-in login manager on it.
TEST(ThreadExecutionState, AThreadHoldsOneSleepInhibitorUntilItCallsWithoutTheSystemOrEnds) {
  testsupport::TestFolder dir;
  dir.Write("bus.conf",
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
            "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>system</type><listen>unix:path=" +
                dir.Posix("bus") +
                "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                "<allow receive_sender=\"*\"/><allow own=\"*\"/><allow user=\"*\"/></policy></busconfig>\n");
  testsupport::ProgramChild daemon({"/usr/bin/dbus-daemon", "--nofork", "--config-file=" + dir.Posix("bus.conf")}, {},
                                   dir.Posix("daemon.err"));
  ASSERT_TRUE(testsupport::Eventually([&] { return std::filesystem::exists(dir.Posix("bus")); }))
      << dir.Read("daemon.err");
  const std::string address = "unix:path=" + dir.Posix("bus");
  testsupport::ScopedEnv bus("DBUS_SYSTEM_BUS_ADDRESS", address.c_str());
  posix::LoginManagerForTesting manager(address);
  ASSERT_TRUE(testsupport::Eventually([&] { return manager.Ready(); }));

  // Released by a continuous call that no longer asks for the system.
  std::thread([&] {
    SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    EXPECT_TRUE(ThreadHoldsSleepInhibitorForTesting());
    SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    EXPECT_EQ(manager.Taken(), 1);
    EXPECT_EQ(manager.LastRequest(), "sleep block");
    EXPECT_EQ(manager.Released(), 0);
    SetThreadExecutionState(ES_CONTINUOUS);
    EXPECT_FALSE(ThreadHoldsSleepInhibitorForTesting());
    EXPECT_TRUE(testsupport::Eventually([&] { return manager.Released() == 1; }));
  }).join();
  // Released by the thread's end.
  std::thread([&] {
    SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    EXPECT_TRUE(ThreadHoldsSleepInhibitorForTesting());
  }).join();
  EXPECT_EQ(manager.Taken(), 2);
  EXPECT_TRUE(testsupport::Eventually([&] { return manager.Released() == 2; }));
}
