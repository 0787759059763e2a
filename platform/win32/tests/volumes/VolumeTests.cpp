#include "win32/Volume.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "testsupport/TestFolder.h"
#include "win32/FileApi.h"
#include "win32/Handle.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

using testsupport::TestFolder;

class Volumes : public ::testing::Test {
 protected:
  void TearDown() override {
    plat::SetDriveTable(u"");
    plat::SetMountTableFile({});
  }
  TestFolder folder_;
};

TEST(VolumeSerial, FromTheUuidOfEachFileSystem) {
  struct Case {
    const char* uuid;
    const char* fsType;
    DWORD serial;
  } cases[] = {
      {"1A2B-3C4D", "vfat", 0x1A2B3C4Du},
      {"1a2b-3c4d", "exfat", 0x1A2B3C4Du},
      {"0000-0005", "vfat", 5u},
      {"0123456789ABCDEF", "ntfs", 0x89ABCDEFu},
      {"0123456789ABCDEF", "ntfs3", 0x89ABCDEFu},
      // Other UUIDs fold their four words.
      {"00000001-0000-0002-0000-000400000008", "ext4", 1u ^ 2u ^ 4u ^ 8u},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::VolumeSerialOfUuid(c.uuid, c.fsType), c.serial) << c.uuid;
  // The case of the UUID's digits does not change the serial.
  EXPECT_EQ(plat::VolumeSerialOfUuid("9F3C2A10-77AB-4E21-BB3E-0C1D2E3F4A5B", "ext4"),
            plat::VolumeSerialOfUuid("9f3c2a10-77ab-4e21-bb3e-0c1d2e3f4a5b", "ext4"));
}

TEST_F(Volumes, InformationOfAMappedDriveMatchesItsFiles) {
  ASSERT_TRUE(plat::SetDriveTable(u"D:=" + plat::FromUtf8(folder_.Posix().string())));
  folder_.Write("a.txt", "x");
  WCHAR name[300], fsName[300];
  DWORD serial = 0, maxComponent = 0, flags = 0;
  ASSERT_TRUE(GetVolumeInformationW(u"D:\\", name, 300, &serial, &maxComponent, &flags, fsName, 300));
  EXPECT_EQ(maxComponent, 255u);
  EXPECT_NE(fsName[0], u'\0');
  EXPECT_TRUE(flags & FILE_CASE_PRESERVED_NAMES);
  // The serial of a file on the volume is the volume's.
  HANDLE file = CreateFileW(u"D:\\a.txt", 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  BY_HANDLE_FILE_INFORMATION info;
  ASSERT_TRUE(GetFileInformationByHandle(file, &info));
  CloseHandle(file);
  EXPECT_EQ(info.dwVolumeSerialNumber, serial);
  // Null outputs are allowed.
  EXPECT_TRUE(GetVolumeInformationW(u"D:\\", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
}

TEST_F(Volumes, InformationFailsClearly) {
  struct Case {
    const char16_t* root;
    DWORD error;
  } cases[] = {
      {u"C:\\tmp\\", ERROR_INVALID_NAME},  // not a root
      {u"Q:\\", ERROR_PATH_NOT_FOUND},     // not mapped
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(GetVolumeInformationW(c.root, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(GetLastError(), c.error);
  }
  WCHAR tiny[1];
  EXPECT_FALSE(GetVolumeInformationW(u"C:\\", nullptr, 0, nullptr, nullptr, nullptr, tiny, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(Volumes, DriveTypesFromTheMountTable) {
  EXPECT_EQ(GetDriveTypeW(u"Q:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
  EXPECT_EQ(GetDriveTypeW(u"C:\\tmp\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
  struct statfs fs;
  if (::statfs("/dev/shm", &fs) == 0 && static_cast<unsigned long>(fs.f_type) == 0x01021994) {
    ASSERT_TRUE(plat::SetDriveTable(u"R:=/dev/shm"));
    EXPECT_EQ(GetDriveTypeW(u"R:\\"), static_cast<UINT>(DRIVE_RAMDISK));
  }
  EXPECT_EQ(GetDriveTypeW(u"\\\\nas\\photos\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
  ASSERT_TRUE(plat::SetDriveTable(u"\\\\nas\\photos=" + plat::FromUtf8(folder_.Posix().string())));
  EXPECT_EQ(GetDriveTypeW(u"\\\\nas\\photos\\"), static_cast<UINT>(DRIVE_REMOTE));
}

TEST(VolumeProbe, GivesUpOnWorkThatHangs) {
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  // The caller comes back after the time-out while the work still hangs.
  EXPECT_FALSE(plat::RunWithTimeout([released, finished] {
    released.wait();
    *finished = true;
  }, 50));
  EXPECT_FALSE(finished->load());
  release->set_value();
  EXPECT_TRUE(plat::RunWithTimeout([] {}, 5000));
  TestFolder folder;
  EXPECT_TRUE(plat::FolderReachable(folder.Posix().string(), 5000));
  EXPECT_FALSE(plat::FolderReachable(folder.Posix("missing"), 5000));
}

TEST(DeviceMonitorKernel, WatchesTheKernelsTable) {
  plat::DeviceChangeMonitor monitor([](UINT, const DEV_BROADCAST_HDR*) {});
  EXPECT_TRUE(monitor.Running());
}

// A fake mount table that the test rewrites, and the notifications heard.
class DeviceMonitor : public Volumes {
 protected:
  struct Heard {
    UINT type;
    DWORD mask;  // 0 without volume data
  };
  void SetUp() override {
    table_ = folder_.Posix("mountinfo");
    WriteTable({});
    plat::SetMountTableFile(table_);
    std::filesystem::create_directory(folder_.Posix("stick"));
    ASSERT_TRUE(plat::SetDriveTable(u"E:=" + plat::FromUtf8(folder_.Posix("stick"))));
  }
  // The kernel's form; each extra line is a mount.
  void WriteTable(const std::vector<std::string>& extra) {
    const std::string temp = table_ + ".new";
    {
      std::ofstream out(temp);
      out << "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
      for (const std::string& line : extra) out << line << "\n";
    }
    std::filesystem::rename(temp, table_);
  }
  std::string Mount(const std::string& target, const std::string& options = "rw") const {
    return "40 22 8:17 / " + target + " " + options + " shared:9 - vfat /dev/sdb1 rw";
  }
  void Hear(UINT type, const DEV_BROADCAST_HDR* data) {
    std::lock_guard<std::mutex> lock(lock_);
    DWORD mask = 0;
    if (data && data->dbch_devicetype == DBT_DEVTYP_VOLUME)
      mask = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(data)->dbcv_unitmask;
    heard_.push_back({type, mask});
    changed_.notify_all();
  }
  std::vector<Heard> WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(lock_);
    changed_.wait_for(lock, std::chrono::seconds(5), [&] { return heard_.size() >= count; });
    std::vector<Heard> out = heard_;
    heard_.clear();
    return out;
  }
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
  EXPECT_EQ(heard[0].mask, 1u << 4);  // E:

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
  folder_.Write("other", "x");
  WriteTable({Mount("/media/one")});
  std::vector<Heard> heard = WaitFor(1);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].type, static_cast<UINT>(DBT_DEVICEARRIVAL));
}

}  // namespace
