// The image export's run over 24-megapixel photograph-like JPEGs the
// benchmark writes: each file resized to a long edge of 2048 and saved as
// JPEG at quality 85 without metadata, against libvips' own thumbnail to
// 2048 and JPEG save at 85 of the same files in the same process (the bare
// loop the run's work comes down to). Then the metadata step with
// MetadataGroups 8010 over the copies of a run (the originals tagged by the
// tool first), against one run of the tool copying with -tagsfromfile over
// the same pairs, and against the same tool process sending each pair the
// two requests the step makes of every copy (the copy, then the copy's own
// dates and sizes). Counters ms_per_file (wall) and cpu_ms_per_file (this
// process and its children, the tool and picture helpers included).
// The image export module's run over the same files (catalogued once,
// before anything is measured) with a stored preset of the same options and
// no window, its result list closed as it opens, against the processor's run
// over the same catalogue on the records the module makes
// (BatchExportCataloguedLongEdge2048): at most 1.1 times its ms_per_file. ORVIDA_BATCH_BENCH_FILES sets the number of
// files (200).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "AppBenchCatalogue.h"
#include "BenchGui.h"
#include "JpegBenchFiles.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "imaging/VXPIP.h"
#include "imgsdk/VipsLoadAnchor.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/importexport/DlgImpExpImageExportResult.h"
#include "src/app/importexport/RKBatchProcessor.h"
#include "src/app/importexport/RKIEImageExport.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "testsupport/ModalScript.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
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

// The options of both runs: a long edge of 2048, JPEG at 85, no metadata.
CRKBatchProcessor::SData BatchBenchLongEdgeData(const std::string& out) {
  CRKBatchProcessor::SData data;
  data.Flags = CRKBatchProcessor::SData::KeepName;
  data.FolderTemplate = CString(plat::ToWindowsPath(out).value_or(u"").c_str());
  data.ResizeMode = 40;
  data.Width = 2048;
  data.Height = 2048;
  data.ResizeFlags = 0;
  data.Quality = 85;
  data.MetadataFlags |= CRKBatchProcessor::SData::SkipMetadata;
  return data;
}

// The wall and processor time of the timed part of each pass (the
// bench's child processes counted while they live), reported a file.
struct BatchBenchTimes {
  double wall = 0, cpu = 0;
  int passes = 0;
  template <typename Part>
  void Time(Part&& part) {
    const auto begin = std::chrono::steady_clock::now();
    const double cpuBegin = jpegbench::CpuSeconds(bench_tools::kRusageWithLiveChildren);
    part();
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    cpu += jpegbench::CpuSeconds(bench_tools::kRusageWithLiveChildren) - cpuBegin;
    ++passes;
  }
  void Report(benchmark::State& state, size_t filesPerPass) const {
    const double n = static_cast<double>(filesPerPass) * passes;
    state.counters["ms_per_file"] = wall * 1000 / n;
    state.counters["cpu_ms_per_file"] = cpu * 1000 / n;
  }
};

// One whole run over every file per pass into a fresh folder of the name,
// the wall and processor time of the run alone. With an engine the records
// carry the catalogue's ids, as the image export module makes them.
void BatchBenchProcessPasses(benchmark::State& state, CRKEngine5* engine, const std::vector<DWORD>& ids,
                             const char* outName) {
  const jpegbench::Files& files = TheBatchBenchFiles();
  if (files.files.empty()) {
    state.SkipWithError("the JPEG files could not be made");
    return;
  }
  BatchBenchTimes times;
  for (auto _ : state) {
    const std::string out = BatchBenchOutFolder(outName);
    std::vector<CRKBatchProcessor::SFileRec> recs;
    for (size_t i = 0; i < files.files.size(); ++i) {
      CRKBatchProcessor::SFileRec r;
      r.FileId = i < ids.size() ? ids[i] : 0;
      r.SourcePath = CString(plat::ToWindowsPath(files.files[i]).value_or(u"").c_str());
      recs.push_back(r);
    }
    const CRKBatchProcessor::SData data = BatchBenchLongEdgeData(out);
    CRKBatchProcessor processor(engine);
    int counter = 0;
    times.Time([&] { processor.Process(recs, data, counter, nullptr, nullptr, 0); });
    for (const auto& r : recs)
      if (r.Status != 10) state.SkipWithError("a file was not written");
  }
  times.Report(state, files.files.size());
}

void BatchExportLongEdge2048(benchmark::State& state) { BatchBenchProcessPasses(state, nullptr, {}, "orvida"); }

