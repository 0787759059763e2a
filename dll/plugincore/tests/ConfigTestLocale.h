#pragma once
// The run time's locale for one test, put back afterwards: format records
// order their tags in the current locale's collation.
#include <string>

#include "win32/Crt.h"

namespace configtest {

class ScopedCrtLocale {
 public:
  explicit ScopedCrtLocale(const char16_t* locale) {
    const char16_t* old = _wsetlocale(LC_ALL, nullptr);
    m_old = old ? old : u"C";
    m_ok = _wsetlocale(LC_ALL, locale) != nullptr;
  }
  ~ScopedCrtLocale() { _wsetlocale(LC_ALL, m_old.c_str()); }
  ScopedCrtLocale(const ScopedCrtLocale&) = delete;
  ScopedCrtLocale& operator=(const ScopedCrtLocale&) = delete;
  bool ok() const { return m_ok; }

 private:
  std::u16string m_old;
  bool m_ok = false;
};

}  // namespace configtest
