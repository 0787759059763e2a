#pragma once
// CViewPaneCollectionsTreeCtrl: the collections tree of the Collections
// client of the database view. One item per collection of the engine's
// collection tree, below the root collection 1, with the icon of its kind
// (the application's table, CDBCollectionTree), a coloured square per
// label and, behind the name, the number of files of the collection. The
// item's parameter is its collection id; texts are callbacks, so a new
// count costs a repaint, not an item update.
//
// Counts are lazy: an item asks for its count the first time it is painted;
// the counting worker (CVPCTCtrlDelegate, idle priority) brings the
// collection up to date in the engine and posts "CVPCTCtrlDelegateMsg"
// back; the tree reads the number on its own thread. A result counts only
// for a live item that still shows the collection the worker counted: a
// reload in between makes it a repaint, never a number on another item.
// The tree never waits for the collection manager: item texts try its lock
// for 10 ms (then the name alone, kept from the load), tips for 50 ms (then
// no tip).
//
// Selection: a top-level group is never selected with anything else, and
// several selected items are always siblings; the parent hears
// "CViewPaneCollectionsTreeCtrlMsg" (wParam 0) once per burst, 100 ms after
// the last change. Engine events reset the counts they concern, reload the
// tree 500 ms after the last (5000 ms for the large runtime groups of
// labels, relations and annotations) or announce the selection again; while
// the client is not the shown tab they only set refreshPending. The view
// state (expanded, selected, focused) is kept by collection id across
// reloads and program runs.
//
// GUI thread only, but for the worker (below). Error rule: loading, the
// layouts and the event reactions log every exception (source
// "ViewPaneCollectionsTreeCtrl") and swallow it, the tree keeping what was
// built; nothing throws out of a message handler.
//
// The class is in three files: the options, the window, colours, loading,
// texts, counts and look-ups here (ViewPaneCollectionsTreeCtrl.cpp);
// selection, events, timers, the view state, the context menu, keys and
// tips in ViewPaneCollectionsTreeCtrlEvents.cpp; the worker in
// ViewPaneCollectionsTreeCtrlDelegate.cpp; the commands, copy, paste and
// drag and drop in ViewPaneCollectionsTreeCtrlCommands.cpp, with the drop
// target in ViewPaneCollectionsTreeCtrlDropTarget.h.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "base/VXCriticalSection.h"
#include "base/VXDelegate.h"
#include "src/app/dbview/RKTreeBase.h"
#include "src/app/panes/TreeItemState.h"
#include "win32/AfxMt.h"
#include "win32/WinString.h"

class CImageList;
class CRKCollection;
class CRKEngine5;
class CRKFile;
class CRKTaskBase;
class CRKThumbTip;
class CViewPaneCollectionsTreeCtrl;
class CViewPaneCollectionsTreeCtrlDropTarget;
class VXClipboardManager;
class VXDataSource;
class VXPropertyEditorDlg;
class VXRMHotKeyManager;
struct SAppEvent;

// The counting worker of one collections tree ("CVPCTCtrlDelegate"): takes
// the newest request first, brings its collection up to date
// (CollectionRecalc) and posts "CVPCTCtrlDelegateMsg" (wParam 0, lParam
// the item) to the tree's window, with the served request kept for the
// tree to take (TakeServed): the item alone cannot tell which collection
// was counted. A request equal to a queued one (collection and item) is
// not queued again. A failed recalculation of a collection that still
// exists goes back to the front of the queue, tried after every other
// request, after a 50 ms pause; one of a vanished collection is dropped.
//
// Threads: RequestCount, Wake and TakeServed on the tree's thread; the
// worker touches only the queue and the served list (under queueLock, held
// only to read or change them), workEvent and the engine's collection
// manager. workEvent is manual-reset: set by requests while the database is
// loaded, reset by the worker (under the lock) when it finds nothing
// queued, so no request is lost. When the worker ends it releases its
// thread's database connection. The destructor kills the worker and waits.
class CVPCTCtrlDelegate : public VXDelegate {
 public:
  struct SRequest {
    UINT collectionId = 0;
    HTREEITEM item = nullptr;
    bool operator==(const SRequest& other) const = default;
  };
  static constexpr DWORD kRetryPause = 50;

