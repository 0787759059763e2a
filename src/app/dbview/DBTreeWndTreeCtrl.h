#pragma once
// CDBTreeWndTreeCtrl: the folder tree of the Media & Folders client, the
// tree on which the user picks the folders whose files the file window
// shows. One item per node of the application's folder model
// (CDBFolderTree): the database root, the drives, the media and the
// folders, all built at once from the model's root down; the item's
// parameter is the node number. It hides folders by the folder filter
// (STreeFilter: text in four modes, flag bits EFilterFlag), sorts siblings
// by the options' comparison mode, colours items by their folders' colour
// codes, keeps its view state by node key, follows the model's events 21
// to 26 and announces a changed selection to its window (CDBTreeWnd) once
// per burst, 100 ms after the last change.
//
// nodeItems holds exactly the nodes that have an item; beside it two hash
// indexes (folder id, node number) are kept with every item made or
// deleted, so that the look-ups of model events and SelectFolder cost no
// scan of a tree of fifty thousand folders.
//
// GUI thread only. Error rule: Load logs and swallows every exception and
// always turns redrawing back on; the event reactions log theirs; a node
// number the model no longer knows gives no node, sorts by its number and
// is skipped by what needs a node. A regular expression that does not
// compile hides nothing and is logged once per load.
//
// What an item shows (DBTreeWndTreeCtrlDisplay.cpp): texts and icons come
// by callback when the control asks. A drive's, medium's or folder's
// reachability is what the online probe last answered for its volume and
// for the folder (CRKFolderOnlineProbe): a paint never waits on the file
// system, and a volume that arrives or goes makes every answer be asked
// again. Labels carry sizes or counts, computed once per node for the
// items shown; with option 1060 folders show their thumbnails; the tip of
// an item warns of offline storage or shows a folder's files; a tree that
// holds only its root draws the prompt of an empty database.
//
// The commands (DBTreeWndTreeCtrlCommands.cpp): folders made, renamed in
// place, deleted from disk or removed from the catalogue, rescanned,
// stacked, their cached images rebuilt, opened on the desktop, copied, cut
// and pasted, dragged, and the options edited. Every change of data runs
// as a task; the task manager keeps those that succeeded. A folder name
// typed by the user is refused before any task runs unless it names one
// folder in its parent (IsPlainFolderName). The drop target is
// CDBTreeDropTarget (DBTreeDropTarget.h).
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "src/app/dbview/RKTreeBase.h"
#include "src/app/dbview/TreeFilter.h"
#include "src/app/panes/DBFolderTree.h"
#include "src/app/panes/RKFolderTreeCtrl.h"
#include "src/app/panes/TreeItemState.h"
#include "win32/WinString.h"

class CDBTreeDropTarget;
class CDBTreeWnd;
class CDlgFolderAddMulti;
class CImageList;
class CRKEngine5;
class CRKFolder5;
class CRKTaskBase;
class CRKThumbTip;
class VXDataSource;
class VXPIP;
class VXPropertyEditorDlg;
class VXRMHotKeyManager;
class VXRegExp;
struct SAppEvent;

class CDBTreeWndTreeCtrl : public CRKTreeBase {
 public:
  using NodePtr = CDBFolderTree::NodePtr;
  using SNode = CDBFolderTree::SNode;

