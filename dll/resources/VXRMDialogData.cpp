// One dialog's record: its copies and its lookups.
#include "resources/VXRMDialogData.h"

#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

namespace {
// The control maps of records released on this thread, with the buffers of
// their texts. A dialog's record is copied for every window translated with
// it and released with the window. A copy of a record whose keys a kept map
// has takes that map and assigns the controls' fields into it; any other
// copy takes kept nodes and assigns keys and fields into them. Either spares
// the three allocations and frees of each control (its node, key and text).
// Kept to a bound: a few whole maps, and nodes.
class DialogDataNodes {
 public:
  typedef VXRMDialogData::ControlMap ControlMap;

  void Keep(ControlMap& map) {
    if (map.empty() || map.size() > kDialogDataNodesKept) return Split(map);
    if (m_maps.size() == kDialogDataMapsKept) {
      Split(m_maps.front());
      m_maps.erase(m_maps.begin());
    }
    m_maps.push_back(std::move(map));
    map.clear();
  }

  // Fills the empty map into with copies of the controls of from, in order.
  void Copy(const ControlMap& from, ControlMap& into) {
    for (auto kept = m_maps.rbegin(); kept != m_maps.rend(); ++kept) {
      if (!AssignToSameKeys(from, *kept)) continue;
      into = std::move(*kept);
      m_maps.erase(std::next(kept).base());
      return;
    }
    for (const auto& control : from) {
      if (m_nodes.empty() && !m_maps.empty()) {
        Split(m_maps.front());
        m_maps.erase(m_maps.begin());
      }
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
  typedef ControlMap::node_type Node;
  static constexpr size_t kDialogDataNodesKept = 512;
  static constexpr size_t kDialogDataMapsKept = 4;

  // A kept map of a record copied before holds its texts already, and most
  // tips and styles are empty: a text that is the same is left as it is.
  static void AssignText(CString& to, const CString& from) {
    if (!VXRMDialogData::KeyLess::Same(to.view(), from.view())) to = from;
  }

  // Every field; a field added to the control is added here (the size tells).
  static_assert(sizeof(VXRMDialogData::SControlItem) == 128, "each field of SControlItem is assigned below");
  static void AssignControl(VXRMDialogData::SControlItem& to, const VXRMDialogData::SControlItem& from) {
    AssignText(to.strText, from.strText);
    AssignText(to.strHelpText, from.strHelpText);
    to.nCtrlID = from.nCtrlID;
    to.hWnd = from.hWnd;
    to.nHelpID = from.nHelpID;
    AssignText(to.strStyle, from.strStyle);
    to.bBold = from.bBold;
    to.bColor = from.bColor;
    to.crText = from.crText;
  }

  // Assigns the controls of from to a kept map of the same keys in one walk
  // of both; false at the first key that differs. The fields the walk
  // assigned before it are of no account: a kept map is overwritten whole
  // before it is used.
  static bool AssignToSameKeys(const ControlMap& from, ControlMap& kept) {
    if (kept.size() != from.size()) return false;
    auto to = kept.begin();
    for (const auto& control : from) {
      if (!VXRMDialogData::KeyLess::Same(control.first.view(), to->first.view())) return false;
      AssignControl((to++)->second, control.second);
    }
    return true;
  }

  // Into nodes, as far as the bound allows; the rest is freed.
  void Split(ControlMap& map) {
    while (!map.empty() && m_nodes.size() < kDialogDataNodesKept) m_nodes.push_back(map.extract(map.begin()));
    map.clear();
  }

  std::vector<ControlMap> m_maps;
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
