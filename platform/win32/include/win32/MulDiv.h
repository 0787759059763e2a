#pragma once
// MulDiv: number x numerator / denominator in 64 bits, rounded half away
// from zero; -1 when the denominator is 0 or the result does not fit in
// 32 bits, as on Windows.
#include <cstdint>
#include <cstdlib>

#include "win32/WinTypes.h"

inline int MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  const int64_t product = static_cast<int64_t>(nNumber) * nNumerator;
  const int64_t magnitude = (std::llabs(product) + std::llabs(static_cast<int64_t>(nDenominator)) / 2) /
                            std::llabs(static_cast<int64_t>(nDenominator));
  const int64_t result = (product < 0) != (nDenominator < 0) ? -magnitude : magnitude;
  if (result > INT32_MAX || result < INT32_MIN) return -1;
  return static_cast<int>(result);
}
