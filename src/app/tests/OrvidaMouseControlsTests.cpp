// The whole program over the photographer's library (PhotographerLibrary.h)
// driven with the pointer as a mouse user drives it: a click on the folder
// tree's arrow before a folder opens it and another closes it; the file
// window's zoom slider, dragged, and Ctrl with the wheel over the tiles
// change the tiles' size, read back from the window map.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "src/app/tests/DesktopSession.h"
#include "src/app/tests/PhotographerLibrary.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileBytes.h"
#include "testsupport/XvfbServer.h"

namespace {

using namespace apptest;
namespace lib = apptest::photographer;

constexpr const char* kControlsFirstTile = "IMG_4001.jpg";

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
  ASSERT_TRUE(X({"mousemove", "--sync", std::to_string(big->CentreX()), std::to_string(big->CentreY()), "keydown",
                 "ctrl", "click", "5", "keyup", "ctrl"}));
  const int smaller = AwaitTileWidth([&](int w) { return w < largest; });
  EXPECT_LT(smaller, largest) << Map();
  const std::optional<testsupport::MappedPart> shrunk = Tile(kControlsFirstTile);
  ASSERT_TRUE(shrunk);
  ASSERT_TRUE(X({"mousemove", "--sync", std::to_string(shrunk->CentreX()), std::to_string(shrunk->CentreY()),
                 "keydown", "ctrl", "click", "4", "keyup", "ctrl"}));
  EXPECT_GT(AwaitTileWidth([&](int w) { return w > smaller; }), smaller) << Map();

  EXPECT_TRUE(ExitThroughDatabaseMenu(*child));
}
