#pragma once
// CGroupWndGroups: the category panel's tree page, where the user files
// the panel's files into categories. Every category below the configured
// root shows a check: 8 when every file of the panel carries it, 9 when
// some do, 2 when none; a click on it becomes an assignment or removal
// mark of the panel (CGroupWnd::MarkCategory). The page also creates,
// renames and deletes categories as undoable category tasks, filters the
// tree as the user types (applied once 500 ms after the last change) and
// goes to a category in the database view.
//
// The tree's view state (expanded and selected items) is kept per user
// and machine under "grouppanel.gt.ts.2" followed by the page key; while a
// filter is active that stored state is left alone and the state from
// before filtering is held in memory, to come back when the filter is
// cleared.
//
// A proposed name loses every "@" (the character starts the system's own
// categories); when that changes the name the user is asked to confirm
// the name that will be made, so no name changes unseen. A name refused
// for any reason but a sibling of that name shows the invalid-name message
// at once.
//
// GUI thread only. Error rule: task results other than success show their
// message and change nothing; reloading or storing the view state logs its
// exceptions (source GroupWndGroups) and leaves the tree usable; a
// read-only database disables every change.
#include <functional>
#include <memory>
#include <vector>

#include "src/app/grouppanel/GroupWndBase.h"
#include "src/app/panes/RKGroupTreeCtrl.h"
#include "src/app/panes/TreeItemState.h"

class CCmdUI;
class CDlgGroupAddMulti;
class CDlgGroupPanelConfigure;
class CDlgRKTextinput;
class CXTPToolTipContext;
class CRKEngine5;
class CRKTaskBase;
class VXDataSource;

