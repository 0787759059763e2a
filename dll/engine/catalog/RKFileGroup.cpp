#include "engine/catalog/RKFileGroup.h"

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <iterator>
#include <new>

#include "base/VXBlockCache.h"

namespace {

// Ids beyond the output's size grow it by this many spare bits.
constexpr UINT kFileGroupGrowth = 32;

// The words grown, by doubling, to hold size bits.
void FileGroupGrowWords(std::vector<uint32_t>& words, UINT size) {
  const size_t needed = CBitVector::BufferSizeFor(size) / 4;
  if (needed > words.size())
    words.resize(std::min<size_t>(std::max(needed, 2 * words.size()), CBitVector::BufferSizeFor(CBitVector::maxSize) / 4));
}

// Lists shorter than this are set id by id, whatever their ids.
constexpr size_t kFileGroupConsecutiveFrom = 64;

// FileGroupSetWords for a list of consecutive ids in ascending order (a
// folder's files catalogued together have them): whole words written at
// once, the size grown as the ids one by one would grow it. False, and
// nothing written, for any other list.
bool FileGroupSetConsecutive(const std::vector<CRKFileGroup::SData>& data, std::vector<uint32_t>& words, UINT& size) {
  const size_t n = data.size();
  if (n < kFileGroupConsecutiveFrom) return false;
  const UINT lo = data.front().m_nFileID, hi = data.back().m_nFileID;
  if (hi == CBitVector::npos || hi < lo || hi - lo != n - 1) return false;
  uint32_t differs = 0;
  for (size_t i = 0; i < n; ++i) differs |= data[i].m_nFileID ^ (lo + static_cast<UINT>(i));
  if (differs != 0) return false;
  if (hi >= size) {
    // Each id at the size took it to the id and kFileGroupGrowth spare bits.
    ULONGLONG limit = std::max<ULONGLONG>(lo, size) + 1 + kFileGroupGrowth;
    while (limit < CBitVector::maxSize && hi >= limit) limit += 1 + kFileGroupGrowth;
    size = static_cast<UINT>(std::min<ULONGLONG>(limit, CBitVector::maxSize));
    FileGroupGrowWords(words, size);
  }
  const size_t first = lo >> 5, last = hi >> 5;
  const uint32_t head = ~uint32_t{0} << (lo & 31), tail = ~uint32_t{0} >> (31 - (hi & 31));
  if (first == last) {
    words[first] |= head & tail;
    return true;
  }
  words[first] |= head;
  std::fill(words.begin() + static_cast<std::ptrdiff_t>(first + 1), words.begin() + static_cast<std::ptrdiff_t>(last),
            ~uint32_t{0});
  words[last] |= tail;
  return true;
}

// Sets the bits of the sub-tree's ids into words of the output's storage
// layout, in one pass: a word is or-ed per id instead of a checked Set, and
// size (the output's size in bits) grows as Set would grow it, an id past
// it taking it to the id and kFileGroupGrowth spare bits. The words grow
// with it, by doubling: a list in ascending order (most are) passes the
// size every few dozen ids.
void FileGroupSetWords(const CRKFileGroup& group, bool recursive, std::vector<uint32_t>& words, UINT& size) {
  // A child always gathers its own whole sub-tree.
  if (recursive)
    for (const VXGroupBase* child : group.Children())
      FileGroupSetWords(*static_cast<const CRKFileGroup*>(child), true, words, size);
  if (FileGroupSetConsecutive(group.Data(), words, size)) return;
  // The size and the words' address kept in registers: through the
  // references they were read again at every id.
  // The ids of a run in one word (a list in ascending order has up to 32
  // in each) are or-ed together in a register and the word written once:
  // written per id, each waited for the store of the one before.
  UINT limit = size;
  uint32_t* out = words.data();
  size_t at = 0;
  uint32_t bits = 0;
  for (const CRKFileGroup::SData& entry : group.Data()) {
    const UINT id = entry.m_nFileID;
    // The "no such bit" id is never below the size: one test for both.
    if (id >= limit) [[unlikely]] {
      if (id == CBitVector::npos) continue;
      limit = static_cast<UINT>(std::min<ULONGLONG>(static_cast<ULONGLONG>(id) + 1 + kFileGroupGrowth, CBitVector::maxSize));
      FileGroupGrowWords(words, limit);
      out = words.data();
    }
    if ((id >> 5) != at) {
      out[at] |= bits;
      at = id >> 5;
      bits = 0;
    }
    bits |= uint32_t{1} << (id & 31);
  }
  if (bits != 0) out[at] |= bits;
  size = limit;
}

// The sub-tree's ids or-ed into the output, grown first where they pass its size.
void FileGroupSetFiles(const CRKFileGroup& group, bool recursive, CBitVector& files) {
  UINT size = files.Size();
  std::vector<uint32_t> words(files.BufferSize() / 4);
  FileGroupSetWords(group, recursive, words, size);
  if (size == 0) return;
  if (size > files.Size()) files.Resize(size);
  words.resize(files.BufferSize() / 4);
  CBitVector gathered;
  gathered.Attach(reinterpret_cast<BYTE*>(words.data()), files.BufferSize(), files.Size());
  files |= gathered;
  gathered.Detach();
}

// Every set bit's index in ascending order into out, which has room for
// count entries: the set's count, which it often knows already. The walk
// stops at the count's last bit, so a sub-category's few files early in a
// long set read only the words up to them; empty 32-byte blocks are stepped
// over (a day's files spread thinly leave many). Read eight bytes at a time;
// never more than count entries are written. The number written.
size_t FileGroupWriteSetBits(const CBitVector& files, size_t count, double value, CRKFileGroup::SData* out) {
  const BYTE* list = files.GetList();
  if (list == nullptr || count == 0) return 0;
  const size_t bytes = files.BufferSize();
  const auto load = [list](size_t at) {
    uint64_t word;
    std::memcpy(&word, list + at, 8);
    return word;
  };
  size_t written = 0;
  const auto write = [&](size_t at, uint64_t word) {
    for (; word != 0; word &= word - 1)
      out[written++] = CRKFileGroup::SData{static_cast<UINT>(at * 8 + static_cast<size_t>(__builtin_ctzll(word))), value};
  };
  const auto writeBounded = [&](size_t at, uint64_t word) {
    for (; word != 0 && written < count; word &= word - 1)
      out[written++] = CRKFileGroup::SData{static_cast<UINT>(at * 8 + static_cast<size_t>(__builtin_ctzll(word))), value};
  };
  size_t at = 0;
  for (; at + 32 <= bytes && written < count; at += 32) {
    if ((load(at) | load(at + 8) | load(at + 16) | load(at + 24)) == 0) continue;
    // A block holds at most 256 bits: only the last blocks need the bound.
    if (count - written >= 256) {
      for (size_t part = at; part < at + 32; part += 8) write(part, load(part));
    } else {
      for (size_t part = at; part < at + 32; part += 8) writeBounded(part, load(part));
    }
  }
  for (; at + 8 <= bytes && written < count; at += 8) writeBounded(at, load(at));
  if (at < bytes && written < count) {
    uint32_t last;
    std::memcpy(&last, list + at, 4);
    writeBounded(at, last);
  }
  return written;
}

// The ids of a list read as entries with one value: handed to the vector's
// assign, each entry is written once, as it is made (a fill with the value
// followed by the ids wrote every entry twice, and a resize zeroes it first).
class FileGroupIdEntries {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = CRKFileGroup::SData;
  using difference_type = std::ptrdiff_t;
  using pointer = const CRKFileGroup::SData*;
  using reference = CRKFileGroup::SData;

