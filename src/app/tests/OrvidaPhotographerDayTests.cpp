// The whole program over a photographer's library (PhotographerLibrary.h)
// in one sitting, on an X server with its window manager, clicked and
// typed as the photographer does it: in the summer's folder two pictures
// rated five stars and labelled red by the file window's context menu and
// a third by the digit keys; on the Timeline tab one of the two pictures
// of the 1st of June given five stars and other keywords in the metadata
// panel, the other picture clicked and the save question answered Yes, so
// that the file holds them at once as the real ExifTool reads it, with its
// camera date, and the day still holds both pictures; back in the folder,
// the filter pane's values panel given the keywords and "beach" checked,
// then five stars: the counts take the edits in, in the folder and over
// every file; a category made from the Categories tree's menu; Database,
// Exit ends the program with 0, and the catalogue keeps every value, date
// and category.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "src/app/tests/PhotographerDesk.h"
#include "src/app/tests/PhotographerLibrary.h"
#include "testsupport/Eventually.h"
#include "testsupport/XvfbServer.h"

namespace {

using namespace apptest;
namespace lib = apptest::photographer;

// The sitting's pictures, all of the summer's folder: the first three of
// its view (rated 0 to 2, none labelled), and the two of the 1st of June.
const std::string kDayFolder = lib::kSummer.name;
const std::vector<std::string> kDayMenuPictures{"IMG_1001.jpg", "IMG_1002.jpg"};
constexpr const char* kDayKeyPicture = "IMG_1003.jpg";
constexpr const char* kDayPanelPicture = "IMG_1039.jpg";
constexpr const char* kDayOtherJunePicture = "IMG_1040.jpg";
// The panel's keywords typed over "beach; sea": "beach" no longer among them.
constexpr const char* kDayKeywords = "sunset; sea";
const std::set<std::string> kDayKeywordsKept{"sea", "sunset"};
constexpr const char* kDayCategory = "Summer days";

class OrvidaPhotographerDay : public PhotographerSession {
 protected:
  static std::string Relative(const std::string& picture) { return kDayFolder + "/" + picture; }
  const lib::LibraryFile& File(const std::string& picture) const {
    for (const lib::LibraryFile& f : library_.Files())
      if (f.path == Relative(picture)) return f;
    ADD_FAILURE() << "no library file " << picture;
    return library_.Files().front();
  }
  // What the file holds, as the tool reads it.
  std::map<std::string, std::string> Written(const std::string& picture) const {
    const std::string path = library_.Path(Relative(picture));
    return LibraryTagValues({path}, {"EXIF:DateTimeOriginal", "XMP:Rating", "XMP:Subject", "IPTC:Keywords"})[path];
  }
  // A list as the tool prints it ("sea, sunset") or the panel shows it
  // ("sea; sunset"), in no order.
  static std::set<std::string> Items(const std::string& list, const std::string& separator = ", ") {
    std::set<std::string> items;
    for (size_t at = 0; at < list.size();) {
      const size_t end = std::min(list.find(separator, at), list.size());
      items.insert(list.substr(at, end - at));
      at = end + separator.size();
    }
    return items;
  }
  // Once the catalogue keeps the rating and the label of every picture.
  bool Kept(const std::vector<std::string>& pictures, const std::string& rating, const std::string& label) const {
    return testsupport::Eventually([&] {
      for (const std::string& picture : pictures)
        if (library_.CatalogueRating(Relative(picture)) != rating || library_.CatalogueLabel(Relative(picture)) != label)
          return false;
      return true;
    });
  }
  std::string Shown(const std::vector<std::string>& pictures) const {
    std::string text;
    for (const std::string& picture : pictures)
      text += picture + ": " + library_.CatalogueRating(Relative(picture)) + " " +
              library_.CatalogueLabel(Relative(picture)) + "\n";
    return text;
  }
};

}  // namespace

