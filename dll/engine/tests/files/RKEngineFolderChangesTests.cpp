// Changing folders through the engine: each change as a step with its
// result, its events and the tree after it, each followed by the catalogue
// in memory against the file opened again; stores made to fail, the write
// lock held by another process, a read-only database, and the heartbeat a
// running scan gets from the removal loops.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/VXEvent.h"
#include "dll/engine/tests/support/EngineFoldersTestSupport.h"
#include "dll/engine/tests/support/CatalogChangesSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKFolder5.h"
#include "sq/RKSQLiteTesting.h"
#include "testsupport/SQLiteWriteLock.h"
#include "win32/TextConv.h"

namespace {

constexpr const char* kFolderChangesTree = enginefolderstest::kFoldersTree;

// One change with what must hold after it. A step starts from the state the steps before it left,
// so inserting, dropping or moving one changes what the later ones must expect.
struct FolderChangeStep {
  const char* what;
  std::function<DWORD()> change;
  DWORD result;
  // In the tree text, 2<1{3,4}[1,2] is folder 2 under folder 1, with sub-folders 3 and 4 and files
  // 1 and 2. A folder without "<" is a root. An exclamation mark, as in {3,4!}, stands on a child
  // that its parent lists but whose own record names no such parent.
  std::string tree;
  // Events are written as code(id,value) in the order they were raised, with a space between them.
  // The move events 102 and 103 add the folder's old path as a third value.
  std::string events;
  // Runs after the result, tree and events were compared; null when the step has nothing more to
  // check.
  std::function<void()> check = nullptr;
  // The touches of folders (101 with 128) left out: whether a folder's time
  // from disk differs from its stored one depends on when the run is.
  bool withoutTouches = false;
};

// Splits the text at its spaces and joins again what is kept: "101(3,1) 101(4,128) 105(2,0)"
// becomes "101(3,1) 105(2,0)".
std::string FolderChangesWithoutTouches(const std::string& events) {
  std::string out;
  size_t start = 0;
  while (start < events.size()) {
    size_t end = events.find(' ', start);
    // The last event has no space after it. Its end is then the end of the text, and the next
    // start lies past it, which ends the loop.
    if (end == std::string::npos) end = events.size();
    const std::string event = events.substr(start, end - start);
    // The size test comes first, since on a shorter text the subtraction would wrap round and
    // compare would throw. Both ends have to match, so 101 with another value and other codes with
    // 128 are kept.
    if (!(event.rfind("101(", 0) == 0 && event.size() > 5 && event.compare(event.size() - 5, 5, ",128)") == 0))
      out += (out.empty() ? "" : " ") + event;
    start = end + 1;
  }
  return out;
}

class EngineFolderChanges : public enginefolderstest::EngineFolders {
 protected:
  // Takes the events after each change, so none are carried into the next step's comparison. The
  // match against the reopened file comes last and covers what the tree text does not show.
  void Run(const std::vector<FolderChangeStep>& steps) {
    for (const FolderChangeStep& step : steps) {
      EXPECT_EQ(step.change(), step.result) << step.what;
      EXPECT_EQ(Tree(), step.tree) << step.what;
      const std::string events = Events().Take();
      EXPECT_EQ(step.withoutTouches ? FolderChangesWithoutTouches(events) : events, step.events) << step.what;
      if (step.check) step.check();
      EXPECT_TRUE(MatchesReopened()) << step.what;
    }
  }
  // A fresh fixture: the file written anew and opened again.
  void Rebuild() {
    // The old engine has to let go of the file before SetUp writes it anew. Call Engine() again
    // after a rebuild; a reference taken earlier belongs to the engine destroyed here.
    engine_.reset();
    SetUp();
  }
  // The record carries no id of its own yet; AddFolder fills it in.
  CRKFolder5 NewFolder(const std::u16string& location, const enginefolderstest::Medium& medium) {
    CRKFolder5 folder(CRKURI(location, true), 0, 0);
    folder.MediaID() = medium.id;
    folder.MediaSerial() = medium.serial;
    return folder;
  }
  // Media hold their serial as the text a folder record stores, while MoveFolder takes a number. A
  // throwaway record does the conversion, so the tests use the same rule as the records.
  ULONG Serial(const enginefolderstest::Medium& medium) {
    CRKFolder5 folder;
    folder.MediaSerial() = medium.serial;
    return folder.MediaSerialDW();
  }
  // The wake-up event is manual reset: the check takes the signal back.
  bool Woken() {
    // A wait of zero only asks whether the event is signalled. Without the reset below, one
    // wake-up would still show in the checks of later steps.
    const bool woken = Engine().EvFolderScannerWakeUp().Lock(0) != FALSE;
    Engine().EvFolderScannerWakeUp().ResetEvent();
    return woken;
  }
  // The order matters to the callers: the folder marked last comes first.
  std::vector<UINT> Pending() { return Engine().PendingFolders(); }
};

// The flag steps follow the pending list. Marking 3 gives {3}, and marking 4 gives {4,3}. Marking
// 3 again stores nothing, as its flags do not change, but moves it to the front, {3,4}, and wakes
// the scanner again. Clearing bit 0x10 from 0x11 leaves the pending bit, so the order stays and
// nobody is woken. An unknown folder is not put in the list.
TEST_F(EngineFolderChanges, EachChangeStoresRaisesAndKeepsMemoryAsTheFile) {
  CRKEngine5& engine = Engine();
  ASSERT_EQ(Tree(), kFolderChangesTree);
  // Needed by the step that adds a folder from disk: without the directory it would end with
  // 16000, as the one for Missing does.
  std::filesystem::create_directories(Dir().Posix("cat/Photos/Autumn"));
  const std::string winter = CText(u"Photos\\Winter\\"), winterCase = CText(u"Photos\\WINTER\\");
  // The move steps tell two events apart. Going from the C medium to below SUMMER, which is folder
  // 6, changes the parent and raises 103 with the old WINTER path. Going on to Snow keeps the
  // parent and raises 102 with the path ending in Winter. A change of letter case alone is a
  // rename too.
  const std::u16string dWinter = u"D:\\Photos\\SUMMER\\Winter\\", dSnow = u"D:\\Photos\\SUMMER\\Snow\\";
  // AddFolder writes back into the record it is given. A new place gets the next id, 10, and
  // raises 100. A place already catalogued, even in another letter case, fills the record with the
  // stored folder 3, including the comment an earlier step set, and raises 101.
  CRKFolder5 added, found;
  // Starts at a value that no folder here has, so the ids checked later must come from the calls.
  // A folder missing on disk sets it to 0.
  UINT id = 77;
  // The tree once folder 4 has left folder 2 for folder 6. Three steps share it, because a rename
  // under the same parent and a refused move leave the links alone.
  const std::string moved = "1{2} 2<1{3,11}[1,2] 3<2[3] 4<6 5<10{6} 6<5{7,4}[4] 7<6[5] 8[6] 9 10{5} 11<2";
  Run({
      {"a time as on disk is not stored", [&] { return engine.TouchFolder(3); }, 10001, kFolderChangesTree, ""},
      {"a time from disk", [&] { return engine.TouchFolder(4); }, 10001, kFolderChangesTree, "101(4,128)",
       [&] { EXPECT_NE(Folder(4).LastUpdate(), 0.0); }},
      {"touching an unknown folder", [&] { return engine.TouchFolder(99); }, 10001, kFolderChangesTree, ""},
      {"a comment (hint 1)", [&] { CRKFolder5 f = Folder(3); f.Comment() = u"beach days"; return engine.SetFolder(&f, 1); },
       10001, kFolderChangesTree, "101(3,1)", [&] { EXPECT_EQ(Folder(3).Comment(), CString(u"beach days")); }},
      {"no parent, hint 2: not reconnected", [&] { CRKFolder5 f = Folder(4); f.ParentFolder() = 0; return engine.SetFolder(&f, 2); },
       10001, "1{2} 2<1{3,4!}[1,2] 3<2[3] 4 5{6} 6<5{7}[4] 7<6[5] 8[6] 9", "101(4,2)"},
      {"hint 16 reconnects", [&] { CRKFolder5 f = Folder(4); return engine.SetFolder(&f, 16); }, 10001, kFolderChangesTree, "101(4,16)"},
      {"flags: the pending bit and another", [&] { return engine.SetFolderFlags(3, 0x11, 0); }, 10001, kFolderChangesTree, "101(3,4)",
       [&] { EXPECT_EQ(engine.GetFolderFlags(3), 0x11u); EXPECT_EQ(Pending(), (std::vector<UINT>{3})); EXPECT_TRUE(Woken()); }},
      {"another folder pending goes first", [&] { return engine.SetFolderFlags(4, 1, 0); }, 10001, kFolderChangesTree, "101(4,4)",
       [&] { EXPECT_EQ(Pending(), (std::vector<UINT>{4, 3})); EXPECT_TRUE(Woken()); }},
      {"marked again: nothing stored, first again", [&] { return engine.SetFolderFlags(3, 1, 0); }, 10001, kFolderChangesTree, "",
       [&] { EXPECT_EQ(Pending(), (std::vector<UINT>{3, 4})); EXPECT_TRUE(Woken()); }},
      {"a bit cleared", [&] { return engine.SetFolderFlags(3, 0, 0x10); }, 10001, kFolderChangesTree, "101(3,4)",
       [&] { EXPECT_EQ(engine.GetFolderFlags(3), 1u); EXPECT_EQ(Pending(), (std::vector<UINT>{3, 4})); EXPECT_FALSE(Woken()); }},
      {"flags of an unknown folder", [&] { return engine.SetFolderFlags(99, 1, 0); }, 10001, kFolderChangesTree, "",
       [&] { EXPECT_EQ(Pending(), (std::vector<UINT>{3, 4})); EXPECT_FALSE(Woken()); }},
      {"reconnecting", [&] { return engine.ReconnectFolderChildren(); }, 10001, kFolderChangesTree, ""},
      {"a new folder above a root", [&] { added = NewFolder(u"D:\\", dMedium_); return engine.AddFolder(&added); }, 10001,
       "1{2} 2<1{3,4}[1,2] 3<2[3] 4<2 5<10{6} 6<5{7}[4] 7<6[5] 8[6] 9 10{5}", "100(10,0) 101(5,256)",
       [&] { EXPECT_EQ(added.Oid(), 10u); }},
      {"a catalogued place as a record", [&] { found = NewFolder(C(u"Photos\\summer\\"), cMedium_); return engine.AddFolder(&found); },
       10001, "1{2} 2<1{3,4}[1,2] 3<2[3] 4<2 5<10{6} 6<5{7}[4] 7<6[5] 8[6] 9 10{5}", "101(3,0)",
       [&] { EXPECT_EQ(found.Oid(), 3u); EXPECT_EQ(found.Comment(), CString(u"beach days")); }},
      {"a catalogued folder from disk", [&] { return engine.AddFolder(CString(u"D:\\Photos\\SUMMER\\"), id); }, 10520,
       "1{2} 2<1{3,4}[1,2] 3<2[3] 4<2 5<10{6} 6<5{7}[4] 7<6[5] 8[6] 9 10{5}", "", [&] { EXPECT_EQ(id, 6u); }},
      {"a folder not on disk", [&] { return engine.AddFolder(CString(u"D:\\Photos\\Missing\\"), id); }, 16000,
       "1{2} 2<1{3,4}[1,2] 3<2[3] 4<2 5<10{6} 6<5{7}[4] 7<6[5] 8[6] 9 10{5}", "", [&] { EXPECT_EQ(id, 0u); }},
      {"a new folder from disk", [&] { return engine.AddFolder(CString(C(u"Photos\\Autumn\\").c_str()), id); }, 10001,
       "1{2} 2<1{3,4,11}[1,2] 3<2[3] 4<2 5<10{6} 6<5{7}[4] 7<6[5] 8[6] 9 10{5} 11<2", "100(11,0)",
       [&] { EXPECT_EQ(id, 11u); EXPECT_EQ(Folder(11).MediaSerial(), cMedium_.serial); }},
      {"renamed in place: the case of its name", [&] { return engine.MoveFolder(4, CRKURI(C(u"Photos\\WINTER\\"), true), cMedium_.id.GetString(), Serial(cMedium_)); },
       10001, "1{2} 2<1{3,4,11}[1,2] 3<2[3] 4<2 5<10{6} 6<5{7}[4] 7<6[5] 8[6] 9 10{5} 11<2", "102(4,0," + winter + ")",
       [&] { EXPECT_EQ(plat::ToUtf8(Folder(4).URI().WindowsPath()), winterCase); }},
      {"moved under another parent on another drive", [&] { return engine.MoveFolder(4, CRKURI(dWinter, true), dMedium_.id.GetString(), Serial(dMedium_)); },
       10001, moved, "103(4,0," + winterCase + ")"},
      {"renamed under the same parent", [&] { return engine.MoveFolder(4, CRKURI(dSnow, true), dMedium_.id.GetString(), Serial(dMedium_)); },
       10001, moved, "102(4,0," + plat::ToUtf8(dWinter) + ")"},
      {"moving an unknown folder", [&] { return engine.MoveFolder(99, CRKURI(dSnow, true), u"", 0); }, 10020, moved, ""},
      {"removed, its children kept as roots", [&] { return engine.RemoveFolder(2, true); }, 10001,
       "1 3[3] 4<6 5<10{6} 6<5{7,4}[4] 7<6[5] 8[6] 9 10{5} 11",
       // its files' values go (pending, deleted), then each file with its folder's change
       "235(1,1) 235(2,1) 601(1,0) 601(2,0) 205(1,0) 101(2,8) 205(2,0) 101(2,8) "
       "101(3,256) 101(11,256) 101(2,16) 105(2,0)",
       [&] { EXPECT_EQ(engine.GetNumberOfFiles(), 4u); EXPECT_FALSE(engine.FileExists(1)); },
       true},
      {"removed with its sub-folders", [&] { return engine.RemoveFolder(5, false); }, 10001, "1 3[3] 8[6] 9 10 11",
       "235(4,1) 601(4,0) 205(4,0) 101(6,8) 235(5,1) 601(5,0) 205(5,0) 101(7,8) 105(5,0)",
       [&] { EXPECT_EQ(engine.GetNumberOfFiles(), 2u); }, true},
      {"removing an unknown folder", [&] { return engine.RemoveFolder(99, true); }, 10020, "1 3[3] 8[6] 9 10 11", ""},
  });
}

// For each case the write of one folder's row is made to fail. The engine must hand on the error,
// raise no event and leave the pending list empty, so nothing may be announced or queued before
// the store has succeeded.
TEST_F(EngineFolderChanges, AFailedStoreLeavesMemoryAsTheFile) {
  const struct {
    const char* what;
    // The id of the folder whose row cannot be written. In the removal of folder 2, failing at
    // child 4 comes after child 3 has been handled, so that earlier change has to be taken back as
    // well.
    UINT failing;
    std::function<DWORD(CRKEngine5&)> change;
    // False for the move, where just the result, the events and the pending list are compared
    // here. The next test compares memory with the file for moves.
    bool memoryChecked;
  } cases[] = {
      {"flags", 3, [](CRKEngine5& e) { return e.SetFolderFlags(3, 0x10, 0); }, true},
      {"flags with the pending bit", 3, [](CRKEngine5& e) { return e.SetFolderFlags(3, 1, 0); }, true},
      {"removal keeping children: the folder's own store", 2, [](CRKEngine5& e) { return e.RemoveFolder(2, true); }, true},
      {"removal keeping children: the second child's store", 4, [](CRKEngine5& e) { return e.RemoveFolder(2, true); }, true},
      {"a record", 3,
       [](CRKEngine5& e) {
         CRKFolder5 f;
         e.GetFolder(3, &f);
         f.Comment() = u"lost";
         return e.SetFolder(&f, 1);
       },
       true},
      {"a move", 4,
       [this](CRKEngine5& e) {
         return e.MoveFolder(4, CRKURI(std::u16string(u"D:\\Photos\\SUMMER\\Winter\\"), true), dMedium_.id.GetString(),
                             Serial(dMedium_));
       },
       false},
  };
  for (const auto& c : cases) {
    Rebuild();
    {
      // Lives in a block of its own, so that the failure is over before the catalogue is read and
      // compared below.
      catalogtest::FailingWrites failing(Engine().DB(), catalogtest::kChangesFolderTable, c.failing);
      EXPECT_EQ(c.change(Engine()), catalogtest::FailingWrites::Code()) << c.what;
    }
    EXPECT_EQ(Events().Take(), "") << c.what;
    EXPECT_TRUE(Pending().empty()) << c.what;
    if (!c.memoryChecked) continue;
    // Tree, flags and comment must be those of the freshly written catalogue, in which folder 3
    // has no flags and no comment.
    EXPECT_EQ(Tree(), kFolderChangesTree) << c.what;
    EXPECT_EQ(Engine().GetFolderFlags(3), 0u) << c.what;
    EXPECT_EQ(Folder(3).Comment(), CString()) << c.what;
    EXPECT_TRUE(MatchesReopened()) << c.what;
  }
}

// A removal or move whose transaction rolls back after some of its writes
// (each write in turn made to fail) leaves memory as the file holds it.
TEST_F(EngineFolderChanges, RemovalsAndMovesFailingAtEachOfTheirWritesLeaveMemoryAsTheFile) {
  const std::vector<std::pair<const char*, std::function<DWORD(CRKEngine5&)>>> changes = {
      {"RemoveFolder keeping children", [](CRKEngine5& e) { return e.RemoveFolder(2, true); }},
      {"RemoveFolder", [](CRKEngine5& e) { return e.RemoveFolder(5, false); }},
      {"MoveFolder",
       [this](CRKEngine5& e) {
         return e.MoveFolder(4, CRKURI(std::u16string(u"D:\\Photos\\SUMMER\\Winter\\"), true),
                             dMedium_.id.GetString(), Serial(dMedium_));
       }},
  };
  for (const auto& [what, change] : changes) {
    Rebuild();
    // Taken from a trial run and not written down as a number, so the loop still reaches each
    // write when a change comes to need more or fewer of them.
    int writes = 0;
    {
      // With 0 no write fails and the object just counts them. The change must succeed here, or
      // the count would stop short.
      catalogtest::FailingNthWrite counting(Engine().DB(), 0);
      EXPECT_EQ(change(Engine()), 10001u) << what;
      writes = counting.Count();
    }
    // With a count of zero the loop below would not run and the test would pass without testing
    // anything.
    EXPECT_GT(writes, 0) << what;
    for (int n = 1; n <= writes; ++n) {
      // The trial run and each earlier round may have altered the catalogue, so the n-th write
      // means the same only from a fresh start.
      Rebuild();
      {
        catalogtest::FailingNthWrite failing(Engine().DB(), n);
        // The result is left open. What is asked is that memory and file agree afterwards,
        // whichever state they hold.
        change(Engine());
      }
      EXPECT_TRUE(MatchesReopened()) << what << ", write " << n << " of " << writes << " failing";
    }
  }
}

// Every change on a database whose write lock another process holds (the
// engine waits one second) and on a read-only one.
TEST_F(EngineFolderChanges, ChangesThatCannotWriteChangeNothing) {
  // Each change has to get as far as writing. Without this directory the path form of AddFolder
  // would stop at 16000, and folder 4 is the one touched because its time on disk differs from the
  // stored one; touching folder 3 would write nothing and succeed.
  std::filesystem::create_directories(Dir().Posix("cat/Photos/Autumn"));
  const std::vector<std::pair<const char*, std::function<DWORD(CRKEngine5&)>>> changes = {
      {"SetFolder", [](CRKEngine5& e) { CRKFolder5 f; e.GetFolder(4, &f); f.Comment() = u"x"; return e.SetFolder(&f, 0); }},
      {"SetFolderFlags", [](CRKEngine5& e) { return e.SetFolderFlags(3, 1, 0); }},
      {"TouchFolder", [](CRKEngine5& e) { return e.TouchFolder(4); }},
      {"AddFolder (record)", [this](CRKEngine5& e) { CRKFolder5 f = NewFolder(u"D:\\", dMedium_); return e.AddFolder(&f); }},
      {"AddFolder (path)", [this](CRKEngine5& e) { UINT id = 0; return e.AddFolder(CString(C(u"Photos\\Autumn\\").c_str()), id); }},
      {"RemoveFolder keeping children", [](CRKEngine5& e) { return e.RemoveFolder(2, true); }},
      {"RemoveFolder", [](CRKEngine5& e) { return e.RemoveFolder(5, false); }},
      {"MoveFolder", [this](CRKEngine5& e) { return e.MoveFolder(4, CRKURI(C(u"Photos\\Spring\\"), true), cMedium_.id.GetString(), Serial(cMedium_)); }},
  };
  {
    Reopen(false, 1);
    // Each change waits a tenth of a second for the lock the other program keeps.
    plat::sq::SetBusyTimeForTesting(Engine().DB(), 100);
    // The insert makes the other process a writer. SQLite allows one writer at a time for the
    // whole database, so the changes are blocked whichever table the insert names.
    testsupport::SQLiteWriteLock lock(Dir().Posix("folders.rkd5"),
                                      "INSERT INTO b4trkc1 (oid, ts, bdata) VALUES (99, 0, x'00')");
    // Without the lock the changes would go through and the failures below would mislead, so the
    // test ends here.
    ASSERT_TRUE(lock.Held());
    // All changes run on the same catalogue without a rebuild, so each one must leave it untouched
    // for the next to start from the same tree.
    for (const auto& [what, change] : changes) EXPECT_EQ(change(Engine()), 10000u) << what;
    EXPECT_EQ(Engine().ReconnectFolderChildren(), 10000u);
    EXPECT_EQ(Tree(), kFolderChangesTree);
    EXPECT_EQ(Events().Take(), "");
    // SetFolderFlags was asked to mark folder 3 as pending. Neither the list nor the flags in
    // memory may show it, since the mark was not stored.
    EXPECT_TRUE(Pending().empty());
    EXPECT_EQ(Engine().GetFolderFlags(3), 0u);
    EXPECT_TRUE(MatchesReopened());
  }
  // The block above has ended, so the other process no longer holds the lock, and what fails from
  // here on fails because the database is opened read-only.
  Reopen(true);
  // A read-only database gives 10501, a locked one 10000, so a caller can tell a lasting refusal
  // from one that may pass.
  for (const auto& [what, change] : changes) EXPECT_EQ(change(Engine()), 10501u) << what;
  EXPECT_EQ(Tree(), kFolderChangesTree);
  EXPECT_EQ(Events().Take(), "");
}

// The engine takes a plain function pointer, so what the callback sees has to be kept in static
// members. They outlive a test, which must set the count back before using it.
struct FolderHeartbeats {
  static inline int calls = 0;
  static inline UINT major = 0, minor = 0;
  static inline DWORD_PTR value = 0;
  // Keeps the values of the latest call only; the count tells how many there were.
  static int Callback(VXEvent* event, DWORD_PTR userValue) {
    ++calls;
    major = event->Major();
    minor = event->Minor();
    value = userValue;
    return 1;
  }
};

TEST_F(EngineFolderChanges, RemovalGivesARunningScanAHeartbeatEveryFiveSeconds) {
  CRKEngine5& engine = Engine();
  FolderHeartbeats::calls = 0;
  // The 77 is handed back to the callback unchanged, which is checked at the end.
  engine.SetScanProgressForTesting(&FolderHeartbeats::Callback, 77);
  // The clock is set by hand. The call at 10000 starts the interval; at 15000 exactly 5000 ms have
  // passed, which is not yet more than 5000; at 15001 it is. The order of the folders matters as
  // well: 4 lies under 2 and has to be removed before it.
  const struct {
    ULONGLONG tick;
    UINT folder;
    int calls;
  } cases[] = {
      {10000, 5, 1},  // three folders walked: one call, then not again within the interval
      {15000, 4, 0},  // exactly 5000 ms later: not yet
      {15001, 2, 1},
  };
  for (const auto& c : cases) {
    engine.SetTickCountForTesting(c.tick);
    // Set back for each removal, so the expected number is that of one case and not a running
    // total.
    FolderHeartbeats::calls = 0;
    EXPECT_EQ(engine.RemoveFolder(c.folder, false), 10001u) << c.folder;
    EXPECT_EQ(FolderHeartbeats::calls, c.calls) << c.folder;
  }
  EXPECT_EQ(FolderHeartbeats::major, 110u);
  EXPECT_EQ(FolderHeartbeats::minor, 0u);
  EXPECT_EQ(FolderHeartbeats::value, 77u);
  // Detaches the callback and the set time, so that nothing the engine does afterwards reaches the
  // static members.
  engine.SetScanProgressForTesting(nullptr, 0);
  engine.SetTickCountForTesting(0);
}

}  // namespace
