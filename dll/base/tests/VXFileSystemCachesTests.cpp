/*
 * Tests the drive and folder caches of VXFileSystem and the events that go with them. A test
 * typically fills a cache by asking about a path, then changes the disk, invalidates an entry or
 * sends a device message, and compares the next answer and the waiting event codes with what it
 * expects. The fixture's queue is not started, so raised events stay in it until a test reads or
 * clears them. Clearing it between steps makes a comparison cover just the step before it. Drive
 * letters, network shares and mounts come from tables that the tests set, so no real device is
 * needed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/VXEvent.h"
#include "base/VXEventQueue.h"
#include "base/VXFileSystem.h"
#include "testsupport/DriveTable.h"
#include "testsupport/Eventually.h"
#include "testsupport/TestFolder.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"
#include "win32/Volume.h"

namespace {

namespace fs = std::filesystem;

// Opens the protected cache operations to the tests.
class OpenFileSystem : public VXFileSystem {
 public:
  using VXFileSystem::VXFileSystem;
  using VXFileSystem::GetDriveCacheItem;
  using VXFileSystem::GetFolderCacheItem;
  using VXFileSystem::InvalidateFolderCache;
  using VXFileSystem::OnFileSystemWndMessage;
  using VXFileSystem::RaiseEvent;
};

// The major code handed to the file system together with the queue. Codes() checks it on each
// waiting event, so an event raised under another group fails the test.
constexpr UINT kGroup = 7;

// The members end in reverse order: the queue first, then the folder, then the drive table. A
// test's file system is a local of the test body and so ends before the queue it points to.
class Caches : public ::testing::Test {
 protected:
  // With no argument this is the test folder itself, in its Windows form.
  CString W(std::u16string_view rel = {}) const { return CString(folder_.Win(rel)); }
  // The codes waiting in the queue, in order.
  std::vector<UINT> Codes() {
    std::vector<UINT> out;
    // Held while the list is walked, as other threads may raise events meanwhile. The codes are
    // copied out and nothing is removed, so a test can call this repeatedly while it waits.
    VXCriticalSectionLock lock(&queue_.CSEvents());
    for (const VXEvent& e : queue_.Events()) {
      EXPECT_EQ(e.Major(), kGroup);
      out.push_back(e.Minor());
    }
    return out;
  }
  // A folder inside the temporary folder, which the folder monitor never
  // watches: there only the cache's own rules raise events, never a late
  // report of the monitor's about a folder the test removed.
  struct Unwatched {
    // Both strings name the same folder: this one goes to the calls under test, the other to
    // std::filesystem, which changes the disk behind the cache's back.
    CString win;
    std::string posix;
    // Removes whatever a test left below as well, and accepts a folder that is already gone.
    ~Unwatched() { fs::remove_all(posix); }
  };
  Unwatched UnwatchedRoot() const {
    // The last part of the test folder's name is reused, which ties this folder to the fixture's:
    // a test folder named abc gives cache-test-abc.
    Unwatched root{VXFileSystem::GetTempPathW() + CString(u"cache-test-") + CString(folder_.Posix().filename().c_str()),
                   {}};
    root.posix = *plat::ToPosixPath(root.win.view());
    fs::create_directories(root.posix);
    return root;
  }
  testsupport::ScopedDriveTable drives_;
  testsupport::TestFolder folder_;
  VXEventQueue queue_;  // not started: events wait until the test looks
};

TEST(FolderWatches, TheFolderWithItsSubfoldersAndOnlyTheParentItself) {
  // A watch is a path and a flag that tells whether its subfolders are included.
  typedef std::vector<std::pair<CString, bool>> W;
  // The folder keeps the trailing backslash it was given, while the parent is listed first and
  // without one.
  EXPECT_EQ(VXFileSystem::FolderWatches(u"C:\\home\\ann\\Pictures\\"),
            (W{{u"C:\\home\\ann", false}, {u"C:\\home\\ann\\Pictures\\", true}}));
  // The parent of a top-level folder is the bare drive, "C:" without a backslash.
  EXPECT_EQ(VXFileSystem::FolderWatches(u"C:\\Photos"), (W{{u"C:", false}, {u"C:\\Photos", true}}));
  // A drive root has no parent, so one watch remains, and it leaves the subfolders out.
  EXPECT_EQ(VXFileSystem::FolderWatches(u"C:\\"), (W{{u"C:\\", false}}));
}

TEST(VolumeSerialText, FormatsBothHalvesWithoutLeadingZeros) {
  // The high and low 16 bits are written separately in hexadecimal without padding: 0x00AB0001
  // splits into 00AB and 0001 and gives "AB-1". A half of zero still gives one digit, so 5 becomes
  // "0-5".
  struct Case {
    DWORD serial;
    const char16_t* text;
  } cases[] = {
      {0x1A2B3C4Du, u"1A2B-3C4D"}, {5u, u"0-5"}, {0u, u"0-0"}, {0x00AB0001u, u"AB-1"}, {0xFFFFFFFFu, u"FFFF-FFFF"}};
  for (const Case& c : cases) EXPECT_EQ(VXFileSystem::FormatVolumeSerialNumber(c.serial), CString(c.text));
  VXFileSystem::SVolumeInfo info;
  info.m_dwSerialNumber = 0x1A2B3C4Du;
  EXPECT_EQ(info.SerialNumberText(), CString(u"1A2B-3C4D"));
}

TEST_F(Caches, OnlineTestsOfRealFolders) {
  OpenFileSystem fsys(nullptr, &queue_, kGroup);
  fs::create_directories(folder_.Posix("photos"));
  const CString photos = W(u"photos");
  VXFileSystem::SVolumeInfo volume;
  ASSERT_TRUE(fsys.GetVolumeInfo(photos, volume));
  // Read from the volume as the reference value for the cached answers below.
  const DWORD serial = volume.m_dwSerialNumber;
  // A serial of 0 means any medium to DirectoryOnline, so the comparisons below would prove
  // nothing with it.
  ASSERT_NE(serial, 0u);
  DWORD cached = 0;
  EXPECT_TRUE(fsys.GetVolumeSerialNumber(photos, cached));
  EXPECT_EQ(cached, serial);

  EXPECT_TRUE(fsys.DirectoryOnline(photos, 0u));           // any medium
  EXPECT_TRUE(fsys.DirectoryOnline(photos, serial));       // this medium
  EXPECT_FALSE(fsys.DirectoryOnline(photos, serial + 1));  // another medium
  EXPECT_FALSE(fsys.DirectoryOnline(W(u"missing"), 0u));
  EXPECT_FALSE(fsys.MediaOnline(photos, 0u));  // an empty serial never matches a medium
  EXPECT_TRUE(fsys.MediaOnline(photos, serial));
  EXPECT_TRUE(fsys.MediaOnline(photos, VXFileSystem::FormatVolumeSerialNumber(serial)));
  EXPECT_FALSE(fsys.MediaOnline(photos, serial + 1));

  // An unmapped drive is cached as not valid: a serial of 0, never online.
  EXPECT_FALSE(fsys.GetVolumeInfo(u"Q:\\x", volume));
  // True here says that the cache could answer, not that the drive exists. A caller has to look at
  // the serial, which is 0 for a drive that is not there.
  EXPECT_TRUE(fsys.GetVolumeSerialNumber(u"Q:\\x", cached));
  EXPECT_EQ(cached, 0u);
  EXPECT_EQ(fsys.GetDriveTypeW(u"Q:\\x"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
  // Accepting any medium does not help when there is no drive at all.
  EXPECT_FALSE(fsys.DirectoryOnline(u"Q:\\x", 0u));
  EXPECT_FALSE(fsys.MediaOnline(u"Q:\\x", serial));
}

TEST_F(Caches, FolderCacheAnswersUntilInvalidated) {
  OpenFileSystem fsys(nullptr, &queue_, kGroup);
  // In the watched test folder, a report of the removal could make the entry stale before the
  // second query, which has to be answered from the cache.
  const Unwatched root = UnwatchedRoot();
  const CString& tempRoot = root.win;
  const std::string& posixRoot = root.posix;
  fs::create_directories(posixRoot + "/a/b");
  const CString b = tempRoot + u"\\a\\b";
  // This first query creates the entry that answers after the folder is removed.
  ASSERT_TRUE(fsys.DirectoryOnline(b, 0u));
  fs::remove(posixRoot + "/a/b");
  EXPECT_TRUE(fsys.DirectoryOnline(b, 0u));  // from the cache: the disk is not asked again
  fsys.InvalidateFolderCache(b, false);
  // The entry is gone, so the disk is asked, and the new answer "offline" is cached in its turn.
  EXPECT_FALSE(fsys.DirectoryOnline(b, 0u));
  fs::create_directories(posixRoot + "/a/b");
  // The cache keys folders without regard to case.
  VXFileSystem::SFSFolderInfo info;
  // The folder is back on disk, yet the entry still says offline, because nothing invalidated it
  // since the last query. The upper-case path is built from a copy, so b keeps its spelling.
  ASSERT_TRUE(fsys.GetFolderCacheItem(CString(b).MakeUpper(), CString(), info));
  EXPECT_FALSE(info.m_bOnline);
}

TEST_F(Caches, RecursiveInvalidationDropsMissingFoldersAndMarksTheOthers) {
  OpenFileSystem fsys(nullptr, &queue_, kGroup);
  const Unwatched root = UnwatchedRoot();
  auto win = [&](const char16_t* rel) { return root.win + u"\\" + rel; };
  fs::create_directories(root.posix + "/a/kept");
  fs::create_directories(root.posix + "/a/gone");
  DWORD serial = 0;
  ASSERT_TRUE(fsys.GetVolumeSerialNumber(root.win, serial));
  ASSERT_TRUE(fsys.DirectoryOnline(win(u"a\\kept"), serial));
  ASSERT_TRUE(fsys.DirectoryOnline(win(u"a\\gone"), 0u));
  fs::remove(root.posix + "/a/gone");
  // Reading the drive for the serial has raised events of its own. They must go before the
  // invalidation is measured.
  queue_.Clear();
  // Given in another case than the entries were cached with, as the cache
  // compares them.
  fsys.InvalidateFolderCache(win(u"A").MakeUpper(), true);
  // One event stands for the whole recursive call, although two cached folders lie below the given
  // one.
  EXPECT_EQ(Codes(), std::vector<UINT>{10});
  EXPECT_FALSE(fsys.DirectoryOnline(win(u"a\\gone"), 0u));
  // The folder that still existed was only marked: it is checked again.
  fs::remove(root.posix + "/a/kept");
  EXPECT_FALSE(fsys.DirectoryOnline(win(u"a\\kept"), serial));
  // Nothing cached below: no event.
  queue_.Clear();
  fsys.InvalidateFolderCache(win(u"elsewhere"), true);
  EXPECT_TRUE(Codes().empty());
}

TEST_F(Caches, CacheEventsAndDeviceMessages) {
  OpenFileSystem fsys(nullptr, &queue_, kGroup);
  VXFileSystem::SFSDriveInfo drive;
  // Neither x nor y exists on disk. The entry belongs to the drive of the path, so the query for y
  // further down is answered by what x filled.
  ASSERT_TRUE(fsys.GetDriveCacheItem(W(u"x"), drive));
  EXPECT_EQ(drive.m_strDrive, CString(u"C:\\"));
  EXPECT_TRUE(drive.m_bValid);
  EXPECT_EQ(Codes(), std::vector<UINT>{10});  // the drive was read
  queue_.Clear();
  ASSERT_TRUE(fsys.GetDriveCacheItem(W(u"y"), drive));
  EXPECT_TRUE(Codes().empty());  // cached

  fsys.OnFileSystemWndMessage(1, CString(), 0);
  // The cache event 10 comes ahead of the device event 1, so a receiver learns that cached drive
  // data has changed before it handles the arrival.
  EXPECT_EQ(Codes(), (std::vector<UINT>{10, 1}));
  queue_.Clear();
  ASSERT_TRUE(fsys.GetDriveCacheItem(W(u"y"), drive));
  EXPECT_EQ(Codes(), std::vector<UINT>{10});  // read again after the arrival
  queue_.Clear();

  // Kind 0 is reported as code 2. The drive arrives in lower case with blanks around it and must
  // still match the entry cached as "C:\".
  fsys.OnFileSystemWndMessage(0, u" c:\\ ", 0);
  EXPECT_EQ(Codes(), (std::vector<UINT>{10, 2}));
  queue_.Clear();
  ASSERT_TRUE(fsys.GetDriveCacheItem(W(u"y"), drive));
  EXPECT_EQ(Codes(), std::vector<UINT>{10});  // that drive's entry went
  queue_.Clear();

  fsys.OnFileSystemWndMessage(5, CString(), 0);  // not a kind it knows
  EXPECT_TRUE(Codes().empty());
  fsys.InvalidateCaches();
  EXPECT_EQ(Codes(), std::vector<UINT>{10});
}

TEST_F(Caches, ModifiedEventsOfOnePathAreMergedWhileTheyWait) {
  OpenFileSystem fsys(nullptr, &queue_, kGroup);
  // The accessors return references, so they can be assigned through. Data1 serves as a mark that
  // shows which of two otherwise equal events survived.
  auto event = [](UINT code, UINT data1, const char16_t* path) {
    VXEvent e;
    e.Major() = kGroup;
    e.Minor() = code;
    e.Data1() = data1;
    e.String1() = path;
    return e;
  };
  const VXEvent first = event(30, 1, u"C:\\p\\a.jpg");
  const VXEvent second = event(30, 2, u"C:\\p\\a.jpg");
  fsys.RaiseEvent(&first);
  fsys.RaiseEvent(&second);
  const VXEvent other = event(30, 3, u"C:\\p\\b.jpg");
  fsys.RaiseEvent(&other);
  const VXEvent removed1 = event(31, 1, u"C:\\p\\a.jpg");
  const VXEvent removed2 = event(31, 2, u"C:\\p\\a.jpg");
  fsys.RaiseEvent(&removed1);
  fsys.RaiseEvent(&removed2);  // only modified events merge
  // The reference below points into the queue itself, so the lock stays until the test ends. Being
  // declared after the file system, it is released before that is destroyed.
  VXCriticalSectionLock lock(&queue_.CSEvents());
  const VXEventArray& waiting = queue_.Events();
  // Five events were raised and four wait: the two changes of a.jpg became one, b.jpg has its own,
  // and both removals stayed. The check is fatal because the lines below index the list.
  ASSERT_EQ(waiting.size(), 4u);
  EXPECT_EQ(waiting[0].Data1(), 2u);  // the newest content, at the first one's place
  EXPECT_EQ(waiting[1].String1(), CString(u"C:\\p\\b.jpg"));
  EXPECT_EQ(waiting[2].Minor(), 31u);
  EXPECT_EQ(waiting[3].Data1(), 2u);
}

// The engine detaches its queue and destroys it while the folder monitor's
// thread may be raising an event: once the detach returns, nothing reaches
// the old queue (the sanitizer build reports any use after its end).
TEST_F(Caches, AQueueDetachedWhileEventsGoToItMayGoAtOnce) {
  OpenFileSystem fsys;
  VXEvent modified;
  modified.Major() = kGroup;
  modified.Minor() = 30;
  modified.String1() = u"C:\\p\\a.jpg";
  // The outcome depends on how the threads happen to interleave, so the detach is tried
  // repeatedly, with a new queue in each round.
  for (int round = 0; round < 20; ++round) {
    auto queue = std::make_unique<VXEventQueue>();
    fsys.SetEventQueue(queue.get(), kGroup);
    std::atomic<bool> stop{false};
    // Keeps two ways of raising events busy: a modified event that can merge with a waiting one,
    // and the event of a cache invalidation.
    std::thread raiser([&] {
      while (!stop) {
        fsys.RaiseEvent(&modified);
        fsys.InvalidateCaches();
      }
    });
    // Detaching makes sense as a test only once the other thread has really reached this queue.
    ASSERT_TRUE(testsupport::Eventually([&] { return queue->GetSize() > 0; }));
    // The order is the point of the test: detach, destroy, and only then stop the thread. It goes
    // on raising events after the queue is gone; stopping it earlier would remove the race.
    fsys.SetEventQueue(nullptr, kGroup);
    queue.reset();
    stop = true;
    raiser.join();
  }
}

TEST_F(Caches, FolderEventsMarkTheFolderCacheStale) {
  OpenFileSystem fsys(nullptr, &queue_, kGroup);
  fs::create_directories(folder_.Posix("a/b"));
  ASSERT_TRUE(fsys.DirectoryOnline(W(u"a\\b"), 0u));
  fs::remove(folder_.Posix("a/b"));
  VXEvent modified;
  modified.Major() = kGroup;
  modified.Minor() = 20;
  // The event names the parent a, while the cached entry is a\b, so a folder event must also reach
  // the entries below the folder it names.
  modified.String1() = W(u"a");
  fsys.RaiseEvent(&modified);
  EXPECT_FALSE(fsys.DirectoryOnline(W(u"a\\b"), 0u));
}

TEST_F(Caches, WithoutAnEventQueueNothingIsRaised) {
  OpenFileSystem fsys;
  fs::create_directories(folder_.Posix("a"));
  EXPECT_TRUE(fsys.DirectoryOnline(W(u"a"), 0u));
  VXEvent modified;
  modified.Minor() = 30;
  modified.String1() = W(u"a\\x.jpg");
  fsys.RaiseEvent(&modified);
  fsys.InvalidateCaches();
  fsys.OnFileSystemWndMessage(1, CString(), 0);
  // The invalidations above still work without a queue: the folder is looked up again and found.
  EXPECT_TRUE(fsys.DirectoryOnline(W(u"a"), 0u));
  EXPECT_TRUE(fsys.FolderMonitorIgnore().empty());
}

TEST_F(Caches, DrivesAndDiskSpace) {
  std::vector<CString> drives;
  ASSERT_TRUE(VXFileSystem::GetDriveStrings(drives));
  ASSERT_FALSE(drives.empty());
  EXPECT_EQ(drives[0], CString(u"C:\\"));
  OpenFileSystem fsys;
  ULONGLONG total = 0, free = 0;
  ASSERT_TRUE(fsys.GetDiskBytes(W(), total));
  ASSERT_TRUE(fsys.GetDiskFreeBytes(W(), free));
  EXPECT_GT(total, 0u);
  EXPECT_LE(free, total);
  // Unlike the drive cache, the disk space query needs a folder that exists, even though the drive
  // is there.
  EXPECT_FALSE(fsys.GetDiskBytes(W(u"missing"), total));
  EXPECT_EQ(VXFileSystem::GetDriveTypeStatic(u"Q:\\a"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
}

TEST_F(Caches, NetworkFoldersAnswerThroughTheProbe) {
  // Maps the share onto the test folder, so network paths are handled as remote ones while the
  // answers come from local files.
  ASSERT_TRUE(plat::SetDriveTableForTesting(u"\\\\nas\\photos=" + plat::FromUtf8(folder_.Posix().string())));
  fs::create_directories(folder_.Posix("a"));
  OpenFileSystem fsys;
  EXPECT_EQ(fsys.GetDriveTypeW(u"\\\\nas\\photos\\a"), static_cast<UINT>(DRIVE_REMOTE));
  EXPECT_TRUE(fsys.DirectoryOnline(u"\\\\nas\\photos\\a", 0u));
  // The share itself is reachable, so this answer must come from a look at the folder b.
  EXPECT_FALSE(fsys.DirectoryOnline(u"\\\\nas\\photos\\b", 0u));
  ULONGLONG total = 0;
  EXPECT_TRUE(fsys.GetDiskBytes(u"\\\\nas\\photos\\a", total));
  EXPECT_GT(total, 0u);
}

// Device events through a mount table that the test writes.
TEST_F(Caches, MountsAndUnmountsRaiseDeviceEvents) {
  const std::string table = folder_.Posix("mountinfo");
  auto write = [&](bool withStick) {
    {
      // The table is written under another name and then renamed over the old one, so a reader
      // finds either the old or the new table complete. The inner block closes the stream first,
      // which flushes it before the rename.
      std::ofstream out(table + ".new");
      out << "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
      if (withStick) out << "40 22 8:17 / " << folder_.Posix("stick") << " rw shared:9 - vfat /dev/sdb1 rw\n";
    }
    fs::rename(table + ".new", table);
  };
  // The table without the stick has to be in place before the file system is created, so that the
  // later line counts as an arrival.
  write(false);
  fs::create_directories(folder_.Posix("stick"));
  ASSERT_TRUE(plat::SetDriveTableForTesting(u"E:=" + plat::FromUtf8(folder_.Posix("stick"))));
  plat::SetMountTableFileForTesting(table);
  OpenFileSystem fsys(nullptr, &queue_, kGroup);
  VXFileSystem::SFSDriveInfo drive;
  ASSERT_TRUE(fsys.GetDriveCacheItem(u"E:\\", drive));
  // Code 10 comes first, so the wait is for the last code. The whole list is returned, also after
  // a timeout, so a failed comparison shows what did arrive.
  auto waitFor = [&](UINT code) {
    std::vector<UINT> codes;
    testsupport::Eventually([&] {
      codes = Codes();
      return !codes.empty() && codes.back() == code;
    });
    return codes;
  };
  queue_.Clear();
  write(true);
  // The same pair of codes as for a device message passed in directly, now started by a change of
  // the table.
  EXPECT_EQ(waitFor(1), (std::vector<UINT>{10, 1}));
  queue_.Clear();
  write(false);
  EXPECT_EQ(waitFor(2), (std::vector<UINT>{10, 2}));
}

}  // namespace
