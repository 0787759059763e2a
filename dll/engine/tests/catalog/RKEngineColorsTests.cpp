// The key text of a category's colours: the colours and their two flags,
// kept apart so that different colours never share a key.
#include <gtest/gtest.h>

#include <string>

#include "engine/catalog/RKEngineColors.h"
#include "win32/TextConv.h"

TEST(EngineColors, KeysSeparateColoursAndFlagsAndIgnoreTheSupplier) {
  using Colors = CRKEngineColors::SColorData;
  const struct {
    Colors colors;
    const char* key;
  } cases[] = {
      {Colors(), "0,16777215,0,0"},
      {{0, COLORREF(0), COLORREF(0xFFFFFF), false, true}, "0,16777215,0,1"},
      {{77, COLORREF(0), COLORREF(0xFFFFFF), false, true}, "0,16777215,0,1"},
      {{0, COLORREF(1), COLORREF(23), true, true}, "1,23,1,1"},
      {{0, COLORREF(12), COLORREF(3), true, true}, "12,3,1,1"},
      {{0, COLORREF(0xFFFFFFFF), COLORREF(0x80000000), true, false}, "4294967295,2147483648,1,0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(plat::ToUtf8(std::u16string(c.colors.GetKey().GetString())), c.key);
  }
  EXPECT_NE(cases[3].colors.GetKey(), cases[4].colors.GetKey());
}
