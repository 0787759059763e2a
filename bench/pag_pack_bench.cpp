// Packing a whole installation with the packaging engine against the
// archivers a user would otherwise reach for, over the same files in the
// same run: a database of 10,000 catalogued files made through the engine,
// its preview cache folder of 10,000 cached JPEG previews, and an
// application folder of 2,000 small text and XML files; diagnosis and
// compaction off, caches on.
// - BM_PaGPack: CRKPaG::CreatePackage (the cache lookup's engine open, the
//   scans, the original-data record, one packet per file);
// - BM_ZipAnchor: `zip -r -q` over the same three folders;
// - BM_TarZstdAnchor: `tar -cf - | zstd -q` over them.
// Each reports its wall time and the bytes written; BM_PaGPackAgainstZip
// times both in turns and reports the ratio, whose goal is at most 1.3.
// PAG_BENCH_FILES sets the number of catalogued files and of previews.
#include <benchmark/benchmark.h>

#include "PaGBenchInstallation.h"

namespace {

using pagbench::PackBench;
using pagbench::PackBenchInstallation;

void BM_PaGPack(benchmark::State& state) {
  PackBenchInstallation& bench = PackBench();
  for (auto _ : state) state.SetIterationTime(bench.Pack());
  state.counters["bytes"] = bench.packageBytes;
}
BENCHMARK(BM_PaGPack)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_ZipAnchor(benchmark::State& state) {
  PackBenchInstallation& bench = PackBench();
  for (auto _ : state) state.SetIterationTime(bench.Zip());
  state.counters["bytes"] = bench.zipBytes;
}
BENCHMARK(BM_ZipAnchor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_TarZstdAnchor(benchmark::State& state) {
  PackBenchInstallation& bench = PackBench();
  for (auto _ : state) state.SetIterationTime(bench.TarZstd());
  state.counters["bytes"] = bench.zstdBytes;
}
BENCHMARK(BM_TarZstdAnchor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Both in turns, so that a busy moment of the machine falls on both alike.
void BM_PaGPackAgainstZip(benchmark::State& state) {
  PackBenchInstallation& bench = PackBench();
  double pack = 0, zip = 0;
  for (auto _ : state) {
    const double p = bench.Pack();
    const double z = bench.Zip();
    pack += p;
    zip += z;
    state.SetIterationTime(p + z);
  }
  state.counters["pack_to_zip"] = zip > 0 ? pack / zip : 0;
  state.counters["goal"] = 1.3;
  state.counters["package_bytes"] = bench.packageBytes;
  state.counters["zip_bytes"] = bench.zipBytes;
  state.counters["zstd_bytes"] = bench.zstdBytes;
}
BENCHMARK(BM_PaGPackAgainstZip)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
