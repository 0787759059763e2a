// CString and CStringA with MFC's results for out-of-range arguments: cuts
// and positions clamp to the string, searches from beyond it find nothing.
#include "win32/WinString.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <stdexcept>

#include "win32/Crt.h"
#include "nls/CrtLocale.h"
#include "text/TextCompare.h"
#include "text/TextView.h"
#include "win32/TextConv.h"

using plat::detail::View;

namespace {

// The wide form asks iswspace. The narrow form accepts only the space and bytes 0x09 to 0x0D, so
// no byte from 0x80 up counts as a blank, whatever the code page.
template <typename X>
bool IsSpace(X c) {
  if constexpr (std::is_same_v<X, char16_t>)
    return iswspace(c) != 0;
  else
    return c == ' ' || (c >= '\t' && c <= '\r');  // the C locale's isspace
}

// An empty set holds nothing. Callers pass View of their argument, so a null set trims nothing,
// SpanIncluding returns an empty string and SpanExcluding the whole one.
template <typename X>
bool InSet(X c, std::basic_string_view<X> set) {
  return set.find(c) != std::basic_string_view<X>::npos;
}

// The argument type picks the direction, so the class template can call Convert in both
// instantiations and get its own string type back.
std::u16string Convert(std::string_view s) { return plat::FromCodePage(s, CP_ACP); }
std::string Convert(std::u16string_view s) { return plat::ToCodePage(s, CP_ACP); }

// These three share one signature so that MapUtf16 and MapAnsi can take any of them as a function
// pointer. Each maps one code point to one code point, so no letter expands into two.
UChar32 FoldCodePoint(UChar32 c) { return u_foldCase(c, U_FOLD_CASE_DEFAULT); }
UChar32 LowerCodePoint(UChar32 c) { return u_tolower(c); }
UChar32 UpperCodePoint(UChar32 c) { return u_toupper(c); }

// Empty text counts as ASCII.
bool IsAscii(std::u16string_view s) {
  return std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x80; });
}
bool IsAscii(std::string_view s) {
  // Where char is signed, 0xE9 would be negative and pass the test without the cast.
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Applies a per-code-point case map to UTF-16 text; lone surrogates stay.
std::u16string MapUtf16(std::u16string_view s, UChar32 (*map)(UChar32)) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    UChar32 c;
    // Reads one or two units and moves i past them. An unpaired surrogate comes back as its own
    // value and leaves through the one-unit branch below.
    U16_NEXT(s.data(), i, s.size(), c);
    UChar32 m = map(c);
    // The mapped value decides how many units are written. Upper-casing U+10428 (D801 DC28) gives
    // U+10400, written as D801 DC00.
    if (m <= 0xFFFF) {
      out += static_cast<char16_t>(m);
    } else {
      out += static_cast<char16_t>(U16_LEAD(m));
      out += static_cast<char16_t>(U16_TRAIL(m));
    }
  }
  return out;
}

