#pragma once
// Binary resources of a module (FindResourceW and friends). There are no
// resource sections here: each module registers its resources under its
// handle when it loads, and the Win32 calls find them as Windows would.
// A null module handle is the main module, as for string resources.
#include <cstddef>
#include <vector>

#include "win32/Export.h"
#include "win32/WinTypes.h"

struct HRSRC__;
typedef HRSRC__* HRSRC;
// (A repeated typedef of the same type is allowed, should another header declare it too.)
typedef HANDLE HGLOBAL;

// An integer resource name or type travels in the low word of a pointer.
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)

#define RT_BITMAP MAKEINTRESOURCEW(2)
// A module's icon: here the bytes of a whole icon file (every size of it)
// under the icon's id, not Windows' separate entries.
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_HTML MAKEINTRESOURCEW(23)

// The name and the type are integer resources or texts ("#123" is the
// integer 123; texts compare without regard to case). Not found: null and
// ERROR_RESOURCE_TYPE_NOT_FOUND or ERROR_RESOURCE_NAME_NOT_FOUND.
WIN32P_API HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
WIN32P_API HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
// The resource's bytes, read-only and valid for the life of the process.
WIN32P_API LPVOID LockResource(HGLOBAL hResData);
WIN32P_API DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
// Nothing to free; FALSE as on Windows.
WIN32P_API BOOL FreeResource(HGLOBAL hResData);

namespace plat {
// Adds or replaces the resource id of the given type (an integer resource or
// a text) of a module. Handles found earlier stay valid and keep their bytes.
WIN32P_API void RegisterResource(HINSTANCE module, UINT id, LPCWSTR type, std::vector<BYTE> bytes);
// The modules that hold a resource of the type (the main module as null).
WIN32P_API std::vector<HMODULE> ModulesWithResource(LPCWSTR type);
// ---- the bytes of a resource behind a pointer into it
// How many bytes of the registered resource that holds the address lie from
// it to the resource's end; 0 when no resource holds it. Readers of
// resources handed over as bare pointers (dialog templates) bound their
// reads with it.
WIN32P_API size_t RegisteredResourceExtent(const void* address);
// ----
}  // namespace plat
