#pragma once
// The keyboard of Win32 USER: the key messages, the virtual-key codes, the
// key state, and the names and scan codes of the keys.
//
// Key state: GetKeyState and GetKeyboardState answer the calling thread's
// state as of the key message it took from its queue last (GetMessageW or
// PeekMessageW with PM_REMOVE), so a handler sees the keys as they were when
// its message was made; SetKeyboardState overwrites it (a test's way to say
// which keys are down). GetAsyncKeyState answers the keys down now, as the
// input has reported them. Both know the sides of the modifier keys
// (VK_LSHIFT ... VK_RMENU) beside the generic codes.
//
// Names and scan codes come from one fixed table, the US layout's scan codes
// (set 1, extended keys with bit 8 of the code) and Windows' English key
// names, so every machine answers alike whatever its own layout.
//
// TranslateMessage posts, for a WM_KEYDOWN (WM_SYSKEYDOWN) that the input
// made, the text of the key as WM_CHAR (WM_SYSCHAR) messages, one per UTF-16
// code unit (a character beyond the BMP as its two surrogates).
#include "ui/Export.h"
#include "win32/Message.h"
#include "win32/WinTypes.h"

#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_KEYFIRST 0x0100
#define WM_KEYLAST 0x0109

// The bits of a key message's lParam.
#define KF_EXTENDED 0x0100
#define KF_ALTDOWN 0x2000
#define KF_REPEAT 0x4000
#define KF_UP 0x8000

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_XBUTTON1 0x05
#define VK_XBUTTON2 0x06
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_F13 0x7C
#define VK_F14 0x7D
#define VK_F15 0x7E
#define VK_F16 0x7F
#define VK_F17 0x80
#define VK_F18 0x81
#define VK_F19 0x82
#define VK_F20 0x83
#define VK_F21 0x84
#define VK_F22 0x85
#define VK_F23 0x86
#define VK_F24 0x87
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE
#define VK_OEM_102 0xE2

// MapVirtualKeyW's kinds.
#define MAPVK_VK_TO_VSC 0
#define MAPVK_VSC_TO_VK 1
#define MAPVK_VK_TO_CHAR 2
#define MAPVK_VSC_TO_VK_EX 3
#define MAPVK_VK_TO_VSC_EX 4

// The state of one virtual key: negative (high bit set) while it is down,
// bit 0 its toggle (Caps Lock on, or pressed an odd number of times).
UIP_API SHORT GetKeyState(int nVirtKey);
// The 256 key states of the thread; FALSE for a null buffer.
UIP_API BOOL GetKeyboardState(BYTE* lpKeyState);
UIP_API BOOL SetKeyboardState(const BYTE* lpKeyState);
// Negative while the key is down now; bit 0 set when it went down since the
// process last asked about it.
UIP_API SHORT GetAsyncKeyState(int vKey);

// The key's name for a key message's lParam (bits 16-23 the scan code, bit
// 24 extended, bit 25 "no left or right": Right Shift, Right Ctrl and Right
// Alt named as the generic key); the length copied (at most cchSize - 1
// units and a NUL), 0 for a key without a name.
UIP_API int GetKeyNameTextW(LONG lParam, LPWSTR lpString, int cchSize);
// MAPVK_VK_TO_VSC: the key's scan code (without the extended bit);
// MAPVK_VK_TO_VSC_EX: with 0xE000 added for an extended key (Num /, Home);
// MAPVK_VSC_TO_VK: a scan code's key, sides not told apart (VK_SHIFT for
// either Shift); MAPVK_VSC_TO_VK_EX: with the sides (VK_LSHIFT, VK_RSHIFT);
// a scan code with 0xE000 is the extended key. MAPVK_VK_TO_CHAR: the
// unshifted character of the key (upper-case for letters). 0 when the table
// has no answer.
UIP_API UINT MapVirtualKeyW(UINT uCode, UINT uMapType);
// ---- keyboard layouts: there is one, the US layout of the table
struct HKL__;
typedef HKL__* HKL;
// The layout of the thread (0: the calling thread's): always the table's.
UIP_API HKL GetKeyboardLayout(DWORD idThread);
// MapVirtualKeyW in a layout: the table's answers for the table's layout
// (or a null one), 0 for a handle of no layout.
UIP_API UINT MapVirtualKeyExW(UINT uCode, UINT uMapType, HKL dwhkl);
// ----
// The key and shift state that type the character: low byte the virtual
// key, high byte 1 for Shift; -1 for a character the layout cannot type.
UIP_API SHORT VkKeyScanW(WCHAR ch);
