#pragma once
// Rows of device-independent bitmaps to and from 32-bit pixels (0xAARRGGBB,
// the bytes blue, green, red, alpha in memory).
#include <cstdint>

#include "gdi/DibCheck.h"
#include "gdi/DibRows.h"

namespace plat::gdi {

// Row y counted from the top of the picture.
inline const BYTE* DibRowAt(const BYTE* bits, const DibLayout& layout, int y) {
  int stored = layout.topDown ? y : layout.height - 1 - y;
  return bits + static_cast<size_t>(stored) * layout.stride;
}
inline BYTE* DibRowAt(BYTE* bits, const DibLayout& layout, int y) {
  return const_cast<BYTE*>(DibRowAt(static_cast<const BYTE*>(bits), layout, y));
}

// count pixels of a row at any checked layout. The alpha byte of 32-bit
// BI_RGB rows is kept; every other layout gives alpha 0, as GDI does.
void DecodeDibRow(const DibLayout& layout, const RGBQUAD* colors, const BYTE* row, int count, uint32_t* out);
// count pixels into a row of 8 (nearest colour of the table), 24 or 32 bits.
void EncodeDibRow(const DibLayout& layout, const RGBQUAD* colors, const uint32_t* in, int count, BYTE* row);

}  // namespace plat::gdi

namespace plat::gdi {
// The colour table of a checked header: it follows the header and masks.
inline const RGBQUAD* ColorTableOf(const BITMAPINFO* bmi, const DibLayout& layout) {
  return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(bmi) + layout.headerBytes -
                                          layout.colors * sizeof(RGBQUAD));
}
}  // namespace plat::gdi
