// The colour and match filters on a real database: thumbnails drawn by the
// test stored with their visual data, dominant colours and matrices set
// row by row where a case needs exact values, and catalogue dimensions.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "base/BitVector.h"
#include "base/RKFile.h"
#include "dll/engine/tests/query/QueryTestSupport.h"
#include "dll/engine/tests/query/VisualQueryTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryManager.h"
#include "engine/query/RKQueryVisual.h"
#include "imaging/VXPIP.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/Watchdog.h"
#include "vision/VXVision.h"
#include "win32/Gdi.h"
#include "win32/WinString.h"

namespace {

using VisualEntry = CRKQueryBase::SResultEntry;
using VisualEntries = std::vector<VisualEntry>;

// Callers can still adjust the returned shape before building the database: the checksum test sets
// duplicateEvery to 7, which gives it the equal neighbours it looks for.
testsupport::QueryFixtureShape VisualTestsShape(UINT files) {
  testsupport::QueryFixtureShape shape;
  shape.files = files;
  shape.folders = 2;
  shape.duplicateEvery = 0;
  shape.metadataEvery = 0;
  return shape;
}

// Highest score first, equal scores by file id: the searches leave their order open.
VisualEntries VisualTestsSorted(VisualEntries entries) {
  std::sort(entries.begin(), entries.end(), [](const VisualEntry& a, const VisualEntry& b) {
    return a.Score != b.Score ? a.Score > b.Score : a.FileId < b.FileId;
  });
  return entries;
}

// A missing key and a key with an empty list both come back as an empty vector. Tests that must
// tell the two apart check count() on the entries first.
VisualEntries VisualTestsKey(const CRKQueryBase::CResultSet& out, UINT key) {
  const auto found = out.Entries().find(key);
  return found == out.Entries().end() ? VisualEntries() : VisualTestsSorted(found->second);
}

// Writes two upper-case digits per byte without separators, the form SQLite expects inside X'...'.
// The bytes 0x0A and 0xFF give 0AFF; without the zero padding the first would shrink to one digit
// and shift all that follow.
CString VisualTestsHex(const BYTE* data, size_t size) {
  CString hex;
  for (size_t i = 0; i < size; ++i) {
    CString two;
    two.Format(u"%02X", static_cast<unsigned>(data[i]));
    hex += two;
  }
  return hex;
}

class RKQueryVisual : public ::testing::Test {
 protected:
  explicit RKQueryVisual(UINT files = 12) : db_(VisualTestsShape(files)), query_(db_.Manager()) {
    // The fixture writes the catalogue only: the settings store and the
    // visual table as a new database has them.
    EXPECT_TRUE(db_.Engine().Settings()->Attach(&DB(), u"dbset"));
    // ASSERT_ macros return from the enclosing function and cannot be used in a constructor, so a
    // failed set-up is recorded here but does not stop the test body from running.
    EXPECT_TRUE(Manager().Create(&db_.Engine()));
  }

  // Turns a position in the fixture's file list into the catalogue id. Filters, sets and results
  // deal in ids, so tests name files by position and convert here.
  UINT File(size_t i) const { return db_.Files()[i].id; }
  CRKQueryManager& Manager() { return *db_.Manager(); }
  CRKSQLite& DB() { return db_.Engine().DB(); }

