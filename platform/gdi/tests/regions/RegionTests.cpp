/*
 * Exercises the GDI region calls: building regions from polygons, rectangles and raw region data,
 * combining, measuring and painting them, and refusing bad input. A region is examined either as
 * the rectangle list from GetRegionData, turned into text, or as a picture painted into a canvas
 * and read back as rows of characters. Polygon pictures are held against hand-written rows and
 * against a separate point-in-polygon calculation. Comparing the text exactly works because a
 * region has one banded form, whatever order its parts were added in.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "GdiTestTools.h"
#include "gdi/WinGdi.h"
#include "win32/WinError.h"

using gditest::Canvas;

namespace {

// The region's rectangles as GetRegionData gives them.
std::vector<RECT> RegionTestsRects(HRGN region) {
  // The null buffer asks only for the size. A handle that is no region gives 0, so the result is
  // then an empty list, the same as for a region without rectangles.
  DWORD size = GetRegionData(region, 0, nullptr);
  if (size < sizeof(RGNDATAHEADER)) return {};
  std::vector<BYTE> data(size);
  // If another thread makes the region grow between the two calls, the buffer is too small, the
  // call gives 0 and the list comes back empty.
  if (GetRegionData(region, size, reinterpret_cast<RGNDATA*>(data.data())) != size) return {};
  RGNDATAHEADER header;
  std::memcpy(&header, data.data(), sizeof header);
  // The count comes from the header and not from the size, since GetRegionData answers with the
  // bytes offered even when it needs fewer.
  std::vector<RECT> rects(header.nCount);
  if (!rects.empty()) std::memcpy(rects.data(), data.data() + sizeof header, rects.size() * sizeof(RECT));
  return rects;
}

// Writes each rectangle as (left,top,right,bottom) with nothing in between, so order and number
// count in a comparison. An empty list gives an empty string.
std::string RegionTestsText(const std::vector<RECT>& rects) {
  std::string text;
  for (const RECT& r : rects) {
    text += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
            std::to_string(r.bottom) + ")";
  }
  return text;
}

// The region drawn black into a canvas of its own.
std::vector<std::string> RegionTestsPicture(HRGN region, int width, int height) {
  Canvas canvas(width, height);
  EXPECT_TRUE(FillRgn(canvas.dc(), region, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
  return canvas.Rows({{'#', 0x00000000}});
}

// An independent judge of pixel centres: a ray from the centre to the left
// counts the edges it crosses (an edge through the centre counts as left of
// it, and a row's centre line meets an edge from its upper end down to just
// above its lower end), in exact integer arithmetic on doubled coordinates.
bool RegionTestsCentreInside(const std::vector<POINT>& polygon, int mode, int x, int y) {
  // Doubling puts pixel centres on odd numbers and polygon corners on even ones: pixel 5 has its
  // centre at 11, a corner at 6 becomes 12. A centre line therefore never runs through a corner.
  const long long px = 2 * x + 1, py = 2 * y + 1;
  int crossings = 0, winding = 0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    long long x0 = 2 * polygon[i].x, y0 = 2 * polygon[i].y;
    long long x1 = 2 * polygon[(i + 1) % polygon.size()].x, y1 = 2 * polygon[(i + 1) % polygon.size()].y;
    // Has to be read before the swap below, which makes every edge run downwards and loses the way
    // it was drawn.
    const int direction = y1 > y0 ? 1 : -1;
    if (y0 > y1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    // A level edge has y0 == y1 and drops out here, so the comparison below always works with a
    // positive height and keeps its sense when multiplied out.
    if (!(y0 <= py && py < y1)) continue;
    // The crossing lies at or left of the centre: (xc - x0)(y1 - y0) <= (px - x0)(y1 - y0).
    if ((py - y0) * (x1 - x0) <= (px - x0) * (y1 - y0)) {
      // Take pixel (5,0) and the triangle edge (6,0)-(0,6), doubled to (12,0)-(0,12), with px = 11
      // and py = 1. The test reads 1 * -12 <= -1 * 12, which is equal and so counts. With the
      // upright left edge that makes two crossings in opposite directions, and the pixel is
      // outside under both rules.
      ++crossings;
      winding += direction;
    }
  }
  // In the outline that runs twice around, pixel (1,1) has two edges to its left, both going up:
  // two crossings are even, so alternate leaves it out, while the winding of -2 keeps it in.
  return mode == ALTERNATE ? (crossings % 2) != 0 : winding != 0;
}

// The outlines are not closed by hand; the last point joins the first. Two points enclose nothing,
// yet they still give a valid region that paints no pixel, whereas a single point is refused in
// PolygonLimitsAndBadArguments.
TEST(Regions, PolygonsCoverThePixelsWhoseCentresLieInside) {
  struct Case {
    const char* what;
    std::vector<POINT> points;
    int mode;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"rectangle", {{1, 1}, {5, 1}, {5, 4}, {1, 4}}, ALTERNATE, {"......", ".####.", ".####.", ".####.", "......"}},
      // Centres on the slanted edge belong to the pixel right of it: outside here.
      {"triangle", {{0, 0}, {6, 0}, {0, 6}}, ALTERNATE, {"#####.", "####..", "###...", "##....", "#.....", "......"}},
      // The same outline twice around: the overlap is a hole only under the alternate rule.
      {"loop twice, alternate",
       {{0, 0}, {6, 0}, {6, 6}, {0, 6}, {0, 1}, {5, 1}, {5, 5}, {1, 5}, {1, 1}, {0, 1}},
       ALTERNATE,
       {"######", "#....#", "#....#", "#....#", "#....#", "######"}},
      {"loop twice, winding",
       {{0, 0}, {6, 0}, {6, 6}, {0, 6}, {0, 1}, {5, 1}, {5, 5}, {1, 5}, {1, 1}, {0, 1}},
       WINDING,
       {"######", "######", "######", "######", "######", "######"}},
      {"two points", {{0, 0}, {4, 4}}, ALTERNATE, {"....", "....", "....", "...."}},
  };
  for (const Case& c : cases) {
    HRGN region = CreatePolygonRgn(c.points.data(), static_cast<int>(c.points.size()), c.mode);
    ASSERT_NE(region, nullptr) << c.what;
    // The expected rows also set the canvas size, so they must all have the same length.
    const int width = static_cast<int>(c.expected[0].size()), height = static_cast<int>(c.expected.size());
    EXPECT_EQ(RegionTestsPicture(region, width, height), c.expected) << c.what;
    EXPECT_TRUE(DeleteObject(region));
  }
}

// Runs outlines too intricate to draw by hand through both fill modes. The self-crossing ones,
// such as the pentagram, have a middle that is wound twice and so differs between the modes.
TEST(Regions, PolygonsAgreeWithACentreByCentreJudge) {
  struct Case {
    const char* what;
    std::vector<POINT> points;
  };
  const Case cases[] = {
      {"pentagram", {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}}},
      {"concave with collinear points", {{0, 0}, {9, 0}, {18, 0}, {18, 18}, {9, 4}, {0, 18}}},
      {"steep and shallow edges", {{1, 0}, {2, 19}, {19, 18}, {3, 17}, {18, 1}}},
      {"spiral",
       {{0, 0},  {19, 0}, {19, 19}, {2, 19}, {2, 4},   {15, 4}, {15, 15}, {6, 15}, {6, 8},   {11, 8}, {11, 11}, {9, 11},
        {9, 10}, {10, 9}, {8, 9},   {8, 13}, {13, 13}, {13, 6}, {4, 6},   {4, 17}, {17, 17}, {17, 2}, {0, 2}}},
      {"outside the picture on the left and top", {{-7, -3}, {12, 2}, {5, 21}, {-2, 14}}},
  };
  for (const Case& c : cases) {
    for (int mode : {ALTERNATE, WINDING}) {
      HRGN region = CreatePolygonRgn(c.points.data(), static_cast<int>(c.points.size()), mode);
      ASSERT_NE(region, nullptr) << c.what;
      std::vector<std::string> expected;
      // Built top row first with the same two characters as the painted picture, so both can be
      // compared whole. For the outline that leaves the picture, the judge still counts edges at
      // negative x, so painting has to clip the region and not move it.
      for (int y = 0; y < 20; ++y) {
        std::string row;
        for (int x = 0; x < 20; ++x) row += RegionTestsCentreInside(c.points, mode, x, y) ? '#' : '.';
        expected.push_back(row);
      }
      EXPECT_EQ(RegionTestsPicture(region, 20, 20), expected) << c.what << " mode " << mode;
      DeleteObject(region);
    }
  }
}

TEST(Regions, PolygonLimitsAndBadArguments) {
  const POINT triangle[] = {{0, 0}, {4, 0}, {0, 4}};
  // One step past the largest coordinate taken. The tall polygon below uses exactly 1 << 27 in
  // both directions and is accepted, so the limit itself is still in range.
  const POINT far[] = {{0, 0}, {(1 << 27) + 1, 0}, {0, 4}};
  struct Case {
    const char* what;
    const POINT* points;
    int count;
    int mode;
    DWORD error;
  };
  const Case cases[] = {
      {"no points", nullptr, 3, ALTERNATE, ERROR_INVALID_PARAMETER},
      {"one point", triangle, 1, ALTERNATE, ERROR_INVALID_PARAMETER},
      {"fill mode", triangle, 3, 0, ERROR_INVALID_PARAMETER},
      {"beyond the coordinate range", far, 3, ALTERNATE, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that the error left by the case before cannot pass for this one's.
    SetLastError(0);
    EXPECT_EQ(CreatePolygonRgn(c.points, c.count, c.mode), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  // Upright edges make one band however tall the polygon is.
  const POINT tall[] = {{0, -(1 << 27)}, {10, -(1 << 27)}, {10, 1 << 27}, {0, 1 << 27}};
  HRGN region = CreatePolygonRgn(tall, 4, ALTERNATE);
  ASSERT_NE(region, nullptr);
  RECT box{};
  // SIMPLEREGION means the whole height, 2^28 rows, is held as one rectangle.
  EXPECT_EQ(GetRgnBox(region, &box), SIMPLEREGION);
  EXPECT_EQ(RegionTestsText({box}), "(0,-134217728,10,134217728)");
  DeleteObject(region);
}

TEST(Regions, CombinationsGiveBandedRectanglesAndTheirType) {
  struct Case {
    int mode;
    int type;
    const char* rects;
  };
  // A = (0,0)-(4,4), B = (2,2)-(6,6).
  const Case cases[] = {
      {RGN_AND, SIMPLEREGION, "(2,2,4,4)"},
      {RGN_OR, COMPLEXREGION, "(0,0,4,2)(0,2,6,4)(2,4,6,6)"},
      {RGN_XOR, COMPLEXREGION, "(0,0,4,2)(0,2,2,4)(4,2,6,4)(2,4,6,6)"},
      {RGN_DIFF, COMPLEXREGION, "(0,0,4,2)(0,2,2,4)"},
      {RGN_COPY, SIMPLEREGION, "(0,0,4,4)"},
  };
  // The edges of A and B cut the plane into bands at y = 0, 2, 4 and 6. For RGN_OR the first band
  // holds A's span 0-4, the second the joined span 0-6 and the third B's span 2-6, hence three
  // rectangles. RGN_XOR drops the shared 2-4 from the middle band, which splits it into 0-2 and
  // 4-6.
  for (const Case& c : cases) {
    HRGN a = CreateRectRgn(0, 0, 4, 4);
    HRGN b = CreateRectRgn(2, 2, 6, 6);
    // CombineRgn writes into a region that already exists, so the destination is created first,
    // here empty.
    HRGN into = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(into, a, b, c.mode), c.type) << c.mode;
    EXPECT_EQ(RegionTestsText(RegionTestsRects(into)), c.rects) << c.mode;
    // The destination may be a source; the sources stay as they were.
    EXPECT_EQ(CombineRgn(a, a, b, c.mode), c.type) << c.mode;
    EXPECT_EQ(RegionTestsText(RegionTestsRects(a)), c.rects) << c.mode;
    EXPECT_EQ(RegionTestsText(RegionTestsRects(b)), "(2,2,6,6)");
    for (HRGN r : {a, b, into}) DeleteObject(r);
  }
  // Nothing in common, and bands with equal spans merged again.
  HRGN a = CreateRectRgn(0, 0, 2, 2);
  HRGN b = CreateRectRgn(5, 5, 7, 7);
  // Starts with a pixel in it, so the empty intersection below has to replace the old content.
  HRGN into = CreateRectRgn(0, 0, 1, 1);
  EXPECT_EQ(CombineRgn(into, a, b, RGN_AND), NULLREGION);
  EXPECT_EQ(RegionTestsRects(into).size(), 0u);
  // Touches a along y = 2 and has the same span, 0-2, so the union must come out as one rectangle
  // and not as two stacked bands.
  HRGN lower = CreateRectRgn(0, 2, 2, 5);
  EXPECT_EQ(CombineRgn(into, a, lower, RGN_OR), SIMPLEREGION);
  EXPECT_EQ(RegionTestsText(RegionTestsRects(into)), "(0,0,2,5)");
  SetLastError(0);
  // The modes run from RGN_AND, 1, to RGN_COPY, 5, so 6 is the first value past them.
  EXPECT_EQ(CombineRgn(into, a, b, 6), ERROR);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  for (HRGN r : {a, b, into, lower}) DeleteObject(r);
}

TEST(Regions, BoundingBoxesOfEmptySimpleAndComplexRegions) {
  struct Case {
    // The loop below deletes this handle once its case is checked, so a region may appear in only
    // one case.
    HRGN region;
    int type;
    const char* box;
  };
  HRGN complex = CreateRectRgn(3, 1, 5, 2);
  HRGN other = CreateRectRgn(-2, 7, 0, 9);
  // The two parts lie apart, so the box has to take its left and bottom from one and its top and
  // right from the other.
  CombineRgn(complex, complex, other, RGN_OR);
  const Case cases[] = {
      {CreateRectRgn(4, 4, 4, 9), NULLREGION, "(0,0,0,0)"},
      {CreateRectRgn(5, 6, 1, 2), SIMPLEREGION, "(1,2,5,6)"},  // corners in any order
      {complex, COMPLEXREGION, "(-2,1,5,9)"},
  };
  for (const Case& c : cases) {
    // Filled with nines so that the all-zero box of the empty region must have been written by the
    // call.
    RECT box{9, 9, 9, 9};
    EXPECT_EQ(GetRgnBox(c.region, &box), c.type);
    EXPECT_EQ(RegionTestsText({box}), c.box);
    DeleteObject(c.region);
  }
  DeleteObject(other);
}

// (0,0)-(4,4) or (2,2)-(6,6) as region data: the header (32 bytes: size,
// type 1, count, bytes of rectangles, bounds) and the banded rectangles.
const std::vector<BYTE> kRegionTestsUnionData = {
    32, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 48, 0, 0, 0,  // dwSize, iType, nCount, nRgnSize
    0,  0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 6,  0, 0, 0,  // rcBound
    0,  0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 2,  0, 0, 0,  // (0,0,4,2)
    0,  0, 0, 0, 2, 0, 0, 0, 6, 0, 0, 0, 4,  0, 0, 0,  // (0,2,6,4)
    2,  0, 0, 0, 4, 0, 0, 0, 6, 0, 0, 0, 6,  0, 0, 0,  // (2,4,6,6)
};

TEST(Regions, RegionDataIsWrittenByteForByte) {
  HRGN a = CreateRectRgn(0, 0, 4, 4);
  HRGN b = CreateRectRgn(2, 2, 6, 6);
  ASSERT_EQ(CombineRgn(a, a, b, RGN_OR), COMPLEXREGION);
  // The size asked for is 80 bytes: 32 for the header and 3 rectangles of 16.
  ASSERT_EQ(GetRegionData(a, 0, nullptr), kRegionTestsUnionData.size());
  // At an odd address, with a byte to spare: the answer is the bytes offered.
  std::vector<BYTE> buffer(1 + kRegionTestsUnionData.size() + 1, 0xEE);
  // Of the 82 bytes, the first only shifts the address; 81 are offered and 81 is the answer,
  // although 80 are written. The last byte must keep its 0xEE.
  EXPECT_EQ(GetRegionData(a, static_cast<DWORD>(buffer.size() - 1), reinterpret_cast<RGNDATA*>(buffer.data() + 1)),
            buffer.size() - 1);
  EXPECT_EQ(std::vector<BYTE>(buffer.begin() + 1, buffer.end() - 1), kRegionTestsUnionData);
  EXPECT_EQ(buffer.back(), 0xEE);
  // Too small a buffer is left alone.
  std::vector<BYTE> small(kRegionTestsUnionData.size() - 1, 0xEE);
  // One byte short, 79 for 80, gives 0 and no partial data.
  EXPECT_EQ(GetRegionData(a, static_cast<DWORD>(small.size()), reinterpret_cast<RGNDATA*>(small.data())), 0u);
  EXPECT_EQ(small, std::vector<BYTE>(small.size(), 0xEE));
  // An empty region: the header alone, all zero but size and type.
  HRGN empty = CreateRectRgn(0, 0, 0, 0);
  std::vector<BYTE> header(32);
  ASSERT_EQ(GetRegionData(empty, 32, reinterpret_cast<RGNDATA*>(header.data())), 32u);
  std::vector<BYTE> expected(32, 0);
  // Region data is little-endian, so these are the low bytes of dwSize and iType; the count, the
  // byte count and the bounds stay zero.
  expected[0] = 32;
  expected[4] = 1;
  EXPECT_EQ(header, expected);
  for (HRGN r : {a, b, empty}) DeleteObject(r);
}

TEST(Regions, RegionDataIsReadIntoTheCanonicalForm) {
  // Read back what was written, from an odd address.
  std::vector<BYTE> shifted(1);
  shifted.insert(shifted.end(), kRegionTestsUnionData.begin(), kRegionTestsUnionData.end());
  HRGN region = ExtCreateRegion(nullptr, static_cast<DWORD>(kRegionTestsUnionData.size()),
                                reinterpret_cast<const RGNDATA*>(shifted.data() + 1));
  ASSERT_NE(region, nullptr);
  std::vector<BYTE> again(kRegionTestsUnionData.size());
  GetRegionData(region, static_cast<DWORD>(again.size()), reinterpret_cast<RGNDATA*>(again.data()));
  EXPECT_EQ(again, kRegionTestsUnionData);
  DeleteObject(region);

  // Overlapping rectangles in any order, an empty one, and bounds and byte
  // count that say nothing true: the region is their union.
  struct Rects {
    // The 32-byte header and four 16-byte rectangles leave no padding, so sizeof data is exactly
    // the 96 bytes that the count of 4 calls for.
    RGNDATAHEADER header;
    RECT rects[4];
  } data{{32, RDH_RECTANGLES, 4, 0, {0, 0, 1, 1}}, {{2, 2, 6, 6}, {3, 3, 3, 9}, {0, 0, 4, 4}, {1, 1, 3, 3}}};
  region = ExtCreateRegion(nullptr, sizeof data, reinterpret_cast<const RGNDATA*>(&data));
  ASSERT_NE(region, nullptr);
  // The second rectangle has no width and the last lies inside (0,0)-(4,4), so neither leaves a
  // trace, and the result equals the union of the other two.
  EXPECT_EQ(RegionTestsText(RegionTestsRects(region)), "(0,0,4,2)(0,2,6,4)(2,4,6,6)");
  DeleteObject(region);
}

TEST(Regions, MalformedRegionDataFailsCleanly) {
  // Sets the first three fields only; the byte count and bounds stay zero, which is no reason for
  // refusal, as RegionDataIsReadIntoTheCanonicalForm shows.
  auto header = [](DWORD size, DWORD type, DWORD count) {
    std::vector<BYTE> bytes(32, 0);
    std::memcpy(bytes.data(), &size, 4);
    std::memcpy(bytes.data() + 4, &type, 4);
    std::memcpy(bytes.data() + 8, &count, 4);
    return bytes;
  };
  // Takes the header by value and returns a longer copy, so each case has bytes of its own.
  auto withRects = [](std::vector<BYTE> bytes, std::vector<RECT> rects) {
    for (const RECT& r : rects) {
      const BYTE* p = reinterpret_cast<const BYTE*>(&r);
      bytes.insert(bytes.end(), p, p + sizeof r);
    }
    return bytes;
  };
  // Each case breaks one rule. A count of 0x10000001 times 16 is 0x100000010, which cut to 32 bits
  // is 16, just the one rectangle supplied, so the size must be worked out in wider arithmetic.
  // Header size 40 comes with a spare rectangle so that it cannot fail for lack of bytes. The case
  // with left past right puts a good rectangle first, so checking only the first is not enough.
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  };
  const Case cases[] = {
      {"nothing", {}},
      {"shorter than the header",
       [&] {
         auto bytes = header(32, 1, 0);
         bytes.pop_back();
         return bytes;
       }()},
      {"header size 0", withRects(header(0, 1, 1), {{0, 0, 1, 1}})},
      {"header size 40", withRects(header(40, 1, 1), {{0, 0, 1, 1}, {0, 0, 1, 1}})},
      {"type 2", withRects(header(32, 2, 1), {{0, 0, 1, 1}})},
      {"more rectangles than bytes", withRects(header(32, 1, 3), {{0, 0, 1, 1}, {2, 2, 3, 3}})},
      {"a part of a rectangle",
       [&] {
         // Leaves 63 of the 64 bytes that two rectangles need.
         auto bytes = withRects(header(32, 1, 2), {{0, 0, 1, 1}, {2, 2, 3, 3}});
         bytes.pop_back();
         return bytes;
       }()},
      {"count near 2^32", withRects(header(32, 1, 0xFFFFFFFFu), {{0, 0, 1, 1}})},
      {"count that wraps at 16 bytes each", withRects(header(32, 1, 0x10000001u), {{0, 0, 1, 1}})},
      {"left past right", withRects(header(32, 1, 2), {{0, 0, 1, 1}, {5, 0, 4, 1}})},
      {"top past bottom", withRects(header(32, 1, 1), {{0, 5, 1, 4}})},
      {"beyond the coordinate range", withRects(header(32, 1, 1), {{0, 0, (1 << 27) + 1, 1}})},
      {"the widest rectangles", withRects(header(32, 1, 1), {{INT32_MIN, 0, INT32_MAX, 1}})},
  };
  for (const Case& c : cases) {
    // Exactly the bytes of the case, so that reading one byte more is caught.
    std::vector<BYTE> exact(c.bytes);
    SetLastError(0);
    EXPECT_EQ(ExtCreateRegion(nullptr, static_cast<DWORD>(exact.size()),
                              exact.empty() ? nullptr : reinterpret_cast<const RGNDATA*>(exact.data())),
              nullptr)
        << c.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.what;
  }
  // A byte count that says less than the data holds is believed.
  auto two = withRects(header(32, 1, 2), {{0, 0, 1, 1}, {2, 2, 3, 3}});
  // Offers 48 bytes, room for the header and one rectangle, while the count says two. The second
  // is there in memory but must not be used.
  EXPECT_EQ(ExtCreateRegion(nullptr, static_cast<DWORD>(two.size() - 16), reinterpret_cast<const RGNDATA*>(two.data())),
            nullptr);
  // A transformation is not taken.
  const XFORM identity{1, 0, 0, 1, 0, 0};
  auto one = withRects(header(32, 1, 1), {{0, 0, 1, 1}});
  SetLastError(0);
  // The data is good by itself, so the refusal comes from the transformation, even though the
  // identity would change nothing. It has its own error, apart from that of malformed data.
  EXPECT_EQ(ExtCreateRegion(&identity, static_cast<DWORD>(one.size()), reinterpret_cast<const RGNDATA*>(one.data())),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST(Regions, StaleAndWrongTypedHandlesFailWithInvalidHandle) {
  HRGN region = CreateRectRgn(0, 0, 2, 2);
  HRGN dead = CreateRectRgn(0, 0, 2, 2);
  ASSERT_TRUE(DeleteObject(dead));
  EXPECT_FALSE(DeleteObject(dead));
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 2, 2);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  RECT box;
  BYTE data[64];
  // A deleted region, two live objects of other types and null must all be refused alike, in every
  // place where a region is expected.
  for (HRGN bad : {dead, reinterpret_cast<HRGN>(bitmap), reinterpret_cast<HRGN>(brush), static_cast<HRGN>(nullptr)}) {
    SetLastError(0);
    EXPECT_EQ(CombineRgn(region, bad, region, RGN_OR), ERROR);
    EXPECT_EQ(CombineRgn(region, region, bad, RGN_OR), ERROR);
    // Both sources are good here, so only the destination can make the call fail.
    EXPECT_EQ(CombineRgn(bad, region, region, RGN_COPY), ERROR);
    EXPECT_EQ(GetRgnBox(bad, &box), ERROR);
    EXPECT_EQ(GetRegionData(bad, sizeof data, reinterpret_cast<RGNDATA*>(data)), 0u);
    EXPECT_FALSE(FillRgn(dc, bad, brush));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  SetLastError(0);
  // The other way round: the region is good and also stands in for the brush, which has the wrong
  // type.
  EXPECT_FALSE(FillRgn(dc, region, reinterpret_cast<HBRUSH>(region)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // The region is the same as before all of this.
  EXPECT_EQ(RegionTestsText(RegionTestsRects(region)), "(0,0,2,2)");
  // Deleting succeeds only for live objects, so this also shows that the refused calls destroyed
  // none of them.
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(region), static_cast<HGDIOBJ>(bitmap), static_cast<HGDIOBJ>(brush)}) {
    EXPECT_TRUE(DeleteObject(o));
  }
  DeleteDC(dc);
}

TEST(GdiRegionsThreads, ThreadsCombiningIntoOneRegionLoseNoRectangle) {
  HRGN shared = CreateRectRgn(0, 0, 0, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value because the loop goes on changing t while the threads
    // run.
    threads.emplace_back([t, shared] {
      for (int i = 0; i < 50; ++i) {
        // Rows 2i of column t: no two threads add the same pixels.
        HRGN mine = CreateRectRgn(t * 10, 2 * i, t * 10 + 5, 2 * i + 1);
        // The shared region is both source and destination. Reading it and storing the union must
        // be one step; otherwise two threads could start from the same content and the later store
        // would drop the other's rectangle.
        CombineRgn(shared, shared, mine, RGN_OR);
        DeleteObject(mine);
        // Reads while other threads write. The list is not checked, since it may show any state in
        // between, or be empty if the region grew between its two calls.
        RegionTestsRects(shared);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Replayed on one thread, every rectangle is there.
  HRGN expected = CreateRectRgn(0, 0, 0, 0);
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 50; ++i) {
      HRGN one = CreateRectRgn(t * 10, 2 * i, t * 10 + 5, 2 * i + 1);
      CombineRgn(expected, expected, one, RGN_OR);
      DeleteObject(one);
    }
  }
  // The order in which the threads added their rectangles differs from run to run, but equal areas
  // have the same banded form and so the same text.
  EXPECT_EQ(RegionTestsText(RegionTestsRects(shared)), RegionTestsText(RegionTestsRects(expected)));
  // Rows 2i leave a blank row between them and the columns, 5 wide and 10 apart, leave gaps, so
  // nothing merges: 4 threads times 50 rectangles stay 200. This also rules out two regions that
  // agree only because both lack something.
  EXPECT_EQ(RegionTestsRects(shared).size(), 200u);
  DeleteObject(expected);
  DeleteObject(shared);
}

}  // namespace
