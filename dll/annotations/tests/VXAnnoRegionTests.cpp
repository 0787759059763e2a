/*
 * Exercises a VXAnnoRegion, a face rectangle with a text label under it, from creation and
 * resizing to drawing, label presses and its stored form. The fixture's container supplies the
 * default text and records the text edits asked for, and SetUp puts one region on the first layer.
 * The label's rectangle comes from drawing, so the label tests draw into a bitmap before they
 * hit-test or press. The stream tests store whole containers into a memory file, change bytes and
 * load them again; a load that fails must leave the container as it was.
 */
#include "annotations/VXAnnoRegion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoShape.h"
#include "annotations/VXAnnoText.h"
#include "dll/annotations/tests/AnnoTestCanvas.h"
#include "dll/annotations/tests/AnnoTestKeys.h"
#include "dll/annotations/tests/AnnoTestPolygons.h"
#include "testsupport/Scenes.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"
#include "ui/AfxWin.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr const char16_t* kRegionTestKind = u"5CE5C75A-A270-46DD-9AC6-6AADDDB413B2";

// Gives a default text and records the text edits asked for.
class AnnoRegionHooks : public VXAnnoContainer {
 public:
  AnnoRegionHooks() : VXAnnoContainer(nullptr) {}
  CString defaultText;
  // Holds plain addresses, which a test compares with the region it pressed; the list owns
  // nothing.
  std::vector<VXAnnoObject*> textEdits;
  CString GetDefaultText(VXAnnoObject*) override { return defaultText; }
  void OnBeginTextEdit(VXAnnoObject* object) override { textEdits.push_back(object); }
};

void RegionTestExpectRect(const RectF& actual, const RectF& expected, float tolerance = 1e-2f) {
  EXPECT_NEAR(actual.X, expected.X, tolerance);
  EXPECT_NEAR(actual.Y, expected.Y, tolerance);
  EXPECT_NEAR(actual.Width, expected.Width, tolerance);
  EXPECT_NEAR(actual.Height, expected.Height, tolerance);
}

// The smallest rectangle holding every pixel of the bitmap that is not
// transparent, within the search rectangle.
RectF RegionTestInkBounds(const Gdiplus::Bitmap& bitmap, int left, int top, int right, int bottom) {
  // The bounds start inverted, the minimum at the far edge and the maximum before the near one, so
  // the first inked pixel sets all four. With no ink x1 stays below x0. The right and bottom
  // limits are exclusive.
  int x0 = right, y0 = bottom, x1 = left - 1, y1 = top - 1;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      Gdiplus::Color px;
      bitmap.GetPixel(x, y, &px);
      if (px.GetAlpha() == 0) continue;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  if (x1 < x0) return RectF(0, 0, 0, 0);
  // Both ends are inked pixels, hence the + 1: ink in column 10 alone gives width 1.
  return RectF(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0 + 1),
               static_cast<float>(y1 - y0 + 1));
}

// A face region on an image of 2000 x 1000 units: (0.25, 0.25, 0.5, 0.5),
// its outline (500, 250, 1000, 500).
class AnnoRegionTest : public ::testing::Test {
 protected:
  // Must stay declared before layer, which is initialised from it.
  AnnoRegionHooks c;
  VXAnnoLayer* layer = c.Layers()[0];
  VXAnnoRegion* region = nullptr;

  void SetUp() override {
    // Set before the region is made, as its outline in image units depends on this size.
    c.Properties().ImageSize = Gdiplus::SizeF(2000, 1000);
    region = AddFace(RectF(0.25f, 0.25f, 0.5f, 0.5f));
  }
  VXAnnoRegion* AddFace(const RectF& rect) {
    // The region goes on the layer first and gets its kind and rectangle afterwards.
    auto* r = new VXAnnoRegion(layer);
    layer->AddObject(r);
    EXPECT_TRUE(r->CreateFace(kRegionTestKind, rect));
    return r;
  }
  // Starts exactly on the handle's own point, so the edge moves by the full amount given. A
  // successful drag is left open: the caller has to finish it with ResizeEnd.
  bool Drag(VXAnnoObject::EHitTarget target, PointF by) {
    const PointF from = region->GetBoundingRectPoint(target);
    if (!region->ResizeBegin(target, from)) return false;
    region->ResizeDelta(PointF(from.X + by.X, from.Y + by.Y));
    return true;
  }
};

