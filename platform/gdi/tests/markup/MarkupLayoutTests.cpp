// Measuring and drawing markup: each element and attribute as a small text
// whose measured size is what the language's rules give (text sizes taken
// from Pango laying out the same words in the pinned DejaVu Sans), and a
// few pixels of drawn texts: a border's corner with and without radius, a
// bold run wider than a plain one, an image by number, right alignment, a
// gradient, a background inside a margin, a subscript or superscript run
// beside a plain one. The pictures are kept as scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "GdiTestTools.h"
#include "gdi/GdiPlus.h"
#include "gdi/PangoMeasureAnchor.h"
#include "gdi/WindowPaint.h"
#include "gdi/XTPMarkup.h"
#include "testsupport/Scenes.h"
#include "ui/Mouse.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"
#include "win32/ScopeExit.h"
#include "win32/TextConv.h"

namespace {

// The logical size Pango gives the text in DejaVu Sans at the pixel size,
// laid out as the engine lays out (no hinting, no rounding of positions).
CSize MarkupLayoutWitness(const std::u16string& text, double px, bool bold = false, int wrapWidth = -1) {
  // The family is fixed to DejaVu Sans whatever font the markup names, which is why the case with
  // FontFamily='Verdana' is held to the same size as the one that names no font. A wrapWidth of -1
  // stands for text laid out without wrapping.
  const plat::gdi::AnchorTextSize size = plat::gdi::AnchorMeasureText(plat::ToUtf8(text), "DejaVu Sans", px, bold, wrapWidth);
  return CSize(size.width, size.height);
}

// A 16 x 12 picture of one colour under the id, in a manager of the test's own.
void MarkupLayoutImage(CXTPImageManager& images, UINT id, uint32_t pixel, int w = 16, int h = 12) {
  // The helper returns nothing because ASSERT_TRUE can stand only in a function returning void. A
  // failed registration ends the helper and marks the test failed, but the calling test goes on.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
  // The picture has w * h equal pixels, 192 for the default 16 x 12. The cast makes the product a
  // size_t before it is used as the vector's length.
  gditest::WritePixels(dc, bitmap, w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, pixel));
  // One picture is registered under one id. The tests draw it after the bitmap is deleted below,
  // so they depend on the manager holding pixels of its own.
  ASSERT_TRUE(images.SetIcons(bitmap, &id, 1, CSize(w, h)));
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// One row of the size table: a text, the size it must measure, and the width it is offered, which
// is unbounded unless the row gives one.
struct MarkupSizeCase {
  const char16_t* text;
  // A cx of zero switches the width check off, as for italic text, whose width the witness cannot
  // give. The height is compared in every row, so a row of CSize(0, 0) checks the height alone.
  CSize expected;
  int available = INT_MAX;  // width offered
};

// Each row is parsed, measured at its offered width and compared with either a Pango witness or
// plain arithmetic on the lengths in its text. The witnesses are computed first because several
// rows add paddings, margins or other witnesses to them.
TEST(MarkupLayout, MeasuredSizesFollowTheLanguagesRules) {
  // Text that names no FontSize is expected at 11 pixels when it is measured without a DC, so this
  // witness serves the rows without a size.
  const CSize hello = MarkupLayoutWitness(u"Hello", 11);
  const CSize hello20 = MarkupLayoutWitness(u"Hello", 20);
  // A point is 1/72 inch and the layout counts 96 pixels to the inch, so 12pt gives 12 * 96 / 72 =
  // 16 pixels.
  const CSize hello16 = MarkupLayoutWitness(u"Hello", 16);  // 12pt
  const CSize boldHello = MarkupLayoutWitness(u"Hello", 11, true);
  // U+2028 is the Unicode line separator, at which Pango starts a new line, so this is the witness
  // for two lines joined by a LineBreak element.
  const CSize ab = MarkupLayoutWitness(u"a\u2028b", 11);
  // The limit of 60 matches the two wrapping rows: one sets Width='60' and so measures exactly 60
  // wide, the other is offered 60 and measures as wide as its longest line.
  const CSize wrapped = MarkupLayoutWitness(u"aaa bbb ccc ddd", 11, false, 60);
  // This also serves the row whose text has a line break and extra blanks: runs of white space
  // shrink to one blank and those at the ends vanish, so it measures as "Hello World".
  const CSize two = MarkupLayoutWitness(u"Hello World", 11);
  // Four-part lengths go left, top, right, bottom: Padding='3,4,5,6' adds 3 + 5 = 8 across and 4 +
  // 6 = 10 down. In the WrapPanel offered 30, two boxes of 20 do not fit one line, so the second
  // starts a new one with the box of 5: 25 wide and 5 + 7 = 12 high. A 16 x 12 image given Width
  // 32 doubles to 32 x 24, while MaxHeight 6 halves it to 8 x 6. A hidden element keeps its room,
  // a collapsed one gives it up.
  const MarkupSizeCase cases[] = {
      {u"<TextBlock>Hello</TextBlock>", hello},
      {u"<TextBlock FontSize='20'>Hello</TextBlock>", hello20},
      {u"<TextBlock FontSize='12pt'>Hello</TextBlock>", hello16},
      {u"<TextBlock><Run FontSize='20px'>Hello</Run></TextBlock>", hello20},
      {u"<TextBlock><Bold>Hello</Bold></TextBlock>", boldHello},
      {u"<TextBlock FontWeight='Bold'>Hello</TextBlock>", boldHello},
      {u"<TextBlock FontFamily='Verdana'>Hello</TextBlock>", hello},
      {u"<TextBlock>  Hello\r\n  World </TextBlock>", two},
      {u"<TextBlock>Hello <Italic>World</Italic></TextBlock>", CSize(0, two.cy)},  // height only: italic is wider
      {u"<TextBlock FontStyle='Italic'>Hello World</TextBlock>", CSize(0, two.cy)},
      {u"<TextBlock><Span FontSize='20'>Hello</Span></TextBlock>", hello20},
      {u"<TextBlock>a<LineBreak/>b</TextBlock>", ab},
      {u"<TextBlock Padding='3,4,5,6'>Hello</TextBlock>", CSize(hello.cx + 8, hello.cy + 10)},
      {u"<Border Padding='4' BorderThickness='1' Margin='2,3,4,5'><TextBlock>Hello</TextBlock></Border>",
       CSize(hello.cx + 10 + 6, hello.cy + 10 + 8)},
      {u"<Border Margin='10 10 10 10' BorderThickness='1px'><TextBlock>Hello</TextBlock></Border>",
       CSize(hello.cx + 22, hello.cy + 22)},
      {u"<Border Width='50' Height='20'/>", CSize(50, 20)},
      {u"<Border Width='50' MinHeight='7'/>", CSize(50, 7)},
      {u"<Border MinWidth='30' Height='2'/>", CSize(30, 2)},
      {u"<Border MaxWidth='20'><TextBlock>Hello World</TextBlock></Border>", CSize(20, two.cy)},
      {u"<StackPanel><TextBlock>Hello</TextBlock><TextBlock FontSize='20'>Hello</TextBlock></StackPanel>",
       CSize(hello20.cx, hello.cy + hello20.cy)},
      {u"<StackPanel Orientation='Horizontal'><TextBlock>Hello</TextBlock><TextBlock FontSize='20'>Hello</TextBlock></StackPanel>",
       CSize(hello.cx + hello20.cx, hello20.cy)},
      {u"<StackPanel Orientation='Horizontal' Height='30'><Border Width='5'/><Border Width='7' Margin='1'/></StackPanel>",
       CSize(14, 30)},
      {u"<TextBlock TextWrapping='Wrap' Width='60'>aaa bbb ccc ddd</TextBlock>", CSize(60, wrapped.cy)},
      {u"<TextBlock TextWrapping='Wrap'>aaa bbb ccc ddd</TextBlock>", wrapped, 60},
      {u"<Grid><Grid.ColumnDefinitions><ColumnDefinition Width='Auto'/><ColumnDefinition Width='30'/>"
       u"</Grid.ColumnDefinitions><Grid.RowDefinitions><RowDefinition Height='Auto'/><RowDefinition Height='9'/>"
       u"</Grid.RowDefinitions><TextBlock Grid.Column='0' Grid.Row='0'>Hello</TextBlock>"
       u"<Border Grid.Column='1' Grid.Row='1' Width='3' Height='3'/></Grid>",
       CSize(hello.cx + 30, hello.cy + 9)},
      {u"<Grid><Grid.ColumnDefinitions><ColumnDefinition/><ColumnDefinition Width='2*'/></Grid.ColumnDefinitions>"
       u"<Border Width='10' Height='4'/><Border Grid.Column='1' Width='6' Height='5'/></Grid>",
       CSize(16, 5)},
      {u"<Grid><Grid.ColumnDefinitions><ColumnDefinition Width='10'/><ColumnDefinition Width='12'/>"
       u"</Grid.ColumnDefinitions><Border Grid.ColumnSpan='2' Height='4'/></Grid>",
       CSize(22, 4)},
      {u"<Image Source='7'/>", CSize(16, 12)},
      {u"<Image Source='7' Width='32'/>", CSize(32, 24)},
      {u"<Image Source='8'/>", CSize(0, 0)},  // no such picture
      {u"<Rectangle Fill='#808080' Height='1' Margin='0,5,0,5'/>", CSize(0, 11)},
      {u"<Border Visibility='Collapsed' Width='40' Height='40'/>", CSize(0, 0)},
      {u"<StackPanel><Border Visibility='Hidden' Width='40' Height='4'/><Border Width='3' Height='2'/></StackPanel>",
       CSize(40, 6)},
      {u"<Page MaxWidth='25'><Border Width='40' Height='3'/></Page>", CSize(25, 3)},
      {u"<ScrollViewer Height='10'><Border Width='8' Height='40'/></ScrollViewer>", CSize(8, 10)},
      {u"<TextBlock><Hyperlink Tag='x'><Border Width='20' Height='30'/></Hyperlink></TextBlock>", CSize(20, 30)},
      {u"<CheckBox>Hello</CheckBox>", CSize(17 + hello.cx, std::max<LONG>(13, hello.cy))},
      {u"<Border Width='80' Height='8'/>", CSize(50, 8), 50},  // never more than offered
      {u"<WrapPanel><Border Width='20' Height='5'/><Border Width='20' Height='7'/><Border Width='5' Height='3'/></WrapPanel>",
       CSize(25, 12), 30},
      {u"<WrapPanel Width='50'><Border Width='20' Height='5'/><Border Width='20' Height='7'/></WrapPanel>", CSize(50, 7)},
      {u"<Image Source='7' MaxHeight='6'/>", CSize(8, 6)},  // shrunk uniformly
      {u"<Image Source='7' Stretch='None' Width='32'/>", CSize(32, 12)},
  };
  // The manager is declared before the context that points at it, so it is destroyed after it.
  // Only id 7 is registered, which leaves id 8 for the row about a missing picture.
  CXTPImageManager images;
  MarkupLayoutImage(images, 7, gditest::Px(0, 0, 200, 0));
  CXTPMarkupContext context;
  context.SetImageManager(&images);
  for (const auto& c : cases) {
    CXTPMarkupUIElement* element = context.Parse(c.text);
    // Parse returns null for a text it refuses. The message then carries both the text and the
    // parser's own error, since the loop gives no other hint of which row failed.
    ASSERT_NE(element, nullptr) << plat::ToUtf8(c.text) << ": " << plat::ToUtf8(context.GetLastParseError().view());
    // Only the width is limited here; the height stays at the function's default, so rows with an
    // offered width test wrapping and clipping across.
    const CSize size = XTPMarkupMeasureElement(element, c.available);
    if (c.expected.cx) {
      // One pixel of difference is allowed because the expected sizes are sums of text sizes
      // already turned into whole pixels, and the layout may round at another step.
      EXPECT_NEAR(size.cx, c.expected.cx, 1) << plat::ToUtf8(c.text);
    }
    EXPECT_NEAR(size.cy, c.expected.cy, 1) << plat::ToUtf8(c.text);
    // Unlike the checks above this one is exact: measuring must leave on the element the same size
    // it returned, as a parent reads it from there when it arranges its children.
    EXPECT_EQ(element->GetDesiredSize(), size);
    // Parse hands the caller one reference, and giving it back here frees the tree before the next
    // row is parsed.
    element->Release();
  }
}

// Two contexts measure the same texts at a raised screen resolution. Only the one made DPI aware
// may scale, and it must scale box lengths and font sizes by the same factor.
TEST(MarkupLayout, DpiAwareContextsScaleLengthsAndFontSizes) {
  // The scale is the resolution over 96, so 144 gives 1.5. It is set before the contexts exist.
  plat::gdi::SetScreenResolution(144);
  // The resolution is a setting of the whole process, and ASSERT_NE below can leave the test
  // early. The scope exit puts it back on that path too, so later tests do not measure at 144.
  const auto restore = plat::MakeScopeExit([] { plat::gdi::SetScreenResolution(0); });
  CXTPMarkupContext plain, aware;
  aware.SetDpiAware(TRUE);
  // A context that has not asked for scaling keeps to 1.0 even though the screen now reports 144.
  EXPECT_EQ(plain.GetScale(), 1.0);
  EXPECT_EQ(aware.GetScale(), 1.5);
  struct Case {
    CXTPMarkupContext* context;
    const char16_t* text;
    CSize expected;
  };
  // 12pt is 16 pixels at scale 1 and 16 * 1.5 = 24 pixels in the aware context, so the two
  // witnesses are taken at those sizes.
  const CSize text16 = MarkupLayoutWitness(u"Hello", 16), text24 = MarkupLayoutWitness(u"Hello", 24);
  // The margin adds 2 on both sides, so the box is 44 x 24 in the plain context. The aware one
  // scales width, height and margin alike: 44 * 1.5 = 66 and 24 * 1.5 = 36.
  const Case cases[] = {
      {&plain, u"<Border Width='40' Height='20' Margin='2'/>", CSize(44, 24)},
      {&aware, u"<Border Width='40' Height='20' Margin='2'/>", CSize(66, 36)},
      {&plain, u"<TextBlock FontSize='12pt'>Hello</TextBlock>", text16},
      {&aware, u"<TextBlock FontSize='12pt'>Hello</TextBlock>", text24},
  };
  for (const auto& c : cases) {
    CXTPMarkupUIElement* element = c.context->Parse(c.text);
    ASSERT_NE(element, nullptr);
    const CSize size = XTPMarkupMeasureElement(element);
    EXPECT_NEAR(size.cx, c.expected.cx, 1) << plat::ToUtf8(c.text) << (c.context == &aware ? " aware" : "");
    EXPECT_NEAR(size.cy, c.expected.cy, 1) << plat::ToUtf8(c.text) << (c.context == &aware ? " aware" : "");
    element->Release();
  }
}

// A white canvas with the interface font selected (the text's default) a
// text is drawn into, kept as a scene.
class MarkupPixels : public ::testing::Test {
 protected:
  // The ground under each drawing. Tests compare colours through At, which drops the top byte, so
  // the zero given for that byte here does not matter to them.
  static constexpr uint32_t kWhite = gditest::Px(0, 255, 255, 255);
  // Parses the text, draws it over the whole of a white w x h canvas, keeps the picture as a scene
  // and returns the pixels row by row. A text that does not parse gives an empty vector, which
  // callers check before they index into the result.
  std::vector<uint32_t> Draw(const char16_t* text, int w, int h, const char16_t* scene) {
    gditest::Canvas canvas(w, h, kWhite);
    CXTPMarkupUIElement* element = m_context.Parse(text);
    // EXPECT is used because ASSERT cannot stand in a function that returns a value; the line
    // after it does the early return by hand.
    EXPECT_NE(element, nullptr) << plat::ToUtf8(text) << ": " << plat::ToUtf8(m_context.GetLastParseError().view());
    if (!element) return {};
    const RECT rect{0, 0, w, h};
    // The selected font decides the look of text without a font of its own. The previous object is
    // selected again before the canvas goes, as a DC should not end with a foreign object in it.
    HGDIOBJ before = SelectObject(canvas.dc(), GetStockObject(DEFAULT_GUI_FONT));
    XTPMarkupRenderElement(element, canvas.dc(), &rect);
    SelectObject(canvas.dc(), before);
    element->Release();
    std::vector<uint32_t> pixels = canvas.Pixels();
    Gdiplus::Bitmap picture(w, h, Gdiplus::PixelFormat32bppRGB);
    for (int y = 0; y < h; ++y) {
      // The canvas pixels carry no useful alpha, so the top byte is forced to 0xFF and the saved
      // picture is opaque.
      for (int x = 0; x < w; ++x) picture.SetPixel(x, y, Gdiplus::Color(0xFF000000 | pixels[static_cast<size_t>(y) * w + x]));
    }
    Gdiplus::SaveAsPngForTesting(picture, testsupport::SceneFile(m_folder, scene));
    // At and InkColumns index with the width of the latest drawing. A test that draws pictures of
    // different widths must therefore finish reading one before it draws the next.
    m_width = w;
    return pixels;
  }
  // Returns the colour as 0xRRGGBB. The index is y * width + x, so (39, 19) in a 40 x 20 picture
  // is 19 * 40 + 39 = 799, the last pixel. Coordinates are not checked against the picture.
  uint32_t At(const std::vector<uint32_t>& p, int x, int y) const { return p[static_cast<size_t>(y) * m_width + x] & 0xFFFFFF; }
  // The columns that hold a pixel darker than light grey.
  std::pair<int, int> InkColumns(const std::vector<uint32_t>& p, int h) const {
    // The starting values lie outside the picture, so a blank one returns {m_width, -1}. Tests
    // that subtract the two first make sure that the last is not before the first.
    int first = m_width, last = -1;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < m_width; ++x) {
        // Only the lowest byte, blue, is looked at. Black and red ink count, pure blue does not,
        // which is why the test with blue links uses MarkupLayoutLongestRow instead.
        if ((At(p, x, y) & 0xFF) < 0xC0) first = std::min(first, x), last = std::max(last, x);
      }
    }
    return {first, last};
  }
  // Draw parses with this context, so an image manager set on it by a test applies to that test's
  // drawings. It outlives the locals of the test body, so a test that lends it a local manager
  // takes that back at its end.
  CXTPMarkupContext m_context;
  testsupport::TestFolder m_folder;
  int m_width = 0;
};

