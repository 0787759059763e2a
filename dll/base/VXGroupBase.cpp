#include "base/VXGroupBase.h"

#include <algorithm>
#include <memory>

VXGroupBase::ChildIndex::iterator VXGroupBase::ChildIndex::LowerBound(int id) {
  if (m_entries.empty() || m_entries.back().first < id) return m_entries.end();
  return std::lower_bound(m_entries.begin(), m_entries.end(), id,
                          [](const value_type& entry, int key) { return entry.first < key; });
}

VXGroupBase::ChildIndex::iterator VXGroupBase::ChildIndex::find(int id) {
  const iterator at = LowerBound(id);
  return at != m_entries.end() && at->first == id ? at : m_entries.end();
}

VXGroupBase::ChildIndex::const_iterator VXGroupBase::ChildIndex::find(int id) const {
  return const_cast<ChildIndex&>(*this).find(id);
}

bool VXGroupBase::ChildIndex::emplace(int id, VXGroupBase* child) {
  const iterator at = LowerBound(id);
  if (at != m_entries.end() && at->first == id) return false;
  m_entries.insert(at, value_type(id, child));
  return true;
}

size_t VXGroupBase::ChildIndex::erase(int id) {
  const iterator at = find(id);
  if (at == m_entries.end()) return 0;
  m_entries.erase(at);
  return 1;
}

VXGroupBase::VXGroupBase(const VXGroupBase& other) : CObject() { *this = other; }

VXGroupBase& VXGroupBase::operator=(const VXGroupBase& other) {
  if (this == &other) return *this;
  // The clones are made before anything is cleared: the source may lie in
  // this node's own subtree, and a failing Clone leaves this node as it was.
  ChildArray clones;
  try {
    clones.reserve(other.m_Children.size());
    for (const VXGroupBase* pChild : other.m_Children) {
      VXGroupBase* pClone = pChild->Clone();
      if (pClone) clones.push_back(pClone);
    }
  } catch (...) {
    for (VXGroupBase* p : clones) delete p;
    throw;
  }
  // A source inside this subtree has this node or one about to be deleted
  // as its parent; this node then keeps its own place in its tree.
  VXGroupBase* const pParent = IsAncestorOf(&other) ? m_pParent : other.m_pParent;
  const int nID = other.m_nID;
  CString strName = other.m_strName;
  CString strDesc = other.m_strDesc;

  ClearChildren();
  m_pParent = pParent;
  m_nID = nID;
  m_strName = std::move(strName);
  m_strDesc = std::move(strDesc);
  m_Children = std::move(clones);
  m_ChildIndex.reserve(m_Children.size());
  for (VXGroupBase* pChild : m_Children) {
    pChild->m_pParent = this;
    m_ChildIndex.emplace(pChild->m_nID, pChild);
  }
  return *this;
}

VXGroupBase::~VXGroupBase() { ClearChildren(); }

void VXGroupBase::AssertValid() const {}

void VXGroupBase::TraceThis(int nDepth) {
  for (VXGroupBase* pChild : m_Children) pChild->TraceThis(nDepth + 1);
}

void VXGroupBase::ClearChildren() {
  ChildArray children;
  children.swap(m_Children);
  m_ChildIndex.clear();
  for (VXGroupBase* pChild : children) delete pChild;
}

VXGroupBase* VXGroupBase::AddChild(VXGroupBase* pChild, bool bTakeOwnership) {
  if (!pChild) return nullptr;
  VXGroupBase* pAdded = pChild;
  if (bTakeOwnership) {
    m_Children.push_back(pAdded);
  } else {
    std::unique_ptr<VXGroupBase> clone(pChild->Clone());
    if (!clone) return nullptr;
    m_Children.push_back(clone.get());
    pAdded = clone.release();
  }
  pAdded->m_pParent = this;
  m_ChildIndex.emplace(pAdded->m_nID, pAdded);  // keeps an existing entry
  return pAdded;
}

const VXGroupBase* VXGroupBase::GetChild(int nID) const {
  for (const VXGroupBase* pChild : m_Children)
    if (pChild->m_nID == nID) return pChild;
  return nullptr;
}

VXGroupBase* VXGroupBase::GetChild(int nID) {
  return const_cast<VXGroupBase*>(static_cast<const VXGroupBase&>(*this).GetChild(nID));
}

void VXGroupBase::RemoveChild(int nID) {
  auto it = std::find_if(m_Children.begin(), m_Children.end(),
                         [nID](const VXGroupBase* p) { return p->m_nID == nID; });
  if (it == m_Children.end()) return;
  VXGroupBase* pChild = *it;
  m_Children.erase(it);
  m_ChildIndex.erase(nID);
  // An id changed through ID() after adding may have left the child under
  // its old id as well; no entry may outlive the child.
  for (auto entry = m_ChildIndex.begin(); entry != m_ChildIndex.end();) {
    if (entry->second == pChild)
      entry = m_ChildIndex.erase(entry);
    else
      ++entry;
  }
  delete pChild;
}