  FileGroupIdEntries(const UINT* at, double value) : m_at(at), m_value(value) {}
  CRKFileGroup::SData operator*() const { return CRKFileGroup::SData{*m_at, m_value}; }
  CRKFileGroup::SData operator[](difference_type n) const { return CRKFileGroup::SData{m_at[n], m_value}; }
  FileGroupIdEntries& operator++() {
    ++m_at;
    return *this;
  }
  FileGroupIdEntries operator++(int) {
    FileGroupIdEntries was = *this;
    ++m_at;
    return was;
  }
  FileGroupIdEntries& operator--() {
    --m_at;
    return *this;
  }
  FileGroupIdEntries& operator+=(difference_type n) {
    m_at += n;
    return *this;
  }
  FileGroupIdEntries operator+(difference_type n) const { return FileGroupIdEntries(m_at + n, m_value); }
  difference_type operator-(const FileGroupIdEntries& other) const { return m_at - other.m_at; }
  bool operator==(const FileGroupIdEntries& other) const { return m_at == other.m_at; }
  bool operator!=(const FileGroupIdEntries& other) const { return m_at != other.m_at; }

 private:
  const UINT* m_at;
  double m_value;
};

void FileGroupTakeList(std::vector<CRKFileGroup::SData>& data, size_t count);

// The ids as entries with the value, four at a time where the processor
// has 128-bit registers: each entry is written as one 16-byte store (the
// id, the padding's zero and the value). out has room for count entries.
void FileGroupWriteIds(const UINT* ids, size_t count, double value, CRKFileGroup::SData* out) {
  size_t i = 0;
#if defined(__SSE2__)
  static_assert(sizeof(CRKFileGroup::SData) == 16 && offsetof(CRKFileGroup::SData, m_nFileID) == 0 &&
                    offsetof(CRKFileGroup::SData, m_dValue) == 8,
                "an entry is written as the id's 8 bytes and the value's 8");
  const __m128i values = _mm_castpd_si128(_mm_set1_pd(value));
  const __m128i zero = _mm_setzero_si128();
  auto* to = reinterpret_cast<__m128i*>(out);
  for (; i + 4 <= count; i += 4, to += 4) {
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ids + i));
    const __m128i low = _mm_unpacklo_epi32(four, zero);   // ids 0 and 1, each as 8 bytes
    const __m128i high = _mm_unpackhi_epi32(four, zero);  // ids 2 and 3
    _mm_storeu_si128(to, _mm_unpacklo_epi64(low, values));
    _mm_storeu_si128(to + 1, _mm_unpackhi_epi64(low, values));
    _mm_storeu_si128(to + 2, _mm_unpacklo_epi64(high, values));
    _mm_storeu_si128(to + 3, _mm_unpackhi_epi64(high, values));
  }