class CGroupWndGroups : public CGroupWndBase {
 public:
  // The page's tree: checks of the panel's files, in-place renaming.
  class CGWGTree : public CRKGroupTreeCtrl {
   public:
    explicit CGWGTree(CGroupWndGroups* pPage);
    ~CGWGTree() override;
    void LoadAccelerators() override;
    void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) override;
    void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) override;
    // A read-only catalogue refuses every toggle.
    void ToggleCheck(HTREEITEM hItem) override;
    // The drop effects a drag of these categories allows: copy only with
    // the builder category among them.
    static DWORD DragEffects(CRKEngine5& engine, const std::vector<UINT>& ids);
    // The tip sees every message first.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Over an item with a node: the item's rectangle, with the category's
    // full path as its text.
    INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;
    // The item under the point when the point is on its icon, label or
    // check; null elsewhere.
    HTREEITEM ItemOnPoint(CPoint point) const;

    // The drag runs modally unless a test takes the source and its effects.
    std::function<void(VXDataSource&, DWORD)> m_dragRunner;
    UINT m_nFilterSelected = 0;  // category selected while filtering
    UINT m_nFilterStart = 0;     // category selected when filtering began

   protected:
    int OnCreate(LPCREATESTRUCTW lpCreateStruct);
    void OnRButtonDown(UINT nFlags, CPoint point);
    // Ctrl goes to the category after 200 ms; else expand or collapse.
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnSelChangedPage(NMHDR* pNMHDR, LRESULT* pResult);
    void OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

   private:
    CGroupWndGroups* m_pPage;  // not owned
    std::unique_ptr<CXTPToolTipContext> m_pToolTip;
    HTREEITEM m_hEditItem = nullptr;
    CString m_strReopenText;
  };

  static constexpr UINT kTreeId = 100, kToolBarId = 0xE800;
  static constexpr LONG kMenuToolBar = 40052;  // VXR_MENU_GROUP_PANEL_TB_GROUPS
  static constexpr LONG kMenuGroups = 40053;   // VXR_MENU_GROUP_PANEL_GROUPS
  static constexpr DWORD kStyleWritable = 0x180124, kStyleReadOnly = 0x180024;
  enum ECommand : UINT {
    eCmdAdd = 45175,
    eCmdAddSibling = 45176,
    eCmdAddMulti = 45177,
    eCmdDelete = 45178,
    eCmdRename = 45179,
    eCmdGoto = 45180,
    eCmdFollow = 45182,
    eCmdConfigure = 45183,
    eCmdSearchBarToggle = 45188,
    eCmdFilterBarToggle = 45193,
    eCmdFilterClear = 45391,
    eCmdFilterDeleteHistory = 45392,
    eCmdFilterStartsWith = 45393,
    eCmdFilterEndsWith = 45394,
    eCmdFilterContains = 45395,
    eCmdFilterRegExp = 45396,
  };
  static constexpr UINT_PTR kTimerSearch = 1, kTimerMenu = 2, kTimerGoto = 3, kTimerFilter = 4;
  static constexpr UINT kSearchDelay = 250, kGotoDelay = 200;
  static constexpr UINT kFilterPoll = 250, kFilterModePoll = 100, kFilterQuiet = 500;
  static constexpr UINT kRootCategoryId = 1;
  static constexpr const char16_t* kKeyFollow = u"grouppanel.gt.fs";
  static constexpr const char16_t* kKeyViewState = u"grouppanel.gt.ts.2";
  static constexpr const char16_t* kLogSource = u"GroupWndGroups";
  // The category model's events: a node was added.
  static constexpr int kEventNodeAdded = 30;

  explicit CGroupWndGroups(const CString& strPageKey);
  ~CGroupWndGroups() override;

  // ---- the page base's operations
  void OnAppEvent(const SAppEvent& event) override;
  void UpdateColors() override;
  void SetActive(bool bActive) override;
  void Refresh() override { RefreshChecks(false); }
  void StoreLayout() override;
  // ---- added, in their slot order
  virtual void SetRoot(UINT nCategoryId);
  virtual void RefreshChecks(bool bKeepSelection);
  // ----

  void ReloadTree(bool bPersist);
  void SelectCategory(UINT nCategoryId);
  void RecalcLayout();
  // The filter box's text changed now.
  void OnFilterTextChanged();
  // The search box's text in upper case, searched from the selected item
  // in the tree's text search (not case-sensitive, part of the text,
  // wrapping round); a hit is selected and shown, no hit beeps. False when
  // nothing was found or there was nothing to search.
  bool FindInTree(bool bForward);
  // The context menu of the tree item on the screen point, by the node's
  // kind: the whole menu, the keyword root's without rename and delete,
  // none for the builder category or away from an item. False when no
  // menu was shown.
  bool ShowContextMenu(CPoint ptScreen);
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  CGWGTree& GetTree() { return m_tree; }
  UINT GetRoot() const { return m_nRoot; }
  bool IsStale() const { return m_bStale; }
  bool IsFollowing() const { return m_bFollow; }
  bool IsFiltering() const { return !m_savedState.empty(); }
  int GetFilterRunsForTesting() const { return m_nFilterRuns; }
  CString ViewStateKey() const;
  CString FollowKey() const;
  CRKEngine5* Engine() const;
  bool IsWritable() const;

  // The dialogs run modally unless a test answers them.
  std::function<INT_PTR(CDlgRKTextinput&)> m_textInputRunner;
  std::function<INT_PTR(CDlgGroupAddMulti&)> m_addMultiRunner;
  std::function<INT_PTR(CDlgGroupPanelConfigure&)> m_configureRunner;
  // When set, the go-to hands the category here in place of the database view.
  std::function<void(UINT)> m_gotoForTesting;

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  void OnTimer(UINT_PTR nIDEvent);
  LRESULT OnTreeMessage(WPARAM wParam, LPARAM lParam);
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void OnFilterEditChange() { OnFilterTextChanged(); }
  void OnSearchEditChange();
  void OnSearchBarToggle();
  void OnSearchBarClose();
  void OnSearchPrevious() { FindInTree(false); }
  void OnSearchNext() { FindInTree(true); }
  void OnConfigure();
  void OnUpdateSearchBarToggle(CCmdUI* pCmdUI);
  void OnUpdateSearchStep(CCmdUI* pCmdUI);
  void OnAdd() { AddCategory(false); }
  void OnAddSibling() { AddCategory(true); }
  void OnAddMulti();
  void OnDelete();
  void OnRename();
  void OnGoto();
  void OnFollow();
  void OnFilterBarToggle();
  void OnFilterClear();
  void OnFilterDeleteHistory() { ClearFilterMRU(); }
  void OnFilterMode(UINT nID);
  void OnUpdateAdd(CCmdUI* pCmdUI);
  void OnUpdateAddSibling(CCmdUI* pCmdUI);
  void OnUpdateAddMulti(CCmdUI* pCmdUI);
  void OnUpdateDelete(CCmdUI* pCmdUI);
  void OnUpdateRename(CCmdUI* pCmdUI);
  void OnUpdateGoto(CCmdUI* pCmdUI);
  void OnUpdateFollow(CCmdUI* pCmdUI);
  void OnUpdateFilterBarToggle(CCmdUI* pCmdUI);
  void OnUpdateFilterMode(CCmdUI* pCmdUI);
  void OnUpdateAlways(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  friend class CGWGTree;
  void CreateToolBar();
  CDBGroupTree::NodePtr SelectedNode() const { return m_tree.GetSelectedNode(); }
  bool CanAddBelow(const CDBGroupTree::SNode& node) const;
  bool CanAddBeside(const CDBGroupTree::SNode& node) const;
  void AddCategory(bool bSibling);
  // 10123 and 10124 by their messages, other failures by the error message.
  void ShowNameResult(DWORD result, CWnd* pParent);
  void KeepTask(std::unique_ptr<CRKTaskBase> task);
  void ApplyFilter();
  void StoreViewState();
  void ScheduleFilter(UINT nDelay);
  void ArmTimer(UINT_PTR nTimer, UINT nDelay);

  CGWGTree m_tree{this};
  UINT m_nRoot = 0;
  bool m_bStale = true;
  bool m_bFollow = false;
  UINT m_nNewCategory = 0;
  ULONGLONG m_nLastFilterEdit = 0;
  CTreeItemStateMap m_savedState;
  int m_nFilterRuns = 0;
  bool m_bApplyingFilter = false;
  // Where the context menu was asked for, in screen coordinates; the menu
  // opens there once the pending messages are handled.
  CPoint m_ptMenu;
};
