// The rating and label tasks on a catalogue whose version chains the test
// writes (1 -> 2 -> 3, 4 -> 5; 6 and 7 alone): one table per family of
// operation, option 71 on and off, the values and the write-back state
// afterwards and after Undo, which gives each file its own earlier value
// and takes the write-back state off only the files that did not have it;
// only an interactive task shows the busy state.
// A transaction that cannot begin (another connection holds the write
// lock) answers false and leaves no task on the undo stack, and an Undo
// that cannot begin fails and empties the stack. An operation whose undo
// record cannot be made whole writes nothing and answers false.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "VersionedCatalog.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "sq/RKSQLiteTesting.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksMetabase.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/SQLiteWriteLock.h"
#include "win32/ScopeExit.h"
#include "win32/TextConv.h"

namespace {

using versionedtest::kAll;

// No rating stored for the file.
constexpr double N = -9;
using Ratings = std::vector<double>;
using Labels = std::vector<std::string>;

// Ratings of files 1..7 and the files pending write-back before each case.
const Ratings kSeedRatings = {2, N, 4, 1, 5, 0, 3};
// File 3 sits at the end of a chain and file 7 stands alone, so the cases cover files already
// pending both as versions that are written through the chain and as files named in the call.
const std::vector<UINT> kSeedPending = {3, 7};

// Removes rating and label rows with one SQL statement that goes past the metabase's own setters.
// The value cache is dropped afterwards, since values cached before the delete would no longer
// match the table.
void MetabaseClearValues(CRKEngine5& engine) {
  VXMetabase& metabase = engine.Metabase();
  CString sql;
  sql.Format(u"DELETE FROM md_tag_data WHERE tag_oid IN (%u,%u)", metabase.GetTagOid(mbslot::kRating),
             metabase.GetTagOid(mbslot::kLabel));
  // A fatal assertion in a helper ends only the helper, and the calling test carries on. The case
  // loops therefore compare the values read back with the seed before they run an operation.
  ASSERT_EQ(engine.DB().Execute(sql.GetString()), 0);
  metabase.ValueCacheRemove(kAll);
}

// Clears pending state and file flags for all files, then marks files 3 and 7. The seed helpers
// call it last, so that marks left by writing the seed values are replaced by this known state.
void MetabaseSetPending(CRKEngine5& engine) {
  engine.ResetFilePending(kAll, true);
  engine.Metabase().ResetFileFlags(kAll, false);
  engine.SetFilePending(kSeedPending, true);
  ASSERT_EQ(versionedtest::WriteBackPending(engine), kSeedPending);
}

// Rating of file id is entry id - 1. File 2 is skipped and ends up with no stored value, which
// differs from file 6, whose 0 is really written.
void SeedRatings(CRKEngine5& engine) {
  MetabaseClearValues(engine);
  for (UINT id : kAll) {
    if (kSeedRatings[id - 1] == N) continue;
    ASSERT_TRUE(engine.Metabase().SetRating(id, kSeedRatings[id - 1]));
  }
  MetabaseSetPending(engine);
}

// Gives the ratings in the order of kAll, with N for a file the engine returned nothing for, so
// the result can be compared entry by entry with a case's expectation.
Ratings ReadRatings(CRKEngine5& engine) {
  std::map<UINT, double> stored;
  EXPECT_TRUE(engine.Metabase().GetFileRatings(kAll, stored));
  Ratings ratings;
  // The count is tested before the map is indexed: operator[] would insert a 0 for a missing file,
  // and an unrated file would read as one rated 0.
  for (UINT id : kAll) ratings.push_back(stored.count(id) ? stored[id] : N);
  return ratings;
}

// Undo gives a file that had no rating the rating 0, which reads the same.
Ratings Unrated(Ratings ratings) {
  // Works on its own copy of the list. The seed {2, N, 4, 1, 5, 0, 3} becomes {2, 0, 4, 1, 5, 0,
  // 3}; the comparison with N is exact because -9 has an exact double representation.
  for (double& r : ratings)
    if (r == N) r = 0;
  return ratings;
}

// The pending files a change leaves: those pending before and every one
// whose value changed.
template <typename Values>
std::vector<UINT> PendingAfter(const Values& before, const Values& after) {
  // Traced for "set reaches the chain": files 1 and 2 change to 4 while file 3 already has it, so
  // {3, 7} grows to {3, 7, 1, 2} and comes out as {1, 2, 3, 7}.
  std::vector<UINT> pending = kSeedPending;
  for (UINT id : kAll)
    if (before[id - 1] != after[id - 1]) pending.push_back(id);
  // std::unique drops only equal neighbours, so the list has to be sorted first. When files 6 and
  // 7 change, {3, 7, 6, 7} sorts to {3, 6, 7, 7} and ends as {3, 6, 7}; the sorted order is also
  // what the comparison expects.
  std::sort(pending.begin(), pending.end());
  pending.erase(std::unique(pending.begin(), pending.end()), pending.end());
  return pending;
}

struct RatingCase {
  const char* name;
  // State of option 71 for the case: whether a change to a file also goes to the later versions in
  // its chain.
  bool propagate;
  // Runs one operation on the task it is given and passes on that operation's answer, which the
  // loop requires to be true even where no value changes.
  std::function<bool(CRKTaskMetabaseRating&)> run;
  Ratings after;
};

// Runs the whole table on one catalogue. A case starts from reseeded values and a new task, so a
// row can be added or moved without affecting the others.
TEST(TaskMetabaseRating, EachOperationWithAndWithoutVersionsIsUndoneToEveryFilesOwnValue) {
  if (!testsupport::InFreshProcess()) return;
  using T = CRKTaskMetabaseRating;
  // Stepping works on the named file and hands its result down: file 4 goes from 1 to 2, and
  // version 5 takes that 2 although it held 5. Toggling first compares the named files: 3 and 7
  // hold 4 and 3, so both are set to 3, while file 1 alone already holds 2 and is cleared to 0
  // together with 2 and 3.
  const std::vector<RatingCase> cases = {
      {"set reaches the chain", true, [](T& t) { return t.SetRating({1}, 4); }, {4, 4, 4, 1, 5, 0, 3}},
      {"set without option 71", false, [](T& t) { return t.SetRating({1}, 4); }, {4, N, 4, 1, 5, 0, 3}},
      {"set on files without versions", true, [](T& t) { return t.SetRating({6, 7}, 1); }, {2, N, 4, 1, 5, 1, 1}},
      {"set 0 on a master and a lone file", true, [](T& t) { return t.SetRating({4, 6}, 0); }, {2, N, 4, 0, 0, 0, 3}},
      {"up steps the file, its version takes the value", true, [](T& t) { return t.AdjustRating({4}, true); },
       {2, N, 4, 2, 2, 0, 3}},
      {"down steps the file and its version", true, [](T& t) { return t.AdjustRating({4}, false); },
       {2, N, 4, 0, 0, 0, 3}},
      {"up at 5 stays 5", true, [](T& t) { return t.AdjustRating({5}, true); }, {2, N, 4, 1, 5, 0, 3}},
      {"down at 0 stays 0", true, [](T& t) { return t.AdjustRating({6}, false); }, {2, N, 4, 1, 5, 0, 3}},
      {"up without rating gives 1 and reaches the version", true, [](T& t) { return t.AdjustRating({2}, true); },
       {2, 1, 1, 1, 5, 0, 3}},
      {"down without rating leaves the file unrated", true, [](T& t) { return t.AdjustRating({2}, false); },
       {2, N, 4, 1, 5, 0, 3}},
      {"up without option 71 leaves the versions", false, [](T& t) { return t.AdjustRating({1, 2}, true); },
       {3, 1, 4, 1, 5, 0, 3}},
      {"toggle where one file differs sets all and the chain", true,
       [](T& t) { return t.ToggleRating({3, 7}, 3); }, {2, N, 3, 1, 5, 0, 3}},
      {"toggle where every file has it clears them", true, [](T& t) { return t.ToggleRating({1}, 2); },
       {0, 0, 0, 1, 5, 0, 3}},
      {"toggle on a mixed master and version", true, [](T& t) { return t.ToggleRating({4, 5}, 1); },
       {2, N, 4, 1, 1, 0, 3}},
      {"toggle without option 71", false, [](T& t) { return t.ToggleRating({1}, 2); }, {0, N, 4, 1, 5, 0, 3}},
  };
  versionedtest::Versioned db;
  ASSERT_TRUE(db.ready);
  CRKEngine5& engine = db.Engine();
  // Hidden once before the loop, so the check after it covers every scripted task of the table
  // together.
  taskstest::HideBusyPane(db.program.Frame());
  for (const RatingCase& c : cases) {
    SCOPED_TRACE(c.name);
    versionedtest::SetPropagate(engine, c.propagate);
    SeedRatings(engine);
    ASSERT_EQ(ReadRatings(engine), kSeedRatings);
    CRKTaskMetabaseRating task(false);
    ASSERT_TRUE(c.run(task));
    // Expected also for cases such as "up at 5 stays 5": an operation that answered true can be
    // undone even if it left the values as they were.
    EXPECT_TRUE(task.CanUndo());
    EXPECT_EQ(ReadRatings(engine), c.after);
    // The raw ratings are compared here, so going from N to 0 counts as a change. Clearing file 1
    // therefore also makes file 2 pending.
    EXPECT_EQ(versionedtest::WriteBackPending(engine), PendingAfter(kSeedRatings, c.after));
    ASSERT_TRUE(task.Undo());
    // Both sides are normalised because file 2 reads 0 after the undo of a case that wrote it, but
    // still N after a case that did not touch it.
    EXPECT_EQ(Unrated(ReadRatings(engine)), Unrated(kSeedRatings));
    EXPECT_EQ(versionedtest::WriteBackPending(engine), kSeedPending);
  }
  EXPECT_FALSE(taskstest::BusyPaneShown(db.program.Frame())) << "a script's task shows no busy state";
  // The last row of the table ran with the option off, so it is switched on again before the
  // remaining blocks.
  versionedtest::SetPropagate(engine, true);
  SeedRatings(engine);
  {
    SCOPED_TRACE("an interactive task is busy while it works");
    CRKTaskMetabaseRating task(true);
    ASSERT_TRUE(task.SetRating({6}, 5));
    EXPECT_TRUE(taskstest::BusyPaneShown(db.program.Frame()));
    // The busy count is back at 0 although the pane was shown, so the task ended the busy state it
    // had begun.
    EXPECT_EQ(db.program.Frame().GetBusyCount(), 0);
    ASSERT_TRUE(task.Undo());
    // Compared without Unrated, because the task touched only file 6, whose earlier rating was a
    // stored 0, and file 2 still has no value.
    EXPECT_EQ(ReadRatings(engine), kSeedRatings);
  }
  {
    SCOPED_TRACE("an empty list");
    // One task object serves the three refused calls; after them it must still hold nothing that
    // could be undone.
    CRKTaskMetabaseRating task(false);
    EXPECT_FALSE(task.SetRating({}, 3));
    EXPECT_FALSE(task.AdjustRating({}, true));
    EXPECT_FALSE(task.ToggleRating({}, 3));
    EXPECT_FALSE(task.CanUndo());
    EXPECT_EQ(ReadRatings(engine), kSeedRatings);
  }
}

// Labels of files 1..7: the engine's first, second and last definitions,
// one that is no definition, and none.
struct LabelCase {
  const char* name;
  bool propagate;
  std::function<bool(CRKTaskMetabaseLabel&)> run;
  // Expected labels of files 1 to 7 as UTF-8; an empty string stands for no label.
  Labels after;
};

// Takes the seed as a parameter because the label names come from the engine at run time. Files
// with an empty entry get no row, and the pending state is set last, as for the ratings.
void SeedLabels(CRKEngine5& engine, const Labels& labels) {
  MetabaseClearValues(engine);
  for (UINT id : kAll) {
    if (labels[id - 1].empty()) continue;
    ASSERT_TRUE(engine.Metabase().SetLabel(id, CString(plat::FromUtf8(labels[id - 1]).c_str())));
  }
  MetabaseSetPending(engine);
}

// A missing label and a stored empty one both read as an empty string. The comparison after Undo
// therefore needs no counterpart to Unrated.
Labels ReadLabels(CRKEngine5& engine) {
  std::map<UINT, CString> stored;
  EXPECT_TRUE(engine.Metabase().GetFileLabels(kAll, stored));
  Labels labels;
  for (UINT id : kAll) labels.push_back(stored.count(id) ? plat::ToUtf8(std::u16string(stored[id].GetString())) : std::string());
  return labels;
}

TEST(TaskMetabaseLabel, EachOperationWithAndWithoutVersionsIsUndoneToEveryFilesOwnLabel) {
  if (!testsupport::InFreshProcess()) return;
  versionedtest::Versioned db;
  ASSERT_TRUE(db.ready);
  CRKEngine5& engine = db.Engine();
  const std::vector<CRKEngine5::SLabelDef>& defs = engine.XMPGetLabelDefs();
  // Three definitions are the least that keep first, second and last at different places, which
  // the wrapping and stepping cases rely on.
  ASSERT_GE(defs.size(), 3u);
  const std::string first = plat::ToUtf8(std::u16string(defs.front().Name.GetString()));
  const std::string second = plat::ToUtf8(std::u16string(defs[1].Name.GetString()));
  const std::string last = plat::ToUtf8(std::u16string(defs.back().Name.GetString()));
  const std::string other = "Not a definition";
  // Files 1 and 7 share a label so that a toggle can find it on both, file 3 differs from them,
  // file 4 has an unknown name, and files 2 and 6 have none.
  const Labels seed = {first, "", second, other, last, "", first};
  using T = CRKTaskMetabaseLabel;
  const CString secondText = defs[1].Name;
  const UINT size = static_cast<UINT>(defs.size());
  // Stepping wraps: file 5 goes forward from the last definition to the first, file 1 backward
  // from the first to the last. Without a label both directions give the first. An unknown name
  // stays, yet the call answers true. The lambdas hold secondText and size by reference, so both
  // must outlive the loop.
  const std::vector<LabelCase> cases = {
      {"set reaches the chain", true, [&](T& t) { return t.SetLabel({1}, secondText); },
       {second, second, second, other, last, "", first}},
      {"set without option 71", false, [&](T& t) { return t.SetLabel({1}, secondText); },
       {second, "", second, other, last, "", first}},
      {"set empty clears a master and its version", true, [&](T& t) { return t.SetLabel({4}, CString()); },
       {first, "", second, "", "", "", first}},
      {"toggle where every file has it clears them and the chain", true, [&](T& t) { return t.ToggleLabel({1, 7}, 0); },
       {"", "", "", other, last, "", ""}},
      {"toggle where one file differs sets all", true, [&](T& t) { return t.ToggleLabel({1, 3}, 0); },
       {first, first, first, other, last, "", first}},
      {"toggle without option 71", false, [&](T& t) { return t.ToggleLabel({6}, size - 1); },
       {first, "", second, other, last, last, first}},
      {"forward from the last wraps to the first", true, [&](T& t) { return t.AdjustLabel({5}, true); },
       {first, "", second, other, first, "", first}},
      {"backward from the first wraps to the last, with the chain", true,
       [&](T& t) { return t.AdjustLabel({1}, false); }, {last, last, last, other, last, "", first}},
      {"a label that is no definition stays", true, [&](T& t) { return t.AdjustLabel({4}, true); }, seed},
      {"a file without label gets the first, its version too", true, [&](T& t) { return t.AdjustLabel({2}, false); },
       {first, first, first, other, last, "", first}},
      {"forward without option 71", false, [&](T& t) { return t.AdjustLabel({1, 6}, true); },
       {second, "", second, other, last, first, first}},
  };
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.name);
    versionedtest::SetPropagate(engine, c.propagate);
    SeedLabels(engine, seed);
    ASSERT_EQ(ReadLabels(engine), seed);
    CRKTaskMetabaseLabel task(false);
    ASSERT_TRUE(c.run(task));
    EXPECT_TRUE(task.CanUndo());
    EXPECT_EQ(ReadLabels(engine), c.after);
    EXPECT_EQ(versionedtest::WriteBackPending(engine), PendingAfter(seed, c.after));
    ASSERT_TRUE(task.Undo());
    EXPECT_EQ(ReadLabels(engine), seed);
    EXPECT_EQ(versionedtest::WriteBackPending(engine), kSeedPending);
  }
  SeedLabels(engine, seed);
  {
    SCOPED_TRACE("an index beyond the definitions, and empty lists");
    CRKTaskMetabaseLabel task(false);
    // size is the first index past the end of the definitions; the last one accepted by the table
    // above is size - 1.
    EXPECT_FALSE(task.ToggleLabel({1}, size));
    EXPECT_FALSE(task.ToggleLabel({}, 0));
    EXPECT_FALSE(task.SetLabel({}, secondText));
    EXPECT_FALSE(task.AdjustLabel({}, true));
    EXPECT_FALSE(task.CanUndo());
    EXPECT_EQ(ReadLabels(engine), seed);
  }
}

