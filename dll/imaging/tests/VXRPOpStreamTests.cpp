// The stream records of the render operations: byte vectors, a pipeline of
// all seventeen round-tripped field by field, and damaged records.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/RKMemFile.h"
#include "dll/engine/tests/support/RecordStreamTestSupport.h"
#include "gdi/AfxGdi.h"
#include "imaging/VXRPOpFilters.h"
#include "imaging/VXRPOpGeometry.h"
#include "imaging/VXRPOpTone.h"
#include "imaging/VXRenderPipeline.h"

namespace {

using recordtest::Bytes;
using recordtest::StoredBytes;

// An operation whose last update the test sets.
template <typename Op>
struct RPOpStreamTestsDated : Op {
  // The date is part of the stored record, so the byte comparisons need one that is fixed. The
  // base depends on the template parameter, hence the this-> before its member.
  void SetUpdate(DATE d) { this->m_LastUpdate = COleDateTime(d); }
};

// Stores a single operation into a memory file and returns all bytes written, without the id that
// a pipeline puts before each record.
template <typename Op>
Bytes RPOpStreamTestsStored(Op& op) {
  CRKMemFile f;
  f.Create(u"", false, 0, 0);
  EXPECT_TRUE(op.Store(&f));
  return streamtest::Contents(f);
}

StoredBytes RPOpStreamTestsBase(int id, bool enabled, double date) {
  // The part that every operation's record begins with: a word 1, the id, the enabled byte and the
  // date of the last update. Each class then adds a word 1 of its own and its fields.
  StoredBytes b;
  b.W(1).D(DWORD(id)).B(enabled ? 1 : 0).F(date);
  return b;
}

// Every class with values other than its defaults, in the window's order.
VXRenderPipeline RPOpStreamTestsFullPipeline() {
  // The order here is the order in the stream, and the round trip test finds each operation by its
  // index. A new operation in the middle would shift all the indices after it.
  VXRenderPipeline p;
  auto* rotate = new VXRPOpRotate;
  rotate->m_Ops = {{1, 0.0}, {9, 12.5}, {7, 0.0}};
  rotate->m_bTransparentCorners = true;
  auto* crop = new VXRPOpCrop;
  // The last corner has a negative x, so the test also covers the sign of stored coordinates.
  crop->m_Points[0] = CPoint(1, 2);
  crop->m_Points[1] = CPoint(30, 3);
  crop->m_Points[2] = CPoint(29, 40);
  crop->m_Points[3] = CPoint(-2, 41);
  crop->m_dFrameAngle = 3.25;
  crop->m_nKeepAspect = 1;
  crop->m_nAspectWidth = 16;
  crop->m_nAspectHeight = 9;
  crop->m_nFrameValue = 128;
  auto* icc = new VXRPOpICC;
  icc->m_bProfile = true;
  // The letter outside ASCII shows whether the text survives in full.
  icc->m_strProfile = u"Wide gamut \u00e9";
  auto* autoEnhance = new VXRPOpAutoEnhance;
  autoEnhance->m_nFlags = 3;
  autoEnhance->m_dClip = 0.5;
  autoEnhance->m_nSaturation = -7;
  auto* hsv = new VXRPOpHSVAdjust;
  hsv->m_nHue = -30;
  hsv->m_nSaturation = 12;
  hsv->m_nValue = 5;
  auto* rgb = new VXRPOpRGBAdjust;
  rgb->m_nRed = 1;
  rgb->m_nGreen = -2;
  rgb->m_nBlue = 3;
  auto* wb = new VXRPOpWhiteBalance;
  wb->m_nTemperatureMode = -2;
  wb->m_nCustomTemperature = 6500;
  // Colour and flag are set apart on purpose of the check: point 1 has both, point 2 a colour
  // without the flag and point 0 neither. A loader that took one from the other would fail.
  wb->m_nColorPoint[1] = 0x00123456;
  wb->m_bColorPointSet[1] = true;
  wb->m_nColorPoint[2] = 0x00FEDCBA;
  auto* levels = new VXRPOpLevels;
  // All twelve values differ, for example 21, 22, 23 in row 2, so swapped rows or columns cannot
  // go unnoticed.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) levels->m_nLevels[i][j] = short(i * 10 + j + 1);
  auto* exposure = new VXRPOpExposure;
  exposure->m_dExposure = -0.75;
  auto* brightness = new VXRPOpBrightness;
  brightness->m_nBrightness = 17;
  auto* contrast = new VXRPOpContrast;
  contrast->m_nContrast = -23;
  auto* grey = new VXRPOpGrayscale;
  grey->m_nMode = 3;
  grey->m_dOpacity = 42.5;
  grey->m_nRed = 20;
  grey->m_nGreen = 50;
  grey->m_nBlue = 30;
  auto* tint = new VXRPOpTint;
  tint->m_Color = RGB(1, 2, 3);
  tint->m_nStrength = 44;
  auto* noise = new VXRPOpNoiseRemoval;
  noise->m_nStrength = 5;
  noise->m_nMedianSize = 3;
  noise->m_dBlurRadius = 1.5;
  auto* usm = new VXRPOpUSM;
  usm->m_nMode = 1;
  usm->m_dRadius = 2.5;
  usm->m_nAmount = 150;
  usm->m_nThreshold = 4;
  auto* clipping = new VXRPOpClipping;
  // A mode other than 0 is needed here, because the round trip expects it to come back as 0.
  clipping->m_nMode = 3;
  clipping->m_Color1 = RGB(10, 20, 30);
  clipping->m_HighlightColor = RGB(40, 50, 60);
  clipping->m_Color3 = RGB(70, 80, 90);
  clipping->m_ShadowColor = RGB(100, 110, 120);
  clipping->m_nHighlightThreshold = 250;
  clipping->m_nShadowThreshold = 5;
  auto* mask = new VXRPOpMask;
  mask->m_pRegion = new CRgn;
  const POINT corners[] = {{2, 2}, {20, 4}, {12, 18}};
  // A sloping outline breaks up into many rectangles, so the region data is longer than that of a
  // plain box.
  mask->m_pRegion->CreatePolygonRgn(corners, 3, ALTERNATE);
  mask->m_bSoft = false;
  mask->m_nFeather = 6;
  mask->m_bCropToRegion = true;
  for (VXRenderPipelineOperation* op : std::vector<VXRenderPipelineOperation*>{
           rotate, crop, icc, autoEnhance, hsv, rgb, wb, levels, exposure, brightness, contrast, grey, tint, noise,
           usm, clipping, mask}) {
    // Gives a mixture of states from the ids alone: 1200 is enabled, while 700, 900 and 1100 are
    // not.
    op->Enabled() = op->ID() % 200 == 0;
    // The operations come from new and are not deleted here; after this they are reached through
    // the pipeline.
    p.Append(op, true);
  }
  return p;
}

template <typename Op>
const Op& RPOpStreamTestsAt(const VXRenderPipeline& p, size_t i) {
  // The operation at i must really be an Op: the cast gives null for another class, and the result
  // is used at once. An index past the end throws.
  return *dynamic_cast<const Op*>(p.Operations().at(i));
}

// Region data as GetRegionData gives it, for comparing two regions.
Bytes RPOpStreamTestsRegion(const CRgn* r) {
  // A missing region gives an empty vector, so two missing regions would compare equal.
  if (!r) return {};
  // The first call, without a buffer, returns the size needed; the second fills it.
  Bytes b(size_t(r->GetRegionData(nullptr, 0)));
  r->GetRegionData(reinterpret_cast<RGNDATA*>(b.data()), int(b.size()));
  return b;
}

}  // namespace

