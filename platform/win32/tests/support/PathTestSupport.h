#pragma once
// A real temporary folder per test, seen both as a POSIX and a Windows path,
// with the drive table and the current folder put back afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/TextTestSupport.h"
#include "testsupport/DriveTable.h"
#include "testsupport/FileBytes.h"
#include "testsupport/TestFolder.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace pathtest {

using texttest::U8;

inline void WriteText(const std::string& posix, const std::string& content) {
  std::ofstream out(posix, std::ios::binary | std::ios::trunc);
  out << content;
  ASSERT_TRUE(out.good()) << posix;
}

inline std::string ReadText(const std::string& posix) {
  return testsupport::FileBytes(posix);
}

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedCurrent_ = plat::CurrentFolder();
    drives_.emplace();
    ASSERT_TRUE(drives_->ok());
    folder_ = std::make_unique<testsupport::TestFolder>();
    posix_ = folder_->Posix().string();
    win_ = folder_->Win();
  }
  void TearDown() override {
    folder_.reset();
    drives_.reset();
    plat::SetCurrentFolder(savedCurrent_);
  }
  // The Windows / POSIX path of a name inside the folder ("" for the folder).
  std::u16string W(std::u16string_view rel = {}) const {
    return rel.empty() ? win_ : win_ + u"\\" + std::u16string(rel);
  }
  std::string P(std::string_view rel = {}) const {
    return rel.empty() ? posix_ : posix_ + "/" + std::string(rel);
  }
  // Directory entries, sorted.
  std::vector<std::string> List(std::string_view rel = {}) const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(P(rel))) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::optional<testsupport::ScopedDriveTable> drives_;
  std::unique_ptr<testsupport::TestFolder> folder_;
  std::string posix_;
  std::u16string win_;
  std::u16string savedCurrent_;
};

}  // namespace pathtest
