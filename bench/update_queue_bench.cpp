// The update queue's workers as a whole process, on ORVIDA_UQ_BENCH_FILES
// (2,000) varied JPEGs (JpegBenchFiles.h: 64 x 48 up to 2048 x 1536, EXIF,
// IPTC, XMP and keywords written by exiftool, values varying from file to
// file) in a folder of the bench's own that it removes, scanned there; N
// is the processors of the affinity mask (run it under taskset to choose),
// or ORVIDA_UQ_BENCH_WORKERS, which sets the queue's worker limit option.
// - Metadata import: the files are scanned (the pause of the queue that the
//   scan's stores set is ended), then the queue's import workers at their
//   default count (printed) read them, each through a tool process of its
//   own, and store their values; the workers' drivers record every
//   request. Anchor: N bare stay-open exiftool processes replaying those
//   very requests, each taking the next request from one shared list (the
//   same reads without the driver's parsing, the store or the queue).
// - Core updates (checksum and thumbnail of every file, flags 0x5): the
//   queue's core workers at their default count (printed). Anchor: N
//   processes side by side, each making the thumbnails of its share of
//   the files with single-threaded vipsthumbnail at the catalogue's
//   thumbnail size, then sha256sum of them.
// The same two phases then run on ORVIDA_UQ_BENCH_CAMERA_FILES (500)
// camera-like 12-megapixel JPEGs (CameraJpegs.h), whose full-size decode
// the small pictures of the first set hide, the core updates once as above
// and once with the flags a scan queues for a new file (0x0F, which asks
// for a full-size load), beside the same anchor. The workers' processor
// time counts this process and its children (the import's tools and the
// picture-load helpers, alive or reaped); the anchors', their processes.
// Each figure is a ratio to its anchor measured in the same run.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BareExifTool.h"
#include "BenchTools.h"
#include "CameraJpegs.h"
#include "JpegBenchFiles.h"
#include "RecordingETDriver.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/metabase/VXMetabase.h"
#include "plugincore/VXPlugInManager.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "win32/Paths.h"

