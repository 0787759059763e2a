#pragma once
// Key input inside the window layer: how the GUI library hands in the keys
// the toolkit reports, and what the queue tells the key state as the thread
// takes messages. On the GUI thread only, as the toolkit's events come.
#include <functional>
#include <string>

#include "ui/Export.h"
#include "ui/Keyboard.h"
#include "ui/WinUser.h"

namespace plat::ui::detail {
// A key as the input reports it (the GUI library's key events).
struct KeyInput {
  // The virtual key of the message (VK_SHIFT, VK_CONTROL, VK_MENU for the
  // modifiers; the side comes from the scan code).
  UINT vk = 0;
  // Set-1 scan code; KF_EXTENDED for the extended keys.
  UINT scanCode = 0;
  bool down = true;
  // A key held down that repeats.
  bool repeat = false;
  // What the key types (UTF-16), for TranslateMessage's WM_CHAR.
  std::u16string text;
  // For a control of the toolkit: hands it the toolkit's own event when the
  // message reaches DefWindowProcW.
  std::function<void()> deliver;
};
// Posts the key's message to the window (WM_KEYDOWN, WM_KEYUP, or with Alt
// held without Ctrl, and for F10, WM_SYSKEYDOWN, WM_SYSKEYUP) with its
// lParam, after the keys down now follow the input.
UIP_API void QueueKeyInput(HWND hwnd, const KeyInput& key);
// Text an input method committed: one WM_CHAR per code unit (the first
// carries the delivery).
UIP_API void QueueCharInput(HWND hwnd, const std::u16string& text, std::function<void()> deliver = {});
// The message a key input makes and its lParam, from the keys down now
// (GetAsyncKeyState) before the input.
void KeyMessageOf(const KeyInput& key, UINT* message, LPARAM* lParam);
// Posts a key message with the text it types (WinUser.cpp's queue keeps it
// with the message); false for a dead window.
UIP_API bool PostKeyMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, const std::u16string& text,
                            std::function<void()> deliver = {});
// What the key types on the US layout, with Shift or without (empty for a
// key that types nothing).
std::u16string KeyTypedText(UINT vk, bool shift);
// How the GUI library tells whether a modifier key (VK_CONTROL, VK_LSHIFT,
// ...) is held on the desktop now; GetKeyState asks it on the GUI thread
// until that thread took a key message. Null: no desktop to ask.
UIP_API void SetHeldKeyQuery(bool (*heldNow)(UINT vk));
// The calling thread took a message from its queue: a key message sets the
// key state; text is the typed text that came with it.
void KeyStateTakeMessage(const MSG& msg, const std::u16string& text);
// A key a window of the toolkit's own took (an open menu, a dialog of the
// toolkit's): no message of ours, but the keys down follow it, the
// thread's as well, as the desktop's menu loop takes the key on the thread.
// Else a key released into a menu (Alt of Alt+V) stays down for the program.
UIP_API void KeyStateTakeToolkitKey(UINT vk, UINT scanCode, bool down, bool repeat);
// The text that came with the key message the thread took last, when msg
// is that message; else null.
const std::u16string* KeyTextOf(const MSG& msg);
}  // namespace plat::ui::detail
