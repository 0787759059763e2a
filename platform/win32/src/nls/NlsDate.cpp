// GetDateFormatW and GetTimeFormatW: the Win32 date and time pictures over
// the locale records.
//
// Date pictures: d dd (day), ddd dddd (weekday names), M MM (month), MMM
// MMMM (month names), y (year % 100), yy (two digits), yyy and longer (the
// full year, at least four digits), g gg (the era). Time pictures: h hh
// (12-hour), H HH (24-hour), m mm, s ss, t (first character of the AM/PM
// designator), tt (the designator); longer runs count as two letters. Text
// in single quotes is copied, '' being one quote; every other character is
// copied as it stands.
//
// Month names inside a date with a day number: a picture that also holds a
// d or dd takes the locale's genitive month names for MMM and MMMM ("5 марта"
// in Russian, "5 marca" in Polish); a picture without one (MMMM yyyy) takes
// the nominative names. Where a locale has no separate genitive form the two
// are the same.
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "time/CivilDate.h"
#include "nls/NlsInternal.h"
#include "win32/SystemTime.h"
#include "win32/TimeZone.h"
#include "win32/WinError.h"
#include "kernel/Fail.h"

using plat::detail::FailWith;
using plat::nls::LocaleRecord;

namespace {

int CopyOutDate(const std::u16string& text, LPWSTR out, int cch) {
  const int need = static_cast<int>(text.size()) + 1;
  if (cch == 0) return need;
  if (need > cch) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  text.copy(out, text.size());
  out[text.size()] = u'\0';
  return need;
}


void AppendPadded(std::u16string& out, int64_t value, int minDigits) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (value < 0) out += u'-';
  for (int i = static_cast<int>(digits.size()); i < minDigits; ++i) out += u'0';
  for (char c : digits) out += static_cast<char16_t>(c);
}

// One piece of a picture: a field (a run of one picture letter) or text.
struct PictureItem {
  char16_t letter = 0;  // 0 for text
  int count = 0;
  std::u16string text;
};

