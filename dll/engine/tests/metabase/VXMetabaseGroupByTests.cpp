// Grouping files by tag values on a real database file: every order clause,
// raw values, empty values, filters and languages, and a tag without rows.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dll/engine/tests/support/CollectionTestSupport.h"
#include "engine/metabase/VXMetabase.h"

namespace {

using Groups = std::vector<std::pair<std::string, std::vector<UINT>>>;

// Runs GroupBy over one small set of rows with a table of cases, each naming the tag, flags,
// filter, language and the groups expected. The rows are inserted once and the cases only read
// them, so they can share one database. Each result is flattened to pairs of value text and file
// ids, so a single comparison checks the order of the groups, their members and the order of the
// ids.
struct SGroupByCase {
  const char* what;
  UINT tag;
  UINT flags;
  const char16_t* filter;
  const char16_t* lang;
  Groups expected;
};

TEST(VXMetabaseGroupBy, FlagsOrderFilterAndSkipAsTheySay) {
  collectiontest::CollectionDatabase db;
  VXMetabase& store = db.CreateMetabase();
  // Raw values run against the texts: red has r0 and Blue r3, so raw order differs from text
  // order. File 4 has an empty text and file 5 NULL; both land in the "" group.
  db.Exec(
      u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) VALUES "
      u"(1,200,'Red','r1',NULL,0),(2,200,'red','r0',NULL,0),(3,200,'Red','r2','de',0),(4,200,'','',NULL,0),"
      u"(5,200,NULL,NULL,NULL,0),(6,200,'Blue','r3',NULL,0),"
      u"(1,100,'10',NULL,NULL,0),(2,100,'2.5',NULL,NULL,0),(3,100,'3',NULL,NULL,0)");
  using V = VXMetabase;
  // Text order is by character code, so "Red" precedes "red" and "10" precedes "2.5". The pattern
  // r% finds both spellings, as LIKE ignores ASCII case. A null language takes every row, while
  // u"" takes only rows without one, which drops file 3 from Red.
  const SGroupByCase cases[] = {
      {"by value", 200, 0, nullptr, nullptr, {{"", {4, 5}}, {"Blue", {6}}, {"Red", {1, 3}}, {"red", {2}}}},
      {"empty values skipped", 200, V::eGroupBySkipEmpty, nullptr, nullptr,
       {{"Blue", {6}}, {"Red", {1, 3}}, {"red", {2}}}},
      {"descending", 200, V::eGroupByDescending, nullptr, nullptr,
       {{"red", {2}}, {"Red", {1, 3}}, {"Blue", {6}}, {"", {4, 5}}}},
      {"raw values", 200, V::eGroupByRawValue, nullptr, nullptr,
       {{"", {4, 5}}, {"r0", {2}}, {"r1", {1}}, {"r2", {3}}, {"r3", {6}}}},
      {"values in raw order", 200, V::eGroupByRawAscending | V::eGroupBySkipEmpty, nullptr, nullptr,
       {{"red", {2}}, {"Red", {1, 3}}, {"Blue", {6}}}},
      {"values in reverse raw order", 200, V::eGroupByRawDescending | V::eGroupBySkipEmpty, nullptr, nullptr,
       {{"Blue", {6}}, {"Red", {1, 3}}, {"red", {2}}}},
      {"an exact filter", 200, 0, u"Red", nullptr, {{"Red", {1, 3}}}},
      {"a pattern", 200, V::eGroupByLikeFilter, u"r%", nullptr, {{"Red", {1, 3}}, {"red", {2}}}},
      {"one language", 200, 0, nullptr, u"de", {{"Red", {3}}}},
      {"no language", 200, V::eGroupBySkipEmpty, nullptr, u"", {{"Blue", {6}}, {"Red", {1}}, {"red", {2}}}},
      {"as text", 100, 0, nullptr, nullptr, {{"10", {1}}, {"2.5", {2}}, {"3", {3}}}},
      {"as numbers", 100, V::eGroupByNumericAscending, nullptr, nullptr, {{"2.5", {2}}, {"3", {3}}, {"10", {1}}}},
      {"as numbers descending", 100, V::eGroupByNumericDescending, nullptr, nullptr,
       {{"10", {1}}, {"3", {3}}, {"2.5", {2}}}},
      {"a tag without rows", 999, V::eGroupBySkipEmpty, nullptr, nullptr, {{"", {}}}},
      {"a filter without match", 200, 0, u"Green", nullptr, {{"", {}}}},
  };
  for (const SGroupByCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts with one item, which GroupBy must replace rather than append to.
    std::vector<VXMetabase::SGroupResultItem> items(1);
    ASSERT_TRUE(store.GroupBy(c.tag, items, c.flags, c.filter, c.lang));
    Groups got;
    for (size_t i = 0; i < items.size(); ++i) {
      // Index counts from 1. A search without a match also gives one item, with Index 1, Count 0
      // and an empty value.
      EXPECT_EQ(items[i].Index, i + 1);
      EXPECT_EQ(items[i].Count, items[i].Oids.size());
      got.emplace_back(catalogtest::Utf8(items[i].Value.GetString()), items[i].Oids);
    }
    EXPECT_EQ(got, c.expected);
  }
}

}  // namespace
