#pragma once
// The program's single top-level window: the toolkit frame the application
// object makes during start-up and makes the main window. It hosts the
// command bars, a status bar of eleven panes and a docking-pane manager;
// its client area below the bars shows the welcome view (child 500) while
// no database is shown and the database view (child 501) while one is,
// both made and owned by the frame. It opens where the user left it, on a
// monitor that still exists, never minimized, and maximized only once it
// is built; its bars' and panes' arrangement is stored in the settings
// database when it closes and restored after start-up, and one that cannot
// be read gives the default arrangement.
//
// A frame object may also exist without a window: start-up makes one on a
// path that fails or asks first, so that its messages have an owner.
//
// Everything here runs on the main thread. When the main window's window
// is destroyed, the thread's message loop ends (exit code 0), as MFC's
// main window ends its program.
//
// Error rule: creation answers -1 only when the command bars or the status
// bar cannot be made; everything else that fails is logged and the frame
// goes on (a layout that cannot be read resets the stored layout). No
// member throws.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/Monitors.h"
#include "ui/XTPCommandBarsFrame.h"
#include "ui/XTPStatusBar.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CXTPDockingPaneManager;
class CXTPCommandBarsOptions;
class CXTPMenuBar;
class CRKEngine5;
class VXFileSystem;
class VXRMHotKeyManager;
class CRKCodeEditor;
struct SExecutionContext;
// The frame's members of classes that come with the frame's later work:
// null until their classes land, then owned and deleted by the destructor.
class CUpdateCheckerDelegate;
class COleDateTime;
class CMFOverlayWnd;
class CRKProgressDialog;
class CIDPlate;
class CViewWndWelcome;
class CViewWndDatabase;
class CViewWndClientResults;
class CRKQuery;
class VXFileWnd;
class VXFileWndContainerBase;
class CStatusBarBusyPaneDelegate;
class CStatusBarPrintQueuePaneDel;
class CRKInfoPopupManager;
class CRKScriptDialogManager;
class CRKPopupManager;
class CDlgLoadScreen;
class CRKFavoriteSet;
class VXEvent;
struct SAppEvent;

// The frame's status bar: the toolkit's, with no behaviour of its own.
class CRKStatusBar : public CXTPStatusBar {};

class CMainFrame : public CXTPFrameWnd {
  DECLARE_DYNAMIC(CMainFrame)

 public:
  // The settings keys of the stored placement and layouts.
  static constexpr const char16_t* kKeyPlacement = u"mainframe.layout.wp";
  static constexpr const char16_t* kKeyBars = u"mainframe.layout.bars";
  static constexpr const char16_t* kKeyPanes = u"mainframe.layout.panes";
  // Children of the frame.
  static constexpr UINT kIDWelcomeView = 500, kIDDatabaseView = 501, kIDIDPlate = 502, kIDBusyOverlay = 600;
  // The status bar's panes besides the message pane 0.
  static constexpr UINT kPaneProgress = 503, kPaneBusyScript = 505, kPaneBusy = 506, kPaneBusyData = 507,
                        kPaneEngineMonitor = 508, kPaneFocusedFile = 509, kPaneFocusedRating = 510,
                        kPaneReadOnly = 511, kPaneProtectedFiles = 512, kPanePrintQueue = 514;
  // The first-run assistant's commands.
  static constexpr UINT kCmdNewDatabase = 45090;  // ID_CMD_VIEWWELCOME_FILE_NEW
  static constexpr UINT kCmdDbConverter = 45370;  // ID_DB_CONVERTER

  CMainFrame();
  ~CMainFrame() override;

  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  // True when the message was a shortcut of the hot-key manager.
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // The frame's messages; the first paint after a database opened is logged
  // with the time since the process started (MainFrameDatabase.cpp).
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Stores the command bars' and docking panes' layouts in one settings
  // transaction, each only when it could be serialised.
  void StoreLayout();
  // Restores the stored layouts; one that cannot be read resets them.
  void LoadLayout();
  // Forgets the stored placement and layouts.
  void ResetLayout();

  // The active view: the database view while it is shown, else the welcome
  // view; null until the views exist.
  CWnd* GetActiveView() const;

  // ---- the client area's layout (MainFrameLayout.cpp)
  // The framework's layout, then the client area's.
  void RecalcLayout(BOOL bNotify = TRUE) override;
  // The bars, the ID plate and the active view below them, then the docking
  // panes' floating frames; nothing moves while the frame is minimized or
  // its client area is empty. Errors are logged.
  void LayoutClientArea();
  // ----

  // Builds the menu bar, or fills it again, from the resource menu.
  void BuildMainMenu(LONG nMenuID);

  CRKStatusBar* GetStatusBar() const { return m_pStatusBar.get(); }
  CXTPDockingPaneManager* GetDockingPaneManager() const { return m_pDockingPaneManager.get(); }
  const CString& GetReadyText() const { return m_strReady; }
  // Whether the placement restored at creation was maximized.
  bool WasRestoredMaximized() const { return m_bRestoreMaximized; }

  // The icon sizes of the command bars for a menu-size preference of S
  // pixels: normal 16, large S (used above 16), pop-up S up to 16, else 16.
  static void ApplyIconSizes(CXTPCommandBarsOptions& options, int nMenuSize);

