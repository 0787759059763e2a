#pragma once
// Test hooks of the GUI library for the tests of the libraries above it:
// what a window's widget shows, and the mouse events the platform delivers
// to it, as the tests of the window layer use them. Tests include no
// toolkit header.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/Gui.h"
#include "ui/WinUser.h"

namespace plat::ui {

// What the widget shows now (QWidget::grab), written as a PNG file (a POSIX
// path); its pixels as 0xAARRGGBB values, row by row (empty when it has no
// widget or the file cannot be written).
UIQT_API std::vector<uint32_t> GrabWidgetForTesting(HWND hwnd, const std::string& pngPath, int* width, int* height);
// The icon the window's widget gives the desktop at size x size pixels, as
// 0xAARRGGBB values row by row (empty when it shows none).
UIQT_API std::vector<uint32_t> WindowIconForTesting(HWND hwnd, int size);
// What the screen shows now of the rectangle (screen coordinates), as
// 0xAARRGGBB values row by row: what the windows last showed, nothing is
// painted for the grab.
UIQT_API std::vector<uint32_t> GrabScreenForTesting(const RECT& rect);

// A mouse event of the toolkit delivered to the window's widget: its type
// (QEvent::Type as a number: 2 press, 3 release, 4 double click, 5 move), the
// button and the buttons held (Qt::MouseButton bits), the point on the
// screen (the widget's own point follows from it) and the event's time.
struct MouseEventForTesting {
  int type = 5;
  unsigned button = 0;
  unsigned buttons = 0;
  POINT screen{};
  unsigned long timestamp = 0;
};
UIQT_API bool SendMouseEventForTesting(HWND hwnd, const MouseEventForTesting& mouse);
// ---- the left button at a point of the screen: pressed (type 2), moved
// with it held (5) or let go (3)
inline bool SendLeftButtonForTesting(HWND hwnd, int type, POINT screen) {
  MouseEventForTesting mouse;
  mouse.type = type;
  mouse.button = type == 5 ? 0 : 1;
  mouse.buttons = type == 3 ? 0 : 1;
  mouse.screen = screen;
  return SendMouseEventForTesting(hwnd, mouse);
}
// ----

// The innermost file dialog that shows now (the open and save dialogs of
// the common dialogs, the shell's folder dialog): what it shows, false when
// none shows; and its answer as the user types the name into it and
// presses its button (accept), or cancels it.
struct FileDialogStateForTesting {
  std::string folder;  // POSIX
  bool save = false;
  bool multiple = false;
  std::u16string title;
  std::vector<std::u16string> filters;
  std::u16string selectedFilter;
  std::u16string typedName;
  // It takes the user's input (its owner is disabled while it runs).
  bool enabled = false;
};
UIQT_API bool FileDialogShownForTesting(FileDialogStateForTesting* state);
UIQT_API bool AnswerFileDialogForTesting(const std::u16string& typed, bool accept);
// The code-edit view of the window (ui/CodeEdit.h), as a person uses it:
// the text typed at its cursor, a click into its margin at the line (from
// 1), and the text it shows now (its line breaks "\n"). False, or empty,
// when the window shows no view.
UIQT_API bool TypeIntoCodeEditForTesting(HWND hwnd, const std::u16string& text);
UIQT_API bool ClickCodeEditMarginForTesting(HWND hwnd, LONG line);
UIQT_API std::u16string CodeEditTextForTesting(HWND hwnd);
// A key event of the toolkit's into the view (key a virtual-key code).
UIQT_API bool PressKeyInCodeEditForTesting(HWND hwnd, UINT key, bool ctrl, bool shift);
// The innermost code-edit find dialog: false when none shows; its answer
// as the person fills it in and presses OK (accept) or Cancel.
UIQT_API bool CodeEditFindShownForTesting(bool* replace, std::u16string* find);
UIQT_API bool AnswerCodeEditFindForTesting(const std::u16string& find, const std::u16string& with, bool matchCase,
                                           bool accept);
// The colour dialog: the colour the innermost one shows (false when none
// shows), and the user's answer (the colour set in it and OK pressed, or
// cancelled).
UIQT_API bool ColorDialogShownForTesting(COLORREF* current);
UIQT_API bool AnswerColorDialogForTesting(COLORREF colour, bool accept);
// The font dialog: what the innermost one shows, and the user's answer (the
// font set in it and OK pressed, or cancelled).
UIQT_API bool FontDialogShownForTesting(std::u16string* face, double* points, int* weight, bool* italic);
UIQT_API bool AnswerFontDialogForTesting(const std::u16string& face, double points, int weight, bool italic,
                                         bool underline, bool accept);
// The printer settings dialog of DocumentPropertiesW's DM_IN_PROMPT: what
// the innermost one shows, and the user's answer (the paper by its name,
// the orientation and copies set and OK pressed, or Cancel pressed).
struct PrintSettingsStateForTesting {
  std::vector<std::u16string> papers;
  std::u16string paper;
  bool landscape = false;
  int copies = 0;
  bool color = false;
  bool colorEnabled = false;
  bool duplexEnabled = false;
};
UIQT_API bool PrintSettingsDialogShownForTesting(PrintSettingsStateForTesting* state);
UIQT_API bool AnswerPrintSettingsDialogForTesting(const std::u16string& paper, bool landscape, int copies, bool accept);

}  // namespace plat::ui
