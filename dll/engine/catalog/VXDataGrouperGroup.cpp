/*
 * Copies the nodes of a computed tree, gathers file sets over a sub-tree by recursion, and looks
 * up direct children by name.
 */
#include "engine/catalog/VXDataGrouper.h"

VXDataGrouperGroup::VXDataGrouperGroup(int id, const CString& name, int level, UINT flags)
    : m_nFlags(flags), m_nLevel(level) {
  m_nID = id;
  m_strName = name;
}

VXDataGrouperGroup::VXDataGrouperGroup(const VXDataGrouperGroup& other)
    : VXGroupBase(other), m_Files(other.m_Files), m_nFlags(other.m_nFlags), m_nLevel(other.m_nLevel) {}

VXDataGrouperGroup& VXDataGrouperGroup::operator=(const VXDataGrouperGroup& other) {
  if (this == &other) return *this;
  VXGroupBase::operator=(other);
  m_Files = other.m_Files;
  m_nFlags = other.m_nFlags;
  m_nLevel = other.m_nLevel;
  return *this;
}

VXDataGrouperGroup::~VXDataGrouperGroup() = default;

// The caller owns the returned copy.
VXGroupBase* VXDataGrouperGroup::Clone() const { return new VXDataGrouperGroup(*this); }

void VXDataGrouperGroup::Calculate(CBitVector& files, bool childrenOnly) const {
  // The output must not be the file set of a node in this sub-tree, as it is emptied before being
  // read.
  files.Clear();
  InnerCalculate(files, childrenOnly);
}

void VXDataGrouperGroup::InnerCalculate(CBitVector& files, bool childrenOnly) const {
  // childrenOnly holds back just the starting node's files: with {1} here and {2} in a child, true
  // gives {2}, false {1, 2}.
  for (const VXGroupBase* child : Children()) static_cast<const VXDataGrouperGroup*>(child)->InnerCalculate(files, false);
  if (!childrenOnly) files |= m_Files;
}

VXDataGrouperGroup* VXDataGrouperGroup::FindChildByName(const CString& name) const {
  for (VXGroupBase* child : Children())
    if (child->Name() == name) return static_cast<VXDataGrouperGroup*>(child);
  return nullptr;
}