  enum EFilterFlag : DWORD {
    eFilterOffline = 0x01,     // folders not reachable now
    eFilterNetwork = 0x02,     // folders on network drives
    eFilterRemovable = 0x04,   // folders on removable, optical and rootless drives
    eFilterEmpty = 0x08,       // folders without files and sub-folders
    eFilterComment = 0x10,     // the text is matched against the comment
    eFilterNotEmpty = 0x20,    // folders with files or sub-folders
    eFilterWithSubFolders = 0x40,  // below a matching folder the text is not tested
  };
  enum ETimer : UINT_PTR {
    eTimerReload = 1,
    eTimerDropScan = 2,
    eTimerEditNew = 3,
    eTimerAnnounce = 4,
    eTimerContextMenu = 5,
  };
  // A change of the selection is announced at once (the file window loads
  // and paints for the click or key that made it); those that follow
  // within this time, a key held or a burst of Ctrl-clicks, are gathered
  // and announced once at its end.
  static constexpr UINT kAnnounceDelay = 100;
  static constexpr UINT kActivateReloadDelay = 100;
  static constexpr UINT kRebuildReloadDelay = 500;
  static constexpr UINT kEditNewDelay = 500;
  static constexpr int kAppContext = 0x0F100100;
  // The commands, by the program's menu ids.
  enum ECommand : UINT {
    eCmdFolderRename = 45411,        // ID_CMD_FOLDER_RENAME
    eCmdFolderCreate = 45412,        // ID_CMD_FOLDER_CREATE
    eCmdFolderCreateMulti = 45413,   // ID_CMD_FOLDER_CREATEMULTI
    eCmdFolderDelete = 45414,        // ID_CMD_FOLDER_DELETE
    eCmdFolderRemove = 45415,        // ID_CMD_FOLDER_REMOVE
    eCmdShellOpen = 45419,           // ID_CMD_FOLDER_SHELLOPEN
    eCmdScanFolder = 45423,          // ID_CMD_FOLDER_SCANFOLDER
    eCmdCachePurgeRebuild = 45427,   // ID_CMD_CACHE_PURGEREBUILD
    eCmdConfigure = 45428,           // ID_CMD_FOLDERS_TREE_CONFIGURE
    eCmdCopy = 45430,                // ID_CMD_FOLDERS_TREE_COPY
    eCmdCut = 45431,                 // ID_CMD_FOLDERS_TREE_CUT
    eCmdPaste = 45432,               // ID_CMD_FOLDERS_TREE_PASTE
    eCmdRelationRun = 45488,         // ID_CMD_RELATION_RUN
    eCmdAutoStack = 45660,           // ID_CMD_STACK_AUTOSTACK
  };
  // The context menus by the kind of the node under the pointer.
  enum EMenu : LONG { eMenuFolder = 40069, eMenuDrive = 40072, eMenuMedium = 40073, eMenuDatabase = 40074 };
  // Posted by the drop target after a drop from outside: the scan starts
  // once the drag source has its answer.
  static constexpr UINT kMsgStartDropScan = 0x8001;  // WM_APP + 1
  static constexpr UINT kDropScanDelay = 500;
  static constexpr UINT kRemoveReloadDelay = 1000;
  static constexpr UINT kShortReloadDelay = 100;
  static constexpr UINT kMenuOnFocusedDelay = 50, kMenuElsewhereDelay = 500;
  // "New folder", then "New folder-1" up to this number.
  static constexpr int kMaxNameCandidates = 999;

  explicit CDBTreeWndTreeCtrl(const CString& strSettingsName);
  ~CDBTreeWndTreeCtrl() override;

  // ---- the virtual operations, after those of CRKTreeBase in their slot order
  virtual void Load(bool bKeepViewState);
  // Active with a reload pending: the tree reloads 100 ms later.
  virtual void SetActive(bool bActive);
  // The model read again from the database and the items rebuilt, the view
  // state kept.
  virtual void Refresh();
  // Stores the options under "shared" and reloads 100 ms later.
  virtual void StoreAndApplyOptions();
  virtual void SaveViewState(CTreeItemStateMap& states);
  virtual void RestoreViewState(const CTreeItemStateMap& states);
  virtual void OnAppEvent(const SAppEvent& event);
  // ----

  // The comment with filter flag 0x10 (for the type-ahead search), else the label.
  CString GetItemText(HTREEITEM hItem) const override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // A control's window is made by its own class before its messages come
  // here, so the set-up of WM_CREATE also runs once Create has made it.
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // The window shows an expand button before every item with children, the
  // root's too: a folder opens with the pointer as with the keys.
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;

