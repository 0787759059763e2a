#pragma once
// Text helpers shared across the system: comparing in several modes (the
// file lists sort with these), hashing, splitting and quote-aware tokenizing,
// and name validation.
#include <map>
#include <string>
#include <vector>

#include "base/RKLibExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class RKLIB_API VXStringHelper {
 public:
  // How Compare orders two texts. The bit 0x8000 of a mode is ignored, so the
  // type has a fixed underlying type and holds any value a caller passes.
  enum ECompareMode : int {
    eCompareCollate = 0,        // the run time's locale collation (wcscoll)
    eCompareCollateNoCase = 1,  // locale collation ignoring case
    eCompareNoCase = 2,         // ordinal ignoring case
    eCompareOrdinal = 4,        // ordinal
    eCompareLogical = 8,        // the shell's logical order (StrCmpLogicalW)
    eCompareInteger = 16,       // both read as integers (_wtol)
    eCompareDouble = 32,        // both read as real numbers (_wtof, current locale)
    eCompareIgnoredBit = 0x8000
  };

  // Negative, 0 or positive. With bNumeric set, digit runs compare by their
  // value wherever they occur (IMG_9 before IMG_10) and the text between them
  // by the mode.
  static int Compare(const CString& a, const CString& b, ECompareMode mode, bool bNumeric);

  // A 32-bit hash of the text up to its first NUL; its value is stored, so
  // it must never change.
  static UINT Hash(const CString& text);

  // Cuts the text at every one of the separator characters; runs of
  // separators count as one. With bTrim each part loses white space at both
  // ends (a part that becomes empty stays).
  static void Split(const CString& text, const CString& separators, std::vector<CString>& list, bool bTrim);

  // Splits at the separator outside quotes. A doubled quote character gives
  // one quote; quote 0 disables quoting. With bEscape the quote character
  // protects only the one character after it (an escape character). Empty
  // parts are dropped unless bKeepEmpty. False only when the work failed
  // (out of memory); the list is then empty.
  static bool Tokenize(const CString& text, std::vector<CString>& list, TCHAR separator, TCHAR quote,
                       bool bKeepEmpty, bool bEscape);
  // The same with a separator text that must follow in full; an empty
  // separator text never matches.
  static bool Tokenize(const CString& text, std::vector<CString>& list, const CString& separator, TCHAR quote,
                       bool bKeepEmpty, bool bEscape);
  // The same with every character of the set a separator (an empty set
  // never splits).
  static bool TokenizeAtAny(const CString& text, std::vector<CString>& list, const CString& separators, TCHAR quote,
                            bool bKeepEmpty, bool bEscape);

  // The named parts of a path for text templates (from VXFileSystem::Tokenize):
  // "pr" the folder without drive, "p0".."pN" the folder chain from the whole
  // folder up to the drive, "d0".."dN" the folder names from the innermost
  // one, "f" name with extension, "n" name, "nd" the first digits of the
  // name, "e" the extension. With bBraces the keys are "{pr}", "{p0}"...
  // The map is emptied first.
  static void TokenizeFileName(const CString& strPath, std::map<CString, CString>& keys, bool bBraces);

  // True when every character is a letter, a decimal digit or one of the
  // extra characters; true for an empty name.
  static bool ValidateName(const std::u16string& name, const std::u16string& extra);
};

// Which ends Trim works on.
enum XStringTrim : int {
  XStringTrimLeft = 1,
  XStringTrimRight = 2,
  XStringTrimBoth = 3
};

// Removes spaces and tabs (nothing else) at the chosen ends; returns the string.
RKLIB_API std::u16string& Trim(std::u16string& s, XStringTrim mode);

// The run time's case-insensitive comparison (_wcsicmp) of the two texts.
RKLIB_API int xstring_comparenocase(const std::u16string& a, const std::u16string& b);
