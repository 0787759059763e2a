#pragma once
// CViewPaneGroupTreeCtrl: the category tree of the Categories client of the
// database view. One item per node of the application's category model
// (CDBGroupTree) where that node was loaded: a reload makes the root item
// alone, marked as having children, and a branch gets its children's items
// the first time it opens (100 ms after the request, at once while a view
// state is applied). Only an active filter builds the whole matching tree
// at once. The item's parameter is the node key; texts and icons are
// callbacks, the counts of a node computed the first time its label shows
// and kept by the model.
//
// Siblings are ordered by the options' sort mode (a name comparison mode
// of VXStringHelper::Compare, with bit 0x8000 the categories' own
// sequences first). The tree follows the model's events 27 to 32 without a
// full reload, tells its parent pane about a changed selection once per
// burst ("CViewPaneGroupTreeCtrlMsg", wParam 0, 250 ms after the last
// change, only when the selected items really changed), keeps its view
// state by the nodes' keys across reloads, filters and program runs, and
// shows thumbnail tips for categories.
//
// nodeItems holds exactly the nodes that have an item, by node key; beside
// it an index by category id changes with every item made or deleted, so
// that the look-ups of events and SelectGroups cost no scan of a tree of
// tens of thousands of categories.
//
// GUI thread only. Error rule: Reload, StoreLayout, LoadLayout and the
// event reactions log every exception (source "ViewPaneGroupTreeCtrl") and
// swallow it, the tree keeping what was built; Reload always turns
// redrawing back on. A key the model no longer knows gives no node: the
// item shows nothing from the callbacks, sorts by its key and is skipped
// by what needs a node. A damaged stored view state leaves the tree as it
// was loaded.
//
// The class is in three files: the options, the window, loading, sorting,
// display, the look-ups, selection by id, removal and colours here
// (ViewPaneGroupTreeCtrl.cpp); events, timers, the announcement, the view
// state, the filter, keys and tips in ViewPaneGroupTreeCtrlEvents.cpp; the
// history, stacking, relation, data-driven and sort-order commands in
// ViewPaneGroupTreeCtrlCommands.cpp; label editing, the creating, deleting,
// clipboard, paste and drop commands in ViewPaneGroupTreeCtrlEditing.cpp;
// the context menu, several new categories, the refresh and the options in
// ViewPaneGroupTreeCtrlMenu.cpp. The drop target is
// CViewPaneGroupTreeCtrlDropTarget (ViewPaneGroupTreeCtrlDropTarget.h); the
// tree registers it with its window and drags its selected categories
// itself.
//
// Branches load one at a time in the whole program: a request that comes
// while a branch loads (a second branch opened while the queue is peeked,
// an expansion inside the load) is kept and loaded when the running load
// ends, so that no item is left opened without its children.
//
// The commands' rule: a command without its selection or focused node
// beeps or does nothing as its handler says; a task that fails reports its
// own error and is deleted; one that succeeds and can be undone goes onto
// the application's undo stack.
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "src/app/dbview/RKTreeBase.h"
#include "src/app/dbview/TreeFilter.h"
#include "src/app/panes/DBGroupTree.h"
#include "src/app/panes/RKGroupTreeCtrl.h"
#include "src/app/panes/TreeItemState.h"
#include "win32/WinString.h"

class CImageList;
class CRKEngine5;
class CRKFolder5;
class CRKTaskBase;
class CViewPaneGroupTree;
class CViewPaneGroupTreeCtrlDropTarget;
class CRKFile;
class VXDataSource;
class CRKThumbTip;
class CDlgGroupAddMulti;
class VXPropertyEditorDlg;
class VXRMHotKeyManager;
class VXRegExp;
struct SAppEvent;

class CViewPaneGroupTreeCtrl : public CRKTreeBase {
 public:
  using NodePtr = CDBGroupTree::NodePtr;
  using SNode = CDBGroupTree::SNode;
  using CProperties = CRKGroupTreeCtrl::CProperties;

