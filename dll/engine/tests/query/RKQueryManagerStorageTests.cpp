// The query manager with a database: Create attaching the engine and making
// the table of the visual query data afresh, Open starting with empty stale
// caches, Close emptying them and keeping the engine.
#include <gtest/gtest.h>

#include <string>

#include "base/BitVector.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQueryManager.h"
#include "engine/tests/support/EngineObjectTestSupport.h"
#include "sq/RKSQLite.h"
#include "win32/TextConv.h"

namespace {

std::string QueryManagerStorageScalar(CRKSQLite& db, const char16_t* sql) {
  CRKSQLite::CStatement statement(&db);
  EXPECT_EQ(statement.Prepare(sql), 0);
  return statement.Execute(true) == 100 ? plat::ToUtf8(statement.GetString(0).GetString()) : std::string();
}

void QueryManagerStorageFill(CRKQueryManager& manager) {
  CRKQueryManager::SGrouping grouping;
  grouping.Groups.push_back({CString(u"Paris"), CBitVector(std::vector<UINT>{2})});
  manager.SetGroupingForTesting(u"1", grouping);
  manager.SetGPSForTesting(2, {48.8, 2.3, 35.0, true});
  manager.SetCheckSumForTesting({7, 100}, 2, nullptr);
  manager.SetCachesFreshForTesting();
}

TEST(RKQueryManagerStorage, CreateOpenAndCloseWithTheEngine) {
  engineobjecttest::EngineDatabase fixture;
  CRKEngine5& engine = fixture.Engine();
  CRKSQLite& db = engine.DB();
  CRKQueryManager manager;

  ASSERT_TRUE(manager.Create(&engine));
  EXPECT_EQ(manager.Engine(), &engine);
  EXPECT_EQ(QueryManagerStorageScalar(
                db, u"SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE tbl_name = 'vxv_core' "
                    u"ORDER BY name)"),
            "vxv_core,vxv_core_oid,vxv_core_type");
  // A second Create replaces the table and its rows.
  ASSERT_EQ(db.Execute(u"INSERT INTO vxv_core VALUES (1, 10, x'00')"), 0);
  ASSERT_TRUE(manager.Create(&engine));
  EXPECT_EQ(QueryManagerStorageScalar(db, u"SELECT count(*) FROM vxv_core"), "0");

  CRKQueryManager opened;
  QueryManagerStorageFill(opened);
  opened.Open(&engine);
  EXPECT_EQ(opened.Engine(), &engine);
  EXPECT_TRUE(opened.IsGPSCacheStale());
  EXPECT_TRUE(opened.IsCheckSumCacheStale());
  EXPECT_EQ(opened.GroupingEntriesForTesting() + opened.GPSEntriesForTesting() + opened.CheckSumEntriesForTesting(),
            0u);

  QueryManagerStorageFill(opened);
  opened.Close();
  EXPECT_EQ(opened.Engine(), &engine);
  EXPECT_TRUE(opened.IsGPSCacheStale());
  EXPECT_TRUE(opened.IsCheckSumCacheStale());
  EXPECT_EQ(opened.GroupingEntriesForTesting() + opened.GPSEntriesForTesting() + opened.CheckSumEntriesForTesting(),
            0u);

  // A table that cannot be replaced: Create answers false.
  ASSERT_EQ(db.Execute(u"DROP TABLE vxv_core; CREATE VIEW vxv_core AS SELECT 1 AS oid"), 0);
  EXPECT_FALSE(manager.Create(&engine));
}

}  // namespace
