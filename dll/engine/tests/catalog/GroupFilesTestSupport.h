#pragma once
// A catalogue of twelve files and a category tree with the kinds the file
// sets of categories depend on: sub-categories, flag 0x10, an alias,
// keyword and data-driven categories, and exclusive ones.
//
//   4 Events {1,2,3}           8 Plain (0x10) {6}      3 @Keywords
//     5 2019 {3}                 9 Inner {7}             11 Places {8}
//     6 2020 {4}               10 Alias of 6               12 Paris {9}
//       7 Summer {5}           13 Cameras (dd root)      17 Lost (parent missing)
//     16 Siblings (0x8)          14 X100 (dd) {10}
//                              15 Exclusive (0x4)
// Files 11 and 12 are in no category.
#include <initializer_list>
#include <vector>

#include "base/BitVector.h"
#include "dll/engine/tests/support/CatalogTestSupport.h"

namespace groupfilestest {

constexpr DWORD kKeywordFlags = 0x20000 | 0x8000 | 0x20;

inline CBitVector Files(std::initializer_list<UINT> ids) {
  CBitVector set;
  for (UINT id : ids) set.Set(id, 32);
  return set;
}

inline std::vector<UINT> Ids(const CBitVector& set) {
  std::vector<UINT> ids;
  set.Convert(ids);
  return ids;
}

inline bool WriteGroupTree(CRKSQLite& db) {
  if (!testsupport::WriteCatalogFixture(db, 12, 2, 0)) return false;
  CSQLiteTransaction transaction(&db, true, u"WriteGroupTree", __LINE__);
  if (!transaction.BeginTrans()) return false;
  testsupport::CatalogTables tables(db);
  struct Node {
    UINT id;
    const char16_t* name;
    DWORD flags;
    UINT parent;
    std::vector<UINT> files;
    std::vector<UINT> children;
    UINT alias;
  };
  const Node nodes[] = {
      {3, u"@Keywords", 0x860, 0, {}, {11, 17}, 0},
      {4, u"Events", 0, 0, {1, 2, 3}, {5, 6, 16}, 0},
      {5, u"2019", 0, 4, {3}, {}, 0},
      {6, u"2020", 0, 4, {4}, {7}, 0},
      {7, u"Summer", 0, 6, {5}, {}, 0},
      {8, u"Plain", 0x10, 0, {6}, {9}, 0},
      {9, u"Inner", 0, 8, {7}, {}, 0},
      {10, u"Alias of 2020", 0, 0, {}, {}, 6},
      {11, u"Places", kKeywordFlags, 3, {8}, {12}, 0},
      {12, u"Paris", kKeywordFlags, 11, {9}, {}, 0},
      {13, u"Cameras", 0x4000, 0, {}, {14}, 0},
      {14, u"X100", 0x8000, 13, {10}, {}, 0},
      {15, u"Exclusive", 0x4, 0, {}, {}, 0},
      {16, u"Siblings", 0x8, 4, {}, {}, 0},
      {17, u"Lost", kKeywordFlags, 99, {}, {}, 0},
  };
  for (const Node& node : nodes) {
    CRKGroup5 group = testsupport::CatalogFixtureGroup(node.id, node.name, node.flags, 0, node.parent);
    for (UINT file : node.files) group.Files().Set(file, 32);
    group.Children() = node.children;
    group.Alias() = node.alias;
    if (tables.Put(group) != 0) return false;
  }
  if (tables.PutHeader(2, 12, 17) != 0) return false;
  return transaction.Commit();
}

// The tree on a database file, its catalogue opened.
class GroupTree {
 public:
  GroupTree() {
    EXPECT_TRUE(WriteGroupTree(db_.CreateFile().DB()));
    Open();
  }
  // A fresh start of the program on the same file.
  void Open() {
    db_.Reconnect().Catalog().Open();
    db_.Queue().Forget();
  }
  CRKEngine5& Engine() { return db_.Engine(); }
  CRKCatalog& Catalog() { return db_.Engine().Catalog(); }
  catalogtest::RecordingQueue& Queue() { return db_.Queue(); }

 private:
  catalogtest::CatalogDatabase db_;
};

}  // namespace groupfilestest
