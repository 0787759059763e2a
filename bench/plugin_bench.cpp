// Thumbnails of 1,000 generated JPEGs (1024 x 768) into a 256-pixel box, as
// one batch on each side, each timed whole from its start to its end:
// - the plug-in side starts the plug-in manager, then for each file calls
//   GetPlugInForFile and the default image plug-in's LoadFile into the box
//   and saves the picture as JPEG in memory, then shuts the manager down;
// - the anchor is one `vipsthumbnail -s 256` process over all the files,
//   writing each thumbnail as a JPEG file, start-up and end included.
// Compare cpu_ms_per_file for the throughput per core: on the plug-in side
// it counts this process and its picture-load helper processes
// (orvida-imgload, which the imaging layer keeps alive from load to load,
// so their time is read from /proc), on the anchor's the reaped program;
// run with
// VIPS_CONCURRENCY=1 for one thread on both sides. Each side runs warm and
// once cold (cold:1, the page cache dropped first, then the plug-in or the
// program run once on a 1 x 1 file, so that only the files come from the
// disk). ORVIDA_PLUGIN_BENCH_FILES sets the number of files (1000).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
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

// Every pass timed whole, batch running all the files; cold, the page cache
// is dropped first and warm reads the side's program back in.
void PlugInBenchTimeBatches(benchmark::State& state, int who, size_t files, const std::function<bool()>& batch,
                            const std::function<bool()>& warm) {
  double wall = 0, cpu = 0;
  for (auto _ : state) {
    if (state.range(0) != 0 && !bench_cache::DropPageCacheOrSkip(state, warm)) return;
    const auto begin = std::chrono::steady_clock::now();
    const double cpuBegin = bench_tools::CpuSeconds(who);
    if (!batch()) state.SkipWithError("a file failed");
    const double passWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    state.SetIterationTime(passWall);
    wall += passWall;
    cpu += bench_tools::CpuSeconds(who) - cpuBegin;
  }
  const double count = double(files) * double(state.iterations());
  state.counters["ms_per_file"] = 1000 * wall / count;
  state.counters["cpu_ms_per_file"] = 1000 * cpu / count;
}

void PlugInThumbnailOfEachJpeg(benchmark::State& state) {
  const jpegbench::Files& files = ThePlugInBenchFiles();
  if (files.files.empty()) {
    state.SkipWithError("the JPEG files could not be made");
    return;
  }
  VXPlugInManager* manager = VXPlugInManager::Instance();
  const CString plugIns = PlugInBenchWindows(testsupport::OwnProgramFolder() + "/plugins");
  VXPIP image;
  VXBlob jpeg;
  VXPIFileFormat::SLoadInfo box;
  box.BoxWidth = 256;
  box.BoxHeight = 256;
  // The manager started, the files in the box, the manager shut down.
  auto batch = [&](const std::vector<std::string>& paths) {
    if (!manager->Startup(nullptr, plugIns, nullptr)) return false;
    bool all = true;
    for (const std::string& file : paths) {
      const CString path = PlugInBenchWindows(file);
      VXPIFileFormat* plugIn = manager->GetPlugInForFile(path);
      all = plugIn && plugIn->LoadFile(path, &image, &box, false) &&
            image.SaveToMemory(jpeg, VXPIP::eFormatJPG, 0, 90, 0.1, true) && all;
    }
    manager->Shutdown();
    return all;
  };
  const auto warm = [&] { return batch({files.tiny}); };
  warm();  // the plug-in and its libraries read once
  PlugInBenchTimeBatches(state, bench_tools::kRusageWithLiveChildren, files.files.size(),
                         [&] { return batch(files.files); }, warm);
}

// One vipsthumbnail process over all files.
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
  const auto warm = [&] { return jpegbench::Run(tiny); };
  warm();  // the program and its libraries read once
  PlugInBenchTimeBatches(state, RUSAGE_CHILDREN, files.files.size(), [&] { return jpegbench::Run(all); }, warm);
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
