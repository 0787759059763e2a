// C run-time time functions.
#include <ctime>

#include "win32/Crt.h"

__time64_t _time64(__time64_t* t) {
  __time64_t now = static_cast<__time64_t>(std::time(nullptr));
  if (t) *t = now;
  return now;
}