  // ---- busy state, busy overlay, progress dialog, status texts and the
  // focused file's panes (MainFrameBusy.cpp, MainFrameFocusedFile.cpp)
  // Timer 7 takes the busy pane down once the busy count is back at 0.
  static constexpr UINT_PTR kTimerBusy = 7;
  static constexpr UINT kBusyTimerStart = 250, kBusyTimerEnd = 1000;
  // Up adds one, down takes one off (never below 0), reset makes it 0. The
  // first rise shows the busy pane; every arrival at 0 re-arms timer 7 for
  // its end and resets the task-bar progress.
  void SetBusy(bool bUp, bool bReset = false);
  int GetBusyCount() const { return m_nBusy; }
  // Shows the darkened still picture of the client area over it (once), or
  // takes it away, except while the load screen is up.
  void ShowBusyOverlay(bool bShow);
  CMFOverlayWnd* GetBusyOverlay() const { return m_pBusyOverlay; }
  // The frame's modeless progress dialog, made or reused; width in logical
  // pixels at 96 dpi. False when its window cannot be made.
  bool ShowProgressDialog(bool bProgressBar, bool bMarquee, int nWidth, bool bCancellable);
  // Destroys the dialog's window; the object goes when the dialog reports it.
  void CloseProgressDialog();
  CRKProgressDialog* GetProgressDialog() const { return m_pProgressDialog; }
  // The message pane's text (null empties it), painted at once.
  void SetStatusText(LPCWSTR lpszText);
  void SetStatusTextId(LPCWSTR lpszID);
  // Panes 509 (folder, name, date and time) and 510 (rating and colour
  // label) for the file; 0 empties both.
  void ShowFocusedFileInfo(UINT nFileID);
  // The info popup of the key is on; off for good after DisableInfoPopup.
  bool IsInfoPopupEnabled(const CString& strKey) const;
  void DisableInfoPopup(const CString& strKey);
  void CloseInfoPopup();
  // The info popup of the resource text, its key the same id, at the centre
  // of the window's client area; nothing when the window has none. True when
  // the popup passed its checks (CRKInfoPopupManager::ShowPopupId).
  bool ShowInfoPopupAtCentre(CWnd& window, LPCWSTR lpszResID, bool bOnce, bool bCheckBox);
  bool IsDatabaseViewShown() const { return m_bDatabaseViewShown; }
  CViewWndWelcome* GetWelcomeView() const { return m_pWelcomeView; }
  // The load screen's flag, which the loader overlay sets once it lands.
  void SetLoaderOverlayForTesting(bool bShown) { m_bLoaderOverlay = bShown; }
  // The database view's flag, which switching the views sets once they land.
  void SetDatabaseViewShownForTesting(bool bShown) { m_bDatabaseViewShown = bShown; }
  // ----

  // The tick count (64-bit) of the user's last input, which the
  // application's pre-translation keeps.
  ULONGLONG m_nLastUserInput = 0;
  // False until the window's creation has finished.
  bool m_bCreated = false;

  // ---- application events (MainFrameEvents.cpp)
  // Every application event ends here: the frame's own reaction, then the
  // folder and category tree models (always), the ID plate and the active
  // view, or only the load screen while the loader overlay covers the frame.
  // With bOwned the record is a posted copy, deleted once at the end.
  void OnAppEvent(const SAppEvent* pEvent, bool bOwned);
  // Closes the open database and loads it again (timer 19); errors are
  // logged and end the reload.
  void ReloadDB();
  // Arms the timer that shows the engine's alarm of the event's code.
  void OnEnginePanic(const VXEvent& event);
  // The frame's timers that application events and the engine arm.
  static constexpr UINT kTimerDataActivity = 8, kTimerEngineMonitor = 9, kTimerScriptIDE = 15, kTimerReloadDB = 19,
                        kTimerScriptMenus = 20, kTimerEngineIdle = 25, kTimerLoaderIdle = 27,
                        kTimerRepairNotice = 29;
  // The places events are forwarded to. Until the views, plate and load
  // screen exist, a test's listener stands in at each place; at the models'
  // places it hears each event after the model.
  enum class EAppEventPlace { eFolderTree, eCategoryTree, eIDPlate, eDatabaseView, eWelcomeView, eLoadScreen, eCount };
  using AppEventListener = std::function<void(const SAppEvent&)>;
  void SetAppEventListenerForTesting(EAppEventPlace place, AppEventListener listener);
  // The text of the database-repair notice the engine asked for ("" until then).
  static const CString& RepairNoticeText();
  // ----

