#pragma once
// Mouse input inside the window layer: the cursor records behind HCURSOR
// (the GUI library shows them), and how the GUI library hands in what the
// pointer does. On the GUI thread only, as the toolkit's events come.
#include <functional>

#include "ui/Export.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

// The cursor handles point at these records; they live as long as the process.
struct HICON__ {
  // One of the IDC_ ids for a standard cursor (no masks), else 0.
  ULONG_PTR standard = 0;
  POINT hotSpot{};
  BYTE andMask[UIP_CURSOR_SIZE * UIP_CURSOR_SIZE / 8] = {};
  BYTE xorMask[UIP_CURSOR_SIZE * UIP_CURSOR_SIZE / 8] = {};
};

namespace plat::ui::detail {

// What the pointer did, at a point on the screen: WM_MOUSEMOVE, a button's
// WM_...BUTTONDOWN or WM_...BUTTONUP (never DBLCLK: the layer decides), or
// WM_MOUSEWHEEL, WM_MOUSEHWHEEL with their delta.
struct MouseInput {
  UINT message = WM_MOUSEMOVE;
  // XBUTTON1 or XBUTTON2 for the X button messages.
  WORD xButton = 0;
  POINT screen{};
  // The input's time in ms (for double clicks).
  DWORD time = 0;
  int wheelDelta = 0;
  // For a control of the toolkit: hands it the toolkit's own event when the
  // message reaches DefWindowProcW.
  std::function<void()> deliver;
};
// Posts the input's message to the capture window, else to the window
// under the pointer (hwnd), with its key flags and coordinates; the cursor
// position, the buttons' key state and mouse tracking follow.
UIP_API void QueueMouseInput(HWND hwnd, const MouseInput& input);
// The cursor position follows the pointer.
void MouseSetPosition(POINT screen);
// A press in a window of the toolkit's own (a menu's item, its file
// dialog): the press before it and the one after it make no double click,
// as a click in another window between them breaks one on Windows.
UIP_API void MousePressedOutsideWindows();
// The pointer left the window's widget: WM_MOUSELEAVE when it is tracked.
UIP_API void MouseLeftWindow(HWND hwnd);
// The window the pointer is over as the input reported it last (null when
// none or gone).
UIP_API HWND MouseWindowUnderPointer();
// As the thread takes a mouse message of the input: WM_MOUSEACTIVATE and
// WM_SETCURSOR (ui/Mouse.h), and the message turned to the capture window
// when one holds it now; false when the press is to be dropped.
bool MouseTakeMessage(MSG& msg);
// The key state's buttons follow the message the thread took.
void KeyStateTakeButton(UINT vk, bool down);
// The keys down now: a button went down or up.
void AsyncKeyButton(UINT vk, bool down);
// A window class's style (CS_...), 0 for a dead window; its cursor.
UINT ClassStyleOf(HWND hwnd);
HCURSOR ClassCursorOf(HWND hwnd);
// Posts a message of the input (the key state and the take-time messages
// follow it); false for a dead window.
bool PostInputMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, std::function<void()> deliver = {});
// The default answers of the input messages (DefWindowProcW's): true when
// the message is one of them, with the answer.
bool MouseDefaultAnswer(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

}  // namespace plat::ui::detail
