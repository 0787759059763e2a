// The background threads of an open database on a real database, the real
// folder monitor and a folder the test writes: the event-queue monitor's
// reactions and hold-back, the folder scanner and sweeper, the idle delegate.
// The fixture's pictures and the workers pass through libvips, whose thread
// pool ThreadSanitizer cannot follow, so this is not a Threads suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/VXEventQueue.h"
#include "base/VXFileSystem.h"
#include "base/VXFileSystemMonitor.h"
#include "dll/engine/tests/support/ScanTestSupport.h"
#include "dll/engine/tests/support/ETToolFixture.h"
#include "engine/scan/RKEngineFolderSweeper.h"
#include "engine/scan/RKEngineIdleDelegate.h"
#include "engine/scan/RKEngineQueueMonitor.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKThumb.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "testsupport/DriveTable.h"
#include "testsupport/Eventually.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/SQLiteWriteLock.h"
#include "win32/DirectoryChanges.h"
#include "win32/ScopeExit.h"
#include "win32/TextConv.h"

namespace {

// Listens on the engine's queue for the groups given, for the test's life.
class BackgroundListener {
 public:
  BackgroundListener(CRKEngine5& engine, std::initializer_list<UINT> groups) : engine_(engine), listener_(4711, 0) {
    for (const UINT group : groups) listener_.RegisterEvent(group);
    engine_.EventQueue()->AddListener(&listener_);
  }
  ~BackgroundListener() { engine_.EventQueue()->RemoveListener(&listener_); }
  // "group/code(first)" of every event seen so far, in order.
  std::vector<std::string> Seen() {
    VXEventArray events;
    listener_.PeekEvents(events);
    std::vector<std::string> seen;
    for (const VXEvent& event : events)
      seen.push_back(std::to_string(event.Major()) + "/" + std::to_string(event.Minor()) + "(" +
                     std::to_string(event.Data1()) + ")");
    return seen;
  }
  bool Saw(const std::string& event) {
    const std::vector<std::string> seen = Seen();
    return std::find(seen.begin(), seen.end(), event) != seen.end();
  }