TEST(VXRPOpStream, BaseRecordAndSmallRecordsAsBytes) {
  RPOpStreamTestsDated<VXRPOpBrightness> b;
  b.m_nBrightness = -2;
  b.Enabled() = true;
  b.SetUpdate(45000.25);
  // The value -2 is stored as the 16-bit word 0xFFFE, after the class's own word 1.
  EXPECT_EQ(RPOpStreamTestsStored(b), RPOpStreamTestsBase(700, true, 45000.25).W(1).W(WORD(-2)).b);

  RPOpStreamTestsDated<VXRPOpRotate> r;
  r.SetUpdate(40000.5);
  // Angles are written for every step, even where the angle is 0: the flag byte and the count 2
  // are followed by the pairs (1, 0.0) and (9, 12.5).
  r.m_Ops = {{1, 0.0}, {9, 12.5}};
  r.m_bTransparentCorners = true;
  EXPECT_EQ(RPOpStreamTestsStored(r),
            RPOpStreamTestsBase(900, false, 40000.5).W(1).B(1).D(2).D(1).F(0.0).D(9).F(12.5).b);

  RPOpStreamTestsDated<VXRPOpCrop> c;
  c.SetUpdate(40000.5);
  c.m_Points[0] = CPoint(1, 2);
  c.m_Points[1] = CPoint(3, 4);
  c.m_Points[2] = CPoint(5, 6);
  c.m_Points[3] = CPoint(-7, 8);
  c.m_dFrameAngle = 1.5;
  // The defaults 0, 3, 2 and 240 come before the point count 4, the eight coordinates and the
  // angle. The coordinate -7 is stored as its 32-bit two's complement.
  EXPECT_EQ(RPOpStreamTestsStored(c), RPOpStreamTestsBase(1200, false, 40000.5)
                                          .W(1)
                                          .D(0)
                                          .D(3)
                                          .D(2)
                                          .D(240)
                                          .D(4)
                                          .D(1)
                                          .D(2)
                                          .D(3)
                                          .D(4)
                                          .D(5)
                                          .D(6)
                                          .D(DWORD(-7))
                                          .D(8)
                                          .F(1.5)
                                          .b);

  // A rectangle's region data: the 32-byte header (size 32, type 1, one
  // rectangle of 16 bytes, the bounds), then the rectangle.
  RPOpStreamTestsDated<VXRPOpMask> m;
  m.SetUpdate(40000.5);
  const Bytes noRegion = RPOpStreamTestsStored(m);
  // Without a region the size is 0 and no data follows, but the remaining fields are still
  // written.
  EXPECT_EQ(noRegion, RPOpStreamTestsBase(1100, false, 40000.5).W(1).D(0).B(1).D(0).B(0).b);
  m.m_pRegion = new CRgn;
  ASSERT_TRUE(m.m_pRegion->CreateRectRgn(1, 2, 5, 7));
  m.m_nFeather = 3;
  // The size is 32 + 16 = 48 bytes. With a single rectangle the bounds and the rectangle are the
  // same, so 1, 2, 5, 7 appears twice.
  EXPECT_EQ(RPOpStreamTestsStored(m), RPOpStreamTestsBase(1100, false, 40000.5)
                                          .W(1)
                                          .D(48)
                                          .D(32).D(1).D(1).D(16)
                                          .D(1).D(2).D(5).D(7)
                                          .D(1).D(2).D(5).D(7)
                                          .B(1)
                                          .D(3)
                                          .B(0)
                                          .b);
}

