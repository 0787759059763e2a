// The markup helper's layouts drawn into a memory DC and measured: the page
// with a size is a grid of 300 by 48 over its two rules, shaded top to
// bottom, its image at the left; without a size both placeholders vanish
// and the grid sizes itself; the icon-and-text grid gives the image its
// column, the text alone for image 100, and an unknown image draws nothing
// and takes no room; a text that does not parse draws nothing, is measured
// 0 by 0 and reports the parser's reason; one helper draws each text it is
// given, not one it measured or drew before. Font sizes follow the vertical
// resolution of the window's screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "AppMarkupTestSupport.h"
#include "gdi/WindowPaint.h"
#include "gdi/XTPMarkup.h"
#include "src/app/markup/MarkupHelper.h"
#include "testsupport/FreshProcess.h"
#include "win32/TextConv.h"

namespace {

constexpr LONG kMarkupHelperRedImage = 150;
constexpr LONG kMarkupHelperUnknownImage = 999;

// A red 16 x 16 picture as markup image 150 of the global image manager.
void MarkupHelperRegisterRed() {
  void* bits = nullptr;
  HBITMAP bitmap = appmarkuptest::TopDownDib(nullptr, 16, 16, &bits);
  ASSERT_NE(bitmap, nullptr);
  auto* pixels = static_cast<uint32_t*>(bits);
  for (int i = 0; i < 16 * 16; ++i) pixels[i] = 0xFFFF0000u;
  const UINT id = kMarkupHelperRedImage;
  ASSERT_TRUE(XTPImageManager()->SetIcons(bitmap, &id, 1, CSize(16, 16)));
  DeleteObject(bitmap);
}

bool MarkupHelperNear(uint32_t rgb, uint32_t grey, int tolerance) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int>((rgb >> shift) & 0xFF) - static_cast<int>(grey & 0xFF)) > tolerance) return false;
  }
  return true;
}

}  // namespace

TEST(MarkupHelper, ThePageWithASizeIsAShadedGridOverTwoRules) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(appmarkuptest::StartGui());
  {
    MarkupHelperRegisterRed();
    CMarkupHelper helper;
    const CString page = CMarkupHelper::BuildPageMarkup(u"<Bold>Done</Bold>", kMarkupHelperRedImage, CSize(300, 50));
    EXPECT_EQ(helper.Measure(page, 400), CSize(300, 50));
    appmarkuptest::PixelDC dc(320, 60);
    CString error;
    ASSERT_TRUE(helper.Render(&dc, CRect(0, 0, 300, 50), page, &error)) << plat::ToUtf8(error.view());
    // The brush runs from #efefef at the top to #cccccc at the grid's foot.
    EXPECT_TRUE(MarkupHelperNear(dc.At(1, 1), 0xEF, 3)) << std::hex << dc.At(1, 1);
    EXPECT_TRUE(MarkupHelperNear(dc.At(290, 46), 0xCC, 3)) << std::hex << dc.At(290, 46);
    EXPECT_EQ(dc.At(1, 48), 0x888888u);
    EXPECT_EQ(dc.At(1, 49), 0xEEEEEEu);
    // The image inside its border's padding (8 left, 4 above).
    EXPECT_EQ(dc.At(8, 4), 0xFF0000u);
    EXPECT_EQ(dc.At(23, 19), 0xFF0000u);
    EXPECT_NE(dc.At(7, 4), 0xFF0000u);
    // Nothing past the page.
    EXPECT_EQ(dc.At(310, 20), 0xFFFFFFu);
    EXPECT_EQ(dc.At(20, 55), 0xFFFFFFu);
  }
  plat::ui::StopGui();
}

TEST(MarkupHelper, ThePageWithoutASizeSizesItself) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(appmarkuptest::StartGui());
  {
    MarkupHelperRegisterRed();
    CMarkupHelper helper;
    const CString page = CMarkupHelper::BuildPageMarkup(u"Done", kMarkupHelperRedImage);
    EXPECT_LT(page.Find(u"{g"), 0);
    const CSize size = helper.Measure(page, 400);
    // The image with its padding (8 + 16 + 4), the text with its (4 + 4),
    // well short of the width offered; as high as the image and its
    // padding (4 + 16 + 4), plus the two rules.
    EXPECT_GT(size.cx, 8 + 16 + 4 + 4 + 4);
    EXPECT_LT(size.cx, 150);
    EXPECT_EQ(size.cy, 4 + 16 + 4 + 2);
    EXPECT_EQ(helper.Measure(page, 1000), size);
  }
  plat::ui::StopGui();
}

