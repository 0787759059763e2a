#pragma once
// Modules by name and their functions by name, for code that looks system
// functions up at run time so that it also runs where they are missing.
#include "win32/Export.h"
#include "win32/WinTypes.h"

typedef void (*FARPROC)();

// "kernel32.dll" (any case, with or without the extension): the platform
// library, which carries the system functions. Any other name, or null:
// null, ERROR_MOD_NOT_FOUND.
WIN32P_API HMODULE GetModuleHandleW(LPCWSTR lpModuleName);
// A function the module exports under that name, or null (ERROR_PROC_NOT_FOUND).
WIN32P_API FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);

// File-system redirection of 32-bit programs on a 64-bit system: there is
// none here, and the calls answer as on a system without it: FALSE with
// ERROR_INVALID_FUNCTION, and the old value untouched.
extern "C" WIN32P_API BOOL Wow64DisableWow64FsRedirection(LPVOID* OldValue);
extern "C" WIN32P_API BOOL Wow64RevertWow64FsRedirection(LPVOID OldValue);
