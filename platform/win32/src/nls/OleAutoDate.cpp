// VarDateFromStr: OLE Automation's reading of a date and time typed as free
// text, in a locale's conventions.
//
// What is read (names and designators without regard to case):
//   dates       three numbers in the locale's order, taken from its short-date
//               picture (M/d/y en-US, d.M.y de-DE, d/M/y en-GB and fr-FR,
//               y/M/d ja-JP), separated by / . - or blanks (and the locale's
//               own date separator); when that order gives no real date the
//               day and month swap places (13/1/2024 in en-US is 13 January)
//               and then the other orders are tried
//   ISO order   a first number of three or four digits is the year: y-M-d
//   day, month  two numbers in the locale's order: that day of the current year
//   month, year two numbers of which one has three or four digits or is
//               above 31: the first of that month (2024-03, 3/2024)
//   month names the locale's full, abbreviated and genitive month names and
//               the English ones, in any position: "March 4, 2024",
//               "4. März 2024", "4 Mar 24"; with one number: a day (current
//               year) or a year (first of the month); the unambiguous start
//               of a month name (three letters or more) also counts ("Sept")
//   ignored     weekday names (locale and English), the words quoted in the
//               locale's long-date picture ("de" in Spanish, 年 月 日 in
//               Japanese), commas after a name
//   years       one or two digits: 00-29 are 2000-2029, 30-99 are 1930-1999;
//               three or more digits are the year as written
//   times       h:mm or h:mm:ss, 24-hour, or 12-hour with the locale's AM/PM
//               designators or AM/PM, before or after it; an hour alone
//               with a designator ("5 PM")
//   both        a date and a time in either order
// A text with only a time has the date 1899-12-30 (DATE 0); one with only a
// date has the time 00:00. VAR_DATEVALUEONLY drops the time from the result,
// VAR_TIMEVALUEONLY the date.
// Results: S_OK; DISP_E_TYPEMISMATCH for text that is no date or time (also
// impossible fields such as 2023-02-30 or 25:00); DISP_E_OVERFLOW for a real
// date outside the years 100..9999.
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "time/CivilDate.h"
#include "nls/NlsInternal.h"
#include "win32/OleAuto.h"
#include "win32/SystemTime.h"
#include "win32/TimeZone.h"

using plat::nls::LocaleRecord;

namespace {

bool SameText(std::u16string_view a, std::u16string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  return u_strCaseCompare(a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()),
                          U_FOLD_CASE_DEFAULT, &status) == 0 &&
         U_SUCCESS(status);
}

bool StartsWithText(std::u16string_view text, std::u16string_view prefix) {
  return prefix.size() <= text.size() && SameText(text.substr(0, prefix.size()), prefix);
}

bool IsDateBlank(char16_t c) { return u_isUWhiteSpace(c) || c == 0x00A0 || c == 0x202F; }

bool IsWordChar(UChar32 c) {
  const int8_t type = u_charType(c);
  return u_isalpha(c) || type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK;
}

enum class Order { MDY, DMY, YMD };

constexpr std::array<const char16_t*, 12> kEnglishMonths = {
    u"January", u"February", u"March",     u"April",   u"May",      u"June",
    u"July",    u"August",   u"September", u"October", u"November", u"December"};
constexpr std::array<const char16_t*, 7> kEnglishDays = {u"Monday", u"Tuesday",  u"Wednesday", u"Thursday",
                                                         u"Friday", u"Saturday", u"Sunday"};

// What the parser needs of a locale, built once per locale.
struct ParseLocale {
  struct Name {
    std::u16string text;
    int month;  // 1..12
  };
  std::vector<Name> monthNames;  // exact matches
  std::vector<Name> fullMonthNames;  // for matches by their start
  std::vector<std::u16string> ignoredWords;
  std::vector<std::pair<std::u16string, bool>> designators;  // text, is PM; longest first
  char16_t dateSep = 0;
  char16_t timeSep = 0;
  Order order = Order::MDY;
};

std::u16string WithoutTrailingDot(std::u16string s) {
  while (!s.empty() && s.back() == u'.') s.pop_back();
  return s;
}

