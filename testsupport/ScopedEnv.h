#pragma once
// Test helpers that change process state for one test and put it back.
#include <sys/resource.h>
#include <time.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

#include "testsupport/SetEnv.h"
#include "win32/Crt.h"
#include "win32/Nls.h"
#include "win32/TimeZone.h"

namespace testsupport {

// Sets (or, with a null value, removes) an environment variable for one
// scope, while other threads may read the environment (SetEnv.h). The
// computer's zone reads TZ only when told, so a TZ set here tells it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value)
      SetEnv(name, value);
    else
      unsetenv(name);
    Changed();
  }
  ~ScopedEnv() {
    if (m_old)
      SetEnv(m_name.c_str(), m_old->c_str());
    else
      unsetenv(m_name.c_str());
    Changed();
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Changed() const {
    if (m_name == "TZ") ResetComputerZone();
  }
  std::string m_name;
  std::optional<std::string> m_old;
};

// Sets the C run time's locale for one scope (none given: only restores) and
// puts the "C" locale back, in which every test starts.
class CrtLocaleGuard {
 public:
  CrtLocaleGuard() = default;
  explicit CrtLocaleGuard(const char16_t* name) : m_ok(_wsetlocale(LC_ALL, name) != nullptr) {}
  ~CrtLocaleGuard() { _wsetlocale(LC_ALL, u"C"); }
  CrtLocaleGuard(const CrtLocaleGuard&) = delete;
  CrtLocaleGuard& operator=(const CrtLocaleGuard&) = delete;
  bool ok() const { return m_ok; }

 private:
  bool m_ok = true;
};

// Sets the C library's time zone (TZ, e.g. "Europe/Berlin") for one scope,
// so that tests never depend on the machine's zone.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) : m_env(std::in_place, "TZ", zone) { tzset(); }
  ~ScopedTimeZone() {
    m_env.reset();
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<ScopedEnv> m_env;
};

// Sets the user's locale (LC_ALL and LANG, e.g. "de_DE.UTF-8") for one
// scope, so that LOCALE_USER_DEFAULT never depends on the machine's locale.
class ScopedUserLocale {
 public:
  explicit ScopedUserLocale(const char* name)
      : m_all(std::in_place, "LC_ALL", name), m_lang(std::in_place, "LANG", name) {
    plat::ResetUserLocaleForTesting();
  }
  ~ScopedUserLocale() {
    m_all.reset();
    m_lang.reset();
    plat::ResetUserLocaleForTesting();
  }
  ScopedUserLocale(const ScopedUserLocale&) = delete;
  ScopedUserLocale& operator=(const ScopedUserLocale&) = delete;

 private:
  std::optional<ScopedEnv> m_all;
  std::optional<ScopedEnv> m_lang;
};

}  // namespace testsupport
