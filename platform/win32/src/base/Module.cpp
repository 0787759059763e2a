#include "win32/Module.h"

#include <dlfcn.h>

#include "win32/WinError.h"
#include "win32/WinString.h"

namespace {

// The platform library: its base address (its module handle) and file name.
bool PlatformModule(Dl_info& info) {
  return ::dladdr(reinterpret_cast<void*>(&Wow64DisableWow64FsRedirection), &info) != 0 && info.dli_fname;
}

}  // namespace

HMODULE GetModuleHandleW(LPCWSTR lpModuleName) {
  Dl_info info{};
  const CString name(lpModuleName ? lpModuleName : u"");
  if ((name.CompareNoCase(u"kernel32.dll") != 0 && name.CompareNoCase(u"kernel32") != 0) || !PlatformModule(info)) {
    ::SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return static_cast<HMODULE>(info.dli_fbase);
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  Dl_info info{};
  void* symbol = nullptr;
  if (hModule && lpProcName && PlatformModule(info) && info.dli_fbase == static_cast<void*>(hModule)) {
    if (void* lib = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD)) {
      symbol = ::dlsym(lib, lpProcName);
      ::dlclose(lib);
    }
  }
  if (!symbol) ::SetLastError(hModule ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL Wow64DisableWow64FsRedirection(LPVOID*) {
  ::SetLastError(ERROR_INVALID_FUNCTION);
  return FALSE;
}

BOOL Wow64RevertWow64FsRedirection(LPVOID) {
  ::SetLastError(ERROR_INVALID_FUNCTION);
  return FALSE;
}
