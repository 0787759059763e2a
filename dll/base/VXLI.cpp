#include "base/VXLI.h"

#include "base/CLocale.h"
#include "win32/Crt.h"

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
  return _wtof_l(copy, rklib::detail::CLocale());
}
