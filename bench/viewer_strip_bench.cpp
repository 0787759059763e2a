// The viewer's thumbnail strip over 100,000 files, 1200 x 120 pixels below
// the pictures with the viewer's options: the files handed over
// (CRKViewerThumbWnd::SetFiles, with the first paint), a relayout after a
// splitter drag (the strip 30 pixels taller or shorter, laid out and
// painted), and scrolling by one page (scrolled and painted); beside a bare
// Cairo loop of the same run that draws the same cached thumbnails'
// rectangles and labels page by page (gdi/PangoTextAnchor.h): the pages the
// strip's own scroll showed, and all 100,000 thumbnails in pages of that
// geometry. SetFiles and the relayout are set against the loop over all
// 100,000, a page's scroll against one page of it. The strip's subclass
// hands each item its picture and state as the thumbnail cache and the
// engine would (eight pictures of the picture size), so the figures are the
// strip's own.
// Goal: each within a 16 ms frame and within 2 times the Cairo loop.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchGui.h"
#include "bench/BenchRounds.h"
#include "bench/FileWndBenchSettings.h"
#include "bench/ThumbStripBenchCells.h"
#include "gdi/PangoTextAnchor.h"
#include "imaging/VXPIP.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/viewer/RKViewerThumbWnd.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

constexpr UINT kViewerStripBenchFiles = 100000;
constexpr int kViewerStripBenchWidth = 1200, kViewerStripBenchHeight = 120, kViewerStripBenchDrag = 30;
constexpr int kViewerStripBenchPages = 200, kViewerStripBenchRounds = 20, kViewerStripBenchPictures = 8;
constexpr double kViewerStripBenchFrameMs = 16.0, kViewerStripBenchGoal = 2.0;

class ViewerStripBenchWnd : public ThumbStripBenchItems<CRKViewerThumbWnd> {
 public:
  ViewerStripBenchWnd() : ThumbStripBenchItems<CRKViewerThumbWnd>(nullptr) {}
};

void ViewerStripBenchPump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

}  // namespace

int main(int argc, char** argv) {
  ThumbStripBenchProgram program;
  if (const int failed = program.Start(
          argc, argv, CSize(kViewerStripBenchWidth + 40, kViewerStripBenchHeight + kViewerStripBenchDrag + 40)))
    return failed;
  CWnd& host = program.Host();
  std::vector<UINT> ids;
  for (UINT id = 1; id <= kViewerStripBenchFiles; ++id) ids.push_back(id);
  std::vector<double> fills, relayouts, pageSteps;
  std::vector<std::vector<plat::gdi::AnchorCell>> pages;
  std::vector<plat::gdi::AnchorImage> images;
  ViewerStripBenchWnd strip;
  if (!strip.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, kViewerStripBenchWidth, kViewerStripBenchHeight),
                    &host, 100))
    return 5;
  strip.SetFiles({1});
  const int side = strip.GetPictureSize();
  if (!ThumbStripBenchPictures(side, kViewerStripBenchPictures, strip.pictures, strip.opaque, images)) return 6;
  BenchGuiLetTheWindowShow();
  for (int round = 0; round < kViewerStripBenchRounds; ++round) {
    fills.push_back(bench_tools::TimeMs([&] {
      strip.SetFiles(ids);
      strip.UpdateWindow();
    }));
    ViewerStripBenchPump();
  }
  // The splitter dragged up and down again: the panel's new size laid out.
  for (int round = 0; round < kViewerStripBenchRounds; ++round) {
    const int height = kViewerStripBenchHeight + (round % 2 == 0 ? kViewerStripBenchDrag : 0);
    relayouts.push_back(bench_tools::TimeMs([&] {
      strip.MoveWindow(0, 0, kViewerStripBenchWidth, height, TRUE);
      strip.UpdateWindow();
    }));
    ViewerStripBenchPump();
  }
  strip.MoveWindow(0, 0, kViewerStripBenchWidth, kViewerStripBenchHeight, TRUE);
  strip.ScrollTo(0);
  strip.UpdateWindow();
  const int page = strip.StripLength();
  for (int step = 1; step <= kViewerStripBenchPages; ++step) {
    const int position = std::min(strip.GetScrollMax(), strip.GetScrollPos() + page);
    pageSteps.push_back(bench_tools::TimeMs([&] {
      strip.ScrollTo(position);
      strip.UpdateWindow();
    }));
    pages.push_back(ThumbStripBenchPage(strip, kViewerStripBenchPictures, 14));
    ViewerStripBenchPump();
  }
  const uint32_t back = ThumbStripBenchArgb(strip.GetProperties().Color(VXThumbWnd::ePropBackground));
  const std::vector<double> anchor = plat::gdi::AnchorPaintCellPages(kViewerStripBenchWidth, kViewerStripBenchHeight,
                                                                     back, pages, "DejaVu Sans", 11, images);
  // Every thumbnail of the set, in pages laid out as the strip's first one.
  std::vector<std::vector<plat::gdi::AnchorCell>> everyPage;
  const size_t perPage = pages.empty() ? 0 : pages.front().size();
  for (UINT first = 1; perPage && first <= kViewerStripBenchFiles; first += UINT(perPage)) {
    std::vector<plat::gdi::AnchorCell> cells = pages.front();
    for (size_t i = 0; i < cells.size(); ++i) {
      const UINT id = first + UINT(i);
      cells[i].thumbImage = int(id % kViewerStripBenchPictures);
      cells[i].text = "IMG_" + std::to_string(id) + ".jpg";
    }
    everyPage.push_back(std::move(cells));
  }
  const std::vector<double> every = plat::gdi::AnchorPaintCellPages(kViewerStripBenchWidth, kViewerStripBenchHeight,
                                                                    back, everyPage, "DejaVu Sans", 11, images);
  double all = 0;
  for (double page : every) all += page;
  const double f = bench_tools::MedianOf(fills), r = bench_tools::MedianOf(relayouts);
  const double p = bench_tools::MedianOf(pageSteps), a = bench_tools::MedianOf(anchor);
  std::printf("viewer strip of %u files, %d x %d pixels, cells of %d, %zu a page\n", kViewerStripBenchFiles,
              kViewerStripBenchWidth, kViewerStripBenchHeight, strip.GetCellSize(),
              pages.empty() ? size_t{0} : pages.front().size());
  std::printf("  anchor: bare Cairo loop, the same rectangles, pictures and labels, a page: %7.2f ms (worst %.2f)\n", a,
              ThumbStripBenchWorst(anchor));
  std::printf("  anchor: the same loop over all %u thumbnails (%zu pages):     %7.2f ms\n", kViewerStripBenchFiles,
              everyPage.size(), all);
  const auto report = [&](const char* what, double median, const std::vector<double>& times, double against) {
    std::printf("  %-44s %7.2f ms (worst %.2f)  ratio %.3f\n", what, median, ThumbStripBenchWorst(times),
                against > 0 ? median / against : 0);
  };
  report("SetFiles of 100,000 files and the first paint:", f, fills, all);
  report("relayout after a splitter drag, painted:", r, relayouts, all);
  report("scrolled one page, painted:", p, pageSteps, a);
  std::printf("  goal: each within %.0f times the Cairo loop and within a %.0f ms frame\n", kViewerStripBenchGoal,
              kViewerStripBenchFrameMs);
  strip.DestroyWindow();
  return 0;
}