TEST(MarkupHelper, TheIconAndTextGridGivesTheImageItsColumn) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(appmarkuptest::StartGui());
  {
    MarkupHelperRegisterRed();
    CMarkupHelper helper;
    const CString text = u"Seven files";
    const CSize alone = helper.Measure(CMarkupHelper::BuildIconTextMarkup(text, CMarkupHelper::kNoImage), 1000);
    ASSERT_GT(alone.cx, 6);
    const struct Case {
      const char* what;
      LONG image;
      int moreWidth;  // beyond the text alone
      bool red;       // the image shows inside its padding
    } cases[] = {
        {"image 100 is the text alone", CMarkupHelper::kNoImage, 0, false},
        {"an image takes its column and its padding", kMarkupHelperRedImage, 2 + 16 + 2, true},
        {"an unknown image keeps only its padding", kMarkupHelperUnknownImage, 2 + 2, false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const CString markup = CMarkupHelper::BuildIconTextMarkup(text, c.image);
      const CSize size = helper.Measure(markup, 1000);
      EXPECT_EQ(size.cx, alone.cx + c.moreWidth);
      appmarkuptest::PixelDC dc(200, 40);
      ASSERT_TRUE(helper.Render(&dc, CRect(0, 0, 200, 40), markup));
      EXPECT_EQ(dc.At(2, 2) == 0xFF0000u, c.red);
      EXPECT_EQ(dc.At(17, 17) == 0xFF0000u, c.red);
    }
  }
  plat::ui::StopGui();
}

TEST(MarkupHelper, ATextThatDoesNotParseDrawsNothingAndSaysWhy) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(appmarkuptest::StartGui());
  {
    CMarkupHelper helper;
    for (const char16_t* text : {u"<TextBlock>unclosed", u"<Unknown/>", u"plain words"}) {
      SCOPED_TRACE(plat::ToUtf8(text));
      appmarkuptest::PixelDC dc(100, 30);
      CString error;
      EXPECT_FALSE(helper.Render(&dc, CRect(0, 0, 100, 30), text, &error));
      EXPECT_FALSE(error.IsEmpty());
      EXPECT_FALSE(helper.Render(&dc, CRect(0, 0, 100, 30), text));
      EXPECT_EQ(dc.At(1, 1), 0xFFFFFFu);
      EXPECT_EQ(helper.Measure(text, 100), CSize(0, 0));
    }
  }
  plat::ui::StopGui();
}

// One helper measures and draws text after text: each drawing is of the
// text it is given, whatever the helper measured or drew before it.
TEST(MarkupHelper, AHelperDrawsTheTextItIsGivenNotTheOneBefore) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(appmarkuptest::StartGui());
  {
    MarkupHelperRegisterRed();
    CMarkupHelper helper;
    const CString withImage = CMarkupHelper::BuildIconTextMarkup(u"Seven files", kMarkupHelperRedImage);
    const CString alone = CMarkupHelper::BuildIconTextMarkup(u"Seven files", CMarkupHelper::kNoImage);
    const CSize measured = helper.Measure(withImage, 1000);
    const struct Step {
      const CString* markup;
      bool drawn, red;
    } steps[] = {{&alone, true, false}, {&withImage, true, true}, {nullptr, false, false}, {&withImage, true, true}};
    for (const Step& step : steps) {
      const CString text = step.markup ? *step.markup : CString(u"<TextBlock>unclosed");
      SCOPED_TRACE(plat::ToUtf8(text.view()));
      appmarkuptest::PixelDC dc(200, 40);
      CString error;
      EXPECT_EQ(helper.Render(&dc, CRect(0, 0, 200, 40), text, &error), step.drawn);
      EXPECT_EQ(error.IsEmpty(), step.drawn);
      EXPECT_EQ(dc.At(2, 2) == 0xFF0000u, step.red);
    }
    EXPECT_EQ(helper.Measure(withImage, 1000), measured);
    EXPECT_LT(helper.Measure(alone, 1000).cx, measured.cx);
  }
  plat::ui::StopGui();
}

TEST(MarkupHelper, FontSizesFollowTheScreensVerticalResolution) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(appmarkuptest::StartGui());
  {
    CWnd main;
    ASSERT_TRUE(appmarkuptest::CreateOwner(main));
    AfxSetMainWnd(&main);
    CWnd unmade;
    const struct Case {
      int dpi;
      CWnd* window;
      const char* formatted;
    } cases[] = {
        {96, &main, "12.0pt"},   {144, &main, "18.0pt"},   {96, nullptr, "12.0pt"},
        {144, nullptr, "18.0pt"}, {144, &unmade, "18.0pt"}, {192, &main, "24.0pt"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.dpi);
      plat::gdi::SetScreenResolution(c.dpi);
      EXPECT_EQ(plat::ToUtf8(CMarkupHelper::FormatFontSize(12, c.window).view()), c.formatted);
    }
    plat::gdi::SetScreenResolution(0);
    AfxSetMainWnd(nullptr);
  }
  plat::ui::StopGui();
}
