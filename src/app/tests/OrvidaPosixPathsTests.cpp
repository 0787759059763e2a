// The whole program over the photographer's library (PhotographerLibrary.h)
// on an X server with its window manager, read as a person reads it: the
// folder tree's drive is the root "/", the folders with names Windows
// refuses show their real characters, the file window's caption names the
// folder by its POSIX path, Database Info names the catalogue's file by
// its, and a file copied with Ctrl+C leaves its POSIX path on the desktop's
// clipboard; no text the program shows holds a drive letter, a Windows
// path of the library or a name in its escaped Windows form.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "src/app/tests/DesktopSession.h"
#include "src/app/tests/PhotographerDesk.h"
#include "src/app/tests/PhotographerLibrary.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileBytes.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ProgramChild.h"
#include "testsupport/XvfbServer.h"

namespace {

using namespace apptest;
namespace lib = apptest::photographer;

class OrvidaPosixPaths : public PhotographerSession {
 protected:
  bool X(const std::vector<std::string>& arguments) {
    return DesktopTestsXdotool(*this, display_, arguments).has_value();
  }
  // Every text the map shows, a line each, for a failure's message.
  std::string Shown() const {
    std::string text;
    for (const testsupport::MappedPart& p : Desktop().Parts())
      text += p.kind + " '" + p.text + "' '" + p.value + "'\n";
    for (const testsupport::MappedWindow& w : WindowMap())
      if (!w.text.empty()) text += "window " + w.className + " '" + w.text + "'\n";
    return text;
  }
  // The tree's row of a folder or drive: its text is the label, or the
  // label and the counts after it ("posix names (8 / 9)").
  std::optional<testsupport::MappedPart> TreeRow(const std::string& label) const {
    for (const testsupport::MappedPart& p : Desktop().Parts())
      if (p.kind == "treeitem" && (p.text == label || p.text.rfind(label + " (", 0) == 0)) return p;
    return std::nullopt;
  }
  std::optional<testsupport::MappedPart> AwaitTreeRow(const std::string& label) const {
    std::optional<testsupport::MappedPart> row;
    testsupport::Eventually([&] { return (row = TreeRow(label)).has_value(); });
    return row;
  }
  // What the file window's caption names, once it names the folder.
  std::string AwaitCaption(const std::string& expected) const {
    std::string named;
    testsupport::Eventually([&] {
      for (const testsupport::MappedPart& p : Desktop().Parts())
        if (p.kind == "caption" && (named = p.value) == expected) return true;
      return false;
    });
    return named;
  }
  // The value of the grid's row with the caption, once it shows one.
  std::string AwaitGridValue(const std::string& caption) const {
    std::string value;
    testsupport::Eventually([&] {
      const std::optional<testsupport::MappedPart> row = testsupport::PartOf(Desktop().Parts(), "gridrow", caption);
      return row && !(value = row->value).empty();
    });
    return value;
  }
  // The texts that show a Windows form: a drive letter's path ("C:\"), the
  // library's folder with backslashes, or a name's escaped units (but in a
  // tile's caption, whose names the tiles' own drawing will show).
  std::vector<std::string> WindowsForms() const {
    std::string windowsRoot = library_.Root();
    for (char& c : windowsRoot)
      if (c == '/') c = '\\';
    const auto windowsForm = [&](const std::string& text, bool names) {
      for (size_t i = 0; i + 2 < text.size(); ++i)
        if (std::isalpha(static_cast<unsigned char>(text[i])) && text[i + 1] == ':' && text[i + 2] == '\\' &&
            (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1]))))
          return true;
      // U+F000 to U+F7FF in UTF-8: EF 80 80 to EF 9F BF.
      for (size_t i = 0; names && i + 1 < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) == 0xEF && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80)
          return true;
      return text.find(windowsRoot) != std::string::npos;
    };
    std::vector<std::string> found;
    for (const testsupport::MappedPart& p : Desktop().Parts())
      for (const std::string* text : {&p.text, &p.value})
        if (windowsForm(*text, p.kind != "tile")) found.push_back(p.kind + ": " + *text);
    for (const testsupport::MappedWindow& w : WindowMap())
      if (windowsForm(w.text, true)) found.push_back(w.className + ": " + w.text);
    return found;
  }
};

}  // namespace

