#pragma once
// A UNC share mapped onto a test folder with a sub-folder "photos" and a file "file".
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "testsupport/DriveTable.h"
#include "testsupport/TestFolder.h"
#include "win32/Paths.h"

class Win32UtilUNC : public ::testing::Test {
 protected:
  void SetUp() override {
    drives_.emplace(u"\\\\server\\share=" + std::u16string(dir.Posix().u16string()));
    ASSERT_TRUE(drives_->ok());
    std::filesystem::create_directory(dir.Posix() / "photos");
    dir.Write("file", "x");
  }
  void TearDown() override { drives_.reset(); }
  testsupport::TestFolder dir;
  std::optional<testsupport::ScopedDriveTable> drives_;
};
