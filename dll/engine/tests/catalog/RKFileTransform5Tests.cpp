/*
 * Checks the list of picture transforms in three stages: editing it, storing and loading it, and
 * applying it to pixels. Lists are mostly built directly from steps and compared as a short text
 * such as "C R90 M", which shows kind, order and whole degrees; other fields need checks of their
 * own. The stored form is compared with bytes built by hand, and damaged streams show what a
 * failed load leaves behind. Applying is checked on tiny pictures whose pixels all differ, so each
 * corner's colour tells where it came from.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tests/support/RecordStreamTestSupport.h"
#include "base/RKMemFile.h"
#include "engine/catalog/RKFileTransform5.h"
#include "imaging/VXPIP.h"

namespace {

using Step = CRKFileTransform5::STransform;

Step FileTransformTestsStep(Step::EType type, float angle = 0, DWORD flags = 0) {
  Step s;
  s.m_eType = type;
  s.m_fAngle = angle;
  s.m_nFlags = flags;
  return s;
}

// "C" crop, "R90" rotation, "M" mirror, "F" flip.
std::string FileTransformTestsText(const CRKFileTransform5& t) {
  std::string out;
  for (const Step& s : t.Transforms()) {
    if (!out.empty()) out += ' ';
    switch (s.m_eType) {
      // The cast drops the fraction, so 45.7 degrees reads "R45"; two angles within the same
      // degree look alike in this text.
      case Step::eRotate: out += "R" + std::to_string(int(s.m_fAngle)); break;
      case Step::eMirror: out += "M"; break;
      case Step::eFlip: out += "F"; break;
      case Step::eCrop: out += "C"; break;
      default: out += "?";
    }
  }
  return out;
}

// Fills the list without going through Rotate, Mirror or Crop, so a test can start from orders
// those would not produce, such as a crop in the middle.
CRKFileTransform5 FileTransformTestsList(std::vector<Step> steps) {
  CRKFileTransform5 t;
  t.Transforms().assign(steps.begin(), steps.end());
  return t;
}

recordtest::Bytes FileTransformTestsStored(const CRKFileTransform5& t) {
  CRKMemFile f;
  f.Create(u"", false, 0, 0);
  EXPECT_TRUE(t.Store(f));
  return streamtest::Contents(f);
}

// A 3 x 2 picture whose six pixels differ: red 10, 20, 30 along a row, green 1 or 2 by row.
void FileTransformTestsPicture(VXPIP& pip) {
  // Rows follow each other without padding, 9 bytes each and 18 in all, with the top row first.
  std::vector<BYTE> rgb;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) rgb.insert(rgb.end(), {BYTE(10 * (x + 1)), BYTE(y + 1), 0});
  VXBlob blob;
  blob.Create(UINT(rgb.size()), rgb.data());
  // ASSERT needs a function returning void, so the picture is handed back through the parameter. A
  // failure here leaves only this helper, and the calling test runs on.
  ASSERT_TRUE(pip.SetImage16(blob, 3, 2, 24));
}

COLORREF FileTransformTestsAt(const VXPIP& pip, int x, int y) {
  COLORREF c{};
  EXPECT_TRUE(pip.GetPixelColor(CPoint(x, y), c));
  return c;
}

}  // namespace

TEST(RKFileTransform5, EditingTheList) {
  const Step crop = FileTransformTestsStep(Step::eCrop), r90 = FileTransformTestsStep(Step::eRotate, 90),
             mirror = FileTransformTestsStep(Step::eMirror), flip = FileTransformTestsStep(Step::eFlip);
  struct Case {
    std::vector<Step> before;
    float angle;
    bool replace;
    const char* after;
  } const rotations[] = {
      {{crop, r90, mirror}, 90, true, "C M R90"},
      {{crop, r90, mirror}, 0, true, "C"},
      {{crop, r90, mirror, flip}, 180, false, "C R90 M F R180"},
      {{}, 0, true, ""},
      {{}, 270, true, "R270"},
      {{r90}, 0, false, "R90"},
  };
  // With replace, the old rotation goes and the new one is added at the end: "C R90 M" turned to
  // 90 becomes "C M R90". An angle of 0 adds no step, and with replace it takes the mirror out as
  // well, leaving "C". Without replace, 0 changes nothing.
  for (const Case& c : rotations) {
    SCOPED_TRACE(c.after);
    CRKFileTransform5 t = FileTransformTestsList(c.before);
    t.Rotate(c.angle, c.replace);
    EXPECT_EQ(FileTransformTestsText(t), c.after);
  }

  CRKFileTransform5 t = FileTransformTestsList({r90, mirror, crop, flip});
  // Mirror with true drops the old mirror and adds one at the end, "R90 C F M"; Flip with false
  // keeps the old flip and adds a second.
  t.Mirror(true);
  t.Flip(false);
  EXPECT_EQ(FileTransformTestsText(t), "R90 C F M F");
  // A new crop replaces the one in the middle, at the front.
  Step wide = FileTransformTestsStep(Step::eCrop, 5);
  wide.m_fX1 = 0.5f;
  t.Crop(wide);
  EXPECT_EQ(FileTransformTestsText(t), "C R90 F M F");
  CRKFileTransform5::TransformList::const_iterator at;
  // The cast picks the const overload, which yields a const_iterator; the call on t further down
  // tests the other one.
  ASSERT_TRUE(static_cast<const CRKFileTransform5&>(t).GetCrop(at));
  EXPECT_EQ(at->m_fX1, 0.5f);
  EXPECT_TRUE(t.RemoveCrop());
  EXPECT_FALSE(t.RemoveCrop());
  CRKFileTransform5::TransformList::iterator none;
  // When there is no crop the iterator is still written, to end(), so it can be compared but not
  // dereferenced.
  EXPECT_FALSE(t.GetCrop(none));
  EXPECT_TRUE(none == t.Transforms().end());

  EXPECT_FALSE(CRKFileTransform5().HasEnabled());
  EXPECT_FALSE(FileTransformTestsList({FileTransformTestsStep(Step::eCrop, 0, Step::eFlagDisabled)}).HasEnabled());
  EXPECT_TRUE(FileTransformTestsList({FileTransformTestsStep(Step::eCrop, 0, 3), mirror}).HasEnabled());
}

TEST(RKFileTransform5, StoredForm) {
  EXPECT_EQ(FileTransformTestsStored(CRKFileTransform5()), (recordtest::StoredBytes().W(5).D(0).b));

  Step crop = FileTransformTestsStep(Step::eCrop, 12.5f, Step::eFlagDisabled | 2);
  // Every field gets a value of its own, so that two fields written in the wrong order change the
  // bytes.
  crop.m_nUnit = -1;
  crop.m_fX1 = 0.25f;
  crop.m_fY1 = 0.125f;
  crop.m_fX2 = 0.75f;
  crop.m_fY2 = 1.0f;
  crop.m_fExtra1 = 3.0f;
  crop.m_fExtra2 = -4.0f;
  const CRKFileTransform5 every = FileTransformTestsList(
      {crop, FileTransformTestsStep(Step::eRotate, 45.7f), FileTransformTestsStep(Step::eMirror),
       FileTransformTestsStep(Step::eFlip)});
  recordtest::StoredBytes expected;
  expected.W(5).D(4);
  // Floats are stored as their four bytes in memory, without rounding, so 45.7 keeps its fraction.
  auto f32 = [&](float v) { expected.Raw(&v, 4); };
  for (const Step& s : every.Transforms()) {
    expected.W(1).D(DWORD(s.m_eType)).D(DWORD(s.m_nUnit)).D(s.m_nFlags);
    for (float v : {s.m_fAngle, s.m_fX1, s.m_fY1, s.m_fX2, s.m_fY2, s.m_fExtra1, s.m_fExtra2}) f32(v);
  }
  const recordtest::Bytes stored = FileTransformTestsStored(every);
  EXPECT_EQ(stored, expected.b);
  // The header takes 2 + 4 bytes. A step takes 2 for its version, 3 * 4 for type, unit and flags
  // and 7 * 4 for the floats, 42 together; four steps make 174.
  EXPECT_EQ(stored.size(), 6u + 42u * 4u);

  // Round trips of 1, 10 and 11 steps (more than ten read back too).
  for (int n : {1, 10, 11}) {
    SCOPED_TRACE(n);
    CRKFileTransform5 t;
    // Without replace the turns pile up as R1, R2 and so on, so the text also shows a lost or
    // misplaced step.
    for (int i = 0; i < n; ++i) t.Rotate(float(i + 1), false);
    CRKMemFile f;
    streamtest::Fill(f, FileTransformTestsStored(t));
    // Starts with a crop in the list, which Load has to replace and not add to.
    CRKFileTransform5 back = FileTransformTestsList({crop});
    ASSERT_TRUE(back.Load(f));
    EXPECT_EQ(FileTransformTestsText(back), FileTransformTestsText(t));
  }
  // The crop's every field comes back.
  CRKMemFile f;
  streamtest::Fill(f, stored);
  CRKFileTransform5 back;
  ASSERT_TRUE(back.Load(f));
  ASSERT_EQ(back.Transforms().size(), 4u);
  // Storing the loaded list again compares all fields at once, including those the short text
  // leaves out.
  EXPECT_EQ(FileTransformTestsStored(back), stored);

  // Cut short: false, with the steps read up to the cut.
  CRKMemFile cut;
  // 6 + 84 + 20 bytes: two whole steps and 20 of the third's 42. The half-read mirror must not
  // appear in the list.
  streamtest::Fill(cut, recordtest::Bytes(stored.begin(), stored.begin() + 6 + 42 * 2 + 20));
  EXPECT_FALSE(back.Load(cut));
  EXPECT_EQ(FileTransformTestsText(back), "C R45");
  // A count far beyond the bytes: fails after the one step there is.
  recordtest::Bytes huge = recordtest::StoredBytes().W(5).D(0xFFFFFFFF).b;
  // 48 bytes follow a count of over four thousand million, so the list must grow as steps are
  // read. It held "C R45" before, so ending at "C" shows that a failed load drops the old steps
  // too.
  huge.insert(huge.end(), stored.begin() + 6, stored.begin() + 6 + 42);
  CRKMemFile big;
  streamtest::Fill(big, huge);
  EXPECT_FALSE(back.Load(big));
  EXPECT_EQ(FileTransformTestsText(back), "C");

  // A stream that is not open: false, nothing thrown.
  CRKMemFile closed;
  EXPECT_FALSE(every.Store(closed));
  EXPECT_FALSE(back.Load(closed));
}

TEST(RKFileTransform5, ApplyTurnsMirrorsFlipsAndCrops) {
  // The picture's corners as loaded: red 10 or 30 for the left or right column, green 1 or 2 for
  // the top or bottom row. A turn by 90 is clockwise, so the old left column, read upwards,
  // becomes the top row: bl, tl.
  const COLORREF tl = RGB(10, 1, 0), tr = RGB(30, 1, 0), bl = RGB(10, 2, 0), br = RGB(30, 2, 0);
  struct Case {
    std::vector<Step> steps;
    int width, height;
    COLORREF corners[4];  // top left, top right, bottom left, bottom right after the steps
  } const cases[] = {
      {{FileTransformTestsStep(Step::eRotate, 90)}, 2, 3, {bl, tl, br, tr}},
      {{FileTransformTestsStep(Step::eRotate, 90.5f)}, 2, 3, {bl, tl, br, tr}},  // truncated: a fixed turn
      {{FileTransformTestsStep(Step::eRotate, -90)}, 2, 3, {tr, br, tl, bl}},
      {{FileTransformTestsStep(Step::eRotate, 180)}, 3, 2, {br, bl, tr, tl}},
      {{FileTransformTestsStep(Step::eMirror)}, 3, 2, {tr, tl, br, bl}},
      {{FileTransformTestsStep(Step::eFlip)}, 3, 2, {bl, br, tl, tr}},
      {{FileTransformTestsStep(Step::eMirror, 0, Step::eFlagDisabled)}, 3, 2, {tl, tr, bl, br}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    VXPIP pip;
    FileTransformTestsPicture(pip);
    ASSERT_TRUE(FileTransformTestsList(c.steps).Apply(pip));
    // The size is asserted first because the corner positions are worked out from it.
    ASSERT_EQ(pip.Width(), c.width);
    ASSERT_EQ(pip.Height(), c.height);
    EXPECT_EQ(FileTransformTestsAt(pip, 0, 0), c.corners[0]);
    EXPECT_EQ(FileTransformTestsAt(pip, c.width - 1, 0), c.corners[1]);
    EXPECT_EQ(FileTransformTestsAt(pip, 0, c.height - 1), c.corners[2]);
    EXPECT_EQ(FileTransformTestsAt(pip, c.width - 1, c.height - 1), c.corners[3]);
  }

  // A crop of the right half (of 4 x 2) keeps those pixels.
  {
    VXPIP pip;
    std::vector<BYTE> rgb;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) rgb.insert(rgb.end(), {BYTE(10 * (x + 1)), BYTE(y + 1), 0});
    VXBlob blob;
    blob.Create(UINT(rgb.size()), rgb.data());
    ASSERT_TRUE(pip.SetImage16(blob, 4, 2, 24));
    Step half = FileTransformTestsStep(Step::eCrop);
    // The edge is a fraction of the width: 0.5 of 4 starts at column 2 and keeps the reds 30 and
    // 40. The other edges keep their defaults, which must reach the right and bottom borders.
    half.m_fX1 = 0.5f;
    CRKFileTransform5 t;
    t.Crop(half);
    ASSERT_TRUE(t.Apply(pip));
    ASSERT_EQ(pip.Width(), 2);
    ASSERT_EQ(pip.Height(), 2);
    EXPECT_EQ(FileTransformTestsAt(pip, 0, 0), RGB(30, 1, 0));
    EXPECT_EQ(FileTransformTestsAt(pip, 1, 1), RGB(40, 2, 0));
  }

  // A free turn of 45.7 degrees sizes the picture as the image layer's own turn does.
  {
    VXPIP pip, reference;
    FileTransformTestsPicture(pip);
    FileTransformTestsPicture(reference);
    ASSERT_TRUE(reference.Rotate(45.7, true));
    ASSERT_TRUE(FileTransformTestsList({FileTransformTestsStep(Step::eRotate, 45.7f)}).Apply(pip));
    EXPECT_EQ(pip.Width(), reference.Width());
    EXPECT_EQ(pip.Height(), reference.Height());
    // Makes sure the turn took place; otherwise two pictures left unturned would also agree in
    // size.
    EXPECT_NE(pip.Width(), 3);
  }

  // No picture, or one of no size: false, even with an empty list.
  VXPIP empty;
  EXPECT_FALSE(CRKFileTransform5().Apply(empty));
  VXPIP zero;
  // Create may accept a size of zero or refuse it and leave no image; Apply has to return false in
  // both cases.
  ASSERT_TRUE(zero.Create(0, 0, 24, RGB(0, 0, 0)) || !zero.HasImage());
  EXPECT_FALSE(FileTransformTestsList({FileTransformTestsStep(Step::eMirror)}).Apply(zero));
}
