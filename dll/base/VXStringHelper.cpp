#include "base/VXStringHelper.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "win32/Crt.h"
#include "win32/Shlwapi.h"

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

// A Unicode decimal digit (general category Nd) and its value, or -1.
int DigitValue(char16_t c) { return plat::DecimalDigitValue(c); }
bool IsDigit(char16_t c) { return DigitValue(c) >= 0; }

// Compares two runs of decimal digits by their value, whatever their length:
// leading zeros do not count, then the longer run is the greater number,
// then the first differing digit decides.
int CompareDigitRuns(std::u16string_view a, std::u16string_view b) {
  auto skipZeros = [](std::u16string_view s) {
    size_t i = 0;
    while (i + 1 < s.size() && DigitValue(s[i]) == 0) ++i;
    return s.substr(i);
  };
  a = skipZeros(a);
  b = skipZeros(b);
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = 0; i < a.size(); ++i) {
    const int da = DigitValue(a[i]);
    const int db = DigitValue(b[i]);
    if (da != db) return da < db ? -1 : 1;
  }
  return 0;
}

size_t RunEnd(std::u16string_view s, size_t pos, bool digits) {
  while (pos < s.size() && IsDigit(s[pos]) == digits) ++pos;
  return pos;
}

int CompareOrdinal(std::u16string_view a, std::u16string_view b) { return Sign(a.compare(b)); }

int CompareWhole(const CString& a, const CString& b, int mode) {
  switch (mode) {
    case VXStringHelper::eCompareCollate:
      return a.Collate(b);
    case VXStringHelper::eCompareCollateNoCase:
      return a.CollateNoCase(b);
    case VXStringHelper::eCompareNoCase:
      return a.CompareNoCase(b);
    case VXStringHelper::eCompareOrdinal:
      return a.Compare(b);
    case VXStringHelper::eCompareLogical:
      return StrCmpLogicalW(a, b);
    case VXStringHelper::eCompareInteger: {
      // _wtol clamps values beyond 32 bits, so they still order sensibly.
      const LONG la = _wtol(a);
      const LONG lb = _wtol(b);
      return la < lb ? -1 : (la > lb ? 1 : 0);
    }
    case VXStringHelper::eCompareDouble: {
      const double da = _wtof(a);
      const double db = _wtof(b);
      if (db > da) return -1;
      if (da > db) return 1;
      return 0;
    }
    default:
      return 0;
  }
}

// The numeric order: the texts are read as alternating runs of digits and of
// other characters. Two digit runs compare by value; two runs of other
// characters by the mode (an empty run, where the other text has digits,
// comes first). Comparing only run against run keeps later digit runs
// numeric too, so IMG_9 sorts before IMG_10.
int CompareNumeric(const CString& a, const CString& b, int mode) {
  const std::u16string_view va = a.view();
  const std::u16string_view vb = b.view();
  size_t i = 0;
  size_t j = 0;
  while (i < va.size() && j < vb.size()) {
    if (IsDigit(va[i]) && IsDigit(vb[j])) {
      const size_t ei = RunEnd(va, i, true);
      const size_t ej = RunEnd(vb, j, true);
      if (const int r = CompareDigitRuns(va.substr(i, ei - i), vb.substr(j, ej - j))) return r;
      i = ei;
      j = ej;
      continue;
    }
    const size_t ei = RunEnd(va, i, false);
    const size_t ej = RunEnd(vb, j, false);
    const std::u16string_view ra = va.substr(i, ei - i);
    const std::u16string_view rb = vb.substr(j, ej - j);
    int r = 0;
    switch (mode) {
      case VXStringHelper::eCompareCollate:
        r = wcscoll(std::u16string(ra).c_str(), std::u16string(rb).c_str());
        break;
      case VXStringHelper::eCompareCollateNoCase:
        r = CString(ra).CollateNoCase(CString(rb));
        break;
      case VXStringHelper::eCompareNoCase:
        // Between digit runs mode 2 compares ordinally and mode 4 ignoring
        // case, the reverse of the whole-text modes; sort orders rely on it.
        r = CompareOrdinal(ra, rb);
        break;
      case VXStringHelper::eCompareOrdinal:
        r = _wcsicmp(std::u16string(ra).c_str(), std::u16string(rb).c_str());
        break;
      case VXStringHelper::eCompareLogical:
        return StrCmpLogicalW(a, b);
      default:
        break;
    }
    if (r != 0) return r;
    i = ei;
    j = ej;
  }
  if (va.size() != vb.size()) return va.size() < vb.size() ? -1 : 1;
  return 0;
}

