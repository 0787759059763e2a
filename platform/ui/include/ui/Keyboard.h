#pragma once
// The keyboard state of the calling thread as of its current message: the
// high bit of a key's state is set while the key is down. The message loop
// keeps no key state of its own yet, so SetKeyboardState is how a caller
// (or a test) tells the thread which keys are down.
#include "ui/Export.h"
#include "win32/WinTypes.h"

#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12

// The state of one virtual key: negative (high bit set) while it is down.
UIP_API SHORT GetKeyState(int nVirtKey);
// The 256 key states of the thread; FALSE for a null buffer.
UIP_API BOOL GetKeyboardState(BYTE* lpKeyState);
UIP_API BOOL SetKeyboardState(const BYTE* lpKeyState);