// The words of the quoted text of a picture ("d' de 'MMMM" gives "de").
void AddQuotedWords(const std::u16string& pic, std::vector<std::u16string>& words) {
  bool quoted = false;
  std::u16string word;
  auto flush = [&] {
    if (!word.empty()) words.push_back(word);
    word.clear();
  };
  for (size_t i = 0; i < pic.size(); ++i) {
    if (pic[i] == u'\'') {
      flush();
      quoted = !quoted;
    } else if (quoted && IsWordChar(pic[i])) {
      word += pic[i];
    } else {
      flush();
    }
  }
  flush();
}

Order OrderOf(const std::u16string& pic) {
  size_t d = std::u16string::npos, m = d, y = d;
  bool quoted = false;
  for (size_t i = 0; i < pic.size(); ++i) {
    const char16_t c = pic[i];
    if (c == u'\'') quoted = !quoted;
    if (quoted) continue;
    if (c == u'd' && d == std::u16string::npos) d = i;
    if (c == u'M' && m == std::u16string::npos) m = i;
    if (c == u'y' && y == std::u16string::npos) y = i;
  }
  if (y < m && y < d) return Order::YMD;
  if (m < d) return Order::MDY;
  return Order::DMY;
}

char16_t SingleChar(const std::u16string& s) { return s.size() == 1 ? s[0] : 0; }

