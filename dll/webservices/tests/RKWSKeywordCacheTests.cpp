// The keyword cache on the catalogue fixture's database read by the engine:
// an empty database, keywords of one and three levels with their leaves and
// counts, the most used ones, the search by pattern (leaf only, anchored,
// limited, not compiling), keywords that differ only in case, the
// statistics, Stop, and a load whose statement fails, which leaves the
// cache empty with an error in the log instead of a partial list.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/metabase/VXMetabaseTagSlots.h"
#include "webservices/caches/RKWSKeywordCache.h"
#include "webservices/tests/WebCacheTestSupport.h"

namespace {

std::vector<std::string> KeywordCacheTexts(const std::vector<CRKWSKeywordCache::SKeywordEntry>& entries) {
  std::vector<std::string> texts;
  for (const auto& entry : entries) texts.push_back(wstest::Utf8(entry.Keyword));
  return texts;
}

class KeywordCache : public ::testing::Test {
 protected:
  KeywordCache()
      : keywords_(db_.AddTag(u"XMP::Lightroom", u"hierarchicalSubject", u"HierarchicalSubject",
                             mbslot::kHierarchicalKeywords)) {}

  // Three levels on 3 files, one level on 5, two spellings of one keyword
  // and a keyword whose only bar is its first character.
  void AddKeywords() {
    for (const char* file : {"beach.jpg", "family.jpg", "birthday.jpg"})
      db_.AddValue(file, keywords_, u"Places|Europe|Paris");
    for (const char* file : {"beach.jpg", "harbour.jpg", "family.jpg", "birthday.jpg", "party.jpg"})
      db_.AddValue(file, keywords_, u"Holiday");
    db_.AddValue("party.jpg", keywords_, u"SUN");
    db_.AddValue("harbour.jpg", keywords_, u"Sun");
    db_.AddValue("family.jpg", keywords_, u"Sun");
    db_.AddValue("beach.jpg", keywords_, u"|Top");
    // Another tag's values are no keywords.
    db_.AddValue("beach.jpg", db_.AddTag(u"XMP::dc", u"subject", u"Subject"), u"Elsewhere");
  }

