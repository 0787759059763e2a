// The object-properties table; the loader's step is in
// VXRMLoaderObjectProperties.cpp, the schemas built from it in
// VXResManagerObjectProperties.cpp.
#include "resources/VXRMObjectPropertiesTable.h"

// Keeps the records in one map by number and, beside it, a map from resource id to number, so that
// a lookup by id goes through the number to the same record. Adding and clearing treat both maps
// together, which keeps each id pointing at a stored record.
VXRMObjectPropertiesTable::VXRMObjectPropertiesTable() = default;
VXRMObjectPropertiesTable::~VXRMObjectPropertiesTable() = default;

bool VXRMObjectPropertiesTable::Add(LONG nID, const SObjectProperty& property) {
  if (!m_properties.emplace(nID, property).second) return false;
  // With 10 and then 11 added under one id, both records are stored, but the id still leads to 10.
  m_resIDs.emplace(property.ResID, nID);
  return true;
}

void VXRMObjectPropertiesTable::Clear() {
  m_properties.clear();
  m_resIDs.clear();
}

bool VXRMObjectPropertiesTable::Exists(LONG nID) const { return m_properties.count(nID) != 0; }

bool VXRMObjectPropertiesTable::Exists(const CString& strResID) const {
  const auto found = m_resIDs.find(strResID);
  return found != m_resIDs.end() && Exists(found->second);
}

bool VXRMObjectPropertiesTable::Get(LONG nID, SObjectProperty& property) const {
  const auto found = m_properties.find(nID);
  if (found == m_properties.end()) return false;
  property = found->second;
  return true;
}

bool VXRMObjectPropertiesTable::Get(const CString& strResID, SObjectProperty& property) const {
  const auto found = m_resIDs.find(strResID);
  return found != m_resIDs.end() && Get(found->second, property);
}
