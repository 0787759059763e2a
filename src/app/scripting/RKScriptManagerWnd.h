#pragma once
// CRKScriptManagerWnd: the scripts panel, the window in which the user sees
// and manages every script of the library: a tree of the system scripts and
// the user scripts (by category, with the application script and the
// database script under the user root), the panel's tool bar and context
// menu with the script commands, and a docked info pane that shows the
// selected script's name, author, copyright and description
// (CRKScriptManagerInfoWnd). It is the only child of the scripts pane
// (CRKPaneScriptManager); it loads the library when it is made, rebuilds
// its tree after each of its own changes and when the library announces a
// reload (application event 54/55), and keeps its tree state
// ("panel.scripts.ts") and layout ("panel.scripts.layout") per workspace.
// The commands are in RKScriptManagerWndCommands.cpp.
//
// System scripts run, open in the editor and drag, but are never renamed,
// deleted or given new properties. A rename renames the source and then the
// descriptor; when the descriptor's rename fails the source gets its old
// name back and the user is told which file stayed. A delete sends the
// script's two files to the desktop's trash (deleted where the volume has
// none), after the question.
//
// GUI thread only. The item map owns the items' records; a handle of a
// deleted tree item finds nothing. Error rule: the script manager logs its
// own failures and the panel reloads anyway; a stored layout that does not
// read is logged and its key deleted; commands that need a script do
// nothing without one; nothing throws out of a message handler.
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "src/app/dbview/RKTreeBase.h"
#include "src/app/mainframe/RKCommandBarsSiteBase.h"
#include "src/app/panes/TreeItemState.h"
#include "src/app/scripting/RKScriptManager.h"
#include "win32/WinString.h"

class CCmdUI;
class CImageList;
class CRKDPManager;
class CRKScriptManagerInfoWnd;
class CRKScriptManagerWnd;
class CXTPDockingPane;
class VXDataSource;
struct SAppEvent;
struct tagNMHDR;

class CRKScriptManagerWnd : public CRKCommandBarsSiteBase {
 public:
  static constexpr UINT kTreeID = 100, kToolBarID = 0xE800;
  static constexpr LONG kMenuID = 40065;  // VXR_MENU_SCRIPT_PANEL_TB
  static constexpr int kContextID = 253755952;
  static constexpr int kInfoPaneID = 253755954;
  static constexpr const char16_t* kKeyTreeState = u"panel.scripts.ts";
  static constexpr const char16_t* kKeyLayout = u"panel.scripts.layout";
  static constexpr WORD kLayoutVersion = 0x0500;
  enum ECommand : UINT {
    eCmdNew = 45284,             // ID_CMD_SCRIPT_NEW
    eCmdEditProperties = 45285,  // ID_CMD_SCRIPT_EDIT_PROPERTIES
    eCmdRename = 45286,          // ID_CMD_SCRIPT_RENAME
    eCmdDelete = 45287,          // ID_CMD_SCRIPT_DELETE
    eCmdEdit = 45288,            // ID_CMD_SCRIPT_EDIT
    eCmdFolder = 45289,          // ID_CMD_SCRIPT_FOLDER
    eCmdRun = 45290,             // ID_CMD_SCRIPT_RUN
    eCmdStop = 45291,            // ID_CMD_SCRIPT_STOP
    eCmdHelp = 45292,            // ID_CMD_SCRIPT_HELP
  };
  enum ETimer : UINT_PTR { eTimerEdit = 1, eTimerContextMenu = 2 };
  static constexpr UINT kEditDelay = 500, kContextMenuDelay = 100;
  static constexpr DWORD kHelpContext = 536870912;
  static constexpr const char16_t* kSystemScriptPrompt = u"scriptmgr.sysscriptinfo";

  enum EItemType : int {
    STI_SYSTEM_ROOT = 0,
    STI_USER_ROOT = 1,
    STI_SYSTEM_SCRIPT = 2,
    STI_USER_SCRIPT = 3,
    STI_DATABASE_SCRIPT = 4,
    STI_APP_SCRIPT = 5,
    STI_SYSTEM_FOLDER = 6,
    STI_USER_FOLDER = 7,
  };
  struct STreeItem {
    int Type = STI_SYSTEM_ROOT;
    CRKScriptManager::PScriptInfo Script;
    CString Text;  // the category of a folder
    // Where the item's state is stored: the script's descriptor, else its kind.
    CString GetKey() const;
    bool IsScript() const { return Type >= STI_SYSTEM_SCRIPT && Type <= STI_APP_SCRIPT; }
    bool IsSystemOrUserScript() const { return Type == STI_SYSTEM_SCRIPT || Type == STI_USER_SCRIPT; }
  };
  using PTreeItem = std::shared_ptr<STreeItem>;
  using ItemMap = std::map<HTREEITEM, PTreeItem>;

  // The tree: its double click and right click go to the panel.
  class CSMTree : public CRKTreeBase {
   public:
    explicit CSMTree(CRKScriptManagerWnd& panel) : m_panel(panel) {}

   protected:
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnSetFocus(CWnd* pOldWnd);
    DECLARE_MESSAGE_MAP()

   private:
    CRKScriptManagerWnd& m_panel;
  };

  CRKScriptManagerWnd();
  ~CRKScriptManagerWnd() override;
  CRKScriptManagerWnd(const CRKScriptManagerWnd&) = delete;
  CRKScriptManagerWnd& operator=(const CRKScriptManagerWnd&) = delete;

