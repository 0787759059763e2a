#include "base/VXLI.h"

#include "win32/Crt.h"

namespace {
_locale_t CLocale() {
  // Created once, thread-safe; never freed, as callers may parse during shutdown.
  static const _locale_t locale = _create_locale(LC_ALL, "C");
  return locale;
}
}  // namespace

CString VXLI::FormatArgs(LPCTSTR pszFormat, const plat::fmt::Arg* args, size_t count) {
  return CString(plat::fmt::FormatW(pszFormat, args, count, u'.'));
}

double VXLI::StringToDouble(const CString& text) {
  CString copy(text);
  // A comma is read as the decimal separator ("1,5"); next to a dot it can
  // only be grouping ("1,234.5"), and reading it as a decimal separator
  // would give 1.234.
  if (copy.Find(u'.') >= 0)
    copy.Remove(u',');
  else
    copy.Replace(u',', u'.');
  return _wtof_l(copy, CLocale());
}
