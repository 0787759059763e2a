#pragma once
// Internal helpers on UTF-16 code units and stored strings, shared by the
// stream, file and XML sources. Not exported.
#include <string>

namespace rklib::detail {

inline bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A stored string ends at its first NUL, whatever its stored length says.
inline std::u16string CutAtNul(std::u16string s) {
  const size_t nul = s.find(u'\0');
  if (nul != std::u16string::npos) s.resize(nul);
  return s;
}

inline std::string CutAtNul(std::string s) {
  const size_t nul = s.find('\0');
  if (nul != std::string::npos) s.resize(nul);
  return s;
}

}  // namespace rklib::detail