// A case map on text in the ANSI code page: each character maps through
// Unicode and keeps its own form when the code page lacks the mapped one.
std::string MapAnsi(const std::string& s, UChar32 (*map)(UChar32)) {
  // Maps only bytes below 0x80 and copies the others, so the length cannot change. It serves pure
  // ASCII text and text that fails the round trip below.
  auto asciiOnly = [&] {
    std::string out(s);
    for (char& c : out)
      if (static_cast<unsigned char>(c) < 0x80) c = static_cast<char>(map(static_cast<unsigned char>(c)));
    return out;
  };
  if (IsAscii(s)) return asciiOnly();
  std::u16string wide = Convert(std::string_view(s));
  // Bytes the code page does not define cannot go through Unicode and back;
  // such text changes only in its ASCII letters, as the C run time's _strlwr does.
  if (Convert(std::u16string_view(wide)) != s) return asciiOnly();
  std::u16string out;
  out.reserve(wide.size());
  for (size_t i = 0; i < wide.size();) {
    size_t start = i;
    UChar32 c;
    U16_NEXT(wide.data(), i, wide.size(), c);
    UChar32 m = map(c);
    if (m != c) {
      // Two units hold any code point, and U16_APPEND_UNSAFE advances n to the number used.
      char16_t units[2];
      int n = 0;
      U16_APPEND_UNSAFE(units, n, m);
      char buf[8];
      BOOL used = FALSE;
      // The mapped character is tried alone: used turns TRUE when the code page has no character
      // for it and a default would stand in. On a page without U+039C, for example, upper-casing
      // U+00B5 keeps U+00B5.
      if (WideCharToMultiByte(CP_ACP, 0, units, n, buf, sizeof buf, nullptr, &used) > 0 && !used) {
        out.append(units, static_cast<size_t>(n));
        continue;
      }
    }
    // Reached when the map changes nothing or its result cannot be encoded. Copying from start
    // keeps both halves of a surrogate pair.
    out.append(wide, start, i - start);
  }
  return Convert(std::u16string_view(out));
}

// Gives -1, 0 or 1 for narrow text by folding copies of both sides and comparing their bytes:
// "ABC" against "abd" becomes "abc" against "abd" and gives -1.
template <typename X>
int CompareNoCaseImpl(std::basic_string_view<X> a, std::basic_string_view<X> b) {
  if constexpr (std::is_same_v<X, char16_t>) {
    return plat::detail::CompareFolded(a, b);
  } else {
    std::string fa = MapAnsi(std::string(a), FoldCodePoint), fb = MapAnsi(std::string(b), FoldCodePoint);
    int r = fa.compare(fb);  // unsigned bytes
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
  }
}

// Wide text is collated by the current locale helper. Narrow text takes the C run time's locale
// and is converted to UTF-16 for ICU.
template <typename X>
int CollateImpl(std::basic_string_view<X> a, std::basic_string_view<X> b, bool ignoreCase) {
  if constexpr (std::is_same_v<X, char16_t>) {
    return plat::detail::CollateCurrent(a, b, ignoreCase);
  } else {
    auto loc = plat::detail::CurrentCrtLocale();
    // Without an ICU locale the order is that of the bytes, so "B" (0x42) comes before "a" (0x61).
    // Ignoring case then means comparing the folded texts.
    if (loc->icuLocale.empty()) {
      if (ignoreCase) return CompareNoCaseImpl(a, b);
      int r = a.compare(b);
      return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    return plat::detail::IcuCollate(loc->icuLocale, ignoreCase, Convert(a), Convert(b));
  }
}

}  // namespace

// ---- construction and assignment ---------------------------------------------

template <typename XCHAR>
CStringT<XCHAR>::CStringT(PCXSTR psz) {
  // A null pointer leaves the string empty; std::basic_string must not be given one.
  if (psz) m_str = psz;
}

template <typename XCHAR>
CStringT<XCHAR>::CStringT(PCXSTR pch, int nLength) {
  // Copies exactly nLength characters, embedded NULs included, so pch must have that many
  // readable. Append with a count stops at a NUL instead.
  if (pch && nLength > 0) m_str.assign(pch, static_cast<size_t>(nLength));
}

template <typename XCHAR>
CStringT<XCHAR>::CStringT(XCHAR ch, int nRepeat) {
  if (nRepeat > 0) m_str.assign(static_cast<size_t>(nRepeat), ch);
}

template <typename XCHAR>
CStringT<XCHAR>::CStringT(PCYSTR psz) {
  if (psz) m_str = Convert(std::basic_string_view<YCHAR>(psz));
}

