#pragma once
// CDBFolderTree: the application's in-memory folder tree of the open
// database, which every folder tree of the program shows: one root for the
// database, below it the drives (a drive letter or a network share), below a
// drive its media (left out where a drive holds one medium only), below them
// the catalogue's root folders and their sub-folders. The application object
// owns the one instance; the main frame fills it when a database opens and
// hands it every application event, from which it follows the engine's
// folder events and the folder monitor's renames.
//
// Main thread only, no locks: loads and events come through the frame's
// synchronous dispatch. Nodes are shared, so that a tree control may keep one
// alive while the model drops or replaces it; node ids hold until the next
// load only (they restart at 1).
//
// The model's own changes are application events 21 to 26 (EFolderTreeEvent).
// Where an event's data pointer is a node, it is the address of the node's
// shared pointer, valid during the dispatch only.
//
// Error rule: lookups answer false or an empty node; nothing here throws.
// An engine record that cannot be read is left out; an exception while one
// folder is read leaves that folder out; one that ends a load is logged and
// leaves the model empty with event 21 raised. Event handling logs and
// swallows its exceptions.
//
// The class is in two files: the nodes, the load and the lookups here
// (DBFolderTree.cpp), the engine's events and the incremental changes in
// DBFolderTreeEvents.cpp.
#include <functional>
#include <memory>
#include <vector>

#include "src/app/panes/TreeNodeTable.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CRKFolder5;
class CTZLLogfile;
class VXEvent;
struct SAppEvent;

// The application events the folder model raises.
enum EFolderTreeEvent : int {
  eFolderTreeRebuild = 21,       // the structure changed: listeners rebuild from the model
  eFolderTreeNodeChanged = 22,   // a folder node's data was refreshed (the engine event attached)
  eFolderTreeNodeColors = 23,    // a folder node's colour coding changed
  eFolderTreeNodeAdded = 24,     // a folder node was added below a folder
  eFolderTreeNodeRemoving = 25,  // a node is about to leave the tree
  eFolderTreeNodeRenamed = 26,   // a folder was renamed
};

class CDBFolderTree {
 public:
  struct SNode;
  using NodePtr = std::shared_ptr<SNode>;

  struct SNode : std::enable_shared_from_this<SNode> {
    enum EType : int { eDatabase = 1, eDrive = 2, eMedium = 3, eFolder = 4 };
    enum : DWORD {
      eFlagTextColor = 0x01,
      eFlagBackColor = 0x02,
      eFlagSizes = 0x10,          // the four size fields are known
      eFlagFixedLocation = 0x20,  // the root of a drive, or a folder on an optical drive
    };

    UINT Id = 0;
    int Type = eDatabase;
    DWORD Flags = 0;
    UINT FolderId = 0;
    std::weak_ptr<SNode> Parent;
    std::vector<NodePtr> Children;
    CString Name;
    // Drive-relative for a folder ("Photos\2020"), the drive text for a drive.
    CString Path;
    UINT DriveType = 0;
    CString FriendlyName;
    CString Comment;
    DWORD MediumSerial = 0;
    CString MediumLabel;
    __int64 OwnFileCount = 0;
    __int64 TotalFileCount = 0;
    __int64 OwnFileSize = 0;
    __int64 TotalFileSize = 0;
    COLORREF BackColor = COLORREF(0);
    COLORREF TextColor = COLORREF(0);

    // The child takes this node as its parent and goes last.
    void AddChild(const NodePtr& child);
    // By identity; the others keep their order. Without clear the child
    // keeps its parent pointer.
    void RemoveChild(const NodePtr& child, bool clear);
    // Empties the parent and, recursively, the children.
    void Clear();
    // A drive itself, a medium's drive, a folder's nearest drive; else empty.
    NodePtr GetDrive();
    // A medium itself, a folder's nearest medium (none below a drive whose
    // medium level was left out); else empty.
    NodePtr GetMedium();
    // A medium's drive, a folder's nearest medium or drive; else empty.
    NodePtr GetVolume();
    // The identity that survives reloads: "db", "drv", "med" or "fld" and the
    // name, serial or folder id.
    CString GetKey() const;
  };

  // Where the model's application events go; empty: the application's dispatcher.
  using AppEventSink = std::function<void(const SAppEvent&)>;
  // Called before each folder is read during a load (id 0: before the root
  // folders are listed); a throw stands for a read that failed with an exception.
  using ReadFault = std::function<void(UINT folderId)>;