// The same border is drawn with square and with rounded corners, and the corner pixel tells the
// two apart: filled in the first, left white in the second.
TEST_F(MarkupPixels, BordersFillTheirCornersUnlessRounded) {
  const auto square = Draw(u"<Border BorderBrush='Red' BorderThickness='2' Background='#0000ff'/>", 40, 20, u"markup-border.png");
  ASSERT_FALSE(square.empty());
  EXPECT_EQ(At(square, 0, 0), 0xFF0000u);
  // A thickness of 2 covers columns and rows 0 and 1, so (1, 1) is still frame and (2, 2) is the
  // first pixel of the background.
  EXPECT_EQ(At(square, 1, 1), 0xFF0000u);
  EXPECT_EQ(At(square, 39, 19), 0xFF0000u);
  EXPECT_EQ(At(square, 2, 2), 0x0000FFu);
  EXPECT_EQ(At(square, 20, 10), 0x0000FFu);
  const auto round = Draw(u"<Border BorderBrush='Red' BorderThickness='2' CornerRadius='8' Background='#0000ff'/>", 40, 20,
                          u"markup-border-round.png");
  ASSERT_FALSE(round.empty());
  EXPECT_EQ(At(round, 0, 0), 0xFFFFFFu);  // outside the curve
  // The middle of the top edge and of the left edge lie outside the reach of a radius of 8, so the
  // frame is straight and fully red there.
  EXPECT_EQ(At(round, 20, 0), 0xFF0000u);
  EXPECT_EQ(At(round, 0, 10), 0xFF0000u);
  EXPECT_EQ(At(round, 20, 10), 0x0000FFu);
}

