/*
 * These tests check how a pixel iterator walks the operation rectangle of a VXPIP. ProcessPixels
 * calls BeginIter, then ProcessRow for one row after another in the 24-bit or the 32-bit form,
 * then EndIter with a flag telling whether the walk failed. A recording subclass logs those calls
 * and paints what it is given, so both the order of calls and the effect on the picture can be
 * compared. The tint tests look at resulting colours through VXPIP::Tint.
 */
#include <gtest/gtest.h>

#include <vector>

#include "imaging/VXPIP.h"
#include "imaging/VXPIPPixelIterator.h"
#include "imaging/VXPIPTintIterator.h"
#include "VXPIPOpsTestPictures.h"

namespace {

// A 24-bit picture whose pixel (x, y) is (x * 30, y * 40, 200).
bool PixelIteratorTestsPicture(VXPIP& pip, int width, int height) {
  // Pixel (2, 1) is (60, 40, 200), so a colour tells its position. RGB keeps a byte per part, so
  // this stays unique up to 9 columns and 7 rows.
  return vxpipops::Draw(pip, width, height, [](int x, int y) { return RGB(x * 30, y * 40, 200); });
}

// Records each call and paints the rectangle's pixels of each row; refuses
// to begin or stops at a row when told to.
class RecordingIterator : public VXPIPPixelIterator {
 public:
  // row counts from the top of the rectangle, while firstX is a column of the whole picture.
  struct Row {
    int row, firstX, count, progress;
    COLORREF first;  // the rectangle's first pixel, as the row call saw it
  };
  using VXPIPPixelIterator::VXPIPPixelIterator;

  bool BeginIter() override {
    ++begun;
    return !refuse;
  }
  void EndIter(bool failed) override { ended.push_back(failed); }
  // start points at column 0 of the picture's row, hence the indexing from firstX. The first pixel
  // is recorded before painting, or it would read as the painted colour.
  bool ProcessRow(int row, int firstX, int count, RGBTRIPLE* start) override {
    const RGBTRIPLE& p = start[firstX];
    rows.push_back({row, firstX, count, m_nProgress, RGB(p.rgbtRed, p.rgbtGreen, p.rgbtBlue)});
    for (int x = firstX; x < firstX + count; ++x) start[x] = RGBTRIPLE{1, 2, 3};  // blue, green, red
    // The row that stops the walk has been painted by then. The default stopAt of -1 matches no
    // row, so the walk runs to its end.
    return row != stopAt;
  }
  bool ProcessRow(int row, int firstX, int count, RGBQUAD* start) override {
    const RGBQUAD& p = start[firstX];
    rows.push_back({row, firstX, count, m_nProgress, RGB(p.rgbRed, p.rgbGreen, p.rgbBlue)});
    for (int x = firstX; x < firstX + count; ++x) {
      // The fourth byte, rgbReserved, is left alone, and the check that the mask is unchanged at
      // 32 bits relies on that.
      start[x].rgbBlue = 1, start[x].rgbGreen = 2, start[x].rgbRed = 3;
    }
    return row != stopAt;
  }

  bool refuse = false;
  int stopAt = -1;
  int begun = 0;
  std::vector<Row> rows;
  std::vector<bool> ended;
};

}  // namespace

