// Creating a database on a real file: its progress, tables, stores, header,
// first user and default content, and creating over an old database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXFileSemaphore.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/tests/support/EngineObjectTestSupport.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/FileSemaphoreHolder.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

// The defaulted comparison lets a test compare a whole run of steps with one EXPECT_EQ.
struct SCreateSeen {
  UINT group, code, data1;
  bool operator==(const SCreateSeen&) const = default;
};

// The creation's own events; the components report their progress through the same callback.
int CreateTestCallback(VXEvent* event, DWORD_PTR value) {
  // Events outside 105 to 107 are passed over with the same return value as recorded ones, so
  // recording does not change what the sender gets back.
  if (event->Major() < 105 || event->Major() > 107) return 1;
  // The callback's value is the address of the caller's vector, which therefore has to live until
  // Create returns.
  reinterpret_cast<std::vector<SCreateSeen>*>(value)->push_back({event->Major(), event->Minor(), event->Data1()});
  return 1;
}

// The complete run of a successful creation: 105 opens it, 107 ends it, and each 106 between them
// carries its step in Minor and its progress in Data1. Progress climbs in fives from 0 to 60 and
// then goes to 100. Step 103 reports three times, with 15, 20 and 25.
const std::vector<SCreateSeen> kCreateTestSteps = {
    {105, 0, 0},    {106, 100, 0},  {106, 101, 5},  {106, 102, 10}, {106, 103, 15}, {106, 103, 20},
    {106, 103, 25}, {106, 104, 30}, {106, 105, 35}, {106, 106, 40}, {106, 108, 45}, {106, 109, 50},
    {106, 110, 55}, {106, 111, 60}, {106, 200, 100}, {107, 0, 0}};

// One engine as the programs make it, its cache below the test's folder.
class CreateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log is opened before the engine is made, because the engine gets a pointer to it in its
    // constructor.
    log_.Open(dir_.Win(u"engine.log"), 50);
    MakeEngine();
  }
  void MakeEngine() {
    engine_ = std::make_unique<CRKEngine5>(&log_, nullptr, nullptr);
    engine_->VXPGetProperty(1100)->SetString(CString(dir_.Win(u"cache").c_str()));
    // The name that the first user of the new database gets; the tests find it in the user table.
    engine_->VXPGetProperty(35)->SetString(u"creator");
    // The store's tables without the tool's whole tag list.
    engine_->Metabase().SetCreateLoadsToolListForTesting(false);
  }
  CString Path() const { return CString(dir_.Win(u"new.rkd5").c_str()); }
  DWORD Create(std::vector<SCreateSeen>& seen, const CString& password = CString()) {
    CRKEngine5::SCreateInfo info;
    // Two marks far apart, a number in width and the last byte of reserved, show later whether the
    // whole structure reached the file.
    info.ThumbInfo.width = 321;
    info.ThumbInfo.reserved[255] = 0x5A;
    info.Password = password;
    return engine_->Create(Path(), &CreateTestCallback, reinterpret_cast<DWORD_PTR>(&seen), info);
  }

  // Reads with a connection of its own.
  template <typename Read>
  void Other(Read read) {
    CRKSQLite other;
    // A failed ASSERT leaves only this helper: read is skipped and the test goes on, already
    // marked as failed.
    ASSERT_EQ(other.Open(Path().GetString(), 1, true, true, true, 5), 0);
    read(other);
    other.Close();
  }
  static std::vector<std::string> Column(CRKSQLite& db, LPCWSTR sql) { return engineobjecttest::ColumnTexts(db, sql); }
  static std::vector<BYTE> Object(CRKSQLite& db, LPCWSTR table) {
    CRKSQLite::CStatement statement(&db);
    EXPECT_EQ(statement.Prepare(CString(u"SELECT bdata FROM ") + table + u" WHERE oid = 1"), 0);
    std::vector<BYTE> bytes;
    // 100 is SQLite's result for a row. Without a row the vector stays empty and the caller's
    // check of the size fails.
    if (statement.Execute(true) != 100) return bytes;
    // The size is asked for after the row was fetched and before the copy, so the buffer fits the
    // blob exactly.
    bytes.resize(static_cast<size_t>(statement.GetDataSize(0)));
    statement.GetData(0, bytes.data(), static_cast<int>(bytes.size()));
    return bytes;
  }

  // The order of these members matters: they are destroyed from the last to the first, so the
  // engine goes while its log still exists, and the log goes before its folder.
  testsupport::TestFolder dir_;
  CTZLLogfile log_;
  std::unique_ptr<CRKEngine5> engine_;
};