TEST_F(AnnoRegionTest, CreateFaceGivesTheRectangleAtItsTopLeftCorner) {
  RegionTestExpectRect(region->GetBoundingRect(), RectF(500, 250, 1000, 500));
  EXPECT_EQ(region->GetShapeType(), VXAnnoShapeBase::typeRegion);
  EXPECT_EQ(region->ClassID(), VXAnnoObject::classRegion);
  EXPECT_EQ(region->GetFeatures(), 3u);
  EXPECT_FLOAT_EQ(region->GetLocation().X, 0.25f);
  EXPECT_EQ(region->GetFrameColor().GetValue(), 0xC000FF00u);
  EXPECT_EQ(region->Text()->GetFontFace(), CString(u"Tahoma"));
  EXPECT_FLOAT_EQ(region->Text()->GetFontSize(), c.Properties().FaceFontSize);
  EXPECT_TRUE(region->Text()->GetFontAutoScale());
  EXPECT_EQ(region->HitTest(PointF(1000, 500)), VXAnnoObject::htInside);
  EXPECT_EQ(region->HitTest(PointF(1000, 1000 - 40)), VXAnnoObject::htNone);  // no label drawn yet

  // Unknown class data: kind 0, no handles, nothing to hit; still created.
  std::unique_ptr<VXAnnoRegion> unknown(
      VXAnnoRegion::CreateInstance(layer, VXAnnoObject::classRegion, u"00000000-0000-0000-0000-000000000000"));
  // Unlike a polygon, a region is created even for an identifier without a kind; it simply answers
  // no hit test.
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->GetShapeType(), VXAnnoShapeBase::typeNone);
  EXPECT_EQ(unknown->GetFeatures(), 0u);
  EXPECT_EQ(unknown->HitTest(PointF(0, 0)), VXAnnoObject::htNone);
}

TEST_F(AnnoRegionTest, ResizeHandlesMoveTheirEdges) {
  struct Case {
    VXAnnoObject::EHitTarget target;
    bool shift;
    PointF by;
    RectF expected;  // location, width and height
  };
  // On this image (100, 50) is 0.05 of both width and height. With Shift both sides change by the
  // same number of units. At the bottom right that is the vertical 50, so 1000 x 500 becomes 1050
  // x 550. At the top right and bottom left it is the horizontal 100: the top right grows to 1100
  // x 600, the bottom left shrinks to 900 x 400. Side handles ignore movement along their edge.
  const Case cases[] = {
      {VXAnnoObject::htBottomRight, false, PointF(100, 50), RectF(0.25f, 0.25f, 0.55f, 0.55f)},
      {VXAnnoObject::htBottomRight, true, PointF(100, 50), RectF(0.25f, 0.25f, 0.525f, 0.55f)},
      {VXAnnoObject::htTopLeft, false, PointF(100, 50), RectF(0.3f, 0.3f, 0.45f, 0.45f)},
      {VXAnnoObject::htTopLeft, true, PointF(100, 50), RectF(0.275f, 0.3f, 0.475f, 0.45f)},
      {VXAnnoObject::htTopRight, true, PointF(100, 50), RectF(0.25f, 0.15f, 0.55f, 0.6f)},
      {VXAnnoObject::htBottomLeft, true, PointF(100, 50), RectF(0.3f, 0.25f, 0.45f, 0.4f)},
      {VXAnnoObject::htTop, false, PointF(100, 50), RectF(0.25f, 0.3f, 0.5f, 0.45f)},
      {VXAnnoObject::htLeft, false, PointF(-100, 50), RectF(0.2f, 0.25f, 0.55f, 0.5f)},
  };
  for (const Case& k : cases) {
    // Puts the shared region back to its starting rectangle, as the case before has resized it.
    region->CreateFace(kRegionTestKind, RectF(0.25f, 0.25f, 0.5f, 0.5f));
    {
      // The block ends the life of the held keys right after the drag, before ResizeEnd and before
      // the next case.
      AnnoTestKeysDown keys = k.shift ? AnnoTestKeysDown({VK_SHIFT}) : AnnoTestKeysDown({});
      ASSERT_TRUE(Drag(k.target, k.by));
    }
    region->ResizeEnd(false);
    const RectF got(region->GetLocation().X, region->GetLocation().Y, region->GetWidth(), region->GetHeight());
    SCOPED_TRACE(testing::Message() << "target " << k.target << (k.shift ? " with Shift" : ""));
    RegionTestExpectRect(got, k.expected, 1e-5f);
    // The outline has to agree with the stored fractions, so both are checked after each drag.
    RegionTestExpectRect(region->GetBoundingRect(), RectF(k.expected.X * 2000, k.expected.Y * 1000,
                                                          k.expected.Width * 2000, k.expected.Height * 1000));
  }
}

