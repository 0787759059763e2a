// A laid-out page drawn by the device-context back-end: a letter page at
// 300 dpi (2550 x 3300 pixels) of 4 x 5 file containers, each with a
// caption below it, rendered onto a memory DC from 20 decoded 1600 x 1200
// pictures (each scaled into its 560 x 420 box afresh every round), beside
// the anchor: a bare Cairo loop that scales the same 20 pictures into the
// same rectangles of a page buffer and draws the same captions with Pango.
// Both in the same run, each figure the median of the rounds in pages per
// second; the run fails when the back-end fails a page. Goal: within 2x of
// the anchor (the ratio at least 0.5).
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchRounds.h"
#include "bench/JpegBenchFiles.h"
#include "gdi/CairoPaintAnchor.h"
#include "gdi/PangoTextAnchor.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/printing/VXPERenderContext.h"
#include "src/app/printing/VXPERenderDC.h"
#include "src/app/printing/VXPrintEngine.h"
#include "src/app/printing/VXPrintPage.h"
#include "src/app/printing/VXPrintTemplateContainerFile.h"
#include "src/app/printing/VXPrintTemplateContainerText.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "src/app/printing/VXPrintTemplatePage.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

constexpr int kPageRenderBenchRounds = 5;
// The product, 20, is the number of pictures as well as of cells, and so the highest file id the
// engine below answers.
constexpr int kPageRenderBenchColumns = 4, kPageRenderBenchRows = 5;
constexpr int kPageRenderBenchWidth = 2550, kPageRenderBenchHeight = 3300;
constexpr int kPageRenderBenchBoxWidth = 560, kPageRenderBenchBoxHeight = 420;
constexpr int kPageRenderBenchCaptionHeight = 80;
// Comes to 50 pixels, inside the 80 of the caption box. Only the anchor's labels take this value;
// main sets no font size on the template's captions, which keep the default of TextData.
constexpr double kPageRenderBenchCaptionPixels = 12.0 * 300.0 / 72.0;  // 12 points at 300 dpi

// The top left corner of a picture's box in page pixels. The caption's box is derived from it:
// same x and width, 10 pixels below the picture.
struct PageRenderBenchCell {
  int x, y;
  std::string caption;
};

std::vector<PageRenderBenchCell> PageRenderBenchCells() {
  std::vector<PageRenderBenchCell> cells;
  // Row by row, so cell r * 4 + c belongs to the picture of the same index. Cell 5 (r = 1, c = 1)
  // lies at 690, 740 and reads IMG_1005.jpg. The last column ends at 1920 + 560 = 2480 and the
  // last caption at 2660 + 430 + 80 = 3170, both inside the page; a wider pitch has to keep that
  // true, as the anchor copies without clipping.
  for (int r = 0; r < kPageRenderBenchRows; ++r)
    for (int c = 0; c < kPageRenderBenchColumns; ++c)
      cells.push_back({75 + c * 615, 100 + r * 640, "IMG_" + std::to_string(1000 + r * kPageRenderBenchColumns + c) + ".jpg"});
  return cells;
}

// An engine whose file pictures are the decoded ones, each made for its box
// by the engine's own pre-crop, as a load from the catalogue would be.
class PageRenderBenchEngine : public VXPrintEngine {
 public:
  PageRenderBenchEngine(const std::shared_ptr<VXPrintTemplateDocument>& document, const std::vector<VXPIP>& pictures)
      : VXPrintEngine(nullptr, document), m_pictures(pictures) {}
  // File ids count from 1: id 20 takes m_pictures[19], while 0, anything past the end and an
  // asynchronous request are refused.
  bool LoadImage(const SImageRequest& request, VXPIP& image, bool asynchronous, UINT) override {
    if (asynchronous || request.FileId == 0 || request.FileId > m_pictures.size()) return false;
    // The crop is given the caller's image, not the shared picture, which later rounds need at its
    // full size.
    if (!image.Copy(m_pictures[request.FileId - 1])) return false;
    return PreCropImage(image, request);
  }

 private:
  // A reference, not a copy: the vector must outlive the engine and keep its order. In main it is
  // declared first, so it is destroyed last.
  const std::vector<VXPIP>& m_pictures;
};

