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

COLORREF ThumbStripBenchColor(int i) { return RGB(40 + i * 25, 200 - i * 20, 60 + (i * 53) % 180); }

class ThumbStripBenchWnd : public VXThumbWnd {
 public:
  std::vector<VXPIP> pictures;
  std::vector<bool> opaque;  // each picture's mark, as the cache keeps it with its entries

 protected:
  void LoadItemImage(SItem& item) override {
    item.m_pImage = std::make_unique<VXPIP>(pictures[item.m_dwFileID % pictures.size()]);
    item.m_bOpaque = opaque[item.m_dwFileID % pictures.size()];
  }
  void RefreshItemInfo(SItem& item) override {
    item.m_dwFlags &= ~DWORD{eFlagReread};
    item.m_strText = (u"IMG_" + plat::FromUtf8(std::to_string(item.m_dwFileID)) + u".jpg").c_str();
    item.m_dRating = static_cast<double>(item.m_dwFileID % 6);
    item.m_nFlag = item.m_dwFileID % 3 == 0 ? 11 : 13;
    item.m_nDot = item.m_dwFileID % 4 == 0 ? 32 : 34;
  }
};

uint32_t ThumbStripBenchArgb(COLORREF color) {
  const DWORD value = static_cast<DWORD>(color);
  return 0xFF000000u | ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

// The cells the strip shows now, as the anchor draws them.
std::vector<plat::gdi::AnchorCell> ThumbStripBenchPage(const VXThumbWnd& strip) {
  std::vector<plat::gdi::AnchorCell> cells;
  const int start = strip.GetScrollPos(), end = start + strip.StripLength();
  const int caption = strip.GetProperties().Int(VXThumbWnd::ePropCaptionHeight);
  const uint32_t fill = ThumbStripBenchArgb(strip.GetProperties().Color(VXThumbWnd::ePropCell));
  for (const auto& item : strip.GetItems()) {
    if (item->m_nPosition > end) break;
    if (item->m_nPosition + strip.GetCellSize() < start) continue;
    const CRect cell = strip.GetCellRect(*item);
    CRect picture;
    strip.GetImageRect(*item, picture, false);
    plat::gdi::AnchorCell c;
    c.x = cell.left, c.y = cell.top, c.width = cell.Width(), c.height = cell.Height();
    c.fill = fill;
    c.thumbX = picture.left, c.thumbY = picture.top, c.thumbWidth = picture.Width(), c.thumbHeight = picture.Height();
    c.thumbFill = 0xFF000000u;
    c.thumbImage = static_cast<int>(item->m_dwFileID % kThumbStripBenchPictures);
    c.text = plat::ToUtf8(item->m_strText.GetString());
    c.textX = cell.left + 4, c.textY = picture.bottom + 4, c.textWidth = cell.Width() - 8, c.textHeight = caption;
    cells.push_back(std::move(c));
  }
  return cells;
}

double ThumbStripBenchWorst(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  testsupport::TestFolder folder;
  if (!FileWndBenchOpenSettings(folder)) return 2;
  const auto resources =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  CString error;
  if (!resources || !CRKResManager::Instance()->Load(CString(resources->c_str()), error, false)) return 3;
  COrvidaApp app;
  FileWndBenchPrepareApp(app);
  CWnd host;
  if (!host.CreateEx(0, nullptr, u"Host", WS_OVERLAPPED | WS_VISIBLE,
                     CRect(0, 0, kThumbStripBenchWidth + 40, kThumbStripBenchHeight + 40), nullptr, 0))
    return 4;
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
    images.clear();
    for (int i = 0; i < kThumbStripBenchPictures; ++i) {
      VXPIP picture(nullptr, false);
      if (!picture.Create(side, side * 3 / 4, 24, ThumbStripBenchColor(i))) return false;
      strip.opaque.push_back(picture.IsOpaque());
      strip.pictures.push_back(picture);
      plat::gdi::AnchorImage image;
      image.width = side, image.height = side * 3 / 4;
      image.pixels.assign(static_cast<size_t>(image.width * image.height), ThumbStripBenchArgb(ThumbStripBenchColor(i)));
      images.push_back(std::move(image));
    }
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
      if (keepPages) pages.push_back(ThumbStripBenchPage(strip));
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
  host.DestroyWindow();
  FileWndBenchCloseSettings();
  return 0;
}
