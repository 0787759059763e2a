// The name, format and size filters on a small catalogue of chosen files,
// and on a generated one against a plain loop over its records.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/RKMemFile.h"
#include "dll/engine/tests/query/QueryTestSupport.h"
#include "engine/query/RKQueryFile.h"
#include "testsupport/CatalogFixture.h"

namespace {

using FilterIds = std::vector<UINT>;

// One file of the catalogue; its id is its position in the list plus one, which is what the
// numbers in the expected lists refer to.
struct FileFilterRecord {
  const char16_t* name;
  UINT format;
  ULONGLONG size;
};

// Files 1.. in one folder file://C:/Pick/Sub.dir/ (a dot in the folder name).
const FileFilterRecord kFileFilterRecords[] = {
    {u"Photo.jpg", 1, 1000},     // 1
    {u"PHOTO.tif", 2, 1050},     // 2
    {u"photo1.jpg", 1, 1100},    // 3
    {u"abcdef.jpg", 3, 1101},    // 4
    {u"xabc.jpg", 3, 0},         // 5
    {u"my beach.png", 4, 500},   // 6
    {u"Sea view.jpg", 1, 2000},  // 7
    {u".hidden", 5, 1000},       // 8: the name without extension is empty
    {u"noext", 5, 100000},       // 9
    {u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 5, 100001},  // 10: forty a's
};

// Stores the given records in a single folder, reopens the database and offers a query on it.
// Tests with special names pass their own records and folder, the others use the default table.
// Run() sends one filter over all files without combining it with the others.
class FileFilterDatabase {
 public:
  explicit FileFilterDatabase(
      std::vector<FileFilterRecord> records = {std::begin(kFileFilterRecords), std::end(kFileFilterRecords)},
      const char16_t* folder = u"file://C:/Pick/Sub.dir/")
      : count_(static_cast<UINT>(records.size())) {
    CRKEngine5& created = db_.CreateFile();
    {
      CSQLiteTransaction transaction(&created.DB(), true, u"FileFilterDatabase", __LINE__);
      EXPECT_TRUE(transaction.BeginTrans());
      testsupport::CatalogTables tables(created.DB());
      std::vector<UINT> ids;
      // Ids start at 1 and the vector at 0. The ids are collected along the way, because the
      // folder record written after the loop lists its files.
      for (UINT id = 1; id <= count_; ++id) {
        const FileFilterRecord& r = records[id - 1];
        CRKCatFile5 file(id, r.name, 1);
        file.Properties().Format = r.format;
        file.Properties().Size = r.size;
        EXPECT_EQ(tables.Put(file), 0);
        ids.push_back(id);
      }
      EXPECT_EQ(tables.Put(testsupport::CatalogFixtureFolder(1, folder, u"M", u"1", ids)), 0);
      testsupport::PutSpecialGroups(tables);
      EXPECT_EQ(tables.PutHeader(1, count_, 3), 0);
      EXPECT_TRUE(transaction.Commit());
    }
    // The reconnect comes after the commit, so the catalogue is opened on records that are already
    // stored.
    CRKEngine5& engine = db_.Reconnect(false);
    engine.Catalog().Open();
    engine.QueryManager()->SetEngineForTesting(&engine);
    query_ = std::make_unique<CRKQuery>(engine.QueryManager());
  }
  CRKQuery& Query() { return *query_; }
  // Contains exactly the ids 1 to count_, so a filter is asked about stored files only.
  CBitVector All() const {
    CBitVector all;
    for (UINT id = 1; id <= count_; ++id) all.Set(id, 32);
    return all;
  }
  // The key-0 matches of a filter run over every file.
  std::vector<UINT> Run(CRKQueryBase& filter, const CBitVector* originals = nullptr) {
    // A fresh result set for every run keeps matches of an earlier case from leaking into the next
    // one.
    CRKQueryBase::CResultSet out;
    const CBitVector all = All();
    filter.Run(out, originals, &all);
    return querytest::MatchIds(out);
  }

