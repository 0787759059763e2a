// The lookups of one dialog's record.
#include "resources/VXRMDialogData.h"

namespace {
template <typename Map, typename Value>
bool DialogDataFind(const Map& map, const CString& strKey, Value& value) {
  const auto found = map.find(strKey);
  if (found == map.end()) return false;
  value = found->second;
  return true;
}
}  // namespace

bool VXRMDialogData::GetControlData(const CString& strKey, SControlItem& item) const {
  return DialogDataFind(m_ControlData, strKey, item);
}

bool VXRMDialogData::GetControlHelpData(const CString& strKey, CString& strText) const {
  return DialogDataFind(m_ControlHelpData, strKey, strText);
}

bool VXRMDialogData::SetControlHelpData(const CString& strKey, const CString& strText) {
  const auto found = m_ControlHelpData.find(strKey);
  if (found == m_ControlHelpData.end()) return false;
  found->second = strText;
  return true;
}

bool VXRMDialogData::GetListData(const CString& strKey, std::vector<SListDataItem>& items) const {
  return DialogDataFind(m_ListData, strKey, items);
}

bool VXRMDialogData::GetListDataItem(const CString& strKey, LONG nItem, CString& strText) const {
  strText.Empty();
  const auto found = m_ListData.find(strKey);
  if (found == m_ListData.end()) return false;
  for (const SListDataItem& item : found->second)
    if (item.nListID == nItem) {
      strText = item.strText;
      return true;
    }
  return false;
}

bool VXRMDialogData::GetTextData(const CString& strID, CString& strText) const {
  return DialogDataFind(m_TextData, strID, strText);
}
