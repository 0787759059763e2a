#pragma once
// Menus and accelerator tables of Win32 USER.
//
// A menu is a handle with a list of items (strings, separators, pop-ups),
// kept by the window core; any thread may build and read one (a lock guards
// the table). On the GUI thread a menu bar (SetMenu) and a pop-up
// (TrackPopupMenu) are shown as the toolkit's menus built from the items as
// they are when shown: the "&" of an item's text marks its mnemonic, the
// text after a tab is shown as its shortcut. Shortcuts are never the
// toolkit's: a key reaches a command only through an accelerator table
// (TranslateAcceleratorW) or the program's own keys, so no key fires a
// command twice.
//
// Destroying a menu destroys its pop-ups with it; RemoveMenu takes an item
// out and leaves its pop-up alive, DeleteMenu destroys that too, as does
// ModifyMenuW of a pop-up item. By command (MF_BYCOMMAND) an item is looked
// for in the menu and then in its pop-ups, depth first: the first match.
//
// Error rule: calls fail as Windows' do, FALSE (or -1, or null) with the
// last error: ERROR_INVALID_MENU_HANDLE for a handle that is no live menu,
// ERROR_MENU_ITEM_NOT_FOUND for an item that is not there,
// ERROR_INVALID_HANDLE for an accelerator table destroyed or never made.
#include "ui/Export.h"
#include "ui/WinUser.h"
#include "win32/WinTypes.h"

struct HACCEL__;
typedef HACCEL__* HACCEL;

// ---- item flags (AppendMenuW, InsertMenuW, ModifyMenuW, ...)
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_STRING 0x00000000L
#define MF_SEPARATOR 0x00000800L
#define MF_POPUP 0x00000010L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_DEFAULT 0x00001000L
#define MF_HILITE 0x00000080L
#define MF_OWNERDRAW 0x00000100L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L

// ---- MENUITEMINFOW
#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_CHECKMARKS 0x00000008
#define MIIM_TYPE 0x00000010
#define MIIM_DATA 0x00000020
#define MIIM_STRING 0x00000040
#define MIIM_BITMAP 0x00000080
#define MIIM_FTYPE 0x00000100
#define MFT_STRING MF_STRING
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RADIOCHECK 0x00000200L
#define MFT_OWNERDRAW MF_OWNERDRAW
#define MFS_GRAYED 0x00000003L
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE MF_HILITE
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_DEFAULT MF_DEFAULT

struct HBITMAP__;
typedef struct tagMENUITEMINFOW {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP__* hbmpChecked;
  HBITMAP__* hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPWSTR dwTypeData;
  UINT cch;
  HBITMAP__* hbmpItem;
} MENUITEMINFOW, *LPMENUITEMINFOW;
typedef const MENUITEMINFOW* LPCMENUITEMINFOW;

UIP_API HMENU CreateMenu();
UIP_API HMENU CreatePopupMenu();
UIP_API BOOL DestroyMenu(HMENU hMenu);
UIP_API BOOL IsMenu(HMENU hMenu);
// With MF_POPUP, uIDNewItem is the pop-up's handle.
UIP_API BOOL AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
// Before the item uPosition names; by position, past the end (or -1) appends.
UIP_API BOOL InsertMenuW(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
UIP_API BOOL InsertMenuItemW(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFOW lpmi);
UIP_API BOOL ModifyMenuW(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
UIP_API BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
UIP_API BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
// -1 for no menu.
UIP_API int GetMenuItemCount(HMENU hMenu);
// The command of the item at the position; -1 (as a UINT) for a pop-up or
// no item; 0 for a separator.
UIP_API UINT GetMenuItemID(HMENU hMenu, int nPos);
UIP_API HMENU GetSubMenu(HMENU hMenu, int nPos);
// Copies at most cchMax - 1 units and a terminator; the units copied (with a
// null buffer: the text's length); 0 for no item.
UIP_API int GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags);
// The item's state bits (MF_...), with its pop-up's item count in the high
// byte for a pop-up; -1 for no item.
UIP_API UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
UIP_API BOOL GetMenuItemInfoW(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFOW lpmii);
UIP_API BOOL SetMenuItemInfoW(HMENU hmenu, UINT item, BOOL fByPositon, LPCMENUITEMINFOW lpmii);
// The previous check state (MF_CHECKED or MF_UNCHECKED); -1 for no item.
UIP_API DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
// Checks the item among first..last (positions or commands) as a radio item.
UIP_API BOOL CheckMenuRadioItem(HMENU hmenu, UINT first, UINT last, UINT check, UINT flags);
// The previous state (MF_ENABLED, MF_GRAYED, MF_DISABLED); -1 for no item.
UIP_API BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
// -1 clears the default item.
UIP_API BOOL SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos);
// The window's menu bar, or null.
UIP_API HMENU GetMenu(HWND hWnd);
// The window's menu bar from now (null: none); the old one stays alive.
UIP_API BOOL SetMenu(HWND hWnd, HMENU hMenu);
// The menu bar shows its items anew.
UIP_API BOOL DrawMenuBar(HWND hWnd);

