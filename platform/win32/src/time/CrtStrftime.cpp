/*
 * Formats a struct tm into UTF-16 text by the rules of strftime, with the '#' flag of the Windows
 * run-time. wcsftime reads the current locale once into a NameSource, then walks the format and
 * hands each conversion to AppendConversion, which checks the fields it needs before using them.
 * Names and whole date or time forms come from the Windows locale functions, or from the English
 * tables here for the "C" locale. The text is gathered in a string and copied out only when every
 * conversion has succeeded and the result fits.
 */
#include "win32/CrtStrftime.h"

#include <cerrno>
#include <string>

#include "nls/CrtLocale.h"
#include "win32/Nls.h"
#include "win32/SystemTime.h"

namespace {

const char16_t* const kDays[] = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};
const char16_t* const kShortDays[] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
const char16_t* const kMonths[] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                   u"July",    u"August",   u"September", u"October", u"November", u"December"};
const char16_t* const kShortMonths[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                        u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

// The locale the names come from: none for the "C" locale.
struct NameSource {
  std::u16string name;  // "de-DE"
  bool c = true;
};

// A locale without an ICU name counts as "C", so the defaults of NameSource stand.
NameSource CurrentNames() {
  NameSource s;
  auto loc = plat::detail::CurrentCrtLocale();
  // The locale's own name: the reported one may be Windows-style ("German_Germany.1252").
  if (!loc->icuLocale.empty()) {
    s.name = loc->localeName;
    s.c = false;
  }
  return s;
}

// The English fallback also serves when the locale lookup fails, so a name is never missing.
std::u16string LocaleItem(const NameSource& src, LCTYPE item, const char16_t* fallback) {
  if (src.c) return fallback;
  char16_t buf[128];
  if (GetLocaleInfoEx(src.name.c_str(), item, buf, 128) > 0) return buf;
  return fallback;
}

// Weekday 0 = Sunday; the Windows items start with Monday.
std::u16string DayName(const NameSource& src, int wday, bool abbreviated) {
  const LCTYPE base = abbreviated ? LOCALE_SABBREVDAYNAME1 : LOCALE_SDAYNAME1;
  // The item constants for the seven days are consecutive. Sunday, 0, becomes (0 + 6) % 7 = 6, the
  // last item, and Monday, 1, becomes 0, the first. The fallback tables start with Sunday and take
  // wday as it is.
  return LocaleItem(src, base + static_cast<LCTYPE>((wday + 6) % 7), abbreviated ? kShortDays[wday] : kDays[wday]);
}

std::u16string MonthName(const NameSource& src, int mon, bool abbreviated) {
  const LCTYPE base = abbreviated ? LOCALE_SABBREVMONTHNAME1 : LOCALE_SMONTHNAME1;
  return LocaleItem(src, base + static_cast<LCTYPE>(mon), abbreviated ? kShortMonths[mon] : kMonths[mon]);
}

void AppendField(std::u16string& out, long long value, int width, bool dropZeros) {
  std::u16string digits;
  const bool negative = value < 0;
  // Negating in unsigned arithmetic also works for the smallest long long, whose positive value
  // does not fit the signed type.
  unsigned long long v =
      negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  // The body runs at least once, so that 0 gives the digit "0".
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + v % 10));
    v /= 10;
  } while (v);
  // The width counts digits only, without the sign. A value of 7 with width 2 gives "07", or "7"
  // with dropZeros.
  if (!dropZeros)
    while (static_cast<int>(digits.size()) < width) digits.insert(digits.begin(), u'0');
  if (negative) out += u'-';
  out += digits;
}

// The casts to WORD rely on fields already in range; LocaleForm is reached only after Valid has
// passed them.
SYSTEMTIME ToSystemTime(const struct tm& t) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(t.tm_year + 1900);
  st.wMonth = static_cast<WORD>(t.tm_mon + 1);
  st.wDayOfWeek = static_cast<WORD>(t.tm_wday);
  st.wDay = static_cast<WORD>(t.tm_mday);
  st.wHour = static_cast<WORD>(t.tm_hour);
  st.wMinute = static_cast<WORD>(t.tm_min);
  st.wSecond = static_cast<WORD>(t.tm_sec);
  return st;
}

// The locale's own date or time form, for %c, %x and %X outside "C".
bool LocaleForm(const NameSource& src, const struct tm& t, bool date, DWORD flags, std::u16string& out) {
  const LCID lcid = LocaleNameToLCID(src.name.c_str(), 0);
  // A failure here or in the formatting call makes the whole wcsftime call fail; there is no
  // fallback to the "C" form.
  if (!lcid) return false;
  const SYSTEMTIME st = ToSystemTime(t);
  char16_t buf[256];
  const int n =
      date ? GetDateFormatW(lcid, flags, &st, nullptr, buf, 256) : GetTimeFormatW(lcid, flags, &st, nullptr, buf, 256);
  if (n <= 0) return false;
  out += buf;
  return true;
}