 private:
  CRKEngine5& engine_;
  VXEventQueueListener listener_;
};

// A fixed zone before any thread starts and until the last has stopped: the C
// library's zone set-up races with itself when threads convert local times
// under a changing TZ, and setenv races with every thread's getenv. A base
// listed first is made before the scan fixture's threads and outlives them.
struct BerlinZone {
  testsupport::ScopedTimeZone zone_{"Europe/Berlin"};
};

// The background threads' waits and quiet times in hundredths, from before
// the fixture's opening starts them until after its closing has ended them.
struct ShortBackgroundWaits {
  ShortBackgroundWaits() { rk::SetBackgroundWaitDivisorForTesting(kDivisor); }
  ~ShortBackgroundWaits() { rk::SetBackgroundWaitDivisorForTesting(1); }
  static constexpr DWORD kDivisor = 100;
};

class EngineBackgroundRuns : private BerlinZone, private ShortBackgroundWaits, public scantest::ScanFixture {
 protected:
  // The opening lies long enough back for the monitor to handle events.
  void PastTheOpening() { Engine().SetOpenedTickForTesting(Engine().GetTickCount64() - 20000); }
  // The connection has been idle for more than the monitor's quiet time.
  void WaitForAQuietConnection() {
    const DWORD quiet = rk::BackgroundWait(5000) + 500;
    ASSERT_TRUE(testsupport::Eventually([&] { return Engine().DB().IdleTime() > quiet; }));
  }
  // The monitor has held its events back twice since the call: the second
  // time wholly after it.
  void WaitForTwoHoldBacks() {
    const ULONG before = Engine().QueueMonitor()->HoldBacksForTesting();
    ASSERT_TRUE(testsupport::Eventually([&] { return Engine().QueueMonitor()->HoldBacksForTesting() >= before + 2; }));
  }
  bool Pending(UINT folder) { return Engine().IsFolderPending(folder); }
  void Raise(UINT group, UINT code, const CString& first, const CString& second = CString(), UINT data1 = 0,
             UINT data2 = 0) {
    VXEvent event(SEventID{group, code}, data1, data2, first.GetString(), second.GetString(), nullptr, 100, 0);
    Engine().EQAdd(&event);
  }
  // Folders A and B catalogued while monitoring is off, then both changed on
  // disk after their records were made; their ids.
  std::pair<UINT, UINT> CatalogueThenChangeAAndB() {
    for (const char* name : {"A/a.jpg", "B/b.jpg"}) WriteJpeg(name);
    fs_.EnableFolderMonitoring(false);
    EXPECT_EQ(Scan({u""}), 10001u);
    const std::pair<UINT, UINT> ids{FolderId(u"A"), FolderId(u"B")};
    for (const char* name : {"A", "B"})
      std::filesystem::last_write_time(Posix(name), std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    return ids;
  }
  void SetScanFlags(DWORD flags) {
    CRKEngine5::SScanFolderOptions options = Engine().GetScanFolderOptions();
    options.flags = flags;
    Engine().SetScanFolderOptions(options);
  }
};

TEST_F(EngineBackgroundRuns, ANewFileTravelsFromTheFolderMonitorThroughTheScannerAndTheWorkers) {
  CRKEngine5& engine = Engine();
  // The workers with the real tool and the image plug-in.
  plugins_.Copy("vxpiimgdef5E.rkpi");
  engine.VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(ettest::ToolPath().c_str()));
  engine.UpdateQueue().SetWaitDivisorForTesting(1000);
  ASSERT_EQ(engine.UpdateQueue().Stop(), 10001u);
  ASSERT_EQ(engine.UpdateQueue().Start(), 10001u);
  // An empty folder (away from the cache folder below the tree): the update
  // queue has no work that could hold the scanner back.
  std::filesystem::create_directories(Posix("watched"));
  ASSERT_EQ(Scan({u"watched"}), 10001u);
  const UINT folder = FolderId(u"watched");
  ASSERT_NE(folder, 0u);
  // The folder monitor's waits in milliseconds, set while its watcher is
  // stopped: the arrival is reported once it has settled for a moment.
  VXFileSystemMonitor& folderMonitor = *fs_.FolderMonitorForTesting();
  ASSERT_TRUE(folderMonitor.Stop());
  VXFSMonitorTimings timings = folderMonitor.Timings();
  timings.WatcherWait = 50;
  timings.QuietPeriod = 300;
  folderMonitor.SetTimings(timings);
  ASSERT_TRUE(folderMonitor.Start());
  // A folder whose online state another thread looks up is watched then
  // (with names and writes among its changes): that watch may come first,
  // and this call then finds the folder watched.
  ASSERT_TRUE(fs_.BeginMonitorFolder(Win(u"watched"), true,
                                     FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                         FILE_NOTIFY_CHANGE_LAST_WRITE) ||
              testsupport::Eventually([&] { return folderMonitor.WatchingForTesting(Win(u"watched")); }));
  BackgroundListener listener(engine, {300, CRKEngine5::kEventGroup});
  PastTheOpening();
  engine.StartBackgroundQueues();
  // Written beside the tree and moved in whole: the monitor reports one
  // arrival, not the steps of the tools that write it.
  ettest::MakeJpeg(dir_, "staging/new.jpg", "arrived");
  std::filesystem::rename(dir_.Posix("staging/new.jpg"), Posix("watched/new.jpg"));
  ASSERT_TRUE(testsupport::Eventually([&] { return FileId(u"watched\\new.jpg") != 0; }))
      << ::testing::PrintToString(listener.Seen());
  const UINT file = FileId(u"watched\\new.jpg");
  EXPECT_FALSE(Pending(folder));
  // The workers take the queued import and core update. The scan queues the
  // import only after it has recorded the file, so an empty queue alone may
  // come before the import: its change of the file's metadata ends it.
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return listener.Saw("10000/600(" + std::to_string(file) + ")") && QueueRows().empty(); }))
      << LogText() << ::testing::PrintToString(listener.Seen());
  CRKThumb thumb(file);
  EXPECT_EQ(engine.GetThumb(file, thumb), 10001u);
  EXPECT_NE(Record(file).Properties().CRC, 0u);
  // The monitor's report, the folder's pending mark, the file's record, its import.
  ASSERT_TRUE(testsupport::Eventually([&] { return listener.Saw("10000/200(" + std::to_string(file) + ")"); }))
      << ::testing::PrintToString(listener.Seen());
  const std::vector<std::string> seen = listener.Seen();
  const auto added = std::find_if(seen.begin(), seen.end(), [](const std::string& e) { return e.rfind("300/32(", 0) == 0; });
  ASSERT_NE(added, seen.end()) << ::testing::PrintToString(seen);
  // The scan that catalogued the folder changed it too: the mark is the change after the report.
  const auto marked = std::find(added, seen.end(), "10000/101(" + std::to_string(folder) + ")");
  const auto recorded = std::find(marked, seen.end(), "10000/200(" + std::to_string(file) + ")");
  ASSERT_NE(recorded, seen.end()) << ::testing::PrintToString(seen);
  // The import's metadata change of the file follows its record.
  EXPECT_NE(std::find(recorded, seen.end(), "10000/600(" + std::to_string(file) + ")"), seen.end())
      << ::testing::PrintToString(seen);
}

