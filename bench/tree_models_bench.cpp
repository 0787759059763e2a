// The folder and category models' full loads from an opened catalogue: 100,000
// folders as 500 root folders of 199 sub-folders each (flat), as 500 chains
// 200 deep (deep), and flat again with each sub-folder's location as long as
// that of its place in a chain (flat, long names: the deep tree's size in
// characters, without its depth), and 20,000 categories as 100 top-level ones
// of 199 children. Every folder takes its root's colours. Each load stands
// beside the same walk over the same engine records into plain vectors of
// ids, names and parents (the *Plain anchors), in the same run. The deep load
// against the flat one with long names shows that a folder's colours are not
// read again at every level above it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "src/app/panes/DBFolderTree.h"
#include "src/app/panes/DBGroupTree.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

constexpr UINT kTreeBenchRoots = 500, kTreeBenchPerRoot = 200;
constexpr UINT kTreeBenchTopGroups = 100, kTreeBenchPerGroup = 200;
constexpr UINT kTreeBenchFirstGroup = 4;
// A folder record's colour modes (its own, its parent's) and its background switch.
constexpr DWORD kTreeBenchOwnColors = 1, kTreeBenchParentColors = 2, kTreeBenchBackSwitch = 0x8;

// Folder ids from 1: root r holds ids r*200+1 .. r*200+200, the first the root.
enum ETreeBenchShape : int { eTreeBenchFlat = 0, eTreeBenchDeep = 1, eTreeBenchFlatLong = 2 };

struct TreeBenchCatalogue {
  testsupport::TestFolder folder;
  CRKEngine5 engine;

  explicit TreeBenchCatalogue(int shape) {
    const std::u16string path = folder.Win(u"trees.db");
    {
      CRKSQLite db;
      if (db.Create(path.c_str(), 1, true, true, true) != 0 || !Write(db, shape)) {
        std::fprintf(stderr, "cannot write the trees\n");
        std::abort();
      }
      db.Close();
    }
    if (engine.DB().Open(path.c_str(), 1, false, true, true, 10) != 0) std::abort();
    engine.Catalog().Open();
  }

  static std::u16string Number(UINT n) { return plat::FromUtf8(std::to_string(n)); }
  // Appended, not joined to the literal: GCC 12 at -O3 warns (-Wrestrict) on that, falsely.
  static std::u16string Named(const char16_t* prefix, UINT n) {
    std::u16string name = prefix;
    name += Number(n);
    return name;
  }

  bool Write(CRKSQLite& db, int shape) {
    CSQLiteTransaction transaction(&db, true, u"TreeBenchCatalogue", __LINE__);
    if (!transaction.BeginTrans()) return false;
    testsupport::CatalogTables tables(db);
    for (UINT r = 0; r < kTreeBenchRoots; ++r)
      if (!WriteRoot(tables, r, shape)) return false;
    testsupport::PutSpecialGroups(tables);
    for (UINT t = 0; t < kTreeBenchTopGroups; ++t) {
      const UINT top = kTreeBenchFirstGroup + t * kTreeBenchPerGroup;
      std::vector<UINT> children;
      for (UINT c = 1; c < kTreeBenchPerGroup; ++c) {
        children.push_back(top + c);
        const std::u16string name = Named(u"G", top + c);
        if (tables.Put(testsupport::CatalogFixtureGroup(top + c, name.c_str(), 0, 0, top)) != 0) return false;
      }
      const std::u16string name = Named(u"T", top);
      CRKGroup5 group = testsupport::CatalogFixtureGroup(top, name.c_str(), 0, 0);
      group.Children() = children;
      if (tables.Put(group) != 0) return false;
    }
    const UINT lastGroup = kTreeBenchFirstGroup + kTreeBenchTopGroups * kTreeBenchPerGroup - 1;
    if (tables.PutHeader(kTreeBenchRoots * kTreeBenchPerRoot, 0, lastGroup) != 0) return false;
    return transaction.Commit();
  }

  // Flat: the root holds the other 199; deep: each holds the next.
  bool WriteRoot(testsupport::CatalogTables& tables, UINT r, int shape) {
    const bool deep = shape == eTreeBenchDeep;
    const UINT first = r * kTreeBenchPerRoot + 1;
    const std::u16string root = u"file://c:/Bench/R" + Number(r) + u"/";
    std::u16string location = root, chain = root;
    std::vector<CRKFolder5> folders;
    folders.emplace_back(CRKURI(location, true), first, 0);
    for (UINT i = 1; i < kTreeBenchPerRoot; ++i) {
      const UINT parent = deep ? first + i - 1 : first;
      chain += Named(u"F", i) + u"/";
      std::u16string name = Named(u"F", i);
      if (shape == eTreeBenchFlatLong) name.resize(chain.size() - root.size() - 1, u'x');
      location = deep ? chain : root + name + u"/";
      folders.emplace_back(CRKURI(location, true), first + i, parent);
      folders[parent - first].Children().push_back(first + i);
    }
    // The root has colours of its own, which every folder below it takes.
    folders.front().ColorCodeSettings() = kTreeBenchOwnColors;
    folders.front().Flags() |= kTreeBenchBackSwitch;
    folders.front().BackColor() = COLORREF(0x203040);
    for (CRKFolder5& folder : folders) {
      if (folder.ParentFolder() != 0) folder.ColorCodeSettings() = kTreeBenchParentColors;
      folder.MediaID() = u"BENCH";
      folder.MediaSerial() = u"1234";
      if (tables.Put(folder) != 0) return false;
    }
    return true;
  }
};

