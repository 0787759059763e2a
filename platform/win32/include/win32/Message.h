#pragma once
// A window message as a thread's queue hands it out, and its parameter
// types: what the thread objects of the MFC layer (CWinThread) and the
// window layer above share. The calls that make and take messages are the
// window layer's (ui/WinUser.h).
#include "win32/Geometry.h"
#include "win32/WinTypes.h"

typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

#define WM_QUIT 0x0012
#define WM_COMMAND 0x0111

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG, *PMSG, *LPMSG;
