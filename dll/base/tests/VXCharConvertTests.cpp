#include <gtest/gtest.h>

#include <string>

#include "base/VXCharConvert.h"
#include "win32/Crt.h"
#include "win32/TextConv.h"
#include "testsupport/ScopedEnv.h"

namespace {

const std::string kEAcuteUtf8 = "\xC3\xA9";

TEST(CharConvertToUTF8, WideFormsAgree) {
  EXPECT_EQ(VXCharConvert::ToUTF8(u"\u00e9"), kEAcuteUtf8);
  EXPECT_EQ(VXCharConvert::ToUTF8(CString(u"\u00e9")), kEAcuteUtf8);
  EXPECT_EQ(VXCharConvert::ToUTF8(std::u16string(u"\u00e9")), kEAcuteUtf8);
  // A character beyond the BMP (a surrogate pair) becomes four bytes.
  EXPECT_EQ(VXCharConvert::ToUTF8(u"a\U0001F600"), "a\xF0\x9F\x98\x80");
  EXPECT_EQ(VXCharConvert::ToUTF8(static_cast<const char16_t*>(nullptr)), "");
  EXPECT_EQ(VXCharConvert::ToUTF8(u""), "");
}

TEST(CharConvertToUTF8, StopsAtFirstNul) {
  const std::u16string s(u"ab\0cd", 5);
  EXPECT_EQ(VXCharConvert::ToUTF8(s), "ab");
  EXPECT_EQ(VXCharConvert::ToUTF8(CString(s.data(), 5)), "ab");
  const std::string a("ab\0cd", 5);
  EXPECT_EQ(VXCharConvert::ToUTF8(a), "ab");
  EXPECT_EQ(VXCharConvert::UTF8ToUnicode(a), u"ab");
}

TEST(CharConvertToUTF8, LoneSurrogateBecomesReplacement) {
  EXPECT_EQ(VXCharConvert::ToUTF8(u"a\xD800z"), "a\xEF\xBF\xBDz");
}

TEST(CharConvertToUTF8, EightBitFormsComeFromTheAnsiCodePage) {
  // Windows-1252: E9 is é, 80 is the euro sign.
  const char* ansi = "\xE9\x80";
  const std::string expected = "\xC3\xA9\xE2\x82\xAC";
  EXPECT_EQ(VXCharConvert::ToUTF8(ansi), expected);
  EXPECT_EQ(VXCharConvert::ToUTF8(std::string(ansi)), expected);
  EXPECT_EQ(VXCharConvert::ToUTF8(CStringA(ansi)), expected);
  EXPECT_EQ(VXCharConvert::ToUTF8(static_cast<const char*>(nullptr)), "");
  EXPECT_EQ(VXCharConvert::ToUTF8(std::string("x\0\xE9", 3)), "x");
}

TEST(CharConvertUTF8ToUnicode, AllForms) {
  EXPECT_EQ(VXCharConvert::UTF8ToUnicode(kEAcuteUtf8.c_str()), u"\u00e9");
  EXPECT_EQ(VXCharConvert::UTF8ToUnicode(kEAcuteUtf8), u"\u00e9");
  EXPECT_EQ(VXCharConvert::UTF8ToUnicode("\xF0\x9F\x98\x80"), u"\U0001F600");
  EXPECT_EQ(VXCharConvert::UTF8ToUnicode(static_cast<const char*>(nullptr)), u"");

  CString out(u"previous content");
  VXCharConvert::UTF8ToUnicode(kEAcuteUtf8.c_str(), out);
  EXPECT_EQ(out, CString(u"\u00e9"));
  out = u"previous content";
  VXCharConvert::UTF8ToUnicode(std::string("x\0y", 3), out);
  EXPECT_EQ(out, CString(u"x"));
  out = u"previous content";
  VXCharConvert::UTF8ToUnicode(std::string(), out);
  EXPECT_TRUE(out.IsEmpty());
}

TEST(CharConvertUTF8ToUnicode, BrokenInputGivesReplacementCharacters) {
  EXPECT_EQ(VXCharConvert::UTF8ToUnicode("a\xFFz"), u"a\uFFFDz");
  const std::u16string truncated = VXCharConvert::UTF8ToUnicode("a\xC3");
  ASSERT_FALSE(truncated.empty());
  EXPECT_EQ(truncated[0], u'a');
  EXPECT_EQ(truncated.back(), u'\uFFFD');
}

TEST(CharConvertUTF8ToUnicode, RoundTrip) {
  const std::u16string text = u"Fotos 2024 \u00e4\u00f6\u00fc\u00df \u20ac \u65e5\u672c \U0001F4F7";
  EXPECT_EQ(VXCharConvert::UTF8ToUnicode(VXCharConvert::ToUTF8(text)), text);
}

TEST(CharConvertNumbers, StringToLong) {
  struct Case {
    const char16_t* text;
    LONG value;
  };
  const Case cases[] = {
      {u"12abc", 12},
      {u"  -42", -42},
      {u"+7", 7},
      {u"abc", 0},
      {u"", 0},
      {u"99999999999", 2147483647},   // clamps, does not wrap
      {u"-99999999999", -2147483647 - 1},
      {u"2147483647", 2147483647},
  };
  for (const Case& c : cases) EXPECT_EQ(VXCharConvert::StringToLong(c.text), c.value) << CString(c.text);
  EXPECT_EQ(VXCharConvert::StringToLong(nullptr), 0);
}

TEST(CharConvertNumbers, StringToFloatIgnoresDecimalCommaLocale) {
  EXPECT_DOUBLE_EQ(VXCharConvert::StringToFloat(u"1.5"), 1.5);
  EXPECT_DOUBLE_EQ(VXCharConvert::StringToFloat(u"x"), 0.0);
  EXPECT_DOUBLE_EQ(VXCharConvert::StringToFloat(nullptr), 0.0);
  testsupport::CrtLocaleGuard de(u"de-DE");
  ASSERT_TRUE(de.ok());
  EXPECT_DOUBLE_EQ(_wtof(u"1,5"), 1.5);  // the run time reads a comma now
  EXPECT_DOUBLE_EQ(VXCharConvert::StringToFloat(u"1.5"), 1.5);
  EXPECT_DOUBLE_EQ(VXCharConvert::StringToFloat(u"1,5"), 1.0);  // "C" stops at the comma
  EXPECT_DOUBLE_EQ(VXCharConvert::StringToFloat(u"-2.25e1"), -22.5);
  EXPECT_EQ(VXCharConvert::StringToLong(u"1.234"), 1);
}

}  // namespace