// Bold is checked twice: against the plain run, so that it really differs, and against Pango's
// width for bold, so that it is the right face and not just a wider one.
TEST_F(MarkupPixels, ABoldRunIsWiderThanAPlainOne) {
  // The canvas of 200 columns is wide enough that neither text is cut, which would make both end
  // at the same column.
  const auto plain = Draw(u"<TextBlock FontSize='16'>WWWWWW</TextBlock>", 200, 24, u"markup-plain.png");
  const auto bold = Draw(u"<TextBlock FontSize='16'><Bold>WWWWWW</Bold></TextBlock>", 200, 24, u"markup-bold.png");
  ASSERT_FALSE(plain.empty());
  ASSERT_FALSE(bold.empty());
  const auto [p0, p1] = InkColumns(plain, 24);
  const auto [b0, b1] = InkColumns(bold, 24);
  // Without ink InkColumns gives 200 and -1, and the difference compared below would be negative
  // and easy to exceed.
  ASSERT_GE(p1, p0);
  EXPECT_GT(b1 - b0, p1 - p0 + 4);
  const int expected = MarkupLayoutWitness(u"WWWWWW", 16, true).cx;
  // The text starts at column 0, so the last ink column plus one is about its width. Two pixels
  // are allowed for the blank space a letter has at its side.
  EXPECT_NEAR(b1 + 1, expected, 2);
}

TEST_F(MarkupPixels, ImagesComeByNumberFromTheContextsManager) {
  CXTPImageManager images;
  // The picture is 4 x 4 and the padding moves it by 10, so it covers columns and rows 10 to 13.
  // That is why 11 and 13 are green while 9 and 14 are white.
  MarkupLayoutImage(images, 5, gditest::Px(0, 0, 200, 0), 4, 4);
  // The context keeps pointing at this local manager while the fixture lives longer than it, so it
  // is taken away again before the test ends.
  m_context.SetImageManager(&images);
  const auto p = Draw(u"<Border Padding='10,10,0,0' HorizontalAlignment='Left' VerticalAlignment='Top'><Image Source='5'/></Border>",
                      30, 30, u"markup-image.png");
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(At(p, 11, 11), 0x00C800u);
  EXPECT_EQ(At(p, 13, 13), 0x00C800u);
  EXPECT_EQ(At(p, 14, 14), 0xFFFFFFu);
  EXPECT_EQ(At(p, 9, 9), 0xFFFFFFu);
  // Without its own manager the context takes the program's.
  m_context.SetImageManager(nullptr);
  // The program's manager gets the same id in red. A context that still drew from the former
  // manager would show green, so the colour tells which manager was asked.
  MarkupLayoutImage(*XTPImageManager(), 5, gditest::Px(0, 200, 0, 0), 4, 4);
  const auto global = Draw(u"<Image Source='5' HorizontalAlignment='Left' VerticalAlignment='Top'/>", 10, 10, u"markup-image-global.png");
  EXPECT_EQ(At(global, 1, 1), 0xC80000u);
  // The program's manager is shared by the whole process, so its picture is removed again and
  // cannot turn up in another test that uses the number 5.
  XTPImageManager()->RemoveAll();
}

// Another manager's pictures under their own ids, over this one's of the
// same id, staying when the other manager lets its pictures go.
TEST_F(MarkupPixels, AManagerTakesAnothersPicturesUnderTheirIds) {
  CXTPImageManager own, other;
  // A manager without pictures answers 0, the same value it gives below when no id lies under the
  // limit.
  EXPECT_EQ(own.GetLastImageId(), 0u);
  // Both managers hold a picture 5 in different colours, so the copy has one id to replace, one to
  // add (7) and one to leave alone (9).
  MarkupLayoutImage(own, 5, gditest::Px(0, 200, 0, 0), 4, 4);
  MarkupLayoutImage(own, 9, gditest::Px(0, 200, 0, 0), 4, 4);
  MarkupLayoutImage(other, 5, gditest::Px(0, 0, 200, 0), 4, 4);
  // The width of 6 differs from that of the other pictures, so the size read back from the first
  // manager proves that this very picture arrived.
  MarkupLayoutImage(other, 7, gditest::Px(0, 0, 0, 200), 6, 4);
  EXPECT_EQ(other.GetLastImageId(), 7u);
  own.AddImages(other);
  // Adding a manager to itself reads and writes the same collection. It must end and change
  // nothing, which the ids and colours checked below confirm.
  own.AddImages(own);
  // The source is emptied before anything is checked, so what the first manager still shows cannot
  // depend on the source keeping its pictures.
  other.RemoveAll();
  EXPECT_EQ(own.GetLastImageId(), 9u);
  // With a limit, ids above it are passed over: under 8 the id 9 does not count and 7 is the
  // highest left. Under 4 there is none, as the lowest id is 5, and the answer is 0.
  EXPECT_EQ(own.GetLastImageId(8), 7u);
  EXPECT_EQ(own.GetLastImageId(4), 0u);
  EXPECT_EQ(own.GetImageSize(7), CSize(6, 4));
  m_context.SetImageManager(&own);
  // Picture 5 must be green, the other manager's, and no longer red; 7 is the added blue one; 9
  // keeps the red it had from the start.
  const struct {
    UINT id;
    uint32_t colour;
  } cases[] = {{5, 0x00C800u}, {7, 0x0000C8u}, {9, 0xC80000u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    CString text;
    text.Format(u"<Image Source='%u' HorizontalAlignment='Left' VerticalAlignment='Top'/>", c.id);
    const auto p = Draw(text.GetString(), 10, 10, u"markup-image-added.png");
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(At(p, 1, 1), c.colour);
  }
  // The manager is a local and dies at the end of this body, before the fixture's context does, so
  // the context must not keep its address.
  m_context.SetImageManager(nullptr);
}

// A picture is written to the test folder and read back through a file URL, measured and drawn.
// Sources that lead nowhere must still parse and simply take no room.
TEST_F(MarkupPixels, ImagesComeFromLocalFilesByTheirUrl) {
  // The sides differ so that a swap of width and height would show. The red of 220 is 0xDC, the
  // value looked for in the drawing.
  Gdiplus::Bitmap red(6, 5, Gdiplus::PixelFormat32bppARGB);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 6; ++x) red.SetPixel(x, y, Gdiplus::Color(255, 220, 0, 0));
  }
  const std::u16string file = m_folder.Win(u"picture.png");
  ASSERT_EQ(Gdiplus::SaveAsPngForTesting(red, file), Gdiplus::Ok);
  // The Windows path is put straight after two slashes, the form this test requires to work, with
  // the drive letter where a host name would stand in a usual URL.
  std::u16string url = u"file://" + file;
  for (char16_t& c : url) {
    // The folder's path has backslashes, while a URL separates its parts with slashes.
    if (c == u'\\') c = u'/';
  }
  const std::u16string text = u"<Image HorizontalAlignment='Left' VerticalAlignment='Top' Source='" + url + u"'/>";
  CXTPMarkupUIElement* element = m_context.Parse(text.c_str());
  ASSERT_NE(element, nullptr) << plat::ToUtf8(m_context.GetLastParseError().view());
  // The size is compared exactly: an image without a width or height takes the file's own pixels,
  // with no text and so no rounding involved.
  EXPECT_EQ(XTPMarkupMeasureElement(element), CSize(6, 5));
  element->Release();
  const auto p = Draw(text.c_str(), 10, 10, u"markup-image-file.png");
  // The last pixel of the 6 x 5 picture is (5, 4), and (6, 5) is the first one past its corner.
  // Red there and white here show that it is drawn unscaled at the top left.
  EXPECT_EQ(At(p, 5, 4), 0xDC0000u);
  EXPECT_EQ(At(p, 6, 5), 0xFFFFFFu);
  // A file that is not there, and no source at all, show nothing.
  for (const char16_t* none : {u"<Image Source='file://C:/no/such/picture.png'/>", u"<Image Source=''/>"}) {
    element = m_context.Parse(none);
    ASSERT_NE(element, nullptr) << plat::ToUtf8(none);
    // A missing file is no parse error: the element exists and measures nothing, so the page
    // around it can still be laid out.
    EXPECT_EQ(XTPMarkupMeasureElement(element), CSize(0, 0));
    element->Release();
  }
}

// Two ways to the right edge are tried: the block itself moved right, and a block of full width
// with its line moved right inside.
TEST_F(MarkupPixels, RightAlignedTextEndsAtTheRightEdge) {
  const auto p = Draw(u"<TextBlock HorizontalAlignment='Right' Foreground='#000000'>Hello</TextBlock>", 100, 16, u"markup-right.png");
  ASSERT_FALSE(p.empty());
  const auto [first, last] = InkColumns(p, 16);
  // Draw selects the GUI font, in which text without a size comes out at 11 pixels, so this
  // witness gives the width the first ink column is reckoned from.
  const int width = MarkupLayoutWitness(u"Hello", 11).cx;
  EXPECT_NEAR(first, 100 - width, 2);
  // The last letter may leave a few blank columns at its side, so ink from column 96 on counts as
  // reaching the edge at 99.
  EXPECT_GE(last, 96);
  const auto centred = Draw(u"<TextBlock TextAlignment='Right'>Hello</TextBlock>", 100, 16, u"markup-textalign.png");
  // This is judged by its last column alone, since the first one has already been checked for a
  // text of the same width.
  EXPECT_GE(InkColumns(centred, 16).second, 96);
}

