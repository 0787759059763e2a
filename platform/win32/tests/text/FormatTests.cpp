/*
 * Checks a printf-style formatter in its wide and narrow forms, which take the format, an array of
 * typed arguments with its count, and optionally a decimal separator and an output limit. Most
 * tests go through small wrappers or a table runner that pin the separator to a point, so their
 * results do not depend on any locale. The locale tests leave the separator out and switch the run
 * time's locale or the C library's process locale, and guard objects put it back afterwards.
 * Failures are expected as FormatError, in places down to the exact message. The last test goes
 * through CString, which takes its arguments directly and follows the run time's locale.
 */
#include "win32/Format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "win32/Crt.h"
#include "win32/TextConv.h"
#include "win32/WinString.h"
#include "testsupport/ScopedEnv.h"

// Restores the run time's "C" locale however the test ends.
using testsupport::CrtLocaleGuard;

namespace {

using plat::fmt::Arg;
using plat::fmt::FormatA;
using plat::fmt::FormatError;
using plat::fmt::FormatW;
using plat::fmt::I32;
using plat::fmt::MakeArg;
using plat::fmt::U32;

template <typename... A>
std::u16string W(const char16_t* format, const A&... args) {
  // The extra empty Arg keeps the array from having zero length when a format takes no arguments,
  // as in W(u"100%%"). The count passed on leaves it out, so a format that wants one argument too
  // many is still reported as missing it.
  const Arg list[sizeof...(A) + 1] = {MakeArg(args)..., Arg{}};
  return FormatW(format, list, sizeof...(A), u'.');
}

// Narrow twin of W: the same argument list, but a char format, a char separator and a std::string
// result.
template <typename... A>
std::string N(const char* format, const A&... args) {
  const Arg list[sizeof...(A) + 1] = {MakeArg(args)..., Arg{}};
  return FormatA(format, list, sizeof...(A), '.');
}

// The message of the FormatError that f throws; fails the test when it does not throw.
std::string ErrorOf(const std::function<void()>& f) {
  // Only FormatError is caught, so an exception of another type leaves this function and fails the
  // test under its own name.
  try {
    f();
  } catch (const FormatError& e) {
    return e.what();
  }
  // ADD_FAILURE records the failure without leaving the function, so an empty string goes back to
  // the caller and its comparison with the expected message fails as well.
  ADD_FAILURE() << "no FormatError";
  return {};
}

// One row of a table: a format that uses exactly one argument. Formats with a star need two or
// more and are tested through W and N instead.
struct Case {
  const char16_t* format;
  Arg arg;
  const char16_t* expected;
};

void RunTable(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    // The count of 1 treats the row's single Arg as an array. Rows share this one source line, so
    // the format is printed to tell which of them failed, and EXPECT lets the remaining rows run.
    EXPECT_EQ(FormatW(c.format, &c.arg, 1, u'.'), c.expected) << "format " << plat::ToUtf8(c.format);
  }
}

// Sign and prefix count towards the width: %+03d of -5 is "-05", and %#010x of 255 is two units of
// prefix and eight digits. A zero value takes no 0x and gets no second 0 from %#o. With precision
// 0 it prints no digits at all, though the width still pads, so %3.0d gives three spaces. The +
// flag has no effect on unsigned letters.
TEST(Format, IntegerLettersAndFlags) {
  RunTable({
      {u"%d", I32(42), u"42"},
      {u"%i", I32(-42), u"-42"},
      {u"%u", I32(-1), u"4294967295"},
      {u"%x", U32(0xBEEF), u"beef"},
      {u"%X", U32(0xBEEF), u"BEEF"},
      {u"%o", I32(8), u"10"},
      {u"%#o", I32(8), u"010"},
      {u"%#o", I32(0), u"0"},
      {u"%#x", I32(255), u"0xff"},
      {u"%#X", I32(255), u"0XFF"},
      {u"%#x", I32(0), u"0"},
      {u"%5d|", I32(42), u"   42|"},
      {u"%-5d|", I32(42), u"42   |"},
      {u"%05d", I32(-42), u"-0042"},
      {u"%-05d|", I32(-42), u"-42  |"},
      {u"%+d", I32(5), u"+5"},
      {u"% d", I32(5), u" 5"},
      {u"%+03d", I32(-5), u"-05"},
      {u"%+u", I32(5), u"5"},
      {u"% 5u", U32(7), u"    7"},
      {u"%.3d", I32(7), u"007"},
      {u"%.3d", I32(-7), u"-007"},
      {u"%.0d", I32(0), u""},
      {u"%3.0d|", I32(0), u"   |"},
      {u"%08.3d", I32(7), u"     007"},  // precision turns the 0 flag off
      {u"%#010x", I32(255), u"0x000000ff"},
      {u"%02x", I32(5), u"05"},
      {u"%08X", U32(0xDEADBEEF), u"DEADBEEF"},
      {u"%d", I32(INT32_MIN), u"-2147483648"},
  });
}

