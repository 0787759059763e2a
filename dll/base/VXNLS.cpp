#include "base/VXNLS.h"

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <cmath>
#include <cstdint>

#include "base/VXLI.h"
#include "win32/AtlTime.h"
#include "win32/Crt.h"
#include "win32/OleAuto.h"
#include "win32/TimeZone.h"

namespace {

// Calls fn and gives its result; anything it throws gives the fallback, since
// these readers and formatters answer every input without throwing.
template <typename T, typename Fn>
T NoThrow(T fallback, Fn&& fn) {
  try {
    return fn();
  } catch (...) {
    return fallback;
  }
}

bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Exactly two digits at text[pos]; pos moves past them.
bool TwoDigits(const CString& text, int& pos, int& value) {
  if (pos + 2 > text.GetLength() || !IsAsciiDigit(text[pos]) || !IsAsciiDigit(text[pos + 1])) return false;
  value = (text[pos] - u'0') * 10 + (text[pos + 1] - u'0');
  pos += 2;
  return true;
}

bool IsDateSeparator(char16_t c) { return c == u'-' || c == u'/' || c == u':'; }

COleDateTime Invalid() {
  COleDateTime dt;
  dt.SetStatus(COleDateTime::invalid);
  return dt;
}

bool IsValid(const COleDateTime& dt) { return dt.GetStatus() == COleDateTime::valid; }

// Two valid values less than half a second apart count as equal.
constexpr double kHalfSecond = 1.0 / 172800.0;
bool NotAfter(const COleDateTime& a, const COleDateTime& b) { return double(a - b) < kHalfSecond; }
bool Before(const COleDateTime& a, const COleDateTime& b) { return double(b - a) >= kHalfSecond; }

// The ISO zone suffix: "Z" for no offset, else "+02:00", "-05:30", "+00:30".
CString IsoZone(int hours, int minutes) {
  if (hours == 0 && minutes == 0) return CString(u"Z");
  return VXLI::Format(u"%+03d:%02d", hours, minutes < 0 ? -minutes : minutes);
}

// The EXIF suffix: hundredths when there are any (or when forced), then the
// zone only when it is not zero.
CString ExifSuffix(int hours, int minutes, LONG hundredths, bool force) {
  CString s;
  if (force || hundredths >= 1) s += VXLI::Format(u".%02d", hundredths);
  if (hours != 0 || minutes != 0) s += VXLI::Format(u"%+03d:%02d", hours, minutes < 0 ? -minutes : minutes);
  return s;
}

// The fixed machine form of a date: "Invalid DateTime" when invalid, "" when null.
CString FixedForm(const COleDateTime& dt, bool date, bool time, char16_t dateSep, char16_t between, bool isoSeconds) {
  switch (dt.GetStatus()) {
    case COleDateTime::valid:
      break;
    case COleDateTime::null:
      return CString();
    default:
      return CString(u"Invalid DateTime");
  }
  CString s;
  if (date) s = VXLI::Format(u"%04d%c%02d%c%02d", dt.GetYear(), dateSep, dt.GetMonth(), dateSep, dt.GetDay());
  if (date && time) s += between;
  if (time) s += VXLI::Format(u"%02d:%02d:%02d", dt.GetHour(), dt.GetMinute(), dt.GetSecond());
  if (time && isoSeconds) s += u".0";
  return s;
}

// A number read as wcstol reads it in base 10: leading digits only, none gives 0.
LONG ReadLong(const CString& text) { return _wtol(text); }

// A zone written hh:mm, hhmm or hh (the sign already taken off): 0530 is
// five hours and thirty minutes, 05 five hours. Three digits are hmm; of a
// longer run the first four are hhmm.
void ReadFreeTextZone(const CString& zone, SHORT& hours, SHORT& minutes) {
  if (const int colon = zone.Find(u':'); colon > 0) {
    hours = static_cast<SHORT>(ReadLong(zone.Left(colon)));
    minutes = static_cast<SHORT>(ReadLong(zone.Mid(colon + 1)));
    return;
  }
  int digits = 0;
  while (digits < zone.GetLength() && IsAsciiDigit(zone[digits])) ++digits;
  if (digits <= 2) {
    hours = static_cast<SHORT>(ReadLong(zone));
    return;
  }
  const int hourDigits = (digits < 4 ? digits : 4) - 2;
  hours = static_cast<SHORT>(ReadLong(zone.Left(hourDigits)));
  minutes = static_cast<SHORT>(ReadLong(zone.Mid(hourDigits, 2)));
}

CString Prepared(const CString& text) {
  CString s(text);
  s.MakeUpper();
  s.Trim();
  return s;
}

// The part before the first ch (all of it when there is none).
CString CutAt(const CString& s, char16_t ch) {
  const int i = s.Find(ch);
  return i < 0 ? s : s.Left(i);
}

// The part before the first ch that follows a digit: the "T" between an ISO
// date and time, not the one inside a month name ("OCT").
CString CutAfterDigit(const CString& s, char16_t ch) {
  for (int i = 1; i < s.GetLength(); ++i)
    if (s[i] == ch && IsAsciiDigit(s[i - 1])) return s.Left(i);
  return s;
}

// The platform's locale-aware reader in the user's default locale.
bool ParseLocaleText(const CString& text, ULONG flags, COleDateTime& out) {
  DATE d = 0;
  if (FAILED(VarDateFromStr(text.GetString(), LOCALE_USER_DEFAULT, flags, &d))) return false;
  COleDateTime dt(d);
  if (!IsValid(dt)) return false;
  out = dt;
  return true;
}

// The six fields from one split of the date, not one split each: a page of
// file histories converts every event's time.
bool ToSystemTime(const COleDateTime& dt, SYSTEMTIME& st) {
  st = SYSTEMTIME{};
  return dt.GetAsSystemTime(st);
}

}  // namespace

