// The date and time texts of VXNLSLocale: the Windows forms of a locale,
// weekday and month names, time-zone suffixes, time stamps and the
// date-time template language.
#include <ctime>
#include <exception>
#include <vector>

#include "base/VXNLS.h"
#include "base/VXNLSLocale.h"
#include "win32/AtlTime.h"
#include "win32/CrtStrftime.h"
#include "win32/Nls.h"
#include "win32/OleDateTime.h"
#include "win32/SystemTime.h"

namespace {

constexpr int kDateBuffer = 255;
constexpr int kTimeBuffer = 511;
constexpr size_t kPatternBuffer = 256;

bool BreakDown(const COleDateTime& value, SYSTEMTIME& st) {
  if (value.GetStatus() != COleDateTime::valid) return false;
  return value.GetAsSystemTime(st);
}

CString DateOf(const SYSTEMTIME& st, DWORD dwFlags, LPCTSTR pszPicture, LCID lcid) {
  try {
    WCHAR buffer[kDateBuffer + 1] = {};
    if (::GetDateFormatW(lcid, pszPicture ? 0 : dwFlags, &st, pszPicture, buffer, kDateBuffer) <= 0)
      return CString();
    return CString(buffer);
  } catch (const std::exception&) {
    return CString();
  }
}

CString TimeOf(const SYSTEMTIME& st, DWORD dwFlags, LPCTSTR pszPicture, LCID lcid) {
  try {
    WCHAR buffer[kTimeBuffer + 1] = {};
    if (::GetTimeFormatW(lcid, pszPicture ? 0 : dwFlags, &st, pszPicture, buffer, kTimeBuffer) <= 0)
      return CString();
    return CString(buffer);
  } catch (const std::exception&) {
    return CString();
  }
}

// A CTime in local time; before 1970 there is nothing to show.
bool BreakDown(const CTime& value, SYSTEMTIME& st) {
  if (value.GetTime() < 0) return false;
  return value.GetAsSystemTime(st);
}

// A SYSTEMTIME is taken as local time, the daylight-saving state left to the
// system; before 1900 it stands for the time 0.
CTime ToCTime(const SYSTEMTIME& value) { return CTime(value, -1); }

CTime ToCTime(const FILETIME& value) { return CTime(value, -1); }

}  // namespace

// ---- Windows forms --------------------------------------------------------------

CString VXNLSLocale::Date(const COleDateTime& value, DWORD dwFlags, LPCTSTR pszPicture, LCID lcid) {
  SYSTEMTIME st{};
  if (!BreakDown(value, st)) return CString();
  return DateOf(st, dwFlags, pszPicture, lcid);
}

CString VXNLSLocale::Date(const CTime& value, DWORD dwFlags, LPCTSTR pszPicture, LCID lcid) {
  SYSTEMTIME st{};
  if (!BreakDown(value, st)) return CString();
  return DateOf(st, dwFlags, pszPicture, lcid);
}

CString VXNLSLocale::Date(const SYSTEMTIME& value, DWORD dwFlags, LPCTSTR pszPicture, LCID lcid) {
  return Date(ToCTime(value), dwFlags, pszPicture, lcid);
}

CString VXNLSLocale::Date(const FILETIME& value, DWORD dwFlags, LPCTSTR pszPicture, LCID lcid) {
  return Date(ToCTime(value), dwFlags, pszPicture, lcid);
}

CString VXNLSLocale::Time(const COleDateTime& value, DWORD dwFlags, LPCTSTR pszPicture, LCID lcid) {
  SYSTEMTIME st{};
  if (!BreakDown(value, st)) return CString();
  return TimeOf(st, dwFlags, pszPicture, lcid);
}

CString VXNLSLocale::Time(const CTime& value, DWORD dwFlags, LPCTSTR pszPicture, LCID lcid) {
  SYSTEMTIME st{};
  if (!BreakDown(value, st)) return CString();
  return TimeOf(st, dwFlags, pszPicture, lcid);
}

CString VXNLSLocale::Time(const SYSTEMTIME& value, DWORD dwFlags, LPCTSTR pszPicture, LCID lcid) {
  return Time(ToCTime(value), dwFlags, pszPicture, lcid);
}

