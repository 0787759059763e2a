// The descriptors on pictures these tests draw.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "base/VXBlob.h"
#include "imaging/VXPIP.h"
#include "vision/VXVision.h"
#include "win32/Gdi.h"

namespace {

// Draws a 24-bit picture pixel by pixel, rows counted from the top.
void VisionTestDraw(VXPIP& pip, int width, int height, const std::function<COLORREF(int x, int y)>& color) {
  // ASSERT_TRUE leaves only this helper, not the test that called it. The test is marked as failed
  // but goes on, with whatever picture pip then holds.
  ASSERT_TRUE(pip.Create(width, height, 24, RGB(0, 0, 0)));
  const BITMAPINFO* info = pip.GetDIBBitmapInfo();
  BYTE* bits = pip.GetDIBBitsPtr();
  ASSERT_TRUE(info && bits);
  // DIB rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16,
  // while a width of 100 needs 300 and gets no padding.
  const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
  // A positive biHeight means the bottom row comes first in memory, so y = 0 then goes to row
  // height - 1. Without this the quadrant test would see top and bottom swapped.
  const bool bottomUp = info->bmiHeader.biHeight > 0;
  for (int y = 0; y < height; ++y) {
    BYTE* row = bits + size_t(bottomUp ? height - 1 - y : y) * stride;
    for (int x = 0; x < width; ++x) {
      const COLORREF c = color(x, y);
      // A 24-bit DIB pixel is stored as blue, green, red.
      row[x * 3] = GetBValue(c);
      row[x * 3 + 1] = GetGValue(c);
      row[x * 3 + 2] = GetRValue(c);
    }
  }
}

struct VisionTestDescriptors {
  VXVisionDescriptorCLD layout;
  VXVisionDescriptorEdgeHistogram edges;
  VXVisionDescriptorDomColor colors;
};

// Takes the forms through blobs and Set, so the tests compare descriptors read back from their
// byte form.
void VisionTestDescribe(VXPIP& pip, VisionTestDescriptors& out) {
  VXVisionDesc desc(nullptr);
  VXBlob layout, edges, colors;
  ASSERT_TRUE(desc.ComputeDescriptors(&pip, &layout, &edges, &colors));
  ASSERT_TRUE(out.layout.Set(&layout));
  ASSERT_TRUE(out.edges.Set(&edges));
  ASSERT_TRUE(out.colors.Set(&colors));
}

// Stripes two pixels wide, upright or lying.
std::function<COLORREF(int, int)> VisionTestStripes(COLORREF a, COLORREF b, bool upright) {
  // The halves are whole numbers: positions 0 and 1 give a, 2 and 3 give b, 4 and 5 give a again.
  // The capture is by value because the returned function outlives the parameters.
  return [=](int x, int y) { return ((upright ? x : y) / 2) % 2 ? b : a; };
}

}  // namespace

TEST(VXVisionDesc, IdenticalPicturesAreAtDistanceZero) {
  VXPIP a, b;
  // At 128 x 128 no channel wraps: x * 2 and x + y both end at 254.
  auto drawing = [](int x, int y) { return RGB(x * 2, y * 2, (x + y) % 256); };
  VisionTestDraw(a, 128, 128, drawing);
  VisionTestDraw(b, 128, 128, drawing);
  VisionTestDescriptors da, db;
  VisionTestDescribe(a, da);
  VisionTestDescribe(b, db);
  EXPECT_EQ(da.layout.Distance(&db.layout), 0.0f);
  EXPECT_EQ(da.edges.Distance(&db.edges), 0.0f);
  EXPECT_EQ(da.colors.Distance(&db.colors), 0.0f);
  // Kinds are never near each other.
  EXPECT_GT(da.layout.Distance(&db.edges), 1000.0f);
}

TEST(VXVisionDesc, ColourShiftMovesTheLayoutStructureMovesTheEdges) {
  VXPIP base, shifted, turned;
  // Shifted keeps the stripes of base and changes the colours; turned keeps the colours and
  // changes the direction. Each pair thus differs in one respect only.
  VisionTestDraw(base, 128, 128, VisionTestStripes(RGB(200, 30, 30), RGB(40, 40, 200), true));
  VisionTestDraw(shifted, 128, 128, VisionTestStripes(RGB(30, 200, 30), RGB(220, 220, 40), true));
  VisionTestDraw(turned, 128, 128, VisionTestStripes(RGB(200, 30, 30), RGB(40, 40, 200), false));
  VisionTestDescriptors b, s, t;
  VisionTestDescribe(base, b);
  VisionTestDescribe(shifted, s);
  VisionTestDescribe(turned, t);
  const float layoutShift = b.layout.Distance(&s.layout), edgeShift = b.edges.Distance(&s.edges);
  const float layoutTurn = b.layout.Distance(&t.layout), edgeTurn = b.edges.Distance(&t.edges);
  EXPECT_GT(layoutShift, 0.2f);
  EXPECT_GT(layoutShift, edgeShift * 4);
  EXPECT_GT(edgeTurn, 1.0f);
  EXPECT_GT(edgeTurn, layoutTurn * 4);
  // Every block of the upright stripes is a vertical edge; of the lying ones a horizontal edge.
  for (unsigned part = 0; part < VXVisionDescriptorEdgeHistogram::kParts; ++part) {
    EXPECT_EQ(b.edges.m_bins[part * 5 + 0], 255) << part;
    EXPECT_EQ(t.edges.m_bins[part * 5 + 1], 255) << part;
  }
}

