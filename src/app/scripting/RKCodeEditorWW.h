#pragma once
// CRKCodeEditorWW: the script editor host over the scripting engine's
// editor window (CRKCodeEditorWWBE, child 100 of the host). It gives the
// window its command bars from the resources, its hot keys, the editor
// settings and the list of recent files (both kept in the settings store
// from creation to destruction), attaches the application's automation
// object to the engine (as the application class and as the event class of
// the application script), runs script files and plug-in scripts with an
// execution context, pauses and stops runs, and answers the engine's
// callbacks: the main frame's script-running state, the script's output on
// channel 1 of the database view's output pane, the user interface kept
// alive while a script runs, the IDE window's caption and the design-mode
// hint. RKCodeEditorWWBE.cpp holds the callbacks.
//
// The commands of its menus, tool bar and context menu
// (RKCodeEditorWWCommands.cpp): most are the engine editor's own commands,
// enabled as the engine answers and performed by it; run, pause and end
// follow the engine's run state (a paused run is continued, never started
// again); end closes the script dialogs of the thread first; design mode
// unloads the application's and the database's scripts and loads them
// again; next sheet, the open sheets and the recent files (both lists
// filled as their pop-up opens) and the help. Without the engine's window
// every command is disabled or does nothing.
//
// GUI thread only: the engine runs scripts on it, inside RunFile and
// RunPlugIn, and its idle callback pumps messages. One run at a time: a
// RunFile or RunPlugIn that comes while a run lasts (through a hot key or a
// double click pumped from the idle callback) answers false with the text
// "VXR_SCRIPTS_ALREADY_RUNNING" and starts nothing.
//
// Error rule: every engine request is skipped without the editor window
// (questions then answer false or 0); failures are logged under the source
// name "RKCodeEditorWW" and answered with false; no exception leaves a
// member or a callback.
#include <memory>
#include <vector>

#include "script/BasicEdit.h"
#include "src/app/scripting/RKCodeEditor.h"
#include "win32/WinString.h"

class CCmdUI;
class CRKCodeEditorWW;
class CXTPControls;
class VXRMHotKeyManager;

// The engine's editor window, the host's child: its callbacks go to the host.
class CRKCodeEditorWWBE : public plat::script::CWW_BasicEdit {
 public:
  explicit CRKCodeEditorWWBE(CRKCodeEditorWW& host) : m_host(host) {}

  void OnRunBegin() override;
  void OnRunEnd() override;
  void OnStateChanged() override;
  void OnClearDebug() override;
  void OnDebugText(const CString& text) override;
  void OnIdle() override;
  void OnError() override;
  void OnOwnerWindow(HWND* owner) override;
  void OnActiveSheetChanged() override;
  void OnSheetFile(int sheet) override;
  bool OnEditorCommand(int command) override;

 private:
  CRKCodeEditorWW& m_host;
};

class CRKCodeEditorWW : public CRKCodeEditor {
 public:
  static constexpr LONG kMainMenu = 40176;     // IDM_SCRIPTIDE_MAINMENU
  static constexpr LONG kToolBarMenu = 40184;  // IDM_SCRIPTIDE_TOOLBAR
  static constexpr UINT kEditorId = 100, kToolBarId = 0xE800;
  // The editor settings, all in the first container.
  enum EProperty : int {
    ePropMarginColour = 100,
    ePropTextColour = 110,
    ePropUnicodeFiles = 200,
    ePropFontHeight = 210,
    ePropFolder = 220,
    ePropTabWidth = 300,
  };
  static constexpr const char16_t* kKeyProperties = u"scripts.editor.properties1.%d";
  static constexpr const char16_t* kKeyRecentFiles = u"scripts.editor.fmru";
  static constexpr size_t kRecentFilesMax = 10;
  // The application context of the host and its editor.
  static constexpr int kContextScriptIDE = 253755953;
  static constexpr const char16_t* kDesignModePrompt = u"scriptide.designmodeprompt";
  // The host's own commands (the engine's are forwarded, see the table in
  // RKCodeEditorWWCommands.cpp).
  enum ECommand : UINT {
    eCmdClose = 46094,           // ID_CMD_SCRIPTIDE_CLOSE
    eCmdRun = 46100,             // ID_CMD_SCRIPTIDE_MACRORUN
    eCmdPause = 46101,           // ID_CMD_SCRIPTIDE_MACROPAUSE
    eCmdEnd = 46102,             // ID_CMD_SCRIPTIDE_MACROEND
    eCmdDesignMode = 46112,      // ID_CMD_SCRIPTIDE_DESIGN_MODE
    eCmdSheetNext = 46115,       // ID_CMD_SCRIPTIDE_SHEET_NEXT
    eCmdSheetCloseAll = 46118,   // ID_CMD_SCRIPTIDE_SHEET_CLOSEALL
    eCmdSheetList1 = 46122,      // ID_CMD_SCRIPTIDE_SHEET_LIST_1 to _10
    eCmdSheetList10 = 46131,
    eCmdFileList1 = 46132,       // ID_CMD_SCRIPTIDE_FILE_LIST_1 to _10
    eCmdFileList10 = 46141,
    eCmdHelp = 45292,            // ID_CMD_SCRIPT_HELP
  };
  static constexpr DWORD kHelpContext = 536870912;
  // The command-bars kit's pop-up initialisation (wParam the pop-up bar).
  static constexpr UINT kMsgInitPopup = 10331;
  // The engine editor's command a forwarded command id stands for; -1 for
  // any other id.
  static int ForwardedCommand(UINT nID);

  CRKCodeEditorWW();
  ~CRKCodeEditorWW() override;

  // ---- the operations of CRKCodeEditor (RKCodeEditorWW.cpp)
  bool OpenFile(const CString& strPath, bool bActivate) override;
  // True when the engine opened the file and its run ended without an
  // error (which the log then holds).
  bool RunFile(const CString& strPath) override;
  bool RunPlugIn(const CString& strPath, const SExecutionContext* pContext, CString& strError) override;
  bool IsRunning() override;
  bool IsPaused() override;
  bool Pause() override;
  bool Stop() override;
  bool CloseEditor() override;
  void SetupProperties() override;

  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // Design mode switched, and the application's and the database's
  // scripts unloaded in it, loaded again out of it.
  void ToggleDesignMode();
  // The main menu as a context menu at the screen point.
  void ShowContextMenu(CPoint point);
  // Fills the open sheets' and the recent files' lists of a pop-up bar of
  // the host's command bars (CXTPPopupBar* in wParam) as it opens.
  LRESULT OnInitPopup(WPARAM wParam, LPARAM lParam);

  CRKCodeEditorWWBE* GetEditorControl() const { return m_pEditor.get(); }
  // Full paths, most recent first.
  const std::vector<CString>& GetRecentFiles() const { return m_recentFiles; }
  VXRMHotKeyManager* GetHotKeys() const { return m_pHotKeys.get(); }
  // Whether a run of this host is under way (a paused one too).
  bool IsRunUnderWay();

  // ---- the engine's callbacks (RKCodeEditorWWBE.cpp)
  void OnRunBegins();
  void OnRunEnds();
  void OnEngineStateChanged();
  void OnClearOutput();
  void OnOutputText(const CString& strText);
  void OnRunIdle();
  void OnEngineError();
  void OnOwnerWindow(HWND* pOwner);
  void OnActiveSheetChanged();
  void OnSheetFile(int nSheet);
  bool OnEditorCommand(int nCommand);

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  BOOL OnEraseBkgnd(CDC* pDC);
  LRESULT OnKickIdle(WPARAM wParam, LPARAM lParam);
  // ---- the commands (RKCodeEditorWWCommands.cpp)
  void OnForwardedCommand(UINT nID);
  void OnUpdateForwardedCommand(CCmdUI* pCmdUI);
  void OnCloseIDE();
  void OnRun();
  void OnUpdateRun(CCmdUI* pCmdUI);
  void OnPauseCommand();
  void OnUpdatePause(CCmdUI* pCmdUI);
  void OnEnd();
  void OnUpdateEnd(CCmdUI* pCmdUI);
  void OnDesignMode();
  void OnUpdateDesignMode(CCmdUI* pCmdUI);
  void OnSheetNext();
  void OnUpdateSheetNext(CCmdUI* pCmdUI);
  void OnSheetList(UINT nID);
  void OnUpdateSheetList(CCmdUI* pCmdUI);
  void OnFileList(UINT nID);
  void OnUpdateAlways(CCmdUI* pCmdUI);
  void OnScriptHelp();
  // ----
  DECLARE_MESSAGE_MAP()

 private:
  // ---- creation's steps, in their order
  void CreateMenuBar();
  void CreateToolBar();
  void LoadSettings();
  bool CreateEditorControl();
  void PrepareEngine();
  void ApplySettings();
  void AttachObjectModel();
  // ---- destruction's
  void ReadBackSettings();
  void StoreSettings();

  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  bool HasEditor() const;
  // The file of the sheet (1348 and 1290); empty for a sheet without one.
  CString SheetFile(int nSheet) const;
  void NoteRecentFile(const CString& strPath);
  void ShowDesignModeHint(const CString& strPath);
  // Refuses a second run: false, with the error text, while one lasts.
  bool MayStartRun(CString& strError);
  void UpdateBars();
  void DispatchPending(HWND hWnd);
  // Whether the engine has the editor command enabled (1344, lParam 0).
  bool IsEditorCommandEnabled(int nCommand) const;
  void FillSheetList(CXTPControls& controls);
  void FillRecentFileList(CXTPControls& controls);

  std::unique_ptr<CRKCodeEditorWWBE> m_pEditor;
  std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
  std::vector<CString> m_recentFiles;
  // RunFile and RunPlugIn on this thread's stack.
  int m_nRuns = 0;
  // The engine reported an error since the last RunFile began.
  bool m_bRunFailed = false;
};
