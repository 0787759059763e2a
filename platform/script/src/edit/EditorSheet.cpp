// A sheet's text, selection, undo history and saving (EditorSheet.h).
#include "edit/EditorSheet.h"

#include <algorithm>

#include "win32/FileApi.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace plat::script {

// Edits a text in memory together with its selection and breakpoints, and writes it to a file.
// Each edit first stores a snapshot of all three for undo and empties the redo list, then moves
// the breakpoints while the old text is still there, and only then changes the text. Undo and redo
// swap the present state with a stored one. A successful save clears the modified mark and leaves
// the history as it is.
EditorSheet::EditorSheet(CString file, std::u16string text, int untitledNumber)
    : m_file(std::move(file)), m_untitled(untitledNumber), m_text(std::move(text)) {}

CString EditorSheet::Name() const {
  if (HasFile()) return m_file;
  return CString(u"Untitled" + plat::FromUtf8(std::to_string(m_untitled)) + u"?");
}

std::u16string EditorSheet::Selected() const { return m_text.substr(m_selStart, m_selEnd - m_selStart); }

// Takes the ends in either order and cuts them to the text: with 5 characters, Select(9, 2) gives
// 2 to 5. The substr and replace calls rely on this order and range.
void EditorSheet::Select(LONG start, LONG end) {
  const LONG size = static_cast<LONG>(m_text.size());
  m_selStart = std::clamp<LONG>(std::min(start, end), 0, size);
  m_selEnd = std::clamp<LONG>(std::max(start, end), 0, size);
}

LONG EditorSheet::CaretLine() const {
  return 1 + static_cast<LONG>(std::count(m_text.begin(), m_text.begin() + m_selStart, u'\n'));
}

LONG EditorSheet::LineStart(LONG line) const {
  size_t at = 0;
  for (LONG l = 1; l < line; ++l) {
    const size_t end = m_text.find(u'\n', at);
    if (end == std::u16string::npos) return static_cast<LONG>(m_text.size());
    at = end + 1;
  }
  return static_cast<LONG>(at);
}

// A change at a line's start counts as one at the end of the line before,
// so that a line pushed down keeps its breakpoint.
void EditorSheet::MoveBreakpoints(size_t at, const std::u16string& removed, const std::u16string& inserted) {
  const auto breaks = [](const std::u16string& t) { return static_cast<LONG>(std::count(t.begin(), t.end(), u'\n')); };
  LONG line = 1 + static_cast<LONG>(std::count(m_text.begin(), m_text.begin() + at, u'\n'));
  if (line > 1 && m_text[at - 1] == u'\n') --line;
  const LONG gone = breaks(removed);
  const LONG added = breaks(inserted);
  std::set<LONG> moved;
  for (LONG b : m_breakpoints) {
    if (b <= line)
      moved.insert(b);
    else if (b > line + gone)
      moved.insert(b + added - gone);
  }
  m_breakpoints = std::move(moved);
}

void EditorSheet::Type(const std::u16string& text) {
  m_undo.push_back(Now());
  m_redo.clear();
  MoveBreakpoints(m_selStart, m_text.substr(m_selStart, m_selEnd - m_selStart), text);
  m_text.replace(m_selStart, m_selEnd - m_selStart, text);
  m_selStart = m_selEnd = m_selStart + static_cast<LONG>(text.size());
  m_modified = true;
}

void EditorSheet::Retype(const std::u16string& text) {
  if (text == m_text) return;
  m_undo.push_back(Now());
  m_redo.clear();
  size_t prefix = 0;
  while (prefix < text.size() && prefix < m_text.size() && text[prefix] == m_text[prefix]) ++prefix;
  size_t suffix = 0;
  // The suffix stops where the prefix ended, so the two can't overlap: "aa" retyped as "aaa" has
  // prefix 2 and suffix 0, and one "a" is inserted at 2.
  while (suffix < text.size() - prefix && suffix < m_text.size() - prefix &&
         text[text.size() - 1 - suffix] == m_text[m_text.size() - 1 - suffix])
    ++suffix;
  MoveBreakpoints(prefix, m_text.substr(prefix, m_text.size() - prefix - suffix),
                  text.substr(prefix, text.size() - prefix - suffix));
  m_text = text;
  Select(m_selStart, m_selEnd);
  m_modified = true;
}

void EditorSheet::Restore(const Snapshot& s) {
  m_text = s.text;
  m_breakpoints = s.breakpoints;
  m_selStart = s.selStart;
  m_selEnd = s.selEnd;
  m_modified = true;
}

void EditorSheet::Undo() {
  if (m_undo.empty()) return;
  m_redo.push_back(Now());
  // Restore reads the snapshot through a reference into the vector, so pop_back has to come after
  // it.
  Restore(m_undo.back());
  m_undo.pop_back();
}

void EditorSheet::Redo() {
  if (m_redo.empty()) return;
  m_undo.push_back(Now());
  Restore(m_redo.back());
  m_redo.pop_back();
}

namespace {

std::string EditorSheetBytes(const std::u16string& text, bool utf16) {
  if (!utf16) return plat::ToUtf8(text);
  std::string bytes("\xFF\xFE", 2);
  // Low byte first, to match the mark: u'A' becomes 41 00.
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

}  // namespace

DWORD EditorSheet::SaveAs(const CString& file, bool utf16) {
  const std::string bytes = EditorSheetBytes(m_text, utf16);
  const DWORD error = WriteFileAside(file.str(), bytes.data(), bytes.size());
  if (error != ERROR_SUCCESS) return error;
  m_file = file;
  m_modified = false;
  return 0;
}

}  // namespace plat::script
