#pragma once
// Inside the layer: narrow text lower-cased byte by byte by the C library's
// tolower (ASCII letters only in the "C" locale), for keys compared that way.
#include <cctype>
#include <string>

namespace plat::detail {

inline std::string LowerNarrow(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace plat::detail
