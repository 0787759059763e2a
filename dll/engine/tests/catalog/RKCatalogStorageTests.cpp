// The catalogue on real database files: creating, loading with its events,
// the repairs of damaged categories, the id counters after a damaged
// header, and a table that cannot be read to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/RKException.h"
#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKGroupCache.h"
#include "testsupport/LogFile.h"
#include "testsupport/TestFolder.h"
#include "win32/ScopeExit.h"
#include "win32/TextConv.h"

namespace {


std::string StoredHeader(CRKSQLite& db) {
  CRKBlobStore header;
  EXPECT_EQ(header.Attach(u"b4trkc1", false, &db), 0);
  CRKMemFile file(false, 512, 512);
  if (header.Get(1, file) != 0) return "<none>";
  return std::string(reinterpret_cast<const char*>(file.GetBuffer()), static_cast<size_t>(file.GetFileSize()));
}

std::vector<UINT> StoredKeys(CRKSQLite& db, const char16_t* table) {
  CRKBlobStore store;
  EXPECT_EQ(store.Attach(table, false, &db), 0);
  std::vector<UINT> keys;
  store.GetOids(keys);
  return keys;
}

TEST(CatalogStorage, CreateStoresTheHeaderAndTheThreeSpecialCategories) {
  catalogtest::CatalogDatabase db;
  CRKEngine5& engine = db.CreateFile();
  engine.VXPGetProperty(CRKEngine5::eOptAllDescription)->SetString(u"Every file");
  CRKCatalog& catalog = engine.Catalog();
  catalog.Create();

  EXPECT_EQ(StoredHeader(engine.DB()), testsupport::CatalogTables::HeaderBytes(0, 0, 3));
  struct Expected {
    UINT id;
    const char16_t* name;
    DWORD flags;
    int sort;
  };
  for (const Expected& e : {Expected{1, u"@All", 0x60, -1}, Expected{2, u"@Builder", 0x460, -2},
                            Expected{3, u"@Keywords", 0x860, -3}}) {
    CRKGroup5 group;
    ASSERT_EQ(catalog.LookupGroup(e.id, group), 10001u) << e.id;
    EXPECT_EQ(group.Name(), CString(e.name));
    EXPECT_EQ(group.Flags(), e.flags);
    EXPECT_EQ(group.SortSequence(), e.sort);
    EXPECT_EQ(group.Parent(), 0u);
  }
  EXPECT_EQ(catalog.GetInteractiveGroup(), 2u);
  EXPECT_EQ(catalog.GetTagGroup(), 3u);

  // What was stored is what the next start loads.
  db.Reconnect().Catalog().Open();
  CRKCatalog& again = db.Engine().Catalog();
  EXPECT_EQ(again.NumberOfGroups(), 3u);
  CRKGroup5 root;
  ASSERT_EQ(again.LookupGroup(1, root), 10001u);
  EXPECT_EQ(root.Description(), CString(u"Every file"));
  EXPECT_EQ(again.GetInteractiveGroup(), 2u);
  EXPECT_EQ(again.GetTagGroup(), 3u);
  EXPECT_EQ(again.GenerateGroupOID(), 4u);
}

TEST(CatalogStorage, LoadingRaisesStartProgressAndEndEventsPerStep) {
  struct Case {
    UINT files;
    std::vector<catalogtest::SeenEvent> fileStep;
  };
  const Case cases[] = {
      {3, {{210, 0, 0, 0}, {240, 0, 0, 0}, {240, 0, 33, 0}, {240, 0, 66, 0}, {240, 0, 100, 0}, {240, 0, 100, 0},
           {241, 0, 0, 0}}},
      // An empty table counts as one record for the percentages.
      {0, {{210, 0, 0, 0}, {240, 0, 0, 0}, {240, 0, 100, 0}, {241, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    catalogtest::CatalogDatabase db;
    ASSERT_TRUE(testsupport::WriteCatalogFixture(db.CreateFile().DB(), c.files, 1));
    db.Reconnect();
    db.Queue().Forget();
    db.Engine().Catalog().Open();
    const std::vector<catalogtest::SeenEvent> seen = db.Queue().Seen();
    ASSERT_GE(seen.size(), c.fileStep.size());
    EXPECT_EQ(std::vector<catalogtest::SeenEvent>(seen.begin(), seen.begin() + c.fileStep.size()), c.fileStep) << c.files;
    // Then folders and categories, each begun by its own event, and the whole open ended by 241.
    std::vector<UINT> starts;
    for (const catalogtest::SeenEvent& e : seen)
      if (e.group == 210 || e.group == 220 || e.group == 230) starts.push_back(e.group);
    EXPECT_EQ(starts, (std::vector<UINT>{210, 220, 230}));
    EXPECT_EQ(seen.back(), (catalogtest::SeenEvent{241, 0, 0, 0}));
    EXPECT_EQ(db.Engine().Catalog().NumberOfFiles(), c.files);
  }
}

// Reconnects, opens the catalogue and gives what the load raised and holds.
struct SeenLoad {
  std::vector<catalogtest::SeenEvent> events;
  std::vector<UINT> files;
  std::vector<UINT> unreadable;
};
SeenLoad OpenAndSee(catalogtest::CatalogDatabase& db) {
  db.Reconnect();
  db.Queue().Forget();
  CRKCatalog& catalog = db.Engine().Catalog();
  EXPECT_NO_THROW(catalog.Open());
  SeenLoad seen;
  seen.events = db.Queue().Seen();
  catalog.GetFiles(seen.files);
  seen.unreadable = catalog.UnreadableFiles();
  return seen;
}

// What a load raises and holds when the records are counted on a thread
// beside the walk, as in a large database, and when they are counted first.
TEST(CatalogStorage, CountingBesideTheWalkRaisesTheSameEventsAndLoadsTheSame) {
  struct Loaded : SeenLoad {
    UINT folders = 0;
  };
  auto load = [](UINT files, bool beside) {
    CRKCatalog::SetCountBesideBytesForTesting(beside ? 0 : ~0ull);
    catalogtest::CatalogDatabase db;
    {
      CRKEngine5& engine = db.CreateFile();
      EXPECT_TRUE(testsupport::WriteCatalogFixture(engine.DB(), files, files / 50 + 1, 3));
      if (files > 7) EXPECT_EQ(engine.DB().Execute(u"UPDATE b4trkc3 SET bdata=x'0102' WHERE oid=7"), 0);
    }
    Loaded loaded;
    static_cast<SeenLoad&>(loaded) = OpenAndSee(db);
    loaded.folders = db.Engine().Catalog().NumberOfFolders();
    return loaded;
  };
  const auto restore = plat::MakeScopeExit([] { CRKCatalog::SetCountBesideBytesForTesting(CRKCatalog::kCountBesideBytes); });
  for (const UINT files : {0u, 3u, 250u}) {
    const Loaded first = load(files, false);
    const Loaded beside = load(files, true);
    EXPECT_EQ(beside.events, first.events) << files;
    EXPECT_EQ(beside.files, first.files) << files;
    EXPECT_EQ(beside.unreadable, first.unreadable) << files;
    EXPECT_EQ(beside.folders, first.folders) << files;
    EXPECT_EQ(first.files.size(), files > 7 ? files - 1 : files) << files;
    // Every percentage of the 250 rows (the damaged one counted) comes once, in order.
    if (files == 250) {
      std::vector<UINT> percents;
      for (const catalogtest::SeenEvent& e : beside.events) {
        if (e.group == 220) break;
        if (e.group == 240) percents.push_back(static_cast<UINT>(e.data1));
      }
      std::vector<UINT> expected = {0};
      for (UINT n = 1; n <= 250; ++n)
        if (expected.back() != n * 100 / 250) expected.push_back(n * 100 / 250);
      expected.push_back(100);
      EXPECT_EQ(percents, expected);
    }
  }
}

// Counted by the walk in a large database, a file table whose ids have gaps
// (so the id span is more than the count) raises the percentages a count
// made first raises: every one once, in order.
TEST(CatalogStorage, AFileTableWithGapsInItsIdsRaisesThePercentagesOfItsCount) {
  auto percents = [](bool beside) {
    CRKCatalog::SetCountBesideBytesForTesting(beside ? 0 : ~0ull);
    catalogtest::CatalogDatabase db;
    {
      CRKEngine5& engine = db.CreateFile();
      EXPECT_TRUE(testsupport::WriteCatalogFixture(engine.DB(), 300, 7, 3));
      EXPECT_EQ(engine.DB().Execute(u"DELETE FROM b4trkc3 WHERE oid > 20 AND oid % 2 = 0"), 0);
    }
    const SeenLoad seen = OpenAndSee(db);
    EXPECT_EQ(seen.files.size(), 160u);
    std::vector<UINT> raised;
    for (const catalogtest::SeenEvent& e : seen.events) {
      if (e.group == 220) break;
      if (e.group == 240) raised.push_back(static_cast<UINT>(e.data1));
    }
    return raised;
  };
  const auto restore = plat::MakeScopeExit([] { CRKCatalog::SetCountBesideBytesForTesting(CRKCatalog::kCountBesideBytes); });
  std::vector<UINT> expected = {0};
  for (UINT n = 1; n <= 160; ++n)
    if (expected.back() != n * 100 / 160) expected.push_back(n * 100 / 160);
  expected.push_back(100);
  EXPECT_EQ(percents(false), expected);
  EXPECT_EQ(percents(true), expected);
}

TEST(CatalogStorage, OpenRepairsTheSpecialCategories) {
  enum Damage { kNoRoot, kBuilderWithFormula, kNoBuilderNorKeywords };
  for (const Damage damage : {kNoRoot, kBuilderWithFormula, kNoBuilderNorKeywords}) {
    catalogtest::CatalogDatabase db;
    {
      CRKEngine5& engine = db.CreateFile();
      testsupport::CatalogTables tables(engine.DB());
      ASSERT_EQ(tables.PutHeader(0, 0, 7), 0);
      if (damage != kNoRoot) tables.Put(testsupport::CatalogFixtureGroup(1, u"@All", 0x60, -1));
      if (damage != kNoBuilderNorKeywords) {
        CRKGroup5 builder = testsupport::CatalogFixtureGroup(2, u"@Builder", 0x400, -2);
        if (damage == kBuilderWithFormula) {
          CRKGroup5::SExpr item;
          item.Type = 1;
          item.Id = 5;
          builder.InfixExpr().push_back(item);
          builder.StackExpr().push_back(item);
        }
        tables.Put(builder);
        tables.Put(testsupport::CatalogFixtureGroup(3, u"@Keywords", 0x860, -3));
      }
      tables.Put(testsupport::CatalogFixtureGroup(7, u"Holidays", 0, 0));
    }
    for (int start = 0; start < 2; ++start) {
      // The second start finds the repairs stored.
      CRKCatalog& catalog = db.Reconnect().Catalog();
      catalog.Open();
      CRKGroup5 root;
      ASSERT_EQ(catalog.LookupGroup(1, root), 10001u) << damage;
      EXPECT_EQ(root.Name(), CString(u"@All"));
      EXPECT_EQ(root.Flags(), 0x60u);
      CRKGroup5 builder;
      ASSERT_EQ(catalog.LookupGroup(catalog.GetInteractiveGroup(), builder), 10001u) << damage;
      EXPECT_TRUE(builder.InfixExpr().empty() && builder.StackExpr().empty()) << damage;
      EXPECT_EQ(builder.Flags(), 0x460u) << damage;
      CRKGroup5 keywords;
      ASSERT_EQ(catalog.LookupGroup(catalog.GetTagGroup(), keywords), 10001u) << damage;
      EXPECT_EQ(keywords.Flags(), 0x860u);
      if (damage == kNoBuilderNorKeywords) {
        // New ones take ids past every category loaded.
        EXPECT_EQ(catalog.GetInteractiveGroup(), 8u);
        EXPECT_EQ(catalog.GetTagGroup(), 9u);
        EXPECT_EQ(keywords.Name(), CString(u"@Keywords"));
      } else {
        EXPECT_EQ(catalog.GetInteractiveGroup(), 2u);
      }
      EXPECT_EQ(catalog.NumberOfGroups(), 4u);
    }
  }
}

TEST(CatalogStorage, UnreadableCategoryIsDeletedOnlyWhenTheDatabaseIsWritable) {
  for (const bool readOnly : {false, true}) {
    catalogtest::CatalogDatabase db;
    {
      CRKEngine5& engine = db.CreateFile();
      testsupport::CatalogTables tables(engine.DB());
      ASSERT_EQ(tables.PutHeader(0, 0, 5), 0);
      testsupport::PutSpecialGroups(tables);
      tables.Put(testsupport::CatalogFixtureGroup(4, u"Kept", 0, 0));
      ASSERT_EQ(tables.PutDamaged(tables.groups, 5), 0);
    }
    CRKCatalog& catalog = db.Reconnect(readOnly).Catalog();
    catalog.Open();
    EXPECT_EQ(catalog.NumberOfGroups(), 4u);
    EXPECT_FALSE(catalog.GroupExists(5));
    const std::vector<UINT> keys = StoredKeys(db.Engine().DB(), u"b4trkc4");
    EXPECT_EQ(keys, readOnly ? (std::vector<UINT>{1, 2, 3, 4, 5}) : (std::vector<UINT>{1, 2, 3, 4}))
        << "read-only " << readOnly;
  }
}

// One record blob of each table damaged (two bytes no record reader takes):
// opening leaves those records out and logs them, keeps their rows as they
// are and loads the rest; the ids stay taken.
TEST(CatalogStorage, OpeningLeavesOutADamagedFileOrFolderAndKeepsItsRow) {
  catalogtest::CatalogDatabase db;
  {
    CRKEngine5& engine = db.CreateFile();
    ASSERT_TRUE(testsupport::WriteCatalogFixture(engine.DB(), 6, 3, 2));
    for (const char16_t* sql : {u"UPDATE b4trkc3 SET bdata=x'0102' WHERE oid=6", u"UPDATE b4trkc2 SET bdata=x'0102' WHERE oid=3",
                                u"UPDATE b4trkc4 SET bdata=x'0102' WHERE oid=5"})
      ASSERT_EQ(engine.DB().Execute(sql), 0) << plat::ToUtf8(sql);
  }
  CRKEngine5& engine = db.Reconnect();
  testsupport::TestFolder logs;
  ASSERT_TRUE(engine.Log()->Open(logs.Win(u"open.log"), 100));
  CRKCatalog& catalog = engine.Catalog();
  ASSERT_NO_THROW(catalog.Open());
  EXPECT_EQ(catalog.NumberOfFiles(), 5u);
  EXPECT_EQ(catalog.NumberOfFolders(), 2u);
  EXPECT_EQ(catalog.NumberOfGroups(), 4u);
  EXPECT_FALSE(catalog.FileExists(6));
  EXPECT_FALSE(catalog.FolderExists(3));
  EXPECT_EQ(catalog.UnreadableFiles(), std::vector<UINT>{6});
  EXPECT_EQ(catalog.UnreadableFolders(), std::vector<UINT>{3});
  EXPECT_EQ(StoredKeys(engine.DB(), u"b4trkc3"), (std::vector<UINT>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(StoredKeys(engine.DB(), u"b4trkc2"), (std::vector<UINT>{1, 2, 3}));
  EXPECT_EQ(catalog.GenerateFileOID(), 7u);
  EXPECT_EQ(catalog.GenerateFolderOID(), 4u);
  EXPECT_EQ(catalog.GenerateGroupOID(), 6u);
  engine.Log()->Close();
  const std::string log = testsupport::LogTextOf(logs.Read("open.log"));
  EXPECT_NE(log.find("Failed to load the record 6 of table b4trkc3"), std::string::npos) << log;
  EXPECT_NE(log.find("Failed to load the record 3 of table b4trkc2"), std::string::npos) << log;
}

// A file record's stored bytes: the word, the id, the word, the name (wide:
// marker, unit count, units; else byte count and bytes), the block; cut:
// bytes left off the end; extra: bytes after the block.
std::string StoredFileRecord(UINT oid, bool wide, const std::u16string& name, UINT folder, size_t cut = 0,
                             size_t extra = 0) {
  std::string bytes;
  auto put = [&](const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); };
  const WORD word = 0x60;
  put(&word, 2);
  put(&oid, 4);
  put(&word, 2);
  if (wide) {
    const DWORD header[2] = {0xFFFFFFFF, static_cast<DWORD>(name.size())};
    put(header, 8);
    put(name.data(), 2 * name.size());
  } else {
    const DWORD length = static_cast<DWORD>(name.size());
    put(&length, 4);
    for (char16_t c : name) bytes += static_cast<char>(c);
  }
  std::string block(CRKCatFile5::kBlockSize, '\0');
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7 + oid);
  const UINT format = 3;
  std::memcpy(block.data(), &folder, 4);
  std::memcpy(block.data() + offsetof(CRKCatFile5::SBlock, Format), &format, 4);
  bytes += block;
  bytes.append(extra, '\x5A');
  bytes.resize(bytes.size() - cut);
  return bytes;
}

TEST(CatalogStorage, LoadedFileRecordsAreThoseTheStreamReads) {
  catalogtest::CatalogDatabase db;
  UINT folder = 0;
  struct Row {
    UINT key;
    std::string bytes;
  };
  std::vector<Row> rows;
  {
    CRKEngine5& engine = db.CreateFile();
    ASSERT_TRUE(testsupport::WriteCatalogFixture(engine.DB(), 9, 1, 1));
    CRKBlobStore files;
    ASSERT_EQ(files.Attach(u"b4trkc3", false, &engine.DB()), 0);
    CRKMemFile first(false, 4096, 4096);
    ASSERT_EQ(files.Get(1, first), 0);
    CRKCatFile5 written;
    first >> written;
    folder = written.Properties().FolderId;
    rows = {
        {2, StoredFileRecord(2, true, u"Wide name.JPG", folder)},
        {3, StoredFileRecord(3, false, u"narrow.tif", folder)},              // 8-bit text of an older writer
        {4, StoredFileRecord(4, true, std::u16string(u"ab\0cd", 5), folder)},  // ends at its NUL
        {5, StoredFileRecord(5, true, u"more after.png", folder, 0, 11)},    // bytes after the block
        {6, StoredFileRecord(16, true, u"other id.png", folder)},            // the id in the bytes differs
        {7, StoredFileRecord(7, true, u"", folder)},                         // no name
        {8, StoredFileRecord(8, true, u"cut short.png", folder, 1)},         // the block lacks its last byte
        {9, StoredFileRecord(9, true, u"cut in the name.png", folder, CRKCatFile5::kBlockSize + 4)},
    };
    for (const Row& row : rows)
      ASSERT_EQ(files.Set(row.key, reinterpret_cast<const BYTE*>(row.bytes.data()), static_cast<UINT>(row.bytes.size())),
                0)
          << row.key;
  }
  CRKCatalog& catalog = db.Reconnect().Catalog();
  ASSERT_NO_THROW(catalog.Open());
  EXPECT_EQ(catalog.UnreadableFiles(), (std::vector<UINT>{8, 9}));
  EXPECT_EQ(catalog.NumberOfFiles(), 7u);
  for (const Row& row : rows) {
    CRKMemFile file(false, 4096, 4096);
    file.Attach(reinterpret_cast<const BYTE*>(row.bytes.data()), static_cast<UINT>(row.bytes.size()));
    CRKCatFile5 streamed;
    bool readable = true;
    try {
      file >> streamed;
    } catch (...) {
      readable = false;
    }
    CRKCatFile5 loaded;
    ASSERT_EQ(catalog.LookupFile(row.key, loaded) == 10001, readable) << row.key;
    if (!readable) continue;
    EXPECT_EQ(plat::ToUtf8(loaded.Properties().Name.view()), plat::ToUtf8(streamed.Properties().Name.view())) << row.key;
    EXPECT_EQ(loaded.Oid(), streamed.Oid()) << row.key;
    const CRKCatFile5::SBlock& a = loaded.Properties();
    const CRKCatFile5::SBlock& b = streamed.Properties();
    EXPECT_EQ(std::memcmp(&a, &b, CRKCatFile5::kBlockSize), 0) << row.key;
  }
  // What the stream gives, spelled out for the forms that differ.
  CRKCatFile5 record;
  ASSERT_EQ(catalog.LookupFile(3, record), 10001u);
  EXPECT_EQ(record.Properties().Name, CString(u"narrow.tif"));
  ASSERT_EQ(catalog.LookupFile(4, record), 10001u);
  EXPECT_EQ(record.Properties().Name, CString(u"ab"));
  ASSERT_EQ(catalog.LookupFile(6, record), 10001u);
  EXPECT_EQ(record.Oid(), 16u);
  EXPECT_EQ(record.Properties().Name, CString(u"other id.png"));
  ASSERT_EQ(catalog.LookupFile(7, record), 10001u);
  EXPECT_TRUE(record.Properties().Name.IsEmpty());
  // The untouched rows of the fixture still load whole.
  ASSERT_EQ(catalog.LookupFile(1, record), 10001u);
  EXPECT_FALSE(record.Properties().Name.IsEmpty());
  EXPECT_EQ(record.Properties().FolderId, folder);
}

TEST(CatalogStorage, CountersRiseToTheHighestLoadedIdsWhenTheHeaderFallsShort) {
  enum Header { kDamaged, kMissing, kBehind };
  for (const Header header : {kDamaged, kMissing, kBehind}) {
    catalogtest::CatalogDatabase db;
    {
      CRKEngine5& engine = db.CreateFile();
      ASSERT_TRUE(testsupport::WriteCatalogFixture(engine.DB(), 5, 3));
      testsupport::CatalogTables tables(engine.DB());
      if (header == kDamaged) {
        ASSERT_EQ(tables.PutDamaged(tables.header, 1), 0);
      }
      if (header == kMissing) {
        ASSERT_EQ(tables.header.Delete(1), 0);
      }
      // A header written before its last ids were stored.
      if (header == kBehind) {
        ASSERT_EQ(tables.PutHeader(1, 2, 1), 0);
      }
    }
    {
      CRKCatalog& catalog = db.Reconnect().Catalog();
      catalog.Open();
      const CRKCatalog::SHeader h = catalog.HeaderForTesting();
      EXPECT_EQ(+h.LastFolder, 3u) << header;
      EXPECT_EQ(+h.LastFile, 5u) << header;
      EXPECT_EQ(+h.LastGroup, 3u) << header;
      EXPECT_EQ(StoredHeader(db.Engine().DB()), testsupport::CatalogTables::HeaderBytes(3, 5, 3)) << header;
      EXPECT_EQ(catalog.GenerateFileOID(), 6u);
      EXPECT_EQ(catalog.GenerateFolderOID(), 4u);
      EXPECT_EQ(catalog.GenerateGroupOID(), 4u);
    }
    db.Reconnect().Catalog().Open();
    EXPECT_EQ(db.Engine().Catalog().GenerateFileOID(), 7u) << header;
  }
}

// Points every overflow page that holds nothing but the marker name at a
// page past the end of the file: the records stay countable, their blobs
// unreadable.
size_t BreakOverflowPages(const std::string& posixPath, char16_t marker) {
  std::fstream file(posixPath, std::ios::in | std::ios::out | std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const size_t pageSize = (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
  size_t broken = 0;
  for (size_t page = 0; page + pageSize <= bytes.size(); page += pageSize) {
    bool allMarker = true;
    for (size_t i = page + 4; i + 1 < page + pageSize && allMarker; i += 2)
      allMarker = bytes[i] == static_cast<char>(marker & 0xFF) && bytes[i + 1] == static_cast<char>(marker >> 8);
    if (!allMarker) continue;
    file.seekp(static_cast<std::streamoff>(page));
    file.write("\x7F\xFF\xFF\xFF", 4);
    ++broken;
  }
  return broken;
}

// A fixture of that many files whose record of the id spills into overflow
// pages that are then broken; the engine reconnected to it.
CRKEngine5& ReconnectWithABrokenFileRow(catalogtest::CatalogDatabase& db, UINT files, UINT oid) {
  {
    CRKEngine5& engine = db.CreateFile();
    EXPECT_TRUE(testsupport::WriteCatalogFixture(engine.DB(), files, 1));
    testsupport::CatalogTables tables(engine.DB());
    CRKCatFile5 big(CString(std::u16string(20000, u'Q').c_str()), oid, 1);
    EXPECT_EQ(tables.Put(big), 0);
  }
  db.Disconnect();
  EXPECT_GT(BreakOverflowPages(db.Folder().Posix("catalog.db"), u'Q'), 0u);
  return db.Reconnect();
}

void ExpectOpenFails(CRKEngine5& engine) {
  try {
    engine.Catalog().Open();
    FAIL() << "a catalogue of " << engine.Catalog().NumberOfFiles() << " files passed for complete";
  } catch (const CRKException& e) {
    EXPECT_NE(e.GetCode(), 10001u);
  }
}

TEST(CatalogStorage, OpenThrowsWhenATableCannotBeReadToItsEnd) {
  catalogtest::CatalogDatabase db;
  CRKEngine5& engine = ReconnectWithABrokenFileRow(db, 3, 2);
  ASSERT_FALSE(::testing::Test::HasFailure());
  // The table still counts its records: the damage shows only on the walk.
  CRKBlobStore files;
  ASSERT_EQ(files.Attach(u"b4trkc3", false, &engine.DB()), 0);
  __int64 count = 0;
  ASSERT_EQ(files.GetCount(count), 0);
  EXPECT_EQ(count, 3);
  files.Close();
  ExpectOpenFails(engine);
}

// A large file table is read in two halves by id, the upper one on a
// thread of its own, which hands its records over in stretches as it goes,
// and whichever half ends first reads the folder table ahead of its step:
// the records, the unreadable rows, the events and the formats are those of
// one walk, whichever half (and stretch) holds the odd rows.
struct HalvesLoaded : SeenLoad {
  std::vector<std::string> records;  // name, id and block of each loaded file
  CBitVector formats;
  std::vector<UINT> folders;
  std::vector<UINT> unreadableFolders;
  std::vector<std::string> folderRecords;  // the stored form of each loaded folder
  std::vector<UINT> foundByLocation;       // the folder the look-up finds at each one's location
};

// The fixture's files and folders, with those file rows, and the folders
// of those ids damaged.
struct FileTableCase {
  UINT files = 0;
  UINT folders = 0;
  std::vector<std::pair<UINT, std::string>> rows;
  std::vector<UINT> damagedFolders;
};

HalvesLoaded LoadFileTable(bool halves, const FileTableCase& table) {
  CRKCatalog::SetCountBesideBytesForTesting(halves ? 0 : ~0ull);
  catalogtest::CatalogDatabase db;
  {
    CRKEngine5& engine = db.CreateFile();
    EXPECT_TRUE(testsupport::WriteCatalogFixture(engine.DB(), table.files, table.folders, 3));
    CRKBlobStore store;
    EXPECT_EQ(store.Attach(u"b4trkc3", false, &engine.DB()), 0);
    for (const auto& [key, bytes] : table.rows)
      EXPECT_EQ(store.Set(key, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())), 0) << key;
    for (const UINT id : table.damagedFolders)
      EXPECT_EQ(engine.DB().Execute(CString(u"UPDATE b4trkc2 SET bdata=x'0102' WHERE oid=") +
                                    CString(std::to_string(id).c_str())),
                0)
          << id;
  }
  HalvesLoaded loaded;
  static_cast<SeenLoad&>(loaded) = OpenAndSee(db);
  CRKCatalog& catalog = db.Engine().Catalog();
  for (const UINT id : loaded.files) {
    CRKCatFile5 record;
    EXPECT_EQ(catalog.LookupFile(id, record), 10001u) << id;
    const CRKCatFile5::SBlock& block = record.Properties();
    loaded.records.push_back(plat::ToUtf8(record.Properties().Name.view()) + "|" + std::to_string(record.Oid()) + "|" +
                             std::string(reinterpret_cast<const char*>(&block), CRKCatFile5::kBlockSize));
  }
  loaded.formats = catalog.UsedFileFormats();
  catalog.GetFolders(loaded.folders);
  loaded.unreadableFolders = catalog.UnreadableFolders();
  for (const UINT id : loaded.folders) {
    CRKFolder5 folder;
    EXPECT_EQ(catalog.LookupFolder(id, folder), 10001u) << id;
    CRKMemFile stored(false, 4096, 4096);
    stored << folder;
    loaded.folderRecords.emplace_back(reinterpret_cast<const char*>(stored.GetBuffer()),
                                      static_cast<size_t>(stored.GetFileSize()));
    loaded.foundByLocation.push_back(catalog.LookupFolder(folder.URI(), folder.MediaID(), folder.MediaSerial()));
  }
  return loaded;
}

// The two readings of the table compared; the one walk's own result is returned for the case's checks.
HalvesLoaded ExpectHalvesLoadWhatOneWalkLoads(const FileTableCase& table) {
  const auto restore = plat::MakeScopeExit([] { CRKCatalog::SetCountBesideBytesForTesting(CRKCatalog::kCountBesideBytes); });
  HalvesLoaded one = LoadFileTable(false, table);
  const HalvesLoaded halves = LoadFileTable(true, table);
  EXPECT_EQ(halves.events, one.events);
  EXPECT_EQ(halves.files, one.files);
  EXPECT_EQ(halves.unreadable, one.unreadable);
  EXPECT_EQ(halves.records, one.records);
  EXPECT_TRUE(halves.formats == one.formats);
  EXPECT_EQ(halves.folders, one.folders);
  EXPECT_EQ(halves.unreadableFolders, one.unreadableFolders);
  EXPECT_EQ(halves.folderRecords, one.folderRecords);
  EXPECT_EQ(halves.foundByLocation, one.folders);
  EXPECT_EQ(one.foundByLocation, one.folders);
  EXPECT_EQ(one.unreadableFolders, table.damagedFolders);
  EXPECT_EQ(one.folders.size(), table.folders - table.damagedFolders.size());
  return one;
}

TEST(CatalogStorage, AFileTableReadInTwoHalvesLoadsWhatOneWalkLoads) {
  // Odd rows in both halves (ids 1-400 split at 201): stream forms, a name
  // cut at its NUL, damaged rows, a format of its own.
  const std::vector<std::pair<UINT, std::string>> rows = {
      {5, StoredFileRecord(5, true, u"cut short.png", 1, 1)},
      {60, StoredFileRecord(60, false, u"narrow low.tif", 1)},
      {201, StoredFileRecord(201, false, u"narrow first.tif", 1)},
      {250, StoredFileRecord(250, true, u"cut in the name.png", 1, CRKCatFile5::kBlockSize + 4)},
      {251, StoredFileRecord(251, true, std::u16string(u"ab\0cd", 5), 1)},
      {300, StoredFileRecord(300, true, u"more after.png", 1, 0, 11)},
      {400, StoredFileRecord(400, true, u"cut at the end.png", 1, 1)},
  };
  // The folders damaged first, among and last.
  const HalvesLoaded one = ExpectHalvesLoadWhatOneWalkLoads({400, 9, rows, {1, 4, 9}});
  EXPECT_EQ(one.unreadable, (std::vector<UINT>{5, 250, 400}));
  EXPECT_EQ(one.files.size(), 397u);
  // The stream's reading of the older form, in the upper half.
  const auto at = std::find(one.files.begin(), one.files.end(), 201u);
  ASSERT_NE(at, one.files.end());
  EXPECT_EQ(one.records[static_cast<size_t>(at - one.files.begin())].substr(0, 21), "narrow first.tif|201|");
}

// An upper half of several stretches of 4096 records (ids 1-30000 split at
// 15001), joined while its walk goes on: damaged rows first and last in it,
// the two after the record that ends the first stretch (19097), the one
// before the record that ends the second (23196), and a run of four.
TEST(CatalogStorageThreads, AnUpperHalfHandedOverInStretchesLoadsWhatOneWalkLoads) {
  std::vector<std::pair<UINT, std::string>> rows;
  const std::vector<UINT> damaged = {7, 15001, 19098, 19099, 23195, 27000, 27001, 27002, 27003, 30000};
  for (const UINT id : damaged) rows.emplace_back(id, StoredFileRecord(id, true, u"damaged.png", 1, 1));
  rows.emplace_back(19100, StoredFileRecord(19100, false, u"narrow after.tif", 1));
  const HalvesLoaded one = ExpectHalvesLoadWhatOneWalkLoads({30000, 300, rows, {2, 150, 151, 300}});
  EXPECT_EQ(one.unreadable, damaged);
  EXPECT_EQ(one.files.size(), 30000u - damaged.size());
}

// A damaged row in the upper half ends the load as it ends one walk.
TEST(CatalogStorage, OpenThrowsWhenTheUpperHalfOfAFileTableCannotBeRead) {
  CRKCatalog::SetCountBesideBytesForTesting(0);
  const auto restore = plat::MakeScopeExit([] { CRKCatalog::SetCountBesideBytesForTesting(CRKCatalog::kCountBesideBytes); });
  catalogtest::CatalogDatabase db;
  // Ids 1-40 split at 21: the broken row lies in the upper half.
  CRKEngine5& engine = ReconnectWithABrokenFileRow(db, 40, 35);
  ASSERT_FALSE(::testing::Test::HasFailure());
  ExpectOpenFails(engine);
}

TEST(CatalogStorage, CloseEmptiesTheCatalogueAndDropsTheCache) {
  catalogtest::CatalogDatabase db;
  ASSERT_TRUE(testsupport::WriteCatalogFixture(db.CreateFile().DB(), 4, 2, 2));
  CRKCatalog& catalog = db.Reconnect().Catalog();
  catalog.Open();
  ASSERT_NE(catalog.GroupCacheForTesting(), nullptr);
  EXPECT_EQ(catalog.NumberOfFiles(), 4u);
  EXPECT_EQ(catalog.NumberOfFolders(), 2u);
  EXPECT_EQ(catalog.NumberOfGroups(), 5u);
  CRKGroup5 group;
  ASSERT_EQ(catalog.LookupGroup(4, group), 10001u);
  EXPECT_EQ(group.Name(), CString(u"C4"));
  EXPECT_TRUE(group.Files().Test(4));
  EXPECT_FALSE(group.Files().Test(3));
  std::vector<UINT> children;
  EXPECT_EQ(catalog.GetFolderChildren(1, children, false), 10001u);
  EXPECT_EQ(children, (std::vector<UINT>{2}));
  EXPECT_TRUE(catalog.UsedFileFormats().Test(2));
  catalog.Close();
  EXPECT_EQ(catalog.GroupCacheForTesting(), nullptr);
  EXPECT_EQ(catalog.NumberOfFiles() + catalog.NumberOfFolders() + catalog.NumberOfGroups(), 0u);
  EXPECT_EQ(catalog.GetInteractiveGroup(), 0u);
  const CRKCatalog::SHeader h = catalog.HeaderForTesting();
  EXPECT_EQ(std::string(h.Mark, 4), "RKCF");
  EXPECT_EQ(+h.Version, 0x0500);
  EXPECT_EQ(+h.LastFile, 0u);
  EXPECT_EQ(+h.LastGroup, 1u);
}

TEST(CatalogStorage, GroupCacheRaisesOneEventUntilItIsFilledAgain) {
  catalogtest::CatalogDatabase db;
  db.CreateFile();
  CRKGroupCache cache(&db.Engine());
  db.Queue().Forget();
  cache.Invalidate(0, false);
  cache.Invalidate(0, false);
  cache.Invalidate(7, false);
  EXPECT_EQ(db.Queue().Seen(), (std::vector<catalogtest::SeenEvent>{{10000, 550, 1, 0}}));
  EXPECT_EQ(cache.OidInvalidates(), 2u);
  EXPECT_EQ(cache.ColorInvalidates(), 3u);
  EXPECT_TRUE(cache.IsInvalidated());
  EXPECT_TRUE(cache.ColorsStale());
  EXPECT_TRUE(cache.NeedsKWFill());
}

}  // namespace