// ---------------------------------------------------------------------------

VXNLS::SDateTime::SDateTime() { Reset(); }

void VXNLS::SDateTime::Reset() {
  dt.SetStatus(COleDateTime::invalid);
  tzHours = 0;
  tzMinutes = 0;
  fraction = 0;
  flags = 0;
}

VXNLS::VXNLS() = default;
VXNLS::VXNLS(const VXNLS& other) = default;
VXNLS& VXNLS::operator=(const VXNLS& other) = default;
VXNLS::~VXNLS() = default;

COleDateTime VXNLS::MakeDateTime(int year, int month, int day, int hour, int minute, int second) {
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 59)
    return Invalid();
  COleDateTime dt(year, month, day, hour, minute, second);
  // Valid only when it gives the same six numbers back: never a rolled-over date.
  SYSTEMTIME back;
  if (!IsValid(dt) || !ToSystemTime(dt, back) || back.wYear != year || back.wMonth != month || back.wDay != day ||
      back.wHour != hour || back.wMinute != minute || back.wSecond != second)
    return Invalid();
  return dt;
}

// ---------------------------------------------------------------------------
// Fixed formats

CString VXNLS::FormatDateISO8601(const COleDateTime& dt) {
  return NoThrow<CString>(CString(), [&]() -> CString {
    return FixedForm(dt, true, false, u'-', 0, false);
  });
}

CString VXNLS::FormatDateTimeISO8601(const COleDateTime& dt, signed char tzHours, signed char tzMinutes) {
  return NoThrow<CString>(CString(), [&]() -> CString {
    return FixedForm(dt, true, true, u'-', u'T', true) + IsoZone(tzHours, tzMinutes);
  });
}

CString VXNLS::FormatTimeISO8601(const COleDateTime& dt, signed char tzHours, signed char tzMinutes) {
  return NoThrow<CString>(CString(), [&]() -> CString {
    return FixedForm(dt, false, true, 0, 0, true) + IsoZone(tzHours, tzMinutes);
  });
}

CString VXNLS::FormatEXIFDate(const COleDateTime& dt) {
  return NoThrow<CString>(CString(), [&]() -> CString {
    return FixedForm(dt, true, false, u':', 0, false);
  });
}

CString VXNLS::FormatEXIFDateTime(const COleDateTime& dt, signed char tzHours, signed char tzMinutes,
                                  LONG hundredths, bool forceHundredths) {
  return NoThrow<CString>(CString(), [&]() -> CString {
    return FixedForm(dt, true, true, u':', u' ', false) + ExifSuffix(tzHours, tzMinutes, hundredths, forceHundredths);
  });
}

