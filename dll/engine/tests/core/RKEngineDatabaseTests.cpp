// A database file as a whole: its version read without opening it, its
// deletion with its own companions and cache folder only, and closing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXFileSemaphore.h"
#include "base/VXGUID.h"
#include "engine/core/RKEngine5.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/tests/support/EngineObjectTestSupport.h"
#include "sq/RKBlobStore.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/FileSemaphoreHolder.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

// A database file holding only what these members read: the header (when
// a version is given) and the stored cache folder (when one is given).
GUID EngineDatabaseMake(const std::u16string& path, WORD version, const std::u16string& cacheFolder) {
  GUID guid{};
  EXPECT_TRUE(VXGUID::GenerateGUID(guid));
  CRKSQLite db;
  EXPECT_EQ(db.Create(path.c_str(), 1, true, true, true), 0);
  // With version 0 the b4trkd1 table is never made. The GUID is returned all the same, so a caller
  // can name a folder after a GUID that the file itself does not hold.
  if (version) {
    CRKBlobStore store;
    EXPECT_EQ(store.Attach(u"b4trkd1", true, &db), 0);
    CRKEngine5::SDBHeader header;
    header.Version = version;
    header.UniqueID = guid;
    // The header is stored as the raw bytes of the structure, in record 1.
    EXPECT_EQ(store.Set(1, reinterpret_cast<const BYTE*>(&header), sizeof(header)), 0);
    store.Close();
  }
  VXSettingsStore settings;
  // The settings table is attached in either case, so a database without a cache folder lacks only
  // that one entry.
  EXPECT_TRUE(settings.Attach(&db, u"dbset"));
  if (!cacheFolder.empty()) {
    EXPECT_TRUE(settings.Set(u"deldb.cachefolder", CString(cacheFolder.c_str())));
  }
  // Both stores work on the connection db, so they are closed before it.
  settings.Close();
  db.Close();
  return guid;
}

std::u16string EngineDatabaseGuidText(const GUID& guid) {
  // The text is copied before the temporary string that GUIDToString returns is gone at the end of
  // the statement.
  return std::u16string(VXGUID::GUIDToString(guid).GetString());
}

std::string EngineDatabaseUtf8(const std::u16string& text) { return plat::ToUtf8(text); }

}  // namespace

TEST(RKEngineDatabase, GetDBInformationReadsTheStoredVersionWithoutOpening) {
  testsupport::TestFolder dir;
  const std::u16string db = dir.Win(u"old.rkd5");
  // An older version than the engine's own 22276, so mixing up the two fields would show.
  EngineDatabaseMake(db, 21256, u"");
  // Four kilobytes of text are no SQLite database, while bare.rkd5 below is a valid one without a
  // header. The fourth name, none.rkd5, is never made.
  dir.Write("junk.rkd5", std::string(4096, 'x'));
  EngineDatabaseMake(dir.Win(u"bare.rkd5"), 0, u"");
  CRKEngine5 engine;
  struct Case {
    const char16_t* name;
    bool read;
    WORD stored;
  } cases[] = {{u"old.rkd5", true, 21256}, {u"junk.rkd5", false, 0}, {u"bare.rkd5", false, 0}, {u"none.rkd5", false, 0}};
  for (const Case& c : cases) {
    // Both fields start at 1, so the expected 0 shows that StoredVersion is written even when the
    // call returns false. EngineVersion is filled in for every case.
    CRKEngine5::SDBInformation info{1, 1};
    EXPECT_EQ(engine.GetDBInformation(CString(dir.Win(c.name).c_str()), info), c.read) << EngineDatabaseUtf8(c.name);
    EXPECT_EQ(info.StoredVersion, c.stored);
    EXPECT_EQ(info.EngineVersion, 22276);
    // The engine's own connection must stay closed whether the reading worked or not.
    EXPECT_FALSE(engine.DB().IsOpen());
  }
  // Reading through the connection of an open database would close it.
  ASSERT_EQ(engine.DB().Open(db.c_str(), 1, true, true, true, 1), 0);
  CRKEngine5::SDBInformation info;
  // The file is the one that was read successfully above, so the refusal comes from the open
  // connection alone.
  EXPECT_FALSE(engine.GetDBInformation(CString(db.c_str()), info));
  EXPECT_TRUE(engine.DB().IsOpen());
}

