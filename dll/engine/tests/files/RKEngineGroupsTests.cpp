// Categories through the engine on a real catalogue file: reading with id 0,
// adding with new and kept ids, storing with its hint, removing one or a
// list with their events and their data-driven definitions, a removal whose
// transaction cannot begin, and the refusals of a read-only database.
#include <gtest/gtest.h>

#include <vector>

#include "dll/engine/tests/support/DDManagerTestSupport.h"

namespace {

constexpr UINT kEngineGroupsCat = 10000;

TEST(EngineGroups, ReadingAddingAndStoringRaiseTheirEvents) {
  ddtest::DDDatabase db;
  CRKEngine5& engine = db.Engine();
  CRKGroup5 root;
  // Id 0 stands for the root, and the record comes back with its real id, 1. Its name holds an at
  // sign, which the name check refuses for other categories.
  ASSERT_EQ(engine.GetGroup(0, &root), 10001u);
  EXPECT_EQ(root.Oid(), 1u);
  EXPECT_EQ(root.Name(), CString(u"@All"));
  // Without a record to fill, the call only tells whether the category exists.
  EXPECT_EQ(engine.GetGroup(0, nullptr), 10001u);
  EXPECT_EQ(engine.GetGroup(999, nullptr), 10020u);

  const UINT a = db.AddGroup(u"A");
  EXPECT_GT(a, 3u);
  CRKGroup5 kept;
  kept.Oid() = 500;
  kept.Name() = u"Kept";
  // With true the id in the record is kept instead of a new one being given. A second category
  // with id 500 is refused below although its name is free, and it raises no event: the list holds
  // only A and Kept.
  ASSERT_EQ(engine.AddGroup(&kept, true), 10001u);
  EXPECT_EQ(kept.Oid(), 500u);
  CRKGroup5 again = kept;
  again.Name() = u"Again";
  EXPECT_EQ(engine.AddGroup(&again, true), 10020u);
  EXPECT_EQ(db.Events(kEngineGroupsCat),
            (std::vector<ddtest::SeenEvent>{{kEngineGroupsCat, 500, a, 0}, {kEngineGroupsCat, 500, 500, 0}}));

  db.Queue().Forget();
  // The record is read first and then changed in one field, so that storing it does not blank the
  // others.
  CRKGroup5 group = db.Group(a);
  group.Description() = u"described";
  // The hint 2 comes back unchanged as the last field of the event.
  ASSERT_EQ(engine.SetGroup(&group, 2, 0), 10001u);
  EXPECT_EQ(db.Events(kEngineGroupsCat), (std::vector<ddtest::SeenEvent>{{kEngineGroupsCat, 501, a, 2}}));
  EXPECT_EQ(db.Group(a).Description(), CString(u"described"));

  CRKGroup5 alias;
  alias.Name() = u"Alias";
  alias.Alias() = a;
  ASSERT_EQ(engine.AddGroup(&alias, false), 10001u);
  std::vector<UINT> aliases;
  ASSERT_EQ(engine.GetGroupAliases(a, aliases), 10001u);
  EXPECT_EQ(aliases, std::vector<UINT>{alias.Oid()});
}

TEST(EngineGroups, RemovingTakesTheSubtreeAndTheDefinition) {
  ddtest::DDDatabase db;
  CRKEngine5& engine = db.Engine();
  const UINT top = db.AddGroup(u"Top");
  const UINT below = db.AddGroup(u"Below", top);
  ASSERT_TRUE(db.Manager().SetGroupData(below, ddtest::Definition({ddtest::TagLevel(10)})));
  db.Queue().Forget();
  // One event for the category that was named; Below goes with it without an event of its own.
  ASSERT_EQ(engine.RemoveGroup(top), 10001u);
  EXPECT_FALSE(db.Catalog().GroupExists(top));
  EXPECT_FALSE(db.Catalog().GroupExists(below));
  EXPECT_EQ(db.Events(kEngineGroupsCat), (std::vector<ddtest::SeenEvent>{{kEngineGroupsCat, 503, top, 0}}));
  EXPECT_EQ(engine.RemoveGroup(top), 10020u);
  // The definition of a category gone with its parent is dropped by the next listing.
  std::vector<UINT> ids;
  ASSERT_TRUE(db.Manager().GetGroups(ids, false, false));
  EXPECT_TRUE(ids.empty());

  // A list: ids already gone are passed over, every listed id is announced.
  const UINT x = db.AddGroup(u"X");
  const UINT y = db.AddGroup(u"Y");
  const UINT z = db.AddGroup(u"Z", y);
  ASSERT_TRUE(db.Manager().SetGroupData(x, ddtest::Definition({ddtest::TagLevel(10)})));
  db.Queue().Forget();
  EXPECT_EQ(engine.RemoveGroups({}), 10001u);
  // Z goes with its parent Y before its own turn comes, and 12345 never existed. Neither stops the
  // removal of X, and the events follow the order of the list. The empty list before it raises
  // nothing.
  ASSERT_EQ(engine.RemoveGroups({y, 12345, z, x}), 10001u);
  for (UINT id : {x, y, z}) EXPECT_FALSE(db.Catalog().GroupExists(id)) << id;
  EXPECT_EQ(db.Events(kEngineGroupsCat), (std::vector<ddtest::SeenEvent>{{kEngineGroupsCat, 503, y, 0},
                                                                         {kEngineGroupsCat, 503, 12345, 0},
                                                                         {kEngineGroupsCat, 503, z, 0},
                                                                         {kEngineGroupsCat, 503, x, 0}}));
  VXDataGrouper::SData read;
  EXPECT_FALSE(db.Manager().GetGroupData(x, read));
  // Reopening shows that the removals reached the file and not just the objects in memory.
  db.Reopen();
  EXPECT_FALSE(db.Manager().GetGroupData(x, read));
  EXPECT_FALSE(db.Catalog().GroupExists(y));
}

TEST(EngineGroups, ARemovalWithoutItsTransactionSaysSoAndRemovesNothing) {
  ddtest::DDDatabase db;
  const UINT a = db.AddGroup(u"A");
  db.File().Disconnect();
  // A short busy time: the other program's write lock is waited for a second.
  db.File().Reconnect(false, 1).Catalog().Open();
  // The manager has to be opened again after the file was reconnected, as removing a category also
  // concerns its definition.
  ASSERT_TRUE(db.Manager().Open());
  CRKSQLite other;
  ASSERT_EQ(other.Open(db.File().Path().c_str(), 1, false, true, true, 1), 0);
  // SQLite takes the write lock at once with BEGIN IMMEDIATE, before anything is written. The
  // engine can then not begin its own transaction until the COMMIT below.
  ASSERT_EQ(other.Execute(u"BEGIN IMMEDIATE"), 0);
  db.Queue().Forget();
  EXPECT_EQ(db.Engine().RemoveGroup(a), 10000u);
  EXPECT_EQ(db.Engine().RemoveGroups({a}), 10000u);
  EXPECT_EQ(other.Execute(u"COMMIT"), 0);
  other.Close();
  EXPECT_TRUE(db.Catalog().GroupExists(a));
  EXPECT_TRUE(db.Events(kEngineGroupsCat).empty());
  // The same call works once the lock is gone, so the failed attempts left nothing behind that
  // blocks the connection.
  EXPECT_EQ(db.Engine().RemoveGroup(a), 10001u);
}

TEST(EngineGroups, AReadOnlyDatabaseRefusesEveryChange) {
  ddtest::DDDatabase db;
  // Added while the database can still be written, so the refusals below concern a category that
  // exists and not an unknown id, which would give 10020.
  const UINT a = db.AddGroup(u"A");
  db.File().Disconnect();
  db.File().Reconnect(true).Catalog().Open();
  CRKEngine5& engine = db.Engine();
  ASSERT_TRUE(engine.IsReadOnly());
  CRKGroup5 group;
  group.Name() = u"New";
  // The record is complete and its name is free, so 10501 can only come from the read-only state.
  EXPECT_EQ(engine.AddGroup(&group, false), 10501u);
  CRKGroup5 existing = db.Group(a);
  EXPECT_EQ(engine.SetGroup(&existing, 1, 0), 10501u);
  EXPECT_EQ(engine.RemoveGroup(a), 10501u);
  EXPECT_EQ(engine.RemoveGroups({a}), 10501u);
  EXPECT_TRUE(engine.Catalog().GroupExists(a));
}

}  // namespace