TEST_F(AnnoRegionTest, ASideDraggedPastZeroKeepsItsLastValues) {
  struct Case {
    VXAnnoObject::EHitTarget target;
    bool cancel;
    RectF expected;
  };
  const Case cases[] = {
      {VXAnnoObject::htRight, false, RectF(0.25f, 0.25f, 0.45f, 0.5f)},
      {VXAnnoObject::htRight, true, RectF(0.25f, 0.25f, 0.5f, 0.5f)},
      {VXAnnoObject::htLeft, false, RectF(0.3f, 0.25f, 0.45f, 0.5f)},
  };
  for (const Case& k : cases) {
    region->CreateFace(kRegionTestKind, RectF(0.25f, 0.25f, 0.5f, 0.5f));
    const PointF from = region->GetBoundingRectPoint(k.target);
    // Turns the step towards the opposite side: to the left for the right handle, to the right for
    // the left one.
    const float inward = k.target == VXAnnoObject::htRight ? -1.0f : 1.0f;
    ASSERT_TRUE(region->ResizeBegin(k.target, from));
    // ResizeDelta takes the mouse position, not a step, so this call and the next both count from
    // the press point.
    region->ResizeDelta(PointF(from.X + inward * 100, from.Y));   // 0.45 wide
    region->ResizeDelta(PointF(from.X + inward * 1100, from.Y));  // would be -0.05
    const RectF shown = region->GetBoundingRect();
    // Checked before ResizeEnd: the step to 1000 - 1100 = -100 units is refused, and the outline
    // and the width both stay at the earlier 900 units, which is 0.45.
    EXPECT_NEAR(shown.Width, 900, 1e-2);
    EXPECT_NEAR(region->GetWidth(), 0.45f, 1e-6);
    region->ResizeEnd(k.cancel);
    // What is stored and loaded again is what was shown.
    VXAnnoRegion loaded(layer);
    // Only the kind is set here; location and size have to come from the record.
    loaded.Create(kRegionTestKind);
    ASSERT_TRUE(AnnoTestLoadRecord(loaded, AnnoTestRecordOf(*region)));
    SCOPED_TRACE(testing::Message() << "target " << k.target << (k.cancel ? " cancelled" : ""));
    // The live region and the reloaded one must pass the same checks. A cancelled resize therefore
    // has to restore the stored values and not just the picture.
    for (const VXAnnoRegion* r : std::vector<const VXAnnoRegion*>{region, &loaded}) {
      RegionTestExpectRect(RectF(r->GetLocation().X, r->GetLocation().Y, r->GetWidth(), r->GetHeight()), k.expected,
                           1e-5f);
      RegionTestExpectRect(r->GetBoundingRect(), RectF(k.expected.X * 2000, k.expected.Y * 1000,
                                                       k.expected.Width * 2000, k.expected.Height * 1000));
    }
  }
}

