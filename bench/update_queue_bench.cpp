// The update queue's workers as a whole process, on ORVIDA_UQ_BENCH_FILES
// (2,000) varied JPEGs (JpegBenchFiles.h: 64 x 48 up to 2048 x 1536, EXIF,
// IPTC, XMP and keywords written by exiftool, values varying from file to
// file) in a folder of the bench's own that it removes; N is the processors
// of the affinity mask (run it under taskset to choose), or
// ORVIDA_UQ_BENCH_WORKERS, which sets the queue's worker limit option.
// - Metadata import: the files are scanned (the pause of the queue that the
//   scan's stores set is ended), then the queue's import workers at their
//   default count (printed) read them, each through a tool process of its
//   own, and store their values; the workers' drivers record every
//   request. Anchor: N bare stay-open exiftool processes replaying those
//   very requests, each taking the next request from one shared list (the
//   same reads without the driver's parsing, the store or the queue).
// - Core updates (checksum and thumbnail of every file): the queue's core
//   workers at their default count (printed). Anchor: N processes side by
//   side, each making the thumbnails of its share of the files with
//   single-threaded vipsthumbnail at the catalogue's thumbnail size, then
//   sha256sum of them.
// - Camera pictures (ORVIDA_UQ_BENCH_CAMERA_FILES, 40; 0 leaves them out):
//   4000 x 3000 JPEGs scanned into a catalogue of their own, and the core
//   updates the scan queued (every step its flags ask for) made by the core
//   workers. Processor seconds per file (the process and its load helpers)
//   and peak resident memory (the process plus each helper's peak). Anchor:
//   N single-threaded vipsthumbnail processes at the thumbnail size on the
//   same files.
// Each figure is a ratio to its anchor measured in the same run.
#include <sys/resource.h>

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
#include "JpegBenchFiles.h"
#include "RecordingETDriver.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/metabase/VXMetabase.h"
#include "imgsdk/ImagingLoadHelper.h"
#include "plugincore/VXPlugInManager.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "win32/Paths.h"

