// The whole program over a photographer's library (PhotographerLibrary.h):
// the catalogue orvida-web made of its 135 files opens on an X server with
// its window manager, the database view shows, and the catalogue holds
// every file, each dated one with the date its file holds; the files hold
// what the library's constants say of them; the Database menu's exit,
// chosen by keys, ends the program with 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "src/app/tests/DesktopSession.h"
#include "src/app/tests/PhotographerLibrary.h"
#include "testsupport/XvfbServer.h"

namespace {

using namespace apptest;
namespace lib = apptest::photographer;

class OrvidaPhotographer : public PhotographerSession {};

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

  // Database, Exit.
  const DesktopTestsWindow frame = DesktopTestsFrame(*this, display_, child->Pid());
  ASSERT_TRUE(DesktopTestsChooseByKeys(*this, display_, child->Pid(), frame.id, "alt+d", "x")) << child->Err();
  EXPECT_EQ(child->Wait(), 0) << child->Err();
}
