/*
 * Pins down how the path helpers of Win32Util treat odd input: blanks, empty strings, mixed
 * slashes, over-long names and network shares. The plain tests work on strings alone or on a
 * temporary folder of their own. The share tests run on a fixture that maps a made-up share to a
 * temporary folder, so the code under test finds real files behind a UNC path.
 */
#include "win32util/Win32Util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "testsupport/DriveTable.h"
#include "testsupport/TestFolder.h"
#include "win32/Paths.h"

namespace {

using testsupport::TestFolder;

TEST(Win32Util, IsUNCPath) {
  EXPECT_TRUE(Win32Util::IsUNCPath(u"\\\\server\\share"));
  // Leading blanks are skipped before the two backslashes are looked for.
  EXPECT_TRUE(Win32Util::IsUNCPath(u"  \\\\server\\share\\a.jpg"));
  EXPECT_FALSE(Win32Util::IsUNCPath(u"\\server"));
  EXPECT_FALSE(Win32Util::IsUNCPath(u"C:\\\\a"));
  EXPECT_FALSE(Win32Util::IsUNCPath(u""));
}

TEST(Win32Util, AppendSlash) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"C:\\a", u"C:\\a\\"}, {u"C:/a", u"C:/a/"}, {u"", u""}, {u"C:\\a\\", u"C:\\a\\"}, {u"C:/a/", u"C:/a/"},
      {u"name", u"name\\"},
  };
  // The slash added follows the style already in the path: "C:/a" gets "/", while "name", which
  // has none, gets a backslash. Empty text stays empty, since a lone slash would turn it into a
  // root path.
  for (const Case& c : cases) {
    std::u16string s = c.in;
    Win32Util::AppendSlash(s);
    EXPECT_EQ(s, c.out);
  }
}

TEST(Win32Util, FullPathFallsBackToThePathAsGiven) {
  EXPECT_EQ(Win32Util::FullPath(u"C:\\a\\.\\b\\..\\c.jpg"), u"C:\\a\\c.jpg");
  EXPECT_EQ(Win32Util::FullPath(u""), u"");
  // Longer than MAX_PATH still comes back whole.
  const std::u16string longPath = u"C:\\" + std::u16string(300, u'a') + u"\\b.jpg";
  EXPECT_EQ(Win32Util::FullPath(longPath), longPath);
}

TEST(Win32Util, FileAndFolderExist) {
  TestFolder dir;
  dir.Write("a.jpg", "x");
  EXPECT_TRUE(Win32Util::FileExists(dir.Win(u"a.jpg")));
  EXPECT_FALSE(Win32Util::FileExists(dir.Win()));
  EXPECT_FALSE(Win32Util::FileExists(u""));
  EXPECT_TRUE(Win32Util::FolderExists(dir.Win()));
  EXPECT_FALSE(Win32Util::FolderExists(dir.Win(u"a.jpg")));
  EXPECT_FALSE(Win32Util::FolderExists(dir.Win(u"none")));
}

TEST(Win32Util, SplitPathOfDrivePaths) {
  std::u16string drive, folder, name, ext;
  // The extension starts at the last dot, so "a.b.jpg" gives "a.b" and ".jpg", and the trailing
  // blanks are dropped.
  Win32Util::SplitPath(u"C:\\Pictures\\2024\\a.b.jpg  ", &drive, &folder, &name, &ext);
  EXPECT_EQ(drive, u"C:");
  EXPECT_EQ(folder, u"\\Pictures\\2024\\");
  EXPECT_EQ(name, u"a.b");
  EXPECT_EQ(ext, u".jpg");

  // A name longer than 255 characters is split, not refused.
  const std::u16string longName(400, u'n');
  Win32Util::SplitPath(u"C:\\x\\" + longName + u".tif", &drive, &folder, &name, &ext);
  EXPECT_EQ(folder, u"\\x\\");
  EXPECT_EQ(name, longName);
  EXPECT_EQ(ext, u".tif");
}

// The optional delays the mapping until SetUp, when the folder's path is known. TearDown ends the
// mapping while the folder it points to still exists.
class Win32UtilUNC : public ::testing::Test {
 protected:
  void SetUp() override {
    drives_.emplace(u"\\\\server\\share=" + std::u16string(dir.Posix().u16string()));
    ASSERT_TRUE(drives_->ok());
    std::filesystem::create_directory(dir.Posix() / "photos");
    dir.Write("file", "x");
  }
  void TearDown() override { drives_.reset(); }
  TestFolder dir;
  std::optional<testsupport::ScopedDriveTable> drives_;
};

TEST_F(Win32UtilUNC, SplitPath) {
  std::u16string drive, folder, name, ext;
  Win32Util::SplitPath(u"\\\\server\\share\\dir\\a.b.jpg", &drive, &folder, &name, &ext);
  // Unlike a drive path, a share keeps the closing backslash in the drive part and the folder
  // comes without any around it.
  EXPECT_EQ(drive, u"\\\\server\\share\\");
  EXPECT_EQ(folder, u"dir");
  EXPECT_EQ(name, u"a.b");
  EXPECT_EQ(ext, u".jpg");

  // A last component without a backslash after it is a folder only when one exists.
  Win32Util::SplitPath(u"\\\\server\\share\\photos", &drive, &folder, &name, &ext);
  EXPECT_EQ(folder, u"photos");
  EXPECT_EQ(name, u"");
  // The strings still hold the previous results, so this also shows that unused parts are emptied.
  EXPECT_EQ(ext, u"");
  Win32Util::SplitPath(u"\\\\server\\share\\file", &drive, &folder, &name, &ext);
  EXPECT_EQ(folder, u"");
  EXPECT_EQ(name, u"file");

  // Fewer than four backslashes: the whole path is the drive.
  Win32Util::SplitPath(u"\\\\server\\share", &drive, &folder, &name, &ext);
  EXPECT_EQ(drive, u"\\\\server\\share");
  EXPECT_EQ(folder, u"");
  EXPECT_EQ(name, u"");
}

TEST_F(Win32UtilUNC, FreeDiskSpaceOfAShare) {
  ULONGLONG bytes = 0;
  // No x.jpg was created, so the query has to work for a file that does not exist yet.
  EXPECT_TRUE(Win32Util::GetFreeDiskSpace(u"\\\\server\\share\\photos\\x.jpg", bytes));
  EXPECT_GT(bytes, 0u);
}

TEST(Win32Util, FreeDiskSpaceOfAnUnmappedDriveFails) {
  ULONGLONG bytes = 12345;
  EXPECT_FALSE(Win32Util::GetFreeDiskSpace(u"Q:\\photos\\a.jpg", bytes));
}

}  // namespace