  // The filter the category filter form hands over: the text test of the
  // tree filters, a second text, and the flags below.
  struct SFilter : STreeFilter {
    CString m_strText2;
    bool IsActive() const { return !m_strText.IsEmpty() || !m_strText2.IsEmpty() || m_dwFlags != 0; }
  };
  enum EFilterFlag : DWORD {
    eFilterWithFiles = 0x1,        // categories without files go (system categories never do)
    eFilterDescription = 0x2,      // the text is matched against the description
    eFilterWithDescendants = 0x4,  // below a matching category nothing is tested by text
  };
  // The kind filter of GetSelectedNodes / GetSelectedIds.
  enum ESelectKind : UINT {
    eSelectNoRoot = 0x01,
    eSelectNoSystem = 0x02,
    eSelectNoBuilder = 0x04,
    eSelectNoDataDrivenRoot = 0x08,
    eSelectNoDataDrivenChild = 0x10,
    eSelectNoKeywordRoot = 0x20,
    eSelectNoKeyword = 0x40,
  };
  enum ETimer : UINT_PTR {
    eTimerAnnounce = 1,
    eTimerEditNew = 2,
    eTimerExpand = 3,
    eTimerReload = 4,
    eTimerContextMenu = 5,
  };
  static constexpr UINT kAnnounceDelay = 250, kAnnounceOtherDelay = 500;
  static constexpr UINT kEditNewDelay = 500, kExpandDelay = 100;
  static constexpr UINT kRebuildReloadDelay = 1000, kActivateReloadDelay = 500;
  static constexpr DWORD kManualSortBit = 0x8000;
  static constexpr WORD kLayoutVersion = 0x0500;
  static constexpr int kAppContext = 0x0F100300;
  static constexpr UINT kTipMaxFiles = 1000, kTipRows = 3;
  // ID_CMD_CATEGORY_DD_REFRESH: its hot key and text go into the pending tip.
  static constexpr LONG kDataDrivenRefreshCommand = 45596;
  enum ECommand : UINT {
    eCmdHistoryBack = 45435,       // ID_CMD_VIEWHIST_PREV
    eCmdHistoryForward = 45436,    // ID_CMD_VIEWHIST_NEXT
    eCmdHistoryClear = 45437,      // ID_CMD_VIEWHIST_CLEAR
    eCmdHistoryItemFirst = 45438,  // ID_CMD_VIEWHIST_ITEM_1
    eCmdHistoryItemLast = 45487,   // the fiftieth history item
    eCmdRelationRun = 45488,       // ID_CMD_RELATION_RUN
    eCmdRestoreSortOrder = 45589,  // ID_CMD_CATEGORY_RESTORESORTORDER
    eCmdDataDrivenProperties = 45595,
    eCmdDataDrivenRefresh = 45596,
    eCmdDataDrivenRefreshAll = 45597,
    eCmdDataDrivenReset = 45598,
    eCmdAutoStack = 45660,  // ID_CMD_STACK_AUTOSTACK
  };
  // The answers of the commands' questions (CRKResManager::ShowTaskDialog).
  enum EChoice : int { eChoiceCancel = 2, eChoiceFirst = 1001, eChoiceSecond = 1002 };
  // GetSelectedIds' kind filter of the sort-order reset: ordinary categories.
  static constexpr UINT kRestoreSortOrderKinds = 0x7C;
  // The kinds of change of event 28 (the engine event's second value).
  enum EChangeKind : DWORD {
    eChangeNotify2 = 0x2,
    eChangeChildren = 0x4,
    eChangeNotify8 = 0x8,
    eChangeColors = 0x200,
  };

  explicit CViewPaneGroupTreeCtrl(const CString& strSettingsName);
  ~CViewPaneGroupTreeCtrl() override;

  // The message registered for the parent's notification.
  static UINT NotifyMessage();

  // ---- the overrides of CRKTreeBase, in their slot order
  // The children of the item's node, once: a branch with items is loaded.
  // bWithChildren (or an active filter) builds the whole branch below.
  void LoadChildItems(HTREEITEM hItem, bool bWithChildren) override;
  // The node's description with filter flag 2, else the label as shown.
  CString GetItemText(HTREEITEM hItem) const override;
  // ---- the operation this class adds
  virtual int OnAppEvent(const SAppEvent& event);
  // ----