TEST_F(AnnoRegionTest, LabelShowsTheTagOrTheDefaultText) {
  struct Case {
    const char16_t* tag;
    const char16_t* defaultText;
    bool label;
  };
  // The tag comes first, the default text stands in for an empty tag, and with neither there is no
  // label at all.
  const Case cases[] = {{u"Ann", u"", true}, {u"", u"Who?", true}, {u"", u"", false}};
  for (const Case& k : cases) {
    // Owned by the test and on no layer, so the region is drawn by calling it directly.
    std::unique_ptr<VXAnnoRegion> r(VXAnnoRegion::CreateInstance(layer, VXAnnoObject::classRegion, kRegionTestKind));
    r->CreateFace(kRegionTestKind, RectF(0.25f, 0.25f, 0.5f, 0.5f));
    r->SetTag(k.tag);
    EXPECT_EQ(r->Text()->GetExpression(), CString(k.tag));  // the label follows at once
    // Set before Draw, where an empty tag makes the region fall back on this text.
    c.defaultText = k.defaultText;
    // A fresh bitmap for each case starts out transparent, so any ink found later comes from this
    // region.
    Gdiplus::Bitmap bitmap(2000, 1000);
    {
      // The block destroys the Graphics before the pixels are read back.
      Gdiplus::Graphics g(&bitmap);
      r->Draw(&g);
    }
    // Below the region's bottom edge (y 750 and the frame's half width).
    const RectF ink = RegionTestInkBounds(bitmap, 500, 755, 1500, 1000);
    SCOPED_TRACE(testing::Message() << "tag \"" << CStringA(k.tag).GetString() << "\"");
    EXPECT_EQ(ink.Width > 0, k.label);
    EXPECT_EQ(r->LabelRect().Height > 0, k.label);
    // Without a label there is no rectangle to test, so the checks below apply to the first two
    // cases.
    if (!k.label) continue;
    // The label rectangle lies under the region, centred by the text.
    EXPECT_NEAR(r->LabelRect().X, 500, 1e-3);
    EXPECT_NEAR(r->LabelRect().Width, 1000, 1e-3);
    EXPECT_GT(r->LabelRect().Y, 750);
    // The region spans 500 to 1500, so its middle is 1000; 2 pixels allow for the uneven edges of
    // glyphs.
    EXPECT_NEAR(ink.X + ink.Width / 2, 1000, 2);
    // Beside the bottom handle: the left and top edges inside, the bottom one outside.
    EXPECT_EQ(r->HitTest(PointF(700, r->LabelRect().Y)), VXAnnoObject::htLabel);
    EXPECT_EQ(r->HitTest(PointF(500, r->LabelRect().Y + 1)), VXAnnoObject::htLabel);
    // One full height below the top is already outside, so the label's rectangle is half open.
    EXPECT_EQ(r->HitTest(PointF(700, r->LabelRect().Y + r->LabelRect().Height)), VXAnnoObject::htNone);
  }
}

TEST_F(AnnoRegionTest, LabelMarginsGrowAsTheZoomGoesBelowOne) {
  struct Case {
    double zoom;
    float marginX, marginY;
  };
  // Below zoom 1 the margins are divided by the zoom, 10 / 0.5 = 20 and 6 / 0.5 = 12; from zoom 1
  // up they stay at 10 and 6.
  const Case cases[] = {{0.5, 20, 12}, {1, 10, 6}, {2, 10, 6}};
  c.Properties().ImageSize = Gdiplus::SizeF(400, 300);
  for (const Case& k : cases) {
    c.Properties().Zoom = k.zoom;
    std::unique_ptr<VXAnnoRegion> r(VXAnnoRegion::CreateInstance(layer, VXAnnoObject::classRegion, kRegionTestKind));
    r->CreateFace(kRegionTestKind, RectF(0.25f, 0.2f, 0.5f, 0.3f));  // (100, 60, 200, 90)
    r->SetTag(u"Ann");
    // A thin frame ends just below the region's bottom edge at 150, so the ink search from row 152
    // finds nothing but the label.
    r->SetFrameWidth(1);
    Gdiplus::Bitmap bitmap(400, 300);
    Gdiplus::SizeF text;
    {
      Gdiplus::Graphics g(&bitmap);
      r->Draw(&g);
      const CString shown(u"Ann");
      // Measured on the same Graphics that drew the label and in a box large enough not to limit
      // the text, so the two sizes can be compared.
      text = r->Text()->CalcTextRect(&c, &g, RectF(0, 0, 5000, 5000), &shown);
    }
    ASSERT_GT(text.Width, 0);
    const RectF box = RegionTestInkBounds(bitmap, 0, 152, 400, 300);
    SCOPED_TRACE(testing::Message() << "zoom " << k.zoom);
    // A margin lies on both sides of the text: at zoom 0.5 the box is 2 * 20 = 40 wider than the
    // text.
    EXPECT_NEAR(box.Width - text.Width, 2 * k.marginX, 2);
    EXPECT_NEAR(box.Height - text.Height, 2 * k.marginY, 2);
    // Unselected: black at alpha 128 behind the text.
    Gdiplus::Color corner;
    // One pixel in from the box's corner lies within the margins, so the background is read there
    // without any glyph over it.
    bitmap.GetPixel(static_cast<INT>(box.X) + 1, static_cast<INT>(box.Y) + 1, &corner);
    EXPECT_EQ(corner.GetValue(), 0x80000000u);
  }
}

