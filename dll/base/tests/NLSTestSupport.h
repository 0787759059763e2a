#pragma once
// Locale numbers and dates of the NLS tests, and the user's locale pinned
// for one test, so that results never depend on the machine the tests run
// on (the time zone: testsupport::ScopedTimeZone).
#include <optional>

#include "base/VXNLS.h"
#include "testsupport/ScopedEnv.h"
#include "win32/Nls.h"
#include "win32/OleDateTime.h"

namespace nlstest {

// The locales the tests format in.
constexpr LCID kEnUS = 1033;
constexpr LCID kDeDE = 1031;
constexpr LCID kEnGB = 2057;
constexpr LCID kFrFR = 1036;

// A date of status invalid, and one of status null.
inline COleDateTime Invalid() {
  COleDateTime dt;
  dt.SetStatus(COleDateTime::invalid);
  return dt;
}

inline COleDateTime Null() {
  COleDateTime dt;
  dt.SetStatus(COleDateTime::null);
  return dt;
}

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