// Looks only at the fields the conversion reads, so a caller may leave the others unset. A format
// of "%H:%M", for example, works with an mday of 0.
bool Valid(const struct tm& t, char16_t conv) {
  switch (conv) {
    case u'a': case u'A': case u'w': return t.tm_wday >= 0 && t.tm_wday <= 6;
    case u'b': case u'B': case u'm': return t.tm_mon >= 0 && t.tm_mon <= 11;
    case u'd': return t.tm_mday >= 1 && t.tm_mday <= 31;
    case u'H': case u'I': case u'p': return t.tm_hour >= 0 && t.tm_hour <= 23;
    case u'M': return t.tm_min >= 0 && t.tm_min <= 59;
    // 60 is let through for a leap second.
    case u'S': return t.tm_sec >= 0 && t.tm_sec <= 60;
    case u'j': return t.tm_yday >= 0 && t.tm_yday <= 365;
    case u'U': case u'W': return t.tm_yday >= 0 && t.tm_yday <= 365 && t.tm_wday >= 0 && t.tm_wday <= 6;
    // tm_year counts from 1900, so this is the years 0 to 9999.
    case u'y': case u'Y': return t.tm_year >= -1900 && t.tm_year <= 8099;
    case u'c': case u'x': case u'X':
      return Valid(t, u'a') && Valid(t, u'm') && Valid(t, u'd') && Valid(t, u'H') && Valid(t, u'M') &&
             Valid(t, u'S') && Valid(t, u'Y');
    default: return true;
  }
}

// Appends one conversion; false for an unknown one or a field out of range.
bool AppendConversion(std::u16string& out, char16_t conv, bool alt, const struct tm& t, const NameSource& src) {
  // This must come first: the day and month names are looked up in arrays by these fields.
  if (!Valid(t, conv)) return false;
  const long long year = static_cast<long long>(t.tm_year) + 1900;
  switch (conv) {
    case u'a': out += DayName(src, t.tm_wday, true); return true;
    case u'A': out += DayName(src, t.tm_wday, false); return true;
    case u'b': out += MonthName(src, t.tm_mon, true); return true;
    case u'B': out += MonthName(src, t.tm_mon, false); return true;
    case u'd': AppendField(out, t.tm_mday, 2, alt); return true;
    case u'H': AppendField(out, t.tm_hour, 2, alt); return true;
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    case u'I': AppendField(out, t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12, 2, alt); return true;
    case u'j': AppendField(out, t.tm_yday + 1, 3, alt); return true;
    case u'm': AppendField(out, t.tm_mon + 1, 2, alt); return true;
    case u'M': AppendField(out, t.tm_min, 2, alt); return true;
    case u'p':
      out += t.tm_hour < 12 ? LocaleItem(src, LOCALE_S1159, u"AM") : LocaleItem(src, LOCALE_S2359, u"PM");
      return true;
    case u'S': AppendField(out, t.tm_sec, 2, alt); return true;
    // Week 1 starts at the year's first Sunday, and the days before it are week 0. If January 1st
    // is a Sunday, (0 + 7 - 0) / 7 = 1; if it is a Monday, (0 + 7 - 1) / 7 = 0.
    case u'U': AppendField(out, (t.tm_yday + 7 - t.tm_wday) / 7, 2, alt); return true;
    // The same with weeks that start on Monday: (wday + 6) % 7 renumbers the days from Monday = 0.
    case u'W': AppendField(out, (t.tm_yday + 7 - (t.tm_wday + 6) % 7) / 7, 2, alt); return true;
    case u'w': AppendField(out, t.tm_wday, 1, alt); return true;
    case u'y': AppendField(out, year % 100, 2, alt); return true;
    case u'Y': AppendField(out, year, 4, alt); return true;
    case u'%': out += u'%'; return true;
    case u'x':
      if (!src.c) return LocaleForm(src, t, true, alt ? DATE_LONGDATE : DATE_SHORTDATE, out);
      // The long form reads like "Friday, March 1, 2024"; the day is asked for with alt set to
      // lose its leading zero. The comma operators add each separator only after the part before
      // it succeeded.
      if (alt) {
        return AppendConversion(out, u'A', false, t, src) &&
               (out += u", ", AppendConversion(out, u'B', false, t, src)) &&
               (out += u' ', AppendConversion(out, u'd', true, t, src)) &&
               (out += u", ", AppendConversion(out, u'Y', false, t, src));
      }
      return AppendConversion(out, u'm', false, t, src) && (out += u'/', AppendConversion(out, u'd', false, t, src)) &&
             (out += u'/', AppendConversion(out, u'y', false, t, src));
    case u'X':
      if (!src.c) return LocaleForm(src, t, false, 0, out);
      return AppendConversion(out, u'H', false, t, src) && (out += u':', AppendConversion(out, u'M', false, t, src)) &&
             (out += u':', AppendConversion(out, u'S', false, t, src));
    case u'c':
      // The '#' flag changes only the date part; the time has a single form.
      return AppendConversion(out, u'x', alt, t, src) && (out += u' ', AppendConversion(out, u'X', false, t, src));
    default: return false;
  }
}

}  // namespace

size_t wcsftime(char16_t* strDest, size_t maxsize, const char16_t* format, const struct tm* timeptr) {
  if (!strDest || maxsize == 0) {
    errno = EINVAL;
    return 0;
  }
  // Emptied before anything else can fail, so that the caller finds an empty string after each of
  // the later error returns.
  strDest[0] = 0;
  if (!format || !timeptr) {
    errno = EINVAL;
    return 0;
  }
  const NameSource src = CurrentNames();
  std::u16string out;
  for (const char16_t* p = format; *p; ++p) {
    if (*p != u'%') {
      out += *p;
      continue;
    }
    ++p;
    bool alt = false;
    if (*p == u'#') {
      alt = true;
      ++p;
    }
    // A format that ends after '%' or "%#" leaves p on the terminator. Returning here keeps the
    // loop's ++p from stepping past the end.
    if (!*p || !AppendConversion(out, *p, alt, *timeptr, src)) {
      errno = EINVAL;
      return 0;
    }
  }
  // The terminator needs a place too: 10 characters need a maxsize of 11. A text that is too long
  // returns 0 without setting errno.
  if (out.size() >= maxsize) return 0;
  out.copy(strDest, out.size());
  strDest[out.size()] = 0;
  return out.size();
}
