// The metadata store's keyword category operations on a real database with
// the catalogue and md_tag_data: keyword paths, assigning, unassigning and
// synchronising (with and without the case rule), renaming keywords,
// copying them between files, removing a category's keywords, the switch,
// names that SQL would misread, and the per-value counts of a tag.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "dll/engine/tests/support/GroupOpsTestSupport.h"

namespace {

using namespace groupopstest;
using GroupOpsL = std::vector<std::string>;
using GroupOpsE = std::vector<catalogtest::SeenEvent>;
constexpr UINT kGroupOpsCat = 10000;

CBitVector GroupOpsSet(std::initializer_list<UINT> ids) {
  CBitVector set;
  for (UINT id : ids) set.Set(id, 32);
  return set;
}

TEST(MetabaseGroupOps, KeywordPathsWalkUpToBelowTheTopLevel) {
  GroupOpsDatabase db;
  const UINT places = db.Add(u"Places");
  const UINT hidden = db.Add(u"Hidden", places, {}, kKeywordCategory | 0x10000);
  const UINT paris = db.Add(u"Paris", hidden);
  const UINT left = db.Add(u"Left Bank", paris);
  const UINT top = db.Add(u"Top", 0);
  struct Case {
    const char* what;
    UINT id;
    bool ok;
    const char* path;
  };
  const Case cases[] = {
      {"directly below a top-level category", places, true, "Places"},
      {"an ancestor with 0x10000 is left out", left, true, "Places|Paris|Left Bank"},
      {"a top-level category", top, false, "Top"},
      {"the keywords root itself", kKeywordsRoot, false, "@Keywords"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CString path;
    EXPECT_EQ(db.Store().GroupPath(c.id, path), c.ok);
    EXPECT_EQ(sfvtest::Utf8(path.GetString()), c.path);
  }
  CString path;
  EXPECT_FALSE(db.Store().GroupPath(4242, path));

  // A parent loop in a damaged tree ends the walk instead of hanging it.
  CRKGroup5 a = db.Group(places), b = db.Group(paris);
  a.Parent() = paris;
  b.Parent() = places;
  ASSERT_EQ(db.Engine().Catalog().UpdateGroup(a), 10001u);
  ASSERT_EQ(db.Engine().Catalog().UpdateGroup(b), 10001u);
  EXPECT_FALSE(db.Store().GroupPath(left, path));
}

TEST(MetabaseGroupOps, AssignAndUnassignFollowTheCaseRule) {
  struct Case {
    const char* what;
    int normalize;
    GroupOpsL afterAssign1, afterUnassign1, afterUnassign2;
  };
  const Case cases[] = {
      // File 2 carries the keyword in other letters: only the case rule matches it.
      {"case kept", eKeepCase, GroupOpsL{"4|Places|Paris|~|~|2"}, GroupOpsL{}, GroupOpsL{"4|PLACES|paris|~|~|0"}},
      {"case ignored", eUpperCase, GroupOpsL{"4|Places|Paris|~|~|2"}, GroupOpsL{}, GroupOpsL{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GroupOpsDatabase db(c.normalize);
    const UINT places = db.Add(u"Places");
    const UINT paris = db.Add(u"Paris", places);
    db.PutKeyword(1, u"Places|Paris");
    db.PutKeyword(2, u"PLACES|paris");
    db.Forget();

    // File 1 has it already and keeps one row; file 99 is not catalogued.
    ASSERT_TRUE(db.Store().GroupOperation(paris, GroupOpsSet({1, 3, 99}), VXMetabase::eGroupAssign, nullptr));
    EXPECT_EQ(db.KeywordRows(1), c.afterAssign1);
    EXPECT_EQ(db.Texts(3, kKeywords), GroupOpsL{"Places|Paris"});
    EXPECT_EQ(db.Texts(3, kSubject), (GroupOpsL{"Paris", "Places"}));
    EXPECT_TRUE(db.Values().Rows(99).empty());
    EXPECT_TRUE(db.Store().NeedsWriteBackFile(3, nullptr));

    ASSERT_TRUE(db.Store().GroupOperation(paris, std::vector<UINT>{1, 2}, VXMetabase::eGroupUnassign, nullptr));
    EXPECT_EQ(db.KeywordRows(1), c.afterUnassign1);
    EXPECT_EQ(db.KeywordRows(2), c.afterUnassign2);
    const GroupOpsL wb = db.WBRows(1);
    EXPECT_NE(std::find(wb.begin(), wb.end(), "4|en|0"), wb.end());
    EXPECT_EQ(db.Events(), (GroupOpsE{{kGroupOpsCat, 660, paris, 0}, {kGroupOpsCat, 661, paris, 0}}));
  }
}

TEST(MetabaseGroupOps, SynchronisingAddsTheNewFilesAndTakesOutTheOld) {
  GroupOpsDatabase db;
  const UINT dogs = db.Add(u"Dogs");
  for (UINT file : {1u, 2u}) db.PutKeyword(file, u"Dogs");
  db.Forget();
  const CBitVector before = GroupOpsSet({1, 2});
  ASSERT_TRUE(db.Store().GroupOperation(dogs, GroupOpsSet({2, 3}), VXMetabase::eGroupSynchronize, &before));
  EXPECT_TRUE(db.Texts(1, kKeywords).empty());
  EXPECT_EQ(db.Texts(2, kKeywords), GroupOpsL{"Dogs"});
  EXPECT_EQ(db.Texts(3, kKeywords), GroupOpsL{"Dogs"});
  EXPECT_EQ(db.Events(), (GroupOpsE{{kGroupOpsCat, 660, dogs, 0}, {kGroupOpsCat, 661, dogs, 0}, {kGroupOpsCat, 662, dogs, 0}}));
  // The file that gained it is pending; the one that lost it too.
  EXPECT_TRUE(db.Engine().IsFilePending(3, true));
  EXPECT_TRUE(db.Engine().IsFilePending(1, true));
}

TEST(MetabaseGroupOps, NamesThatSqlWouldMisreadAreStoredAndFoundAsTheyAre) {
  GroupOpsDatabase db;
  const UINT odd = db.Add(u"It's 100% C:\\mine");
  const UINT other = db.Add(u"It_s 1000 C:\\mine");
  ASSERT_TRUE(db.Store().GroupOperation(odd, GroupOpsSet({1, 2}), VXMetabase::eGroupAssign, nullptr));
  ASSERT_TRUE(db.Store().GroupOperation(other, GroupOpsSet({2}), VXMetabase::eGroupAssign, nullptr));
  EXPECT_EQ(db.Texts(1, kKeywords), GroupOpsL{"It's 100% C:\\mine"});
  std::vector<UINT> groups;
  ASSERT_EQ(db.Engine().GetKeywordGroups(u"It's 100% C:\\mine", groups), 10001u);
  EXPECT_EQ(groups, std::vector<UINT>{odd});
  // Taken out again by its exact text; the look-alike stays.
  ASSERT_TRUE(db.Store().GroupOperation(odd, GroupOpsSet({1, 2}), VXMetabase::eGroupUnassign, nullptr));
  EXPECT_TRUE(db.Texts(1, kKeywords).empty());
  EXPECT_EQ(db.Texts(2, kKeywords), GroupOpsL{"It_s 1000 C:\\mine"});
  ASSERT_TRUE(db.Store().GroupRemove(other));
  EXPECT_TRUE(db.Texts(2, kKeywords).empty());
}

TEST(MetabaseGroupOps, RemovingACategoryTakesItsKeywordsAndThoseBelowFromEveryFile) {
  GroupOpsDatabase db;
  const UINT places = db.Add(u"Places", kKeywordsRoot, {1});
  const UINT paris = db.Add(u"Paris", places, {2});
  db.Add(u"Rome", places, {3});
  const UINT kept = db.Add(u"Kept", kKeywordsRoot, {1});
  for (const char16_t* k : {u"Places", u"Places|Paris", u"Places|Rome", u"Kept"}) db.PutKeyword(1, k);
  db.PutKeyword(2, u"Places|Paris");
  db.PutKeyword(3, u"Places|Rome");
  db.PutKeyword(4, u"Places|Rome");
  db.Forget();
  ASSERT_TRUE(db.Store().GroupRemove(places));
  EXPECT_EQ(db.Texts(1, kKeywords), GroupOpsL{"Kept"});
  EXPECT_EQ(db.Texts(1, kSubject), GroupOpsL{"Kept"});
  // Rows go from every file, also from one the category did not hold, and
  // the four keyword tags of each of them are recorded for write-back.
  for (UINT file : {2u, 3u, 4u}) EXPECT_TRUE(db.Texts(file, kKeywords).empty()) << file;
  for (UINT file : {1u, 2u, 3u, 4u}) EXPECT_EQ(db.WBRows(file), (GroupOpsL{"4|~|0", "5|~|0", "6|~|0", "26|~|0"})) << file;
  EXPECT_EQ(db.Events(), (GroupOpsE{{kGroupOpsCat, 665, places, 0}}));
  (void)paris;
  (void)kept;
}

TEST(MetabaseGroupOps, WithTheSwitchOffNothingChanges) {
  GroupOpsDatabase db;
  const UINT dogs = db.Add(u"Dogs", kKeywordsRoot, {1});
  db.PutKeyword(1, u"Dogs");
  db.Forget();
  EXPECT_TRUE(db.Store().EnableGroupOperation(false));
  EXPECT_TRUE(db.Store().GroupOperation(dogs, GroupOpsSet({2}), VXMetabase::eGroupAssign, nullptr));
  EXPECT_TRUE(db.Store().GroupOperation(dogs, std::vector<UINT>{1}, VXMetabase::eGroupUnassign, nullptr));
  EXPECT_TRUE(db.Store().GroupRemove(dogs));
  EXPECT_FALSE(db.Store().EnableGroupOperation(true));
  EXPECT_EQ(db.Texts(1, kKeywords), GroupOpsL{"Dogs"});
  EXPECT_TRUE(db.Texts(2, kKeywords).empty());
  EXPECT_TRUE(db.Events().empty());
}

TEST(MetabaseGroupOps, WithoutTheKeywordsRootsDefinitionNothingIsWritten) {
  GroupOpsDatabase db;
  const UINT dogs = db.Add(u"Dogs", kKeywordsRoot, {1});
  ASSERT_TRUE(db.Engine().DataGrouperManager()->DeleteGroupData(kKeywordsRoot, true));
  EXPECT_FALSE(db.Store().GroupOperation(dogs, GroupOpsSet({1}), VXMetabase::eGroupAssign, nullptr));
  EXPECT_FALSE(db.Store().GroupRemove(dogs));
  EXPECT_TRUE(db.Texts(1, kKeywords).empty());
}

TEST(MetabaseGroupOps, KeywordsAreAddedSwappedAndRenamedByCategory) {
  GroupOpsDatabase db;
  db.PutKeyword(1, u"Old");
  db.PutKeyword(2, u"Other");
  // File 3 has no metadata at all and gets nothing.
  ASSERT_TRUE(db.Store().KeywordAdd({1, 2, 3}, u"New", false));
  EXPECT_EQ(db.Texts(1, kKeywords), (GroupOpsL{"New", "Old"}));
  EXPECT_EQ(db.Texts(2, kKeywords), (GroupOpsL{"New", "Other"}));
  EXPECT_TRUE(db.Values().Rows(3).empty());
  EXPECT_TRUE(db.Store().KeywordAdd({1}, u"", true));

  // The listed files all get the new keyword, as the files of one category do.
  ASSERT_TRUE(db.Store().KeywordSwap({1, 2}, u"Old", u"Renamed", true));
  EXPECT_EQ(db.Texts(1, kKeywords), (GroupOpsL{"New", "Renamed"}));
  EXPECT_EQ(db.Texts(1, kSubject), (GroupOpsL{"New", "Renamed"}));
  EXPECT_EQ(db.Texts(2, kKeywords), (GroupOpsL{"New", "Other", "Renamed"}));
  ASSERT_TRUE(db.Store().KeywordSwap({1, 2}, u"New", nullptr, false));
  EXPECT_EQ(db.Texts(1, kKeywords), GroupOpsL{"Renamed"});
  EXPECT_EQ(db.Texts(2, kKeywords), (GroupOpsL{"Other", "Renamed"}));
  EXPECT_TRUE(db.Store().NeedsWriteBackFile(2, nullptr));
  ASSERT_TRUE(db.Store().KeywordSwap({2}, u"Renamed", u"", false));
  EXPECT_EQ(db.Texts(2, kKeywords), GroupOpsL{"Other"});

  // The map form: each category's files, by ascending id.
  const UINT a = db.Add(u"A", kKeywordsRoot, {1});
  const UINT b = db.Add(u"B", kKeywordsRoot, {2});
  const UINT empty = db.Add(u"Empty");
  std::map<UINT, VXMetabase::SGroupOperationPair> pairs{
      {a, {u"Renamed", u"A"}}, {b, {u"Other", u"B"}}, {empty, {u"x", u"y"}}, {4242, {u"x", u"y"}}};
  ASSERT_TRUE(db.Store().GroupOperation(pairs, false));
  EXPECT_EQ(db.Texts(1, kKeywords), GroupOpsL{"A"});
  EXPECT_EQ(db.Texts(2, kKeywords), GroupOpsL{"B"});
  // With the add flag the new keyword comes beside the old one.
  ASSERT_TRUE(db.Store().GroupOperation({{a, {u"A", u"A2"}}}, true));
  EXPECT_EQ(db.Texts(1, kKeywords), (GroupOpsL{"A", "A2"}));

  // A transaction that cannot begin: false, and nothing is done.
  CSQLiteTransaction reading(&db.Engine().DB(), false, u"reading", __LINE__);
  ASSERT_TRUE(reading.BeginTrans(false, true));
  EXPECT_FALSE(db.Store().GroupOperation({{a, {u"A", u"Z"}}}, false));
  EXPECT_FALSE(db.Store().GroupOperation(a, GroupOpsSet({2}), VXMetabase::eGroupAssign, nullptr));
  EXPECT_FALSE(db.Store().KeywordAdd({2}, u"Z", false));
  reading.Rollback();
  EXPECT_EQ(db.Texts(1, kKeywords), (GroupOpsL{"A", "A2"}));
}

TEST(MetabaseGroupOps, CopyingKeywordsGivesTheTargetsTheSourcesLists) {
  GroupOpsDatabase db;
  for (const char16_t* k : {u"Places|Paris", u"Dogs"}) db.PutKeyword(1, k);
  for (const char16_t* k : {u"Paris", u"Places", u"Dogs"}) db.PutKeyword(1, k, kSubject);
  db.PutKeyword(2, u"Cats");
  db.PutKeyword(2, u"Old", kIPTCKeywords);
  for (const char16_t* k : {u"Places|Paris", u"Dogs"}) db.PutKeyword(3, k);
  for (const char16_t* k : {u"Paris", u"Places", u"Dogs"}) db.PutKeyword(3, k, kSubject);
  db.Values().Queue().Forget();

  ASSERT_TRUE(db.Store().GroupCopyKeywords(1, {1, 2, 3}, false));
  EXPECT_EQ(db.Texts(2, kKeywords), (GroupOpsL{"Dogs", "Places|Paris"}));
  EXPECT_EQ(db.Texts(2, kSubject), (GroupOpsL{"Dogs", "Paris", "Places"}));
  // A tag the source lacks is emptied in the target.
  EXPECT_TRUE(db.Texts(2, kIPTCKeywords).empty());
  // File 3 had the same keywords: it was not stored again, and the source neither.
  std::vector<UINT> stored;
  for (const catalogtest::SeenEvent& e : db.Values().Events(kGroupOpsCat))
    if (e.code == 600) stored.push_back(e.data1);
  EXPECT_EQ(stored, std::vector<UINT>{2});
  EXPECT_TRUE(db.Engine().IsFilePending(2, true));

  // With the add flag the target keeps its own keywords beside the source's.
  db.PutKeyword(4, u"Birds");
  ASSERT_TRUE(db.Store().GroupCopyKeywords(1, {4}, true));
  EXPECT_EQ(db.Texts(4, kKeywords), (GroupOpsL{"Birds", "Dogs", "Places|Paris"}));
  // An unknown source has no values to give: every target loses its keywords.
  ASSERT_TRUE(db.Store().GroupCopyKeywords(77, {4}, false));
  EXPECT_TRUE(db.Texts(4, kKeywords).empty());
}

TEST(MetabaseGroupOps, CountsPerValueFollowTheirFlags) {
  GroupOpsDatabase db;
  constexpr UINT kTag = sfvtest::kHeadline;
  struct Row {
    UINT file;
    const char16_t* text;
    const char16_t* raw;
    const char16_t* lang;
  };
  // Counts: "" 3, "10" 2 (one of them German), "9" 1, "abc" 4.
  const Row rows[] = {{1, u"10", u"r10", nullptr}, {2, u"10", u"r10", u"de"}, {3, u"9", u"r9", nullptr},
                      {1, u"abc", u"rA", nullptr},  {2, u"abc", u"rA", nullptr}, {3, u"abc", u"rA", nullptr},
                      {4, u"abc", u"rA", nullptr},  {1, u"", nullptr, nullptr},  {2, u"", nullptr, nullptr},
                      {3, u"", nullptr, nullptr}};
  for (const Row& r : rows) {
    CRKSQLite::CStatement statement(&db.Engine().DB());
    ASSERT_EQ(statement.Prepare(u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) VALUES (?1,?2,?3,?4,?5,0)"), 0);
    statement.BindInt(1, r.file);
    statement.BindInt(2, kTag);
    statement.BindString(3, r.text);
    if (r.raw) statement.BindString(4, r.raw); else statement.BindNull(4);
    if (r.lang) statement.BindString(5, r.lang); else statement.BindNull(5);
    ASSERT_EQ(statement.Execute(), 0);
  }
  struct Case {
    const char* what;
    UINT flags;
    const char16_t* filter;
    const char16_t* lang;
    GroupOpsL items;  // "index:value=count"
  };
  const Case cases[] = {
      {"by value ascending", 0, nullptr, nullptr, GroupOpsL{"1:=3", "2:10=2", "3:9=1", "4:abc=4"}},
      {"by value descending", 0x2, nullptr, nullptr, GroupOpsL{"1:abc=4", "2:9=1", "3:10=2", "4:=3"}},
      {"by count ascending", 0x10, nullptr, nullptr, GroupOpsL{"1:9=1", "2:10=2", "3:=3", "4:abc=4"}},
      {"by count descending", 0x20, nullptr, nullptr, GroupOpsL{"1:abc=4", "2:=3", "3:10=2", "4:9=1"}},
      {"by raw value", 0x40, nullptr, nullptr, GroupOpsL{"1:=3", "2:r10=2", "3:r9=1", "4:rA=4"}},
      {"an exact filter", 0, u"10", nullptr, GroupOpsL{"1:10=2"}},
      {"a pattern", 0x80, u"1%", nullptr, GroupOpsL{"1:10=2"}},
      {"one language (none)", 0, nullptr, u"", GroupOpsL{"1:=3", "2:10=1", "3:9=1", "4:abc=4"}},
      {"a tag without values", 0, u"nothing", nullptr, GroupOpsL{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<VXMetabase::SGroupResultItem> items{{}};
    ASSERT_TRUE(db.Store().GroupByAndCount(kTag, items, c.flags, c.filter, c.lang));
    GroupOpsL out;
    for (const auto& item : items) {
      EXPECT_TRUE(item.Oids.empty());
      out.push_back(std::to_string(item.Index) + ":" + sfvtest::Utf8(item.Value.GetString()) + "=" +
                    std::to_string(item.Count));
    }
    EXPECT_EQ(out, c.items);
  }
}

}  // namespace

// A root that becomes data-driven again (its flag lost, its definition
// stored anew) lets go of its child categories, which the refresh rebuilds
// from the files; the keywords they mirror stay in the files.
TEST(MetabaseGroupOps, ARootMadeDataDrivenAgainKeepsTheFilesKeywords) {
  GroupOpsDatabase db;
  db.Add(u"Places", kKeywordsRoot, {1});
  db.PutKeyword(1, u"Places");
  CRKGroup5 root = db.Group(kKeywordsRoot);
  root.Flags() &= ~CRKGroup5::eFlagDDRoot;
  ASSERT_EQ(db.Engine().SetGroup(&root, 0x80, 0), 10001u);
  db.Forget();
  db.SetNormalize(eKeepCase);
  EXPECT_TRUE(db.Group(kKeywordsRoot).Children().empty());
  EXPECT_EQ(db.Texts(1, kKeywords), GroupOpsL{"Places"});
  EXPECT_TRUE(db.WBRows(1).empty());
}
