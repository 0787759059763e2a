// The render base: its lengths, page geometry and markup units as one table
// of the cases the base must meet; the page it takes from a device; images
// drawn onto memory DCs over page images (opaque, half transparent, through
// a mask file the test writes, centred with an offset, and through the
// composition of a device that cannot blend), read back as PNG pixels;
// markup drawn and markup that does not parse; and the overlap test.
#include <gtest/gtest.h>

#include <functional>

#include "gdi/AfxGdi.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/printing/VXPERenderBase.h"
#include "src/app/printing/VXPERenderContext.h"
#include "src/app/printing/VXPrintEngine.h"
#include "src/app/printing/VXPrintPage.h"
#include "src/app/printing/VXPrintTemplateContainerImageBase.h"
#include "src/app/printing/VXPrintTemplateContainerRect.h"
#include "src/app/printing/VXPrintTemplateContainerText.h"
#include "src/app/tests/printing/PrintingTestSupport.h"
#include "testsupport/TestFolder.h"
#include "win32/FileApi.h"
#include "win32/Gdi.h"

namespace {

// A back-end that draws nothing of its own: the base's operations under test.
class RenderBaseProbe : public VXPERenderBase {
 public:
  using VXPERenderBase::VXPERenderBase;
  // The back-end's two hooks report success and do nothing. The tests call BeginRender, DrawImage,
  // RenderMarkup, LoadMask and the conversions themselves, so what lands on the page comes from
  // the base alone.
  bool RenderPage(VXPERenderContext*, const std::shared_ptr<VXPrintPage>&) override { return true; }
  bool FinishRender(VXPERenderContext*) override { return true; }
  // Sets the base's own m_pageDC, not the fixture's member of the same name. Null takes the page
  // image away again, which the test of the device that cannot blend relies on.
  void SetPageImageDC(VXPIPDC* dc) { m_pageDC = dc; }
};

// A picture of one colour, optionally saved as a PNG file.
VXPIP RenderBasePicture(int width, int height, COLORREF colour) {
  // 24 bits a pixel leave no room for an alpha channel, so what shows through such a picture comes
  // from the container's opacity or mask. The mask loading test adds alpha with FillAlphaMask.
  VXPIP picture;
  picture.Create(width, height, 24, colour);
  return picture;
}

// -1 lies outside the 0 to 255 of a colour channel and marks a pixel that could not be read. The
// colours expected in these tests each have a channel of 127 or more, so an unread pixel matches
// none of them.
struct RenderBasePixel {
  int r = -1, g = -1, b = -1;
};
// Lets the failure messages print the pixel that was found, as in "half (255,90,90)".
std::ostream& operator<<(std::ostream& os, const RenderBasePixel& p) {
  return os << "(" << p.r << "," << p.g << "," << p.b << ")";
}
// Each channel may be off by 3, because blending and rounding need not hit the exact value: red at
// half opacity over white gives 127.5 in green and blue, and 127 and 128 both pass for the
// expected 128.
bool RenderBaseNear(const RenderBasePixel& p, int r, int g, int b) {
  return std::abs(p.r - r) <= 3 && std::abs(p.g - g) <= 3 && std::abs(p.b - b) <= 3;
}

// A page image drawn on through a memory DC, and a render context over that DC.
class RenderBase : public ::testing::Test {
 protected:
  // Pixels at 96 dpi are the starting point, so the boxes given to DrawImage are device pixels. A
  // test that needs another unit or resolution must set it before BeginOn, since BeginRender
  // derives the markup resolution and the page scale from them.
  void SetUp() override {
    m_doc.document->Props.Unit = ePrintUnitPixel;
    m_context.Resolution = CSize(96, 96);
  }
  // Members are destroyed in reverse order, so m_pageDC is gone before m_context. Without the null
  // the context would still point at it during its own destruction.
  void TearDown() override { m_context.DC = nullptr; }  // the fixture's DC, not the context's

