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
#include "posix/ScreenSaverForTesting.h"
#include "testsupport/Eventually.h"
#include "testsupport/PrivateBus.h"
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

// A bus of the test's own serving as the system bus while it lives, with
// the stand-in login manager on it.
class PowerTestBus {
 public:
  explicit PowerTestBus(const testsupport::TestFolder& dir) : m_bus(dir, testsupport::PrivateBus::Kind::kSystem) {}
  // Starts the daemon and the manager; false when either does not come up.
  bool Start(const testsupport::TestFolder&) {
    if (!m_bus.Start()) return false;
    m_manager = std::make_unique<posix::LoginManagerForTesting>(m_bus.Address());
    return testsupport::Eventually([&] { return m_manager->Ready(); });
  }
  posix::LoginManagerForTesting& Manager() { return *m_manager; }

 private:
  testsupport::PrivateBus m_bus;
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

// The display's keep-awake of a show: one screen-saver inhibition for the
// process while any thread asks, given back when the last stops asking or
// ends; without a screen saver on the session bus the call answers 0.
TEST(ThreadExecutionState, TheProcessHoldsOneScreenSaverInhibitionWhileAnyThreadAsksForTheDisplay) {
  testsupport::TestFolder dir;
  testsupport::PrivateBus session(dir, testsupport::PrivateBus::Kind::kSession);
  ASSERT_TRUE(session.Start()) << dir.Read("daemon.err");
  const std::string nowhere = "unix:path=" + dir.Posix("no-system-bus");
  testsupport::ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", nowhere.c_str());
  SleepInhibitorRetryForTesting everyCall(0);
  const EXECUTION_STATE show = ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED;
  std::thread([&] {
    EXPECT_EQ(SetThreadExecutionState(show), 0u) << "no screen saver answers yet";
    EXPECT_FALSE(ProcessHoldsDisplayInhibitionForTesting());
    SetThreadExecutionState(ES_CONTINUOUS);
  }).join();

  posix::ScreenSaverForTesting saver(session.Address());
  ASSERT_TRUE(testsupport::Eventually([&] { return saver.Ready(); }));
  EXPECT_EQ(SetThreadExecutionState(show), ES_CONTINUOUS);
  EXPECT_TRUE(ProcessHoldsDisplayInhibitionForTesting());
  EXPECT_EQ(saver.Inhibits(), 1);
  EXPECT_EQ(saver.LastApplication(), "Orvida");
  std::thread([&] {
    EXPECT_EQ(SetThreadExecutionState(show), ES_CONTINUOUS);
    EXPECT_EQ(saver.Inhibits(), 1) << "a second asker shares the inhibition";
  }).join();
  EXPECT_EQ(saver.UnInhibits(), 0) << "the second asker's end leaves the first's";
  EXPECT_EQ(SetThreadExecutionState(show), show) << "asking again keeps it";
  EXPECT_EQ(saver.Inhibits(), 1);
  SetThreadExecutionState(ES_CONTINUOUS);
  EXPECT_EQ(saver.UnInhibits(), 1);
  EXPECT_FALSE(ProcessHoldsDisplayInhibitionForTesting());
}
