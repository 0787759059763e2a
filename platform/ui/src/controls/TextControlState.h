#pragma once
// The state the edit and rich-edit controls keep per window (TextControls.cpp
// holds their procedures, EditControl.cpp what an edit does with input,
// undo, the clipboard and its lines), and what their views read.
#include <memory>
#include <string>
#include <vector>

#include "controls/ControlViews.h"
#include "ui/AfxCtrls.h"

namespace plat::ui::controls {

struct TextControlState {
  std::u16string text;
  // The selection; start == end is the caret alone. The caret is at the end.
  size_t selStart = 0;
  size_t selEnd = 0;
  HFONT font = nullptr;
  std::vector<int> tabStops;  // dialog units; empty: every 32
  CEdit::PaintColors lastPaint{COLORREF(0), COLORREF(0), COLORREF(0), false};
  // A rich edit's (RICHEDIT50W).
  bool rich = false;
  // ---- editing
  // One level of undo, as the edit control keeps it: the text and selection
  // before the last change (a run of typing is one change); undoing swaps
  // them with the current ones, so a second undo redoes.
  bool canUndo = false;
  std::u16string undoText;
  size_t undoSelStart = 0, undoSelEnd = 0;
  bool typing = false;
  bool modified = false;
  // What the user may enter at most (EM_LIMITTEXT); WM_SETTEXT is not held to it.
  size_t limit = 32767;
  std::u16string cueBanner;
  bool cueWhenFocused = false;
  char16_t passwordChar = u'*';
  size_t firstVisibleLine = 0;
  // SHAutoComplete's suggestions: the flags given (completing at all), the
  // entries that begin with the text and the one shown in the edit (-1: none).
  bool completes = false;
  DWORD completeFlags = 0;
  std::vector<std::u16string> suggestions;
  int suggestion = -1;
  std::u16string suggestedFor;
  // The selection's anchor while the left button drags.
  size_t dragAnchor = 0;
  bool dragging = false;
  // The last replacement of a part of the text, for the views
  // (ControlChange::TextEdited): where, how much went, what came.
  size_t editStart = 0;
  size_t editRemoved = 0;
  std::u16string editInserted;
  // ----
};

std::shared_ptr<TextControlState> TextControlOf(HWND hwnd);

// The edit's own messages beyond those both controls answer; false for the
// rest (EditControl.cpp).
bool EditControlMessage(HWND hwnd, TextControlState& s, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
// A change of the whole text by WM_SETTEXT: no undo, not modified, the parent
// hears EN_UPDATE and EN_CHANGE.
void EditControlTextSet(HWND hwnd, TextControlState& s);

// The file-system entries whose Windows paths begin with the typed text (a
// folder's path then the start of a name, without regard to case), sorted;
// with dirsOnly folders alone, each ending in a backslash (AutoComplete.cpp).
std::vector<std::u16string> FileSystemCompletions(const std::u16string& typed, bool dirsOnly);
// The suggestions for the edit's text now, when it completes (AutoComplete.cpp).
void EditSuggest(HWND hwnd, TextControlState& s);
// An arrow, Enter or Escape while suggestions are shown; false for other keys.
bool EditSuggestionKey(HWND hwnd, TextControlState& s, WPARAM key);

// The line starts of a text (lines end at "\r\n", or "\n" as the views take it).
std::vector<size_t> TextControlLineStarts(const std::u16string& text);

// A view's copy of the state (false for a window that is no edit control).
struct EditView {
  LONG_PTR style = 0;
  std::u16string text;
  size_t selStart = 0, selEnd = 0;
  HFONT font = nullptr;
  std::u16string cueBanner;
  char16_t passwordChar = u'*';
  size_t firstVisibleLine = 0;
  bool rich = false;
  std::vector<std::u16string> suggestions;
  int suggestion = -1;
};
UIP_API bool GetEditView(HWND hwnd, EditView* view);

// A view's copy of the last replacement and of the state after it, without
// the whole text (false for a window that is no edit control).
struct EditChange {
  size_t start = 0;
  size_t removed = 0;
  std::u16string inserted;
  size_t length = 0;
  size_t selStart = 0, selEnd = 0;
  size_t firstVisibleLine = 0;
};
UIP_API bool GetEditChange(HWND hwnd, EditChange* change);

}  // namespace plat::ui::controls
