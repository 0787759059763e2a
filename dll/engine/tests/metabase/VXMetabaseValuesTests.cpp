// Deleting and copying the stored values of files on a real catalogue and
// store, checked through a second connection: the value and write-back rows,
// the write-back set, the value cache, the pending marks and the events.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"

namespace {

using ValueRows = std::vector<std::string>;
using namespace sfvtest;

constexpr UINT kValuesOwnName = 60;

std::vector<TagSpec> ValuesTestTags() {
  std::vector<TagSpec> tags = Tags();
  tags.push_back({kValuesOwnName, u"Quelltar::Orvida", u"101100", u"file.name", 0});
  return tags;
}

// Files 1 to 3, the program's own tag group known to the store.
class ValuesDatabase : public SFVDatabase {
 public:
  ValuesDatabase() : SFVDatabase({u"a.jpg", u"b.jpg", u"c.jpg"}, ValuesTestTags()) {
    CRKSQLite::CStatement group(&DB());
    EXPECT_EQ(group.Prepare(u"SELECT oid FROM md_tag_group WHERE id = 'Quelltar::Orvida'"), 0);
    EXPECT_EQ(group.Execute(), 100);
    Store().SetOwnGroupOidForTesting(static_cast<UINT>(group.GetInt(0)));
  }
  void Sql(const char16_t* sql) { ASSERT_EQ(DB().Execute(sql), 0) << Utf8(sql); }
  // Rows of every language for files 1 and 2, one of them kept raw, and
  // write-back rows in two languages.
  void Fill() {
    Sql(u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) VALUES "
        u"(1,7,'Hello',NULL,'en',2),(1,7,'Hallo',NULL,'de',0),(1,8,'Plain',NULL,NULL,0),"
        u"(1,60,'a.jpg',NULL,'de',0),(1,28,NULL,'raw make',NULL,16384),"
        u"(2,8,'Other',NULL,NULL,1),(2,2,'4',NULL,NULL,2);"
        u"INSERT INTO md_tag_data_wb (oid,tag_oid,lang,flags) VALUES (1,5,'de',0),(1,5,NULL,0),(2,5,NULL,0);");
  }
  size_t Count(UINT group, UINT code, UINT data1) {
    size_t n = 0;
    for (const catalogtest::SeenEvent& e : Events(group))
      if (e.code == code && e.data1 == data1) ++n;
    return n;
  }
};

TEST(MetabaseValues, DeleteFileWRemovesEveryRowOfTheFileAndItsPendingMark) {
  ValuesDatabase db;
  db.Fill();
  db.Store().SetWriteBackFileCacheForTesting(CBitVector(std::vector<UINT>{1, 2}));
  db.Store().ValueCacheSet(1, db.Set({V(kHeadline, u"Plain")}));
  const ValueRows second = db.Rows(2);

  ASSERT_TRUE(db.Store().DeleteFileW(1));
  EXPECT_TRUE(db.Rows(1).empty());
  EXPECT_TRUE(db.WBRows(1).empty());
  EXPECT_EQ(db.Rows(2), second);
  EXPECT_EQ(db.WBRows(2), ValueRows{"5|~|0"});
  EXPECT_FALSE(db.Store().ValueCacheTest(1));
  EXPECT_FALSE(db.Store().NeedsWriteBackFile(1, nullptr));
  EXPECT_TRUE(db.Store().NeedsWriteBackFile(2, nullptr));
  EXPECT_EQ(db.Count(10000, 601, 1), 1u);
}

