#include "base/VXWinSecurity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "testsupport/TestFolder.h"
#include "win32/Security.h"

namespace {

// The access ACL as getfacl shows it, without comments, one entry a line.
std::string Getfacl(const std::string& path, bool defaults = false) {
  const std::string cmd =
      std::string("getfacl --omit-header --numeric ") + (defaults ? "--default " : "") + "'" + path + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(cmd.c_str(), "r"), ::pclose);
  std::string out;
  std::array<char, 256> buf;
  while (p && fgets(buf.data(), buf.size(), p.get())) {
    std::string line(buf.data());
    if (line != "\n") out += line;
  }
  return out;
}

}  // namespace

TEST(VXWinSecurity, GrantingReplacesTheAccountsEntriesAndKeepsTheOthers) {
  testsupport::TestFolder folder;
  folder.Write("a.jpg", "x");
  const std::string path = folder.Posix("a.jpg");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  VXWinSecurity security;
  EXPECT_EQ(security.AddAccessRights(folder.Win(u"a.jpg").c_str(), u"nobody", FILE_GENERIC_READ | FILE_GENERIC_WRITE),
            0u);
  EXPECT_EQ(Getfacl(path), "user::rw-\nuser:65534:rw-\ngroup::r--\nmask::rw-\nother::---\n");
  // A second grant for the same account replaces its entry.
  EXPECT_EQ(security.AddAccessRights(folder.Win(u"a.jpg").c_str(), u"nobody", FILE_GENERIC_READ), 0u);
  EXPECT_EQ(Getfacl(path), "user::rw-\nuser:65534:r--\ngroup::r--\nmask::r--\nother::---\n");
  // Everyone is the others' class.
  EXPECT_EQ(security.AddAccessRights(folder.Win(u"a.jpg").c_str(), nullptr, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE),
            0u);
  EXPECT_EQ(Getfacl(path), "user::rw-\nuser:65534:r--\ngroup::r--\nmask::r--\nother::r-x\n");
}

TEST(VXWinSecurity, FailuresReportTheStepsErrorAndChangeNothing) {
  testsupport::TestFolder folder;
  folder.Write("a.jpg", "x");
  const std::string before = Getfacl(folder.Posix("a.jpg"));
  VXWinSecurity security;
  EXPECT_EQ(security.AddAccessRights(folder.Win(u"a.jpg").c_str(), u"no-such-account-here", FILE_GENERIC_READ),
            static_cast<DWORD>(ERROR_NONE_MAPPED));
  EXPECT_EQ(Getfacl(folder.Posix("a.jpg")), before);
  EXPECT_EQ(security.AddAccessRights(folder.Win(u"missing.jpg").c_str(), u"nobody", FILE_GENERIC_READ),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(VXWinSecurity, AFoldersInheritableEntriesSurviveAGrant) {
  testsupport::TestFolder folder;
  const std::string path = folder.Posix();
  ASSERT_EQ(::system(("setfacl -d -m u:nobody:rx '" + path + "'").c_str()), 0);
  VXWinSecurity security;
  EXPECT_EQ(security.AddAccessRights(folder.Win().c_str(), u"root", FILE_ALL_ACCESS), 0u);
  EXPECT_NE(Getfacl(path, true).find("user:65534:r-x"), std::string::npos) << Getfacl(path, true);
  EXPECT_NE(Getfacl(path).find("user::rwx"), std::string::npos);
}