TEST_F(AnnoRegionTest, PressOnTheLabelStartsTheTextEdit) {
  region->SetTag(u"Ann");
  region->SetFrameWidth(3);
  Gdiplus::Bitmap bitmap(2000, 1000);
  {
    // The press needs a drawn label: until Draw has run there is no label rectangle to hit.
    Gdiplus::Graphics g(&bitmap);
    region->Draw(&g);
  }
  const RectF label = region->LabelRect();
  ASSERT_GT(label.Height, 0);
  // Half the label's height keeps the press well inside, also after the conversion to whole
  // numbers in send. X = 700 is clear of the handle in the middle of the bottom edge.
  const PointF onLabel(700, label.Y + label.Height / 2);
  ASSERT_EQ(region->HitTest(onLabel), VXAnnoObject::htLabel);
  // Through the layer's press, which tracks the label without a drag.
  CWnd wnd;
  // The window starts at (0, 0) and has the size of the image, so message positions can be given
  // in image units.
  wnd.Attach(testsupport::MakeTestWindow(0, 0, 2000, 1000));
  c.SetWnd(&wnd);
  const auto send = [&](UINT message, PointF p) {
    MSG msg{};
    msg.message = message;
    msg.pt = POINT{static_cast<LONG>(p.X), static_cast<LONG>(p.Y)};
    return c.RelayEvent(&msg);
  };
  EXPECT_TRUE(send(WM_LBUTTONDOWN, onLabel));
  EXPECT_EQ(c.textEdits, std::vector<VXAnnoObject*>({region}));
  // Checked between press and release, while the layer still tracks the label.
  EXPECT_EQ(layer->TrackingTarget(), VXAnnoObject::htLabel);
  EXPECT_TRUE(send(WM_LBUTTONUP, onLabel));
  EXPECT_TRUE(send(WM_LBUTTONDOWN, PointF(1000, 500)));  // inside: no text edit
  EXPECT_TRUE(send(WM_LBUTTONUP, PointF(1000, 500)));
  // The press inside the region has added no second edit.
  EXPECT_EQ(c.textEdits.size(), 1u);
  // The container outlives the local window object, so it has to let go of it before the test
  // returns.
  c.SetWnd(nullptr);
}

TEST_F(AnnoRegionTest, OlderRecordsKeptTheCentre) {
  region->CreateFace(kRegionTestKind, RectF(0.5f, 0.5f, 0.2f, 0.4f));
  std::vector<BYTE> record = AnnoTestRecordOf(*region);
  // The region section ends the record: version, kind, two colours, frame
  // width, then height, width and diameter from version 2.
  const size_t sectionAt = record.size() - (2 + 4 + 4 + 4 + 4 + 12);
  struct Case {
    WORD version;
    std::vector<BYTE> bytes;
    RectF expected;
  };
  // Version 1 ended before the three sizes, so its record loses the last 12 bytes. The cut is at
  // the end, which leaves sectionAt valid for the shorter record too.
  std::vector<BYTE> v2 = record, v1(record.begin(), record.end() - 12);
  AnnoTestPatch(v2, sectionAt, static_cast<WORD>(2));
  AnnoTestPatch(v1, sectionAt, static_cast<WORD>(1));
  // Before version 3 the stored point was the centre. Version 2 therefore moves it by half the
  // size: 0.5 - 0.2 / 2 = 0.4 and 0.5 - 0.4 / 2 = 0.3. Version 3 takes it as the corner without a
  // change.
  const Case cases[] = {
      {3, record, RectF(0.5f, 0.5f, 0.2f, 0.4f)},
      {2, v2, RectF(0.4f, 0.3f, 0.2f, 0.4f)},
      {1, v1, RectF(0.5f, 0.5f, 0, 0)},  // no size stored: nothing to move by
  };
  for (const Case& k : cases) {
    VXAnnoRegion loaded(layer);
    loaded.Create(kRegionTestKind);
    ASSERT_TRUE(AnnoTestLoadRecord(loaded, k.bytes));
    SCOPED_TRACE(testing::Message() << "version " << k.version);
    RegionTestExpectRect(
        RectF(loaded.GetLocation().X, loaded.GetLocation().Y, loaded.GetWidth(), loaded.GetHeight()), k.expected,
        1e-6f);
  }
}