  // Stores the visual data of a 64 x 48 picture drawn by the function.
  void Store(UINT file, const std::function<COLORREF(int x, int y)>& color) {
    VXPIP pip;
    visualtest::Draw(pip, 64, 48, color);
    CRKQueryManager::SVisualQueryData data;
    // A failed ASSERT_ leaves only this helper. The calling test goes on without the row, so the
    // first reported failure is the one to look at.
    ASSERT_TRUE(Manager().VisualQueryDataCalculate(&pip, data));
    ASSERT_TRUE(Manager().VisualQueryDataStore(file, data));
  }
  void StoreSolid(UINT file, COLORREF color) {
    Store(file, [color](int, int) { return color; });
  }
  // Replaces a stored row's bytes; the caches load afresh on their next use.
  void SetRow(UINT file, UINT type, const BYTE* data, size_t size) {
    // An UPDATE that matches no row is no error in SQLite, so the file must have been through
    // Store or StoreSolid before. Otherwise the check below still passes and the new bytes are
    // lost.
    CString sql;
    sql.Format(u"UPDATE vxv_core SET data = X'%s' WHERE oid = %u AND type = %u", VisualTestsHex(data, size).GetString(),
               file, type);
    ASSERT_EQ(DB().Execute(sql), 0);
    // The row is written past the manager, so its caches would go on serving the old bytes. All
    // three are dropped because the helper takes any row type and does not know which cache holds
    // it.
    Manager().ClearVQColorCache(0);
    Manager().ClearVQCache(0);
    Manager().ClearMatrixCache(0);
  }
  // Bins not named get weight 0, and the whole row is replaced. {{3, 40}, {7, 20}} becomes 22
  // bytes with 40 at index 3, 20 at index 7 and zeros elsewhere. A bin must be 0 to 21, as the
  // index is not checked.
  void SetWeights(UINT file, std::initializer_list<std::pair<int, BYTE>> weights) {
    std::array<BYTE, 22> row{};
    for (const auto& [bin, weight] : weights) row[bin] = weight;
    SetRow(file, CRKQueryManager::eVQDominantColor, row.data(), row.size());
  }
  // Reads the record, changes the two dimensions and writes it back, so the file's other catalogue
  // values are kept.
  void SetSize(UINT file, UINT width, UINT height) {
    CRKCatFile5 record;
    ASSERT_EQ(db_.Engine().Catalog().LookupFile(file, record), 10001u);
    record.Properties().Width = width;
    record.Properties().Height = height;
    ASSERT_EQ(db_.Engine().Catalog().UpdateFile(record), 10001u);
  }
  static CBitVector Set(std::initializer_list<UINT> ids) {
    CBitVector set;
    for (UINT id : ids) set.Set(id, 32);
    return set;
  }