// Another process holds the catalogue's write lock: every operation waits
// out the busy time and answers false, and the manager drops the task at
// once. An Undo that cannot begin fails; the manager empties its stack and
// the change stays as it was.
TEST(TaskMetabase, ATransactionThatCannotBeginLeavesNothingOnTheStack) {
  if (!testsupport::InFreshProcess()) return;
  versionedtest::Versioned db;
  ASSERT_TRUE(db.ready);
  CRKEngine5& engine = db.Engine();
  // Seeding the ratings also deletes the labels, which is why seven empty labels are expected at
  // the end.
  SeedRatings(engine);
  ASSERT_TRUE(db.program.framed.program.App().StartTaskManagerForTesting());
  CRKTaskManager* manager = db.program.framed.program.App().GetTaskManager();
  ASSERT_NE(manager, nullptr);
  // Emptied first, so that the queue lengths checked below count only the tasks this test adds.
  manager->Clear();
  auto* undone = new CRKTaskMetabaseRating(false);
  ASSERT_TRUE(undone->SetRating({6}, 5));
  // Add takes the task over: the test neither deletes it nor uses the pointer afterwards. The same
  // holds for the two failed tasks below.
  manager->Add(undone);
  ASSERT_EQ(manager->UndoQueueLength(), 1u);
  // Read after the change and before the lock, with file 6 at 5. The failed Undo must leave
  // exactly these ratings.
  const Ratings rated = ReadRatings(engine);
  {
    testsupport::SQLiteWriteLock holder(db.program.framed.folder.Posix("tasks.rkd5"),
                                        "INSERT INTO updqueue (oid) VALUES (0)");
    // If the lock were not held, the operations below would go through and the refusals would not
    // be tested.
    ASSERT_TRUE(holder.Held());
    // The engine waits a fifth of a second for the lock, not the program's fifteen.
    const DWORD busy = plat::sq::SetBusyTimeForTesting(engine.DB(), 200);
    // Declared after the lock holder, so it runs first when the block ends: the busy time is back
    // before the lock is released.
    auto restore = plat::MakeScopeExit([&] { plat::sq::SetBusyTimeForTesting(engine.DB(), busy); });
    auto* rating = new CRKTaskMetabaseRating(false);
    EXPECT_FALSE(rating->SetRating({1}, 4));
    EXPECT_FALSE(rating->CanUndo());
    EXPECT_TRUE(rating->UndoRecords().empty());
    manager->Add(rating);
    auto* label = new CRKTaskMetabaseLabel(false);
    EXPECT_FALSE(label->ToggleLabel({1}, 0));
    EXPECT_FALSE(label->CanUndo());
    manager->Add(label);
    EXPECT_EQ(manager->UndoQueueLength(), 1u) << "only the change made before the lock";
    // The task on the stack is the change to file 6 made before the lock. Its Undo needs a
    // transaction of its own, which cannot begin while the lock is held.
    EXPECT_FALSE(manager->Undo());
    EXPECT_EQ(manager->UndoQueueLength(), 0u);
  }
  EXPECT_EQ(ReadRatings(engine), rated);
  EXPECT_EQ(ReadLabels(engine), Labels(7));
}

