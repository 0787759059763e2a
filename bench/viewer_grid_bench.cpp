// The viewer's grid stepping through a large set: SetFiles of 100,000 ids
// on a 4 x 4 grid, then 1,000 steps to the next file (the command, with the
// messages it leaves handled), the loads answered by the image windows'
// caches as queued (the ids are not catalogued, so no picture is decoded);
// against a bare loop in the same run that walks the same ids through a
// vector and invalidates 16 child windows of a plain top-level window, its
// messages handled alike (each cell paints its client black, as a picture
// cell with nothing loaded does). Targets: each step within a 16 ms frame, and at
// most 3 times the anchor per step.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numeric>
#include <vector>

#include "BenchGui.h"
#include "BenchRounds.h"
#include "ViewerBenchCatalogue.h"
#include "src/app/viewer/RKDXCacheManager.h"
#include "src/app/viewer/RKViewerImageWnd.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"
#include "ui/Monitors.h"
#include "ui/WinUser.h"

namespace {

constexpr int kGridBenchWidth = 1600, kGridBenchHeight = 1000;
constexpr UINT kGridBenchFiles = 100000;
constexpr int kGridBenchSteps = 1000;
constexpr int kGridBenchCells = 16;
constexpr int kGridBenchLayout = 10;  // 4 x 4

struct GridBenchFigures {
  std::vector<double> steps;
  double Mean() const { return steps.empty() ? 0 : std::accumulate(steps.begin(), steps.end(), 0.0) / double(steps.size()); }
  double Max() const { return steps.empty() ? 0 : *std::max_element(steps.begin(), steps.end()); }
};

// A bare cell: it paints its client black when asked, as a picture cell
// with nothing loaded yet at least does.
LRESULT CALLBACK GridBenchCellProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  if (HDC dc = ::BeginPaint(window, &paint)) {
    ::FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    ::EndPaint(window, &paint);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  plat::ui::SetMonitorsForTesting("1920x1080+0+0");
  testsupport::TestFolder folder;
  std::filesystem::create_directories(folder.Posix("tree"));
  bench_tools::ViewerBenchCatalogue catalogue;
  if (!catalogue.Open(folder, u"grid.rkd5")) return 1;
  catalogue.PrepareCache();
  std::vector<UINT> ids(kGridBenchFiles);
  std::iota(ids.begin(), ids.end(), 1000000u);

  // The anchor: the same ids walked through a vector, 16 child windows invalidated per step.
  const HWND host = testsupport::MakeTestWindow(0, 0, kGridBenchWidth, kGridBenchHeight, nullptr, DefWindowProcW,
                                                WS_POPUP | WS_VISIBLE);
  std::vector<HWND> cells;
  for (int k = 0; k < kGridBenchCells; ++k)
    cells.push_back(testsupport::MakeTestWindow((k % 4) * 400, (k / 4) * 250, 400, 250, host, GridBenchCellProc,
                                                WS_CHILD | WS_VISIBLE));
  GridBenchFigures anchor;
  size_t walked = 0;
  UINT seen = 0;
  for (int i = 0; i < kGridBenchSteps; ++i)
    anchor.steps.push_back(bench_tools::TimeMs([&] {
      walked = std::min(walked + 1, ids.size() - 1);
      seen ^= ids[walked];
      for (HWND cell : cells) ::InvalidateRect(cell, nullptr, FALSE);
      bench_tools::ViewerBenchPump();
    }));
  DestroyWindow(host);

  const HWND owner = testsupport::MakeTestWindow(0, 0, 10, 10, nullptr, DefWindowProcW, WS_POPUP | WS_VISIBLE);
  auto viewer = std::make_unique<CRKViewerWnd>();
  if (!viewer->CreateEx(0, nullptr, u"", WS_POPUP | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), CWnd::FromHandle(owner), 101))
    return 1;
  viewer->SetDisplayMode(CRKViewerWnd::eModeNormal, false);
  viewer->MoveWindow(CRect(0, 0, kGridBenchWidth, kGridBenchHeight));
  viewer->GetProperties().SetInt(CRKViewerWnd::CProperties::eGridLayout, kGridBenchLayout);
  // The first window exists before the set; the others come with the grid.
  for (CRKViewerImageWnd* image : viewer->GetImageWnds()) image->GetCache()->SetEngine(&catalogue.Engine());
  const double setFiles = bench_tools::TimeMs([&] {
    viewer->SetFiles(ids, ids.front(), nullptr);
    bench_tools::ViewerBenchPump();
  });
  if (viewer->GetImageWnds().size() != size_t(kGridBenchCells)) {
    std::fprintf(stderr, "the grid has %zu windows\n", viewer->GetImageWnds().size());
    return 1;
  }
  for (CRKViewerImageWnd* image : viewer->GetImageWnds()) image->GetCache()->SetEngine(&catalogue.Engine());
  GridBenchFigures stepped;
  for (int i = 0; i < kGridBenchSteps; ++i)
    stepped.steps.push_back(bench_tools::TimeMs([&] {
      viewer->SendMessage(WM_COMMAND, CRKViewerWnd::eCmdNavNext, 0);
      bench_tools::ViewerBenchPump();
    }));
  const bool landed = viewer->GetCurrentIndex() == kGridBenchSteps &&
                      viewer->FindImageWnd(viewer->GetCurrentFileId()) < viewer->GetImageWnds().size();
  viewer->DestroyWindow();
  viewer.reset();
  DestroyWindow(owner);

  const double anchorMean = anchor.Mean(), stepMean = stepped.Mean();
  std::printf("viewer grid 4 x 4 over %u ids (checksum %u)\n", kGridBenchFiles, seen);
  std::printf("SetFiles of %u ids to the filled grid: %.1f ms\n", kGridBenchFiles, setFiles);
  std::printf("%d steps of next: mean %.3f ms, median %.3f ms, slowest %.3f ms (target 16 ms each)\n", kGridBenchSteps,
              stepMean, bench_tools::MedianOf(stepped.steps), stepped.Max());
  std::printf("bare loop over 16 child windows: mean %.3f ms, median %.3f ms, slowest %.3f ms\n", anchorMean,
              bench_tools::MedianOf(anchor.steps), anchor.Max());
  std::printf("ratio per step (means) %.2f, (medians) %.2f (target 3.00 at most)\n",
              anchorMean > 0 ? stepMean / anchorMean : 0.0,
              bench_tools::MedianOf(anchor.steps) > 0
                  ? bench_tools::MedianOf(stepped.steps) / bench_tools::MedianOf(anchor.steps)
                  : 0.0);
  if (!landed) std::fprintf(stderr, "the steps did not land on file %d in a shown window\n", kGridBenchSteps);
  return landed ? 0 : 1;
}
