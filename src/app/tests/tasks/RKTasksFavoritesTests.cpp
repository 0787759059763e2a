// The favourites task on real catalogues: the store of a changed set over
// the stored one keeps the stored set (not the caller's changed object) for
// one Undo; every set operation of one table, run on two sets the test
// writes and undone through the task manager, leaves the stored sets as the
// operation says and then as they were (an added copy of a stored set is
// undone without touching the set it was copied from); a favourite that is
// not in the set fails without reaching the engine. A favourite run on
// three files assigns them to its categories, copies them to its folders
// (stopping at the first folder that cannot be written, whose failure it
// answers), puts them into its collection and applies its metadata
// template, each through an undoable task, and the other action unassigns
// and moves them; a favourite without its target, or a script favourite,
// which finds no script and says so, answers false. An application favourite starts the test's own
// program with the online files' paths in their order, alone when no file
// is online, under the info popup and with the log line; a program that
// cannot start answers false with the error message (naming a shortcut's
// target when it resolves) for an interactive task only.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FileTasksTestSupport.h"
#include "GroupTasksTestSupport.h"
#include "base/VXFileSystemLink.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFavorite.h"
#include "engine/metabase/VXMDTemplate.h"
#include "engine/metabase/VXMDTemplateManager.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/tasks/RKTaskIds.h"
#include "src/app/tasks/RKTasksFavorites.h"
#include "testsupport/ArgumentRecorder.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/LogFile.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ScopedEnv.h"

