// Stacks on a real database file: each change with the rows and events it
// leaves, the status lookups, the hidden-file lookup in both its forms, a
// stacking that fails half-way, and automatic stacking by time, position
// and document id.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "base/BitVector.h"
#include "base/VXEvent.h"
#include "base/VXEventQueue.h"
#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "dll/engine/tests/catalog/RelationTestSupport.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKSortDefinition.h"
#include "sq/RKSQLite.h"

namespace {

// code, Data1, Data2, DataI64, SourceID
using StacksTestEvent = std::tuple<UINT, UINT, UINT, __int64, UINT>;

// Stands in for the engine's event queue and records the events raised on it, so a test can
// compare them, in order, with what a change should announce. The five values are copied out of
// the event and the pointer is not kept.
class StacksTestQueue : public VXEventQueue {
 public:
  bool RaiseEvent(VXEvent* event) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // The queue accepts one kind of event only. Anything else the engine raises while this queue
    // is attached fails the running test, so work that raises other events has to be done with the
    // queue detached.
    EXPECT_EQ(event->Major(), 10000u);
    EXPECT_EQ(event->Priority(), 100);
    seen_.emplace_back(event->Minor(), event->Data1(), event->Data2(), event->DataI64(), event->SourceID());
    return true;
  }
  std::vector<StacksTestEvent> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Handing the list out also empties it, so each call gives just the events since the call
    // before. Tests use this to drop what their setup raised.
    return std::exchange(seen_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<StacksTestEvent> seen_;
};

// Adds the recording queue to the relation test database. The queue is a member here and is
// destroyed before the base class, so the destructor must detach it first, or the engine would be
// left with a pointer to a dead queue.
class StacksDatabase : public relationtest::RelationDatabase {
 public:
  StacksDatabase() { Engine().SetEventQueue(&queue_); }
  ~StacksDatabase() { Engine().SetEventQueue(nullptr); }
  StacksTestQueue& Events() { return queue_; }
  // Each regular stack as "id:top:state:colour[elements]", and element rows
  // without a stack as "orphan".
  std::vector<std::string> Stacks() {
    // In SQL, joining NULL to text gives NULL, so a missing top or colour is turned into '-' and
    // an empty element list into ''. The inner select sorts the ids, which keeps the text
    // independent of insertion order. A collapsed stack 5 with top 10, colour 7 and files 10 and
    // 11 reads "5:10:1:7[10,11]".
    std::vector<std::string> rows = Column(
        u"SELECT s.oid||':'||IFNULL(s.toid,'-')||':'||s.state||':'||IFNULL(s.color,'-')||'['||IFNULL((SELECT "
        u"group_concat(oid) FROM (SELECT oid FROM rel_stack_elem WHERE soid = s.oid ORDER BY oid)),'')||']' "
        u"FROM rel_stack s WHERE s.rtype = 30 ORDER BY s.oid");
    // Orphans are looked for against stacks of every type, not just type 30. They go after the
    // stacks, so an expected list without such an entry also states that no element row was left
    // behind.
    for (const std::string& orphan :
         Column(u"SELECT oid FROM rel_stack_elem WHERE soid NOT IN (SELECT oid FROM rel_stack)"))
      rows.push_back("orphan " + orphan);
    return rows;
  }

