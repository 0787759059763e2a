#pragma once
// Internal to the base library: the Blowfish block cipher (16 rounds, the
// standard initial tables and key schedule) on a block's two 32-bit halves.
// How bytes map to the halves is the caller's business.
#include <cstddef>
#include <cstdint>

namespace rk::detail {

class Blowfish {
 public:
  // The standard key schedule over 1 to 72 key bytes, taken cyclically.
  Blowfish(const uint8_t* key, size_t length);

  void Encipher(uint32_t& left, uint32_t& right) const;
  void Decipher(uint32_t& left, uint32_t& right) const;

 private:
  uint32_t F(uint32_t x) const {
    return ((m_s[0][x >> 24] + m_s[1][(x >> 16) & 0xFF]) ^ m_s[2][(x >> 8) & 0xFF]) + m_s[3][x & 0xFF];
  }

  uint32_t m_p[18];
  uint32_t m_s[4][256];
};

}  // namespace rk::detail
