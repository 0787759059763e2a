#pragma once
// The user's locale pinned for one test, so that results never depend on
// the machine the tests run on (the time zone: testsupport::ScopedTimeZone).
#include <optional>

#include "base/VXNLS.h"
#include "testsupport/ScopedEnv.h"
#include "win32/Nls.h"

namespace nlstest {

// LC_ALL and LANG set to one locale name ("en_US.UTF-8"); the process-wide
// formatter re-reads its default formats from it, and from the restored
// environment afterwards.
class ScopedUserLocale {
 public:
  explicit ScopedUserLocale(const char* name) : m_locale(std::in_place, name) { Refresh(); }
  ~ScopedUserLocale() {
    m_locale.reset();
    Refresh();
  }
  ScopedUserLocale(const ScopedUserLocale&) = delete;
  ScopedUserLocale& operator=(const ScopedUserLocale&) = delete;

 private:
  static void Refresh() { VXNLS::Instance().Formatter().InitDefaultNumberFormats(); }
  std::optional<testsupport::ScopedUserLocale> m_locale;
};

}  // namespace nlstest
