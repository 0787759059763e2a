#include "engine/catalog/RKFileGroup.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// Ids beyond the output's size grow it by this many spare bits.
constexpr UINT kFileGroupGrowth = 32;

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
  for (const CRKFileGroup::SData& entry : group.Data()) {
    const UINT id = entry.m_nFileID;
    if (id == CBitVector::npos) continue;
    if (id >= size) [[unlikely]] {
      size = static_cast<UINT>(std::min<ULONGLONG>(static_cast<ULONGLONG>(id) + 1 + kFileGroupGrowth, CBitVector::maxSize));
      const size_t needed = CBitVector::BufferSizeFor(size) / 4;
      if (needed > words.size())
        words.resize(std::min<size_t>(std::max(needed, 2 * words.size()), CBitVector::BufferSizeFor(CBitVector::maxSize) / 4));
    }
    words[id >> 5] |= uint32_t{1} << (id & 31);
  }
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

}  // namespace

CRKFileGroup::CRKFileGroup(const CRKFileGroup& other)
    : VXGroupBase(other),
      m_nOid(other.m_nOid),
      m_nType(other.m_nType),
      m_nFlags(other.m_nFlags),
      m_Data(other.m_Data) {}

VXGroupBase& CRKFileGroup::operator=(const CRKFileGroup& other) {
  if (this == &other) return *this;
  VXGroupBase::operator=(other);
  m_nOid = other.m_nOid;
  m_nFlags = other.m_nFlags;
  m_nType = other.m_nType;
  m_Data = other.m_Data;
  return *this;
}

CRKFileGroup::~CRKFileGroup() = default;

VXGroupBase* CRKFileGroup::CreateInstance() { return new (std::nothrow) CRKFileGroup(); }

VXGroupBase* CRKFileGroup::Clone() const { return new CRKFileGroup(*this); }

bool CRKFileGroup::operator<(const CRKFileGroup* pOther) const {
  return pOther && Name().Compare(pOther->Name()) < 0;
}

void CRKFileGroup::SetFiles(const CBitVector& files, double dValue) {
  m_Data.resize(files.Count());
  m_Data.resize(FileGroupWriteSetBits(files, m_Data.size(), dValue, m_Data.data()));
}

void CRKFileGroup::SetFiles(const std::vector<UINT>& files, double dValue) {
  // Filled with the value first, the ids written after: two plain passes.
  m_Data.assign(files.size(), SData{0, dValue});
  SData* out = m_Data.data();
  for (size_t i = 0; i < files.size(); ++i) out[i].m_nFileID = files[i];
}

void CRKFileGroup::GetFiles(CBitVector& files, bool bRecursive) const {
  files.Clear();
  InnerGetFiles(files, bRecursive);
}

void CRKFileGroup::InnerGetFiles(CBitVector& files, bool bRecursive) const {
  FileGroupSetFiles(*this, bRecursive, files);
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
