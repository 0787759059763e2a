/*
 * Checks how CRKURI turns a path or address into a stored text, a folder flag and a type, and how
 * its other forms are read back from them. A table drives the main checks row by row; further
 * tests cover copying, swapping, clearing and joining a file name to a folder. The ordering tests
 * share one mixed list, first to prove the rules of operator< and then to sort it. The last tests
 * put real files and folders on disk and ask IsLocal about them, on the root drive and through
 * mapped drives and shares.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dll/engine/tests/support/RecordDebugSort.h"
#include "engine/core/RKURI.h"
#include "testsupport/DriveTable.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

// One row holds the text and flag handed in, then the answer expected from each accessor. Rows are
// filled by position, so a new field has to be added to every row in the same place.
struct URICase {
  const char16_t* given;
  bool folder;
  const char16_t* stored;
  CRKURI::EType type;
  const char16_t* windowsPath;
  const char16_t* uriPath;
  const char16_t* path;
  // The drive with its colon, //server/share for a UNC name, or the host for http and ftp. The
  // rows with other schemes, https among them, expect an empty text.
  const char16_t* server;
  const char16_t* lastName;
  const char16_t* fileName;
  // The file name is split at its last dot, and the dot goes with the extension: x.tar.GZ gives
  // x.tar and .GZ, while .hidden gives an empty name part and .hidden as extension.
  const char16_t* namePart;
  const char16_t* extPart;
};

// given, folder | stored, type | WindowsPath, URIPath, Path, Server | LastName, FileName, NamePart, ExtPart
const URICase kURICases[] = {
    {u"C:\\Photos", true, u"file://C:/Photos/", CRKURI::eTypeFile,  //
     u"C:\\Photos\\", u"file://C:/Photos/", u"C:/Photos/", u"C:", u"Photos", u"", u"", u""},
    {u"C:\\Photos\\2019\\", true, u"file://C:/Photos/2019/", CRKURI::eTypeFile,  //
     u"C:\\Photos\\2019\\", u"file://C:/Photos/2019/", u"C:/Photos/2019/", u"C:", u"2019", u"", u"", u""},
    {u"C:\\", true, u"file://C:/", CRKURI::eTypeFile,  //
     u"C:\\", u"file://C:/", u"C:/", u"C:", u"C:\\", u"", u"", u""},
    {u"C:\\Photos\\a.jpg", false, u"file://C:/Photos/a.jpg", CRKURI::eTypeFile,  //
     u"C:\\Photos\\a.jpg", u"file://C:/Photos/", u"C:/Photos/", u"C:", u"", u"a.jpg", u"a", u".jpg"},
    {u"C:/Photos/x.tar.GZ", false, u"file://C:/Photos/x.tar.GZ", CRKURI::eTypeFile,  //
     u"C:\\Photos\\x.tar.GZ", u"file://C:/Photos/", u"C:/Photos/", u"C:", u"", u"x.tar.GZ", u"x.tar", u".GZ"},
    {u"C:\\a.jpg", false, u"file://C:/a.jpg", CRKURI::eTypeFile,  //
     u"C:\\a.jpg", u"file://C:/", u"C:/", u"C:", u"", u"a.jpg", u"a", u".jpg"},
    // A dot in a folder name is no extension.
    {u"C:\\2019.05\\raw", false, u"file://C:/2019.05/raw", CRKURI::eTypeFile,  //
     u"C:\\2019.05\\raw", u"file://C:/2019.05/", u"C:/2019.05/", u"C:", u"", u"raw", u"raw", u""},
    {u"D:\\Shots\\.hidden", false, u"file://D:/Shots/.hidden", CRKURI::eTypeFile,  //
     u"D:\\Shots\\.hidden", u"file://D:/Shots/", u"D:/Shots/", u"D:", u"", u".hidden", u"", u".hidden"},
    // Already in stored form, and a prefix in another case with backslashes after it.
    {u"file://C:/Photos/a.jpg", false, u"file://C:/Photos/a.jpg", CRKURI::eTypeFile,  //
     u"C:\\Photos\\a.jpg", u"file://C:/Photos/", u"C:/Photos/", u"C:", u"", u"a.jpg", u"a", u".jpg"},
    {u"FILE://C:\\a\\b.png", false, u"FILE://C:/a/b.png", CRKURI::eTypeFile,  //
     u"C:\\a\\b.png", u"FILE://C:/a/", u"C:/a/", u"C:", u"", u"b.png", u"b", u".png"},
    // UNC names.
    {u"\\\\server\\share\\pic.jpg", false, u"file:////server/share/pic.jpg", CRKURI::eTypeFile,  //
     u"\\\\server\\share\\pic.jpg", u"file:////server/share/", u"//server/share/", u"//server/share", u"",
     u"pic.jpg", u"pic", u".jpg"},
    {u"\\\\server\\share", true, u"file:////server/share/", CRKURI::eTypeFile,  //
     u"\\\\server\\share\\", u"file:////server/share/", u"//server/share/", u"//server/share", u"share", u"", u"",
     u""},
    {u"\\\\server\\share\\2020\\Trip", true, u"file:////server/share/2020/Trip/", CRKURI::eTypeFile,  //
     u"\\\\server\\share\\2020\\Trip\\", u"file:////server/share/2020/Trip/", u"//server/share/2020/Trip/",
     u"//server/share", u"Trip", u"", u"", u""},
    // Other schemes: only http and ftp have a host and a path.
    {u"http://example.org/a/b.html", false, u"http://example.org/a/b.html", CRKURI::eTypeHTTP,  //
     u"example.org\\a\\b.html", u"http://example.org/a/", u"/a/", u"example.org", u"", u"b.html", u"b", u".html"},
    {u"HTTP://Example.org/index.htm", false, u"HTTP://Example.org/index.htm", CRKURI::eTypeHTTP,  //
     u"Example.org\\index.htm", u"HTTP://Example.org/", u"", u"Example.org", u"", u"index.htm", u"index",
     u".htm"},
    {u"http://example.org", false, u"http://example.org", CRKURI::eTypeHTTP,  //
     u"example.org", u"", u"", u"", u"", u"example.org", u"example", u".org"},
    {u"ftp://files.example.org/pub/r.zip", false, u"ftp://files.example.org/pub/r.zip", CRKURI::eTypeFTP,  //
     u"files.example.org\\pub\\r.zip", u"ftp://files.example.org/pub/", u"/pub/", u"files.example.org", u"",
     u"r.zip", u"r", u".zip"},
    {u"ftp://files.example.org/pub", true, u"ftp://files.example.org/pub/", CRKURI::eTypeFTP,  //
     u"files.example.org\\pub\\", u"ftp://files.example.org/pub/", u"/pub/", u"files.example.org", u"pub", u"",
     u"", u""},
    {u"https://example.org/a/b.html", false, u"https://example.org/a/b.html", CRKURI::eTypeOther,  //
     u"example.org\\a\\b.html", u"https://example.org/a/", u"", u"", u"", u"b.html", u"b", u".html"},
    {u"mem://cache\\thumbs\\7", false, u"mem://cache/thumbs/7", CRKURI::eTypeOther,  //
     u"cache\\thumbs\\7", u"mem://cache/thumbs/", u"", u"", u"", u"7", u"7", u""},
    // No separator: no prefix, no folder.
    {u"a.b.jpg", false, u"a.b.jpg", CRKURI::eTypeFile,  //
     u"a.b.jpg", u"", u"", u"", u"", u"a.b.jpg", u"a.b", u".jpg"},
    {u"README", false, u"README", CRKURI::eTypeFile,  //
     u"README", u"", u"", u"", u"", u"README", u"README", u""},
    {u"C:", false, u"C:", CRKURI::eTypeFile,  //
     u"C:", u"", u"", u"C:", u"", u"C:", u"C:", u""},
    // A last name longer than a short string holds, with and without the trailing separator.
    {u"C:\\Photos\\Holidays in Brittany 2019", true, u"file://C:/Photos/Holidays in Brittany 2019/",
     CRKURI::eTypeFile,  //
     u"C:\\Photos\\Holidays in Brittany 2019\\", u"file://C:/Photos/Holidays in Brittany 2019/",
     u"C:/Photos/Holidays in Brittany 2019/", u"C:", u"Holidays in Brittany 2019", u"", u"", u""},
    {u"D:\\Scans of the family albums\\", true, u"file://D:/Scans of the family albums/", CRKURI::eTypeFile,  //
     u"D:\\Scans of the family albums\\", u"file://D:/Scans of the family albums/", u"D:/Scans of the family albums/",
     u"D:", u"Scans of the family albums", u"", u"", u""},
    // A folder's slash makes it a path like any other.
    {u"Photos", true, u"file://Photos/", CRKURI::eTypeFile,  //
     u"Photos\\", u"file://Photos/", u"Photos/", u"", u"Photos", u"", u"", u""},
    {u"C:", true, u"file://C:/", CRKURI::eTypeFile,  //
     u"C:\\", u"file://C:/", u"C:/", u"C:", u"C:\\", u"", u"", u""},
    // Empty: as a folder it keeps its flag and gets no slash.
    {u"", true, u"", CRKURI::eTypeFile,  //
     u"", u"", u"", u"", u"\\", u"", u"", u""},
    {u"", false, u"", CRKURI::eTypeFile,  //
     u"", u"", u"", u"", u"", u"", u"", u""},
};

TEST(RKURI, DerivesEveryFormFromTheStoredLocation) {
  for (const URICase& c : kURICases) {
    SCOPED_TRACE(std::string("given ") + CStringA(CString(c.given)).GetString() + (c.folder ? " (folder)" : ""));
    const CRKURI uri(c.given, c.folder);
    EXPECT_EQ(uri.AsString(), c.stored);
    EXPECT_EQ(uri.IsFolder(), c.folder);
    EXPECT_EQ(uri.Type(), c.type);
    // Compared with the static helper and not with a table column; the StaticHelpers test checks
    // that helper against literal texts.
    EXPECT_EQ(uri.NoProtocol(), CRKURI::StripProtocol(c.stored));
    EXPECT_EQ(uri.WindowsPath(), c.windowsPath);
    EXPECT_EQ(uri.URIPath(), c.uriPath);
    EXPECT_EQ(uri.Path(), c.path);
    EXPECT_EQ(uri.Server(), c.server);
    EXPECT_EQ(uri.LastName(), c.lastName);
    EXPECT_EQ(uri.FileName(), c.fileName);
    EXPECT_EQ(uri.NamePart(), c.namePart);
    EXPECT_EQ(uri.ExtPart(), c.extPart);
    // Every way in stores the same; setting the stored form again changes nothing.
    EXPECT_EQ(CRKURI(std::u16string(c.given), c.folder).AsString(), c.stored);
    EXPECT_EQ(CRKURI(CString(c.given), c.folder).AsString(), c.stored);
    CRKURI again;
    again.Set(uri.AsString(), c.folder);
    EXPECT_EQ(again.AsString(), c.stored);
    EXPECT_EQ(again.Type(), c.type);
  }
}

TEST(RKURI, StaticHelpers) {
  struct {
    const char16_t* text;
    const char16_t* stripped;
    const char16_t* windows;
    const char16_t* noProtocol;
  } const cases[] = {
      {u"file://C:/", u"file://C:", u"file://C:\\", u"C:/"},
      {u"file://C:/a/", u"file://C:/a", u"file://C:\\a\\", u"C:/a/"},
      {u"C:/", u"C:/", u"C:\\", u"C:/"},
      {u"C:\\", u"C:\\", u"C:\\", u"C:\\"},
      {u"C:/a\\", u"C:/a", u"C:\\a\\", u"C:/a\\"},
      {u"abc", u"abc", u"abc", u"abc"},
      {u"", u"", u"", u""},
      // Only the first "://" is the protocol's.
      {u"x://y://z/w", u"x://y://z/w", u"x://y:\\\\z\\w", u"y://z/w"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CStringA(CString(c.text)).GetString());
    EXPECT_EQ(CRKURI::StripTrailer(c.text), c.stripped);
    EXPECT_EQ(CRKURI::MakeWindowsPath(c.text), c.windows);
    EXPECT_EQ(CRKURI::StripProtocol(c.text), c.noProtocol);
  }
}

TEST(RKURI, NewCopiedAndClearedLocations) {
  const CRKURI empty;
  EXPECT_EQ(empty.AsString(), u"");
  EXPECT_FALSE(empty.IsFolder());
  EXPECT_EQ(empty.Type(), CRKURI::eTypeFile);

  CRKURI folder(u"ftp://host/pub", true);
  CRKURI copy(folder);
  EXPECT_EQ(copy.AsString(), u"ftp://host/pub/");
  EXPECT_TRUE(copy.IsFolder());
  EXPECT_EQ(copy.Type(), CRKURI::eTypeFTP);

  CRKURI assigned(u"C:\\a.jpg", false);
  // The target starts as a file of another type, so an assignment that left out the flag or the
  // type would show.
  assigned = folder;
  EXPECT_EQ(assigned, folder);
  EXPECT_EQ(assigned.Type(), CRKURI::eTypeFTP);
  CRKURI& self = assigned;
  // Through the reference, source and target are one object; an assignment that cleared the target
  // before copying would lose the text.
  assigned = self;
  EXPECT_EQ(assigned.AsString(), u"ftp://host/pub/");

  // Setting again replaces all three parts.
  assigned.Set(u"C:\\b.jpg", false);
  EXPECT_EQ(assigned.AsString(), u"file://C:/b.jpg");
  EXPECT_FALSE(assigned.IsFolder());
  EXPECT_EQ(assigned.Type(), CRKURI::eTypeFile);
  // The source of the earlier assignment is untouched by the new Set, so the two objects do not
  // share their text.
  EXPECT_EQ(folder.AsString(), u"ftp://host/pub/");

  folder.Clear();
  EXPECT_EQ(folder.AsString(), u"");
  EXPECT_FALSE(folder.IsFolder());
  EXPECT_EQ(folder.Type(), CRKURI::eTypeFile);
  EXPECT_EQ(copy.AsString(), u"ftp://host/pub/");

  // The cast selects the constructor that takes a pointer. A null text counts as empty and keeps
  // the folder flag, and like the empty folder in the table it gets no slash.
  const CRKURI nullText(static_cast<LPCWSTR>(nullptr), true);
  EXPECT_EQ(nullText.AsString(), u"");
  EXPECT_TRUE(nullText.IsFolder());

  // Swapped, each holds all three parts of the other.
  CRKURI remote(u"ftp://host/pub", true), local(u"C:\\a.jpg", false);
  remote.Swap(local);
  EXPECT_EQ(remote.AsString(), u"file://C:/a.jpg");
  EXPECT_FALSE(remote.IsFolder());
  EXPECT_EQ(remote.Type(), CRKURI::eTypeFile);
  EXPECT_EQ(local.AsString(), u"ftp://host/pub/");
  EXPECT_TRUE(local.IsFolder());
  EXPECT_EQ(local.Type(), CRKURI::eTypeFTP);
}

// A file's location made from its folder's answers as Set of the joined
// text would: kept as it is where nothing needs normalizing, normalized
// where the name or the folder asks for it.
TEST(RKURI, AFileInAFolderReadsAsItsJoinedLocation) {
  struct Case {
    const char16_t* folder;
    const char16_t* name;
  };
  // Next to ready folders with plain names stand the cases that need work: a backslash in the
  // name, other schemes, an empty folder, an empty name, and a name that carries a prefix of its
  // own.
  const Case cases[] = {
      {u"file://C:/Photos/", u"a.jpg"},  {u"C:\\Photos", u"B.JPG"},    {u"ftp://host/pub", u"x.tif"},
      {u"HTTP://host/dir/", u"y.png"},    {u"weird://x/", u"z"},          {u"C:/Photos/", u"sub\\c.jpg"},
      {u"Photos", u"d.jpg"},              {u"", u"e.jpg"},                {u"file://C:/Photos/", u""},
      {u"file://C:/Photos/", u"f://g"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.folder) + " + " + plat::ToUtf8(c.name));
    for (const bool folderForm : {true, false}) {
      const CRKURI folder(c.folder, folderForm);
      // Starting as a folder with a text of its own, the object reveals whatever SetFileIn fails
      // to overwrite.
      CRKURI joined(u"stale", true);
      joined.SetFileIn(folder, c.name);
      const CRKURI expected(folder.AsString() + c.name, false);
      EXPECT_EQ(joined.AsString(), expected.AsString());
      EXPECT_EQ(joined.Type(), expected.Type());
      EXPECT_FALSE(joined.IsFolder());
    }
  }
}

TEST(RKURI, EqualityIgnoresCaseButNotTheFolderFlag) {
  EXPECT_EQ(CRKURI(u"C:\\Photos\\A.JPG", false), CRKURI(u"c:\\photos\\a.jpg", false));
  EXPECT_EQ(CRKURI(u"C:\\Photos", true), CRKURI(u"c:/PHOTOS/", true));
  EXPECT_NE(CRKURI(u"C:\\Photos", true), CRKURI(u"C:\\Photos\\", false));
  EXPECT_NE(CRKURI(u"Photos", true), CRKURI(u"Photos", false));
  EXPECT_NE(CRKURI(u"C:\\a.jpg", false), CRKURI(u"C:\\b.jpg", false));

  // Against a text only the texts count.
  const CRKURI folder(u"C:\\b", true);
  EXPECT_TRUE(folder < std::u16string(u"FILE://C:/C/"));
  EXPECT_FALSE(folder < std::u16string(u"file://c:/B/"));
  EXPECT_FALSE(folder < std::u16string(u"file://C:/a.jpg"));
}

// Files and folders, names that differ only in case, another scheme.
std::vector<CRKURI> MixedURIsForOrdering() {
  // Six files and five folders. Two files and two folders have a twin differing only in case, one
  // path occurs as a file and as a folder, and the empty text has both flags. The sorting test
  // expects fixed positions, so a change here must be carried over there.
  return {
      CRKURI(u"C:\\Photos\\b.jpg", false), CRKURI(u"C:\\Photos", true),       CRKURI(u"c:\\photos\\A.JPG", false),
      CRKURI(u"C:\\Photos\\a.jpg", false), CRKURI(u"c:\\PHOTOS", true),        CRKURI(u"C:\\Archive", true),
      CRKURI(u"http://host/a.jpg", false), CRKURI(u"C:\\Photos\\a.jpg", true), CRKURI(u"D:\\z.jpg", false),
      CRKURI(u"", false),                  CRKURI(u"", true),
  };
}

// std::sort requires these rules of operator<, and breaking them makes its behaviour undefined.
// With 11 entries the loops try 11 * 11 * 11 = 1331 triples.
TEST(RKURI, OrderingIsAStrictWeakOrdering) {
  const std::vector<CRKURI> set = MixedURIsForOrdering();
  // Two locations are equivalent when neither sorts before the other. If that disagreed with
  // operator==, a sorted set would drop one of two unequal locations as a duplicate.
  const auto equivalent = [](const CRKURI& a, const CRKURI& b) { return !(a < b) && !(b < a); };
  for (const CRKURI& a : set) {
    EXPECT_FALSE(a < a) << "irreflexive: " << CStringA(CString(a.AsString())).GetString();
    for (const CRKURI& b : set) {
      EXPECT_FALSE(a < b && b < a) << "asymmetric";
      // Equivalent under the ordering exactly when equal.
      EXPECT_EQ(equivalent(a, b), a == b);
      for (const CRKURI& c : set) {
        // The implication is written as "premise false, or conclusion true", so triples that do
        // not meet the premise pass.
        EXPECT_TRUE(!(a < b && b < c) || a < c) << "transitive";
        EXPECT_TRUE(!(equivalent(a, b) && equivalent(b, c)) || equivalent(a, c)) << "equivalence transitive";
      }
    }
  }
  // The folder flag decides before the text does: the file z.jpg comes ahead of the folder a,
  // although its text sorts later.
  EXPECT_TRUE(CRKURI(u"C:\\z.jpg", false) < CRKURI(u"C:\\a", true));
  EXPECT_FALSE(CRKURI(u"C:\\a", true) < CRKURI(u"C:\\z.jpg", false));
}

TEST(RKURI, SortsFilesFirstThenByTextIgnoringCase) {
  std::vector<CRKURI> set = MixedURIsForOrdering();
  // Sorted a few times from different starting orders, under the debug checks.
  for (int round = 0; round < 3; ++round) {
    // Each shift adds to the earlier ones, so the three rounds start 1, 3 and 6 places from the
    // original order.
    std::rotate(set.begin(), set.begin() + 1 + round, set.end());
    // Only the copy is sorted. The debug check then gets the same unsorted order, and the next
    // round rotates that order and not a finished result.
    std::vector<CRKURI> sorted = set;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
    ASSERT_TRUE(recordtest::SortsUnderDebugChecks(set));
    std::vector<std::u16string> texts;
    std::vector<bool> folders;
    for (const CRKURI& uri : sorted) {
      texts.push_back(uri.AsString());
      folders.push_back(uri.IsFolder());
    }
    const std::vector<bool> expectedFolders = {false, false, false, false, false, false,
                                               true,  true,  true,  true,  true};
    EXPECT_EQ(folders, expectedFolders);
    // The empty text sorts lowest within its group, so it opens the files at position 0 and the
    // folders at position 6.
    EXPECT_EQ(texts[0], u"");
    // The two pairs that differ only in case lie side by side, in either order.
    EXPECT_EQ(sorted[1], CRKURI(u"C:\\Photos\\a.jpg", false));
    EXPECT_EQ(sorted[2], CRKURI(u"C:\\Photos\\a.jpg", false));
    EXPECT_EQ(texts[3], u"file://C:/Photos/b.jpg");
    EXPECT_EQ(texts[4], u"file://D:/z.jpg");
    EXPECT_EQ(texts[5], u"http://host/a.jpg");
    EXPECT_EQ(texts[6], u"");
    EXPECT_EQ(texts[7], u"file://C:/Archive/");
    EXPECT_EQ(sorted[8], CRKURI(u"C:\\Photos", true));
    EXPECT_EQ(sorted[9], CRKURI(u"C:\\Photos", true));
    EXPECT_EQ(texts[10], u"file://C:/Photos/a.jpg/");
  }
}

// Gives each test a folder holding the file a.jpg and the empty subfolder sub, and a second folder
// with nothing in it.
class RKURILocal : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.Write("a.jpg", "data");
    std::filesystem::create_directory(folder_.Posix("sub"));
  }
  testsupport::TestFolder folder_;
  testsupport::TestFolder emptyFolder_;
};

TEST_F(RKURILocal, FindsExistingFilesAndFoldersOnTheRootDrive) {
  EXPECT_TRUE(CRKURI(folder_.Win(u"a.jpg"), false).IsLocal());
  EXPECT_TRUE(CRKURI(folder_.Win(u"A.JPG"), false).IsLocal());  // as a Windows volume, without regard to case
  EXPECT_TRUE(CRKURI(folder_.Win(), true).IsLocal());
  EXPECT_TRUE(CRKURI(folder_.Win(u"sub"), true).IsLocal());
  EXPECT_TRUE(CRKURI(emptyFolder_.Win(), true).IsLocal());
  EXPECT_TRUE(CRKURI(u"C:\\", true).IsLocal());

  EXPECT_FALSE(CRKURI(folder_.Win(u"b.jpg"), false).IsLocal());
  EXPECT_FALSE(CRKURI(folder_.Win(u"missing"), true).IsLocal());
  EXPECT_FALSE(CRKURI(folder_.Win(u"a.jpg"), true).IsLocal());  // a file is no folder
  // Either pattern would match a.jpg in a wildcard search, so IsLocal must not report a location
  // as present because a pattern found something.
  EXPECT_FALSE(CRKURI(folder_.Win(u"*.jpg"), false).IsLocal());
  EXPECT_FALSE(CRKURI(folder_.Win(u"?.jpg"), false).IsLocal());
  EXPECT_FALSE(CRKURI(u"", false).IsLocal());
  EXPECT_FALSE(CRKURI(u"", true).IsLocal());
  // An http location is not local, even when its host is localhost.
  EXPECT_FALSE(CRKURI(u"http://localhost/a.jpg", false).IsLocal());
}

TEST_F(RKURILocal, FindsOnlyWhatAMappedDriveOrShareHolds) {
  // Entries are written as name=path and joined with semicolons. D: and the share \\nas\photos
  // lead to the folder with a.jpg and sub, F: leads to the empty one, and E: is left out on
  // purpose for the checks below.
  const testsupport::ScopedDriveTable drives(u"D:=" + folder_.Posix().u16string() + u";F:=" +
                                             emptyFolder_.Posix().u16string() + u";\\\\nas\\photos=" +
                                             folder_.Posix().u16string());
  // If the table were not in force, the checks for absent files would pass for the wrong reason.
  ASSERT_TRUE(drives.ok());
  EXPECT_TRUE(CRKURI(u"D:\\a.jpg", false).IsLocal());
  // Case is ignored in the drive letter and in the names below it; the last check of this group
  // shows the same for server and share names.
  EXPECT_TRUE(CRKURI(u"d:\\SUB", true).IsLocal());
  EXPECT_TRUE(CRKURI(u"D:\\", true).IsLocal());
  EXPECT_TRUE(CRKURI(u"F:\\", true).IsLocal());  // a root with nothing in it
  EXPECT_TRUE(CRKURI(u"\\\\nas\\photos\\a.jpg", false).IsLocal());
  EXPECT_TRUE(CRKURI(u"\\\\nas\\photos", true).IsLocal());
  EXPECT_TRUE(CRKURI(u"\\\\NAS\\Photos\\sub", true).IsLocal());

  EXPECT_FALSE(CRKURI(u"D:\\b.jpg", false).IsLocal());
  // The root of F: was found above, so this shows that a present drive is not enough and the file
  // itself is looked up.
  EXPECT_FALSE(CRKURI(u"F:\\a.jpg", false).IsLocal());
  EXPECT_FALSE(CRKURI(u"E:\\a.jpg", false).IsLocal());
  EXPECT_FALSE(CRKURI(u"E:\\", true).IsLocal());
  // Server and share must both match: a known server does not vouch for its other shares, nor a
  // known share name for another server.
  EXPECT_FALSE(CRKURI(u"\\\\nas\\other\\a.jpg", false).IsLocal());
  EXPECT_FALSE(CRKURI(u"\\\\nas\\other", true).IsLocal());
  EXPECT_FALSE(CRKURI(u"\\\\elsewhere\\photos\\a.jpg", false).IsLocal());
}

}  // namespace
