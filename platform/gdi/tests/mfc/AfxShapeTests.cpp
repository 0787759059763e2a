/*
 * Checks the region, pen and brush wrappers by drawing on a small canvas and comparing its pixels
 * as rows of letters. Regions are also combined, copied and rebuilt from bytes, and handles are
 * tried again after their wrappers are gone. The CDC only borrows the canvas's DC, so each test
 * detaches it before the CDC is destroyed; its destructor would otherwise delete that DC.
 */
#include <gtest/gtest.h>

#include <vector>

#include "GdiTestTools.h"
#include "gdi/AfxGdi.h"
#include "win32/WinError.h"

using gditest::Canvas;

namespace {

TEST(AfxShapes, TheOutsideOfAPolygonIsFilledThroughRegionClasses) {
  Canvas canvas(8, 6, gditest::Px(0, 255, 255, 255));
  CDC dc;
  ASSERT_TRUE(dc.Attach(canvas.dc()));
  CPoint polygon[] = {CPoint(2, 1), CPoint(7, 1), CPoint(7, 5), CPoint(2, 5)};
  CRgn region;
  ASSERT_TRUE(region.CreatePolygonRgn(polygon, 4, ALTERNATE));
  CRgn outside;
  ASSERT_TRUE(outside.CreateRectRgn(0, 0, 8, 6));
  // The destination is also the first source. Taking columns 2 to 6 of rows 1 to 4 out of the 8 x
  // 6 area leaves a frame, which no single rectangle can describe.
  EXPECT_EQ(outside.CombineRgn(&outside, &region, RGN_DIFF), COMPLEXREGION);
  CBrush black(RGB(0, 0, 0));
  EXPECT_TRUE(dc.FillRgn(&outside, &black));
  CRect box;
  // The polygon is itself a rectangle, hence SIMPLEREGION. Right and bottom are exclusive, so
  // column 7 and row 5 stay outside it and get filled.
  EXPECT_EQ(region.GetRgnBox(box), SIMPLEREGION);
  EXPECT_EQ(box, CRect(2, 1, 7, 5));
  dc.Detach();
  EXPECT_EQ(canvas.Rows({{'#', 0}, {'-', gditest::Px(0, 255, 255, 255)}}),
            (std::vector<std::string>{"########", "##-----#", "##-----#", "##-----#", "##-----#", "########"}));

  // Copied, stored as bytes and made again from them: the same region.
  CRgn copy;
  // CopyRgn replaces the contents of an existing region, so an empty one is made first.
  ASSERT_TRUE(copy.CreateRectRgn(0, 0, 0, 0));
  EXPECT_EQ(copy.CopyRgn(&outside), COMPLEXREGION);
  const int size = copy.GetRegionData(nullptr, 0);
  // A 32-byte header and four 16-byte rectangles: the top row, the left and right pieces of rows 1
  // to 4, and the bottom row.
  ASSERT_EQ(size, 32 + 4 * 16);
  std::vector<BYTE> bytes(static_cast<size_t>(size));
  ASSERT_EQ(copy.GetRegionData(reinterpret_cast<RGNDATA*>(bytes.data()), size), size);
  CRgn again;
  ASSERT_TRUE(again.CreateFromData(nullptr, size, reinterpret_cast<const RGNDATA*>(bytes.data())));
  std::vector<BYTE> back(bytes.size());
  again.GetRegionData(reinterpret_cast<RGNDATA*>(back.data()), size);
  EXPECT_EQ(back, bytes);
  // Byte 4 is the low byte of iType, which follows the four-byte dwSize in the header.
  bytes[4] = 2;  // not rectangles
  CRgn refused;
  EXPECT_FALSE(refused.CreateFromData(nullptr, size, reinterpret_cast<const RGNDATA*>(bytes.data())));
  EXPECT_EQ(refused.GetSafeHandle(), nullptr);
}

TEST(AfxShapes, PensAndBrushesComeBackAsTheirWrappersAndAreDeletedWithThem) {
  HGDIOBJ penHandle = nullptr, brushHandle = nullptr, regionHandle = nullptr;
  {
    Canvas canvas(4, 4);
    CDC dc;
    dc.Attach(canvas.dc());
    CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
    CBrush brush;
    ASSERT_TRUE(brush.CreateSolidBrush(RGB(0, 0, 255)));
    ASSERT_NE(pen.GetSafeHandle(), nullptr);
    CPen* stockPen = dc.SelectObject(&pen);
    CBrush* stockBrush = dc.SelectObject(&brush);
    ASSERT_TRUE(stockPen && stockBrush);
    EXPECT_EQ(stockPen->GetSafeHandle(), GetStockObject(BLACK_PEN));
    EXPECT_EQ(stockBrush->GetSafeHandle(), GetStockObject(WHITE_BRUSH));
    // Corner ellipses of size 0 give square corners: the pen takes the outer ring of pixels and
    // the brush the 2 x 2 inside.
    EXPECT_TRUE(dc.RoundRect(0, 0, 4, 4, 0, 0));
    // A stock object in, the attached wrapper out.
    CGdiObject* previous = dc.SelectStockObject(NULL_BRUSH);
    EXPECT_EQ(previous, &brush);
    // The canvas's DC outlives the pen and brush, so both are deselected before their wrappers try
    // to delete them.
    EXPECT_EQ(dc.SelectObject(stockPen), &pen);
    dc.SelectObject(stockBrush);
    EXPECT_EQ(canvas.Rows({{'R', gditest::Px(0, 255, 0, 0)}, {'U', gditest::Px(0, 0, 0, 255)}}),
              (std::vector<std::string>{"RRRR", "RUUR", "RUUR", "RRRR"}));
    dc.Detach();
    CPen refused(6 /* inside the frame */, 1, RGB(0, 0, 0));
    // A constructor cannot return failure, so a pen style that is not taken shows as a null
    // handle.
    EXPECT_EQ(refused.GetSafeHandle(), nullptr);
    CRgn region;
    region.CreateRectRgn(0, 0, 1, 1);
    penHandle = pen.GetSafeHandle();
    brushHandle = brush.GetSafeHandle();
    regionHandle = region.GetSafeHandle();
    CGdiObject stock;
    ASSERT_TRUE(stock.CreateStockObject(BLACK_BRUSH));
  }
  // Gone with their wrappers; the stock brush stays.
  for (HGDIOBJ gone : {penHandle, brushHandle, regionHandle}) {
    // Cleared each round, so the error read below comes from this delete and not an earlier one.
    SetLastError(0);
    EXPECT_FALSE(DeleteObject(gone));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  Canvas canvas(1, 1);
  RECT r{0, 0, 1, 1};
  EXPECT_NE(FillRect(canvas.dc(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
}

}  // namespace
