// GradientFill of rectangles: the first and last rows (or columns) carry the
// two colours exactly, the ones between step between them, and meshes that
// name missing vertices or other modes are refused.
#include <gtest/gtest.h>

#include <vector>

#include "GdiTestTools.h"
#include "gdi/WinGdi.h"

namespace {

// The 8-bit value goes into the high byte of a COLOR16, so 255 becomes 0xFF00. The shift gives an
// int, which the braces would refuse to narrow without the cast.
TRIVERTEX GradientVertex(LONG x, LONG y, BYTE r, BYTE g, BYTE b) {
  return TRIVERTEX{x, y, static_cast<COLOR16>(r << 8), static_cast<COLOR16>(g << 8), static_cast<COLOR16>(b << 8), 0};
}

TEST(GradientFill, RowsOrColumnsRunFromTheFirstColourToTheSecond) {
  const struct {
    const char* what;
    ULONG mode;
    int count;  // rows or columns filled
  } cases[] = {{"vertical", GRADIENT_FILL_RECT_V, 5}, {"horizontal", GRADIENT_FILL_RECT_H, 6}};
  for (const auto& c : cases) {
    gditest::Canvas canvas(8, 7);
    // The rectangle (1,1)-(7,6) without its right and bottom edges is 6 columns by 5 rows, hence
    // the counts in the table.
    TRIVERTEX v[2] = {GradientVertex(1, 1, 255, 0, 0), GradientVertex(7, 6, 0, 0, 255)};
    GRADIENT_RECT mesh{0, 1};
    ASSERT_TRUE(GradientFill(canvas.dc(), v, 2, &mesh, 1, c.mode)) << c.what;
    const std::vector<uint32_t> px = canvas.Pixels();
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * 8 + x]; };
    const bool vertical = c.mode == GRADIENT_FILL_RECT_V;
    for (int i = 0; i < c.count; ++i) {
      // Compares the two ends of a step: columns 1 and 6 of a row, or rows 1 and 5 of a column.
      const uint32_t first = vertical ? at(1, 1 + i) : at(1 + i, 1);
      const uint32_t last = vertical ? at(6, 1 + i) : at(1 + i, 5);
      EXPECT_EQ(first, last) << c.what << ": one colour across step " << i;
    }
    EXPECT_EQ(at(1, 1), gditest::Px(0, 255, 0, 0)) << c.what;
    EXPECT_EQ(vertical ? at(1, 5) : at(6, 1), gditest::Px(0, 0, 0, 255)) << c.what;
    // Row 3 is halfway between rows 1 and 5, and column 3 is the third of six, so neither may
    // equal an end colour.
    const uint32_t middle = vertical ? at(1, 3) : at(3, 1);
    EXPECT_NE(middle, gditest::Px(0, 255, 0, 0)) << c.what;
    EXPECT_NE(middle, gditest::Px(0, 0, 0, 255)) << c.what;
    EXPECT_EQ(at(0, 0), gditest::Canvas::kMarker) << c.what << ": outside untouched";
    EXPECT_EQ(at(7, 6), gditest::Canvas::kMarker) << c.what << ": the right and bottom edges left out";
  }
}

TEST(GradientFill, RefusesMissingVerticesAndOtherModes) {
  gditest::Canvas canvas(4, 4);
  TRIVERTEX v[2] = {GradientVertex(0, 0, 1, 2, 3), GradientVertex(4, 4, 4, 5, 6)};
  // Two vertices are passed, so index 2 is one past the last.
  GRADIENT_RECT beyond{0, 2};
  EXPECT_FALSE(GradientFill(canvas.dc(), v, 2, &beyond, 1, GRADIENT_FILL_RECT_H));
  GRADIENT_RECT mesh{0, 1};
  EXPECT_FALSE(GradientFill(canvas.dc(), v, 2, &mesh, 1, 2 /* GRADIENT_FILL_TRIANGLE */));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Pixel (0,0) is inside the rectangle of the second mesh, so a drawing made before the refusal
  // would show.
  EXPECT_EQ(canvas.Pixels()[0], gditest::Canvas::kMarker);
}

}  // namespace