TEST(MetabaseValues, DeleteFileValuesOfOneFileByLanguage) {
  struct Case {
    const char16_t* lang;
    bool withNeutral;
    ValueRows rows;
    ValueRows wb;
  };
  const Case cases[] = {
      // Without a language everything goes, the program's own tags too.
      {nullptr, false, {}, {}},
      // One language: the others, the rows without language and the own tags stay.
      {u"de", false, {"7|Hello|~|en|2", "8|Plain|~|~|0", "28|~|raw make|~|16384", "60|a.jpg|~|de|0"}, {"5|~|0"}},
      // With the neutral rows.
      {u"de", true, {"7|Hello|~|en|2", "60|a.jpg|~|de|0"}, {}},
      // A language that is bound, never pasted into the statement.
      {u"de') OR ('1'='1",
       false,
       {"7|Hallo|~|de|0", "7|Hello|~|en|2", "8|Plain|~|~|0", "28|~|raw make|~|16384", "60|a.jpg|~|de|0"},
       {"5|~|0", "5|de|0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang ? Utf8(c.lang) : "null");
    ValuesDatabase db;
    db.Fill();
    const ValueRows second = db.Rows(2);
    ASSERT_TRUE(db.Store().DeleteFileValues(1, c.lang, c.withNeutral));
    EXPECT_EQ(db.Rows(1), c.rows);
    EXPECT_EQ(db.WBRows(1), c.wb);
    EXPECT_EQ(db.Rows(2), second);
    EXPECT_TRUE(db.Record(1).GetPendingMetadata());
    EXPECT_FALSE(db.Record(2).GetPendingMetadata());
    EXPECT_EQ(db.Count(10000, 601, 1), 1u);
  }
}

TEST(MetabaseValues, DeleteFileValuesOfAList) {
  ValuesDatabase db;
  db.Fill();
  db.Store().SetWriteBackFileCacheForTesting(CBitVector(std::vector<UINT>{1, 2, 3}));
  const ValueRows first = db.Rows(1);

  // None: true, and nothing happens.
  ASSERT_TRUE(db.Store().DeleteFileValues(std::vector<UINT>{}));
  EXPECT_EQ(db.Rows(1), first);
  EXPECT_TRUE(db.Queue().Seen().empty());

  ASSERT_TRUE(db.Store().DeleteFileValues(std::vector<UINT>{1, 2}));
  for (UINT file : {1u, 2u}) {
    SCOPED_TRACE(file);
    EXPECT_TRUE(db.Rows(file).empty());
    EXPECT_TRUE(db.WBRows(file).empty());
    EXPECT_TRUE(db.Record(file).GetPendingMetadata());
    EXPECT_FALSE(db.Store().NeedsWriteBackFile(file, nullptr));
    EXPECT_EQ(db.Count(10000, 601, file), 1u);
  }
  EXPECT_TRUE(db.Store().NeedsWriteBackFile(3, nullptr));
  EXPECT_FALSE(db.Record(3).GetPendingMetadata());
}

TEST(MetabaseValues, CopyFileValuesReplacesEveryRowOfTheTarget) {
  ValuesDatabase db;
  db.Fill();
  db.Sql(
      u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) VALUES (3,9,'Old',NULL,NULL,2);"
      u"INSERT INTO md_tag_data_wb (oid,tag_oid,lang,flags) VALUES (3,6,NULL,0);");
  db.Store().SetWriteBackFileCacheForTesting(CBitVector());
  db.Store().ValueCacheSet(3, db.Set({V(kDateCreated, u"Old")}));
  ASSERT_EQ(db.Engine().UpdateQueue().Start(), 10001u);

  ASSERT_TRUE(db.Store().CopyFileValues(1, 3, VXMetabase::eCopyValuesCoreUpdate, 77));
  EXPECT_EQ(db.Rows(3), db.Rows(1));
  EXPECT_EQ(db.WBRows(3), db.WBRows(1));
  EXPECT_FALSE(db.Store().ValueCacheTest(3));
  EXPECT_TRUE(db.Store().NeedsWriteBackFile(3, nullptr));
  EXPECT_TRUE(db.Record(3).GetPendingMetadata());
  EXPECT_TRUE(db.Engine().UpdateQueue().Pending(3, CRKEngineUpdateQueue::eCore));
  EXPECT_EQ(db.Count(10000, 600, 3), 1u);
  EXPECT_EQ(db.Events(10000).back(), (catalogtest::SeenEvent{10000, 600, 3, 77}));

  // A source without values leaves the target without values; without
  // flag bit 0 nothing is queued.
  ASSERT_TRUE(db.Store().CopyFileValues(3, 2, 0, 0));
  ASSERT_TRUE(db.Store().CopyFileValues(4, 3, 0, 0));
  EXPECT_TRUE(db.Rows(3).empty());
  EXPECT_TRUE(db.WBRows(3).empty());
  EXPECT_EQ(db.Rows(2), db.Rows(1));
  EXPECT_FALSE(db.Engine().UpdateQueue().Pending(2, CRKEngineUpdateQueue::eCore));
}

// Every mix of value rows and write-back rows on either side: the target
// ends with exactly the source's rows, whichever of them had none before.
TEST(MetabaseValues, CopyFileValuesGivesTheTargetTheSourcesRowsWhateverEitherHad) {
  struct Case {
    const char* name;
    const char16_t* setup;
    UINT source;
    UINT target;
  };
  const Case cases[] = {
      {"values and marks onto a file without any", u"SELECT 1", 1, 3},
      {"values and marks onto a file with both", u"SELECT 1", 1, 2},
      {"nothing onto a file with both", u"SELECT 1", 3, 2},
      {"nothing onto nothing", u"SELECT 1", 3, 4},
      {"marks only onto values only",
       u"DELETE FROM md_tag_data WHERE oid = 2;"
       u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) VALUES (3,9,'Old',NULL,NULL,0)",
       2, 3},
      {"values only onto marks only",
       u"DELETE FROM md_tag_data_wb WHERE oid = 1;"
       u"INSERT INTO md_tag_data_wb (oid,tag_oid,lang,flags) VALUES (3,6,NULL,0)",
       1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ValuesDatabase db;
    db.Fill();
    db.Sql(c.setup);
    db.Store().SetWriteBackFileCacheForTesting(CBitVector());
    const ValueRows rows = db.Rows(c.source);
    const ValueRows marks = db.WBRows(c.source);
    const UINT other = c.source == 1 || c.target == 1 ? (c.source == 2 || c.target == 2 ? 3 : 2) : 1;
    const ValueRows otherRows = db.Rows(other);
    ASSERT_TRUE(db.Store().CopyFileValues(c.source, c.target, 0, 5));
    EXPECT_EQ(db.Rows(c.target), rows);
    EXPECT_EQ(db.WBRows(c.target), marks);
    EXPECT_EQ(db.Rows(c.source), rows);
    EXPECT_EQ(db.WBRows(c.source), marks);
    EXPECT_EQ(db.Rows(other), otherRows);
    EXPECT_TRUE(db.Store().NeedsWriteBackFile(c.target, nullptr));
    EXPECT_EQ(db.Count(10000, 600, c.target), 1u);
    EXPECT_EQ(db.Events(10000).back(), (catalogtest::SeenEvent{10000, 600, c.target, 5}));
    EXPECT_FALSE(db.DB().GetInstance()->IsInTransaction());
  }
}

TEST(MetabaseValues, CopyFileValuesToAListIsAllOrNothing) {
  ValuesDatabase db;
  db.Fill();
  db.Sql(
      u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) VALUES (2,9,'Kept',NULL,NULL,0),"
      u"(3,9,'Kept too',NULL,NULL,0)");
  const ValueRows second = db.Rows(2);
  const ValueRows third = db.Rows(3);

  EXPECT_FALSE(db.Store().CopyFileValues(1, std::vector<UINT>{}, 0, 0));
  EXPECT_EQ(db.Rows(2), second);

  // The second target fails: the first keeps what it had.
  db.Sql(
      u"CREATE TRIGGER fail_three BEFORE INSERT ON md_tag_data WHEN NEW.oid = 3 BEGIN SELECT RAISE(ABORT,'no'); "
      u"END");
  EXPECT_FALSE(db.Store().CopyFileValues(1, std::vector<UINT>{2, 3}, 0, 0));
  EXPECT_EQ(db.Rows(2), second);
  EXPECT_EQ(db.Rows(3), third);

  db.Sql(u"DROP TRIGGER fail_three");
  ASSERT_TRUE(db.Store().CopyFileValues(1, std::vector<UINT>{2, 3}, 0, 5));
  EXPECT_EQ(db.Rows(2), db.Rows(1));
  EXPECT_EQ(db.Rows(3), db.Rows(1));
  EXPECT_EQ(db.WBRows(3), db.WBRows(1));
  EXPECT_EQ(db.Count(10000, 600, 2), 1u);
  EXPECT_EQ(db.Count(10000, 600, 3), 1u);
}

