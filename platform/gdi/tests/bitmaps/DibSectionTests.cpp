/*
 * Checks how device-independent bitmaps move in and out of GDI: a painted section is drawn from
 * and into, raw DIB rows are loaded into device bitmaps, and new bitmaps are read for leftover
 * pixels. Paint lays a 3 x 2 picture into memory in the layout asked, and Colour gives the same
 * picture as 32-bit values, so bytes and pixels can be compared against one source. Where a BitBlt
 * has drawn into a section, GdiFlush comes before its bits are read, and bitmaps leave their DCs
 * before they are deleted.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GdiTestTools.h"
#include "gdi/WinGdi.h"

using gditest::Px;

namespace {

// Four colours a 3 x 2 picture is painted in, as 8-bit indices or as pixels.
const RGBQUAD kColours[4] = {{0x10, 0x20, 0x30, 0}, {0x40, 0x50, 0x60, 0}, {0x70, 0x80, 0x90, 0}, {0xA0, 0xB0, 0xC0, 0}};
const int kIndex[2][3] = {{0, 1, 2}, {3, 2, 1}};  // top row first

// RGBQUAD stores blue first while Px takes alpha, red, green, blue: index 1 with alpha 0 gives
// 0x00605040.
uint32_t Colour(int index, BYTE alpha) {
  const RGBQUAD& q = kColours[index];
  return Px(alpha, q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// Writes the picture into a section's bits in its own layout.
void Paint(BYTE* bits, WORD depth, bool topDown, int (*index)(int x, int y)) {
  // DIB rows are padded to whole 32-bit words: three pixels take 4 bytes at depth 8 and 12 at
  // depth 24, of which 3 are padding. Paint leaves the padding as it finds it.
  const size_t stride = ((3 * depth + 31) / 32) * 4;
  for (int y = 0; y < 2; ++y) {
    BYTE* row = bits + stride * static_cast<size_t>(topDown ? y : 1 - y);
    for (int x = 0; x < 3; ++x) {
      const RGBQUAD& q = kColours[index(x, y)];
      if (depth == 8) row[x] = static_cast<BYTE>(index(x, y));
      if (depth == 24) row[3 * x] = q.rgbBlue, row[3 * x + 1] = q.rgbGreen, row[3 * x + 2] = q.rgbRed;
      if (depth == 32) row[4 * x] = q.rgbBlue, row[4 * x + 1] = q.rgbGreen, row[4 * x + 2] = q.rgbRed, row[4 * x + 3] = 0xEE;
    }
  }
}

struct Layout {
  WORD depth;
  bool topDown;
};
const Layout kLayouts[] = {{8, true}, {8, false}, {24, true}, {24, false}, {32, true}, {32, false}};

TEST(DibSection, EachLayoutIsDrawnFromItsBitsAndDrawnIntoThemAtFlush) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(testing::Message() << layout.depth << (layout.topDown ? " top-down" : " bottom-up"));
    HDC dc = CreateCompatibleDC(nullptr);
    auto info = gditest::Info(3, layout.topDown ? -2 : 2, layout.depth);
    if (layout.depth == 8) {
      // Declares four palette entries, where a biClrUsed of 0 would mean the full 256; the
      // picture's indices stay within 0 to 3.
      info.header.biClrUsed = 4;
      std::memcpy(info.colors, kColours, sizeof kColours);
    }
    void* raw = nullptr;
    HBITMAP section = CreateDIBSection(dc, info.get(), DIB_RGB_COLORS, &raw, nullptr, 0);
    ASSERT_NE(section, nullptr);
    BYTE* bits = static_cast<BYTE*>(raw);
    Paint(bits, layout.depth, layout.topDown, [](int x, int y) { return kIndex[y][x]; });
    // Depths 8 and 24 have no alpha byte, so their pixels are expected with alpha 0, while the
    // 32-bit section passes on the 0xEE that Paint wrote.
    const BYTE alpha = layout.depth == 32 ? 0xEE : 0;

    // Drawn from: copied into a 32-bit bitmap.
    HGDIOBJ old = SelectObject(dc, section);
    HDC other = CreateCompatibleDC(nullptr);
    HBITMAP ddb = CreateCompatibleBitmap(dc, 3, 2);
    HGDIOBJ otherOld = SelectObject(other, ddb);
    ASSERT_TRUE(BitBlt(other, 0, 0, 3, 2, dc, 0, 0, SRCCOPY));
    SelectObject(other, otherOld);
    std::vector<uint32_t> expected;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) expected.push_back(Colour(kIndex[y][x], alpha));
    EXPECT_EQ(gditest::ReadPixels(dc, ddb, 3, 2), expected);

    // Drawn into: the mirrored picture, in the section's bits after GdiFlush.
    std::vector<uint32_t> mirrored;
    // The indices now read 1, 2, 3 on top and 2, 1, 0 below. At depth 8 the blit has to find the
    // palette index from the colour, which is exact because the four colours are table entries.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) mirrored.push_back(Colour(kIndex[1 - y][2 - x], 0xEE));
    ASSERT_TRUE(gditest::WritePixels(dc, ddb, 3, 2, mirrored));
    SelectObject(other, ddb);
    ASSERT_TRUE(BitBlt(dc, 0, 0, 3, 2, other, 0, 0, SRCCOPY));
    ASSERT_TRUE(GdiFlush());
    // Starts as zeros and is compared over whole strides, so the section's padding must still be 0
    // after drawing.
    std::vector<BYTE> want(((3 * layout.depth + 31) / 32) * 4 * 2, 0);
    Paint(want.data(), layout.depth, layout.topDown, [](int x, int y) { return kIndex[1 - y][2 - x]; });
    EXPECT_EQ(std::vector<BYTE>(bits, bits + want.size()), want);

    // GetDIBits and SetDIBits in the section's own layout round-trip its bytes.
    auto request = info;
    // Filled with 0xCD so that a byte GetDIBits leaves unwritten, padding included, differs from
    // want. The header passed is a copy, since GetDIBits may write to it and info still has to
    // describe the input of SetDIBits.
    std::vector<BYTE> read(want.size(), 0xCD);
    ASSERT_EQ(GetDIBits(dc, section, 0, 2, read.data(), request.get(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(read, want);
    std::vector<BYTE> original(want.size(), 0);
    Paint(original.data(), layout.depth, layout.topDown, [](int x, int y) { return kIndex[y][x]; });
    ASSERT_EQ(SetDIBits(dc, section, 0, 2, original.data(), info.get(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(std::vector<BYTE>(bits, bits + original.size()), original);

    SelectObject(other, otherOld);
    SelectObject(dc, old);
    DeleteObject(ddb);
    DeleteObject(section);
    DeleteDC(other);
    DeleteDC(dc);
  }
}

TEST(DibSection, ThirtyTwoBitTopDownIsDrawnInPlace) {
  HDC dc = CreateCompatibleDC(nullptr);
  auto info = gditest::Info(2, -1, 32);
  void* raw = nullptr;
  HBITMAP section = CreateDIBSection(dc, info.get(), DIB_RGB_COLORS, &raw, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, section);
  HDC src = CreateCompatibleDC(nullptr);
  HBITMAP ddb = CreateCompatibleBitmap(src, 1, 1);
  gditest::WritePixels(src, ddb, 1, 1, {Px(0x80, 0x80, 0, 0)});
  HGDIOBJ srcOld = SelectObject(src, ddb);
  // Over a zeroed pixel the pre-multiplied source stays as it is, because nothing is added to its
  // 0x80. The target is x = 1, so pixel 0 must keep the 0 a new section starts with.
  ASSERT_TRUE(AlphaBlend(dc, 1, 0, 1, 1, src, 0, 0, 1, 1, {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}));
  // No flush needed: the bits are the surface.
  const auto* pixels = static_cast<const uint32_t*>(raw);
  EXPECT_EQ(pixels[0], 0u);
  EXPECT_EQ(pixels[1], Px(0x80, 0x80, 0, 0));
  SelectObject(src, srcOld);
  SelectObject(dc, old);
  DeleteObject(ddb);
  DeleteObject(section);
  DeleteDC(src);
  DeleteDC(dc);
}

TEST(SetDIBits, ReadsEveryInputDepthIntoADeviceBitmap) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP ddb = CreateCompatibleBitmap(dc, 3, 2);
  struct Case {
    WORD depth;
    DWORD compression;
    std::vector<BYTE> rows;  // bottom row first
    std::vector<uint32_t> expected;  // top row first
  };
  const uint32_t c0 = Colour(0, 0), c1 = Colour(1, 0), c2 = Colour(2, 0), c3 = Colour(3, 0);
  // Rows are padded to 4 bytes. At depth 1 the top bits 101 mean c1, c0, c1; at depth 4 the high
  // half of a byte comes first, so 0x32, 0x10 gives 3, 2, 1 and a spare 0.
  const Case cases[] = {
      {1, BI_RGB, {0b10100000, 0, 0, 0, 0b01000000, 0, 0, 0}, {c0, c1, c0, c1, c0, c1}},
      {4, BI_RGB, {0x32, 0x10, 0, 0, 0x01, 0x20, 0, 0}, {c0, c1, c2, c3, c2, c1}},
      {8, BI_RGB, {3, 2, 1, 0, 0, 1, 2, 0}, {c0, c1, c2, c3, c2, c1}},
      // 5-5-5: white, pure red, pure blue at the full field value.
      {16, BI_RGB, {0xFF, 0x7F, 0x00, 0x7C, 0x1F, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {0, 0, 0, Px(0, 255, 255, 255), Px(0, 255, 0, 0), Px(0, 0, 0, 255)}},
      {24, BI_RGB, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0},
       {Px(0, 7, 8, 9), Px(0, 4, 5, 6), Px(0, 1, 2, 3), Px(0, 3, 2, 1), Px(0, 6, 5, 4), Px(0, 9, 8, 7)}},
  };
  for (const Case& c : cases) {
    auto info = gditest::Info(3, 2, c.depth);
    if (c.depth <= 8) {
      info.header.biClrUsed = c.depth == 1 ? 2 : 4;
      std::memcpy(info.colors, kColours, sizeof kColours);
    }
    ASSERT_EQ(SetDIBits(dc, ddb, 0, 2, c.rows.data(), info.get(), DIB_RGB_COLORS), 2) << c.depth;
    EXPECT_EQ(gditest::ReadPixels(dc, ddb, 3, 2), c.expected) << c.depth;
  }
  // One scan line from the bottom: the lower row only.
  auto info = gditest::Info(3, 2, 32);
  const uint32_t line[3] = {1, 2, 3};
  ASSERT_EQ(SetDIBits(dc, ddb, 0, 1, line, info.get(), DIB_RGB_COLORS), 1);
  auto got = gditest::ReadPixels(dc, ddb, 3, 2);
  EXPECT_EQ(std::vector<uint32_t>(got.begin() + 3, got.end()), (std::vector<uint32_t>{1, 2, 3}));
  // GetDIBits with no bits and no depth describes the bitmap.
  BITMAPINFOHEADER described{};
  // The caller has to set biSize. With biBitCount 0 the header alone is filled in, so no colour
  // table needs room behind it. The image size is 3 * 4 * 2 = 24 bytes.
  described.biSize = sizeof described;
  ASSERT_NE(GetDIBits(dc, ddb, 0, 0, nullptr, reinterpret_cast<BITMAPINFO*>(&described), DIB_RGB_COLORS), 0);
  EXPECT_EQ(described.biWidth, 3);
  EXPECT_EQ(described.biHeight, 2);
  EXPECT_EQ(described.biBitCount, 32);
  EXPECT_EQ(described.biSizeImage, 24u);
  DeleteObject(ddb);
  DeleteDC(dc);
}

TEST(CreateCompatibleBitmap, ANewBitmapIsZeroedEvenWhereOneOfItsSizeWasJustDrawnAndDeleted) {
  // Large enough that its memory is kept for the next bitmap of the size.
  const int width = 640, height = 480;
  HDC dc = CreateCompatibleDC(nullptr);
  auto info = gditest::Info(width, -height, 32);
  const std::vector<uint32_t> white(size_t(width) * height, 0xFFFFFFFFu), zero(size_t(width) * height, 0);
  // Rounds 1 and 2 follow a bitmap that was filled with 0xFFFFFFFF and deleted, so memory reused
  // without clearing would read as white.
  for (int round = 0; round < 3; ++round) {
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(gditest::ReadPixels(dc, bitmap, width, height), zero) << round;
    ASSERT_EQ(SetDIBits(dc, bitmap, 0, height, white.data(), info.get(), DIB_RGB_COLORS), height);
    DeleteObject(bitmap);
  }
  DeleteDC(dc);
}

TEST(CreateDIBitmap, MakesAThirtyTwoBitBitmapFromADib) {
  HDC dc = CreateCompatibleDC(nullptr);
  auto info = gditest::Info(2, -1, 24);
  // Two 24-bit pixels take 6 bytes, padded to 8. CBM_INIT makes the call read them, blue first.
  const BYTE bits[8] = {1, 2, 3, 4, 5, 6, 0, 0};
  HBITMAP bitmap = CreateDIBitmap(dc, &info.header, CBM_INIT, bits, info.get(), DIB_RGB_COLORS);
  ASSERT_NE(bitmap, nullptr);
  BITMAP bm{};
  GetObjectW(bitmap, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(gditest::ReadPixels(dc, bitmap, 2, 1), (std::vector<uint32_t>{Px(0, 3, 2, 1), Px(0, 6, 5, 4)}));
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace
