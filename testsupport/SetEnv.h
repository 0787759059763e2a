#pragma once
// Environment variables set while other threads may read the environment.
//
// The C library's setenv grows its array of variables with realloc when it
// adds a name, which moves and frees the array another thread's getenv may
// be walking at that moment (an engine's worker threads read the locale's
// variables as they start, and a test sets the variables its GUI or its
// message boxes read after its engine runs). SetEnv never frees an array:
// a name the environment has is replaced in its slot, which setenv does in
// place; a new name goes into a new array of our own, a copy with it added,
// and the array before it is kept. Only the test's own thread calls it.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

inline void SetEnv(const char* name, const char* value) {
  if (::getenv(name)) {
    ::setenv(name, value, 1);
    return;
  }
  // Kept for the life of the process, each array and each entry made for
  // one (an unsetenv or a setenv drops an entry from the array it is in):
  // a getenv may still walk any of them.
  static auto* arrays = new std::vector<std::vector<char*>*>;
  static auto* entries = new std::vector<char*>;
  auto* array = new std::vector<char*>;
  for (char** entry = environ; entry && *entry; ++entry) array->push_back(*entry);
  entries->push_back(::strdup((std::string(name) + "=" + value).c_str()));
  array->push_back(entries->back());
  array->push_back(nullptr);
  arrays->push_back(array);
  // Filled before it is seen: a getenv that finds it reads it whole.
  __atomic_store_n(&environ, array->data(), __ATOMIC_RELEASE);
}

}  // namespace testsupport
