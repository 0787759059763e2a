// The last metadata import time set on file records, alone and for many.
#include <gtest/gtest.h>

#include <vector>

#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "engine/catalog/RKCatFile5.h"
#include "testsupport/CatalogFixture.h"
#include "win32/OleDateTime.h"
#include "win32/TimeZone.h"

namespace {

DATE UpdateTimesTestImport(CRKEngine5& engine, UINT file) {
  CRKCatFile5 record;
  EXPECT_EQ(engine.Catalog().LookupFile(file, record), 10001u);
  return record.Properties().LastMDImport;
}

TEST(RKEngineUpdateTimes, TheLastImportBecomesNowAndManyFilesShareOneTime) {
  catalogtest::CatalogDatabase db;
  ASSERT_TRUE(testsupport::WriteCatalogFixture(db.CreateFile().DB(), 4, 1));
  {
    CRKEngine5& engine = db.Reconnect();
    engine.Catalog().Open();
    SYSTEMTIME utc{};
    GetSystemTime(&utc);
    // A minute earlier: the stored time counts whole seconds.
    const DATE before = COleDateTime(utc).m_dt - 1.0 / 1440;
    engine.UpdateFileLastMDImport(1);
    // Ids the catalogue lacks are passed over.
    engine.UpdateFileLastMDImport(std::vector<UINT>{2, 99, 3});
    engine.UpdateFileLastMDImport(98);
    EXPECT_GT(UpdateTimesTestImport(engine, 1), before);
    EXPECT_GT(UpdateTimesTestImport(engine, 2), before);
    EXPECT_EQ(UpdateTimesTestImport(engine, 2), UpdateTimesTestImport(engine, 3));
    EXPECT_EQ(UpdateTimesTestImport(engine, 4), 0.0);
  }
  // Stored, not only in memory.
  CRKEngine5& reopened = db.Reconnect();
  reopened.Catalog().Open();
  EXPECT_GT(UpdateTimesTestImport(reopened, 3), 0.0);
  EXPECT_EQ(UpdateTimesTestImport(reopened, 4), 0.0);
}

}  // namespace