TEST(VXPIPPixelIterator, RowsOfTheOperationRectangleAtEachDepth) {
  for (int bits : {24, 32}) {
    SCOPED_TRACE(bits);
    VXPIP pip;
    ASSERT_TRUE(PixelIteratorTestsPicture(pip, 7, 5));
    if (bits == 32) {
      ASSERT_TRUE(pip.IncreaseBPP(32));
    }
    VXBlob maskBefore;
    // The result goes unchecked because a picture without mask may have nothing to give; the blobs
    // before and after then still have to be equal.
    pip.GetAlphaMask(maskBefore);
    // Right and bottom are excluded: columns 2 to 4 and rows 1 to 3, hence three rows of three
    // pixels.
    ASSERT_TRUE(pip.SetOpRect(CRect(2, 1, 5, 4), 0));
    RecordingIterator it(&pip);
    EXPECT_TRUE(it.ProcessPixels());
    ASSERT_EQ(it.rows.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(it.rows[i].row, i);
      EXPECT_EQ(it.rows[i].firstX, 2);
      EXPECT_EQ(it.rows[i].count, 3);
      // Progress is the share done before the row begins: 0, 33 and 66 for three rows, never 100
      // within a row call.
      EXPECT_EQ(it.rows[i].progress, i * 100 / 3);
      // The row pointer is the picture's row top + i, top-down.
      EXPECT_EQ(it.rows[i].first, RGB(60, BYTE((1 + i) * 40), 200));
    }
    // One entry means that EndIter ran exactly once, and false that it was told of success.
    EXPECT_EQ(it.ended, std::vector<bool>{false});
    EXPECT_FALSE(it.Failed());
    // What the rows wrote is the picture (at 32 bits too), inside the
    // rectangle only, and the mask is as it was.
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        const bool inside = x >= 2 && x < 5 && y >= 1 && y < 4;
        EXPECT_EQ(vxpipops::Pixel(pip, x, y), inside ? RGB(3, 2, 1) : RGB(BYTE(x * 30), BYTE(y * 40), 200))
            << x << ", " << y;
      }
    VXBlob maskAfter;
    pip.GetAlphaMask(maskAfter);
    EXPECT_TRUE(maskAfter == maskBefore);
  }
}

TEST(VXPIPPixelIterator, RefusedStoppedAndUnwalkableWalks) {
  VXPIP original;
  ASSERT_TRUE(PixelIteratorTestsPicture(original, 4, 3));
  {
    SCOPED_TRACE("BeginIter refuses");
    // Each case with a picture works on its own copy, so original stays the reference for
    // untouched pixels.
    VXPIP pip(original);
    RecordingIterator it(&pip);
    it.refuse = true;
    EXPECT_FALSE(it.ProcessPixels());
    EXPECT_TRUE(it.Failed());
    EXPECT_TRUE(it.rows.empty());
    EXPECT_TRUE(it.ended.empty());  // no EndIter
    EXPECT_EQ(vxpipops::Pixel(pip, 0, 0), vxpipops::Pixel(original, 0, 0));
  }
  {
    SCOPED_TRACE("a row stops the walk");
    VXPIP pip(original);
    RecordingIterator it(&pip);
    it.stopAt = 1;
    EXPECT_FALSE(it.ProcessPixels());
    // Rows 0 and 1 were visited, the second of them returning false. Row 2 was never reached, yet
    // EndIter is still called, with true.
    EXPECT_EQ(it.rows.size(), 2u);
    EXPECT_EQ(it.ended, std::vector<bool>{true});
    EXPECT_EQ(vxpipops::Pixel(pip, 0, 2), vxpipops::Pixel(original, 0, 2));
  }
  {
    SCOPED_TRACE("48 bits: the 8-bit rows are a copy, so the walk fails");
    VXPIP pip(original);
    ASSERT_TRUE(pip.IncreaseBPP(48));
    RecordingIterator it(&pip);
    EXPECT_FALSE(it.ProcessPixels());
    EXPECT_TRUE(it.rows.empty());
    // The failure comes after BeginIter: EndIter is called although no row was walked.
    EXPECT_EQ(it.ended, std::vector<bool>{true});
  }
  {
    SCOPED_TRACE("no picture");
    VXPIP empty;
    RecordingIterator it(&empty), none(nullptr);
    EXPECT_FALSE(it.ProcessPixels());
    EXPECT_FALSE(none.ProcessPixels());
    // Without a picture the walk ends before BeginIter, so EndIter is not owed either.
    EXPECT_EQ(it.begun + none.begun, 0);
    EXPECT_TRUE(it.ended.empty());
  }
}