TEST(Format, IntegerSizes) {
  // Worked values: 70000 - 65536 = 4464 for %hd, 200 - 256 = -56 for %hhd, and 4294967296 - 3 =
  // 4294967293 for %I32u. Widening shows in the two %I64u rows with 32-bit arguments: I32(-1) is
  // sign-extended and becomes 2^64 - 1, while U32(0xFFFFFFFF) keeps its value 4294967295.
  RunTable({
      // 32-bit sizes: the value is cut to 32, 16 or 8 bits, signedness by letter.
      {u"%ld", I32(-5), u"-5"},
      {u"%lu", U32(4000000000u), u"4000000000"},
      {u"%lx", I32(-1), u"ffffffff"},
      {u"%wd", I32(3), u"3"},
      {u"%I32d", I32(-3), u"-3"},
      {u"%I32u", I32(-3), u"4294967293"},
      {u"%hd", I32(70000), u"4464"},
      {u"%hd", I32(0x8000), u"-32768"},
      {u"%hu", I32(-1), u"65535"},
      {u"%hx", U32(0x12345678), u"5678"},
      {u"%hhd", I32(200), u"-56"},
      {u"%hhu", I32(-1), u"255"},
      // 64-bit sizes take any integer; 32-bit ones widen by their own sign.
      {u"%lld", MakeArg(INT64_MIN), u"-9223372036854775808"},
      {u"%I64d", MakeArg(INT64_MAX), u"9223372036854775807"},
      {u"%I64u", MakeArg(UINT64_MAX), u"18446744073709551615"},
      {u"%I64X", MakeArg(uint64_t{0xABCDEF0123456789}), u"ABCDEF0123456789"},
      {u"%I64d", I32(-1), u"-1"},
      {u"%I64u", I32(-1), u"18446744073709551615"},
      {u"%I64u", U32(0xFFFFFFFF), u"4294967295"},
      {u"%jd", MakeArg(int64_t{-7}), u"-7"},
      {u"%llu", MakeArg(uint64_t{1} << 40), u"1099511627776"},
      {u"%020I64d", MakeArg(int64_t{-1}), u"-0000000000000000001"},
      // Pointer-sized sizes.
      {u"%Iu", MakeArg(size_t{1} << 33), u"8589934592"},
      {u"%zu", MakeArg(size_t{12}), u"12"},
      {u"%zd", I32(-12), u"-12"},
      {u"%td", MakeArg(ptrdiff_t{-3}), u"-3"},
      {u"%Ix", U32(0xFF), u"ff"},
  });
}

TEST(Format, SmallIntegerKindsAndEnums) {
  // 200 does not fit a signed byte, so an enum widened with the wrong signedness would print -56
  // instead.
  enum class Small : uint8_t { A = 200 };
  enum Plain { kSeven = 7 };
  EXPECT_EQ(W(u"%d %d %d %d", true, 'A', u'\u20AC', static_cast<short>(-2)), u"1 65 8364 -2");
  EXPECT_EQ(W(u"%d %d", Small::A, kSeven), u"200 7");
  EXPECT_EQ(W(u"%u", static_cast<unsigned short>(65535)), u"65535");
  // DWORD and LONG must arrive as 32-bit arguments, because %lu refuses a 64-bit one, as
  // TypeMismatchesThrowWithArgumentAndConversion checks.
  EXPECT_EQ(W(u"%lu", DWORD{0xFFFFFFFF}), u"4294967295");
  EXPECT_EQ(W(u"%ld", LONG{-1}), u"-1");
}

