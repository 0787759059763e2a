// The shell's logical (natural) order of names: "IMG_9" before "IMG_10".
#include "win32/Shlwapi.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "nls/UserLocale.h"
#include "text/TextCompare.h"
#include "win32/TextConv.h"

namespace {

struct Run {
  std::u16string_view text;
  bool digits;
};

bool IsDigitAt(std::u16string_view s, size_t i) {
  if (s[i] < 0x80) return s[i] >= u'0' && s[i] <= u'9';  // the only decimal digits in ASCII
  UChar32 c;
  U16_NEXT(s.data(), i, s.size(), c);
  return u_isdigit(c);
}

// The maximal run of digits, or of other characters, that starts at pos.
Run NextRun(std::u16string_view s, size_t& pos) {
  const size_t start = pos;
  const bool digits = IsDigitAt(s, pos);
  while (pos < s.size()) {
    if (s[pos] < 0x80) {
      if ((s[pos] >= u'0' && s[pos] <= u'9') != digits) break;
      ++pos;
      continue;
    }
    size_t next = pos;
    UChar32 c;
    U16_NEXT(s.data(), next, s.size(), c);
    if ((u_isdigit(c) != 0) != digits) break;
    pos = next;
  }
  return {s.substr(start, pos - start), digits};
}

std::u16string_view SkipLeadingZeros(std::u16string_view run) {
  size_t i = 0;
  while (i < run.size()) {
    size_t next = i;
    UChar32 c;
    U16_NEXT(run.data(), next, run.size(), c);
    if (u_charDigitValue(c) != 0) break;
    i = next;
  }
  return run.substr(i);
}

size_t CountCodePoints(std::u16string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++n) U16_FWD_1(s.data(), i, s.size());
  return n;
}

// Compares two digit runs by value, of any length: more significant digits
// is greater, then digit by digit.
int CompareNumbers(std::u16string_view a, std::u16string_view b) {
  a = SkipLeadingZeros(a);
  b = SkipLeadingZeros(b);
  size_t na = CountCodePoints(a), nb = CountCodePoints(b);
  if (na != nb) return na < nb ? -1 : 1;
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    UChar32 ca, cb;
    U16_NEXT(a.data(), i, a.size(), ca);
    U16_NEXT(b.data(), j, b.size(), cb);
    int32_t da = u_charDigitValue(ca), db = u_charDigitValue(cb);
    if (da != db) return da < db ? -1 : 1;
  }
  return 0;
}

}  // namespace

int StrCmpLogicalW(LPCWSTR a, LPCWSTR b) {
  const std::u16string_view sa(a ? a : u"", plat::StrLen(a)), sb(b ? b : u"", plat::StrLen(b));
  const std::string locale = plat::nls::CurrentUserLocales().collate;
  size_t i = 0, j = 0;
  while (i < sa.size() && j < sb.size()) {
    Run ra = NextRun(sa, i), rb = NextRun(sb, j);
    int r;
    if (ra.digits && rb.digits) {
      r = CompareNumbers(ra.text, rb.text);
    } else {
      // A run that a number follows compares as if a digit ended it, so that
      // "img.jpg" sorts before "img1.jpg" ('.' before digits) and "file" before "file1".
      std::u16string ta(ra.text), tb(rb.text);
      if (!ra.digits && i < sa.size()) ta += u'0';
      if (!rb.digits && j < sb.size()) tb += u'0';
      r = plat::detail::IcuCollate(locale, true, ta, tb);
    }
    if (r != 0) return r;
  }
  // A text that is a prefix of the other (by runs) comes first; texts that
  // compare equal throughout ("01" and "1", "A" and "a") put the shorter first.
  if (i < sa.size()) return 1;
  if (j < sb.size()) return -1;
  if (sa.size() != sb.size()) return sa.size() < sb.size() ? -1 : 1;
  return 0;
}

int plat::DecimalDigitValue(char16_t c) { return u_charDigitValue(c); }

