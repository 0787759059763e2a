// The whole program over a photographer's library (PhotographerLibrary.h)
// and its keywords pane, on an X server with its window manager: the pane
// shown by Edit Keywords' key, a keyword typed into its input line for the
// selected wedding picture and Return, another picture clicked: the
// catalogue keeps the keyword for the first picture (the pane wrote it
// before it moved on) and not for the second; the pane's Thesaurus button
// opens the thesaurus manager, whose Cancel closes it; the Database menu's
// exit ends the program with 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "src/app/tests/PhotographerDesk.h"
#include "src/app/tests/PhotographerLibrary.h"
#include "testsupport/XvfbServer.h"

namespace {

using namespace apptest;
namespace lib = apptest::photographer;

class OrvidaKeywordsPane : public PhotographerSession {
 protected:
  static constexpr const char* kKeyword = "lighthouse";
  bool CatalogueHasKeyword(const std::string& relative) const {
    return library_.CatalogueValuesOfId(relative, "subject").count(kKeyword) != 0;
  }
};

// The keywords pane's input line: the edit of its editor row, which has
// the text-mode and apply buttons right beside the edit, below the pane's
// tool bar (its Thesaurus button) and within its width. Other panes' edits
// lie in the same area of the screen.
std::optional<testsupport::MappedWindow> KeywordsPaneInput(const testsupport::DesktopProgram& desktop,
                                                           const testsupport::MappedPart& thesaurus) {
  const std::vector<testsupport::MappedWindow> map = desktop.Map();
  for (const testsupport::MappedWindow& w : map) {
    if (w.className != "EDIT" || w.topLevel || w.width < 40 || w.height <= 0 || w.y <= thesaurus.y) continue;
    if (w.x + w.width < thesaurus.x - 400 || w.x > thesaurus.x + 400) continue;
    const bool besideButton = std::any_of(map.begin(), map.end(), [&](const testsupport::MappedWindow& b) {
      return b.className == "BUTTON" && b.y == w.y && b.height == w.height && b.x == w.x + w.width;
    });
    if (besideButton) return w;
  }
  return std::nullopt;
}

}  // namespace

TEST_F(OrvidaKeywordsPane, AKeywordTypedForOnePictureIsKeptWhenAnotherIsClickedAndTheThesaurusManagerOpens) {
  std::vector<const lib::LibraryFile*> chosen;
  for (const lib::LibraryFile& f : library_.Files())
    if (f.path.starts_with(std::string(lib::kWedding.name) + "/") && chosen.size() < 2) chosen.push_back(&f);
  ASSERT_EQ(chosen.size(), 2u);
  for (const lib::LibraryFile* f : chosen) ASSERT_FALSE(CatalogueHasKeyword(f->path)) << f->path;
  const auto fileName = [](const lib::LibraryFile* f) { return f->path.substr(f->path.rfind('/') + 1); };

  testsupport::XvfbServer server;
  auto child = OpenLibrary(server);
  ASSERT_TRUE(child);
  PhotographerDesk desk(Desktop());
  ASSERT_TRUE(desk.Choose("tab", "Media & Folders")) << desk.Map();
  ASSERT_TRUE(desk.ChooseLibraryFolder(lib::kWedding.name));
  ASSERT_TRUE(desk.SelectTile(fileName(chosen[0]))) << desk.Map();

  // Edit Keywords by its key: the pane shows with its tool bar.
  ASSERT_TRUE(desk.Desktop().Key({"ctrl+k"}));
  std::optional<testsupport::MappedPart> thesaurus;
  ASSERT_TRUE(testsupport::Eventually([&] {
    for (const testsupport::MappedPart& p : desk.Desktop().Parts())
      if (p.kind == "toolbutton" && p.value == "45769" && !p.Has("disabled")) thesaurus = p;
    return thesaurus.has_value();
  })) << "no Thesaurus button of the keywords pane\n" << desk.Map();

  // The keyword typed for the first picture, then the second one clicked.
  std::optional<testsupport::MappedWindow> input;
  ASSERT_TRUE(testsupport::Eventually([&] { return (input = KeywordsPaneInput(desk.Desktop(), *thesaurus)).has_value(); }))
      << "no input line in the keywords pane\n" << desk.Map() << Log();
  ASSERT_TRUE(desk.Desktop().Click(*input));
  ASSERT_TRUE(desk.Desktop().Type(kKeyword));
  const auto inputText = [&] {
    const std::optional<testsupport::MappedWindow> now = KeywordsPaneInput(desk.Desktop(), *thesaurus);
    return now ? now->text : std::string("(gone)");
  };
  ASSERT_TRUE(testsupport::Eventually([&] { return inputText() == kKeyword; })) << inputText();
  ASSERT_TRUE(desk.Desktop().Key({"Return"}));
  // The keyword goes into the file's list; the line is empty again.
  ASSERT_TRUE(testsupport::Eventually([&] { return inputText().empty(); })) << inputText();
  ASSERT_TRUE(desk.SelectTile(fileName(chosen[1]))) << desk.Map();
  EXPECT_TRUE(testsupport::Eventually([&] { return CatalogueHasKeyword(chosen[0]->path); }))
      << "the typed keyword was not kept for " << chosen[0]->path << ": "
      << testing::PrintToString(library_.CatalogueValuesOfId(chosen[0]->path, "subject")) << "\n" << Log();
  EXPECT_FALSE(CatalogueHasKeyword(chosen[1]->path));

  // The thesaurus manager through the pane's button, and its Cancel.
  ASSERT_TRUE(desk.Desktop().Click(*thesaurus));
  ASSERT_TRUE(desk.Desktop().AwaitCentredDialog("Thesaurus Manager")) << desk.Map();
  ASSERT_TRUE(desk.Answer("Cancel")) << desk.Map();
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return !testsupport::MappedWindowOf(desk.Desktop().Map(), "#32770", "Thesaurus Manager"); }))
      << "the thesaurus manager stays";

  EXPECT_TRUE(ExitThroughDatabaseMenu(*child));
}
