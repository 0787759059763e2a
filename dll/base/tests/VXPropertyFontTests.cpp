// Font definitions of properties to and from the drawing layer's fonts, on
// the screen and on a 300-DPI device.
#include <gtest/gtest.h>

#include <string>

#include "base/VXPropertySchema.h"
#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"

namespace property_font_tests {

using SFontDef = VXPropertySchema::SFontDef;

// Points to the screen's pixels: 96 DPI.
LONG MulDivForFonts(LONG points) { return (points * 96 + 36) / 72; }

SFontDef Def(const char16_t* face, LONG size, DWORD style) {
  SFontDef def;
  def.FaceName = face;
  def.Size = size;
  def.Style = style;
  return def;
}

TEST(PropertyFontDef, RoundTripsFaceSizeAndStyleOnTheScreen) {
  const SFontDef cases[] = {Def(u"Tahoma", 12, 0),
                            Def(u"DejaVu Sans", 9, SFontDef::StyleBold | SFontDef::StyleItalic),
                            Def(u"Liberation Serif", 36, SFontDef::StyleUnderline | SFontDef::StyleStrikeOut),
                            Def(u"Arial", 72, 15)};
  for (const auto& def : cases) {
    SCOPED_TRACE(def.Size);
    CFont font;
    ASSERT_TRUE(def.CreateFontW(font, nullptr));
    LOGFONTW lf{};
    ASSERT_EQ(font.GetLogFont(&lf), static_cast<int>(sizeof(LOGFONTW)));
    EXPECT_EQ(lf.lfHeight, -MulDivForFonts(def.Size));
    EXPECT_EQ(lf.lfWeight, (def.Style & SFontDef::StyleBold) ? FW_BOLD : FW_DONTCARE);
    SFontDef back;
    back.InitFromFont(lf, nullptr);
    EXPECT_EQ(back.FaceName, def.FaceName);
    EXPECT_EQ(back.Size, def.Size);
    EXPECT_EQ(back.Style, def.Style);
    // Making it again replaces the font's object.
    const HGDIOBJ first = font.GetSafeHandle();
    ASSERT_TRUE(def.CreateFontW(font, nullptr));
    EXPECT_NE(font.GetSafeHandle(), first);
    EXPECT_EQ(GetObjectW(first, 0, nullptr), 0);
  }
}

TEST(PropertyFontDef, SizesCountAtTheResolutionOfTheDevice) {
  CDC printer;
  ASSERT_TRUE(printer.CreateCompatibleDC(nullptr));
  ASSERT_TRUE(SetDcResolutionForTesting(printer.m_hDC, 300));
  // A 12-point font made for the 300-DPI device reads back as 12 points there.
  LOGFONTW lf{};
  lf.lfHeight = 120;
  lf.lfWeight = FW_BOLD;
  std::u16string face = u"DejaVu Serif";
  face.copy(lf.lfFaceName, face.size());
  CFont font;
  ASSERT_TRUE(font.CreatePointFontIndirect(&lf, &printer));
  LOGFONTW made{};
  font.GetLogFont(&made);
  EXPECT_EQ(made.lfHeight, -50);
  SFontDef def;
  def.InitFromFont(made, &printer);
  EXPECT_EQ(def.FaceName, CString(u"DejaVu Serif"));
  EXPECT_EQ(def.Size, 12);
  EXPECT_EQ(def.Style, static_cast<DWORD>(SFontDef::StyleBold));
  // The same record on the screen is four times as large.
  def.InitFromFont(made, nullptr);
  EXPECT_EQ(def.Size, 38);
  // CreateFontW makes the font for the screen whatever the device.
  CFont screen;
  ASSERT_TRUE(Def(u"DejaVu Serif", 12, 0).CreateFontW(screen, &printer));
  screen.GetLogFont(&made);
  EXPECT_EQ(made.lfHeight, -16);
}

TEST(PropertyFontDef, LongFaceNamesAreCutToTheRecord) {
  const std::u16string longFace(40, u'F');
  CFont font;
  ASSERT_TRUE(Def(longFace.c_str(), 10, 0).CreateFontW(font, nullptr));
  LOGFONTW lf{};
  font.GetLogFont(&lf);
  EXPECT_EQ(std::u16string(lf.lfFaceName), longFace.substr(0, 31));
  SFontDef back;
  back.InitFromFont(lf, nullptr);
  EXPECT_EQ(back.FaceName.GetLength(), 31);
}

}  // namespace property_font_tests
