// Folder change reading over inotify, with completion routines run during
// the reading thread's alertable waits.
#include <gtest/gtest.h>
#include <sys/inotify.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/PathTestSupport.h"
#include "testsupport/Eventually.h"
#include "testsupport/FolderRace.h"
#include "win32/Alertable.h"
#include "win32/DirectoryChanges.h"
#include "win32/FileApi.h"
#include "win32/Security.h"
#include "win32/Sync.h"
#include "win32/WinError.h"

namespace {

namespace fs = std::filesystem;

// Holds its own copy of the name, because the buffer a record arrives in is reused by the next
// read.
struct Change {
  DWORD action;
  std::u16string name;
  bool operator==(const Change& o) const { return action == o.action && name == o.name; }
};

// Lets gtest print failed comparisons as "action:name" in UTF-8 instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Change& c) { return os << c.action << ":" << pathtest::U8(c.name); }

constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                          FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_LAST_WRITE;

// Reads one folder's changes on the test's thread and keeps every record.
class Watcher {
 public:
  // Opens the folder but starts no read; that takes Issue(). Backup semantics are what CreateFileW
  // wants for a folder, and the overlapped flag is needed for a read with a completion routine. A
  // failed open shows in Open().
  Watcher(const std::u16string& folder, bool subtree, DWORD bufferSize = 8192, DWORD filter = kFilter)
      : subtree_(subtree), filter_(filter), buffer_(bufferSize) {
    handle_ = CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, 7, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    // The routine finds its way back through this pointer, so a Watcher must stay at one address
    // for as long as a read can complete.
    slot_.self = this;
  }
  ~Watcher() { Close(); }

  bool Open() const { return handle_ != INVALID_HANDLE_VALUE; }
  BOOL Issue() {
    // Clears only the OVERLAPPED and leaves slot_.self alone. The structure and the buffer both
    // belong to the pending read until its routine has run, so Issue() is for the time when no
    // read is outstanding.
    std::memset(&slot_.ov, 0, sizeof slot_.ov);
    return ReadDirectoryChangesExW(handle_, buffer_.data(), DWORD(buffer_.size()), subtree_, filter_, nullptr,
                                   &slot_.ov, &Routine, ReadDirectoryNotifyInformation);
  }
  // Order matters here. closing_ is set first so that the routine of the aborted read does not
  // start another one, and the alertable sleep runs that routine while the object still exists.
  // Resetting the handle makes a second call, such as the destructor's after an explicit Close(),
  // do nothing.
  void Close() {
    if (handle_ != INVALID_HANDLE_VALUE) {
      closing_ = true;
      CloseHandle(handle_);
      SleepEx(0, TRUE);  // the aborted read's routine
    }
    handle_ = INVALID_HANDLE_VALUE;
  }
  HANDLE Handle() const { return handle_; }

  // Waits until the records satisfy the test, the completion routines run
  // between the looks (an alertable wait of no time); the limit only bounds a hang.
  bool WaitFor(const std::function<bool(const std::vector<Change>&)>& done) {
    // Completion routines are delivered to the thread that issued the read, so this polling has to
    // happen on the test's own thread; no other thread touches changes_ and no lock is needed.
    return testsupport::Eventually([&] {
      SleepEx(0, TRUE);
      return done(changes_);
    });
  }
  // Searches everything received so far, so a record that arrived before the call satisfies it at
  // once. It says nothing about position or about how often the record came.
  bool WaitForChange(const Change& c) {
    return WaitFor([&](const std::vector<Change>& v) { return std::find(v.begin(), v.end(), c) != v.end(); });
  }

  // Grows in order of arrival and is not emptied between waits, which lets tests compare the whole
  // sequence.
  std::vector<Change> changes_;
  std::vector<DWORD> errors_;  // the error of every completion that brought no records
  // While true, a completion starts the next read at once. Tests set it to false when records
  // should gather without a pending read, or when a cancelled read should stay cancelled.
  bool reissue_ = true;
  bool closing_ = false;

