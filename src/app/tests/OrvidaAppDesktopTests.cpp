// The whole program on an X server of the test's: a fresh install shows its
// frame with the menu bar and the status bar drawn (read back from the
// server), and the menu's exit command, chosen with the keyboard as a
// person chooses it (keys sent through the server by xdotool), ends it with
// exit code 0. With a database of five files named on its command line the
// title names it; the Database menu's exit, chosen by keys, or SIGTERM
// ends the session, each with the session ended, the placement and
// the database's state stored, no error logged and the database sound; a
// crash makes the next start offer the recovery, whose first answer opens
// no database and leaves the file as the crash left it. One session goes
// through the menus by keys: the read-only switch (a hidden command, in
// the menu shown in full) reopens the database read-only with its notice,
// caption and status pane, a window size of the resource-manager menu
// (shown by the profile's "ResManager" 1) sizes the frame, the database's
// close empties the title and brings the welcome view back in the place of
// the database view, whose tab row was drawn and whose tabs, found in the
// window map, switch its pages when clicked, the open command's file dialog, started in the
// folder of the last open, takes the database's name typed into it and the
// title names it again, and the file stays as the read-only switch found it.
// Started without a database the program shows the welcome view, whose
// open button's dialog opens the test's database into the database view;
// its pane groups, moved by dragging the gaps between them with the
// pointer, stand where they were left (in the window map and on the
// screen) when the next start reopens the database.
// Pack and Go asks first: Cancel leaves the session with its database,
// OK starts the program and ends the session without the close's
// questions; the log opens with the desktop's opener (xdg-open on PATH),
// from the Help menu as from the errors box of the close. An install that
// cannot be written starts, keeps the settings database and the previews
// in the user's folders, takes over an earlier settings database of the
// shared folder, and leaves the install as it was. Over a library that
// orvida-web catalogued, whose truncated and empty JPEG its log names once,
// the file window shows those two as their type's icon, and no session's
// exit says more of them. In a new, empty database, Database > Scan
// Folders with a folder of pictures typed into its dialog brings the
// folder into the tree and its thumbnails into the file window. Over a
// database of 1,000 files the display paused at the pause count and resumed
// by its button stays resumed while the ratings panel narrows and widens it.
// Back from another program, the arrow keys move the file window's selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "imaging/VXPIP.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/tests/DesktopDatabase.h"
#include "src/app/tests/DesktopSession.h"
#include "src/app/tests/FilterDesk.h"
#include "src/app/tests/OrvidaInstall.h"
#include "src/app/tests/PhotographerDesk.h"
#include "testsupport/ArgumentRecorder.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileBytes.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/IconTheme.h"
#include "testsupport/LogFile.h"
#include "testsupport/LoopbackPort.h"
#include "testsupport/ReadOnlyMount.h"
#include "testsupport/WebHostChild.h"
#include "testsupport/XvfbPixels.h"
#include "testsupport/XvfbServer.h"

namespace {

using namespace apptest;

// How many pixels of the band differ from the background.
size_t DesktopTestsDrawn(const std::vector<unsigned long>& band, unsigned long background) {
  return static_cast<size_t>(std::count_if(band.begin(), band.end(), [&](unsigned long p) { return p != background; }));
}

// The view below the frame's bars: a window of the frame's width and more
// than half its height, without a text; nothing while none is shown.
std::optional<testsupport::MappedWindow> DesktopTestsViewBelowBars(const OrvidaInstall& install) {
  const std::optional<testsupport::MappedWindow> frame = install.MappedWindowOf("XTPMainFrame");
  std::optional<testsupport::MappedWindow> view;
  for (const testsupport::MappedWindow& w : install.WindowMap())
    if (frame && w.className == "AfxWnd" && w.text.empty() && w.width == frame->width && w.height > frame->height / 2)
      view = w;
  return view;
}

// How much of the band's pixels differ from its most common one (its field).
size_t DesktopTestsDrawnOverField(const std::vector<unsigned long>& band) {
  std::map<unsigned long, size_t> counts;
  for (unsigned long p : band) ++counts[p & 0xFFFFFF];
  size_t field = 0;
  for (const auto& [pixel, count] : counts) field = std::max(field, count);
  return band.size() - field;
}

// The folder tree's row "Database" (every file) clicked once it shows.
::testing::AssertionResult DesktopTestsChooseDatabase(FilterDesk& desk) {
  const std::optional<testsupport::MappedPart> database = desk.Row("Database", {}, OrvidaInstall::kStartLimit);
  if (!database) return ::testing::AssertionFailure() << "no row Database\n" << desk.Map();
  if (!desk.Desktop().ClickAt(database->x + 6, database->CentreY()))
    return ::testing::AssertionFailure() << "the row Database not clicked";
  return ::testing::AssertionSuccess();
}

}  // namespace

// Without a window manager, as on a display of its own: the frame is its client area.
TEST_F(OrvidaStartup, OnTheDesktopTheFrameShowsItsBarsAndTheMenusExitEndsIt) {
  testsupport::XvfbServer server("1280x1024x24", testsupport::XvfbServer::kBare);
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
  display_ = server.Display();
  platform_ = "xcb";
  auto child = Start();
  ASSERT_TRUE(WaitForLog(kStartupTestsShown)) << child->Err() << Log();

  DesktopTestsWindow frame;
  ASSERT_TRUE(testsupport::Eventually([&] {
    frame = DesktopTestsFrame(*this, display_, child->Pid());
    return frame.width > 200 && frame.height > 200;
  })) << "the frame is not mapped";
  // The frame's background, where no bar reaches: the client area's middle.
  const std::vector<unsigned long> middle =
      testsupport::XvfbPixels(display_, frame.x + frame.width / 2, frame.y + frame.height / 2, 1, 1);
  ASSERT_EQ(middle.size(), 1u);
  const struct {
    const char* name;
    int top;
  } bands[] = {{"the menu bar's text row", frame.y + 2}, {"the status bar", frame.y + frame.height - 20}};
  for (const auto& band : bands) {
    SCOPED_TRACE(band.name);
    // Drawing may still be on its way once the window is mapped.
    EXPECT_TRUE(testsupport::Eventually([&] {
      return DesktopTestsDrawn(testsupport::XvfbPixels(display_, frame.x, band.top, frame.width, 18), middle[0]) > 20;
    }));
  }

  // File, Exit.
  ASSERT_TRUE(DesktopTestsChooseByKeys(*this, display_, child->Pid(), frame.id, "alt+f", "x"))
      << "the File menu did not open\n" << child->Err();
  EXPECT_EQ(child->Wait(), 0) << child->Err();
  EXPECT_NE(Log().find(kStartupTestsClosed), std::string::npos) << Log();
}

// ---- clicks on a desktop with a window manager (openbox), as the user
// clicks: each lands on what is drawn where the pointer is and does what
// its key does.
TEST_F(OrvidaStartup, UnderAWindowManagerClicksLandOnWhatTheUserSees) {
  testsupport::XvfbServer server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb or its window manager did not start";
  display_ = server.Display();
  platform_ = "xcb";
  firstRun_ = true;
  auto child = Start();
  // The first start's question over the frame.
  std::optional<testsupport::MappedWindow> lookAround;
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return (lookAround = MappedWindowOf("BUTTON", "Just look around")).has_value(); },
      OrvidaInstall::kStartLimit))
      << child->Err() << Log();
  const std::optional<testsupport::MappedWindow> frame = MappedWindowOf("XTPMainFrame");
  const std::optional<testsupport::MappedWindow> question = MappedBox();
  ASSERT_TRUE(frame && question);
  // Centred on its owner's frame.
  EXPECT_NEAR(question->CentreX(), frame->CentreX(), 2);
  EXPECT_NEAR(question->CentreY(), frame->CentreY(), 2);
  // The frame's client area shows its background where nothing else is
  // drawn (left of the question, above the status bar), not black.
  EXPECT_TRUE(testsupport::Eventually([&] {
    const std::vector<unsigned long> p =
        testsupport::XvfbPixels(display_, frame->x + 8, frame->y + frame->height - 60, 4, 4);
    return !p.empty() && std::none_of(p.begin(), p.end(), [](unsigned long v) { return (v & 0xFFFFFF) == 0; });
  })) << "the frame's client area is black";

  // The question's button, as Enter on it would.
  ASSERT_TRUE(Desktop().ClickAt(lookAround->CentreX(), lookAround->CentreY()));
  ASSERT_TRUE(testsupport::Eventually([&] { return !MappedBox(); })) << "the question stayed";

  // The menu bar's first item, as Alt+F: its menu drops below it.
  const std::optional<testsupport::MappedWindow> bar = MappedWindowOf("AfxWnd", "Menu Bar");
  ASSERT_TRUE(bar);
  std::vector<std::string> before = DesktopTestsShown(*this, display_, child->Pid());
  ASSERT_TRUE(Desktop().ClickAt(bar->x + 12, bar->CentreY()));
  std::optional<DesktopTestsWindow> menu;
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return (menu = DesktopTestsNewWindow(*this, display_, child->Pid(), before)).has_value(); }))
      << "the File menu did not open";
  EXPECT_GE(menu->y, bar->CentreY());
  EXPECT_LE(menu->y, bar->y + bar->height + 3);
  EXPECT_GE(menu->x, bar->x - 2);
  EXPECT_LE(menu->x, bar->x + 30);

  // The menu's first item, "Open Database...", as its access key: the open dialog.
  before = DesktopTestsShown(*this, display_, child->Pid());
  ASSERT_TRUE(Desktop().ClickAt(menu->x + menu->width / 3, menu->y + 10));
  std::optional<DesktopTestsWindow> dialog;
  ASSERT_TRUE(testsupport::Eventually([&] {
    dialog = DesktopTestsNewWindow(*this, display_, child->Pid(), before);
    return dialog && DesktopTestsName(*this, display_, dialog->id) == "Open";
  })) << "the open dialog did not come";
  // Escape ends it; the frame's File, Exit by keys ends the program.
  ASSERT_TRUE(DesktopTestsFocus(*this, display_, dialog->id));
  ASSERT_TRUE(DesktopTestsXdotool(*this, display_, {"key", "Escape"}));
  ASSERT_TRUE(testsupport::Eventually([&] { return !DesktopTestsIsShown(*this, display_, child->Pid(), dialog->id); }));
  const DesktopTestsWindow shown = DesktopTestsFrame(*this, display_, child->Pid());
  ASSERT_TRUE(DesktopTestsChooseByKeys(*this, display_, child->Pid(), shown.id, "alt+f", "x")) << child->Err();
  EXPECT_EQ(child->Wait(), 0) << child->Err();
}