ParseLocale BuildParseLocale(const LocaleRecord& rec) {
  ParseLocale pl;
  for (int i = 0; i < 12; ++i) {
    for (const std::u16string* s : {&rec.monthNames[i], &rec.genitiveMonthNames[i], &rec.abbrevMonthNames[i],
                                    &rec.genitiveAbbrevMonthNames[i]}) {
      std::u16string t = WithoutTrailingDot(*s);
      if (!t.empty()) pl.monthNames.push_back({t, i + 1});
    }
    pl.monthNames.push_back({kEnglishMonths[i], i + 1});
    pl.monthNames.push_back({std::u16string(kEnglishMonths[i]).substr(0, 3), i + 1});
    for (const std::u16string* s : {&rec.monthNames[i], &rec.genitiveMonthNames[i]})
      if (!s->empty()) pl.fullMonthNames.push_back({*s, i + 1});
    pl.fullMonthNames.push_back({kEnglishMonths[i], i + 1});
  }
  for (int i = 0; i < 7; ++i) {
    for (const std::u16string* s : {&rec.dayNames[i], &rec.abbrevDayNames[i], &rec.shortestDayNames[i]}) {
      std::u16string t = WithoutTrailingDot(*s);
      if (!t.empty()) pl.ignoredWords.push_back(t);
    }
    pl.ignoredWords.push_back(kEnglishDays[i]);
    pl.ignoredWords.push_back(std::u16string(kEnglishDays[i]).substr(0, 3));
  }
  for (LCTYPE type : {LOCALE_SLONGDATE, LOCALE_SSHORTDATE, LOCALE_SYEARMONTH, LOCALE_SMONTHDAY})
    AddQuotedWords(rec.Text(type), pl.ignoredWords);
  for (auto [text, pm] : {std::pair{rec.Text(LOCALE_S1159), false}, std::pair{rec.Text(LOCALE_S2359), true},
                          std::pair{std::u16string(u"AM"), false}, std::pair{std::u16string(u"PM"), true}})
    if (!text.empty()) pl.designators.emplace_back(text, pm);
  std::stable_sort(pl.designators.begin(), pl.designators.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  const std::u16string datePunct = u"/.-";
  const std::u16string timePunct = u":";
  const char16_t ds = SingleChar(rec.Text(LOCALE_SDATE));
  if (ds && !IsDateBlank(ds) && !u_isalnum(ds) && ds != u':' && ds != u',') pl.dateSep = ds;
  const char16_t ts = SingleChar(rec.Text(LOCALE_STIME));
  if (ts && !IsDateBlank(ts) && !u_isalnum(ts) && datePunct.find(ts) == std::u16string::npos && ts != pl.dateSep &&
      ts != u',')
    pl.timeSep = ts;
  pl.order = OrderOf(rec.Text(LOCALE_SSHORTDATE));
  return pl;
}

const ParseLocale& ParseLocaleOf(const LocaleRecord& rec) {
  static std::mutex mutex;
  static std::unordered_map<const LocaleRecord*, ParseLocale> cache;
  std::lock_guard lock(mutex);
  auto it = cache.find(&rec);
  if (it == cache.end()) it = cache.emplace(&rec, BuildParseLocale(rec)).first;
  return it->second;  // records and their entries live for the whole process
}

// ---- tokens ------------------------------------------------------------------

enum class Tok { Num, TimeSep, DateSep, Comma, Space, Month, Ignored, Designator };

struct Token {
  Tok kind;
  int64_t value = 0;  // number; month 1..12; designator: 1 for PM
  int digits = 0;
  char16_t ch = 0;
  bool used = false;  // taken by the time
};

std::optional<int> MatchMonth(std::u16string_view word, const ParseLocale& pl) {
  for (const auto& n : pl.monthNames)
    if (SameText(word, n.text)) return n.month;
  if (word.size() >= 3) {
    std::optional<int> found;
    for (const auto& n : pl.fullMonthNames) {
      if (!StartsWithText(n.text, word)) continue;
      if (found && *found != n.month) return std::nullopt;  // ambiguous start
      found = n.month;
    }
    return found;
  }
  return std::nullopt;
}

bool Tokenize(std::u16string_view text, const ParseLocale& pl, std::vector<Token>& out) {
  size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (IsDateBlank(c)) {
      while (i < text.size() && IsDateBlank(text[i])) ++i;
      out.push_back({Tok::Space});
      continue;
    }
    if (c >= u'0' && c <= u'9') {
      Token t{Tok::Num};
      while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        if (t.digits < 12) t.value = t.value * 10 + (text[i] - u'0');
        ++t.digits;
        ++i;
      }
      if (t.digits > 9) return false;
      out.push_back(t);
      continue;
    }
    if (c == u':' || (pl.timeSep && c == pl.timeSep)) {
      out.push_back({Tok::TimeSep, 0, 0, c});
      ++i;
      continue;
    }
    if (c == u'/' || c == u'.' || c == u'-' || (pl.dateSep && c == pl.dateSep)) {
      out.push_back({Tok::DateSep, 0, 0, c});
      ++i;
      continue;
    }
    if (c == u',') {
      out.push_back({Tok::Comma, 0, 0, c});
      ++i;
      continue;
    }
    // A designator may hold dots or blanks ("a. m."), so it is matched on the
    // text itself, and must end where a word ends.
    bool matched = false;
    for (const auto& [d, pm] : pl.designators) {
      if (!StartsWithText(text.substr(i), d)) continue;
      const size_t end = i + d.size();
      if (end < text.size() && IsWordChar(text[end]) && IsWordChar(d.back())) continue;
      out.push_back({Tok::Designator, pm ? 1 : 0});
      i = end;
      matched = true;
      break;
    }
    if (matched) continue;
    size_t end = i;
    while (end < text.size()) {
      size_t next = end;
      UChar32 cp;
      U16_NEXT(text.data(), next, text.size(), cp);
      if (!IsWordChar(cp)) break;
      end = next;
    }
    if (end == i) return false;  // a character that belongs to no date
    const std::u16string_view word = text.substr(i, end - i);
    if (std::optional<int> month = MatchMonth(word, pl)) {
      out.push_back({Tok::Month, *month});
    } else {
      bool ignored = false;
      for (const std::u16string& w : pl.ignoredWords) ignored = ignored || SameText(word, w);
      if (!ignored) return false;
      out.push_back({Tok::Ignored});
    }
    i = end;
  }
  return true;
}

// ---- interpretation ------------------------------------------------------------

struct Ymd {
  int64_t y;
  int64_t m;
  int64_t d;
};

int64_t YearOf(const Token& t) {
  if (t.digits <= 2) return t.value < 30 ? 2000 + t.value : 1900 + t.value;
  return t.value;
}

bool YearLike(const Token& t) { return t.digits >= 3 || t.value > 31; }

enum class DateResult { Ok, NotADate, OutOfRange };

