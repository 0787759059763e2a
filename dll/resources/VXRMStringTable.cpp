// The string table: its map and the missing-string marker. The loader's
// string step is in VXRMLoaderStrings.cpp, the lookups of the resource
// manager in VXResManagerStrings.cpp.
#include "resources/VXRMStringTable.h"

namespace {
// A null id is looked up as the empty id.
std::u16string_view StringTableKey(const char16_t* pszID) {
  return pszID ? std::u16string_view(pszID) : std::u16string_view();
}
}  // namespace

VXRMStringTable::VXRMStringTable() = default;
VXRMStringTable::~VXRMStringTable() = default;

void VXRMStringTable::Add(const char16_t* pszID, const CString& strText) {
  m_strings.insert_or_assign(CString(StringTableKey(pszID)), strText);
}

void VXRMStringTable::Clear() { m_strings.clear(); }

bool VXRMStringTable::Exists(const char16_t* pszID) const {
  return m_strings.find(StringTableKey(pszID)) != m_strings.end();
}

CString VXRMStringTable::Get(const char16_t* pszID) const {
  const auto found = m_strings.find(StringTableKey(pszID));
  if (found != m_strings.end()) return found->second;
  CString missing;
  missing.Format(u"#RM.STR.MISSING: '%s'", pszID ? pszID : u"");
  return missing;
}