TEST(Format, FloatingPoint) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Exact halves round to the even digit: %.0f gives 2 for 2.5 and 4 for 3.5. %g changes to an
  // exponent below 1e-4 and from 1e6 on, its default precision being 6, so 0.0001 and 100000 stay
  // plain while 1e-5 and 1e6 do not. Padding zeros go after the sign and after 0x, as in
  // "-0001.50" and "0x00001.8p+0".
  RunTable({
      {u"%f", MakeArg(2.5), u"2.500000"},
      {u"%.2f", MakeArg(2.5), u"2.50"},
      {u"%0.2f", MakeArg(2.5), u"2.50"},
      {u"%.0f", MakeArg(2.5), u"2"},
      {u"%.0f", MakeArg(3.5), u"4"},
      {u"%#.0f", MakeArg(3.0), u"3."},
      {u"%8.3f|", MakeArg(-1.5), u"  -1.500|"},
      {u"%-8.1f|", MakeArg(-1.5), u"-1.5    |"},
      {u"%08.2f", MakeArg(-1.5), u"-0001.50"},
      {u"%032f", MakeArg(1.5), u"0000000000000000000000001.500000"},
      {u"%+.1f", MakeArg(1.0), u"+1.0"},
      {u"% .1f", MakeArg(1.0), u" 1.0"},
      {u"%lf", MakeArg(1.5), u"1.500000"},
      {u"%Lf", MakeArg(1.5L), u"1.500000"},
      {u"%e", MakeArg(12345.678), u"1.234568e+04"},
      {u"%E", MakeArg(12345.678), u"1.234568E+04"},
      {u"%.2e", MakeArg(1e100), u"1.00e+100"},
      {u"%g", MakeArg(0.0001), u"0.0001"},
      {u"%g", MakeArg(1e-5), u"1e-05"},
      {u"%G", MakeArg(1e-5), u"1E-05"},
      {u"%g", MakeArg(100000.0), u"100000"},
      {u"%g", MakeArg(1e6), u"1e+06"},
      {u"%#g", MakeArg(1.0), u"1.00000"},
      {u"%.13f", MakeArg(0.1), u"0.1000000000000"},
      // MSVC writes all 13 hexadecimal digits unless a precision says otherwise.
      {u"%a", MakeArg(1.0), u"0x1.0000000000000p+0"},
      {u"%A", MakeArg(-1.0), u"-0X1.0000000000000P+0"},
      {u"%.1a", MakeArg(1.5), u"0x1.8p+0"},
      {u"%012.1a", MakeArg(1.5), u"0x00001.8p+0"},
      {u"%f", MakeArg(inf), u"inf"},
      {u"%F", MakeArg(inf), u"INF"},
      {u"%e", MakeArg(-inf), u"-inf"},
      {u"%5f", MakeArg(nan), u"  nan"},
      {u"%05f", MakeArg(inf), u"  inf"},  // no zeros in front of a word
      {u"%f", MakeArg(2.5f), u"2.500000"},
  });
}

TEST(Format, LongFloatingPointOutput) {
  std::u16string big = W(u"%.0f", 1e300);
  // 1e300 has 301 digits before the point. Only the first five are compared, since the nearest
  // double is not exactly a power of ten and its later digits are not all zero.
  ASSERT_EQ(big.size(), 301u);
  EXPECT_EQ(big.substr(0, 5), u"10000");
  // The temporary vector lives until the end of the full expression, so data() stays valid during
  // the call.
  std::u16string precise = FormatW(u"%.300f", std::vector<Arg>{MakeArg(1.25)}.data(), 1, u',');
  // One digit, the separator and 300 decimals make 302. This has to be an ASSERT, because back()
  // below is undefined on an empty string. 1.25 is exact in binary, so the decimals after 25 are
  // all zeros.
  ASSERT_EQ(precise.size(), 302u);
  EXPECT_EQ(precise.substr(0, 5), u"1,250");
  EXPECT_EQ(precise.back(), u'0');
}

TEST(Format, DecimalPointFromArgument) {
  const Arg a[] = {MakeArg(2.5)};
  EXPECT_EQ(FormatW(u"%.2f", a, 1, u','), u"2,50");
  EXPECT_EQ(FormatW(u"%.2e", a, 1, u','), u"2,50e+00");
  // 2.5 is 1.25 * 2^1, and the fraction .25 is 4/16, hence the hexadecimal digit 4 and the
  // exponent +1.
  EXPECT_EQ(FormatW(u"%.1a", a, 1, u','), u"0x1,4p+1");
  // The separator may be any single UTF-16 unit, here one outside ASCII.
  EXPECT_EQ(FormatW(u"%g", a, 1, u'\u066B'), u"2\u066B5");
  EXPECT_EQ(FormatW(u"%.2f", a, 1, u'.'), u"2.50");
  EXPECT_EQ(FormatA("%.2f", a, 1, ','), "2,50");
  // Integers never take a separator.
  const Arg i[] = {I32(1000)};
  EXPECT_EQ(FormatW(u"%d", i, 1, u','), u"1000");
}

