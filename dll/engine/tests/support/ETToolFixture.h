#pragma once
// What the metadata driver's tests share: the tool folder the build made
// beside the test program, and small JPEG files with a comment.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testsupport/ChildScript.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace ettest {

inline std::string ToolPosix() { return testsupport::OwnProgramFolder() + "/exiftool/exiftool"; }

// The tool as the programs name it: the link in the build's tool folder, in Windows form.
inline std::u16string ToolPath() { return plat::ToWindowsPath(ToolPosix()).value_or(u""); }


// An 8 x 8 JPEG at relative (folders made), with that comment unless empty;
// its Windows path.
inline std::u16string MakeJpeg(const testsupport::TestFolder& folder, const std::string& relative,
                               const std::string& comment = {}) {
  const std::string file = folder.Posix(relative);
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  testsupport::ToolOutput({"vips", "black", file, "8", "8", "--bands", "3"});
  if (!comment.empty()) {
    const std::string text = folder.Posix("comment.txt");
    folder.Write("comment.txt", comment);
    testsupport::ToolOutput({"exiftool", "-q", "-overwrite_original", "-Comment<=" + text, file});
  }
  EXPECT_TRUE(std::filesystem::exists(file)) << file;
  std::u16string windows = plat::FromUtf8(relative);
  for (char16_t& c : windows)
    if (c == u'/') c = u'\\';
  return folder.Win(windows);
}

// A request reading the plain comment of each file, one command per file.
inline std::u16string CommentRequest(std::initializer_list<std::u16string> files) {
  std::u16string request;
  size_t k = 0;
  for (const std::u16string& f : files) {
    request += u"-Comment\r\n-b\r\n" + f + u"\r\n" + (++k == files.size() ? u"-execute9999\r\n" : u"-execute\r\n");
  }
  return request;
}

}  // namespace ettest
