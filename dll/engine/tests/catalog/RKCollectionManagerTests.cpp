/*
 * Checks the tree of collections, the look-ups in it and the file sets that are stored in the
 * table col. Many tests change sets through the manager, start it again with Reopen and compare
 * what it reads back; after that they take the manager afresh, not by the earlier reference. A
 * changed set carries eFlagModified until its row is stored, so the failure tests refuse inserts
 * with a trigger and then follow that mark to StoreAll. The batch tests run the same work twice
 * inside a transaction, once written directly and once held by a CRowBatch, and require equal
 * results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dll/engine/tests/support/CollectionTestSupport.h"
#include "dll/engine/tests/support/EngineObjectTestSupport.h"
#include "testsupport/TestFolder.h"

namespace {


// What a collection must look like after the start. A parent of 0 stands for none, name and
// invariant are the two forms GetCollectionName gives for false and true, and flags is compared as
// a whole value, not bit by bit.
struct STreeCase {
  int id;
  int parent;
  const char* name;
  const char* invariant;
  DWORD flags;
};

// Ten collections have a default row, while the tree has 55: the others exist without one. The
// rows carry flags 0 although the same collections show 0x18 in memory, so the flags checked below
// do not come from the table.
TEST(RKCollectionManager, CreateStoresTheDefaultRowsAndOpenBuildsTheTree) {
  collectiontest::CollectionDatabase db;
  const std::vector<std::vector<__int64>> expected = {{2, 1, 0, 0},   {4, 1, 0, 0},   {11, 10, 0, 0}, {12, 10, 0, 0},
                                                      {31, 30, 0, 0}, {32, 30, 0, 0}, {33, 30, 0, 0}, {51, 50, 0, 0},
                                                      {52, 50, 0, 0}, {53, 50, 0, 0}};
  EXPECT_EQ(db.Rows(u"SELECT id,pid,ooid,flags FROM col ORDER BY id"), expected);

  // Starts again so that the tree is built over rows that are already there, not in the run that
  // created them.
  CRKCollectionManager& manager = db.Reopen();
  const STreeCase cases[] = {
      {1, 0, "Collections", "", 0x01},           {2, 1, "Bookmarks", "Bookmarks", 0x18},
      {4, 1, "Protected Files", "ProtectedFiles", 0x18}, {5, 1, "Pending Write-back", "PendingWriteBack", 0x01},
      {10, 1, "Flags", "Flags", 0x01},           {11, 10, "On", "On", 0x18},
      {13, 10, "None", "None", 0x09},            {34, 30, "None", "None", 0x09},
      {53, 50, "Blue", "Blue", 0x18},            {77, 70, "Three Months", "LastThreeMonth", 0x01},
      {97, 90, "Three Month", "LastThreeMonth", 0x01}, {111, 110, "Today", "Today", 0x01},
      {10007, 10000, "Reject", "Reject", 0x01},  {10006, 10000, "None", "None", 0x01},
      {11000, 1, "Label", "Label", 0x03},        {100001, 100000, "Master", "Master", 0x01},
      {200000, 1, "Annotations", "Annotations", 0x03},
  };
  for (const STreeCase& c : cases) {
    SCOPED_TRACE(c.id);
    const CRKCollection* collection = manager.GetCollection(c.id, true);
    ASSERT_NE(collection, nullptr);
    // The root has no parent object, which the table writes as 0.
    EXPECT_EQ(collection->Parent() ? collection->Parent()->ID() : 0, c.parent);
    EXPECT_EQ(catalogtest::Utf8(manager.GetCollectionName(c.id, false).GetString()), c.name);
    EXPECT_EQ(catalogtest::Utf8(manager.GetCollectionName(c.id, true).GetString()), c.invariant);
    EXPECT_EQ(collection->Data().Flags, c.flags);
  }
  EXPECT_EQ(manager.GetCollection(200000, true)->Data().AnnoLevel, 1);
  std::vector<int> ids;
  manager.GetCollections(ids);
  // Just the first nine ids are pinned; the rest is covered by the total at the end of the test.
  EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + 9), (std::vector<int>{1, 2, 4, 5, 10, 11, 12, 13, 30}));
  std::vector<int> rating;
  EXPECT_TRUE(manager.GetCollectionChildren(10000, rating, false));
  // Children come in the order of the tree and not by id: 10007 stands before 10006.
  EXPECT_EQ(rating, (std::vector<int>{10001, 10002, 10003, 10004, 10005, 10007, 10006}));
  // Counts the root and the groups as well. The read-only test below expects the same number, so a
  // new default collection changes both.
  EXPECT_EQ(ids.size(), 55u);
}

// Reopen finds the row of collection 4 missing and writes it again under parent 1. As with the
// other default rows the table has flags 0, and the collection in memory has 0x18.
TEST(RKCollectionManager, OpenAddsTheProtectedFilesRowToAnOlderDatabase) {
  collectiontest::CollectionDatabase db;
  db.Exec(u"DELETE FROM col WHERE id = 4");
  CRKCollectionManager& manager = db.Reopen();
  EXPECT_EQ(db.Rows(u"SELECT id,pid,flags FROM col WHERE id = 4"), (std::vector<std::vector<__int64>>{{4, 1, 0}}));
  ASSERT_NE(manager.GetCollection(4, true), nullptr);
  EXPECT_EQ(manager.GetCollection(4, true)->Data().Flags, 0x18u);
}

// Pins the byte layout of a stored set, which databases already in use depend on, and then reads a
// small and a large set back.
TEST(RKCollectionManager, StoredSetsRoundTripAsBytes) {
  collectiontest::CollectionDatabase db;
  CRKCollectionManager& manager = db.Manager();
  EXPECT_TRUE(manager.SetCollectionOids(2, std::vector<UINT>{3, 70000}, true));
  // After the first two bytes come the count and then each oid, all in four bytes with the lowest
  // first: 2, then 3, then 70000, which is 0x00011170 and so is written 70 11 01 00. Two oids make
  // 6 + 2 * 4 = 14 bytes.
  EXPECT_EQ(db.RowBytes(2), std::string("\x01\x00\x02\x00\x00\x00\x03\x00\x00\x00\x70\x11\x01\x00", 14));
  // An empty set is not an empty value: it keeps the six leading bytes with a count of 0.
  EXPECT_EQ(db.RowBytes(12), std::string("\x01\x00\x00\x00\x00\x00", 6));

  std::vector<UINT> many;
  // Gives 1, 4, 7 and so on up to 299998. No such files exist in this database, and the set must
  // keep the oids all the same. In the layout above the row takes 400006 bytes.
  for (UINT i = 0; i < 100000; ++i) many.push_back(i * 3 + 1);
  EXPECT_TRUE(manager.SetCollectionOids(31, many, true));
  CRKCollectionManager& reopened = db.Reopen();
  EXPECT_EQ(collectiontest::Oids(reopened, 31), many);
  EXPECT_EQ(collectiontest::Oids(reopened, 2), (std::vector<UINT>{3, 70000}));
}

// Without write access a change still works for the running session: the call succeeds and the set
// in memory is the new one, but the row keeps its old bytes.
TEST(RKCollectionManager, AReadOnlyDatabaseBuildsTheTreeAndWritesNothing) {
  collectiontest::CollectionDatabase db;
  db.Manager().SetCollectionOids(2, std::vector<UINT>{1, 2}, true);
  // Taken after a store of {1, 2} while the database could still be written, so the comparison at
  // the end has a row that is not empty.
  const std::string before = db.RowBytes(2);
  CRKCollectionManager& manager = db.Reopen(true);
  std::vector<int> ids;
  manager.GetCollections(ids);
  EXPECT_EQ(ids.size(), 55u);
  // The true here does not mean that the row was written, as the last line of the test shows.
  EXPECT_TRUE(manager.SetCollectionOids(2, std::vector<UINT>{5}, true));
  EXPECT_EQ(collectiontest::Oids(manager, 2), (std::vector<UINT>{5}));
  EXPECT_EQ(db.RowBytes(2), before);
}

// Two look-ups with different rules: the one by parent and name ignores case and accepts the
// parent itself, while the one by path wants the exact spelling and begins below the root.
TEST(RKCollectionManager, LookupsByParentAndNameAndByPath) {
  collectiontest::CollectionDatabase db;
  CRKCollectionManager& manager = db.Manager();
  // A label item as the label calculation makes them.
  auto* red = new CRKCollection(&manager, 11002, 0x01);
  red->SetName(u"Red");
  // AddChild hands the new collection to the tree, and the test does not delete it. A new database
  // has no labels, so the rows for 11002 below depend on this one.
  manager.GetRoot()->FindGroup(11000)->AddChild(red, true);

  struct SNameCase {
    int parent;
    const char16_t* name;
    int id;
  };
  // The search stays within the given parent, so None under 10000 is 10006 and not the None of the
  // flags. The parent matches its own name and is also the answer for a null name; an unknown name
  // or parent gives 0.
  const SNameCase names[] = {
      {10, u"flags", 10}, {10, u"On", 11},      {10, u"oFF", 12},   {11000, u"red", 11002},
      {10000, u"None", 10006}, {10, u"Red", 0}, {11000, u"Blue", 0}, {999, u"On", 0},     {10, nullptr, 10},
  };
  for (const SNameCase& c : names)
    EXPECT_EQ(manager.GetCollection(c.parent, c.name, true), c.id) << c.parent << " " << (c.name ? "name" : "null");

  struct SPathCase {
    const char16_t* path;
    bool invariant;
    int id;
  };
  // The flag picks which form of the name counts: ProtectedFiles is found with true only,
  // Protected Files with false only. Wrong case gives 0, and an empty path means the root, 1.
  const SPathCase paths[] = {
      {u"Flags|On", true, 11},          {u"Flags|On", false, 11},         {u"Rating|None", true, 10006},
      {u"ProtectedFiles", true, 4},     {u"ProtectedFiles", false, 0},    {u"Protected Files", false, 4},
      {u"Protected Files", true, 0},    {u"flags|on", true, 0},           {u"", true, 1},
      {u"Added|LastThreeMonth", true, 77}, {u"Added|Three Months", false, 77}, {u"Label|Red", false, 11002},
  };
  for (const SPathCase& c : paths)
    EXPECT_EQ(manager.GetCollection(c.path, true, c.invariant), c.id)
        << catalogtest::Utf8(c.path) << " " << c.invariant;

  CString qualified;
  // Here the name of the root is left out, and the result can be given to the look-up by path,
  // which finds 10006 for it again. The second call puts the root in front and uses its own
  // separator.
  EXPECT_TRUE(manager.GetQualifiedCollectionName(10006, qualified, u'|', true, false));
  EXPECT_EQ(catalogtest::Utf8(qualified.GetString()), "Rating|None");
  EXPECT_TRUE(manager.GetQualifiedCollectionName(10006, qualified, u'/', false, true));
  EXPECT_EQ(catalogtest::Utf8(qualified.GetString()), "Collections/Rating/None");
  EXPECT_FALSE(manager.GetQualifiedCollectionName(4242, qualified, u'|', true, false));
}

// Covers the mappings from a rating, a label or a type number to a collection or a name, with the
// values at the edges of their ranges.
TEST(RKCollectionManager, RatingsLabelsAndTypeNames) {
  collectiontest::CollectionDatabase db;
  CRKCollectionManager& manager = db.Manager();
  // The fraction is cut off towards zero before the choice: 2.9 counts as 2 and gives 10002, and
  // -0.5 counts as 0 and gives 10006, not the 10007 of a rejected file. A 6 is outside the scale
  // and gives 0.
  const std::pair<double, int> ratings[] = {{2.9, 10002}, {-0.5, 10006}, {-1, 10007}, {6, 0}, {5, 10005}, {0, 10006}};
  for (const auto& [rating, id] : ratings) EXPECT_EQ(CRKCollectionManager::CollectionForRating(rating), id) << rating;
  EXPECT_TRUE(manager.GetCollection(11000, true)->Children().empty());
  // An empty label has its collection id even though the label group has no children yet.
  EXPECT_EQ(manager.CollectionForLabel(CString()), 11001);

  // Label, relation and annotation names go by ranges of numbers and need no collection in the
  // tree: 1199999 is still anno-ink, while 1200001 is already anno-region. A number in no known
  // range gives an empty name.
  const std::pair<int, const char*> types[] = {
      {11001, "label-none"}, {11005, "label-item"},      {230007, "anno-shape"}, {300000, "anno-ink"},
      {5200000, ""},         {1, "root"},                {0, "none"},            {97, "updated-lastthreemonths"},
      {100010, "relation-item"}, {100011, "relation-item"}, {1199999, "anno-ink"}, {1200001, "anno-region"},
  };
  for (const auto& [type, name] : types)
    EXPECT_EQ(catalogtest::Utf8(CRKCollectionManager::GetCollectionTypeName(
                  static_cast<CRKCollectionManager::EType>(type)).GetString()),
              name)
        << type;
  EXPECT_EQ(manager.GetCollectionType(13), 13);
  // An id that is not in the tree gives eTypeNone, not an error.
  EXPECT_EQ(manager.GetCollectionType(4242), CRKCollectionManager::eTypeNone);
  // 13 counts as mutable although its set is calculated; 5 is calculated too and does not.
  EXPECT_TRUE(manager.CollectionMutable(13));
  EXPECT_FALSE(manager.CollectionMutable(5));
}

// The last argument of the changing calls decides whether the row is written at once. The test
// follows collection 12 through both ways and then changes the bookmarks through the collection
// object itself.
TEST(RKCollectionManager, StoredCollectionsChangeByHandAndMarkTheirNoneSets) {
  collectiontest::CollectionDatabase db;
  CRKCollectionManager& manager = db.Manager();
  // Calculates the set while no file has a flag, so that the stale mark found below must come from
  // the two additions.
  EXPECT_EQ(collectiontest::Oids(manager, 13), (std::vector<UINT>{1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(manager.CollectionAddFile(11, 2, true));
  EXPECT_TRUE(manager.CollectionAddFiles(12, {4, 5}, true));
  EXPECT_TRUE(manager.CollectionNeedsRecalc(13, false));
  // The six files without 2, which is On, and without 4 and 5, which are Off.
  EXPECT_EQ(collectiontest::Oids(manager, 13), (std::vector<UINT>{1, 3, 6}));
  // With false the removal of 5 stays in memory, and the start a few lines below finds it again in
  // the row.
  EXPECT_TRUE(manager.CollectionRemoveFiles(12, {5}, false));
  EXPECT_TRUE(manager.CollectionContainsFile(12, 4));
  EXPECT_FALSE(manager.CollectionContainsFile(12, 5));
  // Not stored yet: the next start still has the stored set.
  EXPECT_EQ(collectiontest::Oids(db.Reopen(), 12), (std::vector<UINT>{4, 5}));

  // Fetched after Reopen and through db.Manager(), because the earlier manager reference belongs
  // to the time before it.
  CRKCollection* bookmarks = db.Manager().GetCollection(2);
  bookmarks->ToggleFiles({1, 2}, false);
  // The second toggle takes 2 out again, so of {1, 2} only 1 stays in the set.
  bookmarks->ToggleFile(2, false);
  EXPECT_EQ(collectiontest::Oids(db.Manager(), 2), (std::vector<UINT>{1}));
  EXPECT_TRUE(bookmarks->Data().Flags & CRKCollection::eFlagModified);
  EXPECT_TRUE(db.Manager().StoreAll());
  EXPECT_FALSE(bookmarks->Data().Flags & CRKCollection::eFlagModified);
  EXPECT_EQ(collectiontest::Oids(db.Reopen(), 2), (std::vector<UINT>{1}));
  // An unknown collection is refused with false, not created.
  EXPECT_FALSE(db.Manager().CollectionAddFile(4242, 1, true));
}

// A script's membership test in one look-up: whether the collection is
// known and changeable, and whether it holds the file, a stale set
// calculated first.
TEST(RKCollectionManager, FileMembershipTellsTheCollectionAndTheFileInOneLookUp) {
  collectiontest::CollectionDatabase db;
  CRKCollectionManager& manager = db.Manager();
  ASSERT_TRUE(manager.CollectionAddFile(2, 3, true));
  ASSERT_TRUE(manager.CollectionAddFile(11, 2, true));
  // Adding file 2 to On has made 13 stale, which is the state the third row of the table needs.
  ASSERT_TRUE(manager.CollectionNeedsRecalc(13, false));
  using EMembership = CRKCollectionManager::EFileMembership;
  // The order of the rows matters for 13: the first of its two rows finds the set stale and causes
  // the calculation, the second reads the result.
  const struct {
    const char* what;
    int id;
    UINT file;
    EMembership expected;
  } cases[] = {
      {"a bookmarked file", 2, 3, EMembership::eIn},
      {"a file without a bookmark", 2, 4, EMembership::eOut},
      {"a stale set, calculated first, without the flagged file", 13, 2, EMembership::eOut},
      {"the calculated set with an unflagged file", 13, 1, EMembership::eIn},
      {"a computed collection", 5, 1, EMembership::eNotMutable},
      {"an unknown id", 4242, 1, EMembership::eUnknown},
  };
  for (const auto& c : cases) {
    // Runs before the separate look-up, so it is FileMembership that has to calculate the stale
    // set and not the call it is compared with.
    EXPECT_EQ(manager.FileMembership(c.id, c.file), c.expected) << c.what;
    // The same as the three separate look-ups answer.
    if (c.expected == EMembership::eIn || c.expected == EMembership::eOut)
      EXPECT_EQ(manager.CollectionContainsFile(c.id, c.file), c.expected == EMembership::eIn) << c.what;
  }
  // The mark is gone, so the calculated set was kept for later readers.
  EXPECT_FALSE(manager.CollectionNeedsRecalc(13, false));
}

// The mark must survive every refused attempt, the one made by the addition and the direct Store,
// because StoreAll finds its work by it.
TEST(RKCollectionManager, AFailedStoreKeepsTheModifiedMarkForTheNextStoreAll) {
  collectiontest::CollectionDatabase db;
  CRKCollectionManager& manager = db.Manager();
  // Has no condition on the id, so it refuses each row that is stored while it exists.
  db.Exec(u"CREATE TRIGGER col_refused BEFORE INSERT ON col BEGIN SELECT RAISE(ABORT, 'refused'); END");
  manager.CollectionAddFile(2, 3, true);
  CRKCollection* bookmarks = manager.GetCollection(2, true);
  EXPECT_TRUE(bookmarks->Data().Flags & CRKCollection::eFlagModified);
  EXPECT_FALSE(bookmarks->Store());
  EXPECT_TRUE(bookmarks->Data().Flags & CRKCollection::eFlagModified);
  // The refused insert leaves the old row whole, here the six bytes of an empty set.
  EXPECT_EQ(db.RowBytes(2), std::string("\x01\x00\x00\x00\x00\x00", 6));

  db.Exec(u"DROP TRIGGER col_refused");
  EXPECT_TRUE(manager.StoreAll());
  EXPECT_FALSE(bookmarks->Data().Flags & CRKCollection::eFlagModified);
  EXPECT_EQ(collectiontest::Oids(db.Reopen(), 2), (std::vector<UINT>{3}));
}

// The lines the manager writes on loading a row and on a row it cannot
// write, with their numbers filled in.
TEST(RKCollectionManager, TheLogNamesLoadedRowsAndRowsThatCannotBeWritten) {
  collectiontest::CollectionDatabase db;
  // Gives collection 2 two files, so its log line has a count that differs from the 0 of the
  // others.
  db.Manager().CollectionAddFiles(2, {1, 3}, true);
  CRKCollectionManager& manager = db.Reopen();
  testsupport::TestFolder logs;
  ASSERT_TRUE(db.Engine().Log()->Open(logs.Win(u"collections.log"), 50));
  // Reopen has loaded the rows before the log file was open, so Open runs once more to write the
  // lines for them.
  ASSERT_EQ(manager.Open(), 10001u);
  // Takes the table away from under the manager. SQLite then answers with its general error, 1,
  // which is the number expected in the log line.
  db.Exec(u"ALTER TABLE col RENAME TO col_away");
  EXPECT_FALSE(manager.StoreCollection(2));
  const std::string log = engineobjecttest::ReadLog(*db.Engine().Log(), logs.Posix("collections.log"));
  EXPECT_EQ(log.find("#FORMAT ERROR#"), std::string::npos) << log;
  for (const char* line : {"    Loaded collection '2' with 2", "    Loaded collection '4' with 0",
                           "    Loaded collection '53' with 0", "CRKCollectionManager::Store failed. SQRes: 1, "})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// File 3 is in 2 and 31, file 5 in 2 and 52, and file 6 in no stored collection. After the
// removals 2 keeps {1}, 31 is empty and 52 keeps {4}.
TEST(RKCollectionManager, FileRemovalStoresTheCollectionsThatHeldTheFiles) {
  collectiontest::CollectionDatabase db;
  CRKCollectionManager& manager = db.Manager();
  manager.SetCollectionOids(2, std::vector<UINT>{1, 3, 5}, true);
  manager.SetCollectionOids(31, std::vector<UINT>{3}, true);
  manager.SetCollectionOids(52, std::vector<UINT>{4, 5}, true);
  EXPECT_EQ(manager.OnFileRemove(3), 10001u);
  EXPECT_EQ(manager.OnFileRemove(std::vector<UINT>{5, 6}), 10001u);
  // An empty list is a success like the others and not an error.
  EXPECT_EQ(manager.OnFileRemove(std::vector<UINT>{}), 10001u);
  CRKCollectionManager& reopened = db.Reopen();
  EXPECT_EQ(collectiontest::Oids(reopened, 2), (std::vector<UINT>{1}));
  EXPECT_EQ(collectiontest::Oids(reopened, 31), (std::vector<UINT>{}));
  EXPECT_EQ(collectiontest::Oids(reopened, 52), (std::vector<UINT>{4}));

  // A refused store: 10000, memory changed, and the mark kept for StoreAll.
  db.Exec(u"CREATE TRIGGER col_refused BEFORE INSERT ON col BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_EQ(reopened.OnFileRemove(1), 10000u);
  EXPECT_EQ(collectiontest::Oids(reopened, 2), (std::vector<UINT>{}));
  db.Exec(u"DROP TRIGGER col_refused");
  // The file is not removed a second time: the mark left by the refused store makes StoreAll write
  // the empty set.
  EXPECT_TRUE(reopened.StoreAll());
  EXPECT_EQ(collectiontest::Oids(db.Reopen(), 2), (std::vector<UINT>{}));
}

// The rows of "col" as "id pid flags bytes", without their time.
std::vector<std::string> CollectionRowsText(CRKEngine5& engine) {
  CRKSQLite::CStatement statement(&engine.DB());
  EXPECT_EQ(statement.Prepare(u"SELECT id,pid,flags,hex(bdata) FROM col ORDER BY id"), 0);
  std::vector<std::string> rows;
  // 100 is SQLite's code for a row that is ready; anything else, the end as well as an error,
  // stops the loop.
  for (int step = statement.Step(); step == 100; step = statement.Step())
    rows.push_back(std::to_string(statement.GetInt(0)) + " " + std::to_string(statement.GetInt(1)) + " " +
                   std::to_string(statement.GetInt(2)) + " " +
                   catalogtest::Utf8(std::u16string(statement.GetString(3).GetString())));
  return rows;
}

// A transaction's stores, some in inner scopes; false rolls the transaction back.
struct SHeldRowsCase {
  const char* name;
  std::function<bool(CRKCollectionManager&, CRKSQLite&)> stores;
};

// Each store in an inner scope that ends as told.
void HeldRowsInScope(CRKSQLite& db, bool undone, const std::function<void()>& inside) {
  CSQLiteTransaction scope(&db, false, u"HeldRowsInScope", __LINE__);
  // A failure here leaves this helper and not the test: inside is then skipped, and the caller
  // goes on with the failure recorded.
  ASSERT_TRUE(scope.BeginTrans());
  inside();
  if (undone)
    scope.Rollback();
  else
    EXPECT_TRUE(scope.Commit());
}

// Each case runs on two new databases, first with every store written at once and then with the
// rows held by a batch. The first run sets the standard: rows and events of the second must equal
// it.
TEST(RKCollectionManager, RowsHeldByABatchEndAsTheRowsWrittenAtEachStore) {
  using M = CRKCollectionManager;
  const SHeldRowsCase cases[] = {
      {"stores of the transaction itself",
       [](M& m, CRKSQLite&) {
         m.CollectionAddFile(2, 1, true);
         m.CollectionAddFile(2, 3, true);
         m.CollectionAddFiles(11, {2, 4}, true);
         return true;
       }},
      {"an inner scope undone",
       [](M& m, CRKSQLite& db) {
         m.CollectionAddFile(2, 1, true);
         // Undoes both stores inside, so the row of 2 must end with file 1 and without 5, and 31
         // must stay as it was. A batch that kept just the newest bytes of each row would write
         // the 5.
         HeldRowsInScope(db, true, [&] {
           m.CollectionAddFile(2, 5, true);
           m.CollectionAddFile(31, 4, true);
         });
         m.CollectionAddFile(32, 6, true);
         return true;
       }},
      {"an inner scope released, then one undone around a released one",
       [](M& m, CRKSQLite& db) {
         HeldRowsInScope(db, false, [&] { m.CollectionAddFile(12, 2, true); });
         HeldRowsInScope(db, true, [&] {
           m.CollectionAddFile(51, 1, true);
           // This scope is released, but into one that is undone, so file 3 goes with it. File 2,
           // added to the same collection by the scope before, stays.
           HeldRowsInScope(db, false, [&] { m.CollectionAddFile(12, 3, true); });
         });
         m.CollectionAddFile(4, 6, true);
         return true;
       }},
      {"the transaction rolled back",
       [](M& m, CRKSQLite& db) {
         m.CollectionAddFile(2, 2, true);
         // Released and still lost, because the transaction around it is rolled back.
         HeldRowsInScope(db, false, [&] { m.CollectionAddFile(53, 2, true); });
         return false;
       }},
  };
  for (const SHeldRowsCase& c : cases) {
    std::vector<std::string> rows[2];
    std::vector<catalogtest::SeenEvent> events[2];
    for (const bool held : {false, true}) {
      collectiontest::CollectionDatabase db;
      CRKCollectionManager& manager = db.Manager();
      const std::vector<std::string> before = CollectionRowsText(db.Engine());
      // Making the database sends events too; they are dropped so that the comparison covers just
      // those of the case.
      db.Queue().Forget();
      CSQLiteTransaction transaction(&db.Engine().DB(), false, u"RowsHeldByABatch", __LINE__);
      ASSERT_TRUE(transaction.BeginTrans());
      bool commit = true;
      if (held) {
        // The batch has to end before the transaction does, since its rows are written at its end
        // and must still be part of what is committed or rolled back. The surrounding braces see
        // to that.
        M::CRowBatch batch(manager);
        commit = c.stores(manager, db.Engine().DB());
        // Nothing written yet: the rows wait for the batch's end.
        EXPECT_EQ(CollectionRowsText(db.Engine()), before) << c.name;
      } else {
        commit = c.stores(manager, db.Engine().DB());
      }
      if (commit)
        EXPECT_TRUE(transaction.Commit()) << c.name;
      else
        transaction.Rollback();
      rows[held] = CollectionRowsText(db.Engine());
      events[held] = db.Queue().Seen();
      if (commit) {
        // Guards against a case that passes because both runs changed nothing.
        EXPECT_NE(rows[held], before) << c.name;
      } else {
        EXPECT_EQ(rows[held], before) << c.name;
      }
    }
    EXPECT_EQ(rows[1], rows[0]) << c.name;
    EXPECT_EQ(events[1], events[0]) << c.name;
  }
}

// With a batch the failure comes later than the call that made the change, so the mark has to come
// back after it was already cleared.
TEST(RKCollectionManager, AHeldRowThatCannotBeWrittenKeepsTheModifiedMarkForTheNextStoreAll) {
  collectiontest::CollectionDatabase db;
  CRKCollectionManager& manager = db.Manager();
  CSQLiteTransaction transaction(&db.Engine().DB(), false, u"AHeldRowThatCannotBeWritten", __LINE__);
  ASSERT_TRUE(transaction.BeginTrans());
  {
    CRKCollectionManager::CRowBatch batch(manager);
    manager.CollectionAddFile(2, 3, true);
    // The mark is cleared as soon as the batch takes the row, though nothing is in the table yet.
    EXPECT_FALSE(manager.GetCollection(2, true)->Data().Flags & CRKCollection::eFlagModified);
    // Made after the addition, so the store itself succeeds and the write at the end of the batch
    // is the one refused.
    db.Exec(u"CREATE TRIGGER col_refused BEFORE INSERT ON col BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }
  EXPECT_TRUE(manager.GetCollection(2, true)->Data().Flags & CRKCollection::eFlagModified);
  EXPECT_EQ(db.RowBytes(2), std::string("\x01\x00\x00\x00\x00\x00", 6));
  db.Exec(u"DROP TRIGGER col_refused");
  // Works within the same transaction, because ABORT undoes the refused statement alone and leaves
  // the transaction open.
  EXPECT_TRUE(manager.StoreAll());
  EXPECT_TRUE(transaction.Commit());
  EXPECT_EQ(collectiontest::Oids(db.Reopen(), 2), (std::vector<UINT>{3}));
}

// Every collection's set as "id: oids".
std::vector<std::string> CollectionSetsText(CRKCollectionManager& manager) {
  std::vector<int> ids;
  manager.GetCollections(ids);
  std::sort(ids.begin(), ids.end());
  std::vector<std::string> sets;
  for (int id : ids) {
    std::string line = std::to_string(id) + ":";
    for (UINT oid : collectiontest::Oids(manager, id)) line += " " + std::to_string(oid);
    sets.push_back(line);
  }
  return sets;
}

// Copies within a batch, and the copies one at a time that must end the
// same (without them, the same copies one at a time).
struct SHeldCopiesCase {
  const char* name;
  std::function<void(CRKCollectionManager&, CRKSQLite&)> held;
  std::function<void(CRKCollectionManager&)> oneAtATime;
  // File 1 has the versions 2 and 3.
  bool versions = false;
};

// The starting states are a bookmark on 1 and 2, a red dot on 1, a green pin on 3 and On for 2.
// The held run must end with the same stored rows and the same sets in memory as the run without a
// batch.
TEST(RKCollectionManager, CopiesHeldByABatchEndAsTheCopiesHandedOnOneAtATime) {
  using M = CRKCollectionManager;
  // Files 1 to 3 hold states; 7 to 10 are the copies.
  const SHeldCopiesCase cases[] = {
      {"copies in order, one a copy of a copy",
       [](M& m, CRKSQLite&) {
         m.CopyToCopiedFile(1, 7);
         m.CopyToCopiedFile(3, 8);
         // Depends on the first copy, which may still be held: 7 must count as having the bookmark
         // and red dot of 1. The bookmarks end as {1, 2, 7, 9} and the red dots as {1, 7, 9}.
         m.CopyToCopiedFile(7, 9);
       },
       {}},
      {"a copy in an inner scope undone is not handed on",
       [](M& m, CRKSQLite& db) {
         m.CopyToCopiedFile(1, 7);
         // Copies nothing in the end, so the comparison run simply leaves out the copy to 8.
         HeldRowsInScope(db, true, [&] { m.CopyToCopiedFile(3, 8); });
         m.CopyToCopiedFile(2, 9);
       },
       [](M& m) {
         m.CopyToCopiedFile(1, 7);
         m.CopyToCopiedFile(2, 9);
       }},
      {"a scope released into one undone goes with it; one released into the transaction stays",
       [](M& m, CRKSQLite& db) {
         // The inner scope hands its copy to the outer one, which is undone, so 7 gets nothing. On
         // the next line both scopes are released, and 8 keeps the pin of 3.
         HeldRowsInScope(db, true, [&] { HeldRowsInScope(db, false, [&] { m.CopyToCopiedFile(1, 7); }); });
         HeldRowsInScope(db, false, [&] { HeldRowsInScope(db, false, [&] { m.CopyToCopiedFile(3, 8); }); });
       },
       [](M& m) { m.CopyToCopiedFile(3, 8); }},
      {"a reader inside a scope undone leaves the copies before it to be stored",
       [](M& m, CRKSQLite& db) {
         m.CopyToCopiedFile(1, 7);
         HeldRowsInScope(db, true, [&] {
           // The answer needs the held copy to 7 at once, inside a scope that is about to be
           // undone. That copy was made before the scope, so its rows must still reach the table.
           EXPECT_TRUE(m.FileInCollection(31, 7, false));
           m.CopyToCopiedFile(3, 8);
         });
         m.CopyToCopiedFile(2, 9);
       },
       [](M& m) {
         m.CopyToCopiedFile(1, 7);
         m.CopyToCopiedFile(2, 9);
       }},
      {"readers and setters between copies see the copies before them",
       [](M& m, CRKSQLite&) {
         m.CopyToCopiedFile(1, 7);
         EXPECT_TRUE(m.GetFileBookmark(7));
         EXPECT_TRUE(m.FileInCollection(31, 7, true));
         // Has to act on the copied bookmark, not be overwritten by it later. The next copy
         // therefore gives 9 the red dot of 7 but no bookmark.
         EXPECT_TRUE(m.SetBookmark({7}, false, false));
         m.CopyToCopiedFile(7, 9);
         m.CopyToCopiedFile(3, 10);
         EXPECT_EQ(collectiontest::Oids(m, 52), (std::vector<UINT>{3, 10}));
       },
       [](M& m) {
         m.CopyToCopiedFile(1, 7);
         EXPECT_TRUE(m.SetBookmark({7}, false, false));
         m.CopyToCopiedFile(7, 9);
         m.CopyToCopiedFile(3, 10);
       }},
      {"a target with versions hands them what it took, a copy of a version among them",
       [](M& m, CRKSQLite&) {
         m.CopyToCopiedFile(3, 1);
         m.CopyToCopiedFile(2, 8);
         m.CopyToCopiedFile(1, 9);
       },
       {},
       true},
      {"a source removed after its copy leaves the copy its memberships",
       [](M& m, CRKSQLite&) {
         m.CopyToCopiedFile(1, 7);
         // File 1 leaves its collections before the batch ends, but 7 must get what 1 had at the
         // time of the copy.
         EXPECT_EQ(m.OnFileRemove(1), 10001u);
         m.CopyToCopiedFile(2, 8);
       },
       {}},
  };
  for (const SHeldCopiesCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> rows[2], sets[2];
    for (const bool held : {false, true}) {
      // Ten files, so that the targets 7 to 10 exist besides the default six.
      collectiontest::CollectionDatabase db(10);
      if (c.versions) collectiontest::LinkVersions(db);
      CRKCollectionManager& manager = db.Manager();
      EXPECT_TRUE(manager.SetBookmark({1, 2}, true, false));
      EXPECT_TRUE(manager.SetDot({1}, M::eTypeDotRed, false));
      EXPECT_TRUE(manager.SetPin({3}, M::ePinsGreen, false, false));
      EXPECT_TRUE(manager.SetFlag({2}, M::eTypeFlagOn, false));
      // The computed sets made fresh first: the rows their calculation
      // stores inside a scope undone would go with it, which the copies one
      // at a time, without the undone ones, never store.
      CollectionSetsText(manager);
      // Begins after the preparation, which is therefore stored already and the same in both runs.
      CSQLiteTransaction transaction(&db.Engine().DB(), false, u"CopiesHeldByABatch", __LINE__);
      ASSERT_TRUE(transaction.BeginTrans());
      if (held) {
        M::CRowBatch batch(manager);
        c.held(manager, db.Engine().DB());
      } else if (c.oneAtATime) {
        c.oneAtATime(manager);
      } else {
        c.held(manager, db.Engine().DB());
      }
      EXPECT_TRUE(transaction.Commit());
      // The rows a fresh start reads: those of the computed sets are
      // written as each store finds them and never read back.
      for (const std::string& row : CollectionRowsText(db.Engine()))
        for (const char* id : {"2 ", "4 ", "11 ", "12 ", "31 ", "32 ", "33 ", "51 ", "52 ", "53 "})
          if (row.rfind(id, 0) == 0) rows[held].push_back(row);
      // Taken after the commit and from the running manager, so it covers the sets in memory, the
      // calculated ones too, while the rows cover what was stored.
      sets[held] = CollectionSetsText(manager);
    }
    EXPECT_EQ(rows[1], rows[0]);
    EXPECT_EQ(sets[1], sets[0]);
    // The versions took the pin of 3 by way of their master 1, and the
    // copy of version 2 took it from there.
    if (c.versions) EXPECT_NE(std::find(sets[1].begin(), sets[1].end(), "52: 1 2 3 8 9"), sets[1].end());
  }
}

// Checks which calculated collections go stale for each kind of file update. Kinds 1, 2 and 4 mark
// 5, 71 and 91, kind 16 marks 91 alone, and kind 8 marks all that are watched.
TEST(RKCollectionManager, FileUpdatesMarkCollectionsByKind) {
  collectiontest::CollectionDatabase db;
  CRKCollectionManager& manager = db.Manager();
  // The stale ids are gathered in this order, so the expected lists must follow it too, with 13 at
  // the end.
  const int watched[] = {5, 71, 91, 111, 10001, 13};
  struct SKindCase {
    UINT kind;
    std::vector<int> stale;
  };
  const SKindCase cases[] = {
      {1, {5, 71, 91}}, {2, {5, 71, 91}}, {4, {5, 71, 91}}, {16, {91}}, {8, {5, 71, 91, 111, 10001, 13}},
  };
  for (const SKindCase& c : cases) {
    // Takes away the marks of the case before, which would otherwise count for this one.
    for (int id : watched) manager.CollectionSetNeedsRecalc(id, false);
    manager.OnFileUpdate(1, c.kind);
    std::vector<int> stale;
    for (int id : watched)
      if (manager.GetCollection(id, true)->NeedsRecalc()) stale.push_back(id);
    EXPECT_EQ(stale, c.stale) << c.kind;
  }
  for (int id : watched) manager.CollectionSetNeedsRecalc(id, false);
  manager.OnFileAdd(1);
  for (int id : watched) EXPECT_TRUE(manager.GetCollection(id, true)->NeedsRecalc()) << id;
  // A stored set does not depend on which files exist, so a new file leaves the bookmarks fresh.
  EXPECT_FALSE(manager.GetCollection(2, true)->NeedsRecalc());
}

}  // namespace
