// One dialog's record: its copies, its shared controls with their key
// index, and its lookups.
#include "resources/VXRMDialogData.h"

#include <iterator>
#include <mutex>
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

// Records whose bindings are applied by const readers take turns: it happens
// once for a record's copy, so one lock serves them all.
std::mutex& DialogDataApplyLock() {
  static std::mutex lock;
  return lock;
}

template <typename Map, typename Value>
bool DialogDataFind(const Map& map, const CString& strKey, Value& value) {
  const auto found = map.find(strKey);
  if (found == map.end()) return false;
  value = found->second;
  return true;
}
}  // namespace

VXRMDialogData::SharedControls::SharedControls(ControlMap&& from) : controls(std::move(from)) {
  if (controls.size() < kIndexedFrom || controls.size() >= kUnindexed) return;
  size_t units = 0;
  for (const ControlMap::value_type& control : controls) {
    if (control.first.GetLength() >= static_cast<int>(kUnindexed)) return;
    units += control.first.view().size();
  }
  keyUnits.reserve(units);
  for (const ControlMap::value_type& control : controls) {
    byNumber.push_back(Entry{keyUnits.size(), &control});
    keyUnits += control.first.view();
  }
  slots.assign(std::bit_ceil(controls.size() * 4), Slot{});
  mask = slots.size() - 1;
  for (size_t number = 0; number < byNumber.size(); ++number) {
    const CString& key = byNumber[number].control->first;
    const uint64_t hash = Hash(key.view());
    size_t slot = hash & mask;
    while (slots[slot].number) slot = (slot + 1) & mask;
    slots[slot] = Slot{static_cast<uint32_t>(hash >> 32), static_cast<uint16_t>(key.GetLength()),
                       static_cast<uint16_t>(number + 1)};
  }
}

const VXRMDialogData::ControlMap::value_type* VXRMDialogData::SharedControls::FindInMap(std::u16string_view key) const {
  const auto found = controls.find(key);
  return found == controls.end() ? nullptr : &*found;
}

VXRMDialogData::VXRMDialogData(const VXRMDialogData& other)
    : CObject(other),
      m_nHelpID(other.m_nHelpID),
      m_strResID(other.m_strResID),
      m_strCaption(other.m_strCaption),
      m_sharedControls(other.m_sharedControls),
      m_bindings(other.m_bindings),
      m_ListData(other.m_ListData),
      m_ControlHelpData(other.m_ControlHelpData),
      m_TextData(other.m_TextData) {
  if (!m_sharedControls) t_dialogDataNodes.Copy(other.m_ControlData, m_ControlData);
}

VXRMDialogData& VXRMDialogData::operator=(const VXRMDialogData& other) {
  if (this == &other) return *this;
  CObject::operator=(other);
  m_nHelpID = other.m_nHelpID;
  m_strResID = other.m_strResID;
  m_strCaption = other.m_strCaption;
  DialogDataNodes& nodes = t_dialogDataNodes;
  nodes.Keep(m_ControlData);
  m_bindingsApplied.store(false, std::memory_order_relaxed);
  m_sharedControls = other.m_sharedControls;
  m_bindings = other.m_bindings;
  if (!m_sharedControls) nodes.Copy(other.m_ControlData, m_ControlData);
  m_ListData = other.m_ListData;
  m_ControlHelpData = other.m_ControlHelpData;
  m_TextData = other.m_TextData;
  return *this;
}

VXRMDialogData::~VXRMDialogData() { t_dialogDataNodes.Keep(m_ControlData); }

VXRMDialogData::ControlMap& VXRMDialogData::ControlData() {
  if (!m_sharedControls) return m_ControlData;
  if (!m_bindingsApplied.load(std::memory_order_acquire)) ApplyBindings();
  m_sharedControls.reset();
  m_bindings.clear();
  m_bindingsApplied.store(false, std::memory_order_relaxed);
  return m_ControlData;
}

const VXRMDialogData::ControlMap& VXRMDialogData::ControlData() const {
  if (!m_sharedControls) return m_ControlData;
  if (m_bindings.empty()) return m_sharedControls->controls;
  if (!m_bindingsApplied.load(std::memory_order_acquire)) ApplyBindings();
  return m_ControlData;
}

void VXRMDialogData::ApplyBindings() const {
  std::lock_guard<std::mutex> guard(DialogDataApplyLock());
  if (m_bindingsApplied.load(std::memory_order_relaxed)) return;
  t_dialogDataNodes.Copy(m_sharedControls->controls, m_ControlData);
  // In the order they were made: a control bound twice keeps the last.
  for (const ControlBinding& binding : m_bindings) {
    SControlItem& control = m_ControlData.find(binding.control->first)->second;
    control.nCtrlID = binding.nCtrlID;
    control.hWnd = binding.hWnd;
  }
  m_bindingsApplied.store(true, std::memory_order_release);
}

void VXRMDialogData::ShareControls() {
  if (m_sharedControls) return;
  m_sharedControls = std::make_shared<const SharedControls>(std::move(m_ControlData));
  m_ControlData.clear();
}

const VXRMDialogData::SControlItem* VXRMDialogData::BindControlSlowly(std::u16string_view key, LONG nCtrlID,
                                                                      HWND hWnd) {
  if (!m_sharedControls) {
    const auto found = m_ControlData.find(key);
    if (found == m_ControlData.end()) return nullptr;
    found->second.nCtrlID = nCtrlID;
    found->second.hWnd = hWnd;
    return &found->second;
  }
  const ControlMap::value_type* control = m_sharedControls->Find(key);
  if (!control) return nullptr;
  // Controls made with the bindings before are made again when next reached.
  if (m_bindingsApplied.load(std::memory_order_relaxed)) {
    t_dialogDataNodes.Keep(m_ControlData);
    m_bindingsApplied.store(false, std::memory_order_relaxed);
  }
  // Room for one binding of each control at first: a translation binds each once.
  if (m_bindings.size() == m_bindings.capacity())
    m_bindings.reserve(std::max(m_bindings.size() * 2, m_sharedControls->controls.size()));
  m_bindings.push_back(ControlBinding{control, nCtrlID, hWnd});
  return &control->second;
}

bool VXRMDialogData::GetControlData(const CString& strKey, SControlItem& item) const {
  return DialogDataFind(ControlData(), strKey, item);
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
