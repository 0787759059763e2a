/*
 * Checks how device contexts, bitmaps, pens and brushes behave through the GDI calls: the figures
 * a DC reports, the pixels the screen keeps, the chain of selected bitmaps, the handles that are
 * refused and the records GetObjectW fills. Tests make their own handles and must free them in
 * order: a bitmap leaves its DC, or the DC is deleted, before the bitmap goes. Two tests change
 * state shared by the process, the screen size and the screen-drawn hook, and put it back through
 * a scope guard. Where many calls or inputs follow one rule, a table pairs each with its expected
 * result and one loop runs them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "GdiTestTools.h"
#include "gdi/WinGdi.h"
#include "gdi/WindowPaint.h"
#include "win32/ScopeExit.h"
#include "win32/WinError.h"

using gditest::Info;

namespace {

TEST(DeviceContext, ScreenAndMemoryDcsAnswerForTheVirtualScreen) {
  HDC screen = GetDC(nullptr);
  HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC memory = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(screen && display && memory);
  struct Case {
    int index;
    int expected;
  };
  // The sizes in millimetres follow from the pixels at 96 to the inch: 1920 * 25.4 / 96 = 508, and
  // 1080 * 25.4 / 96 = 285.75, answered as 286.
  const Case cases[] = {{BITSPIXEL, 32}, {PLANES, 1},       {LOGPIXELSX, 96},   {LOGPIXELSY, 96},
                        {HORZRES, 1920}, {VERTRES, 1080},   {HORZSIZE, 508},    {VERTSIZE, 286},
                        {TECHNOLOGY, DT_RASDISPLAY},        {NUMCOLORS, -1},
                        {SHADEBLENDCAPS, SB_CONST_ALPHA | SB_PIXEL_ALPHA}};
  for (HDC dc : {screen, display, memory}) {
    for (const Case& c : cases) EXPECT_EQ(GetDeviceCaps(dc, c.index), c.expected) << c.index;
  }
  // A DC from GetDC goes back through ReleaseDC, while those from CreateDCW and CreateCompatibleDC
  // are ended by DeleteDC.
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  EXPECT_TRUE(DeleteDC(display));
  EXPECT_TRUE(DeleteDC(memory));
  EXPECT_EQ(CreateDCW(u"PRINTER", nullptr, nullptr, nullptr), nullptr);
}

// The GUI library gives the real screen's size: every DC answers it, also
// one made before; without a size the virtual screen's is back.
TEST(DeviceContext, DcsAnswerTheScreenSizeTheGuiGives) {
  HDC before = CreateCompatibleDC(nullptr);
  plat::gdi::SetScreenSize(3840, 2160);
  // The size belongs to the process and not to a DC, so the guard resets it for later tests
  // however this body is left. After the plain reset further down it merely repeats it.
  auto restore = plat::MakeScopeExit([] { plat::gdi::SetScreenSize(0, 0); });
  HDC screen = GetDC(nullptr);
  for (HDC dc : {before, screen}) {
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 3840);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 2160);
    // Still 96 pixels to the inch: 3840 * 25.4 / 96 = 1016, and 2160 gives 571.5, which is rounded
    // up to 572.
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 1016);
    EXPECT_EQ(GetDeviceCaps(dc, VERTSIZE), 572);
  }
  plat::gdi::SetScreenSize(0, 0);
  // The same DC that answered 3840 a moment ago answers 1920 now, so the size must be looked up at
  // each call and not stored when the DC is made.
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1920);
  EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 1080);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  EXPECT_TRUE(DeleteDC(before));
}

TEST(DeviceContext, TheScreenKeepsWhatIsDrawnOnItAcrossDcs) {
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(memory, 2, 1);
  ASSERT_TRUE(gditest::WritePixels(memory, bitmap, 2, 1, {gditest::Px(0xFF, 1, 2, 3), gditest::Px(0xFF, 4, 5, 6)}));
  HGDIOBJ old = SelectObject(memory, bitmap);
  HDC screen = GetDC(nullptr);
  // Columns 1918 and 1919 of row 1079 are the last two pixels of a 1920 x 1080 screen, so bounds
  // that are one too small would lose them.
  ASSERT_TRUE(BitBlt(screen, 1918, 1079, 2, 1, memory, 0, 0, SRCCOPY));
  // Released before anything is read back, so the pixels can't come from state held by this DC.
  ReleaseDC(nullptr, screen);
  // Read it back through a second screen DC into a fresh bitmap.
  HBITMAP back = CreateCompatibleBitmap(memory, 2, 1);
  SelectObject(memory, back);
  // The lower-case name must work like the upper-case one used elsewhere.
  HDC again = CreateDCW(u"display", nullptr, nullptr, nullptr);
  ASSERT_TRUE(BitBlt(memory, 0, 0, 2, 1, again, 1918, 1079, SRCCOPY));
  // Puts the first bitmap back, so that neither of the test's own is selected any more;
  // DeleteObject refuses a selected bitmap.
  SelectObject(memory, old);
  EXPECT_EQ(gditest::ReadPixels(memory, back, 2, 1),
            (std::vector<uint32_t>{gditest::Px(0xFF, 1, 2, 3), gditest::Px(0xFF, 4, 5, 6)}));
  DeleteDC(again);
  DeleteObject(bitmap);
  DeleteObject(back);
  DeleteDC(memory);
}

// Lives at namespace scope because the hook lambda captures nothing. It is set to 0 before each
// case, so the counts don't add up over the table.
std::atomic<int> g_screenDrawnCalls{0};

// The windows repaint what was drawn on the screen whenever a screen DC is
// released: a DC that only measured text or made compatible objects must
// not cost every window that repaint.
TEST(DeviceContext, ReleasingAScreenDcTellsOfDrawingOnlyWhenItDrewOrRead) {
  plat::gdi::SetScreenDrawnHook([] { ++g_screenDrawnCalls; });
  // The ASSERT in the loop can leave the test early; without the guard the hook would stay set and
  // go on counting in later tests.
  auto unhook = plat::MakeScopeExit([] { plat::gdi::SetScreenDrawnHook(nullptr); });
  // One use of a screen DC: the function tells whether the use itself worked, and the number is
  // how often the hook must have run once the DC is released.
  struct Case {
    const char* what;
    bool (*use)(HDC);
    int calls;
  };
  const Case cases[] = {
      {"nothing", [](HDC) { return true; }, 0},
      {"text measured",
       [](HDC dc) {
         SIZE size{};
         return GetTextExtentPoint32W(dc, u"measure", 7, &size) != FALSE;
       },
       0},
      {"a compatible bitmap made",
       [](HDC dc) {
         HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
         return bitmap && DeleteObject(bitmap);
       },
       0},
      {"a rectangle drawn",
       [](HDC dc) {
         RECT r{0, 0, 2, 2};
         return FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))) != 0;
       },
       1},
  };
  for (const Case& c : cases) {
    g_screenDrawnCalls = 0;
    HDC screen = GetDC(nullptr);
    ASSERT_TRUE(screen) << c.what;
    EXPECT_TRUE(c.use(screen)) << c.what;
    ReleaseDC(nullptr, screen);
    // Read only after ReleaseDC, since the release is when drawing is reported.
    EXPECT_EQ(g_screenDrawnCalls.load(), c.calls) << c.what;
  }
}

// Walks one DC through stock, a, b and back to stock. Each SelectObject must return exactly the
// handle put in before, which is what lets callers restore a DC.
TEST(DeviceContext, SelectObjectHandsBackThePreviousBitmapStartingWithTheStockOne) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP a = CreateCompatibleBitmap(dc, 4, 3);
  HBITMAP b = CreateCompatibleBitmap(dc, 5, 2);
  HGDIOBJ stock = SelectObject(dc, a);
  ASSERT_NE(stock, nullptr);
  BITMAP record{};
  ASSERT_EQ(GetObjectW(stock, sizeof record, &record), static_cast<int>(sizeof(BITMAP)));
  // A new memory DC holds a 1 x 1 bitmap until another one is selected.
  EXPECT_EQ(record.bmWidth, 1);
  EXPECT_EQ(record.bmHeight, 1);
  EXPECT_EQ(SelectObject(dc, b), a);
  EXPECT_EQ(SelectObject(dc, stock), b);
  // A zero size gives the stock bitmap itself; deleting it does nothing.
  EXPECT_EQ(CreateCompatibleBitmap(dc, 0, 7), stock);
  EXPECT_TRUE(DeleteObject(stock));
  // The handle must still answer after the delete, which reported success.
  EXPECT_EQ(GetObjectW(stock, sizeof record, &record), static_cast<int>(sizeof(BITMAP)));
  // Possible only because the stock bitmap was selected again above, leaving both a and b free.
  EXPECT_TRUE(DeleteObject(a));
  EXPECT_TRUE(DeleteObject(b));
  EXPECT_TRUE(DeleteDC(dc));
}

TEST(DeviceContext, ABitmapDrawsForOneDcAndIsNotDeletedWhileSelected) {
  HDC one = CreateCompatibleDC(nullptr);
  HDC two = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(one, 2, 2);
  HGDIOBJ stock = SelectObject(one, bitmap);
  // The bitmap is still in the first DC, so the second must refuse it, and so must DeleteObject on
  // the next line.
  EXPECT_EQ(SelectObject(two, bitmap), nullptr);
  EXPECT_FALSE(DeleteObject(bitmap));
  HDC screen = GetDC(nullptr);
  // Uses the stock bitmap because the other one is already selected elsewhere and would be refused
  // for that reason alone.
  EXPECT_EQ(SelectObject(screen, stock), nullptr);  // only memory DCs take bitmaps
  ReleaseDC(nullptr, screen);
  // Deleting the DC lets the bitmap go free.
  EXPECT_TRUE(DeleteDC(one));
  EXPECT_NE(SelectObject(two, bitmap), nullptr);
  // The DC goes first here: the bitmap is selected in it, and deleting the bitmap before it would
  // fail.
  EXPECT_TRUE(DeleteDC(two));
  EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(DeviceContext, StaleAndWrongTypedHandlesFailWithInvalidHandle) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 2, 2);
  HDC deadDc = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(DeleteDC(deadDc));
  HBITMAP deadBitmap = CreateCompatibleBitmap(dc, 2, 2);
  ASSERT_TRUE(DeleteObject(deadBitmap));
  // Live handles of the wrong kind: a lookup that checks only whether the handle exists, and not
  // its type, would accept them.
  HDC bitmapAsDc = reinterpret_cast<HDC>(bitmap);
  HBITMAP dcAsBitmap = reinterpret_cast<HBITMAP>(dc);
  HDC neverDc = reinterpret_cast<HDC>(static_cast<uintptr_t>(0x12345678));
  auto info = Info(2, 2, 32);
  uint32_t pixels[4] = {};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, 0};

  // The calls share one signature, so each row can pick what it needs. A row uses a single bad
  // handle and good values for the rest, so a failure can come only from that handle.
  struct Case {
    const char* what;
    bool (*call)(HDC dc, HBITMAP bm, HDC badDc, HBITMAP badBm, BITMAPINFO* info, void* pixels, BLENDFUNCTION blend);
  };
  const Case cases[] = {
      {"DeleteDC", [](HDC, HBITMAP, HDC d, HBITMAP, BITMAPINFO*, void*, BLENDFUNCTION) { return !!DeleteDC(d); }},
      {"DeleteObject", [](HDC, HBITMAP, HDC, HBITMAP b, BITMAPINFO*, void*, BLENDFUNCTION) { return !!DeleteObject(b); }},
      {"SelectObject bitmap", [](HDC dc, HBITMAP, HDC, HBITMAP b, BITMAPINFO*, void*, BLENDFUNCTION) { return SelectObject(dc, b) != nullptr; }},
      {"SelectObject dc", [](HDC, HBITMAP bm, HDC d, HBITMAP, BITMAPINFO*, void*, BLENDFUNCTION) { return SelectObject(d, bm) != nullptr; }},
      {"GetDeviceCaps", [](HDC, HBITMAP, HDC d, HBITMAP, BITMAPINFO*, void*, BLENDFUNCTION) { return GetDeviceCaps(d, BITSPIXEL) != 0; }},
      {"GetObjectW", [](HDC, HBITMAP, HDC, HBITMAP b, BITMAPINFO*, void* p, BLENDFUNCTION) { return GetObjectW(b, sizeof(BITMAP), p) != 0; }},
      {"CreateCompatibleDC", [](HDC, HBITMAP, HDC d, HBITMAP, BITMAPINFO*, void*, BLENDFUNCTION) { return CreateCompatibleDC(d) != nullptr; }},
      {"CreateCompatibleBitmap", [](HDC, HBITMAP, HDC d, HBITMAP, BITMAPINFO*, void*, BLENDFUNCTION) { return CreateCompatibleBitmap(d, 2, 2) != nullptr; }},
      {"GetDIBits", [](HDC dc, HBITMAP, HDC, HBITMAP b, BITMAPINFO* i, void* p, BLENDFUNCTION) { return GetDIBits(dc, b, 0, 2, p, i, DIB_RGB_COLORS) != 0; }},
      {"SetDIBits", [](HDC dc, HBITMAP, HDC, HBITMAP b, BITMAPINFO* i, void* p, BLENDFUNCTION) { return SetDIBits(dc, b, 0, 2, p, i, DIB_RGB_COLORS) != 0; }},
      {"BitBlt to", [](HDC dc, HBITMAP, HDC d, HBITMAP, BITMAPINFO*, void*, BLENDFUNCTION) { return !!BitBlt(d, 0, 0, 1, 1, dc, 0, 0, SRCCOPY); }},
      {"BitBlt from", [](HDC dc, HBITMAP, HDC d, HBITMAP, BITMAPINFO*, void*, BLENDFUNCTION) { return !!BitBlt(dc, 0, 0, 1, 1, d, 0, 0, SRCCOPY); }},
      {"StretchBlt", [](HDC dc, HBITMAP, HDC d, HBITMAP, BITMAPINFO*, void*, BLENDFUNCTION) { return !!StretchBlt(dc, 0, 0, 2, 2, d, 0, 0, 1, 1, SRCCOPY); }},
      {"AlphaBlend", [](HDC dc, HBITMAP, HDC d, HBITMAP, BITMAPINFO*, void*, BLENDFUNCTION f) { return !!AlphaBlend(d, 0, 0, 1, 1, dc, 0, 0, 1, 1, f); }},
  };
  struct Bad {
    HDC dc;
    HBITMAP bitmap;
  };
  // In order: deleted handles, live ones of the other type, a number no call returned, and null.
  const Bad bads[] = {{deadDc, deadBitmap}, {bitmapAsDc, dcAsBitmap}, {neverDc, reinterpret_cast<HBITMAP>(neverDc)},
                      {nullptr, nullptr}};
  for (const Bad& bad : bads) {
    for (const Case& c : cases) {
      // A null DC asks for a DC of the screen there.
      if (!bad.dc && std::strcmp(c.what, "CreateCompatibleDC") == 0) continue;
      // Cleared for each call; otherwise the code left by the previous row would pass for this
      // one's.
      SetLastError(0);
      EXPECT_FALSE(c.call(dc, bitmap, bad.dc, bad.bitmap, info.get(), pixels, blend)) << c.what;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << c.what;
    }
  }
  // That both deletes succeed also shows the wrong-typed DeleteDC and DeleteObject calls above
  // left these two objects alive.
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteDC(dc));
}

TEST(DeviceContext, GetObjectGivesBitmapAndDibSectionRecords) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP ddb = CreateCompatibleBitmap(dc, 7, 3);
  BITMAP bm{};
  // A null buffer asks for the size of the record.
  EXPECT_EQ(GetObjectW(ddb, 0, nullptr), static_cast<int>(sizeof(BITMAP)));
  // Offering room for a DIBSECTION doesn't change the answer: a compatible bitmap has only the
  // BITMAP record.
  EXPECT_EQ(GetObjectW(ddb, sizeof(DIBSECTION), &bm), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(bm.bmType, 0);
  EXPECT_EQ(bm.bmWidth, 7);
  EXPECT_EQ(bm.bmHeight, 3);
  // 7 pixels of 4 bytes each.
  EXPECT_EQ(bm.bmWidthBytes, 28);
  EXPECT_EQ(bm.bmPlanes, 1);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(bm.bmBits, nullptr);
  // One byte too few gives 0 and not a cut-off record.
  EXPECT_EQ(GetObjectW(ddb, sizeof(BITMAP) - 1, &bm), 0);

  // The negative height asks for rows stored from the top down.
  auto info = Info(5, -3, 24);
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(dc, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(section, nullptr);
  DIBSECTION ds{};
  EXPECT_EQ(GetObjectW(section, 0, nullptr), static_cast<int>(sizeof(DIBSECTION)));
  ASSERT_EQ(GetObjectW(section, sizeof ds, &ds), static_cast<int>(sizeof(DIBSECTION)));
  EXPECT_EQ(ds.dsBm.bmWidth, 5);
  EXPECT_EQ(ds.dsBm.bmHeight, 3);
  // 5 pixels of 3 bytes are 15, and DIB rows are padded to a multiple of 4, hence 16.
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 16);
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 24);
  EXPECT_EQ(ds.dsBm.bmBits, bits);
  EXPECT_EQ(ds.dsBmih.biSize, sizeof(BITMAPINFOHEADER));
  // The header keeps the sign that tells the row order, while bmHeight above is the plain count of
  // 3.
  EXPECT_EQ(ds.dsBmih.biHeight, -3);
  // 3 rows of 16 bytes, padding included.
  EXPECT_EQ(ds.dsBmih.biSizeImage, 48u);
  EXPECT_EQ(ds.dshSection, nullptr);
  // The section's bits start zeroed.
  EXPECT_EQ(std::vector<BYTE>(static_cast<BYTE*>(bits), static_cast<BYTE*>(bits) + 48), std::vector<BYTE>(48, 0));
  DeleteObject(section);
  DeleteObject(ddb);
  DeleteDC(dc);
}

TEST(DeviceContext, GetObjectGivesThePenAndBrushRecords) {
  // The first three pens are created in the table itself and must be deleted at the end of the
  // test; the others are stock objects. A width of 0 must be reported as 0, not as the one pixel
  // it draws.
  struct PenCase {
    const char* what;
    HGDIOBJ pen;
    UINT style;
    LONG width;
    COLORREF color;
  } pens[] = {
      {"a solid pen", CreatePen(PS_SOLID, 3, RGB(1, 2, 3)), PS_SOLID, 3, RGB(1, 2, 3)},
      {"a one-pixel pen", CreatePen(PS_SOLID, 0, RGB(200, 0, 9)), PS_SOLID, 0, RGB(200, 0, 9)},
      {"a null pen", CreatePen(PS_NULL, 2, RGB(0, 0, 0)), PS_NULL, 2, RGB(0, 0, 0)},
      {"the black pen", GetStockObject(BLACK_PEN), PS_SOLID, 0, RGB(0, 0, 0)},
      {"the white pen", GetStockObject(WHITE_PEN), PS_SOLID, 0, RGB(255, 255, 255)},
      {"the null pen", GetStockObject(NULL_PEN), PS_NULL, 0, RGB(0, 0, 0)},
  };
  for (const auto& c : pens) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.pen, nullptr);
    EXPECT_EQ(GetObjectW(c.pen, 0, nullptr), static_cast<int>(sizeof(LOGPEN)));
    // A buffer for the extended record still gets the plain one.
    EXTLOGPEN buffer{};
    // Marks every byte, so that the check of the byte just past the LOGPEN shows whether the call
    // wrote more than it reported.
    std::memset(&buffer, 0xAB, sizeof buffer);
    ASSERT_EQ(GetObjectW(c.pen, sizeof buffer, &buffer), static_cast<int>(sizeof(LOGPEN)));
    LOGPEN pen{};
    std::memcpy(&pen, &buffer, sizeof pen);
    EXPECT_EQ(pen.lopnStyle, c.style);
    EXPECT_EQ(pen.lopnWidth.x, c.width);
    EXPECT_EQ(pen.lopnWidth.y, 0);
    EXPECT_EQ(pen.lopnColor, c.color);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&buffer)[sizeof(LOGPEN)], 0xAB);
    LOGPEN untouched{};
    EXPECT_EQ(GetObjectW(c.pen, sizeof(LOGPEN) - 1, &untouched), 0);
    EXPECT_EQ(untouched.lopnStyle, 0u);
    EXPECT_EQ(untouched.lopnWidth.x, 0);
  }

  struct BrushCase {
    const char* what;
    HGDIOBJ brush;
    UINT style;
    COLORREF color;
  } brushes[] = {
      {"a solid brush", CreateSolidBrush(RGB(10, 20, 30)), BS_SOLID, RGB(10, 20, 30)},
      {"the white brush", GetStockObject(WHITE_BRUSH), BS_SOLID, RGB(255, 255, 255)},
      {"the black brush", GetStockObject(BLACK_BRUSH), BS_SOLID, RGB(0, 0, 0)},
      {"the null brush", GetStockObject(NULL_BRUSH), BS_NULL, RGB(0, 0, 0)},
  };
  for (const auto& c : brushes) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.brush, nullptr);
    EXPECT_EQ(GetObjectW(c.brush, 0, nullptr), static_cast<int>(sizeof(LOGBRUSH)));
    LOGBRUSH brush{};
    // A leftover value to be overwritten: a solid or null brush has no hatch, and the record must
    // say 0 and not leave the field alone.
    brush.lbHatch = 77;
    ASSERT_EQ(GetObjectW(c.brush, sizeof brush, &brush), static_cast<int>(sizeof(LOGBRUSH)));
    EXPECT_EQ(brush.lbStyle, c.style);
    EXPECT_EQ(brush.lbColor, c.color);
    EXPECT_EQ(brush.lbHatch, 0u);
    LOGBRUSH untouched{};
    // A colour no brush in the table has, so a write by the refused call would show.
    untouched.lbColor = RGB(1, 1, 1);
    EXPECT_EQ(GetObjectW(c.brush, sizeof(LOGBRUSH) - 1, &untouched), 0);
    EXPECT_EQ(untouched.lbColor, RGB(1, 1, 1));
  }

  // A deleted pen or brush is no object any more.
  HGDIOBJ pen = pens[0].pen;
  // Tied to the order of the tables: row 0 of each is a created object.
  HGDIOBJ brush = brushes[0].brush;
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(brush));
  for (HGDIOBJ gone : {pen, brush}) {
    SetLastError(0);
    EXPECT_EQ(GetObjectW(gone, 0, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  // Rows 1 and 2 are the other created pens. A further created pen or brush in the tables needs
  // its own delete here.
  DeleteObject(pens[1].pen);
  DeleteObject(pens[2].pen);
}

}  // namespace