  // The order of these two members matters: query_ is built from db_.Manager(), so db_ has to be
  // constructed first, and it is destroyed last.
  querytest::QueryDatabase db_;
  CRKQuery query_;
};

// ---- colours

TEST_F(RKQueryVisual, ColorSearchScoresSelectsAndCuts) {
  // The grey itself does not count. It gives the six files the rows that SetWeights then
  // overwrites. The fixture's other files have no visual data and so cannot appear in any result.
  for (size_t i = 0; i < 6; ++i) StoreSolid(File(i), RGB(128, 128, 128));
  const UINT f0 = File(0), f1 = File(1), f2 = File(2), f3 = File(3), f4 = File(4), f5 = File(5);
  SetWeights(f0, {{3, 40}, {7, 20}});
  SetWeights(f1, {{3, 9}});
  SetWeights(f2, {{3, 10}});
  SetWeights(f3, {{7, 50}});  // only in the second bin
  SetWeights(f4, {{3, 100}, {7, 100}});
  SetWeights(f5, {{3, 30}, {7, 30}});
  struct Case {
    const char* name;
    std::vector<int> bins;
    // With flag 1 a search for two colours rewards even weights; with 0 the score is the plain
    // sum. For a single colour the score is the bin's weight.
    UINT flags;
    // Inclusive, and compared with the final score. For one colour, 10 keeps f2 with weight 10 and
    // drops f1 with 9. For two colours, 75 keeps f5, whose weights add up to just 60 but whose
    // score is 80.
    float minWeight;
    // 0 sets no limit, otherwise the best scores are kept.
    UINT maxResults;
    std::vector<UINT> scope;  // empty: none
    VisualEntries expected;
    bool key;  // whether key 0 is there
  };
  // The even-weight scores fit (sum + 100 - difference) / 2: f0 with 40 and 20 gives (60 + 80) / 2
  // = 70, f5 with 30 and 30 gives (60 + 100) / 2 = 80, f4 gives (200 + 100) / 2 = 150. A file
  // needs weight in both bins, so f1 and f3 drop out even from the plain sum. Equal scores are
  // listed by file id, as VisualTestsSorted orders them.
  const std::vector<Case> cases = {
      {"no colour", {}, 1, 0, 0, {}, {}, false},
      {"one colour, minimum 10", {3}, 1, 10, 0, {}, {{100, f4}, {40, f0}, {30, f5}, {10, f2}}, true},
      {"one colour, all", {3}, 1, 0, 0, {}, {{100, f4}, {40, f0}, {30, f5}, {10, f2}, {9, f1}}, true},
      {"one colour, three", {3}, 1, 0, 3, {}, {{100, f4}, {40, f0}, {30, f5}}, true},
      {"two colours, even weights", {3, 7}, 1, 0, 0, {}, {{150, f4}, {80, f5}, {70, f0}}, true},
      {"two colours, plain", {3, 7}, 0, 0, 0, {}, {{200, f4}, {60, f0}, {60, f5}}, true},
      {"two colours, minimum 75", {3, 7}, 1, 75, 0, {}, {{150, f4}, {80, f5}}, true},
      {"two colours, scope", {3, 7}, 1, 0, 0, {f0, f3}, {{70, f0}}, true},
      {"one colour, scope", {7}, 1, 0, 0, {f3, f5}, {{50, f3}, {30, f5}}, true},
      {"two colours, no candidate", {3, 7}, 1, 0, 0, {f1, f3}, {}, false},
  };
  for (const Case& c : cases) {
    CRKQueryColor filter(&query_);
    CRKQueryColor::SParams params;
    params.Flags = c.flags;
    params.MinWeight = c.minWeight;
    params.MaxResults = c.maxResults;
    for (int bin : c.bins) params.Colors[bin] = 1;
    filter.SetParams(params);
    CBitVector scope;
    for (UINT id : c.scope) scope.Set(id, 32);
    CRKQueryBase::CResultSet out;
    // A null scope searches all files. A case without scope ids must pass null and not the empty
    // set, which would stand for a scope with no files in it.
    EXPECT_TRUE(filter.Run(out, nullptr, c.scope.empty() ? nullptr : &scope)) << c.name;
    EXPECT_EQ(out.Entries().count(0) == 1, c.key) << c.name;
    // The colour search has no originals, so all its hits share key 0. Without a hit the key is
    // left out altogether, and the result still counts as a success.
    EXPECT_EQ(out.Entries().size(), c.key ? 1u : 0u) << c.name;
    EXPECT_EQ(VisualTestsKey(out, 0), c.expected) << c.name;
  }
  // The first search started the loader that keeps the caches loaded.
  EXPECT_TRUE(Manager().IsCacheValidColor());
}

// ---- similarity

TEST_F(RKQueryVisual, SimilarityScoresFromTheNearestToTheFarthest) {
  auto halves = [](int x, int) { return x < 32 ? RGB(255, 0, 0) : RGB(0, 0, 255); };
  Store(File(0), halves);
  Store(File(1), halves);  // identical to the original
  // On a 64 x 48 picture x * 4 reaches 252 and y * 5 reaches 235, so the gradient stays within a
  // colour byte and does not wrap.
  Store(File(2), [](int x, int y) { return RGB(x * 4, y * 5, 128); });
  Store(File(3), [](int x, int y) { return (x / 8 + y / 8) % 2 ? RGB(255, 255, 255) : RGB(0, 0, 0); });
  StoreSolid(File(4), RGB(0, 255, 0));
  Store(File(5), [](int x, int) { return x < 32 ? RGB(0, 0, 255) : RGB(255, 0, 0); });  // the colours swapped
  for (int mode : {10, 40}) {
    CRKQueryMatch filter(&query_);
    CRKQueryMatch::SParams params;
    params.Mode = mode;
    filter.SetParams(params);
    // File 6 has no data: as an original it gets no key, as a candidate no entry.
    const CBitVector originals = Set({File(0), File(6)});
    CRKQueryBase::CResultSet out;
    ASSERT_TRUE(filter.Run(out, &originals, nullptr)) << mode;
    EXPECT_EQ(out.Entries().size(), 1u) << mode;
    const VisualEntries entries = VisualTestsKey(out, File(0));
    // Files 1 to 5. The original has visual data too but is not listed as its own match.
    ASSERT_EQ(entries.size(), 5u) << mode;
    EXPECT_EQ(entries.front().FileId, File(1)) << mode;
    EXPECT_DOUBLE_EQ(entries.front().Score, 100.0) << mode;
    // Scores are relative to the candidates of one search: distance 0 gives 100 and the farthest
    // candidate gives 0, however near it is in absolute terms. Adding or removing a file can
    // therefore change the scores of the others.
    EXPECT_DOUBLE_EQ(entries.back().Score, 0.0) << mode;
    for (const VisualEntry& e : entries) {
      EXPECT_GE(e.Score, 0.0);
      EXPECT_LE(e.Score, 100.0);
    }
    // The maximum results keeps the best.
    params.MaxResults = 2;
    filter.SetParams(params);
    // The result set still holds the five entries of the first run, so finding two also shows that
    // a run replaces what was there.
    ASSERT_TRUE(filter.Run(out, &originals, nullptr));
    ASSERT_EQ(VisualTestsKey(out, File(0)).size(), 2u);
    EXPECT_EQ(VisualTestsKey(out, File(0)).front().FileId, File(1));
    // Alone in its scope, the original has a key with an empty list.
    const CBitVector alone = Set({File(0)});
    ASSERT_TRUE(filter.Run(out, &originals, &alone));
    ASSERT_EQ(out.Entries().count(File(0)), 1u);
    EXPECT_TRUE(out.Entries().at(File(0)).empty());
  }
  // Without originals, or in an undefined mode, nothing is found.
  CRKQueryMatch filter(&query_);
  CRKQueryMatch::SParams params;
  params.Mode = 10;
  filter.SetParams(params);
  CRKQueryBase::CResultSet out;
  // Having nothing to look for is a success with an empty result. False is what a cancelled search
  // returns.
  EXPECT_TRUE(filter.Run(out, nullptr, nullptr));
  EXPECT_TRUE(out.Entries().empty());
  params.Mode = 20;
  filter.SetParams(params);
  const CBitVector originals = Set({File(0)});
  EXPECT_TRUE(filter.Run(out, &originals, nullptr));
  EXPECT_TRUE(out.Entries().empty());
}

TEST_F(RKQueryVisual, OrientationPreferenceAndAreaPenalty) {
  Store(File(0), [](int x, int) { return x < 32 ? RGB(255, 0, 0) : RGB(0, 0, 255); });
  auto other = [](int x, int y) { return RGB(x * 4, y * 5, 64); };
  // Three identical pictures have the same distance d to the original, so any difference between
  // their scores comes from the flags and the dimensions set below.
  for (size_t i = 1; i <= 3; ++i) Store(File(i), other);
  // The original is landscape with 12 million pixels. Files 1 and 2 both have 6 million, yet the
  // area flag treats them differently (factors 2 and 1.5), so it does not go by the pixel count
  // alone.
  SetSize(File(0), 4000, 3000);
  SetSize(File(1), 2000, 3000);  // portrait, half the area
  SetSize(File(2), 3000, 2000);  // landscape, half the area
  SetSize(File(3), 3000, 4000);  // portrait, the same area
  const CBitVector originals = Set({File(0)});
  struct Case {
    UINT flags;
    // Scores follow 100 * (1 - distance / farthest distance). With the area flag the farthest is
    // 2d, so d gives 50, 1.5d gives 25 and 2d gives 0. With the orientation flag the farthest is d
    // and 0.9d gives 10. Without flags all three are the farthest, hence three zeros.
    VisualEntries expected;
  };
  // Equal distances d: area: 2d, 1.5d, d; orientation: d, 0.9d, d.
  const std::vector<Case> cases = {
      {0, {{0, File(1)}, {0, File(2)}, {0, File(3)}}},
      {CRKQueryMatch::eFlagArea, {{50, File(3)}, {25, File(2)}, {0, File(1)}}},
      {CRKQueryMatch::eFlagOrientation, {{10, File(2)}, {0, File(1)}, {0, File(3)}}},
  };
  for (const Case& c : cases) {
    CRKQueryMatch filter(&query_);
    CRKQueryMatch::SParams params;
    params.Mode = 10;
    params.Flags = c.flags;
    filter.SetParams(params);
    CRKQueryBase::CResultSet out;
    ASSERT_TRUE(filter.Run(out, &originals, nullptr)) << c.flags;
    const VisualEntries entries = VisualTestsKey(out, File(0));
    ASSERT_EQ(entries.size(), c.expected.size()) << c.flags;
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].FileId, c.expected[i].FileId) << c.flags << " " << i;
      EXPECT_NEAR(entries[i].Score, c.expected[i].Score, 1e-3) << c.flags << " " << i;
    }
  }
}