TEST(VXRPOpStream, AllSeventeenRoundTripFieldByField) {
  VXRenderPipeline source = RPOpStreamTestsFullPipeline();
  CRKMemFile f;
  f.Create(u"", false, 0, 0);
  ASSERT_TRUE(source.Store(&f));
  // Storing leaves the position at the end of the file, and the load has to start at the
  // beginning.
  f.Rewind();
  // Taken before the load, because loaded operations get the current time and not the stored one;
  // the check below can then ask only for a time no earlier than this.
  const COleDateTime before = COleDateTime::GetCurrentTime();
  VXRenderPipeline back;
  ASSERT_TRUE(back.Load(&f));
  // A shorter list must stop the test here, since everything after it goes by fixed indices.
  ASSERT_EQ(back.Operations().size(), 17u);
  for (size_t i = 0; i < 17; ++i) {
    // The ids prove that each record was made into the right class, which the casts further down
    // rely on.
    EXPECT_EQ(back.Operations()[i]->ID(), source.Operations()[i]->ID()) << i;
    EXPECT_EQ(back.Operations()[i]->Enabled(), source.Operations()[i]->Enabled()) << i;
    EXPECT_GE(back.Operations()[i]->LastUpdate(), before) << i;  // the time of loading
  }
  {
    auto &a = RPOpStreamTestsAt<VXRPOpRotate>(back, 0), &b = RPOpStreamTestsAt<VXRPOpRotate>(source, 0);
    // Equal lengths are required before the loop indexes both lists.
    ASSERT_EQ(a.m_Ops.size(), b.m_Ops.size());
    for (size_t i = 0; i < a.m_Ops.size(); ++i) {
      EXPECT_EQ(a.m_Ops[i].m_nType, b.m_Ops[i].m_nType);
      EXPECT_EQ(a.m_Ops[i].m_dAngle, b.m_Ops[i].m_dAngle);
    }
    EXPECT_TRUE(a.m_bTransparentCorners);
  }
  {
    auto &a = RPOpStreamTestsAt<VXRPOpCrop>(back, 1), &b = RPOpStreamTestsAt<VXRPOpCrop>(source, 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a.m_Points[i], b.m_Points[i]) << i;
    EXPECT_EQ(a.m_dFrameAngle, 3.25);
    EXPECT_EQ(a.m_nKeepAspect, 1);
    EXPECT_EQ(a.m_nAspectWidth, 16);
    EXPECT_EQ(a.m_nAspectHeight, 9);
    EXPECT_EQ(a.m_nFrameValue, 128);
  }
  {
    auto& a = RPOpStreamTestsAt<VXRPOpICC>(back, 2);
    EXPECT_TRUE(a.m_bProfile);
    // The name must come back character for character, including the last letter, which needs more
    // than ASCII.
    EXPECT_EQ(a.m_strProfile, CString(u"Wide gamut \u00e9"));
  }
  {
    auto& a = RPOpStreamTestsAt<VXRPOpAutoEnhance>(back, 3);
    EXPECT_EQ(a.m_nFlags, 3u);
    EXPECT_EQ(a.m_dClip, 0.5);
    EXPECT_EQ(a.m_nSaturation, -7);
  }
  {
    auto& a = RPOpStreamTestsAt<VXRPOpHSVAdjust>(back, 4);
    EXPECT_EQ(a.m_nHue, -30);
    EXPECT_EQ(a.m_nSaturation, 12);
    EXPECT_EQ(a.m_nValue, 5);
    auto& c = RPOpStreamTestsAt<VXRPOpRGBAdjust>(back, 5);
    EXPECT_EQ(c.m_nRed, 1);
    EXPECT_EQ(c.m_nGreen, -2);
    EXPECT_EQ(c.m_nBlue, 3);
  }
  {
    auto& a = RPOpStreamTestsAt<VXRPOpWhiteBalance>(back, 6);
    EXPECT_EQ(a.m_nTemperatureMode, -2);
    EXPECT_EQ(a.m_nCustomTemperature, 6500);
    EXPECT_EQ(a.m_nColorPoint[0], 0u);
    EXPECT_EQ(a.m_nColorPoint[1], 0x00123456u);
    EXPECT_EQ(a.m_nColorPoint[2], 0x00FEDCBAu);
    EXPECT_FALSE(a.m_bColorPointSet[0]);
    EXPECT_TRUE(a.m_bColorPointSet[1]);
    // The colour of point 2 came back while its flag stays false, so the two are stored
    // independently.
    EXPECT_FALSE(a.m_bColorPointSet[2]);
  }
  {
    auto& a = RPOpStreamTestsAt<VXRPOpLevels>(back, 7);
    // The same formula as in the filling loop: row 3 should read 31, 32, 33.
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_EQ(a.m_nLevels[i][j], i * 10 + j + 1);
  }
  EXPECT_EQ(RPOpStreamTestsAt<VXRPOpExposure>(back, 8).m_dExposure, -0.75);
  EXPECT_EQ(RPOpStreamTestsAt<VXRPOpBrightness>(back, 9).m_nBrightness, 17);
  EXPECT_EQ(RPOpStreamTestsAt<VXRPOpContrast>(back, 10).m_nContrast, -23);
  {
    auto& a = RPOpStreamTestsAt<VXRPOpGrayscale>(back, 11);
    EXPECT_EQ(a.m_nMode, 3);
    EXPECT_EQ(a.m_dOpacity, 42.5);
    EXPECT_EQ(a.m_nRed, 20);
    EXPECT_EQ(a.m_nGreen, 50);
    EXPECT_EQ(a.m_nBlue, 30);
  }
  {
    auto& a = RPOpStreamTestsAt<VXRPOpTint>(back, 12);
    EXPECT_EQ(a.m_Color, RGB(1, 2, 3));
    EXPECT_EQ(a.m_nStrength, 44);
  }
  {
    auto& a = RPOpStreamTestsAt<VXRPOpNoiseRemoval>(back, 13);
    EXPECT_EQ(a.m_nStrength, 5);
    EXPECT_EQ(a.m_nMedianSize, 3);
    EXPECT_EQ(a.m_dBlurRadius, 1.5);
  }
  {
    auto& a = RPOpStreamTestsAt<VXRPOpUSM>(back, 14);
    EXPECT_EQ(a.m_nMode, 1);
    EXPECT_EQ(a.m_dRadius, 2.5);
    EXPECT_EQ(a.m_nAmount, 150);
    EXPECT_EQ(a.m_nThreshold, 4);
  }
  {
    auto& a = RPOpStreamTestsAt<VXRPOpClipping>(back, 15);
    EXPECT_EQ(a.m_nMode, 0);  // the mode is not stored
    EXPECT_EQ(a.m_Color1, RGB(10, 20, 30));
    EXPECT_EQ(a.m_HighlightColor, RGB(40, 50, 60));
    EXPECT_EQ(a.m_Color3, RGB(70, 80, 90));
    EXPECT_EQ(a.m_ShadowColor, RGB(100, 110, 120));
    EXPECT_EQ(a.m_nHighlightThreshold, 250);
    EXPECT_EQ(a.m_nShadowThreshold, 5);
  }
  {
    auto &a = RPOpStreamTestsAt<VXRPOpMask>(back, 16), &b = RPOpStreamTestsAt<VXRPOpMask>(source, 16);
    ASSERT_NE(a.m_pRegion, nullptr);
    // Guards the comparison on the next line, which two empty results would also pass.
    EXPECT_FALSE(RPOpStreamTestsRegion(b.m_pRegion).empty());
    EXPECT_EQ(RPOpStreamTestsRegion(a.m_pRegion), RPOpStreamTestsRegion(b.m_pRegion));
    EXPECT_FALSE(a.m_bSoft);
    EXPECT_EQ(a.m_nFeather, 6);
    EXPECT_TRUE(a.m_bCropToRegion);
  }
  // Stored again, the loaded pipeline gives the same bytes but for the times.
  CRKMemFile again;
  again.Create(u"", false, 0, 0);
  ASSERT_TRUE(back.Store(&again));
  // Only the sizes are compared, as the second stream carries the times of loading.
  EXPECT_EQ(again.GetFileSize(), f.GetFileSize());
}