  // Binds the page image (of the colour) and begins a render over it.
  void BeginOn(COLORREF colour, int width = 200, int height = 100) {
    // A fresh picture wipes what an earlier render drew, so a test may call this more than once.
    // The picture must exist before the DC is attached to it, and the context needs the DC before
    // BeginRender, which refuses a null one. A failed ASSERT here leaves only this function: the
    // test that called it goes on.
    m_page = RenderBasePicture(width, height, colour);
    m_pageDC.Attach(&m_page, nullptr, true);
    m_context.DC = &m_pageDC;
    ASSERT_TRUE(m_renderer.BeginRender(&m_context));
  }
  // The guid is part of the key under which the engine caches a container's mask, so containers
  // with different masks in one test get different guids. Left and top alignment puts the picture
  // unscaled in the corner of its box, which keeps the expected coordinates simple.
  std::shared_ptr<VXPrintTemplateContainerImageBase> ImageContainer(const char16_t* guid = u"{image}") {
    auto container = m_doc.Add<VXPrintTemplateContainerImageBase>();
    container->Data.Guid = guid;
    container->ImageData.Align = VXPrintTemplateContainer::eAlignLeft | VXPrintTemplateContainer::eAlignTop;
    return container;
  }
  // The page as a PNG file read back, at the points.
  std::vector<RenderBasePixel> PagePixels(VXPIP& page, VXPIPDC& dc, std::initializer_list<CPoint> points) {
    // The drawing went through the DC while the file is written from the image, so the DC is
    // updated before the save.
    dc.Update();
    const CString file = m_folder.Win(u"page.png").c_str();
    // Each call overwrites the same file, and the pixels are taken from the loaded copy, not from
    // the image in memory.
    EXPECT_TRUE(page.Save(file, VXPIP::eFormatPNG, false, 100, 0.0, false));
    VXPIP read;
    EXPECT_TRUE(read.Load(file));
    std::vector<RenderBasePixel> pixels;
    for (const CPoint& p : points) {
      COLORREF c = COLORREF(0);
      RenderBasePixel pixel;
      // A point that cannot be read keeps its -1 values but still gets an entry, so the index in
      // the result always matches the index in the list of points.
      if (read.GetPixelColor(p, c)) pixel = {GetRValue(c), GetGValue(c), GetBValue(c)};
      pixels.push_back(pixel);
    }
    return pixels;
  }

