// The whole program over a photographer's library (PhotographerLibrary.h)
// and the values it writes back into the files. The catalogue orvida-web
// made of the library holds no file waiting for write-back, as nobody has
// edited one yet. On an X server with its window manager, a rating and a
// colour label clicked in the metadata panel for one wedding picture, then
// another picture clicked and the save question's No clicked, leave the
// file as it was and waiting for write-back, also once the session has
// ended; the same for the second picture answered Yes are in that file
// within seconds as the real ExifTool reads it, and it no longer waits.
// The metadata pane's layout editor opens from its button and closes.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "src/app/tests/PhotographerDesk.h"
#include "src/app/tests/PhotographerLibrary.h"
#include "testsupport/XvfbServer.h"

namespace {

using namespace apptest;
namespace lib = apptest::photographer;

class OrvidaPhotographerWriteBack : public PhotographerSession {
 protected:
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
  PhotographerDesk desk(Desktop());

  // The wedding's folder, its first picture, the metadata pane.
  ASSERT_TRUE(desk.Choose("tab", "Media & Folders")) << desk.Map();
  ASSERT_TRUE(desk.ChooseLibraryFolder(lib::kWedding.name));
  ASSERT_TRUE(desk.ChooseSidePane("Metadata")) << desk.Map();
  // The pane's layout editor opens over the stored layouts and closes.
  ASSERT_TRUE(desk.OpenAndCancelLayoutEditor()) << desk.Map();

  struct Step {
    const lib::LibraryFile* file;
    const char* answer;
  };
  const Step steps[] = {{chosen[0], "&No"}, {chosen[1], "&Yes"}};
  for (size_t k = 0; k < std::size(steps); ++k) {
    const Step& step = steps[k];
    SCOPED_TRACE(step.file->path);
    const auto fileName = [](const lib::LibraryFile* f) { return f->path.substr(f->path.rfind('/') + 1); };
    ASSERT_TRUE(desk.SelectTile(fileName(step.file))) << desk.Map();
    const std::optional<PhotographerDesk::Marks> marks = desk.PanelMarks();
    ASSERT_TRUE(marks) << "the label row shows no swatch\n" << desk.Map();
    // The fourth star; the first swatch, the database's first label.
    const int stars = 4;
    ASSERT_TRUE(desk.RateInPanel(*marks, step.file->rating, stars));
    ASSERT_TRUE(desk.LabelInPanel(*marks));

    // Another file: the pane asks, and the answer is clicked.
    const std::optional<testsupport::MappedPart> next = desk.Desktop().AwaitPart("tile", fileName(chosen[k + 1]));
    ASSERT_TRUE(next);
    ASSERT_TRUE(desk.Desktop().Click(*next));
    ASSERT_TRUE(desk.Answer(step.answer)) << "no save question\n" << desk.Map();

    const std::string path = step.file->path;
    if (k == 1) {
      std::map<std::string, std::string> tags;
      EXPECT_TRUE(testsupport::Eventually([&] {
        tags = Tags(path);
        return tags["XMP:Rating"] == std::to_string(stars) && !tags["XMP:Label"].empty();
      })) << tags["XMP:Rating"] << " " << tags["XMP:Label"];
      EXPECT_EQ(tags["XMP:Label"], library_.CatalogueLabel(path));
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
