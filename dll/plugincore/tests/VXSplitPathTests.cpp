#include "plugincore/VXSplitPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testsupport/DriveTable.h"
#include "testsupport/TestFolder.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

CString SplitExtension(const std::u16string& path) {
  CString extension = u"unchanged";
  VXSplitPath(CString(path), extension);
  return extension;
}

TEST(VXSplitPath, LocalPaths) {
  testsupport::TestFolder folder;
  std::filesystem::create_directory(folder.Posix("album.2020"));
  const std::u16string deep = folder.Win() + u"\\" + std::u16string(400, u'd') + u"\\photo.jpeg";
  struct Case {
    std::u16string path;
    const char16_t* extension;
  };
  const Case cases[] = {
      {u"C:\\pictures\\a.b.jpg", u".jpg"},
      {u"C:\\pictures\\README", u""},
      {u"C:\\pic.tures\\README", u""},
      {u"  C:\\pictures\\a.TIF  ", u".TIF"},
      {u"C:/pictures/a.png", u".png"},
      {u"C:\\pictures\\", u""},
      {u"", u""},
      // Deeper than the classic buffers: still its extension.
      {deep, u".jpeg"},
      {u"C:\\" + std::u16string(300, u'n') + u".webp", u".webp"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SplitExtension(c.path), c.extension) << plat::ToUtf8(c.path).substr(0, 80);
}

TEST(VXSplitPath, RelativePathIsTakenAgainstTheCurrentFolderWhichStays) {
  testsupport::TestFolder folder;
  const std::u16string saved = plat::CurrentFolder();
  ASSERT_TRUE(plat::SetCurrentFolder(folder.Win()));
  EXPECT_EQ(SplitExtension(u"sub\\clip.mov"), u".mov");
  EXPECT_EQ(SplitExtension(u"..\\x.y\\name"), u"");
  EXPECT_EQ(plat::CurrentFolder(), folder.Win());
  plat::SetCurrentFolder(saved);
}

TEST(VXSplitPath, NetworkPaths) {
  testsupport::TestFolder folder;
  std::filesystem::create_directories(folder.Posix("album.2020/inner.dir"));
  folder.Write("report.txt", "r");
  testsupport::ScopedDriveTable drives(u"\\\\nas\\photos=" + plat::FromUtf8(folder.Posix().string()));
  ASSERT_TRUE(drives.ok());
  const std::u16string current = plat::CurrentFolder();
  struct Case {
    std::u16string path;
    const char16_t* extension;
  };
  const Case cases[] = {
      {u"\\\\nas\\photos\\report.txt", u".txt"},
      // An existing directory right below the share names no file.
      {u"\\\\nas\\photos\\album.2020", u""},
      {u"\\\\NAS\\PHOTOS\\ALBUM.2020", u""},
      // Deeper down only the last part counts, directory or not.
      {u"\\\\nas\\photos\\album.2020\\inner.dir", u".dir"},
      {u"\\\\nas\\photos\\album.2020\\", u""},
      {u"\\\\nas\\photos\\missing.doc", u".doc"},
      {u"\\\\nas\\photos\\noext", u""},
      {u"\\\\nas\\photos", u""},
      {u"\\\\nas\\photos\\" + std::u16string(400, u'r') + u".txt", u".txt"},
      // A share that is not mapped: the file system has nothing to say.
      {u"\\\\other\\share\\file.pdf", u".pdf"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SplitExtension(c.path), c.extension) << plat::ToUtf8(c.path).substr(0, 80);
  EXPECT_EQ(plat::CurrentFolder(), current);
}

}  // namespace
