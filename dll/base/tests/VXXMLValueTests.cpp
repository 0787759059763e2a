/*
 * Checks the VXXML functions that turn plain values into text and back, without any document:
 * escaping, flags, integers, floating-point numbers and colours. Most tests are tables in which a
 * row gives the input, the expected return value and the expected output. Both are compared,
 * because several functions write a defined value even when they refuse the text. Colours are
 * built with Rgba, so that the tables do not depend on the parser they test.
 */
#include <gtest/gtest.h>

#include "base/VXXML.h"
#include "testsupport/ScopedEnv.h"

namespace {

// Builds the expected colour with red in bits 0 to 7, green, blue and then alpha in bits 24 to 31.
// Rgba(1, 2, 3, 255) is 0xFF030201. Values above 255 would spill into the next byte, so callers
// pass 0 to 255.
COLORREF Rgba(int r, int g, int b, int a) {
  return static_cast<COLORREF>(static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
                               static_cast<uint32_t>(a) << 24);
}

TEST(VXXMLEscape, ReplacesTheFiveSpecialCharactersAmpersandFirst) {
  // Had < been replaced first and & afterwards, the result would contain &amp;lt; instead of &lt;.
  EXPECT_EQ(VXXML::EscapeString(u"a<b&c"), CString(u"a&lt;b&amp;c"));
  EXPECT_EQ(VXXML::EscapeString(u"\"x\" 'y' >"), CString(u"&quot;x&quot; &#x0027;y&#x0027; &gt;"));
  EXPECT_EQ(VXXML::EscapeString(u"&amp;"), CString(u"&amp;amp;"));
  EXPECT_EQ(VXXML::EscapeString(u""), CString(u""));
}

TEST(VXXMLEscape, KeepsWhiteSpaceAndCharactersOutsideTheBasicPlane) {
  // The emoji is a valid surrogate pair and must pass whole; the test after this one covers halves
  // of pairs.
  const CString text(u"tab\tline\ncr\r\u00e9\u4e2d\U0001F600\uFFFD");
  EXPECT_EQ(VXXML::EscapeString(text), text);
}

TEST(VXXMLEscape, ReplacesWhatXmlCannotHoldSoThatTheTextReadsBack) {
  // A surrogate is kept just as part of a high and low pair in that order; each stray half becomes
  // its own U+FFFD. U+FFFE and U+FFFF are replaced as well, since XML 1.0 excludes them.
  struct Case {
    std::u16string in;
    std::u16string out;
  } cases[] = {
      {std::u16string(u"a\x01" u"b", 3), u"a\uFFFDb"},
      {std::u16string(1, u'\0') + u"x", u"\uFFFDx"},
      {u"\x0B\x0C\x1F", u"\uFFFD\uFFFD\uFFFD"},
      {std::u16string(u"x") + char16_t(0xD800) + u"y", u"x\uFFFDy"},           // lone high surrogate
      {std::u16string(u"x") + char16_t(0xDC00), u"x\uFFFD"},                   // lone low surrogate
      {std::u16string(1, char16_t(0xD83D)), u"\uFFFD"},                        // high surrogate at the end
      {std::u16string(1, char16_t(0xDE00)) + char16_t(0xD83D), u"\uFFFD\uFFFD"},  // pair in the wrong order
      {std::u16string(1, char16_t(0xFFFE)) + char16_t(0xFFFF), u"\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    // Counted construction keeps the NUL character in the second input, which would otherwise
    // count as the end.
    const CString escaped = VXXML::EscapeString(CString(c.in.data(), static_cast<int>(c.in.size())));
    EXPECT_EQ(escaped.str(), c.out);
  }
}

TEST(VXXMLParseBool, AcceptsTheTwoWordListsTrimmedInAnyCase) {
  struct Case {
    const char16_t* text;
    bool result;
    bool value;
  } cases[] = {
      {u"1", true, true},     {u"TRUE", true, true},   {u"t", true, true},   {u" yes ", true, true},
      {u"Y", true, true},     {u"\tTrue\r\n", true, true},
      {u"0", true, false},    {u"false", true, false}, {u"F", true, false},  {u"no", true, false},
      {u" n", true, false},
      {u"On", false, false},  {u"", false, false},     {u"2", false, false}, {u"yes please", false, false},
  };
  for (const auto& c : cases) {
    // Starts with the opposite of the expected value, so each row proves that ParseBool writes its
    // output, including the refused words, which give false.
    bool value = !c.value;
    EXPECT_EQ(VXXML::ParseBool(c.text, value), c.result) << CString(c.text);
    EXPECT_EQ(value, c.value) << CString(c.text);
  }
}

TEST(VXXMLParseInt, ReadsDecimalOrHexadecimalAsTheScanDoes) {
  // The text 1F is read as decimal and stops after the 1, while 0x1F gives 31. 0xffffffff fills
  // all 32 bits and so appears as -1 in an int. 0x and - have no digits to read: they fail and set
  // the value to 0.
  struct Case {
    const char16_t* text;
    bool result;
    int value;
  } cases[] = {
      {u"", true, 0},           {u"0x1F", true, 31},        {u"-12", true, -12},       {u"abc", false, 0},
      {u"12abc", true, 12},     {u"  42", true, 42},        {u"+7", true, 7},          {u"10x", true, 16},
      {u"0xffffffff", true, -1}, {u"0x", false, 0},         {u"-0x10", true, -16},     {u"0X1F", true, 0},
      {u"1F", true, 1},         {u"2147483647", true, 2147483647}, {u"-", false, 0},   {u" ", false, 0},
  };
  for (const auto& c : cases) {
    int value = 99;
    EXPECT_EQ(VXXML::ParseInt(c.text, value), c.result) << CString(c.text);
    EXPECT_EQ(value, c.value) << CString(c.text);
  }
}

TEST(VXXMLParseInt, UnsignedAndSixtyFourBitOverloads) {
  unsigned int u = 5;
  EXPECT_TRUE(VXXML::ParseInt(u"4294967295", u));
  EXPECT_EQ(u, 4294967295u);
  EXPECT_TRUE(VXXML::ParseInt(u"0xFFFFFFFF", u));
  EXPECT_EQ(u, 0xFFFFFFFFu);
  EXPECT_TRUE(VXXML::ParseInt(u"-1", u));  // the scan takes a sign for unsigned numbers too
  EXPECT_EQ(u, 0xFFFFFFFFu);
  // A failed call overwrites the earlier number with 0.
  EXPECT_FALSE(VXXML::ParseInt(u"x", u));
  EXPECT_EQ(u, 0u);
  // The decimal scan of the unsigned overload reads at most 32 characters.
  EXPECT_TRUE(VXXML::ParseInt(CString(u'0', 32) + u"7", u));
  EXPECT_EQ(u, 0u);

  __int64 big = 5;
  // 2^40 does not fit 32 bits, so this row and its hexadecimal form show that the full width is
  // read.
  EXPECT_TRUE(VXXML::ParseInt(u"1099511627776", big));
  EXPECT_EQ(big, 1099511627776LL);
  EXPECT_TRUE(VXXML::ParseInt(u"-9", big));
  EXPECT_EQ(big, -9);
  EXPECT_TRUE(VXXML::ParseInt(u"0x10000000000", big));
  EXPECT_EQ(big, 0x10000000000LL);
  EXPECT_TRUE(VXXML::ParseInt(u"", big));
  EXPECT_EQ(big, 0);
  EXPECT_FALSE(VXXML::ParseInt(u"z", big));
}

TEST(VXXMLParseDouble, ReadsInTheCLocaleWithACommaAsPoint) {
  // The locale stays German for the whole test, so the rows with a point would fail if the
  // function followed the current locale.
  testsupport::CrtLocaleGuard de(u"de-DE");
  struct Case {
    const char16_t* text;
    double value;
  } cases[] = {{u"1.5", 1.5}, {u"1,5", 1.5}, {u"-0.25", -0.25}, {u"", 0.0}, {u"abc", 0.0}, {u"3", 3.0}};
  for (const auto& c : cases) {
    double value = 7.0;
    // Text without a number is not an error here: abc returns true and sets 0.0 in place of the
    // 7.0.
    EXPECT_TRUE(VXXML::ParseDouble(c.text, value, 0)) << CString(c.text);
    EXPECT_DOUBLE_EQ(value, c.value) << CString(c.text);
  }
}

TEST(VXXMLParseColor, ReadsTheThreeNotations) {
  // Notations without alpha give 255, fully opaque, while a refused text gives 0 including alpha.
  // An empty text and a lone # are accepted as black. Eight hexadecimal digits are refused, so
  // alpha can be given in the rgba form but not after #.
  struct Case {
    const char16_t* text;
    bool result;
    COLORREF value;
  } cases[] = {
      {u"ff8000", true, Rgba(255, 128, 0, 255)},
      {u"#FF8000", true, Rgba(255, 128, 0, 255)},
      {u"#F00", true, Rgba(0xF0, 0, 0, 255)},
      {u"", true, Rgba(0, 0, 0, 255)},
      {u"#", true, Rgba(0, 0, 0, 255)},
      {u"#ff800000", false, Rgba(0, 0, 0, 0)},
      {u"#gg0000", false, Rgba(0, 0, 0, 0)},
      {u"rgb(300,-5,10)", true, Rgba(255, 0, 10, 255)},
      {u"  RGB(1, 2, 3)  ", true, Rgba(1, 2, 3, 255)},
      {u"rgb(1 ,2,3)", false, Rgba(0, 0, 0, 0)},
      {u"rgb(1,2)", false, Rgba(0, 0, 0, 0)},
      {u"rgb 1,2,3", false, Rgba(0, 0, 0, 0)},
      {u"rgb(1,2,3", true, Rgba(1, 2, 3, 255)},
      {u"rgba(10,20,30,0.5)", true, Rgba(10, 20, 30, 127)},
      {u"rgba(10,20,30,1)", true, Rgba(10, 20, 30, 255)},
      {u"rgba(10,20,30,2.5)", true, Rgba(10, 20, 30, 255)},
      {u"rgba(10,20,30,-1)", true, Rgba(10, 20, 30, 0)},
      {u"rgba(10,20,30,5E-1)", true, Rgba(10, 20, 30, 127)},
      {u"rgba(10,20,30)", false, Rgba(0, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    COLORREF value = Rgba(9, 9, 9, 9);
    EXPECT_EQ(VXXML::ParseColorRGBA(c.text, value), c.result) << CString(c.text);
    EXPECT_EQ(static_cast<uint32_t>(value), static_cast<uint32_t>(c.value)) << CString(c.text);
    COLORREF plain = Rgba(9, 9, 9, 9);
    EXPECT_EQ(VXXML::ParseColor(c.text, plain), c.result) << CString(c.text);
    // The mask removes alpha from the expected value, as ParseColor has to leave the top byte 0
    // even for opaque colours.
    EXPECT_EQ(static_cast<uint32_t>(plain), static_cast<uint32_t>(c.value) & 0xFFFFFFu) << CString(c.text);
  }
}

TEST(VXXMLFormatColor, WritesRgbAndRgbaWithAPoint) {
  // With a decimal comma the output would read rgba(255,0,128,0,5), which has one separator too
  // many to be read back.
  testsupport::CrtLocaleGuard de(u"de-DE");
  const COLORREF c = Rgba(255, 0, 128, 0);
  EXPECT_EQ(VXXML::FormatColorRGB(c), CString(u"rgb(255,0,128)"));
  EXPECT_EQ(VXXML::FormatColorRGBA(c, 0.5f), CString(u"rgba(255,0,128,0.5)"));
  EXPECT_EQ(VXXML::FormatColorRGBA(Rgba(1, 2, 3, 200), 1.0f), CString(u"rgba(1,2,3,1.0)"));
  // What FormatColorRGBA writes, ParseColorRGBA reads.
  COLORREF back = static_cast<COLORREF>(0);
  EXPECT_TRUE(VXXML::ParseColorRGBA(VXXML::FormatColorRGBA(c, 0.5f), back));
  // One trip is not exact for alpha: 0.5 comes back as the byte 127, which is slightly less than
  // half of 255.
  EXPECT_EQ(static_cast<uint32_t>(back), static_cast<uint32_t>(Rgba(255, 0, 128, 127)));
}

}  // namespace
