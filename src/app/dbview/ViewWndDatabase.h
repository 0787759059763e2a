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
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "src/app/dbview/ViewWndBase.h"
#include "src/app/filewnd/VXFileWndPane.h"

class CRKDPManager;
class CRKPaneOutput;
class CRKSlideShowWnd;
class CRKViewerWnd;
class VXEvent;
class VXEventQueueListenerWnd;
class CRKEngine5;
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

  // ---- engine and application events (ViewWndDatabaseEvents.cpp)
  // The base's handling, then type 17 flushes the engine's queue into
  // OnEngineEvents and ends there; every other type reaches the panes'
  // windows, the viewer (unless it is off or in its pane), the slide show
  // and the database clients.
  void OnAppEvent(SAppEvent& event) override;
  // Takes every event waiting in the listener and hands each, in arrival
  // order, to the application's dispatcher as event 15. A call made while
  // a dispatch runs (a handler pumping messages) only queues what it took
  // behind the events still to go, so no newer event overtakes an older one.
  void OnEngineEvents();
  // The listener of the engine's queue while the view has its window.
  VXEventQueueListenerWnd* GetEventListener() const { return m_pListener.get(); }
  // ----

  // ---- commands (ViewWndDatabaseCommands.cpp)
  static constexpr UINT kCmdEditUndo = 57643;            // ID_EDIT_UNDO
  static constexpr UINT kCmdMDTemplatesManage = 45013;   // ID_DB_MDTEMPLATES_MANAGE
  static constexpr UINT kCmdMDTemplateFirst = 45014;     // ID_DB_MDTEMPLATE_1
  static constexpr UINT kCmdMDTemplateLast = 45043;      // ID_DB_MDTEMPLATE_30
  static constexpr UINT kCmdViewerOff = 45118;           // ID_VIEW_VIEWER_OFF
  static constexpr UINT kCmdViewerPanel = 45119;         // ID_VIEW_VIEWER_PANEL
  static constexpr UINT kCmdViewerWorkspace = 45120;     // ID_VIEW_VIEWER_WORKSPACE
  static constexpr UINT kCmdViewerWindow = 45121;        // ID_VIEW_VIEWER_WINDOW
  static constexpr UINT kCmdViewerFullScreen = 45122;    // ID_VIEW_VIEWER_FULLSCREEN
  static constexpr UINT kCmdSplitNone = 45850;           // ID_VIEW_SPLIT_NONE; the five others follow
  static constexpr UINT kCmdSplit2x2 = 45855;            // ID_VIEW_SPLIT_2X2
  static constexpr UINT kCmdShowNext = 45856;            // ID_VIEW_SHOW_NEXT
  static constexpr UINT kCmdShowPrev = 45857;            // ID_VIEW_SHOW_PREV
  static constexpr UINT kCmdShowScriptIDE = 45858;       // ID_VIEW_SHOW_SCRIPT_IDE
  static constexpr UINT kCmdShowCoach = 45859;           // ID_VIEW_SHOW_COACH
  static constexpr UINT kCmdOpenFilterPanel = 45860;     // ID_CMD_SEARCH_OPEN_FILTER_PANEL
  static constexpr UINT kCmdEditKeywords = 45861;        // ID_EDIT_KEYWORDS
  static constexpr UINT kCmdEditMetadata = 45862;        // ID_EDIT_METADATA
  static constexpr UINT kCmdFavorite = 45863;            // ID_DB_FAVORITE
  static constexpr UINT kCmdWriteBackSel = 45864;        // ID_MD_WRITEBACK_SEL
  static constexpr UINT kCmdWriteBackAll = 45865;        // ID_MD_WRITEBACK_ALL
  static constexpr UINT kCmdExifToolProcessor = 45866;   // ID_MD_EXIFTOOL_CMDPROCESSOR
  // ID_VIEW_SHOW_FAVORITES and the other pane toggles, one id each, in the
  // order of the toggle table (ViewWndDatabaseCommands.cpp).
  static constexpr UINT kCmdShowPaneFirst = 45870;
  static constexpr UINT kCmdShowPaneLast = 45890;
  // The timers: 1 takes the waiting engine events, 2 and 3 start editing
  // in the keywords and metadata panes.
  static constexpr UINT_PTR kTimerEngineEvents = 1, kTimerEditKeywords = 2, kTimerEditMetadata = 3;
  // The toggle command of a pane, 0 for none.
  static UINT PaneToggleCommand(int nPaneID);
  // Shows the pane when it exists; with bCreate as ShowPanel. The pane, or null.
  CXTPDockingPane* ActivatePanel(int nPaneID, bool bCreate);
  void OnMDTemplate(UINT nID);
  void OnFavorite();
  // What the table's rows run.
  enum EMetabaseTask { eMetabaseWriteBackSelection, eMetabaseWriteBackAll, eMetabaseExifTool };
  void TogglePaneForCommand(int nPaneID);
  void CyclePanesForCommand(bool bNext);
  void EditInPaneForCommand(int nPaneID, UINT_PTR nTimer);
  void RunMetabaseTask(EMetabaseTask eTask);
  // ----

  // ---- the viewer and the slide show (ViewWndDatabaseViewer.cpp)
  enum EViewerMode : int {
    eViewerPanel = 0x001,
    eViewerWorkspace = 0x002,
    eViewerWindow = 0x004,
    eViewerFullScreen = 0x008,
    eViewerOff = 0x400,
  };
  static constexpr UINT kIDViewer = 101;
  static constexpr UINT kIDSlideShow = 200;
  void SetViewerMode(int nFlags, int nUnused = 0);
  bool CreateViewerWnd();
  void DestroyViewerWnd();
  // The files to the viewer, the remembered mode brought back when it is
  // off; activation 1 (or 0 with Shift down) gives it the focus.
  void OpenInViewer(const std::vector<UINT>& fileIds, UINT nFocusFileId, const int* pSortContext, int nActivate);
  bool RunSlideShow(const std::vector<UINT>& fileIds, UINT nStart, int nOptions);
  void CloseSlideShow();
  CRKViewerWnd* GetViewer() const { return m_pViewer.get(); }
  CRKSlideShowWnd* GetSlideShow() const { return m_pSlideShow.get(); }
  // ----

  int GetViewerMode() const { return m_nViewerMode; }
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  // The next Split fails while its clients are made, as a failing window
  // would.
  void SetSplitFaultForTesting(bool bFail) { m_bSplitFaultForTesting = bFail; }

  // ---- the output pane (ViewWndDatabase.cpp)
  // The output pane's channels: 0 the metadata tool's, 1 the scripts'.
  static constexpr int kOutputChannelTool = 0, kOutputChannelScripts = 1;
  // The one door to the output pane: the text into the channel, after what
  // it holds (append) or in its place. An empty text with append changes
  // nothing. The pane is not shown. The output pane's window is not made
  // yet: until it is, the text goes nowhere, or to the test's writer.
  void WriteOutput(int nChannel, const CString& strText, bool bAppend);
  // The output pane's window once it was made, else null.
  CRKPaneOutput* GetOutputPane() const;
  using OutputWriter = std::function<void(int nChannel, const CString& strText, bool bAppend)>;
  void SetOutputWriterForTesting(OutputWriter writer) { m_outputWriterForTesting = std::move(writer); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnClose();
  void OnDestroy();
  void OnTimer(UINT_PTR nIDEvent);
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
  // ---- events
  void CreateEventListener();
  void DestroyEventListener();
  void DispatchEngineEvent(VXEvent& event);
  void ForwardAppEvent(SAppEvent& event);
  // The listener's and the viewer's registered messages; false for others.
  bool OnViewMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer);
  // ---- commands
  // The command table's handler of the id: runs it or answers its update.
  bool OnViewCommand(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);
  void StartEditingInPane(int nPaneID);
  // The selection of the active tab's client; false when it has none or
  // there is no file window (bHasFileWnd says which).
  bool GetActiveSelection(std::vector<UINT>& fileIds, bool& bHasFileWnd) const;
  // ---- viewer
  LRESULT OnViewerWndMsg(WPARAM wParam, LPARAM lParam);
  LRESULT OnSlideShowWndMsg(WPARAM wParam, LPARAM lParam);
  void PlaceViewer(int nMode);
  // The pane lets the viewer go; a viewer that was its child becomes the
  // view's (hidden), so that the pane's window can go without it.
  void ReleaseViewerFromPane();
  void CloseViewerPane();
  // The viewer pane's window exists: a viewer in Panel mode moves in.
  void MoveViewerIntoPane();
  // The user closed the viewer pane: the viewer goes off.
  void OnViewerPaneClosed();
  void UpdateViewerCaption();
  void FocusActiveContainer();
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
  OutputWriter m_outputWriterForTesting;
  // ---- events
  std::unique_ptr<VXEventQueueListenerWnd> m_pListener;
  CRKEngine5* m_pListenerEngine = nullptr;  // the engine whose queue it joined
  // The events taken and not yet dispatched, oldest first; a deque keeps
  // the one being dispatched in place while later ones join behind.
  std::deque<VXEvent> m_dispatchQueue;
  bool m_bDispatching = false;
  // False once the view is destroyed: a handler of an event may delete the
  // view (the frame switching to the welcome view) while the dispatch loop
  // still runs in it.
  std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
  // ---- viewer
  std::unique_ptr<CRKViewerWnd> m_pViewer;
  // A viewer closed from inside one of its own handlers (its close command,
  // its WM_CLOSE) is still running there: its object lives on, its window
  // gone, until the next viewer is made or the view ends.
  std::unique_ptr<CRKViewerWnd> m_pRetiredViewer;
  std::unique_ptr<CRKSlideShowWnd> m_pSlideShow;
  // Set while the view itself closes the viewer pane.
  bool m_bClosingViewerPane = false;
};
