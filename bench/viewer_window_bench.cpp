// The display image window's frames: a 6000 x 4000 (24-megapixel) JPEG
// loaded into a window of 1920 x 1080, one frame at fit (the median of
// several), and 100 frames of a wheel zoom from 0.2 to 8.0 about the
// centre; each against a bare Cairo paint of the same bitmap memory, scaled
// and placed as the window placed it, with the same filter, into an image
// surface of the window's size, in the same run. Every figure is a ratio
// to its anchor.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchRounds.h"
#include "BenchTools.h"
#include "ViewerBenchCatalogue.h"
#include "gdi/CairoPaintAnchor.h"
#include "src/app/viewer/RKDXWnd.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"
#include "ui/WinUser.h"

int main() {
  constexpr int kWidth = 6000, kHeight = 4000, kWindowWidth = 1920, kWindowHeight = 1080;
  testsupport::TestFolder folder;
  std::filesystem::create_directories(folder.Posix("tree"));
  if (!bench_tools::RunQuietly({"vips", "gaussnoise", folder.Posix("tree/big.jpg") + "[Q=85]", std::to_string(kWidth),
                                std::to_string(kHeight), "--sigma", "20"})) {
    std::fprintf(stderr, "vips could not make the sample\n");
    return 1;
  }
  bench_tools::ViewerBenchCatalogue catalogue;
  if (!catalogue.Open(folder, u"window.rkd5")) return 1;
  const UINT id = catalogue.AddFile("big.jpg");
  if (!id) return 1;
  catalogue.PrepareCache();

  const HWND host = testsupport::MakeTestWindow(0, 0, kWindowWidth, kWindowHeight);
  CRKDXWnd wnd;
  if (!wnd.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, kWindowWidth, kWindowHeight),
                    CWnd::FromHandle(host), 1))
    return 1;
  wnd.GetCache()->SetEngine(&catalogue.Engine());
  if (!wnd.LoadFile(id)) return 1;
  while (wnd.GetState() == CRKDXWnd::eStateLoading) {
    WaitMessage();
    bench_tools::ViewerBenchPump();
  }
  if (wnd.GetState() != CRKDXWnd::eStateReady) {
    std::fprintf(stderr, "the picture did not load (state %d)\n", wnd.GetState());
    return 1;
  }
  wnd.Render(nullptr);
  const auto* pixels = static_cast<const uint8_t*>(plat::gdi::LastDrawnPixelsForTesting(wnd.GetCache()->GetDrawingContext()));
  if (!pixels) return 1;
  std::vector<uint8_t> target(size_t(kWindowWidth) * kWindowHeight * 4);
  const auto anchor = [&] {
    const D2D1_POINT_2F origin = wnd.GetOrigin();
    const CPoint pan = wnd.GetPan();
    return plat::gdi::AnchorPaintZoomed(pixels, kWidth, kHeight, target.data(), kWindowWidth, kWindowHeight,
                                        wnd.GetZoom(), origin.x - pan.x, origin.y - pan.y);
  };

  constexpr int kFitRounds = 7;
  std::vector<double> fitFrames, fitAnchors;
  bool ok = true;
  for (int i = 0; i < kFitRounds; ++i) {
    fitFrames.push_back(bench_tools::TimeMs([&] { wnd.Render(nullptr); }));
    fitAnchors.push_back(bench_tools::TimeMs([&] { ok = anchor() && ok; }));
  }
  const float fitZoom = wnd.GetZoom();

  constexpr int kZoomFrames = 100;
  const CPoint centre(kWindowWidth / 2, kWindowHeight / 2);
  double zoomFrames = 0, zoomAnchors = 0;
  for (int i = 0; i < kZoomFrames; ++i) {
    const float zoom = float(0.2 * std::pow(40.0, double(i) / (kZoomFrames - 1)));
    wnd.SetZoom(zoom, &centre);
    zoomFrames += bench_tools::TimeMs([&] { wnd.Render(nullptr); });
    zoomAnchors += bench_tools::TimeMs([&] { ok = anchor() && ok; });
  }
  const bool failed = wnd.GetLastErrorCode() != S_OK;
  wnd.DestroyWindow();
  DestroyWindow(host);
  const double fitFrame = bench_tools::MedianOf(fitFrames), fitAnchor = bench_tools::MedianOf(fitAnchors);
  std::printf("display image window, %d x %d JPEG in %d x %d\n", kWidth, kHeight, kWindowWidth, kWindowHeight);
  std::printf("frame at fit (zoom %.3f) %.2f ms, bare Cairo paint %.2f ms: ratio %.2f\n", double(fitZoom), fitFrame,
              fitAnchor, fitFrame / fitAnchor);
  std::printf("wheel zoom 0.2 to 8.0, %d frames: %.2f ms a frame, bare Cairo paint %.2f ms: ratio %.2f\n", kZoomFrames,
              zoomFrames / kZoomFrames, zoomAnchors / kZoomFrames, zoomFrames / zoomAnchors);
  return ok && !failed ? 0 : 1;
}
