/*
 * Checks the Win32 point, size, rectangle and window-placement structures and the classes built on
 * them. Layouts are verified at compile time, behaviour at run time. A rectangle leaves out its
 * right and bottom edges, and one whose right or bottom is not beyond its left or top counts as
 * empty, which decides the results of intersection and union.
 */
#include "win32/Geometry.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

TEST(Geometry, LayoutsAreThoseOfWindows) {
  static_assert(sizeof(POINT) == 8 && sizeof(SIZE) == 8 && sizeof(RECT) == 16);
  // Three 4-byte fields, two points of 8 bytes and a rectangle of 16 make 12 + 16 + 16 = 44.
  static_assert(sizeof(WINDOWPLACEMENT) == 44);
  static_assert(offsetof(WINDOWPLACEMENT, showCmd) == 8);
  static_assert(offsetof(WINDOWPLACEMENT, ptMinPosition) == 12);
  static_assert(offsetof(WINDOWPLACEMENT, ptMaxPosition) == 20);
  static_assert(offsetof(WINDOWPLACEMENT, rcNormalPosition) == 28);
  static_assert(offsetof(RECT, bottom) == 12);
  // Equal sizes mean that the classes add no data and no virtual table to the structures, so
  // arrays of either have the same stride.
  static_assert(sizeof(CRect) == sizeof(RECT) && sizeof(CPoint) == sizeof(POINT) && sizeof(CSize) == sizeof(SIZE));
  // The stream forward-declares the structure by its tag.
  struct tagWINDOWPLACEMENT* p = nullptr;
  // Compiles only if the tag and the typedef name the same type.
  WINDOWPLACEMENT* q = p;
  EXPECT_EQ(q, nullptr);
}

TEST(Geometry, RectBasics) {
  CRect r(10, 20, 110, 70);
  EXPECT_EQ(r.Width(), 100);
  EXPECT_EQ(r.Height(), 50);
  EXPECT_EQ(r.Size(), CSize(100, 50));
  EXPECT_EQ(r.TopLeft(), CPoint(10, 20));
  EXPECT_EQ(r.BottomRight(), CPoint(110, 70));
  // The midpoints are (10 + 110) / 2 = 60 and (20 + 70) / 2 = 45.
  EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));
  // The type of the second argument decides its meaning: a size is added to the corner, a point is
  // the opposite corner.
  EXPECT_EQ(CRect(CPoint(10, 20), CSize(100, 50)), r);
  EXPECT_EQ(CRect(CPoint(10, 20), CPoint(110, 70)), r);

  // The right and bottom edges are outside.
  EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
  EXPECT_TRUE(r.PtInRect(CPoint(109, 69)));
  EXPECT_FALSE(r.PtInRect(CPoint(110, 50)));
  EXPECT_FALSE(r.PtInRect(CPoint(50, 70)));

  EXPECT_FALSE(r.IsRectEmpty());
  EXPECT_TRUE(CRect(5, 5, 5, 10).IsRectEmpty());
  EXPECT_TRUE(CRect(10, 0, 0, 10).IsRectEmpty());  // not normalised
  // Empty means no area, null means that all four values are zero, so this one is empty but not
  // null.
  EXPECT_FALSE(CRect(5, 5, 5, 10).IsRectNull());
  EXPECT_TRUE(CRect().IsRectNull());
  r.SetRectEmpty();
  EXPECT_TRUE(r.IsRectNull());
  r.SetRect(CPoint(1, 2), CPoint(3, 4));
  EXPECT_EQ(r, CRect(1, 2, 3, 4));
  EXPECT_NE(r, CRect(1, 2, 3, 5));
}

TEST(Geometry, NormalizeOffsetInflateDeflate) {
  CRect r(100, 80, 10, 20);
  r.NormalizeRect();
  EXPECT_EQ(r, CRect(10, 20, 100, 80));
  // A rectangle already in order must come through unchanged.
  r.NormalizeRect();
  EXPECT_EQ(r, CRect(10, 20, 100, 80));

  r.OffsetRect(5, -5);
  EXPECT_EQ(r, CRect(15, 15, 105, 75));
  r += CPoint(1, 1);
  EXPECT_EQ(r, CRect(16, 16, 106, 76));
  r -= CSize(16, 16);
  EXPECT_EQ(r, CRect(0, 0, 90, 60));
  EXPECT_EQ(r + CPoint(10, 10), CRect(10, 10, 100, 70));
  EXPECT_EQ(r - CSize(10, 10), CRect(-10, -10, 80, 50));

  // Two arguments apply to both sides of an axis, so the width grows by 4 and the height by 6. The
  // four-argument form below moves each side by its own amount.
  r.InflateRect(2, 3);
  EXPECT_EQ(r, CRect(-2, -3, 92, 63));
  r.DeflateRect(2, 3);
  EXPECT_EQ(r, CRect(0, 0, 90, 60));
  r.InflateRect(1, 2, 3, 4);
  EXPECT_EQ(r, CRect(-1, -2, 93, 64));
  r.DeflateRect(1, 2, 3, 4);
  EXPECT_EQ(r, CRect(0, 0, 90, 60));
  // Through a pointer to a rectangle, += and -= treat the four values as margins; with a point or
  // size they shift the whole rectangle.
  RECT border = {1, 2, 3, 4};
  r += &border;
  EXPECT_EQ(r, CRect(-1, -2, 93, 64));
  r -= &border;
  EXPECT_EQ(r, CRect(0, 0, 90, 60));
  // The size of 90 by 60 is kept, so the far corner becomes 5 + 90 = 95 and 6 + 60 = 66.
  r.MoveToXY(5, 6);
  EXPECT_EQ(r, CRect(5, 6, 95, 66));
}

