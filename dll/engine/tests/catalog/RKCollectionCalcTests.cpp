// The collections computed by rating, label, version relation and
// annotation on a real database file with rows written by the tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/annotations/tests/AnnoTestCatalogue.h"
#include "dll/engine/tests/support/CollectionTestSupport.h"
#include "dll/engine/tests/support/EngineObjectTestSupport.h"
#include "engine/catalog/RKRelationManager.h"

namespace {

// Files 1 to 10: ratings 1 to 5, 3.5, 0, -1, a text, none.
const char16_t kCollectionCalcRatings[] =
    u"INSERT INTO md_tag_data (oid,tag_oid,tdata) VALUES (1,100,'1'),(2,100,'2'),(3,100,'3'),(4,100,'4'),"
    u"(5,100,'5'),(6,100,'3.5'),(7,100,'0'),(8,100,'-1'),(9,100,'good')";

// Gives the direct children only, in the manager's order. The helper returns a value, so it can't
// use gtest's fatal ASSERT macros; when the call fails, the failure is recorded and the caller
// goes on with whatever ids holds.
std::vector<int> CollectionCalcChildren(CRKCollectionManager& manager, int id) {
  std::vector<int> ids;
  EXPECT_TRUE(manager.GetCollectionChildren(id, ids, false));
  return ids;
}

// Counts from the last Forget on the queue, so a test that wants the events of one step has to
// call Forget just before it.
int CollectionCalcEvents(collectiontest::CollectionDatabase& db, UINT group, UINT code) {
  int count = 0;
  for (const catalogtest::SeenEvent& event : db.Queue().Seen())
    if (event.group == group && event.code == code) ++count;
  return count;
}

// The two ways of computing differ in one place: the bulk query puts the 3.5 of file 6 under
// rating 3, while the query for a single rating matches 3 exactly and leaves it out. The zero, the
// text and the missing rating fall into 10006 either way.
TEST(RKCollectionCalc, RatingsSingleAndInBulk) {
  collectiontest::CollectionDatabase db(10);
  db.CreateMetabase();
  db.Exec(kCollectionCalcRatings);
  CRKCollectionManager& manager = db.Manager();
  const struct {
    int id;
    std::vector<UINT> bulk;
    std::vector<UINT> single;
  } cases[] = {
      {10001, {1}, {1}},       {10002, {2}, {2}},       {10003, {3, 6}, {3}},
      {10004, {4}, {4}},       {10005, {5}, {5}},       {10007, {8}, {8}},
      {10006, {7, 9, 10}, {7, 9, 10}},
  };
  // The first reader finds every rating stale: one query fills them all and stores them.
  EXPECT_EQ(collectiontest::Oids(manager, 10003), (std::vector<UINT>{3, 6}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // Has to come before the Oids call, which would compute a stale collection and so hide that
    // the bulk query had missed it.
    EXPECT_FALSE(manager.GetCollection(c.id, true)->NeedsRecalc());
    EXPECT_EQ(collectiontest::Oids(manager, c.id), c.bulk);
  }
  // Only 10003 had been read before the loop, yet all seven rating collections have a row.
  EXPECT_EQ(db.Rows(u"SELECT COUNT(*) FROM col WHERE id BETWEEN 10001 AND 10007"),
            (std::vector<std::vector<__int64>>{{7}}));
  EXPECT_FALSE(manager.GetCollection(10000, true)->NeedsRecalc());
  // One stale rating alone is computed by its own query.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // Makes just this collection stale, and the next line computes it again before the loop moves
    // on. Two stale ratings at once might take the bulk way and give 10003 the files {3, 6}
    // instead of {3}.
    manager.InvalidateCollection(c.id, false, false);
    EXPECT_EQ(collectiontest::Oids(manager, c.id), c.single);
  }
}

// The ratings are written while the database is still writable, then it is reopened read-only. The
// results must be the same as in the writable case, only without stored rows.
TEST(RKCollectionCalc, ABulkRatingStoresNothingOnAReadOnlyDatabase) {
  collectiontest::CollectionDatabase db(10);
  db.CreateMetabase();
  db.Exec(kCollectionCalcRatings);
  CRKCollectionManager& manager = db.Reopen(true);
  // Points the reopened engine's cache entry at tag 100, the tag_oid of the rating rows. It has to
  // happen before the first read of a rating.
  db.Engine().Metabase().SetTagOidForTesting(static_cast<VXMetabase::ETagCacheID>(44), 100);
  EXPECT_EQ(collectiontest::Oids(manager, 10005), (std::vector<UINT>{5}));
  // File 6 with its 3.5 shows that this answer comes from the bulk query; the query for a single
  // rating would give {3}.
  EXPECT_EQ(collectiontest::Oids(manager, 10003), (std::vector<UINT>{3, 6}));
  EXPECT_EQ(db.Rows(u"SELECT COUNT(*) FROM col WHERE id >= 10000"), (std::vector<std::vector<__int64>>{{0}}));
}

// Empties the root's list of children and marks the root stale, so that the next read has to fill
// the list again.
TEST(RKCollectionCalc, TheRatingRootAddsItsChildrenWhenItHasNone) {
  collectiontest::CollectionDatabase db;
  db.CreateMetabase();
  CRKCollectionManager& manager = db.Manager();
  CRKCollection* root = manager.GetCollection(10000, true);
  root->ClearChildren();
  manager.InvalidateCollection(10000, false, false);
  // Passing false lets the manager bring a stale collection up to date before returning it, which
  // is what restores the children here.
  ASSERT_NE(manager.GetCollection(10000, false), nullptr);
  // The order is part of the result: 10007, the rejected files, comes before 10006, the files
  // without a usable rating.
  EXPECT_EQ(CollectionCalcChildren(manager, 10000), (std::vector<int>{10001, 10002, 10003, 10004, 10005, 10007, 10006}));
  EXPECT_EQ(manager.GetCollectionName(10003, false), CString(u"3"));
  EXPECT_EQ(manager.GetCollectionName(10007, false), CString(u"Reject"));
  EXPECT_EQ(manager.GetCollection(10004, true)->Data().Flags, 0x01u);
}

// Ids from 11002 up go first to the label definitions, then to the values in use that match no
// definition's name exactly. Here the definitions take 11002 to 11018, Custom gets 11019 and red
// gets 11020. 11001 holds the files without a label and is listed last.
TEST(RKCollectionCalc, LabelsFromTheDefinitionsAndTheValues) {
  collectiontest::CollectionDatabase db;
  db.CreateMetabase();
  // Must precede the first read of the label root, so that the definitions receive their ids ahead
  // of the values.
  db.Engine().SetupDefaultLabelDefsForTesting();
  db.Exec(
      u"INSERT INTO md_tag_data (oid,tag_oid,tdata) VALUES (1,200,'Red'),(2,200,'Red'),(3,200,'Custom'),"
      u"(4,200,'red'),(5,200,'')");
  CRKCollectionManager& manager = db.Manager();
  // Drops the events of the setup, so the count below covers the building of the label collections
  // alone.
  db.Queue().Forget();
  ASSERT_NE(manager.GetCollection(11000, false), nullptr);
  EXPECT_EQ(CollectionCalcEvents(db, 10000, 401), 1);
  std::vector<int> expected;
  for (int id = 11002; id <= 11020; ++id) expected.push_back(id);
  expected.push_back(11001);
  EXPECT_EQ(CollectionCalcChildren(manager, 11000), expected);
  // A value that is a definition's name has the definition's collection only.
  EXPECT_EQ(manager.GetCollectionName(11002, false), CString(u"Red"));
  EXPECT_EQ(manager.GetCollectionName(11019, false), CString(u"Custom"));
  EXPECT_EQ(manager.GetCollectionName(11020, false), CString(u"red"));
  // Labels are matched by exact case: red has its own collection and does not lead to 11002, the
  // one for Red.
  EXPECT_EQ(manager.CollectionForLabel(u"red"), 11020);
  EXPECT_EQ(manager.GetCollection(11005, true)->Data().Flags, 0x01u);

  EXPECT_EQ(collectiontest::Oids(manager, 11002), (std::vector<UINT>{1, 2}));
  // File 5 has an empty label and file 6 has no row at all; both count as unlabelled.
  EXPECT_EQ(collectiontest::Oids(manager, 11001), (std::vector<UINT>{5, 6}));
  EXPECT_EQ(collectiontest::Oids(manager, 11020), (std::vector<UINT>{4}));
  EXPECT_TRUE(collectiontest::Oids(manager, 11003).empty());
  EXPECT_EQ(db.Rows(u"SELECT COUNT(*) FROM col WHERE id = 11019"), (std::vector<std::vector<__int64>>{{1}}));
  // One stale label alone, by its own query.
  manager.InvalidateCollection(11019, false, false);
  EXPECT_EQ(collectiontest::Oids(manager, 11019), (std::vector<UINT>{3}));
  manager.InvalidateCollection(11001, false, false);
  EXPECT_EQ(collectiontest::Oids(manager, 11001), (std::vector<UINT>{5, 6}));

  // Unchanged labels keep their collections and ids.
  db.Queue().Forget();
  // Marks only the root stale. The values are the same as before, so the read must find nothing to
  // rebuild and send no event.
  manager.InvalidateCollection(11000, false, false);
  ASSERT_NE(manager.GetCollection(11000, false), nullptr);
  EXPECT_EQ(CollectionCalcEvents(db, 10000, 401), 0);
  EXPECT_EQ(CollectionCalcChildren(manager, 11000), expected);
  EXPECT_EQ(collectiontest::Oids(manager, 11019), (std::vector<UINT>{3}));

  // A new value rebuilds them.
  db.Exec(u"INSERT INTO md_tag_data (oid,tag_oid,tdata) VALUES (6,200,'Zeta')");
  // The values are ordered with capitals before small letters: Custom, Zeta, red. Zeta therefore
  // takes 11020 and red moves on to 11021, so a label's id holds only until the set of labels
  // changes.
  manager.InvalidateCollection(11000, false, false);
  ASSERT_NE(manager.GetCollection(11000, false), nullptr);
  EXPECT_EQ(CollectionCalcEvents(db, 10000, 401), 1);
  EXPECT_EQ(manager.GetCollectionName(11020, false), CString(u"Zeta"));
  EXPECT_EQ(manager.GetCollectionName(11021, false), CString(u"red"));
  // File 6 now carries Zeta and leaves the unlabelled files.
  EXPECT_EQ(collectiontest::Oids(manager, 11001), (std::vector<UINT>{5}));

  // The collections of a labelled file: the label item, not its root.
  CBitVector collections;
  ASSERT_TRUE(manager.GetFileCollections(3, CRKCollectionManager::eTypeRoot, collections));
  EXPECT_TRUE(collections.Test(11019));
  EXPECT_FALSE(collections.Test(11000));
}

// No definitions are set up here, so the values start at 11002. Up to 19998 there is room for 8997
// of them, and L8998, L8999 and L9000 go without. The four-digit padding makes the text order
// equal the number order.
TEST(RKCollectionCalc, LabelsBeyondTheirIdRangeGetNoCollection) {
  collectiontest::CollectionDatabase db;
  db.CreateMetabase();
  db.Exec(
      u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 9000) "
      u"INSERT INTO md_tag_data (oid,tag_oid,tdata) SELECT 1,200,printf('L%04d',i) FROM n");
  CRKCollectionManager& manager = db.Manager();
  ASSERT_NE(manager.GetCollection(11000, false), nullptr);
  const std::vector<int> ids = CollectionCalcChildren(manager, 11000);
  // The 8997 label collections and 11001 for the unlabelled files, 8998 in total.
  ASSERT_EQ(ids.size(), 19998u - 11002u + 2u);
  EXPECT_EQ(ids[ids.size() - 2], 19998);
  EXPECT_EQ(ids.back(), 11001);
  EXPECT_EQ(manager.GetCollectionName(19998, false), CString(u"L8997"));
  db.Queue().Forget();
  // 0 means that the label has no collection. Asking for it must not set off a rebuild, which the
  // event count below checks.
  EXPECT_EQ(manager.CollectionForLabel(u"L8998"), 0);
  EXPECT_EQ(CollectionCalcEvents(db, 10000, 401), 0) << "the labels that fit are unchanged";
}

