// The run time's wide string functions, character classes and locales on
// UTF-16 text, backed by ICU.
//
// The locale is one combined state: LC_ALL, LC_COLLATE, LC_NUMERIC and
// LC_CTYPE all set (and report) the same locale, which decides collation and
// the decimal point. Character classes and case mapping are Unicode's and do
// not depend on it. A thread in per-thread mode (_configthreadlocale) keeps a
// locale of its own and mirrors it into the C library's thread locale.
#include <unicode/ucol.h>
#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/unum.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include <locale.h>

#include "win32/Crt.h"
#include "nls/CrtLocale.h"
#include "win32/CrtThreadLocale.h"
#include "nls/NlsInternal.h"
#include "nls/UserLocale.h"
#include "text/TextCompare.h"
#include "text/TextView.h"
#include "win32/TextConv.h"

using plat::detail::View;

namespace {

// Yields the code units of a text after simple case folding of each code point.
class FoldedUnits {
 public:
  explicit FoldedUnits(std::u16string_view s) : m_s(s) {}
  // The next folded code unit, or -1 at the end.
  int32_t Next() {
    if (m_pending) {
      int32_t u = m_pending;
      m_pending = 0;
      return u;
    }
    if (m_i >= m_s.size()) return -1;
    // ASCII folds to its lower case, as ICU's default folding has it.
    if (const char16_t unit = m_s[m_i]; unit < 0x80) {
      ++m_i;
      return unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit;
    }
    UChar32 c;
    U16_NEXT(m_s.data(), m_i, m_s.size(), c);
    c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    if (c <= 0xFFFF) return c;
    m_pending = U16_TRAIL(c);
    return U16_LEAD(c);
  }

