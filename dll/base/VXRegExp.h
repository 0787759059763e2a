#pragma once
// The system's regular expressions: a pattern with its compiled form that
// answers whether a text contains a match and rewrites texts by replacing
// every match. Perl syntax; without case sensitivity letters compare by
// Unicode case folding. Nothing is thrown: failures come back as results,
// with the regular-expression library's message in the error text.
//
// Match and Replace only read the object, so several threads may use one
// object at once after its pattern is set; SetPattern, Clear and assignment
// need it to themselves.
#include <memory>

#include "base/RKLibExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class RKLIB_API VXRegExp {
 public:
  enum EResult {
    ReMatch = 0,       // the pattern occurs in the text
    ReNoMatch = 1,     // it does not occur
    ReError = 2,       // no compiled pattern, or the library failed (message in the error text)
    RePatternSet = 3,  // SetPattern finished (the pattern may be empty)
    ReOtherError = 4   // the library failed in some other way
  };

  VXRegExp();
  // The copy compiles the source's pattern anew; a source without a usable
  // pattern gives a cleared copy.
  VXRegExp(const VXRegExp& other);
  VXRegExp& operator=(const VXRegExp& other);
  virtual ~VXRegExp();

  // Every error text given is emptied first and set only when the library
  // reported a failure. Null texts count as empty.
  EResult SetPattern(LPCWSTR pattern, bool bCaseSensitive, CString* pError = nullptr);
  // Whether the pattern occurs anywhere in the text.
  EResult Match(LPCWSTR text, CString* pError = nullptr) const;
  // Every match replaced by the format ($1 a group, $& the whole match); the
  // empty text without a pattern or when the library failed.
  CString Replace(LPCWSTR text, LPCWSTR format, CString* pError = nullptr) const;

  // The same with a pattern compiled for the one call; an empty pattern is
  // compiled too (it matches everywhere).
  static EResult MatchPattern(LPCWSTR pattern, LPCWSTR text, bool bCaseSensitive, CString* pError = nullptr);
  static CString ReplacePattern(LPCWSTR pattern, LPCWSTR text, LPCWSTR format, bool bCaseSensitive,
                                CString* pError = nullptr);
  // A backslash before each of $()*+.?[\]^{|}; a null text gives "".
  static CString Escape(LPCWSTR text);

  void Clear();
  bool PatternValid() const { return m_pCompiled != nullptr; }
  const CString& Pattern() const { return m_strPattern; }

 private:
  struct Compiled;

  CString m_strPattern;
  bool m_bCaseSensitive = false;
  std::unique_ptr<Compiled> m_pCompiled;  // null while no usable pattern is set
};
