/*
 * Checks that the Win32 and GDI+ value types have the Windows layout, colour packing and float
 * geometry. The two colour formats hold red and blue in opposite order, so a conversion has to
 * move bytes and not just copy the number.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "win32/Gdi.h"
#include "win32/GdiPlusTypes.h"

namespace {

TEST(GdiTypes, LogFontHasTheWindowsLayout) {
  // The face name starts at 28 and holds 32 characters of 2 bytes, so 28 + 64 = 92.
  EXPECT_EQ(sizeof(LOGFONTW), 92u);
  EXPECT_EQ(offsetof(LOGFONTW, lfWeight), 16u);
  EXPECT_EQ(offsetof(LOGFONTW, lfItalic), 20u);
  EXPECT_EQ(offsetof(LOGFONTW, lfPitchAndFamily), 27u);
  EXPECT_EQ(offsetof(LOGFONTW, lfFaceName), 28u);
}

TEST(GdiTypes, ColourReferencesHoldRedInTheLowByte) {
  static_assert(RGB(0xFF, 0x80, 0x00) == static_cast<COLORREF>(0x000080FF));
  EXPECT_EQ(GetRValue(0x00332211), 0x11);
  EXPECT_EQ(GetGValue(0x00332211), 0x22);
  EXPECT_EQ(GetBValue(0x00332211), 0x33);
}

TEST(GdiTypes, GdiPlusColoursHoldAlphaInTheHighByte) {
  const Gdiplus::Color c(0x40, 0x11, 0x22, 0x33);
  EXPECT_EQ(c.GetValue(), 0x40112233u);
  EXPECT_EQ(c.GetA(), 0x40);
  EXPECT_EQ(c.GetR(), 0x11);
  EXPECT_EQ(c.GetB(), 0x33);
  // 0x40112233 turns into 0x00332211: alpha is dropped, and red and blue change places.
  EXPECT_EQ(c.ToCOLORREF(), static_cast<COLORREF>(0x00332211));
  EXPECT_EQ(Gdiplus::Color(1, 2, 3).GetAlpha(), 0xFF);
  EXPECT_EQ(Gdiplus::Color().GetValue(), static_cast<Gdiplus::ARGB>(Gdiplus::Color::Black));
  Gdiplus::Color d;
  // A COLORREF carries no alpha, so the result is made opaque with 0xFF.
  d.SetFromCOLORREF(RGB(1, 2, 3));
  EXPECT_EQ(d.GetValue(), 0xFF010203u);
}

TEST(GdiTypes, FloatGeometry) {
  const Gdiplus::RectF r(Gdiplus::PointF(1, 2), Gdiplus::SizeF(3, 4));
  EXPECT_EQ(r.GetRight(), 4);
  EXPECT_EQ(r.GetBottom(), 6);
  EXPECT_TRUE(r.Equals(Gdiplus::RectF(1, 2, 3, 4)));
  EXPECT_FALSE(r.Equals(Gdiplus::RectF(1, 2, 3, 5)));
  EXPECT_TRUE(Gdiplus::SizeF().Empty());
  EXPECT_TRUE(Gdiplus::PointF(1, 2).Equals(Gdiplus::PointF(1, 2)));
}

}  // namespace
