// The whole program over the photographer's library (PhotographerLibrary.h)
// driven with the pointer as a mouse user drives it: a click on the folder
// tree's arrow before a folder opens it and another closes it; the file
// window's zoom slider, dragged, and Ctrl with the wheel over the tiles
// change the tiles' size, read back from the window map. The wheel over the
// metadata panel's rows scrolls them, a row below the panel's end coming
// into view, and no row's label is cut. A date range typed into the date
// filter's From and To, each ended with Enter, filters the file window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "src/app/tests/DesktopSession.h"
#include "src/app/tests/FilterDesk.h"
#include "src/app/tests/PhotographerDesk.h"
#include "src/app/tests/PhotographerLibrary.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileBytes.h"
#include "testsupport/XvfbPixels.h"
#include "testsupport/XvfbServer.h"

namespace {

using namespace apptest;
namespace lib = apptest::photographer;

constexpr const char* kControlsFirstTile = "IMG_4001.jpg";
// The filter pane's configure menu and the date filter's panel it shows.
constexpr const char* kControlsConfigureCommand = "45929";
constexpr const char* kControlsDatePanel = "Date and Time";

class OrvidaMouseControls : public PhotographerSession {
 protected:
  bool X(const std::vector<std::string>& arguments) {
    return DesktopTestsXdotool(*this, display_, arguments).has_value();
  }
  std::string Map() const { return testsupport::FileBytes(Desktop().MapPath()); }
  // The folder tree's row of the folder ("2021-family (17)"), or nothing.
  std::optional<testsupport::MappedPart> Row(const std::string& name) const {
    for (const testsupport::MappedPart& p : Desktop().Parts())
      if (p.kind == "treeitem" && (p.text == name || p.text.rfind(name + " (", 0) == 0)) return p;
    return std::nullopt;
  }
  // The row below the catalogue's root: the drive that holds the library.
  std::optional<testsupport::MappedPart> DriveRow() const {
    bool root = false;
    for (const testsupport::MappedPart& p : Desktop().Parts()) {
      if (p.kind != "treeitem") continue;
      if (root) return p;
      root = p.text.rfind("Database", 0) == 0;
    }
    return std::nullopt;
  }
  std::optional<testsupport::MappedPart> Tile(const char* name) const { return testsupport::PartOf(Desktop().Parts(), "tile", name); }
  // The file window's zoom slider: the tool bar's control with a position,
  // over the tiles.
  std::optional<testsupport::MappedPart> Slider(const testsupport::MappedPart& tile) const {
    for (const testsupport::MappedPart& p : Desktop().Parts())
      if (p.kind == "toolslider" && p.y < tile.y && p.x > tile.x - 200 && p.x < tile.x + 600)
        return p;
    return std::nullopt;
  }
  // The tile's width once it meets the condition, or as last shown (0: never shown).
  int AwaitTileWidth(const std::function<bool(int)>& condition) const {
    int width = 0;
    testsupport::Eventually([&] {
      const std::optional<testsupport::MappedPart> tile = Tile(kControlsFirstTile);
      width = tile ? tile->width : 0;
      return tile && condition(width);
    });
    return width;
  }
  // Opens the library's folders in the tree by their arrows and chooses the folder.
  void ChooseFolder(testsupport::DesktopProgram& desktop, const char* folder) {
    std::optional<testsupport::MappedPart> drive;
    ASSERT_TRUE(testsupport::Eventually([&] { return (drive = DriveRow()).has_value(); })) << Map();
    if (!Row("library")) ASSERT_TRUE(desktop.ClickAt(drive->x - 8, drive->CentreY()));
    std::optional<testsupport::MappedPart> library;
    ASSERT_TRUE(testsupport::Eventually([&] { return (library = Row("library")).has_value(); })) << Map();
    if (!Row(folder)) ASSERT_TRUE(desktop.ClickAt(library->x - 8, library->CentreY()));
    // The rows may still move while the tree fills: the folder is clicked
    // again where it shows now until the tree has it chosen.
    bool chosen = false;
    for (int click = 0; click < 3 && !chosen; ++click) {
      std::optional<testsupport::MappedPart> row;
      ASSERT_TRUE(testsupport::Eventually([&] { return (row = Row(folder)).has_value(); })) << Map();
      ASSERT_TRUE(desktop.ClickAt(row->x + 6, row->CentreY()));
      chosen = testsupport::Eventually([&] { return Row(folder) && Row(folder)->Has("selected"); },
                                       std::chrono::seconds(20));
    }
    ASSERT_TRUE(chosen) << folder << " not chosen\n" << Map();
  }
  // A row's label cut by the panel's label column ends in an ellipsis and
  // fills the column from its left end; a whole one, drawn to the right,
  // leaves that end clear. The label ink (light text on the dark row) in
  // the first pixels inside the row's frame, on the row's middle line.
  bool LabelFillsItsColumn(const testsupport::MappedPart& row) const {
    const std::vector<unsigned long> band = testsupport::XvfbPixels(display_, row.x + 2, row.CentreY() - 3, 4, 7);
    if (band.empty()) return false;
    const auto light = [](unsigned long p) { return int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF); };
    const auto [darkest, lightest] = std::minmax_element(
        band.begin(), band.end(), [&](unsigned long a, unsigned long b) { return light(a) < light(b); });
    return light(*lightest) - light(*darkest) > 3 * 60;
  }
};

}  // namespace