  // hWnd: the window the results go to; the engine whose collections are
  // counted; databaseLoaded: asked on the tree's thread before waking.
  CVPCTCtrlDelegate(HWND hWnd, CRKEngine5* pEngine, std::function<bool()> databaseLoaded);
  ~CVPCTCtrlDelegate() override;

  static UINT Message();

  void RequestCount(UINT collectionId, HTREEITEM item);
  // Starts the worker on what was asked for before the database was loaded.
  void Wake();
  // The served requests of the item, taken out of the list (oldest first).
  std::vector<UINT> TakeServed(HTREEITEM item);

  DWORD Invoke() override;

  // ---- tests
  // Called on the worker with each request it takes, before the recalculation.
  void SetTakeHookForTesting(std::function<void(const SRequest&)> hook);
  std::vector<SRequest> QueueForTesting();
  int RequestsForTesting() const { return m_nRequests; }
  // Nothing queued and the worker waiting without a time limit.
  bool IsIdleForTesting();

 private:
  bool Take(SRequest& request);
  bool Recalc(UINT collectionId);
  bool StillExists(UINT collectionId);

  HWND m_hWnd;
  CRKEngine5* m_pEngine;
  std::function<bool()> m_databaseLoaded;
  // queue: oldest first, the newest taken from the back.
  std::vector<SRequest> m_queue;
  std::vector<SRequest> m_served;
  VXCriticalSection m_queueLock;
  CEvent m_workEvent{FALSE, TRUE};
  std::function<void(const SRequest&)> m_takeHook;
  bool m_bWaiting = false;
  std::atomic<int> m_nRequests{0};
};

class CViewPaneCollectionsTreeCtrl : public CRKTreeBase {
 public:
  // The item's record (the value of nodes).
  struct SCollectionNode {
    enum ECountState : int { eNotCounted = 0, eRequested = 1, eCounted = 2 };
    UINT collectionId = 0;
    int countState = eNotCounted;
    UINT count = 0;
    // The name as loaded: shown alone while the manager is busy.
    CString name;
  };
  enum EProperty : int { ePropShowCounts = 20 };
  enum ETimer : UINT_PTR { eTimerAnnounce = 5, eTimerReload = 6, eTimerContextMenu = 7 };
  enum EIcon : int {
    eIconProtectedShown = 2,
    eIconProtectedHidden = 3,
    eIconRelationMaster = 38,
    eIconRelation = 39,
    eIconAnnotationRoot = 40,
    eIconAnnotation = 41,
    eIconAnnotationClass = 42,
  };
  static constexpr UINT kAnnounceDelay = 100, kSelectionReloadDelay = 500;
  static constexpr UINT kReloadDelay = 500, kGroupReloadDelay = 5000;
  static constexpr UINT kMenuOnFocusedDelay = 50, kMenuElsewhereDelay = 500;
  static constexpr DWORD kTextLockWait = 10, kTipLockWait = 50;
  static constexpr WORD kLayoutVersion = 0x0500;
  static constexpr int kAppContext = 0x0F100200;
  static constexpr UINT kTipMaxFiles = 1000, kTipRows = 3;
  static constexpr LONG kToolBarMenu = 40086;  // VXR_MENU_DBCLIENT_COLL_TREE_TOOLBAR
  static constexpr LONG kContextMenu = 40087;  // VXR_MENU_DBCLIENT_COLL_TREE_CONTEXT
  static constexpr DWORD kContextMenuScripts = 13;
  enum ECommand : UINT {
    eCmdRefresh = 45000,          // ID_APP_REFRESH
    eCmdRelationRun = 45488,      // ID_CMD_RELATION_RUN
    eCmdConfigure = 45617,        // ID_CMD_COLLECTION_TREE_CONFIGURE
    eCmdCopy = 45638,             // ID_CMD_COLLECTION_COPY
    eCmdPaste = 45639,            // ID_CMD_COLLECTION_PASTE
    eCmdAutoStack = 45660,        // ID_CMD_STACK_AUTOSTACK
  };
  // The drag's picture: this slice of the program's icon strip.
  static constexpr int kDragImageIcon = 10;

  explicit CViewPaneCollectionsTreeCtrl(const CString& strSettingsName);
  ~CViewPaneCollectionsTreeCtrl() override;

  // The message registered for the parent's notification.
  static UINT NotifyMessage();

