// The paths a person reads and types: Windows paths of mapped drives and
// shares shown in their POSIX form with the real characters of their
// names, drives as their mount points with their labels, and typed paths
// taken in either form.
#include "src/app/fileops/ShownPaths.h"

#include <gtest/gtest.h>

#include <string>

#include "base/VXFileSystem.h"
#include "testsupport/DriveTable.h"
#include "testsupport/TestFolder.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

std::string ShownPathsUtf8(const CString& text) { return plat::ToUtf8(text.view()); }

TEST(ShownPaths, EachPathShowsItsPosixFormWithTheRealCharactersOfItsNames) {
  testsupport::ScopedDriveTable drives(u"D:=/mnt/data;\\\\nas\\photos=/mnt/nas");
  ASSERT_TRUE(drives.ok());
  // A name Windows refuses is kept in its escaped Windows form.
  const std::u16string colon = plat::WindowsNameOf("12:30:45 sunset.jpg");
  const std::u16string dotted = plat::WindowsNameOf("ends with a dot.");
  const std::u16string slash = plat::WindowsNameOf("back\\slash.jpg");
  const struct Case {
    std::u16string windows;
    const char* shown;
  } cases[] = {
      {u"C:\\home\\ann\\Pictures\\2024\\", "/home/ann/Pictures/2024/"},
      {u"C:\\tmp\\" + dotted + u"\\" + colon, "/tmp/ends with a dot./12:30:45 sunset.jpg"},
      {u"C:\\tmp\\" + slash, "/tmp/back\\slash.jpg"},
      {u"C:\\tmp\\Grüße \U0001F305.jpg", "/tmp/Grüße \U0001F305.jpg"},
      {u"D:\\2024\\a.jpg", "/mnt/data/2024/a.jpg"},
      {u"\\\\nas\\photos\\x\\", "/mnt/nas/x/"},
      // A drive no table maps stays as it is: it names nothing here.
      {u"Q:\\a.jpg", "Q:\\a.jpg"},
      // A bare name shows its real characters.
      {colon, "12:30:45 sunset.jpg"},
      {u"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownPathsUtf8(ShownPath(c.windows)), c.shown) << plat::ToUtf8(c.windows);

  // A list of one path a line keeps its line ends.
  const CString lines(u"C:\\tmp\\a.jpg\r\nD:\\b.jpg\r\n");
  EXPECT_EQ(ShownPathsUtf8(ShownPathLines(lines)), "/tmp/a.jpg\r\n/mnt/data/b.jpg\r\n");
}

TEST(ShownPaths, ADriveIsItsMountPointWithTheVolumesLabelWhenItHasOne) {
  testsupport::ScopedDriveTable drives(u"D:=/mnt/data;\\\\nas\\photos=/mnt/nas");
  ASSERT_TRUE(drives.ok());
  const struct Case {
    const char16_t* drive;
    const char* mount;
  } cases[] = {{u"C:", "/"}, {u"D:", "/mnt/data"}, {u"d:\\", "/mnt/data"}, {u"\\\\nas\\photos", "/mnt/nas"},
               {u"Q:", "Q:"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ShownPathsUtf8(ShownMountPoint(c.drive)), c.mount) << plat::ToUtf8(c.drive);
    // Without a file system to ask, no label is known.
    EXPECT_EQ(ShownPathsUtf8(ShownDrive(c.drive, nullptr)), c.mount) << plat::ToUtf8(c.drive);
  }
  // With one, the root's label as the volume layer gives it, in brackets.
  VXFileSystem files;
  VXFileSystem::SVolumeInfo volume;
  const std::string label = files.GetVolumeInfo(u"C:\\", volume) ? ShownPathsUtf8(volume.m_strVolumeName) : "";
  EXPECT_EQ(ShownPathsUtf8(ShownDrive(u"C:", &files)), label.empty() ? "/" : "/ (" + label + ")");
}

TEST(ShownPaths, ATypedPathIsTakenInEitherForm) {
  testsupport::ScopedDriveTable drives(u"D:=/mnt/data");
  ASSERT_TRUE(drives.ok());
  const std::u16string colon = plat::WindowsNameOf("12:30 sunset");
  const struct Case {
    const char16_t* typed;
    std::u16string windows;  // empty: none
  } cases[] = {
      {u"/mnt/data/2024/", u"D:\\2024\\"},
      {u"C:\\home\\ann", u"C:\\home\\ann"},
      // A pasted path's line end is not part of it; a blank in a name is.
      {u"/home/ann/Pictures\r\n", u"C:\\home\\ann\\Pictures"},
      {u"/tmp/ leading blank", u"C:\\tmp\\ leading blank"},
      {u"/tmp/12:30 sunset", u"C:\\tmp\\" + colon},
      {u"", u""},
      {u"\r\n", u""},
  };
  for (const Case& c : cases) {
    const std::optional<CString> taken = TypedPath(c.typed);
    EXPECT_EQ(taken ? ShownPathsUtf8(*taken) : "", plat::ToUtf8(c.windows)) << plat::ToUtf8(c.typed);
  }
}

// A name is shown in its real characters and a name typed in them is
// kept in the form a listing gives that file, so a rename in place of a
// folder called "ends with a dot." changes nothing until a character does.
TEST(ShownPaths, ANameShownAndTypedBackIsTheNameTheFileHas) {
  for (const char* posix : {"ends with a dot.", "12:30 sunset", "back\\slash", "what?", "plain", "Grüße"}) {
    const CString stored(plat::WindowsNameOf(posix).c_str());
    EXPECT_EQ(ShownPathsUtf8(ShownName(stored)), posix);
    EXPECT_EQ(ShownPathsUtf8(TypedName(ShownName(stored))), ShownPathsUtf8(stored)) << posix;
  }
  // A slash makes no name: it comes back for the caller's check to refuse.
  EXPECT_EQ(ShownPathsUtf8(TypedName(CString(u"a/b"))), "a/b");
}

}  // namespace
