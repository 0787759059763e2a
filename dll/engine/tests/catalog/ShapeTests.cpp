#include "engine/catalog/Shape.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/VXBlob.h"
#include "engine/catalog/OrvidaSettings.h"
#include "imaging/VXPIP.h"

namespace {

// A 24-bit picture whose pixel colours come from colour(x, y) as red, green, blue.
bool ShapePicture(VXPIP& image, int width, int height, const std::function<RGBTRIPLE(int, int)>& colour) {
  std::vector<BYTE> samples;
  samples.reserve(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const RGBTRIPLE c = colour(x, y);
      samples.push_back(c.rgbtRed);
      samples.push_back(c.rgbtGreen);
      samples.push_back(c.rgbtBlue);
    }
  VXBlob blob;
  blob.Create(UINT(samples.size()), samples.data());
  return image.SetImage16(blob, width, height, 24);
}

RGBTRIPLE ShapeRGB(int r, int g, int b) {
  RGBTRIPLE t;
  t.rgbtRed = BYTE(r);
  t.rgbtGreen = BYTE(g);
  t.rgbtBlue = BYTE(b);
  return t;
}

SRKMatchInfo ShapeUniform(BYTE i, BYTE c1, BYTE c2, BYTE p) {
  SRKMatchInfo s;
  for (ShapeColorInfo& c : s.Cells) c = ShapeColorInfo{i, c1, c2, p};
  return s;
}

int ShapeCellIndex(int column, int row) { return column * 20 + row; }

TEST(CShape, RGB2CGivesIntensityAndOpponentColours) {
  const struct {
    int r, g, b;
    BYTE i, c1, c2;
  } cases[] = {{0, 0, 0, 0, 127, 127}, {255, 255, 255, 255, 127, 127}, {255, 0, 0, 85, 255, 191},
               {0, 255, 0, 85, 127, 0},  {0, 0, 255, 85, 0, 191},       {10, 20, 31, 20, 117, 127}};
  for (const auto& c : cases) {
    ShapeColorInfo info;
    info.P = 77;
    CShape::RGB2C(c.r, c.g, c.b, info);
    EXPECT_EQ(info.I, c.i);
    EXPECT_EQ(info.C1, c.c1);
    EXPECT_EQ(info.C2, c.c2);
    EXPECT_EQ(info.P, 77);  // left alone
  }
}

TEST(CShape, ALandscapePictureFillsTwentyColumnsOfThirtyByTwenty) {
  // Every 30 x 20 block its own colour: a cell of another size would mix two.
  VXPIP image;
  ASSERT_TRUE(ShapePicture(image, 600, 400, [](int x, int y) { return ShapeRGB(x / 30 * 12, y / 20 * 12, 100); }));
  CShape shape;
  SRKMatchInfo s;
  ASSERT_TRUE(shape.CalcShapeInfo(image, s, 127));
  for (int column = 0; column < 20; ++column)
    for (int row = 0; row < 20; ++row) {
      SCOPED_TRACE(testing::Message() << column << "," << row);
      ShapeColorInfo expected;
      CShape::RGB2C(column * 12, row * 12, 100, expected);
      const ShapeColorInfo& got = s.Cells[ShapeCellIndex(column, row)];
      EXPECT_EQ(got.I, expected.I);
      EXPECT_EQ(got.C1, expected.C1);
      EXPECT_EQ(got.C2, expected.C2);
    }
}

TEST(CShape, ASmallPictureComputesBrightShares) {
  // 160 x 120: cells of 8 x 6, under 100 pixels each. The right half is
  // white (bright), the left half black (half of the pixels are at most
  // black: 127 x 255 / 255, not above the threshold 127).
  VXPIP image;
  ASSERT_TRUE(ShapePicture(image, 160, 120, [](int x, int) { return x < 80 ? ShapeRGB(0, 0, 0) : ShapeRGB(255, 255, 255); }));
  CShape shape;
  SRKMatchInfo s;
  ASSERT_TRUE(shape.CalcShapeInfo(image, s, 127));
  for (int column = 0; column < 20; ++column) {
    const ShapeColorInfo& cell = s.Cells[ShapeCellIndex(column, 7)];
    EXPECT_EQ(cell.P, column < 10 ? 0 : 100) << column;
    EXPECT_EQ(cell.I, column < 10 ? 0 : 255) << column;
  }
  // The same shape measures again, into its larger buffer, a smaller picture.
  VXPIP tiny;
  ASSERT_TRUE(ShapePicture(tiny, 3, 2, [](int, int) { return ShapeRGB(255, 255, 255); }));
  ASSERT_TRUE(shape.CalcShapeInfo(tiny, s, 0));
  // Cells of 1 x 1: the six pixels fill columns 0 to 2 of rows 0 and 1 only.
  EXPECT_EQ(s.Cells[ShapeCellIndex(2, 1)].P, 100);
  EXPECT_EQ(s.Cells[ShapeCellIndex(2, 1)].I, 255);
  EXPECT_EQ(s.Cells[ShapeCellIndex(3, 0)].P, 0);
  EXPECT_EQ(s.Cells[ShapeCellIndex(3, 0)].I, 0);
  EXPECT_EQ(s.Cells[ShapeCellIndex(3, 0)].C1, 127);
}

TEST(CShape, PicturesWithoutPixelsFailAndThirtyTwoBitsLeaveTheCellsEmpty) {
  CShape shape;
  SRKMatchInfo s;
  VXPIP none;
  EXPECT_FALSE(shape.CalcShapeInfo(none, s, 127));

  VXPIP rgba;
  ASSERT_TRUE(rgba.Create(40, 40, 32, COLORREF(0xFFFFFF)));
  ASSERT_TRUE(shape.CalcShapeInfo(rgba, s, 0));
  for (const ShapeColorInfo& c : s.Cells) {
    EXPECT_EQ(c.I, 0);
    EXPECT_EQ(c.C1, 127);
    EXPECT_EQ(c.C2, 127);
    EXPECT_EQ(c.P, 0);
  }
}

// A signature with every cell different, from a picture.
SRKMatchInfo ShapeMeasured() {
  VXPIP image;
  EXPECT_TRUE(ShapePicture(image, 200, 100, [](int x, int y) { return ShapeRGB(x, y * 2, (x * y) % 256); }));
  CShape shape;
  SRKMatchInfo s;
  EXPECT_TRUE(shape.CalcShapeInfo(image, s, 100));
  return s;
}

TEST(CShape, ASignatureAgainstItselfIsZeroAndZeroWeightsHideEveryDifference) {
  const SRKMatchInfo s = ShapeMeasured();
  const SRKMatchInfo other = ShapeUniform(10, 200, 30, 90);
  CShape shape;
  shape.SetOriginal(s);
  COrvidaSettings settings;
  COrvidaSettings::SData& d = settings.Properties();
  d.MatchThreshold = 1e9;
  for (int mode : {1, 2, 3}) {
    SCOPED_TRACE(mode);
    d.MatchMode = mode;
    d.UseCellWeights = 0;
    EXPECT_EQ(shape.Compare(s, d), 0.0);
    EXPECT_GT(shape.Compare(other, d), 0.0);
    d.UseCellWeights = 1;
    std::fill(std::begin(d.CellWeights), std::end(d.CellWeights), BYTE(0));
    EXPECT_EQ(shape.Compare(other, d), 0.0);
    std::fill(std::begin(d.CellWeights), std::end(d.CellWeights), BYTE(100));
    EXPECT_DOUBLE_EQ(shape.Compare(other, d), [&] {
      COrvidaSettings::SData unweighted = d;
      unweighted.UseCellWeights = 0;
      return shape.Compare(other, unweighted);
    }());
  }
  d.MatchMode = 5;
  EXPECT_EQ(shape.Compare(other, d), 0.0);
}

TEST(CShape, DistancesOfTheThreeModes) {
  CShape shape;
  shape.SetOriginal(ShapeUniform(100, 100, 100, 50));
  const SRKMatchInfo other = ShapeUniform(110, 95, 100, 40);
  COrvidaSettings settings;
  COrvidaSettings::SData& d = settings.Properties();
  d.MatchThreshold = 1e9;
  const double b = 35 * 0.02, dw = 45 * 0.02;
  // Duplicates: 25 cells of 10 + 5 over 765.
  d.MatchMode = 1;
  EXPECT_DOUBLE_EQ(shape.Compare(other, d), 25 * 15 / 765.0);
  // Quick: 400 cells of (10 b + 5) d + 10 over ((255 b + 510) d + 255) x 20.
  d.MatchMode = 2;
  EXPECT_NEAR(shape.Compare(other, d), 400 * ((10 * b + 5) * dw + 10) / (((255 * b + 510) * dw + 255) * 20), 1e-12);
  // Full: every cell matches in place, over D x 32.
  d.MatchMode = 3;
  EXPECT_NEAR(shape.Compare(other, d), 400 * ((10 * b + 5) * dw + 10) / (((255 * b + 510) * dw + 255) * 32), 1e-12);
  // Past the threshold a comparison stops with 10000.
  d.MatchThreshold = 0.01;
  for (int mode : {1, 2, 3}) {
    d.MatchMode = mode;
    EXPECT_EQ(shape.Compare(other, d), 10000.0) << mode;
  }
}

TEST(CShape, ACellShiftedByOneColumnCostsTwiceItsDistanceInModeThree) {
  SRKMatchInfo reference = ShapeUniform(100, 100, 100, 50);
  reference.Cells[ShapeCellIndex(5, 5)] = ShapeColorInfo{200, 200, 200, 50};
  SRKMatchInfo shifted = ShapeUniform(100, 100, 100, 50);
  shifted.Cells[ShapeCellIndex(6, 5)] = ShapeColorInfo{210, 205, 200, 60};
  CShape shape;
  shape.SetOriginal(reference);
  COrvidaSettings settings;
  COrvidaSettings::SData& d = settings.Properties();
  d.MatchMode = 3;
  const double b = 0.7, dw = 0.9;
  const double distance = (10 * b + 5 + 0) * dw + 10;
  const double e = ((255 * b + 510) * dw + 255) * 800 / 25;
  EXPECT_NEAR(shape.Compare(shifted, d), 2 * distance / e, 1e-12);
  // Nowhere near: the cell costs an unmatched cell's price.
  SRKMatchInfo missing = ShapeUniform(100, 100, 100, 50);
  EXPECT_NEAR(shape.Compare(missing, d), ((255 * b + 510) * dw + 255) / e, 1e-12);
}

TEST(CShape, ColourSetsCountTheSlotsWithoutACell) {
  SColPercMatchInfo grid[400] = {};
  const auto set = [&](int index, int r, int g, int bl) {
    grid[index].Red = BYTE(r);
    grid[index].Green = BYTE(g);
    grid[index].Blue = BYTE(bl);
    grid[index].InUse = 1;
  };
  ShapeColorInfo grey;
  CShape::RGB2C(128, 128, 128, grey);
  const SRKMatchInfo s = ShapeUniform(grey.I, grey.C1, grey.C2, 0);
  COrvidaSettings settings;
  COrvidaSettings::SData& d = settings.Properties();
  d.MatchMode = 7;
  CShape shape;
  shape.SetColorInfo(grid);
  EXPECT_EQ(shape.CompareColor(s, d), 100.0);  // no colour in use

  set(0, 128, 128, 128);
  set(20, 140, 120, 130);
  set(380, 128, 128, 128);
  shape.SetColorInfo(grid);
  EXPECT_EQ(shape.CompareColor(s, d), 0.0);
  set(40, 255, 0, 0);  // finds no cell: 20 of 80 slots empty
  shape.SetColorInfo(grid);
  EXPECT_DOUBLE_EQ(shape.CompareColor(s, d), 25.0);
  // Only the first column's entries are colours of the set.
  SColPercMatchInfo other[400] = {};
  other[1] = grid[40];
  shape.SetColorInfo(other);
  EXPECT_EQ(shape.CompareColor(s, d), 100.0);

  d.MatchMode = 3;
  EXPECT_EQ(shape.CompareColor(s, d), 100.0);
}

TEST(CShape, ColourLayoutLooksUpAndLeft) {
  SColPercMatchInfo grid[400] = {};
  grid[ShapeCellIndex(3, 3)] = SColPercMatchInfo{255, 0, 0, 0, 0, 0, 1};
  CShape shape;
  shape.SetColorInfo(grid);
  ShapeColorInfo red;
  CShape::RGB2C(255, 0, 0, red);
  COrvidaSettings settings;
  COrvidaSettings::SData& d = settings.Properties();
  d.MatchMode = 6;
  const struct {
    int column, row;
    double expected;
  } cases[] = {{3, 3, 99.75}, {2, 3, 99.75}, {3, 2, 99.75}, {2, 2, 99.75}, {4, 3, 100}, {3, 4, 100}, {1, 3, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.column << "," << c.row);
    SRKMatchInfo s = ShapeUniform(0, 127, 127, 0);
    s.Cells[ShapeCellIndex(c.column, c.row)] = red;
    EXPECT_DOUBLE_EQ(shape.CompareColor(s, d), c.expected);
  }
}

TEST(CShape, CopiesKeepBothGrids) {
  SColPercMatchInfo grid[400] = {};
  grid[0] = SColPercMatchInfo{128, 128, 128, 0, 0, 0, 1};
  CShape shape;
  shape.SetColorInfo(grid);
  shape.SetOriginal(ShapeUniform(1, 2, 3, 4));
  VXPIP image;
  ASSERT_TRUE(ShapePicture(image, 40, 40, [](int, int) { return ShapeRGB(128, 128, 128); }));
  SRKMatchInfo measured;
  ASSERT_TRUE(shape.CalcShapeInfo(image, measured, 0));
  CShape copy(shape);
  CShape assigned;
  assigned = shape;
  COrvidaSettings settings;
  settings.Properties().MatchMode = 7;
  for (const CShape* c : {&copy, &assigned}) {
    EXPECT_EQ(c->Original().Cells[399].C2, 3);
    EXPECT_EQ(c->CompareColor(measured, settings.Properties()), 0.0);
  }
}

}  // namespace
