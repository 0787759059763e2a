#pragma once
// CViewPaneTimelineCtrl: the docking pane (0xF100400) of the Timeline
// client that holds the timeline window (CTimelineWnd "TagDefault",
// control id 1000) under a tool bar (AFX_IDW_TOOLBAR, from menu 40089)
// whose back button drops down the nodes visited, and, in a docking-pane
// manager of its own, two sub-panes tabbed together: the node properties
// (0xF100401, CTimelineWndProps) and the filter (0xF100402,
// CViewPaneTimelineFilter). A sub-pane's window is made the first time its
// tab is shown and deleted when the manager closes it.
//
// The pane relays every notification of the window to its client as the
// registered message "CViewPaneTimelineCtrlMsg" (same wparam and lparam),
// after showing the focused node in the properties and noting it in the
// history for a selection or focus change (the root never; at most 30
// entries, stored per database under "dbview.tl.history" when the pane goes,
// an entry goes or the history is cleared, and never read back).
//
// Its shape chooses the window's orientation: wider than tall lays the
// levels out in rows with the sub-panes on the right, else in columns with
// them at the bottom; a sub-pane in the auto-hide strip stays there.
//
// Automatic stacking and detecting versions again run over the files of the
// chosen nodes (the selection's top nodes and the focused one) through the
// relations tasks, which go onto the undo stack when they did their work.
//
// Stored: the layout (the shared layout stream, ViewLayoutStream.h) per
// user under "views.database.panes.layout.tl.layout", the window's node
// states per database under "views.database.panes.layout.tl.ts" (both in
// the live workspace).
//
// GUI thread only. Error rule: Load and OnRefresh log every exception
// (source "ViewPaneTimelineCtrl") and swallow it; a missing or damaged
// layout or state leaves the defaults; history commands beep when there is
// nothing to go back to; the relation commands do nothing for fewer than
// two files.
#include <memory>
#include <vector>

#include "src/app/dbview/ViewPaneBase.h"

class CCmdUI;
class CFVTimelineFilter;
class CRKDPManager;
class CRKTimelineNode;
class CRKViewHistory;
class CTimelineWnd;
class CTimelineWndProps;
class CViewPaneTimelineFilter;
class CXTPDockingPane;
class CXTPPopupBar;

class CViewPaneTimelineCtrl : public CViewPaneBase {
 public:
  static constexpr int kPaneId = 0x0F100400;
  static constexpr int kContextId = 0x0F100200;
  static constexpr int kPropsPaneId = 0x0F100401;
  static constexpr int kFilterPaneId = 0x0F100402;
  static constexpr UINT kWindowId = 1000;
  static constexpr UINT kToolBarId = 0xE800;  // AFX_IDW_TOOLBAR
  static constexpr LONG kToolBarMenu = 40089;  // VXR_MENU_DBCLIENT_TIMELINE_TREE_TOOLBAR
  static constexpr LONG kIconStrip = 73;
  static constexpr UINT kHistoryMaximum = 30;
  static constexpr const char16_t* kWindowName = u"TagDefault";
  static constexpr const char16_t* kLayoutKey = u"views.database.panes.layout.tl.layout";
  static constexpr const char16_t* kStateKey = u"views.database.panes.layout.tl.ts";
  static constexpr const char16_t* kHistoryKey = u"dbview.tl.history";
  static constexpr const char16_t* kNotifyMessageName = u"CViewPaneTimelineCtrlMsg";
  static constexpr UINT kEventNodeRemoved = 422;
  enum ECommand : UINT {
    eCmdHistoryBack = 45435,       // ID_CMD_VIEWHIST_PREV
    eCmdHistoryForward = 45436,    // ID_CMD_VIEWHIST_NEXT
    eCmdHistoryClear = 45437,      // ID_CMD_VIEWHIST_CLEAR
    eCmdHistoryItemFirst = 45438,  // ID_CMD_VIEWHIST_ITEM_1
    eCmdHistoryItemLast = 45487,   // ID_CMD_VIEWHIST_ITEM_50
    eCmdRelationRun = 45488,       // ID_CMD_RELATION_RUN
    eCmdRefresh = 45000,           // ID_APP_REFRESH
    eCmdAutoStack = 45660,         // ID_CMD_STACK_AUTOSTACK
  };

