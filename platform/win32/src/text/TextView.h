#pragma once
// Inside the layer: a NUL-terminated text as a view, empty for null, as the
// Win32 and run-time entry points take their text.
#include <string_view>

namespace plat::detail {

template <typename X>
std::basic_string_view<X> View(const X* s) {
  return s ? std::basic_string_view<X>(s) : std::basic_string_view<X>();
}

}  // namespace plat::detail
