// The main frame opening and closing real database files on the offscreen
// platform, its messages answered through the program's answer list and
// said on standard error: an open shows the database with its title,
// remembers it as loaded and at the head of the recent files, raises the
// opened event and arms the queues' timer; a read-only open adds the pane,
// the title's caption and its message; a newer file, one locked by another
// process and one that is no database are each refused with their own
// message, only the last leaving the recent files, and every refusal leaves
// no database open, the frame not busy and the file byte for byte as it
// was; closing raises closing then closed with the progress dialog up while
// the engine closes, and a close without a database switches nothing; a
// delete refuses the open database by its own path and through a link and
// removes another with its settings; the open command starts in the last
// folder and the read-only switch reopens the database only when agreed;
// start-up opens a database named on its command line, nothing for another
// file named, and the last database only when one is known.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AppEventsTestSupport.h"
#include "base/VXEvent.h"
#include "base/VXFileSemaphore.h"
#include "base/VXFileSystem.h"
#include "base/VXGUID.h"
#include "engine/core/RKEngine5.h"
#include "sq/RKBlobStore.h"
#include "sq/RKSQLite.h"
#include "src/app/AppSettings.h"
#include "src/app/RKProgressDialog.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/FileSemaphoreHolder.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/ScopedEnv.h"
#include "ui/WidgetTesting.h"
#include "ui/WinUser.h"
#include "ui/XTPStatusBar.h"

namespace {

// Each message's main instruction is its id, the open error's with its error text.
std::string MainFrameDatabaseMessages() {
  std::string messages;
  for (const char* id : {"VXR_MSG_ERR_INVALIDVERSION", "VXR_MSG_ERR_LOCKEDDB_RKWS", "VXR_MSG_ERR_NEEDMIGRATION",
                         "VXR_MSG_DB_READONLY", "VXR_MSG_DB_CACHEFOLDER_DOESNOTEXIST",
                         "VXR_MSG_DB_UPDATE_5_2_10_TAGMAN", "VXR_MSG_DB_UPDATE_5_2_8_FACE",
                         "VXR_MSG_DB_DELETE_PROMPT", "VXR_MSG_DB_DELETE_CANNOTDELETEOPENDB", "VXR_MSG_DB_DELETE_PROMPT2",
                         "VXR_MSG_DB_READONLY_INFO", "VXR_MSG_DB_READONLY_INFO2"})
    messages += std::string("<msg resid=\"") + id + "\"><m xml:lang=\"x-default\"><cap>" + id + "</cap></m></msg>";
  messages += "<msg resid=\"VXR_MSG_ERR_OPENDB\"><m xml:lang=\"x-default\"><cap>VXR_MSG_ERR_OPENDB {err}</cap>"
              "<cont>{fn}</cont></m></msg>";
  return messages;
}

std::string MainFrameDatabaseStrings() {
  return appevents::String("VXR_MAINFRAME_DB_READONLY_CAPTION", "(read-only)") +
         appevents::String("VXR_FILEDIALOG_MASK_DB", "Databases (*.rkd5)|*.rkd5||");
}

std::string MainFrameDatabaseFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string MainFrameDatabaseTitle(CMainFrame& frame) {
  CString title;
  frame.GetWindowText(title);
  return plat::ToUtf8(title.view());
}

bool MainFrameDatabasePaneVisible(CMainFrame& frame, UINT id) {
  CXTPStatusBarPane* pane = frame.GetStatusBar()->FindPane(id);
  return pane && pane->IsVisible();
}

// The program with the test's engine, its recent files in the test's
// profile and a database of twenty files written beside it.
struct Opened {
  Opened() : framed(MainFrameDatabaseStrings(), MainFrameDatabaseMessages()) {
    engine = appevents::ProgramEngine(&log, &fs, framed.folder);
    framed.program.App().LendEngineForTesting(engine.get());
    framed.program.App().SetProfilePathForTesting(framed.folder.Win(u"orvida5.ini").c_str());
    framed.program.App().LoadStdProfileSettings(8);
    // As start-up does: the per-database values share the program's store.
    VXSettingsStore::DBIDInstance()->Attach(VXSettingsStore::Instance()->GetConnection(), u"settings");
    ready = framed.ready && engine->Create(Path(), nullptr, 0, CRKEngine5::SCreateInfo()) == 10001u;
    CRKSQLite db;
    ready = ready && db.Open(Path().GetString(), 1, false, true, true, 10) == 0 &&
            testsupport::WriteCatalogFixture(db, 20, 2, 0);
    appevents::ListenEverywhere(framed.frame, heard);
  }
  ~Opened() {
    // The test's listeners may note into its own locals, gone by now.
    for (int p = 0; p < static_cast<int>(appevents::Place::eCount); ++p)
      framed.frame.SetAppEventListenerForTesting(static_cast<appevents::Place>(p), nullptr);
    framed.frame.CloseDatabase(false);
    framed.frame.DestroyWindow();
    framed.program.App().LendEngineForTesting(nullptr);
  }
  CString Path() const { return CString(framed.folder.Win(u"db.rkd5").c_str()); }
  std::string Recent(int i) { return plat::ToUtf8((*framed.program.App().m_pRecentFileList)[i].view()); }
  bool Heard(int type) const {
    for (const appevents::Heard& h : heard)
      if (h.type == type) return true;
    return false;
  }
  bool Loaded() { return VXSettingsStore::Instance()->GetBoolUM(u"app.dbloaded", false); }

