// The folder monitor: merging as tables of event sequences, and real folders
// watched through the platform's change reading with shortened times.
#include "base/VXFileSystemMonitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/VXEventQueue.h"
#include "base/VXFileSystem.h"
#include "testsupport/Eventually.h"
#include "testsupport/FolderRace.h"
#include "testsupport/TestFolder.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"

namespace {

namespace fs = std::filesystem;

// ---- Merging ----

struct E {
  // One event in short form. The second path and serial are used by renames. Serial 7 is the
  // default, so events count as being on the same volume unless a case says otherwise.
  UINT code;
  std::u16string a, b = {};
  UINT serialA = 7, serialB = 0;
};

VXEvent Make(const E& e) {
  VXEvent v;
  // The same major code that the fixture gives its file system; the merge test checks that it
  // survives merging.
  v.Major() = 5;
  v.Minor() = e.code;
  v.String1() = CString(e.a.c_str());
  v.String2() = CString(e.b.c_str());
  v.Data1() = e.serialA;
  v.Data2() = e.serialB;
  return v;
}

// Turns events into one line for comparison and failure messages: a rename of A to B reads "33
// A>B; ". The serials are left out, so they have to be compared separately.
std::string EventsText(const VXEventArray& events) {
  std::string s;
  for (const VXEvent& e : events) {
    s += std::to_string(e.Minor()) + " " + plat::ToUtf8(e.String1().view());
    if (!e.String2().IsEmpty()) s += ">" + plat::ToUtf8(e.String2().view());
    s += "; ";
  }
  return s;
}

// The events go in from left to right, and an empty out means that they cancel each other.
struct MergeCase {
  const char* what;
  std::vector<E> in;
  std::vector<E> out;
};

TEST(FileSystemMonitorMerge, EventSequences) {
  // File codes are 30 changed, 31 removed, 32 added and 33 renamed; 20 to 23 are the same for
  // folders. A rename continues an earlier one when it starts from that one's target: in the swap,
  // T>B joins A>T to give A>B at the first one's place, and B>A stays. X>A after A>B starts
  // elsewhere, so both remain. Saving through a temporary file turns the removal and the rename
  // into one change that carries the target's serial, 9.
  const MergeCase cases[] = {
      {"delete and write anew is one change",
       {{31, u"C:\\P\\a.jpg"}, {32, u"C:\\P\\a.jpg"}, {30, u"C:\\P\\a.jpg"}},
       {{30, u"C:\\P\\a.jpg"}}},
      {"the added name may differ in case", {{31, u"C:\\P\\a.jpg"}, {32, u"C:\\P\\A.JPG"}}, {}},
      {"a removal alone stays",
       {{31, u"C:\\P\\a.jpg"}, {32, u"C:\\P\\b.jpg"}},
       {{31, u"C:\\P\\a.jpg"}, {32, u"C:\\P\\b.jpg"}}},
      {"saved through a temporary file renamed over it: a change, not nothing",
       {{31, u"C:\\P\\a.jpg"}, {33, u"C:\\P\\a.jpg.new", u"C:\\P\\a.jpg", 7, 9}},
       {{30, u"C:\\P\\a.jpg", u"", 9, 0}}},
      {"a rename chain is one rename", {{33, u"A", u"B"}, {33, u"B", u"C"}}, {{33, u"A", u"C"}}},
      {"renamed back is nothing", {{33, u"A", u"B"}, {33, u"B", u"A"}}, {}},
      {"renamed back and on", {{33, u"A", u"B"}, {33, u"B", u"A"}, {33, u"A", u"C"}}, {{33, u"A", u"C"}}},
      {"another file renamed to the old name keeps both renames",
       {{33, u"A", u"B"}, {33, u"X", u"A"}},
       {{33, u"A", u"B"}, {33, u"X", u"A"}}},
      {"swap through a third name",
       {{33, u"A", u"T"}, {33, u"B", u"A"}, {33, u"T", u"B"}},
       {{33, u"A", u"B"}, {33, u"B", u"A"}}},
      {"a chain takes the last target's serial",
       {{33, u"A", u"B", 1, 2}, {33, u"B", u"C", 2, 3}},
       {{33, u"A", u"C", 1, 3}}},
      {"a folder added and renamed is added under its new name",
       {{22, u"C:\\P\\New folder"}, {23, u"C:\\P\\New folder", u"C:\\P\\2020"}},
       {{22, u"C:\\P\\2020"}}},
      {"a folder rename on another volume is its own",
       {{22, u"C:\\P\\N", u"", 7}, {23, u"C:\\P\\N", u"C:\\P\\M", 8}},
       {{22, u"C:\\P\\N", u"", 7}, {23, u"C:\\P\\N", u"C:\\P\\M", 8}}},
      {"other codes pass in order",
       {{30, u"a"}, {20, u"d"}, {21, u"e"}, {32, u"f"}},
       {{30, u"a"}, {20, u"d"}, {21, u"e"}, {32, u"f"}}},
  };
  for (const MergeCase& c : cases) {
    VXEventArray in, expected;
    for (const E& e : c.in) in.push_back(Make(e));
    for (const E& e : c.out) expected.push_back(Make(e));
    const VXEventArray got = VXFileSystemMonitor::MergeEvents(in);
    // The text comes first, so a failure shows the complete sequences and not just a differing
    // count.
    EXPECT_EQ(EventsText(got), EventsText(expected)) << c.what;
    // Fatal, because the loop below indexes both lists up to this size.
    ASSERT_EQ(got.size(), expected.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) {
      // The serials tell which volume an event belongs to. A chain of 1 to 2 and 2 to 3 must end
      // as 1 to 3.
      EXPECT_EQ(got[i].Data1(), expected[i].Data1()) << c.what;
      EXPECT_EQ(got[i].Data2(), expected[i].Data2()) << c.what;
      EXPECT_EQ(got[i].Major(), 5u) << c.what;
    }
  }
}

TEST(FileSystemMonitorMerge, PathComponentsMatchWhole) {
  // The text has to begin and end at a backslash or at an end of the path. THUMBS is found in
  // C:\PHOTOS\THUMBS\A, but not in MYTHUMBS, where it starts inside a name, nor in THUMBS2, where
  // it ends inside one. A backslash at either end of the text is allowed, and an empty text
  // matches nothing.
  struct Case {
    const char16_t* path;
    const char16_t* text;
    bool match;
  } cases[] = {
      {u"C:\\TMP\\ORVIDA-1000", u"C:\\TMP\\ORVIDA-1000", true},
      {u"C:\\TMP\\ORVIDA-1000\\A", u"C:\\TMP\\ORVIDA-1000", true},
      {u"C:\\TMP\\ORVIDA-10001\\A", u"C:\\TMP\\ORVIDA-1000", false},
      {u"C:\\PHOTOS\\THUMBS\\A", u"THUMBS", true},
      {u"C:\\PHOTOS\\MYTHUMBS\\A", u"THUMBS", false},
      {u"C:\\PHOTOS\\THUMBSX", u"THUMBS", false},
      {u"C:\\PHOTOS\\THUMBS", u"\\THUMBS", true},
      {u"C:\\PHOTOS\\THUMBS2\\X", u"THUMBS", false},
      {u"C:\\A\\B\\", u"C:\\A\\", true},
      {u"C:\\AB\\", u"C:\\A\\", false},
      {u"C:\\A", u"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VXFileSystemMonitor::ContainsComponents(CString(c.path), CString(c.text)), c.match)
        << plat::ToUtf8(c.path) << " / " << plat::ToUtf8(c.text);
}

// ---- Real folders ----

class FileSystemMonitor : public ::testing::Test {
 protected:
  // Creates a monitor of the test's own beside the one that the file system keeps for itself. The
  // times are short, so that events come out soon after a change, and a test can replace them
  // before its first watch starts the monitor.
  void SetUp() override {
    fs_ = std::make_unique<VXFileSystem>(nullptr, &queue_, 5);
    monitor_ = std::make_unique<VXFileSystemMonitor>(fs_.get());
    VXFSMonitorTimings t;
    t.WatcherWait = 20;
    t.QuietPeriod = 150;
    t.SignalDelay = 10;
    t.RenamePause = 0;
    monitor_->SetTimings(t);
    root_ = CString(folder_.Win().c_str());
  }
  // The monitor holds a plain pointer to the file system, so it has to end first. Both end before
  // the queue, which is a member and lives until the fixture is destroyed.
  void TearDown() override {
    monitor_.reset();
    fs_.reset();
  }

  // Adds the watch and waits until its worker's first read has set it up
  // (the worker issues it on its own thread; a change made before is not seen).
  bool Watch(VXFileSystem* fs, VXFileSystemMonitor* m, const CString& folder, bool subtree, DWORD filter = 23) {
    // Started with the first watch, so that a test may change the times before.
    if (!started_) monitor_->Start();
    started_ = true;
    // With m given, the watch goes to that monitor; with m null, it goes through fs to the monitor
    // inside it. A refused watch returns false at once, without waiting.
    if (!(m ? m->BeginMonitorFolder(folder, subtree, filter) : fs->BeginMonitorFolder(folder, subtree, filter)))
      return false;
    // The wait must ask the monitor that took the watch, as the other one knows nothing of the
    // folder.
    VXFileSystemMonitor* watcher = m ? m : fs->FolderMonitorForTesting();
    return testsupport::Eventually([&] { return watcher->WatchingForTesting(folder); });
  }
  bool Watch(const CString& folder, bool subtree, DWORD filter = 23) {
    return Watch(nullptr, monitor_.get(), folder, subtree, filter);
  }

  CString Win(const char16_t* rel) const { return CString(folder_.Win(rel).c_str()); }

  VXEventArray Raised() {
    // The list is copied under the lock, so callers can walk their copy while the monitor goes on
    // raising events.
    VXCriticalSectionLock lock(&queue_.CSEvents());
    return queue_.Events();
  }
  // Both paths must be equal, so a rename is found only with its old and new name, and other
  // events only with the second path left empty.
  bool Has(const VXEventArray& events, UINT code, const CString& a, const CString& b = CString()) {
    for (const VXEvent& e : events)
      if (e.Minor() == code && e.String1() == a && e.String2() == b && e.Major() == 5) return true;
    return false;
  }
  // Waits until the queue holds the event.
  bool WaitFor(UINT code, const CString& a, const CString& b = CString()) {
    // Each look takes a fresh copy and nothing is removed, so events may arrive in another order
    // than the test waits for them.
    return testsupport::Eventually([&] { return Has(Raised(), code, a, b); });
  }

  testsupport::TestFolder folder_;
  // Not started, so the events of a whole test pile up here and can still be looked for
  // afterwards.
  VXEventQueue queue_;
  std::unique_ptr<VXFileSystem> fs_;
  std::unique_ptr<VXFileSystemMonitor> monitor_;
  CString root_;
  bool started_ = false;
};

TEST_F(FileSystemMonitor, FilesAndFoldersAreReportedWithFullPathsAfterTheQuietPeriod) {
  ASSERT_TRUE(Watch(root_, true));
  folder_.Write("a.jpg", "x");
  fs::create_directory(folder_.Posix("dir.d"));
  EXPECT_TRUE(WaitFor(32, Win(u"a.jpg")));
  EXPECT_TRUE(WaitFor(22, Win(u"dir.d")));
  // Written again only after the addition has come out; otherwise the two writes could not be told
  // apart as an addition and a change.
  folder_.Write("a.jpg", "more");
  EXPECT_TRUE(WaitFor(30, Win(u"a.jpg")));
  fs::remove(folder_.Posix("a.jpg"));
  fs::remove(folder_.Posix("dir.d"));
  // Folder or file comes from the change itself: "dir.d" has a dot, "README" none.
  folder_.Write("README", "x");
  // The test of temporary and nameless files shows that a new file without an extension is not
  // reported. Its removal is, which is why just that is waited for.
  fs::remove(folder_.Posix("README"));
  EXPECT_TRUE(WaitFor(31, Win(u"a.jpg")));
  EXPECT_TRUE(WaitFor(21, Win(u"dir.d")));
  EXPECT_TRUE(WaitFor(31, Win(u"README")));
  // Once the last event is out, nothing may be left waiting inside the monitor.
  EXPECT_EQ(monitor_->GetEventCount(), 0u);
}

TEST_F(FileSystemMonitor, RenamesAndANewSubfolderFilledAtOnce) {
  // Created before the watch, so the rename stands alone and does not follow an addition.
  folder_.Write("old.jpg", "x");
  ASSERT_TRUE(Watch(root_, true));
  fs::rename(folder_.Posix("old.jpg"), folder_.Posix("new.jpg"));
  EXPECT_TRUE(WaitFor(33, Win(u"old.jpg"), Win(u"new.jpg")));
  fs::create_directories(folder_.Posix("s/t"));
  // Made without a pause, so t and f.jpg may be there before the watch reaches s. They must be
  // reported all the same.
  folder_.Write("s/t/f.jpg", "x");
  EXPECT_TRUE(WaitFor(22, Win(u"s")));
  EXPECT_TRUE(WaitFor(22, Win(u"s\\t")));
  EXPECT_TRUE(WaitFor(32, Win(u"s\\t\\f.jpg")));
  // Renaming the folder gives one folder event with both names.
  fs::rename(folder_.Posix("s"), folder_.Posix("u"));
  EXPECT_TRUE(WaitFor(23, Win(u"s"), Win(u"u")));
}

TEST_F(FileSystemMonitor, AFolderMovedOrGoneBeforeItsWatchLosesNoOtherChangeAndIsWatchedWhereItWent) {
  // Only a modified ".XMP" file releases the queue, so each look sees everything before it at once.
  VXFSMonitorTimings t = monitor_->Timings();
  t.QuietPeriod = 600000;
  t.WatcherWait = 600000;
  monitor_->SetTimings(t);
  using Step = testsupport::FolderRaceStep;
  struct Case {
    const char16_t* name;
    const char* made;  // the folder the test makes
    std::vector<Step> steps;
    const char16_t* added;    // the one folder reported added
    const char16_t* unnamed;  // a name no event may carry (null: none)
    const char16_t* later;    // a file made afterwards, where the folder went
  };
  // In the first case the new folder is renamed before it can be watched, so it must appear as
  // added under 2020 and the old name nowhere. In the second, a subfolder x is made in s and
  // removed again, which must not cost the report of s or of the other file.
  const Case cases[] = {
      {u"renamed", "New folder", {{u"New folder", Step::Move, "New folder", "2020"}}, u"2020", u"New folder",
       u"2020\\later.XMP"},
      {u"scanned", "s", {{u"s", Step::Make, "s/x"}, {u"s\\x", Step::Remove, "s/x"}}, u"s", nullptr, u"s\\later.XMP"},
  };
  for (const Case& c : cases) {
    const std::string root = folder_.Posix(plat::ToUtf8(c.name));
    SCOPED_TRACE(root);
    fs::create_directory(root);
    // Set up before the watch, so that its steps are ready when the folder is made.
    testsupport::FolderRace race(root, c.steps);
    const CString dir = Win(c.name) + u"\\";
    ASSERT_TRUE(Watch(Win(c.name), true));
    folder_.Write(plat::ToUtf8(c.name) + "/other.jpg", "x");
    fs::create_directory(root + "/" + c.made);
    // The release file may be written only after the steps have run, or the events would go out
    // before the race took place.
    ASSERT_TRUE(race.WaitTaken());
    folder_.Write(plat::ToUtf8(c.name) + "/release.XMP", "x");
    ASSERT_TRUE(WaitFor(30, dir + u"release.XMP"));
    // One copy serves the checks below, so they look at the same moment.
    const VXEventArray raised = Raised();
    EXPECT_TRUE(Has(raised, 32, dir + u"other.jpg"));
    // Counted instead of just searched for, because a folder found in two ways could be reported
    // twice.
    EXPECT_EQ(std::count_if(raised.begin(), raised.end(),
                            [&](const VXEvent& e) { return e.Minor() == 22 && e.String1() == dir + c.added; }),
              1);
    if (c.unnamed)
      for (const VXEvent& e : raised) {
        // Find gives a negative result when the text is not in the path.
        EXPECT_LT(e.String1().Find(c.unnamed), 0) << plat::ToUtf8(e.String1().view());
        EXPECT_LT(e.String2().Find(c.unnamed), 0) << plat::ToUtf8(e.String2().view());
      }
    // The same name is needed twice: with slashes to write the file, with backslashes to compare
    // the event.
    std::string later = plat::ToUtf8(c.later);
    std::replace(later.begin(), later.end(), '\\', '/');
    folder_.Write(plat::ToUtf8(c.name) + "/" + later, "x");
    // Proves that the folder is watched at its final place. The file is an .XMP file as well, so
    // writing it also releases the queue.
    EXPECT_TRUE(WaitFor(32, dir + c.later));
  }
}

TEST_F(FileSystemMonitor, ANameTakenOverByAnotherFileKeepsBothRenames) {
  folder_.Write("a.jpg", "a");
  folder_.Write("x.jpg", "x");
  ASSERT_TRUE(Watch(root_, false));
  fs::rename(folder_.Posix("a.jpg"), folder_.Posix("b.jpg"));
  fs::rename(folder_.Posix("x.jpg"), folder_.Posix("a.jpg"));
  // The later rename is waited for, so the earlier one must be in the queue already. Treating the
  // two as one chain would lose one of them.
  EXPECT_TRUE(WaitFor(33, Win(u"x.jpg"), Win(u"a.jpg")));
  EXPECT_TRUE(Has(Raised(), 33, Win(u"a.jpg"), Win(u"b.jpg")));
}

TEST_F(FileSystemMonitor, TemporaryAndNamelessFilesAndIgnoredFoldersAreNotReported) {
  // Compared as a whole name, so THUMBS is ignored while MYTHUMBS is still reported.
  fs_->FolderMonitorIgnore().push_back(CString(u"THUMBS"));
  ASSERT_TRUE(Watch(root_, false));
  // The mixed case shows that the ending is compared without regard to case.
  folder_.Write("x.TmP", "x");
  folder_.Write("noext", "x");
  folder_.Write("y.~tmp", "x");
  fs::create_directory(folder_.Posix("THUMBS"));
  fs::create_directory(folder_.Posix("MYTHUMBS"));
  // Written last as a marker: when it is reported, the changes before it have been handled, so
  // their absence means that they were dropped and not just late.
  folder_.Write("last.jpg", "x");
  ASSERT_TRUE(WaitFor(32, Win(u"last.jpg")));
  EXPECT_TRUE(Has(Raised(), 22, Win(u"MYTHUMBS")));
  for (const VXEvent& e : Raised()) {
    EXPECT_NE(e.String1(), Win(u"x.TmP"));
    EXPECT_NE(e.String1(), Win(u"noext"));
    EXPECT_NE(e.String1(), Win(u"y.~tmp"));
    EXPECT_NE(e.String1(), Win(u"THUMBS"));
  }
  // Gone, a temporary file's removal is reported.
  fs::remove(folder_.Posix("x.TmP"));
  EXPECT_TRUE(WaitFor(31, Win(u"x.TmP")));
}

// The open database's own files change with every write of it: they are
// dropped whole, in any case, and a name that merely begins like one is not.
TEST_F(FileSystemMonitor, TheDatabaseFilesAreDroppedExactlyWhileIgnored) {
  // One name is given in capitals, while its file is written in lower case below, to show that
  // case does not matter.
  const char16_t* ignoredNames[] = {u"cat.rkd5", u"cat.rkd5-wal", u"CAT.RKD5-SHM", u"cat.rkd5-journal"};
  for (const char16_t* name : ignoredNames) fs_->IgnoreFileChanges(Win(name), true);
  ASSERT_TRUE(Watch(root_, false));
  for (const char* name : {"cat.rkd5", "cat.rkd5-wal", "cat.rkd5-shm", "cat.rkd5-journal", "cat.rkd5.bak"})
    folder_.Write(name, "x");
  folder_.Write("last.jpg", "x");
  ASSERT_TRUE(WaitFor(32, Win(u"last.jpg")));
  EXPECT_TRUE(Has(Raised(), 32, Win(u"cat.rkd5.bak")));
  for (const VXEvent& e : Raised())
    for (const char16_t* name : {u"cat.rkd5", u"cat.rkd5-wal", u"cat.rkd5-shm", u"cat.rkd5-journal"})
      EXPECT_NE(e.String1().CompareNoCase(Win(name)), 0) << plat::ToUtf8(e.String1().view());
  // No longer ignored, the file is reported again.
  fs_->IgnoreFileChanges(Win(u"cat.rkd5-wal"), false);
  // Ending this for one file leaves the others ignored, and the question is answered in any case
  // too.
  EXPECT_FALSE(fs_->FileChangesIgnored(Win(u"cat.rkd5-wal")));
  EXPECT_TRUE(fs_->FileChangesIgnored(Win(u"CAT.rkd5")));
  // The file is already there, so writing to it is reported as a change and not as an addition.
  folder_.Write("cat.rkd5-wal", "more");
  EXPECT_TRUE(WaitFor(30, Win(u"cat.rkd5-wal")));
}

TEST_F(FileSystemMonitor, AModifiedXmpFileReleasesTheQueueWithoutWaitingForQuiet) {
  VXFSMonitorTimings t = monitor_->Timings();
  // Far longer than the test waits, so neither a quiet spell nor the watcher's regular look can
  // release the queue. Only the .XMP file is left to do it.
  t.QuietPeriod = 600000;
  t.WatcherWait = 600000;
  monitor_->SetTimings(t);
  ASSERT_TRUE(Watch(root_, false));
  folder_.Write("a.jpg", "x");
  folder_.Write("a.XMP", "x");
  EXPECT_TRUE(WaitFor(30, Win(u"a.XMP")));
  // The release lets out what was waiting before it, not just the file that caused it.
  EXPECT_TRUE(Has(Raised(), 32, Win(u"a.jpg")));
}

TEST_F(FileSystemMonitor, AFullQueueIsReleasedWithoutWaitingForQuietOrTheWatchersNextLook) {
  VXFSMonitorTimings t = monitor_->Timings();
  t.QuietPeriod = 600000;
  t.WatcherWait = 600000;
  // Three files are written, so the third addition reaches the count and releases the queue while
  // both times are still far off.
  t.FlushCount = 3;
  monitor_->SetTimings(t);
  ASSERT_TRUE(Watch(root_, false));
  // The files are empty, which keeps each to its creation without content written after it.
  for (const char* n : {"1.jpg", "2.jpg", "3.jpg"}) folder_.Write(n, "");
  EXPECT_TRUE(WaitFor(32, Win(u"3.jpg")));
}

TEST_F(FileSystemMonitor, WatchesAreRefusedWhenTemporaryCoveredOrMissing) {
  fs::create_directories(folder_.Posix("a/b"));
  fs::create_directories(folder_.Posix("ab"));
  // The temporary folder is refused itself and, in the next line, for anything below it.
  EXPECT_FALSE(monitor_->BeginMonitorFolder(VXFileSystem::GetTempPathW(), true, 23));
  EXPECT_FALSE(monitor_->BeginMonitorFolder(VXFileSystem::GetTempPathW() + u"sub", false, 23));
  EXPECT_FALSE(monitor_->BeginMonitorFolder(Win(u"missing"), true, 23));
  ASSERT_TRUE(monitor_->BeginMonitorFolder(Win(u"a\\b"), false, 23));
  CString upper = Win(u"a\\b");
  upper.MakeUpper();
  // The same folder in capitals and with a trailing backslash counts as already watched.
  EXPECT_FALSE(monitor_->BeginMonitorFolder(upper + u"\\", false, 23));
  // The parent with subfolders ends the narrower watch and covers what is below.
  ASSERT_TRUE(Watch(Win(u"a"), true));
  EXPECT_FALSE(monitor_->WatchingForTesting(Win(u"a\\b")));
  // Refused now because the watch on the parent includes the subfolders.
  EXPECT_FALSE(monitor_->BeginMonitorFolder(Win(u"a\\b"), true, 23));
  // The name begins with the same letter as the watched folder, so coverage has to be decided by
  // whole names and not by the start of the text.
  EXPECT_TRUE(Watch(Win(u"ab"), true));      // a sibling, not below
  // A watch covers another only if the filter is the same, so this one is accepted below the
  // watched parent.
  EXPECT_TRUE(Watch(Win(u"a\\b"), true, 1));  // another filter
  folder_.Write("a/b/f.jpg", "x");
  EXPECT_TRUE(WaitFor(32, Win(u"a\\b\\f.jpg")));
  monitor_->EndMonitorFolder(Win(u"a"));
  monitor_->EndMonitorFolder(Win(u"ab"));
}

TEST_F(FileSystemMonitor, PausingKeepsEventsAndDisablingDropsThem) {
  // Uses the file system's own monitor, since the scopes below act on that one and not on the
  // test's.
  ASSERT_TRUE(Watch(fs_.get(), nullptr, root_, false));
  {
    // With true the scope pauses reporting and events are collected; with false, as further down,
    // monitoring is switched off.
    VXFileSystem::VXFSMonitorDisabler pause(fs_.get(), true);
    EXPECT_TRUE(fs_->FolderMonitoringPaused());
    folder_.Write("kept.jpg", "x");
    EXPECT_TRUE(testsupport::Eventually([&] { return fs_->FolderMonitoringEventCount() > 0; }));
    EXPECT_EQ(fs_->FolderMonitoringIdleTime(), 0u);
    {
      // A scope restores the state it found. If the inner one resumed on its way out, the outer
      // pause would end too early.
      VXFileSystem::VXFSMonitorDisabler nested(fs_.get(), true);  // already paused: leaves it so
    }
    EXPECT_TRUE(fs_->FolderMonitoringPaused());
  }
  EXPECT_FALSE(fs_->FolderMonitoringPaused());
  {
    VXFileSystem::VXFSMonitorDisabler off(fs_.get(), false);
    EXPECT_FALSE(fs_->FolderMonitoringEnabled());
    EXPECT_EQ(fs_->FolderMonitoringEventCount(), 0u);  // disabling dropped what waited
    folder_.Write("dropped.jpg", "x");
    // Once the worker has handed in the change (its last one), it has been dropped or kept.
    ASSERT_TRUE(testsupport::Eventually(
        [&] { return fs_->FolderMonitorForTesting()->LastHandedInForTesting() == Win(u"dropped.jpg"); }));
    EXPECT_EQ(fs_->FolderMonitoringEventCount(), 0u);
  }
  // The end of the scope switches monitoring on again.
  EXPECT_TRUE(fs_->FolderMonitoringEnabled());
  fs_->EndMonitorFolder(root_);
}

TEST(FileSystemMonitorFront, AFreshFileSystemMonitorsEnabledUnpausedAndEmpty) {
  // Made without a queue, so these are the plain defaults. In this test the local name hides the
  // namespace alias fs.
  VXFileSystem fs;
  EXPECT_TRUE(fs.FolderMonitoringEnabled());
  EXPECT_FALSE(fs.FolderMonitoringPaused());
  EXPECT_EQ(fs.FolderMonitoringEventCount(), 0u);
  EXPECT_TRUE(fs.FolderMonitorIgnore().empty());
}

}  // namespace
