// SHAddToRecentDocs over the desktop's recently-used.xbel in the test's
// data folder: a file joins the list with its URI, its content type and
// this program, a second use counts, other programs' entries stay, the
// folder is made for the user alone and nothing but the list is left in
// it; a list that cannot be read and calls without a usable path change
// nothing.
#include "win32/Shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"

namespace {

// The names in the folder.
std::set<std::string> RecentDocsNames(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The list's entry of the URI, from its opening to its end; empty when none.
std::string RecentDocsEntry(const std::string& list, const std::string& uri) {
  const size_t start = list.find("<bookmark href=\"" + uri + "\"");
  if (start == std::string::npos) return std::string();
  const size_t end = list.find("</bookmark>", start);
  return list.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

size_t RecentDocsCount(const std::string& list, const std::string& what) {
  size_t count = 0;
  for (size_t at = list.find(what); at != std::string::npos; at = list.find(what, at + 1)) ++count;
  return count;
}

}  // namespace

TEST(RecentDocs, AFileJoinsTheDesktopsRecentFilesWithItsTypeAndThisProgramBesideTheOthers) {
  testsupport::TestFolder folder;
  testsupport::ScopedEnv data("XDG_DATA_HOME", folder.Posix("data").c_str());
  folder.Write("Ferien \xC3\x9C.jpg", "x");
  folder.Write("db.rkd5", "x");
  const std::string photo = "file://" + folder.Posix().string() + "/Ferien%20%C3%9C.jpg";
  const std::string database = "file://" + folder.Posix().string() + "/db.rkd5";

  // The folder is made, for the user alone.
  SHAddToRecentDocs(SHARD_PATHW, folder.Win(u"Ferien \u00DC.jpg").c_str());
  struct stat st {};
  ASSERT_EQ(::stat(folder.Posix("data").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::string list = folder.Read("data/recently-used.xbel");
  std::string entry = RecentDocsEntry(list, photo);
  ASSERT_FALSE(entry.empty()) << list;
  EXPECT_NE(entry.find("<mime:mime-type type=\"image/jpeg\"/>"), std::string::npos) << entry;
  EXPECT_NE(entry.find("<bookmark:application name=\"win32_tests\""), std::string::npos) << entry;
  // Its command: the program's path quoted, then the file's URI (quoted once more by the format).
  EXPECT_NE(entry.find("/win32_tests&apos;\\&apos;&apos; %u&apos;\""), std::string::npos) << entry;
  EXPECT_NE(entry.find("count=\"1\""), std::string::npos) << entry;

  // Another program's entry, as the desktop's programs leave them.
  const std::string other =
      "  <bookmark href=\"file:///elsewhere/letter.txt\" added=\"2024-01-02T10:00:00Z\" "
      "modified=\"2024-01-02T10:00:00Z\" visited=\"2024-01-02T10:00:00Z\">\n    <info>\n      <metadata "
      "owner=\"http://freedesktop.org\">\n        <mime:mime-type type=\"text/plain\"/>\n        "
      "<bookmark:applications>\n          <bookmark:application name=\"Writer\" exec=\"&apos;writer %u&apos;\" "
      "modified=\"2024-01-02T10:00:00Z\" count=\"3\"/>\n        </bookmark:applications>\n      </metadata>\n    "
      "</info>\n  </bookmark>\n";
  const size_t close = list.rfind("</xbel>");
  ASSERT_NE(close, std::string::npos);
  folder.Write("data/recently-used.xbel", list.substr(0, close) + other + list.substr(close));

  SHAddToRecentDocs(SHARD_PATHW, folder.Win(u"Ferien \u00DC.jpg").c_str());
  SHAddToRecentDocs(SHARD_PATHW, folder.Win(u"db.rkd5").c_str());
  list = folder.Read("data/recently-used.xbel");
  EXPECT_EQ(RecentDocsCount(list, "<bookmark href="), 3u) << list;
  entry = RecentDocsEntry(list, photo);
  EXPECT_NE(entry.find("count=\"2\""), std::string::npos) << entry;
  EXPECT_EQ(RecentDocsCount(entry, "<bookmark:application "), 1u) << entry;
  entry = RecentDocsEntry(list, database);
  EXPECT_NE(entry.find("<mime:mime-type type=\"application/octet-stream\"/>"), std::string::npos) << entry;
  EXPECT_NE(entry.find("count=\"1\""), std::string::npos) << entry;
  entry = RecentDocsEntry(list, "file:///elsewhere/letter.txt");
  EXPECT_NE(entry.find("name=\"Writer\""), std::string::npos) << list;
  EXPECT_NE(entry.find("count=\"3\""), std::string::npos) << entry;
  // Written aside: only the list is left.
  EXPECT_EQ(RecentDocsNames(folder.Posix("data")), std::set<std::string>{"recently-used.xbel"});
}

TEST(RecentDocs, AListThatCannotBeReadAndCallsWithoutAUsablePathChangeNothing) {
  testsupport::TestFolder folder;
  testsupport::ScopedEnv data("XDG_DATA_HOME", folder.Posix("data").c_str());
  folder.Write("a.jpg", "x");
  // Without a usable path no list is made.
  const std::u16string photo = folder.Win(u"a.jpg");
  SHAddToRecentDocs(SHARD_PATHW, nullptr);
  SHAddToRecentDocs(SHARD_PIDL, photo.c_str());
  SHAddToRecentDocs(SHARD_PATHW, u"Q:\\unmapped\\a.jpg");
  EXPECT_FALSE(folder.Exists("data"));

  std::filesystem::create_directory(folder.Posix("data"));
  const std::string damaged = "<xbel version=\"1.0\"><bookmark href=";
  folder.Write("data/recently-used.xbel", damaged);
  SHAddToRecentDocs(SHARD_PATHW, photo.c_str());
  EXPECT_EQ(folder.Read("data/recently-used.xbel"), damaged);
  EXPECT_EQ(RecentDocsNames(folder.Posix("data")), std::set<std::string>{"recently-used.xbel"});
}
