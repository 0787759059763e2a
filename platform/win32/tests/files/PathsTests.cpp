/*
 * Checks how paths are mapped between Windows and POSIX through a table that pairs drives and
 * network shares with POSIX folders. On the way to POSIX, a path is first normalised against the
 * current folder, then matched to a table entry, and its names are looked up on disk without
 * regard to case. On the way back, the entry with the longest matching folder decides. The table
 * and the current folder outlast a single call, so tests that need a certain one set it first. The
 * table given in the environment is read only once, at first use, and therefore needs a fresh
 * process to be tested.
 */
#include "win32/Paths.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "support/PathTestSupport.h"
#include "win32/WinError.h"

using pathtest::U8;

namespace {

namespace fs = std::filesystem;

class Paths : public pathtest::TempFolderTest {};

// ---- The drive table ----

TEST_F(Paths, TableParsesDrivesAndSharesWithCFirst) {
  // Entries are brought to one shape: the drive letter in upper case, no backslash after it, no
  // doubled or trailing slash in the folder. C: is not in the text, so it is put in front as the
  // root. A root is stored as an empty string, which lets "/x" be appended to it just as to
  // "/mnt/data".
  ASSERT_TRUE(plat::SetDriveTableForTesting(uR"(d:=/mnt/data/;\\nas\photos=/mnt//nas;E:\=/)"));
  auto t = plat::DriveTable();
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(U8(t[0].windows), "C:");
  EXPECT_EQ(t[0].posix, "");
  EXPECT_EQ(U8(t[1].windows), "D:");
  EXPECT_EQ(t[1].posix, "/mnt/data");
  EXPECT_EQ(U8(t[2].windows), R"(\\nas\photos)");
  EXPECT_EQ(t[2].posix, "/mnt/nas");
  EXPECT_EQ(U8(t[3].windows), "E:");
  EXPECT_EQ(t[3].posix, "");

  // A C: entry in the text takes the place of the implied one, so the count is one and not two.
  ASSERT_TRUE(plat::SetDriveTableForTesting(u"C:=/mnt/c"));
  t = plat::DriveTable();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].posix, "/mnt/c");

  // Empty text is a valid table, in contrast to a malformed one, and leaves C: alone.
  ASSERT_TRUE(plat::SetDriveTableForTesting(u""));
  EXPECT_EQ(plat::DriveTable().size(), 1u);
}

TEST_F(Paths, MalformedTableIsRefusedAndChangesNothing) {
  // This known table is what each refused text below must leave in force.
  ASSERT_TRUE(plat::SetDriveTableForTesting(u"D:=/mnt/data"));
  const char16_t* bad[] = {
      u"D:/mnt/data",           // no '='
      u"D:=mnt/data",           // relative POSIX side
      u"DD:=/x",                // not a drive
      uR"(\\nas=/x)",           // share missing
      uR"(\\nas\a\b=/x)",       // more than server and share
      u"D:=/a;d:=/b",           // the same drive twice
      u"C:=/a;C:=/b",
      u"D:=/a/../b",            // dot-dot in the folder
      u"1:=/x",
      u"D:=",
  };
  for (const char16_t* tableText : bad) {
    EXPECT_FALSE(plat::SetDriveTableForTesting(tableText)) << U8(tableText);
    auto t = plat::DriveTable();
    // Two entries are the implied C: and the D: set above. Some bad texts start with a good entry,
    // as "D:=/a;d:=/b" does, so this also shows that no part of a refused text is taken over.
    ASSERT_EQ(t.size(), 2u) << U8(tableText);
    EXPECT_EQ(t[1].posix, "/mnt/data");
  }
}

