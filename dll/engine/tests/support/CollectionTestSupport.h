#pragma once
// A collection tree on a real database file of one test: a catalogue of a
// few files, the "col" table with its default rows, and ways to read rows
// and to hold the write lock from a second connection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "engine/catalog/RKCollection.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "testsupport/CatalogFixture.h"

namespace collectiontest {

constexpr UINT kCollectionTestFiles = 6;

class CollectionDatabase {
 public:
  explicit CollectionDatabase(UINT files = kCollectionTestFiles) {
    CRKEngine5& engine = db_.CreateFile();
    EXPECT_TRUE(testsupport::WriteCatalogFixture(engine.DB(), files, 1));
    Reopen(false, true);
  }
  // A fresh start of the program on the file; create makes the table first.
  CRKCollectionManager& Reopen(bool readOnly = false, bool create = false) {
    CRKEngine5& engine = db_.Reconnect(readOnly);
    engine.Catalog().Open();
    CRKCollectionManager& manager = engine.CollectionManager();
    EXPECT_EQ(create ? manager.Create() : manager.Open(), 10001u);
    return manager;
  }
  CRKEngine5& Engine() { return db_.Engine(); }
  // The metadata tables on the file (without the tool's tag list), with
  // the rating and label tags in their standard slots.
  VXMetabase& CreateMetabase(UINT ratingTag = 100, UINT labelTag = 200) {
    VXMetabase& store = Engine().Metabase();
    store.SetCreateLoadsToolListForTesting(false);
    EXPECT_TRUE(store.Create(&Engine().DB(), u"", u""));
    CString tags;
    tags.Format(u"INSERT INTO md_tag (oid) VALUES (%u),(%u)", ratingTag, labelTag);
    Exec(tags.GetString());
    store.SetTagOidForTesting(static_cast<VXMetabase::ETagCacheID>(44), ratingTag);
    store.SetTagOidForTesting(static_cast<VXMetabase::ETagCacheID>(48), labelTag);
    return store;
  }
  CRKCollectionManager& Manager() { return db_.Engine().CollectionManager(); }
  catalogtest::RecordingQueue& Queue() { return db_.Queue(); }
  const std::u16string& Path() const { return db_.Path(); }

  void Exec(const char16_t* sql) { ASSERT_EQ(Engine().DB().Execute(sql), 0) << catalogtest::Utf8(sql); }
  // The bdata bytes of a row; "none" without a row.
  std::string RowBytes(int id) {
    CRKSQLite::CStatement statement(&Engine().DB());
    EXPECT_EQ(statement.Prepare(u"SELECT bdata FROM col WHERE id = ?1"), 0);
    statement.BindInt(1, id);
    if (statement.Step() != 100) return "none";
    std::string bytes(static_cast<size_t>(statement.GetDataSize(0)), '\0');
    statement.GetData(0, bytes.data(), static_cast<int>(bytes.size()));
    return bytes;
  }
  std::vector<std::vector<__int64>> Rows(const char16_t* sql) {
    CRKSQLite::CStatement statement(&Engine().DB());
    EXPECT_EQ(statement.Prepare(sql), 0) << catalogtest::Utf8(sql);
    std::vector<std::vector<__int64>> rows;
    for (int step = statement.Step(); step == 100; step = statement.Step()) {
      std::vector<__int64> row;
      for (int c = 0; c < statement.GetColumnCount(); ++c) row.push_back(statement.GetInt(c));
      rows.push_back(row);
    }
    return rows;
  }

 private:
  catalogtest::CatalogDatabase db_;
};

inline std::vector<UINT> Oids(CRKCollectionManager& manager, int id) {
  std::vector<UINT> oids;
  EXPECT_TRUE(manager.GetCollectionOids(id, oids)) << id;
  return oids;
}

// A second connection on the file holding its write lock while it lives.
class CollectionWriteLock {
 public:
  explicit CollectionWriteLock(const std::u16string& path) {
    EXPECT_EQ(db_.Open(path.c_str(), catalogtest::kCatalogTestSync, false, true, true, 0), 0);
    EXPECT_EQ(db_.Execute(u"BEGIN IMMEDIATE"), 0);
  }
  ~CollectionWriteLock() { db_.Execute(u"ROLLBACK"); }

 private:
  CRKSQLite db_;
};

// Versions: 1 -> 2 under a definition carrying bookmarks and flags, 1 -> 3
// under one carrying dots; the relation manager reads them at its open.
inline void LinkVersions(CollectionDatabase& db) {
  CRKRelationManager& relations = db.Engine().RelationManager();
  ASSERT_TRUE(relations.Create());
  db.Exec(u"DELETE FROM rel_def");
  auto add = [&](UINT attributes) {
    SRelationDef def;
    def.Name = u"Versions";
    def.Type = eRelationVersion;
    def.Attributes = attributes;
    EXPECT_TRUE(relations.AddDef(def));
    return def.Oid;
  };
  const UINT states = add(CRKCollectionManager::eAttrBookmark | CRKCollectionManager::eAttrFlag);
  const UINT dots = add(CRKCollectionManager::eAttrDot);
  CString sql;
  sql.Format(u"INSERT INTO rel_rel (moid,loid,def,rtype,man) VALUES (1,2,%u,20,0),(1,3,%u,20,0)", states, dots);
  db.Exec(sql.GetString());
  relations.Open();
}

}  // namespace collectiontest
