// Groupings of one tag's values over a small catalogue: every flag, the row
// limit and a language as one table, the cache key, the statement run once
// for two calls and again after a metadata change, and file removal. The
// file lists (GetGroupFiles) against the sets over the same table, a file
// carrying a value twice, the value limit, the connection's settings kept,
// and results held while a file is removed (the held ones stay as they
// were).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dll/engine/tests/support/MetabaseTestSupport.h"
#include "dll/engine/tests/query/QueryCacheTestSupport.h"
#include "win32/TextConv.h"

namespace {

constexpr UINT kGroupingText = sfvtest::kHeadline;
constexpr UINT kGroupingNumber = 90;

class GroupingDatabase : public querycachetest::CacheDatabase {
 public:
  GroupingDatabase() : CacheDatabase(5) {
    struct Row {
      UINT file, tag;
      const char16_t *text, *raw, *lang;
    };
    const Row rows[] = {
        {1, kGroupingText, u"b", u"2", nullptr},   {2, kGroupingText, u"a", u"10", nullptr},
        {3, kGroupingText, u"b", nullptr, nullptr}, {4, kGroupingText, u"", nullptr, nullptr},
        {5, kGroupingText, u"c", nullptr, u"de"},   {1, kGroupingNumber, u"10", u"10", nullptr},
        {2, kGroupingNumber, u"9", u"9", nullptr},  {3, kGroupingNumber, u"100", u"100", nullptr},
    };
    EXPECT_EQ(DB().Execute(u"INSERT INTO md_tag_group (oid, src, id) VALUES (90, 1, 'Numbers');"
                           u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) "
                           u"VALUES (90, 0, 90, 'Count', 'Count', 0, 100, 'real', 0, 0, 0)"),
              0);
    for (const Row& r : rows) {
      CRKSQLite::CStatement row(&DB());
      EXPECT_EQ(row.Prepare(u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) VALUES (?1,?2,?3,?4,?5,0)"),
                0);
      row.BindInt(1, r.file);
      row.BindInt(2, r.tag);
      row.BindString(3, r.text);
      if (r.raw) row.BindString(4, r.raw); else row.BindNull(4);
      if (r.lang) row.BindString(5, r.lang); else row.BindNull(5);
      EXPECT_EQ(row.Execute(), 0);
    }
    auto number = metabasetest::MakeTag(kGroupingNumber, u"Count", u"Count");
    number->dtype = 100;
    VXMetabase::STagGroup group;
    group.oid = 90;
    group.id = u"Numbers";
    number->groupId = group.id;
    group.tags[number->Key(group.id)] = number;
    Store().AddGroupForTesting(group);
    Queue().Forget();
  }
  // "value:files;..." of a grouping.
  std::string Describe(const CRKQueryManager::SGrouping& g) {
    std::string text;
    for (const auto& entry : g.Groups) {
      text += plat::ToUtf8(std::u16string(entry.Value.GetString())) + ":";
      for (UINT id : querycachetest::Ids(entry.Files)) text += std::to_string(id);
      text += ";";
    }
    return text;
  }
  // The same form of the file lists.
  std::string Describe(const CRKQueryManager::SGroupFiles& lists) {
    std::string text;
    for (size_t i = 0; i < lists.Size(); ++i) {
      text += plat::ToUtf8(std::u16string(lists.Values[i].GetString())) + ":";
      for (UINT at = lists.Starts[i]; at < lists.Starts[i + 1]; ++at) text += std::to_string(lists.Files[at]);
      text += ";";
    }
    return text;
  }
  size_t Computations() {
    size_t n = 0;
    for (const auto& e : QueryEvents()) n += e.first == 5;
    return n;
  }
};

