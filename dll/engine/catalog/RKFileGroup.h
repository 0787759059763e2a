#pragma once
// A file set: a node of a group tree holding a list of files (id and a
// number each, in the order they were set, repeats kept), the id of the
// catalogue object it was taken from, and a kind and flag bits that belong
// to its creator. Views build a tree of them (sub-folders, sub-categories)
// and hand it to the file window, which asks for the files of one node or of
// its whole sub-tree. Every child of a file set is a file set. A set has no
// lock: it belongs to the thread that built it.
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "base/BitVector.h"
#include "base/VXGroupBase.h"
#include "engine/RKEngineExport.h"
#include "win32/WinTypes.h"

class RKENGINE_API CRKFileGroup : public VXGroupBase {
 public:
  // One file of the list: its id and a number stored with it (every caller
  // stores 100; the set never reads it).
  struct SData {
    UINT m_nFileID = 0;
    double m_dValue = 0.0;
  };

  CRKFileGroup() = default;
  // The base part first (children cloned), then the set's own members.
  CRKFileGroup(const CRKFileGroup& other);
  VXGroupBase& operator=(const CRKFileGroup& other);
  ~CRKFileGroup() override;

  // Nodes of this size come from a cache of the nodes freed on the same
  // thread (a tree of a thousand folders is built and freed at every click);
  // others, and a full cache, go to the global allocator.
  static void* operator new(size_t nSize);
  static void* operator new(size_t nSize, const std::nothrow_t&) noexcept;
  static void operator delete(void* p, size_t nSize) noexcept;
  static void operator delete(void* p, const std::nothrow_t&) noexcept;

  // A new empty set; null when memory runs out.
  static VXGroupBase* CreateInstance();
  VXGroupBase* Clone() const override;
  // By name, ordinal and case-sensitive.
  bool operator<(const CRKFileGroup* pOther) const;

  // Replace this node's list (children untouched): one entry per set bit in
  // ascending id order, or per id of the vector in its order, each with the value.
  void SetFiles(const CBitVector& files, double dValue);
  void SetFiles(const std::vector<UINT>& files, double dValue);
  // SetFiles from a set, whose words are or-ed in the same read into words
  // of a set's storage of size bits (size grown to the set's, the words
  // with it): a set gathered group by group, as AddFileWords gathers it.
  void SetFiles(const CBitVector& files, double dValue, std::vector<uint32_t>& words, UINT& size);
  // Clears the output first, then sets the bit of every file of this node
  // and, when recursive, of every node below it.
  void GetFiles(CBitVector& files, bool bRecursive) const;
  // The files or-ed into words in a set's storage layout, of size bits (an
  // id at or past it grows both, as a set's Set would): a set gathered
  // group by group without a set of its own for each.
  void AddFileWords(std::vector<uint32_t>& words, UINT& size, bool bRecursive) const;
  // Whether a file of this node (of the sub-tree, when recursive) is set in files.
  bool ContainsFile(const CBitVector& files, bool bRecursive) const;
  // Flags become (Flags | set) & ~clear: a bit in both masks ends cleared.
  // Recursive: every node below too, parents before children.
  static void SetFlags(CRKFileGroup* pGroup, UINT nClear, UINT nSet, bool bRecursive);
  // Every entry of the file(s), from this node and every node below it.
  void RemoveFile(UINT nFileID);
  void RemoveFiles(const CBitVector& files);

  UINT& Oid() { return m_nOid; }
  UINT Oid() const { return m_nOid; }
  int& Type() { return m_nType; }
  int Type() const { return m_nType; }
  UINT& Flags() { return m_nFlags; }
  UINT Flags() const { return m_nFlags; }
  // Whether the list's ids ascend and its entries share one value, as a
  // SetFiles from a set or from ascending ids left them: an order checked
  // by a reader need not read the list for it. Any writable access to the
  // list forgets it.
  bool ListAscendsAlike() const { return m_bAscendsAlike; }
  std::vector<SData>& Data() {
    m_bAscendsAlike = false;
    return m_Data;
  }
  const std::vector<SData>& Data() const { return m_Data; }

 protected:
  // GetFiles without clearing the output, so that results add up.
  void InnerGetFiles(CBitVector& files, bool bRecursive) const;
  void InnerRemoveFiles(const CBitVector& files);

 private:
  UINT m_nOid = 0;
  int m_nType = 0;
  UINT m_nFlags = 0;
  std::vector<SData> m_Data;
  bool m_bAscendsAlike = false;
};