// Each version definition takes two neighbouring ids from 100010 on, the even one for the masters
// and the odd one for the versions. 100001 and 100002 gather the masters and the versions of all
// these definitions.
TEST(RKCollectionCalc, RelationItemsAlternateMasterAndVersion) {
  collectiontest::CollectionDatabase db;
  CRKRelationManager& relations = db.Engine().RelationManager();
  ASSERT_TRUE(relations.Create());
  // Clears the definitions already in the table, so that the ids checked below depend only on the
  // three added here.
  db.Exec(u"DELETE FROM rel_def");
  // Returns the id that AddDef has written into the definition, which the relation rows then refer
  // to.
  auto add = [&](const char16_t* name, ERelationType type) {
    SRelationDef def;
    def.Name = name;
    def.Type = type;
    EXPECT_TRUE(relations.AddDef(def));
    return def.Oid;
  };
  const UINT raw = add(u"Raw", eRelationVersion);
  // Added between the two version definitions to show that another type uses up no ids: Edits
  // still follows Raw directly, at 100012.
  const UINT buddy = add(u"Buddy", eRelationBuddy);
  const UINT edits = add(u"Edits", eRelationVersion);
  CString sql;
  sql.Format(u"INSERT INTO rel_rel (moid,loid,def,rtype,man) VALUES (1,2,%u,20,0),(1,3,%u,20,0),(4,5,%u,20,0),"
             u"(6,2,%u,10,0)",
             raw, raw, edits, buddy);
  db.Exec(sql.GetString());
  // Opened only after the definitions and the rows have been written, and before the first
  // collection is read.
  relations.Open();
  CRKCollectionManager& manager = db.Manager();
  ASSERT_NE(manager.GetCollection(100000, false), nullptr);
  EXPECT_EQ(CollectionCalcChildren(manager, 100001), (std::vector<int>{100010, 100012}));
  EXPECT_EQ(CollectionCalcChildren(manager, 100002), (std::vector<int>{100011, 100013}));
  EXPECT_EQ(manager.GetCollectionName(100012, false), CString(u"Edits"));
  EXPECT_EQ(manager.GetCollection(100013, true)->Data().RelationDefOid, static_cast<int>(edits));
  // File 1 is master in two rows but is listed once. File 6 is master in the buddy relation only
  // and appears nowhere.
  const struct {
    int id;
    std::vector<UINT> oids;
  } cases[] = {{100001, {1, 4}}, {100002, {2, 3, 5}}, {100010, {1}},
               {100011, {2, 3}}, {100012, {4}},       {100013, {5}}};
  for (const auto& c : cases) EXPECT_EQ(collectiontest::Oids(manager, c.id), c.oids) << c.id;
}

