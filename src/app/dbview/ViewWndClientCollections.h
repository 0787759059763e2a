#pragma once
// CViewWndClientCollections: the Collections tab of a database client. The
// user picks one or more collections in the collections tree; the client
// turns that choice into a file group and hands it to its file window
// container (kind 6, collections), which copies it.
//
// Children: its own docking-pane manager with the collections tree pane
// (0xF100200, docked left, neither closable nor floatable; its window made
// on the pane's first show), and the container (control id 1000, instance
// number owner's index + 6) in the rest of the client area. The client's
// layout (the shared layout stream, ViewLayoutStream.h) is kept per user in
// the live workspace under "views.database.clientlayout.cols".
//
// The group handed over: with the file window's groups shown, one selected
// collection is the top group itself with its sub-collections as child
// groups, several are child groups of the multi-selection top group
// ("VXR_PANEL_FILEWNDCONTAINER_MULTISEL_NAME"), each down to the window's
// group levels (0: all). With them hidden one flat group holds the union
// of the collections' files (a file in two once) under the name and
// description of the last collection found. Group fields: ID and Oid the
// collection id, its name, description and files (100.0); the top group's
// Oid and the object id passed along are the first collection found.
//
// Reloads: a changed selection arms timer 1 (250 ms, re-armed by each
// change), so a burst of clicks gives one reload 250 ms after the last;
// SelectCollection with reload loads at once. A change while another tab
// is selected loads nothing; activating the tab reloads. While a reload
// builds and loads the group the engine's update queue is held off and
// folder monitoring paused.
//
// GUI thread only. Error rule: without a tree pane or container a reload
// hands nothing over; a collection the engine no longer knows is skipped.
// Errors of a reload are logged (source "ViewWndClientCollections") and
// swallowed. Nothing throws.
#include <memory>
#include <vector>

#include "src/app/dbview/ViewWndClientBase.h"

class CRKCollection;
class CRKDPManager;
class CRKFileGroup;
class CViewPaneCollectionsTree;
class CViewPaneCollectionsTreeCtrl;
class CXTPDockingPane;
class VXFileWndContainer;

class CViewWndClientCollections : public CViewWndClientBase {
  DECLARE_DYNAMIC(CViewWndClientCollections)

 public:
  static constexpr UINT kIDContainer = 1000;
  static constexpr int kInstanceOffset = 6;
  static constexpr int kContentKind = 6;
  static constexpr WORD kLayoutVersion = 0x0140;
  static constexpr const char16_t* kLayoutKey = u"views.database.clientlayout.cols";
  static constexpr double kFileValue = 100.0;
  // The tree's message codes: the selection changed, the files need drawing again.
  static constexpr WPARAM kTreeMsgSelection = 0, kTreeMsgRedraw = 1;

  explicit CViewWndClientCollections(CViewWndDatabaseClient* pOwner);
  ~CViewWndClientCollections() override;

  // ---- CViewWndBase's and CViewWndClientBase's operations
  // The base's handling, then the tree pane and the container, each when it exists.
  void OnAppEvent(SAppEvent& event) override;
  void OnStoreWorkspaceData() override;
  void OnSettingsChanged() override;
  VXFileWnd* GetFileWnd() override;
  void ReloadFileWnd(bool bDeferred) override;
  // Active: loaded (the container laid out before the tree pane exists),
  // the tree pane and the container told, then a deferred reload.
  void ActivateClient(bool bActive) override;
  UINT GetFocusedFileId() override;
  bool GetSelectedFileIds(std::vector<UINT>& fileIds) override;
  void SelectFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) override;
  // The collection's item selected alone; with reload its files load at once.
  void SelectCollection(UINT nCollectionId, bool bReload) override;
  // The collection of the tree's caret item; 0 for none.
  UINT GetSelectedCollection() override;
  void GetSelectedCollections(std::vector<UINT>& collectionIds) override;
  // ----

  // One step of the build: the collection's group, filled into the parent
  // itself (intoParent) or made below it, with its sub-collections down to
  // the container's group levels. The caller holds the manager's lock.
  void AddCollectionGroup(CRKFileGroup* pParent, bool bIntoParent, CRKCollection* pCollection, int nDepth);
  void RecalcLayout();

  CViewPaneCollectionsTree* GetTreePane() const { return m_pTreePane.get(); }
  CViewPaneCollectionsTreeCtrl* Tree() const;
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
  DECLARE_MESSAGE_MAP()

 private:
  LRESULT OnPaneNotify(WPARAM wParam, LPARAM lParam);
  LRESULT OnTreePaneShow(CXTPDockingPane* pPane);
  LRESULT OnTreeCtrlMsg(WPARAM wParam, LPARAM lParam);
  void LoadSelection();

  std::unique_ptr<CRKDPManager> m_pPaneManager;
  std::unique_ptr<CViewPaneCollectionsTree> m_pTreePane;
  std::unique_ptr<VXFileWndContainer> m_pContainer;
  UINT m_nFileCount = 0;
  // Kept at no limit: the file window applies its own pause threshold when
  // it loads the group.
  UINT m_nFileLimit = 0;
  bool m_bStopBuilding = false;
};