  // ---- the open database: opening, closing, the title and the view
  // switch (MainFrameDatabase.cpp)
  // Opens the file as the program's database and shows it: true when a
  // database is open and shown at the end. Every failure is shown once,
  // leaves no database open, the frame not busy and the welcome view up.
  // With attach only the engine already holds the file (only the user
  // interface was closed); with new database the defaults of a new one follow.
  bool LoadDatabase(const CString& strPath, bool bReadOnly, bool bAttachOnly, bool bNewDatabase);
  // Takes the database off the screen and, unless interface only, closes it
  // in the engine (a failing close is logged). Also without a database.
  void CloseDatabase(bool bInterfaceOnly);
  // The file name and extension of the open database and one blank, then
  // the read-only caption after a second blank; the application's name
  // without a database.
  void UpdateTitle();
  // The database view (true) or the welcome view (false) becomes the shown one.
  void SwitchViews(bool bShowDatabaseView, bool bStoreWorkspace);
  void DestroyDBView();
  CViewWndDatabase* GetDatabaseView() const { return m_pDatabaseView; }
  // The database view while it is the shown view, else null.
  CViewWndDatabase* GetActiveDatabaseView() const;
  // The file window of the shown database view's selected tab, and its
  // container; null while the database view is not shown.
  VXFileWnd* GetActiveFileWnd() const;
  VXFileWndContainerBase* GetActiveFileWndContainer() const;
  // A new Result tab of the shown database view over a copy of the query,
  // opened from its selected tab; null without a database client.
  CViewWndClientResults* OpenResultTab(const CRKQuery& query, int nKind, bool bActivate);
  // A paint of the frame or of the view in its client area: the first one
  // after a database opened is logged with the process's age.
  void OnFramePainted();
  // ---- the two views (MainFrameViews.cpp)
  // The welcome view's busy state, status text (a resource text id, null
  // for none) and progress; nothing while it has no window.
  void SetWelcomeBusy(bool bBusy);
  void SetWelcomeStatusId(const char16_t* pszTextID);
  void SetWelcomeProgress(bool bShow, int nPercent);
  // The next database view is not made, as if its window could not be
  // created; the fault is used once.
  void FailDatabaseViewForTesting() { m_bFailNextDatabaseView = true; }
  // ----
  bool IsDatabaseReady() const { return m_bDatabaseReady; }
  static constexpr UINT_PTR kTimerDiagnosisPrompt = 10, kTimerStartQueues = 11, kTimerDatabasePanic = 12;
  static constexpr UINT kCmdDatabaseClose = 45324;  // ID_DATABASE_CLOSE
  static constexpr UINT kCmdFolderScanFolders = 45420;  // ID_CMD_FOLDER_SCANFOLDERS
  static constexpr UINT kCmdDatabaseOpen = 45322;   // ID_DATABASE_OPEN
  static constexpr UINT kCmdWelcomeOpen = 45091;    // ID_CMD_VIEWWELCOME_FILE_OPEN
  static constexpr UINT kCmdDatabaseOpenReadOnly = 45323;  // ID_DATABASE_OPEN_RO
  static constexpr UINT kCmdDatabaseDelete = 45367;        // ID_DB_DELETE
  void OnDatabaseClose();
  // The scan folder dialog; on OK its folders are scanned with its boxes' flags.
  void OnFolderRescan();
  // The chosen file opens, read-only as the read-only command is set.
  void OnFileOpen();
  // Flips and stores the read-only choice; an open database is reopened
  // with it when the user agrees.
  void OnDatabaseOpenReadOnly();
  void OnUpdateDatabaseOpenReadOnly(CCmdUI* pCmdUI);
  // Deletes a chosen database after two questions; never the open one, by
  // whatever path it is reached.
  void OnDatabaseDelete();
  // Runs the new-database dialog; after its OK closes the open database,
  // creates the one the dialog names, opens it as a new one with its
  // defaults, and says so; a create the engine refuses shows its code and
  // leaves the welcome view. A cancelled dialog changes nothing.
  void OnFileNew();
  // The presets' default categories and metadata templates into the open
  // database; errors are logged.
  void SetDatabaseDefaults();
  // The applications favourite set and the default geo-locations of a new
  // database; errors are logged.
  void SetupNewDatabaseDefaults();
  static constexpr UINT kCmdDatabaseNew = 45321;  // ID_DATABASE_NEW

 private:
  bool OpenInEngine(CRKEngine5& engine, const CString& strPath, bool bReadOnly);
  void ShowOpenError(const CString& strPath, DWORD nResult);
  // False when the database view could not be shown; the database is then closed again.
  bool ShowOpenedDatabase(CRKEngine5& engine, const CString& strPath, bool bNewDatabase);
  void ArmDiagnosisPrompt(CRKEngine5& engine);
  void AfterDatabaseOpened(CRKEngine5& engine, const CString& strPath, bool bAttachOnly);
  void ShowDatabaseUpdateNotes(WORD nVersion);
  void AfterDatabaseFailed();
  void CloseInEngine();
  // With the database-script switch on, the database's script loaded (its
  // Database object registered as the script's event class) and, once it
  // is loaded, its Open event fired; on close, its Close event while the
  // database is still open, then the script unloaded and its class dropped.
  void OpenDatabaseScript();
  void CloseDatabaseScript();
  // The file dialog of the database commands; empty when cancelled.
  CString ChooseDatabaseFile(DWORD dwFlags);
  bool IsOpenDatabaseFile(const CString& strPath) const;
  void DeleteDatabaseFile(const CString& strPath);
  // The new-database dialog's answers.
  struct SNewDatabaseAnswers {
    CString path;
    LONG thumbnailSize = 0;
    CString password;
  };
  void CreateNewDatabase(CRKEngine5& engine, const SNewDatabaseAnswers& answers);
  void AddApplicationFavorites(CRKEngine5& engine);

 public:
  // ----

  // ---- folder scans (MainFrameScan.cpp)
  // Scan flags: 1 forces the update, 2 recurses into sub-folders, 4 does
  // not (2 wins), 8 only updates; with neither 2 nor 4 the engine's option holds.
  static constexpr int kScanForce = 1, kScanRecurse = 2, kScanDoNotRecurse = 4, kScanUpdateOnly = 8;
  // A scan that left more than 200 entries for the background queue arms
  // the loader overlay's timer (kTimerLoaderShow).
  // Scans the folders (paths) into the open database under the progress
  // dialog; an empty list does nothing.
  void ScanFolders(const std::vector<CString>& folders, int flags);
  // The folders the last scan without recursion loaded to look for sub-folders, in order.
  const std::vector<CString>& ScanCheckedFoldersForTesting() const { return m_scanCheckedFolders; }
  // What the last call of ScanFolders was given, once: nothing when none
  // came since the last take.
  struct SScanRequest {
    std::vector<CString> folders;
    int flags = 0;
  };
  std::optional<SScanRequest> TakeScanRequestForTesting() { return std::exchange(m_lastScanRequest, std::nullopt); }
  CRKInfoPopupManager* GetInfoPopupManager() const { return m_pInfoPopupManager; }
  // The open script dialogs, made with the window, deleted with the frame.
  CRKScriptDialogManager* GetScriptDialogManager() const { return m_pScriptDialogManager; }

