#pragma once
// The shell's "explorer.exe": its command line becomes the desktop's file
// manager showing an item selected, or opening a folder (ShellFileManager.cpp).
#include "win32/WinTypes.h"

namespace shellfm {

// Whether ShellExecuteW's file names the file manager: "explorer.exe" or
// "explorer", bare or in a folder, in any letter case.
bool NamesFileManager(LPCWSTR lpFile);

// Runs the file manager's parameters ("/n, /select,\"C:\\a\\b.txt\"" or a
// folder): 0, else SE_ERR_FNF when the item does not exist or nothing
// could show it.
INT_PTR RunFileManager(LPCWSTR lpParameters);

}  // namespace shellfm