  // ---- the operation this class adds after CRKTreeBase's
  virtual int OnAppEvent(const SAppEvent& event);
  // ----

  // ---- marking files (ViewPaneCollectionsTreeCtrlCommands.cpp)
  // Whether the item's collection takes files: one that holds a state of
  // a file, in a writable database, and the protected files only while
  // they are shown. An item without node, or whose collection the engine
  // no longer has, refuses.
  bool CanDropOn(HTREEITEM hItem);
  // The files into (bSet) or out of the item's collection as one undoable
  // task; false without node or after an exception (logged), else true,
  // also when nothing changed. The parent hears wParam 1 unless an
  // exception ended it.
  bool DoPaste(HTREEITEM hItem, const std::vector<UINT>& fileIds, bool bSet);
  // The same for a drop of the target's file payload (kinds 2 and 5):
  // the copy effect adds, the move effect takes out. False for any other
  // payload, without telling the parent.
  bool OnDrop(HTREEITEM hItem, CViewPaneCollectionsTreeCtrlDropTarget* pTarget, DWORD dropEffect);
  void OnRefresh();
  void OnConfigure();
  void OnCopy();
  void OnPaste();
  void OnAutoStack();
  void OnRelationRun();
  CViewPaneCollectionsTreeCtrlDropTarget* GetDropTarget() const { return m_pDropTarget.get(); }
  // Runs each drag instead of the desktop's drag loop.
  void SetDragRunnerForTesting(std::function<void(VXDataSource&)> runner) { m_dragRunner = std::move(runner); }
  // Runs the options dialog instead of DoModal, answering its end code.
  void SetConfigureRunnerForTesting(std::function<INT_PTR(VXPropertyEditorDlg&)> runner) {
    m_configureRunner = std::move(runner);
  }
  // ----

  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;
  // A control's window is made by its own class before its messages come
  // here, so the set-up of WM_CREATE also runs once Create has made it.
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  void LoadCollections(bool bKeepState);
  void InsertCollection(CRKCollection* pCollection, HTREEITEM hParent);
  void ApplyColors();
  // Counts of the ids in the range back to not counted (a negative bound
  // is open); a repaint when any changed.
  void ResetCounts(int nLowestId, int nHighestId);
  // The collection's count and those of all its descendants; no repaint.
  void ResetCountsTree(UINT collectionId);

  // Only for a live item of this tree that still shows its collection.
  SCollectionNode* GetNode(HTREEITEM hItem);
  const SCollectionNode* GetNode(HTREEITEM hItem) const;
  SCollectionNode* FindNodeByCollectionId(UINT collectionId);
  HTREEITEM FindItemByCollectionId(UINT collectionId) const;
  SCollectionNode* GetFocusedNode();
  void GetSelectedCollectionIds(std::vector<UINT>& ids) const;

  void StoreLayout(CRKFile& file);
  void LoadLayout(CRKFile& file);
  void SaveState(CTreeItemStateMap& states) const;
  void RestoreState(const CTreeItemStateMap& states);
  void ShowContextMenu(int x, int y);

