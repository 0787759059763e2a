/*
 * Builds strips of coloured 16 x 16 items in memory and checks that image lists and icons cut from
 * them hold the right item. VXPIPStripsMake fills the strip, the imaging object turns it into a
 * Windows handle, and VXPIPStripsPixels reads the handle's bitmap back for comparison. As the
 * colour depends on the item number, one pixel tells which item was taken.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gdi/AfxGdi.h"
#include "gdi/AfxImageList.h"
#include "gdi/CommCtrl.h"
#include "imaging/VXPIP.h"
#include "win32/ScopeExit.h"
#include "win32/Shell.h"

namespace {

// A strip of items 16 x 16: item i is the colour (10 i, 255 - 10 i, 7), and
// its top left pixel is transparent.
bool VXPIPStripsMake(VXPIP& strip, int items) {
  std::vector<BYTE> rgb, mask;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16 * items; ++x) {
      const int i = x / 16;
      // Samples go in as red, green, blue. A row takes 48 x items bytes, a multiple of four for
      // whatever number of items.
      rgb.insert(rgb.end(), {BYTE(10 * i), BYTE(255 - 10 * i), BYTE(7)});
      mask.push_back(x % 16 == 0 && y == 0 ? 0 : 255);
    }
  VXBlob samples, alpha;
  samples.Create(UINT(rgb.size()), rgb.data());
  alpha.Create(UINT(mask.size()), mask.data());
  return strip.SetImage16(samples, 16 * items, 16, 24) && strip.SetAlphaMask(alpha);
}

// The top-down BGRA pixels of a bitmap.
std::vector<DWORD> VXPIPStripsPixels(HBITMAP bitmap, int width, int height) {
  std::vector<DWORD> pixels(size_t(width) * height);
  BITMAPINFO info = VXPIP::DibInfo32(width, height);
  HDC screen = ::GetDC(nullptr);
  const int rows = ::GetDIBits(screen, bitmap, 0, UINT(height), pixels.data(), &info, DIB_RGB_COLORS);
  ::ReleaseDC(nullptr, screen);
  // An incomplete read gives an empty vector, so the callers' size check of 256 stops the test
  // before a pixel is indexed.
  if (rows != height) pixels.clear();
  return pixels;
}

}  // namespace

TEST(VXPIPStrips, AnImageListTakesEveryItemOfTheStrip) {
  VXPIP strip;
  ASSERT_TRUE(VXPIPStripsMake(strip, 10));
  CImageList list;
  ASSERT_TRUE(strip.CreateImageList(&list, 16, 16, 0, 0, 0));
  EXPECT_EQ(list.GetImageCount(), 10);
  // From the third item on, two of them; the list is emptied first.
  ASSERT_TRUE(strip.CreateImageList(&list, 16, 16, 2, 0, 2));
  EXPECT_EQ(list.GetImageCount(), 2);
  // Index 1 of a list that starts at item 2 is item 3 of the strip, coloured (30, 225, 7).
  HICON icon = ::ImageList_GetIcon(list, 1, ILD_NORMAL);
  ASSERT_NE(icon, nullptr);
  const auto destroy = plat::MakeScopeExit([&] { ::DestroyIcon(icon); });
  ICONINFO info{};
  ASSERT_TRUE(::GetIconInfo(icon, &info));
  // GetIconInfo hands the caller two new bitmaps, which must be deleted apart from the icon.
  const auto free = plat::MakeScopeExit([&] {
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
  });
  const std::vector<DWORD> colour = VXPIPStripsPixels(info.hbmColor, 16, 16);
  ASSERT_EQ(colour.size(), 256u);
  // Index 17 is pixel (1, 1), clear of the transparent corner. Red sits in bits 16 to 23, because
  // the bytes lie as B, G, R, A.
  EXPECT_EQ(colour[17] & 0xFFFFFF, DWORD(30) << 16 | DWORD(225) << 8 | 7);  // item 3
  // The item's own transparency reaches the icon's pixels.
  EXPECT_EQ(colour[0] >> 24, 0u);
  EXPECT_EQ(colour[17] >> 24, 255u);
}

TEST(VXPIPStrips, RefusalsOfImageLists) {
  VXPIP strip;
  ASSERT_TRUE(VXPIPStripsMake(strip, 4));
  EXPECT_FALSE(strip.CreateImageList(nullptr, 16, 16, 0, 0, 0));
  CImageList list;
  for (int width : {0, -16}) {
    EXPECT_FALSE(strip.CreateImageList(&list, width, 16, 0, 0, 0)) << width;
    EXPECT_EQ(strip.GetLastError(), VXPIP::eErrorArgument);
  }
  VXPIP empty;
  EXPECT_FALSE(empty.CreateImageList(&list, 16, 16, 0, 0, 0));
  EXPECT_EQ(list.GetSafeHandle(), nullptr);
}

TEST(VXPIPStrips, AnIconOfOneItem) {
  VXPIP strip;
  ASSERT_TRUE(VXPIPStripsMake(strip, 5));
  // A handle that is not null at the start shows that the refused call resets it.
  HICON icon = reinterpret_cast<HICON>(1);
  // Item width 0 is the object's, which is 0 as well: no icon.
  EXPECT_FALSE(strip.CreateIcon(icon, 0, 0, 1, 0));
  EXPECT_EQ(icon, nullptr);
  strip.ItemWidth() = 16;
  ASSERT_TRUE(strip.CreateIcon(icon, 0, 0, 4, 0));
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(::GetIconInfo(icon, &info));
  const std::vector<DWORD> colour = VXPIPStripsPixels(info.hbmColor, 16, 16);
  ASSERT_EQ(colour.size(), 256u);
  // Index 255 is pixel (15, 15) of item 4: red 40, green 255 - 40 = 215.
  EXPECT_EQ(colour[255] & 0xFFFFFF, DWORD(40) << 16 | DWORD(215) << 8 | 7);
  ::DeleteObject(info.hbmColor);
  ::DeleteObject(info.hbmMask);
  EXPECT_TRUE(::DestroyIcon(icon));
}
