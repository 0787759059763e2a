// A print template file of 200 pages with 20 containers each (rectangles
// with every fill, file, graphic and QR containers with image settings and
// effects, texts with fonts) read by VXPrintTemplateLoader::LoadTemplate
// beside the anchor, the same file parsed by bare libxml2 and walked once
// over every element name, attribute value and text. Both in the same run,
// each figure the median of the rounds; the run fails when the load does not
// give back every page and container. Goal: within 3 times the anchor.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRounds.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/printing/VXPrintTemplateContainerFile.h"
#include "src/app/printing/VXPrintTemplateContainerGraphic.h"
#include "src/app/printing/VXPrintTemplateContainerQR.h"
#include "src/app/printing/VXPrintTemplateContainerRect.h"
#include "src/app/printing/VXPrintTemplateContainerText.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "src/app/printing/VXPrintTemplateLoader.h"
#include "src/app/printing/VXPrintTemplatePage.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"
#include "xml/BareXmlAnchor.h"

namespace {

constexpr int kPrintTemplateBenchPages = 200;
constexpr int kPrintTemplateBenchContainers = 20;
constexpr int kPrintTemplateBenchRounds = 5;

using BenchDoc = VXPrintTemplateDocument;
using BenchContainer = VXPrintTemplateContainer;

// Makes a container with the fields every type shares and hands it back, already on the page, for
// the caller to fill in its own. The page and the caller share ownership.
template <typename C>
std::shared_ptr<C> PrintTemplateBenchAdd(const std::shared_ptr<VXPrintTemplatePage>& page, int n, bool grid) {
  auto c = std::make_shared<C>(page);
  c->Data.Name = plat::FromUtf8("c" + std::to_string(n)).c_str();
  c->Data.DisplayType = grid ? BenchContainer::eDisplayGridCell : BenchContainer::eDisplayAbsolute;
  // Fits the grid of 5 rows and 4 columns set on the document: n = 7 goes to row 2, column 3. As 5
  // and 4 share no factor, the 20 successive numbers of a page take each cell once. Absolute
  // containers carry the values as well.
  c->Data.GridRow = static_cast<DWORD>(n % 5);
  c->Data.GridCol = static_cast<DWORD>(n % 4);
  c->Data.Rect = {1.0f + n, 2.0f, 30.5f, 40.25f};
  c->Data.Border = {SPrintBorder::eSolid, u"#102030", 0.5f};
  page->Containers.push_back(c);
  return c;
}

void PrintTemplateBenchImage(VXPrintTemplateContainerImageBase::SImageData& i) {
  i.FitMode = 21;
  i.Opacity = 0.75f;
  i.OffsetLeft = 1.5f;
  i.Effects.Mask = SPrintImageEffects::eSharpen | SPrintImageEffects::eHsvAdjust;
  i.Effects.SharpenPercent = 40;
  i.Effects.Hue = 10;
}

// The remainder of k by 5 picks the type, so a page gets four of each. Numbers run on through the
// document: page 3 starts at 60 and ends at 79.
void PrintTemplateBenchPage(const std::shared_ptr<VXPrintTemplatePage>& page, int first) {
  for (int k = 0; k < kPrintTemplateBenchContainers; ++k) {
    const int n = first + k;
    switch (k % 5) {
      case 0: {
        // Here k is 0, 5, 10 or 15, so grid and absolute placement alternate.
        auto r = PrintTemplateBenchAdd<VXPrintTemplateContainerRect>(page, n, k % 2 == 0);
        // For the same four values this gives 1, 2, 3 and 4, each fill type once a page. A change
        // to the count of types in the switch would upset that.
        r->Data.Fill.Type = 1 + k % 4;
        r->Data.Fill.Color = u"#aabbcc";
        r->Data.Fill.Graphic.FileName = u"C:\\fills\\paper.jpg";
        r->Data.Overlay.Type = SPrintOverlay::eOverlay;
        r->Data.Overlay.FileName = u"C:\\overlays\\frame.png";
        break;
      }
      case 1: PrintTemplateBenchImage(PrintTemplateBenchAdd<VXPrintTemplateContainerFile>(page, n, true)->ImageData); break;
      case 2: {
        auto g = PrintTemplateBenchAdd<VXPrintTemplateContainerGraphic>(page, n, false);
        g->FileName = u"C:\\logos\\logo.png";
        PrintTemplateBenchImage(g->ImageData);
        break;
      }
      // The ampersand has to be escaped in XML, so the load must turn it back.
      case 3: PrintTemplateBenchAdd<VXPrintTemplateContainerQR>(page, n, true)->Content = u"https://example.org/?a=1&b=2";
        break;
      default: {
        auto t = PrintTemplateBenchAdd<VXPrintTemplateContainerText>(page, n, false);
        // Angle brackets, a line break and a letter outside ASCII put escapes and text decoding
        // into the measured work.
        t->TextData.Content = u"{File.Name}\r\nshot on {File.Date} <b>\u00FCber</b>";
        t->TextData.FontStyle = VXPrintTemplateContainerText::eStyleBold;
        break;
      }
    }
  }
}

std::shared_ptr<BenchDoc> PrintTemplateBenchDocument() {
  auto doc = std::make_shared<BenchDoc>();
  doc->Props.Names = {VXLangString(u"en", u"Bench")};
  doc->Props.DatabaseId = u"{bench}";
  doc->Props.Grid.Rows = 5;
  doc->Props.Grid.Columns = 4;
  doc->Props.Properties = {{u"Client", u"Ann"}};
  for (int p = 0; p < kPrintTemplateBenchPages; ++p) {
    auto page = std::make_shared<VXPrintTemplatePage>(doc);
    page->Data.Name = plat::FromUtf8("page " + std::to_string(p)).c_str();
    page->Data.Margins = {1.0f, 1.0f, 1.0f, 1.0f};
    PrintTemplateBenchPage(page, p * kPrintTemplateBenchContainers);
    doc->Props.Sections[BenchDoc::eSectionPages].Pages.push_back(page);
  }
  return doc;
}

// Compares counts only, not the containers' contents. One page with another number of containers
// is enough to make the result false.
bool PrintTemplateBenchComplete(const BenchDoc& doc) {
  const auto& pages = doc.Props.Sections[BenchDoc::eSectionPages].Pages;
  bool complete = pages.size() == static_cast<size_t>(kPrintTemplateBenchPages);
  for (const auto& page : pages) complete = complete && page->Containers.size() == kPrintTemplateBenchContainers;
  return complete;
}

}  // namespace