namespace {

// The names come in stored order, which the callers compare. A read that fails is recorded as a
// test failure without stopping, and the list is then empty.
std::vector<CString> FavoritesNames(CRKEngine5& engine, UINT set) {
  CRKFavoriteSet stored;
  EXPECT_EQ(engine.GetFavoriteSet(set, &stored), 10001u);
  std::vector<CString> names;
  for (const CRKFavorite& favorite : stored.Favorites()) names.push_back(favorite.Data().Name);
  return names;
}

// Which of ids and names counts depends on the type: categories, folders and collections are
// looked up by IDs, while templates, scripts and applications use Names. The defaults are enough
// for favourites that are stored but not run.
CRKFavorite FavoritesMake(const char16_t* name, CRKFavorite::EType type = CRKFavorite::eTypeFolder,
                          std::vector<UINT> ids = {1}, std::vector<CString> names = {}) {
  CRKFavorite favorite;
  favorite.Data().Type = type;
  favorite.Data().Name = name;
  favorite.Data().IDs = std::move(ids);
  favorite.Data().Names = std::move(names);
  return favorite;
}

// The user's sets (not the two histories, not those skipped) in the order
// of their ids, each as "Name[favourite favourite]".
std::string FavoritesStored(CRKEngine5& engine, const std::vector<UINT>& skipped) {
  std::vector<UINT> ids;
  EXPECT_EQ(engine.GetFavoriteSets(ids), 10001u);
  // The expected texts rely on this order: a set added by a case has to come after Clients and
  // Print, as in "Clients[F1 F2 F3] Print[G1] New[N]".
  std::sort(ids.begin(), ids.end());
  std::string text;
  for (UINT id : ids) {
    CRKFavoriteSet set;
    if (std::find(skipped.begin(), skipped.end(), id) != skipped.end()) continue;
    // A set that cannot be read is left out without a failure of its own. It shows up as a name
    // missing from the compared text.
    if (engine.GetFavoriteSet(id, &set) != 10001u || set.IsFolderLRU() || set.IsGroupLRU()) continue;
    std::string favorites;
    for (const CRKFavorite& favorite : set.Favorites())
      favorites += (favorites.empty() ? "" : " ") + plat::ToUtf8(favorite.Data().Name.GetString());
    text += (text.empty() ? "" : " ") + plat::ToUtf8(set.Name().GetString()) + "[" + favorites + "]";
  }
  return text;
}

// Returns a detached copy of the first set with this name, so a case may change it without
// touching the stored one. With no match the failure is recorded and an empty set comes back. The
// cases index into Favorites(), so they need the set to exist.
CRKFavoriteSet FavoritesSetNamed(CRKEngine5& engine, const char16_t* name) {
  std::vector<UINT> ids;
  EXPECT_EQ(engine.GetFavoriteSets(ids), 10001u);
  for (UINT id : ids) {
    CRKFavoriteSet set;
    if (engine.GetFavoriteSet(id, &set) == 10001u && set.Name() == name) return set;
  }
  ADD_FAILURE() << "no set " << plat::ToUtf8(name);
  return CRKFavoriteSet();
}

// The engine puts the new id into the set it is given, and that id is the result. A failed add is
// recorded and does not stop the test.
UINT FavoritesAddSet(CRKEngine5& engine, const char16_t* name, const std::vector<CRKFavorite>& favorites) {
  CRKFavoriteSet set;
  set.Name() = name;
  set.Favorites() = favorites;
  EXPECT_EQ(engine.AddFavoriteSet(&set, 0), 10001u);
  return set.Oid();
}

// Each title id is its own text, so that a case reads back which it got.
std::string FavoritesStrings() {
  std::string strings;
  for (const char* id : {"VXR_TASKMAN_FAVORITES_ADD", "VXR_TASKMAN_FAVORITES_DELETE", "VXR_TASKMAN_FAVORITES_UPDATE",
                         "VXR_TASKMAN_FAVORITES_SET_EMPTY", "VXR_TASKMAN_FAVORITES_SET_DELETE",
                         "VXR_TASKMAN_FAVORITES_SET_ADD", "VXR_TASKMAN_FAVORITES_SET_UPDATE"})
    strings += appevents::String(id, id);
  return strings + appevents::String("VXR_INFOPOPUP_FAV_APPLAUNCH", "Starting {0}");
}

// {0} is the program and {1} the file the favourite names. When the shortcut resolves, {0} is its
// target, as in "Not started: .../no-program from .../Lost.lnk"; otherwise it is the favourite's
// own name, as in "Not started: Recorder from .../Missing.lnk".
std::string FavoritesMessages() {
  return "<msg resid=\"VXR_MSG_FAVS_APP_ERROR\"><m xml:lang=\"x-default\"><cap>Not started: {0} from {1}</cap></m></msg>";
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

  // The caller's object is changed after the store, so it holds two favourites while the stored
  // set holds one. That difference lets the size check below tell which of the two the task saved.
  CRKFavorite second = first;
  second.Data().Name = u"Second";
  set.Favorites().push_back(second);
  CRKTaskFavorites task(false);
  ASSERT_TRUE(task.UpdateFavoriteSet(&set, 0));
  EXPECT_TRUE(task.CanUndo());
  EXPECT_EQ(FavoritesNames(engine, set.Oid()), (std::vector<CString>{u"First", u"Second"}));
  ASSERT_NE(task.GetSavedSet(), nullptr);
  EXPECT_EQ(task.GetSavedSet()->Favorites().size(), 1u) << "the copy is the stored set, not the caller's";
  // The undo writes the saved copy back, so the names go from First, Second to First alone.
  EXPECT_TRUE(task.Undo());
  EXPECT_EQ(FavoritesNames(engine, set.Oid()), std::vector<CString>{u"First"});
  EXPECT_FALSE(task.Undo()) << "the copy serves one undo";

  CRKFavoriteSet missing;
  // An id that no stored set has. With nothing to read there is nothing to save, so the update
  // must answer false and leave no undo behind.
  missing.Oid() = set.Oid() + 100;
  CRKTaskFavorites none(false);
  EXPECT_FALSE(none.UpdateFavoriteSet(&missing, 0));
  EXPECT_FALSE(none.CanUndo());
  EXPECT_EQ(none.GetSavedSet(), nullptr);
}

TEST(TaskFavorites, EachSetOperationIsStoredAndUndoneToTheSetsAsTheyWere) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(2, {}, FavoritesStrings());
  ASSERT_TRUE(program.ready);
  // The manager has to be started before GetTaskManager() is dereferenced below, and the undo of
  // each case runs through it.
  ASSERT_TRUE(program.framed.program.App().StartTaskManagerForTesting());
  CRKTaskManager& manager = *program.framed.program.App().GetTaskManager();
  CRKEngine5& engine = *program.engine;
  // The sets a new catalogue comes with stay out of the comparisons.
  std::vector<UINT> own;
  // These ids must be read before the two sets below are added, or FavoritesStored would skip the
  // test's own sets as well.
  ASSERT_EQ(engine.GetFavoriteSets(own), 10001u);
  FavoritesAddSet(engine, u"Clients", {FavoritesMake(u"F1"), FavoritesMake(u"F2"), FavoritesMake(u"F3")});
  FavoritesAddSet(engine, u"Print", {FavoritesMake(u"G1", CRKFavorite::eTypeGroup)});
  const std::string initial = "Clients[F1 F2 F3] Print[G1]";
  ASSERT_EQ(FavoritesStored(engine, own), initial);