TEST(Geometry, IntersectionAndUnion) {
  struct Case {
    RECT a, b;
    RECT intersection;
    BOOL intersects;
    RECT unionRect;
  } const cases[] = {
      {{0, 0, 10, 10}, {5, 5, 15, 15}, {5, 5, 10, 10}, TRUE, {0, 0, 15, 15}},
      {{0, 0, 10, 10}, {2, 2, 4, 4}, {2, 2, 4, 4}, TRUE, {0, 0, 10, 10}},
      // Touching edges do not overlap; no overlap is the all-zero rectangle.
      {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}, FALSE, {0, 0, 20, 10}},
      {{0, 0, 10, 10}, {20, 20, 30, 30}, {0, 0, 0, 0}, FALSE, {0, 0, 30, 30}},
      // An empty rectangle counts for nothing.
      {{0, 0, 10, 10}, {3, 3, 3, 8}, {0, 0, 0, 0}, FALSE, {0, 0, 10, 10}},
      {{-5, -5, -5, 0}, {1, 1, 2, 2}, {0, 0, 0, 0}, FALSE, {1, 1, 2, 2}},
      // Not normalised: empty as well.
      {{10, 10, 0, 0}, {0, 0, 10, 10}, {0, 0, 0, 0}, FALSE, {0, 0, 10, 10}},
  };
  for (const Case& c : cases) {
    // r starts out non-zero, so an all-zero intersection must really have been written to it.
    CRect a(c.a), b(c.b), r(1, 1, 1, 1);
    EXPECT_EQ(r.IntersectRect(&a, &b), c.intersects);
    EXPECT_EQ(r, CRect(c.intersection));
    EXPECT_EQ(a & b, CRect(c.intersection));
    EXPECT_EQ(b & a, CRect(c.intersection));
    EXPECT_TRUE(r.UnionRect(&a, &b));
    EXPECT_EQ(r, CRect(c.unionRect));
    EXPECT_EQ(a | b, CRect(c.unionRect));
    CRect x = a;
    x &= b;
    EXPECT_EQ(x, CRect(c.intersection));
    x = a;
    x |= b;
    EXPECT_EQ(x, CRect(c.unionRect));
  }
  // Two empty rectangles unite to nothing.
  RECT e1 = {5, 5, 5, 5}, e2 = {1, 1, 0, 0};
  // Filled with sevens to show that the output is zeroed even though the call returns false.
  RECT out = {7, 7, 7, 7};
  EXPECT_FALSE(UnionRect(&out, &e1, &e2));
  RECT zero = {0, 0, 0, 0};
  EXPECT_TRUE(EqualRect(&out, &zero));
}

TEST(Geometry, PointAndSizeArithmetic) {
  CPoint p(3, 4);
  CSize s(10, 20);
  EXPECT_EQ(p + s, CPoint(13, 24));
  EXPECT_EQ(p - s, CPoint(-7, -16));
  EXPECT_EQ(CPoint(13, 24) - p, CSize(10, 20));  // two points differ by a size
  EXPECT_EQ(-p, CPoint(-3, -4));
  EXPECT_EQ(p + CPoint(1, 1), CPoint(4, 5));
  p += s;
  EXPECT_EQ(p, CPoint(13, 24));
  p -= CPoint(13, 24);
  EXPECT_EQ(p, CPoint(0, 0));
  p.Offset(s);
  EXPECT_EQ(p, CPoint(10, 20));
  EXPECT_EQ(s + CSize(1, 2), CSize(11, 22));
  EXPECT_EQ(s - CSize(1, 2), CSize(9, 18));
  EXPECT_EQ(-s, CSize(-10, -20));
  EXPECT_EQ(s + CPoint(1, 1), CPoint(11, 21));
  // A packed position: signed 16-bit halves, x low.
  EXPECT_EQ(CPoint(DWORD(0xFFFE0005)), CPoint(5, -2));
  // A size unpacks the same way: the low word 3 is the width, the high word 2 the height.
  EXPECT_EQ(CSize(DWORD(0x00020003)), CSize(3, 2));
  POINT raw = CPoint(7, 8);
  EXPECT_EQ(raw.x, 7);
  EXPECT_EQ(CSize(raw), CSize(7, 8));
}

}  // namespace
