#pragma once
// HTML Help: a program's help file opened at a topic. The desktop has no
// help viewer for compiled help files, so the file goes to the desktop's
// opener (xdg-open, started with an argument vector, never a shell) and the
// topic asked for is written to standard error, one line a call, for the
// person who reads the program's output: "HtmlHelp: <file> context <n>".
//
// Error rule: null (no help window is ever made here), with the last error
// ERROR_SUCCESS when the opener was started, ERROR_FILE_NOT_FOUND for a file
// that does not exist, ERROR_NOT_SUPPORTED for a command other than those
// below, or the error of the start.
#include "win32/Export.h"
#include "win32/WinTypes.h"

#define HH_DISPLAY_TOPIC 0x0000
#define HH_HELP_CONTEXT 0x000F

WIN32P_API HWND HtmlHelpW(HWND hwndCaller, LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData);
