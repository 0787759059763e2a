#pragma once
// CString (UTF-16 code units) and CStringA (8-bit, the ANSI code page), with
// the MFC members the system uses. Lengths and positions are counted in code
// units as MFC counts them; lone surrogates are kept as they are.
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

#include "win32/Export.h"
#include "win32/Format.h"
#include "win32/WinTypes.h"

template <typename XCHAR>
class WIN32P_API CStringT {
 public:
  typedef XCHAR XCHAR_T;
  typedef XCHAR* PXSTR;
  typedef const XCHAR* PCXSTR;
  // The character type of the other width.
  typedef std::conditional_t<std::is_same_v<XCHAR, char16_t>, char, char16_t> YCHAR;
  typedef const YCHAR* PCYSTR;
  typedef std::basic_string<XCHAR> StdString;

  CStringT() = default;
  CStringT(const CStringT&) = default;
  CStringT(CStringT&&) noexcept = default;
  CStringT(PCXSTR psz);                        // NULL gives an empty string
  CStringT(PCXSTR pch, int nLength);
  CStringT(XCHAR ch, int nRepeat = 1);
  CStringT(PCYSTR psz);                        // converted (ANSI code page <-> UTF-16)
  CStringT(const CStringT<YCHAR>& other);      // converted
  CStringT(const StdString& s) : m_str(s) {}
  CStringT(StdString&& s) noexcept : m_str(std::move(s)) {}
  explicit CStringT(std::basic_string_view<XCHAR> s) : m_str(s) {}
  ~CStringT() = default;

  CStringT& operator=(const CStringT&) = default;
  CStringT& operator=(CStringT&&) noexcept = default;
  CStringT& operator=(PCXSTR psz);
  CStringT& operator=(XCHAR ch);
  CStringT& operator=(PCYSTR psz);
  CStringT& operator=(const CStringT<YCHAR>& other);

  int GetLength() const { return static_cast<int>(m_str.size()); }
  bool IsEmpty() const { return m_str.empty(); }
  void Empty() { m_str.clear(); }
  XCHAR GetAt(int i) const;                    // index outside the string throws std::out_of_range
  void SetAt(int i, XCHAR ch);
  XCHAR operator[](int i) const { return GetAt(i); }
  PCXSTR GetString() const { return m_str.c_str(); }
  operator PCXSTR() const { return m_str.c_str(); }
  // The underlying standard string, for code that works on std types.
  const StdString& str() const { return m_str; }
  std::basic_string_view<XCHAR> view() const { return m_str; }

  CStringT& operator+=(const CStringT& s) { m_str += s.m_str; return *this; }
  CStringT& operator+=(PCXSTR psz);
  CStringT& operator+=(XCHAR ch) { m_str += ch; return *this; }
  CStringT& operator+=(PCYSTR psz) { return *this += CStringT(psz); }
  void Append(PCXSTR psz);
  void Append(PCXSTR pch, int nLength);
  void Append(const CStringT& s) { m_str += s.m_str; }
  void AppendChar(XCHAR ch) { m_str += ch; }

  // Ordinal (-1, 0, 1), ordinal ignoring case (Unicode simple case folding),
  // and collation by the C run time's current locale (ordinal in the "C" locale).
  int Compare(PCXSTR psz) const;
  int CompareNoCase(PCXSTR psz) const;
  int Collate(PCXSTR psz) const;
  int CollateNoCase(PCXSTR psz) const;

  CStringT Mid(int iFirst) const;
  CStringT Mid(int iFirst, int nCount) const;
  CStringT Left(int nCount) const;
  CStringT Right(int nCount) const;
  CStringT SpanIncluding(PCXSTR pszCharSet) const;
  CStringT SpanExcluding(PCXSTR pszCharSet) const;

  int Find(XCHAR ch, int iStart = 0) const;
  int Find(PCXSTR pszSub, int iStart = 0) const;
  int ReverseFind(XCHAR ch) const;
  int FindOneOf(PCXSTR pszCharSet) const;

  // Case mapping is Unicode's simple mapping, independent of the locale.
  CStringT& MakeLower();
  CStringT& MakeUpper();
  CStringT& MakeReverse();
  int Replace(XCHAR chOld, XCHAR chNew);
  int Replace(PCXSTR pszOld, PCXSTR pszNew);
  int Remove(XCHAR ch);
  int Insert(int iIndex, XCHAR ch);
  int Insert(int iIndex, PCXSTR psz);
  int Delete(int iIndex, int nCount = 1);

