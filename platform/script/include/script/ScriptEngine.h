#pragma once
// The scripting engine: our interpreter of the Basic dialect that
// platform/script/Language.md documents, bound late onto the automation
// objects of platform/com. A source is checked whole when it is loaded: what
// the language does not hold is a syntax error with its line, reported
// through the host's error callback, and nothing of that source runs.
//
// Threads: an engine belongs to the thread that made it; scripts run on it,
// inside the calling member (RunFile, a module's procedure, a handler, an
// event). Pause, Continue, Stop and the stepping requests may come from any
// thread; the run picks them up at its next statement. While paused, the run
// waits on its own thread, calls the idle callback and serves Evaluate and
// CallStack, from its callbacks or from another thread.
//
// Error rule: calls that load or run give an HRESULT (S_OK, E_FAIL after a
// script error, which LastError and the error callback then describe);
// queries answer false, 0 or empty. No call lets a C++ exception out, and no
// callback of the host is called with a lock of the engine held.
#include <memory>
#include <string>
#include <vector>

#include "com/Dispatch.h"
#include "com/TypeInfo.h"
#include "script/Export.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

namespace plat::script {

enum class RunState { kIdle, kRunning, kPaused };

// The last error of the engine: a syntax error at load time or a run-time
// error that no handler took (numbers and texts: Language.md).
struct ScriptErrorInfo {
  LONG number = 0;
  CString text;
  LONG line = 0;  // from 1; 0 when no line is known
  CString file;   // as the source was loaded (a Windows path: hosts show it through plat::DisplayPath)
};

// A message box or an input box the script asks for, shown by the host over
// the owner window the host's OwnerWindow gave.
struct ScriptDialog {
  enum class Kind { kMessage, kInput };
  Kind kind = Kind::kMessage;
  HWND owner = nullptr;
  CString prompt;
  CString title;
  CString defaultText;  // input boxes
  LONG buttons = 0;     // message boxes: the MsgBox buttons and icon value
};
struct ScriptDialogAnswer {
  LONG button = 1;  // message boxes: 1 OK, 2 Cancel, 6 Yes, 7 No ...
  CString text;     // input boxes: the text, empty when cancelled
};

// One procedure of the call stack, innermost first.
struct ScriptFrame {
  CString procedure;
  CString file;
  LONG line = 0;
};

// What the engine tells its host, on the engine's thread. Every member has a
// quiet default.
class IScriptHost {
 public:
  virtual ~IScriptHost() = default;
  virtual void OnRunBegin() {}
  virtual void OnRunEnd() {}
  virtual void OnStateChanged(RunState) {}
  virtual void OnClearDebug() {}
  virtual void OnDebugText(const CString&) {}
  // Every 1,000 statements, at each DoEvents, and while paused.
  virtual void OnIdle() {}
  virtual void OnError(const ScriptErrorInfo&) {}
  virtual HWND OwnerWindow() { return nullptr; }
  // Without a host that shows dialogs a message box answers OK, an input box its default.
  virtual ScriptDialogAnswer ShowDialog(const ScriptDialog& dialog) {
    ScriptDialogAnswer answer;
    answer.text = dialog.defaultText;
    return answer;
  }
};

// The text of a source file: UTF-16 or UTF-8 by its byte-order mark; without
// one UTF-8 when the bytes are valid UTF-8, else Windows-1252. False when the
// file cannot be read.
SCRIPT_API bool ReadSourceFile(const CString& file, std::u16string* text);

// The colours of a source as an editor shows them: comments, texts,
// numbers and the language's words, in order (positions in UTF-16 units).
struct SourceColour {
  enum Kind { kKeyword = 1, kComment, kText, kNumber };
  LONG start;
  LONG length;
  Kind kind;
};
SCRIPT_API std::vector<SourceColour> ColourSource(const std::u16string& source);

class Runtime;

class SCRIPT_API Engine {
 public:
  explicit Engine(IScriptHost* host = nullptr);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // ---- extensions
  // The library whose coclasses and interfaces are `As` names of the scripts
  // loaded afterwards (a reference is kept).
  void SetTypeLibrary(ITypeLib* library);
  // The application class: the object's members are global names of the
  // scripts loaded afterwards, and `Application` names the object itself.
  void SetApplicationClass(IDispatch* application);
  // The event class "<file>|-<Name>": the module loaded from that file hears
  // the object's default source interface, each event calling
  // `Sub <Name>_<Event>` when the module has one. E_INVALIDARG for a text of
  // another form, E_NOINTERFACE for an object without connection points.
  HRESULT AddEventClass(const CString& eventClass, IDispatch* source);

  // ---- modules
  // Loads the source (a ".bas" file: UTF-8, or UTF-16 with its byte-order
  // mark) as a module; its public procedures are members of the module's
  // dispatch object, by name. E_FAIL after a syntax error or an unreadable file.
  HRESULT LoadModule(const CString& file, IDispatch** module);
  HRESULT LoadModuleText(const CString& text, const CString& file, IDispatch** module);
  // Loads the file and runs its `Sub Main`.
  HRESULT RunFile(const CString& file);
  // The same for a source given as text (an editor's sheet), known by the file name.
  HRESULT RunText(const CString& source, const CString& file);
  // A handler of the method prototype ("Sub Name(A As T, ByRef B As String)"):
  // its default property (dispatch id 0) is true while a loaded module defines
  // the procedure with that signature; dispatch id 1 calls it. E_FAIL (with
  // the syntax error) for a prototype the language does not read.
  HRESULT BindHandler(const CString& prototype, IDispatch** handler);

  // ---- run states
  RunState State() const;
  void Pause();
  void Continue();
  // Ends the run at its next statement (a paused run too).
  void Stop();
  void SetBreakpoint(const CString& file, LONG line, bool on);
  // Each continues a paused run and pauses again: at the next statement; at
  // the next one of this procedure or its callers; at the next one of a caller.
  void StepInto();
  void StepOver();
  void StepOut();
  // Continues and pauses at the line of the current file.
  void RunToLine(LONG line);
  // The next statement of the paused procedure becomes the one at the line;
  // false when the procedure has none there.
  bool SetNextStatement(LONG line);
  // The paused (or running) statement's line and file.
  LONG CurrentLine() const;
  CString CurrentFile() const;
  std::vector<ScriptFrame> CallStack() const;
  // An expression evaluated in the paused procedure (its locals, its
  // module's names). E_FAIL when the expression does not read or fails.
  HRESULT Evaluate(const CString& expression, VARIANT* value);

  const ScriptErrorInfo& LastError() const;

 private:
  std::unique_ptr<Runtime> m_runtime;
};

}  // namespace plat::script