namespace {

// The core updates asked for: the checksum and the thumbnail, and all that
// a scan asks for a new file (with the full-size load).
constexpr DWORD kUQBenchChecksumAndThumbnail = 0x5, kUQBenchAsScanned = 0x0F;

class UQBenchPlugIns : public VXPlugInManager {
 public:
  UQBenchPlugIns() = default;
};

// The files split over n processes run side by side, each running its
// commands one after the other.
void UQBenchParallel(int n, const std::vector<std::string>& files,
                     const std::function<std::vector<std::vector<std::string>>(int, const std::vector<std::string>&)>&
                         commands) {
  std::vector<std::thread> threads;
  for (int p = 0; p < n; ++p) {
    std::vector<std::string> part;
    for (size_t i = p; i < files.size(); i += n) part.push_back(files[i]);
    threads.emplace_back([&, p, part] {
      for (const std::vector<std::string>& command : commands(p, part))
        if (!bench_tools::RunQuietly(command)) std::fprintf(stderr, "anchor process %d failed\n", p);
    });
  }
  for (std::thread& t : threads) t.join();
}

bool UQBenchWaitEmpty(CRKEngine5& engine) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(30);
  while (!engine.UpdateQueue().Empty() || engine.UpdateQueue().CountEntriesForTesting() != 0) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// One set of files through both phases beside their anchors, the core
// updates once for each of coreFlags; false when the engine could not be
// set up.
bool UQBenchRunSet(const char* label, const jpegbench::Files& made, int processors, int workerLimit,
                   const std::vector<DWORD>& coreFlags) {
  testsupport::TestFolder folder;
  const std::string plugins = folder.Posix("plugins");
  std::filesystem::create_directories(plugins);
  std::filesystem::copy_file(testsupport::OwnProgramFolder() + "/plugins/vxpiimgdef5E.rkpi",
                             plugins + "/vxpiimgdef5E.rkpi");
  std::ofstream(plugins + "/vxpiconfig.xml")
      << "<?xml version=\"1.0\"?><vxpiconfig><classes><class tag=\"image\" id=\"1\"><name><n xml:lang=\"en\">Image"
         "</n></name></class></classes><formats><format tag=\"JPEG\" class=\"image\" id=\"1\" priority=\"0\"><name>"
         "<n xml:lang=\"en\">JPEG file</n></name><extensions><ext>.JPG</ext><ext>.JPEG</ext></extensions>"
         "<metadata><xmp>r,w,d</xmp></metadata><capabilities><c>read</c></capabilities></format></formats>"
         "</vxpiconfig>";
  const std::string pictures = made.folder + "/pictures";
  const std::vector<std::string>& files = made.files;
  const int count = static_cast<int>(files.size());

  CTZLLogfile log;
  log.Open(folder.Win(u"engine.log"), 1);
  UQBenchPlugIns manager;
  if (!manager.Startup(&log, CString(folder.Win(u"plugins").c_str()), nullptr)) return false;
  VXFileSystem fs;
  const CString dbPath(folder.Win(u"uq.rkd5").c_str());
  const CString noTool(folder.Win(u"no-tool\\exiftool").c_str());

  auto engine = std::make_unique<CRKEngine5>(&log, &manager, &fs);
  engine->VXPGetProperty(1100)->SetString(CString(folder.Win(u"cache").c_str()));
  engine->VXPGetProperty(35)->SetString(u"bench");
  engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(noTool);
  engine->VXPGetProperty(CRKEngine5::eOptUpdateQueueWorkerLimit)->SetInt(workerLimit);
  engine->Metabase().SetCreateLoadsToolListForTesting(false);
  CRKEngine5::SCreateInfo info;
  if (engine->Create(dbPath, nullptr, 0, info) != 10001 || engine->Open(dbPath, nullptr, 0, false, true, false) != 10001) {
    std::fprintf(stderr, "cannot create and open the database\n");
    return false;
  }
  engine->SetApplicationUIIdleTime(100000);
  bench_tools::SharedRequests recorded;
  CRKEngineUpdateQueue& queue = engine->UpdateQueue();
  queue.SetImportDriverFactoryForTesting(
      [&recorded](CRKEngine5*) { return std::make_unique<bench_tools::RecordingETDriver>(&recorded); });
  const CString tree(plat::ToWindowsPath(pictures).value_or(u"").c_str());
  if (engine->ScanFolders({tree}, false, nullptr, nullptr, nullptr, 0) != 10001) return false;
  queue.RemoveEntry(0, CRKEngineUpdateQueue::eCore);
  queue.RemoveEntry(0, CRKEngineUpdateQueue::eRelMan);
  queue.Stop();
  queue.Start();
  // The scan's stores paused the queue, as a user's edit does, for a while
  // after the last one: the timed run starts from the end of that pause,
  // not from its wait.
  queue.Pause(0);
  const int metaWorkers = static_cast<int>(queue.MetaWorkerCount());
  const int coreWorkers = static_cast<int>(queue.CoreWorkerCount());
  std::printf("update queue workers, %d %s, %d processors: %d import and %d core workers\n", count, label,
              processors, metaWorkers, coreWorkers);
  // The workers' processor time counts this process and its children: the
  // tools of the import and the picture-load helpers, alive or reaped.
  const double importCpu0 = bench_tools::CpuSeconds(bench_tools::kRusageWithLiveChildren);
  const double import = bench_tools::WallSeconds([&] {
    engine->StartBackgroundQueues();
    if (!UQBenchWaitEmpty(*engine)) std::fprintf(stderr, "the imports did not end\n");
  });
  const double importCpu = bench_tools::CpuSeconds(bench_tools::kRusageWithLiveChildren) - importCpu0;
  std::vector<UINT> ids;
  CBitVector all;
  engine->GetFiles(all);
  all.Convert(ids);
  const CRKEngine5::SRKThumbInfoNew thumbSpec = engine->ThumbSpec();
  std::vector<double> core, coreCpu;
  for (const DWORD flags : coreFlags) {
    const double cpu0 = bench_tools::CpuSeconds(bench_tools::kRusageWithLiveChildren);
    core.push_back(bench_tools::WallSeconds([&] {
      queue.AddEntries(ids, CRKEngineUpdateQueue::eCore, flags, 0);
      if (!UQBenchWaitEmpty(*engine)) std::fprintf(stderr, "the core updates did not end\n");
    }));
    coreCpu.push_back(bench_tools::CpuSeconds(bench_tools::kRusageWithLiveChildren) - cpu0);
  }
  engine->Close(nullptr, 0);
  engine.reset();

  // The anchors, with as many processes as there are processors in use.
  const std::vector<bench_tools::ReplayedRequest> requests = bench_tools::ReplayableRequests(recorded.requests);
  bool replayed = false;
  const double bareToolCpu0 = bench_tools::CpuSeconds(RUSAGE_CHILDREN);
  const double bareTool =
      bench_tools::WallSeconds([&] { replayed = bench_tools::ReplayRequests(processors, requests); });
  const double bareToolCpu = bench_tools::CpuSeconds(RUSAGE_CHILDREN) - bareToolCpu0;
  if (!replayed) std::fprintf(stderr, "a bare tool failed\n");

  const std::string thumbs = folder.Posix("thumbs");
  std::filesystem::create_directories(thumbs);
  ::setenv("VIPS_CONCURRENCY", "1", 1);
  const std::string size = std::to_string(thumbSpec.width) + "x" + std::to_string(thumbSpec.height);
  const double bareCoreCpu0 = bench_tools::CpuSeconds(RUSAGE_CHILDREN);
  const double bareCore = bench_tools::WallSeconds([&] {
    UQBenchParallel(processors, files, [&](int, const std::vector<std::string>& part) {
      std::vector<std::string> thumbnail{"vipsthumbnail", "--size", size, "-o", thumbs + "/%s.jpg"};
      thumbnail.insert(thumbnail.end(), part.begin(), part.end());
      std::vector<std::string> checksum{"sha256sum"};
      checksum.insert(checksum.end(), part.begin(), part.end());
      return std::vector<std::vector<std::string>>{thumbnail, checksum};
    });
  });
  const double bareCoreCpu = bench_tools::CpuSeconds(RUSAGE_CHILDREN) - bareCoreCpu0;
  ::unsetenv("VIPS_CONCURRENCY");
  std::printf(
      "N=%d  metadata import %.2f s, %.2f cpu s (%zu requests); %d bare exiftool replaying them %.2f s, %.2f cpu s: "
      "ratio %.2f wall, %.2f cpu\n",
      metaWorkers, import, importCpu, requests.size(), processors, bareTool, bareToolCpu, import / bareTool,
      importCpu / bareToolCpu);
  for (size_t i = 0; i < coreFlags.size(); ++i)
    std::printf(
        "N=%d  core updates (flags 0x%lX) %.2f s, %.2f cpu s; %d x (vipsthumbnail %s + sha256sum) %.2f s, %.2f cpu "
        "s: ratio %.2f wall, %.2f cpu\n",
        coreWorkers, static_cast<unsigned long>(coreFlags[i]), core[i], coreCpu[i], processors, size.c_str(),
        bareCore, bareCoreCpu, core[i] / bareCore, coreCpu[i] / bareCoreCpu);
  std::fflush(stdout);
  return true;
}

}  // namespace

