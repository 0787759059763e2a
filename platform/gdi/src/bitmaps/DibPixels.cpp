#include "bitmaps/DibPixels.h"

#include <bit>

namespace plat::gdi {
namespace {

uint32_t DibPixelsFromQuad(const RGBQUAD& q) {
  return static_cast<uint32_t>(q.rgbBlue) | (static_cast<uint32_t>(q.rgbGreen) << 8) |
         (static_cast<uint32_t>(q.rgbRed) << 16);
}

// A masked field scaled to 8 bits (the masks were checked: contiguous, non-zero).
BYTE DibPixelsField(uint32_t value, uint32_t mask) {
  int shift = std::countr_zero(mask);
  int width = std::popcount(mask);
  uint32_t v = (value & mask) >> shift;
  if (width >= 8) return static_cast<BYTE>(v >> (width - 8));
  // Repeat the high bits into the low ones, so the largest value gives 255.
  uint32_t out = 0;
  for (int filled = 0; filled < 8; filled += width) out = (out << width) | v;
  int total = ((8 + width - 1) / width) * width;
  return static_cast<BYTE>(out >> (total - 8));
}

}  // namespace

void DecodeDibRow(const DibLayout& layout, const RGBQUAD* colors, const BYTE* row, int count, uint32_t* out) {
  switch (layout.bitCount) {
    case 1:
    case 4:
    case 8: {
      const int bpp = layout.bitCount;
      const int perByte = 8 / bpp;
      const unsigned mask = (1u << bpp) - 1;
      for (int x = 0; x < count; ++x) {
        unsigned index = (row[x / perByte] >> ((perByte - 1 - x % perByte) * bpp)) & mask;
        // An index past a short table takes the first colour rather than reading past it.
        out[x] = index < layout.colors ? DibPixelsFromQuad(colors[index]) : (layout.colors ? DibPixelsFromQuad(colors[0]) : 0);
      }
      break;
    }
    case 16:
      for (int x = 0; x < count; ++x) {
        uint32_t v = static_cast<uint32_t>(row[2 * x]) | (static_cast<uint32_t>(row[2 * x + 1]) << 8);
        out[x] = static_cast<uint32_t>(DibPixelsField(v, layout.masks[2])) |
                 (static_cast<uint32_t>(DibPixelsField(v, layout.masks[1])) << 8) |
                 (static_cast<uint32_t>(DibPixelsField(v, layout.masks[0])) << 16);
      }
      break;
    case 24:
      for (int x = 0; x < count; ++x) {
        const BYTE* p = row + 3 * x;
        out[x] = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
      }
      break;
    case 32:
      if (layout.compression == BI_RGB) {
        for (int x = 0; x < count; ++x) {
          const BYTE* p = row + 4 * x;
          out[x] = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                   (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
        }
      } else {
        for (int x = 0; x < count; ++x) {
          const BYTE* p = row + 4 * x;
          uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                       (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
          out[x] = static_cast<uint32_t>(DibPixelsField(v, layout.masks[2])) |
                   (static_cast<uint32_t>(DibPixelsField(v, layout.masks[1])) << 8) |
                   (static_cast<uint32_t>(DibPixelsField(v, layout.masks[0])) << 16);
        }
      }
      break;
    default:
      break;
  }
}

void EncodeDibRow(const DibLayout& layout, const RGBQUAD* colors, const uint32_t* in, int count, BYTE* row) {
  switch (layout.bitCount) {
    case 8: {
      uint32_t lastPixel = 0;
      BYTE lastIndex = 0;
      bool haveLast = false;
      for (int x = 0; x < count; ++x) {
        uint32_t px = in[x] & 0xFFFFFF;
        if (!haveLast || px != lastPixel) {
          int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
          int best = 0;
          int bestDistance = 1 << 30;
          for (DWORD i = 0; i < layout.colors && bestDistance; ++i) {
            int dr = r - colors[i].rgbRed, dg = g - colors[i].rgbGreen, db = b - colors[i].rgbBlue;
            int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {
              bestDistance = distance;
              best = static_cast<int>(i);
            }
          }
          lastPixel = px;
          lastIndex = static_cast<BYTE>(best);
          haveLast = true;
        }
        row[x] = lastIndex;
      }
      break;
    }
    case 24:
      for (int x = 0; x < count; ++x) {
        row[3 * x] = static_cast<BYTE>(in[x]);
        row[3 * x + 1] = static_cast<BYTE>(in[x] >> 8);
        row[3 * x + 2] = static_cast<BYTE>(in[x] >> 16);
      }
      break;
    case 32:
      for (int x = 0; x < count; ++x) {
        row[4 * x] = static_cast<BYTE>(in[x]);
        row[4 * x + 1] = static_cast<BYTE>(in[x] >> 8);
        row[4 * x + 2] = static_cast<BYTE>(in[x] >> 16);
        row[4 * x + 3] = static_cast<BYTE>(in[x] >> 24);
      }
      break;
    default:
      break;
  }
}

}  // namespace plat::gdi
