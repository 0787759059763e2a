// Every sort key over one small database: the order of each key both ways,
// two-key definitions that must compare each key's own value, and the
// comparison being a strict weak ordering over a mixed set of files.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dll/engine/tests/support/RecordDebugSort.h"
#include "dll/engine/tests/query/SorterTestSupport.h"

namespace {

constexpr auto kSorterKeysDown = CRKSortDefinition::eDescending;

// The world with a value of every kind on some of its files.
class RKSorterKeys : public ::testing::Test {
 protected:
  // A new fixture is built for each test, so no test sees another's changes. Files are left
  // without some of the values on purpose: the expected orders also fix where a file with no value
  // goes.
  RKSorterKeys() {
    CRKEngine5& engine = w.Engine();
    // Sizes, dimensions (65536 x 65536 wraps to 0 in 32 bits), checksums, formats, dates.
    const DATE dayA = COleDateTime(2020, 6, 1, 12, 0, 0), dayB = COleDateTime(2019, 6, 1, 12, 0, 0);
    // The width and height of a.jpg and b.jpg are swapped, so both have 12,000,000 pixels and tie
    // on key 102, while width, height and orientation still tell them apart.
    w.Change(u"a.jpg", [&](auto& p) {
      p.Size = 300, p.Width = 4000, p.Height = 3000, p.CRC = 7, p.Format = 2, p.LastUpdated = 46500;
      p.DateTime = dayA, p.StateFlags |= CRKCatFile5::eStateDateTime;
    });
    w.Change(u"b.jpg", [&](auto& p) {
      p.Size = 100, p.Width = 3000, p.Height = 4000, p.CRC = 9, p.Format = 1, p.LastUpdated = 44000;
      p.DateTime = dayB, p.StateFlags |= CRKCatFile5::eStateDateTime;
    });
    // In 64 bits c.jpg has 4,294,967,296 pixels and sorts after a.jpg; a product wrapped to 0
    // would put it first. No capture date is set for it here, and the CaptureDate case expects it
    // last.
    w.Change(u"c.jpg", [&](auto& p) {
      p.Size = 200, p.Width = 65536, p.Height = 65536, p.CRC = 8, p.Format = 3, p.LastUpdated = 46000;
    });
    // History: a and b added within half a second of each other, d.jpg none.
    engine.FileHistory()->PurgeHistory(w.Ids({u"a.jpg", u"b.jpg", u"c.jpg", u"d.jpg", u"x.TIF"}), CRKFileHistory::ePurgeAll, nullptr);
    // The purge just before leaves only the events written below, so these dates alone decide keys
    // 202 and 203.
    COleDateTime added(2021, 1, 1, 10, 0, 0);
    w.History(u"a.jpg", CRKFileHistoryEvent::eAdded, added);
    // A DATE counts days, so 0.4 / 86400 is 0.4 seconds. The ties test needs key 202 to see a.jpg
    // and b.jpg as equal.
    w.History(u"b.jpg", CRKFileHistoryEvent::eAdded, COleDateTime(DATE(added) + 0.4 / 86400));
    w.History(u"c.jpg", CRKFileHistoryEvent::eAdded, COleDateTime(2020, 1, 1, 0, 0, 0));
    // Within half a second of b but not of a: a tolerance would not be transitive.
    w.History(u"x.TIF", CRKFileHistoryEvent::eAdded, COleDateTime(DATE(added) + 0.8 / 86400));
    // b.jpg gets an added event but no updated one. The Updated case expects it after d.jpg, which
    // has no events, and before a.jpg, so a missing update is not the same as having no history.
    w.History(u"a.jpg", CRKFileHistoryEvent::eUpdated, COleDateTime(2022, 1, 1, 0, 0, 0));
    w.History(u"c.jpg", CRKFileHistoryEvent::eUpdated, COleDateTime(2023, 1, 1, 0, 0, 0));
    engine.FileHistory()->Flush(false);
    // File states.
    CRKCollectionManager& collections = engine.CollectionManager();
    EXPECT_TRUE(collections.SetBookmark(w.Ids({u"a.jpg"}), true, false));
    // c.jpg stays without a flag and is expected after both flagged files, while for the bookmark
    // key the file without one comes first.
    EXPECT_TRUE(collections.SetFlag(w.Ids({u"a.jpg"}), CRKCollectionManager::eTypeFlagOn, false));
    EXPECT_TRUE(collections.SetFlag(w.Ids({u"b.jpg"}), CRKCollectionManager::eTypeFlagOff, false));
    EXPECT_TRUE(collections.SetDot(w.Ids({u"a.jpg"}), CRKCollectionManager::eTypeDotRed, false));
    EXPECT_TRUE(collections.SetDot(w.Ids({u"b.jpg"}), CRKCollectionManager::eTypeDotGreen, false));
    EXPECT_TRUE(collections.SetDot(w.Ids({u"c.jpg"}), CRKCollectionManager::eTypeDotBlue, false));
    EXPECT_TRUE(collections.SetPin(w.Ids({u"a.jpg"}), CRKCollectionManager::ePinsRed, false, false));
    // With two pins b.jpg is expected before a.jpg, which has only the red one; c.jpg, with none,
    // comes last.
    EXPECT_TRUE(collections.SetPin(w.Ids({u"b.jpg"}), CRKCollectionManager::ePinsRed | CRKCollectionManager::ePinsBlue,
                                   false, false));
    // Ratings and labels.
    EXPECT_TRUE(engine.Metabase().SetRating(w.Id(u"a.jpg"), 3.0));
    EXPECT_TRUE(engine.Metabase().SetRating(w.Id(u"b.jpg"), 5.0));
    EXPECT_TRUE(engine.Metabase().SetLabel(w.Id(u"a.jpg"), u"Red"));
    EXPECT_TRUE(engine.Metabase().SetLabel(w.Id(u"b.jpg"), u"Blue"));
    // Sharing "Blue" with b.jpg makes a tie on the label, which the definition of label then
    // folder needs in order to show its second key at work.
    EXPECT_TRUE(engine.Metabase().SetLabel(w.Id(u"other/a.jpg"), u"Blue"));
    // Versions: img2 -> img10, b2 -> a10b; a stack of c (top) and a.
    CRKSQLite& sql = engine.DB();
    // The version links below refer to this row as def 1. OR IGNORE lets the insert pass if the
    // row is already there.
    EXPECT_EQ(sql.Execute(u"INSERT OR IGNORE INTO rel_def (oid,seq,verbs,flags,attributes) VALUES (1,0,0,1,0)"), 0);
    CString links;
    // Each pair names the master first, then its version. In the expected order a version directly
    // follows its master although "img10.jpg" and "a10b.jpg" collate before theirs.
    links.Format(u"INSERT INTO rel_rel (moid,loid,def,rtype,man) VALUES (%u,%u,1,20,0),(%u,%u,1,20,0)",
                 w.Id(u"img2.jpg"), w.Id(u"img10.jpg"), w.Id(u"b2.jpg"), w.Id(u"a10b.jpg"));
    EXPECT_EQ(sql.Execute(links.GetString()), 0);
    UINT stack = 0;
    // The top is c.jpg, whose id is higher than that of a.jpg, so an order by id alone would fail
    // the stack case.
    EXPECT_TRUE(engine.RelationManager().StackStackFiles(w.Ids({u"c.jpg", u"a.jpg"}), w.Id(u"c.jpg"), &stack));
    // Categories: a in "Zoo", b in "Animals" > "Cats".
    w.Category(u"Zoo", 0, {u"a.jpg"});
    // The inner call runs first and returns the parent for "Cats". With no category c.jpg comes
    // first, then b.jpg under "Animals", then a.jpg under "Zoo".
    w.Category(u"Cats", w.Category(u"Animals", 0, {}), {u"b.jpg"});
    // Attribute values; d.jpg has two instances of the note.
    w.Attribute(u"a.jpg", sortertest::kAttributeNote, 1, u"pear");
    w.Attribute(u"b.jpg", sortertest::kAttributeNote, 1, u"apple");
    // The first instance is "zebra", yet d.jpg is expected between "apple" and "pear". Its
    // instances therefore cannot count in instance order, and the second text keeps it from tying
    // with b.jpg.
    w.Attribute(u"d.jpg", sortertest::kAttributeNote, 1, u"zebra");
    w.Attribute(u"d.jpg", sortertest::kAttributeNote, 2, u"apple");
    // As numbers these order 9, 10, 100; as texts they would order "10", "100", "9".
    w.Attribute(u"a.jpg", sortertest::kAttributeCount, 1, u"10");
    w.Attribute(u"b.jpg", sortertest::kAttributeCount, 1, u"9");
    w.Attribute(u"c.jpg", sortertest::kAttributeCount, 1, u"100");
    // Tag values: cities as texts, codes as number lists.
    w.Tag(u"a.jpg", sortertest::kTagCity, u"Paris");
    w.Tag(u"b.jpg", sortertest::kTagCity, u"Berlin");
    // c.jpg and d.jpg get two rows each, giving the lists 10, 2 and 10, 3. The expected order is
    // 9; 10; 10, 2; 10, 3, so the numbers keep the order they were added in: sorted within the
    // file, 2, 10 would come before 9.
    for (const auto& [file, code] : std::vector<std::pair<const char16_t*, const char16_t*>>{
             {u"a.jpg", u"10"}, {u"b.jpg", u"9"}, {u"c.jpg", u"10"}, {u"c.jpg", u"2"}, {u"d.jpg", u"10"},
             {u"d.jpg", u"3"}})
      w.Tag(file, sortertest::kTagCode, code);
    // The two-tag pair: run together their texts would order the other way.
    w.Tag(u"x.TIF", sortertest::kTagCity, u"Par");
    // Run together the texts would be "Parz" and "Parisa", and the second sorts first because i
    // comes before z. Compared key by key, "Par" comes before "Paris" and the codes are not
    // reached.
    w.Tag(u"x.TIF", sortertest::kTagCode, u"z");
    w.Tag(u"y.gif", sortertest::kTagCity, u"Paris");
    w.Tag(u"y.gif", sortertest::kTagCode, u"a");
  }