CString VXNLS::FormatEXIFTime(const COleDateTime& dt, signed char tzHours, signed char tzMinutes, LONG hundredths,
                              bool forceHundredths) {
  return NoThrow<CString>(CString(), [&]() -> CString {
    return FixedForm(dt, false, true, 0, 0, false) + ExifSuffix(tzHours, tzMinutes, hundredths, forceHundredths);
  });
}

// ---------------------------------------------------------------------------
// ISO 8601 readers

COleDateTime VXNLS::ParseTimeISO8601(const CString& text, signed char& tzHours, signed char& tzMinutes) {
  tzHours = 0;
  tzMinutes = 0;
  int pos = 0, hour = 0, minute = 0, second = 0;
  if (!TwoDigits(text, pos, hour) || hour > 23) return Invalid();
  if (pos >= text.GetLength() || text[pos++] != u':') return Invalid();
  if (!TwoDigits(text, pos, minute) || minute > 59) return Invalid();
  if (pos >= text.GetLength() || text[pos++] != u':') return Invalid();
  if (!TwoDigits(text, pos, second) || second > 59) return Invalid();

  const int n = text.GetLength();
  if (pos < n && text[pos] == u'.') {
    ++pos;
    // The fraction's digits are checked and dropped: the value keeps whole seconds.
    while (pos < n && IsAsciiDigit(text[pos])) ++pos;
    if (pos < n && text[pos] != u'Z') {
      const char16_t sign = text[pos];
      if (sign != u'+' && sign != u'-') return Invalid();
      ++pos;
      int zh = 0, zm = 0;
      if (!TwoDigits(text, pos, zh) || zh > 23) return Invalid();
      tzHours = static_cast<signed char>(sign == u'-' ? -zh : zh);
      if (pos >= n || text[pos++] != u':') return Invalid();
      if (!TwoDigits(text, pos, zm) || zm > 59) return Invalid();
      tzMinutes = static_cast<signed char>(zm);
      // Anything after the zone minutes is ignored.
    }
  }
  // Without a fraction whatever follows the seconds is ignored.
  return MakeDateTime(1899, 12, 30, hour, minute, second);
}

COleDateTime VXNLS::ParseDateTimeISO8601(const CString& text, signed char& tzHours, signed char& tzMinutes) {
  tzHours = 0;
  tzMinutes = 0;
  const int n = text.GetLength();
  if (n < 10) return Invalid();
  for (int i = 0; i < 4; ++i)
    if (!IsAsciiDigit(text[i])) return Invalid();
  const int year = (text[0] - u'0') * 1000 + (text[1] - u'0') * 100 + (text[2] - u'0') * 10 + (text[3] - u'0');
  int pos = 4, month = 0, day = 0;
  if (!IsDateSeparator(text[pos++])) return Invalid();
  if (!TwoDigits(text, pos, month) || month < 1 || month > 12) return Invalid();
  if (!IsDateSeparator(text[pos++])) return Invalid();
  if (!TwoDigits(text, pos, day) || day < 1 || day > 31) return Invalid();
  if (pos == n) return MakeDateTime(year, month, day, 0, 0, 0);
  if (text[pos] != u'T' && text[pos] != u' ') return Invalid();
  const COleDateTime time = ParseTimeISO8601(text.Mid(pos + 1), tzHours, tzMinutes);
  if (!IsValid(time)) return Invalid();
  return MakeDateTime(year, month, day, time.GetHour(), time.GetMinute(), time.GetSecond());
}

COleDateTime VXNLS::ParseDateISO8601(const CString& text) {
  signed char h = 0, m = 0;
  return ParseDateTimeISO8601(text, h, m);
}

// ---------------------------------------------------------------------------
// Free text

bool VXNLS::ParseFreeTextDate(const CString& text, SDateTime& result) {
  result.Reset();
  try {
    CString s = Prepared(text);
    s.Replace(u':', u'-');  // the EXIF date 2021:03:04 reads as 2021-03-04
    if (ParseLocaleText(CutAt(CutAt(CutAt(s, u'T'), u' '), u'Z'), VAR_DATEVALUEONLY, result.dt)) return true;
    // A month name holding a "T" or "Z" ("04-OCT-2021") is not cut inside:
    // only a "T" or "Z" behind a digit ends the date.
    const CString whole = CutAfterDigit(CutAt(CutAfterDigit(s, u'T'), u' '), u'Z');
    return ParseLocaleText(whole, VAR_DATEVALUEONLY, result.dt);
  } catch (...) {
    result.Reset();
    return false;
  }
}