  // The order of these members matters: the engine is built from the document and the renderer
  // from the engine, and m_page stands before m_pageDC so that the DC goes before the picture it
  // is attached to.
  testsupport::TestFolder m_folder;
  COrvidaApp m_app;
  printtest::OnePage m_doc;
  VXPrintEngine m_engine{nullptr, m_doc.document};
  RenderBaseProbe m_renderer{&m_engine};
  VXPERenderContext m_context{nullptr};
  VXPIP m_page;
  VXPIPDC m_pageDC;
};

TEST_F(RenderBase, LengthsGeometryAndMarkupUnitsAsTheTableSays) {
  // Starts a new render for every case, because the unit and the resolution have to be in place
  // when BeginRender runs.
  auto at = [&](int dpi, int unit) {
    m_doc.document->Props.Unit = unit;
    m_context.Resolution = CSize(dpi, dpi);
    BeginOn(RGB(255, 255, 255));
  };
  // A rectangle as "left,top,right,bottom", so that one string comparison covers all four edges.
  auto text = [](const CRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  };
  // The render rectangle is 200 x 100 only while BeginRender takes the page size, and is emptied
  // afterwards, so the content rectangle must come from the stored size. Margins are left 10, top
  // 5, right 20, bottom 15. Page 2 uses them as they stand: 10, 5, 200 - 20 = 180, 100 - 15 = 85.
  // Page 1 swaps both pairs: 20, 15, 200 - 10 = 190, 100 - 5 = 95.
  auto content = [&](UINT position) {
    m_context.RenderRect = CRect(0, 0, 200, 100);
    at(96, ePrintUnitPixel);
    m_context.RenderRect.SetRectEmpty();
    auto page = std::make_shared<VXPrintPage>();
    page->TemplatePage = m_doc.page;
    page->Position = position;
    m_doc.page->Data.Flags = VXPrintTemplatePage::eFlagMirrorMargins;
    m_doc.page->Data.Margins = {10, 5, 20, 15};
    CRect r;
    m_renderer.GetContentRect(r, *page);
    const CSize size = m_renderer.GetPageSize();
    return text(r) + " of " + std::to_string(size.cx) + "x" + std::to_string(size.cy);
  };
  // The work sits in functions, not in ready values, because all cases share one renderer, context
  // and document: each sets its own state just before it is measured.
  const struct {
    const char* what;
    std::function<std::string()> run;
    std::string expected;
  } cases[] = {
      {"10 cm at 300 dpi",
       [&] {
         // 10 / 2.54 x 300 = 1181.1, which becomes 1181.
         at(300, ePrintUnitCentimetre);
         int cx = 0, cy = 0;
         m_renderer.DocSizeToDevice(10.0f, 10.0f, ePrintUnitCentimetre, cx, cy);
         return std::to_string(cx) + " " + std::to_string(cy);
       },
       "1181 1181"},
      {"(1, 1, 2, 2) in at 96 dpi",
       [&] {
         // The template rectangle is left, top, width, height, while the device rectangle has
         // edges: the right edge is (1 + 2) x 96 = 288.
         at(96, ePrintUnitInch);
         CRect r;
         m_renderer.DocRectToDevice({1, 1, 2, 2}, ePrintUnitInch, r);
         return text(r);
       },
       "96,96,288,288"},
      {"25.4 mm and 72 px at 150 dpi",
       [&] {
         // 25.4 mm is one inch, so the left edge is 150. The width of 72 mm is 425.2 pixels, which
         // puts the right edge at 575. Pixels are not scaled by the resolution and lose their
         // fraction: 72.7 gives 72.
         at(150, ePrintUnitMillimetre);
         CRect r;
         m_renderer.DocRectToDevice({25.4f, 0, 72.0f, 0}, ePrintUnitMillimetre, r);
         CRect p;
         m_renderer.DocRectToDevice({72.7f, 0, 0, 0}, ePrintUnitPixel, p);
         return text(r) + " " + std::to_string(p.left);
       },
       "150,0,575,0 72"},
      {"mirror margins on page 1", [&] { return content(1); }, "20,15,190,95 of 200x100"},
      {"mirror margins on page 2", [&] { return content(2); }, "10,5,180,85 of 200x100"},
      {"FontSize in points at 600 over 96",
       [&] {
         // Points grow by the device resolution over the markup resolution: 12 x 600 / 96 = 75.
         at(600, ePrintUnitInch);
         return printtest::Utf8(m_renderer.ConvertMarkupUnits(u"<TextBlock FontSize='12pt'>x</TextBlock>"));
       },
       "<TextBlock FontSize='75pt'>x</TextBlock>"},
      {"points stay points when the template counts pixels",
       [&] {
         // With a template in pixels the markup resolution is the device's own, so the factor is
         // 600 / 600 and the text stays as it was. The value stands in double quotes here and in
         // single quotes in the case before.
         at(600, ePrintUnitPixel);
         return printtest::Utf8(m_renderer.ConvertMarkupUnits(u"<TextBlock FontSize=\"12pt\"/>"));
       },
       "<TextBlock FontSize=\"12pt\"/>"},
      {"a device-unit list at 300",
       [&] {
         // The suffix asks for bare device units, and the results are rounded up: 1 cm at 300 dpi
         // is 118.1 and becomes 119, 2 mm is 23.6 and becomes 24. One inch and 72 points are both
         // exactly 300. The suffix itself disappears.
         at(300, ePrintUnitInch);
         return printtest::Utf8(m_renderer.ConvertMarkupUnits(u"<Border Margin='1cm,2mm|diu' Padding='1in,72pt|diu'/>"));
       },
       "<Border Margin='119,24' Padding='300,300'/>"},
      {"a device-unit list with a part without unit",
       [&] {
         // A single part without a unit keeps the whole list from being converted: even 1cm stays,
         // and only the bar is dropped.
         at(300, ePrintUnitInch);
         return printtest::Utf8(m_renderer.ConvertMarkupUnits(u"<Border Margin='1cm,0|diu'/>"));
       },
       "<Border Margin='1cm,0diu'/>"},
      {"an apostrophe in a text is no quote",
       [&] {
         // The apostrophe stands between tags, where it must not open a value. Otherwise the 12pt
         // in the text could be converted, or the FontSize after it missed. That one gives 6 x 600
         // / 96 = 37.5, written as 38.
         at(600, ePrintUnitInch);
         return printtest::Utf8(
             m_renderer.ConvertMarkupUnits(u"<TextBlock>Ann's 12pt</TextBlock><Run FontSize='6pt'>b</Run>"));
       },
       "<TextBlock>Ann's 12pt</TextBlock><Run FontSize='38pt'>b</Run>"},
      {"values that hold no length, and an unclosed one",
       [&] {
         // Inline contains the letters of a unit but no number. In red|x only the bar goes. The
         // last value has no closing quote and is copied unchanged, where a closed one would
         // become 25pt.
         at(600, ePrintUnitInch);
         return printtest::Utf8(m_renderer.ConvertMarkupUnits(u"<T A='Inline' B='red|x' C='4pt"));
       },
       "<T A='Inline' B='redx' C='4pt"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.run(), c.expected) << c.what;
}

TEST_F(RenderBase, BeginRenderTakesTheDevicesPageAndTheScaleOfTheTemplateOnIt) {
  // A page of 2 x 1 inches on a device with different resolutions across and down, so that
  // mixed-up axes show. All of it is set before BeginOn, which starts the render.
  m_doc.document->Props.Unit = ePrintUnitInch;
  m_doc.document->Props.PaperId = 0;
  m_doc.document->Props.Width = 2.0f;
  m_doc.document->Props.Height = 1.0f;
  m_context.Resolution = CSize(300, 150);
  // Added before the render begins, to show that BeginRender empties the engine's list and a
  // render starts without the messages of the last one.
  m_engine.AddRenderMessage(u"from the render before");
  BeginOn(RGB(255, 255, 255));
  EXPECT_TRUE(m_engine.GetRenderMessages().empty());
  EXPECT_EQ(m_renderer.GetDeviceResolution(), CSize(300, 150));
  // A template in inches keeps its markup at 96 dpi whatever the device has. The later render in
  // pixels takes over 300 x 150 instead.
  EXPECT_EQ(m_renderer.GetMarkupResolution(), CSize(96, 96));
  // A memory DC's page is the screen's.
  const int width = m_pageDC.GetDeviceCaps(HORZRES), height = m_pageDC.GetDeviceCaps(VERTRES);
  EXPECT_EQ(m_renderer.GetPageSize(), CSize(width, height));
  // The template page in device pixels over the device's page: 2 in x 300 dpi = 600 across and 1
  // in x 150 dpi = 150 down. The divisors are read from the DC because they depend on the machine.
  EXPECT_FLOAT_EQ(m_renderer.GetPageScaleX(), 600.0f / width);
  EXPECT_FLOAT_EQ(m_renderer.GetPageScaleY(), 150.0f / height);
  // A render rectangle gives the page its size; pixels make the markup the device's.
  m_context.RenderRect = CRect(0, 0, 400, 300);
  // The second BeginRender on the same renderer must replace the page size and the markup
  // resolution of the first. It is called directly, as the page is already attached.
  m_doc.document->Props.Unit = ePrintUnitPixel;
  ASSERT_TRUE(m_renderer.BeginRender(&m_context));
  EXPECT_EQ(m_renderer.GetPageSize(), CSize(400, 300));
  EXPECT_EQ(m_renderer.GetMarkupResolution(), CSize(300, 150));
  // No DC, no render.
  m_context.DC = nullptr;
  EXPECT_FALSE(m_renderer.BeginRender(&m_context));
}

TEST_F(RenderBase, ImagesAreDrawnOpaqueHalfTransparentAndThroughAMask) {
  // A mask of a black left half and a white right half.
  VXPIP mask = RenderBasePicture(40, 20, RGB(0, 0, 0));
  {
    // The block ends this DC before the mask is saved, and Update comes first so that the white
    // half is in the picture by then.
    VXPIPDC dc(&mask, nullptr, true);
    dc.FillSolidRect(20, 0, 20, 20, RGB(255, 255, 255));
    dc.Update();
  }
  const CString maskFile = m_folder.Win(u"mask.png").c_str();
  ASSERT_TRUE(mask.Save(maskFile, VXPIP::eFormatPNG, false, 100, 0.0, false));

  BeginOn(RGB(255, 255, 255));
  VXPIP red = RenderBasePicture(40, 20, RGB(255, 0, 0));
  auto opaque = ImageContainer(u"{opaque}");
  auto half = ImageContainer(u"{half}");
  half->ImageData.Opacity = 0.5f;
  auto masked = ImageContainer(u"{masked}");
  // In a mask of this type brightness decides: black hides the image and white lets it through.
  // Stretched over a box of 40 x 20, the border between the halves falls in the middle, at x = 150
  // on the page.
  masked->Data.Mask.Type = SPrintOverlay::eMask;
  masked->Data.Mask.Align = SPrintOverlay::eAlignStretch;
  masked->Data.Mask.FileName = maskFile;
  // The file of this mask does not exist. Drawing must still succeed and show the image as if it
  // had no mask.
  auto unloadable = ImageContainer(u"{unloadable}");
  unloadable->Data.Mask.Type = SPrintOverlay::eMask;
  unloadable->Data.Mask.FileName = m_folder.Win(u"no-such-mask.png").c_str();

  CRect covered;
  // The box is 60 x 30 but the picture only 40 x 20 and not enlarged, so the covered rectangle
  // ends at 50, 30 and not at the edges of the box.
  ASSERT_TRUE(m_renderer.DrawImage(&m_context, red, *opaque, {10, 10, 60, 30}, covered));
  EXPECT_EQ(covered, CRect(10, 10, 50, 30));
  ASSERT_TRUE(m_renderer.DrawImage(&m_context, red, *half, {80, 10, 40, 20}, covered));
  ASSERT_TRUE(m_renderer.DrawImage(&m_context, red, *masked, {130, 10, 40, 20}, covered));
  ASSERT_TRUE(m_renderer.DrawImage(&m_context, red, *unloadable, {10, 60, 40, 20}, covered));
  // (55, 15) lies inside the first box but right of its picture. (135, 20) and (165, 20) lie on
  // either side of the mask's middle at 150. The half transparent red over white gives 255, 127.5,
  // 127.5.
  const auto pixels = PagePixels(m_page, m_pageDC, {{15, 15}, {55, 15}, {5, 5}, {90, 20}, {135, 20}, {165, 20}, {30, 70}});
  EXPECT_TRUE(RenderBaseNear(pixels[0], 255, 0, 0)) << "opaque " << pixels[0];
  EXPECT_TRUE(RenderBaseNear(pixels[1], 255, 255, 255)) << "beside the image " << pixels[1];
  EXPECT_TRUE(RenderBaseNear(pixels[2], 255, 255, 255)) << "outside the box " << pixels[2];
  EXPECT_TRUE(RenderBaseNear(pixels[3], 255, 128, 128)) << "half " << pixels[3];
  EXPECT_TRUE(RenderBaseNear(pixels[4], 255, 255, 255)) << "under the mask's black " << pixels[4];
  EXPECT_TRUE(RenderBaseNear(pixels[5], 255, 0, 0)) << "under the mask's white " << pixels[5];
  EXPECT_TRUE(RenderBaseNear(pixels[6], 255, 0, 0)) << "a mask that does not load " << pixels[6];

  // The masks are the engine's: the one that loaded, and the failure as an empty entry.
  std::shared_ptr<VXPIP> cached;
  // The key is "M", the file name and the container's guid, so the same file used by two
  // containers has two entries. The loaded mask is kept with 8 bits a pixel.
  ASSERT_TRUE(m_engine.ImageCacheGet(u"M" + maskFile + u"{masked}", cached));
  ASSERT_TRUE(cached && cached->HasImage());
  EXPECT_EQ(cached->BPP(), 8);
  // True with a null picture means that the mask was tried and failed, which is different from
  // having no entry. A caller must test the pointer as well as the result.
  ASSERT_TRUE(m_engine.ImageCacheGet(u"M" + unloadable->Data.Mask.FileName + u"{unloadable}", cached));
  EXPECT_EQ(cached, nullptr);
  // A second page takes the mask from the cache, not the file.
  ASSERT_TRUE(DeleteFileW(maskFile.GetString()));
  BeginOn(RGB(255, 255, 255));
  ASSERT_TRUE(m_renderer.DrawImage(&m_context, red, *masked, {130, 10, 40, 20}, covered));
  const auto again = PagePixels(m_page, m_pageDC, {{135, 20}, {165, 20}});
  EXPECT_TRUE(RenderBaseNear(again[0], 255, 255, 255)) << again[0];
  EXPECT_TRUE(RenderBaseNear(again[1], 255, 0, 0)) << again[1];
}

TEST_F(RenderBase, ImagesArePlacedByTheirAlignmentAndOffsetsAndCutToTheBox) {
  BeginOn(RGB(255, 255, 255));
  // The green picture is smaller than each of its boxes and leaves room to align it. The blue one
  // is wider than its box and has to be cut.
  VXPIP green = RenderBasePicture(40, 20, RGB(0, 255, 0));
  VXPIP wide = RenderBasePicture(300, 20, RGB(0, 0, 255));
  auto container = ImageContainer();
  const struct {
    const char* what;
    DWORD align;
    float offset;
    VXPIP* image;
    SPrintRect box;
    CRect covered;
  } cases[] = {
      // 40 narrower than the box, offset 10: (10 + 40) / 2 = 25 in.
      {"centred with an offset", VXPrintTemplateContainer::eAlignCenter | VXPrintTemplateContainer::eAlignTop, 10,
       &green, {20, 0, 80, 20}, CRect(45, 0, 85, 20)},
      {"right and bottom", VXPrintTemplateContainer::eAlignRight | VXPrintTemplateContainer::eAlignBottom, 0, &green,
       {0, 30, 100, 40}, CRect(60, 50, 100, 70)},
      {"no horizontal flag is left", VXPrintTemplateContainer::eAlignMiddle, 0, &green, {0, 30, 100, 40},
       CRect(0, 40, 40, 60)},
      {"wider than the box: cut to it", VXPrintTemplateContainer::eAlignLeft | VXPrintTemplateContainer::eAlignTop, 0,
       &wide, {110, 70, 50, 30}, CRect(110, 70, 160, 90)},
  };
  // All cases draw on one page in places that do not meet, so the pixels can be checked together
  // at the end. Right and bottom: 100 - 40 = 60 and 70 - 20 = 50. Middle: 30 + (40 - 20) / 2 = 40,
  // with x at the left edge. The wide picture keeps its height of 20 but ends at 110 + 50 = 160.
  for (const auto& c : cases) {
    container->ImageData.Align = c.align;
    container->ImageData.OffsetLeft = c.offset;
    CRect covered;
    EXPECT_TRUE(m_renderer.DrawImage(&m_context, *c.image, *container, c.box, covered)) << c.what;
    EXPECT_EQ(covered, c.covered) << c.what;
  }
  // Pairs of points just inside and just outside an edge: 46 and 44 around the left edge at 45,
  // 159 and 161 around the cut at 160. They show that the reported rectangle is also what was
  // painted.
  const auto pixels = PagePixels(m_page, m_pageDC, {{46, 10}, {44, 10}, {159, 80}, {161, 80}});
  EXPECT_TRUE(RenderBaseNear(pixels[0], 0, 255, 0)) << pixels[0];
  EXPECT_TRUE(RenderBaseNear(pixels[1], 255, 255, 255)) << pixels[1];
  EXPECT_TRUE(RenderBaseNear(pixels[2], 0, 0, 255)) << "the cut image " << pixels[2];
  EXPECT_TRUE(RenderBaseNear(pixels[3], 255, 255, 255)) << "past the box " << pixels[3];
}

// A device that cannot blend gets the image blended onto a copy of the page
// image under it: what the page image holds shows through, whatever the DC holds.
TEST_F(RenderBase, ADeviceThatCannotBlendGetsTheImageComposedOverThePageImage) {
  // The page image is blue and the DC drawn on is white, so the colour of a blended pixel tells
  // which of the two lay under the image.
  BeginOn(RGB(0, 0, 255));
  VXPIP shown = RenderBasePicture(200, 100, RGB(255, 255, 255));
  VXPIPDC shownDC(&shown, nullptr, true);
  // Changed after BeginOn and without a new BeginRender: the render began over the page image's
  // DC, but the drawing now goes to this one.
  m_context.DC = &shownDC;
  m_context.SetCannotAlphaBlendForTesting(true);
  m_renderer.SetPageImageDC(&m_pageDC);
  VXPIP red = RenderBasePicture(40, 20, RGB(255, 0, 0));
  auto container = ImageContainer();
  container->ImageData.Opacity = 0.5f;
  CRect covered;
  ASSERT_TRUE(m_renderer.DrawImage(&m_context, red, *container, {10, 10, 40, 20}, covered));
  // A device that blends (or no page image) blends onto what it holds.
  m_context.SetCannotAlphaBlendForTesting(false);
  // The page image is still set here, but a device that can blend does not use it: red at half
  // opacity mixes with the white of the DC and gives 255, 128, 128.
  ASSERT_TRUE(m_renderer.DrawImage(&m_context, red, *container, {60, 10, 40, 20}, covered));
  m_renderer.SetPageImageDC(nullptr);
  m_context.SetCannotAlphaBlendForTesting(true);
  // Without a page image there is nothing to compose over, so the image is blended onto the DC
  // even though the device says it cannot.
  ASSERT_TRUE(m_renderer.DrawImage(&m_context, red, *container, {110, 10, 40, 20}, covered));
  // One point in each of the three images and one beside them. The first is half red and half
  // blue, 128, 0, 127: a trace of the white DC would raise its green.
  const auto pixels = PagePixels(shown, shownDC, {{20, 20}, {70, 20}, {120, 20}, {5, 5}});
  EXPECT_TRUE(RenderBaseNear(pixels[0], 128, 0, 127)) << "composed " << pixels[0];
  EXPECT_TRUE(RenderBaseNear(pixels[1], 255, 128, 128)) << "blended " << pixels[1];
  EXPECT_TRUE(RenderBaseNear(pixels[2], 255, 128, 128)) << "no page image " << pixels[2];
  EXPECT_TRUE(RenderBaseNear(pixels[3], 255, 255, 255)) << pixels[3];
}

TEST_F(RenderBase, MarkupIsDrawnAndMarkupThatDoesNotParseIsReported) {
  BeginOn(RGB(255, 255, 255));
  EXPECT_TRUE(m_renderer.RenderMarkup(&m_context, &m_pageDC, CRect(0, 0, 100, 50),
                                      u"<Border Background='#00FF00'><TextBlock>x</TextBlock></Border>", true));
  // Not a known element, so building it fails. The fixture counts in pixels, which leaves 12pt as
  // it is, and the message can be searched for exactly this text.
  const CString broken = u"<Nonsense Size='12pt'/>";
  const struct {
    const char* what;
    int target;
    int r, g, b;
  } cases[] = {{"the screen shows the error", VXPERenderContext::eTargetScreen, 128, 0, 0},
               {"a printer does not", VXPERenderContext::eTargetPrinter, 255, 255, 255}};
  // Each case gets its own strip, 50 pixels wide, so that the white expected for the printer is
  // not covered by what the screen case drew.
  int x = 100;
  for (const auto& c : cases) {
    m_context.Target = c.target;
    // Only BeginRender and this call empty the list. Without it the second case would find two
    // messages instead of one.
    m_engine.ClearRenderMessages();
    EXPECT_FALSE(m_renderer.RenderMarkup(&m_context, &m_pageDC, CRect(x, 0, x + 50, 50), broken, true)) << c.what;
    ASSERT_EQ(m_engine.GetRenderMessages().size(), 1u) << c.what;
    const std::string message = printtest::Utf8(m_engine.GetRenderMessages()[0]);
    // The message is the reason, a line break and then the markup that failed. A break at position
    // 0 would mean that the reason is missing.
    EXPECT_NE(message.find("\r\n<Nonsense Size='12pt'/>"), std::string::npos) << message;
    EXPECT_GT(message.find("\r\n"), 0u) << "the builder's reason comes first: " << message;
    // A point near the lower left corner of the strip: dark red where the error was drawn, and the
    // page's own white where the failure is only reported.
    const auto pixels = PagePixels(m_page, m_pageDC, {{x + 1, 48}});
    EXPECT_TRUE(RenderBaseNear(pixels[0], c.r, c.g, c.b)) << c.what << " " << pixels[0];
    x += 50;
  }
  // The background of the first markup, near its lower right corner, is still there after both
  // failures.
  const auto drawn = PagePixels(m_page, m_pageDC, {{90, 45}});
  EXPECT_TRUE(RenderBaseNear(drawn[0], 0, 255, 0)) << drawn[0];
}

TEST_F(RenderBase, AContainerIsOverlappedByWhatIsDrawnAboveItThere) {
  // The order of adding is the order of drawing: below, text, top. IsOverlapped looks at what
  // comes after the container asked about.
  auto below = m_doc.Add<VXPrintTemplateContainerRect>(u"below");
  below->Data.Rect = {0, 0, 10, 10};
  auto text = m_doc.Add<VXPrintTemplateContainerText>(u"text");
  auto top = m_doc.Add<VXPrintTemplateContainerRect>(u"top");
  // Built for the same page but not added to it, so it has no place in the drawing order.
  auto stranger = std::make_shared<VXPrintTemplateContainerRect>(m_doc.page);
  const struct {
    const char* what;
    SPrintRect textRect;
    int textBorder;
    SPrintRect topRect;
    const char16_t* topHidden;
    bool expected;
  } cases[] = {
      {"a rectangle above it", {50, 50, 5, 5}, SPrintBorder::eNone, {5, 5, 10, 10}, u"", true},
      {"a plain text above it", {5, 5, 10, 10}, SPrintBorder::eNone, {50, 50, 5, 5}, u"", false},
      {"a text with a border", {5, 5, 10, 10}, SPrintBorder::eSolid, {50, 50, 5, 5}, u"", true},
      {"a plain text covered itself", {5, 5, 10, 10}, SPrintBorder::eNone, {12, 12, 5, 5}, u"", true},
      {"edges that only touch", {10, 0, 5, 5}, SPrintBorder::eSolid, {0, 10, 5, 5}, u"", false},
      {"a hidden rectangle", {50, 50, 5, 5}, SPrintBorder::eNone, {5, 5, 10, 10}, u"true", false},
  };
  // Every field a case depends on is set again each time, since the containers are shared. A plain
  // text does not count by itself, but it does when something covers it: in that case the text
  // reaches from 5 to 15 over the container below, and the top one starts at 12, beyond the
  // container's edge at 10. Edges that meet at 10 share no area.
  for (const auto& c : cases) {
    text->Data.Rect = c.textRect;
    text->Data.Border.Type = c.textBorder;
    top->Data.Rect = c.topRect;
    top->Data.Hidden = c.topHidden;
    EXPECT_EQ(m_renderer.IsOverlapped(below, 1), c.expected) << c.what;
  }
  EXPECT_FALSE(m_renderer.IsOverlapped(top, 1)) << "nothing above the top";
  EXPECT_FALSE(m_renderer.IsOverlapped(stranger, 1)) << "not on the page";
}

TEST_F(RenderBase, MasksAreLoadedForTheirBoxAsGreyPictures) {
  // 80 x 40: a transparent left half, an opaque right half.
  VXPIP picture = RenderBasePicture(80, 40, RGB(200, 100, 50));
  // The colour is the same everywhere and only the alpha differs between the halves, so the values
  // found for the alpha case can come from nothing but that channel.
  ASSERT_TRUE(picture.FillAlphaMask(BYTE(255)));
  ASSERT_TRUE(picture.FillAlphaMask(CRect(0, 0, 40, 40), 0));
  const CString file = m_folder.Win(u"mask.png").c_str();
  ASSERT_TRUE(picture.Save(file, VXPIP::eFormatPNG, false, 100, 0.0, false));
  BeginOn(RGB(255, 255, 255));
  // Gives the result as one string: "false" where no mask came out, otherwise size and bits a
  // pixel. The output picture is new on each call, so nothing is left from the case before.
  auto load = [&](int type, int align, int rotate, CRect box, const CString& path) {
    SPrintOverlay mask;
    mask.Type = type;
    mask.Align = align;
    mask.Rotate = rotate;
    mask.FileName = path;
    VXPIP out;
    if (!m_renderer.LoadMask(&m_context, box, mask, out)) return std::string("false");
    std::string text = std::to_string(out.Width()) + "x" + std::to_string(out.Height()) + " " +
                       std::to_string(out.BPP());
    // Only the alpha case looks at pixels: x = 5 is in the transparent half and x = 80 - 5 = 75 in
    // the opaque one, giving 0 and 255. The picture is grey, so red stands for all channels.
    if (type == SPrintOverlay::eAlpha) {
      COLORREF left = COLORREF(0), right = COLORREF(0);
      out.GetPixelColor(CPoint(5, 5), left);
      out.GetPixelColor(CPoint(out.Width() - 5, 5), right);
      text += " " + std::to_string(GetRValue(left)) + "/" + std::to_string(GetRValue(right));
    }
    return text;
  };
  using O = SPrintOverlay;
  // The size of the box counts, not its position: 10 to 60 by 10 to 40 gives 50 x 30. Fitting does
  // not keep the proportions, so 80 x 40 becomes 40 x 40, while centring cuts instead of scaling.
  // Turning to match happens only where box and picture lie differently: the wide picture turns
  // for 30 x 60 and stays 80 x 40 for the wide box.
  const struct {
    const char* what;
    int type, align, rotate;
    CRect box;
    bool exists;
    std::string expected;
  } cases[] = {
      {"no mask", O::eNone, O::eAlignStretch, O::eRotateNone, CRect(0, 0, 50, 30), true, "false"},
      {"a file that is not there", O::eMask, O::eAlignStretch, O::eRotateNone, CRect(0, 0, 50, 30), false, "false"},
      {"an overlay is no mask", O::eOverlay, O::eAlignStretch, O::eRotateNone, CRect(0, 0, 50, 30), true, "false"},
      {"stretched to the box", O::eMask, O::eAlignStretch, O::eRotateNone, CRect(10, 10, 60, 40), true, "50x30 8"},
      {"fitted: smaller stays", O::eMask, O::eAlignFit, O::eRotateNone, CRect(0, 0, 100, 100), true, "80x40 8"},
      {"fitted: larger to the box", O::eMask, O::eAlignFit, O::eRotateNone, CRect(0, 0, 40, 40), true, "40x40 8"},
      {"centred: cut to the box's width", O::eMask, O::eAlignCenter, O::eRotateNone, CRect(0, 0, 60, 40), true,
       "60x40 8"},
      {"centred: cut both ways", O::eMask, O::eAlignCenter, O::eRotateNone, CRect(0, 0, 60, 20), true, "60x20 8"},
      {"centred: smaller stays", O::eMask, O::eAlignCenter, O::eRotateNone, CRect(0, 0, 100, 50), true, "80x40 8"},
      {"turned to match a tall box", O::eMask, O::eAlignTile, O::eRotateMatch, CRect(0, 0, 30, 60), true, "30x60 8"},
      {"no turn for a wide box", O::eMask, O::eAlignTile, O::eRotateMatch, CRect(0, 0, 60, 30), true, "80x40 8"},
      {"turned clockwise, made small first", O::eMask, O::eAlignTile, O::eRotateCW, CRect(0, 0, 60, 30), true,
       "60x30 8"},
      {"the alpha channel", O::eAlpha, O::eAlignTile, O::eRotateNone, CRect(0, 0, 80, 40), true, "80x40 8 0/255"},
  };
  // A case whose file must not exist gets a name that nothing writes into the folder.
  for (const auto& c : cases)
    EXPECT_EQ(load(c.type, c.align, c.rotate, c.box, c.exists ? file : CString(m_folder.Win(u"none.png").c_str())), c.expected)
        << c.what;
}

}  // namespace