TEST_F(MarkupPixels, GradientsAndResourceBrushesPaintTheBox) {
  // The gradient runs from top to bottom over 40 rows. Taken at pixel centres, row 1 is about 1.5
  // / 40 of 255, or 10, row 20 about 131 and row 38 about 245, which is where the three bounds
  // below come from.
  const auto p = Draw(u"<Border><Border.Background><LinearGradientBrush StartPoint='0.5,0' EndPoint='0.5,1'>"
                      u"<GradientStop Color='#000000' Offset='0'/><GradientStop Color='#ffffff' Offset='1'/>"
                      u"</LinearGradientBrush></Border.Background></Border>",
                      10, 40, u"markup-gradient.png");
  ASSERT_FALSE(p.empty());
  EXPECT_LT(At(p, 5, 1) & 0xFF, 0x20u);
  EXPECT_GT(At(p, 5, 38) & 0xFF, 0xE0u);
  EXPECT_NEAR(static_cast<int>(At(p, 5, 20) & 0xFF), 0x80, 0x10);
  // The brush is declared once in the page's resources and used by its key, so a green box shows
  // that the name was looked up. The margin of 2 in a 10 x 10 canvas leaves columns and rows 2 to
  // 7.
  const auto r = Draw(u"<Page xmlns='http://schemas.microsoft.com/winfx/2006/xaml/presentation' "
                      u"xmlns:x='http://schemas.microsoft.com/winfx/2006/xaml'><Page.Resources>"
                      u"<SolidColorBrush x:Key='CapBrush' Color='#00ff00'/></Page.Resources>"
                      u"<Border Margin='2' Background='{StaticResource CapBrush}'/></Page>",
                      10, 10, u"markup-resource.png");
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(At(r, 1, 1), 0xFFFFFFu);  // the margin
  EXPECT_EQ(At(r, 2, 2), 0x00FF00u);
  EXPECT_EQ(At(r, 7, 7), 0x00FF00u);
  EXPECT_EQ(At(r, 8, 8), 0xFFFFFFu);
}

// The longest run of dark pixels in any row, against the width of all ink.
std::pair<int, int> MarkupLayoutLongestRow(const std::vector<uint32_t>& p, int w, int h) {
  // The starting values are beyond the picture on either side, as in InkColumns. A picture with no
  // dark pixel gives a run of 0 and an ink width of -w.
  int longest = 0, first = w, last = -1;
  for (int y = 0; y < h; ++y) {
    // The run starts afresh in each row, so dark pixels at the end of one row are not joined to
    // those at the start of the next.
    int run = 0;
    for (int x = 0; x < w; ++x) {
      const uint32_t px = p[static_cast<size_t>(y) * w + x];
      // The three channels are added up and compared with 384, about half of the 765 that white
      // has. Pure blue adds up to 255 and counts as dark.
      const bool dark = ((px >> 16) & 0xFF) + ((px >> 8) & 0xFF) + (px & 0xFF) < 0x180;  // blue links count
      run = dark ? run + 1 : 0;
      longest = std::max(longest, run);
      if (dark) first = std::min(first, x), last = std::max(last, x);
    }
  }
  // The ink width covers both end columns, hence the plus one: ink from column 3 to column 62 is
  // 60 wide.
  return {longest, last - first + 1};
}

TEST_F(MarkupPixels, LongTextsTrimOrWrapInsideTheirBox) {
  // A hostile file name never draws past the cell it sits in.
  const auto trimmed = Draw(u"<Border Width='60' HorizontalAlignment='Left'><TextBlock TextTrimming='CharacterEllipsis'>"
                            u"AVeryLongFileNameWithoutAnyBlanksInIt.jpg</TextBlock></Border>",
                            200, 20, u"markup-trimmed.png");
  ASSERT_FALSE(trimmed.empty());
  // The box ends at column 60, so the last ink column must be 59 or less. The next check wants ink
  // past 40, so that a text trimmed to almost nothing fails too.
  EXPECT_LT(InkColumns(trimmed, 20).second, 60);
  EXPECT_GT(InkColumns(trimmed, 20).second, 40);
  const auto wrapped = Draw(u"<Border Width='60' HorizontalAlignment='Left' VerticalAlignment='Top'>"
                            u"<TextBlock TextWrapping='Wrap'>aaa bbb ccc ddd eee fff</TextBlock></Border>",
                            200, 80, u"markup-wrapped.png");
  ASSERT_FALSE(wrapped.empty());
  EXPECT_LT(InkColumns(wrapped, 80).second, 60);
  // Rows are visited from top to bottom, so the last assignment leaves the lowest row with ink. It
  // stays 0 if there is none, and the check below then fails.
  int lastInkRow = 0;
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 200; ++x) {
      if ((At(wrapped, x, y) & 0xFF) < 0xC0) lastInkRow = y;
    }
  }
  EXPECT_GT(lastInkRow, MarkupLayoutWitness(u"aaa", 11).cy);  // more than one line
}

// A whole page of the kind a program would build is drawn: resources, a scroll viewer, a caption
// with a gradient, a thin rule and a block of links that must wrap. Its parts are then found by
// their colours.
TEST_F(MarkupPixels, AKeywordPanelFlowsItsLinksIntoLinesUnderItsCaption) {
  std::u16string links;
  for (const char16_t* word : {u"Holiday", u"Beach", u"Family", u"Sunset", u"Portugal", u"Summer", u"Boat", u"Harbour"}) {
    links += u"<Hyperlink Tag='kw' Foreground='#202020' Background='#e8e8e8'><Run FontSize='9.00pt'>";
    links += word;
    // The two non-breaking spaces widen the gap but give no place to break. The ordinary blank
    // after them does, so lines can end between two links.
    links += u"</Run></Hyperlink>&#160;&#160; ";
  }
  const std::u16string page =
      u"<Page xmlns:x='http://schemas.microsoft.com/winfx/2006/xaml'><Page.Resources>"
      u"<LinearGradientBrush x:Key='CapBrush' StartPoint='0,0' EndPoint='0,1'><GradientStop Color='#f8f8f8' Offset='0'/>"
      u"<GradientStop Color='#d0d0d0' Offset='1'/></LinearGradientBrush></Page.Resources>"
      u"<ScrollViewer Name='scrollv1' Margin='0' VerticalScrollBarVisibility='Auto'><StackPanel>"
      u"<Border Background='{StaticResource CapBrush}'><TextBlock Foreground='#000000' FontSize='12' Padding='8,4,8,4'>"
      u"<Bold>Keywords</Bold></TextBlock></Border><Border Background='#808080' Height='1px'></Border>"
      u"<TextBlock Cursor='Hand' TextWrapping='Wrap' Padding='4,2,4,2'>" + links + u"</TextBlock>"
      u"</StackPanel></ScrollViewer></Page>";
  const auto p = Draw(page.c_str(), 200, 120, u"markup-keyword-panel.png");
  ASSERT_FALSE(p.empty());
  // The caption's gradient runs light to dark above the rule; the links
  // stand in more than one line below it, inside the panel's width.
  EXPECT_GT(At(p, 190, 1) & 0xFF, At(p, 190, 20) & 0xFF);
  // The rule is found by its exact grey in column 190, to the right of the caption's word. The
  // loop stops at the first match and leaves -1 if the first 60 rows hold none.
  int rule = -1;
  for (int y = 0; y < 60 && rule < 0; ++y) {
    if (At(p, 190, y) == 0x808080u) rule = y;
  }
  // The rule must lie below row 10, which shows that the caption above it took up its text and
  // padding and did not collapse.
  ASSERT_GT(rule, 10);
  int linkRows = 0;
  for (int y = rule + 1; y < 120; ++y) {
    bool grey = false;
    // A row belongs to the links if the links' background shows anywhere in it. Rows between two
    // lines that show none of it are not counted.
    for (int x = 0; x < 200; ++x) grey = grey || At(p, x, y) == 0xE8E8E8u;
    linkRows += grey;
  }
  // The links are set at 9.00pt, and 9 * 96 / 72 = 12 pixels. More rows of background than two
  // such lines have means that the links fill at least three lines.
  const int line = MarkupLayoutWitness(u"Holiday", 12).cy;
  EXPECT_GT(linkRows, line * 2);
  // Draw has already released its own tree, so the page is parsed again to look up the viewer by
  // the name given in the text.
  CXTPMarkupUIElement* element = m_context.Parse(page.c_str());
  ASSERT_NE(element, nullptr);
  EXPECT_NE(dynamic_cast<CXTPMarkupScrollViewer*>(element->FindName(u"scrollv1")), nullptr);
  element->Release();
}

TEST_F(MarkupPixels, DecorationsDrawALineThroughOrUnderTheText) {
  struct Case {
    const char16_t* text;
    // Whether an unbroken line is expected in the drawing, be it under the letters or through
    // them.
    bool line;
  };
  // The letter v has slanted strokes with gaps between them and no level stroke of its own, so a
  // long dark run in one row can only come from a decoration. A Hyperlink is underlined without
  // being told to, and an empty TextDecorations takes that away.
  const Case cases[] = {
      {u"<TextBlock FontSize='20'>vvvvvv</TextBlock>", false},
      {u"<TextBlock FontSize='20'><Run TextDecorations='Strikethrough'>vvvvvv</Run></TextBlock>", true},
      {u"<TextBlock FontSize='20' TextDecorations='Underline'>vvvvvv</TextBlock>", true},
      {u"<TextBlock FontSize='20'><Underline>vvvvvv</Underline></TextBlock>", true},
      {u"<TextBlock FontSize='20'><Hyperlink>vvvvvv</Hyperlink></TextBlock>", true},
      {u"<TextBlock FontSize='20'><Hyperlink TextDecorations=''>vvvvvv</Hyperlink></TextBlock>", false},
  };
  for (const auto& c : cases) {
    const auto p = Draw(c.text, 120, 30, u"markup-decoration.png");
    ASSERT_FALSE(p.empty());
    const auto [longest, ink] = MarkupLayoutLongestRow(p, 120, 30);
    // The run has to reach nine tenths of the ink's width, worked out in whole numbers: for ink 60
    // columns wide it must be 54 or more. Both outcomes are checked, so a line where none belongs
    // fails as well.
    EXPECT_EQ(longest * 10 >= ink * 9, c.line) << plat::ToUtf8(c.text) << ": " << longest << " of " << ink;
  }
}