 private:
  void ShowScanNote(const char16_t* key, const char16_t* messageID);
  void WarnOfSubfolders(CRKEngine5& engine, const std::vector<CString>& folders);
  void AfterScan(CRKEngine5& engine);
  std::vector<CString> m_scanCheckedFolders;
  std::optional<SScanRequest> m_lastScanRequest;
 public:
  // ----

  // ---- the ID plate (MainFrameIDPlate.cpp)
  // Null until the frame's creation made it.
  CIDPlate* GetIDPlate() const { return m_pIDPlate; }
  // Places the plate across the top of the view rectangle and moves the
  // rectangle's top below it; a plate set invisible is hidden and disabled
  // and the rectangle stays as it is.
  void LayoutIDPlate(CRect& rcView);

 private:
  bool CreateIDPlate();
  // Child 500, shown while no database is; false when it cannot be made.
  bool CreateWelcomeView();
  // The database view (child 501) over the client area, the welcome view
  // hidden and no longer busy; or the welcome view shown and the database
  // view gone. A database view that cannot be made clears the shown flag.
  void ShowDatabaseView(bool bShow);
  bool CreateDatabaseView();
  void ShowWelcomeView();
  void LayoutShownView();
  // Both views' windows and objects, as the frame goes.
  void DestroyViews();
  // The database view while it is shown, else the welcome view; null
  // while neither has a window.
  CWnd* GetShownView() const;

 public:
  // ----

  // ---- workspaces and the workspace menu (MainFrameWorkspaces.cpp)
  static constexpr UINT kCmdWorkspaceNew = 45299;     // ID_WORKSPACE_NEW
  static constexpr UINT kCmdWorkspaceDelete = 45300;  // ID_WORKSPACE_DELETE
  static constexpr UINT kCmdWorkspaceFirst = 45301, kCmdWorkspaceLast = 45320;  // ID_VIEW_WS_1 .. 20
  CRKWorkspaceManager& GetWorkspaceManager() { return m_workspaceManager; }
  // Every view, panel and tree writes its state into the live workspace
  // (application event 9, dispatched at once).
  void StoreWorkspaceData();
  // The named workspace becomes the live one under the busy overlay; a
  // shown database view is rebuilt from it.
  void SwitchWorkspace(const CString& strName);
  // Fills the workspace menu (the pop-up that holds command 45301) with at
  // most 20 workspaces and the new and delete commands; a menu without it
  // stays as it is.
  void LoadWorkspaces();
  // What the new and delete commands do with their dialogs' answers: the
  // live arrangement saved under a new name; the chosen workspaces deleted,
  // then the first one left (or a new default one) switched to.
  void NewWorkspaceFromLive(const CString& strName);
  void DeleteWorkspaces(const std::vector<CString>& names);
  void OnViewWorkspace(UINT nID);
  // OnWorkspaceNew and OnWorkspaceDelete join the map with their dialogs;
  // they call the two members above.

 private:
  CRKWorkspaceManager m_workspaceManager;

 public:
  // ----

  // ---- the Database menu's maintenance commands (MainFrameMaintenance.cpp)
  static constexpr UINT kCmdDbRepair = 45371, kCmdDbCompact = 45368, kCmdDbRebuildVisualQuery = 45365,
                        kCmdDbRebuildTimeline = 45369, kCmdDbClearQueues = 45366, kCmdDbPackAndGo = 45362,
                        kCmdDbBackup = 45361;
  // The user interface goes while the engine keeps the database, the
  // diagnosis runs on it, and the interface comes back over it; after a
  // failing diagnosis the database is opened again.
  void OnDatabaseDiagnosis();
  // Repairs a chosen database on a connection of its own; never the open one.
  void OnDatabaseRepair();
  // Compacts the open database's file with the database closed, and loads it again.
  void OnDatabaseCompact();
  void OnRebuildVisualQueryData();
  void OnRebuildTimeline();
  void OnDatabaseConverter();
  // Starts pack-and-go and closes the frame without its questions.
  void OnPackAndGo();
  void OnDatabaseBackup();
  bool IsSkippingClosePrompts() const { return m_bSkipClosePrompts; }

 private:
  CString ChooseRepairFile();
  void RepairDatabaseFile(const CString& strPath);
  bool CompactionHasSpace(VXFileSystem* pFileSystem, const CString& strPath);
  void ShowCompactionDialog(const CString& strDatabaseID, int nFiles);
  void CompactDatabaseFile(const CString& strPath, const CString& strDatabaseID, int nFiles);
  // The program of the program folder, started with its path as its only argument.
  bool StartCompanion(const char16_t* program);

 public:
  // ----

