#pragma once
// Test hooks of the GUI library: what a test needs of the toolkit itself,
// without naming a toolkit type (tests include no toolkit header).
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/DragDrop.h"
#include "ui/Gui.h"
#include "ui/WidgetTesting.h"
#include "ui/WinUser.h"

class QWidget;

namespace plat::ui {

// On the GUI thread: runs a modal dialog of the toolkit (its own nested
// event loop) until EndDialogForTesting ends it; gives the result.
UIQT_API int ExecDialogForTesting();
// Ends the innermost dialog ExecDialogForTesting runs with that result;
// false when none runs.
UIQT_API bool EndDialogForTesting(int result);
// From any thread: queues the call through the toolkit's own event queue,
// to run on the GUI thread when the toolkit handles its events.
UIQT_API void PostToolkitCallForTesting(std::function<void()> call);

// What a window's widget shows.
struct WidgetStateForTesting {
  bool exists = false;
  bool visible = false;
  bool enabled = false;
  // A window of its own (top-level), frameless, a tool window, on top.
  bool isWindow = false;
  bool frameless = false;
  bool tool = false;
  bool staysOnTop = false;
  // ---- shown without taking the activation or the focus
  bool showsWithoutActivating = false;
  // ----
  // ---- a dialog window of the desktop's (Qt::Dialog)
  bool dialog = false;
  // ----
  bool minimized = false;
  // The widget its window's focus widget is.
  bool focusInWindow = false;
  // Its geometry: a child's in its parent, a window's on the screen.
  RECT geometry{};
  std::u16string title;
  double opacity = 1.0;
  // The window of the parent widget (or of the transient parent of a
  // window), and the windows of the child widgets, top of the stack first.
  HWND parent = nullptr;
  std::vector<HWND> children;
};
UIQT_API WidgetStateForTesting WidgetOfWindowForTesting(HWND hwnd);
// What the user (through the desktop) does to the widget: moves and resizes
// it, clicks its close box.
UIQT_API void MoveWidgetForTesting(HWND hwnd, const RECT& rect);
UIQT_API void CloseWidgetForTesting(HWND hwnd);
// The address of the pixels the window's widget showed when it painted last.
UIQT_API const void* ShownPixelsForTesting(HWND hwnd);
// How many times the window's widget has painted (its paint events).
UIQT_API int WidgetPaintsForTesting(HWND hwnd);
// On the GUI thread, with the map of shown windows on: the map as its next
// write composes it from what changed since the last (kept), and as
// composed from every window (afresh); both empty with no GUI.
struct WindowMapsForTesting {
  std::string kept, afresh;
};
UIQT_API WindowMapsForTesting ComposeWindowMapsForTesting();
// While held, the map is never composed afresh on its own once changes
// settle: what it shows comes from the changes alone.
UIQT_API void HoldWindowMapSettleForTesting(bool held);
// The pixels of the screen's rectangle as the display server has them
// (QScreen::grabWindow of the whole screen), as 0xAARRGGBB values row by row.
UIQT_API std::vector<uint32_t> GrabScreenForTesting(const RECT& rect);
// The platform the toolkit runs on ("offscreen", "xcb", ...).
UIQT_API std::string PlatformNameForTesting();
// The size of the toolkit's primary screen, and its logical resolution.
UIQT_API SIZE ScreenSizeForTesting();
UIQT_API int ScreenDpiForTesting();
// GrabWidgetForTesting: ui/WidgetTesting.h.

// A key event of the toolkit delivered to the window's widget (to its focus
// proxy, a control it hosts, when it has one), as the platform delivers it: the toolkit's key code (Qt::Key) and modifier bits
// (Qt::KeyboardModifiers) as numbers, the native scan code (an X11 key code),
// the text the key types, and whether it repeats. False without a widget.
struct KeyEventForTesting {
  bool press = true;
  int key = 0;
  unsigned modifiers = 0;
  unsigned nativeScanCode = 0;
  std::u16string text;
  bool autoRepeat = false;
};
UIQT_API bool SendKeyEventForTesting(HWND hwnd, const KeyEventForTesting& key);
// Once a pop-up menu of the toolkit is open (waited for as
// TypeIntoPopupMenuForTesting waits), the key events, each as it stands (a
// release alone too), to the pop-up open at that moment.
UIQT_API void SendKeyEventsIntoPopupMenuForTesting(std::vector<KeyEventForTesting> keys);
// Once a pop-up menu of the toolkit is open (waited for as above), a click
// of the left button in the middle of its item (from 0), the press and the
// release at the time given, as the platform delivers them.
UIQT_API void ClickPopupMenuItemForTesting(int item, unsigned long timestamp);
// The keyboard focus the desktop hands the window's widget, as Qt tells a
// widget when the desktop gives its window the keyboard (whatever the
// window core did meanwhile). False without a widget.
UIQT_API bool GiveFocusAsDesktopForTesting(HWND hwnd);
// The window whose widget holds the toolkit's keyboard focus (a control's
// inner widget counts as its window's), null when none of ours does.
UIQT_API HWND ToolkitFocusWindowForTesting();
// Text an input method commits to the window's widget.
UIQT_API bool SendInputMethodTextForTesting(HWND hwnd, const std::u16string& text);

// MouseEventForTesting and SendMouseEventForTesting: ui/WidgetTesting.h.
namespace qt {
// The same event delivered to a widget of the library's own (its point
// mapped from the screen's).
void DeliverMouseEventForTesting(QWidget* widget, const MouseEventForTesting& mouse);
}  // namespace qt
// A wheel event at the point on the screen with Qt's angle (eighths of a
// degree).
UIQT_API bool SendWheelEventForTesting(HWND hwnd, POINT screen, int angleX, int angleY);
// The pointer leaves the widget (QEvent::Leave).
UIQT_API bool SendLeaveEventForTesting(HWND hwnd);
// The widget's cursor shape (Qt::CursorShape as a number; 24 a bitmap
// cursor), -1 without a widget; whether it grabs the mouse.
UIQT_API int WidgetCursorShapeForTesting(HWND hwnd);
UIQT_API bool WidgetGrabsMouseForTesting(HWND hwnd);

// A line edit of the toolkit filling the window's widget, its focus proxy
// (as the controls of later windows are hosted); its text.
UIQT_API bool HostLineEditForTesting(HWND hwnd);
UIQT_API std::u16string LineEditTextForTesting(HWND hwnd);

// A drag of the toolkit over the window's widget, its events delivered to
// the widget as the platform would: it enters at one point (client
// coordinates), moves to another and is dropped there or, with leave,
// leaves. The buttons and modifiers are Qt's bits as numbers. With
// otherProgramUrls the drag is another program's, plain mime data of those
// URLs instead of the formats. The effect
// of the drop (DROPEFFECT_NONE when refused, left or without a widget).
struct DragStepsForTesting {
  POINT enter{};
  POINT over{};
  DROPEFFECT allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  unsigned buttons = 0x01;
  unsigned modifiers = 0;
  // The modifiers the drop event itself carries; -1: the same as the drag's.
  int dropModifiers = -1;
  bool leave = false;
  std::vector<std::string> otherProgramUrls;
};
// What the desktop's clipboard holds as Qt reads it (text, URLs, and every
// mime type with its bytes), and placing such data as another program would
// (plain mime data, not the program's own).
struct DesktopClipboardForTesting {
  std::string text;
  std::vector<std::string> urls;
  std::vector<std::pair<std::string, std::string>> types;
};
UIQT_API DesktopClipboardForTesting ReadDesktopClipboardForTesting();
UIQT_API void PlaceOnDesktopClipboardForTesting(const DesktopClipboardForTesting& data);

UIQT_API DROPEFFECT DragOverWindowForTesting(HWND hwnd, const DragFormats& data, const DragStepsForTesting& steps);

// ---- the file dialogs (ui/CommDlg.h): what the innermost one shows and
// the user's answer are in ui/WidgetTesting.h; the filter chosen as the
// user chooses it.
UIQT_API bool SelectFileDialogFilterForTesting(int index);
// The font dialog's hooks are in ui/WidgetTesting.h.
// ----

}  // namespace plat::ui