TEST(TaskMetabase, AnOperationWhoseUndoRecordFailsPartwayWritesNothing) {
  if (!testsupport::InFreshProcess()) return;
  versionedtest::Versioned db;
  ASSERT_TRUE(db.ready);
  CRKEngine5& engine = db.Engine();
  SeedRatings(engine);
  const Ratings ratings = ReadRatings(engine);
  const Labels labels = ReadLabels(engine);
  // Two files that head a chain and one without versions, so an operation has several files to
  // record before it may write.
  const std::vector<UINT> files = {1, 4, 6};
  const struct {
    const char* name;
    // Answers true if the operation succeeded or if the refused task can still be undone; false
    // thus covers both conditions in one check.
    std::function<bool()> run;
  } cases[] = {
      {"set rating", [&] { CRKTaskMetabaseRating t(false); return t.SetRating(files, 4) || t.CanUndo(); }},
      {"step rating", [&] { CRKTaskMetabaseRating t(false); return t.AdjustRating(files, true) || t.CanUndo(); }},
      {"toggle rating", [&] { CRKTaskMetabaseRating t(false); return t.ToggleRating(files, 3) || t.CanUndo(); }},
      {"set label", [&] { CRKTaskMetabaseLabel t(false); return t.SetLabel(files, u"Red") || t.CanUndo(); }},
      {"toggle label", [&] { CRKTaskMetabaseLabel t(false); return t.ToggleLabel(files, 0) || t.CanUndo(); }},
      {"step label", [&] { CRKTaskMetabaseLabel t(false); return t.AdjustLabel(files, true) || t.CanUndo(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Armed again before each case. After the loop the -1 switches it off, and the same call on
    // the same files then succeeds, which shows that the refusals came from the forced failure and
    // not from the arguments.
    RKTaskMetabaseFailUndoRecordForTesting(1);
    EXPECT_FALSE(c.run());
    EXPECT_EQ(ReadRatings(engine), ratings);
    EXPECT_EQ(ReadLabels(engine), labels);
  }
  RKTaskMetabaseFailUndoRecordForTesting(-1);
  // Without the failure the same operation writes.
  CRKTaskMetabaseRating rating(false);
  EXPECT_TRUE(rating.SetRating(files, 4));
  EXPECT_NE(ReadRatings(engine), ratings);
}

}  // namespace
