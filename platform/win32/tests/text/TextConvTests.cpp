/*
 * Checks text conversion at two levels: the plat:: helpers that take and return whole strings, and
 * the Win32-style calls that work on caller buffers, return 0 on failure and leave the reason in
 * the last error. Expected results are exact bytes or UTF-16 units, including what replaces input
 * that cannot be converted. The tests share the current ANSI code page and count on it being 1252
 * when they start, so the one test that switches it sets 1252 again before it ends.
 */
#include "win32/TextConv.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "win32/WinError.h"

namespace {

TEST(TextConv, Utf8RoundTripsBmpAndNonBmp) {
  // The last text needs its explicit length of 10 (3 units, the NUL, 6 units), because
  // construction from the bare literal would stop at the NUL and test nothing about embedded ones.
  const std::u16string texts[] = {u"", u"plain", u"Grüße €", u"\u65E5\u672C", u"a\U0001F600b\U00010348",
                                  std::u16string(u"nul\0inside", 10)};
  for (const auto& t : texts) {
    std::string u8 = plat::ToUtf8(t);
    EXPECT_EQ(plat::FromUtf8(u8), t);
  }
  EXPECT_EQ(plat::ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(plat::ToUtf8(u"€"), "\xE2\x82\xAC");
}

TEST(TextConv, LoneSurrogatesBecomeReplacementInUtf8) {
  struct Case {
    std::u16string in;
    std::string out;
  } cases[] = {
      {u"a\xD800z", "a\xEF\xBF\xBDz"},
      {u"\xDC00", "\xEF\xBF\xBD"},
      {u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // reversed pair is two lone surrogates
      {u"x\xD83D", "x\xEF\xBF\xBD"},                 // lead at the end
  };
  for (const auto& c : cases) EXPECT_EQ(plat::ToUtf8(c.in), c.out);
}

// The number of U+FFFD depends on how far a prefix could still have become a character. E2 82 is a
// proper start of a three-byte sequence, so it yields one. C0 can start nothing, and ED cannot be
// followed by A0, so those bytes are replaced one by one.
TEST(TextConv, InvalidUtf8BecomesReplacement) {
  struct Case {
    std::string in;
    std::u16string out;
  } cases[] = {
      {"a\xFFz", u"a\uFFFDz"},
      {"\xC3", u"\uFFFD"},                  // truncated sequence
      {"\xE2\x82", u"\uFFFD"},              // truncated three-byte sequence is one maximal subpart
      {"\xC0\xAF", u"\uFFFD\uFFFD"},        // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"\x80x", u"\uFFFDx"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plat::FromUtf8(c.in), c.out) << c.in;
    EXPECT_FALSE(plat::IsValidUtf8(c.in)) << c.in;
  }
  // F4 8F BF BF is U+10FFFF, the highest code point. The "e" stands in a literal of its own
  // because it is a hex digit and would otherwise be read as part of the \x9F escape.
  for (const char* valid : {"", "plain", "Gr\xC3\xBC\xC3\x9F" "e", "\xE2\x82\xAC", "\xF4\x8F\xBF\xBF"})
    EXPECT_TRUE(plat::IsValidUtf8(valid)) << valid;
  EXPECT_FALSE(plat::IsValidUtf8("\xF4\x90\x80\x80"));  // above U+10FFFF
}

TEST(TextConv, Windows1252Specials) {
  // 0x80 is the euro sign; the five bytes 1252 leaves undefined map to the C1 controls and back.
  std::string all;
  // Starting at 1 keeps NUL out of the string and puts byte b at index b - 1, which the lookups
  // below rely on.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  std::u16string wide = plat::FromCodePage(all, 1252);
  ASSERT_EQ(wide.size(), 255u);
  EXPECT_EQ(wide[0x80 - 1], u'\u20AC');
  EXPECT_EQ(wide[0x9F - 1], u'\u0178');
  for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(wide[b - 1], static_cast<char16_t>(b)) << b;
  EXPECT_EQ(plat::ToCodePage(wide, 1252), all);
  EXPECT_EQ(plat::FromCodePage(all), wide);  // the default ANSI code page is 1252
  EXPECT_EQ(GetACP(), 1252u);
}

TEST(TextConv, UnmappableBecomesDefaultChar) {
  BOOL used = FALSE;
  char buf[16] = {};
  const char16_t* text = u"a\u4E2Db";
  // With -1 as the length the terminator is converted too, so "a?b" counts as 4.
  int n = WideCharToMultiByte(1252, 0, text, -1, buf, sizeof buf, nullptr, &used);
  EXPECT_EQ(n, 4);
  EXPECT_STREQ(buf, "a?b");
  EXPECT_TRUE(used);

  // The emoji is two units and gives "##", the bar stays, and the lone surrogate gives one more
  // "#"; with the terminator that is 5.
  n = WideCharToMultiByte(CP_ACP, 0, u"\U0001F600|\xD800", -1, buf, sizeof buf, "#", &used);
  EXPECT_STREQ(buf, "##|#");  // one default character per UTF-16 code unit
  EXPECT_EQ(n, 5);
  EXPECT_TRUE(used);

  // An explicit length of 3 writes no terminator, so the result is compared by count. The flag is
  // still TRUE from the call before, which shows that the call itself clears it.
  n = WideCharToMultiByte(CP_ACP, 0, u"\u00E9t\u00E9", 3, buf, sizeof buf, nullptr, &used);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(std::string(buf, 3), "\xE9t\xE9");
  EXPECT_FALSE(used);
  EXPECT_EQ(plat::ToCodePage(u"\u4E2D"), "?");
}

TEST(TextConv, BufferSizeProtocol) {
  const char* utf8 = "h\xC3\xA9!";  // 4 bytes, 3 UTF-16 units
  // -1 counts the terminator.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0), 4);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, 4, nullptr, 0), 3);
  char16_t wide[8];
  std::fill(std::begin(wide), std::end(wide), u'x');
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 8), 4);
  EXPECT_EQ(std::u16string(wide), u"h\u00E9!");
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, 4, wide, 3), 3);

  // Clearing the last error first proves that the code read afterwards comes from this call. The
  // text needs 4 units with its terminator, and 3 are offered.
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 3), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

  // The accented letter takes two bytes, so the size is 1 + 2 + 1 plus the terminator.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"h\u00E9!", -1, nullptr, 0, nullptr, nullptr), 5);
  char mb[8];
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"h\u00E9!", -1, mb, 4, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"h\u00E9!", -1, mb, 5, nullptr, nullptr), 5);
  EXPECT_STREQ(mb, utf8);
}