// A class whose nodes would reach the next class's ids stops at its own
// last id and says so once in the log, with the class.
TEST(RKCollectionCalc, AnnotationNodesBeyondTheirClassRangeGetNoCollection) {
  AnnoTestCatalogue catalogue;
  catalogue.WritePng(u"a.png", 2, 2, 0xFF000000);
  catalogue.WriteCatalogue(
      "a.rkad", AnnoTestCatalogue::Entry("sticker", "star", "<name>Star</name><file>a.png</file>"), "");
  ASSERT_TRUE(catalogue.Use());

  collectiontest::CollectionDatabase db;
  // Writes 10000 different tags for a single sticker. The sticker's node takes 220001, so its tags
  // have 220002 to 229999, which is 9998 ids; t09999 and t10000 get none, as 230000 already
  // belongs to the next class.
  db.Exec(
      u"CREATE TABLE annoo (oid INTEGER PRIMARY KEY, coid INTEGER, class INTEGER, classdata TEXT, tag TEXT);"
      u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
      u"INSERT INTO annoo (coid,class,classdata,tag) SELECT 1,20000,'star',printf('t%05d',i) FROM n");
  testsupport::TestFolder logs;
  // The log must be open before the collections are computed, or the message looked for below
  // would not reach it.
  ASSERT_TRUE(db.Engine().Log()->Open(logs.Win(u"anno.log"), 50));
  CRKCollectionManager& manager = db.Manager();
  ASSERT_NE(manager.GetCollection(200000, false), nullptr);
  const std::vector<int> tags = CollectionCalcChildren(manager, 220001);
  ASSERT_EQ(tags.size(), 229999u - 220002u + 1u);
  EXPECT_EQ(tags.back(), 229999);
  EXPECT_EQ(manager.GetCollectionName(229999, false), CString(u"t09998"));
  const std::string log = engineobjecttest::ReadLog(*db.Engine().Log(), logs.Posix("anno.log"));
  const std::string line = "CRKCollection::CalcAnno: no more collections for annotation class 20000";
  // If the line is missing, first is npos and first + 1 wraps round to 0. The second search then
  // starts at the beginning and finds nothing either, so only the first check fails.
  const size_t first = log.find(line);
  EXPECT_NE(first, std::string::npos) << log.substr(0, 2000);
  EXPECT_EQ(log.find(line, first + 1), std::string::npos);
}

