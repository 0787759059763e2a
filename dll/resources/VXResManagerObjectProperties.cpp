// The resource manager's object-property templates (settings schemas in a
// property handler of the base library) and the resource properties; the
// table is VXRMObjectPropertiesTable, the rest of the manager in
// VXResManager.cpp.
#include <locale.h>

#include "base/VXProperty.h"
#include "base/VXPropertyHandler.h"
#include "resources/VXResManager.h"
#include "win32/Crt.h"

namespace {

// The run time's "C" locale, made once: resource texts read the same for
// every user.
_locale_t ObjectPropertiesNumberLocale() {
  static const _locale_t locale = _create_locale(LC_ALL, "C");
  return locale;
}

void ObjectPropertiesCopyChoices(const VXRMObjectPropertiesTable::SObjectProperty& entry,
                                 VXPropertySchema::CChoiceArray& choices) {
  choices.clear();
  for (const auto& choice : entry.Choices) {
    VXPropertySchema::SStringChoiceItem item;
    item.Data = static_cast<DWORD>(choice.Data);
    item.Text = choice.Text;
    item.ExtraText = choice.Description;
    item.IsDefault = (choice.Flags & VXRMObjectPropertiesTable::SObjectPropertyChoice::FlagDefault) != 0;
    item.Tag = -1;
    choices.push_back(item);
  }
}

}  // namespace

bool VXResManager::GetObjectProperties(const CString& strResID,
                                       VXRMObjectPropertiesTable::SObjectProperty& property) const {
  return m_objectProperties.Get(strResID, property);
}

bool VXResManager::GetObjectProperties(LONG nID, VXRMObjectPropertiesTable::SObjectProperty& property) const {
  return m_objectProperties.Get(nID, property);
}

std::shared_ptr<VXPropertySchema> VXResManager::AddObjectPropertiesTemplate(VXPropertyHandler* handler,
                                                                            VXPropertySchema::EType eType, int nID,
                                                                            const CString& strResID, DWORD dwFlags,
                                                                            DWORD dwFlags2, int nContainer) {
  if (!handler) return nullptr;
  VXRMObjectPropertiesTable::SObjectProperty entry;
  if (!m_objectProperties.Get(strResID, entry)) {
    CString missing;
    missing.Format(u"#MISSING (%s)", strResID.GetString());
    return handler->AddTemplate(eType, nID, nContainer, missing, dwFlags, dwFlags2, missing, missing);
  }
  std::shared_ptr<VXPropertySchema> schema =
      handler->AddTemplate(eType, nID, nContainer, entry.Name, dwFlags, dwFlags2, entry.Description, entry.Group);
  TranslateObjectPropertiesTemplate(handler, nID, strResID);
  return schema;
}

bool VXResManager::TranslateObjectPropertiesTemplate(VXPropertyHandler* handler, int nID, const CString& strResID) {
  if (!handler) return false;
  std::shared_ptr<VXPropertySchema> schema = handler->VXPGetSchemaContainer()->GetTemplate(nID);
  VXRMObjectPropertiesTable::SObjectProperty entry;
  if (!schema || !m_objectProperties.Get(strResID, entry)) return false;
  VXPropertySchema::SProperties& properties = schema->Properties();
  properties.Name = entry.Name;
  properties.Description = entry.Description;
  properties.Group = entry.Group;
  ObjectPropertiesCopyChoices(entry, properties.Choices);
  if (properties.Type != VXPropertySchema::TypeStringChoice) return true;
  VXProperty* property = handler->VXPGetProperty(nID);
  VXPropertySchema::SStringChoiceItem choice;
  if (property && schema->GetDefaultStringChoice(choice)) {
    property->SetStringChoice(choice);
    schema->SetDefault(property->Data());
  }
  return true;
}

// ---- resource properties

bool VXResManager::GetProperty(const CString& strKey, CString& strValue) const {
  strValue.Empty();
  CString key(strKey);
  key.MakeUpper();
  key.Trim();
  const auto found = m_mapResProperties.find(key);
  if (found == m_mapResProperties.end()) return false;
  strValue = found->second;
  return true;
}

bool VXResManager::GetPropertyBool(const CString& strKey, bool& bValue) const {
  bValue = false;
  CString text;
  if (!GetProperty(strKey, text)) return false;
  text.MakeUpper();
  text.Trim();
  bValue = text == u"1" || text == u"TRUE" || text == u"YES";
  return true;
}

bool VXResManager::GetPropertyInt(const CString& strKey, __int64& nValue) const {
  nValue = 0;
  CString text;
  if (!GetProperty(strKey, text)) return false;
  nValue = _wtoi64(text.GetString());
  return true;
}

bool VXResManager::GetPropertyDouble(const CString& strKey, double& dValue) const {
  dValue = 0.0;
  CString text;
  if (!GetProperty(strKey, text)) return false;
  if (!text.IsEmpty()) dValue = _wtof_l(text.GetString(), ObjectPropertiesNumberLocale());
  return true;
}
