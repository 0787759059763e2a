// The whole program over the photographer's library, its folder of names
// that hold what a Windows name cannot (a colon, a backslash, a question
// mark, a star, quotes) and an underscore: the folder chosen in the tree,
// its tiles read each name with its own characters, and so does the
// metadata panel's file name row of the one with colons; the database view's
// first tab and the folder tree's pane read "Media & Folders", the
// ampersand shown as itself.
#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "src/app/tests/PhotographerDesk.h"
#include "src/app/tests/PhotographerLibrary.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileBytes.h"
#include "testsupport/XvfbServer.h"

namespace {

using namespace apptest;
namespace lib = apptest::photographer;

class OrvidaFileNames : public PhotographerSession {
 protected:
  std::string Map() const { return testsupport::FileBytes(Desktop().MapPath()); }
};

}  // namespace

TEST_F(OrvidaFileNames, TheTilesShowEachNameWithItsOwnCharactersAndThePanesTheirAmpersands) {
  testsupport::XvfbServer server;
  auto child = OpenLibrary(server);
  ASSERT_TRUE(child);
  PhotographerDesk desk(Desktop());
  testsupport::DesktopProgram& desktop = desk.Desktop();
  EXPECT_TRUE(desktop.AwaitPart("tab", "Media & Folders")) << Map();
  EXPECT_TRUE(desktop.AwaitPart("panecaption", "Media & Folders")) << Map();

  // The folder tree's first branch opened down to the library's folders
  // (Home, then Right again and again), the names' folder clicked.
  const std::optional<testsupport::MappedWindow> tree = MappedWindowOf("SysTreeView32");
  ASSERT_TRUE(tree) << Map();
  ASSERT_TRUE(desktop.ClickAt(tree->CentreX(), tree->y + tree->height - 20));
  ASSERT_TRUE(desktop.Key({"Home"}));
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(desktop.Key({"Right"}));
  std::optional<testsupport::MappedPart> row;
  testsupport::Eventually([&] {
    for (const testsupport::MappedPart& p : desktop.Parts())
      if (p.kind == "treeitem" && p.text.rfind(std::string(lib::kShownNamesFolder) + " (", 0) == 0) row = p;
    return row.has_value();
  });
  ASSERT_TRUE(row) << Map();
  ASSERT_TRUE(desktop.ClickAt(row->x + 6, row->CentreY()));
  const std::set<std::string> names(std::begin(lib::kShownNames), std::end(lib::kShownNames));
  EXPECT_TRUE(testsupport::Eventually([&] { return desk.Tiles() == names; })) << Map();

  // The file with colons, clicked: the metadata panel's file name row
  // reads its name with the colons, as the file system has it.
  const std::optional<testsupport::MappedPart> colons = desktop.AwaitPart("tile", lib::kColonName);
  ASSERT_TRUE(colons) << Map();
  ASSERT_TRUE(desktop.Click(*colons));
  ASSERT_TRUE(desk.ChooseSidePane("Metadata")) << Map();
  ASSERT_TRUE(desktop.AwaitPart("mdrow", "Rating")) << Map();
  const std::optional<testsupport::MappedPart> nameRow = WheelToMetadataRow("File Name");
  ASSERT_TRUE(nameRow) << Map();
  EXPECT_TRUE(
      desktop
          .AwaitPart("mdrow", "File Name", [](const testsupport::MappedPart& p) { return p.value == lib::kColonName; })
          .value_or(*nameRow)
          .value == lib::kColonName)
      << Map();

  EXPECT_TRUE(ExitThroughDatabaseMenu(*child));
}
