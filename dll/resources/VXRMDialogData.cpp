// One dialog's record: its copies and its lookups.
#include "resources/VXRMDialogData.h"

#include <utility>
#include <vector>

namespace {
// The nodes of the control maps of records released on this thread, with
// the buffers of their texts. A dialog's record is copied for every window
// translated with it and released with the window; a copy that takes kept
// nodes assigns into them and spares the three allocations and frees of
// each control (its node, key and text). Kept to a bound.
class DialogDataNodes {
 public:
  typedef VXRMDialogData::ControlMap::node_type Node;

  void Keep(VXRMDialogData::ControlMap& map) {
    while (!map.empty() && m_nodes.size() < kDialogDataNodesKept) m_nodes.push_back(map.extract(map.begin()));
    map.clear();
  }

  // Fills the empty map into with copies of the controls of from, in order.
  void Copy(const VXRMDialogData::ControlMap& from, VXRMDialogData::ControlMap& into) {
    for (const auto& control : from) {
      if (m_nodes.empty()) {
        into.emplace_hint(into.end(), control);
        continue;
      }
      Node node = std::move(m_nodes.back());
      m_nodes.pop_back();
      node.key() = control.first;
      node.mapped() = control.second;
      into.insert(into.end(), std::move(node));
    }
  }

 private:
  static constexpr size_t kDialogDataNodesKept = 512;
  std::vector<Node> m_nodes;
};

thread_local DialogDataNodes t_dialogDataNodes;

template <typename Map, typename Value>
bool DialogDataFind(const Map& map, const CString& strKey, Value& value) {
  const auto found = map.find(strKey);
  if (found == map.end()) return false;
  value = found->second;
  return true;
}
}  // namespace

VXRMDialogData::VXRMDialogData(const VXRMDialogData& other)
    : CObject(other),
      m_nHelpID(other.m_nHelpID),
      m_strResID(other.m_strResID),
      m_strCaption(other.m_strCaption),
      m_ListData(other.m_ListData),
      m_ControlHelpData(other.m_ControlHelpData),
      m_TextData(other.m_TextData) {
  t_dialogDataNodes.Copy(other.m_ControlData, m_ControlData);
}

VXRMDialogData& VXRMDialogData::operator=(const VXRMDialogData& other) {
  if (this == &other) return *this;
  CObject::operator=(other);
  m_nHelpID = other.m_nHelpID;
  m_strResID = other.m_strResID;
  m_strCaption = other.m_strCaption;
  DialogDataNodes& nodes = t_dialogDataNodes;
  nodes.Keep(m_ControlData);
  nodes.Copy(other.m_ControlData, m_ControlData);
  m_ListData = other.m_ListData;
  m_ControlHelpData = other.m_ControlHelpData;
  m_TextData = other.m_TextData;
  return *this;
}

VXRMDialogData::~VXRMDialogData() { t_dialogDataNodes.Keep(m_ControlData); }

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