TEST(Format, DecimalPointFromCurrentCrtLocale) {
  // Declared first, so the locale is restored even when one of the ASSERTs below returns early.
  // Other tests rely on that: CStringFormatUsesTheChecks expects a decimal point without asking
  // for one.
  CrtLocaleGuard guard;
  const Arg a[] = {MakeArg(2.5)};
  // Without a separator argument the formatter looks up the locale on each call, which is why the
  // same call gives different text further down.
  EXPECT_EQ(FormatW(u"%.2f", a, 1), u"2.50");
  ASSERT_NE(_wsetlocale(LC_ALL, u"de-DE"), nullptr);
  EXPECT_EQ(FormatW(u"%.2f", a, 1), u"2,50");
  EXPECT_EQ(FormatA("%.2f", a, 1), "2,50");
  EXPECT_EQ(FormatW(u"%.2f", a, 1, u'.'), u"2.50");  // an explicit separator wins
  CString s;
  // CString::Format has no separator parameter and so follows the locale. 1000 shows that the
  // locale's digit grouping is not applied.
  s.Format(u"%.1f|%d", 0.5, 1000);
  EXPECT_EQ(s, u"0,5|1000");
  ASSERT_NE(_wsetlocale(LC_ALL, u"C"), nullptr);
  EXPECT_EQ(FormatW(u"%.2f", a, 1), u"2.50");
}

// Sets the C library's own process locale for numbers (not the run time's
// locale of _wsetlocale) to one with a decimal comma, when the system has one.
class ProcessCommaLocale {
 public:
  ProcessCommaLocale() {
    // Copied into a string at once, because a later setlocale call may overwrite the text that the
    // returned pointer refers to.
    m_old = setlocale(LC_NUMERIC, nullptr);
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"}) {
      // For a locale that is not installed setlocale returns null and changes nothing, so the next
      // spelling can be tried.
      if (setlocale(LC_NUMERIC, name)) {
        m_set = true;
        break;
      }
    }
  }
  // Runs whether or not a locale was found; setting the old name again is then harmless. The
  // setting belongs to the whole process, so an object of this class should not live while other
  // threads depend on the numeric locale.
  ~ProcessCommaLocale() { setlocale(LC_NUMERIC, m_old.c_str()); }
  bool Set() const { return m_set; }

 private:
  std::string m_old;
  bool m_set = false;
};

TEST(Format, IndependentOfTheProcessLocale) {
  ProcessCommaLocale process;
  // The skip returns from the test, and the destructor of process still runs.
  if (!process.Set()) GTEST_SKIP() << "no locale with a decimal comma installed";
  const Arg a[] = {MakeArg(2.5)};
  EXPECT_EQ(FormatW(u"%.2f|%.1a", std::vector<Arg>{MakeArg(2.5), MakeArg(1.5)}.data(), 2, u'.'), u"2.50|0x1.8p+0");
  EXPECT_EQ(FormatA("%g", a, 1, '.'), "2.5");
  EXPECT_EQ(FormatW(u"%.2f", a, 1), u"2.50");  // the run time's locale is still "C"
}

TEST(Format, FloatingPointIsSafeAcrossThreads) {
  // Each thread switches only its own numeric locale; results stay exact.
  std::vector<std::thread> threads;
  // One counter for each thread: thread t writes only bad[t], so no lock is needed, and the main
  // thread reads them after the joins.
  std::vector<int> bad(4, 0);
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop goes on changing it; bad is captured by reference
    // and outlives the threads, which are joined below.
    threads.emplace_back([t, &bad] {
      for (int k = 0; k < 500; ++k) {
        // A quarter is exact in binary, so %.2f has nothing to round: k = 7 must give "7.25" in
        // even threads and "7,25" in odd ones.
        double v = k + 0.25;
        std::u16string expect = plat::FromUtf8(std::to_string(k)) + (t % 2 ? u",25" : u".25");
        const Arg a[] = {MakeArg(v)};
        if (FormatW(u"%.2f", a, 1, t % 2 ? u',' : u'.') != expect) ++bad[t];
      }
    });
  }
  // Joining has to come before the counters are read, and before the vector is destroyed, since
  // destroying a joinable std::thread ends the program.
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(bad[t], 0) << "thread " << t;
}