  const CRKFavorite added = FavoritesMake(u"N");
  // Never put into a set, so a search for it in Clients or Print must find nothing.
  const CRKFavorite stranger = FavoritesMake(u"Stranger");
  using Set = CRKFavoriteSet;
  struct Case {
    const char* name;
    // Gets fresh copies of the two stored sets. A case may edit them freely, because the
    // comparison reads the sets from the engine again.
    std::function<bool(CRKTaskFavorites&, Set& clients, Set& print)> run;
    // Serves as the expected answer of the operation and also says whether the task can be undone,
    // holds a saved set and ends on top of the undo list. These always go together here.
    bool done;
    const char* title;
    std::string after;  // the stored sets afterwards
  };
  // A reference favourite that is missing or null is no error for an add: the new favourite goes
  // last, even when asked to go before it. A delete, update or move of a favourite that is not in
  // the set fails instead. The title is set in both outcomes, so failing cases expect one too.
  const Case cases[] = {
      {"add before the second", [&](CRKTaskFavorites& t, Set& c, Set&) {
         // The reference is copied out of the set because the call may change that same vector,
         // and a pointer to one of its elements could then dangle.
         const CRKFavorite second = c.Favorites()[1];
         return t.AddFavorite(&c, added, &second, true, 0);
       }, true, "VXR_TASKMAN_FAVORITES_ADD", "Clients[F1 N F2 F3] Print[G1]"},
      {"add after the second", [&](CRKTaskFavorites& t, Set& c, Set&) {
         const CRKFavorite second = c.Favorites()[1];
         return t.AddFavorite(&c, added, &second, false, 0);
       }, true, "VXR_TASKMAN_FAVORITES_ADD", "Clients[F1 F2 N F3] Print[G1]"},
      {"add after the last", [&](CRKTaskFavorites& t, Set& c, Set&) {
         const CRKFavorite last = c.Favorites()[2];
         return t.AddFavorite(&c, added, &last, false, 0);
       }, true, "VXR_TASKMAN_FAVORITES_ADD", "Clients[F1 F2 F3 N] Print[G1]"},
      {"add before a favourite not in the set",
       [&](CRKTaskFavorites& t, Set& c, Set&) { return t.AddFavorite(&c, added, &stranger, true, 0); }, true,
       "VXR_TASKMAN_FAVORITES_ADD", "Clients[F1 F2 F3 N] Print[G1]"},
      {"add without a reference",
       [&](CRKTaskFavorites& t, Set&, Set& p) { return t.AddFavorite(&p, added, nullptr, true, 0); }, true,
       "VXR_TASKMAN_FAVORITES_ADD", "Clients[F1 F2 F3] Print[G1 N]"},
      {"delete the second", [&](CRKTaskFavorites& t, Set& c, Set&) {
         const CRKFavorite second = c.Favorites()[1];
         return t.DeleteFavorite(&c, second, 0);
       }, true, "VXR_TASKMAN_FAVORITES_DELETE", "Clients[F1 F3] Print[G1]"},
      {"update the second", [&](CRKTaskFavorites& t, Set& c, Set&) {
         // The edited copy has a new name and must still be matched to the stored F2, so the
         // search cannot go by name.
         CRKFavorite second = c.Favorites()[1];
         second.Data().Name = u"F2b";
         return t.UpdateFavorite(&c, second, 0);
       }, true, "VXR_TASKMAN_FAVORITES_UPDATE", "Clients[F1 F2b F3] Print[G1]"},
      {"move the first up", [&](CRKTaskFavorites& t, Set& c, Set&) {
         // A move past the start changes no order but still counts as done: the call answers true
         // and the task can be undone. The move of the last one down below behaves the same way.
         const CRKFavorite first = c.Favorites()[0];
         return t.MoveFavorite(&c, first, true, 0);
       }, true, "VXR_TASKMAN_FAVORITES_UPDATE", initial},
      {"move the last down", [&](CRKTaskFavorites& t, Set& c, Set&) {
         const CRKFavorite last = c.Favorites()[2];
         return t.MoveFavorite(&c, last, false, 0);
       }, true, "VXR_TASKMAN_FAVORITES_UPDATE", initial},
      {"move the second up", [&](CRKTaskFavorites& t, Set& c, Set&) {
         // F1 F2 F3 becomes F2 F1 F3: the favourite changes places with its neighbour.
         const CRKFavorite second = c.Favorites()[1];
         return t.MoveFavorite(&c, second, true, 0);
       }, true, "VXR_TASKMAN_FAVORITES_UPDATE", "Clients[F2 F1 F3] Print[G1]"},
      {"move the second down", [&](CRKTaskFavorites& t, Set& c, Set&) {
         const CRKFavorite second = c.Favorites()[1];
         return t.MoveFavorite(&c, second, false, 0);
       }, true, "VXR_TASKMAN_FAVORITES_UPDATE", "Clients[F1 F3 F2] Print[G1]"},
      {"empty a set", [&](CRKTaskFavorites& t, Set& c, Set&) { return t.EmptyFavoriteSet(&c, 0); }, true,
       "VXR_TASKMAN_FAVORITES_SET_EMPTY", "Clients[] Print[G1]"},
      {"add a set", [&](CRKTaskFavorites& t, Set&, Set&) {
         Set set;
         set.Name() = u"New";
         set.Favorites() = {added};
         return t.AddFavoriteSet(&set, 0);
       }, true, "VXR_TASKMAN_FAVORITES_SET_ADD", initial + " New[N]"},
      {"add a copy of a stored set, which holds that set's id", [&](CRKTaskFavorites& t, Set&, Set& p) {
         // The copy still carries the id of Print. The add has to store it under an id of its own,
         // and the undo has to delete that new set. An undo by the old id would remove Print and
         // leave Copy.
         Set copy = p;
         copy.Name() = u"Copy";
         return t.AddFavoriteSet(&copy, 0);
       }, true, "VXR_TASKMAN_FAVORITES_SET_ADD", initial + " Copy[G1]"},
      {"update a set", [&](CRKTaskFavorites& t, Set& c, Set&) {
         // Both the name and the list change, F3 being dropped, so the undo has to restore the two
         // together.
         c.Name() = u"Customers";
         c.Favorites().pop_back();
         return t.UpdateFavoriteSet(&c, 0);
       }, true, "VXR_TASKMAN_FAVORITES_SET_UPDATE", "Customers[F1 F2] Print[G1]"},
      {"delete a set", [&](CRKTaskFavorites& t, Set&, Set& p) { return t.DeleteFavoriteSet(&p, 0); }, true,
       "VXR_TASKMAN_FAVORITES_SET_DELETE", "Clients[F1 F2 F3]"},
      // The caller's set is renamed first: a store of it would show.
      {"delete a favourite not in the set", [&](CRKTaskFavorites& t, Set& c, Set&) {
         c.Name() = u"Renamed";
         return t.DeleteFavorite(&c, stranger, 0);
       }, false, "VXR_TASKMAN_FAVORITES_DELETE", initial},
      {"update a favourite not in the set", [&](CRKTaskFavorites& t, Set& c, Set&) {
         c.Name() = u"Renamed";
         return t.UpdateFavorite(&c, stranger, 0);
       }, false, "VXR_TASKMAN_FAVORITES_UPDATE", initial},
      {"move a favourite not in the set", [&](CRKTaskFavorites& t, Set& c, Set&) {
         c.Name() = u"Renamed";
         return t.MoveFavorite(&c, stranger, true, 0);
       }, false, "VXR_TASKMAN_FAVORITES_UPDATE", initial},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Looked up by name and read anew for each case, because the previous case has changed its
    // copies and its undo has rewritten the stored sets.
    Set clients = FavoritesSetNamed(engine, u"Clients");
    Set print = FavoritesSetNamed(engine, u"Print");
    // Allocated with new because the manager takes the task over in Add below. The checks on the
    // task come before that, and the pointer is not used afterwards.
    auto* task = new CRKTaskFavorites(true);
    EXPECT_EQ(c.run(*task, clients, print), c.done);
    EXPECT_EQ(task->CanUndo(), c.done);
    EXPECT_EQ(task->GetSavedSet() != nullptr, c.done);
    EXPECT_EQ(plat::ToUtf8(task->Name().GetString()), c.title);
    EXPECT_EQ(FavoritesStored(engine, own), c.after);
    manager.Add(task);
    // The manager is cleared at the end of each case, so a favourites task on top can only be the
    // one just added. A failed operation must not offer an undo.
    EXPECT_EQ(manager.IsUndoTop(rktask::kIdFavorites), c.done);
    if (c.done) EXPECT_TRUE(manager.Undo());
    // Checked for failed cases too, where no undo ran and the stored sets must never have changed.
    EXPECT_EQ(FavoritesStored(engine, own), initial) << "after the undo";
    // Whatever a case did, the next starts from the sets as written.
    manager.Clear();
  }
}

