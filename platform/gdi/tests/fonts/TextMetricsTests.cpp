/*
 * Selects fonts into memory DCs and compares the metrics that come back, first for stock fonts and
 * then for one face at two heights. The last test leaves fonts aside and checks that text and
 * background colours belong to one DC. The tests need no window, since each DC is made from a null
 * one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"

namespace {

// The DC lives only for this call: the earlier font goes back in before the DC is deleted, so the
// caller's font is not left selected anywhere.
TEXTMETRICW MetricsOf(HGDIOBJ font) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ before = SelectObject(dc, font);
  TEXTMETRICW tm{};
  EXPECT_TRUE(GetTextMetricsW(dc, &tm));
  SelectObject(dc, before);
  DeleteDC(dc);
  return tm;
}

TEST(TextMetricsTest, StockFontsHaveTheirPitchAndSizes) {
  const TEXTMETRICW fixed = MetricsOf(GetStockObject(ANSI_FIXED_FONT));
  const TEXTMETRICW gui = MetricsOf(GetStockObject(DEFAULT_GUI_FONT));
  // Windows names the bit the other way round: set means variable pitch.
  EXPECT_EQ(fixed.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
  EXPECT_EQ(fixed.tmAveCharWidth, fixed.tmMaxCharWidth);
  EXPECT_NE(gui.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
  EXPECT_LT(gui.tmAveCharWidth, gui.tmMaxCharWidth);
  for (const TEXTMETRICW& tm : {fixed, gui}) {
    EXPECT_GT(tm.tmAveCharWidth, 3);
    EXPECT_LT(tm.tmAveCharWidth, 12);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GT(tm.tmAscent, tm.tmDescent);
  }
  EXPECT_GT(fixed.tmHeight, gui.tmHeight);  // 10 points against 8
}

TEST(TextMetricsTest, ADcStartsWithTheSystemFontAndHandsBackWhatWasSelected) {
  HDC dc = CreateCompatibleDC(nullptr);
  TEXTMETRICW system{};
  ASSERT_TRUE(GetTextMetricsW(dc, &system));
  EXPECT_EQ(system.tmWeight, 700);
  EXPECT_EQ(system.tmHeight, 16);

  LOGFONTW lf{};
  // A negative height asks for the em size without internal leading, so -32 against -16 should
  // double both width and height, give or take a rounded pixel.
  lf.lfHeight = -32;
  // sizeof counts the terminating zero: 17 units of two bytes, 34 bytes in all.
  std::memcpy(lf.lfFaceName, u"DejaVu Sans Mono", sizeof(u"DejaVu Sans Mono"));
  HFONT big = CreateFontIndirectW(&lf);
  lf.lfHeight = -16;
  HFONT small = CreateFontIndirectW(&lf);
  EXPECT_EQ(SelectObject(dc, small), GetStockObject(SYSTEM_FONT));
  TEXTMETRICW smallTm{}, bigTm{};
  ASSERT_TRUE(GetTextMetricsW(dc, &smallTm));
  EXPECT_EQ(SelectObject(dc, big), small);
  ASSERT_TRUE(GetTextMetricsW(dc, &bigTm));
  EXPECT_NEAR(double(bigTm.tmAveCharWidth), 2.0 * smallTm.tmAveCharWidth, 1.0);
  EXPECT_NEAR(double(bigTm.tmHeight), 2.0 * smallTm.tmHeight, 1.0);
  // A stock font survives deletion; the DC keeps a deleted font's record.
  EXPECT_TRUE(DeleteObject(GetStockObject(DEFAULT_GUI_FONT)));
  EXPECT_TRUE(GetTextMetricsW(dc, &bigTm));
  // This font is still selected in the DC here, and deletion must succeed all the same.
  EXPECT_TRUE(DeleteObject(big));
  EXPECT_TRUE(DeleteObject(small));
  EXPECT_NE(GetStockObject(DEFAULT_GUI_FONT), nullptr);
  DeleteDC(dc);
  TEXTMETRICW none{};
  EXPECT_FALSE(GetTextMetricsW(dc, &none));
}

TEST(TextMetricsTest, TextColoursAreTheDcsOwn) {
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  EXPECT_EQ(dc.GetTextColor(), RGB(0, 0, 0));
  EXPECT_EQ(dc.GetBkColor(), RGB(255, 255, 255));
  EXPECT_EQ(dc.SetTextColor(RGB(1, 2, 3)), RGB(0, 0, 0));
  EXPECT_EQ(dc.SetBkColor(RGB(4, 5, 6)), RGB(255, 255, 255));
  EXPECT_EQ(dc.GetTextColor(), RGB(1, 2, 3));
  EXPECT_EQ(dc.GetBkColor(), RGB(4, 5, 6));
  CDC other;
  ASSERT_TRUE(other.CreateCompatibleDC(nullptr));
  // A second DC still has black text, so the colours set above were not shared.
  EXPECT_EQ(other.GetTextColor(), RGB(0, 0, 0));
  EXPECT_EQ(SetTextColor(nullptr, RGB(1, 1, 1)), CLR_INVALID);
}

}  // namespace
