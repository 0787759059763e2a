#include "engine/catalog/RKFileGroup.h"

#include <algorithm>
#include <new>

namespace {

// Ids beyond the output's size grow it by this many spare bits.
constexpr UINT kFileGroupGrowth = 32;

// The size the output ends at when the ids are set one after another in
// the order InnerGetFiles sets them: known first, the output grows once
// instead of being copied afresh every few ids.
UINT FileGroupGrownSize(const CRKFileGroup& group, bool recursive, UINT size) {
  if (recursive)
    for (const VXGroupBase* child : group.Children())
      size = FileGroupGrownSize(*static_cast<const CRKFileGroup*>(child), true, size);
  for (const CRKFileGroup::SData& entry : group.Data()) {
    const UINT id = entry.m_nFileID;
    if (id != CBitVector::npos && id >= size)
      size = static_cast<UINT>(std::min<ULONGLONG>(static_cast<ULONGLONG>(id) + 1 + kFileGroupGrowth, CBitVector::maxSize));
  }
  return size;
}

void FileGroupSetFiles(const CRKFileGroup& group, bool recursive, CBitVector& files) {
  // A child always gathers its own whole sub-tree.
  if (recursive)
    for (const VXGroupBase* child : group.Children())
      FileGroupSetFiles(*static_cast<const CRKFileGroup*>(child), true, files);
  for (const CRKFileGroup::SData& entry : group.Data()) files.Set(entry.m_nFileID, kFileGroupGrowth);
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
  m_Data.clear();
  for (UINT i = files.NextSet(0); i < files.Size(); i = files.NextSet(i + 1)) m_Data.push_back(SData{i, dValue});
}

void CRKFileGroup::SetFiles(const std::vector<UINT>& files, double dValue) {
  m_Data.clear();
  m_Data.reserve(files.size());
  for (UINT id : files) m_Data.push_back(SData{id, dValue});
}

void CRKFileGroup::GetFiles(CBitVector& files, bool bRecursive) const {
  files.Clear();
  InnerGetFiles(files, bRecursive);
}

void CRKFileGroup::InnerGetFiles(CBitVector& files, bool bRecursive) const {
  const UINT size = FileGroupGrownSize(*this, bRecursive, files.Size());
  if (size > files.Size()) files.Resize(size);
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