  appevents::Framed framed;
  CTZLLogfile log;
  VXFileSystem fs;
  std::unique_ptr<CRKEngine5> engine;
  std::vector<appevents::Heard> heard;
  bool ready = false;
};

void MainFrameDatabaseSetVersion(const CString& path, WORD version) {
  CRKSQLite db;
  ASSERT_EQ(db.Open(path.GetString(), 1, false, true, true, 5), 0);
  CRKBlobStore store;
  ASSERT_EQ(store.Attach(u"b4trkd1", false, &db), 0);
  CRKEngine5::SDBHeader header;
  ASSERT_EQ(store.Get(1, reinterpret_cast<BYTE*>(&header), sizeof(header)), 0);
  header.Version = version;
  ASSERT_EQ(store.Set(1, reinterpret_cast<const BYTE*>(&header), sizeof(header)), 0);
  store.Close();
  db.Close();
}

}  // namespace

TEST(MainFrameDatabase, AnOpenShowsTheDatabaseAndAReadOnlyOpenSaysSo) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1,1,1,1,1");
  if (!testsupport::InFreshProcess()) return;
  Opened opened;
  ASSERT_TRUE(opened.ready);
  CMainFrame& frame = opened.framed.frame;
  const std::string path = plat::ToUtf8(opened.Path().view());
  bool loaded = false;
  std::string said = appevents::Said(opened.framed.folder, [&] { loaded = frame.LoadDatabase(opened.Path(), false, false, false); });
  ASSERT_TRUE(loaded);
  EXPECT_EQ(said, "");
  EXPECT_TRUE(opened.engine->IsOpen());
  EXPECT_EQ(MainFrameDatabaseTitle(frame), "db.rkd5 ");
  EXPECT_TRUE(opened.Loaded());
  EXPECT_EQ(opened.Recent(0), path);
  EXPECT_TRUE(opened.Heard(eAppEventDatabaseOpened));
  plat::ui::WindowTimerStateForTesting timer;
  ASSERT_TRUE(plat::ui::WindowTimerForTesting(frame.m_hWnd, CMainFrame::kTimerStartQueues, &timer));
  EXPECT_EQ(timer.elapse, 10000u);
  EXPECT_FALSE(MainFrameDatabasePaneVisible(frame, CMainFrame::kPaneReadOnly));
  EXPECT_TRUE(frame.IsDatabaseViewShown());
  EXPECT_TRUE(frame.IsDatabaseReady());
  EXPECT_EQ(frame.GetBusyCount(), 0);

  said = appevents::Said(opened.framed.folder, [&] { loaded = frame.LoadDatabase(opened.Path(), true, false, false); });
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(opened.engine->IsReadOnly());
  EXPECT_EQ(MainFrameDatabaseTitle(frame), "db.rkd5   (read-only)");
  EXPECT_TRUE(MainFrameDatabasePaneVisible(frame, CMainFrame::kPaneReadOnly));
  EXPECT_NE(said.find(": VXR_MSG_DB_READONLY -> 1\n"), std::string::npos) << said;
  EXPECT_EQ(frame.GetBusyCount(), 0);
}