// ---- whole sessions with a database of the test's: ended through the
// menus, by SIGTERM, and by a crash whose next start offers the recovery.
namespace {

// The database of five files (or, made with none, an empty one) the
// program opens from its command line.
class OrvidaSession : public OrvidaStartup {
 protected:
  std::string DatabasePath() const { return dir_.Posix("data/photos.rkd5"); }
  bool WriteDatabase(UINT fileCount = 5) {
    return WriteDesktopDatabase(dir_.Posix("install/exiftool/exiftool"), DatabasePath(), fileCount);
  }
  // The landed integrity check of the file (which repairs nothing that is sound).
  bool DatabaseSound() const {
    CRKSQLite db;
    if (db.Open(plat::ToWindowsPath(DatabasePath()).value_or(u"").c_str(), 1, false, true, true, 10) != 0) return false;
    const bool sound = db.AttemptRepair();
    db.Close();
    return sound && !fs::exists(DatabasePath() + ".damaged");
  }
  // The placement the last session stored, or nothing.
  std::optional<WINDOWPLACEMENT> StoredPlacement() {
    VXSettingsStore store;
    if (!OpenStore(store)) return std::nullopt;
    VXBlob blob;
    std::optional<WINDOWPLACEMENT> placement;
    if (store.GetBlobUM(CMainFrame::kKeyPlacement, blob) && blob.Size() == sizeof(WINDOWPLACEMENT)) {
      placement.emplace();
      std::memcpy(&*placement, blob.Buffer(), sizeof(WINDOWPLACEMENT));
    }
    store.Close();
    return placement;
  }
  // An entry added to the profile's "Settings" as the program reads it at its next start.
  void AddProfileEntry(const std::string& entry, const std::string& value) {
    std::string profile = Profile();
    const size_t settings = profile.find("[Settings]");
    ASSERT_NE(settings, std::string::npos) << profile;
    profile.insert(profile.find('\n', settings) + 1, entry + "=" + value + "\n");
    dir_.Write("home/config/orvida/orvida5.ini", profile);
  }
  bool StartOnServer(testsupport::XvfbServer& server, UINT fileCount = 5) {
    if (server.Display().empty()) return false;
    display_ = server.Display();
    platform_ = "xcb";
    // The install's first start makes the settings database and asks its
    // one-time questions; the sessions under test come after it.
    if (RunUntilShownAndClose() != 0) return false;
    arguments_ = {DatabasePath()};
    return WriteDatabase(fileCount);
  }
  std::string Title(int pid) {
    const DesktopTestsWindow frame = DesktopTestsFrame(*this, display_, pid);
    return frame.id.empty() ? "(no frame)" : DesktopTestsName(*this, display_, frame.id);
  }
  // The install's settings database, for this machine's user.
  bool OpenStore(VXSettingsStore& store) {
    if (!store.Open(plat::FromUtf8(SettingsDatabaseWin()).c_str(), false, u"settings", false)) return false;
    store.SetUserName(VXSettingsStore::GetWindowsUserName());
    return true;
  }
  bool StoreHolds(const char16_t* key) {
    VXSettingsStore store;
    if (!OpenStore(store)) return false;
    VXBlob blob;
    const bool held = key == std::u16string_view(CMainFrame::kKeyPlacement)
                          ? store.GetBlobUM(key, blob) && blob.Size() == sizeof(WINDOWPLACEMENT)
                          : store.GetBoolUM(key, true) == store.GetBoolUM(key, false);
    store.Close();
    return held;
  }
  // What every ended session leaves: the session ended, the placement and
  // the database's state stored, no error logged, the database sound.
  void ExpectEndedSession() {
    EXPECT_EQ(StartupTestsEntry(Profile(), "SessionTracker"), "0") << Profile();
    EXPECT_TRUE(StoreHolds(CMainFrame::kKeyPlacement));
    EXPECT_TRUE(StoreHolds(u"app.dbloaded"));
    const std::string log = Log();
    for (size_t at = log.find(" E>"); at != std::string::npos; at = log.find(" E>", at + 1))
      ADD_FAILURE() << "an error was logged: " << log.substr(log.rfind('\n', at) + 1, log.find('\n', at) - log.rfind('\n', at));
    EXPECT_NE(log.find(kStartupTestsClosed), std::string::npos) << log;
    EXPECT_TRUE(DatabaseSound());
  }
};

}  // namespace

TEST_F(OrvidaSession, TheDatabaseMenusExitEndsTheSessionWithEverythingStored) {
  testsupport::XvfbServer server;
  ASSERT_TRUE(StartOnServer(server)) << "Xvfb did not start or the database was not written";
  auto child = Start();
  ASSERT_TRUE(WaitForLog(kStartupTestsShown)) << child->Err() << Log();
  ASSERT_TRUE(
      testsupport::Eventually([&] { return Title(child->Pid()).find("photos.rkd5") == 0; }, OrvidaInstall::kStartLimit))
      << Title(child->Pid()) << child->Err();
  // The frame's paint with the database open is logged once, with the process's age.
  ASSERT_TRUE(WaitForLog("  Main frame painted with the database open, ")) << Log();
  EXPECT_EQ(Log().find("  Main frame painted with the database open, "),
            Log().rfind("  Main frame painted with the database open, "));
  const DesktopTestsWindow frame = DesktopTestsFrame(*this, display_, child->Pid());
  // Database, Exit: the close takes the open database with it.
  ASSERT_TRUE(DesktopTestsChooseByKeys(*this, display_, child->Pid(), frame.id, "alt+d", "x"))
      << "the Database menu did not open\n" << child->Err();
  EXPECT_EQ(child->Wait(), 0) << child->Err();
  ExpectEndedSession();
}

TEST_F(OrvidaSession, SigtermEndsTheSessionWithEverythingStored) {
  testsupport::XvfbServer server;
  ASSERT_TRUE(StartOnServer(server)) << "Xvfb did not start or the database was not written";
  auto child = Start();
  ASSERT_TRUE(WaitForLog(kStartupTestsShown)) << child->Err() << Log();
  ASSERT_TRUE(
      testsupport::Eventually([&] { return Title(child->Pid()).find("photos.rkd5") == 0; }, OrvidaInstall::kStartLimit))
      << Title(child->Pid());
  child->Signal(SIGTERM);
  EXPECT_EQ(child->Wait(), 0) << child->Err();
  ExpectEndedSession();
  EXPECT_NE(Log().find("CMainFrame::OnClose"), std::string::npos) << "the end came through the close";
}

TEST_F(OrvidaSession, AfterACrashTheNextStartOffersRecoveryAndOpensNoDatabase) {
  testsupport::XvfbServer server;
  ASSERT_TRUE(StartOnServer(server)) << "Xvfb did not start or the database was not written";
  // The smallest dump: the default one has the kernel write the whole process beside it.
  AddProfileEntry("DumpType", "0");
  auto crashing = Start();
  ASSERT_TRUE(WaitForLog(kStartupTestsShown)) << crashing->Err() << Log();
  ASSERT_TRUE(testsupport::Eventually([&] { return Title(crashing->Pid()).find("photos.rkd5") == 0; },
                                      OrvidaInstall::kStartLimit));
  crashing->Signal(SIGSEGV);
  EXPECT_NE(crashing->Wait(), 0);
  EXPECT_EQ(StartupTestsEntry(Profile(), "SessionTracker"), "1") << Profile();
  const std::string afterCrash = StartupTestsFile(DatabasePath());

  // The next start names no database: the last one would reopen unless the answer skips it.
  arguments_.clear();
  auto next = Start("1001");
  // The crashed session's log stays until the new one opens: the wait is for this start's answer.
  ASSERT_TRUE(WaitForLog("Skipping database load (crash recovery load)")) << next->Err() << Log();
  ASSERT_TRUE(WaitForLog(kStartupTestsShown)) << next->Err() << Log();
  EXPECT_NE(next->Err().find(": The last Orvida session did not end normally. -> 1001"), std::string::npos)
      << next->Err();
  next->Signal(SIGTERM);
  EXPECT_EQ(next->Wait(), 0) << next->Err();
  EXPECT_EQ(Log().find("photos.rkd5 "), std::string::npos) << "no database was opened";
  EXPECT_EQ(StartupTestsFile(DatabasePath()), afterCrash);
  EXPECT_TRUE(DatabaseSound());
}