// Deleting runs in a process of its own: GIO finds the trash (under
// XDG_DATA_HOME) once per process.
TEST(RKEngineDatabase, DeleteDatabaseTakesOnlyItsOwnFilesAndTheCacheFolderNamedByItsGUID) {
  // The body runs only where InFreshProcess returns true; anywhere else the test ends here.
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder dir;
  ::setenv("XDG_DATA_HOME", dir.Posix("data").c_str(), 1);
  std::filesystem::create_directories(dir.Posix("data"));
  std::filesystem::create_directories(dir.Posix("cache"));
  dir.Write("outside.txt", "keep");

  struct Case {
    const char* name;
    bool header;
    bool cacheNamedByGuid;
    bool storedFolder;
    // The expected outcome. It is true for one case only, where the file has a header, the
    // settings name a folder and that folder is called after the header's GUID; each of the other
    // cases breaks at least one of these.
    bool folderGoes;
  } cases[] = {
      {"own cache folder", true, true, true, true},
      {"stored folder not named by the GUID", true, false, true, false},
      {"no GUID: no folder goes", false, true, true, false},
      {"no stored folder", true, false, false, false},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rounds use x1.rkd5 to x4.rkd5, so what one round leaves behind cannot be taken for the
    // result of another.
    const std::string base = "x" + std::to_string(++round) + ".rkd5";
    const std::u16string path = dir.Win(std::u16string(base.begin(), base.end()));
    // The GUID is known only once the file is made: the folder is named
    // after it, or after another database's.
    const std::string other = "other-" + std::to_string(round);
    // The cache folder is left out here because its name may depend on the GUID returned; the
    // setting is added further down.
    GUID guid = EngineDatabaseMake(path, c.header ? 22276 : 0, u"");
    // In the case without a header the folder does carry the generated GUID, but the file does not
    // tell it, so the folder has to stay.
    const std::string folderName = c.cacheNamedByGuid ? EngineDatabaseUtf8(EngineDatabaseGuidText(guid)) : other;
    const std::string cacheRel = "cache/" + folderName;
    std::filesystem::create_directories(dir.Posix(cacheRel));
    dir.Write(cacheRel + "/thumb.jpg", "t");
    // A link out of the cache folder: deleting the folder may remove the link but must not follow
    // it to outside.txt.
    std::filesystem::create_symlink(dir.Posix("outside.txt"), dir.Posix(cacheRel + "/link.txt"));
    if (c.storedFolder) {
      CRKSQLite db;
      ASSERT_EQ(db.Open(path.c_str(), 1, false, true, true, 1), 0);
      VXSettingsStore settings;
      ASSERT_TRUE(settings.Attach(&db, u"dbset"));
      // The names hold only ASCII characters, so widening them one by one is enough.
      const std::u16string folder = dir.Win(u"cache\\") + std::u16string(folderName.begin(), folderName.end());
      ASSERT_TRUE(settings.Set(u"deldb.cachefolder", CString(folder.c_str())));
      settings.Close();
      db.Close();
    }
    // Neighbours whose names begin with the database's, and an empty
    // journal that an unclean end on a network share leaves.
    dir.Write(base + ".bak", "b");
    dir.Write(base + "-old.rkd5", "o");
    dir.Write(base + "-journal", "");
    // Another database's cache folder beside.
    std::filesystem::create_directories(dir.Posix("cache/{00000000-1111-2222-3333-444444444444}"));

    CTZLLogfile log;
    ASSERT_TRUE(log.Open(dir.Win(u"delete.log"), 10));
    // The stale text shows that the GUID is overwritten in every round and comes back empty when
    // the file has no header.
    CString guidText(u"stale");
    EXPECT_EQ(CRKEngine5::DeleteDatabase(CString(path.c_str()), &log, guidText), 10001u);
    EXPECT_EQ(std::u16string(guidText.GetString()), c.header ? EngineDatabaseGuidText(guid) : u"");
    // The empty suffix is the database itself; .rksema is the lock file, which has to go as well.
    for (const char* suffix : {"", "-wal", "-shm", "-journal", ".rksema"}) EXPECT_FALSE(dir.Exists(base + suffix)) << suffix;
    // To the trash, not gone for good.
    EXPECT_TRUE(dir.Exists("data/Trash/files/" + base));
    EXPECT_TRUE(dir.Exists(base + ".bak"));
    EXPECT_TRUE(dir.Exists(base + "-old.rkd5"));
    EXPECT_TRUE(dir.Exists("cache/{00000000-1111-2222-3333-444444444444}"));
    EXPECT_EQ(dir.Exists(cacheRel), !c.folderGoes);
    EXPECT_EQ(dir.Read("outside.txt"), "keep");
    // The log is closed and removed so that each round begins with a new one.
    log.Close();
    std::filesystem::remove(dir.Posix("delete.log"));
  }
}

TEST(RKEngineDatabase, DeleteDatabaseRefusesWhileAnotherProcessHoldsTheDatabase) {
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"held.rkd5");
  EngineDatabaseMake(path, 22276, u"");
  // A shared holder is enough to stop the deletion, just like an exclusive one.
  for (const auto mode : {VXFileSemaphore::Exclusive, VXFileSemaphore::Shared}) {
    // The holder lives for one round, so its lock is released before the next mode is tried.
    testsupport::FileSemaphoreHolder holder(path, mode, u".rksema");
    ASSERT_EQ(holder.Result(), VXFileSemaphore::Locked);
    CString guid(u"stale");
    EXPECT_EQ(CRKEngine5::DeleteDatabase(CString(path.c_str()), nullptr, guid), 10505u);
    // The caller's text is cleared even though the deletion was refused.
    EXPECT_TRUE(guid.IsEmpty());
    EXPECT_TRUE(dir.Exists("held.rkd5"));
    EXPECT_TRUE(dir.Exists("held.rkd5.rksema"));
  }
}

