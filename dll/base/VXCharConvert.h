#pragma once
// UTF-16 <-> UTF-8 conversions for everything the system writes as UTF-8,
// and number parsing that ignores the user's locale. Every conversion takes
// its input up to the first NUL.
#include <string>

#include "base/RKLibExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class RKLIB_API VXCharConvert {
 public:
  virtual ~VXCharConvert();

  // UTF-16 text to UTF-8.
  static std::string ToUTF8(const char16_t* text);
  static std::string ToUTF8(const CString& text);
  static std::string ToUTF8(const std::u16string& text);
  // 8-bit text in the ANSI code page to UTF-8.
  static std::string ToUTF8(const char* text);
  static std::string ToUTF8(const std::string& text);
  static std::string ToUTF8(const CStringA& text);

  // UTF-8 to UTF-16; broken sequences become U+FFFD.
  static std::u16string UTF8ToUnicode(const char* text);
  static std::u16string UTF8ToUnicode(const std::string& text);
  static void UTF8ToUnicode(const char* text, CString& out);
  static void UTF8ToUnicode(const std::string& text, CString& out);

  // Parsed in the "C" locale whatever the user's: leading white space, a
  // sign, digits; 0 when the text does not start with a number. Integers
  // beyond 32 bits clamp to LONG_MAX / LONG_MIN.
  static LONG StringToLong(const char16_t* text);
  static double StringToFloat(const char16_t* text);
};