  // ---- scripts from the frame and its script timers (MainFrameScripts.cpp)
  // While a script runs the frame shows pane 505 and holds the open
  // database's background update queue disabled; the end of the script
  // restores it as it was at the start (a paused queue stays disabled). A
  // database that is not open is left alone both ways. True.
  bool SetScriptRunning(bool bRunning);
  bool IsScriptQueueHeld() const { return m_bScriptQueueHeld; }
  // True while the script editor host runs a script.
  bool IsScriptRunning() const;
  bool IsScriptIDEVisible() const;
  // Makes the script editor (the host of the engine's editor, a hidden
  // window of the frame's until the script IDE window holds it) when there
  // is none, opens the file in it when given and existing, then shows or
  // hides it. False when the editor cannot be made.
  bool OpenScriptIDE(const CString* pPath, bool bShow);
  // Shows (enabled) or hides (disabled) the script editor's window; without
  // one nothing.
  void ShowScriptIDE(bool bShow);
  // Destroys the script editor and its window.
  void CloseScriptIDE();
  // The script editor's host, or null (none yet, or a test's plain window).
  CRKCodeEditor* GetScriptHost() const;
  // Runs the script file's Main in the script editor host, with the
  // Application object attached, inside this call; false for a file the
  // engine cannot open, while another script runs, or without a host.
  bool RunScript(const CString& strPath);
  // Runs the plug-in script's Run with an execution context of the record
  // (an empty one for null); a failure is shown with its error text.
  bool RunPlugInScript(const CString& strPath, const SExecutionContext* pContext);
  // Stops the running script: true without a script editor; with one the
  // host's answer, false when it has none.
  bool StopScript();
  // The work of timers 14 (a script menu command's script), 15 (hide the
  // script editor) and 18 (the schedules of the application script).
  void OnScriptTimer(UINT_PTR nIDEvent);
  // The script library read again, then the hot keys of the frame's menu
  // and of the scripts; the caller builds the menus.
  void LoadScripts();
  void RegisterScriptHotKeys();
  const VXRMHotKeyManager* GetHotKeyManager() const { return m_pHotKeyManager.get(); }
  static constexpr UINT_PTR kTimerScheduler = 18;
  // A test's window in the script editor's place, owned by the frame from
  // then on as its script editor is (CloseScriptIDE deletes it).
  void SetScriptEditorForTesting(CWnd* pEditor) {
    CloseScriptIDE();
    m_pScriptEditor = pEditor;
  }

 private:
  void ShowScriptPane(bool bRunning);
  void PollScheduler();
  bool m_bScriptQueueHeld = false;
  bool m_bScriptQueueWasEnabled = false;
 public:
  // ----

  // ---- the loader overlay: the load screen over the frame while a
  // database's first background work runs (MainFrameLoader.cpp)
  static constexpr UINT_PTR kTimerLoaderShow = 28;  // kTimerLoaderIdle (27) hides it
  // Shows the load screen (busy overlay, database view disabled) or takes
  // it away (the database view rebuilt from the stored workspace); either
  // only from the other state. The flag is defined after any failure.
  void ShowLoaderOverlay(bool bShow);
  bool IsLoaderOverlayShown() const { return m_bLoaderOverlay; }
  CDlgLoadScreen* GetLoadScreen() const { return m_pLoadScreen; }
  // The work of timers 27 (hide) and 28 (show), both one-shot.
  void OnLoaderTimer(UINT_PTR nIDEvent);
  // "DlgLoadScreen" from the load screen's dismiss button: WPARAM 0 arms timer 27.
  LRESULT OnLoadScreenMessage(WPARAM wParam, LPARAM lParam);

 private:
  void ShowLoadScreen();
  void HideLoadScreen();
  void EnableDatabaseView(bool bEnable);

 public:
  // ----

  // ---- the engine's progress callback (MainFrameEngineCallback.cpp)
  // The callback of the engine's long operations, with the frame as the
  // user value: 1 lets the engine go on, 0 stops it (cancelled, or no
  // password given).
  static int EngineCallback(VXEvent* pEvent, DWORD_PTR userValue);
  // ----

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnClose();
  void OnNcDestroy();
  LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
  // ---- busy and progress (MainFrameBusy.cpp; OnTimer in MainFrameTimers.cpp)
  void OnTimer(UINT_PTR nIDEvent);
  // "CRKProgressDialogMsg" of the frame's own dialog: wParam 0 or 2 (a
  // button, Cancel) destroys its window, 1 (the window is gone) deletes it.
  LRESULT OnProgressDialogMessage(WPARAM wParam, LPARAM lParam);
  // "CRKInfoPopupMsg" of the info popups, handed to their manager.
  LRESULT OnInfoPopupMessage(WPARAM wParam, LPARAM lParam);
  void OnBusyTimer();
  // ----
  void OnAppExit();
  // ---- application events (MainFrameEvents.cpp)
  LRESULT OnAppEventMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnReloadDatabaseMessage(WPARAM wParam, LPARAM lParam);
  // ----
  DECLARE_MESSAGE_MAP()

 private:
  // The steps of OnCreate after the framework's own, in order; false ends
  // creation with -1.
  bool LogResolution();
  bool CreateInfoPopupManager();
  bool CreateManagers();
  bool ApplyEditFontSize();
  bool NoteMonitor();
  bool SetFrameIcons();
  bool CreateCommandBars();
  bool CreateStatusBar();
  bool AddStatusPanes();
  bool InstallPanes();
  bool SetIconSizes();
  bool BuildFirstMenu();
  bool ConfigureCommandBars();
  bool RegisterCommandResources();
  bool RestorePlacement();
  bool LayOutAndRedraw();
  bool DispatchPaints();
  bool RunFirstRunAssistant();
  bool MaximizeIfRestoredSo();

  void RemoveResourceManagerMenu(LONG nMenuID, CXTPMenuBar& menuBar);

