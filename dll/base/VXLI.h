#pragma once
// Numbers as text independently of the user's locale: formatted and parsed
// in the invariant "C" locale, for values written to files, settings and
// other programs.
#include "base/RKLibExport.h"
#include "win32/Format.h"
#include "win32/WinString.h"

class RKLIB_API VXLI {
 public:
  // printf-style, as CString::Format, with a dot as decimal separator and no
  // grouping whatever the run time's locale.
  template <typename... Args>
  static CString Format(LPCTSTR pszFormat, const Args&... args) {
    using plat::fmt::MakeArg;
    const plat::fmt::Arg list[sizeof...(Args) + 1] = {MakeArg(args)..., plat::fmt::Arg{}};
    return FormatArgs(pszFormat, list, sizeof...(Args));
  }

  // The text read as a real number in the "C" locale, a comma taken as the
  // decimal separator: "1,5" and "1.5" give 1.5. When the text also holds a
  // dot, its commas are grouping and are dropped ("1,234.5" gives 1234.5).
  // 0 for text that does not start with a number.
  static double StringToDouble(const CString& text);

 private:
  static CString FormatArgs(LPCTSTR pszFormat, const plat::fmt::Arg* args, size_t count);
};
