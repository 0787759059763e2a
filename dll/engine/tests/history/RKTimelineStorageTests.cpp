// The timeline's table for a new database: Create empties the tree, makes
// the table and opens it, which builds the tree from the catalogue; a table
// already there is a logged failure.
#include <gtest/gtest.h>

#include <string>

#include "base/BitVector.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKTimeline.h"
#include "engine/tests/support/EngineObjectTestSupport.h"
#include "sq/RKSQLite.h"
#include "win32/TextConv.h"

namespace {

TEST(RKTimelineStorage, CreateMakesTheTableOnceAndEmptiesTheTree) {
  engineobjecttest::EngineDatabase fixture;
  CRKEngine5& engine = fixture.Engine();
  engine.CreateTimelineForTesting();
  CRKTimeline& timeline = *engine.Timeline();
  // The year is put into the tree and the key index by hand, so that Create has something to drop;
  // a lookup by its key must then find nothing.
  auto* year = new CRKTimelineNode(&timeline);
  year->Set({CRKTimelineNode::eYear, 2024, 2024, 0, 0});
  timeline.Root()->AddChild(year, true);
  timeline.Data().nodesByKey[year->Data().key] = year;

  ASSERT_EQ(timeline.Create(), 10001u);
  EXPECT_EQ(timeline.GetNode(CRKTimelineNode::SKey{CRKTimelineNode::eYear, 2024, 2024, 0, 0}), nullptr);
  EXPECT_EQ(timeline.Data().timelineId, 1);
  // Id 0 is the root, so this asks for the files of the whole tree: 4, though the test itself put
  // none into the timeline.
  CBitVector files;
  ASSERT_TRUE(timeline.GetNodeFiles(0, files));
  EXPECT_EQ(files.Count(), 4u);
  {
    CRKSQLite::CStatement rows(&engine.DB());
    // Prepare answers 0 for success and Execute 100 when a row is ready, SQLite's own codes. The
    // rows stored for timeline 1 must be as many as the nodes in the id index.
    ASSERT_EQ(rows.Prepare(u"SELECT count(*) FROM timeline WHERE tid = 1"), 0);
    ASSERT_EQ(rows.Execute(), 100);
    EXPECT_EQ(static_cast<size_t>(rows.GetInt(0)), timeline.Data().nodesById.size());
  }
  {
    CRKSQLite::CStatement columns(&engine.DB());
    ASSERT_EQ(columns.Prepare(u"SELECT group_concat(name || ' ' || type, ',') FROM pragma_table_info('timeline')"), 0);
    ASSERT_EQ(columns.Execute(), 100);
    EXPECT_EQ(plat::ToUtf8(columns.GetString(0).GetString()),
              "oid INTEGER,tid INTEGER,ts REAL,pid INTEGER,bdata BLOB");
  }

  // The table of the first call is still there, so the same call now answers 10000 instead of
  // 10001.
  EXPECT_EQ(timeline.Create(), 10000u);
  EXPECT_NE(fixture.LogText().find("Creating timeline table"), std::string::npos);
}

}  // namespace