TEST_F(OrvidaPhotographerDay, RatingsLabelsAndKeywordsReachTheFilesKeepTheDatesAndCountInTheFiltersToTheExit) {
  const std::vector<std::string> rated{kDayMenuPictures[0], kDayMenuPictures[1], kDayKeyPicture};
  for (const std::string& picture : rated) ASSERT_LT(File(picture).rating, 5) << picture;
  ASSERT_TRUE(File(kDayPanelPicture).date.starts_with(lib::kTwoPicturesDay));
  ASSERT_TRUE(File(kDayOtherJunePicture).date.starts_with(lib::kTwoPicturesDay));
  ASSERT_EQ(File(kDayPanelPicture).keywords, (std::vector<std::string>{lib::kBeach, "sea"}));
  testsupport::XvfbServer server;
  const auto began = std::chrono::steady_clock::now();
  auto child = OpenLibrary(server);
  ASSERT_TRUE(child);
  PhotographerDesk desk(Desktop());
  testsupport::DesktopProgram& desktop = desk.Desktop();

  // The summer's folder: two pictures selected, Rating > 5 Stars with the
  // pointer, Label > Red with the keys.
  ASSERT_TRUE(desk.ChooseLibraryFolder(kDayFolder));
  EXPECT_TRUE(desk.ShowsCount(std::to_string(lib::kSummer.files) + " files"));
  ASSERT_TRUE(desk.SelectTile(kDayMenuPictures[0])) << desk.Map();
  ASSERT_TRUE(desk.AddTile(kDayMenuPictures[1])) << desk.Map();
  const std::optional<testsupport::MappedPart> tile = desktop.AwaitPart("tile", kDayMenuPictures[0]);
  ASSERT_TRUE(tile && desktop.RightClick(*tile));
  const std::optional<testsupport::MappedPart> ratings = desk.MenuEntry("Rating");
  ASSERT_TRUE(ratings && desktop.MoveTo(ratings->CentreX(), ratings->CentreY())) << desk.Map();
  const std::optional<testsupport::MappedPart> five = desk.MenuEntry("5 Stars");
  ASSERT_TRUE(five && desktop.Click(*five)) << desk.Map();
  ASSERT_TRUE(Kept(kDayMenuPictures, "5", "<none>")) << Shown(kDayMenuPictures);
  ASSERT_TRUE(desktop.RightClick(*tile));
  ASSERT_TRUE(desk.MenuEntry("Label") && desktop.Key({"l"}));
  ASSERT_TRUE(desk.MenuEntry("Red") && desktop.Key({"Down", "Return"})) << desk.Map();
  ASSERT_TRUE(Kept(kDayMenuPictures, "5", "Red")) << Shown(kDayMenuPictures);
  // A third picture by the keys: 5 stars, 6 the first label.
  ASSERT_TRUE(desk.MenuClosed());
  ASSERT_TRUE(desk.SelectTile(kDayKeyPicture)) << desk.Map();
  ASSERT_TRUE(desktop.Key({"5", "6"}));
  ASSERT_TRUE(Kept(rated, "5", "Red")) << Shown(rated);

  // The Timeline tab's 1st of June: the first picture's fifth star
  // clicked in the metadata panel, its keywords typed over; the other
  // picture clicked, the save question answered Yes.
  const std::set<std::string> june{kDayPanelPicture, kDayOtherJunePicture};
  const std::vector<std::string> theDay{"2024", "June", "01 Saturday"};
  ASSERT_TRUE(desk.Choose("tab", "Timeline")) << desk.Map();
  ASSERT_TRUE(desk.OpenTimelineDay(theDay) && desk.TilesAre(june)) << desk.Map();
  ASSERT_TRUE(desk.SelectTile(kDayPanelPicture)) << desk.Map();
  ASSERT_TRUE(desk.ChooseSidePane("Metadata")) << desk.Map();
  const std::optional<PhotographerDesk::Marks> marks = desk.PanelMarks();
  ASSERT_TRUE(marks) << "the label row shows no swatch\n" << desk.Map();
  ASSERT_TRUE(desk.RateInPanel(*marks, File(kDayPanelPicture).rating, 5));
  ASSERT_TRUE(desk.EditKeywords(kDayKeywords)) << desk.Map();
  const std::optional<testsupport::MappedPart> other = desktop.AwaitPart("tile", kDayOtherJunePicture);
  ASSERT_TRUE(other && desktop.Click(*other));
  ASSERT_TRUE(desk.Answer("&Yes")) << "no save question\n" << desk.Map();
  // The file holds the values within seconds, with its camera date, and
  // waits for nothing more; the day holds both pictures still, and the
  // panel shows the keywords again.
  std::map<std::string, std::string> written;
  EXPECT_TRUE(testsupport::Eventually([&] {
    written = Written(kDayPanelPicture);
    return written["XMP:Rating"] == "5" && Items(written["XMP:Subject"]) == kDayKeywordsKept &&
           Items(written["IPTC:Keywords"]) == kDayKeywordsKept;
  })) << written["XMP:Rating"] << " / " << written["XMP:Subject"] << " / " << written["IPTC:Keywords"];
  EXPECT_EQ(written["EXIF:DateTimeOriginal"], File(kDayPanelPicture).date);
  EXPECT_TRUE(testsupport::Eventually([&] { return library_.PendingWriteBacks(Relative(kDayPanelPicture)) == 0; }));
  ASSERT_TRUE(desk.ClickRow(theDay.back()) && desk.TilesAre(june)) << desk.Map();
  ASSERT_TRUE(desk.SelectTile(kDayPanelPicture)) << desk.Map();
  const auto panelKeeps = [&](const testsupport::MappedPart& row) { return Items(row.value, "; ") == kDayKeywordsKept; };
  EXPECT_TRUE(panelKeeps(desktop.AwaitPart("mdrow", "Keywords", panelKeeps).value_or(testsupport::MappedPart{})))
      << desk.Map();

  // Back in the folder, the filter pane: "beach" has one file less, five
  // stars four more, in the folder and over every file.
  ASSERT_TRUE(desk.Choose("tab", "Media & Folders")) << desk.Map();
  ASSERT_TRUE(desk.ChooseLibraryFolder(kDayFolder));
  ASSERT_TRUE(desk.ChooseSidePane("Filter")) << desk.Map();
  ASSERT_TRUE(desk.ShowValuesOf(PhotographerDesk::kKeywordsTag));
  ASSERT_TRUE(desk.CheckValue(lib::kBeach, PhotographerDesk::Checked));
  ASSERT_TRUE(desk.SwitchPanel(PhotographerDesk::kValues, true));
  EXPECT_TRUE(desk.ShowsCount(PhotographerDesk::Counted(lib::kSummerBeachFiles - 1, lib::kSummer.files),
                              [&] { return !desk.Tiles().empty() && !desk.Tiles().contains(kDayPanelPicture); }));
  ASSERT_TRUE(desk.SwitchPanel(PhotographerDesk::kValues, false));
  ASSERT_TRUE(desk.FilterByMark("5"));
  std::set<std::string> fiveStars{rated.begin(), rated.end()};
  fiveStars.insert(kDayPanelPicture);
  EXPECT_TRUE(desk.ShowsCount(PhotographerDesk::Counted(4, lib::kSummer.files), [&] { return desk.Tiles() == fiveStars; }));
  fiveStars.insert(std::string(lib::kFiveStarFile).substr(std::string(lib::kFiveStarFile).find('/') + 1));
  ASSERT_TRUE(desk.ChooseRow("Database"));
  EXPECT_TRUE(desk.ShowsCount(PhotographerDesk::Counted(5, lib::kFiles), [&] { return desk.Tiles() == fiveStars; }));

  // A category from the Categories tree's menu on its root.
  ASSERT_TRUE(desk.Choose("tab", "Categories")) << desk.Map();
  const std::optional<testsupport::MappedPart> root = desk.Row("@All", PhotographerDesk::Selected);
  ASSERT_TRUE(root && desktop.RightClick(*root)) << desk.Map();
  const std::optional<testsupport::MappedPart> newCategory = desk.MenuEntry("New Category");
  ASSERT_TRUE(newCategory && desktop.Click(*newCategory)) << desk.Map();
  ASSERT_TRUE(desk.NameNewCategory(kDayCategory)) << desk.Map();
  ASSERT_TRUE(desk.Row(kDayCategory, PhotographerDesk::Selected)) << desk.Map();

  ASSERT_TRUE(ExitThroughDatabaseMenu(*child));
  std::cout << "the sitting took "
            << std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() << " s" << std::endl;

  // The catalogue and the files after the exit: every value kept, the
  // menu's and the keys' still waiting to be written, every date as the
  // camera gave it.
  EXPECT_TRUE(Kept(rated, "5", "Red")) << Shown(rated);
  for (const std::string& picture : rated) EXPECT_GT(library_.PendingWriteBacks(Relative(picture)), 0) << picture;
  EXPECT_EQ(library_.CatalogueRating(Relative(kDayPanelPicture)), "5");
  EXPECT_EQ(library_.CatalogueValuesOfId(Relative(kDayPanelPicture), "MWG-Keywords"), kDayKeywordsKept);
  EXPECT_TRUE(library_.CatalogueCategories().contains(kDayCategory));
  for (const std::string& picture : {rated[0], rated[1], rated[2], std::string(kDayPanelPicture)}) {
    SCOPED_TRACE(picture);
    EXPECT_EQ(library_.CatalogueValue(Relative(picture), "DateTimeOriginal"), File(picture).date);
    EXPECT_EQ(Written(picture)["EXIF:DateTimeOriginal"], File(picture).date);
  }
  written = Written(kDayPanelPicture);
  EXPECT_EQ(written["XMP:Rating"], "5");
  EXPECT_EQ(Items(written["XMP:Subject"]), kDayKeywordsKept);
  EXPECT_EQ(Items(written["IPTC:Keywords"]), kDayKeywordsKept);
}