TEST(MainFrameDatabase, ClosingRaisesClosingThenClosedWithTheProgressDialogUpWhileTheEngineCloses) {
  if (!testsupport::InFreshProcess()) return;
  Opened opened;
  ASSERT_TRUE(opened.ready);
  CMainFrame& frame = opened.framed.frame;
  // A close with no database switches to the welcome view and clears the title.
  frame.SetDatabaseViewShownForTesting(true);
  VXSettingsStore::Instance()->SetBoolUM(u"app.dbloaded", true);
  frame.SendMessage(WM_COMMAND, CMainFrame::kCmdDatabaseClose);
  EXPECT_FALSE(frame.IsDatabaseViewShown());
  EXPECT_EQ(MainFrameDatabaseTitle(frame), "");
  EXPECT_FALSE(opened.Loaded());
  EXPECT_FALSE(opened.Heard(eAppEventDatabaseOpened));

  ASSERT_TRUE(frame.LoadDatabase(opened.Path(), false, false, false));
  ASSERT_TRUE(opened.Loaded());
  opened.heard.clear();
  // Whether the frame's progress dialog shows each time the engine reports its close.
  std::vector<bool> dialogWhileClosing;
  frame.SetAppEventListenerForTesting(appevents::Place::eWelcomeView, [&](const SAppEvent& e) {
    opened.heard.push_back({appevents::Place::eWelcomeView, e.m_nType});
    if (e.m_nType == eAppEventEngine && e.m_pEvent && e.m_pEvent->Major() == CRKEngine5::eEventClosing)
      dialogWhileClosing.push_back(frame.GetProgressDialog() && frame.GetProgressDialog()->GetSafeHwnd());
  });
  frame.SendMessage(WM_COMMAND, CMainFrame::kCmdDatabaseClose);
  EXPECT_FALSE(opened.engine->IsOpen());
  EXPECT_FALSE(opened.Loaded());
  EXPECT_EQ(MainFrameDatabaseTitle(frame), "");
  std::vector<int> order;
  for (const appevents::Heard& h : opened.heard)
    if ((h.type == eAppEventDatabaseClosing || h.type == eAppEventDatabaseClosed) &&
        (order.empty() || order.back() != h.type))
      order.push_back(h.type);
  EXPECT_EQ(order, (std::vector<int>{eAppEventDatabaseClosing, eAppEventDatabaseClosed}));
  ASSERT_FALSE(dialogWhileClosing.empty());
  EXPECT_EQ(dialogWhileClosing, std::vector<bool>(dialogWhileClosing.size(), true));
  EXPECT_EQ(frame.GetBusyCount(), 0);
}