// A key is a class byte, then one token per run (1, then the run's part),
// then 0 and the text's length in code units: a text whose runs all match
// the beginning of another's orders first, then the shorter. A digit run's
// part is its count of digits without leading zeros and each digit's value,
// which order as CompareNumbers; another run's part is the collation key of
// what StrCmpLogicalW collates, closing zero included, so that equal runs
// leave the next tokens side by side. Where both texts begin with the same
// kind of run, every pair of runs is of one kind, and the tokens order them.
// A text beginning with a number meets one beginning otherwise only in the
// collation of their first runs: the first byte of a collation key of
// digits lies in the range the digits' keys begin with, so a text whose
// first run's key begins below that range comes before every number, one
// above it after; the class byte says which (0 the empty text, 1 below, 2 a
// number, 3 above).
namespace {

constexpr char kLogicalEmpty = 0, kLogicalBelow = 1, kLogicalNumber = 2, kLogicalAbove = 3;
constexpr char kLogicalToken = 1, kLogicalEnd = 0;

struct DigitKeyRange {
  unsigned char low = 0xFF, high = 0;
};

// The first bytes of the collation keys of the decimal digits of every
// script, per locale; made once per thread.
DigitKeyRange DigitKeyRangeOf(const std::string& locale) {
  thread_local std::unordered_map<std::string, DigitKeyRange> ranges;
  const auto found = ranges.find(locale);
  if (found != ranges.end()) return found->second;
  using CodePointRanges = std::vector<std::pair<UChar32, UChar32>>;
  CodePointRanges digitRanges;
  u_enumCharTypes(
      [](const void* context, UChar32 start, UChar32 limit, UCharCategory type) -> UBool {
        if (type == U_DECIMAL_DIGIT_NUMBER)
          static_cast<CodePointRanges*>(const_cast<void*>(context))->emplace_back(start, limit);
        return true;
      },
      &digitRanges);
  DigitKeyRange range;
  std::string key;
  for (const auto& [start, limit] : digitRanges) {
    for (UChar32 c = start; c < limit; ++c) {
      char16_t units[2];
      size_t length = 0;
      U16_APPEND_UNSAFE(units, length, c);
      key.clear();
      if (!plat::detail::IcuSortKey(locale, true, std::u16string_view(units, length), key)) continue;
      const unsigned char first = static_cast<unsigned char>(key[0]);
      range.low = std::min(range.low, first);
      range.high = std::max(range.high, first);
    }
  }
  ranges.emplace(locale, range);
  return range;
}

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>()(text); }
};

}  // namespace

struct plat::LogicalKeyMaker::Impl {
  std::string locale = plat::nls::CurrentUserLocales().collate;
  DigitKeyRange digits = DigitKeyRangeOf(locale);
  // The collation keys of the runs met, closing zero included.
  std::unordered_map<std::u16string, std::string, TextHash, std::equal_to<>> runKeys;
  std::u16string collated;

  // The key of a run of other characters (a '0' after it when a number follows), or null.
  const std::string* RunKey(std::u16string_view run, bool followed) {
    collated.assign(run);
    if (followed) collated += u'0';
    const auto it = runKeys.find(std::u16string_view(collated));
    if (it != runKeys.end()) return &it->second;
    std::string key;
    if (!plat::detail::IcuSortKey(locale, true, collated, key)) return nullptr;
    return &runKeys.emplace(collated, std::move(key)).first->second;
  }
};

plat::LogicalKeyMaker::LogicalKeyMaker() : m_impl(std::make_unique<Impl>()) {}

plat::LogicalKeyMaker::~LogicalKeyMaker() = default;

const std::string& plat::LogicalKeyMaker::Locale() const { return m_impl->locale; }

bool plat::LogicalKeyMaker::Append(std::u16string_view text, std::string& out) {
  Impl& m = *m_impl;
  const size_t start = out.size();
  const auto fail = [&] {
    out.resize(start);
    return false;
  };
  out.push_back(kLogicalEmpty);
  size_t pos = 0;
  while (pos < text.size()) {
    const bool first = pos == 0;
    const Run run = NextRun(text, pos);
    out.push_back(kLogicalToken);
    if (run.digits) {
      if (first) {
        // Its key must begin inside the digits' range, as those it is placed against assume.
        std::string key;
        if (!plat::detail::IcuSortKey(m.locale, true, run.text, key)) return fail();
        const unsigned char lead = static_cast<unsigned char>(key[0]);
        if (lead < m.digits.low || lead > m.digits.high) return fail();
        out[start] = kLogicalNumber;
      }
      const std::u16string_view value = SkipLeadingZeros(run.text);
      const uint32_t count = static_cast<uint32_t>(CountCodePoints(value));
      for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(count >> shift));
      for (size_t i = 0; i < value.size();) {
        UChar32 c;
        U16_NEXT(value.data(), i, value.size(), c);
        out.push_back(static_cast<char>(u_charDigitValue(c)));
      }
      continue;
    }
    const std::string* key = m.RunKey(run.text, pos < text.size());
    if (!key) return fail();
    if (first) {
      const unsigned char lead = static_cast<unsigned char>((*key)[0]);
      if (lead >= m.digits.low && lead <= m.digits.high) return fail();
      out[start] = lead < m.digits.low ? kLogicalBelow : kLogicalAbove;
    }
    out += *key;
  }
  out.push_back(kLogicalEnd);
  const uint32_t length = static_cast<uint32_t>(std::min<size_t>(text.size(), UINT32_MAX));
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(length >> shift));
  return true;
}