TEST_F(OrvidaMouseControls, TheTreesArrowOpensAFolderAndTheZoomSliderAndCtrlWithTheWheelSizeTheTiles) {
  testsupport::XvfbServer server;
  auto child = OpenLibrary(server);
  ASSERT_TRUE(child);
  testsupport::DesktopProgram desktop = Desktop();

  // The drive under the catalogue's root opens and closes by its arrow,
  // just before its row, and opens again; then the library's folder by its own.
  std::optional<testsupport::MappedPart> drive;
  ASSERT_TRUE(testsupport::Eventually([&] { return (drive = DriveRow()).has_value(); })) << Map();
  const auto shown = [&](const char* name) { return Row(name).has_value(); };
  ASSERT_FALSE(shown("library")) << "the drive starts closed\n" << Map();
  for (bool opens : {true, false, true}) {
    SCOPED_TRACE(opens ? "opening" : "closing");
    ASSERT_TRUE(desktop.ClickAt(drive->x - 8, drive->CentreY()));
    EXPECT_TRUE(testsupport::Eventually([&] { return shown("library") == opens; })) << Map();
  }
  std::optional<testsupport::MappedPart> library;
  ASSERT_TRUE(testsupport::Eventually([&] { return (library = Row("library")).has_value(); })) << Map();
  if (!shown(lib::kFamily.name)) ASSERT_TRUE(desktop.ClickAt(library->x - 8, library->CentreY()));
  std::optional<testsupport::MappedPart> family;
  ASSERT_TRUE(testsupport::Eventually([&] { return (family = Row(lib::kFamily.name)).has_value(); })) << Map();
  ASSERT_TRUE(desktop.Click(*family));
  const std::optional<testsupport::MappedPart> tile = desktop.AwaitPart("tile", kControlsFirstTile);
  ASSERT_TRUE(tile) << Map();
  const int before = tile->width;

  // The slider dragged from its smallest end to its largest, one tile a row.
  const std::optional<testsupport::MappedPart> slider = Slider(*tile);
  ASSERT_TRUE(slider) << Map();
  const int y = slider->CentreY(), left = slider->x + 4, right = slider->x + slider->width - 4;
  ASSERT_TRUE(desktop.Drag(left, y, right, y));
  const int largest = AwaitTileWidth([&](int w) { return w >= 2 * before; });
  EXPECT_GE(largest, 2 * before) << Map();
  EXPECT_TRUE(testsupport::Eventually([&] {
    const std::optional<testsupport::MappedPart> moved = Slider(*tile);
    return moved && moved->value != slider->value;
  })) << "the slider's position follows\n" << Map();

  // Ctrl and the wheel turned towards the user over the tiles: smaller;
  // away from the user: larger again.
  const std::optional<testsupport::MappedPart> big = Tile(kControlsFirstTile);
  ASSERT_TRUE(big);
  ASSERT_TRUE(X(Desktop().MoveSteps(big->CentreX(), big->CentreY(), {"keydown", "ctrl", "click", "5", "keyup", "ctrl"})));
  const int smaller = AwaitTileWidth([&](int w) { return w < largest; });
  EXPECT_LT(smaller, largest) << Map();
  const std::optional<testsupport::MappedPart> shrunk = Tile(kControlsFirstTile);
  ASSERT_TRUE(shrunk);
  ASSERT_TRUE(
      X(Desktop().MoveSteps(shrunk->CentreX(), shrunk->CentreY(), {"keydown", "ctrl", "click", "4", "keyup", "ctrl"})));
  EXPECT_GT(AwaitTileWidth([&](int w) { return w > smaller; }), smaller) << Map();

  EXPECT_TRUE(ExitThroughDatabaseMenu(*child));
}

