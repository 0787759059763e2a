/*
 * Runs posix::MountMonitor against a small mount table file that the tests rewrite, and compares
 * the changes it reports with the expected ones. WriteTable puts a new table in place, the monitor
 * calls the function Listener made, that function appends to heard_ under lock_ and wakes WaitFor,
 * and WaitFor hands the list to the test and leaves it empty. A test therefore writes once, waits
 * for the number of changes that write should give, and only then writes again. Two tests do
 * without the fixture: one names a folder that does not exist, the other gives no path.
 */
#include "posix/DeviceEvents.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/TempDir.h"
#include "testsupport/Eventually.h"

namespace {

using Heard = std::pair<posix::MountChange, std::string>;

// A mount table in a folder of its own that the test rewrites (written aside
// and renamed, as a whole table appears), and the changes heard.
class MountMonitorTest : public ::testing::Test {
 protected:
  // Runs before the test body makes its monitor, so the root row is there from the first reading
  // and is not expected as an arrival.
  void SetUp() override { WriteTable({}); }

  void WriteTable(const std::vector<std::string>& mounts) {
    {
      // The inner scope closes and so flushes the stream before the rename; otherwise a reader
      // could meet a table cut short.
      std::ofstream out(table_ + ".new");
      out << "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
      for (const std::string& line : mounts) out << line << "\n";
    }
    std::filesystem::rename(table_ + ".new", table_);
  }
  static std::string Mount(const std::string& target, const std::string& device = "8:17",
                           const std::string& options = "rw") {
    // Mount("/media/a") gives "40 22 8:17 / /media/a rw shared:9 - vfat /dev/sdb1 rw"; rows differ
    // only in device number, target and options.
    return "40 22 " + device + " / " + target + " " + options + " shared:9 - vfat /dev/sdb1 rw";
  }
  posix::MountMonitor::Callback Listener() {
    return [this](posix::MountChange change, const std::string& target) {
      std::lock_guard<std::mutex> lock(lock_);
      heard_.emplace_back(change, target);
      changed_.notify_all();
    };
  }
  // What was heard once `count` changes came (or after a generous wait).
  std::vector<Heard> WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(lock_);
    // Woken by each event; the limit only bounds a hang.
    changed_.wait_for(lock, testsupport::kHangLimit, [&] { return heard_.size() >= count; });
    // Hands over whatever has come, even more than `count`, so a surplus change already heard
    // breaks the caller's comparison.
    return std::exchange(heard_, {});
  }

  // Declared before table_, whose initializer asks it for the path.
  posixtest::TempDir folder_;
  const std::string table_ = folder_.Path("mountinfo");
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Heard> heard_;
};

TEST_F(MountMonitorTest, EachReadingGivesRemovalsThenArrivalsThenChanges) {
  posix::MountMonitor monitor(table_, Listener());
  ASSERT_TRUE(monitor.Running());
  using C = posix::MountChange;
  // Each table replaces the one of the step before, so `heard` is the difference between
  // neighbours: in the second step /media/a moves from 8:17 to 8:49, while /media/b stays at 8:33
  // and gives nothing.
  struct Step {
    std::vector<std::string> table;
    std::vector<Heard> heard;
  } steps[] = {
      {{Mount("/media/a"), Mount("/media/b", "8:33")}, {{C::kArrived, "/media/a"}, {C::kArrived, "/media/b"}}},
      // Another device on a mount point: it goes and comes again.
      {{Mount("/media/a", "8:49"), Mount("/media/b", "8:33")}, {{C::kRemoved, "/media/a"}, {C::kArrived, "/media/a"}}},
      // Only options change: one change without a target.
      {{Mount("/media/a", "8:49", "ro"), Mount("/media/b", "8:33", "ro")}, {{C::kChanged, ""}}},
      {{Mount("/media/c")}, {{C::kRemoved, "/media/a"}, {C::kRemoved, "/media/b"}, {C::kArrived, "/media/c"}}},
      {{}, {{C::kRemoved, "/media/c"}}},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    WriteTable(steps[i].table);
    EXPECT_EQ(WaitFor(steps[i].heard.size()), steps[i].heard) << "step " << i;
  }
}

TEST_F(MountMonitorTest, OtherFilesInTheFolderAreNoChanges) {
  posix::MountMonitor monitor(table_, Listener());
  ASSERT_TRUE(monitor.Running());
  std::ofstream(folder_.Path("other")) << "x";
  std::filesystem::remove(folder_.Path("other"));
  WriteTable({Mount("/media/one")});
  EXPECT_EQ(WaitFor(1), (std::vector<Heard>{{posix::MountChange::kArrived, "/media/one"}}));
}

TEST_F(MountMonitorTest, AListenerThatThrowsKeepsTheMonitorGoing) {
  int calls = 0;
  posix::MountMonitor monitor(table_, [&, listen = Listener()](posix::MountChange change, const std::string& target) {
    // Recorded before the throw, so the first WaitFor still gets the arrival; the removal heard
    // later shows that the monitor outlived the exception.
    listen(change, target);
    if (++calls == 1) throw std::runtime_error("listener failed");
  });
  ASSERT_TRUE(monitor.Running());
  WriteTable({Mount("/media/one")});
  EXPECT_EQ(WaitFor(1).size(), 1u);
  WriteTable({});
  EXPECT_EQ(WaitFor(1), (std::vector<Heard>{{posix::MountChange::kRemoved, "/media/one"}}));
}

TEST(MountMonitor, ATableInAFolderThatIsMissingIsNotWatched) {
  posix::MountMonitor monitor("/nonexistent-folder-of-posix-tests/mountinfo",
                              [](posix::MountChange, const std::string&) {});
  EXPECT_FALSE(monitor.Running());
}

TEST(MountMonitor, WatchesTheKernelsTable) {
  posix::MountMonitor monitor({}, [](posix::MountChange, const std::string&) {});
  EXPECT_TRUE(monitor.Running());
}

}  // namespace
