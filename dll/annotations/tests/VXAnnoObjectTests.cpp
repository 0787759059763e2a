/*
 * Checks what a single annotation object does by itself: hit testing, moving, rotating and
 * resizing, its stored record, cloning and the point list helpers. The fixture puts a test
 * rectangle in the middle of a 1000 x 1000 image, so expected positions can be worked out by hand.
 * Gestures follow a fixed order: Begin with the handle and the pointer, Delta for each pointer
 * position, then End, where true cancels and restores the values from before. Record tests build
 * the expected bytes field by field and compare them with what Store wrote.
 */
#include "annotations/VXAnnoObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "annotations/VXAnnoLayer.h"
#include "base/RKMemFile.h"
#include "dll/annotations/tests/AnnoTestBuf.h"
#include "dll/annotations/tests/AnnoTestKeys.h"
#include "dll/annotations/tests/AnnoTestKinds.h"

using Gdiplus::PointF;
using Gdiplus::SizeF;

namespace {

// Reads the whole file from its start whatever the position was, and leaves the position at the
// end, so a caller that loads from the file next must seek back first. An empty file gives an
// empty vector without a read.
std::vector<BYTE> AnnoObjectBytes(CRKMemFile& file) {
  const LONGLONG size = file.GetFileSize();
  std::vector<BYTE> bytes(static_cast<size_t>(size));
  file.Seek(0, CRKFile::eSeekBegin);
  if (size) file.Read(bytes.data(), static_cast<UINT>(size));
  return bytes;
}

using AnnoObjectBuf = AnnoTestBuf;

// A rectangle of 100 x 75 centred on (500, 500) of a 1000 x 1000 image: its
// handle frame is (442, 454.5, 116, 91).
class AnnoObjectTest : public ::testing::Test {
 protected:
  VXAnnoContainer c{nullptr};
  VXAnnoLayer* layer = c.Layers()[0];
  AnnoTestRect* rect = nullptr;
  void SetUp() override {
    c.Properties().ImageSize = SizeF(1000, 1000);
    // Free resizing and rotation are both on, so this object has handles on the sides and corners
    // as well as the knob.
    rect = Make(VXAnnoObject::featureBasic | VXAnnoObject::featureResize | VXAnnoObject::featureRotate);
  }
  AnnoTestRect* Make(DWORD features) {
    // Belongs to the layer once added; the fixture just keeps the pointer.
    auto* r = new AnnoTestRect(layer, features);
    r->Create(AnnoTestRect::KnownData);
    layer->AddObject(r);
    r->SetLocation(PointF(0.5f, 0.5f));
    return r;
  }
};

TEST_F(AnnoObjectTest, HitTargetsAtHandlesKnobInsideAndOutside) {
  // Lies exactly on top of rect, which does no harm because HitTest is asked of each object
  // directly. Keeping the aspect leaves it the four corner handles, so the side positions give
  // htNone.
  AnnoTestRect* square = Make(VXAnnoObject::featureBasic | VXAnnoObject::featureKeepAspect |
                              VXAnnoObject::featureRotate);
  using H = VXAnnoObject;
  const struct {
    // The hit box reaches 8 / zoom to each side of a handle's centre, with the left and top edges
    // in and the right edge out. At x = 442 and zoom 1 that is 434 up to but not including 450; at
    // zoom 2 it is 438 to 446, so 445.9 hits and 447 misses. The knob hangs 24 / zoom below the
    // frame's bottom at 545.5, so at 569.5 and then at 557.5.
    double zoom;
    PointF p;
    H::EHitTarget free, keepAspect;
  } cases[] = {
      {1, {442, 454.5f}, H::htTopLeft, H::htTopLeft},
      {1, {449.9f, 454.5f}, H::htTopLeft, H::htTopLeft},
      {1, {450, 454.5f}, H::htNone, H::htNone},  // the hit box's right edge is out
      {1, {434, 446.5f}, H::htTopLeft, H::htTopLeft},
      {1, {500, 454.5f}, H::htTop, H::htNone},
      {1, {558, 454.5f}, H::htTopRight, H::htTopRight},
      {1, {558, 500}, H::htRight, H::htNone},
      {1, {558, 545.5f}, H::htBottomRight, H::htBottomRight},
      {1, {500, 545.5f}, H::htBottom, H::htNone},
      {1, {442, 545.5f}, H::htBottomLeft, H::htBottomLeft},
      {1, {442, 500}, H::htLeft, H::htNone},
      {1, {549, 500}, H::htInside, H::htInside},
      {1, {500, 569.5f}, H::htRotate, H::htRotate},
      {1, {500, 500}, H::htInside, H::htInside},
      {1, {300, 300}, H::htNone, H::htNone},
      // Zoom 2: handles of 4, the frame still 8 outside the bounds.
      {2, {442, 454.5f}, H::htTopLeft, H::htTopLeft},
      {2, {447, 454.5f}, H::htNone, H::htNone},
      {2, {445.9f, 454.5f}, H::htTopLeft, H::htTopLeft},
      {2, {500, 557.5f}, H::htRotate, H::htRotate},
      {2, {500, 569.5f}, H::htNone, H::htNone},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::Message() << "zoom " << k.zoom << " at " << k.p.X << "," << k.p.Y);
    c.Properties().Zoom = k.zoom;
    EXPECT_EQ(rect->HitTest(k.p), k.free);
    EXPECT_EQ(square->HitTest(k.p), k.keepAspect);
  }
}

