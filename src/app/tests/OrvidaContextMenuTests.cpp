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

#include "src/app/tests/DesktopSession.h"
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

class OrvidaContextMenu : public PhotographerSession {
 protected:
  bool X(const std::vector<std::string>& arguments) {
    return DesktopTestsXdotool(*this, display_, arguments).has_value();
  }
  static bool Selected(const std::optional<testsupport::MappedPart>& part) { return part && part->Has("selected"); }
  // The tile once the map shows it selected, or as it last showed it.
  std::optional<testsupport::MappedPart> AwaitSelected(const char* tile) {
    return Desktop().AwaitPart("tile", tile, [](const testsupport::MappedPart& p) { return p.Has("selected"); });
  }
  // The enabled menu entry once an open menu shows it, or as it last showed.
  std::optional<testsupport::MappedPart> AwaitEntry(const char* text) {
    return Desktop().AwaitPart("menuitem", text, [](const testsupport::MappedPart& p) { return !p.Has("disabled"); });
  }
  std::string Rating(const std::string& file) const { return library_.CatalogueValueOfId(file, "Rating"); }
  std::string Label(const std::string& file) const { return library_.CatalogueValue(file, "Label"); }
};

}  // namespace

TEST_F(OrvidaContextMenu, TheFileWindowsMenuAndTheDigitKeysRateAndLabelTheSelectedFilesAndKeepThem) {
  testsupport::XvfbServer server;
  auto child = OpenLibrary(server);
  ASSERT_TRUE(child);
  testsupport::DesktopProgram desktop = Desktop();
  const std::string third = Rating(kMenusThird), thirdLabel = Label(kMenusThird);
  ASSERT_NE(Rating(kMenusFirst), "5");

  // The folder tree takes the focus; Home and Right, again and again, walk
  // its first branch down to the library's first folder, the family's.
  const std::optional<testsupport::MappedWindow> tree = MappedWindowOf("SysTreeView32");
  ASSERT_TRUE(tree) << testsupport::FileBytes(desktop.MapPath());
  ASSERT_TRUE(desktop.ClickAt(tree->CentreX(), tree->y + tree->height - 20));
  ASSERT_TRUE(X({"key", "Home"}));
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(X({"key", "Right"}));

  // The first file clicked, the second taken in with Ctrl and a click.
  const std::optional<testsupport::MappedPart> first = desktop.AwaitPart("tile", kMenusFirstTile);
  const std::optional<testsupport::MappedPart> second = desktop.AwaitPart("tile", kMenusSecondTile);
  ASSERT_TRUE(first && second) << testsupport::FileBytes(desktop.MapPath());
  ASSERT_TRUE(desktop.Click(*first));
  ASSERT_TRUE(Selected(AwaitSelected(kMenusFirstTile)));
  ASSERT_TRUE(X({"mousemove", "--sync", std::to_string(second->CentreX()), std::to_string(second->CentreY()), "keydown",
                 "ctrl", "click", "1", "keyup", "ctrl"}));
  ASSERT_TRUE(Selected(AwaitSelected(kMenusSecondTile)));

  // Rating > 5 Stars with the pointer.
  ASSERT_TRUE(desktop.RightClick(*first));
  const std::optional<testsupport::MappedPart> ratings = AwaitEntry("Rating");
  ASSERT_TRUE(ratings && !ratings->Has("disabled")) << testsupport::FileBytes(desktop.MapPath());
  ASSERT_TRUE(desktop.MoveTo(ratings->CentreX(), ratings->CentreY()));
  const std::optional<testsupport::MappedPart> five = AwaitEntry("5 Stars");
  ASSERT_TRUE(five && !five->Has("disabled")) << testsupport::FileBytes(desktop.MapPath());
  ASSERT_TRUE(desktop.Click(*five));
  EXPECT_TRUE(testsupport::Eventually([&] { return Rating(kMenusFirst) == "5" && Rating(kMenusSecond) == "5"; }))
      << Rating(kMenusFirst) << " " << Rating(kMenusSecond) << "\n"
      << Log();
  EXPECT_EQ(Rating(kMenusThird), third);
  EXPECT_TRUE(Selected(AwaitSelected(kMenusFirstTile)) && Selected(AwaitSelected(kMenusSecondTile)))
      << "both files are still selected";

  // Label > the first label with the keys, the menu opened on the first file again.
  ASSERT_TRUE(desktop.RightClick(*first));
  ASSERT_TRUE(AwaitEntry("Label"));
  ASSERT_TRUE(desktop.Key({"l"}));
  ASSERT_TRUE(AwaitEntry("Red"));
  ASSERT_TRUE(desktop.Key({"Down", "Return"}));
  EXPECT_TRUE(testsupport::Eventually([&] { return Label(kMenusFirst) == "Red" && Label(kMenusSecond) == "Red"; }))
      << Label(kMenusFirst) << " " << Label(kMenusSecond);
  EXPECT_EQ(Label(kMenusThird), thirdLabel);

  // The key 3 on the file window, which has the focus back once the menu is gone.
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return !testsupport::PartOf(desktop.Parts(), "menuitem", "Label").has_value(); }));
  ASSERT_TRUE(desktop.Key({"3"}));
  EXPECT_TRUE(testsupport::Eventually([&] { return Rating(kMenusFirst) == "3" && Rating(kMenusSecond) == "3"; }))
      << Rating(kMenusFirst) << " " << Rating(kMenusSecond) << "\n"
      << Log();
  EXPECT_EQ(Rating(kMenusThird), third);

  const DesktopTestsWindow frame = DesktopTestsFrame(*this, display_, child->Pid());
  ASSERT_TRUE(DesktopTestsChooseByKeys(*this, display_, child->Pid(), frame.id, "alt+d", "x")) << child->Err();
  EXPECT_EQ(child->Wait(), 0) << child->Err();
}