#endif
  for (; i < count; ++i) out[i] = CRKFileGroup::SData{ids[i], value};
}

// The ids as the data's entries with the value. Where the data, or a list
// kept from a freed group, has room, the entries there are written over in
// place (a kept list of the same length needs no other write); else a new
// list is made with each entry written once, as it is made.
void FileGroupAssignIds(std::vector<CRKFileGroup::SData>& data, const UINT* ids, size_t count, double value) {
  if (data.capacity() < count) {
    data.clear();
    FileGroupTakeList(data, count);
    if (data.capacity() < count) {
      data.assign(FileGroupIdEntries(ids, value), FileGroupIdEntries(ids + count, value));
      return;
    }
  }
  data.resize(count);
  if (count != 0) FileGroupWriteIds(ids, count, value, data.data());
}

// The ids of a set on their way into a list of entries; a list longer
// than kFileGroupIdsKept (4 MB) is not kept after use.
constexpr size_t kFileGroupIdsKept = size_t{1} << 20;
thread_local std::vector<UINT> t_fileGroupIds;

// The freed nodes of one thread, at most a few hundred kilobytes of them.
using FileGroupNodeCache = VXBlockCache<CRKFileGroup, 4096>;

// The lists of entries of freed groups, kept by the thread for the groups
// it makes next (a folder tree of a thousand lists of a hundred files is
// freed as the next one loads): a list taken back costs no search of the
// allocator. Only lists of kFileGroupListKeptMin to kFileGroupListKeptMax
// entries, at most kFileGroupListsKept of them with room for
// kFileGroupEntriesKept entries in all (4 MB).
constexpr size_t kFileGroupListKeptMin = 16;
constexpr size_t kFileGroupListKeptMax = 4096;
constexpr size_t kFileGroupListsKept = 2048;
constexpr size_t kFileGroupEntriesKept = size_t{1} << 18;