struct GroupingCase {
  UINT tag, flags;
  const char16_t *value, *language;
  UINT limit;
  const char* expected;
};
using M = CRKQueryManager;
const GroupingCase kGroupingCases[] = {
      {kGroupingText, 0, nullptr, nullptr, 0, ":4;a:2;b:13;c:5;"},
      {kGroupingText, M::eGroupDescending, nullptr, nullptr, 0, "c:5;b:13;a:2;:4;"},
      {kGroupingText, M::eGroupNoEmpty, nullptr, nullptr, 0, "a:2;b:13;c:5;"},
      // Raw values sorted by IFNULL(rdata,tdata): files without raw values form empty groups.
      {kGroupingText, M::eGroupRaw, nullptr, nullptr, 0, ":4;10:2;2:1;:35;"},
      {kGroupingText, M::eGroupRaw | M::eGroupNoEmpty, nullptr, nullptr, 0, "10:2;2:1;"},
      {kGroupingText, M::eGroupLike, u"B%", nullptr, 0, "b:13;"},
      {kGroupingText, M::eGroupRegExp, u"^[ab]$", nullptr, 0, "a:2;b:13;"},
      {kGroupingText, M::eGroupLess, u"b", nullptr, 0, ":4;a:2;"},
      {kGroupingText, M::eGroupLessOrEqual, u"b", nullptr, 0, ":4;a:2;b:13;"},
      {kGroupingText, M::eGroupGreater, u"a", nullptr, 0, "b:13;c:5;"},
      {kGroupingText, M::eGroupGreaterOrEqual, u"b", nullptr, 0, "b:13;c:5;"},
      {kGroupingText, 0, u"a", nullptr, 0, "a:2;"},
      {kGroupingText, M::eGroupLike | M::eGroupLess, u"b", nullptr, 0, "b:13;"},  // LIKE decides
      {kGroupingText, M::eGroupLess, u"", nullptr, 0, ":4;a:2;b:13;c:5;"},       // an empty value filters nothing
      {kGroupingText, 0, nullptr, u"de", 0, "c:5;"},
      // The limit counts rows; it is not part of the key, so a fresh flag keeps it apart.
      {kGroupingText, 0x4000, nullptr, nullptr, 3, ":4;a:2;b:1;"},
      {kGroupingNumber, M::eGroupNumeric, nullptr, nullptr, 0, "9:2;10:1;100:3;"},
      {kGroupingNumber, 0, nullptr, nullptr, 0, "10:1;100:3;9:2;"},
      {kGroupingText, M::eGroupNumeric, nullptr, nullptr, 0, ":4;a:2;b:13;c:5;"},  // not a numeric tag
      {4242, 0, nullptr, nullptr, 0, ""},
};

TEST(RKQueryManagerGrouping, FlagsLimitAndLanguage) {
  GroupingDatabase db;
  for (const GroupingCase& c : kGroupingCases) {
    CRKQueryManager::SGrouping g;
    ASSERT_TRUE(db.Manager().GetGrouping(c.tag, g, c.flags, c.value, c.language, c.limit)) << c.expected;
    EXPECT_EQ(db.Describe(g), c.expected) << c.tag << " " << c.flags;
    EXPECT_EQ(g.Tag, c.tag);
    EXPECT_EQ(g.Computed.GetStatus(), COleDateTime::valid);
  }
  UINT count = 0;
  EXPECT_TRUE(db.Manager().CalcGrouping(count, kGroupingText, 0x8000, nullptr, nullptr));  // counted
  EXPECT_EQ(count, 4u);
  EXPECT_TRUE(db.Manager().CalcGrouping(count, kGroupingText, M::eGroupNoEmpty, nullptr, nullptr));  // cached
  EXPECT_EQ(count, 3u);
  // A failing statement (an unreadable expression) is logged and caches nothing.
  const size_t cached = db.Manager().GroupingEntriesForTesting();
  CRKQueryManager::SGrouping g;
  EXPECT_FALSE(db.Manager().GetGrouping(kGroupingText, g, M::eGroupRegExp, u"(", nullptr, 0));
  EXPECT_EQ(db.Manager().GroupingEntriesForTesting(), cached);
}

TEST(RKQueryManagerGrouping, KeysAreUnambiguous) {
  using A = CRKQueryManagerTestAccess;
  EXPECT_NE(A::Key(1, 23, nullptr, nullptr), A::Key(12, 3, nullptr, nullptr));
  EXPECT_NE(A::Key(1, 0, u"xde", nullptr), A::Key(1, 0, u"x", u"de"));
  EXPECT_NE(A::Key(1, 0, u"de", nullptr), A::Key(1, 0, nullptr, u"de"));
  EXPECT_EQ(A::Key(1, 0, u"", u""), A::Key(1, 0, nullptr, nullptr));
  EXPECT_EQ(A::Key(7, 2, u"a", u"en"), A::Key(7, 2, u"a", u"en"));
}

