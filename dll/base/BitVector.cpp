/*
 * Keeps a set of integers as bits in a byte array and counts, searches and combines such sets a
 * word at a time. Single-bit methods address byte i >> 3, while bulk methods read 32- and 64-bit
 * words. Two rules tie them together: ClearTail zeroes the bits past the size after bulk writes,
 * and methods that change bits drop the cached count or take over a matching one. Storage is owned
 * or a caller's attached block; Reset frees only the owned kind, and Resize moves to owned storage
 * when the number of words changes.
 */
#include "base/BitVector.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/RKException.h"
#include "win32/WinError.h"

// Bit 10 is bit 2 of byte 1 for Test and Set, and bit 10 of word 0 for Count and NextSet. The two
// are the same bit only in this byte order.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "bit i of the storage is bit i of its little-endian words");

namespace {

const BYTE kBitMask[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};

// Ids at or above this value take no part in the first sizing of a vector
// built from an id list, so one stray large id does not size it at once.
constexpr unsigned int kIdListSizingLimit = 0x3E700000u;

// Storage may be a caller's block of any alignment: words are moved through memcpy.
inline uint32_t Load32(const BYTE* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void Store32(BYTE* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline uint64_t Load64(const BYTE* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline void Store64(BYTE* p, uint64_t v) { std::memcpy(p, &v, 8); }

// The bits of a 32-bit word from bit b upwards, and from bit 0 up to bit b inclusive.
inline uint32_t MaskFrom(UINT b) { return ~0u << b; }
// Both masks need b below 32. Bit 31 is handled apart because a shift by 32 is undefined.
// MaskThrough(5) is 0x3F.
inline uint32_t MaskThrough(UINT b) { return b >= 31 ? ~0u : (1u << (b + 1)) - 1; }

// i + 1 + extra, held at the largest size.
inline UINT GrownSize(UINT i, UINT extra) {
  // Added in 64 bits so that the sum cannot wrap: i = 0xFFFFFFF0 with extra 32 gives 0x100000011,
  // which is cut to maxSize.
  const ULONGLONG size = static_cast<ULONGLONG>(i) + 1 + extra;
  return size > CBitVector::maxSize ? CBitVector::maxSize : static_cast<UINT>(size);
}

// dst op= src over a whole number of 32-bit words, eight 64-bit words at a time.
template <typename Op>
void CombineWords(BYTE* dst, const BYTE* src, size_t bytes, Op op) {
  // The byte count must be a multiple of 4, or the last loop would run past the end. Each step
  // loads both operands before it stores, so dst and src may be the same block. The operation must
  // work bit by bit, since the last word passes through it widened to 64 bits and is cut back.
  size_t i = 0;
  for (; i + 64 <= bytes; i += 64) {
    for (size_t k = 0; k < 64; k += 8) Store64(dst + i + k, op(Load64(dst + i + k), Load64(src + i + k)));
  }
  for (; i + 8 <= bytes; i += 8) Store64(dst + i, op(Load64(dst + i), Load64(src + i)));
  for (; i < bytes; i += 4) Store32(dst + i, static_cast<uint32_t>(op(Load32(dst + i), Load32(src + i))));
}

bool AllZero(const BYTE* p, size_t bytes) {
  size_t i = 0;
  for (; i + 64 <= bytes; i += 64) {
    // One branch per 64 bytes: the eight words are or-ed first and tested together.
    uint64_t any = 0;
    for (size_t k = 0; k < 64; k += 8) any |= Load64(p + i + k);
    if (any) return false;
  }
  for (; i + 8 <= bytes; i += 8)
    if (Load64(p + i)) return false;
  for (; i < bytes; ++i)
    if (p[i]) return false;
  return true;
}

// Set bits of the whole 32-bit words [firstWord, endWord) of p, and of p & q
// when q is given. The body is compiled twice: once for any x86-64 (the
// compiler's popcount call) and once with the processor's popcount
// instruction, chosen once by what the processor offers.
template <bool kAnd>
[[gnu::always_inline]] inline UINT BitVectorCountBody(const BYTE* p, const BYTE* q, size_t firstWord,
                                                      size_t endWord) {
  // Positions are byte offsets, while the loops count 32-bit words, hence w * 4.
  auto word64 = [&](size_t byte) { return kAnd ? Load64(p + byte) & Load64(q + byte) : Load64(p + byte); };
  auto word32 = [&](size_t byte) { return kAnd ? Load32(p + byte) & Load32(q + byte) : Load32(p + byte); };
  // Cannot overflow, since a vector holds at most 0xFFFFFFFF bits.
  UINT n = 0;
  size_t w = firstWord;
  for (; w + 16 <= endWord; w += 16)
    for (size_t k = 0; k < 64; k += 8) n += static_cast<UINT>(__builtin_popcountll(word64(w * 4 + k)));
  for (; w + 2 <= endWord; w += 2) n += static_cast<UINT>(__builtin_popcountll(word64(w * 4)));
  for (; w < endWord; ++w) n += static_cast<UINT>(__builtin_popcount(word32(w * 4)));
  return n;
}

using BitVectorCountFn = UINT (*)(const BYTE*, const BYTE*, size_t, size_t);

UINT BitVectorCountPlain(const BYTE* p, const BYTE* q, size_t firstWord, size_t endWord) {
  // A null q means a plain count. The test is made once here, so the loops carry no branch for it.
  return q ? BitVectorCountBody<true>(p, q, firstWord, endWord) : BitVectorCountBody<false>(p, q, firstWord, endWord);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("popcnt"))) UINT BitVectorCountPopcnt(const BYTE* p, const BYTE* q, size_t firstWord,
                                                             size_t endWord) {
  return q ? BitVectorCountBody<true>(p, q, firstWord, endWord) : BitVectorCountBody<false>(p, q, firstWord, endWord);
}
#endif

BitVectorCountFn ChooseBitVectorCount() {
#if defined(__x86_64__) || defined(__i386__)
  // Needed before the query below when this runs ahead of the library's own constructors.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("popcnt")) return BitVectorCountPopcnt;
#endif
  return BitVectorCountPlain;
}

UINT CountWords(const BYTE* p, const BYTE* q, size_t firstWord, size_t endWord) {
  // Chosen at the first count, not at load: another library's start-up may count first.
  static const BitVectorCountFn count = ChooseBitVectorCount();
  return count(p, q, firstWord, endWord);
}

// Writes the digits lowest first and pushes them in reverse. Ten places hold the largest value,
// 4294967295, and the do loop makes 0 come out as "0".
void AppendDecimal(std::u16string& s, UINT v) {
  char16_t digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char16_t>(u'0' + v % 10);
    v /= 10;
  } while (v);
  while (n) s.push_back(digits[--n]);
}

}  // namespace

CBitVector::CBitVector() : m_pBitMask(kBitMask) {}

CBitVector::CBitVector(UINT size) : m_pBitMask(kBitMask) { Init(size); }

CBitVector::CBitVector(const BYTE* data, UINT bytes, UINT size) : m_pBitMask(kBitMask) {
  AssignMemBlock(data, bytes, size);
}

// Only this constructor limits the first sizing; assignment from a list does not.
CBitVector::CBitVector(const std::vector<unsigned int>& ids) : m_pBitMask(kBitMask) { AssignIds(ids, true); }

CBitVector::CBitVector(const CBitVector& other) : CRKBase(other), m_pBitMask(kBitMask) { *this = other; }

CBitVector::CBitVector(CBitVector&& other) noexcept
    : CRKBase(other),
      m_pBitMask(kBitMask),
      m_size(other.m_size),
      m_pList(other.m_pList),
      m_count(other.m_count),
      m_countValid(other.m_countValid),
      m_ownsStorage(other.m_ownsStorage) {
  // Cleared before Reset, which would otherwise free the storage just handed over.
  other.m_pList = nullptr;
  other.m_ownsStorage = true;
  other.Reset();
}

CBitVector::~CBitVector() { Reset(); }

// Reuses the present storage when both sides need the same number of bytes, even if the sizes
// differ, such as 38 and 64 bits. An attached block of that length is therefore written in place
// and stays attached.
CBitVector& CBitVector::operator=(const CBitVector& other) {
  if (this == &other) return *this;
  const UINT bytes = other.BufferSize();
  if (BufferSize() != bytes) Reset();
  if (other.m_size != 0 && m_pList == nullptr) {
    m_pList = new BYTE[bytes];
    m_ownsStorage = true;
  }
  m_size = other.m_size;
  // The copied bits are the same, so the cached count stays right and is taken along.
  m_count = other.m_count;
  m_countValid = other.m_countValid;
  if (m_size != 0) std::memcpy(m_pList, other.m_pList, bytes);
  return *this;
}

CBitVector& CBitVector::operator=(CBitVector&& other) noexcept {
  if (this == &other) return *this;
  Reset();
  m_size = other.m_size;
  m_pList = other.m_pList;
  m_count = other.m_count;
  m_countValid = other.m_countValid;
  m_ownsStorage = other.m_ownsStorage;
  other.m_pList = nullptr;
  other.m_ownsStorage = true;
  other.Reset();
  return *this;
}

CBitVector& CBitVector::operator=(const std::vector<unsigned int>& ids) {
  AssignIds(ids, false);
  return *this;
}

// Sizes the vector once from the largest id, then sets the bits. Duplicates do no harm, as setting
// a bit twice changes nothing.
void CBitVector::AssignIds(const std::vector<unsigned int>& ids, bool limitFirstSizing) {
  if (ids.empty()) {
    Reset();
    return;
  }
  UINT largest = 0;
  for (unsigned int id : ids) {
    if (id == npos) continue;  // cannot be held
    if (limitFirstSizing && id >= kIdListSizingLimit) continue;
    largest = std::max(largest, id);
  }
  // Gives room for ids below largest; largest itself still grows the vector in the loop. For the
  // list {5}: Init(5), then 5 >= 5 resizes to 5 + 1 + 32 = 38 bits.
  Init(largest);
  for (unsigned int id : ids) {
    if (id == npos) continue;
    if (id >= m_size) Resize(GrownSize(id, 32));
    m_pList[id >> 3] |= m_pBitMask[id & 7];
  }
  Invalidate();
}

void CBitVector::Init(UINT size) {
  Reset();
  if (size != 0) {
    // The empty parentheses zero the array; the bits must start clear.
    m_pList = new BYTE[BufferSizeFor(size)]();
    m_size = size;
  }
}

// Leaves an attached block untouched and merely forgets it. Ownership goes back to true, the state
// of a vector without storage.
void CBitVector::Reset() {
  if (m_ownsStorage) delete[] m_pList;
  m_pList = nullptr;
  m_size = 0;
  m_count = 0;
  m_countValid = false;
  m_ownsStorage = true;
}

// Keeps the members below the new size and clears the rest. The call is virtual, and Set and
// Toggle write to the storage right after it without testing the result, so an override must
// really provide the size asked for.
bool CBitVector::Resize(UINT size) {
  if (size == m_size) {
    Invalidate();
    return true;
  }
  if (size == 0) {
    Reset();
    return true;
  }
  const UINT newBytes = BufferSizeFor(size);
  const UINT oldBytes = BufferSize();
  // Sizes that share a word count, such as 38 and 64 bits, keep their storage and differ only in
  // the tail.
  if (newBytes != oldBytes || m_pList == nullptr) {
    BYTE* storage = new BYTE[newBytes];
    const UINT common = m_pList ? std::min(oldBytes, newBytes) : 0;
    if (common) std::memcpy(storage, m_pList, common);
    std::memset(storage + common, 0, newBytes - common);
    // An attached block is not freed here; the vector goes on with its own copy and the caller
    // keeps the block.
    if (m_ownsStorage) delete[] m_pList;
    m_pList = storage;
    m_ownsStorage = true;
  }
  m_size = size;
  // Shrinking within the same words leaves dropped members behind, and they would reappear on the
  // next growth.
  ClearTail();
  Invalidate();
  return true;
}

void CBitVector::ClearTail() {
  // A size that fills its last word has no tail, and MaskFrom must not be given 32.
  if (m_pList == nullptr || m_size % 32 == 0) return;
  // For 40 bits the last word starts at byte 39 / 32 * 4 = 4, and its bits 0 to 7 are kept.
  BYTE* last = m_pList + (m_size - 1) / 32 * 4;
  Store32(last, Load32(last) & ~MaskFrom(m_size % 32));
}

// Copies the block into storage of its own. With 5 bytes and size 0 there are 40 bits in 8 bytes
// of storage: 5 are copied and 3 cleared. A null block gives a cleared vector of the size. Storage
// is freed before data is read, so data must not point into this vector.
void CBitVector::AssignMemBlock(const BYTE* data, UINT bytes, UINT size) {
  // 8 x bytes may not fit 32 bits; such a block is held at the largest size.
  const ULONGLONG bits = size ? size : std::min<ULONGLONG>(8ull * bytes, maxSize);
  Reset();
  if (bits != 0) {
    // Only what the block does not cover is cleared: a stored set of a million
    // files is a hundred kilobytes, written once here, not twice.
    const UINT storage = BufferSizeFor(static_cast<UINT>(bits));
    // A caller's size may give less storage than the block: never copy beyond the storage.
    const UINT copied = data ? std::min(bytes, storage) : 0;
    m_pList = new BYTE[storage];
    m_size = static_cast<UINT>(bits);
    if (copied != 0) std::memcpy(m_pList, data, copied);
    std::memset(m_pList + copied, 0, storage - copied);
  }
  ClearTail();
  m_count = 0;
  Invalidate();
}

void CBitVector::Attach(BYTE* block, UINT bytes, UINT size) {
  // Both checks come before Reset, so a vector keeps its contents when Attach throws. A block of 8
  // bytes takes up to 64 bits; 65 would need 12 bytes.
  if (bytes % 4 != 0) RKTHROW(RKERR_BITVECTOR_ATTACH, 0);
  const UINT bits = size ? size : static_cast<UINT>(std::min<ULONGLONG>(8ull * bytes, maxSize));
  // A block that cannot hold the bits would be read and written beyond its end.
  if (BufferSizeFor(bits) > bytes || (block == nullptr && bytes != 0))
    RKTHROW(RKERR_BITVECTOR_ATTACH, ERROR_INVALID_PARAMETER);
  Reset();
  m_pList = block;
  // The block must live as long as it is attached, since reads and writes go straight to it.
  m_ownsStorage = false;
  m_size = bits;
  // This writes to the caller's block: bits of the last word past the size are lost.
  ClearTail();
  Invalidate();
}

// Ends an attachment without freeing the block. Owned storage is not given away, and the vector
// then keeps its members.
BYTE* CBitVector::Detach() {
  if (m_ownsStorage) {
    Invalidate();
    return nullptr;
  }
  BYTE* block = m_pList;
  // Must be null before Reset, since ownership is already back to true and Reset would delete the
  // caller's block.
  m_pList = nullptr;
  m_ownsStorage = true;
  Reset();
  return block;
}

bool CBitVector::Test(UINT i) const {
  return m_pList != nullptr && i < m_size && (m_pList[i >> 3] & m_pBitMask[i & 7]) != 0;
}

void CBitVector::Set(UINT i, UINT extraGrowth) {
  // This bit would need a size of 2^32, one more than a UINT holds.
  if (i == npos) return;  // beyond the largest size
  if (i >= m_size) Resize(GrownSize(i, extraGrowth));
  m_pList[i >> 3] |= m_pBitMask[i & 7];
  Invalidate();
}

void CBitVector::Set() {
  if (m_pList && m_size) {
    std::memset(m_pList, 0xFF, BufferSize());
    // The fill also set the bits past the size, which Count and the comparisons rely on being
    // clear.
    ClearTail();
  }
  Invalidate();
}

void CBitVector::Clear(UINT i) {
  // The cached count is dropped only if a bit really changes; clearing an absent member keeps it.
  if (m_pList && i < m_size && (m_pList[i >> 3] & m_pBitMask[i & 7])) {
    m_pList[i >> 3] &= static_cast<BYTE>(~m_pBitMask[i & 7]);
    Invalidate();
  }
}

void CBitVector::Clear() {
  if (m_pList) std::memset(m_pList, 0, BufferSize());
  Invalidate();
}

void CBitVector::Toggle(UINT i) {
  // No test for null storage is needed: a size above zero implies storage. A bit past the size
  // counts as clear, so toggling it means setting it.
  if (i < m_size) {
    m_pList[i >> 3] ^= m_pBitMask[i & 7];
  } else {
    if (i == npos) return;  // beyond the largest size
    Resize(GrownSize(i, 32));
    m_pList[i >> 3] |= m_pBitMask[i & 7];
  }
  Invalidate();
}

void CBitVector::SetMask(BYTE value, UINT first, UINT last) {
  if (m_pList == nullptr) {
    Invalidate();
    return;
  }
  const UINT end = (last == 0 || last > m_size) ? m_size : last;
  if (first < end) {
    // Repeats the byte four times, 0x0F becoming 0x0F0F0F0F, so bit k of a word takes bit k mod 8
    // of the value.
    const uint32_t pattern = value * 0x01010101u;
    const UINT firstWord = first / 32;
    const UINT lastWord = (end - 1) / 32;
    for (UINT w = firstWord; w <= lastWord; ++w) {
      // With value 0xFF, first 4 and last 40 on 64 bits, word 0 keeps bits 0 to 3 and sets 4 to
      // 31; word 1 sets bits 0 to 7 and clears the others.
      uint32_t mask = ~0u;
      if (w == firstWord) mask &= MaskFrom(first % 32);
      BYTE* p = m_pList + static_cast<size_t>(w) * 4;
      if (w == lastWord && end % 32) {
        // The word holding bit `end`: the pattern below it, nothing above.
        const uint32_t below = ~MaskFrom(end % 32);
        Store32(p, (Load32(p) & ~mask & below) | (pattern & mask & below));
      } else {
        Store32(p, (Load32(p) & ~mask) | (pattern & mask));
      }
    }
    ClearTail();
  }
  Invalidate();
}

UINT CBitVector::Count() const {
  if (m_countValid) return m_count;
  if (m_size == 0) return 0;
  // The full range makes the other overload store its result, so a second call needs no counting.
  return Count(0, m_size - 1);
}

// Both ends count and last is cut to the size. Count(4, 69) takes word 0 from bit 4, all of word
// 1, and word 2 up to bit 5.
UINT CBitVector::Count(UINT first, UINT last) const {
  if (m_pList == nullptr || m_size == 0) return 0;
  if (last >= m_size) last = m_size - 1;
  if (first > last) return 0;
  const UINT firstWord = first / 32;
  const UINT lastWord = last / 32;
  UINT n;
  if (firstWord == lastWord) {
    n = static_cast<UINT>(__builtin_popcount(Load32(m_pList + static_cast<size_t>(firstWord) * 4) &
                                             MaskFrom(first % 32) & MaskThrough(last % 32)));
  } else {
    n = static_cast<UINT>(
        __builtin_popcount(Load32(m_pList + static_cast<size_t>(firstWord) * 4) & MaskFrom(first % 32)));
    // The end word is excluded because it is masked below. For neighbouring words the range is
    // empty and adds nothing.
    n += CountWords(m_pList, nullptr, firstWord + 1, lastWord);
    n += static_cast<UINT>(
        __builtin_popcount(Load32(m_pList + static_cast<size_t>(lastWord) * 4) & MaskThrough(last % 32)));
  }
  // Only a full count may fill the cache; a part would give later calls of Count() a wrong total.
  if (first == 0 && last == m_size - 1) {
    m_count = n;
    m_countValid = true;
  }
  return n;
}

UINT CBitVector::CountAnd(const CBitVector& other) const {
  if (m_pList == nullptr || other.m_pList == nullptr) return 0;
  // Bits beyond either size are clear: the common whole words hold every shared member.
  const size_t words = std::min(BufferSize(), other.BufferSize()) / 4;
  return CountWords(m_pList, other.m_pList, 0, words);
}

bool CBitVector::Intersects(const CBitVector& other) const {
  if (m_pList == nullptr || other.m_pList == nullptr) return false;
  const size_t bytes = std::min(BufferSize(), other.BufferSize());
  size_t i = 0;
  // Stops at the first shared member, which makes it cheaper than CountAnd when only yes or no is
  // wanted.
  for (; i + 8 <= bytes; i += 8)
    if (Load64(m_pList + i) & Load64(other.m_pList + i)) return true;
  for (; i < bytes; i += 4)
    if (Load32(m_pList + i) & Load32(other.m_pList + i)) return true;
  return false;
}

bool CBitVector::IsEmpty() const {
  // Uses a cached count if there is one, but does not start a count, since the first set bit
  // settles the answer.
  if (m_countValid) return m_count == 0;
  if (m_size == 0 || m_pList == nullptr) return true;
  return AllZero(m_pList, BufferSize());
}

// Finds the first member at or after i. The first word is masked so that members below i do not
// count.
UINT CBitVector::NextSet(UINT i) const {
  if (m_pList == nullptr || m_size == 0 || i >= m_size) return npos;
  const size_t words = BufferSize() / 4;
  size_t w = i / 32;
  uint32_t word = Load32(m_pList + w * 4) & MaskFrom(i % 32);
  while (word == 0) {
    // With 201 bits in 7 words and a member 200, NextSet(4) finds word 0 empty, moves to word 1
    // and skips the pairs 1-2 and 3-4. Pair 5-6 is not empty; word 5 is, so word 6 gives 6 * 32 +
    // 8 = 200.
    if (++w == words) return npos;
    // Sparse sets: step over empty stretches eight bytes at a time.
    while (w + 2 <= words && Load64(m_pList + w * 4) == 0) w += 2;
    if (w == words) return npos;
    word = Load32(m_pList + w * 4);
  }
  return static_cast<UINT>(w * 32 + static_cast<size_t>(__builtin_ctz(word)));
}

UINT CBitVector::PrevSet(UINT i) const {
  if (m_pList == nullptr || m_size == 0) return npos;
  // An index past the end means a search from the last bit, so PrevSet(npos) gives the largest
  // member.
  if (i >= m_size) i = m_size - 1;
  size_t w = i / 32;
  uint32_t word = Load32(m_pList + w * 4) & MaskThrough(i % 32);
  while (word == 0) {
    if (w == 0) return npos;
    // Words w - 1 and w are tested as a pair; w stays at 0 or above because the step is taken only
    // from 2 upwards.
    --w;
    while (w >= 2 && Load64(m_pList + (w - 1) * 4) == 0) w -= 2;
    word = Load32(m_pList + w * 4);
  }
  return static_cast<UINT>(w * 32 + 31 - static_cast<size_t>(__builtin_clz(word)));
}

void CBitVector::Convert(std::vector<unsigned int>& ids) const {
  ids.clear();
  AppendIds(ids);
}

CString CBitVector::AsString() const {
  CString header;
  header.Format(u"[Size: %lu, Count: %lu]: ", static_cast<ULONG>(m_size), static_cast<ULONG>(Count()));
  std::u16string text(header.GetString());
  // Adding 1 cannot wrap: the largest member is 0xFFFFFFFE, and npos is past any size. A vector
  // built from {5} reads "[Size: 38, Count: 1]: 5,", with a comma after the last member too.
  for (UINT i = NextSet(0); i != npos; i = NextSet(i + 1)) {
    AppendDecimal(text, i);
    text.push_back(u',');
  }
  return CString(std::move(text));
}

CBitVector& CBitVector::operator&=(const CBitVector& other) {
  if (m_pList == nullptr) return *this;
  if (other.m_pList == nullptr) {
    Clear();
    return *this;
  }
  const UINT mine = BufferSize();
  const UINT common = std::min(mine, other.BufferSize());
  CombineWords(m_pList, other.m_pList, common, [](uint64_t a, uint64_t b) { return a & b; });
  // Words the other vector lacks count as empty, so members there go. The size stays as it is.
  std::memset(m_pList + common, 0, mine - common);
  Invalidate();
  return *this;
}

CBitVector& CBitVector::operator|=(const CBitVector& other) {
  if (m_pList == nullptr) {
    *this = other;
  } else if (other.m_pList != nullptr) {
    // Growth comes first so that the loop over the other's bytes stays inside this storage. A
    // longer vector keeps its further words, since combining with absent bits changes nothing.
    if (m_size < other.m_size) Resize(other.m_size);
    CombineWords(m_pList, other.m_pList, other.BufferSize(), [](uint64_t a, uint64_t b) { return a | b; });
  }
  Invalidate();
  return *this;
}

CBitVector& CBitVector::operator^=(const CBitVector& other) {
  if (m_pList == nullptr) {
    *this = other;
  } else if (other.m_pList != nullptr) {
    if (m_size < other.m_size) Resize(other.m_size);
    // Combining a vector with itself works in place and leaves no members, but keeps its size.
    CombineWords(m_pList, other.m_pList, other.BufferSize(), [](uint64_t a, uint64_t b) { return a ^ b; });
  }
  Invalidate();
  return *this;
}

CBitVector CBitVector::operator~() const {
  CBitVector result;
  if (m_pList == nullptr || m_size == 0) return result;
  result.Init(m_size);
  const UINT bytes = BufferSize();
  // Ignores the first operand, as result starts out cleared. The complement reaches only to the
  // size: for 40 bits with member 0 it holds 1 to 39, once ClearTail has removed the bits from 40
  // up.
  CombineWords(result.m_pList, m_pList, bytes, [](uint64_t, uint64_t b) { return ~b; });
  result.ClearTail();
  return result;
}

bool CBitVector::operator==(const CBitVector& other) const {
  // A vector without storage equals only another without storage.
  if (m_pList == nullptr || other.m_pList == nullptr) return m_pList == other.m_pList;
  const UINT mine = BufferSize();
  const UINT theirs = other.BufferSize();
  const UINT common = std::min(mine, theirs);
  // Compares members, not sizes: clear tails make 38 and 64 bits with the same members equal.
  if (std::memcmp(m_pList, other.m_pList, common) != 0) return false;
  if (mine == theirs) return true;
  // The same members when the longer one has none beyond the shorter's storage
  // (the shorter's bits beyond its size are clear, so the common part covered the rest).
  const CBitVector& longer = mine > theirs ? *this : other;
  return AllZero(longer.m_pList + common, longer.BufferSize() - common);
}