  // The commands' handlers (ViewPaneGroupTreeCtrlCommands.cpp), public so
  // that the client and the tests may run them as the menus do.
  void OnViewHistPrev();
  void OnViewHistNext();
  void OnViewHistClear();
  void OnViewHistItem(UINT nID);
  void OnAutoStack();
  void OnRelationRun();
  // Opens the data-driven category dialog on the focused category; OK
  // stores its definition and recalculates the category (or, when it is
  // not recalculated automatically, marks it pending).
  void OnCategoryDDProperties();
  void OnCategoryDDRefresh();
  void OnCategoryDDRefreshAll();
  void OnCategoryDDReset();
  void OnCategoryRestoreSortOrder();
  // The category whose definition a refresh of the node recalculates: the
  // nearest data-driven root above a data-driven child, else the node's
  // own; 0 for a child without a root above it.
  static UINT DataDrivenRefreshTarget(const NodePtr& node);

  // ---- creating, renaming, deleting, the clipboard, pasting and dropping
  // (ViewPaneGroupTreeCtrlEditing.cpp)
  enum EEditCommand : UINT {
    eCmdCategoryAdd = 45584,         // ID_CMD_CATEGORY_ADD
    eCmdCategoryAddSibling = 45585,  // ID_CMD_CATEGORY_ADDSIBLING
    eCmdCategoryDelete = 45587,      // ID_CMD_CATEGORY_DELETE
    eCmdCategoryRename = 45588,      // ID_CMD_CATEGORY_RENAME
    eCmdCategoryCopy = 45590,        // ID_CMD_CATEGORY_COPY
    eCmdCategoryCut = 45591,         // ID_CMD_CATEGORY_CUT
    eCmdCategoryPaste = 45592,       // ID_CMD_CATEGORY_PASTE
    eCmdCategoryPasteRef = 45593,    // ID_CMD_CATEGORY_PASTE_REF
    eCmdCategoryPasteAlias = 45594,  // ID_CMD_CATEGORY_PASTE_ALIAS
    eCmdCategoryAddMulti = 45586,    // ID_CMD_CATEGORY_ADDMULTI
    eCmdConfigure = 45582,           // ID_CMD_CATEGORY_TREE_CONFIGURE
    eCmdRefresh = 45000,             // ID_APP_REFRESH
  };
  // The context menus: of a category, of the root, of the keywords root.
  static constexpr LONG kMenuCategory = 40075, kMenuRoot = 40078, kMenuKeywords = 40079;
  static constexpr UINT kMenuOnFocusedDelay = 50, kMenuElsewhereDelay = 500;
  // The operations of GroupOperation.
  enum EGroupOperation : int { eOpCopy = 0, eOpReference = 1, eOpAlias = 2, eOpMove = 3, eOpBefore = 4, eOpAfter = 5 };
  // What a deletion takes: no root, builder, keyword root, data-driven
  // child or other system category.
  static constexpr UINT kDeleteKinds = 0x37;
  // The container rule; the sibling, rename and delete rules of the commands.
  static bool CanAddChild(const NodePtr& node);
  static bool CanAddSibling(const NodePtr& node);
  static bool CanRename(const NodePtr& node);
  static bool CanDelete(const NodePtr& node);
  // The resource default name, then with " 1" to " 10000", the first one
  // the engine takes below the parent.
  bool MakeDefaultCategoryName(CString& name, UINT parentId) const;
  // Through an undoable task; the name messages shown for 10123 and 10124.
  bool AddCategory(const CString& name, UINT& newId, UINT parentId, const std::vector<UINT>* pFiles);
  void OnCategoryAdd(bool bSibling);
  void OnCategoryAddChild();
  void OnCategoryAddSibling();
  void OnCategoryRename();
  // The end of a label edit: the task's result (10010 when nothing was to
  // change). An invalid or taken name opens the editor again with the text.
  DWORD RenameCategory(HTREEITEM hItem, CString text);
  bool IsLabelEditing() const { return m_bLabelEditing; }
  void OnCategoryDelete();
  void OnCategoryCopy();
  void OnCategoryCut();
  // The selected categories' full names as text lines and their ids as
  // list 515 (mode 1 copy, 2 cut).
  bool SetClipboardData(bool bCopy);
  bool CanPasteInto(UINT categoryId) const;
  static bool AssignFiles(const std::vector<UINT>& groups, const std::vector<UINT>& files,
                          const std::vector<UINT>* pRemoveFrom);
  // True when a task operation was called.
  bool GroupOperation(UINT source, UINT target, int operation, UINT* pNewId);
  // pasteType 0 paste, 1 as reference, 2 as alias.
  void DoPaste(HTREEITEM hItem, int pasteType);
  void OnCategoryPaste();
  // The paste question's second choice: one new category holding the
  // clipboard's files, or the first folder's files under its name; the
  // third (folders): a sealed formula category per folder.
  void PasteIntoNewCategory(const NodePtr& node, bool bFiles);
  void PasteFolderCategories(const NodePtr& node);
  // The update hint of a category whose formula changed.
  static constexpr DWORD kFolderFormulaUpdateHint = 8;
  void OnCategoryPasteRef();
  void OnCategoryPasteAlias();
  // The drop target's questions and drops by payload kind: categories
  // (the refusal rules, names compared unless Alt reorders), files as
  // (source category, file) pairs, folders (the drop question asked).
  bool CanDropCategories(HTREEITEM hItem, const std::vector<UINT>& dragged, bool bKeywordAmong, bool bAlt) const;
  void DropFiles(HTREEITEM hItem, const std::vector<std::pair<UINT, UINT>>& pairs, DWORD dwEffect);
  void DropFolders(HTREEITEM hItem, const std::vector<UINT>& folders);
  void DropCategories(HTREEITEM hItem, DWORD dwEffect, bool bAlt, bool bInsertBefore);
  // The drop check of the target's payload on the item: false when the
  // database is read-only, for a kind the tree does not take, and where
  // the questions above refuse.
  bool CanDropOn(HTREEITEM hItem, const CViewPaneGroupTreeCtrlDropTarget* pTarget) const;
  // The payload handed to the drop of its kind; false when nothing was.
  bool OnDrop(HTREEITEM hItem, const CViewPaneGroupTreeCtrlDropTarget* pTarget, DWORD dwEffect);
  CViewPaneGroupTreeCtrlDropTarget* GetDropTarget() const { return m_pDropTarget.get(); }
  // The tree's drag of its selected categories runs here instead of on the
  // desktop.
  void SetDragRunnerForTesting(std::function<void(VXDataSource&)> runner) { m_dragRunner = std::move(runner); }
  // The effects a drag of the categories allows (copy only with the
  // builder among them; copy and move when the last read, up to the first
  // data-driven child, is a keyword category; copy and link with a
  // data-driven child; else all three).
  static DWORD DragEffects(CRKEngine5& engine, const std::vector<UINT>& ids);
  // The formula that follows the folder ("Folder@" or "RFolder@" term);
  // false when the formula language cannot carry its location.
  static bool MakeFolderFormula(const CRKFolder5& folder, bool bRecursive, CString& formula);
  // Sealed formula categories below the target, added directly; stops at
  // the first failure and names that folder. The number made.
  int AddFolderCategories(UINT target, const std::vector<UINT>& folders, bool bRecursive, CString& failedFolder);
  // Collections (kind 6): their files assigned, or one sealed category that
  // follows them (the drop question asked).
  void DropCollections(HTREEITEM hItem, const std::vector<int>& collections);
  // The formula that follows the collections ("@Collection[...]" terms
  // joined by " OR "); false, with the collection that cannot be carried,
  // when a path holds a quotation mark or a bar.
  static bool MakeCollectionsFormula(CRKEngine5& engine, const std::vector<int>& collections, CString& formula,
                                     CString& refused);