  // ---- application events (MainFrameEvents.cpp)
  void ReactToAppEvent(const SAppEvent& event);
  void ReactToEngineEvent(const VXEvent& event);
  void ReactToBusyWork(UINT group, UINT code);
  void NoteDataActivity();
  void ForwardAppEvent(const SAppEvent& event);
  void ForwardAppEventToView(EAppEventPlace place, const SAppEvent& event);
  // Whether a listener stands at the place (its window or model exists).
  bool HasAppEventListener(EAppEventPlace place) const;
  void TellAppEventListener(EAppEventPlace place, const SAppEvent& event);
  // Posted copies still queued when the window goes are deleted with it.
  void DropPostedAppEvents();
  std::array<AppEventListener, static_cast<size_t>(EAppEventPlace::eCount)> m_appEventListeners;
  // ----

  // ---- the engine's progress callback (MainFrameEngineCallback.cpp)
  struct SEngineStep {
    int answer = 1;
    bool repaint = false;
  };
  int OnEngineCallback(VXEvent& event);
  SEngineStep OnEngineStep(VXEvent& event);
  bool OnOperationBegins();
  bool OnOperationStep(const VXEvent& event, const char16_t* textID);
  void NoteEngineToolUpdate();
  bool OnOperationEnds(bool opened);
  bool OnTagsStep(const VXEvent& event);
  bool OnFullTextStep(UINT code);
  bool OnScanBegins();
  void OnScanEnds();
  int OnScanFolderRead(const VXEvent& event);
  int OnScanProgress(const VXEvent& event);
  int ShowScanCounts(const VXEvent& event);
  void PumpAndPaintForEngine();
  void OnProcessBegins(const VXEvent& event);
  void OnProcessEnds();
  int OnProcessFile();
  void PumpEngineProgressDialog();
  int AskDatabasePassword(VXEvent& event);
  void RepaintForEngine();
  // ----
  void Log(bool bError, const CString& text, int line) const;

  // Members in the order of their meaning; those of later classes stay null.
  std::unique_ptr<CRKStatusBar> m_pStatusBar;
  CMFOverlayWnd* m_pBusyOverlay = nullptr;
  CWnd* m_pScriptEditor = nullptr;
  CString m_strReady;
  CRKProgressDialog* m_pProgressDialog = nullptr;
  std::unique_ptr<VXRMHotKeyManager> m_pHotKeyManager;
  // A COrvidaDockingPaneManager.
  std::unique_ptr<CXTPDockingPaneManager> m_pDockingPaneManager;
  CIDPlate* m_pIDPlate = nullptr;
  CViewWndWelcome* m_pWelcomeView = nullptr;
  CViewWndDatabase* m_pDatabaseView = nullptr;
  bool m_bFailNextDatabaseView = false;
  bool m_bSettingsChanged = false;
  bool m_bDatabaseViewShown = false;
  int m_nCurrentLanguageCommand = 0;
  int m_nBusy = 0;
  ULONGLONG m_nLastDataActivity = 0;
  HICON m_hOverlayIcon = nullptr;
  CRKInfoPopupManager* m_pInfoPopupManager = nullptr;
  HMONITOR m_hCurrentMonitor = nullptr;
  // The window inside the frame that had the keyboard when the frame lost
  // the activation (another program or a window of this one came to the
  // front); it gets the keyboard back when the frame takes it again.
  HWND m_hFocusBeforeInactive = nullptr;
  int m_nPendingScriptCommand = 0;
  CRKScriptDialogManager* m_pScriptDialogManager = nullptr;
  bool m_bScriptRunning = false, m_bScriptCancel = false;
  ULONGLONG m_nIdleSince = 0;
  CRKPopupManager* m_pPopupManager = nullptr;
  bool m_bDatabaseReady = false;
  // Set when a database opened, cleared by the next paint, which is logged.
  bool m_bLogOpenedPaint = false;
  bool m_bSkipClosePrompts = false;
  bool m_bLoaderOverlay = false;
  CDlgLoadScreen* m_pLoadScreen = nullptr;
  // The restored placement was maximized: the frame is maximized last.
  bool m_bRestoreMaximized = false;

  // ---- the frame's timers, its close and its window messages
  // (MainFrameTimers.cpp, MainFrameClose.cpp, MainFrameMessages.cpp)
 public:
  // Timers 18 (kTimerScheduler), 24 (kTimerCompactPopup) and 28
  // (kTimerLoaderShow) stand with the work they run.
  static constexpr UINT_PTR kTimerCloseRetry = 1, kTimerStartup = 2, kTimerHotJournal = 13, kTimerDiskFull = 21,
                            kTimerIdleReport = 22, kTimerStartupNotes = 23, kTimerMetricsRefresh = 26,
                            kTimerPortability = 31;
  // The help topics of the start-up notes and of the log-error reminder.
  static constexpr DWORD kHelpWhatsNew = 0x0F100153, kHelpLogErrors = 0x0F100160;
  // The toolkit's popup-control notification.
  static constexpr UINT kMsgPopupControlNotify = 10061;
  // The user's keyboard or mouse input: the idle time counts from now.
  void NoteUserInput();
  ULONGLONG GetIdleSince() const { return m_nIdleSince; }
  // A modal dialog or an owned pop-up of the frame is up (the frame is
  // disabled, or one of its owned windows is the active one).
  bool IsModalDialogUp() const;
  // Set by the pack-and-go command: the close asks none of its last questions.
  void SetSkipClosePrompts(bool bSkip) { m_bSkipClosePrompts = bSkip; }
  // The log-error reminder and the backup reminder of the close, each on
  // its own; the close calls them in its order.
  void RemindOfLogErrors();
  void RemindOfBackup();
  // Whether a close is in progress (process-wide, as there is one main window).
  static bool IsClosing();

