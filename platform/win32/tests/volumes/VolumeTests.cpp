/*
 * Checks what the volume functions say about mapped drives: serial, flags, file system name, drive
 * type and errors. Most tests map a drive letter to a real folder, ask the Windows-style functions
 * about its root, and compare the answer with a file opened on the drive or with an earlier
 * answer. The mount test is the strictest, as it changes what lies under one letter and expects
 * the next question to notice. The last test covers the time-limited probe, where abandoned work
 * may outlive the call that started it.
 */
#include "win32/Volume.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "testsupport/DriveTable.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ReadOnlyMount.h"
#include "testsupport/TestFolder.h"
#include "win32/FileApi.h"
#include "win32/Handle.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

using testsupport::TestFolder;

namespace {

class Volumes : public ::testing::Test {
 protected:
  testsupport::ScopedDriveTable drives_;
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
  // FAT serials are the eight digits without the dash, and NTFS keeps the low 32 bits of its
  // sixteen digits. The ext4 row splits into the words 1, 2, 4 and 8, whose XOR is 15; since each
  // word sets a bit of its own, a word left out would show.
  for (const Case& c : cases) EXPECT_EQ(plat::VolumeSerialOfUuid(c.uuid, c.fsType), c.serial) << c.uuid;
  // The case of the UUID's digits does not change the serial.
  EXPECT_EQ(plat::VolumeSerialOfUuid("9F3C2A10-77AB-4E21-BB3E-0C1D2E3F4A5B", "ext4"),
            plat::VolumeSerialOfUuid("9f3c2a10-77ab-4e21-bb3e-0c1d2e3f4a5b", "ext4"));
}

TEST_F(Volumes, InformationOfAMappedDriveMatchesItsFiles) {
  ASSERT_TRUE(plat::SetDriveTableForTesting(u"D:=" + plat::FromUtf8(folder_.Posix().string())));
  folder_.Write("a.txt", "x");
  WCHAR name[300], fsName[300];
  DWORD serial = 0, maxComponent = 0, flags = 0;
  ASSERT_TRUE(GetVolumeInformationW(u"D:\\", name, 300, &serial, &maxComponent, &flags, fsName, 300));
  EXPECT_EQ(maxComponent, 255u);
  EXPECT_NE(fsName[0], u'\0');
  EXPECT_TRUE(flags & FILE_CASE_PRESERVED_NAMES);
  // The serial of a file on the volume is the volume's.
  HANDLE file = CreateFileW(u"D:\\a.txt", 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // An access of 0 is enough here, because the handle is used to query the file and not to read
  // it.
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  BY_HANDLE_FILE_INFORMATION info;
  ASSERT_TRUE(GetFileInformationByHandle(file, &info));
  CloseHandle(file);
  EXPECT_EQ(info.dwVolumeSerialNumber, serial);
  // Null outputs are allowed.
  EXPECT_TRUE(GetVolumeInformationW(u"D:\\", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
}

// What the volume functions tell of a drive.
struct DriveAnswer {
  bool ok = false;
  DWORD serial = 0;
  DWORD flags = 0;
  std::u16string fsName;
  UINT type = 0;
};

// Asks two separate functions about the same root. The name buffer starts zeroed, so it is a
// terminated string even when nothing is written to it, and the type is asked whether or not the
// first call succeeded.
DriveAnswer AskDrive(const char16_t* root) {
  DriveAnswer a;
  WCHAR fsName[300] = {};
  a.ok = GetVolumeInformationW(root, nullptr, 0, &a.serial, nullptr, &a.flags, fsName, 300) != FALSE;
  a.fsName = fsName;
  a.type = GetDriveTypeW(root);
  return a;
}

DWORD SerialOfFile(const char16_t* path) {
  HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(file, &info);
  // Closed before returning, because an open file on a mounted medium would make the later umount
  // fail as busy.
  CloseHandle(file);
  // A failed open and a failed query both give 0, which the callers see as a mismatch with the
  // volume's serial.
  return ok ? info.dwVolumeSerialNumber : 0;
}

// A drive's folder mounted over, covered again, made read-only and given
// back, in a mount namespace of the test's own: each answer, asked at once
// after the change and asked again, is that of the medium there now.
TEST_F(Volumes, InformationFollowsEveryMountOfTheDrivesFolderAtOnce) {
  if (!testsupport::InFreshProcess()) return;
  // Comes before the first mount, so a machine that does not allow mounts skips the test and does
  // not fail it.
  if (!testsupport::OwnMountNamespace()) GTEST_SKIP() << "mounts cannot be made here";
  const std::string stick = folder_.Posix("stick");
  std::filesystem::create_directory(stick);
  ASSERT_TRUE(plat::SetDriveTableForTesting(u"E:=" + plat::FromUtf8(stick)));
  const DriveAnswer own = AskDrive(u"E:\\");
  ASSERT_TRUE(own.ok);
  // The second question comes before anything is mounted, so an answer kept from the first one
  // would be in use when the mount changes.
  ASSERT_EQ(AskDrive(u"E:\\").serial, own.serial);

  ASSERT_EQ(::mount("orvida-first", stick.c_str(), "tmpfs", 0, "size=1m"), 0);
  const DriveAnswer first = AskDrive(u"E:\\");
  ASSERT_TRUE(first.ok);
  EXPECT_EQ(first.fsName, u"tmpfs");
  EXPECT_EQ(first.type, static_cast<UINT>(DRIVE_RAMDISK));
  EXPECT_NE(first.serial, own.serial);
  EXPECT_FALSE(first.flags & FILE_READ_ONLY_VOLUME);
  // Written through the folder's path after the mount, so the file lands on the new medium and not
  // in the folder beneath it.
  folder_.Write("stick/a.txt", "x");
  EXPECT_EQ(SerialOfFile(u"E:\\a.txt"), first.serial);
  EXPECT_EQ(AskDrive(u"E:\\").serial, first.serial);

  // Another medium over the first one covers it.
  ASSERT_EQ(::mount("orvida-second", stick.c_str(), "tmpfs", 0, "size=1m"), 0);
  const DriveAnswer second = AskDrive(u"E:\\");
  ASSERT_TRUE(second.ok);
  EXPECT_EQ(second.fsName, u"tmpfs");
  EXPECT_NE(second.serial, first.serial);
  EXPECT_NE(second.serial, own.serial);
  // A new file is needed, since a.txt is on the first medium and hidden while the second covers
  // it.
  folder_.Write("stick/b.txt", "x");
  EXPECT_EQ(SerialOfFile(u"E:\\b.txt"), second.serial);

  // A remount ignores source and type, hence the nulls. It changes the topmost medium alone: the
  // flag must appear while the serial stays, and the first medium below remains writable.
  ASSERT_EQ(::mount(nullptr, stick.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=1m"), 0);
  const DriveAnswer readOnly = AskDrive(u"E:\\");
  EXPECT_TRUE(readOnly.flags & FILE_READ_ONLY_VOLUME);
  EXPECT_EQ(readOnly.serial, second.serial);

  // Unmounted, each lower medium answers again.
  ASSERT_EQ(::umount(stick.c_str()), 0);
  // One umount takes off the read-only second medium, so the first one's serial, its writable
  // state and a.txt must all return together.
  const DriveAnswer uncovered = AskDrive(u"E:\\");
  EXPECT_EQ(uncovered.serial, first.serial);
  EXPECT_FALSE(uncovered.flags & FILE_READ_ONLY_VOLUME);
  EXPECT_EQ(SerialOfFile(u"E:\\a.txt"), first.serial);
  ASSERT_EQ(::umount(stick.c_str()), 0);
  // With both media gone the plain folder answers, so every field is compared with the answer
  // taken before the first mount.
  const DriveAnswer back = AskDrive(u"E:\\");
  EXPECT_EQ(back.serial, own.serial);
  EXPECT_EQ(back.fsName, own.fsName);
  EXPECT_EQ(back.type, own.type);
  EXPECT_EQ(back.flags, own.flags);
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
    // Read directly after the failing call, before another call can replace the error.
    EXPECT_EQ(GetLastError(), c.error);
  }
  // One character has room for the terminator alone, so no file system name fits.
  WCHAR tiny[1];
  EXPECT_FALSE(GetVolumeInformationW(u"C:\\", nullptr, 0, nullptr, nullptr, nullptr, tiny, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(Volumes, DriveTypesFromTheMountTable) {
  EXPECT_EQ(GetDriveTypeW(u"Q:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
  EXPECT_EQ(GetDriveTypeW(u"C:\\tmp\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
  struct statfs fs;
  // The RAM disk check runs only where /dev/shm exists and has this file system type; elsewhere it
  // is passed over. The cast makes the comparison unsigned whatever type the field has.
  if (::statfs("/dev/shm", &fs) == 0 && static_cast<unsigned long>(fs.f_type) == 0x01021994) {
    ASSERT_TRUE(plat::SetDriveTableForTesting(u"R:=/dev/shm"));
    EXPECT_EQ(GetDriveTypeW(u"R:\\"), static_cast<UINT>(DRIVE_RAMDISK));
  }
  EXPECT_EQ(GetDriveTypeW(u"\\\\nas\\photos\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
  // The share is backed by a local folder and still has to be remote, so the type follows from the
  // form of the name and not from the file system beneath.
  ASSERT_TRUE(plat::SetDriveTableForTesting(u"\\\\nas\\photos=" + plat::FromUtf8(folder_.Posix().string())));
  EXPECT_EQ(GetDriveTypeW(u"\\\\nas\\photos\\"), static_cast<UINT>(DRIVE_REMOTE));
}

TEST(VolumeProbe, GivesUpOnWorkThatHangs) {
  // The work can still be running when RunWithTimeout returns, so it captures the future and the
  // flag by value. References to this test's locals could dangle once the test ends.
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  // The caller comes back after the time-out while the work still hangs.
  EXPECT_FALSE(plat::RunWithTimeout([released, finished] {
    released.wait();
    *finished = true;
  }, 50));
  // Has to be checked before the release, after which the work may set the flag at any moment.
  EXPECT_FALSE(finished->load());
  release->set_value();
  EXPECT_TRUE(plat::RunWithTimeout([] {}, 5000));
  TestFolder folder;
  EXPECT_TRUE(plat::FolderReachable(folder.Posix().string(), 5000));
  // A folder that is not there counts as unreachable, even with plenty of time left.
  EXPECT_FALSE(plat::FolderReachable(folder.Posix("missing"), 5000));
}

}  // namespace
