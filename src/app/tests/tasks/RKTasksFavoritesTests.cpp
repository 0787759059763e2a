// The favourites task's store of a changed set over the stored one: the
// copy it keeps is the set as stored before (not the caller's changed
// object), Undo stores that copy back once, and a set that is not stored
// fails without a copy, so the task manager drops the task.
#include <gtest/gtest.h>

#include <vector>

#include "GroupTasksTestSupport.h"
#include "engine/catalog/RKFavorite.h"
#include "src/app/tasks/RKTasksFavorites.h"
#include "testsupport/FreshProcess.h"

namespace {

std::vector<CString> FavoritesNames(CRKEngine5& engine, UINT set) {
  CRKFavoriteSet stored;
  EXPECT_EQ(engine.GetFavoriteSet(set, &stored), 10001u);
  std::vector<CString> names;
  for (const CRKFavorite& favorite : stored.Favorites()) names.push_back(favorite.Data().Name);
  return names;
}

}  // namespace

TEST(TaskFavorites, UpdateFavoriteSetKeepsTheStoredSetForItsUndo) {
  if (!testsupport::InFreshProcess()) return;
  grouptaskstest::Program program(2);
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = program.Engine();
  CRKFavoriteSet set;
  set.Name() = u"Mine";
  CRKFavorite first;
  first.Data().Type = CRKFavorite::eTypeFolder;
  first.Data().Name = u"First";
  first.Data().IDs = {1};
  set.Favorites() = {first};
  ASSERT_EQ(engine.AddFavoriteSet(&set, 0), 10001u);

  CRKFavorite second = first;
  second.Data().Name = u"Second";
  set.Favorites().push_back(second);
  CRKTaskFavorites task(false);
  ASSERT_TRUE(task.UpdateFavoriteSet(&set, 0));
  EXPECT_TRUE(task.CanUndo());
  EXPECT_EQ(FavoritesNames(engine, set.Oid()), (std::vector<CString>{u"First", u"Second"}));
  ASSERT_NE(task.GetSavedSet(), nullptr);
  EXPECT_EQ(task.GetSavedSet()->Favorites().size(), 1u) << "the copy is the stored set, not the caller's";
  EXPECT_TRUE(task.Undo());
  EXPECT_EQ(FavoritesNames(engine, set.Oid()), std::vector<CString>{u"First"});
  EXPECT_FALSE(task.Undo()) << "the copy serves one undo";

  CRKFavoriteSet missing;
  missing.Oid() = set.Oid() + 100;
  CRKTaskFavorites none(false);
  EXPECT_FALSE(none.UpdateFavoriteSet(&missing, 0));
  EXPECT_FALSE(none.CanUndo());
  EXPECT_EQ(none.GetSavedSet(), nullptr);
}