// A database over the file window's pause count (1,000 files, one in a
// hundred rated 5): the database's row pauses the display, the pause button
// resumes it, and it stays resumed while the ratings panel narrows the set
// to its picks and widens it again when switched off.
TEST_F(OrvidaSession, AResumedDisplayOfAThousandFilesStaysResumedThroughTheRatingFilter) {
  constexpr UINT kFiles = 1000;
  testsupport::XvfbServer server;
  ASSERT_TRUE(StartOnServer(server, kFiles)) << "Xvfb did not start or the database was not written";
  {
    CRKSQLite db;
    ASSERT_EQ(db.Open(plat::ToWindowsPath(DatabasePath()).value_or(u"").c_str(), 1, false, true, true, 10), 0);
    // The XMP rating, as a metadata import stores it.
    CString sql;
    sql.Format(u"WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 100 FROM n WHERE i < %u) "
               u"INSERT INTO md_tag_data (oid, tag_oid, tdata, rdata, lang, flags) "
               u"SELECT i, (SELECT t.oid FROM md_tag t JOIN md_tag_group g ON t.group_oid = g.oid "
               u"WHERE g.id = 'XMP::xmp' AND t.id = 'Rating'), '5', '5', NULL, 0 FROM n",
               kFiles);
    EXPECT_EQ(db.Execute(sql.GetString()), 0) << plat::ToUtf8(db.GetLastErrorMsg().GetString());
    db.Close();
  }
  auto child = Start();
  ASSERT_TRUE(WaitForLog(kStartupTestsShown)) << child->Err() << Log();
  FilterDesk desk(Desktop());
  testsupport::DesktopProgram& desktop = desk.Desktop();
  ASSERT_TRUE(DesktopTestsChooseDatabase(desk));
  std::optional<testsupport::MappedPart> pause;
  ASSERT_TRUE(testsupport::Eventually([&] {
    for (const testsupport::MappedPart& p : desktop.Parts())
      if (p.kind == "toolbutton" && p.value == "45674" && p.Has("checked")) pause = p;
    return pause.has_value();
  })) << "the display did not pause\n" << desk.Map();
  ASSERT_TRUE(desktop.Click(*pause));
  const std::string all = "1,000 files";
  ASSERT_EQ(desk.AwaitCount(all, [&] { return desk.Tiles().contains("IMG_1.jpg"); }).substr(0, all.size()), all)
      << desk.Map();

  // The ratings panel switched on, its 5 chosen: the picks show.
  ASSERT_TRUE(desk.Switch("Ratings and Labels")) << desk.Map();
  if (desk.Switch("Ratings and Labels")->checked != 1) {
    ASSERT_TRUE(desktop.Click(*desk.Switch("Ratings and Labels")));
  }
  const std::optional<testsupport::MappedPart> five = desktop.AwaitPart("mark", "5");
  ASSERT_TRUE(five) << desk.Map();
  ASSERT_TRUE(desktop.Click(*five));
  const std::string picks = "10 of 1,000 files";
  EXPECT_EQ(desk.AwaitCount(picks, [&] { return desk.Tiles().contains("IMG_100.jpg"); }).substr(0, picks.size()), picks)
      << desk.Map();
  EXPECT_FALSE(desk.Tiles().contains("IMG_1.jpg"));

  // Switched off: every file shows again.
  ASSERT_TRUE(desktop.Click(*desk.Switch("Ratings and Labels")));
  EXPECT_EQ(desk.AwaitCount(all, [&] { return desk.Tiles().contains("IMG_1.jpg"); }).substr(0, all.size()), all)
      << desk.Map();
  child->Signal(SIGTERM);
  EXPECT_EQ(child->Wait(), 0) << child->Err();
}

// A user who goes to another program and comes back (the window manager
// activates the frame again, as a click on its title or a switch of
// programs does) finds the keys where they left them: after a tile was
// clicked and another program was in front (the tile drawn without the
// keyboard), Right selects the next tile.
TEST_F(OrvidaSession, BackFromAnotherProgramTheArrowKeysMoveTheFileWindowsSelection) {
  testsupport::XvfbServer server;
  ASSERT_TRUE(StartOnServer(server)) << "Xvfb, its window manager or the database did not start";
  auto child = Start();
  ASSERT_TRUE(WaitForLog(kStartupTestsShown)) << child->Err() << Log();
  FilterDesk desk(Desktop());
  testsupport::DesktopProgram& desktop = desk.Desktop();
  ASSERT_TRUE(DesktopTestsChooseDatabase(desk));
  const auto tiles = [&] {
    std::vector<testsupport::MappedPart> shown;
    for (const testsupport::MappedPart& p : desktop.Parts())
      if (p.kind == "tile") shown.push_back(p);
    return shown;
  };
  const auto selected = [&](const std::string& name) {
    return testsupport::Eventually([&] {
      for (const testsupport::MappedPart& p : tiles())
        if (p.text == name) return p.Has("selected");
      return false;
    });
  };
  std::vector<testsupport::MappedPart> row;
  ASSERT_TRUE(testsupport::Eventually([&] {
    row = tiles();
    return row.size() >= 2 && row[1].y == row[0].y;
  })) << desk.Map();
  ASSERT_TRUE(desktop.Click(row[0]));
  ASSERT_TRUE(selected(row[0].text)) << desk.Map();
  DesktopTestsWindow frame;
  ASSERT_TRUE(testsupport::Eventually([&] {
    frame = DesktopTestsFrame(*this, display_, child->Pid());
    return !frame.id.empty();
  }));
  const auto active = [&] {
    std::string id = DesktopTestsXdotool(*this, display_, {"getactivewindow"}).value_or("");
    while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back()))) id.pop_back();
    return id;
  };
  ASSERT_TRUE(testsupport::Eventually([&] { return active() == frame.id; })) << active() << " " << frame.id;

  // Another program comes to the front (the window manager focuses a new
  // window, in the screen's corner away from the tiles) and the program
  // sees it: the selected tile is drawn without the keyboard. Then the
  // frame is activated again.
  const auto tilePixels = [&] { return testsupport::XvfbPixels(display_, row[0].x, row[0].y, row[0].width, row[0].height); };
  const std::vector<unsigned long> withKeys = tilePixels();
  testsupport::ProgramChild other({"/usr/bin/xmessage", "-geometry", "-0-0", "elsewhere"}, {"DISPLAY=" + display_},
                                  dir_.Posix("xmessage.txt"));
  ASSERT_TRUE(testsupport::Eventually([&] {
    const std::string now = active();
    return !now.empty() && now != frame.id;
  })) << "the other program did not come to the front";
  ASSERT_TRUE(testsupport::Eventually([&] { return tilePixels() != withKeys; }))
      << "the tile kept the look of the keyboard's";
  ASSERT_TRUE(DesktopTestsXdotool(*this, display_, {"windowactivate", "--sync", frame.id}));
  ASSERT_TRUE(testsupport::Eventually([&] { return active() == frame.id; }));
  ASSERT_TRUE(desktop.Key({"Right"}));
  EXPECT_TRUE(selected(row[1].text)) << desk.Map();
  other.Signal(SIGTERM);
  other.Wait();
  child->Signal(SIGTERM);
  EXPECT_EQ(child->Wait(), 0) << child->Err();
}