TEST(VXVisionDesc, TwoColourPictureWeightsItsTwoBins) {
  const COLORREF red = VXDominantColorExtractor::GetBinColor(5);
  const COLORREF blue = VXDominantColorExtractor::GetBinColor(17);
  VXPIP pip;
  // 70 of 100 columns red.
  VisionTestDraw(pip, 100, 50, [&](int x, int) { return x < 70 ? red : blue; });
  VisionTestDescriptors d;
  VisionTestDescribe(pip, d);
  for (int bin = 0; bin < int(VXVisionDescriptorDomColor::kBins); ++bin) {
    // Weights are shares of 255: 70 % is 178.5 and 30 % is 76.5, hence the tolerance of 1 for
    // rounding.
    const int expected = bin == 5 ? 179 : bin == 17 ? 77 : 0;
    EXPECT_NEAR(d.colors.m_weights[bin], expected, 1) << bin;
  }
}

TEST(VXVisionDesc, PaletteColoursFindTheirOwnBins) {
  // This also proves the palette colours distinct, since two bins of one colour could not both be
  // found again.
  for (int bin = 0; bin < VXDominantColorExtractor::kBins; ++bin)
    EXPECT_EQ(VXDominantColorExtractor::GetBinIndex(VXDominantColorExtractor::GetBinColor(bin)), bin) << bin;
  EXPECT_EQ(VXDominantColorExtractor::GetBinColor(22), RGB(0, 0, 0));
  EXPECT_EQ(VXDominantColorExtractor::GetBinColor(-1), RGB(0, 0, 0));
}

TEST(VXVisionDesc, FourQuadrantsGiveTheirMatrix) {
  const int bins[4] = {5, 12, 17, 9};  // red, green, blue, yellow: top left, top right, bottom left, bottom right
  for (const int bitsPerPixel : {24, 32}) {
    VXPIP pip;
    VisionTestDraw(pip, 64, 48, [&](int x, int y) {
      // The index is row * 2 + column: pixel (40, 10) gives 0 * 2 + 1, bin 12.
      return VXDominantColorExtractor::GetBinColor(bins[(y >= 24) * 2 + (x >= 32)]);
    });
    // VisionTestDraw writes three bytes per pixel, so the 32-bit case is converted after drawing.
    if (bitsPerPixel == 32) {
      ASSERT_TRUE(pip.IncreaseBPP(32));
    }
    VXColorMatrixExtractor extractor;
    extractor.Attach(&pip);
    ASSERT_TRUE(extractor.ProcessPixels());
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        // A cell covers 4 x 3 pixels, so the colour borders at x = 32 and y = 24 fall exactly on
        // cell 8 and no cell mixes two colours.
        ASSERT_EQ(extractor.Matrix().Cell(x, y), bins[(y >= 8) * 2 + (x >= 8)]) << bitsPerPixel << " " << x << "," << y;
      }
    }
    EXPECT_EQ(extractor.GetMatrix(), extractor.Matrix().Get());
  }
}

TEST(VXVisionDesc, FormsRoundTripAndWrongLengthsAreRefused) {
  VXVisionDescriptorCLD layout;
  VXVisionDescriptorDomColor colors;
  VXVisionDescriptorEdgeHistogram edges;
  VXVisionDescriptor* all[] = {&layout, &colors, &edges};
  const unsigned sizes[] = {12, 22, 80};
  for (int i = 0; i < 3; ++i) {
    VXVisionDescriptor& d = *all[i];
    ASSERT_EQ(d.GetSize(), sizes[i]);
    VXBlob form;
    form.Create(sizes[i]);
    // The bytes wrap at 256 (b = 37 gives 4) yet stay distinct over all 80, so a moved or swapped
    // byte shows.
    for (unsigned b = 0; b < sizes[i]; ++b) form.Buffer()[b] = static_cast<BYTE>(b * 7 + 1);
    ASSERT_TRUE(d.Set(&form));
    VXBlob back;
    ASSERT_TRUE(d.Get(&back));
    EXPECT_EQ(back, form);
    for (const unsigned wrong : {0u, sizes[i] - 1, sizes[i] + 1}) {
      VXBlob other;
      other.Create(wrong);
      // 0xEE occurs in none of the valid forms above, so even a partial copy of a refused form
      // would show.
      if (wrong) other.Fill(0xEE);
      EXPECT_FALSE(d.Set(&other)) << i << " " << wrong;
      ASSERT_TRUE(d.Get(&back));
      EXPECT_EQ(back, form) << "a refused form leaves the descriptor as it was";
    }
    EXPECT_FALSE(d.Set(static_cast<const VXBlob*>(nullptr)));
    EXPECT_FALSE(d.Get(static_cast<BYTE*>(nullptr)));
  }
  VXVisionColorMatrix matrix;
  // One cell more than the 256 of the matrix, so the call with 257 still names memory that exists.
  BYTE cells[257] = {};
  EXPECT_FALSE(matrix.Set(cells, 255));
  EXPECT_FALSE(matrix.Set(cells, 257));
  cells[3] = 9;
  ASSERT_TRUE(matrix.Set(cells, 256));
  // The one differing cell holds 9 and the distance is 1: cells that differ are counted, not by
  // how much.
  EXPECT_EQ(matrix.Distance(VXVisionColorMatrix()), 1u);
}

TEST(VXVisionDesc, NoPictureGivesNoDescriptors) {
  VXVisionDesc desc(nullptr);
  VXBlob a, b, c;
  // Starts with old content, to show that a failed call empties the blob instead of leaving stale
  // bytes.
  a.Create(3);
  VXPIP empty;
  EXPECT_FALSE(desc.ComputeDescriptors(&empty, &a, &b, &c));
  EXPECT_EQ(a.Size(), 0u);
  EXPECT_FALSE(desc.ComputeDescriptors(nullptr, &a, &b, &c));
}