  // Without an argument these trim white space (iswspace).
  CStringT& Trim();
  CStringT& Trim(XCHAR ch);
  CStringT& Trim(PCXSTR pszTargets);
  CStringT& TrimLeft();
  CStringT& TrimLeft(XCHAR ch);
  CStringT& TrimLeft(PCXSTR pszTargets);
  CStringT& TrimRight();
  CStringT& TrimRight(XCHAR ch);
  CStringT& TrimRight(PCXSTR pszTargets);

  // MFC's tokenizer: skips leading delimiters, returns the next token and moves
  // iStart past its delimiter; at the end returns an empty string and sets iStart to -1.
  // Without delimiters the rest is one token and iStart moves to the end, so a loop ends.
  CStringT Tokenize(PCXSTR pszTokens, int& iStart) const;

  // The buffer holds at least nMinBufferLength characters plus a terminator.
  // ReleaseBuffer(-1) takes the length up to the first NUL.
  PXSTR GetBuffer();
  PXSTR GetBuffer(int nMinBufferLength);
  PXSTR GetBufferSetLength(int nLength);
  void ReleaseBuffer(int nNewLength = -1);
  void ReleaseBufferSetLength(int nNewLength);
  void Preallocate(int nLength);
  void FreeExtra();
  void Truncate(int nNewLength);

  template <typename... Args>
  void Format(PCXSTR pszFormat, const Args&... args);
  template <typename... Args>
  void AppendFormat(PCXSTR pszFormat, const Args&... args);

 private:
  static StdString FormatImpl(PCXSTR pszFormat, const plat::fmt::Arg* args, size_t count);
  StdString m_str;
};

typedef CStringT<char16_t> CString;
typedef CStringT<char16_t> CStringW;
typedef CStringT<char> CStringA;

extern template class CStringT<char16_t>;
extern template class CStringT<char>;

namespace plat::fmt {
inline Arg MakeArg(const CStringT<char16_t>& v) { return MakeArg(v.GetString()); }
inline Arg MakeArg(const CStringT<char>& v) { return MakeArg(v.GetString()); }
}  // namespace plat::fmt

template <typename XCHAR>
template <typename... Args>
void CStringT<XCHAR>::Format(PCXSTR pszFormat, const Args&... args) {
  using plat::fmt::MakeArg;
  const plat::fmt::Arg list[sizeof...(Args) + 1] = {MakeArg(args)..., plat::fmt::Arg{}};
  m_str = FormatImpl(pszFormat, list, sizeof...(Args));
}

template <typename XCHAR>
template <typename... Args>
void CStringT<XCHAR>::AppendFormat(PCXSTR pszFormat, const Args&... args) {
  using plat::fmt::MakeArg;
  const plat::fmt::Arg list[sizeof...(Args) + 1] = {MakeArg(args)..., plat::fmt::Arg{}};
  m_str += FormatImpl(pszFormat, list, sizeof...(Args));
}

template <typename X>
inline bool operator==(const CStringT<X>& a, const CStringT<X>& b) { return a.str() == b.str(); }
template <typename X>
inline bool operator==(const CStringT<X>& a, const X* b) { return a.Compare(b) == 0; }
template <typename X>
inline auto operator<=>(const CStringT<X>& a, const CStringT<X>& b) { return a.Compare(b.GetString()) <=> 0; }
template <typename X>
inline auto operator<=>(const CStringT<X>& a, const X* b) { return a.Compare(b) <=> 0; }

template <typename X>
inline CStringT<X> operator+(const CStringT<X>& a, const CStringT<X>& b) { CStringT<X> r(a); r += b; return r; }
template <typename X>
inline CStringT<X> operator+(const CStringT<X>& a, const X* b) { CStringT<X> r(a); r += b; return r; }
template <typename X>
inline CStringT<X> operator+(const X* a, const CStringT<X>& b) { CStringT<X> r(a); r += b; return r; }
template <typename X>
inline CStringT<X> operator+(const CStringT<X>& a, X b) { CStringT<X> r(a); r += b; return r; }
template <typename X>
inline CStringT<X> operator+(X a, const CStringT<X>& b) { CStringT<X> r(a); r += b; return r; }

// UTF-8, for logs and test output.
WIN32P_API std::ostream& operator<<(std::ostream& os, const CStringT<char16_t>& s);
WIN32P_API std::ostream& operator<<(std::ostream& os, const CStringT<char>& s);

template <typename X>
struct std::hash<CStringT<X>> {
  size_t operator()(const CStringT<X>& s) const noexcept { return std::hash<std::basic_string_view<X>>()(s.view()); }
};
