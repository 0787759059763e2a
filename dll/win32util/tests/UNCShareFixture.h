#pragma once
// A UNC share mapped onto a test folder with a sub-folder "photos" and a file "file".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testsupport/TestFolder.h"
#include "win32/Paths.h"

class Win32UtilUNC : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::SetDriveTable(u"\\\\server\\share=" + std::u16string(dir.Posix().u16string())));
    std::filesystem::create_directory(dir.Posix() / "photos");
    dir.Write("file", "x");
  }
  void TearDown() override { plat::SetDriveTable(u""); }
  testsupport::TestFolder dir;
};
