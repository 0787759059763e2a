#pragma once
// The category tree control's tests over a real engine catalogue: twenty
// files and 2,125 categories, the application's category model loaded from
// it and a tree control shown in a host window.
//
// 4 Animals (file 8) with 5 Birds (5 Blackbird with files 1-5, 7 Robin)
// and 8 Cats (files 6, 7); the formula category F ("Animals", 8 files) added through
// the engine; 9 Sys, a system category; 10 Empty; 11 Sorted with the
// children 12 b (sequence 2), 13 A (1), 14 c (1) and 15 B2 (0); 16 Sealed, a
// sealed category; 17 Bulk, four levels: ten L1-i (100 + i),
// each with ten L2-i-j (200 + 10 i + j), each with twenty L3-i-j-k (1000 +
// 20 (10 i + j) + k), of which 2465 is Hummingbird.
#include <memory>
#include <string>
#include <vector>

#include "TreeModelsTestSupport.h"
#include "engine/catalog/RKGroup5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/panes/DBGroupTree.h"
#include "src/app/panes/RKGroupTreeCtrl.h"

namespace grouptreetest {

constexpr UINT kAll = 1, kBuilder = 2, kKeywords = 3, kAnimals = 4, kBirds = 5, kBlackbird = 6, kRobin = 7, kCats = 8;
constexpr UINT kSys = 9, kEmpty = 10, kSorted = 11, kSealed = 16, kBulk = 17, kHummingbird = 2465;
constexpr UINT kFiles = 20;

inline UINT L1(UINT i) { return 100 + i; }
inline UINT L2(UINT i, UINT j) { return 200 + 10 * i + j; }
inline UINT L3(UINT i, UINT j, UINT k) { return 1000 + 20 * (10 * i + j) + k; }

inline std::u16string Name(const char* text) { return plat::FromUtf8(text); }

inline bool WriteFixture(testsupport::CatalogTables& tables) {
  for (UINT id = 1; id <= kFiles; ++id) {
    CRKCatFile5 file(u"IMG_" + plat::FromUtf8(std::to_string(id)) + u".jpg", id, 1);
    if (tables.Put(file) != 0) return false;
  }
  std::vector<UINT> all;
  for (UINT id = 1; id <= kFiles; ++id) all.push_back(id);
  if (tables.Put(testsupport::CatalogFixtureFolder(1, u"file://C:/Fixture/", u"FIXTURE", u"1234", all)) != 0)
    return false;
  std::vector<CRKGroup5> groups;
  const auto group = [&](UINT id, const std::u16string& name, UINT parent, std::vector<UINT> files = {},
                         DWORD flags = 0, int sequence = 0) -> CRKGroup5& {
    groups.push_back(testsupport::CatalogFixtureGroup(id, name.c_str(), flags, sequence, parent));
    for (UINT file : files) groups.back().Files().Set(file, 1024);
    return groups.back();
  };
  group(kAll, u"@All", 0, {}, 0x60, -1);
  group(kBuilder, u"@Builder", 0, {}, 0x460, -2);
  group(kKeywords, u"@Keywords", 0, {}, 0x860, -3);
  group(kAnimals, u"Animals", 0, {8}).Children() = {kBirds, kCats};
  group(kBirds, u"Birds", kAnimals).Children() = {kBlackbird, kRobin};
  group(kBlackbird, u"Blackbird", kBirds, {1, 2, 3, 4, 5});
  group(kRobin, u"Robin", kBirds);
  group(kCats, u"Cats", kAnimals, {6, 7});
  group(kSys, u"Sys", 0, {}, 0x20);
  group(kEmpty, u"Empty", 0);
  group(kSorted, u"Sorted", 0).Children() = {12, 13, 14, 15};
  group(12, u"b", kSorted, {}, 0, 2);
  group(13, u"A", kSorted, {}, 0, 1);
  group(14, u"c", kSorted, {}, 0, 1);
  group(15, u"B2", kSorted, {}, 0, 0);
  group(kSealed, u"Sealed", 0, {}, 0x40);
  std::vector<UINT> level1;
  for (UINT i = 0; i < 10; ++i) level1.push_back(L1(i));
  group(kBulk, u"Bulk", 0).Children() = level1;
  for (UINT i = 0; i < 10; ++i) {
    std::vector<UINT> level2;
    for (UINT j = 0; j < 10; ++j) level2.push_back(L2(i, j));
    group(L1(i), Name(("L1-" + std::to_string(i)).c_str()), kBulk).Children() = level2;
    for (UINT j = 0; j < 10; ++j) {
      std::vector<UINT> level3;
      for (UINT k = 0; k < 20; ++k) level3.push_back(L3(i, j, k));
      group(L2(i, j), Name(("L2-" + std::to_string(i) + "-" + std::to_string(j)).c_str()), L1(i)).Children() = level3;
      for (UINT k = 0; k < 20; ++k) {
        const UINT id = L3(i, j, k);
        group(id, id == kHummingbird ? u"Hummingbird" : Name(("L3-" + std::to_string(id)).c_str()), L2(i, j));
      }
    }
  }
  for (const CRKGroup5& record : groups)
    if (tables.Put(record) != 0) return false;
  return tables.PutHeader(1, kFiles, 2999) == 0;
}

// The catalogue opened and lent to the application, its category model loaded.
struct GroupDatabase {
  GroupDatabase(COrvidaApp& app, const testsupport::TestFolder& folder) : app(app) {
    engine = treemodelstest::OpenWrittenCatalogue(&log, &files, folder, u"groups", [&](CRKSQLite& db) {
      testsupport::CatalogTables tables(db);
      return WriteFixture(tables);
    });
    if (!engine) {
      failure = "the catalogue";
      return;
    }
    CRKGroup5 formula(0);
    formula.Name() = u"F";
    if (formula.SetExpression(engine->Catalog(), u"\"Animals\"").Code != 10001 || engine->AddGroup(&formula, false) != 10001u) {
      failure = "the formula category";
      return;
    }
    formulaId = formula.Oid();
    app.LendEngineForTesting(engine.get());
    ready = app.CreateTreeModelsForTesting() && app.GetGroupTree();
    if (ready) app.GetGroupTree()->LoadFromDB();
  }
  ~GroupDatabase() {
    app.LendEngineForTesting(nullptr);
    if (engine) engine->Close(nullptr, 0);
  }
  GroupDatabase(const GroupDatabase&) = delete;
  GroupDatabase& operator=(const GroupDatabase&) = delete;

  CDBGroupTree& Model() { return *app.GetGroupTree(); }

  COrvidaApp& app;
  CTZLLogfile log;
  VXFileSystem files;
  std::unique_ptr<CRKEngine5> engine;
  UINT formulaId = 0;
  std::string failure;
  bool ready = false;
};

inline bool CreateTree(CRKGroupTreeCtrl& tree, CWnd& parent, UINT id = 1000) {
  return tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS, CRect(0, 0, 400, 500),
                     &parent, id) != FALSE;
}

inline std::string Text(CRKGroupTreeCtrl& tree, UINT categoryId) {
  HTREEITEM item = tree.FindItemById(categoryId);
  return item ? treemodelstest::Utf8(tree.GetDisplayText(item)) : std::string("(none)");
}

inline int State(CRKGroupTreeCtrl& tree, UINT categoryId) {
  HTREEITEM item = tree.FindItemById(categoryId);
  return item ? tree.GetCheckState(item) : -1;
}

}  // namespace grouptreetest
