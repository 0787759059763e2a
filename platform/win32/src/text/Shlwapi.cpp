// The shell's logical (natural) order of names: "IMG_9" before "IMG_10".
#include "win32/Shlwapi.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <string>
#include <string_view>

#include "text/TextCompare.h"
#include "win32/TextConv.h"

namespace {

struct Run {
  std::u16string_view text;
  bool digits;
};

bool IsDigitAt(std::u16string_view s, size_t i) {
  UChar32 c;
  U16_NEXT(s.data(), i, s.size(), c);
  return u_isdigit(c);
}

// The maximal run of digits, or of other characters, that starts at pos.
Run NextRun(std::u16string_view s, size_t& pos) {
  const size_t start = pos;
  const bool digits = IsDigitAt(s, pos);
  while (pos < s.size()) {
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
  const std::string locale = plat::detail::UserIcuLocale();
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
