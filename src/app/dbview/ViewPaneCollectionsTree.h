#pragma once
// CViewPaneCollectionsTree: the docking pane (0xF100200) of the Collections
// client that holds the collections tree (CViewPaneCollectionsTreeCtrl,
// settings name "TagDefault", control id 1000) under a tool bar (menu
// 40086) and, in a docking-pane manager of its own, the properties
// sub-pane (0xF100201) docked below the tree. The properties pane's window
// is made the first time its tab is shown; the manager reporting it closed
// deletes it, and the next show makes a new one that shows the focused
// collection at once. A close request for it is refused.
//
// The pane passes the tree's announcements on to its client synchronously,
// after the properties pane has shown the focused node; turns the tree's
// pending work into a reload 50 ms after the tab is shown (or fresh counts
// of the visible items when nothing is pending); keeps its docking layout
// per workspace under "views.database.panes.layout.cols" and the tree's
// view state per database under "views.database.panes.layout.cols.ts".
//
// GUI thread only. Error rule: Load and OnRefresh log every exception
// (source "ViewPaneCollectionsTree") and swallow it, the tree keeping what
// it shows; a missing or damaged layout or tree state leaves the defaults.
#include <memory>

#include "src/app/dbview/ViewPaneBase.h"
#include "src/app/dbview/ViewPaneCollectionsTreeCtrl.h"

class CRKDPManager;
class CViewPaneCollectionsTreeProps;
class CXTPDockingPane;

class CViewPaneCollectionsTree : public CViewPaneBase {
 public:
  static constexpr int kPaneId = 0xF100200;
  static constexpr int kPropsPaneId = 0xF100201;
  static constexpr UINT kTreeId = 1000;
  static constexpr LONG kIconStrip = 70;
  static constexpr LONG kToolBarMenu = CViewPaneCollectionsTreeCtrl::kToolBarMenu;
  static constexpr UINT kToolBarId = 0xE800;
  static constexpr WORD kLayoutVersion = 0x0140;
  static constexpr UINT kActivateReloadDelay = 50;
  static constexpr const char16_t* kLayoutKey = u"views.database.panes.layout.cols";
  static constexpr const char16_t* kTreeStateKey = u"views.database.panes.layout.cols.ts";
  static constexpr const char16_t* kTreeSettingsName = u"TagDefault";

  explicit CViewPaneCollectionsTree(CViewWndClientBase* pClient);
  ~CViewPaneCollectionsTree() override;

  // ---- the virtual operations overridden
  // The base's handling, then the tree and the properties pane, each when it exists.
  int OnAppEvent(const SAppEvent& event) override;
  void StoreWorkspaceData() override { OnStoreWorkspaceData(); }
  void OnSettingsChanged() override;
  // Shown: pending work becomes a reload 50 ms later, else the visible
  // counts are computed afresh.
  void SetClientActive(bool bActive) override;
  // ----

  void OnStoreWorkspaceData();
  // Inside a busy scope: the tree loaded, then its stored state, then the
  // focused node in the properties pane.
  void Load();
  // The collection's item the only selected one (none for an unknown id).
  void SelectCollection(UINT nCollectionId);
  void LoadPaneLayout();
  void LoadTreeState();
  void StoreTreeState();
  void UpdatePaneIcons();

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  CViewPaneCollectionsTreeCtrl* GetTree() const { return m_pTree.get(); }
  CRKDPManager* GetPaneManager() const { return m_pPaneManager.get(); }
  CViewPaneCollectionsTreeProps* GetPropsPane() const { return m_pPropsPane.get(); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnRefresh();
  void OnUpdateRefresh(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  LRESULT OnDockingPaneNotify(WPARAM wParam, LPARAM lParam);
  LRESULT OnPropsPaneShow(CXTPDockingPane* pPane);
  LRESULT OnSubPaneAction(LPARAM lParam);
  LRESULT OnTreeCtrlMsg(WPARAM wParam, LPARAM lParam);
  void CreateToolBar();
  void CreatePropsDockingPane();
  void RecalcLayout();
  void ShowFocusedInProperties();

  // Deleted in the reverse order: the properties pane, the tree, the manager.
  std::unique_ptr<CRKDPManager> m_pPaneManager;
  std::unique_ptr<CViewPaneCollectionsTreeCtrl> m_pTree;
  std::unique_ptr<CViewPaneCollectionsTreeProps> m_pPropsPane;
};