// One tokenizer for both separator forms: matchSeparator(text, pos) gives the
// length of the separator at pos, or 0.
template <typename Match>
void TokenizeImpl(std::u16string_view text, std::vector<CString>& parts, TCHAR quote, bool bKeepEmpty, bool bEscape,
                  Match matchSeparator) {
  bool quoted = false;
  std::u16string part;
  auto finish = [&] {
    if (bKeepEmpty || !part.empty()) parts.emplace_back(std::move(part));
    part.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (quote != 0 && c == quote) {
      if (i + 1 < text.size() && text[i + 1] == quote) {
        part += quote;
        i += 2;
      } else {
        quoted = !quoted;
        ++i;
      }
      continue;
    }
    if (!quoted) {
      if (const size_t n = matchSeparator(text, i)) {
        finish();
        i += n;
        continue;
      }
    }
    part += c;
    if (bEscape) quoted = false;
    ++i;
  }
  finish();
}

// The list holds the parts, or nothing when the work failed.
template <typename Match>
bool TokenizeGuarded(const CString& text, std::vector<CString>& list, TCHAR quote, bool bKeepEmpty, bool bEscape,
                     Match matchSeparator) {
  list.clear();
  try {
    std::vector<CString> parts;
    TokenizeImpl(text.view(), parts, quote, bKeepEmpty, bEscape, matchSeparator);
    list.swap(parts);
    return true;
  } catch (...) {
    // Whatever ended the work (memory, a CRKException, an MFC exception).
    list.clear();
    return false;
  }
}

}  // namespace

int VXStringHelper::Compare(const CString& a, const CString& b, ECompareMode mode, bool bNumeric) {
  const int m = static_cast<int>(mode) & ~eCompareIgnoredBit;
  return bNumeric ? CompareNumeric(a, b, m) : CompareWhole(a, b, m);
}

UINT VXStringHelper::Hash(const CString& text) {
  // Boost's hash_combine step written out in 32-bit arithmetic: boost::hash_range
  // mixes differently on 64-bit builds, and these values are stored.
  uint32_t h = 0;
  for (const char16_t* p = text.GetString(); *p; ++p)
    h ^= static_cast<uint32_t>(*p) + 0x9E3779B9u + (h << 6) + (h >> 2);
  return h;
}

void VXStringHelper::Split(const CString& text, const CString& separators, std::vector<CString>& list, bool bTrim) {
  list.clear();
  // Without separator characters the tokenizer gives the whole text once.
  int pos = 0;
  CString token = text.Tokenize(separators, pos);
  while (pos != -1) {
    if (bTrim) token.Trim();
    list.push_back(std::move(token));
    token = text.Tokenize(separators, pos);
  }
}

bool VXStringHelper::Tokenize(const CString& text, std::vector<CString>& list, TCHAR separator, TCHAR quote,
                              bool bKeepEmpty, bool bEscape) {
  return TokenizeGuarded(text, list, quote, bKeepEmpty, bEscape,
                         [separator](std::u16string_view s, size_t i) -> size_t { return s[i] == separator ? 1 : 0; });
}

bool VXStringHelper::Tokenize(const CString& text, std::vector<CString>& list, const CString& separator, TCHAR quote,
                              bool bKeepEmpty, bool bEscape) {
  const std::u16string_view sep = separator.view();
  return TokenizeGuarded(text, list, quote, bKeepEmpty, bEscape, [sep](std::u16string_view s, size_t i) -> size_t {
    return !sep.empty() && s.substr(i, sep.size()) == sep ? sep.size() : 0;
  });
}

bool VXStringHelper::TokenizeAtAny(const CString& text, std::vector<CString>& list, const CString& separators,
                                   TCHAR quote, bool bKeepEmpty, bool bEscape) {
  const std::u16string_view set = separators.view();
  return TokenizeGuarded(text, list, quote, bKeepEmpty, bEscape, [set](std::u16string_view s, size_t i) -> size_t {
    return set.find(s[i]) != std::u16string_view::npos ? 1 : 0;
  });
}

bool VXStringHelper::ValidateName(const std::u16string& name, const std::u16string& extra) {
  for (const char16_t c : name) {
    if (!iswalpha(c) && !iswdigit(c) && extra.find(c) == std::u16string::npos) return false;
  }
  return true;
}

std::u16string& Trim(std::u16string& s, XStringTrim mode) {
  constexpr std::u16string_view blanks = u" \t";
  if (mode & XStringTrimRight) {
    const size_t last = s.find_last_not_of(blanks);
    s.erase(last == std::u16string::npos ? 0 : last + 1);
  }
  if (mode & XStringTrimLeft) s.erase(0, std::min(s.find_first_not_of(blanks), s.size()));
  return s;
}

int xstring_comparenocase(const std::u16string& a, const std::u16string& b) { return _wcsicmp(a.c_str(), b.c_str()); }
