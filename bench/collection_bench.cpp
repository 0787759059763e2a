// Opening the collection tree with its ten stored collections of 100,000
// file ids each and reading the set of every collection, beside a plain
// SELECT of the same rows with their file ids decoded (BM_BareCollectionRows).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCollectionManager.h"
#include "sq/RKSQLite.h"
#include "testsupport/TestFolder.h"

namespace {

constexpr UINT kCollectionBenchIds = 100000;
const int kCollectionBenchStored[] = {2, 4, 11, 12, 31, 32, 33, 51, 52, 53};

struct CollectionBenchDatabase {
  CollectionBenchDatabase() : path(folder.Win(u"collections.db")) {
    CRKCollectionManager& manager = engine.CollectionManager();
    if (engine.DB().Create(path.c_str(), 1, true, true, true) != 0 || manager.Create() != 10001) {
      std::fprintf(stderr, "cannot create the collection table\n");
      std::abort();
    }
    for (int id : kCollectionBenchStored) {
      std::vector<UINT> oids;
      for (UINT i = 0; i < kCollectionBenchIds; ++i) oids.push_back(i * 2 + static_cast<UINT>(id));
      if (!manager.SetCollectionOids(id, oids, true)) std::abort();
    }
  }

  testsupport::TestFolder folder;
  std::u16string path;
  CRKEngine5 engine;
};

CollectionBenchDatabase& CollectionBench() {
  static CollectionBenchDatabase database;
  return database;
}

void BM_CollectionOpenAndRead(benchmark::State& state) {
  CRKCollectionManager& manager = CollectionBench().engine.CollectionManager();
  for (auto _ : state) {
    if (manager.Open() != 10001) std::abort();
    std::vector<int> ids;
    manager.GetCollections(ids);
    size_t members = 0;
    for (int id : ids) {
      std::vector<UINT> oids;
      manager.GetCollectionOids(id, oids);
      members += oids.size();
    }
    benchmark::DoNotOptimize(members);
  }
}

void BM_BareCollectionRows(benchmark::State& state) {
  CRKSQLite& db = CollectionBench().engine.DB();
  for (auto _ : state) {
    CRKSQLite::CStatement statement(&db);
    if (statement.Prepare(u"SELECT id,pid,ooid,flags,ts,bdata FROM col") != 0) std::abort();
    size_t members = 0;
    for (int step = statement.Step(); step == 100; step = statement.Step()) {
      const int bytes = statement.GetDataSize(5);
      std::vector<unsigned char> blob(static_cast<size_t>(bytes));
      statement.GetData(5, blob.data(), bytes);
      UINT count = 0;
      if (bytes >= 6) std::memcpy(&count, blob.data() + 2, 4);
      std::vector<UINT> oids(count);
      if (count) std::memcpy(oids.data(), blob.data() + 6, count * sizeof(UINT));
      members += oids.size();
    }
    benchmark::DoNotOptimize(members);
  }
}

}  // namespace

BENCHMARK(BM_CollectionOpenAndRead)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareCollectionRows)->Unit(benchmark::kMillisecond)->Iterations(5);