// ---- pop-up menus
#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_HORIZONTAL 0x0000L
#define TPM_VERTICAL 0x0040L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L
#define TPM_RECURSE 0x0001L

#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_UNINITMENUPOPUP 0x0125
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
// WM_MENUSELECT's flags (the high word of wParam); 0xFFFF with a null menu
// when the menu closes.
#define MF_SYSMENU 0x00002000L
#define MF_MOUSESELECT 0x00008000L

typedef struct tagTPMPARAMS {
  UINT cbSize;
  // Where the menu must not cover.
  RECT rcExclude;
} TPMPARAMS, *LPTPMPARAMS;

// Shows the pop-up at the point (the screen's) for the owner window and
// waits until an item is chosen or the menu is given up (Escape, a click
// elsewhere). Before it shows, and before each of its pop-ups shows, the
// owner gets WM_INITMENUPOPUP (the menu, the index of the item that opens
// it); WM_MENUSELECT while the pointer or the keys move over items, and once
// more (0xFFFF, null) as it closes; TPM_NONOTIFY sends none of these. With
// TPM_RETURNCMD the chosen command is the result (0: none); without it the
// command is posted to the owner as WM_COMMAND (not with TPM_NONOTIFY) and
// the result is TRUE (0: nothing chosen). Only the GUI thread shows menus: elsewhere the call
// fails with ERROR_NOT_SUPPORTED.
UIP_API BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd, const RECT* prcRect);
UIP_API BOOL TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, LPTPMPARAMS lptpm);

// ---- the system menu
// The window's own system menu, made at the first call: "&Restore",
// "&Move", "&Size", "Mi&nimize", "Ma&ximize", a separator and
// "&Close\tAlt+F4" (SC_RESTORE ... SC_CLOSE), which the program may
// change. Alt+Space on the window opens it (WM_SYSCHAR's default answer is
// WM_SYSCOMMAND SC_KEYMENU with the space, whose default answer shows it at
// the window's top left corner) and the item chosen reaches the window as
// WM_SYSCOMMAND with its id. The default answers of SC_MINIMIZE,
// SC_MAXIMIZE and SC_RESTORE show the window so; moving and sizing are the
// desktop's. bRevert TRUE drops the window's menu and answers null. Null for
// a window without WS_SYSMENU, and (ERROR_INVALID_WINDOW_HANDLE) for no window.
// The menu goes with the window.
UIP_API HMENU GetSystemMenu(HWND hWnd, BOOL bRevert);
// ----

namespace plat::ui {
// Where a pop-up of that size goes for the point and flags within the work
// area: aligned to the point as the flags say, moved back inside the area,
// then off the excluded rectangle (TPM_VERTICAL: above or below it, else
// beside it) where there is room. The menu's top-left corner.
UIP_API POINT PopupMenuPosition(POINT pt, SIZE size, UINT flags, const RECT* exclude, const RECT& workArea);
}  // namespace plat::ui

// ---- accelerator tables
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

// One accelerator: a virtual key (FVIRTKEY) with the modifiers that must be
// down, or a character, and its command. The command is held wider than the
// 16 bits it may take, so that a command that does not fit is refused by
// CreateAcceleratorTableW instead of firing another one.
typedef struct tagACCEL {
  BYTE fVirt;
  WORD key;
  DWORD cmd;
} ACCEL, *LPACCEL;

// Null with ERROR_INVALID_PARAMETER for no entries or an entry whose
// command passes 0xFFFF.
UIP_API HACCEL CreateAcceleratorTableW(LPACCEL paccel, int cAccel);
UIP_API BOOL DestroyAcceleratorTable(HACCEL hAccel);
// The entries (all of them, with a null buffer: their count).
UIP_API int CopyAcceleratorTableW(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries);
// A virtual-key entry matches WM_KEYDOWN or WM_SYSKEYDOWN of its key with
// exactly its modifiers down (the key state of the message); a character
// entry matches WM_CHAR (with FALT: WM_SYSCHAR) of its character. The first
// match is sent to the window as WM_COMMAND (1 in the high word) and the
// result is TRUE; else FALSE.
UIP_API int TranslateAcceleratorW(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg);
