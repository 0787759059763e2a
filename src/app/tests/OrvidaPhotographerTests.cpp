// The whole program over a photographer's library (PhotographerLibrary.h):
// the catalogue orvida-web made of its 141 files opens on an X server with
// its window manager, the database view shows, and the catalogue holds
// every file, each dated one with the date its file holds; the files hold
// what the library's constants say of them; the Database menu's exit,
// chosen by keys, ends the program with 0. The filter panel, clicked as a
// photographer clicks it, filters a folder, another and every file by a
// keyword, another keyword instead, then by five stars with the keywords
// switched off, and the file window shows each time the files and the
// count ("N of M") of the view the filter applies to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "src/app/tests/DesktopSession.h"
#include "src/app/tests/FilterDesk.h"
#include "src/app/tests/PhotographerLibrary.h"
#include "testsupport/DesktopProgram.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileBytes.h"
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

  // Database, Exit.
  const DesktopTestsWindow frame = DesktopTestsFrame(*this, display_, child->Pid());
  ASSERT_TRUE(DesktopTestsChooseByKeys(*this, display_, child->Pid(), frame.id, "alt+d", "x")) << child->Err();
  EXPECT_EQ(child->Wait(), 0) << child->Err();
}

TEST_F(OrvidaPhotographer, KeywordsThenFiveStarsShowTheirFilesAndCountsInTwoFoldersAndOverEveryFile) {
  testsupport::XvfbServer server;
  auto child = OpenLibrary(server);
  ASSERT_TRUE(child);
  FilterDesk desk(Desktop());
  testsupport::DesktopProgram& desktop = desk.Desktop();

  // The folder tree opened down to the library's folders: a row's text (or
  // its icon) takes the click, not the row's empty end; then Right opens it.
  const auto selected = [](const MappedPart& p) { return p.Has("selected"); };
  const auto open = [&](const std::string& name) {
    const std::optional<MappedPart> row = desk.Row(name);
    ASSERT_TRUE(row) << "no folder row " << name << "\n" << desk.Map();
    ASSERT_TRUE(desktop.ClickAt(row->x + 6, row->CentreY()));
    ASSERT_TRUE(desk.Row(name, selected).value_or(*row).Has("selected")) << name << " not chosen\n" << desk.Map();
    ASSERT_TRUE(desktop.Key({"Right"}));
  };
  ASSERT_NO_FATAL_FAILURE(open("/"));
  ASSERT_NO_FATAL_FAILURE(open("library"));
  const auto choose = [&](const std::string& folder) {
    const std::optional<MappedPart> row = desk.Row(folder);
    ASSERT_TRUE(row) << "no folder row " << folder << "\n" << desk.Map();
    ASSERT_TRUE(desktop.ClickAt(row->x + 6, row->CentreY()));
    EXPECT_TRUE(desk.Row(folder, selected).value_or(*row).Has("selected")) << folder << " not chosen";
  };

  // The wedding's folder, unfiltered: its count and its files.
  ASSERT_NO_FATAL_FAILURE(choose(lib::kWedding.name));
  const std::string wedding = std::to_string(lib::kWedding.files) + " files";
  EXPECT_EQ(desk.AwaitCount(wedding).substr(0, wedding.size()), wedding);

  // The metadata values panel opened by its caption's arrow, the tag
  // Keywords chosen in its tag dialog.
  const std::optional<MappedWindow> values = desk.Caption("Metadata Values");
  ASSERT_TRUE(values) << desk.Map();
  ASSERT_TRUE(desktop.ClickAt(values->x + 5, values->CentreY()));
  const std::optional<MappedWindow> browse = desk.InForm("Metadata Values", "BUTTON", "...");
  ASSERT_TRUE(browse) << desk.Map();
  ASSERT_TRUE(desktop.Click(*browse));
  const std::optional<MappedWindow> tags = desktop.AwaitWindow("#32770", "Choose Tags", [](const MappedWindow& w) { return w.topLevel; });
  ASSERT_TRUE(tags) << desk.Map();
  // The dialog's pattern field has the focus: the name typed narrows its
  // list; the tag's row chosen, Enter takes it.
  // The keywords as the catalogue keeps them for every format: the group
  // "Composite", the tag "Keywords".
  const std::string keywordsTag = "Composite\\Keywords";
  ASSERT_TRUE(desktop.Type("Keywords"));
  std::optional<MappedPart> keywords;
  std::string shown;
  const bool narrowed = testsupport::Eventually([&] {
    std::vector<MappedPart> items;
    for (const MappedPart& p : desktop.Parts())
      if (p.kind == "listitem" && p.x >= tags->x && p.y >= tags->y && p.y < tags->y + tags->height) items.push_back(p);
    keywords.reset();
    shown.clear();
    for (const MappedPart& p : items) {
      shown += " [" + p.text + "]";
      if (p.text == keywordsTag) keywords = p;
    }
    // Narrowed by the whole name: the list is filled again at each key,
    // and a row of a shorter pattern's list may hold another tag by now.
    const auto hasName = [](std::string text) {
      std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
      return text.find("keywords") != std::string::npos;
    };
    return keywords.has_value() && std::all_of(items.begin(), items.end(), [&](const MappedPart& p) { return hasName(p.text); });
  });
  ASSERT_TRUE(narrowed) << "the tags listed:" << shown;
  ASSERT_TRUE(desktop.DoubleClick(*keywords));
  ASSERT_TRUE(testsupport::Eventually([&] { return !testsupport::MappedWindowOf(desktop.Map(), "#32770", "Choose Tags"); }))
      << "the tag dialog stayed";

  // The panel's value list: each value with its check box, which a click
  // on it turns in turn: included, excluded, neither.
  const std::optional<MappedWindow> list = desk.InForm("Metadata Values", "LISTBOX");
  ASSERT_TRUE(list) << desk.Map();
  // A row the filter pane's end hides is brought into view as a user
  // brings it: the wheel turned over the panel's caption scrolls the pane.
  const auto value = [&](const std::string& text, const std::function<bool(const MappedPart&)>& condition = {}) {
    std::optional<MappedPart> found;
    testsupport::Eventually([&] {
      found.reset();
      // A row cut by the pane's end is lower than the others.
      const std::vector<MappedPart> rows = desk.PartsOf(list->handle, "listitem");
      const bool listed = !rows.empty();
      int full = 0;
      for (const MappedPart& p : rows) full = std::max(full, p.height);
      for (const MappedPart& p : rows)
        if (p.text == text && p.height == full) found = p;
      if (!found && listed)
        if (const std::optional<MappedWindow> bar = desk.Caption("Metadata Values")) desktop.Wheel(bar->CentreX(), bar->CentreY(), 1);
      return found && (!condition || condition(*found));
    });
    // A row that never came to the condition is not the row asked for.
    return found && (!condition || condition(*found)) ? found : std::nullopt;
  };
  const auto clickCheck = [&](const MappedPart& item) { return desktop.ClickAt(item.x + item.height / 2, item.CentreY()); };
  const auto checked = [](const MappedPart& p) { return p.Has("checked"); };
  const auto excluded = [](const MappedPart& p) { return p.Has("mixed"); };
  const auto cleared = [](const MappedPart& p) { return !p.Has("checked") && !p.Has("mixed"); };
  std::optional<MappedPart> item = value(lib::kWeddingKeyword);
  ASSERT_TRUE(item) << desk.Map();
  ASSERT_TRUE(clickCheck(*item));
  ASSERT_TRUE(value(lib::kWeddingKeyword, checked)) << desk.Map();
  // The panel switched on: the folder filtered by its own keyword.
  const std::optional<MappedWindow> valuesOn = desk.Switch("Metadata Values");
  ASSERT_TRUE(valuesOn) << desk.Map();
  ASSERT_TRUE(desktop.Click(*valuesOn));
  EXPECT_EQ(desk.AwaitCount(Counted(lib::kWedding.files, lib::kWedding.files)).substr(0, Counted(lib::kWedding.files, lib::kWedding.files).size()),
            Counted(lib::kWedding.files, lib::kWedding.files));

  // The summer's folder: no file has "wedding".
  ASSERT_NO_FATAL_FAILURE(choose(lib::kSummer.name));
  const std::string none = Counted(lib::kSummerWeddingFiles, lib::kSummer.files);
  EXPECT_EQ(desk.AwaitCount(none, [&] { return desk.Tiles().empty(); }).substr(0, none.size()), none);
  EXPECT_TRUE(desk.Tiles().empty()) << desk.Tiles().size() << " tiles show";

  // "beach" instead: "wedding", listed last with no file, is clicked twice
  // (excluded, then neither), "beach" once.
  item = value(lib::kWeddingKeyword);
  ASSERT_TRUE(item) << desk.Map();
  ASSERT_TRUE(clickCheck(*item));
  ASSERT_TRUE(value(lib::kWeddingKeyword, excluded)) << desk.Map();
  ASSERT_TRUE(clickCheck(*item));
  ASSERT_TRUE(value(lib::kWeddingKeyword, cleared)) << desk.Map();
  item = value(lib::kBeach);
  ASSERT_TRUE(item) << desk.Map();
  ASSERT_TRUE(clickCheck(*item));
  ASSERT_TRUE(value(lib::kBeach, checked)) << desk.Map();
  const std::string beach = Counted(lib::kSummerBeachFiles, lib::kSummer.files);
  const auto onlyBeach = [&] {
    const std::set<std::string> tiles = desk.Tiles();
    return !tiles.empty() && !tiles.contains("IMG_1041.jpg") && !tiles.contains("IMG_1042.jpg");
  };
  EXPECT_EQ(desk.AwaitCount(beach, onlyBeach).substr(0, beach.size()), beach);
  EXPECT_TRUE(onlyBeach()) << "a sunset shows";

  // The keywords switched off, the ratings on, five stars chosen.
  const std::optional<MappedWindow> valuesOff = desk.Switch("Metadata Values");
  ASSERT_TRUE(valuesOff && valuesOff->checked == 1) << desk.Map();
  ASSERT_TRUE(desktop.Click(*valuesOff));
  const std::optional<MappedWindow> ratingsOn = desk.Switch("Ratings and Labels");
  ASSERT_TRUE(ratingsOn) << desk.Map();
  ASSERT_TRUE(desktop.Click(*ratingsOn));
  std::optional<MappedPart> five = desktop.AwaitPart("mark", "5");
  ASSERT_TRUE(five) << desk.Map();
  ASSERT_TRUE(desktop.Click(*five));
  ASSERT_TRUE(desktop.AwaitPart("mark", "5", [](const MappedPart& p) { return p.Has("checked"); }).value_or(*five).Has("checked"))
      << desk.Map();
  const std::string noFive = Counted(0, lib::kSummer.files);
  EXPECT_EQ(desk.AwaitCount(noFive, [&] { return desk.Tiles().empty(); }).substr(0, noFive.size()), noFive);
  EXPECT_TRUE(desk.Tiles().empty()) << desk.Tiles().size() << " tiles show";

  // The wedding's folder and every file: the one five-star file.
  const std::string fiveStarName = std::string(lib::kFiveStarFile).substr(std::string(lib::kFiveStarFile).find('/') + 1);
  const auto onlyFiveStar = [&] { return desk.Tiles() == std::set<std::string>{fiveStarName}; };
  ASSERT_NO_FATAL_FAILURE(choose(lib::kWedding.name));
  const std::string oneOfWedding = Counted(1, lib::kWedding.files);
  EXPECT_EQ(desk.AwaitCount(oneOfWedding, onlyFiveStar).substr(0, oneOfWedding.size()), oneOfWedding);
  EXPECT_TRUE(onlyFiveStar()) << desk.Tiles().size() << " tiles show";
  ASSERT_NO_FATAL_FAILURE(choose("Database"));
  const std::string oneOfAll = Counted(1, lib::kFiles);
  EXPECT_EQ(desk.AwaitCount(oneOfAll, onlyFiveStar).substr(0, oneOfAll.size()), oneOfAll);
  EXPECT_TRUE(onlyFiveStar()) << desk.Tiles().size() << " tiles show";

  const DesktopTestsWindow frame = DesktopTestsFrame(*this, display_, child->Pid());
  ASSERT_TRUE(DesktopTestsChooseByKeys(*this, display_, child->Pid(), frame.id, "alt+d", "x")) << child->Err();
  EXPECT_EQ(child->Wait(), 0) << child->Err();
}