 private:
  std::u16string_view m_s;
  size_t m_i = 0;
  int32_t m_pending = 0;
};

// ---- locales ---------------------------------------------------------------

bool IsAvailableLocale(const std::string& id) {
  static const std::set<std::string> available = [] {
    std::set<std::string> s;
    for (int32_t i = 0, n = uloc_countAvailable(); i < n; ++i) s.insert(uloc_getAvailable(i));
    return s;
  }();
  return available.count(id) != 0;
}

char16_t NumberSymbol(UNumberFormat* fmt, UNumberFormatSymbol which, char16_t fallback) {
  UChar buf[8];
  UErrorCode err = U_ZERO_ERROR;
  int32_t len = unum_getSymbol(fmt, which, buf, 8, &err);
  return U_SUCCESS(err) && len > 0 ? buf[0] : fallback;
}

std::unique_ptr<__crt_locale> BuildIcuLocale(const std::string& icuId) {
  auto loc = std::make_unique<__crt_locale>();
  loc->icuLocale = icuId;
  char tag[ULOC_FULLNAME_CAPACITY];
  UErrorCode err = U_ZERO_ERROR;
  int32_t len = uloc_toLanguageTag(icuId.c_str(), tag, sizeof tag, false, &err);
  loc->localeName = plat::FromUtf8(U_SUCCESS(err) && len > 0 ? std::string_view(tag, static_cast<size_t>(len)) : icuId);
  // Windows-style names ("German_Germany.1252", and the user's locale) replace the reported name only.
  loc->name = loc->localeName;
  err = U_ZERO_ERROR;
  UNumberFormat* fmt = unum_open(UNUM_DECIMAL, nullptr, 0, icuId.c_str(), nullptr, &err);
  if (U_SUCCESS(err) && fmt) {
    loc->decimalPoint = NumberSymbol(fmt, UNUM_DECIMAL_SEPARATOR_SYMBOL, u'.');
    loc->thousandsSep = NumberSymbol(fmt, UNUM_GROUPING_SEPARATOR_SYMBOL, u',');
  } else {
    loc->thousandsSep = u',';
  }
  if (fmt) unum_close(fmt);
  return loc;
}

// Built once per locale id in the process and copied from there: every
// worker thread sets the user's locale as it starts, and ICU's number format
// made that a good part of each start its starter waits for.
std::unique_ptr<__crt_locale> MakeIcuLocale(const std::string& icuId) {
  static std::mutex lock;
  static auto* made = new std::unordered_map<std::string, __crt_locale>;  // never freed: any thread may still start
  {
    std::lock_guard<std::mutex> hold(lock);
    if (auto found = made->find(icuId); found != made->end()) return std::make_unique<__crt_locale>(found->second);
  }
  std::unique_ptr<__crt_locale> loc = BuildIcuLocale(icuId);
  std::lock_guard<std::mutex> hold(lock);
  made->emplace(icuId, *loc);
  return loc;
}

// The C library's locale of that name ("de_DE"), or null where the system
// has none; made once per process and shared by every thread that uses it
// (a locale object is never changed once made), so it is never freed.
locale_t SharedPosixLocale(const std::string& base) {
  static std::mutex lock;
  static auto* made = new std::unordered_map<std::string, locale_t>;
  std::lock_guard<std::mutex> hold(lock);
  if (auto found = made->find(base); found != made->end()) return found->second;
  locale_t next = nullptr;
  for (const char* suffix : {".UTF-8", ".utf8"}) {
    next = newlocale(LC_ALL_MASK, (base + suffix).c_str(), static_cast<locale_t>(nullptr));
    if (next) break;
  }
  made->emplace(base, next);
  return next;
}

bool IsSupportedCategory(int category) {
  return category == LC_ALL || category == LC_COLLATE || category == LC_NUMERIC || category == LC_CTYPE;
}

// A new locale object for a name as _wsetlocale takes it, CLocale() for "C",
// null for a name that is no locale. Windows-style names ("German_Germany.1252",
// "German", "deu", and "" for the user's locale) are reported back in that
// style, as the Microsoft run time does; locale names ("de-DE") as locale names.
const __crt_locale* LocaleForName(const std::string& name, std::unique_ptr<__crt_locale>& owned) {
  std::string icuId, codePage;
  if (name.empty()) {
    // The user's locale as the environment names it, as a Linux program
    // reports it: collation by LC_COLLATE, the decimal point by LC_NUMERIC,
    // the names of wcsftime by LC_TIME (the C locale's numbers and names
    // are the default English ones).
    const plat::nls::UserLocales& user = plat::nls::CurrentUserLocales();
    owned = MakeIcuLocale(user.collate);
    const std::unique_ptr<__crt_locale> numeric = MakeIcuLocale(user.numeric.empty() ? "en_US" : user.numeric);
    owned->decimalPoint = numeric->decimalPoint;
    owned->thousandsSep = numeric->thousandsSep;
    owned->localeName = MakeIcuLocale(user.time.empty() ? "en_US" : user.time)->localeName;
    owned->name = plat::FromUtf8(user.displayName);
    return owned.get();
  }
  if (plat::nls::ParseWindowsCrtLocaleName(name, icuId, codePage) && IsAvailableLocale(icuId)) {
    owned = MakeIcuLocale(icuId);
    owned->name = plat::nls::WindowsCrtLocaleName(icuId, codePage);
    return owned.get();
  }
  switch (plat::detail::ParseLocaleName(name, icuId)) {
    case plat::detail::LocaleNameKind::C:
      return plat::detail::CLocale();
    case plat::detail::LocaleNameKind::Icu:
      owned = MakeIcuLocale(icuId);
      return owned.get();
    case plat::detail::LocaleNameKind::Unknown:
      break;
  }
  return nullptr;
}

struct ProcessLocale {
  std::mutex mutex;
  std::shared_ptr<const __crt_locale> current;
  // Bumped on every change, so threads can keep their copy without locking.
  std::atomic<unsigned> generation{1};
};

ProcessLocale& Process() {
  static ProcessLocale* p = [] {
    auto* pl = new ProcessLocale;  // lives for the whole process: used from any destructor
    pl->current = std::shared_ptr<const __crt_locale>(plat::detail::CLocale(), [](const __crt_locale*) {});
    return pl;
  }();
  return *p;
}

// The calling thread's locale mode and, in per-thread mode, its own locale.
struct ThreadLocale {
  int mode = _DISABLE_PER_THREAD_LOCALE;
  std::shared_ptr<const __crt_locale> own;
  locale_t posix = nullptr;  // the C library's locale of this thread, when we set one (shared)

  ~ThreadLocale() { SetPosix(nullptr); }

  // Makes the C library's thread locale follow ours where the system has it;
  // elsewhere (and for "C") the thread uses the C library's global locale.
  void Mirror(const __crt_locale& loc) {
    SetPosix(loc.icuLocale.empty() ? nullptr : SharedPosixLocale(loc.icuLocale.substr(0, loc.icuLocale.find('@'))));
  }