// Colours and backgrounds are applied line by line after the lines are laid
// out: the lines of a wrapped block of many runs show the backgrounds of its
// alternating runs, and one run that wraps keeps its background on each
// line it reaches.
TEST_F(MarkupPixels, RunsKeepTheirColoursOnEveryLineOfAWrappedBlock) {
  // Forty short runs alternate between red and blue, and one long green run follows. The first
  // part tests many runs on one line, the last a single run spread over several lines.
  std::u16string runs;
  for (int k = 0; k < 40; ++k)
    runs += k % 2 ? u"<Run Background='#0000ff'>bbbb </Run>" : u"<Run Background='#ff0000'>aaaa </Run>";
  runs += u"<Run Background='#00ff00'>cc cc cc cc cc cc cc cc cc cc cc cc cc cc cc cc cc cc cc cc</Run>";
  const std::u16string text = u"<TextBlock FontSize='12' TextWrapping='Wrap'>" + runs + u"</TextBlock>";
  constexpr int kW = 120, kH = 300;
  const auto p = Draw(text.c_str(), kW, kH, u"markup-wrapped-colours.png");
  ASSERT_FALSE(p.empty());
  // The rows of each line's band of colour, by colour.
  const auto rows = [&](uint32_t colour) {
    std::vector<int> out;
    for (int y = 0; y < kH; ++y) {
      bool any = false;
      // One matching pixel is enough for a row, so the search along it ends at the first.
      for (int x = 0; x < kW && !any; ++x) any = At(p, x, y) == colour;
      if (any) out.push_back(y);
    }
    return out;
  };
  const auto bands = [](const std::vector<int>& ys) {
    int count = 0;
    // A new band begins at the first row and wherever a row does not follow directly on the one
    // before: rows 0, 1, 2, 15, 16 make two bands. This counts lines because the backgrounds of
    // neighbouring lines leave rows without the colour between them.
    for (size_t k = 0; k < ys.size(); ++k) count += k == 0 || ys[k] != ys[k - 1] + 1;
    return count;
  };
  const std::vector<int> red = rows(0xFF0000u), blue = rows(0x0000FFu), green = rows(0x00FF00u);
  ASSERT_FALSE(red.empty());
  // Two or three runs fit a line: both colours on every line of them.
  EXPECT_GE(bands(red), 10) << "the runs flow over many lines";
  // Both colours stand on nearly the same lines, but the first or the last line may hold just one
  // of them, so the counts may differ by one.
  EXPECT_LE(std::abs(bands(red) - bands(blue)), 1);
  EXPECT_GE(bands(green), 2) << "the wrapped run keeps its background on each of its lines";
}

// A tree drawn again and again, into other widths and in other fonts, gives
// what a fresh parse gives each time: what the text kept from one drawing
// is only what the next in the same font would build again.
TEST_F(MarkupPixels, ATreeDrawnAgainInOtherWidthsAndFontsMatchesAFreshParse) {
  // The first text is trimmed, so its visible letters depend on the width. The second wraps beside
  // a column sized by its content, so a change of font moves the column and the line breaks
  // together.
  const char16_t* const texts[] = {
      u"<TextBlock TextTrimming='CharacterEllipsis' TextWrapping='NoWrap'>IMG_0001 with a name too long to fit"
      u" <Bold>bold</Bold></TextBlock>",
      u"<Grid><Grid.ColumnDefinitions><ColumnDefinition Width='*'/><ColumnDefinition Width='Auto'/>"
      u"</Grid.ColumnDefinitions><TextBlock TextWrapping='Wrap' TextAlignment='Center'>a centred text that wraps"
      u"</TextBlock><TextBlock Grid.Column='1' Foreground='#ff0000'>4 MB</TextBlock></Grid>",
  };
  LOGFONTW large{};
  // A negative height asks for a character height of 20 pixels, without the extra space a positive
  // one would include.
  large.lfHeight = -20;
  large.lfWeight = FW_BOLD;
  HFONT largeFont = CreateFontIndirectW(&large);
  struct Step {
    int width;
    HGDIOBJ font;
  };
  // The width shrinks, then both width and font change, then the font goes back, and the last step
  // repeats the one before it. A text that keeps too much shows the old width or font in the
  // middle steps.
  const Step steps[] = {{180, GetStockObject(DEFAULT_GUI_FONT)}, {70, GetStockObject(DEFAULT_GUI_FONT)},
                        {180, largeFont},                        {180, GetStockObject(DEFAULT_GUI_FONT)},
                        {180, GetStockObject(DEFAULT_GUI_FONT)}};
  // The canvas keeps one size for all steps and only the rectangle changes, so pictures of
  // different steps can be compared whole.
  const auto draw = [](CXTPMarkupUIElement* element, const Step& step) {
    gditest::Canvas canvas(200, 60, kWhite);
    const RECT rect{5, 5, 5 + step.width, 55};
    HGDIOBJ before = SelectObject(canvas.dc(), step.font);
    XTPMarkupRenderElement(element, canvas.dc(), &rect);
    SelectObject(canvas.dc(), before);
    return canvas.Pixels();
  };
  for (size_t t = 0; t < std::size(texts); ++t) {
    CXTPMarkupUIElement* kept = m_context.Parse(texts[t]);
    ASSERT_NE(kept, nullptr) << plat::ToUtf8(m_context.GetLastParseError().view());
    std::vector<uint32_t> previous;
    for (size_t i = 0; i < std::size(steps); ++i) {
      // The fresh tree has no earlier drawing behind it, so what it draws serves as the expected
      // picture. It is released before the kept one draws.
      CXTPMarkupUIElement* fresh = m_context.Parse(texts[t]);
      const std::vector<uint32_t> expected = draw(fresh, steps[i]);
      fresh->Release();
      const std::vector<uint32_t> drawn = draw(kept, steps[i]);
      EXPECT_TRUE(drawn == expected) << "text " << t << ", step " << i;
      // Steps 1 to 3 each change something and must look different from the step before. Otherwise
      // a change without effect would let the comparison above pass for no reason. Step 4 repeats
      // step 3 and is left out.
      if (i > 0 && i < 4) EXPECT_FALSE(drawn == previous) << "text " << t << ", step " << i << " shows its change";
      previous = drawn;
    }
    kept->Release();
  }
  // By now no canvas has the font selected, since the draw function selects the former object
  // before its canvas goes.
  DeleteObject(largeFont);
}

