#pragma once
// A generated catalogue opened by an engine whose query manager the queries
// of a test use, and a query whose cached results a test can reach.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <vector>

#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryManager.h"
#include "testsupport/QueryFixture.h"

// Readable failures: score and file.
inline void PrintTo(const CRKQueryBase::SResultEntry& e, std::ostream* os) {
  *os << "(" << e.Score << ", " << e.FileId << ")";
}

namespace querytest {

class QueryDatabase {
 public:
  explicit QueryDatabase(const testsupport::QueryFixtureShape& shape) {
    CRKEngine5& created = db_.CreateFile();
    EXPECT_TRUE(testsupport::WriteQueryFixture(created.DB(), shape, &files_));
    CRKEngine5& engine = db_.Reconnect(false);
    engine.Catalog().Open();
    engine.QueryManager()->SetEngineForTesting(&engine);
  }
  CRKEngine5& Engine() { return db_.Engine(); }
  CRKQueryManager* Manager() { return db_.Engine().QueryManager(); }
  const std::vector<testsupport::QueryFixtureFile>& Files() const { return files_; }
  // Every file id of the catalogue.
  CBitVector All() const {
    CBitVector all;
    for (const auto& f : files_) all.Set(f.id, 32);
    return all;
  }

 private:
  catalogtest::CatalogDatabase db_;
  std::vector<testsupport::QueryFixtureFile> files_;
};

// The protected parts a test looks at.
class TestQuery : public CRKQuery {
 public:
  using CRKQuery::CRKQuery;
  using CRKQuery::CombineIResults;
  using CRKQuery::IResultsForTesting;
};

// The file ids of a result's matches, ascending.
inline std::vector<UINT> MatchIds(const CRKQueryBase::CResultSet& set) {
  CBitVector matches;
  set.GetMatches(matches);
  std::vector<UINT> ids;
  matches.Convert(ids);
  return ids;
}

}  // namespace querytest