// Gives back the milliseconds of one page. A failure is counted and the round goes on, so one bad
// round can add two to the count.
double PageRenderBenchOrvida(PageRenderBenchEngine& engine, const std::shared_ptr<VXPrintPage>& page, int& failed) {
  VXPIP canvas;
  // A new white canvas for each round, so the check of the centre pixel can't be met by a picture
  // left from the round before.
  canvas.Create(kPageRenderBenchWidth, kPageRenderBenchHeight, 24, RGB(255, 255, 255));
  VXPIPDC dc(&canvas, nullptr, true);
  VXPERenderContext context(nullptr);
  context.Target = VXPERenderContext::eTargetImageFiles;
  context.FitMode = VXPERenderContext::eFitScale;
  context.Resolution = CSize(300, 300);
  context.DC = &dc;
  // One engine serves all the rounds, so its image cache would carry scaled pictures over and
  // spare later rounds the work to be measured. Emptied before the clock starts.
  engine.ImageCacheClear();
  const double ms = bench_tools::TimeMs([&] {
    VXPERenderDC renderer(&engine);
    // RenderPage is skipped when BeginRender fails, and either failure counts once. FinishRender
    // runs in both cases.
    if (!renderer.BeginRender(&context) || !renderer.RenderPage(&context, page)) ++failed;
    renderer.FinishRender(&context);
    // Inside the timed part, so its cost counts for the back-end, and ahead of the pixel read
    // below.
    dc.Update();
  });
  // The context only borrows dc, a local of this function, and lets go of it before either is
  // destroyed.
  context.DC = nullptr;
  // A page whose pictures did not arrive would be quick for nothing.
  COLORREF centre = RGB(255, 255, 255);
  // Reads the middle of the first box, at 355, 310. Only this cell is sampled, and a picture that
  // is pure white there would count as a failure too.
  if (!canvas.GetPixelColor(CPoint(75 + kPageRenderBenchBoxWidth / 2, 100 + kPageRenderBenchBoxHeight / 2), centre) ||
      centre == RGB(255, 255, 255))
    ++failed;
  return ms;
}

double PageRenderBenchAnchor(const std::vector<std::vector<uint32_t>>& pixels, const std::vector<PageRenderBenchCell>& cells,
                             int& failed) {
  // Both buffers are allocated before the clock starts; the one box buffer is reused for all the
  // pictures.
  std::vector<uint32_t> page(static_cast<size_t>(kPageRenderBenchWidth) * kPageRenderBenchHeight);
  std::vector<uint32_t> box(static_cast<size_t>(kPageRenderBenchBoxWidth) * kPageRenderBenchBoxHeight);
  std::vector<plat::gdi::AnchorTextLabel> labels;
  for (const auto& cell : cells)
    labels.push_back({cell.caption, "DejaVu Sans", kPageRenderBenchCaptionPixels, double(cell.x),
                      double(cell.y + kPageRenderBenchBoxHeight + 10), double(kPageRenderBenchBoxWidth),
                      double(kPageRenderBenchCaptionHeight), 0xFF000000});
  return bench_tools::TimeMs([&] {
    std::fill(page.begin(), page.end(), 0xFFFFFFFFu);
    for (size_t i = 0; i < cells.size(); ++i) {
      // A failed scale is only counted: the box then still goes onto the page with whatever it
      // holds.
      if (!plat::gdi::AnchorPaintScaled(reinterpret_cast<const uint8_t*>(pixels[i].data()), 1600, 1200,
                                        reinterpret_cast<uint8_t*>(box.data()), kPageRenderBenchBoxWidth,
                                        kPageRenderBenchBoxHeight))
        ++failed;
      // The box is packed at 560 pixels a row and the page at 2550, so each row is copied by
      // itself. Row 0 of cell 0 starts at pixel 100 * 2550 + 75 = 255075.
      for (int y = 0; y < kPageRenderBenchBoxHeight; ++y)
        std::memcpy(&page[static_cast<size_t>(cells[i].y + y) * kPageRenderBenchWidth + cells[i].x],
                    &box[static_cast<size_t>(y) * kPageRenderBenchBoxWidth], kPageRenderBenchBoxWidth * 4);
    }
    if (!plat::gdi::AnchorFillTextLabels(reinterpret_cast<uint8_t*>(page.data()), kPageRenderBenchWidth,
                                         kPageRenderBenchHeight, labels))
      ++failed;
  });
}

}  // namespace

