// The message table's map. The loader's message step is in
// VXRMLoaderMessages.cpp, the lookups and message boxes of the resource
// manager in VXResManagerMessages.cpp.
#include "resources/VXRMMessageTable.h"

VXRMMessageTable::VXRMMessageTable() = default;
VXRMMessageTable::~VXRMMessageTable() = default;

void VXRMMessageTable::Add(const SMessage& message) { m_messages.insert_or_assign(message.ResID, message); }

void VXRMMessageTable::Clear() { m_messages.clear(); }

bool VXRMMessageTable::Exists(const CString& strID) const { return m_messages.find(strID) != m_messages.end(); }

VXRMMessageTable::SMessage VXRMMessageTable::Get(const CString& strID) const {
  const auto found = m_messages.find(strID);
  return found != m_messages.end() ? found->second : m_empty;
}
