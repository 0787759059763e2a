// CDBFolderTree, following the open database: the application events it
// hears, the engine's folder events and the folder monitor's renames, and
// the insertions, removals and colour updates they lead to. The nodes, the
// load and the lookups are in DBFolderTree.cpp.
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/AppEvent.h"
#include "src/app/panes/DBFolderTree.h"

namespace {

constexpr DWORD kFolderEventsSuccess = 10001;
// The folder monitor's events reach the engine's queue as this group; code
// 23: a folder was renamed on disk (first text the old path, second the new).
constexpr UINT kFolderEventsMonitorGroup = 300, kFolderEventsMonitorRenamed = 23;

}  // namespace

void CDBFolderTree::OnAppEvent(const SAppEvent& event) {
  try {
    if (event.m_nType == eAppEventDatabaseClosed)
      Empty();
    else if (event.m_nType == eAppEventEngine && event.m_pEvent)
      OnEngineEvent(*event.m_pEvent);
  } catch (...) {
    if (CTZLLogfile* log = Log()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
}

void CDBFolderTree::OnEngineEvent(VXEvent& event) {
  if (event.Major() == kFolderEventsMonitorGroup) {
    if (event.Minor() == kFolderEventsMonitorRenamed) OnFolderRenamedOnDisk(event);
    return;
  }
  if (event.Major() != CRKEngine5::kEventGroup) return;
  switch (event.Minor()) {
    // The load may have met the folder already: its event comes after.
    case CRKEngine5::eEventFolderAdded:
      if (!SearchFolder(event.Data1())) InsertFolder(event.Data1(), false);
      break;
    case CRKEngine5::eEventFolderChanged: OnFolderUpdated(event); break;
    case CRKEngine5::eEventFolderRenamed: OnFolderRenamed(event); break;
    case CRKEngine5::eEventFolderMoved: OnFolderMoved(event); break;
    case CRKEngine5::eEventFolderRemoved:
      if (NodePtr node = SearchFolder(event.Data1())) RemoveNode(node);
      break;
    default: break;
  }
}

void CDBFolderTree::OnFolderUpdated(VXEvent& event) {
  const NodePtr node = SearchFolder(event.Data1());
  if (!node) return;
  CRKFolder5 record;
  if (Engine()->GetFolder(event.Data1(), &record) != kFolderEventsSuccess) {
    if (event.Data2() == CRKEngine5::eFolderUpdateChildren) Raise(eFolderTreeRebuild, nullptr, nullptr);
    return;
  }
  FillFolderNode(*node, record);
  ApplyColorCoding(*node, ReadColorCoding(record.Oid()));
  UpdateChildColors(node);
  Raise(eFolderTreeNodeChanged, &node, &event);
  RaiseColorsChanged(node);
  if (event.Data2() != CRKEngine5::eFolderUpdateParent) return;
  RemoveNode(node);
  InsertFolder(event.Data1(), true);
  Raise(eFolderTreeRebuild, nullptr, nullptr);
}

void CDBFolderTree::OnFolderRenamed(VXEvent& event) {
  const NodePtr node = SearchFolder(event.Data1());
  CRKFolder5 record;
  if (!node || Engine()->GetFolder(event.Data1(), &record) != kFolderEventsSuccess) return;
  FillFolderNames(*node, record);
  Raise(eFolderTreeNodeRenamed, &node, nullptr);
}

void CDBFolderTree::OnFolderMoved(VXEvent& event) {
  if (const NodePtr node = SearchFolder(event.Data1())) {
    RemoveNode(node);
    InsertFolder(event.Data1(), true);
  } else {
    InsertFolder(event.Data1(), false);
  }
  Raise(eFolderTreeRebuild, nullptr, nullptr);
}

// The engine renames the folder itself later; the node's listeners look again now.
void CDBFolderTree::OnFolderRenamedOnDisk(VXEvent& event) {
  CRKEngine5* engine = Engine();
  UINT folderId = engine->GetFolderOid(event.String1(), nullptr, 0);
  if (folderId == 0) folderId = engine->GetFolderOid(event.String2(), nullptr, 0);
  if (folderId == 0) return;
  if (const NodePtr node = SearchFolder(folderId)) Raise(eFolderTreeNodeChanged, &node, &event);
}

// ---- insertion

CDBFolderTree::NodePtr CDBFolderTree::InsertFolder(UINT folderId, bool recursive) {
  CRKFolder5 record;
  if (Engine()->GetFolder(folderId, &record) != kFolderEventsSuccess) return nullptr;
  if (record.ParentFolder() == 0) return InsertRootFolder(record, recursive);
  NodePtr parent = SearchFolder(record.ParentFolder());
  if (!parent) {
    InsertFolder(record.ParentFolder(), false);
    parent = SearchFolder(record.ParentFolder());
    if (!parent) return nullptr;
  }
  const SColorCoding parentCoding = ReadColorCoding(parent->FolderId);
  NodePtr node = CreateFolderNode(record, recursive, &parentCoding);
  parent->AddChild(node);
  AdoptChildren(node, record);
  Raise(eFolderTreeNodeAdded, &node, nullptr);
  return node;
}

CDBFolderTree::NodePtr CDBFolderTree::InsertRootFolder(const CRKFolder5& record, bool recursive) {
  const CString windowsPath(record.URI().WindowsPath());
  NodePtr drive = FindDrive(windowsPath);
  if (!drive) {
    CString driveText;
    VXFileSystem::FileSplit(windowsPath, &driveText, nullptr, nullptr, nullptr);
    drive = CreateDriveNode(driveText, record.MediaSerialDW(), record.MediaID());
    m_root->AddChild(drive);
  }
  NodePtr node = CreateFolderNode(record, recursive, nullptr);
  AdoptChildren(node, record);
  NodePtr home = drive;
  for (const NodePtr& child : drive->Children) {
    if (child->Type != SNode::eMedium) continue;
    home = FindMedium(drive, node->MediumSerial);
    if (!home) {
      home = CreateMediumNode(node->MediumSerial, node->MediumLabel);
      drive->AddChild(home);
    }
    break;
  }
  home->AddChild(node);
  Raise(eFolderTreeRebuild, nullptr, nullptr);
  return node;
}

// Sub-folders that were in the tree elsewhere (a parent added after its children) move below the new node.
void CDBFolderTree::AdoptChildren(const NodePtr& node, const CRKFolder5& record) {
  for (UINT childId : record.Children()) {
    const NodePtr child = SearchFolder(childId);
    if (!child || child->Parent.lock() == node) continue;
    if (const NodePtr from = child->Parent.lock()) from->RemoveChild(child, false);
    node->AddChild(child);
  }
}

// ---- removal

// A medium or drive that would stay empty goes with its last folder.
void CDBFolderTree::RemoveNode(const NodePtr& node) {
  const NodePtr parent = node->Parent.lock();
  if (!parent) return;
  switch (parent->Type) {
    case SNode::eFolder: DropNode(parent, node); break;
    case SNode::eMedium:
      if (parent->Children.size() == 1)
        DropNode(parent->Parent.lock(), parent);
      else
        DropNode(parent, node);
      break;
    case SNode::eDrive:
      if (parent->Children.size() == 1) {
        Raise(eFolderTreeNodeRemoving, &parent, nullptr);
        CRKEngine5* engine = Engine();
        if (VXFileSystem* files = engine ? engine->FileSystem() : nullptr) {
          CString root = parent->Name;
          VXFileSystem::AppendBackslash(root);
          files->EndMonitorFolder(root);
        }
        EraseNode(parent);
        m_root->RemoveChild(parent, true);
      } else {
        DropNode(parent, node);
      }
      break;
    default: break;
  }
}

void CDBFolderTree::DropNode(const NodePtr& parent, const NodePtr& node) {
  if (!parent) return;
  // The node stays alive through the dispatch, whoever else lets it go.
  const NodePtr going = node;
  Raise(eFolderTreeNodeRemoving, &going, nullptr);
  EraseNode(going);
  parent->RemoveChild(going, true);
}

// The sub-tree's ids go with it: a tree control that looks one up must hear
// that it is gone, not find a node cut off from the tree.
void CDBFolderTree::EraseNode(const NodePtr& node) {
  m_nodes.Erase(node->Id);
  for (const NodePtr& child : node->Children) EraseNode(child);
}

// ---- colours after a change

void CDBFolderTree::UpdateChildColors(const NodePtr& node) {
  for (const NodePtr& child : node->Children) {
    const bool changed = ApplyColorCoding(*child, ReadColorCoding(child->FolderId));
    if (!child->Children.empty()) UpdateChildColors(child);
    if (changed) RaiseColorsChanged(child);
  }
}