CString VXNLSLocale::Time(const FILETIME& value, DWORD dwFlags, LPCTSTR pszPicture, LCID lcid) {
  return Time(ToCTime(value), dwFlags, pszPicture, lcid);
}

CString VXNLSLocale::Time(const COleDateTime& value, int nTZHours, int nTZMinutes, bool bZeroAsZ, DWORD dwFlags,
                          LPCTSTR pszPicture, LCID lcid) {
  try {
    return Time(value, dwFlags, pszPicture, lcid) + FormatTZ(nTZHours, nTZMinutes, bZeroAsZ);
  } catch (const std::exception&) {
    return CString();
  }
}

CString VXNLSLocale::FormatTZ(int nHours, int nMinutes, bool bZeroAsZ) {
  if (nHours == 0 && nMinutes == 0 && bZeroAsZ) return CString(u"Z");
  // Absolute values in 64 bits: the smallest int has no 32-bit one.
  const __int64 minutes = nMinutes < 0 ? -static_cast<__int64>(nMinutes) : nMinutes;
  try {
    CString text;
    if (nHours < 0)
      text.Format(u"-%02I64d:%02I64d", -static_cast<__int64>(nHours), minutes);
    else
      text.Format(u"+%02d:%02I64d", nHours, minutes);
    return text;
  } catch (const std::exception&) {
    return CString();
  }
}

CString VXNLSLocale::TimeStamp(const COleDateTime& value, LPCTSTR pszTemplate, DWORD dwDateFlags) {
  try {
    CString text(pszTemplate);
    text.Replace(u"{date}", Date(value, dwDateFlags, nullptr, LOCALE_USER_DEFAULT));
    text.Replace(u"{time}", Time(value, 0, nullptr, LOCALE_USER_DEFAULT));
    return text;
  } catch (const std::exception&) {
    return CString();
  }
}

// ---- names ----------------------------------------------------------------------

CString VXNLSLocale::DayLong(UINT nDay, LCID lcid) {
  CString text;
  GetLocaleInfoW(text, LOCALE_SDAYNAME1 + nDay, lcid);
  return text;
}

CString VXNLSLocale::DayShort(UINT nDay, LCID lcid) {
  CString text;
  GetLocaleInfoW(text, LOCALE_SABBREVDAYNAME1 + nDay, lcid);
  return text;
}

CString VXNLSLocale::MonthLong(UINT nMonth, LCID lcid) {
  CString text;
  GetLocaleInfoW(text, LOCALE_SMONTHNAME1 + nMonth, lcid);
  return text;
}

CString VXNLSLocale::MonthShort(UINT nMonth, LCID lcid) {
  CString text;
  GetLocaleInfoW(text, LOCALE_SABBREVMONTHNAME1 + nMonth, lcid);
  return text;
}

// ---- the template language ------------------------------------------------------

namespace {

bool IsRunLetter(WCHAR c) {
  return c == u'D' || c == u'M' || c == u'Y' || c == u'h' || c == u'm' || c == u's';
}

const char16_t* const kSpecialNames[] = {u"XDOY", u"XWOYS", u"XWOYM", u"XLDL", u"XLD", u"XLT", u"XWDS", u"XWD"};
constexpr int kLongestSpecial = 5;

bool IsSpecial(const CString& candidate) {
  for (const char16_t* name : kSpecialNames)
    if (candidate == name) return true;
  return false;
}

// Cuts a template into runs of one date letter, special X names and single
// characters.
std::vector<CString> Tokenize(const CString& tmpl) {
  std::vector<CString> tokens;
  CString run;
  const int n = tmpl.GetLength();
  int i = 0;
  auto endRun = [&] {
    if (!run.IsEmpty()) tokens.push_back(run);
    run.Empty();
  };
  while (i < n) {
    const WCHAR c = tmpl[i];
    if (IsRunLetter(c)) {
      if (!run.IsEmpty() && run[0] == c) {
        run += c;
      } else {
        endRun();
        run = CString(c);
      }
      ++i;
    } else if (c == u'X') {
      endRun();
      CString candidate(c);
      CString match;
      int next = i + 1;   // where reading goes on
      int j = i + 1;
      while (j < n) {
        candidate += tmpl[j];
        ++j;
        if (IsSpecial(candidate)) {
          match = candidate;
          next = j;
        } else if (!match.IsEmpty() || candidate.GetLength() >= kLongestSpecial) {
          // Either the match is broken, or no name is this long: nothing
          // longer can match any more.
          break;
        }
      }
      if (match.IsEmpty()) {
        tokens.push_back(CString(u"X"));
        i = i + 1;
      } else {
        tokens.push_back(match);
        i = next;
      }
    } else {
      endRun();
      tokens.push_back(CString(c));
      ++i;
    }
  }
  endRun();
  return tokens;
}

// A computed text inside the pattern must come out as it is.
CString Literal(const CString& text) {
  CString escaped(text);
  escaped.Replace(u"%", u"%%");
  return escaped;
}

// The week of the year counted from Sunday, as "%U" gives it (00..53).
int SundayWeek(const struct tm& t) { return (t.tm_yday + 7 - t.tm_wday) / 7; }

}  // namespace

