#pragma once
// Text helpers of the base tests.
#include <string>

namespace texttest {

// UTF-16 text as ASCII, '?' for everything else: enough for the paths and
// log lines the tests compare.
inline std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

}  // namespace texttest
