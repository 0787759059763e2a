// CBitVector: a set's members as ascending ids (see BitVector.h), in one
// read of its words. A processor with the 512-bit instructions writes a
// block of one-bit words, or a word of several bits, in one step; one with
// 256-bit registers steps over a thin set's empty blocks four words at a
// time; any other goes word by word. Every route gives the same ids, and
// ors the set's words into a second set's storage when asked, at the words
// it reads anyway: a set gathered from many without reading each twice.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <vector>

#include "base/BitVector.h"

namespace {

// Word k of the set (eight bytes, bit 0 first).
uint64_t BitVectorIdsWord(const BYTE* list, size_t k) {
  uint64_t word;
  std::memcpy(&word, list + k * 8, 8);
  return word;
}

// The set's bytes [at, at + bytes) or-ed into the same place of into (if any).
inline void BitVectorIdsOrInto(BYTE* into, const BYTE* list, size_t at, size_t bytes) {
  if (!into) return;
  for (size_t b = 0; b < bytes; b += 4) {
    uint32_t mine, theirs;
    std::memcpy(&mine, list + at + b, 4);
    std::memcpy(&theirs, into + at + b, 4);
    theirs |= mine;
    std::memcpy(into + at + b, &theirs, 4);
  }
}

// The ids of one word's bits into ids from n on, never beyond count.
inline void BitVectorIdsWriteWord(uint64_t word, UINT base, size_t count, UINT* ids, size_t& n) {
  for (; word != 0 && n < count; word &= word - 1) ids[n++] = base + static_cast<UINT>(__builtin_ctzll(word));
}

// Words [from, to) of the set, empty 32-byte blocks stepped over (a day's
// few files in a long set leave many), until count ids are written; the
// blocks with members or-ed into into (if any).
void BitVectorIdsWriteWords(const BYTE* list, size_t from, size_t to, size_t count, UINT* ids, size_t& n, BYTE* into) {
  size_t k = from;
  for (; k + 4 <= to && n < count; k += 4) {
    const uint64_t a = BitVectorIdsWord(list, k), b = BitVectorIdsWord(list, k + 1), c = BitVectorIdsWord(list, k + 2),
                   d = BitVectorIdsWord(list, k + 3);
    if ((a | b | c | d) == 0) continue;
    BitVectorIdsOrInto(into, list, k * 8, 32);
    const UINT base = static_cast<UINT>(k * 64);
    BitVectorIdsWriteWord(a, base, count, ids, n);
    BitVectorIdsWriteWord(b, base + 64, count, ids, n);
    BitVectorIdsWriteWord(c, base + 128, count, ids, n);
    BitVectorIdsWriteWord(d, base + 192, count, ids, n);
  }
  for (; k < to && n < count; ++k) {
    BitVectorIdsOrInto(into, list, k * 8, 8);
    BitVectorIdsWriteWord(BitVectorIdsWord(list, k), static_cast<UINT>(k * 64), count, ids, n);
  }
}

// The storage's last four bytes, past its whole words.
void BitVectorIdsWriteTail(const BYTE* list, size_t bytes, size_t count, UINT* ids, size_t& n, BYTE* into) {
  const size_t words = bytes / 8;
  if (words * 8 >= bytes || n >= count) return;
  BitVectorIdsOrInto(into, list, words * 8, 4);
  uint32_t last;
  std::memcpy(&last, list + words * 8, 4);
  BitVectorIdsWriteWord(last, static_cast<UINT>(words * 64), count, ids, n);
}

// ids has room for count; the walk ends at the count's last member (the
// words after it are empty: none is or-ed into into). The number written.
size_t BitVectorIdsWriteIdsPlain(const BYTE* list, size_t bytes, size_t count, UINT* ids, BYTE* into) {
  size_t n = 0;
  BitVectorIdsWriteWords(list, 0, bytes / 8, count, ids, n, into);
  BitVectorIdsWriteTail(list, bytes, count, ids, n, into);
  return n;
}

// The same four words at a time with 256-bit registers, for a set thinner
// than one member in two words (a day's files spread over the year's ids):
// a block without a member costs one test, and of the others only the
// words that hold members are read again.
[[gnu::target("avx2,bmi,popcnt")]] size_t BitVectorIdsWriteIdsHalf(const BYTE* list, size_t bytes, size_t count,
                                                                       UINT* ids, BYTE* into) {
  const size_t words = bytes / 8;
  const __m256i zero = _mm256_setzero_si256();
  size_t n = 0, k = 0;
  for (; k + 4 <= words && n < count; k += 4) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(list + k * 8));
    if (_mm256_testz_si256(block, block)) continue;
    if (into) {
      __m256i* at = reinterpret_cast<__m256i*>(into + k * 8);
      _mm256_storeu_si256(at, _mm256_or_si256(_mm256_loadu_si256(at), block));
    }
    const int empty = _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(block, zero)));
    for (unsigned live = ~static_cast<unsigned>(empty) & 0xFu; live != 0; live &= live - 1) {
      const size_t word = k + static_cast<size_t>(__builtin_ctz(live));
      BitVectorIdsWriteWord(BitVectorIdsWord(list, word), static_cast<UINT>(word * 64), count, ids, n);
    }
  }
  // The registers' upper halves cleared, or the plain code after this runs
  // slowed for a while (the compiler leaves them set in a function of its own target).
  _mm256_zeroupper();
  BitVectorIdsWriteWords(list, k, words, count, ids, n, into);
  BitVectorIdsWriteTail(list, bytes, count, ids, n, into);
  return n;
}

