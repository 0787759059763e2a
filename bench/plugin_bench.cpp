// Thumbnails through the plug-in manager: for each of 1,000 generated JPEGs
// (1024 x 768), GetPlugInForFile and the default image plug-in's LoadFile
// into a 256-pixel box, saved as JPEG in memory, against `vipsthumbnail -s
// 256` on the same files in one process, whose start-up (the same command
// on a 1 x 1 file) is taken off. Compare cpu_ms_per_file for the throughput
// per core; run with VIPS_CONCURRENCY=1 for one thread on both sides. Each
// side runs warm and once cold (cold:1, the page cache dropped first).
// ORVIDA_PLUGIN_BENCH_FILES sets the number of files (1000).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "JpegBenchFiles.h"
#include "base/VXBlob.h"
#include "imaging/VXPIP.h"
#include "plugincore/VXPlugInManager.h"
#include "testsupport/OwnProgram.h"
#include "win32/Paths.h"

namespace {

const jpegbench::Files& ThePlugInBenchFiles() {
  static const jpegbench::Files files = [] {
    const char* count = std::getenv("ORVIDA_PLUGIN_BENCH_FILES");
    return jpegbench::MakeJpegs("orvida-plugin-bench", 1024, 768, count ? std::max(1, std::atoi(count)) : 1000);
  }();
  return files;
}

CString PlugInBenchWindows(const std::string& posix) {
  const std::optional<std::u16string> path = plat::ToWindowsPath(posix);
  return CString(path ? path->c_str() : u"");
}

void PlugInThumbnailOfEachJpeg(benchmark::State& state) {
  VXPlugInManager* manager = VXPlugInManager::Instance();
  if (!manager->Startup(nullptr, PlugInBenchWindows(testsupport::OwnProgramFolder() + "/plugins"), nullptr)) {
    state.SkipWithError("the plug-in manager did not start");
    return;
  }
  VXPIP image;
  VXBlob jpeg;
  VXPIFileFormat::SLoadInfo box;
  box.BoxWidth = 256;
  box.BoxHeight = 256;
  jpegbench::Measure(
      state, ThePlugInBenchFiles(), RUSAGE_SELF,
      [&](const std::string& file) {
        const CString path = PlugInBenchWindows(file);
        VXPIFileFormat* plugIn = manager->GetPlugInForFile(path);
        return plugIn && plugIn->LoadFile(path, &image, &box, false) &&
               image.SaveToMemory(jpeg, VXPIP::eFormatJPG, 0, 90, 0.1, true);
      },
      [] { return false; }, state.range(0) != 0);
  manager->Shutdown();
}

// One vipsthumbnail process over all files (its start-up, some 150 ms,
// dwarfs a file's work; once per pass it is taken off as well).
void VipsthumbnailOfAllJpegsTo256(benchmark::State& state) {
  const jpegbench::Files& files = ThePlugInBenchFiles();
  if (files.files.empty()) {
    state.SkipWithError("the JPEG files could not be made");
    return;
  }
  const std::string out = files.folder + "/thumbs";
  std::filesystem::create_directories(out);
  const std::vector<std::string> tiny = {"vipsthumbnail", "-s", "256", files.tiny, "-o", out + "/%s_t.jpg"};
  std::vector<std::string> all = {"vipsthumbnail", "-s", "256"};
  all.insert(all.end(), files.files.begin(), files.files.end());
  all.insert(all.end(), {"-o", out + "/%s_t.jpg"});
  jpegbench::Run(tiny);  // warm: the program and its libraries read once
  double startWall = 0, startCpu = 0;
  for (int k = 0; k < 5; ++k) {
    const auto begin = std::chrono::steady_clock::now();
    const double cpu = bench_tools::CpuSeconds(RUSAGE_CHILDREN);
    jpegbench::Run(tiny);
    startWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() / 5;
    startCpu += (bench_tools::CpuSeconds(RUSAGE_CHILDREN) - cpu) / 5;
  }
  double wall = 0, cpu = 0;
  for (auto _ : state) {
    // Cold, the program and its libraries are read back in first: only the files come from the disk.
    if (state.range(0) != 0 && !bench_cache::DropPageCacheOrSkip(state, [&] { return jpegbench::Run(tiny); })) return;
    const auto begin = std::chrono::steady_clock::now();
    const double cpuBegin = bench_tools::CpuSeconds(RUSAGE_CHILDREN);
    if (!jpegbench::Run(all)) state.SkipWithError("vipsthumbnail failed");
    const double passWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() - startWall;
    state.SetIterationTime(passWall);
    wall += passWall;
    cpu += bench_tools::CpuSeconds(RUSAGE_CHILDREN) - cpuBegin - startCpu;
  }
  const double count = double(files.files.size()) * double(state.iterations());
  state.counters["ms_per_file"] = 1000 * wall / count;
  state.counters["cpu_ms_per_file"] = 1000 * cpu / count;
}
// Warm, then cold, each side.
const bool kPlugInBenchRegistered = [] {
  using Entry = std::pair<const char*, void (*)(benchmark::State&)>;
  for (const auto& [name, run] : {Entry{"PlugInThumbnailOfEachJpeg", PlugInThumbnailOfEachJpeg},
                                  Entry{"VipsthumbnailOfAllJpegsTo256", VipsthumbnailOfAllJpegsTo256}})
    bench_cache::WarmAndCold(benchmark::RegisterBenchmark(name, run))->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
