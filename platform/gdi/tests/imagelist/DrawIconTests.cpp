/*
 * Draws small hand-made icons with DrawIconEx and reads the target back pixel by pixel. The icons
 * are built from a list of colours and a list of mask values, then drawn onto a Canvas whose
 * untouched pixels still hold the marker, so a pixel equal to the marker shows that nothing was
 * drawn there. Blended pixels are checked against a separate straight-alpha formula with a
 * tolerance of one step per channel.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "GdiTestTools.h"
#include "gdi/CommCtrl.h"
#include "win32/Shell.h"
#include "win32/WinError.h"

using gditest::Px;

namespace {

constexpr uint32_t kDrawIconMarker = gditest::Canvas::kMarker;

// An icon of the pixels (top row first) whose mask is transparent where
// `transparent` says 1.
HICON DrawIconTestsIcon(int width, int height, const std::vector<uint32_t>& pixels,
                        const std::vector<int>& transparent) {
  // Both lists are read as width * height pixels. The caller owns the returned icon and ends it
  // with DestroyIcon.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP color = CreateCompatibleBitmap(dc, width, height);
  HBITMAP mask = CreateCompatibleBitmap(dc, width, height);
  std::vector<uint32_t> maskPixels;
  for (int t : transparent) maskPixels.push_back(t ? Px(0, 255, 255, 255) : 0u);
  EXPECT_TRUE(gditest::WritePixels(dc, color, width, height, pixels));
  EXPECT_TRUE(gditest::WritePixels(dc, mask, width, height, maskPixels));
  // ICONINFO takes the mask before the colour bitmap. CreateIconIndirect copies both, so they can
  // be deleted before the icon is used.
  ICONINFO info{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(color);
  DeleteObject(mask);
  DeleteDC(dc);
  return icon;
}

// Straight-alpha source over a pixel, channel by channel.
uint32_t DrawIconTestsOver(uint32_t src, uint32_t dst) {
  const uint32_t a = src >> 24;
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    out |= (gditest::Mul255(s, a) + gditest::Mul255(d, 255 - a)) << shift;
  }
  // Alpha adds up like a channel whose source value is 255: a source alpha of 128 over an opaque
  // pixel gives 128 + 127 = 255.
  const uint32_t da = dst >> 24;
  return out | ((a + gditest::Mul255(da, 255 - a)) << 24);
}

void DrawIconTestsExpectNear(uint32_t got, uint32_t want, const char* what) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int g = static_cast<int>((got >> shift) & 0xFF), w = static_cast<int>((want >> shift) & 0xFF);
    EXPECT_LE(std::abs(g - w), 1) << what << std::hex << " got " << got << " want " << want;
  }
}

TEST(DrawIcon, AlphaIconsBlendWithTheirStraightAlphaAndMaskedOnesCopyWhereOpaque) {
  const uint32_t red = Px(255, 255, 0, 0), halfBlue = Px(128, 0, 0, 255), clear = Px(0, 9, 9, 9);
  HICON alpha = DrawIconTestsIcon(2, 2, {red, halfBlue, clear, red}, {0, 0, 1, 0});
  ASSERT_NE(alpha, nullptr);
  gditest::Canvas canvas(4, 4);
  // Width and height 0 without DI_DEFAULTSIZE keep the icon's own 2 x 2. Drawn at (1, 1) on a
  // canvas 4 wide, its pixels land at 5, 6, 9 and 10.
  ASSERT_TRUE(DrawIconEx(canvas.dc(), 1, 1, alpha, 0, 0, 0, nullptr, DI_NORMAL));
  auto pixels = canvas.Pixels();
  ASSERT_EQ(pixels.size(), 16u);
  DrawIconTestsExpectNear(pixels[5], red, "opaque pixel");
  DrawIconTestsExpectNear(pixels[6], DrawIconTestsOver(halfBlue, kDrawIconMarker), "half-transparent pixel");
  EXPECT_EQ(pixels[9], kDrawIconMarker) << "masked pixel";
  EXPECT_EQ(pixels[0], kDrawIconMarker) << "outside the icon";

  // Without any alpha the mask decides and the bytes are copied as they are.
  const uint32_t c1 = Px(0, 1, 2, 3), c2 = Px(0, 4, 5, 6);
  HICON plain = DrawIconTestsIcon(2, 1, {c1, c2}, {0, 1});
  gditest::Canvas second(2, 1);
  ASSERT_TRUE(DrawIconEx(second.dc(), 0, 0, plain, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(second.Pixels(), (std::vector<uint32_t>{c1, kDrawIconMarker}));
  // DI_IMAGE alone takes every colour, DI_MASK alone draws the mask.
  ASSERT_TRUE(DrawIconEx(second.dc(), 0, 0, plain, 0, 0, 0, nullptr, DI_IMAGE));
  EXPECT_EQ(second.Pixels(), (std::vector<uint32_t>{c1, c2}));
  ASSERT_TRUE(DrawIconEx(second.dc(), 0, 0, plain, 0, 0, 0, nullptr, DI_MASK));
  EXPECT_EQ(second.Pixels(), (std::vector<uint32_t>{0u, Px(0, 255, 255, 255)}));
  EXPECT_TRUE(DestroyIcon(alpha));
  EXPECT_TRUE(DestroyIcon(plain));
}

TEST(DrawIcon, SizesBrushAndBadArguments) {
  const uint32_t green = Px(255, 0, 200, 0);
  HICON icon = DrawIconTestsIcon(2, 2, {green, green, green, Px(0, 0, 0, 0)}, {0, 0, 0, 1});
  ASSERT_NE(icon, nullptr);
  // DI_DEFAULTSIZE stretches to the system's 32 x 32.
  gditest::Canvas canvas(34, 34);
  ASSERT_TRUE(DrawIconEx(canvas.dc(), 1, 1, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE));
  auto pixels = canvas.Pixels();
  ASSERT_EQ(pixels.size(), 34u * 34u);
  EXPECT_EQ(pixels[1 * 34 + 1], green);
  // Stretched from 2 to 32, an icon pixel covers 16 x 16. Canvas pixel (30, 8) is (29, 7) inside
  // the icon, which falls in the green top right quarter.
  EXPECT_EQ(pixels[8 * 34 + 30], green);
  EXPECT_EQ(pixels[32 * 34 + 32], kDrawIconMarker) << "the transparent quarter";
  EXPECT_EQ(pixels[33 * 34 + 33], kDrawIconMarker) << "outside";
  // The brush fills what the icon leaves transparent.
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
  gditest::Canvas filled(2, 2);
  ASSERT_TRUE(DrawIconEx(filled.dc(), 0, 0, icon, 2, 2, 0, brush, DI_NORMAL));
  pixels = filled.Pixels();
  EXPECT_EQ(pixels[0], green);
  // Only the colour is compared, so the alpha byte the brush leaves behind stays open.
  EXPECT_EQ(pixels[3] & 0xFFFFFF, 0x0000FFu);
  DeleteObject(brush);

  SetLastError(0);
  // Flags 0 ask for neither image nor mask, which is an error and not an empty success.
  EXPECT_FALSE(DrawIconEx(filled.dc(), 0, 0, icon, 0, 0, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(DrawIconEx(filled.dc(), 0, 0, icon, -1, 2, 0, nullptr, DI_NORMAL));
  EXPECT_TRUE(DestroyIcon(icon));
  // Cleared again so that the code read below can only come from the call with the destroyed icon.
  SetLastError(0);
  EXPECT_FALSE(DrawIconEx(filled.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_CURSOR_HANDLE));
}

}  // namespace