 private:
  // The OVERLAPPED has to be the first member: Routine() gets only its address and casts that back
  // to the Slot.
  struct Slot {
    OVERLAPPED ov;
    Watcher* self;
  };
  // Copies the records out of the buffer, then starts the next read. It runs only inside an
  // alertable wait of the issuing thread, in these tests the SleepEx calls in WaitFor(), Close()
  // and the test bodies.
  static void WINAPI Routine(DWORD error, DWORD bytes, LPOVERLAPPED ov) {
    Watcher* w = reinterpret_cast<Slot*>(ov)->self;
    // No bytes means lost records or an aborted read; the error code tells which.
    if (bytes == 0) w->errors_.push_back(error);
    size_t offset = 0;
    while (bytes && offset < bytes) {
      auto* info = reinterpret_cast<FILE_NOTIFY_INFORMATION*>(w->buffer_.data() + offset);
      // FileNameLength counts bytes and the name carries no terminator, so the length is halved
      // and passed along: "a.txt" comes with 10 and gives 5 characters.
      w->changes_.push_back({info->Action, std::u16string(info->FileName, info->FileNameLength / 2)});
      // An offset of zero marks the last record; without this stop the loop would read the same
      // record again for ever.
      if (info->NextEntryOffset == 0) break;
      offset += info->NextEntryOffset;
    }
    // Comes after the walk because the new read may fill the same buffer.
    if (w->reissue_ && !w->closing_) w->Issue();
  }

