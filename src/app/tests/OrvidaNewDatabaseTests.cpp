// The whole program on an X server with its window manager, making
// catalogues as a person makes them: the first start's "Create a new
// database", Ctrl+N in the database view, the Database menu's New Database
// and the welcome view's New Database button each open the new-database
// dialog in the middle of the screen, its file field showing a POSIX path
// and its size list the size; a name typed there and OK (or Enter) make the
// catalogue, which the database view then shows under its name in the
// title; Escape leaves the dialog and changes nothing. The session ends by
// the menu's exit, no error logged (a new catalogue's keywords start from
// the shipped keyword list).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "src/app/tests/DesktopSession.h"
#include "src/app/tests/OrvidaInstall.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileBytes.h"
#include "testsupport/XvfbServer.h"

namespace {

using namespace apptest;

constexpr const char* kNewDatabaseDialog = "Create Database";

class OrvidaNewDatabase : public OrvidaStartup {
 protected:
  std::string Title(int pid) {
    const DesktopTestsWindow frame = DesktopTestsFrame(*this, display_, pid);
    return frame.id.empty() ? "(no frame)" : DesktopTestsName(*this, display_, frame.id);
  }
  bool AwaitTitle(int pid, const std::string& title) {
    return testsupport::Eventually([&] { return Title(pid) == title; }, kStartLimit);
  }
  // The map's shown windows of the class inside the window's rectangle.
  std::vector<testsupport::MappedWindow> Inside(const testsupport::MappedWindow& outer, const std::string& className) {
    std::vector<testsupport::MappedWindow> found;
    for (const testsupport::MappedWindow& w : WindowMap())
      if (w.className == className && !w.topLevel && w.x >= outer.x && w.y >= outer.y &&
          w.x + w.width <= outer.x + outer.width && w.y + w.height <= outer.y + outer.height)
        found.push_back(w);
    return found;
  }
  // The dialog's file field: the edit that shows the proposed file.
  std::optional<testsupport::MappedWindow> FileField(const testsupport::MappedWindow& dialog) {
    for (const testsupport::MappedWindow& edit : Inside(dialog, "EDIT"))
      if (edit.text.size() > 5 && edit.text.compare(edit.text.size() - 5, 5, ".rkd5") == 0) return edit;
    return std::nullopt;
  }
  // The new-database dialog as it shows: in the middle of the screen, its
  // face drawn, its file field a POSIX path in the folder expected (empty:
  // any) and its size list's size.
  testing::AssertionResult AwaitDialog(const std::string& folder, testsupport::MappedWindow* shown) {
    std::string fault;
    const std::optional<testsupport::MappedWindow> dialog = Desktop().AwaitShownDialog(kNewDatabaseDialog, &fault);
    if (!dialog) return testing::AssertionFailure() << "the dialog never showed\n" << Shown();
    if (!fault.empty()) return testing::AssertionFailure() << fault;
    std::optional<testsupport::MappedWindow> field;
    testsupport::Eventually([&] { return (field = FileField(*dialog)).has_value(); });
    if (!field) return testing::AssertionFailure() << "no file field\n" << Shown();
    const std::string proposed = folder.empty() ? "/" : folder + "/My Pictures.rkd5";
    if (field->text.rfind(proposed, 0) != 0 || field->text.find('\\') != std::string::npos)
      return testing::AssertionFailure() << "the file field shows " << field->text << ", not " << proposed;
    const std::vector<testsupport::MappedWindow> lists = Inside(*dialog, "COMBOBOX");
    if (lists.size() != 1 || lists[0].text != "300")
      return testing::AssertionFailure() << "the size list shows " << (lists.empty() ? "(none)" : lists[0].text);
    *shown = *dialog;
    return testing::AssertionSuccess();
  }
  // The dialog's window on the X server (its id for xdotool), or "".
  std::string DialogId(int pid) {
    for (const std::string& id : DesktopTestsShown(*this, display_, pid))
      if (DesktopTestsName(*this, display_, id) == kNewDatabaseDialog) return id;
    return {};
  }
  bool FieldShows(const testsupport::MappedWindow& dialog, const std::string& text, std::chrono::seconds limit) {
    return testsupport::Eventually(
        [&] {
          for (const testsupport::MappedWindow& edit : Inside(dialog, "EDIT"))
            if (edit.text == text) return true;
          return false;
        },
        limit);
  }
  // The path typed over the file field's text (all of it chosen with the
  // keys) as a person types it, once the dialog has the keyboard focus,
  // then OK clicked or Enter pressed, and the new catalogue's message
  // answered. Keys sent to a loaded display have come out short: the path
  // is typed again a bounded number of times, each retry said.
  testing::AssertionResult Create(int pid, const testsupport::MappedWindow& dialog, const std::string& path,
                                  bool byEnter) {
    testsupport::DesktopProgram desktop = Desktop();
    const std::optional<testsupport::MappedWindow> field = FileField(dialog);
    const std::string id = DialogId(pid);
    if (!field || id.empty()) return testing::AssertionFailure() << "no file field or dialog window";
    constexpr int kTries = 3;
    bool typed = false;
    for (int attempt = 1; attempt <= kTries && !typed; ++attempt) {
      if (attempt > 1) std::cout << "the path typed came out short, try " << attempt << " of " << kTries << std::endl;
      if (!DesktopTestsFocus(*this, display_, id) || !desktop.Click(*field) ||
          !desktop.Key({"End", "shift+Home"}) || !desktop.Type(path))
        return testing::AssertionFailure() << "the path was not typed";
      typed = FieldShows(dialog, path, std::chrono::seconds(20));
    }
    if (!typed) return testing::AssertionFailure() << "the file field never showed " << path << "\n" << Shown();
    const std::vector<testsupport::MappedWindow> buttons = Inside(dialog, "BUTTON");
    const auto pressOK = [&] {
      for (const testsupport::MappedWindow& button : buttons)
        if (button.text == "OK") return desktop.Click(button);
      return false;
    };
    if (byEnter ? !desktop.Key({"Return"}) : !pressOK())
      return testing::AssertionFailure() << "OK was not pressed";
    // The message that the database is ready, its OK clicked.
    std::optional<testsupport::MappedWindow> ok;
    testsupport::Eventually(
        [&] {
          const std::optional<testsupport::MappedWindow> box = MappedBox();
          if (box && MappedWindowOf("STATIC", "The new database is ready.")) {
            const std::vector<testsupport::MappedWindow> answers = Inside(*box, "BUTTON");
            ok = answers.size() == 1 && answers[0].text == "OK" ? std::optional(answers[0]) : std::nullopt;
          }
          return ok.has_value();
        },
        kStartLimit);
    if (!ok) return testing::AssertionFailure() << "no message after the create\n" << Shown();
    if (!desktop.Click(*ok) || !testsupport::Eventually([&] { return !MappedBox(); }))
      return testing::AssertionFailure() << "the message was not answered\n" << Shown();
    return testing::AssertionSuccess();
  }
  std::string Data(const std::string& name) const { return dir_.Posix("data/" + name); }
  // The menu bar's menu clicked open and its entry clicked, as the pointer
  // chooses them; a menu that did not open is clicked again, a bounded
  // number of times.
  bool ChooseFromMenu(const std::string& menu, const std::string& entry) {
    testsupport::DesktopProgram desktop = Desktop();
    const auto enabled = [](const testsupport::MappedPart& p) { return !p.Has("disabled"); };
    for (int attempt = 1; attempt <= 3; ++attempt) {
      const std::optional<testsupport::MappedPart> bar = desktop.AwaitPart("menubaritem", menu);
      if (!bar || !desktop.Click(*bar)) return false;
      if (testsupport::Eventually([&] { return testsupport::PartOf(desktop.Parts(), "menuitem", entry).has_value(); },
                                  std::chrono::seconds(15))) {
        const std::optional<testsupport::MappedPart> item = desktop.AwaitPart("menuitem", entry, enabled);
        return item && enabled(*item) && desktop.Click(*item);
      }
      std::cout << "the " << menu << " menu did not open for " << entry << ", try " << attempt + 1 << std::endl;
    }
    return false;
  }
  // The windows the map shows, a line each, for a failure's message.
  std::string Shown() const {
    std::string text;
    testsupport::Eventually([&] { return !(text = testsupport::FileBytes(Desktop().MapPath())).empty(); });
    return text;
  }
};

}  // namespace

