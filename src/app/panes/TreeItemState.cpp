// The tree-state block written and read, and one record applied to a tree
// item.
#include "src/app/panes/TreeItemState.h"

#include "base/RKException.h"
#include "base/RKFile.h"
#include "src/app/application/OrvidaApp.h"
#include "ui/XTPTreeCtrl.h"

namespace {

constexpr unsigned short kTreeStateFormatVersion = 1;
constexpr unsigned short kTreeStateRecordVersion = 2;
// The least a record can take: an empty key's length word, its version
// and its flags (record version 1 has no second value).
constexpr UINT kTreeStateLeastRecordBytes = 4 + 2 + 4;

// One record into the map (a key read before keeps its record); false for
// a record of a version this program does not know, whose fields it
// cannot step over.
bool TreeStateReadRecord(CRKFile& file, CTreeItemStateMap& states) {
  CString key;
  unsigned short version = 0;
  STreeItemState state;
  file >> key >> version;
  if (version > kTreeStateRecordVersion) return false;
  file >> state.m_dwFlags;
  if (version >= 2) file >> state.m_nValue2;
  states.emplace(key, state);
  return true;
}

bool TreeStateReadBlock(CRKFile& file, CTreeItemStateMap& states) {
  unsigned short format = 0;
  file >> format;
  // The count is bounded by the bytes left: a damaged one throws here
  // instead of making the loop below run on.
  const DWORD count = file.ReadCount(kTreeStateLeastRecordBytes);
  for (DWORD i = 0; i < count; ++i)
    if (!TreeStateReadRecord(file, states)) return false;
  return true;
}

void TreeStateLogUnreadable() {
  COrvidaApp::LogToProgram(true, u"A stored tree state could not be read; the tree keeps its default state.",
                           __LINE__, RK_SOURCE_FILE);
}

}  // namespace

CRKFile& RKStoreTreeState(CRKFile& file, const CTreeItemStateMap& states) {
  file << kTreeStateFormatVersion << static_cast<unsigned int>(states.size());
  for (const auto& [key, state] : states)
    file << key << kTreeStateRecordVersion << static_cast<unsigned int>(state.m_dwFlags) << state.m_nValue2;
  return file;
}

bool RKLoadTreeState(CRKFile& file, CTreeItemStateMap& states) {
  states.clear();
  bool read = false;
  try {
    read = TreeStateReadBlock(file, states);
  } catch (const CRKException&) {
    read = false;
  }
  if (read) return true;
  // Part of a damaged block is no better than none: the records read so
  // far may belong to another tree's items.
  states.clear();
  TreeStateLogUnreadable();
  return false;
}

void STreeItemState::Apply(CXTPTreeCtrlBase& tree, HTREEITEM hItem) const {
  if (!hItem) return;
  tree.Expand(hItem, (m_dwFlags & eExpanded) ? TVE_EXPAND : TVE_COLLAPSE);
  if (!(m_dwFlags & eSelected))
    tree.SetItemState(hItem, 0, TVIS_SELECTED);
  else if (tree.IsMultiSelect())
    tree.SetItemState(hItem, TVIS_SELECTED, TVIS_SELECTED);
  else
    tree.SelectItem(hItem);
  if (!(m_dwFlags & eFocused))
    tree.SetItemState(hItem, 0, TVIS_FOCUSED);
  else if (tree.IsMultiSelect())
    tree.FocusItem(hItem);
  else
    tree.SelectItem(hItem);
}

void STreeItemState::ApplyToTreeCtrl(CTreeCtrl& tree, HTREEITEM hItem) const {
  if (!hItem) return;
  tree.Expand(hItem, (m_dwFlags & eExpanded) ? TVE_EXPAND : TVE_COLLAPSE);
  if (m_dwFlags & eSelected)
    tree.SelectItem(hItem);
  else
    tree.SetItemState(hItem, 0, TVIS_SELECTED);
  if (m_dwFlags & eFocused)
    tree.SelectItem(hItem);
  else
    tree.SetItemState(hItem, 0, TVIS_FOCUSED);
}