// A tree drawn again into a rectangle of the same size keeps its last
// arrangement, moved there; each step draws what a fresh parse of the text
// draws into the same rectangle: moved, moved back, another size, the first
// size again, after a measure of its own at another size, after a part of
// it was drawn alone elsewhere, and in another font at the same place.
TEST_F(MarkupPixels, ATreeDrawnAgainAtAnotherPlaceMatchesAFreshParseThere) {
  constexpr const char16_t* kCaption =
      u"<Page><StackPanel><Grid><Grid.ColumnDefinitions><ColumnDefinition Width='*'/><ColumnDefinition Width='Auto'/>"
      u"</Grid.ColumnDefinitions><TextBlock Name='name' TextTrimming='CharacterEllipsis'>IMG_0001 with a long name"
      u"</TextBlock><TextBlock Grid.Column='1' Foreground='#c00000'>4 MB</TextBlock></Grid>"
      u"<TextBlock TextAlignment='Center' Margin='2,1,2,0'>2027-01-04 13:48</TextBlock></StackPanel></Page>";
  LOGFONTW large{};
  large.lfHeight = -16;
  HFONT largeFont = CreateFontIndirectW(&large);
  const auto draw = [](CXTPMarkupUIElement* element, const RECT& rect, HGDIOBJ font) {
    gditest::Canvas canvas(220, 80, kWhite);
    HGDIOBJ before = SelectObject(canvas.dc(), font);
    XTPMarkupRenderElement(element, canvas.dc(), &rect);
    SelectObject(canvas.dc(), before);
    return canvas.Pixels();
  };
  // This one tree goes through all the steps in turn, so the state a step leaves behind is what
  // the next one meets.
  CXTPMarkupUIElement* kept = m_context.Parse(kCaption);
  ASSERT_NE(kept, nullptr) << plat::ToUtf8(m_context.GetLastParseError().view());
  const HGDIOBJ normal = GetStockObject(DEFAULT_GUI_FONT);
  struct Step {
    const char* name;
    RECT rect;
    HGDIOBJ font;
    // Work done on the kept tree just before the step draws; an empty function means none.
    std::function<void()> before;
  };
  // The first, second and third rectangles are all 180 x 40 (185 - 5, 211 - 31), so the
  // arrangement can be kept and moved. The narrower one is 90 wide and forces a new one. The later
  // steps disturb the tree through a measure or a part drawn alone and then ask for the 180 x 40
  // picture again.
  const Step steps[] = {
      {"first", {5, 5, 185, 45}, normal, {}},
      {"moved", {31, 27, 211, 67}, normal, {}},
      {"moved back", {5, 5, 185, 45}, normal, {}},
      {"narrower", {5, 5, 95, 45}, normal, {}},
      {"the first size elsewhere", {0, 30, 180, 70}, normal, {}},
      {"after a measure of its own", {0, 30, 180, 70}, normal, [&] { XTPMarkupMeasureElement(kept, 40, 20); }},
      {"after its name drawn alone",
       {5, 5, 185, 45},
       normal,
       [&] {
         // The name alone is drawn into a 40 x 20 box on a canvas of its own, which leaves that
         // child arranged for another place and size than its parent gave it.
         gditest::Canvas other(220, 80, kWhite);
         const RECT part{100, 50, 140, 70};
         XTPMarkupRenderElement(kept->FindName(u"name"), other.dc(), &part);
       }},
      {"in another font", {5, 5, 185, 45}, largeFont, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Only the kept tree is touched here. The fresh one is parsed afterwards and knows nothing of
    // it, so any trace of the disturbance shows as a difference.
    if (step.before) step.before();
    CXTPMarkupUIElement* fresh = m_context.Parse(kCaption);
    const std::vector<uint32_t> expected = draw(fresh, step.rect, step.font);
    fresh->Release();
    const std::vector<uint32_t> drawn = draw(kept, step.rect, step.font);
    EXPECT_TRUE(drawn == expected);
    // Two blank pictures would be equal as well, so this makes sure that the comparison was made
    // on a drawn caption.
    EXPECT_FALSE(drawn == std::vector<uint32_t>(drawn.size(), kWhite)) << "the caption shows";
  }
  kept->Release();
  DeleteObject(largeFont);
}

// A tree drawn again with its kept arrangement, over what lies under it
// then, draws what a fresh parse draws over the same pixels: over the
// pixels of its last drawing again, over another fill, with one pixel under
// its text changed, at another place, over each of two cells in turn (one
// text in every cell), and a check box's tree after its state changed.
TEST_F(MarkupPixels, ATreeDrawnAgainOverOtherPixelsMatchesAFreshParseOverThem) {
  // The first text has no ground of its own, so its smooth edges mix with what lies under it. The
  // second brings a background, but its rounded corners and margin let the canvas through. The
  // third has a check box whose look can change without a new parse.
  const char16_t* const texts[] = {
      u"<Page><StackPanel><Grid><Grid.ColumnDefinitions><ColumnDefinition Width='*'/><ColumnDefinition Width='Auto'/>"
      u"</Grid.ColumnDefinitions><TextBlock TextTrimming='CharacterEllipsis'>IMG_0001 with a long name</TextBlock>"
      u"<TextBlock Grid.Column='1' Foreground='#c00000'>4 MB</TextBlock></Grid>"
      u"<TextBlock TextAlignment='Center'><Underline>2027-01-04</Underline> 13:48</TextBlock></StackPanel></Page>",
      u"<Border Background='#2060a0' BorderBrush='#ffffff' BorderThickness='1' CornerRadius='3' Margin='4'>"
      u"<TextBlock Foreground='#ffffff' FontSize='14'><Run Background='#a02020'>RAW</Run> 24 MP</TextBlock></Border>",
      u"<StackPanel Orientation='Horizontal'><CheckBox Name='check'/><TextBlock>Keep</TextBlock></StackPanel>",
  };
  constexpr int kW = 220, kH = 80;
  constexpr uint32_t kGrey = gditest::Px(0, 0x40, 0x40, 0x40), kCell = gditest::Px(0, 0x20, 0x80, 0x20);
  // Both rectangles are 180 x 40, so going from one to the other moves the tree without a change
  // of size.
  const RECT home{5, 5, 185, 45}, moved{31, 27, 211, 67};
  for (size_t t = 0; t < std::size(texts); ++t) {
    SCOPED_TRACE(plat::ToUtf8(texts[t]));
    CXTPMarkupUIElement* kept = m_context.Parse(texts[t]);
    ASSERT_NE(kept, nullptr) << plat::ToUtf8(m_context.GetLastParseError().view());
    // The canvas starts out with the given pixels instead of one fill, so a drawing that reuses a
    // mix with former pixels gives a wrong colour.
    const auto draw = [](CXTPMarkupUIElement* element, const std::vector<uint32_t>& under, const RECT& rect) {
      gditest::Canvas canvas(kW, kH, under);
      HGDIOBJ before = SelectObject(canvas.dc(), GetStockObject(DEFAULT_GUI_FONT));
      XTPMarkupRenderElement(element, canvas.dc(), &rect);
      SelectObject(canvas.dc(), before);
      return canvas.Pixels();
    };
    const std::vector<uint32_t> white(kW * kH, kWhite), grey(kW * kH, kGrey);
    // One pixel the text covers over white, another colour under it; and a thumbnail's corner under the right half.
    std::vector<uint32_t> dotted = white, cell = white;
    {
      CXTPMarkupUIElement* fresh = m_context.Parse(texts[t]);
      const std::vector<uint32_t> drawn = draw(fresh, white, home);
      fresh->Release();
      // The first pixel that is no longer white after a drawing at the home place is one the tree
      // surely paints on, whichever text is under test.
      const auto ink = std::find_if(drawn.begin(), drawn.end(), [](uint32_t p) { return (p & 0xFFFFFF) != (kWhite & 0xFFFFFF); });
      ASSERT_NE(ink, drawn.end()) << "the text draws";
      // A single changed pixel is the smallest difference a check of the ground could miss, and it
      // lies where the drawing covers it.
      dotted[static_cast<size_t>(ink - drawn.begin())] = kGrey;
      for (int y = 20; y < kH; ++y)
        for (int x = 120; x < kW; ++x) cell[static_cast<size_t>(y) * kW + x] = kCell;
    }
    struct Step {
      const char* name;
      const std::vector<uint32_t>* under;
      RECT rect;
      std::function<void()> before;
    };
    // A text without an element of that name gives a null pointer, which dynamic_cast passes on as
    // null, so for the first two texts this does nothing and the steps using it are plain redraws.
    const auto toggle = [&] {
      if (auto* box = dynamic_cast<CXTPMarkupCheckBox*>(kept->FindName(u"check"))) box->SetChecked(!box->GetChecked());
    };
    // White and the cell take turns at one place to show that pixels kept for one ground are not
    // used on the other. The last two steps change the tree itself while ground and place stay the
    // same.
    const Step steps[] = {
        {"first", &white, home, {}},
        {"the same again", &white, home, {}},
        {"over another fill", &grey, home, {}},
        {"over the first fill again", &white, home, {}},
        {"with a pixel under its text changed", &dotted, home, {}},
        {"at another place", &white, moved, {}},
        {"over one cell", &cell, moved, {}},
        {"over the other", &white, moved, {}},
        {"over the first cell again", &cell, moved, {}},
        {"after its check box changed", &cell, moved, toggle},
        {"and changed back", &cell, moved, toggle},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.name);
      if (step.before) step.before();
      CXTPMarkupUIElement* fresh = m_context.Parse(texts[t]);
      // A new parse has the box in its starting state, so the kept tree's state is copied over
      // before drawing. Both trees come from one text, so where the fresh one has the box the kept
      // one has it too.
      if (auto* box = dynamic_cast<CXTPMarkupCheckBox*>(fresh->FindName(u"check")))
        box->SetChecked(dynamic_cast<CXTPMarkupCheckBox*>(kept->FindName(u"check"))->GetChecked());
      const std::vector<uint32_t> expected = draw(fresh, *step.under, step.rect);
      fresh->Release();
      EXPECT_TRUE(draw(kept, *step.under, step.rect) == expected);
      // A drawing that changed nothing would make the comparison above hold by itself, so the
      // expected picture must differ from its ground.
      EXPECT_FALSE(expected == *step.under) << "the text shows";
    }
    kept->Release();
  }
}

// One style applies to links through its type as the key, another to the border by its name. The
// link's trigger is then turned on and off by mouse messages, with a drawing after each to see the
// colour.
TEST_F(MarkupPixels, StylesApplyTheirSettersAndTheirHoverTrigger) {
  CXTPMarkupUIElement* page = m_context.Parse(
      u"<Page xmlns='http://schemas.microsoft.com/winfx/2006/xaml/presentation' "
      u"xmlns:x='http://schemas.microsoft.com/winfx/2006/xaml'><Page.Resources>"
      u"<Style x:Key='{x:Type Hyperlink}' TargetType='Hyperlink'><Setter Property='TextDecorations' Value=''/>"
      u"<Setter Property='Foreground' Value='#000000'/><Style.Triggers><Trigger Property='IsMouseOver' Value='True'>"
      u"<Setter Property='Foreground' Value='#ff0000'/></Trigger></Style.Triggers></Style>"
      u"<Style x:Key='Panel' TargetType='Border'><Setter Property='Background' Value='#0000ff'/>"
      u"<Setter Property='Padding' Value='2'/></Style></Page.Resources>"
      u"<Border Style='{StaticResource Panel}'><TextBlock FontSize='20'><Hyperlink Tag='a'>WWWW</Hyperlink></TextBlock>"
      u"</Border></Page>");
  ASSERT_NE(page, nullptr) << plat::ToUtf8(m_context.GetLastParseError().view());
  gditest::Canvas canvas(120, 40, kWhite);
  const RECT rect{0, 0, 120, 40};
  // Counts pixels with strong red and little green and blue. Pixels at the letters' edges, mixed
  // with the blue ground, mostly fall out, so the check asks for more than 20 and not for a set
  // number.
  auto reddish = [&] {
    int n = 0;
    for (uint32_t px : canvas.Pixels()) n += ((px >> 16) & 0xFF) > 0xC0 && (px & 0xFF) < 0x40 && ((px >> 8) & 0xFF) < 0x40;
    return n;
  };
  // This first drawing also arranges the page. The mouse message below is matched against those
  // rectangles, so it has to come after.
  XTPMarkupRenderElement(page, canvas.dc(), &rect);
  EXPECT_EQ(canvas.Pixels()[1 * 120 + 1] & 0xFFFFFF, 0x0000FFu);  // the style's background
  EXPECT_EQ(reddish(), 0);
  // The pointer over the link: its foreground turns red; off it, black again.
  LRESULT result = 0;
  // The message is answered FALSE, meaning not handled, yet the context still takes note of the
  // element under the pointer. The point (10, 14) lies within the first letter.
  EXPECT_FALSE(m_context.OnWndMsg(page, WM_MOUSEMOVE, 0, MAKELPARAM(10, 14), &result));
  ASSERT_NE(m_context.GetMouseOver(), nullptr);
  // The canvas is not redrawn by the message, so the test draws the page again. The border's solid
  // background covers the letters of the drawing before.
  XTPMarkupRenderElement(page, canvas.dc(), &rect);
  EXPECT_GT(reddish(), 20);
  EXPECT_FALSE(m_context.OnWndMsg(page, WM_MOUSELEAVE, 0, 0, &result));
  XTPMarkupRenderElement(page, canvas.dc(), &rect);
  EXPECT_EQ(reddish(), 0);
  page->Release();
}