TEST_F(AnnoObjectTest, WithoutResizeFeaturesNoHandlesAndNoResize) {
  AnnoTestRect* plain = Make(VXAnnoObject::featureBasic);
  EXPECT_EQ(plain->HitTest(PointF(442, 454.5f)), VXAnnoObject::htNone);
  EXPECT_EQ(plain->HitTest(PointF(558, 500)), VXAnnoObject::htNone);
  // Just within the box, whose corner is at (550, 537.5): the body can still be hit without any
  // handles.
  EXPECT_EQ(plain->HitTest(PointF(549, 536)), VXAnnoObject::htInside);
  // A handle the object does not offer cannot start a resize, even when the caller names it
  // outright.
  EXPECT_FALSE(plain->ResizeBegin(VXAnnoObject::htRight, PointF(558, 500)));
}

TEST_F(AnnoObjectTest, LocationIsClampedAndMovesStopAtTheBorder) {
  // A location is a fraction of the image size, and each axis is held within 0 to 1 separately.
  rect->SetLocation(PointF(1.5f, -0.2f));
  EXPECT_EQ(rect->GetLocation().X, 1);
  EXPECT_EQ(rect->GetLocation().Y, 0);
  rect->SetLocation(PointF(0.9f, 0.5f));
  ASSERT_TRUE(rect->MoveBegin(VXAnnoObject::htInside, PointF(900, 500)));
  // The pointer goes 600 of 1000 units to the right, so the location would be 0.9 + 0.6 = 1.5 and
  // stops at 1.
  EXPECT_TRUE(rect->MoveDelta(PointF(1500, 500)));
  EXPECT_EQ(rect->GetLocation().X, 1);
  // Cancelling brings back the exact value from MoveBegin, hence the comparison without a
  // tolerance.
  rect->MoveEnd(true);
  EXPECT_EQ(rect->GetLocation().X, 0.9f);
}

TEST_F(AnnoObjectTest, RotationSnapsToFifteenDegreesUnlessShiftIsHeld) {
  const struct {
    // Start angle and pointer direction add up, as the gesture begins at direction 0, to the right
    // of the centre. 20 + 170 = 190 snaps to 195, which is -165 within a turn; with Shift the sum
    // stays 190 and is not brought into the range. The pair 7.4 and 7.6 straddles the halfway
    // point of 7.5.
    float startAngle, pointer;
    bool shift;
    float expected;
  } cases[] = {
      {20, 170, false, -165},   // 190
      {-20, -152, false, -165},  // -172
      {20, 170, true, 190},
      {-20, -152, true, -172},
      {0, 7.4f, false, 0},
      {0, 7.6f, false, 15},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.startAngle << " + " << k.pointer << (k.shift ? " shift" : ""));
    rect->SetAngle(k.startAngle);
    ASSERT_TRUE(rect->RotateBegin(VXAnnoObject::htRotate, PointF(600, 500)));
    // Lives to the end of the iteration, so the key state holds during both RotateDelta and
    // RotateEnd.
    AnnoTestKeysDown keys = k.shift ? AnnoTestKeysDown{VK_SHIFT} : AnnoTestKeysDown{};
    const double rad = k.pointer * M_PI / 180;
    // Puts the pointer on a circle of radius 100 around the object's centre at (500, 500), at the
    // case's angle.
    rect->RotateDelta(PointF(static_cast<float>(500 + 100 * std::cos(rad)), static_cast<float>(500 + 100 * std::sin(rad))));
    EXPECT_NEAR(rect->GetAngle(), k.expected, 1e-3);
    rect->RotateEnd(true);
    EXPECT_EQ(rect->GetAngle(), k.startAngle);
  }
}

