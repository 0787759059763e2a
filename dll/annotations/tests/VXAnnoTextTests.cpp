/*
 * Checks the text block of annotations: its stored record, its layout and drawing, and how it is
 * copied. The record tests build bytes by hand or store and reload a block. The drawing tests lay
 * text out on an in-memory canvas and then examine measured heights or single pixels. One test
 * goes through a shape on a layer, with a container that overrides ParseText, to follow an
 * expression from parsing to the drawn result.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoShape.h"
#include "annotations/VXAnnoText.h"
#include "base/RKMemFile.h"
#include "dll/annotations/tests/AnnoTestBuf.h"
#include "dll/annotations/tests/AnnoTestCanvas.h"

using Gdiplus::Color;
using Gdiplus::RectF;

namespace {

// Expands the expression to its upper-case form, counting the calls.
class TextUpperContainer : public VXAnnoContainer {
 public:
  TextUpperContainer() : VXAnnoContainer(nullptr) {}
  // Upper case makes parsed text easy to tell from the raw expression: "ab" must come out as "AB".
  void ParseText(const CString& expression, CString& result, bool, bool) override {
    ++parses;
    result = expression;
    result.MakeUpper();
  }
  int parses = 0;
};

using TextRecordBytes = AnnoTestBuf;

// Builds one record per version by hand. The versions share the fields up to the margins; version
// 2 appends the background colour and version 3 the auto-scale flag. A field the record lacks must
// come out as the value in the case table, so version 1 gives a fully transparent background and
// no auto scale.
TEST(AnnoText, RecordsOfEveryVersionLoadWithTheirDefaults) {
  struct Case {
    WORD version;
    Gdiplus::ARGB background;
    bool autoScale;
  } cases[] = {{1, 0x00FFFFFF, false}, {2, 0x80102030, false}, {3, 0x80102030, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.version);
    TextRecordBytes bytes;
    // The order of the puts is the record format: version, expression, angle, outline colour, fill
    // colour, then outline width, face, style, size, both alignments and the four margins.
    bytes.put<WORD>(k.version).str(u"Price: $p").put<float>(30).put<DWORD>(0xFF112233).put<DWORD>(0xFF445566);
    bytes.put<float>(1.5f).str(u"DejaVu Sans").put<int>(1).put<float>(18).put<int>(2).put<int>(0);
    bytes.put<float>(1).put<float>(2).put<float>(3).put<float>(4);
    if (k.version >= 2) bytes.put<DWORD>(0x80102030);
    if (k.version >= 3) bytes.put<bool>(true);
    bytes.put<int>(0x5EA1);  // what follows the record
    // Writing left the position at the end; Load reads from the current position.
    bytes.file.Seek(0, CRKFile::eSeekBegin);
    VXAnnoText text;
    ASSERT_TRUE(text.Load(&bytes.file));
    int next = 0;
    bytes.file >> next;
    // Holds only if Load consumed exactly the bytes of its version: one field too many or too few
    // would shift this read.
    EXPECT_EQ(next, 0x5EA1);
    EXPECT_EQ(text.GetExpression(), CString(u"Price: $p"));
    // Nothing has parsed the expression yet, so the display text is still the raw expression and
    // the text counts as dirty.
    EXPECT_EQ(text.DisplayText(), CString(u"Price: $p"));
    EXPECT_TRUE(text.TextDirty());
    EXPECT_FLOAT_EQ(text.GetAngle(), 30);
    EXPECT_EQ(text.GetOutlineColor().GetValue(), 0xFF112233u);
    EXPECT_EQ(text.GetFillColor().GetValue(), 0xFF445566u);
    EXPECT_FLOAT_EQ(text.GetOutlineWidth(), 1.5f);
    EXPECT_EQ(text.GetFontFace(), CString(u"DejaVu Sans"));
    ASSERT_NE(text.GetFontFamily(), nullptr);
    EXPECT_TRUE(text.GetFontFamily()->IsAvailable());
    EXPECT_EQ(text.GetFontStyle(), 1);
    EXPECT_FLOAT_EQ(text.GetFontSize(), 18);
    // Stored 2 is Far and stored 0 is Near, the numbering of the GDI+ enumeration.
    EXPECT_EQ(text.GetHorzAlignment(), Gdiplus::StringAlignmentFar);
    EXPECT_EQ(text.GetVertAlignment(), Gdiplus::StringAlignmentNear);
    EXPECT_FLOAT_EQ(text.GetInnerMargin().Height, 4);
    EXPECT_EQ(text.GetBackgroundColor().GetValue(), k.background);
    EXPECT_EQ(text.GetFontAutoScale(), k.autoScale);
  }
}

// Stores, loads and stores again, then compares the bytes. This covers every stored field at once,
// without a getter for each.
TEST(AnnoText, StoreWritesVersionThreeThatLoadsBackTheSame) {
  VXAnnoText text;
  text.SetExpression(u"x");
  text.SetFontFace(u"DejaVu Serif");
  text.SetVertAlignment(Gdiplus::StringAlignmentFar);
  text.SetBackgroundColor(Color(9, 8, 7, 6));
  text.SetFontAutoScale(true);
  TextRecordBytes first, second;
  ASSERT_TRUE(text.Store(&first.file));
  first.file.Seek(0, CRKFile::eSeekBegin);
  VXAnnoText back;
  ASSERT_TRUE(back.Load(&first.file));
  ASSERT_TRUE(back.Store(&second.file));
  // Must be fatal: the comparison below reads the first file's length from both buffers.
  ASSERT_EQ(first.file.GetFileSize(), second.file.GetFileSize());
  EXPECT_EQ(std::memcmp(first.file.GetBuffer(), second.file.GetBuffer(), first.file.GetFileSize()), 0);
  // The version is the first word of the record.
  EXPECT_EQ(*reinterpret_cast<const WORD*>(first.file.GetBuffer()), 3);
}

class AnnoTextDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    text.SetFontFace(u"DejaVu Sans");
    text.SetFontSize(20);
  }
  // The height of "Hg" laid out in a large rectangle at the container's zoom.
  float HeightAtZoom(double zoom) {
    // The zoom stays set on the container after the call, so each measurement sets its own.
    c.Properties().Zoom = zoom;
    const CString hg(u"Hg");
    // The text passed in is measured in place of the block's own expression, which is empty here.
    return text.CalcTextRect(&c, canvas.g.get(), RectF(0, 0, 2000, 2000), &hg).Height;
  }
  VXAnnoContainer c{nullptr};
  VXAnnoText text;
  AnnoTestCanvas canvas{200, 120};
  testsupport::TestFolder folder;
};

// The expected value is 16 x 2384 / 2048 = 18.625 pixels, where 2384 is 1901 + 483.
TEST_F(AnnoTextDrawTest, EmSizeIsTheLineSpacingInPixels) {
  // DejaVu Sans: 2048 units to the em, 1901 up and 483 down; 12 points are 16 pixels at 96 DPI.
  EXPECT_NEAR(text.GetFontSizeInPixels(12, canvas.g.get()), 16.0 * 2384 / 2048, 0.01);
}

TEST_F(AnnoTextDrawTest, AutoScaleKeepsTheSizeOnScreenWhenZoomedOut) {
  const float normal = HeightAtZoom(1);
  // Also keeps the division below meaningful.
  ASSERT_GT(normal, 5);
  EXPECT_NEAR(HeightAtZoom(0.5), normal, 0.01);  // off: no change
  text.SetFontAutoScale(true);
  // At zoom 0.5 the layout doubles, and 2 x 0.5 leaves the size on screen as it was. Zooming in
  // does not shrink the layout, as the check at zoom 2 shows.
  EXPECT_NEAR(HeightAtZoom(0.5) / normal, 2.0, 0.05);
  EXPECT_NEAR(HeightAtZoom(2), normal, 0.01);
  EXPECT_NEAR(HeightAtZoom(0), normal, 0.01);  // no zoom at all changes nothing
}

TEST_F(AnnoTextDrawTest, InksOnlyInsideItsRectangle) {
  // Wrapped to three lines that fit, centred both ways.
  text.SetFontSize(10);
  text.SetExpression(u"Words that wrap inside");
  const RectF box(20, 20, 120, 60);
  text.Draw(&c, box, canvas.g.get());
  canvas.Write(folder, u"anno-text-box");
  int inside = 0, outside = 0;
  double sumX = 0, sumY = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 200; ++x) {
      // Any trace of alpha counts as ink, so even a faint antialiased pixel outside the box fails
      // the test.
      if (canvas.At(x, y).GetA() == 0) continue;
      const bool in = x >= box.X && x < box.GetRight() && y >= box.Y && y < box.GetBottom();
      (in ? inside : outside)++;
      sumX += x, sumY += y;
    }
  // Proves that text was drawn at all and keeps the divisions below away from zero.
  EXPECT_GT(inside, 200);
  EXPECT_EQ(outside, 0);
  // The box runs from 20 to 140 across and 20 to 80 down, so its centre is (80, 50); the mean ink
  // position may stray by 8 pixels.
  EXPECT_NEAR(sumX / inside, 80, 8);
  EXPECT_NEAR(sumY / inside, 50, 8);
}

TEST_F(AnnoTextDrawTest, UnknownFaceDrawsNothing) {
  text.SetFontFace(u"No Such Face At All");
  // An unknown face still yields a family object, so code has to ask IsAvailable and not just test
  // for null.
  ASSERT_NE(text.GetFontFamily(), nullptr);
  EXPECT_FALSE(text.GetFontFamily()->IsAvailable());
  text.SetExpression(u"Invisible");
  text.SetBackgroundColor(Color(255, 255, 0, 0));
  text.Draw(&c, RectF(0, 0, 200, 120), canvas.g.get());
  // Without a usable font even the opaque red background is left out.
  EXPECT_EQ(canvas.At(100, 60).GetA(), 0);
  EXPECT_EQ(text.CalcTextRect(&c, canvas.g.get(), RectF(0, 0, 200, 120), nullptr).Width, 0);
}

TEST_F(AnnoTextDrawTest, ShapesDrawTheParsedTextAndABoxOnlyBehindText) {
  TextUpperContainer upper;
  upper.Properties().ImageSize = Gdiplus::SizeF(200, 120);
  VXAnnoLayer* layer = upper.Layers()[0];
  auto* shape = static_cast<VXAnnoShape*>(
      VXAnnoContainer::CreateInstance(layer, VXAnnoObject::classShape, u"747CFC14-CBCF-4283-8B4D-34B36E482454"));
  ASSERT_NE(shape, nullptr);
  layer->AddObject(shape);
  shape->SetLocation(Gdiplus::PointF(0.5f, 0.5f));
  // Fill and frame are fully transparent, so any red pixel can come only from the text background.
  shape->SetFillColor(Color(0, 0, 0, 0));
  shape->SetFrameColor(Color(0, 0, 0, 0));
  shape->Text()->SetFontFace(u"DejaVu Sans");
  shape->Text()->SetBackgroundColor(Color(255, 255, 0, 0));
  // Draws on a fresh canvas each time, so counts do not add up between calls. Only exact opaque
  // red counts; pixels blended with glyphs are left out.
  auto redPixels = [&] {
    AnnoTestCanvas drawn(200, 120);
    layer->Draw(drawn.g.get());
    int red = 0;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 200; ++x)
        if (drawn.At(x, y).GetValue() == 0xFFFF0000) ++red;
    return red;
  };
  EXPECT_EQ(redPixels(), 0);
  shape->Text()->SetExpression(u"ab");
  EXPECT_GT(redPixels(), 50);
  EXPECT_EQ(shape->Text()->GetText(&upper), CString(u"AB"));
  EXPECT_FALSE(shape->Text()->TextDirty());
  // Taken after the text was parsed, so the redraw below must not raise it.
  const int parses = upper.parses;
  redPixels();
  EXPECT_EQ(upper.parses, parses);  // parsed once until the expression changes
}

TEST(AnnoText, CloneTakesAllButAlphaAndCopyStyleTheLooks) {
  VXAnnoText source;
  source.SetExpression(u"source");
  source.SetAngle(10);
  source.SetAlpha(0.25f);
  source.SetFontFace(u"DejaVu Serif");
  source.SetFontSize(40);
  source.SetFillColor(Color(1, 2, 3, 4));
  source.SetHorzAlignment(Gdiplus::StringAlignmentNear);
  source.SetInnerMargin(RectF(5, 6, 7, 8));
  VXAnnoText clone;
  // Here Clone fills the object it is called on from its argument. Alpha is left at its default:
  // the source has 0.25, the clone 1.
  clone.Clone(source);
  EXPECT_EQ(clone.GetExpression(), CString(u"source"));
  EXPECT_FLOAT_EQ(clone.GetAngle(), 10);
  EXPECT_FLOAT_EQ(clone.GetAlpha(), 1);
  EXPECT_EQ(clone.GetFontFace(), CString(u"DejaVu Serif"));
  ASSERT_NE(clone.GetFontFamily(), nullptr);
  // Each block holds a font family object of its own.
  EXPECT_NE(clone.GetFontFamily(), source.GetFontFamily());
  EXPECT_EQ(clone.GetHorzAlignment(), Gdiplus::StringAlignmentNear);
  EXPECT_FLOAT_EQ(clone.GetInnerMargin().Width, 7);
  VXAnnoText styled;
  styled.SetExpression(u"own");
  // Takes font, colours and the like but leaves expression and angle alone: the text stays "own"
  // and the angle 0, not 10.
  styled.CopyStyle(source);
  EXPECT_EQ(styled.GetExpression(), CString(u"own"));
  EXPECT_FLOAT_EQ(styled.GetAngle(), 0);
  EXPECT_FLOAT_EQ(styled.GetFontSize(), 40);
  EXPECT_EQ(styled.GetFillColor().GetValue(), Color(1, 2, 3, 4).GetValue());
  // Clear drops the font family altogether, so after it GetFontFamily gives null.
  styled.Clear();
  EXPECT_EQ(styled.GetFontFamily(), nullptr);
  EXPECT_EQ(styled.GetHorzAlignment(), Gdiplus::StringAlignmentCenter);
}

}  // namespace
