// New categories added as one batch through the engine, on real catalogue
// files: the same ids, refusals, flags and tree as adding them one by one
// (names read once a parent, renames in between included), the events only
// after the commit, and a batch that does not commit leaving memory and the
// table as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "sq/RKSQLite.h"

namespace {

using catalogtest::SeenEvent;
using catalogtest::Utf8;

// Judges batch adding by snapshots: helper functions turn a catalogue into comparable values,
// namely the category tree as text, the ids in memory, the stored rows as bytes and the ids in the
// added events. The first test feeds one step list to two catalogues prepared alike and compares
// them. The second takes snapshots before a batch and expects them back once it is undone. The
// third covers who may use a batch and when. Events are read from a recording queue, which has to
// be emptied before a test counts them.
constexpr DWORD kBatchOk = 10001u;

// Every row of the category table, key and bytes.
std::map<UINT, std::vector<BYTE>> BatchStoredRows(CRKSQLite& db) {
  CRKBlobStore store;
  EXPECT_EQ(store.Attach(u"b4trkc4", false, &db), 0);
  std::vector<UINT> keys;
  store.GetOids(keys);
  std::map<UINT, std::vector<BYTE>> rows;
  // rows[key] creates the entry that Get then fills, so a row that cannot be read still counts as
  // a key when two maps are compared.
  for (UINT key : keys) EXPECT_EQ(store.Get(key, rows[key]), 0) << key;
  return rows;
}

// name:flags, children in stored order in braces.
void BatchRenderNode(CRKCatalog& catalog, UINT id, int depth, std::string& out) {
  CRKGroup5 group;
  // The depth limit ends the recursion if a child list leads back up. At depth 21, or for an id
  // that cannot be looked up, a "?" goes into the text, so a dangling child changes the tree
  // instead of vanishing from it.
  if (depth > 20 || catalog.LookupGroup(id, group) != kBatchOk) {
    out += "?";
    return;
  }
  out += Utf8(group.Name().GetString()) + ":" + std::to_string(group.Flags());
  if (group.Children().empty()) return;
  out += "{";
  for (size_t i = 0; i < group.Children().size(); ++i) {
    if (i) out += ",";
    BatchRenderNode(catalog, group.Children()[i], depth + 1, out);
  }
  out += "}";
}

// The text holds names and flags but no ids, so ids need a comparison of their own. A space comes
// before each top-level category.
std::string BatchTree(CRKCatalog& catalog) {
  std::vector<UINT> top;
  EXPECT_EQ(catalog.GetTopLevelGroups(top), kBatchOk);
  std::string out;
  for (UINT id : top) {
    out += " ";
    BatchRenderNode(catalog, id, 0, out);
  }
  return out;
}

// Catches a record that stays in memory without hanging under a parent. BatchTree would not show
// it, because it only walks down from the top level.
std::vector<UINT> BatchIdsInMemory(CRKCatalog& catalog) {
  CBitVector ids;
  catalog.GetGroups(ids);
  std::vector<UINT> list;
  ids.Convert(list);
  return list;
}

// Keeps the order of the queue, so comparing two of these lists checks the order of the events as
// well as their ids.
std::vector<UINT> BatchAddedEvents(catalogtest::RecordingQueue& queue) {
  std::vector<UINT> ids;
  for (const SeenEvent& e : queue.Seen())
    if (e.group == CRKEngine5::kEventGroup && e.code == CRKEngine5::eEventGroupAdded) ids.push_back(e.data1);
  return ids;
}

// A created catalogue with "Events" holding "Party" and "Dinner".
class GroupBatch : public ::testing::Test {
 protected:
  void SetUp() override { Prepare(db_); }
  // Takes the database as an argument so that a test can prepare a second catalogue like the
  // fixture's. Events has to be added first, because its Oid() is the parent of the other two;
  // Party and Dinner follow in the order in which the first test finds them as children 0 and 1.
  static void Prepare(catalogtest::CatalogDatabase& db) {
    db.CreateFile().Catalog().Create();
    CRKEngine5& engine = db.Engine();
    CRKGroup5 events = testsupport::CatalogFixtureGroup(0, u"Events", 0, 0);
    ASSERT_EQ(engine.AddGroup(&events, false), kBatchOk);
    for (const char16_t* name : {u"Party", u"Dinner"}) {
      CRKGroup5 child = testsupport::CatalogFixtureGroup(0, name, 0, 0, events.Oid());
      ASSERT_EQ(engine.AddGroup(&child, false), kBatchOk);
    }
    db.Queue().Forget();
  }
  CRKEngine5& Engine() { return db_.Engine(); }
  CRKCatalog& Catalog() { return db_.Engine().Catalog(); }
  // Opens the catalogue anew over the same file, so that later checks see what was stored and not
  // what memory held.
  void Reopen(catalogtest::CatalogDatabase& db) { db.Reconnect().Catalog().Open(); }