TEST(RKQueryManagerGrouping, CachedUntilTheMetadataChanges) {
  GroupingDatabase db;
  CRKQueryManager& m = db.Manager();
  CRKQueryManager::SGrouping g;
  ASSERT_TRUE(m.GetGrouping(kGroupingText, g, 0, nullptr, nullptr, 0));
  ASSERT_TRUE(m.GetGrouping(kGroupingText, g, 0, nullptr, nullptr, 0));
  EXPECT_EQ(db.Computations(), 1u);
  // A new value and a change of the store within the same second.
  db.PutRow(2, kGroupingText, u"z");
  db.Store().Touch();
  ASSERT_TRUE(m.GetGrouping(kGroupingText, g, 0, nullptr, nullptr, 0));
  EXPECT_EQ(db.Computations(), 2u);
  EXPECT_EQ(db.Describe(g), ":4;a:2;b:13;c:5;z:2;");
  ASSERT_TRUE(m.GetGrouping(kGroupingText, g, 0, nullptr, nullptr, 0));
  EXPECT_EQ(db.Computations(), 2u);

  // A removed file leaves the cached groupings that hold it, with event 6;
  // its groups stay even when empty.
  ASSERT_TRUE(m.GetGrouping(kGroupingText, g, CRKQueryManager::eGroupLike, u"a", nullptr, 0));
  ASSERT_TRUE(m.GetGrouping(kGroupingNumber, g, 0, nullptr, nullptr, 0));
  db.Queue().Forget();
  m.OnFileRemove(2);
  size_t changed = 0;
  for (const auto& e : db.QueryEvents()) changed += e.first == 6;
  EXPECT_EQ(changed, 3u);
  ASSERT_TRUE(m.GetGrouping(kGroupingText, g, 0, nullptr, nullptr, 0));
  EXPECT_EQ(db.Describe(g), ":4;a:;b:13;c:5;z:;");
  EXPECT_EQ(db.Computations(), 0u);  // served from the cache
}

TEST(RKQueryManagerGroupFiles, ListTheValuesAndFilesOfTheSets) {
  GroupingDatabase db;
  for (const GroupingCase& c : kGroupingCases) {
    if (c.limit != 0) continue;  // the sets' limit counts rows, the lists' values
    CRKQueryManager::SGrouping sets;
    std::shared_ptr<const CRKQueryManager::SGroupFiles> lists;
    ASSERT_TRUE(db.Manager().GetGrouping(c.tag, sets, c.flags, c.value, c.language, 0)) << c.expected;
    ASSERT_TRUE(db.Manager().GetGroupFiles(c.tag, lists, c.flags, c.value, c.language, 0)) << c.expected;
    ASSERT_NE(lists, nullptr);
    EXPECT_EQ(db.Describe(*lists), db.Describe(sets)) << c.tag << " " << c.flags;
    EXPECT_EQ(lists->ValueCount, lists->Size()) << c.expected;
    EXPECT_EQ(lists->Tag, c.tag);
  }
  std::shared_ptr<const CRKQueryManager::SGroupFiles> lists;
  ASSERT_TRUE(db.Manager().GetGroupFiles(kGroupingText, lists, 0, nullptr, nullptr, 0));
  ASSERT_EQ(db.Describe(*lists), ":4;a:2;b:13;c:5;");
  const CBitVector scope = querycachetest::Set({1, 2, 5});
  EXPECT_EQ(lists->CountInScope(2, scope), 1u) << "b: file 1 of 1 and 3";
  EXPECT_EQ(lists->CountInScope(0, scope), 0u);
  EXPECT_EQ(lists->FileCount(2), 2u);
  // A failing statement is logged and answers false with nothing; the
  // pass leaves the connection's page cache as it found it either way.
  const auto cacheSize = [&] {
    CRKSQLite::CStatement read(&db.Engine().DB());
    return read.Prepare(u"PRAGMA cache_size") == 0 && read.Execute(true) == 100 ? read.GetInt(0) : 0;
  };
  const __int64 before = cacheSize();
  EXPECT_FALSE(db.Manager().GetGroupFiles(kGroupingText, lists, M::eGroupRegExp, u"(", nullptr, 0));
  EXPECT_EQ(lists, nullptr);
  EXPECT_EQ(cacheSize(), before);
  db.Store().Touch();
  ASSERT_TRUE(db.Manager().GetGroupFiles(kGroupingText, lists, 0, nullptr, nullptr, 0));
  EXPECT_EQ(cacheSize(), before);
}

