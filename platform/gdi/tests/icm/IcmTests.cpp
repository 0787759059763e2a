// ICC profiles of display DCs and the system's colour folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gdi/Icm.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "ui/Monitors.h"

namespace {

class IcmTest : public ::testing::Test {
 protected:
  void TearDown() override { plat::ui::SetMonitorsForTesting(nullptr); }
  testsupport::TestFolder folder;
};

std::u16string IcmTestProfileOf(HDC dc) {
  char16_t name[1024] = {};
  DWORD size = 1024;
  return GetICMProfileW(dc, &size, name) ? std::u16string(name) : std::u16string(u"(none)");
}

TEST_F(IcmTest, DisplayDCsGiveTheirMonitorsProfile) {
  folder.Write("one.icc", "profile one");
  folder.Write("two.icc", "profile two");
  const std::string table = "1920x1080+0+0=" + folder.Posix("one.icc") + ";1280x1024+1920+0=" + folder.Posix("two.icc") +
                            ";800x600+3200+0;800x600+4000+0=" + folder.Posix("gone.icc");
  plat::ui::SetMonitorsForTesting(table.c_str());
  HDC screen = GetDC(nullptr);
  HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC second = CreateDCW(u"DISPLAY", u"\\\\.\\DISPLAY2", nullptr, nullptr);
  HDC third = CreateDCW(u"display", u"\\\\.\\DISPLAY3", nullptr, nullptr);
  HDC fourth = CreateDCW(u"DISPLAY", u"\\\\.\\DISPLAY4", nullptr, nullptr);
  HDC memory = CreateCompatibleDC(screen);
  EXPECT_EQ(IcmTestProfileOf(screen), folder.Win(u"one.icc"));
  EXPECT_EQ(IcmTestProfileOf(display), folder.Win(u"one.icc"));
  EXPECT_EQ(IcmTestProfileOf(second), folder.Win(u"two.icc"));
  EXPECT_EQ(IcmTestProfileOf(third), u"(none)");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(IcmTestProfileOf(fourth), u"(none)");  // the file is gone
  EXPECT_EQ(IcmTestProfileOf(memory), u"(none)");
  // A device of no monitor has no DC.
  EXPECT_EQ(CreateDCW(u"DISPLAY", u"\\\\.\\DISPLAY9", nullptr, nullptr), nullptr);

  // The buffer's size counts characters with the zero.
  const DWORD length = DWORD(folder.Win(u"two.icc").size() + 1);
  DWORD size = 0;
  EXPECT_FALSE(GetICMProfileW(second, &size, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, length);
  std::u16string buffer(length, u'x');
  size = length - 1;
  EXPECT_FALSE(GetICMProfileW(second, &size, buffer.data()));
  EXPECT_EQ(size, length);
  size = length;
  EXPECT_TRUE(GetICMProfileW(second, &size, buffer.data()));
  EXPECT_EQ(buffer.back(), u'\0');

  for (HDC dc : {second, third, fourth, display, memory}) DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  size = 10;
  EXPECT_FALSE(GetICMProfileW(second, &size, buffer.data()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(IcmTest, TheColourFolderIsTheFirstDataFolderThatHoldsOne) {
  std::filesystem::create_directories(folder.Posix() / "b/color/icc");
  const std::string dirs = folder.Posix("a") + ":relative:" + folder.Posix("b") + "/";
  testsupport::ScopedEnv data("XDG_DATA_DIRS", dirs.c_str());
  char16_t buffer[260] = {};
  DWORD size = sizeof buffer;
  ASSERT_TRUE(GetColorDirectoryW(nullptr, buffer, &size));
  const std::u16string expected = folder.Win(u"b\\color\\icc");
  EXPECT_EQ(std::u16string(buffer), expected);
  // Sizes count bytes.
  EXPECT_EQ(size, DWORD((expected.size() + 1) * 2));
  size = 4;
  EXPECT_FALSE(GetColorDirectoryW(nullptr, buffer, &size));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, DWORD((expected.size() + 1) * 2));
  EXPECT_FALSE(GetColorDirectoryW(u"otherhost", buffer, &size));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));

  testsupport::ScopedEnv none("XDG_DATA_DIRS", folder.Posix("a").c_str());
  size = sizeof buffer;
  ASSERT_TRUE(GetColorDirectoryW(nullptr, buffer, &size));
  EXPECT_EQ(std::u16string(buffer), u"C:\\usr\\share\\color\\icc");
}

}  // namespace