  bool subtree_;
  DWORD filter_;
  std::vector<char> buffer_;
  HANDLE handle_;
  Slot slot_;
};

class DirectoryChanges : public pathtest::TempFolderTest {};

TEST_F(DirectoryChanges, FilesAddedModifiedAndRemovedAreReportedInOrder) {
  Watcher w(W(), false);
  ASSERT_TRUE(w.Open());
  ASSERT_TRUE(w.Issue());
  pathtest::WriteText(P("a.txt"), "one");
  // Waiting for the modification before removing the file makes sure that the content write has
  // been reported on its own, ahead of the removal.
  ASSERT_TRUE(w.WaitForChange({FILE_ACTION_MODIFIED, u"a.txt"}));
  fs::remove(P("a.txt"));
  ASSERT_TRUE(w.WaitForChange({FILE_ACTION_REMOVED, u"a.txt"}));
  // Only the ends are fixed: the addition comes first and the removal last. How many modifications
  // lie between them is left open.
  EXPECT_EQ(w.changes_.front(), (Change{FILE_ACTION_ADDED, u"a.txt"}));
  EXPECT_EQ(w.changes_.back(), (Change{FILE_ACTION_REMOVED, u"a.txt"}));
}

TEST_F(DirectoryChanges, RenamesComeAsPairsAndMovesAcrossTheWatchedFolderAsAddOrRemove) {
  fs::create_directory(P("in"));
  fs::create_directory(P("out"));
  pathtest::WriteText(P("in/a.jpg"), "x");
  pathtest::WriteText(P("out/c.jpg"), "x");
  // Only "in" is watched, so "out" exists for this watcher merely as the place files leave to or
  // come from.
  Watcher w(W(u"in"), true);
  ASSERT_TRUE(w.Issue());
  // The three renames give three kinds of report: within the watched tree an old and new name
  // pair, out of it a removal, into it an addition. Names are relative to "in".
  fs::rename(P("in/a.jpg"), P("in/b.jpg"));
  fs::rename(P("in/b.jpg"), P("out/b.jpg"));
  fs::rename(P("out/c.jpg"), P("in/c.jpg"));
  ASSERT_TRUE(w.WaitForChange({FILE_ACTION_ADDED, u"c.jpg"}));
  std::vector<Change> expected = {{FILE_ACTION_RENAMED_OLD_NAME, u"a.jpg"},
                                  {FILE_ACTION_RENAMED_NEW_NAME, u"b.jpg"},
                                  {FILE_ACTION_REMOVED, u"b.jpg"},
                                  {FILE_ACTION_ADDED, u"c.jpg"}};
  // The full comparison also proves that nothing was reported from "out" and that no rename was
  // counted twice.
  EXPECT_EQ(w.changes_, expected);
}

TEST_F(DirectoryChanges, RenamedSubfolderKeepsReportingUnderItsNewName) {
  fs::create_directories(P("old/deep"));
  Watcher w(W(), true);
  ASSERT_TRUE(w.Issue());
  fs::rename(P("old"), P("new"));
  // The file lies two levels down, in a folder that was watched while its parent was still called
  // "old". Its record must carry the new parent name.
  pathtest::WriteText(P("new/deep/f.txt"), "x");
  ASSERT_TRUE(w.WaitForChange({FILE_ACTION_ADDED, u"new\\deep\\f.txt"}));
  EXPECT_EQ(w.changes_[0], (Change{FILE_ACTION_RENAMED_OLD_NAME, u"old"}));
  EXPECT_EQ(w.changes_[1], (Change{FILE_ACTION_RENAMED_NEW_NAME, u"new"}));
}

TEST_F(DirectoryChanges, AWatchedFolderRenamedGoesOnWatchingItsNewSubfolders) {
  fs::create_directory(P("a"));
  Watcher w(W(u"a"), true);
  ASSERT_TRUE(w.Issue());
  // Here the root of the watch is renamed, not something inside it. The names in the records are
  // relative to that root, so the later file appears as "new\f.txt" with neither "a" nor "b" in
  // front.
  fs::rename(P("a"), P("b"));
  fs::create_directory(P("b/new"));
  pathtest::WriteText(P("b/new/f.txt"), "x");
  EXPECT_TRUE(w.WaitForChange({FILE_ACTION_ADDED, u"new\\f.txt"}));
}

TEST_F(DirectoryChanges, ANewSubfolderFilledAtOnceReportsEverythingInIt) {
  Watcher w(W(), true);
  ASSERT_TRUE(w.Issue());
  // Made as fast as possible: most of it exists before the new folders are watched.
  fs::create_directories(P("s/x/y"));
  pathtest::WriteText(P("s/x/y/f.txt"), "x");
  pathtest::WriteText(P("s/g.txt"), "x");
  // Each wait searches all records so far, so the order in which these additions arrive does not
  // matter, only that none is missing.
  for (const char16_t* name : {u"s", u"s\\x", u"s\\x\\y", u"s\\x\\y\\f.txt", u"s\\g.txt"})
    EXPECT_TRUE(w.WaitForChange({FILE_ACTION_ADDED, name})) << pathtest::U8(name);
  // And the new folders are watched from now on.
  pathtest::WriteText(P("s/x/y/later.txt"), "x");
  EXPECT_TRUE(w.WaitForChange({FILE_ACTION_ADDED, u"s\\x\\y\\later.txt"}));
}

TEST_F(DirectoryChanges, AFolderMovedOrGoneBeforeItsWatchKeepsTheOtherRecordsAndIsWatchedWhereItWent) {
  using Step = testsupport::FolderRaceStep;
  // One race: folders made beforehand, the folder whose creation sets it off, the steps handed to
  // FolderRace, and the records that must result.
  struct Case {
    const char* what;
    std::vector<const char*> before;  // folders there before the watch starts
    const char* made;                 // the folder the test makes
    std::vector<Step> steps;
    std::vector<Change> expected;  // after the other file's addition; modifications left out
    const char* later;             // a file made afterwards, where the folder went
    const char16_t* laterName;
  };
  // A rename is expected as a pair in the place where it happened, after the addition under the
  // first name. When only the parent "a" becomes "b", there is one pair for the parent and none
  // for "x", yet the later file must be reported under "b\x". A removed folder ends with its
  // removal, and the watch goes on above it.
  const Case cases[] = {
      {"a new folder renamed", {}, "New folder", {{u"New folder", Step::Move, "New folder", "2020"}},
       {{FILE_ACTION_ADDED, u"New folder"}, {FILE_ACTION_RENAMED_OLD_NAME, u"New folder"},
        {FILE_ACTION_RENAMED_NEW_NAME, u"2020"}},
       "2020/later.txt", u"2020\\later.txt"},
      {"renamed again before the new name is watched", {}, "New folder",
       {{u"New folder", Step::Move, "New folder", "2020"}, {u"2020", Step::Move, "2020", "2021"}},
       {{FILE_ACTION_ADDED, u"New folder"}, {FILE_ACTION_RENAMED_OLD_NAME, u"New folder"},
        {FILE_ACTION_RENAMED_NEW_NAME, u"2020"}, {FILE_ACTION_RENAMED_OLD_NAME, u"2020"},
        {FILE_ACTION_RENAMED_NEW_NAME, u"2021"}},
       "2021/later.txt", u"2021\\later.txt"},
      {"moved into a folder below", {"d"}, "New folder", {{u"New folder", Step::Move, "New folder", "d/2020"}},
       {{FILE_ACTION_ADDED, u"New folder"}, {FILE_ACTION_RENAMED_OLD_NAME, u"New folder"},
        {FILE_ACTION_RENAMED_NEW_NAME, u"d\\2020"}},
       "d/2020/later.txt", u"d\\2020\\later.txt"},
      {"its parent renamed", {"a"}, "a/x", {{u"a\\x", Step::Move, "a", "b"}},
       {{FILE_ACTION_ADDED, u"a\\x"}, {FILE_ACTION_RENAMED_OLD_NAME, u"a"}, {FILE_ACTION_RENAMED_NEW_NAME, u"b"}},
       "b/x/later.txt", u"b\\x\\later.txt"},
      {"a new folder removed", {}, "gone", {{u"gone", Step::Remove, "gone"}},
       {{FILE_ACTION_ADDED, u"gone"}, {FILE_ACTION_REMOVED, u"gone"}}, "later.txt", u"later.txt"},
      {"a subfolder renamed during the scan", {}, "s",
       {{u"s", Step::Make, "s/x"}, {u"s\\x", Step::Move, "s/x", "s/z"}},
       {{FILE_ACTION_ADDED, u"s"}, {FILE_ACTION_ADDED, u"s\\x"}, {FILE_ACTION_RENAMED_OLD_NAME, u"s\\x"},
        {FILE_ACTION_RENAMED_NEW_NAME, u"s\\z"}},
       "s/z/later.txt", u"s\\z\\later.txt"},
      {"a subfolder removed during the scan", {}, "s", {{u"s", Step::Make, "s/x"}, {u"s\\x", Step::Remove, "s/x"}},
       {{FILE_ACTION_ADDED, u"s"}, {FILE_ACTION_ADDED, u"s\\x"}, {FILE_ACTION_REMOVED, u"s\\x"}}, "s/later.txt",
       u"s\\later.txt"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case works in a numbered folder of its own, such as "case1", so nothing left by one
    // race can show up in the next.
    const std::string name = "case" + std::to_string(++n), root = P(name);
    fs::create_directory(root);
    for (const char* d : c.before) fs::create_directory(root + "/" + d);
    // Set up before the watch starts, so the steps are in place when the new folder is noticed.
    // Being declared before the Watcher, it is also destroyed after it.
    testsupport::FolderRace race(root, c.steps);
    Watcher w(W(plat::FromUtf8(name)), true);
    // Without a reissue the read is used up by first.txt, and the changes made after that find no
    // read pending until the test issues one itself.
    w.reissue_ = false;
    ASSERT_TRUE(w.Issue());
    // The first change takes the read: what follows is collected together until the next one.
    pathtest::WriteText(root + "/first.txt", "");
    ASSERT_TRUE(w.WaitForChange({FILE_ACTION_ADDED, u"first.txt"}));
    pathtest::WriteText(root + "/other.txt", "");
    fs::create_directory(root + "/" + c.made);
    // The next read is issued only after the race has been waited for, so the records of the steps
    // are not spread over earlier reads.
    ASSERT_TRUE(race.WaitTaken());
    w.reissue_ = true;
    ASSERT_TRUE(w.Issue());
    std::vector<Change> expected = {{FILE_ACTION_ADDED, u"other.txt"}};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    // The result is ignored on purpose: if the last record never comes, the comparison below fails
    // and prints what did arrive.
    w.WaitForChange(expected.back());
    std::vector<Change> got;
    // Modifications are dropped because their number and place are not what this test is about,
    // and first.txt only served to use up the first read.
    for (const Change& ch : w.changes_)
      if (ch.action != FILE_ACTION_MODIFIED && ch.name != u"first.txt") got.push_back(ch);
    EXPECT_EQ(got, expected);
    // An entry here would mean that records were given up, which would leave a caller to scan the
    // whole folder again.
    EXPECT_TRUE(w.errors_.empty());
    // Proves that the folder is still watched at its final place, not merely reported correctly
    // once.
    pathtest::WriteText(root + "/" + c.later, "x");
    EXPECT_TRUE(w.WaitForChange({FILE_ACTION_ADDED, c.laterName}));
  }
}

TEST_F(DirectoryChanges, WithoutSubtreeOnlyTheFolderItselfIsReported) {
  fs::create_directory(P("sub"));
  Watcher w(W(), false);
  ASSERT_TRUE(w.Issue());
  // Made before seen.txt, so that once the record for seen.txt is in, one for this file would have
  // arrived too. That turns the absence checked below into a real result and not a matter of
  // timing.
  pathtest::WriteText(P("sub/hidden.txt"), "x");
  pathtest::WriteText(P("seen.txt"), "x");
  ASSERT_TRUE(w.WaitForChange({FILE_ACTION_ADDED, u"seen.txt"}));
  for (const Change& c : w.changes_) EXPECT_EQ(c.name.find(u"hidden"), std::u16string::npos) << c;
}

TEST_F(DirectoryChanges, TheFilterChoosesFileOrFolderNames) {
  Watcher w(W(), false, 8192, FILE_NOTIFY_CHANGE_DIR_NAME);
  ASSERT_TRUE(w.Issue());
  // The file comes first and the folder serves as the marker: when the folder's record is there, a
  // record for the file would have had to precede it.
  pathtest::WriteText(P("file.txt"), "x");
  fs::create_directory(P("dir"));
  ASSERT_TRUE(w.WaitForChange({FILE_ACTION_ADDED, u"dir"}));
  EXPECT_EQ(w.changes_, (std::vector<Change>{{FILE_ACTION_ADDED, u"dir"}}));
}

TEST_F(DirectoryChanges, LostEventsCompleteWithNoRecordsAndTheWatchGoesOn) {
  Watcher w(W(), true);
  ASSERT_TRUE(w.Issue());
  // Imitates what the kernel queues when it has dropped events: inotify reports an overflow with
  // no watch descriptor, hence -1. Filling the real queue would be slow and depend on system
  // limits.
  inotify_event overflow{};
  overflow.wd = -1;
  overflow.mask = IN_Q_OVERFLOW;
  plat::InjectDirectoryChangeRecordsForTesting(&overflow, sizeof overflow);
  ASSERT_TRUE(w.WaitFor([&](const std::vector<Change>&) { return !w.errors_.empty(); }));
  EXPECT_EQ(w.errors_[0], DWORD(ERROR_NOTIFY_ENUM_DIR));
  // The routine has issued a new read after the empty completion, so changes from here on must
  // arrive as before.
  pathtest::WriteText(P("after.txt"), "x");
  EXPECT_TRUE(w.WaitForChange({FILE_ACTION_ADDED, u"after.txt"}));
}

TEST_F(DirectoryChanges, RecordsBeyondTheBufferAreLostAsOneEmptyCompletion) {
  // The fixed fields of a record take 12 bytes and the 33 characters of the name below take 66, so
  // the 78 bytes cannot fit into 32 even as a single record.
  Watcher w(W(), false, 32);
  ASSERT_TRUE(w.Issue());
  pathtest::WriteText(P("a-name-longer-than-the-buffer.txt"), "x");
  ASSERT_TRUE(w.WaitFor([&](const std::vector<Change>&) { return !w.errors_.empty(); }));
  EXPECT_EQ(w.errors_[0], DWORD(ERROR_NOTIFY_ENUM_DIR));
  EXPECT_TRUE(w.changes_.empty());
}

TEST_F(DirectoryChanges, ABurstLargerThanTheBufferArrivesOverSeveralReads) {
  // A name like "burst-10.jpg" makes a record of 12 + 24 = 36 bytes, so at most seven fit into one
  // buffer and the 60 additions need many reads.
  Watcher w(W(), false, 256);
  ASSERT_TRUE(w.Issue());
  for (int i = 0; i < 60; ++i) pathtest::WriteText(P("burst-" + std::to_string(i) + ".jpg"), "");
  EXPECT_TRUE(w.WaitFor([](const std::vector<Change>& v) {
    // Counts additions only, since a written file may bring other records as well.
    return std::count_if(v.begin(), v.end(), [](const Change& c) { return c.action == FILE_ACTION_ADDED; }) == 60;
  }));
  // Records that do not fit into one read must wait for the next; an error here would mean that
  // some were dropped instead.
  EXPECT_TRUE(w.errors_.empty());
}

TEST_F(DirectoryChanges, CancelAbortsTheReadAndClosingEndsTheWatch) {
  fs::create_directories(P("a/b"));
  // The count is compared with its value at the start, so watches held elsewhere in the process do
  // not matter.
  const size_t before = plat::DirectoryWatchCountForTesting();
  {
    Watcher w(W(), true);
    // Otherwise the routine of the cancelled read would start a new one straight away.
    w.reissue_ = false;
    ASSERT_TRUE(w.Issue());
    // One inotify watch per folder of the tree: the test folder itself, "a" and "a/b".
    EXPECT_EQ(plat::DirectoryWatchCountForTesting(), before + 3);
    EXPECT_TRUE(CancelIo(w.Handle()));
    // CancelIo only ends the read; its routine still waits for an alertable moment, and errors_
    // stays empty until then.
    SleepEx(0, TRUE);
    EXPECT_EQ(w.errors_, (std::vector<DWORD>{ERROR_OPERATION_ABORTED}));
  }
  // The Watcher's destructor at the end of the block closed the handle, which gives back all three
  // watches.
  EXPECT_EQ(plat::DirectoryWatchCountForTesting(), before);
}

TEST_F(DirectoryChanges, TwoWatchesOfOneFolderShareItsWatchAndOutliveEachOther) {
  fs::create_directory(P("sub"));
  const size_t before = plat::DirectoryWatchCountForTesting();
  Watcher parent(W(), true), child(W(u"sub"), true);
  ASSERT_TRUE(parent.Issue());
  ASSERT_TRUE(child.Issue());
  // The two trees cover three places, the root and "sub" for the parent and "sub" again for the
  // child, but "sub" is watched only once.
  EXPECT_EQ(plat::DirectoryWatchCountForTesting(), before + 2);
  // Closing the parent must not take away the shared watch while the child still uses it.
  parent.Close();
  pathtest::WriteText(P("sub/f.txt"), "x");
  EXPECT_TRUE(child.WaitForChange({FILE_ACTION_ADDED, u"f.txt"}));
}

TEST_F(DirectoryChanges, BadCallsFail) {
  pathtest::WriteText(P("f.txt"), "x");
  std::vector<char> buffer(1024);
  OVERLAPPED ov{};
  auto routine = [](DWORD, DWORD, LPOVERLAPPED) {};
  // Opened without the overlapped flag, so a completion routine cannot be used with it. The read
  // without any OVERLAPPED, a blocking one, is refused too, but as not supported.
  HANDLE plain =
      CreateFileW(W().c_str(), FILE_LIST_DIRECTORY, 7, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(plain, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(ReadDirectoryChangesExW(plain, buffer.data(), 1024, FALSE, kFilter, nullptr, &ov, routine,
                                       ReadDirectoryNotifyInformation));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(ReadDirectoryChangesExW(plain, buffer.data(), 1024, FALSE, kFilter, nullptr, nullptr, nullptr,
                                       ReadDirectoryNotifyInformation));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
  CloseHandle(plain);
  HANDLE file = CreateFileW(W(u"f.txt").c_str(), GENERIC_READ, 7, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_FALSE(ReadDirectoryChangesExW(file, buffer.data(), 1024, FALSE, kFilter, nullptr, &ov, routine,
                                       ReadDirectoryNotifyInformation));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  CloseHandle(file);
  // The handle was closed just above; its old value must be recognised as no handle at all, a
  // different error from that for a handle of the wrong kind.
  EXPECT_FALSE(ReadDirectoryChangesExW(file, buffer.data(), 1024, FALSE, kFilter, nullptr, &ov, routine,
                                       ReadDirectoryNotifyInformation));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  Watcher w(W(), false);
  ASSERT_TRUE(w.Issue());
  EXPECT_FALSE(w.Issue());  // one read at a time
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(DirectoryChanges, ExtendedRecordsTellFoldersFromFilesAlsoWhenRemoved) {
  // The names mislead on purpose, a folder with an extension and a file without one, so the kind
  // cannot be guessed from the name after the entry is gone.
  fs::create_directory(P("gone.dir"));
  pathtest::WriteText(P("noext"), "x");
  HANDLE h = CreateFileW(W().c_str(), FILE_LIST_DIRECTORY, 7, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Extended records hold 64-bit fields, so each has to start on a multiple of 8, which the
  // routine checks. The buffer and the variables below are static because a lambda that captures
  // nothing, as a plain function pointer requires, can still use them.
  alignas(8) static char buffer[4096];
  static std::vector<std::pair<std::u16string, DWORD>> seen;
  static HANDLE watched;
  // A lambda cannot refer to itself, so the routine finds its own address here to issue the next
  // read. It must be set before the first read is issued.
  static LPOVERLAPPED_COMPLETION_ROUTINE again;
  // Statics survive a repeated run of the test in the same process, so they are set afresh.
  seen.clear();
  watched = h;
  static OVERLAPPED ov{};
  auto routine = [](DWORD, DWORD bytes, LPOVERLAPPED) {
    for (size_t off = 0; bytes && off < bytes;) {
      auto* info = reinterpret_cast<FILE_NOTIFY_EXTENDED_INFORMATION*>(buffer + off);
      EXPECT_EQ(off % 8, 0u);
      seen.emplace_back(std::u16string(info->FileName, info->FileNameLength / 2), info->FileAttributes);
      if (!info->NextEntryOffset) break;
      off += info->NextEntryOffset;
    }
    // Only a read that brought records is followed by another. The abort caused by closing the
    // handle brings none and so ends the chain.
    if (bytes)
      ReadDirectoryChangesExW(watched, buffer, sizeof buffer, FALSE, kFilter, nullptr, &ov, again,
                              ReadDirectoryNotifyExtendedInformation);
  };
  again = routine;
  ASSERT_TRUE(ReadDirectoryChangesExW(h, buffer, sizeof buffer, FALSE, kFilter, nullptr, &ov, routine,
                                      ReadDirectoryNotifyExtendedInformation));
  fs::remove(P("gone.dir"));
  fs::remove(P("noext"));
  testsupport::Eventually([] {
    SleepEx(0, TRUE);
    return seen.size() >= 2;
  });
  // An assertion and not an expectation, because the lines below index the vector.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (std::pair<std::u16string, DWORD>(u"gone.dir", FILE_ATTRIBUTE_DIRECTORY)));
  EXPECT_EQ(seen[1], (std::pair<std::u16string, DWORD>(u"noext", FILE_ATTRIBUTE_NORMAL)));
  CloseHandle(h);
  // Runs the routine of the read that closing the handle aborted, so it is not left queued for a
  // later test's alertable wait.
  SleepEx(0, TRUE);
}

// ---- Alertable waits ----

int g_calls = 0;
// Adds its argument instead of 1, so the total tells which calls ran: 2 and 3 give 5 only when
// both did.
void WINAPI CountCall(ULONG_PTR add) { g_calls += int(add); }

TEST(AlertableWait, QueuedCallsRunOnlyDuringAlertableWaits) {
  g_calls = 0;
  // Manual reset and not signalled: the waits below can end only by a timeout or a queued call
  // until SetEvent, and the event then stays set.
  HANDLE self = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  plat::EnsureApcQueue();
  HANDLE thread = GetCurrentThread();
  EXPECT_EQ(QueueUserAPC(&CountCall, thread, 2), DWORD(1));
  EXPECT_EQ(QueueUserAPC(&CountCall, thread, 3), DWORD(1));
  // An ordinary wait has to run out its time and leave both queued calls alone.
  EXPECT_EQ(WaitForSingleObject(self, 10), DWORD(WAIT_TIMEOUT));
  EXPECT_EQ(g_calls, 0);
  // The event is still not set, so only the queued calls can end this endless wait. Both run
  // within the one wait, as the total of 5 shows.
  EXPECT_EQ(WaitForSingleObjectEx(self, INFINITE, TRUE), DWORD(WAIT_IO_COMPLETION));
  EXPECT_EQ(g_calls, 5);
  SetEvent(self);
  // With the queue empty again, an alertable wait answers like any other, and the sleep after it
  // returns 0 because its time passed without a call.
  EXPECT_EQ(WaitForSingleObjectEx(self, 0, TRUE), DWORD(WAIT_OBJECT_0));
  EXPECT_EQ(SleepEx(1, TRUE), DWORD(0));
  CloseHandle(self);
}

}  // namespace