void LibvipsThumbnailAndSave2048(benchmark::State& state) {
  const jpegbench::Files& files = TheBatchBenchFiles();
  if (files.files.empty()) {
    state.SkipWithError("the JPEG files could not be made");
    return;
  }
  BatchBenchTimes times;
  for (auto _ : state) {
    const std::string out = BatchBenchOutFolder("anchor");
    times.Time([&] {
      for (const std::string& f : files.files) {
        const std::string target = out + "/" + std::filesystem::path(f).filename().string();
        if (!plat::img::anchor::AnchorThumbnailJpegFile(f.c_str(), 2048, 85, target.c_str()))
          state.SkipWithError("libvips failed");
      }
    });
  }
  times.Report(state, files.files.size());
}

// What the module's run needs: the program's texts, a settings store with
// the stored preset, the catalogue of the files and the manager over it.
struct BatchBenchModuleDesk {
  testsupport::TestFolder dir;
  COrvidaApp app;
  CTZLLogfile log;
  VXFileSystem fs;
  std::unique_ptr<CRKEngine5> engine;
  std::unique_ptr<CRKIEManager> manager;
  std::vector<DWORD> ids;
  std::string out;
  bool ready = false;
};

// Made before the benchmarks run: the folder holds the originals alone then.
BatchBenchModuleDesk& TheBatchBenchModuleDesk() {
  static BatchBenchModuleDesk desk;
  static const bool made = [] {
    const jpegbench::Files& files = TheBatchBenchFiles();
    if (files.files.empty()) return false;
    const std::string resources =
        testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml";
    CString error;
    CRKResManager::Instance()->Load(CString(plat::ToWindowsPath(resources).value_or(u"").c_str()), error, false);
    if (!VXSettingsStore::Instance()->Open(desk.dir.Win(u"settings.vxs").c_str(), true, u"settings", true))
      return false;
    desk.engine =
        appbench::Engine(&desk.log, &desk.fs, nullptr, testsupport::OwnProgramFolder(), desk.dir.Posix("engine"));
    const CString database(desk.dir.Win(u"export.rkd5").c_str());
    if (desk.engine->Create(database, nullptr, 0, CRKEngine5::SCreateInfo()) != 10001u) return false;
    desk.engine->Close(nullptr, 0);
    if (desk.engine->Open(database, nullptr, 0, false, true, false) != 10001u) return false;
    std::vector<CString> paths;
    for (const std::string& f : files.files) paths.emplace_back(plat::ToWindowsPath(f).value_or(u"").c_str());
    desk.engine->ScanFolders(
        std::vector<CString>{CString(plat::ToWindowsPath(files.folder + "/").value_or(u"").c_str())}, true, nullptr,
        nullptr, nullptr, 0);
    desk.engine->ScanFiles(paths, false);
    for (const CString& path : paths) {
      desk.ids.push_back(desk.engine->GetFile(path, 0));
      if (desk.ids.back() == 0) return false;
    }
    desk.app.LendEngineForTesting(desk.engine.get());
    desk.manager = std::make_unique<CRKIEManager>();
    desk.manager->Load();
    auto* module = desk.manager->FindModule(CRKIEImageExport::kModuleId);
    std::unique_ptr<CRKImportExport::SPreset> preset(module ? module->CreatePreset() : nullptr);
    auto* own = dynamic_cast<CRKIEImageExport::SMyPreset*>(preset.get());
    if (!own) return false;
    desk.out = files.folder + "/module";
    own->strName = u"Long edge 2048";
    own->options = BatchBenchLongEdgeData(desk.out);
    return desk.manager->SavePreset(*own);
  }();
  desk.ready = made;
  return desk;
}

void ImageExportModuleLongEdge2048(benchmark::State& state) {
  BatchBenchModuleDesk& desk = TheBatchBenchModuleDesk();
  if (!desk.ready) {
    state.SkipWithError("the catalogue or the preset could not be made");
    return;
  }
  auto* module = dynamic_cast<CRKIEImageExport*>(desk.manager->FindModule(CRKIEImageExport::kModuleId));
  BatchBenchTimes times;
  for (auto _ : state) {
    std::filesystem::remove_all(desk.out);
    std::filesystem::create_directories(desk.out);
    std::unique_ptr<CRKImportExport::SPreset> preset(
        desk.manager->GetPreset(CRKIEImageExport::kModuleId, u"Long edge 2048"));
    SExecutionContext context;
    context.type = exctFile;
    context.ids = desk.ids;
    // The result list closes as it opens.
    testsupport::ModalScript script;
    script.step = [] {
      auto* shown = dynamic_cast<CDlgImpExpImageExportResult*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
      if (!shown) return false;
      shown->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return true;
    };
    script.Start();
    CRKImportExport::SNavigation navigation;
    bool ran = false;
    times.Time([&] { ran = module->Run(desk.manager.get(), nullptr, &navigation, preset.get(), &context, nullptr); });
    script.DestroyWindow();
    if (!ran) state.SkipWithError("the export did not run");
    if (std::distance(std::filesystem::directory_iterator(desk.out), std::filesystem::directory_iterator()) !=
        static_cast<std::ptrdiff_t>(desk.ids.size()))
      state.SkipWithError("a file was not written");
  }
  times.Report(state, desk.ids.size());
}