TEST(TextConv, InvalidParametersAndStrictFlags) {
  char16_t wide[8];
  char mb[8];
  struct Case {
    const char* what;
    // The calls are stored as lambdas so that each runs between clearing and reading the last
    // error; results computed while the table is built would overwrite one another's error.
    std::function<int()> call;
    DWORD error;
  } cases[] = {
      {"zero input length", [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", 0, wide, 8); }, ERROR_INVALID_PARAMETER},
      {"null input", [&] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, -1, wide, 8); }, ERROR_INVALID_PARAMETER},
      {"null output with a size", [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", -1, nullptr, 8); },
       ERROR_INVALID_PARAMETER},
      {"unknown code page", [&] { return MultiByteToWideChar(59999, 0, "a", -1, wide, 8); }, ERROR_INVALID_PARAMETER},
      {"strict invalid UTF-8", [&] { return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, wide, 8); },
       ERROR_NO_UNICODE_TRANSLATION},
      {"strict lone surrogate",
       [&] { return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, u"a\xDC00", 2, mb, 8, nullptr, nullptr); },
       ERROR_NO_UNICODE_TRANSLATION},
      {"default char with UTF-8", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, mb, 8, "?", nullptr); },
       ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(c.call(), 0) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  // Without the strict flags the same input converts with replacements.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xFF", 2, wide, 8), 2);
  EXPECT_EQ(wide[1], u'\uFFFD');
  // One byte for the letter and three for U+FFFD make 4.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a\xDC00", 2, mb, 8, nullptr, nullptr), 4);
  EXPECT_EQ(std::string(mb, 4), "a\xEF\xBF\xBD");
}

TEST(TextConv, OtherCodePagesAndAnsiSwitch) {
  EXPECT_EQ(plat::FromCodePage("\x8A\xB9", 1250), u"\u0160\u0105");
  EXPECT_EQ(plat::ToCodePage(u"\u65E5\u672C", 932), "\x93\xFA\x96\x7B");
  EXPECT_EQ(plat::FromCodePage("\x93\xFA\x96\x7B", 932), u"\u65E5\u672C");
  EXPECT_EQ(plat::FromCodePage("\xE9", 28591), u"\u00E9");
  // A lead byte without its trail byte is invalid in a double-byte code page.
  EXPECT_EQ(plat::FromCodePage("a\x93", 932), u"a?");
  char16_t wide[4];
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "a\x93", 2, wide, 4), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));

  // A rejected code page returns false; the switch to 1251 is then visible through GetACP, the
  // default argument and CP_THREAD_ACP alike.
  EXPECT_FALSE(plat::SetAnsiCodePage(59999));
  ASSERT_TRUE(plat::SetAnsiCodePage(1251));
  EXPECT_EQ(GetACP(), 1251u);
  EXPECT_EQ(plat::FromCodePage("\xC0"), u"\u0410");
  EXPECT_EQ(plat::ToCodePage(u"\u0410", CP_THREAD_ACP), "\xC0");
  // Later tests read the same setting, so it has to go back to 1252. Byte C0 then decodes as a
  // Latin letter again instead of a Cyrillic one.
  ASSERT_TRUE(plat::SetAnsiCodePage(1252));
  EXPECT_EQ(plat::FromCodePage("\xC0"), u"\u00C0");
}

}  // namespace
