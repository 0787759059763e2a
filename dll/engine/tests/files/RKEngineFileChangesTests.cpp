// Files through the engine on a database made by Create and opened as the
// program opens it: look-ups (one record or many at once), adding, removing
// with every kind of dependent data, renaming, moving and copying over
// same-named files, each checked in memory, against the events and against
// the reopened file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dll/engine/tests/support/EngineFilesTestSupport.h"
#include "dll/engine/tests/support/CatalogChangesSupport.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/caches/RKCacheManager.h"
#include "dll/engine/tests/support/TimelineTestSupport.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKGroup5.h"
#include "win32/OleDateTime.h"
#include "win32/TimeZone.h"

namespace {

using filestest::FilesDatabase;
using FileChangesSeen = filestest::Seen;

TEST(EngineFiles, LookUpsAnswerFromTheCatalogue) {
  FilesDatabase db;
  CRKEngine5& engine = db.Engine();
  const UINT b = db.Id(u"b.jpg", db.Files());
  ASSERT_NE(b, 0u);
  std::vector<UINT> all;
  ASSERT_EQ(engine.GetFiles(all), 10001u);
  EXPECT_EQ(all.size(), 5u);
  CRKCatFile5 record;
  EXPECT_EQ(engine.GetFile(b, &record), 10001u);
  EXPECT_EQ(record.Properties().Name, u"b.jpg");
  EXPECT_NE(record.Properties().Ltid, GUID_NULL);
  EXPECT_EQ(engine.GetFile(CString(u"B.JPG"), CRKEngine5::SInFolder{db.Files()}), b);
  EXPECT_EQ(engine.GetFile(CString(db.Folder().Win(u"files\\b.jpg").c_str()), 0), b);
  EXPECT_EQ(engine.GetFile(CString(db.Folder().Win(u"nowhere\\b.jpg").c_str()), 0), 0u);
  EXPECT_EQ(engine.GetFileFolder(b), db.Files());
  EXPECT_EQ(engine.GetFileFolder(999), 0u);
  CRKURI location;
  EXPECT_EQ(engine.GetFileURI(b, location), 10001u);
  EXPECT_EQ(location.WindowsPath(), db.Folder().Win(u"files\\b.jpg"));
  DWORD crc = 1;
  EXPECT_EQ(engine.GetFileCRC(999, crc), 10020u);
  EXPECT_EQ(engine.GetFileCRC(b, crc), 10001u);
  EXPECT_EQ(crc, 0u);
  // No plug-in manager knows the extension.
  UINT format = 7;
  CString formatClass(u"x");
  EXPECT_EQ(engine.GetFilePIMFormatID(b, format, formatClass), 10000u);
  EXPECT_EQ(format, 0u);
  EXPECT_TRUE(formatClass.IsEmpty());
  EXPECT_EQ(engine.GetFilePIMFormatID(999, format, formatClass), 10020u);
  EXPECT_TRUE(engine.GetPlugInFileClass(b).IsEmpty());
  CBitVector jpegs;
  engine.GetFilesForExt(CString(u".jpg"), jpegs);
  EXPECT_EQ(jpegs.Count(), 5u);
}

TEST(EngineFiles, RecordsOfManyIdsComeInTheirOrderWithoutTheUnknownOnes) {
  FilesDatabase db;
  CRKEngine5& engine = db.Engine();
  const UINT b = db.Id(u"b.jpg", db.Files()), d = db.Id(u"c.jpg", db.Files());
  ASSERT_NE(b, 0u);
  ASSERT_NE(d, 0u);
  struct Case {
    const char* what;
    std::vector<UINT> ids;
    std::vector<UINT> found;
  };
  const Case cases[] = {
      {"in the order given", {d, b}, {d, b}},
      {"unknown ids left out", {999, b, 0, d, 998}, {b, d}},
      {"an id twice, twice", {b, b}, {b, b}},
      {"none", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<CRKCatFile5> records(3);  // what was there before goes
    ASSERT_EQ(engine.GetFileRecords(c.ids, records), 10001u);
    std::vector<UINT> found;
    for (const CRKCatFile5& record : records) {
      found.push_back(record.Oid());
      CRKCatFile5 single;
      ASSERT_EQ(engine.GetFile(record.Oid(), &single), 10001u);
      EXPECT_EQ(record.Properties().Name, single.Properties().Name);
      EXPECT_EQ(record.Properties().FolderId, single.Properties().FolderId);
      EXPECT_EQ(record.Properties().Ltid, single.Properties().Ltid);
    }
    EXPECT_EQ(found, c.found);
  }
}

TEST(EngineFiles, AddingANewNameAddsAndAKnownNameUpdates) {
  FilesDatabase db;
  CRKEngine5& engine = db.Engine();
  CRKCatFile5 added(CString(u"e.jpg"), 0, db.Files());
  ASSERT_EQ(engine.AddFile(&added), 10001u);
  ASSERT_NE(added.Oid(), 0u);
  EXPECT_EQ(db.Events({200, 201, 101}), (FileChangesSeen{{10000, 200, added.Oid(), db.Files()}, {10000, 101, db.Files(), 8}}));

  db.Queue().Forget();
  CRKCatFile5 again(CString(u"E.JPG"), 0, db.Files());
  again.Properties().Width = 640;
  ASSERT_EQ(engine.AddFile(&again), 10001u);
  EXPECT_EQ(again.Oid(), added.Oid());
  EXPECT_EQ(db.Events({200, 201, 101}), (FileChangesSeen{{10000, 201, added.Oid(), 0}, {10000, 101, db.Files(), 8}}));

  CRKCatFile5 lost(CString(u"f.jpg"), 0, 4242);
  EXPECT_EQ(engine.AddFile(&lost), 10510u);
  // Added, then updated: both are in the history.
  engine.FileHistory()->Flush(false);
  db.Reopen();
  CRKCatFile5 read;
  ASSERT_EQ(db.Engine().GetFile(added.Oid(), &read), 10001u);
  EXPECT_EQ(read.Properties().Width, 640u);
  EXPECT_EQ(db.Stored(added.Oid()), (std::vector<std::string>{"file", "history"}));
}

TEST(EngineFiles, RemovingAFileTakesEveryKindOfItsDataAlong) {
  FilesDatabase db;
  CRKEngine5& engine = db.Engine();
  const UINT a = db.Id(u"a.jpg", db.Files());
  const UINT b = db.Id(u"b.jpg", db.Files());
  db.GiveEverything(a);
  db.GiveEverything(b);
  const std::vector<std::string> everything{"file",     "thumb",  "transforms", "history", "annotation",
                                            "attribute", "metadata", "visual",  "bookmark", "cache"};
  ASSERT_EQ(db.Stored(a), everything);

  db.Queue().Forget();
  ASSERT_EQ(engine.RemoveFile(a, true, true), 10001u);
  EXPECT_FALSE(engine.FileExists(a));
  EXPECT_FALSE(engine.HasThumb(a));
  EXPECT_EQ(db.Events({205}), (FileChangesSeen{{10000, 205, a, 0}}));
  EXPECT_TRUE(db.Stored(a).empty());
  // A file without transforms loses its visual-query data too.
  const UINT c = db.Id(u"c.jpg", db.Files());
  db.GiveVisualQuery(c);
  db.GiveThumb(c, 3);
  ASSERT_EQ(engine.RemoveFile(c, true, true), 10001u);
  EXPECT_TRUE(db.Stored(c).empty());
  // Without metadata the values stay (the folder removal deletes them later).
  ASSERT_EQ(engine.RemoveFiles({b, 999}, false), 10001u);
  EXPECT_EQ(db.Stored(b), std::vector<std::string>{"metadata"});

  db.Reopen();
  EXPECT_FALSE(db.Engine().FileExists(a));
  EXPECT_FALSE(db.Engine().FileExists(b));
  EXPECT_TRUE(db.Stored(a).empty());
  EXPECT_EQ(db.Engine().GetNumberOfFiles(), 2u);
}

TEST(EngineFiles, RemovingAFolderRemovesItsFilesWithTheirData) {
  FilesDatabase db;
  CRKEngine5& engine = db.Engine();
  const UINT a = db.Id(u"a.jpg", db.Other());
  const UINT d = db.Id(u"d.jpg", db.Other());
  db.GiveEverything(a);
  db.GiveMetadata(d, u"kept?");
  ASSERT_EQ(engine.RemoveFolder(db.Other(), false), 10001u);
  EXPECT_TRUE(db.Stored(a).empty());
  EXPECT_TRUE(db.Stored(d).empty());
  db.Reopen();
  EXPECT_FALSE(db.Engine().FolderExists(db.Other()));
  EXPECT_EQ(db.Engine().GetNumberOfFiles(), 3u);
}

// A list whose second file cannot be deleted: the first stays removed in
// memory and in the file, the rest stay in both.
TEST(EngineFiles, RemovingAListKeepsTheFilesRemovedBeforeAFailure) {
  FilesDatabase db;
  CRKEngine5& engine = db.Engine();
  const UINT a = db.Id(u"a.jpg", db.Files());
  const UINT b = db.Id(u"b.jpg", db.Files());
  const UINT c = db.Id(u"c.jpg", db.Files());
  {
    catalogtest::FailingWrites failing(engine.DB(), catalogtest::kChangesFileTable, b);
    EXPECT_EQ(engine.RemoveFiles({a, b, c}, true), catalogtest::FailingWrites::Code());
  }
  EXPECT_FALSE(engine.FileExists(a));
  EXPECT_TRUE(engine.FileExists(b));
  EXPECT_TRUE(engine.FileExists(c));
  db.Reopen();
  EXPECT_FALSE(db.Engine().FileExists(a));
  EXPECT_TRUE(db.Engine().FileExists(b));
  EXPECT_TRUE(db.Engine().FileExists(c));
  EXPECT_EQ(db.Engine().GetNumberOfFiles(), 4u);
}

TEST(EngineFiles, RenamingKeepsTheOldNameInItsEventAndHistory) {
  FilesDatabase db;
  CRKEngine5& engine = db.Engine();
  const UINT c = db.Id(u"c.jpg", db.Files());
  ASSERT_EQ(engine.RenameFile(c, u"c2.png", true), 10001u);
  EXPECT_EQ(db.Events({202}), (FileChangesSeen{{10000, 202, c, 0}}));
  EXPECT_EQ(engine.RenameFile(999, u"x.jpg", true), 10020u);
  db.Reopen();
  CRKCatFile5 read;
  ASSERT_EQ(db.Engine().GetFile(c, &read), 10001u);
  EXPECT_EQ(read.Properties().Name, u"c2.png");
  EXPECT_EQ(read.Properties().Format, 0u);
  EXPECT_EQ(db.Engine().GetFile(CString(u"c.jpg"), CRKEngine5::SInFolder{db.Files()}), 0u);
}

// What a file keeps after it was moved or copied over the same-named file
// "other\d.jpg": the source "files\a.jpg" has a thumbnail, history, an
// annotation, metadata, visual-query data, an attribute, a bookmark and the
// category "Src"; the replaced file an attribute and the category "Rep".
struct SOverCase {
  const char* what;
  bool move;
  bool keepReplacedData;
  ULONG flags;
  std::vector<std::string> stored;
  std::vector<std::u16string> groups;
};

TEST(EngineFiles, MovingAndCopyingOverASameNamedFileKeepWhatTheirSwitchesSay) {
  const std::vector<std::string> all{"file",     "thumb",  "history", "annotation",
                                     "attribute", "metadata", "visual",  "bookmark"};
  const std::vector<std::string> noMarks{"file", "thumb", "history", "annotation", "attribute", "metadata", "visual"};
  const std::vector<SOverCase> cases = {
      // The moved file keeps its own data; with keepReplacedData the replaced
      // file's categories, attributes and annotations (it has none) take the
      // place of the moved file's, and its collections are added.
      {"move", true, false, 0, all, {u"Src"}},
      {"move keeping", true, true, 0, {"file", "thumb", "history", "attribute", "metadata", "visual", "bookmark"},
       {u"Rep"}},
      // A copy over a file takes the source's thumbnail, history, metadata
      // and attributes (not with 0x40), collections and categories only with
      // 0x1000 (categories not with 0x80).
      {"copy", false, false, 0, noMarks, {}},
      {"copy 0x40", false, false, 0x40, {"file", "thumb", "history", "annotation", "visual"}, {}},
      {"copy 0x1000", false, false, 0x1000, all, {u"Src"}},
      {"copy 0x1000 0x80", false, false, 0x1080, all, {}},
  };
  for (const SOverCase& c : cases) {
    SCOPED_TRACE(c.what);
    FilesDatabase db;
    CRKEngine5& engine = db.Engine();
    const UINT source = db.Id(u"a.jpg", db.Files());
    const UINT replaced = db.Id(u"d.jpg", db.Other());
    db.GiveThumb(source, 1);
    db.GiveHistory(source, 2);
    db.GiveAnnotation(source);
    db.GiveMetadata(source, u"source");
    db.GiveVisualQuery(source);
    db.GiveAttribute(source, u"source");
    db.GiveBookmark(source);
    db.GiveAttribute(replaced, u"replaced");
    std::map<UINT, std::u16string> names;
    for (const auto& [name, file] : {std::pair{u"Src", source}, std::pair{u"Rep", replaced}}) {
      CRKGroup5 group;
      group.Name() = name;
      ASSERT_EQ(engine.AddGroup(&group, false), 10001u);
      ASSERT_EQ(engine.AddGroupFiles(group.Oid(), file, false, 0), 10001u);
      names[group.Oid()] = name;
    }

    db.Queue().Forget();
    UINT out = 0;
    if (c.move) {
      ASSERT_EQ(engine.MoveFileW(source, db.Other(), out, u"d.jpg", c.keepReplacedData, true), 10001u);
      EXPECT_EQ(out, source);
      EXPECT_EQ(db.Events({203}), (FileChangesSeen{{10000, 203, source, db.Other()}}));
    } else {
      ASSERT_EQ(engine.CopyFileW(source, db.Other(), out, u"d.jpg", c.flags), 10001u);
      EXPECT_NE(out, source);
      // The replaced file's place: 201, never 200.
      EXPECT_TRUE(db.Events({200}).empty());
      const FileChangesSeen changed = db.Events({201});
      EXPECT_NE(std::find(changed.begin(), changed.end(), catalogtest::SeenEvent{10000, 201, out, 0}), changed.end());
    }
    EXPECT_FALSE(engine.FileExists(replaced));
    EXPECT_EQ(db.Id(u"d.jpg", db.Other()), out);
    db.Reopen();
    EXPECT_EQ(db.Stored(out), c.stored);
    std::vector<UINT> groups;
    db.Engine().GetFileGroups(out, groups, false, false);
    std::vector<std::u16string> held;
    for (UINT group : groups)
      if (names.count(group)) held.push_back(names[group]);
    EXPECT_EQ(held, c.groups);
  }
}

// "files\a.jpg", "b.jpg" and "c.jpg" moved to "other" one after another,
// the row of b refused: a takes the place of the a.jpg there, b stays with
// a failure, c arrives. Each move keeps its own outcome, raising its
// folders' changes and its move and writing its history as it succeeds;
// inside a caller's transaction that commits the outcome is the same, and
// one that rolls back leaves memory as the file then holds it: as before.
TEST(EngineFiles, MovesOnTheirOwnOrInACallersTransactionKeepEachFilesOutcome) {
  enum Caller { eNone, eCommits, eRollsBack };
  const struct {
    const char* what;
    Caller caller;
  } cases[] = {
      {"each move on its own", eNone},
      {"in a caller's transaction that commits", eCommits},
      {"in a caller's transaction that rolls back", eRollsBack},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FilesDatabase db;
    CRKEngine5& engine = db.Engine();
    const UINT a = db.Id(u"a.jpg", db.Files());
    const UINT b = db.Id(u"b.jpg", db.Files());
    const UINT cFile = db.Id(u"c.jpg", db.Files());
    const UINT replaced = db.Id(u"a.jpg", db.Other());
    const UINT d = db.Id(u"d.jpg", db.Other());
    const std::u16string when = u" WHEN NEW.oid=" + plat::FromUtf8(std::to_string(b));
    ASSERT_EQ(engine.DB().Execute(CString((u"CREATE TRIGGER moves_refuse_insert BEFORE INSERT ON b4trkc3" + when +
                                           u" BEGIN SELECT RAISE(ABORT, 'refused'); END; " +
                                           u"CREATE TRIGGER moves_refuse_update BEFORE UPDATE ON b4trkc3" + when +
                                           u" BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                                              .c_str())),
              0);
    CString formerA, formerC;
    {
      CRKURI location;
      ASSERT_EQ(engine.GetFileURI(a, location), 10001u);
      formerA = CString(location.WindowsPath().c_str());
      ASSERT_EQ(engine.GetFileURI(cFile, location), 10001u);
      formerC = CString(location.WindowsPath().c_str());
    }
    {
      CSQLiteTransaction caller(&engine.DB(), false, u"caller", __LINE__);
      if (c.caller != eNone) ASSERT_TRUE(caller.BeginTrans());
      std::vector<bool> succeeded;
      for (UINT file : {a, b, cFile}) {
        UINT out = 0;
        succeeded.push_back(engine.MoveFileW(file, db.Other(), out, nullptr, false, true) == 10001u);
        EXPECT_EQ(out, file);
      }
      EXPECT_EQ(succeeded, (std::vector<bool>{true, false, true}));
      if (c.caller == eCommits) ASSERT_TRUE(caller.Commit());
      if (c.caller == eRollsBack) ASSERT_TRUE(caller.Rollback());
    }
    // The events are raised as each move succeeds, whatever the caller does
    // after. A folder's new time (101 with 128) follows the clock, not the moves.
    FileChangesSeen seen = db.Events({101, 203, 205});
    std::erase_if(seen, [](const catalogtest::SeenEvent& e) { return e.code == 101 && e.data2 != 8; });
    EXPECT_EQ(seen, (FileChangesSeen{{10000, 205, replaced, 0},
                                     {10000, 101, db.Other(), 8},
                                     {10000, 101, db.Files(), 8},
                                     {10000, 101, db.Other(), 8},
                                     {10000, 203, a, db.Other()},
                                     {10000, 101, db.Files(), 8},
                                     {10000, 101, db.Other(), 8},
                                     {10000, 203, cFile, db.Other()}}));
    ASSERT_EQ(engine.DB().Execute(u"DROP TRIGGER moves_refuse_insert; DROP TRIGGER moves_refuse_update;"), 0);
    const bool kept = c.caller != eRollsBack;
    const std::map<UINT, UINT> folders{{a, kept ? db.Other() : db.Files()},
                                       {b, db.Files()},
                                       {cFile, kept ? db.Other() : db.Files()},
                                       {replaced, kept ? 0u : db.Other()},
                                       {d, db.Other()}};
    for (const bool reopened : {false, true}) {
      SCOPED_TRACE(reopened ? "reopened" : "in memory");
      for (const auto& [file, folder] : folders) EXPECT_EQ(db.Engine().GetFileFolder(file), folder) << file;
      if (!kept) continue;
      // One history entry of each move, titled with the path the file left.
      db.Engine().FileHistory()->Flush(false);
      for (const auto& [file, former] : {std::pair{a, formerA}, std::pair{cFile, formerC}}) {
        std::vector<CRKFileHistoryEvent> events;
        ASSERT_TRUE(db.Engine().FileHistory()->GetHistory(file, events, false, nullptr));
        std::vector<std::pair<UINT, CString>> moves;
        for (const CRKFileHistoryEvent& event : events)
          if (event.Data().type == CRKFileHistoryEvent::eMoved)
            moves.emplace_back(event.Data().oid2, event.Data().title);
        EXPECT_EQ(moves, (std::vector<std::pair<UINT, CString>>{{file, former}})) << file;
      }
      if (!reopened) db.Reopen();
    }
  }
}

// A copy's record holds its last cache update from its first store. What
// the copy leaves must be what the catalogue's copy followed by the data
// steps (which stamp the record with a store of its own) leaves: the same
// events in the same order, the stamped record, the target folder touched
// now (not at its disk time), the same timeline, in or outside a slice.
TEST(EngineFiles, ACopyStampedInItsFirstStoreLeavesWhatAStampedCopyLeaves) {
  struct SCase {
    const char* what;
    const char16_t* name;
    bool transforms;
    bool cacheImage;
    bool slice;
  } const cases[] = {
      {"a new name", u"z.jpg", false, false, false},
      {"with transforms and a cache image", u"z.jpg", true, true, false},
      {"over a file", u"d.jpg", false, true, false},
      {"in a slice", u"z.jpg", false, false, true},
      {"over a file in a slice", u"d.jpg", true, true, true},
  };
  struct SResult {
    UINT copy = 0;
    FileChangesSeen events;
    CRKCatFile5 record;
    DATE folderTime = 0;
    std::string timeline;
    std::vector<std::string> stored;
    bool cacheImage = false;
  };
  const auto run = [](const SCase& c, bool reference, DATE before) {
    SResult out;
    FilesDatabase db;
    CRKEngine5& engine = db.Engine();
    // The queue's workers make the fixture's thumbnails in the background's
    // time, in batches as the machine allows: none run while the two copies
    // are compared event by event.
    CRKEngineUpdateQueue& background = engine.UpdateQueue();
    EXPECT_EQ(background.Stop(), 10001u);
    background.SetStartsWorkersForTesting(false);
    EXPECT_EQ(background.Start(), 10001u);
    const UINT source = db.Id(u"a.jpg", db.Files());
    if (c.transforms) db.GiveTransforms(source);
    if (c.cacheImage) {
      db.GiveCacheImage(source);
      // The copy's sub-folder, which a copy of the image does not make.
      for (UINT id = 1; id < 100; ++id)
        std::filesystem::create_directories(
            plat::ToPosixPath(std::u16string(engine.CacheManager()->GetFileFolder(id, false).GetString())).value());
    }
    // A disk time far back: a folder read from the disk shows it.
    std::filesystem::last_write_time(db.Folder().Posix("other"),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    // The history's writer commits the fixture's rows on its own thread:
    // the sets the copy calculates must not depend on when.
    engine.FileHistory()->Flush(false);
    db.Queue().Forget();
    {
      CSQLiteTransaction transaction(&engine.DB(), false, u"copy", __LINE__);
      EXPECT_TRUE(transaction.BeginTrans(false, false));
      std::optional<CRKCatalogSlice> slice;
      if (c.slice) slice.emplace(&engine.Catalog(), true);
      if (!reference) {
        EXPECT_EQ(engine.CopyFileW(source, db.Other(), out.copy, c.name, 0), 10001u);
      } else {
        const UINT replaced = db.Id(c.name, db.Other());
        if (replaced) EXPECT_EQ(engine.RemoveFile(replaced, true, true), 10001u);
        EXPECT_EQ(engine.Catalog().CopyFileW(source, db.Other(), out.copy, CString(c.name)), 10001u);
        EXPECT_EQ(engine.CopyFileData(source, out.copy, replaced != 0, 0), 10001u);
      }
      if (slice) EXPECT_EQ(slice->Write(), 10001u);
      EXPECT_TRUE(transaction.Commit());
    }
    // The cache says it is busy whenever it counts its statistics, on its
    // own thread's time: that signal is no event of the copy.
    for (const catalogtest::SeenEvent& e : db.Queue().Seen())
      if (e.group != CRKCacheManager::kEventGroup || e.code != CRKCacheManager::eEventBusy) out.events.push_back(e);
    db.Reopen();
    EXPECT_EQ(db.Engine().Catalog().LookupFile(out.copy, out.record), 10001u);
    CRKFolder5 folder;
    EXPECT_EQ(db.Engine().Catalog().LookupFolder(db.Other(), folder), 10001u);
    out.folderTime = folder.LastUpdate();
    out.timeline = timelinetest::MemoryText(*db.Engine().Timeline());
    EXPECT_EQ(out.timeline, timelinetest::TableText(db.Engine().DB()));
    out.stored = db.Stored(out.copy);
    out.cacheImage = db.HasCacheImage(out.copy);
    EXPECT_GE(out.record.Properties().LastCacheUpdate, before);
    EXPECT_GE(out.folderTime, before);
    return out;
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    SYSTEMTIME now{};
    GetSystemTime(&now);
    const DATE before = COleDateTime(now).m_dt;
    const SResult copied = run(c, false, before);
    const SResult reference = run(c, true, before);
    EXPECT_EQ(copied.copy, reference.copy);
    EXPECT_EQ(copied.events, reference.events);
    EXPECT_EQ(copied.record.Properties().Name, reference.record.Properties().Name);
    EXPECT_EQ(copied.record.Properties().FolderId, reference.record.Properties().FolderId);
    EXPECT_EQ(copied.timeline, reference.timeline);
    EXPECT_EQ(copied.stored, reference.stored);
    EXPECT_EQ(copied.cacheImage, c.cacheImage);
    EXPECT_EQ(reference.cacheImage, c.cacheImage);
  }
}

TEST(EngineFiles, CopyingIntoItsOwnFolderNeedsAnotherName) {
  FilesDatabase db;
  CRKEngine5& engine = db.Engine();
  const UINT a = db.Id(u"a.jpg", db.Files());
  UINT out = 0;
  EXPECT_EQ(engine.CopyFileW(a, 0, out, u"a.jpg", 0), 10123u);
  EXPECT_EQ(engine.CopyFileW(999, 0, out, u"z.jpg", 0), 10000u);
  EXPECT_EQ(engine.CopyFileW(a, 0, out, nullptr, 0), 10000u);
  EXPECT_TRUE(db.Events({200, 201}).empty());
  EXPECT_EQ(engine.CopyFileW(a, 0, out, u"A.jpg", 0), 10123u);
  ASSERT_EQ(engine.CopyFileW(a, 0, out, u"a2.jpg", 0x200), 10001u);
  EXPECT_EQ(db.Events({200}), (FileChangesSeen{{10000, 200, out, 0}}));
  db.Reopen();
  EXPECT_EQ(db.Engine().GetFileFolder(out), db.Files());
  EXPECT_EQ(db.Stored(out), (std::vector<std::string>{"file", "history"}));
}

TEST(EngineFiles, TouchingAListWhoseLastFileIsUnknownCommitsNothing) {
  FilesDatabase db;
  CRKEngine5& engine = db.Engine();
  const UINT a = db.Id(u"a.jpg", db.Files());
  const UINT b = db.Id(u"b.jpg", db.Files());
  EXPECT_EQ(engine.TouchFiles({a, b}, true), 10001u);
  CRKCatFile5 record;
  ASSERT_EQ(engine.GetFile(a, &record), 10001u);
  const DATE touched = record.Properties().LastUpdated;
  EXPECT_NE(touched, 0.0);
  EXPECT_EQ(engine.TouchFiles({a, 999}, false), 10020u);
  EXPECT_EQ(engine.TouchFile(999, false), 10020u);
  EXPECT_EQ(engine.TouchFile(b, true), 10001u);
}

}  // namespace

namespace {

// Each change of files, with the write lock held by another connection.
TEST(EngineFilesLocked, EveryChangeGives10000AndLeavesMemoryAndFileAlone) {
  FilesDatabase db;
  const UINT a = db.Id(u"a.jpg", db.Files());
  const UINT b = db.Id(u"b.jpg", db.Files());
  db.GiveThumb(a, 1);
  db.GiveTransforms(a);
  db.ReconnectWaiting(100);
  CRKEngine5& engine = db.Engine();
  CRKSQLite other;
  ASSERT_EQ(other.Open(db.Path().GetString(), 1, false, true, true, 0), 0);
  CSQLiteTransaction held(&other, false, u"held", __LINE__);
  ASSERT_TRUE(held.BeginTrans(false, false));

  auto memory = [&] {
    std::vector<std::string> out;
    std::vector<UINT> files;
    engine.Catalog().GetFiles(files);
    for (UINT id : files) {
      CRKCatFile5 record;
      engine.Catalog().LookupFile(id, record);
      out.push_back(plat::ToUtf8(record.Properties().Name.GetString()) + "@" +
                    std::to_string(record.Properties().FolderId));
    }
    return out;
  };
  const std::vector<std::string> before = memory();
  CRKCatFile5 record;
  ASSERT_EQ(engine.Catalog().LookupFile(b, record), 10001u);
  record.Properties().Width = 99;
  CRKCatFile5 added(CString(u"new.jpg"), 0, db.Files());
  CRKFileTransform5 transforms;
  transforms.Mirror(false);
  UINT out = 0;
  const struct {
    const char* what;
    std::function<DWORD()> change;
  } changes[] = {
      {"SetFile", [&] { return engine.SetFile(&record, true, 64); }},
      {"AddFile", [&] { return engine.AddFile(&added); }},
      {"RemoveFile", [&] { return engine.RemoveFile(a, true, true); }},
      {"RemoveFiles", [&] { return engine.RemoveFiles({a, b}, true); }},
      {"TouchFiles", [&] { return engine.TouchFiles({a, b}, true); }},
      {"RenameFile", [&] { return engine.RenameFile(a, u"renamed.jpg", true); }},
      {"MoveFileW", [&] { return engine.MoveFileW(a, db.Other(), out, nullptr, true, true); }},
      {"CopyFileW", [&] { return engine.CopyFileW(a, db.Other(), out, u"copy.jpg", 0); }},
      {"CopyFileData", [&] { return engine.CopyFileData(a, b, false, 0); }},
      {"CopyFileGroups", [&] { return engine.CopyFileGroups(a, {b}, false, false); }},
      {"CopyThumb", [&] { return engine.CopyThumb(a, b); }},
      {"SetFileTransforms", [&] { return engine.SetFileTransforms(b, &transforms, true); }},
  };
  for (const auto& c : changes) {
    db.Queue().Forget();
    EXPECT_EQ(c.change(), 10000u) << c.what;
    EXPECT_EQ(memory(), before) << c.what;
    EXPECT_TRUE(db.Events({200, 201, 202, 203, 205, 235, 240, 301, 302}).empty()) << c.what;
  }
  held.Rollback();
  other.Close();
  db.Reopen();
  EXPECT_EQ(db.Stored(a), (std::vector<std::string>{"file", "thumb", "transforms", "history"}));
  EXPECT_EQ(db.Stored(b), (std::vector<std::string>{"file", "history"}));
  CRKCatFile5 read;
  ASSERT_EQ(db.Engine().GetFile(b, &read), 10001u);
  EXPECT_EQ(read.Properties().Width, 0u);
}

}  // namespace

namespace {

TEST(EngineFiles, CopyingCategoriesReplacesTheTargetsAndTellsTheSourcesCategories) {
  FilesDatabase db;
  CRKEngine5& engine = db.Engine();
  const UINT a = db.Id(u"a.jpg", db.Files());
  const UINT b = db.Id(u"b.jpg", db.Files());
  const UINT c = db.Id(u"c.jpg", db.Files());
  std::vector<UINT> groups;
  for (const char16_t* name : {u"One", u"Two", u"Other"}) {
    CRKGroup5 group;
    group.Name() = name;
    ASSERT_EQ(engine.AddGroup(&group, false), 10001u);
    groups.push_back(group.Oid());
  }
  ASSERT_EQ(engine.AddGroupFiles(groups[0], a, false, 0), 10001u);
  ASSERT_EQ(engine.AddGroupFiles(groups[1], a, false, 0), 10001u);
  ASSERT_EQ(engine.AddGroupFiles(groups[2], b, false, 0), 10001u);
  db.Queue().Forget();
  ASSERT_EQ(engine.CopyFileGroups(a, {a, b, c}, false, false), 10001u);
  EXPECT_EQ(db.Events({501}), (FileChangesSeen{{10000, 501, groups[0], 0}, {10000, 501, groups[1], 0}}));
  db.Reopen();
  for (UINT file : {a, b, c}) {
    std::vector<UINT> held;
    ASSERT_EQ(db.Engine().GetFileGroups(file, held, false, false), 10001u);
    EXPECT_EQ(held, (std::vector<UINT>{groups[0], groups[1]})) << file;
  }
}

}  // namespace