TEST_F(OrvidaMouseControls, TheWheelScrollsTheMetadataPanelsRowsAndTheirLabelsShowWhole) {
  testsupport::XvfbServer server;
  auto child = OpenLibrary(server);
  ASSERT_TRUE(child);
  testsupport::DesktopProgram desktop = Desktop();
  ASSERT_NO_FATAL_FAILURE(ChooseFolder(desktop, lib::kFamily.name));
  const std::optional<testsupport::MappedPart> tile = desktop.AwaitPart("tile", kControlsFirstTile);
  ASSERT_TRUE(tile) << Map();
  ASSERT_TRUE(desktop.Click(*tile));
  ASSERT_TRUE(PhotographerDesk(desktop).ChooseSidePane("Metadata")) << Map();
  ASSERT_TRUE(desktop.AwaitPart("mdrow", "Rating")) << Map();
  ASSERT_FALSE(testsupport::PartOf(desktop.Parts(), "mdrow", "File Name")) << "the row starts below the panel's end";

  // The wheel over the rows, a notch at a time, till the file's name row
  // shows; every tag row passed on the way shows its label whole.
  std::set<std::string> cut, looked;
  const auto look = [&] {
    for (const testsupport::MappedPart& p : desktop.Parts())
      if (p.kind == "mdrow" && !p.value.empty() && p.height >= 15 && looked.insert(p.text).second &&
          LabelFillsItsColumn(p))
        cut.insert(p.text);
  };
  look();
  const std::optional<testsupport::MappedPart> name = WheelToMetadataRow("File Name");
  ASSERT_TRUE(name) << "the wheel did not bring the row into view\n" << Map();
  EXPECT_EQ(name->value, kControlsFirstTile);
  // The rows the wheel brought: looked at once the map has them still.
  for (int notches = 0; notches < 3; ++notches) {
    look();
    ASSERT_TRUE(desktop.Wheel(name->x + name->width * 3 / 4, name->CentreY(), -1));
    testsupport::Eventually([&] {
      const std::optional<testsupport::MappedPart> now = testsupport::PartOf(desktop.Parts(), "mdrow", "File Name");
      return !now || now->y != name->y;
    });
  }
  look();
  EXPECT_GT(looked.size(), 10u) << Map();
  EXPECT_TRUE(cut.empty()) << [&] {
    std::string names;
    for (const std::string& label : cut) names += " '" + label + "'";
    return "cut labels:" + names;
  }();

  const DesktopTestsWindow frame = DesktopTestsFrame(*this, display_, child->Pid());
  ASSERT_TRUE(DesktopTestsChooseByKeys(*this, display_, child->Pid(), frame.id, "alt+d", "x")) << child->Err();
  EXPECT_EQ(child->Wait(), 0) << child->Err();
}