struct FileGroupListCache {
  std::vector<std::vector<CRKFileGroup::SData>> lists;
  size_t entries = 0;  // the capacity of the lists kept
  ~FileGroupListCache();
};

thread_local bool t_fileGroupListCacheGone = false;
thread_local FileGroupListCache t_fileGroupListCache;

FileGroupListCache::~FileGroupListCache() { t_fileGroupListCacheGone = true; }

// The freed group's list, when it is one to keep.
void FileGroupKeepList(std::vector<CRKFileGroup::SData>& data) noexcept {
  const size_t capacity = data.capacity();
  if (capacity < kFileGroupListKeptMin || capacity > kFileGroupListKeptMax || t_fileGroupListCacheGone) return;
  FileGroupListCache& cache = t_fileGroupListCache;
  std::vector<std::vector<CRKFileGroup::SData>>& lists = cache.lists;
  if (lists.size() >= kFileGroupListsKept || cache.entries + capacity > kFileGroupEntriesKept) return;
  // Room for them all at once: the move below never allocates, which a
  // destructor must not do.
  if (lists.capacity() == 0) {
    try {
      lists.reserve(kFileGroupListsKept);
    } catch (...) {
      return;
    }
  }
  // Its entries are left as they are: the group that takes it writes them over.
  lists.push_back(std::move(data));
  cache.entries += capacity;
}

// A kept list with room for count entries (its old entries still in it) in
// place of an empty data, when the last one kept has it.
void FileGroupTakeList(std::vector<CRKFileGroup::SData>& data, size_t count) {
  if (count < kFileGroupListKeptMin || count > kFileGroupListKeptMax || !data.empty() || data.capacity() >= count ||
      t_fileGroupListCacheGone)
    return;
  FileGroupListCache& cache = t_fileGroupListCache;
  std::vector<std::vector<CRKFileGroup::SData>>& lists = cache.lists;
  if (lists.empty() || lists.back().capacity() < count) return;
  cache.entries -= lists.back().capacity();
  data.swap(lists.back());
  lists.pop_back();
}

}  // namespace

void* CRKFileGroup::operator new(size_t nSize) { return FileGroupNodeCache::Take(nSize); }

void* CRKFileGroup::operator new(size_t nSize, const std::nothrow_t&) noexcept {
  return FileGroupNodeCache::TakeNoThrow(nSize);
}

void CRKFileGroup::operator delete(void* p, size_t nSize) noexcept { FileGroupNodeCache::Give(p, nSize); }

// Only a constructor that throws after the nothrow new comes here: the size
// is not told, so the node goes back to the global allocator it may have
// come from either way.
void CRKFileGroup::operator delete(void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }

CRKFileGroup::CRKFileGroup(const CRKFileGroup& other)
    : VXGroupBase(other),
      m_nOid(other.m_nOid),
      m_nType(other.m_nType),
      m_nFlags(other.m_nFlags),
      m_Data(other.m_Data),
      m_bAscendsAlike(other.m_bAscendsAlike) {}

VXGroupBase& CRKFileGroup::operator=(const CRKFileGroup& other) {
  if (this == &other) return *this;
  VXGroupBase::operator=(other);
  m_nOid = other.m_nOid;
  m_nFlags = other.m_nFlags;
  m_nType = other.m_nType;
  m_Data = other.m_Data;
  m_bAscendsAlike = other.m_bAscendsAlike;
  return *this;
}

CRKFileGroup::~CRKFileGroup() { FileGroupKeepList(m_Data); }

VXGroupBase* CRKFileGroup::CreateInstance() { return new (std::nothrow) CRKFileGroup(); }

VXGroupBase* CRKFileGroup::Clone() const { return new CRKFileGroup(*this); }

bool CRKFileGroup::operator<(const CRKFileGroup* pOther) const {
  return pOther && Name().Compare(pOther->Name()) < 0;
}

