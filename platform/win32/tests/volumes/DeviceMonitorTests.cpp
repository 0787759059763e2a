/*
 * Checks that a change monitor turns edits of a mount table into Windows device notifications. The
 * fixture points the monitor at a table file in a test folder and maps E: to a subfolder there.
 * Each test rewrites that file, the monitor's callback passes type and data to Hear, and WaitFor
 * hands the collected notices to the test. Hear and WaitFor share one list under one lock. A
 * monitor has to exist before the rewrite it should report, since the table it starts with is its
 * point of comparison.
 */
#include "win32/Volume.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "testsupport/DriveTable.h"
#include "testsupport/Eventually.h"
#include "testsupport/TestFolder.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

using testsupport::TestFolder;

namespace {

// Stands outside the fixture, so it sets no table file of its own. The callback ignores its
// arguments because the test mounts nothing.
TEST(DeviceMonitorKernel, WatchesTheKernelsTable) {
  plat::DeviceChangeMonitor monitor([](UINT, const DEV_BROADCAST_HDR*) {});
  EXPECT_TRUE(monitor.Running());
}

// A fake mount table that the test rewrites, and the notifications heard.
class DeviceMonitor : public ::testing::Test {
 protected:
  // Keeps the mask by value, so no pointer into the notification's data outlives the callback.
  struct Heard {
    UINT type;
    DWORD mask;  // 0 without volume data
  };
  void SetUp() override {
    table_ = folder_.Posix("mountinfo");
    WriteTable({});
    plat::SetMountTableFileForTesting(table_);
    std::filesystem::create_directory(folder_.Posix("stick"));
    ASSERT_TRUE(plat::SetDriveTableForTesting(u"E:=" + plat::FromUtf8(folder_.Posix("stick"))));
  }
  // The kernel's form; each extra line is a mount.
  void WriteTable(const std::vector<std::string>& extra) {
    // The new table is written beside the old one and renamed over it, so a reader sees either the
    // whole old table or the whole new one, never half a line. The inner block closes the stream,
    // and so flushes it, before the rename.
    const std::string temp = table_ + ".new";
    {
      std::ofstream out(temp);
      out << "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
      for (const std::string& line : extra) out << line << "\n";
    }
    std::filesystem::rename(temp, table_);
  }
  // Mount 40 lies under mount 22, the root line that WriteTable puts first. Id, device and source
  // stay fixed, so two calls for one target differ in their options alone.
  std::string Mount(const std::string& target, const std::string& options = "rw") const {
    return "40 22 8:17 / " + target + " " + options + " shared:9 - vfat /dev/sdb1 rw";
  }
  void Hear(UINT type, const DEV_BROADCAST_HDR* data) {
    std::lock_guard<std::mutex> lock(lock_);
    DWORD mask = 0;
    if (data && data->dbch_devicetype == DBT_DEVTYP_VOLUME)
      mask = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(data)->dbcv_unitmask;
    // The list grows under the lock that WaitFor's condition reads it under, so a notice that
    // comes just before the wait is not missed.
    heard_.push_back({type, mask});
    changed_.notify_all();
  }
  std::vector<Heard> WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(lock_);
    // Woken by each notice; the limit only bounds a hang.
    changed_.wait_for(lock, testsupport::kHangLimit, [&] { return heard_.size() >= count; });
    // Returns everything heard, which is fewer than count after a time-out and may be more, so
    // callers check the exact size. Clearing the list makes the next wait count from zero.
    std::vector<Heard> out = heard_;
    heard_.clear();
    return out;
  }
  testsupport::ScopedDriveTable drives_;
  TestFolder folder_;
  std::string table_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Heard> heard_;
};

TEST_F(DeviceMonitor, MountsArriveAndGoWithTheirDriveLetters) {
  plat::DeviceChangeMonitor monitor([this](UINT type, const DEV_BROADCAST_HDR* data) { Hear(type, data); });
  ASSERT_TRUE(monitor.Running());
  const std::string stick = folder_.Posix("stick");
  WriteTable({Mount(stick)});
  std::vector<Heard> heard = WaitFor(1);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].type, static_cast<UINT>(DBT_DEVICEARRIVAL));
  // Bit 0 stands for A:, so E: is bit 4 and the mask is 0x10.
  EXPECT_EQ(heard[0].mask, 1u << 4);  // E:

  // Same mount, same device, other options: neither an arrival nor a removal, but a general
  // change.
  WriteTable({Mount(stick, "ro")});
  heard = WaitFor(1);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].type, static_cast<UINT>(DBT_DEVNODES_CHANGED));

  WriteTable({});
  heard = WaitFor(1);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].type, static_cast<UINT>(DBT_DEVICEREMOVECOMPLETE));
  EXPECT_EQ(heard[0].mask, 1u << 4);

  // A mount that no drive letter names arrives without volume data.
  WriteTable({Mount("/media/elsewhere")});
  heard = WaitFor(1);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].type, static_cast<UINT>(DBT_DEVICEARRIVAL));
  EXPECT_EQ(heard[0].mask, 0u);
}

TEST_F(DeviceMonitor, OtherFilesInTheFolderAreNotChanges) {
  plat::DeviceChangeMonitor monitor([this](UINT type, const DEV_BROADCAST_HDR* data) { Hear(type, data); });
  ASSERT_TRUE(monitor.Running());
  // Written before the mount, so a notice caused by this file would show up as a wrong type or a
  // second entry.
  folder_.Write("other", "x");
  WriteTable({Mount("/media/one")});
  std::vector<Heard> heard = WaitFor(1);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].type, static_cast<UINT>(DBT_DEVICEARRIVAL));
}

TEST_F(DeviceMonitor, AnotherDeviceOnADrivesFolderGoesAndComesForEachOfItsLetters) {
  const std::string stick = folder_.Posix("stick");
  ASSERT_TRUE(plat::SetDriveTableForTesting(u"E:=" + plat::FromUtf8(stick) + u";g:=" + plat::FromUtf8(stick)));
  // The first device is in the table before the monitor starts, so it brings no arrival of its
  // own.
  WriteTable({Mount(stick)});
  plat::DeviceChangeMonitor monitor([this](UINT type, const DEV_BROADCAST_HDR* data) { Hear(type, data); });
  ASSERT_TRUE(monitor.Running());
  // Id and folder stay the same and the device goes from 8:17 to 8:33, so the device number has to
  // be compared to see the swap.
  WriteTable({"40 22 8:33 / " + stick + " rw shared:9 - vfat /dev/sdc1 rw"});
  const std::vector<Heard> heard = WaitFor(2);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].type, static_cast<UINT>(DBT_DEVICEREMOVECOMPLETE));
  EXPECT_EQ(heard[1].type, static_cast<UINT>(DBT_DEVICEARRIVAL));
  // One notice carries both letters: 0x10 for E: and 0x40 for G: make 0x50. The table's lower-case
  // g counts as G:.
  for (const Heard& h : heard) EXPECT_EQ(h.mask, (1u << 4) | (1u << 6));  // E: and G:
}

}  // namespace
