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

class CRKCodeEditorWW;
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

  std::unique_ptr<CRKCodeEditorWWBE> m_pEditor;
  std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
  std::vector<CString> m_recentFiles;
  // RunFile and RunPlugIn on this thread's stack.
  int m_nRuns = 0;
  // The engine reported an error since the last RunFile began.
  bool m_bRunFailed = false;
};
