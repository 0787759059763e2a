#pragma once
// CViewWndDatabase: the main view of an open database (child 501 of the main
// frame). It owns its docking pane manager with the database-level panes by
// id (database information, favourites, viewer, import and export, output,
// script manager and the side panes of the active file window), and one
// database client (CViewWndDatabaseClient) or, split, two to four of them in
// a static splitter. The side panes always follow one file window: that of
// the selected tab of the client the mouse chose last.
//
// Pane windows are made when their docking pane is first shown, from the
// pane table (ViewWndDatabasePanes.cpp); a row whose class does not exist
// yet, like an id outside the table, makes no window and the docking pane
// stays empty. The view owns the windows of its panes map.
//
// The layout record (ViewWndDatabaseLayout.cpp) lives in the settings
// store under the live workspace's "views.database.layout": version 0x0501,
// split mode, command-bars blob, docking blob, viewer mode. A record is
// read whole and checked before anything of it is applied; one that is cut
// short, of another version or with a blob that does not read to its end
// leaves the layout as it is, with a line in the log; an empty docking blob
// (a layout that could not be produced) leaves the panes as they stand, and
// the panes a restore closes and opens again stay enabled. The stored split
// mode is applied when the view is created, so a split comes back after a
// restart.
//
// GUI thread only. Error rule: failures while splitting, loading, storing
// or destroying panes are logged as errors under the source name
// "ViewWndDatabase" and swallowed; a failed split falls back to one client.
#include <map>
#include <memory>
#include <vector>

#include "src/app/dbview/ViewWndBase.h"
#include "src/app/filewnd/VXFileWndPane.h"

class CRKDPManager;
class CSplitterWnd;
class CViewPaneFileWndContainerBase;
class CViewWndClientBase;
class CViewWndDatabaseClient;
class CXTPDockingPane;
class CXTPSplitterWnd;
class VXFileWndContainerBase;

class CViewWndDatabase : public CViewWndBase, public VXFileWndDatabaseView {
 public:
  static constexpr UINT kIDClients = 0xE900;  // AFX_IDW_PANE_FIRST
  static constexpr const char16_t* kLayoutKey = u"views.database.layout";
  static constexpr WORD kLayoutVersion = 0x0501;
  // The viewer mode after creation (the viewer off).
  static constexpr int kViewerModeInitial = 0x408;
  // The default side panes' width: 300 below a main window of this width.
  static constexpr int kWideMainWindow = 1025;

  // The panes by id.
  enum EPaneId : int {
    ePaneDBInfo = 0xF100004,
    ePaneFavorites = 0xF100005,
    ePaneViewer = 0xF10000A,
    ePaneImportExport = 0xF10000B,
    ePaneOutput = 0xF10000C,
    ePaneScriptManager = 0xF200230,
    ePaneMetadata = 0xF200201,
    ePanePreview = 0xF200202,
    ePaneHistory = 0xF200203,
    ePaneFilter = 0xF200204,
    ePaneVersions = 0xF200205,
    ePaneStacks = 0xF200206,
    ePaneGroups = 0xF200207,
    ePaneGeo = 0xF200208,
    ePaneKeywords = 0xF200209,
    ePaneGroupsScope = 0xF20020A,
    ePaneChart = 0xF2002A0,
    ePaneAttr = 0xF2002B0,
    ePaneHTML1 = 0xF2002C0,
    ePaneHTML2 = 0xF2002D0,
    ePaneHTML3 = 0xF2002D1,
    ePaneHTML4 = 0xF2002D2,
  };

  // One record of the layout, as stored.
  struct SLayoutRecord {
    WORD version = kLayoutVersion;
    int splitMode = 0;
    std::vector<BYTE> commandBars;
    std::vector<BYTE> docking;
    int viewerMode = kViewerModeInitial;
  };

  CViewWndDatabase();
  ~CViewWndDatabase() override;

  // ---- clients and split (ViewWndDatabase.cpp)
  // Rebuilds the client area in mode 0 to 5 (one client; 2 rows; 2
  // columns; 3 rows; 3 columns; 2 x 2): the layout is stored first (with
  // the new mode), the clients are made and the default panes built, then
  // the stored layout is applied. Any failure gives one client, logged.
  void Split(UINT nMode);
  // The mode shown, and the mode the user chose last (the record's).
  int GetSplitMode() const { return m_nSplitMode; }
  int GetChosenSplitMode() const { return m_nChosenSplitMode; }
  // The focused database client when split, else the single one; null
  // before the first sizing.
  CViewWndDatabaseClient* GetDatabaseClient() const;
  // Every database client, row by row.
  std::vector<CViewWndDatabaseClient*> GetDatabaseClients() const;
  CXTPSplitterWnd* GetSplitter() const { return m_pSplitter; }
  // The container of the file window of the selected tab of
  // GetDatabaseClient, or null.
  VXFileWndContainerBase* GetActiveFileWndContainer() const;
  // A database client's tab was activated or deactivated.
  void OnClientActivated(CViewWndClientBase* pClient, bool bActive);
  // A database client was clicked into.
  void OnClientMouseActivate(CViewWndDatabaseClient* pClient);
  // Shows and enables (or hides and disables) the splitter or the client.
  void ShowClients(bool bShow);
  // Lays out the bars, a pending split and the clients.
  void RecalcLayout();
  // ----