 protected:
  void OnSize(UINT nType, int cx, int cy);
  void OnMove(int x, int y);
  void OnSetFocus(CWnd* pOldWnd);
  void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  void OnDestroy();
  void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
  void OnActivateApp(BOOL bActive, DWORD dwThreadID);
  LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
  LRESULT OnDockingPaneNotify(WPARAM wParam, LPARAM lParam);
  LRESULT OnPropertyEditorMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnPrintQueueMessage(WPARAM wParam, LPARAM lParam);
 public:
  static constexpr UINT kCmdAppSettings = 45002;  // ID_APP_SETTINGS
  // The preference sheet, modal: at the page's slot, or with 0 at the page
  // the user last had open; the command ID_APP_SETTINGS calls it with 0.
  void ShowPreferences(int nPage);
  void OnAppSettings();

 private:
  // One row of the timer table: its kind and its work.
  struct STimerRow {
    UINT_PTR id;
    bool oneShot;
    bool waitsWhileModal;
    void (CMainFrame::*work)();
  };
  static const STimerRow* FindTimerRow(UINT_PTR nIDEvent);
  bool ArmCreationTimers();
  void OnStartupTimer();
  void OnDataActivityTimer();
  void OnEngineMonitorTimer();
  void OnDiagnosisPromptTimer();
  void OnStartQueuesTimer();
  void OnDatabasePanicTimer();
  void OnHotJournalTimer();
  void OnScriptMenusTimer();
  void OnDiskFullTimer();
  void OnIdleReportTimer();
  void OnStartupNotesTimer();
  void OnMetricsRefreshTimer();
  void OnRepairNoticeTimer();
  void OnPortabilityTimer();
  void OnCloseRetryTimer();
  // ---- the close's steps (MainFrameClose.cpp)
  bool AskPrintQueue();
  bool CloseUnderGuard();
  bool LetScriptEditorsGo();
  void StopFrameWork();
  void CloseForExit();
  // ----
  // ----

  // ---- command routing, the menu bar's run-time content and the frame's
  // own commands (MainFrameCommands.cpp, MainFrameMenu.cpp)
 public:
  static constexpr UINT kCmdMDTemplates = 45012;        // ID_DB_MDTEMPLATES
  static constexpr UINT kCmdTranslatorMode = 45329;     // ID_RESMGR_TRANSLATORMODE
  static constexpr UINT kCmdSetLanguage = 45330;        // ID_RESMGR_SETLANGUAGE
  static constexpr UINT kCmdResMgrHistory = 45331;      // ID_RESMGR_HISTORY
  static constexpr UINT kCmdResMgrReload = 45332;       // ID_RESMGR_RELOAD
  static constexpr UINT kCmdCheckMissingLanguage = 45333;
  static constexpr UINT kCmdResizeFirst = 45334, kCmdResizeLast = 45340;
  static constexpr UINT kCmdLanguageFirst = 45341, kCmdLanguageLast = 45360;
  static constexpr UINT kCmdScriptMenuFirst = 45234, kCmdScriptMenuLast = 45283;
  static constexpr UINT kCmdDbDiag = 45363;             // ID_DB_DIAG
  static constexpr UINT kCmdInfoPopupToggle = 45372, kCmdInfoPopupReset = 45373;
  static constexpr UINT kScriptPlaceholderFirst = 45228;
  // WPARAM 0 the daily reminder, 1 hot journals were found.
  static constexpr UINT kMsgDiagnosisPrompt = 0x8000 + 5;
  static constexpr UINT kMsgUpdateAvailable = 0x8000 + 10;
  static constexpr UINT_PTR kTimerScriptMenu = 14, kTimerUpdateNotice = 17;

  // The active view first, then the ID plate (once it exists), then the
  // frame's map and the application; no docked panel is asked.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  // A test's window in the active view's place (null: none); the test sets
  // it back to null before its window goes.
  void SetActiveViewForTesting(CWnd* pView) { m_pActiveViewForTesting = pView; }

  // The three update rules of the frame's commands: enabled; enabled while
  // a database is open and writable; enabled unless the open database is
  // read-only.
  void OnUpdateEnable(CCmdUI* pCmdUI);
  void OnUpdateWritable(CCmdUI* pCmdUI);
  void OnUpdateNotReadOnly(CCmdUI* pCmdUI);

  // The script manager's commands of the group take the placeholder's
  // place; a group without commands leaves neither placeholder nor
  // separator.
  void InsertScriptCommands(int nGroup, CXTPCommandBars* pCommandBars, UINT nPlaceholderID);
  // The shortcut text of a script command with the hot-key text.
  static CString RKScriptShortcutText(const CString& strHotKey);
  int GetCurrentLanguageCommand() const { return m_nCurrentLanguageCommand; }
  int GetPendingScriptCommand() const { return m_nPendingScriptCommand; }
  // The application's engine, or null.
  CRKEngine5* GetEngine() const;
  // The framework's pop-message-string message: the message pane empties.
  LRESULT OnPopMessageString(WPARAM wParam, LPARAM lParam);