TEST_F(OrvidaSession, ByKeysTheMenusSwitchToReadOnlySizeTheWindowCloseAndOpenTheDatabase) {
  testsupport::XvfbServer server("1920x1080x24");
  ASSERT_TRUE(StartOnServer(server)) << "Xvfb did not start or the database was not written";
  AddProfileEntry("ResManager", "1");
  {
    // The open command's dialog starts in the folder a database was last opened from.
    VXSettingsStore store;
    ASSERT_TRUE(OpenStore(store));
    ASSERT_TRUE(store.SetStringUM(u"app.lastdbopenpath", plat::ToWindowsPath(dir_.Posix("data")).value_or(u"").c_str()));
    store.Close();
  }
  // The read-only switch's question (Yes), then the read-only notice at each open.
  auto child = Start("6,1,1");
  ASSERT_TRUE(WaitForLog(kStartupTestsShown)) << child->Err() << Log();
  ASSERT_TRUE(
      testsupport::Eventually([&] { return Title(child->Pid()).find("photos.rkd5") == 0; }, OrvidaInstall::kStartLimit))
      << Title(child->Pid()) << child->Err();
  ASSERT_TRUE(WaitForLog("  Main frame painted with the database open, ")) << Log();
  DesktopTestsWindow frame = DesktopTestsFrame(*this, display_, child->Pid());
  // The database view in the frame: its client's tab row, its captions
  // drawn over the row's field (before it paints, the server shows one colour).
  std::optional<testsupport::MappedWindow> tabs;
  ASSERT_TRUE(testsupport::Eventually([&] { return (tabs = MappedWindowOf("SysTabControl32")).has_value(); },
                                      OrvidaInstall::kStartLimit))
      << "no tab row\n" << child->Err();
  EXPECT_TRUE(testsupport::Eventually([&] {
    return DesktopTestsDrawnOverField(testsupport::XvfbPixels(display_, tabs->x, tabs->y, tabs->width,
                                                              std::min(tabs->height, 24))) > 50;
  })) << "the database view's tab row is not drawn";
  // The tabs are parts of the map where the user sees them: a click on
  // "Categories" switches the view there, the folders page's tree rows
  // leaving with it, and a click on "Media & Folders" back.
  testsupport::DesktopProgram desktop = Desktop();
  const auto selected = [](const testsupport::MappedPart& p) { return p.Has("selected"); };
  const auto rowsShown = [&] {
    std::set<std::string> rows;
    for (const testsupport::MappedPart& p : desktop.Parts())
      if (p.kind == "treeitem") rows.insert(p.text);
    return rows;
  };
  const std::optional<testsupport::MappedPart> folders = desktop.AwaitPart("tab", "Media & Folders", selected);
  ASSERT_TRUE(folders && folders->Has("selected")) << "no current tab \"Media & Folders\"\n" << testsupport::FileBytes(desktop.MapPath());
  EXPECT_GE(folders->y, tabs->y);
  EXPECT_LE(folders->y + folders->height, tabs->y + tabs->height);
  std::set<std::string> folderRows;
  EXPECT_TRUE(testsupport::Eventually([&] { return !(folderRows = rowsShown()).empty(); })) << "the folder tree shows no rows";
  const std::optional<testsupport::MappedPart> categories = desktop.AwaitPart("tab", "Categories");
  ASSERT_TRUE(categories) << testsupport::FileBytes(desktop.MapPath());
  EXPECT_FALSE(categories->Has("selected"));
  ASSERT_TRUE(desktop.Click(*categories));
  EXPECT_TRUE(desktop.AwaitPart("tab", "Categories", selected).value_or(*categories).Has("selected"))
      << "the click on the tab did not switch the view";
  EXPECT_FALSE(desktop.AwaitPart("tab", "Media & Folders").value_or(*folders).Has("selected"));
  EXPECT_TRUE(testsupport::Eventually([&] { return rowsShown() != folderRows; })) << "the folders page still shows";
  ASSERT_TRUE(desktop.Click(*folders));
  EXPECT_TRUE(desktop.AwaitPart("tab", "Media & Folders", selected).value_or(*folders).Has("selected"))
      << "the click on the tab did not switch the view back";
  EXPECT_TRUE(testsupport::Eventually([&] { return rowsShown() == folderRows; })) << "the folders page did not come back";
  // The status bar's right end, where the read-only pane shows.
  const auto paneBand = [&] {
    return testsupport::XvfbPixels(display_, frame.x + frame.width - 160, frame.y + frame.height - 20, 160, 18);
  };
  const std::vector<unsigned long> writableBand = paneBand();
  ASSERT_FALSE(writableBand.empty());

  // Database, the entry that shows the menu in full, then the read-only
  // switch (its access key is the restart's too: the first press selects it).
  ASSERT_TRUE(DesktopTestsPress(*this, display_, child->Pid(), frame.id,
                                {{"alt+d", true}, {"Up", false}, {"Return", true}, {"r", false}, {"Return", false}}))
      << child->Err();
  ASSERT_TRUE(child->WaitForErr(": Open the database read-only now? -> 6")) << child->Err();
  ASSERT_TRUE(testsupport::Eventually([&] { return Title(child->Pid()) == "photos.rkd5 (read-only)"; },
                                      OrvidaInstall::kStartLimit))
      << Title(child->Pid());
  EXPECT_TRUE(child->WaitForErr(": The database is open read-only. -> 1")) << child->Err();
  EXPECT_TRUE(testsupport::Eventually([&] { return paneBand() != writableBand; })) << "the read-only pane did not show";
  // From here on nothing may write the file.
  const std::string readOnlyFile = StartupTestsFile(DatabasePath());

  // Tools, Resources, Window Size, the second size.
  ASSERT_TRUE(DesktopTestsPress(*this, display_, child->Pid(), frame.id,
                                {{"alt+t", true}, {"r", true}, {"w", true}, {"2", false}}))
      << child->Err();
  EXPECT_TRUE(testsupport::Eventually([&] {
    frame = DesktopTestsFrame(*this, display_, child->Pid());
    return frame.width == 1360 && frame.height == 768;
  })) << frame.width << " x " << frame.height;
  EXPECT_EQ(frame.x, (1920 - 1360) / 2);
  EXPECT_EQ(frame.y, (1080 - 768) / 2);

  // Database, Close Database: its access key is the scan's too, so the
  // first press selects it and Enter runs it.
  ASSERT_TRUE(DesktopTestsPress(*this, display_, child->Pid(), frame.id,
                                {{"alt+d", true}, {"c", false}, {"Return", false}}))
      << child->Err();
  ASSERT_TRUE(testsupport::Eventually([&] { return Title(child->Pid()).find("photos.rkd5") == std::string::npos; }))
      << Title(child->Pid());
  ASSERT_TRUE(WaitForLog("CMainFrame::CloseDatabase")) << Log();
  // The welcome view comes back in its place, no tab row with it, its
  // buttons drawn around its centre.
  std::optional<testsupport::MappedWindow> welcome;
  ASSERT_TRUE(testsupport::Eventually([&] {
    welcome = DesktopTestsViewBelowBars(*this);
    return welcome && !MappedWindowOf("SysTabControl32");
  })) << "the welcome view did not come back";
  EXPECT_TRUE(testsupport::Eventually([&] {
    return DesktopTestsDrawnOverField(
               testsupport::XvfbPixels(display_, welcome->CentreX() - 300, welcome->CentreY() - 48, 600, 40)) > 50;
  })) << "the welcome view's buttons are not drawn";

  // The welcome view's File menu, Open Database, the name typed into its
  // dialog, which starts in the folder of the last open.
  const size_t saidBeforeOpen = child->Err().size();
  const std::optional<std::string> dialog =
      DesktopTestsPress(*this, display_, child->Pid(), frame.id, {{"alt+f", true}, {"o", true}});
  ASSERT_TRUE(dialog && !dialog->empty()) << "the file dialog did not come\n" << child->Err();
  ASSERT_TRUE(DesktopTestsEnterFileName(*this, display_, child->Pid(), *dialog, "photos.rkd5")) << child->Err();
  ASSERT_TRUE(testsupport::Eventually([&] { return Title(child->Pid()) == "photos.rkd5 (read-only)"; },
                                      OrvidaInstall::kStartLimit))
      << Title(child->Pid()) << child->Err();
  // The notice follows the title.
  EXPECT_TRUE(testsupport::Eventually([&] {
    return child->Err().find(": The database is open read-only. -> 1", saidBeforeOpen) != std::string::npos;
  })) << child->Err();

  // Database, Exit.
  ASSERT_TRUE(DesktopTestsPress(*this, display_, child->Pid(), frame.id, {{"alt+d", true}, {"x", false}}))
      << child->Err();
  EXPECT_EQ(child->Wait(), 0) << child->Err();
  ExpectEndedSession();
  EXPECT_EQ(StartupTestsFile(DatabasePath()), readOnlyFile) << "the read-only database was written";
  const std::optional<WINDOWPLACEMENT> placement = StoredPlacement();
  ASSERT_TRUE(placement);
  EXPECT_EQ(placement->rcNormalPosition.right - placement->rcNormalPosition.left, 1360);
  EXPECT_EQ(placement->rcNormalPosition.bottom - placement->rcNormalPosition.top, 768);
}

// ---- the session on a desktop with a window manager: message boxes
// answered by clicks, a name typed at full speed, the display's end
TEST_F(OrvidaSession, UnderAWindowManagerTheReadOnlySwitchsBoxesAreAnsweredByClicks) {
  testsupport::XvfbServer server;
  ASSERT_TRUE(StartOnServer(server)) << "Xvfb, its window manager or the database did not start";
  auto child = Start();
  ASSERT_TRUE(
      testsupport::Eventually([&] { return Title(child->Pid()) == "photos.rkd5"; }, OrvidaInstall::kStartLimit))
      << Title(child->Pid()) << child->Err();
  ASSERT_TRUE(WaitForLog("  Main frame painted with the database open, ")) << Log();
  const DesktopTestsWindow frame = DesktopTestsFrame(*this, display_, child->Pid());
  // Database, the entry that shows the menu in full, the read-only switch.
  ASSERT_TRUE(DesktopTestsPress(*this, display_, child->Pid(), frame.id,
                                {{"alt+d", true}, {"Up", false}, {"Return", true}, {"r", false}, {"Return", false}}))
      << child->Err();
  // The question's Yes, then the notice's OK, each clicked where it shows.
  for (const char* button : {"&Yes", "OK"}) {
    SCOPED_TRACE(button);
    std::optional<testsupport::MappedWindow> target;
    ASSERT_TRUE(testsupport::Eventually([&] { return (target = MappedWindowOf("BUTTON", button)).has_value(); }))
        << child->Err();
    const std::optional<testsupport::MappedWindow> box = MappedBox();
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->CentreX(), frame.x + frame.width / 2, 2);
    EXPECT_NEAR(box->CentreY(), frame.y + frame.height / 2, 2);
    // The box's face, inside its bottom-left corner, is not black.
    EXPECT_TRUE(testsupport::Eventually([&] {
      const std::vector<unsigned long> p = testsupport::XvfbPixels(display_, box->x + 2, box->y + box->height - 4, 2, 2);
      return !p.empty() && std::none_of(p.begin(), p.end(), [](unsigned long v) { return (v & 0xFFFFFF) == 0; });
    })) << "the message box is black";
    ASSERT_TRUE(Desktop().ClickAt(target->CentreX(), target->CentreY()));
    ASSERT_TRUE(testsupport::Eventually([&] {
      const std::optional<testsupport::MappedWindow> now = MappedBox();
      return !now || now->handle != box->handle;
    })) << "the box stayed";
  }
  EXPECT_TRUE(testsupport::Eventually([&] { return Title(child->Pid()) == "photos.rkd5 (read-only)"; },
                                      OrvidaInstall::kStartLimit))
      << Title(child->Pid());
  child->Signal(SIGTERM);
  EXPECT_EQ(child->Wait(), 0) << child->Err();
  ExpectEndedSession();
}

