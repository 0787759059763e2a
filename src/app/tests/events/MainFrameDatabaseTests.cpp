// The main frame opening and closing real database files on the offscreen
// platform, its messages answered through the program's answer list and
// said on standard error: an open shows the database with its title,
// remembers it as loaded and at the head of the recent files (the
// program's and the desktop's), raises the
// opened event and arms the queues' timer, whose firing lets the queue's
// workers take the imports waiting; a read-only open adds the pane,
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
// file named, and the last database only when one is known; a new database,
// named and sized in the new-database dialog, opens with its thumbnails of
// that size, the applications favourites of the programs the desktop's
// defaults name (runnable ones only, each once), the four default places and
// the presets' metadata templates, gets no applications set when no program
// qualifies, a create the engine refuses says its code, and a cancelled
// dialog changes nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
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
#include <tuple>
#include <vector>

#include "AppEventsTestSupport.h"
#include "base/VXEvent.h"
#include "base/VXFileSemaphore.h"
#include "base/VXFileSystem.h"
#include "base/VXGUID.h"
#include "engine/catalog/RKFavorite.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMDTemplate.h"
#include "engine/metabase/VXMDTemplateManager.h"
#include "engine/places/RKGeoLocation.h"
#include "engine/places/RKGeoLocationManager.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "sq/RKBlobStore.h"
#include "gdi/WinSpool.h"
#include "sq/RKSQLite.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/printing/VXPERenderContext.h"
#include "src/app/printing/VXPrintQueue.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/dialogs/DlgNewDBTestSupport.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileBytes.h"
#include "testsupport/FileSemaphoreHolder.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/LoopbackPort.h"
#include "testsupport/ModalScript.h"
#include "testsupport/ScopedEnv.h"
#include "ui/MessageBox.h"
#include "ui/WidgetTesting.h"
#include "ui/WinUser.h"
#include "ui/XTPStatusBar.h"
#include "win32/ScopeExit.h"