 private:
  UINT count_;
  catalogtest::CatalogDatabase db_;
  // Declared last and so destroyed first, before the database whose query manager it was built on.
  std::unique_ptr<CRKQuery> query_;
};

// A name filter's parameters and the files it keeps.
struct FileFilterNameCase {
  // The first five values have the order of the name filter's parameters, so a row can be passed
  // on as it stands.
  int mode;
  bool negate;
  const char16_t* pattern;
  bool ignoreExtension, fullPath;
  FilterIds expected;
};

// The array is taken by reference so that its length is deduced and no case can be left out by a
// wrong count.
template <size_t N>
void FileFilterCheckNames(FileFilterDatabase& db, const FileFilterNameCase (&cases)[N]) {
  // One filter object serves all the cases, so SetParams must replace everything the case before
  // left behind, including a compiled expression.
  auto& filter = *static_cast<CRKQueryFileName*>(db.Query().GetQuery(CRKQueryBase::eQueryFileName));
  for (const FileFilterNameCase& c : cases) {
    filter.SetParams({c.mode, c.negate, c.pattern, c.ignoreExtension, c.fullPath});
    EXPECT_EQ(db.Run(filter), c.expected) << c.mode << " " << plat::ToUtf8(c.pattern) << " " << c.negate;
  }
}

TEST(RKQueryFileFilters, NameModesAsATable) {
  FileFilterDatabase db;
  const FileFilterNameCase cases[] = {
      {20, false, u"beach sea", true, false, {6, 7}},
      {20, true, u"beach sea", true, false, {1, 2, 3, 4, 5, 8, 9, 10}},
      {20, false, u"\"my beach\"", true, false, {6}},
      {20, false, u"\"y b\" abc", true, false, {4, 5, 6}},
      {10, false, u"photo", true, false, {1, 2}},
      {10, false, u"photo.jpg", false, false, {1}},
      {30, false, u"abc", true, false, {4}},
      {40, false, u"abc", true, false, {5}},
      {40, false, u"1.JPG", false, false, {3}},
      {40, false, u"longer than every name here", true, false, {}},
      {20, false, u"", true, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {10, false, u"", true, false, {8}},
      // The path is cut at its last dot: without an extension, inside the folder name.
      {20, false, u"sub.dir", true, true, {1, 2, 3, 4, 5, 6, 7, 8}},
      {20, false, u"sub.dir", false, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {20, false, u"sub.dir", true, false, {}},
      {30, false, u"C:\\PICK\\", true, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {1000, false, u"^photo\\d?$", true, false, {1, 2, 3}},
      {1000, false, u"^photo\\d?$", false, false, {}},
      {1000, false, u"(", true, false, {}},
      {1000, true, u"(", true, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {55, false, u"photo", true, false, {}},
  };
  FileFilterCheckNames(db, cases);
}

// Names (and a folder) whose stored Windows form escapes characters Windows
// refuses are matched by their real characters, in every mode.
TEST(RKQueryFileFilters, EscapedNamesMatchByTheirRealCharacters) {
  // The private-use characters in the records are the stored form: U+F03A for the colon, U+F03F
  // for the question mark and U+F02E for the dot.
  FileFilterDatabase db({{u"colon 12\uF03A30.jpg", 1, 1},  // 1: colon 12:30.jpg
                         {u"colon 1230.jpg", 1, 1},        // 2
                         {u"what\uF03F.png", 1, 1},        // 3: what?.png
                         {u"end\uF02E", 1, 1},             // 4: end.
                         {u"plain.jpg", 1, 1}},            // 5
                        u"file://C:/Pick/a\uF03Fb/");      // C:\Pick\a?b\ as shown
  // A restored dot also counts as the start of an extension: file 4 becomes end. with its dot and
  // is cut to end when extensions are ignored. Searching for the stored character itself finds
  // nothing, as the comparison sees the real colon.
  const FileFilterNameCase cases[] = {
      {20, false, u":", true, false, {1}},
      {20, false, u"12:30", true, false, {1}},
      {20, true, u":", true, false, {2, 3, 4, 5}},
      {20, false, u"1230", true, false, {2}},
      // Words are patterns of their own: a phrase is quoted.
      {10, false, u"\"colon 12:30.jpg\"", false, false, {1}},
      {30, false, u"\"COLON 12:\"", true, false, {1}},
      {40, false, u"?", true, false, {3}},
      {40, false, u"d.", false, false, {4}},
      {10, false, u"end", true, false, {4}},
      {1000, false, u"^colon 12:\\d+$", true, false, {1}},
      {20, false, u"\"a?b\\colon 12:\"", true, true, {1}},
      {30, false, u"C:\\PICK\\A?B\\", true, true, {1, 2, 3, 4, 5}},
      {20, false, u"\uF03A", true, false, {}},
  };
  FileFilterCheckNames(db, cases);
}

TEST(RKQueryFileFilters, ARunawayExpressionIsNoMatchAndTheRunReturns) {
  FileFilterDatabase db;
  auto& filter = *static_cast<CRKQueryFileName*>(db.Query().GetQuery(CRKQueryBase::eQueryFileName));
  // The nested repetition can split a run of a's in exponentially many ways, and without a b in
  // the name a backtracking matcher tries them all before it fails.
  filter.SetParams({1000, false, u"(a*)*b", true, false});
  const auto start = std::chrono::steady_clock::now();
  // Names with a b match; the forty a's (file 10) give up as an error, no match.
  EXPECT_EQ(db.Run(filter), (FilterIds{4, 5, 6}));
  // Giving up counts as no match, so under negation file 10 is accepted.
  filter.SetParams({1000, true, u"(a*)*b", true, false});
  EXPECT_EQ(db.Run(filter), (FilterIds{1, 2, 3, 7, 8, 9, 10}));
  // The limit covers both runs. It is generous, meant to tell a search that gives up from one that
  // goes on without end, not to measure speed.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST(RKQueryFileFilters, FormatListsAndSizeBoundsAsATable) {
  FileFilterDatabase db;
  auto& format = *static_cast<CRKQueryFileFormat*>(db.Query().GetQuery(CRKQueryBase::eQueryFileFormat));
  struct FormatCase {
    bool exclude;
    std::vector<UINT> formats;
    FilterIds expected;
  };
  // An empty list accepts nothing, and excluding an empty list accepts everything. The lists are
  // deliberately not in ascending order, while the matches still come out ordered by id.
  const FormatCase formatCases[] = {
      {false, {}, {}},
      {true, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {false, {3, 1}, {1, 3, 4, 5, 7}},
      {true, {3, 1}, {2, 6, 8, 9, 10}},
  };
  for (const FormatCase& c : formatCases) {
    format.SetParams({1, c.exclude, c.formats});
    EXPECT_EQ(db.Run(format), c.expected) << c.exclude << " " << c.formats.size();
  }

  auto& size = *static_cast<CRKQueryFileSize*>(db.Query().GetQuery(CRKQueryBase::eQueryFileSize));
  struct SizeCase {
    ULONGLONG min, max;
    FilterIds expected;
  };
  // A bound of 0 is open and both bounds are inclusive. The upper bound 100000 keeps file 9 and
  // drops file 10, one byte larger. The lower bound 1 excludes the empty file 5, leaving only file
  // 6 below 1000 bytes.
  const SizeCase sizeCases[] = {
      {0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {1000, 1000, {1, 8}},
      {0, 100000, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {1100, 0, {3, 4, 7, 9, 10}},
      {1, 999, {6}},
  };
  for (const SizeCase& c : sizeCases) {
    size.SetParams({1, 10, c.min, c.max});
    EXPECT_EQ(db.Run(size), c.expected) << c.min << "-" << c.max;
  }
}

TEST(RKQueryFileFilters, SimilarSizesScoreByDistanceFromEachOriginal) {
  FileFilterDatabase db;
  auto& size = *static_cast<CRKQueryFileSize*>(db.Query().GetQuery(CRKQueryBase::eQueryFileSize));
  // Mode 0 is the similarity mode, here with a tolerance of 10 per cent; the two size bounds stay
  // open.
  size.SetParams({0, 10, 0, 0});
  EXPECT_TRUE(size.RequiresOriginals());
  CRKQueryBase::CResultSet out;
  const CBitVector all = db.All();
  const CBitVector originals(std::vector<UINT>{1, 5});  // 1000 bytes and 0 bytes
  EXPECT_TRUE(size.Run(out, &originals, &all));
  using Entry = CRKQueryBase::SResultEntry;
  // File 8 has 1000 bytes too (score 100); the originals themselves are never
  // listed; a reference of 0 bytes lists nothing.
  const std::map<UINT, std::vector<Entry>> expected{{1, {{95, 2}, {90, 3}, {100, 8}}}};
  // The distance is measured against the original's 1000 bytes: 1050 is 5 % away and scores 95,
  // 1100 lies exactly on the limit and scores 90, and 1101 is just outside. The empty original
  // does not even get a key.
  EXPECT_EQ(out.Entries(), expected);

  CRKQueryBase::CResultSet none;
  // Without originals there is nothing to compare with; the run succeeds and stays empty.
  EXPECT_TRUE(size.Run(none, nullptr, &all));
  EXPECT_TRUE(none.Entries().empty());
}

TEST(RKQueryFileFilters, RecordsRoundTripAndTheSizeToleranceIsNotStored) {
  FileFilterDatabase db;
  CRKQuery& query = db.Query();
  auto& name = *static_cast<CRKQueryFileName*>(query.GetQuery(CRKQueryBase::eQueryFileName));
  auto& format = *static_cast<CRKQueryFileFormat*>(query.GetQuery(CRKQueryBase::eQueryFileFormat));
  auto& size = *static_cast<CRKQueryFileSize*>(query.GetQuery(CRKQueryBase::eQueryFileSize));
  name.SetParams({1000, true, u"^photo", false, false});
  format.SetParams({0, true, {7, 3, 9}});
  size.SetParams({2, 25, 10, 20});
  CRKMemFile file(false, 4096, 4096);
  // The three records follow one another in one file, so they have to be loaded in the same order
  // further down.
  name.Store(&file);
  format.Store(&file);
  size.Store(&file);

  CRKQuery other(query.QueryManager());
  auto& name2 = *static_cast<CRKQueryFileName*>(other.GetQuery(CRKQueryBase::eQueryFileName));
  auto& format2 = *static_cast<CRKQueryFileFormat*>(other.GetQuery(CRKQueryBase::eQueryFileFormat));
  auto& size2 = *static_cast<CRKQueryFileSize*>(other.GetQuery(CRKQueryBase::eQueryFileSize));
  // Gives the target a tolerance that is neither the stored filter's 25 nor the 10 expected after
  // loading. That separates a reset by Load from a value that was merely left standing.
  size2.SetParams({1, 50, 1, 2});
  file.Rewind();
  name2.Load(&file);
  format2.Load(&file);
  size2.Load(&file);
  EXPECT_EQ(name2.Params(), name.Params());
  EXPECT_EQ(format2.Params(), format.Params());
  EXPECT_EQ(size2.Params().Mode, 2);
  EXPECT_EQ(size2.Params().MinSize, 10u);
  EXPECT_EQ(size2.Params().MaxSize, 20u);
  EXPECT_EQ(size2.Params().Tolerance, 10);
  EXPECT_EQ(size2.Timestamp(), size.Timestamp());
  // The loaded expression is compiled: it accepts what it does not match.
  EXPECT_EQ(db.Run(name2), (FilterIds{4, 5, 6, 7, 8, 9, 10}));

  // Clear restores the defaults; SetParams with equal values leaves the stamp.
  name2.Clear();
  EXPECT_EQ(name2.Params(), CRKQueryFileName::SParams());
  // Read after Clear, so that only the SetParams call with equal values lies between the two
  // readings.
  const ULONGLONG sequence = name2.ChangeSequence();
  name2.SetParams(CRKQueryFileName::SParams());
  EXPECT_EQ(name2.ChangeSequence(), sequence);
  format2.Clear();
  EXPECT_TRUE(format2.Params().Formats.empty());
  EXPECT_FALSE(format2.RequiresOriginals());
}

TEST(RKQueryFileFilters, GeneratedCatalogueAgainstAPlainLoop) {
  testsupport::QueryFixtureShape shape;
  // Gives metadata to every second file, which the row counts below depend on.
  shape.metadataEvery = 2;
  querytest::QueryDatabase db(shape);
  // The generator is seeded: the same shape gives the same files.
  const auto again = testsupport::GenerateQueryFixture(shape);
  // The sizes are asserted before single files are compared, because the index 500 is only valid
  // if both lists are long enough.
  ASSERT_EQ(again.size(), db.Files().size());
  EXPECT_EQ(again[500].name, db.Files()[500].name);
  EXPECT_EQ(again[500].size, db.Files()[500].size);
  EXPECT_EQ(db.Files()[6].crc, db.Files()[5].crc);  // every seventh repeats the checksum before it
  // Every second file has metadata: captions in two languages, GPS on every fourth.
  struct RowCount {
    const char16_t* sql;
    __int64 rows;
  };
  // With 500 files carrying metadata there are 500 captions per language and 250 GPS entries.
  // DISTINCT counts a file once however many rows it has for the tag, and the last query shows
  // that odd ids have no metadata.
  for (const RowCount& c : {RowCount{u"SELECT COUNT(*) FROM md_tag_data WHERE lang = 'de'", 500},
                            RowCount{u"SELECT COUNT(*) FROM md_tag_data WHERE lang = 'en'", 500},
                            RowCount{u"SELECT COUNT(*) FROM md_tag_data WHERE tag_oid = 5004", 250},
                            RowCount{u"SELECT COUNT(DISTINCT oid) FROM md_tag_data WHERE tag_oid = 5002", 500},
                            RowCount{u"SELECT COUNT(*) FROM md_tag_data WHERE oid % 2 = 1", 0}}) {
    CRKSQLite::CStatement count(&db.Engine().DB());
    ASSERT_EQ(count.Prepare(c.sql), 0);
    // 100 is SQLite's code for a row being available, which an aggregate without grouping always
    // delivers.
    ASSERT_EQ(count.Step(), 100);
    EXPECT_EQ(count.GetInt(0), c.rows) << plat::ToUtf8(c.sql);
  }
  CRKQuery query(db.Manager());
  auto& name = *static_cast<CRKQueryFileName*>(query.GetQuery(CRKQueryBase::eQueryFileName));
  auto& format = *static_cast<CRKQueryFileFormat*>(query.GetQuery(CRKQueryBase::eQueryFileFormat));
  auto& size = *static_cast<CRKQueryFileSize*>(query.GetQuery(CRKQueryBase::eQueryFileSize));
  name.SetParams({20, false, u"beach photo", true, false});
  format.SetParams({1, false, {1, 3}});
  size.SetParams({1, 10, 100000, 2000000});
  FilterIds byName, byFormat, bySize;
  // The loop repeats the three conditions on the generator's records without using the filters.
  // The extension is cut off first because the name filter is set to ignore it, and either word is
  // enough.
  for (const auto& f : db.Files()) {
    CString upper(f.name.c_str());
    upper.MakeUpper();
    upper = upper.Left(upper.ReverseFind(u'.'));
    if (upper.Find(u"BEACH") >= 0 || upper.Find(u"PHOTO") >= 0) byName.push_back(f.id);
    if (f.format == 1 || f.format == 3) byFormat.push_back(f.id);
    if (f.size >= 100000 && f.size <= 2000000) bySize.push_back(f.id);
  }
  // Guards the comparison below: with no expected names, a filter that finds nothing would pass
  // unnoticed.
  ASSERT_FALSE(byName.empty());
  const CBitVector all = db.All();
  // Each filter runs by itself over all files, so a failure names the one at fault through its ID.
  for (auto [filter, expected] : {std::pair<CRKQueryBase*, FilterIds*>{&name, &byName}, {&format, &byFormat}, {&size, &bySize}}) {
    CRKQueryBase::CResultSet out;
    EXPECT_TRUE(filter->Run(out, nullptr, &all));
    EXPECT_EQ(querytest::MatchIds(out), *expected) << filter->ID();
  }
}

}  // namespace