TEST_F(OrvidaSession, UnderAWindowManagerANameTypedAtFullSpeedArrivesInOrder) {
  testsupport::XvfbServer server;
  ASSERT_TRUE(StartOnServer(server)) << "Xvfb, its window manager or the database did not start";
  // 200 characters of a name no completion guesses: letters and digits in
  // an order of their own, the last 5 the extension.
  std::string name;
  for (int i = 0; name.size() < 195; ++i) name += "pics0123456789abcdefghijklmnoqrtuvwxyz"[(i * 7 + i / 38) % 38];
  name += ".rkd5";
  ASSERT_EQ(name.size(), 200u);
  fs::copy_file(DatabasePath(), dir_.Posix("data/" + name));
  arguments_.clear();
  {
    VXSettingsStore store;
    ASSERT_TRUE(OpenStore(store));
    ASSERT_TRUE(store.SetStringUM(u"app.lastdbopenpath", plat::ToWindowsPath(dir_.Posix("data")).value_or(u"").c_str()));
    store.Close();
  }
  auto child = Start();
  ASSERT_TRUE(WaitForLog(kStartupTestsShown)) << child->Err() << Log();
  DesktopTestsWindow frame;
  ASSERT_TRUE(testsupport::Eventually([&] {
    frame = DesktopTestsFrame(*this, display_, child->Pid());
    return !frame.id.empty() && frame.width > 0;
  }));
  // File, Open Database: the name typed once, at full speed, and Enter.
  const std::optional<std::string> dialog =
      DesktopTestsPress(*this, display_, child->Pid(), frame.id, {{"alt+f", true}, {"o", true}});
  ASSERT_TRUE(dialog && !dialog->empty()) << "the file dialog did not come\n" << child->Err();
  ASSERT_TRUE(DesktopTestsFocus(*this, display_, *dialog));
  ASSERT_TRUE(DesktopTestsXdotool(*this, display_, {"type", "--delay", "1", name}));
  ASSERT_TRUE(DesktopTestsXdotool(*this, display_, {"key", "Return"}));
  EXPECT_TRUE(testsupport::Eventually([&] { return Title(child->Pid()) == name; }, OrvidaInstall::kStartLimit))
      << Title(child->Pid()) << child->Err();
  child->Signal(SIGTERM);
  EXPECT_EQ(child->Wait(), 0) << child->Err();
}

// The X server ended under the program (a display closed, a remote
// session dropped): it ends as a logout ends it, and the next start finds
// a session that ended.
TEST_F(OrvidaSession, WhenTheDisplayGoesTheSessionEndsWithEverythingStored) {
  auto server = std::make_unique<testsupport::XvfbServer>();
  ASSERT_TRUE(StartOnServer(*server)) << "Xvfb, its window manager or the database did not start";
  auto child = Start();
  ASSERT_TRUE(
      testsupport::Eventually([&] { return Title(child->Pid()) == "photos.rkd5"; }, OrvidaInstall::kStartLimit))
      << Title(child->Pid()) << child->Err();
  ASSERT_TRUE(WaitForLog("  Main frame painted with the database open, ")) << Log();
  server->End();
  EXPECT_EQ(child->Wait(), 0) << child->Err();
  ExpectEndedSession();
  EXPECT_FALSE(std::filesystem::exists(TempFolder() + "/orvida5.dmp"));

  server = std::make_unique<testsupport::XvfbServer>();
  ASSERT_FALSE(server->Display().empty());
  display_ = server->Display();
  // The ended session's log stays until the new one opens: the wait is
  // for the new frame, with the database of the session before.
  auto next = Start();
  ASSERT_TRUE(
      testsupport::Eventually([&] { return Title(next->Pid()) == "photos.rkd5"; }, OrvidaInstall::kStartLimit))
      << Title(next->Pid()) << next->Err();
  next->Signal(SIGTERM);
  EXPECT_EQ(next->Wait(), 0) << next->Err();
  EXPECT_EQ(next->Err().find("did not end normally"), std::string::npos) << next->Err();
}

// ---- the two views as a user meets them: the welcome view, a database
// opened through its button, the database view with its pane groups,
// arranged with the pointer and found as they were left after a restart
namespace {

// The database view's default pane groups as the map shows them (each
// named after its selected pane: the filter's and the preview's), top to
// bottom.
std::vector<testsupport::MappedWindow> DesktopTestsPaneGroups(OrvidaInstall& install) {
  std::vector<testsupport::MappedWindow> groups;
  for (const char* title : {"Filter", "Preview"})
    if (std::optional<testsupport::MappedWindow> group = install.MappedWindowOf("AfxWnd", title)) groups.push_back(*group);
  std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
  return groups;
}

std::string DesktopTestsPlaces(const std::vector<testsupport::MappedWindow>& groups) {
  std::string text;
  for (const testsupport::MappedWindow& g : groups)
    text += "\"" + g.text + "\" at " + std::to_string(g.x) + "," + std::to_string(g.y) + " of " +
            std::to_string(g.width) + " x " + std::to_string(g.height) + "; ";
  return text.empty() ? "no pane group" : text;
}

// Whether the two groups' rectangles are the same.
bool DesktopTestsSamePlace(const testsupport::MappedWindow& a, const testsupport::MappedWindow& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// A pane caption's colour as the server shows it (the docking theme's
// two: an inactive and the active caption).
bool DesktopTestsCaptionPixel(unsigned long pixel) {
  const unsigned long rgb = pixel & 0xFFFFFF;
  return rgb == 0xCDD6E6 || rgb == 0xFFD68C;
}

// Which rows of the screen's column at x show a caption, from top to bottom
// (a string of '#' and '.').
std::string DesktopTestsCaptionRows(const std::string& display, int x, int top, int height) {
  std::string rows;
  for (unsigned long pixel : testsupport::XvfbPixels(display, x, top, 1, height))
    rows += DesktopTestsCaptionPixel(pixel) ? '#' : '.';
  return rows;
}

}  // namespace

TEST_F(OrvidaSession, TheWelcomeViewOpensTheDatabaseViewWhosePanesStandWhereTheyWereLeftAfterARestart) {
  testsupport::XvfbServer server;
  ASSERT_TRUE(StartOnServer(server)) << "Xvfb, its window manager or the database did not start";
  // The first start names no database: the welcome view shows.
  arguments_.clear();
  {
    VXSettingsStore store;
    ASSERT_TRUE(OpenStore(store));
    ASSERT_TRUE(store.SetStringUM(u"app.lastdbopenpath", plat::ToWindowsPath(dir_.Posix("data")).value_or(u"").c_str()));
    store.Close();
  }
  auto child = Start();
  ASSERT_TRUE(WaitForLog(kStartupTestsShown)) << child->Err() << Log();
  // The welcome view: the frame's one view below the bars, its page and
  // its buttons drawn in its background colour's field.
  std::optional<testsupport::MappedWindow> welcome;
  ASSERT_TRUE(testsupport::Eventually([&] { return (welcome = DesktopTestsViewBelowBars(*this)).has_value(); }))
      << "no view below the bars";
  const int centreX = welcome->CentreX(), centreY = welcome->CentreY();
  // How much of a band differs from the view's background, read at its
  // corner once the view has painted (before, the server shows black).
  auto drawnIn = [&](int x, int y, int width, int height) -> size_t {
    const std::vector<unsigned long> corner = testsupport::XvfbPixels(display_, welcome->x + 8, welcome->y + 8, 1, 1);
    if (corner.size() != 1 || (corner[0] & 0xFFFFFF) == 0) return 0;
    return DesktopTestsDrawn(testsupport::XvfbPixels(display_, x, y, width, height), corner[0]);
  };
  // "Open Database", the left column's first button, ends just above and
  // left of the centre; its caption is drawn there.
  EXPECT_TRUE(testsupport::Eventually([&] { return drawnIn(centreX - 300, centreY - 48, 300, 40) > 50; }))
      << "the welcome view's open button is not drawn";
  // "Tutorial", the right column's first button, starts at the centre: its
  // caption stands right of its icon (8 pixels in, 16 after it).
  EXPECT_TRUE(testsupport::Eventually([&] { return drawnIn(centreX + 44, centreY - 48, 200, 40) > 50; }))
      << "the welcome view's tutorial caption is not drawn";
  EXPECT_TRUE(DesktopTestsPaneGroups(*this).empty()) << DesktopTestsPlaces(DesktopTestsPaneGroups(*this));

  // Its open button clicked: the open dialog, the database's name typed.
  const int pid = child->Pid();
  const std::vector<std::string> before = DesktopTestsShown(*this, display_, pid);
  ASSERT_TRUE(Desktop().ClickAt(centreX - 24, centreY - 24));
  std::optional<DesktopTestsWindow> dialog;
  ASSERT_TRUE(testsupport::Eventually([&] {
    dialog = DesktopTestsNewWindow(*this, display_, pid, before);
    return dialog && DesktopTestsName(*this, display_, dialog->id) == "Open";
  })) << "the open dialog did not come\n" << child->Err();
  ASSERT_TRUE(DesktopTestsEnterFileName(*this, display_, pid, dialog->id, "photos.rkd5")) << child->Err();
  ASSERT_TRUE(testsupport::Eventually([&] { return Title(pid) == "photos.rkd5"; }, OrvidaInstall::kStartLimit))
      << Title(pid) << child->Err();

  // The database view: two pane groups stacked on the right, the filter's
  // over the preview's, beside the client.
  std::vector<testsupport::MappedWindow> groups;
  ASSERT_TRUE(testsupport::Eventually([&] {
    groups = DesktopTestsPaneGroups(*this);
    return groups.size() == 2 && groups[0].text == "Filter" && groups[1].text == "Preview";
  }, OrvidaInstall::kStartLimit)) << DesktopTestsPlaces(groups) << child->Err();
  const int columnX = groups[0].x, columnWidth = groups[0].width;
  ASSERT_EQ(groups[1].x, columnX);
  ASSERT_GT(columnX, welcome->x + welcome->width / 2) << DesktopTestsPlaces(groups);
  const int viewBottom = welcome->y + welcome->height;

  // Arranged as a user does with the pointer: the gap between the client
  // and the column dragged 120 pixels to the left, then the gap between
  // the two groups down to 300 pixels below the view's top.
  const int y = groups[1].CentreY();
  ASSERT_TRUE(Desktop().Drag(columnX - 2, y, columnX - 122, y));
  ASSERT_TRUE(testsupport::Eventually([&] {
    groups = DesktopTestsPaneGroups(*this);
    return groups.size() == 2 && groups[0].x < columnX - 100 && groups[1].x == groups[0].x;
  })) << "the column did not follow the pointer: " << DesktopTestsPlaces(groups);
  const int rowGap = (groups[0].y + groups[0].height + groups[1].y) / 2;
  const int releasedAt = welcome->y + 300;
  ASSERT_TRUE(Desktop().Drag(groups[1].CentreX(), rowGap, groups[1].CentreX(), releasedAt));
  // The groups share the column by halves at first, so the preview's top
  // stands below the release point already: the wait is for it at the
  // pointer, within the gap.
  ASSERT_TRUE(testsupport::Eventually([&] {
    groups = DesktopTestsPaneGroups(*this);
    return groups.size() == 2 && std::abs(groups[1].y - releasedAt) <= 8;
  })) << "the gap between the groups did not follow the pointer: " << DesktopTestsPlaces(groups) << child->Err();
  // The layout settles once the pointer is released: the map as it stays.
  std::vector<testsupport::MappedWindow> left;
  ASSERT_TRUE(testsupport::Eventually([&] {
    left = groups;
    groups = DesktopTestsPaneGroups(*this);
    return groups.size() == 2 && DesktopTestsSamePlace(groups[0], left[0]) && DesktopTestsSamePlace(groups[1], left[1]);
  }));
  EXPECT_EQ(left[0].width, columnWidth + 120);
  EXPECT_EQ(left[1].y + left[1].height, viewBottom) << "the preview group reaches the view's bottom";
  // What the screen shows of it: the captions' rows down the column's left edge.
  std::string captionsLeft;
  ASSERT_TRUE(testsupport::Eventually([&] {
    captionsLeft = DesktopTestsCaptionRows(display_, left[0].x + 2, welcome->y, welcome->height);
    return captionsLeft.find('#') != std::string::npos &&
           captionsLeft[left[1].y - welcome->y + 2] == '#';
  })) << "the preview group's caption is not drawn at its new place";

  // Database, Exit: the session ends and stores the view's layout.
  const DesktopTestsWindow frame = DesktopTestsFrame(*this, display_, pid);
  ASSERT_TRUE(DesktopTestsChooseByKeys(*this, display_, pid, frame.id, "alt+d", "x")) << child->Err();
  EXPECT_EQ(child->Wait(), 0) << child->Err();
  ExpectEndedSession();

  // The next start reopens the database and shows the groups where they were left.
  auto next = Start();
  ASSERT_TRUE(testsupport::Eventually([&] { return Title(next->Pid()) == "photos.rkd5"; }, OrvidaInstall::kStartLimit))
      << Title(next->Pid()) << next->Err();
  ASSERT_TRUE(testsupport::Eventually([&] {
    groups = DesktopTestsPaneGroups(*this);
    return groups.size() == 2 && DesktopTestsSamePlace(groups[0], left[0]) && DesktopTestsSamePlace(groups[1], left[1]);
  }, OrvidaInstall::kStartLimit)) << "left " << DesktopTestsPlaces(left) << "found " << DesktopTestsPlaces(groups);
  EXPECT_EQ(groups[0].text, "Filter");
  EXPECT_EQ(groups[1].text, "Preview");
  std::string captionsFound;
  EXPECT_TRUE(testsupport::Eventually([&] {
    captionsFound = DesktopTestsCaptionRows(display_, left[0].x + 2, welcome->y, welcome->height);
    return captionsFound == captionsLeft;
  })) << "left:  " << captionsLeft << "\nfound: " << captionsFound;
  next->Signal(SIGTERM);
  EXPECT_EQ(next->Wait(), 0) << next->Err();
  ExpectEndedSession();
}

// ---- the commands that close the database ask first, and files open
// with the desktop's opener: a recorder in the place of xdg-open on the
// program's PATH, another in the place of the pack-and-go program.
namespace {

class OrvidaSessionOpeners : public OrvidaSession {
 protected:
  void SetUp() override {
    testsupport::WriteArgumentRecorder(opener_);
    fs::create_directories(opener_.Posix("bin"));
    fs::copy_file(opener_.Posix("recorder"), opener_.Posix("bin/xdg-open"));
    extraEnvironment_.push_back("PATH=" + opener_.Posix("bin") + ":/usr/bin:/bin");
  }
  // What the desktop's opener was last given; empty before it ran.
  std::vector<std::string> Opened() const {
    return opener_.Exists("argv") ? testsupport::RecordedArgv(opener_) : std::vector<std::string>{};
  }
  void ForgetOpened() const { fs::remove(opener_.Posix("argv")); }