// ---- running favourites on files on disk

namespace {

// The program around its frame with the task manager, over a catalogue
// whose folders and files the test writes on disk, lent to the application.
struct FavoritesProgram {
  // The application works on the engine of db, not one it opened itself. The update queue is
  // switched off so that its workers do not touch the files while the test compares them.
  FavoritesProgram() : framed(taskstest::Strings() + FavoritesStrings(), taskstest::Messages() + FavoritesMessages()) {
    ready = framed.ready && framed.program.App().StartTaskManagerForTesting();
    framed.program.App().LendEngineForTesting(&db.Engine());
    db.Engine().UpdateQueue().Enable(false);
  }
  // Runs before the members are destroyed, so the application lets go of the engine while both
  // still exist.
  ~FavoritesProgram() { framed.program.App().LendEngineForTesting(nullptr); }
  CRKEngine5& Engine() { return db.Engine(); }
  CRKTaskManager& Manager() { return *framed.program.App().GetTaskManager(); }
  std::string Said(const std::function<void()>& calls) { return appevents::Said(framed.folder, calls); }

  // Must stay declared before framed: members are destroyed in reverse order, so the engine
  // outlives the application that borrowed it.
  fileoptest::FileOpDatabase db;
  appevents::Framed framed;
  bool ready = false;
};

// Takes a copy to sort, so the caller's list keeps its order.
std::vector<UINT> FavoritesSorted(std::vector<UINT> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace

TEST(TaskFavorites, AFavoriteRunsOnTheFilesByItsKindAndAnswersWhatWasDone) {
  if (!testsupport::InFreshProcess()) return;
  // The copy's error message is answered OK.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1,1,1");
  FavoritesProgram program;
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = program.Engine();
  CRKTaskManager& manager = program.Manager();
  const UINT shoot = program.db.AddFolder("shoot");
  // The ids are expected to rise in this order, since the list is compared as it stands with
  // sorted members below.
  const std::vector<UINT> files = {program.db.AddFile(shoot, "shoot/a.jpg", "a"),
                                   program.db.AddFile(shoot, "shoot/b.jpg", "b"),
                                   program.db.AddFile(shoot, "shoot/c.jpg", "c")};

  {
    SCOPED_TRACE("categories");
    const UINT printing = grouptaskstest::Add(engine, u"Printing", 0);
    const UINT client = grouptaskstest::Add(engine, u"Client", 0);
    const CRKFavorite categories = FavoritesMake(u"Print", CRKFavorite::eTypeGroup, {printing, client});
    // The second argument picks the action: true assigns, copies or applies, and false does the
    // opposite or moves. No task is passed in or returned, so the work is checked through the
    // manager's undo list.
    EXPECT_TRUE(CRKTaskFavorites::ApplyFavorite(files, true, categories, nullptr));
    std::vector<UINT> members;
    for (UINT category : {printing, client}) {
      ASSERT_EQ(engine.GetGroupFiles(category, members), 10001u);
      EXPECT_EQ(FavoritesSorted(members), files);
    }
    // The task on top is the one for groups, not for favourites: running a favourite hands the
    // work to the task of its kind, which brings its own undo.
    EXPECT_TRUE(manager.IsUndoTop(rktask::kIdGroup));
    EXPECT_TRUE(manager.Undo());
    ASSERT_EQ(engine.GetGroupFiles(printing, members), 10001u);
    EXPECT_TRUE(members.empty());
    // The other action takes the files out again.
    ASSERT_TRUE(CRKTaskFavorites::ApplyFavorite(files, true, categories, nullptr));
    EXPECT_TRUE(CRKTaskFavorites::ApplyFavorite({files[0], files[2]}, false, categories, nullptr));
    ASSERT_EQ(engine.GetGroupFiles(client, members), 10001u);
    // Files a and c were taken out of the three, which leaves b.
    EXPECT_EQ(members, std::vector<UINT>{files[1]});
    EXPECT_FALSE(CRKTaskFavorites::ApplyFavorite(files, true, FavoritesMake(u"None", CRKFavorite::eTypeGroup, {}),
                                                 nullptr));
  }
  {
    SCOPED_TRACE("collection");
    // A collection favourite holds the collection type in its IDs, here the bookmarks, rather than
    // the id of a stored object.
    const CRKFavorite bookmarks = FavoritesMake(u"Keep", CRKFavorite::eTypeCollection,
                                                {static_cast<UINT>(CRKCollectionManager::eTypeBookmarks)});
    EXPECT_TRUE(CRKTaskFavorites::ApplyFavorite(files, true, bookmarks, nullptr));
    for (UINT file : files) EXPECT_TRUE(engine.CollectionManager().GetFileBookmark(file)) << file;
    EXPECT_TRUE(manager.IsUndoTop(rktask::kIdCollection));
    EXPECT_TRUE(manager.Undo());
    for (UINT file : files) EXPECT_FALSE(engine.CollectionManager().GetFileBookmark(file)) << file;
    EXPECT_FALSE(CRKTaskFavorites::ApplyFavorite(files, true, FavoritesMake(u"None", CRKFavorite::eTypeCollection, {}),
                                                 nullptr));
  }
  {
    SCOPED_TRACE("metadata template");
    VXMDTemplate tmpl;
    tmpl.Name() = u"Shoot";
    VXMDTemplate::SDataItem dot;
    dot.Type = VXMDTemplate::SDataItem::eTypeDotBlue;
    dot.Number = 1;
    tmpl.SetItem(dot);
    ASSERT_TRUE(engine.MDTemplateManager().SetTemplate(tmpl, true));
    // A template favourite refers to its template by the text id in Names and leaves IDs empty.
    // The name "Shoot" shared by both plays no part in the lookup.
    const CRKFavorite shootTemplate = FavoritesMake(u"Shoot", CRKFavorite::eTypeMDTemplate, {}, {tmpl.ID()});
    EXPECT_TRUE(CRKTaskFavorites::ApplyFavorite(files, true, shootTemplate, nullptr));
    const auto blueDot = [&](UINT file) {
      // Starts as no dot, so a file whose dot cannot be read counts as not blue.
      CRKCollectionManager::EType colour = CRKCollectionManager::eTypeDotNone;
      engine.CollectionManager().GetFileDot(file, colour);
      return colour == CRKCollectionManager::eTypeDotBlue;
    };
    for (UINT file : files) EXPECT_TRUE(blueDot(file)) << file;
    EXPECT_TRUE(manager.IsUndoTop(rktask::kIdMDTemplate));
    EXPECT_TRUE(manager.Undo());
    for (UINT file : files) EXPECT_FALSE(blueDot(file)) << file;
    EXPECT_FALSE(CRKTaskFavorites::ApplyFavorite(
        files, true, FavoritesMake(u"Unknown", CRKFavorite::eTypeMDTemplate, {}, {u"no such template"}), nullptr));
  }
  {
    SCOPED_TRACE("script");
    // The answer alone would not tell why it failed, so the log is checked for the script's name
    // as well.
    EXPECT_FALSE(CRKTaskFavorites::ApplyFavorite(
        files, true, FavoritesMake(u"Script", CRKFavorite::eTypeScript, {}, {u"Contact sheet"}), nullptr));
    EXPECT_NE(program.framed.program.LogText().find("The favorite's script \"Contact sheet\" is not found."),
              std::string::npos);
  }
  {
    SCOPED_TRACE("folders");
    const UINT first = program.db.AddFolder("first");
    const UINT blocked = program.db.AddFolder("blocked");
    const UINT third = program.db.AddFolder("third");
    // Nothing can be written below a name that a plain file holds, not even by root.
    std::filesystem::remove(program.db.Folder().Posix("blocked"));
    program.db.Folder().Write("blocked", "a file");
    // The blocked folder stands in the middle on purpose: the one before it shows that finished
    // copies stay, and the one after it that the run stopped.
    const CRKFavorite folders = FavoritesMake(u"Copies", CRKFavorite::eTypeFolder, {first, blocked, third});
    bool copied = true;
    program.Said([&] { copied = CRKTaskFavorites::ApplyFavorite(files, true, folders, nullptr); });
    // False although the first folder was filled: one folder that fails decides the answer for the
    // whole favourite.
    EXPECT_FALSE(copied);
    EXPECT_EQ(program.db.Disk("first"), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(program.db.Disk("third"), std::vector<std::string>{}) << "the folders after the failing one are not tried";
    // Shows that the third folder can be written, so it was empty above because the run stopped
    // and not because of the folder itself.
    const CRKFavorite reachable = FavoritesMake(u"Copies", CRKFavorite::eTypeFolder, {third});
    EXPECT_TRUE(CRKTaskFavorites::ApplyFavorite(files, true, reachable, nullptr));
    EXPECT_EQ(program.db.Disk("third"), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
    // The other action moves them, records and all.
    const UINT last = program.db.AddFolder("last");
    // This comes last because it empties the shoot folder, which the copies above still read from.
    EXPECT_TRUE(CRKTaskFavorites::ApplyFavorite(files, false, FavoritesMake(u"Away", CRKFavorite::eTypeFolder, {last}),
                                                nullptr));
    EXPECT_EQ(program.db.Disk("shoot"), std::vector<std::string>{});
    EXPECT_EQ(program.db.Disk("last"), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
    // The files keep their ids and change their folder, so the move updated the records rather
    // than adding new ones.
    for (UINT file : files) EXPECT_EQ(engine.GetFileFolder(file), last) << file;
  }
}

TEST(TaskFavorites, AnApplicationStartsWithTheOnlineFilesInOrderOrAloneAndAFailureIsToldWhenInteractive) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1");
  FavoritesProgram program;
  ASSERT_TRUE(program.ready);
  // The named objects of this test are those of a session of its own.
  const testsupport::TestFolder& dir = program.db.Folder();
  testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", dir.Posix().c_str());
  testsupport::WriteArgumentRecorder(dir);
  // The favourite points to a shortcut and not to the recorder itself, so a launch also covers
  // running a program through its link.
  VXFileSystemLink link;
  VXFileSystemLink::SData data;
  data.m_strPath = CString(dir.Win(u"recorder").c_str());
  ASSERT_TRUE(link.Create(data) && link.Save(CString(dir.Win(u"Recorder.lnk").c_str())));
  const UINT shoot = program.db.AddFolder("shoot");
  // The space in the name checks that a path arrives as one argument and is not split in two.
  const UINT second = program.db.AddFile(shoot, "shoot/second picture.jpg");
  const UINT offline = program.db.AddFile(shoot, "shoot/gone.jpg");
  const UINT first = program.db.AddFile(shoot, "shoot/first.jpg");
  // The record stays in the catalogue while the file is gone from disk, which makes this file
  // offline.
  std::filesystem::remove(dir.Posix("shoot/gone.jpg"));
  const CRKFavorite recorder =
      FavoritesMake(u"Recorder", CRKFavorite::eTypeApplication, {}, {CString(dir.Win(u"Recorder.lnk").c_str())});
  // Starts the recorder and returns the arguments it saw. The args file of the previous start is
  // removed first, or the wait could end on old arguments. The wait is needed because the program
  // runs on its own after the call returns. A failed start gives "-", which cannot be mistaken for
  // the single empty line of a start without files.
  const auto launched = [&](const std::vector<UINT>& files) {
    std::filesystem::remove(dir.Posix("args"));
    CRKTaskFavorites task(true);
    const bool started = task.LaunchApplication(recorder, files);
    EXPECT_FALSE(task.CanUndo());
    EXPECT_TRUE(testsupport::Eventually([&] { return dir.Exists("args"); }));
    return started && dir.Exists("args") ? testsupport::RecordedArguments(dir) : std::vector<std::string>{"-"};
  };

  // The offline file is dropped and the others keep the order of the call. Sorting by name would
  // put first.jpg ahead of "second picture.jpg".
  EXPECT_EQ(launched({second, offline, first}),
            (std::vector<std::string>{dir.Posix("shoot/second picture.jpg"), dir.Posix("shoot/first.jpg")}));
  CRKInfoPopupManager& popups = *program.framed.frame.GetInfoPopupManager();
  EXPECT_TRUE(popups.WasShown(u"VXR_INFOPOPUP_FAV_APPLAUNCH"));
  EXPECT_EQ(popups.GetLastDisplayTime(), 10000u);
  EXPECT_TRUE(popups.GetOpenKey().IsEmpty()) << "the popup closes after the launch";
  const std::string log = testsupport::LogFileAsUtf8(dir.Posix("engine.log"));
  const size_t line = log.find("Launching process launcher");
  ASSERT_NE(line, std::string::npos);
  // The log shows the paths as the system names them.
  EXPECT_EQ(log.substr(line, log.find("  '", line) - line),
            "Launching process launcher " + testsupport::OwnProgramFolder() + "/RKPL5 with: " +
                dir.Posix("Recorder.lnk") + " and 2 file names.");
  // ApplyFavorite is called directly here, without the helper, so the old args file has to be
  // removed by hand.
  std::filesystem::remove(dir.Posix("args"));
  EXPECT_TRUE(CRKTaskFavorites::ApplyFavorite({first}, true, recorder, nullptr)) << "an application favourite";
  ASSERT_TRUE(testsupport::Eventually([&] { return dir.Exists("args"); }));
  EXPECT_EQ(testsupport::RecordedArguments(dir), std::vector<std::string>{dir.Posix("shoot/first.jpg")});
  // Started alone, the recorder writes one empty line.
  EXPECT_EQ(launched({offline}), std::vector<std::string>{""});
  EXPECT_EQ(launched({}), std::vector<std::string>{""});
  // Four starts: the three files, ApplyFavorite with one, the offline file alone and the empty
  // list. Each adds one line.
  EXPECT_EQ(dir.Read("runs"), "run\nrun\nrun\nrun\n");

  // The favourite names a shortcut that is not there, or one whose program is not.
  VXFileSystemLink::SData lost;
  // The link is valid and resolves, but nothing exists at its target. This is the case where the
  // message can name the program instead of the favourite.
  lost.m_strPath = CString(dir.Win(u"no-program").c_str());
  VXFileSystemLink lostLink;
  ASSERT_TRUE(lostLink.Create(lost) && lostLink.Save(CString(dir.Win(u"Lost.lnk").c_str())));
  struct Case {
    const char* name;
    const char16_t* application;
    bool interactive;
    std::string said;
  };
  // The message names the shortcut and its program by their POSIX paths.
  const Case cases[] = {
      {"no shortcut", u"Missing.lnk", true, "Not started: Recorder from " + dir.Posix("Missing.lnk") + " -> 1\n"},
      {"a shortcut to no program", u"Lost.lnk", true,
       "Not started: " + dir.Posix("no-program") + " from " + dir.Posix("Lost.lnk") + " -> 1\n"},
      {"not interactive", u"Missing.lnk", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CRKFavorite missing =
        FavoritesMake(u"Recorder", CRKFavorite::eTypeApplication, {}, {CString(dir.Win(c.application).c_str())});
    // Starts as true so that the check below fails if the call never sets it.
    bool started = true;
    const std::string said = program.Said([&] {
      CRKTaskFavorites task(c.interactive);
      started = task.LaunchApplication(missing, {first});
    });
    EXPECT_FALSE(started);
    // Cuts the message box prefix at the first ": " and leaves later ones alone, so "Not started:
    // ..." stays whole. When nothing was shown there is no such mark and the empty text is
    // compared as it is.
    const size_t text = said.find(": ");
    EXPECT_EQ(text == std::string::npos ? said : said.substr(text + 2), c.said);
  }
  // Still the four lines from before, so no failing case started the recorder.
  EXPECT_EQ(dir.Read("runs"), "run\nrun\nrun\nrun\n");
}