// Picks the first candidate that is a real date; one that is real but
// outside the years 100..9999 is out of range.
DateResult PickDate(const std::vector<Ymd>& candidates, Ymd& out) {
  bool outOfRange = false;
  for (const Ymd& c : candidates) {
    if (c.m < 1 || c.m > 12 || c.d < 1 || c.d > plat::detail::DaysInMonth(c.y, static_cast<int>(c.m))) continue;
    if (c.y < 100 || c.y > 9999) {
      outOfRange = true;
      continue;
    }
    out = c;
    return DateResult::Ok;
  }
  return outOfRange ? DateResult::OutOfRange : DateResult::NotADate;
}

int64_t CurrentYear() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return now.wYear;
}

DateResult InterpretDate(const std::vector<const Token*>& nums, std::optional<int64_t> month, Order order,
                         Ymd& out) {
  std::vector<Ymd> c;
  if (month) {
    const int64_t mo = *month;
    if (nums.size() == 1) {
      const Token& n = *nums[0];
      c.push_back(YearLike(n) ? Ymd{YearOf(n), mo, 1} : Ymd{CurrentYear(), mo, n.value});
    } else if (nums.size() == 2) {
      const Token &a = *nums[0], &b = *nums[1];
      if (YearLike(a) && !YearLike(b)) {
        c.push_back({YearOf(a), mo, b.value});
      } else {
        c.push_back({YearOf(b), mo, a.value});
        if (!YearLike(b)) c.push_back({YearOf(a), mo, b.value});
      }
    } else {
      return DateResult::NotADate;
    }
  } else if (nums.size() == 2) {
    const Token &a = *nums[0], &b = *nums[1];
    if (a.digits >= 3) {
      c.push_back({YearOf(a), b.value, 1});
    } else if (YearLike(b)) {
      c.push_back({YearOf(b), a.value, 1});
    } else {
      const int64_t y = CurrentYear();
      if (order == Order::DMY) {
        c.push_back({y, b.value, a.value});
        c.push_back({y, a.value, b.value});
      } else {
        c.push_back({y, a.value, b.value});
        c.push_back({y, b.value, a.value});
      }
    }
  } else if (nums.size() == 3) {
    const Token &a = *nums[0], &b = *nums[1], &n3 = *nums[2];
    const Ymd mdy{YearOf(n3), a.value, b.value}, dmy{YearOf(n3), b.value, a.value};
    const Ymd ymd{YearOf(a), b.value, n3.value}, ydm{YearOf(a), n3.value, b.value};
    if (a.digits >= 3)
      c = {ymd, ydm};
    else if (order == Order::MDY)
      c = {mdy, dmy, ymd, ydm};
    else if (order == Order::DMY)
      c = {dmy, mdy, ymd, ydm};
    else
      c = {ymd, ydm, mdy, dmy};
  } else {
    return DateResult::NotADate;
  }
  return PickDate(c, out);
}

