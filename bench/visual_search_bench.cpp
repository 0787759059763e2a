// The visual searches over 100,000 files with cached visual data: the
// similarity of one original to every file and a two-colour search, each
// beside a plain loop that computes the same distances or weights over a
// std::vector of the same descriptors in the same run. The rows are
// generated, not computed from pictures: only the searches are timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "base/BitVector.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryManager.h"
#include "engine/query/RKQueryVisual.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/QueryFixture.h"
#include "testsupport/TestFolder.h"
#include "vision/VXVision.h"

namespace {

constexpr UINT kVisualBenchFiles = 100000;
// Both bins index the 22 weights of a file, so they must stay below 22 and differ from each other.
// The filter and the plain loop share them.
constexpr int kVisualBenchBinA = 3;
constexpr int kVisualBenchBinB = 7;

// The three descriptor vectors run parallel to files: index i in each belongs to files[i]. Members
// are destroyed in reverse order, so query goes before the engine whose manager it points to.
struct VisualBenchData {
  std::vector<testsupport::QueryFixtureFile> files;
  std::unique_ptr<CRKEngine5> engine;
  std::unique_ptr<CRKQuery> query;
  // The same descriptors as the rows, for the plain loops.
  std::vector<VXVisionDescriptorCLD> layouts;
  std::vector<VXVisionDescriptorEdgeHistogram> edges;
  std::vector<std::array<BYTE, 22>> weights;
};

VisualBenchData& VisualBenchDatabase() {
  // The folder is declared before the data, so at exit the engine is destroyed first and the
  // folder after it.
  static testsupport::TestFolder folder;
  static VisualBenchData d;
  if (d.engine) return d;
  const std::u16string path = folder.Win(u"visual.db");
  testsupport::QueryFixtureShape shape;
  shape.files = kVisualBenchFiles;
  shape.folders = kVisualBenchFiles / 1000;
  shape.metadataEvery = 0;
  {
    CRKSQLite db;
    if (db.Create(path.c_str(), 1, true, true, true) != 0 || !testsupport::WriteQueryFixture(db, shape, &d.files)) {
      std::fprintf(stderr, "cannot write the database\n");
      std::abort();
    }
    db.Close();
  }
  d.engine = std::make_unique<CRKEngine5>();
  CRKEngine5& engine = *d.engine;
  if (engine.DB().Open(path.c_str(), 1, false, true, true, 10) != 0) std::abort();
  engine.Catalog().Open();
  CRKQueryManager& manager = *engine.QueryManager();
  manager.SetEngineForTesting(&engine);
  if (!engine.Settings()->Attach(&engine.DB(), u"dbset") || !manager.Create(&engine)) std::abort();

  // The fixed seed gives the same descriptors in every run with the same standard library, which
  // keeps timings comparable.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  CRKSQLite& db = engine.DB();
  CSQLiteTransaction transaction(&db, true, u"VisualBenchDatabase", __LINE__);
  bool ok = transaction.BeginTrans();
  CRKSQLite::CStatement insert(&db);
  ok = ok && insert.Prepare(u"INSERT INTO vxv_core (oid, type, data) VALUES (?1, ?2, ?3)") == 0;
  // Stores one row through the shared statement. The insert runs before this returns, so the
  // caller may then refill its buffer. After a failure no further row is executed, and the check
  // after the commit reports it.
  auto row = [&](UINT file, UINT type, const BYTE* data, int size) {
    insert.BindInt(1, file);
    insert.BindInt(2, type);
    insert.BindData(3, data, size);
    ok = ok && insert.Execute() == 0;
  };
  for (const auto& f : d.files) {
    VXVisionDescriptorCLD layout;
    for (BYTE& b : layout.m_coefficients) b = static_cast<BYTE>(byte(random));
    VXVisionDescriptorEdgeHistogram edge;
    // Dividing by 4 keeps the bins within 0 to 63.
    for (BYTE& b : edge.m_bins) b = static_cast<BYTE>(byte(random) / 4);
    // A weight is nonzero for 86 of the 256 random values. Both searched bins are therefore filled
    // in about 0.113 of the files, some 11,300 of 100,000, and only those reach the colour loop's
    // scoring.
    std::array<BYTE, 22> weight{};
    // About a third of the files in each of the two bins.
    for (int bin = 0; bin < 22; ++bin) weight[bin] = byte(random) % 3 == 0 ? static_cast<BYTE>(1 + byte(random) % 200) : 0;
    std::array<BYTE, 256> matrix{};
    for (BYTE& b : matrix) b = static_cast<BYTE>(byte(random) % 22);
    // One buffer, sized for the edge histogram, also takes the layout, which must not be larger.
    BYTE buffer[VXVisionDescriptorEdgeHistogram::kSize];
    layout.Get(buffer);
    row(f.id, CRKQueryManager::eVQColorLayout, buffer, layout.GetSize());
    edge.Get(buffer);
    row(f.id, CRKQueryManager::eVQEdgeHistogram, buffer, edge.GetSize());
    row(f.id, CRKQueryManager::eVQDominantColor, weight.data(), 22);
    row(f.id, CRKQueryManager::eVQColorMatrix, matrix.data(), 256);
    d.layouts.push_back(layout);
    d.edges.push_back(edge);
    d.weights.push_back(weight);
  }
  insert.Finalize();
  ok = ok && transaction.Commit();
  // Both caches are loaded during setup, so the timed searches do not include these loads.
  if (!ok || !manager.LoadVQCache(false) || !manager.LoadVQColorCache(false)) {
    std::fprintf(stderr, "cannot store the visual data\n");
    std::abort();
  }
  d.query = std::make_unique<CRKQuery>(&manager);
  return d;
}

void BM_VisualSimilarity(benchmark::State& state) {
  VisualBenchData& d = VisualBenchDatabase();
  CRKQueryMatch filter(d.query.get());
  CRKQueryMatch::SParams params;
  params.Mode = CRKQueryMatch::eModeSimilar;
  filter.SetParams(params);
  CBitVector originals;
  // The first file is the original, matching index 0 in the plain loop.
  originals.Set(d.files.front().id, 32);
  CRKQueryBase::CResultSet out;
  for (auto _ : state) {
    if (!filter.Run(out, &originals, nullptr)) state.SkipWithError("the search failed");
    benchmark::DoNotOptimize(out.Entries().size());
  }
}
BENCHMARK(BM_VisualSimilarity)->Unit(benchmark::kMillisecond);

// The same distances, normalisation and cut over the vectors.
void BM_VisualSimilarityPlainLoop(benchmark::State& state) {
  VisualBenchData& d = VisualBenchDatabase();
  std::vector<CRKQueryBase::SResultEntry> list;
  for (auto _ : state) {
    list.clear();
    // clear keeps the capacity, so this allocates only in the first pass.
    list.reserve(d.layouts.size());
    // Starting at 1 leaves out the original itself.
    for (size_t i = 1; i < d.layouts.size(); ++i) {
      const float dist = (d.layouts[0].Distance(&d.layouts[i]) + d.edges[0].Distance(&d.edges[i])) * 0.5f;
      list.emplace_back(dist, d.files[i].id);
    }
    // The largest distance becomes score 0 and a distance of 0 becomes 100: with m = 50, a
    // distance of 10 scores 80. The tiny starting value prevents a division by zero when all
    // distances are 0.
    double m = 1e-8;
    for (const auto& e : list) m = std::max(m, e.Score);
    for (auto& e : list) e.Score = (m - e.Score) * 100.0 / m;
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.Score > b.Score; });
    // The cut follows the full sort, so the 50 best scores remain.
    list.resize(50);
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(BM_VisualSimilarityPlainLoop)->Unit(benchmark::kMillisecond);

void BM_VisualColorTwo(benchmark::State& state) {
  VisualBenchData& d = VisualBenchDatabase();
  CRKQueryColor filter(d.query.get());
  CRKQueryColor::SParams params;
  // Equal amounts for both colours correspond to the plain loop's comparison of each weight with
  // half the total.
  params.Colors[kVisualBenchBinA] = 1;
  params.Colors[kVisualBenchBinB] = 1;
  filter.SetParams(params);
  CRKQueryBase::CResultSet out;
  for (auto _ : state) {
    if (!filter.Run(out, nullptr, nullptr)) state.SkipWithError("the search failed");
    benchmark::DoNotOptimize(out.Entries().size());
  }
}
BENCHMARK(BM_VisualColorTwo)->Unit(benchmark::kMillisecond);

// The same scores over the weights of every file.
void BM_VisualColorPlainLoop(benchmark::State& state) {
  VisualBenchData& d = VisualBenchDatabase();
  std::vector<CRKQueryBase::SResultEntry> list;
  for (auto _ : state) {
    list.clear();
    for (size_t i = 0; i < d.weights.size(); ++i) {
      const float a = d.weights[i][kVisualBenchBinA];
      const float b = d.weights[i][kVisualBenchBinB];
      // A file must have both colours. The exact comparison with 0 works because the floats come
      // straight from bytes.
      if (a == 0 || b == 0) continue;
      const float total = a + b;
      // For two weights this equals their difference. Weights 60 and 40 give total 100 and
      // deviation 20, so the score is (100 - 20 + 100) / 2 = 90. With 200 and 50 the deviation of
      // 150 is capped at 100, which keeps the first part from going negative, and the score is
      // 125.
      const float deviation = std::fabs(a - total / 2) + std::fabs(b - total / 2);
      list.emplace_back(std::trunc(100.0f - std::min(100.0f, deviation) + total) * 0.5f, d.files[i].id);
    }
    // Unlike the similarity loop, this one sorts and keeps every match, without a cut.
    std::sort(list.begin(), list.end(), [](const auto& x, const auto& y) { return x.Score > y.Score; });
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(BM_VisualColorPlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace
