#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "NLSTestSupport.h"
#include "StreamTestSupport.h"
#include "base/RKMemFile.h"
#include "base/VXDateTime.h"
#include "base/VXNLS.h"
#include "win32/OleDateTime.h"

namespace {

using D = VXDateTime;

std::string ShowDateTime(const COleDateTime& dt) {
  if (dt.GetStatus() != COleDateTime::valid) return "invalid";
  char b[32];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", dt.GetYear(), dt.GetMonth(), dt.GetDay(), dt.GetHour(),
                dt.GetMinute(), dt.GetSecond());
  return b;
}

class VXDateTimeTest : public ::testing::Test {
 protected:
  nlstest::ScopedUserLocale m_locale{"en_US.UTF-8"};
};

TEST_F(VXDateTimeTest, NewValueIsEmpty) {
  const VXDateTime v;
  EXPECT_EQ(v.Data().flags, static_cast<DWORD>(D::DTEmpty));
  EXPECT_EQ(v.Data().year, 0);
  EXPECT_EQ(v.Data().value, 0.0);
  EXPECT_TRUE(v.Data().period.IsEmpty());
  EXPECT_EQ(v.ToString(), CString());
  COleDateTime dt;
  EXPECT_FALSE(v.GetDate(dt));
  EXPECT_FALSE(v.GetDateTime(dt));
  EXPECT_FALSE(v.GetTime(dt));
  EXPECT_EQ(dt.GetStatus(), COleDateTime::invalid);
  EXPECT_FALSE(v.IsApproximate());
}

TEST_F(VXDateTimeTest, QuarterAndHalfOfEveryMonth) {
  const BYTE quarter[12] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
  for (BYTE m = 1; m <= 12; ++m) {
    VXDateTime v;
    v.SetDate(2021, m, 1);
    EXPECT_EQ(v.Data().quarter, quarter[m - 1]) << int(m);
    EXPECT_EQ(v.Data().half, m <= 6 ? 1 : 2) << int(m);
  }
}

TEST_F(VXDateTimeTest, SetDate) {
  VXDateTime v;
  v.SetDate(2021, 7, 4);
  EXPECT_EQ(v.Data().flags, 0xFB0u);
  EXPECT_EQ(v.Data().quarter, 3);
  EXPECT_EQ(v.Data().half, 2);
  EXPECT_EQ(v.Data().century, 21);
  EXPECT_EQ(v.Data().week, 26);
  EXPECT_DOUBLE_EQ(v.Data().value, COleDateTime(2021, 7, 4, 0, 0, 0).m_dt);
  EXPECT_EQ(v.ToString(), CString(u"7/4/2021"));
  COleDateTime dt;
  ASSERT_TRUE(v.GetDate(dt));
  EXPECT_EQ(ShowDateTime(dt), "2021-07-04 00:00:00");

  // Out-of-range numbers are corrected for the fields; the value stays 0.
  v.SetDate(2021, 13, 40);
  EXPECT_EQ(v.Data().month, 12);
  EXPECT_EQ(v.Data().day, 31);
  EXPECT_EQ(v.Data().quarter, 4);
  EXPECT_EQ(v.Data().value, 0.0);
  EXPECT_EQ(v.Data().week, 0);
  v.SetDate(2021, 0, 0);
  EXPECT_EQ(v.Data().month, 1);
  EXPECT_EQ(v.Data().day, 1);
  EXPECT_EQ(v.Data().value, 0.0);
  v.SetDate(2000, 1, 1);
  EXPECT_EQ(v.Data().century, 20);
}

TEST_F(VXDateTimeTest, SetDateTimeWithNumbers) {
  VXDateTime v;
  v.SetDateTime(2021, 3, 4, 17, 5, 9, 25, true);
  EXPECT_EQ(v.Data().flags, 0x40FBEu);
  EXPECT_TRUE(v.IsApproximate());
  EXPECT_EQ(v.Data().fraction, 25);  // stored, though DTFraction is not set
  EXPECT_EQ(v.Data().week, 9);
  EXPECT_DOUBLE_EQ(v.Data().value, COleDateTime(2021, 3, 4, 17, 5, 9).m_dt);
  EXPECT_EQ(v.ToString(), CString(u"3/4/2021 5:05:09 PM"));
  v.Data().flags |= D::DTFraction;
  EXPECT_EQ(v.ToString(), CString(u"3/4/2021 5:05:09 PM.25"));

  v.SetDateTime(2021, 3, 4, 17, 5, 9);
  EXPECT_EQ(v.Data().flags, 0xFBEu);
  EXPECT_FALSE(v.IsApproximate());
  // A time that does not exist leaves no value and no week.
  v.SetDateTime(2021, 3, 4, 24, 0, 0);
  EXPECT_EQ(v.Data().value, 0.0);
  EXPECT_EQ(v.Data().week, 0);
}

TEST_F(VXDateTimeTest, SetTimeWithNumbers) {
  VXDateTime v;
  v.SetTime(17, 5, 9, 3, true);
  EXPECT_EQ(v.Data().flags, 0x4000Eu);
  EXPECT_TRUE(v.IsApproximate());
  EXPECT_DOUBLE_EQ(v.Data().value, (17 * 3600 + 5 * 60 + 9) / 86400.0);
  EXPECT_EQ(v.ToString(), CString(u"5:05:09 PM"));
  v.Data().flags |= D::DTFraction;
  EXPECT_EQ(v.ToString(), CString(u"5:05:09 PM.3"));
  COleDateTime dt;
  ASSERT_TRUE(v.GetTime(dt));
  EXPECT_EQ(ShowDateTime(dt), "1899-12-30 17:05:09");
  v.SetTime(25, 0, 0);
  EXPECT_EQ(v.Data().value, 0.0);
  EXPECT_FALSE(v.GetTime(dt));
}

TEST_F(VXDateTimeTest, SetFromCOleDateTime) {
  const COleDateTime src(2021, 3, 4, 17, 5, 9);
  VXDateTime v;
  ASSERT_TRUE(v.SetDateTime(src, true));
  EXPECT_EQ(v.Data().flags, 0x40FBEu);
  EXPECT_TRUE(v.IsApproximate());
  EXPECT_EQ(v.Data().hour, 17);
  EXPECT_EQ(v.Data().minute, 5);
  EXPECT_EQ(v.Data().second, 9);
  EXPECT_EQ(v.Data().quarter, 1);
  EXPECT_EQ(v.Data().week, 9);
  EXPECT_EQ(v.Data().value, src.m_dt);

  ASSERT_TRUE(v.SetDate(src));
  EXPECT_EQ(v.Data().flags, 0xFB0u);
  EXPECT_EQ(v.Data().hour, 0);
  EXPECT_EQ(v.Data().value, src.m_dt);  // the time of day stays in the value
  EXPECT_EQ(v.ToString(), CString(u"3/4/2021"));

  ASSERT_TRUE(v.SetTime(src, true));
  EXPECT_EQ(v.Data().flags, 0x4000Eu);
  EXPECT_EQ(v.Data().year, 0);
  EXPECT_EQ(v.Data().month, 0);
  EXPECT_EQ(v.Data().century, 21);  // kept
  EXPECT_EQ(v.Data().value, src.m_dt);
  EXPECT_EQ(v.ToString(), CString(u"5:05:09 PM"));

  COleDateTime bad;
  bad.SetStatus(COleDateTime::invalid);
  EXPECT_FALSE(v.SetDateTime(bad));
  EXPECT_EQ(v.Data().flags, static_cast<DWORD>(D::DTEmpty));
  EXPECT_EQ(v.ToString(), CString());
  bad.SetStatus(COleDateTime::null);
  EXPECT_FALSE(v.SetDate(bad));
  EXPECT_FALSE(v.SetTime(bad));
  EXPECT_EQ(v.Data().flags, static_cast<DWORD>(D::DTEmpty));
}

