#pragma once
// The editor window's state behind its window procedure: the sheets, the
// engine that runs them, the settings and the requests of BasicEdit.h.
// EditorWindow.cpp answers the requests and the engine's callbacks,
// EditorCommands.cpp the editor commands (request 1344).
#include <memory>
#include <string>
#include <vector>

#include "edit/EditorSheet.h"
#include "ui/CodeEdit.h"
#include "script/BasicEdit.h"
#include "script/ScriptEngine.h"

namespace plat::script {

class EditorWindow final : public IScriptHost, public plat::ui::CodeEditInput {
 public:
  EditorWindow(HWND hwnd, CWW_BasicEdit* wrapper);
  ~EditorWindow() override;

  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  // ---- IScriptHost: the engine's callbacks go on to the wrapper.
  void OnRunBegin() override;
  void OnRunEnd() override;
  void OnStateChanged(RunState) override;
  void OnDebugText(const CString& text) override;
  void OnIdle() override;
  void OnError(const ScriptErrorInfo& error) override;
  HWND OwnerWindow() override;
  ScriptDialogAnswer ShowDialog(const ScriptDialog& dialog) override;

  // ---- CodeEditInput: what the person does in the view.
  void Typed(const std::u16string& text) override;
  void Selected(LONG start, LONG end) override;
  void MarginClicked(LONG line) override;
  bool KeyPressed(UINT key, bool ctrl, bool shift) override;
  void ContextMenu() override;

 private:
  LRESULT Request(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT RequestOfSheets(UINT message, WPARAM wParam, LPARAM lParam, bool* known);
  LRESULT RequestOfRuns(UINT message, WPARAM wParam, LPARAM lParam, bool* known);
  LRESULT RequestOfSettings(UINT message, WPARAM wParam, LPARAM lParam, bool* known);
  // Refused while an AddObjectFaultForTesting (BasicEdit.h) lives.
  LRESULT AddObject(WPARAM kind, IDispatch* object);
  LRESULT Close();

  // ---- sheets
  EditorSheet* Active() const { return m_active ? m_sheets[m_active - 1].get() : nullptr; }
  int FindSheet(const CString& file) const;  // from 1; 0 none
  // Opens the file as a sheet (or finds it open) and activates it; 0 when unreadable.
  int OpenSheet(const CString& file);
  int NewSheet();
  void Activate(int sheet);
  // After the person was asked about unsaved changes; false when kept.
  bool CloseSheet(int sheet);
  // Asks whether to save the modified sheet: false when the person keeps it.
  bool MaySetAside(int sheet);
  bool SaveSheet(EditorSheet& sheet, const CString& file);
  // Saves to its file, or to the one the person chooses for a sheet without one.
  bool SaveOrAsk(EditorSheet& sheet);
  // The view's file dialog in the dialogs' folder, which then becomes the
  // chosen file's; false without a view or when cancelled.
  bool AskFile(bool save, CString* chosen);
  LRESULT MarksOf(LONG line) const;
  // Tells the engine what changed in the sheets' breakpoints (their lines,
  // or a sheet's name after a save as).
  void SyncBreakpoints();
  void DropBreakpoints(EditorSheet& sheet);
  // Shows the active sheet in the view, when the window has one.
  void RefreshView();

  // ---- running
  bool RunSheet(EditorSheet& sheet);
  bool Idle() const { return m_engine.State() == RunState::kIdle; }
  bool Paused() const { return m_engine.State() == RunState::kPaused; }
  void Evaluated(const std::u16string& expression, bool toOutput);

  // ---- editor commands (EditorCommands.cpp)
  bool CommandEnabled(int command) const;
  bool EditCommandEnabled(int command, const EditorSheet* sheet) const;
  bool DebugCommandEnabled(int command, const EditorSheet* sheet) const;
  void Perform(int command);
  // A command the person gives in the view: the host's first, through the wrapper.
  void UserCommand(int command);
  bool PerformEdit(int command, EditorSheet* sheet);
  bool PerformDebug(int command, EditorSheet* sheet);
  void ToggleBreakpoint(EditorSheet& sheet, LONG line);
  // The name before the caret completed from the type library's and the
  // sheet's names: wholly when one fits, else as far as all that fit agree.
  void CompleteWord(EditorSheet& sheet);
  // The type library's member named before the caret (before its "(" or
  // space), with its parameters: "Name(a, b)"; empty when none.
  std::u16string ParametersBefore(const EditorSheet& sheet) const;
  // The find text's next place after the selection, from the start again
  // past the end; false when it is nowhere.
  bool FindNext(EditorSheet& sheet);
  // Every place of the find text replaced, one undo step.
  void ReplaceAll(EditorSheet& sheet);
  void ShowLine(const CString& file, LONG line);

  HWND m_hwnd;
  CWW_BasicEdit* m_wrapper;
  Engine m_engine{this};
  std::vector<std::unique_ptr<EditorSheet>> m_sheets;
  int m_active = 0;
  int m_selected = 0;  // the sheet of the next 1290 query
  int m_untitled = 0;
  int m_runs = 0;          // runs on the stack of this window's thread
  bool m_gone = false;     // the window was destroyed during a run: freed when it ends
  bool m_designMode = false;
  std::u16string m_extension;
  _com_ptr_t<ITypeLib> m_library;  // the application class's
  std::u16string m_findText, m_replaceText;
  bool m_matchCase = false;
  LPARAM m_options = 0;
  bool m_storeUtf16 = false;  // by an extension: for good
  // 1-4 the source's colours (SourceColour::Kind), 7 the text, 8 the margin.
  COLORREF m_colours[16] = {};
  LONG m_fontHeight = 150;
  LONG m_tabWidth = 4;
  CString m_folder, m_title, m_description, m_defaultExtension;
  HICON m_icons[2] = {};
  std::unique_ptr<plat::ui::CodeEditView> m_view;  // visible on the GUI thread only
  bool m_viewAsked = false;
  CString m_errorFile;  // the last error's place, marked in its sheet
  LONG m_errorLine = 0;
};

// Registers the window class once per process; false when it cannot be.
bool RegisterEditorClass();

}  // namespace plat::script