// Without the 512-bit instructions: a thin set four words at a time where
// the processor has 256-bit registers, any other word by word.
size_t BitVectorIdsWriteIdsNarrow(const BYTE* list, size_t bytes, size_t count, UINT* ids, BYTE* into) {
  static const bool half = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                           __builtin_cpu_supports("popcnt");
  if (half && count * 2 < bytes / 8) return BitVectorIdsWriteIdsHalf(list, bytes, count, ids, into);
  return BitVectorIdsWriteIdsPlain(list, bytes, count, ids, into);
}

constexpr int kBitVectorIdsWideRoom = 16;  // ids the wide walk may write beyond the count

// Sixteen byte places widened to ids from base.
[[gnu::target("avx512f")]] inline __m512i BitVectorIdsWidened(__m512i base, __m128i places) {
  return _mm512_add_epi32(base, _mm512_maskz_cvtepu8_epi32(0xFFFF, places));
}

// One word's ids, however many bits it holds, in one step: the places of
// its bits packed as bytes by the word itself as the mask, widened and
// stored sixteen wide (hence the room); the rare word of more goes on.
[[gnu::target("avx512f,avx512bw,avx512vbmi2,popcnt")]] inline void BitVectorIdsWriteWordWide(
    uint64_t word, UINT base, const __m512i& places, size_t count, UINT* ids, size_t& n) {
  const size_t bits = static_cast<size_t>(__builtin_popcountll(word));
  if (n + bits > count) return BitVectorIdsWriteWord(word, base, count, ids, n);  // a set whose count is wrong
  const __m512i packed = _mm512_maskz_compress_epi8(static_cast<__mmask64>(word), places);
  const __m512i at = _mm512_set1_epi32(static_cast<int>(base));
  _mm512_storeu_si512(ids + n, BitVectorIdsWidened(at, _mm512_maskz_extracti32x4_epi32(0xF, packed, 0)));
  if (bits > 16) {
    _mm512_storeu_si512(ids + n + 16, BitVectorIdsWidened(at, _mm512_maskz_extracti32x4_epi32(0xF, packed, 1)));
    if (bits > 32) _mm512_storeu_si512(ids + n + 32, BitVectorIdsWidened(at, _mm512_maskz_extracti32x4_epi32(0xF, packed, 2)));
    if (bits > 48) _mm512_storeu_si512(ids + n + 48, BitVectorIdsWidened(at, _mm512_maskz_extracti32x4_epi32(0xF, packed, 3)));
  }
  n += bits;
}

