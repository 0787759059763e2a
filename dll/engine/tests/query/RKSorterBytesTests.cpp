// The sort by key bytes gives the order of the sort that compares records,
// ties included: on a generated catalogue of 100,000 files with names,
// dates, city and ISO tags of realistic numbers of distinct values, for each
// key ascending and descending and turned round, under a collating locale
// and the ordinal "C" one; then on a smaller catalogue for the other keys
// with a byte form, every compare mode, definitions of two keys, scores and
// files the catalogue lacks, and a metadata store without its database;
// and on a catalogue of awkward names, every key the name orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dll/engine/tests/query/QueryTestSupport.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKSortDefinition.h"
#include "engine/query/RKSorter.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/SortFixture.h"
#include "win32/Crt.h"
#include "win32/ScopeExit.h"

namespace {

using SorterBytesKeyType = CRKSortDefinition::SSortKey;

SorterBytesKeyType SorterBytesKey(int key, CRKSortDefinition::EOrder order = CRKSortDefinition::eAscending, UINT id = 0,
                   int valueKind = 0, int compareMode = 0) {
  SorterBytesKeyType k;
  k.Key = key;
  k.Order = order;
  k.Id = id;
  k.ValueKind = valueKind;
  k.CompareMode = static_cast<VXStringHelper::ECompareMode>(compareMode);
  return k;
}

class SorterBytesWorld {
 public:
  // Without the metadata store the rows stay in the file unread.
  explicit SorterBytesWorld(UINT files, bool metadataStore = true) : db_(Shape(files)) {
    // The metadata tables made anew, so that the metadata store reads them.
    CRKEngine5& engine = db_.Engine();
    engine.Metabase().SetCreateLoadsToolListForTesting(false);
    if (metadataStore) EXPECT_TRUE(engine.Metabase().Create(&engine.DB(), u"en", u"en"));
    EXPECT_TRUE(testsupport::WriteSortFixtureTags(engine.DB(), db_.Files()));
    for (const auto& f : db_.Files()) ids_.push_back(f.id);
    // A shuffled input, so that ties show whether their order is kept.
    testsupport::QueryFixtureRandom random(3);
    for (size_t i = ids_.size(); i > 1; --i) std::swap(ids_[i - 1], ids_[random.Below(static_cast<UINT>(i))]);
  }
  CRKEngine5& Engine() { return db_.Engine(); }
  const std::vector<UINT>& Ids() const { return ids_; }

  // The order and result of both sorts; the test compares them.
  struct Both {
    DWORD bytesResult, comparedResult;
    std::vector<CRKSorter::SResultEntry> bytes, compared;
  };
  Both Sort(const std::vector<CRKSorter::SResultEntry>& entries, const std::vector<SorterBytesKeyType>& keys, bool reverse) {
    CRKSortDefinition definition;
    definition.Data().keys = keys;
    Both both{0, 0, entries, entries};
    CRKSorter bytes(&Engine());
    both.bytesResult = bytes.SortResultSet(both.bytes, definition, 0, 0, reverse);
    CRKSorter compared(&Engine());
    compared.SetCompareRecordsForTesting(true);
    both.comparedResult = compared.SortResultSet(both.compared, definition, 0, 0, reverse);
    return both;
  }
  std::vector<CRKSorter::SResultEntry> Entries() const {
    std::vector<CRKSorter::SResultEntry> entries;
    for (size_t i = 0; i < ids_.size(); ++i) entries.emplace_back(static_cast<double>(i % 5) * 10.0, ids_[i]);
    return entries;
  }