TEST_F(RKQueryVisual, ACancelledSearchReturnsFalseAndAddsNothing) {
  for (size_t i = 0; i < 4; ++i) StoreSolid(File(i), RGB(60 * i, 0, 0));
  CRKQueryMatch filter(&query_);
  CRKQueryMatch::SParams params;
  params.Mode = 10;
  filter.SetParams(params);
  const CBitVector originals = Set({File(0), File(1)});
  // The search itself, so that the flag set before stays set.
  filter.Cancel();
  CRKQueryBase::CResultSet out;
  EXPECT_FALSE(Manager().RunVisualQuery(&filter, out, &originals, nullptr));
  EXPECT_TRUE(out.Entries().empty());
  params.Mode = 100;
  // Setting new parameters does not lift the cancellation, so the sketch search below is refused
  // without a second Cancel.
  filter.SetParams(params);
  EXPECT_FALSE(Manager().RunSketchQuery(&filter, out, filter.Params().Sketch, nullptr));
  EXPECT_TRUE(out.Entries().empty());
}

// ---- sketch

TEST_F(RKQueryVisual, SketchComparesThePaintedCellsOnly) {
  StoreSolid(File(0), RGB(255, 0, 0));
  StoreSolid(File(1), RGB(0, 0, 255));
  StoreSolid(File(2), RGB(255, 0, 0));
  // The cache has to be loaded before it is read. The lambda returns a copy, which stays usable
  // when SetRow clears the manager's caches further down.
  const CRKQueryManager::MatrixCache matrices = [&] {
    Manager().LoadMatrixCache();
    return Manager().MatrixCacheForTesting();
  }();
  ASSERT_EQ(matrices.count(File(0)), 1u);
  // In a single-colour picture the first cell can stand for all of them.
  const BYTE red = matrices.at(File(0))[0];
  const BYTE blue = matrices.at(File(1))[0];
  // With equal cells both files would score 100 and the comparison below would prove nothing.
  ASSERT_NE(red, blue);
  // File 2's cells are all unpainted: nothing to compare, no entry.
  std::array<BYTE, 256> unpainted;
  unpainted.fill(200);
  // File 2 is as red as file 0 and would tie with it at 100 if its matrix were left as stored.
  SetRow(File(2), CRKQueryManager::eVQColorMatrix, unpainted.data(), unpainted.size());

  CRKQueryMatch filter(&query_);
  // A new filter's sketch is unpainted: no file has a comparable cell.
  for (BYTE cell : filter.Params().Sketch.m_cells) ASSERT_EQ(cell, 255);
  CRKQueryMatch::SParams params;
  params.Mode = 100;
  filter.SetParams(params);
  CRKQueryBase::CResultSet out;
  // A sketch search takes no originals, and its hits are stored under key 0.
  ASSERT_TRUE(filter.Run(out, nullptr, nullptr));
  EXPECT_TRUE(VisualTestsKey(out, 0).empty());

  for (int i = 0; i < 10; ++i) params.Sketch.m_cells[i] = red;
  // Were this cell or the next one compared, file 0 would differ from the sketch there and fall
  // below 100, and the divisor for file 1 would no longer be ten cells.
  params.Sketch.m_cells[10] = 128;  // not painted
  params.Sketch.m_cells[11] = 250;
  filter.SetParams(params);
  ASSERT_TRUE(filter.Run(out, nullptr, nullptr));
  // The summed cell differences are divided by the largest possible sum, 22 for each compared
  // cell. If red and blue were 11 apart, ten cells would give 110 of 220, a score of 50.
  const double blueScore = 100.0 - std::abs(int(red) - int(blue)) * 10 * 100.0 / (10 * 22.0);
  const VisualEntries expected = VisualTestsSorted({{100.0, File(0)}, {blueScore, File(1)}});
  const VisualEntries entries = VisualTestsKey(out, 0);
  ASSERT_EQ(entries.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(entries[i].FileId, expected[i].FileId);
    EXPECT_NEAR(entries[i].Score, expected[i].Score, 1e-4);
  }
  // The scope and the maximum results.
  params.MaxResults = 1;
  filter.SetParams(params);
  ASSERT_TRUE(filter.Run(out, nullptr, nullptr));
  EXPECT_EQ(VisualTestsKey(out, 0), (VisualEntries{{100.0, File(0)}}));
  // MaxResults is still 1. File 1 can be found only if the scope is applied before the cut: the
  // other way round, file 0 would take the single place and then be removed. File 2 is in the
  // scope but has no painted cell.
  const CBitVector scope = Set({File(1), File(2)});
  ASSERT_TRUE(filter.Run(out, nullptr, &scope));
  ASSERT_EQ(VisualTestsKey(out, 0).size(), 1u);
  EXPECT_EQ(VisualTestsKey(out, 0).front().FileId, File(1));
}