namespace {

// Each message's main instruction is its id, the open error's with its error text.
std::string MainFrameDatabaseMessages() {
  std::string messages;
  for (const char* id : {"VXR_MSG_ERR_INVALIDVERSION", "VXR_MSG_ERR_LOCKEDDB_RKWS", "VXR_MSG_ERR_NEEDMIGRATION",
                         "VXR_MSG_DB_READONLY", "VXR_MSG_DB_CACHEFOLDER_DOESNOTEXIST",
                         "VXR_MSG_DB_UPDATE_5_2_10_TAGMAN", "VXR_MSG_DB_UPDATE_5_2_8_FACE",
                         "VXR_MSG_DB_DELETE_PROMPT", "VXR_MSG_DB_DELETE_CANNOTDELETEOPENDB", "VXR_MSG_DB_DELETE_PROMPT2",
                         "VXR_MSG_DB_READONLY_INFO", "VXR_MSG_DB_READONLY_INFO2", "VXR_MSG_CREATE_DB_OK"})
    messages += std::string("<msg resid=\"") + id + "\"><m xml:lang=\"x-default\"><cap>" + id + "</cap></m></msg>";
  messages += "<msg resid=\"VXR_MSG_ERR_OPENDB\"><m xml:lang=\"x-default\"><cap>VXR_MSG_ERR_OPENDB {err}</cap>"
              "<cont>{fn}</cont></m></msg>";
  messages += "<msg resid=\"VXR_MSG_ERR_CREATEDB\"><m xml:lang=\"x-default\"><cap>VXR_MSG_ERR_CREATEDB {err}</cap>"
              "<cont>{fn}</cont></m></msg>";
  return messages;
}

std::string MainFrameDatabaseStrings() {
  return appevents::String("VXR_MAINFRAME_DB_READONLY_CAPTION", "(read-only)") +
         appevents::String("VXR_FILEDIALOG_MASK_DB", "Databases (*.rkd5)|*.rkd5||") +
         appevents::String("VXR_FILEDIALOG_DEFEXT_DB", "rkd5") +
         appevents::String("VXR_DBCORE_FAVORITES_SET_APPLICATIONS", "Applications");
}

std::string MainFrameDatabaseFile(const std::string& path) { return testsupport::FileBytes(path); }

// The messages the calls answered, as standard error says them.
template <typename Calls>
std::string MainFrameDatabaseSaid(const testsupport::TestFolder& folder, Calls calls) {
  return appevents::Said(folder, calls);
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
  // The desktop's data folder (its recently used files, its applications) is
  // the one named, else one in the test's folder.
  explicit Opened(const std::string& desktopData = {})
      : framed(MainFrameDatabaseStrings(), MainFrameDatabaseMessages()),
        dataHome("XDG_DATA_HOME", desktopData.empty() ? framed.folder.Posix("data").c_str() : desktopData.c_str()) {
    std::filesystem::create_directories(desktopData.empty() ? framed.folder.Posix("data") : desktopData);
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
  // The desktop's recently used files are the test's.
  testsupport::ScopedEnv dataHome;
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
  EXPECT_EQ(MainFrameDatabaseTitle(frame), "db.rkd5");
  EXPECT_TRUE(opened.Loaded());
  EXPECT_EQ(opened.Recent(0), path);
  EXPECT_TRUE(opened.Heard(eAppEventDatabaseOpened));
  EXPECT_NE(opened.framed.folder.Read("data/recently-used.xbel").find("<bookmark href=\"file://" +
                                                                    opened.framed.folder.Posix("db.rkd5") + "\""),
            std::string::npos);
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
  EXPECT_EQ(MainFrameDatabaseTitle(frame), "db.rkd5 (read-only)");
  EXPECT_TRUE(MainFrameDatabasePaneVisible(frame, CMainFrame::kPaneReadOnly));
  EXPECT_NE(said.find(": VXR_MSG_DB_READONLY -> 1\n"), std::string::npos) << said;
  EXPECT_EQ(frame.GetBusyCount(), 0);
}

// A database whose last session ended without a close (the log a killed
// program leaves beside it) is sound: its opening and the opening again
// after the diagnosis prompt arm no damage message; damage the engine
// recorded still arms it.
TEST(MainFrameDatabase, AnUncleanEndAloneIsNotCalledDamageAndRecordedDamageIs) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1,1,1,1,1");
  if (!testsupport::InFreshProcess()) return;
  Opened opened;
  ASSERT_TRUE(opened.ready);
  CMainFrame& frame = opened.framed.frame;
  opened.framed.folder.Write("db.rkd5-wal", std::string(32, 'x'));
  ASSERT_TRUE(frame.LoadDatabase(opened.Path(), false, false, false));
  EXPECT_TRUE(opened.engine->IsEngineInPanic());
  EXPECT_FALSE(opened.engine->IsDBDamaged());
  plat::ui::WindowTimerStateForTesting timer;
  EXPECT_FALSE(plat::ui::WindowTimerForTesting(frame.m_hWnd, CMainFrame::kTimerDatabasePanic, &timer));
  // As the diagnosis command opens it again.
  ASSERT_TRUE(frame.LoadDatabase(opened.Path(), false, false, false));
  EXPECT_FALSE(plat::ui::WindowTimerForTesting(frame.m_hWnd, CMainFrame::kTimerDatabasePanic, &timer));

  opened.engine->EnginePanic(VXEvent(SEventID{80, 1}, 0u, 0u, nullptr, nullptr, nullptr, 100, 0));
  ASSERT_TRUE(opened.engine->IsDBDamaged());
  ASSERT_TRUE(frame.LoadDatabase(opened.Path(), false, false, false));
  EXPECT_TRUE(opened.engine->IsDBDamaged());
  ASSERT_TRUE(plat::ui::WindowTimerForTesting(frame.m_hWnd, CMainFrame::kTimerDatabasePanic, &timer));
  EXPECT_EQ(timer.elapse, 5000u);
}

// The open defers the background work; the queues' timer starts it, and the
// import workers take the imports waiting (the fixture's files are not on
// disk, so each import is given up and leaves the queue).
TEST(MainFrameDatabase, TheQueuesTimerLetsTheImportWorkersTakeTheImportsWaitingSinceTheOpen) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1,1,1,1,1");
  if (!testsupport::InFreshProcess()) return;
  Opened opened;
  ASSERT_TRUE(opened.ready);
  CMainFrame& frame = opened.framed.frame;
  bool loaded = false;
  appevents::Said(opened.framed.folder, [&] { loaded = frame.LoadDatabase(opened.Path(), false, false, false); });
  ASSERT_TRUE(loaded);
  CRKEngineUpdateQueue& queue = opened.engine->UpdateQueue();
  std::vector<UINT> files(20);
  for (UINT id = 1; id <= files.size(); ++id) files[id - 1] = id;
  ASSERT_EQ(queue.AddEntries(files, CRKEngineUpdateQueue::eMeta, 0, 0), 10001u);
  EXPECT_FALSE(queue.Enabled()) << "nothing is handed out before the timer";
  EXPECT_EQ(queue.Count(CRKEngineUpdateQueue::eMeta), 20u);