CString VXNLSLocale::DateTime(const COleDateTime& value, const CString& strTemplate, bool /*bUnused*/,
                              int /*nUnused1*/, int /*nUnused2*/) const {
  if (value.GetStatus() != COleDateTime::valid) return CString();
  try {
    struct tm t {};
    t.tm_year = value.GetYear() - 1900;
    t.tm_mon = value.GetMonth() - 1;
    t.tm_mday = value.GetDay();
    t.tm_hour = value.GetHour();
    t.tm_min = value.GetMinute();
    t.tm_sec = value.GetSecond();
    t.tm_wday = value.GetDayOfWeek() - 1;
    t.tm_yday = value.GetDayOfYear() - 1;
    t.tm_isdst = -1;

    static const struct {
      const char16_t* token;
      const char16_t* pattern;
    } kTable[] = {{u"MMMM", u"%B"}, {u"MMM", u"%b"}, {u"MM", u"%m"},  {u"M", u"%#m"},  {u"DDDD", u"%A"},
                  {u"DDD", u"%a"},  {u"DD", u"%d"},  {u"D", u"%#d"},  {u"YYYY", u"%Y"}, {u"YY", u"%y"},
                  {u"hhhh", u"%I"}, {u"hhh", u"%#I"}, {u"hh", u"%H"}, {u"h", u"%#H"},   {u"mm", u"%M"},
                  {u"m", u"%#M"},   {u"ss", u"%S"},  {u"s", u"%#S"},  {u"t", u"%p"},    {u"XDOY", u"%j"},
                  {u"XWDS", u"%a"}, {u"XWD", u"%A"}};

    CString pattern;
    for (const CString& token : Tokenize(strTemplate)) {
      bool found = false;
      for (const auto& entry : kTable) {
        if (token == entry.token) {
          pattern += entry.pattern;
          found = true;
          break;
        }
      }
      if (found) continue;
      if (token == u"XWOYS") {
        CString week;
        week.Format(u"%d", SundayWeek(t) + 1);
        pattern += week;
      } else if (token == u"XWOYM") {
        CString week;
        week.Format(u"%d", VXNLS::GetISO8601Week(value));
        pattern += week;
      } else if (token == u"XLDL") {
        pattern += Literal(Date(value, DATE_LONGDATE, nullptr, LOCALE_USER_DEFAULT));
      } else if (token == u"XLD") {
        pattern += Literal(Date(value, DATE_SHORTDATE, nullptr, LOCALE_USER_DEFAULT));
      } else if (token == u"XLT") {
        pattern += Literal(Time(value, 0, nullptr, LOCALE_USER_DEFAULT));
      } else if (token == u"%") {
        pattern += u"%%";
      } else {
        pattern += token;
      }
    }

    // Two-digit years of 1900 and before have no place in the C library's
    // range; such a lone year reads "00".
    if (value.GetYear() <= 1900 && pattern == u"%y") return CString(u"00");

    // A text that does not fit the buffer is left out, as the C library
    // answers 0 for it.
    WCHAR buffer[kPatternBuffer] = {};
    if (wcsftime(buffer, kPatternBuffer, pattern, &t) == 0) return CString();
    return CString(buffer);
  } catch (const std::exception&) {
    return CString();
  }
}
