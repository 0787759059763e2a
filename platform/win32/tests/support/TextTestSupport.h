#pragma once
// UTF-16 text made readable in test messages and comparisons.
#include <string>
#include <string_view>

#include "win32/TextConv.h"

namespace texttest {

// The text a returned pointer leads to, "(null)" for none, so that a null
// result compares and prints instead of crashing the test.
inline std::u16string TextOrNull(const char16_t* s) { return s ? s : u"(null)"; }

inline std::string U8(std::u16string_view s) { return plat::ToUtf8(s); }
inline std::string U8(const char16_t* s) { return plat::ToUtf8(TextOrNull(s)); }

}  // namespace texttest
