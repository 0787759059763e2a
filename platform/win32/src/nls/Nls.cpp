// National-language support: locale ids and locale information of Windows,
// backed by ICU and our table of Windows defaults (NlsTable.cpp); the number
// and currency formatting over these records is NlsNumber.cpp.
//
// A locale's record is built once: names, day and month names, separators
// and currency symbols come from ICU; what only Windows defines comes from
// the table row when the locale has one. A locale without a row takes ICU's
// conventions turned into Windows forms (its date patterns become Windows
// pictures, its currency and percent patterns become the Windows orders),
// and the few values ICU has no notion of (digits, leading zero, negative
// number order, dialling code, EBCDIC and Mac code pages) from the row of
// its language, else from en-US.
#include <unicode/ucal.h>
#include <unicode/ucurr.h>
#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/uloc.h>
#include <unicode/ulocdata.h>
#include <unicode/unum.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "win32/Nls.h"
#include "nls/NlsInternal.h"
#include "nls/UserLocale.h"
#include "text/NarrowCase.h"
#include "text/TextCompare.h"
#include "win32/TextConv.h"

namespace plat::nls {
namespace {

// The one id whose record has an empty name. FillDerived gives it fixed invariant texts,
// FindLocale builds it from ICU's "en_US_POSIX" data, and SetThreadLocale refuses it.
constexpr LCID kInvariant = LOCALE_INVARIANT;
// The last resort where nothing better is found: an unusable user locale, a category set to the C
// locale, a language without a table row.
constexpr LCID kEnUs = 0x0409;

// A null pointer becomes the empty string, so results of ICU calls and table fields can be passed
// on unchecked.
std::u16string U16(const char* s) { return plat::FromUtf8(s ? std::string_view(s) : std::string_view()); }

std::u16string Dec(DWORD n) { return U16(std::to_string(n).c_str()); }

// Fills from the last digit backwards, so small ids keep their leading zeros: 0x0407 gives "0407"
// and 0x7F gives "007f". Only the low 16 bits are written. The letters are lower case;
// GetUserPreferredUILanguages raises them itself.
std::u16string Hex4(DWORD n) {
  static const char16_t digits[] = u"0123456789abcdef";
  std::u16string s(4, u'0');
  for (int i = 3; i >= 0; --i, n >>= 4) s[static_cast<size_t>(i)] = digits[n & 0xF];
  return s;
}

// ---- ICU helpers -------------------------------------------------------------

bool IsAvailable(const std::string& id) {
  // ICU's list is read once, on the first call, and the initialisation of a function's static is
  // thread-safe. Lookups are exact, so an id must be in ICU's own spelling with underscores
  // ("de_DE", not "de-DE").
  static const std::set<std::string> available = [] {
    std::set<std::string> s;
    for (int32_t i = 0, n = uloc_countAvailable(); i < n; ++i) s.insert(uloc_getAvailable(i));
    return s;
  }();
  return available.count(id) != 0;
}

// Cuts everything from '@' on, so "de_DE@currency=USD" becomes "de_DE". The keywords would
// otherwise defeat the exact lookup in IsAvailable.
std::string StripKeywords(std::string id) {
  size_t at = id.find('@');
  if (at != std::string::npos) id.resize(at);
  return id;
}

// Runs one ICU call that writes UTF-16 text, and folds every failure into an empty string. Text
// longer than the 256 units is reported by ICU as an overflow error and so comes out empty, not
// cut. Text of exactly 256 units is only a warning and has no terminator, which is why the length
// is used here and not the NUL.
template <typename F>
std::u16string IcuText(F&& get) {
  UChar buf[256];
  UErrorCode err = U_ZERO_ERROR;
  int32_t len = get(buf, static_cast<int32_t>(std::size(buf)), &err);
  if (U_FAILURE(err) || len <= 0) return {};
  return std::u16string(buf, static_cast<size_t>(std::min<int32_t>(len, static_cast<int32_t>(std::size(buf)))));
}

// Takes the ICU getter as a plain function pointer, since the uloc_ calls below share this
// signature. A failed call and a part the id lacks both give an empty string, so callers test with
// empty() alone.
std::string IcuAscii(int32_t (*get)(const char*, char*, int32_t, UErrorCode*), const std::string& id) {
  char buf[ULOC_FULLNAME_CAPACITY];
  UErrorCode err = U_ZERO_ERROR;
  int32_t len = get(id.c_str(), buf, sizeof buf, &err);
  if (U_FAILURE(err) || len <= 0) return {};
  return std::string(buf, static_cast<size_t>(std::min<int32_t>(len, sizeof buf - 1)));
}

std::string Language(const std::string& id) { return IcuAscii(uloc_getLanguage, id); }
std::string Country(const std::string& id) { return IcuAscii(uloc_getCountry, id); }
std::string Script(const std::string& id) { return IcuAscii(uloc_getScript, id); }
// Fills in the likely script and country: "de" becomes "de_Latn_DE" and "zh_TW" becomes
// "zh_Hant_TW". The code relies on this wherever a short id must be given a country or a script.
std::string Maximize(const std::string& id) { return IcuAscii(uloc_addLikelySubtags, id); }

std::u16string DisplayLanguage(const std::string& id, const char* in) {
  return IcuText([&](UChar* b, int32_t n, UErrorCode* e) { return uloc_getDisplayLanguage(id.c_str(), in, b, n, e); });
}
std::u16string DisplayCountry(const std::string& id, const char* in) {
  return IcuText([&](UChar* b, int32_t n, UErrorCode* e) { return uloc_getDisplayCountry(id.c_str(), in, b, n, e); });
}
std::u16string DisplayName(const std::string& id, const char* in) {
  return IcuText([&](UChar* b, int32_t n, UErrorCode* e) { return uloc_getDisplayName(id.c_str(), in, b, n, e); });
}

// The LCID ICU knows for a locale id, or 0.
LCID IcuLcid(const std::string& id) {
  if (id.empty()) return 0;
  return uloc_getLCID(id.c_str());
}

// The ICU locale id of a (specific or neutral) LANGID, keywords dropped; empty when none.
std::string IcuIdForLangId(WORD langId) {
  // The way back from a Windows id to ICU data. An empty result means no record can be built for
  // the id, which is why SpecificLcidFor tests its candidates with this function before it returns
  // one.
  char buf[ULOC_FULLNAME_CAPACITY];
  UErrorCode err = U_ZERO_ERROR;
  int32_t len = uloc_getLocaleForLCID(langId, buf, sizeof buf, &err);
  if (U_FAILURE(err) || len <= 0 || len >= static_cast<int32_t>(sizeof buf)) return {};
  return StripKeywords(std::string(buf, static_cast<size_t>(len)));
}

// A language-only (or language-script) ICU id made specific: "de" -> 0x0407.
LCID SpecificLcidFor(const std::string& id) {
  // For "de" the full id is "de_Latn_DE", so the candidates are "de_Latn_DE" and then "de_DE".
  // Without a likely country there is nothing to make specific, and 0 tells the caller so.
  std::string full = Maximize(id);
  if (full.empty()) return 0;
  std::string lang = Language(full), script = Script(full), country = Country(full);
  if (country.empty()) return 0;
  // The script is part of the id only where the language is written in
  // several (sr-Latn-RS); try it first, then the plain language and country.
  for (const std::string& candidate : {lang + "_" + script + "_" + country, lang + "_" + country}) {
    // A candidate must pass three tests. It must keep the primary language of the given id; its
    // sublanguage must not be neutral, because ICU can answer with the bare language id (0x0007
    // for German) when it does not match the country; and it must convert back to an ICU id, since
    // FindLocale needs one to build the record.
    LCID l = IcuLcid(candidate);
    if (l && PRIMARYLANGID(LANGIDFROMLCID(l)) == PRIMARYLANGID(LANGIDFROMLCID(IcuLcid(id))) &&
        SUBLANGID(LANGIDFROMLCID(l)) != SUBLANG_NEUTRAL && !IcuIdForLangId(LANGIDFROMLCID(l)).empty())
      return LANGIDFROMLCID(l);
  }
  return 0;
}

bool HasCountry(const std::string& id) { return !Country(id).empty(); }

// ICU lists some locales only with their script ("zh_Hant_TW" for "zh_TW").
bool IsKnown(const std::string& id) {
  if (IsAvailable(id)) return true;
  std::string full = Maximize(id);
  // Maximize adds a country to an id that has none, so the countries must agree before the fuller
  // forms are tried. "zh_TW" keeps TW and is found as "zh_Hant_TW"; a bare language fails here.
  if (full.empty() || Country(full) != Country(id)) return false;
  std::string lang = Language(full), script = Script(full), country = Country(full);
  return IsAvailable(lang + "_" + script + "_" + country) || IsAvailable(lang + "_" + country);
}

// ---- Windows pictures from ICU patterns ---------------------------------------

// Turns an ICU date or time pattern into a Windows picture. Time zones and
// other fields Windows has no letter for are dropped with their blanks.
std::u16string PictureFromPattern(std::u16string_view p, bool fourDigitYear) {
  // Walks the pattern in three kinds of pieces: quoted text, single non-letters copied as they
  // are, and runs of one letter, translated by their length. "EEEE, d. MMMM y" becomes "dddd, d.
  // MMMM yyyy", and "h:mm:ss a" becomes "h:mm:ss tt".
  std::u16string out;
  for (size_t i = 0; i < p.size();) {
    char16_t c = p[i];
    if (c == u'\'') {
      size_t j = i + 1;
      std::u16string lit;
      for (; j < p.size(); ++j) {
        if (p[j] == u'\'') {
          if (j + 1 < p.size() && p[j + 1] == u'\'') {
            lit += u'\'';
            ++j;
            continue;
          }
          break;
        }
        lit += p[j];
      }
      // The quote closed at once, so this pair stands for a quote character and not for an empty
      // literal. The test on j keeps a lone quote at the end of the pattern out of this branch.
      if (j == i + 1 && j < p.size()) {
        out += u"''";  // '' is a quote
      } else if (!lit.empty()) {
        out += u'\'';
        out += lit;
        out += u'\'';
      }
      // Steps past the closing quote. When the literal was left open, j already equals the size,
      // and the minimum keeps i from going beyond the end.
      i = std::min(j + 1, p.size());
      continue;
    }
    bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (!letter) {
      out += c;
      ++i;
      continue;
    }
    size_t n = 1;
    while (i + n < p.size() && p[i + n] == c) ++n;
    // The whole run is consumed before the switch, so each case only decides what to emit. A field
    // that is dropped therefore cannot leave some of its letters behind to be read again.
    i += n;
    switch (c) {
      case u'y':
      case u'Y':
      case u'u':
        // Only a run of exactly two can stay a short year, and only when the caller permits it.
        // FromIcu passes true throughout, so ICU's "M/d/yy" becomes "M/d/yyyy". ICU's single "y"
        // means the full year and also needs four letters here.
        out += (n == 2 && !fourDigitYear) ? u"yy" : u"yyyy";
        break;
      case u'M':
      case u'L':
        // Windows has no picture for ICU's narrow month of five letters, so longer runs are held
        // at "MMMM", the full name. The standalone form L is treated like M.
        out += std::u16string(std::min<size_t>(n, 4), u'M');
        break;
      case u'd':
        out += std::u16string(std::min<size_t>(n, 2), u'd');
        break;
      case u'E':
      case u'c':
      case u'e':
        // Three letters or fewer give the abbreviated day name, four or more the full one. Weekday
        // letters must become a run of at least three, since "d" and "dd" mean the day of the
        // month in Windows.
        out += n >= 4 ? u"dddd" : u"ddd";
        break;
      case u'a':
      case u'b':
      case u'B':
        // ICU varies the day period by letter and length; Windows has the one mark, so each form
        // becomes "tt".
        out += u"tt";
        break;
      case u'h':
      case u'K':
        out += std::u16string(std::min<size_t>(n, 2), u'h');
        break;
      case u'H':
      case u'k':
        out += std::u16string(std::min<size_t>(n, 2), u'H');
        break;
      case u'm':
        out += std::u16string(std::min<size_t>(n, 2), u'm');
        break;
      case u's':
        out += std::u16string(std::min<size_t>(n, 2), u's');
        break;
      case u'G':
        out += u"gg";
        break;
      default:
        // zone, week, quarter, fractions: no Windows letter; drop the blank before it
        while (!out.empty() && (out.back() == u' ' || out.back() == u'\u00A0' || out.back() == u'\u202F'))
          out.pop_back();
        break;
    }
  }
  while (!out.empty() && out.back() == u' ') out.pop_back();
  return out;
}

std::u16string IcuDatePattern(const std::string& id, UDateFormatStyle date, UDateFormatStyle time) {
  UErrorCode err = U_ZERO_ERROR;
  // udat_open takes the time style first and the date style second, the reverse of this function's
  // parameters. UDAT_NONE for one of them leaves that half out of the pattern.
  UDateFormat* f = udat_open(time, date, id.c_str(), nullptr, 0, nullptr, 0, &err);
  if (U_FAILURE(err) || !f) {
    if (f) udat_close(f);
    return {};
  }
  std::u16string s =
      IcuText([&](UChar* b, int32_t n, UErrorCode* e) { return udat_toPattern(f, false, b, n, e); });
  udat_close(f);
  return s;
}

// A skeleton names the wanted fields without their order or punctuation, and ICU's generator
// arranges them for the locale: "MMMMd" can give "MMMM d" or "d. MMMM". It serves the two
// pictures, year with month and month with day, that have no ready style in ICU. The length of -1
// means the skeleton ends at its NUL.
std::u16string IcuSkeletonPattern(const std::string& id, const char16_t* skeleton) {
  UErrorCode err = U_ZERO_ERROR;
  UDateTimePatternGenerator* g = udatpg_open(id.c_str(), &err);
  if (U_FAILURE(err) || !g) {
    if (g) udatpg_close(g);
    return {};
  }
  std::u16string s = IcuText(
      [&](UChar* b, int32_t n, UErrorCode* e) { return udatpg_getBestPattern(g, skeleton, -1, b, n, e); });
  udatpg_close(g);
  return s;
}

// The first character of a picture that is neither a letter nor quoted: the
// date or time separator.
std::u16string SeparatorOf(std::u16string_view picture, const char16_t* fallback) {
  bool quoted = false;
  for (char16_t c : picture) {
    if (c == u'\'') {
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    // Blanks are passed over, and only one character is taken: "d. M. yyyy" gives "." and not ".
    // ".
    if (!letter && c != u' ') return std::u16string(1, c);
  }
  // Reached when the picture holds nothing but letters, blanks and quoted text.
  return fallback;
}

// ---- orders from ICU number patterns -------------------------------------------

bool IsPatternBlank(char16_t c) { return c == u' ' || c == u'\u00A0' || c == u'\u202F'; }

// A pattern part reduced to 'S' (the symbol), 'N' (the number), '-', ' ', '(' and ')'.
std::u16string Shape(std::u16string_view part, char16_t symbol) {
  // Turns a pattern into a small key that IndexOf can look up. "#,##0.00 ¤" becomes "N S" and
  // "¤#,##0.00" becomes "SN". Any run of digits, '#' and separators counts as one number, the
  // three kinds of blank become a plain one, and characters outside this alphabet, such as
  // direction marks, are dropped.
  std::u16string s;
  bool inNumber = false;
  for (char16_t c : part) {
    if (c == u'#' || c == u'0' || c == u',' || c == u'.' || (c >= u'1' && c <= u'9')) {
      if (!inNumber) s += u'N';
      inNumber = true;
      continue;
    }
    inNumber = false;
    if (c == symbol) s += u'S';
    else if (IsPatternBlank(c)) s += u' ';
    else if (c == u'-' || c == u'(' || c == u')') s += c;
  }
  return s;
}

// With keep set, the open formatter passes to the caller, who reads symbols from it and must close
// it. On failure keep is not written, so callers start it at nullptr and test it before use.
std::u16string IcuNumberPattern(const std::string& id, UNumberFormatStyle style, UNumberFormat** keep = nullptr) {
  UErrorCode err = U_ZERO_ERROR;
  UNumberFormat* f = unum_open(style, nullptr, 0, id.c_str(), nullptr, &err);
  if (U_FAILURE(err) || !f) {
    if (f) unum_close(f);
    return {};
  }
  std::u16string s = IcuText([&](UChar* b, int32_t n, UErrorCode* e) { return unum_toPattern(f, false, b, n, e); });
  if (keep)
    *keep = f;
  else
    unum_close(f);
  return s;
}

// ICU writes the positive and negative forms separated by ';'. Without one, the negative form is
// the positive with '-' in front: "N S" yields "-N S". With no semicolon find returns npos, for
// which substr takes the whole pattern.
void SplitPattern(const std::u16string& pattern, char16_t symbol, std::u16string& pos, std::u16string& neg) {
  size_t semi = pattern.find(u';');
  pos = Shape(std::u16string_view(pattern).substr(0, semi), symbol);
  neg = semi == std::u16string::npos ? u"-" + pos : Shape(std::u16string_view(pattern).substr(semi + 1), symbol);
}

// The position in the list is the result, so the order of the shapes at each call is the Windows
// numbering and must not be rearranged. An unlisted shape gives -1, and the callers then choose a
// default.
int IndexOf(std::u16string_view shape, std::initializer_list<const char16_t*> table) {
  int i = 0;
  for (const char16_t* t : table) {
    if (shape == t) return i;
    ++i;
  }
  return -1;
}

// ---- values --------------------------------------------------------------------

struct Derived {
  // The working copy of a locale's values between ICU or the table and the record. BuildRecord has
  // FromIcu fill it, lays a table row over it, and hands it to FillDerived.
  std::u16string sList, sDecimal, sThousand, sGrouping, sCurrency, sMonDecimal, sMonThousand, sMonGrouping;
  std::u16string sIntlSymbol, sEngCurrName, sNativeCurrName;
  // These initial values stand where ICU gives no answer; iDigits, iLZero and iNegNumber are not
  // set by FromIcu at all and come from a table row in BuildRecord.
  DWORD iDigits = 2, iLZero = 1, iNegNumber = 1, iMeasure = 0, iCurrDigits = 2, iCurrency = 0, iNegCurr = 0;
  std::u16string sDate, sTime, sShortDate, sLongDate, sTimeFormat, sShortTime, sYearMonth, sMonthDay, s1159, s2359;
  // Days are counted from Monday as 0, so the initial 6 is Sunday.
  DWORD iFirstDayOfWeek = 6, iFirstWeekOfYear = 0, iNegPercent = 1, iPosPercent = 1;
  DWORD ansiCp = 1252, oemCp = 850, macCp = 10000, ebcdicCp = 37, country = 1, geoId = 244, paperSize = 9;
  std::u16string abbrevLang;
};

// Windows ANSI and OEM code pages by language for locales without a row.
void CodePagesFor(const std::string& lang, const std::string& script, const std::string& country, DWORD& ansi,
                  DWORD& oem) {
  struct Cp {
    const char* lang;
    DWORD ansi, oem;
  };
  static const Cp table[] = {
      {"cs", 1250, 852}, {"pl", 1250, 852}, {"hu", 1250, 852}, {"sk", 1250, 852}, {"sl", 1250, 852},
      {"hr", 1250, 852}, {"ro", 1250, 852}, {"sq", 1250, 852}, {"bs", 1250, 852}, {"ru", 1251, 866},
      {"uk", 1251, 866}, {"bg", 1251, 866}, {"be", 1251, 866}, {"mk", 1251, 866}, {"kk", 1251, 866},
      {"el", 1253, 737}, {"tr", 1254, 857}, {"az", 1254, 857}, {"he", 1255, 862}, {"ar", 1256, 720},
      {"fa", 1256, 720}, {"ur", 1256, 720}, {"et", 1257, 775}, {"lv", 1257, 775}, {"lt", 1257, 775},
      {"vi", 1258, 1258}, {"th", 874, 874},   {"ja", 932, 932},   {"ko", 949, 949},
  };
  // Set first, so that a language found in none of the branches below leaves with the Western
  // pair.
  ansi = 1252;
  oem = 850;
  if (lang == "zh") {
    // Either sign is enough: the script, or one of the three countries for callers that pass no
    // script. ANSI and OEM are the same page for Chinese.
    bool traditional = script == "Hant" || country == "TW" || country == "HK" || country == "MO";
    ansi = oem = traditional ? 950 : 936;
    return;
  }
  // Serbian is written in two scripts, so the language alone cannot choose the page. Everything
  // but Latin is taken as Cyrillic, hence it is not in the table.
  if (lang == "sr") {
    ansi = script == "Latn" ? 1250 : 1251;
    oem = script == "Latn" ? 852 : 855;
    return;
  }
  for (const Cp& c : table)
    if (lang == c.lang) {
      ansi = c.ansi;
      oem = c.oem;
      return;
    }
}

Derived FromIcu(const std::string& id) {
  Derived d;
  // Script and country are taken from the completed id, because "sr_RS" by itself says nothing of
  // the script that CodePagesFor asks for.
  std::string lang = Language(id), full = Maximize(id);
  CodePagesFor(lang, Script(full), Country(full), d.ansiCp, d.oemCp);

  // Numbers.
  UErrorCode err = U_ZERO_ERROR;
  UNumberFormat* num = nullptr;
  // Called for the open formatter only; the decimal pattern itself is not needed. If opening
  // fails, num stays null and the fallbacks below apply.
  IcuNumberPattern(id, UNUM_DECIMAL, &num);
  auto symbol = [](UNumberFormat* f, UNumberFormatSymbol which, const char16_t* fallback) {
    std::u16string s =
        f ? IcuText([&](UChar* b, int32_t n, UErrorCode* e) { return unum_getSymbol(f, which, b, n, e); })
          : std::u16string();
    return s.empty() ? std::u16string(fallback) : s;
  };
  d.sDecimal = symbol(num, UNUM_DECIMAL_SEPARATOR_SYMBOL, u".");
  d.sThousand = symbol(num, UNUM_GROUPING_SEPARATOR_SYMBOL, u",");
  int32_t g1 = num ? unum_getAttribute(num, UNUM_GROUPING_SIZE) : 3;
  int32_t g2 = num ? unum_getAttribute(num, UNUM_SECONDARY_GROUPING_SIZE) : 0;
  if (num) unum_close(num);
  // Windows writes grouping as sizes divided by ';', where a final 0 repeats the last size. Threes
  // throughout give "3;0"; a first group of three followed by twos, as in Hindi, gives "3;2;0"; a
  // size of zero or less gives "0", no grouping.
  if (g1 <= 0)
    d.sGrouping = u"0";
  else if (g2 > 0 && g2 != g1)
    d.sGrouping = Dec(DWORD(g1)) + u";" + Dec(DWORD(g2)) + u";0";
  else
    d.sGrouping = Dec(DWORD(g1)) + u";0";
  d.sMonGrouping = d.sGrouping;
  // The list separator must differ from the decimal one, or "1,5,2" could not be taken apart; a
  // decimal comma therefore brings ';'.
  d.sList = d.sDecimal == u"," ? u";" : u",";

  UNumberFormat* cur = nullptr;
  std::u16string curPattern = IcuNumberPattern(id, UNUM_CURRENCY, &cur);
  d.sCurrency = symbol(cur, UNUM_CURRENCY_SYMBOL, u"\u00A4");
  d.sIntlSymbol = symbol(cur, UNUM_INTL_CURRENCY_SYMBOL, u"XDR");
  // Falls back to the plain number separators, so sDecimal and sThousand have to be set before
  // this point.
  d.sMonDecimal = symbol(cur, UNUM_MONETARY_SEPARATOR_SYMBOL, d.sDecimal.c_str());
  d.sMonThousand = symbol(cur, UNUM_MONETARY_GROUPING_SEPARATOR_SYMBOL, d.sThousand.c_str());
  if (cur) {
    // A first estimate from the pattern. The currency's own number of digits replaces it further
    // down when ICU knows the currency.
    d.iCurrDigits = DWORD(std::max<int32_t>(0, unum_getAttribute(cur, UNUM_MAX_FRACTION_DIGITS)));
    unum_close(cur);
  }
  {
    std::u16string pos, neg;
    SplitPattern(curPattern, u'\u00A4', pos, neg);
    // Positions are the LOCALE_ICURRENCY values: 0 is "$1", 1 is "1$", 2 is "$ 1" and 3 is "1 $".
    int p = IndexOf(pos, {u"SN", u"NS", u"S N", u"N S"});
    d.iCurrency = p < 0 ? 0 : DWORD(p);
    int n = IndexOf(neg, {u"(SN)", u"-SN", u"S-N", u"SN-", u"(NS)", u"-NS", u"N-S", u"NS-", u"-N S", u"-S N",
                          u"N S-", u"S N-", u"S -N", u"N- S", u"(S N)", u"(N S)"});
    // When the negative shape is not listed, the minus goes in front of the positive order: 0
    // gives 1 "-$1", 1 gives 5 "-1$", 2 gives 9 "-$ 1" and 3 gives 8 "-1 $". iCurrency is 0 to 3
    // here, so the index stays in range.
    static const DWORD byPositive[] = {1, 5, 9, 8};
    d.iNegCurr = n < 0 ? byPositive[d.iCurrency] : DWORD(n);
  }
  {
    std::u16string pctPattern = IcuNumberPattern(id, UNUM_PERCENT);
    std::u16string pos, neg;
    SplitPattern(pctPattern, u'%', pos, neg);
    // The percent orders are numbered differently from the currency ones: here the spaced form "1
    // %" is 0 and "1%" is 1. A pattern of "#,##0 %" gives "N S", so 0, and its negative "-N S" is
    // also 0.
    int p = IndexOf(pos, {u"N S", u"NS", u"SN", u"S N"});
    d.iPosPercent = p < 0 ? 0 : DWORD(p);
    int n = IndexOf(neg, {u"-N S", u"-NS", u"-SN", u"S-N", u"SN-", u"N-S", u"NS-", u"-S N", u"N S-", u"S N-",
                          u"S -N", u"N- S"});
    // Again a leading minus on the positive order; 3, the form "% 1", maps to 7, "-% 1".
    static const DWORD byPositive[] = {0, 1, 2, 7};
    d.iNegPercent = n < 0 ? byPositive[d.iPosPercent] : DWORD(n);
  }
  // Currency names.
  {
    // Three letters of the ISO code and a terminator, which the ucurr_ calls below need. Any other
    // length means the id leads to no currency, for instance because it has no country, and the
    // names stay empty.
    UChar code[4] = {};
    err = U_ZERO_ERROR;
    int32_t len = ucurr_forLocale(id.c_str(), code, 4, &err);
    if (U_SUCCESS(err) && len == 3) {
      auto name = [&](const char* in) {
        UBool isChoice = false;
        int32_t n = 0;
        UErrorCode e = U_ZERO_ERROR;
        const UChar* s = ucurr_getName(code, in, UCURR_LONG_NAME, &isChoice, &n, &e);
        return U_SUCCESS(e) && s ? std::u16string(s, static_cast<size_t>(n)) : std::u16string();
      };
      d.sEngCurrName = name("en");
      d.sNativeCurrName = name(id.c_str());
      err = U_ZERO_ERROR;
      int32_t digits = ucurr_getDefaultFractionDigits(code, &err);
      // The currency decides over the pattern, so that one without minor units gets 0 digits
      // whatever its pattern shows.
      if (U_SUCCESS(err) && digits >= 0) d.iCurrDigits = DWORD(digits);
    }
  }

  // Dates and times.
  d.sShortDate = PictureFromPattern(IcuDatePattern(id, UDAT_SHORT, UDAT_NONE), true);
  d.sLongDate = PictureFromPattern(IcuDatePattern(id, UDAT_FULL, UDAT_NONE), true);
  d.sTimeFormat = PictureFromPattern(IcuDatePattern(id, UDAT_NONE, UDAT_MEDIUM), true);
  d.sShortTime = PictureFromPattern(IcuDatePattern(id, UDAT_NONE, UDAT_SHORT), true);
  d.sYearMonth = PictureFromPattern(IcuSkeletonPattern(id, u"yMMMM"), true);
  d.sMonthDay = PictureFromPattern(IcuSkeletonPattern(id, u"MMMMd"), true);
  if (d.sShortDate.empty()) d.sShortDate = u"M/d/yyyy";
  if (d.sLongDate.empty()) d.sLongDate = u"dddd, MMMM d, yyyy";
  if (d.sTimeFormat.empty()) d.sTimeFormat = u"h:mm:ss tt";
  if (d.sShortTime.empty()) d.sShortTime = u"h:mm tt";
  if (d.sYearMonth.empty()) d.sYearMonth = u"MMMM yyyy";
  if (d.sMonthDay.empty()) d.sMonthDay = u"MMMM d";
  d.sDate = SeparatorOf(d.sShortDate, u"/");
  d.sTime = SeparatorOf(d.sTimeFormat, u":");
  {
    err = U_ZERO_ERROR;
    UDateFormat* f = udat_open(UDAT_DEFAULT, UDAT_DEFAULT, id.c_str(), nullptr, 0, nullptr, 0, &err);
    if (U_SUCCESS(err) && f) {
      d.s1159 =
          IcuText([&](UChar* b, int32_t n, UErrorCode* e) { return udat_getSymbols(f, UDAT_AM_PMS, 0, b, n, e); });
      d.s2359 =
          IcuText([&](UChar* b, int32_t n, UErrorCode* e) { return udat_getSymbols(f, UDAT_AM_PMS, 1, b, n, e); });
    }
    if (f) udat_close(f);
  }
  {
    err = U_ZERO_ERROR;
    UCalendar* cal = ucal_open(nullptr, 0, id.c_str(), UCAL_GREGORIAN, &err);
    if (U_SUCCESS(err) && cal) {
      int32_t first = ucal_getAttribute(cal, UCAL_FIRST_DAY_OF_WEEK);  // 1 Sunday .. 7 Saturday
      // Turns ICU's count into the Windows one, where Monday is 0: Sunday 1 gives 6 % 7 = 6,
      // Monday 2 gives 7 % 7 = 0, Saturday 7 gives 12 % 7 = 5.
      d.iFirstDayOfWeek = DWORD((first + 5) % 7);
      int32_t minDays = ucal_getAttribute(cal, UCAL_MINIMAL_DAYS_IN_FIRST_WEEK);
      // The minimum of days the first week needs picks the Windows rule: 1 means the week holding
      // 1 January (0), 7 the first full week (1), and anything between, such as the ISO value 4,
      // the first week with four days (2).
      d.iFirstWeekOfYear = minDays == 1 ? 0 : (minDays == 7 ? 1 : 2);
    }
    if (cal) ucal_close(cal);
  }
  err = U_ZERO_ERROR;
  UMeasurementSystem ms = ulocdata_getMeasurementSystem(id.c_str(), &err);
  // Only the US system counts as 1. The mixed British system is reported as metric, like all
  // others.
  d.iMeasure = U_SUCCESS(err) && ms == UMS_US ? 1 : 0;
  int32_t height = 0, width = 0;
  err = U_ZERO_ERROR;
  ulocdata_getPaperSize(id.c_str(), &height, &width, &err);
  // ICU gives millimetres; a height of 279 is US Letter, which Windows numbers 1. Other sizes, and
  // a failed call, give 9, A4.
  d.paperSize = U_SUCCESS(err) && height == 279 ? 1 : 9;
  std::string iso3 = uloc_getISO3Language(id.c_str());
  for (char& ch : iso3) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // The ISO code in capitals ("DEU") serves where no table row brings the Windows abbreviation.
  d.abbrevLang = U16(iso3.c_str());
  return d;
}

// Replaces what ICU supplied with the Windows values. The international currency symbol and the
// two currency names are the fields left untouched, so those still come from ICU for a locale with
// a row.
void ApplyRow(Derived& d, const WinLocaleRow& r) {
  d.sList = r.sList;
  d.sDecimal = r.sDecimal;
  d.sThousand = r.sThousand;
  d.sGrouping = r.sGrouping;
  // The row holds one grouping, used for numbers and for money alike.
  d.sMonGrouping = r.sGrouping;
  d.sCurrency = r.sCurrency;
  d.sMonDecimal = r.sMonDecimal;
  d.sMonThousand = r.sMonThousand;
  d.iDigits = r.iDigits;
  d.iLZero = r.iLZero;
  d.iNegNumber = r.iNegNumber;
  d.iMeasure = r.iMeasure;
  d.iCurrDigits = r.iCurrDigits;
  d.iCurrency = r.iCurrency;
  d.iNegCurr = r.iNegCurr;
  d.sDate = r.sDate;
  d.sTime = r.sTime;
  d.sShortDate = r.sShortDate;
  d.sLongDate = r.sLongDate;
  d.sTimeFormat = r.sTimeFormat;
  d.sShortTime = r.sShortTime;
  d.sYearMonth = r.sYearMonth;
  d.sMonthDay = r.sMonthDay;
  d.s1159 = r.s1159;
  d.s2359 = r.s2359;
  d.iFirstDayOfWeek = r.iFirstDayOfWeek;
  d.iFirstWeekOfYear = r.iFirstWeekOfYear;
  d.iNegPercent = r.iNegPercent;
  d.iPosPercent = r.iPosPercent;
  d.ansiCp = r.ansiCp;
  d.oemCp = r.oemCp;
  d.macCp = r.macCp;
  d.ebcdicCp = r.ebcdicCp;
  d.country = r.country;
  d.geoId = r.geoId;
  d.paperSize = r.paperSize;
  d.abbrevLang = r.abbrevLang;
}

// What ICU has no notion of, for a locale without a row.
void ApplyLanguageDefaults(Derived& d, const WinLocaleRow& r) {
  d.iDigits = r.iDigits;
  d.iLZero = r.iLZero;
  d.iNegNumber = r.iNegNumber;
  d.macCp = r.macCp;
  d.ebcdicCp = r.ebcdicCp;
  d.country = r.country;
  d.geoId = r.geoId;
}

// The picture's order of day, month and year: 0 MDY, 1 DMY, 2 YMD.
DWORD DateOrder(std::u16string_view picture) {
  // Compares where each letter first occurs. "yyyy-MM-dd" has the year first and gives 2;
  // "dd.MM.yyyy" has the day before the month and gives 1; "M/d/yyyy" gives 0, as does a picture
  // in which the day or the month is missing and the year does not lead.
  size_t d = picture.find(u'd'), m = picture.find(u'M'), y = picture.find(u'y');
  if (y != std::u16string_view::npos && (m == std::u16string_view::npos || y < m) &&
      (d == std::u16string_view::npos || y < d))
    return 2;
  if (d != std::u16string_view::npos && m != std::u16string_view::npos && d < m) return 1;
  return 0;
}

// Measures the first run of a letter and ignores later ones. In "dd.MM.yyyy" the run of 'y' is 4;
// in "M/d/yyyy" the run of 'd' is 1; an absent letter gives 0.
size_t RunAt(std::u16string_view picture, char16_t c) {
  size_t at = picture.find(c);
  if (at == std::u16string_view::npos) return 0;
  size_t n = 0;
  while (at + n < picture.size() && picture[at + n] == c) ++n;
  return n;
}

// Writes every value as text, numbers included, because GetLocaleInfo hands out text;
// LocaleRecord::Number turns it back. The record's lcid, icuId and name must be set and FillNames
// must have run, since all of them are copied from here into the map.
void FillDerived(LocaleRecord& rec, const Derived& d) {
  auto& v = rec.values;
  const std::string& id = rec.icuId;
  const bool invariant = rec.lcid == kInvariant;
  const WORD langId = LANGIDFROMLCID(rec.lcid);
  // The language ids are the only values stored in hexadecimal, and LocaleRecord::Number knows
  // them by their type. A change of base has to be made in both places.
  v[LOCALE_ILANGUAGE] = Hex4(langId);
  v[LOCALE_IDEFAULTLANGUAGE] = Hex4(langId);
  v[LOCALE_SNAME] = rec.name;
  v[LOCALE_SSORTLOCALE] = rec.name;
  v[LOCALE_SCONSOLEFALLBACKNAME] = rec.name;
  // The parent is the bare language, so "de_DE" yields "de". LCIDToLocaleName answers neutral
  // requests with this value.
  v[LOCALE_SPARENT] = invariant ? u"" : U16(Language(id).c_str());
  v[LOCALE_SENGLISHLANGUAGENAME] = invariant ? u"Invariant Language" : DisplayLanguage(id, "en");
  v[LOCALE_SENGLISHCOUNTRYNAME] = invariant ? u"Invariant Country" : DisplayCountry(id, "en");
  v[LOCALE_SENGLISHDISPLAYNAME] = invariant ? u"Invariant Language (Invariant Country)" : DisplayName(id, "en");
  v[LOCALE_SNATIVELANGUAGENAME] = invariant ? u"Invariant Language" : DisplayLanguage(id, id.c_str());
  v[LOCALE_SNATIVECOUNTRYNAME] = invariant ? u"Invariant Country" : DisplayCountry(id, id.c_str());
  v[LOCALE_SNATIVEDISPLAYNAME] = invariant ? u"Invariant Language (Invariant Country)" : DisplayName(id, id.c_str());
  v[LOCALE_SABBREVLANGNAME] = d.abbrevLang;
  {
    std::string c3 = invariant ? "IVC" : uloc_getISO3Country(id.c_str());
    for (char& ch : c3) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    v[LOCALE_SABBREVCTRYNAME] = U16(c3.c_str());
    v[LOCALE_SISO3166CTRYNAME2] = U16(c3.c_str());
  }
  v[LOCALE_SISO639LANGNAME] = invariant ? u"iv" : U16(Language(id).c_str());
  v[LOCALE_SISO639LANGNAME2] = invariant ? u"ivl" : U16(uloc_getISO3Language(id.c_str()));
  v[LOCALE_SISO3166CTRYNAME] = invariant ? u"IV" : U16(Country(id).c_str());
  {
    std::string script = Script(Maximize(id));
    v[LOCALE_SSCRIPTS] = script.empty() ? u"Latn;" : U16((script + ";").c_str());
  }
  v[LOCALE_ICOUNTRY] = Dec(d.country);
  v[LOCALE_IDEFAULTCOUNTRY] = Dec(d.country);
  v[LOCALE_IGEOID] = Dec(d.geoId);
  v[LOCALE_IDEFAULTANSICODEPAGE] = Dec(d.ansiCp);
  v[LOCALE_IDEFAULTCODEPAGE] = Dec(d.oemCp);
  v[LOCALE_IDEFAULTMACCODEPAGE] = Dec(d.macCp);
  v[LOCALE_IDEFAULTEBCDICCODEPAGE] = Dec(d.ebcdicCp);
  v[LOCALE_SLIST] = d.sList;
  v[LOCALE_IMEASURE] = Dec(d.iMeasure);
  v[LOCALE_IPAPERSIZE] = Dec(d.paperSize);
  v[LOCALE_SDECIMAL] = d.sDecimal;
  v[LOCALE_STHOUSAND] = d.sThousand;
  v[LOCALE_SGROUPING] = d.sGrouping;
  v[LOCALE_IDIGITS] = Dec(d.iDigits);
  v[LOCALE_ILZERO] = Dec(d.iLZero);
  v[LOCALE_INEGNUMBER] = Dec(d.iNegNumber);
  v[LOCALE_SNATIVEDIGITS] = u"0123456789";
  v[LOCALE_IDIGITSUBSTITUTION] = u"1";
  v[LOCALE_SCURRENCY] = d.sCurrency;
  v[LOCALE_SINTLSYMBOL] = invariant ? u"XDR" : d.sIntlSymbol;
  v[LOCALE_SENGCURRNAME] = invariant ? u"International Monetary Fund" : d.sEngCurrName;
  v[LOCALE_SNATIVECURRNAME] = invariant ? u"International Monetary Fund" : d.sNativeCurrName;
  v[LOCALE_SMONDECIMALSEP] = d.sMonDecimal;
  v[LOCALE_SMONTHOUSANDSEP] = d.sMonThousand;
  v[LOCALE_SMONGROUPING] = d.sMonGrouping;
  v[LOCALE_ICURRDIGITS] = Dec(d.iCurrDigits);
  v[LOCALE_IINTLCURRDIGITS] = Dec(d.iCurrDigits);
  v[LOCALE_ICURRENCY] = Dec(d.iCurrency);
  v[LOCALE_INEGCURR] = Dec(d.iNegCurr);
  v[LOCALE_SPOSITIVESIGN] = u"";
  v[LOCALE_SNEGATIVESIGN] = u"-";
  v[LOCALE_IPOSSIGNPOSN] = u"3";
  {
    // The POSIX-style description of the negative currency order.
    struct Neg {
      BYTE signPosn, symPrecedes, sepBySpace;
    };
    static const Neg neg[16] = {{0, 1, 0}, {1, 1, 0}, {4, 1, 0}, {2, 1, 0}, {0, 0, 0}, {1, 0, 0},
                                {3, 0, 0}, {2, 0, 0}, {1, 0, 1}, {1, 1, 1}, {2, 0, 1}, {2, 1, 1},
                                {4, 1, 1}, {3, 0, 1}, {0, 1, 1}, {0, 0, 1}};
    // One row for each LOCALE_INEGCURR value, 0 to 15, with the limit guarding the array. Order 8,
    // "-1 $", reads {1, 0, 1}: the sign leads, the symbol does not precede the amount, and a blank
    // separates them.
    const Neg& n = neg[std::min<DWORD>(d.iNegCurr, 15)];
    v[LOCALE_INEGSIGNPOSN] = Dec(n.signPosn);
    v[LOCALE_INEGSYMPRECEDES] = Dec(n.symPrecedes);
    v[LOCALE_INEGSEPBYSPACE] = Dec(n.sepBySpace);
    // Orders 0 and 2 put the symbol first; 2 and 3 have the blank. These flags and the negative
    // ones follow from the order, so they travel with it in kMonetaryTypes.
    v[LOCALE_IPOSSYMPRECEDES] = Dec(d.iCurrency == 0 || d.iCurrency == 2 ? 1 : 0);
    v[LOCALE_IPOSSEPBYSPACE] = Dec(d.iCurrency >= 2 ? 1 : 0);
  }
  v[LOCALE_SPERCENT] = u"%";
  v[LOCALE_SPERMILLE] = u"\u2030";
  v[LOCALE_IPOSITIVEPERCENT] = Dec(d.iPosPercent);
  v[LOCALE_INEGATIVEPERCENT] = Dec(d.iNegPercent);
  v[LOCALE_SNAN] = u"NaN";
  v[LOCALE_SPOSINFINITY] = u"\u221E";
  v[LOCALE_SNEGINFINITY] = u"-\u221E";

  v[LOCALE_SDATE] = d.sDate;
  v[LOCALE_STIME] = d.sTime;
  v[LOCALE_SSHORTDATE] = d.sShortDate;
  v[LOCALE_SLONGDATE] = d.sLongDate;
  v[LOCALE_STIMEFORMAT] = d.sTimeFormat;
  v[LOCALE_SSHORTTIME] = d.sShortTime;
  v[LOCALE_SYEARMONTH] = d.sYearMonth;
  v[LOCALE_SMONTHDAY] = d.sMonthDay;
  v[LOCALE_SDURATION] = u"h:mm:ss";
  v[LOCALE_S1159] = d.s1159;
  v[LOCALE_S2359] = d.s2359;
  // An empty mark is allowed: substr(0, 1) of an empty string is empty and does not throw.
  v[LOCALE_SSHORTESTAM] = d.s1159.substr(0, 1);
  v[LOCALE_SSHORTESTPM] = d.s2359.substr(0, 1);
  // From here on the older single-purpose items are read off the finished pictures, so they cannot
  // disagree with them, whether the picture came from ICU or from a row. "dd.MM.yyyy" gives order
  // 1, century 1 and both leading zeros 1.
  v[LOCALE_IDATE] = Dec(DateOrder(d.sShortDate));
  v[LOCALE_ILDATE] = Dec(DateOrder(d.sLongDate));
  v[LOCALE_ICENTURY] = Dec(RunAt(d.sShortDate, u'y') >= 4 ? 1 : 0);
  v[LOCALE_IDAYLZERO] = Dec(RunAt(d.sShortDate, u'd') >= 2 ? 1 : 0);
  v[LOCALE_IMONLZERO] = Dec(RunAt(d.sShortDate, u'M') >= 2 ? 1 : 0);
  v[LOCALE_ITIME] = Dec(d.sTimeFormat.find(u'H') != std::u16string::npos ? 1 : 0);
  v[LOCALE_ITLZERO] = Dec(RunAt(d.sTimeFormat, u'H') >= 2 || RunAt(d.sTimeFormat, u'h') >= 2 ? 1 : 0);
  {
    size_t tt = d.sTimeFormat.find(u't'), h = d.sTimeFormat.find_first_of(u"hH");
    // 1 means that the mark stands before the hour, as in "tt h:mm". A picture without a mark, or
    // with it at the end, gives 0.
    v[LOCALE_ITIMEMARKPOSN] = Dec(tt != std::u16string::npos && h != std::u16string::npos && tt < h ? 1 : 0);
  }
  v[LOCALE_ICALENDARTYPE] = u"1";
  v[LOCALE_IOPTIONALCALENDAR] = u"0";
  v[LOCALE_IFIRSTDAYOFWEEK] = Dec(d.iFirstDayOfWeek);
  v[LOCALE_IFIRSTWEEKOFYEAR] = Dec(d.iFirstWeekOfYear);
  v[LOCALE_SSORTNAME] = u"Default";
  v[LOCALE_IREADINGLAYOUT] = Dec(!invariant && uloc_isRightToLeft(id.c_str()) ? 1 : 0);
  v[LOCALE_INEUTRAL] = u"0";
  v[LOCALE_SOPENTYPELANGUAGETAG] = u"dflt";

  // Relies on the seven constants of each kind being consecutive, with Monday as the first, in
  // step with the order FillNames uses for the arrays.
  for (int i = 0; i < 7; ++i) {
    v[LCTYPE(LOCALE_SDAYNAME1 + i)] = rec.dayNames[i];
    v[LCTYPE(LOCALE_SABBREVDAYNAME1 + i)] = rec.abbrevDayNames[i];
    v[LCTYPE(LOCALE_SSHORTESTDAYNAME1 + i)] = rec.shortestDayNames[i];
  }
  for (int i = 0; i < 12; ++i) {
    v[LCTYPE(LOCALE_SMONTHNAME1 + i)] = rec.monthNames[i];
    v[LCTYPE(LOCALE_SABBREVMONTHNAME1 + i)] = rec.abbrevMonthNames[i];
  }
  v[LOCALE_SMONTHNAME13] = u"";
  v[LOCALE_SABBREVMONTHNAME13] = u"";
}

// Fills the arrays of day and month names from one ICU formatter. If it cannot be opened, the
// names stay empty and the record is still built.
void FillNames(LocaleRecord& rec) {
  UErrorCode err = U_ZERO_ERROR;
  UDateFormat* f = udat_open(UDAT_DEFAULT, UDAT_DEFAULT, rec.icuId.c_str(), nullptr, 0, nullptr, 0, &err);
  if (U_FAILURE(err) || !f) {
    if (f) udat_close(f);
    return;
  }
  auto sym = [&](UDateFormatSymbolType type, int32_t index) {
    return IcuText([&](UChar* b, int32_t n, UErrorCode* e) { return udat_getSymbols(f, type, index, b, n, e); });
  };
  for (int i = 0; i < 7; ++i) {
    // Index 0 gives 2, Monday; index 5 gives 7, Saturday; index 6 wraps to 1, Sunday.
    int32_t icuDay = (i + 1) % 7 + 1;  // ICU counts Sunday as 1, Windows starts with Monday
    rec.dayNames[i] = sym(UDAT_WEEKDAYS, icuDay);
    rec.abbrevDayNames[i] = sym(UDAT_STANDALONE_SHORT_WEEKDAYS, icuDay);
    rec.shortestDayNames[i] = sym(UDAT_STANDALONE_SHORTER_WEEKDAYS, icuDay);
    if (rec.shortestDayNames[i].empty()) rec.shortestDayNames[i] = rec.abbrevDayNames[i];
  }
  bool genitive = false;
  for (int i = 0; i < 12; ++i) {
    rec.monthNames[i] = sym(UDAT_STANDALONE_MONTHS, i);
    rec.abbrevMonthNames[i] = sym(UDAT_STANDALONE_SHORT_MONTHS, i);
    rec.genitiveMonthNames[i] = sym(UDAT_MONTHS, i);
    rec.genitiveAbbrevMonthNames[i] = sym(UDAT_SHORT_MONTHS, i);
    // Compares the form used inside a date with the standalone one. A single differing month keeps
    // the genitive names of all twelve, and the abbreviated ones with them; the abbreviations are
    // not compared themselves.
    if (rec.genitiveMonthNames[i] != rec.monthNames[i]) genitive = true;
  }
  // Windows has separate genitive names only for languages that inflect the
  // month inside a date; elsewhere they are the plain names.
  if (!genitive)
    for (int i = 0; i < 12; ++i) {
      rec.genitiveMonthNames[i] = rec.monthNames[i];
      rec.genitiveAbbrevMonthNames[i] = rec.abbrevMonthNames[i];
    }
  udat_close(f);
}

// Assembles a record in a fixed order: identity and row first, then names, then values, with
// FillDerived last because it reads all the others. FindLocale calls this while holding the
// registry's mutex, so nothing in here may look up a locale.
std::unique_ptr<LocaleRecord> BuildRecord(LCID lcid, const std::string& icuId) {
  auto rec = std::make_unique<LocaleRecord>();
  rec->lcid = lcid;
  rec->icuId = icuId;
  // The invariant locale keeps its empty name, the same name by which FindLocaleByName finds it.
  if (lcid != kInvariant) {
    char tag[ULOC_FULLNAME_CAPACITY];
    UErrorCode err = U_ZERO_ERROR;
    // Makes the Windows form of the name, "de-DE" from "de_DE". If ICU cannot, the id itself
    // serves as the name.
    int32_t len = uloc_toLanguageTag(icuId.c_str(), tag, sizeof tag, false, &err);
    rec->name =
        U_SUCCESS(err) && len > 0 ? U16(std::string(tag, static_cast<size_t>(len)).c_str()) : U16(icuId.c_str());
  }
  // The row is looked up by Windows id first. The search by ICU id catches a locale whose row is
  // listed under a different number.
  rec->row = FindRow(lcid);
  if (!rec->row) {
    size_t n = 0;
    const WinLocaleRow* rows = Rows(n);
    for (size_t i = 0; i < n; ++i)
      if (icuId == rows[i].icuId) rec->row = &rows[i];
  }
  FillNames(*rec);
  Derived d = FromIcu(icuId);
  if (rec->row) {
    ApplyRow(d, *rec->row);
  } else {
    // The second choice is dereferenced without a test, so the table must contain the en-US row.
    const WinLocaleRow* lang = FindLanguageRow(PRIMARYLANGID(LANGIDFROMLCID(lcid)));
    ApplyLanguageDefaults(d, lang ? *lang : *FindRow(kEnUs));
  }
  rec->ansiCp = WORD(d.ansiCp);
  FillDerived(*rec, d);
  return rec;
}

// Owns all records; the mutex guards both maps. Records sit behind unique_ptr so that their
// addresses hold when a map grows, which matters because callers keep plain pointers without
// holding the lock.
struct LocaleRegistry {
  std::mutex mutex;
  std::unordered_map<LCID, std::unique_ptr<LocaleRecord>> records;
  // The user's locales whose categories differ, by their categories' ids.
  std::unordered_map<std::string, std::unique_ptr<LocaleRecord>> users;
};

LocaleRegistry& Locales() {
  static LocaleRegistry* r = new LocaleRegistry;  // lives for the process: records are handed out by pointer
  return *r;
}

// Thread-local user locale, keyed by the ICU id the environment names.
struct UserCache {
  // A starting value that matches no locale id, so a thread's first call to UserLcid does the real
  // work.
  std::string icuId = "\x01";
  LCID lcid = kEnUs;
};
thread_local UserCache tUser;
thread_local LCID tThreadLocale = 0;  // 0: the user's default
// Raising this counter makes every thread's cached user locale stale without reaching into other
// threads. It starts at 1 and each thread's copy at 0, so a new thread does not take its empty
// cache for a current one.
std::atomic<unsigned> gUserGeneration{1};
thread_local unsigned tUserGeneration = 0;

// Finds the 16-bit Windows id of an ICU id, or 0 when there is none. A bare language takes its
// default country ("de" gives 0x0407); with a country, ICU must know the combination, so that an
// invented one is refused instead of being answered with its language.
LCID LcidForIcuId(const std::string& rawId) {
  std::string id = StripKeywords(rawId);
  if (id.empty()) return 0;
  LCID l = IcuLcid(id);
  if (!l) return 0;
  if (!HasCountry(id)) return SpecificLcidFor(id);
  if (!IsKnown(id)) return 0;
  // ICU gives the language's id for an unknown country ("de_XX" -> 0x0007).
  if (SUBLANGID(LANGIDFROMLCID(l)) == SUBLANG_NEUTRAL) return 0;
  return LANGIDFROMLCID(l);
}

}  // namespace

// ---- records -------------------------------------------------------------------

const std::u16string* LocaleRecord::Value(LCTYPE type) const {
  // A null pointer says the record lacks the item, which differs from an item that is present and
  // empty. LocaleInfo makes an error of the first and returns the second.
  auto it = values.find(type);
  return it == values.end() ? nullptr : &it->second;
}

DWORD LocaleRecord::Number(LCTYPE type, DWORD fallback) const {
  const std::u16string* v = Value(type);
  // The fallback covers a missing or empty value only. Text that does not begin with a digit gives
  // 0.
  if (!v || v->empty()) return fallback;
  DWORD n = 0;
  bool hex = type == LOCALE_ILANGUAGE || type == LOCALE_IDEFAULTLANGUAGE;
  for (char16_t c : *v) {
    int digit = -1;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (hex && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else if (hex && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    // Reading stops at the first character that is no digit in the base. "0407" gives 1031 for the
    // two language ids, which are read as hexadecimal, while other types are read as decimal.
    if (digit < 0) break;
    n = n * (hex ? 16 : 10) + DWORD(digit);
  }
  return n;
}

std::u16string LocaleRecord::Text(LCTYPE type) const {
  const std::u16string* v = Value(type);
  return v ? *v : std::u16string();
}

namespace {

// The LCID of a user's ICU id; a locale Windows has no id for takes its
// language's default country, else en-US.
LCID UserLcidOf(const std::string& id) {
  // Does not return 0: the exact locale is tried first, then the language with its likely country,
  // then en-US. "de_XX" therefore ends as 0x0407.
  LCID l = LcidForIcuId(id);
  if (!l) {
    std::string lang = Language(id);
    l = lang.empty() ? 0 : SpecificLcidFor(lang);
    if (!l) l = kEnUs;
  }
  return l;
}

// What each category of a Linux locale decides, as the locale items of Windows.
constexpr LCTYPE kNumericTypes[] = {
    LOCALE_SDECIMAL,       LOCALE_STHOUSAND,          LOCALE_SGROUPING,    LOCALE_IDIGITS,      LOCALE_ILZERO,
    LOCALE_INEGNUMBER,     LOCALE_SNATIVEDIGITS,      LOCALE_SPOSITIVESIGN, LOCALE_SNEGATIVESIGN, LOCALE_SPERCENT,
    LOCALE_SPERMILLE,      LOCALE_IPOSITIVEPERCENT,   LOCALE_INEGATIVEPERCENT, LOCALE_SNAN,     LOCALE_SPOSINFINITY,
    LOCALE_SNEGINFINITY,   LOCALE_IDIGITSUBSTITUTION, LOCALE_SLIST,  // the list separator follows the decimal one
};
// The sign and symbol flags at the end are derived from the two orders in FillDerived. Copying an
// order without them would leave a combined record that contradicts itself.
constexpr LCTYPE kMonetaryTypes[] = {
    LOCALE_SCURRENCY,       LOCALE_SINTLSYMBOL,      LOCALE_SENGCURRNAME,    LOCALE_SNATIVECURRNAME,
    LOCALE_SMONDECIMALSEP,  LOCALE_SMONTHOUSANDSEP,  LOCALE_SMONGROUPING,    LOCALE_ICURRDIGITS,
    LOCALE_IINTLCURRDIGITS, LOCALE_ICURRENCY,        LOCALE_INEGCURR,        LOCALE_IPOSSIGNPOSN,
    LOCALE_INEGSIGNPOSN,    LOCALE_INEGSYMPRECEDES,  LOCALE_INEGSEPBYSPACE,  LOCALE_IPOSSYMPRECEDES,
    LOCALE_IPOSSEPBYSPACE,
};
// Pictures, the items derived from them and the calendar rules. Day names and the twelve month
// names are not listed, because CopyTime has to copy them into the arrays as well as the map.
constexpr LCTYPE kTimeTypes[] = {
    LOCALE_SDATE,         LOCALE_STIME,         LOCALE_SSHORTDATE,      LOCALE_SLONGDATE,      LOCALE_STIMEFORMAT,
    LOCALE_SSHORTTIME,    LOCALE_SYEARMONTH,    LOCALE_SMONTHDAY,       LOCALE_SDURATION,      LOCALE_S1159,
    LOCALE_S2359,         LOCALE_SSHORTESTAM,   LOCALE_SSHORTESTPM,     LOCALE_IDATE,          LOCALE_ILDATE,
    LOCALE_ICENTURY,      LOCALE_IDAYLZERO,     LOCALE_IMONLZERO,       LOCALE_ITIME,          LOCALE_ITLZERO,
    LOCALE_ITIMEMARKPOSN, LOCALE_ICALENDARTYPE, LOCALE_IOPTIONALCALENDAR, LOCALE_IFIRSTDAYOFWEEK,
    LOCALE_IFIRSTWEEKOFYEAR, LOCALE_SMONTHNAME13, LOCALE_SABBREVMONTHNAME13,
};

// An item that the source lacks leaves the target's own value in place.
void CopyTypes(LocaleRecord& to, const LocaleRecord& from, const LCTYPE* types, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (const std::u16string* v = from.Value(types[i])) to.values[types[i]] = *v;
}

// Names live twice in a record, in the arrays and in the value map, and both are updated here.
// Genitive names are read from the arrays and plain ones from the map, so copying only one side
// would mix two languages.
void CopyTime(LocaleRecord& to, const LocaleRecord& from) {
  CopyTypes(to, from, kTimeTypes, std::size(kTimeTypes));
  for (int i = 0; i < 7; ++i) {
    to.dayNames[i] = from.dayNames[i];
    to.abbrevDayNames[i] = from.abbrevDayNames[i];
    to.shortestDayNames[i] = from.shortestDayNames[i];
    for (LCTYPE t : {LCTYPE(LOCALE_SDAYNAME1 + i), LCTYPE(LOCALE_SABBREVDAYNAME1 + i), LCTYPE(LOCALE_SSHORTESTDAYNAME1 + i)})
      to.values[t] = from.Text(t);
  }
  for (int i = 0; i < 13; ++i) {
    to.monthNames[i] = from.monthNames[i];
    to.abbrevMonthNames[i] = from.abbrevMonthNames[i];
    to.genitiveMonthNames[i] = from.genitiveMonthNames[i];
    to.genitiveAbbrevMonthNames[i] = from.genitiveAbbrevMonthNames[i];
    // The arrays have 13 places, but the numbered items run to 12; the thirteenth month's items
    // come over with kTimeTypes.
    if (i < 12)
      for (LCTYPE t : {LCTYPE(LOCALE_SMONTHNAME1 + i), LCTYPE(LOCALE_SABBREVMONTHNAME1 + i)}) to.values[t] = from.Text(t);
  }
}

// The C locale's dates and times: ISO 8601, the default English names;
// ISO weeks begin on Monday, the first holds four days of the year.
void ApplyIsoTime(LocaleRecord& rec) {
  // Overrides only what is listed, so the long date, the day names and the month names stay those
  // of the record below. The derived items are spelled out because nothing recomputes them here:
  // date order 2 is year first, as DateOrder would give for "yyyy-MM-dd".
  static constexpr std::pair<LCTYPE, const char16_t*> kIso[] = {
      {LOCALE_SDATE, u"-"},          {LOCALE_STIME, u":"},        {LOCALE_SSHORTDATE, u"yyyy-MM-dd"},
      {LOCALE_STIMEFORMAT, u"HH:mm:ss"}, {LOCALE_SSHORTTIME, u"HH:mm"}, {LOCALE_IDATE, u"2"},
      {LOCALE_ICENTURY, u"1"},       {LOCALE_IDAYLZERO, u"1"},    {LOCALE_IMONLZERO, u"1"},
      {LOCALE_ITIME, u"1"},          {LOCALE_ITLZERO, u"1"},      {LOCALE_ITIMEMARKPOSN, u"0"},
      {LOCALE_IFIRSTDAYOFWEEK, u"0"}, {LOCALE_IFIRSTWEEKOFYEAR, u"2"},
  };
  for (const auto& [type, value] : kIso) rec.values[type] = value;
}

}  // namespace

LCID UserLcid() {
  const std::string& id = CurrentUserLocales().base;
  // The counter is read before the locale is worked out. If a reset comes in between, the older
  // number is stored and the next call computes again.
  unsigned gen = gUserGeneration.load(std::memory_order_acquire);
  if (id == tUser.icuId && gen == tUserGeneration) return tUser.lcid;
  tUser.icuId = id;
  tUser.lcid = UserLcidOf(id);
  tUserGeneration = gen;
  return tUser.lcid;
}

// Gives the record for the user's defaults. When the numeric, time and monetary categories agree
// with the base locale this is the shared base record; otherwise it is a combined one, built once
// per combination and kept in the registry.
const LocaleRecord* UserRecord() {
  // Asked for by every formatting call: the categories are looked at again
  // only when the variables are read again.
  thread_local unsigned seenVariables = 0, seenReset = 0;
  thread_local const LocaleRecord* current = nullptr;
  // Two separate signs that the cached pointer is out of date: the variables were read again, or
  // ResetUserCache was called.
  const unsigned variables = UserLocalesGeneration(), reset = gUserGeneration.load(std::memory_order_acquire);
  if (current && variables == seenVariables && reset == seenReset) return current;
  current = nullptr;
  const UserLocales& user = CurrentUserLocales();
  const LCID base = UserLcid();
  // An empty category id stands for the C locale, which takes the en-US values; for time,
  // ApplyIsoTime is laid over them.
  const auto lcidOf = [&](const std::string& id) { return id.empty() ? kEnUs : UserLcidOf(id); };
  const LCID numeric = lcidOf(user.numeric), time = lcidOf(user.time), monetary = lcidOf(user.monetary);
  const bool isoTime = user.time.empty();
  const LocaleRecord* baseRecord = FindLocale(base);
  if (!baseRecord) return nullptr;
  seenVariables = variables;
  seenReset = reset;
  // The C locale's time never takes this path, even when all ids agree, because its ISO dates must
  // not be written into the shared record.
  if (numeric == base && time == base && monetary == base && !isoTime) return current = baseRecord;
  // The key lists the four ids in decimal. Base German with US numbers gives
  // "1031/1033/1031/1031", and ISO time adds "/iso" to keep it apart from ordinary en-US time.
  const std::string key = std::to_string(base) + "/" + std::to_string(numeric) + "/" + std::to_string(time) + "/" +
                          std::to_string(monetary) + (isoTime ? "/iso" : "");
  // These lookups have to come before the lock: FindLocale takes the same mutex, and std::mutex
  // cannot be locked twice by one thread.
  const LocaleRecord* numericRecord = FindLocale(numeric);
  const LocaleRecord* timeRecord = FindLocale(time);
  const LocaleRecord* monetaryRecord = FindLocale(monetary);
  LocaleRegistry& r = Locales();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.users.find(key);
  if (it == r.users.end()) {
    // Starts as a copy of the base, so name, id and ANSI code page remain those of the base
    // locale; only the items of each category are replaced. ISO time comes last because it
    // overrides part of what CopyTime brings.
    auto rec = std::make_unique<LocaleRecord>(*baseRecord);
    if (numericRecord) CopyTypes(*rec, *numericRecord, kNumericTypes, std::size(kNumericTypes));
    if (monetaryRecord) CopyTypes(*rec, *monetaryRecord, kMonetaryTypes, std::size(kMonetaryTypes));
    if (timeRecord) CopyTime(*rec, *timeRecord);
    if (isoTime) ApplyIsoTime(*rec);
    it = r.users.emplace(key, std::move(rec)).first;
  }
  return current = it->second.get();
}

// Returns a reference to this thread's own value, which SetThreadLocale writes through. It must
// not be passed to another thread.
LCID& ThreadLocaleOverride() { return tThreadLocale; }

void ResetUserCache() { gUserGeneration.fetch_add(1, std::memory_order_acq_rel); }

// Reduces any id a caller may pass to one that a record can be stored under, or 0. The default ids
// become the user's base locale, a neutral language gets its default country (0x0007 gives
// 0x0407), and a specific id comes back without its sort bits.
LCID ResolveLcid(LCID lcid) {
  WORD langId = LANGIDFROMLCID(lcid);
  if (lcid > 0xFFFFF) return 0;  // sort versions are not kept
  switch (langId) {
    case LOCALE_NEUTRAL:
    case LOCALE_USER_DEFAULT:
    case LOCALE_SYSTEM_DEFAULT:
    case LOCALE_CUSTOM_DEFAULT:
    case LOCALE_CUSTOM_UNSPECIFIED:
    case LOCALE_CUSTOM_UI_DEFAULT:
      return UserLcid();
    case LOCALE_INVARIANT:
      return kInvariant;
    default:
      break;
  }
  std::string id = IcuIdForLangId(langId);
  if (id.empty()) return 0;
  if (!HasCountry(id)) return SpecificLcidFor(id);
  // A table row is enough when ICU does not list the locale; without either the id is refused.
  return IsKnown(id) || FindRow(langId) ? langId : 0;
}

// Finds or builds the record of an id; the pointer stays valid for the life of the process.
// User-default ids go to UserRecord, which mixes categories, while others are built on first
// request and shared by all threads. Null means that the id is unknown.
const LocaleRecord* FindLocale(LCID lcid) {
  LocaleRegistry& r = Locales();
  if (lcid > 0xFFFFF) return nullptr;
  WORD langId = LANGIDFROMLCID(lcid);
  if (langId == LOCALE_USER_DEFAULT || langId == LOCALE_SYSTEM_DEFAULT || langId == LOCALE_NEUTRAL) return UserRecord();
  {
    // A specific id that was asked for before resolves to itself.
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.records.find(langId);
    if (it != r.records.end()) return it->second.get();
  }
  // Done without the lock held. The map is keyed by resolved ids, so a neutral id misses above on
  // each call and comes through here.
  LCID resolved = ResolveLcid(langId);
  if (!resolved) return nullptr;
  std::lock_guard<std::mutex> lock(r.mutex);
  // Looked up a second time, for two reasons: the id may have resolved to one already stored, as
  // 0x0007 does to 0x0407, and another thread may have built the record while the lock was free.
  auto it = r.records.find(resolved);
  if (it != r.records.end()) return it->second.get();
  std::string id;
  if (resolved == kInvariant) {
    id = "en_US_POSIX";
  } else {
    id = IcuIdForLangId(LANGIDFROMLCID(resolved));
    if (id.empty()) return nullptr;
  }
  // The lock is held during the build, so two threads cannot build the same record; the price is
  // that other lookups wait.
  auto rec = BuildRecord(resolved, id);
  const LocaleRecord* p = rec.get();
  r.records.emplace(resolved, std::move(rec));
  return p;
}

const LocaleRecord* FindLocaleByName(std::u16string_view name) {
  // The empty name is the invariant locale in Windows, not the user's default; a null name is
  // dealt with in LocaleByName.
  if (name.empty()) return FindLocale(kInvariant);
  std::string utf8 = plat::ToUtf8(std::u16string(name));
  // Measured in UTF-8 bytes after conversion, before ICU sees the name.
  if (utf8.size() > LOCALE_NAME_MAX_LENGTH) return nullptr;
  for (char& c : utf8)
    if (c == '-') c = '_';
  char buf[ULOC_FULLNAME_CAPACITY];
  UErrorCode err = U_ZERO_ERROR;
  int32_t len = uloc_canonicalize(utf8.c_str(), buf, sizeof buf, &err);
  if (U_FAILURE(err) || len <= 0 || len >= static_cast<int32_t>(sizeof buf)) return nullptr;
  // The name goes through the numeric id, so different spellings share one record: "de", "de-DE"
  // and "de_DE" all end at 0x0407. A locale without a Windows id cannot be found by name.
  LCID l = LcidForIcuId(std::string(buf, static_cast<size_t>(len)));
  return l ? FindLocale(l) : nullptr;
}

// ---- Windows-style run-time locale names ----------------------------------------

namespace {

// "german_germany" and "german" -> ICU id, from ICU's English display names.
const std::map<std::string, std::string>& EnglishNames() {
  static const std::map<std::string, std::string> names = [] {
    std::map<std::string, std::string> m;
    for (int32_t i = 0, n = uloc_countAvailable(); i < n; ++i) {
      std::string id = uloc_getAvailable(i);
      // Ids with a script are left out, since the keys are made of language and country names only
      // and script variants of one country would collide.
      if (!Script(id).empty()) continue;
      std::string lang = plat::detail::LowerNarrow(plat::ToUtf8(DisplayLanguage(id, "en")));
      if (lang.empty()) continue;
      if (HasCountry(id)) {
        std::string country = plat::detail::LowerNarrow(plat::ToUtf8(DisplayCountry(id, "en")));
        if (!country.empty()) m.emplace(lang + "_" + country, id);
      } else {
        // A bare language maps to its likely country: "de" is completed to "de_Latn_DE", so
        // "german" leads to "de_DE". It is entered only when ICU lists that form without the
        // script.
        std::string full = Maximize(id);
        std::string specific = Language(full) + "_" + Country(full);
        if (IsAvailable(specific)) m.emplace(lang, specific);
      }
    }
    return m;
  }();
  return names;
}

// Windows' three-letter language abbreviations that the run time takes as names.
const char* AbbreviationLocale(const std::string& lower) {
  static const std::pair<const char*, const char*> table[] = {
      {"enu", "en_US"}, {"eng", "en_GB"}, {"ena", "en_AU"}, {"enc", "en_CA"}, {"enz", "en_NZ"}, {"eni", "en_IE"},
      {"deu", "de_DE"}, {"dea", "de_AT"}, {"des", "de_CH"}, {"del", "de_LU"}, {"fra", "fr_FR"}, {"frb", "fr_BE"},
      {"frc", "fr_CA"}, {"frs", "fr_CH"}, {"ita", "it_IT"}, {"its", "it_CH"}, {"esn", "es_ES"}, {"esp", "es_ES"},
      {"esm", "es_MX"}, {"nld", "nl_NL"}, {"nlb", "nl_BE"}, {"ptb", "pt_BR"}, {"ptg", "pt_PT"}, {"sve", "sv_SE"},
      {"dan", "da_DK"}, {"nor", "nb_NO"}, {"fin", "fi_FI"}, {"plk", "pl_PL"}, {"csy", "cs_CZ"}, {"hun", "hu_HU"},
      {"rus", "ru_RU"}, {"ell", "el_GR"}, {"trk", "tr_TR"}, {"jpn", "ja_JP"}, {"kor", "ko_KR"}, {"chs", "zh_CN"},
      {"cht", "zh_TW"},
  };
  for (const auto& [abbr, id] : table)
    if (lower == abbr) return id;
  return nullptr;
}

}  // namespace

// Splits "German_Germany.1252" into "de_DE" and "1252". False means that the name is not of this
// kind and the caller should ignore both outputs, since icuId may already be written when the code
// page turns out to be unusable.
bool ParseWindowsCrtLocaleName(std::string_view name, std::string& icuId, std::string& codePage) {
  std::string base(name), cp;
  size_t dot = base.find('.');
  if (dot != std::string::npos) {
    cp = base.substr(dot + 1);
    base.resize(dot);
  }
  std::string lower = plat::detail::LowerNarrow(base);
  if (lower == "c" || lower == "posix") return false;
  if (lower.empty()) {
    // A bare ".1252" means the user's locale with that code page; a name with neither part is
    // refused.
    if (cp.empty()) return false;
    icuId = plat::detail::UserIcuLocale();
  } else if (const char* abbr = AbbreviationLocale(lower)) {
    icuId = abbr;
  } else {
    // Names such as "de-DE" or "de@euro" are not in this style. Only the part before the dot is
    // tested, so the hyphen in ".utf-8" does no harm.
    if (lower.find_first_of("-@") != std::string::npos) return false;
    const auto& names = EnglishNames();
    auto it = names.find(lower);
    if (it == names.end()) return false;
    icuId = it->second;
  }
  // An empty result asks for the locale's own code page, which is also what "acp" and "ocp" give.
  // Both spellings of UTF-8 become "utf8", a number of up to five digits is kept as it stands, and
  // anything else refuses the whole name.
  std::string lcp = plat::detail::LowerNarrow(cp);
  if (lcp == "utf8" || lcp == "utf-8")
    codePage = "utf8";
  else if (lcp.empty() || lcp == "acp" || lcp == "ocp")
    codePage.clear();
  else if (lcp.find_first_not_of("0123456789") == std::string::npos && lcp.size() <= 5)
    codePage = lcp;
  else
    return false;
  return true;
}

// The reverse of the parser: "de_DE" with "1252" gives "German_Germany.1252". An id without a
// country is completed first, because the country is part of the name.
std::u16string WindowsCrtLocaleName(const std::string& icuId, const std::string& codePage) {
  std::string id = icuId;
  if (!HasCountry(id)) {
    std::string full = Maximize(id);
    if (!full.empty()) id = Language(full) + "_" + Country(full);
  }
  std::u16string out = DisplayLanguage(id, "en");
  std::u16string country = DisplayCountry(id, "en");
  if (!country.empty()) out += u"_" + country;
  std::string cp = codePage;
  // With no code page given, the record's ANSI page is used. A locale that Windows has no id for
  // has no record, and its page is worked out from language, script and country.
  if (cp.empty()) {
    LCID l = LcidForIcuId(id);
    const LocaleRecord* rec = l ? FindLocale(l) : nullptr;
    if (rec) {
      cp = std::to_string(rec->ansiCp);
    } else {
      DWORD ansi = 1252, oem = 850;
      std::string full = Maximize(id);
      CodePagesFor(Language(id), Script(full), Country(full), ansi, oem);
      cp = std::to_string(ansi);
    }
  }
  out += u"." + U16(cp.c_str());
  return out;
}

// ---- the Win32 calls' shared pieces --------------------------------------------

// Copies a result into a caller's buffer by the Win32 protocol.
int WriteResult(const std::u16string& s, LPWSTR out, int cch) {
  if (cch < 0 || (cch > 0 && !out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The count includes the terminator, so "de-DE" needs 6. A cch of 0 only asks for this size; a
  // buffer of 5 is refused and left unwritten, not filled with cut text.
  int needed = static_cast<int>(s.size()) + 1;
  if (cch == 0) return needed;
  if (cch < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(s.begin(), s.end(), out);
  out[s.size()] = 0;
  return needed;
}

const LocaleRecord* LocaleByName(LPCWSTR name) {
  // Null means the user's default and the empty string the invariant locale, so the two must not
  // be merged.
  if (!name) return FindLocale(LOCALE_USER_DEFAULT);
  std::u16string_view n(name, plat::StrLen(name));
  if (n == LOCALE_NAME_SYSTEM_DEFAULT) return FindLocale(LOCALE_SYSTEM_DEFAULT);
  return FindLocaleByName(n);
}

}  // namespace plat::nls

// ---- Win32 functions -------------------------------------------------------------

using plat::nls::FindLocale;
using plat::nls::LocaleRecord;
using plat::nls::WriteResult;

namespace {

// Lists the items that may be asked for with LOCALE_RETURN_NUMBER. A new numeric item has to be
// added here too, or LocaleInfo refuses the flag for it.
bool IsNumericType(LCTYPE t) {
  switch (t) {
    case LOCALE_ILANGUAGE:
    case LOCALE_ICOUNTRY:
    case LOCALE_IDEFAULTLANGUAGE:
    case LOCALE_IDEFAULTCOUNTRY:
    case LOCALE_IDEFAULTCODEPAGE:
    case LOCALE_IDEFAULTANSICODEPAGE:
    case LOCALE_IDEFAULTMACCODEPAGE:
    case LOCALE_IDEFAULTEBCDICCODEPAGE:
    case LOCALE_IMEASURE:
    case LOCALE_IDIGITS:
    case LOCALE_ILZERO:
    case LOCALE_INEGNUMBER:
    case LOCALE_ICURRDIGITS:
    case LOCALE_IINTLCURRDIGITS:
    case LOCALE_ICURRENCY:
    case LOCALE_INEGCURR:
    case LOCALE_IDATE:
    case LOCALE_ILDATE:
    case LOCALE_ITIME:
    case LOCALE_ITIMEMARKPOSN:
    case LOCALE_ICENTURY:
    case LOCALE_ITLZERO:
    case LOCALE_IDAYLZERO:
    case LOCALE_IMONLZERO:
    case LOCALE_ICALENDARTYPE:
    case LOCALE_IOPTIONALCALENDAR:
    case LOCALE_IFIRSTDAYOFWEEK:
    case LOCALE_IFIRSTWEEKOFYEAR:
    case LOCALE_IPOSSIGNPOSN:
    case LOCALE_INEGSIGNPOSN:
    case LOCALE_IPOSSYMPRECEDES:
    case LOCALE_IPOSSEPBYSPACE:
    case LOCALE_INEGSYMPRECEDES:
    case LOCALE_INEGSEPBYSPACE:
    case LOCALE_IGEOID:
    case LOCALE_IPAPERSIZE:
    case LOCALE_IDIGITSUBSTITUTION:
    case LOCALE_IREADINGLAYOUT:
    case LOCALE_INEUTRAL:
    case LOCALE_INEGATIVEPERCENT:
    case LOCALE_IPOSITIVEPERCENT:
      return true;
    default:
      return false;
  }
}

bool IsMonthType(LCTYPE t) {
  // The range test works because the full and abbreviated names of months 1 to 12 are numbered
  // without a gap; the thirteenth ones lie outside it and are named separately.
  return (t >= LOCALE_SMONTHNAME1 && t <= LOCALE_SABBREVMONTHNAME12) || t == LOCALE_SMONTHNAME13 ||
         t == LOCALE_SABBREVMONTHNAME13;
}

// The display names Windows gives in the user's interface language.
std::u16string Localized(const LocaleRecord& rec, LCTYPE type) {
  if (rec.lcid == LOCALE_INVARIANT)
    return type == LOCALE_SLOCALIZEDCOUNTRYNAME ? u"Invariant Country"
                                                : (type == LOCALE_SLOCALIZEDLANGUAGENAME
                                                       ? u"Invariant Language"
                                                       : u"Invariant Language (Invariant Country)");
  // The display language is asked for on every call, which is why these names are not kept in the
  // shared record.
  std::string ui = plat::detail::UserIcuLocale();
  UChar buf[256];
  UErrorCode err = U_ZERO_ERROR;
  int32_t len = 0;
  if (type == LOCALE_SLOCALIZEDCOUNTRYNAME)
    len = uloc_getDisplayCountry(rec.icuId.c_str(), ui.c_str(), buf, 256, &err);
  else if (type == LOCALE_SLOCALIZEDLANGUAGENAME)
    len = uloc_getDisplayLanguage(rec.icuId.c_str(), ui.c_str(), buf, 256, &err);
  else
    len = uloc_getDisplayName(rec.icuId.c_str(), ui.c_str(), buf, 256, &err);
  if (U_FAILURE(err) || len <= 0) return {};
  return std::u16string(buf, static_cast<size_t>(std::min(len, 255)));
}

// Serves both GetLocaleInfo calls. It checks the arguments, separates the modifier bits from the
// item, finds the text, and then writes it either as a number or as a string. A null record is
// reported here as an invalid parameter, so callers pass on what the lookup gave them.
int LocaleInfo(const LocaleRecord* rec, LCTYPE lcType, LPWSTR out, int cch) {
  if (!rec) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (cch < 0 || (cch > 0 && !out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const bool asNumber = (lcType & LOCALE_RETURN_NUMBER) != 0;
  const bool genitive = (lcType & LOCALE_RETURN_GENITIVE_NAMES) != 0;
  // Modifier bits share the word with the item number and must be removed before it can be
  // compared or looked up. Those for user overrides, the ANSI page and neutral names are accepted
  // without effect here.
  LCTYPE type = lcType & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER |
                           LOCALE_RETURN_GENITIVE_NAMES | LOCALE_ALLOW_NEUTRAL_NAMES);
  // A flag that does not fit its item is an error: a number is available only for numeric items, a
  // genitive form only for month names.
  if ((asNumber && !IsNumericType(type)) || (genitive && !IsMonthType(type))) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  std::u16string text;
  if (type == LOCALE_SLOCALIZEDDISPLAYNAME || type == LOCALE_SLOCALIZEDCOUNTRYNAME ||
      type == LOCALE_SLOCALIZEDLANGUAGENAME) {
    text = Localized(*rec, type);
  } else if (genitive && type >= LOCALE_SMONTHNAME1 && type <= LOCALE_SMONTHNAME12) {
    text = rec->genitiveMonthNames[type - LOCALE_SMONTHNAME1];
  } else if (genitive && type >= LOCALE_SABBREVMONTHNAME1 && type <= LOCALE_SABBREVMONTHNAME12) {
    text = rec->genitiveAbbrevMonthNames[type - LOCALE_SABBREVMONTHNAME1];
  } else if (const std::u16string* v = rec->Value(type)) {
    text = *v;
  } else {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  if (asNumber) {
    // The number fills two WCHARs of the buffer.
    constexpr int kNeeded = sizeof(DWORD) / sizeof(WCHAR);
    if (cch == 0) return kNeeded;
    if (cch < kNeeded) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    // Parsed from the stored text, so "0407" arrives as 1031. memcpy is used because the buffer is
    // only guaranteed the alignment of a WCHAR.
    DWORD n = rec->Number(type);
    std::memcpy(out, &n, sizeof n);
    return kNeeded;
  }
  return WriteResult(text, out, cch);
}

}  // namespace

int GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData) {
  return LocaleInfo(FindLocale(Locale), LCType, lpLCData, cchData);
}

int GetLocaleInfoEx(LPCWSTR lpLocaleName, LCTYPE LCType, LPWSTR lpLCData, int cchData) {
  return LocaleInfo(plat::nls::LocaleByName(lpLocaleName), LCType, lpLCData, cchData);
}

// There is no separate system locale: both functions report the user's.
LCID GetUserDefaultLCID() { return plat::nls::UserLcid(); }
LCID GetSystemDefaultLCID() { return plat::nls::UserLcid(); }

int GetUserDefaultLocaleName(LPWSTR lpLocaleName, int cchLocaleName) {
  const LocaleRecord* rec = FindLocale(LOCALE_USER_DEFAULT);
  if (!rec) return 0;
  return WriteResult(rec->name, lpLocaleName, cchLocaleName);
}

LCID GetThreadLocale() {
  LCID l = plat::nls::ThreadLocaleOverride();
  return l ? l : plat::nls::UserLcid();
}

BOOL SetThreadLocale(LCID Locale) {
  LCID l = plat::nls::ResolveLcid(Locale);
  // Neither an unknown id nor the invariant locale may become a thread's locale.
  if (!l || l == LOCALE_INVARIANT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The defaults follow the user's locale also when it changes later.
  WORD langId = LANGIDFROMLCID(Locale);
  bool isDefault = langId == LOCALE_USER_DEFAULT || langId == LOCALE_SYSTEM_DEFAULT || langId == LOCALE_NEUTRAL;
  // Storing 0 keeps the thread following the user; otherwise the resolved id is stored, so that
  // setting 0x0007 makes GetThreadLocale return 0x0407.
  plat::nls::ThreadLocaleOverride() = isDefault ? 0 : l;
  return TRUE;
}

LCID ConvertDefaultLocale(LCID Locale) {
  LCID l = plat::nls::ResolveLcid(Locale);
  // An id that cannot be resolved is returned as it came, without an error.
  return l ? l : Locale;
}

BOOL IsValidLocale(LCID Locale, DWORD dwFlags) {
  if (dwFlags & ~(LCID_INSTALLED | LCID_SUPPORTED)) return FALSE;
  WORD langId = LANGIDFROMLCID(Locale);
  // The default pseudo-ids are no locales of their own.
  if (langId == LOCALE_NEUTRAL || langId == LOCALE_USER_DEFAULT || langId == LOCALE_SYSTEM_DEFAULT) return FALSE;
  return plat::nls::ResolveLcid(Locale) ? TRUE : FALSE;
}

int CompareStringW(LCID Locale, DWORD dwCmpFlags, LPCWSTR lpString1, int cchCount1, LPCWSTR lpString2,
                   int cchCount2) {
  // Ignoring case is the one option supported; any other flag fails instead of being silently
  // dropped.
  if (dwCmpFlags & ~DWORD(NORM_IGNORECASE)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  const LocaleRecord* rec = plat::nls::FindLocale(Locale);
  if (!rec || !lpString1 || !lpString2 || cchCount1 < -1 || cchCount2 < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A count of -1 means that the string ends at its NUL. Any other count is taken literally, so 0
  // is an empty string and an embedded NUL is compared as well.
  const std::u16string_view a(lpString1, cchCount1 < 0 ? plat::StrLen(lpString1) : size_t(cchCount1));
  const std::u16string_view b(lpString2, cchCount2 < 0 ? plat::StrLen(lpString2) : size_t(cchCount2));
  // The Win32 results are 1, 2 and 3 for less, equal and greater, which leaves 0 for failure. The
  // sum relies on the collation giving -1, 0 or 1.
  return CSTR_EQUAL + plat::detail::IcuCollate(rec->icuId, (dwCmpFlags & NORM_IGNORECASE) != 0, a, b);
}

LCID LocaleNameToLCID(LPCWSTR lpName, DWORD dwFlags) {
  if (dwFlags & ~LOCALE_ALLOW_NEUTRAL_NAMES) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  if (!lpName) return plat::nls::UserLcid();
  std::u16string_view n(lpName, plat::StrLen(lpName));
  if (n == LOCALE_NAME_SYSTEM_DEFAULT) return plat::nls::UserLcid();
  // With the flag, a name without a country keeps its neutral id: "de" gives 0x0007, and without
  // the flag 0x0407. The empty name is excluded because it is the invariant locale. An unknown
  // name falls through to the error below.
  if ((dwFlags & LOCALE_ALLOW_NEUTRAL_NAMES) && !n.empty() && n.find_first_of(u"-_") == std::u16string_view::npos) {
    const LocaleRecord* rec = plat::nls::FindLocaleByName(n);
    if (rec) return MAKELANGID(PRIMARYLANGID(LANGIDFROMLCID(rec->lcid)), SUBLANG_NEUTRAL);
  }
  const LocaleRecord* rec = plat::nls::FindLocaleByName(n);
  if (!rec) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return rec->lcid;
}

int LCIDToLocaleName(LCID Locale, LPWSTR lpName, int cchName, DWORD dwFlags) {
  if (dwFlags & ~LOCALE_ALLOW_NEUTRAL_NAMES) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  WORD langId = LANGIDFROMLCID(Locale);
  // The neutral counterpart: with the flag 0x0007 gives "de", without it the resolved record's
  // name, "de-DE". The invariant id also has a neutral sublanguage and must be excluded by hand.
  if ((dwFlags & LOCALE_ALLOW_NEUTRAL_NAMES) && SUBLANGID(langId) == SUBLANG_NEUTRAL &&
      PRIMARYLANGID(langId) != LANG_NEUTRAL && langId != LOCALE_INVARIANT) {
    const LocaleRecord* rec = FindLocale(Locale);
    if (rec) return WriteResult(rec->Text(LOCALE_SPARENT), lpName, cchName);
  }
  const LocaleRecord* rec = FindLocale(Locale);
  if (!rec) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return WriteResult(rec->name, lpName, cchName);
}

BOOL GetUserPreferredUILanguages(DWORD dwFlags, ULONG* pulNumLanguages, LPWSTR pwszLanguagesBuffer,
                                 ULONG* pcchLanguagesBuffer) {
  if ((dwFlags & ~(MUI_LANGUAGE_ID | MUI_LANGUAGE_NAME)) || (dwFlags & MUI_LANGUAGE_ID && dwFlags & MUI_LANGUAGE_NAME) ||
      !pulNumLanguages || !pcchLanguagesBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string list;
  ULONG count = 0;
  for (const std::string& tag : plat::nls::CurrentUserLocales().uiLanguages) {
    std::u16string entry = plat::nls::U16(tag.c_str());
    if (dwFlags & MUI_LANGUAGE_ID) {
      const plat::nls::LocaleRecord* rec = plat::nls::FindLocaleByName(entry);
      // A language without a Windows id cannot be given as a number, so it is left out of both the
      // list and the count. In the name form no lookup is made and each tag is kept.
      if (!rec) continue;
      entry = plat::nls::Hex4(LANGIDFROMLCID(rec->lcid));
      for (char16_t& c : entry)
        if (c >= u'a' && c <= u'f') c = static_cast<char16_t>(c - u'a' + u'A');
    }
    list += entry;
    list += u'\0';
    ++count;
  }
  // Each entry has its own NUL and one more ends the list: "de-DE" and "en-US" need 6 + 6 + 1 = 13
  // characters. An empty list is that single NUL.
  list += u'\0';
  *pulNumLanguages = count;
  const ULONG needed = static_cast<ULONG>(list.size());
  // A missing or zero-sized buffer is a question about the size and succeeds. A buffer that is too
  // small fails, but also learns the needed size and the count.
  if (!pwszLanguagesBuffer || *pcchLanguagesBuffer == 0) {
    *pcchLanguagesBuffer = needed;
    return TRUE;
  }
  if (*pcchLanguagesBuffer < needed) {
    *pcchLanguagesBuffer = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::copy(list.begin(), list.end(), pwszLanguagesBuffer);
  *pcchLanguagesBuffer = needed;
  return TRUE;
}

// The first preferred language that has a Windows id wins, and later ones serve only as
// replacements; with none usable the answer is en-US.
LANGID GetUserDefaultUILanguage() {
  for (const std::string& tag : plat::nls::CurrentUserLocales().uiLanguages)
    if (const plat::nls::LocaleRecord* rec = plat::nls::FindLocaleByName(plat::nls::U16(tag.c_str())))
      return LANGIDFROMLCID(rec->lcid);
  return LANGID(plat::nls::kEnUs);
}

namespace plat {
// The variables read again, then what followed from them forgotten.
void ResetUserLocaleForTesting() { nls::RereadUserLocalesForTesting(), nls::ResetUserCache(); }

std::u16string UserLocaleDisplayName() { return FromUtf8(nls::CurrentUserLocales().displayName); }

std::vector<std::u16string> UnknownUserLocaleNames() {
  std::vector<std::u16string> names;
  for (const std::string& name : nls::CurrentUserLocales().unknown) names.push_back(FromUtf8(name));
  return names;
}
}  // namespace plat
