// The system texts of the print designer: the text of a system error (the
// platform's, with the line break it ends in) and none for a code the system
// does not know; the colour-profile folder in folder form, the system's
// colour folder of the data folders.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "src/app/printing/PrintSystem.h"
#include "src/app/tests/printing/PrintingTestSupport.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "win32/WinError.h"

TEST(PrintSystem, SystemErrorsHaveTheSystemsTextAndUnknownCodesNone) {
  const CString missing = RKFormatSystemMessage(plat::Win32ErrorFromErrno(ENOENT));
  EXPECT_EQ(printtest::Utf8(missing), "The system cannot find the file specified.\r\n");
  const CString denied = RKFormatSystemMessage(plat::Win32ErrorFromErrno(EACCES));
  EXPECT_EQ(printtest::Utf8(denied), "Access is denied.\r\n");
  EXPECT_TRUE(RKFormatSystemMessage(0x7FFF1234u).IsEmpty());
}

TEST(PrintSystem, TheColourProfileFolderIsTheDataFoldersColourFolderInFolderForm) {
  testsupport::TestFolder folder;
  std::filesystem::create_directories(folder.Posix("share/color/icc"));
  std::optional<testsupport::ScopedEnv> data;
  data.emplace("XDG_DATA_DIRS", folder.Posix("share").c_str());
  EXPECT_EQ(printtest::Utf8(RKGetColorProfileFolder()), printtest::Utf8(folder.Win(u"share\\color\\icc\\").c_str()));
}