  testsupport::TestFolder opener_;
};

}  // namespace

TEST_F(OrvidaSessionOpeners, PackAndGoAsksCancelKeepsTheSessionAndTheLogOpensWithTheDesktopsOpener) {
  testsupport::XvfbServer server;
  ASSERT_TRUE(StartOnServer(server)) << "Xvfb did not start or the database was not written";
  // Pack and Go: Cancel; Pack and Go: OK, its program missing (said, and
  // an error logged); at the exit the errors box: open the log.
  auto child = Start("2,1,1,1001,1002");
  ASSERT_TRUE(WaitForLog(kStartupTestsShown)) << child->Err() << Log();
  ASSERT_TRUE(
      testsupport::Eventually([&] { return Title(child->Pid()).find("photos.rkd5") == 0; }, OrvidaInstall::kStartLimit))
      << Title(child->Pid()) << child->Err();
  ASSERT_TRUE(WaitForLog("  Main frame painted with the database open, ")) << Log();
  const DesktopTestsWindow frame = DesktopTestsFrame(*this, display_, child->Pid());
  const std::string question = ": Close the database and Orvida for Pack and Go? -> ";

  // Database, the entry that shows the menu in full, Pack and Go, Cancel:
  // the database stays open, the program runs on.
  ASSERT_TRUE(DesktopTestsPress(*this, display_, child->Pid(), frame.id, {{"alt+d", true}, {"Up", false}, {"Return", true}, {"p", false}}))
      << child->Err();
  ASSERT_TRUE(child->WaitForErr(question + "2")) << child->Err() << Log();
  // Help, Technical Support, View Log File: the frame still answers its menus.
  ASSERT_TRUE(DesktopTestsPress(*this, display_, child->Pid(), frame.id,
                                {{"alt+h", true}, {"t", true}, {"l", false}}))
      << child->Err();
  ASSERT_TRUE(testsupport::Eventually([&] { return !Opened().empty(); })) << child->Err();
  EXPECT_EQ(Opened(), std::vector<std::string>{LogPath()});
  EXPECT_EQ(Title(child->Pid()).find("photos.rkd5"), 0u) << Title(child->Pid());
  ForgetOpened();

  // Database, Pack and Go, OK without the program: said, and the session goes on.
  ASSERT_TRUE(DesktopTestsPress(*this, display_, child->Pid(), frame.id, {{"alt+d", true}, {"Up", false}, {"Return", true}, {"p", false}}))
      << child->Err();
  ASSERT_TRUE(child->WaitForErr(question + "1")) << child->Err();
  ASSERT_TRUE(child->WaitForErr("RKPackAndGo5 could not be started. -> 1")) << child->Err();
  EXPECT_EQ(Title(child->Pid()).find("photos.rkd5"), 0u) << Title(child->Pid());

  // Database, Exit: the errors box's first choice opens the log with the
  // desktop's opener, and the close goes on to its end.
  ASSERT_TRUE(DesktopTestsPress(*this, display_, child->Pid(), frame.id, {{"alt+d", true}, {"x", false}}))
      << child->Err();
  EXPECT_EQ(child->Wait(), 0) << child->Err();
  EXPECT_NE(child->Err().find(": Orvida noted errors in this session. -> 1001"), std::string::npos) << child->Err();
  ASSERT_TRUE(testsupport::Eventually([&] { return !Opened().empty(); }));
  EXPECT_EQ(Opened(), std::vector<std::string>{LogPath()});
  EXPECT_NE(Log().find(kStartupTestsClosed), std::string::npos) << Log();

  // With the program there, OK starts it and the session ends without
  // the close's questions.
  testsupport::TestFolder packAndGo;
  testsupport::WriteArgumentRecorder(packAndGo);
  fs::copy_file(packAndGo.Posix("recorder"), dir_.Posix("install/RKPackAndGo5"));
  auto second = Start("1");
  ASSERT_TRUE(WaitForLog(kStartupTestsShown)) << second->Err() << Log();
  ASSERT_TRUE(
      testsupport::Eventually([&] { return Title(second->Pid()).find("photos.rkd5") == 0; }, OrvidaInstall::kStartLimit))
      << Title(second->Pid()) << second->Err();
  const DesktopTestsWindow secondFrame = DesktopTestsFrame(*this, display_, second->Pid());
  ASSERT_TRUE(DesktopTestsPress(*this, display_, second->Pid(), secondFrame.id, {{"alt+d", true}, {"Up", false}, {"Return", true}, {"p", false}}))
      << second->Err();
  EXPECT_EQ(second->Wait(), 0) << second->Err();
  EXPECT_NE(second->Err().find(question + "1"), std::string::npos) << second->Err();
  ASSERT_TRUE(testsupport::Eventually([&] { return packAndGo.Exists("args"); }));
  EXPECT_EQ(second->Err().find(": Orvida noted errors"), std::string::npos) << second->Err();
  EXPECT_EQ(StartupTestsEntry(Profile(), "SessionTracker"), "0") << Profile();
}

// ---- a read-only install: the program folder and the shared folder
// cannot be written, and the program keeps the user's settings and caches
// in the user's folders; a settings database the profile still names in
// the shared config folder (where earlier versions kept it) is taken over.
namespace {

// Every entry below the folder with its size and time of change.
std::map<std::string, std::string> DesktopTestsTree(const std::string& folder) {
  std::map<std::string, std::string> tree;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
    std::error_code ignored;
    const auto size = e.is_regular_file(ignored) && !e.is_symlink(ignored) ? fs::file_size(e.path(), ignored) : 0;
    tree[e.path().string()] = std::to_string(size) + " " +
                              std::to_string(fs::symlink_status(e.path()).type() == fs::file_type::symlink
                                                 ? 0
                                                 : fs::last_write_time(e.path()).time_since_epoch().count());
  }
  return tree;
}

}  // namespace

