#pragma once
// The code-edit view: what a window that edits source (the script engine's
// editor window) shows on the screen, made by the GUI library, which
// registers its maker at its start (SetCodeEditMaker). The view shows a text
// with its colours, the marks of its lines in a margin beside the line
// numbers, and a selection; it knows no language: the owner hands it spans
// of colour. What the person does in the view comes back to the owner
// through CodeEditInput, and the owner shows the result again.
//
// Positions count UTF-16 code units of the owner's text, a line break of
// "\r\n" as two, as Windows' edit controls do.
//
// Threads: made, used and destroyed on the GUI thread only; without a GUI
// (a hidden or worker-thread window) there is no view and the owner stays
// headless.
#include <memory>
#include <string>
#include <vector>

#include "ui/Export.h"
#include "ui/WinUser.h"

namespace plat::ui {

struct CodeEditColour {
  LONG start;
  LONG length;
  COLORREF colour;
};

// The marks of a line, in the margin.
struct CodeEditLineMarks {
  enum : unsigned { kBreakpoint = 1, kCurrent = 2, kError = 4 };
  LONG line;  // from 1
  unsigned marks;
};

class CodeEditView {
 public:
  virtual ~CodeEditView() = default;
  virtual void ShowText(const std::u16string& text, const std::vector<CodeEditColour>& colours) = 0;
  virtual void ShowMarks(const std::vector<CodeEditLineMarks>& marks) = 0;
  virtual void ShowSelection(LONG start, LONG end) = 0;
  // Tab stops every `chars` characters; the colour of text without a span's;
  // the margin's background.
  virtual void ShowLayout(int tabChars, COLORREF text, COLORREF marginBackground) = 0;
  // The toolkit's open or save dialog (CommDlg.h) over the view: files of
  // the description and extension ("bas"), starting in the folder (Windows
  // paths). False when cancelled; a save dialog asks before it overwrites.
  virtual bool AskFile(bool save, const std::u16string& folder, const std::u16string& description,
                       const std::u16string& extension, std::u16string* chosen) = 0;
  // The find dialog (with a replacement's field when `replace`), filled
  // with the texts given; false when cancelled.
  virtual bool AskFind(bool replace, std::u16string* find, std::u16string* with, bool* matchCase) = 0;
};

class CodeEditInput {
 public:
  virtual ~CodeEditInput() = default;
  // The person changed the text: the whole of it now, line breaks "\r\n".
  virtual void Typed(const std::u16string& text) = 0;
  virtual void Selected(LONG start, LONG end) = 0;
  virtual void MarginClicked(LONG line) = 0;
  // A key pressed in the view (a virtual-key code, VK_F1 ... or 'A' ...):
  // true when the owner took it, which the view then leaves alone.
  virtual bool KeyPressed(UINT key, bool ctrl, bool shift) = 0;
  // The person asked for the context menu (the right button, the menu key).
  virtual void ContextMenu() = 0;
};

using CodeEditMaker = std::unique_ptr<CodeEditView> (*)(HWND window, CodeEditInput* input);
UIP_API void SetCodeEditMaker(CodeEditMaker maker);
// The view filling the window, when a GUI runs and the calling thread is
// its thread; null otherwise.
UIP_API std::unique_ptr<CodeEditView> MakeCodeEditView(HWND window, CodeEditInput* input);

}  // namespace plat::ui