TEST_F(CreateTest, ANewDatabaseComesOutCompleteAndClosed) {
  std::vector<SCreateSeen> seen;
  ASSERT_EQ(Create(seen), 10001u);
  EXPECT_EQ(seen, kCreateTestSteps);
  EXPECT_FALSE(engine_->IsOpen());
  // Read after Create has closed the database: the engine keeps the GUID, which is compared below
  // with the one in the header.
  const CString guid = engine_->GetUniqueIDString();

  Other([&](CRKSQLite& db) {
    // Each expected name is searched for on its own, so further tables do not disturb the test.
    const std::vector<std::string> tables = Column(db, u"SELECT name FROM sqlite_master WHERE type = 'table'");
    for (const char* table : {"user", "b4tcache", "favorites", "b4trkd1", "b4trkt3", "b4trkd5", "b4trkc11", "b4trklt1",
                              "b4trklt2", "b4trklt3", "b4trklt4", "b4trklt5", "b4trkd10", "b4tset", "dbset", "filehist",
                              "vxv_core", "timeline", "vxsdb_domain", "vxsdb_attribute", "vxsdb_data"})
      EXPECT_NE(std::find(tables.begin(), tables.end(), table), tables.end()) << table;
    const std::vector<std::string> indexes = Column(db, u"SELECT name FROM sqlite_master WHERE type = 'index'");
    for (const char* index : {"vxv_core_oid", "vxv_core_type", "vxsdb_domain_name", "vxsdb_attribute_doidname",
                              "vxsdb_data_oai", "vxsdb_data_obj_oid", "vxsdb_data_ai"})
      EXPECT_NE(std::find(indexes.begin(), indexes.end(), index), indexes.end()) << index;
    // ifnull makes the two cases distinct: a NULL password reads "creator|null", an empty one
    // would read "creator|".
    EXPECT_EQ(Column(db, u"SELECT name || '|' || ifnull(password, 'null') FROM user"),
              std::vector<std::string>{"creator|null"});

    const std::vector<BYTE> header = Object(db, u"b4trkd1");
    ASSERT_EQ(header.size(), 102u);
    // The bytes are put together by hand, low byte first, to test the layout in the file: 4 | 87
    // << 8 is 22276.
    EXPECT_EQ(header[0] | header[1] << 8, 22276);
    CRKEngine5::SDBHeader stored;
    // The bytes are copied into a real header because the vector's memory need not be aligned for
    // the structure.
    std::memcpy(&stored, header.data(), sizeof(stored));
    const DWORD flags = stored.Flags;
    const DATE created = stored.Created;
    EXPECT_EQ(flags, 0u);
    // A DATE counts days, so a creation time left at zero fails here while a present-day clock
    // passes.
    EXPECT_GT(created, 40000.0);
    // Without a password the 32 bytes of the digest are all zero.
    EXPECT_EQ(std::vector<char>(stored.PasswordDigest, stored.PasswordDigest + 32), std::vector<char>(32, 0));
    // Upper-case 8-4-4-4-12, the header's GUID.
    ASSERT_EQ(guid.GetLength(), 36);
    for (int i = 0; i < 36; ++i) {
      const char16_t c = guid[i];
      // Groups of 8, 4, 4, 4 and 12 digits put the hyphens at 8, 13, 18 and 23; the last twelve
      // digits fill 24 to 35.
      if (i == 8 || i == 13 || i == 18 || i == 23)
        EXPECT_EQ(c, u'-');
      else
        EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')) << plat::ToUtf8(guid.GetString());
    }
    CString again;
    // %08X keeps leading zeros, so Data1 has to match the first eight characters of the text
    // exactly.
    again.Format(u"%08X", static_cast<unsigned>(stored.UniqueID.Data1));
    EXPECT_EQ(again, guid.Left(8));

    const std::vector<BYTE> layout = Object(db, u"b4trkd5");
    ASSERT_EQ(layout.size(), 280u);
    // The width of 321 is stored low byte first from offset 4: 65 | 1 << 8.
    EXPECT_EQ(layout[4] | layout[5] << 8, 321);
    // The last byte of the blob is reserved[255], so reserved begins at offset 279 - 255 = 24 and
    // nothing was cut off.
    EXPECT_EQ(layout[279], 0x5A);
  });

  VXSettingsStore settings;
  ASSERT_TRUE(settings.Open(Path().GetString(), false, u"dbset", false));
  CRKMemFile labels(false, 4096, 4096);
  ASSERT_TRUE(settings.GetFile(u"xmp.labeldefs", &labels));
  // Reading has to begin at the start, wherever GetFile left the position.
  labels.Rewind();
  WORD version = 0;
  int count = 0;
  // The order is fixed by the stored format: a WORD with the version comes before the int with the
  // count.
  labels >> version >> count;
  EXPECT_EQ(count, 17);
  EXPECT_TRUE(settings.GetDateTime(u"diag.lastrun").GetStatus() == COleDateTime::valid);
  settings.Close();

  // The two sealed formula categories beside the special ones, as the catalogue reads them.
  ASSERT_EQ(engine_->DB().Open(Path().GetString(), 1, true, true, true, 5), 0);
  engine_->Catalog().Open();
  std::vector<UINT> groups;
  engine_->GetGroups(groups);
  std::vector<std::string> sealed;
  for (UINT id : groups) {
    CRKGroup5 group;
    ASSERT_EQ(engine_->GetGroup(id, &group), 10001u);
    // Only a group that is both sealed and has a formula is kept. The names are then compared in
    // the order in which GetGroups lists them.
    if (group.IsSealed() && !group.InfixExpr().empty()) sealed.push_back(plat::ToUtf8(group.Name().GetString()));
  }
  EXPECT_EQ(sealed, (std::vector<std::string>{"Unassigned Files", "Uncategorized Files"}));
}

