// CDBGroupTree, following the open database: the application events it
// hears (the database closed, import and export modules, the engine's
// events), the engine's category events and the data-driven updates. The
// nodes, the load and the counts are in DBGroupTree.cpp.
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/AppEvent.h"
#include "src/app/panes/DBGroupTree.h"

namespace {

constexpr DWORD kGroupEventsSuccess = 10001;
// Catalogue events after which counts may be wrong: a folder renamed or
// moved, a file renamed or moved, the cached category file sets dropped.
constexpr UINT kGroupEventsCountsStale[] = {102, 103, 202, 203, 550};
// A category's error state changed (second number: in error).
constexpr UINT kGroupEventsErrorState = 502;
// The hint of event 501: the order of the category's children changed.
constexpr UINT kGroupEventsOrderHint = 4;
// Module kind bit: it changes categories; option bit: it does so now.
constexpr int kGroupEventsModuleCategories = 0x4, kGroupEventsOptionCategories = 0x1;

}  // namespace

void CDBGroupTree::OnAppEvent(const SAppEvent& event) {
  try {
    if (event.m_nType == eAppEventEngine || event.m_nType == eAppEventSettingsChanged) ReadSettings();
    switch (event.m_nType) {
      case eAppEventDatabaseClosed: Empty(); break;
      case eAppEventEngine:
        if (event.m_pEvent) OnEngineEvent(*event.m_pEvent);
        break;
      case eAppEventImpExpStarts:
        if ((event.m_nParam & kGroupEventsModuleCategories) && (event.m_nValue & kGroupEventsOptionCategories))
          m_suspended = m_outOfDate = true;
        break;
      case eAppEventImpExpEnded: OnImportEnded(); break;
      default: break;
    }
  } catch (...) {
    if (CTZLLogfile* log = Log()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
}

void CDBGroupTree::OnImportEnded() {
  if (!m_outOfDate) return;
  m_suspended = m_outOfDate = false;
  LoadFromDB();
  InvalidateAll();
  Raise(eGroupTreeRebuild, nullptr, 0, 0, nullptr);
}

void CDBGroupTree::OnEngineEvent(VXEvent& event) {
  if (event.Major() == VXDataGrouperManager::kEventGroup) {
    OnDataDrivenEvent(event);
    return;
  }
  if (event.Major() != CRKEngine5::kEventGroup) return;
  const UINT code = event.Minor();
  for (UINT stale : kGroupEventsCountsStale)
    if (code == stale) {
      InvalidateAll();
      return;
    }
  if (m_outOfDate) return;
  switch (code) {
    case CRKEngine5::eEventGroupAdded: OnCategoryAdded(event); break;
    case CRKEngine5::eEventGroupChanged: OnCategoryChanged(event); break;
    case kGroupEventsErrorState: OnCategoryErrorState(event); break;
    case CRKEngine5::eEventGroupRemoved: OnCategoryRemoved(event); break;
    case CRKEngine5::eEventGroupMoved: OnCategoryMoved(event); break;
    default: break;
  }
}

void CDBGroupTree::OnCategoryAdded(VXEvent& event) {
  if (!m_suspended) InvalidateAll();
  CRKGroup5 record;
  if (Engine()->GetGroup(event.Data1(), &record) != kGroupEventsSuccess) return;
  NodePtr parent = record.Parent() ? FindCategory(record.Parent()) : nullptr;
  if (!parent) parent = m_root;
  bool added = false;
  const NodePtr node = CreateNode(parent, record, added);
  if (added && !m_suspended) Raise(eGroupTreeNodeAdded, &node, 0, 0, nullptr);
}

void CDBGroupTree::OnCategoryChanged(VXEvent& event) {
  const NodePtr node = FindCategory(event.Data1());
  if (!node) return;
  InvalidateAll();
  CRKGroup5 record;
  if (Engine()->GetGroup(event.Data1(), &record) == kGroupEventsSuccess) {
    UpdateNode(node, record, false);
    if (event.Data2() == kGroupEventsOrderHint) UpdateChildNodes(node, record);
  }
  if (!m_suspended) Raise(eGroupTreeNodeChanged, &node, 0, 0, &event);
}

// The children keep their nodes; only what each holds is read again.
void CDBGroupTree::UpdateChildNodes(const NodePtr& node, const CRKGroup5& record) {
  std::vector<UINT> children = record.Children();
  if (node == m_root) {
    children.clear();
    Engine()->GetTopLevelGroups(children);
    children.insert(children.begin(), m_root->CategoryId);
  }
  for (UINT childId : children) {
    const NodePtr child = FindCategory(childId);
    CRKGroup5 childRecord;
    if (child && child != m_root && Engine()->GetGroup(childId, &childRecord) == kGroupEventsSuccess)
      UpdateNode(child, childRecord, false);
  }
}

void CDBGroupTree::OnCategoryErrorState(VXEvent& event) {
  const NodePtr node = FindCategory(event.Data1());
  if (!node) return;
  if (event.Data2() != 0)
    node->Flags |= SNode::eFlagInError;
  else
    node->Flags &= ~SNode::eFlagInError;
  InvalidateAll();
  if (!m_suspended) Raise(eGroupTreeNodeChanged, &node, 0, 0, &event);
}

void CDBGroupTree::OnCategoryRemoved(VXEvent& event) {
  const NodePtr node = FindCategory(event.Data1());
  if (!m_suspended) {
    if (node) Raise(eGroupTreeNodeRemoving, nullptr, static_cast<int>(event.Data1()), 0, nullptr);
    InvalidateAll();
  }
  if (!node || node == m_root) return;
  const NodePtr parent = node->Parent.lock();
  if (!parent) return;
  EraseNode(node);
  parent->RemoveChild(node, true);
}

// The sub-tree's ids go with it: a tree control that looks one up must hear
// that it is gone, not find a node cut off from the tree.
void CDBGroupTree::EraseNode(const NodePtr& node) {
  m_nodes.Erase(node->Id);
  node->m_tree = nullptr;
  for (const NodePtr& child : node->Children) EraseNode(child);
}

void CDBGroupTree::OnCategoryMoved(VXEvent& event) {
  InvalidateAll();
  const NodePtr node = FindCategory(event.Data1());
  if (!node || node == m_root) return;
  CRKGroup5 record;
  NodePtr newParent;
  if (Engine()->GetGroup(event.Data1(), &record) == kGroupEventsSuccess) {
    if (const NodePtr oldParent = node->Parent.lock()) {
      oldParent->RemoveChild(node, false);
      newParent = record.Parent() ? FindCategory(record.Parent()) : nullptr;
      if (!newParent) newParent = m_root;
      newParent->AddChild(node);
    }
    UpdateNode(node, record, false);
  }
  if (!m_suspended) Raise(eGroupTreeNodeMoved, &node, 0, newParent ? static_cast<int>(newParent->Id) : -1, nullptr);
}

void CDBGroupTree::OnDataDrivenEvent(VXEvent& event) {
  switch (event.Minor()) {
    case VXDataGrouperManager::eEventBegin: m_suspended = true; break;
    case VXDataGrouperManager::eEventEnd:
      if (!m_suspended) break;
      m_suspended = false;
      InvalidateAll();
      Raise(eGroupTreeRebuild, nullptr, 0, 0, nullptr);
      break;
    case VXDataGrouperManager::eEventPending:
      if (const NodePtr node = FindCategory(event.Data1())) {
        VXDataGrouperManager* dataGroups = Engine()->DataGrouperManager();
        node->DataDrivenFlags &= ~SNode::eDataDrivenPending;
        if (dataGroups && dataGroups->IsGroupPending(node->CategoryId))
          node->DataDrivenFlags |= SNode::eDataDrivenPending;
        Raise(eGroupTreeNodeChanged, &node, 0, 0, &event);
      }
      break;
    default: break;
  }
}
