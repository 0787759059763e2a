// VXFileWnd: the sort presets of tool bar 502 and the custom order (see
// VXFileWnd.h): the list of the engine's sort definitions, the choice in
// it, and reordering files by dragging them while a custom order is chosen.
// The list's entries carry a number: 0 an ordinary definition, -1 the
// default one, -2 a custom order (shown in brackets, listed first), and
// kCmdSortPresetEdit on the last entry, which opens the preferences.
#include <algorithm>
#include <set>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKSortDefinition.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXDragDropData.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"

namespace {

constexpr const char16_t* kFileWndSortSource = u"VXFileWnd";
constexpr LONG_PTR kFileWndSortDefault = -1, kFileWndSortCustom = -2;
constexpr int kFileWndSortPreferencesPage = 12;

CRKEngine5* FileWndSortEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

bool FileWndSortIsCustom(const CRKSortDefinition& definition) {
  return (definition.Data().flags & CRKSortDefinition::eFlagCustomOrder) != 0;
}

LONG_PTR FileWndSortEntryData(const CXTPControlComboBox& list, int index) {
  return static_cast<LONG_PTR>(list.GetItemData(index));
}

// The group of the item: its row's, else the one holding it.
VXFileWndGroup* FileWndSortGroupHolding(VXFileWndGroup* group, const VXFileWndItem* item) {
  if (group->m_items.IndexOf(item) >= 0) return group;
  for (size_t i = 0; VXFileWndGroup* child = group->ChildAt(i); ++i)
    if (VXFileWndGroup* found = FileWndSortGroupHolding(child, item)) return found;
  return nullptr;
}

}  // namespace

// ---- the list

void VXFileWnd::FillSortPresets(const CString& name) {
  CXTPControlComboBox* list = GetSortPresetList();
  if (!list) return;
  list->ResetContent();
  m_bCustomOrder = false;
  std::vector<CRKSortDefinition*> definitions;
  if (CRKEngine5* engine = FileWndSortEngine()) engine->GetSortDefinitions(definitions);
  int chosen = -1, fallback = -1;
  for (const CRKSortDefinition* definition : definitions) {
    const CRKSortDefinition::SData& data = definition->Data();
    int index;
    if (FileWndSortIsCustom(*definition)) {
      index = list->InsertString(0, (u"[" + data.name + u"]").GetString());
      list->SetItemData(index, static_cast<DWORD_PTR>(kFileWndSortCustom));
      // Everything listed so far moved down by one.
      if (chosen >= 0) ++chosen;
      if (fallback >= 0) ++fallback;
    } else {
      index = list->AddString(data.name.GetString());
      const bool isDefault = (data.flags & CRKSortDefinition::eFlagDefault) != 0;
      list->SetItemData(index, static_cast<DWORD_PTR>(isDefault ? kFileWndSortDefault : 0));
      if (isDefault) fallback = index;
    }
    if (data.name == name) chosen = index;
  }
  CString edit;
  if (CRKResManager* resources = CRKResManager::Instance()) resources->GetCommandDisplayText(kCmdSortPresetEdit, edit, false);
  const int last = list->AddString(edit.GetString());
  list->SetItemData(last, kCmdSortPresetEdit);
  list->SetCurSel(chosen >= 0 ? chosen : fallback);
  m_bCustomOrder = list->GetCurSel() >= 0 && FileWndSortEntryData(*list, list->GetCurSel()) == kFileWndSortCustom;
  CRKSortDefinition::FreeTVRKPSortDefinition(definitions);
}

bool VXFileWnd::GetListedSortDefinition(CRKSortDefinition& definition) const {
  definition.Data() = CRKSortDefinition::SData();
  CXTPControlComboBox* list = GetSortPresetList();
  CRKEngine5* engine = FileWndSortEngine();
  if (!list || !engine || list->GetCurSel() < 0) return false;
  CString name = list->GetLBText(list->GetCurSel());
  if (FileWndSortEntryData(*list, list->GetCurSel()) < 0) {
    name.Remove(u'[');
    name.Remove(u']');
  }
  return engine->GetSortDefinition(name, definition);
}

void VXFileWnd::OnSortPresetSelected() {
  CXTPControlComboBox* list = GetSortPresetList();
  if (!list || list->GetCurSel() < 0) return;
  const LONG_PTR data = FileWndSortEntryData(*list, list->GetCurSel());
  if (data <= 0) {
    CRKSortDefinition definition;
    if (!GetListedSortDefinition(definition)) return;
    if (VXProperty* property = m_settings.VXPGetProperty(CProperties::ePropSortName))
      property->SetString(definition.Data().name);
    m_bCustomOrder = FileWndSortIsCustom(definition);
    if (!m_bCreating) StartTimer(kTimerReload, kSortReloadDelay);
    return;
  }
  CWnd* main = AfxGetMainWnd();
  if (data == static_cast<LONG_PTR>(kCmdSortPresetEdit)) {
    if (auto* frame = dynamic_cast<CMainFrame*>(main)) frame->ShowPreferences(kFileWndSortPreferencesPage);
    return;
  }
  if (main && main->m_hWnd) ::PostMessageW(main->m_hWnd, WM_COMMAND, static_cast<WPARAM>(data), 0);
}

// ---- the custom order