  void SetPosix(locale_t next) {
    uselocale(next ? next : LC_GLOBAL_LOCALE);
    posix = next;
  }
};

ThreadLocale& Thread() {
  thread_local ThreadLocale t;
  return t;
}

std::shared_ptr<const __crt_locale> ProcessCurrent() {
  ProcessLocale& p = Process();
  thread_local unsigned seen = 0;
  thread_local std::shared_ptr<const __crt_locale> cached;
  unsigned gen = p.generation.load(std::memory_order_acquire);
  if (gen != seen || !cached) {
    std::lock_guard<std::mutex> lock(p.mutex);
    cached = p.current;
    seen = p.generation.load(std::memory_order_relaxed);
  }
  return cached;
}

// ---- collators -------------------------------------------------------------

struct CollatorCloser {
  void operator()(UCollator* c) const { ucol_close(c); }
};

UCollator* CollatorFor(const std::string& icuLocale, bool ignoreCase) {
  // ICU collators are not safe to share between threads: one set per thread.
  thread_local std::unordered_map<std::string, std::unique_ptr<UCollator, CollatorCloser>> cache;
  // Sorting asks for the same collator again and again.
  thread_local std::string lastLocale;
  thread_local bool lastIgnoreCase = false;
  thread_local UCollator* last = nullptr;
  if (last && lastIgnoreCase == ignoreCase && lastLocale == icuLocale) return last;
  std::string key = icuLocale + (ignoreCase ? "/2" : "/3");
  auto it = cache.find(key);
  if (it != cache.end()) {
    lastLocale = icuLocale;
    lastIgnoreCase = ignoreCase;
    return last = it->second.get();
  }
  UErrorCode err = U_ZERO_ERROR;
  UCollator* coll = ucol_open(icuLocale.c_str(), &err);
  if (U_FAILURE(err)) {
    if (coll) ucol_close(coll);
    coll = nullptr;
  } else {
    ucol_setStrength(coll, ignoreCase ? UCOL_SECONDARY : UCOL_TERTIARY);
  }
  cache.emplace(std::move(key), std::unique_ptr<UCollator, CollatorCloser>(coll));
  lastLocale = icuLocale;
  lastIgnoreCase = ignoreCase;
  return last = coll;
}

int32_t IcuLength(size_t n) { return static_cast<int32_t>(std::min<size_t>(n, INT32_MAX)); }

// Appends the collator's sort key of the text, its closing zero kept or not.
void AppendSortKey(UCollator* coll, std::u16string_view text, bool keepZero, std::string& out) {
  const size_t start = out.size();
  // Most keys fit a first guess; the call tells the whole length otherwise.
  size_t room = text.size() * 4 + 16;
  for (;;) {
    out.resize(start + room);
    const int32_t needed = ucol_getSortKey(coll, text.data(), IcuLength(text.size()),
                                           reinterpret_cast<uint8_t*>(out.data() + start), IcuLength(room));
    if (needed <= 0) {
      out.resize(start);
      return;
    }
    if (static_cast<size_t>(needed) <= room) {
      out.resize(start + static_cast<size_t>(needed) - (keepZero ? 0 : 1));
      return;
    }
    room = static_cast<size_t>(needed);
  }
}

}  // namespace

