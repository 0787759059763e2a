#pragma once
#include "win32/SystemTime.h"

namespace testsupport {

// A SYSTEMTIME from its fields (the day of the week left 0).
inline SYSTEMTIME SystemTimeOf(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0) {
  SYSTEMTIME st{};
  st.wYear = y;
  st.wMonth = mo;
  st.wDay = d;
  st.wHour = h;
  st.wMinute = mi;
  st.wSecond = s;
  st.wMilliseconds = ms;
  return st;
}

}  // namespace testsupport
