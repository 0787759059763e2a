/*
 * Checks the disk and volume queries against the running system, so sizes are tested for being
 * above zero rather than for exact values. The share query needs the fixture, while the volume
 * queries use a temporary folder. Drive C: is expected to exist and Q: to be unmapped.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UNCShareFixture.h"
#include "testsupport/TestFolder.h"
#include "win32/Volume.h"
#include "win32util/Win32Util.h"

namespace {

TEST_F(Win32UtilUNC, FreeDiskSpaceOfAShare) {
  ULONGLONG bytes = 0;
  EXPECT_TRUE(Win32Util::GetFreeDiskSpace(u"\\\\server\\share\\photos\\x.jpg", bytes));
  EXPECT_GT(bytes, 0u);
}

TEST(Win32UtilVolumes, FreeDiskSpaceOfAnUnmappedDriveFails) {
  ULONGLONG bytes = 12345;
  EXPECT_FALSE(Win32Util::GetFreeDiskSpace(u"Q:\\photos\\a.jpg", bytes));
}

TEST(Win32UtilVolumes, DrivesAndVolumes) {
  const std::vector<std::u16string> drives = Win32Util::GetDriveList();
  ASSERT_FALSE(drives.empty());
  EXPECT_EQ(drives[0], u"C:\\");
  EXPECT_NE(Win32Util::GetDriveType(u"C:\\Photos\\a.jpg"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
  EXPECT_EQ(GetDriveTypeW(u"C:\\tmp\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));  // not a root
  EXPECT_EQ(GetDriveTypeW(u"Q:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));       // maps to nothing

  testsupport::TestFolder folder;
  std::u16string mount, name;
  ASSERT_TRUE(Win32Util::GetVolumeOfPath(folder.Win(u"a.jpg"), mount, name));
  // Stops here on an empty mount, since back() below needs at least one character.
  ASSERT_FALSE(mount.empty());
  EXPECT_EQ(mount.back(), u'\\');
  // rfind with position 0 is a starts-with test: the mount, less its final backslash, must begin
  // the folder's path.
  EXPECT_EQ(folder.Win().rfind(mount.substr(0, mount.size() - 1), 0), 0u) << std::string(mount.begin(), mount.end());
  ULONGLONG total = 0;
  EXPECT_TRUE(Win32Util::GetVolumeSize(folder.Win(), total));
  EXPECT_GT(total, 0u);

  std::vector<BYTE> geometry;
  EXPECT_FALSE(Win32Util::GetDriveGeometry(u'C', geometry));
}

}  // namespace