  // The order in which files are listed is the input order of the sort, which matters wherever
  // values tie.
  std::vector<std::string> SortedNames(std::initializer_list<const char16_t*> files,
                                       const CRKSortDefinition& definition, bool reverse = false) {
    return w.Names(w.Sorted(w.Ids(files), definition, reverse));
  }

  sortertest::World w;
};

using SorterKeysNames = std::vector<std::string>;

TEST_F(RKSorterKeys, EachKeyAscendingAndDescending) {
  struct Case {
    const char* label;
    // Braces in the place of the order leave it at zero, which the table relies on as ascending.
    // The further values are the id of the tag or attribute, the value kind and the compare mode.
    sortertest::Key key;
    // An initializer_list only points at its array. The arrays last as long as the table because
    // they are written in its own initializer.
    std::initializer_list<const char16_t*> files;
    SorterKeysNames ascending;  // descending: the reverse, ties aside (none here)
  };
  // Each case lists its files in an order other than the expected ascending one, so a sort that
  // does nothing fails. Neighbouring name keys are told apart by their results: collated text puts
  // img10 before img2, the logical order turns them round, and key 21 puts b2 before a10b because
  // 2 is less than 10.
  const Case cases[] = {
      {"FileId", {2}, {u"c.jpg", u"a.jpg", u"b.jpg"}, {"a.jpg", "b.jpg", "c.jpg"}},
      {"Checksum", {3}, {u"a.jpg", u"b.jpg", u"c.jpg"}, {"a.jpg", "c.jpg", "b.jpg"}},
      {"NameCollated", {20}, {u"img2.jpg", u"b2.jpg", u"img10.jpg"}, {"b2.jpg", "img10.jpg", "img2.jpg"}},
      {"NameKey10Logical", {10, {}, 0, 0, 8}, {u"img10.jpg", u"b2.jpg", u"img2.jpg"}, {"b2.jpg", "img2.jpg", "img10.jpg"}},
      {"NameNumbers", {21}, {u"a10b.jpg", u"b2.jpg"}, {"b2.jpg", "a10b.jpg"}},
      {"NameLogical", {22}, {u"img10.jpg", u"img2.jpg"}, {"img2.jpg", "img10.jpg"}},
      {"Extension", {23}, {u"a.jpg", u"x.TIF", u"y.gif"}, {"y.gif", "a.jpg", "x.TIF"}},
      {"BaseNameOrdinal", {24, {}, 0, 0, 4}, {u"img2.jpg", u"a10b.jpg", u"img10.jpg"}, {"a10b.jpg", "img10.jpg", "img2.jpg"}},
      {"BaseNameLogical", {25}, {u"img10.jpg", u"img2.jpg"}, {"img2.jpg", "img10.jpg"}},
      {"Format", {30}, {u"a.jpg", u"b.jpg", u"c.jpg"}, {"b.jpg", "a.jpg", "c.jpg"}},
      {"Folder", {50}, {u"other/a.jpg", u"b.jpg"}, {"b.jpg", "other/a.jpg"}},
      {"FolderName", {51}, {u"other/a.jpg", u"b.jpg"}, {"b.jpg", "other/a.jpg"}},
      {"Size", {60}, {u"a.jpg", u"b.jpg", u"c.jpg"}, {"b.jpg", "c.jpg", "a.jpg"}},
      {"Width", {100}, {u"c.jpg", u"b.jpg", u"a.jpg"}, {"b.jpg", "a.jpg", "c.jpg"}},
      {"Height", {101}, {u"c.jpg", u"b.jpg", u"a.jpg"}, {"a.jpg", "b.jpg", "c.jpg"}},
      {"PixelsBeyond32Bits", {102}, {u"c.jpg", u"a.jpg"}, {"a.jpg", "c.jpg"}},
      {"Orientation", {103}, {u"a.jpg", u"b.jpg"}, {"b.jpg", "a.jpg"}},
      {"CaptureDate", {200}, {u"c.jpg", u"a.jpg", u"b.jpg"}, {"b.jpg", "a.jpg", "c.jpg"}},
      {"Modified", {201}, {u"a.jpg", u"c.jpg", u"b.jpg"}, {"b.jpg", "c.jpg", "a.jpg"}},
      {"Added", {202}, {u"a.jpg", u"c.jpg", u"d.jpg"}, {"d.jpg", "c.jpg", "a.jpg"}},
      {"Updated", {203}, {u"c.jpg", u"a.jpg", u"b.jpg", u"d.jpg"}, {"d.jpg", "b.jpg", "a.jpg", "c.jpg"}},
      {"Bookmark", {300}, {u"a.jpg", u"b.jpg"}, {"b.jpg", "a.jpg"}},
      {"FlagOffOnNone", {301}, {u"c.jpg", u"a.jpg", u"b.jpg"}, {"b.jpg", "a.jpg", "c.jpg"}},
      {"DotBlueGreenRedNone", {302}, {u"d.jpg", u"a.jpg", u"b.jpg", u"c.jpg"}, {"c.jpg", "b.jpg", "a.jpg", "d.jpg"}},
      {"Pins", {303}, {u"c.jpg", u"a.jpg", u"b.jpg"}, {"b.jpg", "a.jpg", "c.jpg"}},
      {"Categories", {400}, {u"a.jpg", u"b.jpg", u"c.jpg"}, {"c.jpg", "b.jpg", "a.jpg"}},
      {"AttributeText", {500, {}, sortertest::kAttributeNote}, {u"a.jpg", u"d.jpg", u"b.jpg", u"c.jpg"},
       {"c.jpg", "b.jpg", "d.jpg", "a.jpg"}},
      {"AttributeNumber", {500, {}, sortertest::kAttributeCount}, {u"c.jpg", u"a.jpg", u"b.jpg"},
       {"b.jpg", "a.jpg", "c.jpg"}},
      {"RatingHighFirst", {600}, {u"c.jpg", u"a.jpg", u"b.jpg"}, {"b.jpg", "a.jpg", "c.jpg"}},
      {"Label", {601}, {u"a.jpg", u"b.jpg", u"c.jpg"}, {"c.jpg", "b.jpg", "a.jpg"}},
      {"VersionsAfterMasterOthersLast", {700}, {u"y.gif", u"a10b.jpg", u"img10.jpg", u"b2.jpg", u"img2.jpg"},
       {"img2.jpg", "img10.jpg", "b2.jpg", "a10b.jpg", "y.gif"}},
      {"StackTopThenElementsOthersLast", {750}, {u"b.jpg", u"a.jpg", u"c.jpg"}, {"c.jpg", "a.jpg", "b.jpg"}},
      {"TagText", {1000, {}, sortertest::kTagCity, 0}, {u"a.jpg", u"c.jpg", u"b.jpg"}, {"c.jpg", "b.jpg", "a.jpg"}},
      // An empty list first, a list before the longer ones it begins.
      {"TagNumbers", {1000, {}, sortertest::kTagCode, 10}, {u"d.jpg", u"c.jpg", u"a.jpg", u"img2.jpg", u"b.jpg"},
       {"img2.jpg", "b.jpg", "a.jpg", "c.jpg", "d.jpg"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SortedNames(c.files, sortertest::Definition({c.key})), c.ascending) << c.label;
    sortertest::Key down = c.key;
    down.order = kSorterKeysDown;
    // An exact reversal is right only because no two files of a case tie. Tied files would keep
    // their input order in both directions.
    const SorterKeysNames descending(c.ascending.rbegin(), c.ascending.rend());
    EXPECT_EQ(SortedNames(c.files, sortertest::Definition({down})), descending) << c.label << " descending";
  }
}

TEST_F(RKSorterKeys, TiesKeepTheirOrderAndReverseTurnsThemRound) {
  // Equal pixel counts (12 million each), added in the same second, no value.
  for (const int key : {102, 202, 9999}) {
    // b.jpg is given first although its id and name come after those of a.jpg, so a hidden
    // fallback to either would show.
    EXPECT_EQ(SortedNames({u"b.jpg", u"a.jpg"}, sortertest::Definition({{key}})), (SorterKeysNames{"b.jpg", "a.jpg"})) << key;
    // Reversing turns the finished list round, equal files included.
    EXPECT_EQ(SortedNames({u"b.jpg", u"a.jpg"}, sortertest::Definition({{key}}), true), (SorterKeysNames{"a.jpg", "b.jpg"})) << key;
  }
}

// The risk here is a record that holds one value per kind of key, so that the second key
// overwrites the first or is compared in its place. Several pairs therefore use the same kind
// twice, such as two tags, two attributes or two history dates. In the attribute pair d.jpg has no
// count and comes first.
TEST_F(RKSorterKeys, TwoKeysEachCompareTheirOwnValue) {
  // Folder first, then the label within the folder.
  EXPECT_EQ(SortedNames({u"other/a.jpg", u"a.jpg", u"b.jpg"}, sortertest::Definition({{50}, {601}})),
            (SorterKeysNames{"b.jpg", "a.jpg", "other/a.jpg"}));
  // The label ties b.jpg with other/a.jpg, and the folder decides between them; a.jpg with "Red"
  // comes last.
  EXPECT_EQ(SortedNames({u"other/a.jpg", u"a.jpg", u"b.jpg"}, sortertest::Definition({{601}, {50}})),
            (SorterKeysNames{"b.jpg", "other/a.jpg", "a.jpg"}));
  // "Par" before "Paris", whatever the codes.
  EXPECT_EQ(SortedNames({u"y.gif", u"x.TIF"},
                        sortertest::Definition({{1000, {}, sortertest::kTagCity}, {1000, {}, sortertest::kTagCode}})),
            (SorterKeysNames{"x.TIF", "y.gif"}));
  // Numbers of one tag, ties broken by the texts of another.
  EXPECT_EQ(SortedNames({u"a.jpg", u"x.TIF", u"b.jpg"}, sortertest::Definition({{1000, {}, sortertest::kTagCode, 10},
                                                                     {1000, kSorterKeysDown, sortertest::kTagCity}})),
            (SorterKeysNames{"x.TIF", "b.jpg", "a.jpg"}));
  // Date added, then date updated: each its own date (c was added first but updated last).
  EXPECT_EQ(SortedNames({u"a.jpg", u"c.jpg"}, sortertest::Definition({{202}, {203}})),
            (SorterKeysNames{"c.jpg", "a.jpg"}));
  // The same two files as before with the keys exchanged: a.jpg was updated in 2022 and c.jpg in
  // 2023, so the result turns round.
  EXPECT_EQ(SortedNames({u"c.jpg", u"a.jpg"}, sortertest::Definition({{203}, {202}})),
            (SorterKeysNames{"a.jpg", "c.jpg"}));
  // Two attributes: count, then note.
  EXPECT_EQ(SortedNames({u"d.jpg", u"b.jpg", u"a.jpg"},
                        sortertest::Definition({{500, {}, sortertest::kAttributeCount}, {500, {}, sortertest::kAttributeNote}})),
            (SorterKeysNames{"d.jpg", "b.jpg", "a.jpg"}));
  // The default: score (all equal) then the logical name.
  CRKSortDefinition standard;
  CRKSortDefinition::CreateDefault(standard, u"Default", u"", true);
  // img10.jpg is given first, so a tie left to the input order would fail; the second key has to
  // decide.
  EXPECT_EQ(SortedNames({u"img10.jpg", u"img2.jpg"}, standard), (SorterKeysNames{"img2.jpg", "img10.jpg"}));
}

// The sorter under test for the debug sort's plain comparison function.
const CRKSorter* g_sorterKeysUnderCheck = nullptr;

// A plain function pointer carries no state, so the sorter comes from the global, which must be
// set before any call. Both arguments must point at sort records of that sorter.
bool SorterKeysLess(const void* a, const void* b) {
  return g_sorterKeysUnderCheck->KeyCompare(*static_cast<const CRKSorter::SSortCacheItem*>(a),
                                            *static_cast<const CRKSorter::SSortCacheItem*>(b));
}

// A stable sort gives a defined order only if the comparison is consistent, so KeyCompare is tried
// on every pair and triple of records and then used in a sort that checks it.
TEST_F(RKSorterKeys, EveryKeyIsAStrictWeakOrdering) {
  const std::vector<UINT> all = w.Ids({u"a.jpg", u"b.jpg", u"c.jpg", u"other/a.jpg", u"d.jpg", u"img2.jpg",
                                       u"img10.jpg", u"b2.jpg", u"a10b.jpg", u"x.TIF", u"y.gif"});
  std::vector<CRKSortDefinition> definitions;
  // Keys 500 and 1000 are added separately below because they need the id of an attribute or a
  // tag.
  for (const int key : {1, 2, 3, 10, 20, 21, 22, 23, 24, 25, 30, 50, 51, 60, 100, 101, 102, 103, 200, 201, 202, 203,
                        300, 301, 302, 303, 400, 600, 601, 700, 750})
    definitions.push_back(sortertest::Definition({{key}}));
  for (const UINT attribute : {sortertest::kAttributeNote, sortertest::kAttributeCount})
    definitions.push_back(sortertest::Definition({{500, {}, attribute}}));
  // The code tag also holds the texts "z" and "a", so the number kinds meet values that are not
  // numbers.
  for (const int kind : {0, 10, 100, 110}) definitions.push_back(sortertest::Definition({{1000, {}, sortertest::kTagCode, kind}}));
  definitions.push_back(sortertest::Definition({{50}, {601}}));
  definitions.push_back(sortertest::Definition({{1000, {}, sortertest::kTagCity}, {1000, kSorterKeysDown, sortertest::kTagCode}}));
  for (const CRKSortDefinition& definition : definitions) {
    const int key = definition.Data().keys.front().Key;
    CRKSorter sorter(&w.Engine());
    // A sort by key bytes keeps no records, and the size check below would then fail.
    sorter.SetCompareRecordsForTesting(true);  // the records are what is checked
    // SortFiles reorders the ids in place, so each definition gets its own copy.
    std::vector<UINT> files = all;
    ASSERT_EQ(sorter.SortFiles(files, definition, 0, 0, false), 10001u) << key;
    const std::vector<CRKSorter::SSortCacheItem>& r = sorter.Records();
    ASSERT_EQ(r.size(), all.size());
    const auto less = [&](size_t i, size_t j) { return sorter.KeyCompare(r[i], r[j]); };
    // Two records count as equal when neither comes before the other.
    const auto same = [&](size_t i, size_t j) { return !less(i, j) && !less(j, i); };
    for (size_t i = 0; i < r.size(); ++i) {
      EXPECT_FALSE(less(i, i)) << key;
      for (size_t j = 0; j < r.size(); ++j) {
        if (less(i, j)) EXPECT_FALSE(less(j, i)) << key;
        for (size_t k = 0; k < r.size(); ++k) {
          if (less(i, j) && less(j, k)) EXPECT_TRUE(less(i, k)) << key << " " << i << j << k;
          // Being equal must carry over as well. If dates within half a second counted as equal,
          // a.jpg would equal b.jpg and b.jpg would equal x.TIF, each 0.4 seconds apart, but a.jpg
          // and x.TIF are 0.8 apart and this check would fail.
          if (same(i, j) && same(j, k)) EXPECT_TRUE(same(i, k)) << key << " " << i << j << k;
        }
      }
    }
    // Pointers are sorted because the records are read-only here. They stay valid as long as the
    // sorter lives and does not sort again.
    std::vector<const void*> items;
    for (const CRKSorter::SSortCacheItem& item : r) items.push_back(&item);
    g_sorterKeysUnderCheck = &sorter;
    recordtest::StableSortWithDebugChecks(items.data(), items.size(), SorterKeysLess);
    // No item may belong before the one ahead of it; equal neighbours pass. Writing i + 1 on the
    // left avoids the wrap of size() - 1 on an empty list.
    for (size_t i = 0; i + 1 < items.size(); ++i) EXPECT_FALSE(SorterKeysLess(items[i + 1], items[i])) << key;
    // The sorter ends with this round of the loop, so the global must not keep pointing at it.
    g_sorterKeysUnderCheck = nullptr;
  }
}

// A name whose stored Windows form escapes a character ("colon 12:30.jpg" is
// kept as "colon 12\uF03A30.jpg") sorts where its real name does, between the
// names ':' sorts between, by every name key, both ways of sorting, and as
// the value of a tag.
TEST(RKSorterShownNames, AnEscapedNameSortsByItsRealCharacters) {
  sortertest::World w;
  CRKEngine5& engine = w.Engine();
  const std::u16string escaped = u"colon 12\uF03A30.jpg";
  // The input is the exact reverse of the expected order. By plain code units the stored character
  // U+F03A would put the escaped name last, after "12b"; as ':' (0x3A) it falls between the space
  // (0x20) and 'a' (0x61).
  const std::vector<std::u16string> names = {u"colon 12b.jpg", u"colon 12a.jpg", escaped, u"colon 12 a.jpg"};
  std::vector<UINT> files;
  std::map<UINT, std::string> shown;
  for (const std::u16string& name : names) {
    CRKCatFile5 file(CString(name), 0, w.Db().Files());
    ASSERT_EQ(engine.AddFile(&file), 10001u);
    files.push_back(file.Oid());
    // The results are compared through these texts, looked up by id, so the real name is written
    // out here and does not depend on the conversion being tested.
    shown[file.Oid()] = name == escaped ? "colon 12:30.jpg" : plat::ToUtf8(name);
    CRKSQLite::CStatement row(&engine.DB());
    ASSERT_EQ(row.Prepare(u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) VALUES (?1,?2,?3,NULL,NULL,0)"),
              0);
    row.BindInt(1, file.Oid());
    row.BindInt(2, sortertest::kTagCity);
    // The tag gets the stored form, escape included, so the tag case also has to sort it as ':'.
    row.BindString(3, name.c_str());
    ASSERT_EQ(row.Execute(), 0);
  }
  const std::vector<std::string> expected = {"colon 12 a.jpg", "colon 12:30.jpg", "colon 12a.jpg", "colon 12b.jpg"};
  const struct {
    const char* label;
    sortertest::Key key;
  } cases[] = {
      {"name collated", {10}},
      {"file name ordinal", {20, CRKSortDefinition::eAscending, 0, 0, VXStringHelper::eCompareOrdinal}},
      {"file name without case", {20, CRKSortDefinition::eAscending, 0, 0, VXStringHelper::eCompareNoCase}},
      {"logical name", {22}},
      {"base name", {24}},
      {"logical base name", {25}},
      {"tag text", {1000, CRKSortDefinition::eAscending, sortertest::kTagCity, 0}},
  };
  for (const auto& c : cases) {
    // Both ways of sorting must agree with the same fixed list, not merely with each other.
    for (const bool compareRecords : {false, true}) {
      CRKSorter sorter(&engine);
      sorter.SetCompareRecordsForTesting(compareRecords);
      // Each run starts from the same unsorted ids; sorting the result of an earlier run would
      // prove nothing.
      std::vector<UINT> sorted = files;
      ASSERT_EQ(sorter.SortFiles(sorted, sortertest::Definition({c.key}), 0, 0, false), 10001u) << c.label;
      std::vector<std::string> seen;
      for (UINT id : sorted) seen.push_back(shown[id]);
      EXPECT_EQ(seen, expected) << c.label << (compareRecords ? " by records" : " by key bytes");
    }
  }
}

}  // namespace