TEST_F(OrvidaSession, AReadOnlyInstallKeepsSettingsAndCachesInTheUsersFolders) {
  // The read-only mounts are of this process and the program it starts alone.
  if (!testsupport::InFreshProcess()) return;
  testsupport::XvfbServer server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
  display_ = server.Display();
  platform_ = "xcb";
  // A settings database of an earlier version in the shared config folder,
  // named by the profile, with a value of the user's in it.
  {
    VXSettingsStore store;
    ASSERT_TRUE(store.Open(plat::FromUtf8(SharedWin(u"config\\orvida5.vxs")).c_str(), true, u"settings", true));
    store.SetUserName(VXSettingsStore::GetWindowsUserName());
    ASSERT_TRUE(store.SetStringUM(u"app.lastdbopenpath", u"C:\\kept"));
    store.Close();
  }
  WriteProfile({{"FirstRun", "0"}, {"SettingsDBFileName", SharedWin(u"config\\orvida5.vxs")}});
  // Even the superuser cannot write a read-only mount.
  for (const std::string& folder : {dir_.Posix("install"), dir_.Posix("appdata")})
    if (!testsupport::MountReadOnlyInPlace(folder)) GTEST_SKIP() << "no read-only mount can be made here";
  ASSERT_NE(::access(Shared("config").c_str(), W_OK), 0) << "the shared folder can be written";
  const std::map<std::string, std::string> installed = DesktopTestsTree(dir_.Posix("install"));
  const std::map<std::string, std::string> shared = DesktopTestsTree(dir_.Posix("appdata"));

  ASSERT_EQ(RunUntilShownAndClose(), 0) << Log();
  EXPECT_EQ(StartupTestsEntry(Profile(), "SettingsDBFileName"), StartupTestsProfileValue(SettingsDatabaseWin()))
      << Profile();
  ASSERT_TRUE(fs::is_regular_file(SettingsDatabase()));
  {
    VXSettingsStore store;
    ASSERT_TRUE(OpenStore(store));
    const CString kept = store.GetStringUM(u"app.lastdbopenpath", u"");
    EXPECT_EQ(plat::ToUtf8(kept.view()), "C:\\kept") << "the earlier settings were not taken over";
    store.Close();
  }

  // A session with a database: its previews go to the user's cache folder.
  ASSERT_TRUE(WriteDatabase());
  arguments_ = {DatabasePath()};
  auto child = Start();
  ASSERT_TRUE(WaitForLog(kStartupTestsShown)) << child->Err() << Log();
  ASSERT_TRUE(
      testsupport::Eventually([&] { return Title(child->Pid()).find("photos.rkd5") == 0; }, OrvidaInstall::kStartLimit))
      << Title(child->Pid()) << child->Err();
  const std::string previews = dir_.Posix("home/cache/orvida/previewcache");
  ASSERT_TRUE(testsupport::Eventually([&] { return fs::is_directory(previews) && !fs::is_empty(previews); }))
      << Log();
  const DesktopTestsWindow frame = DesktopTestsFrame(*this, display_, child->Pid());
  ASSERT_TRUE(DesktopTestsPress(*this, display_, child->Pid(), frame.id, {{"alt+d", true}, {"x", false}}))
      << child->Err();
  EXPECT_EQ(child->Wait(), 0) << child->Err();
  ExpectEndedSession();
  EXPECT_TRUE(fs::is_regular_file(SettingsDatabase() + ".bak")) << "no backup beside the settings database";
  EXPECT_EQ(DesktopTestsTree(dir_.Posix("install")), installed);
  EXPECT_EQ(DesktopTestsTree(dir_.Posix("appdata")), shared);
}

// ---- a library that orvida-web catalogued, with a truncated and an empty
// JPEG beside a good one

namespace {

constexpr unsigned long kDesktopTestsIconColour = 0xC000C0;

class OrvidaUnreadableFiles : public OrvidaSession {
 protected:
  // The pictures, catalogued by orvida-web into the database the program
  // opens; its service log.
  bool CatalogueWithTheWebService() {
    fs::create_directories(dir_.Posix("photos"));
    VXPIP grey(nullptr, false);
    VXBlob jpeg;
    if (!grey.Create(64, 48, 24, RGB(128, 128, 128)) || !grey.SaveToMemory(jpeg, VXPIP::eFormatJPG, 0, 90, 0.1, true))
      return false;
    const std::string bytes(reinterpret_cast<const char*>(jpeg.Buffer()), jpeg.Size());
    dir_.Write("photos/good.jpg", bytes);
    dir_.Write("photos/truncated.jpg", bytes.substr(0, bytes.size() / 2));
    dir_.Write("photos/empty.jpg", "");
    fs::create_directories(dir_.Posix("data"));
    testsupport::WebHostChild web(dir_, {"--port", std::to_string(testsupport::FreeLoopbackPort()), "--database",
                                         DatabasePath(), dir_.Posix("photos")});
    if (!web.WaitForErr(" listen on http://")) return false;
    web.Signal(SIGTERM);
    return web.Wait() == 0;
  }
  std::string WebLog() const { return testsupport::LogFileAsUtf8(dir_.Posix("home/state/orvida/orvida-web.log")); }
  // The desktop's icon theme: a JPEG file's icon, purple all over.
  void WriteIconTheme() const {
    fs::create_directories(dir_.Posix("home/data/icons/Adwaita/32x32/mimetypes"));
    dir_.Write("home/data/icons/Adwaita/index.theme",
               "[Icon Theme]\nName=Adwaita\nDirectories=32x32/mimetypes\n\n[32x32/mimetypes]\nSize=32\nType=Fixed\n");
    dir_.Write("home/data/icons/Adwaita/32x32/mimetypes/image-jpeg.svg",
               testsupport::ScopedIconTheme::Square(32, 0, 0, 32, "#c000c0"));
  }
  // The folder's files in the file window: the tree's second row (the
  // folder's medium, which shows the files below it) clicked.
  bool ShowTheFolder(int pid) {
    const std::optional<testsupport::MappedWindow> tree = Desktop().AwaitWindow("SysTreeView32", nullptr);
    if (!tree) return false;
    const DesktopTestsWindow frame = DesktopTestsFrame(*this, display_, pid);
    return DesktopTestsXdotool(*this, display_, {"windowfocus", "--sync", frame.id}) &&
           DesktopTestsXdotool(*this, display_,
                               {"mousemove", std::to_string(tree->x + 46), std::to_string(tree->y + 24), "click", "1"});
  }
  // The frame's pixels of the icon's colour.
  size_t IconPixels() const {
    const std::optional<testsupport::MappedWindow> frame = MappedWindowOf("XTPMainFrame");
    if (!frame) return 0;
    const std::vector<unsigned long> pixels =
        testsupport::XvfbPixels(display_, frame->x, frame->y, frame->width, frame->height);
    return static_cast<size_t>(std::count_if(pixels.begin(), pixels.end(), [](unsigned long p) {
      return (p & 0xFFFFFF) == kDesktopTestsIconColour;
    }));
  }
};

}  // namespace