TEST_F(CreateTest, APasswordUpTo255CharactersProtectsTheNewDatabase) {
  const struct {
    int length;
    // The lengths lie on both sides of each limit. With 256 characters Create still returns 10001,
    // but the database has no password.
    bool protectedDB;
  } cases[] = {{0, false}, {1, true}, {255, true}, {256, false}};
  for (const auto& c : cases) {
    std::vector<SCreateSeen> seen;
    const CString password(std::u16string(static_cast<size_t>(c.length), u'p').c_str());
    // Each round creates over the file of the round before. The step from 255 to 256 therefore
    // also shows that the earlier password does not live on.
    ASSERT_EQ(Create(seen, password), 10001u) << c.length;
    EXPECT_EQ(engine_->HasPassword(), c.protectedDB) << c.length;
    if (c.protectedDB) EXPECT_TRUE(engine_->CheckPassword(password)) << c.length;
  }
}

TEST_F(CreateTest, CreatingOverAnOldDatabaseLeavesNothingOfItsLog) {
  // An old database whose committed rows are still in its -wal.
  const std::u16string source = dir_.Win(u"source.rkd5");
  // This connection stays open until the end of the test: when the last connection closes, SQLite
  // moves the log into the database and removes the -wal that the test needs.
  CRKSQLite old;
  ASSERT_EQ(old.Create(source.c_str(), 1, true, true, true), 0);
  ASSERT_EQ(old.Execute(u"CREATE TABLE old (x); INSERT INTO old VALUES (1), (2), (3);"), 0);
  ASSERT_TRUE(std::filesystem::exists(dir_.Posix("source.rkd5-wal")));
  // With its file, and the log alone.
  for (const bool withFile : {true, false}) {
    namespace fs = std::filesystem;
    // The second round removes the database that the first one made, so the log and its index
    // stand there without a file of their own.
    if (withFile) fs::copy_file(dir_.Posix("source.rkd5"), dir_.Posix("new.rkd5"), fs::copy_options::overwrite_existing);
    else fs::remove(dir_.Posix("new.rkd5"));
    fs::copy_file(dir_.Posix("source.rkd5-wal"), dir_.Posix("new.rkd5-wal"), fs::copy_options::overwrite_existing);
    fs::copy_file(dir_.Posix("source.rkd5-shm"), dir_.Posix("new.rkd5-shm"), fs::copy_options::overwrite_existing);
    // A journal under the database's name is something SQLite looks at when it opens the file, so
    // it must not be left beside the new database.
    dir_.Write("new.rkd5-journal", "stale");

    std::vector<SCreateSeen> seen;
    ASSERT_EQ(Create(seen), 10001u) << withFile;
    EXPECT_FALSE(fs::exists(dir_.Posix("new.rkd5-journal"))) << withFile;
    Other([&](CRKSQLite& db) {
      // Had SQLite replayed the old log into the new file, the table old would be back, or the
      // mixed pages would fail the integrity check.
      EXPECT_TRUE(Column(db, u"SELECT name FROM sqlite_master WHERE name = 'old'").empty()) << withFile;
      EXPECT_EQ(Column(db, u"PRAGMA integrity_check"), std::vector<std::string>{"ok"}) << withFile;
    });
  }
  old.Close();
}

