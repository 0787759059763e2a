#pragma once
// CViewPaneFoldersTree: the docking pane (0xF100100) on the left of the
// Media & Folders client. It holds the folder tree's window (CDBTreeWnd,
// control id 1000) and, in a docking-pane manager of its own, three
// sub-panes tabbed together below the tree: properties (0xF100101),
// favourites (0xF100102) and filter (0xF100103). A sub-pane's window is
// made the first time its tab is shown and deleted when the manager closes
// it, so it is rebuilt from scratch on the next show; its tab is never
// closed by a click (the answer -1).
//
// The pane passes the tree's selection on to its client (after telling the
// properties sub-pane), applies the filter form's filter to the tree (its
// view state kept aside while a text filters, restored after) and runs the
// form's find. It keeps its docking layout per workspace under
// "views.database.panes.layout.folders" and the tree's view state per
// database under "views.database.panes.layout.folders.ts", never while a
// filter is active, so the stored state is that of the unfiltered tree.
//
// The sub-panes' windows are made by MakeSubPane (CViewPaneFoldersTreeProps,
// CViewPaneFoldersTreeFavs, CViewPaneFoldersTreeFilter). What the tree pane
// asks of them is the two small interfaces below, which those classes
// implement.
//
// GUI thread only. Error rule: Load logs every exception (source
// "ViewPaneFoldersTree") and swallows it; a missing or damaged layout or
// tree state record leaves the defaults (a damaged one is logged once per
// read); nothing else here fails.
#include <memory>

#include "src/app/dbview/ViewPaneBase.h"
#include "src/app/panes/DBFolderTree.h"
#include "ui/TreeCtrl.h"

class CDBTreeWnd;
class CRKDPManager;
class CRKMemFile;
class CXTPDockingPane;
struct STreeFilter;

// The properties sub-pane: shown the tree's focused node (or none).
class CViewPaneFoldersTreeNodeView {
 public:
  virtual ~CViewPaneFoldersTreeNodeView() = default;
  virtual void ShowNode(const CDBFolderTree::NodePtr& node) = 0;
};

// The filter sub-pane: told whether a filter is active.
class CViewPaneFoldersTreeFilterView {
 public:
  virtual ~CViewPaneFoldersTreeFilterView() = default;
  virtual void SetFilterActive(bool bActive) = 0;
};

class CViewPaneFoldersTree : public CViewPaneBase {
 public:
  static constexpr int kPaneId = 0xF100100;
  static constexpr int kPropsPaneId = 0xF100101;
  static constexpr int kFavsPaneId = 0xF100102;
  static constexpr int kFilterPaneId = 0xF100103;
  static constexpr int kFilterActiveIconId = 0xF100104;
  static constexpr UINT kTreeWndId = 1000;
  static constexpr LONG kIconStrip = 61;
  static constexpr WORD kLayoutVersion = 0x0500;
  static constexpr const char16_t* kLayoutKey = u"views.database.panes.layout.folders";
  static constexpr const char16_t* kTreeStateKey = u"views.database.panes.layout.folders.ts";
  static constexpr const char16_t* kTreeSettingsName = u"TagDefault";

  explicit CViewPaneFoldersTree(CViewWndClientBase* pClient);
  ~CViewPaneFoldersTree() override;

  // ---- the virtual operations overridden
  // The base's handling, then the tree window and each existing sub-pane:
  // properties, favourites, filter.
  int OnAppEvent(const SAppEvent& event) override;
  // The pane layout record, then the tree state.
  void StoreWorkspaceData() override { OnStoreWorkspaceData(); }
  void OnSettingsChanged() override;
  void SetClientActive(bool bActive) override;
  // ----

  void OnStoreWorkspaceData();
  // Inside a busy scope: the tree refreshed from the database, then its
  // stored state.
  void Load();
  void LoadPaneLayout();
  void LoadTreeState();
  void StoreTreeState();
  void UpdatePaneIcons();
  // Null, or a filter without text and flags, ends filtering.
  void ApplyFilter(const STreeFilter* pFilter);
  // Selects the next item holding the text (case ignored) from the caret;
  // the same text again steps past the last one found. A beep for none.
  void FindAndSelect(const CString& strText, bool bForward);

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  CDBTreeWnd* GetTreeWnd() const { return m_pTreeWnd.get(); }
  CRKDPManager* GetPaneManager() const { return m_pPaneManager.get(); }
  // The sub-pane's window while its tab is open, else null.
  CRKPaneBase* GetSubPane(int nPaneId) const;
  bool IsFilterViewStateSaved() const { return m_pSavedLayout != nullptr; }

 protected:
  // The window of a sub-pane's tab, not yet created; null for an id that
  // has none.
  virtual CRKPaneBase* MakeSubPane(int nPaneId);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnRefresh();
  void OnUpdateRefresh(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  struct SSubPaneRow;
  LRESULT OnDockingPaneNotify(WPARAM wParam, LPARAM lParam);
  LRESULT OnSubPaneShow(CXTPDockingPane* pPane);
  LRESULT OnSubPaneAction(LPARAM lParam);
  LRESULT OnTreeWndMsg(WPARAM wParam, LPARAM lParam);
  void CreateSubPanes();
  void RecalcLayout();
  std::unique_ptr<CRKPaneBase>* SubPaneSlot(int nPaneId);
  static const SSubPaneRow* SubPaneRow(int nPaneId);
  bool TreeFiltered() const;

  // Declared in the reverse order of their deletion: the saved layout
  // first, the manager last.
  std::unique_ptr<CRKDPManager> m_pPaneManager;
  std::unique_ptr<CDBTreeWnd> m_pTreeWnd;
  std::unique_ptr<CRKPaneBase> m_pPropsPane;
  std::unique_ptr<CRKPaneBase> m_pFavsPane;
  std::unique_ptr<CRKPaneBase> m_pFilterPane;
  CString m_strLastFindText;
  HTREEITEM m_hLastFoundItem = nullptr;
  std::unique_ptr<CRKMemFile> m_pSavedLayout;
  UINT m_nSavedFolderId = 0;
};