  NodePtr GetNode(HTREEITEM hItem) const;
  // The item's child items in the tree's order, each with its node as
  // GetNode answers it (items without one left out).
  void GetChildNodes(HTREEITEM hItem, std::vector<std::pair<NodePtr, HTREEITEM>>& children);
  // The toolkit's focused item with multi-selection on, else the caret's node.
  NodePtr GetFocusedNode() const;
  HTREEITEM FindItemByNode(const NodePtr& node) const;
  HTREEITEM FindItemById(UINT nFolderId) const;
  HTREEITEM FindItemByNodeNumber(UINT nNumber) const;
  // In the toolkit's selection order; items without a node are left out.
  void GetSelectedNodes(std::vector<NodePtr>& nodes) const;
  // 0 for a selected node that is not a folder.
  void GetSelectedFolderIds(std::vector<UINT>& ids) const;
  // Selects the folder's item alone and reveals it.
  bool SelectFolder(UINT nFolderId);
  // Selects the item of the node key and reveals it.
  bool SelectByKey(const CString& strKey);

  // The item of the node below the parent item with its children; null
  // when the filter hides it (and no descendant keeps it as their path).
  HTREEITEM InsertNode(HTREEITEM hParent, const NodePtr& node, bool bExpand, bool bAncestorMatched);
  void SortChildren(HTREEITEM hItem);
  // The item with its children out of the tree and of the indexes; the
  // window hears of the selection at once.
  void RemoveNodeItem(HTREEITEM hItem);
  // The colours of the item's node, then of every descendant with an item.
  void UpdateItemColors(HTREEITEM hItem, const NodePtr& node);

  // ---- display (DBTreeWndTreeCtrlDisplay.cpp)
  // The strip by the tree icon size, the panel colours, the tip reset.
  void ApplyColors();
  void SwitchFolderThumbs(bool bOn);
  // The picture centred on a framed cell of the list's background, the
  // overlay (or null) at its lower left; the new icon's index, -1 when none.
  int AddThumbnailIcon(CImageList& list, const VXPIP& image, const VXPIP* pOverlay, BYTE alpha, int width, int height);
  // Option 1080's value clamped to 32 .. 200 both ways; 60 without a choice.
  CSize GetThumbnailSize() const;
  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;
  // What TVN_GETDISPINFO answers for the item (-1, empty: nothing).
  CString GetDisplayText(HTREEITEM hItem);
  int GetDisplayIcon(HTREEITEM hItem, bool bExpanded);
  CRKFolderOnlineProbe* GetOnlineProbe();
  CRKThumbTip& ThumbTip() const { return *m_pThumbTip; }
  CImageList* GetThumbImages() const { return m_pThumbImages.get(); }
  // ----

  STreeFilter& Filter() { return m_filter; }
  CRKFolderTreeCtrl::CProperties& Options() { return m_options; }
  const CString& GetSettingsName() const { return m_strSettingsName; }
  size_t GetNodeItemCount() const { return m_nodeItems.size(); }
  const std::vector<HTREEITEM>& GetNotifiedItems() const { return m_notifiedItems; }
  bool IsReloadPending() const { return m_bReloadPending; }
  void SetReloadPending(bool bPending) { m_bReloadPending = bPending; }
  void SetSelectFolderId(UINT nFolderId) { m_nSelectFolderId = nFolderId; }
  UINT GetSelectFolderId() const { return m_nSelectFolderId; }
  int GetLoadCountForTesting() const { return m_nLoads; }