TreeBenchCatalogue& TreeBench(int shape) {
  static std::map<int, std::unique_ptr<TreeBenchCatalogue>> catalogues;
  std::unique_ptr<TreeBenchCatalogue>& catalogue = catalogues[shape];
  if (!catalogue) catalogue = std::make_unique<TreeBenchCatalogue>(shape);
  return *catalogue;
}

// The anchor's records: what a load needs of each, in plain vectors.
struct TreeBenchPlain {
  std::vector<UINT> ids, parents;
  std::vector<CString> names;
  void Clear() {
    ids.clear();
    parents.clear();
    names.clear();
  }
};

void TreeBenchPlainFolder(CRKEngine5& engine, UINT id, UINT parent, TreeBenchPlain& out) {
  CRKFolder5 record;
  if (engine.GetFolder(id, &record) != 10001u) return;
  out.ids.push_back(id);
  out.parents.push_back(parent);
  out.names.emplace_back(record.URI().LastName().c_str());
  for (UINT child : record.Children()) TreeBenchPlainFolder(engine, child, id, out);
}

void TreeBenchPlainGroup(CRKEngine5& engine, UINT id, UINT parent, TreeBenchPlain& out) {
  CRKGroup5 record;
  if (engine.GetGroup(id, &record) != 10001u) return;
  out.ids.push_back(id);
  out.parents.push_back(parent);
  out.names.push_back(record.Name());
  for (UINT child : record.Children()) TreeBenchPlainGroup(engine, child, id, out);
}

void BM_FolderModelLoad(benchmark::State& state) {
  CRKEngine5& engine = TreeBench(static_cast<int>(state.range(0))).engine;
  CDBFolderTree tree(&engine, [](const SAppEvent&) {});
  for (auto _ : state) {
    tree.InnerLoadFromDB();
    benchmark::DoNotOptimize(tree.GetRoot().get());
  }
  if (tree.NodeCount() != kTreeBenchRoots * kTreeBenchPerRoot + 2) state.SkipWithError("not every folder loaded");
  state.SetItemsProcessed(state.iterations() * kTreeBenchRoots * kTreeBenchPerRoot);
}

void BM_FolderModelPlain(benchmark::State& state) {
  CRKEngine5& engine = TreeBench(static_cast<int>(state.range(0))).engine;
  TreeBenchPlain plain;
  for (auto _ : state) {
    plain.Clear();
    std::vector<UINT> roots;
    engine.GetRootFolders(roots);
    for (UINT id : roots) TreeBenchPlainFolder(engine, id, 0, plain);
    benchmark::DoNotOptimize(plain.ids.data());
  }
  if (plain.ids.size() != kTreeBenchRoots * kTreeBenchPerRoot) state.SkipWithError("not every folder read");
  state.SetItemsProcessed(state.iterations() * kTreeBenchRoots * kTreeBenchPerRoot);
}

void BM_GroupModelLoad(benchmark::State& state) {
  CRKEngine5& engine = TreeBench(eTreeBenchFlat).engine;
  CDBGroupTree tree(&engine, [](const SAppEvent&) {});
  for (auto _ : state) {
    tree.LoadFromDB();
    benchmark::DoNotOptimize(tree.GetRoot().get());
  }
  if (tree.NodeCount() < kTreeBenchTopGroups * kTreeBenchPerGroup) state.SkipWithError("not every category loaded");
  state.SetItemsProcessed(state.iterations() * kTreeBenchTopGroups * kTreeBenchPerGroup);
}

void BM_GroupModelPlain(benchmark::State& state) {
  CRKEngine5& engine = TreeBench(eTreeBenchFlat).engine;
  TreeBenchPlain plain;
  for (auto _ : state) {
    plain.Clear();
    std::vector<UINT> top;
    engine.GetTopLevelGroups(top);
    top.insert(top.begin(), engine.GetAllGroupOid());
    for (UINT id : top) TreeBenchPlainGroup(engine, id, 0, plain);
    benchmark::DoNotOptimize(plain.ids.data());
  }
  if (plain.ids.size() < kTreeBenchTopGroups * kTreeBenchPerGroup) state.SkipWithError("not every category read");
  state.SetItemsProcessed(state.iterations() * kTreeBenchTopGroups * kTreeBenchPerGroup);
}

}  // namespace

// The argument is the shape: 0 flat, 1 deep, 2 flat with long names.
BENCHMARK(BM_FolderModelPlain)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderModelLoad)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupModelPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupModelLoad)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
