// The device-context back-end over small documents the test builds, drawn
// on memory DCs at 96 dpi and read back as PNG pixels:
// - one table of pages: background, visual aids and crop marks on a page
//   without containers; a fitted page on a printer-like DC keeping its
//   aspect; a half-scale page centred on the paper with its crop marks;
//   gradients left to right and top to bottom, and flat for equal colours;
//   a border of width 0; an auto-suppressed file container without a file;
//   the designer's dotted outline of a generated copy; an abort before the
//   page;
// - texts: the pass a text is drawn in (covered, alone), the box a turned
//   text is laid out in, and the markup of the font styles;
// - codes and pictures: a QR code read back by a decoder, an empty one
//   drawing nothing; overlays tiled with cut last tiles, a metafile played
//   and clipped, a broken one cached as missing, a picture named as a
//   metafile kept from the picture loader; a file container's cross on the
//   screen, and its picture at once when memory is low;
// - pictures, file pictures, overlays and a metafile on a page at half and
//   double scale, fitted into a render rectangle and centred on paper, each
//   with its edges where its box is, one engine's cache serving all scales;
// - colour management: texts drawn straight on the device through the
//   output profile (as LittleCMS's own tool maps the colour), the page
//   image as drawn, a profile that does not load logged;
// - a page that throws makes the engine's render false and leaves the
//   context with its own device.
#include <gtest/gtest.h>

#include <fstream>
#include <cmath>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "gdi/AfxGdi.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/printing/VXPERenderContext.h"
#include "src/app/printing/VXPERenderDC.h"
#include "src/app/printing/VXPrintEngine.h"
#include "src/app/printing/VXPrintPage.h"
#include "src/app/printing/VXPrintTemplateContainerFile.h"
#include "src/app/printing/VXPrintTemplateContainerGraphic.h"
#include "src/app/printing/VXPrintTemplateContainerQR.h"
#include "src/app/printing/VXPrintTemplateContainerRect.h"
#include "src/app/printing/VXPrintTemplateContainerText.h"
#include "src/app/tests/printing/PrintingTestSupport.h"
#include "src/app/tests/printing/QRDecode.h"
#include "testsupport/EmfBytes.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"
#include "win32/Gdi.h"
#include "win32/Memory.h"
#include "win32/Paths.h"

namespace {

struct RenderDCPixel {
  int r = -1, g = -1, b = -1;
  bool operator==(const RenderDCPixel&) const = default;
};
std::ostream& operator<<(std::ostream& os, const RenderDCPixel& p) {
  return os << "(" << p.r << "," << p.g << "," << p.b << ")";
}
RenderDCPixel RenderDCRgb(COLORREF c) { return {GetRValue(c), GetGValue(c), GetBValue(c)}; }
bool RenderDCNear(const RenderDCPixel& a, const RenderDCPixel& b, int tolerance = 3) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// A back-end that notes where each markup went: onto the page image (the
// first pass) or the device (the second), and in which box.
class RenderDCProbe : public VXPERenderDC {
 public:
  using VXPERenderDC::VXPERenderDC;
  struct Markup {
    bool pageImage = false;
    CRect rect;
    CString text;
  };
  bool RenderMarkup(VXPERenderContext* context, CDC* dc, const CRect& rect, const CString& markup,
                    bool flag) override {
    drawn.push_back({m_pageDC != nullptr && dc == m_pageDC, rect, markup});
    return VXPERenderDC::RenderMarkup(context, dc, rect, markup, flag);
  }
  std::vector<Markup> drawn;
};

// A 2 x 1 inch page (192 x 96 pixels at 96 dpi) with its own containers,
// drawn by a back-end onto a canvas of the test.
class RenderDC : public ::testing::Test {
 public:  // the table's builders reach the fixture
  void SetUp() override {
    m_doc.document->Props.PaperId = 0;
    m_doc.document->Props.Unit = ePrintUnitInch;
    m_doc.document->Props.Width = 2.0f;
    m_doc.document->Props.Height = 1.0f;
    m_doc.page->Data.Background.Color = u"#0000c8";
  }
  // The page drawn onto a white canvas of the size, read back from a PNG
  // file; its pixels at the points. The markups drawn stay in m_drawn.
  std::vector<RenderDCPixel> Draw(VXPERenderContext& context, int width, int height,
                                  const std::vector<CPoint>& points, VXPrintEngine* withEngine = nullptr) {
    VXPIP canvas;
    EXPECT_TRUE(canvas.Create(width, height, 24, RGB(255, 255, 255)));
    VXPIPDC dc(&canvas, nullptr, true);
    // The canvas is the device's page, as a printer's would be.
    ::SetDcPageSizeForTesting(dc.GetSafeHdc(), width, height);
    context.DC = &dc;
    context.Resolution = CSize(96, 96);
    VXPrintEngine own(nullptr, m_doc.document);
    RenderDCProbe renderer(withEngine ? withEngine : &own);
    renderer.SetDesigner(m_designer);
    auto page = std::make_shared<VXPrintPage>();
    page->TemplatePage = m_doc.page;
    page->Position = 1;
    page->Files = m_files;
    EXPECT_TRUE(renderer.BeginRender(&context));
    m_pageResult = renderer.RenderPage(&context, page);
    renderer.FinishRender(&context);
    m_drawn = renderer.drawn;
    context.DC = nullptr;
    dc.Update();
    const CString file = m_folder.Win(u"page.png").c_str();
    EXPECT_TRUE(canvas.Save(file, VXPIP::eFormatPNG, false, 100, 0.0, false));
    EXPECT_TRUE(m_read.Load(file));
    std::vector<RenderDCPixel> pixels;
    for (const CPoint& p : points) pixels.push_back(At(p.x, p.y));
    return pixels;
  }
  RenderDCPixel At(int x, int y) {
    COLORREF c = COLORREF(0);
    return m_read.GetPixelColor(CPoint(x, y), c) ? RenderDCRgb(c) : RenderDCPixel();
  }
  // Pixels of the picture read back in the rectangle near black.
  int DarkPixels(const CRect& r) {
    int dark = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const RenderDCPixel p = At(x, y);
        if (p.r >= 0 && p.r < 100 && p.g < 100 && p.b < 100) ++dark;
      }
    return dark;
  }
  template <typename Container>
  std::shared_ptr<Container> Add(float x, float y, float w, float h) {
    auto c = m_doc.Add<Container>();
    c->Data.Rect = {x, y, w, h};
    return c;
  }