TEST_F(VXDateTimeTest, PartialValues) {
  VXDateTime v;
  COleDateTime dt;

  v.SetYear(2021);
  EXPECT_FALSE(v.GetDate(dt));  // no month and day
  ASSERT_TRUE(v.GetDateTime(dt));
  EXPECT_EQ(ShowDateTime(dt), "2021-01-01 00:00:00");
  EXPECT_EQ(v.ToString(), CString(u"2021"));

  v.SetMonthYear(0, 2021);
  EXPECT_EQ(v.Data().month, 1);
  EXPECT_EQ(v.ToString(), CString(u"1 2021"));
  v.SetMonthYear(13, 2021);
  EXPECT_EQ(v.Data().month, 12);
  ASSERT_TRUE(v.GetDateTime(dt));
  EXPECT_EQ(ShowDateTime(dt), "2021-12-01 00:00:00");
  EXPECT_FALSE(v.GetDate(dt));

  v.SetCentury(20);
  ASSERT_TRUE(v.GetDate(dt));
  EXPECT_EQ(ShowDateTime(dt), "2000-01-01 00:00:00");
  ASSERT_TRUE(v.GetDateTime(dt));
  EXPECT_EQ(ShowDateTime(dt), "2000-01-01 00:00:00");
  EXPECT_EQ(v.ToString(), CString(u"20th century"));
  v.SetCentury(100000000);  // far out of reach of a date, and no overflow
  EXPECT_FALSE(v.GetDate(dt));
  EXPECT_FALSE(v.GetDateTime(dt));

  v.SetPeriod(u"Summer 1968");
  EXPECT_EQ(v.ToString(), CString(u"Summer 1968"));
  EXPECT_FALSE(v.GetDate(dt));
  ASSERT_TRUE(v.GetDateTime(dt));  // neither year nor century: 1970-01-01
  EXPECT_EQ(ShowDateTime(dt), "1970-01-01 00:00:00");

  v.SetYear(-500);  // before Christ, signed
  EXPECT_EQ(v.ToString(), CString(u"-500"));
}

TEST_F(VXDateTimeTest, EnglishOrdinals) {
  const struct {
    LONG n;
    const char16_t* text;
  } cases[] = {
      {1, u"1st century"},   {2, u"2nd century"},   {3, u"3rd century"},     {4, u"4th century"},
      {11, u"11th century"}, {12, u"12th century"}, {13, u"13th century"},   {20, u"20th century"},
      {21, u"21st century"}, {22, u"22nd century"}, {23, u"23rd century"},   {101, u"101st century"},
      {111, u"111th century"}, {112, u"112th century"}, {113, u"113th century"}, {0, u"0th century"},
  };
  for (const auto& c : cases) {
    VXDateTime v;
    v.SetCentury(c.n);
    EXPECT_EQ(v.ToString(), CString(c.text)) << c.n;
  }
  const char16_t* quarters[] = {u"1st 2021", u"2nd 2021", u"3rd 2021", u"4th 2021"};
  for (BYTE q = 1; q <= 4; ++q) {
    VXDateTime v;
    v.Data().flags = D::DTQuarter | D::DTYear;
    v.Data().quarter = q;
    v.Data().year = 2021;
    EXPECT_EQ(v.ToString(), CString(quarters[q - 1]));
  }
}

TEST_F(VXDateTimeTest, TextsOfTheOtherRows) {
  VXDateTime v;
  v.Data().year = 2021;
  v.Data().week = 9;
  v.Data().half = 1;
  v.Data().flags = D::DTWeek | D::DTYear;
  EXPECT_EQ(v.ToString(), CString(u"CW 9 2021"));
  v.Data().flags = D::DTHalf | D::DTYear;
  EXPECT_EQ(v.ToString(), CString(u"1st half of 2021"));
  v.Data().half = 2;
  EXPECT_EQ(v.ToString(), CString(u"2nd half of 2021"));
  v.Data().flags = D::DTHour;
  v.Data().hour = 7;
  EXPECT_EQ(v.ToString(), CString(u"07"));
  v.Data().flags = D::DTHour | D::DTMinute;
  v.Data().minute = 30;
  EXPECT_EQ(v.ToString(), CString(u"7:30:00 AM"));
  v.Data().flags = D::DTSecond;
  EXPECT_EQ(v.ToString(), CString());
}

