// The attribute task's values on a catalogue whose version chains the test
// writes (1 -> 2 -> 3, 4 -> 5; 6 and 7 alone): option 71 off and on, values
// flagged deleted, the sets a version takes over and the order of the
// copies (by set, then by version), and the one transaction
// that either keeps everything or nothing: an empty map, a transaction that
// cannot begin, and a copy to a version that the database refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "AttributeTasksTestSupport.h"
#include "sq/RKSQLite.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksAttributes.h"
#include "testsupport/FreshProcess.h"

namespace attrtasktest {
namespace {

using AttrTaskValues = std::vector<std::string>;

std::string AttrTaskValue(UINT instance, UINT attribute, const char* text) {
  return std::to_string(instance) + ":" + std::to_string(attribute) + "=" + text;
}

// Two file sets, "Job" (number, client) and "Rights" (licence), and the
// values the files hold before each case: file 1 a job, version 2 a job
// and rights of its own, file 6 a job.
struct AttrTaskSets {
  explicit AttrTaskSets(attrtasktest::Attributed& program) : db(program.DB()) {
    job = program.Domain(u"Job");
    number = program.Attribute(job, u"number");
    client = program.Attribute(job, u"client");
    rights = program.Domain(u"Rights");
    licence = program.Attribute(rights, u"licence");
  }
  void Seed() {
    ASSERT_TRUE(db.DataSet(V::ObjectMap{{1, {{1, {Typed(number, u"J-1"), Typed(client, u"Ann")}}}},
                                        {2, {{1, {Typed(number, u"J-2")}}}},
                                        {6, {{1, {Typed(number, u"J-6"), Typed(client, u"Bob")}}}}},
                           false, 0));
    ASSERT_TRUE(db.DataSet(V::ObjectMap{{2, {{1, {Typed(licence, u"CC")}}}}}, false, 0));
  }
  V& db;
  UINT job = 0, number = 0, client = 0, rights = 0, licence = 0;
};

TEST(TaskAttributes, ValuesReachTheVersionsOnlyWithOption71) {
  if (!testsupport::InFreshProcess()) return;
  Attributed program;
  ASSERT_TRUE(program.ready);
  AttrTaskSets sets(program);
  const UINT n = sets.number, c = sets.client, l = sets.licence;
  struct Case {
    const char* name;
    bool propagate;
    V::ObjectMap values;
    std::vector<AttrTaskValues> expected;  // files 1 to 7, every set
  };
  const AttrTaskValues seeded1 = {AttrTaskValue(1, n, "J-1"), AttrTaskValue(1, c, "Ann")};
  const AttrTaskValues seeded2 = {AttrTaskValue(1, n, "J-2"), AttrTaskValue(1, l, "CC")};
  const AttrTaskValues seeded6 = {AttrTaskValue(1, n, "J-6"), AttrTaskValue(1, c, "Bob")};
  const std::vector<Case> cases = {
      {"off: the file alone",
       false,
       {{1, {{1, {Typed(n, u"J-9")}}}}},
       {{AttrTaskValue(1, n, "J-9"), AttrTaskValue(1, c, "Ann")}, seeded2, {}, {}, {}, seeded6, {}}},
      {"on: the versions take the file's whole set, their other sets stay",
       true,
       {{1, {{1, {Typed(n, u"J-9")}}}}},
       {{AttrTaskValue(1, n, "J-9"), AttrTaskValue(1, c, "Ann")},
        {AttrTaskValue(1, n, "J-9"), AttrTaskValue(1, c, "Ann"), AttrTaskValue(1, l, "CC")},
        {AttrTaskValue(1, n, "J-9"), AttrTaskValue(1, c, "Ann")},
        {},
        {},
        seeded6,
        {}}},
      {"on: a file without versions is written as with the option off",
       true,
       {{6, {{1, {Typed(c, u"Cy")}}}}},
       {seeded1, seeded2, {}, {}, {}, {AttrTaskValue(1, n, "J-6"), AttrTaskValue(1, c, "Cy")}, {}}},
      {"on: values flagged deleted go, on the versions too; a new instance and a second set",
       true,
       {{1, {{1, {Deleted(c)}}, {2, {Typed(n, u"J-1b")}}}}, {4, {{1, {Typed(l, u"PD"), Typed(n, u"J-4")}}}}},
       {{AttrTaskValue(1, n, "J-1"), AttrTaskValue(2, n, "J-1b")},
        {AttrTaskValue(1, n, "J-1"), AttrTaskValue(1, l, "CC"), AttrTaskValue(2, n, "J-1b")},
        {AttrTaskValue(1, n, "J-1"), AttrTaskValue(2, n, "J-1b")},
        {AttrTaskValue(1, n, "J-4"), AttrTaskValue(1, l, "PD")},
        {AttrTaskValue(1, n, "J-4"), AttrTaskValue(1, l, "PD")},
        seeded6,
        {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(program.Engine().DB().Execute(u"DELETE FROM vxsdb_data"), 0);
    sets.Seed();
    attrtasktest::SetPropagate(program.Engine(), c.propagate);
    CRKTaskAttributes task;
    EXPECT_TRUE(task.SetObjectValues(c.values, 0));
    EXPECT_FALSE(task.CanUndo());
    for (UINT file = 1; file <= attrtasktest::kFiles; ++file) {
      AttrTaskValues stored = Stored(program.DB(), file);
      std::sort(stored.begin(), stored.end());
      AttrTaskValues expected = c.expected[file - 1];
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(stored, expected) << "file " << file;
    }
  }
}

TEST(TaskAttributes, CopiesRunBySetThenByVersion) {
  if (!testsupport::InFreshProcess()) return;
  Attributed program;
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = program.Engine();
  AttrTaskSets sets(program);
  ASSERT_LT(sets.job, sets.rights);
  attrtasktest::SetPropagate(engine, true);
  // Every row written, in order, with the set of its attribute.
  ASSERT_EQ(engine.DB().Execute(u"CREATE TABLE attrtask_rows (seq INTEGER PRIMARY KEY, obj INTEGER, domain INTEGER)"),
            0);
  ASSERT_EQ(engine.DB().Execute(u"CREATE TRIGGER attrtask_note AFTER INSERT ON vxsdb_data BEGIN INSERT INTO "
                                u"attrtask_rows (obj, domain) SELECT NEW.obj_oid, domain_oid FROM vxsdb_attribute "
                                u"WHERE oid = NEW.attribute_oid; END"),
            0);
  CRKTaskAttributes task;
  ASSERT_TRUE(task.SetObjectValues({{1, {{1, {Typed(sets.licence, u"CC"), Typed(sets.number, u"J-1")}}}}}, 0));
  std::vector<std::pair<UINT, UINT>> copies;
  CRKSQLite::CStatement statement(&engine.DB());
  ASSERT_EQ(statement.Prepare(u"SELECT obj, domain FROM attrtask_rows WHERE obj <> 1 ORDER BY seq"), 0);
  for (int step = statement.Execute(); step == 100; step = statement.Step()) {
    const std::pair<UINT, UINT> row(static_cast<UINT>(statement.GetInt(0)), static_cast<UINT>(statement.GetInt(1)));
    if (copies.empty() || copies.back() != row) copies.push_back(row);
  }
  // Two sets, two versions: four copies.
  EXPECT_EQ(copies, (std::vector<std::pair<UINT, UINT>>{
                        {2, sets.job}, {3, sets.job}, {2, sets.rights}, {3, sets.rights}}));
}

// A failed operation writes nothing and leaves a task that the manager
// does not keep.
TEST(TaskAttributes, NothingStaysWrittenWhenAnyPartFails) {
  if (!testsupport::InFreshProcess()) return;
  Attributed program;
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = program.Engine();
  AttrTaskSets sets(program);
  sets.Seed();
  attrtasktest::SetPropagate(engine, true);
  const V::ObjectMap change = {{1, {{1, {Typed(sets.number, u"J-9")}}}}, {6, {{1, {Typed(sets.client, u"Cy")}}}}};
  const std::vector<AttrTaskValues> before = {Stored(sets.db, 1), Stored(sets.db, 2), Stored(sets.db, 3),
                                      Stored(sets.db, 6)};
  const auto unchanged = [&] {
    EXPECT_EQ(Stored(sets.db, 1), before[0]);
    EXPECT_EQ(Stored(sets.db, 2), before[1]);
    EXPECT_EQ(Stored(sets.db, 3), before[2]);
    EXPECT_EQ(Stored(sets.db, 6), before[3]);
  };
  {
    SCOPED_TRACE("an empty map");
    CRKTaskAttributes task;
    EXPECT_FALSE(task.SetObjectValues({}, 0));
    EXPECT_FALSE(task.CanUndo());
  }
  {
    SCOPED_TRACE("the copy to the second version is refused by the database");
    // Version 2 takes its copy, then 3 cannot: the file's own values and
    // version 2's copy go back with it.
    ASSERT_EQ(engine.DB().Execute(u"CREATE TRIGGER attrtask_refuse BEFORE INSERT ON vxsdb_data "
                                  u"WHEN NEW.obj_oid = 3 BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              0);
    CRKTaskAttributes task;
    EXPECT_FALSE(task.SetObjectValues(change, 0));
    ASSERT_EQ(engine.DB().Execute(u"DROP TRIGGER attrtask_refuse"), 0);
    unchanged();
  }
  {
    SCOPED_TRACE("a transaction that cannot begin");
    CSQLiteTransaction reading(&engine.DB(), false, u"a reader of the test", __LINE__);
    ASSERT_TRUE(reading.BeginTrans(false, true));
    CRKTaskAttributes task;
    EXPECT_FALSE(task.SetObjectValues(change, 0));
    reading.Rollback();
    unchanged();
  }
  {
    SCOPED_TRACE("a success goes through the manager, which does not keep it");
    CRKTaskManager manager(nullptr);
    auto* task = new CRKTaskAttributes;
    ASSERT_TRUE(task->SetObjectValues(change, 0));
    manager.Add(task);
    EXPECT_EQ(manager.UndoQueueLength(), 0u);
    EXPECT_EQ(Stored(sets.db, 3, sets.job),
              (AttrTaskValues{AttrTaskValue(1, sets.number, "J-9"), AttrTaskValue(1, sets.client, "Ann")}));
  }
}

}  // namespace
}  // namespace attrtasktest