  testsupport::TestFolder m_folder;
  COrvidaApp m_app;
  printtest::OnePage m_doc;
  std::vector<UINT> m_files;
  bool m_designer = false;  // the designer's back-end
  bool m_pageResult = false;
  std::vector<RenderDCProbe::Markup> m_drawn;
  VXPIP m_read;
};

TEST_F(RenderDC, PagesAsTheTableOfSmallDocumentsDrawsThem) {
  const RenderDCPixel white{255, 255, 255}, black{0, 0, 0}, blue{0, 0, 200}, green{0, 255, 0}, red{255, 0, 0};
  struct Case {
    const char* name;
    std::function<void(RenderDC&, VXPERenderContext&)> build;
    int width, height;
    std::vector<std::pair<CPoint, RenderDCPixel>> expected;
    int tolerance = 3;
  };
  const RenderDCPixel guide = RenderDCRgb(CRKPaintManager::LightenColor(RGB(0, 0, 200), 30));
  const RenderDCPixel mid{128, 0, 128};
  const std::vector<Case> cases = {
      {"no containers: background, printable area, centre marks, colour strip and crop marks",
       [](RenderDC& t, VXPERenderContext& c) {
         t.m_doc.page->Data.Margins = {0.5f, 0.5f, 0.0f, 0.0f};
         c.Target = VXPERenderContext::eTargetImageFiles;
         c.FitMode = VXPERenderContext::eFitScale;
         c.Flags = VXPERenderContext::eFlagPrintableArea | VXPERenderContext::eFlagCentreMarks |
                   VXPERenderContext::eFlagColorStrip | VXPERenderContext::eFlagCropMarks;
       },
       300, 200,
       {{{100, 70}, blue},
        {{48, 70}, {200, 200, 255}},                    // the printable area's left edge
        {{96, 18}, guide}, {{2, 48}, guide}, {{2, 40}, blue},  // centre marks, below the 12-pixel strip
        {{6, 6}, black}, {{4 * 12 + 6, 6}, {128, 128, 128}}, {{10 * 12 + 6, 6}, {0, 255, 255}},
        {{212, 0}, black}, {{212, 95}, white}, {{195, 0}, white},  // a horizontal mark 9 past the page
        {{0, 116}, black}, {{0, 100}, white},            // a vertical one below it
        {{250, 150}, white}}},
      {"fit on a printer keeps the aspect",
       [](RenderDC& t, VXPERenderContext& c) {
         c.Target = VXPERenderContext::eTargetPrinter;
         c.FitMode = VXPERenderContext::eFitPage;
         auto r = t.Add<VXPrintTemplateContainerRect>(1.0f, 0.5f, 0.5f, 0.25f);
         r->Data.Fill.Type = SPrintFill::eSolid;
         r->Data.Fill.Color = u"#00ff00";
       },
       400, 400,  // the page maps 2.083 times: 400 x 200
       {{{210, 110}, green}, {{255, 149}, green}, {{255, 151}, blue}, {{195, 125}, blue}, {{268, 160}, blue}, {{100, 190}, blue},
        {{100, 205}, white}, {{399, 199}, blue}}},
      {"half scale centred on the paper with horizontal crop marks",
       [](RenderDC&, VXPERenderContext& c) {
         c.Target = VXPERenderContext::eTargetPrinter;
         c.FitMode = VXPERenderContext::eFitScale;
         c.Scale = 0.5;
         c.Flags = VXPERenderContext::eFlagCropMarks;
       },
       300, 200,  // 96 x 48 at (102, 76)
       {{{150, 100}, blue}, {{102, 76}, blue}, {{197, 123}, blue}, {{210, 100}, white}, {{101, 100}, white},
        {{91, 76}, black}, {{91, 124}, black}, {{209, 76}, black}, {{91, 100}, white}, {{102, 60}, black},
        {{102, 73}, white}}},
      {"gradient left to right and top to bottom",
       [](RenderDC& t, VXPERenderContext& c) {
         c.FitMode = VXPERenderContext::eFitScale;
         for (int i = 0; i < 2; ++i) {
           auto r = t.Add<VXPrintTemplateContainerRect>(0.0f, i * 0.5f, 2.0f, 0.5f);
           r->Data.Fill.Type = i == 0 ? SPrintFill::eGradientH : SPrintFill::eGradientV;
           r->Data.Fill.GradientFrom = u"#ff0000";
           r->Data.Fill.GradientTo = u"#0000ff";
         }
       },
       192, 96,
       {{{0, 20}, red}, {{191, 20}, {0, 0, 255}}, {{96, 20}, mid}, {{10, 48}, red}, {{10, 95}, {0, 0, 255}},
        {{180, 71}, mid}},
       6},
      {"equal gradient colours are flat",
       [](RenderDC& t, VXPERenderContext& c) {
         c.FitMode = VXPERenderContext::eFitScale;
         auto r = t.Add<VXPrintTemplateContainerRect>(0.0f, 0.0f, 2.0f, 1.0f);
         r->Data.Fill.Type = SPrintFill::eGradientV;
         r->Data.Fill.GradientFrom = r->Data.Fill.GradientTo = u"#00ff00";
       },
       192, 96, {{{0, 0}, green}, {{191, 95}, green}, {{96, 48}, green}}},
      {"a border of width 0 is one pixel wide",
       [](RenderDC& t, VXPERenderContext& c) {
         c.FitMode = VXPERenderContext::eFitScale;
         auto r = t.Add<VXPrintTemplateContainerRect>(0.25f, 0.25f, 1.0f, 0.5f);  // (24, 24) - (120, 72)
         r->Data.Border.Type = SPrintBorder::eSolid;
         r->Data.Border.Width = 0.0f;
         r->Data.Border.Color = u"#ff0000";
       },
       192, 96,
       {{{24, 40}, red}, {{25, 40}, blue}, {{23, 40}, blue}, {{60, 24}, red}, {{60, 25}, blue}, {{119, 40}, red},
        {{118, 40}, blue}}},
      {"an auto-suppressed file container without a file draws nothing",
       [](RenderDC& t, VXPERenderContext& c) {
         c.FitMode = VXPERenderContext::eFitScale;
         t.m_doc.document->Props.DocumentType = VXPrintTemplateDocument::eDocumentDynamic;
         auto f = t.Add<VXPrintTemplateContainerFile>(0.25f, 0.25f, 1.0f, 0.5f);
         f->Reset();
         f->Data.Flags = VXPrintTemplateContainer::eFlagAutoSuppress;
         f->Data.Fill.Type = SPrintFill::eSolid;
         f->Data.Fill.Color = u"#00ff00";
         f->Data.Border.Type = SPrintBorder::eSolid;
         f->Data.Border.Color = u"#ff0000";
       },
       192, 96, {{{24, 40}, blue}, {{60, 48}, blue}}},
      {"the designer outlines a generated copy with dots between its hatching, another container solid",
       [](RenderDC& t, VXPERenderContext& c) {
         c.FitMode = VXPERenderContext::eFitScale;
         c.Flags = VXPERenderContext::eFlagContainerOutlines;
         t.m_designer = true;
         auto copy = t.Add<VXPrintTemplateContainerRect>(0.25f, 0.25f, 1.0f, 0.5f);  // (24, 24) - (120, 72)
         copy->Data.Flags = VXPrintTemplateContainer::eFlagGenerated;
         t.Add<VXPrintTemplateContainerRect>(1.5f, 0.25f, 0.25f, 0.5f);  // (144, 24) - (168, 72)
       },
       192, 96,
       {{{60, 24}, {200, 200, 200}}, {{62, 24}, {200, 200, 200}}, {{63, 24}, blue}, {{65, 24}, blue},
        {{66, 24}, {200, 200, 200}}, {{64, 24}, {200, 200, 200}},  // a hatching line meets the edge
        {{70, 26}, {200, 200, 200}}, {{71, 26}, blue}, {{69, 26}, blue},  // hatching: x + y a multiple of 8
        {{155, 24}, {255, 200, 200}}, {{156, 24}, {255, 200, 200}}, {{157, 24}, {255, 200, 200}}}},
      {"an abort before the page copies the page image only",
       [](RenderDC& t, VXPERenderContext& c) {
         c.FitMode = VXPERenderContext::eFitScale;
         c.Aborted = true;
         auto r = t.Add<VXPrintTemplateContainerRect>(0.0f, 0.0f, 1.0f, 1.0f);
         r->Data.Fill.Type = SPrintFill::eSolid;
         r->Data.Fill.Color = u"#00ff00";
       },
       192, 96, {{{10, 10}, blue}, {{150, 10}, blue}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_doc.page->Containers.clear();
    m_doc.page->Data.Margins = {};
    m_doc.document->Props.DocumentType = VXPrintTemplateDocument::eDocumentStatic;
    m_designer = false;
    VXPERenderContext context(nullptr);
    c.build(*this, context);
    std::vector<CPoint> points;
    for (const auto& e : c.expected) points.push_back(e.first);
    const auto pixels = Draw(context, c.width, c.height, points);
    EXPECT_TRUE(m_pageResult);
    for (size_t i = 0; i < pixels.size(); ++i)
      EXPECT_TRUE(RenderDCNear(pixels[i], c.expected[i].second, c.tolerance))
          << "at (" << points[i].x << ", " << points[i].y << "): " << pixels[i] << ", expected "
          << c.expected[i].second;
  }
}

TEST_F(RenderDC, TextsAreDrawnInTheirPassInTheirBoxWithTheirStyles) {
  m_doc.document->Props.Unit = ePrintUnitPixel;
  m_doc.document->Props.Width = 400.0f;
  m_doc.document->Props.Height = 300.0f;
  m_doc.page->Data.Background.Color = u"#ffffff";
  auto text = [&](float w, float h, int angle, const char16_t* colour = u"#000000") {
    auto t = Add<VXPrintTemplateContainerText>(10.0f, 10.0f, w, h);
    t->TextData.Content = u"HHHH HHHH";
    t->TextData.FontSize = 30.0f;
    t->TextData.Angle = angle;
    t->TextData.Color = colour;
    return t;
  };
  VXPERenderContext context(nullptr);
  context.FitMode = VXPERenderContext::eFitScale;
  {
    SCOPED_TRACE("under a rectangle: in the page image, and covered");
    text(200.0f, 100.0f, 0);
    auto cover = Add<VXPrintTemplateContainerRect>(0.0f, 0.0f, 300.0f, 200.0f);
    cover->Data.Fill.Type = SPrintFill::eSolid;
    cover->Data.Fill.Color = u"#00ff00";
    Draw(context, 400, 300, {});
    ASSERT_EQ(m_drawn.size(), 1u);
    EXPECT_TRUE(m_drawn[0].pageImage);
    EXPECT_EQ(DarkPixels(CRect(10, 10, 210, 110)), 0);
    EXPECT_EQ(At(100, 50), (RenderDCPixel{0, 255, 0}));
  }
  {
    SCOPED_TRACE("alone: on the device, over the page image");
    m_doc.page->Containers.clear();
    text(200.0f, 100.0f, 0);
    Draw(context, 400, 300, {});
    ASSERT_EQ(m_drawn.size(), 1u);
    EXPECT_FALSE(m_drawn[0].pageImage);
    EXPECT_EQ(m_drawn[0].rect, CRect(10, 10, 210, 110));
    EXPECT_GT(DarkPixels(CRect(10, 10, 210, 110)), 100);
    EXPECT_EQ(DarkPixels(CRect(220, 120, 400, 300)), 0);
  }
  struct Turned {
    int angle;
    CRect layout;
  };
  for (const Turned& turned : {Turned{90, CRect(0, 0, 100, 200)}, Turned{180, CRect(0, 0, 200, 100)}}) {
    SCOPED_TRACE(turned.angle);
    m_doc.page->Containers.clear();
    text(200.0f, 100.0f, turned.angle);
    Draw(context, 400, 300, {});
    ASSERT_EQ(m_drawn.size(), 1u);
    EXPECT_FALSE(m_drawn[0].pageImage);  // onto a canvas of its own
    EXPECT_EQ(m_drawn[0].rect, turned.layout);
    CString width;
    width.Format(u"Width='%d'", turned.layout.Width());
    EXPECT_NE(m_drawn[0].text.Find(width), -1);
    EXPECT_GT(DarkPixels(CRect(10, 10, 210, 110)), 100);
    EXPECT_EQ(DarkPixels(CRect(220, 120, 400, 300)), 0);
  }

  struct Style {
    DWORD style;
    std::vector<const char16_t*> present, absent;
  };
  const std::vector<Style> styles = {
      {VXPrintTemplateContainerText::eStyleBold | VXPrintTemplateContainerText::eStyleItalic,
       {u"<Bold>HHHH HHHH</Bold>"},
       {u"<Italic>", u"TextDecorations"}},
      {VXPrintTemplateContainerText::eStyleStrikeout,
       {u"TextDecorations='Strikethrough'>HHHH HHHH</TextBlock>"},
       {u"<Bold>", u"<Italic>", u"<Underline>"}},
      {VXPrintTemplateContainerText::eStyleUnderlined | VXPrintTemplateContainerText::eStyleStrikeout,
       {u"<Underline>HHHH HHHH</Underline>"},
       {u"TextDecorations", u"<Bold>"}},
      {0, {u"FontSize='30.000000pt'", u"Foreground='#000000'", u"Margin='0,0,0,0'"}, {u"<Bold>", u"{"}},
  };
  VXPrintEngine engine(nullptr, m_doc.document);
  VXPERenderDC renderer(&engine);
  m_doc.page->Containers.clear();
  auto t = text(200.0f, 100.0f, 0);
  for (const Style& style : styles) {
    SCOPED_TRACE(style.style);
    t->TextData.FontStyle = style.style;
    CString markup;
    renderer.BuildTextMarkup(&context, nullptr, t, CRect(0, 0, 200, 100), markup, false);
    for (const char16_t* part : style.present) EXPECT_NE(markup.Find(part), -1) << printtest::Utf8(markup);
    for (const char16_t* part : style.absent) EXPECT_EQ(markup.Find(part), -1) << printtest::Utf8(markup);
  }
}

// An engine whose variable "[[none]]" expands to nothing and whose file
// pictures are plain green, loaded at once or noted as queued.
class RenderDCEngine : public VXPrintEngine {
 public:
  using VXPrintEngine::VXPrintEngine;
  bool ExpandVariables(const CString& text, CString& out, bool skipUnknown, bool xmlEscape) override {
    if (text == u"[[none]]") {
      out.Empty();
      return true;
    }
    return VXPrintEngine::ExpandVariables(text, out, skipUnknown, xmlEscape);
  }
  bool LoadImage(const SImageRequest& request, VXPIP& image, bool asynchronous, UINT cookie) override {
    if (request.FileId == 0) return VXPrintEngine::LoadImage(request, image, asynchronous, cookie);
    if (asynchronous) {
      queued.push_back(request.Flags);
      return true;
    }
    return image.Create(40, 40, 24, RGB(0, 255, 0));
  }
  std::vector<UINT> queued;
};

TEST_F(RenderDC, CodesPicturesAndOverlaysDrawWhatTheyShow) {
  m_doc.document->Props.Unit = ePrintUnitPixel;
  m_doc.document->Props.Width = 300.0f;
  m_doc.document->Props.Height = 200.0f;
  const RenderDCPixel blue{0, 0, 200}, green{0, 255, 0}, red{255, 0, 0}, grey{128, 128, 128};
  VXPERenderContext context(nullptr);
  context.FitMode = VXPERenderContext::eFitScale;
  context.Target = VXPERenderContext::eTargetImageFiles;
  {
    SCOPED_TRACE("a QR code of a URL reads back as the URL");
    auto qr = Add<VXPrintTemplateContainerQR>(20.0f, 20.0f, 160.0f, 160.0f);
    qr->Content = u"https://example.org/print?page=7";
    Draw(context, 300, 200, {});
    EXPECT_EQ(printtest::DecodeQR(m_read),
              std::vector<std::string>{"https://example.org/print?page=7"});
  }
  {
    SCOPED_TRACE("a QR code whose content expands to nothing draws nothing, not even its border");
    m_doc.page->Containers.clear();
    auto qr = Add<VXPrintTemplateContainerQR>(20.0f, 20.0f, 160.0f, 160.0f);
    qr->Content = u"[[none]]";
    qr->ImageData.Border.Type = SPrintBorder::eSolid;
    qr->ImageData.Border.Width = 4.0f;
    RenderDCEngine engine(nullptr, m_doc.document);
    Draw(context, 300, 200, {}, &engine);
    EXPECT_EQ(DarkPixels(CRect(0, 0, 300, 200)), 0);
    EXPECT_EQ(At(20, 100), blue);
  }
  // A 30 x 30 red picture with a green corner of 2 x 2 pixels.
  VXPIP tile;
  ASSERT_TRUE(tile.Create(30, 30, 24, RGB(255, 0, 0)));
  {
    VXPIPDC dc(&tile, nullptr, true);
    dc.FillSolidRect(0, 0, 2, 2, RGB(0, 255, 0));
    dc.Update();
  }
  const CString png = m_folder.Win(u"tile.png").c_str();
  ASSERT_TRUE(tile.Save(png, VXPIP::eFormatPNG, false, 100, 0.0, false));
  auto overlaid = [&](const CString& file) {
    m_doc.page->Containers.clear();
    auto r = Add<VXPrintTemplateContainerRect>(10.0f, 10.0f, 100.0f, 70.0f);
    r->Data.Guid = u"{tiles}";
    r->Data.Overlay.Type = SPrintOverlay::eOverlay;
    r->Data.Overlay.Align = SPrintOverlay::eAlignTile;
    r->Data.Overlay.FileName = file;
  };
  {
    SCOPED_TRACE("30 x 30 tiled into 100 x 70: 4 x 3 tiles, the last column and row 10 wide");
    overlaid(png);
    Draw(context, 300, 200, {});
    for (const int x : {10, 40, 70, 100})
      for (const int y : {10, 40, 70}) EXPECT_EQ(At(x, y), green) << x << ", " << y;
    EXPECT_EQ(At(109, 79), red);
    EXPECT_EQ(At(110, 40), blue);
    EXPECT_EQ(At(40, 80), blue);
    EXPECT_EQ(At(39, 39), red);
  }
  {
    SCOPED_TRACE("a picture named as a metafile in capitals does not reach the picture loader");
    const CString metafile = m_folder.Win(u"X.EMF").c_str();
    ASSERT_TRUE(::CopyFileW(png.GetString(), metafile.GetString(), FALSE));
    overlaid(metafile);
    Draw(context, 300, 200, {});
    EXPECT_EQ(At(40, 40), blue);
  }
  {
    SCOPED_TRACE("a metafile named in capitals is played as one, clipped to the box");
    testsupport::EmfBytes emf(100, 100);
    emf.Brush(1, RGB(255, 0, 0)).Select(1).Select(0x80000000u | NULL_PEN).Polygon16({{10, 10}, {90, 10}, {10, 90}});
    const auto& bytes = emf.Finish();
    const CString metafile = m_folder.Win(u"Y.EMF").c_str();
    std::ofstream(m_folder.Posix("Y.EMF"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    overlaid(metafile);
    Draw(context, 300, 200, {});
    EXPECT_EQ(At(30, 30), red);    // (20, 20) of the picture
    EXPECT_EQ(At(100, 75), blue);  // outside the triangle
    EXPECT_EQ(At(60, 85), blue);   // below the box
    // Stretched into the box and turned: the triangle's corner goes round.
    struct Turn {
      int rotate;
      RenderDCPixel leftMiddle, rightMiddle, bottomMiddle;
    };
    for (const Turn& turn : {Turn{SPrintOverlay::eRotateNone, red, blue, blue},
                             Turn{SPrintOverlay::eRotateCW, blue, red, blue},
                             Turn{SPrintOverlay::eRotateCCW, red, blue, red}}) {
      SCOPED_TRACE(turn.rotate);
      overlaid(metafile);
      m_doc.page->Containers.back()->Data.Overlay.Align = SPrintOverlay::eAlignStretch;
      m_doc.page->Containers.back()->Data.Overlay.Rotate = turn.rotate;
      Draw(context, 300, 200, {});
      EXPECT_EQ(At(20, 60), turn.leftMiddle);
      EXPECT_EQ(At(95, 40), turn.rightMiddle);
      EXPECT_EQ(At(60, 70), turn.bottomMiddle);
    }
  }
  {
    SCOPED_TRACE("a metafile that fails its checks draws nothing and is not read again");
    const CString broken = m_folder.Win(u"broken.emf").c_str();
    std::ofstream(m_folder.Posix("broken.emf"), std::ios::binary) << "not a metafile at all...";
    overlaid(broken);
    RenderDCEngine engine(nullptr, m_doc.document);
    Draw(context, 300, 200, {}, &engine);
    EXPECT_EQ(At(40, 40), blue);
    std::shared_ptr<VXPIP> cached = std::make_shared<VXPIP>();
    EXPECT_TRUE(engine.ImageCacheGet(broken + u"{tiles}", cached));
    EXPECT_EQ(cached, nullptr);
  }
  {
    SCOPED_TRACE("an overlay whose name is a folder draws nothing");
    overlaid(m_folder.Win(u"").c_str());
    Draw(context, 300, 200, {});
    EXPECT_EQ(At(40, 40), blue);
  }

  struct FileCase {
    const char* name;
    bool lowMemory;
    RenderDCPixel onDiagonal, offDiagonal;
    size_t queued;
  };
  for (const FileCase& c : {FileCase{"on the screen a cross stands in while the picture loads", false, grey, blue, 1},
                            FileCase{"with low memory the picture loads at once", true, green, green, 0}}) {
    SCOPED_TRACE(c.name);
    m_doc.page->Containers.clear();
    auto file = Add<VXPrintTemplateContainerFile>(50.0f, 50.0f, 40.0f, 40.0f);
    file->FileId = 7;
    file->Data.Guid = u"{file}";
    file->ImageData.Align = VXPrintTemplateContainer::eAlignLeft | VXPrintTemplateContainer::eAlignTop;
    VXPERenderContext screen(nullptr);
    screen.FitMode = VXPERenderContext::eFitScale;
    RenderDCEngine engine(nullptr, m_doc.document);
    std::unique_ptr<MemoryStatusScopeForTesting> pressure;
    if (c.lowMemory) pressure = std::make_unique<MemoryStatusScopeForTesting>(95, kMachineWorkingSet);
    Draw(screen, 300, 200, {}, &engine);
    EXPECT_EQ(At(60, 60), c.onDiagonal);
    EXPECT_EQ(At(60, 80), c.onDiagonal);  // the other diagonal
    EXPECT_EQ(At(60, 70), c.offDiagonal);
    ASSERT_EQ(engine.queued.size(), c.queued);
    if (c.queued) EXPECT_EQ(engine.queued[0] & 0x3F, 0x39u);
  }
}

// An engine whose file pictures are one picture file of the test, processed
// for the request as the loaders process a catalogue file.
class RenderDCFileEngine : public VXPrintEngine {
 public:
  RenderDCFileEngine(const std::shared_ptr<VXPrintTemplateDocument>& document, const CString& picture)
      : VXPrintEngine(nullptr, document), m_picture(picture) {}
  bool LoadImage(const SImageRequest& request, VXPIP& image, bool asynchronous, UINT cookie) override {
    if (request.FileId == 0 || asynchronous) return VXPrintEngine::LoadImage(request, image, asynchronous, cookie);
    if (!image.Load(m_picture)) return false;
    return !(request.Flags & SImageRequest::eFlagPreCrop) || PreCropImage(image, request);
  }

 private:
  CString m_picture;
};

TEST_F(RenderDC, PicturesLandInTheirBoxesOnAScaledPage) {
  // A 200 x 100 pixel page; each picture a colour of its own on the blue
  // background, at the rectangle of the page it covers at scale 1.
  m_doc.document->Props.Unit = ePrintUnitPixel;
  m_doc.document->Props.Width = 200.0f;
  m_doc.document->Props.Height = 100.0f;
  const RenderDCPixel blue{0, 0, 200}, red{255, 0, 0}, green{0, 255, 0}, magenta{255, 0, 255},
      yellow{255, 255, 0}, cyan{0, 255, 255}, grey{128, 128, 128};
  auto picture = [&](const char16_t* name, int width, int height, COLORREF colour) {
    VXPIP image;
    EXPECT_TRUE(image.Create(width, height, 24, colour));
    const CString file = m_folder.Win(name).c_str();
    EXPECT_TRUE(image.Save(file, VXPIP::eFormatPNG, false, 100, 0.0, false));
    return file;
  };
  // 40 x 20 fitted into 60 x 30; the same kept at its size (dont-grow, top
  // left); a file's 20 x 20 fitted into 40 x 40.
  auto graphic = Add<VXPrintTemplateContainerGraphic>(10.0f, 10.0f, 60.0f, 30.0f);
  graphic->FileName = picture(u"red.png", 40, 20, RGB(255, 0, 0));
  graphic->Data.Guid = u"{fitted}";
  auto small = Add<VXPrintTemplateContainerGraphic>(80.0f, 10.0f, 60.0f, 30.0f);
  small->FileName = picture(u"grey.png", 40, 20, RGB(128, 128, 128));
  small->Data.Guid = u"{small}";
  small->ImageData.Flags = VXPrintTemplateContainerImageBase::eImageDontGrow;
  small->ImageData.Align = VXPrintTemplateContainer::eAlignLeft | VXPrintTemplateContainer::eAlignTop;
  auto file = Add<VXPrintTemplateContainerFile>(150.0f, 10.0f, 40.0f, 40.0f);
  file->FileId = 7;
  file->Data.Guid = u"{file}";
  const CString filePicture = picture(u"green.png", 20, 20, RGB(0, 255, 0));
  // Overlays: 20 x 20 centred in 60 x 40; a metafile's 19 x 19 square (as
  // its bounds measure it) centred in 50 x 40; 20 x 20 tiles with a 4 x 4
  // cyan corner in 50 x 40.
  auto overlay = [&](float x, float y, float w, float h, const CString& name, int align, const char16_t* guid) {
    auto r = Add<VXPrintTemplateContainerRect>(x, y, w, h);
    r->Data.Guid = guid;
    r->Data.Overlay.Type = SPrintOverlay::eOverlay;
    r->Data.Overlay.Align = align;
    r->Data.Overlay.FileName = name;
  };
  overlay(10.0f, 50.0f, 60.0f, 40.0f, picture(u"magenta.png", 20, 20, RGB(255, 0, 255)), SPrintOverlay::eAlignCenter,
          u"{centred}");
  testsupport::EmfBytes emf(20, 20);
  emf.Brush(1, RGB(255, 255, 0)).Select(1).Select(0x80000000u | NULL_PEN).Polygon16({{0, 0}, {19, 0}, {19, 19}, {0, 19}});
  const auto& bytes = emf.Finish();
  std::ofstream(m_folder.Posix("square.emf"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  overlay(80.0f, 50.0f, 50.0f, 40.0f, m_folder.Win(u"square.emf").c_str(), SPrintOverlay::eAlignCenter, u"{metafile}");
  VXPIP tile;
  ASSERT_TRUE(tile.Create(20, 20, 24, RGB(255, 0, 0)));
  {
    VXPIPDC dc(&tile, nullptr, true);
    dc.FillSolidRect(0, 0, 4, 4, RGB(0, 255, 255));
    dc.Update();
  }
  const CString tiles = m_folder.Win(u"tile.png").c_str();
  ASSERT_TRUE(tile.Save(tiles, VXPIP::eFormatPNG, false, 100, 0.0, false));
  overlay(140.0f, 55.0f, 50.0f, 40.0f, tiles, SPrintOverlay::eAlignTile, u"{tiles}");

  struct Covered {
    CRect rect;  // on the page at scale 1
    RenderDCPixel colour;
  };
  const std::vector<Covered> covered = {
      {CRect(10, 10, 70, 40), red},      {CRect(80, 10, 120, 30), grey},   {CRect(150, 10, 190, 50), green},
      {CRect(30, 60, 50, 80), magenta},  {CRect(95, 60, 114, 79), yellow},
  };
  struct Case {
    const char* name;
    std::function<void(VXPERenderContext&)> build;
    int width, height;
    double scale;
    CPoint origin;  // of the page on the canvas
  };
  const std::vector<Case> cases = {
      {"half scale", [](VXPERenderContext& c) { c.FitMode = VXPERenderContext::eFitScale; c.Scale = 0.5; }, 200, 100,
       0.5, {0, 0}},
      {"double scale", [](VXPERenderContext& c) { c.FitMode = VXPERenderContext::eFitScale; c.Scale = 2.0; }, 400, 200,
       2.0, {0, 0}},
      {"fitted into a render rectangle", [](VXPERenderContext& c) { c.RenderRect = CRect(20, 10, 320, 160); }, 340,
       170, 1.5, {20, 10}},
      {"half scale centred on paper",
       [](VXPERenderContext& c) {
         c.Target = VXPERenderContext::eTargetPrinter;
         c.FitMode = VXPERenderContext::eFitScale;
         c.Scale = 0.5;
       },
       300, 200, 0.5, {100, 75}},
      {"scale 1", [](VXPERenderContext& c) { c.FitMode = VXPERenderContext::eFitScale; }, 200, 100, 1.0, {0, 0}},
  };
  // One engine for all: what its cache keeps from one scale serves the next.
  RenderDCFileEngine engine(m_doc.document, filePicture);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VXPERenderContext context(nullptr);
    context.Target = VXPERenderContext::eTargetImageFiles;
    c.build(context);
    auto x = [&](int v) { return c.origin.x + static_cast<int>(std::lround(v * c.scale)); };
    auto y = [&](int v) { return c.origin.y + static_cast<int>(std::lround(v * c.scale)); };
    std::vector<CPoint> points;
    std::vector<RenderDCPixel> expected;
    for (const Covered& p : covered) {
      const int left = x(p.rect.left), top = y(p.rect.top), right = x(p.rect.right), bottom = y(p.rect.bottom);
      const int mx = (left + right) / 2, my = (top + bottom) / 2;
      // Inside each edge the picture, outside it the page, a pixel either way
      // left for rounding.
      for (const CPoint in : {CPoint(left + 1, my), CPoint(right - 2, my), CPoint(mx, top + 1), CPoint(mx, bottom - 2)}) {
        points.push_back(in);
        expected.push_back(p.colour);
      }
      for (const CPoint out : {CPoint(left - 2, my), CPoint(right + 1, my), CPoint(mx, top - 2), CPoint(mx, bottom + 1)}) {
        points.push_back(out);
        expected.push_back(blue);
      }
    }
    // The tiles' corners every 20 page pixels, red just before each.
    for (const int tx : {140, 160, 180})
      for (const int ty : {55, 75}) {
        points.push_back(CPoint(x(tx), y(ty)));
        expected.push_back(cyan);
        points.push_back(CPoint(x(tx) - 1, y(ty) + static_cast<int>(std::lround(8 * c.scale))));
        expected.push_back(tx == 140 ? blue : red);
      }
    const auto pixels = Draw(context, c.width, c.height, points, &engine);
    EXPECT_TRUE(m_pageResult);
    for (size_t i = 0; i < pixels.size(); ++i)
      EXPECT_TRUE(RenderDCNear(pixels[i], expected[i], 40))
          << "at (" << points[i].x << ", " << points[i].y << "): " << pixels[i] << ", expected " << expected[i];
  }
}

// transicc's colour of sRGB's in the profile, perceptual.
RenderDCPixel RenderDCTransicc(const testsupport::TestFolder& folder, const std::string& profile, COLORREF c) {
  folder.Write("colour.txt", std::to_string(GetRValue(c)) + " " + std::to_string(GetGValue(c)) + " " +
                                 std::to_string(GetBValue(c)) + "\n");
  std::istringstream out(
      testsupport::ToolOutput({"transicc", "-n", "-s", "-t0", "-i*sRGB", "-o" + profile}, folder.Posix("colour.txt")));
  double r = -1, g = -1, b = -1;
  out >> r >> g >> b;
  return {static_cast<int>(std::lround(r)), static_cast<int>(std::lround(g)), static_cast<int>(std::lround(b))};
}

TEST_F(RenderDC, AColourManagedPageDrawsItsDirectTextsThroughTheOutputProfile) {
  // Texts drawn straight on the device go through its profile; the page
  // image (background, fills) is copied as it was drawn; a profile that
  // does not load is logged and leaves the colours alone.
  m_doc.document->Props.Unit = ePrintUnitPixel;
  m_doc.document->Props.Width = 200.0f;
  m_doc.document->Props.Height = 100.0f;
  const std::string clay = "/usr/share/color/argyll/ref/ClayRGB1998.icm";
  const COLORREF ink = RGB(200, 100, 50);
  const RenderDCPixel asked = RenderDCRgb(ink), managed = RenderDCTransicc(m_folder, clay, ink);
  ASSERT_FALSE(RenderDCNear(asked, managed, 3)) << "the profile changes the colour";
  auto text = Add<VXPrintTemplateContainerText>(10.0f, 10.0f, 120.0f, 60.0f);
  text->TextData.Content = u"\u2588\u2588\u2588";  // full blocks: solid ink
  text->TextData.FontSize = 30.0f;
  text->TextData.Color = u"#c86432";
  auto fill = Add<VXPrintTemplateContainerRect>(150.0f, 10.0f, 40.0f, 40.0f);
  fill->Data.Fill.Type = SPrintFill::eSolid;
  fill->Data.Fill.Color = u"#c86432";
  struct Case {
    const char* name;
    DWORD flags;
    std::u16string profile;
    RenderDCPixel text;
    bool warned;
  };
  const std::u16string missing = m_folder.Win(u"missing.icc");
  for (const Case& c : {Case{"managed", VXPERenderContext::eFlagColorManaged, *plat::ToWindowsPath(clay), managed, false},
                        Case{"not managed", 0, *plat::ToWindowsPath(clay), asked, false},
                        Case{"a profile that does not load", VXPERenderContext::eFlagColorManaged, missing, asked,
                             true}}) {
    SCOPED_TRACE(c.name);
    CTZLLogfile log;
    const std::u16string logFile = m_folder.Win(u"render.log");
    ASSERT_TRUE(log.Open(logFile, 10));
    VXPrintEngine engine(&log, m_doc.document);
    VXPERenderContext context(nullptr);
    context.Target = VXPERenderContext::eTargetImageFiles;
    context.FitMode = VXPERenderContext::eFitScale;
    context.Flags = c.flags;
    context.ColorProfile = VXPERenderContext::eProfileCustom;
    context.CustomProfile = c.profile.c_str();
    Draw(context, 200, 100, {}, &engine);
    ASSERT_EQ(m_drawn.size(), 1u);
    EXPECT_FALSE(m_drawn[0].pageImage);
    // The middle of the first block.
    CRect ink;
    for (int y = 10; y < 70; ++y)
      for (int x = 10; x < 130; ++x)
        if (RenderDCNear(At(x, y), asked, 3) || RenderDCNear(At(x, y), managed, 3)) ink.UnionRect(ink, CRect(x, y, x + 1, y + 1));
    ASSERT_FALSE(ink.IsRectEmpty());
    EXPECT_TRUE(RenderDCNear(At(ink.left + 4, ink.CenterPoint().y), c.text, 2)) << At(ink.left + 4, ink.CenterPoint().y);
    EXPECT_EQ(At(170, 30), asked);                  // the page image's fill as drawn
    EXPECT_EQ(At(100, 90), (RenderDCPixel{0, 0, 200}));  // and its background
    log.Close();
    std::ifstream in(m_folder.Posix("render.log"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string logged = CTZLLogfile::TextOfFile(bytes);
    EXPECT_EQ(logged.find("Failed to load color profile '" + m_folder.Posix("missing.icc") + "': [2] ") !=
                  std::string::npos,
              c.warned)
        << logged;
  }
}

// An engine whose variables fail with an exception, as a damaged catalogue
// might make them.
class RenderDCThrowingEngine : public VXPrintEngine {
 public:
  using VXPrintEngine::VXPrintEngine;
  bool ExpandVariables(const CString& text, CString& out, bool skipUnknown, bool xmlEscape) override {
    if (text == u"[[throw]]") throw std::runtime_error("variables failed");
    return VXPrintEngine::ExpandVariables(text, out, skipUnknown, xmlEscape);
  }
};

TEST_F(RenderDC, APageThatFailsMakesTheRenderFalseAndGivesTheDeviceBack) {
  auto t = Add<VXPrintTemplateContainerText>(0.1f, 0.1f, 1.0f, 0.5f);
  for (const bool throws : {false, true}) {
    SCOPED_TRACE(throws);
    t->TextData.Content = throws ? u"[[throw]]" : u"fine";
    RenderDCThrowingEngine engine(nullptr, m_doc.document);
    ASSERT_TRUE(engine.CreateLayout({}, true));
    VXPIP canvas;
    ASSERT_TRUE(canvas.Create(192, 96, 24, RGB(255, 255, 255)));
    VXPIPDC dc(&canvas, nullptr, true);
    VXPERenderContext context(nullptr);
    context.Target = VXPERenderContext::eTargetImageFiles;
    context.Resolution = CSize(96, 96);
    context.DC = &dc;
    EXPECT_EQ(engine.Render(&context), !throws);
    EXPECT_EQ(context.DC, &dc);
    context.DC = nullptr;
  }
}

}  // namespace
