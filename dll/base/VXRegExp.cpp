#include "base/VXRegExp.h"

#include <boost/regex/icu.hpp>

#include <algorithm>
#include <exception>
#include <iterator>
#include <string>
#include <vector>

#include "base/VXCharConvert.h"

namespace {

// ICU's regular-expression traits ignore case by lower-casing, which keeps
// the final sigma apart from sigma (and the Kelvin sign from k); simple case
// folding puts every such set of letters together.
class CaseFoldingTraits : public boost::icu_regex_traits {
 public:
  using boost::icu_regex_traits::translate;
  char_type translate_nocase(char_type c) const { return u_foldCase(c, U_FOLD_CASE_DEFAULT); }
  char_type translate(char_type c, bool icase) const { return icase ? translate_nocase(c) : translate(c); }
};

// The expression works on code points, so that ICU's case folding and
// character classes see whole characters.
typedef boost::basic_regex<UChar32, CaseFoldingTraits> Regex;

}  // namespace

struct VXRegExp::Compiled {
  explicit Compiled(Regex&& r) : re(std::move(r)) {}
  Regex re;
};

namespace {

typedef std::vector<UChar32> CodePoints;

// Surrogate pairs become code points. A lone surrogate (file names may hold
// one) is kept as its own value instead of failing the whole text, and comes
// back unchanged from FromCodePoints.
CodePoints ToCodePoints(LPCWSTR text) {
  CodePoints out;
  const size_t n = text ? std::char_traits<char16_t>::length(text) : 0;
  out.reserve(n + 1);  // never an empty buffer: the data pointer is never null
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out.push_back(0x10000 + ((static_cast<UChar32>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

CString FromCodePoints(const CodePoints& cps) {
  std::u16string s;
  s.reserve(cps.size());
  for (UChar32 c : cps) {
    if (c >= 0x10000 && c <= 0x10FFFF) {
      s.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      s.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else if (c >= 0 && c < 0x10000) {
      s.push_back(static_cast<char16_t>(c));
    } else {
      s.push_back(u'\xFFFD');  // a format escape beyond Unicode
    }
  }
  return CString(std::move(s));
}

// The library's message. Its quote of the pattern holds each code point cut
// to one byte; it is rebuilt from the pattern itself so that the text stays
// readable for any script. The quote is the last part of the message:
// "...: '" before ">>>HERE>>>" after "'.", at most 10 code points after the
// error position.
CString ErrorText(const std::exception& e, const CodePoints* pPattern) {
  const std::string what = e.what();
  const auto* pRegexError = dynamic_cast<const boost::regex_error*>(&e);
  if (pRegexError && pPattern) {
    static const std::string kIntro = "The error occurred while parsing the regular expression";
    static const std::string kMarker = ">>>HERE>>>";
    const std::ptrdiff_t len = static_cast<std::ptrdiff_t>(pPattern->size());
    const std::ptrdiff_t pos = pRegexError->position();
    const size_t intro = what.find(kIntro);
    const size_t quote = intro == std::string::npos ? std::string::npos : what.find(": '", intro);
    if (quote != std::string::npos && pos >= 0 && pos <= len && what.size() >= 2 &&
        what.compare(what.size() - 2, 2, "'.") == 0) {
      const std::ptrdiff_t end = std::min(pos + 10, len);
      const std::ptrdiff_t fragStart = static_cast<std::ptrdiff_t>(quote + 3);
      const std::ptrdiff_t marker =
          static_cast<std::ptrdiff_t>(what.size()) - 2 - (end - pos) - static_cast<std::ptrdiff_t>(kMarker.size());
      if (marker >= fragStart && what.compare(static_cast<size_t>(marker), kMarker.size(), kMarker) == 0 &&
          marker - fragStart <= pos) {
        const std::ptrdiff_t start = pos - (marker - fragStart);
        CString text;
        VXCharConvert::UTF8ToUnicode(what.substr(0, fragStart), text);
        text += FromCodePoints(CodePoints(pPattern->begin() + start, pPattern->begin() + pos));
        text += u">>>HERE>>>";
        text += FromCodePoints(CodePoints(pPattern->begin() + pos, pPattern->begin() + end));
        text += u"'.";
        return text;
      }
    }
  }
  CString text;
  VXCharConvert::UTF8ToUnicode(what, text);
  return text;
}

void SetError(CString* pError, const std::exception& e, const CodePoints* pPattern) {
  if (pError) *pError = ErrorText(e, pPattern);
}

// Perl syntax; icase makes ICU fold the case of both sides.
Regex Compile(const CodePoints& pattern, bool bCaseSensitive) {
  const auto flags = bCaseSensitive ? boost::regex_constants::normal : boost::regex_constants::icase;
  return Regex(pattern.data(), pattern.data() + pattern.size(), flags);
}

// The library refuses matches whose work would grow without bound (nested
// repeats over long texts) by throwing; callers report that as an error.
bool Search(const Regex& re, LPCWSTR text) {
  const CodePoints t = ToCodePoints(text);
  return boost::regex_search(t.data(), t.data() + t.size(), re, boost::match_default);
}

CString ReplaceAll(const Regex& re, LPCWSTR text, LPCWSTR format) {
  const CodePoints t = ToCodePoints(text);
  CodePoints f = ToCodePoints(format);
  f.push_back(0);  // the format is read up to its terminator
  CodePoints out;
  out.reserve(t.size());
  boost::regex_replace(std::back_inserter(out), t.data(), t.data() + t.size(), re, f.data(),
                       boost::match_default | boost::format_default);
  return FromCodePoints(out);
}

}  // namespace

VXRegExp::VXRegExp() = default;

VXRegExp::VXRegExp(const VXRegExp& other) { *this = other; }

VXRegExp& VXRegExp::operator=(const VXRegExp& other) {
  if (this == &other) return *this;  // clearing first would lose the pattern
  Clear();
  if (other.PatternValid()) SetPattern(other.m_strPattern, other.m_bCaseSensitive);
  return *this;
}

VXRegExp::~VXRegExp() { Clear(); }

void VXRegExp::Clear() {
  m_strPattern.Empty();
  m_bCaseSensitive = false;
  m_pCompiled.reset();
}

VXRegExp::EResult VXRegExp::SetPattern(LPCWSTR pattern, bool bCaseSensitive, CString* pError) {
  if (pError) pError->Empty();
  Clear();
  m_strPattern = pattern;
  m_bCaseSensitive = bCaseSensitive;
  if (m_strPattern.IsEmpty()) return RePatternSet;
  const CodePoints p = ToCodePoints(pattern);
  try {
    m_pCompiled = std::make_unique<Compiled>(Compile(p, bCaseSensitive));
    return RePatternSet;
  } catch (const std::exception& e) {
    SetError(pError, e, &p);
    Clear();
    return ReError;
  } catch (...) {
    Clear();
    return ReOtherError;
  }
}

VXRegExp::EResult VXRegExp::Match(LPCWSTR text, CString* pError) const {
  if (pError) pError->Empty();
  if (!m_pCompiled) return ReError;
  try {
    return Search(m_pCompiled->re, text) ? ReMatch : ReNoMatch;
  } catch (const std::exception& e) {
    SetError(pError, e, nullptr);
    return ReError;
  } catch (...) {
    return ReOtherError;
  }
}

CString VXRegExp::Replace(LPCWSTR text, LPCWSTR format, CString* pError) const {
  if (pError) pError->Empty();
  if (!m_pCompiled) return CString();
  try {
    return ReplaceAll(m_pCompiled->re, text, format);
  } catch (const std::exception& e) {
    SetError(pError, e, nullptr);
  } catch (...) {
  }
  return CString();
}

VXRegExp::EResult VXRegExp::MatchPattern(LPCWSTR pattern, LPCWSTR text, bool bCaseSensitive, CString* pError) {
  if (pError) pError->Empty();
  const CodePoints p = ToCodePoints(pattern);
  try {
    const Regex re = Compile(p, bCaseSensitive);
    try {
      return Search(re, text) ? ReMatch : ReNoMatch;
    } catch (const std::exception& e) {
      SetError(pError, e, nullptr);
      return ReError;
    }
  } catch (const std::exception& e) {
    SetError(pError, e, &p);
    return ReError;
  } catch (...) {
    return ReOtherError;
  }
}

CString VXRegExp::ReplacePattern(LPCWSTR pattern, LPCWSTR text, LPCWSTR format, bool bCaseSensitive,
                                 CString* pError) {
  if (pError) pError->Empty();
  const CodePoints p = ToCodePoints(pattern);
  try {
    const Regex re = Compile(p, bCaseSensitive);
    try {
      return ReplaceAll(re, text, format);
    } catch (const std::exception& e) {
      SetError(pError, e, nullptr);
      return CString();
    }
  } catch (const std::exception& e) {
    SetError(pError, e, &p);
  } catch (...) {
  }
  return CString();
}

CString VXRegExp::Escape(LPCWSTR text) {
  static constexpr std::u16string_view kSpecial = u"$()*+.?[\\]^{|}";
  std::u16string out;
  if (!text) return CString();
  for (const char16_t* p = text; *p; ++p) {
    if (kSpecial.find(*p) != std::u16string_view::npos) out.push_back(u'\\');
    out.push_back(*p);
  }
  return CString(std::move(out));
}