int main() {
  const int count = bench_tools::CountFromEnv("ORVIDA_UQ_BENCH_FILES", 2000);
  const int cameraCount = bench_tools::CountFromEnv("ORVIDA_UQ_BENCH_CAMERA_FILES", 500);
  const int workerLimit = bench_tools::CountFromEnv("ORVIDA_UQ_BENCH_WORKERS", 0);
  const int processors = jpegbench::ProcessorsInUse();
  {
    const jpegbench::Files varied = jpegbench::MakeVariedJpegs("orvida-uqbench", count, processors);
    if (varied.files.size() != static_cast<size_t>(count)) {
      std::fprintf(stderr, "vips and exiftool could not make the files\n");
      return 1;
    }
    if (!UQBenchRunSet("varied files", varied, processors, workerLimit, {kUQBenchChecksumAndThumbnail})) return 1;
  }
  const jpegbench::Files camera = camera_jpegs::MakeCameraJpegs("orvida-uqbench-camera", cameraCount, processors);
  if (camera.files.size() != static_cast<size_t>(cameraCount)) {
    std::fprintf(stderr, "vips and exiftool could not make the camera files\n");
    return 1;
  }
  return UQBenchRunSet("camera files (4000 x 3000)", camera, processors, workerLimit,
                       {kUQBenchChecksumAndThumbnail, kUQBenchAsScanned})
             ? 0
             : 1;
}