// ---- closing

namespace {

struct EngineDatabaseEvents {
  std::vector<std::pair<UINT, UINT>> seen;
  // The callback is a plain function, so the object travels in the value. Nothing is filtered:
  // every event sent counts towards the expected number.
  static int Record(VXEvent* event, DWORD_PTR value) {
    reinterpret_cast<EngineDatabaseEvents*>(value)->seen.emplace_back(event->Major(), event->Minor());
    return 1;
  }
};

}  // namespace

TEST(RKEngineDatabase, CloseWithoutADatabaseSendsThreeStepsAndLogsTheUptime) {
  engineobjecttest::EngineDatabase fixture;
  CRKEngine5& engine = fixture.Engine();
  // This first Close, with a null callback, leaves no database open, so the second one has only
  // the closing itself to report.
  EXPECT_EQ(engine.Close(nullptr, 0), 10001u);
  EngineDatabaseEvents events;
  EXPECT_EQ(engine.Close(&EngineDatabaseEvents::Record, reinterpret_cast<DWORD_PTR>(&events)), 10001u);
  EXPECT_EQ(events.seen, (std::vector<std::pair<UINT, UINT>>(3, {103u, 0u})));
  EXPECT_FALSE(engine.ShuttingDown());
  // The callback is forgotten: a later event reaches nobody.
  VXEvent later(SEventID{101, 0}, 0, 0, nullptr, nullptr, nullptr, 100, 0);
  // Record returns 1, so an answer of 0 means that it was not called. This matters because events
  // may be gone when a later event is sent.
  EXPECT_EQ(engine.SendEvent(&later), 0);
  EXPECT_NE(fixture.LogText().find("#STS#: \"engine.uptime\""), std::string::npos);
}

TEST(RKEngineDatabase, CloseStopsInOrderAndAFullDiskIsRecordedForTheNextOpening) {
  engineobjecttest::EngineDatabase fixture;
  CRKEngine5& engine = fixture.Engine();
  // The file may not grow: the next insert finds the disk full.
  ASSERT_EQ(engine.DB().Execute(u"CREATE TABLE filler (b BLOB)"), 0);
  // SQLite does not lower the limit below the present size, so 1 freezes the file at the pages it
  // has.
  ASSERT_EQ(engine.DB().Execute(u"PRAGMA max_page_count = 1"), 0);
  // SQLite's largest page has 65536 bytes, so 100000 bytes cannot fit without new pages, whatever
  // the page size.
  EXPECT_NE(engine.DB().Execute(u"INSERT INTO filler VALUES (zeroblob(100000))", true), 0);
  ASSERT_TRUE(engine.DB().IsDiskFull());
  // The limit is lifted so that Close can write db.lasterror; what the connection noted about the
  // full disk has to outlast this.
  ASSERT_EQ(engine.DB().Execute(u"PRAGMA max_page_count = 1073741823"), 0);
  // The timeline is made and SimpleDB opened beforehand, so that Close has both of them to close
  // as well.
  engine.CreateTimelineForTesting();
  ASSERT_TRUE(engine.SimpleDB().Open());
  EngineDatabaseEvents events;
  EXPECT_EQ(engine.Close(&EngineDatabaseEvents::Record, reinterpret_cast<DWORD_PTR>(&events)), 10001u);
  EXPECT_FALSE(engine.DB().IsOpen());
  EXPECT_FALSE(engine.IsDBDamaged());
  // Three before the groups, one after each of the 21 groups and a second after group 19.
  EXPECT_EQ(events.seen, (std::vector<std::pair<UINT, UINT>>(25, {103u, 0u})));
  EXPECT_TRUE(engine.SimpleDB().Domains().empty());
  const std::string text = fixture.LogText();
  // Each search begins where the last line was found, so the lines must come in this order while
  // others may stand between them. The disk space line comes before the settings store closes,
  // since the error is stored there.
  size_t at = 0;
  for (const char* line :
       {"  UpdateQueue stopped", "  Query Manager stopped", "  Relation Manager stopped", "  Annotation Manager stopped",
        "  DataGroup Manager stopped", "  Collection Manager closed", "  Timeline closed", "  Cache Manager closed",
        "  Event Queue closed", "  Blob Stores closed", "  Catalog Database closed", "  Metabase closed",
        "  SimpleDB closed", "insufficient disk space", "  Settings Store closed", "#STS#: \"engine.uptime\""}) {
    const size_t found = text.find(line, at);
    EXPECT_NE(found, std::string::npos) << line;
    // A missing line leaves the position alone, so the lines after it are still checked.
    if (found != std::string::npos) at = found;
  }
  int lastError = 0;
  // Read back from the file after Close. The default is 0, so the 3 can only come from the stored
  // entry.
  fixture.ReadSettings([&](VXSettingsStore& store) { EXPECT_TRUE(store.Get(u"db.lasterror", lastError, 0)); });
  EXPECT_EQ(lastError, 3);
}
