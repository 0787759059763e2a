#pragma once
// Test helpers that change process state for one test and put it back.
#include <cstdlib>
#include <optional>
#include <string>

#include "win32/Crt.h"

namespace testsupport {

// Sets (or, with a null value, removes) an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (m_old)
      setenv(m_name.c_str(), m_old->c_str(), 1);
    else
      unsetenv(m_name.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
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

}  // namespace testsupport