TEST_F(CreateTest, AnOldDatabaseAnotherEngineHoldsIsLeftAlone) {
  dir_.Write("new.rkd5", "old data");
  dir_.Write("new.rkd5-wal", "old log");
  engine_.reset();  // no threads of the engine while the holder forks
  testsupport::FileSemaphoreHolder holder(dir_.Win(u"new.rkd5"), VXFileSemaphore::Exclusive, u".rksema");
  // Without the lock really held by the other process the rest would prove nothing.
  ASSERT_EQ(holder.Result(), VXFileSemaphore::Locked);
  MakeEngine();
  std::vector<SCreateSeen> seen;
  EXPECT_EQ(Create(seen), 10200u);
  // The creation stops at its first step, before any progress, and still sends the closing 107.
  EXPECT_EQ(seen, (std::vector<SCreateSeen>{{105, 0, 0}, {106, 100, 0}, {107, 0, 0}}));
  // The contents are compared, not just the existence, so a file emptied or made anew would be
  // noticed.
  EXPECT_EQ(dir_.Read("new.rkd5"), "old data");
  EXPECT_EQ(dir_.Read("new.rkd5-wal"), "old log");
  EXPECT_FALSE(engine_->IsOpen());
}

// Another program puts a view where the attribute tables go, once the
// collections are made: the attribute step cannot drop it.
struct SCreateBlocked {
  std::vector<SCreateSeen> seen;
  std::u16string path;
};

int CreateTestBlockingCallback(VXEvent* event, DWORD_PTR value) {
  auto* blocked = reinterpret_cast<SCreateBlocked*>(value);
  // The event is recorded first, in the usual way, so the list of steps stays comparable with that
  // of an undisturbed creation.
  CreateTestCallback(event, reinterpret_cast<DWORD_PTR>(&blocked->seen));
  // The step is announced before its work begins, which leaves time to put the view in its way.
  // The engine must have no write transaction open at this point, or SQLite would refuse the
  // second connection's CREATE VIEW.
  if (event->Major() == 106 && event->Minor() == 110) {
    CRKSQLite other;
    EXPECT_EQ(other.Open(blocked->path.c_str(), 1, false, true, true, 5), 0);
    // It has to be a view: SQLite's DROP TABLE refuses one, even with IF EXISTS, while a table of
    // this name would simply be dropped.
    EXPECT_EQ(other.Execute(u"CREATE VIEW vxsdb_domain AS SELECT 1 AS oid;"), 0);
    other.Close();
  }
  return 1;
}

TEST_F(CreateTest, AFailureAtTheAttributeStepLeavesTheHalfMadeFile) {
  SCreateBlocked blocked;
  blocked.path = dir_.Win(u"new.rkd5");
  EXPECT_EQ(engine_->Create(Path(), &CreateTestBlockingCallback, reinterpret_cast<DWORD_PTR>(&blocked),
                            CRKEngine5::SCreateInfo()),
            10000u);
  ASSERT_FALSE(blocked.seen.empty());
  // Unlike the refusal of a held database, this failure sends no closing 107: the last event is
  // the announcement of the step that failed.
  EXPECT_EQ(blocked.seen.back(), (SCreateSeen{106, 110, 55}));
  // The file as far as the creation got: the timeline before the step, no favourites after it.
  ASSERT_TRUE(std::filesystem::exists(dir_.Posix("new.rkd5")));
  Other([&](CRKSQLite& db) {
    EXPECT_EQ(Column(db, u"SELECT type FROM sqlite_master WHERE name = 'vxsdb_domain'"),
              std::vector<std::string>{"view"});
    EXPECT_EQ(Column(db, u"SELECT name FROM sqlite_master WHERE name IN ('timeline', 'favorites')"),
              std::vector<std::string>{"timeline"});
  });
  // A following Create starts clean.
  std::vector<SCreateSeen> seen;
  EXPECT_EQ(Create(seen), 10001u);
  // The same engine object runs through all steps again, so the failed creation left nothing in it
  // that stops the next one.
  EXPECT_EQ(seen, kCreateTestSteps);
  Other([&](CRKSQLite& db) {
    EXPECT_EQ(Column(db, u"SELECT type FROM sqlite_master WHERE name = 'vxsdb_domain'"),
              std::vector<std::string>{"table"});
  });
}

}  // namespace

namespace {

TEST_F(CreateTest, WithoutAConfiguredNameTheSystemsUserIsTheFirstUser) {
  // Takes back the name that MakeEngine set, so Create has to find the first user's name
  // elsewhere.
  engine_->VXPGetProperty(35)->SetString(u"");
  std::vector<SCreateSeen> seen;
  ASSERT_EQ(Create(seen), 10001u);
  const std::string expected = plat::ToUtf8(VXSettingsStore::GetWindowsUserName().GetString());
  // An empty name on both sides would make the comparison below pass without proving anything.
  ASSERT_FALSE(expected.empty());
  Other([&](CRKSQLite& db) { EXPECT_EQ(Column(db, u"SELECT name FROM user"), std::vector<std::string>{expected}); });
  // Closed at the end, the engine has nobody logged in.
  EXPECT_TRUE(engine_->UserInfo().name.IsEmpty());
}

}  // namespace