  // ---- commands (DBTreeWndTreeCtrlCommands.cpp)
  // A name that makes exactly one folder inside its parent on every file
  // system the program reaches: not empty, not "." or "..", no path
  // separator, drive colon or character Windows refuses in a name, no
  // trailing dot or space, no device name.
  static bool IsPlainFolderName(const CString& strName);
  // The folder ids on the clipboard (format 514) with the database's
  // identity and the mode (1 copy, 2 cut); false when none are selected.
  bool SetClipboardData(bool bCopy);
  void OnFolderPaste();
  CDBTreeDropTarget* GetDropTarget() const { return m_pDropTarget.get(); }
  HTREEITEM GetEditItem() const { return m_hEditItem; }
  // The start of the scan of a drop from outside (the tree's timer 2).
  void RunDropScan();
  // What a drag started here runs instead of the desktop's drag loop.
  void SetDragRunnerForTesting(std::function<void(VXDataSource&)> runner) { m_dragRunner = std::move(runner); }
  void SetConfigureRunnerForTesting(std::function<INT_PTR(VXPropertyEditorDlg&)> runner) {
    m_configureRunner = std::move(runner);
  }
  void SetAddMultiRunnerForTesting(std::function<INT_PTR(CDlgFolderAddMulti&)> runner) {
    m_addMultiRunner = std::move(runner);
  }
  // The menu ShowContextMenu last opened (0 for none).
  LONG GetLastMenuForTesting() const { return m_nLastMenu; }
  // ----

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnSetFocus(CWnd* pOldWnd);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnTimer(UINT_PTR nIDEvent);
  void OnItemExpanded(NMHDR* pNMHDR, LRESULT* pResult);
  void OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
  void OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
  // The prompt of an empty database, drawn over the painted tree.
  void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // ---- commands (DBTreeWndTreeCtrlCommands.cpp)
  void OnFolderCreate();
  void OnFolderCreateMulti();
  void OnFolderRename();
  void OnDelete();
  void OnRemoveFolder();
  void OnShellOpen();
  void OnScanFolder();
  void OnRelationRun();
  void OnAutoStack();
  void OnCachePurgeRebuild();
  void OnConfigure();
  void OnCopy();
  void OnCut();
  void OnUpdateWritableFolder(CCmdUI* pCmdUI);
  void OnUpdateWritable(CCmdUI* pCmdUI);
  void OnUpdateRename(CCmdUI* pCmdUI);
  void OnUpdateReachableFolder(CCmdUI* pCmdUI);
  void OnUpdateFolder(CCmdUI* pCmdUI);
  void OnUpdateScanFolder(CCmdUI* pCmdUI);
  void OnUpdateAlways(CCmdUI* pCmdUI);
  void OnUpdatePaste(CCmdUI* pCmdUI);
  void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  void OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult);
  void OnRButtonDown(UINT nFlags, CPoint point);
  void OnContextMenu(CWnd* pWnd, CPoint point);
  LRESULT OnPropertyEditorMsg(WPARAM wParam, LPARAM lParam);
  LRESULT OnStartDropScan(WPARAM wParam, LPARAM lParam);
  // ----
  DECLARE_MESSAGE_MAP()

 private:
  struct SNodeAddressLess {
    bool operator()(const NodePtr& a, const NodePtr& b) const { return a.get() < b.get(); }
  };
  // What SortChildren hands the comparison.
  struct SSortRecord {
    const CDBTreeWndTreeCtrl* tree;
    int mode;
    bool reverse, friendly, fullPath;
  };

  CDBFolderTree* Model() const;
  CRKEngine5* Engine() const;
  CDBTreeWnd* Window() const;
  bool WindowActive() const;
  void LogCurrentException(int line) const;
  void SetUpWindow();
  void InsertRoot();
  bool HiddenByText(const SNode& node) const;
  bool HiddenByFlags(const SNode& node) const;
  void ApplyItemColors(HTREEITEM hItem, const SNode& node);
  void ReadAppColors();
  SSortRecord MakeSortRecord() const;
  static int CompareNodes(const SNode& a, const SNode& b, const SSortRecord& sort);
  static int CALLBACK CompareItems(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
  // nodeItems and its two indexes change only here.
  void AddNodeItem(const NodePtr& node, HTREEITEM hItem);
  void ForgetNodeItem(const NodePtr& node);
  void ForgetAllItems();
  void ForgetBranch(HTREEITEM hItem);
  void RestoreItemState(HTREEITEM hItem, const CTreeItemStateMap& states);
  void OnNodeAdded(const NodePtr& node);
  void Announce();
  // ---- commands (DBTreeWndTreeCtrlCommands.cpp)
  bool IsWritable() const;
  // The focused node's folder when it is one (and, when asked, reachable).
  bool FocusedFolder(CRKFolder5& record, bool bReachable);
  bool FolderNameModeAllowsCreate();
  // The first free "New folder" candidate below the folder's path; empty
  // when every candidate is taken.
  CString FreeFolderCandidate(const CString& strBase, const CString& strName) const;
  void ShowInvalidName();
  void KeepTask(std::unique_ptr<CRKTaskBase> task, bool bSucceeded);
  // The renamed or renamed-friendly label; true accepts it.
  bool EndLabelEdit(HTREEITEM hItem, CString text);
  void ApplyOptionChanges();
  void ShowContextMenu(int x, int y);
  void SetUpDropTarget();
  // ----
  // ---- display (DBTreeWndTreeCtrlDisplay.cpp)
  static CRKFolderOnlineProbe::SProbe VolumeProbe(const SNode& volume, bool bWithSerial);
  bool VolumeReachable(const SNode& volume, bool bWithSerial, bool* pFresh = nullptr);
  // A folder's test waits for its volume's answer: under a volume that
  // hangs, its folders are never queued one after another.
  bool StorageAndFolderReachable(const SNode& folder);
  bool FolderReachable(const SNode& folder);
  int FolderIcon(HTREEITEM hItem, const SNode& node, bool bExpanded);
  // The folder's thumbnail icon added to thumbImages; -1 when it has none.
  int FolderThumbnailIcon(const SNode& node, bool bReachable);
  CString FolderLabel(const NodePtr& node);
  CString TipText(HTREEITEM hItem) const;
  CString FolderTipText(const SNode& node, bool bReachable) const;
  void OnVolumeEvent(UINT nCode);
  // Every thumbnail item asks again, or (visible only) those shown whose
  // reachability is no longer what their thumbnail was made for.
  void ResetThumbnailItems(bool bVisibleOnly);
  // The thumbnail list as option 1060 and the thumbnail size say.
  void FollowThumbnailOptions();

  std::vector<HTREEITEM> m_notifiedItems;
  // While eTimerAnnounce runs, a change waits for the burst's end (m_announceDue).
  bool m_announceArmed = false;
  bool m_announceDue = false;
  CRKFolderTreeCtrl::CProperties m_options;
  CString m_strSettingsName;
  std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
  STreeFilter m_filter;
  std::map<NodePtr, HTREEITEM, SNodeAddressLess> m_nodeItems;
  std::unordered_map<UINT, HTREEITEM> m_itemsByFolderId;
  struct SNumbered {
    HTREEITEM item;
    NodePtr node;
  };
  std::unordered_map<UINT, SNumbered> m_itemsByNumber;
  UINT m_nSelectFolderId = 0;
  bool m_bReloadPending = false;
  // During a load: the filter's pattern compiled once (mode 3), null when
  // it did not compile.
  std::unique_ptr<VXRegExp> m_pPattern;
  int m_nLoads = 0;
  bool m_bWindowSetUp = false;
  // ---- display
  std::unique_ptr<CImageList> m_pImages;
  std::unique_ptr<CImageList> m_pThumbImages;  // while option 1060 is on
  std::unique_ptr<CRKThumbTip> m_pThumbTip;
  mutable UINT m_nTipFolder = 0;  // the folder thumbTip shows
  // The reachability each item's thumbnail was made for.
  std::unordered_map<HTREEITEM, bool> m_thumbReachable;
  std::unique_ptr<CRKFolderOnlineProbe> m_pOnline;
  // ---- commands
  std::unique_ptr<CDBTreeDropTarget> m_pDropTarget;
  HTREEITEM m_hEditItem = nullptr;
  struct SRightClick {
    UINT flags = 0;
    int x = 0, y = 0;
  } m_rightClick;
  LONG m_nLastMenu = 0;
  std::function<void(VXDataSource&)> m_dragRunner;
  std::function<INT_PTR(VXPropertyEditorDlg&)> m_configureRunner;
  std::function<INT_PTR(CDlgFolderAddMulti&)> m_addMultiRunner;
};
