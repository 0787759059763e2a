// The timeline's table for a new database: Create empties the tree and
// makes the table; a table already there is a logged failure.
#include <gtest/gtest.h>

#include <string>

#include "engine/RKEngine5.h"
#include "engine/RKTimeline.h"
#include "engine/tests/EngineObjectTestSupport.h"
#include "sq/RKSQLite.h"
#include "win32/TextConv.h"

namespace {

// Builds a tree node by hand, links it into both the root and the key map, then runs Create twice
// on one database. The first call must clear both and add the table, the second must find the
// table there, so the order of the calls is the test.
TEST(RKTimelineStorage, CreateMakesTheTableOnceAndEmptiesTheTree) {
  engineobjecttest::EngineDatabase fixture;
  CRKEngine5& engine = fixture.Engine();
  engine.CreateTimelineForTesting();
  CRKTimeline& timeline = *engine.Timeline();
  auto* year = new CRKTimelineNode(&timeline);
  year->Set({CRKTimelineNode::eYear, 2024, 2024, 0, 0});
  timeline.Root()->AddChild(year, true);
  timeline.Data().nodesByKey[year->Data().key] = year;

  ASSERT_EQ(timeline.Create(), 10001u);
  EXPECT_EQ(timeline.Root()->Children().size(), 0u);
  EXPECT_TRUE(timeline.Data().nodesByKey.empty());
  {
    CRKSQLite::CStatement columns(&engine.DB());
    // group_concat folds the columns into one string, so a single comparison covers names, types
    // and order.
    ASSERT_EQ(columns.Prepare(u"SELECT group_concat(name || ' ' || type, ',') FROM pragma_table_info('timeline')"), 0);
    ASSERT_EQ(columns.Execute(), 100);
    EXPECT_EQ(plat::ToUtf8(columns.GetString(0).GetString()),
              "oid INTEGER,tid INTEGER,ts REAL,pid INTEGER,bdata BLOB");
  }

  // 10001 meant a new table; the repeated call answers 10000.
  EXPECT_EQ(timeline.Create(), 10000u);
  EXPECT_NE(fixture.LogText().find("Creating timeline table"), std::string::npos);
}

}  // namespace