  frame.SendMessage(WM_TIMER, CMainFrame::kTimerStartQueues);
  EXPECT_TRUE(queue.Enabled());
  EXPECT_TRUE(opened.Heard(eAppEventQueuesStarted));
  ASSERT_TRUE(testsupport::Eventually([&] { return queue.Empty(); })) << queue.Count(CRKEngineUpdateQueue::eMeta);
}

// The print queue runs while a database is open and reports to the frame,
// which frees every record it is posted (the process's leak check sees one
// that is not).
TEST(MainFrameDatabase, AnOpenStartsThePrintQueueForTheFrameAndAClosingStopsIt) {
  if (!testsupport::InFreshProcess()) return;
  plat::gdi::SetPrintServerForTesting("127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()));
  plat::gdi::SetFilePrintersForTesting(u"");
  Opened opened;
  ASSERT_TRUE(opened.ready);
  CMainFrame& frame = opened.framed.frame;
  auto queue = std::make_unique<VXPrintQueue>(&opened.log);
  opened.framed.program.App().LendPrintQueueForTesting(queue.get());
  auto unlend = plat::MakeScopeExit([&] {
    opened.framed.program.App().LendPrintQueueForTesting(nullptr);
    queue.reset();
  });
  EXPECT_FALSE(queue->IsRunning());
  ASSERT_TRUE(frame.LoadDatabase(opened.Path(), false, false, false));
  EXPECT_TRUE(queue->IsRunning());
  EXPECT_EQ(queue->GetStatusWindow(), frame.GetSafeHwnd());
  // A job whose template copy is gone: its records reach the frame, which frees them.
  auto target = std::make_unique<VXPERenderContext>(&opened.log);
  target->Target = VXPERenderContext::eTargetPrinter;
  ASSERT_TRUE(queue->AddNewJob(std::move(target), u"C:\\templates\\Gone.rkptx",
                               opened.framed.folder.Win(u"gone.tmp").c_str(), {}));
  ASSERT_TRUE(testsupport::Eventually([&] {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    return queue->GetJobsTakenForTesting() == 1 && !queue->IsBusy();
  }));
  frame.SendMessage(WM_COMMAND, CMainFrame::kCmdDatabaseClose);
  EXPECT_FALSE(queue->IsRunning());
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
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
  } cases[] = {
      {"newer", newer, folder.Posix("newer.rkd5"), ": VXR_MSG_ERR_INVALIDVERSION -> 1", true},
      {"locked", locked, lockedFolder.Posix("locked.rkd5"), ": VXR_MSG_ERR_LOCKEDDB_RKWS -> 1", true},
      {"no database", garbage, folder.Posix("garbage.rkd5"), ": VXR_MSG_ERR_OPENDB [", false},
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
  Opened opened(trash.Posix("data"));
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

namespace {

bool MainFrameDatabaseEnabled(CCmdTarget& target, UINT id) { return apptest::UpdateCommand(target, id).enabled == 1; }

}  // namespace

// The recent-file commands: an entry whose file exists opens, read-only as
// the choice says; one whose file was deleted beeps, leaves the list and
// opens nothing; a command past the entries (start-up's, as menus offer
// none) only beeps. Removing an entry by its path ignores case and leaves
// the others.
TEST(MainFrameDatabase, ARecentDatabaseOpensOnlyWhileItsFileExists) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1,1,1,1,1");
  if (!testsupport::InFreshProcess()) return;
  Opened opened;
  ASSERT_TRUE(opened.ready);
  COrvidaApp& app = opened.framed.program.App();
  CRecentFileList& recent = *app.m_pRecentFileList;
  const CString gone = CString(opened.framed.folder.Win(u"gone.rkd5").c_str());
  recent.Add(gone);
  recent.Add(opened.Path());
  ASSERT_EQ(opened.Recent(1), plat::ToUtf8(gone.view()));
  app.GetAppSettings()->VXPGetProperty(CAppSettings::ePrefReadOnlyDB)->SetBool(true);

  struct Case {
    const char* what;
    UINT command;
    bool opens;
    std::vector<std::string> left;  // the list afterwards
  };
  const std::string path = plat::ToUtf8(opened.Path().view());
  const Case cases[] = {
      {"a command past the entries", COrvidaApp::kCmdRecentFileFirst + 2, false, {path, plat::ToUtf8(gone.view())}},
      {"the deleted database", COrvidaApp::kCmdRecentFileFirst + 1, false, {path}},
      {"the existing one", COrvidaApp::kCmdRecentFileFirst, true, {path}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const unsigned beeps = plat::ui::MessageBeepsForTesting();
    if (c.command - COrvidaApp::kCmdRecentFileFirst < 2)
      opened.framed.frame.SendMessage(WM_COMMAND, c.command);
    else
      EXPECT_TRUE(app.OnOpenRecentFile(c.command));
    EXPECT_EQ(plat::ui::MessageBeepsForTesting() - beeps, c.opens ? 0u : 1u);
    EXPECT_EQ(opened.engine->IsOpen(), c.opens);
    if (c.opens) EXPECT_TRUE(opened.engine->IsReadOnly());
    std::vector<std::string> left;
    for (int i = 0; i < recent.GetSize() && !recent[i].IsEmpty(); ++i) left.push_back(opened.Recent(i));
    EXPECT_EQ(left, c.left);
  }

  // The menu offers only the entries there are.
  EXPECT_FALSE(MainFrameDatabaseEnabled(app, COrvidaApp::kCmdRecentFileFirst + 1));
  EXPECT_TRUE(MainFrameDatabaseEnabled(app, COrvidaApp::kCmdRecentFileFirst));
  recent.Add(gone);
  CString upper = opened.Path();
  upper.MakeUpper();
  app.RemoveFromRecentFileList(upper);
  app.RemoveFromRecentFileList(CString(u"C:\\not\\listed.rkd5"));
  EXPECT_EQ(opened.Recent(0), plat::ToUtf8(gone.view()));
  EXPECT_TRUE(recent[1].IsEmpty());
}

// While a script runs the frame holds the open database's update queue
// disabled and shows pane 505; the end restores the queue as it was at the
// start: enabled again, or left disabled when it was disabled or paused. A
// second start while held changes nothing; an end while not held only
// hides the pane; without an open database the queue is left alone.
TEST(MainFrameDatabase, AScriptHoldsTheUpdateQueueAndRestoresItAsItWas) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1,1,1,1,1");
  if (!testsupport::InFreshProcess()) return;
  Opened opened;
  ASSERT_TRUE(opened.ready);
  CMainFrame& frame = opened.framed.frame;
  ASSERT_TRUE(frame.LoadDatabase(opened.Path(), false, false, false));
  CRKEngineUpdateQueue& queue = opened.engine->UpdateQueue();
  enum class Before { eEnabled, eDisabled, ePaused };
  struct Case {
    const char* what;
    Before before;
    std::vector<bool> reports;  // what the code editor reports, in order
    std::vector<bool> enabled;  // the queue's switch after each report
  };
  const Case cases[] = {
      {"an enabled queue", Before::eEnabled, {true, false}, {false, true}},
      {"a disabled queue", Before::eDisabled, {true, false}, {false, false}},
      {"a paused queue", Before::ePaused, {true, false}, {false, false}},
      {"a second start while held", Before::eEnabled, {true, true, false}, {false, false, true}},
      {"an end while not held", Before::eEnabled, {false}, {true}},
      {"an end while not held, disabled", Before::eDisabled, {false, false}, {false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    queue.Enable(c.before != Before::eDisabled);
    queue.Pause(c.before == Before::ePaused ? 600000 : 0);
    for (size_t i = 0; i < c.reports.size(); ++i) {
      EXPECT_TRUE(frame.SetScriptRunning(c.reports[i]));
      EXPECT_EQ(queue.IsEnableSet(), c.enabled[i]) << i;
      EXPECT_EQ(frame.IsScriptQueueHeld(), c.reports[i]) << i;
      EXPECT_EQ(MainFrameDatabasePaneVisible(frame, CMainFrame::kPaneBusyScript), c.reports[i]) << i;
    }
  }

  // A script that starts without a database holds nothing, and its end
  // enables nothing of the database opened meanwhile.
  frame.CloseDatabase(false);
  ASSERT_FALSE(opened.engine->IsOpen());
  EXPECT_TRUE(frame.SetScriptRunning(true));
  EXPECT_FALSE(frame.IsScriptQueueHeld());
  ASSERT_TRUE(frame.LoadDatabase(opened.Path(), false, false, false));
  opened.engine->UpdateQueue().Enable(false);
  EXPECT_TRUE(frame.SetScriptRunning(false));
  EXPECT_FALSE(opened.engine->UpdateQueue().IsEnableSet());
}

namespace {

// The desktop's folders of a create test, in the test's folder: its own
// applications and defaults and the system's MIME database only, so that
// no installed program answers; the program's shared folder with the
// presets lies below the data folders too.
struct NewDatabaseDesktop {
  NewDatabaseDesktop()
      : data("XDG_DATA_HOME", root.Posix("data").c_str()),
        config("XDG_CONFIG_HOME", root.Posix("config").c_str()),
        dirs("XDG_DATA_DIRS", root.Posix("system").c_str()),
        configDirs("XDG_CONFIG_DIRS", root.Posix("config").c_str()) {}
  // Writes the folders; the programs are named by (MIME type, program, runnable).
  void Write(const std::vector<std::tuple<std::string, std::string, bool>>& defaults) const {
    for (const char* folder : {"data/applications", "config", "system", "bin", "system/Quelltar/Orvida5/Presets"})
      std::filesystem::create_directories(root.Posix(folder));
    std::filesystem::create_directory_symlink("/usr/share/mime", root.Posix("system/mime"));
    std::string list = "[Default Applications]\n";
    for (const auto& [type, program, runnable] : defaults) {
      const std::string path = root.Posix("bin/" + program);
      root.Write("bin/" + program, runnable ? "#!/bin/sh\nexit 0\n" : "not a program\n");
      ::chmod(path.c_str(), runnable ? 0755 : 0644);
      root.Write("data/applications/orvida-" + program + ".desktop",
                 "[Desktop Entry]\nType=Application\nName=" + program + "\nExec=" + path + " %f\nMimeType=" + type + ";\n");
      list += type + "=orvida-" + program + ".desktop\n";
    }
    root.Write("config/mimeapps.list", list);
  }
  CString Presets() const { return CString(root.Win(u"system\\Quelltar\\Orvida5\\Presets").c_str()); }

  testsupport::TestFolder root;
  testsupport::ScopedEnv data, config, dirs, configDirs;
};

std::vector<CRKFavoriteSet> MainFrameDatabaseApplicationSets(CRKEngine5& engine) {
  std::vector<UINT> ids;
  engine.GetFavoriteSets(ids);
  std::vector<CRKFavoriteSet> sets;
  for (UINT id : ids) {
    CRKFavoriteSet set;
    if (engine.GetFavoriteSet(id, &set) == 10001u && set.Name() == u"Applications") sets.push_back(set);
  }
  return sets;
}

}  // namespace

TEST(MainFrameDatabase, ANewDatabaseOpensWithTheProgramsOfItsTypesThePlacesAndThePresetTemplates) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1");
  NewDatabaseDesktop desktop;
  if (!testsupport::InFreshProcess()) return;
  // The viewer opens two of the types (one shortcut), the notes program is
  // no program this system runs, and no program opens the other types.
  desktop.Write({{"image/jpeg", "viewer", true}, {"image/tiff", "viewer", true}, {"application/pdf", "notes", false}});
  Opened opened(desktop.root.Posix("data"));
  ASSERT_TRUE(opened.ready);
  CMainFrame& frame = opened.framed.frame;
  {
    VXMDTemplateManager exporter(opened.engine.get());
    VXMDTemplateManager::CTemplates templates(2);
    templates.front().Name() = u"Copyright";
    templates.back().Name() = u"Agency";
    ASSERT_TRUE(exporter.Store(desktop.Presets() + u"\\system-en.rkmdt", templates));
  }
  // The default categories, with a folder and a file the new database cannot have: categories only.
  desktop.root.Write("system/Quelltar/Orvida5/Presets/system-en.rkcsx",
                     "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<category_schema><categories>"
                     "<cat oid='4'><parent>0</parent><name>Family</name><files>7</files></cat>"
                     "<cat oid='5'><parent>4</parent><name>Kids</name><desc>ours</desc></cat></categories>"
                     "<folders><folder oid='3' mediaid='X' mediaserial='1-2'>C:\\Photos\\</folder></folders>"
                     "<files><file oid='7' folder='3' csum='0x1'>a.jpg</file></files></category_schema>\n");
  const CString path(opened.framed.folder.Win(u"new.rkd5").c_str());
  newdbtest::ModalSteps steps;
  newdbtest::AnswerNewDatabase(steps, plat::FromUtf8(opened.framed.folder.Posix("new")), 160);
  steps.Start();
  const std::string said = MainFrameDatabaseSaid(opened.framed.folder, [&] { frame.OnFileNew(); });
  EXPECT_TRUE(steps.Done()) << "the dialog came";
  EXPECT_EQ(said, "MessageBox []: VXR_MSG_CREATE_DB_OK -> 1\n");
  ASSERT_TRUE(opened.engine->IsOpen());
  CRKEngine5& engine = *opened.engine;
  EXPECT_EQ(engine.DB().GetFileName(), path);
  EXPECT_EQ(MainFrameDatabaseTitle(frame), "new.rkd5");
  EXPECT_EQ(engine.ThumbSpec().width, 160);
  EXPECT_EQ(engine.ThumbSpec().height, 160);
  EXPECT_EQ(frame.GetBusyCount(), 0);

  const std::vector<CRKFavoriteSet> sets = MainFrameDatabaseApplicationSets(engine);
  ASSERT_EQ(sets.size(), 1u);
  ASSERT_EQ(sets[0].Favorites().size(), 1u);
  const CRKFavorite::SData& favorite = sets[0].Favorites()[0].Data();
  EXPECT_EQ(favorite.Type, CRKFavorite::eTypeApplication);
  EXPECT_EQ(favorite.Name, u"viewer");
  EXPECT_EQ(favorite.Names, std::vector<CString>{opened.framed.program.App().GetUserAppDataFolder() + u"viewer.lnk"});
  EXPECT_TRUE(std::filesystem::exists(desktop.root.Posix("config/Quelltar/Orvida5/viewer.lnk")));

  std::vector<CRKGeoLocation> places;
  ASSERT_TRUE(engine.GeoLocationManager().GetLocations(places));
  struct Place {
    const char16_t* name;
    double latitude, longitude, altitude;
    const char16_t *countryCode, *state, *city, *postalCode, *location;
  } expected[] = {
      {u"Frankfurt, Germany", 50.11439, 8.68623, 0, u"DEU", u"Hessen", u"Frankfurt am Main", u"60313", u"Zeil"},
      {u"London, U.K.", 51.508129, -0.128005, 0, u"GBR", u"England", u"London", u"WC2N", u"Trafalgar Square"},
      {u"New York, USA", 40.759424, -73.985139, -8.0, u"USA", u"New York", u"New York", u"10036", u"Broadway"},
      {u"Paris, France", 48.858334, 2.294447, 0, u"FRA", u"\u00CEle-de-France", u"Paris", u"75007",
       u"Avenue Gustave Eiffel "},
  };
  ASSERT_EQ(places.size(), std::size(expected));
  for (size_t i = 0; i < places.size(); ++i) {
    const CRKGeoLocation::SData& p = places[i].Data;
    SCOPED_TRACE(plat::ToUtf8(p.name.view()));
    EXPECT_EQ(p.name, expected[i].name);
    EXPECT_DOUBLE_EQ(p.latitude, expected[i].latitude);
    EXPECT_DOUBLE_EQ(p.longitude, expected[i].longitude);
    EXPECT_DOUBLE_EQ(p.altitude, expected[i].altitude);
    EXPECT_EQ(p.countryCode, expected[i].countryCode);
    EXPECT_EQ(p.state, expected[i].state);
    EXPECT_EQ(p.city, expected[i].city);
    EXPECT_EQ(p.postalCode, expected[i].postalCode);
    EXPECT_EQ(p.location, expected[i].location);
    EXPECT_DOUBLE_EQ(p.radius, 25.0);
    EXPECT_EQ(p.timeZone, 1);
    EXPECT_TRUE(p.flags & CRKGeoLocation::eFlagApplyCoordinates);
    EXPECT_EQ(p.id.GetLength(), 36) << plat::ToUtf8(p.id.view());
  }
  EXPECT_NE(places[0].Data.id, places[1].Data.id);

  std::vector<std::string> templates;
  for (const VXMDTemplate& t : engine.MDTemplateManager().Templates()) templates.push_back(plat::ToUtf8(t.Name().view()));
  EXPECT_EQ(templates, (std::vector<std::string>{"Agency", "Copyright"}));

  // The said messages above were all: the default categories come quietly.
  std::vector<UINT> groups;
  engine.GetGroups(groups);
  std::vector<std::string> categories;
  for (const UINT id : groups) {
    CRKGroup5 group;
    CString full;
    // The engine's own (the root, system and sealed standard categories) are left out.
    if (id == 1 || engine.GetGroup(id, &group) != 10001u || group.IsSystem() || group.IsSealed()) continue;
    engine.GetFullGroupName(id, full, u"|");
    categories.push_back(plat::ToUtf8(full.view()) + (group.Files().IsEmpty() ? "" : " (files)") +
                         (group.Description().IsEmpty() ? "" : ": " + plat::ToUtf8(group.Description().view())));
  }
  std::sort(categories.begin(), categories.end());
  EXPECT_EQ(categories, (std::vector<std::string>{"Family", "Family|Kids: ours"})) << "only the file's categories, no files";
}

TEST(MainFrameDatabase, WithoutAProgramForItsTypesANewDatabaseHasNoApplicationsSetAndARefusedCreateSaysItsCode) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1");
  NewDatabaseDesktop desktop;
  if (!testsupport::InFreshProcess()) return;
  desktop.Write({{"image/jpeg", "notes", false}});
  Opened opened(desktop.root.Posix("data"));
  ASSERT_TRUE(opened.ready);
  CMainFrame& frame = opened.framed.frame;
  newdbtest::ModalSteps steps;
  newdbtest::AnswerNewDatabase(steps, plat::FromUtf8(opened.framed.folder.Posix("new.rkd5")), 200);
  steps.Start();
  std::string said = MainFrameDatabaseSaid(opened.framed.folder, [&] { frame.OnFileNew(); });
  EXPECT_EQ(said, "MessageBox []: VXR_MSG_CREATE_DB_OK -> 1\n");
  ASSERT_TRUE(opened.engine->IsOpen());
  EXPECT_TRUE(MainFrameDatabaseApplicationSets(*opened.engine).empty());
  std::vector<CRKGeoLocation> places;
  EXPECT_TRUE(opened.engine->GeoLocationManager().GetLocations(places));
  EXPECT_EQ(places.size(), 4u);

  // A folder in the file's place: the open database is closed first, and
  // the refusal leaves none open.
  std::filesystem::create_directories(opened.framed.folder.Posix("taken.rkd5/photos"));
  newdbtest::ModalSteps refused;
  newdbtest::AnswerNewDatabase(refused, plat::FromUtf8(opened.framed.folder.Posix("taken.rkd5")), 200);
  refused.Start();
  said = MainFrameDatabaseSaid(opened.framed.folder, [&] { frame.OnFileNew(); });
  EXPECT_EQ(said.rfind("MessageBox []: VXR_MSG_ERR_CREATEDB [", 0), 0u) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_FALSE(opened.engine->IsOpen());
  EXPECT_FALSE(frame.IsDatabaseViewShown());
  EXPECT_EQ(frame.GetBusyCount(), 0);
  EXPECT_TRUE(opened.framed.folder.Exists("taken.rkd5/photos"));
  // A cancelled dialog does nothing.
  newdbtest::ModalSteps cancelled;
  cancelled.OnDialog([](CDlgNewDB& dialog) { newdbtest::Press(dialog, IDCANCEL); });
  cancelled.Start();
  said = MainFrameDatabaseSaid(opened.framed.folder, [&] { frame.OnFileNew(); });
  EXPECT_TRUE(cancelled.Done());
  EXPECT_EQ(said, "");
  EXPECT_FALSE(opened.engine->IsOpen());
  EXPECT_EQ(frame.GetBusyCount(), 0);
}
