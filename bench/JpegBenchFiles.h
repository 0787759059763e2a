#pragma once
// What the imaging benchmarks share: a folder of generated photograph-like
// JPEG files (of one size, or of several sizes tagged with varied metadata),
// and timing one pass over them less a tool's start-up.
#include "BenchTools.h"
#include "PageCache.h"
#include "win32/SystemInfo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace jpegbench {

using bench_tools::CpuSeconds;

inline bool Run(std::vector<std::string> arguments) { return bench_tools::RunQuietly(std::move(arguments)); }

// The processors of the process's affinity mask (taskset chooses them).
inline int ProcessorsInUse() {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  return static_cast<int>(std::max<DWORD>(1, system.dwNumberOfProcessors));
}

// The files (POSIX paths) and a 1 x 1 JPEG for the tools' start-up, in a
// temporary folder removed with the object; files empty when making failed.
struct Files {
  std::string folder;
  std::vector<std::string> files;
  std::string tiny;
  Files() = default;
  Files(Files&& other) noexcept
      : folder(std::exchange(other.folder, {})), files(std::move(other.files)), tiny(std::move(other.tiny)) {}
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;
  ~Files() {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
};

// A photograph's mix of smooth areas and fine detail (ramps under noise)
// of width x height as an uncompressed vips file in the folder; empty when
// vips failed.
inline std::string MakePhotoLike(const std::string& folder, const std::string& name, int width, int height) {
  const std::string w = std::to_string(width), h = std::to_string(height);
  const std::string xy = folder + "/" + name + "-xy.v", ramp = folder + "/" + name + "-ramp.v",
                    noise = folder + "/" + name + "-noise.v", base = folder + "/" + name + "-base.v";
  if (!Run({"vips", "xyz", xy, w, h}) || !Run({"vips", "linear", xy, ramp, "0.06 0.08", "10 20"}) ||
      !Run({"vips", "gaussnoise", noise, w, h, "--sigma", "12"}) ||
      !Run({"vips", "bandjoin", ramp + " " + noise, base + "[]"}))
    return {};
  const std::string rgb = folder + "/" + name + ".v";
  if (!Run({"vips", "cast", base, rgb, "uchar", "--shift"}) && !Run({"vips", "cast", base, rgb, "uchar"})) return {};
  std::error_code ignored;
  for (const std::string& step : {xy, ramp, noise, base}) std::filesystem::remove(step, ignored);
  return rgb;
}

// A temporary folder of the prefix, to be owned by a Files.
inline bool MakeFolder(Files& made, const char* prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return false;
  made.folder = pattern;
  return true;
}

// n files of width x height (MakePhotoLike), at qualities 80 to 95.
inline Files MakeJpegs(const char* prefix, int width, int height, int n) {
  Files made;
  if (!MakeFolder(made, prefix)) return made;
  const std::string rgb = MakePhotoLike(made.folder, "rgb", width, height);
  if (rgb.empty()) return made;
  for (int i = 0; i < n; ++i) {
    const std::string file = made.folder + "/p" + std::to_string(i) + ".jpg";
    if (!Run({"vips", "copy", rgb, file + "[Q=" + std::to_string(80 + i % 16) + "]"})) {
      made.files.clear();
      return made;
    }
    made.files.push_back(file);
  }
  made.tiny = made.folder + "/tiny.jpg";
  Run({"vips", "black", made.tiny, "1", "1", "--bands", "3"});
  return made;
}

// The sizes MakeVariedJpegs cycles through: a small preview's up to a
// 3-megapixel photograph's.
inline constexpr int kVariedJpegSizes[][2] = {{64, 48},    {320, 240},   {640, 480},
                                              {1024, 768}, {1600, 1200}, {2048, 1536}};

// The tool's arguments that tag a file with values drawn from the digits
// of its name: EXIF (maker, model, capture time, exposure, artist), IPTC
// (keywords, city, caption) and XMP (title, subjects, rating, creator,
// description), so that no two neighbours carry the same values.
inline std::vector<std::string> VariedTagArguments() {
  const std::string n = "${FileName;s/\\D//g;";
  return {"-q", "-overwrite_original", "-sep", "; ",
          "-IFD0:Make<" + n + "$_=(\"Alpha\",\"Beta\",\"Gamma\",\"Delta\")[$_%4]}",
          "-IFD0:Model<Model " + n + "$_%=13}",
          "-IFD0:Artist<Photographer " + n + "$_%=9}",
          "-ExifIFD:DateTimeOriginal<" + n +
              "$_=sprintf(\"20%02d:%02d:%02d %02d:%02d:%02d\",10+$_%12,1+$_%12,1+$_%28,$_%24,$_%60,$_%59)}",
          "-ExifIFD:ExposureTime<" + n + "$_=(\"1/60\",\"1/125\",\"1/250\",\"1/1000\",\"2\")[$_%5]}",
          "-ExifIFD:FNumber<" + n + "$_=(2.8,4,5.6,8,11)[$_%5]}",
          "-ExifIFD:ISO<" + n + "$_=(100,200,400,800,3200)[$_%5]}",
          "-IPTC:Keywords<kw" + n + "$_%=37}; topic " + n + "$_%=7}; " + n +
              "$_=(\"sea\",\"city\",\"forest\",\"people\",\"night\")[$_%5]}",
          "-IPTC:City<" + n + "$_=(\"Lisbon\",\"Oslo\",\"Kyoto\",\"Quito\")[$_%4]}",
          "-IPTC:Caption-Abstract<Caption of ${FileName} with some words " + n + "$_%=101}",
          "-XMP-dc:Title<Title ${FileName}",
          "-XMP-dc:Subject<kw" + n + "$_%=37}; " + n + "$_=(\"sea\",\"city\",\"forest\",\"people\",\"night\")[$_%5]}",
          "-XMP-dc:Creator<Photographer " + n + "$_%=9}",
          "-XMP-dc:Description<A longer description of ${FileName}, " + n + "$_=\"x\" x ($_%200)}",
          "-XMP-xmp:Rating<" + n + "$_%=6}",
          "-XMP-xmp:Label<" + n + "$_=(\"Red\",\"Green\",\"Blue\",\"\")[$_%4]}"};
}

// n JPEG files cycling through kVariedJpegSizes at three qualities each
// (the pictures are made once per size and quality, then copied), every
// file tagged by exiftool (VariedTagArguments), the tagging split over
// `parallel` tool processes. files empty when making failed.
inline Files MakeVariedJpegs(const char* prefix, int n, int parallel = 1) {
  Files made;
  if (!MakeFolder(made, prefix)) return made;
  std::vector<std::string> bases;
  int size = 0;
  for (const auto& wh : kVariedJpegSizes) {
    const std::string rgb = MakePhotoLike(made.folder, "base" + std::to_string(size), wh[0], wh[1]);
    if (rgb.empty()) return made;
    for (const int quality : {80, 88, 95}) {
      const std::string base = made.folder + "/base" + std::to_string(size) + "q" + std::to_string(quality) + ".jpg";
      if (!Run({"vips", "copy", rgb, base + "[Q=" + std::to_string(quality) + "]"})) return made;
      bases.push_back(base);
    }
    std::error_code ignored;
    std::filesystem::remove(rgb, ignored);
    ++size;
  }
  const std::string pictures = made.folder + "/pictures";
  std::filesystem::create_directories(pictures);
  std::vector<std::string> files;
  for (int i = 0; i < n; ++i) {
    // Sizes first, qualities second: neighbours differ in size.
    const size_t sizes = std::size(kVariedJpegSizes);
    const std::string& base = bases[(i % sizes) * 3 + (i / sizes) % 3];
    files.push_back(pictures + "/p" + std::to_string(i) + ".jpg");
    std::error_code failed;
    if (!std::filesystem::copy_file(base, files.back(), failed)) return made;
  }
  parallel = std::max(1, std::min(parallel, n));
  std::vector<std::thread> taggers;
  std::atomic<bool> tagged{true};
  for (int p = 0; p < parallel; ++p)
    taggers.emplace_back([&, p] {
      std::vector<std::string> command{"exiftool"};
      const std::vector<std::string> tags = VariedTagArguments();
      command.insert(command.end(), tags.begin(), tags.end());
      for (size_t i = p; i < files.size(); i += parallel) command.push_back(files[i]);
      if (!Run(command)) tagged = false;
    });
  for (std::thread& tagger : taggers) tagger.join();
  if (!tagged) return made;
  made.files = std::move(files);
  made.tiny = made.folder + "/tiny.jpg";
  Run({"vips", "black", made.tiny, "1", "1", "--bands", "3"});
  return made;
}

// Wall and CPU time per file of one pass over all files, less the per-file
// start-up of a command: `startup` runs it on the tiny file and is timed five
// times when its first run says true (false: nothing to take off). Cold, the
// page cache is dropped before each pass and `startup` run once more, so
// only the files come from the disk.
template <typename Fn, typename Startup>
void Measure(benchmark::State& state, const Files& files, int who, Fn&& perFile, Startup&& startup,
             bool cold = false) {
  if (files.files.empty()) {
    state.SkipWithError("the JPEG files could not be made");
    return;
  }
  double startWall = 0, startCpu = 0;
  {
    const auto begin = std::chrono::steady_clock::now();
    const double cpuBegin = CpuSeconds(who);
    const int runs = startup() ? 5 : 0;
    for (int i = 1; i < runs; ++i) startup();
    if (runs) {
      startWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() / runs;
      startCpu = (CpuSeconds(who) - cpuBegin) / runs;
    }
  }
  double wall = 0, cpu = 0;
  for (auto _ : state) {
    if (cold && !bench_cache::DropPageCacheOrSkip(state, [&] {
          startup();
          return true;
        }))
      return;
    const auto begin = std::chrono::steady_clock::now();
    const double cpuBegin = CpuSeconds(who);
    for (const std::string& file : files.files)
      if (!perFile(file)) state.SkipWithError("a file failed");
    const double n = double(files.files.size());
    const double passWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() -
                            n * startWall;
    state.SetIterationTime(passWall);
    wall += passWall;
    cpu += CpuSeconds(who) - cpuBegin - n * startCpu;
  }
  const double count = double(files.files.size()) * double(state.iterations());
  state.counters["ms_per_file"] = 1000 * wall / count;
  state.counters["cpu_ms_per_file"] = 1000 * cpu / count;
}

}  // namespace jpegbench
