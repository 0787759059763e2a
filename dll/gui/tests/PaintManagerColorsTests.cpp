// The paint manager's colour arithmetic, as one table of cases.
#include <gtest/gtest.h>

#include "gui/RKPaintManager.h"
#include "win32/TextConv.h"

namespace {

TEST(PaintManagerColors, ArithmeticTable) {
  const COLORREF c = RGB(0x11, 0x22, 0x33);
  const struct {
    const char* what;
    COLORREF got;
    COLORREF expected;
  } colours[] = {
      {"blend x 1 is a", CRKPaintManager::BlendColors(RGB(10, 20, 30), RGB(200, 100, 50), 1.0), RGB(10, 20, 30)},
      {"blend x 0 is b", CRKPaintManager::BlendColors(RGB(10, 20, 30), RGB(200, 100, 50), 0.0), RGB(200, 100, 50)},
      // 200 * 0.5 + 10 * 0.5 = 105; 100 * .5 + 20 * .5 = 60; 50 * .5 + 30 * .5 = 40.
      {"blend halves", CRKPaintManager::BlendColors(RGB(10, 20, 30), RGB(200, 100, 50), 0.5), RGB(105, 60, 40)},
      {"blend above 255 clamps", CRKPaintManager::BlendColors(RGB(255, 255, 255), RGB(255, 255, 255), 1.5),
       RGB(255, 255, 255)},
      // 100 * (1 - 2) + 0 * 2 = -100: a channel below 0 is black, not a wrapped bright value.
      {"blend below 0 clamps", CRKPaintManager::BlendColors(RGB(0, 50, 0), RGB(100, 50, 100), 2.0), RGB(0, 50, 0)},
      {"blend with a negative factor", CRKPaintManager::BlendColors(RGB(255, 0, 40), RGB(0, 0, 20), -1.0),
       RGB(0, 0, 0)},
      {"blend far past 255 clamps", CRKPaintManager::BlendColors(RGB(10, 0, 0), RGB(0, 10, 0), 1e20), RGB(255, 0, 0)},
      {"lighten 255 is white", CRKPaintManager::LightenColor(c, 255), RGB(255, 255, 255)},
      {"darken 255 is black", CRKPaintManager::DarkenColor(c, 255), RGB(0, 0, 0)},
      {"lighten 0 keeps", CRKPaintManager::LightenColor(c, 0), c},
      {"darken 0 keeps", CRKPaintManager::DarkenColor(c, 0), c},
      // 100 + MulDiv(155, 128, 255) = 100 + 78 (77.8 rounds up); MulDiv(100, 127, 255) = 50 (49.8).
      {"lighten rounds", CRKPaintManager::LightenColor(RGB(100, 0, 255), 128), RGB(178, 128, 255)},
      {"darken rounds", CRKPaintManager::DarkenColor(RGB(100, 0, 255), 128), RGB(50, 0, 127)},
      {"invert", CRKPaintManager::InvertColor(RGB(0, 100, 255)), RGB(255, 155, 0)},
  };
  for (const auto& k : colours) EXPECT_EQ(static_cast<DWORD>(k.got), static_cast<DWORD>(k.expected)) << k.what;

  const struct {
    const char* what;
    int got;
    int expected;
  } numbers[] = {
      {"black to white", CRKPaintManager::BrightnessDifference(RGB(0, 0, 0), RGB(255, 255, 255)), 255},
      {"white to black", CRKPaintManager::BrightnessDifference(RGB(255, 255, 255), RGB(0, 0, 0)), -255},
      // Green weighs 587, blue 114: (587 * 255) / 1000 = 149, (114 * 255) / 1000 = 29.
      {"green against blue", CRKPaintManager::BrightnessDifference(RGB(0, 0, 255), RGB(0, 255, 0)), 149 - 29},
      {"colour difference", CRKPaintManager::ColorDifference(RGB(10, 200, 30), RGB(20, 100, 30)), 110},
      {"colour difference is symmetric", CRKPaintManager::ColorDifference(RGB(20, 100, 30), RGB(10, 200, 30)), 110},
  };
  for (const auto& k : numbers) EXPECT_EQ(k.got, k.expected) << k.what;

  EXPECT_EQ(plat::ToUtf8(CRKPaintManager::HTMLColor(static_cast<COLORREF>(0x00332211)).GetString()), "#112233");
  EXPECT_EQ(plat::ToUtf8(CRKPaintManager::HTMLColor(RGB(0xAB, 0xCD, 0xEF)).GetString()), "#abcdef");
}

}  // namespace
