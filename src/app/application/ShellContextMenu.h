#pragma once
// The desktop's menu for one file: the applications the desktop offers for
// its type ("Open with ..."), and showing it in the desktop's file manager.
// The desktop has no shell context menu of its own to lend, so the program
// builds this one from the platform's list of applications; the file is
// handed to the chosen application as one argument, never through a
// command line.
//
// GUI thread only. Error rule: false when nothing was started (the menu was
// dismissed, or the chosen application did not start, logged); nothing
// throws but what the menu's toolkit throws.
#include "win32/Geometry.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CWnd;

// The pop-up at the screen point for the file (a Windows path), with the
// parent window as its owner; with bFileManager the entry that shows the
// file in the desktop's file manager closes the list.
bool ShowShellContextMenu(CWnd* pParent, const CString& strPath, POINT pt, bool bFileManager = true);

// Shows the file selected in a window of the desktop's file manager, else
// opens its folder; false when neither could.
bool ShowInFileManager(const CString& strPath);
