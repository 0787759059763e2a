#pragma once
// CDBGroupTree: the application's in-memory category tree of the open
// database, with the file counts the category trees show. The root is the
// all-files category (id 1); the top-level categories hang below it, each
// with its sub-categories in display order. The application object owns the
// one instance; the main frame fills it right after the folder model and
// hands it every application event after the folder model.
//
// Main thread only, no locks. Counts are computed per node on request
// (SNode::CalcCounts) and marked unknown (flag 0x04 cleared) whenever what
// they depend on may have changed. While the engine updates its data-driven
// categories the model is suspended (changes applied, no events raised, one
// event 27 at the end); while an import changes categories it is out of date
// (events ignored, reloaded at the end).
//
// The model's own changes are application events 27 to 32 (EGroupTreeEvent).
// Where an event's data pointer is a node, it is the address of the node's
// shared pointer, valid during the dispatch only.
//
// Error rule: lookups answer false or an empty node; nothing here throws.
// A category the engine cannot read is left out; an exception while one
// category is read leaves that one out; one that ends a load is logged and
// leaves the model empty with event 27 raised. Event handling logs and
// swallows its exceptions.
//
// The class is in two files: the nodes, the load, the lookups and the counts
// here (DBGroupTree.cpp), the events in DBGroupTreeEvents.cpp.
#include <functional>
#include <memory>
#include <vector>

#include "src/app/panes/TreeNodeTable.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CBitVector;
class CRKEngine5;
class CRKGroup5;
class CTZLLogfile;
class VXEvent;
struct SAppEvent;

// The application events the category model raises.
enum EGroupTreeEvent : int {
  eGroupTreeRebuild = 27,       // reloaded, or a suspension ended: listeners rebuild
  eGroupTreeNodeChanged = 28,   // a node's data changed (the engine event attached)
  eGroupTreeNodeColors = 29,    // a node's colour coding changed
  eGroupTreeNodeAdded = 30,     // a node was added
  eGroupTreeNodeRemoving = 31,  // a node is about to go; the parameter is its category id
  eGroupTreeNodeMoved = 32,     // a node was moved; the value is the node id of its new parent, -1 for none
};

class CDBGroupTree {
 public:
  struct SNode;
  using NodePtr = std::shared_ptr<SNode>;

  struct SNode : std::enable_shared_from_this<SNode> {
    enum EType : int { eAllFiles = 1, eBuilder = 2, eKeywords = 3, eOther = 4 };
    enum : DWORD {
      eFlagTextColor = 0x01,
      eFlagBackColor = 0x02,
      eFlagCountsKnown = 0x04,
      eFlagFormula = 0x08,
      eFlagInError = 0x10,
      eFlagAlias = 0x20,
      eFlagFileSetsKept = 0x40,
    };
    // Bits of DataDrivenFlags.
    enum : DWORD { eDataDrivenRoot = 0x1, eDataDrivenChild = 0x2, eDataDrivenPending = 0x4 };
    // Bits of CategoryFlags the model reads.
    enum : DWORD {
      eCategorySystem = 0x20,
      eCategorySealed = 0x40,
      eCategoryKeywordRoot = 0x800,
      eCategoryDataDrivenRoot = 0x4000,
      eCategoryDataDrivenChild = 0x8000,
      eCategoryDataDrivenAuto = 0x10000,
      eCategoryKeywordChild = 0x20000,
    };

    SNode();
    ~SNode();
    SNode(const SNode&) = delete;
    SNode& operator=(const SNode&) = delete;

    UINT Id = 0;
    int Type = eAllFiles;
    DWORD Flags = 0;
    UINT CategoryId = 0;
    std::weak_ptr<SNode> Parent;
    std::vector<NodePtr> Children;
    CString Name;
    CString Description;
    int SortSequence = 0;
    DWORD CategoryFlags = 0;
    __int64 OwnFileCount = 0;
    __int64 FileCount = 0;
    COLORREF BackColor = COLORREF(0);
    COLORREF TextColor = COLORREF(0);
    // Kept only with flag 0x40.
    std::unique_ptr<CBitVector> OwnFiles;
    std::unique_ptr<CBitVector> Files;
    DWORD DataDrivenFlags = 0;