TEST_F(EngineBackgroundRuns, TheMonitorHoldsEventsBackThenReactsToEachInArrivalOrder) {
  CRKEngine5& engine = Engine();
  for (const char* name : {"A/a.jpg", "B/b.jpg", "F/f.jpg", "G/g.jpg", "H/h.jpg", "I/i.jpg"}) WriteJpeg(name);
  ASSERT_EQ(Scan({u""}), 10001u);
  const UINT a = FolderId(u"A"), b = FolderId(u"B"), f = FolderId(u"F"), h = FolderId(u"H"), i = FolderId(u"I");
  const UINT g = FileId(u"G\\g.jpg");
  ASSERT_TRUE(a && b && f && h && i && g);
  SetScanFlags(CRKEngine5::SScanFolderOptions::kDefaultFlags | 0x200 | 0x400);
  // On disk after the scan: a folder below an unknown one, a new folder, a
  // renamed file, a folder changed later than its record, a folder gone.
  std::filesystem::create_directories(Posix("C/D"));
  std::filesystem::create_directories(Posix("E"));
  std::filesystem::rename(Posix("G/g.jpg"), Posix("G/renamed.jpg"));
  std::filesystem::last_write_time(Posix("H"), std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
  std::filesystem::remove_all(Posix("I"));
  // The engine's clock stands still at the opening: the first 16 seconds
  // last however slow the machine is.
  engine.SetTickCountForTesting(engine.GetTickCount64());
  engine.SetOpenedTickForTesting(engine.GetTickCount64());
  Raise(300, 30, Win(u"A\\a.jpg"));            // as catalogued: nothing
  Raise(300, 30, Win(u"B\\unknown.jpg"));      // not catalogued: its folder
  Raise(300, 22, Win(u"C\\D\\"));              // below an unknown folder: nothing
  Raise(300, 22, Win(u"E\\"));                 // below a catalogued one: added
  Raise(300, 23, Win(u"F\\"), Win(u"A\\"));    // onto a catalogued folder: nothing
  Raise(300, 33, Win(u"G\\g.jpg"), Win(u"G\\renamed.jpg"));
  Raise(400, 1, CString(), CString(), h);      // the sweeper's report
  Raise(300, 21, Win(u"I\\"));                 // gone from disk, with 0x400
  Raise(10000, 901, CString(), CString(), 0, 3);

  // Within the first 16 seconds nothing is handled, however quiet the connection.
  WaitForAQuietConnection();
  WaitForTwoHoldBacks();
  EXPECT_TRUE(engine.QueueMonitor()->Listener().HasEvents());
  EXPECT_FALSE(Pending(b));
  EXPECT_EQ(FolderId(u"E"), 0u);

  PastTheOpening();
  ASSERT_TRUE(testsupport::Eventually([&] { return engine.GetFolder(i, nullptr) != 10001u; }));
  EXPECT_FALSE(Pending(a));
  EXPECT_TRUE(Pending(b));
  EXPECT_EQ(FolderId(u"C\\D"), 0u);
  EXPECT_NE(FolderId(u"E"), 0u);
  CRKFolder5 unmoved;
  ASSERT_EQ(engine.GetFolder(f, &unmoved), 10001u);
  EXPECT_EQ(CString(unmoved.URI().WindowsPath().c_str()).CompareNoCase(Win(u"F\\")), 0);
  EXPECT_EQ(FileId(u"G\\renamed.jpg"), g);
  EXPECT_TRUE(Pending(h));

  // Once closing has begun nothing is handled.
  engine.SetShuttingDownForTesting(true);
  Raise(300, 32, Win(u"A\\new.jpg"));
  WaitForAQuietConnection();
  WaitForTwoHoldBacks();
  EXPECT_TRUE(engine.QueueMonitor()->Listener().HasEvents());
  EXPECT_FALSE(Pending(a));
  engine.SetShuttingDownForTesting(false);
  EXPECT_TRUE(testsupport::Eventually([&] { return Pending(a); }));
  engine.SetTickCountForTesting(0);
}

TEST_F(EngineBackgroundRuns, TheIdleDelegateWaitsForQuietAndPostponesWhileAnotherProcessHoldsTheDatabase) {
  CRKEngine5& engine = Engine();
  VXDataGrouperManager& groups = *engine.DataGrouperManager();
  const UINT keywords = engine.Catalog().GetTagGroup();
  // Opened with the background deferred: the keyword category waits.
  ASSERT_TRUE(groups.IsGroupPending(keywords));
  BackgroundListener listener(engine, {CRKEngine5::kEventPanic});
  CRKEngineIdleDelegate& idle = *engine.IdleDelegate();
  idle.SetMaxWaitForTesting(100);
  engine.SetApplicationUIIdleTime(0);
  engine.StartBackgroundQueues();
  // Two wake-ups of the delegate after the database has been quiet: the
  // second wholly after it.
  auto twoQuietWakeups = [&] {
    ASSERT_TRUE(testsupport::Eventually([&] { return engine.DB().IdleTime() > 2000; }));
    const ULONG before = idle.WakeupsForTesting();
    ASSERT_TRUE(testsupport::Eventually([&] { return idle.WakeupsForTesting() >= before + 2; }));
  };
  // The user is active: no pass, however quiet the database.
  twoQuietWakeups();
  EXPECT_EQ(idle.PassesForTesting(), 0u);
  // A pause of the update queue.
  engine.UpdateQueue().Pause(600000);
  engine.SetApplicationUIIdleTime(60000);
  twoQuietWakeups();
  EXPECT_EQ(idle.PassesForTesting(), 0u);
  EXPECT_TRUE(groups.IsGroupPending(keywords));
  {
    // Another process holds the write lock: the refresh is postponed, the thread goes on.
    testsupport::SQLiteWriteLock lock(dir_.Posix("db.rkd5"), "INSERT INTO user (name) VALUES ('other')");
    ASSERT_TRUE(lock.Held());
    engine.UpdateQueue().Pause(0);
    ASSERT_TRUE(testsupport::Eventually([&] { return idle.PassesForTesting() >= 2; }));
    EXPECT_TRUE(groups.IsGroupPending(keywords));
    EXPECT_FALSE(idle.AsynchResult().IsComplete());
  }
  // Free again: the next pass refreshes the category.
  EXPECT_TRUE(testsupport::Eventually([&] { return !groups.IsGroupPending(keywords); }));
  EXPECT_FALSE(idle.AsynchResult().IsComplete());

  // A full disk is reported as such, and the database is not called damaged.
  ASSERT_EQ(engine.DB().Execute(u"CREATE TABLE filler (b BLOB)"), 0);
  ASSERT_EQ(engine.DB().Execute(u"PRAGMA max_page_count = 1"), 0);
  EXPECT_NE(engine.DB().Execute(u"INSERT INTO filler VALUES (zeroblob(100000))", true), 0);
  ASSERT_TRUE(engine.DB().IsDiskFull());
  ASSERT_EQ(engine.DB().Execute(u"PRAGMA max_page_count = 1073741823"), 0);
  EXPECT_TRUE(testsupport::Eventually([&] { return listener.Saw("80/3(0)"); })) << ::testing::PrintToString(listener.Seen());
  EXPECT_FALSE(listener.Saw("80/1(0)"));
  EXPECT_FALSE(engine.IsDBDamaged());
}

TEST_F(EngineBackgroundRuns, TheSweeperReportsModifiedFoldersThatAreNotPendingWhileMonitoringIsOn) {
  CRKEngine5& engine = Engine();
  const auto [a, b] = CatalogueThenChangeAAndB();
  ASSERT_TRUE(a && b);
  ASSERT_EQ(engine.SetFolderFlags(b, 1, 0), 10001u);
  ASSERT_TRUE(engine.IsFolderModified(a) && engine.IsFolderModified(b));
  BackgroundListener listener(engine, {CRKEngineFolderSweeper::kEventGroup});
  CRKEngineFolderSweeper& sweeper = *engine.FolderSweeper();
  // A marker raised after what the sweeper has reported so far: the queue
  // delivers it no earlier than those reports.
  int markers = 0;
  auto reportsSoFar = [&] {
    const std::string marker = "400/2(" + std::to_string(++markers) + ")";
    Raise(CRKEngineFolderSweeper::kEventGroup, 2, CString(), CString(), markers);
    EXPECT_TRUE(testsupport::Eventually([&] { return listener.Saw(marker); })) << marker;
    std::vector<std::string> seen = listener.Seen();
    seen.erase(std::remove_if(seen.begin(), seen.end(), [](const std::string& e) { return e.rfind("400/2(", 0) == 0; }),
               seen.end());
    return seen;
  };
  // Monitoring off: no round, however long the sweeper waits.
  ASSERT_TRUE(testsupport::Eventually([&] { return sweeper.WakeupsForTesting() >= 1; }));
  EXPECT_EQ(sweeper.FoldersLookedAtForTesting(), 0u);
  EXPECT_TRUE(reportsSoFar().empty()) << ::testing::PrintToString(listener.Seen());
  fs_.EnableFolderMonitoring(true);
  const std::string reportA = "400/1(" + std::to_string(a) + ")", reportB = "400/1(" + std::to_string(b) + ")";
  ASSERT_TRUE(testsupport::Eventually([&] { return listener.Saw(reportA); }));
  // The round goes on at 50 ms a folder; the pending folder is passed over.
  std::vector<UINT> folders;
  engine.GetFolders(folders);
  ASSERT_TRUE(testsupport::Eventually([&] { return sweeper.FoldersLookedAtForTesting() >= folders.size(); }));
  const std::vector<std::string> reports = reportsSoFar();
  EXPECT_EQ(std::find(reports.begin(), reports.end(), reportB), reports.end()) << ::testing::PrintToString(reports);
}

TEST_F(EngineBackgroundRuns, CloseEndsEveryThreadBeforeAnyManagerClosesAndDropsWaitingEvents) {
  CRKEngine5& engine = Engine();
  WriteJpeg("A/a.jpg");
  ASSERT_EQ(Scan({u""}), 10001u);
  engine.StartBackgroundQueues();
  engine.SetOpenedTickForTesting(engine.GetTickCount64());
  Raise(300, 32, Win(u"A\\new.jpg"));
  ASSERT_TRUE(testsupport::Eventually([&] { return engine.QueueMonitor()->Listener().HasEvents(); }));
  ASSERT_EQ(engine.Close(nullptr, 0), 10001u);
  for (VXDelegate* thread : std::initializer_list<VXDelegate*>{engine.IdleDelegate(), engine.FolderScanner(),
                                                               engine.QueueMonitor(), engine.FolderSweeper()})
    EXPECT_TRUE(thread->AsynchResult().IsComplete()) << plat::ToUtf8(thread->Name().GetString());
  EXPECT_FALSE(engine.QueueMonitor()->Listener().HasEvents());
  const std::string text = LogText();
  size_t at = 0;
  for (const char* line : {"  Idle Delegate stopped", "  Folder Scanner stopped", "  Event Queue Monitor stopped",
                           "  UpdateQueue stopped", "  FolderSweeper stopped", "  Query Manager stopped"}) {
    const size_t found = text.find(line, at);
    EXPECT_NE(found, std::string::npos) << line;
    if (found != std::string::npos) at = found;
  }
}

TEST_F(EngineBackgroundRuns, WithLocalFoldersOnlyTheScannerLeavesAShareAndAMissingRecordOnTheList) {
  CRKEngine5& engine = Engine();
  testsupport::TestFolder share;
  testsupport::ScopedDriveTable drives(u"\\\\nas\\photos=" + plat::FromUtf8(share.Posix("")));
  ASSERT_TRUE(drives.ok());
  // On the share's own medium, as a scan finds it.
  UINT remoteId = 0;
  ASSERT_EQ(engine.AddFolder(CString(u"\\\\nas\\photos\\"), remoteId), 10001u);
  CRKFolder5 remote;
  ASSERT_EQ(engine.GetFolder(remoteId, &remote), 10001u);
  engine.PushPendingFolder(4242);
  ASSERT_EQ(engine.SetFolderFlags(remote.Oid(), CRKEngine5::kFolderFlagPending, 0), 10001u);
  engine.VXPGetProperty(50)->SetInt(2);
  engine.StartBackgroundQueues();
  // Nothing it may scan: it resets its wake-up event and sleeps.
  ASSERT_TRUE(testsupport::Eventually([&] { return !engine.EvFolderScannerWakeUp().Lock(0); }));
  EXPECT_EQ(engine.PendingFolders(), (std::vector<UINT>{remote.Oid(), 4242}));
  EXPECT_TRUE(Pending(remote.Oid()));
  // Every folder: the share is scanned, and its mark goes with the scan.
  engine.VXPGetProperty(50)->SetInt(1);
  engine.OnPropertiesChanged();
  ASSERT_EQ(engine.SetFolderFlags(remote.Oid(), CRKEngine5::kFolderFlagPending, 0), 10001u);
  EXPECT_TRUE(testsupport::Eventually([&] { return !Pending(remote.Oid()); })) << LogText();
  EXPECT_EQ(engine.PendingFolders(), std::vector<UINT>{4242});
}

}  // namespace

