// The preview cache as a whole process: previews of N large JPEG files made
// by CreateCacheImage against VXPIP::Load and Save of the same files, and 2N
// synchronous GetCacheImage loads at 1500 x 1000 from the cache against
// VXPIP::LoadThumbnail of the same JPEG files at that size. Every figure is
// a ratio to its anchor measured in the same run. ORVIDA_CACHE_BENCH_FILES
// changes N (100).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchTools.h"
#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/metabase/VXMetabase.h"
#include "imaging/VXPIP.h"
#include "plugincore/VXPlugInManager.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "win32/Geometry.h"

namespace {

// Makes identical JPEG copies, scans them into a fresh engine database and times four loops one
// after another: making previews through the cache manager, plain loading and saving, loading from
// the cache, and plain thumbnail loading. The cache loops walk the ids the scan registered, while
// the anchor loops rebuild the file paths from an index. GetCacheImage comes after
// CreateCacheImage because it is meant to find the previews made there. Setup failures that are
// checked end the program with code 1, and the ratios are printed after the engine is closed.
class CacheBenchPlugIns : public VXPlugInManager {
 public:
  CacheBenchPlugIns() = default;
};

}  // namespace

int main() {
  const int count = bench_tools::CountFromEnv("ORVIDA_CACHE_BENCH_FILES", 100);
  testsupport::TestFolder folder;
  const std::string tree = folder.Posix("tree");
  std::filesystem::create_directories(tree);
  const std::string sample = folder.Posix("sample.jpg");
  if (!bench_tools::RunQuietly({"vips", "gaussnoise", sample, "3000", "2000"})) {
    std::fprintf(stderr, "vips could not make the sample\n");
    return 1;
  }
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i) {
    // The copies are numbered from 0, so the anchor loops can rebuild the same names from an
    // index. Having the same bytes, they all cost the same to decode.
    files.push_back(tree + "/img" + std::to_string(i) + ".jpg");
    std::filesystem::copy_file(sample, files.back());
  }
  const std::string plugins = folder.Posix("plugins");
  std::filesystem::create_directories(plugins);
  std::filesystem::copy_file(testsupport::OwnProgramFolder() + "/plugins/vxpiimgdef5E.rkpi",
                             plugins + "/vxpiimgdef5E.rkpi");
  // The stream is a temporary that is destroyed at the end of this statement, so the file is
  // flushed and closed before Startup is given the folder.
  std::ofstream(plugins + "/vxpiconfig.xml")
      << "<?xml version=\"1.0\"?><vxpiconfig><classes><class tag=\"image\" id=\"1\"><name><n xml:lang=\"en\">Image"
         "</n></name></class></classes><formats><format tag=\"JPEG\" class=\"image\" id=\"1\" priority=\"0\"><name>"
         "<n xml:lang=\"en\">JPEG file</n></name><extensions><ext>.JPG</ext><ext>.JPEG</ext></extensions>"
         "<capabilities><c>read</c></capabilities></format></formats></vxpiconfig>";

  CTZLLogfile log;
  log.Open(folder.Win(u"engine.log"), 1);
  CacheBenchPlugIns manager;
  if (!manager.Startup(&log, CString(folder.Win(u"plugins").c_str()), nullptr)) return 1;
  VXFileSystem fs;
  const CString dbPath(folder.Win(u"cache.rkd5").c_str());
  // The engine gets the addresses of log, manager and fs. It is declared after them, so it is
  // destroyed before them when main returns; keep that order.
  auto engine = std::make_unique<CRKEngine5>(&log, &manager, &fs);
  engine->VXPGetProperty(1100)->SetString(CString(folder.Win(u"cache").c_str()));
  engine->VXPGetProperty(35)->SetString(u"bench");
  // Nothing here creates the no-tool folder, so this path leads to no ExifTool and the run does
  // not depend on an installed one.
  engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(folder.Win(u"no-tool\\exiftool").c_str()));
  engine->Metabase().SetCreateLoadsToolListForTesting(false);
  CRKEngine5::SCreateInfo info;
  // Open runs only if Create returned 10001, the code this program takes as success.
  if (engine->Create(dbPath, nullptr, 0, info) != 10001 || engine->Open(dbPath, nullptr, 0, false, true, false) != 10001) {
    std::fprintf(stderr, "cannot create and open the database\n");
    return 1;
  }
  if (engine->ScanFolders({CString(folder.Win(u"tree").c_str())}, false, nullptr, nullptr, nullptr, 0) != 10001)
    return 1;
  engine->UpdateQueue().RemoveEntry(0, CRKEngineUpdateQueue::eAll);
  std::vector<UINT> ids;
  CBitVector all;
  engine->GetFiles(all);
  // The ids come from the database, not from the file list. The cache loops therefore do as much
  // work as the anchors only when the scan registered every copy.
  all.Convert(ids);
  CRKCacheManager& cache = *engine->CacheManager();

  int made = 0;
  const double create = bench_tools::WallSeconds([&] {
    // A failed preview does not stop the loop; it only leaves made below the number of ids, which
    // the printed line shows.
    for (const UINT id : ids) made += cache.CreateCacheImage(id, false, nullptr, false, 0) ? 1 : 0;
  });
  const std::string saved = folder.Posix("saved");
  // The target folder is made before the clock starts. It lies beside tree, so the saved pictures
  // never replace the sources.
  std::filesystem::create_directories(saved);
  const double bareSave = bench_tools::WallSeconds([&] {
    for (size_t i = 0; i < files.size(); ++i) {
      VXPIP picture;
      // For index 0 this is tree\img0.jpg, the Windows form of files[0]. The files vector supplies
      // only the number of rounds here.
      if (!picture.Load(CString(folder.Win(u"tree\\img").c_str()) + CString(std::to_string(i).c_str()) + u".jpg"))
        continue;
      picture.Save(CString(folder.Win(u"saved\\s").c_str()) + CString(std::to_string(i).c_str()) + u".jpg",
                   VXPIP::eFormatJPG, false, 75, 0.1, true);
    }
  });

  int loaded = 0;
  const double loads = bench_tools::WallSeconds([&] {
    for (int pass = 0; pass < 2; ++pass)
      for (const UINT id : ids) {
        // A new picture for each load keeps one load from reusing the last one's pixels; the
        // anchor loop does the same.
        VXPIP image;
        loaded += cache.GetCacheImage(id, &image, CRKCacheManager::eFlagUsePreviewOfJPEG | CRKCacheManager::eFlagNoCacheFolder,
                                      nullptr, CSize(1500, 1000), nullptr, 0, 0, nullptr)
                      ? 1
                      : 0;
      }
  });
  const double bareLoads = bench_tools::WallSeconds([&] {
    for (int pass = 0; pass < 2; ++pass)
      for (size_t i = 0; i < files.size(); ++i) {
        VXPIP image;
        image.LoadThumbnail(CString(folder.Win(u"tree\\img").c_str()) + CString(std::to_string(i).c_str()) + u".jpg",
                            1500, 1000, VXPIP::eResampleFinest);
      }
  });
  engine->Close(nullptr, 0);
  std::printf("preview cache, %d files of 3000 x 2000\n", count);
  // A ratio above 1 means the cache took longer than its anchor: 12 s against 8 s prints 1.50.
  std::printf("CreateCacheImage %.2f s (%d made), VXPIP Load and Save %.2f s: ratio %.2f\n", create, made, bareSave,
              create / bareSave);
  std::printf("%d GetCacheImage at 1500 x 1000 %.2f s (%d loaded), LoadThumbnail %.2f s: ratio %.2f\n",
              2 * count, loads, loaded, bareLoads, loads / bareLoads);
  return 0;
}