    // Inside one read transaction of the engine's connection; when it cannot
    // begin nothing changes (the counts stay unknown). A category that cannot
    // be read counts 0 and 0, known. keepFileSets: the two sets stay (0x40).
    void CalcCounts(bool keepFileSets);
    // Whether categories may be dropped onto the node.
    bool AcceptsCategories(bool keywordMode) const;
    // Whether files may be assigned to the node by dropping.
    bool AcceptsFiles() const;
    void AddChild(const NodePtr& child);
    void RemoveChild(const NodePtr& child, bool clear);
    // Frees the file sets, empties the parent and, recursively, the children.
    void Clear();
    CString GetKey() const;

   private:
    friend class CDBGroupTree;
    // The model whose engine counts; set as the node is made.
    const CDBGroupTree* m_tree = nullptr;
  };

  using AppEventSink = std::function<void(const SAppEvent&)>;
  // Called before each category is read during a load (id 0: before the
  // top-level list); a throw stands for a read that failed with an exception.
  using ReadFault = std::function<void(UINT categoryId)>;
  // The panel colours a node starts with: the application's settings, these without.
  struct SPanelColors {
    COLORREF text = COLORREF(0xFFFFFF);
    COLORREF back = COLORREF(0x404040);
  };

  CDBGroupTree();
  // A given engine (null: the application's) and event sink (empty: the application's dispatcher).
  CDBGroupTree(CRKEngine5* engine, AppEventSink sink);
  virtual ~CDBGroupTree();
  CDBGroupTree(const CDBGroupTree&) = delete;
  CDBGroupTree& operator=(const CDBGroupTree&) = delete;

  void LoadFromDB();
  void OnAppEvent(const SAppEvent& event);
  bool FindNode(UINT id, NodePtr& node) const;
  NodePtr GetRoot() const { return m_root; }
  // 0 and the root's category id give the root; else depth-first, pre-order.
  NodePtr FindCategory(UINT categoryId) const;
  void InvalidateCounts(const NodePtr& node, bool recursive);
  // Nodes in the map (the root included once loaded).
  size_t NodeCount() const { return m_nodes.Size(); }
  bool Suspended() const { return m_suspended; }
  bool OutOfDate() const { return m_outOfDate; }

  void SetReadFaultForTesting(ReadFault fault) { m_readFault = std::move(fault); }

 private:
  CRKEngine5* Engine() const;
  CTZLLogfile* Log() const;
  // The panel colours and the special categories' ids, kept for the load or event at hand.
  void ReadSettings();
  void Raise(int type, const NodePtr* node, int param, int value, VXEvent* event);
  void RaiseColorsChanged(const NodePtr& node);
  void Empty();
  // ---- the load (DBGroupTree.cpp)
  void LoadTopLevel();
  void LoadTopLevelCategory(UINT categoryId);
  void PeekMessagesNowAndThen();
  // ---- nodes from records
  // Below parent (none: below the root); an existing child of the same
  // category is updated in place, added false.
  NodePtr CreateNode(const NodePtr& parent, CRKGroup5& record, bool& added);
  void CreateChildren(const NodePtr& node, const CRKGroup5& record);
  // Data, flags and colours from the record; when the colours changed (and
  // no load runs), event 29 and the children's colours anew.
  void UpdateNode(const NodePtr& node, CRKGroup5& record, bool loading);
  // The colour coding read into the node (its record, when at hand, tells
  // whether it has any); true when it changed.
  bool ReadColors(SNode& node, const CRKGroup5* record);
  void UpdateChildColors(const NodePtr& node);
  int TypeOf(UINT categoryId) const;
  // ---- events (DBGroupTreeEvents.cpp)
  void OnEngineEvent(VXEvent& event);
  void OnCategoryAdded(VXEvent& event);
  void OnCategoryChanged(VXEvent& event);
  void UpdateChildNodes(const NodePtr& node, const CRKGroup5& record);
  void OnCategoryErrorState(VXEvent& event);
  void OnCategoryRemoved(VXEvent& event);
  void EraseNode(const NodePtr& node);
  void OnCategoryMoved(VXEvent& event);
  void OnDataDrivenEvent(VXEvent& event);
  void OnImportEnded();
  void InvalidateAll() { InvalidateCounts(m_root, true); }

  CRKEngine5* m_engine = nullptr;
  AppEventSink m_sink;
  NodePtr m_root;
  bool m_suspended = false;
  bool m_outOfDate = false;
  // A full load runs: each node's colours are read once, no colour events.
  bool m_loading = false;
  CTreeNodeTable<SNode> m_nodes;
  UINT m_nextId = 1;
  ULONGLONG m_lastPeek = 0;
  UINT m_sincePeekCheck = 0;
  SPanelColors m_panel;
  UINT m_builderId = 0, m_keywordsId = 0;
  ReadFault m_readFault;
};