// Ends with 2 when the template can't be stored, 7 when a round read nothing or came back
// incomplete, and 0 otherwise.
int main() {
  testsupport::TestFolder folder;
  COrvidaApp app;
  const std::u16string path = folder.Win(u"bench.rkptx");
  VXPrintTemplateLoader loader(nullptr);
  // Written once, before any timing, so every round of both sides reads the same file.
  if (!loader.StoreTemplate(path.c_str(), PrintTemplateBenchDocument(), true, nullptr, nullptr)) return 2;
  // The same file under its other path form, which the libxml2 side takes.
  const std::string posix = folder.Posix("bench.rkptx");

  std::vector<double> anchor, run;
  bool same = true;
  size_t read = 0;
  for (int round = 0; round < kPrintTemplateBenchRounds; ++round) {
    anchor.push_back(bench_tools::TimeMs([&] { read = plat::xml::BareParseFileReadingAll(posix); }));
    // A new document for each round, made outside the timed part, so pages of an earlier load
    // can't enter the count.
    auto doc = std::make_shared<BenchDoc>();
    bool loaded = false;
    run.push_back(bench_tools::TimeMs([&] { loaded = loader.LoadTemplate(path.c_str(), doc); }));
    // Once false it stays false, so a single bad round fails the run. A read of 0 from the anchor
    // counts as bad too.
    same = same && loaded && read > 0 && PrintTemplateBenchComplete(*doc);
  }
  // These are times, so a lower ratio is better: 30 ms beside 10 ms gives 3.00, just at the goal.
  const double a = bench_tools::MedianOf(anchor), r = bench_tools::MedianOf(run);
  std::printf("print template load: %d pages of %d containers, %zu bytes in the file (median of %d rounds)%s\n",
              kPrintTemplateBenchPages, kPrintTemplateBenchContainers, folder.Read("bench.rkptx").size(),
              kPrintTemplateBenchRounds, same ? "" : "  FAILED: the load did not give every page and container");
  std::printf("  anchor: bare libxml2 parse and walk of every name, attribute and text: %8.1f ms\n", a);
  std::printf("  VXPrintTemplateLoader::LoadTemplate:                              %8.1f ms  ratio %.2f\n", r, r / a);
  std::printf("  goal: the ratio at most 3\n");
  // Missing the goal still ends with 0.
  return same ? 0 : 7;
}