TEST_F(AnnoRegionTest, CopyStyleOnlyFromRegions) {
  auto* shape = new VXAnnoShape(layer);
  layer->AddObject(shape);
  ASSERT_TRUE(shape->Create(u"747CFC14-CBCF-4283-8B4D-34B36E482454"));
  shape->SetFrameColor(Gdiplus::Color(0xFF0000FF));
  // A shape, which a polygon accepts as a source, is refused here, and the colour has to stay as
  // it was.
  EXPECT_FALSE(region->CopyStyle(shape, 0));
  EXPECT_EQ(region->GetFrameColor().GetValue(), 0xC000FF00u);

  VXAnnoRegion* other = AddFace(RectF(0.1f, 0.1f, 0.1f, 0.1f));
  other->SetFrameColor(Gdiplus::Color(0xFF0000FF));
  other->SetFrameWidth(7);
  EXPECT_TRUE(region->CopyStyle(other, 0));
  EXPECT_EQ(region->GetFrameColor().GetValue(), 0xFF0000FFu);
  EXPECT_FLOAT_EQ(region->GetFrameWidth(), 7);
  EXPECT_FLOAT_EQ(region->GetWidth(), 0.5f);  // style only
}

TEST_F(AnnoRegionTest, CopyHasTheSameOutline) {
  region->CreateFace(kRegionTestKind, RectF(0.1f, 0.2f, 0.3f, 0.2f));
  region->SetTag(u"Ann");
  // The caller owns the clone, which is on no layer.
  std::unique_ptr<VXAnnoObject> copy(region->Clone());
  auto* r = dynamic_cast<VXAnnoRegion*>(copy.get());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->TransformedPath()->Points().size(), region->TransformedPath()->Points().size());
  RegionTestExpectRect(r->GetBoundingRect(), region->GetBoundingRect(), 1e-4f);
  // Checks against fixed numbers as well, so two equally wrong outlines would not pass: 0.1 * 2000
  // = 200 and 0.3 * 2000 = 600.
  RegionTestExpectRect(r->GetBoundingRect(), RectF(200, 200, 600, 200));
  EXPECT_FLOAT_EQ(r->GetWidth(), 0.3f);
  EXPECT_EQ(r->GetTag(), CString(u"Ann"));
}

std::vector<BYTE> RegionTestStore(const VXAnnoContainer& container) {
  CRKMemFile file;
  file.Create(u"", false, 4096, 1024);
  EXPECT_TRUE(container.Store(&file, nullptr));
  std::vector<BYTE> bytes(static_cast<size_t>(file.GetFileSize()));
  // Storing leaves the position at the end, so without going back nothing would be read.
  file.Seek(0, CRKFile::eSeekBegin);
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

bool RegionTestLoad(VXAnnoContainer& container, const std::vector<BYTE>& bytes) {
  CRKMemFile file;
  file.Create(u"", false, 4096, 1024);
  file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  file.Seek(0, CRKFile::eSeekBegin);
  // Passes the result on unchecked, because some callers expect the load to fail.
  return container.Load(&file);
}

TEST_F(AnnoRegionTest, ContainerWithPolygonsAndRegionsGoesThroughItsStream) {
  region->SetTag(u"Ann");
  AnnoTestAddPolygon(layer, kAnnoTestPolygonKind, {PointF(0.1f, 0.1f), PointF(0.5f, 0.1f), PointF(0.3f, 0.4f)});
  VXAnnoPolygon* line = AnnoTestAddPolygon(layer, kAnnoTestPolylineKind, {PointF(0.2f, 0.8f), PointF(0.9f, 0.9f)});
  // The chain takes over the line's 2 points, and the AddPoint below brings an anchor with two
  // control points, 2 + 3 = 5.
  VXAnnoPolygon* bezier = AnnoTestAddWithKind(layer, *line, VXAnnoShapeBase::typeBezier);
  bezier->AddPoint(PointF(0.6f, 0.6f));
  bezier->SetFrameWidth(20);
  VXAnnoLayer* second = c.AddLayer(u"Faces", nullptr, false);
  auto* face = new VXAnnoRegion(second);
  second->AddObject(face);
  face->CreateFace(kRegionTestKind, RectF(0.6f, 0.1f, 0.2f, 0.3f));

  const std::vector<BYTE> first = RegionTestStore(c);
  VXAnnoContainer loaded(nullptr);
  ASSERT_TRUE(RegionTestLoad(loaded, first));
  // Storing the loaded container again has to give the same bytes, which covers every stored field
  // at once.
  EXPECT_EQ(RegionTestStore(loaded), first);
  ASSERT_EQ(loaded.Layers().size(), 2u);
  // The layer with the four objects is at index 1 here; the added one comes before it.
  const auto& objects = loaded.Layers()[1]->Objects();
  ASSERT_EQ(objects.size(), 4u);
  auto* chain = dynamic_cast<VXAnnoPolygon*>(objects[3]);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->GetShapeType(), VXAnnoShapeBase::typeBezier);
  EXPECT_EQ(chain->Points().size(), 5u);
  EXPECT_FLOAT_EQ(chain->GetFrameWidth(), 20);
  auto* ann = dynamic_cast<VXAnnoRegion*>(objects[0]);
  ASSERT_NE(ann, nullptr);
  EXPECT_EQ(ann->GetTag(), CString(u"Ann"));
  RegionTestExpectRect(ann->GetBoundingRect(), RectF(500, 250, 1000, 500));

  // A damaged point count in a short stream fails the load at once; the
  // container keeps what it had.
  std::vector<BYTE> damaged = first;
  // Counted from the end of the stream: five points of 8 bytes each, and before them the 4 bytes
  // of the count.
  const size_t lastCount = damaged.size() - 5 * 8 - 4;  // the chain is the last record
  int count = 0;
  std::memcpy(&count, damaged.data() + lastCount, sizeof count);
  // Proves that the offset really hits the count before it is overwritten.
  ASSERT_EQ(count, 5);
  AnnoTestPatch(damaged, lastCount, 0x7FFFFFFF);
  // The container reports the damage by its return value, without an exception reaching the
  // caller.
  EXPECT_FALSE(RegionTestLoad(loaded, damaged));
  EXPECT_EQ(RegionTestStore(loaded), first);
}

}  // namespace