 private:
  StacksTestQueue queue_;
};

// The same number as the rtype of regular stacks in rel_stack.
constexpr UINT kS = 30;

std::vector<UINT> StacksTestIds(const CBitVector& set) {
  std::vector<UINT> ids;
  set.Convert(ids);
  return ids;
}  // DataI64 of event 833

TEST(RelationStacks, ChangesLeaveTheirRowsAndEvents) {
  // One change on a new database. The change must return true in each case; the rows and the
  // complete event list, order included, are then compared exactly.
  struct Case {
    const char* name;
    const char16_t* setup;  // rows before the change
    std::function<bool(CRKRelationManager&)> change;
    std::vector<std::string> stacks;
    std::vector<StacksTestEvent> events;
  };
  // Stack 5 holds 10 to 12 with top 10 and stack 6 holds 20 to 22 with top 20, both in state 0.
  // Stacking files from both keeps the stack of the requested top and deletes the other one whole:
  // after stacking 10, 11 and 20, files 21 and 22 are in no stack.
  const char16_t* twoStacks =
      u"INSERT INTO rel_stack (oid,rtype,toid,state) VALUES (5,30,10,0),(6,30,20,0);"
      u"INSERT INTO rel_stack_elem (soid,oid) VALUES (5,10),(5,11),(5,12),(6,20),(6,21),(6,22)";
  // Builds a change that stacks the files and checks the id handed back. The id starts at 99, so a
  // call that leaves it unwritten is noticed. Capturing by value matters, because the returned
  // function runs long after these parameters are gone.
  auto stack = [](std::vector<UINT> files, UINT top, UINT expectedId) {
    return [=](CRKRelationManager& m) {
      UINT id = 99;
      const bool ok = m.StackStackFiles(files, top, &id);
      EXPECT_EQ(id, expectedId);
      return ok;
    };
  };
  // The id is passed by reference and can come back different: toggling stack 9, which does not
  // exist, creates stack 6 and returns 6. State 0 becomes 1, 1 becomes 0, and 2 becomes 1; the new
  // stack ends in state 1 with no top.
  auto toggle = [](UINT id, UINT expectedId) {
    return [=](CRKRelationManager& m) {
      UINT stack = id;
      const bool ok = m.StackToggleState(stack, eRelationStack);
      EXPECT_EQ(stack, expectedId);
      return ok;
    };
  };
  // How to read the events: 830 reports a stack made, 831 one deleted, 832 a file put into a
  // stack, 833 a file taken out, 834 a changed state or colour and 835 a new top. Stacking free
  // files sends 833 for them too, though they were in no stack. A stack that unstacking leaves
  // with one file is dissolved without an 831, as when 10 and 12 leave stack 5: file 11 is
  // announced as top and then the stack is gone.
  const Case cases[] = {
      {"free files, top 0",
       u"",
       stack({1, 2, 3}, 0, 1),
       {"1:1:0:-[1,2,3]"},
       {{833, 0, 1, kS, 0},
        {833, 0, 2, kS, 0},
        {833, 0, 3, kS, 0},
        {830, 1, 30, 0, 0},
        {832, 1, 1, 0, 0},
        {832, 1, 2, 0, 0},
        {832, 1, 3, 0, 0},
        {835, 1, 1, 0, 0}}},
      {"some in one stack",
       u"INSERT INTO rel_stack (oid,rtype,toid,state,color) VALUES (5,30,10,1,7);"
       u"INSERT INTO rel_stack_elem (soid,oid) VALUES (5,10),(5,11)",
       stack({11, 12, 13}, 12, 5),
       {"5:12:1:7[10,11,12,13]"},
       {{832, 5, 11, 0, 0}, {832, 5, 12, 0, 0}, {832, 5, 13, 0, 0}, {835, 5, 12, 0, 0}}},
      {"two stacks, one with the top",
       twoStacks,
       stack({10, 11, 20}, 10, 5),
       {"5:10:0:-[10,11,12,20]"},
       {{831, 6, 30, 0, 0},
        {835, 5, 12, 0, 0},
        {833, 0, 10, kS, 0},
        {833, 0, 11, kS, 0},
        {833, 0, 20, kS, 0},
        {832, 5, 10, 0, 0},
        {832, 5, 11, 0, 0},
        {832, 5, 20, 0, 0},
        {835, 5, 10, 0, 0}}},
      // The listed files are all the kept stack holds: it must not be
      // deleted as emptied, or the files would end in no stack.
      {"two stacks, all of the kept one listed",
       twoStacks,
       stack({10, 11, 12, 20}, 10, 5),
       {"5:10:0:-[10,11,12,20]"},
       {{831, 6, 30, 0, 0},
        {835, 5, 0, 0, 0},
        {833, 0, 10, kS, 0},
        {833, 0, 11, kS, 0},
        {833, 0, 12, kS, 0},
        {833, 0, 20, kS, 0},
        {832, 5, 10, 0, 0},
        {832, 5, 11, 0, 0},
        {832, 5, 12, 0, 0},
        {832, 5, 20, 0, 0},
        {835, 5, 10, 0, 0}}},
      {"unstack the only non-top file",
       u"INSERT INTO rel_stack (oid,rtype,toid,state) VALUES (5,30,10,0);"
       u"INSERT INTO rel_stack_elem (soid,oid) VALUES (5,10),(5,11)",
       [](CRKRelationManager& m) { return m.StackUnstackFiles({11}); },
       {},
       {{833, 0, 11, kS, 0}}},
      {"unstack the top of three",
       twoStacks,
       [](CRKRelationManager& m) { return m.StackUnstackFiles({10}); },
       {"5:11:0:-[11,12]", "6:20:0:-[20,21,22]"},
       {{835, 5, 11, 0, 0}, {833, 0, 10, kS, 0}}},
      // The file left alone becomes the top first: the stack is then empty.
      {"unstack the top of two",
       twoStacks,
       [](CRKRelationManager& m) { return m.StackUnstackFiles({10, 12}); },
       {"6:20:0:-[20,21,22]"},
       {{835, 5, 11, 0, 0}, {833, 0, 10, kS, 0}, {833, 0, 12, kS, 0}}},
      {"toggle state 0",
       u"INSERT INTO rel_stack (oid,rtype,toid,state) VALUES (5,30,10,0)",
       toggle(5, 5),
       {"5:10:1:-[]"},
       {{834, 5, 30, 0, 0}}},
      {"toggle state 1",
       u"INSERT INTO rel_stack (oid,rtype,toid,state) VALUES (5,30,10,1)",
       toggle(5, 5),
       {"5:10:0:-[]"},
       {{834, 5, 30, 0, 0}}},
      {"toggle state 2",
       u"INSERT INTO rel_stack (oid,rtype,toid,state) VALUES (5,30,10,2)",
       toggle(5, 5),
       {"5:10:1:-[]"},
       {{834, 5, 30, 0, 0}}},
      {"toggle a missing stack",
       u"INSERT INTO rel_stack (oid,rtype,toid,state) VALUES (5,30,10,0)",
       toggle(9, 6),
       {"5:10:0:-[]", "6:-:1:-[]"},
       {{830, 6, 30, 0, 0}, {834, 6, 30, 0, 0}}},
      {"colour set",
       u"INSERT INTO rel_stack (oid,rtype,toid,state) VALUES (5,30,10,0)",
       [](CRKRelationManager& m) { return m.StackSetColor(5, eRelationStack, 0xFF00FF); },
       {"5:10:0:16711935[]"},
       {{834, 5, 30, 0, 0}}},
      {"colour removed",
       u"INSERT INTO rel_stack (oid,rtype,toid,state,color) VALUES (5,30,10,0,3)",
       [](CRKRelationManager& m) { return m.StackRemoveColor(5, eRelationStack); },
       {"5:10:0:-[]"},
       {{834, 5, 30, 0, 0}}},
      {"top with a source",
       u"INSERT INTO rel_stack (oid,rtype,toid,state) VALUES (5,30,10,0)",
       [](CRKRelationManager& m) { return m.StackSetTop(5, eRelationStack, 77, 4); },
       {"5:77:0:-[]"},
       {{835, 5, 77, 0, 4}}},
      {"expand a list, then delete",
       twoStacks,
       [](CRKRelationManager& m) {
         // The list form takes file ids, here one non-top file of each stack, and its two events
         // carry 11 and 21, not the stack ids 5 and 6. Passing false collapses, which is state 1.
         // Deleting stack 6 removes its element rows as well, with a single 831 and no 833 for its
         // files.
         return m.StackExpand({11, 21}, eRelationStack, false) && m.StackDelete(6, eRelationStack);
       },
       {"5:10:1:-[10,11,12]"},
       {{834, 11, 30, 0, 0}, {834, 21, 30, 0, 0}, {831, 6, 30, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new database for each case keeps ids predictable: the next stack gets the highest existing
    // id plus one, so rows left from an earlier case would shift the expected numbers.
    StacksDatabase db;
    if (*c.setup) {
      // A failed ASSERT leaves the whole test function, so the cases after this one would not run
      // either.
      ASSERT_EQ(db.Engine().DB().Execute(c.setup), 0);
    }
    EXPECT_TRUE(c.change(db.Manager()));
    EXPECT_EQ(db.Stacks(), c.stacks);
    EXPECT_EQ(db.Events().Take(), c.events);
  }
}

TEST(RelationStacks, AFailingStepInsideStackingLeavesTheStacksAsTheyWere) {
  StacksDatabase db;
  db.Exec(u"INSERT INTO rel_stack (oid,rtype,toid,state) VALUES (5,30,10,0),(6,30,20,0)");
  db.Exec(u"INSERT INTO rel_stack_elem (soid,oid) VALUES (5,10),(5,11),(5,12),(6,20),(6,21),(6,22)");
  // Taken before the trigger exists, as the state that the refused stacking has to restore.
  const std::vector<std::string> before = db.Stacks();
  // Setting the top is the last step; it is refused.
  db.Exec(
      u"CREATE TRIGGER stacks_test_refuse BEFORE UPDATE OF toid ON rel_stack BEGIN SELECT RAISE(ABORT,'no'); "
      u"END");
  UINT stack = 99;
  // The list spans both stacks, so a success would have deleted stack 6 and moved file 20. The
  // unchanged rows show that the steps belong together: either the complete stacking is kept or
  // none of it. The id starts at 99 and has to be reset to 0 on failure.
  EXPECT_FALSE(db.Manager().StackStackFiles({10, 11, 20}, 10, &stack));
  EXPECT_EQ(stack, 0u);
  EXPECT_EQ(db.Stacks(), before);
  // And an empty list is refused outright.
  EXPECT_FALSE(db.Manager().StackStackFiles({}, 0, &stack));
}

TEST(RelationStacks, LookupsOfStatusTopsAndElements) {
  StacksDatabase db;
  db.Exec(
      u"INSERT INTO rel_stack (oid,rtype,toid,state,color) VALUES (5,30,10,1,255),(6,30,20,0,NULL),"
      u"(7,20,40,1,NULL)");
  db.Exec(u"INSERT INTO rel_stack_elem (soid,oid) VALUES (5,10),(5,11),(5,12),(6,20),(6,21)");
  struct Status {
    UINT file;
    bool stacked;
    ULONG flags;
    UINT stack;
    ULONG color;
  };
  // Read from these rows, 1 marks a file below the top, 2 the top, 4 a collapsed stack and 8 a
  // stack with a colour. File 10 heads stack 5, which is in state 1 with colour 255, hence 2 | 4 |
  // 8. File 40 heads only a version stack, which this lookup does not report, so it gets the same
  // zeros as the unknown file 99.
  const Status statuses[] = {{10, true, 2 | 4 | 8, 5, 255}, {11, true, 1 | 4 | 8, 5, 255}, {20, true, 2, 6, 0},
                             {21, true, 1, 6, 0},           {40, false, 0, 0, 0},          {99, false, 0, 0, 0}};
  for (int round = 0; round < 2; ++round)  // the second round reads through the kept statements
    for (const Status& s : statuses) {
      // The outputs start at 77 because they must be written even when the file is in no stack; a
      // value left from an earlier file would otherwise pass for a result.
      ULONG flags = 77, color = 77;
      UINT stack = 77;
      EXPECT_EQ(db.Manager().StackGetFileStatus(s.file, flags, stack, color), s.stacked) << s.file;
      EXPECT_EQ(flags, s.flags) << s.file;
      EXPECT_EQ(stack, s.stack) << s.file;
      EXPECT_EQ(color, s.color) << s.file;
    }
  // State 0 is expanded. Both the id and the type have to match a row, so stack 6 asked for as a
  // version stack, and stack 8, which does not exist, count as not expanded.
  EXPECT_FALSE(db.Manager().StackIsExpanded(5, eRelationStack));
  EXPECT_TRUE(db.Manager().StackIsExpanded(6, eRelationStack));
  EXPECT_FALSE(db.Manager().StackIsExpanded(6, eRelationVersion));
  EXPECT_FALSE(db.Manager().StackIsExpanded(8, eRelationStack));
  EXPECT_TRUE(db.Manager().StackIsTop(10, eRelationStack));
  EXPECT_FALSE(db.Manager().StackIsTop(11, eRelationStack));
  EXPECT_TRUE(db.Manager().StackIsTop(40, eRelationVersion));
  // This looks at element rows, not at tops. File 10 is a top that also has an element row, while
  // 40 heads version stack 7 without having one.
  EXPECT_TRUE(db.Manager().StackIsElement(10));
  EXPECT_FALSE(db.Manager().StackIsElement(40));

  struct Stacked {
    std::vector<UINT> files;
    ERelationType type;
    bool result;
    UINT count;
  };
  // The result is true as soon as one listed file is in a stack of the given type, and the count
  // says how many are. Of 10, 20 and 99 the first two count, which gives 2.
  const Stacked stacked[] = {
      {{10, 20, 99}, eRelationStack, true, 2},  // tops count
      {{10, 11}, eRelationBuddy, false, 0},    {{99}, eRelationStack, false, 0}, {{}, eRelationStack, false, 0},
      {{40, 10}, eRelationVersion, true, 1},  // a regular stack's top heads no version stack
  };
  for (const Stacked& s : stacked) {
    UINT count = 77;
    EXPECT_EQ(db.Manager().StackIsStacked(s.files, s.type, &count), s.result) << s.type;
    EXPECT_EQ(count, s.count) << s.type;
    // The count is optional, and the bit vector form has to agree with the list form.
    EXPECT_EQ(db.Manager().StackIsStacked(CBitVector(s.files), s.type, nullptr), s.result) << s.type;
  }

  std::vector<UINT> elements;
  EXPECT_TRUE(db.Manager().StackGetElements(5, elements));
  EXPECT_EQ(elements, (std::vector<UINT>{10, 11, 12}));
  UINT count = 0;
  // The last argument says what the id means: with false, 6 is a stack; with true, 11 is a file,
  // and the size is that of stack 5, which holds it.
  EXPECT_TRUE(db.Manager().StackGetElementCount(6, count, false));
  EXPECT_EQ(count, 2u);
  EXPECT_TRUE(db.Manager().StackGetElementCount(11, count, true));
  EXPECT_EQ(count, 3u);
  CBitVector set;
  // Tops are gathered from stacks of every type, so 40 is among them. The same set is reused by
  // the calls below, and each must replace its old content.
  EXPECT_TRUE(db.Manager().StackGetTops(set));
  EXPECT_EQ(StacksTestIds(set), (std::vector<UINT>{10, 20, 40}));
  // Tops are left out here although they have element rows, so 10 and 20 are missing.
  EXPECT_TRUE(db.Manager().StackGetElems(set));
  EXPECT_EQ(StacksTestIds(set), (std::vector<UINT>{11, 12, 21}));
  // A list narrows the answer to those of its files that have an element row, which 40 and 99 do
  // not. A null pointer means no narrowing and gives tops and other elements alike.
  const std::vector<UINT> some{11, 21, 40, 99};
  EXPECT_TRUE(db.Manager().StackGetStacks(set, &some));
  EXPECT_EQ(StacksTestIds(set), (std::vector<UINT>{11, 21}));
  EXPECT_TRUE(db.Manager().StackGetStacks(set, nullptr));
  EXPECT_EQ(StacksTestIds(set), (std::vector<UINT>{10, 11, 12, 20, 21}));

  ULONG color = 77;
  bool found = false;
  EXPECT_TRUE(db.Manager().StackGetColor(5, eRelationStack, color, found));
  EXPECT_TRUE(found);
  EXPECT_EQ(color, 255u);
  // Found means that the stack exists, not that it has a colour. Stack 6 has NULL there and still
  // answers true, with colour 0; only the missing stack 9 answers false.
  EXPECT_TRUE(db.Manager().StackGetColor(6, eRelationStack, color, found));
  EXPECT_TRUE(found);
  EXPECT_EQ(color, 0u);
  EXPECT_FALSE(db.Manager().StackGetColor(9, eRelationStack, color, found));
  EXPECT_FALSE(found);
  // Lookups must not announce anything.
  EXPECT_TRUE(db.Events().Take().empty());
}

TEST(RelationStacks, HiddenFilesInlineAndThroughATableGiveTheSameSet) {
  StacksDatabase db;
  // 5 collapsed, 6 expanded, 7 in state 2 (not exactly collapsed), 8 a
  // collapsed version stack of master 40.
  db.Exec(u"INSERT INTO rel_stack (oid,rtype,toid,state) VALUES (5,30,10,1),(6,30,20,0),(7,30,30,2),(8,20,40,1)");
  db.Exec(u"INSERT INTO rel_stack_elem (soid,oid) VALUES (5,10),(5,11),(5,12),(6,20),(6,21),(7,30),(7,31)");
  // Versions hang on their master through rel_rel, not through rel_stack_elem. That is how
  // collapsed stack 8 hides 41 and 42 while its master 40 stays visible.
  db.Exec(u"INSERT INTO rel_rel (moid,loid,def,rtype) VALUES (40,41,5,20),(40,42,5,20)");
  CBitVector out;
  EXPECT_TRUE(db.Manager().StackGetStackedAndCollapsed(out, nullptr, false));
  EXPECT_EQ(StacksTestIds(out), (std::vector<UINT>{11, 12, 41, 42}));
  // 500 ids and 501 ids from 11 on: the top 10 is not listed.
  for (UINT last : {510u, 511u}) {
    std::vector<UINT> ids;
    for (UINT id = 11; id <= last; ++id) ids.push_back(id);
    EXPECT_TRUE(db.Manager().StackGetStackedAndCollapsed(out, &ids, false)) << ids.size();
    EXPECT_EQ(StacksTestIds(out), (std::vector<UINT>{11, 12, 41, 42})) << ids.size();
    // With the last argument true, files hidden by regular stacks are left out and just the
    // versions remain.
    EXPECT_TRUE(db.Manager().StackGetStackedAndCollapsed(out, &ids, true)) << ids.size();
    EXPECT_EQ(StacksTestIds(out), (std::vector<UINT>{41, 42})) << ids.size();
  }
  // File 12 is listed and hidden, so it is returned, while 11, hidden as well but not listed, is
  // not. Files 41 and 42 come back although only their master 40 is listed.
  const std::vector<UINT> few{12, 40};
  EXPECT_TRUE(db.Manager().StackGetStackedAndCollapsed(out, &few, false));
  EXPECT_EQ(StacksTestIds(out), (std::vector<UINT>{12, 41, 42}));
}

// ---- automatic stacking

constexpr UINT kStacksTestTagBase = 1000;  // tag id = slot + this

// Adds the metadata that automatic stacking reads: a created metabase and a known tag for each
// slot the tests use. Capture time is slot 39, for example, and therefore tag 1039.
class AutoStackDatabase : public StacksDatabase {
 public:
  AutoStackDatabase() {
    // Has to be set before Create, whose work it changes.
    Engine().Metabase().SetCreateLoadsToolListForTesting(false);
    EXPECT_TRUE(Engine().Metabase().Create(&Engine().DB(), u"en", u"en"));
    for (int slot : {39, 44, 67, 68, 69, 71, 78}) {
      // The id goes both into the metabase's cache and into md_tag, so that a lookup by slot and
      // the rows written by Value meet on the same tag.
      Engine().Metabase().SetTagOidForTesting(static_cast<VXMetabase::ETagCacheID>(slot), kStacksTestTagBase + slot);
      CString sql;
      sql.Format(u"INSERT INTO md_tag (oid) VALUES (%u)", kStacksTestTagBase + slot);
      Exec(sql);
    }
  }
  // Writes one value of a file, with the same text as tdata and rdata. A second call for the same
  // file and slot adds another row, which is how a file gets two capture times. A failed ASSERT in
  // here ends only this helper, not the calling test.
  void Value(UINT file, int slot, const char16_t* text) {
    CRKSQLite::CStatement insert(&Engine().DB());
    ASSERT_EQ(insert.Prepare(u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata) VALUES (?1,?2,?3,?3)"), 0);
    insert.BindInt(1, file);
    insert.BindInt(2, kStacksTestTagBase + slot);
    insert.BindString(3, text);
    ASSERT_EQ(insert.Execute(), 0);
  }
};

TEST(RelationStacks, AutomaticStacking) {
  using M = CRKRelationManager;
  struct Case {
    const char* name;
    std::function<void(AutoStackDatabase&)> setup;
    std::vector<UINT> files;
    M::EAutoStackType mode;
    // The largest distance within a group: seconds for the two time modes, metres for the position
    // mode. The document id cases pass 0.
    double number;
    ULONG flags;
    bool result;
    std::vector<std::string> stacks;
  };
  // The files lie at 0, 50 and 100 s. With a limit of 60, file 3 is near enough to file 2 but 100
  // s from file 1, which started the group, so it is left alone and gets no stack. The text of
  // file 4 is no date and joins nothing.
  auto times = [](AutoStackDatabase& db) {
    db.Value(1, 39, u"2024:05:01 10:00:00");
    db.Value(2, 39, u"2024:05:01 10:00:50");
    db.Value(3, 39, u"2024:05:01 10:01:40");
    db.Value(4, 39, u"not a date");
  };
  // These stacks cover files 1 to 4, without any metadata. They show whether a run touched
  // existing stacks: a run that returns false must leave them as they are, while one that succeeds
  // without flag 1 first takes the listed files out, even if it then makes no new stack.
  auto oldStacks = [](AutoStackDatabase& db) {
    db.Exec(u"INSERT INTO rel_stack (oid,rtype,toid,state) VALUES (5,30,1,0),(6,30,3,0)");
    db.Exec(u"INSERT INTO rel_stack_elem (soid,oid) VALUES (5,1),(5,2),(6,3),(6,4)");
  };
  const std::vector<std::string> old{"5:1:0:-[1,2]", "6:3:0:-[3,4]"};
  const Case cases[] = {
      // Within 60 s of the group's first file, not of the previous one.
      {"capture time", times, {1, 2, 3, 4}, M::eAutoStackCaptureTime, 60, 0, true, {"1:1:0:-[1,2]"}},
      {"GPS time",
       [](AutoStackDatabase& db) {
         db.Value(7, 67, u"2024:05:01 10:00:00Z");
         db.Value(8, 67, u"2024:05:01 10:00:09Z");
       },
       {7, 8},
       M::eAutoStackGPSTime,
       10,
       0,
       true,
       {"1:7:0:-[7,8]"}},
      // File 2 has no altitude and is left out; 1 and 3 lie 22 m apart, 4 far away.
      {"GPS position",
       [](AutoStackDatabase& db) {
         // A degree of latitude is about 111 km, so 0.0002 degrees between files 1 and 3 is some
         // 22 m and 0.0001 between 4 and 5 some 11 m, both below the limit of 100.
         const struct {
           UINT file;
           const char16_t* lat;
           const char16_t* lng;
           const char16_t* alt;
         } spots[] = {{1, u"48.0000", u"11.0", u"500"},
                      {2, u"48.0001", u"11.0", nullptr},
                      {3, u"48.0002", u"11.0", u"510"},
                      {4, u"50.0", u"11.0", u"20"},
                      {5, u"50.0001", u"11.0", u"20"}};
         for (const auto& s : spots) {
           db.Value(s.file, 68, s.lat);
           db.Value(s.file, 69, s.lng);
           // A null altitude writes no row at all, which differs from an altitude of 0.
           if (s.alt) db.Value(s.file, 71, s.alt);
         }
       },
       {1, 2, 3, 4, 5},
       M::eAutoStackGPSPosition,
       100,
       0,
       true,
       {"1:1:0:-[1,3]", "2:4:0:-[4,5]"}},
      {"document id",
       [](AutoStackDatabase& db) {
         db.Value(1, 78, u"xmp.did:A");
         db.Value(2, 78, u"xmp.did:B");
         db.Value(3, 78, u"xmp.did:A");
         // Differs from the value of files 1 and 3 only in case. Ids are compared exactly, so file
         // 4 stays out.
         db.Value(4, 78, u"xmp.did:a");
       },
       {1, 2, 3, 4},
       M::eAutoStackDocumentID,
       0,
       0,
       true,
       {"1:1:0:-[1,3]"}},
      {"all stacked, flag 1", oldStacks, {1, 2, 3, 4}, M::eAutoStackCaptureTime, 60, 1, true, old},
      // File 3 stays in its stack; 1 and 2 are stacked.
      {"some stacked, flag 1",
       [&](AutoStackDatabase& db) {
         times(db);
         // The limit of 200 s would bring file 3 into the group of file 1, so it is flag 1 alone
         // that keeps it here. File 9 is in this stack but not in the list. The new stack gets the
         // next id, 6.
         db.Exec(u"INSERT INTO rel_stack (oid,rtype,toid,state) VALUES (5,30,3,0)");
         db.Exec(u"INSERT INTO rel_stack_elem (soid,oid) VALUES (5,3),(5,9)");
       },
       {1, 2, 3, 4},
       M::eAutoStackCaptureTime,
       200,
       1,
       true,
       {"5:3:0:-[3,9]", "6:1:0:-[1,2]"}},
      {"unknown mode", oldStacks, {1, 2, 3, 4}, static_cast<M::EAutoStackType>(9), 60, 0, false, old},
      // Files the catalogue does not hold expand to nothing, and flag 8 leaves them out.
      {"expression mode, empty values left out", oldStacks, {1, 2, 3, 4}, M::eAutoStackExpression, 0, 8, true, {}},
      {"no values", oldStacks, {1, 2, 3, 4}, M::eAutoStackDocumentID, 0, 0, false, old},
      // Top by rating, collapsed, coloured.
      {"flags 2, 4 and 16",
       [&](AutoStackDatabase& db) {
         times(db);
         // File 2 is later than file 1 and becomes top only through its higher rating.
         db.Value(2, 44, u"5");
         db.Value(1, 44, u"2");
       },
       {1, 2, 3},
       M::eAutoStackCaptureTime,
       60,
       2 | 4 | 16,
       true,
       {"1:2:1:4660[1,2]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AutoStackDatabase db;
    c.setup(db);
    db.Events().Take();
    // The colour is passed in every case, but it reaches the row only with flag 16, as 4660, the
    // decimal form of 0x1234. The other cases expect '-'.
    EXPECT_EQ(db.Manager().StackAutoStack(c.files, c.mode, c.number, nullptr, c.flags, nullptr, 0x1234), c.result);
    EXPECT_EQ(db.Stacks(), c.stacks);
  }
}

}  // namespace

namespace {

TEST(RelationStacks, AutomaticStacksAreOrderedByTheNamedOrTheDefaultSortDefinition) {
  using M = CRKRelationManager;
  // Makes a definition that sorts by capture time, tag 1039, newest first. File 2 then comes
  // before file 1 and heads the stack, where plain time order would give file 1.
  const auto definition = [](const char16_t* name, UINT flags) {
    auto* made = new CRKSortDefinition;
    made->Data().name = name;
    made->Data().flags = flags;
    CRKSortDefinition::SSortKey key;
    key.Key = CRKSortDefinition::eKeyTagValue;
    key.Id = kStacksTestTagBase + 39;
    key.Order = CRKSortDefinition::eDescending;
    made->Data().keys = {key};
    return made;
  };
  // The same definition exists in each case; only the way to it differs. It is picked by its name,
  // or by its default flag when no name is given. In the last case neither applies, and the
  // earliest file stays on top.
  const struct {
    const char* what;
    const char16_t* name;
    UINT defaultFlags;
    std::vector<std::string> stacks;
  } cases[] = {
      {"named", u"Newest", 0, {"1:2:0:-[1,2]"}},
      {"default", nullptr, CRKSortDefinition::eFlagDefault, {"1:2:0:-[1,2]"}},
      {"neither", nullptr, 0, {"1:1:0:-[1,2]"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AutoStackDatabase db;
    std::vector<CRKSortDefinition*> list{definition(u"Newest", c.defaultFlags)};
    // The list's own event is not one of the stacks' events this queue expects.
    db.Engine().SetEventQueue(nullptr);
    db.Engine().SetSortDefinitions(list, 0);
    db.Engine().SetEventQueue(&db.Events());
    // The list is given up before the stacking below looks the definition up, so that run must not
    // depend on these objects.
    CRKSortDefinition::FreeTVRKPSortDefinition(list);
    db.Value(1, 39, u"2024:05:01 10:00:00");
    db.Value(2, 39, u"2024:05:01 10:00:50");
    EXPECT_TRUE(db.Manager().StackAutoStack({1, 2}, M::eAutoStackCaptureTime, 60, nullptr, 0, c.name, 0));
    EXPECT_EQ(db.Stacks(), c.stacks);
  }
}

}  // namespace

namespace {

// A generated catalogue for automatic stacking: eight capture-time groups
// (files 1..40, five to a group, all within 50 s of their group's start and
// groups 1,000 s apart), file 46 with a second capture time in another
// group, files without a time or with one that is no date, and old stacks
// that overlap the groups, keep one file or none of them, have no top, or
// touch no group. Groups are given in the order a run meets them.
struct AutoStackCatalogue {
  std::vector<UINT> files;
  std::vector<std::vector<UINT>> groups;  // before files in stacks are kept out
};

// Fills a database and works out, from the same times, the groups a run should find. Nothing in it
// is random, so two calls on two new databases give equal content.
AutoStackCatalogue AutoStackGenerate(AutoStackDatabase& db) {
  struct Time {
    UINT file;
    UINT group;
    UINT offset;
  };
  std::vector<Time> times;
  // Five neighbouring files share a group, and their offsets are distinct multiples of 10 from 0
  // to 50. File 18 falls in group 3 with 126 % 6 * 10 = 0 s, so it comes first there, ahead of 16
  // at 40 s and 17 at 50 s.
  for (UINT file = 1; file <= 40; ++file) times.push_back({file, (file - 1) / 5, (file * 7) % 6 * 10});
  times.push_back({46, 2, 5});
  // Group 5 starts with file 30 at 0 s, so 55 s is still within the limit of 60. By the time this
  // group is stacked, 46 is already in the stack of group 2, which then takes in the files of
  // group 5 too.
  times.push_back({46, 5, 55});
  for (const Time& t : times) {
    // Group 5 at offset 0 is 5000 s, written as 01:23:20.
    const UINT seconds = t.group * 1000 + t.offset;
    CString text;
    text.Format(u"2024:05:01 %02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    db.Value(t.file, 39, text);
  }
  db.Value(45, 39, u"not a date");
  // At most one rated file per group, and groups 3, 5 and 7 have none, so choosing the top by
  // rating is run with and without a rating to go by.
  for (UINT file : {3u, 8u, 14u, 22u, 33u}) {
    CString rating;
    rating.Format(u"%u", file % 5 + 1);
    db.Value(file, 44, rating);
  }
  db.Exec(
      u"INSERT INTO rel_stack (oid,rtype,toid,state,color) VALUES (100,30,1,0,NULL),(101,30,91,1,5),"
      u"(102,30,12,0,NULL),(103,30,NULL,0,NULL),(104,30,50,0,NULL),(105,30,47,1,NULL),(106,20,30,1,NULL),"
      u"(107,30,96,0,9),(108,30,31,0,NULL)");
  // Files from 90 up are not in the list that is stacked, so they show what becomes of a stack's
  // remaining members. Stack 100 reaches into groups 0 and 1, 102 keeps two files after its top is
  // taken out, and 105 has as top file 47, which is listed but has no time.
  db.Exec(
      u"INSERT INTO rel_stack_elem (soid,oid) VALUES (100,1),(100,2),(100,6),(100,7),(100,90),(101,91),(101,11),"
      u"(102,12),(102,92),(102,93),(103,94),(103,95),(105,47),(105,21),(105,22),(105,23),(107,96),(107,97),"
      u"(108,31),(108,32)");
  AutoStackCatalogue made;
  for (UINT file = 1; file <= 48; ++file) made.files.push_back(file);
  // Orders by time and then by id, because the first file of a group is the one that becomes its
  // top.
  std::sort(times.begin(), times.end(), [](const Time& a, const Time& b) {
    return std::tie(a.group, a.offset, a.file) < std::tie(b.group, b.offset, b.file);
  });
  for (const Time& t : times) {
    if (made.groups.size() <= t.group) made.groups.resize(t.group + 1);
    made.groups[t.group].push_back(t.file);
  }
  return made;
}

// Every row of both stack tables, element rows in the order they were written.
std::vector<std::string> AutoStackRows(AutoStackDatabase& db) {
  // Unlike Stacks(), this covers version stacks too, and rowids make the order of writing part of
  // the comparison. The leading 's' or 'e' tells the two kinds of row apart when they are counted.
  std::vector<std::string> rows = db.Column(
      u"SELECT 's '||oid||':'||rtype||':'||IFNULL(toid,'-')||':'||IFNULL(state,'-')||':'||IFNULL(color,'-') FROM "
      u"rel_stack ORDER BY oid");
  for (const std::string& row :
       db.Column(u"SELECT 'e '||rowid||':'||soid||':'||oid FROM rel_stack_elem ORDER BY rowid"))
    rows.push_back(row);
  return rows;
}

// Automatic stacking gives the rows and events that stacking each group
// alone, after taking the files out of their stacks, has always given.
TEST(RelationStacks, AutomaticStackingLeavesWhatStackingEachGroupAloneLeaves) {
  using M = CRKRelationManager;
  const struct {
    const char* name;
    ULONG flags;
    // Refuses to make this file a top (0: none), so that its group fails.
    UINT refusedTop;
  } cases[] = {
      {"taken out first", 0, 0},
      {"kept where they are", M::eAutoStackKeepStacked, 0},
      {"rated top, collapsed, coloured", M::eAutoStackTopFromRating | M::eAutoStackCollapse | M::eAutoStackColor, 0},
      {"the first group fails", 0, 1},
      {"a later group fails, kept where they are", M::eAutoStackKeepStacked, 18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One database gets the single automatic run, the other the same work done step by step
    // through the manager's own methods.
    AutoStackDatabase run, alone;
    const AutoStackCatalogue catalogue = AutoStackGenerate(run);
    AutoStackGenerate(alone);
    // Only this one file is refused as top, so other groups can still be stacked. Files 1 and 18
    // are the first of groups 0 and 3. Both databases need the trigger, or they would differ for
    // that reason alone.
    if (c.refusedTop != 0) {
      CString trigger;
      trigger.Format(
          u"CREATE TRIGGER stacks_test_refuse BEFORE UPDATE OF toid ON rel_stack WHEN new.toid = %u BEGIN "
          u"SELECT RAISE(ABORT,'no'); END",
          c.refusedTop);
      run.Exec(trigger);
      alone.Exec(trigger);
    }
    CBitVector stacked;
    // Must be read before any stacking. Asked for later, it would include files the loop below has
    // just stacked, such as 46, and drop them from their next group.
    if (c.flags & M::eAutoStackKeepStacked) alone.Manager().StackGetStacks(stacked, &catalogue.files);
    run.Events().Take();
    alone.Events().Take();

    // True is expected with a refused group as well: one group that fails does not fail the run.
    EXPECT_TRUE(run.Manager().StackAutoStack(catalogue.files, M::eAutoStackCaptureTime, 60, nullptr, c.flags,
                                             nullptr, 0x1234));
    {
      // One transaction spans the whole step-by-step run, so a refused group has to be undone on
      // its own while the groups before and after it are kept.
      CSQLiteTransaction transaction(&alone.Engine().DB(), false, u"alone", __LINE__);
      ASSERT_TRUE(transaction.BeginTrans(false, false));
      if (!(c.flags & M::eAutoStackKeepStacked)) EXPECT_TRUE(alone.Manager().StackUnstackFiles(catalogue.files));
      // A copy, since the files to keep out are erased from it.
      for (std::vector<UINT> group : catalogue.groups) {
        // Without the keep flag the set is empty and nothing is dropped. With it, group 0 shrinks
        // from 1 to 5 down to 3, 4 and 5, and file 3 becomes the top.
        std::erase_if(group, [&](UINT file) { return stacked.Test(file); });
        UINT stack = 0;
        // A single file makes no stack, and a refused group gets no rating, colour or collapse.
        if (group.size() < 2 || !alone.Manager().StackStackFiles(group, group.front(), &stack)) continue;
        // The order of these three steps counts, because each raises its own events and the two
        // event lists are compared in order.
        if (c.flags & M::eAutoStackTopFromRating) alone.Manager().StackSetTopFromRating(stack, nullptr);
        if (c.flags & M::eAutoStackColor) alone.Manager().StackSetColor(stack, eRelationStack, 0x1234);
        if (c.flags & M::eAutoStackCollapse) alone.Manager().StackExpand(stack, eRelationStack, false);
      }
      ASSERT_TRUE(transaction.Commit());
    }
    const std::vector<std::string> rows = AutoStackRows(run);
    EXPECT_EQ(rows, AutoStackRows(alone));
    const std::vector<StacksTestEvent> events = run.Events().Take();
    EXPECT_EQ(events, alone.Events().Take());
    // Not an empty agreement: the refused group is in no stack, others
    // were made, and events sent for them.
    if (c.refusedTop != 0) {
      CString refused;
      refused.Format(u"SELECT COUNT(*) FROM rel_stack WHERE toid = %u", c.refusedTop);
      EXPECT_EQ(run.Column(refused), std::vector<std::string>{"0"});
    }
    EXPECT_GE(std::count_if(rows.begin(), rows.end(), [](const std::string& row) { return row.rfind("e ", 0) == 0; }),
              20);
    // Eight groups, less group 5, which joins the stack of group 2 through file 46, and less one
    // refused group leave at least six stacks made.
    EXPECT_GE(std::count_if(events.begin(), events.end(),
                            [](const StacksTestEvent& e) { return std::get<0>(e) == 830; }),
              6);
  }
}

}  // namespace
