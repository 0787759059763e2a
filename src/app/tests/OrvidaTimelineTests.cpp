// The whole program's Timeline tab over a photographer's library
// (PhotographerLibrary.h) on an X server with its window manager: the tab
// lists every year of the catalogue, none under the pane's tool bar, and
// the file window first shows the whole catalogue; the two pictures of the
// 1st of June 2024 are under 2024 > June > 01; a keyword edit of both in
// the metadata panel (a double-click on Keywords, "beach; sunset" typed,
// Return) keeps them there, and the files keep their camera date.
#include <gtest/gtest.h>

#include <cctype>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "src/app/tests/PhotographerDesk.h"
#include "src/app/tests/PhotographerLibrary.h"
#include "testsupport/Eventually.h"
#include "testsupport/XvfbServer.h"

namespace {

using namespace apptest;
namespace lib = apptest::photographer;

class OrvidaTimeline : public PhotographerSession {
 protected:
  // The map's parts as one line each, for a failure's message.
  std::string PartsText() const {
    std::string text;
    for (const testsupport::MappedPart& p : Desktop().Parts())
      text += p.kind + " '" + p.text + "' " + std::to_string(p.x) + "," + std::to_string(p.y) + " " +
              std::to_string(p.width) + "x" + std::to_string(p.height) + " [" + p.state + "] " + p.value + "\n";
    for (const testsupport::MappedWindow& w : WindowMap())
      if (!w.text.empty())
        text += "window " + w.className + " '" + w.text + "' " + std::to_string(w.x) + "," + std::to_string(w.y) + " " +
                std::to_string(w.width) + "x" + std::to_string(w.height) + "\n";
    return text;
  }
  // The years the library's files give: a camera date's, else the year of
  // the file's last write in local time.
  std::set<std::string> LibraryYears() const {
    std::set<std::string> years;
    for (const lib::LibraryFile& f : library_.Files()) {
      if (!f.date.empty()) {
        years.insert(f.date.substr(0, 4));
        continue;
      }
      struct stat written {};
      if (::stat(library_.Path(f.path).c_str(), &written) != 0) continue;
      std::tm local{};
      ::localtime_r(&written.st_mtime, &local);
      years.insert(std::to_string(local.tm_year + 1900));
    }
    return years;
  }
  // The shown timeline nodes with the text, none lying under a tool bar.
  bool NodeClear(const testsupport::MappedPart& node) const {
    for (const testsupport::MappedWindow& bar : WindowMap())
      if (bar.text == "Toolbar" && bar.x < node.x + node.width && node.x < bar.x + bar.width &&
          bar.y < node.y + node.height && node.y < bar.y + bar.height)
        return false;
    return true;
  }
};

}  // namespace

TEST_F(OrvidaTimeline, TheTabListsEveryYearAndAKeywordEditKeepsTwoPicturesOnTheirDay) {
  testsupport::XvfbServer server;
  // Each move to another picture after an edit asks whether to write the
  // edit into the file: Yes.
  auto child = OpenLibrary(server, "6,6,6,6,6,6,6,6");
  ASSERT_TRUE(child);
  PhotographerDesk desk(Desktop());
  testsupport::DesktopProgram& desktop = desk.Desktop();
  ASSERT_TRUE(desk.Choose("tab", "Timeline")) << PartsText();

  // Every year, each where the user sees it; the whole catalogue in the file window.
  const std::set<std::string> years = LibraryYears();
  ASSERT_GE(years.size(), 5u);
  for (const std::string& year : years) {
    SCOPED_TRACE(year);
    const std::optional<testsupport::MappedPart> node = desktop.AwaitPart("treeitem", year);
    ASSERT_TRUE(node) << PartsText();
    EXPECT_TRUE(NodeClear(*node)) << "under the tool bar\n" << PartsText();
  }
  EXPECT_TRUE(testsupport::Eventually([&] { return !desk.Tiles().empty(); })) << PartsText();

  // The 1st of June 2024 holds the day's two pictures.
  std::vector<std::string> day, names;
  for (const lib::LibraryFile& f : library_.Files())
    if (f.date.starts_with(lib::kTwoPicturesDay)) {
      day.push_back(f.path);
      names.push_back(f.path.substr(f.path.rfind('/') + 1));
    }
  ASSERT_EQ(day.size(), size_t(lib::kFilesOnTwoPicturesDay));
  const std::set<std::string> dayTiles(names.begin(), names.end());
  const std::vector<std::string> theDay{"2024", "June", "01 Saturday"};
  ASSERT_TRUE(desk.OpenTimelineDay(theDay) && desk.TilesAre(dayTiles)) << PartsText();

  // Each picture chosen and its keywords edited in place.
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(desk.SelectTile(name)) << PartsText();
    ASSERT_TRUE(desk.ChooseSidePane("Metadata")) << PartsText();
    // The row's text chosen whole in its editor and typed over.
    ASSERT_TRUE(desk.EditKeywords("beach; sunset")) << PartsText();
  }
  // The day still holds both, no year came or went; the files and the
  // catalogue keep the date.
  EXPECT_TRUE(desk.ClickRow(theDay.back()) && desk.TilesAre(dayTiles)) << PartsText();
  std::set<std::string> shownYears;
  for (const testsupport::MappedPart& p : desktop.Parts())
    if (p.kind == "treeitem" && p.text.size() == 4 && std::isdigit(static_cast<unsigned char>(p.text[0])))
      shownYears.insert(p.text);
  EXPECT_EQ(shownYears, years);
  // Each file, chosen again, shows the stored keywords.
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::optional<testsupport::MappedPart> tile = desktop.AwaitPart("tile", name);
    ASSERT_TRUE(tile && desktop.Click(*tile)) << PartsText();
    EXPECT_TRUE(desk.ShowsKeywords("beach; sunset")) << PartsText();
  }

  const std::vector<std::string> paths = library_.PathsOf(
      [](const lib::LibraryFile& f) { return f.date.starts_with(lib::kTwoPicturesDay); });
  const auto read = LibraryTagValues(paths, {"EXIF:DateTimeOriginal"});
  for (size_t k = 0; k < day.size(); ++k) {
    SCOPED_TRACE(day[k]);
    const auto file = read.find(library_.Path(day[k]));
    ASSERT_NE(file, read.end());
    EXPECT_EQ(file->second.at("EXIF:DateTimeOriginal").substr(0, 10), lib::kTwoPicturesDay);
    EXPECT_EQ(library_.CatalogueValue(day[k], "DateTimeOriginal").substr(0, 10), lib::kTwoPicturesDay);
  }
  EXPECT_TRUE(ExitThroughDatabaseMenu(*child));
}
