#pragma once
// Test helpers that change process state for one test and put it back.
#include <sys/resource.h>
#include <time.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/SetEnv.h"
#include "win32/Crt.h"
#include "win32/Nls.h"
#include "win32/TimeZone.h"

namespace testsupport {

// Sets (or, with a null value, removes) an environment variable for one
// scope, while other threads may read the environment (SetEnv.h). The
// computer's zone reads TZ, and the user's locale its variables, only when
// told, so a TZ or a locale variable set here tells them.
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
    if (m_name == "LANG" || m_name == "LANGUAGE" || m_name.rfind("LC_", 0) == 0) plat::ResetUserLocaleForTesting();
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

// Sets the locale variables for one scope as given ({"LC_TIME",
// "de_DE.UTF-8"}), every other one of them unset, so that what a test
// reads never depends on the machine's.
class ScopedLocaleVariables {
 public:
  explicit ScopedLocaleVariables(std::initializer_list<std::pair<const char*, const char*>> given) {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_COLLATE", "LC_MONETARY",
                             "LC_MESSAGES", "LANG", "LANGUAGE"}) {
      const char* value = nullptr;
      for (const auto& [variable, text] : given)
        if (std::strcmp(variable, name) == 0) value = text;
      m_variables.push_back(std::make_unique<ScopedEnv>(name, value));
    }
  }
  ~ScopedLocaleVariables() {
    while (!m_variables.empty()) m_variables.pop_back();
  }
  ScopedLocaleVariables(const ScopedLocaleVariables&) = delete;
  ScopedLocaleVariables& operator=(const ScopedLocaleVariables&) = delete;

 private:
  std::vector<std::unique_ptr<ScopedEnv>> m_variables;
};

}  // namespace testsupport
