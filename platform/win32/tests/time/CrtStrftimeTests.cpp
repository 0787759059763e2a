#include <gtest/gtest.h>

#include <cerrno>

#include "testsupport/ScopedEnv.h"
#include "win32/CrtStrftime.h"
#include "win32/TextConv.h"
#include "win32/WinString.h"

namespace {

// 2021-03-04 17:05:09, a Thursday, day 63 of the year.
struct tm Sample() {
  struct tm t {};
  t.tm_year = 121;
  t.tm_mon = 2;
  t.tm_mday = 4;
  t.tm_hour = 17;
  t.tm_min = 5;
  t.tm_sec = 9;
  t.tm_wday = 4;
  t.tm_yday = 62;
  return t;
}

CString Strftime(const char16_t* format, const struct tm& t, size_t size = 256) {
  char16_t buffer[512] = {u'x'};
  const size_t n = wcsftime(buffer, size, format, &t);
  EXPECT_EQ(n, CString(buffer).GetLength()) << CString(format);
  return CString(buffer);
}

TEST(CrtStrftime, ConversionsInTheCLocale) {
  testsupport::CrtLocaleGuard guard;
  const struct tm t = Sample();
  const struct {
    const char16_t* format;
    const char16_t* expected;
  } cases[] = {
      {u"%Y-%m-%d %H:%M:%S", u"2021-03-04 17:05:09"},
      {u"%#d.%#m.%y", u"4.3.21"},
      {u"%#H:%#M:%#S", u"17:5:9"},
      {u"%I %#I %p", u"05 5 PM"},
      {u"%A %a %B %b", u"Thursday Thu March Mar"},
      {u"%j %#j", u"063 63"},
      {u"%U %W %w", u"09 09 4"},
      {u"%x %X", u"03/04/21 17:05:09"},
      {u"%c", u"03/04/21 17:05:09"},
      {u"100%% done", u"100% done"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(Strftime(c.format, t), c.expected) << CString(c.format);
}

TEST(CrtStrftime, MidnightAndNoonOnTheTwelveHourClock) {
  testsupport::CrtLocaleGuard guard;
  struct tm t = Sample();
  t.tm_hour = 0;
  EXPECT_EQ(Strftime(u"%I %p", t), u"12 AM");
  t.tm_hour = 12;
  EXPECT_EQ(Strftime(u"%I %p", t), u"12 PM");
}

TEST(CrtStrftime, FailuresLeaveAnEmptyBuffer) {
  testsupport::CrtLocaleGuard guard;
  struct tm t = Sample();
  char16_t buffer[8] = {u'x'};
  // Too long for the buffer: the terminator must fit as well.
  EXPECT_EQ(wcsftime(buffer, 8, u"%Y-%m-%d", &t), 0u);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(wcsftime(buffer, 8, u"%Y-%m", &t), 7u);
  // An unknown conversion, a lone % and a field out of range.
  errno = 0;
  EXPECT_EQ(wcsftime(buffer, 8, u"%Q", &t), 0u);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(wcsftime(buffer, 8, u"abc%", &t), 0u);
  t.tm_mon = 12;
  EXPECT_EQ(wcsftime(buffer, 8, u"%m", &t), 0u);
  EXPECT_EQ(buffer[0], 0);
  // A field that the format does not use is not checked.
  EXPECT_EQ(wcsftime(buffer, 8, u"%d", &t), 2u);
}

TEST(CrtStrftime, NamesFollowTheRunTimeLocale) {
  testsupport::CrtLocaleGuard guard(u"de-DE");
  ASSERT_TRUE(guard.ok());
  const struct tm t = Sample();
  EXPECT_EQ(Strftime(u"%A, %#d. %B %Y", t), u"Donnerstag, 4. M\u00e4rz 2021");
  EXPECT_EQ(Strftime(u"%x", t), u"04.03.2021");
}

// The user's locale (the empty name, from LC_ALL and LANG) and a
// Windows-style name give the names and forms of the locale they stand for.
TEST(CrtStrftime, NamesFollowTheUsersLocaleAndWindowsStyleNames) {
  {
    testsupport::CrtLocaleGuard probe(u"de-DE");
    if (!probe.ok()) GTEST_SKIP() << "no de-DE locale: the German names cannot be checked";
  }
  testsupport::ScopedUserLocale user("de_DE.UTF-8");
  const struct tm t = Sample();
  for (const char16_t* name : {u"", u"German_Germany.1252", u"deu", u"de-DE"}) {
    SCOPED_TRACE(plat::ToUtf8(name));
    testsupport::CrtLocaleGuard guard(name);
    ASSERT_TRUE(guard.ok());
    EXPECT_EQ(Strftime(u"%B %A", t), CString(u"M\u00e4rz Donnerstag"));
    EXPECT_EQ(Strftime(u"%x %X", t), CString(u"04.03.2021 17:05:09"));
  }
}

}  // namespace