TEST(Format, CharactersInWideFormat) {
  // In a wide format %c, %lc and %wc take a UTF-16 unit, while %C and %hc take a byte that is
  // decoded as Windows-1252, so 0x80 becomes U+20AC and 0xE9 becomes U+00E9.
  RunTable({
      {u"%c", MakeArg(u'A'), u"A"},
      {u"%c", MakeArg(u'\u20AC'), u"\u20AC"},
      {u"%lc", MakeArg(u'\u00E9'), u"\u00E9"},
      {u"%wc", MakeArg(u'\u00E9'), u"\u00E9"},
      {u"%C", MakeArg('A'), u"A"},
      {u"%hc", I32(0x80), u"\u20AC"},  // Windows-1252's euro sign
      {u"%C", I32(0xE9), u"\u00E9"},
      {u"%3c|", MakeArg(u'x'), u"  x|"},
      {u"%-3c|", MakeArg(u'x'), u"x  |"},
      {u"%2C", MakeArg('z'), u" z"},
  });
  // A zero character is written as one unit and does not end the output. The expected string needs
  // its explicit length of 3, or it would stop after the a.
  EXPECT_EQ(W(u"a%cb", 0), std::u16string(u"a\0b", 3));
}

TEST(Format, CharactersInNarrowFormat) {
  EXPECT_EQ(N("%c%hc", 'a', 'b'), "ab");
  // In a narrow format the capital letter means the wide kind, and the character is encoded to
  // Windows-1252: U+20AC becomes the single byte 0x80.
  EXPECT_EQ(N("%C", u'\u20AC'), "\x80");
  EXPECT_EQ(N("%lc%wc", u'\u00E9', u'\u00FC'), "\xE9\xFC");
  EXPECT_EQ(N("%3c", 'q'), "  q");
}

// Plain %s takes the width of the format itself and %S the opposite one; an h or l/w in front
// decides regardless of the letter's case, so %hS is narrow and %lS is wide here.
TEST(Format, StringsInWideFormat) {
  const char16_t* nullWide = nullptr;
  const char* nullNarrow = nullptr;
  // Has no terminator on purpose: reading a fourth unit would run past the array. The cast at its
  // use passes it as a plain pointer, without its length.
  const char16_t unterminated[3] = {u'a', u'b', u'c'};
  EXPECT_EQ(W(u"%s", u"abc"), u"abc");
  EXPECT_EQ(W(u"%ls|%ws", u"x", u"y"), u"x|y");
  EXPECT_EQ(W(u"%S|%hs", "abc", "caf\xE9"), u"abc|caf\u00E9");
  EXPECT_EQ(W(u"%hS", "n"), u"n");
  EXPECT_EQ(W(u"%lS", u"w"), u"w");
  EXPECT_EQ(W(u"[%5s][%-5s]", u"ab", u"ab"), u"[   ab][ab   ]");
  EXPECT_EQ(W(u"%05s", u"ab"), u"000ab");  // MSVC pads strings with zeros under the 0 flag
  EXPECT_EQ(W(u"%.2s", u"abcdef"), u"ab");
  EXPECT_EQ(W(u"%.2S", "abcdef"), u"ab");
  EXPECT_EQ(W(u"%.0s|", u"abc"), u"|");
  // The precision stops the reading: the text need not be terminated after it.
  EXPECT_EQ(W(u"%.3s", static_cast<const char16_t*>(unterminated)), u"abc");
  EXPECT_EQ(W(u"%s|%S|%s", nullWide, nullNarrow, nullptr), u"(null)|(null)|(null)");
  // The placeholder is treated like ordinary text: precision 3 cuts it to "(nu", and width 8 puts
  // two spaces before its six units.
  EXPECT_EQ(W(u"%.3s|%8s", nullWide, nullWide), u"(nu|  (null)");
  EXPECT_EQ(W(u"%s", std::u16string(u"std")), u"std");
  EXPECT_EQ(W(u"%S", std::string("std")), u"std");
}

TEST(Format, StringsInNarrowFormat) {
  const char* nullNarrow = nullptr;
  EXPECT_EQ(N("%s|%hs", "abc", "def"), "abc|def");
  EXPECT_EQ(N("%S|%ls|%ws", u"caf\u00E9", u"\u20AC", u"w"), "caf\xE9|\x80|w");
  EXPECT_EQ(N("%.2s|%4s", "abcdef", "ab"), "ab|  ab");
  // Each of these characters takes one byte in Windows-1252, so precision 3 yields three bytes.
  EXPECT_EQ(N("%.3S", u"\u00E9\u00E9\u00E9\u00E9"), "\xE9\xE9\xE9");
  EXPECT_EQ(N("%s|%S", nullNarrow, nullptr), "(null)|(null)");
}