TEST(VXRPOpStream, DamagedMaskRecordsStopTheLoadKeepingEarlierOperations) {
  VXRenderPipeline p;
  auto* b = new VXRPOpBrightness;
  b->m_nBrightness = 9;
  p.Append(b, true);
  CRKMemFile f;
  f.Create(u"", false, 0, 0);
  ASSERT_TRUE(p.Store(&f));
  // Byte 2 of the stream is the low byte of the record count. With 2 there, Load goes on to the
  // mask record that each case appends after the brightness one.
  Bytes good = streamtest::Contents(f);
  good[2] = 2;  // a second record follows

  // Builds a mask record as it stands inside a pipeline, where the id comes once before the record
  // and again within it. Size and data are separate arguments, so a case can make them disagree.
  auto mask = [](int size, const Bytes& data) {
    StoredBytes s;
    s.D(1100).Append(RPOpStreamTestsBase(1100, true, 0.0).b).W(1).D(DWORD(size)).Append(data).B(1).D(0).B(0);
    return s.b;
  };
  StoredBytes rect;  // a valid one-rectangle region
  // The 32-byte header holds its size, type 1, one rectangle, 16 bytes of rectangles and the
  // bounds (0, 0, 4, 4); the rectangle itself follows, 48 bytes in all.
  rect.D(32).D(1).D(1).D(16).D(0).D(0).D(4).D(4).D(0).D(0).D(4).D(4);
  StoredBytes badType = rect;
  // Byte 4 is the low byte of the second header field, the type, which must be 1 for rectangles.
  badType.b[4] = 7;
  StoredBytes tooManyRects = rect;
  // Byte 8 is the low byte of the rectangle count. 200 rectangles would need 32 + 200 x 16 = 3232
  // bytes, and only 48 are there.
  tooManyRects.b[8] = 200;
  struct Case {
    const char* name;
    Bytes record;
    bool loads;
  } cases[] = {
      {"valid", mask(48, rect.b), true},
      {"size beyond the stream", mask(0x7FFFFFF0, rect.b), false},
      {"size just beyond", mask(49, rect.b), false},
      {"not a region type", mask(48, badType.b), false},
      {"more rectangles than bytes", mask(48, tooManyRects.b), false},
      {"header only", mask(16, Bytes(rect.b.begin(), rect.b.begin() + 16)), false},
  };
  for (const Case& c : cases) {
    // Every case starts from its own copy of the intact beginning, so one damaged record cannot
    // affect the next.
    Bytes stream = good;
    stream.insert(stream.end(), c.record.begin(), c.record.end());
    CRKMemFile in;
    streamtest::Fill(in, stream);
    VXRenderPipeline back;
    EXPECT_EQ(back.Load(&in), c.loads) << c.name;
    // The damaged record adds no operation, and the one loaded before it stays, hence 1. The test
    // must stop on another count, because the lines below index the list.
    ASSERT_EQ(back.Operations().size(), c.loads ? 2u : 1u) << c.name;
    EXPECT_EQ(static_cast<VXRPOpBrightness*>(back.Operations()[0])->m_nBrightness, 9) << c.name;
    if (c.loads) {
      auto* m = static_cast<VXRPOpMask*>(back.Operations()[1]);
      ASSERT_NE(m->m_pRegion, nullptr);
      RECT box{};
      // The box confirms that the region was rebuilt from the data and is not just an empty
      // object.
      m->m_pRegion->GetRgnBox(&box);
      EXPECT_EQ(box.right, 4);
      EXPECT_EQ(box.bottom, 4);
    }
  }
}

