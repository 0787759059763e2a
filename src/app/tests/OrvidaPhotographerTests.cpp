// The whole program over a photographer's library (PhotographerLibrary.h):
// the catalogue orvida-web made of its 150 files opens on an X server with
// its window manager, the database view shows, and the catalogue holds
// every file, each dated one with the date its file holds; the files hold
// what the library's constants say of them; the Database menu's exit,
// chosen by keys, ends the program with 0. The filter panel, clicked as a
// photographer clicks it, filters a folder, another and every file by a
// keyword, another keyword instead, then by five stars with the keywords
// switched off, and the file window shows each time the files and the
// count ("N of M") of the view the filter applies to.
#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "src/app/tests/DesktopSession.h"
#include "src/app/tests/FilterDesk.h"
#include "src/app/tests/PhotographerDesk.h"
#include "src/app/tests/PhotographerLibrary.h"
#include "testsupport/XvfbServer.h"

namespace {

using namespace apptest;
namespace lib = apptest::photographer;

class OrvidaPhotographer : public PhotographerSession {};

using testsupport::MappedPart;
using testsupport::MappedWindow;

}  // namespace

TEST_F(OrvidaPhotographer, TheLibrarysCatalogueOpensInTheDatabaseViewWithEveryFileAndItsDate) {
  std::cout << "the library written in " << library_.WriteSeconds() << " s, catalogued in "
            << library_.CatalogueSeconds() << " s" << std::endl;
  testsupport::XvfbServer server;
  auto child = OpenLibrary(server);
  ASSERT_TRUE(child);

  // What the files hold, read by the tool: the dates the catalogue keeps,
  // and the counts the library's tests expect.
  const std::vector<std::string> all = library_.PathsOf([](const lib::LibraryFile&) { return true; });
  const auto read =
      LibraryTagValues(all, {"EXIF:DateTimeOriginal", "XMP:Subject", "IPTC:Keywords", "XMP:Rating", "XMP:Label"});
  ASSERT_EQ(library_.CataloguedFiles(), size_t(lib::kFiles)) << library_.CataloguingOutput();
  int summer = 0, summerBeach = 0, summerWedding = 0, inRange = 0, onTheDay = 0;
  std::vector<std::string> fiveStars;
  for (const lib::LibraryFile& f : library_.Files()) {
    SCOPED_TRACE(f.path);
    const auto tag = [&](const char* name) {
      const auto file = read.find(library_.Path(f.path));
      return file != read.end() && file->second.contains(name) ? file->second.at(name) : std::string();
    };
    const std::string date = tag("EXIF:DateTimeOriginal");
    EXPECT_EQ(date, f.date);
    if (!f.date.empty()) {
      EXPECT_EQ(library_.CatalogueValue(f.path, "DateTimeOriginal"), date);
    }
    const std::string subjects = ", " + tag("XMP:Subject") + ", ";
    const bool beach = subjects.find(", beach, ") != std::string::npos;
    EXPECT_EQ(tag("XMP:Subject"), tag("IPTC:Keywords"));
    if (f.path.starts_with(std::string(lib::kSummer.name) + "/")) {
      ++summer;
      summerBeach += beach;
      summerWedding += subjects.find(", wedding, ") != std::string::npos;
    }
    inRange += !date.empty() && date >= lib::kRangeFrom && date <= lib::kRangeTo;
    onTheDay += date.starts_with(lib::kTwoPicturesDay);
    if (tag("XMP:Rating") == "5") fiveStars.push_back(f.path);
  }
  EXPECT_EQ(summer, lib::kSummer.files);
  EXPECT_EQ(summerBeach, lib::kSummerBeachFiles);
  EXPECT_EQ(summerWedding, lib::kSummerWeddingFiles);
  EXPECT_EQ(inRange, lib::kFilesInRange);
  EXPECT_EQ(onTheDay, lib::kFilesOnTwoPicturesDay);
  EXPECT_EQ(fiveStars, std::vector<std::string>{lib::kFiveStarFile});

  EXPECT_TRUE(ExitThroughDatabaseMenu(*child));
}

TEST_F(OrvidaPhotographer, KeywordsThenFiveStarsShowTheirFilesAndCountsInTwoFoldersAndOverEveryFile) {
  testsupport::XvfbServer server;
  auto child = OpenLibrary(server);
  ASSERT_TRUE(child);
  PhotographerDesk desk(Desktop());
  const auto counted = &PhotographerDesk::Counted;

  // The wedding's folder, unfiltered: its count and its files.
  ASSERT_TRUE(desk.ChooseLibraryFolder(lib::kWedding.name));
  EXPECT_TRUE(desk.ShowsCount(std::to_string(lib::kWedding.files) + " files"));

  // The values panel given the keywords; "wedding" checked, the panel
  // switched on: the folder filtered by its own keyword.
  ASSERT_TRUE(desk.ShowValuesOf(PhotographerDesk::kKeywordsTag));
  ASSERT_TRUE(desk.CheckValue(lib::kWeddingKeyword, PhotographerDesk::Checked));
  ASSERT_TRUE(desk.SwitchPanel(PhotographerDesk::kValues, true));
  EXPECT_TRUE(desk.ShowsCount(counted(lib::kWedding.files, lib::kWedding.files)));

  // The summer's folder: no file has "wedding".
  ASSERT_TRUE(desk.ChooseRow(lib::kSummer.name));
  EXPECT_TRUE(desk.ShowsCount(counted(lib::kSummerWeddingFiles, lib::kSummer.files), [&] { return desk.Tiles().empty(); }));

  // "beach" instead: "wedding", listed last with no file, is clicked twice
  // (excluded, then neither), "beach" once.
  ASSERT_TRUE(desk.CheckValue(lib::kWeddingKeyword, [](const testsupport::MappedPart& p) { return p.Has("mixed"); }));
  ASSERT_TRUE(desk.CheckValue(lib::kWeddingKeyword,
                              [](const testsupport::MappedPart& p) { return !p.Has("checked") && !p.Has("mixed"); }));
  ASSERT_TRUE(desk.CheckValue(lib::kBeach, PhotographerDesk::Checked));
  const auto onlyBeach = [&] {
    const std::set<std::string> tiles = desk.Tiles();
    return !tiles.empty() && !tiles.contains("IMG_1041.jpg") && !tiles.contains("IMG_1042.jpg");
  };
  EXPECT_TRUE(desk.ShowsCount(counted(lib::kSummerBeachFiles, lib::kSummer.files), onlyBeach)) << "or a sunset shows";

  // The keywords switched off, the ratings on, five stars chosen.
  ASSERT_TRUE(desk.SwitchPanel(PhotographerDesk::kValues, false));
  ASSERT_TRUE(desk.FilterByMark("5"));
  EXPECT_TRUE(desk.ShowsCount(counted(0, lib::kSummer.files), [&] { return desk.Tiles().empty(); }));

  // The wedding's folder and every file: the one five-star file.
  const std::string fiveStarName = std::string(lib::kFiveStarFile).substr(std::string(lib::kFiveStarFile).find('/') + 1);
  const auto onlyFiveStar = [&] { return desk.Tiles() == std::set<std::string>{fiveStarName}; };
  ASSERT_TRUE(desk.ChooseRow(lib::kWedding.name));
  EXPECT_TRUE(desk.ShowsCount(counted(1, lib::kWedding.files), onlyFiveStar));
  ASSERT_TRUE(desk.ChooseRow("Database"));
  EXPECT_TRUE(desk.ShowsCount(counted(1, lib::kFiles), onlyFiveStar));

  EXPECT_TRUE(ExitThroughDatabaseMenu(*child));
}