// What a button's handlers heard: the event's name and the sender's tag.
struct MarkupButtonHeard {
  // The two handlers have the signature that CreateMarkupClassDelegate is given below and differ
  // only in the word they note.
  void OnDown(CXTPMarkupObject* sender, CXTPMarkupRoutedEventArgs*) { Note("down", sender); }
  void OnClick(CXTPMarkupObject* sender, CXTPMarkupRoutedEventArgs*) { Note("click", sender); }
  void Note(const char* what, CXTPMarkupObject* sender) {
    // The sender arrives as the base object. If it is not the button the text says so, and the
    // comparison of the list then shows it.
    auto* button = dynamic_cast<CXTPMarkupButton*>(sender);
    heard.push_back(std::string(what) + " " + (button ? plat::ToUtf8(button->GetTag().view()) : "not a button"));
  }
  // Entries stay in the order in which they were heard, so the test checks the sequence of events
  // as well as their number.
  std::vector<std::string> heard;
};

// The button is first judged by its pixels, then parsed again with handlers in place and sent
// clicks. Both parts use the same text and the same size of 100 x 30.
TEST_F(MarkupPixels, AButtonDrawsItsFaceAroundItsCentredTextAndAnswersThePointer) {
  const char16_t* text = u"<Button Tag='run' MouseLeftButtonDown='OnDown' FontSize='16'>WW</Button>";
  const auto pixels = Draw(text, 100, 30, u"markup-button.png");
  ASSERT_FALSE(pixels.empty());
  EXPECT_EQ(At(pixels, 0, 0), 0xADADADu);   // the frame
  EXPECT_EQ(At(pixels, 99, 29), 0xADADADu);
  EXPECT_EQ(At(pixels, 3, 3), 0xE1E1E1u);   // the face
  const auto [first, last] = InkColumns(pixels, 30);
  ASSERT_LT(first, last);
  // The blank space on the left is first columns and that on the right is 99 - last. They may
  // differ by two, as letters have uneven space at their sides.
  EXPECT_NEAR(first, 99 - last, 2) << "the text is centred: " << first << " to " << last;

  MarkupButtonHeard probe;
  // The markup names its handler by text, and this ties the name to a method of the probe. The
  // drawing above parsed the same text with nothing set under the name, so an unknown handler is
  // no parse error.
  m_context.SetDelegate(u"OnDown", CreateMarkupClassDelegate(&probe, &MarkupButtonHeard::OnDown));
  // The click is listened for on the context by its event, not through an attribute of the button,
  // so the two ways of attaching a handler are both tried.
  m_context.AddHandler(CXTPMarkupButton::m_pClickEvent, CreateMarkupClassDelegate(&probe, &MarkupButtonHeard::OnClick));
  CXTPMarkupUIElement* button = m_context.Parse(text);
  ASSERT_NE(button, nullptr);
  XTPMarkupMeasureElement(button, 100, 30);
  // Hit tests and mouse messages work on arranged rectangles, and this tree has not been drawn, so
  // it is measured and arranged by hand first.
  button->Arrange(CRect(0, 0, 100, 30));
  // The point over the text finds the text inside the button; outside, nothing.
  CXTPMarkupInputElement* hit = button->InputHitTest(CPoint(50, 15));
  ASSERT_NE(hit, nullptr);
  EXPECT_NE(hit, button);
  bool insideButton = false;
  // The hit may lie several levels deep, so the parents are followed up to the root. Meeting the
  // button on the way shows that the element belongs to it.
  for (auto* at = hit; at; at = at->GetParent()) insideButton = insideButton || at == button;
  EXPECT_TRUE(insideButton);
  EXPECT_EQ(button->InputHitTest(CPoint(120, 15)), nullptr);
  // The point (2, 2) is on the face, away from the text, so the button itself is found. With a
  // width of 100, the point at 120 before it is outside.
  EXPECT_EQ(button->InputHitTest(CPoint(2, 2)), button);
  m_context.OnWndMsg(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 15), nullptr);
  m_context.OnWndMsg(button, WM_LBUTTONUP, 0, MAKELPARAM(50, 15), nullptr);
  // A press on the button let go outside it is no click.
  m_context.OnWndMsg(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10), nullptr);
  m_context.OnWndMsg(button, WM_LBUTTONUP, 0, MAKELPARAM(150, 10), nullptr);
  // The first press and release give a down and a click. The second press is noted, but its
  // release at x = 150 is past the button's right edge and adds nothing.
  EXPECT_EQ(probe.heard, (std::vector<std::string>{"down run", "click run", "down run"}));
  button->Release();
}

}  // namespace

namespace {

// The tests hand messages to the context themselves, so the window needs no behaviour beyond the
// system's default.
LRESULT CALLBACK MarkupLayoutWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST(MarkupCursor, TheHandShowsOverElementsThatAskForItAndOverHyperlinks) {
  // The window's corner is at (200, 100) on the screen, so a pointer at (200 + x, 110) is at (x,
  // 10) inside it.
  HWND hwnd = testsupport::MakeTestWindow(200, 100, 300, 40, nullptr, &MarkupLayoutWindowProc);
  ASSERT_NE(hwnd, nullptr);
  CXTPMarkupContext context;
  CXTPMarkupUIElement* page = context.Parse(
      u"<StackPanel Orientation='Horizontal'><Border Width='50' Height='40' Cursor='Hand' Tag='a' ToolTip='Open'/>"
      u"<Border Width='50' Height='40' Name='plain'/><TextBlock><Hyperlink>link</Hyperlink></TextBlock></StackPanel>");
  ASSERT_NE(page, nullptr);
  page->Measure(nullptr, CSize(300, 40));
  // The two borders take columns 0 to 49 and 50 to 99 and the link starts at 100. Hence 10 and 105
  // ask for the hand, 60 is the plain border and 290 lies beyond the link's text.
  page->Arrange(CRect(0, 0, 300, 40));
  const HCURSOR hand = LoadCursorW(nullptr, IDC_HAND), arrow = LoadCursorW(nullptr, IDC_ARROW);
  struct Case {
    int x;
    bool hand;
  };
  for (const Case& c : {Case{10, true}, Case{60, false}, Case{105, true}, Case{290, false}}) {
    // The arrow is set first, so that a hand left by the case before cannot pass for one set now.
    SetCursor(arrow);
    // WM_SETCURSOR carries a window and a hit code but no position, so the pointer itself has to
    // be moved to the place under test.
    ASSERT_TRUE(SetCursorPos(200 + c.x, 110));
    LRESULT result = 0;
    const BOOL set = context.OnWndMsg(page, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE), &result);
    // The return value tells the window whether the cursor was taken care of. It must agree with
    // the cursor actually shown, or the window's default would replace the hand.
    EXPECT_EQ(set != FALSE, c.hand) << c.x;
    EXPECT_EQ(GetCursor() == hand, c.hand) << c.x;
  }
  // The attributes the program reads back from the element under the pointer.
  context.OnWndMsg(page, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10), nullptr);
  ASSERT_NE(context.GetMouseOver(), nullptr);
  EXPECT_EQ(context.GetMouseOver()->GetTag(), CString(u"a"));
  EXPECT_EQ(context.GetMouseOver()->GetToolTip(), CString(u"Open"));
  EXPECT_NE(page->FindName(u"plain"), nullptr);
  EXPECT_EQ(page->FindName(u"other"), nullptr);
  page->Release();
  DestroyWindow(hwnd);
}

// A scroll viewer of 100 by 50 over 130 pixels of content, arranged; null
// when it does not parse. The page's one reference is the caller's.
CXTPMarkupScrollViewer* MarkupLayoutArrangedViewer(CXTPMarkupContext& context, CXTPMarkupUIElement*& page) {
  // The content is 130 high in a view of 50, so the offset can go from 0 to 130 - 50 = 80. The
  // page is handed back through the reference, as the caller must release it.
  page = context.Parse(
      u"<ScrollViewer Name='scrollv1' VerticalScrollBarVisibility='Auto'><Border Height='130' Background='Red'/></ScrollViewer>");
  if (!page) return nullptr;
  page->Measure(nullptr, CSize(100, 50));
  page->Arrange(CRect(0, 0, 100, 50));
  // The viewer belongs to the page and comes without a reference of its own, so it may be used
  // only until the page is released.
  return dynamic_cast<CXTPMarkupScrollViewer*>(page->FindName(u"scrollv1"));
}

TEST(MarkupScrolling, AWindowGivenToTheContextTakesTheWheelBeforeThePointerNamesIt) {
  HWND hwnd = testsupport::MakeTestWindow(50, 40, 100, 50, nullptr, &MarkupLayoutWindowProc);
  ASSERT_NE(hwnd, nullptr);
  CXTPMarkupContext context;
  CXTPMarkupUIElement* page = nullptr;
  auto* viewer = MarkupLayoutArrangedViewer(context, page);
  ASSERT_NE(viewer, nullptr);
  // The wheel's turn is the high word of wParam, and minus 120 is one notch towards the user. The
  // cast to WORD keeps its bits, from which the receiver reads the sign again.
  const WPARAM down = MAKEWPARAM(0, static_cast<WORD>(-120));
  // No window yet: the wheel's screen point lies in none.
  EXPECT_FALSE(context.OnWndMsg(page, WM_MOUSEWHEEL, down, MAKELPARAM(60, 50), nullptr));
  EXPECT_EQ(viewer->GetVerticalOffset(), 0);
  // The wheel message gives a screen point, and the context needs a window to turn it into one of
  // its own: (60, 50) less the corner (50, 40) is (10, 10), inside the viewer.
  context.SetContextWindow(hwnd);
  EXPECT_TRUE(context.OnWndMsg(page, WM_MOUSEWHEEL, down, MAKELPARAM(60, 50), nullptr));
  // One notch moves the content by 48 pixels, the step the other scrolling test reckons with too.
  EXPECT_EQ(viewer->GetVerticalOffset(), 48);
  page->Release();
  DestroyWindow(hwnd);
}