// Cuts a picture into fields of the given letters and literal text.
std::vector<PictureItem> ParsePicture(const char16_t* pic, std::u16string_view letters) {
  std::vector<PictureItem> items;
  auto literal = [&]() -> std::u16string& {
    if (items.empty() || items.back().letter != 0) items.push_back({});
    return items.back().text;
  };
  for (size_t i = 0; pic[i];) {
    const char16_t c = pic[i];
    if (c == u'\'') {
      ++i;
      if (pic[i] == u'\'') {  // '' outside quoted text: one quote
        literal() += u'\'';
        ++i;
        continue;
      }
      std::u16string& text = literal();
      while (pic[i]) {
        if (pic[i] == u'\'') {
          if (pic[i + 1] == u'\'') {
            text += u'\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += pic[i++];
      }
    } else if (letters.find(c) != std::u16string_view::npos) {
      int n = 0;
      while (pic[i] == c) ++i, ++n;
      items.push_back({c, n, {}});
    } else {
      literal() += c;
      ++i;
    }
  }
  return items;
}

// The era of the Gregorian calendar as Windows names it: ICU's abbreviated
// era, except English, where Windows writes "A.D.".
std::u16string EraName(const LocaleRecord& rec) {
  static std::mutex mutex;
  static std::unordered_map<std::string, std::u16string> cache;
  std::lock_guard lock(mutex);
  auto it = cache.find(rec.icuId);
  if (it != cache.end()) return it->second;
  std::u16string era;
  if (rec.icuId.rfind("en", 0) == 0 || rec.icuId.empty()) {
    era = u"A.D.";
  } else {
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(icu::Locale(rec.icuId.c_str()), status);
    int32_t count = 0;
    const icu::UnicodeString* eras = U_SUCCESS(status) ? symbols.getEras(count) : nullptr;
    if (eras && count > 1) era.assign(eras[1].getBuffer(), static_cast<size_t>(eras[1].length()));
    if (era.empty()) era = u"A.D.";
  }
  cache.emplace(rec.icuId, era);
  return era;
}

std::u16string FormatDate(const char16_t* pic, const SYSTEMTIME& st, const LocaleRecord& rec) {
  const std::vector<PictureItem> items = ParsePicture(pic, u"dMyg");
  bool hasDayNumber = false;
  for (const PictureItem& it : items) hasDayNumber |= it.letter == u'd' && it.count <= 2;
  const int64_t days = plat::detail::DaysFromCivil(st.wYear, st.wMonth, st.wDay);
  const int dayIndex = (plat::detail::WeekdayFromDays(days) + 6) % 7;  // Monday first
  const int month = st.wMonth - 1;
  std::u16string out;
  for (const PictureItem& it : items) {
    switch (it.letter) {
      case 0:
        out += it.text;
        break;
      case u'd':
        if (it.count <= 2)
          AppendPadded(out, st.wDay, it.count);
        else
          out += it.count == 3 ? rec.abbrevDayNames[dayIndex] : rec.dayNames[dayIndex];
        break;
      case u'M':
        if (it.count <= 2) {
          AppendPadded(out, st.wMonth, it.count);
        } else if (it.count == 3) {
          const std::u16string& g = rec.genitiveAbbrevMonthNames[month];
          out += hasDayNumber && !g.empty() ? g : rec.abbrevMonthNames[month];
        } else {
          const std::u16string& g = rec.genitiveMonthNames[month];
          out += hasDayNumber && !g.empty() ? g : rec.monthNames[month];
        }
        break;
      case u'y':
        if (it.count <= 2)
          AppendPadded(out, st.wYear % 100, it.count);
        else
          AppendPadded(out, st.wYear, 4);
        break;
      case u'g':
        out += EraName(rec);
        break;
    }
  }
  return out;
}

std::u16string FormatTime(const char16_t* pic, const SYSTEMTIME& st, const LocaleRecord& rec, DWORD flags) {
  const std::vector<PictureItem> items = ParsePicture(pic, u"hHmst");
  auto dropped = [flags](const PictureItem& it) {
    switch (it.letter) {
      case u'm':
        return (flags & TIME_NOMINUTESORSECONDS) != 0;
      case u's':
        return (flags & (TIME_NOMINUTESORSECONDS | TIME_NOSECONDS)) != 0;
      case u't':
        return (flags & TIME_NOTIMEMARKER) != 0;
      default:
        return false;
    }
  };
  const std::u16string marker = rec.Text(st.wHour < 12 ? LOCALE_S1159 : LOCALE_S2359);
  // Text between two fields belongs to the field after it and goes with it;
  // text before the first field shown is dropped too, so that removing a
  // leading designator ("tt h:mm") leaves no blank. Text after the last
  // field stays ("HH:mm' Uhr'" keeps " Uhr").
  std::u16string out;
  bool shownField = false;
  std::u16string pending;
  bool pendingAfterField = false;
  for (const PictureItem& it : items) {
    if (it.letter == 0) {
      pending += it.text;
      continue;
    }
    const bool isFirstField = !pendingAfterField;
    pendingAfterField = true;
    if (dropped(it)) {
      if (!isFirstField) pending.clear();
      continue;
    }
    if (isFirstField || shownField) out += pending;
    pending.clear();
    shownField = true;
    const int n = it.count >= 2 ? 2 : 1;
    switch (it.letter) {
      case u'h':
        if (!(flags & TIME_FORCE24HOURFORMAT)) {
          AppendPadded(out, st.wHour % 12 == 0 ? 12 : st.wHour % 12, n);
          break;
        }
        [[fallthrough]];
      case u'H':
        AppendPadded(out, st.wHour, n);
        break;
      case u'm':
        AppendPadded(out, st.wMinute, n);
        break;
      case u's':
        AppendPadded(out, st.wSecond, n);
        break;
      case u't':
        if (n == 1)
          out += marker.substr(0, marker.empty() ? 0 : 1);
        else
          out += marker;
        break;
    }
  }
  if (shownField || !pendingAfterField) out += pending;
  return out;
}

}  // namespace

int GetDateFormatW(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpDate, LPCWSTR lpFormat, LPWSTR lpDateStr,
                   int cchDate) {
  constexpr DWORD kKinds = DATE_SHORTDATE | DATE_LONGDATE | DATE_YEARMONTH | DATE_MONTHDAY;
  constexpr DWORD kKnown = kKinds | DATE_USE_ALT_CALENDAR | DATE_LTRREADING | DATE_RTLREADING | DATE_AUTOLAYOUT |
                           LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP;
  if (cchDate < 0 || (cchDate > 0 && !lpDateStr)) return FailWith(ERROR_INVALID_PARAMETER);
  const DWORD kind = dwFlags & kKinds;
  if ((dwFlags & ~kKnown) || (kind & (kind - 1)) ||
      (lpFormat && (kind || (dwFlags & LOCALE_NOUSEROVERRIDE))) ||
      (dwFlags & (DATE_LTRREADING | DATE_RTLREADING)) == (DATE_LTRREADING | DATE_RTLREADING))
    return FailWith(ERROR_INVALID_FLAGS);
  const LocaleRecord* rec = plat::nls::FindLocale(Locale);
  if (!rec) return FailWith(ERROR_INVALID_PARAMETER);
  SYSTEMTIME st{};
  if (lpDate) {
    // Only the date is checked; the weekday is computed, never read.
    if (lpDate->wYear < 1 || lpDate->wYear > 30827 ||
        !plat::detail::IsValidCivilDate(lpDate->wYear, lpDate->wMonth, lpDate->wDay))
      return FailWith(ERROR_INVALID_PARAMETER);
    st = *lpDate;
  } else {
    GetLocalTime(&st);
  }
  std::u16string picture;
  if (lpFormat) {
    picture = lpFormat;
  } else {
    const LCTYPE type = kind == DATE_LONGDATE      ? LOCALE_SLONGDATE
                        : kind == DATE_YEARMONTH ? LOCALE_SYEARMONTH
                        : kind == DATE_MONTHDAY  ? LOCALE_SMONTHDAY
                                                 : LOCALE_SSHORTDATE;
    picture = rec->Text(type);
  }
  return CopyOutDate(FormatDate(picture.c_str(), st, *rec), lpDateStr, cchDate);
}

int GetTimeFormatW(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpTime, LPCWSTR lpFormat, LPWSTR lpTimeStr,
                   int cchTime) {
  constexpr DWORD kKnown = TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT |
                           LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP;
  if (cchTime < 0 || (cchTime > 0 && !lpTimeStr)) return FailWith(ERROR_INVALID_PARAMETER);
  if ((dwFlags & ~kKnown) || (lpFormat && (dwFlags & LOCALE_NOUSEROVERRIDE))) return FailWith(ERROR_INVALID_FLAGS);
  const LocaleRecord* rec = plat::nls::FindLocale(Locale);
  if (!rec) return FailWith(ERROR_INVALID_PARAMETER);
  SYSTEMTIME st{};
  if (lpTime) {
    // Only the time is checked; the date fields are not read.
    if (lpTime->wHour > 23 || lpTime->wMinute > 59 || lpTime->wSecond > 59 || lpTime->wMilliseconds > 999)
      return FailWith(ERROR_INVALID_PARAMETER);
    st = *lpTime;
  } else {
    GetLocalTime(&st);
  }
  const std::u16string picture = lpFormat ? std::u16string(lpFormat) : rec->Text(LOCALE_STIMEFORMAT);
  return CopyOutDate(FormatTime(picture.c_str(), st, *rec, dwFlags), lpTimeStr, cchTime);
}