namespace {

// A selected polygon with text and a labelled region on a white picture.
TEST(AnnoRegionPixels, PolygonAndRegionDrawTheirPartsWhereExpected) {
  testsupport::TestFolder folder;
  VXAnnoContainer c(nullptr);
  c.Properties().ImageSize = Gdiplus::SizeF(400, 300);
  VXAnnoLayer* layer = c.Layers()[0];
  VXAnnoPolygon* polygon = AnnoTestAddPolygon(
      layer, kAnnoTestPolygonKind, {PointF(0.1f, 0.1f), PointF(0.5f, 0.1f), PointF(0.5f, 0.6f), PointF(0.1f, 0.6f)});
  polygon->SetFrameWidth(2);
  polygon->SetFillColor(Gdiplus::Color(0xFFFFFF00));
  polygon->Text()->SetExpression(u"Zone");
  polygon->Text()->SetFontSize(20);
  // Handles are drawn for a selected polygon, and the grey pixel checked below belongs to one of
  // them.
  polygon->SetSelected(true);
  auto* region = new VXAnnoRegion(layer);
  layer->AddObject(region);
  region->CreateFace(kRegionTestKind, RectF(0.6f, 0.2f, 0.3f, 0.3f));
  region->SetTag(u"Ann");

  Gdiplus::Bitmap bitmap(400, 300);
  {
    Gdiplus::Graphics g(&bitmap);
    Gdiplus::SolidBrush white(Gdiplus::Color(0xFFFFFFFF));
    // An opaque white ground gives half-transparent colours a known result.
    g.FillRectangle(&white, 0, 0, 400, 300);
    c.Draw(&g);
  }
  EXPECT_EQ(Gdiplus::SaveAsPngForTesting(bitmap, testsupport::SceneFile(folder, u"polygon-region.png")), Gdiplus::Ok);
  const auto at = [&](int x, int y) {
    Gdiplus::Color px;
    bitmap.GetPixel(x, y, &px);
    return px.GetValue();
  };
  EXPECT_EQ(at(60, 60), 0xFFFFFF00u);   // the fill
  EXPECT_EQ(at(200, 30), 0xFFDCDCDCu);  // the round handle of the point (200, 30)
  // The text in the middle of the polygon's bounds: dark letters on the fill.
  const RectF text = RegionTestInkBounds(bitmap, 45, 35, 195, 175);
  int dark = 0;
  for (int y = 80; y < 130; ++y)
    for (int x = 60; x < 180; ++x) dark += (at(x, y) & 0xFF) < 0x40;
  EXPECT_GT(dark, 50);
  EXPECT_GT(text.Width, 0);
  // The region's frame (green over white) and its label below it.
  EXPECT_EQ(at(300, 100), 0xFFFFFFFFu);  // no visible fill inside
  const Gdiplus::Color frame(at(240, 60));
  // The frame colour has alpha 0xC0, about three quarters, so over white red drops to about 63
  // while green stays at 255.
  EXPECT_GT(frame.GetGreen(), 200);
  EXPECT_LT(frame.GetRed(), 100);
  const RectF label = region->LabelRect();
  ASSERT_GT(label.Height, 0);
  // The label starts half its own height below the region's bottom edge at 150; a label 30 high
  // would start at 165.
  EXPECT_NEAR(label.Y, 150 + label.Height / 2, 1);
}

// Alphas in a stream outside [0, 1] are held to it, as the setters hold
// them: the region draws as it does at the nearest alpha in range. Alphas
// that are no numbers fail the load, leaving the container as it was.
TEST(AnnoRegionPixels, AlphaOutsideItsRangeInAStream) {
  // The marks are binary fractions, which a float holds exactly, and they differ from each other,
  // so their bytes can be searched for in the stream.
  constexpr float objectMark = 0.125f, layerMark = 0.375f, nan = std::numeric_limits<float>::quiet_NaN();
  VXAnnoContainer source(nullptr);
  source.Properties().ImageSize = Gdiplus::SizeF(400, 300);
  VXAnnoLayer* layer = source.Layers()[0];
  auto* region = new VXAnnoRegion(layer);
  layer->AddObject(region);
  region->CreateFace(kRegionTestKind, RectF(0.2f, 0.2f, 0.5f, 0.5f));
  region->SetTag(u"Ann");
  region->SetFillColor(Gdiplus::Color(0x8000FF00));
  region->SetAlpha(objectMark);
  layer->SetAlpha(layerMark);
  const std::vector<BYTE> stored = RegionTestStore(source);
  // The stream with the one value equal to mark replaced.
  const auto with = [&](float mark, float value) {
    // Works on a copy, so each case starts from the same stored stream.
    std::vector<BYTE> bytes = stored;
    BYTE pattern[sizeof mark];
    std::memcpy(pattern, &mark, sizeof mark);
    const auto at = std::search(bytes.begin(), bytes.end(), pattern, pattern + sizeof pattern);
    EXPECT_NE(at, bytes.end());
    // The mark must occur once only; with a second match some other field might be the one
    // replaced.
    EXPECT_EQ(std::search(at + 1, bytes.end(), pattern, pattern + sizeof pattern), bytes.end());
    if (at != bytes.end()) std::memcpy(&*at, &value, sizeof value);
    return bytes;
  };
  // Draws onto a white canvas and collects the 400 * 300 pixels row by row, so two pictures can be
  // compared as plain lists.
  const auto drawn = [](VXAnnoContainer& c) {
    AnnoTestCanvas canvas(400, 300, 0xFFFFFFFF);
    c.Draw(canvas.g.get());
    std::vector<Gdiplus::ARGB> pixels;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) pixels.push_back(canvas.At(x, y).GetValue());
    return pixels;
  };
  const struct {
    const char* name;
    float mark;
    float value;
    bool loads;
    float drawnAs;  // the value in range that draws the same picture
  } cases[] = {
      {"object alpha 2", objectMark, 2, true, 1},
      {"object alpha -1", objectMark, -1, true, 0},
      {"layer alpha 2", layerMark, 2, true, 1},
      {"layer alpha -3", layerMark, -3, true, 0},
      {"object alpha not a number", objectMark, nan, false, 0},
      {"layer alpha infinite", layerMark, std::numeric_limits<float>::infinity(), false, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    VXAnnoContainer loaded(nullptr);
    // Even an empty container has a stored form, and a refused load must leave exactly these
    // bytes.
    const std::vector<BYTE> before = RegionTestStore(loaded);
    EXPECT_EQ(RegionTestLoad(loaded, with(k.mark, k.value)), k.loads);
    if (!k.loads) {
      EXPECT_EQ(RegionTestStore(loaded), before);
      continue;
    }
    // This container loads the same stream with the value already in range, so nothing but the
    // limiting can make the two differ.
    VXAnnoContainer expected(nullptr);
    ASSERT_TRUE(RegionTestLoad(expected, with(k.mark, k.drawnAs)));
    EXPECT_EQ(drawn(loaded), drawn(expected));
    // Equal streams show that the value is limited when it is loaded, not just when it is drawn.
    EXPECT_EQ(RegionTestStore(loaded), RegionTestStore(expected));
  }
}

}  // namespace