 protected:
  LRESULT OnBeforeCreateControlMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnAfterCreateControlMessage(WPARAM wParam, LPARAM lParam);
  BOOL OnBeforeCreateControl(XTP_COMMANDBARS_CREATECONTROL* lpCreateControl);
  void OnAfterCreateControl(XTP_COMMANDBARS_CREATECONTROL* lpCreateControl);
  void OnTranslatorMode();
  void OnUpdateTranslatorMode(CCmdUI* pCmdUI);
  void OnResMgrReload();
  void OnUpdateResMgrReload(CCmdUI* pCmdUI);
  void OnCheckMissingLanguage();
  void OnSetLanguage(UINT nID);
  void OnUpdateSetLanguage(CCmdUI* pCmdUI);
  void OnResizeWindow(UINT nID);
  void OnScriptMenu(UINT nID);
  void OnToggleInfoPopups();
  void OnUpdateToggleInfoPopups(CCmdUI* pCmdUI);
  void OnResetInfoPopups();
  // Undo (ID_EDIT_UNDO): the application's task manager takes its newest
  // task back; the command shows that task's title and is enabled while
  // there is one (MainFrameCommands.cpp).
  void OnEditUndo();
  void OnUpdateEditUndo(CCmdUI* pCmdUI);
  LRESULT OnDiagnosisPrompt(WPARAM wParam, LPARAM lParam);
  LRESULT OnUpdateAvailable(WPARAM wParam, LPARAM lParam);
  // OnInfoPopupMessage joins with the info popup manager and its window.
  // A preset size may exceed the desktop's largest window.
  void OnGetMinMaxInfo(MINMAXINFO* lpMMI);

 private:
  // One try of the reload: true when it ended the command.
  bool ReloadResourcesOnce();
  void AddLanguageItems(CXTPControl* pControl);
  bool IsDatabaseOpen() const;
  bool IsDatabaseReadOnly() const;
  CWnd* m_pActiveViewForTesting = nullptr;
  // The preset size being applied, else 0 by 0.
  CSize m_szPresetSize{0, 0};
  // ----

  // ---- the update check, the status bar's activity panes and their
  // workers, and the work of the activity timers (MainFrameActivity.cpp)
 public:
  static constexpr UINT_PTR kTimerStatusWorkers = 2;
  // The update check's worker, made when a check is first due; null before.
  CUpdateCheckerDelegate* GetUpdateChecker() const { return m_pUpdateChecker.get(); }
  // Whether a background check is due: never checked (empty), or checked
  // more than 30 days ago, or 7 to 30 days ago with the weekly check on.
  static bool IsUpdateCheckDue(const CString& strLastCheck, const COleDateTime& now, bool bWeeklyCheck);
  // The work of timers 2 (the status-pane workers start), 9 (the engine
  // monitor) and 17 (the update result).
  void OnActivityTimer(UINT_PTR nIDEvent);
  // The creation step that decides on the background check (not on the
  // first run) and starts the worker when it is due.
  bool DecideUpdateCheck();
  // The creation step that arms timer 2, and timer 17 when a newer release
  // was found before.
  bool ArmActivityTimers();
  // The pane of an activity id (505-508, 514), else null.
  static CXTPStatusBarPane* MakeActivityPane(UINT nID);
  // The busy panes' workers (506, 507, 505) and the print queue's; null
  // before timer 2 started them and after StopActivityWorkers.
  CStatusBarBusyPaneDelegate* GetBusyWorker(int nIndex) const { return m_pBusyWorkers[nIndex].get(); }
  CStatusBarPrintQueuePaneDel* GetPrintQueueWorker() const { return m_pPrintQueueWorker.get(); }
  // Sets or resets the general busy pane's event.
  void SetBusyWorkerBusy(bool bBusy);
  // Stops the four status-pane workers and waits for their ends.
  void StopActivityWorkers();

 private:
  void StartActivityWorkers();
  struct ActivityWorkerStop {
    void operator()(CUpdateCheckerDelegate* pDelegate) const;
    void operator()(CStatusBarBusyPaneDelegate* pDelegate) const;
    void operator()(CStatusBarPrintQueuePaneDel* pDelegate) const;
  };
  std::unique_ptr<CUpdateCheckerDelegate, ActivityWorkerStop> m_pUpdateChecker;
  std::unique_ptr<CStatusBarBusyPaneDelegate, ActivityWorkerStop> m_pBusyWorkers[3];
  std::unique_ptr<CStatusBarPrintQueuePaneDel, ActivityWorkerStop> m_pPrintQueueWorker;
  // ----

  // ---- notification popups: the popup manager, its notifications and the
  // timers that show popups (MainFramePopups.cpp)
 public:
  static constexpr UINT_PTR kTimerCompactPopup = 24, kTimerQueueEmptyPopup = 25;
  // The work of timers 24 (the compaction popup) and 25 (the update queue ran empty).
  void OnPopupTimer(UINT_PTR nIDEvent);
  CRKPopupManager* GetPopupManager() const { return m_pPopupManager; }

 protected:
  bool CreatePopupManager();
  // The toolkit's popup-control notification goes to the popup manager.
  LRESULT OnPopupControlNotify(WPARAM wParam, LPARAM lParam);
  // ----

  // ---- the codec report for support (MainFrameDiagnosis.cpp)
 public:
  static constexpr UINT kCmdWICDiagnosis = 45389;  // ID_TECHSUPPORT_WICDIAG
  // Writes "Orvida_WICDiag.txt" in the temporary folder, for the file when
  // the engine knows it and it exists on disk, else without a file, and
  // opens it with the desktop's text viewer; the report's path.
  CString WriteWICDiagnosis(UINT nFocusedFileID);

 protected:
  void OnWICDiagnosis();
  // ----
};

// Adds the program the desktop opens files of the extension with to the
// set, as an application favourite through a shortcut in the user's folder:
// only a program file this system runs, and each shortcut once.
void RKAddApplicationFavorite(const CString& strExtension, CRKFavoriteSet& set);
