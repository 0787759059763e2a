// Walks of keyword trees of 5,000 and 50,000 categories (three children each,
// so eight and eleven levels below the keywords root) in an opened catalogue: all
// descendants of the keywords root, every category in tree order, and the
// full name of every leaf; each beside the same walk over plain vectors of
// child ids, parent ids and names (the *Plain anchors), to show that the
// cycle checks keep the walks linear.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

// Builds a keyword tree in plain vectors, writes the same tree to a database and opens it as a
// catalogue, so that each catalogue walk has a twin over identical data. The vectors are the
// single source: Write takes parents, children and names from them and must run after they are
// filled. Trees are kept per size and shared by all the benchmarks, which only read them. Each
// benchmark fetches its tree before the timing loop, so building is not measured.
constexpr UINT kGroupsBenchFirst = 4;
constexpr UINT kGroupsBenchKeywords = 3;
constexpr UINT kGroupsBenchFanOut = 3;

// Category i (from 0) has id 4 + i; category 0 hangs under the keywords
// root, category i under category (i - 1) / 3.
UINT GroupsBenchParent(UINT index) {
  // Categories 1, 2 and 3 hang under id 4, and category 4 under 4 + 3 / 3 = 5. A parent's id is
  // always lower than its child's, so the tree has no cycles.
  return index == 0 ? kGroupsBenchKeywords : kGroupsBenchFirst + (index - 1) / kGroupsBenchFanOut;
}

// The vectors are indexed by category id, not by the category's number from 0. The folder is
// declared before the engine and so outlives it.
struct GroupsBenchTree {
  UINT count;
  testsupport::TestFolder folder;
  CRKEngine5 engine;
  // The plain form: by id.
  std::vector<std::vector<UINT>> children;
  // 0 means no parent and ends a climb; ids 1, 2 and 3 keep it.
  std::vector<UINT> parents;
  std::vector<std::u16string> names;
  std::vector<UINT> leaves;
  UINT depth = 0;

  explicit GroupsBenchTree(UINT categories) : count(categories) {
    // One past the highest id: 5,000 categories take ids 4 to 5003, so top is 5004.
    const UINT top = kGroupsBenchFirst + count;
    children.resize(top);
    parents.assign(top, 0);
    names.resize(top);
    for (UINT i = 0; i < count; ++i) {
      const UINT id = kGroupsBenchFirst + i;
      parents[id] = GroupsBenchParent(i);
      // Ids are added in rising order, so each child list is sorted, and Write stores it in that
      // order.
      children[parents[id]].push_back(id);
      names[id] = u"Keyword " + plat::FromUtf8(std::to_string(i));
    }
    names[kGroupsBenchKeywords] = u"@Keywords";
    // Starting at the first keyword keeps the childless ids 1 and 2 out of the leaves. With 5,000
    // categories, 1,667 have children and 3,333 are leaves.
    for (UINT id = kGroupsBenchFirst; id < top; ++id)
      if (children[id].empty()) leaves.push_back(id);
    // Depth never falls as ids rise, so the last id is among the deepest. For 5,000 the climb
    // passes categories 4999, 1666, 555, 184, 61, 20, 6, 1 and 0, which gives 9.
    for (UINT id = top - 1; id != kGroupsBenchKeywords; id = parents[id]) ++depth;
    const std::u16string path = folder.Win(u"groups.db");
    {
      CRKSQLite db;
      if (db.Create(path.c_str(), 1, true, true, true) != 0 || !Write(db)) {
        std::fprintf(stderr, "cannot write the category tree\n");
        std::abort();
      }
      db.Close();
    }
    if (engine.DB().Open(path.c_str(), 1, false, true, true, 10) != 0) std::abort();
    engine.Catalog().Open();
    // The three extra groups are ids 1, 2 and 3. A tree that did not load whole stops the program
    // before anything is timed.
    if (engine.Catalog().NumberOfGroups() != count + 3) std::abort();
  }

  bool Write(CRKSQLite& db) {
    CSQLiteTransaction transaction(&db, true, u"GroupsBenchTree", __LINE__);
    if (!transaction.BeginTrans()) return false;
    testsupport::CatalogTables tables(db);
    tables.Put(testsupport::CatalogFixtureGroup(1, u"@All", 0x60, -1));
    tables.Put(testsupport::CatalogFixtureGroup(2, u"@Builder", 0x460, -2));
    // The loop starts at the keywords root, so the root and its keywords are written by the same
    // code; the conditions pick the root's own values for id 3.
    for (UINT id = kGroupsBenchKeywords; id < children.size(); ++id) {
      CRKGroup5 group = testsupport::CatalogFixtureGroup(id, names[id].c_str(), id == kGroupsBenchKeywords ? 0x860 : 0x28020,
                                                         id == kGroupsBenchKeywords ? -3 : 0, parents[id]);
      // The record holds its child list as well as its parent id, so the stored tree can be
      // followed both ways.
      group.Children() = children[id];
      if (tables.Put(group) != 0) return false;
    }
    // There are no folders and no files here; the last argument is the highest group id, 5003 for
    // 5,000 categories.
    if (tables.PutHeader(0, 0, static_cast<UINT>(children.size() - 1)) != 0) return false;
    return transaction.Commit();
  }