TEST(MarkupScrolling, TheWheelScrollsTheViewerUnderThePointerWithinItsContent) {
  HWND hwnd = testsupport::MakeTestWindow(50, 40, 100, 50, nullptr, &MarkupLayoutWindowProc);
  ASSERT_NE(hwnd, nullptr);
  CXTPMarkupContext context;
  CXTPMarkupUIElement* page = nullptr;
  auto* viewer = MarkupLayoutArrangedViewer(context, page);
  ASSERT_NE(viewer, nullptr);
  LRESULT result = 0;
  // The pointer over the window names it (WM_SETCURSOR comes first).
  ASSERT_TRUE(SetCursorPos(60, 50));
  // Here the context learns its window from the wParam of this message, without a call to
  // SetContextWindow. The wheel steps below depend on it having been sent.
  context.OnWndMsg(page, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE), &result);
  struct Step {
    short delta;
    int offset;
    bool handled;
  };
  // One notch is 48. Up at the top changes nothing and is not handled; down gives 48; two more
  // would give 144 and stop at 80; down again changes nothing; three up would pass 0 and stop
  // there. A wheel turn is handled only if the offset moved.
  const Step steps[] = {{120, 0, false}, {-120, 48, true}, {-240, 80, true}, {-120, 80, false}, {360, 0, true}};
  for (const auto& s : steps) {
    EXPECT_EQ(context.OnWndMsg(page, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(s.delta)), MAKELPARAM(60, 50), &result) != FALSE,
              s.handled) << s.delta;
    EXPECT_EQ(viewer->GetVerticalOffset(), s.offset) << s.delta;
  }
  // The content moved with the offset.
  EXPECT_EQ(page->GetFinalRect(), CRect(0, 0, 100, 50));
  viewer->SetVerticalOffset(30);
  EXPECT_EQ(viewer->GetVerticalOffset(), 30);
  // An offset set by the program is held to the same range as the wheel, so 500 ends at 80.
  viewer->SetVerticalOffset(500);
  EXPECT_EQ(viewer->GetVerticalOffset(), 80);
  page->Release();
  DestroyWindow(hwnd);
}

}  // namespace

// The first and last rows holding ink within the columns [x0, x1).
std::pair<int, int> MarkupLayoutInkRows(const std::vector<uint32_t>& p, int w, int h, int x0, int x1) {
  // A range without ink gives {h, -1}, which the callers' check that the top is not below the
  // bottom catches. Darkness is again read from the blue byte, with the stricter bound of 0x80 to
  // leave out the faint edges of letters.
  int top = h, bottom = -1;
  for (int y = 0; y < h; ++y) {
    for (int x = x0; x < x1 && x < w; ++x) {
      if ((p[static_cast<size_t>(y) * w + x] & 0xFF) < 0x80) top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  return {top, bottom};
}

TEST_F(MarkupPixels, BaselineAlignmentMovesARunBelowOrAboveItsLine) {
  // Two letters of one size: the second in the run under test, so the
  // first shows where the line's baseline is.
  const int letter = MarkupLayoutWitness(u"x", 30).cx;
  // A text and how far its second letter must stand from its first, with a positive number for
  // lower and a negative one for higher.
  struct Case {
    const char16_t* text;
    int shift;  // rows the second letter's ink lies below the first's
  };
  const Case cases[] = {
      {u"<TextBlock FontSize='30'>x<Run>x</Run></TextBlock>", 0},
      {u"<TextBlock FontSize='30'>x<Run BaselineAlignment='Baseline'>x</Run></TextBlock>", 0},
      {u"<TextBlock FontSize='30'>x<Run BaselineAlignment='Subscript'>x</Run></TextBlock>", 10},
      {u"<TextBlock FontSize='30'>x<Span BaselineAlignment='Subscript'><Bold>x</Bold></Span></TextBlock>", 10},
      {u"<TextBlock FontSize='30'>x<Run BaselineAlignment='Superscript'>x</Run></TextBlock>", -15},
  };
  // At 30 pixels a subscript goes down by 10, a third of the size, and a superscript up by 15,
  // half of it. The Span case sets the alignment outside the bold text that holds the letter, so
  // it also has to reach inner runs.
  for (const Case& c : cases) {
    const auto p = Draw(c.text, 80, 80, u"markup-baseline.png");
    ASSERT_FALSE(p.empty());
    const auto [firstTop, firstBottom] = MarkupLayoutInkRows(p, 80, 80, 0, letter);
    const auto [secondTop, secondBottom] = MarkupLayoutInkRows(p, 80, 80, letter, 80);
    ASSERT_LE(firstTop, firstBottom) << plat::ToUtf8(c.text);
    ASSERT_LE(secondTop, secondBottom) << plat::ToUtf8(c.text);
    EXPECT_NEAR(secondBottom - firstBottom, c.shift, 1) << plat::ToUtf8(c.text);
    // Top and bottom must move by the same amount. If only one did, the letter would have changed
    // its size and not just its place.
    EXPECT_NEAR(secondTop - firstTop, c.shift, 1) << plat::ToUtf8(c.text);
  }
}

// A moved run must make its line taller, or it would be drawn over its neighbours or cut. The
// attribute is then tried on a block and with an unknown value, and the parser must refuse both.
TEST(MarkupLayout, ALineGrowsToHoldAMovedRunAndOnlyInlinesTakeTheAlignment) {
  CXTPMarkupContext context;
  auto height = [&](const char16_t* text) {
    CXTPMarkupUIElement* element = context.Parse(text);
    EXPECT_NE(element, nullptr) << plat::ToUtf8(text);
    if (!element) return 0;
    // The height is stored as an int so that it has the same type as the 0 returned above; a
    // lambda without a stated return type needs all its returns to agree.
    const int cy = XTPMarkupMeasureElement(element).cy;
    element->Release();
    return cy;
  };
  const int plain = height(u"<TextBlock FontSize='30'>xx</TextBlock>");
  // The line grows by the whole shift, since the moved letter takes its full line height with it:
  // 10 more for the subscript and 15 more for the superscript.
  EXPECT_NEAR(height(u"<TextBlock FontSize='30'>x<Run BaselineAlignment='Subscript'>x</Run></TextBlock>"), plain + 10, 1);
  EXPECT_NEAR(height(u"<TextBlock FontSize='30'>x<Run BaselineAlignment='Superscript'>x</Run></TextBlock>"), plain + 15, 1);
  for (const char16_t* refused : {u"<TextBlock BaselineAlignment='Subscript'>x</TextBlock>",
                                  u"<TextBlock><Run BaselineAlignment='Sideways'>x</Run></TextBlock>"}) {
    CXTPMarkupUIElement* element = context.Parse(refused);
    EXPECT_EQ(element, nullptr) << plat::ToUtf8(refused);
    // Reached with a tree only if the parser wrongly took the text; the reference is then still
    // given back.
    if (element) element->Release();
  }
}

namespace {

// One kept tree drawn into a fresh canvas of the size, in the GUI font.
std::vector<uint32_t> MarkupLayoutDrawKept(CXTPMarkupUIElement* tree, int width, int height) {
  // The tree is drawn and stays the caller's, who may draw it again at another size. The ground is
  // a new white canvas each time, so differences can come only from the tree.
  gditest::Canvas canvas(width, height, gditest::Px(0, 255, 255, 255));
  HGDIOBJ before = SelectObject(canvas.dc(), GetStockObject(DEFAULT_GUI_FONT));
  const RECT rect{0, 0, width, height};
  XTPMarkupRenderElement(tree, canvas.dc(), &rect);
  SelectObject(canvas.dc(), before);
  return canvas.Pixels();
}

}  // namespace

// A tree drawn again, as the file window draws its kept captions, answers
// each offer as a freshly parsed tree does, whatever size it was drawn at
// in between: wrapped, trimmed, centred and right-aligned texts alike.
TEST(MarkupLayout, AKeptTreeDrawsEachSizeAsAFreshOne) {
  // The four blocks stand one above another, so a wrong number of lines in the first one also
  // moves the rest and shows in the comparison.
  constexpr const char16_t* kPage =
      u"<StackPanel><TextBlock TextWrapping='Wrap'>aaa bbb ccc ddd eee fff ggg</TextBlock>"
      u"<TextBlock TextTrimming='CharacterEllipsis'>AVeryLongFileNameWithoutAnyBlanksInIt.jpg</TextBlock>"
      u"<TextBlock HorizontalAlignment='Center'>centred</TextBlock>"
      u"<TextBlock TextAlignment='Right' TextWrapping='Wrap'>right and wrapped text</TextBlock></StackPanel>";
  CXTPMarkupContext context;
  CXTPMarkupUIElement* kept = context.Parse(kPage);
  ASSERT_NE(kept, nullptr);
  const auto fresh = [&](int width, int height) {
    // Parsed, drawn once and released, so that nothing from an earlier size can be left in it.
    CXTPMarkupUIElement* tree = context.Parse(kPage);
    const std::vector<uint32_t> pixels = MarkupLayoutDrawKept(tree, width, height);
    XTPMarkupReleaseElement(tree);
    return pixels;
  };
  // The list goes to a narrow size and back, offers one size twice in a row and ends on a size
  // used earlier, so a result kept from any former drawing has a chance to appear in the wrong
  // place.
  const struct {
    int width, height;
  } sizes[] = {{200, 90}, {60, 120}, {200, 90}, {200, 90}, {120, 100}, {60, 120}};
  for (const auto& s : sizes) {
    EXPECT_EQ(MarkupLayoutDrawKept(kept, s.width, s.height), fresh(s.width, s.height)) << s.width;
    CXTPMarkupUIElement* tree = context.Parse(kPage);
    // The expected size comes from a tree that was never drawn, while the kept tree below is
    // measured right after a drawing. Drawing must therefore leave no mark on later measures.
    const CSize expected = XTPMarkupMeasureElement(tree, s.width, s.height);
    XTPMarkupReleaseElement(tree);
    EXPECT_EQ(XTPMarkupMeasureElement(kept, s.width, s.height), expected) << s.width;
  }
  XTPMarkupReleaseElement(kept);
}