  catalogtest::CatalogDatabase db_;
};

// One step of a run: an add (name under the named parent) or a rename of a
// category named before.
struct SBatchStep {
  const char* label;
  const char16_t* name;
  const char* parent;  // "" top level, "absent", "keywords", or an earlier label
  DWORD expected;
  const char16_t* renameTo = nullptr;  // a rename of the category labelled parent
};

TEST_F(GroupBatch, AddsRefusesAndMarksAsAddingOneByOne) {
  // The order matters, since later steps build on earlier ones. Of the 15 steps 2 are renames and
  // 13 are adds; 7 adds succeed, five are refused with 10124 for a taken name and one with 10020
  // for a missing parent. Party can be added only once the existing one has become Feast, and
  // Supper is refused only because Dinner has taken that name.
  const SBatchStep steps[] = {
      {"taken by an existing sibling", u"Party", "Events", 10124u},
      {"differing in case", u"party", "Events", kBatchOk},
      {"new under an existing parent", u"Lunch", "Events", kBatchOk},
      {"taken within the batch", u"Lunch", "Events", 10124u},
      {"taken by one differing in case within the batch", u"party", "Events", 10124u},
      {"a top-level name twice is no clash", u"Events", "", kBatchOk},
      {"under an absent parent", u"Stray", "absent", 10020u},
      {"below the keywords root", u"Animals", "keywords", kBatchOk},
      {"below a keyword added in the batch", u"Cats", "below the keywords root", kBatchOk},
      {"below a category added in the batch", u"Noon", "new under an existing parent", kBatchOk},
      {"taken below a category of the batch", u"Noon", "new under an existing parent", 10124u},
      {"an existing sibling renamed away", nullptr, "Party", kBatchOk, u"Feast"},
      {"its old name free again", u"Party", "Events", kBatchOk},
      {"a sibling renamed onto a name", nullptr, "Dinner", kBatchOk, u"Supper"},
      {"that name taken now", u"Supper", "Events", 10124u},
  };
  // Both runs on catalogues made alike: one add at a time, and the batch.
  catalogtest::CatalogDatabase single;
  Prepare(single);
  std::map<std::string, std::vector<UINT>> ids;  // per label: the single run's id, the batch's
  const auto run = [&](catalogtest::CatalogDatabase& db, bool batch) {
    CRKEngine5& engine = db.Engine();
    // The parents a step can name before any step has run. 0 stands for the top level, and 999
    // must stay an id that no category has, or the step under the absent parent would not be
    // refused.
    std::map<std::string, UINT> known{{"Events", engine.GetGroup(CString(u"Events"))}, {"", 0},
                                      {"absent", 999}, {"keywords", engine.Catalog().GetTagGroup()}};
    CRKGroup5 events;
    ASSERT_EQ(engine.GetGroup(known.at("Events"), &events), kBatchOk);
    ASSERT_EQ(events.Children().size(), 2u);
    known["Party"] = events.Children()[0];
    known["Dinner"] = events.Children()[1];
    if (batch) {
      ASSERT_EQ(engine.BeginGroupBatch(), kBatchOk);
      EXPECT_TRUE(engine.InGroupBatch());
    }
    for (const SBatchStep& step : steps) {
      if (step.renameTo) {
        // A rename works on a copy: GetGroup fills it, the name is changed there and SetGroup
        // writes it back. In the batch run this happens while the batch is open, so sibling names
        // read earlier have to follow the change.
        CRKGroup5 group;
        ASSERT_EQ(engine.GetGroup(known.at(step.parent), &group), kBatchOk) << step.label;
        group.Name() = step.renameTo;
        EXPECT_EQ(engine.SetGroup(&group, 1, 0), step.expected) << step.label;
        continue;
      }
      CRKGroup5 group = testsupport::CatalogFixtureGroup(0, step.name, 0, 0, known.at(step.parent));
      const DWORD result = batch ? engine.AddGroupToBatch(&group) : engine.AddGroup(&group, false);
      EXPECT_EQ(result, step.expected) << step.label << (batch ? " (batch)" : " (single)");
      // The add writes the new id into the record passed in, which lets a later step use this
      // label as its parent. Refused steps are entered too, but no step names one of them as
      // parent.
      known[step.label] = group.Oid();
      // A refusal counts as 0, so an add that succeeds in one run only shows up as a difference.
      // The order of the two run calls below makes entry 0 the single run and entry 1 the batch.
      ids[step.label].push_back(result == kBatchOk ? group.Oid() : 0);
    }
    if (batch) {
      EXPECT_TRUE(BatchAddedEvents(db.Queue()).empty()) << "no event before the commit";
      ASSERT_EQ(engine.EndGroupBatch(true), kBatchOk);
      EXPECT_FALSE(engine.InGroupBatch());
    }
  };
  run(single, false);
  run(db_, true);
  for (const auto& [label, pair] : ids) EXPECT_EQ(pair[0], pair[1]) << label;
  EXPECT_EQ(BatchAddedEvents(db_.Queue()), BatchAddedEvents(single.Queue()));
  const std::string tree = BatchTree(single.Engine().Catalog());
  EXPECT_EQ(BatchTree(Catalog()), tree);
  // Cats has the same flags as Animals although its parent was itself added in the batch, so flags
  // are also passed on from a category that is not committed yet.
  EXPECT_NE(tree.find("Animals:163872{Cats:163872}"), std::string::npos) << tree;
  EXPECT_EQ(BatchStoredRows(Engine().DB()), BatchStoredRows(single.Engine().DB()));
  // The counter is stored: ids after a fresh start come after the batch's.
  Reopen(db_);
  EXPECT_EQ(BatchTree(Catalog()), tree);
  CRKGroup5 later = testsupport::CatalogFixtureGroup(0, u"Later", 0, 0);
  ASSERT_EQ(Engine().AddGroup(&later, false), kBatchOk);
  Reopen(single);
  CRKGroup5 singleLater = testsupport::CatalogFixtureGroup(0, u"Later", 0, 0);
  ASSERT_EQ(single.Engine().AddGroup(&singleLater, false), kBatchOk);
  // Both runs must have used up the same number of ids, refused adds included, for these two to be
  // equal.
  EXPECT_EQ(later.Oid(), singleLater.Oid());
}

TEST_F(GroupBatch, ABatchNotCommittedLeavesMemoryAndTableAsBefore) {
  struct Case {
    const char* what;
    bool around;  // kept inside a transaction that then rolls back
    // Null means that the batch is kept with EndGroupBatch(true) and undone by the outer rollback
    // alone.
    std::function<void(CRKEngine5&)> end;
  };
  const Case cases[] = {
      {"ended without keeping", false,
       [](CRKEngine5& engine) { EXPECT_EQ(engine.EndGroupBatch(false), kBatchOk); }},
      {"its commit failing", false,
       [](CRKEngine5& engine) {
         engine.DB().FailCommitForTesting();
         EXPECT_NE(engine.EndGroupBatch(true), kBatchOk);
       }},
      {"kept, the transaction around it rolled back", true, nullptr},
      {"ended without keeping inside a transaction that then rolls back", true,
       [](CRKEngine5& engine) { EXPECT_EQ(engine.EndGroupBatch(false), kBatchOk); }},
  };
  // The cases share one database, so each has to leave it as it found it; the snapshots are taken
  // anew in each round.
  for (const Case& c : cases) {
    const std::string tree = BatchTree(Catalog());
    const std::vector<UINT> inMemory = BatchIdsInMemory(Catalog());
    const auto rows = BatchStoredRows(Engine().DB());
    const bool around = c.around;
    // Built in every case but begun only where the case asks for it, and then before the batch, so
    // that the batch runs inside it.
    CSQLiteTransaction outer(&Engine().DB(), false, u"GroupBatchTest", __LINE__);
    if (around) {
      ASSERT_TRUE(outer.BeginTrans());
    }
    ASSERT_EQ(Engine().BeginGroupBatch(), kBatchOk) << c.what;
    const UINT events = Engine().GetGroup(CString(u"Events"));
    // Each name goes under the one before, which puts A, B and C in a line below Events. Undoing
    // the batch therefore has to reach categories whose parent was also added in it.
    UINT parent = events;
    for (const char16_t* name : {u"A", u"B", u"C"}) {
      CRKGroup5 group = testsupport::CatalogFixtureGroup(0, name, 0, 0, parent);
      ASSERT_EQ(Engine().AddGroupToBatch(&group), kBatchOk) << c.what;
      parent = group.Oid();
    }
    CRKGroup5 top = testsupport::CatalogFixtureGroup(0, u"Top", 0, 0);
    ASSERT_EQ(Engine().AddGroupToBatch(&top), kBatchOk);
    if (c.end) {
      c.end(Engine());
    } else {
      ASSERT_EQ(Engine().EndGroupBatch(true), kBatchOk);
      // The four are A, B, C and Top. Their events go out when the batch is kept, although the
      // outer transaction is still open, so they are dropped here and the check for an empty queue
      // further down sees only what comes later.
      EXPECT_EQ(BatchAddedEvents(db_.Queue()).size(), 4u) << c.what;
      db_.Queue().Forget();
    }
    if (around) {
      ASSERT_TRUE(outer.Rollback()) << c.what;
    }
    EXPECT_FALSE(Engine().InGroupBatch()) << c.what;
    EXPECT_EQ(BatchTree(Catalog()), tree) << c.what;
    EXPECT_EQ(BatchIdsInMemory(Catalog()), inMemory) << c.what << ": no record of the batch is left in memory";
    EXPECT_EQ(Engine().GetGroup(CString(u"Top")), 0u) << c.what;
    EXPECT_EQ(BatchStoredRows(Engine().DB()), rows) << c.what;
    EXPECT_TRUE(BatchAddedEvents(db_.Queue()).empty()) << c.what;
    // The names of the batch are free for the next add.
    CRKGroup5 again = testsupport::CatalogFixtureGroup(0, u"A", 0, 0, events);
    ASSERT_EQ(Engine().AddGroup(&again, false), kBatchOk) << c.what;
    // Takes the added category out again, since the tree is compared with the snapshot once more
    // after reopening.
    ASSERT_EQ(Engine().RemoveGroup(again.Oid()), kBatchOk) << c.what;
    db_.Queue().Forget();
    Reopen(db_);
    EXPECT_EQ(BatchTree(Catalog()), tree) << c.what << " after reopening";
  }
}

TEST_F(GroupBatch, OnlyTheThreadOfTheBatchAddsToItAndOneBatchAtATime) {
  CRKGroup5 group = testsupport::CatalogFixtureGroup(0, u"Outside", 0, 0);
  EXPECT_NE(Engine().AddGroupToBatch(&group), kBatchOk) << "no batch begun";
  EXPECT_NE(Engine().EndGroupBatch(true), kBatchOk) << "no batch begun";
  ASSERT_EQ(Engine().BeginGroupBatch(), kBatchOk);
  EXPECT_NE(Engine().BeginGroupBatch(), kBatchOk) << "a second batch";
  DWORD elsewhere = 0;
  // Starts as true so that the check after the join fails unless the thread has really set it.
  bool inBatchElsewhere = true;
  std::thread other([&] {
    CRKGroup5 theirs = testsupport::CatalogFixtureGroup(0, u"Theirs", 0, 0);
    inBatchElsewhere = Engine().InGroupBatch();
    elsewhere = Engine().AddGroupToBatch(&theirs);
  });
  // The thread only writes its results into captured variables. Reading them after the join keeps
  // the two threads from touching them at the same time.
  other.join();
  EXPECT_FALSE(inBatchElsewhere);
  EXPECT_NE(elsewhere, kBatchOk);
  ASSERT_EQ(Engine().AddGroupToBatch(&group), kBatchOk);
  ASSERT_EQ(Engine().EndGroupBatch(true), kBatchOk);
  // A single event with this id shows that the refused second begin did not end the open batch,
  // and that Theirs left nothing in it.
  EXPECT_EQ(BatchAddedEvents(db_.Queue()), std::vector<UINT>{group.Oid()});
}

}  // namespace
