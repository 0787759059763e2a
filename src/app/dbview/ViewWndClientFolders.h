#pragma once
// CViewWndClientFolders: the Media & Folders tab of a database client. The
// user picks the database, a drive, a medium or one or more folders in the
// folder tree; the client turns that choice into a tree of file groups
// along the folder tree as it is shown (down to the file window's group
// levels) and hands it to its file window container, which copies it.
//
// Children: its own docking-pane manager with the folders tree pane
// (0xF100100, docked left, neither closable nor floatable; its window made
// on the pane's first show), and the container (control id 1000, instance
// number owner's index + 4) in the rest of the client area. The client's
// layout (the shared layout stream, ViewLayoutStream.h) is kept per user
// in the live workspace under "views.database.clientlayout.folders".
//
// Reloads: a changed selection the tree announces reloads at once; one
// announced within 250 ms of the one before (a burst: a key held, clicks
// in quick succession) arms timer 1 instead (250 ms, re-armed by each
// change), so the rest of a burst gives one reload 250 ms after its last;
// a folder the client selected itself (SelectFolder) reloads at once. A
// selection made while another tab is selected loads nothing until the
// client is activated.
//
// Group fields by node kind (Type, ID, Name, Desc, Oid, files):
//   1 database  1, 0, "VXR_VIEW_DBVIEW_FM_ROOT" (_RO when read-only), comment, 0, none
//   2 drive     2, largest sibling ID + 20,000,000, the drive's name, comment, 0, none
//   3 medium    3, largest sibling ID + 30,000,000, "label [serial]", comment, 0, none
//   4 folder    4, folder id, friendly name or last path element, comment, folder id, own files (100.0)
//
// The commands (ViewWndClientFoldersCommands.cpp) act on the tree's focused
// node: rescan and relocate a drive or medium, relocate a folder, friendly
// names on and off, open the folder filter. All but the filter need a
// writable database.
//
// GUI thread only. Error rule: without a tree pane or container the
// operations do nothing and answer 0 or false; a folder the catalogue no
// longer knows gives no group (as the selected single folder nothing is
// loaded and the file window keeps what it shows). Failed engine calls of
// the commands are shown as the engine's error message. Nothing throws.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "src/app/dbview/ViewWndClientBase.h"
#include "src/app/panes/DBFolderTree.h"
#include "ui/TreeCtrl.h"

class CBitVector;
class CDBTreeWnd;
class CDBTreeWndTreeCtrl;
class CRKDPManager;
class CRKFileGroup;
class CViewPaneFoldersTree;
class CXTPDockingPane;
class VXFileWndContainer;

class CViewWndClientFolders : public CViewWndClientBase {
  DECLARE_DYNAMIC(CViewWndClientFolders)

 public:
  using NodePtr = CDBFolderTree::NodePtr;

  static constexpr UINT kIDContainer = 1000;
  static constexpr int kInstanceOffset = 4;
  static constexpr const char16_t* kLayoutKey = u"views.database.clientlayout.folders";
  static constexpr int kDriveIdBase = 20000000;
  static constexpr int kMediumIdBase = 30000000;
  static constexpr double kFileValue = 100.0;
  // ---- the commands, by their resource names
  static constexpr UINT kCmdRescanDrive = 45421;       // ID_CMD_FOLDER_RESCAN_DRIVE
  static constexpr UINT kCmdRescanMedia = 45422;       // ID_CMD_FOLDER_RESCAN_MEDIA
  static constexpr UINT kCmdRelocateDrive = 45424;     // ID_CMD_DRIVE_RELOCATE
  static constexpr UINT kCmdRelocateMedia = 45425;     // ID_CMD_MEDIA_RELOCATE
  static constexpr UINT kCmdRelocateFolder = 45416;    // ID_CMD_FOLDER_RELOCATE
  static constexpr UINT kCmdToggleFriendly = 45417;    // ID_CMD_FOLDER_TOGGLEFRIENDLYNAME
  static constexpr UINT kCmdFolderFind = 45426;        // ID_CMD_FOLDER_FIND
  // The answers of the rescan choice.
  enum ERescan : int { eRescanScan = 1, eRescanScanAll = 1001, eRescanMetadata = 1002, eRescanQueue = 1003 };
  // ----

  explicit CViewWndClientFolders(CViewWndDatabaseClient* pOwner);
  ~CViewWndClientFolders() override;

