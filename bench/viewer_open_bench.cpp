// The viewer window opened over 10,000 files to its first frame of a
// 6000 x 4000 (24-megapixel) JPEG, decode included: the window made, put in
// window mode and handed the set with the picture current, until its image
// window is ready and has drawn; against a bare display image window in a
// plain top-level window of the same size loading the same picture, in the
// same run, the two alternating (the median of several rounds each, the
// picture's bytes read once before either). Then each switch of the open
// viewer from window mode to full screen and back. Target: at most 1.2
// times the anchor to the first frame, each mode switch within 100 ms; a
// switch includes the frame drawn at once at the window's new size (a
// draft), and the time on to the fine frame is given beside it.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchGui.h"
#include "BenchRounds.h"
#include "BenchTools.h"
#include "ViewerBenchCatalogue.h"
#include "src/app/viewer/RKDXCacheManager.h"
#include "src/app/viewer/RKDXWnd.h"
#include "src/app/viewer/RKViewerImageWnd.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "testsupport/FileBytes.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"
#include "ui/Monitors.h"
#include "ui/WinUser.h"

namespace {

constexpr int kOpenWidth = 1600, kOpenHeight = 1000;

// Until the window's picture is ready (or has failed); whether it is.
bool OpenBenchAwait(CRKDXWnd& wnd) {
  bench_tools::ViewerBenchPump();
  while (wnd.GetState() == CRKDXWnd::eStateLoading) {
    WaitMessage();
    bench_tools::ViewerBenchPump();
  }
  return wnd.GetState() == CRKDXWnd::eStateReady;
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  // Full screen is a 1920 x 1080 monitor, larger than the window.
  plat::ui::SetMonitorsForTesting("1920x1080+0+0");
  testsupport::TestFolder folder;
  std::filesystem::create_directories(folder.Posix("tree"));
  if (!bench_tools::RunQuietly({"vips", "gaussnoise", folder.Posix("tree/big.jpg") + "[Q=85]", "6000", "4000",
                                "--sigma", "20"})) {
    std::fprintf(stderr, "vips could not make the sample\n");
    return 1;
  }
  bench_tools::ViewerBenchCatalogue catalogue;
  if (!catalogue.Open(folder, u"open.rkd5")) return 1;
  const UINT id = catalogue.AddFile("big.jpg");
  if (!id) return 1;
  catalogue.PrepareCache();
  // The set: the picture among 9,999 ids the catalogue does not hold.
  std::vector<UINT> ids;
  for (UINT i = 0; i < 10000; ++i) ids.push_back(i == 5000 ? id : 1000000 + i);
  if (testsupport::FileBytes(folder.Posix("tree/big.jpg")).empty()) return 1;

  const auto anchorRound = [&](double& ms) {
    const HWND host = testsupport::MakeTestWindow(0, 0, kOpenWidth, kOpenHeight);
    bool ready = false;
    ms = bench_tools::TimeMs([&] {
      CRKDXWnd wnd;
      if (!wnd.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, kOpenWidth, kOpenHeight),
                        CWnd::FromHandle(host), 1))
        return;
      wnd.GetCache()->SetEngine(&catalogue.Engine());
      ready = wnd.LoadFile(id) && OpenBenchAwait(wnd);
      if (ready) wnd.Render(nullptr);
      wnd.DestroyWindow();
    });
    DestroyWindow(host);
    return ready;
  };
  // A shown owner, as the database view is: an owned window of a hidden
  // owner is never shown itself, and keeps no placement of its own.
  const HWND owner = testsupport::MakeTestWindow(0, 0, 10, 10, nullptr, DefWindowProcW, WS_POPUP | WS_VISIBLE);
  std::unique_ptr<CRKViewerWnd> kept;
  const auto viewerRound = [&](double& ms, bool keep) {
    auto viewer = std::make_unique<CRKViewerWnd>();
    bool ready = false;
    ms = bench_tools::TimeMs([&] {
      if (!viewer->CreateEx(0, nullptr, u"", WS_POPUP | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), CWnd::FromHandle(owner), 101))
        return;
      viewer->SetDisplayMode(CRKViewerWnd::eModeNormal, false);
      viewer->MoveWindow(CRect(0, 0, kOpenWidth, kOpenHeight));
      if (viewer->GetImageWnds().empty()) return;
      CRKViewerImageWnd& image = *viewer->GetImageWnds().front();
      image.GetCache()->SetEngine(&catalogue.Engine());
      viewer->SetFiles(ids, id, nullptr);
      ready = OpenBenchAwait(image);
      if (ready) image.Render(nullptr);
    });
    if (keep)
      kept = std::move(viewer);
    else
      viewer->DestroyWindow();
    return ready;
  };

  constexpr int kRounds = 5;
  std::vector<double> anchors, viewers;
  for (int i = 0; i < kRounds; ++i) {
    double a = 0, v = 0;
    if (!anchorRound(a) || !viewerRound(v, i + 1 == kRounds)) {
      std::fprintf(stderr, "the picture did not load in round %d\n", i);
      return 1;
    }
    anchors.push_back(a);
    viewers.push_back(v);
  }
  // The kept viewer switched to full screen and back: the switch itself
  // (its frame drawn at once at the new size included), and from its start
  // to the fine frame at that size (the wait for the size to hold, then the
  // picture scaled finely and painted).
  std::vector<double> toFull, toWindow, toFullFine, toWindowFine;
  CRKViewerImageWnd* keptImage = kept->GetImageWnds().front();
  const auto switchRound = [&](int mode, std::vector<double>& quick, std::vector<double>& fine) {
    double switched = 0;
    fine.push_back(bench_tools::TimeMs([&] {
      switched = bench_tools::TimeMs([&] { kept->SetDisplayMode(mode, false); });
      bench_tools::ViewerBenchPump();
      while (keptImage->IsDraftFrame()) {
        WaitMessage();
        bench_tools::ViewerBenchPump();
      }
      keptImage->UpdateWindow();
    }));
    quick.push_back(switched);
  };
  for (int i = 0; i < kRounds; ++i) {
    switchRound(CRKViewerWnd::eModeFullScreen, toFull, toFullFine);
    switchRound(CRKViewerWnd::eModeNormal, toWindow, toWindowFine);
  }
  kept->DestroyWindow();
  kept.reset();
  DestroyWindow(owner);
  const double anchor = bench_tools::MedianOf(anchors), opened = bench_tools::MedianOf(viewers);
  std::printf("viewer opened over %zu files to the first frame of a 6000 x 4000 JPEG in %d x %d\n", ids.size(),
              kOpenWidth, kOpenHeight);
  std::printf("viewer %.1f ms, bare display image window %.1f ms: ratio %.2f (target 1.20 at most)\n", opened, anchor,
              opened / anchor);
  std::printf("window to full screen %.1f ms, full screen to window %.1f ms (target 100 ms at most each)\n",
              bench_tools::MedianOf(toFull), bench_tools::MedianOf(toWindow));
  std::printf("to the fine frame: at full screen %.1f ms, back in the window %.1f ms (%u ms of it the size holding)\n",
              bench_tools::MedianOf(toFullFine), bench_tools::MedianOf(toWindowFine), CRKDXWnd::kFineFrameDelayMs);
  return 0;
}