TEST_F(OrvidaPosixPaths, TheTreeTheCaptionDatabaseInfoAndACopiedFileShowPosixPathsWithTheRealCharacters) {
  testsupport::XvfbServer server;
  auto child = OpenLibrary(server);
  ASSERT_TRUE(child);
  testsupport::DesktopProgram desktop = Desktop();
  const std::string names = library_.Path(lib::kPosixNamesFolder);
  const std::string dotted = names + "/" + lib::kTrailingDotFolder;

  // The tree walked open down its first branch: the drive C: is the root
  // "/" (with the volume's label when it has one), never "C:".
  const std::optional<testsupport::MappedWindow> tree = MappedWindowOf("SysTreeView32");
  ASSERT_TRUE(tree) << testsupport::FileBytes(desktop.MapPath());
  ASSERT_TRUE(desktop.ClickAt(tree->CentreX(), tree->y + tree->height - 20));
  ASSERT_TRUE(X({"key", "Home"}));
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(X({"key", "Right"}));
  const std::optional<testsupport::MappedPart> drive = AwaitTreeRow("/");
  EXPECT_TRUE(drive) << Shown();
  EXPECT_FALSE(TreeRow("C:")) << Shown();

  // The folder of the names, then the one below it with the trailing dot:
  // each shows its real name in the tree, and the caption its POSIX path.
  const std::optional<testsupport::MappedPart> namesRow = AwaitTreeRow(lib::kPosixNamesFolder);
  ASSERT_TRUE(namesRow) << Shown();
  ASSERT_TRUE(desktop.Click(*namesRow));
  EXPECT_EQ(AwaitCaption(names + "/"), names + "/") << Shown();
  ASSERT_TRUE(X({"key", "Right"}));
  const std::optional<testsupport::MappedPart> dottedRow = AwaitTreeRow(lib::kTrailingDotFolder);
  ASSERT_TRUE(dottedRow) << Shown();
  ASSERT_TRUE(desktop.Click(*dottedRow));
  EXPECT_EQ(AwaitCaption(dotted + "/"), dotted + "/") << Shown();

  // Its one file, clicked and copied with its menu's Copy Files: the
  // desktop's clipboard holds its POSIX path with the colons and the dot
  // as they are.
  std::optional<testsupport::MappedPart> tile;
  ASSERT_TRUE(testsupport::Eventually([&] {
    for (const testsupport::MappedPart& p : desktop.Parts())
      if (p.kind == "tile") tile = p;
    return tile.has_value();
  })) << Shown();
  ASSERT_TRUE(desktop.Click(*tile));
  ASSERT_TRUE(testsupport::Eventually([&] {
    for (const testsupport::MappedPart& p : desktop.Parts())
      if (p.kind == "tile" && p.Has("selected")) return true;
    return false;
  })) << Shown();
  ASSERT_TRUE(desktop.RightClick(*tile));
  const std::optional<testsupport::MappedPart> copy =
      desktop.AwaitPart("menuitem", "Copy Files", [](const testsupport::MappedPart& p) { return !p.Has("disabled"); });
  ASSERT_TRUE(copy && !copy->Has("disabled")) << Shown();
  ASSERT_TRUE(desktop.Click(*copy));
  const std::string copied = dotted + "/" + lib::kColonName + "\r\n";
  testsupport::ProgramChild reader({testsupport::OwnProgramFolder() + "/app_clipboard_reader", copied},
                                   Environment(""), dir_.Posix("reader-err.txt"));
  EXPECT_EQ(reader.Wait(), 0) << reader.Err() << StartupTestsFile(dir_.Posix("reader-err.txt.out")) << Log();

  // Database Info names the catalogue's file by its POSIX path.
  ASSERT_TRUE(PhotographerDesk(desktop).ChooseSidePane("Database Info")) << Shown();
  EXPECT_EQ(AwaitGridValue("Database file"), library_.Catalogue()) << Shown();

  // Nothing shown holds a Windows form of a path or a name.
  EXPECT_EQ(WindowsForms(), std::vector<std::string>()) << Shown();

  EXPECT_TRUE(ExitThroughDatabaseMenu(*child));
}