  // The application's engine and dispatcher.
  CDBFolderTree();
  // A given engine (null: the application's) and event sink.
  CDBFolderTree(CRKEngine5* engine, AppEventSink sink);
  virtual ~CDBFolderTree();
  CDBFolderTree(const CDBFolderTree&) = delete;
  CDBFolderTree& operator=(const CDBFolderTree&) = delete;

  // Rebuilds the whole model from the open database; ids restart at 1.
  void InnerLoadFromDB();
  // 12 empties the model, 15 (an engine event) is followed; others pass.
  void OnAppEvent(const SAppEvent& event);

  // Id 0 gives the root.
  bool FindNode(UINT id, NodePtr& node) const;
  NodePtr GetRoot() const { return m_root; }
  // Depth-first, pre-order, in child order: the first folder node of the id.
  NodePtr SearchFolder(UINT folderId) const;
  // The root's drive child for the path's drive part, ignoring case.
  NodePtr FindDrive(const CString& path) const;
  NodePtr FindMedium(const NodePtr& drive, DWORD serial) const;
  // A folder node's own and total sizes and counts, asked of the engine;
  // other nodes get zeros and no flag 0x10.
  void CalcSizes(const NodePtr& node);
  // Drive, medium and folder nodes in the model.
  size_t NodeCount() const { return m_nodes.Size(); }

  void SetReadFaultForTesting(ReadFault fault) { m_readFault = std::move(fault); }

 private:
  // What the engine's colour coding of a folder said.
  struct SColorCoding {
    bool read = false;  // the engine answered
    UINT mode = 0;
    COLORREF text = COLORREF(0), back = COLORREF(0);
    bool textValid = false, backValid = false;
  };

  CRKEngine5* Engine() const;
  CTZLLogfile* Log() const;
  void Raise(int type, const NodePtr* node, VXEvent* event);
  void RaiseColorsChanged(const NodePtr& node);
  void Empty();
  // ---- the full load (DBFolderTree.cpp)
  void LoadRootFolders();
  void LoadRootFolder(UINT folderId);
  void CollapseSingleMedia();
  void PeekMessagesNowAndThen();
  // ---- nodes from records
  NodePtr NewNode(int type);
  NodePtr CreateDriveNode(const CString& drive, DWORD serial, const CString& label);
  NodePtr CreateMediumNode(DWORD serial, const CString& label);
  // With recursive the sub-folders follow, each read once; parent: the
  // coding of the folder the node goes below, for a folder that takes its
  // parent's colours. Children that cannot be read (or throw) are left out.
  NodePtr CreateFolderNode(const CRKFolder5& record, bool recursive, const SColorCoding* parent);
  void AddFolderChildren(const NodePtr& node, const CRKFolder5& record, const SColorCoding& coding);
  // The node's names, path, flags and texts from the record; the coding is
  // the node's colours as read (or taken from its parent).
  void FillFolderNode(SNode& node, const CRKFolder5& record);
  void FillFolderNames(SNode& node, const CRKFolder5& record);
  SColorCoding ReadColorCoding(const CRKFolder5& record, const SColorCoding* parent);
  SColorCoding ReadColorCoding(UINT folderId);
  // Takes the coding's colours; true when they differ from what the node had.
  static bool ApplyColorCoding(SNode& node, const SColorCoding& coding);
  static void ClearAncestorSizes(SNode& node);
  // ---- after a load, for a colour change (DBFolderTreeEvents.cpp)
  // Each child's colours anew, its children first; event 23 for each that changed.
  void UpdateChildColors(const NodePtr& node);
  // ---- the engine's events (DBFolderTreeEvents.cpp)
  void OnEngineEvent(VXEvent& event);
  void OnFolderUpdated(VXEvent& event);
  void OnFolderRenamed(VXEvent& event);
  void OnFolderMoved(VXEvent& event);
  void OnFolderRenamedOnDisk(VXEvent& event);
  NodePtr InsertFolder(UINT folderId, bool recursive);
  NodePtr InsertRootFolder(const CRKFolder5& record, bool recursive);
  void AdoptChildren(const NodePtr& node, const CRKFolder5& record);
  void RemoveNode(const NodePtr& node);
  // Raises 25 for the node that goes, takes it off its parent and out of the map.
  void DropNode(const NodePtr& parent, const NodePtr& node);
  void EraseNode(const NodePtr& node);

  CRKEngine5* m_engine = nullptr;
  AppEventSink m_sink;
  NodePtr m_root;
  CTreeNodeTable<SNode> m_nodes;
  UINT m_nextId = 1;
  ULONGLONG m_lastPeek = 0;
  UINT m_sincePeekCheck = 0;
  ReadFault m_readFault;
};
