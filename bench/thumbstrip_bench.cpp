// The thumbnail strip scrolling 100,000 files from the first to the last in
// 1,000 steps, 1200 x 160 pixels with captions and status rows on, each
// step scrolled, drawn off-screen and copied to the window, once with the
// scroll bar and once with the position indicator instead; beside a bare
// Cairo loop of the same run that draws the same cells, pictures and
// captions step by step onto a surface and copies it onto a second one
// (gdi/PangoTextAnchor.h). The strip's subclass hands each item its
// picture and state as the thumbnail cache and the engine would (eight
// pictures of the picture size, ratings, flags and dots by id), so the
// figures are the strip's own layout and drawing. The cells the anchor
// draws are taken from a first, untimed pass with the bar.
// Goal: each step within a 16 ms frame and within 2 times the Cairo loop.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/VXProperty.h"
#include "bench/BenchGui.h"
#include "bench/BenchRounds.h"
#include "bench/FileWndBenchSettings.h"
#include "bench/ThumbStripBenchCells.h"
#include "gdi/PangoTextAnchor.h"
#include "imaging/VXPIP.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/panes/VXThumbWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

constexpr UINT kThumbStripBenchFiles = 100000;
constexpr int kThumbStripBenchSteps = 1000, kThumbStripBenchWidth = 1200, kThumbStripBenchHeight = 160;
constexpr int kThumbStripBenchPictures = 8;
constexpr double kThumbStripBenchFrameMs = 16.0, kThumbStripBenchGoal = 2.0;

// With ratings, flags and dots by id.
class ThumbStripBenchWnd : public ThumbStripBenchItems<VXThumbWnd> {
 protected:
  void RefreshItemInfo(SItem& item) override {
    ThumbStripBenchItems<VXThumbWnd>::RefreshItemInfo(item);
    item.m_dRating = static_cast<double>(item.m_dwFileID % 6);
    item.m_nFlag = item.m_dwFileID % 3 == 0 ? 11 : 13;
    item.m_nDot = item.m_dwFileID % 4 == 0 ? 32 : 34;
  }
};

}  // namespace

int main(int argc, char** argv) {
  ThumbStripBenchProgram program;
  if (const int failed = program.Start(argc, argv, CSize(kThumbStripBenchWidth + 40, kThumbStripBenchHeight + 40)))
    return failed;
  CWnd& host = program.Host();
  std::vector<UINT> ids;
  for (UINT id = 1; id <= kThumbStripBenchFiles; ++id) ids.push_back(id);
  std::vector<double> steps, hidden, anchorSteps;
  std::vector<std::vector<plat::gdi::AnchorCell>> pages;
  std::vector<plat::gdi::AnchorImage> images;
  int cell = 0;
  uint32_t back = 0;
  // One pass from the first to the last file, with the scroll bar shown or
  // (as the viewer's strip has it) the position indicator in its place.
  const auto pass = [&](bool bar, std::vector<double>& times, bool keepPages) {
    ThumbStripBenchWnd strip;
    strip.GetProperties().VXPGetProperty(VXThumbWnd::ePropCaption)->SetBool(true);
    strip.GetProperties().VXPGetProperty(VXThumbWnd::ePropStatusRow)->SetBool(true);
    strip.GetProperties().VXPGetProperty(VXThumbWnd::ePropScrollBar)->SetBool(bar);
    if (!strip.Create(nullptr, u"", WS_CHILD | WS_VISIBLE,
                      CRect(0, 0, kThumbStripBenchWidth, kThumbStripBenchHeight), &host, 100))
      return false;
    strip.SetItems({1}, false);
    const int side = strip.GetPictureSize();
    if (!ThumbStripBenchPictures(side, kThumbStripBenchPictures, strip.pictures, strip.opaque, images)) return false;
    strip.SetItems(ids, false);
    cell = strip.GetCellSize();
    back = ThumbStripBenchArgb(strip.GetProperties().Color(VXThumbWnd::ePropBackground));
    BenchGuiLetTheWindowShow();
    strip.UpdateWindow();
    const int last = strip.GetScrollMax();
    for (int step = 1; step <= kThumbStripBenchSteps; ++step) {
      const int position = static_cast<int>(static_cast<long long>(last) * step / kThumbStripBenchSteps);
      times.push_back(bench_tools::TimeMs([&] {
        strip.ScrollTo(position);
        strip.UpdateWindow();
      }));
      if (keepPages)
        pages.push_back(ThumbStripBenchPage(strip, kThumbStripBenchPictures,
                                            strip.GetProperties().Int(VXThumbWnd::ePropCaptionHeight)));
      // The owner's scroll notifications are let go as they come.
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    strip.DestroyWindow();
    return true;
  };
  // The anchor's pages are taken in a pass of their own, before the timed
  // ones: building and keeping them between the steps of a timed pass
  // disturbed the memory that pass's steps then worked in, which showed as
  // a tenth more time for whichever pass kept them.
  std::vector<double> untimed;
  if (!pass(true, untimed, true) || !pass(true, steps, false) || !pass(false, hidden, false)) return 5;
  anchorSteps = plat::gdi::AnchorPaintCellPages(kThumbStripBenchWidth, kThumbStripBenchHeight, back, pages,
                                                "DejaVu Sans", 11, images);
  const double s = bench_tools::MedianOf(steps), h = bench_tools::MedianOf(hidden), a = bench_tools::MedianOf(anchorSteps);
  std::printf("thumbnail strip of %u files scrolled first to last in %zu steps (%d x %d pixels, cells of %d, %zu a step)\n",
              kThumbStripBenchFiles, steps.size(), kThumbStripBenchWidth, kThumbStripBenchHeight, cell,
              pages.empty() ? size_t{0} : pages.front().size());
  std::printf("  anchor: bare Cairo loop, same cells, pictures and captions: %7.2f ms (worst %.2f)\n", a,
              ThumbStripBenchWorst(anchorSteps));
  std::printf("  VXThumbWnd with captions and status rows, scroll bar shown: %7.2f ms (worst %.2f)  ratio %.2f\n", s,
              ThumbStripBenchWorst(steps), a > 0 ? s / a : 0);
  std::printf("  the same with the position indicator instead of the bar:    %7.2f ms (worst %.2f)  ratio %.2f\n", h,
              ThumbStripBenchWorst(hidden), a > 0 ? h / a : 0);
  std::printf("  goal: each step within %.0f times the Cairo loop and within a %.0f ms frame\n", kThumbStripBenchGoal,
              kThumbStripBenchFrameMs);
  return 0;
}