// Ends with 2 when the JPEGs could not be made, 3 when one does not load, 7 when a page or paint
// failed and 0 otherwise.
int main() {
  const int count = kPageRenderBenchColumns * kPageRenderBenchRows;
  const jpegbench::Files made = jpegbench::MakeJpegs("print-page-render", 1600, 1200, count);
  if (made.files.size() != size_t(count)) return 2;
  COrvidaApp app;
  std::vector<VXPIP> pictures(count);
  std::vector<std::vector<uint32_t>> pixels(count, std::vector<uint32_t>(1600 * 1200));
  for (int i = 0; i < count; ++i) {
    if (!pictures[i].Load(plat::ToWindowsPath(made.files[i]).value_or(u"").c_str())) return 3;
    // Both sides start from the same decoded picture, so decoding is in neither figure.
    pictures[i].CopyOpaqueInto(reinterpret_cast<DWORD*>(pixels[i].data()), 1600, 1200, 0, 0, true);
  }

  auto document = std::make_shared<VXPrintTemplateDocument>();
  document->Props.PaperId = 0;
  // With pixels as the unit, the containers take the cells' numbers unchanged, the same ones the
  // anchor uses.
  document->Props.Unit = ePrintUnitPixel;
  document->Props.Width = kPageRenderBenchWidth;
  document->Props.Height = kPageRenderBenchHeight;
  auto templatePage = std::make_shared<VXPrintTemplatePage>(document);
  document->Props.Sections[VXPrintTemplateDocument::eSectionPages].Pages.push_back(templatePage);
  const auto cells = PageRenderBenchCells();
  for (size_t i = 0; i < cells.size(); ++i) {
    auto file = std::make_shared<VXPrintTemplateContainerFile>(templatePage);
    // One more than the index, to match the lookup in LoadImage, where 0 is refused.
    file->FileId = static_cast<DWORD>(i + 1);
    file->Data.Guid = plat::FromUtf8("{file-" + std::to_string(i) + "}").c_str();
    file->Data.Rect = {float(cells[i].x), float(cells[i].y), float(kPageRenderBenchBoxWidth),
                       float(kPageRenderBenchBoxHeight)};
    templatePage->Containers.push_back(file);
    auto caption = std::make_shared<VXPrintTemplateContainerText>(templatePage);
    caption->Data.Guid = plat::FromUtf8("{caption-" + std::to_string(i) + "}").c_str();
    // Must stay the same rectangle as the anchor's label: for cell 0 it starts at y = 100 + 420 +
    // 10 = 530.
    caption->Data.Rect = {float(cells[i].x), float(cells[i].y + kPageRenderBenchBoxHeight + 10),
                          float(kPageRenderBenchBoxWidth), float(kPageRenderBenchCaptionHeight)};
    caption->TextData.Content = plat::FromUtf8(cells[i].caption).c_str();
    caption->TextData.FontFamily = u"DejaVu Sans";
    caption->TextData.Align = VXPrintTemplateContainer::eAlignCenter | VXPrintTemplateContainer::eAlignMiddle;
    caption->TextData.TextAlign = VXPrintTemplateContainerText::eTextCenter;
    templatePage->Containers.push_back(caption);
  }
  // The page is put together by hand from its template page, so no layout step runs.
  auto page = std::make_shared<VXPrintPage>();
  page->TemplatePage = templatePage;
  page->Position = 1;
  PageRenderBenchEngine engine(document, pictures);

  int failed = 0;
  std::vector<double> anchor, run;
  for (int round = 0; round < kPageRenderBenchRounds; ++round) {
    // The back-end goes first in rounds 1 and 3, the anchor in 0, 2 and 4, so neither always runs
    // on caches the other has just filled.
    if (round % 2) run.push_back(PageRenderBenchOrvida(engine, page, failed));
    anchor.push_back(PageRenderBenchAnchor(pixels, cells, failed));
    if (round % 2 == 0) run.push_back(PageRenderBenchOrvida(engine, page, failed));
  }
  // From milliseconds a page to pages a second: a median of 250 ms gives 4. Higher is better, so r
  // / a above 1 means the back-end is the faster.
  const double a = 1000.0 / bench_tools::MedianOf(anchor);
  const double r = 1000.0 / bench_tools::MedianOf(run);
  std::printf("print page render: a %d x %d page at 300 dpi of %d file containers with captions (median of %d rounds)%s\n",
              kPageRenderBenchWidth, kPageRenderBenchHeight, count, kPageRenderBenchRounds,
              failed ? "  FAILED: a page or a paint failed" : "");
  std::printf("  anchor: a bare Cairo loop scaling the pictures, Pango for the captions: %8.2f pages/s\n", a);
  std::printf("  VXPERenderDC onto a memory DC:                                        %8.2f pages/s  ratio %.2f\n", r,
              r / a);
  std::printf("  goal: the ratio at least 0.5\n");
  // A ratio below the goal is only printed; it does not change the exit code.
  return failed ? 7 : 0;
}