  // Appends each child followed by its whole subtree, without id itself. It neither clears out nor
  // checks for cycles; it ends because children have higher ids than their parents. The recursion
  // is only as deep as the tree.
  void PlainDescendants(UINT id, std::vector<UINT>& out) const {
    for (UINT child : children[id]) {
      out.push_back(child);
      PlainDescendants(child, out);
    }
  }
};

// One tree per size, made on first use; two sizes show whether the walks
// stay linear (items per second about equal).
GroupsBenchTree& GroupsBench(const benchmark::State& state) {
  static std::map<UINT, std::unique_ptr<GroupsBenchTree>> trees;
  // The size argument is the key, and a missing key yields an empty pointer that is filled below.
  // The trees stay alive until the program ends.
  std::unique_ptr<GroupsBenchTree>& tree = trees[UINT(state.range(0))];
  if (!tree) tree = std::make_unique<GroupsBenchTree>(UINT(state.range(0)));
  return *tree;
}

void BM_GroupChildrenRecursive(benchmark::State& state) {
  GroupsBenchTree& tree = GroupsBench(state);
  std::vector<UINT> list;
  for (auto _ : state) {
    list.clear();
    if (tree.engine.Catalog().GetGroupChildrenRecursive(kGroupsBenchKeywords, list) != 10001u)
      state.SkipWithError("listing failed");
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["depth"] = tree.depth;
  state.SetItemsProcessed(state.iterations() * tree.count);
}

void BM_GroupChildrenPlain(benchmark::State& state) {
  GroupsBenchTree& tree = GroupsBench(state);
  std::vector<UINT> list;
  for (auto _ : state) {
    // Clearing keeps the vector's capacity, so later rounds do not allocate for the same number of
    // ids again.
    list.clear();
    tree.PlainDescendants(kGroupsBenchKeywords, list);
    benchmark::DoNotOptimize(list.data());
  }
  state.SetItemsProcessed(state.iterations() * tree.count);
}

void BM_GetGroupsTreeOrder(benchmark::State& state) {
  GroupsBenchTree& tree = GroupsBench(state);
  std::vector<UINT> list;
  for (auto _ : state) {
    if (tree.engine.Catalog().GetGroups(list) != 10001u) state.SkipWithError("listing failed");
    benchmark::DoNotOptimize(list.data());
  }
  state.SetItemsProcessed(state.iterations() * tree.count);
}

void BM_GetGroupsPlain(benchmark::State& state) {
  GroupsBenchTree& tree = GroupsBench(state);
  std::vector<UINT> list;
  for (auto _ : state) {
    list.clear();
    // Ids 1 and 2 have no children and add only themselves. The walk lists three ids more than the
    // item count, which leaves out the roots here and in the catalogue's benchmark alike.
    for (UINT top : {1u, 2u, kGroupsBenchKeywords}) {
      list.push_back(top);
      tree.PlainDescendants(top, list);
    }
    benchmark::DoNotOptimize(list.data());
  }
  state.SetItemsProcessed(state.iterations() * tree.count);
}

void BM_FullNameOfEveryLeaf(benchmark::State& state) {
  GroupsBenchTree& tree = GroupsBench(state);
  CString name;
  for (auto _ : state) {
    for (UINT leaf : tree.leaves)
      if (tree.engine.Catalog().GetFullGroupName(leaf, name) != 10001u) state.SkipWithError("name failed");
    benchmark::DoNotOptimize(name.GetString());
  }
  // An item is one full name, not one category, so these rates compare only with the plain name
  // walk.
  state.SetItemsProcessed(state.iterations() * tree.leaves.size());
}

void BM_FullNamePlain(benchmark::State& state) {
  GroupsBenchTree& tree = GroupsBench(state);
  std::u16string name;
  std::vector<UINT> up;
  for (auto _ : state) {
    for (UINT leaf : tree.leaves) {
      up.clear();
      // The climb collects ids from the leaf up to the keywords root, whose parent 0 ends it.
      for (UINT id = leaf; id != 0; id = tree.parents[id]) up.push_back(id);
      name.clear();
      // Going backwards puts the root first. Id 8 climbs through 5, 4 and 3 and would give
      // "@Keywords|Keyword 0|Keyword 1|Keyword 4".
      for (auto it = up.rbegin(); it != up.rend(); ++it) {
        if (it != up.rbegin()) name += u'|';
        name += tree.names[*it];
      }
    }
    benchmark::DoNotOptimize(name.data());
  }
  state.SetItemsProcessed(state.iterations() * tree.leaves.size());
}

}  // namespace

// Each catalogue walk is registered just before its plain twin with the same two sizes, so the
// pairs stand together in the report.
BENCHMARK(BM_GroupChildrenRecursive)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupChildrenPlain)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetGroupsTreeOrder)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetGroupsPlain)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullNameOfEveryLeaf)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullNamePlain)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
