/*
 * Checks the static CRKFileSystem helpers for path text, temporary files, copying, renaming,
 * deleting and free space. The extension test works on strings alone; the others use the real file
 * system through Windows-style paths. Where files are made, copied, renamed or erased, the disk is
 * examined as well as the returned value. One test changes the current folder of the whole process
 * and puts it back at its end.
 */
#include "base/RKFileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testsupport/TestFolder.h"
#include "win32/FileApi.h"
#include "win32/Paths.h"

namespace {

TEST(RKFileSystem, ChangeExtReplacesOnlyTheLastComponentsExtension) {
  struct Case {
    const char16_t* path;
    const char16_t* ext;
    const char16_t* expected;
  } cases[] = {
      {u"photo.jpg", u".xmp", u"photo.xmp"},
      {u"C:\\Pictures\\photo.jpg", u".xmp", u"C:\\Pictures\\photo.xmp"},
      {u"archive.tar.gz", u".zip", u"archive.tar.zip"},
      {u"README", u".txt", u"README"},
      // A dot in a folder name is no extension of the file.
      {u"C:\\a.b\\file", u".txt", u"C:\\a.b\\file"},
      {u"C:/a.b/file", u".txt", u"C:/a.b/file"},
      {u"C:\\a.b\\file.c", u".txt", u"C:\\a.b\\file.txt"},
      {u"photo.", u".jpg", u"photo.jpg"},
      {u"photo.jpg", u"", u"photo"},
  };
  // The last dot counts, so archive.tar.gz becomes archive.tar.zip. A name without an extension
  // comes back unchanged with nothing appended, while a bare final dot is replaced.
  for (const Case& c : cases)
    EXPECT_EQ(CRKFileSystem::ChangeExt(c.path, c.ext), c.expected) << std::filesystem::path(c.path).string();
}

TEST(RKFileSystem, TempFileNameMakesAnEmptyFileInTheTempFolder) {
  char16_t tempFolder[1024];
  ASSERT_GT(::GetTempPathW(1024, tempFolder), 0u);

  const std::u16string a = CRKFileSystem::GetTempFileNameW(u"RKTEMP");
  const std::u16string b = CRKFileSystem::GetTempFileNameW(u"RKTEMP");
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  // The name after it begins with the first three letters of RKTEMP.
  EXPECT_EQ(a.rfind(tempFolder, 0), 0u);
  EXPECT_EQ(a.substr(std::u16string(tempFolder).size(), 3), u"RKT");
  const auto posix = plat::ToPosixPath(a);
  ASSERT_TRUE(posix);
  EXPECT_EQ(std::filesystem::file_size(*posix), 0u);
  EXPECT_TRUE(CRKFileSystem::EraseFile(a));
  EXPECT_TRUE(CRKFileSystem::EraseFile(b));
  EXPECT_FALSE(std::filesystem::exists(*posix));
  // The file is already gone, so erasing it again fails.
  EXPECT_FALSE(CRKFileSystem::EraseFile(a));
}

TEST(RKFileSystem, CopyOverwritesRenameDoesNot) {
  testsupport::TestFolder dir;
  dir.Write("a.txt", "new");
  dir.Write("b.txt", "old");

  EXPECT_TRUE(CRKFileSystem::CopyFileW(dir.Win(u"a.txt"), dir.Win(u"b.txt")));
  EXPECT_EQ(dir.Read("b.txt"), "new");

  dir.Write("c.txt", "keep");
  EXPECT_FALSE(CRKFileSystem::RenameFile(dir.Win(u"a.txt"), dir.Win(u"c.txt")));
  EXPECT_EQ(dir.Read("c.txt"), "keep");
  EXPECT_TRUE(dir.Exists("a.txt"));

  EXPECT_TRUE(CRKFileSystem::RenameFile(dir.Win(u"a.txt"), dir.Win(u"d.txt")));
  EXPECT_FALSE(dir.Exists("a.txt"));
  EXPECT_EQ(dir.Read("d.txt"), "new");

  EXPECT_FALSE(CRKFileSystem::CopyFileW(dir.Win(u"missing.txt"), dir.Win(u"e.txt")));
}

TEST(RKFileSystem, FullPathAndSplitPathUseTheCurrentFolder) {
  testsupport::TestFolder dir;
  const std::u16string saved = plat::CurrentFolder();
  // The checks from here to the restoring call are EXPECTs, which do not leave the test on
  // failure, so the old folder is put back for the tests that follow.
  ASSERT_TRUE(plat::SetCurrentFolder(dir.Win()));

  EXPECT_EQ(CRKFileSystem::FullPath(u"."), dir.Win());
  EXPECT_EQ(CRKFileSystem::FullPath(u"sub\\..\\x.jpg"), dir.Win(u"x.jpg"));

  std::u16string drive, folder, name, ext;
  EXPECT_TRUE(CRKFileSystem::SplitPath(u"photo.final.jpg", &drive, &folder, &name, &ext));
  EXPECT_EQ(drive, u"C:");
  EXPECT_EQ(drive + folder, dir.Win() + u"\\");
  EXPECT_EQ(name, u"photo.final");
  EXPECT_EQ(ext, u".jpg");

  // A folder output always ends in a separator; null outputs are skipped.
  EXPECT_TRUE(CRKFileSystem::SplitPath(dir.Win(), nullptr, &folder, nullptr, nullptr));
  EXPECT_EQ(folder.back(), u'\\');

  ASSERT_TRUE(plat::SetCurrentFolder(saved));
}

TEST(RKFileSystem, FreeDiskSpace) {
  testsupport::TestFolder dir;
  ULONGLONG bytes = 0;
  // The path names a file that does not exist; the space is still found.
  EXPECT_TRUE(CRKFileSystem::GetFreeDiskSpace(dir.Win(u"not-yet-there.jpg"), bytes));
  EXPECT_GT(bytes, 0u);
}

}  // namespace