// A class collection has the id 200000 plus its class number: 20000 gives 220000 and 1000000 gives
// 1200000. The row of class 50000 gets no collection, since 250000 is not among the root's
// children.
TEST(RKCollectionCalc, AnnotationNodesComeFromTheCatalogueAndTheRows) {
  AnnoTestCatalogue catalogue;
  catalogue.WritePng(u"a.png", 2, 2, 0xFF000000);
  catalogue.WriteCatalogue(
      "a.rkad", AnnoTestCatalogue::Entry("sticker", "star", "<name>Star</name><desc>Shiny</desc><file>a.png</file>"),
      AnnoTestCatalogue::Entry("shape", "box", "<name>Box</name><file>a.png</file>") +
          AnnoTestCatalogue::Entry("shape", "5CE5C75A-A270-46DD-9AC6-6AADDDB413B2",
                                   "<name>Face</name><file>a.png</file>"));
  ASSERT_TRUE(catalogue.Use());

  collectiontest::CollectionDatabase db;
  // The rows of annoc go in before those of annoo, whose coid refers to them. File 2 has two star
  // rows, one tagged and one not, and file 3 has a sticker that the catalogue lacks.
  db.Exec(
      u"CREATE TABLE annoc (oid INTEGER PRIMARY KEY, ts REAL, bdata BLOB);CREATE TABLE annoo (oid INTEGER PRIMARY "
      u"KEY, coid INTEGER, class INTEGER, classdata TEXT, tag TEXT, FOREIGN KEY(coid) REFERENCES annoc(oid) ON "
      u"DELETE CASCADE);INSERT INTO annoc (oid) VALUES (1),(2),(3),(4);"
      u"INSERT INTO annoo (coid,class,classdata,tag) VALUES (1,20000,'star','a'),(2,20000,'star','a'),"
      u"(2,20000,'star',NULL),(3,20000,'gone','x'),(3,30000,'box',''),(4,1000000,"
      u"'5CE5C75A-A270-46DD-9AC6-6AADDDB413B2','Ann'),(4,50000,'box','y')");
  CRKCollectionManager& manager = db.Manager();
  ASSERT_NE(manager.GetCollection(200000, false), nullptr);
  EXPECT_EQ(CollectionCalcChildren(manager, 200000), (std::vector<int>{1200000, 220000, 230000, 240000, 260000}));
  // Rows of one class data share one node; an empty and a missing tag are one tag "No Tag".
  EXPECT_EQ(CollectionCalcChildren(manager, 220000), (std::vector<int>{220001}));
  EXPECT_EQ(CollectionCalcChildren(manager, 220001), (std::vector<int>{220002, 220003}));
  EXPECT_EQ(manager.GetCollectionName(220001, false), CString(u"Star"));
  EXPECT_EQ(manager.GetCollectionDesc(220001), CString(u"Shiny"));
  EXPECT_EQ(manager.GetCollectionName(220002, false), CString(u"No Tag"));
  EXPECT_EQ(manager.GetCollectionName(220003, false), CString(u"a"));
  EXPECT_EQ(CollectionCalcChildren(manager, 230001), (std::vector<int>{230002}));
  EXPECT_EQ(CollectionCalcChildren(manager, 1200001), (std::vector<int>{1200002}));
  EXPECT_EQ(manager.GetCollectionName(1200002, false), CString(u"Ann"));
  // No row has class 40000, yet its collection exists, without children.
  EXPECT_TRUE(CollectionCalcChildren(manager, 240000).empty());
  // File 3 belongs to the sticker class through its row 'gone', although that gets no node of its
  // own. File 2 is in both tag nodes, 220002 and 220003, but only once in their parent 220001.
  const struct {
    int id;
    std::vector<UINT> oids;
  } cases[] = {{220000, {1, 2, 3}}, {220001, {1, 2}}, {220002, {2}}, {220003, {1, 2}}, {230002, {3}}, {1200002, {4}}};
  for (const auto& c : cases) EXPECT_EQ(collectiontest::Oids(manager, c.id), c.oids) << c.id;
}

}  // namespace
