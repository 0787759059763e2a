// SetThreadExecutionState: the thread's state by its calls, no inhibitor
// where there is no system bus to ask, and a stand-in login manager on a
// bus of the test's own that sees each inhibitor taken and released.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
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

// A bus of the test's own at the folder's "bus" socket, with the stand-in
// login manager on it, serving as the system bus while it lives.
class PowerTestBus {
 public:
  explicit PowerTestBus(const testsupport::TestFolder& dir)
      : m_address("unix:path=" + dir.Posix("bus")), m_env("DBUS_SYSTEM_BUS_ADDRESS", m_address.c_str()) {
    dir.Write("bus.conf",
              "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
              "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig><type>system</type><listen>unix:path=" +
                  dir.Posix("bus") +
                  "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                  "<allow receive_sender=\"*\"/><allow own=\"*\"/><allow user=\"*\"/></policy></busconfig>\n");
  }
  // Starts the daemon and the manager; false when either does not come up.
  bool Start(const testsupport::TestFolder& dir) {
    m_daemon = std::make_unique<testsupport::ProgramChild>(
        std::vector<std::string>{"/usr/bin/dbus-daemon", "--nofork", "--config-file=" + dir.Posix("bus.conf")},
        std::vector<std::string>{}, dir.Posix("daemon.err"));
    if (!testsupport::Eventually([&] { return std::filesystem::exists(dir.Posix("bus")); })) return false;
    m_manager = std::make_unique<posix::LoginManagerForTesting>(m_address);
    return testsupport::Eventually([&] { return m_manager->Ready(); });
  }
  posix::LoginManagerForTesting& Manager() { return *m_manager; }

 private:
  std::string m_address;
  testsupport::ScopedEnv m_env;
  std::unique_ptr<testsupport::ProgramChild> m_daemon;
  std::unique_ptr<posix::LoginManagerForTesting> m_manager;
};

TEST(ThreadExecutionState, AThreadHoldsOneSleepInhibitorUntilItCallsWithoutTheSystemOrEnds) {
  testsupport::TestFolder dir;
  PowerTestBus bus(dir);
  ASSERT_TRUE(bus.Start(dir)) << dir.Read("daemon.err");
  posix::LoginManagerForTesting& manager = bus.Manager();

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

// Progress reports call many times a second: after a failed request the
// thread asks again only once the retry time has passed, and then gets its
// inhibitor.
TEST(ThreadExecutionState, AFailedRequestIsRepeatedOnlyAfterTheRetryTime) {
  testsupport::TestFolder dir;
  PowerTestBus bus(dir);
  std::thread([&] {
    {
      SleepInhibitorRetryForTesting hour(3600000);
      SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);  // no daemon listens yet
      EXPECT_FALSE(ThreadHoldsSleepInhibitorForTesting());
      ASSERT_TRUE(bus.Start(dir)) << dir.Read("daemon.err");
      SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
      EXPECT_FALSE(ThreadHoldsSleepInhibitorForTesting());
      EXPECT_EQ(bus.Manager().Taken(), 0);
    }
    SleepInhibitorRetryForTesting now(0);
    SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    EXPECT_TRUE(ThreadHoldsSleepInhibitorForTesting());
    EXPECT_EQ(bus.Manager().Taken(), 1);
    SetThreadExecutionState(ES_CONTINUOUS);
  }).join();
}