TEST_F(VXDateTimeTest, ApproximateIsOneBit) {
  VXDateTime v;
  v.SetTime(1, 2, 3, 0, true);
  EXPECT_TRUE(v.IsApproximate());
  EXPECT_EQ(v.Data().flags & D::DTApproximate, static_cast<DWORD>(D::DTApproximate));
  v.Data().flags &= ~static_cast<DWORD>(D::DTApproximate);
  EXPECT_FALSE(v.IsApproximate());
  v.Data().flags |= 0x20000;  // not the mark
  EXPECT_FALSE(v.IsApproximate());
}

// ---- ordering -------------------------------------------------------------------

std::vector<VXDateTime> Samples() {
  std::vector<VXDateTime> s;
  auto add = [&s](auto&& set) {
    VXDateTime v;
    set(v);
    s.push_back(v);
  };
  add([](VXDateTime& v) { v.SetDateTime(2021, 3, 4, 17, 5, 9); });
  add([](VXDateTime& v) { v.SetDateTime(1999, 1, 1, 0, 0, 0, 0, true); });
  add([](VXDateTime& v) { v.SetDateTime(2021, 3, 4, 8, 0, 0); });
  add([](VXDateTime& v) { v.SetDate(2021, 3, 4); });
  add([](VXDateTime& v) { v.SetDate(1990, 5, 6); });
  add([](VXDateTime& v) { v.SetDate(2030, 13, 40); });  // no value
  add([](VXDateTime& v) { v.SetTime(23, 0, 0); });
  add([](VXDateTime& v) { v.SetTime(1, 0, 0, 0, true); });
  add([](VXDateTime& v) { v.SetMonthYear(3, 2021); });
  add([](VXDateTime& v) { v.SetMonthYear(1, 2022); });
  add([](VXDateTime& v) { v.SetMonthYear(12, 2021); });
  add([](VXDateTime& v) { v.SetYear(2021); });
  add([](VXDateTime& v) { v.SetYear(1800); });
  add([](VXDateTime& v) { v.SetCentury(21); });
  add([](VXDateTime& v) { v.SetCentury(19); });
  add([](VXDateTime& v) { v.SetPeriod(u"Summer 1968"); });
  add([](VXDateTime& v) { v.SetPeriod(u"autumn 1970"); });
  add([](VXDateTime&) {});  // empty
  add([](VXDateTime& v) {
    v.Data().flags = D::DTHour;
    v.Data().hour = 5;
  });
  add([](VXDateTime& v) {
    v.Data().flags = D::DTHour;
    v.Data().hour = 3;
  });
  return s;
}

TEST_F(VXDateTimeTest, OrderIsAStrictWeakOrdering) {
  testsupport::CrtLocaleGuard collate(u"en-US");
  const std::vector<VXDateTime> s = Samples();
  const size_t n = s.size();
  auto equiv = [&](size_t a, size_t b) { return !(s[a] < s[b]) && !(s[b] < s[a]); };
  for (size_t a = 0; a < n; ++a) {
    EXPECT_FALSE(s[a] < s[a]) << a;
    const VXDateTime copy(s[a]);  // a copy is equivalent, wherever it lives
    EXPECT_FALSE(copy < s[a]) << a;
    EXPECT_FALSE(s[a] < copy) << a;
    for (size_t b = 0; b < n; ++b) {
      if (s[a] < s[b]) {
        EXPECT_FALSE(s[b] < s[a]) << a << " " << b;
      }
      for (size_t c = 0; c < n; ++c) {
        if (s[a] < s[b] && s[b] < s[c]) {
          EXPECT_TRUE(s[a] < s[c]) << a << " " << b << " " << c;
        }
        if (equiv(a, b) && equiv(b, c)) {
          EXPECT_TRUE(equiv(a, c)) << a << " " << b << " " << c;
        }
      }
    }
  }
}

TEST_F(VXDateTimeTest, OrderByKindThenValue) {
  testsupport::CrtLocaleGuard collate(u"en-US");
  std::vector<VXDateTime> s = Samples();
  std::reverse(s.begin(), s.end());
  std::sort(s.begin(), s.end());
  std::vector<CString> texts;
  for (const VXDateTime& v : s) texts.push_back(v.ToString());
  const std::vector<CString> expected = {
      u"1/1/1999 12:00:00 AM", u"3/4/2021 8:00:00 AM", u"3/4/2021 5:05:09 PM",  // dates and times
      u"12/31/2030",  // the date set from 2030-13-40: no value, so first of the dates
      u"5/6/1990", u"3/4/2021",                // dates
      u"1:00:00 AM", u"11:00:00 PM",           // times
      u"3 2021", u"12 2021", u"1 2022",        // months of a year
      u"1800", u"2021",                        // years
      u"19th century", u"21st century",        // centuries
      u"autumn 1970", u"Summer 1968",          // periods, by collation
      u"03", u"05", u"",                       // no kind: by their fields
  };
  EXPECT_EQ(texts, expected);
}