// A scan whose reading stops at its first progress report until the test
// lets it go; let go, it cancels itself, so that what it reads is not stored.
struct HeldScan {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool released = false;

  static int Progress(VXEvent*, DWORD_PTR value) {
    auto* held = reinterpret_cast<HeldScan*>(value);
    std::unique_lock<std::mutex> lock(held->mutex);
    held->entered = true;
    held->changed.notify_all();
    held->changed.wait(lock, [&] { return held->released; });
    return 0;
  }
  bool Entered() {
    std::lock_guard<std::mutex> lock(mutex);
    return entered;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    changed.notify_all();
  }
};

// The sweeper beside a scan on another thread (also run under the thread checker).
class EngineSweeperThreads : public EngineBackgroundRuns {};

TEST_F(EngineSweeperThreads, TheSweeperLeavesTheFoldersOfARunningScanToItAndReportsThemOnceItEnds) {
  CRKEngine5& engine = Engine();
  const auto [a, b] = CatalogueThenChangeAAndB();
  ASSERT_TRUE(a && b);
  // The round meets A before B.
  ASSERT_LT(a, b);
  ASSERT_TRUE(engine.IsFolderModified(a) && engine.IsFolderModified(b));
  EXPECT_FALSE(engine.IsFolderInRunningScan(b));
  BackgroundListener listener(engine, {CRKEngineFolderSweeper::kEventGroup});
  CRKEngineFolderSweeper& sweeper = *engine.FolderSweeper();

  // A scan of B is under way: B and what lies below it are its, A is not.
  HeldScan held;
  DWORD scanned = 0;
  std::thread scan([&] { scanned = Scan({u"B"}, nullptr, &HeldScan::Progress, reinterpret_cast<DWORD_PTR>(&held)); });
  auto joined = plat::MakeScopeExit([&] {
    held.Release();
    if (scan.joinable()) scan.join();
  });
  ASSERT_TRUE(testsupport::Eventually([&] { return held.Entered(); }));
  EXPECT_TRUE(engine.IsFolderInRunningScan(b));
  EXPECT_FALSE(engine.IsFolderInRunningScan(a));
  fs_.EnableFolderMonitoring(true);
  const std::string reportA = "400/1(" + std::to_string(a) + ")", reportB = "400/1(" + std::to_string(b) + ")";
  ASSERT_TRUE(testsupport::Eventually([&] { return listener.Saw(reportA); }));
  // The round stops at B, wake-up after wake-up, and looks at nothing more.
  const ULONG lookedAt = sweeper.FoldersLookedAtForTesting();
  ASSERT_TRUE(testsupport::Eventually([&] { return sweeper.YieldsForTesting() >= 3; }));
  EXPECT_EQ(sweeper.FoldersLookedAtForTesting(), lookedAt);
  EXPECT_FALSE(listener.Saw(reportB)) << ::testing::PrintToString(listener.Seen());

  // The scan ends without storing B (its read was stopped, which ends a scan
  // as done): B is still modified, and the round goes on from there and
  // reports it.
  held.Release();
  scan.join();
  EXPECT_EQ(scanned, 10001u);
  EXPECT_FALSE(engine.IsFolderInRunningScan(b));
  EXPECT_TRUE(testsupport::Eventually([&] { return listener.Saw(reportB); }))
      << ::testing::PrintToString(listener.Seen());
}
