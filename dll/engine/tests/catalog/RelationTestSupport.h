#pragma once
// A relation manager on a real database file of one test, created with its
// tables and default definitions, and a way to read one column of a query.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "engine/catalog/RKRelationManager.h"
#include "sq/RKSQLite.h"

namespace relationtest {

class RelationDatabase {
 public:
  RelationDatabase() : manager_(&db_.CreateFile()) { EXPECT_TRUE(manager_.Create()); }
  CRKEngine5& Engine() { return db_.Engine(); }
  CRKRelationManager& Manager() { return manager_; }
  catalogtest::CatalogDatabase& File() { return db_; }
  catalogtest::RecordingQueue& Queue() { return db_.Queue(); }
  std::vector<std::string> Column(const char16_t* sql) {
    CRKSQLite::CStatement statement(&Engine().DB());
    EXPECT_EQ(statement.Prepare(sql), 0) << catalogtest::Utf8(sql);
    std::vector<std::string> values;
    for (int step = statement.Step(); step == 100; step = statement.Step())
      values.push_back(catalogtest::Utf8(std::u16string(statement.GetString(0).GetString())));
    return values;
  }
  void Exec(const char16_t* sql) { ASSERT_EQ(Engine().DB().Execute(sql), 0) << catalogtest::Utf8(sql); }

 private:
  catalogtest::CatalogDatabase db_;
  CRKRelationManager manager_;
};

}  // namespace relationtest