// ---- stream form ----------------------------------------------------------------

TEST_F(VXDateTimeTest, StreamBytes) {
  VXDateTime v;
  v.SetDate(2021, 7, 4);
  CRKMemFile f;
  f.Create(u"", false, 0, 0);
  f << v;
  EXPECT_EQ(streamtest::Hex(streamtest::Contents(f)),
            "01 00 B0 0F 00 00 00 00 00 00 04 1A 07 03 02 E5 07 00 00 15 00 00 00 FF FF FF FF 00 00 00 00");

  VXDateTime p;
  p.SetPeriod(u"Ab");
  CRKMemFile g;
  g.Create(u"", false, 0, 0);
  g << p;
  EXPECT_EQ(streamtest::Hex(streamtest::Contents(g)),
            "01 00 00 08 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 FF FF FF FF 02 00 00 00 41 00 62 00");
}

TEST_F(VXDateTimeTest, StreamRoundTripKeepsEveryFieldButTheValue) {
  VXDateTime v;
  v.SetDateTime(2021, 3, 4, 17, 5, 9, 25, true);
  v.Data().period = u"about then \u00e9";
  v.Data().century = -7;
  v.Data().year = -650;
  CRKMemFile f;
  f.Create(u"", false, 0, 0);
  f << v;
  f.Rewind();
  VXDateTime back;
  back.Data().value = 42.5;
  f >> back;
  const D::SData& a = v.Data();
  const D::SData& b = back.Data();
  EXPECT_EQ(b.flags, a.flags);
  EXPECT_EQ(b.fraction, a.fraction);
  EXPECT_EQ(b.second, a.second);
  EXPECT_EQ(b.minute, a.minute);
  EXPECT_EQ(b.hour, a.hour);
  EXPECT_EQ(b.day, a.day);
  EXPECT_EQ(b.month, a.month);
  EXPECT_EQ(b.week, a.week);
  EXPECT_EQ(b.quarter, a.quarter);
  EXPECT_EQ(b.half, a.half);
  EXPECT_EQ(b.year, a.year);
  EXPECT_EQ(b.century, a.century);
  EXPECT_EQ(b.period, a.period);
  EXPECT_EQ(b.value, 42.5);  // not stored
  EXPECT_TRUE(back.IsApproximate());
}

TEST_F(VXDateTimeTest, StreamReaderTakesTheOlderStringForm) {
  streamtest::Bytes bytes = {0x01, 0x00, 0x00, 0x08, 0x00, 0x00};
  bytes.resize(23, 0);
  const streamtest::Bytes text = {0x03, 0x00, 0x00, 0x00, 'A', 'B', 'C'};
  bytes.insert(bytes.end(), text.begin(), text.end());
  CRKMemFile f;
  streamtest::Fill(f, bytes);
  VXDateTime v;
  f >> v;
  EXPECT_EQ(v.Data().flags, static_cast<DWORD>(D::DTPeriod));
  EXPECT_EQ(v.Data().period, CString(u"ABC"));
}

TEST_F(VXDateTimeTest, TruncatedStreamLeavesTheValue) {
  streamtest::Bytes bytes = {0x01, 0x00, 0x00, 0x02, 0x00, 0x00};
  CRKMemFile f;
  streamtest::Fill(f, bytes);
  VXDateTime v;
  v.SetYear(1999);
  EXPECT_EQ(streamtest::ThrownCode([&] { f >> v; }), static_cast<DWORD>(RKERR_FILE_READ));
  EXPECT_EQ(v.Data().year, 1999);
  EXPECT_EQ(v.Data().flags, static_cast<DWORD>(D::DTYear));
}

}  // namespace