  // The label as TVN_GETDISPINFO gives it (asking for a count it lacks).
  CString GetDisplayText(HTREEITEM hItem);
  bool ShowCounts() const;
  void SetShowCounts(bool bShow);
  int GetLabelImageBase() const { return m_nLabelImageBase; }
  CImageList* GetImages() const { return m_pImages.get(); }
  CVPCTCtrlDelegate* GetCountWorker() const { return m_pCountWorker.get(); }
  const std::vector<HTREEITEM>& GetLastSelection() const { return m_lastSelection; }
  bool IsRefreshPending() const { return m_bRefreshPending; }
  void SetRefreshPending(bool bPending) { m_bRefreshPending = bPending; }
  size_t GetNodeCount() const { return m_nodes.size(); }
  CRKThumbTip* GetThumbTip() const { return m_pThumbTip.get(); }
  // The parent is active without a pane (a tree shown on its own), else
  // the pane's answer; tests set it.
  void SetActiveForTesting(int nActive) { m_nActiveForTesting = nActive; }
  // How often the context menu was shown, and the tree loaded.
  int GetMenuCountForTesting() const { return m_nMenus; }
  int GetLoadCountForTesting() const { return m_nLoads; }

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnSetFocus(CWnd* pOldWnd);
  void OnTimer(UINT_PTR nIDEvent);
  void OnRButtonDown(UINT nFlags, CPoint point);
  void OnContextMenu(CWnd* pWnd, CPoint point);
  LRESULT OnCountResult(WPARAM wParam, LPARAM lParam);
  // Apply in the options dialog: its working copies shown at once.
  LRESULT OnPropertyEditorMsg(WPARAM wParam, LPARAM lParam);
  void OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
  void OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
  void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  void OnItemExpand(NMHDR* pNMHDR, LRESULT* pResult);
  void OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnUpdateAlways(CCmdUI* pCmdUI);
  void OnUpdateCopy(CCmdUI* pCmdUI);
  void OnUpdatePaste(CCmdUI* pCmdUI);
  void OnUpdateWritableFocus(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  CRKEngine5* Engine() const;
  bool ClientActive() const;
  void LogCurrentException(int line) const;
  void SetUpWindow();
  void StopCountWorker();
  void ForgetAllItems();
  int ImageOf(const CRKCollection& collection) const;
  void ShowProtectedLook(HTREEITEM hItem);
  // Counted items: 2, 4 and 5, and everything below the top-level groups.
  bool IsCountedItem(HTREEITEM hItem, UINT collectionId) const;
  void RequestCount(SCollectionNode& node, HTREEITEM hItem);
  // ---- events and state (ViewPaneCollectionsTreeCtrlEvents.cpp)
  void OnCollectionInvalidated(UINT collectionId);
  void OnCollectionChanged(UINT collectionId);
  bool IsExpandedGroup(UINT collectionId) const;
  void RestoreItemWalk(HTREEITEM hItem, const CTreeItemStateMap& states);
  CString TipText(HTREEITEM hItem) const;
  // ---- marking files (ViewPaneCollectionsTreeCtrlCommands.cpp)
  bool IsWritable() const;
  // What the marking needs of the item's collection, read under the
  // manager's lock: its id, its parent's id and its name. False without
  // node or when the engine no longer has the collection.
  struct SMarkTarget {
    UINT id = 0;
    UINT parentId = 0;
    CString name;
  };
  bool LookUpMarkTarget(HTREEITEM hItem, SMarkTarget& target);
  // The table's operation as a task, kept by the task manager when it
  // succeeded, and the counts that follow it.
  void Mark(HTREEITEM hItem, const SMarkTarget& target, const std::vector<UINT>& fileIds, bool bSet);
  void ResetMarkedCounts(HTREEITEM hItem, const SMarkTarget& target);
  void KeepTask(std::unique_ptr<CRKTaskBase> task, bool bSucceeded);
  void TellParentOfMarking();
  // The files of the focused item's collection; false without one.
  bool FocusedCollectionFiles(std::vector<UINT>& files);
  COLORREF PanelBackground() const;
  bool PasteFolders(HTREEITEM hItem, VXClipboardManager& clipboard, const CString& identity);
  bool PasteCategories(HTREEITEM hItem, VXClipboardManager& clipboard, const CString& identity);
  void StoreSettings();

  CString m_strSettingsName;
  std::unique_ptr<CImageList> m_pImages;
  int m_nLabelImageBase = 0;
  std::map<HTREEITEM, SCollectionNode> m_nodes;
  std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
  std::unique_ptr<CVPCTCtrlDelegate> m_pCountWorker;
  std::vector<HTREEITEM> m_lastSelection;
  bool m_bRefreshPending = false;
  UINT m_nRButtonFlags = 0;
  int m_nRButtonX = 0, m_nRButtonY = 0;
  std::unique_ptr<CRKThumbTip> m_pThumbTip;
  std::unique_ptr<CViewPaneCollectionsTreeCtrlDropTarget> m_pDropTarget;
  std::function<void(VXDataSource&)> m_dragRunner;
  std::function<INT_PTR(VXPropertyEditorDlg&)> m_configureRunner;
  mutable UINT m_nTipCollection = 0;
  // When a text last found the manager busy: later texts of the same
  // paint try only once, so that a busy manager costs one wait per paint.
  ULONGLONG m_tTextLockMissed = 0;
  bool m_bWindowSetUp = false;
  int m_nActiveForTesting = -1;
  int m_nMenus = 0;
  int m_nLoads = 0;
};
