#pragma once
// The "C" locale for parsing numbers the same way whatever the thread's
// locale. Not exported.
#include "win32/Crt.h"

namespace rklib::detail {

inline _locale_t CLocale() {
  // Created once, thread-safe; never freed, as callers may parse during shutdown.
  static const _locale_t locale = _create_locale(LC_ALL, "C");
  return locale;
}

}  // namespace rklib::detail