bool VXNLS::ParseFreeTextTime(const CString& text, SDateTime& result) {
  result.Reset();
  try {
    const CString prepared = Prepared(text);
    // A date in front ("2021-03-04 10:30:00", "2021-03-04T10:30:00") is dropped.
    CString s = prepared;
    const int blank = s.Find(u' ');
    if (blank >= 0)
      s = s.Mid(blank + 1);
    else if (const int t = s.Find(u'T'); t >= 0)
      s = s.Mid(t + 1);

    // Splits off the zone and the fraction and reads what remains as a time.
    auto parse = [&result](CString rest) {
      CString zone;
      const int z = rest.Find(u'Z');
      if (z >= 0) {
        zone = rest.Mid(z + 1);
        rest = rest.Left(z);
      }
      bool negative = true;
      int signAt = rest.Find(u'+');
      if (signAt >= 0) {
        negative = false;
      } else {
        signAt = rest.Find(u'-');
      }
      if (signAt >= 0) {
        zone = rest.Mid(signAt + 1);
        rest = rest.Left(signAt);
      }
      CString fraction;
      const int dot = rest.Find(u'.');
      if (dot >= 0) {
        fraction = rest.Mid(dot + 1);
        rest = rest.Left(dot);
      }
      COleDateTime dt;
      if (!ParseLocaleText(rest, VAR_TIMEVALUEONLY, dt)) return false;
      result.dt = dt;
      if (!fraction.IsEmpty()) {
        result.fraction = ReadLong(fraction);
        result.flags |= SDateTime::HasFraction;
      }
      if (!zone.IsEmpty()) {
        result.flags |= SDateTime::HasTimeZone;
        ReadFreeTextZone(zone, result.tzHours, result.tzMinutes);
        if (negative) result.tzHours = static_cast<SHORT>(-result.tzHours);
      }
      return true;
    };

    if (parse(s)) return true;
    // A time whose words follow a blank ("10:30 PM") is read whole: its
    // first word is a time, not a date.
    if (blank >= 0 && prepared.Left(blank).Find(u':') >= 0) {
      result.Reset();
      if (parse(prepared)) return true;
    }
    result.Reset();
    return false;
  } catch (...) {
    result.Reset();
    return false;
  }
}

bool VXNLS::ParseFreeTextDateTime(const CString& text, SDateTime& result) {
  result.Reset();
  try {
    const CString s = Prepared(text);
    int split = s.Find(u' ');
    if (split < 0) split = s.Find(u'T');
    if (split >= 0) {
      SDateTime date, time;
      if (ParseFreeTextDate(s.Left(split), date) && ParseFreeTextTime(s.Mid(split + 1), time)) {
        result.tzHours = time.tzHours;
        result.tzMinutes = time.tzMinutes;
        result.fraction = time.fraction;
        result.flags = date.flags | time.flags;
        result.dt = MakeDateTime(date.dt.GetYear(), date.dt.GetMonth(), date.dt.GetDay(), time.dt.GetHour(),
                                 time.dt.GetMinute(), time.dt.GetSecond());
        return true;
      }
    }
    // Everything else goes to the platform's reader as it was typed.
    COleDateTime dt;
    if (ParseLocaleText(text, 0, dt)) {
      result.dt = dt;
      return true;
    }
    return false;
  } catch (...) {
    result.Reset();
    return false;
  }
}

// ---------------------------------------------------------------------------

