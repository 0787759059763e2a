#pragma once
// Internal helpers shared by the digest classes: the byte stream a text is
// hashed as (its UTF-16LE code units) and the digit forms of digest bytes.
// Not exported.
#include <string>

#include "win32/WinString.h"
#include "win32/WinTypes.h"

namespace rklib::detail {

// Hands the text's code units to sink(const BYTE*, UINT) as little-endian
// byte pairs, low byte first, without a terminator. The bytes are written
// explicitly so the result does not depend on the machine's byte order.
template <typename Sink>
void ForEachUtf16LEChunk(const CString& text, Sink&& sink) {
  constexpr int kUnitsPerChunk = 512;
  BYTE chunk[kUnitsPerChunk * 2];
  const char16_t* units = text.GetString();
  const int count = text.GetLength();
  for (int first = 0; first < count; first += kUnitsPerChunk) {
    const int n = count - first < kUnitsPerChunk ? count - first : kUnitsPerChunk;
    for (int i = 0; i < n; ++i) {
      const char16_t u = units[first + i];
      chunk[2 * i] = static_cast<BYTE>(u & 0xFF);
      chunk[2 * i + 1] = static_cast<BYTE>(u >> 8);
    }
    sink(chunk, static_cast<UINT>(n * 2));
  }
}

// Two hexadecimal digits, always with the leading zero.
template <typename Char>
void AppendHexByte(std::basic_string<Char>& out, BYTE b, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  out.push_back(static_cast<Char>(digits[b >> 4]));
  out.push_back(static_cast<Char>(digits[b & 0x0F]));
}

template <typename Char>
void AppendDecimalByte(std::basic_string<Char>& out, BYTE b) {
  if (b >= 100) out.push_back(static_cast<Char>('0' + b / 100));
  if (b >= 10) out.push_back(static_cast<Char>('0' + b / 10 % 10));
  out.push_back(static_cast<Char>('0' + b % 10));
}

template <typename Char>
std::basic_string<Char> HexText(const BYTE* bytes, size_t count, bool upper) {
  std::basic_string<Char> out;
  out.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) AppendHexByte(out, bytes[i], upper);
  return out;
}

}  // namespace rklib::detail
