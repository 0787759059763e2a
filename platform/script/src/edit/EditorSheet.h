#pragma once
// One sheet of the editor window: the source a person edits, the file it
// came from (none for a new sheet), its selection, its breakpoints and its
// undo history. Saving writes a temporary file beside the file and renames it
// over the file, so a failed save leaves the old file and the sheet modified.
#include <set>
#include <string>
#include <vector>

#include "win32/WinString.h"
#include "win32/WinTypes.h"

namespace plat::script {

class EditorSheet {
 public:
  // A sheet without a file is named "Untitled<n>?": "?" marks the name as no file's.
  EditorSheet(CString file, std::u16string text, int untitledNumber);

  const CString& File() const { return m_file; }
  bool HasFile() const { return !m_file.IsEmpty(); }
  // The file, or the untitled name; the engine knows the sheet's source by it.
  CString Name() const;
  const std::u16string& Text() const { return m_text; }
  bool Modified() const { return m_modified; }
  LONG SelStart() const { return m_selStart; }
  LONG SelEnd() const { return m_selEnd; }
  std::u16string Selected() const;
  void Select(LONG start, LONG end);
  // The line of the selection's start, from 1.
  LONG CaretLine() const;
  // The character position where the line starts (the text's end past its last line).
  LONG LineStart(LONG line) const;

  // What a person types: the selection becomes the text, one undo step.
  void Type(const std::u16string& text);
  // The whole text as the person left it in the view, one undo step.
  void Retype(const std::u16string& text);
  bool CanUndo() const { return !m_undo.empty(); }
  bool CanRedo() const { return !m_redo.empty(); }
  void Undo();
  void Redo();

  // The breakpoints move with their lines as the text changes (a line that
  // goes takes its breakpoint along), and undo brings them back.
  std::set<LONG>& Breakpoints() { return m_breakpoints; }
  const std::set<LONG>& Breakpoints() const { return m_breakpoints; }
  // What the engine was last told of them: under which name, which lines.
  CString appliedName;
  std::set<LONG> appliedLines;

  // Writes the text (UTF-16 with its byte-order mark, or UTF-8) aside and
  // puts it in the file's place with the file's permissions
  // (WriteFileAside); 0 or the Win32 error. The sheet is then saved.
  DWORD SaveAs(const CString& file, bool utf16);

 private:
  struct Snapshot {
    std::u16string text;
    LONG selStart;
    LONG selEnd;
    std::set<LONG> breakpoints;
  };
  Snapshot Now() const { return {m_text, m_selStart, m_selEnd, m_breakpoints}; }
  // The text at `at` loses `removed` and gains `inserted`: the breakpoints below move.
  void MoveBreakpoints(size_t at, const std::u16string& removed, const std::u16string& inserted);
  void Restore(const Snapshot& s);

  CString m_file;
  int m_untitled;
  std::u16string m_text;
  bool m_modified = false;
  LONG m_selStart = 0;
  LONG m_selEnd = 0;
  std::set<LONG> m_breakpoints;
  std::vector<Snapshot> m_undo;
  std::vector<Snapshot> m_redo;
};

}  // namespace plat::script