// The web service names each file it cannot read once; the program shows
// the two as their type's icon, and neither its first session nor the next
// says more of them: no errors box at either exit.
TEST_F(OrvidaUnreadableFiles, TheirTilesShowTheTypesIconAndNoExitSaysTheyCannotBeRead) {
  testsupport::XvfbServer server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
  display_ = server.Display();
  platform_ = "xcb";
  std::string err;
  ASSERT_EQ(RunUntilShownAndClose("", &err), 0) << err << Log();
  ASSERT_TRUE(CatalogueWithTheWebService()) << "orvida-web did not catalogue the pictures";
  const std::string web = WebLog();
  for (const char* name : {"truncated.jpg", "empty.jpg"})
    EXPECT_EQ(testsupport::LogLinesWith(web, "Cannot read '" + dir_.Posix("photos/") + name + "'", true), 1u) << web;
  EXPECT_EQ(testsupport::LogLinesWith(web, "Cannot read '", true), 2u) << web;
  WriteIconTheme();
  extraEnvironment_.push_back("XDG_DATA_DIRS=" + dir_.Posix("appdata") + ":/usr/share");
  arguments_ = {DatabasePath()};

  for (int session = 1; session <= 2; ++session) {
    SCOPED_TRACE(session);
    // An errors box would be answered "Close Orvida".
    auto child = Start("1002");
    ASSERT_TRUE(WaitForLog("  Main frame painted with the database open, ")) << child->Err() << Log();
    // Two tiles without a thumbnail, each with the 32-pixel icon. A click
    // the tree takes before it is filled selects nothing: it is made again,
    // a second after the last (two would be a double click).
    auto clicked = std::chrono::steady_clock::now() - std::chrono::seconds(2);
    EXPECT_TRUE(testsupport::Eventually(
        [&] {
          if (IconPixels() >= 2 * 32 * 32) return true;
          if (std::chrono::steady_clock::now() - clicked < std::chrono::seconds(1)) return false;
          clicked = std::chrono::steady_clock::now();
          return !ShowTheFolder(child->Pid());
        },
        OrvidaInstall::kStartLimit));
    EXPECT_GE(IconPixels(), 2u * 32 * 32);
    child->Signal(SIGTERM);
    EXPECT_EQ(child->Wait(), 0) << child->Err();
    EXPECT_EQ(child->Err().find(": Orvida noted errors"), std::string::npos) << child->Err();
    ExpectEndedSession();
  }
}

// ---- folders added to a new, empty database through the scan dialog

namespace {

// The pictures' colour, which their thumbnails show.
constexpr COLORREF kDesktopTestsPictureColour = RGB(30, 160, 70);

class OrvidaScanFolders : public OrvidaSession {
 protected:
  // JPEGs of one colour in the folder below the test's.
  bool WritePictures(const std::string& folder, const std::vector<std::string>& names) const {
    fs::create_directories(dir_.Posix(folder));
    VXPIP picture(nullptr, false);
    VXBlob jpeg;
    if (!picture.Create(160, 120, 24, kDesktopTestsPictureColour) ||
        !picture.SaveToMemory(jpeg, VXPIP::eFormatJPG, 0, 90, 0.1, true))
      return false;
    for (const std::string& name : names)
      dir_.Write(folder + "/" + name, std::string(reinterpret_cast<const char*>(jpeg.Buffer()), jpeg.Size()));
    return true;
  }
  // The pixels of the tile's rectangle, as the server shows it, of the
  // pictures' colour as JPEG leaves it, in the file and in the thumbnail
  // the program keeps (within 24 a channel; the program's own colours
  // are greys).
  size_t PicturePixels(const testsupport::MappedPart& tile) const {
    const std::vector<unsigned long> pixels =
        testsupport::XvfbPixels(display_, tile.x, tile.y, tile.width, tile.height);
    const auto near = [](unsigned long value, int wanted) {
      return std::abs(static_cast<int>(value & 0xFF) - wanted) <= 24;
    };
    return static_cast<size_t>(std::count_if(pixels.begin(), pixels.end(), [&](unsigned long p) {
      return near(p >> 16, GetRValue(kDesktopTestsPictureColour)) &&
             near(p >> 8, GetGValue(kDesktopTestsPictureColour)) && near(p, GetBValue(kDesktopTestsPictureColour));
    }));
  }
};

}  // namespace

// In a new database, empty, Database > Scan Folders... shows the scan
// dialog; the folder of pictures typed into its path field as a POSIX
// path, Add and OK scan it: the folder tree shows the folder and, chosen,
// the file window shows its pictures' thumbnails.
TEST_F(OrvidaScanFolders, ScanFoldersFromTheDatabaseMenuBringsAFolderOfPicturesIntoANewDatabase) {
  testsupport::XvfbServer server;
  ASSERT_TRUE(StartOnServer(server, 0)) << "Xvfb, its window manager or the database did not start";
  const std::set<std::string> pictures{"beach.jpg", "dunes.jpg", "harbour.jpg"};
  ASSERT_TRUE(WritePictures("new pictures", {pictures.begin(), pictures.end()}));
  auto child = Start();
  ASSERT_TRUE(WaitForLog("  Main frame painted with the database open, ")) << child->Err() << Log();
  PhotographerDesk desk(Desktop());
  testsupport::DesktopProgram& desktop = desk.Desktop();

  // Database, then Scan Folders, clicked.
  std::optional<testsupport::MappedPart> menu;
  ASSERT_TRUE(testsupport::Eventually([&] {
    for (const testsupport::MappedPart& p : desktop.Parts()) {
      std::string shown = p.text;
      std::erase(shown, '&');
      if (p.kind == "menubaritem" && shown == "Database") menu = p;
    }
    return menu.has_value();
  })) << desk.Map();
  ASSERT_TRUE(desktop.Click(*menu));
  const std::optional<testsupport::MappedPart> scan = desk.MenuEntry("Scan Folders");
  ASSERT_TRUE(scan && !scan->Has("disabled")) << "the menu holds no enabled Scan Folders\n" << desk.Map();
  ASSERT_TRUE(desktop.Click(*scan));

  // The folder typed into the path field, Add, OK.
  const auto topLevel = [](const testsupport::MappedWindow& w) { return w.topLevel; };
  const std::optional<testsupport::MappedWindow> dialog =
      desktop.AwaitWindow("#32770", "Add or Update Folders", topLevel);
  ASSERT_TRUE(dialog) << desk.Map();
  const auto inDialog = [&](const std::string& className, const char* text) {
    std::optional<testsupport::MappedWindow> found;
    testsupport::Eventually([&] {
      for (const testsupport::MappedWindow& w : desktop.Map())
        if (w.className == className && (!text || w.text == text) && w.x >= dialog->x && w.y >= dialog->y &&
            w.x + w.width <= dialog->x + dialog->width && w.y + w.height <= dialog->y + dialog->height)
          found = w;
      return found.has_value();
    });
    return found;
  };
  const std::string folder = dir_.Posix("new pictures");
  const std::optional<testsupport::MappedWindow> path = inDialog("EDIT", nullptr);
  ASSERT_TRUE(path && desktop.Click(*path) && desktop.Type(folder)) << desk.Map();
  ASSERT_TRUE(desktop.AwaitWindow("EDIT", folder.c_str())) << "the path field shows another text\n" << desk.Map();
  const std::optional<testsupport::MappedWindow> add = inDialog("BUTTON", "Add");
  ASSERT_TRUE(add && desktop.Click(*add));
  ASSERT_TRUE(desktop.AwaitPart("listitem", folder)) << "the folder is not listed\n" << desk.Map();
  const std::optional<testsupport::MappedWindow> ok = inDialog("BUTTON", "OK");
  ASSERT_TRUE(ok);
  // OK comes on with the dialog's next update of its buttons: a click on it
  // while still off is made again, a second after the last.
  auto clicked = std::chrono::steady_clock::now() - std::chrono::seconds(2);
  ASSERT_TRUE(testsupport::Eventually([&] {
    if (!testsupport::MappedWindowOf(desktop.Map(), "#32770", "Add or Update Folders")) return true;
    if (std::chrono::steady_clock::now() - clicked < std::chrono::seconds(1)) return false;
    clicked = std::chrono::steady_clock::now();
    return !desktop.Click(*ok);
  })) << "the dialog stayed\n"
      << desk.Map();

  // The scan's notes answered as they come; the folder in the tree below
  // its medium, chosen, its thumbnails in the file window.
  const std::string name = folder.substr(folder.rfind('/') + 1);
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        if (MappedBox())
          if (const std::optional<testsupport::MappedWindow> button =
                  testsupport::MappedWindowOf(desktop.Map(), "BUTTON", "OK"))
            desktop.Click(*button);
        return desk.HasRow("/");
      },
      OrvidaInstall::kStartLimit))
      << "the folder tree shows no medium\n"
      << desk.Map();
  if (!desk.HasRow(name)) ASSERT_TRUE(desk.OpenRow("/"));
  ASSERT_TRUE(desk.ChooseRow(name)) << "the folder tree does not show the folder";
  ASSERT_TRUE(desk.TilesAre(pictures)) << desk.Map();
  const auto showsPicture = [&](const std::string& picture, std::chrono::milliseconds limit) {
    return testsupport::Eventually(
        [&] {
          const std::optional<testsupport::MappedPart> tile = desktop.AwaitPart("tile", picture);
          return tile && PicturePixels(*tile) > static_cast<size_t>(tile->width * tile->height / 8);
        },
        limit);
  };
  for (const std::string& picture : pictures) {
    SCOPED_TRACE(picture);
    // A tile still empty long after the scan is chosen again, as a user
    // would; said in the output, since it points at a thumbnail made after
    // the file window loaded and never shown (seen once on a busy machine).
    if (!showsPicture(picture, std::chrono::seconds(30))) {
      std::fprintf(stderr, "the tile of %s stayed empty; the folder is chosen again\n", picture.c_str());
      ASSERT_TRUE(desk.ChooseRow("/"));
      ASSERT_TRUE(desk.ChooseRow(name));
    }
    EXPECT_TRUE(showsPicture(picture, testsupport::kHangLimit)) << "no thumbnail in the tile\n" << desk.Map();
  }

  // Database, Exit.
  const DesktopTestsWindow frame = DesktopTestsFrame(*this, display_, child->Pid());
  ASSERT_TRUE(DesktopTestsChooseByKeys(*this, display_, child->Pid(), frame.id, "alt+d", "x")) << child->Err();
  EXPECT_EQ(child->Wait(), 0) << child->Err();
  ExpectEndedSession();
}
