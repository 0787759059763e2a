#pragma once
// The system's set of non-negative integers (file ids, category members,
// query results, selections): a growable array of bits, least significant bit
// first within each byte, with a cached count of members, set algebra,
// ordered search and conversion to and from id lists.
//
// Sizes are 32-bit bit counts. The largest size is 0xFFFFFFFF bits, so the
// largest index a vector can hold is 0xFFFFFFFE; 0xFFFFFFFF is the "no such
// bit" answer of NextSet and PrevSet. Setting or toggling the index
// 0xFFFFFFFF is ignored, and growth beyond the largest size stops at it.
//
// Storage always holds whole 32-bit words (BufferSize bytes) and the bits at
// and beyond the size are kept clear, so the algebra can run word by word.
#include <vector>

#include "base/RKBase.h"
#include "base/RKLibExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class RKLIB_API CBitVector : public CRKBase {
 public:
  // The answer of NextSet and PrevSet when there is no such bit.
  static constexpr UINT npos = 0xFFFFFFFFu;
  // The largest number of bits a vector can hold.
  static constexpr UINT maxSize = 0xFFFFFFFFu;

  CBitVector();
  explicit CBitVector(UINT size);
  // Sized to size bits (8 x bytes when size is 0); at most the storage is copied.
  CBitVector(const BYTE* data, UINT bytes, UINT size);
  explicit CBitVector(const std::vector<unsigned int>& ids);
  CBitVector(const CBitVector& other);
  CBitVector(CBitVector&& other) noexcept;
  ~CBitVector() override;

  CBitVector& operator=(const CBitVector& other);
  CBitVector& operator=(CBitVector&& other) noexcept;
  CBitVector& operator=(const std::vector<unsigned int>& ids);

  // Storage.
  void Init(UINT size);
  void Reset();
  virtual bool Resize(UINT size);
  void AssignMemBlock(const BYTE* data, UINT bytes, UINT size);
  // Uses the caller's block as storage without copying or owning it. Throws
  // CRKException RKERR_BITVECTOR_ATTACH when bytes is not a multiple of 4 or
  // the block cannot hold size bits.
  void Attach(BYTE* block, UINT bytes, UINT size);
  // The attached block (and the vector becomes empty); null for owned storage.
  BYTE* Detach();
  const BYTE* GetList() const { return m_pList; }
  UINT Size() const { return m_size; }
  // Storage bytes: the size rounded up to whole 32-bit words.
  UINT BufferSize() const { return BufferSizeFor(m_size); }
  // The fewest bytes that hold the bits.
  UINT MinBufferSize() const { return static_cast<UINT>((static_cast<ULONGLONG>(m_size) + 7) / 8); }
  static UINT BufferSizeFor(UINT bits) { return static_cast<UINT>((static_cast<ULONGLONG>(bits) + 31) / 32 * 4); }

  // Bits.
  bool Test(UINT i) const;
  bool operator[](UINT i) const { return Test(i); }
  // Grows to i + 1 + extraGrowth bits (at most maxSize) when i is beyond the size.
  void Set(UINT i, UINT extraGrowth = 0);
  void Set();
  void Clear(UINT i);
  void Clear();
  // Beyond the size: grows to i + 33 bits (at most maxSize) and sets bit i.
  void Toggle(UINT i);
  // Bits first to last - 1 (last 0: the size) take the byte pattern value
  // (bit k takes bit k mod 8 of value); the bits of the word holding bit last
  // from last upwards are cleared; bits below first keep their values.
  void SetMask(BYTE value, UINT first, UINT last);

  UINT Count() const;
  // Set bits with index first to last inclusive; does not touch the cached count
  // unless it covers the whole vector.
  UINT Count(UINT first, UINT last) const;
  // The members this vector shares with other, and whether there is any;
  // neither copies nor touches the cached counts.
  UINT CountAnd(const CBitVector& other) const;
  bool Intersects(const CBitVector& other) const;
  bool IsEmpty() const;
  UINT NextSet(UINT i) const;
  UINT PrevSet(UINT i) const;
  void Convert(std::vector<unsigned int>& ids) const;
  // Appends the members, ascending, in one read of the words (BitVectorIds.cpp):
  // a few members spread over a long set cost no test per word that the
  // processor has to guess. With orInto (room for BufferSize() bytes, laid
  // out as a set's storage), the words are or-ed into it in the same read.
  void AppendIds(std::vector<unsigned int>& out, BYTE* orInto = nullptr) const;
  // The same as AppendIds does it on a processor without the 512-bit
  // instructions it takes.
  void AppendIdsNarrowForTesting(std::vector<unsigned int>& out, BYTE* orInto = nullptr) const;
  // Whether AppendIds takes those instructions on this processor: then a
  // thick set's ids too come cheaper through it than a set read bit by bit.
  static bool AppendsIdsWide();
  CString AsString() const;

  // Set algebra.
  CBitVector& operator&=(const CBitVector& other);
  CBitVector& operator|=(const CBitVector& other);
  CBitVector& operator^=(const CBitVector& other);
  CBitVector operator~() const;
  bool operator==(const CBitVector& other) const;
  bool operator!=(const CBitVector& other) const { return !(*this == other); }
  // These compare the numbers of members, not the members.
  bool operator<(const CBitVector& other) const { return Count() < other.Count(); }
  bool operator<=(const CBitVector& other) const { return Count() <= other.Count(); }
  bool operator>(const CBitVector& other) const { return Count() > other.Count(); }
  bool operator>=(const CBitVector& other) const { return Count() >= other.Count(); }

 private:
  void AssignIds(const std::vector<unsigned int>& ids, bool limitFirstSizing);
  void ClearTail();
  void Invalidate() { m_countValid = false; }

  const BYTE* m_pBitMask;
  UINT m_size = 0;
  BYTE* m_pList = nullptr;
  mutable UINT m_count = 0;
  mutable bool m_countValid = false;
  bool m_ownsStorage = true;
};
