// File states in the stored collections on a real database file: the
// setters with and without versions, the readers, the copy of memberships
// and a store that fails.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dll/engine/tests/support/CollectionTestSupport.h"

namespace {

using Manager = CRKCollectionManager;

// One row of the table below. The members in expected are the complete set in ascending order, so
// a file that should have left a collection fails the row just as a missing one does; ids that are
// not listed are not checked.
struct SFileStatesCase {
  const char* name;
  std::function<void(Manager&)> before;
  std::function<bool(Manager&)> change;
  std::map<int, std::vector<UINT>> expected;
};

// Each row gets a new database with the files 1 to 6, runs before, then the change under test, and
// compares the sets twice: in memory and after a new start. In the first row On begins as {1, 2};
// setting Off for {1, 3} takes 1 out of On, which keeps {2}, makes Off {1, 3} and leaves {4, 5, 6}
// without a flag.
TEST(RKCollectionFileStates, SettersChangeTheirCollectionsAndStoreThem) {
  const SFileStatesCase cases[] = {
      {"flag off moves flagged files from on to off",
       [](Manager& m) { m.SetFlag({1, 2}, Manager::eTypeFlagOn, false); },
       [](Manager& m) { return m.SetFlag({1, 3}, Manager::eTypeFlagOff, false); },
       {{11, {2}}, {12, {1, 3}}, {13, {4, 5, 6}}}},
      {"a green dot replaces a red one", [](Manager& m) { m.SetDot({1, 2}, Manager::eTypeDotRed, false); },
       [](Manager& m) { return m.SetDot({1}, Manager::eTypeDotGreen, false); },
       {{31, {2}}, {32, {1}}, {33, {}}, {34, {3, 4, 5, 6}}}},
      {"no dot takes every dot off",
       [](Manager& m) {
         // Two different colours, so that eTypeDotNone has to clear 31 as well as 33. Afterwards
         // 34, the set of files without a dot, holds all six files.
         m.SetDot({1}, Manager::eTypeDotRed, false);
         m.SetDot({2}, Manager::eTypeDotBlue, false);
       },
       [](Manager& m) { return m.SetDot({1, 2}, Manager::eTypeDotNone, false); },
       {{31, {}}, {32, {}}, {33, {}}, {34, {1, 2, 3, 4, 5, 6}}}},
      {"red and blue pins leave green alone", [](Manager& m) { m.SetPin({1}, Manager::ePinsGreen, false, false); },
       [](Manager& m) { return m.SetPin({1, 2}, Manager::ePinsRed | Manager::ePinsBlue, false, false); },
       {{51, {1, 2}}, {52, {1}}, {53, {1, 2}}, {54, {3, 4, 5, 6}}}},
      {"exclusive red and blue pins take green off",
       [](Manager& m) { m.SetPin({1}, Manager::ePinsGreen, false, false); },
       [](Manager& m) { return m.SetPin({1, 2}, Manager::ePinsRed | Manager::ePinsBlue, true, false); },
       {{51, {1, 2}}, {52, {}}, {53, {1, 2}}}},
      {"pins 1 takes every pin off", [](Manager& m) { m.SetPin({1, 2}, 2 | 4 | 8, false, false); },
       [](Manager& m) { return m.SetPin({1}, Manager::ePinsClear, false, false); },
       {{51, {2}}, {52, {2}}, {53, {2}}}},
      {"pins 0 change nothing", [](Manager& m) { m.SetPin({1}, 2 | 4 | 8, false, false); },
       [](Manager& m) { return m.SetPin({1}, 0, true, false); }, {{51, {1}}, {52, {1}}, {53, {1}}}},
      {"bookmarks and protection", [](Manager& m) { m.SetProtection({4, 5}, true, false); },
       [](Manager& m) { return m.SetBookmark({6, 1}, true, false) && m.SetProtection({5}, false, false); },
       {{2, {1, 6}}, {4, {4}}}},
  };
  for (const SFileStatesCase& c : cases) {
    SCOPED_TRACE(c.name);
    collectiontest::CollectionDatabase db;
    c.before(db.Manager());
    // The result of the change is checked, while that of the preparation shows only through the
    // sets that follow.
    EXPECT_TRUE(c.change(db.Manager()));
    for (const auto& [id, oids] : c.expected) EXPECT_EQ(collectiontest::Oids(db.Manager(), id), oids) << id;
    // What the user saw set is there at the next start.
    CRKCollectionManager& reopened = db.Reopen();
    // Collections without eFlagStatic, such as 13 and 34, are calculated from the others, so just
    // the static ones prove that the setter wrote its rows.
    for (const auto& [id, oids] : c.expected) {
      if (reopened.GetCollection(id, true)->Data().Flags & CRKCollection::eFlagStatic) {
        EXPECT_EQ(collectiontest::Oids(reopened, id), oids) << id;
      }
    }
  }
}

// A call that finds nothing to change still succeeds. Files 4 and 5 have no flag, so eTypeFlagNone
// alters neither On nor Off, yet 13 is marked for a new calculation.
TEST(RKCollectionFileStates, AFlagThatChangesNoSetStoresNothingButMarksTheNoneSet) {
  collectiontest::CollectionDatabase db;
  Manager& manager = db.Manager();
  // Reading the set calculates it first, so the stale mark checked below can come only from the
  // SetFlag call.
  EXPECT_EQ(collectiontest::Oids(manager, 13), (std::vector<UINT>{1, 2, 3, 4, 5, 6}));
  // Drops the events seen up to here, so that the loop judges only those of the next call.
  db.Queue().Forget();
  EXPECT_TRUE(manager.SetFlag({4, 5}, Manager::eTypeFlagNone, false));
  for (const catalogtest::SeenEvent& event : db.Queue().Seen())
    EXPECT_FALSE(event.group == 10000 && event.code == 400) << event.data1;
  EXPECT_TRUE(manager.GetCollection(13, true)->NeedsRecalc());
  EXPECT_TRUE(manager.SetFlag({}, Manager::eTypeFlagOn, false));
  // A type that is not a flag is accepted without an error and adds the file to no flag
  // collection, as the empty set 11 shows.
  EXPECT_TRUE(manager.SetFlag({1}, Manager::eTypeRoot, false));
  EXPECT_TRUE(collectiontest::Oids(manager, 11).empty());
}

// File 1 has the versions 2 and 3, linked by definitions that carry different states. Bookmark and
// flag reach 2 but not 3, the dot reaches 3 but not 2, and pin and protection stay on 1 alone,
// although each call asks for the versions with its last argument.
TEST(RKCollectionFileStates, VersionsFollowOnlyAlongDefinitionsThatCarryTheState) {
  collectiontest::CollectionDatabase db;
  collectiontest::LinkVersions(db);
  Manager& manager = db.Manager();
  EXPECT_TRUE(manager.SetBookmark({1}, true, true));
  EXPECT_TRUE(manager.SetFlag({1}, Manager::eTypeFlagOn, true));
  EXPECT_TRUE(manager.SetDot({1}, Manager::eTypeDotBlue, true));
  EXPECT_TRUE(manager.SetPin({1}, Manager::ePinsRed, false, true));
  EXPECT_TRUE(manager.SetProtection({1}, true, true));
  // Set without versions, so this adds just file 4 to the bookmarks that 1 and 2 already have.
  EXPECT_TRUE(manager.SetBookmark({4}, true, false));
  EXPECT_EQ(collectiontest::Oids(manager, 2), (std::vector<UINT>{1, 2, 4}));
  EXPECT_EQ(collectiontest::Oids(manager, 11), (std::vector<UINT>{1, 2}));
  EXPECT_EQ(collectiontest::Oids(manager, 33), (std::vector<UINT>{1, 3}));
  EXPECT_EQ(collectiontest::Oids(manager, 51), (std::vector<UINT>{1}));
  EXPECT_EQ(collectiontest::Oids(manager, 4), (std::vector<UINT>{1}));
}

// File 1 gets one state of several kinds and file 2 none, so each reader has both a positive and a
// negative answer to give.
TEST(RKCollectionFileStates, ReadersAnswerForOneFile) {
  collectiontest::CollectionDatabase db;
  Manager& manager = db.Manager();
  manager.SetBookmark({1}, true, false);
  manager.SetFlag({1}, Manager::eTypeFlagOff, false);
  manager.SetDot({1}, Manager::eTypeDotGreen, false);
  manager.SetPin({1}, Manager::ePinsRed | Manager::ePinsBlue, false, false);

  Manager::SFileData data;
  ASSERT_TRUE(manager.GetFileData(1, data, true));
  EXPECT_TRUE(data.Bookmark);
  EXPECT_FALSE(data.Protected);
  EXPECT_EQ(data.Flag, Manager::eTypeFlagOff);
  EXPECT_EQ(data.Dot, Manager::eTypeDotGreen);
  EXPECT_TRUE(data.RedPin && !data.GreenPin && data.BluePin);
  // The same struct is used again on purpose: the values read for file 1 must all be overwritten,
  // or file 2 would seem to have its bookmark and pins.
  ASSERT_TRUE(manager.GetFileData(2, data, false));
  EXPECT_FALSE(data.Bookmark || data.RedPin || data.GreenPin || data.BluePin);
  EXPECT_EQ(data.Flag, Manager::eTypeFlagNone);
  EXPECT_EQ(data.Dot, Manager::eTypeDotNone);
  // Starts with a value that is not the expected one, so the result must come from GetFileFlag.
  Manager::EType flag = Manager::eTypeNone;
  manager.GetFileFlag(1, flag);
  EXPECT_EQ(flag, Manager::eTypeFlagOff);
  EXPECT_TRUE(manager.GetFileBookmark(1));
  EXPECT_FALSE(manager.GetFileProtection(1));

  // 34 holds the files without a dot: 2 belongs to it, and 1 does not because of its green dot.
  EXPECT_TRUE(manager.FileInCollection(34, 2, false));
  EXPECT_FALSE(manager.FileInCollection(34, 1, false));
  // The 42 is a leftover that the call must remove. The answer keeps the order of the question:
  // from {6, 1, 2} file 1 drops out because it has pins, which leaves {6, 2} and not {2, 6}.
  std::vector<UINT> members{42};
  EXPECT_TRUE(manager.FilesInCollection(54, {6, 1, 2}, members, false));
  EXPECT_EQ(members, (std::vector<UINT>{6, 2}));
  CBitVector set;
  EXPECT_TRUE(manager.FilesInCollection(32, CBitVector(std::vector<UINT>{1, 2, 3}), set, true));
  EXPECT_EQ(set, CBitVector(std::vector<UINT>{1}));
  // An unknown collection gives false and also empties the output, so a caller does not go on with
  // the members of an earlier call.
  EXPECT_FALSE(manager.FilesInCollection(4242, {1}, members, false));
  EXPECT_TRUE(members.empty());

  // A stale set needs a transaction, which another connection's write lock holds back.
  ASSERT_TRUE(manager.CollectionSetNeedsRecalc(2, true));
  {
    // The lock lasts to the end of this block. While it is held the stale set cannot be
    // calculated, and GetFileData reports that by returning false.
    collectiontest::CollectionWriteLock lock(db.Path());
    EXPECT_FALSE(manager.GetFileData(1, data, true));
  }
  // Cleared so that the bookmark below is proved by the second call, which succeeds once the lock
  // is gone.
  data = Manager::SFileData();
  ASSERT_TRUE(manager.GetFileData(1, data, true));
  EXPECT_TRUE(data.Bookmark);
}

// The result names the collections that hold the file themselves, not the groups above them: 31 is
// set for the red dot, but its parent 30 is not. Calculated sets count too, so 13 and 54 appear
// because file 1 has neither flag nor pin.
TEST(RKCollectionFileStates, FileCollectionsAreTheDeepestThatHoldTheFile) {
  collectiontest::CollectionDatabase db;
  Manager& manager = db.Manager();
  manager.SetDot({1}, Manager::eTypeDotRed, false);
  manager.SetBookmark({1}, true, false);
  CBitVector collections;
  ASSERT_TRUE(manager.GetFileCollections(1, Manager::eTypeRoot, collections));
  EXPECT_TRUE(collections.Test(31));
  EXPECT_FALSE(collections.Test(30));
  EXPECT_TRUE(collections.Test(2));
  EXPECT_TRUE(collections.Test(13));
  EXPECT_TRUE(collections.Test(54));
  EXPECT_FALSE(collections.Test(34));
  // Starting at the dot group limits the answer to that branch. The vector still has 2, 13 and 54
  // from the call before, so {31} also shows that it is cleared first.
  ASSERT_TRUE(manager.GetFileCollections(1, Manager::eTypeDotRoot, collections));
  std::vector<UINT> ids;
  collections.Convert(ids);
  EXPECT_EQ(ids, std::vector<UINT>{31});
  EXPECT_FALSE(manager.GetFileCollections(1, 4242, collections));
}

// File 5 has On, a red dot, a red pin and a bookmark; file 6 has Off and a blue pin. The copy
// gives 6 what 5 has and takes nothing away.
TEST(RKCollectionFileStates, CopyOnlyAddsAndStoresWithTheVersions) {
  collectiontest::CollectionDatabase db;
  collectiontest::LinkVersions(db);
  Manager& manager = db.Manager();
  manager.SetBookmark({5}, true, false);
  manager.SetFlag({5}, Manager::eTypeFlagOn, false);
  manager.SetDot({5}, Manager::eTypeDotRed, false);
  manager.SetPin({5}, Manager::ePinsRed, false, false);
  manager.SetFlag({6}, Manager::eTypeFlagOff, false);
  manager.SetPin({6}, Manager::ePinsBlue, false, false);

  manager.Copy(5, 6, false);
  // File 6 is now in both On and Off, which SetFlag would not leave so: a copy adds memberships
  // and does not enforce one flag for each file.
  EXPECT_EQ(collectiontest::Oids(manager, 11), (std::vector<UINT>{5, 6}));
  EXPECT_EQ(collectiontest::Oids(manager, 12), (std::vector<UINT>{6}));
  EXPECT_EQ(collectiontest::Oids(manager, 53), (std::vector<UINT>{6}));
  EXPECT_EQ(collectiontest::Oids(manager, 31), (std::vector<UINT>{5, 6}));
  // Without propagation the changes wait, marked, for the caller's StoreAll.
  EXPECT_TRUE(manager.GetCollection(2, true)->Data().Flags & CRKCollection::eFlagModified);
  // The row still has a count of one and the oid 5, although 6 is already in the set in memory.
  // The length is given because the bytes contain zeros, at which a plain string would end.
  EXPECT_EQ(db.RowBytes(2), std::string("\x01\x00\x01\x00\x00\x00\x05\x00\x00\x00", 10));

  // With propagation the target's versions (of every definition) get it too, stored.
  manager.Copy(5, 1, true);
  CRKCollectionManager& reopened = db.Reopen();
  // File 6 is there as well: storing the bookmarks for file 1 writes the whole set, including what
  // the first copy left waiting.
  EXPECT_EQ(collectiontest::Oids(reopened, 2), (std::vector<UINT>{1, 2, 3, 5, 6}));
  EXPECT_EQ(collectiontest::Oids(reopened, 51), (std::vector<UINT>{1, 2, 3, 5, 6}));
  EXPECT_EQ(collectiontest::Oids(reopened, 12), (std::vector<UINT>{6}));
}

// One refused row must not hold up the others: the bookmark fails and stays marked, while the flag
// set right after it is stored and carries no mark.
TEST(RKCollectionFileStates, ASetterWhoseStoreFailsLeavesTheMarkForStoreAll) {
  collectiontest::CollectionDatabase db;
  Manager& manager = db.Manager();
  // Refuses the row of collection 2 alone. The row exists already, but a store reaches the table
  // as an insert, so this trigger catches it.
  db.Exec(u"CREATE TRIGGER col_refused BEFORE INSERT ON col WHEN NEW.id = 2 BEGIN SELECT RAISE(ABORT, 'no'); END");
  EXPECT_FALSE(manager.SetBookmark({3}, true, false));
  EXPECT_TRUE(manager.SetFlag({3}, Manager::eTypeFlagOn, false));
  EXPECT_TRUE(manager.GetCollection(2, true)->Data().Flags & CRKCollection::eFlagModified);
  EXPECT_FALSE(manager.GetCollection(11, true)->Data().Flags & CRKCollection::eFlagModified);
  EXPECT_EQ(db.RowBytes(2), std::string("\x01\x00\x00\x00\x00\x00", 6));

  db.Exec(u"DROP TRIGGER col_refused");
  // The setter is not called again; the mark alone is enough for StoreAll to write the set that is
  // in memory.
  EXPECT_TRUE(manager.StoreAll());
  CRKCollectionManager& reopened = db.Reopen();
  EXPECT_EQ(collectiontest::Oids(reopened, 2), (std::vector<UINT>{3}));
  EXPECT_EQ(collectiontest::Oids(reopened, 11), (std::vector<UINT>{3}));
}

}  // namespace
