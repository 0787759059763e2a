/*
 * Turns a bitmap header handed in by a caller into a DibLayout of sizes, masks, stride and byte
 * counts, or fails with ERROR_INVALID_PARAMETER. ValidateBitmapInfo range-checks the fields before
 * computing with them, and moves an offset past header, masks and colour table, checking each
 * against the bytes given. ValidateDib builds on it for a packed DIB, where the pixels must follow
 * the header in the same block.
 */
#include "gdi/DibCheck.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "win32/WinError.h"

namespace plat::gdi {
namespace {

constexpr DWORD kDibCheckV4Size = 108;
constexpr DWORD kDibCheckV5Size = 124;

std::optional<DibLayout> DibCheckFail() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return std::nullopt;
}

bool DibCheckMaskIsContiguous(DWORD mask) {
  // Zero must leave first: it has 32 trailing zeros, and shifting by 32 is undefined. For the
  // rest, 0x07E0 shifts to 0x3F, and 0x3F & 0x40 is 0; 0x05 & 0x06 is 4, so a mask with a gap
  // fails.
  if (mask == 0) return false;
  DWORD shifted = mask >> std::countr_zero(mask);
  return (shifted & (shifted + 1)) == 0;
}

}  // namespace

std::optional<DibLayout> ValidateBitmapInfo(const BITMAPINFO* bmi, size_t headerBytes) {
  if (!bmi || headerBytes < sizeof(BITMAPINFOHEADER)) return DibCheckFail();
  // Read through memcpy: a packed DIB from a file or the clipboard need not be aligned.
  BITMAPINFOHEADER h;
  std::memcpy(&h, bmi, sizeof h);
  if (h.biSize != sizeof(BITMAPINFOHEADER) && h.biSize != kDibCheckV4Size && h.biSize != kDibCheckV5Size) {
    return DibCheckFail();
  }
  // Keeps headerBytes - offset below from wrapping, as both are unsigned.
  if (h.biSize > headerBytes) return DibCheckFail();
  if (h.biWidth <= 0 || h.biWidth > kMaxDibSide) return DibCheckFail();
  // The lower bound also makes the negation of a top-down height below fit.
  if (h.biHeight == 0 || h.biHeight < -kMaxDibSide || h.biHeight > kMaxDibSide) return DibCheckFail();
  if (h.biPlanes != 1) return DibCheckFail();
  switch (h.biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return DibCheckFail();
  }
  DibLayout layout;
  layout.width = h.biWidth;
  layout.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  layout.topDown = h.biHeight < 0;
  layout.bitCount = h.biBitCount;
  layout.compression = h.biCompression;
  size_t offset = h.biSize;
  if (h.biCompression == BI_BITFIELDS) {
    if (h.biBitCount != 16 && h.biBitCount != 32) return DibCheckFail();
    // The longer headers hold their masks at this same offset, inside biSize, so for them the
    // offset does not move.
    const BYTE* maskAt = reinterpret_cast<const BYTE*>(bmi) + sizeof(BITMAPINFOHEADER);
    if (h.biSize == sizeof(BITMAPINFOHEADER)) {
      // The three masks follow the short header.
      if (headerBytes - offset < sizeof layout.masks) return DibCheckFail();
      offset += sizeof layout.masks;
    }
    std::memcpy(layout.masks, maskAt, sizeof layout.masks);
    const DWORD usable = h.biBitCount == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    for (DWORD mask : layout.masks) {
      if (!DibCheckMaskIsContiguous(mask) || (mask & ~usable)) return DibCheckFail();
    }
    if ((layout.masks[0] & layout.masks[1]) || (layout.masks[0] & layout.masks[2]) ||
        (layout.masks[1] & layout.masks[2])) {
      return DibCheckFail();
    }
  } else if (h.biCompression == BI_RGB) {
    if (h.biBitCount == 16) {
      layout.masks[0] = 0x7C00, layout.masks[1] = 0x03E0, layout.masks[2] = 0x001F;
    } else if (h.biBitCount >= 24) {
      layout.masks[0] = 0xFF0000, layout.masks[1] = 0x00FF00, layout.masks[2] = 0x0000FF;
    }
  } else {
    // Run-length and embedded JPEG or PNG bits are not drawn here.
    return DibCheckFail();
  }
  if (h.biBitCount <= 8) {
    const DWORD most = 1u << h.biBitCount;
    if (h.biClrUsed > most) return DibCheckFail();
    layout.colors = h.biClrUsed ? h.biClrUsed : most;
  } else {
    if (h.biClrUsed > 256) return DibCheckFail();
    layout.colors = 0;  // an optional table at these depths is skipped, not used
  }
  const size_t tableBytes = static_cast<size_t>(h.biBitCount <= 8 ? layout.colors : h.biClrUsed) * sizeof(RGBQUAD);
  if (headerBytes - offset < tableBytes) return DibCheckFail();
  offset += tableBytes;
  layout.headerBytes = offset;
  // Rows are padded to 4 bytes: 3 pixels of 24 bits give (72 + 31) / 32 = 3 units, or 12 bytes.
  layout.stride = ((static_cast<size_t>(layout.width) * h.biBitCount + 31) / 32) * 4;
  layout.imageBytes = layout.stride * static_cast<size_t>(layout.height);
  if (layout.imageBytes > kMaxDibImageBytes) return DibCheckFail();
  return layout;
}

std::optional<DibLayout> ValidateDib(const void* packed, size_t bytes) {
  auto layout = ValidateBitmapInfo(static_cast<const BITMAPINFO*>(packed), bytes);
  if (!layout) return layout;
  // The header was found to fit in bytes, so this subtraction cannot wrap.
  if (bytes - layout->headerBytes < layout->imageBytes) return DibCheckFail();
  return layout;
}

}  // namespace plat::gdi
