// The print preview window over a 1,000-page layout at 4 x 4 pages a screen
// (pages of 100 x 140 pixels, each with its own background and a filled
// box), on the offscreen platform:
// - scrolling with the pages cached: the window zoomed at 100 % and taller
//   than its client, one scroll-bar line and one paint a frame, against the
//   anchor: a bare Cairo loop that fills a frame of the client's size and
//   copies the same 16 page bitmaps into it;
// - one wheel step a frame: a screen further, its relayout and the paint
//   that renders the 16 new pages;
// - a relayout after a resize (the deferred relayout and its paint).
// Each figure the median of its frames, in the same run. Goals: a cached
// frame within 16 ms and within 2x of the anchor; a relayout within 100 ms.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchGui.h"
#include "bench/BenchRounds.h"
#include "gdi/CairoPaintAnchor.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/printing/PrintUnits.h"
#include "src/app/printing/VXPrintPreviewWnd.h"
#include "src/app/printing/VXPrintTemplateContainerRect.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "src/app/printing/VXPrintTemplatePage.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

constexpr int kPreviewBenchPages = 1000, kPreviewBenchFrames = 60;
constexpr int kPreviewBenchPageWidth = 100, kPreviewBenchPageHeight = 140;
// 4 columns and rows of pages with margins and gaps of 10.
constexpr int kPreviewBenchClientWidth = 450, kPreviewBenchClientHeight = 500;

std::shared_ptr<VXPrintTemplateDocument> PreviewBenchDocument() {
  auto document = std::make_shared<VXPrintTemplateDocument>();
  document->Props.PaperId = 0;
  document->Props.Unit = ePrintUnitPixel;
  document->Props.Width = static_cast<float>(kPreviewBenchPageWidth);
  document->Props.Height = static_cast<float>(kPreviewBenchPageHeight);
  for (int i = 0; i < kPreviewBenchPages; ++i) {
    auto page = std::make_shared<VXPrintTemplatePage>(document);
    page->Data.Guid = plat::FromUtf8("{page-" + std::to_string(i) + "}").c_str();
    CString colour;
    colour.Format(u"#%02x%02x%02x", i % 256, (i * 7) % 256, 200);
    page->Data.Background.Color = colour;
    auto box = std::make_shared<VXPrintTemplateContainerRect>(page);
    box->Data.Rect = {20.0f, 20.0f, 60.0f, 40.0f};
    box->Data.Guid = u"{box}";
    box->Data.Fill.Type = SPrintFill::eSolid;
    box->Data.Fill.Color = u"#20c040";
    page->Containers.push_back(box);
    document->Props.Sections[VXPrintTemplateDocument::eSectionPages].Pages.push_back(page);
  }
  return document;
}

double PreviewBenchAnchorFrame() {
  static std::vector<std::vector<uint32_t>> tiles;
  static std::vector<const uint8_t*> tilePointers;
  static std::vector<std::pair<int, int>> places;
  static std::vector<uint32_t> frame(static_cast<size_t>(kPreviewBenchClientWidth) * kPreviewBenchClientHeight);
  if (tiles.empty()) {
    for (int i = 0; i < 16; ++i) {
      tiles.emplace_back(static_cast<size_t>(kPreviewBenchPageWidth) * kPreviewBenchPageHeight, 0x00C86432u + i);
      places.emplace_back(10 + (i % 4) * 110, 10 + (i / 4) * 150);
    }
    for (const auto& tile : tiles) tilePointers.push_back(reinterpret_cast<const uint8_t*>(tile.data()));
  }
  return bench_tools::TimeMs([] {
    plat::gdi::AnchorBlitTiles(tilePointers, kPreviewBenchPageWidth, kPreviewBenchPageHeight, places, 0x808080,
                               reinterpret_cast<uint8_t*>(frame.data()), kPreviewBenchClientWidth,
                               kPreviewBenchClientHeight);
  });
}

void PreviewBenchPump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 2;
  COrvidaApp app;
  CWnd frame;
  frame.CreateEx(0, nullptr, u"preview bench", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 900, 900), nullptr, 0);
  VXPrintPreviewWnd window(nullptr, true);
  window.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, kPreviewBenchClientWidth, kPreviewBenchClientHeight),
                &frame, 1);
  window.LoadTemplate(PreviewBenchDocument());
  window.SetFitToWindow(false);
  window.SetZoom(100);
  window.SetGrid(4, 4);
  window.SendMessage(WM_TIMER, VXPrintPreviewWnd::eTimerRelayout);
  BenchGuiLetTheWindowShow();
  window.UpdateWindow();

  std::vector<double> anchor, cached, wheel, relayout;
  for (int i = 0; i < kPreviewBenchFrames; ++i) {
    anchor.push_back(PreviewBenchAnchorFrame());
    // Down and up in turn, so every frame moves and the pages stay cached.
    cached.push_back(bench_tools::TimeMs([&] {
      window.SendMessage(WM_VSCROLL, i % 2 ? SB_LINEUP : SB_LINEDOWN);
      window.UpdateWindow();
    }));
  }
  for (int i = 0; i < kPreviewBenchFrames; ++i) {
    wheel.push_back(bench_tools::TimeMs([&] {
      window.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)));
      window.SendMessage(WM_TIMER, VXPrintPreviewWnd::eTimerRelayout);
    }));
  }
  for (int i = 0; i < 10; ++i) {
    window.MoveWindow(0, 0, kPreviewBenchClientWidth + (i % 2) * 40, kPreviewBenchClientHeight);
    relayout.push_back(bench_tools::TimeMs([&] { window.SendMessage(WM_TIMER, VXPrintPreviewWnd::eTimerRelayout); }));
    PreviewBenchPump();
  }
  const double a = bench_tools::MedianOf(anchor), c = bench_tools::MedianOf(cached), w = bench_tools::MedianOf(wheel),
               r = bench_tools::MedianOf(relayout);
  const bool met = c <= 16.0 && c <= 2.0 * a && r <= 100.0;
  std::printf("print preview: %d pages at 4 x 4, pages of %d x %d, a client of %d x %d (medians of %d frames)%s\n",
              kPreviewBenchPages, kPreviewBenchPageWidth, kPreviewBenchPageHeight, kPreviewBenchClientWidth,
              kPreviewBenchClientHeight, kPreviewBenchFrames, met ? "" : "  GOAL MISSED");
  std::printf("  anchor: a bare Cairo frame of 16 page bitmaps:          %8.3f ms\n", a);
  std::printf("  a scroll line with the pages cached, painted:           %8.3f ms  ratio %.2f\n", c, c / a);
  std::printf("  a wheel step: a screen further, 16 pages rendered:      %8.3f ms\n", w);
  std::printf("  the relayout after a resize, painted:                   %8.3f ms\n", r);
  std::printf("  goals: a cached frame within 16 ms and 2x the anchor; a relayout within 100 ms\n");
  window.DestroyWindow();
  frame.DestroyWindow();
  return 0;
}
