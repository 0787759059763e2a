// The whole program over a photographer's library (PhotographerLibrary.h)
// and the values it writes back into the files. The catalogue orvida-web
// made of the library holds no file waiting for write-back, as nobody has
// edited one yet. On an X server with its window manager, a rating and a
// colour label clicked in the metadata panel for one wedding picture, then
// another picture clicked and the save question's No clicked, leave the
// file as it was and waiting for write-back, also once the session has
// ended; the same for the second picture answered Yes are in that file
// within seconds as the real ExifTool reads it, and it no longer waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "src/app/tests/PhotographerLibrary.h"
#include "testsupport/XvfbPixels.h"
#include "testsupport/XvfbServer.h"

namespace {

using namespace apptest;
namespace lib = apptest::photographer;

class OrvidaPhotographerWriteBack : public PhotographerSession {
 protected:
  // The tree rows shown, and the first whose text begins with the name.
  std::vector<testsupport::MappedPart> TreeRows() {
    std::vector<testsupport::MappedPart> rows;
    for (const testsupport::MappedPart& p : Desktop().Parts())
      if (p.kind == "treeitem") rows.push_back(p);
    return rows;
  }
  static std::optional<testsupport::MappedPart> RowOf(const std::vector<testsupport::MappedPart>& rows,
                                                      const std::string& name) {
    for (const testsupport::MappedPart& p : rows)
      if (p.text.rfind(name, 0) == 0) return p;
    return std::nullopt;
  }
  // The left edge of the value column of the metadata panel: where the
  // label row's first swatch (a colour of its own) begins, less the grid's
  // margin; nothing before the row is drawn.
  std::optional<int> ValueColumn(const testsupport::MappedPart& labelRow) {
    std::optional<int> left;
    testsupport::Eventually([&] {
      const int y = labelRow.y + 8;
      const std::vector<unsigned long> line = testsupport::XvfbPixels(display_, labelRow.x, y, labelRow.width, 1);
      for (size_t x = 0; x < line.size(); ++x) {
        const int r = line[x] >> 16 & 0xFF, g = line[x] >> 8 & 0xFF, b = line[x] & 0xFF;
        if (std::max({r, g, b}) - std::min({r, g, b}) > 100) {
          left = labelRow.x + static_cast<int>(x) - 2;
          return true;
        }
      }
      return false;
    });
    return left;
  }
  // The middle of the rating row's star (1 to 5): 16-pixel stars 4 pixels
  // apart, 2 pixels into the value column.
  static int StarX(int column, int star) { return column + 2 + (star - 1) * 20 + 8; }
  // Whether the rating row shows its star lit: the gold star at full
  // strength (its middle is a pale gold), not faint over the panel's dark
  // face.
  bool StarLit(int column, const testsupport::MappedPart& ratingRow, int star) {
    const std::vector<unsigned long> p = testsupport::XvfbPixels(display_, StarX(column, star), ratingRow.CentreY(), 1, 1);
    if (p.empty()) return false;
    const int r = p[0] >> 16 & 0xFF, g = p[0] >> 8 & 0xFF, b = p[0] & 0xFF;
    return r >= 180 && g >= 120 && r - b >= 40;
  }
  // The colours of the stars' middles, for a failure's message.
  std::string StarColours(int column, const testsupport::MappedPart& ratingRow) {
    std::string out;
    char text[16];
    for (int star = 1; star <= 5; ++star)
      for (const unsigned long p : testsupport::XvfbPixels(display_, StarX(column, star), ratingRow.CentreY(), 1, 1)) {
        std::snprintf(text, sizeof text, " %06lx", p & 0xFFFFFF);
        out += text;
      }
    return out;
  }
  // The save question's button clicked where it shows; false when it never showed.
  bool Answer(const char* button) {
    std::optional<testsupport::MappedWindow> target;
    if (!testsupport::Eventually([&] { return (target = MappedWindowOf("BUTTON", button)).has_value(); })) return false;
    return Desktop().ClickAt(target->CentreX(), target->CentreY());
  }
  std::map<std::string, std::string> Tags(const std::string& relative) {
    const std::string path = library_.Path(relative);
    return LibraryTagValues({path}, {"XMP:Rating", "XMP:Label", "XMP:Subject", "IPTC:Keywords"})[path];
  }
};

}  // namespace

TEST_F(OrvidaPhotographerWriteBack, AFreshlyCataloguedLibraryHasNoFileWaitingForWriteBack) {
  int pending = 0;
  for (const lib::LibraryFile& f : library_.Files()) {
    if (!library_.CatalogueId(f.path)) continue;
    const int values = library_.PendingWriteBacks(f.path);
    EXPECT_EQ(values, 0) << f.path;
    pending += values != 0;
  }
  EXPECT_EQ(pending, 0) << "of " << lib::kFiles << " files";
}

