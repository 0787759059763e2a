// Favourite sets in the "favorites" table: the sets a new database gets,
// the protected histories, the folder history's order and length, and
// validation on opening, each checked again after reopening.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/engine/tests/support/EngineFilesTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKFavorite.h"
#include "engine/catalog/RKGroup5.h"
#include "sq/RKSQLite.h"

namespace {

// A failed load is reported but does not stop the calling test, which then goes on with whatever
// the set holds.
CRKFavoriteSet FavoritesLoaded(CRKEngine5& engine, UINT id) {
  CRKFavoriteSet set;
  EXPECT_EQ(engine.GetFavoriteSet(id, &set), 10001u);
  return set;
}

// Gives one number per favourite, in the set's order: the first id, or 0 for a favourite without
// ids. Ids after the first are not shown, so a favourite of {9999, 5} reads as 9999.
std::vector<UINT> FavoritesHeads(const CRKFavoriteSet& set) {
  std::vector<UINT> heads;
  for (const CRKFavorite& favorite : set.Favorites())
    heads.push_back(favorite.Data().IDs.empty() ? 0 : favorite.Data().IDs.front());
  return heads;
}

// Sets only the type and the ids. The name is left as constructed, so a folder name found later in
// a history was filled in by the engine.
CRKFavorite FavoritesFolder(std::vector<UINT> ids) {
  CRKFavorite favorite;
  favorite.Data().Type = CRKFavorite::eTypeFolder;
  favorite.Data().IDs = std::move(ids);
  return favorite;
}

TEST(RKEngineFavorites, ANewDatabaseHasItsThreeSetsAndOnlyTheEngineMayAddOrDeleteHistories) {
  filestest::FilesDatabase db;
  CRKEngine5& engine = db.Engine();
  std::vector<UINT> ids;
  ASSERT_EQ(engine.GetFavoriteSets(ids), 10001u);
  ASSERT_EQ(ids.size(), 3u);
  // The order matters, since entry i is compared with ids[i]. The two histories share the bit 0x1
  // and differ in 0x400 and 0x800.
  const struct {
    const char16_t* name;
    UINT flags;
  } expected[] = {{u"Favorites", 0}, {u"Folder History", 0x401}, {u"Category History", 0x801}};
  for (size_t i = 0; i < 3; ++i) {
    const CRKFavoriteSet set = FavoritesLoaded(engine, ids[i]);
    EXPECT_EQ(set.Name(), CString(expected[i].name));
    EXPECT_EQ(set.Flags(), expected[i].flags);
  }

  CRKFavoriteSet history;
  // The folder history's flag alone gets a new set refused when the sender is 0.
  history.Flags() = CRKFavoriteSet::eFlagFolderLRU;
  EXPECT_EQ(engine.AddFavoriteSet(&history, 0), 10020u);
  CRKFavoriteSet mine;
  mine.Name() = u"Mine";
  mine.Favorites().push_back(FavoritesFolder({db.Files()}));
  ASSERT_EQ(engine.AddFavoriteSet(&mine, 3), 10001u);
  // The last value of the event is the sender given to AddFavoriteSet, here 3.
  EXPECT_EQ(db.Events({750}), (filestest::Seen{{10000, 750, mine.Oid(), 3}}));

  // Deleting a history as sender 0 answers 10001 yet leaves it in place, so the return value alone
  // proves nothing. The count after reopening does: three sets plus "Mine" make 4. An unknown id,
  // by contrast, gives 10020.
  EXPECT_EQ(engine.DeleteFavoriteSet(ids[1], 0), 10001u);
  EXPECT_EQ(engine.DeleteFavoriteSet(9999, 0), 10020u);
  db.Reopen();
  CRKEngine5& reopened = db.Engine();
  ASSERT_EQ(reopened.GetFavoriteSets(ids), 10001u);
  EXPECT_EQ(ids.size(), 4u);
  EXPECT_EQ(FavoritesHeads(FavoritesLoaded(reopened, mine.Oid())), std::vector<UINT>{db.Files()});
  // The same id does go when the engine's own sender is passed. With "Mine" deleted as well, 4
  // sets become 2.
  EXPECT_EQ(reopened.DeleteFavoriteSet(ids[1], CRKEngine5::kFavoriteEngineSender), 10001u);
  EXPECT_EQ(reopened.DeleteFavoriteSet(mine.Oid(), 0), 10001u);
  ASSERT_EQ(reopened.GetFavoriteSets(ids), 10001u);
  EXPECT_EQ(ids.size(), 2u);
  CRKFavoriteSet gone;
  EXPECT_EQ(reopened.GetFolderLRUFavoriteSet(&gone), 10020u);
  // Using a folder does not bring a deleted history back: the update fails just as the look-up
  // does.
  EXPECT_EQ(reopened.UpdateFavoriteSetFolderLRU(db.Files(), 0), 10020u);
}

TEST(RKEngineFavorites, TheFolderHistoryKeepsFiftyNewestFirstAndTheGuidsOfFoldersUsedAgain) {
  filestest::FilesDatabase db;
  CRKEngine5& engine = db.Engine();
  CRKFavoriteSet history;
  ASSERT_EQ(engine.GetFolderLRUFavoriteSet(&history), 10001u);
  // 49 older entries (ids 1001 on, oldest last), one without targets, then "other" used before.
  for (UINT i = 0; i < 49; ++i) history.Favorites().push_back(FavoritesFolder({1001 + i}));
  // After both inserts the list begins 1001, 1002, 1003, the empty one, 1004, "other", so "other"
  // sits at index 5 and the list holds 51 entries.
  history.Favorites().insert(history.Favorites().begin() + 3, FavoritesFolder({}));
  history.Favorites().insert(history.Favorites().begin() + 5, FavoritesFolder({db.Other()}));
  // Taken before the folder is used again, to show later that its entry was moved to the front and
  // not replaced by a new one.
  const CString otherGuid = history.Favorites()[5].Data().ID;
  ASSERT_EQ(engine.UpdateFavoriteSet(&history, 0), 10001u);

  ASSERT_EQ(engine.UpdateFavoriteSetFolderLRU(db.Other(), 0), 10001u);
  ASSERT_EQ(engine.UpdateFavoriteSetFolderLRU(db.Files(), 0), 10001u);
  db.Queue().Forget();
  // "files" is already at the front, so this call succeeds without changing the set and raises no
  // 751. The queue is emptied just before, because the two earlier updates may have left events in
  // it.
  ASSERT_EQ(engine.UpdateFavoriteSetFolderLRU(db.Files(), 0), 10001u);
  EXPECT_TRUE(db.Events({751}).empty());

  db.Reopen();
  CRKFavoriteSet after;
  ASSERT_EQ(db.Engine().GetFolderLRUFavoriteSet(&after), 10001u);
  // Opening validated it: the made-up folders are gone, the real ones stay.
  std::vector<UINT> heads = FavoritesHeads(after);
  EXPECT_EQ(heads, (std::vector<UINT>{db.Files(), db.Other()}));
  ASSERT_EQ(after.Favorites().size(), 2u);
  EXPECT_EQ(after.Favorites()[1].Data().ID, otherGuid);
  EXPECT_EQ(after.Favorites()[0].Data().Type, CRKFavorite::eTypeFolder);
  EXPECT_EQ(after.Favorites()[0].Data().Name, CString(u"files"));
}

TEST(RKEngineFavorites, AFiftyFirstFolderPushesTheOldestOut) {
  filestest::FilesDatabase db;
  CRKEngine5& engine = db.Engine();
  CRKFavoriteSet history;
  ASSERT_EQ(engine.GetFolderLRUFavoriteSet(&history), 10001u);
  // Fills the history to its limit with ids 1001 to 1050, the newest first.
  for (UINT i = 0; i < 50; ++i) history.Favorites().push_back(FavoritesFolder({1001 + i}));
  ASSERT_EQ(engine.UpdateFavoriteSet(&history, 0), 10001u);
  ASSERT_EQ(engine.UpdateFavoriteSetFolderLRU(db.Files(), 0), 10001u);
  // Read back without reopening, because validation on opening would drop these made-up folders.
  // With "files" put in front, 1001 moves to index 1 and 1050 falls out, which leaves 1049 last.
  ASSERT_EQ(engine.GetFolderLRUFavoriteSet(&history), 10001u);
  const std::vector<UINT> heads = FavoritesHeads(history);
  ASSERT_EQ(heads.size(), 50u);
  EXPECT_EQ(heads.front(), db.Files());
  EXPECT_EQ(heads[1], 1001u);
  EXPECT_EQ(heads.back(), 1049u);
}

TEST(RKEngineFavorites, ValidationKeepsTheFoldersThatAreLeftAndRemovingAFolderClearsItsFavourites) {
  filestest::FilesDatabase db;
  CRKEngine5& engine = db.Engine();
  CRKFavoriteSet mine;
  mine.Name() = u"Mine";
  // The three favourites cover a partly valid, a wholly invalid and a valid list. Validation drops
  // 9999 from the first, removes the second because no folder is left in it, and keeps the third,
  // so 3 become 2.
  mine.Favorites().push_back(FavoritesFolder({9999, db.Other()}));
  mine.Favorites().push_back(FavoritesFolder({9998}));
  mine.Favorites().push_back(FavoritesFolder({db.Files()}));
  ASSERT_EQ(engine.AddFavoriteSet(&mine, 0), 10001u);
  db.Reopen();
  CRKFavoriteSet after = FavoritesLoaded(db.Engine(), mine.Oid());
  ASSERT_EQ(after.Favorites().size(), 2u);
  EXPECT_EQ(after.Favorites()[0].Data().IDs, std::vector<UINT>{db.Other()});
  EXPECT_EQ(after.Favorites()[1].Data().IDs, std::vector<UINT>{db.Files()});

  // Stores a sort order under the folder's id, so that the last check can show it goes with the
  // folder.
  ASSERT_EQ(db.Engine().UpdateSortArray(CRKEngine5::eBlobSortArray1, db.Other(), {db.Id(u"d.jpg", db.Other())}, 0),
            10001u);
  ASSERT_EQ(db.Engine().RemoveFolder(db.Other(), false), 10001u);
  db.Reopen();
  after = FavoritesLoaded(db.Engine(), mine.Oid());
  EXPECT_EQ(FavoritesHeads(after), std::vector<UINT>{db.Files()});
  EXPECT_FALSE(db.Engine().BlobStore(CRKEngine5::eBlobSortArray1).HasOid(db.Other()));
}

TEST(RKEngineFavorites, TheCategoryHistoryTakesPlainCategoriesAndRemovingCategoriesClearsThem) {
  filestest::FilesDatabase db;
  CRKEngine5& engine = db.Engine();
  const auto add = [&](const char16_t* name, DWORD flags) {
    CRKGroup5 group;
    group.Name() = name;
    group.Flags() = flags;
    EXPECT_EQ(engine.AddGroup(&group, false), 10001u);
    return group.Oid();
  };
  // The third category differs only in its flag 0x4000, which keeps it out of the history.
  const UINT plain = add(u"Plain", 0), other = add(u"Other", 0), automatic = add(u"Auto", 0x4000);
  ASSERT_EQ(engine.UpdateFavoriteSetGroupLRU(other, 0), 10001u);
  ASSERT_EQ(engine.UpdateFavoriteSetGroupLRU(plain, 0), 10001u);
  // Answers 10001 although nothing is recorded. The history holds just "Plain" and "Other", the
  // one used last in front.
  ASSERT_EQ(engine.UpdateFavoriteSetGroupLRU(automatic, 0), 10001u);
  CRKFavoriteSet history;
  ASSERT_EQ(engine.GetGroupLRUFavoriteSet(&history), 10001u);
  EXPECT_EQ(FavoritesHeads(history), (std::vector<UINT>{plain, other}));
  EXPECT_EQ(history.Favorites()[0].Data().Type, CRKFavorite::eTypeGroup);
  EXPECT_EQ(history.Favorites()[0].Data().Name, CString(u"Plain"));
  ASSERT_EQ(engine.UpdateSortArray(CRKEngine5::eBlobSortArray2, plain, {db.Id(u"a.jpg", db.Files())}, 0), 10001u);

  ASSERT_EQ(engine.RemoveGroup(plain), 10001u);
  EXPECT_FALSE(engine.BlobStore(CRKEngine5::eBlobSortArray2).HasOid(plain));
  // Read on the same connection, so the removal itself has cleared the entry and not validation on
  // opening. The removal by list below is checked only after reopening.
  ASSERT_EQ(engine.GetGroupLRUFavoriteSet(&history), 10001u);
  EXPECT_EQ(FavoritesHeads(history), std::vector<UINT>{other});
  ASSERT_EQ(engine.RemoveGroups({other}), 10001u);
  db.Reopen();
  ASSERT_EQ(db.Engine().GetGroupLRUFavoriteSet(&history), 10001u);
  EXPECT_TRUE(history.Favorites().empty());
}

// With another connection holding the write lock, no member can begin its
// transaction: each does nothing and says so with 10000.
TEST(RKEngineFavoritesLocked, EveryMemberGives10000WhenItsTransactionCannotBegin) {
  filestest::FilesDatabase db;
  std::vector<UINT> ids;
  // The ids are read before the lock is taken, since even reading the sets gives 10000 while it is
  // held.
  ASSERT_EQ(db.Engine().GetFavoriteSets(ids), 10001u);
  db.ReconnectWaiting(100);
  CRKEngine5& engine = db.Engine();
  CRKSQLite other;
  ASSERT_EQ(other.Open(db.Path().GetString(), 1, false, true, true, 0), 0);
  CSQLiteTransaction held(&other, false, u"held", __LINE__);
  ASSERT_TRUE(held.BeginTrans(false, false));
  CRKFavoriteSet set;
  set.Name() = u"New";
  EXPECT_EQ(engine.AddFavoriteSet(&set, 0), 10000u);
  // A failed add leaves the set without an id. The next line gives it an existing one, so that the
  // update is refused for the lock and not for an unknown set.
  EXPECT_EQ(set.Oid(), 0u);
  set.Oid() = ids[0];
  EXPECT_EQ(engine.UpdateFavoriteSet(&set, 0), 10000u);
  EXPECT_EQ(engine.DeleteFavoriteSet(ids[0], 0), 10000u);
  // Starts with one entry to show that the list is emptied even when the call fails.
  std::vector<UINT> none{1};
  EXPECT_EQ(engine.GetFavoriteSets(none), 10000u);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(engine.GetFavoriteSet(ids[0], &set), 10000u);
  EXPECT_TRUE(db.Events({750, 751, 752}).empty());
  // The lock has to be released before reopening, or the reads below would fail as well.
  held.Rollback();
  other.Close();
  db.Reopen();
  ASSERT_EQ(db.Engine().GetFavoriteSets(none), 10001u);
  EXPECT_EQ(none, ids);
  // The refused update carried the name "New" under this id, so the old name shows that nothing of
  // it was written.
  EXPECT_EQ(FavoritesLoaded(db.Engine(), ids[0]).Name(), CString(u"Favorites"));
}

}  // namespace
