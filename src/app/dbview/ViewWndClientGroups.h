#pragma once
// CViewWndClientGroups: the Categories tab of a database client. The user
// picks one or more categories in the category tree; the client turns that
// choice into one tree of file groups and hands it to its file window
// container (kind 5, categories), which copies it.
//
// Children: its own docking-pane manager with the category tree pane
// (0xF100300, docked left, neither closable nor floatable; its window made
// on the pane's first show), and the container (control id 1000, instance
// number owner's index + 5) in the rest of the client area. The client's
// layout (the shared layout stream, ViewLayoutStream.h) is kept per user in
// the live workspace under "views.database.clientlayout.groups".
//
// The group handed over: no category, or several, give the multi-selection
// root ("VXR_PANEL_FILEWNDCONTAINER_MULTISEL_NAME") with one child group per
// selected category, in the tree's selection order, a category whose
// ancestor is selected too left out; one category is the root itself.
// Group fields: type 0, ID and Oid the category id, the category's name
// and description, its files (100.0). With the file window's groups shown
// a category holds only its own files and one child group per
// sub-category the tree shows, in display order, down to the window's
// group levels (0: all); with them hidden it holds its full set, through
// the catalogue's category cache.
//
// Reloads: a changed selection arms timer 1 (250 ms, re-armed by each
// change), so a burst of clicks gives one reload 250 ms after the last;
// GotoCategory with reload loads at once. A change while another tab is
// selected only marks the client as needing a reload; activating the tab
// reloads. While a reload builds and loads the group the engine's update
// queue is held off and folder monitoring paused.
//
// Commands: the tree's menus and hot keys go to the main window, whose
// routing reaches the client; the client offers each command to the
// container and the tree pane, the focused one first, then to the window of
// its manager's active pane (viewparts::RouteClientCommand).
//
// GUI thread only. Error rule: without a tree pane or container a reload
// hands nothing over; a category the catalogue does not know gives no
// group, at every level. Errors of a reload are logged (source
// "ViewWndClientGroups") and swallowed. Nothing throws.
#include <memory>
#include <optional>
#include <vector>

#include "src/app/dbview/ViewWndClientBase.h"
#include "ui/TreeCtrl.h"

class CCmdUI;
class CRKDPManager;
class CRKFileGroup;
class CViewPaneGroupTree;
class CViewPaneGroupTreeCtrl;
class CXTPDockingPane;
class VXFileWndContainer;

class CViewWndClientGroups : public CViewWndClientBase {
  DECLARE_DYNAMIC(CViewWndClientGroups)

 public:
  static constexpr UINT kIDContainer = 1000;
  static constexpr int kInstanceOffset = 5;
  static constexpr int kContentKind = 5;
  static constexpr const char16_t* kLayoutKey = u"views.database.clientlayout.groups";
  static constexpr double kFileValue = 100.0;
  static constexpr int kAppEventFileFilterChanged = 48;
  static constexpr UINT kCmdFileUnassign = 45511;  // ID_CMD_FILE_UNASSIGN
  // The tree's message codes: the selection changed, the files need drawing again.
  static constexpr WPARAM kTreeMsgSelection = 0, kTreeMsgRedraw = 1;

  explicit CViewWndClientGroups(CViewWndDatabaseClient* pOwner);
  ~CViewWndClientGroups() override;

  // ---- CViewWndBase's and CViewWndClientBase's operations
  // The base's handling (a changed file filter marks a reload needed), then
  // the tree pane and the container, each when it exists.
  void OnAppEvent(SAppEvent& event) override;
  void OnStoreWorkspaceData() override;
  void OnSettingsChanged() override;
  VXFileWnd* GetFileWnd() override;
  void ReloadFileWnd(bool bDeferred) override;
  // Active: loaded, the tree pane and the container told, then a deferred
  // reload; the needs-reload mark is cleared either way.
  void ActivateClient(bool bActive) override;
  UINT GetFocusedFileId() override;
  bool GetSelectedFileIds(std::vector<UINT>& fileIds) override;
  void SelectFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) override;
  // The category noted in the pane's history and selected; with reload its
  // files are loaded at once.
  void GotoCategory(UINT nCategoryId, bool bReload) override;
  // Every selected category but the root of all files.
  void GetSelectedCategories(std::vector<UINT>& categoryIds) override;
  // ----

  // The category at the tree's caret; 0 without one or without a pane.
  UINT GetFocusedCategoryId() const;
  // One step of the walk: the category's group, filled into the parent
  // itself (intoParent) or made below it; with recurse its sub-categories
  // as the tree shows them, down to the container's group levels.
  void AddCategoryFiles(CRKFileGroup* pParent, bool bIntoParent, UINT nCategoryId, bool bRecurse, int nDepth,
                        HTREEITEM hItem);

  bool NeedsReload() const { return m_bNeedsReload; }
  CViewPaneGroupTree* GetTreePane() const { return m_pTreePane.get(); }
  CViewPaneGroupTreeCtrl* Tree() const;
  VXFileWndContainer* GetContainer() const { return m_pContainer.get(); }
  CRKDPManager* GetPaneManager() const { return m_pPaneManager.get(); }

 protected:
  // The container the client makes in WM_CREATE; tests make one that records.
  virtual std::unique_ptr<VXFileWndContainer> MakeContainer(int nInstanceNumber);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnPaint();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  void OnFileUnassign();
  void OnUpdateFileUnassign(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  LRESULT OnPaneNotify(WPARAM wParam, LPARAM lParam);
  LRESULT OnTreePaneShow(CXTPDockingPane* pPane);
  LRESULT OnTreeCtrlMsg(WPARAM wParam, LPARAM lParam);
  void LoadSelection();
  // AddCategoryFiles told, when the caller knows the item's node, whether
  // that node is a leaf of the model (none: the step looks it up).
  void AddCategoryGroup(CRKFileGroup* pParent, bool bIntoParent, UINT nCategoryId, bool bRecurse, int nDepth,
                        HTREEITEM hItem, std::optional<bool> modelLeaf);

  std::unique_ptr<CRKDPManager> m_pPaneManager;
  std::unique_ptr<CViewPaneGroupTree> m_pTreePane;
  std::unique_ptr<VXFileWndContainer> m_pContainer;
  bool m_bNeedsReload = false;
};
