// The image export's run over 24-megapixel photograph-like JPEGs the
// benchmark writes: each file resized to a long edge of 2048 and saved as
// JPEG at quality 85 without metadata, against libvips' own thumbnail to
// 2048 and JPEG save at 85 of the same files in the same process (the bare
// loop the run's work comes down to). Then the metadata step with
// MetadataGroups 8010 over the copies of a run (the originals tagged by the
// tool first), against one run of the tool copying with -tagsfromfile over
// the same pairs. Counters ms_per_file (wall) and cpu_ms_per_file (this
// process and its children, the tool and picture helpers included).
// ORVIDA_BATCH_BENCH_FILES sets the number of files (200).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "AppBenchCatalogue.h"
#include "JpegBenchFiles.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "testsupport/OwnProgram.h"
#include "imaging/VXPIP.h"
#include "imgsdk/VipsLoadAnchor.h"
#include "src/app/importexport/RKBatchProcessor.h"
#include "win32/Paths.h"

namespace {

const jpegbench::Files& TheBatchBenchFiles() {
  static const jpegbench::Files files = [] {
    return jpegbench::MakeJpegs("orvida-batch-bench", 6000, 4000,
                                bench_tools::CountFromEnv("ORVIDA_BATCH_BENCH_FILES", 200));
  }();
  return files;
}

std::string BatchBenchOutFolder(const char* name) {
  const std::string folder = TheBatchBenchFiles().folder + "/" + name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// One whole run over every file, the wall and processor time of the run alone.
void BatchExportLongEdge2048(benchmark::State& state) {
  const jpegbench::Files& files = TheBatchBenchFiles();
  if (files.files.empty()) {
    state.SkipWithError("the JPEG files could not be made");
    return;
  }
  double wall = 0, cpu = 0;
  int passes = 0;
  for (auto _ : state) {
    const std::string out = BatchBenchOutFolder("orvida");
    std::vector<CRKBatchProcessor::SFileRec> recs;
    for (const std::string& f : files.files) {
      CRKBatchProcessor::SFileRec r;
      r.SourcePath = CString(plat::ToWindowsPath(f).value_or(u"").c_str());
      recs.push_back(r);
    }
    CRKBatchProcessor::SData data;
    data.Flags = CRKBatchProcessor::SData::KeepName;
    data.FolderTemplate = CString(plat::ToWindowsPath(out).value_or(u"").c_str());
    data.ResizeMode = 40;
    data.Width = 2048;
    data.Height = 2048;
    data.ResizeFlags = 0;
    data.Quality = 85;
    data.MetadataFlags |= CRKBatchProcessor::SData::SkipMetadata;
    CRKBatchProcessor processor;
    int counter = 0;
    const auto begin = std::chrono::steady_clock::now();
    const double cpuBegin = jpegbench::CpuSeconds(bench_tools::kRusageWithLiveChildren);
    processor.Process(recs, data, counter, nullptr, nullptr, 0);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    cpu += jpegbench::CpuSeconds(bench_tools::kRusageWithLiveChildren) - cpuBegin;
    ++passes;
    for (const auto& r : recs)
      if (r.Status != 10) state.SkipWithError("a file was not written");
  }
  const double n = static_cast<double>(files.files.size()) * passes;
  state.counters["ms_per_file"] = wall * 1000 / n;
  state.counters["cpu_ms_per_file"] = cpu * 1000 / n;
}

void LibvipsThumbnailAndSave2048(benchmark::State& state) {
  const jpegbench::Files& files = TheBatchBenchFiles();
  if (files.files.empty()) {
    state.SkipWithError("the JPEG files could not be made");
    return;
  }
  double wall = 0, cpu = 0;
  int passes = 0;
  for (auto _ : state) {
    const std::string out = BatchBenchOutFolder("anchor");
    const auto begin = std::chrono::steady_clock::now();
    const double cpuBegin = jpegbench::CpuSeconds(bench_tools::kRusageWithLiveChildren);
    for (const std::string& f : files.files) {
      const std::string target = out + "/" + std::filesystem::path(f).filename().string();
      if (!plat::img::anchor::AnchorThumbnailJpegFile(f.c_str(), 2048, 85, target.c_str())) state.SkipWithError("libvips failed");
    }
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    cpu += jpegbench::CpuSeconds(bench_tools::kRusageWithLiveChildren) - cpuBegin;
    ++passes;
  }
  const double n = static_cast<double>(files.files.size()) * passes;
  state.counters["ms_per_file"] = wall * 1000 / n;
  state.counters["cpu_ms_per_file"] = cpu * 1000 / n;
}

// The originals tagged once, and a run's copies made once, for both metadata sides.
struct BatchBenchCopies {
  std::vector<std::string> copies;
  std::vector<CRKBatchProcessor::SFileRec> recs;
};

CRKBatchProcessor::SData BatchBenchData(const std::string& out) {
  CRKBatchProcessor::SData data;
  data.Flags = CRKBatchProcessor::SData::KeepName;
  data.FolderTemplate = CString(plat::ToWindowsPath(out).value_or(u"").c_str());
  data.ResizeMode = 40;
  data.Width = data.Height = 2048;
  data.ResizeFlags = 0;
  data.Quality = 85;
  data.MetadataGroups = {8010};
  return data;
}

const BatchBenchCopies& TheBatchBenchCopies() {
  static const BatchBenchCopies made = [] {
    BatchBenchCopies m;
    const jpegbench::Files& files = TheBatchBenchFiles();
    if (files.files.empty()) return m;
    std::vector<std::string> tag = {"exiftool", "-q", "-overwrite_original", "-EXIF:Artist=Photographer",
                                    "-EXIF:Make=Alpha", "-IPTC:Keywords=sea", "-XMP-dc:Title=Harbour",
                                    "-GPSLatitude=10", "-GPSLatitudeRef=N"};
    tag.insert(tag.end(), files.files.begin(), files.files.end());
    if (!jpegbench::Run(tag)) return m;
    const std::string out = files.folder + "/copies";
    std::filesystem::create_directories(out);
    for (const std::string& f : files.files) {
      CRKBatchProcessor::SFileRec r;
      r.SourcePath = CString(plat::ToWindowsPath(f).value_or(u"").c_str());
      m.recs.push_back(r);
    }
    CRKBatchProcessor::SData data = BatchBenchData(out);
    data.MetadataFlags |= CRKBatchProcessor::SData::SkipMetadata;
    CRKBatchProcessor processor;
    int counter = 0;
    processor.Process(m.recs, data, counter, nullptr, nullptr, 0);
    for (const auto& r : m.recs) {
      if (r.Status != 10) {
        m.recs.clear();
        return m;
      }
      m.copies.push_back(out + "/" + std::filesystem::path(plat::ToPosixPath(r.OutputPath.view()).value_or("")).filename().string());
    }
    return m;
  }();
  return made;
}

void BatchMetadata8010(benchmark::State& state) {
  const BatchBenchCopies& made = TheBatchBenchCopies();
  if (made.recs.empty()) {
    state.SkipWithError("the copies could not be made");
    return;
  }
  CTZLLogfile log;
  VXFileSystem fs;
  const std::string root = TheBatchBenchFiles().folder + "/engine";
  std::unique_ptr<CRKEngine5> engine = appbench::Engine(&log, &fs, nullptr, testsupport::OwnProgramFolder(), root);
  double wall = 0, cpu = 0;
  int passes = 0;
  for (auto _ : state) {
    std::vector<CRKBatchProcessor::SFileRec> recs = made.recs;
    CRKBatchProcessor processor(engine.get());
    const CRKBatchProcessor::SData data = BatchBenchData(TheBatchBenchFiles().folder + "/copies");
    const auto begin = std::chrono::steady_clock::now();
    const double cpuBegin = jpegbench::CpuSeconds(bench_tools::kRusageWithLiveChildren);
    processor.ProcessMetadata(recs, data, nullptr, 0);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    cpu += jpegbench::CpuSeconds(bench_tools::kRusageWithLiveChildren) - cpuBegin;
    ++passes;
  }
  const double n = static_cast<double>(made.recs.size()) * passes;
  state.counters["ms_per_file"] = wall * 1000 / n;
  state.counters["cpu_ms_per_file"] = cpu * 1000 / n;
}

// One tool process copying every original's tags into its copy.
void ExifToolTagsFromFileOnce(benchmark::State& state) {
  const BatchBenchCopies& made = TheBatchBenchCopies();
  if (made.recs.empty()) {
    state.SkipWithError("the copies could not be made");
    return;
  }
  const jpegbench::Files& files = TheBatchBenchFiles();
  const std::string args = files.folder + "/tagsfromfile.args";
  {
    std::ofstream out(args);
    for (size_t i = 0; i < made.copies.size(); ++i)
      out << "-overwrite_original_in_place\n-m\n-all=\n-tagsfromfile\n" << files.files[i] << "\n-all:all\n"
          << made.copies[i] << "\n" << (i + 1 < made.copies.size() ? "-execute\n" : "");
  }
  double wall = 0, cpu = 0;
  int passes = 0;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    const double cpuBegin = jpegbench::CpuSeconds(bench_tools::kRusageWithLiveChildren);
    if (!jpegbench::Run({"exiftool", "-q", "-@", args})) state.SkipWithError("the tool failed");
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    cpu += jpegbench::CpuSeconds(bench_tools::kRusageWithLiveChildren) - cpuBegin;
    ++passes;
  }
  const double n = static_cast<double>(made.recs.size()) * passes;
  state.counters["ms_per_file"] = wall * 1000 / n;
  state.counters["cpu_ms_per_file"] = cpu * 1000 / n;
}

BENCHMARK(LibvipsThumbnailAndSave2048)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BatchExportLongEdge2048)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExifToolTagsFromFileOnce)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BatchMetadata8010)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