TEST(AnnoObjectSnap, SnapsIntoTheHalfOpenTurn) {
  const struct {
    double in;
    float out;
  } cases[] = {{187.5, -165}, {-172, -165}, {180, 180}, {-180, 180}, {172.4, 165}, {-187.5, 180}, {720, 0}};
  for (const auto& k : cases) EXPECT_EQ(VXAnnoShapeBase::SnapAngle(k.in), k.out) << k.in;
}

TEST_F(AnnoObjectTest, HugeAnglesRotateIntoRange) {
  for (const bool shift : {false, true}) {
    SCOPED_TRACE(shift);
    AnnoTestKeysDown keys = shift ? AnnoTestKeysDown{VK_SHIFT} : AnnoTestKeysDown{};
    rect->SetAngle(-1e30f);
    ASSERT_TRUE(rect->RotateBegin(VXAnnoObject::htRotate, PointF(600, 500)));
    // Straight below the centre, a quarter turn from the start. A float of this size cannot hold
    // the added 90, so the test asks just for the range.
    rect->RotateDelta(PointF(500, 600));
    EXPECT_GT(rect->GetAngle(), -180);
    // With Shift the raw sum is kept and may exceed 180, as the 190 in the rotation cases shows,
    // so the upper bound holds for the snapped angle alone.
    if (!shift) {
      EXPECT_LE(rect->GetAngle(), 180);
    }
    rect->RotateEnd(false);
  }
  // The remainder of a full turn is exact even for 1e300, so taking it beforehand must not change
  // the result.
  EXPECT_EQ(VXAnnoShapeBase::SnapAngle(1e300), VXAnnoShapeBase::SnapAngle(std::fmod(1e300, 360.0)));
}

TEST_F(AnnoObjectTest, ResizeFactorsStayAtLeastOnePercentAndCancelRestores) {
  rect->SetScale(SizeF(1.5f, 0.5f));
  const PointF location = rect->GetLocation();
  const SizeF scale = rect->GetScale();
  // The bottom-right corner dragged far beyond the top-left one.
  const PointF corner(rect->GetBoundingRect().GetRight(), rect->GetBoundingRect().GetBottom());
  ASSERT_TRUE(rect->ResizeBegin(VXAnnoObject::htBottomRight, corner));
  EXPECT_TRUE(rect->ResizeDelta(PointF(-5000, -5000)));
  // Each factor stops at 0.01 instead of turning negative and mirroring the object: 1.5 becomes
  // 0.015 and 0.5 becomes 0.005.
  EXPECT_FLOAT_EQ(rect->GetScale().Width, scale.Width * 0.01f);
  EXPECT_FLOAT_EQ(rect->GetScale().Height, scale.Height * 0.01f);
  rect->ResizeEnd(true);
  EXPECT_EQ(rect->GetScale().Width, scale.Width);
  EXPECT_EQ(rect->GetScale().Height, scale.Height);
  EXPECT_TRUE(rect->GetLocation().Equals(location));

  // The right handle doubles the width about the centre; Shift takes the height along.
  const Gdiplus::RectF b = rect->GetBoundingRect();
  ASSERT_TRUE(rect->ResizeBegin(VXAnnoObject::htRight, PointF(b.GetRight(), b.Y + b.Height / 2)));
  // The edge moves from 75 to 150 right of the centre, which is a factor of 2 and takes the width
  // scale from 1.5 to 3.
  EXPECT_TRUE(rect->ResizeDelta(PointF(b.GetRight() + b.Width / 2, b.Y + b.Height / 2)));
  EXPECT_FLOAT_EQ(rect->GetScale().Width, scale.Width * 2);
  EXPECT_EQ(rect->GetScale().Height, scale.Height);
  {
    AnnoTestKeysDown shift{VK_SHIFT};
    // The same pointer position as before still gives a factor of 2, so the factor is measured
    // from ResizeBegin and not from the last call. Shift ties the axes together here, whereas in
    // rotation it frees the angle from snapping.
    rect->ResizeDelta(PointF(b.GetRight() + b.Width / 2, b.Y + b.Height / 2));
    EXPECT_FLOAT_EQ(rect->GetScale().Height, scale.Height * 2);
  }
  rect->ResizeEnd(false);
}