// Pending is a bit test over the marks of any language, and a write-back row
// alone makes a file pending; the set answers from memory until it is
// invalidated. The tags are those of one language.
TEST(MetabaseValues, TheWriteBackSetComesFromTheMarksAndTheWriteBackRows) {
  ValuesDatabase db;
  db.Sql(
      u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) VALUES "
      u"(1,28,NULL,'raw',NULL,16384),(3,8,'Marked',NULL,NULL,2),(3,9,'Plain',NULL,NULL,0),"
      u"(4,7,'Hallo',NULL,'de',1),(5,8,'Raw marked',NULL,NULL,16388);"
      u"INSERT INTO md_tag_data_wb (oid,tag_oid,lang,flags) VALUES (2,5,NULL,0),(3,6,NULL,0),(4,5,'de',0)");
  VXMetabase& store = db.Store();
  std::vector<UINT> files;
  ASSERT_TRUE(store.GetWriteBackFiles(files, nullptr));
  // File 4 by its German mark and row: the set is of every language.
  EXPECT_EQ(files, (std::vector<UINT>{2, 3, 4, 5}));
  EXPECT_FALSE(store.NeedsWriteBackFile(1, nullptr));

  struct Case {
    UINT file;
    const char16_t* lang;
    std::vector<UINT> tags;
  };
  const Case cases[] = {
      {1, nullptr, {}}, {2, nullptr, {5}},  {3, nullptr, {6, 8}},
      {4, nullptr, {}}, {4, u"de", {5, 7}}, {5, nullptr, {8}},
  };
  for (const Case& c : cases) {
    std::vector<UINT> tags{99};
    ASSERT_TRUE(store.GetWriteBackTags(c.file, c.lang, tags)) << c.file;
    std::sort(tags.begin(), tags.end());
    EXPECT_EQ(tags, c.tags) << c.file;
  }

  // Rows written behind the store's back count only after an invalidation.
  db.Sql(u"INSERT INTO md_tag_data_wb (oid,tag_oid,lang,flags) VALUES (1,5,NULL,0)");
  EXPECT_FALSE(store.NeedsWriteBackFile(1, nullptr));
  store.InvalidateWriteBackFileCache();
  EXPECT_TRUE(store.NeedsWriteBackFile(1, nullptr));
}