  // ---- panes (ViewWndDatabasePanes.cpp)
  CRKDPManager* GetPaneManager() const { return m_pPaneManager.get(); }
  // Builds the default arrangement once until DestroyAllPanes.
  void CreateDefaultPanes();
  void DestroyAllPanes();
  // Shows the pane, making it where its table row says when it is new.
  void ShowPanel(int nPaneID);
  // Detaches, forgets and destroys the pane's window.
  void RemovePane(CXTPDockingPane* pPane);
  CWnd* FindPaneWnd(int nPaneID) const;
  // Stores (or replaces, destroying the old) the pane's window; the view
  // owns it from now on.
  void SetPaneWnd(int nPaneID, std::unique_ptr<CWnd> pWnd);
  // Every side pane is bound to GetActiveFileWndContainer.
  void UpdateSidePanes();
  CWnd* GetPreviewPane() const { return FindPaneWnd(ePanePreview); }
  CWnd* GetMetadataPane() const { return FindPaneWnd(ePaneMetadata); }
  CWnd* GetKeywordsPane() const { return FindPaneWnd(ePaneKeywords); }
  CWnd* GetHistoryPane() const { return FindPaneWnd(ePaneHistory); }
  CWnd* GetFilterPane() const { return FindPaneWnd(ePaneFilter); }
  CWnd* GetVersionsPane() const { return FindPaneWnd(ePaneVersions); }
  CWnd* GetStacksPane() const { return FindPaneWnd(ePaneStacks); }
  CWnd* GetGroupsPane() const { return FindPaneWnd(ePaneGroups); }
  CWnd* GetGroupsScopePane() const { return FindPaneWnd(ePaneGroupsScope); }
  CWnd* GetGeoPane() const { return FindPaneWnd(ePaneGeo); }
  CWnd* GetChartPane() const { return FindPaneWnd(ePaneChart); }
  CWnd* GetAttrPane() const { return FindPaneWnd(ePaneAttr); }
  // Panel 1 to 4; null for another number.
  CWnd* GetHTMLPane(int nPanel) const;
  // What the file windows' NotifyPanes asks: whether the view is shown,
  // and the pane window of an id as a side pane (null when not made).
  bool IsDatabaseViewShown() override;
  VXFileWndPane* GetPane(UINT paneId) override;
  // The default side panes' width for a main window's client width.
  static int DefaultPaneWidth(int nMainClientWidth) { return nMainClientWidth < kWideMainWindow ? 300 : 400; }
  // ----

  // ---- the layout record (ViewWndDatabaseLayout.cpp)
  void OnStoreWorkspaceData() override;
  // Reads the record and applies it when it is whole.
  void LoadLayout();
  // The record read and checked; false (with the reason) when there is
  // none or it is not whole.
  static bool ReadLayoutRecord(SLayoutRecord& record, CString& strReason);
  static CString LayoutKey();
  // ----

  int GetViewerMode() const { return m_nViewerMode; }
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  // The next Split fails while its clients are made, as a failing window
  // would.
  void SetSplitFaultForTesting(bool bFail) { m_bSplitFaultForTesting = bFail; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnClose();
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  // ---- Split's steps
  void StoreBeforeSplit();
  void DestroyClients();
  CRect FreeArea();
  void CreateSingleClient(const CRect& area);
  void CreateSplitClients(const CRect& area, int nRows, int nCols);
  // ---- panes
  LRESULT OnPaneNotify(WPARAM wParam, LPARAM lParam);
  LRESULT OnPaneShowWindow(CXTPDockingPane* pPane);
  LRESULT OnPaneAction(WPARAM wParam, LPARAM lParam);
  void CreateDefaultPaneSet(int nWidth);
  std::vector<CViewPaneFileWndContainerBase*> SidePanes() const;
  // ---- the record
  void ApplyLayoutRecord(const SLayoutRecord& record);
  // The stored split mode, read once as the view is created.
  void PeekStoredSplitMode();

  std::unique_ptr<CRKDPManager> m_pPaneManager;
  bool m_bClosing = false;
  bool m_bClientsCreated = false;
  CXTPSplitterWnd* m_pSplitter = nullptr;  // owned; the splitter deletes its cells
  std::unique_ptr<CViewWndDatabaseClient> m_pSingleClient;
  CViewWndDatabaseClient* m_pFocusedClient = nullptr;
  CViewWndClientBase* m_pActiveClientWnd = nullptr;
  int m_nSplitMode = 0;
  int m_nChosenSplitMode = 0;
  bool m_bSplitPending = false;
  int m_nViewerMode = kViewerModeInitial;
  bool m_bDefaultPanesCreated = false;
  std::map<int, std::unique_ptr<CWnd>> m_panes;
  bool m_bSplitFaultForTesting = false;
};
