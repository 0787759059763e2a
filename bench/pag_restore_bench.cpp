// Restoring and verifying the packing benchmark's package against the
// archivers' own extraction and test of the same files, in the same run
// (the installation of PaGBenchInstallation.h, packed once by each):
// - BM_PaGRestore: CRKPaG::RestorePackage into a target folder (every
//   place checked, the recorded folders made, every packet extracted beside
//   its target, checked and renamed, the database's integrity check);
// - BM_UnzipAnchor: `unzip -q` of the zip into a fresh folder;
// - BM_ZstdTarAnchor: `zstd -d | tar -x` of the stream into a fresh folder;
// - BM_PaGVerify: CRKPaG::VerifyPackage (every packet inflated and its digest compared);
// - BM_UnzipTestAnchor: `unzip -t -q` of the zip.
// BM_PaGRestoreAgainstUnzip and BM_PaGVerifyAgainstUnzipTest time each pair
// in turns and report the ratio; the goals are at most 1.5 and 1.3.
// PAG_BENCH_FILES sets the number of catalogued files and of previews.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchTools.h"
#include "PaGBenchInstallation.h"
#include "base/RKFile.h"
#include "src/packandgo/RKPaG.h"

namespace {

namespace fs = std::filesystem;
using pagbench::PackBenchFail;
using pagbench::PackBenchInstallation;

struct RestoreBench {
  RestoreBench() : install(pagbench::PackBench()) {
    install.Pack();
    install.Zip();
    install.TarZstd();
  }

  std::string Fresh(const std::string& name) {
    const std::string folder = install.root.Posix(name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
  }

  double Restore() {
    Fresh("restored");
    CRKFile protocol;
    protocol.Create(install.root.Win(u"restore-protocol.txt"), 0, 0);
    CRKPaG engine(&protocol, nullptr, nullptr);
    auto& settings = engine.GetRunSettings();
    settings.m_dwFlags = pag::eRunRestoreToTargetFolder;
    settings.m_strRestorePackage = install.packageFile;
    settings.m_strTargetFolder = install.root.Win(u"restored").c_str();
    return bench_tools::WallSeconds([&] {
      if (!engine.RestorePackage()) PackBenchFail("restore");
    });
  }

  double Verify() {
    CRKFile protocol;
    protocol.Create(install.root.Win(u"verify-protocol.txt"), 0, 0);
    CRKPaG engine(&protocol, nullptr, nullptr);
    engine.GetRunSettings().m_strVerifyPackage = install.packageFile;
    return bench_tools::WallSeconds([&] {
      if (!engine.VerifyPackage()) PackBenchFail("verify");
    });
  }

  double Shell(const std::string& command, const char* what) {
    return bench_tools::WallSeconds([&] {
      if (std::system(command.c_str()) != 0) PackBenchFail(what);
    });
  }
  double Unzip() {
    const std::string folder = Fresh("unzipped");
    return Shell("unzip -q '" + install.root.Posix("out.zip") + "' -d '" + folder + "'", "unzip");
  }
  double ZstdTar() {
    const std::string folder = Fresh("untarred");
    return Shell("zstd -d -q -c '" + install.root.Posix("out.tar.zst") + "' | tar -x -C '" + folder + "'",
                 "zstd and tar");
  }
  double UnzipTest() { return Shell("unzip -t -q '" + install.root.Posix("out.zip") + "' > /dev/null", "unzip -t"); }

  PackBenchInstallation& install;
};

RestoreBench& Bench() {
  static RestoreBench bench;
  return bench;
}

template <double (RestoreBench::*Run)()>
void BM_Single(benchmark::State& state) {
  RestoreBench& bench = Bench();
  for (auto _ : state) state.SetIterationTime((bench.*Run)());
}
void BM_PaGRestore(benchmark::State& state) { BM_Single<&RestoreBench::Restore>(state); }
void BM_UnzipAnchor(benchmark::State& state) { BM_Single<&RestoreBench::Unzip>(state); }
void BM_ZstdTarAnchor(benchmark::State& state) { BM_Single<&RestoreBench::ZstdTar>(state); }
void BM_PaGVerify(benchmark::State& state) { BM_Single<&RestoreBench::Verify>(state); }
void BM_UnzipTestAnchor(benchmark::State& state) { BM_Single<&RestoreBench::UnzipTest>(state); }
BENCHMARK(BM_PaGRestore)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_UnzipAnchor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ZstdTarAnchor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_PaGVerify)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_UnzipTestAnchor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Both in turns, so that a busy moment of the machine falls on both alike.
template <double (RestoreBench::*Ours)(), double (RestoreBench::*Anchor)()>
void BM_Against(benchmark::State& state, double goal) {
  RestoreBench& bench = Bench();
  double ours = 0, anchor = 0;
  for (auto _ : state) {
    const double o = (bench.*Ours)();
    const double a = (bench.*Anchor)();
    ours += o;
    anchor += a;
    state.SetIterationTime(o + a);
  }
  state.counters["ratio"] = anchor > 0 ? ours / anchor : 0;
  state.counters["goal"] = goal;
}
void BM_PaGRestoreAgainstUnzip(benchmark::State& state) {
  BM_Against<&RestoreBench::Restore, &RestoreBench::Unzip>(state, 1.5);
}
void BM_PaGVerifyAgainstUnzipTest(benchmark::State& state) {
  BM_Against<&RestoreBench::Verify, &RestoreBench::UnzipTest>(state, 1.3);
}
BENCHMARK(BM_PaGRestoreAgainstUnzip)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_PaGVerifyAgainstUnzipTest)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