TEST_F(AnnoObjectTest, ObjectRecordBytesOfBothVersions) {
  layer->Name() = u"Faces";
  rect->ID() = 7;
  rect->SetTag(u"t");
  rect->SetDescription(u"d");
  rect->SetVisible(false);
  rect->SetLocation(PointF(0.25f, 0.5f));
  rect->SetScale(SizeF(2, 3));
  rect->SetAngle(45);
  rect->SetAlpha(0.5f);
  rect->SetScaleText(true);
  AnnoObjectBuf expected;
  // Fields must be put in exactly the stored order and width: version, id, class, data, tag,
  // description and visibility, then on the next line location, scale, angle and alpha as floats.
  // The layer's name closes the common part, and the shape's own fields follow it.
  expected.put<WORD>(2).put<int>(7).put<int>(30000).str(AnnoTestRect::KnownData).str(u"t").str(u"d").put<BYTE>(0);
  expected.put<float>(0.25f).put<float>(0.5f).put<float>(2).put<float>(3).put<float>(45).put<float>(0.5f);
  expected.str(u"Faces").put<WORD>(1).put<BYTE>(1);
  // The text record of a new text block.
  expected.put<WORD>(3).str(u"").put<float>(0).put<DWORD>(0xFF000000).put<DWORD>(0xFF000000).put<float>(0);
  expected.str(u"Tahoma").put<int>(0).put<float>(12).put<int>(1).put<int>(1);
  expected.put<float>(0.2f).put<float>(0.2f).put<float>(0.2f).put<float>(0.2f).put<DWORD>(0x00FFFFFF).put<BYTE>(0);
  AnnoObjectBuf stored;
  ASSERT_TRUE(rect->Store(&stored.file));
  EXPECT_EQ(AnnoObjectBytes(stored.file), AnnoObjectBytes(expected.file));

  AnnoTestRect loaded(layer);
  loaded.Create(AnnoTestRect::KnownData);
  // A value other than zero, so that the check for 0 below proves that Load resets it.
  loaded.UpdateHint() = 5;
  // The byte comparison above left the position at the end of the file.
  stored.file.Seek(0, CRKFile::eSeekBegin);
  ASSERT_TRUE(loaded.Load(&stored.file));
  EXPECT_EQ(loaded.ID(), 7);
  EXPECT_EQ(loaded.GetDescription(), CString(u"d"));
  EXPECT_FALSE(loaded.GetVisible());
  EXPECT_EQ(loaded.GetAngle(), 45);
  EXPECT_TRUE(loaded.GetScaleText());
  EXPECT_EQ(loaded.LoadLayerName(), CString(u"Faces"));
  EXPECT_EQ(loaded.UpdateHint(), 0u);

  // Version 1 has no layer name; an object without a layer stores an empty one.
  AnnoObjectBuf v1;
  // Starts with version 1 and stops after the alpha value, so Load must go by the version and not
  // try to read a layer name.
  v1.put<WORD>(1).put<int>(3).put<int>(10000).str(u"").str(u"tag").str(u"").put<BYTE>(1);
  v1.put<float>(0.1f).put<float>(0.2f).put<float>(1).put<float>(1).put<float>(0).put<float>(1);
  v1.file.Seek(0, CRKFile::eSeekBegin);
  VXAnnoObject plain(nullptr);
  ASSERT_TRUE(plain.Load(&v1.file));
  EXPECT_EQ(plain.GetTag(), CString(u"tag"));
  EXPECT_TRUE(plain.LoadLayerName().IsEmpty());
  EXPECT_EQ(plain.GetLocation().Y, 0.2f);
  AnnoObjectBuf out;
  // A plain object writes nothing after the layer name, so its record has to end with the bytes of
  // an empty string.
  plain.Store(&out.file);
  const auto bytes = AnnoObjectBytes(out.file);
  AnnoObjectBuf emptyName;
  emptyName.str(u"");
  const auto tail = AnnoObjectBytes(emptyName.file);
  // Stops the test if the record is shorter than the tail, because the iterator arithmetic below
  // would then point before its beginning.
  ASSERT_GE(bytes.size(), tail.size());
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), bytes.end() - static_cast<long>(tail.size())));

  // Short records raise the stream's exception.
  AnnoObjectBuf shortRecord;
  // Breaks off after the id, so the next field has nothing to read.
  shortRecord.put<WORD>(2).put<int>(1);
  shortRecord.file.Seek(0, CRKFile::eSeekBegin);
  EXPECT_ANY_THROW(plain.Load(&shortRecord.file));
}