  // ---- CViewWndBase's and CViewWndClientBase's operations
  // The base's handling, then the tree pane and the container, each when it exists.
  void OnAppEvent(SAppEvent& event) override;
  void OnStoreWorkspaceData() override;
  void OnSettingsChanged() override;
  VXFileWnd* GetFileWnd() override;
  void ReloadFileWnd(bool bDeferred) override;
  // Active: loaded, the tree pane and the container told, then a deferred reload.
  void ActivateClient(bool bActive) override;
  UINT GetFocusedFileId() override;
  bool GetSelectedFileIds(std::vector<UINT>& fileIds) override;
  void SelectFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) override;
  // Without noReload the folder's files are loaded at once.
  void SelectFolder(UINT nFolderId, bool bNoReload) override;
  // ----

  // The folder id of the tree's focused node; 0 without one.
  UINT GetSelectedFolderId() const;
  // The folder ids of the tree's selected nodes, in the tree's order.
  void GetSelectedFolderIds(std::vector<UINT>& folderIds) const;
  // The group of the node's kind below the parent (adopted), with its
  // sub-groups along the tree when recursive and depth < maxDepth (or
  // maxDepth 0); null for a folder the catalogue does not know.
  CRKFileGroup* BuildFileGroup(CRKFileGroup* pParent, const NodePtr& node, UINT nId, bool bRecursive, int nDepth,
                               int nMaxDepth, HTREEITEM hItem);

  CViewPaneFoldersTree* GetTreePane() const { return m_pTreePane.get(); }
  VXFileWndContainer* GetContainer() const { return m_pContainer.get(); }
  CRKDPManager* GetPaneManager() const { return m_pPaneManager.get(); }
  UINT GetPendingFolderId() const { return m_nPendingFolderId; }
  CDBTreeWnd* TreeWnd() const;
  CDBTreeWndTreeCtrl* Tree() const;

 protected:
  // The container the client makes in WM_CREATE; tests make one that records.
  virtual std::unique_ptr<VXFileWndContainer> MakeContainer(int nInstanceNumber);
  // The tree pane made on the docking pane's first show.
  virtual std::unique_ptr<CViewPaneFoldersTree> MakeTreePane();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The client's own commands, then those of its file window and its pane.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnPaint();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  // ---- the commands (ViewWndClientFoldersCommands.cpp)
  void OnRescanDrive();
  void OnRescanMedia();
  void OnRelocateDrive();
  void OnRelocateMedia();
  void OnRelocateFolder();
  void OnToggleFriendly();
  void OnFolderFind();
  void OnUpdateDriveCommand(CCmdUI* pCmdUI);
  void OnUpdateMediaCommand(CCmdUI* pCmdUI);
  void OnUpdateFolderCommand(CCmdUI* pCmdUI);
  void OnUpdateToggleFriendly(CCmdUI* pCmdUI);
  void OnUpdateFolderFind(CCmdUI* pCmdUI);
  // ----
  DECLARE_MESSAGE_MAP()

 private:
  // ---- OnCreate's steps
  void LoadClientLayout();
  // ---- the docking notification and the tree's message
  LRESULT OnPaneNotify(WPARAM wParam, LPARAM lParam);
  LRESULT OnTreePaneShow(CXTPDockingPane* pPane);
  LRESULT OnTreeWndMsg(WPARAM wParam, LPARAM lParam);
  // ---- ReloadFileWnd's steps
  void LoadFocusedNode();
  void LoadSingle(const NodePtr& node, int nKind, bool bRecursive, int nMaxDepth);
  std::unique_ptr<CRKFileGroup> BuildGathering(const std::function<CRKFileGroup*()>& build, CBitVector& files);
  void LoadSelectedFolders();
  // ---- BuildFileGroup's steps
  CRKFileGroup* MakeGroup(CRKFileGroup* pParent, const NodePtr& node, UINT nId);
  void AddChildGroups(CRKFileGroup* pGroup, const NodePtr& node, bool bRecursive, int nDepth, int nMaxDepth,
                      HTREEITEM hItem);
  void MakeFolderGroups(CRKFileGroup* pParent, const std::vector<std::pair<NodePtr, HTREEITEM>>& children,
                        std::vector<CRKFileGroup*>& groups);
  // ---- the commands' shared steps
  NodePtr FocusedNode() const;
  bool IsWritable() const;
  bool TopFolders(const NodePtr& node, std::vector<UINT>& folderIds) const;
  void RescanFolders(const std::vector<UINT>& folderIds);
  void RunRescan(int nChoice, const std::vector<CString>& paths, const std::vector<UINT>& ids);
  void RelocateDriveOrMedium(bool bMedium);
  void MoveTopFolders(const CString& strTarget, const std::vector<UINT>& folderIds);

  std::unique_ptr<CRKDPManager> m_pPaneManager;
  std::unique_ptr<CViewPaneFoldersTree> m_pTreePane;
  std::unique_ptr<VXFileWndContainer> m_pContainer;
  UINT m_nPendingFolderId = 0;
  // The folder SelectFolder has just loaded, until the tree's announcement
  // of that selection comes.
  UINT m_nLoadedAtOnceFolderId = 0;
  // When the tree last announced a selection: the next within the reload
  // delay belongs to a burst and waits for its end.
  std::optional<std::chrono::steady_clock::time_point> m_lastSelectionAnnounced;
  // The tree's announcement of the folder SelectFolder asked for came
  // within its call and loaded it.
  bool m_bPendingFolderLoaded = false;
  // Kept at no limit: the file window applies its own pause threshold when
  // it loads the group. The count starts again with every reload.
  size_t m_nFileLimit = 0;
  size_t m_nFileCount = 0;
  bool m_bStopBuild = false;
  // The tree's friendly-names option, read once per tree of groups.
  bool m_bBuildFriendly = false;
  // While a load builds its groups: the set of every file put into them,
  // as words and a size in bits, handed to the file window with the groups
  // (null: none kept).
  struct SBuildFiles {
    std::vector<uint32_t> words;
    UINT size = 0;
  };
  SBuildFiles* m_pBuildFiles = nullptr;
};