TEST(Format, NonBmpTextPassesThrough) {
  // Four UTF-16 units: a, the two surrogates and b. Width 6 therefore adds two spaces, and
  // precision 3 keeps the a and the whole pair.
  const char16_t* smile = u"a\U0001F600b";
  EXPECT_EQ(W(u"<%s>", smile), u"<a\U0001F600b>");
  // Width and precision count UTF-16 code units, as on Windows.
  EXPECT_EQ(W(u"%6s", smile), u"  a\U0001F600b");
  EXPECT_EQ(W(u"%.3s", smile), u"a\U0001F600");
  // Each %c writes its surrogate half unchanged, so two neighbouring conversions join into one
  // valid character.
  EXPECT_EQ(W(u"%c%c", 0xD83D, 0xDE00), u"\U0001F600");
  // Literal text around the conversions keeps its surrogate pairs too.
  EXPECT_EQ(W(u"\U00010348%d\U00010348", 1), u"\U00010348" u"1" u"\U00010348");
}

TEST(Format, Pointers) {
  int object = 0;
  // Made from a number to get a known text. The address is never read through, only printed.
  const void* p = reinterpret_cast<const void*>(uintptr_t{0x1234ABCD});
  EXPECT_EQ(W(u"%p", p), u"000000001234ABCD");
  // Unlike %s, %p has no "(null)" text: a null pointer prints as sixteen zeros, the same fixed
  // width of uppercase digits without 0x as other pointers.
  EXPECT_EQ(W(u"%p", nullptr), u"0000000000000000");
  EXPECT_EQ(W(u"[%20p]", p), u"[    000000001234ABCD]");
  EXPECT_EQ(W(u"[%-18p]", p), u"[000000001234ABCD  ]");
  EXPECT_EQ(N("%p", p), "000000001234ABCD");
  // A string's address is a pointer as well.
  const char16_t* text = u"t";
  EXPECT_EQ(W(u"%p", text).size(), 16u);
  // A real address differs from run to run, so only its length is checked here, and below that it
  // is not null.
  EXPECT_EQ(W(u"%p", &object).size(), 16u);
  EXPECT_NE(W(u"%p", &object), u"0000000000000000");
}

// Star arguments are taken from the same list in order: width, then precision, then the value. In
// "%s%0*ld" the string uses argument 1, so the star takes 4 and the number is 12.
TEST(Format, StarWidthAndPrecision) {
  EXPECT_EQ(W(u"[%*d]", 5, 42), u"[   42]");
  EXPECT_EQ(W(u"[%-*d]", 5, 42), u"[42   ]");
  EXPECT_EQ(W(u"[%*d]", -5, 42), u"[42   ]");  // a negative width left-justifies
  EXPECT_EQ(W(u"[%0*ld]", 3, 1), u"[001]");
  EXPECT_EQ(W(u"%s%0*ld", u"n", 4, 12), u"n0012");
  EXPECT_EQ(W(u"%.*f", 2, 2.5), u"2.50");
  EXPECT_EQ(W(u"%.*f", -1, 2.5), u"2.500000");  // a negative precision counts as none
  EXPECT_EQ(W(u"[%*.*s]", 6, 2, u"abcdef"), u"[    ab]");
  EXPECT_EQ(W(u"%.*d", 4, 7), u"0007");
  EXPECT_EQ(W(u"[%*d]", DWORD{3}, 1), u"[  1]");
}

TEST(Format, WidthsAndPrecisionsBeyondTheFieldLimitFail) {
  // The literals below are this limit and the limit plus one. If the constant changes, the build
  // stops here instead of the cases quietly testing other values.
  static_assert(plat::fmt::kFormatMaxField == 1048576);
  const std::vector<std::function<void()>> hostile = {
      [] { W(u"%1048577d", 1); },
      [] { W(u"%.1048577d", 1); },
      [] { W(u"%.1048577f", 1.0); },
      [] { W(u"%1048577s", u"x"); },
      [] { W(u"%1048577c", u'x'); },
      [] { W(u"%*d", 1048577, 1); },
      [] { W(u"%*d", -1048577, 1); },  // a negative width counts by its size
      [] { W(u"%.*x", 1048577, 1); },
      [] { W(u"%*.*f", 1, 1048577, 1.0); },
      [] { N("%1048577d", 1); },
      [] { N("%.*d", 1048577, 1); },
  };
  // The index names the failing case, as the lambdas have no text of their own to print.
  for (size_t k = 0; k < hostile.size(); ++k) EXPECT_THROW(hostile[k](), FormatError) << "case " << k;
  EXPECT_EQ(ErrorOf([] { W(u"%1048577d", 1); }),
            "format conversion %1048577d has a width beyond the limit of 1048576 code units");

  // The limit itself is allowed, and a string's precision only cuts the text.
  EXPECT_EQ(W(u"%1048576d", 7).size(), 1048576u);
  EXPECT_EQ(W(u"[%.*s]", 100000000, u"ab"), u"[ab]");
}

