/*
 * Pins down the text results of the path helpers with literal inputs and expected outputs. Most
 * cases are pure string work. The existence checks run against a temporary folder, and the UNC
 * split runs on the fixture's share because its result depends on what exists there. Helpers that
 * write through references or pointers are called repeatedly on the same strings, so a later check
 * also shows that old contents were replaced.
 */
#include <gtest/gtest.h>

#include "UNCShareFixture.h"
#include "testsupport/TestFolder.h"
#include "win32util/Win32Util.h"

namespace {

TEST(Win32Util, IsUNCPath) {
  EXPECT_TRUE(Win32Util::IsUNCPath(u"\\\\server\\share"));
  // Leading blanks are skipped before the two backslashes are looked for.
  EXPECT_TRUE(Win32Util::IsUNCPath(u"  \\\\server\\share\\a.jpg"));
  EXPECT_FALSE(Win32Util::IsUNCPath(u"\\server"));
  // A doubled backslash counts only at the start, not after a drive.
  EXPECT_FALSE(Win32Util::IsUNCPath(u"C:\\\\a"));
  EXPECT_FALSE(Win32Util::IsUNCPath(u""));
}

TEST(Win32Util, AppendSlash) {
  // The slash added follows the style already in the path: "C:/a" gets "/", while "name", which
  // has neither kind, gets a backslash. Empty text stays empty, so it never turns into a root.
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"C:\\a", u"C:\\a\\"},   {u"C:/a", u"C:/a/"},  {u"", u""},
      {u"C:\\a\\", u"C:\\a\\"}, {u"C:/a/", u"C:/a/"}, {u"name", u"name\\"},
  };
  for (const Case& c : cases) {
    std::u16string s = c.in;
    Win32Util::AppendSlash(s);
    EXPECT_EQ(s, c.out);
  }
}

TEST(Win32Util, FullPathFallsBackToThePathAsGiven) {
  // "." vanishes and ".." cancels "b", leaving C:\a\c.jpg.
  EXPECT_EQ(Win32Util::FullPath(u"C:\\a\\.\\b\\..\\c.jpg"), u"C:\\a\\c.jpg");
  EXPECT_EQ(Win32Util::FullPath(u""), u"");
  // Longer than MAX_PATH still comes back whole.
  const std::u16string longPath = u"C:\\" + std::u16string(300, u'a') + u"\\b.jpg";
  // 3 + 300 + 6 = 309 characters, against a MAX_PATH of 260.
  EXPECT_EQ(Win32Util::FullPath(longPath), longPath);
}

TEST(Win32Util, FileAndFolderExist) {
  testsupport::TestFolder dir;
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
  // The two trailing blanks must not end up in the extension, and the last dot is the one that
  // splits "a.b.jpg".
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

TEST_F(Win32UtilUNC, SplitPath) {
  std::u16string drive, folder, name, ext;
  Win32Util::SplitPath(u"\\\\server\\share\\dir\\a.b.jpg", &drive, &folder, &name, &ext);
  // Unlike a drive path, the separator after the share belongs to the drive part and the folder
  // carries no backslashes, so simply joining the four parts does not give the path back.
  EXPECT_EQ(drive, u"\\\\server\\share\\");
  EXPECT_EQ(folder, u"dir");
  EXPECT_EQ(name, u"a.b");
  EXPECT_EQ(ext, u".jpg");

  // A last component without a backslash after it is a folder only when one exists.
  Win32Util::SplitPath(u"\\\\server\\share\\photos", &drive, &folder, &name, &ext);
  EXPECT_EQ(folder, u"photos");
  EXPECT_EQ(name, u"");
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

TEST(Win32Util, CutComposeAndFolderOf) {
  struct Cut {
    const char16_t* path;
    const char16_t* folder;
    const char16_t* result;
  } cuts[] = {
      {u"C:\\Photos\\a.jpg", u"C:\\Photos", u"a.jpg"},
      {u"C:\\Photos\\a.jpg", u"c:\\photos\\", u"a.jpg"},
      {u"C:\\PhotosOld\\a.jpg", u"C:\\Photos", u"C:\\PhotosOld\\a.jpg"},
      {u"C:\\Photos", u"C:\\Photos", u"C:\\Photos"},
      {u"D:\\a.jpg", u"C:\\", u"D:\\a.jpg"},
  };
  // The match ignores case, accepts a folder with or without its final backslash, and must end at
  // a component: "C:\Photos" is not cut from "C:\PhotosOld\a.jpg". A path equal to the folder
  // comes back whole.
  for (const Cut& c : cuts) EXPECT_EQ(Win32Util::CutFolder(c.path, c.folder), c.result);

  std::u16string a = u"C:\\Photos\\2024\\a.jpg", b = u"c:\\photos\\2023\\b.jpg";
  Win32Util::CutCommonFolder(a, b);
  EXPECT_EQ(a, u"2024\\a.jpg");
  EXPECT_EQ(b, u"2023\\b.jpg");
  std::u16string c = u"C:\\PhotosOld\\a", d = u"C:\\Photos\\a";
  // The common text is "C:\Photos", but the cut goes back to the last shared backslash, leaving
  // "PhotosOld\a" and "Photos\a".
  Win32Util::CutCommonFolder(c, d);
  EXPECT_EQ(c, u"PhotosOld\\a");
  EXPECT_EQ(d, u"Photos\\a");

  EXPECT_EQ(Win32Util::FolderOf(u"C:\\Photos\\a.jpg"), u"C:\\Photos\\");
  EXPECT_EQ(Win32Util::ComposePath(u"C:\\Photos\\a.jpg", u"b.jpg"), u"C:\\Photos\\b.jpg");
}

}  // namespace