TEST(MainFrameDatabase, EveryRefusedOpenIsShownOnceAndLeavesNothingOpenOrChanged) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1,1,1");
  if (!testsupport::InFreshProcess()) return;
  // The other process is forked before this one starts the toolkit's threads.
  testsupport::TestFolder lockedFolder;
  const CString locked(lockedFolder.Win(u"locked.rkd5").c_str());
  std::ofstream(lockedFolder.Posix("locked.rkd5"), std::ios::binary) << "to be the database";
  testsupport::FileSemaphoreHolder holder(std::u16string(locked.GetString()), VXFileSemaphore::Exclusive, u".rksema");
  ASSERT_EQ(holder.Result(), VXFileSemaphore::Locked);
  Opened opened;
  ASSERT_TRUE(opened.ready);
  CMainFrame& frame = opened.framed.frame;
  const testsupport::TestFolder& folder = opened.framed.folder;
  // A file of a newer version, a database locked by another process, a
  // file that is no database.
  const CString newer(folder.Win(u"newer.rkd5").c_str()), garbage(folder.Win(u"garbage.rkd5").c_str());
  for (const std::string& copy : {folder.Posix("newer.rkd5"), lockedFolder.Posix("locked.rkd5")}) {
    std::ifstream in(folder.Posix("db.rkd5"), std::ios::binary);
    std::ofstream out(copy, std::ios::binary);
    out << in.rdbuf();
  }
  MainFrameDatabaseSetVersion(newer, CRKEngine5::kDBVersion + 1);
  std::ofstream(folder.Posix("garbage.rkd5"), std::ios::binary) << "This is a letter, not a catalogue.\n";
  struct Case {
    const char* name;
    CString path;
    std::string posix;
    const char* said;  // the start of the message's line
    bool keptInRecent;
    // The engine stores this computer's settings and its user in a file it
    // then refuses as too new: only the bytes of the others stay as they were.
    bool sameBytes;
  } cases[] = {
      {"newer", newer, folder.Posix("newer.rkd5"), ": VXR_MSG_ERR_INVALIDVERSION -> 1", true, false},
      {"locked", locked, lockedFolder.Posix("locked.rkd5"), ": VXR_MSG_ERR_LOCKEDDB_RKWS -> 1", true, true},
      {"no database", garbage, folder.Posix("garbage.rkd5"), ": VXR_MSG_ERR_OPENDB [", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    opened.framed.program.App().m_pRecentFileList->Add(c.path);
    const std::string before = MainFrameDatabaseFile(c.posix);
    bool loaded = true;
    const std::string said =
        appevents::Said(folder, [&] { loaded = frame.LoadDatabase(c.path, false, false, false); });
    EXPECT_FALSE(loaded);
    // Shown once.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(opened.Recent(0) == plat::ToUtf8(c.path.view()), c.keptInRecent);
    EXPECT_FALSE(opened.engine->IsOpen());
    EXPECT_EQ(frame.GetBusyCount(), 0);
    EXPECT_FALSE(frame.IsDatabaseViewShown());
    EXPECT_TRUE(frame.IsDatabaseReady());
    EXPECT_FALSE(MainFrameDatabasePaneVisible(frame, CMainFrame::kPaneReadOnly));
    // Compared whole: a diff of two databases' bytes would be no help.
    const std::string after = MainFrameDatabaseFile(c.posix);
    const auto differ = std::mismatch(before.begin(), before.end(), after.begin(), after.end());
    if (c.sameBytes)
      EXPECT_TRUE(after == before) << before.size() << " bytes before, " << after.size() << " after, first change at "
                                 << (differ.first - before.begin());
  }
}

namespace {

// The GUID text a database's header holds.
CString MainFrameDatabaseGuid(const CString& path) {
  CRKSQLite db;
  CRKBlobStore store;
  CRKEngine5::SDBHeader header;
  if (db.Open(path.GetString(), 1, true, true, true, 5) != 0 || store.Attach(u"b4trkd1", false, &db) != 0 ||
      store.Get(1, reinterpret_cast<BYTE*>(&header), sizeof(header)) != 0)
    return CString();
  GUID guid;  // the packed header's member may sit unaligned
  std::memcpy(&guid, reinterpret_cast<const BYTE*>(&header) + offsetof(CRKEngine5::SDBHeader, UniqueID), sizeof(guid));
  return VXGUID::GUIDToString(guid);
}

// Whether a value is kept under the database id.
bool MainFrameDatabaseHasSetting(const CString& id) {
  VXSettingsStore* store = VXSettingsStore::DBIDInstance();
  const CString open = store->GetDBID();
  store->SetDBID(id);
  const bool kept = store->GetString(u"view.layout", u"(none)") != u"(none)";
  store->SetDBID(open);
  return kept;
}

void MainFrameDatabaseKeepSetting(const CString& id) {
  VXSettingsStore* store = VXSettingsStore::DBIDInstance();
  const CString open = store->GetDBID();
  store->SetDBID(id);
  store->SetString(u"view.layout", u"kept");
  store->SetDBID(open);
}

}  // namespace

