// The viewer's image cache as its window uses it: N generated 6000 x 4000
// colour JPEG files (a photograph's ramps under noise) queued into one cache at once and each taken out when loaded
// (state 2, embedded previews off), against a bare libvips decode of the
// same files into 32-bit pixels in the same run; and a Lookup of a loaded
// item (with its Unlock) against an empty loop of the same count. Every
// figure is a ratio to its anchor. ORVIDA_VIEWER_BENCH_FILES changes N (200).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchTools.h"
#include "JpegBenchFiles.h"
#include "ViewerBenchCatalogue.h"
#include "imgsdk/VipsLoadAnchor.h"
#include "src/app/viewer/RKDXCacheManager.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"

namespace {

// The file ids whose load ended, as the owner window hears them.
std::vector<UINT>& ViewerBenchFinished() {
  static std::vector<UINT> finished;
  return finished;
}

LRESULT CALLBACK ViewerBenchOwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == RKDXCacheManagerMessage() && wParam == CRKDXCacheManager::eNotifyLoaded)
    ViewerBenchFinished().push_back(UINT(lParam));
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

int main() {
  const int count = bench_tools::CountFromEnv("ORVIDA_VIEWER_BENCH_FILES", 200);
  testsupport::TestFolder folder;
  const std::string tree = folder.Posix("tree");
  std::filesystem::create_directories(tree);
  const std::string sample = folder.Posix("sample.jpg");
  const std::string photo = jpegbench::MakePhotoLike(folder.Posix(""), "photo", 6000, 4000);
  if (photo.empty() || !bench_tools::RunQuietly({"vips", "copy", photo, sample + "[Q=85]"})) {
    std::fprintf(stderr, "vips could not make the sample\n");
    return 1;
  }
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i) {
    files.push_back(tree + "/img" + std::to_string(i) + ".jpg");
    std::filesystem::copy_file(sample, files.back());
  }
  bench_tools::ViewerBenchCatalogue catalogue;
  if (!catalogue.Open(folder, u"viewer.rkd5")) return 1;
  std::vector<UINT> ids;
  for (int i = 0; i < count; ++i) {
    const UINT id = catalogue.AddFile("img" + std::to_string(i) + ".jpg");
    if (!id) return 1;
    ids.push_back(id);
  }
  catalogue.PrepareCache();

  // Both sides read the files from the page cache.
  for (const std::string& file : files) bench_tools::RunQuietly({"cat", file});
  size_t bytes = 0;
  const double bare = bench_tools::WallSeconds([&] {
    for (const std::string& file : files) bytes += plat::img::anchor::AnchorDecodeOpaqueArgb(file.c_str());
  });

  const HWND window = testsupport::MakeTestWindow(0, 0, 800, 600, nullptr, &ViewerBenchOwnerProc);
  CWnd owner;
  owner.Attach(window);
  CRKDXCacheManager cache(&owner, false, 0);
  cache.SetEngine(&catalogue.Engine());
  if (!cache.Start()) return 1;
  int loaded = 0, failed = 0;
  const double cached = bench_tools::WallSeconds([&] {
    for (UINT id : ids) cache.Add(false, std::make_shared<CRKDXCacheManager::SCacheItem>(id, nullptr, nullptr));
    // As the window does: each file is looked up when its notice comes.
    size_t done = 0;
    while (done < ids.size()) {
      if (!WaitMessage()) break;
      bench_tools::ViewerBenchPump();
      std::vector<UINT>& finished = ViewerBenchFinished();
      for (; done < finished.size(); ++done) {
        CRKDXCacheManager::ItemPtr item;
        if (cache.Lookup(finished[done], nullptr, item, false) == CRKDXCacheManager::eLookupLoaded) {
          ++loaded;
          item->Unlock();
        } else {
          ++failed;
        }
        // Out again at once, as a window moving on: the bench holds no more than the loader makes.
        cache.Remove(finished[done]);
      }
    }
  });

  // One loaded item looked up again and again, as a window paints.
  cache.Add(false, std::make_shared<CRKDXCacheManager::SCacheItem>(ids[0], nullptr, nullptr));
  CRKDXCacheManager::ItemPtr item;
  while (cache.Lookup(ids[0], nullptr, item, false) != CRKDXCacheManager::eLookupLoaded) bench_tools::ViewerBenchPump();
  item->Unlock();
  constexpr int kLookups = 1000000;
  int hits = 0;
  const double lookups = bench_tools::WallSeconds([&] {
    for (int i = 0; i < kLookups; ++i)
      if (cache.Lookup(ids[0], nullptr, item, false) == CRKDXCacheManager::eLookupLoaded) {
        ++hits;
        item->Unlock();
      }
  });
  volatile int sink = 0;
  const double empty = bench_tools::WallSeconds([&] {
    for (int i = 0; i < kLookups; ++i) sink = sink + 1;
  });
  cache.Stop();
  owner.Detach();
  DestroyWindow(window);
  std::printf("viewer image cache, %d files of 6000 x 4000\n", count);
  std::printf("cache loads %.2f s (%d loaded, %d failed), bare libvips decode to 32-bit pixels %.2f s (%zu MB): ratio %.2f\n",
              cached, loaded, failed, bare, bytes >> 20, cached / bare);
  std::printf("Lookup of a loaded item %.3f us (%d hits), empty loop %.4f us a step\n", lookups * 1e6 / kLookups, hits,
              empty * 1e6 / kLookups);
  return loaded == count ? 0 : 1;
}
