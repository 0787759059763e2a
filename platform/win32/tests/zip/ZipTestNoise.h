#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace ziptest {

// Bytes that deflate does not shrink away, so damage to them is noticed.
inline std::string Noise(size_t size, uint32_t seed) {
  std::string out(size, '\0');
  for (char& c : out) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return out;
}

}  // namespace ziptest
