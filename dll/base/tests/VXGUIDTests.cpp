/*
 * Pins GUID text with one fixed value and checks generated GUIDs by their properties, since their
 * values can't be predicted. ExpectGuidText tests the shape of generated text for each pair of
 * flags.
 */
#include <gtest/gtest.h>

#include <set>

#include "base/VXGUID.h"

namespace {

bool IsHex(char16_t c, bool lower) {
  return (c >= u'0' && c <= u'9') || (lower ? (c >= u'a' && c <= u'f') : (c >= u'A' && c <= u'F'));
}

// Checks the 8-4-4-4-12 form, with or without braces.
void ExpectGuidText(const CString& text, bool lower, bool braces) {
  const int offset = braces ? 1 : 0;
  // A fatal failure here leaves only this helper, not the calling test; it keeps the indexing
  // below within the text.
  ASSERT_EQ(text.GetLength(), 36 + 2 * offset) << text;
  if (braces) {
    EXPECT_EQ(text[0], u'{');
    EXPECT_EQ(text[37], u'}');
  }
  for (int i = 0; i < 36; ++i) {
    const char16_t c = text[offset + i];
    if (i == 8 || i == 13 || i == 18 || i == 23)
      EXPECT_EQ(c, u'-') << text;
    else
      EXPECT_TRUE(IsHex(c, lower)) << text << " at " << i;
  }
}

// The first three fields print as numbers, Data4 byte by byte, so its first two bytes form the
// group FEDC.
const GUID kKnown = {0x0123ABCD, 0x4567, 0x89EF, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}};

TEST(VXGUIDToString, AllFlagCombinations) {
  EXPECT_EQ(VXGUID::GUIDToString(kKnown, false, false), CString(u"0123ABCD-4567-89EF-FEDC-BA9876543210"));
  EXPECT_EQ(VXGUID::GUIDToString(kKnown, true, false), CString(u"0123abcd-4567-89ef-fedc-ba9876543210"));
  EXPECT_EQ(VXGUID::GUIDToString(kKnown, false, true), CString(u"{0123ABCD-4567-89EF-FEDC-BA9876543210}"));
  EXPECT_EQ(VXGUID::GUIDToString(kKnown, true, true), CString(u"{0123abcd-4567-89ef-fedc-ba9876543210}"));
  EXPECT_EQ(VXGUID::GUIDToString(GUID_NULL), CString(u"00000000-0000-0000-0000-000000000000"));
}

TEST(VXGUIDGenerate, NewGuidsAreDistinctVersion4) {
  std::set<std::u16string> seen;
  for (int i = 0; i < 100; ++i) {
    GUID g = GUID_NULL;
    ASSERT_TRUE(VXGUID::GenerateGUID(g));
    EXPECT_FALSE(g == GUID_NULL);
    EXPECT_EQ(g.Data3 >> 12, 4);           // random version
    // The mask keeps the top two bits, which must be 10, so the fourth group starts with 8, 9, A
    // or B.
    EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);    // RFC 4122 variant
    // insert reports false for a text already in the set, so a repeated GUID fails here.
    EXPECT_TRUE(seen.insert(VXGUID::GUIDToString(g).str()).second);
  }
}

TEST(VXGUIDGenerate, TextFormsFollowTheFlags) {
  for (bool lower : {false, true}) {
    for (bool braces : {false, true}) {
      CString text(u"old");
      ASSERT_TRUE(VXGUID::GenerateGUID(text, lower, braces));
      ExpectGuidText(text, lower, braces);
    }
  }
  CString a, b;
  ASSERT_TRUE(VXGUID::GenerateGUID(a));
  ASSERT_TRUE(VXGUID::GenerateGUID(b));
  ExpectGuidText(a, false, false);
  EXPECT_NE(a, b);
}

}  // namespace
