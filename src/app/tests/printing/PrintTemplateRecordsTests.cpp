// The colours of print templates as the renderers read them: 0xAARRGGBB
// from every colour form a template holds, and opaque black for a text that
// does not parse.
#include <gtest/gtest.h>

#include "src/app/printing/PrintTemplateRecords.h"
#include "src/app/tests/printing/PrintingTestSupport.h"

TEST(PrintTemplateRecords, ColourTextsBecomeArgbAndUnreadableOnesOpaqueBlack) {
  const struct {
    const char16_t* text;
    DWORD argb;
  } cases[] = {
      {u"#000000", 0xFF000000u},         {u"#ff0000", 0xFFFF0000u},        {u"#0000ff", 0xFF0000FFu},
      {u"#123456", 0xFF123456u},         {u"rgb(1,2,3)", 0xFF010203u},     {u"rgba(255,0,0,0)", 0x00FF0000u},
      {u"rgba(0,0,255,1)", 0xFF0000FFu}, {u"no colour", 0xFF000000u},      {u"", 0xFF000000u},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SPrintColor::FromText(c.text).ToArgb(), c.argb) << printtest::Utf8(c.text);
  const BYTE half = SPrintColor::FromText(u"rgba(10,20,30,0.5)").Alpha();
  EXPECT_GE(half, 127);
  EXPECT_LE(half, 128);
}
