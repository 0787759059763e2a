// The whole program on an X server with its window manager, running the
// user's scripts as a person runs them: two scripts of the user's scripts
// folder name the Tools menu, one with the hot key Q. The welcome view's
// Tools menu lists both by name; the first chosen with the pointer runs
// and shows its message through the Application object, and F8 then Q
// runs the second, which shows its own. The session ends by the menu's
// exit. With a database of five files, the View menu opens the scripts
// panel, a double click on a user script runs it, and the output pane's
// script channel shows the file count it printed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "src/app/tests/DesktopDatabase.h"
#include "src/app/tests/DesktopSession.h"
#include "src/app/tests/OrvidaInstall.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileBytes.h"
#include "testsupport/XvfbServer.h"

namespace {

using namespace apptest;

class OrvidaScriptMenu : public OrvidaStartup {
 protected:
  // A script of the user's folder: its descriptor and a source whose Main
  // shows a message through the Application object.
  void WriteUserScript(const std::string& file, const std::string& name, const std::string& hotKey,
                       const std::string& message) {
    WriteUserScriptWith(file, name, "\t<menu>tools</menu>\n" + (hotKey.empty() ? "" : "\t<hotkey>" + hotKey + "</hotkey>\n"),
                        "  TaskDialog \"" + message + "\", \"A user script\"\r\n");
  }
  // A script of the user's folder: its descriptor with the lines given and a
  // source whose Main holds the body.
  void WriteUserScriptWith(const std::string& file, const std::string& name, const std::string& lines,
                           const std::string& body) {
    const std::string folder = dir_.Posix("home/data/Quelltar/Orvida5/Scripts/user");
    fs::create_directories(folder);
    std::ofstream(folder + "/" + file + ".baix", std::ios::binary)
        << "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<orvida_script version=\"1.0\">\n\t<name>" << name
        << "</name>\n\t<description>Shows a message</description>\n" << lines << "</orvida_script>\n";
    std::ofstream(folder + "/" + file + ".bas", std::ios::binary)
        << "'#Language \"Orvida Basic\"\r\nOption Explicit\r\n\r\nSub Main\r\n" << body << "End Sub\r\n";
  }
  // The Tools menu clicked open (again, a bounded number of times, when it
  // did not open), and its entry that begins with the text.
  std::optional<testsupport::MappedPart> OpenToolsAt(const std::string& begins) { return OpenMenuAt("Tools", begins); }
  // The entry that begins with the text in the menu shown now, if it is there.
  std::optional<testsupport::MappedPart> ShownEntry(const std::string& begins) {
    for (const testsupport::MappedPart& p : Desktop().Parts()) {
      std::string shown = p.text;
      std::erase(shown, '&');
      if (p.kind == "menuitem" && shown.rfind(begins, 0) == 0 && !p.Has("disabled")) return p;
    }
    return std::nullopt;
  }
  // The menu's entry chosen with the pointer.
  bool Choose(const std::string& menu, const std::string& begins) {
    const std::optional<testsupport::MappedPart> entry = OpenMenuAt(menu, begins);
    return entry && Desktop().Click(*entry);
  }
  std::optional<testsupport::MappedPart> OpenMenuAt(const std::string& menu, const std::string& begins) {
    testsupport::DesktopProgram desktop = Desktop();
    std::optional<testsupport::MappedPart> entry;
    for (int attempt = 1; attempt <= 3 && !entry; ++attempt) {
      const std::optional<testsupport::MappedPart> bar = desktop.AwaitPart("menubaritem", menu);
      if (!bar || !desktop.Click(*bar)) return std::nullopt;
      testsupport::Eventually(
          [&] {
            for (const testsupport::MappedPart& p : desktop.Parts()) {
              std::string shown = p.text;
              std::erase(shown, '&');
              if (p.kind == "menuitem" && shown.rfind(begins, 0) == 0 && !p.Has("disabled")) entry = p;
            }
            return entry.has_value();
          },
          std::chrono::seconds(15));
    }
    return entry;
  }
  // The message shown with its text, answered with its OK.
  testing::AssertionResult AnswerMessage(const char* text) {
    std::optional<testsupport::MappedWindow> ok;
    testsupport::Eventually(
        [&] {
          if (!MappedBox() || !MappedWindowOf("STATIC", text)) return false;
          ok = MappedWindowOf("BUTTON", "OK");
          return ok.has_value();
        },
        kStartLimit);
    if (!ok) return testing::AssertionFailure() << "no message \"" << text << "\"\n" << Shown() << Log();
    if (!Desktop().Click(*ok) || !testsupport::Eventually([&] { return !MappedBox(); }))
      return testing::AssertionFailure() << "the message was not answered\n" << Shown();
    return testing::AssertionSuccess();
  }
  std::string Shown() const { return testsupport::FileBytes(Desktop().MapPath()); }
};

}  // namespace

