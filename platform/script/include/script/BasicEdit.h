#pragma once
// The engine's editor window and its wrappers. The window (class
// kBasicEditClass, registered by this library on first use) holds the sheets
// of source the user edits, one engine (ScriptEngine.h) that runs and debugs
// them, and the editor's settings; a host talks to it only through the window
// requests below, and hears it through the virtual members of CWW_Basic.
//
// The window is a window of the headless USER layer (ui/WinUser.h): it needs
// no display, hidden, as a child, or on a worker thread. Shown on the GUI
// thread it shows its active sheet in the code-edit view the GUI library
// makes (ui/CodeEdit.h), which also brings the file and find dialogs.
//
// Threads: the window, its engine and every callback belong to the thread
// that created the window; a request sent from another thread is answered on
// it (SendMessageW). A run started by a request (1296, editor command 6) runs
// inside that request: the idle callback is the host's chance to pump
// messages, and requests that arrive then (pause, continue, stop, steps) act
// on the run.
//
// Texts go as char16_t pointers. A text query is sent first with both
// parameters 0 (the result is the length in characters) and then with
// wParam = length + 1 and lParam a buffer of that many characters (the result
// is the count copied, without the terminating zero).
//
// Error rule: a request answers as its comment says; one that needs a sheet
// when there is none answers 0 (questions) or nonzero (actions) and changes
// nothing; other messages go to DefWindowProcW. No request lets a C++
// exception out.
#include <memory>

#include "com/Dispatch.h"
#include "script/Export.h"
#include "ui/WinUser.h"
#include "win32/WinString.h"

namespace plat::script {

inline constexpr const char16_t* kBasicEditClass = u"OrvidaScriptEditor";

// The window requests (wParam, lParam -> result).
namespace req {
inline constexpr UINT kDesignMode = 1264;        // -> nonzero while on
inline constexpr UINT kSetDesignMode = 1265;     // lParam 1 on, 0 off
inline constexpr UINT kLoadState = 1267;         // accepted; changes nothing
inline constexpr UINT kAddObject = 1280;         // wParam 0 application class, 1 event class; lParam IDispatch* -> 0 ok
inline constexpr UINT kErrorFile = 1282;         // text query: the script of the last error
inline constexpr UINT kErrorLine = 1283;         // -> line of the last error
inline constexpr UINT kErrorText = 1285;         // text query
inline constexpr UINT kSheetFile = 1290;         // text query: the file of the sheet 1348 selected ("?" in it: none)
inline constexpr UINT kPaused = 1292;            // -> 1 while paused
inline constexpr UINT kRunning = 1294;           // -> 1 while a run lasts (paused too)
inline constexpr UINT kRunQuoted = 1296;         // lParam "\"file\"": opens the file as a sheet and runs its Main
inline constexpr UINT kExtension = 1300;         // lParam text of the next extension -> 0
inline constexpr UINT kDialogDescription = 1301; // lParam text: the file dialogs' description
inline constexpr UINT kDialogExtension = 1302;   // lParam text: their default extension
inline constexpr UINT kPause = 1305;             // lParam 1 pause, 0 continue
inline constexpr UINT kStop = 1307;              // ends the run
inline constexpr UINT kOptions = 1308;           // wParam mask, lParam values -> the flags after
inline constexpr UINT kOpenFile = 1309;          // wParam 1, lParam file -> 0 opened (or already open)
inline constexpr UINT kTitle = 1313;             // lParam text
inline constexpr UINT kColour = 1315;            // wParam index 0-15, lParam COLORREF
inline constexpr UINT kBindHandler = 1319;       // lParam prototype -> IDispatch* (a reference for the caller), -1 none
inline constexpr UINT kEditorCommand = 1344;     // wParam command; lParam 0 -> nonzero enabled, 1 performs
inline constexpr UINT kSheetCount = 1347;        // -> number of sheets
inline constexpr UINT kSelectSheet = 1348;       // wParam sheet (from 1) -> nonzero when it exists
inline constexpr UINT kActiveSheet = 1349;       // -> active sheet, from 1; 0 none
inline constexpr UINT kActivateSheet = 1350;     // wParam sheet -> 0 done
inline constexpr UINT kFindSheet = 1351;         // lParam file -> its sheet, 0 none
inline constexpr UINT kLoadModule = 1357;        // lParam file (quoted or not) -> IDispatch* (caller's reference), -1
inline constexpr UINT kBeforeClose = 1360;       // accepted; changes nothing
inline constexpr UINT kHostKind = 1367;          // accepted; changes nothing
inline constexpr UINT kErrorNumber = 1371;       // -> number of the last error
inline constexpr UINT kLayout = 1383;            // accepted; changes nothing
inline constexpr UINT kGetFontHeight = 1390;     // -> the first integer setting (150)
inline constexpr UINT kSetFontHeight = 1391;     // lParam 16-bit value
inline constexpr UINT kGetTabWidth = 1404;       // -> the second integer setting (4)
inline constexpr UINT kSetTabWidth = 1405;       // lParam 16-bit value
inline constexpr UINT kBigIcon = 1541;           // lParam HICON
inline constexpr UINT kSmallIcon = 1543;         // lParam HICON
inline constexpr UINT kGetFolder = 1546;         // text query: the file dialogs' folder
inline constexpr UINT kSetFolder = 1547;         // lParam text
// This engine's own requests, for the code-edit view and the tests: what a
// person types and selects in the active sheet.
inline constexpr UINT kSheetText = 1600;         // text query: the active sheet's text
inline constexpr UINT kTypeText = 1601;          // lParam text replaces the selection (one undo step)
inline constexpr UINT kSetSelection = 1602;      // wParam start, lParam end (characters)
inline constexpr UINT kCaretLine = 1603;         // -> the line of the selection's start, from 1
inline constexpr UINT kSheetModified = 1604;     // -> 1 while the active sheet has unsaved changes
inline constexpr UINT kSheetMarks = 1605;        // wParam line -> its marks (mark:: bits)
}  // namespace req
// WM_CLOSE closes every sheet, asking about each unsaved one (a message box
// over the owner window: Yes saves, No lets it go, Cancel, the default,
// keeps it): 0 when all closed; nonzero when one was kept or a run lasts.
// The window stays and still answers its settings.

// Option flags of req::kOptions: either one (or a "StoreUTF-16" extension)
// saves the sheets as UTF-16 with byte-order mark; the first is also the
// window's style bit 0x10, which hosts read back.
namespace opt {
inline constexpr LPARAM kUnicodeFiles = 16;
inline constexpr LPARAM kStoreUtf16 = 0x4000;
}  // namespace opt

// The marks of a line (req::kSheetMarks).
namespace mark {
inline constexpr LRESULT kBreakpoint = 1;
inline constexpr LRESULT kCurrent = 2;  // the paused statement
inline constexpr LRESULT kError = 4;    // the line of the last error
}  // namespace mark

// The editor commands of req::kEditorCommand.
namespace cmd {
inline constexpr int kNew = 0, kOpen = 1, kSave = 2, kSaveAs = 3, kRun = 6, kPause = 7, kEnd = 8, kStepInto = 9,
                     kStepOver = 10, kStepToCursor = 11, kToggleBreakpoint = 12, kQuickWatch = 13, kAddWatch = 14,
                     kBrowse = 15, kSetNext = 16, kShowNext = 17, kHelpEditor = 18, kHelpLanguage = 19,
                     kHelpTopic = 20, kUndo = 22, kCut = 23, kCopy = 24, kPaste = 25, kFind = 26, kReplace = 27,
                     kRepeat = 28, kSelectAll = 31, kUserDialog = 32, kClose = 33, kSaveAll = 34, kStepOut = 35,
                     kOpenUses = 36, kCloseAll = 37, kNewCodeModule = 47, kNewObjectModule = 48,
                     kNewClassModule = 49, kProperties = 50, kClearBreakpoints = 53, kRedo = 63, kReferences = 64,
                     kDesignMode = 74, kCompleteWord = 75, kParameterInfo = 76, kShowError = 32765;
}  // namespace cmd

// The engine's load and unload and its extensions, and the callbacks every
// editor window makes (each has a quiet default).
class SCRIPT_API CWW_Basic {
 public:
  virtual ~CWW_Basic() = default;
  // The engine is part of this library: loading answers true and counts.
  static bool LoadEngine();
  static void UnloadEngine();
  static int EngineLoadsForTesting();

