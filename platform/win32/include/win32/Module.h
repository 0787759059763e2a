#pragma once
// Modules by name and their functions by name, for code that looks system
// functions up at run time so that it also runs where they are missing, and
// libraries loaded by their path (the plug-ins).
#include <string>
#include <vector>

#include "win32/Export.h"
#include "win32/WinTypes.h"

typedef void (*FARPROC)();

// "kernel32.dll" (any case, with or without the extension): the platform
// library, which carries the system functions; a system library another
// layer stands in for (plat::RegisterSystemFunction below): that layer's
// library; null: the program's own module, the handle its resources are
// registered under (win32/Resource.h). Any other name: null, ERROR_MOD_NOT_FOUND.
WIN32P_API HMODULE GetModuleHandleW(LPCWSTR lpModuleName);
// A function the module exports under that name, or null (ERROR_PROC_NOT_FOUND).
// For a library from LoadLibraryW only its own exports count, not those of
// the libraries it links; for a system library a layer stands in for, the
// functions it registered.
WIN32P_API FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);

// ---- Libraries loaded by path
// Loads the shared library at the Windows path (a relative one against the
// current folder; never a library search path), resolved without regard to
// case as every mapped path, with all its symbols bound now and none of them
// made visible to other libraries. Each call counts once; FreeLibrary
// unloads at the last. The handle is the library's load address, as
// GetModuleFileNameW takes it. Null on failure: ERROR_MOD_NOT_FOUND (no such
// file, or a library it needs is missing), ERROR_PROC_NOT_FOUND (a symbol it
// needs is missing), ERROR_BAD_EXE_FORMAT (not a shared library of this
// machine).
WIN32P_API HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
// FALSE with ERROR_INVALID_HANDLE for a handle LoadLibraryW did not give or
// that was freed as often as it was loaded.
WIN32P_API BOOL FreeLibrary(HMODULE hLibModule);

// File-system redirection of 32-bit programs on a 64-bit system: there is
// none here, and the calls answer as on a system without it: FALSE with
// ERROR_INVALID_FUNCTION, and the old value untouched.
extern "C" WIN32P_API BOOL Wow64DisableWow64FsRedirection(LPVOID* OldValue);
extern "C" WIN32P_API BOOL Wow64RevertWow64FsRedirection(LPVOID OldValue);

namespace plat {
// The files of the objects the loader has mapped into this process (the
// program first, then its libraries in the loader's order) as Windows
// paths, each as the loader opened it (a link is not resolved); objects
// without a file (the kernel's) are left out.
WIN32P_API std::vector<std::u16string> LoadedModulePaths();
// How often FreeLibrary has let a library go (its last count): what is
// remembered about a library's classes by their addresses (their virtual
// tables) may name another library's once this has changed.
WIN32P_API unsigned LibrariesFreed();
// A layer library that stands in for a Windows system library ("user32.dll",
// "msimg32.dll") registers the functions callers look up there at run time,
// under their Windows names; GetModuleHandleW then answers the module name
// with the handle of the library that holds the function.
WIN32P_API void RegisterSystemFunction(LPCWSTR moduleName, const char* functionName, FARPROC function);
// While it lives, GetProcAddress answers null (ERROR_PROC_NOT_FOUND) for
// that registered function, so that callers' fallbacks can be tested.
class WIN32P_API WithholdSystemFunctionForTesting {
 public:
  explicit WithholdSystemFunctionForTesting(const char* functionName);
  ~WithholdSystemFunctionForTesting();
  WithholdSystemFunctionForTesting(const WithholdSystemFunctionForTesting&) = delete;
  WithholdSystemFunctionForTesting& operator=(const WithholdSystemFunctionForTesting&) = delete;

 private:
  std::string m_name;
};
}  // namespace plat