TEST_F(OrvidaPhotographerWriteBack, YesWritesTheMetadataPanelsEditIntoTheFileAndNoLeavesItWaiting) {
  // Wedding pictures without a colour label, rated 1 to 3.
  std::vector<const lib::LibraryFile*> chosen;
  for (const lib::LibraryFile& f : library_.Files())
    if (f.path.starts_with(std::string(lib::kWedding.name) + "/") && f.label.empty() && f.rating >= 1 && f.rating <= 3 &&
        chosen.size() < 3)
      chosen.push_back(&f);
  ASSERT_EQ(chosen.size(), 3u);
  testsupport::XvfbServer server;
  auto child = OpenLibrary(server);
  ASSERT_TRUE(child);
  testsupport::DesktopProgram desktop = Desktop();

  // The wedding's folder, its first picture, the metadata pane.
  const std::optional<testsupport::MappedPart> folders = desktop.AwaitPart("tab", "Media & Folders");
  ASSERT_TRUE(folders) << testsupport::FileBytes(desktop.MapPath());
  ASSERT_TRUE(desktop.Click(*folders));
  std::optional<testsupport::MappedPart> wedding;
  std::vector<testsupport::MappedPart> rows;
  ASSERT_TRUE(testsupport::Eventually([&] { return !(rows = TreeRows()).empty(); }));
  for (int depth = 0; depth < 12 && !(wedding = RowOf(rows, lib::kWedding.name)); ++depth) {
    // Rows open one level at a time: the deepest row shown opens next, on
    // its text, which begins the row.
    testsupport::MappedPart deepest = rows.front();
    for (const testsupport::MappedPart& p : rows)
      if (p.x > deepest.x) deepest = p;
    deepest.width = std::min(deepest.width, 24);
    ASSERT_TRUE(desktop.DoubleClick(deepest));
    const size_t shown = rows.size();
    ASSERT_TRUE(testsupport::Eventually([&] { return (rows = TreeRows()).size() > shown; }))
        << testsupport::FileBytes(desktop.MapPath());
  }
  ASSERT_TRUE(wedding) << testsupport::FileBytes(desktop.MapPath());
  ASSERT_TRUE(desktop.Click(*wedding));
  // The metadata pane's tab, second in the tab row along the bottom of
  // the side panes the filter pane heads (the row is no part of the map).
  const std::optional<testsupport::MappedWindow> sidePanes = MappedWindowOf("AfxWnd", "Filter");
  ASSERT_TRUE(sidePanes) << testsupport::FileBytes(desktop.MapPath());
  ASSERT_TRUE(desktop.ClickAt(sidePanes->x + 71, sidePanes->y + sidePanes->height - 13));

  struct Step {
    const lib::LibraryFile* file;
    const char* answer;
  };
  const Step steps[] = {{chosen[0], "&No"}, {chosen[1], "&Yes"}};
  for (size_t k = 0; k < std::size(steps); ++k) {
    const Step& step = steps[k];
    SCOPED_TRACE(step.file->path);
    const auto fileName = [](const lib::LibraryFile* f) { return f->path.substr(f->path.rfind('/') + 1); };
    const std::optional<testsupport::MappedPart> tile = desktop.AwaitPart("tile", fileName(step.file));
    ASSERT_TRUE(tile) << testsupport::FileBytes(desktop.MapPath());
    ASSERT_TRUE(desktop.Click(*tile));
    ASSERT_TRUE(desktop.AwaitPart("tile", fileName(step.file), [](const testsupport::MappedPart& p) {
      return p.Has("selected");
    }).value_or(*tile).Has("selected"));
    const std::optional<testsupport::MappedPart> rating = desktop.AwaitPart("mdrow", "Rating");
    const std::optional<testsupport::MappedPart> label = desktop.AwaitPart("mdrow", "Label");
    ASSERT_TRUE(rating && label) << testsupport::FileBytes(desktop.MapPath());
    const std::optional<int> column = ValueColumn(*label);
    ASSERT_TRUE(column) << "the label row shows no swatch";
    // The panel shows the file's values once its own rating is lit: a
    // click before that would go to the values it replaces.
    const int own = step.file->rating;
    ASSERT_TRUE(testsupport::Eventually([&] {
      return StarLit(*column, *rating, own) && !StarLit(*column, *rating, own + 1);
    })) << "the panel does not show the rating " << own << ":" << StarColours(*column, *rating) << " (column "
         << *column << ", row " << rating->x << "," << rating->y << " " << rating->width << "x" << rating->height << ")";
    // The fourth star; the first swatch, the database's first label.
    const int stars = 4;
    ASSERT_TRUE(desktop.ClickAt(StarX(*column, stars), rating->CentreY()));
    EXPECT_TRUE(testsupport::Eventually([&] { return StarLit(*column, *rating, stars); }));
    ASSERT_TRUE(desktop.ClickAt(*column + 2 + 6, label->y + 2 + 6));

    // Another file: the pane asks, and the answer is clicked.
    const std::optional<testsupport::MappedPart> next = desktop.AwaitPart("tile", fileName(chosen[k + 1]));
    ASSERT_TRUE(next);
    ASSERT_TRUE(desktop.Click(*next));
    ASSERT_TRUE(Answer(step.answer)) << "no save question\n" << testsupport::FileBytes(desktop.MapPath());

    const std::string path = step.file->path;
    if (k == 1) {
      std::map<std::string, std::string> tags;
      EXPECT_TRUE(testsupport::Eventually([&] {
        tags = Tags(path);
        return tags["XMP:Rating"] == std::to_string(stars) && !tags["XMP:Label"].empty();
      })) << tags["XMP:Rating"] << " " << tags["XMP:Label"];
      EXPECT_EQ(tags["XMP:Label"], library_.CatalogueValue(path, "Label"));
      EXPECT_EQ(tags["XMP:Subject"], tags["IPTC:Keywords"]);
      EXPECT_TRUE(testsupport::Eventually([&] { return library_.PendingWriteBacks(path) == 0; }));
    } else {
      EXPECT_TRUE(testsupport::Eventually([&] { return library_.PendingWriteBacks(path) > 0; }))
          << "the edit was not kept";
      std::map<std::string, std::string> tags = Tags(path);
      EXPECT_EQ(tags["XMP:Rating"], std::to_string(step.file->rating));
      EXPECT_EQ(tags["XMP:Label"], "");
    }
  }

  // The end of the session writes nothing of the No's values into the file.
  child->Signal(SIGTERM);
  child->Wait();
  EXPECT_EQ(Tags(chosen[0]->path)["XMP:Rating"], std::to_string(chosen[0]->rating));
}
