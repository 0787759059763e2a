// The slide show's Direct2D slide-in (kind 1010) of one second on a full
// screen of 1920 x 1080: two catalogued JPEG files of the screen's size
// prepared by the show's worker, the move drawn by the show's handler
// through its window render target and presented on the window at each
// frame. The figure is the frames drawn per second. The anchor: a bare
// Cairo loop compositing the same two slides' pixels with the same offsets
// into an image surface, on the same schedule (the same easing over the
// same second, the same 10 ms after each frame), in the same run.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchGui.h"
#include "BenchTools.h"
#include "JpegBenchFiles.h"
#include "ViewerBenchCatalogue.h"
#include "gdi/CairoPaintAnchor.h"
#include "imaging/VXPIP.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/viewer/RKSlideShowWnd.h"
#include "src/app/viewer/RKSlideShowWndHandlerDirect2D.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxWin.h"
#include "ui/Monitors.h"

namespace {

constexpr int kTransitionBenchWidth = 1920, kTransitionBenchHeight = 1080;
constexpr DWORD kTransitionBenchTime = 1000;

// The slide's pixels as opaque pre-multiplied 32-bit rows.
std::vector<DWORD> TransitionBenchPixels(CRKSlideShowWnd& show, int index) {
  VXPIP slide;
  std::vector<DWORD> pixels(size_t(kTransitionBenchWidth) * kTransitionBenchHeight);
  if (!show.CopySlide(slide, index) ||
      !slide.CopyOpaqueInto(pixels.data(), kTransitionBenchWidth, kTransitionBenchHeight, 0, 0))
    pixels.clear();
  return pixels;
}

}  // namespace

int main(int argc, char** argv) {
  plat::ui::SetMonitorsForTesting("1920x1080+0+0");
  if (!StartBenchGui(argc, argv)) return 1;
  testsupport::TestFolder folder;
  const std::string tree = folder.Posix("tree");
  std::filesystem::create_directories(tree);
  const std::string photo = jpegbench::MakePhotoLike(folder.Posix(""), "photo", kTransitionBenchWidth,
                                                     kTransitionBenchHeight);
  if (photo.empty() || !bench_tools::RunQuietly({"vips", "copy", photo, tree + "/img0.jpg[Q=85]"}) ||
      !bench_tools::RunQuietly({"vips", "invert", photo, tree + "/img1.jpg[Q=85]"})) {
    std::fprintf(stderr, "vips could not make the pictures\n");
    return 1;
  }
  bench_tools::ViewerBenchCatalogue catalogue;
  if (!catalogue.Open(folder, u"slides.rkd5")) return 1;
  const std::vector<UINT> ids = {catalogue.AddFile("img0.jpg"), catalogue.AddFile("img1.jpg")};
  if (!ids[0] || !ids[1]) return 1;
  catalogue.PrepareCache();

  COrvidaApp app;
  app.LendEngineForTesting(&catalogue.Engine());
  CWnd owner;
  owner.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 10, 10), nullptr, 0);
  auto show = std::make_unique<CRKSlideShowWnd>();
  show->SetOwner(&owner);
  if (!show->Create(&owner, 200)) return 1;
  BenchGuiLetTheWindowShow();
  auto* handler = dynamic_cast<CRKSlideShowWndHandlerDirect2D*>(show->GetHandler());
  if (!handler || !show->Start(ids, ids[0], 1)) {
    std::fprintf(stderr, "no show drawn through Direct2D\n");
    return 1;
  }
  CRKSlideShow::SOptions& options = show->Settings().m_options;
  options.m_nTransition = CRKSlideShow::eTransitionSlideFromRight;
  options.m_dwTransitionTime = kTransitionBenchTime;
  const std::vector<DWORD> current = TransitionBenchPixels(*show, 0), next = TransitionBenchPixels(*show, 1);
  if (current.empty() || next.empty()) {
    std::fprintf(stderr, "the slides are not of the screen's size\n");
    return 1;
  }
  // The first slide becomes the one the move starts from.
  show->ShowSlide(0, false);

  std::vector<double> at;
  HRESULT failed = S_OK;
  const auto begun = std::chrono::steady_clock::now();
  {
    CRKSlideShowWndHandlerDirect2D::FramesForTesting observe([&](const CRKSlideShowWndHandlerDirect2D::SFrame& frame) {
      at.push_back(BenchGuiMillisSince(begun));
      if (FAILED(frame.drawn)) failed = frame.drawn;
    });
    show->ShowSlide(1, false);
  }
  std::vector<DWORD> frame(current.size());
  int anchorFrames = 0;
  const double anchorSeconds = bench_tools::WallSeconds([&] {
    anchorFrames = plat::gdi::AnchorSlideInFrames(reinterpret_cast<const uint8_t*>(current.data()),
                                                  reinterpret_cast<const uint8_t*>(next.data()),
                                                  reinterpret_cast<uint8_t*>(frame.data()), kTransitionBenchWidth,
                                                  kTransitionBenchHeight, kTransitionBenchTime, 10);
  });
  show.reset();
  owner.DestroyWindow();
  app.LendEngineForTesting(nullptr);
  if (at.size() < 2 || FAILED(failed) || anchorFrames < 2) {
    std::fprintf(stderr, "the move was not drawn (%zu frames, %x; anchor %d)\n", at.size(), unsigned(failed),
                 anchorFrames);
    return 1;
  }
  // Frames per second over the move: from its first frame to its last.
  const double shown = (at.size() - 1) * 1000.0 / (at.back() - at.front());
  const double bare = anchorFrames / anchorSeconds;
  std::printf("slide show, slide-in from the right of %lu ms at %d x %d through the window render target\n",
              static_cast<unsigned long>(kTransitionBenchTime), kTransitionBenchWidth, kTransitionBenchHeight);
  std::printf("%.1f frames a second (%zu frames), bare Cairo compositing of the same slides %.1f frames a second"
              " (%d frames): ratio %.2f (goal >= 0.7)\n",
              shown, at.size(), bare, anchorFrames, shown / bare);
  // What a frame costs beside the schedule's pause (its presentation on the window included).
  const double drawn = (at.back() - at.front()) / (at.size() - 1) - 10.0;
  const double bareDrawn = anchorSeconds * 1000.0 / anchorFrames - 10.0;
  std::printf("a frame less its 10 ms pause: %.2f ms, bare %.2f ms; the first frame %.0f ms after the call (both"
              " slides made bitmaps of the target)\n",
              drawn, bareDrawn, at.front());
  return 0;
}
