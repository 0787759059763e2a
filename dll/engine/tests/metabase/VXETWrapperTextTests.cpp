// The driver's texts: the tool's date and time forms, languages and
// character sets.
#include "engine/metabase/VXETWrapper.h"

#include <gtest/gtest.h>

#include "testsupport/ScopedEnv.h"
#include "win32/TextConv.h"

namespace {

TEST(VXETWrapperTextTest, ParseTimeReadsTheToolsTimeForms) {
  struct Case {
    const char16_t* text;
    bool ok;
    int hour, minute, second, fraction, zoneHours, zoneMinutes;
    bool hasZone;
  } cases[] = {
      {u"12:34:56.78+02:00", true, 12, 34, 56, 78, 2, 0, true},
      // Only a dot and two digits are skipped: the third digit hides the zone.
      {u"12:34:56.789+02:00", true, 12, 34, 56, 789, 0, 0, false},
      {u"12:34", true, 12, 34, 0, 0, 0, 0, false},
      {u"  12:34:56", true, 12, 34, 56, 0, 0, 0, false},
      {u"12:34:56Z", true, 12, 34, 56, 0, 0, 0, true},
      {u"12:34:56.50z", true, 12, 34, 56, 50, 0, 0, true},
      {u"23:59:59-05:30", true, 23, 59, 59, 0, -5, -30, true},
      {u"12:34:56+02", true, 12, 34, 56, 0, 0, 0, false},
      {u"12:3", false, 0, 0, 0, 0, 0, 0, false},
      {u"   12:3", false, 0, 0, 0, 0, 0, 0, false},
      {u"ab:cd:ef", false, 0, 0, 0, 0, 0, 0, false},
      {u"12:34:xx", false, 12, 34, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.text));
    int h = -1, m = -1, s = -1, f = -1, zh = -1, zm = -1;
    bool zone = true;
    EXPECT_EQ(VXETWrapper::ParseTime(c.text, h, m, s, f, zh, zm, zone), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(h, c.hour);
    EXPECT_EQ(m, c.minute);
    EXPECT_EQ(s, c.second);
    EXPECT_EQ(f, c.fraction);
    EXPECT_EQ(zh, c.zoneHours);
    EXPECT_EQ(zm, c.zoneMinutes);
    EXPECT_EQ(zone, c.hasZone);
  }
}

TEST(VXETWrapperTextTest, ParseDateTimeReadsDatesAsWrittenOrInLocalTime) {
  // UTC+1 without daylight time (the sign of these zone names is reversed).
  testsupport::ScopedEnv tz("TZ", "Etc/GMT-1");
  struct Case {
    const char16_t* text;
    bool toLocal;
    bool ok;
    int year, month, day, hour, minute, second, fraction;
    bool hasZone;
  } cases[] = {
      {u"2020:02:29 23:30:00-05:00", true, true, 2020, 3, 1, 5, 30, 0, 0, true},
      {u"2020:02:29 23:30:00-05:00", false, true, 2020, 2, 29, 23, 30, 0, 0, true},
      {u"2021:06:01 12:00:00Z", true, true, 2021, 6, 1, 13, 0, 0, 0, true},
      {u"2021:06:01 12:00:00.25+01:00", true, true, 2021, 6, 1, 12, 0, 0, 25, true},
      {u"2021:06:01 12:00:00", true, true, 2021, 6, 1, 12, 0, 0, 0, false},
      {u"2021:06:01", false, true, 2021, 6, 1, 0, 0, 0, 0, false},
      {u"2021:06:01 xx", false, true, 2021, 6, 1, 0, 0, 0, 0, false},
      {u"2021:02:30 10:00:00", false, false, 0, 0, 0, 0, 0, 0, 0, false},
      {u"2021:06", false, false, 0, 0, 0, 0, 0, 0, 0, false},
      {u"year:06:01 10:00", false, false, 0, 0, 0, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.text) + (c.toLocal ? " to local" : ""));
    COleDateTime result;
    int fraction = -1;
    bool zone = !c.hasZone;
    EXPECT_EQ(VXETWrapper::ParseDateTime(c.text, result, fraction, c.toLocal, &zone), c.ok);
    if (!c.ok) {
      EXPECT_NE(result.GetStatus(), COleDateTime::valid);
      continue;
    }
    EXPECT_EQ(result.GetYear(), c.year);
    EXPECT_EQ(result.GetMonth(), c.month);
    EXPECT_EQ(result.GetDay(), c.day);
    EXPECT_EQ(result.GetHour(), c.hour);
    EXPECT_EQ(result.GetMinute(), c.minute);
    EXPECT_EQ(result.GetSecond(), c.second);
    EXPECT_EQ(fraction, c.fraction);
    EXPECT_EQ(zone, c.hasZone);
  }
  COleDateTime time;
  int fraction = 0, zoneHours = 0, zoneMinutes = 0;
  bool zone = false;
  ASSERT_TRUE(VXETWrapper::ParseTime(u"10:15:30+02:30", time, fraction, true, &zone, &zoneHours, &zoneMinutes));
  EXPECT_TRUE(zone);
  EXPECT_EQ(zoneHours, 2);
  EXPECT_EQ(zoneMinutes, 30);
  EXPECT_EQ(time.GetHour(), 8);
  EXPECT_EQ(time.GetMinute(), 45);
  ASSERT_TRUE(VXETWrapper::ParseTime(u"10:15:30", time, fraction, false));
  EXPECT_EQ(time.GetYear(), 1899);
  EXPECT_EQ(time.GetHour(), 10);
  EXPECT_FALSE(VXETWrapper::ParseTime(u"10", time, fraction, false));
}

