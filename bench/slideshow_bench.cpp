// The slide show's preparation of its slides: N generated 6000 x 4000
// colour JPEG files (a photograph's ramps under noise) catalogued, and each
// slide prepared as the slide show's worker prepares it for a 1920 x 1080
// screen: the engine's cache loads a JPEG file as its own preview at screen
// size and sharpens it with the show's preset, the worker centres it on the
// background and draws the caption with the file's name and the slide
// number. The anchor: libvips fitting the same files to the screen as it
// decodes them (shrink-on-load) and the same unsharp mask, in the same run.
// The figures are the time per slide and its ratio to the anchor's.
// ORVIDA_SLIDESHOW_BENCH_FILES changes N (50).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchGui.h"
#include "BenchTools.h"
#include "JpegBenchFiles.h"
#include "ViewerBenchCatalogue.h"
#include "engine/caches/RKCacheManager.h"
#include "imaging/VXPIP.h"
#include "imgsdk/VipsLoadAnchor.h"
#include "imgsdk/VipsOpsAnchor.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/viewer/RKSlideShowWnd.h"
#include "src/app/viewer/RKSlideShowWndLoaderDel.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxWin.h"
#include "ui/Monitors.h"

namespace {

constexpr int kSlideShowBenchWidth = 1920, kSlideShowBenchHeight = 1080;

// What the anchor does with one file: its picture fitted to the screen as
// it is decoded (JPEG files stand for their own previews, as the cache
// loads them), then sharpened as the worker sharpens a picture it sized.
bool SlideShowBenchAnchor(const std::string& file, const CRKCacheManager::SSharpenParams& sharpen, size_t& bytes) {
  std::vector<unsigned char> rgb;
  int width = 0, height = 0;
  if (!plat::img::anchor::AnchorThumbnailRgb(file.c_str(), kSlideShowBenchWidth, kSlideShowBenchHeight, rgb, width,
                                             height))
    return false;
  plat::img::anchor::AnchorResult sharpened;
  if (!plat::img::anchor::AnchorUnsharp(rgb.data(), width, height, sharpen.Radius, sharpen.Amount / 100.0, sharpened)) return false;
  bytes += sharpened.size;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = bench_tools::CountFromEnv("ORVIDA_SLIDESHOW_BENCH_FILES", 50);
  plat::ui::SetMonitorsForTesting("1920x1080+0+0");
  if (!StartBenchGui(argc, argv)) return 1;
  testsupport::TestFolder folder;
  const std::string tree = folder.Posix("tree");
  std::filesystem::create_directories(tree);
  const std::string sample = folder.Posix("sample.jpg");
  const std::string photo = jpegbench::MakePhotoLike(folder.Posix(""), "photo", 6000, 4000);
  if (photo.empty() || !bench_tools::RunQuietly({"vips", "copy", photo, sample + "[Q=85]"})) {
    std::fprintf(stderr, "vips could not make the sample\n");
    return 1;
  }
  for (int i = 0; i < count; ++i) std::filesystem::copy_file(sample, tree + "/img" + std::to_string(i) + ".jpg");
  bench_tools::ViewerBenchCatalogue catalogue;
  if (!catalogue.Open(folder, u"slides.rkd5")) return 1;
  std::vector<UINT> ids;
  for (int i = 0; i < count; ++i) {
    const UINT id = catalogue.AddFile("img" + std::to_string(i) + ".jpg");
    if (!id) return 1;
    ids.push_back(id);
  }
  catalogue.PrepareCache();

  COrvidaApp app;
  app.LendEngineForTesting(&catalogue.Engine());
  CWnd owner;
  owner.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 10, 10), nullptr, 0);
  auto show = std::make_unique<CRKSlideShowWnd>();
  show->SetOwner(&owner);
  if (!show->Create(&owner, 200)) return 1;
  BenchGuiLetTheWindowShow();
  for (const UINT id : ids) show->Settings().m_slides.emplace_back(id, CString());
  CRKSlideShowWndLoaderDel& loader = show->GetLoader();
  loader.ResetSize();
  if (loader.GetScreenSize() != CSize(kSlideShowBenchWidth, kSlideShowBenchHeight)) {
    std::fprintf(stderr, "the show is not full screen\n");
    return 1;
  }
  CRKSlideShow::SOptions options = show->CopyOptions();
  options.m_textOverlay.m_strTemplate = u"{File.Name} ({SlideShow.CurrentSlide}/{SlideShow.TotalSlides})";

  // One round first, so that both sides read the files from the page cache.
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i) {
    files.push_back(tree + "/img" + std::to_string(i) + ".jpg");
    bench_tools::RunQuietly({"cat", files.back()});
  }
  int previewWidth = 0, previewHeight = 0;
  {
    VXPIP warm;
    if (!loader.PrepareSlide(0, ids[0], options, warm)) {
      std::fprintf(stderr, "the first slide was not prepared\n");
      return 1;
    }
    std::vector<unsigned char> rgb;
    plat::img::anchor::AnchorThumbnailRgb(files[0].c_str(), kSlideShowBenchWidth, kSlideShowBenchHeight, rgb,
                                          previewWidth, previewHeight);
  }

  const CRKCacheManager::SSharpenParams sharpen = options.SharpenParams();
  size_t bytes = 0;
  bool anchored = true;
  const double bare = bench_tools::WallSeconds([&] {
    for (const std::string& file : files) anchored = SlideShowBenchAnchor(file, sharpen, bytes) && anchored;
  });
  int prepared = 0;
  const double slides = bench_tools::WallSeconds([&] {
    for (int i = 0; i < count; ++i) {
      VXPIP slide;
      if (loader.PrepareSlide(i, ids[size_t(i)], options, slide)) ++prepared;
    }
  });
  show.reset();
  owner.DestroyWindow();
  app.LendEngineForTesting(nullptr);
  std::printf("slide show, %d files of 6000 x 4000, pictures fitted to %d x %d, slides of %d x %d with sharpening and caption\n",
              count, previewWidth, previewHeight, kSlideShowBenchWidth, kSlideShowBenchHeight);
  std::printf("prepared %.1f ms a slide (%d prepared), bare libvips decode + resize + unsharp %.1f ms a slide (%zu MB):"
              " ratio %.2f (goal <= 1.5)\n",
              slides * 1000 / count, prepared, bare * 1000 / count, bytes >> 20, slides / bare);
  return prepared == count && anchored ? 0 : 1;
}
