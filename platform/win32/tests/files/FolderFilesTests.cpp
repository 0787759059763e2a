// The names of a folder's files without their status: the files a listing
// of "*.*" gives, in its order, for folders of every kind of entry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/PathTestSupport.h"
#include "win32/FileApi.h"
#include "win32/FolderFiles.h"
#include "win32/TextConv.h"

using pathtest::U8;
using pathtest::WriteText;

namespace {

// Gives the tests a second source to compare with: the same folder read through FindFirstFileW and
// FindNextFileW.
class FolderFiles : public pathtest::TempFolderTest {
 protected:
  // The names of the entries FindFirstFileW lists under "*.*" that are not folders, in its order.
  std::vector<std::string> FilesListed(const std::u16string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW((folder + u"\\*.*").c_str(), &d);
    // A folder that cannot be listed gives an empty list here, the same as a folder without files.
    if (h == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileW already delivers the first entry, so it is looked at before FindNextFileW is
    // asked for another.
    do
      if (!(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(U8(d.cFileName));
    while (FindNextFileW(h, &d));
    FindClose(h);
    return names;
  }
};

// Every case is checked against a written list and against a live listing, so the two ways of
// reading a folder cannot drift apart unnoticed.
TEST_F(FolderFiles, TheFilesOfAListingInItsOrder) {
  const struct {
    const char* what;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    // link name and what it leads to, relative to its folder
    std::vector<std::pair<std::string, std::string>> links;
    // The order is part of the expectation. "10.jpg" comes before "9.jpg" because characters are
    // compared, not numbers. "noext" comes before "_x", which fits comparing capitals: N is 0x4E
    // and the underscore 0x5F, while a small n would be 0x6E.
    std::vector<std::string> expected;
  } cases[] = {
      {"files of several cases and scripts beside a folder",
       {"b.jpg", "A.JPG", "a.jpg", "_x", "10.jpg", "9.jpg", "\xC3\x84x.jpg", "\xC3\xA4.jpg", ".hidden", "noext"},
       {"Sub"},
       {},
       {".hidden", "10.jpg", "9.jpg", "A.JPG", "a.jpg", "b.jpg", "noext", "_x", "\xC3\xA4.jpg", "\xC3\x84x.jpg"}},
      {"links count as what they lead to",
       {"file"},
       {"dir"},
       {{"near", "file"}, {"dirlink", "dir"}, {"dangling", "gone"}, {"chain", "dirlink"}},
       {"dangling", "file", "near"}},
      {"names Windows refuses are listed in their escaped form",
       {"a:b", "c\\d", "e.", "fine.jpg"},
       {},
       {},
       {"a\uF03Ab", "c\uF05Cd", "e\uF02E", "fine.jpg"}},
      {"an empty folder", {}, {}, {}, {}},
  };
  // Numbers the folders case0, case1 and so on, so that no case sees the files of another.
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = "case" + std::to_string(run++);
    std::filesystem::create_directory(P(folder));
    for (const std::string& name : c.files) WriteText(P(folder + "/" + name), "x");
    for (const std::string& name : c.folders) std::filesystem::create_directory(P(folder + "/" + name));
    for (const auto& [name, to] : c.links) ASSERT_EQ(::symlink(to.c_str(), P(folder + "/" + name).c_str()), 0);
    const std::u16string windows = W(plat::FromUtf8(folder));
    // A trailing backslash on the folder must make no difference.
    for (const std::u16string& given : {windows, windows + u"\\"}) {
      // The result starts out with old text and one old name. A call that added to it instead of
      // replacing it would give a name too many, even for the empty folder.
      plat::FolderFileNames listed{u"left over", {{0, 4}}};
      EXPECT_TRUE(plat::ListFolderFileNames(given, listed));
      std::vector<std::string> text;
      for (size_t at = 0; at < listed.names.size(); ++at) text.push_back(U8(std::u16string(listed.Name(at))));
      EXPECT_EQ(text, c.expected);
      EXPECT_EQ(text, FilesListed(windows));
    }
  }
}

// A missing folder, a file and an empty path all have to fail, and the failure has to clear both
// the old names and the old text.
TEST_F(FolderFiles, AFolderThatCannotBeListedHasNoNames) {
  WriteText(P("file"), "x");
  for (const std::u16string& folder : {W(u"missing"), W(u"file"), std::u16string()}) {
    plat::FolderFileNames listed{u"left over", {{0, 4}}};
    EXPECT_FALSE(plat::ListFolderFileNames(folder, listed)) << U8(folder);
    EXPECT_TRUE(listed.names.empty() && listed.text.empty()) << U8(folder);
  }
}

}  // namespace
