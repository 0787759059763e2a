/*
 * Keeps string ids and their numbers in one ordered map and hands out automatic numbers from a
 * counter. AddID and UpdateID write the entries, MapStrID reads them by key and MapNumID by
 * scanning. SetBaseID moves the counter for later automatic numbers and leaves the present entries
 * alone.
 */
#include "resources/VXRMIDMap.h"

namespace {
// The number after n; the counter wraps as a 32-bit register does instead
// of overflowing.
LONG VXRMIDMapFollowing(LONG n) { return static_cast<LONG>(static_cast<ULONG>(n) + 1u); }
}  // namespace

VXRMIDMap::VXRMIDMap() = default;
VXRMIDMap::VXRMIDMap(const VXRMIDMap& other) = default;
VXRMIDMap::~VXRMIDMap() = default;

VXRMIDMap& VXRMIDMap::operator=(const VXRMIDMap& other) {
  if (this == &other) return *this;
  m_items = other.m_items;
  m_nBaseID = other.m_nBaseID;
  m_nNextID = other.m_nNextID;
  return *this;
}

LONG VXRMIDMap::AddID(const CString& strID, LONG nID, bool bStock, const char16_t* pszDesc) {
  const auto found = m_items.find(strID);
  if (found != m_items.end()) return found->second.nID;
  SME entry;
  // The automatic number is taken only by an id that is new.
  entry.nID = nID != 0 ? nID : m_nNextID;
  // After SetBaseID(100), a new id added with 0 gets 100 and the counter goes to 101; a new id
  // added with 7 gets 7 and the counter stays at 101.
  if (nID == 0) m_nNextID = VXRMIDMapFollowing(m_nNextID);
  entry.eType = bStock ? SME::eStockID : SME::eResourceID;
  if (pszDesc) entry.strDesc = pszDesc;
  m_items.emplace(strID, entry);
  return entry.nID;
}

void VXRMIDMap::Clear() {
  m_items.clear();
  m_nBaseID = 1;
  m_nNextID = 1;
}

void VXRMIDMap::SetBaseID(LONG nBase) {
  m_nBaseID = nBase;
  m_nNextID = nBase;
}

bool VXRMIDMap::UpdateID(const CString& strID, LONG nID) {
  const auto found = m_items.find(strID);
  if (found == m_items.end()) return false;
  found->second.nID = nID;
  found->second.eType = SME::eResourceID;
  found->second.strDesc.Empty();
  return true;
}

LONG VXRMIDMap::MapStrID(const CString& strID, SME::EType* pType) const {
  const auto found = m_items.find(strID);
  if (pType) *pType = found != m_items.end() ? found->second.eType : SME::eResourceID;
  return found != m_items.end() ? found->second.nID : 0;
}

CString VXRMIDMap::MapNumID(LONG nID) const {
  // This walks the entries up to the first match, so its cost grows with the map, unlike the keyed
  // search of MapStrID.
  for (const auto& [id, entry] : m_items)
    if (entry.nID == nID) return id;
  return CString();
}