  wstest::CacheTestCatalogue db_;
  UINT keywords_;
};

TEST_F(KeywordCache, ADatabaseWithoutKeywordsGivesEmptyLists) {
  CRKWSKeywordCache cache(&db_.Service());
  ASSERT_TRUE(cache.Start());
  EXPECT_TRUE(cache.Entries().empty());
  EXPECT_TRUE(cache.FilesByKeyword().empty());
  std::vector<CRKWSKeywordCache::SKeywordCount> top{CRKWSKeywordCache::SKeywordCount{u"old", u"old", 1}};
  cache.GetTopN(10, top);
  EXPECT_TRUE(top.empty());
  EXPECT_EQ(wstest::CacheTestFigures(cache, "keywords"), (std::pair<long long, long long>{0, 0}));
  EXPECT_NE(db_.Log().Text().find("Keyword Cache: 0 keywords."), std::string::npos);
}

TEST_F(KeywordCache, KeywordsWithTheirLeavesFilesAndCounts) {
  AddKeywords();
  CRKWSKeywordCache cache(&db_.Service());
  ASSERT_TRUE(cache.Start());
  struct Entry {
    std::string keyword, leaf, keywordUpper, leafUpper;
    bool operator==(const Entry&) const = default;
  };
  std::vector<Entry> entries;
  for (const auto& e : cache.Entries())
    entries.push_back({wstest::Utf8(e.Keyword), wstest::Utf8(e.Leaf), wstest::Utf8(e.KeywordUpper), wstest::Utf8(e.LeafUpper)});
  const std::vector<Entry> expected = {{"Holiday", "Holiday", "HOLIDAY", "HOLIDAY"},
                                       {"Places|Europe|Paris", "Paris", "PLACES|EUROPE|PARIS", "PARIS"},
                                       {"SUN", "SUN", "SUN", "SUN"},
                                       {"Sun", "Sun", "SUN", "SUN"},
                                       {"|Top", "|Top", "|TOP", "|TOP"}};
  EXPECT_EQ(entries, expected);
  // Keywords that differ only in case share one entry of the map: the first one's files.
  std::vector<std::pair<std::string, std::vector<std::string>>> files;
  for (const auto& [keyword, set] : cache.FilesByKeyword()) {
    std::vector<UINT> ids;
    set.Convert(ids);
    files.emplace_back(wstest::Utf8(keyword), db_.Names(ids));
  }
  const auto names = [&](std::vector<std::string> list) { return db_.Names(db_.Ids(list)); };
  EXPECT_EQ(files, (std::vector<std::pair<std::string, std::vector<std::string>>>{
                       {"HOLIDAY", names({"beach.jpg", "harbour.jpg", "family.jpg", "birthday.jpg", "party.jpg"})},
                       {"PLACES|EUROPE|PARIS", names({"beach.jpg", "family.jpg", "birthday.jpg"})},
                       {"SUN", names({"party.jpg"})},
                       {"|TOP", names({"beach.jpg"})}}));
  std::vector<CRKWSKeywordCache::SKeywordCount> top;
  cache.GetTopN(100, top);
  ASSERT_EQ(top.size(), 5u);
  EXPECT_EQ(wstest::Utf8(top[0].Keyword), "Holiday");
  EXPECT_EQ(top[0].Count, 5u);
  EXPECT_EQ(wstest::Utf8(top[1].Keyword), "Places|Europe|Paris");
  EXPECT_EQ(wstest::Utf8(top[1].Leaf), "Paris");
  EXPECT_EQ(top[1].Count, 3u);
  EXPECT_EQ(wstest::Utf8(top[2].Keyword), "Sun");
  EXPECT_EQ(top[2].Count, 2u);
  EXPECT_EQ(top[3].Count + top[4].Count, 2u);
  cache.GetTopN(1, top);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(wstest::Utf8(top[0].Keyword), "Holiday");
  cache.GetTopN(0, top);
  EXPECT_TRUE(top.empty());

  EXPECT_EQ(wstest::CacheTestFigures(cache, "keywords"),
            (std::pair<long long, long long>{5, cache.MemoryEstimate()}));
  EXPECT_GT(cache.MemoryEstimate(), 0);

  ASSERT_TRUE(cache.Stop());
  EXPECT_TRUE(cache.Entries().empty());
  EXPECT_TRUE(cache.ByCount().empty());
  EXPECT_TRUE(cache.FilesByKeyword().empty());
  EXPECT_EQ(cache.MemoryEstimate(), 0);
}

TEST_F(KeywordCache, FindMatchesKeywordsOrLeavesByPattern) {
  AddKeywords();
  CRKWSKeywordCache cache(&db_.Service());
  ASSERT_TRUE(cache.Start());
  struct Case {
    const char16_t* pattern;
    bool leafOnly;
    size_t maximum;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {u"^par", true, 0, {"Places|Europe|Paris"}},
      {u"^par", false, 0, {}},
      {u"eur", false, 0, {"Places|Europe|Paris"}},
      {u"eur", true, 0, {}},
      {u"s", false, 0, {"Places|Europe|Paris", "SUN", "Sun"}},
      {u"s", false, 1, {"Places|Europe|Paris"}},
      {u"s", false, 2, {"Places|Europe|Paris", "SUN"}},
      {u"^sun$", true, 0, {"SUN", "Sun"}},
      {u"\\|top", false, 0, {"|Top"}},
      {u"(", false, 0, {}},
      {u"[a-", true, 0, {}},
  };
  for (const Case& c : cases) {
    std::vector<CRKWSKeywordCache::SKeywordEntry> found{CRKWSKeywordCache::SKeywordEntry(u"stale")};
    cache.Find(found, c.pattern, c.leafOnly, c.maximum);
    EXPECT_EQ(KeywordCacheTexts(found), c.expected)
        << wstest::Utf8(c.pattern) << (c.leafOnly ? " leaf" : " keyword") << " max " << c.maximum;
  }
}

TEST_F(KeywordCache, AFailedLoadLeavesTheCacheEmptyWithAnError) {
  AddKeywords();
  CRKWSKeywordCache cache(&db_.Service());
  ASSERT_TRUE(cache.Start());
  ASSERT_EQ(cache.Entries().size(), 5u);
  // The table becomes a view whose reading fails once it reaches a row of
  // "Sun", after the rows before it were read.
  CRKSQLite& connection = db_.Engine().DB();
  ASSERT_EQ(connection.Execute(u"ALTER TABLE md_tag_data RENAME TO md_tag_data_kept; "
                               u"CREATE VIEW md_tag_data AS SELECT oid, tag_oid, "
                               u"CASE WHEN tdata = 'Sun' THEN json('{') ELSE tdata END AS tdata FROM md_tag_data_kept"),
            0);
  db_.Log().New();
  EXPECT_TRUE(cache.Start());
  EXPECT_TRUE(cache.Entries().empty());
  EXPECT_TRUE(cache.ByCount().empty());
  EXPECT_TRUE(cache.FilesByKeyword().empty());
  EXPECT_EQ(cache.MemoryEstimate(), 0);
  std::vector<CRKWSKeywordCache::SKeywordCount> top;
  cache.GetTopN(10, top);
  EXPECT_TRUE(top.empty());
  const std::string logged = db_.Log().New();
  EXPECT_NE(logged.find("Keyword Cache: the keywords could not be read"), std::string::npos) << logged;
  EXPECT_EQ(logged.find("Keyword Cache: 0 keywords."), std::string::npos) << logged;
  EXPECT_FALSE(cache.LoadData());
}

}  // namespace
