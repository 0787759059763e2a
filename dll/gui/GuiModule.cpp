/*
 * The linker-defined start of this library's own ELF header serves as its module handle.
 */
#include "gui/GuiModule.h"

extern "C" const char __ehdr_start[] __attribute__((visibility("hidden")));

HINSTANCE RKGuiModule() { return reinterpret_cast<HINSTANCE>(const_cast<char*>(__ehdr_start)); }