bool VXFileWnd::ResortItems(int target, bool after, const VXDragDropData& payload) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"VXFileWnd::ResortItems", __LINE__,
                                  kFileWndSortSource);
  CRKSortDefinition definition;
  const int context = CustomOrderContext(m_nKind);
  CRKEngine5* engine = FileWndSortEngine();
  if (!engine || context < 0 || !GetSortDefinition(definition) || !FileWndSortIsCustom(definition)) return false;
  if (target < 0 || target >= static_cast<int>(m_items.size())) return false;
  VXFileWndItem* targetItem = m_items[static_cast<size_t>(target)];
  VXFileWndGroup* group = nullptr;
  if (targetItem->m_nRow >= 0 && targetItem->m_nRow < static_cast<int>(m_rows.size()))
    group = m_rows[static_cast<size_t>(targetItem->m_nRow)].pGroup;
  if (!group || group->m_items.IndexOf(targetItem) < 0)
    for (VXFileWndGroup* root : m_groups)
      if ((group = FileWndSortGroupHolding(root, targetItem)) != nullptr) break;
  if (!group) return false;
  const UINT targetFile = targetItem->m_nFileID;
  std::set<UINT> draggedSet;
  for (const auto& pair : payload.m_arrPairs)
    if (pair.second != targetFile) draggedSet.insert(pair.second);
  if (draggedSet.empty()) return true;
  const std::vector<UINT> dragged(draggedSet.begin(), draggedSet.end());  // ascending
  std::vector<UINT> order;
  for (size_t i = 0; i < group->m_items.size(); ++i)
    if (!draggedSet.count(group->m_items.FileIdAt(i))) order.push_back(group->m_items.FileIdAt(i));
  auto at = std::find(order.begin(), order.end(), targetFile);
  if (after && at != order.end()) ++at;
  order.insert(at, dragged.begin(), dragged.end());
  const UINT key = group->m_nKeyOid != 0 ? group->m_nKeyOid : m_nRefId;
  engine->UpdateSortArray(static_cast<CRKEngine5::EBlobStoreID>(context), key, order, static_cast<DWORD>(m_nViewId));
  ReorderGroupItems(group, dragged, targetFile, after);
  return true;
}

bool VXFileWnd::StoreShownOrder() {
  CRKSortDefinition definition;
  const int context = CustomOrderContext(m_nKind);
  CRKEngine5* engine = FileWndSortEngine();
  const VXFileWndGroup* group = GetFocusedGroup();
  if (!engine || context <= 0 || !GetSortDefinition(definition) || !group) return false;
  const UINT key = group->m_nKeyOid != 0 ? group->m_nKeyOid : m_nRefId;
  const auto store = static_cast<CRKEngine5::EBlobStoreID>(context);
  std::vector<UINT> selected;
  GetSelectedFileIds(selected, false);
  std::vector<UINT> order;
  const bool stored = selected.size() >= 2 && engine->GetSortArray(store, key, order) == 10001 &&
                      std::find(order.begin(), order.end(), selected.front()) != order.end();
  if (stored) {
    const std::set<UINT> moving(selected.begin() + 1, selected.end());
    std::erase_if(order, [&](UINT file) { return moving.count(file) != 0; });
    const auto behind = std::find(order.begin(), order.end(), selected.front()) + 1;
    order.insert(behind, selected.begin() + 1, selected.end());
  } else {
    // A file shown twice in the group keeps its first place.
    order.clear();
    std::set<UINT> seen;
    for (size_t i = 0; i < group->m_items.size(); ++i)
      if (seen.insert(group->m_items.FileIdAt(i)).second) order.push_back(group->m_items.FileIdAt(i));
  }
  engine->UpdateSortArray(store, key, order, static_cast<DWORD>(m_nViewId));
  StartTimer(kTimerReload, kSortReloadDelay);
  return true;
}

// The dragged items keep their present relative order next to the target;
// the group's items stand together in m_items, so the window's order is the
// old one with the group's run replaced.
void VXFileWnd::ReorderGroupItems(VXFileWndGroup* group, const std::vector<UINT>& dragged, UINT targetFile,
                                  bool after) {
  const std::set<UINT> draggedSet(dragged.begin(), dragged.end());
  std::vector<VXFileWndItem*> moving, staying;
  for (VXFileWndItem* item : group->m_items)
    (draggedSet.count(item->m_nFileID) ? moving : staying).push_back(item);
  auto at = std::find_if(staying.begin(), staying.end(),
                         [&](const VXFileWndItem* item) { return item->m_nFileID == targetFile; });
  if (after && at != staying.end()) ++at;
  staying.insert(at, moving.begin(), moving.end());
  const std::set<const VXFileWndItem*> members(group->m_items.begin(), group->m_items.end());
  group->m_items = staying;
  const VXFileWndItem* focused =
      m_nFocus >= 0 && m_nFocus < static_cast<int>(m_items.size()) ? m_items[static_cast<size_t>(m_nFocus)] : nullptr;
  std::vector<VXFileWndItem*> items;
  items.reserve(m_items.size());
  bool placed = false;
  for (VXFileWndItem* item : m_items) {
    if (!members.count(item)) {
      items.push_back(item);
    } else if (!placed) {
      items.insert(items.end(), staying.begin(), staying.end());
      placed = true;
    }
  }
  m_items.SetOrder(items);
  m_fileIndex.Drop();  // a file shown twice may have its items in another order
  const auto focusAt = std::find(m_items.begin(), m_items.end(), focused);
  m_nFocus = focused && focusAt != m_items.end() ? static_cast<int>(focusAt - m_items.begin()) : m_nFocus;
  RecalcLayout(false);
  if (m_hWnd) Invalidate(FALSE);
}