TEST(VXETWrapperTextTest, LanguageIdsCharacterSetsAndTheirConversion) {
  VXETWrapper driver(nullptr, nullptr);
  EXPECT_EQ(driver.ExecutablePath(), u"exiftool.exe");
  const struct {
    const char16_t* given;
    const char16_t* stored;
  } langs[] = {{u"EN-US", u"en"}, {u"en_us", u"en"}, {u"de-CH", u"de_ch"}, {u"fr", u"fr"}, {u"zh-Hans-CN", u"zh_hans_cn"}, {u"", u""}};
  for (const auto& l : langs) {
    EXPECT_TRUE(driver.SetLangID(l.given));
    EXPECT_EQ(driver.LangID(), l.stored) << plat::ToUtf8(l.given);
  }

  const struct {
    int value;
    const char16_t* name;
  } sets[] = {{0, nullptr},       {1, nullptr},           {10, u"utf8"},        {100, u"Latin"},
              {110, u"Latin2"},   {120, u"Cyrillic"},     {130, u"Greek"},      {140, u"Turkish"},
              {150, u"Hebrew"},   {160, u"Arabic"},       {170, u"Baltic"},     {180, u"Vietnam"},
              {190, u"Thai"},     {500, u"MacRoman"},     {510, u"MacLatin2"},  {520, u"MacCyrillic"},
              {530, u"MacGreek"}, {540, u"MacTurkish"},   {550, u"MacRomanian"}, {560, u"MacIceland"},
              {570, u"MacCroatian"}, {2, nullptr},        {11, nullptr},        {65001, nullptr}};
  for (const auto& s : sets) {
    LPCWSTR name = VXETWrapper::MapCharacterSet(static_cast<VXETWrapper::EMetabaseCodePage>(s.value));
    if (!s.name)
      EXPECT_EQ(name, nullptr) << s.value;
    else
      EXPECT_EQ(std::u16string(name ? name : u"(null)"), s.name) << s.value;
  }
  driver.SetCharSet(VXETWrapper::eCharSetIPTCRead, u"Latin");
  EXPECT_EQ(driver.CharSet(VXETWrapper::eCharSetIPTCRead), u"Latin");
  EXPECT_EQ(driver.CharSet(VXETWrapper::eCharSetIPTCWrite), u"");

  EXPECT_EQ(std::u16string(VXETWrapper::GetCharSetTag()), u"{VXETCHARSET}");
  EXPECT_EQ(VXETWrapper::GetFormattedETCharSetArg(), u"-charset\r\nExifTool={VXETCHARSET}\r\n");
  const struct {
    const char16_t* text;
    std::string bytes;
  } conversions[] = {
      {u"-charset\r\nExifTool={VXETCHARSET}\r\n", "-charset\r\nExifTool=UTF8\r\n"},
      {u"{VXETCHARSET}{VXETCHARSET}", "UTF8UTF8"},
      {u"caf\u00e9 \u65e5\u672c {VXETCHARSET", "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac {VXETCHARSET"},
      {u"\U0001F600", "\xf0\x9f\x98\x80"},
      {u"", ""},
  };
  for (const auto& c : conversions) EXPECT_EQ(VXETWrapper::ConvertCharSet(c.text), c.bytes);
  EXPECT_EQ(VXETWrapper::ConvertCharSet(nullptr), "");

  EXPECT_TRUE(VXETWrapper::IsASCIIPathName(u"C:\\photos\\a b.jpg"));
  EXPECT_FALSE(VXETWrapper::IsASCIIPathName(u"C:\\photos\\caf\u00e9.jpg"));
  EXPECT_EQ(VXETWrapper::GetSafePathName(u"C:\\photos\\caf\u00e9.jpg"), u"C:\\photos\\caf\u00e9.jpg");
}

}  // namespace