TEST_F(OrvidaMouseControls, ADateRangeTypedIntoTheDateFilterFiltersTheFileWindow) {
  testsupport::XvfbServer server;
  auto child = OpenLibrary(server);
  ASSERT_TRUE(child);
  FilterDesk desk(Desktop());
  testsupport::DesktopProgram& desktop = desk.Desktop();
  ASSERT_NO_FATAL_FAILURE(ChooseFolder(desktop, lib::kSummer.name));
  const std::string all = std::to_string(lib::kSummer.files) + " files";
  ASSERT_EQ(desk.AwaitCount(all).substr(0, all.size()), all);

  // The date filter's panel shown through the filter pane's configure
  // menu, opened by its caption's arrow, its type chosen: a date range.
  // The menu's entries name the panels by their captions.
  const auto shownPart = [&](const std::function<bool(const testsupport::MappedPart&)>& take) {
    std::optional<testsupport::MappedPart> found;
    testsupport::Eventually([&] {
      for (const testsupport::MappedPart& p : desktop.Parts())
        if (!p.Has("disabled") && take(p)) found = p;
      return found.has_value();
    });
    return found;
  };
  const std::optional<testsupport::MappedPart> configure = shownPart(
      [](const testsupport::MappedPart& p) { return p.kind == "toolbutton" && p.value == kControlsConfigureCommand; });
  ASSERT_TRUE(configure) << Map();
  // A split button: its arrow, at its right end, opens the menu.
  ASSERT_TRUE(desktop.ClickAt(configure->x + configure->width - 4, configure->CentreY()));
  const std::optional<testsupport::MappedPart> entry = shownPart([](const testsupport::MappedPart& p) {
    return p.kind == "menuitem" && p.text.find(kControlsDatePanel) != std::string::npos;
  });
  ASSERT_TRUE(entry) << Map();
  ASSERT_TRUE(desktop.Click(*entry));
  const std::optional<testsupport::MappedWindow> caption = desk.Caption(kControlsDatePanel);
  ASSERT_TRUE(caption) << Map();
  ASSERT_TRUE(desktop.ClickAt(caption->x + 5, caption->CentreY()));
  const std::optional<testsupport::MappedWindow> type = desk.InForm(kControlsDatePanel, "COMBOBOX");
  ASSERT_TRUE(type) << Map();
  // The list opened as a window of its own, its last entry, "Date range",
  // taken with Enter.
  const size_t shown = DesktopTestsShownWindows(*this, display_, child->Pid());
  ASSERT_TRUE(desktop.Click(*type));
  ASSERT_TRUE(testsupport::Eventually([&] { return DesktopTestsShownWindows(*this, display_, child->Pid()) > shown; }))
      << Map();
  ASSERT_TRUE(desktop.Key({"End", "Return"}));

  // From and To, each typed over its whole text and ended with Enter.
  std::vector<testsupport::MappedWindow> pickers;
  ASSERT_TRUE(testsupport::Eventually([&] {
    pickers.clear();
    const std::optional<testsupport::MappedWindow> form =
        testsupport::MappedWindowOf(desktop.Map(), "#32770", kControlsDatePanel);
    for (const testsupport::MappedWindow& w : desktop.Map())
      if (form && w.className == "SysDateTimePick32" && w.height > 0 && FilterDeskInside(w, *form))
        pickers.push_back(w);
    return pickers.size() == 2;
  })) << Map();
  std::sort(pickers.begin(), pickers.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
  // A user looks at the date typed and types it again where a key went
  // astray (a busy machine may take two keys as one).
  const auto shows = [&](const testsupport::MappedWindow& picker, const std::string& date) {
    return testsupport::Eventually([&] {
      for (const testsupport::MappedWindow& w : desktop.Map())
        if (w.handle == picker.handle) return w.text.find(date) != std::string::npos;
      return false;
    }, std::chrono::seconds(3));
  };
  for (const auto& [picker, typed] : {std::pair{pickers[0], "2024-01-01"}, std::pair{pickers[1], "2024-06-30"}}) {
    bool typedIn = false;
    for (int attempt = 0; attempt < 3 && !typedIn; ++attempt) {
      ASSERT_TRUE(desktop.ClickAt(picker.x + 12, picker.CentreY()));
      ASSERT_TRUE(desktop.Key({"ctrl+a"}));
      ASSERT_TRUE(desktop.Type(typed));
      ASSERT_TRUE(desktop.Key({"Return"}));
      typedIn = shows(picker, typed);
    }
    EXPECT_TRUE(typedIn) << typed << "\n" << Map();
  }

  // The panel switched on: the beach's days of the first half of the
  // year, not the two sunsets either side of it.
  const std::optional<testsupport::MappedWindow> on = desk.Switch(kControlsDatePanel);
  ASSERT_TRUE(on) << Map();
  ASSERT_TRUE(desktop.Click(*on));
  const std::string range = Counted(lib::kFilesInRange, lib::kSummer.files);
  const auto noSunset = [&] {
    const std::set<std::string> tiles = desk.Tiles();
    return !tiles.empty() && !tiles.contains("IMG_1041.jpg") && !tiles.contains("IMG_1042.jpg");
  };
  EXPECT_EQ(desk.AwaitCount(range, noSunset).substr(0, range.size()), range) << Map();
  EXPECT_TRUE(noSunset()) << "a sunset shows";

  const DesktopTestsWindow frame = DesktopTestsFrame(*this, display_, child->Pid());
  ASSERT_TRUE(DesktopTestsChooseByKeys(*this, display_, child->Pid(), frame.id, "alt+d", "x")) << child->Err();
  EXPECT_EQ(child->Wait(), 0) << child->Err();
}