TEST_F(OrvidaScriptMenu, TheToolsMenuAndTheF8HotKeyRunTheUsersScripts) {
  testsupport::XvfbServer server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb or its window manager did not start";
  display_ = server.Display();
  platform_ = "xcb";
  WriteUserScript("hello", "Say Hello", "", "Hello from the Tools menu");
  WriteUserScript("second", "Second Script", "Q", "The second script ran");
  auto child = Start();
  const int pid = child->Pid();
  ASSERT_TRUE(WaitForLog(kStartupTestsShown)) << child->Err() << Log();

  const std::optional<testsupport::MappedPart> second = OpenToolsAt("Second Script");
  ASSERT_TRUE(second) << Shown() << Log();
  // The menu is still open: a second click on its bar would close it.
  std::optional<testsupport::MappedPart> hello = ShownEntry("Say Hello");
  if (!hello) hello = OpenToolsAt("Say Hello");
  ASSERT_TRUE(hello) << Shown();
  ASSERT_TRUE(Desktop().Click(*hello));
  ASSERT_TRUE(AnswerMessage("Hello from the Tools menu")) << child->Err();

  // The second one by its hot key, F8 and then Q, once the frame has the keyboard back.
  const DesktopTestsWindow frame = DesktopTestsFrame(*this, display_, pid);
  ASSERT_TRUE(DesktopTestsFocus(*this, display_, frame.id));
  // One run of the keys: the second key of a sequence must follow within its time.
  ASSERT_TRUE(Desktop().Key({"F8", "q"}));
  ASSERT_TRUE(AnswerMessage("The second script ran")) << child->Err();

  ASSERT_TRUE(DesktopTestsChooseByKeys(*this, display_, pid, frame.id, "alt+f", "x")) << Shown();
  EXPECT_EQ(child->Wait(), 0) << child->Err() << Shown() << Log();
}

TEST_F(OrvidaScriptMenu, AScriptDoubleClickedInTheScriptsPanelPrintsIntoTheOutputPane) {
  testsupport::XvfbServer server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb or its window manager did not start";
  display_ = server.Display();
  platform_ = "xcb";
  const std::string database = dir_.Posix("data/photos.rkd5");
  ASSERT_TRUE(WriteDesktopDatabase(dir_.Posix("install/exiftool/exiftool"), database, 5));
  WriteUserScriptWith("count", "Count Files", "",
                      "  Debug.Print \"files: \" & Application.Database.Files.Count\r\n");
  arguments_ = {database};
  auto child = Start();
  const int pid = child->Pid();
  ASSERT_TRUE(WaitForLog(kStartupTestsShown)) << child->Err() << Log();

  // The output pane made first (output with no pane to take it is dropped),
  // then closed again, so that the scripts panel has the room.
  const auto outputShown = [&] {
    for (const testsupport::MappedWindow& w : Desktop().Map())
      if (w.className == "AfxWnd" && w.text == "Output") return true;
    return false;
  };
  for (const bool shown : {true, false}) {
    ASSERT_TRUE(Choose("View", "Output")) << Shown() << Log();
    ASSERT_TRUE(testsupport::Eventually([&] { return outputShown() == shown; })) << Shown();
  }
  ASSERT_TRUE(Choose("View", "Scripts")) << Shown();
  // The user root opens as a person opens it from the keyboard: clicked,
  // then the right arrow.
  const std::optional<testsupport::MappedPart> userRoot = Desktop().AwaitPart("treeitem", "User Scripts");
  ASSERT_TRUE(userRoot) << Shown();
  ASSERT_TRUE(Desktop().Click(*userRoot));
  ASSERT_TRUE(Desktop().Key({"Right"}));
  std::optional<testsupport::MappedPart> script = Desktop().AwaitPart("treeitem", "Count Files");
  ASSERT_TRUE(script) << Shown();
  // The row spans the tree's width; the double click goes onto the label's first letters.
  script->width = 24;
  ASSERT_TRUE(Desktop().DoubleClick(*script));
  ASSERT_TRUE(Choose("View", "Output")) << Shown();
  const std::optional<testsupport::MappedPart> tab = Desktop().AwaitPart("tab", "Script");
  ASSERT_TRUE(tab) << Shown();
  ASSERT_TRUE(Desktop().Click(*tab));
  EXPECT_TRUE(testsupport::Eventually([&] {
    for (const testsupport::MappedWindow& w : Desktop().Map())
      if (w.text.find("files: 5") != std::string::npos) return true;
    return false;
  })) << Shown() << Log();

  const DesktopTestsWindow frame = DesktopTestsFrame(*this, display_, pid);
  ASSERT_TRUE(DesktopTestsChooseByKeys(*this, display_, pid, frame.id, "alt+d", "x")) << Shown();
  EXPECT_EQ(child->Wait(), 0) << child->Err() << Shown() << Log();
}
