#pragma once
// CViewPaneGroupTree: the docking pane (0xF100300) of the Categories client
// that holds the category tree (CViewPaneGroupTreeCtrl, control id 1000)
// under a tool bar whose back button drops down the categories visited,
// and, in a docking-pane manager of its own, four sub-panes tabbed
// together below the tree: properties (0xF100301), builder (0xF100304),
// favourites (0xF100305) and filter (0xF100306). A sub-pane's window is
// made the first time its tab is shown; the manager closing one deletes
// properties, favourites and filter (made afresh on the next show) and
// only the builder's window (its object stays until the pane goes).
//
// The history commands are the tree's (it answers them first, as the
// pane's commands go to it first); they step through the pane's history.
//
// The pane relays the tree's selection announcements to its client after
// noting the focused category in its history (at most 30 entries, stored
// per database under "dbview.group.history"), walks that history back and
// forward, runs the filter form's find, keeps its docking layout per
// workspace under "views.database.panes.layout.groups" and the tree's view
// state per database under "views.database.panes.layout.groups.ts", and
// hands application events to the tree and the sub-panes.
//
// The sub-panes' windows are made by MakeSubPane: the properties (over the
// pane's tree), the favourites, the filter and the builder. What the pane
// asks of the properties pane is the small interface below.
//
// GUI thread only. Error rule: Load and OnRefresh log every exception
// (source "ViewPaneGroupTree") and swallow it; a missing or damaged layout
// or tree state leaves the defaults; history entries whose category is
// gone are left out of the drop-down.
#include <memory>

#include "src/app/dbview/ViewPaneBase.h"
#include "src/app/dbview/ViewPaneGroupTreeCtrl.h"

class CRKDPManager;
class CRKViewHistory;
class CXTPDockingPane;
class CXTPPopupBar;

// The properties sub-pane: shown the tree's focused node (or none).
class CViewPaneGroupTreeNodeView {
 public:
  virtual ~CViewPaneGroupTreeNodeView() = default;
  virtual void ShowNode(const CDBGroupTree::NodePtr& node) = 0;
};

class CViewPaneGroupTree : public CViewPaneBase {
 public:
  static constexpr int kPaneId = 0xF100300;
  static constexpr int kPropsPaneId = 0xF100301;
  static constexpr int kBuilderPaneId = 0xF100304;
  static constexpr int kFavsPaneId = 0xF100305;
  static constexpr int kFilterPaneId = 0xF100306;
  static constexpr UINT kTreeId = 1000;
  static constexpr LONG kIconStrip = 66;
  static constexpr LONG kToolBarMenu = 40084;  // VXR_MENU_DBCLIENT_GROUP_TREE_TOOLBAR
  static constexpr UINT kToolBarId = 0xE800;
  static constexpr WORD kLayoutVersion = 0x0140;
  static constexpr UINT kHistoryMaximum = 30;
  static constexpr const char16_t* kLayoutKey = u"views.database.panes.layout.groups";
  static constexpr const char16_t* kTreeStateKey = u"views.database.panes.layout.groups.ts";
  static constexpr const char16_t* kHistoryKey = u"dbview.group.history";
  static constexpr const char16_t* kTreeSettingsName = u"shared";
  enum ECommand : UINT {
    eCmdHistoryBack = CViewPaneGroupTreeCtrl::eCmdHistoryBack,
    eCmdHistoryForward = CViewPaneGroupTreeCtrl::eCmdHistoryForward,
    eCmdHistoryClear = CViewPaneGroupTreeCtrl::eCmdHistoryClear,
    eCmdHistoryItemFirst = CViewPaneGroupTreeCtrl::eCmdHistoryItemFirst,
    eCmdHistoryItemLast = CViewPaneGroupTreeCtrl::eCmdHistoryItemLast,
  };
  static constexpr UINT kActivateAnnounceDelay = 50;

  explicit CViewPaneGroupTree(CViewWndClientBase* pClient);
  ~CViewPaneGroupTree() override;

  // ---- the virtual operations overridden
  // The base's handling; a removed category leaves the history; then the
  // tree and each existing sub-pane: properties, filter, favourites, builder.
  int OnAppEvent(const SAppEvent& event) override;
  void StoreWorkspaceData() override { OnStoreWorkspaceData(); }
  void OnSettingsChanged() override;
  // Shown: a reload pending becomes one 500 ms later, else the selection is
  // announced again 50 ms later; the focused category goes to the history
  // and the client hears of it.
  void SetClientActive(bool bActive) override;
  // ----

  void OnStoreWorkspaceData();
  // Inside a busy scope: the tree loaded afresh, then its stored state.
  void Load();
  void LoadPaneLayout();
  void LoadTreeState();
  void StoreTreeState();
  void UpdatePaneIcons();
  // The focused category into the history, then the category selected.
  void GotoCategory(UINT nCategoryId);
  // The next item holding the text (case ignored) from the caret, selected
  // alone and revealed; a beep for none.
  void FindAndSelect(const CString& strText, bool bDown);
  void ClearHistory();
  // The history's steps: false (and a beep for back) when there is none.
  bool HistoryBack();
  bool HistoryForward();
  void GoToHistoryEntry(int nIndex);
  // The drop-down of the back button: back, forward, the entries whose
  // category still has a name, clear.
  void FillHistoryPopup(CXTPPopupBar* pPopup);

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  CViewPaneGroupTreeCtrl* GetTree() const { return m_pTree.get(); }
  CRKDPManager* GetPaneManager() const { return m_pPaneManager.get(); }
  CRKViewHistory& History() const { return *m_pHistory; }
  // The sub-pane's window object while it exists, else null.
  CRKPaneBase* GetSubPane(int nPaneId) const;

 protected:
  // The window of a sub-pane's tab, not yet created; null for an id that
  // is not one of the four.
  virtual CRKPaneBase* MakeSubPane(int nPaneId);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnRefresh();
  void OnUpdateRefresh(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  LRESULT OnDockingPaneNotify(WPARAM wParam, LPARAM lParam);
  LRESULT OnSubPaneShow(CXTPDockingPane* pPane);
  LRESULT OnSubPaneAction(LPARAM lParam);
  LRESULT OnTreeCtrlMsg(WPARAM wParam, LPARAM lParam);
  void CreateToolBar();
  void CreateSubPanes();
  void RecalcLayout();
  void AddFocusedToHistory();
  void ShowFocusedInProperties();
  void StoreHistory();
  std::unique_ptr<CRKPaneBase>* SubPaneSlot(int nPaneId);

  // Declared in the reverse order of their deletion: the history first,
  // the manager last.
  std::unique_ptr<CRKDPManager> m_pPaneManager;
  std::unique_ptr<CRKPaneBase> m_pPropsPane;
  std::unique_ptr<CRKPaneBase> m_pFilterPane;
  std::unique_ptr<CRKPaneBase> m_pFavsPane;
  std::unique_ptr<CRKPaneBase> m_pBuilderPane;
  std::unique_ptr<CViewPaneGroupTreeCtrl> m_pTree;
  std::unique_ptr<CRKViewHistory> m_pHistory;
};