// The module's anchor: the processor over the catalogue's engine, on the
// records the module hands it (ids and paths) with the preset's options.
void BatchExportCataloguedLongEdge2048(benchmark::State& state) {
  BatchBenchModuleDesk& desk = TheBatchBenchModuleDesk();
  if (!desk.ready) {
    state.SkipWithError("the catalogue could not be made");
    return;
  }
  BatchBenchProcessPasses(state, desk.engine.get(), desk.ids, "catalogued");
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
    std::vector<std::string> tag = {"exiftool",
                                    "-q",
                                    "-overwrite_original",
                                    "-EXIF:Artist=Photographer",
                                    "-EXIF:Make=Alpha",
                                    "-IPTC:Keywords=sea",
                                    "-XMP-dc:Title=Harbour",
                                    "-GPSLatitude=10",
                                    "-GPSLatitudeRef=N"};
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
      m.copies.push_back(
          out + "/" + std::filesystem::path(plat::ToPosixPath(r.OutputPath.view()).value_or("")).filename().string());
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
  BatchBenchTimes times;
  for (auto _ : state) {
    std::vector<CRKBatchProcessor::SFileRec> recs = made.recs;
    CRKBatchProcessor processor(engine.get());
    const CRKBatchProcessor::SData data = BatchBenchData(TheBatchBenchFiles().folder + "/copies");
    times.Time([&] { processor.ProcessMetadata(recs, data, nullptr, 0); });
  }
  times.Report(state, made.recs.size());
}

// One tool process over an argument file of every pair's requests, timed
// a pass.
void BatchBenchRunToolArgs(benchmark::State& state, const std::string& args, size_t files) {
  BatchBenchTimes times;
  for (auto _ : state) {
    times.Time([&] {
      if (!jpegbench::Run({"exiftool", "-q", "-@", args})) state.SkipWithError("the tool failed");
    });
  }
  times.Report(state, files);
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
      out << "-overwrite_original_in_place\n-m\n-all=\n-tagsfromfile\n"
          << files.files[i] << "\n-all:all\n"
          << made.copies[i] << "\n"
          << (i + 1 < made.copies.size() ? "-execute\n" : "");
  }
  BatchBenchRunToolArgs(state, args, made.recs.size());
}

// The same two requests a copy gets from the metadata step (its tags copied
// from the original, then its own dates and sizes set after the last
// source), every pair's in one tool process: the work the step's two
// rewrites of each copy come down to.
void ExifToolTagsFromFileThenDatesOnce(benchmark::State& state) {
  const BatchBenchCopies& made = TheBatchBenchCopies();
  if (made.recs.empty()) {
    state.SkipWithError("the copies could not be made");
    return;
  }
  const jpegbench::Files& files = TheBatchBenchFiles();
  const std::string args = files.folder + "/tagsfromfile-dates.args";
  {
    std::ofstream out(args);
    for (size_t i = 0; i < made.copies.size(); ++i)
      out << "-overwrite_original_in_place\n-m\n-all=\n-tagsfromfile\n"
          << files.files[i] << "\n-all:all\n"
          << made.copies[i] << "\n-execute\n"
          << "-overwrite_original_in_place\n-m\n-xmp:CreateDate<Now\n-xmp:CreateDate<xmp-photoshop:DateCreated\n"
             "-XMP-tiff:ImageWidth=2048\n-XMP-tiff:ImageHeight=1365\n-XMP-exif:ExifImageWidth=2048\n"
             "-XMP-exif:ExifImageHeight=1365\n-exif:CreateDate<Now\n-exif:CreateDate<exif:CreateDate\n"
             "-exif:datetimeoriginal<Now\n-exif:DateTimeOriginal<exif:CreateDate\n"
             "-exif:DateTimeOriginal<exif:DateTimeOriginal\n-ExifImageWidth=2048\n-ExifImageHeight=1365\n"
          << made.copies[i] << "\n"
          << (i + 1 < made.copies.size() ? "-execute\n" : "");
  }
  BatchBenchRunToolArgs(state, args, made.recs.size());
}


BENCHMARK(LibvipsThumbnailAndSave2048)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BatchExportLongEdge2048)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BatchExportCataloguedLongEdge2048)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ImageExportModuleLongEdge2048)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExifToolTagsFromFileOnce)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExifToolTagsFromFileThenDatesOnce)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BatchMetadata8010)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The module's result list needs the GUI, started before any other thread;
// its catalogue is made before the other benchmarks write beside the files.
int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TheBatchBenchModuleDesk();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  BatchBenchModuleDesk& desk = TheBatchBenchModuleDesk();
  desk.manager.reset();
  desk.app.LendEngineForTesting(nullptr);
  if (desk.engine) desk.engine->Close(nullptr, 0);
  VXSettingsStore::Instance()->Close();
  return 0;
}