// Only the write-back marks go, and the write-back rows of every language: a
// value kept raw stays raw and is then no longer pending.
TEST(MetabaseValues, ResetFileFlagsKeepsTheRawValueMark) {
  ValuesDatabase db;
  db.Sql(
      u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) VALUES "
      u"(1,8,'Marked',NULL,NULL,2),(1,28,NULL,'raw',NULL,16385),(1,9,NULL,'raw too',NULL,16384),"
      u"(2,8,'Other',NULL,NULL,2);"
      u"INSERT INTO md_tag_data_wb (oid,tag_oid,lang,flags) VALUES (1,5,NULL,0),(1,5,'de',0),(2,5,NULL,0)");
  VXMetabase& store = db.Store();
  ASSERT_TRUE(store.NeedsWriteBackFile(1, nullptr));
  store.ValueCacheSet(1, db.Set({V(kHeadline, u"Marked")}));

  ASSERT_TRUE(store.ResetFileFlags({1}, true));
  EXPECT_EQ(db.Rows(1), (ValueRows{"8|Marked|~|~|0", "9|~|raw too|~|16384", "28|~|raw|~|16384"}));
  EXPECT_TRUE(db.WBRows(1).empty());
  EXPECT_EQ(db.WBRows(2), ValueRows{"5|~|0"});
  EXPECT_EQ(db.Rows(2), ValueRows{"8|Other|~|~|2"});
  EXPECT_FALSE(store.ValueCacheTest(1));
  EXPECT_FALSE(store.NeedsWriteBackFile(1, nullptr));
  EXPECT_TRUE(store.NeedsWriteBackFile(2, nullptr));
  store.InvalidateWriteBackFileCache();
  std::vector<UINT> files;
  ASSERT_TRUE(store.GetWriteBackFiles(files, nullptr));
  EXPECT_EQ(files, std::vector<UINT>{2});
}