TEST(Format, OutputBeyondTheCallersLimitFails) {
  // Fixes the total output at 8 units. Rows without arguments pass an empty vector's data() with a
  // count of 0, so that pointer must not be read.
  const auto limited = [](const char16_t* format, const std::vector<Arg>& args) {
    return FormatW(format, args.data(), args.size(), u'.', 8);
  };
  // The limit applies to what is produced, not to the format or the numbers in it: "1234567%%" has
  // nine units but writes eight, and a string precision of 100 passes because "ab" has two. The
  // pieces are added up, so "abc%6d" fails with 3 + 6 = 9, and %f of 1e10 needs 11 + 1 + 6 = 18.
  const struct {
    const char16_t* format;
    std::vector<Arg> args;
    const char16_t* expected;  // nullptr: the format fails
  } cases[] = {
      {u"%8d", {I32(1)}, u"       1"},
      {u"abcdefgh", {}, u"abcdefgh"},
      {u"1234567%%", {}, u"1234567%"},
      {u"%.*s", {I32(100), MakeArg(u"ab")}, u"ab"},
      {u"%.6f", {MakeArg(1.5)}, u"1.500000"},
      {u"%9d", {I32(1)}, nullptr},
      {u"%*d", {I32(9), I32(1)}, nullptr},
      {u"%.9d", {I32(1)}, nullptr},
      {u"%.9f", {MakeArg(1.0)}, nullptr},
      {u"abcdefghi", {}, nullptr},
      {u"12345678%%", {}, nullptr},
      {u"abc%6d", {I32(1)}, nullptr},
      {u"%s", {MakeArg(u"123456789")}, nullptr},
      {u"%f", {MakeArg(1e10)}, nullptr},
  };
  for (const auto& c : cases) {
    if (c.expected)
      EXPECT_EQ(limited(c.format, c.args), c.expected) << plat::ToUtf8(c.format);
    else
      EXPECT_THROW(limited(c.format, c.args), FormatError) << plat::ToUtf8(c.format);
  }
  const Arg one = I32(1);
  EXPECT_THROW(FormatA("%9d", &one, 1, '.', 8), FormatError);
  EXPECT_EQ(FormatA("%8d", &one, 1, '.', 8), "       1");
}

TEST(Format, PercentAndLiteralText) {
  EXPECT_EQ(W(u"100%%"), u"100%");
  // %% uses up no argument, so the 5 goes to the second conversion and the d after %% is plain
  // text.
  EXPECT_EQ(W(u"%%d %d", 5), u"%d 5");
  EXPECT_EQ(W(u""), u"");
  EXPECT_EQ(W(u"no conversions"), u"no conversions");
  EXPECT_EQ(N("%d%%", 50), "50%");
}

TEST(Format, ExtraArgumentsAreIgnored) {
  // Surplus arguments are not checked for type either; only a missing argument is an error.
  EXPECT_EQ(W(u"%d", 1, 2, u"three"), u"1");
  EXPECT_EQ(W(u"plain", 1.5), u"plain");
}

