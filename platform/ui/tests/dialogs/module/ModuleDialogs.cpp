// A library of the tests that holds dialogs of its own (ModuleDialogs.dlg):
// it answers its module handle, under which the build registered them.
#include "win32/WinTypes.h"

extern "C" const char __ehdr_start[] __attribute__((visibility("hidden")));

extern "C" __attribute__((visibility("default"))) HINSTANCE DialogTestLibraryModule() {
  return reinterpret_cast<HINSTANCE>(const_cast<char*>(__ehdr_start));
}