int VXGroupBase::GetMaxChildID() {
  int nMax = 0;
  for (const VXGroupBase* pChild : m_Children) nMax = std::max(nMax, pChild->m_nID);
  return nMax;
}

const VXGroupBase* VXGroupBase::FindGroup(int nID) const {
  if (m_nID == nID) return this;
  auto entry = m_ChildIndex.find(nID);
  if (entry != m_ChildIndex.end()) {
    if (entry->second->m_nID == nID) return entry->second;
    // The child's id was changed through ID() after it was added.
    if (const VXGroupBase* pChild = GetChild(nID)) return pChild;
  }
  for (const VXGroupBase* pChild : m_Children)
    if (const VXGroupBase* pFound = pChild->FindGroup(nID)) return pFound;
  return nullptr;
}

VXGroupBase* VXGroupBase::FindGroup(int nID) {
  return const_cast<VXGroupBase*>(static_cast<const VXGroupBase&>(*this).FindGroup(nID));
}

bool VXGroupBase::ForEachGroup(CFEGFunctor* pFunctor) {
  if (!pFunctor) return true;
  (*pFunctor)(this);
  // By position, so that a functor adding children does not invalidate the walk.
  for (size_t i = 0; i < m_Children.size(); ++i)
    if (!m_Children[i]->ForEachGroup(pFunctor)) return false;
  return true;
}

CString VXGroupBase::GetQualifiedName(const CString& strSeparator) const {
  CString strResult = m_strName;
  for (const VXGroupBase* p = m_pParent; p; p = p->m_pParent) {
    if (p->m_strName.IsEmpty()) continue;
    if (strResult.IsEmpty())
      strResult = p->m_strName;
    else
      strResult = p->m_strName + strSeparator + strResult;
  }
  return strResult;
}

const VXGroupBase* VXGroupBase::GetTopMostParent() const {
  const VXGroupBase* p = m_pParent;
  if (!p) return nullptr;
  while (p->m_pParent) p = p->m_pParent;
  return p;
}

VXGroupBase* VXGroupBase::GetTopMostParent() {
  return const_cast<VXGroupBase*>(static_cast<const VXGroupBase&>(*this).GetTopMostParent());
}

int VXGroupBase::Levels() const {
  int nLevels = 0;
  for (const VXGroupBase* pChild : m_Children) nLevels = std::max(nLevels, pChild->Levels() + 1);
  return nLevels;
}

VXGroupBase* VXGroupBase::FirstChild(VXGroupBase* pGroup) {
  return pGroup && !pGroup->m_Children.empty() ? pGroup->m_Children.front() : nullptr;
}

VXGroupBase* VXGroupBase::LastChild(VXGroupBase* pGroup) {
  return pGroup && !pGroup->m_Children.empty() ? pGroup->m_Children.back() : nullptr;
}

VXGroupBase* VXGroupBase::NextSibling(VXGroupBase* pGroup) {
  if (!pGroup || !pGroup->m_pParent) return nullptr;
  const ChildArray& siblings = pGroup->m_pParent->m_Children;
  auto it = std::find(siblings.begin(), siblings.end(), pGroup);
  if (it == siblings.end() || it + 1 == siblings.end()) return nullptr;
  return *(it + 1);
}

VXGroupBase* VXGroupBase::PrevSibling(VXGroupBase* pGroup) {
  if (!pGroup || !pGroup->m_pParent) return nullptr;
  const ChildArray& siblings = pGroup->m_pParent->m_Children;
  auto it = std::find(siblings.begin(), siblings.end(), pGroup);
  if (it == siblings.end() || it == siblings.begin()) return nullptr;
  return *(it - 1);
}

VXGroupBase* VXGroupBase::NextGroup(VXGroupBase* pGroup, bool /*bFlag*/) {
  if (!pGroup) return nullptr;
  if (VXGroupBase* pFirst = FirstChild(pGroup)) return pFirst;
  for (VXGroupBase* p = pGroup; p; p = p->m_pParent)
    if (VXGroupBase* pNext = NextSibling(p)) return pNext;
  return nullptr;
}

bool VXGroupBase::IsAncestorOf(const VXGroupBase* pNode) const {
  for (const VXGroupBase* p = pNode ? pNode->m_pParent : nullptr; p; p = p->m_pParent)
    if (p == this) return true;
  return false;
}