 private:
  static testsupport::QueryFixtureShape Shape(UINT files) {
    testsupport::QueryFixtureShape shape;
    shape.files = files;
    shape.folders = std::max(1u, files / 1000);
    return shape;
  }
  querytest::QueryDatabase db_;
  std::vector<UINT> ids_;
};

std::string SorterBytesLabel(const std::vector<SorterBytesKeyType>& keys, bool reverse, const char16_t* locale) {
  std::string label = plat::ToUtf8(locale);
  for (const SorterBytesKeyType& k : keys)
    label += " " + std::to_string(k.Key) + (k.Order == CRKSortDefinition::eDescending ? "d" : "a") + "/" +
             std::to_string(k.Id) + "/" + std::to_string(k.ValueKind) + "/" + std::to_string(k.CompareMode);
  return label + (reverse ? " reversed" : "");
}

// A file's tag rows, for a readable failure.
std::string SorterBytesRows(CRKEngine5& engine, UINT file) {
  CRKSQLite::CStatement rows(&engine.DB());
  if (rows.Prepare(u"SELECT group_concat(tag_oid || '=' || IFNULL(tdata, 'NULL'), '; ') FROM md_tag_data "
                   u"WHERE oid = ?1 AND tag_oid > 5100") != 0)
    return "?";
  rows.BindInt(1, file);
  return rows.Execute() == 100 ? plat::ToUtf8(rows.GetString(0).view()) : "?";
}

// The first place the two orders differ, for a readable failure.
::testing::AssertionResult SorterBytesSame(const SorterBytesWorld::Both& both, CRKEngine5& engine) {
  if (both.bytesResult != both.comparedResult)
    return ::testing::AssertionFailure() << "results " << both.bytesResult << " and " << both.comparedResult;
  if (both.bytes.size() != both.compared.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (size_t i = 0; i < both.bytes.size(); ++i)
    if (both.bytes[i].FileId != both.compared[i].FileId || both.bytes[i].Score != both.compared[i].Score)
      return ::testing::AssertionFailure() << "at " << i << ": file " << both.bytes[i].FileId << " ("
                                           << SorterBytesRows(engine, both.bytes[i].FileId) << ") where "
                                           << both.compared[i].FileId << " ("
                                           << SorterBytesRows(engine, both.compared[i].FileId) << ")";
  return ::testing::AssertionSuccess();
}

TEST(RKSorterBytes, TheBenchKeysOnAHundredThousandFilesOrderAsTheComparison) {
  SorterBytesWorld w(100000);
  const auto restore = plat::MakeScopeExit([] { _wsetlocale(LC_ALL, u"C"); });
  const std::vector<CRKSorter::SResultEntry> entries = w.Entries();
  const SorterBytesKeyType bench[] = {SorterBytesKey(20), SorterBytesKey(200), SorterBytesKey(1000, {}, testsupport::kSortFixtureTagCity, 0),
                       SorterBytesKey(1000, {}, testsupport::kSortFixtureTagIso, 10)};
  for (const char16_t* locale : {u"en-US", u"C"}) {
    ASSERT_NE(_wsetlocale(LC_ALL, locale), nullptr);
    for (SorterBytesKeyType key : bench) {
      for (const auto order : {CRKSortDefinition::eAscending, CRKSortDefinition::eDescending}) {
        key.Order = order;
        // Turned round, the descending order reads ascending with the ties the other way.
        const bool reverse = order == CRKSortDefinition::eDescending;
        const SorterBytesWorld::Both both = w.Sort(entries, {key}, reverse);
        EXPECT_EQ(both.bytesResult, 10001u);
        EXPECT_TRUE(SorterBytesSame(both, w.Engine())) << SorterBytesLabel({key}, reverse, locale);
      }
    }
  }
  // The keys leave ties (a city many files share, files without one), whose
  // order the comparisons above have checked.
  CRKSQLite::CStatement count(&w.Engine().DB());
  ASSERT_EQ(count.Prepare(u"SELECT COUNT(DISTINCT tdata), COUNT(*) FROM md_tag_data WHERE tag_oid = 5101"), 0);
  ASSERT_EQ(count.Execute(), 100);
  EXPECT_LT(count.GetInt(0) * 10, count.GetInt(1));
}

TEST(RKSorterBytes, EveryKeyWithBytesOrdersAsTheComparison) {
  SorterBytesWorld w(3000);
  const auto restore = plat::MakeScopeExit([] { _wsetlocale(LC_ALL, u"C"); });
  const auto down = CRKSortDefinition::eDescending;
  const UINT city = testsupport::kSortFixtureTagCity;
  const UINT iso = testsupport::kSortFixtureTagIso;
  std::vector<std::vector<SorterBytesKeyType>> definitions;
  for (const int key : {1, 2, 3, 22, 23, 25, 30, 60, 100, 101, 102, 103, 201, 9999})
    definitions.push_back({SorterBytesKey(key)});
  // Every compare mode of the text keys (the 0x8000 bit ignored, 64 unknown: no order).
  for (const int key : {10, 20, 24})
    for (const int mode : {0, 1, 2, 4, 8, 16, 32, 64, 0x8001, 0x8008})
      definitions.push_back({SorterBytesKey(key, {}, 0, 0, mode)});
  // Raw texts, raw numbers, an unknown kind, a tag no file has.
  for (const int kind : {100, 110, 7}) definitions.push_back({SorterBytesKey(1000, {}, city, kind)});
  definitions.push_back({SorterBytesKey(1000, {}, 4242, 0)});
  // Keys of two: the second breaks the first's ties in its own order.
  definitions.push_back({SorterBytesKey(30), SorterBytesKey(1000, down, city)});
  definitions.push_back({SorterBytesKey(1000, down, iso, 10), SorterBytesKey(20)});
  definitions.push_back({SorterBytesKey(103, down), SorterBytesKey(60), SorterBytesKey(2, down)});
  definitions.push_back({SorterBytesKey(1), SorterBytesKey(24, down, 0, 0, 1)});
  definitions.push_back({SorterBytesKey(1, down), SorterBytesKey(22)});  // the built-in default
  const std::vector<CRKSorter::SResultEntry> entries = w.Entries();
  for (const char16_t* locale : {u"de-DE", u"C"}) {
    ASSERT_NE(_wsetlocale(LC_ALL, locale), nullptr);
    for (const std::vector<SorterBytesKeyType>& keys : definitions) {
      for (const bool reverse : {false, true}) {
        EXPECT_TRUE(SorterBytesSame(w.Sort(entries, keys, reverse), w.Engine())) << SorterBytesLabel(keys, reverse, locale);
        std::vector<SorterBytesKeyType> turned = keys;
        for (SorterBytesKeyType& k : turned) k.Order = k.Order == down ? CRKSortDefinition::eAscending : down;
        EXPECT_TRUE(SorterBytesSame(w.Sort(entries, turned, reverse), w.Engine())) << SorterBytesLabel(turned, reverse, locale);
      }
    }
  }
}

TEST(RKSorterBytes, AFileTheCatalogueLacksStopsAKeyOfItsRecordAsBefore) {
  SorterBytesWorld w(200);
  std::vector<CRKSorter::SResultEntry> entries = w.Entries();
  entries.insert(entries.begin() + 50, CRKSorter::SResultEntry(1.0, 999999));
  entries.push_back(entries[10]);  // a file named twice
  struct Case {
    SorterBytesKeyType key;
    DWORD expected;
  };
  const Case cases[] = {
      {SorterBytesKey(20), 10020},
      {SorterBytesKey(2), 10020},
      {SorterBytesKey(1000, {}, testsupport::kSortFixtureTagCity, 0), 10001},  // tags alone do not look
  };
  for (const Case& c : cases) {
    const SorterBytesWorld::Both both = w.Sort(entries, {c.key}, false);
    EXPECT_EQ(both.bytesResult, c.expected) << c.key.Key;
    EXPECT_TRUE(SorterBytesSame(both, w.Engine())) << c.key.Key;
    if (c.expected != 10001) EXPECT_EQ(both.bytes.size(), entries.size());
    if (c.expected != 10001) EXPECT_EQ(both.bytes.front().FileId, entries.front().FileId) << "untouched";
  }
}

TEST(RKSorterBytes, WithoutTheMetadataStoreNoFileHasTagValuesAsBefore) {
  SorterBytesWorld w(300, false);
  for (const int kind : {0, 10}) {
    const SorterBytesWorld::Both both =
        w.Sort(w.Entries(), {SorterBytesKey(1000, {}, testsupport::kSortFixtureTagCity, kind)}, false);
    EXPECT_EQ(both.bytesResult, 10001u);
    EXPECT_TRUE(SorterBytesSame(both, w.Engine())) << kind;
    // All ties: the input order stays.
    for (size_t i = 0; i < both.bytes.size(); ++i) EXPECT_EQ(both.bytes[i].FileId, w.Ids()[i]) << kind;
  }
}

// Files named from a table of names that order awkwardly, each name given to
// several files (equal names, ties), in a shuffled input.
class SorterAwkwardWorld {
 public:
  explicit SorterAwkwardWorld(const std::vector<std::u16string>& names) {
    CRKEngine5& created = db_.CreateFile();
    const UINT files = static_cast<UINT>(names.size()) * 3;
    EXPECT_TRUE(testsupport::WriteCatalogFixture(created.DB(), files, 5, 0, [&names](CRKCatFile5& file) {
      file.Properties().Name = CString(names[(file.Oid() - 1) % names.size()].c_str());
    }));
    db_.Reconnect(false).Catalog().Open();
    for (UINT id = 1; id <= files; ++id) entries_.emplace_back(static_cast<double>(id % 3) * 50.0, id);
    testsupport::QueryFixtureRandom random(11);
    for (size_t i = entries_.size(); i > 1; --i)
      std::swap(entries_[i - 1], entries_[random.Below(static_cast<UINT>(i))]);
  }
  CRKEngine5& Engine() { return db_.Engine(); }

  // Both sorts; whether the fast one sorted by key bytes (it keeps no records then).
  SorterBytesWorld::Both Sort(const std::vector<SorterBytesKeyType>& keys, bool reverse, bool* byBytes) {
    CRKSortDefinition definition;
    definition.Data().keys = keys;
    SorterBytesWorld::Both both{0, 0, entries_, entries_};
    CRKSorter bytes(&Engine());
    both.bytesResult = bytes.SortResultSet(both.bytes, definition, 0, 0, reverse);
    *byBytes = bytes.Records().empty();
    CRKSorter compared(&Engine());
    compared.SetCompareRecordsForTesting(true);
    both.comparedResult = compared.SortResultSet(both.compared, definition, 0, 0, reverse);
    return both;
  }

 private:
  catalogtest::CatalogDatabase db_;
  std::vector<CRKSorter::SResultEntry> entries_;
};

std::vector<std::u16string> SorterAwkwardNames() {
  std::vector<std::u16string> names = {
      u"", u".jpg", u"a.jpg", u"A.JPG", u"\u00E1.jpg", u"\u00C1.jpg", u"a\u0301.jpg", u"a1.jpg", u"A1.jpg",
      u"a01.jpg", u"a001.JPG", u"a1b.jpg", u"a10.jpg", u"a2.jpg", u"a 1.jpg", u"a-1.jpg", u"a_1.jpg", u"1.jpg",
      u"01.jpg", u"001.jpg", u"0.jpg", u"10.jpg", u"2.jpg", u"1a.jpg", u"-1.jpg", u" 1.jpg", u"IMG_9.jpg",
      u"IMG_10.jpg", u"img_010.jpg", u"IMG_0010.JPG", u"IMG_10.jpeg", u"IMG_10", u"\u00C9mile 2.tif", u"emile 2.TIF",
      u"Zo\u00EB.png", u"zoe.png", u"\u00DF.jpg", u"ss.jpg", u"stra\u00DFe 3.jpg", u"strasse 3.jpg",
      u"\u65E5\u672C1.jpg", u"\U0001F600.png", u"a\U0001F6001.png", u"x\U0001D7CF\U0001D7D0.jpg", u"x12.jpg",
      u"x\u0663.jpg", u"x3.jpg", u"\u0663.jpg", u"\u00E41.jpg", u"z1.jpg", u"file", u"file1", u"file.jpg",
      u"file1.jpg", u"2024-05-01 10.jpg", u"2024-05-01 9.jpg", u"no extension.", u"..."};
  names.push_back(u"n" + std::u16string(40, u'9') + u".jpg");
  names.push_back(u"n1" + std::u16string(40, u'0') + u".jpg");
  return names;
}

TEST(RKSorterBytes, AwkwardNamesOrderAsTheComparisonUnderEveryNameKey) {
  const auto restore = plat::MakeScopeExit([] { _wsetlocale(LC_ALL, u"C"); });
  std::vector<std::vector<SorterBytesKeyType>> definitions;
  for (const int key : {21, 22, 23, 25}) definitions.push_back({SorterBytesKey(key)});
  for (const int key : {10, 20, 24})
    for (const int mode : {0, 1, 2, 4, 8}) definitions.push_back({SorterBytesKey(key, {}, 0, 0, mode)});
  definitions.push_back({SorterBytesKey(1, CRKSortDefinition::eDescending), SorterBytesKey(22)});
  definitions.push_back({SorterBytesKey(23), SorterBytesKey(25, CRKSortDefinition::eDescending)});
  // A name that collates among the digits without beginning with one has no
  // logical key: that set sorts by comparing records, in the same order.
  std::vector<std::u16string> refused = SorterAwkwardNames();
  refused.push_back(u"\u00B2nd.jpg");
  for (const bool withRefused : {false, true}) {
    SorterAwkwardWorld w(withRefused ? refused : SorterAwkwardNames());
    for (const char* lang : {"en_US.UTF-8", "sv_SE.UTF-8"}) {
      testsupport::ScopedEnv all("LC_ALL", nullptr);
      testsupport::ScopedEnv env("LANG", lang);
      ASSERT_NE(_wsetlocale(LC_ALL, lang[0] == 'e' ? u"en-US" : u"sv-SE"), nullptr);
      for (const std::vector<SorterBytesKeyType>& keys : definitions) {
        for (const auto order : {CRKSortDefinition::eAscending, CRKSortDefinition::eDescending}) {
          std::vector<SorterBytesKeyType> ordered = keys;
          ordered.back().Order = order;
          for (const bool reverse : {false, true}) {
            const std::string label = SorterBytesLabel(ordered, reverse, plat::FromUtf8(lang).c_str());
            bool byBytes = false;
            const SorterBytesWorld::Both both = w.Sort(ordered, reverse, &byBytes);
            EXPECT_EQ(both.bytesResult, 10001u) << label;
            EXPECT_TRUE(SorterBytesSame(both, w.Engine())) << label;
            // The numbers-in-names key (21) has no byte form.
            const bool hasBytes =
                std::none_of(ordered.begin(), ordered.end(), [](const auto& k) { return k.Key == 21; });
            const bool logical = std::any_of(ordered.begin(), ordered.end(), [](const auto& k) {
              return k.Key == 22 || k.Key == 25 || ((k.Key == 10 || k.Key == 20 || k.Key == 24) && k.CompareMode == 8);
            });
            EXPECT_EQ(byBytes, hasBytes && !(withRefused && logical)) << label;
          }
        }
      }
    }
  }
}

}  // namespace