TEST_F(OrvidaNewDatabase, EveryWayToTheDialogMakesTheCatalogueTypedThere) {
  testsupport::XvfbServer server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb or its window manager did not start";
  display_ = server.Display();
  platform_ = "xcb";
  firstRun_ = true;
  fs::create_directories(dir_.Posix("data"));
  auto child = Start();
  const int pid = child->Pid();

  // The first start's question: "Create a new database".
  std::optional<testsupport::MappedWindow> create;
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return (create = MappedWindowOf("BUTTON", "Create a new database")).has_value(); }, kStartLimit))
      << child->Err() << Log();
  ASSERT_TRUE(Desktop().Click(*create));
  testsupport::MappedWindow dialog;
  ASSERT_TRUE(AwaitDialog("", &dialog)) << child->Err();
  ASSERT_TRUE(Create(pid, dialog, Data("first"), false)) << child->Err();
  ASSERT_TRUE(AwaitTitle(pid, "first.rkd5")) << Title(pid) << child->Err();
  EXPECT_TRUE(fs::exists(Data("first.rkd5")));
  // The database view, its tree beside the file window.
  EXPECT_TRUE(testsupport::Eventually([&] { return MappedWindowOf("SysTreeView32").has_value(); }))
      << Shown();

  // Ctrl+N in the database view; the dialog opens in the folder used last, Enter makes the catalogue.
  const DesktopTestsWindow frame = DesktopTestsFrame(*this, display_, pid);
  ASSERT_TRUE(DesktopTestsFocus(*this, display_, frame.id));
  ASSERT_TRUE(Desktop().Key({"ctrl+n"}));
  ASSERT_TRUE(AwaitDialog(dir_.Posix("data"), &dialog)) << child->Err();
  ASSERT_TRUE(Create(pid, dialog, Data("second.rkd5"), true)) << child->Err();
  ASSERT_TRUE(AwaitTitle(pid, "second.rkd5")) << Title(pid) << child->Err();

  // The Database menu's New Database; Escape leaves the dialog and the catalogue open.
  ASSERT_TRUE(ChooseFromMenu("Database", "New Database...")) << Shown() << child->Err();
  ASSERT_TRUE(AwaitDialog(dir_.Posix("data"), &dialog)) << child->Err();
  ASSERT_TRUE(Desktop().Key({"Escape"}));
  ASSERT_TRUE(testsupport::Eventually([&] { return !MappedWindowOf("#32770", kNewDatabaseDialog); }));
  EXPECT_EQ(Title(pid), "second.rkd5");
  // The frame takes the keyboard back from the dialog.
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return DesktopTestsXdotool(*this, display_, {"getwindowfocus"}).value_or("") == frame.id + "\n"; }));

  // Closed: the welcome view's New Database button.
  ASSERT_TRUE(ChooseFromMenu("Database", "Close Database")) << Shown() << child->Err();
  const std::optional<testsupport::MappedPart> button = Desktop().AwaitPart(
      "button", "New Database... (Ctrl+N)", [](const testsupport::MappedPart& p) { return !p.Has("disabled"); });
  ASSERT_TRUE(button) << Shown();
  // The welcome view shows before the close runs under its progress dialog,
  // which stands in the middle of the screen over the button: the button is
  // clicked once the close has ended (the frame's title no longer names the
  // catalogue) and no dialog stands over it.
  ASSERT_TRUE(testsupport::Eventually([&] { return Title(pid) != "second.rkd5" && !MappedBox(); }, kStartLimit))
      << Title(pid) << Shown();
  ASSERT_TRUE(Desktop().Click(*button));
  ASSERT_TRUE(AwaitDialog(dir_.Posix("data"), &dialog)) << child->Err();
  ASSERT_TRUE(Create(pid, dialog, Data("third"), false)) << child->Err();
  ASSERT_TRUE(AwaitTitle(pid, "third.rkd5")) << Title(pid) << child->Err();
  for (const char* name : {"first.rkd5", "second.rkd5", "third.rkd5"}) EXPECT_TRUE(fs::exists(Data(name))) << name;

  ASSERT_TRUE(ChooseFromMenu("Database", "Exit")) << Shown() << child->Err();
  // The session logged no error: nothing stands between the exit and its end.
  EXPECT_EQ(child->Wait(), 0) << child->Err() << Shown();
  const std::string log = Log();
  for (size_t at = log.find(" E>"); at != std::string::npos; at = log.find(" E>", at + 1))
    ADD_FAILURE() << "an error was logged: " << log.substr(log.rfind('\n', at) + 1, log.find('\n', at) - log.rfind('\n', at));
}