namespace plat::detail {

int CompareOrdinal(std::u16string_view a, std::u16string_view b) {
  int r = a.compare(b);  // char_traits<char16_t> compares unsigned code units
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CompareFolded(std::u16string_view a, std::u16string_view b) {
  // Equal code units fold alike, so the folding starts where they first
  // differ: paths compared in sorted tables share long folders. A lead
  // surrogate just before that point is folded with its trail.
  const size_t common = static_cast<size_t>(
      std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first - a.begin());
  const size_t from = common > 0 && U16_IS_LEAD(a[common - 1]) ? common - 1 : common;
  a.remove_prefix(from);
  b.remove_prefix(from);
  FoldedUnits fa(a), fb(b);
  for (;;) {
    int32_t x = fa.Next(), y = fb.Next();
    if (x != y) return x < y ? -1 : 1;
    if (x < 0) return 0;
  }
}

int IcuCollate(const std::string& icuLocale, bool ignoreCase, std::u16string_view a, std::u16string_view b) {
  UCollator* coll = CollatorFor(icuLocale, ignoreCase);
  if (!coll) return ignoreCase ? CompareFolded(a, b) : CompareOrdinal(a, b);
  switch (ucol_strcoll(coll, a.data(), IcuLength(a.size()), b.data(), IcuLength(b.size()))) {
    case UCOL_LESS:
      return -1;
    case UCOL_GREATER:
      return 1;
    default:
      return 0;
  }
}

bool IcuSortKey(const std::string& icuLocale, bool ignoreCase, std::u16string_view text, std::string& out) {
  UCollator* coll = CollatorFor(icuLocale, ignoreCase);
  if (!coll) return false;
  const size_t start = out.size();
  AppendSortKey(coll, text, true, out);
  return out.size() > start;
}

int CollateCurrent(std::u16string_view a, std::u16string_view b, bool ignoreCase) {
  std::shared_ptr<const __crt_locale> loc = CurrentCrtLocale();
  if (loc->icuLocale.empty()) return ignoreCase ? CompareFolded(a, b) : CompareOrdinal(a, b);
  return IcuCollate(loc->icuLocale, ignoreCase, a, b);
}

LocaleNameKind ParseLocaleName(std::string name, std::string& icuId) {
  size_t cut = name.find_first_of(".@");
  if (cut != std::string::npos) name.resize(cut);
  if (name == "C" || name == "POSIX") return LocaleNameKind::C;
  if (name.empty() || name.size() > 64) return LocaleNameKind::Unknown;
  char buf[ULOC_FULLNAME_CAPACITY];
  UErrorCode err = U_ZERO_ERROR;
  int32_t len = uloc_canonicalize(name.c_str(), buf, sizeof buf, &err);
  if (U_FAILURE(err) || err == U_STRING_NOT_TERMINATED_WARNING || len <= 0) return LocaleNameKind::Unknown;
  icuId.assign(buf, static_cast<size_t>(len));
  return IsAvailableLocale(icuId) ? LocaleNameKind::Icu : LocaleNameKind::Unknown;
}

std::string UserIcuLocale() { return plat::nls::CurrentUserLocales().base; }

std::shared_ptr<const __crt_locale> CurrentCrtLocale() {
  ThreadLocale& t = Thread();
  if (t.mode == _ENABLE_PER_THREAD_LOCALE && t.own) return t.own;
  return ProcessCurrent();
}

const __crt_locale* CLocale() {
  static const __crt_locale* c = [] {
    auto* loc = new __crt_locale;  // never freed: a locale any caller may hold
    // Moved in whole: an assignment of the literal draws GCC 12's false -Wrestrict alarm at -O3.
    loc->name = std::u16string(u"C");
    return loc;
  }();
  return c;
}

}  // namespace plat::detail

int _wcsicmp(const char16_t* a, const char16_t* b) { return plat::detail::CompareFolded(View(a), View(b)); }

std::u16string plat::FoldForCompare(std::u16string_view text) {
  std::u16string folded;
  AppendFoldForCompare(text, folded);
  return folded;
}

void plat::AppendFoldForCompare(std::u16string_view text, std::u16string& out) {
  // The ASCII start of the text (most often all of it) folds in place, a
  // unit each; no surrogate pair begins before its end.
  const size_t from = out.size();
  out.append(text);
  size_t ascii = from;
  for (; ascii < out.size() && out[ascii] < 0x80; ++ascii)
    if (out[ascii] >= u'A' && out[ascii] <= u'Z') out[ascii] = char16_t(out[ascii] + (u'a' - u'A'));
  if (ascii == out.size()) return;
  out.resize(ascii);
  FoldedUnits units(text.substr(ascii - from));
  for (int32_t unit = units.Next(); unit >= 0; unit = units.Next()) out.push_back(static_cast<char16_t>(unit));
}

int wcscoll(const char16_t* a, const char16_t* b) { return plat::detail::CollateCurrent(View(a), View(b), false); }

void plat::AppendCollationKey(std::u16string_view text, bool ignoreCase, std::string& out) {
  // Code units big-endian: their byte order is the code-unit order the
  // comparison falls back to without a collator.
  const auto appendUnits = [&out](auto&& next) {
    for (int32_t unit = next(); unit >= 0; unit = next()) {
      out.push_back(static_cast<char>(unit >> 8));
      out.push_back(static_cast<char>(unit & 0xFF));
    }
  };
  const auto ordinal = [&] {
    if (ignoreCase) {
      FoldedUnits units(text);
      appendUnits([&units] { return units.Next(); });
    } else {
      size_t i = 0;
      appendUnits([&] { return i < text.size() ? static_cast<int32_t>(text[i++]) : -1; });
    }
  };
  std::shared_ptr<const __crt_locale> loc = plat::detail::CurrentCrtLocale();
  if (loc->icuLocale.empty()) return ordinal();
  UCollator* coll = CollatorFor(loc->icuLocale, ignoreCase);
  if (!coll) return ordinal();
  AppendSortKey(coll, text, false, out);
}

std::string plat::CollationKeyLocale() { return plat::detail::CurrentCrtLocale()->icuLocale; }

int iswdigit(char16_t c) { return u_isdigit(c) ? 1 : 0; }
int iswalpha(char16_t c) { return u_isalpha(c) ? 1 : 0; }
int iswalnum(char16_t c) { return u_isalpha(c) || u_isdigit(c) ? 1 : 0; }
int iswspace(char16_t c) { return u_isspace(c) ? 1 : 0; }

char16_t towlower(char16_t c) {
  UChar32 m = u_tolower(c);
  return m <= 0xFFFF ? static_cast<char16_t>(m) : c;
}

char16_t towupper(char16_t c) {
  UChar32 m = u_toupper(c);
  return m <= 0xFFFF ? static_cast<char16_t>(m) : c;
}

_locale_t _create_locale(int category, const char* locale) {
  if (!locale || !IsSupportedCategory(category)) return nullptr;
  std::unique_ptr<__crt_locale> owned;
  const __crt_locale* loc = LocaleForName(locale, owned);
  if (owned) return owned.release();
  return const_cast<__crt_locale*>(loc);  // CLocale() or null; _free_locale leaves CLocale() alone
}

void _free_locale(_locale_t locale) {
  if (locale && locale != plat::detail::CLocale()) delete locale;
}

const char16_t* _wsetlocale(int category, const char16_t* locale) {
  // The answer stays valid until this thread's next call, as with the run time's own buffer.
  thread_local std::u16string answer;
  // Money and times are formatted through the locale calls of the layer, not
  // the run time's: their categories share the one state.
  if (!IsSupportedCategory(category) && category != LC_MONETARY && category != LC_TIME) return nullptr;
  ProcessLocale& p = Process();
  if (!locale) {
    answer = plat::detail::CurrentCrtLocale()->name;
    return answer.c_str();
  }
  std::unique_ptr<__crt_locale> owned;
  const __crt_locale* loc = LocaleForName(plat::ToUtf8(locale), owned);
  if (!loc) return nullptr;
  std::shared_ptr<const __crt_locale> next;
  if (owned)
    next = std::shared_ptr<const __crt_locale>(std::move(owned));
  else
    next = std::shared_ptr<const __crt_locale>(loc, [](const __crt_locale*) {});
  answer = next->name;
  ThreadLocale& t = Thread();
  if (t.mode == _ENABLE_PER_THREAD_LOCALE) {
    t.Mirror(*next);
    t.own = std::move(next);
    return answer.c_str();
  }
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    p.current = std::move(next);
    p.generation.fetch_add(1, std::memory_order_release);
  }
  return answer.c_str();
}

int _configthreadlocale(int type) {
  ThreadLocale& t = Thread();
  const int before = t.mode;
  switch (type) {
    case 0:
      break;
    case _ENABLE_PER_THREAD_LOCALE:
      if (before != _ENABLE_PER_THREAD_LOCALE) {
        // The thread starts from the process locale as it is now.
        t.own = ProcessCurrent();
        t.mode = _ENABLE_PER_THREAD_LOCALE;
        t.Mirror(*t.own);
      }
      break;
    case _DISABLE_PER_THREAD_LOCALE:
      if (before == _ENABLE_PER_THREAD_LOCALE) {
        t.mode = _DISABLE_PER_THREAD_LOCALE;
        t.own.reset();
        t.SetPosix(nullptr);
      }
      break;
    default:
      errno = EINVAL;
      return -1;
  }
  return before;
}

namespace plat {
char16_t CrtDecimalPoint() { return detail::CurrentCrtLocale()->decimalPoint; }
}  // namespace plat
