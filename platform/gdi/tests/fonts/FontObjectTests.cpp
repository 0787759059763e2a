// Logical fonts behind GDI handles and the MFC font wrapper.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "win32/WinError.h"

namespace gdi_font_object_tests {

// The record starts all zero, so a shorter face name is ended by the zeros after it. A name of
// LF_FACESIZE units or more fills the array and leaves no terminator, which
// FaceNameWithoutItsEndIsCut relies on.
LOGFONTW FontRecord(const std::u16string& face, LONG height) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = FW_BOLD;
  lf.lfItalic = 1;
  lf.lfStrikeOut = 1;
  for (size_t i = 0; i < face.size() && i < LF_FACESIZE; ++i) lf.lfFaceName[i] = face[i];
  return lf;
}

TEST(GdiFont, HandleKeepsItsRecord) {
  const LOGFONTW made = FontRecord(u"Tahoma", -16);
  HFONT font = CreateFontIndirectW(&made);
  ASSERT_NE(font, nullptr);
  // With no buffer the call returns the size that a full copy needs.
  EXPECT_EQ(GetObjectW(font, 0, nullptr), static_cast<int>(sizeof(LOGFONTW)));
  LOGFONTW back{};
  ASSERT_EQ(GetObjectW(font, sizeof(back), &back), static_cast<int>(sizeof(LOGFONTW)));
  EXPECT_EQ(std::memcmp(&back, &made, sizeof(LOGFONTW)), 0);
  // A short buffer takes the front of the record.
  LONG height = 0;
  // The height is the record's first field, so a buffer the size of one LONG receives exactly
  // that.
  EXPECT_EQ(GetObjectW(font, sizeof(height), &height), static_cast<int>(sizeof(height)));
  EXPECT_EQ(height, -16);
  EXPECT_TRUE(DeleteObject(font));
  SetLastError(0);
  EXPECT_EQ(GetObjectW(font, sizeof(back), &back), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
}

TEST(GdiFont, FaceNameWithoutItsEndIsCut) {
  // 32 letters and no terminating zero.
  LOGFONTW lf = FontRecord(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef", -12);
  CFont font;
  ASSERT_TRUE(font.CreateFontIndirect(&lf));
  LOGFONTW back{};
  ASSERT_EQ(font.GetLogFont(&back), static_cast<int>(sizeof(LOGFONTW)));
  // Building the string reads up to a zero, so the stored name must have one. Of the 32 units the
  // last is given up for it: 31 letters remain and the f is gone.
  EXPECT_EQ(std::u16string(back.lfFaceName), u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde");
}

TEST(GdiFont, PointFontsFollowTheResolutionOfTheDc) {
  CDC printer;
  ASSERT_TRUE(printer.CreateCompatibleDC(nullptr));
  ASSERT_TRUE(SetDcResolutionForTesting(printer.m_hDC, 300));
  EXPECT_EQ(printer.GetDeviceCaps(LOGPIXELSY), 300);
  EXPECT_EQ(printer.GetDeviceCaps(LOGPIXELSX), 300);
  // The expected height is tenths * dpi / 720, negated: 120 at 300 dpi gives -50, and 85 gives
  // 35.4, so -35. Without a DC the results correspond to 96 dpi, where 120 gives -16. A negative
  // size counts by its magnitude, so -120 gives -16 too.
  struct {
    LONG tenths;
    CDC* dc;
    LONG height;
  } cases[] = {{120, nullptr, -16}, {120, &printer, -50}, {90, nullptr, -12}, {-120, nullptr, -16}, {85, &printer, -35}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tenths);
    const LOGFONTW lf = FontRecord(u"DejaVu Sans", c.tenths);
    CFont font;
    ASSERT_TRUE(font.CreatePointFontIndirect(&lf, c.dc));
    LOGFONTW back{};
    ASSERT_EQ(font.GetLogFont(&back), static_cast<int>(sizeof(LOGFONTW)));
    EXPECT_EQ(back.lfHeight, c.height);
    // The conversion replaces the height alone; weight and face must come through as given.
    EXPECT_EQ(back.lfWeight, FW_BOLD);
    EXPECT_EQ(std::u16string(back.lfFaceName), u"DejaVu Sans");
  }
  CFont point;
  ASSERT_TRUE(point.CreatePointFont(100, u"Tahoma"));
  LOGFONTW back{};
  point.GetLogFont(&back);
  // 100 * 96 / 720 is 13.3, rounded to 13.
  EXPECT_EQ(back.lfHeight, -13);
  EXPECT_EQ(std::u16string(back.lfFaceName), u"Tahoma");
}

}  // namespace gdi_font_object_tests