template <typename XCHAR>
CStringT<XCHAR>::CStringT(const CStringT<YCHAR>& other) : m_str(Convert(other.view())) {}

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::operator=(PCXSTR psz) {
  if (psz)
    m_str = psz;  // may point into this string; assign copes with that
  else
    m_str.clear();
  return *this;
}

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::operator=(XCHAR ch) {
  // As MFC: the character becomes a one-character text, so NUL gives an empty string.
  m_str.clear();
  if (ch) m_str += ch;
  return *this;
}

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::operator=(PCYSTR psz) {
  m_str = psz ? Convert(std::basic_string_view<YCHAR>(psz)) : StdString();
  return *this;
}

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::operator=(const CStringT<YCHAR>& other) {
  m_str = Convert(other.view());
  return *this;
}

// ---- elements and appending ---------------------------------------------------

template <typename XCHAR>
XCHAR CStringT<XCHAR>::GetAt(int i) const {
  // Element access throws instead of clamping. The index equal to the length is refused too, so
  // the terminator cannot be read this way.
  if (i < 0 || i >= GetLength()) throw std::out_of_range("CString index out of range");
  return m_str[static_cast<size_t>(i)];
}

template <typename XCHAR>
void CStringT<XCHAR>::SetAt(int i, XCHAR ch) {
  if (i < 0 || i >= GetLength()) throw std::out_of_range("CString index out of range");
  m_str[static_cast<size_t>(i)] = ch;
}

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::operator+=(PCXSTR psz) {
  if (psz) m_str += psz;
  return *this;
}

template <typename XCHAR>
void CStringT<XCHAR>::Append(PCXSTR psz) {
  if (psz) m_str += psz;
}

template <typename XCHAR>
void CStringT<XCHAR>::Append(PCXSTR pch, int nLength) {
  if (!pch || nLength <= 0) return;
  // As MFC: the count is an upper bound, appending stops at a NUL.
  size_t n = 0;
  while (n < static_cast<size_t>(nLength) && pch[n]) ++n;
  m_str.append(pch, n);
}

// ---- comparison ------------------------------------------------------------------

