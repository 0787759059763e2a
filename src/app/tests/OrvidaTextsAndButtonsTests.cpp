// The whole program over the photographer's library, every pane and bar of
// its main frame looked at as a user sees it: a folder opened from the
// folder tree (the status bar says what loads), each tab of the database
// view, each tab of the docked side panes (the filter pane with its
// panels among them) and the status bar. No window, tab, row, tile, pane
// or button shows the resource manager's mark of a missing text, and
// every button of a tool bar draws its picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "src/app/tests/DesktopSession.h"
#include "src/app/tests/PhotographerLibrary.h"
#include "testsupport/Eventually.h"
#include "testsupport/XvfbServer.h"

namespace {

using namespace apptest;
namespace lib = apptest::photographer;

// The marks the resource manager puts where a text is missing.
constexpr const char* kTextsMissingMarks[] = {"#RM.STR.MISSING", "#MISSING ("};

class OrvidaTextsAndButtons : public PhotographerSession {
 protected:
  static bool Marked(const std::string& text) {
    for (const char* mark : kTextsMissingMarks)
      if (text.find(mark) != std::string::npos) return true;
    return false;
  }
  // What the map shows now that a user should not see, each as one line
  // naming its kind and text.
  std::set<std::string> Faults() const {
    std::set<std::string> faults;
    for (const testsupport::MappedWindow& w : WindowMap())
      if (Marked(w.text)) faults.insert("window " + w.className + " '" + w.text + "'");
    for (const testsupport::MappedPart& p : Desktop().Parts()) {
      if (Marked(p.text) || Marked(p.value)) faults.insert(p.kind + " '" + p.text + "' '" + p.value + "'");
      if (p.kind == "toolbutton" && !p.Has("picture"))
        faults.insert("tool button '" + p.text + "' (command " + p.value + ") without a picture");
    }
    return faults;
  }
  // The faults of the view with its name, added to those seen so far.
  void Look(const std::string& where) {
    for (const std::string& fault : Faults()) seen_.insert(where + ": " + fault);
    looked_.insert(where);
  }
  // The parts of the kind shown now, by their texts in the map's order.
  std::vector<std::string> Texts(const std::string& kind) const {
    std::vector<std::string> texts;
    for (const testsupport::MappedPart& p : Desktop().Parts())
      if (p.kind == kind) texts.push_back(p.text);
    return texts;
  }
  // The part of the kind clicked and awaited in front.
  bool Choose(const std::string& kind, const std::string& text) {
    testsupport::DesktopProgram desktop = Desktop();
    const std::optional<testsupport::MappedPart> part = desktop.AwaitPart(kind, text);
    return part && desktop.Click(*part) &&
           desktop.AwaitPart(kind, text, [](const testsupport::MappedPart& p) { return p.Has("selected"); })
               .value_or(*part)
               .Has("selected");
  }
  // How many texts the status bar painted so far, as the map counts them.
  long StatusTextsPainted() const {
    long count = 0;
    for (const testsupport::MappedPart& p : Desktop().Parts())
      if (p.kind == "statusshown") count = std::max(count, std::atol(p.value.c_str()));
    return count;
  }
  // Every status pane's text shown while the condition is awaited: those
  // each map shows and those the bar painted after the count given (a
  // folder's load may come and go between two maps, or between two looks
  // at them).
  std::set<std::string> StatusTextsUntil(long paintedBefore, const std::function<bool()>& condition) const {
    std::set<std::string> texts;
    testsupport::Eventually([&] {
      for (const testsupport::MappedPart& p : Desktop().Parts())
        if (!p.text.empty() && (p.kind == "statuspane" ||
                                (p.kind == "statusshown" && std::atol(p.value.c_str()) > paintedBefore)))
          texts.insert(p.text);
      return condition();
    });
    return texts;
  }
  std::string Lines(const std::set<std::string>& lines) const {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }

  std::set<std::string> seen_, looked_;
};

}  // namespace

TEST_F(OrvidaTextsAndButtons, EveryPaneAndBarOfTheMainFrameShowsItsTextsAndEveryToolButtonItsPicture) {
  testsupport::XvfbServer server;
  auto child = OpenLibrary(server);
  ASSERT_TRUE(child);
  testsupport::DesktopProgram desktop = Desktop();
  Look("the first view");

  // The family folder opened from the tree, walked with Home and Right;
  // the status bar names the folder as it loads.
  const std::optional<testsupport::MappedWindow> tree = MappedWindowOf("SysTreeView32");
  ASSERT_TRUE(tree) << testsupport::FileBytes(desktop.MapPath());
  const long paintedBefore = StatusTextsPainted();
  ASSERT_TRUE(desktop.ClickAt(tree->CentreX(), tree->y + tree->height - 20));
  ASSERT_TRUE(desktop.Key({"Home"}));
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(desktop.Key({"Right"}));
  const std::set<std::string> status = StatusTextsUntil(paintedBefore, [&] {
    return testsupport::PartOf(desktop.Parts(), "tile", "IMG_4001.jpg").has_value();
  });
  ASSERT_TRUE(testsupport::PartOf(desktop.Parts(), "tile", "IMG_4001.jpg")) << testsupport::FileBytes(desktop.MapPath());
  bool loading = false;
  for (const std::string& text : status) {
    EXPECT_FALSE(Marked(text)) << text;
    loading = loading || text.find(lib::kFamily.name) != std::string::npos;
  }
  EXPECT_TRUE(loading) << "the status bar never named the folder it loads:\n" << Lines(status);
  Look("the family folder");

  // Each tab of the database view.
  const std::vector<std::string> tabs = Texts("tab");
  ASSERT_GE(tabs.size(), 3u) << testsupport::FileBytes(desktop.MapPath());
  for (const std::string& tab : tabs) {
    SCOPED_TRACE(tab);
    ASSERT_TRUE(Choose("tab", tab)) << testsupport::FileBytes(desktop.MapPath());
    testsupport::Eventually([&] { return Faults().empty(); }, std::chrono::seconds(2));
    Look("tab " + tab);
  }

  // Each tab of the docked side panes, the filter pane's panels with it.
  std::set<std::string> paneTabs;
  for (const std::string& tab : Texts("panetab")) paneTabs.insert(tab);
  ASSERT_TRUE(paneTabs.count("Filter")) << Lines(paneTabs) << testsupport::FileBytes(desktop.MapPath());
  for (const std::string& tab : paneTabs) {
    SCOPED_TRACE(tab);
    ASSERT_TRUE(Choose("panetab", tab)) << testsupport::FileBytes(desktop.MapPath());
    testsupport::Eventually([&] { return Faults().empty(); }, std::chrono::seconds(2));
    Look("pane " + tab);
  }

  EXPECT_TRUE(seen_.empty()) << Lines(seen_) << "\nlooked at:\n" << Lines(looked_);
  EXPECT_FALSE(Texts("toolbutton").empty()) << testsupport::FileBytes(desktop.MapPath());

  const DesktopTestsWindow frame = DesktopTestsFrame(*this, display_, child->Pid());
  // Its exit status is not this test's: the web engine of the HTML pane
  // shown above ends with faults of its own under the sanitizer.
  ASSERT_TRUE(DesktopTestsChooseByKeys(*this, display_, child->Pid(), frame.id, "alt+d", "x")) << child->Err();
  child->Wait();
}