namespace {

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

// A recorded request as the tool's bytes and the temporary files it writes.
struct UQBenchRequest {
  std::string bytes;
  std::vector<std::string> temporaries;
};

// The recorded requests replayed by n bare tools, each taking the next
// request from the shared list and, as the driver does, removing the
// temporary files after the reply; false when a tool failed.
bool UQBenchReplay(int n, const std::vector<UQBenchRequest>& requests) {
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  for (int p = 0; p < n; ++p)
    threads.emplace_back([&] {
      bench_tools::BareExifTool tool;
      if (tool.pid <= 0 || !tool.Run("-ver\r\n-execute1\r\n", "{ready1}\n")) {
        failed = true;
        return;
      }
      std::error_code ignored;
      for (size_t i = next++; i < requests.size(); i = next++) {
        if (!tool.Run(requests[i].bytes, "{ready9999}\n")) failed = true;
        for (const std::string& temporary : requests[i].temporaries) std::filesystem::remove(temporary, ignored);
      }
    });
  for (std::thread& t : threads) t.join();
  return !failed;
}

// The peak resident kilobytes of the process since the last reset, and of a
// helper process (0 when it has gone).
long UQBenchPeakKB(const std::string& status) {
  std::ifstream in(status);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

void UQBenchResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The peak resident kilobytes of one run of the program (0 when it failed).
// Started from a small process of its own: a child's peak starts from the
// memory of the process it was started from.
long UQBenchProgramPeakKB(const std::vector<std::string>& arguments) {
  std::vector<std::string> run{"python3", "-c",
                               "import resource,subprocess,sys\n"
                               "if subprocess.run(sys.argv[1:],stdout=subprocess.DEVNULL,stderr=subprocess.DEVNULL)"
                               ".returncode==0: print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)"};
  run.insert(run.end(), arguments.begin(), arguments.end());
  std::string out;
  return bench_tools::RunCaptured(run, out) ? std::atol(out.c_str()) : 0;
}

// Camera-sized JPEGs catalogued on their own: the core updates the scan
// queued for them, against N vipsthumbnail processes on the same files.
bool UQBenchCameraPictures(const std::string& root, const std::string& pluginFolder, int count, int processors) {
  const jpegbench::Files made = jpegbench::MakeJpegs("orvida-uqcamera", 4000, 3000, count);
  if (made.files.size() != static_cast<size_t>(count)) {
    std::fprintf(stderr, "vips could not make the camera pictures\n");
    return false;
  }
  const std::u16string winRoot = plat::ToWindowsPath(root).value_or(u"");
  std::filesystem::create_directories(root + "/camera");
  std::vector<std::string> files;
  for (const std::string& file : made.files) {
    files.push_back(root + "/camera/" + std::filesystem::path(file).filename().string());
    std::filesystem::copy_file(file, files.back());
  }
  CTZLLogfile log;
  log.Open(winRoot + u"\\camera.log", 1);
  UQBenchPlugIns manager;
  if (!manager.Startup(&log, CString(plat::ToWindowsPath(pluginFolder).value_or(u"").c_str()), nullptr)) return false;
  VXFileSystem fs;
  const CString dbPath((winRoot + u"\\camera.rkd5").c_str());
  auto engine = std::make_unique<CRKEngine5>(&log, &manager, &fs);
  engine->VXPGetProperty(1100)->SetString(CString((winRoot + u"\\camera-cache").c_str()));
  engine->VXPGetProperty(35)->SetString(u"bench");
  engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString((winRoot + u"\\no-tool\\exiftool").c_str()));
  engine->Metabase().SetCreateLoadsToolListForTesting(false);
  CRKEngine5::SCreateInfo info;
  if (engine->Create(dbPath, nullptr, 0, info) != 10001 || engine->Open(dbPath, nullptr, 0, false, true, false) != 10001)
    return false;
  engine->SetApplicationUIIdleTime(100000);
  CRKEngineUpdateQueue& queue = engine->UpdateQueue();
  if (engine->ScanFolders({CString((winRoot + u"\\camera").c_str())}, false, nullptr, nullptr, nullptr, 0) != 10001)
    return false;
  // Only the core updates the scan queued are timed.
  queue.RemoveEntry(0, CRKEngineUpdateQueue::eMeta);
  queue.RemoveEntry(0, CRKEngineUpdateQueue::eRelMan);
  queue.Stop();
  queue.Start();
  queue.Pause(0);
  const int coreWorkers = static_cast<int>(queue.CoreWorkerCount());
  plat::img::EndLoadHelpers();
  UQBenchResetPeak();
  const double processBefore = bench_tools::ProcessSeconds(), childrenBefore = bench_tools::CpuSeconds(RUSAGE_CHILDREN);
  long helpersPeakKB = 0;
  const double wall = bench_tools::WallSeconds([&] {
    engine->StartBackgroundQueues();
    if (!UQBenchWaitEmpty(*engine)) std::fprintf(stderr, "the core updates did not end\n");
    for (const pid_t pid : plat::img::LoadHelperPidsForTesting())
      helpersPeakKB += UQBenchPeakKB("/proc/" + std::to_string(pid) + "/status");
    // The helpers end and are reaped: their processor time counts as children's.
    plat::img::EndLoadHelpers();
  });
  const double processCpu = bench_tools::ProcessSeconds() - processBefore;
  const double helperCpu = bench_tools::CpuSeconds(RUSAGE_CHILDREN) - childrenBefore;
  const long processPeakKB = UQBenchPeakKB("/proc/self/status");
  engine->Close(nullptr, 0);
  engine.reset();

  const std::string thumbs = root + "/camera-thumbs";
  std::filesystem::create_directories(thumbs);
  const std::string size = "200x200";
  // Single-threaded, as the anchor of the varied files (and only for the anchor).
  ::setenv("VIPS_CONCURRENCY", "1", 1);
  const double anchorBefore = bench_tools::CpuSeconds(RUSAGE_CHILDREN);
  const double anchorWall = bench_tools::WallSeconds([&] {
    UQBenchParallel(processors, files, [&](int, const std::vector<std::string>& part) {
      std::vector<std::string> thumbnail{"vipsthumbnail", "--size", size, "-o", thumbs + "/%s.jpg"};
      thumbnail.insert(thumbnail.end(), part.begin(), part.end());
      return std::vector<std::vector<std::string>>{thumbnail};
    });
  });
  const double anchorCpu = bench_tools::CpuSeconds(RUSAGE_CHILDREN) - anchorBefore;
  const double perFile = (processCpu + helperCpu) / count, anchorPerFile = anchorCpu / count;
  std::printf("camera pictures, %d files of 4000 x 3000, %d core workers: core updates %.2f s wall, %.3f processor-s "
              "a file (process %.3f, load helpers %.3f); %d x vipsthumbnail %s %.2f s wall, %.3f processor-s a file: "
              "ratio %.2f\n",
              count, coreWorkers, wall, perFile, processCpu / count, helperCpu / count, processors, size.c_str(),
              anchorWall, anchorPerFile, perFile / anchorPerFile);
  // Each helper's peak counts the libraries it shares with the others.
  const long anchorPeakKB = UQBenchProgramPeakKB({"vipsthumbnail", "--size", size, "-o", thumbs + "/%s.jpg", files[0]});
  ::unsetenv("VIPS_CONCURRENCY");
  std::printf("camera pictures: peak resident memory %.0f MB (process %.0f MB, load helpers %.0f MB); one "
              "vipsthumbnail process %.0f MB: %.1f of them\n",
              (processPeakKB + helpersPeakKB) / 1024.0, processPeakKB / 1024.0, helpersPeakKB / 1024.0,
              anchorPeakKB / 1024.0, anchorPeakKB ? double(processPeakKB + helpersPeakKB) / anchorPeakKB : 0.0);
  return true;
}

}  // namespace

