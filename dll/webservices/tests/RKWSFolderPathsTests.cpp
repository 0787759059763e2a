// Files' client paths with each folder's part kept (RKWSFolderPaths.h),
// always against the whole conversion of each location
// (the display form of its Windows path, as the service shows paths) and CRKURI::ExtPart:
// - a table of locations as the catalogue makes them (a folder's location
//   and a record's name): drive paths, a share, other schemes, names and
//   folders with escaped bytes, surrogates, separators and drive-like
//   starts, a long name, and no location at all;
// - a folder renamed, moved to another parent, its id reused for another
//   folder and a medium's folder under another drive, between two pages,
//   and unknown folder ids: each page answers the new locations;
// - a drive mapped to a POSIX folder: the kept part is the mapped one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/RKURI.h"
#include "testsupport/FreshProcess.h"
#include "webservices/service/RKWSFolderPaths.h"
#include "win32/Paths.h"

namespace {

struct FolderPathsCase {
  UINT folderId;
  std::u16string folder;  // the folder's location, as a folder's record holds it
  std::u16string name;    // the record's name
};

CRKURI FolderPathsLocation(const FolderPathsCase& c) {
  CRKURI location;
  location.SetFileIn(CRKURI(c.folder, true), c.name);
  return location;
}

// One page through the kept parts against the whole conversion of each.
void FolderPathsExpectPage(CRKWSFolderPaths& paths, const std::vector<FolderPathsCase>& cases) {
  std::vector<CRKURI> locations;
  for (const FolderPathsCase& c : cases) locations.push_back(FolderPathsLocation(c));
  std::vector<CRKWSFolderPaths::SFile> files;
  for (size_t i = 0; i < cases.size(); ++i) files.push_back({cases[i].folderId, &locations[i], cases[i].name});
  CRKWSFolderPaths::SPage shown;
  paths.ClientPaths(files, shown);
  ASSERT_EQ(shown.paths.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const CRKURI& location = locations[i];
    const std::string what = plat::ToUtf8(location.AsString());
    EXPECT_EQ(shown.Whole(i), plat::DisplayPath(location.WindowsPath())) << what;
    std::u16string_view extension;
    if (CRKWSFolderPaths::ExtensionOf(location.AsString(), cases[i].name, extension))
      EXPECT_EQ(std::u16string(extension), location.ExtPart()) << what;
  }
}

const std::vector<FolderPathsCase>& FolderPathsTable() {
  static const std::vector<FolderPathsCase> table = {
      {2, u"file://C:/Photos/", u"beach.jpg"},
      {2, u"file://C:/Photos/", u"harbour.nef"},
      {3, u"file://C:/Photos/2019/", u"no extension"},
      {3, u"file://C:/Photos/2019/", u"two.dots.tif"},
      {3, u"file://C:/Photos/2019/", u"ends with a dot."},
      {3, u"file://C:/Photos/2019/", u".hidden"},
      {4, u"file://C:/", u"at the root.jpg"},
      {5, u"file://c:/lower/", u"drive.jpg"},
      {6, u"file://C:/Edge\uF03Aset/", u"colon in the folder.jpg"},
      {6, u"file://C:/Edge\uF03Aset/", u"colon 12\uF03A30.jpg"},
      {6, u"file://C:/Edge\uF03Aset/", u"caf\uF0E9.jpg"},
      {7, u"file://C:/Photos/", u"\U0001F600 smile.jpg"},
      {7, u"file://C:/Photos/", u"D:drive-like.jpg"},
      {7, u"file://C:/Photos/", u"back\\slash.jpg"},
      {7, u"file://C:/Photos/", u"caf\u00E9 \u00FC.jpg"},
      {7, u"file://C:/Photos/", std::u16string(300, u'n') + u".jpg"},
      {8, u"file:////server/share/Photos/", u"on a share.jpg"},
      {9, u"ftp://example.org/pub/", u"remote.jpg"},
      {10, u"C:/no scheme/", u"plain.jpg"},
      {11, u"file://E:/medium/", u"on a stick.jpg"},
      {12, u"file://C:/a://b/", u"second mark.jpg"},
      {99, u"file://C:/Unknown id/", u"nobody.jpg"},
  };
  return table;
}

TEST(FolderPaths, EachLocationAnswersItsWholeConversion) {
  CRKWSFolderPaths paths;
  // Twice: the first page keeps the folder parts, the second takes them.
  FolderPathsExpectPage(paths, FolderPathsTable());
  EXPECT_GT(paths.KeptForTesting(), 0u);
  FolderPathsExpectPage(paths, FolderPathsTable());
  CRKWSFolderPaths::SFile none;
  CRKWSFolderPaths::SPage shown;
  paths.ClientPaths({none}, shown);
  ASSERT_EQ(shown.paths.size(), 1u);
  EXPECT_EQ(shown.Whole(0), u"");
}

TEST(FolderPaths, AFolderChangedBetweenTwoPagesAnswersItsNewLocation) {
  struct Step {
    const char* what;
    std::vector<FolderPathsCase> page;
  };
  const Step steps[] = {
      {"first sight", {{2, u"file://C:/Photos/Trip/", u"a.jpg"}, {3, u"file://C:/Photos/Home/", u"b.jpg"}}},
      {"renamed", {{2, u"file://C:/Photos/Journey/", u"a.jpg"}, {3, u"file://C:/Photos/Home/", u"b.jpg"}}},
      {"renamed to a longer prefix's start",
       {{2, u"file://C:/Photos/Journey/x/", u"a.jpg"}, {3, u"file://C:/Photos/Home/", u"b.jpg"}}},
      {"moved", {{2, u"file://C:/Archive/Journey/", u"a.jpg"}, {3, u"file://C:/Photos/Home/", u"b.jpg"}}},
      {"another medium", {{2, u"file://E:/Journey/", u"a.jpg"}, {3, u"file://C:/Photos/Home/", u"b.jpg"}}},
      {"id reused", {{3, u"file://C:/Other/", u"c.jpg"}, {2, u"file://E:/Journey/", u"a.jpg"}}},
      {"one id, two locations on a page",
       {{4, u"file://C:/One/", u"d.jpg"}, {4, u"file://C:/Two/", u"d.jpg"}, {4, u"file://C:/One/", u"e.jpg"}}},
  };
  CRKWSFolderPaths paths;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    FolderPathsExpectPage(paths, step.page);
  }
}

TEST(FolderPaths, AMappedDriveKeepsItsMappedPart) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(plat::SetDriveTableForTesting(u"E:=/media/stick;\\\\nas\\photos=/srv/photos"));
  CRKWSFolderPaths paths;
  const std::vector<FolderPathsCase> page = {
      {2, u"file://E:/", u"root.jpg"},
      {3, u"file://E:/Trip/", u"a.jpg"},
      {3, u"file://E:/Trip/", u"caf\u00E9.jpg"},
      {4, u"file://E:/Edge\uF03Aset/", u"b.jpg"},
      {5, u"file:////nas/photos/2019/", u"c.jpg"},
      {6, u"file://F:/unmapped/", u"d.jpg"},
  };
  FolderPathsExpectPage(paths, page);
  FolderPathsExpectPage(paths, page);
  ASSERT_TRUE(plat::SetDriveTableForTesting(u""));
}

}  // namespace