namespace {
// Weeks begin on Monday; week 1 holds the year's first Thursday.
int IsoWeek(int year, int month, int day) {
  return NoThrow<int>(0, [&]() -> int {
    if (year < 1400 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return 0;
    // The date's constructor refuses a day beyond the month's length.
    const boost::gregorian::date date(static_cast<unsigned short>(year), static_cast<unsigned short>(month),
                                      static_cast<unsigned short>(day));
    return date.week_number();
  });
}
}  // namespace

int VXNLS::GetISO8601Week(const COleDateTime& dt) {
  if (!IsValid(dt)) return 0;
  return IsoWeek(dt.GetYear(), dt.GetMonth(), dt.GetDay());
}

int VXNLS::GetISO8601Week(const CTime& t) {
  struct tm local = {};
  if (!t.GetLocalTm(&local)) return 0;
  return IsoWeek(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

VXNLS::ERelDateSpecifier VXNLS::GetRelDate(const COleDateTime& dt) {
  return NoThrow<VXNLS::ERelDateSpecifier>(RelOther, [&]() -> VXNLS::ERelDateSpecifier {
    if (!IsValid(dt)) return RelOther;
    const COleDateTime now = COleDateTime::GetCurrentTime();
    const COleDateTime today = MakeDateTime(now.GetYear(), now.GetMonth(), now.GetDay(), 0, 0, 0);
    const COleDateTime yesterday = today - COleDateTimeSpan(1, 0, 0, 0);
    const COleDateTime tomorrow = today + COleDateTimeSpan(1, 0, 0, 0);
    if (!IsValid(today) || !IsValid(yesterday) || !IsValid(tomorrow)) return RelOther;
    if (NotAfter(yesterday, dt) && Before(dt, today)) return RelYesterday;
    if (NotAfter(today, dt) && Before(dt, tomorrow)) return RelToday;
    return RelOther;
  });
}

COleDateTime VXNLS::LocalDateTimeToUTC(const COleDateTime& dt) {
  if (!IsValid(dt)) return dt;
  SYSTEMTIME local, utc;
  if (!ToSystemTime(dt, local) || !TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc)) return dt;
  const COleDateTime out = MakeDateTime(utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute, utc.wSecond);
  return IsValid(out) ? out : dt;
}

COleDateTime VXNLS::UTCDateTimeToLocal(const COleDateTime& dt) {
  if (!IsValid(dt)) return dt;
  SYSTEMTIME utc, local;
  if (!ToSystemTime(dt, utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return dt;
  const COleDateTime out =
      MakeDateTime(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond);
  return IsValid(out) ? out : dt;
}

// ---------------------------------------------------------------------------
// Through the formatter

CString VXNLS::FormatFileSize(ULONGLONG bytes) const {
  return NoThrow<CString>(CString(), [&]() -> CString {
    constexpr ULONGLONG kKB = 1024, kMB = kKB * 1024, kGB = kMB * 1024;
    CString s;
    if (bytes >= kGB)
      s.Format(u"%s GB", m_formatter.Number(static_cast<double>(bytes) / static_cast<double>(kGB)).GetString());
    else if (bytes >= kMB)
      s.Format(u"%s MB", m_formatter.Number(static_cast<double>(bytes) / static_cast<double>(kMB)).GetString());
    else if (bytes >= kKB)
      s.Format(u"%s KB", m_formatter.Number(static_cast<double>(bytes) / static_cast<double>(kKB)).GetString());
    else if (bytes == 1)
      s.Format(u"%s Byte", m_formatter.Number(static_cast<unsigned __int64>(bytes)).GetString());
    else
      s.Format(u"%s Bytes", m_formatter.Number(static_cast<unsigned __int64>(bytes)).GetString());
    return s;
  });
}

bool VXNLS::ParseNumber(LPCTSTR text, LONG& value, LCID lcid) const {
  return NoThrow<bool>(false, [&]() -> bool {
    value = m_formatter.ParseInt32(text, lcid, nullptr);
    return true;
  });
}

bool VXNLS::ParseNumber(LPCTSTR text, DWORD& value, LCID lcid) const {
  return NoThrow<bool>(false, [&]() -> bool {
    value = m_formatter.ParseUInt32(text, lcid, nullptr);
    return true;
  });
}

bool VXNLS::ParseNumber(LPCTSTR text, double& value, LCID lcid) const {
  return NoThrow<bool>(false, [&]() -> bool {
    value = m_formatter.ParseDouble(text, lcid, nullptr);
    return true;
  });
}

bool VXNLS::ParseNumber(LPCTSTR text, __int64& value, LCID lcid) const {
  return NoThrow<bool>(false, [&]() -> bool {
    value = m_formatter.ParseInt64(text, lcid, nullptr);
    return true;
  });
}

bool VXNLS::ParseNumber(LPCTSTR text, unsigned __int64& value, LCID lcid) const {
  return NoThrow<bool>(false, [&]() -> bool {
    value = m_formatter.ParseUInt64(text, lcid, nullptr);
    return true;
  });
}
