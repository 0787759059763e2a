// The collection task on a catalogue whose version chains the test writes
// (1 -> 2 -> 3, 4 -> 5; 6 and 7 alone): each set operation with option 71
// on and off, the memberships afterwards and after Undo, which gives every
// file its own earlier memberships back; the flag and dot cycles, a pin
// changed with the others kept, a toggle when all, some and none are
// members, and files added to and taken out of a rating collection undone.
// A transaction that cannot begin answers false and leaves nothing on the
// undo stack.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "VersionedCatalog.h"
#include "sq/RKSQLiteTesting.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksCollection.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/SQLiteWriteLock.h"
#include "win32/ScopeExit.h"

namespace {

using Collections = CRKCollectionManager;
using Members = std::map<int, std::vector<UINT>>;

// The collections the operations touch, and what each holds before a case.
const std::vector<int> kCollectionIds = {2, 4, 11, 12, 31, 32, 33, 51, 52, 53};
const Members kSeed = {{2, {2, 6}}, {4, {5}},      {11, {1}},    {12, {7}},   {31, {2}},
                       {32, {}},    {33, {5, 6}}, {51, {1, 6}}, {52, {3}},   {53, {1}}};

void SeedCollections(CRKEngine5& engine) {
  for (const auto& [id, files] : kSeed) versionedtest::SetMembers(engine, id, files);
}

Members ReadCollections(CRKEngine5& engine) {
  Members members;
  for (int id : kCollectionIds) members[id] = versionedtest::Members(engine, id);
  return members;
}

// The seed with some collections replaced.
Members With(const Members& changes) {
  Members members = kSeed;
  for (const auto& [id, files] : changes) members[id] = files;
  return members;
}

struct CollectionCase {
  const char* name;
  bool propagate;
  std::function<bool(CRKTaskCollection&)> run;
  Members after;
};

TEST(TaskCollection, EachSetOperationWithAndWithoutVersionsIsUndoneToEveryFilesMemberships) {
  if (!testsupport::InFreshProcess()) return;
  using T = CRKTaskCollection;
  const std::vector<CollectionCase> cases = {
      {"bookmark reaches the chain", true, [](T& t) { return t.SetBookmark({1}, true); }, With({{2, {1, 2, 3, 6}}})},
      {"bookmark without option 71", false, [](T& t) { return t.SetBookmark({1}, true); }, With({{2, {1, 2, 6}}})},
      {"bookmark off for a master", true, [](T& t) { return t.SetBookmark({1, 6}, false); }, With({{2, {}}})},
      {"protection of a master and a lone file", true, [](T& t) { return t.SetProtection({4, 7}, true); },
       With({{4, {4, 5, 7}}})},
      {"flag on with the versions", true, [](T& t) { return t.SetFlag({1, 7}, 11); },
       With({{11, {1, 2, 3, 7}}, {12, {}}})},
      {"flag none", true, [](T& t) { return t.SetFlag({1, 7}, 13); }, With({{11, {}}, {12, {}}})},
      {"dot green over other dots, with the chains", true, [](T& t) { return t.SetDot({1, 4}, 32); },
       With({{31, {}}, {32, {1, 2, 3, 4, 5}}, {33, {6}}})},
      {"dot without option 71", false, [](T& t) { return t.SetDot({1, 4}, 32); },
       With({{32, {1, 4}}})},
      {"no dot", true, [](T& t) { return t.SetDot({5, 6}, 34); }, With({{33, {}}})},
      {"exclusive pin", true, [](T& t) { return t.SetPin({1}, Collections::ePinsGreen, true); },
       With({{51, {6}}, {52, {1, 2, 3}}, {53, {}}})},
      {"every pin off", true, [](T& t) { return t.SetPin({1, 6}, Collections::ePinsClear, true); },
       With({{51, {}}, {52, {}}, {53, {}}})},
      {"a pin on keeps the others, the versions take the same pins", true, [](T& t) { return t.ChangePin({1}, Collections::ePinsGreen, true); },
       With({{51, {1, 2, 3, 6}}, {52, {1, 2, 3}}, {53, {1, 2, 3}}})},
      {"a pin off keeps the others", false, [](T& t) { return t.ChangePin({1}, Collections::ePinsRed, false); },
       With({{51, {6}}})},
      {"the only pin off leaves none", false, [](T& t) { return t.ChangePin({3}, Collections::ePinsGreen, false); },
       With({{52, {}}})},
      {"toggle when some are members adds all", true, [](T& t) { return t.ToggleCollection({1, 6}, 2); },
       With({{2, {1, 2, 3, 6}}})},
      {"toggle when none are members adds all", false, [](T& t) { return t.ToggleCollection({4, 7}, 2); },
       With({{2, {2, 4, 6, 7}}})},
      {"toggle when all are members takes them out", true, [](T& t) { return t.ToggleCollection({6}, 2); },
       With({{2, {2}}})},
      {"toggle a pin when all are members", true, [](T& t) { return t.ToggleCollection({1, 6}, 51); },
       With({{51, {}}})},
  };
  versionedtest::Versioned db;
  ASSERT_TRUE(db.ready);
  CRKEngine5& engine = db.Engine();
  for (const CollectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    versionedtest::SetPropagate(engine, c.propagate);
    SeedCollections(engine);
    ASSERT_EQ(ReadCollections(engine), kSeed);
    CRKTaskCollection task(false);
    ASSERT_TRUE(c.run(task));
    EXPECT_TRUE(task.CanUndo());
    EXPECT_EQ(ReadCollections(engine), c.after);
    ASSERT_TRUE(task.Undo());
    EXPECT_EQ(ReadCollections(engine), kSeed);
  }
  SeedCollections(engine);
  {
    SCOPED_TRACE("empty lists and collections outside every family");
    CRKTaskCollection task(false);
    EXPECT_FALSE(task.SetBookmark({}, true));
    EXPECT_FALSE(task.NextFlag({}, 1));
    EXPECT_FALSE(task.ChangePin({}, Collections::ePinsRed, true));
    EXPECT_FALSE(task.ToggleCollection({}, 2));
    EXPECT_FALSE(task.ToggleCollection({1}, 70));
    EXPECT_FALSE(task.AddFiles(5, {1}));
    EXPECT_FALSE(task.RemoveFiles(10000, {}));
    EXPECT_FALSE(task.CanUndo());
    EXPECT_EQ(ReadCollections(engine), kSeed);
  }
}

// Each step is its own task on the reference file; undone newest first,
// they give the seed back.
TEST(TaskCollection, FlagsAndDotsCycleFromTheReferenceFileAndUndoBackwards) {
  if (!testsupport::InFreshProcess()) return;
  versionedtest::Versioned db;
  ASSERT_TRUE(db.ready);
  CRKEngine5& engine = db.Engine();
  versionedtest::SetPropagate(engine, true);
  SeedCollections(engine);
  const auto flagOf = [&](UINT file) {
    Collections::EType flag = Collections::eTypeFlagNone;
    engine.CollectionManager().GetFileFlag(file, flag);
    return static_cast<int>(flag);
  };
  const auto dotOf = [&](UINT file) {
    Collections::EType dot = Collections::eTypeDotNone;
    engine.CollectionManager().GetFileDot(file, dot);
    return static_cast<int>(dot);
  };
  std::vector<std::unique_ptr<CRKTaskCollection>> done;
  std::vector<int> flags;
  for (int step = 0; step < 4; ++step) {
    done.push_back(std::make_unique<CRKTaskCollection>(false));
    ASSERT_TRUE(done.back()->NextFlag({6, 4}, 6));
    flags.push_back(flagOf(6));
    EXPECT_EQ(flagOf(4), flags.back());
    EXPECT_EQ(flagOf(5), flags.back()) << "the version follows";
  }
  EXPECT_EQ(flags, (std::vector<int>{11, 12, 13, 11}));
  std::vector<int> dots;
  for (int step = 0; step < 5; ++step) {
    done.push_back(std::make_unique<CRKTaskCollection>(false));
    ASSERT_TRUE(done.back()->NextDot({7}, 7));
    dots.push_back(dotOf(7));
  }
  EXPECT_EQ(dots, (std::vector<int>{31, 32, 33, 34, 31}));
  for (auto it = done.rbegin(); it != done.rend(); ++it) ASSERT_TRUE((*it)->Undo());
  EXPECT_EQ(ReadCollections(engine), kSeed);
}

// A rating collection: what is added and taken out, with the versions
// whatever option 71 says, is given back by Undo.
TEST(TaskCollection, FilesAddedToAndRemovedFromARatingCollectionAreUndone) {
  if (!testsupport::InFreshProcess()) return;
  versionedtest::Versioned db;
  ASSERT_TRUE(db.ready);
  CRKEngine5& engine = db.Engine();
  versionedtest::SetPropagate(engine, false);
  const int three = Collections::CollectionForRating(3);
  ASSERT_GE(three, 10000);
  ASSERT_LE(three, 10007);
  versionedtest::SetMembers(engine, three, {5, 7});
  ASSERT_EQ(versionedtest::Members(engine, three), (std::vector<UINT>{5, 7}));
  {
    CRKTaskCollection task(false);
    ASSERT_TRUE(task.AddFiles(three, {4, 6}));
    EXPECT_EQ(versionedtest::Members(engine, three), (std::vector<UINT>{4, 5, 6, 7}));
    EXPECT_EQ(task.RecordedIds()[0], three);
    ASSERT_TRUE(task.Undo());
    EXPECT_EQ(versionedtest::Members(engine, three), (std::vector<UINT>{5, 7}));
  }
  {
    CRKTaskCollection task(false);
    ASSERT_TRUE(task.RemoveFiles(three, {4, 7}));
    EXPECT_EQ(versionedtest::Members(engine, three), (std::vector<UINT>{})) << "4's version 5 leaves with it";
    ASSERT_TRUE(task.Undo());
    EXPECT_EQ(versionedtest::Members(engine, three), (std::vector<UINT>{5, 7}));
  }
}

// Another process holds the write lock: the pin change, whose transaction
// cannot begin, and the bookmark, whose store cannot, answer false; the
// manager drops both at once and nothing changed.
TEST(TaskCollection, ATransactionThatCannotBeginLeavesNothingOnTheStack) {
  if (!testsupport::InFreshProcess()) return;
  versionedtest::Versioned db;
  ASSERT_TRUE(db.ready);
  CRKEngine5& engine = db.Engine();
  versionedtest::SetPropagate(engine, true);
  SeedCollections(engine);
  ASSERT_TRUE(db.program.framed.program.App().StartTaskManagerForTesting());
  CRKTaskManager* manager = db.program.framed.program.App().GetTaskManager();
  ASSERT_NE(manager, nullptr);
  manager->Clear();
  {
    testsupport::SQLiteWriteLock holder(db.program.framed.folder.Posix("tasks.rkd5"),
                                        "INSERT INTO updqueue (oid) VALUES (0)");
    ASSERT_TRUE(holder.Held());
    // The engine waits a fifth of a second for the lock, not the program's fifteen.
    const DWORD busy = plat::sq::SetBusyTimeForTesting(engine.DB(), 200);
    auto restore = plat::MakeScopeExit([&] { plat::sq::SetBusyTimeForTesting(engine.DB(), busy); });
    auto* pin = new CRKTaskCollection(false);
    EXPECT_FALSE(pin->ChangePin({1}, Collections::ePinsGreen, true));
    EXPECT_FALSE(pin->CanUndo());
    manager->Add(pin);
    auto* bookmark = new CRKTaskCollection(false);
    EXPECT_FALSE(bookmark->SetBookmark({7}, true));
    EXPECT_FALSE(bookmark->CanUndo());
    manager->Add(bookmark);
    EXPECT_EQ(manager->UndoQueueLength(), 0u);
  }
  EXPECT_EQ(ReadCollections(engine), kSeed);
}

}  // namespace