TEST(RKQueryManagerGroupFiles, AValueTwiceInAFileCountsOnceAndTooManyValuesKeepNone) {
  GroupingDatabase db;
  CRKQueryManager& m = db.Manager();
  db.PutRow(3, kGroupingText, u"b", u"en");
  db.PutRow(1, kGroupingText, u"b", u"fr");
  db.Store().Touch();
  std::shared_ptr<const CRKQueryManager::SGroupFiles> lists;
  ASSERT_TRUE(m.GetGroupFiles(kGroupingText, lists, 0, nullptr, nullptr, 0));
  EXPECT_EQ(db.Describe(*lists), ":4;a:2;b:13;c:5;");
  // One value more than the limit: their number, no values, nothing cached.
  const UINT computed = static_cast<UINT>(db.Computations());
  ASSERT_TRUE(m.GetGroupFiles(kGroupingText, lists, M::eGroupDescending, nullptr, nullptr, 3));
  EXPECT_EQ(lists->ValueCount, 4u);
  EXPECT_EQ(lists->Size(), 0u);
  EXPECT_TRUE(lists->Files.empty());
  ASSERT_TRUE(m.GetGroupFiles(kGroupingText, lists, M::eGroupDescending, nullptr, nullptr, 3));
  EXPECT_EQ(db.Computations(), computed + 2u) << "a read past its limit is read again";
  // Empty values are no values with eGroupNoEmpty: three fit a limit of three.
  ASSERT_TRUE(m.GetGroupFiles(kGroupingText, lists, M::eGroupNoEmpty, nullptr, nullptr, 3));
  EXPECT_EQ(db.Describe(*lists), "a:2;b:13;c:5;");
  UINT count = 0;
  EXPECT_TRUE(m.CalcGrouping(count, kGroupingText, M::eGroupNoEmpty, nullptr, nullptr));
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(db.Computations(), computed + 3u) << "the count is read from the cached lists";
}

TEST(RKQueryManagerGroupFiles, CachedUntilTheMetadataChangesAndHeldResultsStayAsTheyWere) {
  GroupingDatabase db;
  CRKQueryManager& m = db.Manager();
  std::shared_ptr<const CRKQueryManager::SGroupFiles> lists, again;
  ASSERT_TRUE(m.GetGroupFiles(kGroupingText, lists, 0, nullptr, nullptr, 0));
  ASSERT_TRUE(m.GetGroupFiles(kGroupingText, again, 0, nullptr, nullptr, 0));
  EXPECT_EQ(lists, again) << "shared, not copied";
  EXPECT_EQ(db.Computations(), 1u);
  db.PutRow(2, kGroupingText, u"z");
  db.Store().Touch();
  ASSERT_TRUE(m.GetGroupFiles(kGroupingText, again, 0, nullptr, nullptr, 0));
  EXPECT_EQ(db.Computations(), 2u);
  EXPECT_EQ(db.Describe(*again), ":4;a:2;b:13;c:5;z:2;");
  EXPECT_EQ(db.Describe(*lists), ":4;a:2;b:13;c:5;") << "the older result as it was read";

  // A removal: the cache's lists and sets lose the file, results held stay whole.
  std::shared_ptr<const CRKQueryManager::SGrouping> sets;
  ASSERT_TRUE(m.GetGrouping(kGroupingText, sets, 0, nullptr, nullptr, 0));
  CRKQueryManager::SGrouping unshared;
  ASSERT_TRUE(m.GetGrouping(kGroupingNumber, unshared, 0, nullptr, nullptr, 0));
  db.Queue().Forget();
  m.OnFileRemove(2);
  size_t changed = 0;
  for (const auto& e : db.QueryEvents()) changed += e.first == 6;
  EXPECT_EQ(changed, 3u) << "the lists, the sets of both tags";
  EXPECT_EQ(db.Describe(*again), ":4;a:2;b:13;c:5;z:2;");
  EXPECT_EQ(db.Describe(*sets), ":4;a:2;b:13;c:5;z:2;");
  std::shared_ptr<const CRKQueryManager::SGroupFiles> after;
  ASSERT_TRUE(m.GetGroupFiles(kGroupingText, after, 0, nullptr, nullptr, 0));
  EXPECT_EQ(db.Describe(*after), ":4;a:;b:13;c:5;z:;");
  std::shared_ptr<const CRKQueryManager::SGrouping> setsAfter;
  ASSERT_TRUE(m.GetGrouping(kGroupingText, setsAfter, 0, nullptr, nullptr, 0));
  EXPECT_EQ(db.Describe(*setsAfter), ":4;a:;b:13;c:5;z:;");
  ASSERT_TRUE(m.GetGrouping(kGroupingNumber, unshared, 0, nullptr, nullptr, 0));
  EXPECT_EQ(db.Describe(unshared), "10:1;100:3;9:;");
  EXPECT_EQ(db.Computations(), 0u) << "served from the caches";
}

}  // namespace