// The same eight words at a time. A block whose words hold at most one bit
// each (a day's files spread thinly over the year's ids) gives its ids in
// one step with no guess per word: each word's lowest bit's place, the
// places of the words that have one packed and stored eight wide, the count
// moved by how many there were. A block with a word of more bits (a month,
// a year) goes word by word, each word in one step.
[[gnu::target("avx512f,avx512cd,avx512bw,avx512vbmi2,popcnt")]] size_t BitVectorIdsWriteIdsWide(
    const BYTE* list, size_t bytes, size_t count, UINT* ids, BYTE* into) {
  const size_t blocks = bytes / 64;
  const __m512i lanes = _mm512_set_epi64(448, 384, 320, 256, 192, 128, 64, 0);
  const __m512i last = _mm512_set1_epi64(63), one = _mm512_set1_epi64(1), zero = _mm512_setzero_si512();
  alignas(64) static constexpr uint8_t kBytePlaces[64] = {
      0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
      22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
      44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};
  const __m512i bytePlaces = _mm512_load_si512(kBytePlaces);
  size_t n = 0, k = 0;
  for (; k < blocks && n < count; ++k) {
    const __m512i words = _mm512_loadu_si512(list + k * 64);
    const __mmask8 live = _mm512_test_epi64_mask(words, words);
    if (live == 0) continue;
    if (into) _mm512_storeu_si512(into + k * 64, _mm512_or_si512(_mm512_loadu_si512(into + k * 64), words));
    if (_mm512_test_epi64_mask(words, _mm512_sub_epi64(words, one)) != 0) {
      for (size_t w = k * 8; w < k * 8 + 8; ++w)
        BitVectorIdsWriteWordWide(BitVectorIdsWord(list, w), static_cast<UINT>(w * 64), bytePlaces, count, ids, n);
      continue;
    }
    const __m512i lowest = _mm512_and_si512(words, _mm512_sub_epi64(zero, words));
    const __m512i places = _mm512_add_epi64(_mm512_add_epi64(lanes, _mm512_set1_epi64(static_cast<long long>(k * 512))),
                                            _mm512_sub_epi64(last, _mm512_lzcnt_epi64(lowest)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(ids + n),
                        _mm512_mask_cvtepi64_epi32(_mm256_setzero_si256(), 0xFF, _mm512_maskz_compress_epi64(live, places)));
    n += static_cast<size_t>(__builtin_popcount(live));
  }
  // The registers' upper halves cleared, or the plain code after this runs
  // slowed for a while (the compiler leaves them set in a function of its own target).
  _mm256_zeroupper();
  n = std::min(n, count);
  BitVectorIdsWriteWords(list, blocks * 8, bytes / 8, count, ids, n, into);
  BitVectorIdsWriteTail(list, bytes, count, ids, n, into);
  return n;
}

using BitVectorIdsWriteIds = size_t (*)(const BYTE*, size_t, size_t, UINT*, BYTE*);

BitVectorIdsWriteIds BitVectorIdsChooseWriteIds() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vbmi2"))
    return BitVectorIdsWriteIdsWide;
  return BitVectorIdsWriteIdsNarrow;
}

BitVectorIdsWriteIds BitVectorIdsChosenWriteIds() {
  static const BitVectorIdsWriteIds write = BitVectorIdsChooseWriteIds();
  return write;
}

void BitVectorIdsAppend(const CBitVector& files, BitVectorIdsWriteIds write, std::vector<unsigned int>& out,
                        BYTE* orInto) {
  const size_t count = files.Count();
  if (count == 0 || files.GetList() == nullptr) return;
  const size_t from = out.size();
  out.resize(from + count + kBitVectorIdsWideRoom);
  out.resize(from + write(files.GetList(), files.BufferSize(), count, out.data() + from, orInto));
}

}  // namespace

void CBitVector::AppendIds(std::vector<unsigned int>& out, BYTE* orInto) const {
  BitVectorIdsAppend(*this, BitVectorIdsChosenWriteIds(), out, orInto);
}

void CBitVector::AppendIdsNarrowForTesting(std::vector<unsigned int>& out, BYTE* orInto) const {
  BitVectorIdsAppend(*this, BitVectorIdsWriteIdsNarrow, out, orInto);
}

bool CBitVector::AppendsIdsWide() { return BitVectorIdsChosenWriteIds() == BitVectorIdsWriteIdsWide; }