int main() {
  const int count = bench_tools::CountFromEnv("ORVIDA_UQ_BENCH_FILES", 2000);
  const int workerLimit = bench_tools::CountFromEnv("ORVIDA_UQ_BENCH_WORKERS", 0);
  const int processors = jpegbench::ProcessorsInUse();
  testsupport::TestFolder folder;
  const int cameraCount = bench_tools::CountFromEnv("ORVIDA_UQ_BENCH_CAMERA_FILES", 40);
  const jpegbench::Files made = jpegbench::MakeVariedJpegs("orvida-uqbench", count, processors);
  if (made.files.size() != static_cast<size_t>(count)) {
    std::fprintf(stderr, "vips and exiftool could not make the files\n");
    return 1;
  }
  const std::string tree = folder.Posix("tree");
  std::filesystem::create_directories(tree);
  std::vector<std::string> files;
  for (const std::string& file : made.files) {
    files.push_back(tree + "/" + std::filesystem::path(file).filename().string());
    std::filesystem::copy_file(file, files.back());
  }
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
  // The camera pictures first: the process's peak memory is theirs alone.
  if (std::getenv("ORVIDA_UQ_BENCH_CAMERA_FILES") == nullptr || cameraCount > 0)
    if (!UQBenchCameraPictures(folder.Posix("cam"), plugins, cameraCount, processors)) return 1;

  CTZLLogfile log;
  log.Open(folder.Win(u"engine.log"), 1);
  UQBenchPlugIns manager;
  if (!manager.Startup(&log, CString(folder.Win(u"plugins").c_str()), nullptr)) return 1;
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
    return 1;
  }
  engine->SetApplicationUIIdleTime(100000);
  bench_tools::SharedRequests recorded;
  CRKEngineUpdateQueue& queue = engine->UpdateQueue();
  queue.SetImportDriverFactoryForTesting(
      [&recorded](CRKEngine5*) { return std::make_unique<bench_tools::RecordingETDriver>(&recorded); });
  if (engine->ScanFolders({CString(folder.Win(u"tree").c_str())}, false, nullptr, nullptr, nullptr, 0) != 10001)
    return 1;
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
  std::printf("update queue workers, %d varied files, %d processors: %d import and %d core workers\n", count,
              processors, metaWorkers, coreWorkers);
  const double import = bench_tools::WallSeconds([&] {
    engine->StartBackgroundQueues();
    if (!UQBenchWaitEmpty(*engine)) std::fprintf(stderr, "the imports did not end\n");
  });
  std::vector<UINT> ids;
  CBitVector all;
  engine->GetFiles(all);
  all.Convert(ids);
  const CRKEngine5::SRKThumbInfoNew thumbSpec = engine->ThumbSpec();
  const double core = bench_tools::WallSeconds([&] {
    queue.AddEntries(ids, CRKEngineUpdateQueue::eCore, 0x5, 0);
    if (!UQBenchWaitEmpty(*engine)) std::fprintf(stderr, "the core updates did not end\n");
  });
  engine->Close(nullptr, 0);
  engine.reset();

  // The anchors, with as many processes as there are processors in use.
  std::vector<UQBenchRequest> requests;
  std::error_code ignored;
  for (const std::u16string& request : recorded.requests) {
    UQBenchRequest replay;
    replay.bytes = bench_tools::BareExifToolRequest(request, replay.temporaries);
    for (const std::string& temporary : replay.temporaries) std::filesystem::remove(temporary, ignored);
    requests.push_back(std::move(replay));
  }
  bool replayed = false;
  const double bareTool = bench_tools::WallSeconds([&] { replayed = UQBenchReplay(processors, requests); });
  if (!replayed) std::fprintf(stderr, "a bare tool failed\n");

  const std::string thumbs = folder.Posix("thumbs");
  std::filesystem::create_directories(thumbs);
  ::setenv("VIPS_CONCURRENCY", "1", 1);
  const std::string size = std::to_string(thumbSpec.width) + "x" + std::to_string(thumbSpec.height);
  const double bareCore = bench_tools::WallSeconds([&] {
    UQBenchParallel(processors, files, [&](int, const std::vector<std::string>& part) {
      std::vector<std::string> thumbnail{"vipsthumbnail", "--size", size, "-o", thumbs + "/%s.jpg"};
      thumbnail.insert(thumbnail.end(), part.begin(), part.end());
      std::vector<std::string> checksum{"sha256sum"};
      checksum.insert(checksum.end(), part.begin(), part.end());
      return std::vector<std::vector<std::string>>{thumbnail, checksum};
    });
  });
  std::printf("N=%d  metadata import %.2f s (%zu requests), %d bare exiftool replaying them %.2f s: ratio %.2f\n",
              metaWorkers, import, requests.size(), processors, bareTool, import / bareTool);
  std::printf("N=%d  core updates %.2f s, %d x (vipsthumbnail %s + sha256sum) %.2f s: ratio %.2f\n", coreWorkers,
              core, processors, size.c_str(), bareCore, core / bareCore);
  return 0;
}