  // The layout, then the tree state (the pane calls it as it goes and when
  // the workspace is stored).
  void StoreState();
  // Event 54/55 (the library read again by someone else) rebuilds the tree.
  void OnAppEvent(const SAppEvent& event);

  // ---- the tree
  // Rebuilds the tree from the library's list, keeping the stored state;
  // then selects the script of the descriptor when given.
  void LoadScripts(const CString* pSelectDescriptor);
  // The library read again, then LoadScripts.
  void ReloadScripts(const CString* pSelectDescriptor);
  PTreeItem GetSelectedItem() const;
  PTreeItem GetItem(HTREEITEM hItem) const;
  // The tree item of the script whose descriptor is the path (case-sensitive).
  HTREEITEM FindScriptItem(const CString& strDescriptor) const;
  void CollectTreeState(CTreeItemStateMap& states) const;
  void ApplyTreeState(const CTreeItemStateMap& states);
  void StoreTreeState();
  CSMTree& GetTree() { return *m_pTree; }
  // The info pane's window, made when the pane is first shown; null before
  // and after the pane was closed.
  CRKScriptManagerInfoWnd* GetInfoWnd() const { return m_pInfoWnd.get(); }
  CRKDPManager& GetPaneManager() const { return *m_pPaneManager; }
  const ItemMap& GetItems() const { return m_items; }

  // ---- the commands (RKScriptManagerWndCommands.cpp)
  void OnNewScript();
  void OnEditProperties();
  void OnRename();
  void OnDeleteScript();
  // Opens the selected script in the editor once timer 1 has run out.
  void OnEditCommand();
  // What the timer then does.
  void OnEditScript();
  void OnOpenFolder();
  void OnRunScript();
  void OnStopScript();
  void OnScriptHelp();
  // The double click on a label: Alt edits, Shift shows a user script's
  // properties (a beep on a system script), otherwise it runs, unless a
  // script runs already.
  void OnItemDoubleClick(HTREEITEM hItem, bool bShift, bool bAlt);
  // The rename of the label's edit: true when the label is taken.
  bool RenameScript(HTREEITEM hItem, const CString& strText);
  // The script's data source for a drag (payload kind 7, the source file),
  // or null for an item that is not a system or user script.
  std::unique_ptr<VXDataSource> MakeDragSource(HTREEITEM hItem) const;
  // What runs a drag's data source; the real drag without one.
  void SetDragRunnerForTesting(std::function<void(VXDataSource&)> runner) { m_dragRunner = std::move(runner); }

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnTimer(UINT_PTR nIDEvent);
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void OnTreeSelChanged(tagNMHDR* pNMHDR, LRESULT* pResult);
  void OnTreeBeginLabelEdit(tagNMHDR* pNMHDR, LRESULT* pResult);
  void OnTreeEndLabelEdit(tagNMHDR* pNMHDR, LRESULT* pResult);
  void OnTreeBeginDrag(tagNMHDR* pNMHDR, LRESULT* pResult);
  void OnTreeGetInfoTip(tagNMHDR* pNMHDR, LRESULT* pResult);
  void OnUpdateNew(CCmdUI* pCmdUI);
  void OnUpdateUserScript(CCmdUI* pCmdUI);
  void OnUpdateEdit(CCmdUI* pCmdUI);
  void OnUpdateAlways(CCmdUI* pCmdUI);
  void OnUpdateRun(CCmdUI* pCmdUI);
  void OnUpdateStop(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  friend class CSMTree;
  // ---- creation's steps, in their order
  void CreateToolBar();
  bool CreateTree();
  void CreateInfoPane();
  void RestoreLayout();
  // ---- the info pane's notifications
  LRESULT OnDockingPaneNotify(WPARAM wParam, LPARAM lParam);
  LRESULT OnInfoPaneShow(CXTPDockingPane* pPane);
  LRESULT OnInfoPaneAction(LPARAM lParam);
  // ---- building the tree
  HTREEITEM InsertItem(int nType, const CString& strText, HTREEITEM hParent,
                       const CRKScriptManager::PScriptInfo& script, const CString& strCategory);
  void InsertScripts(DWORD dwKind, int nType, int nFolderType, HTREEITEM hRoot);
  void LoadTreeState();
  void UpdateInfoWnd();
  void Layout();
  // ---- the commands' parts
  bool IsSelectedUserScript() const;
  void ApplyDialogResult(const CRKScriptManager::PScriptInfo& script, bool bMenusChanged);
  // Opens the file in the script editor, shown.
  void OpenInEditor(const CString& strPath);
  // Asks whether to create the missing file; false, nothing written, on No.
  bool CreateMissingScript(const char16_t* pszPromptID, const CString& strPath);
  // The rename that failed, logged and told with the file it left.
  void ShowRenameFailure(const CString& strFile);
  void ShowContextMenuAt(CPoint point);

  std::unique_ptr<CSMTree> m_pTree;
  std::unique_ptr<CImageList> m_pImages;
  std::unique_ptr<CRKDPManager> m_pPaneManager;
  std::unique_ptr<CRKScriptManagerInfoWnd> m_pInfoWnd;
  ItemMap m_items;
  // The items in the order they were inserted.
  std::vector<HTREEITEM> m_inserted;
  std::function<void(VXDataSource&)> m_dragRunner;
  // Where the right click was, for the context menu of timer 2.
  CPoint m_ptContextMenu;
  bool m_bReloading = false;
};
