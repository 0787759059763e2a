// The whole program over the photographer's library, driven as a person
// drives it: the folder tree walked with the keys to the family folder,
// its first file clicked and the second taken in with Ctrl and a click;
// the file window's context menu opened with the right button on the
// first: Rating > 5 Stars chosen with the pointer, Label > the first label
// with the keys (the sub-menu's access key, Down, Return); then the key 3.
// Each rates or labels both files, and only them, as the catalogue keeps
// it: the selection outlives each menu.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "src/app/tests/PhotographerDesk.h"
#include "src/app/tests/PhotographerLibrary.h"
#include "testsupport/Eventually.h"
#include "testsupport/XvfbServer.h"

namespace {

using namespace apptest;
namespace lib = apptest::photographer;

// The family folder's first files, and their tiles' texts.
const std::string kMenusFirst = std::string(lib::kFamily.name) + "/IMG_4001.jpg";
const std::string kMenusSecond = std::string(lib::kFamily.name) + "/IMG_4002.jpg";
const std::string kMenusThird = std::string(lib::kFamily.name) + "/IMG_4003.jpg";
constexpr const char* kMenusFirstTile = "IMG_4001.jpg";
constexpr const char* kMenusSecondTile = "IMG_4002.jpg";

class OrvidaContextMenu : public PhotographerSession {};

}  // namespace

TEST_F(OrvidaContextMenu, TheFileWindowsMenuAndTheDigitKeysRateAndLabelTheSelectedFilesAndKeepThem) {
  testsupport::XvfbServer server;
  auto child = OpenLibrary(server);
  ASSERT_TRUE(child);
  PhotographerDesk desk(Desktop());
  testsupport::DesktopProgram& desktop = desk.Desktop();
  const auto rating = [&](const std::string& file) { return library_.CatalogueRating(file); };
  const auto label = [&](const std::string& file) { return library_.CatalogueLabel(file); };
  const std::string third = rating(kMenusThird), thirdLabel = label(kMenusThird);
  ASSERT_NE(rating(kMenusFirst), "5");

  // The folder tree takes the focus; Home and Right, again and again, walk
  // its first branch down to the library's first folder, the family's.
  const std::optional<testsupport::MappedWindow> tree = MappedWindowOf("SysTreeView32");
  ASSERT_TRUE(tree) << desk.Map();
  ASSERT_TRUE(desktop.ClickAt(tree->CentreX(), tree->y + tree->height - 20));
  ASSERT_TRUE(desktop.Key({"Home"}));
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(desktop.Key({"Right"}));

  // The first file clicked, the second taken in with Ctrl and a click.
  ASSERT_TRUE(desk.SelectTile(kMenusFirstTile)) << desk.Map();
  ASSERT_TRUE(desk.AddTile(kMenusSecondTile)) << desk.Map();
  const std::optional<testsupport::MappedPart> first = desktop.AwaitPart("tile", kMenusFirstTile);
  ASSERT_TRUE(first);

  // Rating > 5 Stars with the pointer.
  ASSERT_TRUE(desktop.RightClick(*first));
  const std::optional<testsupport::MappedPart> ratings = desk.MenuEntry("Rating");
  ASSERT_TRUE(ratings && !ratings->Has("disabled")) << desk.Map();
  ASSERT_TRUE(desktop.MoveTo(ratings->CentreX(), ratings->CentreY()));
  const std::optional<testsupport::MappedPart> five = desk.MenuEntry("5 Stars");
  ASSERT_TRUE(five && !five->Has("disabled")) << desk.Map();
  ASSERT_TRUE(desktop.Click(*five));
  EXPECT_TRUE(testsupport::Eventually([&] { return rating(kMenusFirst) == "5" && rating(kMenusSecond) == "5"; }))
      << rating(kMenusFirst) << " " << rating(kMenusSecond) << "\n"
      << Log();
  EXPECT_EQ(rating(kMenusThird), third);
  const auto selected = [&](const char* tile) {
    return desktop.AwaitPart("tile", tile, PhotographerDesk::Selected).value_or(testsupport::MappedPart{}).Has("selected");
  };
  EXPECT_TRUE(selected(kMenusFirstTile) && selected(kMenusSecondTile)) << "both files are still selected";

  // Label > the first label with the keys, the menu opened on the first file again.
  ASSERT_TRUE(desktop.RightClick(*first));
  ASSERT_TRUE(desk.MenuEntry("Label"));
  ASSERT_TRUE(desktop.Key({"l"}));
  ASSERT_TRUE(desk.MenuEntry("Red"));
  ASSERT_TRUE(desktop.Key({"Down", "Return"}));
  EXPECT_TRUE(testsupport::Eventually([&] { return label(kMenusFirst) == "Red" && label(kMenusSecond) == "Red"; }))
      << label(kMenusFirst) << " " << label(kMenusSecond);
  EXPECT_EQ(label(kMenusThird), thirdLabel);

  // The key 3 on the file window, which has the focus back once the menu is gone.
  ASSERT_TRUE(desk.MenuClosed());
  ASSERT_TRUE(desktop.Key({"3"}));
  EXPECT_TRUE(testsupport::Eventually([&] { return rating(kMenusFirst) == "3" && rating(kMenusSecond) == "3"; }))
      << rating(kMenusFirst) << " " << rating(kMenusSecond) << "\n"
      << Log();
  EXPECT_EQ(rating(kMenusThird), third);

  EXPECT_TRUE(ExitThroughDatabaseMenu(*child));
}