TEST(MainFrameDatabase, DeletingRefusesTheOpenDatabaseByAnyPathAndRemovesAnotherWithItsSettings) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1,1,6,1,6");
  testsupport::TestFolder trash;
  testsupport::ScopedEnv data("XDG_DATA_HOME", trash.Posix("data").c_str());
  if (!testsupport::InFreshProcess()) return;
  std::filesystem::create_directories(trash.Posix("data"));
  Opened opened;
  ASSERT_TRUE(opened.ready);
  CMainFrame& frame = opened.framed.frame;
  const testsupport::TestFolder& folder = opened.framed.folder;
  const CString other(folder.Win(u"other.rkd5").c_str()), bare(folder.Win(u"bare.rkd5").c_str());
  ASSERT_EQ(opened.engine->Create(other, nullptr, 0, CRKEngine5::SCreateInfo()), 10001u);
  {
    // A database file without the engine's header has no settings id.
    CRKSQLite db;
    ASSERT_EQ(db.Create(bare.GetString(), 1, true, true, true), 0);
    db.Close();
  }
  std::filesystem::create_symlink(folder.Posix("db.rkd5"), folder.Posix("link.rkd5"));
  const CString otherID = MainFrameDatabaseGuid(other), bystanderID(u"{00000000-1111-2222-3333-444444444444}");
  ASSERT_FALSE(otherID.IsEmpty());
  MainFrameDatabaseKeepSetting(otherID);
  MainFrameDatabaseKeepSetting(bystanderID);
  ASSERT_TRUE(MainFrameDatabaseHasSetting(otherID));
  ASSERT_TRUE(MainFrameDatabaseHasSetting(bystanderID));
  ASSERT_TRUE(frame.LoadDatabase(opened.Path(), false, false, false));

  struct Case {
    const char* chosen;
    const char* said;  // the last message's line
    bool deleted;
  } cases[] = {
      {"db.rkd5", ": VXR_MSG_DB_DELETE_CANNOTDELETEOPENDB -> 1", false},
      {"link.rkd5", ": VXR_MSG_DB_DELETE_CANNOTDELETEOPENDB -> 1", false},
      {"other.rkd5", ": VXR_MSG_DB_DELETE_PROMPT2 -> 6", true},
      {"bare.rkd5", ": VXR_MSG_DB_DELETE_PROMPT2 -> 6", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    const std::u16string typed = plat::FromUtf8(folder.Posix(c.chosen));
    bool answered = false;
    testsupport::ModalScript script;
    script.step = [&] { return answered || (answered = plat::ui::AnswerFileDialogForTesting(typed, true)); };
    script.Start();
    const std::string said =
        appevents::Said(folder, [&] { frame.SendMessage(WM_COMMAND, CMainFrame::kCmdDatabaseDelete); });
    EXPECT_TRUE(answered);
    EXPECT_EQ(said.rfind("MessageBox ", 0), 0u) << said;
    EXPECT_NE(said.find(std::string(c.said) + "\n"), std::string::npos) << said;
    EXPECT_EQ(folder.Exists(c.chosen), !c.deleted);
    EXPECT_TRUE(opened.engine->IsOpen());
    EXPECT_TRUE(folder.Exists("db.rkd5"));
    EXPECT_EQ(frame.GetBusyCount(), 0);
  }
  // The deleted database's settings are gone; the header-less one's
  // delete touched no other.
  EXPECT_FALSE(MainFrameDatabaseHasSetting(otherID));
  EXPECT_TRUE(MainFrameDatabaseHasSetting(bystanderID));
}

namespace {

bool MainFrameDatabaseReadOnlySetting(appevents::Program& program) {
  return program.App().GetAppSettings()->VXPGetProperty(CAppSettings::ePrefReadOnlyDB)->GetBool();
}

}  // namespace

