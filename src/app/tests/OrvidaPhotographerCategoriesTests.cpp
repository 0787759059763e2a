// The whole program over the photographer's library (PhotographerLibrary.h),
// whose catalogue orvida-web made with a keyword category for each keyword
// of the files: in the Categories tab, clicked, typed and read back where
// the user sees them (the window map's parts): the root's menu makes a
// category, which opens for its name, takes the name typed and Return;
// Insert makes another below it the same way; after Database, Exit and a
// new start both are in the tree.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "src/app/tests/DesktopSession.h"
#include "src/app/tests/PhotographerLibrary.h"
#include "testsupport/DesktopProgram.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileBytes.h"
#include "testsupport/WindowMap.h"
#include "testsupport/XvfbServer.h"

namespace {

using namespace apptest;

class OrvidaPhotographerCategories : public PhotographerSession {
 protected:
  // The tree's row of the category: its label is the name, then its counts.
  std::optional<testsupport::MappedPart> AwaitRow(const std::string& name,
                                                  const std::function<bool(const testsupport::MappedPart&)>& condition = {}) {
    std::optional<testsupport::MappedPart> row;
    testsupport::Eventually([&] {
      row.reset();
      for (const testsupport::MappedPart& p : Desktop().Parts())
        if (p.kind == "treeitem" && (p.text == name || p.text.starts_with(name + " (")) && (!condition || condition(p)))
          row = p;
      return row.has_value();
    });
    return row;
  }
  // The open menu's entry of the text (its access key's mark left out),
  // once it stands still: a menu is mapped where the toolkit first puts it
  // and moved to its place after.
  std::optional<testsupport::MappedPart> AwaitMenuEntry(const std::string& text) {
    std::optional<testsupport::MappedPart> entry, before;
    testsupport::Eventually([&] {
      before = entry;
      entry.reset();
      for (const testsupport::MappedPart& p : Desktop().Parts()) {
        std::string shown = p.text;
        std::erase(shown, '&');
        if (p.kind == "menuitem" && shown == text) entry = p;
      }
      return entry && before && entry->x == before->x && entry->y == before->y;
    });
    return entry;
  }
  // The Categories tab clicked and shown.
  bool ShowCategories() {
    testsupport::DesktopProgram user = Desktop();
    const auto tab = user.AwaitPart("tab", "Categories");
    return tab && user.Click(*tab) &&
           user.AwaitPart("tab", "Categories", [](const testsupport::MappedPart& p) { return p.Has("selected"); })
               .value_or(*tab)
               .Has("selected");
  }
  // The label editor: an edit box shown inside the category tree.
  bool Editing() {
    const std::vector<testsupport::MappedWindow> map = WindowMap();
    const auto tree = testsupport::MappedWindowOf(map, "SysTreeView32");
    if (!tree) return false;
    for (const testsupport::MappedWindow& w : map)
      if (w.className == "EDIT" && w.x >= tree->x && w.y >= tree->y && w.x + w.width <= tree->x + tree->width &&
          w.y + w.height <= tree->y + tree->height)
        return true;
    return false;
  }
  // The label editor the new category opened, given the name and Return.
  bool NameNewCategory(const std::string& name) {
    testsupport::DesktopProgram user = Desktop();
    return AwaitRow("New category", [](const testsupport::MappedPart& p) { return p.Has("selected"); }) &&
           testsupport::Eventually([&] { return Editing(); }) && user.Type(name) && user.Key({"Return"}) &&
           testsupport::Eventually([&] { return !Editing(); });
  }
  std::string Map() { return testsupport::FileBytes(Desktop().MapPath()); }
};

}  // namespace

TEST_F(OrvidaPhotographerCategories, TheRootsMenuAndInsertMakeCategoriesThatTakeTheirNamesAndStayAfterARestart) {
  testsupport::XvfbServer server;
  auto child = OpenLibrary(server);
  ASSERT_TRUE(child);
  testsupport::DesktopProgram user = Desktop();
  ASSERT_TRUE(ShowCategories()) << Map();
  // The tree loaded chooses its root.
  ASSERT_TRUE(AwaitRow("@All", [](const testsupport::MappedPart& p) { return p.Has("selected"); })) << Map();

  // The root's menu: New Category, the name typed and Return.
  const auto root = AwaitRow("@All");
  ASSERT_TRUE(root) << Map();
  ASSERT_TRUE(user.RightClick(*root));
  const auto entry = AwaitMenuEntry("New Category");
  ASSERT_TRUE(entry) << "no menu on the root\n" << Map();
  ASSERT_FALSE(entry->Has("disabled")) << Map();
  const auto several = AwaitMenuEntry("Several New Categories...");
  ASSERT_TRUE(several);
  EXPECT_FALSE(several->Has("disabled"));
  ASSERT_TRUE(user.Click(*entry));
  ASSERT_TRUE(NameNewCategory("Trips")) << Map() << child->Err();
  ASSERT_TRUE(AwaitRow("Trips", [](const testsupport::MappedPart& p) { return p.Has("selected"); }))
      << "the new category is not shown chosen\n" << Map();

  // Insert, with the new category chosen: one below it.
  ASSERT_TRUE(user.Key({"Insert"}));
  ASSERT_TRUE(NameNewCategory("Beach days")) << Map() << child->Err();
  ASSERT_TRUE(AwaitRow("Beach days")) << Map();

  // Database, Exit; the next start shows both.
  const DesktopTestsWindow frame = DesktopTestsFrame(*this, display_, child->Pid());
  ASSERT_TRUE(DesktopTestsChooseByKeys(*this, display_, child->Pid(), frame.id, "alt+d", "x")) << child->Err();
  ASSERT_EQ(child->Wait(), 0) << child->Err();
  auto next = OpenLibrary(server);
  ASSERT_TRUE(next);
  ASSERT_TRUE(ShowCategories()) << Map();
  const auto trips = AwaitRow("Trips");
  ASSERT_TRUE(trips) << "the category made by the menu is gone after the restart\n" << Map();
  // Opened as the user opens it: chosen, then Right (on an open branch
  // Right only moves into it).
  ASSERT_TRUE(user.Click(*trips));
  ASSERT_TRUE(user.Key({"Right"}));
  EXPECT_TRUE(AwaitRow("Beach days")) << "the category made by Insert is gone after the restart\n" << Map();
  const DesktopTestsWindow again = DesktopTestsFrame(*this, display_, next->Pid());
  ASSERT_TRUE(DesktopTestsChooseByKeys(*this, display_, next->Pid(), again.id, "alt+d", "x")) << next->Err();
  EXPECT_EQ(next->Wait(), 0) << next->Err();
}