  // ---- the context menu, several categories, refresh and options
  // (ViewPaneGroupTreeCtrlMenu.cpp)
  // The menu of the item at the client point, by its node's kind.
  void ShowContextMenu(int x, int y);
  // The add-several options of the node: siblings, children, inherit.
  static DWORD AddMultiOptions(const NodePtr& node);
  void OnCategoryAddMulti();
  // The pending data-driven categories recalculated, then a reload.
  void OnRefresh();
  void OnConfigure();
  int GetMenusShownForTesting() const { return m_nMenus; }
  // The modal runs, in place of DoModal.
  void SetAddMultiRunnerForTesting(std::function<INT_PTR(CDlgGroupAddMulti&)> runner) {
    m_addMultiRunner = std::move(runner);
  }
  void SetConfigureRunnerForTesting(std::function<INT_PTR(VXPropertyEditorDlg&)> runner) {
    m_configureRunner = std::move(runner);
  }

  BOOL PreTranslateMessage(MSG* pMsg) override;
  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;
  // A control's window is made by its own class before its messages come
  // here, so the set-up of WM_CREATE also runs once Create has made it.
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  void Reload(bool bKeepViewState);
  // The item of the node below the parent (an existing one is returned,
  // expanded when asked); null when the filter hides it and no descendant
  // keeps it as the path to itself.
  HTREEITEM InsertNode(HTREEITEM hParent, const NodePtr& node, bool bExpand, bool bWithChildren, bool bAncestorMatched);
  void SortChildren(HTREEITEM hItem);
  NodePtr GetNode(HTREEITEM hItem) const;
  // The item's child items in display order with their nodes (those whose
  // node the model knows), read from the control in one pass.
  void GetChildNodes(HTREEITEM hItem, std::vector<std::pair<NodePtr, HTREEITEM>>& children) const;
  // The toolkit's focused item with multi-selection on, else the caret's node.
  NodePtr GetFocusedNode() const;
  HTREEITEM FindItemById(UINT categoryId) const;
  HTREEITEM FindItemByNode(const NodePtr& node) const;
  void GetSelectedNodes(std::vector<NodePtr>& nodes, bool bTopLevelOnly, UINT kindFilter) const;
  void GetSelectedIds(std::vector<UINT>& ids, bool bTopLevelOnly, UINT kindFilter) const;
  // Selects the categories, loading only the branches on their paths, and
  // reveals the first.
  void SelectGroups(const std::vector<UINT>& categoryIds);
  // The item with its descendants out of the tree and the indexes; the
  // focus moves to the next item, else the previous sibling, else the root.
  void RemoveNodeItem(HTREEITEM hItem);
  void UpdateItemColors(HTREEITEM hItem, const NodePtr& node);
  void ApplyColors();
  // Option 2020 read afresh holds 0x8000 or more.
  bool IsManualSortOrder() const;

