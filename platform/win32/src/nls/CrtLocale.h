#pragma once
// Internal: the C run time's locale objects shared by the string, number and
// formatting functions. Not installed with the public headers.
#include <memory>
#include <string>

#include "win32/Crt.h"

struct __crt_locale {
  std::u16string name;        // as _wsetlocale reports it ("C", "de-DE", ...)
  std::string icuLocale;      // ICU locale id; empty for the "C" locale
  std::u16string localeName;  // the name the NLS functions take ("de-DE"); empty for the "C" locale
  char16_t decimalPoint = u'.';
  char16_t thousandsSep = 0;  // 0 in the "C" locale
};

namespace plat::detail {
// The process locale in force (set by _wsetlocale), never null.
std::shared_ptr<const __crt_locale> CurrentCrtLocale();
// The invariant "C" locale, never null, never freed.
const __crt_locale* CLocale();
}  // namespace plat::detail