// Messages count arguments from 1 and include those used by stars, so "%*d" given only a width
// lacks argument 2. The conversion is quoted as written, with flags, width and precision but
// without the text around it.
TEST(Format, TypeMismatchesThrowWithArgumentAndConversion) {
  const int64_t big = 5;
  EXPECT_EQ(ErrorOf([&] { W(u"%s %d", u"x", big); }), "format argument 2 for %d is a 64-bit integer");
  EXPECT_EQ(ErrorOf([&] { W(u"%lu", uint64_t{1}); }), "format argument 1 for %lu is a 64-bit integer");
  // The type decides, not the value: 1 would fit in 32 bits, but size_t is a 64-bit argument and
  // needs a size such as %Ix or %zx.
  EXPECT_EQ(ErrorOf([&] { W(u"%5.2x", size_t{1}); }), "format argument 1 for %5.2x is a 64-bit integer");
  EXPECT_EQ(ErrorOf([&] { W(u"%d", 2.5); }), "format argument 1 for %d is a floating-point number");
  EXPECT_EQ(ErrorOf([&] { W(u"%d", u"text"); }), "format argument 1 for %d is a wide string");
  EXPECT_EQ(ErrorOf([&] { W(u"%s", 7); }), "format argument 1 for %s is a 32-bit integer");
  EXPECT_EQ(ErrorOf([&] { W(u"%f", 7); }), "format argument 1 for %f is a 32-bit integer");
  EXPECT_EQ(ErrorOf([&] { W(u"%.2f", int64_t{7}); }), "format argument 1 for %.2f is a 64-bit integer");
  EXPECT_EQ(ErrorOf([&] { W(u"%d %d", 1); }), "format argument 2 for %d is missing");
  // Recognised but refused, with a message different from that of an unknown letter such as %q. In
  // standard printf %n writes through a pointer argument.
  EXPECT_EQ(ErrorOf([&] { W(u"%n", 1); }), "format conversion %n is not supported");
  EXPECT_EQ(ErrorOf([&] { W(u"[%*d]", 2.0, 1); }),
            "format argument 1 for the width of %*d is a floating-point number");
  EXPECT_EQ(ErrorOf([&] { W(u"[%*d]", 3); }), "format argument 2 for %*d is missing");
  EXPECT_EQ(ErrorOf([&] { W(u"%.*s", u"x"); }), "format argument 1 for the precision of %.*s is a wide string");
}

TEST(Format, StringAndCharacterWidthMismatchesThrow) {
  int object = 0;
  // A narrow string where a wide one belongs (and back) would print garbage on Windows.
  EXPECT_THROW(W(u"%s", "narrow"), FormatError);
  EXPECT_THROW(W(u"%S", u"wide"), FormatError);
  EXPECT_THROW(W(u"%hs", u"wide"), FormatError);
  EXPECT_THROW(N("%s", u"wide"), FormatError);
  EXPECT_THROW(N("%ls", "narrow"), FormatError);
  // An address of another type is accepted by %p but not as text, so an Arg has to keep strings
  // apart from other pointers.
  EXPECT_THROW(W(u"%s", &object), FormatError);  // a pointer that is not a string
  EXPECT_THROW(W(u"%c", 1.0), FormatError);
  EXPECT_THROW(W(u"%c", int64_t{65}), FormatError);
  EXPECT_THROW(W(u"%c", u"s"), FormatError);
  EXPECT_THROW(W(u"%p", 5), FormatError);
  EXPECT_THROW(W(u"%p", 5.0), FormatError);
  EXPECT_THROW(N("%d", int64_t{1}), FormatError);
}

TEST(Format, MalformedFormatsThrow) {
  // Three kinds of error: formats that end inside a conversion, letters that are unknown, and
  // sizes that do not go with their letter, such as %Ld or %hf.
  for (const char16_t* f : {u"abc%", u"%5", u"%-", u"%l", u"%I64", u"%.", u"%q", u"%k", u"%Z", u"%y",
                            u"%Ld", u"%hf", u"%lls", u"%hhc", u"%I64s", u"%zf", u"%\u00E9"}) {
    // Two arguments are supplied so that a missing one cannot be the reason for the exception.
    const Arg a[] = {I32(1), I32(2)};
    EXPECT_THROW(FormatW(f, a, 2, u'.'), FormatError) << plat::ToUtf8(f);
  }
  // A null format is reported as an error like the others instead of being read.
  EXPECT_THROW(FormatW(nullptr, nullptr, 0, u'.'), FormatError);
  EXPECT_THROW(FormatA("%", nullptr, 0, '.'), FormatError);
  EXPECT_EQ(ErrorOf([] { W(u"ab%"); }), "format ends inside the conversion %");
  EXPECT_EQ(ErrorOf([] { W(u"%q", 1); }), "unknown format conversion %q");
}

TEST(Format, CStringFormatUsesTheChecks) {
  CString s;
  s.Format(u"%s=%I64d (%lu)", u"size", int64_t{1} << 40, DWORD{7});
  EXPECT_EQ(s, u"size=1099511627776 (7)");
  // 2.25 lies exactly between 2.2 and 2.3 and rounds to the even digit; width 5 then adds two
  // spaces. The text already in s stays in front.
  s.AppendFormat(u"[%5.1f]", 2.25);
  EXPECT_EQ(s, u"size=1099511627776 (7)[  2.2]");
  // Only the exception is checked here; what s holds afterwards is left open.
  EXPECT_THROW(s.Format(u"%d", int64_t{1}), FormatError);
  CStringA a;
  a.Format("%s-%S", "n", u"w");
  EXPECT_EQ(a, "n-w");
}

}  // namespace
