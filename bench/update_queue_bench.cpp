// The update queue's workers as a whole process: 1,000 small JPEGs scanned,
// their metadata imported through N import workers against N bare exiftool
// processes in stay-open mode reading the same files with the driver's
// arguments, and their core updates (checksum, thumbnail) through N core
// workers against N single-threaded vipsthumbnail processes making the same
// thumbnails; N = 1 and the machine's processors. Every figure is a ratio to
// its anchor measured in the same run. ORVIDA_UQ_BENCH_FILES changes the count.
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

#include "BenchTools.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/metabase/VXMetabase.h"
#include "plugincore/VXPlugInManager.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"

namespace {

class UQBenchPlugIns : public VXPlugInManager {
 public:
  UQBenchPlugIns() = default;
};

// The files split over n processes run side by side.
void UQBenchParallel(int n, const std::vector<std::string>& files,
                     const std::function<std::vector<std::string>(int, const std::vector<std::string>&)>& command) {
  std::vector<std::thread> threads;
  for (int p = 0; p < n; ++p) {
    std::vector<std::string> part;
    for (size_t i = p; i < files.size(); i += n) part.push_back(files[i]);
    threads.emplace_back([&, p, part] {
      if (!bench_tools::RunQuietly(command(p, part))) std::fprintf(stderr, "anchor process %d failed\n", p);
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

}  // namespace

int main() {
  const int count = bench_tools::CountFromEnv("ORVIDA_UQ_BENCH_FILES", 1000);
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  testsupport::TestFolder folder;
  const std::string tree = folder.Posix("tree");
  std::filesystem::create_directories(tree);
  const std::string sample = folder.Posix("sample.jpg");
  if (!bench_tools::RunQuietly({"vips", "black", sample, "64", "48", "--bands", "3"})) {
    std::fprintf(stderr, "vips could not make the sample\n");
    return 1;
  }
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i) {
    files.push_back(tree + "/img" + std::to_string(i) + ".jpg");
    std::filesystem::copy_file(sample, files.back());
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

  CTZLLogfile log;
  log.Open(folder.Win(u"engine.log"), 1);
  UQBenchPlugIns manager;
  if (!manager.Startup(&log, CString(folder.Win(u"plugins").c_str()), nullptr)) return 1;
  VXFileSystem fs;
  const CString dbPath(folder.Win(u"uq.rkd5").c_str());
  const CString noTool(folder.Win(u"no-tool\\exiftool").c_str());
  const CString tool(u"C:\\usr\\bin\\exiftool");

  std::printf("update queue workers, %d files, %d processors\n", count, cores);
  for (const int n : {1, cores}) {
    auto engine = std::make_unique<CRKEngine5>(&log, &manager, &fs);
    engine->VXPGetProperty(1100)->SetString(CString(folder.Win(u"cache").c_str()));
    engine->VXPGetProperty(35)->SetString(u"bench");
    engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(noTool);
    engine->Metabase().SetCreateLoadsToolListForTesting(false);
    CRKEngine5::SCreateInfo info;
    std::filesystem::remove(folder.Posix("uq.rkd5"));
    if (engine->Create(dbPath, nullptr, 0, info) != 10001 || engine->Open(dbPath, nullptr, 0, false, true, false) != 10001) {
      std::fprintf(stderr, "cannot create and open the database\n");
      return 1;
    }
    engine->SetApplicationUIIdleTime(100000);
    engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(tool);
    engine->VXPGetProperty(90)->SetInt(n);
    engine->VXPGetProperty(91)->SetInt(n);
    CRKEngineUpdateQueue& queue = engine->UpdateQueue();
    if (engine->ScanFolders({CString(folder.Win(u"tree").c_str())}, false, nullptr, nullptr, nullptr, 0) != 10001)
      return 1;
    queue.RemoveEntry(0, CRKEngineUpdateQueue::eCore);
    queue.RemoveEntry(0, CRKEngineUpdateQueue::eRelMan);
    queue.Stop();
    queue.Start();
    const double import = bench_tools::WallSeconds([&] {
      engine->StartBackgroundQueues();
      if (!UQBenchWaitEmpty(*engine)) std::fprintf(stderr, "the imports did not end\n");
    });
    std::vector<UINT> ids;
    CBitVector all;
    engine->GetFiles(all);
    all.Convert(ids);
    const double core = bench_tools::WallSeconds([&] {
      queue.AddEntries(ids, CRKEngineUpdateQueue::eCore, 0x5, 0);
      if (!UQBenchWaitEmpty(*engine)) std::fprintf(stderr, "the core updates did not end\n");
    });
    engine->Close(nullptr, 0);

    const double bareTool = bench_tools::WallSeconds([&] {
      UQBenchParallel(n, files, [&](int p, const std::vector<std::string>& part) {
        const std::string args = folder.Posix("et" + std::to_string(p) + ".args");
        std::ofstream out(args);
        for (const std::string& file : part) out << "-X\n-G\n-D\n-t\n-l\n-all:all\n" << file << "\n-execute\n";
        out << "-stay_open\nFalse\n";
        out.close();
        return std::vector<std::string>{"exiftool", "-stay_open", "True", "-@", args};
      });
    });
    const std::string thumbs = folder.Posix("thumbs");
    std::filesystem::create_directories(thumbs);
    ::setenv("VIPS_CONCURRENCY", "1", 1);
    const double bareThumbs = bench_tools::WallSeconds([&] {
      UQBenchParallel(n, files, [&](int, const std::vector<std::string>& part) {
        std::vector<std::string> command{"vipsthumbnail", "--size", "200x200", "-o", thumbs + "/%s.jpg"};
        command.insert(command.end(), part.begin(), part.end());
        return command;
      });
    });
    std::printf("N=%d  metadata import %.2f s, bare exiftool %.2f s: ratio %.2f\n", n, import, bareTool,
                import / bareTool);
    std::printf("N=%d  core updates %.2f s, vipsthumbnail %.2f s: ratio %.2f\n", n, core, bareThumbs,
                core / bareThumbs);
    if (n == cores) break;
  }
  return 0;
}