TEST(VXPIPPixelIterator, GreyPicturesAreRaisedAndCopiesWalkTheSamePicture) {
  VXPIP pip;
  VXBlob grey;
  grey.Create(6);
  grey.Fill(90);
  ASSERT_TRUE(pip.SetImage16(grey, 3, 2, 8));
  RecordingIterator it(nullptr);
  it.refuse = true;
  it.Attach(&pip);
  EXPECT_FALSE(it.ProcessPixels());
  it.refuse = false;
  // The walk of it was refused before any row, so the copied list of rows starts empty and the
  // count of 2 below belongs to the copy alone.
  RecordingIterator copy(it);
  copy.Attach(&pip);  // clears what the refused walk left
  EXPECT_FALSE(copy.Failed());
  VXPIPPixelIterator plain(nullptr);
  // The cast picks the base class assignment, which takes over the picture but none of the
  // recording members.
  plain = static_cast<const VXPIPPixelIterator&>(copy);
  EXPECT_TRUE(plain.ProcessPixels());
  // The picture went in at 8 bits; the walk raised it to 24 to have RGB rows to hand out.
  EXPECT_EQ(pip.BPP(), 24);
  EXPECT_TRUE(copy.ProcessPixels());
  EXPECT_EQ(copy.rows.size(), 2u);
  EXPECT_EQ(vxpipops::Pixel(pip, 2, 1), RGB(3, 2, 1));
}

TEST(VXPIPTint, HueAndScaledSaturationOfTheTintOn24Bits) {
  // The result keeps the pixel's largest part as brightness and takes hue and saturation from the
  // tint, the saturation times strength / 100. For a red tint at 50 on (200, 100, 50) the
  // brightness is 200 and the saturation 0.5, so green and blue become 200 * (1 - 0.5) = 100. The
  // tint's own brightness does not count: (0, 128, 128) turns a 255 green into (0, 255, 255).
  struct {
    COLORREF tint;
    short strength;
    COLORREF pixel, expected;
  } const cases[] = {
      {RGB(255, 0, 0), 100, RGB(200, 100, 50), RGB(200, 0, 0)},
      {RGB(255, 0, 0), 50, RGB(200, 100, 50), RGB(200, 100, 100)},
      {RGB(255, 0, 0), 150, RGB(200, 100, 50), RGB(200, 0, 0)},    // above 100 counts as 100
      {RGB(255, 0, 0), -5, RGB(200, 100, 50), RGB(200, 200, 200)},  // below 0 as 0: grey
      {RGB(0, 0, 255), 100, RGB(255, 255, 255), RGB(0, 0, 255)},
      {RGB(0, 0, 255), 100, RGB(0, 0, 0), RGB(0, 0, 0)},
      {RGB(0, 128, 128), 100, RGB(0, 255, 0), RGB(0, 255, 255)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << DWORD(c.tint) << " " << std::dec << c.strength);
    VXPIP pip;
    ASSERT_TRUE(pip.Create(3, 2, 24, c.pixel));
    EXPECT_TRUE(pip.Tint(c.tint, c.strength));
    EXPECT_EQ(vxpipops::Pixel(pip, 0, 0), c.expected);
    EXPECT_EQ(vxpipops::Pixel(pip, 2, 1), c.expected);
  }
}

TEST(VXPIPTint, OperationRectangleAnd32BitPictures) {
  VXPIP pip;
  ASSERT_TRUE(pip.Create(4, 4, 24, RGB(200, 100, 50)));
  // Columns and rows 1 and 2 are inside. (3, 2) checked below lies on the excluded right edge.
  ASSERT_TRUE(pip.SetOpRect(CRect(1, 1, 3, 3), 0));
  EXPECT_TRUE(pip.Tint(RGB(255, 0, 0), 100));
  EXPECT_EQ(vxpipops::Pixel(pip, 1, 1), RGB(200, 0, 0));
  EXPECT_EQ(vxpipops::Pixel(pip, 2, 2), RGB(200, 0, 0));
  EXPECT_EQ(vxpipops::Pixel(pip, 0, 0), RGB(200, 100, 50));
  EXPECT_EQ(vxpipops::Pixel(pip, 3, 2), RGB(200, 100, 50));
  // 32-bit rows are left as they are; the walk still succeeds.
  VXPIP withMask;
  ASSERT_TRUE(withMask.Create(3, 3, 32, RGB(200, 100, 50)));
  ASSERT_EQ(withMask.BPP(), 32);
  EXPECT_TRUE(withMask.Tint(RGB(255, 0, 0), 100));
  EXPECT_EQ(vxpipops::Pixel(withMask, 1, 1), RGB(200, 100, 50));
  EXPECT_FALSE(VXPIP().Tint(RGB(255, 0, 0), 100));
}