// ---- checksums

TEST(RKQueryVisualCheckSums, IdenticalFilesAreListedOnceAndTheScopeLimitsThem) {
  testsupport::QueryFixtureShape shape = VisualTestsShape(30);
  shape.duplicateEvery = 7;
  querytest::QueryDatabase db(shape);
  UINT a = 0, b = 0;
  // Stops at the first pair of neighbours with equal crc and size. If there is none, a stays 0 and
  // the ASSERT_ below ends the test.
  for (size_t i = 1; i < db.Files().size() && !a; ++i)
    if (db.Files()[i].crc == db.Files()[i - 1].crc && db.Files()[i].size == db.Files()[i - 1].size) {
      a = db.Files()[i - 1].id;
      b = db.Files()[i].id;
    }
  ASSERT_NE(a, 0u);
  CRKQuery query(db.Manager());
  // Left at its default parameters, the filter compares checksums, which is why this test stores
  // no visual data.
  CRKQueryMatch filter(&query);
  CBitVector originals;
  originals.Set(a, 32);
  originals.Set(b, 32);
  for (const auto& f : db.Files())
    if (f.id != a && f.id != b) originals.Set(f.id, 32);
  CRKQueryBase::CResultSet out;
  ASSERT_TRUE(filter.Run(out, &originals, nullptr));
  ASSERT_EQ(out.Entries().count(a), 1u);
  // The pair is reported in one direction only. Once b is listed under a, it is no longer searched
  // as an original, though it is in the set.
  EXPECT_EQ(out.Entries().at(a), (VisualEntries{{100.0, b}}));
  EXPECT_EQ(out.Entries().count(b), 0u);
  // A file without a duplicate has no key.
  for (const auto& [key, entries] : out.Entries()) EXPECT_FALSE(entries.empty()) << key;

  CBitVector scope = db.All();
  scope.Clear(b);
  ASSERT_TRUE(filter.Run(out, &originals, &scope));
  ASSERT_EQ(out.Entries().count(a), 1u);
  // Here the key exists with an empty list, because a has a duplicate and only the scope hides it.
  // A file with no duplicate at all gets no key, as the first run shows.
  EXPECT_TRUE(out.Entries().at(a).empty());
  // B was not listed, so it is an original of its own and finds A.
  ASSERT_EQ(out.Entries().count(b), 1u);
  // The scope limits which files may be found, not which may be originals: b is outside it and
  // still gets a key.
  EXPECT_EQ(out.Entries().at(b), (VisualEntries{{100.0, a}}));
  // Without originals nothing is found.
  EXPECT_TRUE(filter.Run(out, nullptr, nullptr));
  EXPECT_TRUE(out.Entries().empty());
}