template <typename XCHAR>
int CStringT<XCHAR>::Compare(PCXSTR psz) const {
  // View turns null into empty text, so null equals an empty string here and in the other three
  // comparisons.
  int r = view().compare(View(psz));  // char_traits compare code units unsigned
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

template <typename XCHAR>
int CStringT<XCHAR>::CompareNoCase(PCXSTR psz) const {
  return CompareNoCaseImpl(view(), View(psz));
}

template <typename XCHAR>
int CStringT<XCHAR>::Collate(PCXSTR psz) const {
  return CollateImpl(view(), View(psz), false);
}

template <typename XCHAR>
int CStringT<XCHAR>::CollateNoCase(PCXSTR psz) const {
  return CollateImpl(view(), View(psz), true);
}

// ---- extraction ------------------------------------------------------------------

template <typename XCHAR>
CStringT<XCHAR> CStringT<XCHAR>::Mid(int iFirst) const {
  // The max keeps a negative start from enlarging the count. For "abcd", Mid(-2) asks for 4
  // characters from 0, and Mid(6) asks for -2, which the other overload turns into an empty
  // result.
  return Mid(iFirst, GetLength() - std::max(iFirst, 0));
}

template <typename XCHAR>
CStringT<XCHAR> CStringT<XCHAR>::Mid(int iFirst, int nCount) const {
  const int len = GetLength();
  if (iFirst < 0) iFirst = 0;
  if (nCount < 0) nCount = 0;
  if (iFirst >= len || nCount == 0) return CStringT();
  // The sum is taken in 64 bits because callers may pass INT_MAX for "the rest". With length 5,
  // Mid(2, INT_MAX) would overflow an int; here the count becomes 3.
  if (static_cast<int64_t>(iFirst) + nCount > len) nCount = len - iFirst;
  if (iFirst == 0 && nCount == len) return *this;
  return CStringT(m_str.substr(static_cast<size_t>(iFirst), static_cast<size_t>(nCount)));
}

template <typename XCHAR>
CStringT<XCHAR> CStringT<XCHAR>::Left(int nCount) const {
  if (nCount <= 0) return CStringT();
  if (nCount >= GetLength()) return *this;
  return CStringT(m_str.substr(0, static_cast<size_t>(nCount)));
}

template <typename XCHAR>
CStringT<XCHAR> CStringT<XCHAR>::Right(int nCount) const {
  if (nCount <= 0) return CStringT();
  const int len = GetLength();
  if (nCount >= len) return *this;
  // Both ends are excluded above, so the start lies inside the string: Right(2) of "abcde" starts
  // at 3 and gives "de".
  return CStringT(m_str.substr(static_cast<size_t>(len - nCount)));
}

template <typename XCHAR>
CStringT<XCHAR> CStringT<XCHAR>::SpanIncluding(PCXSTR pszCharSet) const {
  const auto set = View(pszCharSet);
  size_t n = 0;
  while (n < m_str.size() && InSet(m_str[n], set)) ++n;
  // n is the length of the leading run inside the set: "aabX" with set "ab" stops at 3 and gives
  // "aab".
  return Left(static_cast<int>(n));
}

template <typename XCHAR>
CStringT<XCHAR> CStringT<XCHAR>::SpanExcluding(PCXSTR pszCharSet) const {
  const auto set = View(pszCharSet);
  size_t n = 0;
  while (n < m_str.size() && !InSet(m_str[n], set)) ++n;
  // The run ends before the first character in the set, so "key=val" with "=" gives "key". With no
  // such character the whole string is returned.
  return Left(static_cast<int>(n));
}

// ---- searching -------------------------------------------------------------------

template <typename XCHAR>
int CStringT<XCHAR>::Find(XCHAR ch, int iStart) const {
  // A start equal to the length fails, as no character can be there. The substring search below
  // allows it.
  if (iStart < 0 || iStart >= GetLength()) return -1;
  size_t pos = m_str.find(ch, static_cast<size_t>(iStart));
  return pos == StdString::npos ? -1 : static_cast<int>(pos);
}

template <typename XCHAR>
int CStringT<XCHAR>::Find(PCXSTR pszSub, int iStart) const {
  // A start equal to the length is valid because an empty pszSub matches there: Find of "" from 3
  // in "abc" gives 3.
  if (!pszSub || iStart < 0 || iStart > GetLength()) return -1;
  size_t pos = m_str.find(pszSub, static_cast<size_t>(iStart));
  return pos == StdString::npos ? -1 : static_cast<int>(pos);
}

template <typename XCHAR>
int CStringT<XCHAR>::ReverseFind(XCHAR ch) const {
  size_t pos = m_str.rfind(ch);
  return pos == StdString::npos ? -1 : static_cast<int>(pos);
}

template <typename XCHAR>
int CStringT<XCHAR>::FindOneOf(PCXSTR pszCharSet) const {
  const auto set = View(pszCharSet);
  if (set.empty()) return -1;
  size_t pos = view().find_first_of(set);
  return pos == StdString::npos ? -1 : static_cast<int>(pos);
}

// ---- changing --------------------------------------------------------------------

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::MakeLower() {
  // Text with any character from 0x80 up is rebuilt through the Unicode maps. Pure ASCII text
  // skips them and is changed in place by the loop at the end.
  if constexpr (std::is_same_v<XCHAR, char16_t>) {
    if (!IsAscii(view())) {
      m_str = MapUtf16(m_str, LowerCodePoint);
      return *this;
    }
  } else if (!IsAscii(view())) {
    m_str = MapAnsi(m_str, LowerCodePoint);
    return *this;
  }
  // Only ASCII text gets here, so adding 32 is enough: 'A' (65) becomes 'a' (97).
  for (XCHAR& c : m_str)
    if (c >= 'A' && c <= 'Z') c = static_cast<XCHAR>(c + ('a' - 'A'));
  return *this;
}

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::MakeUpper() {
  // Takes the same routes as MakeLower. The one-to-one map leaves a letter without a single
  // capital as it is, so wide "Straße" becomes "STRAßE".
  if constexpr (std::is_same_v<XCHAR, char16_t>) {
    if (!IsAscii(view())) {
      m_str = MapUtf16(m_str, UpperCodePoint);
      return *this;
    }
  } else if (!IsAscii(view())) {
    m_str = MapAnsi(m_str, UpperCodePoint);
    return *this;
  }
  for (XCHAR& c : m_str)
    if (c >= 'a' && c <= 'z') c = static_cast<XCHAR>(c - ('a' - 'A'));
  return *this;
}

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::MakeReverse() {
  if constexpr (std::is_same_v<XCHAR, char16_t>) {
    // Surrogate pairs stay in order so that the result is still valid text.
    StdString out;
    out.reserve(m_str.size());
    for (size_t i = m_str.size(); i > 0;) {
      // The units D83D DE00 after an 'A' come out as D83D DE00 'A'. The i >= 2 test keeps the
      // look-back in range when the text opens with a trail surrogate.
      if (i >= 2 && U16_IS_TRAIL(m_str[i - 1]) && U16_IS_LEAD(m_str[i - 2])) {
        out += m_str[i - 2];
        out += m_str[i - 1];
        i -= 2;
      } else {
        out += m_str[--i];
      }
    }
    m_str = std::move(out);
  } else {
    std::reverse(m_str.begin(), m_str.end());
  }
  return *this;
}

template <typename XCHAR>
int CStringT<XCHAR>::Replace(XCHAR chOld, XCHAR chNew) {
  // Equal characters report 0 replacements even when the character occurs.
  if (chOld == chNew) return 0;
  int count = 0;
  for (XCHAR& c : m_str) {
    if (c == chOld) {
      c = chNew;
      ++count;
    }
  }
  return count;
}

template <typename XCHAR>
int CStringT<XCHAR>::Replace(PCXSTR pszOld, PCXSTR pszNew) {
  // Both views may point into this string. They stay valid because the result grows in out and
  // m_str is replaced only after the last use of them.
  const auto oldText = View(pszOld);
  // An empty search text would match at every position without moving from forward, so the loop
  // would not end.
  if (oldText.empty()) return 0;
  // A null pszNew is empty text, so the matches are deleted.
  const auto newText = View(pszNew);
  size_t pos = m_str.find(oldText);
  if (pos == StdString::npos) return 0;
  StdString out;
  out.reserve(m_str.size());
  size_t from = 0;
  int count = 0;
  // The search goes on in the old text behind each match, so inserted text is not searched again:
  // "aba" with "a" replaced by "aa" gives "aabaa" and 2. Matches do not overlap: "aaa" with "aa"
  // replaced by "b" gives "ba" and 1.
  for (; pos != StdString::npos; pos = m_str.find(oldText, from)) {
    out.append(m_str, from, pos - from);
    out.append(newText);
    from = pos + oldText.size();
    ++count;
  }
  // Adds what follows the last match.
  out.append(m_str, from, StdString::npos);
  m_str = std::move(out);
  return count;
}

template <typename XCHAR>
int CStringT<XCHAR>::Remove(XCHAR ch) {
  auto end = std::remove(m_str.begin(), m_str.end(), ch);
  // Must be counted before the erase, which invalidates end and moves m_str.end().
  int count = static_cast<int>(m_str.end() - end);
  m_str.erase(end, m_str.end());
  return count;
}

template <typename XCHAR>
int CStringT<XCHAR>::Insert(int iIndex, XCHAR ch) {
  // Out-of-range positions go to the nearest end: index 99 in "abc" appends, and the return value
  // is the new length, 4.
  iIndex = std::clamp(iIndex, 0, GetLength());
  m_str.insert(m_str.begin() + iIndex, ch);
  return GetLength();
}

template <typename XCHAR>
int CStringT<XCHAR>::Insert(int iIndex, PCXSTR psz) {
  iIndex = std::clamp(iIndex, 0, GetLength());
  if (psz) {
    StdString text(psz);  // psz may point into this string
    m_str.insert(static_cast<size_t>(iIndex), text);
  }
  return GetLength();
}

template <typename XCHAR>
int CStringT<XCHAR>::Delete(int iIndex, int nCount) {
  const int len = GetLength();
  if (iIndex < 0) iIndex = 0;
  if (nCount < 0) nCount = 0;
  // An index beyond the end makes the count negative: length 5, index 8 and count 1 give -3. The
  // test on the next line then skips the erase, which would throw for such a position.
  if (static_cast<int64_t>(iIndex) + nCount > len) nCount = len - iIndex;
  if (nCount > 0) m_str.erase(static_cast<size_t>(iIndex), static_cast<size_t>(nCount));
  return GetLength();
}

// ---- trimming --------------------------------------------------------------------

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::Trim() {
  // With the right end cut first, TrimLeft has less text to shift.
  return TrimRight().TrimLeft();
}

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::Trim(XCHAR ch) {
  return TrimRight(ch).TrimLeft(ch);
}

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::Trim(PCXSTR pszTargets) {
  return TrimRight(pszTargets).TrimLeft(pszTargets);
}

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::TrimLeft() {
  // n counts the leading blanks. Text of blanks alone makes n the full length, and the erase
  // empties the string.
  size_t n = 0;
  while (n < m_str.size() && IsSpace(m_str[n])) ++n;
  m_str.erase(0, n);
  return *this;
}

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::TrimLeft(XCHAR ch) {
  size_t n = 0;
  while (n < m_str.size() && m_str[n] == ch) ++n;
  m_str.erase(0, n);
  return *this;
}

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::TrimLeft(PCXSTR pszTargets) {
  const auto set = View(pszTargets);
  size_t n = 0;
  while (n < m_str.size() && InSet(m_str[n], set)) ++n;
  m_str.erase(0, n);
  return *this;
}

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::TrimRight() {
  // n is the length to keep, so the resize below can only shorten.
  size_t n = m_str.size();
  while (n > 0 && IsSpace(m_str[n - 1])) --n;
  m_str.resize(n);
  return *this;
}

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::TrimRight(XCHAR ch) {
  size_t n = m_str.size();
  while (n > 0 && m_str[n - 1] == ch) --n;
  m_str.resize(n);
  return *this;
}

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::TrimRight(PCXSTR pszTargets) {
  const auto set = View(pszTargets);
  size_t n = m_str.size();
  while (n > 0 && InSet(m_str[n - 1], set)) --n;
  m_str.resize(n);
  return *this;
}

// ---- tokenizing ------------------------------------------------------------------

template <typename XCHAR>
CStringT<XCHAR> CStringT<XCHAR>::Tokenize(PCXSTR pszTokens, int& iStart) const {
  // The caller starts iStart at 0 and passes it back until it is -1. For ",a,,b" with "," the
  // calls give "a" (iStart 3), "b" (iStart 6), then an empty string and -1.
  const int len = GetLength();
  if (iStart >= 0 && iStart < len) {
    const auto set = View(pszTokens);
    if (set.empty()) {
      // No delimiters: the rest is one token. iStart moves to the end so that
      // the caller's loop ends with the next call (MFC would loop for ever).
      CStringT rest = Mid(iStart);
      iStart = len;
      return rest;
    }
    // Skipping leading delimiters means that runs of them produce no empty tokens.
    int from = iStart;
    while (from < len && InSet(m_str[static_cast<size_t>(from)], set)) ++from;
    if (from < len) {
      int until = from;
      while (until < len && !InSet(m_str[static_cast<size_t>(until)], set)) ++until;
      // Steps over the delimiter that ended the token. For a token at the very end this is len +
      // 1, which the range test at the top of the next call rejects.
      iStart = until + 1;
      return Mid(from, until - from);
    }
  }
  // Reached for a start out of range or when only delimiters are left. Callers must test iStart to
  // tell the end.
  iStart = -1;
  return CStringT();
}

// ---- the buffer ------------------------------------------------------------------

template <typename XCHAR>
typename CStringT<XCHAR>::PXSTR CStringT<XCHAR>::GetBuffer() {
  // The pointer is the string's own storage, so writes take effect at once, but the length stays
  // as it was until a release call.
  return m_str.data();
}

// Growing fills the new part with NULs and makes the string itself that long until it is released.
// After "ab" and GetBuffer(10) with nothing written, ReleaseBuffer(-1) finds the NUL at 2 and
// restores "ab".
template <typename XCHAR>
typename CStringT<XCHAR>::PXSTR CStringT<XCHAR>::GetBuffer(int nMinBufferLength) {
  // The string's own terminator gives the room for one more character.
  if (nMinBufferLength > GetLength()) m_str.resize(static_cast<size_t>(nMinBufferLength));
  return m_str.data();
}

template <typename XCHAR>
typename CStringT<XCHAR>::PXSTR CStringT<XCHAR>::GetBufferSetLength(int nLength) {
  // Unlike GetBuffer, this also shortens. A negative length counts as 0.
  m_str.resize(static_cast<size_t>(std::max(nLength, 0)));
  return m_str.data();
}

template <typename XCHAR>
void CStringT<XCHAR>::ReleaseBuffer(int nNewLength) {
  size_t n;
  // A negative length means up to the first NUL, or the whole buffer if there is none. Other
  // lengths are capped at the current size, so releasing never lengthens the string.
  if (nNewLength < 0) {
    n = m_str.find(XCHAR(0));
    if (n == StdString::npos) n = m_str.size();
  } else {
    n = std::min(static_cast<size_t>(nNewLength), m_str.size());
  }
  m_str.resize(n);
}

template <typename XCHAR>
void CStringT<XCHAR>::ReleaseBufferSetLength(int nNewLength) {
  // Here a negative length means 0, not a search for the terminator as in ReleaseBuffer.
  m_str.resize(std::min(static_cast<size_t>(std::max(nNewLength, 0)), m_str.size()));
}

template <typename XCHAR>
void CStringT<XCHAR>::Preallocate(int nLength) {
  // Changes the capacity only; the length and contents stay.
  if (nLength > 0) m_str.reserve(static_cast<size_t>(nLength));
}

template <typename XCHAR>
void CStringT<XCHAR>::FreeExtra() {
  m_str.shrink_to_fit();
}

template <typename XCHAR>
void CStringT<XCHAR>::Truncate(int nNewLength) {
  if (nNewLength < 0) nNewLength = 0;
  if (nNewLength < GetLength()) m_str.resize(static_cast<size_t>(nNewLength));
}

// ---- formatting ------------------------------------------------------------------

template <typename XCHAR>
typename CStringT<XCHAR>::StdString CStringT<XCHAR>::FormatImpl(PCXSTR pszFormat, const plat::fmt::Arg* args,
                                                                 size_t count) {
  // Checked before the formatter reads the text; callers see a null format as an exception, not as
  // an empty result.
  if (!pszFormat) throw plat::fmt::FormatError("CString::Format: null format string");
  if constexpr (std::is_same_v<XCHAR, char16_t>)
    return plat::fmt::FormatW(pszFormat, args, count);
  else
    return plat::fmt::FormatA(pszFormat, args, count);
}

// The member definitions are in this source file, so only these two character types can be linked.
// Another type would need its own line here.
template class CStringT<char16_t>;
template class CStringT<char>;

// Wide text goes out as UTF-8, whatever the ANSI code page is.
std::ostream& operator<<(std::ostream& os, const CStringT<char16_t>& s) { return os << plat::ToUtf8(s.view()); }

std::ostream& operator<<(std::ostream& os, const CStringT<char>& s) {
  // The bytes go out unconverted and by length, so embedded NULs are written and the stream's
  // field width has no effect.
  return os.write(s.GetString(), static_cast<std::streamsize>(s.GetLength()));
}