TEST(VXRPOpStream, LoadReadsAtMostFourCropPointsAndResetsFields) {
  // The point count written in the record, the number of points that really follow, and how many
  // the loaded object should hold.
  struct Case {
    int count;
    int pointsInStream;
    int expectedSet;
  } cases[] = {{0, 0, 0}, {-3, 0, 0}, {2, 2, 2}, {6, 4, 4}};
  // The count 6 is followed by four points and then the angle. Load has to stop at four, or it
  // would read the angle's bytes as a fifth point. The count -3 is treated like 0.
  for (const Case& c : cases) {
    StoredBytes s;
    s.Append(RPOpStreamTestsBase(1200, false, 0.0).b).W(1).D(0).D(3).D(2).D(240).D(DWORD(c.count));
    // Point i is (i + 1, 10 x (i + 1)), so the second is (2, 20) and a mix-up of x and y would
    // show.
    for (int i = 0; i < c.pointsInStream; ++i) s.D(DWORD(i + 1)).D(DWORD(10 * (i + 1)));
    s.F(2.0);
    CRKMemFile in;
    streamtest::Fill(in, s.b);
    VXRPOpCrop crop;
    // The old points must not survive: those the record does not supply have to become (0, 0).
    for (CPoint& p : crop.m_Points) p = CPoint(99, 99);
    ASSERT_TRUE(crop.Load(&in)) << c.count;
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(crop.m_Points[i], i < c.expectedSet ? CPoint(i + 1, 10 * (i + 1)) : CPoint(0, 0)) << c.count;
    // The angle comes after the points, so a correct 2.0 also proves that the right number of
    // bytes was read before it.
    EXPECT_EQ(crop.m_dFrameAngle, 2.0) << c.count;
  }
}