namespace {

// The set's ids through the thread's list of ids into the entries, each
// written once; the set's words or-ed into orInto (if any) on the way.
void FileGroupAssignSet(std::vector<CRKFileGroup::SData>& data, const CBitVector& files, double value, BYTE* orInto) {
  std::vector<UINT>& ids = t_fileGroupIds;
  ids.clear();
  files.AppendIds(ids, orInto);
  FileGroupAssignIds(data, ids.data(), ids.size(), value);
  if (ids.capacity() > kFileGroupIdsKept) std::vector<UINT>().swap(ids);
}

}  // namespace

void CRKFileGroup::SetFiles(const CBitVector& files, double dValue) {
  // A set's ids come in ascending order.
  m_bAscendsAlike = true;
  // Where the set writes its ids wide, they go through the thread's list of
  // ids; else straight from the set's words into entries zeroed first,
  // which is then as cheap.
  if (CBitVector::AppendsIdsWide()) return FileGroupAssignSet(m_Data, files, dValue, nullptr);
  m_Data.resize(files.Count());
  m_Data.resize(FileGroupWriteSetBits(files, m_Data.size(), dValue, m_Data.data()));
}

void CRKFileGroup::SetFiles(const CBitVector& files, double dValue, std::vector<uint32_t>& words, UINT& size) {
  m_bAscendsAlike = true;
  size = std::max(size, files.Size());
  FileGroupGrowWords(words, size);
  FileGroupAssignSet(m_Data, files, dValue, reinterpret_cast<BYTE*>(words.data()));
}

void CRKFileGroup::SetFiles(const std::vector<UINT>& files, double dValue) {
  FileGroupAssignIds(m_Data, files.data(), files.size(), dValue);
  // Read from the ids just written (a quarter of the entries' size), in one
  // pass without a branch an id.
  uint32_t falls = 0;
  for (size_t i = 1; i < files.size(); ++i) falls |= files[i] < files[i - 1] ? 1u : 0u;
  m_bAscendsAlike = falls == 0;
}

void CRKFileGroup::GetFiles(CBitVector& files, bool bRecursive) const {
  files.Clear();
  InnerGetFiles(files, bRecursive);
}

void CRKFileGroup::InnerGetFiles(CBitVector& files, bool bRecursive) const {
  FileGroupSetFiles(*this, bRecursive, files);
}

void CRKFileGroup::AddFileWords(std::vector<uint32_t>& words, UINT& size, bool bRecursive) const {
  if (words.size() < CBitVector::BufferSizeFor(size) / 4) words.resize(CBitVector::BufferSizeFor(size) / 4);
  FileGroupSetWords(*this, bRecursive, words, size);
}

bool CRKFileGroup::ContainsFile(const CBitVector& files, bool bRecursive) const {
  CBitVector mine;
  InnerGetFiles(mine, bRecursive);
  mine &= files;
  return mine.Count() > 0;
}

void CRKFileGroup::SetFlags(CRKFileGroup* pGroup, UINT nClear, UINT nSet, bool bRecursive) {
  if (!pGroup) return;
  pGroup->m_nFlags = (pGroup->m_nFlags | nSet) & ~nClear;
  if (!bRecursive) return;
  for (VXGroupBase* child : pGroup->Children()) SetFlags(static_cast<CRKFileGroup*>(child), nClear, nSet, true);
}

void CRKFileGroup::RemoveFile(UINT nFileID) {
  CBitVector one;
  one.Set(nFileID);
  InnerRemoveFiles(one);
}

void CRKFileGroup::RemoveFiles(const CBitVector& files) { InnerRemoveFiles(files); }

void CRKFileGroup::InnerRemoveFiles(const CBitVector& files) {
  // Removal always covers the whole sub-tree.
  for (VXGroupBase* child : Children()) static_cast<CRKFileGroup*>(child)->InnerRemoveFiles(files);
  std::vector<SData> kept;
  kept.reserve(m_Data.size());
  for (const SData& entry : m_Data)
    if (!files.Test(entry.m_nFileID)) kept.push_back(entry);
  m_Data.swap(kept);
}
