// The engine keeps its timeline current: opening loads it, and adding,
// changing, copying and removing files move them in the tree and its rows.
#include <gtest/gtest.h>

#include <string>

#include "base/BitVector.h"
#include "dll/engine/tests/support/EngineFilesTestSupport.h"
#include "dll/engine/tests/support/TimelineTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKTimeline.h"
#include "engine/catalog/RKCatFile5.h"
#include "win32/OleDateTime.h"

namespace {

TEST(RKTimelineEngine, FileChangesThroughTheEngineKeepTheTree) {
  filestest::FilesDatabase db;
  CRKEngine5& engine = db.Engine();
  ASSERT_NE(engine.Timeline(), nullptr);
  CRKTimeline& timeline = *engine.Timeline();
  const UINT a = db.Id(u"a.jpg", db.Files()), b = db.Id(u"b.jpg", db.Files());
  // Added through the engine: every file has its day.
  CBitVector all;
  ASSERT_TRUE(timeline.GetNodeFiles(0, all));
  EXPECT_EQ(all.Count(), 5u);
  EXPECT_NE(timeline.GetFileNode(a), nullptr);

  // A new capture date moves the file.
  CRKCatFile5 record;
  ASSERT_EQ(engine.Catalog().LookupFile(a, record), 10001u);
  record.Properties().DateTime = static_cast<DATE>(COleDateTime(2015, 3, 15, 12, 0, 0));
  record.Properties().StateFlags |= CRKCatFile5::eStateDateTime;
  ASSERT_EQ(engine.SetFile(&record, false, 0), 10001u);
  ASSERT_NE(timeline.GetFileNode(a), nullptr);
  EXPECT_EQ(timeline.GetFileNode(a)->Data().key.year, 2015);

  UINT copy = 0;
  ASSERT_EQ(engine.CopyFileW(a, db.Other(), copy, u"z.jpg", 0), 10001u);
  ASSERT_NE(timeline.GetFileNode(copy), nullptr);
  EXPECT_EQ(timeline.GetFileNode(copy), timeline.GetFileNode(a));

  ASSERT_EQ(engine.RemoveFile(b, true, true), 10001u);
  ASSERT_TRUE(timeline.GetNodeFiles(0, all));
  EXPECT_FALSE(all.Test(b));
  EXPECT_EQ(all.Count(), 5u);

  const std::string tree = timelinetest::MemoryText(timeline);
  EXPECT_EQ(tree, timelinetest::TableText(engine.DB()));
  // A fresh start of the program loads the same tree.
  db.Reopen();
  EXPECT_EQ(timelinetest::MemoryText(*db.Engine().Timeline()), tree);
}

}  // namespace
