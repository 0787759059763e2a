#include "bitmaps/DibPixels.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__) && defined(__GNUC__)
// Sixteen 24-bit pixels a round through byte shuffles (four a shuffle), where
// the processor has them: a drawn thumbnail's rows are most of a paint.
// alpha is laid over every pixel's fourth byte.
__attribute__((target("ssse3"))) int DibPixelsShuffle24(const BYTE* row, int count, uint32_t* out, uint32_t alpha) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i over = _mm_set1_epi32(static_cast<int>(alpha));
  int x = 0;
  // Each load reads 16 bytes of which 12 are used: the last round stops
  // four bytes short of the row's end.
  for (; x + 16 <= count - 2; x += 16) {
    const BYTE* p = row + 3 * x;
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 24));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 36));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(_mm_shuffle_epi8(a, spread), over));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4), _mm_or_si128(_mm_shuffle_epi8(b, spread), over));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 8), _mm_or_si128(_mm_shuffle_epi8(c, spread), over));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 12), _mm_or_si128(_mm_shuffle_epi8(d, spread), over));
  }
  return x;
}

// The same, thirty-two pixels a round, eight a shuffle of two lanes (each
// lane's sixteen bytes loaded twelve bytes after the one before).
__attribute__((target("avx2"))) inline __m256i DibPixelsEight24(const BYTE* p, __m256i spread, __m256i over) {
  const __m256i lanes =
      _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
  return _mm256_or_si256(_mm256_shuffle_epi8(lanes, spread), over);
}

__attribute__((target("avx2"))) int DibPixelsShuffle24Wide(const BYTE* row, int count, uint32_t* out,
                                                            uint32_t alpha) {
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4, 5,
                                          -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m256i over = _mm256_set1_epi32(static_cast<int>(alpha));
  int x = 0;
  // As above, the last load of a round ends four bytes past its last pixel.
  for (; x + 32 <= count - 2; x += 32) {
    const BYTE* p = row + 3 * x;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), DibPixelsEight24(p, spread, over));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x + 8), DibPixelsEight24(p + 24, spread, over));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x + 16), DibPixelsEight24(p + 48, spread, over));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x + 24), DibPixelsEight24(p + 72, spread, over));
  }
  return x;
}

const bool kDibPixelsShuffles = __builtin_cpu_supports("ssse3");
const bool kDibPixelsWideShuffles = __builtin_cpu_supports("avx2");
#endif

// count 24-bit pixels with alpha laid over their fourth bytes.
void DibPixels24(const BYTE* row, int count, uint32_t* out, uint32_t alpha) {
  int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  if (kDibPixelsWideShuffles) x = DibPixelsShuffle24Wide(row, count, out, alpha);
  if (kDibPixelsShuffles) x += DibPixelsShuffle24(row + 3 * x, count - x, out + x, alpha);
#endif
  // Four pixels are twelve bytes: three 32-bit reads and a few shifts
  // give them, where a read of every byte costs a drawn thumbnail most
  // of its time.
  if constexpr (std::endian::native == std::endian::little) {
    for (; x + 4 <= count; x += 4) {
      uint32_t w0, w1, w2;
      std::memcpy(&w0, row + 3 * x, 4);
      std::memcpy(&w1, row + 3 * x + 4, 4);
      std::memcpy(&w2, row + 3 * x + 8, 4);
      out[x] = (w0 & 0xFFFFFFu) | alpha;
      out[x + 1] = ((w0 >> 24 | w1 << 8) & 0xFFFFFFu) | alpha;
      out[x + 2] = ((w1 >> 16 | w2 << 16) & 0xFFFFFFu) | alpha;
      out[x + 3] = (w2 >> 8) | alpha;
    }
  }
  for (; x < count; ++x) {
    const BYTE* p = row + 3 * x;
    out[x] = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
             alpha;
  }
}

}  // namespace

void DecodeOpaqueDib24Row(const BYTE* row, int count, uint32_t* out) { DibPixels24(row, count, out, 0xFF000000u); }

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
      DibPixels24(row, count, out, 0);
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
