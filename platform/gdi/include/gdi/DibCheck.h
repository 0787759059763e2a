#pragma once
// Checks of device-independent bitmaps handed in from outside (files, the
// clipboard, callers' headers) before any of their bytes is used.
#include <cstddef>
#include <optional>

#include "gdi/GdiExport.h"
#include "win32/Gdi.h"

namespace plat::gdi {

// What a checked header says, with every size computed in 64 bits.
struct DibLayout {
  LONG width = 0;
  LONG height = 0;  // rows, always positive
  bool topDown = false;
  WORD bitCount = 0;
  DWORD compression = BI_RGB;
  DWORD masks[3] = {0, 0, 0};  // red, green, blue for BI_BITFIELDS (else the BI_RGB defaults at 16 and 32 bits)
  DWORD colors = 0;            // entries in the colour table
  size_t headerBytes = 0;      // header, masks and colour table: where the bits start in a packed DIB
  size_t stride = 0;           // bytes a row, padded to 4
  size_t imageBytes = 0;       // stride * height
};

// The largest picture accepted: rows and columns each, and bytes of bits.
constexpr LONG kMaxDibSide = 1 << 20;
constexpr size_t kMaxDibImageBytes = size_t{1} << 31;

// A header of BITMAPINFOHEADER, BITMAPV4HEADER or BITMAPV5HEADER size,
// a width of 1 or more, a height other than 0 (negative: top-down rows), one
// plane, 1, 4, 8, 16, 24 or 32 bits, BI_RGB or BI_BITFIELDS (16 and 32 bits,
// contiguous masks that do not overlap), at most 2^bits colours in the table
// (at most 256 at any depth); headerBytes is how many bytes may be read at
// bmi (SIZE_MAX where the caller cannot tell), and header, masks and colour
// table must lie inside them. Failure: nullopt with ERROR_INVALID_PARAMETER.
GDIP_API std::optional<DibLayout> ValidateBitmapInfo(const BITMAPINFO* bmi, size_t headerBytes);
// A packed DIB (header, masks, colour table, bits) of the given size: its
// header as above, and all its bits inside the bytes.
GDIP_API std::optional<DibLayout> ValidateDib(const void* packed, size_t bytes);

}  // namespace plat::gdi