  // 1300 with the text, then 1280 (the application class or the event class
  // of the module the text names); true when both answered 0.
  bool AddExtension(const CString& text, IDispatch* object, bool eventClass);

  virtual void OnRunBegin() {}
  virtual void OnRunEnd() {}
  virtual void OnStateChanged() {}
  virtual void OnClearDebug() {}
  virtual void OnDebugText(const CString&) {}
  virtual void OnIdle() {}
  virtual void OnError() {}
  // The owner of the engine's dialogs (message boxes, prompts); the editor
  // window itself when left as it is.
  virtual void OnOwnerWindow(HWND*) {}
  virtual void OnActiveSheetChanged() {}
  virtual void OnSheetFile(int /*sheet*/) {}
  // Before a command the user gives in the editor runs: true when the host
  // handled it (the engine then does nothing more).
  virtual bool OnEditorCommand(int /*command*/) { return false; }

  HWND GetSafeHwnd() const { return m_hWnd; }
  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  // A text query's answer (the two-step form).
  CString QueryText(UINT message) const;

 protected:
  HWND m_hWnd = nullptr;
};

// While one lives, request 1280 of every editor window fails (nonzero, the
// last error ERROR_NOT_SUPPORTED) and adds nothing, as for an object the
// engine cannot take: hosts test their way without the object model.
class SCRIPT_API AddObjectFaultForTesting {
 public:
  AddObjectFaultForTesting();
  ~AddObjectFaultForTesting();
  AddObjectFaultForTesting(const AddObjectFaultForTesting&) = delete;
  AddObjectFaultForTesting& operator=(const AddObjectFaultForTesting&) = delete;
  static bool Active();
};

// The editor window: create as a child of a window or as a hidden window.
class SCRIPT_API CWW_BasicEdit : public CWW_Basic {
 public:
  CWW_BasicEdit() = default;
  ~CWW_BasicEdit() override;
  CWW_BasicEdit(const CWW_BasicEdit&) = delete;
  CWW_BasicEdit& operator=(const CWW_BasicEdit&) = delete;
  BOOL Create(DWORD style, const RECT& rect, HWND parent, UINT id);
  // Destroys the window (without asking about unsaved sheets).
  void DestroyEditor();
  // Performs an editor command as the user gives it: the host's
  // OnEditorCommand first, then 1344 when the host left it.
  void UserCommand(int command);

 private:
  friend class EditorWindow;
  void Detach() { m_hWnd = nullptr; }
};

}  // namespace plat::script
