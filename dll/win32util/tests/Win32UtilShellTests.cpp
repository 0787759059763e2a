/*
 * Checks that ShowFileProperties returns false and leaves 1155, the value of ERROR_NO_ASSOCIATION,
 * as last error.
 */
#include <gtest/gtest.h>

#include "testsupport/TestFolder.h"
#include "win32/WinError.h"
#include "win32util/Win32Util.h"

TEST(Win32UtilShell, FilePropertiesHaveNoDialog) {
  testsupport::TestFolder folder;
  EXPECT_FALSE(Win32Util::ShowFileProperties(nullptr, folder.Win()));
  EXPECT_EQ(GetLastError(), 1155u);
}
