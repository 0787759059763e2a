// Result sets: adding, trimming, adjusting and validating entries, their
// stored bytes, and the filter base's family table and record head.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "dll/engine/tests/query/QueryTestSupport.h"
#include "engine/query/RKQueryBase.h"

namespace {

using SetEntry = CRKQueryBase::SResultEntry;
using SetEntries = std::map<UINT, std::vector<SetEntry>>;

using ResultSet = CRKQueryBase::CResultSet;


CBitVector ResultSetBits(std::vector<UINT> ids) { return CBitVector(ids); }

// The write position left by Store serves as the record's length, so this must run before anything
// else moves it. Reading leaves the position at the end again, and a caller that loads from the
// same file has to rewind first.
std::vector<BYTE> ResultSetBytes(CRKMemFile& file) {
  LONGLONG size = 0;
  file.GetFilePosition(size);
  file.Rewind();
  std::vector<BYTE> bytes(static_cast<size_t>(size));
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

// Fields are appended one at a time, so no struct padding gets into the expected bytes. Callers
// name T explicitly, because it alone decides the stored width: a plain 1 would add four bytes
// where the record holds a two-byte WORD.
template <typename T>
void ResultSetAppend(std::vector<BYTE>& bytes, T value) {
  const BYTE* p = reinterpret_cast<const BYTE*>(&value);
  bytes.insert(bytes.end(), p, p + sizeof(T));
}

// Each case starts from an empty set, and the whole map is compared, so a key left with an empty
// list differs from a key that is gone.
TEST(RKQueryResultSet, OperationsAsATable) {
  struct Case {
    const char* name;
    std::function<void(ResultSet&)> apply;
    SetEntries expected;
  };
  const CBitVector oneTwoThree = ResultSetBits({1, 2, 3});
  const Case cases[] = {
      {"bit vector twice appends without looking",
       [&](ResultSet& s) {
         // Adding a bit vector gives each file the score 100 in ascending order and does not
         // search for files already listed. The second call therefore leaves six entries for three
         // files.
         s.Add(0, oneTwoThree);
         s.Add(0, oneTwoThree);
       },
       {{0, {{100, 1}, {100, 2}, {100, 3}, {100, 1}, {100, 2}, {100, 3}}}}},
      {"single entries replace the same file",
       [](ResultSet& s) {
         // File 7 goes from 80 to 90 in its old place, and file 8 is appended after it although
         // its score is lower; adding does not sort.
         s.Add(5, SetEntry(80, 7));
         s.Add(5, SetEntry(90, 7));
         s.Add(5, SetEntry(10, 8));
       },
       {{5, {{90, 7}, {10, 8}}}}},
      {"a vector for a new key is taken as given, for an existing key entry by entry",
       [](ResultSet& s) {
         // The first vector keeps both entries for file 1 because the key is new. In the second
         // call {30, 1} replaces only the first of them, {20, 1} stays, and {40, 2} is appended.
         s.Add(4, std::vector<SetEntry>{{10, 1}, {20, 1}});
         s.Add(4, std::vector<SetEntry>{{30, 1}, {40, 2}});
       },
       {{4, {{30, 1}, {20, 1}, {40, 2}}}}},
      {"AdjustMatches keeping an empty set empties the lists and keeps the keys",
       [&](ResultSet& s) {
         s.Add(0, oneTwoThree);
         s.Add(9, SetEntry(50, 2));
         s.AdjustMatches(CBitVector(), true);
       },
       {{0, {}}, {9, {}}}},
      {"AdjustMatches dropping a set keeps the order of the rest",
       [&](ResultSet& s) {
         s.Add(0, oneTwoThree);
         s.AdjustMatches(ResultSetBits({2}), false);
       },
       {{0, {{100, 1}, {100, 3}}}}},
      {"AdjustOriginals keeps the keys in the set",
       [](ResultSet& s) {
         s.Add(3, SetEntry(50, 1));
         s.Add(4, SetEntry(60, 1));
         s.Add(5, SetEntry(70, 1));
         // The bits are matched against the keys, not the files: all three entries name file 1,
         // which is not in the set, yet keys 3 and 5 survive.
         s.AdjustOriginals(ResultSetBits({3, 5}), true);
       },
       {{3, {{50, 1}}}, {5, {{70, 1}}}}},
      {"AdjustOriginals with keep false drops them",
       [](ResultSet& s) {
         s.Add(3, SetEntry(50, 1));
         s.Add(4, SetEntry(60, 1));
         s.AdjustOriginals(ResultSetBits({3}), false);
       },
       {{4, {{60, 1}}}}},
      {"CutOff 50 and 2",
       [](ResultSet& s) {
         s.Add(1, std::vector<SetEntry>{{30, 1}, {90, 2}, {60, 3}, {70, 4}});
         // Score 30 falls below the limit of 50. The rest sort to 90, 70, 60, and the limit of two
         // entries per key then takes off 60.
         s.CutOff(50, 2);
       },
       {{1, {{90, 2}, {70, 4}}}}},
      {"CutOff 0 and 0 only sorts",
       [](ResultSet& s) {
         s.Add(1, std::vector<SetEntry>{{30, 1}, {90, 2}, {60, 3}});
         s.CutOff(0, 0);
       },
       {{1, {{90, 2}, {60, 3}, {30, 1}}}}},
      {"CutOff stops after the key at which it is cancelled",
       [](ResultSet& s) {
         s.Add(1, std::vector<SetEntry>{{30, 1}, {90, 2}});
         s.Add(2, std::vector<SetEntry>{{30, 1}, {90, 2}});
         // The flag is set before the call, yet key 1 is still trimmed, so the flag takes effect
         // between keys. Key 2 is left wholly untouched, not even sorted.
         const std::atomic<bool> cancel{true};
         s.CutOff(50, 0, &cancel);
       },
       {{1, {{90, 2}}}, {2, {{30, 1}, {90, 2}}}}},
  };
  for (const Case& c : cases) {
    ResultSet set;
    c.apply(set);
    EXPECT_EQ(set.Entries(), c.expected) << c.name;
  }
}

TEST(RKQueryResultSet, ScopeMatchesCountsEntriesAndFill) {
  ResultSet set;
  set.Add(0, ResultSetBits({1, 2, 3}));
  set.Add(0, ResultSetBits({1, 2, 3}));
  // Six entries count as three, since a file listed more than once is one match. The scope read
  // below is the set of keys instead.
  EXPECT_EQ(set.CountMatches(), 3u);
  CBitVector scope;
  set.GetScope(scope);
  EXPECT_EQ(scope.Count(), 1u);
  EXPECT_TRUE(scope.Test(0));

  set.Add(7, SetEntry(42, 9));
  set.GetScope(scope);
  EXPECT_EQ(querytest::MatchIds(set), (std::vector<UINT>{1, 2, 3, 9}));
  std::vector<UINT> keys;
  scope.Convert(keys);
  EXPECT_EQ(keys, (std::vector<UINT>{0, 7}));
  SetEntry entry;
  EXPECT_TRUE(set.GetEntry(7, 9, entry));
  EXPECT_EQ(entry, SetEntry(42, 9));
  // File 1 is in the set, but under key 0; the lookup needs both the key and the file to fit.
  EXPECT_FALSE(set.GetEntry(7, 1, entry));
  EXPECT_FALSE(set.GetEntry(8, 9, entry));

  std::vector<SetEntry> filled{{1, 1}};
  // Fill throws away what the vector held and keeps the order of the ids given, 4 before 2. With
  // no ids it leaves the vector empty.
  ResultSet::Fill(filled, {4, 2}, 100);
  EXPECT_EQ(filled, (std::vector<SetEntry>{{100, 4}, {100, 2}}));
  ResultSet::Fill(filled, {}, 100);
  EXPECT_TRUE(filled.empty());

  ResultSet moved(std::move(set));
  EXPECT_EQ(moved.CountMatches(), 4u);
  EXPECT_TRUE(set.Entries().empty());  // NOLINT: the source is left empty on purpose
}

// The matches of every key, each once, whatever the vector held before; a
// vector larger than the highest match keeps its size.
TEST(RKQueryResultSet, MatchesOfEveryKeyReplaceWhatTheVectorHeld) {
  const struct {
    const char* name;
    std::vector<std::pair<UINT, std::vector<UINT>>> lists;
    UINT sizeBefore;
    std::vector<UINT> matches;
    UINT sizeAfter;
  } cases[] = {
      {"no entries", {}, 100, {}, 100},
      {"bits on byte and word edges", {{0, {0, 7, 8, 31, 32, 65535}}}, 0, {0, 7, 8, 31, 32, 65535}, 65536},
      {"two keys sharing files", {{0, {5, 3}}, {4, {3, 9}}}, 0, {3, 5, 9}, 10},
      {"a larger vector keeps its size", {{0, {2}}}, 1000, {2}, 1000},
  };
  for (const auto& c : cases) {
    ResultSet set;
    for (const auto& [key, ids] : c.lists)
      for (UINT id : ids) set.Add(key, SetEntry(100, id));
    CBitVector matches(c.sizeBefore);
    // With each bit set beforehand, one that GetMatches fails to clear shows up as an extra id.
    // This is what the case without entries relies on.
    if (c.sizeBefore > 0) matches.Set();
    set.GetMatches(matches);
    std::vector<UINT> ids;
    matches.Convert(ids);
    EXPECT_EQ(ids, c.matches) << c.name;
    // A vector that is too small grows to the highest match plus one: 9 gives size 10, and 65535
    // gives 65536.
    EXPECT_EQ(matches.Size(), c.sizeAfter) << c.name;
    EXPECT_EQ(matches.Count(), c.matches.size()) << c.name;
  }
}

TEST(RKQueryResultSet, StoredBytesAndRoundTrip) {
  ResultSet set;
  set.Add(0, ResultSetBits({2}));
  set.Add(6, SetEntry(12.5, 3));
  CRKMemFile file(false, 4096, 4096);
  set.Store(&file);
  const std::vector<BYTE> bytes = ResultSetBytes(file);

  std::vector<BYTE> expected;
  ResultSetAppend<WORD>(expected, 1);
  ResultSetAppend<DWORD>(expected, 0);  // the time stamp's status: valid
  ResultSetAppend<double>(expected, static_cast<DATE>(set.Timestamp()));
  // The number of keys comes first, then for each key its id, its number of entries and the
  // entries. An entry is a word, the file id and the score, so the file precedes the score here,
  // unlike in the constructor of SetEntry.
  ResultSetAppend<UINT>(expected, 2);
  ResultSetAppend<UINT>(expected, 0);
  ResultSetAppend<UINT>(expected, 1);
  ResultSetAppend<WORD>(expected, 1);
  ResultSetAppend<UINT>(expected, 2);
  ResultSetAppend<double>(expected, 100.0);
  ResultSetAppend<UINT>(expected, 6);
  ResultSetAppend<UINT>(expected, 1);
  ResultSetAppend<WORD>(expected, 1);
  ResultSetAppend<UINT>(expected, 3);
  ResultSetAppend<double>(expected, 12.5);
  EXPECT_EQ(bytes, expected);

  ResultSet loaded;
  // This entry must be gone after the load, which shows that Load replaces the contents and does
  // not add to them.
  loaded.Add(9, SetEntry(1, 1));
  file.Rewind();
  loaded.Load(&file);
  EXPECT_EQ(loaded.Entries(), set.Entries());
  EXPECT_EQ(loaded.Timestamp(), set.Timestamp());

  // Cut short anywhere: the load fails.
  for (size_t cut : {size_t(1), size_t(13), bytes.size() - 1}) {
    // The cuts fall inside different fields: 1 byte is half of the leading word, 13 is one byte
    // short of the end of the time stamp (2 + 4 + 8 = 14), and the last one breaks the final
    // score.
    CRKMemFile shorter(false, 4096, 4096);
    shorter.Write(bytes.data(), static_cast<UINT>(cut));
    shorter.Rewind();
    ResultSet partial;
    EXPECT_THROW(partial.Load(&shorter), CRKException) << cut;
  }
}

TEST(RKQueryResultSet, ValidateDropsRemovedFilesAndTheirKeysButKeepsTheUnreferencedKey) {
  testsupport::QueryFixtureShape shape;
  shape.files = 10;
  shape.folders = 2;
  shape.metadataEvery = 0;
  querytest::QueryDatabase db(shape);
  ResultSet set;
  set.Add(0, ResultSetBits({1, 3, 4}));
  set.Add(3, std::vector<SetEntry>{{90, 5}, {80, 6}});
  set.Add(5, std::vector<SetEntry>{{70, 3}, {60, 6}, {50, 7}});
  // The expected entries hold only if both files are really gone, so a failed removal ends the
  // test here.
  ASSERT_EQ(db.Engine().Catalog().RemoveFile(3), 10001u);
  ASSERT_EQ(db.Engine().Catalog().RemoveFile(7), 10001u);
  const COleDateTime stamp = set.Timestamp();
  set.Validate(db.Manager());
  // Key 3 goes with its file although files 5 and 6 still exist. Key 5 loses files 3 and 7 and
  // keeps 6. Key 0 stands for no file and stays, losing only file 3.
  const SetEntries expected{{0, {{100, 1}, {100, 4}}}, {5, {{60, 6}}}};
  EXPECT_EQ(set.Entries(), expected);
  EXPECT_EQ(set.Timestamp(), stamp);
}

// The comparisons are strict, so two changes in quick succession must still differ. The set is
// empty throughout: Clear takes a new number even when there is nothing to remove.
TEST(RKQueryResultSet, TouchAndClearTakeANewChangeSequence) {
  ResultSet set;
  const ULONGLONG first = set.ChangeSequence();
  set.Touch();
  const ULONGLONG second = set.ChangeSequence();
  set.Clear();
  EXPECT_LT(first, second);
  EXPECT_LT(second, set.ChangeSequence());
}

TEST(RKQueryFamily, TableInIdOrderWithTheClassesAQueryCreates) {
  size_t count = 0;
  const CRKQueryBase::SFamilyEntry* table = CRKQueryBase::FamilyTable(count);
  ASSERT_EQ(count, 23u);
  size_t created = 0;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) {
      // Strictly ascending ids also rule out duplicates.
      EXPECT_LT(table[i - 1].ID, table[i].ID);
    }
    created += table[i].CreatedByQuery ? 1 : 0;
  }
  // Two of the 23 families are not created by a query. A new family changes the counts here, and
  // the creation order has to grow along with the entries marked as created.
  EXPECT_EQ(created, 21u);
  EXPECT_EQ(CRKQuery::CreationOrder().size(), 21u);
}

}  // namespace