TEST(MetabaseValues, GetTopNValuesCountsMostFrequentFirst) {
  ValuesDatabase db;
  // d 4 times, a 3, b 2, c 1 without language; x 5 times in German.
  db.Sql(
      u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 15) "
      u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) SELECT i, 8, "
      u"CASE WHEN i <= 4 THEN 'd' WHEN i <= 7 THEN 'a' WHEN i <= 9 THEN 'b' WHEN i = 10 THEN 'c' ELSE 'x' END, "
      u"NULL, CASE WHEN i > 10 THEN 'de' END, 0 FROM n;"
      u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) VALUES (1,9,'other tag',NULL,NULL,0)");
  struct Case {
    const char16_t* lang;
    UINT n;
    std::vector<std::string> values;
  };
  const Case cases[] = {
      {nullptr, 0, {"x=5", "d=4", "a=3", "b=2", "c=1"}},
      {nullptr, 3, {"x=5", "d=4", "a=3"}},
      {u"de", 0, {"x=5"}},
      {u"", 2, {"d=4", "a=3"}},
      {u"fr", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    CTagValues values = db.Set({V(kTitle, u"left over")});
    ASSERT_TRUE(db.Store().GetTopNValues(kHeadline, values, c.lang, c.n, nullptr));
    std::vector<VXMetabase::STagValue> found;
    values.GetValue(kHeadline, found);
    std::vector<std::string> seen;
    for (const VXMetabase::STagValue& v : found) seen.push_back(Utf8(v.value.Value()) + "=" + std::to_string(v.number));
    EXPECT_EQ(seen, c.values);
    EXPECT_FALSE(values.HasTag(kTitle));
  }
}

// A set cancel event stops the query: nothing comes back.
TEST(MetabaseValues, GetTopNValuesStopsOnItsCancelEvent) {
  ValuesDatabase db;
  db.Sql(
      u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 20000) "
      u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) SELECT i, 8, 'v' || (i % 997), NULL, NULL, 0 "
      u"FROM n");
  CEvent cancel(FALSE, TRUE);
  CTagValues values = db.Set();
  ASSERT_TRUE(db.Store().GetTopNValues(kHeadline, values, nullptr, 0, &cancel));
  EXPECT_TRUE(values.HasTag(kHeadline));
  cancel.SetEvent();
  EXPECT_FALSE(db.Store().GetTopNValues(kHeadline, values, nullptr, 0, &cancel));
  EXPECT_FALSE(values.HasTag(kHeadline));
  // The handler is gone with the call: later statements run.
  EXPECT_TRUE(db.Store().GetTopNValues(kHeadline, values, nullptr, 5, nullptr));
}

}  // namespace