// ---- records

std::vector<BYTE> VisualTestsStored(CRKQueryBase& filter) {
  CRKMemFile file(false, 1024, 1024);
  filter.Store(&file);
  LONGLONG size = 0;
  // The position after storing is the number of bytes written. It has to be taken before Rewind,
  // which moves it back to the start.
  file.GetFilePosition(size);
  file.Rewind();
  std::vector<BYTE> bytes(static_cast<size_t>(size));
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

void VisualTestsLoad(CRKQueryBase& filter, const std::vector<BYTE>& bytes) {
  CRKMemFile file(false, 1024, 1024);
  file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  // Writing leaves the position at the end, so without this Load would find nothing to read.
  file.Rewind();
  filter.Load(&file);
}

// Appends the value's bytes as they lie in memory, without padding between fields. Callers spell
// out T because it decides the width: a literal 1 would otherwise go in as a four-byte int where
// the record has a two-byte WORD.
template <typename T>
void VisualTestsPut(std::vector<BYTE>& bytes, T value) {
  const BYTE* p = reinterpret_cast<const BYTE*>(&value);
  bytes.insert(bytes.end(), p, p + sizeof(T));
}

TEST(RKQueryVisualRecords, StoredBytesAndLoadsThatKeepTheSketch) {
  // These tests use the filters' parameters and records only, so no query and no database are
  // needed.
  CRKQueryColor color(nullptr);
  CRKQueryColor::SParams colorParams;
  colorParams.Flags = 0;
  colorParams.MinWeight = 12.5f;
  colorParams.MaxResults = 7;
  colorParams.Colors[0] = 1;
  colorParams.Colors[21] = 9;
  color.SetParams(colorParams);
  const std::vector<BYTE> colorBytes = VisualTestsStored(color);
  std::vector<BYTE> colorOwn;
  // The filter's own part is 40 bytes: 2 for the WORD, 4 each for flags, minimum weight, maximum
  // results and the count of 22, then the 22 colour bytes. Changing a width or the order here
  // means that records already stored no longer load.
  VisualTestsPut<WORD>(colorOwn, 1);
  VisualTestsPut<UINT>(colorOwn, 0);
  VisualTestsPut<float>(colorOwn, 12.5f);
  VisualTestsPut<UINT>(colorOwn, 7);
  VisualTestsPut<UINT>(colorOwn, 22);
  colorOwn.insert(colorOwn.end(), colorParams.Colors.begin(), colorParams.Colors.end());
  ASSERT_GE(colorBytes.size(), colorOwn.size());
  // Only the tail is compared, as the filter's own fields follow a common head. The size check
  // above keeps the subtraction from running before the start of the vector.
  EXPECT_EQ(std::vector<BYTE>(colorBytes.end() - colorOwn.size(), colorBytes.end()), colorOwn);
  CRKQueryColor colorLoaded(nullptr);
  VisualTestsLoad(colorLoaded, colorBytes);
  EXPECT_EQ(colorLoaded.Params(), colorParams);

  CRKQueryMatch match(nullptr);
  CRKQueryMatch::SParams params;
  params.Mode = 40;
  params.Flags = 3;
  params.MaxResults = -1;
  params.StructureWeight = 0.25f;
  params.Reserved = 77;
  params.Sketch.m_cells[5] = 4;
  match.SetParams(params);
  const std::vector<BYTE> matchBytes = VisualTestsStored(match);
  std::vector<BYTE> matchOwn;
  // 18 bytes in all. Reserved and the sketch were set above but are not part of the record.
  VisualTestsPut<WORD>(matchOwn, 1);
  VisualTestsPut<int>(matchOwn, 40);
  VisualTestsPut<UINT>(matchOwn, 3);
  VisualTestsPut<int>(matchOwn, -1);
  VisualTestsPut<float>(matchOwn, 0.25f);
  ASSERT_GE(matchBytes.size(), matchOwn.size());
  EXPECT_EQ(std::vector<BYTE>(matchBytes.end() - matchOwn.size(), matchBytes.end()), matchOwn);
  // The head is the same for both filters but for the id: same length.
  EXPECT_EQ(matchBytes.size() - matchOwn.size(), colorBytes.size() - colorOwn.size());

  CRKQueryMatch loaded(nullptr);
  CRKQueryMatch::SParams other;
  // The target starts with values that differ from the stored filter's, so that kept, loaded and
  // reset fields can be told apart afterwards.
  other.Sketch.m_cells[0] = 9;
  other.Reserved = 5;
  loaded.SetParams(other);
  VisualTestsLoad(loaded, matchBytes);
  EXPECT_EQ(loaded.Params().Mode, 40);
  EXPECT_EQ(loaded.Params().Flags, 3u);
  EXPECT_EQ(loaded.Params().MaxResults, -1);
  EXPECT_EQ(loaded.Params().StructureWeight, 0.25f);
  // Neither the 77 of the stored filter nor the 5 set before: loading resets this field.
  EXPECT_EQ(loaded.Params().Reserved, 0);
  EXPECT_EQ(loaded.Params().Sketch.m_cells[0], 9);  // the sketch before the load
  // The stored filter had 4 in this cell. The 255 shows that its sketch did not travel with the
  // record.
  EXPECT_EQ(loaded.Params().Sketch.m_cells[5], 255);

  match.Clear();
  EXPECT_FALSE(match.Enabled());
  EXPECT_EQ(match.Params().Mode, 0);
  EXPECT_EQ(match.Params().MaxResults, 50);
  EXPECT_EQ(match.Params().Reserved, 0);
  // Clearing resets the parameters but keeps the painted sketch, whereas the colour filter below
  // returns to its defaults completely.
  EXPECT_EQ(match.Params().Sketch.m_cells[5], 4);
  color.Clear();
  EXPECT_EQ(color.Params(), CRKQueryColor::SParams());

  // An unchanged record leaves the time stamp; a changed sketch cell touches it.
  const ULONGLONG before = match.ChangeSequence();
  CRKQueryMatch::SParams same = match.Params();
  match.SetParams(same);
  EXPECT_EQ(match.ChangeSequence(), before);
  // The sketch takes part in the comparison of parameters although Store leaves it out, so
  // painting a single cell counts as a change.
  same.Sketch.m_cells[200] = 1;
  match.SetParams(same);
  EXPECT_NE(match.ChangeSequence(), before);
  EXPECT_TRUE(match.RequiresOriginals());
  EXPECT_FALSE(color.RequiresOriginals());
}

// ---- a writer beside a search

class RKQueryVisualConcurrent : public RKQueryVisual {
 protected:
  // 10000 files instead of the default 12.
  RKQueryVisualConcurrent() : RKQueryVisual(10000) {}
  // File 0 and file 1 drawn; every file from 3 on takes file 1's rows, in one transaction.
  void Fill() {
    Store(File(0), [](int x, int) { return x < 32 ? RGB(255, 0, 0) : RGB(0, 0, 255); });
    Store(File(1), [](int x, int y) { return RGB(x * 4, y * 5, 64); });
    // Without the explicit transaction SQLite would commit each of the 9997 inserts on its own,
    // which is far slower.
    ASSERT_EQ(DB().Execute(u"BEGIN"), 0);
    for (size_t i = 3; i < db_.Files().size(); ++i) {
      CString sql;
      // The SELECT takes all of file 1's rows whatever their type, so each copy has the same
      // distance to any original. File 2 is left without data for the writer test.
      sql.Format(u"INSERT INTO vxv_core(oid,type,data) SELECT %u,type,data FROM vxv_core WHERE oid = %u", File(i),
                 File(1));
      ASSERT_EQ(DB().Execute(sql), 0);
    }
    ASSERT_EQ(DB().Execute(u"COMMIT"), 0);
    // The inserts went past the manager, so a cache loaded before them would not know the copies.
    Manager().ClearVQCache(0);
  }
};

TEST_F(RKQueryVisualConcurrent, ACancelKeepsTheFinishedOriginalsAndReturnsFalse) {
  Fill();
  CRKQueryMatch filter(&query_);
  CRKQueryMatch::SParams params;
  params.Mode = 10;
  // There are far more than three candidates, so each finished original ends up with exactly three
  // entries, which the last check relies on.
  params.MaxResults = 3;
  filter.SetParams(params);
  CBitVector originals;
  for (size_t i = 0; i < 2000; ++i) originals.Set(File(i), 32);
  // If the search ended before its fifth original, the hook would not signal, the canceller would
  // wait for ever and join would not return. The watchdog is there for such a hang.
  testsupport::Watchdog watchdog("a cancelled search", 120);
  // The search waits after its fifth original (file 2, without data, is none)
  // until another thread has cancelled it.
  constexpr size_t kDoneBeforeTheCancel = 5;
  // Two one-shot signals in opposite directions: the search reports that it has arrived, and the
  // canceller reports that the flag is set.
  std::promise<void> reached;
  std::promise<void> cancelled;
  std::future<void> reachedSeen = reached.get_future();
  std::future<void> cancelledSeen = cancelled.get_future();
  // Other counts must return at once, because a promise can be set only once and a second
  // set_value throws. The hook object is declared after the promises and futures, so it is
  // destroyed before them.
  CRKQueryManager::VisualSearchOriginalHookForTesting hold(Manager(), [&](size_t done) {
    if (done != kDoneBeforeTheCancel) return;
    reached.set_value();
    cancelledSeen.wait();
  });
  std::thread canceller([&] {
    reachedSeen.wait();
    // Cancel has to come before the signal. In the other order the search could resume and finish
    // further originals, and the exact count below would fail now and then.
    filter.Cancel();
    cancelled.set_value();
  });
  CRKQueryBase::CResultSet out;
  const bool ok = Manager().RunVisualQuery(&filter, out, &originals, nullptr);
  canceller.join();
  EXPECT_FALSE(ok);
  // Originals finished before the cancellation stay in the result, each with its full list,
  // although the call returns false. A caller that wants all or nothing has to discard them
  // itself.
  EXPECT_EQ(out.Entries().size(), kDoneBeforeTheCancel);
  for (const auto& [key, entries] : out.Entries()) EXPECT_EQ(entries.size(), 3u) << key;
}

TEST_F(RKQueryVisualConcurrent, AWriterAndASearchBothFinishAndTheNextSearchSeesTheNewData) {
  Fill();

  // The writer's data for file 2, identical to the original's.
  VXPIP pip;
  visualtest::Draw(pip, 64, 48, [](int x, int) { return x < 32 ? RGB(255, 0, 0) : RGB(0, 0, 255); });
  CRKQueryManager::SVisualQueryData data;
  ASSERT_TRUE(Manager().VisualQueryDataCalculate(&pip, data));

  CRKQueryMatch filter(&query_);
  CRKQueryMatch::SParams params;
  params.Mode = 10;
  params.MaxResults = 3;
  filter.SetParams(params);
  const CBitVector originals = Set({File(0)});
  {
    testsupport::Watchdog watchdog("a search beside a writer", 120);
    std::atomic<bool> stored{false};
    std::thread writer([&] { stored.store(Manager().VisualQueryDataStore(File(2), data)); });
    CRKQueryBase::CResultSet out;
    // Only success is checked here. Whether file 2 is already among the hits depends on which
    // thread gets to the data first.
    EXPECT_TRUE(filter.Run(out, &originals, nullptr));
    // Joined before the flag is read, so the store has finished by then and the next search must
    // find its data.
    writer.join();
    EXPECT_TRUE(stored.load());
  }
  CRKQueryBase::CResultSet out;
  // No cache is cleared by hand here, unlike in SetRow and Fill: VisualQueryDataStore itself has
  // to make the new row visible to the next search.
  ASSERT_TRUE(filter.Run(out, &originals, nullptr));
  const VisualEntries entries = VisualTestsKey(out, File(0));
  ASSERT_FALSE(entries.empty());
  // File 2 has the original's picture and distance 0. File 1 and its copies share one larger
  // distance, the farthest, and score 0.
  EXPECT_EQ(entries.front().FileId, File(2));
  EXPECT_DOUBLE_EQ(entries.front().Score, 100.0);
}

}  // namespace
