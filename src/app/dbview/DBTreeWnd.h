#pragma once
// CDBTreeWnd: the window of the Media & Folders client that holds the
// folder tree (CDBTreeWndTreeCtrl, control id 100) below a tool bar of its
// own (menu 40071, the back button a split button whose drop-down lists
// the history), and the folder history: the last 30 nodes the user
// selected, newest first, kept per database under "dbview.fm.history".
// The window passes activation, loading, the filter and the view state to
// the tree and announces a changed selection to its owner (or its parent)
// as "CDBTreeWndMsg" with wParam 5.
//
// The history is loaded as the window is made and stored as it goes, after
// Clear and when an entry went with its folder; in between it changes in
// memory only. The history commands, the drop-down and the stored form
// live in DBTreeWndHistory.cpp.
//
// A window made with the default constructor has no tree of its own; a
// tree made by someone else as its child is lent to it by AttachTree (the
// tree control's own tests do so).
//
// GUI thread only. Error rule: nothing throws. StoreLayout and LoadLayout
// log an exception (source "DBTreeWnd") and swallow it; a layout cut short
// leaves the tree as it stands. A history that cannot be stored or loaded
// stays in memory as it is, logged once while the window lives.
#include <memory>

#include "src/app/mainframe/RKCommandBarsSiteBase.h"
#include "src/app/panes/DBFolderTree.h"

class CDBTreeWndTreeCtrl;
class CRKFile;
class CRKViewHistory;
class CXTPPopupBar;
struct SAppEvent;
struct STreeFilter;

class CDBTreeWnd : public CRKCommandBarsSiteBase {
 public:
  // wParam of "CDBTreeWndMsg": the tree's selection changed.
  static constexpr WPARAM kMsgSelectionChanged = 5;
  static constexpr UINT kTreeId = 100;
  static constexpr UINT kToolBarId = 0xE800;
  static constexpr LONG kToolBarMenu = 40071;  // VXR_MENU_DBCLIENT_FOLDERS_TREE_TOOLBAR
  static constexpr UINT kHistoryMaximum = 30;
  static constexpr WORD kLayoutVersion = 1;
  static constexpr const char16_t* kHistoryKey = u"dbview.fm.history";
  enum ECommand : UINT {
    eCmdHistoryBack = 45435,     // ID_CMD_VIEWHIST_PREV
    eCmdHistoryForward = 45436,  // ID_CMD_VIEWHIST_NEXT
    eCmdHistoryClear = 45437,    // ID_CMD_VIEWHIST_CLEAR
    eCmdHistoryItemFirst = 45438,  // ID_CMD_VIEWHIST_ITEM_1
    eCmdHistoryItemLast = 45487,   // ID_CMD_VIEWHIST_ITEM_50
  };

  CDBTreeWnd();
  explicit CDBTreeWnd(const CString& strSettingsName);
  ~CDBTreeWnd() override;

  // ---- the virtual operations, after the base's in their slot order
  // Stores the state and passes it to the tree.
  virtual void SetActive(bool bActive);
  virtual bool IsActive() const { return m_bActive; }
  virtual void Load(bool bKeepViewState);
  virtual void Refresh();
  // The tree's reaction first; a folder removed from the database (engine
  // group 10000, code 105) then leaves the history, which is stored.
  virtual void OnAppEvent(const SAppEvent& event);
  // ----

  // The focused node joins the history, the selection is cleared, then the
  // folder is selected; false when it has no item.
  bool GoToFolder(UINT nFolderId);
  // Null clears the text (mode 1, flags 0). The tree reloads, keeping its
  // view state exactly when neither text nor flags remain.
  void SetFilter(const STreeFilter* pFilter);
  CDBFolderTree::NodePtr GetFocusedNode() const;
  // The focused node joins the history; then "CDBTreeWndMsg" (5, 0) goes to
  // the owner, else to the parent; nothing when neither is a window.
  void NotifySelectionChanged();
  // WORD version 1, then the tree's view-state block.
  void StoreLayout(CRKFile& file);
  // The version word (not compared), then the block, applied only when it
  // reads whole.
  void LoadLayout(CRKFile& file);

  // The tree that the window reaches: its own, or the one lent (not owned).
  void AttachTree(CDBTreeWndTreeCtrl* pTree) { m_pTree = pTree; }
  CDBTreeWndTreeCtrl* GetTree() const { return m_pTree; }
  CRKViewHistory& History() const { return *m_pHistory; }

  // The drop-down of the back button, filled for showing: back, forward,
  // one button per readable entry at the id of its own position, clear.
  void FillHistoryPopup(CXTPPopupBar* pPopup);

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  LRESULT OnInitHistoryPopup(WPARAM wParam, LPARAM lParam);
  void OnHistoryBack();
  void OnUpdateHistoryBack(CCmdUI* pCmdUI);
  void OnHistoryForward();
  void OnUpdateHistoryForward(CCmdUI* pCmdUI);
  void OnHistoryClear();
  void OnUpdateHistoryClear(CCmdUI* pCmdUI);
  void OnHistoryItem(UINT nID);
  void OnUpdateHistoryItem(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  void CreateToolBar();
  void AddFocusedNodeToHistory();
  void GoToHistoryEntry(int nIndex);
  void StoreHistory();
  void LoadHistory();
  void LogHistoryFailure(const CString& strText, int line);

  std::unique_ptr<CDBTreeWndTreeCtrl> m_tree;
  std::unique_ptr<CRKViewHistory> m_pHistory;
  CDBTreeWndTreeCtrl* m_pTree = nullptr;
  bool m_bActive = false;
  bool m_bHistoryFailureLogged = false;
};