HRESULT Parse(std::u16string_view text, const ParseLocale& pl, DWORD flags, DATE* result) {
  std::vector<Token> toks;
  if (!Tokenize(text, pl, toks)) return DISP_E_TYPEMISMATCH;

  // The tokens that carry meaning, without blanks.
  std::vector<Token*> sig;
  for (Token& t : toks)
    if (t.kind != Tok::Space) sig.push_back(&t);
  if (sig.empty()) return DISP_E_TYPEMISMATCH;

  // The time: h:mm[:ss], one at most.
  std::optional<int64_t> hour, minute, second;
  for (size_t i = 0; i + 2 < sig.size(); ++i) {
    if (sig[i]->kind != Tok::Num || sig[i + 1]->kind != Tok::TimeSep || sig[i + 2]->kind != Tok::Num) continue;
    if (hour) return DISP_E_TYPEMISMATCH;
    hour = sig[i]->value;
    minute = sig[i + 2]->value;
    for (size_t k = i; k < i + 3; ++k) sig[k]->used = true;
    if (i + 4 < sig.size() && sig[i + 3]->kind == Tok::TimeSep && sig[i + 4]->kind == Tok::Num) {
      second = sig[i + 4]->value;
      sig[i + 3]->used = sig[i + 4]->used = true;
      i += 2;
    }
    i += 2;
  }
  std::optional<bool> pm;
  for (size_t i = 0; i < sig.size(); ++i) {
    if (sig[i]->kind != Tok::Designator) continue;
    if (pm) return DISP_E_TYPEMISMATCH;
    pm = sig[i]->value == 1;
    sig[i]->used = true;
    if (!hour) {
      // An hour alone: the number just before the designator.
      if (i == 0 || sig[i - 1]->kind != Tok::Num || sig[i - 1]->used || sig[i - 1]->digits > 2)
        return DISP_E_TYPEMISMATCH;
      hour = sig[i - 1]->value;
      minute = 0;
      sig[i - 1]->used = true;
    }
  }

  // The date: the numbers and the month name left.
  std::vector<const Token*> nums;
  std::optional<int64_t> month;
  bool hasComma = false;
  const Token* first = nullptr;
  const Token* last = nullptr;
  for (Token* t : sig) {
    if (!t->used) {
      if (!first) first = t;
      last = t;
    }
    if (t->used) continue;
    switch (t->kind) {
      case Tok::Num:
        nums.push_back(t);
        break;
      case Tok::Month:
        if (month) return DISP_E_TYPEMISMATCH;
        month = t->value;
        break;
      case Tok::TimeSep:
        return DISP_E_TYPEMISMATCH;
      case Tok::Comma:
        hasComma = true;
        break;
      default:
        break;
    }
  }
  // Separators stand between parts of a date, not at its ends (a closing dot
  // as in "4.3." excepted); commas only go with names.
  if (first && (first->kind == Tok::DateSep || first->kind == Tok::Comma)) return DISP_E_TYPEMISMATCH;
  if (last && ((last->kind == Tok::DateSep && last->ch != u'.') || last->kind == Tok::Comma))
    return DISP_E_TYPEMISMATCH;
  if (hasComma && !month && nums.size() > 1) return DISP_E_TYPEMISMATCH;

  int64_t days = 0;
  const bool hasDate = !nums.empty() || month;
  if (hasDate) {
    Ymd ymd{};
    const DateResult r = InterpretDate(nums, month, pl.order, ymd);
    if (r == DateResult::NotADate) return DISP_E_TYPEMISMATCH;
    if (r == DateResult::OutOfRange) return DISP_E_OVERFLOW;
    days = plat::detail::DaysFromCivil(ymd.y, static_cast<int>(ymd.m), static_cast<int>(ymd.d)) -
           plat::detail::kOleEpochDays;
  } else if (!hour) {
    return DISP_E_TYPEMISMATCH;
  }

  int64_t seconds = 0;
  if (hour) {
    int64_t h = *hour;
    if (pm) {
      if (h > 12) return DISP_E_TYPEMISMATCH;
      h = (h % 12) + (*pm ? 12 : 0);
    }
    const int64_t s = second.value_or(0);
    if (h > 23 || *minute > 59 || s > 59) return DISP_E_TYPEMISMATCH;
    seconds = (h * 60 + *minute) * 60 + s;
  }

  const double fraction = static_cast<double>(seconds) / 86400.0;
  const double wholeDays = (flags & VAR_TIMEVALUEONLY) ? 0.0 : static_cast<double>(days);
  const double dayFraction = (flags & VAR_DATEVALUEONLY) ? 0.0 : fraction;
  // Before 1899-12-30 the DATE is negative and its fraction still counts forward.
  *result = wholeDays < 0 ? wholeDays - dayFraction : wholeDays + dayFraction;
  return S_OK;
}

}  // namespace

HRESULT VarDateFromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, DATE* pdateOut) {
  if (!pdateOut) return E_INVALIDARG;
  const LocaleRecord* rec = plat::nls::FindLocale(lcid);
  if (!rec) return E_INVALIDARG;
  if (!strIn) return DISP_E_TYPEMISMATCH;
  try {
    DATE value = 0;
    const HRESULT hr = Parse(strIn, ParseLocaleOf(*rec), dwFlags, &value);
    if (SUCCEEDED(hr)) *pdateOut = value;
    return hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}