  explicit CViewPaneTimelineCtrl(CViewWndClientBase* pClient);
  ~CViewPaneTimelineCtrl() override;

  // The message the client hears the window's notifications by.
  static UINT NotifyMessage();

  // ---- the virtual operations overridden
  // The base's handling; a removed node leaves the history; then the window
  // and each existing sub-pane.
  int OnAppEvent(const SAppEvent& event) override;
  void StoreWorkspaceData() override { OnStoreWorkspaceData(); }
  void OnSettingsChanged() override;
  // The first activation loads the window; the window hears the flag.
  void SetClientActive(bool bActive) override;
  // ----

  void OnStoreWorkspaceData();
  // The window loaded afresh, its stored node states and the properties.
  void Load();
  void OnRefresh();
  // The day of the file revealed and focused; false when no day holds it.
  bool ShowFileNode(UINT nFileId);
  // The engine nodes of the chosen nodes whose engine node still exists.
  void CollectEngineNodes(std::vector<CRKTimelineNode*>& nodes) const;
  // The files under the chosen nodes, ascending.
  std::vector<UINT> ChosenFiles() const;
  static CString GetIdText(int nNodeId);

  // ---- the history
  bool HistoryBack();
  bool HistoryForward();
  void GoToHistoryEntry(int nIndex);
  void ClearHistory();
  void FillHistoryPopup(CXTPPopupBar* pPopup);

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  CTimelineWnd* GetTimelineWnd() const { return m_pWindow.get(); }
  CRKDPManager* GetPaneManager() const { return m_pPaneManager.get(); }
  CRKViewHistory& History() const { return *m_pHistory; }
  CTimelineWndProps* GetPropsPane() const { return m_pPropsPane.get(); }
  CViewPaneTimelineFilter* GetFilterPane() const { return m_pFilterPane.get(); }
  CFVTimelineFilter* GetFilterForm() const;
  bool IsVertical() const { return m_bVertical; }
  bool NeedsLoad() const { return m_bNeedsLoad; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  BOOL OnEraseBkgnd(CDC* pDC);
  // ---- the commands (ViewPaneTimelineCtrlCommands.cpp)
  void OnViewHistPrev();
  void OnViewHistNext();
  void OnViewHistClear();
  void OnViewHistItem(UINT nID);
  void OnUpdateViewHistPrev(CCmdUI* pCmdUI);
  void OnUpdateViewHistNext(CCmdUI* pCmdUI);
  void OnUpdateViewHistClear(CCmdUI* pCmdUI);
  void OnUpdateViewHistItem(CCmdUI* pCmdUI);
  void OnUpdateRefresh(CCmdUI* pCmdUI);
  void OnAutoStack();
  void OnUpdateAutoStack(CCmdUI* pCmdUI);
  void OnRelationRun();
  void OnUpdateRelationRun(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  LRESULT OnDockingPaneNotify(WPARAM wParam, LPARAM lParam);
  LRESULT OnSubPaneShow(CXTPDockingPane* pPane);
  LRESULT OnSubPaneAction(LPARAM lParam);
  LRESULT OnTimelineMsg(WPARAM wParam, LPARAM lParam);
  void CreateToolBar();
  void CreateSubPanes();
  // The orientation by the client area's shape, then the window placed.
  void ApplyShape();
  void DockSubPanes(bool bVertical);
  void RecalcLayout();
  void AddFocusedToHistory();
  void ShowFocusedInProperties();
  void StoreHistory();
  void StoreNodeStates();
  void LoadNodeStates();
  void LoadPaneLayout();
  bool IsWritable() const;

  // Declared in the reverse order of their deletion: the history first,
  // the manager last.
  std::unique_ptr<CRKDPManager> m_pPaneManager;
  std::unique_ptr<CTimelineWndProps> m_pPropsPane;
  std::unique_ptr<CViewPaneTimelineFilter> m_pFilterPane;
  std::unique_ptr<CTimelineWnd> m_pWindow;
  std::unique_ptr<CRKViewHistory> m_pHistory;
  bool m_bVertical = true;
  bool m_bNeedsLoad = true;
};
