// The whole program over the photographer's library (PhotographerLibrary.h),
// whose catalogue orvida-web made with a keyword category for each keyword
// of the files: in the Categories tab, clicked, typed and read back where
// the user sees them (the window map's parts): the root's menu makes a
// category, which opens for its name, takes the name typed and Return;
// Insert makes another below it the same way; after Database, Exit and a
// new start both are in the tree.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "src/app/tests/PhotographerDesk.h"
#include "src/app/tests/PhotographerLibrary.h"
#include "testsupport/XvfbServer.h"

namespace {

using namespace apptest;

class OrvidaPhotographerCategories : public PhotographerSession {};

}  // namespace

TEST_F(OrvidaPhotographerCategories, TheRootsMenuAndInsertMakeCategoriesThatTakeTheirNamesAndStayAfterARestart) {
  testsupport::XvfbServer server;
  auto child = OpenLibrary(server);
  ASSERT_TRUE(child);
  PhotographerDesk desk(Desktop());
  testsupport::DesktopProgram& user = desk.Desktop();
  ASSERT_TRUE(desk.Choose("tab", "Categories")) << desk.Map();
  // The tree loaded chooses its root.
  ASSERT_TRUE(desk.Row("@All", PhotographerDesk::Selected)) << desk.Map();

  // The root's menu: New Category, the name typed and Return.
  const auto root = desk.Row("@All");
  ASSERT_TRUE(root) << desk.Map();
  ASSERT_TRUE(user.RightClick(*root));
  const auto entry = desk.MenuEntry("New Category");
  ASSERT_TRUE(entry) << "no menu on the root\n" << desk.Map();
  ASSERT_FALSE(entry->Has("disabled")) << desk.Map();
  const auto several = desk.MenuEntry("Several New Categories...");
  ASSERT_TRUE(several);
  EXPECT_FALSE(several->Has("disabled"));
  ASSERT_TRUE(user.Click(*entry));
  ASSERT_TRUE(desk.NameNewCategory("Trips")) << desk.Map() << child->Err();
  ASSERT_TRUE(desk.Row("Trips", PhotographerDesk::Selected)) << "the new category is not shown chosen\n" << desk.Map();

  // Insert, with the new category chosen: one below it.
  ASSERT_TRUE(user.Key({"Insert"}));
  ASSERT_TRUE(desk.NameNewCategory("Beach days")) << desk.Map() << child->Err();
  ASSERT_TRUE(desk.Row("Beach days")) << desk.Map();

  // Database, Exit; the next start shows both.
  ASSERT_TRUE(ExitThroughDatabaseMenu(*child));
  auto next = OpenLibrary(server);
  ASSERT_TRUE(next);
  ASSERT_TRUE(desk.Choose("tab", "Categories")) << desk.Map();
  const auto trips = desk.Row("Trips");
  ASSERT_TRUE(trips) << "the category made by the menu is gone after the restart\n" << desk.Map();
  // Opened as the user opens it: chosen, then Right (on an open branch
  // Right only moves into it).
  ASSERT_TRUE(user.Click(*trips));
  ASSERT_TRUE(user.Key({"Right"}));
  EXPECT_TRUE(desk.Row("Beach days")) << "the category made by Insert is gone after the restart\n" << desk.Map();
  EXPECT_TRUE(ExitThroughDatabaseMenu(*next));
}