TEST_F(AnnoObjectTest, CloneKeepsIdentityAndPlacementButNotTheDescription) {
  VXAnnoObject plain(layer);
  plain.ID() = 4;
  plain.SetTag(u"tag");
  plain.SetDescription(u"desc");
  plain.SetState(VXAnnoObject::stateSelected);
  plain.SetLocation(PointF(0.3f, 0.4f));
  plain.SetAngle(30);
  // The caller owns the copy. It keeps the id as well, so original and copy cannot be told apart
  // by id.
  std::unique_ptr<VXAnnoObject> copy(plain.Clone());
  EXPECT_EQ(copy->ID(), 4);
  EXPECT_EQ(copy->GetTag(), CString(u"tag"));
  EXPECT_TRUE(copy->GetDescription().IsEmpty());
  EXPECT_TRUE(copy->GetSelected());
  EXPECT_TRUE(copy->GetLocation().Equals(PointF(0.3f, 0.4f)));
  EXPECT_EQ(copy->GetAngle(), 30);
  // The test rectangle yields no copy, so code that clones has to be ready for null.
  EXPECT_EQ(rect->Clone(), nullptr);
}

TEST(AnnoObjectPoints, PointListOperations) {
  std::vector<PointF> points = {{1, 2}, {3, 4}};
  Gdiplus::Matrix shift;
  shift.Translate(10, 0);
  // An index beyond the list changes nothing. The next call moves just point 1, from x = 3 to 13,
  // and Transform then moves the whole list, giving x = 11 and 23.
  VXAnnoObject::TransformPoint(points, 5, &shift);
  EXPECT_EQ(points[1].X, 3);
  VXAnnoObject::TransformPoint(points, 1, &shift);
  EXPECT_EQ(points[1].X, 13);
  VXAnnoObject::Transform(points, &shift);
  EXPECT_EQ(points[0].X, 11);
  Gdiplus::PointF* array = nullptr;
  int count = -1;
  // An empty list still sets both outputs, replacing the -1 with 0, and allocates nothing.
  VXAnnoObject::ExtractPoints({}, array, count);
  EXPECT_EQ(array, nullptr);
  EXPECT_EQ(count, 0);
  VXAnnoObject::ExtractPoints(points, array, count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(array[1].X, 23);
  // ExtractPoints allocates the array for its caller, who has to release it with delete[].
  delete[] array;
  Gdiplus::GraphicsPath path;
  VXAnnoObject::SetLines(points, &path);
  std::vector<PointF> back;
  VXAnnoObject::GetPoints(&path, back);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].X, 11);
  Gdiplus::GraphicsPath empty;
  // The vector still holds two points from the call before, so this shows that it is emptied even
  // when the path has no points.
  VXAnnoObject::GetPoints(&empty, back);
  EXPECT_TRUE(back.empty());
}

}  // namespace