  // ---- view state, layout and filter (ViewPaneGroupTreeCtrlEvents.cpp)
  void SaveViewState(CTreeItemStateMap& states) const;
  void RestoreViewState(const CTreeItemStateMap& states);
  void RestoreItemState(HTREEITEM hItem, const CTreeItemStateMap& states);
  void StoreLayout(CRKFile& file);
  void LoadLayout(CRKFile& file);
  // Null, or a record without texts and flags, ends filtering.
  void ApplyFilter(const SFilter* pFilter);

  // The label as TVN_GETDISPINFO gives it, and the icon.
  CString GetDisplayText(HTREEITEM hItem);
  int GetDisplayIcon(HTREEITEM hItem) const;

  CProperties& Options() { return m_options; }
  DWORD GetSortMode() const { return m_nSortMode; }
  // Reads the sort mode from option 2020 again (after the options changed).
  void ReadSortMode();
  const SFilter& Filter() const { return m_filter; }
  size_t GetNodeItemCount() const { return m_itemsByKey.size(); }
  const std::vector<HTREEITEM>& GetNotifiedItems() const { return m_notifiedItems; }
  bool IsReloadPending() const { return m_bReloadPending; }
  void SetReloadPending(bool bPending) { m_bReloadPending = bPending; }
  // Set by the creation command just before a category is made here.
  void SetSelectNewItem(bool bSelect, bool bEdit) { m_bSelectNewItem = bSelect, m_bEditNewItem = bEdit; }
  UINT GetIdBeforeFilter() const { return m_nIdBeforeFilter; }
  UINT GetFirstMatchId() const { return m_nFirstMatchId; }
  CRKThumbTip* GetThumbTip() const { return m_pThumbTip.get(); }
  HTREEITEM GetExpandItemForTesting() const { return m_hExpandItem; }
  // Whether a branch of any tree is being loaded now.
  static bool IsLoadingChildrenForTesting();
  // Runs while each child item of a loading branch goes in.
  void SetInsertChildHookForTesting(std::function<void(HTREEITEM)> hook) { m_insertChildHook = std::move(hook); }
  // How often the tree had counts computed, and asked the engine for a
  // category's files for a tip.
  int GetCountCallsForTesting() const { return m_nCountCalls; }
  int GetTipQueriesForTesting() const { return m_nTipQueries; }
  // The parent is active without a client (a tree shown on its own), else
  // its client's answer; tests set it.
  void SetActiveForTesting(int nActive) { m_nActiveForTesting = nActive; }

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnSetFocus(CWnd* pOldWnd);
  void OnTimer(UINT_PTR nIDEvent);
  void OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
  void OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult);
  void OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
  void OnUpdateViewHistPrev(CCmdUI* pCmdUI);
  void OnUpdateViewHistNext(CCmdUI* pCmdUI);
  void OnUpdateViewHistClear(CCmdUI* pCmdUI);
  void OnUpdateViewHistItem(CCmdUI* pCmdUI);
  void OnUpdateAutoStack(CCmdUI* pCmdUI);
  void OnUpdateRelationRun(CCmdUI* pCmdUI);
  void OnUpdateCategoryDDProperties(CCmdUI* pCmdUI);
  void OnUpdateCategoryDDRefresh(CCmdUI* pCmdUI);
  void OnUpdateCategoryDDRefreshAll(CCmdUI* pCmdUI);
  void OnUpdateCategoryDDReset(CCmdUI* pCmdUI);
  void OnUpdateCategoryRestoreSortOrder(CCmdUI* pCmdUI);
  void OnUpdateCategoryAdd(CCmdUI* pCmdUI);
  void OnUpdateCategoryAddSibling(CCmdUI* pCmdUI);
  void OnUpdateCategoryRename(CCmdUI* pCmdUI);
  void OnUpdateCategoryDelete(CCmdUI* pCmdUI);
  void OnUpdateCategoryCopy(CCmdUI* pCmdUI);
  void OnUpdateCategoryPaste(CCmdUI* pCmdUI);
  void OnUpdateCategoryPasteSpecial(CCmdUI* pCmdUI);
  void OnUpdateCategoryAddMulti(CCmdUI* pCmdUI);
  void OnUpdateAlways(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }
  void OnRButtonDown(UINT nFlags, CPoint point);
  void OnContextMenu(CWnd* pWnd, CPoint point);
  LRESULT OnPropertyEditorMsg(WPARAM wParam, LPARAM lParam);
  void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  void OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  struct SKeyed {
    HTREEITEM item;
    NodePtr node;
  };

  CDBGroupTree* Model() const;
  CRKEngine5* Engine() const;
  bool ClientActive() const;
  void LogCurrentException(int line) const;
  void SetUpWindow();
  COLORREF TreeBackColor() const;
  COLORREF TreeTextColor() const;
  // nodeItems and its indexes change only here.
  void AddNodeItem(const NodePtr& node, HTREEITEM hItem);
  void ForgetAllItems();
  void ForgetBranch(HTREEITEM hItem);
  void MarkHasChildren(HTREEITEM hItem, bool bHas);
  bool HiddenByFilter(SNode& node, bool bAncestorMatched) const;
  void CountNode(SNode& node) const;
  void ApplyItemColors(HTREEITEM hItem, const SNode& node);
  static int CALLBACK CompareItems(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
  // The items of the categories in the list, selected; the first of them.
  HTREEITEM SelectLoaded(const std::vector<UINT>& categoryIds);
  // The branches down to the category loaded; true when anything was.
  bool LoadPathTo(UINT categoryId);
  void SelectAlone(HTREEITEM hItem);
  // ---- events and timers (ViewPaneGroupTreeCtrlEvents.cpp)
  void OnNodeChanged(const NodePtr& node, DWORD kind);
  void OnNodeAdded(const NodePtr& node);
  void OnNodeMoved(const NodePtr& node, int newParentKey);
  void OnCollectionChanged(UINT collectionId);
  bool AffectsNotified(const NodePtr& node) const;
  DWORD ItemStateFlags(HTREEITEM hItem, HTREEITEM hFocused) const;
  void RestoreItemWalk(HTREEITEM hItem, const std::unordered_map<UINT, const STreeItemState*>& byId);
  void ArmAnnounce(UINT delay);
  void Announce();
  void LoadExpandItem();
  // ---- child loading: one branch of this tree, then the requests kept
  void LoadBranch(HTREEITEM hItem, bool bWithChildren);
  static void RunKeptLoads();
  void DropKeptLoads();
  // ---- commands (ViewPaneGroupTreeCtrlCommands.cpp)
  CViewPaneGroupTree* Pane() const;
  bool IsWritable() const;
  int Ask(const char16_t* lpszMessage, UINT nButtons);
  // A successful task onto the undo stack (the manager drops one that
  // cannot be undone); a failed one deleted.
  static void KeepTask(std::unique_ptr<CRKTaskBase> task, bool bSucceeded);
  CString TipText(HTREEITEM hItem) const;
  CString PendingTipText() const;
  CString ThumbTipText(const SNode& node) const;
  void ShowNameResult(DWORD result);
  // The clipboard's ids in the format, when they are of the open catalogue.
  bool ClipboardIds(UINT format, std::vector<UINT>& ids) const;
  bool FolderCategoryName(UINT folderId, UINT parentId, CString& name) const;

  CString m_strSettingsName;
  CProperties m_options;
  DWORD m_nSortMode = 0;
  std::unique_ptr<CImageList> m_pImages;
  // nodeItems: by node key, the item and its node; beside it by category id.
  std::unordered_map<UINT, SKeyed> m_itemsByKey;
  std::unordered_map<UINT, HTREEITEM> m_itemsById;
  std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
  SFilter m_filter;
  CTreeItemStateMap m_savedState;
  UINT m_nIdBeforeFilter = 0;
  UINT m_nFirstMatchId = 0;
  bool m_bSelectNewItem = false;
  bool m_bEditNewItem = false;
  std::vector<HTREEITEM> m_notifiedItems;
  std::unique_ptr<CRKThumbTip> m_pThumbTip;
  mutable LONG m_nTipCategory = 0;
  HTREEITEM m_hExpandItem = nullptr;
  bool m_bRestoring = false;
  bool m_bReloadPending = false;
  // While a reload selects: not the user's pick.
  bool m_bOwnSelection = false;
  bool m_bWindowSetUp = false;
  // During a reload: the filter's pattern compiled once (mode 3), null
  // when it did not compile.
  std::unique_ptr<VXRegExp> m_pPattern;
  mutable int m_nCountCalls = 0;
  mutable int m_nTipQueries = 0;
  int m_nActiveForTesting = -1;
  std::function<void(HTREEITEM)> m_insertChildHook;
  HTREEITEM m_hEditItem = nullptr;
  bool m_bLabelEditing = false;
  // The text a failed rename puts back into the reopened editor.
  CString m_strReopenText;
  // The right click that armed the menu's timer.
  UINT m_nRButtonFlags = 0;
  CPoint m_ptRButton;
  int m_nMenus = 0;
  std::function<INT_PTR(CDlgGroupAddMulti&)> m_addMultiRunner;
  std::function<INT_PTR(VXPropertyEditorDlg&)> m_configureRunner;
  std::unique_ptr<CViewPaneGroupTreeCtrlDropTarget> m_pDropTarget;
  std::function<void(VXDataSource&)> m_dragRunner;
};

// The name with "@" taken out, else with " 1" up to " 10000" appended: the
// first the engine accepts below the parent (except may keep its own name
// there). False when none is, or the name itself is invalid.
bool RKMakeUniqueCategoryName(CRKEngine5& engine, CString& name, UINT parent, UINT except = 0);
// Not empty, of allowed characters and used by no sibling below the parent.
bool RKIsValidCategoryName(CRKEngine5& engine, const CString& name, UINT parent);