// The table from ORVIDA_DRIVES is read at first use, so it is checked in a
// child process that starts with the variable set.
int RunChild(const char* drives, const char* expect) {
  // The fork alone would carry over a table this process may have read already. The exec that
  // follows starts the program anew, with nothing read yet.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("ORVIDA_DRIVES", drives, 1);
    ::setenv("ORVIDA_PATHS_CHILD", expect, 1);
    // The child prints a test report of its own, which would otherwise land in the middle of this
    // one. If the exec fails, the child leaves with 127, which no caller takes for a pass.
    int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
    ::execl("/proc/self/exe", "win32_tests", "--gtest_filter=PathsChild.*", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The exit code is 0 when the child's tests pass. A child ended by a signal has no exit code and
  // gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PathsChild, TableFromTheEnvironment) {
  // Only RunChild sets this variable, so an ordinary run of all tests skips the checks. The filter
  // passed to the child keeps other suites out, and none of them can set a table before the call
  // below reads it.
  const char* expect = std::getenv("ORVIDA_PATHS_CHILD");
  if (!expect) GTEST_SKIP() << "runs in the child of PathsEnvironment.TableIsReadAtFirstUse";
  auto t = plat::DriveTable();
  if (std::string(expect) == "valid") {
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(U8(t[1].windows), "D:");
    EXPECT_EQ(t[1].posix, "/mnt/data");
    EXPECT_EQ(U8(t[2].windows), R"(\\nas\photos)");
    // Mapping a path shows that the table read from the environment is used and not just listed.
    EXPECT_EQ(plat::ToPosixPath(uR"(\\NAS\photos\a.jpg)"), "/mnt/nas/a.jpg");
  } else {
    ASSERT_EQ(t.size(), 1u);  // a malformed table maps C: only
    EXPECT_EQ(U8(t[0].windows), "C:");
  }
}

TEST(PathsEnvironment, TableIsReadAtFirstUse) {
  // The second argument picks the branch of the child's test: "valid" expects three entries, and
  // other text expects C: alone.
  EXPECT_EQ(RunChild(R"(D:=/mnt/data;\\nas\photos=/mnt/nas)", "valid"), 0);
  EXPECT_EQ(RunChild("D:=relative", "malformed"), 0);
}

// ---- Normalisation ----

TEST_F(Paths, NormalizeFollowsGetFullPathNameRules) {
  // Relative and drive-relative cases below build on this folder. "c:rel" takes it over together
  // with its capital letter, while "D:rel" starts at the root of D: because the current folder is
  // on another drive.
  ASSERT_TRUE(plat::SetCurrentFolder(uR"(C:\tmp)"));
  // Dots and spaces are dropped at the end of the last name only: "C:\a \b. \..c\c.." loses just
  // its final dots. A last name made of nothing else vanishes and leaves its separator, so
  // "C:\a\..." gives "C:\a\". Going up stops at the drive root or at the share, as
  // "\\server\share\x\..\..\y" gives "\\server\share\y". A trailing separator is kept, and so is
  // the case of the drive letter.
  struct Case {
    std::u16string_view in;
    const char* out;
  } const cases[] = {
      {uR"(C:\a\b)", R"(C:\a\b)"},
      {uR"(c:\a\b\)", R"(c:\a\b\)"},
      {uR"(C:\a \b. \..c\c..)", R"(C:\a \b. \..c\c)"},
      {uR"(C:\a \b. \..c\c)", R"(C:\a \b. \..c\c)"},
      {uR"(C:\a\\b)", R"(C:\a\b)"},
      {uR"(C:\a\b\\)", R"(C:\a\b\)"},
      {uR"(C:\\)", R"(C:\)"},
      {uR"(C:\a/b)", R"(C:\a\b)"},
      {uR"(C:\a\..\)", R"(C:\)"},
      {uR"(C:\a\ )", R"(C:\a\)"},
      {uR"(C:\a\b )", R"(C:\a\b)"},
      {u"c:/a//b/", R"(c:\a\b\)"},
      {uR"(C:\a\.\b\..\c)", R"(C:\a\c)"},
      {uR"(C:\.\a\.\b)", R"(C:\a\b)"},
      {uR"(C:\.a\..b\...c\.d)", R"(C:\.a\..b\...c\.d)"},
      {uR"(C:\a.\b \c)", R"(C:\a.\b \c)"},
      {uR"(C:\...\x)", R"(C:\...\x)"},
      {uR"(C:\..\..\a)", R"(C:\a)"},
      {uR"(C:\a\b\..)", R"(C:\a)"},
      {uR"(C:\a\b\..\)", R"(C:\a\)"},
      {uR"(C:\a\.)", R"(C:\a)"},
      {uR"(C:\)", R"(C:\)"},
      {uR"(C:\..)", R"(C:\)"},
      {uR"(C:\a\file.txt. . )", R"(C:\a\file.txt)"},
      {uR"(C:\a\dir.\x)", R"(C:\a\dir.\x)"},
      {uR"(C:\a\...)", R"(C:\a\)"},
      {uR"(C:\a\name \)", R"(C:\a\name \)"},
      {uR"(\\server\share\x\..\..\y)", R"(\\server\share\y)"},
      {uR"(\\server\share)", R"(\\server\share)"},
      {uR"(\\server\share\)", R"(\\server\share\)"},
      {uR"(\\server\share\..)", R"(\\server\share\)"},
      {u"//server/share/a", R"(\\server\share\a)"},
      {uR"(\\?\C:\a\..\b)", R"(C:\b)"},
      {uR"(\\?\UNC\server\share\a)", R"(\\server\share\a)"},
      {uR"(rel\x)", R"(C:\tmp\rel\x)"},
      {uR"(..\x)", R"(C:\x)"},
      {uR"(..\..\..\x)", R"(C:\x)"},
      {uR"(\x)", R"(C:\x)"},
      {u".", R"(C:\tmp)"},
      {u"C:", R"(C:\tmp)"},
      {u"c:rel", R"(C:\tmp\rel)"},
      {u"D:rel", R"(D:\rel)"},
      {u"D:", R"(D:\)"},
      {uR"(\\server)", ""},
      {uR"(\\server\)", ""},
      {uR"(\\)", ""},
      {uR"(\\\server\share)", ""},
      {uR"(\\?\)", ""},
      {u"", ""},
      {std::u16string_view(u"C:\\a\0b", 6), ""},
  };
  // An empty result means that the text is no usable path, such as a server without a share or a
  // path with a zero unit inside. That last case gives its length, 6, so that the zero does not
  // end it.
  for (const Case& c : cases) EXPECT_EQ(U8(plat::NormalizeWindowsPath(c.in)), c.out) << U8(c.in);
}

TEST_F(Paths, RootedAndRelativePathsFollowAUncCurrentFolder) {
  // The folder must exist on disk, because setting the current folder fails for one that does not.
  fs::create_directories(P("share/sub"));
  ASSERT_TRUE(plat::SetDriveTableForTesting(u"\\\\nas\\photos=" + plat::FromUtf8(P("share"))));
  ASSERT_TRUE(plat::SetCurrentFolder(uR"(\\NAS\Photos\sub)"));
  // The folder is kept as it was given, not in the lower case of the table.
  EXPECT_EQ(U8(plat::CurrentFolder()), R"(\\NAS\Photos\sub)");
  EXPECT_EQ(U8(plat::NormalizeWindowsPath(u"x")), R"(\\NAS\Photos\sub\x)");
  // With a share as current folder, a leading backslash means the root of that share, not of C:.
  EXPECT_EQ(U8(plat::NormalizeWindowsPath(uR"(\x)")), R"(\\NAS\Photos\x)");
  // The first step up leaves sub, and the second is stopped at the share.
  EXPECT_EQ(U8(plat::NormalizeWindowsPath(uR"(..\..\x)")), R"(\\NAS\Photos\x)");
}

// ---- Windows -> POSIX ----

TEST_F(Paths, ToPosixMapsDrivesAndSharesCaseInsensitively) {
  fs::create_directories(P("d"));
  fs::create_directories(P("nas"));
  std::u16string t = plat::FromUtf8(P());
  ASSERT_TRUE(plat::SetDriveTableForTesting(u"D:=" + t + u"/d;\\\\nas\\photos=" + t + u"/nas"));
  // Nothing of this path needs to exist: names that are not found on disk are passed on as given.
  EXPECT_EQ(plat::ToPosixPath(uR"(C:\no-such-dir-xyz\a.jpg)"), "/no-such-dir-xyz/a.jpg");
  EXPECT_EQ(plat::ToPosixPath(uR"(C:\)"), "/");
  EXPECT_EQ(plat::ToPosixPath(uR"(d:\x\y.txt)"), P("d/x/y.txt"));
  // The root of a mapped drive is the folder itself, without the trailing slash that the backslash
  // might suggest.
  EXPECT_EQ(plat::ToPosixPath(uR"(D:\)"), P("d"));
  EXPECT_EQ(plat::ToPosixPath(uR"(\\NAS\Photos\a\..\b)"), P("nas/b"));
  EXPECT_EQ(plat::ToPosixPath(uR"(\\nas\photos)"), P("nas"));

  // The server and the share must both match, so knowing \\nas is not enough for \\nas\other.
  EXPECT_EQ(plat::ToPosixPath(uR"(E:\x)"), std::nullopt);
  EXPECT_EQ(plat::ToPosixPath(uR"(\\nas\other\x)"), std::nullopt);
  EXPECT_EQ(plat::ToPosixPath(uR"(\\other\photos\x)"), std::nullopt);
  // MapWindowsPath tells the reasons apart where ToPosixPath only gives none: an unmapped drive is
  // a path not found, an unmapped share a bad network path, and a server alone an invalid name.
  // The two null arguments show that the error can be asked for without the result.
  EXPECT_EQ(plat::MapWindowsPath(uR"(E:\x)", nullptr, nullptr), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(plat::MapWindowsPath(uR"(\\nas\other)", nullptr, nullptr), ERROR_BAD_NETPATH);
  EXPECT_EQ(plat::MapWindowsPath(u"", nullptr, nullptr), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(plat::MapWindowsPath(uR"(\\server)", nullptr, nullptr), ERROR_INVALID_NAME);
}

TEST_F(Paths, NamesWindowsForbidsHaveNoPosixForm) {
  const char16_t loneSurrogate[] = {u'C', u':', u'\\', 0xD800, u'x', 0};
  const char16_t loneLowSurrogate[] = {u'C', u':', u'\\', u'x', 0xDC00, 0};
  // The second colon in "C:\a\b:c\d" is refused, though the one after the drive letter is not.
  std::u16string_view bad[] = {uR"(C:\a\b?c)", uR"(C:\a\b*)", uR"(C:\a\x<y)", uR"(C:\a\x>y)", uR"(C:\a\b|c)",
                               uR"(C:\a\"q")", uR"(C:\a\b:c\d)", u"C:\\a\\\x01", u"C:\\a\\b\x1f", loneSurrogate,
                               loneLowSurrogate};
  for (std::u16string_view p : bad) {
    EXPECT_EQ(plat::ToPosixPath(p), std::nullopt) << U8(p);
    EXPECT_EQ(plat::MapWindowsPath(p, nullptr, nullptr), ERROR_INVALID_NAME) << U8(p);
  }
}

TEST_F(Paths, MissingCaseIsResolvedOneComponentAtATime) {
  fs::create_directories(P("Photos/Summer"));
  pathtest::WriteText(P("Photos/Summer/IMG_01.JPG"), "x");
  pathtest::WriteText(P("Photos/\xC3\x84hnlich.txt"), "x");  // "Ähnlich.txt"

  // Each component differs in case from the one on disk, so each has to be found by searching its
  // folder.
  EXPECT_EQ(plat::ToPosixPath(W(uR"(photos\SUMMER\img_01.jpg)")), P("Photos/Summer/IMG_01.JPG"));
  EXPECT_EQ(plat::ToPosixPath(W(uR"(Photos\Summer\IMG_01.JPG)")), P("Photos/Summer/IMG_01.JPG"));
  // From the first missing component on, the rest is kept as given.
  EXPECT_EQ(plat::ToPosixPath(W(uR"(PHOTOS\summer\New\File.txt)")), P("Photos/Summer/New/File.txt"));
  // Only the folder is found here. The new file takes the folder's true spelling and keeps its
  // own.
  EXPECT_EQ(plat::ToPosixPath(W(uR"(photos\new.jpg)")), P("Photos/new.jpg"));
  // Case folding beyond ASCII.
  EXPECT_EQ(plat::ToPosixPath(W(u"photos\\\u00E4HNLICH.TXT")), P("Photos/\xC3\x84hnlich.txt"));
  // A folder beyond ASCII with names below it, as they are and in other cases.
  fs::create_directories(P("Photos/\xC3\x84hnlich/Sub"));
  pathtest::WriteText(P("Photos/\xC3\x84hnlich/Sub/X.txt"), "x");
  EXPECT_EQ(plat::ToPosixPath(W(u"Photos\\\u00C4hnlich\\Sub\\X.txt")), P("Photos/\xC3\x84hnlich/Sub/X.txt"));
  EXPECT_EQ(plat::ToPosixPath(W(u"Photos\\\u00C4hnlich\\Sub\\x.TXT")), P("Photos/\xC3\x84hnlich/Sub/X.txt"));
  EXPECT_EQ(plat::ToPosixPath(W(u"PHOTOS\\\u00E4HNLICH\\sub\\x.TXT")), P("Photos/\xC3\x84hnlich/Sub/X.txt"));
  EXPECT_EQ(plat::ToPosixPath(W(u"photos\\\u00E4hnlich\\SUB\\New\\y.txt")), P("Photos/\xC3\x84hnlich/Sub/New/y.txt"));
}

TEST_F(Paths, AmbiguousCasePrefersTheExactNameElseTheFirstByBytes) {
  // The three names differ only in case, so this test needs a file system that tells them apart.
  fs::create_directories(P("amb/ABC"));
  fs::create_directories(P("amb/abc"));
  fs::create_directories(P("amb/aBc"));
  pathtest::WriteText(P("amb/\xff\xfe.txt"), "not UTF-8");  // must be skipped, not matched
  EXPECT_EQ(plat::ToPosixPath(W(uR"(amb\abc)")), P("amb/abc"));
  EXPECT_EQ(plat::ToPosixPath(W(uR"(amb\aBc)")), P("amb/aBc"));
  // No folder is called "Abc". Of the three that match, "ABC" comes first by bytes, since 'B' (42)
  // is below 'b' (62) and 'A' (41) is below 'a' (61).
  EXPECT_EQ(plat::ToPosixPath(W(uR"(amb\Abc)")), P("amb/ABC"));
  // Decoding the invalid name loosely would give just these two replacement characters. They must
  // instead stand for themselves, as the bytes EF BF BD twice.
  EXPECT_EQ(plat::ToPosixPath(W(u"amb\\\uFFFD\uFFFD.txt")), P("amb/\xEF\xBF\xBD\xEF\xBF\xBD.txt"));
}

// ---- POSIX -> Windows ----

TEST_F(Paths, ToWindowsTakesTheLongestPrefixOnComponentBoundaries) {
  // The folder of E: lies inside that of D:, so a path below /srv/d/e fits both entries, and C: as
  // well.
  ASSERT_TRUE(plat::SetDriveTableForTesting(u"D:=/srv/d;E:=/srv/d/e;\\\\nas\\photos=/mnt/nas"));
  // A folder matches only up to a slash or the end, so "/srv/d/ex" belongs to D: and not to E:.
  // Dots are resolved before an entry is chosen: "/srv/d/../x" is /srv/x and falls to C:. A mapped
  // folder itself becomes the root of its drive, with a backslash.
  struct Case {
    const char* in;
    std::optional<std::string> out;
  } const cases[] = {
      {"/srv/d/e/f", R"(E:\f)"},
      {"/srv/d/ex", R"(D:\ex)"},
      {"/srv/d", R"(D:\)"},
      {"/srv/d/e", R"(E:\)"},
      {"/srv/dd", R"(C:\srv\dd)"},
      {"/mnt/nas/2024/a.jpg", R"(\\nas\photos\2024\a.jpg)"},
      {"/usr/bin", R"(C:\usr\bin)"},
      {"/usr/bin/", R"(C:\usr\bin\)"},
      {"/", R"(C:\)"},
      {"//usr/./lib/../bin", R"(C:\usr\bin)"},
      {"/srv/d/../x", R"(C:\srv\x)"},
      {"/home/\xC3\xA4", "C:\\home\\\xC3\xA4"},
      {"relative/x", std::nullopt},
      {"", std::nullopt},
      // Names Windows refuses take their escaped form (NameForms below).
      {"/a/b\\c", "C:\\a\\b\uF05Cc"},
      {"/a/b:c/", "C:\\a\\b\uF03Ac\\"},
      {"/a/b.", "C:\\a\\b\uF02E"},
  };
  for (const Case& c : cases) {
    auto w = plat::ToWindowsPath(c.in);
    if (c.out)
      EXPECT_EQ(w ? U8(*w) : "(none)", *c.out) << c.in;
    else
      EXPECT_FALSE(w.has_value()) << c.in;
  }
}

TEST_F(Paths, RemappedCLeavesTheRestOfTheTreeWithoutWindowsForm) {
  ASSERT_TRUE(plat::SetDriveTableForTesting(u"C:=/mnt/c"));
  EXPECT_EQ(plat::ToPosixPath(uR"(C:\x)"), "/mnt/c/x");
  EXPECT_EQ(U8(plat::ToWindowsPath("/mnt/c/x").value_or(u"")), R"(C:\x)");
  // The implied C: covers the whole tree, but this C: covers /mnt/c only, and no other entry takes
  // /etc.
  EXPECT_FALSE(plat::ToWindowsPath("/etc").has_value());
}

TEST_F(Paths, UnicodeNamesRoundTrip) {
  // The name mixes letters of two bytes with a character of four, which becomes a surrogate pair
  // in UTF-16.
  std::string name = P("\xC3\x84hnlich \xCE\xA9mega \xF0\x9F\x93\xB7.jpg");
  pathtest::WriteText(name, "x");
  auto w = plat::ToWindowsPath(name);
  ASSERT_TRUE(w);
  EXPECT_EQ(plat::ToPosixPath(*w), name);
}

// ---- Current folder ----

TEST_F(Paths, CurrentFolderIsKeptWithoutChangingTheProcessDirectory) {
  fs::create_directories(P("sub/deeper"));
  pathtest::WriteText(P("file.txt"), "x");
  // Kept to compare at the end: the current folder is a value of this layer, and the directory of
  // the process must stay where it is.
  char before[4096];
  ASSERT_NE(::getcwd(before, sizeof before), nullptr);

  ASSERT_TRUE(plat::SetCurrentFolder(W()));
  EXPECT_EQ(plat::CurrentFolder(), W());
  ASSERT_TRUE(plat::SetCurrentFolder(u"SUB\\"));  // relative, other case, trailing backslash
  // The folder keeps the spelling it was set with and loses only the backslash. The spelling on
  // disk comes in when a path is mapped, as the next line shows.
  EXPECT_EQ(plat::CurrentFolder(), W(u"SUB"));
  EXPECT_EQ(plat::ToPosixPath(u"deeper"), P("sub/deeper"));
  ASSERT_TRUE(plat::SetCurrentFolder(uR"(C:\)"));
  // At a drive root the backslash stays, since "C:" alone would mean the current folder on that
  // drive.
  EXPECT_EQ(U8(plat::CurrentFolder()), R"(C:\)");

  char after[4096];
  ASSERT_NE(::getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(before, after);
}

TEST_F(Paths, SetCurrentFolderRefusesWhatIsNotAFolder) {
  pathtest::WriteText(P("file.txt"), "x");
  ASSERT_TRUE(plat::SetCurrentFolder(W()));
  // The error tells how far the path led: only the last name missing, a folder before it missing,
  // something there that is no folder, a drive without a mapping, or a name that is not allowed.
  struct Case {
    std::u16string path;
    DWORD error;
  } const cases[] = {
      {W(u"missing"), ERROR_FILE_NOT_FOUND},
      {W(uR"(missing\deeper)"), ERROR_PATH_NOT_FOUND},
      {W(u"file.txt"), ERROR_DIRECTORY},
      {uR"(Q:\)", ERROR_PATH_NOT_FOUND},
      {uR"(C:\a?b)", ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) {
    // Cleared so that an error left by the case before cannot pass for this one.
    SetLastError(0);
    EXPECT_FALSE(plat::SetCurrentFolder(c.path)) << U8(c.path);
    EXPECT_EQ(GetLastError(), c.error) << U8(c.path);
    // A refused call must leave the folder set before the loop in place.
    EXPECT_EQ(plat::CurrentFolder(), W());
  }
}

TEST_F(Paths, CurrentDirectoryWin32BufferProtocol) {
  ASSERT_TRUE(SetCurrentDirectoryW(W().c_str()));
  DWORD len = static_cast<DWORD>(W().size());
  // A buffer that is too small gives the size needed with the terminator. A call that succeeds
  // gives the length without it, so the caller can tell the two apart.
  EXPECT_EQ(GetCurrentDirectoryW(0, nullptr), len + 1);
  // The filler shows whether a call wrote into the buffer: a refused one must leave the first '#'
  // standing.
  std::u16string buf(len + 8, u'#');
  EXPECT_EQ(GetCurrentDirectoryW(len, buf.data()), len + 1);  // no room for the terminator
  EXPECT_EQ(buf[0], u'#');
  // Room for len + 1 units is the smallest that works.
  EXPECT_EQ(GetCurrentDirectoryW(len + 1, buf.data()), len);
  EXPECT_EQ(std::u16string(buf.c_str()), W());

  SetLastError(0);
  EXPECT_FALSE(SetCurrentDirectoryW(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(SetCurrentDirectoryW(W(u"nope").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Paths, MissingPathErrorTellsWhetherTheFolderExists) {
  fs::create_directories(P("dir"));
  EXPECT_EQ(plat::MissingPathError(W(u"dir\\missing.txt")), ERROR_FILE_NOT_FOUND);
  // The folder is looked up without regard to case here too, so DIR counts as existing.
  EXPECT_EQ(plat::MissingPathError(W(u"DIR\\missing.txt")), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(plat::MissingPathError(W(u"nodir\\missing.txt")), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(plat::MissingPathError(uR"(Q:\x)"), ERROR_PATH_NOT_FOUND);
}

// A thread that mapped paths before another set the table maps by the new
// one from its next path on.
TEST_F(Paths, AThreadMapsByATableSetSinceItsLastPath) {
  ASSERT_TRUE(plat::SetDriveTableForTesting(u"D:=/one"));
  // The steps are 0 until the thread has mapped once, 1 until the table is replaced, and 2 after
  // that. Each wait blocks only while the value is still the one it names, so a change made before
  // the wait begins is not missed.
  std::atomic<int> step{0};
  // Written by the thread and read here only after join, so they need no lock.
  std::optional<std::string> before, after;
  std::thread mapper([&] {
    before = plat::ToPosixPath(uR"(D:\x)");
    step = 1;
    step.notify_all();
    // The second mapping must not start before the new table is set. Without this wait it might
    // still see the old one rightly, and the test would prove nothing.
    step.wait(1);
    after = plat::ToPosixPath(uR"(D:\x)");
  });
  step.wait(0);
  ASSERT_TRUE(plat::SetDriveTableForTesting(u"D:=/two"));
  step = 2;
  step.notify_all();
  mapper.join();
  EXPECT_EQ(before, "/one/x");
  EXPECT_EQ(after, "/two/x");
}

TEST_F(Paths, TableCanBeReplacedWhileOtherThreadsMapPaths) {
  std::atomic<bool> stop{false};
  std::thread mapper([&] {
    while (!stop) {
      auto p = plat::ToPosixPath(uR"(D:\x)");
      // Until the loop below sets its first table, D: may have no mapping, so an empty result is
      // no failure.
      if (p) {
        // A mapping uses either the old table or the new one as a whole. A mixture of both would
        // show as some other path.
        EXPECT_TRUE(*p == "/one/x" || *p == "/two/x") << *p;
      }
      // What this gives depends on the table of the moment, so it is not compared. It is called to
      // have lookups in the other direction run during the replacements too.
      plat::ToWindowsPath("/one/x");
    }
  });
  for (int i = 0; i < 2000; ++i) ASSERT_TRUE(plat::SetDriveTableForTesting(i % 2 ? u"D:=/one" : u"D:=/two"));
  // The thread runs until it sees this, so it must be set before the join.
  stop = true;
  mapper.join();
}

}  // namespace