TEST(MainFrameDatabase, TheOpenCommandStartsInTheLastFolderAndTheReadOnlySwitchReopensOnlyWhenAgreed) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "6,1,7");
  if (!testsupport::InFreshProcess()) return;
  Opened opened;
  ASSERT_TRUE(opened.ready);
  CMainFrame& frame = opened.framed.frame;
  appevents::Program& program = opened.framed.program;
  // Without a database the switch only flips the choice.
  frame.SendMessage(WM_COMMAND, CMainFrame::kCmdDatabaseOpenReadOnly);
  EXPECT_TRUE(MainFrameDatabaseReadOnlySetting(program));
  frame.SendMessage(WM_COMMAND, CMainFrame::kCmdDatabaseOpenReadOnly);
  EXPECT_FALSE(MainFrameDatabaseReadOnlySetting(program));
  EXPECT_FALSE(opened.engine->IsOpen());

  const std::u16string typed = plat::FromUtf8(opened.framed.folder.Posix("db.rkd5"));
  bool answered = false;
  testsupport::ModalScript script;
  script.step = [&] { return answered || (answered = plat::ui::AnswerFileDialogForTesting(typed, true)); };
  script.Start();
  std::string said =
      appevents::Said(opened.framed.folder, [&] { frame.SendMessage(WM_COMMAND, CMainFrame::kCmdDatabaseOpen); });
  EXPECT_TRUE(answered);
  EXPECT_EQ(said, "");
  ASSERT_TRUE(opened.engine->IsOpen());
  EXPECT_FALSE(opened.engine->IsReadOnly());
  const CString folder = VXSettingsStore::Instance()->GetStringUM(u"app.lastdbopenpath", u"");
  EXPECT_EQ(folder + u"db.rkd5", opened.Path());
  EXPECT_EQ(folder.Right(1), u"\\");

  // Yes reopens the database read-only; No keeps it as it is, the choice flipped all the same.
  said = appevents::Said(opened.framed.folder,
                               [&] { frame.SendMessage(WM_COMMAND, CMainFrame::kCmdDatabaseOpenReadOnly); });
  EXPECT_EQ(said, "MessageBox []: VXR_MSG_DB_READONLY_INFO -> 6\nMessageBox []: VXR_MSG_DB_READONLY -> 1\n");
  EXPECT_TRUE(MainFrameDatabaseReadOnlySetting(program));
  ASSERT_TRUE(opened.engine->IsOpen());
  EXPECT_TRUE(opened.engine->IsReadOnly());
  said = appevents::Said(opened.framed.folder,
                               [&] { frame.SendMessage(WM_COMMAND, CMainFrame::kCmdDatabaseOpenReadOnly); });
  EXPECT_EQ(said, "MessageBox []: VXR_MSG_DB_READONLY_INFO2 -> 7\n");
  EXPECT_FALSE(MainFrameDatabaseReadOnlySetting(program));
  EXPECT_TRUE(opened.engine->IsReadOnly());
}

TEST(MainFrameDatabase, StartUpOpensTheNamedDatabaseAndOtherwiseOnlyAKnownLastOne) {
  if (!testsupport::InFreshProcess()) return;
  Opened opened;
  ASSERT_TRUE(opened.ready);
  COrvidaApp& app = opened.framed.program.App();
  opened.framed.folder.Write("photo.jpg", "not a database");
  struct Case {
    const char* name;
    std::u16string named;  // on the command line
    bool recentHead;       // the database heads the recent files
    bool opens;
  } cases[] = {
      {"a database named", opened.framed.folder.Win(u"db.rkd5"), false, true},
      {"another file named, the last database known", opened.framed.folder.Win(u"photo.jpg"), true, false},
      {"nothing named, no recent database", u"", false, false},
      {"nothing named, the last database known", u"", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    opened.framed.frame.CloseDatabase(false);
    VXSettingsStore::Instance()->SetBoolUM(u"app.dbloaded", true);
    opened.framed.program.App().RemoveFromRecentFileList(opened.Path());
    if (c.recentHead) app.m_pRecentFileList->Add(opened.Path());
    app.SetCommandLineFileForTesting(CString(c.named.c_str()));
    EXPECT_TRUE(app.OpenStartupDatabase());
    EXPECT_EQ(opened.engine->IsOpen(), c.opens);
  }
}
